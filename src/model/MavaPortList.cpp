/*
 * Keeps ports in the order of their upper-case names and reads and writes them as a counted list.
 * AddPort finds the place that keeps this order and FindPort relies on it for its search, so a
 * Name changed directly in a port can make ports unfindable. The list owns its ports; the pointers
 * handed out end with Clear or the next load.
 */
#include "model/MavaPortList.h"

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaFileBuffer.h"

// Bytes outside a to z pass unchanged, so "Port-2a" gives "PORT-2A".
std::string PortSortName(const std::string& Name) {
  std::string Result = Name;
  for (char& c : Result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return Result;
}

void TMavaPortData::Clear() {
  Name.clear();
  Colour = RandomPastelColor();
}

void TMavaPortData::LoadBinary(TMavaFileBuffer& Buffer) {
  Buffer.LoadString(Name);
  Buffer.LoadInteger(Colour);
}

void TMavaPortData::SaveBinary(TMavaFileBuffer& Buffer) const {
  Buffer.AddString(Name);
  Buffer.AddInteger(Colour);
}

TMavaPortData* TMavaPortList::Port(std::int32_t Index) const {
  return Index >= 0 && Index < Count() ? FPorts[static_cast<std::size_t>(Index)].get() : nullptr;
}

std::int32_t TMavaPortList::IndexOf(const TMavaPortData* Port) const {
  if (!Port) return -1;
  for (std::size_t i = 0; i < FPorts.size(); ++i)
    if (FPorts[i].get() == Port) return static_cast<std::int32_t>(i);
  return -1;
}

TMavaPortData* TMavaPortList::FindPort(const std::string& Name) const {
  if (Name.empty()) return nullptr;
  const std::string Key = PortSortName(Name);
  std::int32_t Low = 0, High = Count() - 1;
  while (Low <= High) {
    const std::int32_t Middle = Low + (High - Low) / 2;
    const std::string Here = PortSortName(FPorts[static_cast<std::size_t>(Middle)]->Name);
    // Among equal names this is whichever one the halving meets first.
    if (Key == Here) return FPorts[static_cast<std::size_t>(Middle)].get();
    if (Key < Here)
      High = Middle - 1;
    else
      Low = Middle + 1;
  }
  return nullptr;
}

TMavaPortData* TMavaPortList::AddPort(const std::string& Name) {
  auto New = std::make_unique<TMavaPortData>();
  New->Name = Name;
  TMavaPortData* Result = New.get();
  const std::string N = PortSortName(Name);
  auto NameAt = [this](std::int32_t i) { return PortSortName(FPorts[static_cast<std::size_t>(i)]->Name); };
  std::int32_t Position = 0;
  // The empty test must come first, as NameAt(0) needs a port.
  if (FPorts.empty() || N < NameAt(0)) {
    Position = 0;
  } else if (N >= NameAt(Count() - 1)) {
    Position = Count();
  } else {
    std::int32_t High = Count() - 1, Low = 0;
    // The place stays within Low to High + 1. Adding D to A, C, E, G: Middle = 1 (C) moves Low to
    // 2, the loop ends, and D < E gives position 2.
    while (High - Low > 1) {
      const std::int32_t Middle = (Low + High) / 2;
      if (N < NameAt(Middle))
        High = Middle - 1;
      else
        Low = Middle + 1;
    }
    if (N < NameAt(Low))
      Position = Low;
    else if (N >= NameAt(High))
      Position = High + 1;
    else
      Position = High;
  }
  FPorts.insert(FPorts.begin() + Position, std::move(New));
  return Result;
}

void TMavaPortList::LoadBinary(TMavaFileBuffer& Buffer) {
  Clear();
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // A port takes at least 8 bytes: the name's count and the colour.
  if (!Buffer.CheckCount(n, 8)) return;
  FPorts.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) {
    auto P = std::make_unique<TMavaPortData>();
    P->LoadBinary(Buffer);
    FPorts.push_back(std::move(P));
  }
  // A list cut short is dropped whole.
  if (Buffer.ReadError) Clear();
}

void TMavaPortList::SaveBinary(TMavaFileBuffer& Buffer) const {
  Buffer.AddInteger(Count());
  for (const auto& P : FPorts) P->SaveBinary(Buffer);
}
