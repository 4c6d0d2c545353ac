// The background-images window's rules without a window: the preview's
// zoom and pan, the panel-picture mapping, the Edit tab's crop and handles,
// the preview picture and the enabled states.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <set>

#include "drawing/MavaBitmapTools.h"
#include "model/MavaReferenceImage.h"
#include "viewports/MavaBackgroundImagesLogic.h"

using namespace MavaBackgroundImages;

TEST(BackgroundImagesPreview, ZoomStepsAndLimits) {
  const struct {
    int Zoom, Step;
  } Steps[] = {{5, 10}, {99, 10}, {100, 20}, {199, 20}, {200, 25}, {399, 25}, {400, 50}, {499, 50}, {500, 100}, {1000, 100}};
  for (const auto& S : Steps) EXPECT_EQ(ZoomStep(S.Zoom), S.Step) << S.Zoom;

  TPreviewGeometry G{800, 600, 400, 300, 100, 0, 0};
  // Out from 100 by its step of 20, then by 10, then held at 5.
  std::vector<int> Seen;
  while (G.ZoomAboutCentre(false)) Seen.push_back(G.Zoom);
  EXPECT_EQ(Seen, (std::vector<int>{80, 70, 60, 50, 40, 30, 20, 10, 5}));
  EXPECT_FALSE(G.ZoomAboutCentre(false));
  EXPECT_EQ(G.Zoom, 5);
  // In to the top: 1000 is reached exactly and held.
  G.Zoom = 950;
  EXPECT_TRUE(G.ZoomAboutCentre(true));
  EXPECT_EQ(G.Zoom, 1000);
  EXPECT_FALSE(G.ZoomAboutCentre(true));
}

TEST(BackgroundImagesPreview, WheelKeepsThePixelUnderTheMouse) {
  TPreviewGeometry G{400, 300, 1000, 800, 100, 0, 0};
  const TMavaIntPoint Before = G.PanelToImage(330, 70);
  ASSERT_TRUE(G.ZoomAbout(330, 70, true));
  EXPECT_EQ(G.Zoom, 120);
  const TMavaIntPoint After = G.PanelToImage(330, 70);
  EXPECT_NEAR(After.X, Before.X, 1);
  EXPECT_NEAR(After.Y, Before.Y, 1);
  // Zoomed out until the whole picture fits: centred again.
  while (G.ZoomAbout(10, 10, false) && G.Zoom > 30) {
  }
  EXPECT_LE(G.Zoom * 1000 / 100, 400);
  EXPECT_EQ(G.PanX, 0);
  EXPECT_EQ(G.PanY, 0);
}

TEST(BackgroundImagesPreview, FitZoomNeverZero) {
  const struct {
    int PW, PH, W, H, Fit;
  } Cases[] = {
      {800, 600, 400, 200, 200},   // width decides
      {800, 600, 200, 400, 150},   // height decides
      {0, 0, 400, 300, 5},         // panel not laid out yet
      {100, 500, 20000, 10, 5},    // a picture 200 times wider than the panel
      {800, 600, 2, 2, 1000},      // a tiny picture stops at the upper limit
      {800, 600, 0, 0, 100},       // no picture
  };
  for (const auto& C : Cases) {
    TPreviewGeometry G{C.PW, C.PH, C.W, C.H, 100, 0, 0};
    EXPECT_EQ(G.FitZoom(), C.Fit) << C.PW << "x" << C.PH << " " << C.W << "x" << C.H;
    G.Zoom = G.FitZoom();
    // Mapping works at that zoom (it divided by zero before).
    const TMavaIntPoint P = G.PanelToImage(C.PW / 2, C.PH / 2);
    if (G.HasPicture()) {
      EXPECT_NEAR(P.X, C.W / 2, 100.0 / G.Zoom + 1);
    }
  }
}

