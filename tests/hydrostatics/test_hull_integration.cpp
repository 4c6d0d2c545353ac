// The hull integration: a real subdivided box barge (creased edges, so the
// refined faces stay flat) against its closed forms at every precision
// level, the wall-sided formulas when heeled and trimmed, leaks, nothing
// submerged, options, shell and appendages, the wave (upright, and heeled
// on faces longer than the wave), the curve of sectional areas, and the
// many-draft pass against single calculations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numbers>

#include "hydrostatics/MavaCalculationProgress.h"
#include "hydrostatics/MavaDeductedSpaces.h"
#include "hydrostatics/MavaFloodingSpaces.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaEdit.h"
#include "model/MavaIntersection.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaWaveSettings.h"
#include "model/TavrenUnit.h"
#include "support/HullFixtures.h"
#include "support/WigleyNet.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double BargeL = 100.0, BargeB = 20.0, BargeH = 10.0;
constexpr double DegreesToRad = std::numbers::pi / 180.0;

// Half of an open-decked box barge (x 0..L, y 0..B/2, z 0..H) in one
// symmetric layer, every edge creased, outward normals, refined to Level;
// AP 0, FP L, beam B, project basis for the coefficients.
std::unique_ptr<TTavren> BargeModel(int Level, int Split = 1) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  const double b = BargeB / 2.0;
  // Each side as Split x Split control faces, so that faces of one side
  // meet inside it as well as at the creases.
  auto Patch = [&](T3DCoordinate O, T3DCoordinate U, T3DCoordinate V) {
    for (int i = 0; i < Split; ++i)
      for (int j = 0; j < Split; ++j) {
        auto At = [&](double s, double t) {
          return S.AddControlPoint({O.X + U.X * s + V.X * t, O.Y + U.Y * s + V.Y * t, O.Z + U.Z * s + V.Z * t}, true);
        };
        const double s0 = double(i) / Split, s1 = double(i + 1) / Split, t0 = double(j) / Split,
                     t1 = double(j + 1) / Split;
        S.AddControlFaceFromPoints({At(s0, t0), At(s1, t0), At(s1, t1), At(s0, t1)}, true, nullptr);
      }
  };
  // bottom (normal -z), side (+y), aft end (-x), fore end (+x)
  Patch({0, 0, 0}, {0, b, 0}, {BargeL, 0, 0});
  Patch({0, b, 0}, {0, 0, BargeH}, {BargeL, 0, 0});
  Patch({0, 0, 0}, {0, 0, BargeH}, {0, b, 0});
  Patch({BargeL, 0, 0}, {0, b, 0}, {0, 0, BargeH});
  FinishCreasedHull(*M, Level, BargeL, BargeB);
  return M;
}

void ExpectRel(double Got, double Want, double Rel, const char* What) {
  EXPECT_NEAR(Got, Want, Rel * std::max(1.0, std::fabs(Want))) << What;
}

TEST(HullIntegration, BoxBargeGivesItsClosedFormsAtEveryLevel) {
  for (int Level = 0; Level <= 4; ++Level)
    for (double T : {5.0, 3.3}) {
      SCOPED_TRACE(testing::Message() << "level " << Level << " draft " << T);
      auto M = BargeModel(Level, Level == 4 ? 1 : 2);
      TMavaHydrostaticCalc C(M.get(), false);
      C.SetDraft(T);
      C.Calculate();
      ASSERT_TRUE(C.GetCalculated());
      EXPECT_EQ(C.GetStatus(), 0);
      const TMavaHydrostaticsData& D = C.Data;
      const double L = BargeL, B = BargeB, V = L * B * T;
      ExpectRel(D.MouldedVolume, V, 1e-9, "volume");
      ExpectRel(D.TotalVolume, V, 1e-9, "total volume");
      ExpectRel(D.Displacement, 1.025 * V, 1e-9, "displacement");
      ExpectRel(D.CenterOfBuoyancy.X, L / 2, 1e-9, "LCB");
      EXPECT_NEAR(D.CenterOfBuoyancy.Y, 0.0, 1e-9);
      ExpectRel(D.CenterOfBuoyancy.Z, T / 2, 1e-9, "KB");
      ExpectRel(D.BMt, B * B / (12 * T), 1e-9, "BMt");
      ExpectRel(D.BMl, L * L / (12 * T), 1e-9, "BMl");
      ExpectRel(D.KMt, T / 2 + B * B / (12 * T), 1e-9, "KMt");
      ExpectRel(D.KMl, T / 2 + L * L / (12 * T), 1e-9, "KMl");
      ExpectRel(D.WettedSurface, L * B + 2 * L * T + 2 * B * T, 1e-9, "wetted surface");
      ExpectRel(D.WaterPlaneArea, L * B, 1e-9, "waterplane");
      ExpectRel(D.TPC, 1.025 * L * B * 0.01, 1e-9, "TPC");
      ExpectRel(D.MidshipArea, B * T, 1e-9, "midship area");
      ExpectRel(D.MidshipCentroid.Z, T / 2, 1e-9, "midship centroid");
      for (double Cf : {D.BlockCoefficient, D.MidshipCoefficient, D.WaterplaneCoefficient, D.PrismaticCoefficient,
                        D.VerticalPrismaticCoefficient})
        EXPECT_NEAR(Cf, 1.0, 1e-9);
      ExpectRel(D.CenterOfFlotation.X, L / 2, 1e-9, "LCF");
      EXPECT_NEAR(D.LCBPercentage, 0.0, 1e-9);
      EXPECT_NEAR(D.LCFPercentage, 0.0, 1e-9);
      ExpectRel(D.LengthWaterline, L, 1e-9, "Lwl");
      ExpectRel(D.BeamWaterline, B, 1e-9, "Bwl");
      EXPECT_NEAR(D.KN, 0.0, 1e-9);
      EXPECT_NEAR(D.EntranceAngle, 90.0, 1e-9);
      // MCT from its own definition with KMl.
      const double alpha = std::atan(0.01 / L);
      ExpectRel(D.MCT, std::sin(alpha) * D.Displacement * (D.KMl - T / 2), 1e-9, "MCT");
    }
}

