// Plane intersections of the hull surface. The test hull is half of a box
// whose edges are all creased: its refined surface is the box itself, so
// every station, waterline and buttock has an exact, known shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/MavaSpline.h"
#include "support/HullFixtures.h"
#include "support/ModelFixtures.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double L = 8.0, HalfB = 1.5, D = 2.0;

struct TCurves {
  TFasterList<TMavaSpline> List;
  ~TCurves() {
    for (TMavaSpline* C : List) delete C;
  }
  const TMavaSpline& operator[](int I) const { return *List.Items(I); }
  int Count() const { return List.Count(); }
};

bool IsBoxSide(double V, double A, double B) { return V == A || V == B; }

// Half a closed box, 0 <= x <= L, 0 <= y <= HalfB, 0 <= z <= D, open at the
// centre plane, in one symmetric layer: bottom, side, deck and both ends in
// quads of 1 x 0.5 x 0.5. Edges where two sides of the box meet are creased;
// the open edges in the centre plane become boundary creases.
std::unique_ptr<TMavaSubdivisionSurface> BoxHull(int Level = 2) {
  auto S = TMavaSubdivisionSurface::Create();
  const int NX = 8, NY = 3, NZ = 4;
  const double DX = L / NX, DY = HalfB / NY, DZ = D / NZ;
  auto Quad = [&](T3DCoordinate A, T3DCoordinate B, T3DCoordinate C, T3DCoordinate E) {
    std::vector<TMavaSubdivisionControlPoint*> P;
    for (const T3DCoordinate& Q : {A, B, C, E}) P.push_back(S->AddControlPoint(Q, true));
    S->AddControlFaceFromPoints(P, true, S->ActiveLayer);
  };
  for (int i = 0; i < NX; ++i)
    for (int j = 0; j < NY; ++j) {
      Quad({i * DX, j * DY, 0}, {i * DX, (j + 1) * DY, 0}, {(i + 1) * DX, (j + 1) * DY, 0}, {(i + 1) * DX, j * DY, 0});
      Quad({i * DX, j * DY, D}, {(i + 1) * DX, j * DY, D}, {(i + 1) * DX, (j + 1) * DY, D}, {i * DX, (j + 1) * DY, D});
    }
  for (int i = 0; i < NX; ++i)
    for (int k = 0; k < NZ; ++k)
      Quad({i * DX, HalfB, k * DZ}, {i * DX, HalfB, (k + 1) * DZ}, {(i + 1) * DX, HalfB, (k + 1) * DZ},
           {(i + 1) * DX, HalfB, k * DZ});
  for (int j = 0; j < NY; ++j)
    for (int k = 0; k < NZ; ++k) {
      Quad({0, j * DY, k * DZ}, {0, j * DY, (k + 1) * DZ}, {0, (j + 1) * DY, (k + 1) * DZ}, {0, (j + 1) * DY, k * DZ});
      Quad({L, j * DY, k * DZ}, {L, (j + 1) * DY, k * DZ}, {L, (j + 1) * DY, (k + 1) * DZ}, {L, j * DY, (k + 1) * DZ});
    }
  for (TMavaSubdivisionControlEdge* E : S->ControlEdges) {
    const T3DCoordinate A = E->StartPoint->GetCoordinate(), B = E->EndPoint->GetCoordinate();
    // Both ends on the same two sides of the box.
    const int Sides = (IsBoxSide(A.X, 0, L) && A.X == B.X) + (A.Y == HalfB && B.Y == HalfB) +
                      (IsBoxSide(A.Z, 0, D) && A.Z == B.Z);
    if (Sides >= 2) E->SetCrease(true);
  }
  S->ActiveLayer->SetSymmetric(true);
  S->SetSubdivisionLevel(static_cast<std::uint8_t>(Level));
  S->Rebuild();
  return S;
}

