#pragma once
// Processor time of the calling thread, for tests that bound the work a
// reader does. Unlike the wall clock, a machine loaded by other builds or
// slowed by the sanitisers does not stretch it beyond the work done.
#include <time.h>

inline double ThreadProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}
