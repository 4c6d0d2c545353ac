// A loading condition as the loading-computer outlines see it: its trim and
// heel matrices put the waterplane of its own hydrostatic engine level at
// the draft, and its wave counts only while active.
#include <gtest/gtest.h>

#include <cmath>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"

namespace {
// The height of Plane over (X, Y).
double LoadicatorPlaneZ(const T3DPlane& Plane, double X, double Y) {
  return -(Plane.A * X + Plane.B * Y + Plane.D) / Plane.C;
}
}  // namespace

TEST(LoadCaseLoadicator, MatricesLevelTheEnginesWaterplane) {
  auto model = OpenBoxBarge(40, 10, 6);
  model->ProjectSettings->AftPerpendicular = 2.0;
  model->ProjectSettings->ForwardPerpendicular = 38.0;
  TMavaLoadCase* c = LoadCaseListOf(model.get())->AddLoadCase();
  struct TCase {
    double Draft, Trim, List;
  } cases[] = {{3, 0, 0}, {3, 0.8, 0}, {2.5, -0.6, 0}, {3, 0, 12}, {2, 0, -25}, {3.2, 0.5, 8}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << t.Draft << " " << t.Trim << " " << t.List);
    c->Solution.MeanDraft = t.Draft;
    c->Solution.Trim = t.Trim;
    c->Solution.List = t.List;
    TMavaHydrostaticCalc& e = c->HydrostaticCalc();
    e.SetDraft(t.Draft);
    e.SetTrim(t.Trim);
    e.SetHeel(t.List);
    const T3DPlane w = e.WaterlinePlaneAt(t.Draft);
    EXPECT_DOUBLE_EQ(c->Draft(), t.Draft);

    // Profile: every point of the centre-line waterline lands at the draft.
    const TMavaTransformationMatrix trim = c->TrimViewMatrix();
    for (double x : {0.0, 2.0, 20.0, 38.0, 45.0}) {
      const T3DCoordinate p = TransformPoint(trim, {x, 0, LoadicatorPlaneZ(w, x, 0)});
      EXPECT_NEAR(p.Z, t.Draft, 1e-9) << x;
      EXPECT_NEAR(p.Y, 0.0, 1e-12);
    }
    // Body plan at a section: the heeled waterline across the ship lands at
    // the waterline's height there, without trim.
    if (t.Trim == 0.0) {
      const double X = 14.0;
      const TMavaTransformationMatrix heel = c->HeelViewMatrix(X);
      for (double y : {-5.0, -1.0, 0.0, 3.0, 5.0}) {
        const T3DCoordinate p = TransformPoint(heel, {X, y, LoadicatorPlaneZ(w, X, y)});
        EXPECT_NEAR(p.Z, t.Draft, 1e-9) << y;
        EXPECT_NEAR(p.X, X, 1e-12);
      }
    }
  }
  // The interface sees the same calculated flag.
  const IMavaLoadicatorCondition& shown = *c;
  c->Solution.Calculated = true;
  EXPECT_TRUE(shown.Calculated());

  EXPECT_EQ(c->ActiveWave(), nullptr);
  c->Settings.Wave.Active = true;
  EXPECT_EQ(c->ActiveWave(), &c->Settings.Wave);
}

TEST(LoadCaseLoadicator, ADeletedConditionIsNoLongerShown) {
  auto model = OpenBoxBarge(20, 8, 4);
  TMavaLoadCaseList& list = *LoadCaseListOf(model.get());
  model->LoadicatorCondition = list.AddLoadCase();
  list.Clear();
  EXPECT_EQ(model->LoadicatorCondition, nullptr);
}