TEST(HullIntegration, MovedControlPointsAndANewLevelAreSeen) {
  auto M = BargeModel(2);
  TMavaHydrostaticCalc C(M.get(), false);
  C.SetDraft(5.0);
  C.Calculate();
  EXPECT_NEAR(C.Data.MouldedVolume, BargeL * BargeB * 5.0, 1e-7);
  // Twice over: the first move refines in full, the second replays positions.
  for (double Half : {12.0, 13.0}) {
    for (TMavaSubdivisionControlPoint* P : M->Surface->ControlPoints)
      if (P->Coordinate.Y > 1.0) P->SetCoordinate({P->Coordinate.X, Half, P->Coordinate.Z});
    C.SetCalculated(false);
    C.Calculate();
    EXPECT_NEAR(C.Data.MouldedVolume, BargeL * 2 * Half * 5.0, 1e-7) << Half;
    EXPECT_NEAR(C.Data.BeamWaterline, 2 * Half, 1e-9) << Half;
  }
  M->Surface->Subdivide();
  C.SetCalculated(false);
  C.Calculate();
  EXPECT_NEAR(C.Data.MouldedVolume, BargeL * 26.0 * 5.0, 1e-7);
  // A placed copy (a second barge astern) joins the built surface.
  TMavaSubdivisionLayer* Placed = M->Surface->AddNewLayer();
  Placed->SetSymmetric(true);
  M->Surface->GetLayer(0)->CopyTransformed(*Placed, {0, 0, 0}, {-2 * BargeL, 0, 0}, {0, 0, 0});
  ASSERT_GT(M->Surface->PlacedFaces.Count(), 0);
  C.SetCalculated(false);
  C.Calculate();
  EXPECT_NEAR(C.Data.MouldedVolume, 2 * BargeL * 26.0 * 5.0, 1e-7);
}

TEST(HullIntegration, HeeledAndTrimmedBoxFollowTheWallSidedFormulas) {
  auto M = BargeModel(2);
  const double L = BargeL, B = BargeB, T = 5.0;
  for (double Heel : {10.0, -10.0, 25.0, -25.0}) {
    SCOPED_TRACE(Heel);
    TMavaHydrostaticCalc C(M.get(), false);
    C.SetDraft(T);
    C.SetHeel(Heel);
    C.Calculate();
    ASSERT_EQ(C.GetStatus(), 0);
    const double t = std::tan(Heel * DegreesToRad);
    const double yb = B * B * t / (12 * T), zb = T / 2 + B * B * t * t / (24 * T);
    ExpectRel(C.Data.MouldedVolume, L * B * T, 1e-9, "volume");
    ExpectRel(C.Data.CenterOfBuoyancy.X, L / 2, 1e-9, "LCB");
    EXPECT_NEAR(C.Data.CenterOfBuoyancy.Y, yb, 1e-9);
    EXPECT_NEAR(C.Data.CenterOfBuoyancy.Z, zb, 1e-9);
    const double phi = std::fabs(Heel) * DegreesToRad;
    EXPECT_NEAR(C.Data.KN, std::fabs(yb) * std::cos(phi) + zb * std::sin(phi), 1e-9);
    // The waterline breadth in the floating frame: B / cos(heel).
    ExpectRel(C.Data.BeamWaterline, B / std::cos(phi), 1e-9, "Bwl");
    ExpectRel(C.Data.WaterPlaneArea, L * B / std::cos(phi), 1e-9, "waterplane");
  }
  for (double Trim : {2.0, -3.0}) {
    SCOPED_TRACE(Trim);
    TMavaHydrostaticCalc C(M.get(), false);
    C.SetDraft(T);
    C.SetTrim(Trim);
    C.Calculate();
    ASSERT_EQ(C.GetStatus(), 0);
    const double s = Trim / L;
    ExpectRel(C.Data.MouldedVolume, L * B * T, 1e-9, "volume");
    EXPECT_NEAR(C.Data.CenterOfBuoyancy.X, L / 2 + s * L * L / (12 * T), 1e-9);
    EXPECT_NEAR(C.Data.CenterOfBuoyancy.Y, 0.0, 1e-9);
    EXPECT_NEAR(C.Data.CenterOfBuoyancy.Z, T / 2 + s * s * L * L / (24 * T), 1e-9);
    ExpectRel(C.Data.LengthWaterline, L * std::sqrt(1 + s * s), 1e-9, "Lwl");
  }
}

