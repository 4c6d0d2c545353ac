/*
 * Resets the container, general cargo and crane drawings and reads and writes the records of the
 * first two. Each reader and writer handles the common drawing record first, then its own fields,
 * chosen by the buffer's Version; a reader and its writer must keep the same order and version
 * tests. Up to Fv351 a record also carries containers or cargo objects, which go into a condition
 * made on demand, while the writers put a zero count there.
 */
#include "loading/MavaLoadCaseDrawings.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaContainer.h"
#include "loading/MavaGeneralCargoObject.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTankListModule.h"

namespace {
// Bytes one stored float takes in this buffer. The count checks build on it: a container record
// needs at least 2 * 4 + 20 = 28 bytes in single precision, 36 in double.
std::int64_t FloatSize(const TMavaFileBuffer& B) { return B.SinglePrecision ? 4 : 8; }

// A count of records this stand-in cannot hold: anything but 0 is refused.
void LoadEmptyCount(TMavaFileBuffer& B) {
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (n != 0) B.FailRead();
}
}  // namespace

namespace {
// Files before 57: the drawing's own condition, made for the first record.
TMavaLoadCase* LegacyCondition(std::unique_ptr<TMavaLoadCase>& Kept, TTavren* Owner) {
  // Made once and kept by the drawing, so that the records of one read land in the same condition.
  // Without a condition list the result is null, and both callers then fail the read.
  if (!Kept)
    if (TMavaLoadCaseList* L = LoadCaseListOf(Owner)) Kept = std::make_unique<TMavaLoadCase>(L);
  return Kept.get();
}
}  // namespace

// --- containers ------------------------------------------------------------

TMava2DContainerArrangement::~TMava2DContainerArrangement() = default;

void TMava2DContainerArrangement::Clear() {
  TMava2DArrangement::Clear();
  ShowLegend = false;
  LegacyLoadCase.reset();
  // These defaults repeat the member initialisers and must agree with them. Files before Fv350
  // store none of the five values.
  HoldTierGap = DeckTierGap = 0.013;
  HoldBaseClearance = DeckBaseClearance = 0.027;
  RowGap = 0.186;
}

std::int32_t TMava2DContainerArrangement::IndexOfSlot(const TMavaStowageSlot* S) const {
  const auto i = std::find(Slots.begin(), Slots.end(), S);
  // S is tested as well, so null gives -1 even if Slots held a null entry.
  return S && i != Slots.end() ? static_cast<std::int32_t>(i - Slots.begin()) : -1;
}

void TMava2DContainerArrangement::LoadBinary(TMavaFileBuffer& B) {
  TMava2DArrangement::LoadBinary(B);
  ShowLegend = false;
  const std::uint16_t v = B.Version;
  if (v >= Fv350) {
    B.LoadFloat(HoldTierGap);
    B.LoadFloat(HoldBaseClearance);
    B.LoadFloat(DeckBaseClearance);
    B.LoadFloat(RowGap);
    // Before Fv1531 one gap served hold and deck: a stored 0.02 becomes both HoldTierGap and
    // DeckTierGap.
    if (v >= Fv1531)
      B.LoadFloat(DeckTierGap);
    else
      DeckTierGap = HoldTierGap;
  }
  if (v <= Fv351) {
    std::int32_t n = 0;
    B.LoadInteger(n);
    const std::int64_t f = FloatSize(B);
    if (!B.CheckCount(n, 2 * f + 8 + 12)) return;
    for (std::int32_t i = 0; i < n && !B.ReadError; ++i)
      if (TMavaLoadCase* C = LegacyCondition(LegacyLoadCase, Owner))
        C->AddContainer()->LoadBinary(B);
      else
        B.FailRead();
  }
  // The bays need their own classes.
  LoadEmptyCount(B);
}

void TMava2DContainerArrangement::SaveBinary(TMavaFileBuffer& B) const {
  TMava2DArrangement::SaveBinary(B);
  const std::uint16_t v = B.Version;
  if (v >= Fv350) {
    B.AddFloat(HoldTierGap);
    B.AddFloat(HoldBaseClearance);
    B.AddFloat(DeckBaseClearance);
    B.AddFloat(RowGap);
    if (v >= Fv1531) B.AddFloat(DeckTierGap);
  }
  // The zero keeps the layout: without it the reader would take the bay count for the container
  // count.
  if (v <= Fv351) B.AddInteger(0);  // legacy containers
  B.AddInteger(0);                  // bays
}

