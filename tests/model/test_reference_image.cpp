// Reference images: the stored record across its version gates, the kept
// picture bytes, damaged records, the calibration mapping and placement, and
// the picture edits, which must keep the calibration point on the model
// position it shows.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaEdit.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"
#include "support/CutShortPictures.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/RecordingViewports.h"

namespace {

std::vector<std::uint8_t> Encoded(const QImage& Image, const char* Format) {
  QByteArray Data;
  QBuffer Out(&Data);
  Out.open(QIODevice::WriteOnly);
  Image.save(&Out, Format);
  return std::vector<std::uint8_t>(Data.begin(), Data.end());
}

// A picture in four quadrants (red, green / blue, yellow) with a one-pixel
// white frame, so orientation and crops are visible.
QImage Quadrants(int W, int H, bool WithAlpha = false) {
  QImage I(W, H, WithAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      QRgb C = y < H / 2 ? (x < W / 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) : (x < W / 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 0));
      if (x == 0 || y == 0 || x == W - 1 || y == H - 1) C = qRgb(255, 255, 255);
      I.setPixel(x, y, C);
    }
  if (WithAlpha) I.setPixel(W / 4, H / 4, qRgba(255, 0, 0, 10));
  return I;
}

void FillRect(QImage& I, int X, int Y, int W, int H, QRgb C) {
  for (int y = Y; y < Y + H; ++y)
    for (int x = X; x < X + W; ++x) I.setPixel(x, y, C);
}

std::vector<std::uint8_t> Bytes(const TMavaFileBuffer& B) {
  return std::vector<std::uint8_t>(B.GetBytes(), B.GetBytes() + B.Size());
}

// Writes Image at Version and reads it back into a new image of Model.
std::unique_ptr<TMavaReferenceImage> RoundTrip(TMavaReferenceImage& Image, std::uint16_t Version,
                                               TTavren* Model = nullptr, bool* ReadError = nullptr) {
  TMavaFileBuffer B;
  B.Version = Version;
  B.SinglePrecision = Version < SinglePrecisionBelowVersion;
  Image.SaveToStream(B);
  B.Rewind();
  auto Back = std::make_unique<TMavaReferenceImage>(Model);
  Back->LoadFromStream(B);
  if (ReadError) *ReadError = B.ReadError;
  EXPECT_EQ(B.Position(), B.Size()) << Version;
  return Back;
}

// A profile image with every field away from its cleared value.
void FillImage(TMavaReferenceImage& I) {
  I.Name = "Stern 'A'";
  I.View = FvProfile;
  I.ReservedValue = 7;
  ASSERT_TRUE(I.SetPictureBytes(3, Encoded(Quadrants(40, 30, true), "PNG")));
  I.Origin = {10, 20, 1.5, -0.5};
  I.ScaleX = 0.02;
  I.ScaleY = 0.03;
  I.EqualScale = false;
  I.Flags = 0x0001 | 0x0008 | 0x0020 | 0x0040 | 0x0080 | 0x0400;
  I.Visible = true;
  I.KeepInBack = false;
  I.Distance = 2.5;
  I.Alpha = 128;
  I.Transparent = false;
  I.TransparentColor = 0x00FF00;
  I.OverrideColor = 0x0000FF;
  I.GrayPixelsOnly = true;
  I.Tolerance = 40;
}

// The model position (horizontal, vertical) of a picture pixel.
T2DCoordinate At(const TMavaReferenceImage& I, double PX, double PY) { return I.PixelToModel(PX, PY); }

}  // namespace

