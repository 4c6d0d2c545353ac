/*
 * Keeps a closed 3D ring as a flat face and hands its points to the ring algorithms, storing the
 * results in two caches: the triangles and the tessellation records. Methods that need the closed
 * form call Rebuild first, which appends the closing point; triangulating takes that point off
 * again and leaves the polygon unbuilt. Drawing fills the tessellation on demand and then reads it
 * record by record. A change to the points has to empty both caches, through SetBuild(false) or
 * ClearTriangulation.
 */
#include "geometry/MavaPolygon.h"

#include <GL/gl.h>

#include <algorithm>
#include <span>
#include <vector>

#include "foundation/MavaClipBox.h"

namespace {

// GLU emits strips, fans and separate triangles when it fills, so the default branch stands for
// GL_TRIANGLES.
TMavaGLFillPrimitive FillPrimitive(std::int32_t GLType) {
  switch (GLType) {
    case GL_TRIANGLE_STRIP:
      return GfTriangleStrip;
    case GL_TRIANGLE_FAN:
      return GfTriangleFan;
    default:
      return GfTriangles;
  }
}

}  // namespace

std::unique_ptr<TMavaPolygon> TMavaPolygon::Create() { return Make<TMavaPolygon>(); }

void TMavaPolygon::SetBuild(bool Value) {
  TMavaPolyLine::SetBuild(Value);
  // Code that writes Build directly bypasses this and has to empty the caches itself, as
  // TrimByPlane and TriangulateEx do.
  if (!Value) ClearTriangulation();
}

void TMavaPolygon::Assign(const TMavaEntity& Source) {
  TMavaPolyLine::Assign(Source);
  if (const auto* polygon = dynamic_cast<const TMavaPolygon*>(&Source)) {
    Normal = polygon->Normal;
    FillColor = polygon->FillColor;
  }
  ClearTriangulation();
}

void TMavaPolygon::Clear() {
  TMavaPolyLine::Clear();
  FillColor = -1;
  ClearTriangulation();
}

void TMavaPolygon::ClearTriangulation() {
  Triangles.clear();
  TriangulationPoints.clear();
  TriangleCount = 0;
  TessRecords.clear();
  TessCount = 0;
}

void TMavaPolygon::Rebuild() {
  // A single point is compared with itself, distance 0, and gets no copy; a triangle grows from 3
  // to 4 stored points.
  if (NumberOfPoints >= 1 && !Build && Distance3D(Points[NumberOfPoints - 1], Points[0]) > 1e-6) {
    const T3DCoordinate first = Points[0];  // Add may move the array
    Add(first);
  }
  TMavaPolyLine::Rebuild();
}

bool TMavaPolygon::Triangulate(const TFasterList<TMavaPolygon>* Holes, bool RemoveDuplicates,
                               TMavaPlaneType Projection) {
  bool centreUsed = false;
  return TriangulateEx(Holes, RemoveDuplicates, false, centreUsed, Projection);
}

bool TMavaPolygon::TriangulateEx(const TFasterList<TMavaPolygon>* Holes, bool RemoveDuplicates, bool AllowCentre,
                                 bool& CentreUsed, TMavaPlaneType Projection) {
  CentreUsed = false;
  if (!Build) Rebuild();
  // The count includes the closing copy, so two distinct points stored as A, B, A pass here and
  // are turned down further on.
  if (NumberOfPoints < 3) return false;
  ClearTriangulation();

  if (RemoveDuplicates) {
    // i does not advance after a removal, because the point moved into the gap must be compared
    // with the same predecessor. For A, A, B the second A goes and B is then measured against the
    // first, so a run of copies shrinks to its first point.
    for (std::int32_t i = 2; i <= NumberOfPoints;) {
      if (Distance3D(Points[i - 2], Points[i - 1]) < 1e-6) {
        std::copy(Points.begin() + i, Points.begin() + NumberOfPoints, Points.begin() + i - 1);
        --NumberOfPoints;
        Build = false;
      } else {
        ++i;
      }
    }
  }

  if (Projection == PtFree) {
    if (!FaceNormal(Normal)) return false;
    Projection = PlaneTypeOfVector(Normal);
  }

  // The ring is read without its closing copy.
  if (NumberOfPoints >= 2 && Distance3D(Points[NumberOfPoints - 1], Points[0]) < 1e-6) {
    // Only the count shrinks. With Build cleared, the next Rebuild closes the ring again.
    --NumberOfPoints;
    Build = false;
  }

  std::vector<std::span<const T3DCoordinate>> holes;
  if (Holes) {
    holes.reserve(static_cast<std::size_t>(Holes->Count()));
    for (TMavaPolygon* hole : *Holes) {
      if (!hole) continue;
      if (!hole->Build) hole->Rebuild();
      std::int32_t m = hole->NumberOfPoints;
      if (m >= 2 && Distance3D(hole->Points[m - 1], hole->Points[0]) < 1e-6) --m;
      // The span views the hole's own array and leaves out its closing copy without changing the
      // hole, so the holes must keep their points until Run returns.
      holes.emplace_back(hole->Points.data(), static_cast<std::size_t>(m));
    }
  }

  TRingTriangulation ring;
  ring.Outer = std::span<const T3DCoordinate>(Points.data(), static_cast<std::size_t>(NumberOfPoints));
  ring.Holes = Holes ? &holes : nullptr;
  ring.Projection = Projection;
  ring.RemoveDuplicates = RemoveDuplicates;
  ring.AllowCentre = AllowCentre;
  const bool result = ring.Run();
  CentreUsed = ring.CentreUsed;
  TriangulationPoints = std::move(ring.TriangulationPoints);
  Triangles = std::move(ring.Triangles);
  TriangleCount = ring.TriangleCount;
  return result;
}

