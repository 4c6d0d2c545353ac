// The loading conditions' section of the model file: a model using every
// part of it saved at each version that changed the section and read back,
// field by field, with the documented mappings of older versions; the order
// of templated conditions; old files' own codings; the refused bays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/LoadCaseFixtures.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaRandom.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaWeightItem.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

std::unique_ptr<TTavren> LcfSavedAndRead(TTavren& M, std::uint16_t Version) {
  M.SetFileVersion(Version);
  TMavaFileBuffer B;
  M.SaveBinary(B);
  B.Rewind();
  B.ShowReadError = false;
  auto Back = TTavren::Create();
  EXPECT_TRUE(Back->LoadBinary(B)) << "version " << Version;
  return Back;
}

// The kind an item comes back as: kinds a version did not know are written
// as the kind they were then, and files before 32 had one tank kind.
int LcfExpectedKind(int k, int v) {
  if (k == ikOpenToTheSea && v <= 87) k = ikTankLiquid;
  if ((k == ikSolidSpoil && v <= 93) || (k == ikSlidingCargo && v <= 128)) k = ikTankSolid;
  if ((k == ikCraneLoad && v <= 163) || (k == ikCrane && v < 39) || (k == ikGeneralCargo && v <= 51))
    k = ikPointLoad;
  if (v <= 31 && (k == ikTankSolid || k == ikGrainTrimmed)) k = ikTankLiquid;
  return k;
}

int LcfExpectedSurfaceMode(int m, int v) {
  if (v < 53) return 0;
  if (m == 3 && v <= 237) return 0;
  if (m == 4 && v < 329) return 2;
  if (m == 5 && v <= 365) return 0;
  return m;
}

void LcfExpectItem(const TMavaLoadCaseItem& Was, TMavaLoadCaseItem& Is, int v, const TTavren& Back) {
  const double Tol = v < 147 ? 1e-5 : 0.0;
  const int k = LcfExpectedKind(Was.Kind(), v);
  ASSERT_EQ(Is.Kind(), k) << "kind " << int(Was.Kind());
  EXPECT_EQ(Is.Name, Was.Name);
  EXPECT_NEAR(Is.Weight, Was.Weight, Tol * 10);
  EXPECT_NEAR(Is.CentreOfGravity.X, Was.CentreOfGravity.X, Tol * 10);
  EXPECT_NEAR(Is.CentreOfGravity.Z, Was.CentreOfGravity.Z, Tol * 10);
  EXPECT_NEAR(Is.ForwardLimit, Was.ForwardLimit, Tol * 10);
  EXPECT_EQ(Is.FreeSurfaceMode, LcfExpectedSurfaceMode(Was.FreeSurfaceMode, v));
  EXPECT_NEAR(Is.FreeSurfaceMoment, v >= 98 ? Was.FreeSurfaceMoment : 0.0, Tol);
  EXPECT_EQ(Is.FillingMode, v >= 293 ? Was.FillingMode : 0);
  EXPECT_NEAR(Is.FillingValue, v >= 293 ? Was.FillingValue : 0.0, Tol * 100);
  if (IsTankKind(static_cast<std::uint8_t>(k))) {
    ASSERT_NE(Is.Tank(), nullptr);
    EXPECT_EQ(Is.Tank()->Name, Was.Tank()->Name);
  }
  if (v >= 51)
    EXPECT_NEAR(Is.Density, Was.Density, Tol);
  else if (HasTankResults(static_cast<std::uint8_t>(k)))
    EXPECT_NEAR(Is.Density, Is.Tank()->GetDensity(), Tol);  // old files take the tank's
  if (k == ikLightship) {
    EXPECT_EQ(Is.LightshipFilter(), LoadCaseListOf(&Back)->LightshipFilter(0));
    EXPECT_EQ(Is.StoredWeightGroup(), nullptr);
  } else if (v >= 28) {
    ASSERT_NE(Is.GetWeightGroup(), nullptr);
    EXPECT_EQ(Is.GetWeightGroup()->Description(), "Deck stores");
  }
  // Files before 25 hold no weight list.
  if (k == ikWeightlist && v >= 25) {
    ASSERT_NE(Is.WeightItem(), nullptr);
    EXPECT_EQ(Is.GetName(), "Spare anchor");
  }
  if (v >= 39 && (k == ikCrane || k == ikAFrame)) {
    const TMavaCraneProperties &A = Was.CraneProperties, &B = Is.CraneProperties;
    EXPECT_NEAR(B.FirstAngle, A.FirstAngle, Tol * 100);
    EXPECT_NEAR(B.HookDrop, v >= 79 ? A.HookDrop : 0.0, Tol);
    EXPECT_EQ(B.KeptFlag, v >= 86 ? A.KeptFlag : true);
    EXPECT_EQ(B.CraneMode, v >= 211 ? A.CraneMode : 0);
    EXPECT_EQ(B.KeptByte, v >= 213 ? A.KeptByte : 0);
    EXPECT_NEAR(B.HookValue, v >= 214 ? A.HookValue : 0.0, Tol);
    EXPECT_NEAR(B.Extension, v >= 277 ? A.Extension : 0.0, Tol);
    EXPECT_EQ(B.SWLCurve, v >= 357 ? A.SWLCurve : 0);
    EXPECT_EQ(B.KeptByte2, v >= 365 ? A.KeptByte2 : 0);
    // The gear itself: cranes from 39, A-frames from 91.
    const bool Stored = k == ikCrane || v >= 91;
    ASSERT_EQ(Is.Crane() != nullptr, Stored);
    if (Stored) {
      EXPECT_EQ(Is.GetName(), Was.Crane()->Name);
      EXPECT_EQ(Is.CranePositionIndex(), v >= 302 ? Was.CranePositionIndex() : -1);
    }
  }
  if (Was.Kind() == ikPointLoad) {
    EXPECT_EQ(Is.PlacementItem, v >= 56);
    EXPECT_EQ(Is.IsPlaced(), v >= 56);
    if (v >= 56) {
      EXPECT_EQ(Is.Position->Name, "Cover 1");
      EXPECT_EQ(Is.Preset->Name, "Stowed");
      EXPECT_NEAR(Is.PlacementOffset.X, v >= 78 ? 0.5 : 0.0, Tol);
      EXPECT_NEAR(Is.PlacementAngles.Z, v >= 356 ? 90.0 : 0.0, Tol);
      EXPECT_EQ(Is.BallastIndex, v >= 370 ? 0 : 255);
    }
  }
}