// What each version keeps of the image, from the record's table of gates.
TEST(ReferenceImageRecord, VersionGates) {
  struct TCase {
    std::uint16_t Version;
    const char* Name;
    bool HasScaleY, EqualScaleStored, HasOverride, HasGrey, HasDepth;
    std::uint16_t Flags;
    std::uint8_t Format;
    double Tolerance;  // model units the mapping may move (rounded or narrowed origin)
  };
  const std::uint16_t All = 0x0001 | 0x0008 | 0x0020 | 0x0040 | 0x0080 | 0x0400;
  const TCase Cases[] = {
      {Fv1421, "Stern 'A'", true, true, true, true, true, All, 3, 1e-12},
      {Fv1350, "Stern 'A'", true, true, true, true, false, All, 3, 1e-12},
      {Fv1321, "Stern 'A'", true, true, true, false, false, All, 3, 1e-12},
      // One byte from Fv719 to Fv1321: usages above bit 7 are lost.
      {Fv1300, "Stern 'A'", true, true, true, false, false, All & 0xFF, 3, 1e-12},
      {Fv1230, "Stern 'A'", true, true, true, false, false, All & 0xFF, 3, 1e-9},
      {Fv1031, "Stern 'A'", true, true, true, false, false, All & 0xFF, 3, 1e-9},
      {Fv1030, "Stern 'A'", true, true, true, false, false, All & 0x7F, 3, 1e-9},
      {Fv938, "Stern 'A'", true, true, true, false, false, All & 0x7F, 3, 1e-9},
      {Fv937, "Stern 'A'", true, true, true, false, false, All & 0x3F, 3, 1e-9},
      {Fv811, "Stern 'A'", true, true, true, false, false, All & 0x1F, 3, 1e-9},
      {Fv719, "Stern 'A'", true, true, true, false, false, All & 0x1F, 3, 1e-9},
      // Legacy index: bits 0 and 1 not both set, bit 3 set: index 3, read {3}.
      {Fv718, "Stern 'A'", true, true, true, false, false, 0x0008, 3, 1e-9},
      {Fv709, "Stern 'A'", true, true, true, false, false, 0x0008, 3, 1e-9},
      // Before the format byte every picture is a JPEG.
      {Fv708, "Stern 'A'", true, true, true, false, false, 0x0008, 0, 1e-9},
      {Fv700, "Stern 'A'", true, true, true, false, false, 0x0008, 0, 1e-9},
      // No name: the view's; the origin as whole pixels; single precision.
      {Fv635, "Profile view", true, true, true, false, false, 0x0008, 0, 0.6 * 0.03},
      {Fv429, "Profile view", true, true, true, false, false, 0x0008, 0, 0.6 * 0.03},
      {Fv428, "Profile view", true, true, true, false, false, 0x0001, 0, 0.6 * 0.03},
      {Fv418, "Profile view", true, false, true, false, false, 0x0001, 0, 0.6 * 0.03},
      {Fv417, "Profile view", true, false, false, false, false, 0x0001, 0, 0.6 * 0.03},
      {Fv411, "Profile view", true, false, false, false, false, 0x0001, 0, 0.6 * 0.03},
      {Fv410, "Profile view", false, false, false, false, false, 0x0001, 0, 0.6 * 0.03},
  };
  for (const TCase& C : Cases) {
    TMavaReferenceImage I(nullptr);
    FillImage(I);
    auto R = RoundTrip(I, C.Version);
    SCOPED_TRACE(VersionToString(C.Version));
    EXPECT_EQ(R->Name, C.Name);
    EXPECT_EQ(R->View, FvProfile);
    EXPECT_EQ(R->ReservedValue, 7);
    EXPECT_NEAR(R->ScaleX, 0.02, 1e-7);
    EXPECT_NEAR(R->ScaleY, C.HasScaleY ? 0.03 : 0.02, 1e-7);
    // Stored from Fv428; read as False from Fv411 on, True before.
    EXPECT_EQ(R->EqualScale, C.EqualScaleStored ? false : !C.HasScaleY);
    EXPECT_EQ(R->Flags, C.Flags);
    EXPECT_EQ(R->KeepInBack, !C.HasDepth);
    EXPECT_EQ(R->Distance, C.HasDepth ? 2.5 : 0.0);
    EXPECT_EQ(R->Alpha, 128);
    EXPECT_FALSE(R->Transparent);
    // Older than Fv700 and not transparent: white.
    EXPECT_EQ(R->TransparentColor, C.Version < Fv700 ? 0xFFFFFFu : 0x00FF00u);
    EXPECT_EQ(R->OverrideColor, C.HasOverride ? 0x0000FF : -1);
    EXPECT_EQ(R->GrayPixelsOnly, C.HasGrey);
    EXPECT_EQ(R->Tolerance, 40);
    EXPECT_FALSE(R->ReservedFlag);
    EXPECT_EQ(R->ImageFormat, C.Format);
    ASSERT_TRUE(R->HasPicture());
    EXPECT_EQ(R->PictureImage().size(), QSize(40, 30));
    if (C.Format == 3) {
      EXPECT_EQ(R->PictureBytes, I.PictureBytes);
    }
    // The mapping survives every origin layout: the corners show the same
    // model positions. Without a vertical scale the vertical one is the
    // horizontal, about the pixel of the model origin, which older files
    // store: (-65, 3.33), as whole pixels (-65, 3).
    for (auto [px, py] : {std::pair{0.0, 0.0}, {39.0, 29.0}, {10.0, 20.0}}) {
      const T2DCoordinate Want = C.HasScaleY ? T2DCoordinate{(px - 10) * 0.02 + 1.5, (20 - py) * 0.03 - 0.5}
                                             : T2DCoordinate{(px + 65) * 0.02, (3 - py) * 0.02};
      EXPECT_NEAR(At(*R, px, py).X, Want.X, C.Tolerance + 1e-6) << px;
      EXPECT_NEAR(At(*R, px, py).Y, Want.Y, C.Tolerance + 1e-6) << py;
    }
  }
}

TEST(ReferenceImageRecord, SavingTwiceGivesTheSameBytesAndNeverReencodes) {
  for (std::uint16_t V : {Fv1421, Fv708, Fv410}) {
    TMavaReferenceImage I(nullptr);
    FillImage(I);
    auto Once = RoundTrip(I, V);
    auto Twice = RoundTrip(*Once, V);
    TMavaFileBuffer A, B;
    A.Version = B.Version = V;
    A.SinglePrecision = B.SinglePrecision = V < SinglePrecisionBelowVersion;
    Once->SaveToStream(A);
    Twice->SaveToStream(B);
    EXPECT_EQ(Bytes(A), Bytes(B)) << V;
    EXPECT_EQ(Once->PictureBytes, Twice->PictureBytes) << V;
  }
  // A JPEG is written as it was read at every version, also before Fv709.
  TMavaReferenceImage J(nullptr);
  J.View = FvPlan;
  ASSERT_TRUE(J.SetPictureBytes(0, Encoded(Quadrants(16, 8), "JPG")));
  for (std::uint16_t V : {Fv1421, Fv700, Fv410}) EXPECT_EQ(RoundTrip(J, V)->PictureBytes, J.PictureBytes) << V;
}

TEST(ReferenceImageRecord, PngBeforeFv709IsStoredAsJpegOnWhite) {
  TMavaReferenceImage I(nullptr);
  I.View = FvPlan;
  QImage Picture(8, 8, QImage::Format_ARGB32);
  Picture.fill(qRgba(0, 0, 0, 0));  // fully transparent black
  ASSERT_TRUE(I.SetPictureBytes(3, Encoded(Picture, "PNG")));
  auto R = RoundTrip(I, Fv708);
  EXPECT_EQ(R->ImageFormat, 0);
  const QImage Back = R->PictureImage();
  ASSERT_EQ(Back.size(), QSize(8, 8));
  // Read back by Qt's own JPEG decoder: transparent pixels became white.
  QImage Check;
  ASSERT_TRUE(Check.loadFromData(R->PictureBytes.data(), (int)R->PictureBytes.size(), "JPG"));
  EXPECT_GT(qGray(Check.pixel(4, 4)), 245);
}

