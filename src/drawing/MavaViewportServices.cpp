/*
 * Decides whether a model segment shows in a window rectangle, and gives the OpenGL viewport
 * interface its default mesh drawing. The segment test checks the clipping box in model space
 * first and the projected pixels second; the mirrored variant splits a segment at a plane and
 * hands the pieces to that same test. The default bodies resolve a mesh's indices into client
 * arrays, negate y for a mirror image, and pass the result to the simpler virtual primitives, with
 * markers ending in DrawPoint.
 */
#include "drawing/MavaViewportServices.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/MavaPolygon2D.h"

namespace {

bool InRect(const TMavaIntPoint& P, const TRect& R) {
  // Right and Bottom are exclusive: a rectangle 0..10 holds pixel 0 but not pixel 10.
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
  // A segment seen end-on shrinks to one pixel and is tested against Rect as a point, whatever
  // Partial says.
  if (s1.X == s2.X && s1.Y == s2.Y) return InRect(s1, Rect);
  const bool both = InRect(s1, Rect) && InRect(s2, Rect);
  if (!Partial) return both;
  // A segment with both ends beyond the same side cannot touch the rectangle, so the crossing
  // tests are spared.
  if ((s1.X < Rect.Left && s2.X < Rect.Left) || (s1.Y < Rect.Top && s2.Y < Rect.Top) ||
      (s1.X > Rect.Right && s2.X > Rect.Right) || (s1.Y > Rect.Bottom && s2.Y > Rect.Bottom))
    return false;
  if (both) return true;
  // A line from (-5, 5) to (15, 5) has neither end in a 0..10 square, so only the tests against
  // the four sides can accept it.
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
    // There is nothing to split here. A segment lying in the plane itself counts as mirrored,
    // because 0 passes this test.
    if (e1 <= 0.0 && e2 <= 0.0) return SegmentInsideClipRect(mirrored(P1), mirrored(P2), Viewport, Rect, Touching);
    return SegmentInsideClipRect(P1, P2, Viewport, Rect, Touching);
  }
  // The signs differ here, so the divisor is not zero: e1 = -2 and e2 = 6 give t = 0.25.
  const double t = -e1 / (e2 - e1);
  const T3DCoordinate X{P1.X + t * (P2.X - P1.X), P1.Y + t * (P2.Y - P1.Y), P1.Z + t * (P2.Z - P1.Z)};
  // Each piece is tested alone, so even without Touching one piece lying wholly inside is enough.
  const bool first = e1 < 0.0 ? SegmentInsideClipRect(mirrored(P1), mirrored(X), Viewport, Rect, Touching)
                              : SegmentInsideClipRect(P1, X, Viewport, Rect, Touching);
  if (first) return true;
  return e2 < 0.0 ? SegmentInsideClipRect(mirrored(X), mirrored(P2), Viewport, Rect, Touching)
                  : SegmentInsideClipRect(X, P2, Viewport, Rect, Touching);
}

void IMavaOpenGLViewport::DrawBufferedTriangles(TMavaGLBufferedMesh& Mesh, std::span<const TMavaGLIndexRange> Ranges,
                                                bool Mirrored, bool Coloured) {
  const std::size_t n = Mesh.Vertices.size();
  // Works on a copy, so the mesh itself stays unmirrored.
  auto vertex = [&](std::uint32_t I) {
    TMavaOpenGLVertex v = Mesh.Vertices[I];
    if (Mirrored) v.Position[1] = -v.Position[1], v.Normal[1] = -v.Normal[1];
    return v;
  };
  if (Coloured) {
    std::vector<TMavaOpenGLVertex> vertices;
    std::vector<std::uint32_t> colours;
    for (const TMavaGLIndexRange& r : Ranges)
      for (std::uint32_t t = r.First; t + 2 < r.First + r.Count + 0u && t + 2 < Mesh.Indices.size(); t += 3) {
        // A mirrored triangle turns by swapping its first two corners, so
        // that its last corner (whose normal flat shading takes) stays.
        const std::uint32_t k[3] = {Mesh.Indices[t + (Mirrored ? 1 : 0)], Mesh.Indices[t + (Mirrored ? 0 : 1)],
                                    Mesh.Indices[t + 2]};
        // One bad index drops the whole triangle, which keeps the vertex and colour arrays in
        // step, three entries each.
        if (k[0] >= n || k[1] >= n || k[2] >= n) continue;
        for (std::uint32_t i : k) {
          vertices.push_back(vertex(i));
          colours.push_back(i < Mesh.Colours.size() ? Mesh.Colours[i] : 0xFFFFFFFFu);
        }
      }
    if (!vertices.empty()) DrawColoredTriangles(vertices, colours);
    return;
  }
  if (!Mirrored) {
    // A range that runs past the indices is skipped whole, whereas the coloured branch draws its
    // triangles up to the end of the indices.
    for (const TMavaGLIndexRange& r : Ranges)
      if (r.Count > 0 && std::size_t(r.First) + r.Count <= Mesh.Indices.size())
        DrawTriangleMesh(Mesh.Vertices, std::span<const std::uint32_t>(Mesh.Indices).subspan(r.First, r.Count));
    return;
  }
  TMavaOpenGLVertices mirrored(Mesh.Vertices);
  for (TMavaOpenGLVertex& v : mirrored) v.Position[1] = -v.Position[1], v.Normal[1] = -v.Normal[1];
  for (const TMavaGLIndexRange& r : Ranges) {
    if (r.Count == 0 || std::size_t(r.First) + r.Count > Mesh.Indices.size()) continue;
    std::vector<std::uint32_t> indices(Mesh.Indices.begin() + r.First, Mesh.Indices.begin() + r.First + r.Count);
    // Negating y reverses the winding; turning corners 0, 1, 2 into 1, 0, 2 restores it.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) std::swap(indices[t], indices[t + 1]);
    DrawTriangleMesh(mirrored, indices);
  }
}

