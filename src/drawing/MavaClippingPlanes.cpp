/*
 * Holds a clipping box as six separate planes and turns them into what a viewport needs: corners,
 * limits, handle points, outlines and dialog values. DefaultPlane makes planes from a box and
 * MoveInward shifts them; the way back to points intersects three planes that meet in a corner.
 * Box and LimitBox read positions straight from D, which fits only the unit normals along an axis
 * that DefaultPlane gives. Box tests each plane with IsSet, while the corners, handles, outlines
 * and LimitBox count on planes that are already set.
 */
#include "drawing/MavaClippingPlanes.h"

#include <algorithm>
#include <cmath>

namespace {

T3DCoordinate Common(const T3DPlane& P1, const T3DPlane& P2, const T3DPlane& P3) {
  return IntersectThreePlanes(P1, P2, P3);
}

// 0 when the normal's largest component is along x, 1 y, 2 z.
int Facing(const T3DPlane& P) {
  const double a = std::fabs(P.A), b = std::fabs(P.B), c = std::fabs(P.C);
  // Ties go to x before y and to y before z, so an unset plane counts as facing x.
  if (a >= b && a >= c) return 0;
  if (b >= c) return 1;
  return 2;
}

}  // namespace

// D plays no part: a default plane through 0 has D = 0 and is still set.
bool TMavaClippingPlanes::IsSet(const T3DPlane& P) {
  return std::fabs(P.A) > 1e-6 || std::fabs(P.B) > 1e-6 || std::fabs(P.C) > 1e-6;
}

// The normals point into the box. For x from -2 to 5, plane 0 gets D = 2 and keeps x + 2 >= 0,
// plane 1 gets D = 5 and keeps 5 - x >= 0.
T3DPlane TMavaClippingPlanes::DefaultPlane(int Index, const T3DCoordinate& Min, const T3DCoordinate& Max) {
  switch (Index) {
    case 0:
      return {1, 0, 0, -Min.X};
    case 1:
      return {-1, 0, 0, Max.X};
    case 2:
      return {0, 1, 0, -Min.Y};
    case 3:
      return {0, -1, 0, Max.Y};
    case 4:
      return {0, 0, 1, -Min.Z};
    default:
      return {0, 0, -1, Max.Z};
  }
}

// The normal is kept and D drops by Distance times its length: {-1, 0, 0, 5} moved by 0.01 gets D
// = 4.99, so x now ends at 4.99.
T3DPlane TMavaClippingPlanes::MoveInward(const T3DPlane& P, double Distance) {
  const double n2 = P.A * P.A + P.B * P.B + P.C * P.C;
  // Without a normal there is no direction to move in, and the divisions below would be by zero.
  if (n2 <= 0) return P;
  const double n = std::sqrt(n2);
  // Nearest point to the origin: -D n / |n|^2; moved along the unit normal.
  const T3DCoordinate q{-P.D * P.A / n2 + Distance * P.A / n, -P.D * P.B / n2 + Distance * P.B / n,
                        -P.D * P.C / n2 + Distance * P.C / n};
  return {P.A, P.B, P.C, -(P.A * q.X + P.B * q.Y + P.C * q.Z)};
}

// Planes filled here count as set afterwards, so a second call does not move them again.
void TMavaClippingPlanes::SetDefaultsForUnset(const T3DCoordinate& Min, const T3DCoordinate& Max) {
  for (int i = 0; i < Count; ++i)
    if (!IsSet(i)) Planes[static_cast<std::size_t>(i)] = MoveInward(DefaultPlane(i, Min, Max), Inset);
}

void TMavaClippingPlanes::SetFromCorners(const T3DCoordinate& A, const T3DCoordinate& B) {
  for (int i = 0; i < Count; ++i) Planes[static_cast<std::size_t>(i)] = DefaultPlane(i, A, B);
  MoveAllInward(Inset);
}

void TMavaClippingPlanes::MoveAllInward(double Distance) {
  for (T3DPlane& p : Planes) p = MoveInward(p, Distance);
}

T3DCoordinate TMavaClippingPlanes::CornerA() const { return Common(Planes[0], Planes[2], Planes[4]); }
T3DCoordinate TMavaClippingPlanes::CornerB() const { return Common(Planes[1], Planes[3], Planes[5]); }

