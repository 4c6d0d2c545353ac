// The preferences file: the first byte picks the form of the rest (even:
// the decompressed contents; odd: the file as it lies on disk, a container
// with LZH or zlib contents). Read the preferences, write them, read that
// and write again: the two writes must agree. A refused read leaves the
// defaults, so it writes what a new object writes (recent files included).
#include <cstring>

#include "FuzzTarget.h"
#include "foundation/MavaFileContainer.h"
#include "model/MavaPreferences.h"

namespace {

// One object for every input: making one takes a fresh instance stamp, which
// waits a millisecond. Reading starts with Clear, so nothing carries over.
TMavaPreferences& Preferences() {
  static TMavaPreferences p;
  return p;
}

std::string Write() {
  TMavaFileBuffer b;
  Preferences().SaveToBuffer(b);
  return fuzz::Bytes(b);
}

// What a new object writes (made once: each takes a fresh instance stamp).
const std::string& Defaults() {
  static const std::string Written = [] {
    TMavaPreferences Fresh;
    TMavaFileBuffer b;
    Fresh.SaveToBuffer(b);
    return fuzz::Bytes(b);
  }();
  return Written;
}

bool ReadContents(const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer b;
  fuzz::Fill(b, Data, Size);
  return Preferences().LoadFromBuffer(b, false);
}

// Set when a container could not even be opened: the preferences were not read.
bool NotAContainer = false;

bool ReadFile(const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer b;
  b.ShowReadError = false;
  NotAContainer = true;
  if (!b.LoadFromBytes(Data, Size)) return false;
  if (b.IsCompressed() && !b.Decompress()) return false;
  NotAContainer = false;
  b.Rewind();
  return Preferences().LoadFromBuffer(b, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer::MaxDecompressedSize = fuzz::kFuzzCeiling;
  if (Size < 1) return 0;
  const bool asFile = Data[0] % 2 == 1;
  NotAContainer = false;
  // Something to lose first: a list that a refused read must not leave behind.
  Preferences().KeptRecentFiles = {"/ships/before.ovm"};
  Preferences().QuickSolutionQuantities = 6;
  if (!(asFile ? ReadFile(Data + 1, Size - 1) : ReadContents(Data + 1, Size - 1))) {
    FUZZ_CHECK(NotAContainer || Write() == Defaults(), "a refused read leaves other than the defaults");
    return 0;
  }
  const std::string first = Write();
  FUZZ_CHECK(ReadContents(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()),
             "written preferences unreadable");
  FUZZ_CHECK(Write() == first, "preferences written twice differ");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  Preferences().Clear();
  Preferences().SetLanguage("de");
  Preferences().LastProject = "/ships/tug.ovm";
  Preferences().QuickSolutionQuantities = 6;
  TMavaFileBuffer b;
  Preferences().SaveToBuffer(b);
  const std::string contents = fuzz::Bytes(b);
  seeds.push_back(std::string(1, '\0') + contents);
  // The same fields under older version bytes: the gates of the reader.
  for (char v : {16, 14, 4}) seeds.push_back(std::string(1, '\0') + v + contents.substr(1));
  b.Compress(1);
  seeds.push_back(std::string(1, '\1') + ContainerMagicLZH + fuzz::Bytes(b));
  return seeds;
}
