/*
 * Provides geometric tests for an axis-aligned clip box and for picking with the cursor. A box is
 * switched on through SetClipBox; inflating and the point test respect Active, while the overlap
 * and segment tests read the corners without looking at it. On the picking side, two functions
 * give the cursor's distance to a segment in screen coordinates, and IsBetterPick ranks a distance
 * and depth against the best so far, held in variables the caller owns.
 */
#include "foundation/MavaClipBox.h"

#include <cmath>

#include "platform/ScreenMetrics.h"

bool ClipBoxIsValid(const T3DCoordinate& Min, const T3DCoordinate& Max) {
  if (Max.X < Min.X || Max.Y < Min.Y || Max.Z < Min.Z) return false;
  const double dx = Max.X - Min.X, dy = Max.Y - Min.Y, dz = Max.Z - Min.Z;
  // The squared diagonal must reach 1e-10, a length of 1e-5, so a flat box passes and a box shrunk
  // to a point does not.
  return dx * dx + dy * dy + dz * dz >= 1e-10;
}

void SetClipBox(TMavaClipBox& Box, const T3DCoordinate& Min, const T3DCoordinate& Max) {
  Box.Min = Min;
  Box.Max = Max;
  // This only switches Active on: a box that is already active stays so whatever the new corners
  // are, and the corners are stored in either case.
  if (!Box.Active) Box.Active = ClipBoxIsValid(Min, Max);
}

void InflateClipBox(TMavaClipBox& Box, double Margin) { InflateClipBoxXYZ(Box, Margin, Margin, Margin); }

void InflateClipBoxXYZ(TMavaClipBox& Box, double MX, double MY, double MZ) {
  if (!Box.Active) return;
  Box.Min.X -= MX;
  Box.Min.Y -= MY;
  Box.Min.Z -= MZ;
  Box.Max.X += MX;
  Box.Max.Y += MY;
  Box.Max.Z += MZ;
}

bool PointInsideClipBox(const TMavaClipBox& Box, const T3DCoordinate& P) {
  if (!Box.Active) return false;
  constexpr double e = 1e-5;
  return P.X >= Box.Min.X - e && P.X <= Box.Max.X + e && P.Y >= Box.Min.Y - e && P.Y <= Box.Max.Y + e &&
         P.Z >= Box.Min.Z - e && P.Z <= Box.Max.Z + e;
}

bool SegmentIntersectsClipBox(const TMavaClipBox& Box, const T3DCoordinate& P1, const T3DCoordinate& P2) {
  return SegmentIntersectsBox(P1, P2, Box.Min, Box.Max);
}

bool ClipBoxesOverlap(const TMavaClipBox& Box, const TMavaClipBox& Clip) {
  // The comparisons are strict, so boxes that merely touch at a face do not overlap.
  return Box.Min.X < Clip.Max.X && Box.Max.X > Clip.Min.X && Box.Min.Y < Clip.Max.Y && Box.Max.Y > Clip.Min.Y &&
         Box.Min.Z < Clip.Max.Z && Box.Max.Z > Clip.Min.Z;
}

