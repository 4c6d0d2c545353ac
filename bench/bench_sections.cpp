// Plane sections of the hull surface (one station, a lines plan, the
// chaining of section segments) and the triangulation of section caps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geometry/MavaPolygon.h"
#include "geometry/MavaSpline.h"
#include "surface/MavaSectionChaining.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// MakeHull and LinesPlanPlanes both use these sizes, so the planes follow the hull when it is
// resized.
constexpr double HullLength = 50.0, HullBeam = 8.0, HullDepth = 5.0;

// Half of a Wigley-like hull: 50 quads along, 40 around the girth from the
// keel (y = 0) to the deck edge, 2,000 control faces, refined to level 3
// (128,000 faces).
std::unique_ptr<TMavaSubdivisionSurface> MakeHull() {
  constexpr int NX = 50, NG = 40;
  auto S = TMavaSubdivisionSurface::Create();
  std::vector<TMavaSubdivisionControlPoint*> P;
  for (int i = 0; i <= NX; ++i)
    for (int k = 0; k <= NG; ++k) {
      const double x = HullLength * i / NX, z = HullDepth * k / NG;
      const double xi = 2 * x / HullLength - 1, zeta = z / HullDepth;
      // The width is a parabola along x and grows with z. Amidships (xi = 0) it runs from 4 * 0.2
      // = 0.8 at k = 0 to 4 + 0.01 at the deck. At both ends the product is zero, and the 0.01
      // keeps the points above k = 0 off the centre plane.
      const double y = 0.5 * HullBeam * (1 - xi * xi) * (1 - (1 - zeta) * (1 - zeta) * 0.8) + (k > 0 ? 0.01 : 0.0);
      P.push_back(S->AddControlPoint({x, y, z}, false));
    }
  // Must match the order of the loops above, where k runs fastest: At(1, 0) is P[41].
  auto At = [&](int i, int k) { return P[i * (NG + 1) + k]; };
  for (int i = 0; i < NX; ++i)
    for (int k = 0; k < NG; ++k)
      S->AddControlFaceFromPoints({At(i, k), At(i + 1, k), At(i + 1, k + 1), At(i, k + 1)}, true, nullptr);
  S->SetBoundaryCreases(1, 1);
  // Each level splits a quad into four: 2,000 * 4^3 = 128,000.
  S->SetSubdivisionLevel(3);
  S->Rebuild();
  return S;
}

// Built on the first call and shared by the benchmarks, which fetch it before their timed loops,
// so its construction is not measured.
TMavaSubdivisionSurface& Hull() {
  static std::unique_ptr<TMavaSubdivisionSurface> S = MakeHull();
  return *S;
}

// The list holds plain pointers that the caller must delete. Clearing it afterwards leaves no
// dangling entries and lets the next pass start empty.
void DestroyCurves(TFasterList<TMavaSpline>& Curves) {
  for (TMavaSpline* C : Curves) delete C;
  Curves.Clear();
}

// The planes of a lines plan: 40 stations, 30 waterlines, 20 buttocks and
// 10 diagonals.
std::vector<T3DPlane> LinesPlanPlanes() {
  std::vector<T3DPlane> Planes;
  // The fourth value is minus the distance along the normal. The half step keeps the planes off
  // the hull's ends: x runs from 0.625 to 49.375.
  for (int i = 0; i < 40; ++i) Planes.push_back({1, 0, 0, -HullLength * (i + 0.5) / 40});
  for (int i = 0; i < 30; ++i) Planes.push_back({0, 0, 1, -HullDepth * (i + 0.5) / 30});
  for (int i = 0; i < 20; ++i) Planes.push_back({0, 1, 0, -0.5 * HullBeam * i / 20});
  for (int i = 0; i < 10; ++i) {
    const double A = 0.2 + 0.1 * i;
    // Every diagonal passes through y = 0 at half the depth, z = 2.5; only its angle changes, from
    // 0.2 to 1.1 radians.
    Planes.push_back({0, std::cos(A), std::sin(A), -0.5 * HullDepth * std::sin(A)});
  }
  return Planes;
}

void BM_HullStation(benchmark::State& State) {
  TMavaSubdivisionSurface& S = Hull();
  TFasterList<TMavaSpline> Curves;
  std::int64_t Points = 0;
  for (auto _ : State) {
    S.IntersectWithPlane({1, 0, 0, -0.37 * HullLength}, false, State.range(0) != 0, Curves, nullptr);
    State.PauseTiming();
    // Reset in each pass, so the counter shows the points of one station and not a running sum.
    Points = 0;
    for (TMavaSpline* C : Curves) Points += C->GetNumberOfPoints();
    DestroyCurves(Curves);
    State.ResumeTiming();
  }
  State.counters["points"] = static_cast<double>(Points);
  State.counters["hull faces"] = S.NumberOfFaces();
}
BENCHMARK(BM_HullStation)->Arg(0)->Arg(1)->ArgName("both sides")->Unit(benchmark::kMillisecond);

