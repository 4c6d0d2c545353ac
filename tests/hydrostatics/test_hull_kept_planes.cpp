// Planes integrated from a plane kept near them: the same particulars as a
// fresh integration of the faceted hull (to rounding) over heels from 0 to
// 90 degrees on both sides, trims, a symmetric and a one-sided layer, a
// deck, plating, a deck lying in the plane and a plane through a row of
// refined vertices; and nothing kept is used after the hull, its layers or
// the plating changed, after the kept planes were dropped, or in a wave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "hydrostatics/MavaDeductedSpaces.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "support/WigleyNet.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double KeptL = 100.0, KeptB = 10.0, KeptH = 6.0;
constexpr double KeptDegToRad = std::numbers::pi / 180.0;

// The Wigley net of the load case benchmarks at level 2 (rows of refined
// vertices every 0.15 m), optionally closed by a flat deck at z = H.
std::unique_ptr<TTavren> KeptWigley(bool Deck) {
  auto M = WigleyNetSupport::WigleyNetModel(KeptL, KeptB, KeptH, 16, 10, 2, true);
  if (!Deck) return M;
  TMavaSubdivisionSurface& S = *M->Surface;
  // The sheer points are the net's top row (k = NZ); the deck joins them
  // through points on the centre line.
  std::vector<TMavaSubdivisionControlPoint*> Sheer;
  for (TMavaSubdivisionControlPoint* P : S.ControlPoints)
    if (std::fabs(P->Coordinate.Z - KeptH) < 1e-9) Sheer.push_back(P);
  std::sort(Sheer.begin(), Sheer.end(), [](auto* A, auto* B) { return A->Coordinate.X < B->Coordinate.X; });
  const int NX = static_cast<int>(Sheer.size()) - 1;
  std::vector<TMavaSubdivisionControlPoint*> Centre(static_cast<std::size_t>(NX + 1), nullptr);
  for (int i = 1; i < NX; ++i)
    Centre[static_cast<std::size_t>(i)] = S.AddControlPoint({KeptL * i / NX, 0.0, KeptH}, false);
  for (int i = 0; i < NX; ++i) {
    std::vector<TMavaSubdivisionControlPoint*> F{Sheer[static_cast<std::size_t>(i)]};
    if (i > 0) F.push_back(Centre[static_cast<std::size_t>(i)]);
    if (i + 1 < NX) F.push_back(Centre[static_cast<std::size_t>(i + 1)]);
    F.push_back(Sheer[static_cast<std::size_t>(i + 1)]);
    S.AddControlFaceFromPoints(F, true, nullptr);
  }
  S.SetBoundaryCreases(1, 1);
  // The sheer creased: the deck stays flat at z = H.
  for (std::int32_t i = 0; i < S.NumberOfControlEdges(); ++i) {
    TMavaSubdivisionControlEdge* E = S.GetControlEdge(i);
    if (std::fabs(E->StartPoint->Coordinate.Z - KeptH) < 1e-9 && std::fabs(E->EndPoint->Coordinate.Z - KeptH) < 1e-9)
      E->SetCrease(true);
  }
  S.Rebuild();
  return M;
}

// The plane with the normal of heel Heel and trim angle Trim (degrees)
// through P.
T3DPlane KeptPlaneThrough(double Heel, double Trim, const T3DCoordinate& P) {
  const double h = Heel * KeptDegToRad, t = Trim * KeptDegToRad;
  const T3DCoordinate n{std::sin(t), std::sin(h) * std::cos(t), std::cos(h) * std::cos(t)};
  return {n.X, n.Y, n.Z, -(n.X * P.X + n.Y * P.Y + n.Z * P.Z)};
}

// A plane a recomputation meets near Plane: its normal turned by about
// 1e-5 and moved by Shift along it.
T3DPlane KeptNeighbour(const T3DPlane& Plane, double Shift) {
  double a = Plane.A + 0.8e-5, b = Plane.B - 0.6e-5, c = Plane.C + 0.3e-5;
  const double l = std::sqrt(a * a + b * b + c * c);
  a /= l, b /= l, c /= l;
  // Through the foot of Plane moved by Shift along the new normal.
  const T3DCoordinate f{-Plane.D * Plane.A, -Plane.D * Plane.B, -Plane.D * Plane.C};
  return {a, b, c, -(a * f.X + b * f.Y + c * f.Z) - Shift};
}

