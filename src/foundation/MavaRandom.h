#pragma once
// The program's pseudo-random generator: one seedable source, so that a test
// (or a script) that sets the seed sees the same sequence on every machine.
// The sequence does not depend on the standard library's distributions.
#include <cstdint>

// Starts the sequence anew from Seed.
void RandSeed(std::uint32_t Seed);
// Seeds from the system's entropy source (done once at program start).
void Randomize();
// A uniform integer 0 .. N - 1; 0 when N < 1.
int Random(int N);
