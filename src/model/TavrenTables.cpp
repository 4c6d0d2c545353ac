/*
 * Builds and streams the list of identification records. TTavrenProjects owns the records and
 * passes the buffer to each in turn; a record then handles its own rows and, from version 264, its
 * name. The stream carries no field tags, so each LoadBinary must read in exactly the order in
 * which its SaveBinary writes.
 */
#include "model/TavrenTables.h"

#include "foundation/MavaFileBuffer.h"
#include "platform/Translate.h"

namespace {
constexpr int NamedRecordsFrom = 264;  // the record's name and the list of records
// Smallest stored row: three cells of a string length and three bytes.
constexpr std::int64_t MinRowSize = 3 * (4 + 3);
}  // namespace

TTavrenData::TTavrenData(TTavrenProjects* Owner) : FOwner(Owner) { Clear(); }

void TTavrenData::Clear() {
  FParameters.clear();
  Name.clear();
  // The translated text itself goes into the cell and is saved with the record, so a later change
  // of language does not alter rows already made.
  for (const char* label : {"Ships' name", "Signal letters", "IMO number", "MMSI number", "Port of registry", "",
                            "Owner", "Builder", "Yard no."})
    AddParameter(*label ? Translate(label) : std::string(), "", "");
}

TTavrenDataParameter* TTavrenData::GetParameter(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FParameters[static_cast<std::size_t>(Index)].get();
}

TTavrenDataParameter* TTavrenData::AddParameter(const std::string& Text1, const std::string& Text2,
                                                const std::string& Text3) {
  auto p = std::make_unique<TTavrenDataParameter>(this);
  p->Cells[0].Text = Text1;
  p->Cells[1].Text = Text2;
  p->Cells[2].Text = Text3;
  FParameters.push_back(std::move(p));
  return FParameters.back().get();
}

void TTavrenData::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  FParameters.clear();
  Name.clear();
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // A row takes at least 21 bytes, so a count of 10 needs 210 more. The check comes before
  // reserve, so that a damaged count cannot ask for a huge allocation.
  if (Buffer.CheckCount(n, MinRowSize)) {
    FParameters.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) {
      auto p = std::make_unique<TTavrenDataParameter>(this);
      for (auto& c : p->Cells) {
        Buffer.LoadString(c.Text);
        Buffer.LoadByte(c.Alignment);
        // Italic is stored before Bold, the reverse of their declaration in TTavrenDataCell.
        Buffer.LoadBoolean(c.Italic);
        Buffer.LoadBoolean(c.Bold);
      }
      // ReadError is tested before each row, so the row in which reading failed is still added,
      // but none after it.
      FParameters.push_back(std::move(p));
    }
  }
  if (Version >= NamedRecordsFrom) Buffer.LoadString(Name);
}

void TTavrenData::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  Buffer.AddInteger(Count());
  for (const auto& p : FParameters)
    for (const auto& c : p->Cells) {
      Buffer.AddString(c.Text);
      Buffer.AddByte(c.Alignment);
      Buffer.AddBoolean(c.Italic);
      Buffer.AddBoolean(c.Bold);
    }
  if (Version >= NamedRecordsFrom) Buffer.AddString(Name);
}

void TTavrenProjects::Clear() {
  FItems.clear();
  FActiveIndex = -1;
  AddNew();
}

TTavrenData* TTavrenProjects::Item(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FItems[static_cast<std::size_t>(Index)].get();
}

TTavrenData* TTavrenProjects::AddNew() {
  FItems.push_back(std::make_unique<TTavrenData>(this));
  // Set directly, so adding a record makes it active without calling OnModified.
  FActiveIndex = Count() - 1;
  return FItems.back().get();
}

void TTavrenProjects::SetActive(const TTavrenData* Record) {
  // Stays -1 for null or a record of another list, which leaves no record active.
  int index = -1;
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<std::size_t>(i)].get() == Record) index = i;
  SetActiveIndex(index);
}

void TTavrenProjects::SetActiveIndex(int Index) {
  // With three records, 7 becomes 2 and -5 becomes -1. Clamping comes before the comparison, so a
  // request that lands on the present index reports nothing.
  if (Index > Count() - 1) Index = Count() - 1;
  if (Index < -1) Index = -1;
  if (Index == FActiveIndex) return;
  FActiveIndex = Index;
  if (OnModified) OnModified();
}

void TTavrenProjects::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  FItems.clear();
  FActiveIndex = -1;
  if (Version < NamedRecordsFrom) {
    // The older layout is a single record without a count or an active index, so that record
    // becomes the active one.
    FItems.push_back(std::make_unique<TTavrenData>(this));
    FItems.back()->LoadBinary(Buffer, Version);
    FActiveIndex = 0;
    return;
  }
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // Each record holds at least its row count and its name's length.
  if (Buffer.CheckCount(n, 8)) {
    FItems.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) {
      FItems.push_back(std::make_unique<TTavrenData>(this));
      FItems.back()->LoadBinary(Buffer, Version);
    }
  }
  Buffer.LoadInteger(FActiveIndex);
}

void TTavrenProjects::SaveBinary(TMavaFileBuffer& Buffer, int Version) {
  if (Version < NamedRecordsFrom) {
    // The older layout must hold one record, so an empty list first gets a default one; this is
    // why saving is not const.
    if (FItems.empty()) AddNew();
    FItems.front()->SaveBinary(Buffer, Version);
    return;
  }
  Buffer.AddInteger(Count());
  for (const auto& d : FItems) d->SaveBinary(Buffer, Version);
  Buffer.AddInteger(FActiveIndex);
}
