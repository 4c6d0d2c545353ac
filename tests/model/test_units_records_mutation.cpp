// Mutations of the records of the units of measure, the envelopes and the
// loading computer's deck-load table read from model and preferences files.
// Each mutated record is read, written back, read and written again: the
// two writes must agree, and nothing may crash, hang or allocate beyond the
// input. The coverage-guided fuzzer of the same records is
// tests/fuzz/units.cpp.
#include <gtest/gtest.h>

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

// A 16 MB input of one repeated byte reads without a huge allocation or a
// hang, whatever record it is given to.
TEST(FuzzUnitsRecords, LargeUniformInput) {
  TDialogRecorder rec;
  for (std::uint8_t fill : {0x00, 0x01, 0x7F, 0xFF}) {
    TRecordBytes input(16u << 20, fill);
    for (std::size_t k = 0; k < Kinds().size(); ++k) {
      input[0] = 0x80;
      input[1] = 0x01;  // version 384
      input[2] = static_cast<std::uint8_t>(k);
      Check(input);
    }
  }
}
