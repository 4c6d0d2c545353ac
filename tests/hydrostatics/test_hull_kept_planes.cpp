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
