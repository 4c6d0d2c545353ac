#pragma once
// Two-dimensional tests shared by several subsystems: whether a point lies in
// a polygon (model points seen on a coordinate plane, plane points, screen
// pixels), whether two segments cross (real and integer coordinates), and
// the convex hull of plane points. Stateless; nothing here reports anything.
//
// A polygon is the first Count corners of an array, closed from the last
// corner back to the first. A Count larger than the array is taken as its
// length.
#include <cstdint>
#include <vector>

#include "foundation/MavaBaseUnit.h"

// The turn of Q1 -> Q2 -> Q3 from the sign of (Q2 - Q1) x (Q3 - Q1):
// 0 when Q3 lies left of Q1 -> Q2 (the cross value above 1e-20), 1 when right
// (below -1e-20), 2 when the three are collinear.
std::uint8_t Orientation2D(const T2DCoordinate& Q1, const T2DCoordinate& Q2, const T2DCoordinate& Q3);
// The same for integer points with no tolerance; exact for every 32-bit input.
std::uint8_t OrientationInt(const TMavaIntPoint& Q1, const TMavaIntPoint& Q2, const TMavaIntPoint& Q3);

// P and the corners projected on the coordinate plane (PtXY, PtXZ or PtYZ).
bool PointInPolygon3D(const T3DCoordinate& P, const TMavaCoordinateArray& Polygon, int Count,
                      TMavaPlaneType PlaneType);
// A point on an edge counts as inside.
bool PointInPolygon2D(const T2DCoordinate& P, const TMava2DCoordinateArray& Polygon, int Count);
bool PointInScreenPolygon(const TMavaIntPoint& P, const TMavaPointArray& Polygon, int Count);

// PointInScreenPolygon for many points of one polygon, with the same answer
// for every point. The polygon's box, orientation and fan triangles are
// worked out once; a triangle's turn tests run only for points in its box
// (a triangle of zero area, which can count for points far outside it, is
// tested for every point). The polygon is copied.
class TScreenPolygonTest {
public:
  TScreenPolygonTest(const TMavaPointArray& Polygon, int Count);
  bool Contains(const TMavaIntPoint& P) const;

private:
  struct TTriangle {
    std::int32_t MinX, MaxX, MinY, MaxY;
    TMavaIntPoint Previous, Current;
  };
  int FCount = 0;
  TMavaIntPoint FFirst{0, 0}, FMin{0, 0}, FMax{0, 0};
  std::uint8_t FCode = 0;
  bool FSmall = false;                // all corners within +-2^30: turns in 64 bits
  std::vector<TTriangle> FTriangles;  // of non-zero area
  std::vector<TTriangle> FFlat;       // of zero area
};

// Whether P1-P2 and P3-P4 cross at a point that is not at or near an end of
// either segment (both parameters strictly between 1e-6 and 0.999999).
// Parallel segments never cross. X is the crossing of the two lines and T its
// parameter along P1 -> P2, set whenever the lines are not parallel and the
// end points do not lie strictly on one side of the other line; otherwise X is
// the origin and T is left alone.
bool SegmentsIntersect2D(const T2DCoordinate& P1, const T2DCoordinate& P2, const T2DCoordinate& P3,
                         const T2DCoordinate& P4, T2DCoordinate& X, double& T);
// With TestEnds, two segments that share an end point (x within 1e-7, y
// within 1e-6) meet there, and X is that end of the first segment; otherwise
// as SegmentsIntersect2D.
bool SegmentsIntersect2DEx(const T2DCoordinate& P1, const T2DCoordinate& P2, const T2DCoordinate& P3,
                           const T2DCoordinate& P4, T2DCoordinate& X, bool TestEnds);
bool SegmentsIntersect2DByValue(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
                                T2DCoordinate& X, bool TestEnds);
// SegmentsIntersect2D for integer points, with exact line values; touching
// at an end does not count.
bool SegmentsCrossInt(const TMavaIntPoint& P1, const TMavaIntPoint& P2, const TMavaIntPoint& P3,
                      const TMavaIntPoint& P4);

// Replaces the first Count points by their convex hull and cuts the array to
// it: counter-clockwise (y upwards) from the point of smallest angle around
// the pivot (the lowest point, the rightmost of those within 1e-5 of the
// lowest), ending with the pivot. Of points in nearly the same direction from
// the pivot only the farthest stays. Three points are left as they are; fewer
// give False.
bool ConvexHull2D(TMava2DCoordinateArray& Points, int& Count);
