/*
 * Collects vertices and index triples for a triangle mesh and can reorder the triangles from far
 * to near. AddVertex returns the index that AddTriangle expects, so vertices come first. Sorting
 * rearranges the indices and leaves the vertices in place.
 */
#include "viewports/MavaOpenGLMesh.h"

#include <algorithm>
#include <cmath>
#include <numeric>

std::uint32_t TMavaOpenGLTriangleMesh::AddVertex(const T3DCoordinate& Position, const T3DCoordinate& Normal) {
  TMavaOpenGLVertex v;
  v.SetPosition(Position.X, Position.Y, Position.Z);
  v.Normal[0] = static_cast<float>(Normal.X);
  v.Normal[1] = static_cast<float>(Normal.Y);
  v.Normal[2] = static_cast<float>(Normal.Z);
  Vertices.push_back(v);
  return static_cast<std::uint32_t>(Vertices.size() - 1);
}

void TMavaOpenGLTriangleMesh::AddTriangle(std::uint32_t I1, std::uint32_t I2, std::uint32_t I3) {
  const T3DCoordinate a = Vertices[I1].GetPosition(), b = Vertices[I2].GetPosition(), c = Vertices[I3].GetPosition();
  const double ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z;
  const double vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  // The cross product's length is twice the area, so triangles with coinciding or collinear
  // corners are dropped; their vertices remain.
  if (std::sqrt(nx * nx + ny * ny + nz * nz) <= 1e-100) return;
  Indices.push_back(I1);
  Indices.push_back(I2);
  Indices.push_back(I3);
}

void TMavaOpenGLTriangleMesh::SortTriangles(const T3DCoordinate& Eye) {
  const int n = TriangleCount();
  std::vector<double> distance(n);
  for (int t = 0; t < n; ++t) {
    T3DCoordinate c{};
    for (int k = 0; k < 3; ++k) AddCoordinate(c, Vertices[Indices[3 * t + k]].GetPosition());
    ScaleCoordinate(c, 1.0 / 3.0);
    // Squared distances from the centroid order the triangles like true distances, without a root.
    distance[t] = SquaredDistance3D(c, Eye);
  }
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Farthest first; ties keep their earlier order. The result holds for this Eye, so a moved eye
  // needs a new sort.
  std::stable_sort(order.begin(), order.end(), [&](int A, int B) { return distance[A] > distance[B]; });
  std::vector<std::uint32_t> sorted;
  sorted.reserve(Indices.size());
  for (int t : order)
    for (int k = 0; k < 3; ++k) sorted.push_back(Indices[3 * t + k]);
  Indices.swap(sorted);
}
