// The LZH coder: decode a stream (length field and bit stream), encode the
// output again and decode that.
#include "FuzzTarget.h"
#include "foundation/MavaLZH.h"

// Input that LZHUnpack refuses with ELZHError ends the run quietly, but once a decode succeeds its
// output is the reference that packing and unpacking must reproduce. Only decoded bytes are
// compared, so an input encoded differently from what LZHPack writes still passes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::vector<std::uint8_t> out;
  try {
    LZHUnpack(Data, Size, out, fuzz::kFuzzCeiling);
  } catch (const ELZHError&) {
    return 0;
  }
  std::vector<std::uint8_t> packed;
  LZHPack(out.data(), out.size(), packed);
  std::vector<std::uint8_t> again;
  try {
    LZHUnpack(packed.data(), packed.size(), again, fuzz::kFuzzCeiling);
  } catch (const ELZHError&) {
    FUZZ_CHECK(false, "our own stream is corrupt");
  }
  FUZZ_CHECK(again == out, "decoded bytes differ");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  // The explicit length 6 keeps the text that starts with a zero byte from ending there.
  for (const std::string& text : {std::string("abracadabra abracadabra abracadabra"), std::string(300, 'x'),
                                 std::string("\x00\x01\x02\x03\xff\xfe", 6)}) {
    std::vector<std::uint8_t> packed;
    LZHPack(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), packed);
    seeds.emplace_back(packed.begin(), packed.end());
  }
  return seeds;
}
