// The report of a calculated loading condition of 200 items (150 point
// loads in five groups, 50 half-filled tanks) on a box barge, timed in turn
// against the calculation of the same condition. The report only formats
// what the calculation left: goal, a ratio of at most 0.2.
#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/support/CornerCompartment.h"
#include "BenchInTurn.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

constexpr double BenchRpL = 100.0, BenchRpB = 20.0, BenchRpH = 10.0;

// Models only the half at y >= 0: bottom, side and both ends, with the top at z = 10 left open.
// The symmetric layer makes it stand for the full beam of 20.
std::unique_ptr<TTavren> BenchRpBarge() {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  const double b = BenchRpB / 2.0;
  auto Quad = [&](T3DCoordinate O, T3DCoordinate U, T3DCoordinate V) {
    auto At = [&](double s, double t) {
      return S.AddControlPoint({O.X + U.X * s + V.X * t, O.Y + U.Y * s + V.Y * t, O.Z + U.Z * s + V.Z * t}, true);
    };
    S.AddControlFaceFromPoints({At(0, 0), At(1, 0), At(1, 1), At(0, 1)}, true, nullptr);
  };
  // U and V are ordered so that U x V points out of the hull: here (0, 10, 0) x (100, 0, 0) points
  // to -z. Swapping them would turn the face over.
  Quad({0, 0, 0}, {0, b, 0}, {BenchRpL, 0, 0});
  Quad({0, b, 0}, {0, 0, BenchRpH}, {BenchRpL, 0, 0});
  Quad({0, 0, 0}, {0, 0, BenchRpH}, {0, b, 0});
  Quad({BenchRpL, 0, 0}, {0, b, 0}, {0, 0, BenchRpH});
  // Without creases the subdivision in Rebuild would round the edges of the box.
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) E->SetCrease(true);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(1);
  S.Rebuild();
  TMavaProjectSettings& P = *M->ProjectSettings;
  P.AftPerpendicular = 0.0;
  P.ForwardPerpendicular = BenchRpL;
  P.SetBeam(BenchRpB);
  P.SetWaterDensity(1.025);
  P.SetDraft(5.0);
  return M;
}

void BM_LoadCaseReport200ItemsAgainstItsCalculation(benchmark::State& State) {
  std::unique_ptr<TTavren> M = BenchRpBarge();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  TMavaLoadCase* C = L.AddLoadCase();
  C->SetName("Departure");
  TMavaWeightGroup* Groups[6];
  for (int g = 0; g < 6; ++g) {
    auto* G = TTavrenBase::Create<TMavaWeightGroup>(M.get()).release();
    G->SetDescription("Group " + std::to_string(g));
    M->WeightGroups.Add(G);
    Groups[g] = G;
  }
  for (int i = 0; i < 150; ++i) {
    // i % 5 gives groups 0 to 4 thirty loads each and leaves group 5 to the tanks.
    TMavaLoadCaseItem* I = C->AddItemInGroup(Groups[i % 5]);
    I->Name = "Load " + std::to_string(i);
    I->Weight = 50.0;
    // x runs from 5 to 94.4, and y cycles through -2, 0 and 2, fifty loads each, so the transverse
    // moments cancel.
    I->CentreOfGravity = {5.0 + 0.6 * i, (i % 3 - 1) * 2.0, 6.0};
  }
  for (int t = 0; t < 50; ++t) {
    TMavaTank* T = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
    T->SetWeightGroup(Groups[5]);
    auto Body = TTavrenBase::Create<TCornerCompartment>(M.get());
    // Tanks fill the length in steps of 2, even ones at y = -5 to -1 and odd ones at 1 to 5, so
    // they never overlap and balance about the centreline.
    const double x = 2.0 * t, y = t % 2 ? 1.0 : -5.0;
    Body->Corners = {{x, y, 0.5}, {x + 2.0, y + 4.0, 3.5}};
    Body->Permeability = 1.0;
    Body->Side = MavaTanks::SideCentre;
    T->AddCompartment(std::move(Body));
    TMavaLoadCaseItem* I = C->AddItem();
    I->SetLinkedObject(T);
    I->SetDensity(1.0);
    // A tank holds 2 x 4 x 3 = 24, so 12 at density 1 is half full. All items together weigh 150 x
    // 50 + 50 x 12 = 8100.
    I->SetWeight(12.0);
    I->SetFreeSurfaceMode(static_cast<std::uint8_t>(t % 3));
  }
  L.Options.HeelAngles.UseRange = false;
  L.Options.HeelAngles.SetValues({0, 5, 10, 15, 20, 30, 40, 50, 60});
  // The first timed report needs results to format, so the condition is calculated once before the
  // turns start.
  if (!C->Calculate()) {
    State.SkipWithError("the condition does not float");
    return;
  }
  std::size_t Bytes = 0;
  InTurn(
      State,
      [&] {
        TReportLines Lines;
        TReportPictures Pictures;
        C->WriteReport(Lines, &Pictures, 1);
        Bytes = Lines.Text().size();
        benchmark::DoNotOptimize(Bytes);
      },
      [&] {
        // Clearing the mark makes the condition count as not calculated before each timed
        // calculation; the next report then formats the fresh results.
        C->SetCalculated(false);
        C->Calculate();
      });
  State.counters["report bytes"] = static_cast<double>(Bytes);
}

}  // namespace

BENCHMARK(BM_LoadCaseReport200ItemsAgainstItsCalculation)->Unit(benchmark::kMillisecond)->Iterations(5);