void ExpectSameIntegral(const TMavaHydrostaticCalc::THullPlaneIntegral& Got,
                        const TMavaHydrostaticCalc::THullPlaneIntegral& Want, const std::string& What) {
  SCOPED_TRACE(What);
  const double v = std::max(std::fabs(Want.Moulded), 1.0), m = v * KeptL, area = std::max(Want.Wetted, 1.0);
  const double rel = 1e-10;
  EXPECT_EQ(Got.Polygon, Want.Polygon);
  EXPECT_EQ(Got.Waterline, Want.Waterline);
  EXPECT_NEAR(Got.Moulded, Want.Moulded, rel * v);
  EXPECT_NEAR(Got.Shell, Want.Shell, rel * v);
  EXPECT_NEAR(Got.Wetted, Want.Wetted, rel * area);
  EXPECT_NEAR(Got.Moment.X, Want.Moment.X, rel * m);
  EXPECT_NEAR(Got.Moment.Y, Want.Moment.Y, rel * m);
  EXPECT_NEAR(Got.Moment.Z, Want.Moment.Z, rel * m);
  const double wp = std::max(std::fabs(Want.Wp[0]), 1.0);
  for (int i = 0; i < 5; ++i) {
    const double scale = wp * std::pow(KeptL, i == 0 ? 0 : i < 3 ? 1 : 2);
    EXPECT_NEAR(Got.Wp[i], Want.Wp[i], rel * scale) << "waterplane term " << i;
  }
  if (Want.Waterline) {
    EXPECT_NEAR(Got.WlMin.X, Want.WlMin.X, 1e-9);
    EXPECT_NEAR(Got.WlMax.X, Want.WlMax.X, 1e-9);
    EXPECT_NEAR(Got.WlMin.Y, Want.WlMin.Y, 1e-9);
    EXPECT_NEAR(Got.WlMax.Y, Want.WlMax.Y, 1e-9);
  }
}

// The integral at Plane of a calculation holding the hull without keeping:
// the integration a recomputation makes without kept planes.
TMavaHydrostaticCalc::THullPlaneIntegral FreshIntegral(TTavren& M, const T3DPlane& Plane) {
  TMavaHydrostaticCalc fresh(&M, false);
  TMavaHydrostaticCalc::THeldHull held(fresh);
  TMavaHydrostaticCalc::THullPlaneIntegral out;
  EXPECT_TRUE(fresh.IntegrateAtPlane(Plane, out));
  EXPECT_EQ(fresh.KeptPlaneUses, 0u);
  return out;
}

struct TKeptCase {
  const char* Name;
  double Heel, Trim;      // of the plane integrated from a kept one
  bool OtherSide;         // kept at the mirror image of its normal
  T3DCoordinate Through;  // a point of the plane
  double Shift;           // of the kept plane from it along its normal
};

const TKeptCase KeptCases[] = {
    {"upright", 0.0, 0.0, false, {50.0, 0.0, 3.008}, 0.002},
    // z = 3 is a row of refined vertices: they lie in the plane.
    {"upright on a row of vertices", 0.0, 0.0, false, {50.0, 0.0, 3.0}, -0.002},
    {"trimmed by the head", 0.0, 0.5, false, {50.0, 0.0, 2.7}, 0.003},
    {"heeled 10", 10.0, 0.01, false, {50.0, 0.0, 3.0}, -0.004},
    {"heeled 30, kept on the other side", 30.0, 0.01, true, {50.0, 0.0, 2.8}, 0.001},
    {"heeled 60, deck edge under", 60.0, -0.2, false, {50.0, 0.0, 2.0}, 0.002},
    {"heeled 90", 90.0, 0.0, false, {50.0, 1.5, 3.0}, 0.001},
    {"heeled 90, kept on the other side", 90.0, 0.05, true, {50.0, 1.5, 3.0}, -0.002},
    // The deck (where there is one) lies in the plane.
    {"upright at the deck", 0.0, 0.0, false, {50.0, 0.0, KeptH}, 0.002},
    {"upside down, trimmed, kept on the other side", 170.0, -1.0, true, {50.0, 0.0, 4.0}, 0.003},
};

struct THullVariant {
  const char* Name;
  bool Deck, Symmetric, Plating;
};

const THullVariant KeptHulls[] = {
    {"open symmetric", false, true, false},
    {"decked symmetric with plating", true, true, true},
    {"one-sided", false, false, false},
};

