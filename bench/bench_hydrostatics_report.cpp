// The hydrostatics table report of 100 drafts x 3 trims on a level-4
// Wigley hull, in turn with the many-draft passes alone over the same drafts
// and trims: the ratio is what formatting, the rows and the notes cost on
// top of the integration (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchInTurn.h"
#include "../tests/support/WigleyNet.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double RepL = 100.0, RepB = 10.0, RepD = 6.0;

// Half of the Wigley hull y = B/2 (1 - (2x/L - 1)^2)(1 - (1 - z/D)^2) as
// 50 x 40 control quads, closed at the ends and open at the (dry) deck,
// refined to level 4: no leak ends a table early.
std::unique_ptr<TTavren> ReportHull() { return WigleyNetSupport::WigleyNetModel(RepL, RepB, RepD, 50, 40, 4, true); }

void BM_HydrostaticsReport_100x3_Level4(benchmark::State& State) {
  auto M = ReportHull();
  TMavaHydrostaticsInputData Input;
  Input.Drafts.InitRange(0.05, 5.0, 0.05);  // 100 drafts, below the deck
  Input.Trims.UseRange = false;
  Input.Trims.SetValues({-0.5, 0.0, 0.5});
  const TFloatArray Drafts = Input.Drafts.GetValues(), Trims = Input.Trims.GetValues();
  std::vector<double> Rounded;
  for (double D : Drafts) Rounded.push_back(static_cast<double>(static_cast<float>(D)));
  TMavaHydrostaticCalc C(M.get(), false);
  std::vector<TMavaHydrostaticsData> Rows;
  std::vector<std::uint8_t> Statuses;
  std::size_t Lines = 0, TableRows = 0;
  InTurn(
      State,
      [&] {
        TReportLines L;
        TReportPictures P;
        M->Edit->DesignHydrostaticsReport(L, P, "Hydrostatics", Input, 1);
        Lines = static_cast<std::size_t>(L.Count());
        const std::string Text = L.Text();
        TableRows = 0;
        for (std::size_t At = 0; (At = Text.find("<tr", At)) != std::string::npos; ++At) ++TableRows;
        benchmark::DoNotOptimize(L.Lines().data());
      },
      [&] {
        for (double T : Trims) {
          C.SetTrim(T);
          C.CalculateDrafts(Rounded, Rows, Statuses);
          benchmark::DoNotOptimize(Rows.data());
        }
      });
  State.counters["drafts"] = static_cast<double>(Drafts.size());
  State.counters["lines"] = static_cast<double>(Lines);
  State.counters["rows"] = static_cast<double>(TableRows);
}
BENCHMARK(BM_HydrostaticsReport_100x3_Level4)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
