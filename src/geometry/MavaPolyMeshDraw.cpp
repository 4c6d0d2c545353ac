// Drawing and picking of the polygon mesh and its edges in 2D and OpenGL viewports.
#include <cmath>
#include <vector>

#include "foundation/MavaClipBox.h"
#include "foundation/MavaPlaneSections.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolygon.h"
#include "geometry/MavaPolyline.h"
#include "platform/ScreenMetrics.h"

namespace {

// Takes red from the lowest byte: 0x0000FF gives R = 255, G = 0, B = 0, and 0xFF0000 is pure blue.
void ColorBytes(TColor C, std::uint8_t& R, std::uint8_t& G, std::uint8_t& B) {
  R = static_cast<std::uint8_t>(C & 0xFF);
  G = static_cast<std::uint8_t>((C >> 8) & 0xFF);
  B = static_cast<std::uint8_t>((C >> 16) & 0xFF);
}

// The point as the mesh shows it in 2D (through its transformation event).
T3DCoordinate Shown(const TMavaPolyMesh* Mesh, const T3DCoordinate& P) {
  // Without a mesh or a transformation event the point passes through unchanged, so a point or
  // edge with no owner can still be drawn.
  if (Mesh && Mesh->OnTransformPoint) {
    T3DCoordinate q;
    Mesh->OnTransformPoint(P, q);
    return q;
  }
  return P;
}

// Scales a width given for 96 pixels per inch to the current screen: 0.9 stays 0.9 at 96 and
// becomes 1.35 at 144.
float GLLineWidth(float Width) { return float(ScreenMetrics().PixelsPerInch) * Width / 96.0f; }

// A flag of 2 or more hides a face. An edge without faces counts as not visible, because the loop
// finds nothing.
bool HasVisibleFace(const TMavaPolyMeshEdge* Edge) {
  for (const TMavaPolyMeshFace* f : Edge->Faces)
    if (f->Flag < 2) return true;
  return false;
}

// The edges the wire frame shows: with CreasesOnly the crease edges with a
// visible face, otherwise the edges of marked faces and the creases of plain ones.
bool EdgeShownGL(const TMavaPolyMeshEdge* Edge, bool CreasesOnly) {
  if (CreasesOnly) return Edge->Crease && HasVisibleFace(Edge);
  // Hidden faces add nothing here, so an edge between a plain and a hidden face shows only when it
  // is a crease, while one visible face with flag 1 shows its edges whether creased or not.
  for (const TMavaPolyMeshFace* f : Edge->Faces)
    if (f->Flag == 1 || (f->Flag == 0 && Edge->Crease)) return true;
  return false;
}

}  // namespace

void TMavaPolyMeshPoint::DrawMarker(IMavaViewport& Viewport) const {
  TColor colour;
  // The colour tells how many edges meet at the point: grey for none, green for the regular four,
  // red for any other number.
  if (Edges.Count() == 0)
    colour = 0x808080;
  else if (Edges.Count() == 4)
    colour = 0x00FF00;
  else
    colour = 0x0000FF;
  const TMavaIntPoint p = Viewport.Project(Shown(Owner, Coordinate));
  Viewport.SetPenColor(colour);
  Viewport.SetBrushStyle(bsSolid);
  Viewport.SetBrushColor(colour);
  Viewport.Rectangle(p.X - 2, p.Y - 2, p.X + 3, p.Y + 3);
}

// The colour passed in holds only for edges with two or more faces. Boundary and loose edges
// replace it with their own, and an edge that lacks an end point draws nothing.
void TMavaPolyMeshEdge::Draw(IMavaViewport& Viewport, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
  TMavaPolyMesh* mesh = Owner();
  if (!StartPoint || !EndPoint) return;
  if (Faces.Count() < 2) {
    if (mesh && mesh->ShowVertices) {
      StartPoint->DrawMarker(Viewport);
      EndPoint->DrawMarker(Viewport);
    }
    // Overwrites the by-value parameters, so the caller's colour stays as it was. A boundary edge
    // that is no crease, or has no mesh, comes out magenta.
    ColorBytes(Crease && mesh ? mesh->CreaseColor : 0xFF00FF, Red, Green, Blue);
  }
  const TMavaIntPoint a = Viewport.Project(Shown(mesh, StartPoint->Coordinate));
  const TMavaIntPoint b = Viewport.Project(Shown(mesh, EndPoint->Coordinate));
  Viewport.DrawLine2D(a, b, 1, Red, Green, Blue, 255);
}