TEST(HullKeptPlanes, NearPlanesGiveTheFreshIntegral) {
  for (const THullVariant& H : KeptHulls) {
    auto M = KeptWigley(H.Deck);
    M->Surface->ActiveLayer->SetSymmetric(H.Symmetric);
    if (H.Plating) {
      M->ProjectSettings->ShellThicknessMode = 1;
      M->Surface->ActiveLayer->Thickness = 0.012;
    }
    for (const TKeptCase& K : KeptCases) {
      // A one-sided layer has nothing to mirror from.
      if (!H.Symmetric && K.OtherSide) continue;
      const std::string what = std::string(H.Name) + ", " + K.Name;
      SCOPED_TRACE(what);
      const T3DPlane nearPlane = KeptPlaneThrough(K.Heel, K.Trim, K.Through);
      T3DPlane kept = KeptNeighbour(nearPlane, K.Shift);
      if (K.OtherSide) kept.B = -kept.B;
      TMavaHydrostaticCalc C(M.get(), false);
      TMavaHydrostaticCalc::THeldHull held(C);
      C.KeepPlanes(true);
      TMavaHydrostaticCalc::THullPlaneIntegral first, second;
      ASSERT_TRUE(C.IntegrateAtPlane(kept, first));
      ExpectSameIntegral(first, FreshIntegral(*M, kept), what + " (the kept plane)");
      ASSERT_TRUE(C.IntegrateAtPlane(nearPlane, second));
      EXPECT_EQ(C.KeptPlaneUses, 1u);
      ExpectSameIntegral(second, FreshIntegral(*M, nearPlane), what);
      EXPECT_GT(second.Moulded, 0.0);
    }
  }
}

// The particulars of the upright calculation from a kept plane against a
// calculation of its own (no held hull): with the deck lying in the plane
// too, whose faces that calculation passes over.
TEST(HullKeptPlanes, UprightCalculationFromAKeptPlaneMatchesItsOwn) {
  auto M = KeptWigley(true);
  for (double Draft : {3.0, KeptH}) {
    SCOPED_TRACE(Draft);
    TMavaHydrostaticCalc C(M.get(), false);
    TMavaHydrostaticCalc::THeldHull held(C);
    C.KeepPlanes(true);
    C.SetDraft(Draft + 0.003);
    TMavaHydrostaticCalc::THullPlaneIntegral sink;
    ASSERT_TRUE(C.IntegrateAtPlane(C.WaterlinePlane(), sink));
    C.SetDraft(Draft);
    C.Calculate();
    EXPECT_EQ(C.KeptPlaneUses, 1u);
    TMavaHydrostaticCalc own(M.get(), false);
    own.SetDraft(Draft);
    own.Calculate();
    const TMavaHydrostaticsData &a = C.Data, &b = own.Data;
    EXPECT_EQ(C.GetStatus(), own.GetStatus());
    EXPECT_NEAR(a.MouldedVolume, b.MouldedVolume, 1e-10 * b.MouldedVolume);
    EXPECT_NEAR(a.WettedSurface, b.WettedSurface, 1e-10 * b.WettedSurface);
    EXPECT_NEAR(a.CenterOfBuoyancy.X, b.CenterOfBuoyancy.X, 1e-10 * KeptL);
    EXPECT_NEAR(a.CenterOfBuoyancy.Z, b.CenterOfBuoyancy.Z, 1e-10 * KeptL);
    EXPECT_NEAR(a.WaterPlaneArea, b.WaterPlaneArea, 1e-10 * b.WaterPlaneArea);
    EXPECT_NEAR(a.KMt, b.KMt, 1e-10 * b.KMt);
    EXPECT_NEAR(a.KMl, b.KMl, 1e-10 * b.KMl);
    EXPECT_NEAR(a.MidshipArea, b.MidshipArea, 1e-10 * b.MidshipArea);
    EXPECT_DOUBLE_EQ(a.SubmergedMax.X - a.SubmergedMin.X, b.SubmergedMax.X - b.SubmergedMin.X);
    EXPECT_DOUBLE_EQ(a.SubmergedMax.Y - a.SubmergedMin.Y, b.SubmergedMax.Y - b.SubmergedMin.Y);
    EXPECT_NEAR(a.BlockCoefficient, b.BlockCoefficient, 1e-10);
  }
}

