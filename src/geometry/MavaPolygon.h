#pragma once
// A closed polyline treated as a flat face: its normal, an optional fill
// colour, area and centroid, a convexity test, trimming by a plane, an
// ear-clipping triangulation that takes holes, and filled drawing through
// the GLU tessellator. Polygons are not combined with one another here.
//
// Closing: the ring closes from the last point back to the first. Rebuild
// stores a copy of the first point at the end when the last point is not
// already there, so a built polygon holds its first point twice; every
// operation below accepts both forms.
//
// Caches: the triangulation and the tessellation are emptied whenever the
// build flag is cleared (any point edit, InvertDirection) and by Assign.
#include <cstdint>
#include <memory>

#include "foundation/FasterList.h"
#include "geometry/MavaPolygonAlgorithms.h"
#include "geometry/MavaPolyline.h"

class TMavaPolygon : public TMavaPolyLine {
  friend class TMavaEntity;

public:
  static std::unique_ptr<TMavaPolygon> Create();

  // Unit normal of the face, set by Tessellate and by TriangulateEx when it
  // chooses the projection itself. (It hides the curve's Normal(t), which a
  // polygon's callers reach as TMavaCurve::Normal.)
  T3DCoordinate Normal;
  // Colour of the filled face; -1: none (filled in the entity colour and
  // drawn without outline).
  TColor FillColor = -1;
  // The points the triangles refer to: the polygon's points, then for every
  // hole taken its points and its bridge point.
  TMavaCoordinateArray TriangulationPoints;
  TMavaPolygonTriangleArray Triangles;  // may be longer than TriangleCount
  std::int32_t TriangleCount = 0;
  TMavaOpenGLTessArray TessRecords;  // may be longer than TessCount
  std::int32_t TessCount = 0;

  // Clearing the flag also empties the triangulation and the tessellation.
  void SetBuild(bool Value) override;
  // The curve's assignment; from a polygon also Normal and FillColor. The
  // target's triangulation and tessellation belong to its old points and
  // are emptied.
  void Assign(const TMavaEntity& Source) override;
  void Clear() override;
  void DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) override;
  // Appends the closing point when the last point is not within 1e-6 of the
  // first, then builds the box.
  void Rebuild() override;

  // TriangulateEx without a centre point.
  virtual bool Triangulate(const TFasterList<TMavaPolygon>* Holes, bool RemoveDuplicates, TMavaPlaneType Projection);
  // Ear clipping in the plane Projection (PtFree: the plane of the polygon's
  // own normal, which is stored in Normal). With RemoveDuplicates, points
  // closer than 1e-6 to their predecessor are deleted from the polygon and
  // triangles without area are dropped. With AllowCentre, a convex ring with
  // a straight corner becomes a fan around an extra point with index n (the
  // ring's size), which the caller supplies; CentreUsed tells. False, the
  // previous triangulation kept, for fewer than three points; False with
  // empty caches when PtFree finds no normal.
  bool TriangulateEx(const TFasterList<TMavaPolygon>* Holes, bool RemoveDuplicates, bool AllowCentre,
                     bool& CentreUsed, TMavaPlaneType Projection);
  // Unchecked: Index must lie in 0 .. TriangleCount - 1.
  const TMavaPolygonTriangle& GetTriangle(std::int32_t Index) const { return Triangles[Index]; }
  // 0 and the origin for fewer than three points.
  void GetAreaAndCentroid(double& Area, T3DCoordinate& Centroid);
  // Whether no corner turns against the polygon's own normal.
  bool IsConvex();
  // Keeps the part where A*x + B*y + C*z + D <= 0, judged by every point
  // (1e-4 on either side). A polygon wholly above the plane loses its points
  // but keeps its colours and pen; one that is cut becomes the closed ring
  // of kept points and crossings and is built.
  void TrimByPlane(const T3DPlane& Plane);
  // Fills TessRecords through the GLU tessellator; True when at least one
  // primitive resulted. May reverse the point order (OrientToNormal).
  bool Tessellate();
  // Reverses the point order when the polygon does not run counter-clockwise
  // seen from the side the normal points to.
  void OrientToNormal(const T3DCoordinate& Reference);
  void ClearTriangulation();

protected:
  TMavaPolygon() = default;
  const char* ClassName() const override { return "TMavaPolygon"; }
  std::unique_ptr<TMavaEntity> NewInstance() const override { return Create(); }
  bool IsClosedRing() const override { return true; }
};
