// Mutations of the preferences file (the coverage-guided fuzzer of the same
// round trip is tests/fuzz/preferences.cpp). FuzzPreferences takes one input
// (one byte choosing the form, then the bytes): form 0 is the decompressed
// contents, form 1 the file as it lies on disk (container, LZH or zlib). It
// reads the input, writes the preferences back, reads that and writes again:
// the two writes must agree, and nothing may crash, hang or allocate beyond
// the input.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaPreferences.h"
#include "support/PeakMemory.h"
#include "support/RecordingDialogs.h"
#include "support/ThreadTime.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// One object for every input: making one takes a fresh instance stamp,
// which waits a millisecond. Reading starts with Clear, so nothing carries over.
TMavaPreferences& Preferences() {
  static TMavaPreferences p;
  return p;
}

TBytes Write() {
  TMavaFileBuffer b;
  Preferences().SaveToBuffer(b);
  return {b.GetBytes(), b.GetBytes() + b.Size()};
}

bool ReadContents(const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer b;
  b.ShowReadError = false;
  b.SetSize(static_cast<std::int64_t>(Size));
  if (Size) std::memcpy(b.GetBytes(), Data, Size);
  b.Rewind();
  return Preferences().LoadFromBuffer(b, false);
}

bool ReadFile(const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer b;
  b.ShowReadError = false;
  if (!b.LoadFromBytes(Data, Size)) return false;
  if (b.IsCompressed() && !b.Decompress()) return false;
  b.Rewind();
  return Preferences().LoadFromBuffer(b, false);
}

TBytes ValidFile() {
  TMavaFileBuffer b;
  Preferences().Clear();
  Preferences().SaveToBuffer(b);
  b.Compress(1);
  // The container form: magic, then the LZH stream.
  TBytes file = {'/', '#', '$', '&', '/'};
  file.insert(file.end(), b.GetBytes(), b.GetBytes() + b.Size());
  return file;
}

// 1 when the input was read (and went round), 0 when it was refused.
int FuzzPreferences(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const bool asFile = Data[0] % 2 == 1;
  if (!(asFile ? ReadFile(Data + 1, Size - 1) : ReadContents(Data + 1, Size - 1))) return 0;
  const TBytes first = Write();
  if (!ReadContents(first.data(), first.size())) {
    ADD_FAILURE() << "what the preferences wrote does not read back";
    return 0;
  }
  EXPECT_EQ(Write(), first);
  return 1;
}

}  // namespace

// Seeds: the current file and every older version (the version byte set
// back: fields of later versions are then read as other fields), as contents
// and as a compressed file, mutated many times over.
TEST(FuzzPreferences, MutatedFiles) {
  TDialogRecorder rec;
  std::mt19937 random(20261217);
  const double started = ThreadProcessorSeconds();
  Preferences().Clear();
  const TBytes contents = Write();
  const TBytes file = ValidFile();
  for (int version = 1; version <= 38; ++version) {
    for (int round = 0; round < 40; ++round) {
      const bool asFile = round % 5 == 4;
      TBytes body = asFile ? file : contents;
      if (!asFile) body[0] = static_cast<std::uint8_t>(version);
      switch (round % 4) {
        case 0:  // flip a few bytes
          for (int i = 0; i < 3; ++i) body[random() % body.size()] ^= 1u << (random() % 8);
          break;
        case 1: {  // a huge or negative 32-bit value somewhere
          const std::int32_t huge = (random() % 2) ? 0x7FFFFFF0 : -5;
          std::memcpy(body.data() + random() % (body.size() - 3), &huge, 4);
          break;
        }
        case 2:  // cut short
          body.resize(random() % body.size());
          break;
        case 3:  // unchanged: the version alone
          break;
      }
      TBytes input = {static_cast<std::uint8_t>(asFile ? 1 : 0)};
      input.insert(input.end(), body.begin(), body.end());
      FuzzPreferences(input.data(), input.size());
    }
  }
  EXPECT_LT(ThreadProcessorSeconds() - started, 20.0) << "processor seconds";
}

// Sixteen megabytes of one repeated byte, as contents and as a file. All
// zeros reads (empty lists and texts); filled with 0x01, 0x10 or 0x7F the
// first count or text length announces more than the bytes can hold, and the
// input is refused. Nothing beyond the reader's copy of the input is
// allocated, and the processor time stays that of a small file.
TEST(FuzzPreferences, LargeUniformInput) {
  TDialogRecorder rec;
  for (std::uint8_t fill : {0x00, 0x01, 0x10, 0x7F, 0xFF}) {
    TBytes input(16u << 20, fill);
    input[1] = 37;
    for (std::uint8_t form : {0, 1}) {
      SCOPED_TRACE((form ? "file filled with " : "contents filled with ") + std::to_string(fill));
      input[0] = form;
      TPeakMemory memory;
      const double started = ThreadProcessorSeconds();
      const int read = FuzzPreferences(input.data(), input.size());
      EXPECT_LT(ThreadProcessorSeconds() - started, 5.0) << "processor seconds";
      if (fill == 0x00) EXPECT_EQ(read, 1);
      if (fill == 0x01 || fill == 0x10 || fill == 0x7F) EXPECT_EQ(read, 0);
      if (TPeakMemory::Available()) {
        EXPECT_LE(memory.LargestBlock(), input.size());
        EXPECT_LT(memory.Peak(), input.size() + (1u << 20));
      }
    }
  }
}
