// The inclining test: its record at every version that changed it, the
// edits that keep the data consistent, and the calculation against closed
// forms (drafts from the marks, GM = w d / (Delta tan theta) with the
// pendulum's tangent = deflection / length, KG = KM - GM on a box barge).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaIncliningTest.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "support/CornerCompartment.h"
#include "support/ModelFixtures.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

static_assert(Fv721 == 227 && Fv812 == 242 && Fv813 == 243 && Fv933 == 263 && Fv1130 == 291 && Fv1131 == 292 &&
              Fv1312 == 313 && Fv1355 == 325 && Fv1517 == 347 && Fv1520 == 348);

TMavaTank* ItAddTank(TTavren& M, T3DCoordinate Min, T3DCoordinate Max, double Density = 1.0) {
  TMavaTank* T = TankListOf(&M)->AddTank(TTavrenBase::Create<TMavaTank>(&M));
  T->Density = Density;
  auto c = TTavrenBase::Create<TCornerCompartment>(&M);
  c->Corners = {Min, Max};
  c->Permeability = 1.0;
  c->Side = MavaTanks::SidePort;
  T->AddCompartment(std::move(c));
  return T;
}

// A test that fills every field of the record.
void ItFillTest(TMavaIncliningTest& T, TMavaTank* Tank) {
  T.ShipName = "Coaster <1> & co";
  T.Location = "Quay 4";
  T.TestDate = 46010.25;
  T.ConductedBy = "Surveyor";
  T.AdditionalAttendees = "Crew";
  T.WindSpeed = 3.5;
  T.WindDirection = "abeam";
  T.Notes = "calm\r\nno current";
  T.CorrectForDeflection = false;
  T.WeatherConditionsOK = T.SufficientWaterDepth = T.MooringLinesSlack = true;
  T.UseMidshipMarks = false;
  T.StoredOption = 7;
  T.TestKind = 1;
  T.LightshipVCG = 4.5;
  T.WaterDensity = 1.0125;
  T.Arrangement.ShowCreases = false;
  for (int i = 0; i < 3; ++i) {
    TMavaIncliningWeight* W = T.AddTestWeight();
    W->Description = "W" + std::to_string(i);
    W->Weight = 5.0 + i;
    W->Position = {20.0, 2.0 - 2.0 * i, 6.0};
    W->Length = 1.5;
  }
  T.AddPendulum()->Description = "Fwd";
  T.AddPendulum()->Length = 3.25;
  TMavaIncliningTestDraftReading* D[3] = {&T.DraftAft, &T.DraftMid, &T.DraftForward};
  for (int i = 0; i < 3; ++i) {
    D[i]->Position = 5.0 + 15.0 * i;
    D[i]->DraftPS = 2.0 + 0.01 * i;
    D[i]->DraftSB = 1.9 + 0.01 * i;
    D[i]->KeelPlateThickness = 0.012;
    D[i]->KeelHeight = 0.25 * i;
  }
  for (int k = 0; k < 2; ++k) {
    TMavaIncliningTestMove* M = T.AddMove();
    M->Discard = k == 1;
    TMavaIncliningTestWeightShift* S = M->AddShift();
    S->TestWeight = T.TestWeight(2 - k);
    S->Distance = 4.0 + k;
    M->AddShift()->Distance = -1.0;  // no weight
    M->Readings = {0.1 * (k + 1), -0.05 * (k + 1)};
  }
  TMavaWeights* Lists[4] = {&T.LiquidsToRemove, &T.WeightsToRemove, &T.WeightsToRelocate, &T.WeightsToAdd};
  for (int l = 0; l < 4; ++l) {
    TMavaWeight* W = Lists[l]->Add();
    W->Description = "list " + std::to_string(l);
    W->Weight = 1.0 + l;
    W->Position = {1.0 * l, 0.5, 3.0};
    W->OldPosition = {2.0 * l, -0.5, 4.0};
    W->FreeSurfaceMoment = 0.75;
    W->IncludeFreeSurface = false;
    if (l == 0) {
      W->SetTank(Tank);
      W->Density = 0.85;
    }
  }
}

std::string ItSave(TMavaIncliningTest& T, std::uint16_t Version) {
  TMavaFileBuffer B;
  B.Version = Version;
  B.SinglePrecision = Version < SinglePrecisionBelowVersion;
  T.SaveBinary(B);
  return std::string(reinterpret_cast<const char*>(B.GetBytes()), static_cast<std::size_t>(B.Size()));
}

bool ItLoad(TMavaIncliningTest& T, const std::string& Bytes, std::uint16_t Version) {
  TMavaFileBuffer B;
  B.Version = Version;
  B.ShowReadError = false;
  B.AddData(reinterpret_cast<const std::uint8_t*>(Bytes.data()), static_cast<std::int64_t>(Bytes.size()));
  B.Rewind();
  T.LoadBinary(B);
  return !B.ReadError && B.Position() == B.Size();
}

struct TItModel {
  std::unique_ptr<TTavren> M = TTavren::Create();
  TMavaIncliningTest& T = *IncliningTestOf(M.get());
  TMavaTank* Tank = ItAddTank(*M, {10, 0.5, 0.2}, {14, 2.5, 3.2});
  TItModel() { TankListOf(M.get())->Reindex(); }
};

}  // namespace

