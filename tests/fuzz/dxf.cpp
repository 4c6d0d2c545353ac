// The DXF reader and writer: load the input as a DXF file, write what was
// read as R12 and as R14, load that, write it and load it once more; a file
// the program wrote must always load, and from the second writing on the
// bytes must stay the same. (The first round may add what the input lacked,
// such as the layer "0" that the model-space block names.)
#include <exception>

#include "FuzzTarget.h"
#include "exchange/MavaDXFDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  auto first = TMavaDXF2000Object::Create();
  first->CollectUnsupported = true;
  std::int32_t line = 0;
  first->LoadFromBytes(std::string(reinterpret_cast<const char*>(Data), Size), line);
  for (TDXFVersion version : {VAcad12, VAcad14}) {
    std::string written;
    try {
      written = first->WriteToBytes(version);
    } catch (const std::exception&) {
      // An entity the file left without a layer cannot be written; the save
      // reports that to the user.
      continue;
    }
    auto second = TMavaDXF2000Object::Create();
    FUZZ_CHECK(second->LoadFromBytes(written, line), "a written file does not load");
    const std::string again = second->WriteToBytes(version);
    auto third = TMavaDXF2000Object::Create();
    FUZZ_CHECK(third->LoadFromBytes(again, line), "a file written twice does not load");
    FUZZ_CHECK(third->WriteToBytes(version) == again, "third write differs");
  }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  auto doc = TMavaDXF2000Object::Create();
  doc->AddLayer("Stations", 0x0000FF, "solid", 0.25f);
  std::vector<std::string> seeds = {doc->WriteToBytes(VAcad12), doc->WriteToBytes(VAcad14)};
  seeds.push_back(
      "999\nwritten by hand\n  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1027\n  9\n$HANDSEED\n  5\n2F\n"
      "  0\nENDSEC\n  0\nSECTION\n  2\nACDSDATA\n 70\n2\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  5\n2\n 70\n1\n  0\nLAYER\n  5\n10\n  2\nDeck\n 62\n-7\n"
      "  6\nCONTINUOUS\n370\n-3\n  0\nENDTAB\n  0\nTABLE\n  2\nLTYPE\n  0\nLTYPE\n  2\nDASHED\n 73\n2\n 49\n0.5\n"
      " 49\n-0.25\n  0\nENDTAB\n  0\nTABLE\n  2\nODD\n  0\nENDTAB\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  5\n1F\n330\n1E\n  8\n0\n  2\n*Model_Space\n 10\n0\n  0\nENDBLK\n"
      "  5\n20\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\nDeck\n 10\n1\n  0\nPOLYLINE\n  8\nDeck\n"
      "  0\nVERTEX\n 10\n1\n  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n");
  seeds.push_back("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n x1\r\nLINE\r\n");
  return seeds;
}
