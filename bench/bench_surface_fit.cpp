// The solve of the surface fitted through curves on a grid of 200 x 200
// points (a quarter sphere sampled at equal angles): every row and then
// every column solved with the interpolation system of a cubic B-spline
// through its ends. The tridiagonal solve (Thomas) against the inverse of
// the dense 200 x 200 matrices, inverted once per direction and multiplied
// with each row, in the same run. The aim: the tridiagonal solve at most
// 0.05 times the dense one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "exchange/MavaSurfaceFit.h"

namespace {

const TMavaFitGrid& FitSphereGrid() {
  static TMavaFitGrid G;
  if (!G.Points.empty()) return G;
  constexpr int N = 200;
  G.Rows = G.Columns = N;
  for (int r = 0; r < N; ++r)
    for (int k = 0; k < N; ++k) {
      const double x = 1.6 * (k / (N - 1.0) - 0.5), a = r / (N - 1.0) * std::numbers::pi / 2;
      const double rr = std::sqrt(1 - x * x);
      G.Points.push_back({x, rr * std::cos(a), -rr * std::sin(a)});
    }
  return G;
}

void BM_SurfaceFitSolve(benchmark::State& State) {
  const TMavaFitSolver solver = State.range(0) == 0 ? TMavaFitSolver::Tridiagonal : TMavaFitSolver::DenseInverse;
  const TMavaFitGrid& data = FitSphereGrid();
  for (auto _ : State) {
    TMavaFitGrid net = SolveNetThroughGrid(data, solver);
    benchmark::DoNotOptimize(net.Points.data());
  }
  State.SetLabel(State.range(0) == 0 ? "tridiagonal" : "dense inverse");
}
BENCHMARK(BM_SurfaceFitSolve)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The resampling before the solve, for scale: 200 curves of 200 points, 200
// rows across them sampled at 200 columns.
void BM_SurfaceFitSample(benchmark::State& State) {
  const TMavaFitGrid& data = FitSphereGrid();
  std::vector<std::vector<T3DCoordinate>> curves((std::size_t)data.Columns);
  for (int k = 0; k < data.Columns; ++k)
    for (int r = 0; r < data.Rows; ++r) curves[(std::size_t)k].push_back(data.At(r, k));
  for (auto _ : State) {
    TMavaFitGrid grid = SampleCurves(curves, 200, 200);
    benchmark::DoNotOptimize(grid.Points.data());
  }
}
BENCHMARK(BM_SurfaceFitSample)->Unit(benchmark::kMillisecond);

}  // namespace
