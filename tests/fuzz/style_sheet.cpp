// The report style sheet: its stored record (as the preferences file ends
// with it) and CSS declaration text. The first byte picks the form (even:
// the record, odd: a selector line and CSS text). A record is read, written,
// read and written again: the two writes must agree. CSS text is parsed,
// written as a rule, and the rule's declarations parsed again: from the
// second parse on the rule must stay the same.
#include "FuzzTarget.h"
#include "reports/MavaHTMLStyle.h"

namespace {

std::string WriteSheet(const TMavaHTMLStyleSheet& Sheet) {
  TMavaFileBuffer b;
  Sheet.SaveBinary(b);
  Sheet.SaveRelativeSizes(b);
  return fuzz::Bytes(b);
}

bool ReadSheet(const std::uint8_t* Data, std::size_t Size, TMavaHTMLStyleSheet& Sheet) {
  TMavaFileBuffer b;
  fuzz::Fill(b, Data, Size);
  if (!Sheet.LoadBinary(b)) return false;
  Sheet.LoadRelativeSizes(b);
  return true;
}

// The declarations of a rule written by CSSText.
std::string Declarations(const TMavaHTMLStyleElement& Element) {
  const std::string text = Element.CSSText();
  const std::size_t open = Element.Name.size() + 2;
  const std::size_t close = text.rfind('}');
  return close != std::string::npos && close > open ? text.substr(open, close - open) : std::string();
}

void RecordRoundTrip(const std::uint8_t* Data, std::size_t Size) {
  TMavaHTMLStyleSheet first("-");
  if (!ReadSheet(Data, Size, first)) return;
  const std::string written = WriteSheet(first);
  TMavaHTMLStyleSheet second("-");
  FUZZ_CHECK(ReadSheet(reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), second),
             "written sheet unreadable");
  FUZZ_CHECK(WriteSheet(second) == written, "sheet written twice differs");
}

void TextRoundTrip(const std::uint8_t* Data, std::size_t Size) {
  const std::string input(reinterpret_cast<const char*>(Data), Size);
  const std::size_t line = input.find('\n');
  const std::string selector = line == std::string::npos ? std::string() : input.substr(0, line);
  const std::string css = line == std::string::npos ? input : input.substr(line + 1);
  TMavaHTMLStyleSheet sheet("-");
  TMavaHTMLStyleElement* first = sheet.AddStyle(selector, css);
  if (!first) return;
  TMavaHTMLStyleElement second(&sheet), third(&sheet);
  second.ParseStyle(first->Name, Declarations(*first));
  third.ParseStyle(second.Name, Declarations(second));
  FUZZ_CHECK(second.Name == first->Name, "rule name changed");
  FUZZ_CHECK(third.CSSText() == second.CSSText(), "rule written twice differs");
  // The rule also survives its stored record.
  TMavaFileBuffer b;
  third.SaveBinary(b);
  b.Rewind();
  TMavaHTMLStyleElement fourth(&sheet);
  FUZZ_CHECK(fourth.LoadBinary(b), "stored rule unreadable");
  fourth.RelativeSize = third.RelativeSize;
  FUZZ_CHECK(fourth.CSSText() == third.CSSText(), "stored rule differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  if (Data[0] % 2 == 0)
    RecordRoundTrip(Data + 1, Size - 1);
  else
    TextRoundTrip(Data + 1, Size - 1);
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (const char* name : {"Default", "Rounded Orange", "Sakura", "Invoice"}) {
    TMavaHTMLStyleSheet sheet(name);
    seeds.push_back(std::string(1, '\0') + WriteSheet(sheet));
  }
  seeds.push_back(std::string(1, '\1') + ".OV_Table_Title\nfont-size:11pt;font-weight:Bold;text-transform:capitalize;"
                                         "border-top-style:solid;border-top-width:1;border-top-color:gray");
  seeds.push_back(std::string(1, '\1') + "h1\nfont-family:\"Segoe UI\",Tahoma;font-size:90%font-style:italic;"
                                         "color:3F5671;margin:5;border-radius:300;background-color:#FFF");
  seeds.push_back(std::string(1, '\1') + "td\nfont-size:12px;text-align:right;padding-left:4;border-style:dashed");
  return seeds;
}
