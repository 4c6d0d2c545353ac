// The stability curve: its records, the plane at a heel, the equilibrium on
// a curve (hand-made curves whose crossings follow by hand), and the curve of
// a box barge at a draft and trim against the wall-sided formula.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "hydrostatics/MavaCalculationProgress.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "hydrostatics/MavaStabilityCurve.h"
#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double CurveL = 100.0, CurveB = 20.0, CurveH = 10.0;
constexpr double CurveDeg = std::numbers::pi / 180.0;

// Half of the open-decked box barge of the test fixtures.
std::unique_ptr<TTavren> CurveBarge() { return OpenBoxBarge(CurveL, CurveB, CurveH); }

// A box at mean draft T and trim t (FP less AP), heeled by Phi with its trim
// held: every section is wall-sided at its own draft, so B moves by
// BM tan(Phi) across and BM tan^2(Phi) / 2 up, BM = L B^3 / 12 / V; the lever
// about the keel in the heeled frame is y cos + z sin.
double WallSidedKN(double T, double t, double Phi) {
  const double Ta = T - t / 2, Tf = T + t / 2;
  const double KB = (Ta * Ta + Ta * Tf + Tf * Tf) / (6.0 * T), BM = CurveB * CurveB / (12.0 * T);
  const double tn = std::tan(Phi * CurveDeg);
  return BM * tn * std::cos(Phi * CurveDeg) + (KB + BM * tn * tn / 2) * std::sin(Phi * CurveDeg);
}

// The floating plane at heel H (degrees) and draft T, level in x.
T3DPlane HeelPlane(double H, double T) {
  const double s = std::sin(H * CurveDeg), c = std::cos(H * CurveDeg);
  return {0.0, -s, c, -T * c};
}

TMavaCriteriaData HandCurve(std::initializer_list<std::pair<double, double>> HeelGZ) {
  TMavaCriteriaData D;
  for (auto [h, gz] : HeelGZ) {
    TMavaCriteriaRecord R;
    R.Heel = h;
    R.GZ = gz;
    R.WaterlinePlane = HeelPlane(h, 5.0);
    AddCriteriaRecord(D, R);
  }
  return D;
}

// The heel of the plane blended linearly between the planes at H0 and H1.
double BlendedHeel(double H0, double H1, double u) {
  const T3DPlane P = HeelPlane(H0, 5.0), Q = HeelPlane(H1, 5.0);
  return std::atan2(-(P.B + (Q.B - P.B) * u), P.C + (Q.C - P.C) * u) / CurveDeg;
}

TEST(StabilityCurve, RecordLayoutAndCopies) {
  TMavaLoadCaseData Row;
  Row.Heel = -12.0;
  Row.GZ = 0.4;
  Row.KNSinHeel = 2.5;
  Row.RowValue3 = 7.0;
  Row.Displacement = 1000.0;
  Row.SecondPlane = {1, 2, 3, 4};
  const TMavaCriteriaRecord R = CriteriaRecordFromRow(Row);
  const double* f = &R.Heel;  // the 17 doubles in their agreed order
  EXPECT_EQ(f[0], 12.0);
  EXPECT_EQ(f[1], 0.4);
  EXPECT_EQ(f[2], 2.5);
  EXPECT_EQ(f[10], 7.0);
  EXPECT_EQ(f[12], 1.0);
  EXPECT_EQ(f[15], 4.0);
  EXPECT_EQ(f[16], 1000.0);
  TMavaCriteriaData A, B;
  EXPECT_EQ(CriteriaDataCount(A), 0);
  AddCriteriaRecord(A, R);
  SetCriteriaData(B, A);
  EXPECT_EQ(CriteriaDataCount(B), 1);
  ClearCriteriaData(A);
  EXPECT_EQ(CriteriaDataCount(A), 0);

  TMavaCriteriaInput In;
  auto M = TTavren::Create();
  In.SetShip(M.get());
  In.InputValues1[0] = 3.0;
  In.ResultValue1 = 5.0;
  In.GrainHeelingMoments.push_back({"Hold 1", 10.0, 2.0});
  In.GrainCount = 1;
  In.ClearResults();
  EXPECT_EQ(In.ResultValue1, 0.0);
  EXPECT_EQ(In.GrainCount, 0);
  EXPECT_TRUE(In.GrainHeelingMoments.empty());
  EXPECT_EQ(In.InputValues1[0], 3.0);
  TMavaBalanceData State;
  State.Heel = -5.0;
  State.KN = 1.5;
  State.GZ = 0.7;
  State.Displacement = 900.0;
  In.AddState(State);
  ASSERT_EQ(CriteriaDataCount(In.CriteriaData), 1);
  EXPECT_EQ(In.CriteriaData[0].Heel, 5.0);
  EXPECT_EQ(In.CriteriaData[0].GZ, 0.0);
  EXPECT_EQ(In.CriteriaData[0].KNSinHeel, 1.5);
  In.Init();
  EXPECT_EQ(In.InputValues1[0], 0.0);
  EXPECT_TRUE(In.CriteriaData.empty());
  EXPECT_EQ(In.GetShip(), M.get());  // Init keeps the model
}

