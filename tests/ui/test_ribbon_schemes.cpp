// The nine colour schemes: resets in every order, state colours, notices.
#include <gtest/gtest.h>

#include "ui/RibbonAppearance.h"

namespace {
// Counts the notices a ribbon appearance sends, so the tests can tell a silent change from a
// notified one and an appearance notice from a metrics notice. The dispatch is handed to the
// appearance by address and must stay alive as long as that appearance does. The counters only
// grow, so a test that measures one step sets them to zero first or compares with the running
// total.
struct TCountingDispatch : IRibbonAppearanceDispatch {
  int Appearance = 0, Metrics = 0;
  void NotifyAppearanceChanged() override { ++Appearance; }
  void NotifyMetricsChanged() override { ++Metrics; }
};
}  // namespace

TEST(ribbon_style_Schemes, EveryOrderedPairEndsAtTheSecondTable) {
  // The pairs include a == b, so resetting twice to the same scheme is covered too.
  for (int a = 0; a < RibbonStyleCount; ++a)
    for (int b = 0; b < RibbonStyleCount; ++b) {
      TRibbonAppearance x;
      // Disturb everything Reset must overwrite, fonts included.
      x.Tab.TabHeaderFont = {"Nowhere Sans", 31, true, RGBHex(0x010203)};
      x.Element.EditItemDisabledTextColor = RGBHex(0xABCDEF);
      x.Element.SetHorizontalMargin(9);
      // A field that table b leaves out would keep its value from table a or from the disturbance
      // above, while the fresh object would still hold its constructed value; SameValues then
      // exposes the gap.
      x.Reset(static_cast<TRibbonStyle>(a));
      x.Reset(static_cast<TRibbonStyle>(b));
      TRibbonAppearance fresh;
      fresh.Reset(static_cast<TRibbonStyle>(b));
      EXPECT_TRUE(x.SameValues(fresh)) << a << " then " << b;
    }
}

TEST(ribbon_style_Schemes, SpotValuesOfTheTables) {
  TRibbonAppearance x;
  // The dark scheme is loaded first so that a value left over from it would show up in the checks
  // that follow.
  x.Reset(TRibbonStyle::rsMetroDark);
  x.Reset(TRibbonStyle::rsOrlavo2020);
  EXPECT_EQ(x.Element.EditItemDisabledTextColor, RGBHex(0x7A7A7A));  // its own, not #C0C0C0 of the dark scheme
  EXPECT_EQ(x.Element.Style, TRibbonElementStyle::EsRounded);
  EXPECT_EQ(x.Element.HorizontalMargin(), 1);
  EXPECT_EQ(x.Headercolor(), RGBHex(0x44505B));
  EXPECT_EQ(x.Pane.CaptionFont, (TRibbonFont{"Segoe UI", 8, true, RGBHex(0x9FABB9)}));
  EXPECT_EQ(x.Element.CaptionFont.Color, clMenuText);

  x.Reset(TRibbonStyle::rs2007SilverTurquoise);
  EXPECT_EQ(x.Tab.TabHeaderFont, (TRibbonFont{"default", 0, false, RGBHex(0x4C537A)}));
  EXPECT_EQ(x.Tab.TabRadius(), 4);
  EXPECT_EQ(x.Element.HotTrackFrameColor, RGBHex(0x0E7D9E));
  EXPECT_EQ(x.Element.IdleGradientType, TBackgroundKind::BkConcave);
  EXPECT_EQ(x.Pane.Style, TRibbonPaneStyle::PsRectangleEtched);

  TRibbonStyle s;
  // Indices run from 0 to 8. On 9 and -1 the result is false, so s is read only after the
  // successful call.
  EXPECT_TRUE(RibbonStyleFromIndex(8, s));
  EXPECT_EQ(s, TRibbonStyle::rsOrlavo2020);
  EXPECT_FALSE(RibbonStyleFromIndex(9, s));
  EXPECT_FALSE(RibbonStyleFromIndex(-1, s));
}

TEST(ribbon_style_Schemes, StateColoursWithCheckedAndBrightness) {
  TRibbonAppearance x;
  x.Reset(TRibbonStyle::rsOffice2019Gray);
  // A reference into x, so the expected colours come from the loaded scheme and not from literals.
  const TRibbonElementAppearance& e = x.Element;
  TRibbonElementColors c;
  e.GetColors(c, false, 0);
  EXPECT_EQ(c.FrameColor, e.IdleFrameColor);
  EXPECT_EQ(c.GradientFromColor, e.IdleGradientFromColor);
  EXPECT_EQ(c.CaptionColor, e.IdleCaptionColor);

  // Checked shifts the idle colours by +15, the text of edit items included; active colours go the
  // other way, by -15.
  e.GetColors(c, true, 0);
  EXPECT_EQ(c.FrameColor, TColorTools::Brighten(e.IdleFrameColor, 15));
  EXPECT_EQ(c.EditItemTextColor, TColorTools::Brighten(e.EditItemTextColor, 15));

  e.GetActiveColors(c, true, 0);
  EXPECT_EQ(c.FrameColor, TColorTools::Brighten(e.ActiveFrameColor, -15));
  EXPECT_EQ(c.GradientToColor, TColorTools::Brighten(e.ActiveGradientToColor, -15));
  EXPECT_EQ(c.GradientType, e.ActiveGradientType);

  e.GetHotTrackColors(c, true, 10);
  // With 10 passed in, a checked item ends at 30 on hot track, so 20 comes on top of the argument.
  EXPECT_EQ(c.FrameColor, TColorTools::Brighten(e.HotTrackFrameColor, 30));
  EXPECT_EQ(c.EditItemFrameColor, TColorTools::Brighten(e.HotTrackFrameColor, 30));  // hot track frames edits too
  // #B1B1B1 brightened by 15: 177 + 78 * 0.15 = 188.7 -> 189.
  e.GetColors(c, true, 0);
  // 78 is the distance from 177 to 255, so brightening moves a channel part of the way to white;
  // 189 is 0xBD.
  EXPECT_EQ(c.GradientFromColor, RGBHex(0xBDBDBD));
}

