// The background-image commands: the dialog as one undoable edit, and new
// images from picture files and the clipboard, fitted to the hull.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>

#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"
#include "platform/ScreenMetrics.h"
#include "support/FakeHullViewport.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"

TEST(BackgroundImageCommands, TheDialogIsOneUndoableEdit) {
  TTempXdgHome Home;
  TDialogRecorder Quiet;
  auto M = TTavren::Create();
  // Without a dialog there is nothing to run and no snapshot.
  EXPECT_FALSE(M->Edit->EditBackgroundImages(0));
  EXPECT_EQ(M->NumberOfUndoObjects(), 0);

  int Updates = 0;
  M->OnUpdateBackgroundImages = [&](TTavren*) { ++Updates; };
  bool Accept = false;
  std::int32_t SeenTag = -1;
  M->OnDialogExecute = [&](TTavren* Sender, TMavaDialogType Kind, std::int32_t Tag) {
    EXPECT_EQ(Sender, M.get());
    EXPECT_EQ(Kind, dtBackgroundImages);
    SeenTag = Tag;
    auto Image = std::make_unique<TMavaReferenceImage>(M.get());
    Image->Name = "profile";
    M->Edit->AddBackgroundImage(std::move(Image));
    return Accept;
  };

  // Cancelled: the image the dialog added is gone again, nothing to undo.
  EXPECT_FALSE(M->Edit->EditBackgroundImages(3));
  EXPECT_EQ(SeenTag, 3);
  EXPECT_EQ(M->NumberOfBackgroundImages(), 0);
  EXPECT_EQ(M->NumberOfUndoObjects(), 0);
  EXPECT_FALSE(M->GetFileChanged());
  const int AfterCancel = Updates;  // restoring the model announces its images too

  // Accepted: kept, modified, announced, and undo takes it away.
  Accept = true;
  EXPECT_TRUE(M->Edit->EditBackgroundImages(1));
  ASSERT_EQ(M->NumberOfBackgroundImages(), 1);
  EXPECT_EQ(M->BackgroundImage(0)->Name, "profile");
  EXPECT_EQ(M->NumberOfUndoObjects(), 1);
  EXPECT_TRUE(M->GetFileChanged());
  EXPECT_EQ(Updates, AfterCancel + 1);
  M->Edit->Undo();
  EXPECT_EQ(M->NumberOfBackgroundImages(), 0);
}

// ---------------------------------------------------------------------------
// New images from a file or the clipboard

namespace {

// A box hull, all edges creased and all corners fixed, so that its refined
// surface is the box itself: x 0..20, y 0..3 (-3..3 with both sides), z 0..4.
void AddBoxHull(TTavren& M) {
  TMavaSubdivisionSurface& S = *M.Surface;
  const double L = 20, B = 3, D = 4;
  const auto Face = [&](std::initializer_list<T3DCoordinate> Corners) {
    std::vector<TMavaSubdivisionControlPoint*> P;
    for (const T3DCoordinate& C : Corners) P.push_back(S.AddControlPoint(C, true));
    S.AddControlFaceFromPoints(P, true, nullptr);
  };
  Face({{0, 0, 0}, {L, 0, 0}, {L, B, 0}, {0, B, 0}});
  Face({{0, B, 0}, {L, B, 0}, {L, B, D}, {0, B, D}});
  Face({{0, 0, 0}, {0, B, 0}, {0, B, D}, {0, 0, D}});
  Face({{L, 0, 0}, {L, 0, D}, {L, B, D}, {L, B, 0}});
  for (std::int32_t i = 0; i < S.NumberOfControlEdges(); ++i) S.GetControlEdge(i)->SetCrease(true);
  for (std::int32_t i = 0; i < S.NumberOfControlPoints(); ++i) S.GetControlPoint(i)->VertexType = SvCorner;
  S.SetBuild(false);
}

struct TPictures {
  QTemporaryDir Dir;
  std::string Write(const std::string& Name, int Width, int Height, const char* Format = "PNG") {
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(QColor(200, 120, 40));
    const std::string Path = Dir.path().toStdString() + "/" + Name;
    EXPECT_TRUE(Image.save(QString::fromStdString(Path), Format)) << Name;
    return Path;
  }
  std::string WriteBytes(const std::string& Name, const QByteArray& Bytes) {
    const std::string Path = Dir.path().toStdString() + "/" + Name;
    QFile F(QString::fromStdString(Path));
    EXPECT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Bytes);
    return Path;
  }
};

}  // namespace

