// The loading computer's body-plan outline drawn with the model in a real
// OpenGL viewport (Mesa under Xvfb) and read back: it shows beside the hull
// and not over it, and it turns with the shown condition's heel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cmath>

#include "loading/MavaLoadCaseList.h"
#include "model/MavaLoadicatorView.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "support/GLFrameGrab.h"
#include "support/OpenGLTestApplication.h"
#include "viewports/gui/MavaOpenGLViewport.h"

namespace {

const testing::Environment* const LoadicatorViewGLEnvironment =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<QApplication>);

// The model in a black body-plan view; Points come back as window pixels.
QImage LoadicatorBodyPlanFrame(TTavren& M, const std::vector<T3DCoordinate>& Points,
                               std::vector<T3DCoordinate>& Projected) {
  TMavaOpenGLViewport V;
  V.resize(300, 300);
  V.SetColor(TColor(0x000000));
  V.SetViewportMode(VmSmooth);
  V.SetView(VFront);
  V.OnRedraw = [&](TMavaOpenGLViewport& Sender, std::int32_t) {
    Projected.clear();
    for (const T3DCoordinate& P : Points) Projected.push_back(Sender.Project(P));
    M.Draw(Sender);
  };
  V.OnRequestExtents = [](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    Min = {0, -12, -6};
    Max = {20, 12, 10};
  };
  return ShowAndGrabFrame(V, Projected);
}

// Pixels of the outline near a window point: a neutral grey (the line is
// smoothed over two rows at about half its colour; the hull is shaded
// yellow, the reference lines and labels are red).
int OutlinePixelsNear(const QImage& I, const T3DCoordinate& W, int Radius) {
  return PixelsNear(I, W, Radius, [](QRgb p) {
    return qRed(p) >= 30 && std::abs(qRed(p) - qGreen(p)) <= 3 && std::abs(qRed(p) - qBlue(p)) <= 3;
  });
}

}  // namespace

TEST(LoadicatorViewGL, BodyPlanOutlineLiesBehindTheHullAndFollowsHeel) {
  auto M = OpenBoxBarge(20, 8, 4);
  M->LoadingComputerFlag = true;
  // One straight line across the ship at half its depth, wider than the hull.
  auto line = TMavaSpline::Create();
  line->Add({-10, 0, 2});
  line->Add({10, 0, 2});
  auto& view = static_cast<TMavaLoadicatorView&>(*M->LoadicatorData->SecondView);
  view.AddCurve(std::move(line));

  TMavaLoadCase* c = LoadCaseListOf(M.get())->AddLoadCase();
  c->Solution.Calculated = true;
  c->Solution.MeanDraft = 2.0;
  M->LoadicatorCondition = c;

  const double s = std::sin(20 * 0.017453292519943295), k = std::cos(20 * 0.017453292519943295);
  // Upright: the line's ends beside the hull, its middle inside the hull;
  // heeled 20 degrees to port: the ends where the turned line runs.
  const std::vector<T3DCoordinate> points = {
      {0, 7, 2}, {0, -7, 2}, {0, 0, 2}, {0, 7 * k, 2 - 7 * s}, {0, -7 * k, 2 + 7 * s}};
  for (double heel : {0.0, 20.0}) {
    SCOPED_TRACE(heel);
    c->Solution.List = heel;
    std::vector<T3DCoordinate> w;
    const QImage I = LoadicatorBodyPlanFrame(*M, points, w);
    if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) I.save(QString("/tmp/loadicator_heel_%1.png").arg(heel));
    ASSERT_EQ(w.size(), points.size());
    // The hull covers the middle of the line.
    EXPECT_EQ(OutlinePixelsNear(I, w[2], 1), 0);
    if (heel == 0.0) {
      EXPECT_GT(OutlinePixelsNear(I, w[0], 2), 0);
      EXPECT_GT(OutlinePixelsNear(I, w[1], 2), 0);
    } else {
      EXPECT_EQ(OutlinePixelsNear(I, w[0], 2), 0);
      EXPECT_EQ(OutlinePixelsNear(I, w[1], 2), 0);
      EXPECT_GT(OutlinePixelsNear(I, w[3], 2), 0);
      EXPECT_GT(OutlinePixelsNear(I, w[4], 2), 0);
    }
  }
  M->LoadicatorCondition = nullptr;
}
