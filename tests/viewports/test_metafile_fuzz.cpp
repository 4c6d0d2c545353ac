// A fixed-seed mutation loop over sample metafiles, run under the
// sanitisers: the same round trip as the fuzz target tests/fuzz/metafile.cpp.
#include <gtest/gtest.h>

#include <random>

#include "fuzz/metafile.cpp"
#include "test_metafile_support.h"
#include "support/TestFolders.h"

namespace {

// Applies one to four random edits to its own copy of the bytes, so the caller's seed stays intact
// for later rounds. The result can be shorter or longer than the input, or empty, and the loop
// stops as soon as nothing is left to edit.
std::vector<std::uint8_t> Mutate(std::vector<std::uint8_t> D, std::mt19937& Rng) {
  // Gives an index from 0 to N - 1. N == 0 must be caught first, since N - 1 would wrap to the
  // largest size; it yields 0 without drawing from Rng.
  auto pick = [&](std::size_t N) { return N == 0 ? std::size_t(0) : std::uniform_int_distribution<std::size_t>(0, N - 1)(Rng); };
  static const std::uint32_t interesting[] = {0, 1, 2, 3, 4, 7, 8, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF,
                                              0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF8u};
  int steps = 1 + static_cast<int>(pick(4));
  for (int s = 0; s < steps && !D.empty(); ++s) {
    switch (pick(7)) {
      case 0:
        D[pick(D.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
        break;
      case 1:
        D[pick(D.size())] = static_cast<std::uint8_t>(pick(256));
        break;
      case 2: {  // an interesting 32-bit value at a 4-byte boundary, where the fields are
        // Ten bytes give offset 0 or 4, so a tail of less than four bytes is left alone. With
        // fewer than four bytes in all, pick(0) gives offset 0 and the bound on at + i cuts the
        // write short.
        std::size_t at = pick(D.size() / 4) * 4;
        std::uint32_t v = interesting[pick(std::size(interesting))];
        for (std::size_t i = 0; i < 4 && at + i < D.size(); ++i) D[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        break;
      }
      case 3:
        // The new size is below the old one, so this cuts the tail and can empty the vector.
        D.resize(pick(D.size()));
        break;
      case 4: {
        std::size_t at = pick(D.size()), n = std::min(D.size() - at, pick(64) + 1);
        D.erase(D.begin() + static_cast<std::ptrdiff_t>(at), D.begin() + static_cast<std::ptrdiff_t>(at + n));
        break;
      }
      case 5: {
        std::size_t at = pick(D.size()), n = std::min(D.size() - at, pick(64) + 1);
        // The copy is needed because insert must not be given iterators into the vector it is
        // growing.
        std::vector<std::uint8_t> chunk(D.begin() + static_cast<std::ptrdiff_t>(at),
                                        D.begin() + static_cast<std::ptrdiff_t>(at + n));
        D.insert(D.begin() + static_cast<std::ptrdiff_t>(pick(D.size())), chunk.begin(), chunk.end());
        break;
      }
      default: {  // a 16-bit value, where the Windows-metafile fields are
        std::size_t at = pick(D.size() / 2) * 2;
        std::uint32_t v = interesting[pick(std::size(interesting))];
        // Only the low half of v is written, low byte first: 0xFFFFFFF8 becomes F8 FF, and 0x10000
        // becomes two zero bytes.
        for (std::size_t i = 0; i < 2 && at + i < D.size(); ++i) D[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        break;
      }
    }
  }
  return D;
}

TEST(MetafileFuzz, MutatedSamplesReadSafelyAndRoundTrip) {
  std::vector<std::vector<std::uint8_t>> seeds;
  std::unique_ptr<TMetafile> sample = RecordSample();
  for (bool enhanced : {true, false}) {
    sample->SetEnhanced(enhanced);
    std::vector<std::uint8_t> bytes;
    sample->SaveToStream(bytes);
    seeds.push_back(bytes);
  }
  TMetafile foreign = ForeignSample();
  for (bool enhanced : {true, false}) {
    foreign.SetEnhanced(enhanced);
    std::vector<std::uint8_t> bytes;
    foreign.SaveToStream(bytes);
    seeds.push_back(bytes);
  }
  for (const std::string& seed : FuzzSeeds()) seeds.emplace_back(seed.begin(), seed.end());
  for (const char* name : {"sample.emf", "sample.wmf"})
    seeds.push_back(ReadFileBytes(std::string(ORLAVO_TEST_DATA) + "/metafile/" + name));

  // Unchanged seeds must pass first, so that a later fault points to a mutation. The empty check
  // also catches a sample file that could not be opened, for which ReadFileBytes returns no bytes.
  for (const auto& seed : seeds) {
    ASSERT_FALSE(seed.empty());
    EXPECT_EQ(MetafileRoundTripFault(seed), "");
  }
  // ORLAVO_FUZZ_ITERATIONS and ORLAVO_FUZZ_SEED widen a local search.
  int iterations = qEnvironmentVariableIsSet("ORLAVO_FUZZ_ITERATIONS") ? qEnvironmentVariableIntValue("ORLAVO_FUZZ_ITERATIONS") : 2000;
  // One generator serves the whole run, so mutation i depends on the draws before it. To repeat a
  // failure, keep the seed value and run from the start.
  std::mt19937 rng(qEnvironmentVariableIsSet("ORLAVO_FUZZ_SEED") ? qEnvironmentVariableIntValue("ORLAVO_FUZZ_SEED") : 20261217);
  int accepted = 0;
  for (int i = 0; i < iterations; ++i) {
    const auto& seed = seeds[static_cast<std::size_t>(i) % seeds.size()];
    std::vector<std::uint8_t> input = Mutate(seed, rng);
    std::string fault = MetafileRoundTripFault(input);
    ASSERT_EQ(fault, "") << "mutation " << i;
    TMetafile probe;
    try {
      probe.LoadFromStream(input);
      ++accepted;
    } catch (const EInvalidImage&) {
    }
  }
  // The loop reaches the record decoders: many mutations keep a readable file.
  EXPECT_GT(accepted, iterations / 10);
  std::printf("%d of %d mutated metafiles were readable\n", accepted, iterations);
}

}  // namespace
