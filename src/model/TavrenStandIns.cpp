/*
 * Resets, writes and reads the file records of three modules: the arrangement drawings, the
 * resistance module and the oil outflow module. SaveBinary and LoadBinary of a module are mirror
 * images: both branch on the buffer's Version and must handle the same fields in the same order.
 * Each LoadBinary calls Clear first, so a field the file's version lacks keeps its default. Hull
 * layers and weight groups are stored as indexes and looked up in the owner while reading, so the
 * model must already hold them by then.
 */
#include "model/TavrenStandIns.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/TavrenUnit.h"
#include "model/MavaWeightGroup.h"
#include "surface/MavaSubdivisionSurface.h"

namespace StandIn {

// --- 2D arrangement drawings ---------------------------------------------------------

void TMava2DArrangement::Clear() {
  Valid = false;
  ShadedHull = true;
  GrayScale = false;
  ShowCreases = true;
  ShowWindSilhouette = true;
  OptimizeLabels = true;
  ViewPlacement = 0;
  SectionsLookForward = 1;
  // Only the tank drawing shows the legend and the openings by default.
  ShowLegend = Kind == akTanks;
  ShowTankOpenings = Kind == akTanks;
  StoredFlag = true;
  FillSeaWaterTanks = true;
  Layers.clear();
  PageIndex = -1;
  ShowReferenceImages = true;
}

// Compares addresses only and removes every matching entry. The argument must be a
// TMavaSubdivisionLayer address, since the cast from void cannot adjust a base-class pointer.
void TMava2DArrangement::RemoveLayerReferences(const void* Layer) {
  std::erase(Layers, static_cast<const TMavaSubdivisionLayer*>(Layer));
}

void TMava2DArrangement::SaveBinary(TMavaFileBuffer& B) const {
  const std::uint16_t v = B.Version;
  B.AddBoolean(GrayScale);
  B.AddBoolean(ShadedHull);
  if (v >= Fv341) {
    B.AddBoolean(OptimizeLabels);
    if (v >= Fv342) {
      // Placement 2 is written as 0 for versions up to Fv375; a later version gets 2 itself, and 0
      // and 1 are written unchanged.
      B.AddInteger(v <= Fv375 && ViewPlacement == 2 ? 0 : ViewPlacement);
      if (v >= Fv351) {
        B.AddBoolean(ShowLegend);
        if (v >= Fv445) B.AddBoolean(ShowTankOpenings);
        if (v >= Fv452) B.AddBoolean(FillSeaWaterTanks);
        if (v >= Fv627) B.AddInteger(SectionsLookForward);
        if (v >= Fv700) B.AddBoolean(ShowCreases);
        if (v >= Fv706) B.AddBoolean(ShowWindSilhouette);
        if (v >= Fv708) {
          // Layers are stored by their position in the surface: a list holding the layers at
          // positions 4 and 1 is written as 2, 4, 1. Owner and its Surface must exist from Fv708
          // on.
          const TMavaSubdivisionSurface& S = *Owner->Surface;
          std::vector<std::int32_t> Indexes;
          for (const TMavaSubdivisionLayer* L : Layers)
            for (std::int32_t i = 0; i < S.NumberOfLayers(); ++i)
              if (S.Layers[(std::size_t)i].get() == L) Indexes.push_back(i);
          // The count comes from the indexes found, not from Layers, so a pointer the surface no
          // longer holds cannot make the count disagree with the entries that follow.
          B.AddInteger((std::int32_t)Indexes.size());
          for (std::int32_t i : Indexes) B.AddInteger(i);
        }
      }
    }
  }
  // The tank flag changes place with the version: up to Fv322 it stands before the view count,
  // from Fv323 on it ends the record.
  if (Kind == akTanks && v <= Fv322) B.AddBoolean(StoredFlag);
  B.AddInteger(0);  // views
  if (v >= Fv1124) {
    B.AddInteger(-1);  // the current page: none without pages
    B.AddInteger(0);   // layout pages
  }
  if (v >= Fv1515) B.AddBoolean(ShowReferenceImages);
  // A filler for the critical-point drawing in these versions; LoadBinary reads it and throws it
  // away.
  if (Kind == akCriticalPoints && v >= Fv323 && v <= Fv810) B.AddBoolean(true);
  if (Kind == akTanks && v >= Fv323) B.AddBoolean(StoredFlag);
}

void TMava2DArrangement::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  const std::uint16_t v = B.Version;
  // Checks the full integer before narrowing it, because 256 would otherwise become 0 and pass as
  // valid. A rejected code leaves the field at its earlier value.
  auto LoadCode = [&](std::uint8_t& Field, std::uint8_t Max) {
    std::int32_t i = 0;
    B.LoadInteger(i);
    if (i < 0 || i > Max)
      B.FailRead();
    else
      Field = (std::uint8_t)i;
  };
  B.LoadBoolean(GrayScale);
  B.LoadBoolean(ShadedHull);
  // Must stay between Clear, which sets 1, and the Fv627 read, which replaces this value when the
  // file has one.
  SectionsLookForward = 0;  // older files look aft
  if (v >= Fv341) {
    B.LoadBoolean(OptimizeLabels);
    if (v >= Fv342) {
      LoadCode(ViewPlacement, 2);
      if (v >= Fv351) {
        B.LoadBoolean(ShowLegend);
        if (v >= Fv445) B.LoadBoolean(ShowTankOpenings);
        if (v >= Fv452) B.LoadBoolean(FillSeaWaterTanks);
        if (v >= Fv627) LoadCode(SectionsLookForward, 1);
        if (v >= Fv700) B.LoadBoolean(ShowCreases);
        if (v >= Fv706) B.LoadBoolean(ShowWindSilhouette);
        if (v >= Fv708) {
          std::int32_t n = 0;
          B.LoadInteger(n);
          if (!B.CheckCount(n, 4)) return;
          const TMavaSubdivisionSurface& S = *Owner->Surface;
          for (std::int32_t k = 0; k < n; ++k) {
            std::int32_t i = -1;
            B.LoadInteger(i);
            // An index outside the surface is dropped, but it has been consumed, so the next field
            // is still read from its place. With five layers, stored indexes 1, 7, 3 give layers 1
            // and 3.
            if (i >= 0 && i < S.NumberOfLayers()) Layers.push_back(S.Layers[(std::size_t)i].get());
          }
        }
      }
    }
  }
  if (Kind == akTanks && v <= Fv322) B.LoadBoolean(StoredFlag);
  // Views and layout pages need the drawings' own classes.
  std::int32_t Views = 0;
  B.LoadInteger(Views);
  if (Views != 0) {
    B.FailRead();
    return;
  }
  if (v >= Fv1124) {
    B.LoadInteger(PageIndex);
    std::int32_t Pages = 0;
    B.LoadInteger(Pages);
    if (Pages != 0) {
      B.FailRead();
      return;
    }
    // The stored page number was read only to move past it; with no pages there is no current
    // page.
    PageIndex = -1;
  }
  if (v >= Fv1515) B.LoadBoolean(ShowReferenceImages);
  if (Kind == akCriticalPoints && v >= Fv323 && v <= Fv810) {
    bool Ignored;
    B.LoadBoolean(Ignored);
  }
  if (Kind == akTanks && v >= Fv323) B.LoadBoolean(StoredFlag);
}

