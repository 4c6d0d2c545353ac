#pragma once
// The arithmetic of the viewport-window container, without windows: where
// tiling, cascading and the row of minimised windows put each window, how a
// window follows a resized container, which border zone a point grabs and
// how a border drag changes the bounds, and when a title-bar press becomes a
// drag. The widgets (viewports/gui/MavaMDIFrame.h) only apply these results,
// so every rule is tested without a display.
//
// Rectangles are in the container's client pixels (y down); TRect's Right
// and Bottom are exclusive.
#include <cstdint>
#include <vector>

#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"

namespace MavaMDILayout {

// Window states of a container child.
enum TWindowState : std::int32_t { WsNormal = 0, WsMinimised = 1, WsMaximised = 2 };

// Border zones of a child: 0 none, 1 top, 2 top-right, 3 right, 4
// bottom-right, 5 bottom, 6 bottom-left, 7 left, 8 top-left.
enum TResizeZone : std::uint8_t { RzNone, RzTop, RzTopRight, RzRight, RzBottomRight, RzBottom, RzBottomLeft, RzLeft, RzTopLeft };

inline std::int32_t Width(const TRect& R) { return R.Right - R.Left; }
inline std::int32_t Height(const TRect& R) { return R.Bottom - R.Top; }
inline TRect Bounds(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H) { return {X, Y, X + W, Y + H}; }
inline bool operator==(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

// The design pixels of the container (96 per inch) on the current screen:
// V * pixels per inch / 96, whole-number arithmetic.
std::int32_t Scale(std::int32_t V);

// The cells of N windows tiled over a ClientWidth x ClientHeight area, in
// list order: cols = max(1, floor(sqrt N)), rows enough for N; rows fill
// left to right. In the last row the last window (or the one in the last
// column) stretches to the right and bottom edge, the others to the bottom.
std::vector<TRect> TileRects(std::int32_t N, std::int32_t ClientWidth, std::int32_t ClientHeight);

// The bounds of N cascaded windows, in list order (index 0 is the active
// window, which ends up in front at the largest offset). Border width and
// title height are not scaled.
std::vector<TRect> CascadeRects(std::int32_t N, std::int32_t ClientWidth, std::int32_t ClientHeight,
                                std::int32_t BorderWidth, std::int32_t TitleHeight);

// The bounds of the K-th minimised window (K from 0, list order): slots of
// min(ScreenWidth div 8, 250) fill rows from the bottom-left corner upwards.
TRect MinimisedRect(std::int32_t K, std::int32_t ClientWidth, std::int32_t ClientHeight, std::int32_t ScreenWidth,
                    std::int32_t BorderWidth, std::int32_t TitleHeight);

// The bounds that follow a container resized from OldClient to NewClient
// (left and width by the width ratio, top and height by the height ratio,
// each as MulDiv of the whole numbers). An empty old client area keeps R.
TRect ScaleRect(const TRect& R, std::int32_t OldWidth, std::int32_t OldHeight, std::int32_t NewWidth,
                std::int32_t NewHeight);

// The border zone of the point (X, Y) in a child of client size W x H with
// border width B; none when B is 0.
TResizeZone ZoneAt(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, std::int32_t B);

// The bounds after a border drag of (DX, DY) in Zone: an edge moves inwards
// only while the child is wider than 75 (left, right) or higher than 35
// (top, bottom) pixels; outward moves are always taken.
TRect ResizeByZone(const TRect& R, TResizeZone Zone, std::int32_t DX, std::int32_t DY);

// A title-bar press becomes a drag once the pointer is more than 5 pixels
// away from the press point in either direction.
constexpr std::int32_t TitleDragThreshold = 5;
bool TitleDragStarts(std::int32_t DX, std::int32_t DY);

// The three buttons of a title bar whose client rectangle is R: close,
// maximise, minimise from the right.
struct TTitleButtons {
  TRect Close, Maximise, Minimise;
};
TTitleButtons TitleButtonRects(const TRect& R);

// The colours of the container's background: a vertical gradient from Light
// (top) to Dark (bottom) with hatch lines in Middle.
struct TBackgroundColours {
  TColor Light, Dark, Middle;
};
TBackgroundColours BackgroundColours(TColor RGBColour);

}  // namespace MavaMDILayout
