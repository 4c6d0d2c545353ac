// The hull surface drawn by a real OpenGL viewport (Mesa under Xvfb): every
// display mode puts hull pixels on the frame and colours them by its law
// (lighting by the normal, zebra stripes, the waterline split, developable
// red), and points, edges and faces are picked at the pixels where the frame
// shows them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cmath>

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

// The colour OpenGL's fixed lighting gives the bowl z = 0.1 ((x-2)^2 + (y-2)^2)
// at a point of the line y = 2, seen from above: the layer's colour as
// ambient (the global 0.2) and diffuse material, a white specular one of
// shininess 38.4, and the viewport's two directional lights of diffuse and
// specular 0.7, fixed to the eye at (10, 0, 10) and (-10, -10, -10). In the
// top view the eye's x is the model's x and its z the model's z; two-sided
// lighting turns the normal towards the eye.
QRgb LitBowl(double X, QRgb Colour) {
  const double slope = 0.2 * (X - 2), length = std::sqrt(1 + slope * slope);
  const double n[3] = {-slope / length, 0, 1 / length};
  double diffuse = 0.2, specular = 0;
  static const double Lights[2][3] = {{10, 0, 10}, {-10, -10, -10}};
  for (const double* light : Lights) {
    const double l = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    const double L[3] = {light[0] / l, light[1] / l, light[2] / l};
    const double nl = n[0] * L[0] + n[1] * L[1] + n[2] * L[2];
    if (nl <= 0) continue;
    diffuse += 0.7 * nl;
    // The half-way vector of the light and the eye at infinity (0, 0, 1).
    const double H[3] = {L[0], L[1], L[2] + 1}, h = std::sqrt(H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
    specular += 0.7 * std::pow(std::max(0.0, (n[0] * H[0] + n[1] * H[1] + n[2] * H[2]) / h), 38.4);
  }
  auto channel = [&](int c) { return int(std::lround(std::clamp(c / 255.0 * diffuse + specular, 0.0, 1.0) * 255)); };
  return qRgb(channel(qRed(Colour)), channel(qGreen(Colour)), channel(qBlue(Colour)));
}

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
  // The shaded modes light each point as its normal stands to the lights:
  // the side of the bowl that faces the light (its left, whose normal leans
  // right) is bright, the side away from it dark. Flat shading lights a face
  // by its own normal, so it is allowed more.
  for (const auto& [mode, allowed] : {std::pair{VmShade, 16}, std::pair{VmSmooth, 10}}) {
    h.V.SetViewportMode(mode);
    const QImage frame = h.Frame();
    const double ratio = frame.width() / double(h.V.width());
    for (double x : {0.75, 1.25, 2.0, 2.75, 3.25}) {
      const T3DCoordinate w = h.V.Project({x, 2, 0.1 * (x - 2) * (x - 2)});
      const QRgb seen = frame.pixel(int(w.X * ratio), int(w.Y * ratio)), lit = LitBowl(x, qRgb(0xc0, 0xc0, 0));
      for (int shift : {16, 8, 0})  // red, green, blue
        EXPECT_NEAR(int(seen >> shift & 0xff), int(lit >> shift & 0xff), allowed)
            << "mode " << int(mode) << " at x " << x << ": " << std::hex << seen << " for " << lit;
    }
  }
  // The zebra mode maps black and white stripes by the reflected eye ray: on
  // the line across the bowl dark and lit stripes take turns.
  {
    h.V.SetViewportMode(VmShadeZebra);
    const QImage frame = h.Frame();
    const double ratio = frame.width() / double(h.V.width());
    const T3DCoordinate a = h.V.Project({0.5, 2, 0}), b = h.V.Project({3.5, 2, 0});
    int changes = 0, last = 0;  // -1 dark, 1 lit
    for (int x = int(a.X * ratio); x < int(b.X * ratio); ++x) {
      const int g = qGreen(frame.pixel(x, int(a.Y * ratio)));
      const int now = g < 20 ? -1 : g > 120 ? 1 : 0;
      if (now != 0 && last != 0 && now != last) ++changes;
      if (now != 0) last = now;
    }
    EXPECT_GE(changes, 4);
  }
  // The waterline splits a shaded layer: below the waterline plane (the
  // bowl's middle) in the underwater colour, above it (its rim) in its own.
  {
    h.S->ShadeUnderwater = true;
    h.S->WaterlinePlane = {0, 0, 1, -0.2};
    h.S->UnderwaterColor = 0xC00000;    // blue
    h.S->ActiveLayer->AlphaBlend = 200;  // translucent: both sides take the colour
    h.V.SetViewportMode(VmShade);
    const QImage frame = h.Frame();
    const double ratio = frame.width() / double(h.V.width());
    auto at = [&](double x, double y) {
      const T3DCoordinate w = h.V.Project({x, y, 0});
      return frame.pixel(int(w.X * ratio), int(w.Y * ratio));
    };
    for (const auto& [x, y] : {std::pair{2.0, 2.0}, std::pair{1.7, 2.2}, std::pair{2.5, 1.6}})
      EXPECT_GT(qBlue(at(x, y)), qRed(at(x, y)) + 60) << "under water at " << x << ", " << y << std::hex << " "
                                                       << at(x, y);
    for (const auto& [x, y] : {std::pair{0.6, 0.6}, std::pair{3.4, 3.4}, std::pair{0.6, 3.4}})
      EXPECT_GT(qRed(at(x, y)), qBlue(at(x, y)) + 60) << "above water at " << x << ", " << y << std::hex << " "
                                                       << at(x, y);
    h.S->ShadeUnderwater = false;
    h.S->ActiveLayer->AlphaBlend = 255;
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