TEST(LoadCaseFile, EveryFieldComesBackAtEveryVersionThatChangedTheSection) {
  for (std::uint16_t v : {24, 32, 51, 57, 93, 137, 217, 304, 310, 323, 338, 378, 384}) {
    SCOPED_TRACE("version " + std::to_string(v));
    auto M = TTavren::Create();
    const TLoadCaseExample E = BuildLoadCaseExample(*M);
    const std::int32_t Groups = M->NumberOfWeightGroups();
    auto Back = LcfSavedAndRead(*M, v);
    const TMavaLoadCaseList& L = *LoadCaseListOf(Back.get());
    ASSERT_EQ(L.Count(), 3);
    TMavaLoadCase *A = L.LoadCase(0), *B = L.LoadCase(1), *C = L.LoadCase(2);
    EXPECT_EQ(A->Name(), "Departure");
    EXPECT_EQ(B->Name(), "Arrival");
    EXPECT_EQ(C->Name(), "Ballast");
    // Every item had a group: reading adds no "Miscellaneous".
    if (v >= 28) EXPECT_EQ(Back->NumberOfWeightGroups(), Groups);

    // The condition's own fields.
    EXPECT_EQ(A->Description, v >= 304 ? E.Departure->Description : "");
    EXPECT_EQ(A->StoredFlag1, v >= 25);
    EXPECT_EQ(C->Locked, v >= 33);
    EXPECT_EQ(C->Default(), v >= 33);
    const TMavaLoadcaseSettings& S = A->Settings;
    EXPECT_EQ(S.UseDensity, v >= 217);
    EXPECT_NEAR(S.Density, v >= 217 ? 1.02 : 1.0, 1e-12);
    EXPECT_EQ(S.KeptValue1, v >= 93 ? 7 : 1);
    EXPECT_EQ(S.RecalculateOverflowTanks, v >= 183 ? 1 : 0);
    EXPECT_EQ(S.KeptValue2, v >= 116 ? 3 : 0);
    EXPECT_EQ(S.Wave.Active, v >= 98);
    EXPECT_EQ(S.AverageCrestTrough, v >= 384);

    // The template and the items that follow it.
    EXPECT_EQ(B->Template(), v >= 310 ? A : nullptr);
    EXPECT_EQ(A->DerivedConditionCount(), v >= 310 ? 1 : 0);
    ASSERT_EQ(A->ItemCount(), E.Departure->ItemCount());
    ASSERT_EQ(B->ItemCount(), E.Arrival->ItemCount());
    for (std::int32_t i = 0; i < A->ItemCount(); ++i) {
      SCOPED_TRACE("item " + std::to_string(i));
      LcfExpectItem(*E.Departure->Item(i), *A->Item(i), v, *Back);
      EXPECT_EQ(B->Item(i)->TemplateItem, v >= 310 ? A->Item(i) : nullptr);
      LcfExpectItem(*E.Arrival->Item(i), *B->Item(i), v, *Back);
    }
    EXPECT_EQ(B->Item(B->ItemCount() - 1)->Name, "Provisions");

    // Options and display flags, each from the version that brought it.
    const TMavaLoadCaseListOptions& O = L.Options;
    EXPECT_EQ(O.HeelAngles.GetValues(), (TFloatArray{0, 10, 20, 35}));
    EXPECT_FALSE(O.IncludeShiftOfCOG);
    EXPECT_EQ(O.ShowStabilityLimits, v >= 48);
    EXPECT_EQ(O.HopperStability, v >= 52 ? 0 : 1);
    EXPECT_EQ(O.HydrostaticsHeel, 2);
    EXPECT_EQ(O.FreeTrim, v < 109);
    EXPECT_EQ(O.HopperCalculations, v >= 115 ? 1 : 0);
    EXPECT_NEAR(O.HopperSolidDensity, v >= 129 ? 2.1 : 2.0, 1e-6);
    EXPECT_EQ(O.ReportOptions.ReportFlag3, v >= 252);  // the record's own gate
    EXPECT_EQ(O.FSCThreshold, v >= 323 ? ftCustom : ftAboveOrEqual98);
    EXPECT_NEAR(O.GetFSCThresholdValue(), v >= 323 ? 0.95 : 0.9799, 1e-12);
    EXPECT_EQ(O.IncludeMarkersInReport, v >= 203);
    EXPECT_EQ(O.KestrumShowProjectSettings, v >= 273);
    EXPECT_EQ(O.DefaultHeelingSide, v >= 324 ? phStarboard : phWorstSide);
    EXPECT_EQ(O.CalculateFSMEvenKeel, v < 378);
    const int FlagFrom[13] = {0, 0, 0, 0, 0, 32, 32, 32, 89, 142, 268, 274, 310};
    for (int f = 0; f < 13; ++f) EXPECT_EQ(L.Display.Flags[f], v < FlagFrom[f] || f % 2 == 1) << "flag " << f + 1;

    // Shared lists.
    EXPECT_EQ(L.LightshipFilter(0)->Name, v >= 51 ? "Lightship incl. cranes" : "Lightship");
    ASSERT_EQ(L.MoveableObjectCount(), v >= 56 ? 1 : 0);
    if (v >= 56) {
      const TMavaMoveableObject* Part = L.MoveableObject(0)->Objects(0);
      // The part's tank from 59, the positions' tanks from 366 (their record's gates).
      EXPECT_EQ(Part->Tank, v >= 59 ? static_cast<TTavrenBase*>(TankListOf(Back.get())->Tank(1)) : nullptr);
      EXPECT_EQ(L.MoveableObject(0)->Positions(0)->Tanks,
                v >= 366 ? std::vector<TTavrenBase*>{TankListOf(Back.get())->Tank(0)} : std::vector<TTavrenBase*>{});
    }
  }
}