std::int32_t TMavaPolyMeshEdge::DistanceToCursor(std::int32_t X, std::int32_t Y, const IMavaViewport& Viewport) const {
  if (!StartPoint || !EndPoint) return NotPicked;
  const TMavaPolyMesh* mesh = Owner();
  const TMavaIntPoint a = Viewport.Project(Shown(mesh, StartPoint->Coordinate));
  const TMavaIntPoint b = Viewport.Project(Shown(mesh, EndPoint->Coordinate));
  double t;
  const double d = CursorDistanceToSegmentInt(a, b, X, Y, t);
  // Written as a negated "less than" so that a NaN distance also counts as not picked.
  if (!(d < NotPicked)) return NotPicked;
  // Rounds to the nearest whole pixel; under the default rounding mode ties go to the even number,
  // so 2.5 gives 2 and 3.5 gives 4.
  return static_cast<std::int32_t>(std::nearbyint(d));
}

double TMavaPolyMeshEdge::DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport,
                                             const TMavaClipBox& ClipBox, T3DCoordinate& Point, double& T) const {
  // The outputs are set before any early return, so a caller gets defined values even when the
  // edge is rejected. A distance of 1e6 means no pick, and the mesh's picking tests for that
  // value.
  Point = T3DCoordinate{};
  T = 1e6;
  if (!StartPoint || !EndPoint) return 1e6;
  const T3DCoordinate& s = StartPoint->Coordinate;
  const T3DCoordinate& e = EndPoint->Coordinate;
  const bool clipping = Viewport.GetClippingEnabled() && ClipBox.Active;
  // An edge stays pickable when both ends lie inside the box or when it crosses the box, so a long
  // edge with both ends outside is not lost.
  if (clipping && !(PointInsideClipBox(ClipBox, s) && PointInsideClipBox(ClipBox, e)) &&
      !SegmentIntersectsClipBox(ClipBox, s, e))
    return 1e6;
  const T3DCoordinate a = Viewport.Project(s);
  const T3DCoordinate b = Viewport.Project(e);
  const double d = CursorDistanceToSegment({a.X, a.Y}, {b.X, b.Y}, X, Y, T);
  // T comes from the projected segment and is applied to the untransformed 3D ends: 0 gives the
  // start point, 1 the end point, 0.25 a quarter of the way.
  Point = {s.X + (e.X - s.X) * T, s.Y + (e.Y - s.Y) * T, s.Z + (e.Z - s.Z) * T};
  return d;
}

// ---------------------------------------------------------------------------
// Mesh: 2D drawing and picking
// ---------------------------------------------------------------------------