TEST(IncliningTestRecord, ANewModelsTestIsEmptyWithTheDefaults) {
  TItModel F;
  F.M->ProjectSettings->SetWaterDensity(1.02);
  F.T.Clear();
  EXPECT_EQ(F.T.WeightCount() + F.T.PendulumCount() + F.T.MoveCount(), 0);
  EXPECT_FALSE(F.T.DraftsValid());
  EXPECT_TRUE(F.T.CorrectForDeflection && F.T.UseMidshipMarks);
  EXPECT_EQ(F.T.TestKind, 0);
  EXPECT_EQ(F.T.WaterDensity, 1.02);
  EXPECT_EQ(F.T.TestWeight(0), nullptr);
  EXPECT_EQ(F.T.Pendulum(-1), nullptr);
  EXPECT_EQ(F.T.Move(0), nullptr);
  // A new test weight has the block the drawing shows.
  TMavaIncliningWeight* W = F.T.AddTestWeight();
  EXPECT_TRUE(W->HasDimensions());
  EXPECT_EQ(W->DisplayName(), "Test weight 1");
}

TEST(IncliningTestRecord, APendulumAddedLaterGivesEveryObservationAReading) {
  TItModel F;
  F.T.AddPendulum();
  for (int i = 0; i < 3; ++i) F.T.AddMove()->Readings[0] = 0.5;
  F.T.AddPendulum();
  for (const auto& m : F.T.Moves) EXPECT_EQ(m->Readings, (std::vector<double>{0.5, 0.0}));
  F.T.Pendulum(1)->Length = 2.0;
  F.T.Moves[2]->Readings[1] = 0.25;
  TItModel G;
  ASSERT_TRUE(ItLoad(G.T, ItSave(F.T, CurrentVersion), CurrentVersion));
  ASSERT_EQ(G.T.MoveCount(), 3);
  EXPECT_EQ(G.T.Moves[2]->Readings, (std::vector<double>{0.5, 0.25}));
}

// Written at each version that changed the record, read back into a fresh
// model: what the version holds comes back, the rest keeps its cleared
// value, and a second write gives the same bytes.
TEST(IncliningTestRecord, RoundTripAtEveryVersionGate) {
  for (const std::uint16_t v : {227, 241, 242, 243, 263, 291, 292, 300, 313, 325, 347, 348, int(CurrentVersion)}) {
    SCOPED_TRACE(v);
    TItModel F;
    ItFillTest(F.T, F.Tank);
    const std::string Bytes = ItSave(F.T, v);
    TItModel G;
    ASSERT_TRUE(ItLoad(G.T, Bytes, v));
    EXPECT_EQ(ItSave(G.T, v), Bytes);
    const TMavaIncliningTest& T = G.T;
    EXPECT_EQ(T.ShipName, v >= 242 ? "Coaster <1> & co" : "");
    EXPECT_EQ(T.TestDate, v >= 242 ? 46010.25 : 0.0);
    EXPECT_EQ(T.Notes, v >= 242 ? "calm\r\nno current" : "");
    EXPECT_EQ(T.MooringLinesSlack, v >= 243);
    EXPECT_EQ(T.CorrectForDeflection, v < 243);
    EXPECT_EQ(T.UseMidshipMarks, v < 244);
    EXPECT_EQ(T.TestKind, v >= 263 ? 1 : 0);
    EXPECT_EQ(T.StoredOption, v >= 263 ? 7 : 0);
    EXPECT_EQ(T.LightshipVCG, v >= 325 ? 4.5 : 0.0);
    EXPECT_EQ(T.WaterDensity, 1.0125);
    EXPECT_FALSE(T.Arrangement.ShowCreases);
    ASSERT_EQ(T.WeightCount(), 3);
    EXPECT_EQ(T.TestWeight(2)->Weight, 7.0);
    EXPECT_EQ(T.TestWeight(0)->Length, 1.5);
    ASSERT_EQ(T.PendulumCount(), 2);
    EXPECT_EQ(T.Pendulum(1)->Length, 3.25);
    // Before 243 the readings name draught marks and are not written.
    EXPECT_EQ(T.DraftForward.DraftSB, v >= 243 ? 1.92 : 0.0);
    EXPECT_EQ(T.DraftForward.KeelHeight, v >= 291 ? 0.5 : 0.0);
    ASSERT_EQ(T.MoveCount(), 2);
    EXPECT_EQ(T.Moves[1]->Discard, v >= 313);
    EXPECT_EQ(T.Moves[1]->Shift(0)->TestWeight, T.TestWeight(1));
    EXPECT_EQ(T.Moves[0]->Shift(1)->TestWeight, nullptr);
    EXPECT_EQ(T.Moves[1]->Readings, (std::vector<double>{0.2, -0.1}));
    EXPECT_EQ(T.WeightsToRelocate.Count(), v >= 242 ? 1 : 0);
    const TMavaWeight& L = *T.LiquidsToRemove.Item(0);
    EXPECT_EQ(L.GetTank(), v >= 238 ? G.Tank : nullptr);
    EXPECT_EQ(L.Density, v >= 238 ? 0.85 : 1.0);
    EXPECT_EQ(L.OldPosition.Z, v >= 242 ? 4.0 : 0.0);
    EXPECT_EQ(T.WeightsToAdd.Item(0)->IncludeFreeSurface, v < 348);
    EXPECT_EQ(T.WeightsToAdd.Item(0)->Position.X, 3.0);
  }
}