// Whether P lies on the outline of the rectangle Lo..Hi (two coordinates).
bool OnRectangle(double U, double V, double U0, double U1, double V0, double V1) {
  const double Tol = 1e-12;
  const bool InU = U > U0 - Tol && U < U1 + Tol, InV = V > V0 - Tol && V < V1 + Tol;
  return InU && InV && (std::fabs(U - U0) < Tol || std::fabs(U - U1) < Tol || std::fabs(V - V0) < Tol ||
                        std::fabs(V - V1) < Tol);
}

bool IsCorner(double U, double V, std::initializer_list<std::pair<double, double>> Corners) {
  for (const auto& [CU, CV] : Corners)
    if (std::fabs(U - CU) < 1e-12 && std::fabs(V - CV) < 1e-12) return true;
  return false;
}

TEST(HullSections, StationOfTheBoxIsItsHalfSectionWithKnucklesAtTheCorners) {
  auto Hull = BoxHull();
  TCurves Out;
  ASSERT_TRUE(Hull->IntersectWithPlane({1, 0, 0, -3.3}, false, false, Out.List, nullptr));
  ASSERT_EQ(Out.Count(), 1);
  const TMavaSpline& C = Out[0];
  bool SawCorner[2] = {false, false};
  for (int I = 0; I < C.GetNumberOfPoints(); ++I) {
    const T3DCoordinate P = C.GetPoint(I);
    EXPECT_NEAR(P.X, 3.3, 1e-12);
    EXPECT_TRUE(OnRectangle(P.Y, P.Z, 0, HalfB, 0, D)) << P.Y << ", " << P.Z;
    EXPECT_GE(P.Y, -1e-12);
    const bool Corner = IsCorner(P.Y, P.Z, {{HalfB, 0}, {HalfB, D}});
    if (Corner) SawCorner[P.Z > 1] = true;
    // The ends lie on the open centre-plane edges, which are creases too.
    const bool End = I == 0 || I == C.GetNumberOfPoints() - 1;
    EXPECT_EQ(C.FGetKnuckle(I), Corner || End) << I << ": " << P.Y << ", " << P.Z;
  }
  EXPECT_TRUE(SawCorner[0] && SawCorner[1]);
  EXPECT_NEAR(std::fabs(C.GetPoint(0).Z - C.GetPoint(C.GetNumberOfPoints() - 1).Z), D, 1e-12);
}

TEST(HullSections, BothSidesGivesTheWholeRectangle) {
  auto Hull = BoxHull();
  TCurves Out;
  ASSERT_TRUE(Hull->IntersectWithPlane({1, 0, 0, -5.1}, false, true, Out.List, nullptr));
  ASSERT_EQ(Out.Count(), 1);
  const TMavaSpline& C = Out[0];
  const int N = C.GetNumberOfPoints();
  EXPECT_LT(Distance3D(C.GetPoint(0), C.GetPoint(N - 1)), 1e-12);  // closed
  double MinY = 0, MaxY = 0;
  int Corners = 0;
  for (int I = 0; I < N - 1; ++I) {
    const T3DCoordinate P = C.GetPoint(I);
    EXPECT_TRUE(OnRectangle(P.Y, P.Z, -HalfB, HalfB, 0, D)) << P.Y << ", " << P.Z;
    MinY = std::min(MinY, P.Y);
    MaxY = std::max(MaxY, P.Y);
    if (IsCorner(P.Y, P.Z, {{HalfB, 0}, {HalfB, D}, {-HalfB, 0}, {-HalfB, D}})) {
      ++Corners;
      EXPECT_TRUE(C.FGetKnuckle(I));
    }
  }
  EXPECT_EQ(Corners, 4);
  EXPECT_NEAR(MinY, -HalfB, 1e-12);
  EXPECT_NEAR(MaxY, HalfB, 1e-12);
  // A layer that is not symmetric has no mirror image.
  Hull->ActiveLayer->SetSymmetric(false);
  TCurves Half;
  ASSERT_TRUE(Hull->IntersectWithPlane({1, 0, 0, -5.1}, false, true, Half.List, nullptr));
  ASSERT_EQ(Half.Count(), 1);
  for (int I = 0; I < Half[0].GetNumberOfPoints(); ++I) EXPECT_GE(Half[0].GetPoint(I).Y, 0.0);
}

