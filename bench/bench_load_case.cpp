// The stability calculation of a loading condition: a righting-lever curve
// from 0 to 90 degrees in 5 degree steps with free trim on a decked Wigley
// hull refined to level 3 (about 20,000 faces over both halves), timed in
// turn against 19 single upright calculations of the same hull at the same
// draft. Goal: the curve costs at most 4 of them. The counters give the
// trial planes (hull integrations of the balances) and the balances
// (rounds of the equilibrium solve) per heel.
//
// Second: a condition of 50 half-filled tanks, its curve over the default
// heels recomputed after one tank's filling changed, in turn with the same
// calculation after every kept item result was dropped (which also starts
// it from the condition alone, not from the last calculation's floating
// positions). Goal: 0.4. The counters give the largest differences between
// the two sides' results.
//
// Third: the general-cargo drawing of N hold tanks written, against
// writing N integers (no goal; the ratio must not grow with N).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../tests/support/CornerCompartment.h"
#include "BenchInTurn.h"
#include "BenchModels.h"
#include "foundation/MavaFileBuffer.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCaseDrawings.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

constexpr double BenchLcT = 3.0;  // the benchmark hulls' draft

// Counts the balances of the calculation, the trial planes of the first
// one (the upright heel's) and the whole-hull integrations.
class TBenchCountingEngine final : public TMavaLoadCaseEngine {
public:
  std::uint64_t Balances = 0, Integrations = 0, FirstPlanes = 0;
  bool First = false;
  bool Balance(TMavaHydrostaticCalc& Calc, double W, const T3DCoordinate& G, bool GInShipFrame, bool BalanceTrim,
               TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result, std::uint8_t PreferredSide) override {
    ++Balances;
    const std::uint64_t p0 = Calc.PlaneCalculations;
    const bool Done = TMavaLoadCaseEngine::Balance(Calc, W, G, GInShipFrame, BalanceTrim, Side, Result, PreferredSide);
    if (First) FirstPlanes += Calc.PlaneCalculations - p0;
    First = false;
    return Done;
  }
  void Calculate(TMavaHydrostaticCalc& Calc) override {
    ++Integrations;
    TMavaLoadCaseEngine::Calculate(Calc);
  }
};

// Times the engine's work (balances and integrations of the hull); the
// rest of a calculation is the items' contents and the condition's own.
class TBenchTimingEngine final : public TMavaLoadCaseEngine {
public:
  double Seconds = 0.0;
  std::uint64_t Balances = 0;
  bool Balance(TMavaHydrostaticCalc& Calc, double W, const T3DCoordinate& G, bool GInShipFrame, bool BalanceTrim,
               TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result, std::uint8_t PreferredSide) override {
    ++Balances;
    const double t0 = ThreadSeconds();
    const bool Done = TMavaLoadCaseEngine::Balance(Calc, W, G, GInShipFrame, BalanceTrim, Side, Result, PreferredSide);
    Seconds += ThreadSeconds() - t0;
    return Done;
  }
  void Calculate(TMavaHydrostaticCalc& Calc) override {
    const double t0 = ThreadSeconds();
    TMavaLoadCaseEngine::Calculate(Calc);
    Seconds += ThreadSeconds() - t0;
  }
};