TEST(IncliningTestRecord, OnlyVersions292To347CarryTheMeaninglessBoolean) {
  TItModel F;
  F.T.TestKind = 1;
  const std::size_t At300 = ItSave(F.T, 300).size(), At291 = ItSave(F.T, 291).size();
  const std::size_t At347 = ItSave(F.T, 347).size(), At348 = ItSave(F.T, 348).size();
  // Nothing else of an empty test changes between these versions.
  EXPECT_EQ(At300, At291 + 1);
  EXPECT_EQ(At347, At348 + 1);
}

TEST(IncliningTestRecord, OldDraftReadingsTakeTheDraughtMarksLocationAndKeelPlate) {
  TItModel F;
  TMavaDraughtMark* Mark = F.M->ProjectSettings->AddDraughtMark();
  Mark->X = 12.5;
  Mark->KeelPlateThickness = 0.014;
  // Version 241: no identification, the arrangement, density, no weights and
  // pendulums, then three old readings (mark index, PS, SB, ignored flag)
  // and a fourth that is dropped.
  TMavaFileBuffer B;
  B.Version = 241;
  F.T.Arrangement.SaveBinary(B);
  B.AddFloat(1.025);
  B.AddInteger(0);
  B.AddInteger(0);
  B.AddInteger(4);
  for (int i = 0; i < 4; ++i) {
    B.AddInteger(i == 0 ? 0 : (i == 1 ? 7 : -1));
    B.AddFloat(2.0 + i);
    B.AddFloat(1.5 + i);
    B.AddBoolean(true);
  }
  for (int i = 0; i < 4; ++i) B.AddInteger(0);  // observations, three lists
  const std::string Bytes(reinterpret_cast<const char*>(B.GetBytes()), static_cast<std::size_t>(B.Size()));
  ASSERT_TRUE(ItLoad(F.T, Bytes, 241));
  EXPECT_EQ(F.T.DraftAft.Position, 12.5);
  EXPECT_EQ(F.T.DraftAft.KeelPlateThickness, 0.014);
  EXPECT_EQ(F.T.DraftAft.DraftSB, 1.5);
  EXPECT_EQ(F.T.DraftMid.Position, 0.0);  // mark 7 does not exist
  EXPECT_EQ(F.T.DraftMid.DraftPS, 3.0);
  EXPECT_EQ(F.T.DraftForward.DraftPS, 4.0);
  // Written back at 242 the readings give way to a count 0, read as cleared.
  TItModel G;
  ASSERT_TRUE(ItLoad(G.T, ItSave(F.T, 242), 242));
  EXPECT_EQ(G.T.DraftAft.DraftPS, 0.0);
}

TEST(IncliningTestRecord, DamagedFilesFailTheReadWithoutGreatAllocations) {
  TItModel F;
  ItFillTest(F.T, F.Tank);
  const std::string Good = ItSave(F.T, CurrentVersion);
  // Every cut of the record fails cleanly.
  for (std::size_t n = 0; n < Good.size(); n += 7) {
    TItModel G;
    EXPECT_FALSE(ItLoad(G.T, Good.substr(0, n), CurrentVersion)) << n;
  }
  // A shift naming test weight 5 of 3 has none and is written back as -1;
  // a huge count is refused before anything is made.
  TItModel H;
  H.T.AddTestWeight();
  TMavaIncliningTestMove* M = H.T.AddMove();
  M->AddShift()->TestWeight = H.T.TestWeight(0);
  std::string Bytes = ItSave(H.T, CurrentVersion);
  const std::string Zero(4, '\0');
  const std::size_t At = Bytes.size() - 4 * 4 - 8 - 4;  // the shift's weight index, before distance and lists
  ASSERT_EQ(Bytes.substr(At, 4), Zero);
  Bytes[At] = 5;
  TItModel K;
  ASSERT_TRUE(ItLoad(K.T, Bytes, CurrentVersion));
  EXPECT_EQ(K.T.Moves[0]->Shift(0)->TestWeight, nullptr);
  EXPECT_EQ(ItSave(K.T, CurrentVersion).substr(At, 4), std::string(4, '\xff'));
  Bytes[At - 4] = '\xff', Bytes[At - 3] = '\xff', Bytes[At - 2] = '\xff', Bytes[At - 1] = 0x7f;
  TItModel L;
  EXPECT_FALSE(ItLoad(L.T, Bytes, CurrentVersion));
  EXPECT_EQ(L.T.Moves.size(), 1u);
  EXPECT_EQ(L.T.Moves[0]->ShiftCount(), 0);
}

