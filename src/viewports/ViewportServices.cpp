/*
 * Decides whether a segment in model space counts as inside a pixel rectangle. The clip box, if
 * enabled, is tested first on the model coordinates; the ends are then projected, and the rest
 * works on whole pixels. Partial loosens both stages from containing both ends to letting the
 * segment cross the boundary.
 */
#include "viewports/ViewportServices.h"

#include <cstdint>

namespace {

// Right and Bottom are outside, so a rectangle without width or height contains no point.
bool InRect(const TMavaIntPoint& P, const TRect& R) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// Whether the integer segments P1-P2 and P3-P4 cross inside both (touching at
// or near an end does not count). Line values are exact in 64 bits.
bool SegmentsCrossIntLocal(const TMavaIntPoint& P1, const TMavaIntPoint& P2, const TMavaIntPoint& P3,
                           const TMavaIntPoint& P4) {
  // a1*x + b1*y + c1 is zero on the line P1-P2 and its sign tells the side; P3 and P4 strictly on
  // one side cannot cross it.
  const std::int64_t a1 = std::int64_t(P2.Y) - P1.Y, b1 = std::int64_t(P1.X) - P2.X;
  const std::int64_t c1 = std::int64_t(P2.X) * P1.Y - std::int64_t(P1.X) * P2.Y;
  const std::int64_t r3 = a1 * P3.X + b1 * P3.Y + c1, r4 = a1 * P4.X + b1 * P4.Y + c1;
  if (r3 != 0 && r4 != 0 && ((r3 > 0) == (r4 > 0))) return false;
  const std::int64_t a2 = std::int64_t(P4.Y) - P3.Y, b2 = std::int64_t(P3.X) - P4.X;
  const std::int64_t c2 = std::int64_t(P4.X) * P3.Y - std::int64_t(P3.X) * P4.Y;
  const std::int64_t r1 = a2 * P1.X + b2 * P1.Y + c2, r2 = a2 * P2.X + b2 * P2.Y + c2;
  if (r1 != 0 && r2 != 0 && ((r1 > 0) == (r2 > 0))) return false;
  // Parallel and collinear segments leave here. This value is also, up to sign, the divisor of
  // both parameters below.
  if (a1 * b2 - a2 * b1 == 0) return false;
  // Parameters of the crossing along each segment.
  const double t = double(r1) / double(r1 - r2);
  // The share of the way from P3 to P4: r3 = 30 and r4 = -10 give 0.75.
  const double u = double(r3) / double(r3 - r4);
  return t > 1e-6 && t < 0.999999 && u > 1e-6 && u < 0.999999;
}

}  // namespace

bool SegmentInsideClipRect(const T3DCoordinate& P1, const T3DCoordinate& P2, const IMavaOpenGLViewport& Viewport,
                           const TRect& Rect, bool Partial) {
  if (Viewport.GetClippingEnabled()) {
    const TMavaClipBox box = Viewport.GetClippingBox();
    bool inside = PointInsideClipBox(box, P1) && PointInsideClipBox(box, P2);
    if (Partial && !inside) inside = SegmentIntersectsClipBox(box, P1, P2);
    if (!inside) return false;
  }
  const TMavaIntPoint s1 = Viewport.ProjectToPixel(P1), s2 = Viewport.ProjectToPixel(P2);
  // Both ends on one pixel give no line to test, so the segment counts as a point.
  if (s1.X == s2.X && s1.Y == s2.Y) return InRect(s1, Rect);
  const bool both = InRect(s1, Rect) && InRect(s2, Rect);
  if (!Partial) return both;
  // Both ends beyond the same side cannot reach the rectangle; diagonal cases are left to the edge
  // tests.
  if ((s1.X < Rect.Left && s2.X < Rect.Left) || (s1.Y < Rect.Top && s2.Y < Rect.Top) ||
      (s1.X > Rect.Right && s2.X > Rect.Right) || (s1.Y > Rect.Bottom && s2.Y > Rect.Bottom))
    return false;
  if (both) return true;
  const TMavaIntPoint tl{Rect.Left, Rect.Top}, tr{Rect.Right, Rect.Top}, br{Rect.Right, Rect.Bottom},
      bl{Rect.Left, Rect.Bottom};
  return SegmentsCrossIntLocal(s1, s2, tl, tr) || SegmentsCrossIntLocal(s1, s2, tr, br) ||
         SegmentsCrossIntLocal(s1, s2, br, bl) || SegmentsCrossIntLocal(s1, s2, bl, tl);
}
