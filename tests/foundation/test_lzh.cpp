#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/MavaLZH.h"
#include "support/OutsideTools.h"
#include "support/TestFolders.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Pack(const TBytes& d) {
  TBytes out;
  LZHPack(d.data(), d.size(), out);
  return out;
}

TBytes Unpack(const TBytes& s, std::uint64_t limit = LZHDefaultOutputLimit) {
  TBytes out;
  LZHUnpack(s.data(), s.size(), out, limit);
  return out;
}

TBytes RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 g(seed);
  TBytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(g());
  return b;
}

// Words drawn with a skewed distribution: compressible like real text.
TBytes TextLike(std::size_t n, std::uint32_t seed) {
  static const char* words[] = {"hull", "station", "waterline", "buttock", "the", "of", "and", "draft", "trim",
                                "displacement", "0.125", "12.500", "layer", "point", "edge", "face", "\n"};
  std::mt19937 g(seed);
  TBytes b;
  while (b.size() < n) {
    const char* w = words[std::min<std::size_t>(g() % 17, g() % 17)];
    b.insert(b.end(), w, w + std::strlen(w));
    b.push_back(' ');
  }
  b.resize(n);
  return b;
}

// Symbol frequencies along the Fibonacci numbers: an unrestricted Huffman
// code for them is far deeper than 16 bits.
TBytes FibonacciSkewed(std::uint32_t seed) {
  TBytes b;
  std::uint32_t f0 = 1, f1 = 1;
  for (int s = 0; s < 24; ++s) {
    b.insert(b.end(), f0, static_cast<std::uint8_t>(s * 7));
    std::uint32_t f2 = f0 + f1;
    f0 = f1;
    f1 = f2;
  }
  std::mt19937 g(seed);
  std::shuffle(b.begin(), b.end(), g);
  return b;
}

std::uint16_t Crc16(const TBytes& d) {
  std::uint16_t crc = 0;
  for (std::uint8_t byte : d) {
    crc ^= byte;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
  }
  return crc;
}

void PutLE(TBytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A one-member LHA archive with a level-0 header for the -lh5- body.
TBytes Lh5Archive(const TBytes& original, const TBytes& body, const std::string& name) {
  TBytes h;
  h.insert(h.end(), {'-', 'l', 'h', '5', '-'});
  PutLE(h, static_cast<std::uint32_t>(body.size()), 4);
  PutLE(h, static_cast<std::uint32_t>(original.size()), 4);
  PutLE(h, 0x5A210000, 4);  // an MS-DOS time stamp in 2025
  h.push_back(0x20);        // attribute: archive
  h.push_back(0);           // header level 0
  h.push_back(static_cast<std::uint8_t>(name.size()));
  h.insert(h.end(), name.begin(), name.end());
  PutLE(h, Crc16(original), 2);
  std::uint8_t sum = 0;
  for (std::uint8_t x : h) sum = static_cast<std::uint8_t>(sum + x);
  TBytes a{static_cast<std::uint8_t>(h.size()), sum};
  a.insert(a.end(), h.begin(), h.end());
  a.insert(a.end(), body.begin(), body.end());
  a.push_back(0);  // end of archive
  return a;
}

struct TLhaMember {
  std::string Method, Name;
  std::uint32_t Original = 0;
  std::uint16_t Crc = 0;
  TBytes Body;
};

// Members of an archive with level-0 headers.
std::vector<TLhaMember> ReadLevel0Archive(const TBytes& a) {
  std::vector<TLhaMember> members;
  std::size_t p = 0;
  while (p < a.size() && a[p] != 0) {
    const std::size_t headerSize = a[p];
    if (headerSize < 24 || p + 2 + headerSize > a.size() || a[p + 20] != 0) {
      ADD_FAILURE() << "not a level-0 header at " << p;
      break;
    }
    const std::uint8_t* h = a.data() + p + 2;
    TLhaMember m;
    m.Method.assign(reinterpret_cast<const char*>(h), 5);
    auto le32 = [&](int o) { return std::uint32_t(h[o]) | std::uint32_t(h[o + 1]) << 8 | std::uint32_t(h[o + 2]) << 16 | std::uint32_t(h[o + 3]) << 24; };
    const std::uint32_t packed = le32(5);
    m.Original = le32(9);
    const std::size_t nameLength = h[19];
    m.Name.assign(reinterpret_cast<const char*>(h + 20), nameLength);
    m.Crc = static_cast<std::uint16_t>(h[20 + nameLength] | h[21 + nameLength] << 8);
    const std::size_t body = p + 2 + headerSize;
    if (body + packed > a.size()) {
      ADD_FAILURE() << "member runs past the end";
      break;
    }
    m.Body.assign(a.begin() + static_cast<std::ptrdiff_t>(body), a.begin() + static_cast<std::ptrdiff_t>(body + packed));
    members.push_back(m);
    p = body + packed;
  }
  return members;
}

TBytes ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray all = f.readAll();
  return TBytes(all.begin(), all.end());
}