bool SegmentIntersectsBox(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& Min,
                          const T3DCoordinate& Max) {
  const double p1[3] = {P1.X, P1.Y, P1.Z};
  const double p2[3] = {P2.X, P2.Y, P2.Z};
  double lo[3] = {Min.X, Min.Y, Min.Z};
  double hi[3] = {Max.X, Max.Y, Max.Z};
  // Both ends beyond one face of the box: no hit, and no hit beyond P2 later.
  for (int i = 0; i < 3; ++i) {
    if (p1[i] < lo[i] && p2[i] < lo[i]) return false;
    if (p1[i] > hi[i] && p2[i] > hi[i]) return false;
  }
  // Flat boxes (the box of a planar face) get a little thickness.
  for (int i = 0; i < 3; ++i) {
    if (hi[i] - lo[i] < 0.001) {
      lo[i] -= 5e-4;
      hi[i] += 5e-4;
    }
  }
  auto strictlyInside = [&](const double* p) {
    return p[0] > lo[0] && p[0] < hi[0] && p[1] > lo[1] && p[1] < hi[1] && p[2] > lo[2] && p[2] < hi[2];
  };
  if (strictlyInside(p1) || strictlyInside(p2)) return true;
  // Slab test of the ray from P1 through P2.
  double candidate[3];
  bool hasCandidate[3];
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    hasCandidate[i] = true;
    if (p1[i] < lo[i]) {
      candidate[i] = lo[i];
      inside = false;
    } else if (p1[i] > hi[i]) {
      candidate[i] = hi[i];
      inside = false;
    } else {
      hasCandidate[i] = false;
      candidate[i] = 0.0;
    }
  }
  if (inside) return true;
  double t[3];
  for (int i = 0; i < 3; ++i) {
    const double d = p2[i] - p1[i];
    t[i] = (hasCandidate[i] && d != 0.0) ? (candidate[i] - p1[i]) / d : -1.0;
  }
  // The largest t belongs to the last face plane crossed on the way in, the only place where the
  // segment can enter. For a box 0 .. 1, P1 (-1, -2, 0.5) and P2 (2, 2, 0.5), t is 1/3 for X and
  // 1/2 for Y; at 1/2 X is 0.5, so it hits.
  int axis = 0;
  if (t[1] > t[axis]) axis = 1;
  if (t[2] > t[axis]) axis = 2;
  if (t[axis] < 0.0) return false;
  for (int i = 0; i < 3; ++i) {
    if (i == axis) continue;
    const double c = p1[i] + t[axis] * (p2[i] - p1[i]);
    if (c < lo[i] || c > hi[i]) return false;
  }
  return true;
}

T2DCoordinate Project2D(const T3DCoordinate& P, TMavaPlaneType PlaneType) {
  switch (PlaneType) {
    case PtXY: return {P.X, P.Y};
    case PtXZ: return {P.X, P.Z};
    case PtYZ: return {P.Y, P.Z};
    default: return {};
  }
}

T3DCoordinate Unproject2D(const T2DCoordinate& Q, TMavaPlaneType PlaneType, const T3DPlane& Plane) {
  switch (PlaneType) {
    // Solves A·x + B·y + C·z + D = 0 for the coordinate Project2D dropped, so its factor, here C,
    // must not be 0. With A = B = 0, C = 1 and D = -2, z is 2.
    case PtXY: return {Q.X, Q.Y, -(Plane.A * Q.X + Plane.B * Q.Y + Plane.D) / Plane.C};
    case PtXZ: return {Q.X, -(Plane.A * Q.X + Plane.C * Q.Y + Plane.D) / Plane.B, Q.Y};
    case PtYZ: return {-(Plane.B * Q.X + Plane.C * Q.Y + Plane.D) / Plane.A, Q.X, Q.Y};
    default: return {};
  }
}

double CursorDistanceToSegmentInt(const TMavaIntPoint& S1, const TMavaIntPoint& S2, std::int32_t X, std::int32_t Y,
                                  double& T) {
  T = 0.0;
  const TScreenMetrics& screen = ScreenMetrics();
  if ((S1.X < 0 && S2.X < 0) || (S1.X > screen.Width && S2.X > screen.Width) || (S1.Y < 0 && S2.Y < 0) ||
      (S1.Y > screen.Height && S2.Y > screen.Height))
    return NotPicked;
  if (S1.X == S2.X && S1.Y == S2.Y) {
    const double dx = double(X) - S1.X, dy = double(Y) - S1.Y;
    return std::sqrt(dx * dx + dy * dy);
  }
  const std::int64_t ex = std::int64_t(S2.X) - S1.X, ey = std::int64_t(S2.Y) - S1.Y;
  const std::int64_t cx = std::int64_t(X) - S1.X, cy = std::int64_t(Y) - S1.Y;
  // The differences need 33 bits, so their products may need 66: summed
  // exactly in 128 bits, then divided as doubles.
  using Int128 = __int128;
  // T is the foot of the perpendicular as a fraction of the way from S1 to S2. From (0, 0) to (10,
  // 0), cursor (5, 3) gives T 0.5 and distance 3. A foot outside the segment returns NotPicked
  // with T left as computed.
  T = double(Int128(cx) * ex + Int128(cy) * ey) / double(Int128(ex) * ex + Int128(ey) * ey);
  if (T < 0.0 || T > 1.0) return NotPicked;
  const double fx = S1.X + T * double(ex), fy = S1.Y + T * double(ey);
  if (fx < 0.0 || fx > screen.Width || fy < 0.0 || fy > screen.Height) return NotPicked;
  const double dx = fx - X, dy = fy - Y;
  return std::sqrt(dx * dx + dy * dy);
}

