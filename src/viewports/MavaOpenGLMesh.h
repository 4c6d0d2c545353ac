#pragma once
// A triangle mesh for shaded OpenGL drawing: single-precision vertices
// (position and normal) and triangles as triples of 32-bit vertex indices.
// Entities cache one and redraw it until their geometry changes. Only data
// lives here; the viewport draws it (IMavaOpenGLViewport::DrawTriangleMesh).
#include <cstdint>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "viewports/MavaOpenGLVertex.h"
#include "viewports/ViewportServices.h"

class TMavaOpenGLTriangleMesh {
public:
  TMavaOpenGLVertices Vertices;
  std::vector<std::uint32_t> Indices;  // three per triangle

  void Clear() {
    Vertices.clear();
    Indices.clear();
  }
  // Appends a vertex and returns its index.
  std::uint32_t AddVertex(const T3DCoordinate& Position, const T3DCoordinate& Normal);
  // A triangle whose normal (from the three positions) has length at most
  // 1e-100 is not added.
  void AddTriangle(std::uint32_t I1, std::uint32_t I2, std::uint32_t I3);
  int TriangleCount() const { return static_cast<int>(Indices.size() / 3); }
  // Orders the triangles by the distance of their centroids from Eye, farthest first.
  void SortTriangles(const T3DCoordinate& Eye);
  void DrawIndexed(IMavaOpenGLViewport& Viewport) const { Viewport.DrawTriangleMesh(Vertices, Indices); }
};
