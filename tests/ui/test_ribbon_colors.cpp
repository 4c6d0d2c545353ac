// Ribbon metrics at four screen resolutions, colour tools against their
// defining arithmetic and the W3C CSS HSL algorithm, inclusive rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ui/ColorTools.h"
#include "ui/RibbonGeometry.h"

// Every row holds the value one field must have at 96, 120, 144 and 192 pixels per inch, so a
// changed rounding rule or base value shows up under the field's name.
TEST(ribbon_style_Metrics, TableMatchesScalingAtFourResolutions) {
  struct Row {
    // Field is a pointer to member, which lets one loop read whichever metric the row names. V96
    // to V192 must stay in the order of dpis below, because the loop index picks from both.
    const char* Name;
    std::int32_t TRibbonMetrics::*Field;
    std::int32_t V96, V120, V144, V192;
  };
  using M = TRibbonMetrics;
  // Composed heights are not scaled from their own 96 value. PaneTotalHeight at 120 is 84 + 19 + 2
  // * 3 = 109 (item area, caption band, two frames), whereas scaling 86 by 1.25 would give 107.5.
  // In the same way TabBodyHeight is 109 + 3 + 1 + 1 = 114, and RibbonTotalHeight is 114 + 28 =
  // 142. Changing one part therefore means changing the totals in its column as well.
  const Row rows[] = {
      {"LargeButtonArrowBandHeight", &M::LargeButtonArrowBandHeight, 29, 36, 44, 58},
      {"LargeButtonImageSize", &M::LargeButtonImageSize, 32, 40, 48, 64},
      {"LargeButtonImageGap", &M::LargeButtonImageGap, 1, 1, 1, 2},
      {"LargeButtonTextSideGap", &M::LargeButtonTextSideGap, 3, 4, 5, 6},
      {"LargeButtonLeastWidth", &M::LargeButtonLeastWidth, 24, 30, 36, 48},
      {"LargeButtonRounding", &M::LargeButtonRounding, 4, 5, 6, 8},
      {"LargeButtonFrameSize", &M::LargeButtonFrameSize, 2, 3, 3, 4},
      {"LargeButtonTextLine1Y", &M::LargeButtonTextLine1Y, 45, 56, 68, 90},
      {"LargeButtonTextLine2Y", &M::LargeButtonTextLine2Y, 58, 73, 87, 116},
      {"SmallItemImageSize", &M::SmallItemImageSize, 21, 26, 32, 42},
      {"SmallItemFrameSize", &M::SmallItemFrameSize, 2, 3, 3, 4},
      {"SmallItemJoinedFrameSize", &M::SmallItemJoinedFrameSize, 1, 1, 1, 2},
      {"SmallItemGap", &M::SmallItemGap, 2, 3, 3, 4},
      {"SmallItemArrowWidth", &M::SmallItemArrowWidth, 11, 14, 17, 22},
      {"SmallItemRounding", &M::SmallItemRounding, 4, 5, 6, 8},
      {"SmallItemLeastWidth", &M::SmallItemLeastWidth, 25, 32, 38, 50},
      {"PaneItemAreaHeight", &M::PaneItemAreaHeight, 67, 84, 101, 134},
      {"PaneLineHeight", &M::PaneLineHeight, 22, 28, 33, 44},
      {"PaneColumnHeight", &M::PaneColumnHeight, 66, 84, 99, 132},
      {"PaneSingleLineTopGap", &M::PaneSingleLineTopGap, 22, 28, 33, 44},
      {"PaneDoubleLineTopGap", &M::PaneDoubleLineTopGap, 8, 10, 12, 16},
      {"PaneDoubleLineGap", &M::PaneDoubleLineGap, 7, 9, 11, 14},
      {"PaneInnerLeftGap", &M::PaneInnerLeftGap, 3, 4, 5, 6},
      {"PaneInnerRightGap", &M::PaneInnerRightGap, 3, 4, 5, 6},
      {"PaneCaptionBandHeight", &M::PaneCaptionBandHeight, 15, 19, 23, 30},
      {"PaneRounding", &M::PaneRounding, 3, 4, 5, 6},
      {"PaneFrameSize", &M::PaneFrameSize, 2, 3, 3, 4},
      {"PaneHalfFrameSize", &M::PaneHalfFrameSize, 1, 1, 1, 2},
      {"PaneTotalHeight", &M::PaneTotalHeight, 86, 109, 130, 172},
      {"PaneCaptionSideGap", &M::PaneCaptionSideGap, 6, 8, 9, 12},
      {"TabBodyLeftGap", &M::TabBodyLeftGap, 2, 3, 3, 4},
      {"TabBodyRightGap", &M::TabBodyRightGap, 2, 3, 3, 4},
      {"TabBodyTopGap", &M::TabBodyTopGap, 2, 3, 3, 4},
      {"TabBodyBottomGap", &M::TabBodyBottomGap, 1, 1, 1, 2},
      {"PaneSpacing", &M::PaneSpacing, 3, 4, 5, 6},
      {"TabBodyFrameSize", &M::TabBodyFrameSize, 1, 1, 1, 2},
      {"TabBodyHeight", &M::TabBodyHeight, 90, 114, 135, 180},
      {"RibbonFrameSize", &M::RibbonFrameSize, 1, 1, 1, 2},
      {"RibbonRounding", &M::RibbonRounding, 3, 4, 5, 6},
      {"TabStripHeight", &M::TabStripHeight, 22, 28, 33, 44},
      {"TabCaptionSideGap", &M::TabCaptionSideGap, 4, 5, 6, 8},
      {"TabCaptionLeastWidth", &M::TabCaptionLeastWidth, 32, 40, 48, 64},
      {"RibbonTotalHeight", &M::RibbonTotalHeight, 112, 142, 168, 224},
  };
  const std::int32_t dpis[] = {96, 120, 144, 192};
  for (int i = 0; i < 4; ++i) {
    // The first argument is the resolution the base values are given for, the second the one they
    // are wanted at. With 96 for both, the base values must come back unchanged.
    const TRibbonMetrics m = TRibbonMetrics::Make(96, dpis[i]);
    for (const Row& r : rows) {
      const std::int32_t want[] = {r.V96, r.V120, r.V144, r.V192};
      EXPECT_EQ(m.*r.Field, want[i]) << r.Name << " at " << dpis[i];
    }
    // The base values follow ScaleX/ScaleY of their 96 value directly.
    EXPECT_EQ(m.LargeButtonImageSize, ScaleX(32, 96, dpis[i]));
    // At 120 this is 22 * 1.25 = 27.5, which must become 28. PaneColumnHeight is then three such
    // lines, 84, so a rounding error here would show up three times over.
    EXPECT_EQ(m.PaneLineHeight, ScaleY(22, 96, dpis[i]));
  }
}