TEST(HullSections, WaterlineThroughARowOfVerticesTakesTheVertices) {
  // At level 2 the side is refined in steps of 0.125 in z, so z = 1 runs along
  // refined vertices and edges.
  auto Hull = BoxHull();
  TCurves Out;
  ASSERT_TRUE(Hull->IntersectWithPlane({0, 0, 1, -1}, false, false, Out.List, nullptr));
  ASSERT_EQ(Out.Count(), 1);
  const TMavaSpline& C = Out[0];
  int Corners = 0;
  for (int I = 0; I < C.GetNumberOfPoints(); ++I) {
    const T3DCoordinate P = C.GetPoint(I);
    EXPECT_EQ(P.Z, 1.0);
    EXPECT_TRUE(OnRectangle(P.X, P.Y, 0, L, 0, HalfB)) << P.X << ", " << P.Y;
    // Every point is a refined vertex: x and y on the grid of 0.125.
    EXPECT_EQ(std::fmod(P.X, 0.125), 0.0);
    EXPECT_EQ(std::fmod(P.Y, 0.125), 0.0);
    const bool Corner = IsCorner(P.X, P.Y, {{0, HalfB}, {L, HalfB}});
    Corners += Corner;
    const bool End = P.Y == 0;  // on the open centre-plane edge
    EXPECT_EQ(C.FGetKnuckle(I), Corner || End) << P.X << ", " << P.Y;
  }
  EXPECT_EQ(Corners, 2);
  EXPECT_EQ(C.GetNumberOfPoints(), 12 + 32 + 12 + 1);  // refined steps: 0.125 across the ends, 0.25 along
}

TEST(HullSections, CentrePlaneButtockHasYExactlyZero) {
  auto Hull = BoxHull();
  TCurves Out;
  ASSERT_TRUE(Hull->IntersectWithPlane({0, 1, 0, 0}, false, false, Out.List, nullptr));
  ASSERT_EQ(Out.Count(), 1);
  const TMavaSpline& C = Out[0];
  const int N = C.GetNumberOfPoints();
  EXPECT_LT(Distance3D(C.GetPoint(0), C.GetPoint(N - 1)), 1e-12);
  int Corners = 0;
  for (int I = 0; I < N; ++I) {
    const T3DCoordinate P = C.GetPoint(I);
    EXPECT_EQ(P.Y, 0.0);
    EXPECT_TRUE(OnRectangle(P.X, P.Z, 0, L, 0, D)) << P.X << ", " << P.Z;
    if (I < N - 1 && IsCorner(P.X, P.Z, {{0, 0}, {L, 0}, {L, D}, {0, D}})) {
      ++Corners;
      EXPECT_TRUE(C.FGetKnuckle(I));
    }
  }
  EXPECT_EQ(Corners, 4);
  // The same plane given with the opposite normal.
  TCurves Flipped;
  ASSERT_TRUE(Hull->IntersectWithPlane({0, -1, 0, 0}, false, false, Flipped.List, nullptr));
  for (int I = 0; I < Flipped[0].GetNumberOfPoints(); ++I) EXPECT_EQ(Flipped[0].GetPoint(I).Y, 0.0);
}

TEST(HullSections, PlaneAlongACreaseTakesTheEdgeOnce) {
  // -y + z + 1.5 = 0 touches the box only along the crease y = 1.5, z = 0;
  // the whole box lies on its positive side.
  auto Hull = BoxHull();
  TCurves Out;
  ASSERT_TRUE(Hull->IntersectWithPlane({0, -1, 1, 1.5}, false, false, Out.List, nullptr));
  ASSERT_EQ(Out.Count(), 1);
  const TMavaSpline& C = Out[0];
  ASSERT_EQ(C.GetNumberOfPoints(), 33);  // 8 control edges, 4 refined edges each
  for (int I = 0; I < 33; ++I) {
    const T3DCoordinate P = C.GetPoint(I);
    EXPECT_EQ(P.Y, HalfB);
    EXPECT_EQ(P.Z, 0.0);
    EXPECT_EQ(C.FGetKnuckle(I), P.X == 0 || P.X == L) << P.X;
  }
}

