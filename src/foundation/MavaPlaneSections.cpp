/*
 * Evaluates the plane equation at box, triangle and polygon corners and uses the signs to classify
 * the shape or cut it. The triangle splits share one walk, WalkSplit, which decides what goes
 * where, while the callbacks passed to it store the points and set how the output arrays are
 * sized. Polygon clipping first classifies the polygon's bounding box, so that only a polygon
 * whose box straddles or touches the plane is walked edge by edge. Nothing is kept between calls;
 * results go into the caller's arrays and counts.
 */
#include "foundation/MavaPlaneSections.h"

#include <algorithm>

namespace {

// Scaling the plane scales this value: 2x - 2 = 0 gives 4 at x = 3, twice the distance. Crossing
// parameters are ratios and do not change, but the 1e-5 limits of the box tests then stand for
// another distance.
double Value(const T3DPlane& Plane, const T3DCoordinate& P) {
  return Plane.A * P.X + Plane.B * P.Y + Plane.C * P.Z + Plane.D;
}

T3DCoordinate Lerp(const T3DCoordinate& A, const T3DCoordinate& B, double T) {
  return {A.X + T * (B.X - A.X), A.Y + T * (B.Y - A.Y), A.Z + T * (B.Z - A.Z)};
}

// Strict on both sides: an edge that starts or ends on the plane has no crossing, because that
// corner is already stored itself and would otherwise appear twice.
bool OppositeSigns(double A, double B) { return (A < 0.0 && B > 0.0) || (A > 0.0 && B < 0.0); }

// Solves Ei + t * (Ej - Ei) = 0 for t: values 1 and -3 give -1 / -4 = 0.25. Equal values give the
// midpoint instead of a division by zero.
double CrossingParameter(double Ei, double Ej) { return Ei == Ej ? 0.5 : -Ei / (Ej - Ei); }

// The largest and smallest value of the plane over the box, from two corners.
void BoxRange(const T3DCoordinate& Min, const T3DCoordinate& Max, const T3DPlane& Plane, double& VMin, double& VMax) {
  // Each coordinate adds to the value independently, so the sign of its coefficient picks the end
  // that maximises it. For x - 2y over the unit box, hi has x = 1, y = 0 and value 1, and lo has x
  // = 0, y = 1 and value -2.
  const T3DCoordinate hi{Plane.A > 0 ? Max.X : Min.X, Plane.B > 0 ? Max.Y : Min.Y, Plane.C > 0 ? Max.Z : Min.Z};
  const T3DCoordinate lo{Plane.A > 0 ? Min.X : Max.X, Plane.B > 0 ? Min.Y : Max.Y, Plane.C > 0 ? Min.Z : Max.Z};
  VMax = Value(Plane, hi);
  VMin = Value(Plane, lo);
}

// The common walk of the triangle splits. Emit(side, i) stores corner i on a
// side (0 positive, 1 negative); Cross(i, j, t) stores the crossing on edge
// i->j on both sides. WholePositive tells whether a triangle without negative
// values counts as wholly positive.
template <class TWhole, class TEmit, class TCross>
void WalkSplit(const double (&E)[3], bool WholePositiveWithoutNegatives, TWhole Whole, TEmit Emit, TCross Cross) {
  // Tested before the positive case, so a triangle lying wholly in the plane (0, 0, 0) goes to the
  // negative side under either rule.
  if (E[0] <= 0.0 && E[1] <= 0.0 && E[2] <= 0.0) {
    Whole(1);
    return;
  }
  // With values (0, 2, 3) the loose rule hands the whole triangle to the positive side; the strict
  // rule lets it reach the walk, which gives three positive corners and one negative.
  const bool allPositive = WholePositiveWithoutNegatives ? (E[0] >= 0.0 && E[1] >= 0.0 && E[2] >= 0.0)
                                                         : (E[0] > 0.0 && E[1] > 0.0 && E[2] > 0.0);
  if (allPositive) {
    Whole(0);
    return;
  }
  // Each corner is stored before the crossing on the edge that leaves it, which keeps the winding
  // on both sides. Values (1, -1, -1) give the positive side corner 0 and two crossings, and the
  // negative side a crossing, corners 1 and 2, and a crossing: 3 and 4 points.
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    if (E[i] <= 0.0) Emit(1, i);
    if (E[i] >= 0.0) Emit(0, i);
    if (OppositeSigns(E[i], E[j])) Cross(i, j, CrossingParameter(E[i], E[j]));
  }
}