TEST(ReferenceImageRecord, LegacyUsageSets) {
  struct TCase {
    std::uint16_t Version;
    std::uint16_t Written;
    bool Visible;
    std::uint16_t Read;
  };
  const TCase Cases[] = {
      {Fv500, 0x0003, true, 0x0003},   // index 2 reads as {0, 1}
      {Fv500, 0x0002, true, 0x0002},   // index 1
      {Fv500, 0x0008, true, 0x0008},   // index 3
      {Fv500, 0x0000, true, 0x0001},   // index 0
      {Fv800, 0x0000, true, 0x0001},   // an empty filtered set before Fv1300 reads as {0}
      {Fv1300, 0x0000, true, 0x0000},  // from Fv1300 it stays empty
      {Fv1421, 0x0009, false, 0x0000}, // not visible: no usage
  };
  for (const TCase& C : Cases) {
    TMavaReferenceImage I(nullptr);
    I.View = FvBodyplan;
    ASSERT_TRUE(I.SetPictureBytes(0, Encoded(Quadrants(8, 8), "JPG")));
    I.Flags = C.Written;
    I.Visible = C.Visible;
    EXPECT_EQ(RoundTrip(I, C.Version)->Flags, C.Read) << C.Version << " " << C.Written;
  }
  // Bit 15 of the 32-bit set is never kept.
  TMavaFileBuffer B;
  B.Version = Fv1421;
  TMavaReferenceImage I(nullptr);
  I.SetPictureBytes(0, Encoded(Quadrants(8, 8), "JPG"));
  I.SaveToStream(B);
  // View, visible, reserved, name (4-byte length + 0), origin 4 doubles,
  // two scales, equal scale: the set follows.
  const std::int64_t FlagsAt = 4 + 1 + 4 + 4 + 32 + 16 + 1;
  B.GetBytes()[FlagsAt + 1] = 0x80;
  B.Rewind();
  TMavaReferenceImage R(nullptr);
  R.LoadFromStream(B);
  EXPECT_FALSE(B.ReadError);
  EXPECT_EQ(R.Flags, 0x0001);
}

TEST(ReferenceImageRecord, DamagedRecords) {
  TDialogRecorder Dialogs;
  // Scales: a vanishing one takes the other; two vanishing ones give 1.
  for (auto [SX, SY, WX, WY] : {std::tuple{0.0, 0.002, 0.002, 0.002}, {0.003, 0.0, 0.003, 0.003}, {0.0, 0.0, 1.0, 1.0}}) {
    TMavaReferenceImage I(nullptr);
    I.View = FvPlan;
    I.SetPictureBytes(0, Encoded(Quadrants(8, 8), "JPG"));
    I.ScaleX = SX, I.ScaleY = SY;
    TMavaFileBuffer B;
    B.Version = Fv1421;
    I.SaveToStream(B);
    B.Rewind();
    TMavaReferenceImage R(nullptr);
    R.LoadFromStream(B);
    EXPECT_EQ(R.ScaleX, WX);
    EXPECT_EQ(R.ScaleY, WY);
    EXPECT_TRUE(std::isfinite(R.ModelToPixel(0, 0).X));
  }
  // An unknown view byte leaves the image without a view; a picture kind
  // beyond 4 loses the place of everything after it: a read error.
  {
    TMavaReferenceImage I(nullptr);
    I.View = FvPlan;
    I.SetPictureBytes(0, Encoded(Quadrants(8, 8), "JPG"));
    TMavaFileBuffer B;
    B.Version = Fv1421;
    I.SaveToStream(B);
    B.GetBytes()[0] = 9;
    B.Rewind();
    TMavaReferenceImage R(nullptr);
    R.LoadFromStream(B);
    EXPECT_FALSE(B.ReadError);
    EXPECT_EQ(R.View, FvPerspective);
    EXPECT_TRUE(R.BuildQuad(nullptr, false).empty());
  }
  {
    TMavaReferenceImage I(nullptr);
    I.View = FvPlan;
    TMavaFileBuffer B;
    B.ShowReadError = false;
    B.Version = Fv1421;
    I.SaveToStream(B);  // no picture: the format byte 0 ends the record
    B.GetBytes()[B.Size() - 1] = 5;
    B.Rewind();
    TMavaReferenceImage R(nullptr);
    R.LoadFromStream(B);
    EXPECT_TRUE(B.ReadError);
    EXPECT_FALSE(R.HasPicture());
  }
  // Bytes that hold no picture: the image comes back without one, told once.
  {
    TMavaReferenceImage I(nullptr);
    I.Name = "<b>scan</b>";
    I.View = FvPlan;
    I.ImageFormat = 3;
    I.PictureBytes = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6};
    I.PictureWidth = I.PictureHeight = 100;
    auto R = RoundTrip(I, Fv1421);
    EXPECT_FALSE(R->HasPicture());
    ASSERT_EQ(Dialogs.Count(), 1u) << Dialogs.Messages()[0].Text;
    EXPECT_NE(Dialogs.Messages()[0].Text.find("'<b>scan</b>'"), std::string::npos);
  }
}

// Thirty bytes announcing 6000 x 6000 pixels would decode to 144 MB (and a
// GIF be stored anew as a 144 MB bitmap): refused on every road in, while a
// cut-short picture of a small size is still taken.
TEST(ReferenceImageRecord, CutShortPicturesAnnouncingHugeSizesAreRefused) {
  TDialogRecorder Dialogs;
  const auto Gif = cutshort::Gif(6000, 6000), Bmp = cutshort::Bmp(6000, 6000);
  // A screen with one side zero: the reader takes the frame's height and the
  // screen's width.
  const auto Tall = cutshort::Gif(6000, 0, 2, 6000);
  for (const auto* Bytes : {&Gif, &Bmp, &Tall}) {
    EXPECT_TRUE(DecodeReferencePicture(Bytes->data(), Bytes->size(), 2).isNull());
    TMavaReferenceImage Taken(nullptr);
    EXPECT_FALSE(TakePictureFileBytes(Taken, *Bytes, 2));
    EXPECT_FALSE(Taken.HasPicture());
  }
  {
    TMavaReferenceImage I(nullptr);
    I.Name = "scan";
    I.View = FvPlan;
    I.ImageFormat = 2;
    I.PictureBytes = Bmp;
    I.PictureWidth = I.PictureHeight = 6000;
    auto R = RoundTrip(I, Fv1421);
    EXPECT_FALSE(R->HasPicture());
    ASSERT_EQ(Dialogs.Count(), 1u);
    EXPECT_NE(Dialogs.Messages()[0].Text.find("'scan'"), std::string::npos);
  }
  TMavaReferenceImage Small(nullptr);
  ASSERT_TRUE(TakePictureFileBytes(Small, cutshort::Gif(64, 48), 2));
  EXPECT_EQ(Small.FormatOfPicture(), 2);
  EXPECT_EQ(Small.PictureWidth, 64);
  EXPECT_EQ(Small.PictureHeight, 48);
}

