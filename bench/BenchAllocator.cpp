// The benchmarks' process sets the allocator as the program's start routine
// does, so that their figures are the ones a user gets. Benchmarks that
// show another setting say so in their names and set it back afterwards.
#include "foundation/MavaAllocatorSettings.h"

namespace {
[[maybe_unused]] const bool gAllocatorSet = KeepFreedMemoryForRebuilds();
}  // namespace
