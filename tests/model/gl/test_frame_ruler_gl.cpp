// The frame ruler drawn with the model into a real OpenGL viewport (Mesa
// under Xvfb): yellow ticks below the base line of a profile view where the
// frame table has steps, none without a table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "support/OpenGLTestApplication.h"
#include "viewports/gui/MavaOpenGLViewport.h"

// The leak checker's fontconfig suppression comes with test_model_draw_gl.cpp
// in the same program.

namespace {

const testing::Environment* const RulerGLEnvironment =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<QApplication>);

// Pixels of the ruler's tick colour (pure yellow, whatever the shading).
int RulerYellowPixels(const QImage& Frame) {
  int n = 0;
  for (int y = 0; y < Frame.height(); ++y)
    for (int x = 0; x < Frame.width(); ++x) {
      const QRgb p = Frame.pixel(x, y);
      n += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 60;
    }
  return n;
}

QImage RulerFrame(TTavren& M) {
  TMavaOpenGLViewport V;
  V.resize(640, 360);
  V.OnRedraw = [&](TMavaOpenGLViewport& Sender, std::int32_t) { M.Draw(Sender); };
  V.OnRequestExtents = [&](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    M.Extents(Min, Max, VPerspective);
  };
  V.SetWallpaperMode(WmSolid);
  V.SetView(VLeft);
  V.ZoomExtents(true);
  V.show();
  QCoreApplication::processEvents();
  return V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(FrameRulerGL, TicksShowBelowTheBaseLineOfAProfile) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 1);
  ASSERT_TRUE(M->Display->ShowFrameNumbers());
  const int Without = RulerYellowPixels(RulerFrame(*M));
  TMavaFrameTable& T = M->Skeleton->FrameTable;
  T.Items = {{0, 500.0, 0.0}};
  T.Recalculate(false);
  const QImage With = RulerFrame(*M);
  EXPECT_EQ(Without, 0);
  EXPECT_GT(RulerYellowPixels(With), 50);
}