// Each change that makes the faces or their terms others drops what was
// kept: the next plane near the old one is integrated afresh and gives the
// changed hull's integral.
TEST(HullKeptPlanes, NothingKeptIsUsedAfterAChange) {
  const T3DPlane kept = KeptPlaneThrough(10.0, 0.0, {50.0, 0.0, 3.0});
  const T3DPlane nearPlane = KeptNeighbour(kept, 0.002);
  struct TChange {
    const char* Name;
    void (*Apply)(TTavren&, TMavaHydrostaticCalc&);
  };
  const TChange changes[] = {
      {"a moved control point",
       [](TTavren& M, TMavaHydrostaticCalc&) {
         for (TMavaSubdivisionControlPoint* P : M.Surface->ControlPoints)
           if (P->Coordinate.Y > 4.0) P->SetCoordinate({P->Coordinate.X, P->Coordinate.Y + 0.2, P->Coordinate.Z});
       }},
      {"plating switched on",
       [](TTavren& M, TMavaHydrostaticCalc&) {
         M.ProjectSettings->ShellThicknessMode = 1;
         M.Surface->ActiveLayer->Thickness = 0.02;
       }},
      {"the layer made one-sided", [](TTavren& M, TMavaHydrostaticCalc&) { M.Surface->ActiveLayer->SetSymmetric(false); }},
      {"the kept planes dropped", [](TTavren&, TMavaHydrostaticCalc& C) { C.DropKeptPlanes(); }},
  };
  for (const TChange& Change : changes) {
    SCOPED_TRACE(Change.Name);
    auto M = KeptWigley(false);
    TMavaHydrostaticCalc C(M.get(), false);
    C.KeepPlanes(true);
    TMavaHydrostaticCalc::THullPlaneIntegral out;
    {
      TMavaHydrostaticCalc::THeldHull held(C);
      ASSERT_TRUE(C.IntegrateAtPlane(kept, out));
    }
    Change.Apply(*M, C);
    TMavaHydrostaticCalc::THeldHull held(C);
    ASSERT_TRUE(C.IntegrateAtPlane(nearPlane, out));
    EXPECT_EQ(C.KeptPlaneUses, 0u);
    ExpectSameIntegral(out, FreshIntegral(*M, nearPlane), Change.Name);
  }
  // Unchanged, the kept plane outlives the hold it was made in.
  auto M = KeptWigley(false);
  TMavaHydrostaticCalc C(M.get(), false);
  C.KeepPlanes(true);
  TMavaHydrostaticCalc::THullPlaneIntegral out;
  { TMavaHydrostaticCalc::THeldHull held(C), again(C); ASSERT_TRUE(C.IntegrateAtPlane(kept, out)); }
  TMavaHydrostaticCalc::THeldHull held(C);
  ASSERT_TRUE(C.IntegrateAtPlane(nearPlane, out));
  EXPECT_EQ(C.KeptPlaneUses, 1u);
}

TEST(HullKeptPlanes, AWaveNeitherKeepsNorUses) {
  auto M = KeptWigley(false);
  TMavaHydrostaticCalc C(M.get(), false);
  TMavaHydrostaticCalc::THeldHull held(C);
  C.KeepPlanes(true);
  const T3DPlane kept = KeptPlaneThrough(0.0, 0.0, {50.0, 0.0, 3.0});
  TMavaHydrostaticCalc::THullPlaneIntegral out;
  ASSERT_TRUE(C.IntegrateAtPlane(kept, out));
  C.WaveSettings.Active = true;
  C.WaveSettings.WaveLength = KeptL;
  C.WaveSettings.WaveHeight = 2.0;
  ASSERT_TRUE(C.WaveSettings.IsValid());
  ASSERT_TRUE(C.IntegrateAtPlane(KeptNeighbour(kept, 0.001), out));
  EXPECT_EQ(C.KeptPlaneUses, 0u);
  // Still water again: the plane kept before the wave serves.
  C.WaveSettings.Active = false;
  ASSERT_TRUE(C.IntegrateAtPlane(KeptNeighbour(kept, 0.001), out));
  EXPECT_EQ(C.KeptPlaneUses, 1u);
}

}  // namespace