// --- resistance -----------------------------------------------------------------------

namespace {
// The shared-input record: its fields by kind, in file order; the last five
// floats are stored from version 255 on.
constexpr const char* SharedInputLayout = "bfffffffffffffibfffbififffifififififfiffffffbfffff";
// Counted back from the end of the layout, so any field added to the layout must keep these five
// last or change this number.
constexpr int SharedInputTail = 5;
// Integers stored as bytes in memory: SternType (0..3) and RudderType.
constexpr int SternTypeIndex = 0, RudderTypeIndex = 5;
}  // namespace

// Has to run before SaveBinary on a new object: the three vectors start empty, and the record
// loops index them without a bounds check. Their sizes here must match the number of 'b', 'i' and
// 'f' letters in the layout.
void TMavaResistanceModule::Clear() {
  CurrentSpeed = 10.0;
  MinSpeed = 0.0;
  MaxSpeed = 20.0;
  SpeedStep = 1.0;
  OutputKind = DisplayByte = 0;
  ShowDataPoints = false;
  Booleans = {true, true, false, false};  // extract, estimate angle, extract transom, extract bulb
  // SternType, SkegCount, NumberOfPropellers, NumberOfBlades, NumberOfRudders,
  // RudderType, BracketCount, BossingCount, ThrusterCount.
  Integers = {2, 0, 0, 4, 1, 0, 0, 0, 0};
  Floats.assign(37, 0.0);
  Floats[0] = 15.0;  // water temperature
  // A copy of the project draft taken at reset; later changes to the project settings do not reach
  // it. When loading, the file's value replaces it.
  Floats[1] = Owner && Owner->ProjectSettings ? Owner->ProjectSettings->Draft() : 0.0;
  Floats[13] = 15.0;  // entrance angle
  Floats[18] = 0.5;   // blade area ratio
  Floats[19] = 1.27;  // pitch-diameter ratio
  for (int i = 0; i < 5; ++i) {
    Selected[i] = true;
    PowerFactor[i] = 1.0;
  }
}