double CursorDistanceToSegment(const T2DCoordinate& S1, const T2DCoordinate& S2, std::int32_t X, std::int32_t Y,
                               double& T) {
  T = 0.0;
  const TScreenMetrics& screen = ScreenMetrics();
  if ((S1.X < 0 && S2.X < 0) || (S1.X > screen.Width && S2.X > screen.Width) || (S1.Y < 0 && S2.Y < 0) ||
      (S1.Y > screen.Height && S2.Y > screen.Height))
    return NotPicked;
  if (S1.X == S2.X && S1.Y == S2.Y) {
    const double dx = X - S1.X, dy = Y - S1.Y;
    return std::sqrt(dx * dx + dy * dy);
  }
  const double ex = S2.X - S1.X, ey = S2.Y - S1.Y;
  T = ((X - S1.X) * ex + (Y - S1.Y) * ey) / (ex * ex + ey * ey);
  if (T < 0.0 || T > 1.0) {
    // Unlike the integer version, T goes back to 0 when the foot misses the segment.
    T = 0.0;
    return NotPicked;
  }
  const double fx = S1.X + T * ex, fy = S1.Y + T * ey;
  if (fx < 0.0 || fx > screen.Width || fy < 0.0 || fy > screen.Height) return NotPicked;
  const double dx = fx - X, dy = fy - Y;
  return std::sqrt(dx * dx + dy * dy);
}

std::uint8_t ScaledMarkerSize() {
  // The fraction is dropped: 96 pixels per inch give 3, 144 give 4 and 192 give 6.
  return static_cast<std::uint8_t>(std::trunc(ScreenMetrics().PixelsPerInch * 3.0 / 96.0));
}

bool IsMirroredInBodyPlan(const T3DCoordinate& P, double SplitX) {
  // Points within 5e-5 of Y = 0 are not mirrored on either side; X equal to SplitX belongs to this
  // first half.
  if (SplitX >= P.X) return P.Y > 5e-5;
  return P.Y < -5e-5;
}

// Beyond Radius only distance counts, and the first pick within it beats one outside. Within it
// depth leads: with Radius 4 and a best of distance 1, depth 10, a candidate at distance 3, depth
// 9 wins though farther, while distance 0.5, depth 10 loses because its depth is not smaller. Both
// best values change together, and only when the result is true.
bool IsBetterPick(double Distance, double Depth, double& BestDistance, double& BestDepth, std::int32_t Radius) {
  bool better;
  if (Distance > Radius) {
    better = Distance < BestDistance;
  } else if (BestDistance > Radius) {
    better = true;
  } else {
    const bool notFarther = Distance < BestDistance || std::fabs(Distance - BestDistance) < 1e-10;
    better = (notFarther && Depth < BestDepth) || Depth < BestDepth - 5e-4;
  }
  if (better) {
    BestDistance = Distance;
    BestDepth = Depth;
  }
  return better;
}

bool IsBetterPickAtCursor(const T3DCoordinate& Projected, std::int32_t X, std::int32_t Y, double& BestDistance,
                          double& BestDepth, std::int32_t Radius) {
  const double dx = Projected.X - X, dy = Projected.Y - Y;
  return IsBetterPick(std::sqrt(dx * dx + dy * dy), Projected.Z, BestDistance, BestDepth, Radius);
}