// A tank item's group is its tank's; one whose tank has none stays without a
// group, so that saving and opening again never piles up empty groups.
TEST(LoadCaseFile, ReadingAddsMiscellaneousOnlyWhereItStays) {
  auto M = TTavren::Create();
  TMavaTank* Tank = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
  TMavaLoadCase* C = LoadCaseListOf(M.get())->AddLoadCase();
  C->AddItem()->SetLinkedObject(Tank);
  C->AddItem()->Name = "Spares";  // a point load without a group
  auto Once = LcfSavedAndRead(*M, 384);
  const std::int32_t Groups = Once->NumberOfWeightGroups();
  EXPECT_EQ(Groups, M->NumberOfWeightGroups() + 1);
  EXPECT_EQ(Once->WeightGroup(Groups - 1)->Description(), "Miscellaneous");
  EXPECT_EQ(Once->WeightGroup(Groups - 1)->Count(), 1);
  auto Twice = LcfSavedAndRead(*Once, 384);
  EXPECT_EQ(Twice->NumberOfWeightGroups(), Groups);
}

// Writes the section alone at Version; the conditions' positions are its
// last Count integers.
std::vector<std::int32_t> LcfWrittenPositions(TMavaLoadCaseList& L, std::uint16_t Version) {
  TMavaFileBuffer B;
  B.Version = Version;
  L.SaveBinary(B);
  std::vector<std::int32_t> P(static_cast<std::size_t>(L.Count()));
  const std::uint8_t* End = B.GetBytes() + B.Size() - 4 * P.size();
  for (std::size_t i = 0; i < P.size(); ++i) std::memcpy(&P[i], End + 4 * i, 4);
  return P;
}