TEST(HullIntegration, LeakNothingSubmergedAndOptionsLeaveZerosNotNaN) {
  auto M = BargeModel(1);
  struct Case {
    double Draft;
    std::uint8_t Status;
  } Cases[] = {{12.0, TMavaHydrostaticCalc::StLeakBelowWater}, {-1.0, TMavaHydrostaticCalc::StNothingSubmerged}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Draft);
    TMavaHydrostaticCalc C(M.get(), false);
    C.SetDraft(K.Draft);
    C.Calculate();
    EXPECT_TRUE(C.GetCalculated());
    EXPECT_EQ(C.GetStatus(), K.Status);
    const TMavaHydrostaticsData& D = C.Data;
    for (double V : {D.MouldedVolume, D.Displacement, D.CenterOfBuoyancy.X, D.CenterOfBuoyancy.Z, D.BMt, D.KMt,
                     D.BMl, D.KMl, D.MCT, D.BlockCoefficient, D.PrismaticCoefficient, D.MidshipArea,
                     D.WaterPlaneArea, D.KN, D.LCBPercentage})
      EXPECT_EQ(V, 0.0);
    EXPECT_TRUE(C.CheckLeaks(D.WaterlinePlane) == (K.Status == TMavaHydrostaticCalc::StLeakBelowWater));
  }
  // The open boundary on the centre plane is no leak: below the deck edge
  // the half hull floats.
  TMavaHydrostaticCalc C(M.get(), false);
  EXPECT_FALSE(C.CheckLeaks({0, 0, 1, -9.9}));
  EXPECT_TRUE(C.CheckLeaks({0, 0, 1, -10.1}));

  // Options 0: no sections, no waterplane; volumes and wetted surface stay.
  C.SetDraft(4.0);
  C.Options = 0;
  C.Calculate();
  EXPECT_NEAR(C.Data.MouldedVolume, BargeL * BargeB * 4.0, 1e-7);
  EXPECT_EQ(C.Data.MidshipArea, 0.0);
  EXPECT_EQ(C.Data.PrismaticCoefficient, 0.0);
  EXPECT_EQ(C.Data.WaterPlaneArea, 0.0);
  EXPECT_NEAR(C.Data.BlockCoefficient, 1.0, 1e-9);

  // Mean shell thickness and appendages.
  M->ProjectSettings->SetShellThickness(0.01);
  M->ProjectSettings->SetAppendageCoefficient(1.01);
  C.SetCalculated(false);
  C.Calculate();
  const double S = C.Data.WettedSurface;
  EXPECT_NEAR(S, BargeL * BargeB + 2 * 4.0 * (BargeL + BargeB), 1e-7);
  EXPECT_NEAR(C.Data.TotalVolume, (BargeL * BargeB * 4.0 + 0.01 * S) * 1.01, 1e-7);
  // The layers' own thickness instead: the plating's volume and moment join
  // the moulded ones before the appendages.
  M->ProjectSettings->ShellThicknessMode = 1;
  M->Surface->ActiveLayer->Thickness = 0.02;
  C.SetCalculated(false);
  C.Calculate();
  EXPECT_NEAR(C.Data.TotalVolume, (BargeL * BargeB * 4.0 + 0.02 * S) * 1.01, 1e-7);
  EXPECT_NEAR(C.Data.MouldedVolume, BargeL * BargeB * 4.0, 1e-7);
  // Bottom plating at z = 0 and side plating centred at 2: below the half draft.
  const double Shell = 0.02 * S, Moment = 0.02 * (2 * 4.0 * (BargeL + BargeB)) * 2.0;
  EXPECT_NEAR(C.Data.CenterOfBuoyancy.Z, (BargeL * BargeB * 4.0 * 2.0 + Moment) / (BargeL * BargeB * 4.0 + Shell), 1e-9);
}

TEST(HullIntegration, BoxInAWaveKeepsItsVolumeAndCentre) {
  auto M = BargeModel(3);
  TMavaHydrostaticCalc C(M.get(), false);
  C.WaveSettings.Active = true;
  C.WaveSettings.WaveLength = BargeL;
  C.WaveSettings.WaveHeight = 3.0;
  C.WaveSettings.CrestPosition = BargeL / 2;
  C.SetDraft(5.0);
  C.Options = TMavaHydrostaticCalc::CoStandard | TMavaHydrostaticCalc::CoLateralArea;
  C.Calculate();
  ASSERT_EQ(C.GetStatus(), 0);
  EXPECT_NEAR(C.Data.MouldedVolume, BargeL * BargeB * 5.0, 1e-3);
  EXPECT_NEAR(C.Data.CenterOfBuoyancy.X, BargeL / 2, 1e-6);
  EXPECT_NEAR(C.Data.CenterOfBuoyancy.Y, 0.0, 1e-9);
  // The crest stands amidships: the midship section is deeper by half the height.
  EXPECT_NEAR(C.Data.MidshipArea, BargeB * 6.5, 1e-6);
  // The lateral plane ends at the wave: L T in area over a whole wave
  // length, its centre raised by the mean square elevation.
  EXPECT_NEAR(C.Data.LateralArea, BargeL * 5.0, 0.02);
  EXPECT_NEAR(C.Data.LateralCentroid.X, BargeL / 2, 1e-4);
  EXPECT_NEAR(C.Data.LateralCentroid.Z, 2.5 + 1.5 * 1.5 / (4 * 5.0), 1e-4);
  // The many-draft pass walks the same wave.
  std::vector<TMavaHydrostaticsData> R;
  std::vector<std::uint8_t> St;
  ASSERT_TRUE(C.CalculateDrafts({5.0}, R, St));
  EXPECT_NEAR(R[0].MouldedVolume, C.Data.MouldedVolume, 1e-9);
}

TEST(HullIntegration, WaveOfTwiceTheLengthGivesTheClosedFormsThroughTheLid) {
  // Half a wave length along the hull, crest amidships: the elevation
  // a cos(pi (x - L/2) / L) never averages out, so the lid from the
  // waterline to the centre plane carries the difference. V = B (L T + H L / pi);
  // the moment of depth d = T + eta is B/2 (L T^2 + 2 T H L / pi + a^2 L / 2).
  auto M = BargeModel(3, 8);
  const double L = BargeL, B = BargeB, T = 5.0, H = 3.0, a = H / 2;
  TMavaHydrostaticCalc C(M.get(), false);
  C.WaveSettings.Active = true;
  C.WaveSettings.Profile = TMavaWaveSettings::Sinusoid;
  C.WaveSettings.WaveLength = 2 * L;
  C.WaveSettings.WaveHeight = H;
  C.WaveSettings.CrestPosition = L / 2;
  C.SetDraft(T);
  C.Calculate();
  ASSERT_EQ(C.GetStatus(), 0);
  const double pi = std::numbers::pi;
  const double V = B * (L * T + H * L / pi);
  const double KB = (T * T + 2 * T * H / pi + a * a / 2) / (2 * (T + H / pi));
  // Between the face corners (64 along the hull) the waterline follows the
  // wave by chords, which miss about h^2 / 12 = 2e-4 of the wave's share
  // (3e-5 of the whole); a lid from the wrong place would miss a good part
  // of that share.
  ExpectRel(C.Data.MouldedVolume, V, 5e-5, "volume");
  EXPECT_LT(C.Data.MouldedVolume, V);  // chords under a crest lie below it
  EXPECT_NEAR(C.Data.CenterOfBuoyancy.X, L / 2, 1e-6);
  EXPECT_NEAR(C.Data.CenterOfBuoyancy.Y, 0.0, 1e-9);
  EXPECT_NEAR(C.Data.CenterOfBuoyancy.Z, KB, 5e-5 * KB);
  EXPECT_NEAR(C.Data.MidshipArea, B * (T + a), 1e-6);
  std::vector<TMavaHydrostaticsData> R;
  std::vector<std::uint8_t> St;
  ASSERT_TRUE(C.CalculateDrafts({T}, R, St));
  EXPECT_NEAR(R[0].MouldedVolume, C.Data.MouldedVolume, 1e-9 * V);
  EXPECT_NEAR(R[0].CenterOfBuoyancy.Z, C.Data.CenterOfBuoyancy.Z, 1e-12 * L);
}

