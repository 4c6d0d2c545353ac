// The loading conditions' section of the model file: the list's record,
// each condition's and each item's, the settings and the light-ship
// filters. `v` is the file's version (an ordinal of TMavaFileVersion).
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaGeneralCargoObject.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

// SaveName must keep the same version test; otherwise each field after the name would be read from
// the wrong place.
void LoadName(TMavaFileBuffer& B, std::string& S) {
  if (B.Version >= Fv447)
    B.LoadWideString(S);
  else
    B.LoadString(S);
}

void SaveName(TMavaFileBuffer& B, const std::string& S) {
  if (B.Version >= Fv447)
    B.AddWideString(S);
  else
    B.AddString(S);
}

// The kind a file of this version can hold for a kind in memory: kinds a
// version does not know become the kind they were then, and files before
// 32 count every kind from 2 on one lower, with one tank kind.
std::int32_t StoredKind(std::uint8_t Kind, std::uint16_t v) {
  // Each replacement tests Kind, not k, so the replacements do not chain. The shift for old files
  // comes last because it works on the replaced code: a general cargo item first becomes
  // ikPointLoad and is then lowered by one. ReadKind undoes the shift, so a 3 written as 2 comes
  // back as 3.
  std::int32_t k = Kind;
  if (Kind == ikOpenToTheSea && v <= Fv382) k = ikTankLiquid;
  if (Kind == ikSolidSpoil && v <= Fv403) k = ikTankSolid;
  if (Kind == ikSlidingCargo && v <= Fv438) k = ikTankSolid;
  if (Kind == ikCraneLoad && v <= Fv520) k = ikPointLoad;
  if (Kind == ikCrane && v < Fv334) k = ikPointLoad;
  if (Kind == ikGeneralCargo && v <= Fv346) k = ikPointLoad;
  if (v <= Fv322) k = k == ikGrainTrimmed ? 1 : (k > 1 ? k - 1 : k);
  return k;
}

// Up to version 31 every code from 2 on stood one below today's (the
// writer's mapping above), except that 7 held tank liquids.
std::int32_t ReadKind(std::int32_t k, std::uint16_t v) {
  if (v > Fv322) return k;
  // Tested before the shift, which would turn 7 into 8. Codes 0 and 1 pass unchanged, and so does
  // a negative one, which the item's reader refuses.
  if (k == 7) return ikTankLiquid;
  return k >= 2 ? k + 1 : k;
}

// Replaces a surface mode the file's version does not know by an older one. The replacement is
// what reads back: mode 4 saved for a version below Fv1413 returns as 2.
std::uint8_t StoredSurfaceMode(std::uint8_t m, std::uint16_t v) {
  if (m == 3 && v <= Fv807) return 0;
  if (m == 4 && v < Fv1413) return 2;
  if (m == 5 && v <= Fv1615) return 0;
  return m;
}

}  // namespace

// --- settings --------------------------------------------------------------------

void TMavaLoadcaseSettings::LoadBinary(TMavaFileBuffer& B, int v) {
  // A file before fv1710 has no AverageCrestTrough, so that field keeps the value Clear gives it.
  Clear();
  B.LoadFloat(Density);
  B.LoadBoolean(UseDensity);
  B.LoadBoolean(KeptFlag1);
  B.LoadByte(KeptValue1);
  B.LoadBoolean(KeptFlag2);
  B.LoadByte(RecalculateOverflowTanks);
  B.LoadByte(KeptValue2);
  Wave.LoadBinary(B);
  if (v >= fv1710) B.LoadBoolean(AverageCrestTrough);
}

// Must write the fields in the order LoadBinary reads them, under the same version test, as
// nothing in the record marks where a field begins.
void TMavaLoadcaseSettings::SaveBinary(TMavaFileBuffer& B, int v) const {
  B.AddFloat(Density);
  B.AddBoolean(UseDensity);
  B.AddBoolean(KeptFlag1);
  B.AddByte(KeptValue1);
  B.AddBoolean(KeptFlag2);
  B.AddByte(RecalculateOverflowTanks);
  B.AddByte(KeptValue2);
  Wave.SaveBinary(B);
  if (v >= fv1710) B.AddBoolean(AverageCrestTrough);
}

