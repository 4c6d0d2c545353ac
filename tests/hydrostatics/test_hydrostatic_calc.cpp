// The hydrostatic calculation object: its floating position and frames, the
// waterplane, the moment to change trim, its side of the wave, the display
// transforms and its place in the model's list of calculations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

#include "hydrostatics/MavaCalculationProgress.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "hydrostatics/MavaLoadCaseLink.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"

namespace {

constexpr double Rad = std::numbers::pi / 180.0;

double Value(const T3DPlane& P, const T3DCoordinate& X) { return P.A * X.X + P.B * X.Y + P.C * X.Z + P.D; }

// A model with AP at 0 and FP at 10.
std::unique_ptr<TTavren> Model(double AP = 0.0, double FP = 10.0) {
  auto M = TTavren::Create();
  M->ProjectSettings->AftPerpendicular = AP;
  M->ProjectSettings->ForwardPerpendicular = FP;
  return M;
}

void ExpectNear(const T3DCoordinate& A, const T3DCoordinate& B, double Tol) {
  EXPECT_NEAR(A.X, B.X, Tol);
  EXPECT_NEAR(A.Y, B.Y, Tol);
  EXPECT_NEAR(A.Z, B.Z, Tol);
}

TEST(HydrostaticCalc, NewObjectIsUprightEmptyAndRegistered) {
  auto M = Model();
  auto C = std::make_unique<TMavaHydrostaticCalc>(M.get(), true);
  EXPECT_EQ(C->GetHeel(), 0.0);
  EXPECT_EQ(C->GetTrim(), 0.0);
  EXPECT_EQ(C->GetDraft(), 0.0);
  EXPECT_FALSE(C->GetCalculated());
  EXPECT_EQ(C->GetStatus(), 0);
  EXPECT_EQ(C->Options, TMavaHydrostaticCalc::CoStandard);
  EXPECT_EQ(C->Data.Displacement, 0.0);
  EXPECT_TRUE(C->Data.SectionalAreas.empty());
  EXPECT_FALSE(C->WaveSettings.Active);
  EXPECT_EQ(C->WaveSettings.GetHydrostatics(), static_cast<IMavaHydrostaticCalc*>(C.get()));
  EXPECT_EQ(C->GetOwner(), M.get());

  // The model's list holds its display calculation, the draft survey's
  // two, the inclining test's and this one; a calculation made without
  // registering stays out of it.
  auto Private = std::make_unique<TMavaHydrostaticCalc>(M.get(), false);
  ASSERT_EQ(M->HydrostaticCalculations.size(), 5u);
  EXPECT_EQ(M->HydrostaticCalculations[0], M->HydrostaticCalc.get());
  EXPECT_EQ(M->HydrostaticCalculations[4], static_cast<IMavaHydrostaticCalc*>(C.get()));

  // Stale results: every registered object is marked, the private one not.
  for (IMavaHydrostaticCalc* X : {static_cast<IMavaHydrostaticCalc*>(C.get()),
                                  static_cast<IMavaHydrostaticCalc*>(Private.get()), M->HydrostaticCalc.get()}) {
    X->SetCalculated(true);
    X->GetData().Displacement = 5.0;
  }
  M->ResetCalculations();
  EXPECT_FALSE(C->GetCalculated());
  EXPECT_EQ(C->Data.Displacement, 0.0);
  EXPECT_FALSE(M->HydrostaticCalc->GetCalculated());
  EXPECT_TRUE(Private->GetCalculated());

  C.reset();
  ASSERT_EQ(M->HydrostaticCalculations.size(), 4u);
  EXPECT_EQ(M->HydrostaticCalculations[0], M->HydrostaticCalc.get());
}

TEST(HydrostaticCalc, SettersClearResultsOnlyOnChange) {
  auto M = Model();
  TMavaHydrostaticCalc C(M.get(), false);
  auto Calculate = [&] {
    C.SetCalculated(true);
    C.SetStatus(TMavaHydrostaticCalc::StLeakBelowWater);
    C.Data.Displacement = 12.0;
    C.Data.SectionalAreas = {{1, 2}};
  };
  Calculate();
  C.SetTrim(0.0);
  C.SetHeel(0.0);
  C.SetDraft(0.0);
  EXPECT_TRUE(C.GetCalculated());
  EXPECT_EQ(C.GetStatus(), TMavaHydrostaticCalc::StLeakBelowWater);
  EXPECT_EQ(C.Data.Displacement, 12.0);

  for (int Which = 0; Which < 3; ++Which) {
    Calculate();
    if (Which == 0) C.SetHeel(C.GetHeel() + 1);
    if (Which == 1) C.SetTrim(C.GetTrim() + 1);
    if (Which == 2) C.SetDraft(C.GetDraft() + 1);
    EXPECT_FALSE(C.GetCalculated()) << Which;
    EXPECT_EQ(C.GetStatus(), 0) << Which;
    EXPECT_EQ(C.Data.Displacement, 0.0) << Which;
    EXPECT_TRUE(C.Data.SectionalAreas.empty()) << Which;
  }

  // The trigonometric cache follows a trim set to the same value after the
  // length between perpendiculars changed.
  C.Clear();
  C.SetTrim(1.0);
  M->ProjectSettings->ForwardPerpendicular = 20.0;
  C.SetTrim(1.0);
  const double T = std::atan(-1.0 / 20.0);
  ExpectNear(C.ShipToFloating({1, 0, 0}), {std::cos(T), 0, std::sin(T)}, 1e-15);
}

TEST(HydrostaticCalc, HeelNearUprightSideIsKeptOffItOnlyInAWave) {
  struct Case {
    double Set;
    bool Wave;
    double Stored;
  };
  const Case Cases[] = {
      {120.0, false, 120.0}, {120.0, true, 120.0},   {90.05, false, 90.05}, {90.05, true, 89.9},
      {-90.05, true, -89.9}, {90.1, true, 90.1},     {-90.1, true, -90.1},  {89.95, true, 89.9},
      {90.0, true, 89.9},    {89.9, true, 89.9},
  };
  auto M = Model();
  for (const Case& K : Cases) {
    TMavaHydrostaticCalc C(M.get(), false);
    C.WaveSettings.Active = K.Wave;
    C.SetHeel(K.Set);
    EXPECT_DOUBLE_EQ(C.GetHeel(), K.Stored) << K.Set << " wave " << K.Wave;
  }
}

TEST(HydrostaticCalc, UprightWaterplaneAndFrames) {
  auto M = Model(-2.0, 30.0);
  TMavaHydrostaticCalc C(M.get(), false);
  C.SetDraft(3.25);
  const T3DPlane P = C.WaterlinePlane();
  EXPECT_NEAR(P.A, 0.0, 1e-15);
  EXPECT_NEAR(P.B, 0.0, 1e-15);
  EXPECT_NEAR(P.C, 1.0, 1e-15);
  EXPECT_NEAR(P.D, -3.25, 1e-15);
  const T3DCoordinate X{4.5, -1.25, 7.0};
  ExpectNear(C.ShipToFloating(X), X, 0.0);
  ExpectNear(C.FloatingToShip(X), X, 0.0);
  EXPECT_EQ(C.TrimAngle(), 0.0);
}

TEST(HydrostaticCalc, HeelRaisesTheWaterOnPortAndTrimIsForwardMinusAft) {
  auto M = Model();
  TMavaHydrostaticCalc C(M.get(), false);
  C.SetDraft(2.0);
  C.SetHeel(10.0);
  const T3DPlane Heeled = C.WaterlinePlane();
  // At the draft on the centre line, 1 m to port lies below the water and
  // 1 m to starboard above it.
  EXPECT_LT(Value(Heeled, {5, 1, 2}), 0.0);
  EXPECT_GT(Value(Heeled, {5, -1, 2}), 0.0);
  EXPECT_NEAR(Value(Heeled, {5, 0, 2}), 0.0, 1e-14);

  C.SetHeel(0.0);
  C.SetTrim(1.0);
  const T3DPlane Trimmed = C.WaterlinePlane();
  EXPECT_NEAR(Value(Trimmed, {0, 0, 1.5}), 0.0, 1e-14);
  EXPECT_NEAR(Value(Trimmed, {10, 0, 2.5}), 0.0, 1e-14);
  EXPECT_GT(Trimmed.C, 0.0);  // the normal points out of the water
  EXPECT_NEAR(C.TrimAngle(), std::atan(-1.0 / 10.0) / Rad, 1e-12);
}

// The two frames are inverse to each other, the waterplane is level in the
// floating frame, and the floating height above it is the signed distance
// from the waterplane.
TEST(HydrostaticCalc, FloatingFrameRoundTripsAndLevelsTheWaterplane) {
  auto M = Model(3.0, 48.0);
  TMavaHydrostaticCalc C(M.get(), false);
  std::mt19937 Random(55);
  std::uniform_real_distribution<double> Heel(-85.0, 85.0), Trim(-4.0, 4.0), Draft(-1.0, 6.0),
      Coordinate(-60.0, 60.0);
  for (int i = 0; i < 500; ++i) {
    C.SetHeel(Heel(Random));
    C.SetTrim(Trim(Random));
    C.SetDraft(Draft(Random));
    const T3DCoordinate P{Coordinate(Random), Coordinate(Random), Coordinate(Random)};
    const T3DCoordinate Back = C.FloatingToShip(C.ShipToFloating(P));
    ExpectNear(Back, P, 1e-12);

    const T3DPlane W = C.WaterlinePlane();
    const double H = C.GetHeel() * Rad;
    const T3DCoordinate P1{3.0, 0.0, C.GetDraft() - C.GetTrim() / 2};
    const T3DCoordinate P3{48.0, std::cos(H), C.GetDraft() + C.GetTrim() / 2 + std::sin(H)};
    const double Level = C.ShipToFloating(P1).Z;
    EXPECT_NEAR(C.ShipToFloating(P3).Z, Level, 1e-12);
    EXPECT_NEAR(C.ShipToFloating(P).Z - Level, Value(W, P), 1e-10);
  }
}

TEST(HydrostaticCalc, TrimAngleKeepsAwayFromASideUpHeel) {
  auto M = Model();
  TMavaHydrostaticCalc C(M.get(), false);
  C.SetTrim(2.0);
  struct Case {
    double Heel, Used;
  };
  for (const Case K : {Case{90.0, 89.99}, Case{-90.0, -89.99}, Case{90.005, 89.995}, Case{89.995, 89.985},
                       Case{90.02, 90.02}}) {
    C.SetHeel(K.Heel);
    EXPECT_NEAR(C.TrimAngle(), std::atan(-2.0 * std::cos(K.Used * Rad) / 10.0) / Rad, 1e-12) << K.Heel;
    EXPECT_NE(C.TrimAngle(), 0.0);
  }
  M->ProjectSettings->ForwardPerpendicular = 0.0;  // no length between perpendiculars
  EXPECT_EQ(C.TrimAngle(), 0.0);
}

TEST(HydrostaticCalc, MomentToChangeTrim) {
  auto M = Model(0.0, 80.0);
  TMavaHydrostaticCalc C(M.get(), false);
  C.Data.Displacement = 2000.0;
  C.Data.KMl = 95.0;
  C.Data.BMl = 92.0;
  // sin(atan(u / L)) = u / sqrt(L^2 + u^2)
  auto Factor = [](double Unit) { return Unit / std::sqrt(80.0 * 80.0 + Unit * Unit); };
  struct Case {
    std::uint8_t Units;
    double VCG, Expected;
  };
  const Case Cases[] = {
      {0, 0.0005, Factor(0.01) * 2000.0 * 92.0},          {0, -0.0005, Factor(0.01) * 2000.0 * 92.0},
      {0, 0.002, Factor(0.01) * 2000.0 * (95.0 - 0.002)}, {0, 6.0, Factor(0.01) * 2000.0 * 89.0},
      {1, 6.0, Factor(1.0 / 12.0) * 2000.0 * 89.0},       {2, 6.0, 0.0},
  };
  for (const Case& K : Cases) {
    M->ProjectSettings->UnitSystem = K.Units;
    EXPECT_NEAR(C.MCT(K.VCG), K.Expected, 1e-9) << int(K.Units) << " " << K.VCG;
  }
  M->ProjectSettings->UnitSystem = 0;
  M->ProjectSettings->ForwardPerpendicular = 0.0;
  EXPECT_EQ(C.MCT(6.0), 0.0);
}

TEST(HydrostaticCalc, DraftFromAPlaneIsTheMeanAtThePerpendiculars) {
  auto M = Model(-5.0, 45.0);
  TMavaHydrostaticCalc A(M.get(), false), B(M.get(), false);
  A.SetDraft(2.5);
  A.SetTrim(0.6);
  A.SetHeel(7.0);
  B.SetCalculated(true);
  EXPECT_NEAR(B.SetDraftFromPlane(A.WaterlinePlane()), 2.5, 1e-12);
  EXPECT_NEAR(B.GetDraft(), 2.5, 1e-12);
  EXPECT_TRUE(B.GetCalculated());
}

// A sinusoid of length 100 and height 2 with its crest at 30.
void SetWave(TMavaWaveSettings& W) {
  W.Active = true;
  W.WaveLength = 100.0;
  W.WaveHeight = 2.0;
  W.CrestPosition = 30.0;
  W.Profile = TMavaWaveSettings::Sinusoid;
}

TEST(HydrostaticCalc, WaveRangeSamplesEndsAndQuarterPoints) {
  auto M = Model();
  TMavaHydrostaticCalc C(M.get(), false);
  SetWave(C.WaveSettings);
  auto E = [](double X) { return std::cos((X - 30.0) * 2.0 * std::numbers::pi / 100.0); };
  struct Case {
    double X1, X2, Low, High;
  };
  const Case Cases[] = {
      {40.0, 50.0, 0.0, E(40.0)},        // shorter than a quarter, both ends above the still water
      {65.0, 75.0, E(75.0), 0.0},        // both below
      {20.0, 40.0, 0.0, 1.0},            // the crest between the ends
      {70.0, 90.0, -1.0, 0.0},           // a trough
      {50.0, 60.0, E(60.0), E(50.0)},    // a node between: one end each side
      {-1000.0, 1000.0, -1.0, 1.0},      // long: one wave length's samples hold both
  };
  for (const Case& K : Cases) {
    double Low = 7, High = 7;
    C.WaveRange(K.X1, K.X2, Low, High);
    EXPECT_NEAR(Low, K.Low, 1e-12) << K.X1 << ".." << K.X2;
    EXPECT_NEAR(High, K.High, 1e-12) << K.X1 << ".." << K.X2;
  }
  // Far positions and a zero length neither hang nor sample.
  double Low = 7, High = 7;
  C.WaveRange(-1e300, 1e300, Low, High);
  EXPECT_LE(Low, 0.0);
  EXPECT_GE(High, 0.0);
  C.WaveSettings.Active = false;
  C.WaveRange(20.0, 40.0, Low, High);
  EXPECT_EQ(Low, 0.0);
  EXPECT_EQ(High, 0.0);

  C.WaveSettings.Active = true;
  T3DCoordinate Min{40, -1, -2}, Max{50, 1, 3};
  C.WaveBounds({0.6, 0.0, -0.8}, Min, Max);
  const double R = E(40.0);
  ExpectNear(Min, {40 - 0.6 * R, -1, -2 - 0.8 * R}, 1e-12);
  ExpectNear(Max, {50 + 0.6 * R, 1, 3 + 0.8 * R}, 1e-12);
}

TEST(HydrostaticCalc, WaveOffsetsOnlyWhenValidAndAttached) {
  auto M = Model();
  TMavaHydrostaticCalc C(M.get(), false);
  const IMavaWaveSettings& Attached = C.WaveSettings;
  const T3DCoordinate Up{0, 0, 1}, AtCrest{30, 0.5, 1.0};

  // Not attached: a wave of its own, valid, offsets nothing.
  TMavaWaveSettings Loose;
  SetWave(Loose);
  T3DCoordinate Offset{9, 9, 9};
  Loose.TransformPoint(Offset, AtCrest, Up);
  ExpectNear(Offset, {}, 0.0);
  EXPECT_FALSE(WaveIsActive(&Loose));

  // Attached but switched off, or too low to count.
  Offset = {9, 9, 9};
  Attached.TransformPoint(Offset, AtCrest, Up);
  ExpectNear(Offset, {}, 0.0);
  SetWave(C.WaveSettings);
  C.WaveSettings.WaveHeight = 0.00005;
  Offset = {9, 9, 9};
  Attached.TransformPoint(Offset, AtCrest, Up);
  ExpectNear(Offset, {}, 0.0);
  T3DCoordinate P1 = AtCrest, P2{80, 0, 0}, P3{55, 0, 0}, O1{9, 9, 9}, O2 = O1, O3 = O1;
  Attached.WaveTransform(Up, P1, P2, P3, O1, O2, O3);
  ExpectNear(P1, AtCrest, 0.0);
  ExpectNear(O1, {}, 0.0);
  ExpectNear(O3, {}, 0.0);

  // Valid: the offset is minus the elevation along the direction, and the
  // transformed points minus their offsets are the points as they were.
  C.WaveSettings.WaveHeight = 2.0;
  EXPECT_TRUE(WaveIsActive(&Attached));
  Attached.TransformPoint(Offset, AtCrest, {0, 0.6, 0.8});
  ExpectNear(Offset, {0, -0.6, -0.8}, 1e-15);
  Attached.WaveTransform(Up, P1, P2, P3, O1, O2, O3);
  ExpectNear(O1, {0, 0, -1}, 1e-15);   // crest
  ExpectNear(O2, {0, 0, 1}, 1e-15);    // trough
  ExpectNear(O3, {0, 0, 0}, 1e-15);    // node
  ExpectNear(P1, {30, 0.5, 0.0}, 1e-15);
  ExpectNear(P2, {80, 0, 1}, 1e-15);

  // The wave's own box widening forwards to the calculation.
  T3DCoordinate Min{20, 0, 0}, Max{40, 0, 0};
  Attached.WaveBounds(Up, Min, Max);
  EXPECT_NEAR(Min.Z, -1.0, 1e-12);
  EXPECT_NEAR(Max.Z, 1.0, 1e-12);

  // Copies carry the values, never the attachment.
  TMavaWaveSettings Copy = C.WaveSettings;
  EXPECT_EQ(Copy.GetHydrostatics(), nullptr);
  C.WaveSettings.Assign(Loose);
  EXPECT_EQ(C.WaveSettings.GetHydrostatics(), static_cast<IMavaHydrostaticCalc*>(&C));
}

// A heel turns the ship about a longitudinal line: a heeled box keeps every
// x, its port deck edge goes down and points on the axis stay.
TEST(HydrostaticCalc, HeelMatrixTurnsAboutTheLongitudinalAxis) {
  auto M = Model();
  TMavaHydrostaticCalc C(M.get(), false);
  C.SetHeel(10.0);
  const double c = std::cos(10.0 * Rad), s = std::sin(10.0 * Rad);
  for (const T3DCoordinate Axis : {T3DCoordinate{}, T3DCoordinate{4.0, 0.0, 1.0}}) {
    TMavaTransformationMatrix H;
    C.HeelMatrix(H, Axis);
    for (double X : {0.0, 8.0})
      for (double Y : {-1.5, 1.5})
        for (double Z : {0.0, 2.0}) {
          const T3DCoordinate P{X, Y, Z};
          const double y = Y - Axis.Y, z = Z - Axis.Z;
          const T3DCoordinate Expected{X, Axis.Y + y * c + z * s, Axis.Z - y * s + z * c};
          ExpectNear(TransformPoint(H, P), Expected, 1e-14);
        }
    ExpectNear(TransformPoint(H, {6.0, Axis.Y, Axis.Z}), {6.0, Axis.Y, Axis.Z}, 1e-15);
    if (Axis.Z == 0.0) ExpectNear(TransformPoint(H, {8, 1.5, 2}), C.ShipToFloating({8, 1.5, 2}), 1e-14);
  }
  TMavaTransformationMatrix H;
  C.HeelMatrix(H, {});
  const T3DCoordinate PortDeck = TransformPoint(H, {4, 1.5, 2});
  EXPECT_LT(PortDeck.Z, 2.0 - 1.5 * s + 1e-9);
  EXPECT_GT(TransformPoint(H, {4, -1.5, 2}).Z, PortDeck.Z);

  // The trim matrix: the floating frame's trim rotation, then up by Trim/2.
  C.SetHeel(0.0);
  C.SetTrim(1.2);
  TMavaTransformationMatrix T;
  C.TrimMatrix(T);
  const T3DCoordinate F = C.ShipToFloating({10, 1, 2});
  ExpectNear(TransformPoint(T, {10, 1, 2}), {F.X, F.Y, F.Z + 0.6}, 1e-14);
}

// The trochoid against its own parametric form x = c + R t - r sin t,
// z = r cos t (R = L / 2 pi, r = H / 2), sampled densely over more than one
// wave length on a steep wave.
TEST(HydrostaticCalc, TrochoidMatchesItsParametricForm) {
  TMavaWaveSettings W;
  W.Active = true;
  W.WaveLength = 100.0;
  W.WaveHeight = 10.0;
  W.CrestPosition = 30.0;
  W.Profile = TMavaWaveSettings::Trochoidal;
  const double R = 100.0 / (2.0 * std::numbers::pi), r = 5.0;
  for (double t = -7.0; t <= 7.0; t += 0.01) {
    const double X = 30.0 + R * t - r * std::sin(t);
    EXPECT_NEAR(W.ElevationAt(X), r * std::cos(t), 1e-9) << t;
  }
  // Crest, troughs and far away.
  EXPECT_NEAR(W.ElevationAt(30.0), 5.0, 1e-12);
  EXPECT_NEAR(W.ElevationAt(80.0), -5.0, 1e-12);
  EXPECT_NEAR(W.ElevationAt(-20.0), -5.0, 1e-12);
  EXPECT_NEAR(W.ElevationAt(30.0 + 1e6), 5.0, 1e-6);
  // The node lies off the quarter point, towards the trough (the crest is
  // the sharp side): at t = pi / 2, x = c + L / 4 - r.
  EXPECT_NEAR(W.ElevationAt(30.0 + 25.0 - 5.0), 0.0, 1e-9);
  // A profile too steep to exist still gives a point on the curve.
  W.WaveHeight = 60.0;
  const double E = W.ElevationAt(47.0);
  EXPECT_LE(std::fabs(E), 30.0);
}

// A recording status bar.
struct TRecordingBar : IMavaProgressBar {
  std::int32_t Max = -1, Position = -1;
  std::string Message;
  void SetMax(std::int32_t V) override { Max = V; }
  std::int32_t GetPosition() const override { return Position; }
  void SetPosition(std::int32_t V) override { Position = V; }
  void SetMessage(const std::string& T) override { Message = T; }
  void SetStatusText(const std::string&) override {}
};

TEST(CalculationProgress, StepsAndEndsOnCancel) {
  auto M = Model();
  TRecordingBar Bar;
  M->ProgressBar = &Bar;
  // The window's Cancel, as its step handler reports it.
  bool CancelPressed = false;
  int Polls = 0;
  M->Edit->OnCalculationStep = [&](void*, bool& Abort) {
    ++Polls;
    Abort = CancelPressed;
  };
  {
    TMavaCalculationProgress Run(*M, 8, "Hydrostatics");
    EXPECT_EQ(Bar.Max, 8);
    EXPECT_EQ(Bar.Position, 0);
    EXPECT_EQ(Bar.Message, "Hydrostatics");
    Run.Step();
    Run.Step(2);
    EXPECT_EQ(Bar.Position, 3);
    EXPECT_FALSE(Run.Aborted());
    CancelPressed = true;
    EXPECT_TRUE(Run.Aborted());
    CancelPressed = false;
    EXPECT_TRUE(Run.Aborted());  // stays ended without asking again
    EXPECT_EQ(Polls, 2);
  }
  EXPECT_EQ(Bar.Position, 0);
  EXPECT_EQ(Bar.Message, "");

  TMavaCalculationProgress Run(*M, 3, "");
  EXPECT_FALSE(Run.Aborted());
  Run.Abort();
  EXPECT_TRUE(Run.Aborted());
  M->ProgressBar = nullptr;
}

TEST(LoadCaseLink, StaleSpacesReachCalculationsAndLoadingConditions) {
  struct TRecordingLink : IMavaLoadCaseLink {
    TTavren* Told = nullptr;
    void ResultsOutdated(TTavren& Model) override { Told = &Model; }
  } Link;
  auto M = Model();
  M->HydrostaticCalc->SetCalculated(true);
  ResetCalculationsAndLoadCases(*M);  // the default link: nobody to tell
  EXPECT_FALSE(M->HydrostaticCalc->GetCalculated());
  InstallLoadCaseLink(&Link);
  ResetCalculationsAndLoadCases(*M);
  InstallLoadCaseLink(nullptr);
  EXPECT_EQ(Link.Told, M.get());
}

}  // namespace
