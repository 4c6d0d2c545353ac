// The hydrostatics window's rules: panel layout, the input record read from
// the controls, and when Calculate may run.
#include <gtest/gtest.h>

#include "foundation/MavaBaseUnitText.h"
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
  // The hidden hopper list keeps the record's mode.
  controls.HopperMode = 2;
  EXPECT_EQ(ReadHydrostaticsInput(controls).HopperMode, 2);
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

// A draft panel in feet over a datum 1 m below the base: drafts convert
// with the datum, steps as differences; 1 ft is 0.3048 m exactly.
TEST(HydrostaticsFormRules, RangeTextsReadBackExactUntouchedAndRefuseWhatIsNoNumber) {
  const TMavaDisplayConversion toFeet = [](double M) { return (M + 1.0) / 0.3048; };
  const TMavaDisplayConversion fromFeet = [](double Ft) { return Ft * 0.3048 - 1.0; };
  TMavaInputRange shownRange;
  shownRange.InitRange(0.5, 2.5, 0.25);
  shownRange.Values = {0.7, 1.3};
  const TMavaPlainRangeTexts shown = PlainRangeShownTexts(shownRange, toFeet, 3);
  EXPECT_EQ(shown.Step, FloatToDec(0.25 / 0.3048, 3));

  TMavaInputRange read;
  std::string refused;
  // Untouched, the rounded texts give back the exact values, in either mode.
  TMavaPlainRangeTexts typed = shown;
  ASSERT_TRUE(ReadPlainRange(typed, shown, shownRange, fromFeet, read, refused));
  EXPECT_EQ(read.StartValue, 0.5);
  EXPECT_EQ(read.EndValue, 2.5);
  EXPECT_EQ(read.StepSize, 0.25);
  typed.UseRange = false;
  ASSERT_TRUE(ReadPlainRange(typed, shown, shownRange, fromFeet, read, refused));
  EXPECT_FALSE(read.UseRange);
  EXPECT_EQ(read.Values, (TFloatArray{0.7, 1.3}));
  EXPECT_EQ(read.StartValue, 0.5);  // the other mode's fields stay

  // Typed values, with either separator.
  typed = shown;
  typed.Start = "5,5";
  typed.Step = " 0.5 ";
  ASSERT_TRUE(ReadPlainRange(typed, shown, shownRange, fromFeet, read, refused));
  EXPECT_DOUBLE_EQ(read.StartValue, 5.5 * 0.3048 - 1.0);
  EXPECT_DOUBLE_EQ(read.StepSize, 0.5 * 0.3048);
  EXPECT_EQ(read.EndValue, 2.5);
  typed = shown;
  typed.UseRange = false;
  typed.List = "10\n\n  12,5\n";
  ASSERT_TRUE(ReadPlainRange(typed, shown, shownRange, fromFeet, read, refused));
  EXPECT_EQ(read.Values.size(), 2u);
  EXPECT_DOUBLE_EQ(read.Values[1], 12.5 * 0.3048 - 1.0);

  // An empty range field is no value (not 0), nor is a text that is no
  // number; the range read before stays.
  struct TRefusal {
    bool UseRange;
    const char *Start, *List, *Refused;
  } refusals[] = {{true, "", "", ""},       {true, "  ", "", ""},        {true, "abc", "", "abc"},
                  {true, "1.000,5", "", "1.000,5"}, {true, "nan", "", "nan"}, {false, "", "1\n2x\n3", "2x"}};
  for (const TRefusal& r : refusals) {
    SCOPED_TRACE(r.Start);
    typed = shown;
    typed.UseRange = r.UseRange;
    if (r.UseRange) typed.Start = r.Start;
    else typed.List = r.List;
    TMavaInputRange kept;
    kept.InitRange(7, 8, 1);
    refused.clear();
    EXPECT_FALSE(ReadPlainRange(typed, shown, shownRange, fromFeet, kept, refused));
    EXPECT_EQ(refused, r.Refused);
    EXPECT_EQ(kept.StartValue, 7.0);
  }
}

// Limits 0 .. 10 shown as stored: a start or end beyond them is pulled to
// the nearer one, a list entry beyond them refused; an interval counts
// without its sign.
TEST(HydrostaticsFormRules, RangeTextsKeepTheRangesLimits) {
  const TMavaDisplayConversion same = [](double V) { return V; };
  TMavaInputRange shownRange;
  shownRange.InitRange(1, 5, 1);
  shownRange.Options = InputRangeOption::Sort | InputRangeOption::Limits;
  shownRange.MinValue = 0;
  shownRange.MaxValue = 10;
  const TMavaPlainRangeTexts shown = PlainRangeShownTexts(shownRange, same, 3);
  TMavaInputRange read;
  std::string refused;
  TMavaPlainRangeTexts typed = shown;
  typed.Start = "-1";
  typed.End = "12";
  typed.Step = "-0,5";
  ASSERT_TRUE(ReadPlainRange(typed, shown, shownRange, same, read, refused));
  EXPECT_EQ(read.StartValue, 0.0);
  EXPECT_EQ(read.EndValue, 10.0);
  EXPECT_EQ(read.StepSize, 0.5);
  typed.End = "10";
  ASSERT_TRUE(ReadPlainRange(typed, shown, shownRange, same, read, refused));
  EXPECT_EQ(read.EndValue, 10.0);
  typed = shown;
  typed.UseRange = false;
  typed.List = "10\n-0,0000005";
  ASSERT_TRUE(ReadPlainRange(typed, shown, shownRange, same, read, refused));
  EXPECT_EQ(read.Values, (TFloatArray{-0.0000005, 10.0}));
  typed.List = "2\n10,1";
  EXPECT_FALSE(ReadPlainRange(typed, shown, shownRange, same, read, refused));
  EXPECT_EQ(refused, "10,1");
}

// A step stored with a sign (trims running backwards) shows its size and
// reads back signed while its size is what the field holds.
TEST(HydrostaticsFormRules, ASignedStepShowsItsSizeAndKeepsItsSign) {
  const TMavaDisplayConversion turned = [](double V) { return -V; };  // trims by the stern
  TMavaInputRange shownRange;
  shownRange.InitRange(1.0, -1.0, -0.5);
  const TMavaPlainRangeTexts shown = PlainRangeShownTexts(shownRange, turned, 3);
  EXPECT_EQ(shown.Step, FloatToDec(0.5, 3));
  TMavaInputRange read;
  std::string refused;
  struct TStep {
    const char* Typed;
    double Stored;
  } steps[] = {{nullptr, -0.5}, {"0,5", -0.5}, {"-0.5", -0.5}, {"0.75", 0.75}};
  for (const TStep& c : steps) {
    TMavaPlainRangeTexts typed = shown;
    if (c.Typed) typed.Step = c.Typed;
    ASSERT_TRUE(ReadPlainRange(typed, shown, shownRange, turned, read, refused));
    EXPECT_EQ(read.StepSize, c.Stored) << (c.Typed ? c.Typed : "untouched");
  }
}