// --- light-ship filters ----------------------------------------------------------------

void TMavaLightshipFilter::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  B.LoadString(Name);
  B.LoadBoolean(UseAllLightshipGroups);
  // The group list follows only when the flag is false; the writer stops at the same place.
  if (UseAllLightshipGroups) return;
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, 4)) return;
  TTavren* M = Owner->OwnerShip();
  // A group named twice is admitted once; the set keeps that test linear.
  std::unordered_set<const TMavaWeightGroup*> Admitted;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    std::int32_t Index = -1;
    B.LoadInteger(Index);
    TMavaWeightGroup* G = M->WeightGroup(Index);
    // An index that gives no group is skipped, and insert reports true only for the first
    // occurrence: indexes 4, 4, 7 that all name groups leave two entries, in file order.
    if (G && Admitted.insert(G).second) Groups.push_back(G);
  }
}

void TMavaLightshipFilter::SaveBinary(TMavaFileBuffer& B) const {
  B.AddString(Name);
  B.AddBoolean(UseAllLightshipGroups);
  if (UseAllLightshipGroups) return;
  TTavren* M = Owner->OwnerShip();
  // With a table from SavePlaces the indexes are looked up there; without one each group is
  // searched for in the model. Both ways fill the same field, so they must give the same index.
  const TMavaLoadCaseSavePlaces* Places = Owner->SavePlaces();
  B.AddInteger(static_cast<std::int32_t>(Groups.size()));
  for (TMavaWeightGroup* G : Groups) B.AddInteger(Places ? Places->Group(G) : M->WeightGroups.IndexOf(G));
}

// --- items -------------------------------------------------------------------------------

