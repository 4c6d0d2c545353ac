// Speed of the lifting gear's solids: building a crane's solid (with a
// fly-jib, the largest one) against moving its boom to an attitude and back,
// which is what every drawing of a crane costs, and an A-frame aiming at a
// point, which rebuilds its solid once per step of its tilt sweep.
#include <benchmark/benchmark.h>

#include "geometry/MavaPolyMesh.h"
#include "loading/MavaAFrame.h"
#include "loading/MavaCrane.h"

namespace {

std::unique_ptr<TMavaLoadCrane> BenchFlyJibCrane() {
  auto c = TMavaLoadCrane::Create(nullptr);
  TMavaFlyJib* f = c->AddFlyJib();
  f->SheaveRadius = 0.3;
  c->FlyJibIndex = 0;
  c->Rebuild();
  c->SetSlewAngle(65);
  c->SetLuffAngle(35);
  return c;
}

void BM_CraneRebuildWithFlyJib(benchmark::State& State) {
  auto c = BenchFlyJibCrane();
  for (auto _ : State) {
    c->Rebuild();
    benchmark::DoNotOptimize(c->Mesh->NumberOfFaces());
  }
  State.counters["points"] = c->Mesh->NumberOfPoints();
  State.counters["moving"] = c->MovingPoints.Count();
}
BENCHMARK(BM_CraneRebuildWithFlyJib)->Unit(benchmark::kMicrosecond);

void BM_CranePlaceRestoreWithFlyJib(benchmark::State& State) {
  auto c = BenchFlyJibCrane();
  for (auto _ : State) {
    c->PlaceMesh();
    benchmark::DoNotOptimize(c->MovingPoints.Items(0)->Coordinate);
    c->RestoreMesh();
  }
}
BENCHMARK(BM_CranePlaceRestoreWithFlyJib)->Unit(benchmark::kMicrosecond);

void BM_AFrameAimAt(benchmark::State& State) {
  auto a = TMavaLoadAFrame::Create(nullptr);
  a->Rebuild();
  const T3DCoordinate target{4.0, 0.0, 0.0};  // inside the sweep: the full search
  for (auto _ : State) {
    a->AimAt(target);
    benchmark::DoNotOptimize(a->Tilt);
  }
}
BENCHMARK(BM_AFrameAimAt)->Unit(benchmark::kMillisecond);

}  // namespace