// The heeled wall-sided box in a sinusoidal wave, section by section: at x
// the water stands at T(x) = T0 + A cos(k (x - c)) on the centre line, with
// A = a / cos(heel) (the elevation is vertical, the section heeled). Each
// section has the area B T(x), its centre B^2 tan / (12 T) out and
// T / 2 + B^2 tan^2 / (24 T) up, so the box's volume and centre are
// integrals of T and T^2 along x in closed form.
struct TWaveBox {
  double L = BargeL, B = BargeB, T0 = 5.0, a = 1.0, Length = 75.0, Crest = 0.0, Heel = 0.0;
  double k() const { return 2 * std::numbers::pi / Length; }
  double A() const { return a / std::cos(Heel * DegreesToRad); }
  // The integrals of cos(k (x - c)), cos^2 and x cos over 0..L.
  double C1() const { return (std::sin(k() * (L - Crest)) + std::sin(k() * Crest)) / k(); }
  double C2() const { return L / 2 + (std::sin(2 * k() * (L - Crest)) + std::sin(2 * k() * Crest)) / (4 * k()); }
  double CX() const {
    auto F = [&](double x) { return x * std::sin(k() * (x - Crest)) / k() + std::cos(k() * (x - Crest)) / (k() * k()); };
    return F(L) - F(0);
  }
  double Volume() const { return B * (T0 * L + A() * C1()); }
  T3DCoordinate Centre() const {
    const double t = std::tan(Heel * DegreesToRad), V = Volume();
    const double T2 = T0 * T0 * L + 2 * T0 * A() * C1() + A() * A() * C2();
    return {B * (T0 * L * L / 2 + A() * CX()) / V, B * B * B * L * t / 12 / V,
            (B / 2 * T2 + B * B * B * L * t * t / 24) / V};
  }
};

TEST(HullIntegration, HeeledBoxOfLongFacesFollowsTheWaveSectionBySection) {
  // Level 1: one refined face spans 50 m of the side, two thirds of the
  // wave. The water's edge must follow the wave across the face, not run
  // in a chord from edge to edge (that lost the crest between x 50 and 100,
  // some 900 m^3 here, and nine tenths of the lever's gain at a heel).
  auto M = BargeModel(1);
  struct Case {
    double Crest, Heel;
  } Cases[] = {{0, 0}, {0, 5}, {0, 10}, {50, 0}, {50, 5}, {30, -10}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(testing::Message() << "crest " << K.Crest << " heel " << K.Heel);
    TWaveBox Box;
    Box.Crest = K.Crest;
    Box.Heel = K.Heel;
    TMavaHydrostaticCalc C(M.get(), false);
    C.WaveSettings.Active = true;
    C.WaveSettings.WaveLength = Box.Length;
    C.WaveSettings.WaveHeight = 2 * Box.a;
    C.WaveSettings.CrestPosition = Box.Crest;
    C.SetDraft(Box.T0);
    C.SetHeel(K.Heel);
    C.Calculate();
    ASSERT_EQ(C.GetStatus(), 0);
    // Chords of a 64th of the wave length miss about 8e-4 of the wave's
    // share of the volume (a B L / 2 at most): 1e-5 of the whole.
    const T3DCoordinate Want = Box.Centre();
    ExpectRel(C.Data.MouldedVolume, Box.Volume(), 5e-5, "volume");
    EXPECT_NEAR(C.Data.CenterOfBuoyancy.X, Want.X, 2e-3);
    EXPECT_NEAR(C.Data.CenterOfBuoyancy.Y, Want.Y, 1e-4);
    EXPECT_NEAR(C.Data.CenterOfBuoyancy.Z, Want.Z, 2e-4);
  }
}

TEST(HullIntegration, WaveRaisesTheBalancedBoxsLeverByItsRiseOfKB) {
  // The displacement of the box at draft 5 in still water, balanced at a
  // fixed level trim in the wave: the draft T0 that keeps the volume, and
  // GZ = y cos + (z - KG) sin of the centre above. With BM = I / V the same
  // as in still water, the lever gains (KB rise) sin(heel), 4e-3 at 5 degrees.
  auto M = BargeModel(1);
  const double KG = 6.0, Rho = M->ProjectSettings->WaterDensity();
  const double V0 = BargeL * BargeB * 5.0;
  for (double Heel : {5.0, 10.0}) {
    SCOPED_TRACE(Heel);
    TWaveBox Box;
    Box.Heel = Heel;
    Box.T0 = (V0 / Box.B - Box.A() * Box.C1()) / Box.L;
    const T3DCoordinate B = Box.Centre();
    const double phi = Heel * DegreesToRad;
    const double GZ = B.Y * std::cos(phi) + (B.Z - KG) * std::sin(phi);
    const double StillGZ = std::sin(phi) * (2.5 + BargeB * BargeB / 60.0 * (1 + std::tan(phi) * std::tan(phi) / 2) - KG);
    ASSERT_GT(GZ - StillGZ, 0.04 * std::sin(phi));
    TMavaHydrostaticCalc C(M.get(), false);
    C.WaveSettings.Active = true;
    C.WaveSettings.WaveLength = Box.Length;
    C.WaveSettings.WaveHeight = 2 * Box.a;
    C.WaveSettings.CrestPosition = Box.Crest;
    C.SetHeel(Heel);
    TMavaHydrostaticsHeel Side = HhPort;
    TMavaBalanceData R;
    ASSERT_TRUE(C.Balance(Rho * V0, {BargeL / 2, 0.0, KG}, true, false, Side, R));
    EXPECT_NEAR(R.Trim, 0.0, 1e-12);
    EXPECT_NEAR(R.Draft, Box.T0, 1e-4);
    EXPECT_NEAR(R.GZ, GZ, 5e-5);
  }
}

