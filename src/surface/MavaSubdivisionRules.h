#pragma once
// The arithmetic of the refinement rules, shared by the refinement on level
// arrays (MavaSubdivisionRefine.cpp), the replay of its position passes
// (SubdivisionReplay.cpp) and the points' own rules. Every caller must get
// the same bits for the same operands, so each expression lives here once.
#include <cmath>
#include <cstdint>

#include "foundation/MavaBaseUnit.h"

namespace subdivision {

constexpr double kTriangleWeight = 1.0471975511965976;  // pi / 3
constexpr double kQuadWeight = 1.5707963267948966;      // pi / 2

// A new face's share of the averaging at each of its points: its points'
// sum times the weight of its kind (a triangle's mean 0.25 C + 0.375 (Q + R)
// is 0.375 (C + Q + R) - 0.125 C, whose last part the point rule takes off).
template <class At>
T3DCoordinate FaceShare(const std::int32_t* Points, std::int32_t Count, At&& Coordinate) {
  double x = 0, y = 0, z = 0;
  for (std::int32_t k = 0; k < Count; ++k) {
    const T3DCoordinate& p = Coordinate(Points[k]);
    x += p.X;
    y += p.Y;
    z += p.Z;
  }
  const double w = Count == 4 ? kQuadWeight * 0.25 : kTriangleWeight * 0.375;
  return T3DCoordinate{x * w, y * w, z * w};
}

inline void AddShare(T3DCoordinate& Sum, const T3DCoordinate& Share) {
  Sum.X += Share.X;
  Sum.Y += Share.Y;
  Sum.Z += Share.Z;
}

// The factor of a point whose faces are all triangles.
inline double TriangleVertexFactor(int Faces) {
  const double k = 0.375 + 0.25 * std::cos(2.0 * M_PI / Faces);
  return 5.0 / 3.0 - (8.0 / 3.0) * k * k;
}

// The share of the vertex rule that moves a point from C towards the
// weighted average of its faces.
inline double VertexFactor(int Faces, int Triangles) {
  const int quads = Faces - Triangles;
  if (Triangles == Faces) {
    // (The cosine costs more than the rest of a point's rule; the factors
    // of the usual numbers of faces are worked out once, by the same
    // expression.)
    constexpr int kKept = 32;
    static const struct TKept {
      double Factor[kKept];
      TKept() {
        for (int n = 1; n < kKept; ++n) Factor[n] = TriangleVertexFactor(n);
      }
    } kept;
    return Faces > 0 && Faces < kKept ? kept.Factor[Faces] : TriangleVertexFactor(Faces);
  }
  if (quads == Faces) return 4.0 / Faces;
  return 12.0 / (3.0 * quads + 2.0 * Triangles);
}

inline T3DCoordinate MoveTowards(const T3DCoordinate& C, const T3DCoordinate& Average, double Factor) {
  if (Factor == 1.0) return Average;
  return T3DCoordinate{C.X + Factor * (Average.X - C.X), C.Y + Factor * (Average.Y - C.Y),
                       C.Z + Factor * (Average.Z - C.Z)};
}

// A regular point's new place from the sum of its faces' shares.
inline T3DCoordinate AveragedPoint(const T3DCoordinate& C, const T3DCoordinate& Shares, int Faces, int Triangles) {
  const int q = Faces - Triangles;
  const double w = Triangles * kTriangleWeight + q * kQuadWeight;
  const double cut = Triangles * kTriangleWeight * 0.125;
  const T3DCoordinate avg{(Shares.X - cut * C.X) / w, (Shares.Y - cut * C.Y) / w, (Shares.Z - cut * C.Z) / w};
  return MoveTowards(C, avg, VertexFactor(Faces, Triangles));
}

// A crease point's new place from the sum of its neighbours along boundary
// and crease edges.
inline T3DCoordinate CreasePoint(const T3DCoordinate& C, const T3DCoordinate& Neighbours) {
  return T3DCoordinate{0.5 * C.X + 0.25 * Neighbours.X, 0.5 * C.Y + 0.25 * Neighbours.Y,
                       0.5 * C.Z + 0.25 * Neighbours.Z};
}

// A face's part of a point's limit position: 4 N1 + N2, N1 and N2 the two
// points that follow it in the face.
inline void AddLimitShare(T3DCoordinate& Sum, const T3DCoordinate& N1, const T3DCoordinate& N2) {
  Sum.X += 4.0 * N1.X + N2.X;
  Sum.Y += 4.0 * N1.Y + N2.Y;
  Sum.Z += 4.0 * N1.Z + N2.Z;
}

// A face's parts for each of its points, in the face's order. (Coordinate
// and Sum must be different arrays: a triangle's or a quad's corners are
// read once, before any sum is written.)
template <class At, class SumOf>
void AddLimitShares(const std::int32_t* Points, std::int32_t Count, At&& Coordinate, SumOf&& Sum) {
  if (Count == 4) {
    const T3DCoordinate c0 = Coordinate(Points[0]), c1 = Coordinate(Points[1]), c2 = Coordinate(Points[2]),
                        c3 = Coordinate(Points[3]);
    AddLimitShare(Sum(Points[0]), c1, c2);
    AddLimitShare(Sum(Points[1]), c2, c3);
    AddLimitShare(Sum(Points[2]), c3, c0);
    AddLimitShare(Sum(Points[3]), c0, c1);
    return;
  }
  if (Count == 3) {
    const T3DCoordinate c0 = Coordinate(Points[0]), c1 = Coordinate(Points[1]), c2 = Coordinate(Points[2]);
    AddLimitShare(Sum(Points[0]), c1, c2);
    AddLimitShare(Sum(Points[1]), c2, c0);
    AddLimitShare(Sum(Points[2]), c0, c1);
    return;
  }
  for (std::int32_t i = 0, i1 = Count > 1 ? 1 : 0, i2 = Count > 2 ? 2 : 0; i < Count; ++i) {
    const T3DCoordinate& n1 = Coordinate(Points[i1]);
    const T3DCoordinate& n2 = Coordinate(Points[i2]);
    if (++i1 == Count) i1 = 0;
    if (++i2 == Count) i2 = 0;
    AddLimitShare(Sum(Points[i]), n1, n2);
  }
}

inline T3DCoordinate LimitOfRegular(const T3DCoordinate& C, const T3DCoordinate& Shares, int Faces) {
  const double nn = double(Faces) * Faces, d = double(Faces) * (Faces + 5);
  return T3DCoordinate{(nn * C.X + Shares.X) / d, (nn * C.Y + Shares.Y) / d, (nn * C.Z + Shares.Z) / d};
}

inline T3DCoordinate LimitOfCrease(const T3DCoordinate& C, const T3DCoordinate& A, const T3DCoordinate& B) {
  return T3DCoordinate{(4.0 * C.X + A.X + B.X) / 6.0, (4.0 * C.Y + A.Y + B.Y) / 6.0, (4.0 * C.Z + A.Z + B.Z) / 6.0};
}

}  // namespace subdivision
