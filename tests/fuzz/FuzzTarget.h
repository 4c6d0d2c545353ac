#pragma once
// What every fuzz target shares. A target reads the input with one of the
// program's readers, writes what it read, reads that again and aborts when
// the two disagree; crashes, hangs and sanitiser reports are findings too.
//
// Built with clang's libFuzzer (tests/fuzz/CMakeLists.txt) each target is a
// fuzzer; built with ReplayMain.cpp (the normal test build) it replays its
// corpus, and "--seeds DIR" writes the seed inputs of FuzzSeeds() there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"

#define FUZZ_CHECK(Condition, What)                                  \
  do {                                                               \
    if (!(Condition)) {                                              \
      std::fprintf(stderr, "round trip mismatch: %s\n", What);       \
      std::abort();                                                  \
    }                                                                \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

// A few small inputs that reach the reader's main paths.
std::vector<std::string> FuzzSeeds();

namespace fuzz {

inline std::string Bytes(const TMavaFileBuffer& B) {
  return std::string(reinterpret_cast<const char*>(B.GetBytes()), static_cast<std::size_t>(B.Size()));
}

// A buffer holding Size bytes at Data, read from the start.
inline void Fill(TMavaFileBuffer& B, const std::uint8_t* Data, std::size_t Size) {
  B.ShowReadError = false;
  if (Size) B.AddData(Data, static_cast<std::int64_t>(Size));
  B.Rewind();
}

// Record readers depend on the file version: the first input byte picks one
// of these (with its precision), the rest is the record.
inline std::uint16_t PickVersion(std::uint8_t Byte, const std::vector<std::uint16_t>& Versions) {
  return Versions[Byte % Versions.size()];
}

// A buffer set up as the model file of that version sets it: floats are
// stored single below the precision change.
inline void PrepareVersion(TMavaFileBuffer& B, std::uint16_t Version) {
  B.Version = Version;
  B.SinglePrecision = Version < SinglePrecisionBelowVersion;
}

// Decompression ceiling for fuzzing: large enough for every seed, small
// enough that expansion bombs cost milliseconds.
constexpr std::uint64_t kFuzzCeiling = 1 << 20;

}  // namespace fuzz