// Scaling is value * target / source, rounded to the nearest integer with halves going away from
// zero. The value 1 is the exception: at 150 % it would round from 1.5 to 2, yet it has to stay 1
// so that hairlines do not thicken early.
TEST(ribbon_style_Metrics, ScalingRulesAndScreenRatios) {
  EXPECT_EQ(ScaleX(1, 96, 144), 1);  // one pixel stays up to 150 %
  EXPECT_EQ(ScaleX(1, 96, 192), 2);
  EXPECT_EQ(ScaleX(2, 96, 120), 3);  // 2.5 away from zero
  // Negative values mirror the positive ones: -2.5 becomes -3, not -2.
  EXPECT_EQ(ScaleX(-2, 96, 120), -3);
  EXPECT_EQ(ScaleY(15, 96, 96), 15);
  // A source resolution of 0 cannot be divided by, and -1 is the result that reports it.
  EXPECT_EQ(ScaleX(7, 0, 96), -1);
  // A 96 pixels-per-inch screen at device pixel ratio 2 takes the 192 set.
  EXPECT_EQ(TRibbonMetrics::EffectivePixelsPerInch(96, 2.0), 192);
  EXPECT_EQ(TRibbonMetrics::Make(96, TRibbonMetrics::EffectivePixelsPerInch(96, 2.0)).RibbonTotalHeight, 224);
  // The device pixel ratio multiplies the resolution, 96 * 1.25 = 120. A resolution of 0 falls
  // back to 96, so Make does not get the zero that turned ScaleX into -1 above.
  EXPECT_EQ(TRibbonMetrics::EffectivePixelsPerInch(96, 1.25), 120);
  EXPECT_EQ(TRibbonMetrics::EffectivePixelsPerInch(0, 1), 96);
}

