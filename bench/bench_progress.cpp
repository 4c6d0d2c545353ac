// The progress bar's SetPosition as the calculations call it from their inner
// loops, against one read of the monotonic clock it is built on (goal: a
// position that asks for no repaint costs at most three clock reads).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/MavaProgressState.h"

static void BM_MonotonicClockRead(benchmark::State& State) {
  const IMavaMonotonicClock& Clock = TMavaSteadyClock::Instance();
  for (auto _ : State) benchmark::DoNotOptimize(Clock.NowMs());
}
BENCHMARK(BM_MonotonicClockRead);

static void BM_ProgressSetPositionWithoutRepaint(benchmark::State& State) {
  TMavaProgressState P;
  const std::int64_t Max = std::int64_t(1) << 60;
  P.SetMax(Max);
  P.SetPosition(0);
  P.SetPosition(1);
  std::int64_t Position = 1;
  std::int64_t Repaints = 0;
  for (auto _ : State) {
    // Steps of 1 on a huge range: only the 100 ms rule can ask for a repaint.
    Repaints += P.SetPosition(++Position) != TProgressRepaint::None;
  }
  State.counters["repaints"] = static_cast<double>(Repaints);
}
BENCHMARK(BM_ProgressSetPositionWithoutRepaint);