TEST(IncliningTestEdits, SettersKeepTheModelUnmodifiedWithinTheirTolerance) {
  TItModel F;
  F.T.DraftAft.SetDraftPS(2.0);
  TMavaWeight* W = F.T.LiquidsToRemove.Add();
  W->Calculated = true;
  F.M->SetFileChanged(false);
  F.T.DraftAft.SetDraftPS(2.0 + 5e-6);
  EXPECT_EQ(F.T.DraftAft.DraftPS, 2.0);
  EXPECT_FALSE(F.M->GetFileChanged());
  EXPECT_TRUE(W->Calculated);
  F.T.DraftAft.SetDraftPS(2.1);
  EXPECT_TRUE(F.M->GetFileChanged());
  EXPECT_FALSE(W->Calculated);
  // The water density and a liquid's density drop the contents too.
  for (auto Change : {+[](TMavaIncliningTest& T, TMavaWeight&) { T.SetWaterDensity(1.0); },
                      +[](TMavaIncliningTest&, TMavaWeight& X) { X.SetDensity(0.9); }}) {
    W->Calculated = true;
    Change(F.T, *W);
    EXPECT_FALSE(W->Calculated);
  }
}

TEST(IncliningTestEdits, LinkingATankTakesItsDensityUnlessTheGroupStays) {
  TItModel F;
  auto* A = TTavrenBase::Create<TMavaWeightGroup>(F.M.get()).release();
  auto* B = TTavrenBase::Create<TMavaWeightGroup>(F.M.get()).release();
  F.M->WeightGroups.Add(A);
  F.M->WeightGroups.Add(B);
  TMavaTank* T1 = F.Tank;
  TMavaTank* T2 = ItAddTank(*F.M, {20, 0, 0}, {22, 1, 1}, 0.9);
  TMavaTank* T3 = ItAddTank(*F.M, {30, 0, 0}, {32, 1, 1}, 1.5);
  T1->SetWeightGroup(A);
  T2->SetWeightGroup(A);
  T3->SetWeightGroup(B);
  T1->Density = 0.85;
  TMavaWeight* W = F.T.LiquidsToRemove.Add();
  W->SetTank(T1);
  EXPECT_EQ(W->Density, 0.85);
  W->SetTank(T2);  // same group: the weight's density stays
  EXPECT_EQ(W->Density, 0.85);
  W->SetTank(T3);
  EXPECT_EQ(W->Density, 1.5);
  W->SetTank(nullptr);
  EXPECT_EQ(W->Density, 1.5);
}

TEST(IncliningTestEdits, DeletingATankLeavesNoWeightLinkingIt) {
  TItModel F;
  TMavaWeights* Lists[4] = {&F.T.LiquidsToRemove, &F.T.WeightsToRemove, &F.T.WeightsToRelocate, &F.T.WeightsToAdd};
  for (TMavaWeights* L : Lists) L->Add()->SetTank(F.Tank);
  F.T.WeightsToAdd.Add();
  F.M->SetFileChanged(false);
  F.Tank->Delete();
  for (TMavaWeights* L : Lists)
    for (const auto& w : L->Items) EXPECT_EQ(w->GetTank(), nullptr);
  EXPECT_TRUE(F.M->GetFileChanged());
  // Saved, the weights name no tank.
  TItModel G;
  ASSERT_TRUE(ItLoad(G.T, ItSave(F.T, CurrentVersion), CurrentVersion));
  EXPECT_EQ(G.T.WeightsToAdd.Item(0)->GetTank(), nullptr);
}

// --- calculation -----------------------------------------------------------------------

namespace {

// A long box barge, perpendiculars at 0 and 100, beam 10.
struct TItDrafts {
  std::unique_ptr<TTavren> M = OpenBoxBarge(100.0, 10.0, 8.0);
  TMavaIncliningTest& T = *IncliningTestOf(M.get());
  void Marks(double TA, double TM, double TF, bool Mid) {
    T.UseMidshipMarks = Mid;
    const double x[3] = {10.0, 50.0, 90.0}, t[3] = {TA, TM, TF};
    TMavaIncliningTestDraftReading* D[3] = {&T.DraftAft, &T.DraftMid, &T.DraftForward};
    for (int i = 0; i < 3; ++i) {
      D[i]->Position = x[i];
      D[i]->DraftPS = D[i]->DraftSB = t[i];
    }
  }
};

}  // namespace

