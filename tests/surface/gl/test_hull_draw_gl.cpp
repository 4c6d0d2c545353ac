// The hull surface drawn by a real OpenGL viewport (Mesa under Xvfb): every
// display mode puts hull pixels on the frame, and points, edges and faces
// are picked at the pixels where the frame shows them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "support/OpenGLTestApplication.h"
#include "support/HullFixtures.h"
#include "surface/MavaSubdivisionSurface.h"
#include "viewports/gui/MavaOpenGLSetup.h"
#include "viewports/gui/MavaOpenGLViewport.h"

// fontconfig keeps its configuration until process exit.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const testing::Environment* const GLEnvironment =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<QApplication>);

// A dome of 4 x 4 control faces over x, y in 0..4, viewed from above on black.
struct THullView {
  std::unique_ptr<TMavaSubdivisionSurface> S = TMavaSubdivisionSurface::Create();
  TMavaOpenGLViewport V;
  THullView() {
    AddQuadGrid(*S, 4, 4, 1.0, 0, 0, [](double x, double y) { return 0.1 * ((x - 2) * (x - 2) + (y - 2) * (y - 2)); });
    S->ActiveLayer->SetSymmetric(false);
    S->ActiveLayer->SetColor(0x00c0c0);
    S->SetSubdivisionLevel(2);
    S->Rebuild();
    V.resize(240, 240);
    V.OnRequestExtents = [this](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
      Min = {0, 0, 0};
      Max = {4, 4, 1};
    };
    V.OnRedraw = [this](TMavaOpenGLViewport& Viewport, std::int32_t) { S->DrawGL(Viewport, nullptr); };
    V.SetWallpaperMode(WmSolid);
    V.SetColor(MakeColor(0, 0, 0));
    V.SetView(VTop);
    V.ZoomExtents(true);
  }
  QImage Frame() {
    V.show();
    QCoreApplication::processEvents();
    return V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  }
  // Pixels of the frame inside the projected hull that are not background.
  int HullPixels(const QImage& Image) {
    const double ratio = Image.width() / double(V.width());
    const T3DCoordinate a = V.Project({0.5, 3.5, 0}), b = V.Project({3.5, 0.5, 0});
    int n = 0;
    for (int y = int(a.Y * ratio); y < int(b.Y * ratio); ++y)
      for (int x = int(a.X * ratio); x < int(b.X * ratio); ++x) n += (Image.pixel(x, y) & 0xffffff) != 0;
    return n;
  }
};

}  // namespace

TEST(HullDrawGL, EveryDisplayModeRendersTheHull) {
  THullView h;
  h.S->ShowControlNet = false;
  for (TMavaViewportMode mode : {VmWireFrame, VmShade, VmSmooth, VmShadeGauss, VmShadeDevelopable, VmShadeZebra,
                                 VmEnvironmentMap}) {
    h.S->ShowInteriorEdges = mode == VmWireFrame;
    h.V.SetViewportMode(mode);
    const QImage frame = h.Frame();
    const int pixels = h.HullPixels(frame);
    // Filled modes cover the hull; the wire frame draws a line every quarter unit.
    EXPECT_GT(pixels, mode == VmWireFrame ? 500 : 5000) << int(mode);
  }
  // The developable mode shows the doubly curved dome red.
  h.V.SetViewportMode(VmShadeDevelopable);
  const QImage frame = h.Frame();
  const double ratio = frame.width() / double(h.V.width());
  const T3DCoordinate c = h.V.Project({1.5, 1.5, 0.05});
  const QRgb p = frame.pixel(int(c.X * ratio), int(c.Y * ratio));
  EXPECT_GT(qRed(p), 2 * qGreen(p)) << std::hex << p;
}

TEST(HullDrawGL, PicksAPointAnEdgeAndAFaceAtTheirPixels) {
  THullView h;
  h.V.SetViewportMode(VmShade);
  h.Frame();
  auto pixel = [&](const T3DCoordinate& P) {
    const T3DCoordinate w = h.V.Project(P);
    return std::pair<int, int>{int(std::lround(w.X)), int(std::lround(w.Y))};
  };
  T3DCoordinate point;
  double depth = 0;
  // A control point.
  TMavaSubdivisionControlPoint* cp = h.S->GetControlPoint(6);
  auto [px, py] = pixel(cp->Coordinate);
  EXPECT_LT(cp->DistanceToCursorGL(px, py, h.V, point, depth), 1.0);
  EXPECT_GT(h.S->GetControlPoint(7)->DistanceToCursorGL(px, py, h.V, point, depth), 10.0);
  // A control edge at its midpoint.
  TMavaSubdivisionControlEdge* e = h.S->GetControlEdge(3);
  auto [ex, ey] = pixel(MidPoint(e->StartPoint->Coordinate, e->EndPoint->Coordinate));
  EXPECT_LT(e->DistanceToCursorGL(ex, ey, h.V, point, depth), 1.0);
  EXPECT_NEAR(DistancePointToLine(point, e->StartPoint->Coordinate, e->EndPoint->Coordinate), 0.0, 0.05);
  // A face under the pixel of its centre, and not its neighbour.
  TMavaSubdivisionControlFace* f = h.S->GetControlFace(5);
  auto [fx, fy] = pixel(f->GetCentre());
  EXPECT_LT(f->DistanceToCursorGL(fx, fy, h.V, point, depth), 1.0);
  EXPECT_NEAR(point.X, f->GetCentre().X, 0.05);
  EXPECT_NEAR(point.Y, f->GetCentre().Y, 0.05);
  EXPECT_EQ(h.S->GetControlFace(6)->DistanceToCursorGL(fx, fy, h.V, point, depth), 1e6);
}
