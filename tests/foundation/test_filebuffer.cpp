/*
 * Byte-level tests of TMavaFileBuffer, the Windows-1252 converters, the plane records and the
 * loading of stored pictures. A typical test writes through the Add methods, checks the raw bytes
 * or the size, rewinds, and loads the values back in the same order, because the buffer holds no
 * type tags and a reader must mirror its writer. A failed read sets ReadError, which lasts until
 * Rewind or Reset, and the first one in a buffer's life also raises a message box. TDialogRecorder
 * collects such messages, so it is created before the reads that are expected to fail.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <iconv.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "support/CutShortPictures.h"
#include "support/RecordingDialogs.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies from the first byte up to Size() whatever the position is, so it can be compared straight
// after writing, before Rewind.
Bytes Contents(const TMavaFileBuffer& b) { return Bytes(b.GetBytes(), b.GetBytes() + b.Size()); }

// A buffer holding exactly the given bytes, rewound.
void Fill(TMavaFileBuffer& b, const Bytes& bytes) {
  // Writing starts at the current position, so b must be new or freshly reset to end up with
  // exactly these bytes.
  b.AddData(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  b.Rewind();
}

// The system's iconv as an independent reference for Windows-1252.
std::string Iconv(const char* from, const char* to, const std::string& in, bool& ok) {
  // iconv_open takes the target encoding first, hence the swapped order.
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Four bytes per input byte covers the longest UTF-8 sequence, and the 8 extra bytes keep the
  // output non-empty for an empty input.
  std::string out(in.size() * 4 + 8, '\0');
  // iconv asks for a non-const pointer but does not change the input; it advances src and dst and
  // counts both lengths down.
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  // What iconv left unused is cut off. For the single byte 0x80 the room is 12, the euro sign
  // takes 3, dstLeft is 9 and the result has 12 - 9 = 3 bytes.
  out.resize(out.size() - dstLeft);
  return out;
}

// Checks text, kind and buttons as it counts, so a message of another sort fails the test even
// when the number is right.
int ErrorMessages(const TDialogRecorder& rec) {
  int n = 0;
  for (const auto& m : rec.Messages()) {
    EXPECT_EQ(m.Text, "Error reading from file!");
    EXPECT_EQ(m.Kind, mtError);
    EXPECT_EQ(m.Buttons, mbOK);
    ++n;
  }
  return n;
}

}  // namespace

TEST(FileBuffer, ReadRuleZerosOneMessageAndRewind) {
  TDialogRecorder rec;
  TMavaFileBuffer b;
  Fill(b, {0x34, 0x12});
  // The targets start non-zero, so a zero afterwards proves that the failed load wrote it.
  std::int32_t i = 77;
  b.LoadInteger(i);
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(b.ReadError);
  // Two bytes cannot fill a four-byte integer. The read takes neither of them and parks the
  // position one past the end, here 2 + 1 = 3.
  EXPECT_EQ(b.Position(), b.Size() + 1);
  EXPECT_EQ(ErrorMessages(rec), 1);

  double d = 5;
  b.LoadDouble(d);  // a second failure: zeros, no second message
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(rec.Count(), 1u);

  b.Seek(0);  // while the flag is set even bytes that are there read as zero
  std::uint8_t byte = 9;
  b.LoadByte(byte);
  EXPECT_EQ(byte, 0);
  // The refused read does not advance either, unlike the failure that set the flag.
  EXPECT_EQ(b.Position(), 0);

  // Seek moves the position but leaves the flag set; Rewind does both, which makes the two bytes
  // readable again.
  b.Rewind();
  EXPECT_FALSE(b.ReadError);
  std::int16_t s;
  b.LoadSmallInt(s);
  EXPECT_EQ(s, 0x1234);
  EXPECT_FALSE(b.ReadError);
  // The small integer used up both bytes, so this load runs off the end and sets the flag anew.
  bool flag = true;
  b.LoadBoolean(flag);
  EXPECT_FALSE(flag);
  EXPECT_TRUE(b.ReadError);
  EXPECT_EQ(rec.Count(), 1u);  // never reported twice in a buffer's life
  EXPECT_FALSE(b.ShowReadError);

  b.Reset();  // keeps ShowReadError as it is
  EXPECT_FALSE(b.ReadError);
  EXPECT_FALSE(b.ShowReadError);
  EXPECT_EQ(b.Size(), 0);
}

TEST(FileBuffer, ResetKeepsVersionAndClearsModes) {
  TMavaFileBuffer b;
  EXPECT_TRUE(b.ShowReadError);
  // SetVersion also writes the version field into the buffer, so there are bytes for Reset to drop
  // while Version itself survives.
  b.SetVersion(Fv500);
  b.SinglePrecision = true;
  b.CompressionMode = 3;
  EXPECT_TRUE(b.IsCompressed());
  b.Reset();
  EXPECT_EQ(b.Version, Fv500);
  EXPECT_FALSE(b.SinglePrecision);
  EXPECT_FALSE(b.IsCompressed());
  EXPECT_EQ(b.Size(), 0);
  EXPECT_EQ(b.Position(), 0);

  // Writers write at the position: after a seek they overwrite.
  b.AddInteger(1);
  b.AddInteger(2);
  b.Seek(0);
  // Replaces the first four of the eight bytes. The size stays 8 and the second integer is
  // untouched.
  b.AddInteger(3);
  EXPECT_EQ(b.Size(), 8);
  EXPECT_EQ(Contents(b), (Bytes{3, 0, 0, 0, 2, 0, 0, 0}));
}

TEST(FileBuffer, IntegerLayouts) {
  TMavaFileBuffer b;
  b.AddInteger(-2);
  b.AddLongWord(0xA1B2C3D4u);
  b.AddInt64(-3);
  b.AddSmallInt(-1);
  b.AddByte(0xAB);
  b.AddBoolean(true);
  b.AddBoolean(false);
  b.AddByte(7);  // any non-zero byte reads as true
  // Values are little-endian and packed without padding: 4 + 4 + 8 + 2 + 1 + 1 + 1 + 1 = 22 bytes.
  // 0xA1B2C3D4 is stored as D4 C3 B2 A1, and -2 as FE FF FF FF.
  EXPECT_EQ(Contents(b), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xD4, 0xC3, 0xB2, 0xA1, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAB, 1, 0, 7}));
  b.Rewind();
  std::int32_t i;
  std::uint32_t u;
  std::int64_t l;
  std::int16_t s;
  std::uint8_t by;
  bool t, f, seven;
  b.LoadInteger(i);
  b.LoadLongWord(u);
  b.LoadInt64(l);
  b.LoadSmallInt(s);
  b.LoadByte(by);
  b.LoadBoolean(t);
  b.LoadBoolean(f);
  b.LoadBoolean(seven);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(u, 0xA1B2C3D4u);
  EXPECT_EQ(l, -3);
  EXPECT_EQ(s, -1);
  EXPECT_EQ(by, 0xAB);
  EXPECT_TRUE(t);
  EXPECT_FALSE(f);
  EXPECT_TRUE(seven);
  EXPECT_FALSE(b.ReadError);
}

TEST(FileBuffer, IeeeLayouts) {
  TMavaFileBuffer b;
  b.AddSingle(1.0f);
  b.AddDouble(1.0);
  b.AddDateTime(-2.0);
  // 1.0f is 0x3F800000, 1.0 is 0x3FF0000000000000 and -2.0 is 0xC000000000000000, low byte first.
  // A date is stored as a plain double, so the total is 4 + 8 + 8 = 20 bytes.
  EXPECT_EQ(Contents(b), (Bytes{0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0x00, 0xC0}));
}

// Every floating-point primitive, written and read back in double and in
// single precision, with the byte count each one takes.
TEST(FileBuffer, FloatPrimitivesInBothPrecisions) {
  const T3DCoordinate c{1.5, -2.25, 0.1};
  const T3DPlane p{0.5, 0.25, -1.0, 0.1};
  const T2DCoordinate q{3.5, 0.1};
  TMavaTransformationMatrix m;
  // The cells all differ, which exposes a swapped row and column, and the added 0.1 has no exact
  // binary32 form, which exposes a wrong width.
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) m.M[r][k] = r * 4 + k + 0.1;
  const TFloatArray values = {1.0, 0.1, -7.5};
  // Exact in binary32, or its nearest binary32 widened back.
  auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };

  for (bool sp : {false, true}) {
    SCOPED_TRACE(sp ? "single precision" : "double precision");
    TMavaFileBuffer b;
    b.SinglePrecision = sp;
    const std::int64_t w = sp ? 4 : 8;
    struct Step {
      std::function<void()> write;
      std::int64_t bytes;
    };
    // The loads further down must follow this order. A true last argument forces four bytes per
    // value in both modes, while AddSingle, AddDouble and AddDateTime ignore the mode. A float
    // array is a four-byte count followed by its values, so a count of 0 takes 4 bytes even though
    // three values are passed.
    const std::vector<Step> steps = {
        {[&] { b.AddFloat(0.1); }, w},
        {[&] { b.AddFloat(0.1, true); }, 4},
        {[&] { b.AddSingle(0.1f); }, 4},
        {[&] { b.AddDouble(0.1); }, 8},
        {[&] { b.AddDateTime(45000.25); }, 8},
        {[&] { b.AddCoordinate(c); }, 3 * w},
        {[&] { b.AddCoordinate(c, true); }, 12},
        {[&] { b.AddPlane(p); }, 4 * w},
        {[&] { b.AddPlane(p, true); }, 16},
        {[&] { b.AddMatrix(m); }, 16 * w},
        {[&] { b.AddFloatArray(3, values); }, 4 + 3 * w},
        {[&] { b.AddFloatArray(0, values); }, 4},
        {[&] { b.Add2DPoint(q); }, 2 * w},
    };
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const std::int64_t before = b.Size();
      steps[k].write();
      EXPECT_EQ(b.Size() - before, steps[k].bytes) << "step " << k;
    }

    b.Rewind();
    // Exact comparison is right here: narrowing 0.1 to binary32 and widening it again gives the
    // same double each time, and a value stored in eight bytes must come back unchanged.
    auto expectFloat = [&](double got, double want, bool compact) {
      EXPECT_EQ(got, sp || compact ? single(want) : want);
    };
    double d;
    b.LoadFloat(d);
    expectFloat(d, 0.1, false);
    b.LoadFloat(d, true);
    expectFloat(d, 0.1, true);
    float f;
    b.LoadSingle(f);
    EXPECT_EQ(f, 0.1f);
    b.LoadDouble(d);
    EXPECT_EQ(d, 0.1);
    b.LoadDateTime(d);
    EXPECT_EQ(d, 45000.25);
    for (bool compact : {false, true}) {
      T3DCoordinate rc;
      b.LoadCoordinate(rc, compact);
      // 1.5 and -2.25 are exact in binary32, so they compare directly at either width; Z is the
      // component that reveals which width was used.
      EXPECT_EQ(rc.X, 1.5);
      EXPECT_EQ(rc.Y, -2.25);
      expectFloat(rc.Z, 0.1, compact);
    }
    for (bool compact : {false, true}) {
      T3DPlane rp;
      b.LoadPlane(rp, compact);
      EXPECT_EQ(rp.A, 0.5);
      EXPECT_EQ(rp.C, -1.0);
      expectFloat(rp.D, 0.1, compact);
    }
    TMavaTransformationMatrix rm;
    b.LoadMatrix(rm);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) expectFloat(rm.M[r][k], m.M[r][k], false);
    std::int32_t count = -1;
    // Five stale values, so the load has to shrink the array to three as well as fill it.
    TFloatArray got = {9, 9, 9, 9, 9};
    b.LoadFloatArray(count, got);
    // These two stop the test on failure, because the indexing below would run past a shorter
    // array.
    ASSERT_EQ(count, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], 1.0);
    expectFloat(got[1], 0.1, false);
    EXPECT_EQ(got[2], -7.5);
    b.LoadFloatArray(count, got);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(got.empty());
    T2DCoordinate rq;
    b.Load2DPoint(rq);
    EXPECT_EQ(rq.X, 3.5);
    expectFloat(rq.Y, 0.1, false);
    // Ending exactly at the end shows that the loads consumed as many bytes as the writers
    // produced, in both modes.
    EXPECT_EQ(b.Position(), b.Size());
    EXPECT_FALSE(b.ReadError);
  }
}

TEST(FileBuffer, MatrixRowByRowAnd2DPointInItsWidth) {
  TMavaFileBuffer b;
  TMavaTransformationMatrix m;
  m.M[0][1] = 2.0;  // row 0, column 1: the second value stored
  m.M[1][0] = 3.0;  // row 1, column 0: the fifth
  b.AddMatrix(m);
  b.Rewind();
  double v[16];
  for (double& x : v) b.LoadDouble(x);
  // Cell [r][k] is value r * 4 + k. A column by column layout would swap the two, with 3.0 at
  // index 1 and 2.0 at index 4.
  EXPECT_EQ(v[1], 2.0);
  EXPECT_EQ(v[4], 3.0);

  // A 2D point written in single precision reads back with the same width,
  // and what follows it stays in step.
  TMavaFileBuffer s;
  s.SinglePrecision = true;
  s.Add2DPoint({1.25, -4.0});
  s.AddInteger(77);
  // Two four-byte coordinates and the integer: 2 * 4 + 4 = 12. Loading the point as doubles would
  // ask for 16 bytes and fail.
  EXPECT_EQ(s.Size(), 12);
  s.Rewind();
  T2DCoordinate p;
  s.Load2DPoint(p);
  EXPECT_EQ(p.X, 1.25);
  EXPECT_EQ(p.Y, -4.0);
  std::int32_t after = 0;
  s.LoadInteger(after);
  EXPECT_EQ(after, 77);
  EXPECT_FALSE(s.ReadError);
}

// Versions 1 to 255 take one byte. Others take a zero byte and then 16 bits, low byte first: 384
// is 0x0180 and becomes 00 80 01. Version 0 needs the long form too, since a leading zero byte
// announces it.
TEST(FileBuffer, VersionField) {
  struct Case {
    std::uint16_t v;
    Bytes bytes;
  } cases[] = {{0, {0, 0, 0}}, {1, {1}}, {200, {0xC8}}, {255, {0xFF}}, {256, {0, 0x00, 0x01}}, {384, {0, 0x80, 0x01}}};
  for (const Case& c : cases) {
    TMavaFileBuffer b;
    b.SetVersion(c.v);
    EXPECT_EQ(b.Version, c.v);
    EXPECT_EQ(Contents(b), c.bytes) << c.v;
    b.Rewind();
    // A value that none of the cases uses, so a LoadVersion that stored its result in the buffer
    // would be noticed.
    b.Version = 12;
    std::uint16_t read = 999;
    b.LoadVersion(read);
    EXPECT_EQ(read, c.v);
    EXPECT_EQ(b.Version, 12);  // the caller stores what it read
    EXPECT_EQ(b.Position(), b.Size());
  }
  TDialogRecorder rec;
  TMavaFileBuffer b;
  std::uint8_t x;
  // The buffer is empty, so this load fails and sets the flag that the next call meets.
  // LoadVersion then leaves its target alone, where LoadByte and its kind write zero.
  b.LoadByte(x);
  std::uint16_t v = 321;
  b.LoadVersion(v);  // error already set: unchanged
  EXPECT_EQ(v, 321);
}

// The leading count is the number of Windows-1252 bytes after conversion, not of UTF-8 bytes: the
// euro sign is three bytes in UTF-8 but is stored with a count of 1. Characters left out are not
// counted.
TEST(FileBuffer, StringsInWindows1252) {
  struct Case {
    const char* text;
    Bytes bytes;
    const char* back;
  } cases[] = {
      {"abc", {3, 0, 0, 0, 0x61, 0x62, 0x63}, "abc"},
      {"\u00E9", {1, 0, 0, 0, 0xE9}, "\u00E9"},
      {"\u20AC", {1, 0, 0, 0, 0x80}, "\u20AC"},
      {"a\u4E2Db", {2, 0, 0, 0, 0x61, 0x62}, "ab"},   // outside Windows-1252: left out
      {"\U0001D11E", {0, 0, 0, 0}, ""},                 // outside the BMP: left out
      {"\u0081\u0080\u009D", {2, 0, 0, 0, 0x81, 0x9D}, "\u0081\u009D"},  // C1 controls: only the five
      {"x\xFFy", {2, 0, 0, 0, 0x78, 0x79}, "xy"},      // malformed UTF-8
      {"", {0, 0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    TMavaFileBuffer b;
    b.AddString(c.text);
    EXPECT_EQ(Contents(b), c.bytes) << c.text;
    b.Rewind();
    std::string s = "junk";
    b.LoadString(s);
    EXPECT_EQ(s, c.back);
    EXPECT_EQ(b.Position(), b.Size());
  }
}

TEST(FileBuffer, Windows1252AgreesWithIconv) {
  // Every byte but the five the code page leaves undefined, in both directions.
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) continue;
    const std::string one(1, static_cast<char>(byte));
    bool ok;
    const std::string utf8 = Iconv("WINDOWS-1252", "UTF-8", one, ok);
    ASSERT_TRUE(ok) << byte;
    EXPECT_EQ(Win1252ToUtf8(one), utf8) << byte;
    EXPECT_EQ(Utf8ToWin1252(utf8), one) << byte;
  }
  // These bytes stand for the control characters of the same number. UTF-8 writes U+0080 to U+00BF
  // as C2 followed by that same byte, so 0x8D becomes C2 8D and the expected text can be built
  // without iconv.
  for (char32_t undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    const std::string one(1, static_cast<char>(undefined));
    std::string utf8 = "\xC2";
    utf8.push_back(static_cast<char>(undefined));
    EXPECT_EQ(Win1252ToUtf8(one), utf8);
    EXPECT_EQ(Utf8ToWin1252(utf8), one);
  }
}

TEST(FileBuffer, StringCounts) {
  TDialogRecorder rec;
  // Zero and negative counts: empty, only the count consumed.
  for (std::int32_t n : {0, -1, INT32_MIN}) {
    TMavaFileBuffer b;
    b.AddInteger(n);
    b.AddByte(0x41);
    b.Rewind();
    std::string s = "x";
    b.LoadString(s);
    EXPECT_EQ(s, "");
    // The 0x41 after the count is still unread, so whatever follows an empty string in a record
    // stays in step.
    EXPECT_EQ(b.Position(), 4);
    b.Rewind();
    b.LoadWideString(s);
    EXPECT_EQ(s, "");
    EXPECT_EQ(b.Position(), 4);
  }
  // A wide byte count of 1 holds no code unit.
  TMavaFileBuffer one;
  one.AddInteger(1);
  one.AddByte(0x41);
  one.Rewind();
  std::string s;
  one.LoadWideString(s);
  EXPECT_EQ(s, "");
  // The single byte is not skipped, whereas the odd count of 5 in the WideStrings test consumes
  // its trailing byte.
  EXPECT_EQ(one.Position(), 4);
  EXPECT_EQ(rec.Count(), 0u);

  // Counts beyond the data fail the read: nothing allocated, one message.
  for (std::int32_t n : {3, INT32_MAX}) {
    for (bool wide : {false, true}) {
      TDialogRecorder r;
      TMavaFileBuffer b;
      b.AddInteger(n);
      b.AddByte(0x41);
      // Two bytes of data, so a count of 3 is the smallest that must fail.
      b.AddByte(0x00);
      b.Rewind();
      s = "x";
      if (wide)
        b.LoadWideString(s);
      else
        b.LoadString(s);
      EXPECT_EQ(s, "");
      EXPECT_TRUE(b.ReadError);
      EXPECT_EQ(b.Position(), b.Size() + 1);
      EXPECT_EQ(ErrorMessages(r), 1);
    }
  }
}

TEST(FileBuffer, WideStrings) {
  TMavaFileBuffer b;
  b.AddWideString("ab");
  // The count is in bytes, not characters: two UTF-16 units, low byte first, make 4.
  EXPECT_EQ(Contents(b), (Bytes{4, 0, 0, 0, 0x61, 0x00, 0x62, 0x00}));
  b.Reset();
  b.AddWideString("\u00E9\u4E2D\U0001D11E");
  // U+1D11E lies outside the BMP and takes the surrogate pair D834 DD1E, so the bytes are 2 + 2 +
  // 4 = 8.
  EXPECT_EQ(Contents(b), (Bytes{8, 0, 0, 0, 0xE9, 0x00, 0x2D, 0x4E, 0x34, 0xD8, 0x1E, 0xDD}));
  b.Rewind();
  std::string s;
  b.LoadWideString(s);
  EXPECT_EQ(s, "\u00E9\u4E2D\U0001D11E");

  // A lone surrogate and an odd byte count.
  TMavaFileBuffer odd;
  // Five bytes hold the units 0xD800 and 0x0041 plus a spare 0x42. The spare byte is consumed but
  // gives no character, so the position ends at 4 + 5 = 9.
  Fill(odd, {5, 0, 0, 0, 0x00, 0xD8, 0x41, 0x00, 0x42});
  odd.LoadWideString(s);
  // The escape takes exactly four hex digits, so this is U+FFFD for the lone surrogate followed by
  // the letter A.
  EXPECT_EQ(s, "\uFFFDA");
  EXPECT_EQ(odd.Position(), 9);
  EXPECT_FALSE(odd.ReadError);
}

TEST(FileBuffer, FloatArrayCounts) {
  TDialogRecorder rec;
  TMavaFileBuffer b;
  b.AddFloatArray(0, {});
  EXPECT_EQ(b.Size(), 4);
  b.AddInteger(-5);
  b.AddDouble(1.0);
  b.Rewind();
  std::int32_t n = 7;
  TFloatArray v = {1, 2};
  b.LoadFloatArray(n, v);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(v.empty());
  b.LoadFloatArray(n, v);  // negative: empty, and not an error
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(v.empty());
  // Two counts of four bytes each were read; the double behind the negative count was not touched.
  EXPECT_EQ(b.Position(), 8);
  EXPECT_FALSE(b.ReadError);
  EXPECT_EQ(rec.Count(), 0u);

  // A count of 2 needs 16 bytes where 8 are left. INT32_MAX values of 8 bytes come to a size that
  // does not fit in 32 bits, so the bound has to be worked out in a wider type.
  for (std::int32_t count : {2, INT32_MAX}) {
    TDialogRecorder r;
    TMavaFileBuffer big;
    big.AddInteger(count);
    big.AddDouble(1.0);
    big.Rewind();
    v = {3.0};
    big.LoadFloatArray(n, v);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(big.ReadError);
    EXPECT_EQ(ErrorMessages(r), 1);
  }

  // A count past the values given is cut to them.
  TMavaFileBuffer cut;
  cut.AddFloatArray(5, {1.0, 2.0});
  EXPECT_EQ(cut.Size(), 4 + 16);
}

TEST(FileBuffer, RawData) {
  TDialogRecorder rec;
  TMavaFileBuffer b;
  const char text[] = "hello";
  EXPECT_EQ(b.AddData(text, 0), 0);
  EXPECT_EQ(b.Size(), 0);
  // The result is the running total, not the number of bytes just added: 5 here, then 7.
  EXPECT_EQ(b.AddData(text, 5), 5);
  EXPECT_EQ(b.AddData(text, 2), 7);
  b.Rewind();
  char got[8] = "xxxxxxx";
  // A negative length reads nothing, moves nothing and is no error.
  b.LoadData(got, -3);
  EXPECT_EQ(b.Position(), 0);
  b.LoadData(got, 5);
  EXPECT_EQ(std::string(got, 5), "hello");
  // A read is all or nothing: the two bytes that are left are not handed over, and the three
  // requested ones become zero.
  b.LoadData(got, 3);  // only 2 left: zeros
  EXPECT_EQ(std::string(got, 3), std::string(3, '\0'));
  EXPECT_EQ(ErrorMessages(rec), 1);
}

TEST(FileBuffer, CheckCountBoundsRecordsByBytesLeft) {
  TDialogRecorder rec;
  TMavaFileBuffer b;
  b.AddData("0123456789", 10);
  b.Rewind();
  // Leaves 8 of the 10 bytes. Two records of 4 and eight records of 1 both fit exactly, and no
  // records fit whatever their size.
  b.Seek(2);
  EXPECT_TRUE(b.CheckCount(0, 24));
  EXPECT_TRUE(b.CheckCount(2, 4));
  EXPECT_TRUE(b.CheckCount(8, 1));
  EXPECT_EQ(rec.Count(), 0u);
  // The product must not be trusted to fit: INT64_MAX / 2 is 2^62 - 1, and four times that is 2^64
  // - 4, which wraps to -4 in 64 bits and would pass a plain comparison with the 8 bytes left.
  EXPECT_FALSE(b.CheckCount(INT64_MAX / 2, 4));
  EXPECT_TRUE(b.ReadError);
  EXPECT_EQ(ErrorMessages(rec), 1);
  // Clears the flag left by the refusal above, so that the negative count is judged by itself.
  b.Rewind();
  EXPECT_FALSE(b.CheckCount(-1, 4));
}

TEST(FileBuffer, PlanesRecord) {
  const T3DPlanes planes = {{1, 0, 0, -2.5}, {0, 0.5, 0.25, 3}};
  for (bool sp : {false, true}) {
    TMavaFileBuffer b;
    b.SinglePrecision = sp;
    SavePlanes(planes, b);
    // A four-byte count and four values per plane: 4 + 2 * 16 = 36 in single precision, 4 + 2 * 32
    // = 68 in double.
    EXPECT_EQ(b.Size(), 4 + 2 * (sp ? 16 : 32));
    b.Rewind();
    T3DPlanes got = {{9, 9, 9, 9}};
    LoadPlanes(got, b);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].D, -2.5);
    EXPECT_EQ(got[1].C, 0.25);
    EXPECT_FALSE(b.ReadError);
  }
  TDialogRecorder rec;
  TMavaFileBuffer b;
  b.AddInteger(1000000000);
  // One plane of 32 bytes stands behind a count of a billion, which would need 32 GB.
  b.AddPlane({1, 2, 3, 4});
  b.Rewind();
  T3DPlanes got;
  LoadPlanes(got, b);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(b.ReadError);
  EXPECT_EQ(ErrorMessages(rec), 1);
}

TEST(FileBuffer, Pictures) {
  QImage image(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgb(40 * x, 80 * y, 7));

  for (const char* format : {"PNG", "BMP", "JPG"}) {
    SCOPED_TRACE(format);
    TMavaFileBuffer b;
    b.AddImage(image, format);
    // A marker behind the record: it reads back correctly only if LoadPicture stops exactly at the
    // end of the picture's bytes.
    b.AddInteger(0x5A5A);
    b.Rewind();
    std::int32_t w, h, n;
    b.LoadInteger(w);
    b.LoadInteger(h);
    b.LoadInteger(n);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    // The size less the three leading integers (12 bytes) and the marker (4 bytes).
    EXPECT_EQ(n, b.Size() - 16);
    // The stored bytes are a file of that format, readable by Qt on its own.
    const QImage alone = QImage::fromData(b.GetBytes() + 12, n, format);
    EXPECT_EQ(alone.size(), QSize(5, 3));
    b.Rewind();
    QImage back;
    EXPECT_TRUE(b.LoadPicture(back));
    ASSERT_EQ(back.size(), QSize(5, 3));
    // JPEG is lossy, so its pixels may differ slightly and just the dimensions are compared.
    if (std::strcmp(format, "JPG") != 0) {
      EXPECT_EQ(back.pixel(4, 2), image.pixel(4, 2));
    }
    std::int32_t tail;
    b.LoadInteger(tail);
    EXPECT_EQ(tail, 0x5A5A);
    EXPECT_FALSE(b.ReadError);
  }
  // Qt keeps this limit, in megabytes, for the whole process, so loading pictures must not leave
  // it changed.
  EXPECT_EQ(QImageReader::allocationLimit(), 256);

  // An empty picture: width, height, count 0; reading it leaves the picture.
  TMavaFileBuffer e;
  e.AddPicture(QImage(), "PNG");
  EXPECT_EQ(Contents(e), Bytes(12, 0));
  e.Rewind();
  QImage kept = image;
  EXPECT_FALSE(e.LoadImage(kept));
  EXPECT_EQ(kept, image);
  EXPECT_EQ(e.Position(), 12);
}

TEST(FileBuffer, DamagedPictureRecords) {
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  // The flag tells whether the record itself is short or inconsistent. Bytes that are present but
  // cannot be decoded are not a read error.
  struct Case {
    const char* name;
    Bytes bytes;
    bool readError;
  } cases[] = {
      {"fewer than 12 bytes", {2, 0, 0, 0, 2, 0, 0, 0, 9, 0}, true},
      {"count beyond the data", {2, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 1, 2, 3}, true},
      {"negative count", {2, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, true},
      {"bytes that are no picture", {2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDialogRecorder rec;
    TMavaFileBuffer b;
    Fill(b, c.bytes);
    QImage picture = image;
    EXPECT_FALSE(b.LoadImage(picture));
    EXPECT_EQ(picture, image);
    EXPECT_EQ(b.ReadError, c.readError);
    EXPECT_EQ(ErrorMessages(rec), c.readError ? 1 : 0);
    // An undecodable picture is still consumed in full, so fields after it could be read; a broken
    // record parks the position one past the end.
    EXPECT_EQ(b.Position(), c.readError ? b.Size() + 1 : b.Size());
  }

  // While the error flag is set nothing is read.
  TDialogRecorder rec;
  TMavaFileBuffer b;
  b.AddImage(image, "PNG");
  b.Rewind();
  // Set after Rewind, which would clear it.
  b.ReadError = true;
  QImage picture;
  EXPECT_FALSE(b.LoadImage(picture));
  EXPECT_TRUE(picture.isNull());
  EXPECT_EQ(b.Position(), 0);

  // A PNG header announcing 30000 x 30000 RGBA pixels (3.6 GB) and no
  // pixel data is refused by the allocation limit, not decoded.
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Appends one PNG chunk: data length, type, data, CRC. Both numbers are big-endian, the length
  // counts the data alone, and the CRC covers type and data. For the 13 bytes of IHDR the length
  // is 00 00 00 0D.
  auto chunk = [&](const char* type, const Bytes& data) {
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    const std::uint32_t len = static_cast<std::uint32_t>(data.size());
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    for (int k = 3; k >= 0; --k) png.push_back(static_cast<std::uint8_t>(len >> (8 * k)));
    png.insert(png.end(), body.begin(), body.end());
    for (int k = 3; k >= 0; --k) png.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
  };
  // 0x7530 is 30000, for width and height; 8 bits per channel and colour type 6 make it RGBA.
  chunk("IHDR", {0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 8, 6, 0, 0, 0});
  chunk("IEND", {});
  TMavaFileBuffer hostile;
  hostile.AddInteger(30000);
  hostile.AddInteger(30000);
  hostile.AddInteger(static_cast<std::int32_t>(png.size()));
  hostile.AddData(png.data(), static_cast<std::int64_t>(png.size()));
  hostile.Rewind();
  QImage huge;
  EXPECT_FALSE(hostile.LoadImage(huge));
  EXPECT_TRUE(huge.isNull());
}

namespace {

// b holding a picture record of Picture, rewound.
void PictureRecord(TMavaFileBuffer& b, const Bytes& Picture) {
  // Width and height are stored as 0, yet the small pictures below load as 64 x 48: the size comes
  // from the encoded bytes, not from these fields.
  b.AddInteger(0);
  b.AddInteger(0);
  b.AddInteger(static_cast<std::int32_t>(Picture.size()));
  b.AddData(Picture.data(), static_cast<std::int64_t>(Picture.size()));
  b.Rewind();
}

}  // namespace

TEST(FileBuffer, PicturesMustBeWhatTheirBytesCanHold) {
  // A few dozen bytes announcing 6000 x 6000 pixels (144 MB decoded, within
  // Qt's allocation limit) are refused before decoding; the same cut-short
  // files announcing a small picture are still read. Qt tells a GIF's size
  // by its frame but decodes onto its logical screen: the screen counts.
  for (const auto& [name, hostile, small] :
       {std::tuple{"GIF", cutshort::Gif(6000, 6000), cutshort::Gif(64, 48)},
        std::tuple{"GIF frame", cutshort::Gif(6000, 6000, 6000, 2), cutshort::Gif(64, 48, 64, 2)},
        std::tuple{"GIF screen of no height", cutshort::Gif(6000, 0, 2, 6000), cutshort::Gif(64, 0, 2, 48)},
        std::tuple{"BMP", cutshort::Bmp(6000, 6000), cutshort::Bmp(64, 48)}}) {
    SCOPED_TRACE(name);
    TMavaFileBuffer b;
    PictureRecord(b, hostile);
    QImage picture;
    EXPECT_FALSE(b.LoadImage(picture));
    EXPECT_TRUE(picture.isNull());
    // The refusal concerns the picture, not the record: its bytes are consumed and the buffer
    // stays usable.
    EXPECT_FALSE(b.ReadError);
    EXPECT_EQ(b.Position(), b.Size());
    EXPECT_TRUE(ReadPictureBytes(hostile.data(), hostile.size()).isNull());
    TMavaFileBuffer s;
    PictureRecord(s, small);
    EXPECT_TRUE(s.LoadImage(picture));
    EXPECT_EQ(picture.size(), QSize(64, 48));
  }

  const auto framed = cutshort::Gif(6000, 6000, 6000, 2);
  EXPECT_EQ(AnnouncedPictureSize(framed.data(), framed.size()), QSize(6000, 6000));
  // The screen has no height, so the frame's 6000 rows supply it while the width still comes from
  // the screen.
  const auto tall = cutshort::Gif(6000, 0, 2, 6000);
  EXPECT_EQ(AnnouncedPictureSize(tall.data(), tall.size()), QSize(6000, 6000));

  // The most any encoder packs into a byte: a blank 1-bit PNG of 6000 x 6000
  // pixels, deflated by zlib at its strongest level. It is taken.
  const Bytes rows(6000 * (1 + 750), 0);  // each row: filter byte, 750 bytes of pixels
  // compressBound gives the worst-case size, so compress2 cannot run out of room.
  Bytes idat(compressBound(static_cast<uLong>(rows.size())));
  // Goes in as the room available and comes back as the bytes written, which is why idat is cut to
  // it afterwards.
  uLongf packed = static_cast<uLongf>(idat.size());
  ASSERT_EQ(compress2(idat.data(), &packed, rows.data(), static_cast<uLong>(rows.size()), 9), Z_OK);
  idat.resize(packed);
  Bytes blank = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto chunk = [&](const char* type, const Bytes& data) {
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    const std::uint32_t len = static_cast<std::uint32_t>(data.size());
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    for (int k = 3; k >= 0; --k) blank.push_back(static_cast<std::uint8_t>(len >> (8 * k)));
    blank.insert(blank.end(), body.begin(), body.end());
    for (int k = 3; k >= 0; --k) blank.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
  };
  // 0x1770 is 6000; bit depth 1 with colour type 0 is greyscale at eight pixels per byte.
  chunk("IHDR", {0, 0, 0x17, 0x70, 0, 0, 0x17, 0x70, 1, 0, 0, 0, 0});
  chunk("IDAT", idat);
  chunk("IEND", {});
  // Deflate reaches at most about 1032 to 1, and at 8 pixels per byte that is some 8256 pixels for
  // each file byte. Passing 8000 means the file is under 4500 bytes, so the sample sits close to
  // that ceiling and a stricter size check in the loader would refuse a genuine picture.
  EXPECT_GT(36000000.0 / double(blank.size()), 8000.0);
  TMavaFileBuffer b;
  PictureRecord(b, blank);
  QImage picture;
  EXPECT_TRUE(b.LoadImage(picture));
  EXPECT_EQ(picture.size(), QSize(6000, 6000));
}