TEST(IncliningTestCalc, DraftsAtThePerpendicularsFromTheMarks) {
  struct TCase {
    const char* Name;
    double TA, TM, TF;
    bool Mid, Correct;
    double Mean, Hydrostatic, Trim, Deflection;
  } Cases[] = {
      {"two marks", 2.0, 0.0, 3.0, false, true, 2.5, 2.5, 1.25, 0.0},
      {"sagging 0.06", 2.0, 1.94, 2.0, true, true, 2.0, 1.96, 0.0, -0.06},
      {"deflection below 0.001", 2.0, 2.0005, 2.0, true, true, 2.0, 2.0, 0.0, 0.0005},
      {"midship mark uncorrected", 2.0, 2.2, 3.0, true, false, (2 * 2.5 + 1.875 + 3.125) / 4,
       (2 * 2.5 + 1.875 + 3.125) / 4, 1.25, 0.0},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TItDrafts F;
    F.Marks(c.TA, c.TM, c.TF, c.Mid);
    F.T.CorrectForDeflection = c.Correct;
    TMavaObservedDrafts D;
    ASSERT_TRUE(F.T.DraftsAtPerpendiculars(D));
    EXPECT_NEAR(D.MeanDraft, c.Mean, 1e-12);
    EXPECT_NEAR(D.HydrostaticDraft, c.Hydrostatic, 1e-12);
    EXPECT_NEAR(D.Trim, c.Trim, 1e-12);
    EXPECT_NEAR(D.Deflection, c.Deflection, 1e-12);
    EXPECT_EQ(D.Heel, 0.0);
    EXPECT_NEAR(F.T.Hydrostatics().GetDraft(), c.Hydrostatic, 1e-12);
  }
  // The line through the two marks gives 1.875 at AP and 3.125 at FP.
  TItDrafts F;
  F.Marks(2.0, 0.0, 3.0, false);
  TMavaObservedDrafts D;
  ASSERT_TRUE(F.T.DraftsAtPerpendiculars(D));
  EXPECT_NEAR(D.MeanDraft - D.Trim / 2, 1.875, 1e-12);
  EXPECT_NEAR(D.MeanDraft + D.Trim / 2, 3.125, 1e-12);
  // Port 0.1 deeper than starboard on a 10 m beam: atan 0.01.
  F.Marks(2.0, 2.0, 2.0, true);
  F.T.DraftMid.DraftPS = 2.05;
  F.T.DraftMid.DraftSB = 1.95;
  ASSERT_TRUE(F.T.DraftsAtPerpendiculars(D));
  EXPECT_NEAR(D.Heel, 0.5729386976834859, 1e-12);
  EXPECT_NEAR(D.Heel, 0.573, 5e-4);
  // Readings out of order or missing, or a NaN, are invalid.
  F.T.DraftMid.Position = 95.0;
  EXPECT_FALSE(F.T.DraftsValid());
  F.T.DraftMid.Position = std::nan("");
  EXPECT_FALSE(F.T.DraftsValid());
  F.Marks(2.0, 2.0, 0.0, true);
  EXPECT_FALSE(F.T.DraftsAtPerpendiculars(D));
  EXPECT_EQ(D.MeanDraft, 0.0);
}

namespace {

// Pendulum 10 long, one 5 t weight moved 2 m in each observation after the
// first: total moments 0, 10, 20 and tangents 0, 0.01, 0.02 at Delta 1000.
struct TItObservations {
  std::unique_ptr<TTavren> M = TTavren::Create();
  TMavaIncliningTest& T = *IncliningTestOf(M.get());
  TItObservations(double PendulumLength = 10.0) {
    TMavaIncliningWeight* W = T.AddTestWeight();
    W->Weight = 5.0;
    W->Position = {10.0, 1.0, 3.0};
    T.AddPendulum()->Length = PendulumLength;
    for (int k = 0; k < 3; ++k) {
      TMavaIncliningTestMove* Mv = T.AddMove();
      if (k > 0) {
        TMavaIncliningTestWeightShift* S = Mv->AddShift();
        S->TestWeight = W;
        S->Distance = 2.0;
      }
      Mv->Readings[0] = 0.1 * k;
    }
    T.Hydrostatics().GetData().Displacement = 1000.0;
  }
};

}  // namespace

TEST(IncliningTestCalc, GMPerObservationAndPerPendulum) {
  TItObservations F;
  const TMavaIncliningPendulum& P = *F.T.Pendulum(0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(F.T.Moves[k]->TotalInclMoment(), 10.0 * k, 1e-12);
    EXPECT_NEAR(P.Tangent(k), 0.01 * k, 1e-12);
    EXPECT_NEAR(P.Angle(k), std::atan(0.01 * k) * 180 / M_PI, 1e-12);
  }
  // 5 t moved 2 m at a relative tangent of 0.01: GM 1.0.
  EXPECT_NEAR(P.RelativeTangent(2), 0.01, 1e-12);
  EXPECT_NEAR(P.GM(1), 1.0, 1e-9);
  EXPECT_NEAR(P.GM(2), 1.0, 1e-9);
  EXPECT_EQ(P.GM(0), 0.0);  // no relative tangent
  double Slope = 0, Intercept = 0;
  ASSERT_TRUE(P.TangentLine(Slope, Intercept));
  EXPECT_NEAR(Slope, 0.001, 1e-12);
  EXPECT_NEAR(P.AverageGM(), 1.0, 1e-9);
  EXPECT_NEAR(F.T.AverageGM(), 1.0, 1e-9);
  // A discarded observation's reading does not bend the line.
  F.T.Moves[1]->Readings[0] = 0.5;
  F.T.Moves[1]->Discard = true;
  EXPECT_NEAR(P.AverageGM(), 1.0, 1e-9);
  // A pendulum of 0.0005 reads nothing; without pendulums GM' is 0.
  TItObservations Short(0.0005);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(Short.T.Pendulum(0)->Tangent(k) + Short.T.Pendulum(0)->RelativeTangent(k) + Short.T.Pendulum(0)->GM(k),
              0.0);
  EXPECT_EQ(Short.T.AverageGM(), 0.0);
  Short.T.Pendulums.clear();
  EXPECT_EQ(Short.T.AverageGM(), 0.0);
  // A lightweight survey without a lightship VCG takes the pendulums' mean.
  F.T.Moves[1]->Discard = false;
  F.T.Moves[1]->Readings[0] = 0.1;
  F.T.TestKind = TMavaIncliningTest::TkLightweightSurvey;
  EXPECT_NEAR(F.T.AverageGM(), 1.0, 1e-9);
}

