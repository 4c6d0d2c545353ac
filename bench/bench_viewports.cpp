// Speed of the viewport's per-frame work on meshes: building a triangle mesh
// and sorting it back to front for translucent drawing (done every frame a
// translucent hull is shown).
#include <benchmark/benchmark.h>

#include <cmath>

#include "BenchMeshes.h"
#include "drawing/MavaOpenGLMesh.h"

namespace {

void BM_BuildTriangleMesh(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  for (auto _ : State) benchmark::DoNotOptimize(WavyGrid(n).TriangleCount());
  State.SetItemsProcessed(State.iterations() * 2 * n * n);
}
BENCHMARK(BM_BuildTriangleMesh)->Arg(100)->Arg(300);

void BM_SortTriangles(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  TMavaOpenGLTriangleMesh m = WavyGrid(n);
  double angle = 0.0;
  for (auto _ : State) {
    angle += 0.1;  // a turning eye, as while the user rotates the view
    m.SortTriangles({5 + 30 * std::cos(angle), 5 + 30 * std::sin(angle), 12});
    benchmark::DoNotOptimize(m.Indices.data());
  }
  State.SetItemsProcessed(State.iterations() * 2 * n * n);
}
BENCHMARK(BM_SortTriangles)->Arg(100)->Arg(300);

}  // namespace