TEST(StabilityCurve, PlaneAtAHeelIsLinearAndMirrorsNegativeHeels) {
  const TMavaCriteriaData D = HandCurve({{0, 0}, {10, 0}, {20, 0}});
  T3DPlane P;
  ASSERT_TRUE(InterpolateCriteriaPlane(D, 15.0, P));
  const T3DPlane P10 = HeelPlane(10, 5), P20 = HeelPlane(20, 5);
  EXPECT_DOUBLE_EQ(P.B, (P10.B + P20.B) / 2);
  EXPECT_DOUBLE_EQ(P.C, (P10.C + P20.C) / 2);
  EXPECT_DOUBLE_EQ(P.D, (P10.D + P20.D) / 2);
  T3DPlane N;
  ASSERT_TRUE(InterpolateCriteriaPlane(D, -15.0, N));
  EXPECT_DOUBLE_EQ(N.B, -P.B);
  EXPECT_DOUBLE_EQ(N.C, P.C);
  EXPECT_FALSE(InterpolateCriteriaPlane(D, 25.0, P));
  EXPECT_FALSE(InterpolateCriteriaPlane(D, -25.0, P));
  EXPECT_EQ(P.C, 0.0);
  // Two records at one heel: halfway.
  TMavaCriteriaData Same = HandCurve({{10, 0}, {10.000001, 0}});
  Same[1].WaterlinePlane = HeelPlane(20, 5);
  ASSERT_TRUE(InterpolateCriteriaPlane(Same, 10.0, P));
  EXPECT_DOUBLE_EQ(P.B, (P10.B + P20.B) / 2);
}

