#pragma once
// Meshes shared by the viewport benchmarks.
#include <cmath>
#include <cstdint>

#include "drawing/MavaOpenGLMesh.h"

// A grid of N x N quads over a wavy surface, two triangles each.
inline TMavaOpenGLTriangleMesh WavyGrid(int N) {
  TMavaOpenGLTriangleMesh m;
  for (int i = 0; i <= N; ++i)
    for (int j = 0; j <= N; ++j) {
      const double x = 10.0 * i / N, y = 10.0 * j / N;
      m.AddVertex({x, y, std::sin(x) * std::cos(y)}, {0, 0, 1});
    }
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      const std::uint32_t a = i * (N + 1) + j, b = a + N + 1;
      m.AddTriangle(a, b, b + 1);
      m.AddTriangle(a, b + 1, a + 1);
    }
  return m;
}