TEST(BackgroundImagesPreview, RectAndMappingsAreInverse) {
  TPreviewGeometry G{500, 400, 200, 100, 250, 30, -20};
  const TRect R = G.ImageRect();
  EXPECT_EQ(R.Right - R.Left, 500);
  EXPECT_EQ(R.Bottom - R.Top, 250);
  EXPECT_EQ((R.Left + R.Right) / 2, 250 + 30);
  EXPECT_EQ((R.Top + R.Bottom) / 2, 200 - 20);
  for (int x : {0, 17, 199})
    for (int y : {0, 50, 99}) {
      // The panel point of a pixel's centre lies in that pixel.
      const TMavaIntPoint Q = G.ImageToPanel(x + 0.5, y + 0.5);
      const TMavaIntPoint P = G.PanelToImage(Q.X, Q.Y);
      EXPECT_EQ(P.X, x);
      EXPECT_EQ(P.Y, y);
    }
  const TMavaIntPoint C = G.ClampedPanelToImage(-1000, 5000);
  EXPECT_EQ(C.X, 0);
  EXPECT_EQ(C.Y, 99);
  // The marker at 96 pixels per inch: half-size 4 at up to 100 %, grown by
  // the square root of the zoom above (c = 158 at 250 %: e = 6).
  G.Zoom = 100;
  TRect M = G.OriginMarkerRect(10, 10, 96);
  EXPECT_EQ(M.Right - M.Left, 7);
  G.Zoom = 250;
  M = G.OriginMarkerRect(10, 10, 96);
  EXPECT_EQ(M.Right - M.Left, 11);
  EXPECT_EQ(MarkerFontSize(8), 8);
  EXPECT_EQ(MarkerFontSize(100), 10);
  EXPECT_EQ(MarkerFontSize(1000), 13);
}

TEST(BackgroundImagesEditTab, CropStartsOnlyAfterMovementAndRightClickRemovesIt) {
  TEditTabMouse E;
  E.ResetAlignment(200, 100);
  EXPECT_EQ(E.AlignP1.X, 20);
  EXPECT_EQ(E.AlignP1.Y, 90);
  EXPECT_EQ(E.AlignP2.X, 180);
  E.Press({50, 20}, 4);
  EXPECT_FALSE(E.Drag({53, 23}));  // within 3 pixels: nothing yet
  EXPECT_FALSE(E.HasCrop());
  EXPECT_TRUE(E.Drag({40, 60}));
  EXPECT_EQ(E.Mode, MmCrop);
  ASSERT_TRUE(E.HasCrop());
  EXPECT_EQ(E.CropRect.Left, 40);
  EXPECT_EQ(E.CropRect.Top, 20);
  EXPECT_EQ(E.CropRect.Right, 51);
  EXPECT_EQ(E.CropRect.Bottom, 61);
  E.Release();
  EXPECT_FALSE(E.RightRelease(true));
  EXPECT_TRUE(E.HasCrop());
  EXPECT_TRUE(E.RightRelease(false));
  EXPECT_FALSE(E.HasCrop());
  // A press without a drag leaves no rectangle.
  E.Press({10, 10}, 4);
  E.Release();
  EXPECT_FALSE(E.HasCrop());
}

TEST(BackgroundImagesEditTab, HandlesAndAlignAngle) {
  TEditTabMouse E;
  E.ResetAlignment(200, 100);
  E.Press({23, 87}, 4);  // within 4 of the first handle
  EXPECT_EQ(E.Mode, MmAlignFirst);
  EXPECT_TRUE(E.Drag({20, 50}));
  E.Release();
  // P1 (20, 50), P2 (180, 90): the line falls by 40 over 160 (rows grow
  // downwards), so the picture turns by -atan(40 / 160).
  EXPECT_TRUE(E.CanAlign());
  EXPECT_NEAR(E.AlignAngle(), -std::atan(40.0 / 160.0) * 180 / M_PI, 1e-12);
  // Sharing y or x disables Align.
  E.Press({180, 90}, 4);
  EXPECT_EQ(E.Mode, MmAlignSecond);
  E.Drag({150, 50});
  EXPECT_FALSE(E.CanAlign());
  E.Drag({20, 70});
  EXPECT_FALSE(E.CanAlign());
  E.Drag({21, 71});
  EXPECT_TRUE(E.CanAlign());
}

