/*
 * Keeps a triangle mesh whose vertex count, capacity and index list stay in step while it is
 * built, resized, copied, mirrored and depth-sorted. AddVertex has to come before the AddTriangle
 * calls that use the index it returns, because a triangle naming an unknown vertex is dropped
 * without notice. FCount mirrors Vertices.size(), and resizing and growth rely on the two
 * agreeing. Sorting permutes Indices only, so vertex indices held by a caller stay valid.
 */
#include "drawing/MavaOpenGLMesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "drawing/MavaZSortTree.h"

void TMavaOpenGLMesh::SetCapacity(std::int32_t N) {
  FCapacity = std::max<std::int32_t>(N, 0);
  FCount = std::min(FCount, FCapacity);
}

void TMavaOpenGLMesh::Clear() {
  FCapacity = 0;
  FCount = 0;
}

void TMavaOpenGLTriangleMesh::SetCapacity(std::int32_t N) {
  TMavaOpenGLMesh::SetCapacity(N);
  // The base call has already lowered FCount, so a surplus here means vertices were cut off. With
  // capacity 3 on a five-vertex mesh, triangle 0 1 2 stays and 2 3 4 goes.
  if (static_cast<std::int32_t>(Vertices.size()) > FCount) {
    Vertices.resize(static_cast<std::size_t>(FCount));
    // Triangles that used the dropped vertices go with them.
    std::vector<std::uint32_t> kept;
    kept.reserve(Indices.size());
    for (std::size_t t = 0; t + 2 < Indices.size(); t += 3)
      if (Indices[t] < Vertices.size() && Indices[t + 1] < Vertices.size() && Indices[t + 2] < Vertices.size())
        kept.insert(kept.end(), Indices.begin() + static_cast<std::ptrdiff_t>(t),
                    Indices.begin() + static_cast<std::ptrdiff_t>(t + 3));
    Indices.swap(kept);
  }
  // reserve never gives memory back, so shrinking swaps in a copy, which is typically allocated
  // for its size alone.
  if (Vertices.capacity() > static_cast<std::size_t>(FCapacity)) {
    TMavaOpenGLVertices copy(Vertices);
    Vertices.swap(copy);
  }
  Vertices.reserve(static_cast<std::size_t>(FCapacity));
}

void TMavaOpenGLTriangleMesh::Clear() {
  TMavaOpenGLMesh::Clear();
  Vertices.clear();
  Vertices.shrink_to_fit();
  Indices.clear();
}

void TMavaOpenGLTriangleMesh::Assign(const TMavaOpenGLMesh& Source) {
  // Without this, assigning a mesh to itself would clear the source before it is copied.
  if (&Source == this) return;
  Clear();
  const auto* source = dynamic_cast<const TMavaOpenGLTriangleMesh*>(&Source);
  if (source == nullptr) return;
  SetCapacity(source->Count());
  Vertices = source->Vertices;
  // SetCapacity ran while FCount was still 0, so the count is set once the vertices are in.
  FCount = source->Count();
  Indices = source->Indices;
}

std::uint32_t TMavaOpenGLTriangleMesh::AddVertex(const T3DCoordinate& Position, const T3DCoordinate& Normal) {
  // Growing from empty gives capacities of 25, 50, 75, 112 and 168.
  if (FCount >= FCapacity) SetCapacity(FCapacity + std::max(25, FCapacity / 2));
  TMavaOpenGLVertex v;
  v.SetPosition(Position.X, Position.Y, Position.Z);
  v.Normal[0] = static_cast<float>(Normal.X);
  v.Normal[1] = static_cast<float>(Normal.Y);
  v.Normal[2] = static_cast<float>(Normal.Z);
  Vertices.push_back(v);
  return static_cast<std::uint32_t>(FCount++);
}

void TMavaOpenGLTriangleMesh::AddTriangle(std::uint32_t I1, std::uint32_t I2, std::uint32_t I3) {
  const std::size_t n = Vertices.size();
  if (I1 >= n || I2 >= n || I3 >= n) return;
  const T3DCoordinate p1 = Vertices[I1].GetPosition(), p2 = Vertices[I2].GetPosition(),
                      p3 = Vertices[I3].GetPosition();
  const T3DCoordinate normal = CrossProduct(SubtractPoints(p3, p1), SubtractPoints(p2, p1));
  // Positions are read back in single precision, so corners that coincide after rounding, or a
  // repeated index, give a zero normal and no triangle.
  if (VectorLength(normal) <= 1e-100) return;
  Indices.push_back(I1);
  Indices.push_back(I2);
  Indices.push_back(I3);
}

void TMavaOpenGLTriangleMesh::Mirror() {
  for (TMavaOpenGLVertex& v : Vertices) {
    v.Position[1] = -v.Position[1];
    v.Normal[1] = -v.Normal[1];
  }
  // Reflection reverses the winding, so 0 1 2 becomes 0 2 1 to keep the face normal on the same
  // side as the mirrored vertex normals.
  for (std::size_t t = 0; t + 2 < Indices.size(); t += 3) std::swap(Indices[t + 1], Indices[t + 2]);
}

void TMavaOpenGLTriangleMesh::DrawIndexed(IMavaOpenGLViewport& Viewport) const {
  if (!Indices.empty()) Viewport.DrawTriangleMesh(Vertices, Indices);
}

void TMavaOpenGLTriangleMesh::SortTriangles(const T3DCoordinate& Eye) {
  const std::int32_t triangles = TriangleCount();
  if (triangles == 0) return;
  TMavaZSortTree list;
  DistanceListSetCapacity(list, triangles);
  for (std::int32_t t = 0; t < triangles; ++t) {
    const std::size_t first = 3 * static_cast<std::size_t>(t);
    const float* a = Vertices[Indices[first]].Position;
    const float* b = Vertices[Indices[first + 1]].Position;
    const float* c = Vertices[Indices[first + 2]].Position;
    // The centroid in single precision, like the vertex records themselves.
    const float x = (a[0] + b[0] + c[0]) / 3.0f, y = (a[1] + b[1] + c[1]) / 3.0f, z = (a[2] + b[2] + c[2]) / 3.0f;
    // Tag carries the triangle's start in Indices, so triangle 2 is stored as 6.
    DistanceListAdd(list, T3DCoordinate{x, y, z}, nullptr, static_cast<std::int32_t>(first));
  }
  DistanceListSort(list, Eye);
  // Indices is overwritten in place below, so the triples must be read from a copy.
  const std::vector<std::uint32_t> old(Indices);
  std::size_t out = 0;
  for (std::int32_t k = list.Count - 1; k >= 0; --k) {
    const std::size_t first = static_cast<std::size_t>(list.Items[static_cast<std::size_t>(k)].Tag);
    Indices[out++] = old[first];
    Indices[out++] = old[first + 1];
    Indices[out++] = old[first + 2];
  }
}