TEST(IncliningTestCalc, ShiftsAddUpOverObservationsAndTheLastInOneCounts) {
  TItObservations F;
  TMavaIncliningWeight* W = F.T.TestWeight(0);
  F.T.Moves[1]->Shift(0)->Distance = 2.0;
  F.T.Moves[2]->Shift(0)->Distance = 3.0;
  EXPECT_NEAR(F.T.Moves[2]->WeightPosition(W).Y, 1.0 + 5.0, 1e-12);
  EXPECT_NEAR(F.T.Moves[2]->TotalInclMoment(), 25.0, 1e-12);
  EXPECT_NEAR(F.T.Moves[2]->ShiftingMoment(), 15.0, 1e-12);
  EXPECT_NEAR(F.T.Moves[2]->Shift(0)->PositionBefore().Y, 3.0, 1e-12);
  EXPECT_NEAR(F.T.Moves[2]->Shift(0)->PositionAfter().Y, 6.0, 1e-12);
  // A second shift of the same weight in one observation replaces the first.
  TMavaIncliningTestWeightShift* S = F.T.Moves[2]->AddShift();
  S->TestWeight = W;
  S->Distance = -1.0;
  EXPECT_NEAR(F.T.Moves[2]->WeightPosition(W).Y, 2.0, 1e-12);
  // Many observations stay linear: each position is one pass.
  for (int k = 0; k < 200; ++k) F.T.AddMove()->AddShift()->TestWeight = W;
  EXPECT_NEAR(F.T.Moves.back()->Shift(0)->PositionAfter().Y, 2.0, 1e-12);
}

TEST(IncliningTestCalc, LightshipFromTheWeightLists) {
  TItObservations F;
  TMavaIncliningTest& T = F.T;
  T.Hydrostatics().GetData().KMt = 6.0;
  T.Hydrostatics().GetData().CenterOfBuoyancy = {50.0, 0.0, 1.0};
  // KG = 6 - 1 - FSM / Delta; 20 t m of free surface: GG' 0.02.
  TMavaWeight* L = T.LiquidsToRemove.Add();
  L->Weight = 20.0;
  L->Position = {40.0, 0.0, 2.0};
  L->FreeSurfaceMoment = 20.0;
  TMavaWeight* R = T.WeightsToRemove.Add();
  R->Weight = 30.0;
  R->Position = {60.0, 0.0, 8.0};
  TMavaWeight* Mv = T.WeightsToRelocate.Add();
  Mv->Weight = 10.0;
  Mv->OldPosition = {50.0, 0.0, 4.0};
  Mv->Position = {50.0, 0.0, 9.0};
  TMavaWeight* A = T.WeightsToAdd.Add();
  A->Weight = 15.0;
  A->Position = {70.0, 0.0, 5.0};
  EXPECT_NEAR(T.FreeSurfaceCorrection(), 0.02, 1e-12);
  const T3DCoordinate G = T.CentreOfGravityAsInclined();
  EXPECT_NEAR(G.Z, 6.0 - 1.0 - 0.02, 1e-9);
  EXPECT_NEAR(G.X, 50.0, 1e-9);  // no trim, no heel
  // The test weight (5 t) goes with the weights to remove.
  const double W = 1000.0 - 30.0 - 5.0 - 20.0 + 15.0;
  EXPECT_NEAR(T.LightshipWeight(), W, 1e-9);
  T3DCoordinate LG;
  T.LightshipCentreOfGravity(LG);
  const double Mz = 1000.0 * G.Z - 30.0 * 8.0 - 5.0 * 3.0 - 20.0 * 2.0 - 10.0 * 4.0 + 10.0 * 9.0 + 15.0 * 5.0;
  const double Mx = 1000.0 * 50.0 - 30.0 * 60.0 - 5.0 * 10.0 - 20.0 * 40.0 + 15.0 * 70.0;
  EXPECT_NEAR(LG.Z, Mz / W, 1e-9);
  EXPECT_NEAR(LG.X, Mx / W, 1e-9);
  // A lightweight survey with a known VCG gives GM' so that the lightship
  // sits at that VCG.
  T.TestKind = TMavaIncliningTest::TkLightweightSurvey;
  T.LightshipVCG = 4.0;
  T.LightshipCentreOfGravity(LG);
  EXPECT_NEAR(LG.Z, 4.0, 1e-9);
  // Nothing left of the ship: the caller's point stays.
  T.Hydrostatics().GetData().Displacement = 10.0;
  LG = {1.0, 2.0, 3.0};
  T.LightshipCentreOfGravity(LG);
  EXPECT_EQ(LG.Z, 3.0);
}

