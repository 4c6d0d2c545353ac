// Hostile containers: an LZH stream whose one-symbol code tables expand a few
// bytes into 16 MiB per block, and files that end right after the magic.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/MavaFileContainer.h"
#include "foundation/MavaLZH.h"
#include "support/PeakMemory.h"
#include "support/RecordingDialogs.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

const char* const Corrupt = "This file is corrupt and cannot be opened!";
constexpr std::size_t kBlockOutput = 65536 * 256;  // 16 MiB

// An LZH container payload (length field and bit stream) of Blocks blocks,
// each 65536 codes of "match of 256 at distance 1" that take no bits at all:
// the header of a block is 52 bits, its output 16 MiB.
TBytes Bomb(int Blocks, std::uint32_t StoredLength) {
  std::string bits;
  for (int b = 0; b < Blocks; ++b)
    bits += std::string("0000000000000000")  // 65536 codes (a zero count wraps)
            + "00000" "00000"                  // code-length code: one symbol, 0
            + "000000000" "111111101"          // literal-and-length code: one symbol, 509
            + "0000" "0000";                   // position code: one symbol, 0
  while (bits.size() % 8) bits += '0';
  TBytes out(4);
  std::memcpy(out.data(), &StoredLength, 4);
  for (std::size_t i = 0; i < bits.size(); i += 8)
    out.push_back(static_cast<std::uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
  return out;
}

TBytes WithMagic(const char* Magic, const TBytes& Payload) {
  TBytes all(Magic, Magic + std::strlen(Magic));
  all.insert(all.end(), Payload.begin(), Payload.end());
  return all;
}

// Sets the model reader's ceiling for one test.
class TCeiling {
public:
  explicit TCeiling(std::uint64_t Bytes) : old_(TMavaFileBuffer::MaxDecompressedSize) {
    TMavaFileBuffer::MaxDecompressedSize = Bytes;
  }
  ~TCeiling() { TMavaFileBuffer::MaxDecompressedSize = old_; }

private:
  std::uint64_t old_;
};

bool AllZero(const TMavaFileBuffer& B) {
  for (std::int64_t i = 0; i < B.Size(); ++i)
    if (B.GetBytes()[i] != 0) return false;
  return true;
}

}  // namespace

