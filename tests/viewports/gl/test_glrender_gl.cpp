// Frames, primitives, offscreen pictures and clipping planes of the OpenGL
// viewport under a real context (Mesa under Xvfb), checked on the pixels.
// The application is made by the environment of test_viewport_gl.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>

#include "support/RecordingDialogs.h"
#include "drawing/MavaOpenGLMesh.h"
#include "viewports/gui/MavaOpenGLViewport.h"

// fontconfig keeps its configuration until process exit, which the leak
// checker reports once text has been drawn. Weak, so that other test files
// may carry the same hook.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

QImage Shown(TMavaOpenGLViewport& V) {
  V.show();
  QCoreApplication::processEvents();
  return V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

// The pixels of Image that differ from Background.
int CountOther(const QImage& Image, QRgb Background, QRect Area = {}) {
  if (Area.isNull()) Area = Image.rect();
  int n = 0;
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x)
      if ((Image.pixel(x, y) & 0xFFFFFF) != (Background & 0xFFFFFF)) ++n;
  return n;
}

// The bounding box of the pixels that differ from Background.
QRect Ink(const QImage& Image, QRgb Background) {
  QRect r;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if ((Image.pixel(x, y) & 0xFFFFFF) != (Background & 0xFFFFFF)) r |= QRect(x, y, 1, 1);
  return r;
}

// A plan view of the box (0,0,0)-(10,4,3) on a black solid background.
void PlanOfBox(TMavaOpenGLViewport& V, int W = 200, int H = 100) {
  V.resize(W, H);
  V.OnRequestExtents = [](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    Min = {0, 0, 0};
    Max = {10, 4, 3};
  };
  V.SetWallpaperMode(WmSolid);
  V.SetColor(MakeColor(0, 0, 0));
  V.SetView(VTop);
  V.ZoomExtents(true);
}

// A flat unlit quad over x0..x1, y0..y1 at height Z.
void Quad(TMavaOpenGLViewport& V, double X0, double Y0, double X1, double Y1, double Z) {
  TMavaOpenGLTriangleMesh m;
  m.AddVertex({X0, Y0, Z}, {0, 0, 1});
  m.AddVertex({X1, Y0, Z}, {0, 0, 1});
  m.AddVertex({X1, Y1, Z}, {0, 0, 1});
  m.AddVertex({X0, Y1, Z}, {0, 0, 1});
  m.AddTriangle(0, 1, 2);
  m.AddTriangle(0, 2, 3);
  V.DrawTriangleMesh(m.Vertices, m.Indices);
}

QRgb At(const QImage& Image, TMavaOpenGLViewport& V, const T3DCoordinate& P, double Ratio = 1.0) {
  const T3DCoordinate w = V.Project(P);
  return Image.pixel(static_cast<int>(w.X * Ratio), static_cast<int>(w.Y * Ratio));
}

}  // namespace

TEST(OpenGLRendering, GradientOfALightColourAndItsHatch) {
  // RGB (250, 250, 250): 255 at the top, 205 at the bottom, hatch in 230.
  TMavaOpenGLViewport v;
  v.SetColor(MakeColor(250, 250, 250));
  v.OnRedraw = [](TMavaOpenGLViewport&, std::int32_t) {};
  const QImage image = Shown(v);
  int topMax = 0, bottomMin = 255, hatchRows = 0;
  for (int x = 0; x < image.width(); ++x) {
    topMax = std::max(topMax, qGray(image.pixel(x, 0)));
    bottomMin = std::min(bottomMin, qGray(image.pixel(x, image.height() - 1)));
  }
  EXPECT_NEAR(topMax, 255, 2);
  EXPECT_NEAR(bottomMin, 205, 2);
  // Near the middle the gradient is about 230 itself; near the top the
  // hatch shows as the darkest pixels at 230.
  for (int y = 2; y < 12; ++y) {
    int lo = 255;
    for (int x = 0; x < 40; ++x) lo = std::min(lo, qGray(image.pixel(x, y)));
    if (std::abs(lo - 230) <= 3) ++hatchRows;
  }
  EXPECT_GE(hatchRows, 8);
}