void TMavaPolygon::GetAreaAndCentroid(double& Area, T3DCoordinate& Centroid) {
  // The closing copy does no harm to the sum: its fan triangle has two equal corners and area 0.
  if (!Build) Rebuild();
  RingAreaAndCentroid(std::span<const T3DCoordinate>(Points.data(), static_cast<std::size_t>(NumberOfPoints)), Area,
                      Centroid);
}

bool TMavaPolygon::IsConvex() {
  return RingIsConvex(std::span<const T3DCoordinate>(Points.data(), static_cast<std::size_t>(NumberOfPoints)));
}

void TMavaPolygon::TrimByPlane(const T3DPlane& Plane) {
  if (NumberOfPoints == 0) return;
  if (!Build) Rebuild();
  TMavaCoordinateArray kept;
  switch (TrimRingByPlane(std::span<const T3DCoordinate>(Points.data(), static_cast<std::size_t>(NumberOfPoints)),
                          Plane, kept)) {
    case TTrimOutcome::Unchanged:
      return;
    case TTrimOutcome::Emptied:
      // Only the points go: colours, pen and curve settings stay.
      NumberOfPoints = 0;
      SetCapacity(0);
      SetBuild(false);
      return;
    case TTrimOutcome::Cut:
      break;
  }
  // Build is assigned directly below, so the caches have to be emptied here.
  ClearTriangulation();
  NumberOfPoints = 0;
  SetCapacity(static_cast<std::int32_t>(kept.size()));
  std::copy(kept.begin(), kept.end(), Points.begin());
  NumberOfPoints = static_cast<std::int32_t>(kept.size());
  Min = kept.empty() ? T3DCoordinate{} : kept[0];
  Max = Min;
  for (const T3DCoordinate& p : kept) MinMax(p, Min, Max);
  // The kept ring already ends with its closing point, so no Rebuild is needed. It can be empty:
  // with distances from 0.00005 to 1 the ring is neither Emptied nor Unchanged, yet no point lies
  // at or below 0.
  Build = !kept.empty();
}

void TMavaPolygon::OrientToNormal(const T3DCoordinate& Reference) {
  if (!Build) Rebuild();
  const std::int32_t n = NumberOfPoints;
  if (n < 3) return;
  const TMavaPlaneType plane = PlaneTypeOfVector(Reference);
  // (Z, X) instead of (X, Z): each pair is right-handed about the dropped
  // axis, so a positive sum means counter-clockwise about that axis.
  auto project = [plane](const T3DCoordinate& P) {
    return plane == PtXZ ? T2DCoordinate{P.Z, P.X} : Project2D(P, plane);
  };
  T2DCoordinate previous = project(Points[n - 1]);
  double sum = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const T2DCoordinate current = project(Points[i]);
    // Twice the signed area: the unit square (0,0), (1,0), (1,1), (0,1) gives 2 and is reversed
    // when c is negative. A closing copy adds 0.
    sum += previous.X * current.Y - current.X * previous.Y;
    previous = current;
  }
  const double c = plane == PtXY ? Reference.Z : (plane == PtXZ ? Reference.Y : Reference.X);
  if ((c > 0.0 && sum < 0.0) || (c < 0.0 && sum > 0.0)) InvertDirection();
}

bool TMavaPolygon::Tessellate() {
  if (NumberOfPoints == 0) return false;
  if (!FaceNormal(Normal)) return false;
  // Must come before TessellateRing, since reversing the points empties the records. The normal
  // comes from one corner and may oppose the ring's winding.
  OrientToNormal(Normal);
  return TessellateRing(std::span<const T3DCoordinate>(Points.data(), static_cast<std::size_t>(NumberOfPoints)),
                        Normal, TessRecords, TessCount);
}

void TMavaPolygon::DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) {
  if (Viewport.GetViewportMode() == VmWireFrame) {
    TMavaPolyLine::DrawGL(Viewport, Wave);
    return;
  }
  const TColor colour = FillColor != -1 ? FillColor : Color;
  Viewport.SetColor(GetRValue(colour), GetGValue(colour), GetBValue(colour), Alpha);
  // A failed attempt leaves TessCount at 0, so it is repeated at the next draw.
  if (TessCount == 0) Tessellate();
  if (TessCount > 0) {
    Viewport.SetPolygonOffset(1.0f, static_cast<float>(DepthOffset));
    TMavaOpenGLVertices vertices;
    for (std::int32_t r = 0; r < TessCount; ++r) {
      const TMavaOpenGLTessRecord& record = TessRecords[r];
      vertices.assign(static_cast<std::size_t>(record.Count), TMavaOpenGLVertex{});
      for (std::int32_t k = 0; k < record.Count; ++k) {
        TMavaOpenGLVertex& v = vertices[k];
        v.SetPosition(record.Points[k].X, record.Points[k].Y, record.Points[k].Z);
        v.Normal[0] = static_cast<float>(Normal.X);
        v.Normal[1] = static_cast<float>(Normal.Y);
        v.Normal[2] = static_cast<float>(Normal.Z);
      }
      Viewport.SetColor(GetRValue(colour), GetGValue(colour), GetBValue(colour), Alpha);
      Viewport.DrawFill(FillPrimitive(record.PrimitiveType), vertices);
    }
  }
  if (FillColor != -1) TMavaPolyLine::DrawGL(Viewport, Wave);
}