// Splits with fixed output lengths: 3 for a side that takes the whole
// triangle, 6 for every output array when the triangle is cut.
void SplitPoints(const T3DCoordinate (&P)[3], const T3DCoordinate (&O)[3], const T3DCoordinate* N, const double (&E)[3],
                 std::int32_t& PositiveCount, std::int32_t& NegativeCount, TMavaCoordinateArray& PositivePoints,
                 TMavaCoordinateArray* PositiveNormals, TMavaCoordinateArray& NegativePoints,
                 TMavaCoordinateArray* NegativeNormals) {
  PositiveCount = 0;
  NegativeCount = 0;
  TMavaCoordinateArray* points[2] = {&PositivePoints, &NegativePoints};
  TMavaCoordinateArray* normals[2] = {PositiveNormals, NegativeNormals};
  std::int32_t* counts[2] = {&PositiveCount, &NegativeCount};
  // Corners are emitted without their offset, while the values in E were taken by the caller, so
  // the side is decided apart from the stored position.
  auto corner = [&](int i) { return T3DCoordinate{P[i].X - O[i].X, P[i].Y - O[i].Y, P[i].Z - O[i].Z}; };
  WalkSplit(
      E, false,
      [&](int side) {
        // The other side's arrays are left as they were; its count of 0 marks their contents as
        // not valid.
        points[side]->resize(3);
        if (normals[side]) normals[side]->resize(3);
        for (int i = 0; i < 3; ++i) {
          (*points[side])[i] = corner(i);
          if (normals[side]) (*normals[side])[i] = N[i];
        }
        *counts[side] = 3;
      },
      [&](int side, int i) {
        // True just for the first stored corner of a cut triangle. A crossing needs a non-zero
        // start value, so its start corner has been emitted before it and the arrays are sized by
        // then. Six entries suffice: a side gets at most one corner and one crossing for each of
        // the three edges.
        if (*counts[0] + *counts[1] == 0) {
          for (int s = 0; s < 2; ++s) {
            points[s]->resize(6);
            if (normals[s]) normals[s]->resize(6);
          }
        }
        (*points[side])[*counts[side]] = corner(i);
        if (normals[side]) (*normals[side])[*counts[side]] = N[i];
        ++*counts[side];
      },
      [&](int i, int j, double t) {
        // The parameter comes from the tested values but is applied to the corners without
        // offsets, which equals cutting the tested edge and subtracting the interpolated offset.
        const T3DCoordinate x = Lerp(corner(i), corner(j), t);
        for (int side = 0; side < 2; ++side) {
          (*points[side])[*counts[side]] = x;
          if (normals[side]) (*normals[side])[*counts[side]] = Lerp(N[i], N[j], t);
          ++*counts[side];
        }
      });
}

}  // namespace

void BoxCorners(const T3DCoordinate& Min, const T3DCoordinate& Max, TMavaCoordinateArray& Corners) {
  // Corners i and i + 4 differ only in Z, and corners 0 and 6 are Min and Max themselves.
  Corners = {{Min.X, Min.Y, Min.Z}, {Max.X, Min.Y, Min.Z}, {Max.X, Max.Y, Min.Z}, {Min.X, Max.Y, Min.Z},
             {Min.X, Min.Y, Max.Z}, {Max.X, Min.Y, Max.Z}, {Max.X, Max.Y, Max.Z}, {Min.X, Max.Y, Max.Z}};
}

bool BoxIntersectsPlane(const T3DCoordinate& Min, const T3DCoordinate& Max, const T3DPlane& Plane) {
  double vmin, vmax;
  BoxRange(Min, Max, Plane, vmin, vmax);
  // The exact complement of codes 1 and 2 in ClassifyBoxToPlane, so the limits in both must change
  // together.
  return vmax >= -1e-5 && vmin <= 1e-5;
}