// --- general cargo -----------------------------------------------------------

TMava2DGeneralCargoArrangement::~TMava2DGeneralCargoArrangement() = default;

void TMava2DGeneralCargoArrangement::Clear() {
  TMava2DArrangement::Clear();
  ShowLegend = false;
  LegacyLoadCase.reset();
  StoredValue = 7.86;
  WeightGroup = nullptr;
  Tanks.clear();
  SelectedObject = nullptr;
}

void TMava2DGeneralCargoArrangement::RemoveTank(const TTavrenBase* Tank) {
  const auto Before = Tanks.size();
  // Removes every entry of the tank, repeated ones included. The pointer is only compared, not
  // followed, and the drawing is invalidated only if the list shrank.
  std::erase(Tanks, Tank);
  if (Tanks.size() != Before) Invalidate();
}

void TMava2DGeneralCargoArrangement::LoadBinary(TMavaFileBuffer& B) {
  TMava2DArrangement::LoadBinary(B);
  ShowLegend = false;
  const std::uint16_t v = B.Version;
  // This one version holds a list of floats where later ones hold StoredValue and the group. They
  // are read and dropped to bring the buffer to the next field.
  if (v == Fv350) {
    std::int32_t n = 0;
    B.LoadInteger(n);
    if (!B.CheckCount(n, FloatSize(B))) return;
    for (std::int32_t i = 0; i < n; ++i) {
      double Skipped = 0.0;
      B.LoadFloat(Skipped);
    }
  } else if (v >= Fv351) {
    B.LoadFloat(StoredValue);
    std::int32_t Group = -1;
    B.LoadInteger(Group);
    WeightGroup = Owner->WeightGroup(Group);
  }
  if (v <= Fv351) {
    std::int32_t n = 0;
    B.LoadInteger(n);
    if (!B.CheckCount(n, 20 + 4 * FloatSize(B))) return;
    for (std::int32_t i = 0; i < n && !B.ReadError; ++i)
      if (TMavaLoadCase* C = LegacyCondition(LegacyLoadCase, Owner))
        C->AddCargoObject(0)->LoadBinary(B);
      else
        B.FailRead();
  }
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, 4)) return;
  // With no tank list the indexes are still read, which keeps the buffer in step. An index that
  // gives no tank is skipped, so Tanks can end up shorter than n.
  TMavaTankList* List = TankListOf(Owner);
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    std::int32_t Index = -1;
    B.LoadInteger(Index);
    if (TTavrenBase* Tank = List ? List->TankObjects().Items(Index) : nullptr) Tanks.push_back(Tank);
  }
}

void TMava2DGeneralCargoArrangement::SaveBinary(TMavaFileBuffer& B) const {
  TMava2DArrangement::SaveBinary(B);
  const std::uint16_t v = B.Version;
  if (v == Fv350) {
    B.AddInteger(0);
  } else if (v >= Fv351) {
    B.AddFloat(StoredValue);
    B.AddInteger(WeightGroup ? Owner->WeightGroups.IndexOf(WeightGroup) : -1);
  }
  if (v <= Fv351) B.AddInteger(0);  // legacy general cargo objects
  B.AddInteger(static_cast<std::int32_t>(Tanks.size()));
  // The holds of a large model may be most of its tanks: their numbers come
  // from one table of the list instead of a search of it per hold.
  std::unordered_map<const TTavrenBase*, std::int32_t> Numbers;
  if (TMavaTankList* List = TankListOf(Owner); List && !Tanks.empty()) {
    const TTavrenObjectList& Objects = List->TankObjects();
    Numbers.reserve(static_cast<std::size_t>(Objects.Count()));
    for (std::int32_t i = 0; i < Objects.Count(); ++i) Numbers.emplace(Objects.Items(i), i);  // first index wins
  }
  // Writes one index per counted tank, -1 for one the list does not hold. Leaving such a tank out
  // would contradict the count already written.
  for (TTavrenBase* Tank : Tanks) {
    const auto Found = Tank ? Numbers.find(Tank) : Numbers.end();
    B.AddInteger(Found != Numbers.end() ? Found->second : -1);
  }
}

// --- cranes ------------------------------------------------------------------

void TMava2DCraneArrangement::Clear() {
  TMava2DArrangement::Clear();
  ShowLegend = false;
  ShowCargoObjects = true;
}
