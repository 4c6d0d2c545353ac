// A stability curve of 30 heels at fixed trim on the level-4 Wigley hull
// (50 x 40 control faces, about 2 million triangles over both halves),
// timed in turn against 5 x 30 single-draft upright calculations: the curve
// should cost no more than five calculations per heel.
#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/support/WigleyNet.h"
#include "BenchInTurn.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "hydrostatics/MavaStabilityCurve.h"
#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "model/TavrenUnit.h"

namespace {

TTavren& CurveBenchHull() {
  static std::unique_ptr<TTavren> M = WigleyNetSupport::WigleyNetModel(100.0, 10.0, 6.0, 50, 40, 4, true);
  return *M;
}

void BM_StabilityCurve30HeelsAgainst150Calculations(benchmark::State& State) {
  TTavren& M = CurveBenchHull();
  TMavaInputRange Heels;
  Heels.InitRange(0.0, 29.0, 1.0);  // 30 heels, the deck edge dry
  double Sink = 0.0;
  InTurn(
      State,
      [&] {
        TMavaCriteriaInput Out;
        M.Edit->CalculateStabilityCurve(3.0, 0.5, true, Heels, 1, Out);
        Sink += static_cast<double>(CriteriaDataCount(Out.CriteriaData));
      },
      [&] {
        TMavaHydrostaticCalc C(&M, false);
        C.SetTrim(0.5);
        for (int i = 0; i < 150; ++i) {
          C.SetDraft(2.5 + 0.005 * i);
          C.Calculate();
          Sink += C.Data.Displacement;
        }
      });
  // The reference ratio is 1: ours must stay below it.
  State.counters["heels"] = Sink > 0 ? 30 : 0;
}
BENCHMARK(BM_StabilityCurve30HeelsAgainst150Calculations)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