struct TCase {
  const char* Name;
  TBytes Data;
};

std::vector<TCase> Cases() {
  TBytes steps;
  for (int i = 0; i < 70000; ++i) steps.push_back(static_cast<std::uint8_t>((i / 300) % 7));
  // Repeats exactly at the far edge of the window and just beyond it.
  TBytes far = RandomBytes(8192, 7);
  TBytes far2 = far;
  far2[100] ^= 1;
  far.insert(far.end(), far2.begin(), far2.end());
  far.push_back(1);
  far.insert(far.end(), far2.begin(), far2.begin() + 500);
  TBytes sines;
  for (int i = 0; i < 8000; ++i) {
    float v = static_cast<float>(std::sin(i * 0.01));
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    sines.insert(sines.end(), p, p + 4);
  }
  return {{"empty", {}},
          {"one byte", {42}},
          {"three bytes", {1, 2, 3}},
          {"equal 100000", TBytes(100000, 0xAB)},
          {"random", RandomBytes(150000, 1)},
          {"text", TextLike(200000, 2)},
          {"steps", steps},
          {"window edge", far},
          {"floats", sines},
          {"fibonacci", FibonacciSkewed(3)},
          {"all bytes", [] { TBytes b; for (int r = 0; r < 3; ++r) for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(i)); return b; }()}};
}

}  // namespace

TEST(LZH, RoundTrips) {
  for (const auto& c : Cases()) {
    const TBytes packed = Pack(c.Data);
    ASSERT_GE(packed.size(), 4u) << c.Name;
    const std::uint32_t length = packed[0] | packed[1] << 8 | packed[2] << 16 | std::uint32_t(packed[3]) << 24;
    EXPECT_EQ(length, c.Data.size()) << c.Name;
    EXPECT_EQ(Unpack(packed), c.Data) << c.Name;
  }
}

TEST(LZH, EmptyAndRunsAndAppend) {
  const TBytes empty = Pack({});
  ASSERT_GE(empty.size(), 6u);
  // The length 0, then a block header announcing no codes.
  EXPECT_EQ(TBytes(empty.begin(), empty.begin() + 6), TBytes(6, 0));
  EXPECT_TRUE(Unpack(empty).empty());
  EXPECT_TRUE(Unpack({0, 0, 0, 0}).empty());  // nothing is read behind a zero length

  const TBytes run(100000, 7);
  const TBytes packed = Pack(run);
  EXPECT_LT(packed.size(), 1000u);
  // Output is appended behind what Dest holds.
  TBytes out{9, 9};
  LZHUnpack(packed.data(), packed.size(), out);
  ASSERT_EQ(out.size(), 100002u);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(TBytes(out.begin() + 2, out.end()), run);

  const TBytes text = TextLike(100000, 5);
  EXPECT_LT(Pack(text).size(), text.size() / 2);
}

