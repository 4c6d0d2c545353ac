// Stored image lists: the zlib layer checked by a second inflater (Python's
// zlib), the round trip, long data and damaged input.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "ui/RibbonImageList.h"

#include <zlib.h>

namespace {
// The pixels follow a fixed formula, so a second call with the same arguments builds an equal
// list. The index enters red and blue, so neighbouring pictures differ: at (1, 0), picture 0 has
// red 7 and picture 1 has red 8.
TRibbonImageList ImageListOf(int Count, int W, int H) {
  TRibbonImageList list(W, H);
  for (int i = 0; i < Count; ++i) {
    QImage p(W, H, QImage::Format_ARGB32);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) p.setPixel(x, y, qRgba((x * 7 + i) & 255, (y * 13) & 255, (i * 31) & 255, (x ^ y) & 255));
    list.Add(p);
  }
  return list;
}
}  // namespace

TEST(ribbon_ImageList, StoredFormStartsWithTheBestLevelHeaderAndInflatesElsewhere) {
  const TRibbonImageList list = ImageListOf(2, 3, 2);
  const std::vector<std::uint8_t> stored = list.SaveToBytes();
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(stored[0], 0x78);
  EXPECT_EQ(stored[1], 0xDA);
  // Python's zlib inflates it to count, width, height and the pixels.
  QProcess py;
  // The first 12 bytes are read as three little-endian 32-bit numbers, and the rest counts as
  // pixels: 2 pictures x 3 x 2 x 4 bytes = 48.
  py.start("python3", {"-c",
                       "import sys,zlib,struct;d=zlib.decompress(sys.stdin.buffer.read());"
                       "n,w,h=struct.unpack('<3I',d[:12]);print(n,w,h,len(d)-12,d[12:16].hex())"});
  ASSERT_TRUE(py.waitForStarted());
  py.write(reinterpret_cast<const char*>(stored.data()), static_cast<qint64>(stored.size()));
  // The script reads its input to the end, so it would wait forever if this channel stayed open.
  py.closeWriteChannel();
  ASSERT_TRUE(py.waitForFinished());
  const QImage& first = list.Image(0);
  const QRgb p = first.pixel(0, 0);  // blue, green, red, alpha in memory
  const QString expected = QString("2 3 2 %1 %2%3%4%5\n")
                               .arg(2 * 3 * 2 * 4)
                               .arg(qBlue(p), 2, 16, QChar('0'))
                               .arg(qGreen(p), 2, 16, QChar('0'))
                               .arg(qRed(p), 2, 16, QChar('0'))
                               .arg(qAlpha(p), 2, 16, QChar('0'));
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()), expected);
}

TEST(ribbon_ImageList, RoundTripsEmptyAndLongLists) {
  for (const int count : {0, 40}) {
    SCOPED_TRACE(count);
    const TRibbonImageList list = ImageListOf(count, 32, 32);  // 40 x 4 KB: well past 64 KB inflated
    TRibbonImageList back;
    // The target starts without the size; 32 must come from the stored header, even when no
    // picture follows it.
    back.LoadFromBytes(list.SaveToBytes());
    ASSERT_EQ(back.Count(), count);
    EXPECT_EQ(back.Width(), 32);
    for (int i = 0; i < count; ++i) EXPECT_EQ(back.Image(i), list.Image(i));
  }
}

TEST(ribbon_ImageList, DamagedStreamsAndImpossibleCountsAreRefusedWithoutChangingTheList) {
  const std::vector<std::uint8_t> good = ImageListOf(3, 8, 8).SaveToBytes();
  // This one list meets each bad stream in turn, so its single picture has to outlast every failed
  // load.
  TRibbonImageList list = ImageListOf(1, 8, 8);
  std::vector<std::vector<std::uint8_t>> bad;
  bad.emplace_back();                                      // nothing
  bad.emplace_back(good.begin(), good.begin() + good.size() / 2);  // cut short
  std::vector<std::uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0xFF;
  bad.push_back(flipped);
  // A header that promises more pictures than there are bytes.
  TRibbonImageList liar = ImageListOf(1, 8, 8);
  // Little-endian 0x0FFFFFFF, or 268435455 pictures of 8 x 8, while the loop below adds pixels for
  // just one: 256 bytes.
  std::vector<std::uint8_t> inner = {0xFF, 0xFF, 0xFF, 0x0F, 8, 0, 0, 0, 8, 0, 0, 0};
  for (int i = 0; i < 8 * 8 * 4; ++i) inner.push_back(0);
  uLongf n = compressBound(static_cast<uLong>(inner.size()));
  std::vector<std::uint8_t> z(n);
  // The stream itself is valid zlib, so inflating succeeds and the refusal has to come from the
  // count. The call sets n to the real length, and the resize then drops the unused tail.
  compress2(z.data(), &n, inner.data(), static_cast<uLong>(inner.size()), 9);
  z.resize(n);
  bad.push_back(z);
  for (const auto& b : bad) {
    EXPECT_THROW(list.LoadFromBytes(b), EImageListError);
    EXPECT_EQ(list.Count(), 1);
  }
}
