#pragma once
// Triangle meshes for shaded OpenGL drawing: single-precision interleaved
// vertex records (texture coordinates, normal, position) and triangles as
// triples of 32-bit vertex indices. Model objects build one once, cache it
// and redraw it with one call until their geometry changes (the hull keeps
// its layers in MavaOpenGLBuffers.h instead). Only data lives here; the
// viewport draws it (IMavaOpenGLViewport::DrawTriangleMesh).
#include <cstdint>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "drawing/MavaOpenGLVertex.h"
#include "drawing/MavaViewportServices.h"

class TMavaOpenGLMesh {
public:
  virtual ~TMavaOpenGLMesh() = default;

  // Number of vertices in use.
  std::int32_t Count() const { return FCount; }
  // Number of vertex records allocated (at least Count).
  std::int32_t Capacity() const { return FCapacity; }

  virtual void SetCapacity(std::int32_t N);
  // A copy of Source when it is a mesh of the same kind; otherwise empty.
  virtual void Assign(const TMavaOpenGLMesh& Source) = 0;
  // Capacity 0 and no vertices.
  virtual void Clear();
  // Reflects the mesh in the centre plane (y = 0).
  virtual void Mirror() = 0;
  virtual void DrawIndexed(IMavaOpenGLViewport& Viewport) const = 0;
  // Orders the primitives back to front as seen from Eye.
  virtual void SortTriangles(const T3DCoordinate& Eye) = 0;

protected:
  std::int32_t FCount = 0;
  std::int32_t FCapacity = 0;
};

class TMavaOpenGLTriangleMesh : public TMavaOpenGLMesh {
public:
  // The vertices in use (Count of them; the capacity is reserved behind).
  TMavaOpenGLVertices Vertices;
  // Three per triangle, each below Count.
  std::vector<std::uint32_t> Indices;

  void SetCapacity(std::int32_t N) override;
  void Assign(const TMavaOpenGLMesh& Source) override;
  void Clear() override;
  void Mirror() override;
  void DrawIndexed(IMavaOpenGLViewport& Viewport) const override;
  // Reorders the triangles by the distance of their centroids from Eye,
  // farthest first; each triangle keeps its own index order.
  void SortTriangles(const T3DCoordinate& Eye) override;

  // Appends a vertex (texture coordinates zero) and returns its index. A
  // full mesh grows by 25 vertices, by half its capacity once that is
  // larger, so that building a large mesh stays linear.
  std::uint32_t AddVertex(const T3DCoordinate& Position, const T3DCoordinate& Normal);
  // Appends the triangle unless its normal (P3 - P1) x (P2 - P1) has length
  // at most 1e-100 or an index does not name a vertex of the mesh.
  void AddTriangle(std::uint32_t I1, std::uint32_t I2, std::uint32_t I3);
  std::uint32_t IndexCount() const { return static_cast<std::uint32_t>(Indices.size()); }
  int TriangleCount() const { return static_cast<int>(Indices.size() / 3); }
};