void TMavaPolyMesh::Draw(IMavaViewport& Viewport) {
  TMavaEntity::Draw(Viewport);
  if (ShowCreaseEdgesOnly) {
    std::uint8_t r, g, b;
    ColorBytes(CreaseColor, r, g, b);
    // Relies on the edge list holding its creases at indexes up to LastCreaseEdge; a crease stored
    // later would not be drawn. With -1 the loop does not run, and the count check covers an index
    // beyond the list.
    for (int i = 0; i <= LastCreaseEdge && i < Edges.Count(); ++i) {
      TMavaPolyMeshEdge* e = Edges.Items(i);
      if (e->Crease && HasVisibleFace(e)) e->Draw(Viewport, r, g, b);
    }
  } else {
    std::uint8_t r, g, b;
    ColorBytes(Color, r, g, b);
    for (TMavaPolyMeshEdge* e : Edges) {
      if (!HasVisibleFace(e)) continue;
      bool shown = e->Crease;
      // A hidden neighbour counts here as well: a smooth edge between a face of flag 0 and one of
      // flag 2 is drawn, which outlines the hidden part.
      for (const TMavaPolyMeshFace* f : e->Faces) shown = shown || f->Flag != 0;
      if (shown) e->Draw(Viewport, r, g, b);
    }
  }
  // Markers drawn with the boundary edges leave a solid brush behind, so the brush is cleared
  // after the edges.
  Viewport.SetBrushStyle(bsClear);
  // A mesh of points alone has no edge to carry markers, so the points are drawn directly,
  // whatever ShowVertices says.
  if (Edges.Count() == 0)
    for (const TMavaPolyMeshPoint* p : Points) p->DrawMarker(Viewport);
}

std::int32_t TMavaPolyMesh::DistanceToCursor(std::int32_t X, std::int32_t Y, const IMavaViewport& Viewport) {
  // Starts from the base class result; the edges can only lower it, since each step takes the
  // minimum.
  std::int32_t result = TMavaEntity::DistanceToCursor(X, Y, Viewport);
  const int n = Edges.Count();
  for (int i = 0; i <= LastCreaseEdge && i < n; ++i)
    result = std::min(result, Edges.Items(i)->DistanceToCursor(X, Y, Viewport));
  if (!ShowCreaseEdgesOnly && LastCreaseEdge >= 0)
    for (int i = LastCreaseEdge; i < n; ++i) result = std::min(result, Edges.Items(i)->DistanceToCursor(X, Y, Viewport));
  return result;
}

// ---------------------------------------------------------------------------
// Mesh: OpenGL drawing and picking
// ---------------------------------------------------------------------------

void TMavaPolyMesh::BuildGLMesh() {
  // Every corner of a face gets its own vertex, even where faces share a point, so that each face
  // can have its own normal there and creases look sharp. A face of n corners adds n vertices and
  // n - 2 triangles.
  if (!GLMesh)
    GLMesh = std::make_unique<TMavaOpenGLTriangleMesh>();
  else
    GLMesh->Clear();
  for (const TMavaPolyMeshFace* face : Faces) {
    if (face->Flag >= 2) continue;
    const int n = face->Points.Count();
    if (n < 3) continue;
    // Must be read before the corners are added, since the triangle indexes below count from the
    // face's first vertex.
    const std::uint32_t first = static_cast<std::uint32_t>(GLMesh->Vertices.size());
    const T3DCoordinate faceNormal = face->CalculateNormal();
    for (int i = 0; i < n; ++i) {
      const TMavaPolyMeshPoint* p = face->Points.Items(i);
      int creases = 0;
      for (const TMavaPolyMeshEdge* e : p->Edges) creases += e->Crease;
      T3DCoordinate normal{};
      // The number of creases at the point picks the normal: below two the surface is smooth all
      // round, two mean a crease line runs through the point, and more make it a corner that is
      // shaded flat.
      if (creases < 2) {
        normal = p->VertexNormal();
      } else if (creases == 2) {
        // Smooth across the one edge of this face at the point that is not a crease.
        for (int k = 0; k < n; ++k) {
          const TMavaPolyMeshEdge* e = face->GetEdge(k);
          // Looks for a smooth edge of this face that ends at the point; the faces on that edge
          // lie on the same side of the crease line, so only their normals are summed.
          if (!e || e->Crease || (e->StartPoint != p && e->EndPoint != p)) continue;
          for (const TMavaPolyMeshFace* f : e->Faces) AddCoordinate(normal, f->CalculateNormal());
          NormalizeVector(normal);
          break;
        }
      } else {
        normal = faceNormal;
      }
      // The normal is still zero when both edges of the face at this point are creases, as no
      // smooth edge was found. The face normal then steps in, unless the face itself is
      // degenerate.
      if (VectorLength(normal) < 1e-10 && VectorLength(faceNormal) > 1e-10) normal = faceNormal;
      GLMesh->AddVertex(p->Coordinate, normal);
    }
    // Fans out from the first corner: with first = 10 and five corners the triangles are 10-11-12,
    // 10-12-13 and 10-13-14.
    for (int k = 2; k < n; ++k) GLMesh->AddTriangle(first, first + k - 1, first + k);
  }
}