TMavaClippingBox TMavaClippingPlanes::Box(const T3DCoordinate& FramedMin, const T3DCoordinate& FramedMax,
                                          bool Enabled) const {
  TMavaClippingBox box{true, FramedMin, FramedMax};
  if (!Enabled) return box;
  // Multiplying by the normal's component, 1 or -1, restores the sign: D = 2 on plane 0 gives -2,
  // D = 5 on plane 1 gives 5.
  if (IsSet(0)) box.Min.X = -Planes[0].D * Planes[0].A;
  if (IsSet(1)) box.Max.X = -Planes[1].D * Planes[1].A;
  if (IsSet(2)) box.Min.Y = -Planes[2].D * Planes[2].B;
  if (IsSet(3)) box.Max.Y = -Planes[3].D * Planes[3].B;
  if (IsSet(4)) box.Min.Z = -Planes[4].D * Planes[4].C;
  if (IsSet(5)) box.Max.Z = -Planes[5].D * Planes[5].C;
  return box;
}

void TMavaClippingPlanes::LimitBox(T3DCoordinate& Min, T3DCoordinate& Max) const {
  Min.X = -Planes[0].D;
  Min.Y = -Planes[2].D;
  Min.Z = -Planes[4].D;
  // A plane facing -x keeps x <= D, so here D is the position itself, without a change of sign.
  if (Planes[1].D < Max.X) Max.X = Planes[1].D;
  if (Planes[3].D < Max.Y) Max.Y = Planes[3].D;
  if (Planes[5].D < Max.Z) Max.Z = Planes[5].D;
  Min = {Min.X + Inset, Min.Y + Inset, Min.Z + Inset};
  Max = {Max.X - Inset, Max.Y - Inset, Max.Z - Inset};
}

// Handle i lies on plane i. For corners at 0 and 10 on each axis, handle 0 is (0, 5, 5) and handle
// 1 is (10, 5, 5).
std::array<T3DCoordinate, TMavaClippingPlanes::Count> TMavaClippingPlanes::Handles() const {
  const T3DCoordinate a = CornerA(), b = CornerB();
  const T3DCoordinate m{(a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.Z + b.Z) / 2};
  return {T3DCoordinate{a.X, m.Y, m.Z}, T3DCoordinate{b.X, m.Y, m.Z}, T3DCoordinate{m.X, a.Y, m.Z},
          T3DCoordinate{m.X, b.Y, m.Z}, T3DCoordinate{m.X, m.Y, a.Z}, T3DCoordinate{m.X, m.Y, b.Z}};
}

bool TMavaClippingPlanes::Outline(int Index, std::array<T3DCoordinate, 4>& Corners) const {
  const T3DPlane& p = Planes[static_cast<std::size_t>(Index)];
  const int facing = Facing(p);
  if (facing == 1) return false;
  // Neighbouring pairs share one plane, so the four corners run round the face in order and can be
  // joined without crossing lines.
  static constexpr int XPairs[4][2] = {{2, 4}, {3, 4}, {3, 5}, {2, 5}};
  static constexpr int ZPairs[4][2] = {{0, 2}, {1, 2}, {1, 3}, {0, 3}};
  const auto& pairs = facing == 0 ? XPairs : ZPairs;
  for (int k = 0; k < 4; ++k)
    Corners[static_cast<std::size_t>(k)] =
        Common(p, Planes[static_cast<std::size_t>(pairs[k][0])], Planes[static_cast<std::size_t>(pairs[k][1])]);
  return true;
}

std::array<double, 6> ClippingValues(const T3DCoordinate& ProjectA, const T3DCoordinate& ProjectB) {
  // A conversion may mirror an axis (port and starboard): keep each pair ordered.
  return {std::min(ProjectA.X, ProjectB.X), std::max(ProjectA.X, ProjectB.X), std::min(ProjectA.Y, ProjectB.Y),
          std::max(ProjectA.Y, ProjectB.Y), std::min(ProjectA.Z, ProjectB.Z), std::max(ProjectA.Z, ProjectB.Z)};
}

bool PlanesFromClippingValues(const std::array<double, 6>& Values, TMavaClippingPlanes& Planes) {
  for (int axis = 0; axis < 3; ++axis) {
    const double lo = Values[static_cast<std::size_t>(2 * axis)], hi = Values[static_cast<std::size_t>(2 * axis + 1)];
    // Written as !(lo < hi) so that equal values fail too. All axes are checked before the first
    // plane is written, which keeps Planes whole on failure.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi)) return false;
  }
  const T3DCoordinate a{Values[0], Values[2], Values[4]}, b{Values[1], Values[3], Values[5]};
  for (int i = 0; i < TMavaClippingPlanes::Count; ++i)
    Planes.Planes[static_cast<std::size_t>(i)] = TMavaClippingPlanes::DefaultPlane(i, a, b);
  return true;
}
