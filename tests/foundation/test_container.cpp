/*
 * Exercises the model file container from memory to disk and back: a payload goes into a
 * TMavaFileBuffer, is stored plain, LZH packed or as zlib data with an optional preview, and must
 * return byte for byte. A five-byte magic selects the form on loading, and a file without one is
 * taken as plain. LoadFromFileWithProgress unpacks in one pass, while LoadFromFile with false
 * keeps the stored form until Decompress is called. Damaged files must fail with ReadError and a
 * message, which TDialogRecorder collects. The later tests cover atomic saving, streams and the
 * clipboard.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/MavaFileContainer.h"
#include "foundation/MavaLZH.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// The expected texts are compared whole. When the bytes came from a file, a line break and the
// file name follow; for bytes damaged in memory the text stands alone.
const char* const Corrupt = "This file is corrupt and cannot be opened!";
const char* const PreviewDamaged = "The preview image is damaged!";

// A payload like a model's: records of doubles, counts and names.
TBytes ModelLike(std::size_t n, std::uint32_t seed) {
  // The standard fixes the output of mt19937 for a given seed, so the same size and seed give the
  // same payload in every run.
  std::mt19937 g(seed);
  TBytes b;
  const char* names[] = {"Layer 1", "Hull", "Deck", "Transom", "Keel"};
  while (b.size() < n) {
    double v = std::round(std::sin(b.size() * 0.001) * 1000.0) / 1000.0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    b.insert(b.end(), p, p + 8);
    if (g() % 8 == 0) {
      const char* s = names[g() % 5];
      b.insert(b.end(), s, s + std::strlen(s));
    }
    b.push_back(static_cast<std::uint8_t>(g() % 3));
  }
  // The loop ends on a whole record and may overshoot, so the payload is cut to exactly n bytes;
  // the progress test counts on exact sizes.
  b.resize(n);
  return b;
}

// Reset comes first so that nothing of an earlier use is left, and Rewind comes last so that the
// next read starts at byte 0 and not behind the data just added.
void Fill(TMavaFileBuffer& buffer, const TBytes& bytes) {
  buffer.Reset();
  if (!bytes.empty()) buffer.AddData(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  buffer.Rewind();
}

// Copies the whole buffer whatever its read position, so comparing contents does not disturb a
// read in progress.
TBytes Contents(const TMavaFileBuffer& buffer) {
  return TBytes(buffer.GetBytes(), buffer.GetBytes() + buffer.Size());
}

TBytes ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.readAll();
  return TBytes(all.begin(), all.end());
}

void WriteFile(const QString& path, const TBytes& bytes) {
  QFile f(path);
  // A failed ASSERT leaves only this helper, not the test that called it, and it needs a function
  // that returns void. The file is closed when f goes out of scope, so callers can read it at
  // once.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Takes the bytes up to the first zero and leaves the terminator out, so it suits magics and short
// texts but not data that contains zero bytes.
TBytes Text(const char* s) { return TBytes(s, s + std::strlen(s)); }

// Copies the machine's own byte order, which must be little-endian for the hand-made files here to
// match the container's length fields.
TBytes Int32(std::int32_t v) {
  TBytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

TBytes ZlibOf(const TBytes& d, int level = 6) {
  // compressBound gives the worst-case size, so compress2 cannot run out of room; n then holds the
  // real length, to which the result is cut.
  uLongf n = compressBound(static_cast<uLong>(d.size()));
  TBytes out(n);
  EXPECT_EQ(compress2(out.data(), &n, d.data(), static_cast<uLong>(d.size()), level), Z_OK);
  out.resize(n);
  return out;
}

QImage Thumbnail() {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.fillRect(8, 8, 30, 20, QColor(200, 40, 40));
  return image;
}

// The integer fields all get different values, so two fields swapped on the way through the file
// would show. 0.625 is exact in binary, which allows the float to be compared for equality.
void FillHeader(TMavaFileBufferPreviewData& preview, const std::string& user) {
  preview.HasHeader = true;
  preview.CriticalPointCount = 3;
  preview.TankCount = 12;
  preview.WindSilhouetteCount = 1;
  preview.LoadCaseCount = 7;
  preview.FileVersion = 384;
  preview.DamageCount = 42;
  preview.AttainedIndex = 0.625f;
  preview.UserName = user;
}

// Each test gets its own temporary folder, removed with the fixture, so fixed file names cannot
// collide between tests. Path serves the Qt calls and Name the container's std::string interface.
class Container : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString Path(const char* name) const { return dir.filePath(name); }
  std::string Name(const char* name) const { return Path(name).toStdString(); }
};

}  // namespace

TEST_F(Container, EveryModeAndPreviewRoundTrips) {
  TDialogRecorder rec;
  const TBytes payload = ModelLike(300000, 1);
  for (int withPreview = 0; withPreview < 3; ++withPreview) {
    for (std::uint8_t mode = 0; mode <= 4; ++mode) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " preview " << withPreview);
      TMavaFileBufferPreviewData preview;
      preview.Init();
      if (withPreview >= 1) {
        const QImage thumb = Thumbnail();
        preview.SetImage(&thumb);
      }
      if (withPreview == 2) FillHeader(preview, "Jörg");
      // Only the zlib forms have room for a preview. In modes 0 and 1 a preview that is passed in
      // is dropped without an error, and the image must come back null.
      const bool previewStored = withPreview >= 1 && mode >= 2;

      // Compressed on the way to the file, read back in one pass.
      TMavaFileBuffer buffer;
      Fill(buffer, payload);
      // The data is compressed on its way to the file and the buffer itself stays plain. The
      // second half of this loop relies on that when it calls Compress on the same buffer.
      ASSERT_TRUE(buffer.SaveToFileCompressed(Name("a.ovm"), preview, mode, nullptr));
      EXPECT_EQ(buffer.CompressionMode, 0) << "the buffer stays plain";
      EXPECT_EQ(Contents(buffer), payload);
      TMavaFileBuffer loaded;
      TMavaFileBufferPreviewData back;
      ASSERT_TRUE(loaded.LoadFromFileWithProgress(Name("a.ovm"), back, nullptr));
      EXPECT_EQ(loaded.CompressionMode, 0);
      EXPECT_FALSE(loaded.ReadError);
      EXPECT_EQ(Contents(loaded), payload);
      EXPECT_EQ(back.Image.isNull(), !previewStored);
      if (previewStored) {
        EXPECT_EQ(back.Image.size(), QSize(64, 48));
      }
      EXPECT_EQ(back.HasHeader, previewStored && withPreview == 2);
      if (back.HasHeader) {
        EXPECT_EQ(back.UserName, "Jörg");
        EXPECT_EQ(back.TankCount, 12);
        EXPECT_EQ(back.LoadCaseCount, 7);
        EXPECT_EQ(back.FileVersion, 384);
        EXPECT_EQ(back.DamageCount, 42);
        EXPECT_EQ(back.AttainedIndex, 0.625f);
        EXPECT_EQ(back.CriticalPointCount, 3);
        EXPECT_EQ(back.WindSilhouetteCount, 1);
      }

      // Compressed in memory, saved as it is, loaded in stored form, decompressed.
      ASSERT_TRUE(buffer.Compress(mode));
      EXPECT_EQ(buffer.CompressionMode, mode);
      ASSERT_TRUE(buffer.SaveToFile(Name("b.ovm"), preview));
      TMavaFileBuffer stored;
      ASSERT_TRUE(stored.LoadFromFile(Name("b.ovm"), back, false));
      // The magic tells LZH from zlib but does not record the zlib level, so modes 2, 3 and 4 are
      // all read back as 3.
      EXPECT_EQ(stored.CompressionMode, mode == 0 ? 0 : mode == 1 ? 1 : 3);
      ASSERT_TRUE(stored.Decompress());
      EXPECT_EQ(Contents(stored), payload);
      EXPECT_EQ(back.Image.isNull(), !previewStored);
      // The file is the same either way, up to the zlib level chosen.
      if (mode != 2 && mode != 4) {
        EXPECT_EQ(ReadFile(Path("a.ovm")), ReadFile(Path("b.ovm")));
      }
    }
  }
  EXPECT_EQ(rec.Count(), 0u);
}

TEST_F(Container, StoredForms) {
  TDialogRecorder rec;
  TMavaFileBufferPreviewData preview, none;
  preview.Init();
  none.Init();
  TMavaFileBuffer buffer;
  // A file shorter than five bytes is a plain payload.
  WriteFile(Path("four"), {'/', '?', '&', '@'});
  ASSERT_TRUE(buffer.LoadFromFile(Name("four"), preview, false));
  EXPECT_EQ(Contents(buffer), (TBytes{'/', '?', '&', '@'}));
  EXPECT_EQ(buffer.CompressionMode, 0);
  // The magic alone: an empty payload in zlib form, which no zlib stream is,
  // so the file is corrupt (as the file loader finds too).
  WriteFile(Path("magic"), Text("/?&@/"));
  // Loading in stored form only strips the magic and sets the mode, so it succeeds even here. The
  // zlib data is first looked at in Decompress, and that is where the failure appears.
  ASSERT_TRUE(buffer.LoadFromFile(Name("magic"), preview, false));
  EXPECT_EQ(buffer.Size(), 0);
  EXPECT_EQ(buffer.CompressionMode, 3);
  EXPECT_FALSE(buffer.Decompress());
  ASSERT_EQ(rec.Count(), 1u);
  // The message names the file the bytes came from.
  EXPECT_EQ(rec.Messages()[0].Text, Corrupt + ("\n" + Name("magic")));
  rec->Messages.clear();
  // Mode 0 writes no magic.
  Fill(buffer, Text("abcdef"));
  ASSERT_TRUE(buffer.SaveToFile(Name("plain"), none));
  EXPECT_EQ(ReadFile(Path("plain")), Text("abcdef"));
  // "/?&#/" with L = 0: no preview, payload from byte 9.
  const TBytes payload = ModelLike(5000, 2);
  // The magic takes bytes 0 to 4 and the length bytes 5 to 8. A length of zero means an empty
  // preview block and no error.
  WriteFile(Path("l0"), Concat({Text("/?&#/"), Int32(0), ZlibOf(payload)}));
  ASSERT_TRUE(buffer.LoadFromFileWithProgress(Name("l0"), preview, nullptr));
  EXPECT_EQ(Contents(buffer), payload);
  EXPECT_TRUE(preview.Image.isNull());
  // An empty buffer survives every mode.
  for (std::uint8_t mode = 0; mode <= 4; ++mode) {
    buffer.Reset();
    ASSERT_TRUE(buffer.SaveToFileCompressed(Name("empty"), none, mode, nullptr));
    TMavaFileBuffer loaded;
    // Old contents are put in first, so a load that left the buffer alone for an empty file would
    // be caught by the size check.
    Fill(loaded, Text("old"));
    ASSERT_TRUE(loaded.LoadFromFileWithProgress(Name("empty"), preview, nullptr)) << int(mode);
    EXPECT_EQ(loaded.Size(), 0) << int(mode);
    buffer.Reset();
    ASSERT_TRUE(buffer.Compress(mode));
    ASSERT_TRUE(buffer.Decompress());
    EXPECT_EQ(buffer.Size(), 0);
  }
  // GetHeader by mode and preview.
  buffer.CompressionMode = 3;
  EXPECT_EQ(buffer.GetHeader(none), "/?&@/");
  const QImage thumb = Thumbnail();
  preview.SetImage(&thumb);
  EXPECT_EQ(buffer.GetHeader(preview), "/?&#/");
  buffer.CompressionMode = 1;
  // The LZH magic is the same with and without a preview, since that form does not store one.
  EXPECT_EQ(buffer.GetHeader(preview), "/#$&/");
  buffer.CompressionMode = 0;
  EXPECT_EQ(buffer.GetHeader(preview), "");
  EXPECT_EQ(rec.Count(), 0u);
}

TEST_F(Container, PreviewHeaderRecord) {
  TMavaFileBufferPreviewData preview;
  preview.Init();
  FillHeader(preview, "Anna!");  // 5 name bytes
  TBytes record;
  preview.SaveToStream(record);
  // N = 10: 32 bytes of fixed fields, 5 name bytes, 3 zero bytes.
  ASSERT_EQ(record.size(), 44u);
  EXPECT_EQ(TBytes(record.begin(), record.begin() + 4), Int32(10));
  EXPECT_EQ(TBytes(record.begin() + 20, record.begin() + 24), Int32(384));
  // The name length counts the bytes of the name without its padding, so a reader can drop the
  // three zeros.
  EXPECT_EQ(TBytes(record.begin() + 32, record.begin() + 36), Int32(5));
  EXPECT_EQ(TBytes(record.begin() + 36, record.end()), (TBytes{'A', 'n', 'n', 'a', '!', 0, 0, 0}));

  // Fewer words: the fields that do not fit read as zero.
  const TBytes shortRecord = Concat({Int32(1), Int32(17)});
  TMavaFileBufferPreviewData read;
  read.Init();
  std::size_t pos = 0;
  ASSERT_TRUE(read.LoadFromStream(shortRecord.data(), shortRecord.size(), pos));
  // The position is moved past what was read, here 4 bytes for N and 4 for one word, so the caller
  // can go on with whatever follows the record.
  EXPECT_EQ(pos, 8u);
  EXPECT_TRUE(read.HasHeader);
  EXPECT_EQ(read.CriticalPointCount, 17);
  EXPECT_EQ(read.TankCount, 0);
  EXPECT_EQ(read.FileVersion, 0);
  EXPECT_EQ(read.UserName, "");
  // A user name longer than the words: empty.
  const TBytes longName = Concat({Int32(8), Int32(1), Int32(2), Int32(3), Int32(4), Int32(5), Int32(6), Int32(7), Int32(99)});
  pos = 0;
  ASSERT_TRUE(read.LoadFromStream(longName.data(), longName.size(), pos));
  EXPECT_EQ(read.UserName, "");
  EXPECT_EQ(read.DamageCount, 6);
  // More words than the block holds, or no room for N: damaged.
  const TBytes tooMany = Concat({Int32(1000), Int32(1)});
  pos = 0;
  // 1000 words would need 4000 bytes, but only 4 follow N. The count has to be checked against the
  // block before anything is read by it.
  EXPECT_FALSE(read.LoadFromStream(tooMany.data(), tooMany.size(), pos));
  pos = 0;
  EXPECT_FALSE(read.LoadFromStream(tooMany.data(), 3, pos));
  // N <= 0: no header, nothing further read.
  pos = 0;
  const TBytes negative = Int32(-5);
  ASSERT_TRUE(read.LoadFromStream(negative.data(), negative.size(), pos));
  EXPECT_FALSE(read.HasHeader);
}

TEST_F(Container, LoadPreviewOnly) {
  TDialogRecorder rec;
  TMavaFileBuffer buffer;
  Fill(buffer, ModelLike(20000, 3));
  TMavaFileBufferPreviewData preview;
  preview.Init();
  ASSERT_TRUE(buffer.SaveToFileCompressed(Name("none.ovm"), preview, 3, nullptr));
  const QImage thumb = Thumbnail();
  preview.SetImage(&thumb);
  FillHeader(preview, "x");
  ASSERT_TRUE(buffer.SaveToFileCompressed(Name("with.ovm"), preview, 3, nullptr));

  TMavaFileBuffer other;
  Fill(other, Text("untouched"));
  TMavaFileBufferPreviewData read;
  // LoadPreview works on the file alone: the contents of the buffer it is called on must stay as
  // they were, which the text put in above shows.
  ASSERT_TRUE(other.LoadPreview(Name("none.ovm"), read));
  EXPECT_TRUE(read.Image.isNull());
  EXPECT_FALSE(read.HasHeader);
  ASSERT_TRUE(other.LoadPreview(Name("with.ovm"), read));
  EXPECT_EQ(read.Image.size(), QSize(64, 48));
  EXPECT_TRUE(read.HasHeader);
  EXPECT_EQ(read.UserName, "x");
  EXPECT_EQ(Contents(other), Text("untouched"));

  // A file that ends inside the preview block: no preview, no message, no exception.
  TBytes cut = ReadFile(Path("with.ovm"));
  // After the magic and the length, 31 bytes of the block remain. The header record with its
  // one-letter name alone takes 4 + 36 = 40, so the block is certain to be cut.
  cut.resize(40);
  WriteFile(Path("cut.ovm"), cut);
  // A damaged preview still returns true with a null image, so a file list can show the entry
  // without one. False is kept for a file that cannot be opened, as with the missing one below.
  ASSERT_TRUE(other.LoadPreview(Name("cut.ovm"), read));
  EXPECT_TRUE(read.Image.isNull());
  EXPECT_FALSE(other.LoadPreview(Name("missing.ovm"), read));
  EXPECT_EQ(rec.Count(), 0u);
  EXPECT_EQ(Contents(other), Text("untouched"));
}

TEST_F(Container, ProgressSteps) {
  TMavaFileBufferPreviewData none;
  none.Init();
  std::vector<std::int64_t> positions;
  auto record = [&](void* sender, std::int64_t position, std::int64_t size) {
    EXPECT_EQ(sender, nullptr);
    positions.push_back(position);
    EXPECT_GE(size, position);
  };
  TMavaFileBuffer buffer;
  Fill(buffer, ModelLike(100000, 4));
  ASSERT_TRUE(buffer.SaveToFileCompressed(Name("p1"), none, 3, record));
  // Reports come every 65535 bytes or every hundredth of the size, whichever is larger. Here a
  // hundredth is only 1000, so there is one step in between and then the end.
  EXPECT_EQ(positions, (std::vector<std::int64_t>{0, 65535, 100000}));

  positions.clear();
  Fill(buffer, ModelLike(10000000, 5));
  ASSERT_TRUE(buffer.SaveToFileCompressed(Name("p2"), none, 2, record));
  // A hundredth of 10000000 is 100000, more than 65535, so there are 100 steps plus the report at
  // 0.
  ASSERT_EQ(positions.size(), 101u);
  EXPECT_EQ(positions[1], 100000);
  EXPECT_EQ(positions.back(), 10000000);

  // Opening reports the file position as the inflater takes input, then the end.
  positions.clear();
  TMavaFileBufferPreviewData preview;
  TMavaFileBuffer loaded;
  ASSERT_TRUE(loaded.LoadFromFileWithProgress(Name("p2"), preview, record));
  const std::int64_t fileSize = QFile(Path("p2")).size();
  ASSERT_GE(positions.size(), 3u);
  EXPECT_EQ(positions.front(), 0);
  // While opening, positions count bytes of the compressed file and not of the inflated payload,
  // so the last one is the file size and not 10000000.
  EXPECT_EQ(positions.back(), fileSize);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_FALSE(loaded.OnProgress) << "the event is forgotten afterwards";
  EXPECT_EQ(loaded.Size(), 10000000);
}

TEST_F(Container, FilesOfOtherZlibWriters) {
  ORLAVO_REQUIRE_TOOL(python, "/usr/bin/python3", "python3");
  const TBytes payload = ModelLike(200000, 6);
  WriteFile(Path("payload"), payload);
  // Python's zlib writes the file; we read it.
  QProcess write;
  // With -c Python puts that option in sys.argv[0], so the two paths arrive as argv[1] and
  // argv[2].
  write.start(python, {"-c",
                       "import sys, zlib\n"
                       "d = open(sys.argv[1], 'rb').read()\n"
                       "open(sys.argv[2], 'wb').write(b'/?&@/' + zlib.compress(d, 9))\n",
                       Path("payload"), Path("py.ovm")});
  ASSERT_TRUE(write.waitForFinished(30000));
  ASSERT_EQ(write.exitCode(), 0) << write.readAllStandardError().toStdString();
  TMavaFileBuffer buffer;
  TMavaFileBufferPreviewData preview;
  ASSERT_TRUE(buffer.LoadFromFileWithProgress(Name("py.ovm"), preview, nullptr));
  EXPECT_EQ(Contents(buffer), payload);

  // We write, with and without preview; Python's zlib reads the stream.
  TMavaFileBufferPreviewData thumb;
  thumb.Init();
  const QImage image = Thumbnail();
  thumb.SetImage(&image);
  FillHeader(thumb, "user");
  // Loading with progress left the buffer plain, so it can be saved again directly. The preview
  // read from the Python file is empty, which gives this file the short magic; the next one gets
  // the form with a preview block.
  ASSERT_TRUE(buffer.SaveToFileCompressed(Name("ours1.ovm"), preview, 4, nullptr));
  ASSERT_TRUE(buffer.SaveToFileCompressed(Name("ours2.ovm"), thumb, 3, nullptr));
  for (const char* name : {"ours1.ovm", "ours2.ovm"}) {
    QProcess read;
    // The script finds the payload at 9 plus the absolute value of the length field, because that
    // field may be negative.
    read.start(python, {"-c",
                        "import sys, zlib\n"
                        "c = open(sys.argv[1], 'rb').read()\n"
                        "if c[:5] == b'/?&#/':\n"
                        "    n = abs(int.from_bytes(c[5:9], 'little', signed=True))\n"
                        "    c = c[9 + n:]\n"
                        "else:\n"
                        "    assert c[:5] == b'/?&@/'\n"
                        "    c = c[5:]\n"
                        "open(sys.argv[2], 'wb').write(zlib.decompress(c))\n",
                        Path(name), Path("back")});
    ASSERT_TRUE(read.waitForFinished(30000));
    // Both rounds write to the same output file. Without this check a failed second run could be
    // compared with the output of the first.
    ASSERT_EQ(read.exitCode(), 0) << read.readAllStandardError().toStdString();
    EXPECT_EQ(ReadFile(Path("back")), payload) << name;
  }
}

TEST_F(Container, DamagedDataNeverPassesAsPlain) {
  TDialogRecorder rec;
  const TBytes payload = ModelLike(50000, 7);
  TMavaFileBuffer buffer;
  for (std::uint8_t mode : {1, 2}) {
    rec->Messages.clear();
    Fill(buffer, payload);
    ASSERT_TRUE(buffer.Compress(mode));
    const std::int64_t size = buffer.Size();
    buffer.GetBytes()[size / 2] ^= 0x55;
    // The flipped bits alone might still decode. Cutting the last 10 bytes as well removes the
    // checksum at the end of the zlib stream, so that form cannot pass.
    buffer.SetSize(size - 10);
    EXPECT_FALSE(buffer.Decompress());
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Messages()[0].Text, Corrupt);
    EXPECT_TRUE(buffer.IsCompressed()) << "compressed bytes stay marked compressed";
    EXPECT_TRUE(buffer.ReadError);
    // Starting from -1 shows that the failed read really stores a zero and does not just leave the
    // variable as it was.
    std::int32_t v = -1;
    buffer.LoadInteger(v);
    EXPECT_EQ(v, 0) << "reads yield zeros";
  }
}

TEST_F(Container, TruncatedAndOversizedFiles) {
  TDialogRecorder rec;
  const TBytes payload = ModelLike(60000, 8);
  TMavaFileBufferPreviewData preview;
  preview.Init();
  const QImage image = Thumbnail();
  preview.SetImage(&image);
  FillHeader(preview, "u");
  TMavaFileBuffer buffer;
  Fill(buffer, payload);
  struct { const char* name; std::uint8_t mode; bool withPreview; } forms[] = {
      {"lzh", 1, false}, {"zlib", 3, false}, {"preview", 3, true}};
  for (auto f : forms) {
    TMavaFileBufferPreviewData none;
    none.Init();
    ASSERT_TRUE(buffer.SaveToFileCompressed(Name(f.name), f.withPreview ? preview : none, f.mode, nullptr));
    const TBytes whole = ReadFile(Path(f.name));
    // The cuts fall one byte after the magic, right behind the length field of the preview form,
    // early in the data, in the middle, and one byte before the end. In the last case zlib lacks
    // only a byte of its checksum, and even that must fail.
    for (std::size_t keep : {std::size_t(6), std::size_t(9), std::size_t(200), whole.size() / 2, whole.size() - 1}) {
      SCOPED_TRACE(testing::Message() << f.name << " cut to " << keep);
      WriteFile(Path("cut"), TBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
      rec->Messages.clear();
      TMavaFileBuffer loaded;
      TMavaFileBufferPreviewData back;
      EXPECT_FALSE(loaded.LoadFromFileWithProgress(Name("cut"), back, nullptr));
      EXPECT_TRUE(loaded.ReadError);
      EXPECT_EQ(loaded.Size(), 0);
      ASSERT_EQ(rec.Count(), 1u);
      EXPECT_EQ(rec.Messages()[0].Text, Corrupt + ("\n" + Name("cut")));
      // Through the stored-form road the failure comes at Decompress or earlier.
      rec->Messages.clear();
      const bool read = loaded.LoadFromFile(Name("cut"), back, false);
      // A cut inside the preview block can already fail the load, while a cut in the payload is
      // found only when decompressing. Either is accepted, but one of the two must fail and give a
      // message.
      EXPECT_FALSE(read && loaded.Decompress());
      EXPECT_GE(rec.Count(), 1u);
    }
  }

  // Preview lengths that cannot be: the most negative value, the largest.
  for (std::int32_t length : {INT32_MIN, INT32_MAX, -100000}) {
    WriteFile(Path("big"), Concat({Text("/?&#/"), Int32(length), ZlibOf(payload)}));
    rec->Messages.clear();
    TMavaFileBuffer loaded;
    TMavaFileBufferPreviewData back;
    EXPECT_FALSE(loaded.LoadFromFileWithProgress(Name("big"), back, nullptr));
    EXPECT_EQ(rec.Count(), 1u);
    EXPECT_FALSE(loaded.LoadFromFile(Name("big"), back, false));
    EXPECT_TRUE(loaded.ReadError);
    // The same length that makes the model unreadable only means that there is no preview here, so
    // the call succeeds.
    EXPECT_TRUE(loaded.LoadPreview(Name("big"), back));
    EXPECT_TRUE(back.Image.isNull());
  }

  // A JPEG that does not decode: the preview is damaged, the model still
  // opens, and the message names the file on each road that reads it.
  WriteFile(Path("badjpeg"), Concat({Text("/?&#/"), Int32(6), Text("\xFF\xD8junk"), ZlibOf(payload)}));
  TMavaFileBuffer loaded;
  TMavaFileBufferPreviewData back;
  const std::function<bool()> Roads[] = {
      [&] { return loaded.LoadFromFileWithProgress(Name("badjpeg"), back, nullptr); },
      [&] { return loaded.LoadFromFile(Name("badjpeg"), back, false) && loaded.Decompress(); },
      [&] { return loaded.LoadPreview(Name("badjpeg"), back); }};
  for (std::size_t road = 0; road < std::size(Roads); ++road) {
    SCOPED_TRACE(road);
    rec->Messages.clear();
    EXPECT_TRUE(Roads[road]());
    // The third road reads only the preview and leaves the buffer alone, so the payload is
    // compared only for the two that load it.
    if (road < 2) EXPECT_EQ(Contents(loaded), payload);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Messages()[0].Text, PreviewDamaged + ("\n" + Name("badjpeg")));
    EXPECT_TRUE(back.Image.isNull());
  }

  // Inflated or unpacked output beyond the ceiling is refused.
  const std::uint64_t ceiling = TMavaFileBuffer::MaxDecompressedSize;
  TMavaFileBuffer::MaxDecompressedSize = 1 << 20;
  WriteFile(Path("bomb"), Concat({Text("/?&@/"), ZlibOf(TBytes(4 << 20, 0), 9)}));
  EXPECT_FALSE(loaded.LoadFromFileWithProgress(Name("bomb"), back, nullptr));
  TBytes lzh;
  const TBytes zeros(2 << 20, 0);
  LZHPack(zeros.data(), zeros.size(), lzh);
  WriteFile(Path("lzhbomb"), Concat({Text("/#$&/"), lzh}));
  EXPECT_FALSE(loaded.LoadFromFileWithProgress(Name("lzhbomb"), back, nullptr));
  TMavaFileBuffer::MaxDecompressedSize = ceiling;
  // The same file loads once the ceiling is restored, which shows that the limit refused it and
  // not a fault in the packed data.
  EXPECT_TRUE(loaded.LoadFromFileWithProgress(Name("lzhbomb"), back, nullptr));
  EXPECT_EQ(loaded.Size(), 2 << 20);
  // Contents far more compressible than the first guess of room (a
  // thousand to one) still inflate whole, on both roads; contents exactly
  // at the ceiling pass, one byte above it does not.
  for (const std::uint64_t limit : {ceiling, std::uint64_t(4 << 20), std::uint64_t((4 << 20) - 1)}) {
    SCOPED_TRACE(limit);
    TMavaFileBuffer::MaxDecompressedSize = limit;
    // The payload is 4194304 bytes long. The second limit equals that and passes; the third is
    // 4194303 and must refuse.
    const bool fits = limit >= (4 << 20);
    EXPECT_EQ(loaded.LoadFromFileWithProgress(Name("bomb"), back, nullptr), fits);
    if (fits) EXPECT_EQ(Contents(loaded), TBytes(4 << 20, 0));
    EXPECT_EQ(loaded.LoadFromFile(Name("bomb"), back, false) && loaded.Decompress(), fits);
    if (fits) EXPECT_EQ(loaded.Size(), 4 << 20);
  }
  TMavaFileBuffer::MaxDecompressedSize = ceiling;
}

// Random mutations of valid files of every form: each load ends with a
// result, never a crash, hang or huge allocation; a failure always comes with
// ReadError and a message.
TEST_F(Container, MutatedFilesFuzz) {
  TDialogRecorder rec;
  const std::uint64_t ceiling = TMavaFileBuffer::MaxDecompressedSize;
  // A mutated stream may inflate to far more than its seed did, so a lower ceiling keeps memory
  // and running time bounded.
  TMavaFileBuffer::MaxDecompressedSize = 64 << 20;
  const TBytes payload = ModelLike(4000, 9);
  TMavaFileBufferPreviewData preview;
  preview.Init();
  const QImage image = Thumbnail();
  preview.SetImage(&image);
  FillHeader(preview, "fuzz");
  std::vector<TBytes> seeds;
  TMavaFileBuffer buffer;
  for (std::uint8_t mode : {1, 2, 3}) {
    TMavaFileBufferPreviewData none;
    none.Init();
    Fill(buffer, payload);
    // Modes 1 and 2 without a preview and mode 3 with one give a seed for each of the three
    // magics.
    ASSERT_TRUE(buffer.SaveToFileCompressed(Name("seed"), mode == 3 ? preview : none, mode, nullptr));
    seeds.push_back(ReadFile(Path("seed")));
  }
  // The fixed seed makes every run mutate the same 2000 files, so a failure can be repeated.
  std::mt19937 g(17100355);
  int failures = 0;
  for (int iter = 0; iter < 2000; ++iter) {
    TBytes file = seeds[static_cast<std::size_t>(iter) % seeds.size()];
    switch (g() % 4) {
      case 0: file[g() % file.size()] ^= static_cast<std::uint8_t>(1u << (g() % 8)); break;
      case 1: file.resize(g() % file.size()); break;
      // Starting at byte 5 leaves the magic whole, so these changes reach the decoders. The bit
      // flip above can also hit the magic, and then the file loads as plain data without an error.
      case 2: for (int k = 0; k < 4; ++k) file[5 + g() % (file.size() - 5)] = static_cast<std::uint8_t>(g()); break;
      default: {
        // Overwrite a 32-bit field near the front (lengths and counts live there).
        const std::size_t at = 5 + g() % 40;
        const std::int32_t v = static_cast<std::int32_t>(g());
        std::memcpy(file.data() + at, &v, 4);
      }
    }
    WriteFile(Path("fuzz"), file);
    rec->Messages.clear();
    TMavaFileBuffer loaded;
    TMavaFileBufferPreviewData back;
    const bool ok = loaded.LoadFromFileWithProgress(Name("fuzz"), back, nullptr);
    // Success is not held against the payload, because a changed file may still be a valid one.
    // Only a failure has rules to keep.
    if (!ok) {
      ++failures;
      EXPECT_TRUE(loaded.ReadError);
      EXPECT_GE(rec.Count(), 1u);
    }
    // The result is ignored: with the preview reader it is enough that it returns from every
    // mutated file.
    TMavaFileBufferPreviewData onlyPreview;
    loaded.LoadPreview(Name("fuzz"), onlyPreview);
  }
  TMavaFileBuffer::MaxDecompressedSize = ceiling;
  // Guards the test itself: if the mutations stopped reaching the decoders, almost nothing would
  // fail and the loop would prove little.
  EXPECT_GT(failures, 100);
}

TEST_F(Container, SavingIsAtomic) {
  TMavaFileBufferPreviewData none;
  none.Init();
  TMavaFileBuffer buffer;
  Fill(buffer, Text("first version"));
  ASSERT_TRUE(buffer.SaveToFileCompressed(Name("model.ovm"), none, 3, nullptr));
  Fill(buffer, Text("second version"));
  ASSERT_TRUE(buffer.SaveToFileNoPreview(Name("model.ovm")));
  EXPECT_EQ(ReadFile(Path("model.ovm")), Text("second version"));
  // Nothing but the target is left in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"model.ovm"});

  // A target that cannot be replaced (a folder of that name) or a folder that
  // does not exist: the result is false, the error is given, and nothing is left behind.
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.ovm"));
  EXPECT_FALSE(buffer.SaveToFileCompressed(Name("taken.ovm"), none, 3, nullptr));
  EXPECT_FALSE(buffer.FileError.empty());
  EXPECT_FALSE(buffer.SaveToFile(Name("taken.ovm"), none));
  EXPECT_TRUE(QFileInfo(Path("taken.ovm")).isDir());
  EXPECT_FALSE(buffer.SaveToFileCompressed(Name("no/such/folder.ovm"), none, 1, nullptr));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"model.ovm"});
  EXPECT_EQ(ReadFile(Path("model.ovm")), Text("second version"));

  // Loading a file that is not there: false, the platform's reason, the buffer unchanged.
  TMavaFileBufferPreviewData back;
  EXPECT_FALSE(buffer.LoadFromFileWithProgress(Name("missing.ovm"), back, nullptr));
  EXPECT_FALSE(buffer.FileError.empty());
  EXPECT_EQ(Contents(buffer), Text("second version"));
  EXPECT_FALSE(buffer.LoadFromFileSimple(Name("missing.ovm")));
  EXPECT_EQ(Contents(buffer), Text("second version"));
}

// Saving reads nothing: a failed save leaves a buffer that is being read
// where it was, and the next read gets its data, not zeros.
TEST_F(Container, FailedSaveLeavesTheReadStateAlone) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.ovm"));
  TMavaFileBuffer buffer;
  buffer.AddInteger(11);
  buffer.AddInteger(22);
  buffer.Rewind();
  std::int32_t v = 0;
  buffer.LoadInteger(v);
  ASSERT_EQ(v, 11);
  TMavaFileBufferPreviewData none;
  none.Init();
  // The first read has moved the position to 4. The failed save may set FileError but must not
  // touch ReadError or the position, so the next read gets 22 and ends at 8.
  EXPECT_FALSE(buffer.SaveToFile(Name("taken.ovm"), none));
  EXPECT_FALSE(buffer.FileError.empty());
  EXPECT_FALSE(buffer.ReadError);
  buffer.LoadInteger(v);
  EXPECT_EQ(v, 22);
  EXPECT_EQ(buffer.Position(), 8);
}

// A save killed at a random moment leaves the old file or the new one, each
// complete, never a mixture or nothing: a child process saves two versions in
// turn, as models are saved, and is killed with SIGKILL 100 times.
TEST_F(Container, SaveKilledAtRandomMomentsLeavesOldOrNew) {
  // The versions differ in length and in content, so a mixture of the two cannot equal either of
  // them.
  const TBytes versions[2] = {ModelLike(1 << 20, 1), ModelLike((1 << 20) + 4096, 2)};
  const std::string target = Name("model.ovm");
  TMavaFileBufferPreviewData none;
  none.Init();
  {
    // A complete file exists before the first kill, so even a child stopped before its first save
    // leaves something valid to load.
    TMavaFileBuffer first;
    Fill(first, versions[0]);
    ASSERT_TRUE(first.SaveToFileCompressed(target, none, 3, nullptr));
  }
  std::mt19937 g(36);
  for (int round = 0; round < 100; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      TMavaFileBuffer buffer[2];
      for (int k = 0; k < 2; ++k) Fill(buffer[k], versions[k]);
      // The loop has no end, so the child never returns into the test runner and only the signal
      // stops it. The two versions take turns between zlib and LZH, which also changes the magic
      // from one save to the next.
      for (int k = 0;; k ^= 1) buffer[k].SaveToFileCompressed(target, none, k == 0 ? 3 : 1, nullptr);
    }
    // Waits between 0 and 39999 microseconds, so the kill can fall into any stage of a save.
    usleep(static_cast<useconds_t>(g() % 40000));
    kill(pid, SIGKILL);
    int status = 0;
    // Waiting collects the child and makes sure it is gone before the file is read, so no save can
    // still be running then.
    waitpid(pid, &status, 0);
    TMavaFileBuffer back;
    TMavaFileBufferPreviewData preview;
    ASSERT_TRUE(back.LoadFromFileWithProgress(target, preview, nullptr)) << "round " << round;
    const TBytes got = Contents(back);
    ASSERT_TRUE(got == versions[0] || got == versions[1]) << "round " << round;
  }
}

TEST_F(Container, StreamsAndBytes) {
  const TBytes payload = ModelLike(3000, 10);
  TMavaFileBuffer buffer;
  Fill(buffer, payload);
  ASSERT_TRUE(buffer.Compress(4));
  // Compress leaves the bare zlib bytes in the buffer without a magic, so a complete file image
  // needs it put in front.
  const TBytes file = Concat({Text("/?&@/"), Contents(buffer)});
  TMavaFileBuffer loaded;
  ASSERT_TRUE(loaded.LoadFromBytes(file.data(), file.size()));
  EXPECT_EQ(loaded.CompressionMode, 3);
  ASSERT_TRUE(loaded.Decompress());
  EXPECT_EQ(Contents(loaded), payload);
  QByteArray bytes(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  device.seek(7);  // read from the start whatever the position
  ASSERT_TRUE(loaded.LoadFromStream(device));
  ASSERT_TRUE(loaded.Decompress());
  EXPECT_EQ(Contents(loaded), payload);
}

TEST_F(Container, Clipboard) {
  // Qt picks its platform when the application object is built, so the variable has to be set
  // before that. A value already in the environment is respected.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  TMavaFileBuffer buffer;
  const TBytes ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Fill(buffer, ten);
  EXPECT_FALSE(buffer.LoadFromClipboard("CF_CRITICALPOINT"));
  ASSERT_TRUE(buffer.CopyToClipboard("CF_CRITICALPOINT"));
  const QByteArray block = QGuiApplication::clipboard()->mimeData()->data(QString::fromStdString(ClipboardMimeType("CF_CRITICALPOINT")));
  // The length field counts itself: 4 + 10 = 14, and the check below finds that number in the
  // first four bytes.
  ASSERT_EQ(block.size(), 14);
  EXPECT_EQ(TBytes(block.begin(), block.begin() + 4), (TBytes{14, 0, 0, 0}));
  TMavaFileBuffer pasted;
  ASSERT_TRUE(pasted.LoadFromClipboard("CF_CRITICALPOINT"));
  EXPECT_EQ(Contents(pasted), ten);
  EXPECT_EQ(pasted.Position(), 0);
  // Asking for a format that is not on the clipboard leaves the buffer as it was, so the ten bytes
  // must still be there.
  EXPECT_FALSE(pasted.LoadFromClipboard("CF_MOVEOBJPOS"));
  EXPECT_EQ(Contents(pasted), ten);
  // A block too short to hold its length field holds nothing.
  auto* data = new QMimeData;
  // The size is given because the data contains a zero byte, at which a plain string would end.
  data->setData(QString::fromStdString(ClipboardMimeType("CF_CRITICALPOINT")), QByteArray("\x02\x00", 2));
  // The clipboard takes ownership of the data object, so it must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
  EXPECT_FALSE(pasted.LoadFromClipboard("CF_CRITICALPOINT"));
  // Here the format was present but unusable, and the buffer ends up empty, unlike with a missing
  // format, which keeps the old contents.
  EXPECT_EQ(pasted.Size(), 0);
}
