// The settings records of a model file: display settings, launching data,
// project settings and the input records they hold. Two bytes pick the file
// version and one the record; the rest is the record, read, written, read
// and written again; both writes agree.
#include "FuzzTarget.h"
#include "support/RecordRoundTrip.h"

namespace {

const std::vector<TRecordKind>& Kinds() {
  static const std::vector<TRecordKind> kinds = SettingsRecordKinds();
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
  return SampleRecordInputs(Kinds(), {1, 56, 146, 147, 264, 384});
}
