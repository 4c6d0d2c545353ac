// The particulars a loading condition reports at its floating position, in
// metres and tonnes and in feet and long tons, against the closed forms of a
// box barge; the heel lists a user may give (not starting upright, negative,
// a single heel) and a lolling condition.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "loading/MavaLoadCaseList.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"
#include "support/HullFixtures.h"
#include "support/ModelFixtures.h"
#include "support/ScriptedCriteriaSet.h"

namespace {

constexpr double LpL = 100.0, LpB = 20.0, LpH = 10.0, LpT = 5.0, LpKG = 6.0, LpRho = 1.025;
constexpr double LpRad = std::numbers::pi / 180.0;
constexpr double LpFoot = 0.304801, LpLongTon = 1.016046976;

struct TLpBarge {
  std::unique_ptr<TTavren> M;
  TMavaLoadCaseList* List = nullptr;
  TMavaLoadCase* C = nullptr;
  TMavaLoadCaseItem* Load = nullptr;
  // The displacement of a box of draft T in the project's weight unit.
  double WeightOf(double T) const {
    const double V = LpL * LpB * T;
    return M->ProjectSettings->UnitSystem == 1 ? LpRho * V * LpFoot * LpFoot * LpFoot / LpLongTon : LpRho * V;
  }
  TLpBarge(std::uint8_t Units, T3DCoordinate G, double T = LpT) : M(OpenBoxBarge(LpL, LpB, LpH)) {
    M->ProjectSettings->UnitSystem = Units;
    M->ProjectSettings->SetWaterDensity(LpRho);
    M->ProjectSettings->SetDraft(T);
    List = LoadCaseListOf(M.get());
    C = List->AddLoadCase();
    Load = C->AddItem();
    Load->Name = "Cargo";
    Load->Weight = WeightOf(T);
    Load->CentreOfGravity = G;
    Heels({0, 10, 20, 25});
  }
  void Heels(std::initializer_list<double> Values) {
    List->Options.HeelAngles.UseRange = false;
    List->Options.HeelAngles.SetValues(Values);
  }
};

// Level keel, with a free-surface moment on a point load: every particular
// against the box's closed forms, in both unit systems (the box is the same
// number of feet as of metres, so the forms are the same numbers, the
// weights in long tons, the immersion per inch, the trim moment per inch).
TEST(LoadCaseParticulars, BoxBargeParticularsInMetresAndInFeet) {
  for (const std::uint8_t Units : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(int(Units));
    TLpBarge F(Units, {LpL / 2, 0.0, LpKG});
    const double W = F.WeightOf(LpT);
    const double Fsm = 0.02 * W;  // GG' = 0.02
    F.Load->FreeSurfaceMoment = Fsm;
    TScriptedCriteriaSet Set;
    F.C->AddCriterionSection(&Set);
    ASSERT_TRUE(F.C->Calculate());
    const TMavaLoadCaseSolution& S = F.C->Solution;
    ASSERT_TRUE(S.EquilibriumFound);
    const double KB = LpT / 2, BM = LpB * LpB / (12 * LpT), BML = LpL * LpL / (12 * LpT);
    const double GG = Fsm / W, GM = KB + BM - LpKG;
    const double UnitDraft = Units == 1 ? 1.0 / 12.0 : 0.01;
    EXPECT_NEAR(S.List, 0.0, 1e-6);
    EXPECT_NEAR(S.MeanDraft, LpT, 1e-3);
    EXPECT_NEAR(S.DraftAft, LpT, 1e-3);
    EXPECT_NEAR(S.DraftForward, LpT, 1e-3);
    EXPECT_NEAR(S.Trim, 0.0, 1e-3);
    EXPECT_NEAR(S.Displacement, W, 1e-4 * W);
    EXPECT_NEAR(S.LCB, LpL / 2, 1e-3);
    EXPECT_NEAR(S.LCF, LpL / 2, 1e-3);
    EXPECT_NEAR(S.LWL, LpL, 1e-6);
    EXPECT_NEAR(S.KM, KB + BM, 1e-3);
    EXPECT_NEAR(S.KML, KB + BML, 0.05);
    EXPECT_NEAR(S.ImmersionRate, F.WeightOf(UnitDraft), 1e-4 * F.WeightOf(UnitDraft));
    const double Mct = W * (KB + BML - LpKG) * std::sin(std::atan(UnitDraft / LpL));
    EXPECT_NEAR(S.MCT, Mct, 5e-4 * Mct);
    EXPECT_NEAR(S.GMSolid, GM, 1e-3);
    EXPECT_NEAR(S.FreeSurfaceCorrection, GG, 1e-6);
    EXPECT_NEAR(S.GMLiquid, GM - GG, 1e-3);
    EXPECT_NEAR(S.GMLLiquid, KB + BML - LpKG - GG, 0.05);
    EXPECT_NEAR(S.VCGCorrected, LpKG + GG, 1e-9);
    // The levers lose GG' sin(phi) to the free surface.
    for (const TMavaLoadCaseData& R : S.Results) {
      const double phi = R.Heel * LpRad;
      SCOPED_TRACE(R.Heel);
      EXPECT_NEAR(R.GZ, std::sin(phi) * (GM - GG + BM * std::tan(phi) * std::tan(phi) / 2), 1.5e-3);
      EXPECT_NEAR(R.GGSinHeel, GG * std::sin(phi), 1e-9);
    }
    // The roll period takes the four figures in metres.
    const double f = Units == 1 ? LpFoot : 1.0;
    const double Cr = 0.373 + 0.023 * LpB / LpT - 0.00043 * LpL * f;
    EXPECT_NEAR(S.RollPeriod, 2 * Cr * LpB * f / std::sqrt((GM - GG) * f), 0.005);
    // The criteria input's slots, in the project's units.
    const TMavaCriteriaInput& In = S.CriteriaInput;
    EXPECT_NEAR(In.InputValues1[0], LpT, 1e-3);
    EXPECT_NEAR(In.InputValues1[1], 0.0, 1e-3);
    EXPECT_NEAR(In.InputValues1[2], LpL, 1e-6);
    EXPECT_NEAR(In.InputValues1[3], 0.0, 1e-6);
    EXPECT_NEAR(In.InputValues1[4], W, 1e-9);
    EXPECT_NEAR(In.InputValues2[0], GG, 1e-6);
    EXPECT_NEAR(In.InputValues2[1], GM - GG, 1e-3);
    EXPECT_NEAR(In.InputValues2[2], KB + BML - LpKG - GG, 0.05);
    EXPECT_NEAR(In.InputValues2[3], KB + BM, 1e-3);
    EXPECT_NEAR(In.InputValues2[4], KB + BML, 0.05);
    EXPECT_NEAR(In.CenterOfGravity.Z, LpKG, 1e-9);
    EXPECT_NEAR(-In.InputPlane.D / In.InputPlane.C, LpT, 1e-3);
    EXPECT_EQ(In.CriteriaData.size(), S.Results.size());
    EXPECT_EQ(Set.LastRecords, S.Results.size());
  }
}

// Trimmed by the head with a weight forward of the centre: the drafts at
// the perpendiculars, the marks' readings and the mean draft of the plane
// turning about the box's LCF at mid-length.
TEST(LoadCaseParticulars, DraftsAtPerpendicularsAndMarksOfATrimmedBox) {
  TLpBarge F(0, {LpL / 2 + 1.0, 0.0, LpKG});
  for (const double X : {10.0, 90.0}) {
    TMavaDraughtMark* Mark = F.M->ProjectSettings->AddDraughtMark();
    Mark->X = X;
    Mark->KeelHeight = 0.0;
    Mark->Use = true;
  }
  ASSERT_TRUE(F.C->Calculate());
  const TMavaLoadCaseSolution& S = F.C->Solution;
  ASSERT_TRUE(S.EquilibriumFound);
  const double KB = LpT / 2, BML = LpL * LpL / (12 * LpT), GML = KB + BML - LpKG;
  double lo = 0.0, hi = 0.2;  // tan t (GML + BML tan^2 t / 2) = 1
  for (int i = 0; i < 100; ++i) {
    const double t = (lo + hi) / 2, tn = std::tan(t);
    (tn * (GML + BML * tn * tn / 2) < 1.0 ? lo : hi) = t;
  }
  const double Slope = std::tan((lo + hi) / 2);  // draft gained per metre forward
  EXPECT_GT(S.Trim, 0.5);
  EXPECT_NEAR(S.Trim, LpL * Slope, 2e-3);
  EXPECT_NEAR(S.DraftAft, LpT - LpL / 2 * Slope, 2e-3);
  EXPECT_NEAR(S.DraftForward, LpT + LpL / 2 * Slope, 2e-3);
  EXPECT_NEAR(S.LCF, LpL / 2, 1e-3);
  EXPECT_NEAR(S.DraftAftMark, LpT - 40 * Slope, 2e-3);
  EXPECT_NEAR(S.DraftForwardMark, LpT + 40 * Slope, 2e-3);
  EXPECT_NEAR(S.DraftMidshipMarks, LpT, 2e-3);
  EXPECT_NEAR(S.TrimAtMarks, 80 * Slope, 2e-3);
}

// Heel lists a user may type: not starting upright, with negative heels, a
// single heel. Each still reports the upright particulars, takes the free
// surface off the levers and finds the upright equilibrium of a symmetric
// condition.
TEST(LoadCaseParticulars, HeelListsWithoutTheUsualShape) {
  // A free surface of GG' = 0.02 shows in every lever.
  const double KB = LpT / 2, BM = LpB * LpB / (12 * LpT), GM = KB + BM - LpKG - 0.02;
  const struct {
    const char* Name;
    std::initializer_list<double> Heels;
    std::size_t Rows;
  } Cases[] = {
      {"single upright heel", {0.0}, 1},
      {"from 10 degrees", {10.0, 15.0, 20.0}, 3},
      {"negative heels", {-10.0, 0.0, 10.0}, 3},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TLpBarge F(0, {LpL / 2, 0.0, LpKG});
    F.Heels(Case.Heels);
    F.Load->FreeSurfaceMoment = 0.02 * F.Load->Weight;
    TScriptedCriteriaSet Set;
    F.C->AddCriterionSection(&Set);
    ASSERT_TRUE(F.C->Calculate());
    const TMavaLoadCaseSolution& S = F.C->Solution;
    EXPECT_TRUE(S.EquilibriumFound);
    EXPECT_EQ(S.Warnings, 0);
    EXPECT_EQ(S.ResultCount(), static_cast<std::int32_t>(Case.Rows));
    // Within the search's lever tolerance, 0.001 / GM radians.
    EXPECT_NEAR(S.List, 0.0, 0.02);
    EXPECT_NEAR(S.MeanDraft, LpT, 1e-3);
    EXPECT_NEAR(S.KM, KB + BM, 1e-3);
    EXPECT_NEAR(S.GMLiquid, GM, 1e-3);
    EXPECT_GT(S.MCT, 0.0);
    EXPECT_GT(S.RollPeriod, 0.0);
    EXPECT_NEAR(Set.LastGM, GM, 1e-3);
    for (const TMavaLoadCaseData& R : S.Results) {
      const double phi = std::fabs(R.Heel) * LpRad;
      EXPECT_NEAR(R.GZ, std::sin(phi) * (GM + BM * std::tan(phi) * std::tan(phi) / 2), 1.5e-3);
    }
  }
}

// G above the metacentre: the upright position is unstable, the ship lolls
// to the angle where the wall-sided lever comes back to zero,
// tan^2 = 2 (-GM) / BM.
TEST(LoadCaseParticulars, ALollingBargeFindsItsAngleOfLoll) {
  const double KB = LpT / 2, BM = LpB * LpB / (12 * LpT), KG = KB + BM + 1.0 / 3.0;
  TLpBarge F(0, {LpL / 2, 0.0, KG});
  F.Heels({0, 5, 10, 15, 20, 25});
  ASSERT_TRUE(F.C->Calculate());
  const TMavaLoadCaseSolution& S = F.C->Solution;
  ASSERT_TRUE(S.EquilibriumFound);
  const double Loll = std::atan(std::sqrt(2 * (1.0 / 3.0) / BM)) / LpRad;
  EXPECT_NEAR(std::fabs(S.List), Loll, 0.05);
  EXPECT_NEAR(S.GMSolid, -1.0 / 3.0, 1e-3);
  EXPECT_EQ(S.RollPeriod, 0.0);  // no period for a negative GM
}

}  // namespace