TEST(LoadCaseFile, TemplatesAreWrittenBeforeTheConditionsThatFollowThem) {
  auto M = TTavren::Create();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  TMavaLoadCase* B = L.AddLoadCase();
  TMavaLoadCase* C = L.AddLoadCase();
  TMavaLoadCase* A = L.AddLoadCase();
  B->SetName("B");
  C->SetName("C");
  A->SetName("A");
  ASSERT_TRUE(B->SetTemplate(A));
  // Written C, A, B: each position is the condition's place before writing.
  EXPECT_EQ(LcfWrittenPositions(L, 384), (std::vector<std::int32_t>{1, 2, 0}));
  EXPECT_EQ(L.LoadCase(0), B) << "the list keeps its order";
  auto Back = LcfSavedAndRead(*M, 384);
  const TMavaLoadCaseList& R = *LoadCaseListOf(Back.get());
  ASSERT_EQ(R.Count(), 3);
  EXPECT_EQ(R.LoadCase(0)->Name(), "B");
  EXPECT_EQ(R.LoadCase(1)->Name(), "C");
  EXPECT_EQ(R.LoadCase(2)->Name(), "A");
  EXPECT_EQ(R.LoadCase(0)->Template(), R.LoadCase(2));

  // Two levels: D follows B, which follows A; all come back linked.
  TMavaLoadCase* D = L.AddLoadCase();
  D->SetName("D");
  ASSERT_TRUE(D->SetTemplate(B));
  L.LoadCase(0)->SetTemplate(A);
  auto Deep = LcfSavedAndRead(*M, 384);
  const TMavaLoadCaseList& R2 = *LoadCaseListOf(Deep.get());
  ASSERT_EQ(R2.Count(), 4);
  EXPECT_EQ(R2.LoadCase(3)->Name(), "D");
  EXPECT_EQ(R2.LoadCase(3)->Template(), R2.LoadCase(0));
  EXPECT_EQ(R2.LoadCase(0)->Template(), R2.LoadCase(2));

  // The setter refuses a cycle at any depth.
  EXPECT_FALSE(A->SetTemplate(D));
  EXPECT_FALSE(A->SetTemplate(A));
  EXPECT_EQ(A->Template(), nullptr);
}

