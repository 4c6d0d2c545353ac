// A CFD grid of 20 columns (stations) on a hull of 100,000 refined faces
// (goal: 100 ms). The hull is refined before timing; each run takes the
// hydrostatic layers' refined faces, trims them to the box, cuts the 21
// stations and builds the grid. A second run has limits that cut the hull
// (each trim then cuts the faces it crosses).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/MavaPolyMesh.h"
#include "model/MavaCFDHull.h"
#include "model/MavaCFDMesh.h"
#include "model/TavrenUnit.h"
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

void AddModel(TTavren& M) {
  AddHalfHull(*M.Surface, 125, 50, 100.0, 16.0, 8.0);  // 6,250 quads, x 16 at two levels
  M.SetPrecision(FpMedium);
  M.Surface->Rebuild();
}

void RunGrid(benchmark::State& State, double Aft, double Forward, double Upper) {
  auto M = TTavren::Create();
  AddModel(*M);
  auto* Mesh = TTavrenBase::Create<TMavaCFDMesh>(M.get()).release();
  M->CFDMeshes.Add(Mesh);
  Mesh->AftLimit = Aft;
  Mesh->ForwardLimit = Forward;
  Mesh->UpperLimit = Upper;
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

void BM_CFDStationGrid(benchmark::State& State) { RunGrid(State, 0.0, 100.0, 1000.0); }
void BM_CFDStationGridTrimmed(benchmark::State& State) { RunGrid(State, 5.0, 95.0, 6.0); }

// The grid's first step alone: the refined faces as flat arrays.
void BM_CFDHullArrays(benchmark::State& State) {
  auto M = TTavren::Create();
  AddModel(*M);
  TFasterList<TMavaSubdivisionControlFace> Faces;
  for (TMavaSubdivisionControlFace* F : M->Surface->ControlFaces) Faces.Add(F);
  for (auto _ : State) {
    TMavaCFDHull Hull;
    Hull.AssignSurface(Faces);
    benchmark::DoNotOptimize(Hull.NumberOfFaces());
  }
}

}  // namespace

BENCHMARK(BM_CFDStationGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CFDStationGridTrimmed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CFDHullArrays)->Unit(benchmark::kMillisecond);