TEST(LZH, CodeLengthsStayWithin16Bits) {
  // Fibonacci frequencies would need codes of up to 29 bits.
  std::vector<std::uint32_t> freq(30);
  std::uint32_t a = 1, b = 1;
  for (auto& f : freq) {
    f = a;
    std::uint32_t c = a + b;
    a = b;
    b = c;
  }
  freq.push_back(0);
  freq.push_back(3);
  std::vector<std::uint8_t> len(freq.size());
  EXPECT_EQ(LZHCodeLengths(freq.data(), static_cast<int>(freq.size()), len.data()), 31);
  std::uint64_t kraft = 0;
  for (std::size_t i = 0; i < freq.size(); ++i) {
    if (freq[i] == 0) {
      EXPECT_EQ(len[i], 0);
      continue;
    }
    EXPECT_GE(len[i], 1);
    EXPECT_LE(len[i], 16);
    kraft += std::uint64_t(1) << (16 - len[i]);
    for (std::size_t j = 0; j < freq.size(); ++j) {
      if (freq[j] > freq[i]) { EXPECT_LE(len[j], len[i]) << "a more frequent symbol never gets a longer code"; }
    }
  }
  EXPECT_EQ(kraft, 65536u);  // complete: neither over- nor under-full
  std::uint32_t one[3] = {0, 5, 0};
  EXPECT_EQ(LZHCodeLengths(one, 3, len.data()), 1);
  EXPECT_EQ(len[1], 0);
}

TEST(LZH, DamagedStreamsFailCleanly) {
  const TBytes data = TextLike(30000, 9);
  const TBytes packed = Pack(data);
  // Every truncation loses bits the decoder needs.
  for (std::size_t n = 0; n < packed.size(); n += (n < 64 ? 1 : 97)) {
    TBytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
    TBytes out{1, 2, 3};
    EXPECT_THROW(LZHUnpack(cut.data(), cut.size(), out), ELZHError) << n;
    EXPECT_EQ(out, (TBytes{1, 2, 3})) << "output left as it was";
  }
  auto withLength = [&](std::int32_t length) {
    TBytes s = packed;
    std::memcpy(s.data(), &length, 4);
    return s;
  };
  EXPECT_THROW(Unpack(withLength(-1)), ELZHError);
  EXPECT_THROW(Unpack(withLength(INT32_MIN)), ELZHError);
  EXPECT_THROW(Unpack(withLength(static_cast<std::int32_t>(data.size()) + 100000)), ELZHError);
  EXPECT_THROW(Unpack(withLength(INT32_MAX)), ELZHError);  // more than 30 KB of input can describe
  EXPECT_THROW(Unpack(packed, data.size() - 1), ELZHError);  // above the caller's limit
  EXPECT_EQ(Unpack(packed, data.size()), data);
  // A shorter length is served from the front of the stream.
  EXPECT_EQ(Unpack(withLength(1000)), TBytes(data.begin(), data.begin() + 1000));
}