TEST(BackgroundImageCommands, TheFirstImageFitsTheHullInItsView) {
  TTempXdgHome Home;
  TDialogRecorder Quiet;
  TFileDialogRecorder Files;
  TPictures Pictures;
  const std::string File = Pictures.Write("Lines plan.png", 400, 200);
  // Hull box 20 x 6 x 4 (both sides) into 400 x 200 pixels: the larger of
  // the two metres-per-pixel ratios of the view, so the whole hull fits.
  struct TCase {
    bool WithViewport;
    TMavaView View;
    TMavaViewType Expected;
    double Scale;
  } Cases[] = {
      {true, VLeft, FvProfile, std::max(20.0 / 400, 4.0 / 200)},  {true, VRight, FvProfile, 0.05},
      {true, VFront, FvBodyplan, std::max(6.0 / 400, 4.0 / 200)}, {true, VAft, FvBodyplan, 0.02},
      {true, VTop, FvPlan, std::max(20.0 / 400, 6.0 / 200)},      {true, VBottom, FvPlan, 0.05},
      {true, VPerspective, FvPerspective, 1.0},                   {false, VPerspective, FvProfile, 0.05},
  };
  for (const TCase& C : Cases) {
    auto M = TTavren::Create();
    AddBoxHull(*M);
    M->Display->SetShowBackgroundImagesField(false);
    M->SetFileChanged(false);
    TFakeHullViewport Port;
    Port.GL.View = C.View;
    M->AddViewport(&Port);
    Files.Accept(File);
    TMavaReferenceImage* Image = M->Edit->LoadBackgroundImage(C.WithViewport ? &Port : nullptr, 0);
    ASSERT_NE(Image, nullptr);
    ASSERT_EQ(M->NumberOfBackgroundImages(), 1);
    EXPECT_EQ(Image->View, C.Expected) << int(C.View);
    EXPECT_NEAR(Image->ScaleX, C.Scale, 1e-12) << int(C.View);
    EXPECT_EQ(Image->ScaleX, Image->ScaleY);
    EXPECT_EQ(Image->Origin.PixelX, 0.0);
    EXPECT_EQ(Image->Origin.PixelY, 199.0);
    EXPECT_EQ(Image->Name, "Lines plan");
    EXPECT_EQ(Image->Flags, 1);
    EXPECT_EQ(Image->FormatOfPicture(), 3);
    EXPECT_TRUE(M->Display->ShowBackgroundImages());
    EXPECT_TRUE(M->GetFileChanged());
    EXPECT_GE(Port.Invalidates, 1);
    EXPECT_EQ(M->Preferences->StoredImportDirectory(), Pictures.Dir.path().toStdString());
    M->RemoveViewport(&Port);
  }
  EXPECT_EQ(Quiet.Count(), 0u);
  // The dialog opened in the import folder with the picture kinds.
  ASSERT_FALSE(Files->Opened.empty());
  EXPECT_NE(Files->Opened.back().Filter.find("*.jpg; *.jpeg; *.bmp; *.png"), std::string::npos);
}

TEST(BackgroundImageCommands, LaterImagesTakeTheSettingsOfTheImageBefore) {
  TTempXdgHome Home;
  TDialogRecorder Quiet;
  TFileDialogRecorder Files;
  TPictures Pictures;
  auto M = TTavren::Create();
  AddBoxHull(*M);
  Files.Accept(Pictures.Write("first.png", 400, 200));
  TMavaReferenceImage* First = M->Edit->LoadBackgroundImage(nullptr, 0);
  ASSERT_NE(First, nullptr);
  First->ScaleX = 0.125, First->ScaleY = 0.25;
  First->SetAlpha(100);
  First->KeepInBack = false;

  // A loaded image: scales and display settings, not the hull fit.
  Files.Accept(Pictures.Write("second.bmp", 64, 32, "BMP"));
  TMavaReferenceImage* Second = M->Edit->LoadBackgroundImage(nullptr, 1);
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->ScaleX, 0.125);
  EXPECT_EQ(Second->ScaleY, 0.25);
  EXPECT_EQ(Second->Alpha, 100);
  EXPECT_FALSE(Second->KeepInBack);
  EXPECT_EQ(Second->FormatOfPicture(), 2);
  EXPECT_EQ(Second->Flags, 2);

  // A pasted image: the scales only.
  QImage Clip(30, 20, QImage::Format_RGB32);
  Clip.fill(Qt::blue);
  TMavaReferenceImage* Third = M->Edit->PasteBackgroundImage(Clip, 0);
  ASSERT_EQ(M->NumberOfBackgroundImages(), 3);
  EXPECT_EQ(Third->ScaleX, 0.125);
  EXPECT_EQ(Third->ScaleY, 0.25);
  EXPECT_EQ(Third->Alpha, 255);
  EXPECT_TRUE(Third->KeepInBack);
  EXPECT_EQ(Third->View, FvProfile);
  EXPECT_EQ(Third->Origin.PixelY, 19.0);
}