void BM_HullLinesPlan(benchmark::State& State) {
  TMavaSubdivisionSurface& S = Hull();
  const std::vector<T3DPlane> Planes = LinesPlanPlanes();
  TFasterList<TMavaSpline> Curves;
  int Count = 0;
  for (auto _ : State) {
    // The curves of all 100 planes gather in one list, which is emptied only after the whole plan
    // is cut.
    for (const T3DPlane& Plane : Planes) S.IntersectWithPlane(Plane, false, false, Curves, nullptr);
    State.PauseTiming();
    Count = Curves.Count();
    DestroyCurves(Curves);
    State.ResumeTiming();
  }
  State.counters["sections"] = static_cast<double>(Planes.size());
  State.counters["curves"] = Count;
}
BENCHMARK(BM_HullLinesPlan)->Unit(benchmark::kMillisecond);

// A ring of S segments across S faces, in random order and direction.
std::vector<TMavaSectionSegment> SegmentRing(int S) {
  std::vector<TMavaSectionSegment> Ring(static_cast<std::size_t>(S));
  auto At = [S](int I) {
    TMavaSectionPoint P;
    // The remainder makes At(S) equal At(0), which closes the ring. The radius grows with S, so
    // neighbouring points stay about 0.006 apart at any size.
    const double A = 2 * M_PI * (I % S) / S;
    P.Coordinate = {std::cos(A) * S * 1e-3, std::sin(A) * S * 1e-3, 0};
    // Segments that meet share the same edge number here. The numbers start at 1, and the offsets
    // below keep the three ranges apart while S is under 10^9.
    P.Edge = static_cast<std::uint64_t>(I % S) + 1;
    P.EdgeStart = P.Edge + 1000000000;
    P.EdgeEnd = P.Edge + 2000000000;
    return P;
  };
  // Seeding with S gives the same shuffled ring on every run.
  std::mt19937 Rng(S);
  for (int I = 0; I < S; ++I) {
    Ring[I] = {At(I), At(I + 1)};
    if (Rng() & 1) std::swap(Ring[I].Start, Ring[I].End);
  }
  std::shuffle(Ring.begin(), Ring.end(), Rng);
  return Ring;
}

void BM_SegmentChaining(benchmark::State& State) {
  const std::vector<TMavaSectionSegment> Ring = SegmentRing(static_cast<int>(State.range(0)));
  TFasterList<TMavaSpline> Curves;
  for (auto _ : State) {
    SegmentsToSplines(Ring, Curves);
    State.PauseTiming();
    DestroyCurves(Curves);
    State.ResumeTiming();
  }
  // Gives the ring size to the N log N fit over 1,000, 10,000 and 100,000 segments.
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_SegmentChaining)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

// A ragged outline of N corners around a circle (concave almost everywhere),
// like the cap of a tank cut from a hull.
std::unique_ptr<TMavaPolygon> RaggedOutline(int N, double Radius, double CX = 0, double CY = 0) {
  std::mt19937 Rng(N);
  std::uniform_real_distribution<double> R(0.7, 1.0);
  auto P = TMavaPolygon::Create();
  for (int I = 0; I < N; ++I) {
    // The angle only increases while the radius varies between 0.7 and 1.0 of Radius, so the
    // outline never crosses itself.
    const double A = 2 * M_PI * I / N, Rho = Radius * R(Rng);
    P->Add({CX + Rho * std::cos(A), CY + Rho * std::sin(A), 0.0});
  }
  return P;
}

void BM_EarClipping(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  auto Outline = RaggedOutline(N, 10);
  for (auto _ : State) {
    // Clears the built flag before each pass, so that no pass starts from an outline still marked
    // as built by the one before.
    Outline->SetBuild(false);
    benchmark::DoNotOptimize(Outline->Triangulate(nullptr, false, PtXY));
  }
  State.counters["triangles"] = Outline->TriangleCount;
}
BENCHMARK(BM_EarClipping)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_EarClippingWithHoles(benchmark::State& State) {
  auto Outline = RaggedOutline(1000, 10);
  std::vector<std::unique_ptr<TMavaPolygon>> Holes;
  TFasterList<TMavaPolygon> List;
  for (int H = 0; H < 4; ++H) {
    // The holes reach at most 3.5 + 1.5 = 5 from the centre, inside the outline's smallest corner
    // radius of 7. Neighbouring centres are about 4.95 apart, more than two radii, so holes do not
    // touch.
    Holes.push_back(RaggedOutline(50, 1.5, 3.5 * std::cos(H * M_PI / 2), 3.5 * std::sin(H * M_PI / 2)));
    // List only borrows the polygons; Holes owns them and must outlive the loop.
    List.Add(Holes.back().get());
  }
  for (auto _ : State) {
    Outline->SetBuild(false);
    benchmark::DoNotOptimize(Outline->Triangulate(&List, false, PtXY));
  }
  State.counters["triangles"] = Outline->TriangleCount;
}
BENCHMARK(BM_EarClippingWithHoles)->Unit(benchmark::kMillisecond);

// Uses the same outline as BM_EarClipping with 1,000 corners, as seed and radius agree, so the two
// times can be compared.
void BM_Tessellation(benchmark::State& State) {
  auto Outline = RaggedOutline(1000, 10);
  for (auto _ : State) {
    Outline->SetBuild(false);
    benchmark::DoNotOptimize(Outline->Tessellate());
  }
}
BENCHMARK(BM_Tessellation)->Unit(benchmark::kMillisecond);

}  // namespace