TEST(LZH, HandMadeTables) {
  // A block whose three tables are all single-symbol: code count 5, the code-length
  // table "symbol 0", literal-and-length table "symbol 'A'" (zero-length codes),
  // position table "symbol 0": five 'A' from the header alone.
  //   16 bits 5 | 5 bits 0, 5 bits 0 | 9 bits 0, 9 bits 65 | 4 bits 0, 4 bits 0
  std::string bits = "0000000000000101" "00000" "00000" "000000000" "001000001" "0000" "0000";
  while (bits.size() % 8) bits += '0';
  TBytes body;
  for (std::size_t i = 0; i < bits.size(); i += 8) body.push_back(static_cast<std::uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
  TBytes out;
  LZHDecodeBody(body.data(), body.size(), 5, out);
  EXPECT_EQ(out, TBytes(5, 'A'));
  // A sixth byte needs a second block header, which the input does not hold.
  out.clear();
  EXPECT_THROW(LZHDecodeBody(body.data(), body.size(), 6, out), ELZHError);

  // Single-symbol length table: every code is the match length 256 (symbol 509)
  // at distance 1, again without a single code bit; the window starts as zeros.
  bits = "0000000000000010" "00000" "00000" "000000000" "111111101" "0000" "0000";
  while (bits.size() % 8) bits += '0';
  body.clear();
  for (std::size_t i = 0; i < bits.size(); i += 8) body.push_back(static_cast<std::uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
  out.clear();
  LZHDecodeBody(body.data(), body.size(), 512, out);
  EXPECT_EQ(out, TBytes(512, 0));

  // An incomplete code (one symbol of length 1 in the code-length table) is corrupt.
  bits = "0000000000000001" "00001" "001" "00" "000000000" "000000000" "0000" "0000";
  while (bits.size() % 8) bits += '0';
  body.clear();
  for (std::size_t i = 0; i < bits.size(); i += 8) body.push_back(static_cast<std::uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
  out.clear();
  EXPECT_THROW(LZHDecodeBody(body.data(), body.size(), 1, out), ELZHError);
}

TEST(LZH, RandomMutationsNeverCrash) {
  const TBytes packed = Pack(TextLike(20000, 11));
  std::mt19937 g(20240601);
  int failures = 0;
  for (int iter = 0; iter < 3000; ++iter) {
    TBytes m = packed;
    const int flips = 1 + static_cast<int>(g() % 4);
    for (int f = 0; f < flips; ++f) {
      const std::size_t at = 4 + g() % (m.size() - 4);
      m[at] ^= static_cast<std::uint8_t>(1u << (g() % 8));
    }
    if (g() % 4 == 0) m.resize(4 + g() % (m.size() - 4));
    TBytes out;
    try {
      LZHUnpack(m.data(), m.size(), out);
      EXPECT_EQ(out.size(), 20000u);
    } catch (const ELZHError&) {
      ++failures;
      EXPECT_TRUE(out.empty());
    }
  }
  EXPECT_GT(failures, 0);
}

// Our bit stream inside a standard archive header must pass an independent
// -lh5- decoder (lhasa's "lha") with the right CRC and bytes.
TEST(LZH, IndependentDecoderAcceptsOurOutput) {
  ORLAVO_REQUIRE_TOOL(lha, "lha", "lhasa");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const auto& c : Cases()) {
    TBytes body;
    LZHEncodeBody(c.Data.data(), c.Data.size(), body);
    const TBytes archive = Lh5Archive(c.Data, body, "member.bin");
    const QString path = dir.filePath("case.lzh");
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(reinterpret_cast<const char*>(archive.data()), static_cast<qint64>(archive.size()));
    }
    QProcess test;
    test.start(lha, {"t", path});
    ASSERT_TRUE(test.waitForFinished(60000));
    const QString testOutput = QString::fromLocal8Bit(test.readAll());
    EXPECT_EQ(test.exitCode(), 0) << c.Name << ": " << testOutput.toStdString();
    EXPECT_FALSE(testOutput.contains("CRC error")) << c.Name;
    QDir(dir.path()).remove("member.bin");
    QProcess extract;
    extract.start(lha, {"xfqw=" + dir.path(), path});
    ASSERT_TRUE(extract.waitForFinished(60000));
    EXPECT_EQ(extract.exitCode(), 0) << c.Name << ": " << extract.readAll().toStdString();
    EXPECT_EQ(ReadFile(dir.filePath("member.bin")), c.Data) << c.Name;
  }
}

// Archives written by an independent -lh5- encoder (jLHA, see
// tests/data/lzh/make_fixtures.sh): each member decodes to its stored size
// with the stored CRC.
TEST(LZH, DecodesArchivesOfAnotherEncoder) {
  const QDir data(QString(ORLAVO_TEST_DATA) + "/lzh");
  const QStringList archives = data.entryList({"*.lzh"}, QDir::Files, QDir::Name);
  ASSERT_FALSE(archives.isEmpty());
  int lh5 = 0;
  for (const QString& name : archives) {
    for (const TLhaMember& m : ReadLevel0Archive(ReadFile(data.filePath(name)))) {
      TBytes out;
      if (m.Method == "-lh0-") {
        out = m.Body;
      } else {
        ASSERT_EQ(m.Method, "-lh5-") << m.Name;
        ++lh5;
        ASSERT_NO_THROW(LZHDecodeBody(m.Body.data(), m.Body.size(), m.Original, out)) << m.Name;
      }
      EXPECT_EQ(out.size(), m.Original) << m.Name;
      EXPECT_EQ(Crc16(out), m.Crc) << m.Name;
      // Packed again by us and unpacked, the bytes survive.
      EXPECT_EQ(Unpack(Pack(out)), out) << m.Name;
    }
  }
  EXPECT_GE(lh5, 5);
}