TEST(ReferenceImageRecord, OriginOutsideThePictureIsMovedInsideWithoutMovingThePicture) {
  TMavaReferenceImage I(nullptr);
  I.View = FvBodyplan;
  I.SetPictureBytes(0, Encoded(Quadrants(20, 10), "JPG"));
  I.ScaleX = I.ScaleY = 0.5;
  // Model (0, 0) lies left of and below the picture.
  I.Origin = {0, 9, 4.0, 2.0};
  const T2DCoordinate BL = I.BottomLeft();
  auto R = RoundTrip(I, Fv1230);
  EXPECT_GE(R->Origin.PixelX, 0.0);
  EXPECT_LE(R->Origin.PixelY, 9.0);
  EXPECT_NEAR(R->BottomLeft().X, BL.X, 1e-9);
  EXPECT_NEAR(R->BottomLeft().Y, BL.Y, 1e-9);
}

TEST(ReferenceImageRecord, NameOfAnOldRecordCountsTheModelsImages) {
  auto M = TTavren::Create();
  M->BackgroundImages.push_back(std::make_unique<TMavaReferenceImage>(M.get()));
  M->BackgroundImages.push_back(std::make_unique<TMavaReferenceImage>(M.get()));
  TMavaReferenceImage I(nullptr);
  I.View = FvPerspective;
  EXPECT_EQ(RoundTrip(I, Fv500, M.get())->Name, "Image 3");
  I.View = FvPlan;
  EXPECT_EQ(RoundTrip(I, Fv500, M.get())->Name, "Plan view");
}

TEST(ReferenceImage, SettersClampAndWarn) {
  TDialogRecorder Dialogs;
  TMavaReferenceImage I(nullptr);
  I.Name = "Bob's scan";
  I.SetAlpha(300);
  EXPECT_EQ(I.Alpha, 255);
  I.SetTolerance(-5);
  EXPECT_EQ(I.Tolerance, 0);
  I.SetTransparentColor(clNone);
  EXPECT_EQ(I.TransparentColor, 0xFFFFFFu);
  I.SetOverrideColor((std::int32_t)clNone);
  EXPECT_EQ(I.OverrideColor, -1);
  I.ScaleX = 1.0, I.ScaleY = 3.0;
  I.EqualScale = false;
  I.SetEqualScale(true);
  EXPECT_EQ(I.ScaleX, 2.0);
  EXPECT_EQ(I.ScaleY, 2.0);
  // A usage of the arrangements without a transparent background: warned,
  // set all the same; usages without that need: no warning.
  I.SetFlags(0x0009);
  EXPECT_EQ(Dialogs.Count(), 0u);
  I.SetFlags(0x0409);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "Reference image 'Bob''s scan' does not have a transparent background.");
  EXPECT_EQ(I.Flags, 0x0409);
  I.SetFlags(0);
  EXPECT_FALSE(I.Visible);
  // Copies follow the usage set for Visible.
  TMavaReferenceImage C(nullptr);
  C.CopyFrom(I);
  EXPECT_FALSE(C.Visible);
}

TEST(ReferenceImage, PlacementPerViewAndDepth) {
  TMavaReferenceImage I(nullptr);
  I.SetPictureBytes(0, Encoded(Quadrants(11, 6), "JPG"));
  I.ScaleX = 0.5;
  I.ScaleY = 0.25;
  I.Origin = {0, 5, 2.0, 1.0};  // the bottom-left pixel shows (2, 1)
  I.KeepInBack = false;
  I.Distance = -3.0;
  // Width (11 - 1) x 0.5 = 5, height (6 - 1) x 0.25 = 1.25.
  struct TCase {
    TMavaViewType View;
    T3DCoordinate BL, TR;
  };
  for (const TCase& C : {TCase{FvBodyplan, {-3, 2, 1}, {-3, 7, 2.25}}, TCase{FvProfile, {2, -3, 1}, {7, -3, 2.25}},
                         TCase{FvPlan, {2, 1, -3}, {7, 2.25, -3}}}) {
    I.View = C.View;
    const TReferenceImageQuad Q = I.BuildQuad(nullptr, true);
    ASSERT_EQ(Q.size(), 4u);
    const T3DCoordinate BL = Q[0].GetPosition(), TR = Q[2].GetPosition();
    EXPECT_NEAR(Distance3D(BL, C.BL), 0, 1e-6) << C.View;
    EXPECT_NEAR(Distance3D(TR, C.TR), 0, 1e-6) << C.View;
    // The top row of the picture runs along TL-TR.
    EXPECT_EQ(Q[3].TexCoord[1], 0.0f);
    EXPECT_EQ(Q[0].TexCoord[1], 5.0f);
    EXPECT_EQ(Q[1].TexCoord[0], 10.0f);
  }
  I.View = FvPerspective;
  EXPECT_TRUE(I.BuildQuad(nullptr, true).empty());
  T3DCoordinate Min{0, 0, 0}, Max{1, 1, 1};
  I.ExtendBounds(Min, Max);
  EXPECT_EQ(Min.X, 0.0);
  EXPECT_EQ(Max.Z, 1.0);

  // Kept in back: just beyond the extents (or the clipped part) as seen
  // from the camera, 5 % of the extents' depth away.
  I.View = FvProfile;
  I.KeepInBack = true;
  TReferenceImageViewport VP;
  VP.Min = {0, -4, 0};
  VP.Max = {10, 4, 3};
  VP.Target = {5, 0, 1.5};
  VP.Camera = {5, -20, 1.5};  // looking towards +y
  EXPECT_NEAR(I.Depth(&VP), 4.4, 1e-12);
  VP.Camera = {5, 20, 1.5};
  EXPECT_NEAR(I.Depth(&VP), -4.4, 1e-12);
  VP.ClippingOn = true;
  VP.ClipPlanes[2] = {0, 1, 0, 1.0};   // y >= -1
  VP.ClipPlanes[3] = {0, -1, 0, 2.0};  // y <= 2
  EXPECT_NEAR(I.Depth(&VP), -1.4, 1e-12);
  VP.Camera = {5, -20, 1.5};
  EXPECT_NEAR(I.Depth(&VP), 2.4, 1e-12);
  EXPECT_EQ(I.Depth(nullptr), -3.0);
}

