// A whole lines plan in one call must give, plane by plane, exactly the
// curves of the single-plane section: same curves, same points bit for bit,
// same knuckles, same order. Checked on a smooth Wigley-like hull (stations,
// waterlines and buttocks through rows of refined vertices, diagonals, both
// sides, the centre plane) and on a creased half box (planes along creases
// and through faces).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/MavaSpline.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double HullLength = 20.0, HullBeam = 4.0, HullDepth = 3.0;

void Destroy(TFasterList<TMavaSpline>& Curves) {
  for (TMavaSpline* C : Curves) delete C;
  Curves.Clear();
}

// Owns the curves of both roads, also when an assertion leaves early.
struct TOwned {
  std::vector<TFasterList<TMavaSpline>> All;
  TFasterList<TMavaSpline> One;
  ~TOwned() {
    for (TFasterList<TMavaSpline>& L : All) Destroy(L);
    Destroy(One);
  }
};

// Half of a Wigley-like hull, keel at y = 0 in the centre plane, in one
// symmetric layer; NX x NG control quads refined to Level.
std::unique_ptr<TMavaSubdivisionSurface> WigleyHull(int NX, int NG, int Level) {
  auto S = TMavaSubdivisionSurface::Create();
  std::vector<TMavaSubdivisionControlPoint*> P;
  for (int i = 0; i <= NX; ++i)
    for (int k = 0; k <= NG; ++k) {
      const double x = HullLength * i / NX, z = HullDepth * k / NG;
      const double xi = 2 * x / HullLength - 1, zeta = z / HullDepth;
      const double y = 0.5 * HullBeam * (1 - xi * xi) * (1 - (1 - zeta) * (1 - zeta) * 0.8) + (k > 0 ? 0.01 : 0.0);
      P.push_back(S->AddControlPoint({x, y, z}, false));
    }
  auto At = [&](int i, int k) { return P[i * (NG + 1) + k]; };
  for (int i = 0; i < NX; ++i)
    for (int k = 0; k < NG; ++k)
      S->AddControlFaceFromPoints({At(i, k), At(i + 1, k), At(i + 1, k + 1), At(i, k + 1)}, true, nullptr);
  S->SetBoundaryCreases(1, 1);
  S->ActiveLayer->SetSymmetric(true);
  S->SetSubdivisionLevel(static_cast<std::uint8_t>(Level));
  S->Rebuild();
  return S;
}

// Half a box 0..8 x 0..1.5 x 0..2 in creased quads (as the section tests use).
std::unique_ptr<TMavaSubdivisionSurface> CreasedHalfBox() {
  auto S = TMavaSubdivisionSurface::Create();
  const double L = 8, B = 1.5, D = 2;
  auto Quad = [&](T3DCoordinate A, T3DCoordinate Bq, T3DCoordinate C, T3DCoordinate E) {
    std::vector<TMavaSubdivisionControlPoint*> Q;
    for (const T3DCoordinate& X : {A, Bq, C, E}) Q.push_back(S->AddControlPoint(X, true));
    S->AddControlFaceFromPoints(Q, true, S->ActiveLayer);
  };
  for (int i = 0; i < 8; ++i) {
    Quad({i * 1.0, 0, 0}, {i * 1.0, B, 0}, {i + 1.0, B, 0}, {i + 1.0, 0, 0});
    Quad({i * 1.0, 0, D}, {i + 1.0, 0, D}, {i + 1.0, B, D}, {i * 1.0, B, D});
    Quad({i * 1.0, B, 0}, {i * 1.0, B, D}, {i + 1.0, B, D}, {i + 1.0, B, 0});
  }
  Quad({0, 0, 0}, {0, 0, D}, {0, B, D}, {0, B, 0});
  Quad({L, 0, 0}, {L, B, 0}, {L, B, D}, {L, 0, D});
  for (TMavaSubdivisionControlEdge* E : S->ControlEdges) {
    const T3DCoordinate A = E->StartPoint->GetCoordinate(), C = E->EndPoint->GetCoordinate();
    const int Sides = ((A.X == 0 || A.X == L) && A.X == C.X) + (A.Y == B && C.Y == B) + ((A.Z == 0 || A.Z == D) && A.Z == C.Z);
    if (Sides >= 2) E->SetCrease(true);
  }
  S->ActiveLayer->SetSymmetric(true);
  S->SetSubdivisionLevel(2);
  S->Rebuild();
  return S;
}

void ExpectSameSections(TMavaSubdivisionSurface& S, const std::vector<T3DPlane>& Planes, bool BothSides) {
  TOwned Owned;
  std::vector<TFasterList<TMavaSpline>>& All = Owned.All;
  S.IntersectWithPlanes(Planes, false, BothSides, All, nullptr);
  ASSERT_EQ(All.size(), Planes.size());
  int Found = 0;
  for (std::size_t i = 0; i < Planes.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "plane " << i << ": " << Planes[i].A << " " << Planes[i].B << " "
                                    << Planes[i].C << " " << Planes[i].D);
    TFasterList<TMavaSpline>& One = Owned.One;
    S.IntersectWithPlane(Planes[i], false, BothSides, One, nullptr);
    ASSERT_EQ(All[i].Count(), One.Count());
    for (int c = 0; c < One.Count(); ++c) {
      const TMavaSpline &X = *All[i].Items(c), &Y = *One.Items(c);
      ASSERT_EQ(X.GetNumberOfPoints(), Y.GetNumberOfPoints()) << "curve " << c;
      for (int k = 0; k < Y.GetNumberOfPoints(); ++k) {
        const T3DCoordinate P = X.GetPoint(k), Q = Y.GetPoint(k);
        EXPECT_TRUE(P.X == Q.X && P.Y == Q.Y && P.Z == Q.Z) << "curve " << c << " point " << k;
        EXPECT_EQ(X.FGetKnuckle(k), Y.FGetKnuckle(k)) << "curve " << c << " point " << k;
      }
    }
    Found += One.Count();
    Destroy(One);
    Destroy(All[i]);
  }
  EXPECT_GT(Found, 0);
}

