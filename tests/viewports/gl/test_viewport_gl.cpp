// The OpenGL viewport under a real context (Mesa under Xvfb): frames are
// read back and checked pixel by pixel.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <QApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QScrollBar>
#include <QThread>
#include <QWindow>

#include <cmath>
#include <memory>

#include "drawing/MavaOpenGLMesh.h"
#include "viewports/gui/MavaOpenGLSetup.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "viewports/gui/MavaTexture.h"

namespace {

// The application (and with it the GL driver) lives for the whole run: a
// driver unloaded before exit leaves allocations the leak checker cannot
// place. Everything runs at two device pixels per logical pixel, as on a
// high-DPI screen, so the frames, read-backs and picks are checked where
// logical and device pixels differ. The tests need no session bus; without an address libdbus tries to
// start one and keeps its error until exit, so they get one that is absent.
class TGLEnvironment : public testing::Environment {
public:
  void SetUp() override {
    if (QCoreApplication::instance() != nullptr) return;
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
      qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
    SetupOpenGLDefaults();
    static int argc = 1;
    static char name[] = "test_viewports_gl";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
};
const testing::Environment* const GLEnvironment = testing::AddGlobalTestEnvironment(new TGLEnvironment);

QImage Frame(TMavaOpenGLViewport& V) {
  V.show();
  QCoreApplication::processEvents();
  return V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

bool IsGrey(QRgb P) { return qRed(P) == qGreen(P) && qGreen(P) == qBlue(P); }

// The brightest and the darkest grey of a pixel row.
std::pair<int, int> RowRange(const QImage& Image, int Row, int From, int To) {
  int lo = 255, hi = 0;
  for (int x = From; x < To; ++x) {
    lo = std::min(lo, qGray(Image.pixel(x, Row)));
    hi = std::max(hi, qGray(Image.pixel(x, Row)));
  }
  return {lo, hi};
}

// A square of side 2 at height Z, centred on (0, Y), facing up.
TMavaOpenGLTriangleMesh Square(double Y, double Z) {
  TMavaOpenGLTriangleMesh m;
  m.AddVertex({-1, Y - 1, Z}, {0, 0, 1});
  m.AddVertex({1, Y - 1, Z}, {0, 0, 1});
  m.AddVertex({1, Y + 1, Z}, {0, 0, 1});
  m.AddVertex({-1, Y + 1, Z}, {0, 0, 1});
  m.AddTriangle(0, 1, 2);
  m.AddTriangle(0, 2, 3);
  return m;
}

// A plan view of the box (-4,-4,0)-(4,4,2) in a 200 x 200 viewport, drawing
// unlit meshes in plain colours.
void PlanView(TMavaOpenGLViewport& V) {
  V.resize(200, 200);
  V.OnRequestExtents = [](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    Min = {-4, -4, 0};
    Max = {4, 4, 2};
  };
  V.SetWallpaperMode(WmSolid);
  V.SetColor(MakeColor(0, 0, 0));
  V.SetView(VTop);
  V.ZoomExtents(true);
}

}  // namespace

TEST(OpenGLViewport, WithoutSceneDrawsThePlaceholderOverTheGradient) {
  TMavaOpenGLViewport v;
  EXPECT_EQ(v.size(), QSize(100, 100));
  EXPECT_EQ(v.Color(), MakeColor(80, 80, 80));
  const QImage image = Frame(v);
  EXPECT_EQ(v.devicePixelRatio(), 2);
  ASSERT_EQ(image.size(), QSize(100, 100) * v.devicePixelRatio());
  EXPECT_FALSE(v.VersionText().empty());
  EXPECT_GE(v.GLVersion(), 1.0);

  // The red box fills the middle, shaded by the lights.
  const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
  EXPECT_GT(qRed(middle), 100);
  EXPECT_LT(qGreen(middle), qRed(middle) / 2);
  EXPECT_LT(qBlue(middle), qRed(middle) / 2);
  // Around it a grey gradient from 80 + 25 at the top to 80 - 25 at the
  // bottom, crossed by hatch lines in the base colour 80.
  const auto top = RowRange(image, 1, 0, 15), bottom = RowRange(image, image.height() - 2, 0, 15);
  EXPECT_NEAR(top.second, 105, 2);
  EXPECT_NEAR(bottom.first, 55, 2);
  EXPECT_NEAR(top.first, 80, 12);
  EXPECT_NEAR(bottom.second, 80, 12);
  for (int y = 0; y < 10; ++y) EXPECT_TRUE(IsGrey(image.pixel(y, y))) << y;
}

TEST(OpenGLViewport, GradientClampsTheBaseColourAndSolidFillsPlain) {
  // RGB (10, 10, 10): clamped to 25, so 50 at the top and 0 at the bottom.
  TMavaOpenGLViewport v;
  v.SetColor(MakeColor(10, 10, 10));
  v.OnRedraw = [](TMavaOpenGLViewport&, std::int32_t) {};
  QImage image = Frame(v);
  EXPECT_NEAR(RowRange(image, 0, 0, 20).second, 50, 2);
  EXPECT_NEAR(RowRange(image, image.height() - 1, 0, 20).first, 0, 2);

  v.SetWallpaperMode(WmSolid);
  image = Frame(v);
  EXPECT_EQ(RowRange(image, 0, 0, image.width()), std::make_pair(10, 10));
  EXPECT_EQ(RowRange(image, image.height() - 1, 0, image.width()), std::make_pair(10, 10));
}

TEST(OpenGLViewport, DrawsMeshesWhereProjectPutsThemAndPicksTheirDepth) {
  TMavaOpenGLViewport v;
  PlanView(v);
  TMavaOpenGLTriangleMesh port = Square(2, 1), starboard = Square(2, 1);
  starboard.Mirror();
  TMavaOpenGLTriangleMesh bad = Square(-2, 1);
  bad.Indices[4] = 99;  // names no vertex: the viewport must not read past the array
  v.OnRedraw = [&](TMavaOpenGLViewport& V, std::int32_t) {
    V.SetLighting(false);
    V.SetColor(0, 255, 0, 255);
    port.DrawIndexed(V);
    V.SetColor(0, 0, 255, 255);
    starboard.DrawIndexed(V);
    V.SetColor(255, 0, 0, 255);
    V.DrawTriangleMesh(bad.Vertices, bad.Indices);
  };
  const QImage image = Frame(v);
  const double ratio = v.devicePixelRatio();
  auto pixel = [&](const T3DCoordinate& P) {
    const T3DCoordinate w = v.Project(P);
    return image.pixel(static_cast<int>(w.X * ratio), static_cast<int>(w.Y * ratio));
  };
  // y = +2 lies above the centre on screen in a plan view, its mirror below.
  EXPECT_LT(v.Project({0, 2, 1}).Y, 100);
  EXPECT_EQ(pixel({0, 2, 1}), qRgb(0, 255, 0));
  EXPECT_EQ(pixel({0, -2, 1}), qRgb(0, 0, 255));
  EXPECT_EQ(pixel({3, 0, 1}), qRgb(0, 0, 0));
  // Both squares cover their mirrored outline: the corners 0.8 in.
  EXPECT_EQ(pixel({0.8, 2.8, 1}), qRgb(0, 255, 0));
  EXPECT_EQ(pixel({-0.8, -2.8, 1}), qRgb(0, 0, 255));

  // The point under the cursor lies on the square (z = 1), the pick ray
  // passes through it from above.
  const TMavaIntPoint p = v.ProjectToPixel({0.5, 2.5, 1});
  const T3DCoordinate hit = v.PointUnderCursor(p.X, p.Y);
  EXPECT_NEAR(hit.Z, 1.0, 1e-3);
  EXPECT_NEAR(hit.X, 0.5, 0.05);
  EXPECT_NEAR(hit.Y, 2.5, 0.05);
  T3DCoordinate n, f;
  v.PickRay(p.X, p.Y, n, f);
  EXPECT_GT(n.Z, 1.0);
  EXPECT_LT(f.Z, 1.0);
}

TEST(OpenGLViewport, CameraMatricesMatchTheOnesOpenGLBuilds) {
  TMavaOpenGLViewport v;
  v.resize(240, 160);
  v.OnRequestExtents = [](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    Min = {-3, -1, 0};
    Max = {7, 2, 4};
  };
  v.ZoomExtents(true);
  for (TMavaView view : {VPerspective, VFront, VLeft, VTop}) {
    SCOPED_TRACE(static_cast<int>(view));
    v.SetView(view);
    v.SetAutoFit(false);
    Frame(v);
    const TMavaOpenGLCamera& c = v.Camera();
    v.makeCurrent();
    // The projection step by step through OpenGL and GLU themselves.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    double n, f;
    c.NearFar(n, f);
    if (view == VPerspective) {
      gluPerspective(60.0, 240.0 / 160.0, n, f);
    } else {
      double l, r, b, t;
      c.OrthoBounds(240.0 / 160.0, l, r, b, t);
      glOrtho(l, r, b, t, n, f);
    }
    GLdouble projection[16], modelview[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(c.Eye().X, c.Eye().Y, c.Eye().Z, c.Centre.X, c.Centre.Y, c.Centre.Z, c.Up().X, c.Up().Y, c.Up().Z);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    v.doneCurrent();
    for (int k = 0; k < 16; ++k) {
      EXPECT_NEAR(c.ProjectionMatrix()[k], projection[k], 1e-6 * std::max(1.0, std::fabs(projection[k]))) << k;
      EXPECT_NEAR(c.ModelviewMatrix()[k], modelview[k], 1e-5 * std::max(1.0, std::fabs(modelview[k]))) << k;
    }
  }
}

TEST(OpenGLViewport, ViewChangesAndTheZoomHistory) {
  TMavaOpenGLViewport v;
  int changes = 0;
  v.OnChangeViewType = [&](TMavaOpenGLViewport&) { ++changes; };
  v.OnRequestExtents = [](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    Min = {0, 0, 0};
    Max = {10, 4, 3};
  };
  v.ZoomExtents(true);
  Frame(v);
  const T3DCoordinate eye = v.Camera().Eye();

  // Angle moved by 0.00005 since the record: zoom and pan only.
  v.PushZoomHistory();
  v.SetAngle(20.00005);
  v.SetZoom(3);
  v.SetPan({15, -4});
  v.ZoomHistory().Previous();
  EXPECT_EQ(v.Angle(), 20.00005);
  EXPECT_EQ(v.Zoom(), 1.0);
  EXPECT_EQ(v.Pan().X, 0);
  EXPECT_EQ(v.ZoomHistory().Count(), 0);

  // Angle moved further: angle, elevation and the eye come back.
  v.SetAngle(20);
  v.PushZoomHistory();
  v.SetAngle(70);
  v.SetElevation(-5);
  v.ZoomIn();
  v.ZoomHistory().Previous();
  EXPECT_EQ(v.Angle(), 20.0);
  EXPECT_EQ(v.Elevation(), 20.0);
  EXPECT_NEAR(Distance3D(v.Camera().Eye(), eye), 0.0, 1e-12);
  EXPECT_EQ(v.Zoom(), 1.0);
  v.ZoomHistory().Previous();  // empty: nothing changes
  EXPECT_EQ(v.Zoom(), 1.0);

  // Setting the view it has changes nothing; another view resets zoom, pan
  // and the history and frames the content again.
  v.SetZoom(2);
  v.PushZoomHistory();
  v.SetView(VPerspective);
  EXPECT_EQ(v.Zoom(), 2.0);
  EXPECT_EQ(v.ZoomHistory().Count(), 1);
  EXPECT_EQ(changes, 0);
  v.SetView(VTop);
  EXPECT_EQ(v.Zoom(), 1.0);
  EXPECT_EQ(v.ZoomHistory().Count(), 0);
  EXPECT_EQ(changes, 1);
  EXPECT_NEAR(v.Camera().Eye().Z, 1.5 + 1.5, 1e-12);
  // In a plan view the history keeps the angles whatever they are.
  v.PushZoomHistory();
  v.SetAngle(45);
  v.ZoomHistory().Previous();
  EXPECT_EQ(v.Angle(), 45.0);
}

TEST(OpenGLTexture, UploadsOnceAndPicksTheTargetBySize) {
  TMavaTexture empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(empty.IsPowerOfTwo());
  struct TCase {
    int W, H;
    bool PowerOfTwo;
  };
  for (const TCase& t : {TCase{256, 256, true}, TCase{1, 1, true}, TCase{512, 256, false}, TCase{300, 300, false},
                         TCase{300, 200, false}}) {
    TMavaTexture texture;
    QImage image(t.W, t.H, QImage::Format_RGB32);
    image.fill(Qt::white);
    texture.SetBitmap(image);
    EXPECT_EQ(texture.IsPowerOfTwo(), t.PowerOfTwo) << t.W << " x " << t.H;
  }

  TMavaOpenGLViewport v;
  Frame(v);
  v.makeCurrent();
  {
    // A 256 x 256 picture: a mipmapped 2D texture.
    TMavaTexture zebra;
    zebra.Bind();  // without a picture: nothing, no name
    EXPECT_EQ(zebra.TextureName(), 0u);
    ASSERT_TRUE(zebra.LoadFromResource("zebra"));
    EXPECT_FALSE(zebra.LoadFromResource("no such texture"));
    EXPECT_FALSE(zebra.IsEmpty());
    zebra.Bind();
    ASSERT_NE(zebra.TextureName(), 0u);
    GLint bound = 0, filter = 0, level1 = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), zebra.TextureName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    EXPECT_EQ(level1, 128);
    // The picture went up flipped: its top row (x = 0 is a black stripe) is
    // OpenGL's last row; stripes run top to bottom, so every row agrees.
    std::vector<unsigned char> pixels(256 * 256 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[3 * 16], 255);

    // A second bind uploads nothing: a pixel written into the texture stays.
    const unsigned char red[3] = {255, 0, 0};
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, red);
    zebra.Bind();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    // A new picture goes up on the next bind.
    QImage green(256, 256, QImage::Format_RGB32);
    green.fill(Qt::green);
    zebra.SetBitmap(green);
    zebra.Bind();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels[1], 255);