// Argument 0: the centre of gravity above the upright centre of buoyancy
// (the trim hardly changes with the heel); 1: half a metre aft of it.
void BM_LoadCaseCurve19HeelsAgainst19Calculations(benchmark::State& State) {
  static std::unique_ptr<TTavren> M = DeckedWigley(16, 10, 3);
  TMavaLoadCaseList* List = LoadCaseListOf(M.get());
  const double Aft = State.range(0) ? 0.5 : 0.0;
  static TMavaLoadCase* Cases[2] = {nullptr, nullptr};
  static TBenchCountingEngine* Counters[2] = {nullptr, nullptr};
  TMavaLoadCase*& C = Cases[State.range(0) ? 1 : 0];
  TBenchCountingEngine*& Counter = Counters[State.range(0) ? 1 : 0];
  if (!C) {
    C = List->AddLoadCase();
    List->Options.HeelAngles.UseRange = true;
    List->Options.HeelAngles.InitRange(0.0, 90.0, 5.0);
    TMavaHydrostaticCalc Upright(M.get(), false);
    Upright.SetDraft(BenchLcT);
    Upright.Calculate();
    TMavaLoadCaseItem* Load = C->AddItem();
    Load->Weight = Upright.Data.Displacement;
    Load->CentreOfGravity = {Upright.Data.CenterOfBuoyancy.X - Aft, 0.0, 3.0};
    auto Engine = std::make_unique<TBenchCountingEngine>();
    Counter = Engine.get();
    C->SetEngine(std::move(Engine));
  }
  TMavaHydrostaticCalc& E = C->HydrostaticCalc();
  std::uint64_t Planes = 0, Balances = 0, Heels = 0, Curves = 0, Integrations = 0;
  const std::uint64_t Upright0 = Counter->FirstPlanes;
  double Sink = 0.0;
  InTurn(
      State,
      [&] {
        const std::uint64_t p0 = E.PlaneCalculations, b0 = Counter->Balances, i0 = Counter->Integrations;
        C->SetCalculated(false);
        Counter->First = true;
        C->Calculate();
        Planes += E.PlaneCalculations - p0;
        Balances += Counter->Balances - b0;
        Integrations += Counter->Integrations - i0;
        Heels += 19;
        ++Curves;
        Sink += C->Solution.ResultCount();
      },
      [&] {
        TMavaHydrostaticCalc Calc(M.get(), false);
        Calc.SetDraft(BenchLcT);
        for (int i = 0; i < 19; ++i) {
          Calc.SetCalculated(false);
          Calc.Calculate();
          Sink += Calc.Data.Displacement;
        }
      });
  State.counters["faces"] = static_cast<double>(M->Surface->NumberOfFaces());
  State.counters["rows"] = Curves ? Sink > 0 ? static_cast<double>(C->Solution.ResultCount()) : 0 : 0;
  State.counters["planes per heel"] = Heels ? static_cast<double>(Planes) / static_cast<double>(Heels) : 0;
  State.counters["balances per heel"] = Heels ? static_cast<double>(Balances) / static_cast<double>(Heels) : 0;
  State.counters["upright planes"] =
      Curves ? static_cast<double>(Counter->FirstPlanes - Upright0) / static_cast<double>(Curves) : 0;
  State.counters["integrations"] = Curves ? static_cast<double>(Integrations) / static_cast<double>(Curves) : 0;
}
BENCHMARK(BM_LoadCaseCurve19HeelsAgainst19Calculations)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadCase50TanksOneChangedAgainstNothingKept(benchmark::State& State) {
  static std::unique_ptr<TTavren> M = DeckedWigley(16, 10, 2);
  static TMavaLoadCase* C = nullptr;
  static std::vector<TMavaLoadCaseItem*> Liquids;
  static TBenchTimingEngine* Timer = nullptr;
  if (!C) {
    TMavaLoadCaseList* List = LoadCaseListOf(M.get());
    C = List->AddLoadCase();
    List->Options.HeelAngles.UseRange = false;
    List->Options.HeelAngles.SetValues({0, 2, 5, 10, 15, 20, 30, 40, 50, 60});
    for (int i = 0; i < 50; ++i) {
      TMavaTank* Tank = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
      auto Body = TTavrenBase::Create<TCornerCompartment>(M.get());
      const double x = 25.0 + 2.0 * (i / 2), y = i % 2 ? 0.3 : -1.8;
      Body->Corners = {{x, y, 1.0}, {x + 1.8, y + 1.5, 4.0}};
      Body->Permeability = 1.0;
      Body->Side = y > 0 ? MavaTanks::SidePort : MavaTanks::SideStarboard;
      Tank->AddCompartment(std::move(Body));
      TMavaLoadCaseItem* Liquid = C->AddItem();
      Liquid->SetLinkedObject(Tank);
      Liquid->SetDensity(1.0);
      Liquid->SetWeight(1.0 * 1.8 * 1.5 * 3.0 / 2);
      Liquids.push_back(Liquid);
    }
    TMavaHydrostaticCalc Upright(M.get(), false);
    Upright.SetDraft(BenchLcT);
    Upright.Calculate();
    TMavaLoadCaseItem* Load = C->AddItem();
    Load->Weight = Upright.Data.Displacement - 50 * 1.8 * 1.5 * 3.0 / 2;
    Load->CentreOfGravity = {Upright.Data.CenterOfBuoyancy.X, 0.0, 3.0};
    auto Engine = std::make_unique<TBenchTimingEngine>();
    Timer = Engine.get();
    C->SetEngine(std::move(Engine));
    C->Calculate();
  }
  // Argument 0: the port tank 7 goes from half full to 40 % and back, so
  // the ship lists to the other side each time and every heeled liquid
  // normal is new; 1: it goes from 60 to 70 % and back, the list stays on
  // one side and only the trims and heels of the floating positions move;
  // 2: it stays half full, the same calculation again.
  const double Fillings[3][2] = {{0.4, 0.5}, {0.6, 0.7}, {0.5, 0.5}};
  const double Low = Fillings[State.range(0)][0], High = Fillings[State.range(0)][1];
  // Each argument starts from the half-filled condition calculated afresh.
  Liquids[7]->SetWeight(1.8 * 1.5 * 3.0 * 0.5);
  DropItemCalculationCaches();
  C->Calculate();
  int Turn = 0;
  double Sink = 0.0, OursHull = 0.0, ReferenceHull = 0.0;
  std::uint64_t Balances = 0, Runs = 0, Planes = 0;
  TMavaLoadCaseSolution Recomputed;
  double WorstGZ = 0.0, WorstDraft = 0.0, WorstTrim = 0.0, WorstList = 0.0;
  // The level searches of the tanks and the volumes they evaluated.
  auto Searched = [&](std::uint64_t& Searches, std::uint64_t& Volumes) {
    Searches = Volumes = 0;
    for (TMavaLoadCaseItem* Liquid : Liquids)
      if (TMavaTank* Tank = Liquid->Tank()) {
        Searches += Tank->LevelSearches;
        Volumes += Tank->LevelEvaluations;
      }
  };
  std::uint64_t OursSearches = 0, OursVolumes = 0, ReferenceSearches = 0, ReferenceVolumes = 0, ReferencePlanes = 0;
  // Planes integrated from a kept plane, and refined faces clipped.
  std::uint64_t OursKept = 0, OursFaces = 0, ReferenceFaces = 0;
  InTurn(
      State,
      [&] {
        const double h0 = Timer->Seconds;
        std::uint64_t s0 = 0, v0 = 0, s1 = 0, v1 = 0;
        Searched(s0, v0);
        const std::uint64_t b0 = Timer->Balances, p0 = C->HydrostaticCalc().PlaneCalculations;
        const std::uint64_t k0 = C->HydrostaticCalc().KeptPlaneUses, f0 = C->HydrostaticCalc().FacesClipped;
        Liquids[7]->SetWeight(1.8 * 1.5 * 3.0 * (Turn++ % 2 ? High : Low));
        C->Calculate();
        OursKept += C->HydrostaticCalc().KeptPlaneUses - k0;
        OursFaces += C->HydrostaticCalc().FacesClipped - f0;
        Sink += C->Solution.ResultCount();
        OursHull += Timer->Seconds - h0;
        Balances += Timer->Balances - b0;
        Planes += C->HydrostaticCalc().PlaneCalculations - p0;
        Searched(s1, v1);
        OursSearches += s1 - s0;
        OursVolumes += v1 - v0;
        ++Runs;
        Recomputed = C->Solution;
      },
      [&] {
        const double h0 = Timer->Seconds;
        std::uint64_t s0 = 0, v0 = 0, s1 = 0, v1 = 0;
        Searched(s0, v0);
        const std::uint64_t p0 = C->HydrostaticCalc().PlaneCalculations, f0 = C->HydrostaticCalc().FacesClipped;
        C->SetCalculated(false);
        DropItemCalculationCaches();
        C->Calculate();
        ReferenceFaces += C->HydrostaticCalc().FacesClipped - f0;
        Sink += C->Solution.ResultCount();
        ReferenceHull += Timer->Seconds - h0;
        ReferencePlanes += C->HydrostaticCalc().PlaneCalculations - p0;
        Searched(s1, v1);
        ReferenceSearches += s1 - s0;
        ReferenceVolumes += v1 - v0;
      },
      [&] {
        const TMavaLoadCaseSolution& Fresh = C->Solution;
        if (Fresh.ResultCount() != Recomputed.ResultCount()) {
          WorstGZ = WorstDraft = WorstTrim = WorstList = 1e9;
          return;
        }
        for (std::size_t i = 0; i < Fresh.Results.size(); ++i) {
          WorstGZ = std::max(WorstGZ, std::fabs(Fresh.Results[i].GZ - Recomputed.Results[i].GZ));
          WorstDraft = std::max(WorstDraft, std::fabs(Fresh.Results[i].Draft - Recomputed.Results[i].Draft));
          WorstTrim = std::max(WorstTrim, std::fabs(Fresh.Results[i].Trim - Recomputed.Results[i].Trim));
        }
        WorstList = std::max(WorstList, std::fabs(Fresh.List - Recomputed.List));
      });
  // The hull's share of each side: the balances and integrations.
  State.counters["ours hull ms"] = Runs ? 1e3 * OursHull / static_cast<double>(Runs) : 0;
  State.counters["reference hull ms"] = Runs ? 1e3 * ReferenceHull / static_cast<double>(Runs) : 0;
  State.counters["balances"] = Runs ? static_cast<double>(Balances) / static_cast<double>(Runs) : 0;
  State.counters["planes"] = Runs ? static_cast<double>(Planes) / static_cast<double>(Runs) : 0;
  State.counters["reference planes"] = Runs ? static_cast<double>(ReferencePlanes) / static_cast<double>(Runs) : 0;
  State.counters["kept planes"] = Runs ? static_cast<double>(OursKept) / static_cast<double>(Runs) : 0;
  State.counters["faces per plane"] = Planes ? static_cast<double>(OursFaces) / static_cast<double>(Planes) : 0;
  State.counters["reference faces per plane"] =
      ReferencePlanes ? static_cast<double>(ReferenceFaces) / static_cast<double>(ReferencePlanes) : 0;
  // Level searches a curve and volumes a search, both sides.
  State.counters["searches"] = Runs ? static_cast<double>(OursSearches) / static_cast<double>(Runs) : 0;
  State.counters["volumes per search"] =
      OursSearches ? static_cast<double>(OursVolumes) / static_cast<double>(OursSearches) : 0;
  State.counters["reference searches"] = Runs ? static_cast<double>(ReferenceSearches) / static_cast<double>(Runs) : 0;
  State.counters["reference volumes per search"] =
      ReferenceSearches ? static_cast<double>(ReferenceVolumes) / static_cast<double>(ReferenceSearches) : 0;
  State.counters["rows"] = Sink > 0 ? static_cast<double>(C->Solution.ResultCount()) : 0;
  int Filled = 0;
  for (TMavaLoadCaseItem* Liquid : Liquids) Filled += Liquid->HasInvalidTank() ? 0 : 1;
  State.counters["tanks filled"] = Filled;
  State.counters["GG'"] = C->Solution.FreeSurfaceCorrection;
  // Recomputed against calculated afresh, in mm and degrees.
  State.counters["dGZ mm"] = 1e3 * WorstGZ;
  State.counters["dDraft mm"] = 1e3 * WorstDraft;
  State.counters["dTrim mm"] = 1e3 * WorstTrim;
  State.counters["dList deg"] = WorstList;
}
BENCHMARK(BM_LoadCase50TanksOneChangedAgainstNothingKept)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// Writing the general-cargo drawing when every one of N tanks is a hold
// (last tank first), in turn with writing N integers: the ratio stays the
// same whatever N, since each hold's number comes from one table of the
// list instead of a search of it.
void BM_GeneralCargoHoldsWrittenAgainstTheirCount(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  auto M = TTavren::Create();
  TMava2DGeneralCargoArrangement& Drawing = LoadCaseListOf(M.get())->GeneralCargoArrangement;
  for (int i = 0; i < N; ++i) TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
  for (int i = N - 1; i >= 0; --i) Drawing.Tanks.push_back(TankListOf(M.get())->Tank(i));
  InTurn(
      State,
      [&] {
        TMavaFileBuffer B;
        B.Version = TTavren::CurrentFileVersion;
        Drawing.SaveBinary(B);
        benchmark::DoNotOptimize(B.Size());
      },
      [&] {
        TMavaFileBuffer B;
        for (int i = 0; i < N; ++i) B.AddInteger(i);
        benchmark::DoNotOptimize(B.Size());
      });
  Drawing.Tanks.clear();
}
BENCHMARK(BM_GeneralCargoHoldsWrittenAgainstTheirCount)->Arg(1000)->Arg(8000)->Unit(benchmark::kMicrosecond);

// Writing the loading-computer data when it lists every one of N tanks
// (last tank first), in turn with writing N integers: the ratio stays the
// same whatever N, since the tanks are numbered from one table of the list
// made for the write instead of a search of it per tank.
void BM_LoadicatorTanksWrittenAgainstTheirCount(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  auto M = TTavren::Create();
  for (int i = 0; i < N; ++i) TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
  std::vector<TTavrenBase*>& Tanks = M->LoadicatorData->Tanks;
  for (int i = N - 1; i >= 0; --i) Tanks.push_back(TankListOf(M.get())->Tank(i));
  InTurn(
      State,
      [&] {
        TMavaFileBuffer B;
        B.Version = TTavren::CurrentFileVersion;
        M->LoadicatorData->SaveBinary(B);
        benchmark::DoNotOptimize(B.Size());
      },
      [&] {
        TMavaFileBuffer B;
        for (int i = 0; i < N; ++i) B.AddInteger(i);
        benchmark::DoNotOptimize(B.Size());
      });
  Tanks.clear();
}
BENCHMARK(BM_LoadicatorTanksWrittenAgainstTheirCount)->Arg(1000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace
