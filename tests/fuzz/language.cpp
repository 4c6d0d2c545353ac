// Message catalogues from the language folder: the input is read as a .po
// text and as .mo bytes; each catalogue read is written in both forms, read
// again and must come back the same (the two readers keep the same entries).
#include "FuzzTarget.h"
#include "app/MavaLanguageSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Input(reinterpret_cast<const char*>(Data), Size);
  const auto BothForms = [](const TMavaMessageCatalogue& C) {
    FUZZ_CHECK(ReadPoCatalogue(WritePoCatalogue(C), false) == C, "catalogue written as po differs");
    TMavaMessageCatalogue Again;
    FUZZ_CHECK(ReadMoCatalogue(WriteMoCatalogue(C), Again), "our own mo file is refused");
    FUZZ_CHECK(Again == C, "catalogue written as mo differs");
  };
  for (const bool Fuzzy : {false, true}) BothForms(ReadPoCatalogue(Input, Fuzzy));
  TMavaMessageCatalogue Mo;
  if (ReadMoCatalogue(Input, Mo)) BothForms(Mo);
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  const TMavaMessageCatalogue C = {{"&File", "&Datei"},
                                   {"menu\x04Open", "Öffnen"},
                                   {"Tab\there \"q\"\n", "x\\y\x01"}};
  // Keys a compiled catalogue can hold and a .po file cannot.
  const TMavaMessageCatalogue Odd = {{"ctx\x04", "x"}, {"a\x04b\x04c", "y"}, {std::string("n\0m", 3), "z"}};
  return {WritePoCatalogue(C), WriteMoCatalogue(C), WriteMoCatalogue(Odd),
          "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\n\"c\"\n#, fuzzy\nmsgid \"d\"\nmsgstr \"e\\x41\\101\"\n"};
}