bool ClassifyBoxToPlane(const T3DCoordinate& Min, const T3DCoordinate& Max, const T3DPlane& Plane,
                        std::uint8_t& Code) {
  double vmin, vmax;
  BoxRange(Min, Max, Plane, vmin, vmax);
  // A box that touches the plane from one side but has depth gets code 3: a range of 0 to 5 is
  // neither wholly above 1e-5 nor wholly within the tolerance.
  if (vmax < -1e-5)
    Code = 2;
  else if (vmin > 1e-5)
    Code = 1;
  else if (vmin >= -1e-5 && vmax <= 1e-5)
    Code = 0;
  else
    Code = 3;
  return Code == 3;
}

void SplitTriangleByValues(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3, double E1,
                           double E2, double E3, std::int32_t& PositiveCount, std::int32_t& NegativeCount,
                           TMavaCoordinateArray& PositivePoints, TMavaCoordinateArray& NegativePoints) {
  // The corners are copied before any output is written, so they may be elements of the output
  // arrays.
  const T3DCoordinate p[3] = {P1, P2, P3};
  const T3DCoordinate zero[3] = {};
  const double e[3] = {E1, E2, E3};
  SplitPoints(p, zero, nullptr, e, PositiveCount, NegativeCount, PositivePoints, nullptr, NegativePoints, nullptr);
}

void SplitTriangleByPlane(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3,
                          const T3DPlane& Plane, std::int32_t& PositiveCount, std::int32_t& NegativeCount,
                          TMavaCoordinateArray& PositivePoints, TMavaCoordinateArray& NegativePoints) {
  SplitTriangleByValues(P1, P2, P3, Value(Plane, P1), Value(Plane, P2), Value(Plane, P3), PositiveCount,
                        NegativeCount, PositivePoints, NegativePoints);
}

void IntersectOffsetTriangleWithPlane(const T3DCoordinate& T1, const T3DCoordinate& T2, const T3DCoordinate& T3,
                                      const T3DCoordinate& O1, const T3DCoordinate& O2, const T3DCoordinate& O3,
                                      const T3DCoordinate& N1, const T3DCoordinate& N2, const T3DCoordinate& N3,
                                      const T3DPlane& Plane, std::int32_t& PositiveCount, std::int32_t& NegativeCount,
                                      TMavaCoordinateArray& PositivePoints, TMavaCoordinateArray& PositiveNormals,
                                      TMavaCoordinateArray& NegativePoints, TMavaCoordinateArray& NegativeNormals) {
  const T3DCoordinate t[3] = {T1, T2, T3};
  const T3DCoordinate o[3] = {O1, O2, O3};
  const T3DCoordinate n[3] = {N1, N2, N3};
  const double e[3] = {Value(Plane, T1), Value(Plane, T2), Value(Plane, T3)};
  SplitPoints(t, o, n, e, PositiveCount, NegativeCount, PositivePoints, &PositiveNormals, NegativePoints,
              &NegativeNormals);
}

void EnsureSplitCapacity(std::int32_t& Capacity, std::int32_t Needed, TMavaCoordinateArray& Points,
                         TMavaCoordinateArray& Normals) {
  // Capacity is the caller's own figure, not the array size: with 0 passed in, an array of six
  // entries is cut to Needed. Growth keeps the entries already stored.
  if (Capacity >= Needed) return;
  Points.resize(static_cast<size_t>(Needed));
  Normals.resize(static_cast<size_t>(Needed));
  Capacity = Needed;
}

void IntersectTriangleWithPlane(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3,
                                const T3DCoordinate& N1, const T3DCoordinate& N2, const T3DCoordinate& N3,
                                const T3DPlane& Plane, std::int32_t& PositiveCount, std::int32_t& NegativeCount,
                                TMavaCoordinateArray& PositivePoints, TMavaCoordinateArray& PositiveNormals,
                                TMavaCoordinateArray& NegativePoints, TMavaCoordinateArray& NegativeNormals) {
  PositiveCount = 0;
  NegativeCount = 0;
  const T3DCoordinate p[3] = {P1, P2, P3};
  const T3DCoordinate n[3] = {N1, N2, N3};
  const double e[3] = {Value(Plane, P1), Value(Plane, P2), Value(Plane, P3)};
  // Starting at 0 makes the first append size the arrays afresh, so a side that receives points
  // ends with exactly as many entries as its count, unlike the fixed lengths of SplitPoints.
  std::int32_t capacity[2] = {0, 0};
  TMavaCoordinateArray* points[2] = {&PositivePoints, &NegativePoints};
  TMavaCoordinateArray* normals[2] = {&PositiveNormals, &NegativeNormals};
  std::int32_t* counts[2] = {&PositiveCount, &NegativeCount};
  auto append = [&](int side, const T3DCoordinate& point, const T3DCoordinate& normal) {
    std::int32_t& count = *counts[side];
    EnsureSplitCapacity(capacity[side], count + 1, *points[side], *normals[side]);
    (*points[side])[count] = point;
    (*normals[side])[count] = normal;
    ++count;
  };
  WalkSplit(
      e, true,
      [&](int side) {
        for (int i = 0; i < 3; ++i) append(side, p[i], n[i]);
      },
      [&](int side, int i) { append(side, p[i], n[i]); },
      [&](int i, int j, double t) {
        // The interpolated normal is not rescaled, so between two differing unit normals it comes
        // out shorter than 1.
        const T3DCoordinate x = Lerp(p[i], p[j], t), nx = Lerp(n[i], n[j], t);
        append(0, x, nx);
        append(1, x, nx);
      });
}

