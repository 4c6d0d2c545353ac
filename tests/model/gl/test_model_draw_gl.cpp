// The model drawn into real OpenGL viewports (Mesa under Xvfb): extents as a
// viewport frames them, the reference grid in a body-plan frame read back,
// the dragged displacement against the viewport's own projection, and the
// preview picture rendered offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cmath>

#include <memory>
#include <set>
#include <vector>

#include "support/ModelFixtures.h"
#include "support/OpenGLTestApplication.h"
#include "model/MavaDraftMarkSection.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaPreferences.h"
#include "model/MavaIntersection.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "model/gui/TavrenPictureViewport.h"
#include "surface/MavaSubdivisionSurface.h"
#include "viewports/gui/MavaOpenGLSetup.h"
#include "viewports/gui/MavaOpenGLViewport.h"

// fontconfig keeps its configuration until process exit, which the leak
// checker reports once text has been drawn (the viewport's coordinate label
// draws text on mouse moves). Weak, so that other test files may carry the
// same hook.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const testing::Environment* const GLEnvironment =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<QApplication>);

// A viewport that shows the model, as the hull panel wires it.
void Attach(TMavaOpenGLViewport& V, TTavren& M) {
  V.OnRedraw = [&M](TMavaOpenGLViewport& Sender, std::int32_t) { M.Draw(Sender); };
  // The viewport's request frames what the perspective view shows.
  V.OnRequestExtents = [&M](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    M.Extents(Min, Max, VPerspective);
  };
}

// A 240-pixel body plan in wire frame on black, framing the model.
void ShowFrontWireFrame(TMavaOpenGLViewport& V, TTavren& M) {
  V.resize(240, 240);
  Attach(V, M);
  V.SetWallpaperMode(WmSolid);
  V.SetColor(0x000000);
  V.SetViewportMode(VmWireFrame);
  V.SetView(VFront);
  V.ZoomExtents(true);
}

QImage Frame(TMavaOpenGLViewport& V) {
  V.show();
  QCoreApplication::processEvents();
  return V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

TEST(ModelDrawGL, EmptyModelFramesTheUnitBox) {
  auto M = TTavren::Create();
  TMavaOpenGLViewport V;
  Attach(V, *M);
  V.ZoomExtents(true);
  EXPECT_EQ(V.Camera().BoxMin().X, -1.0);
  EXPECT_EQ(V.Camera().BoxMin().Z, -1.0);
  EXPECT_EQ(V.Camera().BoxMax().Y, 1.0);
  EXPECT_EQ(V.Camera().BoxMax().Z, 1.0);
}

TEST(ModelDrawGL, ButtockGridLinesInAFrontView) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 1, true);
  AddPlane(*M, FiButtock, {0, 1, 0, -1.0});
  M->Preferences->GridColor = 0x00FF00;  // pure green: nothing else is
  M->Preferences->GridFontColor = 0x808080;
  M->Display->SetShowButtocks(false);     // the grid only, not the curve
  M->Display->SetModelView(TMavaModelView::MvBoth);  // frames y = -1.5..1.5
  TMavaOpenGLViewport V;
  ShowFrontWireFrame(V, *M);
  const QImage I = Frame(V);
  if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) I.save("/tmp/md_front.png");
  // Green pixels form two vertical lines, where the viewport puts y = 1 and
  // y = -1 (columns in device pixels).
  std::set<int> Columns;
  for (int y = 0; y < I.height(); ++y)
    for (int x = 0; x < I.width(); ++x) {
      const QRgb P = I.pixel(x, y);
      if (qGreen(P) > 40 && qGreen(P) > 2 * qRed(P) && qGreen(P) > 2 * qBlue(P)) Columns.insert(x);
    }
  ASSERT_FALSE(Columns.empty());
  const double Ratio = I.width() / 240.0;
  for (double Y : {1.0, -1.0}) {
    const int Expected = (int)std::lround(V.Project({4, Y, 1}).X * Ratio);
    bool Near = false;
    for (int c : Columns) Near |= std::abs(c - Expected) <= 2;
    EXPECT_TRUE(Near) << "no grid line at y = " << Y;
  }
  for (int c : Columns) {
    const double Y1 = V.Project({4, 1, 1}).X * Ratio, Y2 = V.Project({4, -1, 1}).X * Ratio;
    EXPECT_TRUE(std::abs(c - Y1) <= 2 || std::abs(c - Y2) <= 2) << c;
  }
}

