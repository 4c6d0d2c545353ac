// Reference images drawn by a real OpenGL context (Mesa under Xvfb): a body
// plan picture behind a hull square, seen from the front and from aft. The
// expected pixels come from the viewport's own projection of the model
// positions the calibration gives, so orientation and placement are checked
// against the mapping, not against earlier output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include "model/MavaReferenceImage.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "viewports/gui/MavaReferenceImageDraw.h"

namespace {

std::vector<std::uint8_t> Png(const QImage& Image) {
  QByteArray Data;
  QBuffer Out(&Data);
  Out.open(QIODevice::WriteOnly);
  Image.save(&Out, "PNG");
  return std::vector<std::uint8_t>(Data.begin(), Data.end());
}

// 40 x 20 pixels: red top-left, green top-right, blue bottom-left, yellow
// bottom-right, and a white column band in the middle of the top half.
QImage Picture() {
  QImage I(40, 20, QImage::Format_RGB32);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      I.setPixel(x, y, y < 10 ? (x < 20 ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) : (x < 20 ? qRgb(0, 0, 255) : qRgb(255, 255, 0)));
  return I;
}

QRgb At(const QImage& Frame, TMavaOpenGLViewport& V, const T3DCoordinate& P) {
  const T3DCoordinate W = V.Project(P);
  const double R = V.devicePixelRatioF();
  return Frame.pixel((int)(W.X * R), (int)(W.Y * R));
}

bool Near(QRgb A, QRgb B) {
  return std::abs(qRed(A) - qRed(B)) < 40 && std::abs(qGreen(A) - qGreen(B)) < 40 && std::abs(qBlue(A) - qBlue(B)) < 40;
}

struct TScene {
  TMavaOpenGLViewport V;
  TMavaReferenceImage Image{nullptr};
  TScene() {
    V.resize(200, 200);
    V.SetWallpaperMode(WmSolid);
    V.SetColor(MakeColor(0, 0, 0));
    V.OnRequestExtents = [](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
      Min = {-5, -3, 0};
      Max = {5, 3, 4};
    };
    Image.View = FvBodyplan;
    EXPECT_TRUE(Image.SetPictureBytes(3, Png(Picture())));
    Image.ScaleX = Image.ScaleY = 0.1;
    Image.Origin = {0, 19, -2.0, 0.5};  // the bottom-left pixel at y = -2, z = 0.5
    // A magenta hull square at x = 0 over the middle of the picture.
    V.OnRedraw = [this](TMavaOpenGLViewport& Vp, std::int32_t) {
      Vp.SetLighting(false);
      Vp.SetColor(255, 0, 255, 255);
      std::vector<TMavaOpenGLVertex> Square(4);
      Square[0].SetPosition(0, -0.4, 1.2);
      Square[1].SetPosition(0, 0.4, 1.2);
      Square[2].SetPosition(0, 0.4, 1.8);
      Square[3].SetPosition(0, -0.4, 1.8);
      Vp.DrawFill(GfTriangleFan, Square);
      DrawReferenceImage(Image, Vp, false);
    };
  }
  QImage Frame(TMavaView View) {
    V.SetView(View);
    V.ZoomExtents(true);
    V.show();
    QCoreApplication::processEvents();
    return V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  }
};

// The model point (x = 0) that pixel (px, py) of the picture shows.
T3DCoordinate Model(const TMavaReferenceImage& I, double PX, double PY) {
  const T2DCoordinate P = I.PixelToModel(PX, PY);
  return {0, P.X, P.Y};
}

}  // namespace

TEST(ReferenceImageGL, BehindTheHullFromFrontAndAft) {
  TScene S;
  for (TMavaView View : {VFront, VAft}) {
    SCOPED_TRACE(View == VFront ? "front" : "aft");
    const QImage F = S.Frame(View);
    ASSERT_FALSE(F.isNull());
    EXPECT_NE(S.Image.TextureId, -1);
    EXPECT_FALSE(S.Image.TextureBitmap);  // dropped after the upload
    // Each quadrant where the calibration puts it.
    EXPECT_TRUE(Near(At(F, S.V, Model(S.Image, 5, 3)), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(At(F, S.V, Model(S.Image, 35, 3)), qRgb(0, 255, 0)));
    EXPECT_TRUE(Near(At(F, S.V, Model(S.Image, 5, 16)), qRgb(0, 0, 255)));
    EXPECT_TRUE(Near(At(F, S.V, Model(S.Image, 35, 16)), qRgb(255, 255, 0)));
    // The hull hides the picture wherever they overlap: the picture lies
    // beyond the model as seen from the camera.
    EXPECT_TRUE(Near(At(F, S.V, {0, 0, 1.5}), qRgb(255, 0, 255)));
    // Outside the picture: the background.
    EXPECT_TRUE(Near(At(F, S.V, {0, 2.6, 3.5}), qRgb(0, 0, 0)));
  }
  // The picture reads mirrored on screen from aft: red is left of green
  // from one side and right of it from the other.
  const QImage Front = S.Frame(VFront);
  const double RedFront = S.V.Project(Model(S.Image, 5, 3)).X, GreenFront = S.V.Project(Model(S.Image, 35, 3)).X;
  S.Frame(VAft);
  const double RedAft = S.V.Project(Model(S.Image, 5, 3)).X, GreenAft = S.V.Project(Model(S.Image, 35, 3)).X;
  EXPECT_NE(RedFront < GreenFront, RedAft < GreenAft);
}

TEST(ReferenceImageGL, AtAFixedDepthOnlyOneSideSeesTheHull) {
  TScene S;
  S.Image.KeepInBack = false;
  S.Image.Distance = 3.0;  // in front of the hull square from +x, behind it from -x
  int HullSeen = 0;
  for (TMavaView View : {VFront, VAft}) {
    const QImage F = S.Frame(View);
    if (Near(At(F, S.V, {0, 0, 1.5}), qRgb(255, 0, 255))) ++HullSeen;
  }
  EXPECT_EQ(HullSeen, 1);
}

TEST(ReferenceImageGL, TransparentColourLetsTheBackgroundThrough) {
  TScene S;
  S.Image.SetTransparent(true);
  S.Image.SetTransparentColor(0x0000FF);  // red (0x00BBGGRR) becomes transparent
  S.Image.SetTolerance(10);
  const QImage F = S.Frame(VFront);
  EXPECT_TRUE(Near(At(F, S.V, Model(S.Image, 5, 3)), qRgb(0, 0, 0)));
  EXPECT_TRUE(Near(At(F, S.V, Model(S.Image, 35, 3)), qRgb(0, 255, 0)));
  // Half opacity blends over the black background.
  S.Image.SetTransparent(false);
  S.Image.SetAlpha(128);
  const QImage H = S.Frame(VFront);
  EXPECT_NEAR(qGreen(At(H, S.V, Model(S.Image, 35, 3))), 128, 12);
}
