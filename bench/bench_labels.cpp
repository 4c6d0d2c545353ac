// Placing 500 labels on a 3000 x 2000 page (goal: 50 ms).
#include <benchmark/benchmark.h>

#include <random>

#include "drawing/MavaTextOptimizer.h"

static void BM_PlaceLabels500(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    std::mt19937 Rng(11);
    TMavaTextOptimizer O(nullptr, 3000, 2000);
    // Labels crowded into a third of the page, so many must move.
    for (int I = 0; I < 500; ++I)
      O.AddLabel(static_cast<int>(Rng() % 1000), static_cast<int>(Rng() % 2000), "Label " + std::to_string(I),
                 40 + static_cast<int>(Rng() % 80), 14, I % 2 == 0,
                 {static_cast<int>(Rng() % 1000), static_cast<int>(Rng() % 2000)});
    State.ResumeTiming();
    O.Optimize({0, 0, 3000, 2000});
    benchmark::DoNotOptimize(O.Label(0).DY);
  }
}
BENCHMARK(BM_PlaceLabels500)->Unit(benchmark::kMillisecond);
