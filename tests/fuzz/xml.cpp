// The XML reader and writer: read the input as a file's lines, write the
// tree, read that again; the trees must agree and a second write must give
// the same lines.
#include "FuzzTarget.h"
#include "foundation/MavaXMLParser.h"
#include "support/XmlTrees.h"

namespace {

// Lines as the file reader splits them (CR LF, LF or a lone CR).
std::vector<std::string> Lines(const std::uint8_t* Data, std::size_t Size) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < Size; ++i) {
    const char c = static_cast<char>(Data[i]);
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(cur));
      cur.clear();
      if (c == '\r' && i + 1 < Size && Data[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(std::move(cur));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMavaXMLDocument first;
  first.LoadFromStrings(Lines(Data, Size));
  std::vector<std::string> written;
  first.SaveToStrings(written);
  TMavaXMLDocument second;
  second.LoadFromStrings(written);
  const std::string difference = XmlTreeDifference(first, second);
  if (!difference.empty()) std::fprintf(stderr, "%s\n", difference.c_str());
  FUZZ_CHECK(difference.empty(), "trees differ");
  std::vector<std::string> again;
  second.SaveToStrings(again);
  FUZZ_CHECK(again == written, "second write differs");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  return {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project name=\"A &amp; B\">\n  <unit file=\"main.pas\"/>\n"
      "  <source>begin\n  if a &lt; b then x := '&#32;';\nend.</source>\n</project>\n",
      "<?xml?><r a=\"&#9;x \"><?odd><c/></?odd>tail</r>",
      "<a><b k=\"1\"> text <c\n",
      "<n v=\"&#0;&#x1F600;&#12;\">&#32;lead</n><!-- note --> </x>",
  };
}