TEST(HostileContainer, BombAboveTheCeilingIsCorruptWithoutTakingMemory) {
  TDialogRecorder rec;
  TCeiling ceiling(8 << 20);
  const TBytes bomb = Bomb(4, 4 * kBlockOutput);  // 64 MiB from 30 bytes
  ASSERT_LT(bomb.size(), 40u);
  QTemporaryDir dir;
  const std::string name = dir.filePath("bomb").toStdString();
  {
    QFile f(QString::fromStdString(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const TBytes file = WithMagic(ContainerMagicLZH, bomb);
    f.write(reinterpret_cast<const char*>(file.data()), (qint64)file.size());
  }

  TPeakMemory memory;
  TMavaFileBuffer stored;
  ASSERT_TRUE(stored.LoadFromBytes(WithMagic(ContainerMagicLZH, bomb).data(), bomb.size() + 5));
  EXPECT_FALSE(stored.Decompress());
  EXPECT_TRUE(stored.ReadError);
  TMavaFileBuffer direct;
  TMavaFileBufferPreviewData preview;
  EXPECT_FALSE(direct.LoadFromFileWithProgress(name, preview, nullptr));
  EXPECT_EQ(direct.Size(), 0);
  ASSERT_EQ(rec.Count(), 2u);
  EXPECT_EQ(rec.Messages()[0].Text, Corrupt);  // bytes from memory: no file to name
  EXPECT_EQ(rec.Messages()[1].Text, Corrupt + ("\n" + name));
  if (TPeakMemory::Available()) { EXPECT_LT(memory.Peak(), std::size_t(1) << 20); }

  // The bare decoder refuses it the same way.
  TBytes out;
  EXPECT_THROW(LZHUnpack(bomb.data(), bomb.size(), out, 8 << 20), ELZHError);
}

TEST(HostileContainer, BombBelowTheCeilingDecodesIntoOneCopy) {
  // Two blocks, 32 MiB of zeros. The decoder writes straight into the
  // buffer's block, which grows by doubling: the sanitiser's realloc copies,
  // so the peak is at most one and a half copies there (one with the system
  // allocator, which moves large blocks by remapping), never the two of a
  // decoded vector copied into the buffer.
  TDialogRecorder rec;
  const TBytes bomb = Bomb(2, 2 * kBlockOutput);
  TMavaFileBuffer b;
  ASSERT_TRUE(b.LoadFromBytes(WithMagic(ContainerMagicLZH, bomb).data(), bomb.size() + 5));
  {
    TPeakMemory memory;
    ASSERT_TRUE(b.Decompress());
    if (TPeakMemory::Available()) {
      EXPECT_LE(memory.Peak(), 2 * kBlockOutput * 3 / 2 + (1 << 20));
      EXPECT_LE(memory.LargestBlock(), 2 * kBlockOutput);
    }
  }
  EXPECT_EQ(b.Size(), std::int64_t(2 * kBlockOutput));
  EXPECT_TRUE(AllZero(b));
  EXPECT_EQ(rec.Count(), 0u);

  // A stored length the stream cannot back is refused before it is reached:
  // memory follows the output decoded, not the length claimed.
  const TBytes lying = Bomb(1, 2 * kBlockOutput);
  TPeakMemory memory;
  std::size_t largest = 0;
  EXPECT_THROW(LZHUnpack(
                   lying.data(), lying.size(),
                   [&](std::size_t Needed) -> std::uint8_t* {
                     largest = std::max(largest, Needed);
                     static TBytes storage;
                     storage.resize(Needed);
                     return storage.data();
                   },
                   LZHDefaultOutputLimit),
               ELZHError);
  EXPECT_LE(largest, 2 * kBlockOutput);
}

TEST(HostileContainer, FileEndingRightAfterTheMagicIsCorruptOnEveryPath) {
  QTemporaryDir dir;
  for (const char* magic : {ContainerMagicLZH, ContainerMagicZlib, ContainerMagicZlibPreview}) {
    SCOPED_TRACE(magic);
    TDialogRecorder rec;
    const TBytes file = WithMagic(magic, {});
    const std::string name = dir.filePath("cut").toStdString();
    {
      QFile f(QString::fromStdString(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(reinterpret_cast<const char*>(file.data()), (qint64)file.size());
    }
    // Each road fails at loading or at decompressing, never gives an empty model.
    TMavaFileBuffer bytes;
    EXPECT_FALSE(bytes.LoadFromBytes(file.data(), file.size()) && bytes.Decompress());
    EXPECT_TRUE(bytes.ReadError);
    QByteArray raw(reinterpret_cast<const char*>(file.data()), (qsizetype)file.size());
    QBuffer device(&raw);
    device.open(QIODevice::ReadOnly);
    TMavaFileBuffer stream;
    EXPECT_FALSE(stream.LoadFromStream(device) && stream.Decompress());
    EXPECT_TRUE(stream.ReadError);
    TMavaFileBuffer stored;
    EXPECT_FALSE(stored.LoadFromFileSimple(name) && stored.Decompress());
    TMavaFileBuffer direct;
    TMavaFileBufferPreviewData preview;
    EXPECT_FALSE(direct.LoadFromFileWithProgress(name, preview, nullptr));
    EXPECT_GE(rec.Count(), 3u);
  }
  // An LZH container of empty contents (length 0) is sound.
  TMavaFileBuffer empty;
  const TBytes zero = WithMagic(ContainerMagicLZH, {0, 0, 0, 0});
  ASSERT_TRUE(empty.LoadFromBytes(zero.data(), zero.size()));
  EXPECT_TRUE(empty.Decompress());
  EXPECT_EQ(empty.Size(), 0);
}
