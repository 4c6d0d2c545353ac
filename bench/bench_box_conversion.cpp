// Converting the negative boxes of a tank cut from a Wigley hull of 50 x 40
// control quads (2,000 control faces) refined to level 3: one positive box
// from the centre plane to the shell holds a dozen negative boxes in a row,
// and the tank converts them all on its copy (verified, applied without a
// question), rebuilding every piece it cuts from the hull.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "BenchInTurn.h"
#include "../tests/support/WigleyNet.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaTanklist.h"

namespace {

TMavaTankBoxCompartment* AddConversionBenchBox(TMavaTank& Tank, const std::string& Aft, const std::string& Fwd,
                                               const std::string& In, const std::string& Out,
                                               const std::string& Bottom, const std::string& Top, bool Negative) {
  auto* B = static_cast<TMavaTankBoxCompartment*>(
      Tank.AddCompartment(TTavrenBase::Create<TMavaTankBoxCompartment>(Tank.GetOwner())));
  B->SetExpression(MavaBoxExpressions::Aft, Aft);
  B->SetExpression(MavaBoxExpressions::Forward, Fwd);
  B->SetExpression(2, In);
  B->SetExpression(4, Out);
  B->SetExpression(3, Bottom);
  B->SetExpression(7, Top);
  B->SetSide(MavaTanks::SidePort);
  B->Negative = Negative;
  return B;
}

std::unique_ptr<TMavaTank> ConversionBenchTank(TTavren& M) {
  std::unique_ptr<TMavaTank> tank = TTavrenBase::Create<TMavaTank>(&M);
  AddConversionBenchBox(*tank, "15", "45", "0", "SHELL", "2", "5.5", false);
  for (int i = 0; i < 12; ++i) {
    const double x = 16.0 + 2.4 * i;
    AddConversionBenchBox(*tank, std::to_string(x), std::to_string(x + 1.6), "0.3", "1.3", "3", "4", true);
  }
  return tank;
}

void BM_ConvertDozenNegativeBoxes(benchmark::State& State) {
  auto M = WigleyNetSupport::WigleyNetModel(60, 10, 6, 50, 40, 3, false);
  double seconds = 0.0, volumeBefore = 0.0, volumeAfter = 0.0, pieces = 0.0;
  int runs = 0;
  for (auto _ : State) {
    State.PauseTiming();
    std::unique_ptr<TMavaTank> tank = ConversionBenchTank(*M);
    // The bodies as the user has them on screen.
    volumeBefore = tank->GetVolume();
    State.ResumeTiming();
    const double t0 = ThreadSeconds();
    const bool converted = tank->Convert(true, true);
    seconds += ThreadSeconds() - t0;
    ++runs;
    State.PauseTiming();
    if (!converted || tank->HasNegativeCompartment()) {
      State.SkipWithError("the tank did not convert");
      break;
    }
    volumeAfter = tank->GetVolume();
    pieces = tank->CompartmentCount();
    tank.reset();
    State.ResumeTiming();
  }
  State.counters["ms per conversion (thread)"] = runs ? 1e3 * seconds / runs : 0.0;
  State.counters["volume before"] = volumeBefore;
  State.counters["volume after"] = volumeAfter;
  State.counters["positive pieces"] = pieces;
}
BENCHMARK(BM_ConvertDozenNegativeBoxes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