TEST(StabilityCurve, EquilibriumCrossingsByHand) {
  auto M = TTavren::Create();
  M->ProjectSettings->AftPerpendicular = 0.0;
  M->ProjectSettings->ForwardPerpendicular = 100.0;
  double h = 0, d = 0, t = 0;
  T3DPlane P;
  EXPECT_FALSE(FindEquilibrium(HandCurve({{0, -1}, {10, 1}}), nullptr, h, d, t, P, 1e-4, false));
  EXPECT_FALSE(FindEquilibrium(HandCurve({{0, -1}}), M.get(), h, d, t, P, 1e-4, false));

  // One crossing a third of the way from 0 to 10 degrees.
  ASSERT_TRUE(FindEquilibrium(HandCurve({{0, -0.1}, {10, 0.2}, {20, 0.3}}), M.get(), h, d, t, P, 1e-4, false));
  EXPECT_NEAR(h, BlendedHeel(0, 10, 1.0 / 3), 1e-9);
  EXPECT_NEAR(d, 5.0, 1e-9);  // the blended planes keep the draft 5 at midship
  EXPECT_NEAR(t, 0.0, 1e-12);

  // Upright lever 0.1 > 0: mirrored about b = 0.1, the crossing lies
  // between -20 (0.2 - 0.3 = -0.1) and -10 (0.2 - 0.15 = 0.05), at 2/3.
  ASSERT_TRUE(FindEquilibrium(HandCurve({{0, 0.1}, {10, 0.15}, {20, 0.3}}), M.get(), h, d, t, P, 1e-4, false));
  EXPECT_NEAR(h, -BlendedHeel(20, 10, 2.0 / 3), 1e-9);
  EXPECT_LT(h, -10.0);

  // Two crossings: the mirrored one at -20 (found first) and one between 10
  // and 20 at u = 0.2; the smaller heel wins.
  ASSERT_TRUE(
      FindEquilibrium(HandCurve({{0, 0.1}, {10, -0.05}, {20, 0.2}, {30, 0.3}}), M.get(), h, d, t, P, 1e-4, false));
  EXPECT_NEAR(h, BlendedHeel(10, 20, 0.2), 1e-9);
  double hh = 0;
  EXPECT_TRUE(FindEquilibriumHeel(HandCurve({{0, 0.1}, {10, -0.05}, {20, 0.2}, {30, 0.3}}), M.get(), hh, 1e-4, false));
  EXPECT_EQ(hh, h);

  // A crossing between two equal zeros counts only with the flag (halfway).
  const TMavaCriteriaData Flat = HandCurve({{0, 0}, {10, 0}, {20, -0.1}});
  EXPECT_FALSE(FindEquilibrium(Flat, M.get(), h, d, t, P, 1e-4, false));
  ASSERT_TRUE(FindEquilibrium(Flat, M.get(), h, d, t, P, 1e-4, true));
  EXPECT_NEAR(h, BlendedHeel(0, 10, 0.5), 1e-9);
}

struct TCurveCase {
  double Trim;
  bool FixedTrim;
  std::uint8_t Side;
};

TEST(StabilityCurve, BoxBargeFollowsTheWallSidedFormulaOnBothSides) {
  auto M = CurveBarge();
  const double T = 5.0, KG = 3.0;
  // Deck edge dry and bilge under water up to 24 degrees at trim 1.
  const TCurveCase Cases[] = {{1.0, true, 1}, {1.0, true, 2}, {0.0, false, 0}, {-1.0, true, 2}};
  for (const TCurveCase& K : Cases) {
    SCOPED_TRACE(testing::Message() << K.Trim << " " << K.FixedTrim << " " << int(K.Side));
    TMavaInputRange Heels;
    Heels.SetValues({0, 5, 10, 15, 20});
    TMavaCriteriaInput Out;
    M->Edit->CalculateStabilityCurve(T, K.Trim, K.FixedTrim, Heels, K.Side, Out);
    ASSERT_EQ(CriteriaDataCount(Out.CriteriaData), 5);
    EXPECT_EQ(Out.GetShip(), M.get());
    EXPECT_NEAR(Out.InputValues1[0], T, 1e-12);
    EXPECT_NEAR(Out.InputValues1[1], K.Trim, 1e-12);
    // Lengths in the floating frame: the waterline and the waterplane's
    // inertia along the trimmed plane.
    const double Slope = std::hypot(CurveL, K.Trim) / CurveL;
    EXPECT_NEAR(Out.InputValues1[2], CurveL * Slope, 1e-9);
    EXPECT_NEAR(Out.InputValues1[4], 1.025 * CurveL * CurveB * T, 1e-6);
    const double Ta = T - K.Trim / 2, Tf = T + K.Trim / 2;
    EXPECT_NEAR(Out.InputValues2[3], (Ta * Ta + Ta * Tf + Tf * Tf) / (6 * T) + CurveB * CurveB / (12 * T) * Slope, 1e-6);
    EXPECT_EQ(Out.CenterOfGravity.Y, 0.0);
    for (int i = 0; i < 5; ++i) {
      const TMavaCriteriaRecord& R = Out.CriteriaData[i];
      const double Phi = 5.0 * i;
      EXPECT_EQ(R.Heel, Phi);
      const double KN = WallSidedKN(T, K.Trim, Phi);
      EXPECT_NEAR(R.KNSinHeel, KN, 1e-6) << Phi;
      // GZ = KN - KG sin = sin (GM + BM tan^2 / 2) at trim 0.
      if (K.Trim == 0.0) {
        const double BM = CurveB * CurveB / (12 * T), GM = T / 2 + BM - KG, tn = std::tan(Phi * CurveDeg);
        EXPECT_NEAR(R.KNSinHeel - KG * std::sin(Phi * CurveDeg), std::sin(Phi * CurveDeg) * (GM + BM * tn * tn / 2),
                    1e-6);
      }
      EXPECT_NEAR(R.Displacement, i == 0 ? 0.0 : 1.025 * CurveL * CurveB * T, 1e-3);
      double h = 0, d = 0, t = 0;
      FloatingPositionOfPlane(*M, R.WaterlinePlane, h, d, t);
      EXPECT_NEAR(std::fabs(h), Phi, 1e-6);
      if (Phi > 0) EXPECT_EQ(h < 0, K.Side == 2);
      EXPECT_NEAR(t, K.Trim, 1e-4);
    }
  }
}

