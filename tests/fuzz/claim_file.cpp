// The claim file beside a model: decode the three fields, encode them again
// and decode that.
#include "FuzzTarget.h"
#include "model/MavaFileClaims.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMavaClaimFields Fields;
  // Input that does not decode ends the run without a finding.
  if (!DecodeClaimFields(Data, Size, Fields)) return 0;
  const std::vector<std::uint8_t> Bytes = EncodeClaimFields(Fields);
  TMavaClaimFields Again;
  FUZZ_CHECK(DecodeClaimFields(Bytes.data(), Bytes.size(), Again), "our own claim file is refused");
  // Fields are compared, not bytes, so an input that is laid out differently from the encoder's
  // output may still pass.
  FUZZ_CHECK(Again == Fields, "fields differ");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  // The seeds cover all fields filled, only the first filled, and none filled.
  for (const TMavaClaimFields& F : {TMavaClaimFields{"ann", "0123abcd", "5f0c-11"}, TMavaClaimFields{"bob", "", ""},
                                    TMavaClaimFields{}}) {
    const std::vector<std::uint8_t> B = EncodeClaimFields(F);
    seeds.emplace_back(B.begin(), B.end());
  }
  return seeds;
}
