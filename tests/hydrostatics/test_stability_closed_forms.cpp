// The stability curve at a draft against figures worked out by hand from
// the section alone: a closed box past the immersion of its deck edge and
// upside down, a polygonal cylinder at a draft below its axis, the water's
// distance to openings of a trimmed box at a heel, and the equilibrium of
// a listed box found on its curve to either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "hydrostatics/MavaStabilityCurve.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaWaveSettings.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"

namespace {

constexpr double ScDeg = std::numbers::pi / 180.0;
constexpr double ScRho = 1.025;

struct TScPoint {
  double Y, Z;
};

struct TScImmersed {
  double Area = 0.0;
  TScPoint Centre{};
};

// The part of a convex section (y, z) below the line n . p = c, with
// n = (-sin h, cos h) the waterplane's upward normal at heel h.
TScImmersed ScClip(const std::vector<TScPoint>& Section, double Heel, double c) {
  const double s = std::sin(Heel * ScDeg), k = std::cos(Heel * ScDeg);
  auto f = [&](const TScPoint& p) { return -s * p.Y + k * p.Z - c; };
  std::vector<TScPoint> Below;
  for (std::size_t i = 0; i < Section.size(); ++i) {
    const TScPoint a = Section[i], b = Section[(i + 1) % Section.size()];
    const double fa = f(a), fb = f(b);
    if (fa <= 0.0) Below.push_back(a);
    if ((fa < 0.0) != (fb < 0.0) && fa != fb) {
      const double t = fa / (fa - fb);
      Below.push_back({a.Y + t * (b.Y - a.Y), a.Z + t * (b.Z - a.Z)});
    }
  }
  TScImmersed Out;
  double My = 0.0, Mz = 0.0;
  for (std::size_t i = 0; i < Below.size(); ++i) {
    const TScPoint a = Below[i], b = Below[(i + 1) % Below.size()];
    const double w = a.Y * b.Z - b.Y * a.Z;
    Out.Area += w / 2;
    My += w * (a.Y + b.Y) / 6;
    Mz += w * (a.Z + b.Z) / 6;
  }
  if (Out.Area != 0.0) Out.Centre = {My / Out.Area, Mz / Out.Area};
  return Out;
}

// The lever of the immersed part of area Area at heel Heel about the keel
// point (0, 0), measured across the heeled waterplane: y cos h + z sin h.
double ScExactKN(const std::vector<TScPoint>& Section, double Area, double Heel) {
  const double s = std::sin(Heel * ScDeg), k = std::cos(Heel * ScDeg);
  double Lo = 1e300, Hi = -1e300;
  for (const TScPoint& p : Section) {
    Lo = std::min(Lo, -s * p.Y + k * p.Z);
    Hi = std::max(Hi, -s * p.Y + k * p.Z);
  }
  for (int i = 0; i < 200; ++i) {
    const double Mid = (Lo + Hi) / 2;
    (ScClip(Section, Heel, Mid).Area < Area ? Lo : Hi) = Mid;
  }
  const TScImmersed I = ScClip(Section, Heel, (Lo + Hi) / 2);
  return I.Centre.Y * k + I.Centre.Z * s;
}

// The same for a prism of length L (x 0..L) at a held trim t: the floating
// plane of heel h holds the direction (0, cos h, sin h) and rises t / L
// along x on the centre plane, so in the section at x its line is
// n . p = d + cos(h) t (x - L/2) / L. The plane's offset d is found for the
// immersed volume Volume; the lever is the volume's mean of the sections'
// levers (the floating frame's y does not depend on x), by the midpoint
// rule over many sections.
double ScExactKNTrimmed(const std::vector<TScPoint>& Section, double L, double Trim, double Volume, double Heel) {
  const int N = 200;
  const double s = std::sin(Heel * ScDeg), k = std::cos(Heel * ScDeg), dx = L / N;
  double Lo = 1e300, Hi = -1e300;
  for (const TScPoint& p : Section) {
    Lo = std::min(Lo, -s * p.Y + k * p.Z - std::fabs(Trim));
    Hi = std::max(Hi, -s * p.Y + k * p.Z + std::fabs(Trim));
  }
  auto Sum = [&](double d, double& Lever) {
    double V = 0.0, M = 0.0;
    for (int i = 0; i < N; ++i) {
      const double x = (i + 0.5) * dx;
      const TScImmersed I = ScClip(Section, Heel, d + k * Trim * (x - L / 2) / L);
      V += I.Area * dx;
      M += I.Area * dx * (I.Centre.Y * k + I.Centre.Z * s);
    }
    Lever = V > 0 ? M / V : 0.0;
    return V;
  };
  double Lever = 0.0;
  for (int i = 0; i < 50; ++i) {
    const double Mid = (Lo + Hi) / 2;
    (Sum(Mid, Lever) < Volume ? Lo : Hi) = Mid;
  }
  Sum((Lo + Hi) / 2, Lever);
  return Lever;
}

// The regular polygon of PolygonPrism: 2N corners on the circle of radius R
// about (0, R), the first at the keel.
std::vector<TScPoint> ScPolygon(int N, double R) {
  std::vector<TScPoint> P;
  for (int k = 0; k < 2 * N; ++k) {
    const double a = -std::numbers::pi / 2 + std::numbers::pi * k / N;
    P.push_back({k == 0 || k == N ? 0.0 : R * std::cos(a), R + R * std::sin(a)});
  }
  return P;
}

TMavaInputRange ScHeels(std::initializer_list<double> Values) {
  TMavaInputRange R;
  R.SetValues(Values);
  return R;
}

TEST(StabilityClosedForms, ClosedBoxPastItsDeckEdgeAndUpsideDownIsTheRectangle) {
  // 100 x 20 x 10 at draft 4: the deck edge goes under at atan(6 / 10) =
  // 31 degrees, the bilge comes out at atan(4 / 10) = 21.8; on its side and
  // beyond the section is still the rectangle's.
  const double L = 100.0, B = 20.0, H = 10.0, T = 4.0;
  auto M = ClosedBoxBarge(L, B, H);
  const std::vector<TScPoint> Box{{-B / 2, 0}, {B / 2, 0}, {B / 2, H}, {-B / 2, H}};
  const TMavaInputRange Heels = ScHeels({0, 10, 25, 35, 50, 70, 90, 110, 135, 160, 180});
  for (bool Fixed : {true, false})
    for (std::uint8_t Side : {std::uint8_t(1), std::uint8_t(2)}) {
      SCOPED_TRACE(testing::Message() << "fixed trim " << Fixed << ", side " << int(Side));
      TMavaCriteriaInput Out;
      M->Edit->CalculateStabilityCurve(T, 0.0, Fixed, Heels, Side, Out);
      const TFloatArray H0 = Heels.GetValues();
      ASSERT_EQ(Out.CriteriaData.size(), H0.size());
      for (std::size_t i = 0; i < H0.size(); ++i) {
        const TMavaCriteriaRecord& R = Out.CriteriaData[i];
        EXPECT_NEAR(R.KNSinHeel, ScExactKN(Box, B * T, H0[i]), 2e-4) << H0[i];
        if (i > 0) EXPECT_NEAR(R.Displacement, ScRho * L * B * T, 1e-5 * ScRho * L * B * T) << H0[i];
        double h = 0, d = 0, t = 0;
        if (std::fabs(H0[i] - 90.0) > 1e-9) {
          ASSERT_TRUE(FloatingPositionOfPlane(*M, R.WaterlinePlane, h, d, t)) << H0[i];
          // The heel of the plane keeps its side and runs on past 90.
          EXPECT_NEAR(std::remainder((Side == 2 ? -h : h) - H0[i], 360.0), 0.0, 1e-6) << H0[i];
          EXPECT_NEAR(t, 0.0, 1e-4) << H0[i];
        }
      }
    }
}

TEST(StabilityClosedForms, ClosedBoxAtAHeldTrimByTheBowOrStern) {
  // The box at draft 4 and trim +-1 over every heel to 180: past the deck
  // edge the sections differ along the hull, so the lever is the volume's
  // mean of theirs; on its side (90) the trim has no plane to hold and the
  // figure is the level box's.
  const double L = 100.0, B = 20.0, H = 10.0, T = 4.0;
  auto M = ClosedBoxBarge(L, B, H);
  const std::vector<TScPoint> Box{{-B / 2, 0}, {B / 2, 0}, {B / 2, H}, {-B / 2, H}};
  const TMavaInputRange Heels = ScHeels({0, 20, 40, 60, 90, 120, 150, 175});
  const TFloatArray H0 = Heels.GetValues();
  for (double Trim : {1.0, -1.0})
    for (std::uint8_t Side : {std::uint8_t(1), std::uint8_t(2)}) {
      SCOPED_TRACE(testing::Message() << "trim " << Trim << ", side " << int(Side));
      TMavaCriteriaInput Out;
      M->Edit->CalculateStabilityCurve(T, Trim, true, Heels, Side, Out);
      ASSERT_EQ(Out.CriteriaData.size(), H0.size());
      for (std::size_t i = 0; i < H0.size(); ++i) {
        const TMavaCriteriaRecord& R = Out.CriteriaData[i];
        EXPECT_NEAR(R.KNSinHeel, ScExactKNTrimmed(Box, L, Trim, L * B * T, H0[i]), 2e-4) << H0[i];
        double h = 0, d = 0, t = 0;
        if (H0[i] != 90.0 && FloatingPositionOfPlane(*M, R.WaterlinePlane, h, d, t)) EXPECT_NEAR(t, Trim, 1e-6) << H0[i];
      }
    }
}

TEST(StabilityClosedForms, FreeTrimOfAHeeledBoxKeepsBOnTheNormalThroughG) {
  // The open box at draft 5 and trim 1 fixes G on B's normal at the keel:
  // xG = L/2 + L t / (12 T) + KB t / L, KB = T/2 + t^2 / (24 T). Heeled by
  // h at a trim t' it keeps each section's centre-line draft, so B lies at
  // x = L/2 + L t' / (12 T), BM tan h out and BM tan^2 h / 2 up (BM =
  // B^2 / (12 T)). The floating frame turns by atan(t' cos h / L) about y
  // after the heel, and the balance puts B and G at one floating x:
  // xB - xG + (z cos h - y sin h)_B t' cos h / L = 0, solved for t' here.
  const double L = 100.0, B = 20.0, H = 10.0, T = 5.0, t = 1.0, BM = B * B / (12 * T);
  auto M = OpenBoxBarge(L, B, H);
  const double xG = L / 2 + L * t / (12 * T) + (T / 2 + t * t / (24 * T)) * t / L;
  const TMavaInputRange Heels = ScHeels({0, 8, 16, 24});
  for (std::uint8_t Side : {std::uint8_t(1), std::uint8_t(2)}) {
    SCOPED_TRACE(int(Side));
    TMavaCriteriaInput Out;
    M->Edit->CalculateStabilityCurve(T, t, false, Heels, Side, Out);
    ASSERT_EQ(Out.CriteriaData.size(), 4u);
    EXPECT_NEAR(Out.CenterOfGravity.X, xG, 1e-9);
    for (std::size_t i = 1; i < 4; ++i) {
      const double h = Out.CriteriaData[i].Heel * ScDeg, c = std::cos(h), tn = std::tan(h);
      auto Lever = [&](double tp) {
        const double Z1 = c * (T / 2 + tp * tp / (24 * T) - BM * tn * tn / 2);
        return L / 2 + L * tp / (12 * T) - xG + Z1 * tp * c / L;
      };
      double tp = t;
      for (int k = 0; k < 20; ++k) tp -= Lever(tp) / ((Lever(tp + 1e-6) - Lever(tp - 1e-6)) / 2e-6);
      double hh = 0, d = 0, tr = 0;
      ASSERT_TRUE(FloatingPositionOfPlane(*M, Out.CriteriaData[i].WaterlinePlane, hh, d, tr));
      // The heel turns the trim by 0.7 mm at 8 degrees and 5.7 mm at 24.
      EXPECT_NEAR(tr, tp, 2e-5) << Out.CriteriaData[i].Heel;
      EXPECT_NEAR(d, T, 1e-4) << Out.CriteriaData[i].Heel;
    }
  }
}

TEST(StabilityClosedForms, KNIsTakenFromTheBasePlaneWhereverTheKeelLies) {
  // The open barge with its keel at z = -2 on a base plane there: the
  // draft of 3 in the model's heights is 5 above the keel, and the levers
  // are the wall-sided box's about the keel, as with the keel at 0.
  const double L = 100.0, B = 20.0, H = 10.0, T = 5.0, Keel = -2.0;
  auto M = OpenBoxBarge(L, B, H, Keel);
  M->ProjectSettings->BasePlaneHeight = Keel;
  TMavaCriteriaInput Out;
  M->Edit->CalculateStabilityCurve(Keel + T, 0.0, false, ScHeels({0, 8, 16, 24}), 2, Out);
  ASSERT_EQ(Out.CriteriaData.size(), 4u);
  EXPECT_NEAR(Out.CenterOfGravity.Z, Keel, 1e-12);
  const double BM = B * B / (12 * T);
  for (const TMavaCriteriaRecord& R : Out.CriteriaData) {
    const double tn = std::tan(R.Heel * ScDeg);
    EXPECT_NEAR(R.KNSinHeel, std::sin(R.Heel * ScDeg) * (T / 2 + BM + BM * tn * tn / 2), 1e-6) << R.Heel;
    double h = 0, d = 0, t = 0;
    ASSERT_TRUE(FloatingPositionOfPlane(*M, R.WaterlinePlane, h, d, t));
    EXPECT_NEAR(d, Keel + T, 1e-4);
    EXPECT_NEAR(h, -R.Heel, 1e-9);
  }
}

TEST(StabilityClosedForms, CylinderBelowItsAxisKeepsKNAtRadiusTimesSine) {
  // A 48-sided prism of radius 5 floating at 3: its metacentre is the axis
  // at every heel, so KN is R sin(phi) to the polygon's flats (within
  // R (1 - cos(pi / 48)) of the circle) and the polygon's own figure to
  // rounding, on both sides and up to 180 degrees.
  const int N = 24;
  const double R = 5.0, T = 3.0;
  auto M = PolygonPrism(N, R);
  const std::vector<TScPoint> Section = ScPolygon(N, R);
  const double Area = ScClip(Section, 0.0, T).Area;
  const TMavaInputRange Heels = ScHeels({0, 15, 40, 75, 90, 120, 150, 180});
  for (std::uint8_t Side : {std::uint8_t(0), std::uint8_t(2)}) {
    SCOPED_TRACE(int(Side));
    TMavaCriteriaInput Out;
    M->Edit->CalculateStabilityCurve(T, 0.0, true, Heels, Side, Out);
    const TFloatArray H0 = Heels.GetValues();
    ASSERT_EQ(Out.CriteriaData.size(), H0.size());
    EXPECT_NEAR(Out.InputValues1[4], ScRho * 20.0 * Area, 1e-9);
    for (std::size_t i = 0; i < H0.size(); ++i) {
      const double KN = Out.CriteriaData[i].KNSinHeel;
      EXPECT_NEAR(KN, ScExactKN(Section, Area, H0[i]), 1e-4) << H0[i];
      EXPECT_NEAR(KN, R * std::sin(H0[i] * ScDeg), R * (1 - std::cos(std::numbers::pi / (2 * N))) + 1e-4) << H0[i];
    }
  }
}

TEST(StabilityClosedForms, OpeningsOfATrimmedBoxMeetTheWaterAtTheirOwnHeel) {
  // A wall-sided box heeled at a held trim keeps each section's centre-line
  // draft T(x) = T + t (x - L/2) / L, so the heeled waterplane holds the
  // line (x, 0, T(x)) and the direction (0, cos phi, sin phi); an opening at
  // (x, y, z) lies (z - T(x)) cos phi - y sin phi above it (over the
  // plane's normal length in x) and goes under at tan phi = (z - T(x)) / y.
  const double L = 100.0, B = 20.0, H = 10.0, T = 5.0;
  auto M = OpenBoxBarge(L, B, H);
  struct TOpening {
    T3DCoordinate P;
    bool Symmetric;
  };
  const TOpening Openings[] = {
      {{90.0, 8.0, 7.0}, false},   // forward to port
      {{10.0, -8.0, 7.0}, false},  // aft to starboard
      {{50.0, -6.0, 6.5}, true},   // to starboard, stands for its port twin
      {{30.0, 0.0, 5.8}, false},   // on the centre line
  };
  TMavaInputRange Heels;
  Heels.InitRange(0.0, 24.0, 1.0);
  for (double Trim : {1.0, -1.0})
    for (std::uint8_t Side : {std::uint8_t(1), std::uint8_t(2)}) {
      SCOPED_TRACE(testing::Message() << "trim " << Trim << ", side " << int(Side));
      TMavaCriteriaInput Out;
      M->Edit->CalculateStabilityCurve(T, Trim, true, Heels, Side, Out);
      ASSERT_EQ(Out.CriteriaData.size(), 25u);
      const double Sign = Side == 2 ? -1.0 : 1.0;
      for (const TOpening& O : Openings) {
        SCOPED_TRACE(testing::Message() << O.P.X << " " << O.P.Y << " " << O.P.Z);
        TMavaOpeningPoint Point;
        Point.Position = O.P;
        Point.Symmetric = O.Symmetric;
        const double Tx = T + Trim * (O.P.X - L / 2) / L;
        // The side of the opening (or its twin) that the heel takes down.
        const double y = O.Symmetric ? std::fabs(O.P.Y) : Sign * O.P.Y;
        for (const TMavaCriteriaRecord& R : Out.CriteriaData) {
          const double phi = R.Heel * ScDeg;
          const double Norm = std::hypot(Trim / L * std::cos(phi), 1.0);
          const double Above = ((O.P.Z - Tx) * std::cos(phi) - Sign * O.P.Y * std::sin(phi)) / Norm;
          EXPECT_NEAR(DistanceToPlane(O.P, R.WaterlinePlane), Above, 1e-4) << R.Heel;
          const bool Under = y > 0.0 && R.Heel * ScDeg >= std::atan((O.P.Z - Tx) / y);
          EXPECT_EQ(Point.Submerged(R.WaterlinePlane), Under) << R.Heel;
        }
      }
    }
}

TEST(StabilityClosedForms, EquilibriumOfAListedBoxOnEitherSideOfItsCurve) {
  // The closed box at draft 4 with G 9 above the keel (GM 1.33) and 0.5
  // off the centre line: the curve heeled to port gives GZ = KN - KG sin -
  // TCG cos, as a loading condition fills it. G to port lists the box to
  // port; G to starboard rights it from the start there, and its list to
  // starboard lies on the curve's mirror image, where GZ(-phi) =
  // -GZ(phi) - 2 TCG cos(phi) for the symmetric hull.
  const double L = 100.0, B = 20.0, H = 10.0, T = 4.0, KG = 9.0;
  auto M = ClosedBoxBarge(L, B, H);
  const std::vector<TScPoint> Box{{-B / 2, 0}, {B / 2, 0}, {B / 2, H}, {-B / 2, H}};
  TMavaInputRange Heels;
  Heels.InitRange(0.0, 40.0, 2.0);
  TMavaCriteriaInput Out;
  M->Edit->CalculateStabilityCurve(T, 0.0, true, Heels, 1, Out);
  ASSERT_EQ(Out.CriteriaData.size(), 21u);
  for (double TCG : {0.5, -0.5, 0.05, -0.05}) {
    SCOPED_TRACE(TCG);
    TMavaCriteriaData Curve = Out.CriteriaData;
    for (TMavaCriteriaRecord& R : Curve) {
      const double phi = R.Heel * ScDeg;
      R.VCGSinHeel = KG * std::sin(phi);
      R.TCGCosHeel = TCG * std::cos(phi);
      R.GZ = R.KNSinHeel - R.VCGSinHeel - R.TCGCosHeel;
    }
    // The exact list (positive to port) by bisection on the rectangle.
    auto Lever = [&](double Heel) {
      return ScExactKN(Box, B * T, Heel) - KG * std::sin(Heel * ScDeg) - TCG * std::cos(Heel * ScDeg);
    };
    double Lo = -40.0, Hi = 40.0;
    for (int i = 0; i < 100; ++i) ((Lever((Lo + Hi) / 2) < 0.0) == (Lever(Lo) < 0.0) ? Lo : Hi) = (Lo + Hi) / 2;
    const double Want = (Lo + Hi) / 2;
    EXPECT_EQ(Want > 0.0, TCG > 0.0);
    double Heel = 0, Draft = 0, Trim = 0;
    T3DPlane Plane;
    ASSERT_TRUE(FindEquilibrium(Curve, M.get(), Heel, Draft, Trim, Plane, 1e-4, false));
    EXPECT_NEAR(Heel, Want, 0.05);
    EXPECT_NEAR(Draft, T, 0.01);
    EXPECT_NEAR(Trim, 0.0, 1e-6);
  }
  // Upright with G 0.5 above the metacentre the box lolls to either side
  // at tan(phi) = sqrt(2 (KG - KM) / BM) (wall-sided up to the bilge at 21.8).
  const double BM = B * B / (12 * T), KGLoll = T / 2 + BM + 0.5;
  TMavaCriteriaData Curve = Out.CriteriaData;
  for (TMavaCriteriaRecord& R : Curve) R.GZ = R.KNSinHeel - KGLoll * std::sin(R.Heel * ScDeg);
  double Heel = 0, Draft = 0, Trim = 0;
  T3DPlane Plane;
  ASSERT_TRUE(FindEquilibrium(Curve, M.get(), Heel, Draft, Trim, Plane, 1e-4, false));
  // The curve's chord from 18 to 20 degrees, where GZ bends sharply
  // through its root, crosses 0.09 short of it.
  EXPECT_NEAR(std::fabs(Heel), std::atan(std::sqrt(2 * 0.5 / BM)) / ScDeg, 0.1);
}

// A curve whose first heel is 5 degrees (its first record says 5): a small
// list to the side the curve does not heel to lies between the mirror
// image of its first record and that record, -5 and 5, and is found there
// as on the listed box's curve from upright.
TEST(StabilityClosedForms, SmallListOnTheMirrorOfACurveFromFiveDegrees) {
  const double L = 100.0, B = 20.0, H = 10.0, T = 4.0, KG = 9.0;
  auto M = ClosedBoxBarge(L, B, H);
  const std::vector<TScPoint> Box{{-B / 2, 0}, {B / 2, 0}, {B / 2, H}, {-B / 2, H}};
  TMavaInputRange Heels;
  Heels.InitRange(5.0, 40.0, 5.0);
  TMavaCriteriaInput Out;
  M->Edit->CalculateStabilityCurve(T, 0.0, true, Heels, 1, Out);
  ASSERT_EQ(Out.CriteriaData.size(), 8u);
  ASSERT_EQ(Out.CriteriaData[0].Heel, 5.0);
  for (double TCG : {-0.05, -0.1}) {
    SCOPED_TRACE(TCG);
    TMavaCriteriaData Curve = Out.CriteriaData;
    for (TMavaCriteriaRecord& R : Curve) {
      const double phi = R.Heel * ScDeg;
      R.TCGCosHeel = TCG * std::cos(phi);
      R.GZ = R.KNSinHeel - KG * std::sin(phi) - R.TCGCosHeel;
    }
    auto Lever = [&](double Heel) {
      return ScExactKN(Box, B * T, Heel) - KG * std::sin(Heel * ScDeg) - TCG * std::cos(Heel * ScDeg);
    };
    double Lo = -5.0, Hi = 5.0;
    ASSERT_LT(Lever(Lo), 0.0);
    ASSERT_GT(Lever(Hi), 0.0);
    for (int i = 0; i < 100; ++i) (Lever((Lo + Hi) / 2) < 0.0 ? Lo : Hi) = (Lo + Hi) / 2;
    double Heel = 0, Draft = 0, Trim = 0;
    T3DPlane Plane;
    ASSERT_TRUE(FindEquilibrium(Curve, M.get(), Heel, Draft, Trim, Plane, 1e-4, false));
    // The chord from -5 to 5 (planes blended as the levers) lands within
    // 0.05 of the root; the one from -10 to 5 missed it by 0.35 and more.
    EXPECT_NEAR(Heel, (Lo + Hi) / 2, 0.05);
    EXPECT_NEAR(Draft, T, 0.01);
  }
}

TEST(StabilityClosedForms, BoxInATrochoidalWaveWithItsCrestOrTroughAmidships) {
  // A trochoid of height 2r and length lambda (the box's length) stands
  // -pi r^2 / lambda below the still water on average, with a mean square
  // elevation of r^2 / 2, whichever point of it lies amidships. Upright:
  // V = L B (T + m), KB = (T^2 + 2 T m + r^2 / 2) / (2 (T + m)). Heeled by
  // phi the water at the centre line of each wall-sided section rises
  // eta / cos(phi), so T(x) = T0 + eta / cos and KN = [L B^3 sin / 12 +
  // B sin int T^2 / 2 + L B^3 tan^2 sin / 24] / (B int T).
  const double L = 100.0, B = 20.0, H = 10.0, T = 4.0, r = 1.5, m = -std::numbers::pi * r * r / L;
  auto M = ClosedBoxBarge(L, B, H);
  TMavaWaveSettings& Wave = M->ProjectSettings->Wave;
  Wave.Active = true;
  Wave.Profile = TMavaWaveSettings::Trochoidal;
  Wave.WaveLength = L;
  Wave.WaveHeight = 2 * r;
  const TMavaInputRange Heels = ScHeels({0, 5, 10});
  for (double Crest : {L / 2, 0.0}) {
    SCOPED_TRACE(Crest);
    Wave.CrestPosition = Crest;
    TMavaCriteriaInput Out;
    M->Edit->CalculateStabilityCurve(T, 0.0, true, Heels, 1, Out);
    ASSERT_EQ(Out.CriteriaData.size(), 3u);
    const double V = L * B * (T + m);
    EXPECT_NEAR(Out.InputValues1[4], ScRho * V, 1e-4 * ScRho * V);
    EXPECT_NEAR(Out.CenterOfGravity.X, L / 2, 1e-6);
    TMavaHydrostaticCalc Up(M.get(), false);
    Up.WaveSettings.Assign(Wave);
    Up.SetDraft(T);
    Up.Calculate();
    EXPECT_NEAR(Up.Data.MouldedVolume, V, 1e-4 * V);
    EXPECT_NEAR(Up.Data.CenterOfBuoyancy.X, L / 2, 1e-6);
    // The water's edge runs by chords between strips a 64th of the wave
    // long: they miss (2 pi / 64)^2 / 6 of the mean square elevation's
    // share of KB, 2e-4 here, and next to nothing of the volume.
    EXPECT_NEAR(Up.Data.CenterOfBuoyancy.Z, (T * T + 2 * T * m + r * r / 2) / (2 * (T + m)), 3e-4);
    EXPECT_NEAR(Up.Data.MidshipArea, B * (T + (Crest == L / 2 ? r : -r)), 1e-6);
    // An opening amidships stands r nearer the water under the crest and r
    // farther above the trough, along the plane's normal at every heel;
    // the symmetric one by its twin on the side heeled to (port).
    TMavaCriticalPoint* Opening = M->CriticalPoints->Add(CtDownFlooding);
    Opening->Location = {L / 2, -8.0, 6.5};
    Opening->Symmetric = true;
    const double Eta = Crest == L / 2 ? r : -r;
    for (const TMavaCriteriaRecord& R : Out.CriteriaData) {
      const T3DPlane& P = R.WaterlinePlane;
      const double Twin = DistanceToPlane({L / 2, 8.0, 6.5}, P);
      EXPECT_NEAR(Opening->ImmersionDistance(P, &Up.WaveSettings), Twin - Eta, 1e-9) << R.Heel;
      EXPECT_NEAR(Opening->ImmersionDistance(P, nullptr), Twin, 1e-12) << R.Heel;
    }
    Opening->Delete();
    for (std::size_t i = 1; i < 3; ++i) {
      const double phi = Out.CriteriaData[i].Heel * ScDeg, c = std::cos(phi), s = std::sin(phi), tn = std::tan(phi);
      const double T0 = V / (L * B) - m / c;  // the same volume at the heel
      const double IT = L * (T0 + m / c), IT2 = L * (T0 * T0 + 2 * T0 * m / c + r * r / 2 / (c * c));
      const double KN = (L * B * B * s / 12 + s * IT2 / 2 + L * B * B * tn * tn * s / 24) / IT;
      EXPECT_NEAR(Out.CriteriaData[i].KNSinHeel, KN, 2e-4) << Out.CriteriaData[i].Heel;
    }
  }
}

}  // namespace