TEST(BackgroundImagesControls, EnablingTable) {
  // No image: only Import, Open, Screenshot and a clipboard Paste.
  TControlInput None;
  None.ClipboardPicture = true;
  TControlStates S = ControlStates(None);
  EXPECT_TRUE(S.Import && S.Open && S.Screenshot && S.Paste);
  EXPECT_FALSE(S.Export || S.NameEdit || S.ViewBox || S.BlendEdit || S.PictureActions || S.Transparent ||
               S.TranspColor || S.Checkbox || S.Tolerance || S.NonTransparentColor || S.Crop || S.Align ||
               S.ZoomExtents || S.ZoomNormal || S.ZoomIn || S.ZoomOut || S.Gallery || S.ImageContext ||
               S.View3DContext || S.GrayPixelsOnly);
  None.ClipboardPicture = false;
  EXPECT_FALSE(ControlStates(None).Paste);

  TControlInput I;
  I.HasImage = true;
  I.PictureEmpty = false;
  I.NumberOfImages = 1;
  S = ControlStates(I);
  EXPECT_TRUE(S.Export && S.PictureActions && S.Transparent && S.ZoomIn && S.ZoomOut && S.ImageContext &&
              S.View3DContext);
  EXPECT_FALSE(S.TranspColor || S.Checkbox || S.Tolerance || S.ZoomNormal || S.ZoomExtents || S.Crop);
  // Keyed transparency opens its colour, tolerance and override box.
  I.HasTransparency = true;
  S = ControlStates(I);
  EXPECT_TRUE(S.TranspColor && S.Tolerance && S.Checkbox);
  EXPECT_FALSE(S.NonTransparentColor);
  I.OverrideChecked = true;
  EXPECT_TRUE(ControlStates(I).NonTransparentColor && ControlStates(I).GrayPixelsOnly);
  // A PNG with transparent pixels: no keyed transparency, but the override.
  I.IsPng = true;
  S = ControlStates(I);
  EXPECT_FALSE(S.Transparent || S.TranspColor || S.Tolerance);
  EXPECT_TRUE(S.NonTransparentColor);
  // Zoom limits and fit.
  I.Zoom = 1000;
  I.FitZoom = 40;
  S = ControlStates(I);
  EXPECT_FALSE(S.ZoomIn);
  EXPECT_TRUE(S.ZoomOut && S.ZoomNormal && S.ZoomExtents);
  I.Zoom = 5;
  EXPECT_FALSE(ControlStates(I).ZoomOut);
  // The Edit context only with the 2D page; the scale picks checked by mode.
  I.On2DPage = false;
  I.Mode = MmVerticalScale;
  S = ControlStates(I);
  EXPECT_FALSE(S.ImageContext);
  EXPECT_TRUE(S.View3DContext && S.ScaleYChecked);
  EXPECT_FALSE(S.ScaleXChecked);
}

TEST(BackgroundImagesPreview, PictureShowsTransparencyOverTheCheckerboard) {
  TMavaReferenceImage I(nullptr);
  QImage P(32, 16, QImage::Format_RGB32);
  P.fill(qRgb(255, 0, 0));
  for (int x = 16; x < 32; ++x)
    for (int y = 0; y < 16; ++y) P.setPixel(x, y, qRgb(0, 0, 255));
  QByteArray Data;
  QBuffer Out(&Data);
  Out.open(QIODevice::WriteOnly);
  P.save(&Out, "BMP");
  ASSERT_TRUE(I.SetPictureBytes(2, std::vector<std::uint8_t>(Data.begin(), Data.end())));

  QImage Plain = BuildPreviewPicture(I, 8);
  ASSERT_EQ(Plain.size(), QSize(32, 16));
  EXPECT_EQ(Plain.pixel(2, 2) & 0xFFFFFF, 0xFF0000u);

  // Blue made transparent: the checkerboard shows there, white and silver.
  I.SetTransparentColor(0xFF0000);  // 0x00BBGGRR: blue
  I.SetTransparent(true);
  I.SetTolerance(5);
  QImage Keyed = BuildPreviewPicture(I, 8);
  EXPECT_EQ(Keyed.pixel(2, 2) & 0xFFFFFF, 0xFF0000u);
  std::set<unsigned> Seen;
  for (int x = 16; x < 32; ++x) Seen.insert(Keyed.pixel(x, 1) & 0xFFFFFF);
  EXPECT_EQ(Seen, (std::set<unsigned>{0xFFFFFFu, 0xC0C0C0u}));
  EXPECT_TRUE(BuildPreviewPicture(TMavaReferenceImage(nullptr), 8).isNull());
}

