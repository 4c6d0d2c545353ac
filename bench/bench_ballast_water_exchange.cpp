// The ballast water exchange's evaluation: a plan of 40 stages over 30
// ballast tanks in a decked Wigley hull at level 2 (each stage pumps two
// tanks, one by flow-through), evaluated with the compact report and
// without a report, in turn with 40 calculations of the base condition
// from nothing kept. Goal: at most 1.2 times the reference. A second
// benchmark takes as reference the 40 stage conditions themselves, each
// calculated from nothing kept: what the evaluation adds to calculating
// its conditions (records, prior states, tables, reports).
//
// The counters give the trial planes (hull integrations) of one stage
// condition and of one base calculation.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/support/CornerCompartment.h"
#include "BenchInTurn.h"
#include "BenchModels.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaBallastWaterExchange.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

struct TBenchExchange {
  std::unique_ptr<TTavren> M = DeckedWigley(16, 10, 2);
  TMavaLoadCase* Base = nullptr;
  TMavaBallastWaterCondition* Plan = nullptr;
  double UprightDisplacement = 0.0;
  TBenchExchange() {
    TMavaLoadCaseList* List = LoadCaseListOf(M.get());
    List->Options.HeelAngles.UseRange = false;
    List->Options.HeelAngles.SetValues({0, 5, 10, 20, 30});
    auto* Group = TTavrenBase::Create<TMavaWeightGroup>(M.get()).release();
    Group->SetDescription("Water ballast");
    Group->Kind = 10;
    M->WeightGroups.Add(Group);
    Base = List->AddLoadCase();
    std::vector<TMavaTank*> Tanks;
    for (int i = 0; i < 30; ++i) {
      TMavaTank* Tank = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
      auto Body = TTavrenBase::Create<TCornerCompartment>(M.get());
      const double x = 25.0 + 2.0 * (i / 2), y = i % 2 ? 0.3 : -1.8;
      Body->Corners = {{x, y, 1.0}, {x + 1.8, y + 1.5, 2.5}};
      Body->Permeability = 1.0;
      Body->Side = y > 0 ? MavaTanks::SidePort : MavaTanks::SideStarboard;
      Tank->AddCompartment(std::move(Body));
      Tank->SetWeightGroup(Group);
      TMavaLoadCaseItem* Liquid = Base->AddItem();
      Liquid->SetLinkedObject(Tank);
      Liquid->SetDensity(1.025);
      Liquid->SetWeight(1.025 * 1.8 * 1.5 * 1.5 / 2);
      Tanks.push_back(Tank);
    }
    TankListOf(M.get())->Reindex();
    TMavaHydrostaticCalc Upright(M.get(), false);
    Upright.SetDraft(3.0);
    Upright.Calculate();
    UprightDisplacement = Upright.Data.Displacement;
    TMavaLoadCaseItem* Load = Base->AddItem();
    Load->Weight = Upright.Data.Displacement - 30 * 1.025 * 1.8 * 1.5 * 1.5 / 2;
    Load->CentreOfGravity = {Upright.Data.CenterOfBuoyancy.X, 0.0, 3.0};
    TMavaBallastWaterExchange& X = *BallastWaterExchangeOf(M.get());
    X.PumpCapacity = 200.0;
    X.ReportKind = 1;
    Plan = X.AddCondition();
    Plan->LoadCase = Base;
    for (int s = 0; s < 40; ++s) {
      TMavaBallastExchangeStage* Stage = Plan->AddStage();
      Stage->Name = "Stage " + std::to_string(s + 1);
      Stage->Synchronise();
      for (int k = 0; k < 2; ++k) {
        TMavaBallastExchangeRecord& r = Stage->Data[(std::size_t)((s + 15 * k) % 30)];
        r.InOperation = true;
        r.Weight = 1.025 * 1.8 * 1.5 * 1.5 * (s % 2 ? 0.2 : 0.8);
        r.Method = k ? emFlowThrough : emSequential;
      }
    }
  }
};

// Trial planes of one stage condition (one condition object for all
// stages, as the evaluation calculates them) and of one base calculation,
// the item caches dropped as in the timed runs.
void CountPlanes(benchmark::State& State, TBenchExchange& F) {
  TMavaLoadCase Case(LoadCaseListOf(F.M.get()));
  bool Abort = false;
  DropItemCalculationCaches();
  for (int s = 0; s < F.Plan->StageCount(); ++s) F.Plan->Stage(s)->CalculateInto(Case, Abort);
  State.counters["planes per stage"] =
      static_cast<double>(Case.HydrostaticCalc().PlaneCalculations) / F.Plan->StageCount();
  const std::uint64_t p0 = F.Base->HydrostaticCalc().PlaneCalculations;
  F.Base->SetCalculated(false);
  DropItemCalculationCaches();
  F.Base->Calculate();
  State.counters["planes per base"] = static_cast<double>(F.Base->HydrostaticCalc().PlaneCalculations - p0);
}

void BM_BallastExchange40StagesAgainst40Calculations(benchmark::State& State) {
  static TBenchExchange F;
  BallastWaterExchangeOf(F.M.get())->ReportKind = static_cast<std::uint8_t>(State.range(0));
  double Rows = 0.0;
  InTurn(
      State,
      [&] {
        DropItemCalculationCaches();
        TReportLines Report, Detail;
        bool Abort = false;
        F.Plan->Evaluate(2, Report, Detail, nullptr, Abort);
        Rows += Report.Count();
      },
      [&] {
        for (int i = 0; i < 40; ++i) {
          F.Base->SetCalculated(false);
          DropItemCalculationCaches();
          F.Base->Calculate();
        }
      });
  State.counters["report lines"] = Rows / static_cast<double>(State.iterations());
  CountPlanes(State, F);
  F.Base->SetCalculated(false);
  State.counters["base calculated"] = F.Base->Calculate() ? 1 : 0;
  State.counters["base rows"] = F.Base->Solution.ResultCount();
  State.counters["no equilibrium"] = F.Base->Solution.NoEquilibrium;
  State.counters["displacement"] = F.Base->Solution.Displacement;
  State.counters["upright displacement"] = F.UprightDisplacement;
}
BENCHMARK(BM_BallastExchange40StagesAgainst40Calculations)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same evaluation against the 40 stage conditions, made once and then
// each calculated again from nothing kept.
void BM_BallastExchange40StagesAgainstTheirConditions(benchmark::State& State) {
  static TBenchExchange F;
  static std::vector<std::unique_ptr<TMavaLoadCase>> Conditions = [] {
    std::vector<std::unique_ptr<TMavaLoadCase>> C;
    bool Abort = false;
    for (int s = 0; s < F.Plan->StageCount(); ++s) C.push_back(F.Plan->Stage(s)->CreateLoadCase(Abort));
    return C;
  }();
  BallastWaterExchangeOf(F.M.get())->ReportKind = static_cast<std::uint8_t>(State.range(0));
  InTurn(
      State,
      [&] {
        DropItemCalculationCaches();
        TReportLines Report, Detail;
        bool Abort = false;
        F.Plan->Evaluate(2, Report, Detail, nullptr, Abort);
      },
      [&] {
        for (const auto& C : Conditions) {
          C->SetCalculated(false);
          DropItemCalculationCaches();
          C->Calculate();
        }
      });
  int Floating = 0;
  for (const auto& C : Conditions) Floating += C->Calculated() && !C->Solution.NoEquilibrium;
  State.counters["stage conditions floating"] = Floating;
}
BENCHMARK(BM_BallastExchange40StagesAgainstTheirConditions)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