void TMavaLoadCaseItem::LoadFromStream(TMavaFileBuffer& B) {
  Clear();
  const std::uint16_t v = B.Version;
  TMavaLoadCaseList& List = *Owner->Owner;
  TTavren* M = Owner->Model();
  // From Fv1302 an item of a condition with a template begins with an index into the template's
  // items. If it names one, that item supplies the values and the record ends here; otherwise a
  // full record follows. The template was read earlier, so its items already exist.
  if (v >= Fv1302 && Owner->Template()) {
    std::int32_t Index = -1;
    B.LoadInteger(Index);
    if (TMavaLoadCaseItem* T = Owner->Template()->Item(Index)) {
      TemplateItem = T;
      Assign(*T, true);
      return;
    }
  }
  LoadName(B, Name);
  std::int32_t k = 0;
  B.LoadInteger(k);
  k = ReadKind(k, v);
  // The range is tested on the whole integer, before the cast to a byte: a stored 258 would
  // otherwise pass as kind 2.
  if (k < 0 || k > ikLegacyTank) {
    B.FailRead();
    return;
  }
  FKind = static_cast<std::uint8_t>(k);
  if (v >= Fv314) {
    std::int32_t Group = -1;
    B.LoadInteger(Group);
    if (TMavaWeightGroup* G = M->WeightGroup(Group)) {
      JoinWeightGroup(G);
      // Up to Fv346 StoredKind writes general cargo as a point load, and the group's role brings
      // the kind back. This has to happen before the tests of FKind below, which decide what is
      // read next and what a link index means.
      if (v <= Fv346 && G->Role == 2) FKind = ikGeneralCargo;
    }
    if (v >= Fv334 && (FKind == ikCrane || FKind == ikAFrame)) {
      TMavaCraneProperties& C = CraneProperties;
      // Starts from fresh properties, so that fields the file's version lacks hold their defaults
      // and not values of an earlier state.
      C = TMavaCraneProperties{};
      B.LoadFloat(C.FirstAngle);
      B.LoadFloat(C.SecondAngle);
      C.Cargo = nullptr;
      if (v >= Fv374) {
        B.LoadFloat(C.HookDrop);
        std::int32_t Cargo = -1;
        B.LoadInteger(Cargo);  // the condition's cargo objects are read before its items
        C.Cargo = Owner->CargoObject(Cargo);
      }
      // Files before Fv381 do not store this flag; for them it is true.
      C.KeptFlag = true;
      if (v >= Fv381) B.LoadBoolean(C.KeptFlag);
      if (v >= Fv705) {
        bool Mode = false;
        B.LoadBoolean(Mode);
        C.CraneMode = Mode ? 1 : 0;
      }
      if (v >= Fv707) {
        std::int32_t Byte = 0;
        B.LoadInteger(Byte);
        C.KeptByte = static_cast<std::uint8_t>(Byte);
      }
      if (v >= Fv708) B.LoadFloat(C.HookValue);
      if (v >= Fv1023) {
        B.LoadFloat(C.JibAngle);
        B.LoadFloat(C.Extension);
      }
      if (v >= Fv1220) B.LoadInteger(C.PositionIndex);
      if (v >= Fv1543) B.LoadByte(C.SWLCurve);
      if (v >= Fv1615) B.LoadByte(C.KeptByte2);
      ResetCraneState(false);
    }
    if (v >= Fv346) B.LoadFloat(Density);
    if (v >= Fv348) {
      std::int32_t Mode = 0;
      B.LoadInteger(Mode);
      // Only modes 0 to 5 exist. As with the kind, the test comes before the cast, so that 256
      // cannot slip through as 0.
      if (Mode < 0 || Mode > 5) {
        B.FailRead();
        return;
      }
      FreeSurfaceMode = static_cast<std::uint8_t>(Mode);
    }
    if (v >= Fv408) B.LoadFloat(FreeSurfaceMoment);
    if (v >= Fv1132) {
      B.LoadByte(FillingMode);
      // The value is in the file only when the mode is not 0, and the writer applies the same
      // test.
      if (FillingMode != 0) B.LoadFloat(FillingValue);
    }
  }
  // Links are stored as a count and that many indexes, though the writer puts out at most one. The
  // item's kind says which list an index refers to, so FKind must be settled by now. -1 means no
  // link, and of several links of one kind the last one read stands.
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, 4)) return;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    std::int32_t Index = -1;
    B.LoadInteger(Index);
    if (Index == -1) continue;
    if (FKind == ikLightship)
      FFilter = List.LightshipFilter(Index);
    else if (FKind == ikLegacyTank)
      LegacyIndex = Index;
    else if (IsTankKind(FKind))
      FTank = TankListOf(M) ? TankListOf(M)->Tank(Index) : nullptr;
    else if (FKind == ikCrane)
      FCrane = List.Cranes.Items(Index);
    else if (FKind == ikAFrame)
      FCrane = List.AFrames.Items(Index);
    else if (FKind == ikWeightlist)
      FWeightItem = List.WeightItem(Index);
  }
  // Before Fv346 the record has no density, so it is taken from the tank. This can only be done
  // once the link above has been read.
  if (v < Fv346 && HasTankResults(FKind) && FTank) Density = FTank->GetDensity();
  B.LoadCoordinate(CentreOfGravity);
  B.LoadFloat(Weight);
  B.LoadFloat(AftLimit);
  B.LoadFloat(ForwardLimit);
  if (v >= Fv350) B.LoadBoolean(PlacementItem);
  if (v >= Fv351 && FKind == ikPointLoad) {
    bool Placed = false;
    B.LoadBoolean(Placed);
    if (Placed) {
      // PresetObject stays -1 in files before Fv1621, which means that the preset belongs to the
      // same object as the position.
      std::int32_t Object = -1, Part = -1, PresetObject = -1, PresetIndex = -1;
      B.LoadInteger(Object);
      B.LoadInteger(Part);
      if (v >= Fv1621) B.LoadInteger(PresetObject);
      B.LoadInteger(PresetIndex);
      if (v >= Fv373) B.LoadCoordinate(PlacementOffset);
      if (v >= Fv1542) B.LoadCoordinate(PlacementAngles);
      if (v >= Fv1622) B.LoadByte(BallastIndex);
      // The indexes are resolved only after all placement fields have been read, so an object that
      // is not found does not leave the buffer in the middle of the record.
      if (TMavaMoveableObjectList* O = List.MoveableObject(Object)) {
        Position = O->Objects(Part);
        TMavaMoveableObjectList* P = PresetObject == -1 ? O : List.MoveableObject(PresetObject);
        Preset = P ? P->Positions(PresetIndex) : nullptr;
      }
    }
    // An item whose placement does not stand is no placement item, so that
    // what is written reads back the same.
    if (!Placed || !IsPlaced()) {
      PlacementItem = false;
      if (!IsPlaced()) Position = nullptr, Preset = nullptr;
    }
  }
  // Done last because the entry's values replace those just read, Weight among them. The item
  // becomes a tank liquid even when LegacyIndex is out of range, and then keeps the values of its
  // own record. A surface mode above 5 in the entry becomes 0.
  if (FKind == ikLegacyTank) {
    FKind = ikTankLiquid;
    if (LegacyIndex >= 0 && LegacyIndex < static_cast<std::int32_t>(List.LegacyTankEntries.size())) {
      const TMavaLegacyTankEntry& E = List.LegacyTankEntries[static_cast<std::size_t>(LegacyIndex)];
      FTank = E.Tank;
      Weight = E.Weight;
      FillingMode = E.FillingMode;
      FillingValue = E.FillingValue;
      Density = E.Density;
      FreeSurfaceMode = E.FreeSurfaceMode <= 5 ? E.FreeSurfaceMode : 0;
    }
    LegacyIndex = -1;
    SetResultsValid(false);
  }
}

