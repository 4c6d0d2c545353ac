// The range-or-list panel's rules without a widget: unit conversion of the
// shown values, limits pulling start and end, list entries refused outside
// the limits, the mode switch that fills only an empty list, the switch
// turned off, the fixed zero and the buttons an empty list allows.
#include <gtest/gtest.h>

#include "model/MavaInputPanelRules.h"
#include "support/RecordingDialogs.h"

namespace {

// UseRange is assigned after InitRange, so the caller's choice of range or list holds whatever
// InitRange puts there.
TMavaInputRange PanelRange(bool UseRange, double Start, double End, double Step) {
  TMavaInputRange R;
  R.Options = 0;
  R.InitRange(Start, End, Step);
  R.UseRange = UseRange;
  return R;
}

// Adds the limits flag without touching other options. Start, end and list values are not clamped
// here, so a test can hand the panel values that lie outside the limits.
void PanelLimits(TMavaInputRange& R, double Min, double Max) {
  R.Options |= InputRangeOption::Limits;
  R.MinValue = Min;
  R.MaxValue = Max;
}

}  // namespace

// The first converter turns a shown value into a stored one, the second does the reverse. A stored
// step of 0.5 is shown as 500, and an edited 250 comes back as 0.25. GetRange takes its arguments
// in shown units.
TEST(InputPanelRules, ThousandfoldConverterShowsAndStores) {
  TMavaInputPanelRules P;
  P.SetConverters([](double V) { return V / 1000; }, [](double V) { return V * 1000; }, 0);
  P.SetRange(PanelRange(true, 0, 5, 0.5));
  EXPECT_EQ(P.InputMode(), ImRange);
  EXPECT_EQ(P.ShownStart(), 0);
  EXPECT_EQ(P.ShownEnd(), 5000);
  EXPECT_EQ(P.ShownStep(), 500);
  double Step = 250;
  EXPECT_TRUE(P.EditStep(Step));
  const TMavaInputRange Back = P.GetRange(0, 5000, 250);
  EXPECT_DOUBLE_EQ(Back.StepSize, 0.25);
  EXPECT_DOUBLE_EQ(Back.EndValue, 5);
  EXPECT_TRUE(Back.UseRange);
}

TEST(InputPanelRules, StepOfAConversionWithAnOffsetIsADifference) {
  TMavaInputPanelRules P;
  // Drafts shown from a reference 2 m below the base line, in millimetres.
  P.SetConverters([](double V) { return V / 1000 - 2; }, [](double V) { return (V + 2) * 1000; }, 0);
  P.SetRange(PanelRange(true, 1, 3, 0.5));
  // Converted like a position, the step would show as (0.5 + 2) * 1000 = 2500. Taking off the
  // converted zero, 2000, leaves 500. On the way back, 500 gives -1.5 and zero gives -2, a
  // difference of 0.5.
  EXPECT_EQ(P.ShownStep(), 500);
  EXPECT_DOUBLE_EQ(P.GetRange(3000, 5000, 500).StepSize, 0.5);
}

TEST(InputPanelRules, LimitsPullStartAndEnd) {
  TMavaInputPanelRules P;
  P.SetConverters([](double V) { return V / 1000; }, [](double V) { return V * 1000; }, 0);
  TMavaInputRange R = PanelRange(true, -5, 20, 1);
  PanelLimits(R, 0, 10);
  P.SetRange(R);
  EXPECT_EQ(P.ShownStart(), 0);  // the stored start lies below Min
  EXPECT_EQ(P.ShownEnd(), 10000);
  // Shown is passed in and out: -1000 means -1 stored, which is pulled up to 0 and written back
  // for display.
  double Shown = -1000;
  EXPECT_TRUE(P.EditStart(Shown));
  EXPECT_EQ(Shown, 0);
  Shown = 12000;
  EXPECT_TRUE(P.EditEnd(Shown));
  EXPECT_EQ(Shown, 10000);
  Shown = 10000;
  EXPECT_TRUE(P.EditEnd(Shown));
  EXPECT_EQ(P.Working().EndValue, 10);
  // A refusal shows the given range's value again and stores nothing.
  P.OnCanChange = [] { return false; };
  Shown = 3000;
  EXPECT_FALSE(P.EditStart(Shown));
  // The given range still starts at -5, shown as -5000, while the working copy keeps the 0 from
  // the edit before.
  EXPECT_EQ(Shown, -5000);
  EXPECT_EQ(P.Working().StartValue, 0);
}

