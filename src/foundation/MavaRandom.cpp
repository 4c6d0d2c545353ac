#include "foundation/MavaRandom.h"

#include <random>

namespace {
std::mt19937& Engine() {
  static std::mt19937 engine(5489u);
  return engine;
}
}  // namespace

void RandSeed(std::uint32_t Seed) { Engine().seed(Seed); }

void Randomize() { Engine().seed(std::random_device{}()); }

int Random(int N) {
  if (N < 1) return 0;
  // Scaling a 32-bit draw keeps the result identical across libraries.
  return static_cast<int>((static_cast<std::uint64_t>(Engine()()) * static_cast<std::uint64_t>(N)) >> 32);
}
