// Mutations of the settings records read from model files: display
// settings, launching data, project settings and the input records they
// hold. Each mutated record is read, written back, read and written again:
// the two writes must agree, and nothing may crash, hang or allocate beyond
// the input. The coverage-guided fuzzer of the same records is
// tests/fuzz/settings.cpp.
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
  static const std::vector<TRecordKind> kinds = SettingsRecordKinds();
  return kinds;
}

void Check(const TRecordBytes& Input) {
  const TRoundTripResult result = RoundTripRecord(Kinds(), Input.data(), Input.size());
  EXPECT_FALSE(result.Failed()) << result.Message();
}

}  // namespace

// Every record kind's sample at a spread of versions, mutated many times over.
TEST(FuzzSettingsRecords, MutatedRecords) {
  TDialogRecorder rec;
  const double started = ThreadProcessorSeconds();
  ForEachMutatedRecord(Kinds(), {1, 29, 56, 134, 135, 146, 147, 173, 240, 352, 384}, 20261217, 60, Check);
  // Near-linear reading: the whole run over small records takes about a
  // second of processor time under the sanitisers.
  EXPECT_LT(ThreadProcessorSeconds() - started, 20.0) << "processor seconds";
}

// Every sample reads back as it was written.
TEST(FuzzSettingsRecords, SamplesRoundTrip) {
  TDialogRecorder rec;
  for (std::size_t k = 0; k < Kinds().size(); ++k)
    for (int version : {1, 146, 147, 264, 384}) {
      const TRecordBytes input = RecordInput(version, k, SampleRecord(Kinds()[k], version));
      const TRoundTripResult result = RoundTripRecord(Kinds(), input.data(), input.size());
      EXPECT_EQ(result.Outcome, TRoundTripResult::Agrees) << result.Message();
    }
}

// A 16 MB input of one repeated byte, whatever record it is given to. All
// zeros is a valid record of every kind (empty lists and texts). Filled with
// 0x7F, a record that holds a count or a text announces 2,139,062,143 items
// or characters that the bytes cannot hold: it is refused, and only the
// records of fixed size read it. No list is allocated for a count before its
// bytes are there, and the processor time stays that of a small record.
TEST(FuzzSettingsRecords, LargeUniformInput) {
  TDialogRecorder rec;
  const std::set<std::string> FixedSize = {"option record", "lines plan", "sensor data", "wave", "skeleton settings",
                                           "report options"};
  for (const std::string& Name : FixedSize)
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
      if (fill == 0x00) EXPECT_EQ(result.Outcome, TRoundTripResult::Agrees);
      if (fill == 0x7F)
        EXPECT_EQ(result.Outcome,
                  FixedSize.count(Kinds()[k].Name) ? TRoundTripResult::Agrees : TRoundTripResult::Unread);
      if (TPeakMemory::Available()) {
        EXPECT_LE(memory.LargestBlock(), input.size());
        EXPECT_LT(memory.Peak(), input.size() + (1u << 20));
      }
    }
  }
}
