// Plane sections and the triangulation of section caps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "geometry/MavaPolygon.h"

namespace {

// A ragged outline of N corners around a circle (concave almost everywhere),
// like the cap of a tank cut from a hull.
std::unique_ptr<TMavaPolygon> RaggedOutline(int N, double Radius, double CX = 0, double CY = 0) {
  std::mt19937 Rng(N);
  std::uniform_real_distribution<double> R(0.7, 1.0);
  auto P = TMavaPolygon::Create();
  for (int I = 0; I < N; ++I) {
    const double A = 2 * M_PI * I / N, Rho = Radius * R(Rng);
    P->Add({CX + Rho * std::cos(A), CY + Rho * std::sin(A), 0.0});
  }
  return P;
}

void BM_EarClipping(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  auto Outline = RaggedOutline(N, 10);
  for (auto _ : State) {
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
    Holes.push_back(RaggedOutline(50, 1.5, 3.5 * std::cos(H * M_PI / 2), 3.5 * std::sin(H * M_PI / 2)));
    List.Add(Holes.back().get());
  }
  for (auto _ : State) {
    Outline->SetBuild(false);
    benchmark::DoNotOptimize(Outline->Triangulate(&List, false, PtXY));
  }
  State.counters["triangles"] = Outline->TriangleCount;
}
BENCHMARK(BM_EarClippingWithHoles)->Unit(benchmark::kMillisecond);

void BM_Tessellation(benchmark::State& State) {
  auto Outline = RaggedOutline(1000, 10);
  for (auto _ : State) {
    Outline->SetBuild(false);
    benchmark::DoNotOptimize(Outline->Tessellate());
  }
}
BENCHMARK(BM_Tessellation)->Unit(benchmark::kMillisecond);

}  // namespace
