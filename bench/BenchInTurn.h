#pragma once
// Two calls timed in turn: ours, then the reference, in each iteration, on
// the thread's CPU clock. On a loaded machine both see the same load, so the
// median of the per-iteration ratios is steadier than two separate runs.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <vector>

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Ours and the reference in turn, for any pair of calls; After
// runs untimed at the end of each turn (clearing what the calls made).
template <class O, class R, class A = void (*)()>
void InTurn(benchmark::State& State, O&& Ours, R&& Reference, A&& After = [] {}) {
  std::vector<double> ratios;
  double ours = 0.0, reference = 0.0;
  for (auto _ : State) {
    const double t0 = ThreadSeconds();
    Ours();
    const double t1 = ThreadSeconds();
    Reference();
    const double t2 = ThreadSeconds();
    After();
    ours += t1 - t0;
    reference += t2 - t1;
    ratios.push_back((t1 - t0) / (t2 - t1));
  }
  std::sort(ratios.begin(), ratios.end());
  State.counters["ours ms"] = 1e3 * ours / static_cast<double>(ratios.size());
  State.counters["reference ms"] = 1e3 * reference / static_cast<double>(ratios.size());
  State.counters["ratio"] = ratios[ratios.size() / 2];
}