// Each layout gives every condition's template (-1: none); the written order
// is the plain exchange pass by depth, whatever shortcut the writer takes.
TEST(LoadCaseFile, WrittenOrderIsTheExchangePassByTemplateDepth) {
  const std::vector<std::vector<int>> Layouts = {
      {-1, -1, -1},
      {1, -1, 0, -1, 2, 1},
      {3, 3, 0, -1, 1, -1, 5, 6, 2},
      {-1, 0, 1, 2, 3, 4},
      {1, 2, 3, 4, 5, -1},
      {2, 2, -1, 0, 2, -1, 5, 3, 1, 5},
  };
  for (const std::vector<int>& Parents : Layouts) {
    auto M = TTavren::Create();
    TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
    for (std::size_t i = 0; i < Parents.size(); ++i) L.AddLoadCase()->SetName(std::to_string(i));
    for (std::size_t i = 0; i < Parents.size(); ++i)
      if (Parents[i] >= 0) ASSERT_TRUE(L.LoadCase(static_cast<std::int32_t>(i))->SetTemplate(L.LoadCase(Parents[i])));
    std::vector<std::int32_t> Expected(Parents.size());
    std::vector<int> Depth(Parents.size());
    for (std::size_t i = 0; i < Parents.size(); ++i) {
      Expected[i] = static_cast<std::int32_t>(i);
      for (int p = Parents[i]; p >= 0; p = Parents[static_cast<std::size_t>(p)]) ++Depth[i];
    }
    for (std::size_t i = 0; i < Depth.size(); ++i)
      for (std::size_t j = i + 1; j < Depth.size(); ++j)
        if (Depth[i] > Depth[j]) {
          std::swap(Depth[i], Depth[j]);
          std::swap(Expected[i], Expected[j]);
        }
    EXPECT_EQ(LcfWrittenPositions(L, 384), Expected) << "layout of " << Parents.size();
    auto Back = LcfSavedAndRead(*M, 384);
    const TMavaLoadCaseList& R = *LoadCaseListOf(Back.get());
    ASSERT_EQ(R.Count(), static_cast<std::int32_t>(Parents.size()));
    for (std::size_t i = 0; i < Parents.size(); ++i) {
      const TMavaLoadCase* C = R.LoadCase(static_cast<std::int32_t>(i));
      EXPECT_EQ(C->Name(), std::to_string(i));
      EXPECT_EQ(C->Template(), Parents[i] < 0 ? nullptr : R.LoadCase(Parents[i]));
    }
  }
}

TEST(LoadCaseFile, OldFilesCodingsOfTheThresholdAndTheHeelingSide) {
  struct Case {
    std::uint16_t Version;
    TMavaStabilityFSCThreshold Threshold;
    TMavaPreferredHeel Side;
    TMavaStabilityFSCThreshold ThresholdBack;
    TMavaPreferredHeel SideBack;
  };
  const Case Cases[] = {
      {322, ftCustom, phStarboard, ftAboveOrEqual98, phWorstSide},  // no custom value, no side yet
      {330, ftAbove98, phWorstSide, ftAbove98, phPort},             // 1 port, 2 starboard
      {330, ftAbove98, phStarboard, ftAbove98, phStarboard},
      {338, ftCustom, phWorstSide, ftCustom, phWorstSide},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE("version " + std::to_string(c.Version));
    auto M = TTavren::Create();
    TMavaLoadCaseListOptions& O = LoadCaseListOf(M.get())->Options;
    O.FSCThreshold = c.Threshold;
    O.DefaultHeelingSide = c.Side;
    auto Back = LcfSavedAndRead(*M, c.Version);
    EXPECT_EQ(LoadCaseListOf(Back.get())->Options.FSCThreshold, c.ThresholdBack);
    EXPECT_EQ(LoadCaseListOf(Back.get())->Options.DefaultHeelingSide, c.SideBack);
  }
}

// Bytes of a section at Version built by hand after the list's own prefix.
struct TLcfSection {
  TMavaFileBuffer B;
  explicit TLcfSection(std::uint16_t Version) {
    B.Version = Version;
    B.SinglePrecision = Version < SinglePrecisionBelowVersion;
    B.ShowReadError = false;
  }
  // Reads the bytes into the model's list; false on a read error.
  bool ReadInto(TTavren& M) {
    B.Rewind();
    M.Loadcases->LoadBinary(B);
    return !B.ReadError;
  }
};