TEST(HullIntegration, ActualDimensionsBasisAgainstTheProjectBasis) {
  // Perpendiculars 0..90 and a beam of 25 about a box of 100 x 20: the
  // project basis divides by them, the actual basis by the submerged box.
  auto M = BargeModel(2);
  M->ProjectSettings->ForwardPerpendicular = 90.0;
  M->ProjectSettings->SetBeam(25.0);
  const double L = BargeL, B = BargeB, T = 4.0, Lpp = 90.0, Beam = 25.0;
  struct Case {
    std::uint8_t Basis;
    double Cb, Cm, Cw, Cp;
  } Cases[] = {{0, L * B / (Lpp * Beam), B / Beam, L * B / (Lpp * Beam), L / Lpp}, {1, 1.0, 1.0, 1.0, 1.0}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(int(K.Basis));
    M->ProjectSettings->SetCoefficientsBasis(K.Basis);
    ASSERT_EQ(M->ProjectSettings->CoefficientsBasis(), K.Basis);
    TMavaHydrostaticCalc C(M.get(), false);
    C.SetDraft(T);
    C.Calculate();
    ASSERT_EQ(C.GetStatus(), 0);
    EXPECT_NEAR(C.Data.BlockCoefficient, K.Cb, 1e-9);
    EXPECT_NEAR(C.Data.MidshipCoefficient, K.Cm, 1e-9);
    EXPECT_NEAR(C.Data.WaterplaneCoefficient, K.Cw, 1e-9);
    EXPECT_NEAR(C.Data.PrismaticCoefficient, K.Cp, 1e-9);
    EXPECT_NEAR(C.Data.VerticalPrismaticCoefficient, 1.0, 1e-9);
    // The many-draft pass takes the same basis.
    std::vector<TMavaHydrostaticsData> R;
    std::vector<std::uint8_t> St;
    ASSERT_TRUE(C.CalculateDrafts({T}, R, St));
    EXPECT_NEAR(R[0].BlockCoefficient, K.Cb, 1e-9);
    EXPECT_NEAR(R[0].PrismaticCoefficient, K.Cp, 1e-9);
  }
}

// A space x 40..60, y -5..5, z 0..4 inside the barge, full (permeability 1),
// for upright waterplanes only.
class TBoxDeductedSpace : public IMavaDeductedSpace {
public:
  static constexpr double X0 = 40, X1 = 60, Y0 = -5, Y1 = 5, Z0 = 0, Z1 = 4;
  int Asked = 0;
  void VolumeAndCentreAtPlane(const T3DPlane& Plane, double& Volume, T3DCoordinate& Centre) override {
    ++Asked;
    EXPECT_NEAR(Plane.A, 0.0, 1e-12);
    EXPECT_NEAR(Plane.B, 0.0, 1e-12);
    const double top = std::clamp(-Plane.D / Plane.C, Z0, Z1);
    Volume = (X1 - X0) * (Y1 - Y0) * (top - Z0);
    Centre = {(X0 + X1) / 2, (Y0 + Y1) / 2, (Z0 + top) / 2};
  }
};

class TBoxSpaceCollector : public IMavaDeductedSpaceCollector {
public:
  TBoxDeductedSpace Space;
  TBoxSpaceCollector() { InstallDeductedSpaceCollector(this); }
  ~TBoxSpaceCollector() override { InstallDeductedSpaceCollector(nullptr); }
  TBoxSpaceCollector(const TBoxSpaceCollector&) = delete;
  TBoxSpaceCollector& operator=(const TBoxSpaceCollector&) = delete;
  void CollectDeductedSpaces(TTavren& Model, std::vector<IMavaDeductedSpace*>& Spaces) override {
    (void)Model;
    Spaces.push_back(&Space);
  }
};