void TMavaLoadCaseItem::SaveToStream(TMavaFileBuffer& B) {
  const std::uint16_t v = B.Version;
  TMavaLoadCaseList& List = *Owner->Owner;
  TTavren* M = Owner->Model();
  const TMavaLoadCaseSavePlaces* Places = List.SavePlaces();
  if (v >= Fv1302 && Owner->Template()) {
    const TMavaLoadCase* T = Owner->Template();
    // An index of 0 or more is the whole record, since the reader takes everything else from the
    // template's item. Without a template item -1 is written and the full record follows.
    const std::int32_t Index = !TemplateItem ? -1 : Places ? Places->Item(T, TemplateItem) : T->IndexOfItem(TemplateItem);
    B.AddInteger(Index);
    if (Index >= 0) return;
  }
  SaveName(B, Name);
  B.AddInteger(StoredKind(FKind, v));
  if (v >= Fv314) {
    TMavaWeightGroup* G = GetWeightGroup();
    B.AddInteger(!G ? -1 : Places ? Places->Group(G) : M->WeightGroups.IndexOf(G));
    if (v >= Fv334 && (FKind == ikCrane || FKind == ikAFrame)) {
      const TMavaCraneProperties& C = CraneProperties;
      B.AddFloat(C.FirstAngle);
      B.AddFloat(C.SecondAngle);
      if (v >= Fv374) {
        B.AddFloat(C.HookDrop);
        B.AddInteger(Owner->IndexOfCargoObject(static_cast<const TMavaGeneralCargoObject*>(C.Cargo)));
      }
      if (v >= Fv381) B.AddBoolean(C.KeptFlag);
      if (v >= Fv705) B.AddBoolean(C.CraneMode != 0);
      if (v >= Fv707) B.AddInteger(C.KeptByte);
      if (v >= Fv708) B.AddFloat(C.HookValue);
      if (v >= Fv1023) {
        B.AddFloat(C.JibAngle);
        B.AddFloat(C.Extension);
      }
      // Written from CranePositionIndex(), not from the PositionIndex field that the reader fills.
      if (v >= Fv1220) B.AddInteger(CranePositionIndex());
      if (v >= Fv1543) B.AddByte(C.SWLCurve);
      if (v >= Fv1615) B.AddByte(C.KeptByte2);
    }
    if (v >= Fv346) B.AddFloat(Density);
    if (v >= Fv348) B.AddInteger(StoredSurfaceMode(FreeSurfaceMode, v));
    if (v >= Fv408) B.AddFloat(FreeSurfaceMoment);
    if (v >= Fv1132) {
      B.AddByte(FillingMode);
      if (FillingMode != 0) B.AddFloat(FillingValue);
    }
  }
  // Before Fv346 a light-ship item is written without a link; when such a file is read, the
  // condition's reader gives the item the first filter.
  if (FKind == ikLightship && v < Fv346) {
    B.AddInteger(0);
  } else {
    // Stays -1 for kinds without a link and for a tank item without a tank. One link is written
    // even then, and the reader skips it.
    std::int32_t Index = -1;
    if (FKind == ikLightship)
      Index = Places ? Places->Filter(FFilter) : List.IndexOfLightshipFilter(FFilter);
    else if (IsTankKind(FKind) && FTank && TankListOf(M))
      Index = TankListOf(M)->IndexOf(FTank);
    else if (FKind == ikCrane)
      Index = List.Cranes.IndexOf(FCrane);
    else if (FKind == ikAFrame)
      Index = List.AFrames.IndexOf(FCrane);
    else if (FKind == ikWeightlist)
      Index = Places ? Places->Entry(FWeightItem) : List.IndexOfWeightItem(FWeightItem);
    B.AddInteger(1);
    B.AddInteger(Index);
  }
  B.AddCoordinate(CentreOfGravity);
  B.AddFloat(Weight);
  B.AddFloat(AftLimit);
  B.AddFloat(ForwardLimit);
  if (v >= Fv350) B.AddBoolean(PlacementItem);
  // The reader expects the placed flag after every point load from Fv351 on, so it must also
  // follow a crane load that StoredKind writes as one. Cranes and general cargo are written as
  // point loads only for versions before Fv351, where there is no flag.
  const bool AsPointLoad = FKind == ikPointLoad || (FKind == ikCraneLoad && v <= Fv520);
  if (v >= Fv351 && AsPointLoad) {
    // Before Fv1621 the record has no room for a second object. An item whose position and preset
    // belong to different objects is therefore written as not placed, and the reader then clears
    // its PlacementItem. IsPlaced() is tested first because the comparison follows both pointers.
    const bool SameObject = IsPlaced() && Position->Owner == Preset->Owner;
    const bool Placed = IsPlaced() && (SameObject || v >= Fv1621);
    B.AddBoolean(Placed);
    if (Placed) {
      auto ObjectIndex = [&](const TMavaMoveableObjectList* O) {
        return Places ? Places->Object(O) : List.IndexOfMoveableObject(O);
      };
      B.AddInteger(ObjectIndex(Position->Owner));
      B.AddInteger(Position->Owner->IndexOfObject(Position));
      // -1 stands for the position's own object, matching the default the reader uses for older
      // files.
      if (v >= Fv1621) B.AddInteger(SameObject ? -1 : ObjectIndex(Preset->Owner));
      B.AddInteger(Preset->Owner->IndexOfPosition(Preset));
      if (v >= Fv373) B.AddCoordinate(PlacementOffset);
      if (v >= Fv1542) B.AddCoordinate(PlacementAngles);
      if (v >= Fv1622) B.AddByte(BallastIndex);
    }
  }
}

