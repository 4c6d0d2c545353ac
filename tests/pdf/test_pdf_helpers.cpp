/*
 * Pins down the low-level helpers behind PDF output with exact values: checksums, Windows-1252
 * conversion, number formatting, bit lookup, sorted lists and a growing memory stream. Where it
 * can, it takes the expected result from elsewhere, such as published check values, a sum run in
 * the test itself or python3's codec. The tests share no state and can run in any order. Inside a
 * test the order matters, because the lists, the stream and the wide buffer carry their contents
 * from one check to the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "PdfTestSupport.h"
#include "pdf/MavaPDFHelpers.h"

TEST(PdfHelpers, ChecksumsOfKnownBlocks) {
  EXPECT_EQ(CRC32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Adler32(1, "Wikipedia", 9), 0x11E60398u);
  // Continued over two blocks the result is the one of the whole.
  EXPECT_EQ(CRC32(CRC32(0, "1234", 4), "56789", 5), 0xCBF43926u);
  EXPECT_EQ(Adler32(Adler32(1, "Wiki", 4), "pedia", 5), 0x11E60398u);

  // "abc": one little-endian value 0x00636261 = 6513249 in s1 and s2.
  EXPECT_EQ(BlockChecksum32("abc", 3), 6513249u ^ (6513249u << 16));
  // The shift keeps only the low half, 0x62610000, and the xor with 0x00636261 gives 0x62026261,
  // which is 1644323425.
  EXPECT_EQ(BlockChecksum32("abc", 3), 1644323425u);
  EXPECT_EQ(BlockChecksum32(nullptr, 10), 0u);
  EXPECT_EQ(BlockChecksum32("", 0), 0u);
  // 21 bytes: a block of 16, one word, one byte, summed by hand.
  std::uint8_t data[21];
  // The values wrap at 256, so bytes above 127 occur too: the last one is 20 * 37 + 1 = 741,
  // stored as 229. Added as a signed char it would lower the sum.
  for (int i = 0; i < 21; ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 1);
  std::uint32_t s1 = 0, s2 = 0;
  for (int w = 0; w < 5; ++w) {
    std::uint32_t v;
    std::memcpy(&v, data + 4 * w, 4);
    s1 += v;
    s2 += s1;
  }
  // The byte left over after five words counts as a value of its own, so s2 takes in s1 a sixth
  // time.
  s1 += data[20];
  s2 += s1;
  EXPECT_EQ(BlockChecksum32(data, 21), s1 ^ (s2 << 16));
}

// The table against python3's cp1252 codec, which follows the Unicode
// Consortium's mapping of the code page (and leaves its five holes undefined).
TEST(PdfHelpers, WindowsCodePageAgreesWithPython) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  const TCommandResult r = RunCommand(
      "python3 -c \"\nfor b in range(256):\n  try: print(b, ord(bytes([b]).decode('cp1252')))\n"
      "  except UnicodeDecodeError: print(b, -1)\"");
  ASSERT_EQ(r.Status, 0) << r.Output;
  std::istringstream lines(r.Output);
  int b, cp, undefined = 0, above255 = 0, rows = 0;
  while (lines >> b >> cp) {
    ++rows;
    if (cp < 0) {
      ++undefined;
      EXPECT_EQ(WinAnsiTable[b], b) << "an undefined byte keeps its value: " << b;
      EXPECT_EQ(WideCharToWinAnsi(static_cast<char16_t>(b)), b);
      continue;
    }
    EXPECT_EQ(WinAnsiTable[b], cp) << b;
    if (cp > 255) {
      ++above255;
      EXPECT_EQ(WinAnsiIndexOf(static_cast<std::uint32_t>(cp)), b);
      EXPECT_EQ(WideCharToWinAnsi(static_cast<char16_t>(cp)), b);
      // The byte's own value names a character the code page does not hold there.
      EXPECT_EQ(WideCharToWinAnsi(static_cast<char16_t>(b)), -1) << b;
    }
  }
  // Guards the loop above, which would pass without a single check if python printed nothing
  // readable.
  EXPECT_EQ(rows, 256);
  EXPECT_EQ(undefined, 5);
  // Codes 128 to 159 less the five holes: 32 - 5 = 27.
  EXPECT_EQ(above255, 27);
  EXPECT_EQ(WinAnsiIndexOf(0x2122), 153);
  EXPECT_EQ(WinAnsiIndexOf(0x2123), -1);
  // -1 here does not mean that the character cannot be encoded: 'A' equals its own byte and still
  // converts below.
  EXPECT_EQ(WinAnsiIndexOf(0x41), -1);

  const char16_t wide[] = {0x20AC, 0x03A9, 0x0080, u'A', 0x00E9};
  std::uint8_t ansi[5];
  PDFWideToAnsi(ansi, wide, 5);
  // Omega and U+0080 have no byte in the code page and become spaces, so the output keeps one byte
  // for each character.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ansi), 5), "\x80  A\xE9");

  char16_t buf[8];
  EXPECT_EQ(WinAnsiToWide("\x80x", buf, 8), 2);
  EXPECT_EQ(buf[0], 0x20AC);
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(WinAnsiToWide("abcdef", buf, 3), 2);  // cut to the buffer, no terminator
  EXPECT_EQ(buf[2], u'c');
  EXPECT_EQ(WinAnsiToWide(nullptr, buf, 8), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_TRUE(IsAnsiCompatible(nullptr));
  EXPECT_TRUE(IsAnsiCompatible("plain"));
  EXPECT_FALSE(IsAnsiCompatible("caf\xE9"));
}

TEST(PdfHelpers, IntegersCodePagesAndBits) {
  struct {
    std::int64_t Value;
    const char* Text;
  } cases[] = {{0, "0"}, {-7, "-7"}, {10, "10"}, {99, "99"}, {100, "100"}, {1234567, "1234567"},
               {-1000000, "-1000000"}, {INT64_MIN, "-9223372036854775808"}, {INT64_MAX, "9223372036854775807"}};
  for (const auto& c : cases) {
    char buf[24];
    // The digits are laid down to end at the pointer passed in, and the returned pointer marks
    // their start. The longest case, INT64_MIN, takes 20 of the 24 bytes.
    char* begin = FastIntToStr(buf + sizeof buf, c.Value);
    EXPECT_EQ(std::string(begin, buf + sizeof buf), c.Text);
  }
  const int pages[][2] = {{874, 222},  {932, 128},  {936, 134},  {949, 129},  {1250, 238}, {1251, 204},
                          {1252, 0},   {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186},
                          {1258, 0},   {65001, 0}};
  for (const auto& p : pages) EXPECT_EQ(CodePageToCharSet(p[0]), p[1]) << p[0];

  const std::uint64_t words[2] = {0x8000000000000001ull, 0x4ull};
  EXPECT_TRUE(GetBitInSet(words, 0));
  EXPECT_TRUE(GetBitInSet(words, 63));
  EXPECT_FALSE(GetBitInSet(words, 64));
  // Bit 66 is bit 2 of the second word, 66 - 64, and 0x4 has just that bit set.
  EXPECT_TRUE(GetBitInSet(words, 66));
}

TEST(PdfHelpers, SortedWordsAndTextLists) {
  TSortedWordList list;
  EXPECT_EQ(AddSortedWord(list, 5), 0);
  EXPECT_EQ(AddSortedWord(list, 3), 0);
  EXPECT_LT(AddSortedWord(list, 5), 0);
  ASSERT_EQ(list.Count, 2);
  EXPECT_EQ(list.Values[0], 3);
  EXPECT_EQ(list.Values[1], 5);
  // The array is larger than the list; only the first Count entries are valid.
  EXPECT_EQ(list.Values.size(), 100u);
  // Many values in scrambled order come out sorted, each once.
  for (int i = 0; i < 1000; ++i) AddSortedWord(list, static_cast<std::uint16_t>((i * 7919) % 613));
  // 613 is prime and does not divide 7919, so the first 613 steps give each value from 0 to 612
  // once and the rest repeat. Every value then sits at its own index.
  EXPECT_EQ(list.Count, 613);
  for (int i = 1; i < list.Count; ++i) ASSERT_LT(list.Values[i - 1], list.Values[i]);
  EXPECT_EQ(FindSortedWord(list, 612), 612);
  EXPECT_EQ(FindSortedWord(list, 613), -1);
  TSortedWordList empty;
  EXPECT_EQ(FindSortedWord(empty, 1), -1);
  // The second argument is the last valid index, not the count; a value above all others gets the
  // place just past the end.
  EXPECT_EQ(LocateSortedWord(list.Values.data(), list.Count - 1, 65535), 613);

  TTextList texts;
  EXPECT_TRUE(AddTextToList(texts, "Arial", true, true));
  EXPECT_FALSE(AddTextToList(texts, "Arial", true, true));
  EXPECT_TRUE(AddTextToList(texts, "ARIAL", true, true));
  // The third argument refuses duplicates and the fourth makes that comparison case-sensitive, so
  // "arial" is turned away here while "ARIAL" went in above.
  EXPECT_FALSE(AddTextToList(texts, "arial", true, false));
  EXPECT_TRUE(AddTextToList(texts, "Arial", false, true));
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_EQ(FindTextInList(texts, "arial", false), 0);
  EXPECT_EQ(FindTextInList(texts, "arial", true), -1);
}

TEST(PdfHelpers, HeapMemoryStreamGrowsInSteps) {
  THeapMemoryStream s;
  EXPECT_EQ(s.Capacity(), 0);
  s.WriteBytes("x", 1);
  EXPECT_EQ(s.Capacity(), 8192);
  const std::uint8_t* block = s.Memory();
  s.SetSize(0 + 1);  // the size it has: nothing changes
  EXPECT_EQ(s.Memory(), block);
  std::string big(9000, 'y');
  s.WriteBytes(big.data(), big.size());
  EXPECT_EQ(s.Size(), 9001);
  // Capacity grows in whole steps of 8192: 9001 bytes need two.
  EXPECT_EQ(s.Capacity(), 16384);
  s.SetSize(10);  // smaller: the block stays
  EXPECT_EQ(s.Capacity(), 16384);
  EXPECT_EQ(s.Size(), 10);
  // The position stood at 9001 after the write, and shrinking pulls it back to the new end.
  EXPECT_EQ(s.GetPosition(), 10);
  EXPECT_EQ(s.AsString(), "x" + std::string(9, 'y'));
  s.SetPosition(0);
  char two[2];
  EXPECT_EQ(s.Read(two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "xy");
  s.Clear();
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Memory(), nullptr);
}
