// The hydrostatics window's rules: panel layout, the input record read from
// the controls, and when Calculate may run.
#include <gtest/gtest.h>

#include "hydrostatics/MavaHydrostaticsFormRules.h"

TEST(HydrostaticsFormRules, PanelsSideBySideWithTheirLeastSize) {
  struct TCase {
    int Width, Height, Ppi;
    TMavaPanelBox Draft, Trim;
  };
  const TCase cases[] = {
      {831, 600, 96, {20, 20, 385, 560}, {425, 20, 385, 560}},
      // Below 3m + 230 wide and 2m + 220 high: 115 x 220 each.
      {200, 100, 96, {20, 20, 115, 220}, {155, 20, 115, 220}},
      {289, 259, 96, {20, 20, 115, 220}, {155, 20, 115, 220}},
      // A screen of 192 pixels per inch doubles the margin; below 96 keeps it.
      {831, 600, 192, {40, 40, 355, 520}, {435, 40, 355, 520}},
      {831, 600, 72, {20, 20, 385, 560}, {425, 20, 385, 560}},
  };
  for (const TCase& c : cases) {
    const TMavaHydrostaticsPanelLayout l = HydrostaticsPanelLayout(c.Width, c.Height, c.Ppi);
    EXPECT_EQ(l.Draft, c.Draft) << c.Width << " x " << c.Height << " at " << c.Ppi;
    EXPECT_EQ(l.Trim, c.Trim) << c.Width << " x " << c.Height << " at " << c.Ppi;
  }
}

TEST(HydrostaticsFormRules, ControlsBecomeTheInputRecord) {
  TMavaHydrostaticsControls controls;
  controls.Drafts.InitRange(1.0, 2.0, 0.5);
  controls.Trims.UseRange = false;
  controls.Trims.SetValues({});
  controls.UseWave = true;
  controls.IncludeGraph = true;
  controls.CurveTypeIndex = 1;
  TMavaHydrostaticsInputData input = ReadHydrostaticsInput(controls);
  EXPECT_EQ(input.Drafts.GetValues(), (TFloatArray{1.0, 1.5, 2.0}));
  // No trim: the single trim 0.
  EXPECT_FALSE(input.Trims.UseRange);
  EXPECT_EQ(input.Trims.GetValues(), TFloatArray{0.0});
  EXPECT_TRUE(input.UseWave);
  EXPECT_TRUE(input.IncludeGraph);
  EXPECT_FALSE(input.ShowHull);
  EXPECT_TRUE(input.SmoothCurves);
  EXPECT_EQ(input.HopperMode, 0);
  EXPECT_TRUE(HydrostaticsCanCalculate(input));
  controls.CurveTypeIndex = 0;
  controls.Trims.SetValues({-0.5, 0.5});
  input = ReadHydrostaticsInput(controls);
  EXPECT_FALSE(input.SmoothCurves);
  EXPECT_EQ(input.Trims.GetValues(), (TFloatArray{-0.5, 0.5}));
  // Drafts without a value: nothing to calculate.
  controls.Drafts.UseRange = false;
  controls.Drafts.SetValues({});
  EXPECT_FALSE(HydrostaticsCanCalculate(ReadHydrostaticsInput(controls)));
}