namespace {

// The levers asked for on the port side of a barge listing to starboard: the
// curve mirrored about the upright lever, row by row, finds the list on the
// other side, however fine the heel steps.
TEST(LoadCaseParticulars, AListAgainstTheAskedSideIsFoundOnTheMirroredCurve) {
  const double KB = LpT / 2, BM = LpB * LpB / (12 * LpT), GM = KB + BM - LpKG;
  double lo = 0.0, hi = 0.5;  // tan t (GM + BM tan^2 t / 2) = 0.3
  for (int i = 0; i < 100; ++i) {
    const double t = (lo + hi) / 2, tn = std::tan(t);
    (tn * (GM + BM * tn * tn / 2) < 0.3 ? lo : hi) = t;
  }
  const double List = (lo + hi) / 2 / LpRad;
  TLpBarge F(0, {LpL / 2, -0.3, LpKG});
  F.List->Options.HydrostaticsHeel = HhPort;
  F.Heels({0, 2, 4, 6, 8, 10});
  ASSERT_TRUE(F.C->Calculate());
  const TMavaLoadCaseSolution& S = F.C->Solution;
  for (const TMavaLoadCaseData& R : S.Results) EXPECT_GE(R.Heel, 0.0);
  ASSERT_TRUE(S.EquilibriumFound);
  EXPECT_GT(List, 4.5);
  EXPECT_NEAR(S.List, -List, 0.03);
}

}  // namespace

