// The crane and A-frame lists as the load-case section holds them (cranes,
// then A-frames, each with its curves, fly-jibs, positions, stowage and
// weights): the first byte picks the file version, the rest is the data.
// Read, written, read and written again; both writes agree.
#include <cstring>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaAFrame.h"
#include "loading/MavaCrane.h"

namespace {

// The versions where a field of the records came or went, and the current one.
const std::vector<std::uint16_t> kCraneVersions = {Fv334, Fv347, Fv374, Fv401, Fv446, Fv700, Fv720, Fv1023,
                                                   Fv1024, Fv1220, Fv1543, Fv1545, Fv1613, Fv1630, fv1710};

// Lifting gear standing on its own: no model, nothing to tell.
class TFuzzCraneOwner final : public IMavaCraneOwner {
public:
  TMavaLoadCraneList Cranes{TMavaLoadCraneList::TKind::Cranes};
  TMavaLoadCraneList AFrames{TMavaLoadCraneList::TKind::AFrames};
  TTavren* CraneModel() const override { return nullptr; }
  TMavaLoadCraneList& CraneList() override { return Cranes; }
  TMavaLoadCraneList& AFrameList() override { return AFrames; }
  void RemoveCraneItems(const TMavaLoadCraneBase&) override {}
  void ResetCraneItems(const TMavaLoadCraneBase&) override {}
};

void Prepare(TMavaFileBuffer& B, std::uint16_t Version) {
  B.Version = Version;
  B.SinglePrecision = Version < Fv500;
}

std::string SaveLists(const TFuzzCraneOwner& Owner, std::uint16_t Version) {
  TMavaFileBuffer b;
  Prepare(b, Version);
  Owner.Cranes.SaveBinary(b);
  Owner.AFrames.SaveBinary(b);
  return fuzz::Bytes(b);
}

void LoadLists(TFuzzCraneOwner& Owner, const std::uint8_t* Data, std::size_t Size, std::uint16_t Version) {
  TMavaFileBuffer b;
  Prepare(b, Version);
  fuzz::Fill(b, Data, Size);
  Owner.Cranes.LoadBinary(b, &Owner);
  Owner.AFrames.LoadBinary(b, &Owner);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::uint16_t version = fuzz::PickVersion(Data[0], kCraneVersions);
  TFuzzCraneOwner first;
  LoadLists(first, Data + 1, Size - 1, version);
  const std::string written = SaveLists(first, version);
  TFuzzCraneOwner second;
  LoadLists(second, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version);
  FUZZ_CHECK(SaveLists(second, version) == written, "crane lists differ");
  // What the program asks of gear it read.
  for (int i = 0; i < second.Cranes.Count(); ++i) {
    TMavaLoadCrane* c = second.Cranes.Crane(i);
    c->MoveToStowage(-1);
    std::string name;
    c->GetSWLCurveName(0, name);
    if (const TMavaSWLCurve* curve = c->GetSWLCurve(-1)) (void)curve->RadiusForLoad(curve->LoadAtRadius(10.0));
  }
  for (int i = 0; i < second.AFrames.Count(); ++i) second.AFrames.AFrame(i)->MoveToStowage(0);
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (std::size_t i = 0; i < kCraneVersions.size(); ++i) {
    TFuzzCraneOwner owner;
    auto* c = static_cast<TMavaLoadCrane*>(owner.Cranes.AddNew(&owner));
    c->Name = "Deck crane";
    c->Positions = {{"Aft", {10, -4, 7}}, {"Fwd", {60, 4, 7}}};
    c->AddSWLCurve()->Points = {{5, 120}, {12, 80}, {25, 30}};
    c->Weights = {{"column", {0, 0, 6}, 20, false}};
    c->ExtraWeights = {{"winch", {1, 2, 3}, 4, true}};
    c->KnuckleBoom = true;
    c->StowagePositions = {{"Rest", 180, 2}, {"Sea", 90, 5}};
    TMavaFlyJib* j = c->AddFlyJib();
    j->Name = "Jib";
    j->SWLCurve.Points = {{12, 70}, {30, 20}};
    owner.Cranes.AddNew(&owner);
    owner.AFrames.AddNew(&owner);
    seeds.push_back(std::string(1, static_cast<char>(i)) + SaveLists(owner, kCraneVersions[i]));
  }
  // Damaged counts of the current version: the positions' and a curve's
  // point count made negative, which fails the read.
  const std::string current = seeds.back();
  auto Patched = [&current](const std::string& Anchor) {
    std::string bytes = current;
    const std::size_t at = bytes.find(Anchor);
    const std::int32_t minus = -1;
    if (at != std::string::npos && at >= 4) std::memcpy(bytes.data() + at - 4, &minus, 4);
    return bytes;
  };
  const std::int32_t three = 3;
  seeds.push_back(Patched(std::string(reinterpret_cast<const char*>(&three), 4) + "Aft"));
  const double point[2] = {5.0, 120.0};  // the first point's radius and load
  seeds.push_back(Patched(std::string(reinterpret_cast<const char*>(point), 16)));
  return seeds;
}