namespace {

// Random planes over every heel (upside down too) and trims both ways, each
// integrated after a kept plane whose normal and level differ by up to
// about the band and a half: the planes the band covers come from the kept
// plane, the rest are kept afresh, and all give the fresh integral.
TEST(HullKeptPlanes, SeededPlanesNearAndJustOutsideTheBandGiveTheFreshIntegral) {
  std::uint32_t seed = 20261220u;
  auto uniform = [&seed](double Lo, double Hi) {
    seed = seed * 1664525u + 1013904223u;
    return Lo + (Hi - Lo) * (seed >> 8) / double(1u << 24);
  };
  const double band = 2e-4 * std::sqrt(KeptL * KeptL + KeptB * KeptB + KeptH * KeptH);
  // The hulls of the table, and the open one 5 km along and 300 m up, where
  // the floats of the listed faces' heights are half a millimetre apart.
  struct TSeededHull {
    THullVariant H;
    T3DCoordinate Offset;
  };
  std::vector<TSeededHull> hulls;
  for (const THullVariant& H : KeptHulls) hulls.push_back({H, {}});
  hulls.push_back({{"open symmetric, far from the origin", false, true, false}, {1000.0, 0.0, 100.0}});
  for (const auto& [H, offset] : hulls) {
    auto M = KeptWigley(H.Deck);
    if (offset.X != 0.0 || offset.Z != 0.0) {
      for (TMavaSubdivisionControlPoint* P : M->Surface->ControlPoints)
        P->SetCoordinate({P->Coordinate.X + offset.X, P->Coordinate.Y, P->Coordinate.Z + offset.Z});
      M->Surface->Rebuild();
    }
    M->Surface->ActiveLayer->SetSymmetric(H.Symmetric);
    if (H.Plating) {
      M->ProjectSettings->ShellThicknessMode = 1;
      M->Surface->ActiveLayer->Thickness = 0.012;
    }
    std::uint64_t used = 0, tried = 0;
    for (int i = 0; i < 48; ++i) {
      const double heel = uniform(-180.0, 180.0), trim = uniform(-3.0, 3.0);
      const T3DCoordinate through{offset.X + uniform(30.0, 70.0), uniform(-2.0, 2.0),
                                  offset.Z + uniform(0.3, H.Deck ? 6.3 : 5.7)};
      const T3DPlane nearPlane = KeptPlaneThrough(heel, trim, through);
      // The kept normal turned by up to 1.5e-4 (some 1.5 cm at the ends),
      // its level moved by up to a band and a half.
      double a = nearPlane.A + uniform(-1.5e-4, 1.5e-4), b = nearPlane.B + uniform(-1.5e-4, 1.5e-4),
             c = nearPlane.C + uniform(-1.5e-4, 1.5e-4);
      const double l = std::sqrt(a * a + b * b + c * c);
      a /= l, b /= l, c /= l;
      // Turned about the point the plane goes through, in the hull.
      const T3DCoordinate& f = through;
      const double shift = uniform(-1.5, 1.5) * band;
      T3DPlane kept{a, b, c, -(a * f.X + b * f.Y + c * f.Z) - shift};
      // Mirrored in y = 0, the shift kept.
      const bool otherSide = H.Symmetric && uniform(0.0, 1.0) < 0.3;
      if (otherSide) kept.B = -kept.B;
      const std::string what = std::string(H.Name) + ", plane " + std::to_string(i) + " heel " +
                               std::to_string(heel) + " trim " + std::to_string(trim) +
                               (otherSide ? ", kept on the other side" : "");
      TMavaHydrostaticCalc C(M.get(), false);
      TMavaHydrostaticCalc::THeldHull held(C);
      C.KeepPlanes(true);
      TMavaHydrostaticCalc::THullPlaneIntegral first, second;
      ASSERT_TRUE(C.IntegrateAtPlane(kept, first));
      ASSERT_TRUE(C.IntegrateAtPlane(nearPlane, second));
      ExpectSameIntegral(second, FreshIntegral(*M, nearPlane), what);
      used += C.KeptPlaneUses;
      ++tried;
    }
    // Both sides of the band's edge were met.
    EXPECT_GT(used, tried / 5) << H.Name;
    EXPECT_LT(used, tried) << H.Name;
  }
}

}  // namespace