TEST(HullIntegration, DeductedSpaceIsTakenOffVolumeAndCentreOnEveryPath) {
  auto M = BargeModel(2);
  TBoxSpaceCollector Collector;
  const double L = BargeL, B = BargeB;
  const std::vector<double> Drafts = {5.0, 3.0, 4.0};
  // Without plating and with the layer's own plating of 0.02 (its centre
  // on the surface: bottom at z = 0, sides at half the draft, both ends
  // as far from amidships): the space is taken off the whole of it, above
  // its top whole, below it up to the water.
  for (double Plating : {0.0, 0.02}) {
    SCOPED_TRACE(Plating);
    M->ProjectSettings->ShellThicknessMode = Plating > 0.0 ? 1 : 0;
    M->Surface->ActiveLayer->Thickness = Plating;
    TMavaHydrostaticCalc C(M.get(), false);
    std::vector<TMavaHydrostaticsData> R;
    std::vector<std::uint8_t> St;
    ASSERT_TRUE(C.CalculateDrafts(Drafts, R, St));
    for (std::size_t i = 0; i < Drafts.size(); ++i) {
      const double T = Drafts[i];
      SCOPED_TRACE(T);
      const double top = std::min(T, 4.0), v = 20.0 * 10.0 * top, hull = L * B * T;
      const double shell = Plating * (L * B + 2 * T * (L + B)), shellMz = Plating * 2 * T * (L + B) * T / 2;
      const double Vm = hull - v, Vt = hull + shell - v;
      const T3DCoordinate G{((hull + shell) * L / 2 - v * 50.0) / Vt, 0.0, (hull * T / 2 + shellMz - v * top / 2) / Vt};
      // At a given waterplane the collector's spaces are taken off too.
      TMavaHydrostaticCalc AtPlane(M.get(), false);
      AtPlane.CalculateAtPlane({0.0, 0.0, 1.0, -T}, nullptr, nullptr);
      C.SetDraft(T);
      C.Calculate();
      for (const TMavaHydrostaticsData* D : {&C.Data, &R[i], &AtPlane.Data}) {
        ExpectRel(D->MouldedVolume, Vm, 1e-9, "moulded volume");
        ExpectRel(D->TotalVolume, Vt, 1e-9, "total volume");
        ExpectRel(D->Displacement, 1.025 * Vt, 1e-9, "displacement");
        EXPECT_NEAR(D->CenterOfBuoyancy.X, G.X, 1e-9);
        EXPECT_NEAR(D->CenterOfBuoyancy.Y, G.Y, 1e-9);
        EXPECT_NEAR(D->CenterOfBuoyancy.Z, G.Z, 1e-9);
      }
    }
  }
  EXPECT_GT(Collector.Space.Asked, 0);
}

// A box space x 40..70, y 2..8, z 1..4 (off the centre line and across
// amidships) that also gives its sections: a rectangle in a level plane or
// in a station plane. Permeability P applies to its volume and sections.
class TOffBoxSpace : public IMavaFloodingSpace, public IMavaSectionSource {
public:
  static constexpr double X0 = 40, X1 = 70, Y0 = 2, Y1 = 8, Z0 = 1, Z1 = 4;
  double P = 1.0;
  std::int64_t SpaceKey() const override { return 1; }
  void VolumeAndCentreAtPlane(const T3DPlane& Plane, double& V, T3DCoordinate& C) override {
    VolumeAndCentreBelow(Plane, 0, V, C);
  }
  void VolumeAndCentreBelow(const T3DPlane& Plane, int, double& V, T3DCoordinate& C) override {
    const double top = std::clamp(-Plane.D / Plane.C, Z0, Z1);
    V = P * (X1 - X0) * (Y1 - Y0) * (top - Z0);
    C = {(X0 + X1) / 2, (Y0 + Y1) / 2, (Z0 + top) / 2};
  }
  void VolumeAndCentreBetween(const std::vector<T3DPlane>& Planes, int Mode, const TMavaWaveSettings*, double& V,
                              T3DCoordinate& C) override {
    VolumeAndCentreBelow(Planes.back(), Mode, V, C);
  }
  std::vector<const TMavaOpeningPoint*> FloodingConnections(const std::vector<const TMavaOpeningPoint*>*) override {
    return {};
  }
  IMavaSectionSource* SectionSource() override { return this; }
  double SectionPermeability() const override { return P; }
  bool IntersectPlane(const T3DPlane& Plane, std::vector<TMavaSectionPolygon>& Ordinary,
                      std::vector<TMavaSectionPolygon>&) override {
    if (Plane.A == 0.0 && Plane.B == 0.0) {
      const double z = -Plane.D / Plane.C;
      if (z < Z0 || z > Z1) return false;
      Ordinary.push_back({{X0, Y0, z}, {X1, Y0, z}, {X1, Y1, z}, {X0, Y1, z}});
      return true;
    }
    const double x = -Plane.D / Plane.A;
    if (x < X0 || x > X1) return false;
    Ordinary.push_back({{x, Y0, Z0}, {x, Y1, Z0}, {x, Y1, Z1}, {x, Y0, Z1}});
    return true;
  }
};

class TOffBoxCollector : public IMavaDeductedSpaceCollector {
public:
  TOffBoxSpace Space;
  TOffBoxCollector() { InstallDeductedSpaceCollector(this); }
  ~TOffBoxCollector() override { InstallDeductedSpaceCollector(nullptr); }
  TOffBoxCollector(const TOffBoxCollector&) = delete;
  TOffBoxCollector& operator=(const TOffBoxCollector&) = delete;
  void CollectDeductedSpaces(TTavren&, std::vector<IMavaDeductedSpace*>& Spaces) override { Spaces.push_back(&Space); }
};

// What the box barge keeps with the off-centre box space taken off at
// draft T: the waterplane about its new centre of flotation (parallel axes),
// the midship section and the net volume.
struct TOffBoxExpected {
  double Awp, Xf, Yf, It, Il, Am, AmY, AmZ, V, Bz;
};

TOffBoxExpected OffBoxExpected(double T, double P) {
  using S = TOffBoxSpace;
  const double L = BargeL, B = BargeB, a = S::X1 - S::X0, b = S::Y1 - S::Y0;
  const double xs = (S::X0 + S::X1) / 2, ys = (S::Y0 + S::Y1) / 2;
  TOffBoxExpected e{};
  // The space reaches the waterplane only while the water lies within it.
  const double s = (T >= S::Z0 && T <= S::Z1) ? P * a * b : 0.0;
  e.Awp = L * B - s;
  e.Xf = (L * B * L / 2 - s * xs) / e.Awp;
  e.Yf = -s * ys / e.Awp;
  e.It = L * B * B * B / 12 + L * B * e.Yf * e.Yf - (s * b * b / 12 + s * (ys - e.Yf) * (ys - e.Yf));
  e.Il = B * L * L * L / 12 + L * B * (L / 2 - e.Xf) * (L / 2 - e.Xf) - (s * a * a / 12 + s * (xs - e.Xf) * (xs - e.Xf));
  const double top = std::clamp(T, S::Z0, S::Z1), h = top - S::Z0;
  const double am = P * b * h;
  e.Am = B * T - am;
  e.AmY = -am * ys / e.Am;
  e.AmZ = (B * T * T / 2 - am * (S::Z0 + top) / 2) / e.Am;
  const double v = P * a * b * h;
  e.V = L * B * T - v;
  e.Bz = (L * B * T * T / 2 - v * (S::Z0 + top) / 2) / e.V;
  return e;
}

