// Area properties of intersections, the hot path of the hydrostatics: one
// station of a level-3 hull of 2,000 control faces (cut kept, only measured),
// and a sectional-area curve of 100 stations cut in one walk and measured.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "geometry/MavaSpline.h"
#include "BenchModels.h"
#include "model/MavaIntersection.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double HullLength = WigleyBenchLength, Draught = 3.0;

std::unique_ptr<TTavren> MakeModel() { return MakeWigleyBenchModel(); }

TTavren& Model() {
  static std::unique_ptr<TTavren> M = MakeModel();
  return *M;
}

constexpr T3DPlane Water{0, 0, 1, -Draught};

// The cut is made once; each iteration measures a fresh copy of the curves
// (the measurement mirrors and joins them in place).
void BM_StationAreaProperties(benchmark::State& State) {
  TTavren& M = Model();
  TMavaIntersection Cut(&M);
  Cut.IntersectionType = FiStation;
  Cut.SetPlane({1, 0, 0, -0.37 * HullLength});
  Cut.CreateCurves();
  int Points = 0, Knuckles = 0;
  for (int c = 0; c < Cut.NumberOfItems(); ++c)
    for (int p = 0; p < Cut.Item(c)->GetNumberOfPoints(); ++p) {
      ++Points;
      Knuckles += Cut.Item(c)->FGetKnuckle(p);
    }
  State.counters["points"] = Points;
  State.counters["knuckles"] = Knuckles;
  double Area = 0;
  for (auto _ : State) {
    State.PauseTiming();
    TMavaIntersection I(&M);
    I.IntersectionType = FiStation;
    I.SetPlane(Cut.Plane());
    std::vector<std::unique_ptr<TMavaSpline>> Copy;
    for (int c = 0; c < Cut.NumberOfItems(); ++c) {
      auto S = TMavaSpline::Create();
      S->Assign(*Cut.Item(c));
      Copy.push_back(std::move(S));
    }
    I.AdoptCurves(std::move(Copy));
    State.ResumeTiming();
    double Moments[2];
    T3DCoordinate Centroid;
    I.CalculateAreaProperties(Water, Area, Centroid, Moments);
    benchmark::DoNotOptimize(Area);
  }
  State.counters["area"] = Area;
}
BENCHMARK(BM_StationAreaProperties)->Unit(benchmark::kMillisecond);

// 100 stations: cut in one walk, then each measured.
void BM_SectionalAreaCurve(benchmark::State& State) {
  TTavren& M = Model();
  double Volume = 0;
  for (auto _ : State) {
    std::vector<std::unique_ptr<TMavaIntersection>> Stations;
    for (int i = 0; i < 100; ++i) {
      auto I = std::make_unique<TMavaIntersection>(&M);
      I->IntersectionType = FiStation;
      I->SetPlane({1, 0, 0, -HullLength * (i + 0.5) / 100});
      Stations.push_back(std::move(I));
    }
    CreateIntersectionCurves(M, Stations);
    Volume = 0;
    for (auto& I : Stations) {
      double Area, Moments[2];
      T3DCoordinate Centroid;
      I->CalculateAreaProperties(Water, Area, Centroid, Moments);
      Volume += Area * HullLength / 100;
    }
    benchmark::DoNotOptimize(Volume);
  }
  State.counters["volume"] = Volume;
}
BENCHMARK(BM_SectionalAreaCurve)->Unit(benchmark::kMillisecond);

}  // namespace