namespace {

// Every particular of a calculation from a kept plane against a calculation
// of its own (no held hull).
void ExpectSameParticulars(TMavaHydrostaticCalc& Got, TMavaHydrostaticCalc& Want) {
  const TMavaHydrostaticsData &a = Got.Data, &b = Want.Data;
  EXPECT_EQ(Got.GetStatus(), Want.GetStatus());
  auto near = [](double X, double Y, double Scale, const char* What) {
    EXPECT_NEAR(X, Y, 1e-10 * std::max(Scale, 1.0)) << What;
  };
  auto point = [&](const T3DCoordinate& X, const T3DCoordinate& Y, const char* What) {
    near(X.X, Y.X, KeptL, What);
    near(X.Y, Y.Y, KeptL, What);
    near(X.Z, Y.Z, KeptL, What);
  };
  const double v = std::fabs(b.MouldedVolume);
  near(a.MouldedVolume, b.MouldedVolume, v, "moulded volume");
  near(a.TotalVolume, b.TotalVolume, v, "total volume");
  near(a.Displacement, b.Displacement, std::fabs(b.Displacement), "displacement");
  point(a.CenterOfBuoyancy, b.CenterOfBuoyancy, "centre of buoyancy");
  point(a.SubmergedMin, b.SubmergedMin, "submerged min");
  point(a.SubmergedMax, b.SubmergedMax, "submerged max");
  point(a.WaterlineMin, b.WaterlineMin, "waterline min");
  point(a.WaterlineMax, b.WaterlineMax, "waterline max");
  near(a.WettedSurface, b.WettedSurface, b.WettedSurface, "wetted surface");
  near(a.WaterPlaneArea, b.WaterPlaneArea, b.WaterPlaneArea, "waterplane area");
  point(a.CenterOfFlotation, b.CenterOfFlotation, "centre of flotation");
  near(a.TransverseInertia, b.TransverseInertia, std::fabs(b.TransverseInertia), "transverse inertia");
  near(a.LongitudinalInertia, b.LongitudinalInertia, std::fabs(b.LongitudinalInertia), "longitudinal inertia");
  near(a.KMt, b.KMt, std::fabs(b.KMt), "KMt");
  near(a.KMl, b.KMl, std::fabs(b.KMl), "KMl");
  near(a.KN, b.KN, KeptL, "KN");
  near(a.MidshipArea, b.MidshipArea, b.MidshipArea, "midship area");
  point(a.MidshipCentroid, b.MidshipCentroid, "midship centroid");
  near(a.LengthWaterline, b.LengthWaterline, KeptL, "waterline length");
  near(a.BeamWaterline, b.BeamWaterline, KeptL, "waterline beam");
  near(a.BlockCoefficient, b.BlockCoefficient, 1.0, "block coefficient");
  near(a.EntranceAngle, b.EntranceAngle, 90.0, "entrance angle");
  near(a.LateralArea, b.LateralArea, b.LateralArea, "lateral area");
  point(a.LateralCentroid, b.LateralCentroid, "lateral centroid");
  ASSERT_EQ(a.SectionalAreas.size(), b.SectionalAreas.size());
  for (std::size_t i = 0; i < a.SectionalAreas.size(); ++i) {
    near(a.SectionalAreas[i].X, b.SectionalAreas[i].X, KeptL, "station");
    near(a.SectionalAreas[i].Y, b.SectionalAreas[i].Y, 10.0, "sectional area");
  }
}

// The upright and equilibrium calculations of a run from a kept plane, at
// heels past 90 degrees and upside down, trimmed both ways, kept on the same
// side and mirrored.
TEST(HullKeptPlanes, CalculationsHeeledPastNinetyAndUpsideDownMatchTheirOwn) {
  struct TCalcCase {
    const char* Name;
    double Heel, Trim, Draft;
    bool OtherSide;
  };
  const TCalcCase cases[] = {
      {"heeled 100, by the head", 100.0, 0.4, 2.0, false},
      {"heeled 135, by the stern, kept mirrored", 135.0, -0.6, 1.0, true},
      {"upside down", 180.0, 0.2, -3.0, false},
      {"upside down, deeper", 180.0, 0.0, -KeptH + 1.0, false},
      {"heeled -150, kept mirrored", -150.0, -0.3, -2.0, true},
  };
  for (const bool Plating : {false, true}) {
    auto M = KeptWigley(true);
    if (Plating) {
      M->ProjectSettings->ShellThicknessMode = 1;
      M->Surface->ActiveLayer->Thickness = 0.012;
    }
    for (const TCalcCase& K : cases) {
      SCOPED_TRACE(testing::Message() << K.Name << (Plating ? ", plated" : ""));
      const std::uint8_t options = TMavaHydrostaticCalc::CoStandard | TMavaHydrostaticCalc::CoSectionalAreas |
                                   TMavaHydrostaticCalc::CoLateralArea;
      TMavaHydrostaticCalc C(M.get(), false);
      TMavaHydrostaticCalc::THeldHull held(C);
      C.KeepPlanes(true);
      C.SetOptions(options);
      C.SetHeel(K.OtherSide ? -K.Heel : K.Heel);
      C.SetTrim(K.Trim);
      C.SetDraft(K.Draft + 0.004);
      TMavaHydrostaticCalc::THullPlaneIntegral sink;
      ASSERT_TRUE(C.IntegrateAtPlane(C.WaterlinePlane(), sink));
      C.SetHeel(K.Heel);
      C.SetDraft(K.Draft);
      C.Calculate();
      EXPECT_EQ(C.KeptPlaneUses, 1u);
      TMavaHydrostaticCalc own(M.get(), false);
      own.SetOptions(options);
      own.SetHeel(K.Heel);
      own.SetTrim(K.Trim);
      own.SetDraft(K.Draft);
      own.Calculate();
      EXPECT_GT(own.Data.MouldedVolume, 0.0);
      ExpectSameParticulars(C, own);
    }
  }
}

}  // namespace