void TMavaResistanceModule::SaveBinary(TMavaFileBuffer& B) const {
  const std::uint16_t v = B.Version;
  B.AddFloat(MinSpeed);
  B.AddFloat(MaxSpeed);
  B.AddFloat(SpeedStep);
  if (v >= Fv313) {
    B.AddInteger(OutputKind);
    B.AddBoolean(ShowDataPoints);
    B.AddInteger(DisplayByte);
  }
  const std::string_view Layout(SharedInputLayout);
  const std::size_t End = v >= Fv920 ? Layout.size() : Layout.size() - SharedInputTail;
  std::size_t b = 0, i = 0, f = 0;
  // Each kind has its own counter, so a layout starting "bff" writes Booleans[0], Floats[0],
  // Floats[1]. Before Fv920 the loop stops early and Floats[32] to Floats[36] are left out.
  for (std::size_t k = 0; k < End; ++k) {
    if (Layout[k] == 'b') B.AddBoolean(Booleans[b++]);
    else if (Layout[k] == 'i') B.AddInteger(Integers[i++]);
    else B.AddFloat(Floats[f++]);
  }
  for (int m = 0; m < 5; ++m) {
    // The fourth method has no entry before Fv313, so such a record holds four pairs instead of
    // five.
    if (m == 3 && v < Fv313) continue;
    B.AddBoolean(Selected[m]);
    B.AddFloat(PowerFactor[m]);
  }
}

void TMavaResistanceModule::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  const std::uint16_t v = B.Version;
  B.LoadFloat(MinSpeed);
  B.LoadFloat(MaxSpeed);
  B.LoadFloat(SpeedStep);
  if (v >= Fv313) {
    std::int32_t Kind = 0, Byte = 0;
    B.LoadInteger(Kind);
    B.LoadBoolean(ShowDataPoints);
    B.LoadInteger(Byte);
    if (Kind < 0 || Kind > 2)
      B.FailRead();
    else
      OutputKind = (std::uint8_t)Kind;
    // Keeps only the low byte, so 257 becomes 1, whereas an output kind outside 0 to 2 fails the
    // read.
    DisplayByte = (std::uint8_t)Byte;
  }
  const std::string_view Layout(SharedInputLayout);
  const std::size_t End = v >= Fv920 ? Layout.size() : Layout.size() - SharedInputTail;
  std::size_t b = 0, i = 0, f = 0;
  for (std::size_t k = 0; k < End; ++k) {
    if (Layout[k] == 'b') {
      // Goes through a local because an element of a vector of bool cannot be bound to a bool
      // reference.
      bool x = false;
      B.LoadBoolean(x);
      Booleans[b++] = x;
    } else if (Layout[k] == 'i') {
      B.LoadInteger(Integers[i++]);
    } else {
      B.LoadFloat(Floats[f++]);
    }
  }
  // The byte fields are narrowed; a stern type beyond the four is damage.
  Integers[RudderTypeIndex] &= 0xFF;
  if (Integers[SternTypeIndex] < 0 || Integers[SternTypeIndex] > 3) B.FailRead();
  for (int m = 0; m < 5; ++m) {
    if (m == 3 && v < Fv313) continue;
    bool s = true;
    B.LoadBoolean(s);
    Selected[m] = s;
    B.LoadFloat(PowerFactor[m]);
    // The factor is still read, to keep the position, but a value such as 0.9 from a file before
    // Fv505 is replaced by 1.0.
    if (v < Fv505) PowerFactor[m] = 1.0;
  }
}

