// Speed of the polygon mesh: building from triangles given by coordinates (as
// an STL import does, every corner repeated in each triangle that uses it),
// and its plane sections and cuts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolyline.h"

namespace {

// A closed torus of U x V quads, each split into two triangles: 2 U V
// triangles, each with its own three coordinates.
std::vector<TMavaCoordinateArray> TorusTriangles(int U, int V) {
  auto at = [&](int i, int j) {
    const double u = 2.0 * M_PI * (i % U) / U, v = 2.0 * M_PI * (j % V) / V;
    const double r = 10.0 + 3.0 * std::cos(v);
    return T3DCoordinate{r * std::cos(u), r * std::sin(u), 3.0 * std::sin(v)};
  };
  std::vector<TMavaCoordinateArray> triangles;
  triangles.reserve(static_cast<std::size_t>(2 * U * V));
  for (int i = 0; i < U; ++i)
    for (int j = 0; j < V; ++j) {
      triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return triangles;
}

std::unique_ptr<TMavaPolyMesh> BuildTorus(const std::vector<TMavaCoordinateArray>& Triangles) {
  std::unique_ptr<TMavaPolyMesh> mesh = TMavaPolyMesh::Create();
  for (const TMavaCoordinateArray& t : Triangles) mesh->AddFace(t, 3);
  return mesh;
}

void BM_BuildFromTriangles(benchmark::State& State) {
  const int u = static_cast<int>(State.range(0));
  const std::vector<TMavaCoordinateArray> triangles = TorusTriangles(u, u * 4 / 5);
  for (auto _ : State) {
    std::unique_ptr<TMavaPolyMesh> mesh = BuildTorus(triangles);
    if (mesh->NumberOfPoints() != u * (u * 4 / 5)) State.SkipWithError("points did not merge");
    benchmark::DoNotOptimize(mesh.get());
  }
  State.counters["triangles"] = static_cast<double>(triangles.size());
}
// 250 x 200 quads: 100,000 triangles.
BENCHMARK(BM_BuildFromTriangles)->Arg(50)->Arg(250)->Unit(benchmark::kMillisecond);

void BM_IntersectTorus(benchmark::State& State) {
  std::unique_ptr<TMavaPolyMesh> mesh = BuildTorus(TorusTriangles(250, 200));
  mesh->Rebuild();
  for (auto _ : State) {
    std::vector<std::unique_ptr<TMavaPolyLine>> lines;
    mesh->Intersect(T3DPlane{0.3, 0.1, 1.0, -0.5}, lines);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_IntersectTorus)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A closed torus of 100,000 triangles, rebuilt once.
TMavaPolyMesh& SoundingTorus() {
  static std::unique_ptr<TMavaPolyMesh> mesh = [] {
    std::unique_ptr<TMavaPolyMesh> m = BuildTorus(TorusTriangles(250, 200));
    m->Rebuild();
    return m;
  }();
  return *mesh;
}

void BM_VolumeBelowPlane(benchmark::State& State) {
  TMavaPolyMesh& mesh = SoundingTorus();
  for (auto _ : State) {
    const TMavaMeshVolumeData v = mesh.VolumeBelowPlane(T3DPlane{0.05, 0.0, 1.0, -0.4}, nullptr);
    benchmark::DoNotOptimize(v.Volume);
  }
  State.counters["faces"] = mesh.NumberOfFaces();
}
BENCHMARK(BM_VolumeBelowPlane)->Unit(benchmark::kMillisecond);

// A sounding table: the volume below 100 levels from the keel to the top.
void BM_SoundingLoop(benchmark::State& State) {
  TMavaPolyMesh& mesh = SoundingTorus();
  for (auto _ : State) {
    double sum = 0.0;
    for (int level = 0; level < 100; ++level) {
      const double z = -3.0 + 6.0 * (level + 0.5) / 100.0;
      sum += mesh.VolumeBelowPlane(T3DPlane{0.0, 0.0, 1.0, -z}, nullptr).Volume;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SoundingLoop)->Unit(benchmark::kMillisecond);

void BM_CutByPlane(benchmark::State& State) {
  TMavaPolyMesh& mesh = SoundingTorus();
  for (auto _ : State) {
    std::unique_ptr<TMavaPolyMesh> part = mesh.PartBelowPlane(T3DPlane{0.05, 0.0, 1.0, -0.4});
    benchmark::DoNotOptimize(part.get());
  }
}
BENCHMARK(BM_CutByPlane)->Unit(benchmark::kMillisecond);

void BM_BooleanBoxes(benchmark::State& State) {
  std::unique_ptr<TMavaPolyMesh> hull = BuildTorus(TorusTriangles(100, 80));
  std::unique_ptr<TMavaPolyMesh> box = TMavaPolyMesh::Create();
  box->CreateBox({-20, -20, -1}, {0.3, 20, 1});
  for (auto _ : State) {
    std::unique_ptr<TMavaPolyMesh> part = hull->BooleanOperation(*box, 2, false);
    benchmark::DoNotOptimize(part.get());
  }
  State.counters["faces"] = hull->NumberOfFaces();
}
BENCHMARK(BM_BooleanBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