namespace {

// A sweep keeping more planes than the ring holds replaces the oldest: a
// plane near the first kept one is integrated afresh, one near the second
// from what it kept; the same sweep by another object gives the same bits,
// and every plane the fresh integral.
TEST(HullKeptPlanes, TheRingOfKeptPlanesReplacesTheOldestAndRepeats) {
  auto M = KeptWigley(false);
  const std::size_t count = TMavaHydrostaticCalc::KeptPlaneLimit + 1;
  // Heels a degree apart on one side: no plane lies within the band of
  // another or of its mirror image.
  auto sweepPlane = [](std::size_t i) {
    return KeptPlaneThrough(static_cast<double>(i), 0.1, {50.0, 0.0, 3.0});
  };
  std::vector<TMavaHydrostaticCalc::THullPlaneIntegral> runs[2];
  for (auto& Run : runs) {
    TMavaHydrostaticCalc C(M.get(), false);
    TMavaHydrostaticCalc::THeldHull held(C);
    C.KeepPlanes(true);
    TMavaHydrostaticCalc::THullPlaneIntegral out;
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_TRUE(C.IntegrateAtPlane(sweepPlane(i), out));
      Run.push_back(out);
    }
    EXPECT_EQ(C.KeptPlaneUses, 0u);
    // Near the second kept plane, the oldest left, then near the first.
    for (const std::size_t i : {std::size_t{1}, std::size_t{count - 1}, std::size_t{0}}) {
      const T3DPlane p = KeptNeighbour(sweepPlane(i), 0.002);
      const std::uint64_t uses = C.KeptPlaneUses;
      ASSERT_TRUE(C.IntegrateAtPlane(p, out));
      EXPECT_EQ(C.KeptPlaneUses, uses + (i == 0 ? 0u : 1u)) << i;
      ExpectSameIntegral(out, FreshIntegral(*M, p), "near plane " + std::to_string(i));
      Run.push_back(out);
    }
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (std::size_t i = 0; i < runs[0].size(); ++i) {
    EXPECT_EQ(runs[0][i].Moulded, runs[1][i].Moulded) << i;
    EXPECT_EQ(runs[0][i].Moment.Y, runs[1][i].Moment.Y) << i;
    EXPECT_EQ(runs[0][i].Wp[2], runs[1][i].Wp[2]) << i;
  }
  for (std::size_t i = 0; i < count; i += 16)
    ExpectSameIntegral(runs[0][i], FreshIntegral(*M, sweepPlane(i)), "swept plane " + std::to_string(i));
}

// A hull of a symmetric layer and a one-sided one (the bow's faces, on one
// side only): a plane near the mirror image of a kept one is no mirror of
// it and is integrated afresh; leaving the one-sided layer out of the
// hydrostatics and taking it in again between calculations drops what was
// kept with it.
TEST(HullKeptPlanes, AOneSidedLayerKeepsTheMirrorOutAndALayerLeftOutDropsTheKept) {
  auto M = KeptWigley(false);
  TMavaSubdivisionSurface& S = *M->Surface;
  TMavaSubdivisionLayer* bow = S.AddNewLayer();
  for (std::int32_t i = 0; i < S.NumberOfControlFaces(); ++i) {
    TMavaSubdivisionControlFace* F = S.GetControlFace(i);
    double x = 0.0;
    for (std::int32_t k = 0; k < F->NumberOfPoints(); ++k)
      x += static_cast<const TMavaSubdivisionControlPoint*>(F->GetPoint(k))->Coordinate.X / F->NumberOfPoints();
    if (x > 0.75 * KeptL) F->SetLayer(bow);
  }
  bow->SetSymmetric(false);
  S.Rebuild();
  const T3DPlane kept = KeptPlaneThrough(20.0, 0.05, {50.0, 0.0, 3.0});
  T3DPlane mirrored = KeptNeighbour(kept, 0.001);
  mirrored.B = -mirrored.B;
  TMavaHydrostaticCalc C(M.get(), false);
  C.KeepPlanes(true);
  TMavaHydrostaticCalc::THullPlaneIntegral out;
  {
    TMavaHydrostaticCalc::THeldHull held(C);
    ASSERT_TRUE(C.IntegrateAtPlane(kept, out));
    ASSERT_TRUE(C.IntegrateAtPlane(mirrored, out));
    EXPECT_EQ(C.KeptPlaneUses, 0u);
    ExpectSameIntegral(out, FreshIntegral(*M, mirrored), "mirrored with a one-sided layer");
    // On the same side the kept plane serves.
    const T3DPlane same = KeptNeighbour(kept, -0.001);
    ASSERT_TRUE(C.IntegrateAtPlane(same, out));
    EXPECT_EQ(C.KeptPlaneUses, 1u);
    ExpectSameIntegral(out, FreshIntegral(*M, same), "same side with a one-sided layer");
  }
  for (const bool use : {false, true}) {
    SCOPED_TRACE(use ? "the bow taken in again" : "the bow left out");
    bow->SetUseInHydrostatics(use);
    TMavaHydrostaticCalc::THeldHull held(C);
    const std::uint64_t uses = C.KeptPlaneUses;
    const T3DPlane p = KeptNeighbour(kept, use ? 0.003 : 0.002);
    ASSERT_TRUE(C.IntegrateAtPlane(p, out));
    EXPECT_EQ(C.KeptPlaneUses, uses);
    ExpectSameIntegral(out, FreshIntegral(*M, p), "after the change");
  }
}

}  // namespace