// The section of an empty list up to (not including) its legacy entries
// and conditions, at a version from 180.
void LcfPrefix(TTavren& M, TMavaFileBuffer& B) {
  auto Empty = TTavren::Create();
  TMavaFileBuffer All;
  All.Version = B.Version;
  All.SinglePrecision = B.SinglePrecision;
  Empty->Loadcases->SaveBinary(All);
  B.AddData(All.GetBytes(), All.Size() - 8);  // legacy count, condition count
  (void)M;
}

TEST(LoadCaseFile, AnOldTankItemTakesItsLegacyTankEntry) {
  auto M = TTavren::Create();
  TMavaTank* T = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
  // The first version with legacy entries, one without their filling,
  // the one that brought it.
  for (std::uint16_t v : {std::uint16_t(180), std::uint16_t(200), std::uint16_t(306), std::uint16_t(307)}) {
    SCOPED_TRACE("version " + std::to_string(v));
    TLcfSection S(v);
    LcfPrefix(*M, S.B);
    S.B.AddInteger(1);  // one legacy tank entry
    S.B.AddString("Day tank");
    S.B.AddFloat(4.5);  // weight
    S.B.AddFloat(0.85);  // density
    if (v >= 307) {
      S.B.AddByte(1);
      S.B.AddFloat(60.0);
    }
    S.B.AddByte(2);     // free-surface mode
    S.B.AddInteger(0);  // tank
    S.B.AddInteger(1);  // one condition
    S.B.AddWideString("Old");
    if (v >= 304) S.B.AddString("");  // description
    S.B.AddInteger(-1);  // wind silhouette
    S.B.AddBoolean(false);  // stored flag
    S.B.AddBoolean(false);  // locked
    S.B.AddBoolean(false);  // default
    if (v >= 217) {
      TMavaLoadcaseSettings().SaveBinary(S.B, v);
      S.B.AddBoolean(true);  // stored flag
      S.B.AddInteger(0);     // criterion sections
    } else {
      S.B.AddBoolean(true);  // kept flag
      S.B.AddInteger(1);     // kept value
      S.B.AddBoolean(true);  // kept flag
      if (v >= 183) S.B.AddByte(0);  // recalculate overflow tanks
      TMavaWaveSettings().SaveBinary(S.B);
      S.B.AddBoolean(true);  // stored flag
      S.B.AddInteger(0);     // criterion sections
      S.B.AddInteger(0);     // kept value
    }
    S.B.AddInteger(0);     // containers
    S.B.AddInteger(0);     // cargo objects
    S.B.AddInteger(1);  // one item of code 13
    S.B.AddWideString("");
    S.B.AddInteger(ikLegacyTank);
    S.B.AddInteger(-1);   // group
    S.B.AddFloat(1.0);    // density
    S.B.AddInteger(0);    // free-surface mode
    S.B.AddFloat(0.0);    // free-surface moment
    if (v >= 293) S.B.AddByte(0);  // filling mode
    S.B.AddInteger(1);
    S.B.AddInteger(0);    // the legacy entry
    S.B.AddCoordinate({});
    S.B.AddFloat(0.0);
    S.B.AddFloat(0.0);
    S.B.AddFloat(0.0);
    S.B.AddBoolean(false);  // placement item
    ASSERT_TRUE(S.ReadInto(*M));
    const TMavaLoadCase* C = LoadCaseListOf(M.get())->LoadCase(0);
    ASSERT_EQ(C->ItemCount(), 2) << "the item and the light-ship item reading adds";
    const TMavaLoadCaseItem* I = C->Item(0);
    EXPECT_EQ(I->Kind(), ikTankLiquid);
    EXPECT_EQ(I->Tank(), T);
    EXPECT_DOUBLE_EQ(I->Weight, 4.5);
    EXPECT_DOUBLE_EQ(I->Density, 0.85);
    EXPECT_EQ(I->FillingMode, v >= 307 ? 1 : 0);
    EXPECT_DOUBLE_EQ(I->FillingValue, v >= 307 ? 60.0 : 0.0);
    EXPECT_EQ(I->FreeSurfaceMode, 2);
    EXPECT_FALSE(I->ResultsValid());
    EXPECT_EQ(C->Item(1)->Kind(), ikLightship);
    EXPECT_TRUE(LoadCaseListOf(M.get())->LegacyTankEntries.empty());
  }
}