namespace {

// A narrow deep box stays wall-sided to 45 degrees (bilge emerging at
// tan = 2T/B, deck edge immersed at tan = 2(H-T)/B): the areas under the
// curve to 30 and 40 degrees against the integral of the wall-sided lever.
TEST(LoadCaseParticulars, AreasToThirtyAndFortyDegreesOfTheWallSidedCurve) {
  constexpr double L = 100.0, B = 10.0, H = 20.0, T = 5.0, KG = 3.0;
  std::unique_ptr<TTavren> M = OpenBoxBarge(L, B, H);
  M->ProjectSettings->SetWaterDensity(LpRho);
  M->ProjectSettings->SetDraft(T);
  TMavaLoadCaseList* List = LoadCaseListOf(M.get());
  TMavaLoadCase* C = List->AddLoadCase();
  TMavaLoadCaseItem* Load = C->AddItem();
  Load->Weight = LpRho * L * B * T;
  Load->CentreOfGravity = {L / 2, 0.0, KG};
  List->Options.HeelAngles.UseRange = false;
  List->Options.HeelAngles.SetValues({0, 10, 20, 30, 40});
  ASSERT_TRUE(C->Calculate());
  const TMavaLoadCaseSolution& S = C->Solution;
  ASSERT_EQ(S.ResultCount(), 5);
  const double BM = B * B / (12 * T), GM = T / 2 + BM - KG;
  for (const TMavaLoadCaseData& R : S.Results) {
    SCOPED_TRACE(R.Heel);
    const double phi = R.Heel * LpRad;
    const double Area = GM * (1 - std::cos(phi)) + BM / 2 * (1 / std::cos(phi) + std::cos(phi) - 2);
    EXPECT_NEAR(R.GZ, std::sin(phi) * (GM + BM * std::tan(phi) * std::tan(phi) / 2), 1.5e-3);
    // A spline through 10-degree steps: within a percent of the integral.
    EXPECT_NEAR(R.Area, Area, 1e-4 + 0.01 * Area);
  }
}

// The quick solution in the condition's own density, and dropped when the
// project's water density changes.
TEST(LoadCaseParticulars, QuickSolutionFollowsTheDensityItIsWorkedIn) {
  TLpBarge F(0, {LpL / 2, 0.0, LpKG});
  F.C->Settings.UseDensity = true;
  F.C->Settings.Density = 1.0;
  TMavaLoadcaseQuickSolution& Q = F.C->QuickSolution();
  EXPECT_NEAR(Q.GetMaxDraft(), LpT, 1e-12);
  // The weight of a 5 m box of sea water floats deeper in fresh water.
  EXPECT_NEAR(Q.BalanceResult.Draft, LpT * LpRho, 1e-3);
  EXPECT_NEAR(Q.MaxDisplacement, 1.0 * LpL * LpB * LpT, 1e-4 * LpL * LpB * LpT);
  EXPECT_EQ(F.M->ProjectSettings->WaterDensity(), LpRho);
  // Without its own density the project's, and the cache goes with a change.
  F.C->Settings.UseDensity = false;
  F.C->SetCalculated(false);
  EXPECT_NEAR(Q.GetMaxDraft(), LpT, 1e-12);
  EXPECT_NEAR(Q.BalanceResult.Draft, LpT, 1e-3);
  EXPECT_NEAR(Q.MaxDisplacement, LpRho * LpL * LpB * LpT, 1e-4 * LpL * LpB * LpT);
  F.M->ProjectSettings->SetWaterDensity(1.0);
  EXPECT_FALSE(Q.IsUpToDate());
  EXPECT_NEAR(Q.GetMaxDraft(), LpT, 1e-12);
  EXPECT_NEAR(Q.BalanceResult.Draft, LpT * LpRho, 1e-3);
  // After a calculation the displacement at the largest draft is the one
  // at the condition's trim, in the density calculated with.
  ASSERT_TRUE(F.C->Calculate());
  EXPECT_NEAR(Q.MaxDisplacement, 1.0 * LpL * LpB * LpT, 1e-4 * LpL * LpB * LpT);
}

}  // namespace

