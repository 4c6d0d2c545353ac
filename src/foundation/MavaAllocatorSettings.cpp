#include "foundation/MavaAllocatorSettings.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool KeepFreedMemoryForRebuilds() {
#if defined(__GLIBC__)
  // No block gets a mapping of its own: a mapped block is unmapped on free
  // and faults in page by page when taken again. Blocks come from the heap
  // (or an arena), whose freed space is reused.
  const bool mmapOff = mallopt(M_MMAP_MAX, 0) == 1;
  // The heap's top is given back only beyond this much free memory.
  const bool trim = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreedMemoryBytes)) == 1;
  return mmapOff && trim;
#else
  return false;
#endif
}

bool RestoreAllocatorDefaults() {
#if defined(__GLIBC__)
  // glibc's initial values (setting them turns its dynamic thresholds off,
  // which only makes the defaults' cost show more plainly).
  const bool mmap = mallopt(M_MMAP_MAX, 65536) == 1;
  const bool trim = mallopt(M_TRIM_THRESHOLD, 128 * 1024) == 1;
  const bool threshold = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
  return mmap && trim && threshold;
#else
  return false;
#endif
}
