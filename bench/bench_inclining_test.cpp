// The inclining test's calculation and report on a Wigley hull (50 x 40
// control quads, level 3): a test of 8 observations and 3 pendulums with a
// weight in each list. Ours is CalculateAndReport with pictures; the
// reference is one integration of the hull at the observed drafts followed
// by the report's sections alone (formatting and graphs, no integration).
// The report reuses the one evaluation of the drafts, so the ratio stays
// near 1, well under the bound of three integrations plus the formatting.
#include <benchmark/benchmark.h>

#include "BenchGuiApplication.h"
#include "BenchInTurn.h"
#include "BenchModels.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaIncliningTest.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaScopedWaterDensity.h"
#include "reports/MavaReportWriter.h"

namespace {

void FillBenchTest(TMavaIncliningTest& T) {
  TMavaIncliningTestDraftReading* D[3] = {&T.DraftAft, &T.DraftMid, &T.DraftForward};
  for (int i = 0; i < 3; ++i) {
    D[i]->Position = 5.0 + 20.0 * i;
    D[i]->DraftPS = D[i]->DraftSB = i == 1 ? 2.48 : 2.5;
  }
  for (int i = 0; i < 4; ++i) {
    TMavaIncliningWeight* W = T.AddTestWeight();
    W->Weight = 2.0;
    W->Position = {25.0, i < 2 ? 3.0 : -3.0, 5.5};
  }
  for (int p = 0; p < 3; ++p) T.AddPendulum()->Length = 2.0 + p;
  double Moment = 0.0;
  for (int k = 0; k < 8; ++k) {
    TMavaIncliningTestMove* M = T.AddMove();
    if (k > 0) {
      TMavaIncliningTestWeightShift* S = M->AddShift();
      S->TestWeight = T.TestWeight(k % 4);
      S->Distance = (k % 4) < 2 ? -6.0 : 6.0;
      Moment += 2.0 * S->Distance;
    }
    for (int p = 0; p < 3; ++p) M->Readings[p] = (2.0 + p) * Moment / 600.0;
  }
  for (TMavaWeights* L : {&T.LiquidsToRemove, &T.WeightsToRemove, &T.WeightsToRelocate, &T.WeightsToAdd}) {
    TMavaWeight* W = L->Add();
    W->Weight = 1.5;
    W->Position = {20.0, 0.5, 3.0};
    W->FreeSurfaceMoment = 0.5;
  }
}

void BM_IncliningTestCalculateAndReport(benchmark::State& State) {
  EnsureBenchGuiApplication();
  std::unique_ptr<TTavren> M = MakeWigleyBenchModel();
  TMavaIncliningTest& T = *IncliningTestOf(M.get());
  FillBenchTest(T);
  double Integration = 0.0;
  std::int64_t Turns = 0;
  InTurn(
      State,
      [&] {
        TReportLines Lines;
        TReportPictures Pictures;
        T.CalculateAndReport(&Lines, &Pictures, 2, true);
        benchmark::DoNotOptimize(Lines.Count());
      },
      [&] {
        const double t0 = ThreadSeconds();
        {
          TMavaScopedWaterDensity Water(*M->ProjectSettings, T.WaterDensity);
          T.Hydrostatics().SetCalculated(false);
          T.Hydrostatics().Calculate();
        }
        Integration += ThreadSeconds() - t0;
        ++Turns;
        TReportLines Lines;
        TReportPictures Pictures;
        TMavaScopedWaterDensity Water(*M->ProjectSettings, T.WaterDensity);
        T.GeneralInformationSection(Lines, 2);
        T.ObservedDraftsSection(Lines, &Pictures, 2);
        T.ArrangementSection(Lines, &Pictures, 2);
        T.ObservationsSection(Lines, &Pictures, 2);
        T.GMCalculationSection(Lines, &Pictures, 2);
        T.WeightsSection(Lines, 2);
        T.LightshipSection(Lines, 2);
        benchmark::DoNotOptimize(Lines.Count());
      });
  State.counters["integration ms"] = 1e3 * Integration / static_cast<double>(Turns);
}
BENCHMARK(BM_IncliningTestCalculateAndReport)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