TEST(HullIntegration, DeductedSpaceSectionsComeOffWaterplaneMidshipAndStations) {
  auto M = BargeModel(2);
  for (double x : {20.0, 50.0, 65.0, 85.0}) {
    auto St = std::make_unique<TMavaIntersection>(M.get());
    St->IntersectionType = FiStation;
    St->SetPlane({1, 0, 0, -x});
    M->Stations.push_back(std::move(St));
  }
  TOffBoxCollector Collector;
  Collector.Space.P = 0.6;
  const std::vector<double> Drafts = {3.0, 5.0, 0.5};
  TMavaHydrostaticCalc C(M.get(), false);
  C.Options = TMavaHydrostaticCalc::CoStandard | TMavaHydrostaticCalc::CoSectionalAreas;
  std::vector<TMavaHydrostaticsData> R;
  std::vector<std::uint8_t> St;
  ASSERT_TRUE(C.CalculateDrafts(Drafts, R, St));
  for (std::size_t i = 0; i < Drafts.size(); ++i) {
    const double T = Drafts[i];
    SCOPED_TRACE(T);
    const TOffBoxExpected e = OffBoxExpected(T, 0.6);
    C.SetDraft(T);
    C.Calculate();
    for (const TMavaHydrostaticsData* D : {&C.Data, &R[i]}) {
      ExpectRel(D->MouldedVolume, e.V, 1e-9, "net volume");
      ExpectRel(D->WaterPlaneArea, e.Awp, 1e-9, "waterplane area");
      EXPECT_NEAR(D->CenterOfFlotation.X, e.Xf, 1e-9);
      EXPECT_NEAR(D->CenterOfFlotation.Y, e.Yf, 1e-9);
      ExpectRel(D->TransverseInertia, e.It, 1e-9, "transverse inertia");
      ExpectRel(D->LongitudinalInertia, e.Il, 1e-9, "longitudinal inertia");
      ExpectRel(D->BMt, e.It / e.V, 1e-9, "BMt");
      ExpectRel(D->KMt, e.Bz + e.It / e.V, 1e-9, "KMt");
      ExpectRel(D->MidshipArea, e.Am, 1e-9, "midship area");
      EXPECT_NEAR(D->MidshipCentroid.Y, e.AmY, 1e-9);
      EXPECT_NEAR(D->MidshipCentroid.Z, e.AmZ, 1e-9);
    }
    // Stations outside the space keep the full section.
    ASSERT_EQ(C.Data.SectionalAreas.size(), 4u);
    EXPECT_NEAR(C.Data.SectionalAreas[0].Y, BargeB * T, 1e-9);
    EXPECT_NEAR(C.Data.SectionalAreas[1].Y, e.Am, 1e-9);
    EXPECT_NEAR(C.Data.SectionalAreas[2].Y, e.Am, 1e-9);
    EXPECT_NEAR(C.Data.SectionalAreas[3].Y, BargeB * T, 1e-9);
  }
}

TEST(HullIntegration, FloodedAndDeductedSpacesLoseTheirWaterplaneAtAPlane) {
  auto M = BargeModel(2);
  const double T = 3.0;
  const T3DPlane Plane{0.0, 0.0, 1.0, -T};
  const TOffBoxExpected e = OffBoxExpected(T, 0.6);
  TOffBoxSpace Space;
  Space.P = 0.6;
  std::vector<IMavaDeductedSpace*> NoTanks, Tanks{&Space};
  std::vector<IMavaFloodingSpace*> NoFlooded, Flooded{&Space};
  // Flooded, deducted, and both at once (the space counted once).
  struct TCase {
    const char* Name;
    std::vector<IMavaDeductedSpace*>* Tanks;
    std::vector<IMavaFloodingSpace*>* Flooded;
    double Volume;
  } Cases[] = {{"flooded", &NoTanks, &Flooded, e.V},
               {"deducted", &Tanks, &NoFlooded, e.V},
               {"both", &Tanks, &Flooded, e.V - (BargeL * BargeB * T - e.V)}};
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    TMavaHydrostaticCalc C(M.get(), false);
    C.CalculateAtPlaneEx(Plane, K.Tanks, K.Flooded, nullptr, nullptr, nullptr, true);
    ExpectRel(C.Data.MouldedVolume, K.Volume, 1e-9, "volume");
    ExpectRel(C.Data.WaterPlaneArea, e.Awp, 1e-9, "waterplane area");
    EXPECT_NEAR(C.Data.CenterOfFlotation.X, e.Xf, 1e-9);
    EXPECT_NEAR(C.Data.CenterOfFlotation.Y, e.Yf, 1e-9);
    ExpectRel(C.Data.TransverseInertia, e.It, 1e-9, "transverse inertia");
    ExpectRel(C.Data.BMt, e.It / K.Volume, 1e-9, "BMt");
    ExpectRel(C.Data.BMl, e.Il / K.Volume, 1e-9, "BMl");
  }
}

