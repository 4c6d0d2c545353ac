/*
 * Computes window rectangles, border zones, title buttons and background colours from plain
 * numbers. The functions share no state and can be called in any order; only the two that use
 * Scale depend on something outside their arguments, the screen's pixels per inch. Results are
 * returned as new values, so the caller decides when to apply them. Divisions are in whole
 * numbers, and guards for empty counts and sizes come before the divisions that need them.
 */
#include "viewports/MavaMDILayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/ScreenMetrics.h"

namespace MavaMDILayout {

namespace {

// a * b / c rounded to the nearest whole number, in 64 bits.
std::int32_t MulDiv(std::int32_t A, std::int32_t B, std::int32_t C) {
  // Halves round away from zero: 7 * 3 / 2 gives 11 and -7 * 3 / 2 gives -11. Working on absolute
  // values makes both signs round alike. C must not be 0.
  const std::int64_t p = static_cast<std::int64_t>(A) * B;
  const std::int64_t half = std::llabs(static_cast<std::int64_t>(C)) / 2;
  const std::int64_t q = (p >= 0) == (C > 0) ? (std::llabs(p) + half) / std::llabs(static_cast<std::int64_t>(C))
                                             : -((std::llabs(p) + half) / std::llabs(static_cast<std::int64_t>(C)));
  return static_cast<std::int32_t>(q);
}

}  // namespace

// Truncates and has no lower limit: at 120 pixels per inch 3 stays 3 and 5 becomes 6, while at 72
// the 3 shrinks to 2.
std::int32_t Scale(std::int32_t V) { return V * ScreenMetrics().PixelsPerInch / 96; }

std::vector<TRect> TileRects(std::int32_t N, std::int32_t ClientWidth, std::int32_t ClientHeight) {
  std::vector<TRect> result;
  if (N <= 0) return result;
  // For N = 7 the root gives 2 columns; 7 / 2 gives 3 rows, which hold 6, so a fourth is added.
  const std::int32_t cols = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::sqrt(static_cast<double>(N))));
  std::int32_t rows = N / cols;
  if (cols * rows < N) ++rows;
  const std::int32_t cw = ClientWidth / cols, ch = ClientHeight / rows;
  result.reserve(N);
  for (std::int32_t k = 0; k < N; ++k) {
    const std::int32_t col = k % cols, row = k / cols;
    TRect r = Bounds(col * cw, row * ch, cw, ch);
    // The last row takes up the pixels lost in the divisions. With 7 windows in 400 x 300, window
    // 6 starts at (0, 225) and widens from 200 to 400, filling its row.
    if (row == rows - 1) {
      r.Bottom = ClientHeight;
      if (col == cols - 1 || k == N - 1) r.Right = ClientWidth;
    }
    result.push_back(r);
  }
  return result;
}

std::vector<TRect> CascadeRects(std::int32_t N, std::int32_t ClientWidth, std::int32_t ClientHeight,
                                std::int32_t BorderWidth, std::int32_t TitleHeight) {
  // The maximum matters because a negative N would turn into a huge vector size.
  std::vector<TRect> result(std::max<std::int32_t>(N, 0));
  if (N <= 0) return result;
  // Many windows in a small container would get no size at all; they keep
  // the smallest size a border drag leaves them.
  const std::int32_t w = std::max(ClientWidth - 2 * BorderWidth * N, 75);
  const std::int32_t h = std::max(ClientHeight - (2 * BorderWidth + TitleHeight) * N, 35);
  for (std::int32_t i = 0; i < N; ++i) {
    // With N = 3, border 4, title 20 and a client of 800 x 600, each window is 776 x 516. Index 2
    // goes to (0, 0), index 1 to (5, 25) and index 0 to (10, 50).
    const std::int32_t index = N - 1 - i;  // from the last window to the first
    result[index] = Bounds((BorderWidth + 1) * i, (BorderWidth + TitleHeight + 1) * i, w, h);
  }
  return result;
}

TRect MinimisedRect(std::int32_t K, std::int32_t ClientWidth, std::int32_t ClientHeight, std::int32_t ScreenWidth,
                    std::int32_t BorderWidth, std::int32_t TitleHeight) {
  // The lower limit of 1 prevents a division by zero on the next line. With a screen width of 1920
  // and a client width of 1000, w0 is 240, four slots fit and each widens to 250, so K = 5 lands
  // in column 1 of the second row from the bottom.
  const std::int32_t w0 = std::clamp<std::int32_t>(ScreenWidth / 8, 1, 250);
  const std::int32_t n = std::max<std::int32_t>(1, ClientWidth / w0);
  const std::int32_t w = ClientWidth / n;
  const std::int32_t h = TitleHeight + 2 * BorderWidth;
  const std::int32_t col = K % n, row = K / n;
  return Bounds(col * w, ClientHeight - h - row * h, w, h);
}

