#pragma once
// Height grids over a unit lattice and the bicubic B-spline surface of their
// heights, evaluated from the basis functions: on a regular region the limit
// of the refined hull is that surface, whatever the refinement's code does.
#include <cmath>
#include <random>
#include <vector>

#include "support/HullFixtures.h"
#include "surface/MavaSubdivisionSurface.h"

namespace bsplinegrid {

// Uniform cubic B-spline basis centred on 0 (support -2..2).
inline double CubicBSpline(double t) {
  t = std::fabs(t);
  if (t < 1.0) return (4.0 - 6.0 * t * t + 3.0 * t * t * t) / 6.0;
  if (t < 2.0) return (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0;
  return 0.0;
}

// Heights of an (N+1) x (N+1) control grid with unit spacing.
struct THeightGrid {
  int N;
  std::vector<double> Z;
  double At(int i, int j) const { return Z[j * (N + 1) + i]; }
  // The bicubic B-spline surface of the grid at (u, v), in grid units.
  double Surface(double u, double v) const {
    double s = 0.0;
    for (int j = (int)std::floor(v) - 2; j <= (int)std::floor(v) + 2; ++j)
      for (int i = (int)std::floor(u) - 2; i <= (int)std::floor(u) + 2; ++i)
        if (i >= 0 && j >= 0 && i <= N && j <= N) s += At(i, j) * CubicBSpline(u - i) * CubicBSpline(v - j);
    return s;
  }
};

inline THeightGrid RandomGrid(int N, unsigned Seed) {
  std::mt19937 rng(Seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  THeightGrid g{N, {}};
  for (int k = 0; k < (N + 1) * (N + 1); ++k) g.Z.push_back(u(rng));
  return g;
}

inline void AddGrid(TMavaSubdivisionSurface& S, const THeightGrid& G) {
  const int n = G.N;
  AddQuadGrid(S, n, n, 1.0, 0.0, 0.0, [&G](double x, double y) { return G.At((int)std::lround(x), (int)std::lround(y)); });
}

}  // namespace bsplinegrid