void IMavaOpenGLViewport::DrawBufferedLines(TMavaGLBufferedMesh& Mesh, std::span<const TMavaGLIndexRange> Ranges,
                                            bool Mirrored) {
  std::vector<T3DCoordinate> points;
  const std::size_t n = Mesh.Vertices.size();
  for (const TMavaGLIndexRange& r : Ranges)
    for (std::uint32_t i = r.First; i + 1 < r.First + r.Count + 0u && i + 1 < Mesh.Indices.size(); i += 2) {
      const std::uint32_t a = Mesh.Indices[i], b = Mesh.Indices[i + 1];
      // Dropping both ends together keeps the remaining points paired for GpLines.
      if (a >= n || b >= n) continue;
      for (std::uint32_t k : {a, b}) {
        T3DCoordinate p = Mesh.Vertices[k].GetPosition();
        if (Mirrored) p.Y = -p.Y;
        points.push_back(p);
      }
    }
  if (!points.empty()) DrawPrimitive(GpLines, points);
}

void IMavaOpenGLViewport::DrawBufferedPoints(TMavaGLBufferedMesh& Mesh, TMavaGLIndexRange All, TMavaGLIndexRange Halos,
                                             std::uint8_t Size) {
  const std::size_t n = Mesh.Vertices.size(), m = Mesh.Indices.size();
  // Halo flags are kept per vertex, so Halos may name its vertices in a different order from All.
  std::vector<std::uint8_t> halo(n, 0);
  for (std::size_t i = Halos.First; i < std::size_t(Halos.First) + Halos.Count && i < m; ++i)
    if (Mesh.Indices[i] < n) halo[Mesh.Indices[i]] = 1;
  std::vector<T3DCoordinate> points;
  std::vector<TColor> colours;
  std::vector<std::uint8_t> halos;
  for (std::size_t i = All.First; i < std::size_t(All.First) + All.Count && i < m; ++i) {
    const std::uint32_t k = Mesh.Indices[i];
    if (k >= n) continue;
    points.push_back(Mesh.Vertices[k].GetPosition());
    // The mask drops the alpha byte: 0xFF0000FF becomes 0x0000FF. A vertex without a colour gets
    // 0.
    colours.push_back(k < Mesh.Colours.size() ? TColor(Mesh.Colours[k] & 0xFFFFFFu) : TColor(0));
    halos.push_back(halo[k]);
  }
  if (!points.empty()) DrawPoints(points, colours, halos, Size);
}

void IMavaOpenGLViewport::DrawPoints(std::span<const T3DCoordinate> Points, std::span<const TColor> Colours,
                                     std::span<const std::uint8_t> Halos, std::uint8_t Size) {
  // Stops at the shorter of Points and Colours; a missing halo flag means no halo.
  for (std::size_t i = 0; i < Points.size() && i < Colours.size(); ++i)
    DrawPoint(Points[i], Size, Colours[i], i < Halos.size() && Halos[i] != 0);
}
