/*
 * Holds one set of metrics for the whole process; the setter returns the old values so that
 * callers can restore them.
 */
#include "platform/ScreenMetrics.h"

namespace {
TScreenMetrics& Current() {
  static TScreenMetrics metrics;
  return metrics;
}
}  // namespace

const TScreenMetrics& ScreenMetrics() { return Current(); }

TScreenMetrics SetScreenMetrics(const TScreenMetrics& Metrics) {
  TScreenMetrics previous = Current();
  Current() = Metrics;
  return previous;
}