TEST(StabilityCurve, FirstHeelGravityCentreAndLeaks) {
  auto M = CurveBarge();
  TMavaProjectSettings& P = *M->ProjectSettings;
  const double T = 5.0, t = 1.0, Ta = T - t / 2, Tf = T + t / 2;
  const double Bx = CurveL * (Ta + 2 * Tf) / (3 * (Ta + Tf)), Bz = (Ta * Ta + Ta * Tf + Tf * Tf) / (3 * (Ta + Tf));
  // A first heel of 5: the first record says 5, with the lever and plane at
  // 5; beyond 24 degrees the deck edge (open) goes under and the heel adds
  // nothing.
  TMavaInputRange Heels;
  Heels.SetValues({5, 10, 30});
  for (std::uint8_t Mode : {std::uint8_t(0), std::uint8_t(1)}) {
    SCOPED_TRACE(int(Mode));
    P.SetTrimBalancing(Mode);
    TMavaCriteriaInput Out;
    TMavaCalculationProgress Progress(*M, 3, "");
    M->Edit->CalculateStabilityCurve(T, t, true, Heels, 1, Out, &Progress);
    ASSERT_EQ(CriteriaDataCount(Out.CriteriaData), 2);
    EXPECT_EQ(Out.CriteriaData[0].Heel, 5.0);
    EXPECT_NEAR(Out.CriteriaData[0].KNSinHeel, WallSidedKN(T, t, 5.0), 1e-6);
    double h = 0, d = 0, tr = 0;
    ASSERT_TRUE(FloatingPositionOfPlane(*M, Out.CriteriaData[0].WaterlinePlane, h, d, tr));
    EXPECT_NEAR(h, 5.0, 1e-9);
    EXPECT_EQ(Out.CriteriaData[1].Heel, 10.0);
    // Exact: on B's normal to the trimmed waterplane, at the base; the plane
    // rises by t / L per unit x, so the normal leans aft by that.
    // B itself stands BM tan^2(5) / 2 higher at the first heel.
    const double BzHeeled = Bz + CurveB * CurveB / (12 * T) * std::pow(std::tan(5 * CurveDeg), 2) / 2;
    const double Gx = Mode == 0 ? Bx + BzHeeled * t / CurveL : Bx;
    EXPECT_NEAR(Out.CenterOfGravity.X, Gx, 1e-6);
    EXPECT_EQ(Out.CenterOfGravity.Y, 0.0);
    EXPECT_NEAR(Out.CenterOfGravity.Z, P.Origin().Z, 1e-12);
  }
  // A Cancel ends the curve at the next heel.
  TMavaCriteriaInput Out;
  TMavaCalculationProgress Progress(*M, 3, "");
  Progress.Abort();
  M->Edit->CalculateStabilityCurve(T, t, true, Heels, 1, Out, &Progress);
  EXPECT_EQ(CriteriaDataCount(Out.CriteriaData), 0);
  TMavaInputRange None;
  None.SetValues({});
  M->Edit->CalculateStabilityCurve(T, t, true, None, 1, Out);
  EXPECT_EQ(CriteriaDataCount(Out.CriteriaData), 0);
  EXPECT_EQ(Out.GetShip(), M.get());
}

