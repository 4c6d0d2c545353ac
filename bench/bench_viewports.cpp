// Speed of the viewport's per-frame work on meshes: building a triangle mesh
// and sorting it back to front for translucent drawing (done every frame a
// translucent hull is shown).
#include <benchmark/benchmark.h>

#include <cmath>

#include "viewports/MavaOpenGLMesh.h"

namespace {

// A grid of N x N quads over a wavy surface, two triangles each.
TMavaOpenGLTriangleMesh Grid(int N) {
  TMavaOpenGLTriangleMesh m;
  for (int i = 0; i <= N; ++i)
    for (int j = 0; j <= N; ++j) {
      const double x = 10.0 * i / N, y = 10.0 * j / N;
      m.AddVertex({x, y, std::sin(x) * std::cos(y)}, {0, 0, 1});
    }
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      const std::uint32_t a = i * (N + 1) + j, b = a + N + 1;
      m.AddTriangle(a, b, b + 1);
      m.AddTriangle(a, b + 1, a + 1);
    }
  return m;
}

void BM_BuildTriangleMesh(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  for (auto _ : State) benchmark::DoNotOptimize(Grid(n).TriangleCount());
  State.SetItemsProcessed(State.iterations() * 2 * n * n);
}
BENCHMARK(BM_BuildTriangleMesh)->Arg(100)->Arg(300);

void BM_SortTriangles(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  TMavaOpenGLTriangleMesh m = Grid(n);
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
