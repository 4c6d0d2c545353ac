// The model file as TTavren reads it (header, version and every section):
// refused, or read, written, read again and written to the same bytes.
#include "FuzzTarget.h"
#include "support/ModelFileRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  FUZZ_CHECK(modelfile::CheckRoundTrip(Data, Size) >= 0, "model file differs after a round trip");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> Result;
  for (const auto& Seed : modelfile::Seeds()) Result.emplace_back(Seed.begin(), Seed.end());
  return Result;
}