// --- conditions ------------------------------------------------------------------------------

namespace {
// The smallest item record: an empty name, the kind, a link count, the
// centre and three floats in single precision.
constexpr std::int64_t MinItemRecord = 4 + 4 + 4 + 3 * 4 + 3 * 4;
}  // namespace

void TMavaLoadCase::LoadFromStream(TMavaFileBuffer& B) {
  Clear();
  const std::uint16_t v = B.Version;
  TTavren* M = Model();
  TMavaProjectSettings& Project = *M->ProjectSettings;
  LoadName(B, FName);
  if (v >= Fv1222) B.LoadString(Description);
  if (v >= Fv1302) {
    std::int32_t Index = -1;
    B.LoadInteger(Index);
    // Only a condition read before this one can be its template: one that
    // names itself (or a later one) is read as having none.
    if (Index >= 0 && Index < Owner->Count()) {
      TMavaLoadCase* T = Owner->LoadCase(Index);
      // The count test alone would let through the condition's own index if it already stands in
      // the list; it would then be its own template.
      if (T != this) {
        FTemplate = T;
        // This condition is new to the template: no search of its list,
        // which for many conditions of one template would be quadratic.
        T->FDerived.push_back(this);
      }
    }
  }
  if (v >= Fv310) {
    std::int32_t Index = -1;
    B.LoadInteger(Index);
    // An index that names no silhouette takes the model's first, if any.
    const std::int32_t n = M->NumberOfWindSilhouettes();
    FWindSilhouette = Index >= 0 && Index < n ? M->WindSilhouette(Index) : (n > 0 ? M->WindSilhouette(0) : nullptr);
  }
  if (v >= Fv311) B.LoadBoolean(StoredFlag1);
  if (v >= Fv324) {
    B.LoadBoolean(Locked);
    B.LoadBoolean(FDefault);
  }
  if (v >= Fv352) {
    if (v >= Fv403) {
      // From Fv711 the settings are one record. Before that their parts lie scattered: the flags
      // and KeptValue1 here, the wave from Fv408 and KeptValue2 from Fv426, each at its own place
      // further down.
      if (v >= Fv711) {
        Settings.LoadBinary(B, v);
      } else {
        std::int32_t Value = 0;
        B.LoadBoolean(Settings.KeptFlag1);
        B.LoadInteger(Value);
        Settings.KeptValue1 = static_cast<std::uint8_t>(Value);
        B.LoadBoolean(Settings.KeptFlag2);
        if (v >= Fv613) B.LoadByte(Settings.RecalculateOverflowTanks);
      }
    }
    if (v >= Fv408) {
      if (v < Fv711) Settings.Wave.LoadBinary(B);
      B.LoadBoolean(StoredFlag2);
    }
    if (v >= Fv416 && v <= Fv602) {
      bool Check = false;
      B.LoadBoolean(Check);
      // In these versions one flag stands for two sections, the project's first and its active
      // one. With no active section (-1) the flag adds nothing.
      if (Check && Project.ActiveCriterionSection != -1) {
        AddCriterionSection(Project.CriterionSection(0));
        AddCriterionSection(Project.CriterionSection(Project.ActiveCriterionSection));
      }
    }
    if (v >= Fv424) {
      // From Fv603 a condition lists any number of criterion sections; from Fv424 until then it
      // names a single one.
      if (v >= Fv603) {
        std::int32_t n = 0;
        B.LoadInteger(n);
        if (!B.CheckCount(n, 4)) return;
        for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
          std::int32_t Index = -1;
          B.LoadInteger(Index);
          AddCriterionSection(Project.CriterionSection(Index));
        }
      } else {
        std::int32_t Index = -1;
        B.LoadInteger(Index);
        AddCriterionSection(Project.CriterionSection(Index));
      }
    }
    if (v >= Fv426 && v < Fv711) {
      std::int32_t Value = 0;
      B.LoadInteger(Value);
      Settings.KeptValue2 = static_cast<std::uint8_t>(Value);
    }
    // The cargo must come before the items, because a crane item finds its cargo object by index
    // in this condition while it is being read.
    LoadCargo(B);
    if (B.ReadError) return;
  }
  std::int32_t n = 0;
  B.LoadInteger(n);
  // An item that comes from a template can be as short as its 4-byte index. Any other takes at
  // least 36 bytes, so 360 bytes hold at most 10 of them. The check comes before the reserve,
  // which would otherwise trust the count.
  if (!B.CheckCount(n, Template() && v >= Fv1302 ? 4 : MinItemRecord)) return;
  FItems.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) AddItem()->LoadFromStream(B);
  if (B.ReadError) return;
  bool HasLightship = false;
  for (const auto& I : FItems) HasLightship = HasLightship || I->Kind() == ikLightship;
  // A condition read without error always has a light-ship item: if the file held none, one is
  // added here.
  if (!HasLightship) AddItem()->SetKindRaw(ikLightship);
  // Runs after the addition above so that the new item is covered too. Light-ship items that
  // already have a filter keep it; the others are linked to the list's first.
  for (const auto& I : FItems)
    if (I->Kind() == ikLightship && !I->LightshipFilter()) I->LinkFilter(Owner->LightshipFilter(0));
}