namespace {

// An empty condition floats nothing; a sweep aborted halfway keeps the rows
// before the abort and reports neither an equilibrium nor criteria.
TEST(LoadCaseParticulars, AnEmptyConditionAndAnAbortHalfway) {
  {
    TLpBarge F(0, {LpL / 2, 0.0, LpKG});
    F.C->RemoveItem(F.Load, true);
    ASSERT_EQ(F.C->ItemCount(), 0);
    TScriptedCriteriaSet Set;
    F.C->AddCriterionSection(&Set);
    EXPECT_FALSE(F.C->Calculate());
    const TMavaLoadCaseSolution& S = F.C->Solution;
    EXPECT_TRUE(S.NoEquilibrium);
    EXPECT_FALSE(S.EquilibriumFound);
    EXPECT_EQ(S.ResultCount(), 0);
    EXPECT_EQ(Set.LastRecords, 0u);
  }
  {
    TLpBarge F(0, {LpL / 2, 0.0, LpKG});
    F.M->Edit = std::make_unique<TMavaEdit>(*F.M);
    int Steps = 0;
    F.M->Edit->OnCalculationStep = [&](void*, bool& Abort) { Abort = ++Steps == 3; };
    TScriptedCriteriaSet Set;
    F.C->AddCriterionSection(&Set);
    EXPECT_FALSE(F.C->Calculate());
    const TMavaLoadCaseSolution& S = F.C->Solution;
    EXPECT_FALSE(S.Calculated);
    EXPECT_FALSE(S.EquilibriumFound);
    ASSERT_EQ(S.ResultCount(), 2);
    EXPECT_NEAR(S.Results[1].Heel, 10.0, 1e-9);
    EXPECT_EQ(S.RollPeriod, 0.0);
    EXPECT_EQ(Set.LastRecords, 0u);
    // Calculated again without the abort, it is whole.
    F.M->Edit->OnCalculationStep = nullptr;
    EXPECT_TRUE(F.C->Calculate());
    EXPECT_EQ(S.ResultCount(), 4);
    EXPECT_TRUE(S.EquilibriumFound);
  }
}

}  // namespace