TEST(LoadCaseFile, AConditionNamingItselfAsTemplateReadsAsUntemplated) {
  auto M = TTavren::Create();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  TLcfSection Empty(384), One(384);
  L.SaveBinary(Empty.B);
  L.AddLoadCase()->SetName("A");
  L.SaveBinary(One.B);
  // The condition follows the count; its template index follows the name
  // ("A" as UTF-16: 4 + 2 bytes) and the empty description (4 bytes).
  const std::int64_t At = Empty.B.Size() - 4 + 4 + 6 + 4;
  std::int32_t Template = 0;
  std::memcpy(&Template, One.B.GetBytes() + At, 4);
  ASSERT_EQ(Template, -1);
  const std::int32_t Self = 0;
  std::memcpy(const_cast<std::uint8_t*>(One.B.GetBytes()) + At, &Self, 4);
  ASSERT_TRUE(One.ReadInto(*M));
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L.LoadCase(0)->Template(), nullptr);
  EXPECT_EQ(L.LoadCase(0)->DerivedConditionCount(), 0);
}

// The stowage bays have no class yet: a drawing that holds one makes the
// read fail rather than misread the rest of the file.
TEST(LoadCaseFile, StowageBaysAreRefusedWhenTheDrawingHoldsOne) {
  auto M = TTavren::Create();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  TMavaFileBuffer Whole;
  Whole.Version = 384;
  L.SaveBinary(Whole);
  TMavaFileBuffer Q;
  Q.Version = 384;
  L.Display.SaveToStream(Q);
  L.Options.SaveToStream(Q);
  L.ContainerArrangement.SaveBinary(Q);
  const std::int64_t Bays = Q.Size() - 4;
  TLcfSection S(384);
  S.B.AddData(Whole.GetBytes(), Whole.Size());
  const std::int32_t One = 1;
  std::int32_t Was = -1;
  std::memcpy(&Was, S.B.GetBytes() + Bays, 4);
  ASSERT_EQ(Was, 0);
  std::memcpy(const_cast<std::uint8_t*>(S.B.GetBytes()) + Bays, &One, 4);
  EXPECT_FALSE(S.ReadInto(*M));
}

// A large list: many weight groups, light-ship filters admitting many of
// them in a scrambled order, weight-list entries, a template of many items
// and conditions following it, each linking the template's items in another
// order. The section written must stay byte for byte what the writer wrote
// when it searched every list once per entry (the digest below was taken
// from that writer), and read back it must write the same bytes again.
std::uint64_t LcfFnv1a(const std::uint8_t* Bytes, std::int64_t Size) {
  std::uint64_t H = 1469598103934665603ull;
  for (std::int64_t i = 0; i < Size; ++i) H = (H ^ Bytes[i]) * 1099511628211ull;
  return H;
}