// A barge at draft 3 lifts its bilge out of the water beyond 14 degrees, so
// the displacement is no longer linear in the immersion there. Each heel of
// the curve starts its draft search where the last heel's ended; the same
// balance of a fresh calculation at each heel searches the whole hull. Both
// meet the balancing's tolerance (1e-5 of the displacement), and the curve
// gets there with fewer planes (the polls of the run count them).
TEST(StabilityCurve, FollowingDraftSearchesMatchWholeRangeBalancesOnAHeeledBarge) {
  auto M = CurveBarge();
  const double T = 3.0;
  int Polls = 0;
  M->Edit->OnCalculationStep = [&](void*, bool&) { ++Polls; };
  TMavaInputRange Heels;
  Heels.InitRange(0.0, 30.0, 2.0);
  const TCurveCase Cases[] = {{1.0, true, 1}, {0.5, false, 2}};
  for (const TCurveCase& K : Cases) {
    SCOPED_TRACE(testing::Message() << K.Trim << " " << K.FixedTrim << " " << int(K.Side));
    TMavaCriteriaInput Out;
    Polls = 0;
    {
      TMavaCalculationProgress Progress(*M, 16, "");
      M->Edit->CalculateStabilityCurve(T, K.Trim, K.FixedTrim, Heels, K.Side, Out, &Progress);
    }
    const int FollowingPolls = Polls;
    ASSERT_EQ(CriteriaDataCount(Out.CriteriaData), 16);
    const double W = Out.InputValues1[4];
    int WholeRangePolls = 0;
    for (int i = 1; i < 16; ++i) {
      const TMavaCriteriaRecord& R = Out.CriteriaData[i];
      TMavaHydrostaticCalc Cold(M.get(), false);
      Cold.WaveSettings.Assign(M->ProjectSettings->Wave);
      Cold.SetHeel(K.Side == 2 ? -R.Heel : R.Heel);
      Cold.SetTrim(K.FixedTrim ? K.Trim : 0.0);
      TMavaHydrostaticsHeel Side = K.Side == 2 ? HhStarboard : HhPort;
      TMavaBalanceData State;
      Polls = 0;
      {
        TMavaCalculationProgress Progress(*M, 1, "");
        ASSERT_TRUE(Cold.Balance(W, Out.CenterOfGravity, true, !K.FixedTrim, Side, State, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, 0, &Progress))
            << R.Heel;
      }
      WholeRangePolls += Polls;
      EXPECT_NEAR(R.Displacement, W, 1e-5 * W) << R.Heel;
      EXPECT_NEAR(State.Displacement, W, 1e-5 * W) << R.Heel;
      // An immersion 1e-5 of the draft off moves the lever by about that.
      EXPECT_NEAR(R.KNSinHeel, State.KN, 1e-4) << R.Heel;
      double h0 = 0, d0 = 0, t0 = 0, h1 = 0, d1 = 0, t1 = 0;
      FloatingPositionOfPlane(*M, R.WaterlinePlane, h0, d0, t0);
      FloatingPositionOfPlane(*M, State.WaterlinePlane, h1, d1, t1);
      EXPECT_NEAR(h0, h1, 1e-9) << R.Heel;
      EXPECT_NEAR(d0, d1, 1e-4) << R.Heel;
      EXPECT_NEAR(t0, t1, K.FixedTrim ? 1e-9 : 1e-3) << R.Heel;
    }
    EXPECT_LT(FollowingPolls, WholeRangePolls);
  }
  M->Edit->OnCalculationStep = nullptr;
}

}  // namespace
