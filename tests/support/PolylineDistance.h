#pragma once
// The distance from a point to a polyline (to the point itself when the
// polyline is one point; huge when it is empty).
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/MavaBaseUnit.h"

inline double DistanceToPolyline(const T3DCoordinate& P, const std::vector<T3DCoordinate>& Q) {
  if (Q.size() == 1) return std::hypot(P.X - Q[0].X, P.Y - Q[0].Y, P.Z - Q[0].Z);
  double best = 1e300;
  for (std::size_t i = 0; i + 1 < Q.size(); ++i) {
    const T3DCoordinate a = Q[i], b = Q[i + 1];
    const double dx = b.X - a.X, dy = b.Y - a.Y, dz = b.Z - a.Z;
    const double ll = dx * dx + dy * dy + dz * dz;
    double t = ll > 0 ? ((P.X - a.X) * dx + (P.Y - a.Y) * dy + (P.Z - a.Z) * dz) / ll : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(P.X - a.X - t * dx, P.Y - a.Y - t * dy, P.Z - a.Z - t * dz));
  }
  return best;
}