namespace {

// A prism of V section (half-breadth y = z B / 2D), every edge creased so
// the surface is the section itself: at draft T the waterline breadth is
// b = B T / D, KB = 2T/3, BM = b^2 / 6T, BML = L^2 / 6T. The roll period
// takes the project's beam, not the waterline's.
TEST(LoadCaseParticulars, VSectionPrismParticulars) {
  constexpr double L = 100.0, B = 20.0, D = 10.0, T = 5.0, KG = 4.0;
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& Sf = *M->Surface;
  auto At = [&](double X, double Y, double Z) { return Sf.AddControlPoint({X, Y, Z}, true); };
  Sf.AddControlFaceFromPoints({At(0, 0, 0), At(0, B / 2, D), At(L, B / 2, D), At(L, 0, 0)}, true, nullptr);
  Sf.AddControlFaceFromPoints({At(0, 0, 0), At(0, 0, D), At(0, B / 2, D)}, true, nullptr);
  Sf.AddControlFaceFromPoints({At(L, 0, 0), At(L, B / 2, D), At(L, 0, D)}, true, nullptr);
  FinishCreasedHull(*M, 1, L, B);
  M->ProjectSettings->SetWaterDensity(LpRho);
  M->ProjectSettings->SetDraft(T);
  TMavaLoadCaseList* List = LoadCaseListOf(M.get());
  TMavaLoadCase* C = List->AddLoadCase();
  TMavaLoadCaseItem* Load = C->AddItem();
  const double b = B * T / D, V = L * b * T / 2, W = LpRho * V;
  Load->Weight = W;
  Load->CentreOfGravity = {L / 2, 0.0, KG};
  List->Options.HeelAngles.UseRange = false;
  List->Options.HeelAngles.SetValues({0, 5, 10});
  ASSERT_TRUE(C->Calculate());
  const TMavaLoadCaseSolution& S = C->Solution;
  ASSERT_TRUE(S.EquilibriumFound);
  const double KM = 2 * T / 3 + b * b / (6 * T), KML = 2 * T / 3 + L * L / (6 * T);
  EXPECT_NEAR(S.MeanDraft, T, 1e-3);
  EXPECT_NEAR(S.Displacement, W, 1e-4 * W);
  EXPECT_NEAR(S.BWL, b, 1e-3);
  EXPECT_NEAR(S.KM, KM, 1e-3);
  EXPECT_NEAR(S.KML, KML, 0.05);
  EXPECT_NEAR(S.ImmersionRate, LpRho * L * b / 100, 1e-4);
  const double Mct = W * (KML - KG) * std::sin(std::atan(0.01 / L));
  EXPECT_NEAR(S.MCT, Mct, 5e-4 * Mct);
  EXPECT_NEAR(S.GMLiquid, KM - KG, 1e-3);
  const double Cr = 0.373 + 0.023 * B / T - 0.00043 * L;
  EXPECT_NEAR(S.RollPeriod, 2 * Cr * B / std::sqrt(KM - KG), 0.005);
}


// The roll period's draft is the moulded one, over the base plane: the same
// prism with its keel and base plane raised 2 m has the same period.
TEST(LoadCaseParticulars, RollPeriodTakesTheDraftOverTheBasePlane) {
  constexpr double L = 100.0, B = 20.0, D = 10.0, T = 5.0, KG = 4.0;
  for (const double Zb : {0.0, 2.0}) {
    SCOPED_TRACE(Zb);
    auto M = TTavren::Create();
    TMavaSubdivisionSurface& Sf = *M->Surface;
    auto At = [&](double X, double Y, double Z) { return Sf.AddControlPoint({X, Y, Z + Zb}, true); };
    Sf.AddControlFaceFromPoints({At(0, 0, 0), At(0, B / 2, D), At(L, B / 2, D), At(L, 0, 0)}, true, nullptr);
    Sf.AddControlFaceFromPoints({At(0, 0, 0), At(0, 0, D), At(0, B / 2, D)}, true, nullptr);
    Sf.AddControlFaceFromPoints({At(L, 0, 0), At(L, B / 2, D), At(L, 0, D)}, true, nullptr);
    FinishCreasedHull(*M, 1, L, B);
    M->ProjectSettings->BasePlaneHeight = Zb;
    M->ProjectSettings->SetWaterDensity(LpRho);
    TMavaLoadCaseList* List = LoadCaseListOf(M.get());
    TMavaLoadCase* C = List->AddLoadCase();
    TMavaLoadCaseItem* Load = C->AddItem();
    const double b = B * T / D, V = L * b * T / 2;
    Load->Weight = LpRho * V;
    Load->CentreOfGravity = {L / 2, 0.0, KG + Zb};
    List->Options.HeelAngles.UseRange = false;
    List->Options.HeelAngles.SetValues({0, 5, 10});
    ASSERT_TRUE(C->Calculate());
    const TMavaLoadCaseSolution& S = C->Solution;
    ASSERT_TRUE(S.EquilibriumFound);
    const double KM = 2 * T / 3 + b * b / (6 * T);
    EXPECT_NEAR(S.GMLiquid, KM - KG, 1e-3);
    const double Cr = 0.373 + 0.023 * B / T - 0.00043 * L;
    EXPECT_NEAR(S.RollPeriod, 2 * Cr * B / std::sqrt(KM - KG), 0.005);
  }
}

}  // namespace