TEST(HullSections, MissingPlanesAndEarlierCurves) {
  auto Hull = BoxHull();
  TCurves Out;
  auto Earlier = TMavaSpline::Create();
  Earlier->Add({3.3, 0, 0});
  Earlier->Add({3.3, -1, 0});
  Out.List.Add(Earlier.release());
  EXPECT_FALSE(Hull->IntersectWithPlane({1, 0, 0, -20}, false, true, Out.List, nullptr));
  EXPECT_EQ(Out.Count(), 1);
  // A later station in the same list: the earlier curve is neither welded
  // onto it nor dropped, although an end of it touches the new one.
  ASSERT_TRUE(Hull->IntersectWithPlane({1, 0, 0, -3.3}, false, false, Out.List, nullptr));
  ASSERT_EQ(Out.Count(), 2);
  EXPECT_EQ(Out[0].GetNumberOfPoints(), 2);
  // Layers not used for intersections are not cut.
  Hull->ActiveLayer->SetUseForIntersections(false);
  EXPECT_FALSE(Hull->IntersectWithPlane({1, 0, 0, -3.3}, false, false, Out.List, nullptr));
  EXPECT_TRUE(Hull->IntersectWithPlane({1, 0, 0, -3.3}, true, false, Out.List, nullptr));
  EXPECT_EQ(Out.Count(), 3);
}

// A wave that raises the water by a fixed height everywhere.
class TFlatWave : public IMavaWaveSettings {
public:
  double Height = 0.25;
  bool Valid = true;
  bool IsValid() const override { return Valid; }
  bool IsAttached() const override { return true; }
  void WaveBounds(const T3DCoordinate& N, T3DCoordinate& Min, T3DCoordinate& Max) const override {
    Min = AddPoints(Min, ScalePoint(-std::fabs(Height), {1, 1, 1}));
    Max = AddPoints(Max, ScalePoint(std::fabs(Height), {1, 1, 1}));
  }
  void TransformPoint(T3DCoordinate& Result, const T3DCoordinate&, const T3DCoordinate& Direction) const override {
    Result = ScalePoint(-Height, Direction);
  }
  void WaveTransform(const T3DCoordinate&, T3DCoordinate&, T3DCoordinate&, T3DCoordinate&, T3DCoordinate& O1,
                     T3DCoordinate& O2, T3DCoordinate& O3) const override {
    O1 = O2 = O3 = {};
  }
};

TEST(HullSections, WaveMovesTheWaterline) {
  auto Hull = BoxHull();
  TFlatWave Wave;
  TCurves Out;
  ASSERT_TRUE(Hull->IntersectWithPlane({0, 0, 1, -1.1}, true, false, Out.List, &Wave));
  ASSERT_EQ(Out.Count(), 1);
  for (int I = 0; I < Out[0].GetNumberOfPoints(); ++I) EXPECT_NEAR(Out[0].GetPoint(I).Z, 1.35, 1e-12);
  Wave.Valid = false;
  TCurves Calm;
  ASSERT_TRUE(Hull->IntersectWithPlane({0, 0, 1, -1.1}, true, false, Calm.List, &Wave));
  for (int I = 0; I < Calm[0].GetNumberOfPoints(); ++I) EXPECT_NEAR(Calm[0].GetPoint(I).Z, 1.1, 1e-12);
}

