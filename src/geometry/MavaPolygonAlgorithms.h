#pragma once
// The computations behind TMavaPolygon, on plain point arrays: area and
// centroid of a planar ring, convexity, trimming by a plane, ear clipping
// with holes and the GLU tessellation used to fill a face. The polygon class
// adds its build state and caches on top; the polygon mesh and the hull
// surface reach these through the class.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/MavaBaseUnit.h"

// One triangle of a triangulation: indices into the triangulation's points.
// Indices are 32 bits wide, so rings of any size triangulate.
struct TMavaPolygonTriangle {
  std::uint32_t Index1 = 0, Index2 = 0, Index3 = 0;
};
using TMavaPolygonTriangleArray = std::vector<TMavaPolygonTriangle>;

// One primitive announced by the GLU tessellator: GL_TRIANGLES,
// GL_TRIANGLE_STRIP or GL_TRIANGLE_FAN, with its vertices in order.
struct TMavaOpenGLTessRecord {
  std::int32_t PrimitiveType = 0;
  std::int32_t Count = 0;
  TMavaCoordinateArray Points;
};
using TMavaOpenGLTessArray = std::vector<TMavaOpenGLTessRecord>;

// A vertex of the working ring of the ear clipping: projected coordinates,
// whether it turns with the ring (or runs straight), and its index in the
// triangulation's points.
struct TTriangulationRec {
  double X = 0.0, Y = 0.0;
  bool Convex = false;
  std::int32_t Index = 0;
};
using TTriangulationArray = std::vector<TTriangulationRec>;

// The normal of the first corner whose two edges are neither too short
// (product of lengths below 1e-6) nor (anti)parallel; False with (0, 0, 0)
// when there is none.
bool RingFaceNormal(std::span<const T3DCoordinate> Points, T3DCoordinate& Normal);

// Area and centroid of a planar ring (closed from the last point to the
// first; a repeated closing point adds nothing). Concave rings are handled:
// every fan triangle is signed against one reference normal. Fewer than
// three points give 0 and the origin.
void RingAreaAndCentroid(std::span<const T3DCoordinate> Points, double& Area, T3DCoordinate& Centroid);

// Whether the ring never turns against its own normal (the Newell normal of
// the whole ring, or the first real corner's normal when that vanishes).
// Straight corners, a repeated closing point, and rings of fewer than three
// points count as convex.
bool RingIsConvex(std::span<const T3DCoordinate> Points);

enum class TTrimOutcome { Unchanged, Emptied, Cut };
// The part of the closed ring where A*x + B*y + C*z + D <= 0. Every point is
// classified: all within 1e-4 of the plane or below it leave the ring
// unchanged; all above it by more than 1e-4 empty it; otherwise the ring is
// walked (its closing segment included) and Result receives the kept points
// and the crossings, closed with a copy of its first point.
TTrimOutcome TrimRingByPlane(std::span<const T3DCoordinate> Points, const T3DPlane& Plane,
                             TMavaCoordinateArray& Result);

// The ear-clipping triangulation of an outer ring with holes, flattened on
// the coordinate plane Projection (PtXY, PtXZ or PtYZ).
struct TRingTriangulation {
  // Inputs. Outer and every hole are given without a repeated closing point.
  std::span<const T3DCoordinate> Outer;
  // Holes (nullptr: none). A hole whose corners all lie on one line, or that
  // no bridge can reach without crossing an edge, is left out.
  const std::vector<std::span<const T3DCoordinate>>* Holes = nullptr;
  TMavaPlaneType Projection = PtXY;
  bool RemoveDuplicates = false;
  bool AllowCentre = false;

  // Results.
  bool CentreUsed = false;
  TMavaCoordinateArray TriangulationPoints;
  TMavaPolygonTriangleArray Triangles;  // may be longer than TriangleCount
  std::int32_t TriangleCount = 0;

  // True when at least one triangle was made.
  bool Run();
};

// Fills Records with the primitives of the GLU tessellation of the ring
// (odd winding rule) seen along Normal. Count is the number of records; the
// result is True when there is at least one. The tessellator needs no OpenGL
// context and keeps no state between calls, so any number of tessellations
// may run.
bool TessellateRing(std::span<const T3DCoordinate> Points, const T3DCoordinate& Normal,
                    TMavaOpenGLTessArray& Records, std::int32_t& Count);
