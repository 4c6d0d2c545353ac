/*
 * Measures distances, intersects inclusive rectangles and turns design sizes into pixels. ScaleX
 * and ScaleY settle the target resolution and hand over to one shared rounding function. Make
 * sends its design sizes through them and then adds up the compound sizes from the rounded parts.
 * Nothing is cached here, so a change of resolution needs a new Make call.
 */
#include "ui/RibbonGeometry.h"

#include <algorithm>
#include <cmath>

#include "platform/ScreenMetrics.h"

// Widens to double before subtracting, so coordinates far apart cannot overflow 32 bits.
double T2DIntCoord::DistanceTo(std::int32_t PX, std::int32_t PY) const {
  const double dx = static_cast<double>(X) - PX, dy = static_cast<double>(Y) - PY;
  return std::sqrt(dx * dx + dy * dy);
}

// A shared edge pixel counts as overlap: 0..9 meets 9..20 but not 10..20.
bool T2DIntRect::IntersectsWith(const T2DIntRect& Other) const {
  return std::max(Left, Other.Left) <= std::min(Right, Other.Right) &&
         std::max(Top, Other.Top) <= std::min(Bottom, Other.Bottom);
}

namespace {
// One axis of the overlap: start and size, (0, 0) when there is none.
void OverlapAxis(std::int32_t A0, std::int32_t A1, std::int32_t B0, std::int32_t B1, std::int32_t& Start,
                 std::int32_t& Size) {
  Start = 0;
  Size = 0;
  if (B0 < A0) {
    if (B1 >= A0) {
      Start = A0;
      Size = std::min(B1, A1) - A0 + 1;
    }
  } else if (B0 <= A1) {
    // A 0..9 with B 5..20 gives start 5 and size min(20, 9) - 5 + 1 = 5.
    Start = B0;
    Size = std::min(B1, A1) - B0 + 1;
  }
  // An inverted interval can pass the tests above: A 5..3 with B 0..10 gives size -1, which must
  // not leave here as a size.
  if (Size <= 0) {
    Start = 0;
    Size = 0;
  }
}

std::int32_t Scale(std::int32_t Value, std::int32_t Source, std::int32_t Target) {
  // Comes before the zero test, so equal resolutions return the value untouched even when both are
  // 0.
  if (Source == Target) return Value;
  if (Source == 0) return -1;
  // Without this, one pixel would round to 2 at 144 from 96 and vanish to 0 at 24 from 96.
  if (Value == 1 && static_cast<double>(Target) / Source <= 1.5) return 1;
  const std::int64_t n = static_cast<std::int64_t>(Value) * Target;
  // Round half away from zero, in integers.
  const std::int64_t d = Source;
  // 3 from 96 to 144 is 4.5: (432 * 2 + 96) / 192 = 5. The division works on magnitudes and the
  // sign is put back afterwards, so -3 gives -5.
  const std::int64_t q = (std::llabs(n) * 2 + std::llabs(d)) / (2 * std::llabs(d));
  return static_cast<std::int32_t>(((n < 0) != (d < 0)) ? -q : q);
}
}  // namespace

// Both axes are worked out before Result is written, so Result may be the same object as either
// rectangle. An axis without overlap comes out as 0..-1, while the other keeps its real range.
bool T2DIntRect::Intersection(const T2DIntRect& Other, T2DIntRect& Result) const {
  std::int32_t x, w, y, h;
  OverlapAxis(Left, Right, Other.Left, Other.Right, x, w);
  OverlapAxis(Top, Bottom, Other.Top, Other.Bottom, y, h);
  Result = {x, y, x + w - 1, y + h - 1};
  return w > 0 && h > 0;
}

std::int32_t ScaleX(std::int32_t Value, std::int32_t Source, std::int32_t Target) {
  return Scale(Value, Source, Target == 0 ? ScreenMetrics().PixelsPerInch : Target);
}

std::int32_t ScaleY(std::int32_t Value, std::int32_t Source, std::int32_t Target) {
  return Scale(Value, Source, Target == 0 ? ScreenMetrics().PixelsPerInch : Target);
}