TEST(ReferenceImage, FollowsTheModel) {
  TMavaReferenceImage I(nullptr);
  I.View = FvProfile;
  I.SetPictureBytes(0, Encoded(Quadrants(11, 6), "JPG"));
  I.ScaleX = I.ScaleY = 0.5;
  I.Origin = {3, 2, 1.0, 1.0};
  const T2DCoordinate P = At(I, 7, 1);
  I.Move({2.0, 9.0, -1.0});  // x and z move a profile
  EXPECT_NEAR(At(I, 7, 1).X, P.X + 2.0, 1e-12);
  EXPECT_NEAR(At(I, 7, 1).Y, P.Y - 1.0, 1e-12);
  I.Scale({2.0, 5.0, 3.0});
  EXPECT_NEAR(At(I, 7, 1).X, (P.X + 2.0) * 2.0, 1e-12);
  EXPECT_NEAR(At(I, 7, 1).Y, (P.Y - 1.0) * 3.0, 1e-12);
}

TEST(ReferenceImage, TextureLimitedToTheScreenAndKeyedTransparent) {
  TMavaReferenceImage I(nullptr);
  I.View = FvPlan;
  // 6000 x 300 against a 1920 x 1080 screen: b = 2.5, C = 2.5 x 1920 / 6000.
  QImage Wide(6000, 300, QImage::Format_RGB32);
  Wide.fill(Qt::white);
  FillRect(Wide, 0, 0, 3000, 300, qRgb(0, 0, 0));
  I.SetPictureBytes(2, Encoded(Wide, "BMP"));
  I.PrepareTexture();
  ASSERT_TRUE(I.TextureBitmap);
  EXPECT_EQ(I.TextureBitmap->Width(), 4800);
  EXPECT_EQ(I.TextureBitmap->Height(), 240);
  EXPECT_EQ(I.TextureBitmap->PixelFormat(), pf24bit);
  EXPECT_EQ(I.TextureWidth, 4800);
  // Transparent white: white texels lose their alpha, black ones keep it.
  I.SetTransparent(true);
  I.PrepareTexture();
  ASSERT_EQ(I.TextureBitmap->PixelFormat(), pf32bit);
  EXPECT_EQ(qAlpha(I.TextureBitmap->Image.pixel(10, 10)), 255);
  EXPECT_LT(qAlpha(I.TextureBitmap->Image.pixel(4700, 10)), 6);
}

TEST(ReferenceImageEdit, HitTestAndPickPixel) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  TMavaReferenceImage I(M.get());
  I.View = FvPlan;
  QImage Picture(20, 10, QImage::Format_RGB32);
  Picture.fill(Qt::white);
  FillRect(Picture, 0, 0, 10, 10, qRgb(0, 0, 0));  // the left half black, the right half white
  I.SetPictureBytes(3, Encoded(Picture, "PNG"));
  I.ScaleX = I.ScaleY = 0.1;
  I.Origin = {0, 9, 0.0, 0.0};  // the bottom-left pixel at the model origin
  I.KeepInBack = false;
  TRecordingOpenGLViewport VP;  // plan: window x = 100 + 10 x, y = 100 - 10 y
  TReferenceImageViewport Place;
  Place.View = VTop;
  // Model (0.55, 0.65) is pixel (5.5, 9 - 6.5) -> nearest (6, 2).
  std::int32_t PX = -1, PY = -1;
  ASSERT_TRUE(I.PickPixel(VP, Place, 105, 94, PX, PY));
  EXPECT_EQ(PX, 5);
  EXPECT_EQ(PY, 3);
  EXPECT_FALSE(I.PickPixel(VP, Place, 50, 50, PX, PY));
  double Depth;
  std::uint8_t Handle;
  EXPECT_LT(I.HitTest(VP, Place, 105, 94, Depth, Handle), 1.0);
  EXPECT_EQ(Handle, RiHandlePicture);
  EXPECT_LT(Depth, 1e6);
  // The white half: hit while opaque, not when white is the transparent colour.
  EXPECT_LT(I.HitTest(VP, Place, 115, 94, Depth, Handle), 1.0);
  I.SetTransparent(true);
  EXPECT_EQ(I.HitTest(VP, Place, 115, 94, Depth, Handle), 1e6);
  EXPECT_LT(I.HitTest(VP, Place, 105, 94, Depth, Handle), 1.0);
  // Selected: a corner within the selection distance wins over the picture.
  I.Selected = true;
  const double D = I.HitTest(VP, Place, 101, 92, Depth, Handle);  // near the top-left corner (100, 91)
  EXPECT_EQ(Handle, RiHandleTopLeft);
  EXPECT_NEAR(D, std::hypot(1.0, 1.0), 1e-6);
  I.HitTest(VP, Place, 119, 100, Depth, Handle);
  EXPECT_EQ(Handle, RiHandleBottomRight);
}

