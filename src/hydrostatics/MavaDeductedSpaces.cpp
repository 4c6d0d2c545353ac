/*
 * Holds the program-wide choice of collector. While none is installed the empty default answers,
 * so callers always get a valid reference.
 */
#include "hydrostatics/MavaDeductedSpaces.h"

namespace {
IMavaDeductedSpaceCollector DefaultCollector;
IMavaDeductedSpaceCollector* InstalledCollector = nullptr;
}  // namespace

IMavaDeductedSpaceCollector& DeductedSpaceCollector() {
  return InstalledCollector ? *InstalledCollector : DefaultCollector;
}

void InstallDeductedSpaceCollector(IMavaDeductedSpaceCollector* Collector) { InstalledCollector = Collector; }
