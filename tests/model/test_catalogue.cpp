// The model catalogue: entries and categories read from a file-buffer image,
// plain or compressed, and the refusals of damaged catalogues.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "model/MavaModelCatalogue.h"
#include "support/RecordingDialogs.h"

namespace {
// Encodes a plain one-colour picture in memory, so that no image file is needed. JPEG is lossy, so
// the tests compare only the size of the decoded picture, not its pixels.
std::vector<std::uint8_t> JpegBytes(int W, int H) {
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(0x336699);
  QByteArray data;
  QBuffer out(&data);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "JPG");
  return {data.begin(), data.end()};
}

// One entry written field by field in the catalogue's layout.
void AddEntry(TMavaFileBuffer& B, const std::string& FileName, std::vector<std::int16_t> Categories,
              const std::vector<std::uint8_t>& Preview) {
  // The fields carry no names or tags, so their order here is the format. The whole numbers differ
  // (77, 5, 6), so that a reader which swaps two fields fails the checks.
  B.AddLongWord(77);
  B.AddBoolean(true);
  for (const char* t : {"Motor yacht", "12 m", "GRP", "planing", "twin"}) B.AddString(t);
  B.AddByte(1);
  // Multiples of 1.5 are exact in single precision, so the last one, 1.5 x 9 = 13.5, can be
  // compared for equality after reading.
  for (int i = 0; i < 10; ++i) B.AddSingle(1.5f * static_cast<float>(i));
  B.AddDateTime(45000.5);
  B.AddString(FileName);
  B.AddLongWord(5);
  // A 16-bit count comes first, then that many 16-bit numbers; an entry without categories still
  // writes its count of 0.
  B.AddSmallInt(static_cast<std::int16_t>(Categories.size()));
  for (std::int16_t c : Categories) B.AddSmallInt(c);
  B.AddLongWord(6);
  // The length is written even when it is 0. The guard keeps AddData from being called with the
  // pointer of an empty vector, which may be null.
  B.AddInteger(static_cast<std::int32_t>(Preview.size()));
  if (!Preview.empty()) B.AddData(Preview.data(), static_cast<std::int64_t>(Preview.size()));
}

// Loads from a copy of the whole buffer, from its first byte, whatever position B stands at.
// QBuffer only points to the byte array, so the array has to outlive the stream.
bool ReadEntries(TMavaOrlavoProjects& Entries, const TMavaFileBuffer& B) {
  QByteArray bytes(reinterpret_cast<const char*>(B.GetBytes()), static_cast<qsizetype>(B.Size()));
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  return LoadModelCatalogue(Entries, stream);
}
}  // namespace

TEST(ModelCatalogue, EntriesWithCategoriesAndPreview) {
  TMavaFileBuffer b;
  b.AddInteger(2);
  AddEntry(b, "yacht12", {3, 35, 0, -4}, JpegBytes(8, 6));
  // An entry with neither categories nor preview follows one that has both, so it reads correctly
  // only if the first entry's variable parts were consumed to the last byte.
  AddEntry(b, "tug", {}, {});
  TMavaOrlavoProjects entries;
  ASSERT_TRUE(ReadEntries(entries, b));
  ASSERT_EQ(entries.size(), 2u);
  const TMavaOrlavoProject& e = entries[0];
  EXPECT_EQ(e.Identifier, 77u);
  EXPECT_TRUE(e.Flag);
  EXPECT_EQ(e.Texts[4], "twin");
  EXPECT_EQ(e.Units, 1);
  EXPECT_EQ(e.Dimensions[9], 13.5f);
  EXPECT_EQ(e.Date, 45000.5);
  EXPECT_EQ(e.Value1, 5u);
  EXPECT_EQ(e.Value2, 6u);
  // 35 mod 32 = 3 (set once), 0; the negative number names no category.
  EXPECT_EQ(e.Categories, (1u << 3) | 1u);
  const QImage preview = TMavaCatalogueEntry::PreviewImage(e);
  EXPECT_EQ(preview.size(), QSize(8, 6));
  EXPECT_TRUE(TMavaCatalogueEntry::PreviewImage(entries[1]).isNull());
  EXPECT_EQ(entries[1].Categories, 0u);
  EXPECT_EQ(ModelCatalogueFileName(e), "yacht12.ovm");
  EXPECT_TRUE(e.ModelData.empty());

  // Works on a copy because e refers into the loaded array. Dimension 3 was read as 4.5, so
  // finding 1 shows that Init overwrote it.
  TMavaOrlavoProject reset = e;
  TMavaCatalogueEntry::Init(reset);
  EXPECT_EQ(reset.Dimensions[3], 1.0f);
  EXPECT_EQ(reset.Dimensions[0], 0.0f);
  EXPECT_TRUE(reset.FileName.empty() && reset.Preview.empty());
  EXPECT_EQ(reset.Categories, 0u);
}

