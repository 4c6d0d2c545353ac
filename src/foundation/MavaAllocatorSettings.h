#pragma once
// How the C library's allocator treats freed memory in this program.
//
// A hull is refined again after every edit: a level-4 rebuild frees some
// hundred megabytes of level stores and takes the same amount again a few
// milliseconds later. With glibc's defaults large blocks are mapped on their
// own and unmapped when freed, and the heap's top is given back once more
// than 128 KiB lie free, so every rebuild pays tens of thousands of page
// faults for memory the process had a moment before (a level-4 rebuild ran
// 8-10 times slower than with the memory kept, a 500,000-triangle import
// twice as slow). KeepFreedMemoryForRebuilds() keeps freed memory in the
// process, up to kKeptFreedMemoryBytes at the heap's top, so that the next
// rebuild takes it back without a fault. Memory beyond that is still given
// back, and the figures the benchmarks show are the ones a user gets.
#include <cstddef>

// Freed memory the heap keeps at its top before it gives any back.
inline constexpr std::size_t kKeptFreedMemoryBytes = std::size_t{512} << 20;

// Sets the allocator's thresholds as described above; the start routine
// calls it before anything is allocated in bulk. Returns false where the C
// library has no such settings (then nothing changes).
bool KeepFreedMemoryForRebuilds();

// glibc's defaults again (used by the benchmarks that show the difference).
bool RestoreAllocatorDefaults();