TEST(ribbon_style_Schemes, NoticesAndRadius) {
  TCountingDispatch d;
  TRibbonAppearance x(&d);
  // Constructing with a dispatch sends nothing.
  EXPECT_EQ(d.Appearance, 0);
  x.Reset(TRibbonStyle::rsMetroDark);
  EXPECT_EQ(d.Appearance, 1);  // one notice for the whole reset
  // A negative radius is stored as 0, and the comparison with the old value uses the clamped one,
  // which is why no notice follows.
  x.Tab.SetTabRadius(-3);
  EXPECT_EQ(x.Tab.TabRadius(), 0);
  EXPECT_EQ(d.Appearance, 1);  // 0 was already stored
  x.Tab.SetTabRadius(5);
  EXPECT_EQ(d.Appearance, 2);
  // The margin counts as a metric: writing back the same value is silent, a new one raises
  // Metrics.
  x.Element.SetHorizontalMargin(x.Element.HorizontalMargin());
  EXPECT_EQ(d.Metrics, 0);
  x.Element.SetHorizontalMargin(7);
  EXPECT_EQ(d.Metrics, 1);
  TRibbonAppearance source;
  source.Reset(TRibbonStyle::rsOffice2019Black);
  d.Appearance = 0;
  // Unlike Reset, which sends a single notice, Assign lets each part report as well. The dispatch
  // of x stays in place, since d still receives the notices.
  x.Assign(source);
  EXPECT_TRUE(x.SameValues(source));
  EXPECT_EQ(d.Appearance, 4);  // three parts and the whole
  // Without a dispatch, changes send nothing and do not fail.
  source.Tab.SetTabRadius(2);
  source.Reset(TRibbonStyle::rs2007Blue);
}

// Every field of the three parts has a notifying setter: colours, kinds,
// brightness and styles send an appearance notice, fonts a metrics notice,
// and an unchanged value nothing.
TEST(ribbon_style_Schemes, SettersOfTheFieldsNotify) {
  TCountingDispatch d;
  TRibbonAppearance x(&d);
  x.Reset(TRibbonStyle::rsOffice2019Gray);
  // The Reset above has already sent its notice, so both counters start again from zero.
  d.Appearance = d.Metrics = 0;
  x.Tab.Set(&TRibbonTabAppearance::BorderColor, x.Tab.BorderColor);
  x.Pane.Set(&TRibbonPaneAppearance::CaptionFont, x.Pane.CaptionFont);
  EXPECT_EQ(d.Appearance + d.Metrics, 0);

  // The total of 5 below holds only if each of these five calls really changes its field, so the
  // new values must differ from those of the loaded scheme.
  x.Tab.Set(&TRibbonTabAppearance::GradientType, TBackgroundKind::BkConcave);
  x.Pane.Set(&TRibbonPaneAppearance::Style, TRibbonPaneStyle::PsDividerRaised);
  // An offset from the current value guarantees a change whatever the scheme holds.
  x.Pane.Set(&TRibbonPaneAppearance::HotTrackBrightnessChange, x.Pane.HotTrackBrightnessChange + 13);
  x.Element.Set(&TRibbonElementAppearance::HotTrackFrameColor, RGBHex(0x123456));
  // Picks whichever style is not the current one, so that the call is never a silent no-op.
  const TRibbonElementStyle other = x.Element.Style == TRibbonElementStyle::EsRounded ? TRibbonElementStyle::EsRectangle
                                                                                      : TRibbonElementStyle::EsRounded;
  x.Element.Set(&TRibbonElementAppearance::Style, other);
  EXPECT_EQ(d.Appearance, 5);
  EXPECT_EQ(d.Metrics, 0);
  EXPECT_EQ(x.Tab.GradientType, TBackgroundKind::BkConcave);
  EXPECT_EQ(x.Element.HotTrackFrameColor, RGBHex(0x123456));

  TRibbonFont bigger = x.Element.CaptionFont;
  bigger.Size += 2;
  x.Element.Set(&TRibbonElementAppearance::CaptionFont, bigger);
  // The same font goes to two parts, and each sends its own metrics notice, giving 2 while the
  // appearance count stays at 5.
  x.Pane.Set(&TRibbonPaneAppearance::CaptionFont, bigger);
  EXPECT_EQ(d.Metrics, 2);
  EXPECT_EQ(d.Appearance, 5);
  EXPECT_EQ(x.Pane.CaptionFont, bigger);
}