// --- probabilistic oil outflow ----------------------------------------------------------

void TMavaProbOilOutflow::Clear() {
  // A temporary object supplies the defaults from the member initialisers in the class, so these
  // six numbers are kept in one place. The null owner is harmless here, as the constructor only
  // stores it.
  TMavaProbOilOutflow Defaults(nullptr);
  LightDraught = Defaults.LightDraught;
  DeepestDraught = Defaults.DeepestDraught;
  Depth = Defaults.Depth;
  OilPermeability = Defaults.OilPermeability;
  OilDensity = Defaults.OilDensity;
  SeaWaterDensity = Defaults.SeaWaterDensity;
  StoredMode = 0;
  StoredCount = 2;
  UseTankDensities = StoredFlag = false;
  WeightGroups.clear();
}

void TMavaProbOilOutflow::RemoveWeightGroup(const TTavrenBase* Group) {
  // The model is marked as changed only if a group was really removed; a group not in the list
  // leaves the flag alone.
  if (std::erase(WeightGroups, Group) > 0 && Owner) Owner->SetFileChanged(true);
}

void TMavaProbOilOutflow::SaveBinary(TMavaFileBuffer& B) const {
  const std::uint16_t v = B.Version;
  // The order inside the braces is the file order and must match the pointer list in LoadBinary.
  for (double x : {LightDraught, DeepestDraught, Depth, OilPermeability, OilDensity, SeaWaterDensity}) B.AddFloat(x);
  if (v >= Fv410) {
    B.AddInteger(StoredMode);
    B.AddInteger(StoredCount);
    if (v >= Fv417) B.AddBoolean(UseTankDensities);
    if (v >= Fv423) B.AddBoolean(StoredFlag);
  }
  B.AddInteger((std::int32_t)WeightGroups.size());
  // Groups are written as their current index, so the pointers must still be valid when saving.
  for (TTavrenBase* Group : WeightGroups) B.AddInteger(Group->GetIndex());
}

void TMavaProbOilOutflow::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  const std::uint16_t v = B.Version;
  for (double* x : {&LightDraught, &DeepestDraught, &Depth, &OilPermeability, &OilDensity, &SeaWaterDensity})
    B.LoadFloat(*x);
  if (v >= Fv410) {
    std::int32_t Mode = 0;
    B.LoadInteger(Mode);
    // Only the low byte is kept, so 258 becomes 2 without failing the read.
    StoredMode = (std::uint8_t)(Mode & 0xFF);
    B.LoadInteger(StoredCount);
    if (v >= Fv417) B.LoadBoolean(UseTankDensities);
    if (v >= Fv423) B.LoadBoolean(StoredFlag);
  }
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, 4)) return;
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t Index = -1;
    B.LoadInteger(Index);
    // An index for which the model returns no group is skipped, and the remaining indexes are
    // still read. Repeated indexes are kept as repeated entries, which RemoveWeightGroup removes
    // together.
    if (TTavrenBase* Group = Owner->WeightGroups.Items(Index)) WeightGroups.push_back(Group);
  }
}

}  // namespace StandIn