void TMavaLoadCase::SaveToStream(TMavaFileBuffer& B) {
  const std::uint16_t v = B.Version;
  TTavren* M = Model();
  TMavaProjectSettings& Project = *M->ProjectSettings;
  SaveName(B, FName);
  if (v >= Fv1222) B.AddString(Description);
  if (v >= Fv1302) {
    const TMavaLoadCaseSavePlaces* Places = Owner->SavePlaces();
    B.AddInteger(!FTemplate ? -1 : Places ? Places->Condition(FTemplate) : FTemplate->Index());
  }
  if (v >= Fv310) B.AddInteger(FWindSilhouette ? M->WindSilhouettes.IndexOf(FWindSilhouette) : -1);
  if (v >= Fv311) B.AddBoolean(StoredFlag1);
  if (v >= Fv324) {
    B.AddBoolean(Locked);
    B.AddBoolean(FDefault);
  }
  if (v >= Fv352) {
    if (v >= Fv403) {
      if (v >= Fv711) {
        Settings.SaveBinary(B, v);
      } else {
        B.AddBoolean(Settings.KeptFlag1);
        B.AddInteger(Settings.KeptValue1);
        B.AddBoolean(Settings.KeptFlag2);
        if (v >= Fv613) B.AddByte(Settings.RecalculateOverflowTanks);
      }
    }
    if (v >= Fv408) {
      if (v < Fv711) Settings.Wave.SaveBinary(B);
      B.AddBoolean(StoredFlag2);
    }
    // The old flag is written as false. From Fv424 the first section is stored by its index below,
    // so the sections do not depend on the flag.
    if (v >= Fv416 && v <= Fv602) B.AddBoolean(false);
    if (v >= Fv424) {
      if (v >= Fv603) {
        // Collected first because the count precedes the indexes and sections the project does not
        // know are left out: of three sections with one unknown, the count is 2.
        std::vector<std::int32_t> Indexes;
        for (IMavaCriterionSection* S : CriterionSections)
          if (const std::int32_t i = Project.IndexOfCriterionSection(S); i >= 0) Indexes.push_back(i);
        B.AddInteger(static_cast<std::int32_t>(Indexes.size()));
        for (std::int32_t i : Indexes) B.AddInteger(i);
      } else {
        // There is room for one section only, so the first is written, or -1 when the condition
        // has none.
        B.AddInteger(CriterionSections.empty() ? -1 : Project.IndexOfCriterionSection(CriterionSections.front()));
      }
    }
    if (v >= Fv426 && v < Fv711) B.AddInteger(Settings.KeptValue2);
    SaveCargo(B);
  }
  // Cargo first, then the item count and the items, as the reader expects. The count must equal
  // the number of records the loop writes.
  B.AddInteger(ItemCount());
  for (const auto& I : FItems) I->SaveToStream(B);
}