TEST(InputPanelRules, ListEntriesOutsideTheLimitsAreRefused) {
  TDialogRecorder Recorder;
  TMavaInputPanelRules P;
  TMavaInputRange R = PanelRange(false, 0, 1, 1);
  R.SetValues({1, 2, 3});
  // Options must be cleared before PanelLimits, since this assignment would wipe the limits flag.
  R.Options = 0;
  PanelLimits(R, 0, 10);
  P.SetRange(R);
  EXPECT_TRUE(P.SetListText(1, "10"));
  // A decimal comma is accepted, and so is a value a hair below Min. It is stored as typed, not
  // pulled to 0.
  EXPECT_TRUE(P.SetListText(2, "-0,0000005"));
  EXPECT_FALSE(P.SetListText(3, "10.1"));
  EXPECT_FALSE(P.SetListText(3, "zehn"));
  ASSERT_EQ(Recorder.Count(), 2u);
  EXPECT_EQ(Recorder.Messages()[0].Text, "Invalid value: 10.1");
  EXPECT_EQ(Recorder.Messages()[1].Text, "Invalid value: zehn");
  EXPECT_EQ(P.Working().Values, (TFloatArray{10, -0.0000005, 3}));
  EXPECT_EQ(P.CellText(1, 1), "10.000");
  // Column 0 holds the row number, counted from 1, so it has no decimals.
  EXPECT_EQ(P.CellText(0, 3), "3");
  // New rows start at Min while limits are on.
  PanelLimits(R, 2, 10);
  P.SetRange(R);
  EXPECT_TRUE(P.InsertValue(1));
  EXPECT_EQ(P.Working().Values.front(), 2);
}

TEST(InputPanelRules, RangeToListFillsOnlyAnEmptyList) {
  TMavaInputPanelRules P;
  P.SetRange(PanelRange(true, 0, 1, 0.5));
  ASSERT_TRUE(P.SwitchMode(ImValues, 0, 1, 0.5));
  EXPECT_EQ(P.InputMode(), ImValues);
  // The list is filled from start to end in steps, both ends included.
  EXPECT_EQ(P.Working().Values, (TFloatArray{0, 0.5, 1}));
  TMavaInputRange Listed = PanelRange(true, 0, 1, 0.5);
  Listed.SetValues({7});
  Listed.Options = 0;
  P.SetRange(Listed);
  ASSERT_TRUE(P.SwitchMode(ImValues, 0, 1, 0.5));
  EXPECT_EQ(P.Working().Values, (TFloatArray{7}));
  P.OnCanChange = [] { return false; };
  EXPECT_FALSE(P.SwitchMode(ImRange, 0, 1, 0.5));
  EXPECT_EQ(P.InputMode(), ImValues);
}

TEST(InputPanelRules, SwitchOffKeepsTheModeAndGetRangeReportsIt) {
  TMavaInputPanelRules P;
  P.SetInputModeAllowSwitch(false);
  P.SetRange(PanelRange(true, 0, 1, 0.5));
  // The given range asks for range mode, but with switching off the panel stays on the list, and
  // GetRange reports the panel's mode.
  EXPECT_EQ(P.InputMode(), ImValues);
  EXPECT_FALSE(P.GetRange(0, 1, 0.5).UseRange);
}

TEST(InputPanelRules, FixedZeroAndTheButtonsOfAnEmptyList) {
  TMavaInputPanelRules P;
  TMavaInputRange R = PanelRange(true, 2, 4, 1);
  R.Options = InputRangeOption::BeginsAtZero;
  P.SetRange(R);
  EXPECT_FALSE(P.StartEnabled());
  EXPECT_EQ(P.ShownStart(), 0);
  // With no values set, list mode starts with an empty list.
  R.UseRange = false;
  R.Options = 0;
  P.SetRange(R);
  EXPECT_TRUE(P.AddEnabled(true));
  EXPECT_FALSE(P.DeleteEnabled(true));
  EXPECT_FALSE(P.AddEnabled(false));
  EXPECT_TRUE(P.AddValue());
  EXPECT_TRUE(P.DeleteEnabled(true));
  EXPECT_TRUE(P.DeleteValue(1));
  // The only row is gone by now, so there is nothing left to delete and the call reports false.
  EXPECT_FALSE(P.DeleteValue(1));
}
