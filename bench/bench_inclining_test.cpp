// The inclining test's calculation and report on a Wigley hull 100 x 10 x 6
// (50 x 40 control quads refined to level 4, as the hull-integration
// benchmark takes it): a test of 8 observations and 3 pendulums with a
// weight in each list. Ours is CalculateAndReport with pictures; the
// reference is one integration of the hull at the observed drafts followed
// by the report's sections alone (formatting and graphs, no integration).
// The report reuses the one evaluation of the drafts, so the ratio stays
// near 1, well under the bound of three integrations plus the formatting.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchGuiApplication.h"
#include "BenchInTurn.h"
#include "../tests/support/WigleyNet.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaIncliningTest.h"
#include "model/MavaProjectSettings.h"
#include "loading/MavaScopedDensity.h"
#include "reports/MavaReportWriter.h"

namespace {

void FillBenchTest(TMavaIncliningTest& T) {
  TMavaIncliningTestDraftReading* D[3] = {&T.DraftAft, &T.DraftMid, &T.DraftForward};
  for (int i = 0; i < 3; ++i) {
    D[i]->Position = 10.0 + 40.0 * i;
    D[i]->DraftPS = D[i]->DraftSB = i == 1 ? 2.97 : 3.0;
  }
  for (int i = 0; i < 4; ++i) {
    TMavaIncliningWeight* W = T.AddTestWeight();
    W->Weight = 2.0;
    W->Position = {50.0, i < 2 ? 3.0 : -3.0, 5.5};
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
    W->Position = {40.0, 0.5, 3.0};
    W->FreeSurfaceMoment = 0.5;
  }
}

void BM_IncliningTestCalculateAndReport(benchmark::State& State) {
  EnsureBenchGuiApplication();
  std::unique_ptr<TTavren> M = WigleyNetSupport::WigleyNetModel(100.0, 10.0, 6.0, 50, 40, 4, true);
  TMavaIncliningTest& T = *IncliningTestOf(M.get());
  FillBenchTest(T);
  double Integration = 0.0;
  int OursLines = 0, ReferenceLines = 0;
  std::int64_t Turns = 0;
  InTurn(
      State,
      [&] {
        TReportLines Lines;
        TReportPictures Pictures;
        T.CalculateAndReport(&Lines, &Pictures, 2, true);
        OursLines = Lines.Count();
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
        ReferenceLines = Lines.Count();
      });
  State.counters["integration ms"] = 1e3 * Integration / static_cast<double>(Turns);
  // Both write the same report.
  State.counters["ours lines"] = OursLines;
  State.counters["reference lines"] = ReferenceLines;
  if (OursLines != ReferenceLines || OursLines == 0)
    State.SkipWithError(("the two reports differ: " + std::to_string(OursLines) + " and " +
                         std::to_string(ReferenceLines) + " lines, displacement " +
                         std::to_string(T.Displacement()) + ", status " +
                         std::to_string(T.Hydrostatics().GetStatus()))
                            .c_str());
}
BENCHMARK(BM_IncliningTestCalculateAndReport)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