// Right and Bottom are the last column and row inside the rectangle, so a width is Right - Left +
// 1, here 9 - 0 + 1 = 10.
TEST(ribbon_style_Rect, InclusiveRectangles) {
  const T2DIntRect r(0, 0, 9, 9);
  EXPECT_EQ(r.Width(), 10);
  EXPECT_EQ(r.Height(), 10);
  // The Windows form has exclusive right and bottom edges, so both grow by one on the way out and
  // shrink by one on the way back. Leaving out either step would shift the round trip by a pixel.
  EXPECT_EQ(r.ForWinAPI(), (T2DIntRect::TWinRect{0, 0, 10, 10}));
  EXPECT_EQ(T2DIntRect::FromWinAPI(r.ForWinAPI()), r);
  EXPECT_TRUE(r.Contains(9, 9));
  EXPECT_FALSE(r.Contains(10, 9));

  // Want is compared even where Overlap is false, because Intersection fills its output in that
  // case too.
  struct Case {
    T2DIntRect A, B;
    bool Overlap;
    T2DIntRect Want;
  };
  // In the separate case the two axes are worked out independently: across, the result is 0 to -1,
  // a width of -1 - 0 + 1 = 0, while down it keeps the shared rows 0 to 9.
  const Case cases[] = {
      {{0, 0, 9, 9}, {9, 0, 20, 9}, true, {9, 0, 9, 9}},    // touching edge: width 1
      {{9, 0, 20, 9}, {0, 0, 9, 9}, true, {9, 0, 9, 9}},    // the same, other way round
      {{0, 0, 9, 9}, {10, 0, 20, 9}, false, {0, 0, -1, 9}},  // separate across, overlapping down
      {{0, 0, 9, 9}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},     // inside
      {{0, 0, 9, 9}, {-5, -5, 30, 30}, true, {0, 0, 9, 9}},  // around
  };
  for (const Case& c : cases) {
    T2DIntRect out;
    EXPECT_EQ(c.A.Intersection(c.B, out), c.Overlap);
    EXPECT_EQ(c.A.IntersectsWith(c.B), c.Overlap);
    EXPECT_EQ(out, c.Want) << out.Left << "," << out.Top << "," << out.Right << "," << out.Bottom;
  }
  EXPECT_DOUBLE_EQ(T2DIntCoord(3, 4).DistanceTo(0, 0), 5.0);
}

TEST(ribbon_style_Colors, BrightenShadeMix) {
  EXPECT_EQ(TColorTools::Brighten(RGBHex(0xFFFFFF), 20), RGBHex(0xCCCCCC));  // near white is shaded
  EXPECT_EQ(TColorTools::Brighten(RGBHex(0x808080), 20), RGBHex(0x999999));  // 153.4
  EXPECT_EQ(TColorTools::Brighten(RGBHex(0x808080), -50), RGBHex(0x404040));  // 128 - 63.5, half to even
  EXPECT_EQ(TColorTools::Shade(RGBHex(0x000000), 50), RGBHex(0x808080));     // 127.5 -> 128
  EXPECT_EQ(TColorTools::Shade(RGBHex(0x804020), 50), RGBHex(0x402010));
  // A percentage above 100 yields the second colour itself. Clamping just the channels would not
  // do, as green would reach 128 * 1.5 = 192 instead of 0x80.
  EXPECT_EQ(TColorTools::MixColors(RGBHex(0x000000), RGBHex(0xFF8000), 150), RGBHex(0xFF8000));
  EXPECT_EQ(TColorTools::MixColors(RGBHex(0x000000), RGBHex(0xC86400), 50), RGBHex(0x643200));
  // A negative percentage is not raised to 0 but extrapolates: 16 + (128 - 16) * -0.5 = -40, and
  // the channel is then clamped to 0.
  EXPECT_EQ(TColorTools::MixColors(RGBHex(0x101010), RGBHex(0x808080), -50), RGBHex(0x000000));  // clamped
  EXPECT_EQ(TColorTools::Interpolate(RGBHex(0x000000), RGBHex(0x0A1464), 0.5), RGBHex(0x050A32));
  // Grey is the plain mean, (16 + 32 + 48) / 3 = 32. Weights such as 0.299, 0.587 and 0.114 would
  // give about 29.
  EXPECT_EQ(TColorTools::ColorToGrayscale(RGBHex(0x102030)), RGBHex(0x202020));
  // Red sits in the low byte of the value.
  EXPECT_EQ(RGBHex(0x112233), 0x332211);
  // TRGBColor lists its channels as blue, green, red, so brace lists here read backwards compared
  // with RGBHex.
  EXPECT_EQ(TColorTools::ColorToRGB(RGBHex(0x112233)), (TRGBColor{0x33, 0x22, 0x11}));
}

