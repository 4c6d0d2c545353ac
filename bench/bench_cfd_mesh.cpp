// A CFD grid of 20 columns (stations) on a hull of 100,000 refined faces
// (goal: 100 ms). The hull is refined before timing; each run copies the
// hydrostatic layers, trims them to the box, cuts the 21 stations and builds
// the grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/MavaPolyMesh.h"
#include "model/MavaCFDMesh.h"
#include "model/TavrenUnit.h"
#include "surface/MavaPolyMeshFromSurface.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// A half hull of Nx x Ny control quads: sections from the keel (y = 0) round
// to the sheer, beam largest amidships and closing to the centre plane at
// both ends.
void AddHalfHull(TMavaSubdivisionSurface& S, int Nx, int Ny, double L, double B, double T) {
  std::vector<TMavaSubdivisionControlPoint*> P;
  P.reserve((std::size_t)((Nx + 1) * (Ny + 1)));
  for (int i = 0; i <= Nx; ++i) {
    const double x = L * i / Nx, u = 2.0 * x / L - 1.0;
    const double b = 0.5 * B * (1.0 - u * u * u * u) + 0.01;
    for (int j = 0; j <= Ny; ++j) {
      const double phi = 0.5 * M_PI * j / Ny;
      P.push_back(S.AddControlPoint({x, b * std::sin(phi), T * (1.0 - std::cos(phi))}, false));
    }
  }
  const auto At = [&](int i, int j) { return P[(std::size_t)(i * (Ny + 1) + j)]; };
  for (int i = 1; i <= Nx; ++i)
    for (int j = 1; j <= Ny; ++j)
      S.AddControlFaceFromPoints({At(i - 1, j - 1), At(i, j - 1), At(i, j), At(i - 1, j)}, false, nullptr);
}

void BM_CFDStationGrid(benchmark::State& State) {
  auto M = TTavren::Create();
  AddHalfHull(*M->Surface, 125, 50, 100.0, 16.0, 8.0);  // 6,250 quads, x 16 at two levels
  M->SetPrecision(FpMedium);
  M->Surface->Rebuild();
  auto* Mesh = TTavrenBase::Create<TMavaCFDMesh>(M.get()).release();
  M->CFDMeshes.Add(Mesh);
  Mesh->ForwardLimit = 100.0;
  Mesh->Columns = 20;
  std::int64_t Faces = 0;
  for (TMavaSubdivisionControlFace* F : M->Surface->ControlFaces) Faces += F->NumberOfChildren();
  for (auto _ : State) {
    Mesh->SetBuild(false);
    Mesh->Rebuild();
    benchmark::DoNotOptimize(Mesh->Mesh->NumberOfFaces());
  }
  State.counters["hull_faces"] = static_cast<double>(Faces);
  State.counters["grid_faces"] = Mesh->Mesh->NumberOfFaces();
}

// What the grid's first step alone costs: copying the refined hull into a
// polygon mesh (and releasing it), for reading the figure above.
void BM_CFDHullCopy(benchmark::State& State) {
  auto M = TTavren::Create();
  AddHalfHull(*M->Surface, 125, 50, 100.0, 16.0, 8.0);
  M->SetPrecision(FpMedium);
  M->Surface->Rebuild();
  TFasterList<TMavaSubdivisionControlFace> Faces;
  for (TMavaSubdivisionControlFace* F : M->Surface->ControlFaces) Faces.Add(F);
  for (auto _ : State) {
    auto Mesh = TMavaPolyMesh::Create();
    CopySurfaceMesh(*Mesh, false, Faces, false);
    benchmark::DoNotOptimize(Mesh->NumberOfFaces());
  }
}

}  // namespace

BENCHMARK(BM_CFDStationGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CFDHullCopy)->Unit(benchmark::kMillisecond);
