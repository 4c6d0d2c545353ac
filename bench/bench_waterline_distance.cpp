// Depth of a tank below a waterline mesh: a tank of about 5,000 points
// (a box of 29 x 29 quads a side) under a heeled waterline of 10,000 quads.
// Ours files the waterline faces in its grid and asks for every tank point
// and face centre, as the distance table does; the reference is one
// streaming pass that reads every waterline face's points and every tank
// point once. The goal is at most 3 times the reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "BenchInTurn.h"
#include "geometry/MavaPolyMesh.h"
#include "tanks/MavaWaterlineDistance.h"

namespace {

std::unique_ptr<TMavaPolyMesh> HeeledWaterline(int N, double Half, double Heel) {
  auto Mesh = TMavaPolyMesh::Create();
  const double s = std::sin(Heel), c = std::cos(Heel);
  auto At = [&](double x, double y) { return T3DCoordinate{x, y, 6.0 - y * s / c}; };
  const double Step = 2 * Half / N;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      const double x = -Half + i * Step, y = -Half + j * Step;
      TMavaCoordinateArray Corners = {At(x, y), At(x + Step, y), At(x + Step, y + Step), At(x, y + Step)};
      Mesh->AddFace(Corners, 4);
    }
  return Mesh;
}

// The surface of the box Low..High as K x K quads per side.
std::unique_ptr<TMavaPolyMesh> BoxSurface(int K, const T3DCoordinate& Low, const T3DCoordinate& High) {
  auto Mesh = TMavaPolyMesh::Create();
  auto Lerp = [](double a, double b, int i, int n) { return a + (b - a) * i / n; };
  for (int Axis = 0; Axis < 3; ++Axis)
    for (int Side = 0; Side < 2; ++Side)
      for (int i = 0; i < K; ++i)
        for (int j = 0; j < K; ++j) {
          auto P = [&](int a, int b) {
            double c[3];
            const int u = (Axis + 1) % 3, v = (Axis + 2) % 3;
            const double lo[3] = {Low.X, Low.Y, Low.Z}, hi[3] = {High.X, High.Y, High.Z};
            c[Axis] = Side ? hi[Axis] : lo[Axis];
            c[u] = Lerp(lo[u], hi[u], a, K);
            c[v] = Lerp(lo[v], hi[v], b, K);
            return Mesh->FindOrAddPoint({c[0], c[1], c[2]});
          };
          TFasterList<TMavaPolyMeshPoint> Face;
          Face.Add(P(i, j));
          Face.Add(P(i + 1, j));
          Face.Add(P(i + 1, j + 1));
          Face.Add(P(i, j + 1));
          Mesh->AddFaceFromPoints(Face);
        }
  return Mesh;
}

}  // namespace

void BM_TankDistanceBelowWaterline_RatioInTurn(benchmark::State& State) {
  const auto Waterline = HeeledWaterline(100, 60.0, 0.15);
  const auto Tank = BoxSurface(29, {10.0, -8.0, 0.5}, {30.0, 8.0, 9.0});
  State.counters["waterline faces"] = static_cast<double>(Waterline->Faces.Count());
  State.counters["tank points"] = static_cast<double>(Tank->Points.Count());
  InTurn(
      State,
      [&] {
        const TMavaWaterlineFaces Faces(*Waterline);
        double Deepest = 0.0;
        for (TMavaPolyMeshPoint* p : Tank->Points) Deepest = Faces.MinimumDistance(p->Coordinate, Deepest);
        for (TMavaPolyMeshFace* f : Tank->Faces) Deepest = Faces.MinimumDistance(f->GetCentre(), Deepest);
        benchmark::DoNotOptimize(Deepest);
      },
      [&] {
        double Sum = 0.0;
        for (TMavaPolyMeshFace* f : Waterline->Faces)
          for (int i = 0; i < f->NumberOfPoints(); ++i) {
            const T3DCoordinate& P = f->GetPoint(i)->Coordinate;
            Sum += P.X + P.Y + P.Z;
          }
        for (TMavaPolyMeshPoint* p : Tank->Points) Sum += p->Coordinate.X + p->Coordinate.Y + p->Coordinate.Z;
        benchmark::DoNotOptimize(Sum);
      });
}
BENCHMARK(BM_TankDistanceBelowWaterline_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(40);