TEST(OpenGLRendering, OffscreenSizesBackgroundAndContent) {
  QWidget parent;
  parent.resize(500, 300);
  auto* v = new TMavaOpenGLViewport(&parent);
  PlanOfBox(*v, 400, 200);
  v->OnRedraw = [](TMavaOpenGLViewport& V, std::int32_t) {
    V.SetLighting(false);
    V.SetColor(255, 0, 0, 255);
    Quad(V, 4, 1, 6, 3, 1);
  };
  // Never shown: the picture comes from a context of the viewport's own.
  QImage image = v->RenderToBitmap(1000, 1000, ViewportColorNone);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1000, 500));
  EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0u);         // the viewport's colour, no gradient
  EXPECT_EQ(image.pixel(500, 250) & 0xFFFFFF, 0xFF0000u);  // the content in the middle
  // Shown, with a background of its own.
  parent.show();
  QCoreApplication::processEvents();
  image = v->RenderToBitmap(1000, 1000, MakeColor(0, 0, 255));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1000, 500));
  EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(500, 250) & 0xFFFFFF, 0xFF0000u);
  // Afterwards the viewport projects for the screen again.
  EXPECT_NEAR(v->Project({5, 2, 1}).X, 200, 1);

  TMavaOpenGLViewport alone;
  PlanOfBox(alone, 400, 200);
  image = alone.RenderToBitmap(1000, 1000, ViewportColorNone);
  EXPECT_EQ(image.size(), QSize(1000, 1000));
  EXPECT_TRUE(alone.RenderToBitmap(0, 100, ViewportColorNone).isNull());
}

TEST(OpenGLRendering, TextInEveryScriptDrawsGlyphs) {
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
      << "a CJK font (fonts-wqy-microhei) must be installed";
  TMavaOpenGLViewport v;
  PlanOfBox(v, 300, 100);
  std::string text;
  std::uint8_t alignment = 4;
  v.OnRedraw = [&](TMavaOpenGLViewport& V, std::int32_t) {
    V.SetColor(255, 255, 255, 255);
    V.DrawText({5, 2, 1}, text, alignment);
  };
  auto picture = [&](const std::string& Text) {
    text = Text;
    return v.RenderToBitmap(300, 100, ViewportColorNone);
  };
  QImage cjk1, cjk2;
  for (const char* sample : {"Station 12", "Ελληνικά", "水线面", "线面水"}) {
    SCOPED_TRACE(sample);
    const QImage image = picture(sample);
    const QRect ink = Ink(image, qRgb(0, 0, 0));
    ASSERT_FALSE(ink.isNull());
    EXPECT_GT(CountOther(image, qRgb(0, 0, 0)), 40);
    // Alignment 4: centred on the point (150, 50).
    EXPECT_NEAR(ink.center().x(), 150, 4);
    EXPECT_LT(ink.top(), 50);
    if (std::string(sample) == "水线面") cjk1 = image;
    if (std::string(sample) == "线面水") cjk2 = image;
  }
  // Real glyphs, not three equal "missing glyph" boxes: the orders differ.
  EXPECT_NE(cjk1, cjk2);

  // The baseline lies 0.3 text heights below the point with alignment 4, at
  // the point with alignment 5; top-left (0) hangs the text below the point.
  text = "HHH";
  const QRect middle = Ink(v.RenderToBitmap(300, 100, ViewportColorNone), qRgb(0, 0, 0));
  alignment = 5;
  const QRect baseline = Ink(v.RenderToBitmap(300, 100, ViewportColorNone), qRgb(0, 0, 0));
  EXPECT_NEAR(baseline.bottom(), 49, 1.5);
  EXPECT_GT(middle.bottom(), baseline.bottom());
  alignment = 0;
  const QRect topLeft = Ink(v.RenderToBitmap(300, 100, ViewportColorNone), qRgb(0, 0, 0));
  EXPECT_GE(topLeft.left(), 150);
  EXPECT_GE(topLeft.top(), 50);

  // An empty text draws nothing.
  EXPECT_EQ(CountOther(picture(""), qRgb(0, 0, 0)), 0);
}

