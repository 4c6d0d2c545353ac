/*
 * Converts text between UTF-8, UTF-16, Windows-1252 and PDFDocEncoding, formats integers, computes
 * checksums, keeps sorted 16-bit lists and moves bytes into memory or a device. Both UTF-8
 * converters step through their input with one shared decoder and differ in how they treat what it
 * rejects: one substitutes a character, the other gives up. The sorted-list routines rest on one
 * binary search whose sign tells a hit from an insertion point. The memory stream keeps size,
 * position and capacity apart, and its writes and resizes obtain memory through a single routine.
 * Apart from the streams, nothing here keeps state between calls.
 */
#include "pdf/MavaPDFHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <QIODevice>
#include <libdeflate.h>

// ---- Windows-1252 --------------------------------------------------------

#define ORLAVO_ROW16(b)                                                                                  \
  char16_t(b + 0), char16_t(b + 1), char16_t(b + 2), char16_t(b + 3), char16_t(b + 4), char16_t(b + 5),  \
      char16_t(b + 6), char16_t(b + 7), char16_t(b + 8), char16_t(b + 9), char16_t(b + 10),             \
      char16_t(b + 11), char16_t(b + 12), char16_t(b + 13), char16_t(b + 14), char16_t(b + 15)

// Indexed by the byte itself, so all 256 entries must stay in byte order. The extern declaration
// in the header gives this const array external linkage; without it the array would be private to
// this translation unit.
const char16_t WinAnsiTable[256] = {
    ORLAVO_ROW16(0x00), ORLAVO_ROW16(0x10), ORLAVO_ROW16(0x20), ORLAVO_ROW16(0x30),
    ORLAVO_ROW16(0x40), ORLAVO_ROW16(0x50), ORLAVO_ROW16(0x60), ORLAVO_ROW16(0x70),
    // 0x80 .. 0x9F: the characters Windows-1252 places there; undefined bytes keep their value.
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    ORLAVO_ROW16(0xA0), ORLAVO_ROW16(0xB0), ORLAVO_ROW16(0xC0), ORLAVO_ROW16(0xD0),
    ORLAVO_ROW16(0xE0), ORLAVO_ROW16(0xF0)};

#undef ORLAVO_ROW16

namespace {

// Sixteen bits are enough for Code because the highest code point in the reverse table is 0x2122.
struct TCodeByte {
  std::uint16_t Code;
  std::uint8_t Byte;
};

// The code points above 255 that Windows-1252 holds, sorted, with their bytes.
constexpr TCodeByte WinAnsiReverse[27] = {
    {0x0152, 140}, {0x0153, 156}, {0x0160, 138}, {0x0161, 154}, {0x0178, 159}, {0x017D, 142},
    {0x017E, 158}, {0x0192, 131}, {0x02C6, 136}, {0x02DC, 152}, {0x2013, 150}, {0x2014, 151},
    {0x2018, 145}, {0x2019, 146}, {0x201A, 130}, {0x201C, 147}, {0x201D, 148}, {0x201E, 132},
    {0x2020, 134}, {0x2021, 135}, {0x2022, 149}, {0x2026, 133}, {0x2030, 137}, {0x2039, 139},
    {0x203A, 155}, {0x20AC, 128}, {0x2122, 153}};

// PDFDocEncoding bytes 0x18..0x1F and 0x80..0x9E (0x9F is undefined); the
// other defined bytes are Latin-1 (0x09, 0x0A, 0x0D, 0x20..0x7E, 0xA1..0xFF
// without 0xAD) and 0xA0 is the euro sign.
constexpr char16_t PdfDocLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Entry k belongs to byte 0x80 + k, so the order is the encoding: 0xFB01 at index 19 gives byte
// 0x93.
constexpr char16_t PdfDocHigh[31] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                                     0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                                     0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                                     0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};

// Next code point of UTF-8 at I, or 0xFFFFFFFF for a malformed sequence (I
// then moves past one byte).
char32_t NextCodePoint(std::string_view S, std::size_t& I) {
  const auto b0 = static_cast<unsigned char>(S[I]);
  if (b0 < 0x80) {
    ++I;
    return b0;
  }
  int n = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // Lead bytes 0xC0 and 0xC1 could only start overlong forms and those above 0xF4 only values past
  // 0x10FFFF, so they fall to the last branch together with stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++I;
    return 0xFFFFFFFF;
  }
  for (int k = 1; k <= n; ++k) {
    if (I + k >= S.size() || (static_cast<unsigned char>(S[I + k]) & 0xC0) != 0x80) {
      I += k;
      return 0xFFFFFFFF;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (static_cast<unsigned char>(S[I + k]) & 0x3F);
  }
  I += n + 1;
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFFFFFF;
  return cp;
}

}  // namespace