TEST(BackgroundImageCommands, APictureMuchLargerThanTheScreenMayBeMadeSmaller) {
  TTempXdgHome Home;
  TFileDialogRecorder Files;
  TPictures Pictures;
  const TScreenMetrics Previous = SetScreenMetrics({1920, 1080, 96});
  // Three screens wide: the factor is min(3 x 1080 / 10, 2.5 x 1920 / 5760) = 5/6.
  const std::string Wide = Pictures.Write("wide.png", 3 * 1920, 10);
  for (const TModalResult Answer : {mrNo, mrYes}) {
    TDialogRecorder Dialogs;
    Dialogs.Answer(Answer);
    auto M = TTavren::Create();
    AddBoxHull(*M);
    Files.Accept(Wide);
    TMavaReferenceImage* Image = M->Edit->LoadBackgroundImage(nullptr, 0);
    ASSERT_NE(Image, nullptr);
    ASSERT_EQ(Dialogs.Count(), 1u);
    EXPECT_EQ(Dialogs.Messages()[0].Text,
              "This image is very large\nPress 'Yes' to adjust it to a more manageable size");
    EXPECT_EQ(Dialogs.Messages()[0].Buttons, mbYesNo);
    // Fitted first (the hull's 4 m depth over 10 pixels, the larger ratio),
    // then resized with its scales.
    const double Fit = 4.0 / 10;
    if (Answer == mrNo) {
      EXPECT_EQ(Image->PictureWidth, 5760);
      EXPECT_EQ(Image->PictureHeight, 10);
      EXPECT_NEAR(Image->ScaleX, Fit, 1e-15);
    } else {
      EXPECT_EQ(Image->PictureWidth, 4800);
      EXPECT_EQ(Image->PictureHeight, 8);
      // The resampler maps the end pixels' centres onto each other: the
      // scale follows the spans between them, 5759 over 4799 pixels.
      EXPECT_NEAR(Image->ScaleX, Fit * 5759.0 / 4799.0, 1e-12);
    }
  }
  SetScreenMetrics(Previous);
}

TEST(BackgroundImageCommands, FilesThatAreNoPictureAddNothingOrAnUnplacedImage) {
  TTempXdgHome Home;
  TDialogRecorder Quiet;
  TFileDialogRecorder Files;
  TPictures Pictures;
  auto M = TTavren::Create();
  AddBoxHull(*M);

  // Cancelled, or an extension of no picture kind: nothing added.
  Files.Cancel();
  EXPECT_EQ(M->Edit->LoadBackgroundImage(nullptr, 0), nullptr);
  Files.Accept(Pictures.Write("scan.gif", 40, 20, "PNG"));
  EXPECT_EQ(M->Edit->LoadBackgroundImage(nullptr, 0), nullptr);
  EXPECT_EQ(M->NumberOfBackgroundImages(), 0);
  EXPECT_FALSE(M->GetFileChanged());

  // Bytes that decode to nothing: the image stays, without picture or place.
  Files.Accept(Pictures.WriteBytes("broken.png", QByteArray("\x89PNG\r\n\x1a\nnot really", 18)));
  TMavaReferenceImage* Broken = M->Edit->LoadBackgroundImage(nullptr, 0);
  ASSERT_NE(Broken, nullptr);
  EXPECT_EQ(M->NumberOfBackgroundImages(), 1);
  EXPECT_FALSE(Broken->HasPicture());
  EXPECT_EQ(Broken->Origin.PixelY, 0.0);
  EXPECT_EQ(Broken->ScaleX, 1.0);
  EXPECT_TRUE(M->GetFileChanged());

  // A PNG named .jpg is stored as the PNG it is, so the record's kind
  // matches its bytes when another program reads the file.
  Files.Accept(Pictures.Write("mislabelled.jpg", 40, 20, "PNG"));
  TMavaReferenceImage* Png = M->Edit->LoadBackgroundImage(nullptr, 0);
  ASSERT_NE(Png, nullptr);
  EXPECT_EQ(Png->FormatOfPicture(), 3);
  EXPECT_EQ(Png->PictureWidth, 40);
}

