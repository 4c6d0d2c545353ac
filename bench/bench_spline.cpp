// Spline speed: evaluation along a long spline and building many short ones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/MavaSpline.h"

namespace {

std::unique_ptr<TMavaSpline> MakeSpline(int Points, unsigned Seed) {
  std::mt19937 random(Seed);
  std::uniform_real_distribution<double> jitter(-0.05, 0.05);
  auto spline = TMavaSpline::Create();
  for (int i = 0; i < Points; ++i) {
    const double a = 6.0 * i / Points;
    spline->Add({i * 0.1 + jitter(random), std::sin(a) + jitter(random), std::cos(2 * a) + jitter(random)});
  }
  return spline;
}

// 10^6 evaluations in increasing parameter order, as drawing and sections sample a curve.
void BM_SplineEvaluateInOrder(benchmark::State& State) {
  auto spline = MakeSpline(1000, 1);
  spline->Rebuild();
  for (auto _ : State) {
    double sum = 0.0;
    for (int i = 0; i < 1000000; ++i) sum += spline->Value(i * 1e-6).Y;
    benchmark::DoNotOptimize(sum);
  }
  State.SetItemsProcessed(State.iterations() * 1000000);
}
BENCHMARK(BM_SplineEvaluateInOrder)->Unit(benchmark::kMillisecond);

// 10^6 evaluations at random parameters (every one a full bisection).
void BM_SplineEvaluateRandom(benchmark::State& State) {
  auto spline = MakeSpline(1000, 1);
  spline->Rebuild();
  std::mt19937 random(7);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> parameters(1000000);
  for (double& t : parameters) t = uniform(random);
  for (auto _ : State) {
    double sum = 0.0;
    for (double t : parameters) sum += spline->Value(t).Y;
    benchmark::DoNotOptimize(sum);
  }
  State.SetItemsProcessed(State.iterations() * 1000000);
}
BENCHMARK(BM_SplineEvaluateRandom)->Unit(benchmark::kMillisecond);

// 1,000 splines of 50 points each: create, add the points, build (parameters,
// second derivatives and the sampled bounding box).
void BM_SplineBuild1000x50(benchmark::State& State) {
  std::vector<T3DCoordinate> points;
  {
    auto source = MakeSpline(50, 3);
    for (int i = 0; i < 50; ++i) points.push_back(source->GetPoint(i));
  }
  for (auto _ : State) {
    for (int k = 0; k < 1000; ++k) {
      auto spline = TMavaSpline::Create();
      spline->SetCapacity(50);
      for (const T3DCoordinate& p : points) spline->Add(p);
      spline->Rebuild();
      benchmark::DoNotOptimize(spline->GetMax());
    }
  }
  State.SetItemsProcessed(State.iterations() * 1000);
}
BENCHMARK(BM_SplineBuild1000x50)->Unit(benchmark::kMillisecond);

}  // namespace
