/*
 * Keeps global counts of live, peak and largest heap blocks, updated from the sanitiser's hooks
 * while a TPeakMemory object exists. The constructor clears the counts and then turns counting on;
 * the destructor turns it off. As the counts are shared by the whole program, use one object at a
 * time: a second one would reset the first one's figures.
 */
#include "support/PeakMemory.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitiser runtime's own interface (GCC ships no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*Malloc)(const volatile void*, std::size_t),
                                             void (*Free)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* Pointer);
}
#define ORLAVO_PEAK_MEMORY 1
#endif

namespace {

std::atomic<bool> Counting{false};
std::atomic<long long> Live{0};
std::atomic<long long> PeakLive{0};
std::atomic<std::size_t> Largest{0};

#ifdef ORLAVO_PEAK_MEMORY
void OnMalloc(const volatile void*, std::size_t Size) {
  if (!Counting.load(std::memory_order_relaxed)) return;
  const long long now = Live.fetch_add((long long)Size) + (long long)Size;
  long long peak = PeakLive.load();
  // A failed exchange reloads peak, so the loop ends once this thread has stored its value or
  // another has stored a higher one.
  while (now > peak && !PeakLive.compare_exchange_weak(peak, now)) {
  }
  std::size_t largest = Largest.load();
  while (Size > largest && !Largest.compare_exchange_weak(largest, Size)) {
  }
}

// Blocks from before the count started are subtracted too: freeing 100 old bytes and then taking
// 150 leaves Live and the peak at 50.
void OnFree(const volatile void* Pointer) {
  if (!Counting.load(std::memory_order_relaxed) || !Pointer) return;
  Live.fetch_sub((long long)__sanitizer_get_allocated_size(Pointer));
}

void InstallOnce() {
  static const bool installed = [] {
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return true;
  }();
  (void)installed;
}
#endif

}  // namespace

TPeakMemory::TPeakMemory() {
#ifdef ORLAVO_PEAK_MEMORY
  InstallOnce();
#endif
  Live = 0;
  PeakLive = 0;
  Largest = 0;
  Counting = true;
}

TPeakMemory::~TPeakMemory() { Counting = false; }

bool TPeakMemory::Available() {
#ifdef ORLAVO_PEAK_MEMORY
  return true;
#else
  return false;
#endif
}

std::size_t TPeakMemory::Peak() const { return (std::size_t)std::max(0LL, PeakLive.load()); }

std::size_t TPeakMemory::LargestBlock() const { return Largest.load(); }