TEST(ReferenceImageEdit, DragHandles) {
  TMavaReferenceImage I(nullptr);
  I.View = FvProfile;
  I.SetPictureBytes(0, Encoded(Quadrants(10, 10), "JPG"));
  I.ScaleX = I.ScaleY = 1.0;
  I.EqualScale = true;
  for (std::uint8_t Code : {2, 11, 200}) {
    I.DragHandle({50, 0, 50}, {0, 0, 0}, Code);
    EXPECT_EQ(I.ScaleX, 1.0) << int(Code);
  }
  // The rectangle runs from the first to the last pixel, (W - 1) x scale
  // wide; with the calibration point on the bottom-left pixel a dragged edge
  // or corner lands where the mouse put it.
  I.Origin = {0, 9, 0, 0};
  I.DragHandle({18, 0, 3}, {9, 0, 3}, RiHandleRight);
  EXPECT_DOUBLE_EQ(I.ScaleX, 2.0);
  EXPECT_DOUBLE_EQ(I.ScaleY, 2.0);
  EXPECT_DOUBLE_EQ(At(I, 9, 9).X, 18.0);
  I.DragHandle({27, 0, 27}, {18, 0, 18}, RiHandleTopRight);
  EXPECT_DOUBLE_EQ(At(I, 9, 0).X, 27.0);
  EXPECT_DOUBLE_EQ(At(I, 9, 0).Y, 27.0);
  I.DragHandle({0, 0, 9}, {0, 0, 27}, RiHandleTop);
  EXPECT_DOUBLE_EQ(At(I, 0, 0).Y, 9.0);
  EXPECT_DOUBLE_EQ(I.ScaleX, 1.0);
  I.ScaleX = I.ScaleY = 2.0;
  // A corner dragged past the opposite one would make the scale negative:
  // the scales stay.
  I.DragHandle({-100, 0, -100}, {18, 0, 18}, RiHandleTopRight);
  EXPECT_DOUBLE_EQ(I.ScaleX, 2.0);
  // Moving the picture moves the calibration's model position.
  I.DragHandle({1.5, 0, -2}, {1, 0, 1}, RiHandlePicture);
  EXPECT_DOUBLE_EQ(I.Origin.X, 0.5);
  EXPECT_DOUBLE_EQ(I.Origin.Y, -3.0);
}

namespace {

// The centre of the pixels of Image close to Colour (-1, -1 when none).
QPointF Centroid(const QImage& Image, QRgb Colour) {
  double SX = 0, SY = 0, N = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) {
      const QRgb P = Image.pixel(x, y);
      if (std::abs(qRed(P) - qRed(Colour)) + std::abs(qGreen(P) - qGreen(Colour)) +
              std::abs(qBlue(P) - qBlue(Colour)) < 150)
        SX += x, SY += y, ++N;
    }
  return N > 0 ? QPointF(SX / N, SY / N) : QPointF(-1, -1);
}

// A grey picture with a magenta 3 x 3 mark centred on the calibration pixel.
void MarkedImage(TMavaReferenceImage& I, std::uint8_t Format) {
  QImage P(60, 40, QImage::Format_RGB32);
  P.fill(qRgb(128, 128, 128));
  FillRect(P, 19, 9, 7, 7, qRgb(255, 0, 255));
  I.View = FvProfile;
  I.SetPictureBytes(Format, Encoded(P, Format == 0 ? "JPG" : (Format == 3 ? "PNG" : "BMP")));
  I.Origin = {22, 12, 7.0, 3.0};
  I.ScaleX = I.ScaleY = 0.1;
}

}  // namespace

// After each edit the mark still sits on the calibration pixel, and that
// pixel still shows model position (7, 3).
TEST(ReferenceImageEdit, EditsKeepTheCalibrationPointWithinOnePixel) {
  struct TCase {
    const char* Name;
    std::function<void(TMavaReferenceImage&)> Edit;
    std::uint8_t KindAfterJpeg;
  };
  const TCase Cases[] = {
      {"crop", [](TMavaReferenceImage& I) { EXPECT_TRUE(I.Crop({15, 5, 50, 30})); }, 0},
      {"crop beyond", [](TMavaReferenceImage& I) { EXPECT_TRUE(I.Crop({-10, 4, 200, 300})); }, 0},
      {"resize", [](TMavaReferenceImage& I) { EXPECT_TRUE(I.Resize(0.5)); }, 0},
      {"rotate 90", [](TMavaReferenceImage& I) { I.RotateBy(90, false); }, 2},
      {"rotate -30 smooth", [](TMavaReferenceImage& I) { I.RotateBy(-30, true); }, 2},
      {"rotate 200", [](TMavaReferenceImage& I) { I.RotateBy(200, false); }, 2},
      {"mirror", [](TMavaReferenceImage& I) { I.MirrorHorizontal(); }, 0},
  };
  for (std::uint8_t Format : {0, 3}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + (Format ? " png" : " jpeg"));
      TMavaReferenceImage I(nullptr);
      MarkedImage(I, Format);
      C.Edit(I);
      EXPECT_EQ(I.ImageFormat, C.KindAfterJpeg == 2 ? 2 : Format);
      const QPointF Mark = Centroid(I.PictureImage(), qRgb(255, 0, 255));
      EXPECT_NEAR(Mark.x(), I.Origin.PixelX, 1.0);
      EXPECT_NEAR(Mark.y(), I.Origin.PixelY, 1.0);
      EXPECT_DOUBLE_EQ(I.Origin.X, 7.0);
      EXPECT_DOUBLE_EQ(I.Origin.Y, 3.0);
    }
  }
}