TEST(HullIntegration, SectionalAreasKeepOneEmptyStationEachSide) {
  auto M = BargeModel(1);
  // 21 stations; 3 to 17 lie inside the hull.
  for (int i = 0; i <= 20; ++i) {
    auto S = std::make_unique<TMavaIntersection>(M.get());
    S->IntersectionType = FiStation;
    S->SetPlane({1, 0, 0, -(6.5 * (i - 3) + 3.0)});
    M->Stations.push_back(std::move(S));
  }
  TMavaHydrostaticCalc C(M.get(), false);
  C.Options = TMavaHydrostaticCalc::CoStandard | TMavaHydrostaticCalc::CoSectionalAreas |
              TMavaHydrostaticCalc::CoLateralArea;
  C.SetDraft(5.0);
  C.Calculate();
  ASSERT_EQ(C.Data.SectionalAreas.size(), 17u);
  EXPECT_DOUBLE_EQ(C.Data.SectionalAreas.front().X, -3.5);
  EXPECT_EQ(C.Data.SectionalAreas.front().Y, 0.0);
  EXPECT_EQ(C.Data.SectionalAreas.back().Y, 0.0);
  for (std::size_t i = 1; i + 1 < C.Data.SectionalAreas.size(); ++i)
    EXPECT_NEAR(C.Data.SectionalAreas[i].Y, BargeB * 5.0, 1e-9) << i;
  // The lateral plane of one side: the profile below the water.
  EXPECT_NEAR(C.Data.LateralArea, BargeL * 5.0, 1e-9);
  EXPECT_NEAR(C.Data.LateralCentroid.X, BargeL / 2, 1e-9);
  EXPECT_NEAR(C.Data.LateralCentroid.Z, 2.5, 1e-9);
}

// A curved half hull: y = B/2 (1 - (2x/L - 1)^2)(1 - (1 - z/H)^2), open at
// the deck, its other boundary on the centre plane, in a symmetric layer.
std::unique_ptr<TTavren> CurvedHullModel(int Level) { return WigleyNetSupport::WigleyNetModel(60, 10, 6, 16, 8, Level, true); }

TEST(HullIntegration, ManyDraftsEqualSingleCalculationsAndRepeatBitForBit) {
  auto M = CurvedHullModel(2);
  const std::vector<double> Drafts = {4.5, 0.5, 1.0, 2.0, 2.75, 3.0, 3.5, 5.5, -0.5, 8.0};
  for (auto [Heel, Trim] : {std::pair{0.0, 0.0}, std::pair{15.0, 1.0}, std::pair{-30.0, -0.5}}) {
    SCOPED_TRACE(testing::Message() << "heel " << Heel << " trim " << Trim);
    TMavaHydrostaticCalc C(M.get(), false);
    C.SetHeel(Heel);
    C.SetTrim(Trim);
    std::vector<TMavaHydrostaticsData> R, R2;
    std::vector<std::uint8_t> St, St2;
    ASSERT_TRUE(C.CalculateDrafts(Drafts, R, St));
    ASSERT_TRUE(C.CalculateDrafts(Drafts, R2, St2));
    for (std::size_t i = 0; i < Drafts.size(); ++i) {
      SCOPED_TRACE(Drafts[i]);
      C.SetDraft(Drafts[i]);
      C.Calculate();
      const TMavaHydrostaticsData &A = C.Data, &D = R[i];
      EXPECT_EQ(St[i], C.GetStatus());
      EXPECT_GE(A.MouldedVolume, 0.0);
      const double V = std::max(1.0, std::fabs(A.MouldedVolume)), Len = 60.0;
      EXPECT_NEAR(D.MouldedVolume, A.MouldedVolume, 1e-12 * V);
      EXPECT_NEAR(D.CenterOfBuoyancy.X, A.CenterOfBuoyancy.X, 1e-12 * Len);
      EXPECT_NEAR(D.CenterOfBuoyancy.Y, A.CenterOfBuoyancy.Y, 1e-12 * Len);
      EXPECT_NEAR(D.CenterOfBuoyancy.Z, A.CenterOfBuoyancy.Z, 1e-12 * Len);
      EXPECT_NEAR(D.WettedSurface, A.WettedSurface, 1e-12 * std::max(1.0, A.WettedSurface));
      EXPECT_NEAR(D.WaterPlaneArea, A.WaterPlaneArea, 1e-12 * std::max(1.0, A.WaterPlaneArea));
      EXPECT_NEAR(D.TransverseInertia, A.TransverseInertia, 1e-12 * std::max(1.0, A.TransverseInertia));
      EXPECT_NEAR(D.LongitudinalInertia, A.LongitudinalInertia, 1e-12 * std::max(1.0, A.LongitudinalInertia));
      EXPECT_NEAR(D.MidshipArea, A.MidshipArea, 1e-12 * std::max(1.0, A.MidshipArea));
      EXPECT_NEAR(D.KN, A.KN, 1e-12 * Len);
      EXPECT_EQ(D.LengthWaterline, A.LengthWaterline);
      EXPECT_EQ(D.SubmergedMin.Z, A.SubmergedMin.Z);
      // The same inputs give the same bits.
      EXPECT_EQ(std::memcmp(&R[i], &R2[i], offsetof(TMavaHydrostaticsData, SectionalAreas)), 0);
    }
  }
}

TEST(HullIntegration, ManyDraftPassStopsWhenCancelledAndSkipsNonNumbers) {
  auto M = BargeModel(1);
  TMavaHydrostaticCalc C(M.get(), false);
  TMavaCalculationProgress Progress(*M, 3, "");
  Progress.Abort();
  std::vector<TMavaHydrostaticsData> R;
  std::vector<std::uint8_t> St;
  EXPECT_FALSE(C.CalculateDrafts({1.0, 2.0, 3.0}, R, St, &Progress));
  // A draft that is no number finds nothing and leaves the others alone.
  ASSERT_TRUE(C.CalculateDrafts({std::nan(""), 2.0}, R, St));
  EXPECT_EQ(St[0], TMavaHydrostaticCalc::StNothingSubmerged);
  EXPECT_EQ(R[0].MouldedVolume, 0.0);
  EXPECT_NEAR(R[1].MouldedVolume, BargeL * BargeB * 2.0, 1e-7);
}

}  // namespace
