// The units of measure (model and preferences files), the bending-moment
// envelopes and the deck-load table. Two bytes pick the file version and one
// the record; the rest is the record, read, written, read and written again;
// both writes agree.
#include "FuzzTarget.h"
#include "support/RecordRoundTrip.h"

namespace {

const std::vector<TRecordKind>& Kinds() {
  static const std::vector<TRecordKind> kinds = UnitsRecordKinds();
  return kinds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TRoundTripResult result = RoundTripRecord(Kinds(), Data, Size);
  FUZZ_CHECK(!result.Failed(), result.Message().c_str());
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  // Every record's sample at versions either side of its main changes.
  return SampleRecordInputs(Kinds(), {1, 37, 146, 192, 349, 384});
}