// A draught mark across the half box (x = 4, between z = 0.5 and 1.5) in
// an orthographic body plan: red on the side at +y and at -y between its
// levels, gone when the mark is not used.
TEST(ModelDrawGL, DraughtMarkScaleInABodyPlan) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 1);
  InstallDraughtMarkDrawing(*M);
  TMavaDraughtMark* Mark = M->ProjectSettings->AddDraughtMark();
  Mark->X = 4.0;
  Mark->MinLevel = 0.5;
  Mark->MaxLevel = 1.5;
  M->Display->SetModelView(TMavaModelView::MvBoth);
  // Nothing else red: no reference lines or hydrostatic marks, grey edges.
  M->Display->SetShowGrid(false);
  M->Display->SetShowHydrostaticData(false);
  M->Display->SetShowControlNet(false);
  M->Preferences->EdgeColor = M->Preferences->CreaseColor = M->Preferences->CreaseEdgeColor = 0x808080;
  TMavaOpenGLViewport V;
  ShowFrontWireFrame(V, *M);
  const auto RedNear = [&V](const QImage& I, const T3DCoordinate& P) {
    const double Ratio = I.width() / 240.0;
    const T3DCoordinate W = V.Project(P);
    const int X = (int)std::lround(W.X * Ratio), Y = (int)std::lround(W.Y * Ratio);
    int Red = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const QRgb C = I.pixel(std::clamp(X + dx, 0, I.width() - 1), std::clamp(Y + dy, 0, I.height() - 1));
        Red += qRed(C) > 200 && qGreen(C) < 60 && qBlue(C) < 60;
      }
    return Red > 0;
  };
  QImage I = Frame(V);
  if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) I.save("/tmp/md_marks.png");
  for (double Y : {1.5, -1.5}) {
    EXPECT_TRUE(RedNear(I, {4, Y, 1.0})) << Y;
    EXPECT_FALSE(RedNear(I, {4, Y, 0.2})) << Y;
    EXPECT_FALSE(RedNear(I, {4, Y, 1.8})) << Y;
  }
  Mark->Use = false;
  V.update();
  I = Frame(V);
  for (double Y : {1.5, -1.5}) EXPECT_FALSE(RedNear(I, {4, Y, 1.0})) << Y;
}

TEST(ModelDrawGL, DraggedPointStaysUnderTheCursorAlongItsAxis) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 1, true);
  TMavaOpenGLViewport V;
  V.resize(200, 200);
  Attach(V, *M);
  V.SetView(VPerspective);
  V.ZoomExtents(true);
  Frame(V);
  const T3DCoordinate Start{4, 1.5, 1};
  const T3DCoordinate W = V.Project(Start);
  const std::int32_t X = (std::int32_t)W.X + 30, Y = (std::int32_t)W.Y - 20;
  // Unrestricted: the moved point is drawn under the cursor at the start's depth.
  M->DragConstraint = 0;
  T3DCoordinate D = M->DragVectorOf(V, Start, false, X, Y);
  T3DCoordinate P = V.Project({Start.X + D.X, Start.Y + D.Y, Start.Z + D.Z});
  EXPECT_NEAR(P.X, X, 0.5);
  EXPECT_NEAR(P.Y, Y, 0.5);
  EXPECT_NEAR(P.Z, W.Z, 1e-6);
  // Along z only; in a side view "along y" moves nothing.
  M->DragConstraint = 7;
  D = M->DragVectorOf(V, Start, false, X, Y);
  EXPECT_EQ(D.X, 0.0);
  EXPECT_EQ(D.Y, 0.0);
  EXPECT_NE(D.Z, 0.0);
  V.SetView(VLeft);
  Frame(V);
  M->DragConstraint = 6;
  D = M->DragVectorOf(V, Start, false, X, Y);
  EXPECT_EQ(D.X, 0.0);
  EXPECT_EQ(D.Y, 0.0);
  EXPECT_EQ(D.Z, 0.0);
}

TEST(ModelDrawGL, PreviewIs640By360WithTheModelInIt) {
  InstallPictureService();
  auto M = TTavren::Create();
  AddHalfBox(*M, 1, true);
  // The hull alone: shaded pixels fill much of the middle.
  const QImage Hull = M->CreatePreviewImage();
  ASSERT_EQ(Hull.size(), QSize(640, 360));
  int Shaded = 0;
  for (int y = 60; y < 300; ++y)
    for (int x = 100; x < 540; ++x) Shaded += qGray(Hull.pixel(x, y)) < 200;
  EXPECT_GT(Shaded, 20000);
  for (double X : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}) AddPlane(*M, FiStation, {1, 0, 0, -X});
  AddPlane(*M, FiWaterline, {0, 0, 1, -1});
  M->Preferences->StationColor = 0x0000FF;
  const QImage P = M->CreatePreviewImage();
  if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) P.save("/tmp/md_preview.png");
  ASSERT_EQ(P.width(), 640);
  ASSERT_EQ(P.height(), 360);
  // White around, the model's pixels in the middle.
  EXPECT_EQ(P.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
  int Model = 0;
  for (int y = 60; y < 300; ++y)
    for (int x = 100; x < 540; ++x) {
      const QRgb C = P.pixel(x, y);
      // Red station lines, blended with white by the reduction.
      Model += qRed(C) - qGreen(C) > 40 && qRed(C) - qBlue(C) > 40;
    }
  EXPECT_GT(Model, 50);
  EXPECT_EQ(M->Display->ModelView(), TMavaModelView::MvPort);
}

}  // namespace
