#pragma once
// On which side of a plane a box, a triangle or a polygon lies, and the cuts
// of triangles and polygons by planes. The value of a plane at a point is
// A*x + B*y + C*z + D; the negative side is where it is below 0. No routine
// normalises the plane, so tolerances are in plane units (lengths for a unit
// normal). Stateless; the split routines write into arrays the caller keeps
// across calls and only the counts tell how many entries are valid.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/MavaBaseUnit.h"

// The eight corners: the four of the Min.Z face counter-clockwise from Min, then the same at Max.Z.
void BoxCorners(const T3DCoordinate& Min, const T3DCoordinate& Max, TMavaCoordinateArray& Corners);
// True when the box touches or crosses the plane (within 1e-5).
bool BoxIntersectsPlane(const T3DCoordinate& Min, const T3DCoordinate& Max, const T3DPlane& Plane);
// Code 2: wholly negative; 1: wholly positive; 0: lies in the plane within
// 1e-5; 3: the plane crosses the box. True only for code 3.
bool ClassifyBoxToPlane(const T3DCoordinate& Min, const T3DCoordinate& Max, const T3DPlane& Plane,
                        std::uint8_t& Code);

// Splits the triangle by the signed values of its corners: a corner with
// value 0 goes to both sides; each side keeps the input winding.
void SplitTriangleByValues(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3, double E1,
                           double E2, double E3, std::int32_t& PositiveCount, std::int32_t& NegativeCount,
                           TMavaCoordinateArray& PositivePoints, TMavaCoordinateArray& NegativePoints);
void SplitTriangleByPlane(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3,
                          const T3DPlane& Plane, std::int32_t& PositiveCount, std::int32_t& NegativeCount,
                          TMavaCoordinateArray& PositivePoints, TMavaCoordinateArray& NegativePoints);
// The split with a normal carried along each corner (crossings interpolate
// it); a triangle that only touches the plane from the positive side stays
// wholly positive.
void IntersectTriangleWithPlane(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3,
                                const T3DCoordinate& N1, const T3DCoordinate& N2, const T3DCoordinate& N3,
                                const T3DPlane& Plane, std::int32_t& PositiveCount, std::int32_t& NegativeCount,
                                TMavaCoordinateArray& PositivePoints, TMavaCoordinateArray& PositiveNormals,
                                TMavaCoordinateArray& NegativePoints, TMavaCoordinateArray& NegativeNormals);
// The split decided on the test points T1..T3 (points moved by the wave);
// every emitted point is taken back by its offset: Ti - Oi.
void IntersectOffsetTriangleWithPlane(const T3DCoordinate& T1, const T3DCoordinate& T2, const T3DCoordinate& T3,
                                      const T3DCoordinate& O1, const T3DCoordinate& O2, const T3DCoordinate& O3,
                                      const T3DCoordinate& N1, const T3DCoordinate& N2, const T3DCoordinate& N3,
                                      const T3DPlane& Plane, std::int32_t& PositiveCount, std::int32_t& NegativeCount,
                                      TMavaCoordinateArray& PositivePoints, TMavaCoordinateArray& PositiveNormals,
                                      TMavaCoordinateArray& NegativePoints, TMavaCoordinateArray& NegativeNormals);
// When Capacity is below Needed, both arrays get exactly Needed entries and
// Capacity becomes Needed.
void EnsureSplitCapacity(std::int32_t& Capacity, std::int32_t Needed, TMavaCoordinateArray& Points,
                         TMavaCoordinateArray& Normals);

// Keeps the part of the polygon on the non-positive side of the plane (one
// Sutherland-Hodgman step); the result may have fewer than three corners.
void ClipPolygonByPlane(const T3DPlane& Plane, TMavaCoordinateArray& Polygon);
// The triangle clipped by every plane in turn; empty when fewer than three corners remain.
void ClipTriangleByPlanes(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3,
                          const T3DPlanes& Planes, TMavaCoordinateArray& Polygon);

// The first of the first Count points with the smallest plane value; the
// origin and index -1 when Count < 1.
void LowestPointToPlaneEx(T3DCoordinate& Result, const T3DPlane& Plane, const TMavaCoordinateArray& Points,
                          std::int32_t Count, std::int32_t& Index);
void LowestPointToPlane(T3DCoordinate& Result, const T3DPlane& Plane, const TMavaCoordinateArray& Points,
                        std::int32_t Count);

// The polygon F cut by the line x = X into Low, the part at or below X, and
// High, the part at or above, both in F's order (so with its orientation);
// for faces cut into strips along a wave. A side that crosses the line is
// cut from its lower end, so that the two faces of an edge, which run it in
// opposite senses, find the same point and a closed surface cut into strips
// stays closed. CoordinateOf(point) gives a point's coordinate; MakeCut(a, b,
// c) the point at c on the side from a to b.
template <typename TPoint, typename TCoordinateOf, typename TMakeCut>
void SplitPolygonAtX(const std::vector<TPoint>& F, double X, std::vector<TPoint>& Low, std::vector<TPoint>& High,
                     TCoordinateOf&& CoordinateOf, TMakeCut&& MakeCut) {
  Low.clear();
  High.clear();
  const std::size_t n = F.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TPoint& a = F[(i + n - 1) % n];
    const TPoint& b = F[i];
    const T3DCoordinate& pa = CoordinateOf(a);
    const T3DCoordinate& pb = CoordinateOf(b);
    if ((pa.X < X && pb.X > X) || (pa.X > X && pb.X < X)) {
      const T3DCoordinate& p = pa.X < pb.X ? pa : pb;
      const T3DCoordinate& q = pa.X < pb.X ? pb : pa;
      const double t = (X - p.X) / (q.X - p.X);
      const TPoint m = MakeCut(a, b, T3DCoordinate{X, p.Y + (q.Y - p.Y) * t, p.Z + (q.Z - p.Z) * t});
      Low.push_back(m);
      High.push_back(m);
    }
    if (pb.X <= X) Low.push_back(b);
    if (pb.X >= X) High.push_back(b);
  }
}