TEST(OpenGLRendering, ClippingPlanesCutTheContentAndShowTheirOutline) {
  TMavaOpenGLViewport v;
  PlanOfBox(v, 400, 200);
  v.OnRedraw = [](TMavaOpenGLViewport& V, std::int32_t) {
    V.SetLighting(false);
    V.SetColor(255, 0, 0, 255);
    Quad(V, 0.5, 0.5, 9.5, 3.5, 1.5);
  };
  v.SetClippingEnabled(true);
  EXPECT_TRUE(v.GetClippingEnabled());
  EXPECT_DOUBLE_EQ(v.GetClippingPlane(1).D, 9.99);
  TMavaClippingPlanes planes = v.ClippingPlanes();
  planes.Planes[1] = {-1, 0, 0, 5};  // keep x <= 5
  v.SetClippingPlanes(planes);
  const TMavaClipBox box = v.GetClippingBox();
  EXPECT_TRUE(box.Active);
  EXPECT_DOUBLE_EQ(box.Max.X, 5.0);

  const QImage image = v.RenderToBitmap(400, 200, ViewportColorNone);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(At(image, v, {3, 2, 1.5}) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(At(image, v, {7, 2, 1.5}) & 0xFFFFFF, 0u);
  // The outline of plane 1 (x = 5) is a dotted green line; the handles are
  // green dots with a black ring.
  int green = 0;
  for (int y = 0; y < image.height(); ++y) {
    const int x = static_cast<int>(v.Project({5, 2, 1.5}).X);
    for (int dx = -2; dx <= 2; ++dx) {
      const QRgb p = image.pixel(x + dx, y);
      if (qGreen(p) > 120 && qRed(p) < 60 && qBlue(p) < 60) ++green;
    }
  }
  EXPECT_GT(green, 20);
  // Handle 5 sits on the top face, above the content and off every outline.
  EXPECT_EQ(At(image, v, v.GetClippingHandles()[5]) & 0xFFFFFF, 0x00FF00u);

  v.SetClippingEnabled(false);
  const QImage whole = v.RenderToBitmap(400, 200, ViewportColorNone);
  EXPECT_EQ(At(whole, v, {7, 2, 1.5}) & 0xFFFFFF, 0xFF0000u);
  // The planes survive switching off and on.
  v.SetClippingEnabled(true);
  EXPECT_DOUBLE_EQ(v.GetClippingPlane(1).D, 5.0);
}

TEST(OpenGLRendering, CoordinatePlanesFollowTheView) {
  TMavaOpenGLViewport v;
  PlanOfBox(v, 400, 200);
  v.OnRedraw = [](TMavaOpenGLViewport&, std::int32_t) {};
  v.SetShowAxis(true);
  QImage image = v.RenderToBitmap(400, 200, ViewportColorNone);
  // The plane z = 0 in (215, 105, 0) at alpha 50 over black; grid lines grey.
  const QRgb fill = At(image, v, {2.5, 2.5, 0});
  EXPECT_NEAR(qRed(fill), 215 * 50 / 255, 2);
  EXPECT_NEAR(qGreen(fill), 105 * 50 / 255, 2);
  EXPECT_EQ(qBlue(fill), 0);
  // Grid lines at every whole metre: x = 3 is a line, x = 3.5 is not.
  const int row = static_cast<int>(v.Project({0, 2.5, 0}).Y);
  const int x3 = static_cast<int>(std::lround(v.Project({3, 0, 0}).X));
  int greyAt3 = 0;
  for (int dx = -1; dx <= 1; ++dx) greyAt3 = std::max(greyAt3, qGreen(image.pixel(x3 + dx, row)));
  EXPECT_GT(greyAt3, 50);
  EXPECT_LT(qGreen(At(image, v, {3.5, 2.5, 0})), 25);

  // In perspective all three planes: blue of x = 0 and green of y = 0 show up.
  v.SetView(VPerspective);
  image = v.RenderToBitmap(400, 200, ViewportColorNone);
  bool blueish = false, greenish = false;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      const QRgb p = image.pixel(x, y);
      blueish = blueish || (qBlue(p) > qRed(p) + 10 && qBlue(p) > qGreen(p));
      greenish = greenish || (qGreen(p) > qRed(p) + 10 && qGreen(p) > qBlue(p) + 10);
    }
  EXPECT_TRUE(blueish);
  EXPECT_TRUE(greenish);
}

