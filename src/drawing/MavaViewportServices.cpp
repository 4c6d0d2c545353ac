#include "drawing/MavaViewportServices.h"

#include <cstdint>

#include "foundation/MavaPolygon2D.h"

namespace {

bool InRect(const TMavaIntPoint& P, const TRect& R) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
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
  if (s1.X == s2.X && s1.Y == s2.Y) return InRect(s1, Rect);
  const bool both = InRect(s1, Rect) && InRect(s2, Rect);
  if (!Partial) return both;
  if ((s1.X < Rect.Left && s2.X < Rect.Left) || (s1.Y < Rect.Top && s2.Y < Rect.Top) ||
      (s1.X > Rect.Right && s2.X > Rect.Right) || (s1.Y > Rect.Bottom && s2.Y > Rect.Bottom))
    return false;
  if (both) return true;
  const TMavaIntPoint tl{Rect.Left, Rect.Top}, tr{Rect.Right, Rect.Top}, br{Rect.Right, Rect.Bottom},
      bl{Rect.Left, Rect.Bottom};
  return SegmentsCrossInt(s1, s2, tl, tr) || SegmentsCrossInt(s1, s2, tr, br) ||
         SegmentsCrossInt(s1, s2, br, bl) || SegmentsCrossInt(s1, s2, bl, tl);
}

bool MirroredSegmentInsideClipRect(const T3DCoordinate& P1, const T3DCoordinate& P2, const IMavaOpenGLViewport& Viewport,
                                   const TRect& Rect, const T3DPlane& Plane, bool Touching) {
  auto value = [&](const T3DCoordinate& P) { return Plane.A * P.X + Plane.B * P.Y + Plane.C * P.Z + Plane.D; };
  auto mirrored = [](T3DCoordinate P) {
    P.Y = -P.Y;
    return P;
  };
  const double e1 = value(P1), e2 = value(P2);
  if (!((e1 < 0.0 && e2 > 0.0) || (e1 > 0.0 && e2 < 0.0))) {
    if (e1 <= 0.0 && e2 <= 0.0) return SegmentInsideClipRect(mirrored(P1), mirrored(P2), Viewport, Rect, Touching);
    return SegmentInsideClipRect(P1, P2, Viewport, Rect, Touching);
  }
  const double t = -e1 / (e2 - e1);
  const T3DCoordinate X{P1.X + t * (P2.X - P1.X), P1.Y + t * (P2.Y - P1.Y), P1.Z + t * (P2.Z - P1.Z)};
  const bool first = e1 < 0.0 ? SegmentInsideClipRect(mirrored(P1), mirrored(X), Viewport, Rect, Touching)
                              : SegmentInsideClipRect(P1, X, Viewport, Rect, Touching);
  if (first) return true;
  return e2 < 0.0 ? SegmentInsideClipRect(mirrored(X), mirrored(P2), Viewport, Rect, Touching)
                  : SegmentInsideClipRect(X, P2, Viewport, Rect, Touching);
}