TEST(IncliningTestCalc, TankLiquidsAtTheObservedWaterplane) {
  // A 4 x 2 x 3 tank from z 0.2 in a box barge floating at 2 m.
  TItDrafts F;
  TMavaTank* Tank = ItAddTank(*F.M, {10, 0.5, 0.2}, {14, 2.5, 3.2});
  F.Marks(2.0, 2.0, 2.0, true);
  const double Rho = 0.85, Full = Rho * 4 * 2 * 3;
  TMavaWeight* W = F.T.LiquidsToRemove.Add();
  W->SetTank(Tank);
  W->SetDensity(Rho);
  W->SetWeight(Full / 2);
  EXPECT_NEAR(W->GetWeight(), Full / 2, 0.02 * Full);
  EXPECT_NEAR(W->GetPosition().Z, 0.2 + 0.75, 0.02 * 3);
  EXPECT_NEAR(W->GetFreeSurfaceMoment(), Rho * 4 * 8 / 12.0, 0.02 * Rho * 4 * 8 / 12.0);
  EXPECT_EQ(Tank->Density, 1.0);
  // Beyond the full tank: the full tank at the weight's density, no free surface.
  W->SetWeight(2 * Full);
  EXPECT_NEAR(W->GetWeight(), Full, 1e-6 * Full);
  EXPECT_EQ(W->GetFreeSurfaceMoment(), 0.0);
  // Empty: nothing, at the tank's centre.
  W->SetWeight(0.0);
  EXPECT_EQ(W->GetWeight(), 0.0);
  EXPECT_NEAR(W->GetPosition().X, 12.0, 1e-9);
  EXPECT_EQ(W->GetFreeSurfaceMoment(), 0.0);
  // Without IncludeFreeSurface the tank's moment is not taken.
  W->SetWeight(Full / 2);
  W->SetIncludeFreeSurface(false);
  EXPECT_EQ(W->GetFreeSurfaceMoment(), 0.0);
}

// The textbook inclining experiment on a box barge 40 x 10 floating at 2 m
// in water of 1.025: Delta = 1.025 * 40 * 10 * 2 = 820 t, KB = 1,
// BM = B^2 / 12 T, KM = 1 + 100 / 24. With the ship's true GM of 1.5 m,
// moving 10 t over 8 m turns it by tan theta = w d / (Delta GM), which a
// pendulum of 3 m shows as a deflection of 3 tan theta. The test must give
// GM back from the readings and KG = KM - GM, within 1 % (the displacement
// and KM tolerances of the IMO guidelines for stability instruments are
// 2 % and 1 %).
TEST(IncliningTestCalc, BoxBargeAgreesWithTheTextbookRelation) {
  std::unique_ptr<TTavren> M = OpenBoxBarge(40.0, 10.0, 6.0);
  TMavaIncliningTest& T = *IncliningTestOf(M.get());
  M->ProjectSettings->SetWaterDensity(1.0);
  T.SetWaterDensity(1.025);
  TMavaIncliningTestDraftReading* D[3] = {&T.DraftAft, &T.DraftMid, &T.DraftForward};
  for (int i = 0; i < 3; ++i) {
    D[i]->Position = 5.0 + 15.0 * i;
    D[i]->DraftPS = D[i]->DraftSB = 2.0;
  }
  const double Delta = 1.025 * 40 * 10 * 2, KM = 1.0 + 100.0 / 24.0, GM = 1.5, Length = 3.0;
  for (int i = 0; i < 4; ++i) {
    TMavaIncliningWeight* W = T.AddTestWeight();
    W->Weight = 5.0;
    W->Position = {20.0, i < 2 ? 4.0 : -4.0, 6.5};
  }
  T.AddPendulum()->Length = Length;
  T.AddPendulum()->Length = 2 * Length;
  // Observations: upright, two weights to starboard, back, two to port, back.
  const int Which[5][2] = {{-1, -1}, {0, 1}, {0, 1}, {2, 3}, {2, 3}};
  const double Dist[5] = {0, -8, 8, 8, -8};
  double Moment = 0.0;
  for (int k = 0; k < 5; ++k) {
    TMavaIncliningTestMove* Mv = T.AddMove();
    for (int j = 0; j < 2 && Which[k][j] >= 0; ++j) {
      TMavaIncliningTestWeightShift* S = Mv->AddShift();
      S->TestWeight = T.TestWeight(Which[k][j]);
      S->Distance = Dist[k];
      Moment += 5.0 * Dist[k];
    }
    const double Tan = Moment / (Delta * GM);
    Mv->Readings = {Length * Tan, 2 * Length * Tan};
  }
  M->SetFileChanged(false);
  const std::int32_t Invalidated = M->Loadcases->Invalidations;
  ASSERT_TRUE(T.Calculate(true));
  EXPECT_NEAR(T.Displacement(), Delta, 0.02 * Delta);
  EXPECT_NEAR(T.Hydrostatics().GetData().KMt, KM, 0.01 * KM);
  EXPECT_NEAR(T.AverageGM(), GM, 0.01 * GM);
  EXPECT_NEAR(T.Pendulum(1)->AverageGM(), GM, 0.01 * GM);
  EXPECT_NEAR(T.Moves[1]->GM(0), GM, 0.01 * GM);
  EXPECT_NEAR(T.CentreOfGravityAsInclined().Z, KM - GM, 0.01 * (KM - GM));
  // The test's water was the project's only while it floated the hull, and
  // the loading conditions and the model noticed nothing.
  EXPECT_EQ(M->ProjectSettings->WaterDensity(), 1.0);
  EXPECT_EQ(M->Loadcases->Invalidations, Invalidated);
  EXPECT_FALSE(M->GetFileChanged());
  // The observed waterplane is the evaluation's: no second integration.
  EXPECT_NEAR(T.ObservedWaterplane().D, -2.0, 1e-9);
  EXPECT_TRUE(T.Hydrostatics().GetCalculated());
  // Readings changed in place move it, in the test's water again.
  for (TMavaIncliningTestDraftReading* d : D) d->DraftPS = d->DraftSB = 2.5;
  EXPECT_NEAR(T.ObservedWaterplane().D, -2.5, 1e-9);
  EXPECT_NEAR(T.Displacement(), 1.025 * 40 * 10 * 2.5, 0.02 * Delta);
  EXPECT_EQ(M->ProjectSettings->WaterDensity(), 1.0);
}