std::vector<T3DPlane> LinesPlan(double Length, double Depth, double HalfBeam, int Stations, int Waterlines,
                                int Buttocks, int Diagonals) {
  std::vector<T3DPlane> Planes;
  for (int i = 0; i <= Stations; ++i) Planes.push_back({1, 0, 0, -Length * i / Stations});
  for (int i = 0; i <= Waterlines; ++i) Planes.push_back({0, 0, 1, -Depth * i / Waterlines});
  for (int i = 0; i <= Buttocks; ++i) Planes.push_back({0, 1, 0, -HalfBeam * i / Buttocks});
  for (int i = 0; i < Diagonals; ++i) {
    const double A = 0.2 + 0.1 * i;
    Planes.push_back({0, std::cos(A), std::sin(A), -0.5 * Depth * std::sin(A)});
  }
  // The same diagonal twice, the centre plane turned round, a plane off the hull.
  Planes.push_back(Planes.back());
  Planes.push_back({0, -1, 0, 0});
  Planes.push_back({1, 0, 0, -2 * Length});
  return Planes;
}

}  // namespace

TEST(LinesPlan, WigleyHullEqualsSingleSections) {
  // 10 x 6 control quads at level 3: refined rows at every 1/8 of a control
  // spacing, so the planes at i/Stations of the length hit rows of vertices.
  auto S = WigleyHull(10, 6, 3);
  const std::vector<T3DPlane> Planes = LinesPlan(HullLength, HullDepth, 0.5 * HullBeam, 40, 24, 8, 6);
  ExpectSameSections(*S, Planes, false);
  ExpectSameSections(*S, Planes, true);
}

TEST(LinesPlan, CreasedBoxEqualsSingleSections) {
  auto S = CreasedHalfBox();
  std::vector<T3DPlane> Planes = LinesPlan(8, 2, 1.5, 16, 8, 6, 3);
  // Along the bottom crease at y = 1.5 only, and through the deck and the
  // side; the deck again within the tolerance of the walk (both planes take
  // its edges whole, face by face in turn).
  Planes.push_back({0, -1, 1, 1.5});
  Planes.push_back({0, 0, 1, -2});
  Planes.push_back({0, 0, 1, -2 - 5e-6});
  Planes.push_back({0, 1, 0, -1.5});
  ExpectSameSections(*S, Planes, false);
  ExpectSameSections(*S, Planes, true);
}

TEST(LinesPlan, PlanesBesideRowsEqualSingleSections) {
  // Stations, waterlines and buttocks beside the rows of refined vertices:
  // within the walk's tolerance of a row (its points taken as the plane's),
  // just outside it (crossings next to the vertices), and clear of it, so
  // that sections of crossing segments, of segments along net lines and of
  // both meet the chaining's shortcuts and their fall-backs.
  auto S = WigleyHull(10, 6, 3);
  std::vector<T3DPlane> Planes;
  for (const double Offset : {-1e-6, 3e-6, -2e-5, 2e-5, 1e-3, 0.37})
    for (int i = 1; i < 8; ++i) {
      Planes.push_back({1, 0, 0, -(HullLength * i / 8 + Offset)});
      Planes.push_back({0, 0, 1, -(HullDepth * i / 8 + Offset * 0.1)});
      Planes.push_back({0, 1, 0, -(0.1 * HullBeam * i / 8 + Offset * 0.1)});
    }
  ExpectSameSections(*S, Planes, false);
  ExpectSameSections(*S, Planes, true);
}

TEST(LinesPlan, EmptyAndUnbuilt) {
  auto S = WigleyHull(4, 3, 1);
  std::vector<TFasterList<TMavaSpline>> All(2);
  S->IntersectWithPlanes({}, false, false, All, nullptr);
  EXPECT_TRUE(All.empty());
  // A changed net leaves the surface unbuilt: the call rebuilds it first.
  S->SetBuild(false);
  ExpectSameSections(*S, {{1, 0, 0, -5}, {0, 0, 1, -1}}, false);
  // Moving a control point drops the refined mesh and with it the flat
  // arrays the previous call kept: the sections follow the new shape.
  TMavaSubdivisionControlPoint* Moved = S->ControlPoints.Items(7);
  Moved->SetCoordinate(AddPoints(Moved->GetCoordinate(), {0.3, 0.5, 0.2}));
  ExpectSameSections(*S, {{1, 0, 0, -5}, {0, 0, 1, -1}, {0, 1, 0, -1}}, false);
}