void ClipPolygonByPlane(const T3DPlane& Plane, TMavaCoordinateArray& Polygon) {
  // Also protects the call of back() below, which needs at least one corner.
  if (Polygon.empty()) return;
  T3DCoordinate lo, hi;
  CoordinateArrayExtents(Polygon, lo, hi);
  std::uint8_t code;
  ClassifyBoxToPlane(lo, hi, Plane, code);
  if (code == 1) {
    Polygon.clear();
    return;
  }
  // Codes 0 and 2 leave the polygon untouched, so one within the tolerance of the plane is kept
  // whole, even where its values are slightly positive.
  if (code != 3) return;
  TMavaCoordinateArray clipped;
  clipped.reserve(Polygon.size() + 2);
  // Starting from the last corner brings the closing edge into the loop. The pointer refers into
  // Polygon, which is why the result is built in a separate array and swapped in at the end.
  const T3DCoordinate* previous = &Polygon.back();
  double ePrevious = Value(Plane, *previous);
  for (const T3DCoordinate& current : Polygon) {
    const double e = Value(Plane, current);
    // The crossing lies on the edge leading to the current corner, so it must be stored first.
    // Values -1 and 1 give t = 1 / 2; opposite signs rule out a zero divisor.
    if (OppositeSigns(ePrevious, e)) clipped.push_back(Lerp(*previous, current, -ePrevious / (e - ePrevious)));
    if (e <= 0.0) clipped.push_back(current);
    previous = &current;
    ePrevious = e;
  }
  Polygon.swap(clipped);
}

void ClipTriangleByPlanes(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3,
                          const T3DPlanes& Planes, TMavaCoordinateArray& Polygon) {
  Polygon.assign({P1, P2, P3});
  for (const T3DPlane& plane : Planes) {
    // Once fewer than three corners remain no area is left to clip; the check after the loop then
    // empties the remnant, including one left by the last plane.
    if (Polygon.size() <= 2) break;
    ClipPolygonByPlane(plane, Polygon);
  }
  if (Polygon.size() < 3) Polygon.clear();
}

void LowestPointToPlaneEx(T3DCoordinate& Result, const T3DPlane& Plane, const TMavaCoordinateArray& Points,
                          std::int32_t Count, std::int32_t& Index) {
  Count = std::min<std::int32_t>(Count, static_cast<std::int32_t>(Points.size()));
  Result = T3DCoordinate{};
  Index = -1;
  double lowest = 0.0;
  for (std::int32_t i = 0; i < Count; ++i) {
    const double v = Value(Plane, Points[i]);
    // The first point is taken whatever its value, since the initial 0 would hide all-positive
    // values. The strict comparison keeps the earliest of equals: values 3, 1, 1 give index 1.
    if (Index < 0 || v < lowest) {
      lowest = v;
      Index = i;
    }
  }
  if (Index >= 0) Result = Points[Index];
}

void LowestPointToPlane(T3DCoordinate& Result, const T3DPlane& Plane, const TMavaCoordinateArray& Points,
                        std::int32_t Count) {
  // The index is dropped, so a caller that must tell an empty set from a point at the origin needs
  // LowestPointToPlaneEx.
  std::int32_t index;
  LowestPointToPlaneEx(Result, Plane, Points, Count, index);
}