TRect ScaleRect(const TRect& R, std::int32_t OldWidth, std::int32_t OldHeight, std::int32_t NewWidth,
                std::int32_t NewHeight) {
  if (OldWidth <= 0 || OldHeight <= 0) return R;
  // The width is scaled by itself, not taken from a scaled right edge, so windows of equal width
  // stay equal wherever they stand.
  const std::int32_t left = MulDiv(R.Left, NewWidth, OldWidth), width = MulDiv(Width(R), NewWidth, OldWidth);
  const std::int32_t top = MulDiv(R.Top, NewHeight, OldHeight), height = MulDiv(Height(R), NewHeight, OldHeight);
  return Bounds(left, top, width, height);
}

TResizeZone ZoneAt(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, std::int32_t B) {
  if (B <= 0) return RzNone;
  // Both comparisons include the limit: with B = 4 and W = 200, left covers X up to 4 and right
  // starts at 196.
  const bool left = X <= B, right = X >= W - B, top = Y <= B, bottom = Y >= H - B;
  // Corners come first because a corner point also satisfies the single-edge tests below.
  if (left && top) return RzTopLeft;
  if (right && top) return RzTopRight;
  if (right && bottom) return RzBottomRight;
  if (left && bottom) return RzBottomLeft;
  if (left) return RzLeft;
  if (right) return RzRight;
  if (top) return RzTop;
  if (bottom) return RzBottom;
  return RzNone;
}

TRect ResizeByZone(const TRect& R, TResizeZone Zone, std::int32_t DX, std::int32_t DY) {
  TRect r = R;
  const std::int32_t w = Width(R), h = Height(R);
  const bool topEdge = Zone == RzTop || Zone == RzTopRight || Zone == RzTopLeft;
  const bool rightEdge = Zone == RzTopRight || Zone == RzRight || Zone == RzBottomRight;
  const bool bottomEdge = Zone == RzBottomRight || Zone == RzBottom || Zone == RzBottomLeft;
  const bool leftEdge = Zone == RzBottomLeft || Zone == RzLeft || Zone == RzTopLeft;
  // A fast pointer may jump past the opposite edge; the window keeps one pixel.
  if (topEdge && (h > 35 || DY < 0)) r.Top = std::min(R.Top + DY, R.Bottom - 1);
  // The limit is tested on the size before the move, so one step may go below it: width 80 with DX
  // = -30 gives 50, and from there only outward moves are taken.
  if (rightEdge && (w > 75 || DX > 0)) r.Right = std::max(R.Right + DX, R.Left + 1);
  if (bottomEdge && (h > 35 || DY > 0)) r.Bottom = std::max(R.Bottom + DY, r.Top + 1);
  if (leftEdge && (w > 75 || DX < 0)) r.Left = std::min(R.Left + DX, r.Right - 1);
  return r;
}

bool TitleDragStarts(std::int32_t DX, std::int32_t DY) {
  // Each direction is tested alone and 5 itself is not enough: (5, 5) is still a press, (6, 0) is
  // a drag.
  return std::abs(DX) > TitleDragThreshold || std::abs(DY) > TitleDragThreshold;
}

TTitleButtons TitleButtonRects(const TRect& R) {
  const std::int32_t t = R.Top, r = R.Right, b = R.Bottom - Scale(3);
  // Buttons are 1.2 times as wide as high. For R.Right = 300 and a height of 23 at 96 pixels per
  // inch, w is 24 and m is 5: close spans 276 to 300, maximise 247 to 271, minimise 218 to 242.
  const std::int32_t w = (b - t) * 12 / 10, m = Scale(5);
  TTitleButtons buttons;
  buttons.Close = {r - w, t, r, b};
  buttons.Maximise = {r - 2 * w - m, t, r - w - m, b};
  buttons.Minimise = {r - 3 * w - 2 * m, t, r - 2 * w - 2 * m, b};
  return buttons;
}

TBackgroundColours BackgroundColours(TColor RGBColour) {
  // The limits stop a channel from wrapping round in 8 bits: 10 darkens to 0 and 240 lightens to
  // 255.
  auto dark = [](std::uint8_t c) { return static_cast<std::uint8_t>(c <= 24 ? 0 : c - 25); };
  auto light = [](std::uint8_t c) { return static_cast<std::uint8_t>(c > 230 ? 255 : c + 25); };
  const std::uint8_t r = GetRValue(RGBColour), g = GetGValue(RGBColour), b = GetBValue(RGBColour);
  TBackgroundColours c;
  c.Light = MakeColor(light(r), light(g), light(b));
  c.Dark = MakeColor(dark(r), dark(g), dark(b));
  // Middle averages the limited values, so near the ends it differs from the input: 10 gives (35 +
  // 0) / 2 = 17.
  c.Middle = MakeColor((light(r) + dark(r)) / 2, (light(g) + dark(g)) / 2, (light(b) + dark(b)) / 2);
  return c;
}

}  // namespace MavaMDILayout