// A sinusoidal wave, a cos(2 pi (x - crest) / length), with its crest and
// length for the strips along it.
class TSineWave : public IMavaWaveSettings {
public:
  double Crest = 30.0, Length = 75.0, Amplitude = 1.5;
  double Elevation(double X) const { return Amplitude * std::cos(2 * std::numbers::pi * (X - Crest) / Length); }
  bool IsValid() const override { return true; }
  bool IsAttached() const override { return true; }
  void WaveBounds(const T3DCoordinate&, T3DCoordinate& Min, T3DCoordinate& Max) const override {
    Min = AddPoints(Min, ScalePoint(-Amplitude, {1, 1, 1}));
    Max = AddPoints(Max, ScalePoint(Amplitude, {1, 1, 1}));
  }
  void TransformPoint(T3DCoordinate& Result, const T3DCoordinate& P, const T3DCoordinate& Direction) const override {
    Result = ScalePoint(-Elevation(P.X), Direction);
  }
  void WaveTransform(const T3DCoordinate&, T3DCoordinate&, T3DCoordinate&, T3DCoordinate&, T3DCoordinate& O1,
                     T3DCoordinate& O2, T3DCoordinate& O3) const override {
    O1 = O2 = O3 = {};
  }
  bool CrestAndLength(double& C, double& L) const override {
    C = Crest;
    L = Length;
    return true;
  }
};

// Level 1 cuts the barge's 100 m side into two faces of 50 m, two thirds of
// the wave: the waterline must follow the wave across each face (a chord
// from x 0 to 50 cut through the crest at 30).
TEST(HullSections, WaterlineInAWaveFollowsItAcrossLongFaces) {
  auto M = OpenBoxBarge(100.0, 20.0, 10.0);
  TMavaSubdivisionSurface& S = *M->Surface;
  const double T = 5.0;
  struct Case {
    double Crest;
    bool BothSides;
  } Cases[] = {{30.0, false}, {30.0, true}, {50.0, false}, {-12.5, true}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(testing::Message() << "crest " << K.Crest << (K.BothSides ? ", both sides" : ""));
    TSineWave Wave;
    Wave.Crest = K.Crest;
    TCurves Out;
    ASSERT_TRUE(S.IntersectWithPlane({0, 0, 1, -T}, true, K.BothSides, Out.List, &Wave));
    ASSERT_EQ(Out.Count(), 1);  // the pieces inside faces chain up with the rest
    const TMavaSpline& C = Out[0];
    // Crests and troughs along the side: at the crest plus each half length.
    std::vector<double> Extremes;
    for (int H = -4; H <= 4; ++H)
      if (const double X = K.Crest + H * Wave.Length / 2; X > 1e-6 && X < 100.0 - 1e-6) Extremes.push_back(X);
    ASSERT_GE(Extremes.size(), 2u);
    std::vector<int> Found(Extremes.size(), 0);
    double LastSideX = -1.0, WidestGap = 0.0;
    for (int I = 0; I < C.GetNumberOfPoints(); ++I) {
      const T3DCoordinate P = C.GetPoint(I);
      EXPECT_NEAR(P.Z, T + Wave.Elevation(P.X), 1e-3) << "at x " << P.X << ", y " << P.Y;
      if (std::fabs(P.Y) < 10.0 - 1e-9 || P.Y < 0) continue;  // the ends, or the mirrored side
      for (std::size_t E = 0; E < Extremes.size(); ++E)
        if (std::fabs(P.X - Extremes[E]) < 1e-9) ++Found[E];
      if (LastSideX >= 0) WidestGap = std::max(WidestGap, std::fabs(P.X - LastSideX));
      LastSideX = P.X;
    }
    for (std::size_t E = 0; E < Extremes.size(); ++E) EXPECT_EQ(Found[E], 1) << "no point at x " << Extremes[E];
    // Points at least every 64th of the wave length along the side.
    EXPECT_LE(WidestGap, Wave.Length / 64 + 1e-9);
  }
  // Still water (and a wave that gives no crest and length) keeps the
  // waterline of the faces' edges: the side's points at the face corners.
  TFlatWave Flat;
  for (const IMavaWaveSettings* W : {static_cast<const IMavaWaveSettings*>(nullptr),
                                     static_cast<const IMavaWaveSettings*>(&Flat)}) {
    TCurves Still;
    ASSERT_TRUE(S.IntersectWithPlane({0, 0, 1, -T}, true, false, Still.List, W));
    ASSERT_EQ(Still.Count(), 1);
    ASSERT_EQ(Still[0].GetNumberOfPoints(), 7);
    for (int I = 0; I < 7; ++I) {
      const T3DCoordinate P = Still[0].GetPoint(I);
      EXPECT_EQ(P.Z, T + (W ? Flat.Height : 0.0));
      EXPECT_TRUE(P.X == 0.0 || P.X == 50.0 || P.X == 100.0) << P.X;
    }
  }
}