    const GLuint name = zebra.TextureName();
    zebra.Clear();
    EXPECT_EQ(zebra.TextureName(), 0u);
    EXPECT_FALSE(glIsTexture(name));
  }
  {
    // 300 x 200: a rectangle texture without mipmaps.
    TMavaTexture plate;
    QImage image(300, 200, QImage::Format_RGB888);
    image.fill(Qt::blue);
    plate.SetBitmap(image);
    plate.Bind();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_RECTANGLE));
    GLint bound = 0, width = 0, filter = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), plate.TextureName());
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 300);
    glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    glDisable(GL_TEXTURE_RECTANGLE);
  }
  v.doneCurrent();
}

TEST(OpenGLViewport, ScrollBarsFollowAngleAndElevation) {
  TMavaOpenGLViewport v;
  QScrollBar horizontal(Qt::Horizontal), vertical(Qt::Vertical);
  v.SetHorScrollbar(nullptr);  // ignored
  EXPECT_EQ(v.HorScrollbar(), nullptr);
  v.SetHorScrollbar(&horizontal);
  v.SetVertScrollbar(&vertical);
  EXPECT_EQ(horizontal.minimum(), -180);
  EXPECT_EQ(horizontal.maximum(), 180);
  EXPECT_EQ(horizontal.value(), 20);
  v.SetAngle(33.4);
  EXPECT_EQ(horizontal.value(), 33);
  EXPECT_EQ(v.Angle(), 33.4);  // the bar's rounded echo does not round the angle
  vertical.setValue(-45);
  EXPECT_EQ(v.Elevation(), -45.0);
  // Shown only in perspective.
  v.SetView(VTop);
  EXPECT_TRUE(horizontal.isHidden());
  EXPECT_TRUE(vertical.isHidden());
  v.SetView(VPerspective);
  EXPECT_FALSE(horizontal.isHidden());
  v.SetVertScrollbar(nullptr);  // unbinds
  vertical.setValue(10);
  EXPECT_EQ(v.Elevation(), -45.0);
}