void TMavaPolyMesh::DrawEdgesGL(IMavaOpenGLViewport& Viewport, bool CreasesOnly) {
  std::vector<T3DCoordinate> lines;
  if (CreasesOnly) {
    for (int i = 0; i <= LastCreaseEdge && i < Edges.Count(); ++i) {
      const TMavaPolyMeshEdge* e = Edges.Items(i);
      if (EdgeShownGL(e, true)) {
        lines.push_back(e->StartPoint->Coordinate);
        lines.push_back(e->EndPoint->Coordinate);
      }
    }
  } else {
    for (const TMavaPolyMeshEdge* e : Edges)
      if (EdgeShownGL(e, false)) {
        lines.push_back(e->StartPoint->Coordinate);
        lines.push_back(e->EndPoint->Coordinate);
      }
  }
  // Returns before any viewport state is touched.
  if (lines.empty()) return;
  const std::uint8_t r = GetRValue(Color), g = GetGValue(Color), b = GetBValue(Color);
  // On shaded faces of the same colour the lines would vanish, so they are drawn at a third of the
  // brightness: 240 becomes 80.
  if (Viewport.Shaded())
    Viewport.SetColor(r / 3, g / 3, b / 3, 255);
  else
    Viewport.SetColor(r, g, b, 255);
  // The lines carry no normals, so lighting is switched off for them and then put back to what the
  // caller had.
  const bool lighting = Viewport.GetLighting();
  Viewport.SetLighting(false);
  Viewport.SetLineWidth(GLLineWidth(0.9f));
  Viewport.DrawPrimitive(GpLines, lines);
  Viewport.SetLighting(lighting);
}

void TMavaPolyMesh::DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings*) {
  const std::uint8_t r = GetRValue(Color), g = GetGValue(Color), b = GetBValue(Color);
  // A larger DepthOffset lowers the factor: 0 gives 1, 1 gives 0 and 3 gives -2.
  Viewport.SetPolygonOffset(1.0f - static_cast<float>(DepthOffset), 1.0f);
  if (Viewport.Shaded()) {
    Viewport.SetColor(r, g, b, Alpha);
    Viewport.SetTexture2D(false);
    // The triangles are built at the first shaded draw and reused as long as GLMesh exists, so a
    // change to points, faces or creases must drop it or the old shape stays on screen.
    if (!GLMesh) BuildGLMesh();
    // Blending depends on drawing order, so a translucent mesh is sorted again for the eye
    // position at each draw; from 254 up it counts as opaque and skips that cost.
    if (Alpha < 254) GLMesh->SortTriangles(Viewport.EyePosition());
    GLMesh->DrawIndexed(Viewport);
  } else {
    Viewport.SetLineWidth(GLLineWidth(PenWidth));
    Viewport.SetColor(r, g, b, Alpha);
  }
  if (ShowCreaseEdgesOnly) {
    if (LastCreaseEdge >= 0) DrawEdgesGL(Viewport, true);
  } else {
    DrawEdgesGL(Viewport, false);
  }
}

void TMavaPolyMesh::DrawCreaseEdgesGL(IMavaOpenGLViewport& Viewport) { DrawEdgesGL(Viewport, true); }

