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

// Ours: the waterline's faces filed once, then every tank point and face
// centre asked for its depth.
void DeepestBelowWaterline(TMavaPolyMesh& Waterline, TMavaPolyMesh& Tank) {
  const TMavaWaterlineFaces Faces(Waterline);
  double Deepest = 0.0;
  for (TMavaPolyMeshPoint* p : Tank.Points) Deepest = Faces.MinimumDistance(p->Coordinate, Deepest);
  for (TMavaPolyMeshFace* f : Tank.Faces) Deepest = Faces.MinimumDistance(f->GetCentre(), Deepest);
  benchmark::DoNotOptimize(Deepest);
}

void BM_TankDistanceBelowWaterline_RatioInTurn(benchmark::State& State) {
  const auto Waterline = HeeledWaterline(100, 60.0, 0.15);
  const auto Tank = BoxSurface(29, {10.0, -8.0, 0.5}, {30.0, 8.0, 9.0});
  State.counters["waterline faces"] = static_cast<double>(Waterline->Faces.Count());
  State.counters["tank points"] = static_cast<double>(Tank->Points.Count());
  InTurn(
      State,
      [&] { DeepestBelowWaterline(*Waterline, *Tank); },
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

// The two halves of ours apart: filing the faces, and asking for the tank's
// points once the grid stands.
void BM_WaterlineGridBuild(benchmark::State& State) {
  const auto Waterline = HeeledWaterline(100, 60.0, 0.15);
  for (auto _ : State) {
    const TMavaWaterlineFaces Faces(*Waterline);
    benchmark::DoNotOptimize(Faces.FaceCount());
  }
}
BENCHMARK(BM_WaterlineGridBuild)->Unit(benchmark::kMillisecond);

void BM_WaterlineGridQueries(benchmark::State& State) {
  const auto Waterline = HeeledWaterline(100, 60.0, 0.15);
  const auto Tank = BoxSurface(29, {10.0, -8.0, 0.5}, {30.0, 8.0, 9.0});
  const TMavaWaterlineFaces Faces(*Waterline);
  for (auto _ : State) {
    double Deepest = 0.0;
    for (TMavaPolyMeshPoint* p : Tank->Points) Deepest = Faces.MinimumDistance(p->Coordinate, Deepest);
    benchmark::DoNotOptimize(Deepest);
  }
}
BENCHMARK(BM_WaterlineGridQueries)->Unit(benchmark::kMillisecond);

// The same against a pass that does each element's own work once: every
// waterline face's plane from its corners (Newell's normal, normalised) and
// every tank point and face centre projected onto one face's plane and
// tested on its fan of triangles (the face under the tank's middle).
void BM_TankDistanceBelowWaterline_WorkPass_RatioInTurn(benchmark::State& State) {
  const auto Waterline = HeeledWaterline(100, 60.0, 0.15);
  const auto Tank = BoxSurface(29, {10.0, -8.0, 0.5}, {30.0, 8.0, 9.0});
  const TMavaPolyMeshFace* Under = Waterline->Faces.Items(Waterline->Faces.Count() / 2 + 58);
  InTurn(
      State,
      [&] { DeepestBelowWaterline(*Waterline, *Tank); },
      [&] {
        double Sum = 0.0;
        for (TMavaPolyMeshFace* f : Waterline->Faces) {
          const int n = f->NumberOfPoints();
          double nx = 0, ny = 0, nz = 0;
          for (int i = 0; i < n; ++i) {
            const T3DCoordinate& A = f->GetPoint(i)->Coordinate;
            const T3DCoordinate& B = f->GetPoint(i + 1 < n ? i + 1 : 0)->Coordinate;
            nx += (A.Y - B.Y) * (A.Z + B.Z);
            ny += (A.Z - B.Z) * (A.X + B.X);
            nz += (A.X - B.X) * (A.Y + B.Y);
          }
          const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
          Sum += (nx + ny + nz) / l;
        }
        const T3DCoordinate N = Under->CalculateNormal(), A = Under->GetPoint(0)->Coordinate;
        auto Test = [&](const T3DCoordinate& P) {
          const double d = (P.X - A.X) * N.X + (P.Y - A.Y) * N.Y + (P.Z - A.Z) * N.Z;
          const T3DCoordinate Q{P.X - d * N.X, P.Y - d * N.Y, P.Z - d * N.Z};
          for (int i = 1; i + 1 < Under->NumberOfPoints(); ++i) {
            const T3DCoordinate& B = Under->GetPoint(i)->Coordinate;
            const T3DCoordinate& C = Under->GetPoint(i + 1)->Coordinate;
            auto Side = [&](const T3DCoordinate& U, const T3DCoordinate& V) {
              const double ex = V.X - U.X, ey = V.Y - U.Y, ez = V.Z - U.Z;
              const double qx = Q.X - U.X, qy = Q.Y - U.Y, qz = Q.Z - U.Z;
              return (ey * qz - ez * qy) * N.X + (ez * qx - ex * qz) * N.Y + (ex * qy - ey * qx) * N.Z;
            };
            if (Side(A, B) >= 0 && Side(B, C) >= 0 && Side(C, A) >= 0) return d;
          }
          return 0.0;
        };
        for (TMavaPolyMeshPoint* p : Tank->Points) Sum += Test(p->Coordinate);
        for (TMavaPolyMeshFace* f : Tank->Faces) Sum += Test(f->GetCentre());
        benchmark::DoNotOptimize(Sum);
      });
}
BENCHMARK(BM_TankDistanceBelowWaterline_WorkPass_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(40);