TEST(OpenGLRendering, PointsSymbolsAndVisibility) {
  TMavaOpenGLViewport v;
  PlanOfBox(v, 400, 200);
  bool visibleAbove = false, visibleBelow = true, wireVisible = false;
  v.OnRedraw = [&](TMavaOpenGLViewport& V, std::int32_t) {
    V.SetLighting(false);
    V.SetColor(0, 0, 255, 255);
    Quad(V, 6, 0.5, 9.5, 3.5, 1);
    visibleAbove = V.IsPointVisible({8, 2, 2});
    visibleBelow = V.IsPointVisible({8, 2, 0.5});
    V.DrawPoint({2, 2, 2}, 4, MakeColor(255, 255, 0), false);
    V.DrawCentreOfGravity({4, 2, 2}, "", 0, 8, 0, true, MakeColor(200, 100, 50));
  };
  const QImage image = v.RenderToBitmap(400, 200, ViewportColorNone);
  EXPECT_TRUE(visibleAbove);
  EXPECT_FALSE(visibleBelow);
  // The point: yellow in the middle, a black ring, nothing beyond.
  const T3DCoordinate p = v.Project({2, 2, 2});
  EXPECT_EQ(image.pixel(int(p.X), int(p.Y)) & 0xFFFFFF, 0xFFFF00u);
  const int yellow = CountOther(image, qRgb(0, 0, 0), QRect(int(p.X) - 10, int(p.Y) - 10, 21, 21));
  EXPECT_GE(yellow, 30);  // 6 x 6 dot
  EXPECT_LE(yellow, 40);
  // The centre of gravity at zoom 1 with size 8: radius 8; quadrant 0 (right
  // and up on screen) light, quadrant 1 dark, nothing beyond the radius.
  const T3DCoordinate g = v.Project({4, 2, 2});
  EXPECT_EQ(image.pixel(int(g.X) + 3, int(g.Y) - 3) & 0xFFFFFF, qRgb(227, 177, 152) & 0xFFFFFFu);
  EXPECT_EQ(image.pixel(int(g.X) - 3, int(g.Y) - 3) & 0xFFFFFF, qRgb(100, 50, 25) & 0xFFFFFFu);
  EXPECT_EQ(image.pixel(int(g.X) - 3, int(g.Y) + 3) & 0xFFFFFF, qRgb(227, 177, 152) & 0xFFFFFFu);
  EXPECT_EQ(image.pixel(int(g.X) + 11, int(g.Y)) & 0xFFFFFF, 0u);

  v.SetViewportMode(VmWireFrame);
  v.OnRedraw = [&](TMavaOpenGLViewport& V, std::int32_t) { wireVisible = V.IsPointVisible({8, 2, -5}); };
  v.RenderToBitmap(400, 200, ViewportColorNone);
  EXPECT_TRUE(wireVisible);
}

TEST(OpenGLRendering, LineStylesLeaveGapsAndQuadricsFill) {
  TMavaOpenGLViewport v;
  PlanOfBox(v, 400, 200);
  TMavaPenStyle style = FpSolid;
  v.OnRedraw = [&](TMavaOpenGLViewport& V, std::int32_t) {
    V.SetLighting(false);
    V.SetColor(255, 255, 255, 255);
    V.SetLineStyle(style);
    const T3DCoordinate line[2] = {{0.5, 2, 1}, {9.5, 2, 1}};
    V.DrawPrimitive(GpLines, line);
    V.SetLineStyle(FpSolid);
    V.SetColor(0, 255, 0, 255);
    V.DrawSphere({2, 1, 1}, 0.5, 16);
    V.DrawCylinder({7, 0.5, 1}, {9, 0.5, 1}, 0.3, 12, true);
  };
  const QImage solid = v.RenderToBitmap(400, 200, ViewportColorNone);
  const int row = static_cast<int>(v.Project({5, 2, 1}).Y);
  const QRect band(0, row - 1, 400, 3);
  const int solidCount = CountOther(solid, qRgb(0, 0, 0), band);
  style = FpDash;  // 12 on, 4 off
  const int dashCount = CountOther(v.RenderToBitmap(400, 200, ViewportColorNone), qRgb(0, 0, 0), band);
  style = FpDotSmall;  // 1 on, 3 off
  const int dotCount = CountOther(v.RenderToBitmap(400, 200, ViewportColorNone), qRgb(0, 0, 0), band);
  EXPECT_LT(dashCount, solidCount * 0.85);
  EXPECT_GT(dashCount, solidCount * 0.65);
  EXPECT_LT(dotCount, solidCount * 0.35);
  // Sphere and cylinder are lit solids over their centres.
  EXPECT_GT(qGreen(At(solid, v, {2, 1, 1.5})), 60);
  EXPECT_GT(qGreen(At(solid, v, {8, 0.5, 1.3})), 60);
  EXPECT_EQ(At(solid, v, {5, 0.5, 1}) & 0xFFFFFF, 0u);
}