namespace {

// A deducted space whose volume below any plane is that of a box 10 m long,
// 4 m wide up to the plane's height over the point (50, 0, 1): the same
// plane gives the same deduction on every path.
class TKeptBoxSpace final : public IMavaDeductedSpace, public IMavaDeductedSpaceCollector {
public:
  TKeptBoxSpace() { InstallDeductedSpaceCollector(this); }
  ~TKeptBoxSpace() override { InstallDeductedSpaceCollector(nullptr); }
  TKeptBoxSpace(const TKeptBoxSpace&) = delete;
  TKeptBoxSpace& operator=(const TKeptBoxSpace&) = delete;
  void VolumeAndCentreAtPlane(const T3DPlane& Plane, double& Volume, T3DCoordinate& Centre) override {
    const double depth = std::clamp(-(Plane.A * 50.0 + Plane.C * 1.0 + Plane.D), 0.0, 3.0);
    Volume = 40.0 * depth;
    Centre = {50.0, 0.0, 1.0 + depth / 2.0};
  }
  void CollectDeductedSpaces(TTavren&, std::vector<IMavaDeductedSpace*>& Spaces) override { Spaces.push_back(this); }
};

// Deducted spaces are taken off after the hull's integral: a calculation
// from a kept plane takes off what its own calculation takes off.
TEST(HullKeptPlanes, ACalculationFromAKeptPlaneTakesOffTheDeductedSpaces) {
  auto M = KeptWigley(false);
  TMavaHydrostaticCalc plain(M.get(), false);
  plain.SetHeel(15.0);
  plain.SetDraft(3.0);
  plain.Calculate();
  TKeptBoxSpace space;
  TMavaHydrostaticCalc C(M.get(), false);
  TMavaHydrostaticCalc::THeldHull held(C);
  C.KeepPlanes(true);
  C.SetOptions(TMavaHydrostaticCalc::CoStandard);
  C.SetHeel(15.0);
  C.SetDraft(3.003);
  TMavaHydrostaticCalc::THullPlaneIntegral sink;
  ASSERT_TRUE(C.IntegrateAtPlane(C.WaterlinePlane(), sink));
  C.SetDraft(3.0);
  C.Calculate();
  EXPECT_EQ(C.KeptPlaneUses, 1u);
  TMavaHydrostaticCalc own(M.get(), false);
  own.SetOptions(TMavaHydrostaticCalc::CoStandard);
  own.SetHeel(15.0);
  own.SetDraft(3.0);
  own.Calculate();
  EXPECT_LT(own.Data.MouldedVolume, plain.Data.MouldedVolume - 50.0);
  ExpectSameParticulars(C, own);
}

}  // namespace

namespace {

// Between two calculations of a run the water's density and the midship
// change, and then a wave comes up: each calculation gives what its own
// gives (the midship section cut again at the new place, nothing kept used
// in the wave).
TEST(HullKeptPlanes, CalculationsAfterTheSettingsChangeOrInAWaveMatchTheirOwn) {
  auto M = KeptWigley(false);
  TMavaHydrostaticCalc C(M.get(), false);
  C.KeepPlanes(true);
  C.SetOptions(TMavaHydrostaticCalc::CoStandard | TMavaHydrostaticCalc::CoSectionalAreas);
  C.SetHeel(-25.0);
  C.SetTrim(0.3);
  {
    TMavaHydrostaticCalc::THeldHull held(C);
    C.SetDraft(2.503);
    TMavaHydrostaticCalc::THullPlaneIntegral sink;
    ASSERT_TRUE(C.IntegrateAtPlane(C.WaterlinePlane(), sink));
  }
  struct TStep {
    const char* Name;
    void (*Apply)(TTavren&, TMavaHydrostaticCalc&);
    bool Kept;
  };
  const TStep steps[] = {
      {"as kept", [](TTavren&, TMavaHydrostaticCalc&) {}, true},
      {"fresh water, midship at 40 m",
       [](TTavren& M, TMavaHydrostaticCalc&) {
         M.ProjectSettings->SetWaterDensity(1.0);
         M.ProjectSettings->SetDefaultMidship(false);
         M.ProjectSettings->SetMidshipLocation(40.0);
       },
       true},
      {"in a wave",
       [](TTavren&, TMavaHydrostaticCalc& E) {
         E.WaveSettings.Active = true;
         E.WaveSettings.WaveLength = KeptL;
         E.WaveSettings.WaveHeight = 2.0;
       },
       false},
  };
  for (const TStep& Step : steps) {
    SCOPED_TRACE(Step.Name);
    Step.Apply(*M, C);
    TMavaHydrostaticCalc::THeldHull held(C);
    const std::uint64_t uses = C.KeptPlaneUses;
    C.SetDraft(2.5);
    C.Calculate();
    EXPECT_EQ(C.KeptPlaneUses, uses + (Step.Kept ? 1u : 0u));
    TMavaHydrostaticCalc own(M.get(), false);
    own.SetOptions(C.GetOptions());
    own.WaveSettings = C.WaveSettings;
    own.SetHeel(-25.0);
    own.SetTrim(0.3);
    own.SetDraft(2.5);
    own.Calculate();
    ExpectSameParticulars(C, own);
  }
}

}  // namespace