TEST(IncliningTestRecord, TheModelFileKeepsTheTestWithItsTankLinks) {
  std::unique_ptr<TTavren> M = TTavren::Create();
  for (int i = 0; i < 3; ++i) TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
  TMavaIncliningTest& T = *IncliningTestOf(M.get());
  ItFillTest(T, TankListOf(M.get())->Tank(2));
  T.WeightsToAdd.Item(0)->SetTank(TankListOf(M.get())->Tank(1));
  const std::vector<std::uint8_t> Bytes = ModelFileBytes(*M);
  TMavaFileBuffer In;
  In.ShowReadError = false;
  In.AddData(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  std::unique_ptr<TTavren> N = TTavren::Create();
  ASSERT_TRUE(N->LoadBinary(In));
  const TMavaIncliningTest& B = *IncliningTestOf(N.get());
  EXPECT_EQ(B.ShipName, T.ShipName);
  EXPECT_EQ(B.MoveCount(), 2);
  EXPECT_EQ(B.LiquidsToRemove.Item(0)->GetTank(), TankListOf(N.get())->Tank(2));
  EXPECT_EQ(B.WeightsToAdd.Item(0)->GetTank(), TankListOf(N.get())->Tank(1));
  EXPECT_EQ(B.Moves[0]->Shift(0)->TestWeight, B.TestWeight(2));
}

// The box barge 40 x 10 heeled or trimmed by its readings, with GM 1.5 m
// given by a free surface of 1.5 Delta (no pendulums): its centre of
// gravity lies where a wall-sided box floats so, y_G = tan(phi) (GM +
// BM tan^2(phi) / 2) to the deeper side and x_G - L/2 = (t / L) GM_L.
TEST(IncliningTestCalc, BoxBargeHeeledOrTrimmedPutsGOnTheDeeperSide) {
  struct TCase {
    double Aft, Fwd, PS, SB;
  } Cases[] = {{2.0, 2.0, 2.1, 1.9}, {2.0, 2.0, 1.9, 2.1}, {1.9, 2.1, 2.0, 2.0}, {2.1, 1.9, 2.0, 2.0}};
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.Aft << " " << c.Fwd << " " << c.PS << " " << c.SB);
    std::unique_ptr<TTavren> M = OpenBoxBarge(40.0, 10.0, 6.0);
    M->ProjectSettings->AftPerpendicular = 0.0;
    M->ProjectSettings->ForwardPerpendicular = 40.0;
    TMavaIncliningTest& T = *IncliningTestOf(M.get());
    T.SetWaterDensity(1.025);
    T.UseMidshipMarks = false;
    T.DraftAft.Position = 0.0;
    T.DraftForward.Position = 40.0;
    T.DraftAft.DraftPS = c.Aft + (c.PS - c.SB) / 2;
    T.DraftAft.DraftSB = c.Aft - (c.PS - c.SB) / 2;
    T.DraftForward.DraftPS = c.Fwd + (c.PS - c.SB) / 2;
    T.DraftForward.DraftSB = c.Fwd - (c.PS - c.SB) / 2;
    ASSERT_TRUE(T.Calculate(true));
    const double Delta = 1.025 * 40 * 10 * 2, GM = 1.5, T0 = 2.0;
    TMavaWeight* L = T.LiquidsToRemove.Add();
    L->FreeSurfaceMoment = GM * Delta;
    const double TanPhi = (c.PS - c.SB) / 10.0, BM = 100.0 / (12 * T0), KM = T0 / 2 + BM;
    const double GML = T0 / 2 + 40.0 * 40.0 / (12 * T0) - (KM - GM);
    const T3DCoordinate G = T.CentreOfGravityAsInclined();
    EXPECT_NEAR(G.Z, KM - GM, 0.01 * (KM - GM));
    EXPECT_NEAR(G.Y, TanPhi * (GM + BM * TanPhi * TanPhi / 2), 0.02 * 0.03 + 1e-6);
    EXPECT_NEAR(G.X - 20.0, (c.Fwd - c.Aft) / 40.0 * GML, 0.02 * 0.3 + 1e-6);
  }
}