TEST(OpenGLRendering, SavedImagesReadBackByAnotherDecoder) {
  // Debian's interpreter, which python3-pil serves (another python3 may come
  // first on the PATH).
  const QString python = QFile::exists("/usr/bin/python3") ? QString("/usr/bin/python3") : QString("python3");
  ASSERT_EQ(QProcess::execute(python, {"-c", "import PIL"}), 0) << "python3-pil (packages.txt) is not installed";
  TDialogRecorder dialogs;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TMavaOpenGLViewport v;
  PlanOfBox(v, 160, 80);
  v.SetColor(MakeColor(0, 0, 200));
  v.OnRedraw = [](TMavaOpenGLViewport& V, std::int32_t) {
    V.SetLighting(false);
    V.SetColor(255, 128, 0, 255);
    Quad(V, 0, 0, 5, 4, 1);
  };
  struct Case {
    const char* Given;
    const char* Written;
    int Tolerance;
  } cases[] = {{"a.BMP", "a.bmp", 0}, {"b.png", "b.png", 0}, {"c.tif", "c.jpg", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Given);
    std::string name = QDir(dir.path()).filePath(c.Given).toStdString();
    ASSERT_TRUE(v.SaveImage(name, false));
    EXPECT_EQ(name, QDir(dir.path()).filePath(c.Written).toStdString());
    QProcess pillow;
    pillow.start(python, {"-c",
                             "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
                             "print(im.size[0], im.size[1], *im.getpixel((20, 40)), *im.getpixel((140, 40)))",
                             QString::fromStdString(name)});
    ASSERT_TRUE(pillow.waitForFinished(20000));
    const QStringList f = QString::fromUtf8(pillow.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(f.size(), 8) << pillow.readAllStandardError().toStdString();
    EXPECT_EQ(f[0].toInt(), 160);
    EXPECT_EQ(f[1].toInt(), 80);
    // Left half orange content, right half the blue background.
    EXPECT_NEAR(f[2].toInt(), 255, c.Tolerance);
    EXPECT_NEAR(f[3].toInt(), 128, c.Tolerance);
    EXPECT_NEAR(f[4].toInt(), 0, c.Tolerance);
    EXPECT_NEAR(f[5].toInt(), 0, c.Tolerance);
    EXPECT_NEAR(f[6].toInt(), 0, c.Tolerance);
    EXPECT_NEAR(f[7].toInt(), 200, c.Tolerance);
  }
  EXPECT_EQ(dialogs.Count(), 0u);

  // A rewritten name that exists is only replaced when the user agrees.
  std::string name = QDir(dir.path()).filePath("c.jpeg").toStdString();
  dialogs.Answer(mrNo);
  EXPECT_FALSE(v.SaveImage(name, false));
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_NE(dialogs.Messages()[0].Text.find("c.jpg"), std::string::npos);
  // A folder that does not exist: failure, told, no success.
  name = QDir(dir.path()).filePath("missing/d.png").toStdString();
  EXPECT_FALSE(v.SaveImage(name, false));
  EXPECT_EQ(dialogs.Messages().back().Kind, mtError);
}