// The preview keys each pixel as the texture does: the one-pass preview
// agrees with MakeTransparent followed by laying the result on the
// checkerboard, over the feathered band, grey pixels and the override.
TEST(BackgroundImagesPreview, KeyingAgreesWithTheTextureTool) {
  // The small picture is built in one band, the large one in several.
  for (const QSize Size : {QSize(64, 48), QSize(700, 500)}) {
  const int PW = Size.width(), PH = Size.height();
  QImage P(PW, PH, QImage::Format_RGB32);
  for (int y = 0; y < PH; ++y)
    for (int x = 0; x < PW; ++x)
      P.setPixel(x, y, (x + y) % 7 == 0 ? qRgb(120 + y % 100, 120 + y % 100, 118 + y % 100) : qRgb(200 + x % 64 / 2, 210 + y % 48 / 2, 190 + (x * y) % 60));
  QByteArray Data;
  QBuffer Out(&Data);
  Out.open(QIODevice::WriteOnly);
  P.save(&Out, "BMP");
  const struct {
    int Tolerance, Alpha;
    std::int32_t Override;
    bool GreyOnly;
  } Cases[] = {{30, 255, -1, false}, {20, 180, -1, false}, {40, 200, 0x0000FF, false}, {10, 255, 0x00FF00, true}, {80, 90, -1, false}};
  for (const auto& C : Cases) {
    TMavaReferenceImage I(nullptr);
    ASSERT_TRUE(I.SetPictureBytes(2, std::vector<std::uint8_t>(Data.begin(), Data.end())));
    I.SetTransparentColor(0xDCE6D2);  // near the picture's own colours
    I.SetTransparent(true);
    I.SetTolerance(C.Tolerance);
    I.SetAlpha(C.Alpha);
    I.SetOverrideColor(C.Override);
    I.SetGrayPixelsOnly(C.GreyOnly);
    TMavaBitmap Work;
    Work.Image = I.PictureImage().convertToFormat(QImage::Format_ARGB32);
    TMavaBitmapTools::MakeTransparent(Work, I.TransparentColor, (std::uint8_t)I.Tolerance, 75, (TColor)I.OverrideColor,
                                      (std::uint8_t)I.Alpha, I.GrayPixelsOnly, (std::uint8_t)I.Alpha);
    const QImage Got = BuildPreviewPicture(I, 8);
    int Worst = 0, Feathered = 0;
    for (int y = 0; y < PH; ++y)
      for (int x = 0; x < PW; ++x) {
        const QRgb W = Work.Image.pixel(x, y);
        const double A = qAlpha(W) / 255.0;
        if (qAlpha(W) > 0 && qAlpha(W) < 255) ++Feathered;
        const int Back = (((x / 8) + (y / 8)) % 2) ? 0xC0 : 0xFF;
        const QRgb G = Got.pixel(x, y);
        const int E[3] = {int(std::lround(qRed(W) * A + Back * (1 - A))), int(std::lround(qGreen(W) * A + Back * (1 - A))),
                          int(std::lround(qBlue(W) * A + Back * (1 - A)))};
        Worst = std::max({Worst, std::abs(qRed(G) - E[0]), std::abs(qGreen(G) - E[1]), std::abs(qBlue(G) - E[2])});
      }
    EXPECT_LE(Worst, 1) << PW << " " << C.Tolerance << " " << C.Alpha;
    EXPECT_GT(Feathered, 0);
  }
  }
}