TEST(BackgroundImageCommands, PastedPicturesAreStoredInTheKindAsked) {
  TTempXdgHome Home;
  TDialogRecorder Quiet;
  QImage Clip(50, 25, QImage::Format_RGB32);
  Clip.fill(QColor(10, 200, 30));
  for (const std::uint8_t Format : {0, 2, 3}) {
    auto M = TTavren::Create();
    AddBoxHull(*M);
    TMavaReferenceImage* Image = M->Edit->PasteBackgroundImage(Clip, Format);
    ASSERT_TRUE(Image->HasPicture()) << int(Format);
    EXPECT_EQ(Image->FormatOfPicture(), Format);
    // Read back by Qt from the stored bytes: the same size.
    QImage Back;
    ASSERT_TRUE(Back.loadFromData(Image->PictureBytes.data(), (int)Image->PictureBytes.size()));
    EXPECT_EQ(Back.size(), QSize(50, 25));
    EXPECT_NEAR(Image->ScaleX, std::max(20.0 / 50, 4.0 / 25), 1e-12);
    EXPECT_TRUE(M->GetFileChanged());
  }
  // A kind that is no pasted picture (a metafile): an empty image, model untouched.
  auto M = TTavren::Create();
  TMavaReferenceImage* Image = M->Edit->PasteBackgroundImage(Clip, 1);
  EXPECT_FALSE(Image->HasPicture());
  EXPECT_FALSE(M->GetFileChanged());
  // An empty clipboard picture: unplaced.
  Image = M->Edit->PasteBackgroundImage(QImage(), 3);
  EXPECT_FALSE(Image->HasPicture());
  EXPECT_TRUE(M->GetFileChanged());
}

// A hull whose layers are all hidden is still the hull the first picture is
// fitted to: the same scale as with the layers shown, never the inverted
// box that nothing visible leaves behind.
TEST(BackgroundImageCommands, HiddenHullLayersStillGiveTheFirstImageItsFit) {
  TTempXdgHome Home;
  TDialogRecorder Quiet;
  QImage Clip(50, 25, QImage::Format_RGB32);
  Clip.fill(QColor(10, 200, 30));
  auto M = TTavren::Create();
  AddBoxHull(*M);
  for (std::int32_t i = 0; i < M->Surface->NumberOfLayers(); ++i) M->Surface->GetLayer(i)->SetVisible(false);
  TMavaReferenceImage* Image = M->Edit->PasteBackgroundImage(Clip, 3);
  ASSERT_TRUE(Image->HasPicture());
  EXPECT_NEAR(Image->ScaleX, std::max(20.0 / 50, 4.0 / 25), 1e-12);
  EXPECT_EQ(Image->ScaleY, Image->ScaleX);
  T3DCoordinate Min{}, Max{};
  M->SurfaceExtents(true, Min, Max);
  EXPECT_NEAR(Min.Y, -3.0, 1e-9);
  EXPECT_NEAR(Max.X, 20.0, 1e-9);
}

TEST(BackgroundImageCommands, AddingAnImageIsOneUndoableStep) {
  TTempXdgHome Home;
  TDialogRecorder Quiet;
  TFileDialogRecorder Files;
  TPictures Pictures;
  auto M = TTavren::Create();
  AddBoxHull(*M);
  int Updates = 0;
  M->OnUpdateBackgroundImages = [&](TTavren*) { ++Updates; };
  const auto Load = [&] { M->Edit->LoadBackgroundImage(nullptr, 0); };

  // Cancelled: no step.
  Files.Cancel();
  EXPECT_FALSE(M->Edit->AddBackgroundImagesUndoable("Load background image", Load));
  EXPECT_EQ(M->NumberOfUndoObjects(), 0);
  EXPECT_EQ(Updates, 0);

  Files.Accept(Pictures.Write("a.png", 40, 20));
  EXPECT_TRUE(M->Edit->AddBackgroundImagesUndoable("Load background image", Load));
  ASSERT_EQ(M->NumberOfBackgroundImages(), 1);
  EXPECT_EQ(M->NumberOfUndoObjects(), 1);
  EXPECT_EQ(Updates, 1);
  const std::vector<std::uint8_t> Bytes = M->BackgroundImage(0)->PictureBytes;

  M->Edit->Undo();
  EXPECT_EQ(M->NumberOfBackgroundImages(), 0);
  M->Edit->Redo();
  ASSERT_EQ(M->NumberOfBackgroundImages(), 1);
  EXPECT_EQ(M->BackgroundImage(0)->PictureBytes, Bytes);
  EXPECT_EQ(M->BackgroundImage(0)->Name, "a");
}