int WinAnsiToWide(const char* Text, char16_t* Buffer, int BufferSize) {
  if (BufferSize <= 0 || !Buffer) return -1;
  if (!Text) {
    Buffer[0] = 0;
    return 0;
  }
  // When the text doesn't fit, the last place holds a character and no terminating zero: "abc"
  // with BufferSize 2 writes "ab" and returns 1. A text that fits has its zero copied by the loop,
  // which runs up to and including last.
  const int last = static_cast<int>(std::min<std::size_t>(std::strlen(Text), std::size_t(BufferSize) - 1));
  for (int i = 0; i <= last; ++i) Buffer[i] = WinAnsiTable[static_cast<unsigned char>(Text[i])];
  return last;
}

// Relies on the reverse table being sorted by Code, and hi must stay its last index if the table
// changes. For 0x20AC the probes are 13, 20, 23 and 25, which yields byte 128.
int WinAnsiIndexOf(std::uint32_t CodePoint) {
  int lo = 0;
  int hi = 26;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (WinAnsiReverse[mid].Code == CodePoint) return WinAnsiReverse[mid].Byte;
    if (WinAnsiReverse[mid].Code < CodePoint)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

int WideCharToWinAnsi(char16_t Ch) {
  if (Ch > 255) return WinAnsiIndexOf(Ch);
  // Below 256 a character is its own byte unless the table puts another character there: 0x80
  // stands for the euro sign, so U+0080 gives -1, while U+0081 gives 129.
  return WinAnsiTable[Ch] > 255 ? -1 : static_cast<int>(Ch);
}

void PDFWideToAnsi(std::uint8_t* Dest, const char16_t* Source, int Count) {
  for (int i = 0; i < Count; ++i) {
    const int b = WideCharToWinAnsi(Source[i]);
    Dest[i] = b < 0 ? 32 : static_cast<std::uint8_t>(b);
  }
}

bool IsAnsiCompatible(const char* Text) {
  if (!Text) return true;
  for (; *Text; ++Text)
    if (static_cast<unsigned char>(*Text) >= 128) return false;
  return true;
}

// ---- numbers -------------------------------------------------------------

const char DigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Two digits are taken per division, from the right: 12345 writes "45", then "23", then "1". No
// terminating zero is written, so the length is End minus the result. The smallest 64-bit value
// takes 19 digits and a sign, the 20 characters the buffer must offer.
char* FastIntToStr(char* End, std::int64_t Value) {
  const bool negative = Value < 0;
  // The magnitude of the smallest 64-bit value does not fit a signed 64-bit.
  std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
  char* p = End;
  for (;;) {
    // A single leading digit is handled apart, since the pair table would put a zero in front of
    // it; this branch also writes "0" for zero.
    if (v < 10) {
      *--p = static_cast<char>('0' + v);
      break;
    }
    if (v < 100) {
      p -= 2;
      std::memcpy(p, DigitPairs + 2 * v, 2);
      break;
    }
    p -= 2;
    std::memcpy(p, DigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (negative) *--p = '-';
  return p;
}

int CodePageToCharSet(int CodePage) {
  switch (CodePage) {
    case 874: return 222;
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 1250: return 238;
    case 1251: return 204;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    default: return 0;
  }
}

// ---- checksums -----------------------------------------------------------

std::uint32_t BlockChecksum32(const void* Data, std::size_t Length) {
  if (!Data) return 0;
  const auto* p = static_cast<const std::uint8_t*>(Data);
  // Building the word from bytes makes the result independent of the machine's byte order and lets
  // Data start at an unaligned address.
  auto word = [](const std::uint8_t* q) {
    return std::uint32_t(q[0]) | std::uint32_t(q[1]) << 8 | std::uint32_t(q[2]) << 16 | std::uint32_t(q[3]) << 24;
  };
  // s1 sums the words and s2 sums the successive values of s1, which makes the result depend on
  // word order. Both wrap modulo 2^32.
  std::uint32_t s1 = 0;
  std::uint32_t s2 = 0;
  // Whole blocks of 16 bytes, then the remaining whole words, word by word:
  // the same sums either way.
  const std::size_t words = Length / 4;
  for (std::size_t i = 0; i < words; ++i) {
    s1 += word(p);
    s2 += s1;
    p += 4;
  }
  // Leftover bytes count as a word padded with zeros. For 01 00 00 00 02, s1 goes from 1 to 3 and
  // s2 from 1 to 4, so the result is 0x00040003.
  switch (Length % 4) {
    case 1: s1 += p[0]; break;
    case 2: s1 += std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; break;
    case 3: s1 += std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16; break;
    default: break;
  }
  // Runs even when no bytes are left over, so the final s1 then enters s2 twice; dropping it for
  // whole words would change their checksums.
  s2 += s1;
  return s1 ^ (s2 << 16);
}

// libdeflate's Adler-32 and CRC-32 are zlib's sums over any length, at a
// fraction of zlib's time (the picture fingerprint runs them over every
// scan line).
std::uint32_t Adler32(std::uint32_t Running, const void* Data, std::size_t Length) {
  // Null data leaves the running sum untouched; libdeflate itself would answer a null buffer with
  // the initial value and lose the sum so far.
  return Data ? libdeflate_adler32(Running, Data, Length) : Running;
}

std::uint32_t CRC32(std::uint32_t Running, const void* Data, std::size_t Length) {
  return Data ? libdeflate_crc32(Running, Data, Length) : Running;
}

// ---- sorted 16-bit values and text lists ---------------------------------

int LocateSortedWord(const std::uint16_t* Values, int HighIndex, std::uint16_t Value) {
  int lo = 0;
  int hi = HighIndex;
  int probe = 0;
  while (lo <= hi) {
    probe = (lo + hi) / 2;
    // The added 1 keeps a hit at index 0 negative, apart from insertion at 0. In {10, 20, 30}, 20
    // gives -2, while the absent 25 gives the insertion index 2.
    if (Values[probe] == Value) return -(probe + 1);
    if (Values[probe] < Value)
      lo = probe + 1;
    else
      hi = probe - 1;
  }
  // An empty list must leave here, because the step back below would read Values[0].
  if (HighIndex < 0) return 0;
  // Step back from the last probe while the entry there is not below the value.
  while (probe >= 0 && Values[probe] >= Value) --probe;
  return probe + 1;
}

// Count, not Values.size(), is the number of valid entries; the vector holds spare room that grows
// by 100. That growth must come before the move, which shifts the tail up and writes as far as
// index Count.
int AddSortedWord(TSortedWordList& List, std::uint16_t Value) {
  const int at = LocateSortedWord(List.Values.data(), List.Count - 1, Value);
  if (at < 0) return at;
  if (static_cast<std::size_t>(List.Count) == List.Values.size()) List.Values.resize(List.Values.size() + 100);
  if (at < List.Count)
    std::memmove(List.Values.data() + at + 1, List.Values.data() + at,
                 sizeof(std::uint16_t) * static_cast<std::size_t>(List.Count - at));
  List.Values[at] = Value;
  ++List.Count;
  return at;
}

int FindSortedWord(const TSortedWordList& List, std::uint16_t Value) {
  const int at = LocateSortedWord(List.Values.data(), List.Count - 1, Value);
  // Undoes the search's encoding of a hit: -2 becomes index 1.
  return at < 0 ? -(at + 1) : -1;
}

namespace {
// Folds only A to Z, independent of the locale; other bytes, such as those of accented letters in
// UTF-8, must match exactly.
bool EqualNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    auto l = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (l(A[i]) != l(B[i])) return false;
  }
  return true;
}
}  // namespace

int FindTextInList(const TTextList& List, std::string_view Text, bool CaseSensitive) {
  for (std::size_t i = 0; i < List.size(); ++i)
    if (CaseSensitive ? List[i] == Text : EqualNoCase(List[i], Text)) return static_cast<int>(i);
  return -1;
}

bool AddTextToList(TTextList& List, std::string_view Text, bool NoDuplicates, bool CaseSensitive) {
  if (NoDuplicates && FindTextInList(List, Text, CaseSensitive) >= 0) return false;
  List.emplace_back(Text);
  return true;
}

// There is no upper limit on Index, so Words must reach word Index / 64; index 70 reads bit 6 of
// word 1.
bool GetBitInSet(const std::uint64_t* Words, int Index) {
  if (Index < 0) return false;
  return (Words[Index / 64] >> (Index % 64)) & 1u;
}

// ---- text strings from UTF-8 ---------------------------------------------

std::u16string Utf8ToUtf16(std::string_view Utf8) {
  std::u16string out;
  // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
  out.reserve(Utf8.size());
  std::size_t i = 0;
  while (i < Utf8.size()) {
    char32_t cp = NextCodePoint(Utf8, i);
    if (cp == 0xFFFFFFFF) cp = 0xFFFD;
    if (cp >= 0x10000) {
      // The 20 bits left after the subtraction are split ten and ten: U+1F600 leaves 0xF600 and
      // becomes D83D DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

int PdfDocEncodingByte(char32_t Ch) {
  if (Ch == 0x09 || Ch == 0x0A || Ch == 0x0D || (Ch >= 0x20 && Ch <= 0x7E)) return static_cast<int>(Ch);
  if ((Ch >= 0xA1 && Ch <= 0xFF && Ch != 0xAD)) return static_cast<int>(Ch);
  if (Ch == 0x20AC) return 0xA0;
  for (int k = 0; k < 8; ++k)
    if (PdfDocLow[k] == Ch) return 0x18 + k;
  for (int k = 0; k < 31; ++k)
    if (PdfDocHigh[k] == Ch) return 0x80 + k;
  return -1;
}

// Stops at the first character without a byte, leaving the ones converted so far in Out, so the
// result must be checked before Out is used.
bool Utf8ToPdfDocEncoding(std::string_view Utf8, std::string& Out) {
  Out.clear();
  Out.reserve(Utf8.size());
  std::size_t i = 0;
  while (i < Utf8.size()) {
    const char32_t cp = NextCodePoint(Utf8, i);
    const int b = cp == 0xFFFFFFFF ? -1 : PdfDocEncodingByte(cp);
    if (b < 0) return false;
    Out.push_back(static_cast<char>(b));
  }
  return true;
}

// ---- streams -------------------------------------------------------------

bool TMavaPDFOutStream::ReadAllBytes(std::string&) const { return false; }

THeapMemoryStream::~THeapMemoryStream() { std::free(FMemory); }

void THeapMemoryStream::SetCapacity(std::int64_t Wanted) {
  // A request for the current size keeps the block as it is; any other is
  // rounded up to whole steps of 8192 bytes.
  if (Wanted > 0 && Wanted != FSize) Wanted = (Wanted + 8191) / 8192 * 8192;
  // Also covers releasing a stream that has no block.
  if (Wanted == FCapacity) return;
  if (Wanted <= 0) {
    std::free(FMemory);
    FMemory = nullptr;
    FCapacity = 0;
    return;
  }
  if (FMemory && Wanted < FCapacity) return;  // the block never shrinks
  // When realloc fails the old block remains valid, and the members change only after the check,
  // so the stream keeps its contents when the exception leaves.
  void* block = std::realloc(FMemory, static_cast<std::size_t>(Wanted));
  if (!block) throw EStreamError("THeapMemoryStream");
  FMemory = static_cast<std::uint8_t*>(block);
  FCapacity = Wanted;
}

// Data must not point into this stream's own block, since growing may move it before the copy.
void THeapMemoryStream::WriteBytes(const void* Data, std::size_t Count) {
  if (Count == 0) return;
  // Checked before the addition because the end position would otherwise overflow a signed 64-bit
  // value.
  if (Count > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max() - FPosition))
    throw EStreamError("THeapMemoryStream");
  const std::int64_t end = FPosition + static_cast<std::int64_t>(Count);
  // Grown by half at least, so that a stream written in many small pieces
  // (a big picture row by row) is not copied over again for each of them.
  if (end > FCapacity) SetCapacity(std::max(end, FCapacity + FCapacity / 2));
  // A position set past the end leaves a gap, which is zeroed because the block may hold
  // uninitialised or formerly used bytes there.
  if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
  std::memcpy(FMemory + FPosition, Data, Count);
  FPosition = end;
  if (end > FSize) FSize = end;
}

std::size_t THeapMemoryStream::Read(void* Data, std::size_t Count) {
  // The position may lie past the end after SetPosition, which would make the difference below
  // negative.
  if (FPosition >= FSize) return 0;
  const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(Count), FSize - FPosition));
  std::memcpy(Data, FMemory + FPosition, n);
  FPosition += static_cast<std::int64_t>(n);
  return n;
}

// Growing fills the new bytes with zeros and leaves the position alone; shrinking keeps the block
// and pulls the position back to the new end. Size 0 frees the block.
void THeapMemoryStream::SetSize(std::int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  const std::int64_t old = FSize;
  SetCapacity(NewSize);
  if (NewSize > old) std::memset(FMemory + old, 0, static_cast<std::size_t>(NewSize - old));
  FSize = NewSize;
  if (FPosition > FSize) FPosition = FSize;
}

void THeapMemoryStream::Clear() {
  FSize = 0;
  FPosition = 0;
  SetCapacity(0);
}

bool THeapMemoryStream::ReadAllBytes(std::string& Out) const {
  Out = AsString();
  return true;
}

void TDeviceOutStream::WriteBytes(const void* Data, std::size_t Count) {
  const char* p = static_cast<const char*>(Data);
  while (Count > 0) {
    // Cleared before each write so that a reason left by some earlier call isn't reported for this
    // one.
    errno = 0;
    const qint64 n = FDevice.write(p, static_cast<qint64>(Count));
    // The system's reason ("No space left on device"): Qt's own text for a
    // failed buffered write says only "Unknown error".
    if (n <= 0) throw EStreamError(errno != 0 ? std::strerror(errno) : FDevice.errorString().toStdString());
    // A partial write is no error: the loop offers the rest again. Only a result of 0 or less ends
    // it with an exception, and bytes accepted before that stay in the device.
    p += n;
    Count -= static_cast<std::size_t>(n);
  }
}

// A sequential device has no position, so the result stays 0 however much was written.
std::int64_t TDeviceOutStream::GetPosition() const { return FDevice.isSequential() ? 0 : FDevice.pos(); }
