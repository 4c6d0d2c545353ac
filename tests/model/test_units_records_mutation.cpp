// Mutations of the records of the units of measure, the envelopes and the
// loading computer's deck-load table read from model and preferences files.
// Each mutated record is read, written back, read and written again: the
// two writes must agree, and nothing may crash, hang or allocate beyond the
// input. The coverage-guided fuzzer of the same records is
// tests/fuzz/units.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "support/PeakMemory.h"
#include "support/RecordRoundTrip.h"
#include "support/RecordingDialogs.h"
#include "support/ThreadTime.h"

namespace {

const std::vector<TRecordKind>& Kinds() {
  static const std::vector<TRecordKind> kinds = UnitsRecordKinds();
  return kinds;
}

void Check(const TRecordBytes& Input) {
  const TRoundTripResult result = RoundTripRecord(Kinds(), Input.data(), Input.size());
  EXPECT_FALSE(result.Failed()) << result.Message();
}

}  // namespace

TEST(FuzzUnitsRecords, MutatedRecords) {
  TDialogRecorder rec;
  const double started = ThreadProcessorSeconds();
  ForEachMutatedRecord(Kinds(), {1, 35, 37, 114, 115, 146, 147, 191, 192, 307, 308, 348, 349, 361, 362, 373, 384},
                       160184, 60, Check);
  EXPECT_LT(ThreadProcessorSeconds() - started, 20.0) << "processor seconds";
}

// Every sample reads back as it was written.
TEST(FuzzUnitsRecords, SamplesRoundTrip) {
  TDialogRecorder rec;
  for (std::size_t k = 0; k < Kinds().size(); ++k)
    for (int version : {1, 114, 147, 192, 349, 384}) {
      const TRecordBytes input = RecordInput(version, k, SampleRecord(Kinds()[k], version));
      const TRoundTripResult result = RoundTripRecord(Kinds(), input.data(), input.size());
      EXPECT_EQ(result.Outcome, TRoundTripResult::Agrees) << result.Message();
    }
}

// A 16 MB input of one repeated byte, whatever record it is given to: the
// records of fixed size read it; the lists refuse a count that the bytes
// cannot hold (0x01010101 or 0x7F7F7F7F items), and read no count at all as an
// empty list. No list is allocated for a count before its bytes are there:
// nothing beyond the reader's copy of the input is taken, and the processor
// time stays that of a small record.
TEST(FuzzUnitsRecords, LargeUniformInput) {
  TDialogRecorder rec;
  const std::set<std::string> Lists = {"envelope", "maximum deck loads"};
  for (const std::string& Name : Lists)
    ASSERT_TRUE(std::any_of(Kinds().begin(), Kinds().end(), [&](const TRecordKind& K) { return K.Name == Name; }));
  for (std::uint8_t fill : {0x00, 0x01, 0x7F, 0xFF}) {
    TRecordBytes input(16u << 20, fill);
    for (std::size_t k = 0; k < Kinds().size(); ++k) {
      SCOPED_TRACE(Kinds()[k].Name + " filled with " + std::to_string(fill));
      input[0] = 0x80;
      input[1] = 0x01;  // version 384
      input[2] = static_cast<std::uint8_t>(k);
      TPeakMemory memory;
      const double started = ThreadProcessorSeconds();
      const TRoundTripResult result = RoundTripRecord(Kinds(), input.data(), input.size());
      EXPECT_LT(ThreadProcessorSeconds() - started, 5.0) << "processor seconds";
      EXPECT_FALSE(result.Failed()) << result.Message();
      const bool List = Lists.count(Kinds()[k].Name) > 0;
      if (!List || fill == 0x00) EXPECT_EQ(result.Outcome, TRoundTripResult::Agrees);
      if (List && (fill == 0x01 || fill == 0x7F)) EXPECT_EQ(result.Outcome, TRoundTripResult::Unread);
      if (TPeakMemory::Available()) {
        EXPECT_LE(memory.LargestBlock(), input.size());
        EXPECT_LT(memory.Peak(), input.size() + (1u << 20));
      }
    }
  }
}