// A resize keeps every pixel's model position, out to the far edges. The
// resampler maps the first and last pixel centres onto each other, so a
// feature at pixel p moves to p (W' - 1) / (W - 1), not p W' / W: with the
// plain factor a mark near the far corner drifted by up to a source pixel.
TEST(ReferenceImageEdit, ResizeKeepsModelPositionsAtTheFarEdge) {
  // The centre of the green deficit (magenta on grey) in the quarter of the
  // picture around (X, Y): exact for a linear resampler, unlike a threshold.
  auto MarkAt = [](const QImage& Image, double X, double Y) {
    double SX = 0, SY = 0, N = 0;
    const int R = std::max(Image.width(), Image.height()) / 8;
    for (int y = std::max(0, int(Y) - R); y < std::min(Image.height(), int(Y) + R); ++y)
      for (int x = std::max(0, int(X) - R); x < std::min(Image.width(), int(X) + R); ++x) {
        const double W = std::max(0, 128 - qGreen(Image.pixel(x, y)));
        SX += W * x, SY += W * y, N += W;
      }
    return QPointF(SX / N, SY / N);
  };
  for (double Factor : {0.25, 0.37, 0.45}) {
    SCOPED_TRACE(Factor);
    TMavaReferenceImage I(nullptr);
    QImage P(600, 400, QImage::Format_RGB32);
    P.fill(qRgb(128, 128, 128));
    // Marks of 61 x 61 pixels: the box filter's uneven sampling of their
    // rims then moves their centres by little.
    FillRect(P, 10, 10, 61, 61, qRgb(255, 0, 255));    // centred on (40, 40)
    FillRect(P, 530, 330, 61, 61, qRgb(255, 0, 255));  // centred on (560, 360)
    I.View = FvProfile;
    I.SetPictureBytes(3, Encoded(P, "PNG"));
    I.Origin = {40, 40, 7.0, 3.0};
    I.ScaleX = 0.1, I.ScaleY = 0.2;
    const T2DCoordinate Near = I.PixelToModel(40, 40), Far = I.PixelToModel(560, 360);
    ASSERT_TRUE(I.Resize(Factor));
    const QImage Q = I.PictureImage();
    for (auto [Pixel, Model] : {std::pair{QPointF(40, 40), Near}, std::pair{QPointF(560, 360), Far}}) {
      const QPointF Mark = MarkAt(Q, Pixel.x() * Q.width() / 600.0, Pixel.y() * Q.height() / 400.0);
      const T2DCoordinate Seen = I.PixelToModel(Mark.x(), Mark.y());
      // Within 0.4 of a source pixel (the plain factor put the far mark
      // 1.1 to 2.8 pixels out).
      EXPECT_NEAR(Seen.X, Model.X, 0.4 * 0.1) << "mark at " << Pixel.x();
      EXPECT_NEAR(Seen.Y, Model.Y, 0.4 * 0.2) << "mark at " << Pixel.y();
    }
  }
}

TEST(ReferenceImageEdit, KindsAfterEdits) {
  for (auto [Edit, Kind] : std::initializer_list<std::pair<void (*)(TMavaReferenceImage&), int>>{
           {[](TMavaReferenceImage& I) { I.GrayScale(); }, 2},
           {[](TMavaReferenceImage& I) { I.Negative(); }, 2},
           {[](TMavaReferenceImage& I) { I.MirrorVertical(); }, 3},
           {[](TMavaReferenceImage& I) { I.AutoCrop(); }, 3}}) {
    TMavaReferenceImage I(nullptr);
    MarkedImage(I, 3);
    Edit(I);
    EXPECT_EQ(I.ImageFormat, Kind);
  }
  // Negative of the picture and of its transparent colour together.
  TMavaReferenceImage I(nullptr);
  MarkedImage(I, 2);
  I.TransparentColor = 0x0000FF;
  I.Negative();
  EXPECT_EQ(I.TransparentColor, 0xFFFF00u);
  EXPECT_EQ(I.PictureImage().pixel(0, 0), qRgb(127, 127, 127));
  // Auto crop of a white border keeps the calibration's model position.
  QImage P(30, 20, QImage::Format_RGB32);
  P.fill(Qt::white);
  FillRect(P, 5, 4, 10, 8, qRgb(0, 0, 0));
  TMavaReferenceImage A(nullptr);
  A.View = FvPlan;
  A.SetPictureBytes(3, Encoded(P, "PNG"));
  A.Origin = {7, 6, 1, 1};
  const T2DCoordinate Corner = At(A, 5, 4);
  ASSERT_TRUE(A.AutoCrop());
  EXPECT_EQ(A.PictureWidth, 10);
  EXPECT_EQ(A.PictureHeight, 8);
  EXPECT_NEAR(At(A, 0, 0).X, Corner.X, 1e-12);
  EXPECT_NEAR(At(A, 0, 0).Y, Corner.Y, 1e-12);
}

// JPEG holds at most 65500 pixels a side: a picture that grows past that
// cannot be stored in its kind. The picture the user had stays, with its
// calibration, and the edit says so instead of leaving an empty image.
TEST(ReferenceImageEdit, APictureThatCannotBeEncodedKeepsTheOldOne) {
  TDialogRecorder Dialogs;
  const std::vector<std::uint8_t> Jpeg = Encoded(Quadrants(32760, 2), "JPG");
  ASSERT_FALSE(Jpeg.empty());
  QImage TooWide(65520, 4, QImage::Format_RGB32);
  TooWide.fill(Qt::black);
  ASSERT_TRUE(Encoded(TooWide, "JPG").empty()) << "the encoder's limit moved";

  TMavaReferenceImage I(nullptr);
  I.View = FvProfile;
  ASSERT_TRUE(I.SetPictureBytes(0, Jpeg));
  I.Origin = {100, 1, 7.0, 3.0};
  I.ScaleX = 0.1, I.ScaleY = 0.2;
  const QImage Shown = I.PictureImage();

  // Straight through the setter: false, nothing touched.
  EXPECT_FALSE(I.SetPictureImage(TooWide, 0));
  EXPECT_EQ(I.PictureBytes, Jpeg);
  EXPECT_EQ(I.PictureWidth, 32760);
  EXPECT_EQ(I.PictureHeight, 2);
  EXPECT_EQ(Dialogs.Count(), 0u) << "the setter reports through its result";

  // Through an edit: doubling the picture gives 65520 x 4.
  EXPECT_FALSE(I.Resize(2.0));
  EXPECT_EQ(I.PictureBytes, Jpeg);
  EXPECT_EQ(I.ImageFormat, 0);
  EXPECT_EQ(I.PictureImage(), Shown);
  EXPECT_DOUBLE_EQ(I.Origin.PixelX, 100.0);
  EXPECT_DOUBLE_EQ(I.Origin.PixelY, 1.0);
  EXPECT_DOUBLE_EQ(I.ScaleX, 0.1);
  EXPECT_DOUBLE_EQ(I.ScaleY, 0.2);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Kind, mtError);

  // A null image still removes the picture, as asked.
  EXPECT_TRUE(I.SetPictureImage(QImage(), 0));
  EXPECT_FALSE(I.HasPicture());
}