void LcfBuildLargeList(TTavren& M) {
  BuildLoadCaseExample(M);
  TMavaLoadCaseList& L = *LoadCaseListOf(&M);
  constexpr int Groups = 240, Entries = 900, Items = 900;
  std::vector<TMavaWeightGroup*> G;
  for (int i = 0; i < Groups; ++i) {
    G.push_back(TTavrenBase::Create<TMavaWeightGroup>(&M).release());
    M.WeightGroups.Add(G.back());
    G.back()->SetDescription("Group " + std::to_string(i));
    G.back()->PartOfLightShip = i % 3 == 0;
  }
  for (int f = 0; f < 9; ++f) {
    TMavaLightshipFilter* F = L.AddLightshipFilter();
    F->Name = "Filter " + std::to_string(f);
    F->UseAllLightshipGroups = f == 4;
    if (f != 4)
      for (int k = 0; k < Groups; ++k)
        if ((k * 7 + f) % 5 != 0) F->AddGroup(G[static_cast<std::size_t>((k * 37 + f * 11) % Groups)]);
  }
  for (int e = 0; e < Entries; ++e) {
    TMavaWeightItem* W = L.AddWeightItem();
    W->Name = "Entry " + std::to_string(e);
    W->Weight = 0.5 + e;
    W->CentreOfGravity = {0.1 * e, 0.0, 3.0};
    W->SetWeightGroup(G[static_cast<std::size_t>((e * 13) % Groups)]);
  }
  // Followers come before the template in the list, so the writer moves them.
  std::vector<TMavaLoadCase*> Followers;
  for (int d = 0; d < 3; ++d) Followers.push_back(L.AddLoadCase());
  TMavaLoadCase* T = L.AddLoadCase();
  T->SetName("Template");
  for (int i = 0; i < Items; ++i) {
    TMavaLoadCaseItem* I = T->AddItem();
    I->Name = "Item " + std::to_string(i);
    I->Weight = 1.0 + i;
    if (i % 4 == 0) {
      I->SetKindRaw(ikLightship);
      I->LinkFilter(L.LightshipFilter(1 + i % 9));
    } else if (i % 4 == 1) {
      I->SetKindRaw(ikWeightlist);
      I->LinkWeightItem(L.WeightItem((i * 31) % Entries));
    } else {
      I->SetWeightGroup(G[static_cast<std::size_t>((i * 17 + 1) % Groups)]);
    }
  }
  for (int d = 0; d < 3; ++d) {
    TMavaLoadCase* D = Followers[static_cast<std::size_t>(d)];
    D->SetName("Follower " + std::to_string(d));
    ASSERT_TRUE(D->SetTemplate(T));
    for (int i = 0; i < Items; ++i) {
      const TMavaLoadCaseItem* From = T->Item((i * (7 + 2 * d) + d) % Items);
      TMavaLoadCaseItem* I = D->AddItem();
      I->Assign(*From, false);
      if (i % 5 != 4) I->TemplateItem = const_cast<TMavaLoadCaseItem*>(From);
    }
  }
}

TEST(LoadCaseFile, LargeListIsWrittenAsBeforeAndReadBackTheSame) {
  RandSeed(1);  // the colours of new objects
  auto M = TTavren::Create();
  LcfBuildLargeList(*M);
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  TMavaFileBuffer B;
  B.Version = CurrentVersion;
  L.SaveBinary(B);
  EXPECT_EQ(B.Size(), 250657);
  EXPECT_EQ(LcfFnv1a(B.GetBytes(), B.Size()), 908826651832958633ull);
  // Read back, the list writes the same bytes.
  auto Back = LcfSavedAndRead(*M, CurrentVersion);
  TMavaLoadCaseList& R = *LoadCaseListOf(Back.get());
  TMavaFileBuffer Again;
  Again.Version = CurrentVersion;
  R.SaveBinary(Again);
  ASSERT_EQ(Again.Size(), B.Size());
  EXPECT_EQ(std::memcmp(Again.GetBytes(), B.GetBytes(), static_cast<std::size_t>(B.Size())), 0);
  // And the links come back to the same places.
  const TMavaLoadCase* T = nullptr;
  for (std::int32_t c = 0; c < R.Count(); ++c)
    if (R.LoadCase(c)->Name() == "Template") T = R.LoadCase(c);
  ASSERT_NE(T, nullptr);
  for (std::int32_t c = 0; c < R.Count(); ++c) {
    const TMavaLoadCase* D = R.LoadCase(c);
    if (D->Template() != T) continue;
    const int d = D->Name().back() - '0';
    for (std::int32_t i = 0; i < D->ItemCount(); ++i) {
      const TMavaLoadCaseItem* Want = i % 5 != 4 ? T->Item((i * (7 + 2 * d) + d) % T->ItemCount()) : nullptr;
      EXPECT_EQ(D->Item(i)->TemplateItem, Want) << D->Name() << " item " << i;
    }
  }
  EXPECT_EQ(R.LightshipFilter(3)->Groups.size(), L.LightshipFilter(3)->Groups.size());
}

}  // namespace