std::int32_t TRibbonMetrics::EffectivePixelsPerInch(double LogicalPixelsPerInch, double DevicePixelRatio) {
  // The negated comparisons also catch NaN, which a plain <= 0 would let through.
  if (!(LogicalPixelsPerInch > 0) || !(DevicePixelRatio > 0)) return 96;
  // Clamping before rounding keeps even an infinite product within integer range.
  return static_cast<std::int32_t>(std::lround(std::clamp(LogicalPixelsPerInch * DevicePixelRatio, 24.0, 2400.0)));
}

TRibbonMetrics TRibbonMetrics::Make(std::int32_t S, std::int32_t T) {
  // Resolved before the lambdas run, so PixelsPerInch records the real resolution and the sizes
  // share it.
  if (T == 0) T = ScreenMetrics().PixelsPerInch;
  TRibbonMetrics m;
  m.PixelsPerInch = T;
  auto x = [&](std::int32_t v) { return ScaleX(v, S, T); };
  auto y = [&](std::int32_t v) { return ScaleY(v, S, T); };
  m.LargeButtonArrowBandHeight = x(29);
  m.LargeButtonImageSize = x(32);
  m.LargeButtonImageGap = x(1);
  m.LargeButtonTextSideGap = x(3);
  m.LargeButtonLeastWidth = x(24);
  m.LargeButtonFrameSize = x(2);
  m.LargeButtonTextLine1Y = y(45);
  m.LargeButtonTextLine2Y = y(58);
  m.SmallItemImageSize = x(21);
  m.SmallItemFrameSize = x(2);
  m.SmallItemJoinedFrameSize = x(1);
  m.SmallItemGap = x(2);
  m.SmallItemArrowWidth = x(11);
  m.SmallItemLeastWidth = 2 * m.SmallItemGap + m.SmallItemImageSize;
  m.PaneItemAreaHeight = y(67);
  m.PaneLineHeight = y(22);
  // Multiplies the rounded line height so that three lines fit exactly: at 120 from 96 it is 3 *
  // 28 = 84, where scaling 66 would give 83.
  m.PaneColumnHeight = 3 * m.PaneLineHeight;
  m.PaneSingleLineTopGap = y(22);
  m.PaneDoubleLineTopGap = y(8);
  m.PaneDoubleLineGap = y(7);
  m.PaneInnerLeftGap = x(3);
  m.PaneInnerRightGap = x(3);
  m.PaneCaptionBandHeight = y(15);
  m.PaneFrameSize = x(2);
  m.PaneHalfFrameSize = x(1);
  // The sums need their parts set first: pane, then tab body, then ribbon. At 96 from 96 they are
  // 67 + 15 + 4 = 86, 86 + 2 + 1 + 1 = 90 and 22 + 90 = 112.
  m.PaneTotalHeight = m.PaneItemAreaHeight + m.PaneCaptionBandHeight + 2 * m.PaneFrameSize;
  m.PaneCaptionSideGap = x(6);
  m.TabBodyLeftGap = x(2);
  m.TabBodyRightGap = x(2);
  m.TabBodyTopGap = y(2);
  m.TabBodyBottomGap = y(1);
  m.PaneSpacing = x(3);
  m.TabBodyFrameSize = x(1);
  m.TabBodyHeight = m.PaneTotalHeight + m.TabBodyTopGap + m.TabBodyBottomGap + m.TabBodyFrameSize;
  m.RibbonFrameSize = x(1);
  m.TabStripHeight = y(22);
  m.TabCaptionSideGap = x(4);
  m.TabCaptionLeastWidth = x(32);
  m.RibbonTotalHeight = m.TabStripHeight + m.TabBodyHeight;
  // Radii: scaled only when above one pixel.
  auto radius = [&](std::int32_t v) { return v > 1 ? x(v) : v; };
  m.LargeButtonRounding = radius(4);
  m.SmallItemRounding = radius(4);
  m.PaneRounding = radius(3);
  m.RibbonRounding = radius(3);
  return m;
}