namespace {
// The W3C CSS Color 4 sample conversion, written from that text: hue in
// degrees, saturation and lightness 0..1, channels 0..1.
void CssHslToRgb(double Hue, double Sat, double Light, double Out[3]) {
  // One formula serves all three channels, n being the channel's offset on a hue circle of twelve
  // steps. Pure red (hue 0, saturation 1, lightness 0.5) has a = 0.5: f(0) has k = 0 and gives 0.5
  // + 0.5 = 1, while f(8) and f(4) both give 0.5 - 0.5 = 0.
  auto f = [&](double n) {
    const double k = std::fmod(n + Hue / 30, 12);
    const double a = Sat * std::min(Light, 1 - Light);
    return Light - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
  };
  Out[0] = f(0);
  Out[1] = f(8);
  Out[2] = f(4);
}
}  // namespace

TEST(ribbon_style_Colors, HslAgainstCssAlgorithmAndRoundTrips) {
  THSLColor red = TColorTools::RGBToHSL({0, 0, 255});
  EXPECT_DOUBLE_EQ(red.H, 0);
  EXPECT_DOUBLE_EQ(red.S, 1);
  EXPECT_DOUBLE_EQ(red.L, 0.5);
  // A grey has no hue of its own, so hue and saturation must be exactly 0 and not the remains of a
  // division by a zero channel spread.
  THSLColor grey = TColorTools::ColorToHSL(RGBHex(0x808080));
  EXPECT_EQ(grey.H, 0);
  EXPECT_EQ(grey.S, 0);
  EXPECT_DOUBLE_EQ(grey.L, 128 / 255.0);

  int worst = 0;
  // Saturation and lightness run from 0 to 99 in steps of 9, hue from 0 to 357. The reference
  // takes hue in degrees but HSLToRGB takes it as 0..1, hence the division by 360.
  for (int h = 0; h < 360; h += 7)
    for (int s = 0; s <= 100; s += 9)
      for (int l = 0; l <= 100; l += 9) {
        double want[3];
        CssHslToRgb(h, s / 100.0, l / 100.0, want);
        const TRGBColor got = TColorTools::HSLToRGB({h / 360.0, s / 100.0, l / 100.0});
        const int chans[3] = {got.Red, got.Green, got.Blue};
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(chans[c] - static_cast<int>(std::lround(want[c] * 255))));
      }
  // One step of difference is allowed because the two conversions may round a channel to different
  // neighbours.
  EXPECT_LE(worst, 1);

  // Every colour of a coarse cube comes back within 1/255 per channel.
  int trip = 0;
  // The steps 15, 17 and 5 all divide 255, so both 0 and 255 occur in every channel.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 5) {
        const TRGBColor in{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)};
        const TRGBColor out = TColorTools::HSLToRGB(TColorTools::RGBToHSL(in));
        // The 8-bit channels are promoted to int before the subtraction, so a difference can be
        // negative and abs sees its true size.
        trip = std::max({trip, std::abs(out.Red - in.Red), std::abs(out.Green - in.Green), std::abs(out.Blue - in.Blue)});
      }
  EXPECT_LE(trip, 1);
}
