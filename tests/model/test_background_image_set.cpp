// Background-image sets (".ovg"): every image with its settings written to
// a file and appended to another model's images; damaged, cut-short and
// newer sets are refused with a message and change nothing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "model/MavaBackgroundImageSet.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"

namespace {

// Encodes a W by H picture of one opaque colour as PNG in memory, so no file is needed. With Hole
// set, the pixel at (1, 1) becomes fully transparent and the stored picture has real alpha to
// carry; W and H must then be at least 2.
std::vector<std::uint8_t> SetTestPng(int W, int H, bool Hole) {
  QImage P(W, H, QImage::Format_ARGB32);
  P.fill(qRgba(20, 120, 220, 255));
  if (Hole) P.setPixel(1, 1, qRgba(0, 0, 0, 0));
  QByteArray Data;
  QBuffer Out(&Data);
  Out.open(QIODevice::WriteOnly);
  P.save(&Out, "PNG");
  return {Data.begin(), Data.end()};
}

// Gives the image settings that differ from one another, such as 0.01 and 0.02 for the two scales,
// so a field lost or swapped on the way through a set shows up in the record. The function returns
// void because ASSERT_TRUE needs that; a failed assertion leaves only this helper, before the
// image is added.
void AddSetTestImage(TTavren& M, const std::string& Name, TMavaViewType View, bool Hole) {
  auto I = std::make_unique<TMavaReferenceImage>(&M);
  I->Name = Name;
  I->View = View;
  ASSERT_TRUE(I->SetPictureBytes(3, SetTestPng(7, 5, Hole)));
  I->Origin = {2, 3, 1.25, -0.5};
  I->ScaleX = 0.01, I->ScaleY = 0.02;
  I->EqualScale = false;
  I->Alpha = 140;
  I->Tolerance = 12;
  I->Flags = 0x0005;
  M.Edit->AddBackgroundImage(std::move(I));
}

// Serialises one image into a buffer of the current file version. Comparing two such strings
// compares everything the record stores, without naming each field, and both sides must be written
// with the same version for that to hold.
std::string SetRecordOf(TMavaReferenceImage& I) {
  TMavaFileBuffer B;
  B.Version = TTavren::CurrentFileVersion;
  I.SaveToStream(B);
  return std::string(reinterpret_cast<const char*>(B.GetBytes()), static_cast<std::size_t>(B.Size()));
}

// Puts arbitrary bytes, valid set or not, into a file container and returns its path. Damage made
// in Plain beforehand therefore sits inside an intact container, and the set reader has to find
// it.
std::string WriteSetFile(const QString& Path, const std::string& Plain, bool Compress) {
  TMavaFileBuffer B;
  B.AddData(Plain.data(), static_cast<std::int64_t>(Plain.size()));
  const bool Saved = B.SaveToFileCompressed(Path.toStdString(), {}, Compress ? BackgroundImageSetCompression : 0,
                                            nullptr);
  EXPECT_TRUE(Saved);
  return Path.toStdString();
}

}  // namespace

TEST(BackgroundImageSets, ExportThenImportGivesTheSameRecords) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  auto A = TTavren::Create();
  AddSetTestImage(*A, "Body <b>plan</b>", FvBodyplan, false);
  AddSetTestImage(*A, "Profile", FvProfile, true);
  AddSetTestImage(*A, "Plan", FvPlan, false);
  const std::uint16_t VersionBefore = A->GetFileVersion();

  // The extension is forced, whatever was typed.
  Files.Accept(Dir.filePath("set.png").toStdString());
  A->Edit->ExportBackgroundImages();
  EXPECT_EQ(Dialogs.Count(), 0u);
  // Writing the set must not leave the model itself at another file version.
  EXPECT_EQ(A->GetFileVersion(), VersionBefore);
  EXPECT_EQ(A->Preferences->StoredExportDirectory(), Dir.path().toStdString());
  ASSERT_TRUE(QFile::exists(Dir.filePath("set.ovg")));
  EXPECT_FALSE(QFile::exists(Dir.filePath("set.png")));

  // The file is the zlib container: the current version (a zero byte and
  // 384 little-endian), then the count.
  TMavaFileBuffer Raw;
  Raw.ShowReadError = false;
  TMavaFileBufferPreviewData Preview;
  ASSERT_TRUE(Raw.LoadFromFile(Dir.filePath("set.ovg").toStdString(), Preview, false));
  EXPECT_EQ(Raw.CompressionMode, BackgroundImageSetCompression);
  ASSERT_TRUE(Raw.Decompress());
  // One zero byte, two bytes of version and four of count make the 7 bytes read below.
  ASSERT_GE(Raw.Size(), 7);
  const std::uint8_t* P = Raw.GetBytes();
  EXPECT_EQ(P[0], 0);
  // 384 is 0x180, so the bytes are 0x80 and then 0x01.
  EXPECT_EQ(P[1] | (P[2] << 8), 384);
  EXPECT_EQ(P[3] | (P[4] << 8) | (P[5] << 16) | (P[6] << 24), 3);

  // Imported into a model with an image of its own: appended after it.
  auto B = TTavren::Create();
  AddSetTestImage(*B, "Own", FvPlan, false);
  Files.Accept(Dir.filePath("set.ovg").toStdString());
  ASSERT_TRUE(B->Edit->ImportBackgroundImages());
  EXPECT_EQ(Dialogs.Count(), 0u);
  ASSERT_EQ(B->NumberOfBackgroundImages(), 4);
  EXPECT_EQ(B->BackgroundImage(0)->Name, "Own");
  // The model's own image keeps index 0, so imported image i is found at i + 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SetRecordOf(*B->BackgroundImage(i + 1)), SetRecordOf(*A->BackgroundImage(i)));
  EXPECT_EQ(B->BackgroundImage(1)->Name, "Body <b>plan</b>");
  EXPECT_EQ(B->BackgroundImage(2)->Owner, B.get());

  // A cancelled dialog reads nothing.
  Files.Cancel();
  EXPECT_FALSE(B->Edit->ImportBackgroundImages());
  EXPECT_EQ(B->NumberOfBackgroundImages(), 4);
}