TEST(HullSections, CreaseEdgeChainsRunFromCornerToCorner) {
  auto Hull = BoxHull(1);
  std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>> Lists;
  Hull->CreaseEdgeChains(Lists);
  // Twelve edges of the half box: eight where two sides meet, four in the
  // open centre plane.
  ASSERT_EQ(Lists.size(), 12u);
  for (const auto& Chain : Lists) {
    ASSERT_GE(Chain->Count(), 2);
    EXPECT_EQ(Chain->Items(0)->VertexType, SvCorner);
    EXPECT_EQ(Chain->Items(Chain->Count() - 1)->VertexType, SvCorner);
    for (int I = 1; I + 1 < Chain->Count(); ++I) EXPECT_EQ(Chain->Items(I)->VertexType, SvCrease);
    // Consecutive points are joined by an edge.
    for (int I = 1; I < Chain->Count(); ++I) EXPECT_NE(Hull->EdgeExists(Chain->Items(I - 1), Chain->Items(I)), nullptr);
  }
}

TEST(HullSections, EdgesToChainsOrdersScrambledRuns) {
  auto S = TMavaSubdivisionSurface::Create();
  const auto G = AddQuadGrid(*S, 6, 2);  // points (i, j) at G[j * 7 + i]
  std::vector<TMavaSubdivisionEdge*> Run;
  for (int j : {0, 2})
    for (int i = 0; i < 6; ++i) Run.push_back(S->EdgeExists(G[j * 7 + i], G[j * 7 + i + 1]));
  std::mt19937 Rng(4);
  std::shuffle(Run.begin(), Run.end(), Rng);
  for (std::size_t K = 0; K < Run.size(); K += 3) Run[K]->SwapPoints();
  TFasterList<TMavaSubdivisionEdge> Edges;
  for (TMavaSubdivisionEdge* E : Run) Edges.Add(E);
  std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>> Chains;
  S->EdgesToChains(Edges, Chains);
  EXPECT_EQ(Edges.Count(), 0);
  ASSERT_EQ(Chains.size(), 2u);
  for (const auto& Chain : Chains) {
    ASSERT_EQ(Chain->Count(), 7);
    const double Y = Chain->Items(0)->GetCoordinate().Y;
    const double Step = Chain->Items(1)->GetCoordinate().X - Chain->Items(0)->GetCoordinate().X;
    EXPECT_EQ(std::fabs(Step), 1.0);
    for (int I = 1; I < 7; ++I) {
      EXPECT_EQ(Chain->Items(I)->GetCoordinate().Y, Y);
      EXPECT_EQ(Chain->Items(I)->GetCoordinate().X - Chain->Items(I - 1)->GetCoordinate().X, Step);
    }
  }
  // The edges now run head to tail.
  TFasterList<TMavaSubdivisionEdge> Chain;
  for (int i = 5; i >= 0; --i) Chain.Add(S->EdgeExists(G[i], G[i + 1]));
  S->OrientEdgeChain(Chain);
  for (int I = 1; I < Chain.Count(); ++I) EXPECT_EQ(Chain.Items(I - 1)->EndPoint, Chain.Items(I)->StartPoint);
  TFasterList<TMavaSubdivisionEdge> Empty;
  EXPECT_EQ(S->PointsOfEdgeChain(Empty), nullptr);
}

}  // namespace