TEST(ModelCatalogue, EmptyAndDamagedCatalogues) {
  TDialogRecorder dialogs;
  TMavaOrlavoProjects entries(3);
  // No data at all: the entries stay.
  TMavaFileBuffer none;
  EXPECT_TRUE(ReadEntries(entries, none));
  EXPECT_EQ(entries.size(), 3u);
  // N = 0 (and N < 0): an empty array.
  for (std::int32_t n : {0, -5}) {
    TMavaFileBuffer zero;
    zero.AddInteger(n);
    // Refilled in each round, so that an empty array can only be the work of the loader.
    entries.resize(3);
    EXPECT_TRUE(ReadEntries(entries, zero));
    EXPECT_TRUE(entries.empty());
  }
  // A crafted count is refused without sizing the array.
  TMavaFileBuffer crafted;
  crafted.AddInteger(0x7FFFFFFF);
  AddEntry(crafted, "a", {}, {});
  EXPECT_FALSE(ReadEntries(entries, crafted));
  EXPECT_TRUE(entries.empty());
  // A preview length beyond the data, and a catalogue cut short.
  TMavaFileBuffer cut;
  cut.AddInteger(1);
  AddEntry(cut, "a", {1}, JpegBytes(4, 4));
  // The preview is the last field written, so losing 10 bytes leaves the other fields whole and
  // makes the stored length exceed what is left. The load fails as a whole: the readable part of
  // the entry is not kept.
  cut.SetSize(cut.Size() - 10);
  EXPECT_FALSE(ReadEntries(entries, cut));
  EXPECT_TRUE(entries.empty());
}

TEST(ModelCatalogue, CompressedCatalogueAndCategoryList) {
  QTemporaryDir dir;
  TMavaFileBuffer b;
  b.AddInteger(1);
  AddEntry(b, "ferry", {31}, {});
  const std::string name = dir.filePath("catalogue.bin").toStdString();
  TMavaFileBufferPreviewData preview;
  ASSERT_TRUE(b.SaveToFileCompressed(name, preview, 3, nullptr));
  QFile file(QString::fromStdString(name));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  TMavaOrlavoProjects entries;
  // The same call reads plain and compressed catalogues; the caller does not say which one it
  // passes.
  ASSERT_TRUE(LoadModelCatalogue(entries, file));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].FileName, "ferry");
  // Bit 31 is the highest of the mask, hence the unsigned literal.
  EXPECT_EQ(entries[0].Categories, 1u << 31);

  TMavaFileBuffer c;
  c.AddInteger(2);
  c.AddString("Sailing yachts");
  c.AddSmallInt(3);
  c.AddString("Work boats");
  c.AddSmallInt(0x0107);  // the low byte is the bit number
  QByteArray bytes(reinterpret_cast<const char*>(c.GetBytes()), static_cast<qsizetype>(c.Size()));
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  TMavaOrlavoProjectTypes categories;
  ASSERT_TRUE(LoadModelCatalogueCategories(categories, stream));
  ASSERT_EQ(categories.size(), 2u);
  EXPECT_EQ(categories[0].Name, "Sailing yachts");
  EXPECT_EQ(categories[0].BitNumber, 3);
  EXPECT_EQ(categories[1].BitNumber, 7);
}