TEST(BackgroundImageSets, BadSetsAreRefusedAndChangeNothing) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  QTemporaryDir Dir;
  auto A = TTavren::Create();
  AddSetTestImage(*A, "One", FvProfile, false);
  AddSetTestImage(*A, "Two", FvPlan, false);
  std::vector<TMavaReferenceImage*> Images{A->BackgroundImage(0), A->BackgroundImage(1)};
  TMavaFileBuffer Good;
  SaveBackgroundImageSet(Good, Images);
  const std::string Plain(reinterpret_cast<const char*>(Good.GetBytes()), static_cast<std::size_t>(Good.Size()));

  // Bytes 3 to 6 hold the count; they become 2147483647, the largest signed 32-bit value, while
  // the records behind them still number two.
  std::string HugeCount = Plain.substr(0, 3) + std::string("\xff\xff\xff\x7f", 4) + Plain.substr(7);
  std::string Newer = Plain;
  // 385 is 0x181: only the low byte differs from 384, so the high byte can stay.
  Newer[1] = static_cast<char>(385 & 0xFF);  // 385: one version past ours
  // The count still says two, but the second record now ends early.
  std::string Cut = Plain.substr(0, Plain.size() - 40);
  const struct {
    const char* What;
    std::string Bytes;
    bool Compress;
    const char* Message;
  } Cases[] = {
      {"cut short", Cut, true, "damaged"},
      {"a count beyond the bytes", HugeCount, true, "damaged"},
      {"newer", Newer, true, "later version"},
      {"empty", std::string(), false, "damaged"},
  };
  int n = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    auto B = TTavren::Create();
    AddSetTestImage(*B, "Own", FvPlan, false);
    const std::string Before = SetRecordOf(*B->BackgroundImage(0));
    // Adding the image may have marked the model changed; cleared here, the flag checked below can
    // only come from the import.
    B->SetFileChanged(false);
    // The recorder is shared by all cases, so each one counts from where the last stopped.
    const std::size_t Told = Dialogs.Count();
    const std::string File = WriteSetFile(Dir.filePath(QString("bad%1.ovg").arg(n++)), C.Bytes, C.Compress);
    EXPECT_FALSE(B->Edit->ImportBackgroundImagesFrom(File));
    ASSERT_EQ(Dialogs.Count(), Told + 1);
    EXPECT_NE(Dialogs.Messages().back().Text.find(C.Message), std::string::npos) << Dialogs.Messages().back().Text;
    ASSERT_EQ(B->NumberOfBackgroundImages(), 1);
    EXPECT_EQ(SetRecordOf(*B->BackgroundImage(0)), Before);
    EXPECT_FALSE(B->GetFileChanged());
  }

  // A compressed file cut short inside its zlib stream: the container tells.
  {
    const std::string File = WriteSetFile(Dir.filePath("whole.ovg"), Plain, true);
    QFile F(QString::fromStdString(File));
    ASSERT_TRUE(F.open(QIODevice::ReadWrite));
    // Here the container itself is damaged, unlike the cases above, and one message is still
    // expected.
    F.resize(F.size() / 2);
    F.close();
    auto B = TTavren::Create();
    const std::size_t Told = Dialogs.Count();
    EXPECT_FALSE(B->Edit->ImportBackgroundImagesFrom(File));
    EXPECT_EQ(Dialogs.Count(), Told + 1);
    EXPECT_EQ(B->NumberOfBackgroundImages(), 0);
  }
}