void TMavaPolyMesh::DrawGLWithPlane(IMavaOpenGLViewport& Viewport, std::uint8_t AlphaAbove, const T3DPlane& Plane) {
  const std::uint8_t r = GetRValue(Color), g = GetGValue(Color), b = GetBValue(Color);
  // Read before the triangles are made: a mesh that is not built rebuilds
  // here, which would drop them again.
  const bool fillCut = HasHiddenFaces || DistanceToPlane(GetMax(), Plane) > 0.001;
  if (!GLMesh) BuildGLMesh();
  // Sorted whatever Alpha is, because the part above the plane may be translucent. The split below
  // walks the triangles in this order, so the pieces keep it.
  GLMesh->SortTriangles(Viewport.EyePosition());
  const float offset = 1.0f - static_cast<float>(DepthOffset);
  Viewport.SetPolygonOffset(offset, 1.0f);
  TMavaOpenGLVertices below, above;
  TMavaCoordinateArray posP, norP, posN, norN;
  std::int32_t countP = 0, countN = 0;
  auto fan = [](TMavaOpenGLVertices& Out, const TMavaCoordinateArray& Pos, const TMavaCoordinateArray& Nor,
                std::int32_t Count) {
    // Fewer than three points give no triangle, so an empty side adds nothing. A four-cornered
    // piece becomes 0-1-2 and 0-2-3.
    for (std::int32_t k = 2; k < Count; ++k)
      for (std::int32_t idx : {std::int32_t(0), k - 1, k}) {
        TMavaOpenGLVertex v;
        v.SetPosition(Pos[idx].X, Pos[idx].Y, Pos[idx].Z);
        v.Normal[0] = static_cast<float>(Nor[idx].X);
        v.Normal[1] = static_cast<float>(Nor[idx].Y);
        v.Normal[2] = static_cast<float>(Nor[idx].Z);
        Out.push_back(v);
      }
  };
  // These refer into GLMesh, which must not be rebuilt or dropped until the loop has ended.
  const auto& vertices = GLMesh->Vertices;
  const auto& indices = GLMesh->Indices;
  auto normalOf = [](const TMavaOpenGLVertex& V) { return T3DCoordinate{V.Normal[0], V.Normal[1], V.Normal[2]}; };
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const TMavaOpenGLVertex& a = vertices[indices[t]];
    const TMavaOpenGLVertex& bb = vertices[indices[t + 1]];
    const TMavaOpenGLVertex& c = vertices[indices[t + 2]];
    // The position and normal arrays are reused for each triangle; only the first countP and
    // countN entries belong to the current one.
    IntersectTriangleWithPlane(a.GetPosition(), bb.GetPosition(), c.GetPosition(), normalOf(a), normalOf(bb),
                               normalOf(c), Plane, countP, countN, posP, norP, posN, norN);
    fan(below, posN, norN, countN);
    fan(above, posP, norP, countP);
  }
  // The opaque lower part and the filled cut are drawn first, so that the upper part can blend
  // over them.
  if (!below.empty()) {
    Viewport.SetColor(r, g, b, 255);
    Viewport.DrawFill(GfTriangles, below);
  }
  if (fillCut) {
    std::vector<std::unique_ptr<TMavaPolyLine>> contours;
    Intersect(Plane, contours);
    for (const auto& contour : contours) {
      // The polygon lives only for this pass of the loop and takes copies of the contour's
      // settings and points to fill the cut; the contour is then drawn over it as the outline.
      std::unique_ptr<TMavaPolygon> polygon = TMavaPolygon::Create();
      const int m = contour->GetNumberOfPoints();
      polygon->SetCapacity(m);
      for (int k = 0; k < m; ++k) polygon->Add(contour->GetPoint(k));
      polygon->Color = Color;
      polygon->PenWidth = 1.0f;
      polygon->DepthOffset = 0;
      polygon->Alpha = 255;
      polygon->DrawGL(Viewport, nullptr);
      contour->Color = Color;
      contour->DrawGL(Viewport, nullptr);
    }
  }
  if (!above.empty()) {
    // With depth writing off, the translucent pieces do not hide one another. It has to be
    // switched on again afterwards, or later drawing would leave no depth.
    Viewport.SetDepthMask(false);
    // Set again because the polygons and contours drawn in between use the same viewport and may
    // have changed it.
    Viewport.SetPolygonOffset(offset, 1.0f);
    Viewport.SetColor(r, g, b, AlphaAbove);
    Viewport.DrawFill(GfTriangles, above);
    Viewport.SetDepthMask(true);
  }
  DrawEdgesGL(Viewport, true);
}

