// Message catalogues from the language folder: the input is read as a .po
// text and as .mo bytes; each catalogue read is written in its own form,
// read again and must come back the same.
#include "FuzzTarget.h"
#include "app/MavaLanguageSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Input(reinterpret_cast<const char*>(Data), Size);
  for (const bool Fuzzy : {false, true}) {
    const TMavaMessageCatalogue Po = ReadPoCatalogue(Input, Fuzzy);
    FUZZ_CHECK(ReadPoCatalogue(WritePoCatalogue(Po), false) == Po, "po catalogue differs");
  }
  TMavaMessageCatalogue Mo;
  if (ReadMoCatalogue(Input, Mo)) {
    TMavaMessageCatalogue Again;
    FUZZ_CHECK(ReadMoCatalogue(WriteMoCatalogue(Mo), Again), "our own mo file is refused");
    FUZZ_CHECK(Again == Mo, "mo catalogue differs");
  }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  const TMavaMessageCatalogue C = {{"&File", "&Datei"},
                                   {"menu\x04Open", "Öffnen"},
                                   {"Tab\there \"q\"\n", "x\\y\x01"}};
  return {WritePoCatalogue(C), WriteMoCatalogue(C),
          "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\n\"c\"\n#, fuzzy\nmsgid \"d\"\nmsgstr \"e\\x41\\101\"\n"};
}