// The picture is saved in its own kind, so the extension is forced: when
// that changes the chosen name, the dialog has not asked about the file that
// would be replaced.
TEST(ReferenceImageEdit, SavingAskBeforeReplacingTheFileOfTheForcedExtension) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const std::string Chosen = (Folder.path() + "/hull.png").toStdString();
  const std::string Written = (Folder.path() + "/hull.jpg").toStdString();
  auto Content = [](const std::string& Name) {
    QFile F(QString::fromStdString(Name));
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
  };
  {
    QFile F(QString::fromStdString(Written));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("keep");
  }
  TMavaReferenceImage I(nullptr);
  I.View = FvProfile;
  ASSERT_TRUE(I.SetPictureBytes(0, Encoded(Quadrants(8, 8), "JPG")));
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  Files.Accept(Chosen);
  Dialogs.Answer(mrNo);
  EXPECT_FALSE(I.SaveToFile());
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Kind, mtConfirmation);
  EXPECT_NE(Dialogs.Messages()[0].Text.find("hull.jpg"), std::string::npos);
  EXPECT_EQ(Content(Written), QByteArray("keep"));

  Files.Accept(Chosen);
  Dialogs.Answer(mrYes);
  EXPECT_TRUE(I.SaveToFile());
  const QByteArray Saved = Content(Written);
  EXPECT_EQ(std::vector<std::uint8_t>(Saved.begin(), Saved.end()), I.PictureBytes);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Chosen)));

  // A name that already has the picture's extension: the dialog asked.
  Files.Accept(Written);
  EXPECT_TRUE(I.SaveToFile());
  EXPECT_EQ(Dialogs.Count(), 2u);
}

TEST(ReferenceImageEdit, ResizeEntry) {
  TDialogRecorder Dialogs;
  TMavaReferenceImage I(nullptr);
  I.View = FvPlan;
  QImage P(1000, 500, QImage::Format_RGB32);
  P.fill(Qt::gray);
  I.SetPictureBytes(0, Encoded(P, "JPG"));
  struct TCase {
    const char *W, *H;
    bool Ok;
    double Factor;
  };
  for (const TCase& C : {TCase{"2000", "", true, 1.0}, TCase{"", "250", true, 0.5}, TCase{" 500 ", "400", true, 0.5},
                         TCase{"100", "400", true, 0.1}, TCase{"", " ", false, 0}, TCase{"abc", "", false, 0}}) {
    double F = -1;
    EXPECT_EQ(I.ResizeFactorFromEntry(C.W, C.H, F), C.Ok) << C.W << "|" << C.H;
    if (C.Ok) {
      EXPECT_DOUBLE_EQ(F, C.Factor);
    }
  }
  EXPECT_EQ(Dialogs.Count(), 1u);  // the parser told about "abc"
  // Too small a target does nothing.
  TMavaReferenceImage S(nullptr);
  S.View = FvPlan;
  QImage Q(500, 20, QImage::Format_RGB32);
  Q.fill(Qt::gray);
  S.SetPictureBytes(0, Encoded(Q, "JPG"));
  const auto Before = S.PictureBytes;
  EXPECT_FALSE(S.Resize(0.001));
  EXPECT_EQ(S.PictureBytes, Before);
  // Through the input box.
  Dialogs->InputAnswers.push_back({"250", ""});
  EXPECT_TRUE(S.ResizeDialog());
  EXPECT_EQ(S.PictureWidth, 250);
  EXPECT_EQ(S.PictureHeight, 10);
  ASSERT_EQ(Dialogs->Inputs.size(), 1u);
  EXPECT_EQ(Dialogs->Inputs[0].first, "Resize");
}

TEST(ReferenceImageEdit, CalibrationEntry) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  TMavaReferenceImage I(M.get());
  I.View = FvProfile;
  I.SetPictureBytes(0, Encoded(Quadrants(100, 50), "JPG"));
  I.ScaleX = I.ScaleY = 0.1;
  I.Origin = {30, 40, 2.0, 1.0};  // model (0, 0) lies at pixel (10, 50)
  EXPECT_NEAR(I.ModelToPixel(0, 0).X, 10.0, 1e-9);
  // The picked column's centre reads the value typed; the origin stays.
  ASSERT_TRUE(I.ApplyHorizontalScale(59, 12.25));
  EXPECT_NEAR(At(I, 59.5, 0).X, 12.25, 1e-9);
  EXPECT_NEAR(I.ModelToPixel(0, 0).X, 10.0, 1e-9);
  EXPECT_EQ(I.ScaleY, I.ScaleX);  // equal scale
  ASSERT_TRUE(I.ApplyVerticalScale(20, 3.0));
  EXPECT_NEAR(At(I, 0, 20.5).Y, 3.0, 1e-9);
  // On the origin's own pixel, or a value on the other side: refused.
  const double SX = I.ScaleX;
  Dialogs->Messages.clear();
  EXPECT_FALSE(I.ApplyHorizontalScale(10, 5.0));
  EXPECT_FALSE(I.ApplyHorizontalScale(40, -5.0));
  EXPECT_EQ(I.ScaleX, SX);
  EXPECT_EQ(Dialogs.Count(), 2u);
  // The calibration point typed in: the profile's x and z.
  Dialogs->InputAnswers.push_back({"4,5", "-1.25"});
  EXPECT_TRUE(I.OriginDialog());
  EXPECT_DOUBLE_EQ(I.Origin.X, 4.5);
  EXPECT_DOUBLE_EQ(I.Origin.Y, -1.25);
  ASSERT_FALSE(Dialogs->Inputs.empty());
  EXPECT_EQ(Dialogs->Inputs.back().second, (std::vector<std::string>{"X coordinate", "Z coordinate"}));
  EXPECT_TRUE(M->GetFileChanged());
}