TEST(OpenGLViewport, NoFrameWhileAnUpdateIsPending) {
  TMavaOpenGLViewport v;
  int frames = 0;
  v.OnRedraw = [&](TMavaOpenGLViewport&, std::int32_t) { ++frames; };
  Frame(v);
  // Repaint paints at once only on a window that is on the screen.
  for (int k = 0; k < 200 && !(v.window()->windowHandle() && v.window()->windowHandle()->isExposed()); ++k) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  ASSERT_TRUE(v.window()->windowHandle()->isExposed());
  QCoreApplication::processEvents();
  ASSERT_GE(frames, 1);
  const int before = frames;
  v.BeginUpdate();
  v.BeginUpdate();
  v.SetZoom(2);
  v.grabFramebuffer();  // paints, but the frame returns at once
  v.EndUpdate();
  EXPECT_EQ(frames, before);
  v.EndUpdate();  // the counter reaches 0: a frame now
  QCoreApplication::processEvents();
  // A paint the window system still owed (a late expose or update request,
  // which a busy machine delivers only now) may come with it.
  EXPECT_GE(frames, before + 1);
  EXPECT_LE(frames, before + 2);
  // Never below 0: an EndUpdate too many repaints (a frame, now or when the
  // window system lets it), but one BeginUpdate still holds the next frame
  // back. The count settles after that repaint, so that it cannot land
  // inside the held grab.
  v.EndUpdate();
  QCoreApplication::processEvents();
  const int settled = frames;
  v.BeginUpdate();
  v.grabFramebuffer();
  EXPECT_EQ(frames, settled);
  v.EndUpdate();
}