double TMavaPolyMesh::DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport,
                                         T3DCoordinate& Point, double& Depth) {
  double best = TMavaEntity::DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  const TMavaClipBox clip = Viewport.GetClippingBox();
  const bool clipping = Viewport.GetClippingEnabled() && clip.Active;
  // A shaded view picks on the faces and returns without trying the edges; a wire frame picks on
  // the edges alone.
  if (Viewport.Shaded()) {
    T3DCoordinate nearPoint, farPoint;
    Viewport.PickRay(X, Y, nearPoint, farPoint);
    // A cheap test that spares the walk over all faces; it needs Min and Max to be up to date.
    if (!SegmentIntersectsBox(nearPoint, farPoint, Min, Max)) return best;
    for (const TMavaPolyMeshFace* face : Faces) {
      if (face->Flag >= 2) continue;
      const int n = face->Points.Count();
      if (n < 3) continue;
      const T3DCoordinate& p0 = face->Points.Items(0)->Coordinate;
      // Uses the same fan from corner 0 as BuildGLMesh, and skips the same faces, so what can be
      // picked matches the triangles on screen.
      for (int j = 3; j <= n; ++j) {
        const T3DCoordinate& p1 = face->Points.Items(j - 2)->Coordinate;
        const T3DCoordinate& p2 = face->Points.Items(j - 1)->Coordinate;
        const T3DPlane plane = PlanePoints(p0, p1, p2);
        const double vn = DistanceToPlane(nearPoint, plane), vf = DistanceToPlane(farPoint, plane);
        // The ends of the ray must lie clearly on opposite sides of the plane. This drops rays
        // parallel to it and keeps the divisor below at 2e-5 or more in size.
        if (!((vn < -1e-5 && vf > 1e-5) || (vn > 1e-5 && vf < -1e-5))) continue;
        // With vn = 3 and vf = -1, t is 0.75: the hit lies three quarters of the way from the near
        // to the far point.
        const double t = vn / (vn - vf);
        const T3DCoordinate hit{nearPoint.X + (farPoint.X - nearPoint.X) * t,
                                nearPoint.Y + (farPoint.Y - nearPoint.Y) * t,
                                nearPoint.Z + (farPoint.Z - nearPoint.Z) * t};
        // Only this hit is dropped, so a face behind the clipped one can still be picked.
        if (clipping && !PointInsideClipBox(clip, hit)) continue;
        if (!PointInTriangle3D(hit, p0, p1, p2, 0.0)) continue;
        // The best distance and depth so far go into each comparison, and Point changes only when
        // the new hit wins.
        if (IsBetterPickAtCursor(Viewport.Project(hit), X, Y, best, Depth, 4)) Point = hit;
      }
    }
    return best;
  }
  auto tryEdge = [&](const TMavaPolyMeshEdge* e) {
    T3DCoordinate nearest;
    double t;
    const double d = e->DistanceToCursorGL(X, Y, Viewport, clip, nearest, t);
    // Leaves out edges that reported 1e6, and NaN distances too.
    if (!(d < 1e6)) return;
    // The nearest point is projected again for its depth, which the comparison takes along with
    // the distance.
    const double z = Viewport.Project(nearest).Z;
    if (IsBetterPick(d, z, best, Depth, 4)) Point = nearest;
  };
  const int n = Edges.Count();
  for (int i = 0; i <= LastCreaseEdge && i < n; ++i) tryEdge(Edges.Items(i));
  if (!ShowCreaseEdgesOnly && LastCreaseEdge >= 0)
    for (int i = LastCreaseEdge; i < n; ++i) tryEdge(Edges.Items(i));
  return best;
}
