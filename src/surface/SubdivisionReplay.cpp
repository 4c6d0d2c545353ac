// The position passes of a refinement, replayed from the flat record. Every
// expression below is written exactly as in the refinement of the element
// objects (MavaSubdivisionRefine.cpp) and evaluated in the same order, so
// that both give the same bits; change one only together with the other.
#include "surface/SubdivisionReplay.h"

#include <cmath>

namespace {
constexpr double kTriangleWeight = 1.0471975511965976;  // pi / 3
constexpr double kQuadWeight = 1.5707963267948966;      // pi / 2
}  // namespace

// Each step builds the next level in Next_ and swaps it with Coordinates, so both buffers are
// reused. Accumulators hold the face sums of the level in work. They end as a copy of the limit
// positions, or as zeros when Limit is off or there are no steps.
void TSubdivisionReplay::Run() {
  std::vector<T3DCoordinate>& Cur = Coordinates;
  std::vector<T3DCoordinate>& Acc = Accumulators;
  Cur = Control;
  for (const TReplayStep& s : Steps) {
    // Old points keep their index, edge j lands at v + j and face k at v + e + k. A cube with 8
    // points, 12 edges and 6 faces gives 26 points, the first face point at 20.
    const std::int32_t v = s.VertexCount, e = s.EdgeCount(), f = s.FaceCount(), n = v + e + f;
    std::vector<T3DCoordinate>& next = Next_;
    next.resize(n);
    // The split: vertex copies, edge points, face points.
    for (std::int32_t i = 0; i < v; ++i) next[i] = Cur[i];
    for (std::int32_t j = 0; j < e; ++j) next[v + j] = MidPoint(Cur[s.EdgeEnds[2 * j]], Cur[s.EdgeEnds[2 * j + 1]]);
    for (std::int32_t k = 0; k < f; ++k) {
      T3DCoordinate c{};
      const std::int32_t b = s.FaceStarts[k], m = s.FaceStarts[k + 1] - b;
      for (std::int32_t q = 0; q < m; ++q) AddCoordinate(c, Cur[s.FaceCorners[b + q]]);
      if (m > 0) c = ScalePoint(1.0 / m, c);
      next[v + e + k] = c;
    }
    // Each new face's weighted mean, added to its points as it is made.
    Acc.assign(n, T3DCoordinate{});
    // NewFaceStarts has one entry more than there are faces and must not be empty, or the unsigned
    // subtraction wraps.
    const std::size_t faces = s.NewFaceStarts.size() - 1;
    for (std::size_t k = 0; k < faces; ++k) {
      const std::int32_t* pts = s.NewFaceCorners.data() + s.NewFaceStarts[k];
      const std::int32_t m = s.NewFaceStarts[k + 1] - s.NewFaceStarts[k];
      double x = 0, y = 0, z = 0;
      for (std::int32_t q = 0; q < m; ++q) {
        const T3DCoordinate& p = next[pts[q]];
        x += p.X;
        y += p.Y;
        z += p.Z;
      }
      // A triangle adds 3/8 of each corner to every corner, its own included. The smoothing loop
      // takes 1/8 of the own position out again, which leaves 1/4, 3/8 and 3/8, adding up to 1.
      const double w = m == 4 ? kQuadWeight * 0.25 : kTriangleWeight * 0.375;
      x *= w;
      y *= w;
      z *= w;
      for (std::int32_t q = 0; q < m; ++q) {
        T3DCoordinate& a = Acc[pts[q]];
        a.X += x;
        a.Y += y;
        a.Z += z;
      }
    }
    // Crease points read their neighbours' positions before anything moves.
    for (std::size_t k = 0; k < s.Creases.size(); ++k) {
      const std::int32_t p = s.Creases[k];
      const T3DCoordinate& c = next[p];
      if (s.CreaseKeep[k]) {
        // The Crease rule below copies Acc back, so a kept point stores its own position here,
        // over the face sums.
        Acc[p] = c;
        continue;
      }
      T3DCoordinate sum{};
      for (std::int32_t q = s.CreaseStarts[k]; q < s.CreaseStarts[k + 1]; ++q) AddCoordinate(sum, next[s.CreaseNeighbours[q]]);
      Acc[p] = T3DCoordinate{0.5 * c.X + 0.25 * sum.X, 0.5 * c.Y + 0.25 * sum.Y, 0.5 * c.Z + 0.25 * sum.Z};
    }
    for (std::int32_t i = 0; i < n; ++i) {
      const TReplayPointRule r = s.Rules[i];
      T3DCoordinate& c = next[i];
      if (r.Rule == TReplayRule::Crease) {
        c = Acc[i];
        continue;
      }
      if (r.Rule == TReplayRule::Keep) continue;
      const T3DCoordinate& acc = Acc[i];
      const int nf = r.Faces, t = r.Triangles, q = nf - t;
      // Six triangles or four quads both make w = 2 pi. A smoothed point needs at least one face,
      // since w and nf are divisors.
      const double w = t * kTriangleWeight + q * kQuadWeight;
      const double cut = t * kTriangleWeight * 0.125;
      const T3DCoordinate avg{(acc.X - cut * c.X) / w, (acc.Y - cut * c.Y) / w, (acc.Z - cut * c.Z) / w};
      double a;
      if (t == nf) {
        // Six triangles give cos(pi / 3) = 0.5, kk = 0.5 and a = 5/3 - 2/3 = 1.
        const double kk = 0.375 + 0.25 * std::cos(2.0 * M_PI / nf);
        a = 5.0 / 3.0 - (8.0 / 3.0) * kk * kk;
      } else if (q == nf) {
        a = 4.0 / nf;
      } else {
        a = 12.0 / (3.0 * q + 2.0 * t);
      }
      // With a at 1, c + (avg - c) may round to other bits than avg, so avg is taken directly.
      c = a == 1.0 ? avg : T3DCoordinate{c.X + a * (avg.X - c.X), c.Y + a * (avg.Y - c.Y), c.Z + a * (avg.Z - c.Z)};
    }
    Cur.swap(next);
  }
  const std::size_t n = Cur.size();
  Acc.assign(n, T3DCoordinate{});
  if (!Limit || Steps.empty()) return;
  // The limit pass: each face adds 4 N1 + N2 to each of its points.
  const TReplayStep& last = Steps.back();
  const std::size_t faces = last.NewFaceStarts.size() - 1;
  for (std::size_t k = 0; k < faces; ++k) {
    const std::int32_t* pts = last.NewFaceCorners.data() + last.NewFaceStarts[k];
    const std::int32_t m = last.NewFaceStarts[k + 1] - last.NewFaceStarts[k];
    // i1 and i2 run one and two corners ahead of i and wrap: in a quad, corner 3 reads corners 0
    // and 1.
    for (std::int32_t i = 0, i1 = m > 1 ? 1 : 0, i2 = m > 2 ? 2 : 0; i < m; ++i) {
      const T3DCoordinate& n1 = Cur[pts[i1]];
      const T3DCoordinate& n2 = Cur[pts[i2]];
      if (++i1 == m) i1 = 0;
      if (++i2 == m) i2 = 0;
      T3DCoordinate& acc = Acc[pts[i]];
      acc.X += 4.0 * n1.X + n2.X;
      acc.Y += 4.0 * n1.Y + n2.Y;
      acc.Z += 4.0 * n1.Z + n2.Z;
    }
  }
  for (std::size_t k = 0; k < LimitCreases.size(); ++k) {
    const std::int32_t p = LimitCreases[k], ia = LimitCreaseEnds[2 * k], ib = LimitCreaseEnds[2 * k + 1];
    const T3DCoordinate& c = Cur[p];
    if (ia < 0 || ib < 0) {
      Acc[p] = c;
      continue;
    }
    const T3DCoordinate& a = Cur[ia];
    const T3DCoordinate& b = Cur[ib];
    Acc[p] = T3DCoordinate{(4.0 * c.X + a.X + b.X) / 6.0, (4.0 * c.Y + a.Y + b.Y) / 6.0, (4.0 * c.Z + a.Z + b.Z) / 6.0};
  }
  for (std::size_t i = 0; i < n; ++i) {
    const TReplayPointRule r = LimitRules[i];
    T3DCoordinate& c = Cur[i];
    if (r.Rule == TReplayRule::Crease) {
      c = Acc[i];
      continue;
    }
    if (r.Rule == TReplayRule::Keep) {
      Acc[i] = c;
      continue;
    }
    const int nf = r.Faces;
    const double nn = double(nf) * nf, d = double(nf) * (nf + 5);
    const T3DCoordinate& a = Acc[i];
    // Each face brings 4 + 1 = 5 parts, so the weights add up to nf * nf + 5 * nf = d. With four
    // faces the point keeps 16/36 of itself.
    c = T3DCoordinate{(nn * c.X + a.X) / d, (nn * c.Y + a.Y) / d, (nn * c.Z + a.Z) / d};
    Acc[i] = c;
  }
}
