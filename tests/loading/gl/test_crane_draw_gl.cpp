// A crane drawn in a real OpenGL viewport (Mesa under Xvfb), seen from
// above and read back as pixels: its boom shows on the side it is slewed
// to and nowhere else, and the lighting is as it was.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QApplication>
#include <QImage>

#include <cmath>

#include "../crane_fixtures.h"
#include "support/GLFrameGrab.h"
#include "support/OpenGLTestApplication.h"
#include "viewports/gui/MavaOpenGLViewport.h"

// fontconfig keeps its configuration until process exit, which the leak
// checker reports once a label has been drawn. Weak, so that other test
// files may carry the same hook.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const testing::Environment* const CraneDrawGLEnvironment =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<QApplication>);

// The crane from above; the window positions of Points as the frame
// projected them land in Projected.
QImage CraneTopFrame(TMavaLoadCrane& Crane, const std::vector<T3DCoordinate>& Points,
                     std::vector<T3DCoordinate>& Projected, bool& LightingKept) {
  TMavaOpenGLViewport V;
  V.resize(400, 400);
  V.SetColor(TColor(0xFFFFFF));
  V.SetViewportMode(VmSmooth);
  V.SetView(VTop);
  V.OnRedraw = [&](TMavaOpenGLViewport& Sender, std::int32_t) {
    Projected.clear();
    for (const T3DCoordinate& P : Points) Projected.push_back(Sender.Project(P));
    const GLboolean before = glIsEnabled(GL_LIGHTING);
    Crane.DrawGL(Sender, false, {0, 0, 1}, false, false);
    LightingKept = before == glIsEnabled(GL_LIGHTING);
  };
  V.OnRequestExtents = [](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    Min = {-12, -12, 0};
    Max = {12, 12, 16};
  };
  return ShowAndGrabFrame(V, Projected);
}

int CraneRedPixels(const QImage& I, const T3DCoordinate& W, int Radius) {
  // Shaded faces and the darker outline alike; not the black rope.
  return PixelsNear(I, W, Radius,
                    [](QRgb p) { return qRed(p) > 40 && 2 * qGreen(p) < qRed(p) && 2 * qBlue(p) < qRed(p); });
}

}  // namespace

TEST(CraneDrawGL, BoomShowsOnTheSideItIsSlewedTo) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  c->Color = MakeColor(220, 0, 0);
  // Two thirds out along the boom, ahead and to port.
  const double r = 15 * std::cos(45 * 0.017453292519943295) * 0.75;
  const std::vector<T3DCoordinate> points = {{r, 0, 8}, {0, r, 8}, {0, -r, 8}};
  struct {
    double Slew;
    int Side;  // index of the point the boom lies over
  } const cases[] = {{0, 0}, {90, 1}, {-90, 2}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Slew);
    c->SetSlewAngle(t.Slew);
    std::vector<T3DCoordinate> w;
    bool lightingKept = false;
    const QImage I = CraneTopFrame(*c, points, w, lightingKept);
    if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) I.save(QString("/tmp/crane_top_%1.png").arg(t.Slew));
    ASSERT_EQ(w.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      if (i == t.Side)
        EXPECT_GT(CraneRedPixels(I, w[static_cast<std::size_t>(i)], 12), 20) << i;
      else
        EXPECT_EQ(CraneRedPixels(I, w[static_cast<std::size_t>(i)], 12), 0) << i;
    }
    EXPECT_TRUE(lightingKept);
    EXPECT_FALSE(c->MeshPlaced());
  }
}
