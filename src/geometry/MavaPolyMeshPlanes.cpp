// Volume, centre and wetted area of a built polygon mesh below many parallel
// planes in one go: hydrostatic tables of drafts and tank sounding tables.
// A table with areas at a normal met for the first time buckets the faces by
// the given planes in one pass; otherwise the faces are sorted along the
// normal with prefix sums of their plane-independent terms (see
// MavaPolyMeshPlanes.h), so that a plane costs a binary search, the clipping
// of the faces it cuts and a few products.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <type_traits>

#include "foundation/MavaPlaneSections.h"
#include "geometry/MavaPolyMesh.h"

namespace {

constexpr double PlaneTolerance = 1e-5;

// Adds the terms of one face (fan triangles P0, P(k-1), P(k)) about R to T.
void AddFaceTerms(TMavaFaceTerms& T, const T3DCoordinate* Points, const std::int32_t* C, int N,
                  const T3DCoordinate& R) {
  const T3DCoordinate& p0 = Points[C[0]];
  const double ax = p0.X - R.X, ay = p0.Y - R.Y, az = p0.Z - R.Z;
  for (int k = 2; k < N; ++k) {
    const T3DCoordinate& p1 = Points[C[k - 1]];
    const T3DCoordinate& p2 = Points[C[k]];
    const double bx = p1.X - R.X, by = p1.Y - R.Y, bz = p1.Z - R.Z;
    const double cx = p2.X - R.X, cy = p2.Y - R.Y, cz = p2.Z - R.Z;
    const double d = MavaTetraDet(p0, p1, p2, R);
    const double s[3] = {ax + bx + cx, ay + by + cy, az + bz + cz};
    const double ux = bx - ax, uy = by - ay, uz = bz - az, vx = cx - ax, vy = cy - ay, vz = cz - az;
    const double n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    const double area = TriangleArea(p0, p1, p2);
    T.Det += d;
    T.Area += area;
    T.AbsDet += std::fabs(d);
    T.AbsN += std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]);
    for (int i = 0; i < 3; ++i) {
      T.DetS[i] += d * s[i];
      T.N[i] += n[i];
      T.AreaS[i] += area * s[i];
      for (int j = 0; j < 3; ++j) T.SN[i][j] += s[i] * n[j];
    }
  }
}

TMavaFaceTerms FaceTerms(const T3DCoordinate* Points, const std::int32_t* C, int N, const T3DCoordinate& R) {
  TMavaFaceTerms t;
  AddFaceTerms(t, Points, C, N, R);
  return t;
}

// What makes one plane's row on the one-pass road: the faces wholly below
// it and the clipped parts of the faces it cuts, both about O (the origin
// projected on the plane), and the wetted area with its first moments.
struct TPlaneSums {
  TMavaTetraSum Below, Cut;
  double Area = 0.0;
  T3DCoordinate AreaSum;
  bool Small = false;  // summed about O directly
};

// The faces wholly below from their plane-independent terms P about R;
// returns the size of the terms they were made of (see the small parts in
// ParallelPlaneRows).
double AddTermsBelow(const TMavaFaceTerms& P, const T3DCoordinate& R, TPlaneSums& S) {
  const T3DCoordinate& o = S.Below.O;
  const double w[3] = {o.X - R.X, o.Y - R.Y, o.Z - R.Z};
  S.Below.Det = P.Det - (w[0] * P.N[0] + w[1] * P.N[1] + w[2] * P.N[2]);
  double centre[3];
  for (int i = 0; i < 3; ++i)
    centre[i] = 0.25 * (P.DetS[i] - (P.SN[i][0] * w[0] + P.SN[i][1] * w[1] + P.SN[i][2] * w[2]) - 3.0 * w[i] * S.Below.Det);
  S.Below.Centre = {centre[0], centre[1], centre[2]};
  S.Area += P.Area;
  S.AreaSum.X += P.AreaS[0] / 3.0 + P.Area * R.X;
  S.AreaSum.Y += P.AreaS[1] / 3.0 + P.Area * R.Y;
  S.AreaSum.Z += P.AreaS[2] / 3.0 + P.Area * R.Z;
  return P.AbsDet + (std::fabs(w[0]) + std::fabs(w[1]) + std::fabs(w[2])) * P.AbsN;
}

// Adds the part of face C[0..N) where Height(i) + D is within the tolerance.
template <class THeight>
void ClipInto(const T3DCoordinate* Points, const std::int32_t* C, int N, double D, THeight&& Height,
              std::vector<T3DCoordinate>& Ring, TPlaneSums& S) {
  MavaClipFaceBelow(Points, C, N, PlaneTolerance, [&](int i) { return Height(C[i]) + D; }, Ring);
  for (std::size_t l = 2; l < Ring.size(); ++l) {
    S.Cut.Add(Ring[0], Ring[l - 1], Ring[l]);
    const double a = TriangleArea(Ring[0], Ring[l - 1], Ring[l]);
    S.Area += a;
    const double s = a / 3.0;
    S.AreaSum.X += (Ring[0].X + Ring[l - 1].X + Ring[l].X) * s;
    S.AreaSum.Y += (Ring[0].Y + Ring[l - 1].Y + Ring[l].Y) * s;
    S.AreaSum.Z += (Ring[0].Z + Ring[l - 1].Z + Ring[l].Z) * s;
  }
}

// A face's sort key: its highest corner as bits that order like the doubles
// (zeros of either sign alike), and the face.
struct TSortKey {
  std::uint64_t Bits;
  std::int32_t Face;
};

std::uint64_t OrderedBits(double H) {
  if (H == 0.0) H = 0.0;
  std::uint64_t b;
  std::memcpy(&b, &H, sizeof b);
  return (b >> 63) ? ~b : b | (std::uint64_t{1} << 63);
}

// The height back from its bits (zeros come back as +0).
double HeightOfBits(std::uint64_t B) {
  B = (B >> 63) ? B & ~(std::uint64_t{1} << 63) : ~B;
  double h;
  std::memcpy(&h, &B, sizeof h);
  return h;
}

// Stable least-significant-digit radix sort by Bits, 16 bits a pass.
void RadixSort(std::vector<TSortKey>& Keys, std::vector<TSortKey>& Scratch) {
  Scratch.resize(Keys.size());
  std::vector<std::uint32_t> count(65536);
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(count.begin(), count.end(), 0u);
    for (const TSortKey& k : Keys) ++count[(k.Bits >> shift) & 0xFFFF];
    if (count[(Keys.empty() ? 0 : Keys[0].Bits >> shift) & 0xFFFF] == Keys.size()) continue;  // one digit: nothing moves
    std::uint32_t sum = 0;
    for (std::uint32_t& c : count) {
      const std::uint32_t n = c;
      c = sum;
      sum += n;
    }
    for (const TSortKey& k : Keys) Scratch[count[(k.Bits >> shift) & 0xFFFF]++] = k;
    Keys.swap(Scratch);
  }
}

// Stable sort of keys (face << 32 | row) by the face, 11 bits a pass and no
// more passes than the largest face needs.
void SortByFace(std::vector<std::uint64_t>& Keys, std::vector<std::uint64_t>& Scratch) {
  std::uint64_t top = 0;
  for (const std::uint64_t k : Keys) top = std::max(top, k >> 32);
  Scratch.resize(Keys.size());
  for (int shift = 32; shift < 64 && (top >> (shift - 32)) != 0; shift += 11) {
    std::array<std::uint32_t, 2048> count{};
    for (const std::uint64_t k : Keys) ++count[(k >> shift) & 0x7FF];
    std::uint32_t sum = 0;
    for (std::uint32_t& c : count) {
      const std::uint32_t n = c;
      c = sum;
      sum += n;
    }
    for (const std::uint64_t k : Keys) Scratch[count[(k >> shift) & 0x7FF]++] = k;
    Keys.swap(Scratch);
  }
}

// --- Cut table ---------------------------------------------------------------

// A point that moves with the level: X(m + t) = A + t B.
struct TMovingPoint {
  double A[3], B[3];
};

void CrossProduct(const double* U, const double* V, double* W) {
  W[0] = U[1] * V[2] - U[2] * V[1];
  W[1] = U[2] * V[0] - U[0] * V[2];
  W[2] = U[0] * V[1] - U[1] * V[0];
}

double Dot(const double* U, const double* V) { return U[0] * V[0] + U[1] * V[1] + U[2] * V[2]; }

// Adds the tetrahedron of O and the fan triangle (Q0, Q1, Q2), all points
// given relative to O, as polynomials in t.
void AddMovingTetra(const TMovingPoint& Q0, const TMovingPoint& Q1, const TMovingPoint& Q2, TMavaCutTerms& T) {
  double aa[3], ba[3], ab[3], bb[3];
  CrossProduct(Q1.A, Q2.A, aa);
  CrossProduct(Q1.B, Q2.A, ba);
  CrossProduct(Q1.A, Q2.B, ab);
  CrossProduct(Q1.B, Q2.B, bb);
  const double mixed[3] = {ba[0] + ab[0], ba[1] + ab[1], ba[2] + ab[2]};
  const double c[4] = {Dot(Q0.A, aa), Dot(Q0.B, aa) + Dot(Q0.A, mixed), Dot(Q0.A, bb) + Dot(Q0.B, mixed),
                       Dot(Q0.B, bb)};
  for (int k = 0; k < 4; ++k) T.Det[k] += c[k];
  for (int i = 0; i < 3; ++i) {
    const double sa = 0.25 * (Q0.A[i] + Q1.A[i] + Q2.A[i]), sb = 0.25 * (Q0.B[i] + Q1.B[i] + Q2.B[i]);
    T.Centre[i][0] += c[0] * sa;
    for (int k = 1; k < 4; ++k) T.Centre[i][k] += c[k] * sa + c[k - 1] * sb;
    T.Centre[i][4] += c[3] * sb;
  }
}

// Adds Sign p(t + Delta) to Into: p, kept about one centre, rewritten about
// a centre Delta further up.
void AddShifted(const TMavaCutTerms& P, double Delta, double Sign, TMavaCutTerms& Into) {
  const double d1 = Delta, d2 = Delta * Delta, d3 = d2 * Delta, d4 = d3 * Delta;
  const double* a = P.Det;
  Into.Det[0] += Sign * (a[0] + d1 * a[1] + d2 * a[2] + d3 * a[3]);
  Into.Det[1] += Sign * (a[1] + 2.0 * d1 * a[2] + 3.0 * d2 * a[3]);
  Into.Det[2] += Sign * (a[2] + 3.0 * d1 * a[3]);
  Into.Det[3] += Sign * a[3];
  for (int i = 0; i < 3; ++i) {
    const double* b = P.Centre[i];
    double* q = Into.Centre[i];
    q[0] += Sign * (b[0] + d1 * b[1] + d2 * b[2] + d3 * b[3] + d4 * b[4]);
    q[1] += Sign * (b[1] + 2.0 * d1 * b[2] + 3.0 * d2 * b[3] + 4.0 * d3 * b[4]);
    q[2] += Sign * (b[2] + 3.0 * d1 * b[3] + 6.0 * d2 * b[4]);
    q[3] += Sign * (b[3] + 4.0 * d1 * b[4]);
    q[4] += Sign * b[4];
  }
}

// A face's piece: the levels Lo < u <= Hi and its terms about Middle.
struct TCutPiece {
  double Lo, Hi, Middle;
  TMavaCutTerms Terms;
};

double SegmentLow(const TMavaCutTable& T, std::int32_t S) { return T.First + S * T.Step; }

// A level within the tolerance of a corner keeps the corner unclipped; the
// margin covers the rounding of height + D against the limits.
double CornerReach(double Scale) { return PlaneTolerance + 1e-9 * (1.0 + Scale); }

void BuildCutTable(TMavaPlaneTable& Table, const TMavaCoordinateArray& Points, const std::vector<std::int32_t>& Start,
                   const std::vector<std::int32_t>& Corners) {
  // The arrays are kept from the last normal (a new heel makes a table of
  // about the same size), so they are cleared, not dropped. No segments
  // means no pieces: the rows clip.
  TMavaCutTable& cut = Table.Cut;
  cut.Valid = false;
  cut.Short.clear();
  cut.Long.clear();
  cut.ShortReach = cut.LongReach = 0.0;
  const std::size_t m = Table.Order.size();
  const double norm = Table.A * Table.A + Table.B * Table.B + Table.C * Table.C;
  if (m == 0 || norm == 0.0) {
    cut.Segments = 0;
    cut.Valid = true;
    return;
  }
  // O(u) = u nu: the origin projected on the plane of level u.
  const double nu[3] = {Table.A / norm, Table.B / norm, Table.C / norm};
  double lowest = Table.Low[0];
  for (const double l : Table.Low) lowest = std::min(lowest, l);
  const double highest = Table.High[m - 1];
  const double reach = CornerReach(std::max(std::fabs(lowest), std::fabs(highest)));
  cut.First = lowest - 2.0 * reach;
  const double last = highest + 2.0 * reach;
  // Segments of a quarter of the mean face height, so that a face spans
  // some four of them (each adds its piece there once).
  double extents = 0.0;
  std::size_t tall = 0;
  for (std::size_t k = 0; k < m; ++k)
    if (Table.High[k] - Table.Low[k] > 2.0 * reach) {
      extents += Table.High[k] - Table.Low[k];
      ++tall;
    }
  const double range = last - cut.First;
  double step = tall > 0 ? extents / static_cast<double>(tall) / 4.0 : range;
  if (!std::isfinite(range) || !std::isfinite(step)) {  // points at infinity or not numbers
    cut.Segments = 0;
    cut.Valid = true;
    return;
  }
  step = std::clamp(step, range / 65536.0, range);
  cut.Step = step;
  cut.Segments = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(range / step)));
  while (SegmentLow(cut, cut.Segments) < last) ++cut.Segments;
  const std::size_t segments = static_cast<std::size_t>(cut.Segments);
  cut.Centres.resize(segments);
  for (std::int32_t s = 0; s < cut.Segments; ++s) cut.Centres[s] = SegmentLow(cut, s) + 0.5 * step;
  // A piece whose cut corners move faster than this loses digits when its
  // polynomial is moved to a segment centre; its levels clip the face.
  const double steepEnough = 0.25 * step;

  std::vector<TCutPiece> pieces;
  pieces.reserve(m + m / 4);
  std::vector<double> sorted;
  std::vector<std::uint8_t> below;
  std::vector<TMovingPoint> ring;
  for (std::size_t k = 0; k < m; ++k) {
    const std::int32_t f = Table.Order[k];
    const std::int32_t* c = Corners.data() + Start[f];
    const int n = Start[f + 1] - Start[f];
    sorted.resize(static_cast<std::size_t>(n));
    below.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) sorted[i] = Table.Heights[c[i]];
    for (int i = 1; i < n; ++i)  // few corners: insertion
      for (int j = i; j > 0 && sorted[j] < sorted[j - 1]; --j) std::swap(sorted[j], sorted[j - 1]);
    double directFrom = sorted.front() - reach;
    auto direct = [&](double Lo, double Hi) {
      if (Hi > Lo) (Hi - Lo <= 8.0 * reach ? cut.Short : cut.Long).push_back({Lo, Hi, static_cast<std::int32_t>(k)});
    };
    for (int j = 0; j + 1 < n; ++j) {
      const double lo = sorted[j] + reach, hi = sorted[j + 1] - reach;
      if (!(hi > lo)) continue;  // corners within the tolerance of each other
      const double split = 0.5 * (sorted[j] + sorted[j + 1]);
      for (int i = 0; i < n; ++i) below[i] = Table.Heights[c[i]] < split;
      double steepest = std::numeric_limits<double>::infinity();
      for (int i = 0, prev = n - 1; i < n; prev = i++)
        if (below[prev] != below[i]) steepest = std::min(steepest, std::fabs(Table.Heights[c[i]] - Table.Heights[c[prev]]));
      if (steepest < steepEnough) continue;  // left to the clip
      // The ring as MavaClipFaceBelow makes it: a crossing, then the kept corner.
      const double middle = 0.5 * (lo + hi);
      const double o[3] = {middle * nu[0], middle * nu[1], middle * nu[2]};
      ring.clear();
      for (int i = 0, prev = n - 1; i < n; prev = i++) {
        const T3DCoordinate& a = Points[c[prev]];
        const T3DCoordinate& b = Points[c[i]];
        if (below[prev] != below[i]) {
          const double ha = Table.Heights[c[prev]], hb = Table.Heights[c[i]];
          const double rate = 1.0 / (hb - ha), s = (middle - ha) * rate;
          const double d[3] = {b.X - a.X, b.Y - a.Y, b.Z - a.Z};
          ring.push_back({{a.X + d[0] * s - o[0], a.Y + d[1] * s - o[1], a.Z + d[2] * s - o[2]},
                          {d[0] * rate - nu[0], d[1] * rate - nu[1], d[2] * rate - nu[2]}});
        }
        if (below[i]) ring.push_back({{b.X - o[0], b.Y - o[1], b.Z - o[2]}, {-nu[0], -nu[1], -nu[2]}});
      }
      TCutPiece& piece = pieces.emplace_back();
      piece.Lo = lo;
      piece.Hi = hi;
      piece.Middle = middle;
      piece.Terms = TMavaCutTerms{};
      for (std::size_t l = 2; l < ring.size(); ++l) AddMovingTetra(ring[0], ring[l - 1], ring[l], piece.Terms);
      direct(directFrom, lo);
      directFrom = hi;
    }
    direct(directFrom, sorted.back() + reach);
  }

  // The events (a piece's start and end) in order of height, which is
  // segment by segment.
  std::vector<TSortKey> keys, scratch;
  keys.resize(2 * pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    keys[2 * i] = {OrderedBits(pieces[i].Lo), static_cast<std::int32_t>(2 * i)};
    keys[2 * i + 1] = {OrderedBits(pieces[i].Hi), static_cast<std::int32_t>(2 * i + 1)};
  }
  RadixSort(keys, scratch);
  cut.Events.resize(keys.size());
  cut.EventStart.assign(segments + 1, 0);
  {
    std::int32_t s = 0;
    for (std::size_t e = 0; e < keys.size(); ++e) {
      const double at = HeightOfBits(keys[e].Bits);
      cut.Events[e] = at;
      while (s + 1 < cut.Segments && SegmentLow(cut, s + 1) < at) cut.EventStart[static_cast<std::size_t>(++s)] = static_cast<std::int32_t>(e);
    }
    while (s < cut.Segments) cut.EventStart[static_cast<std::size_t>(++s)] = static_cast<std::int32_t>(keys.size());
  }
  // Each segment's first sum is the pieces spanning its lower end; then the
  // running sum after each event.
  cut.Sums.resize(keys.size() + segments);
  for (std::int32_t s = 0; s < cut.Segments; ++s) cut.Sums[static_cast<std::size_t>(cut.EventStart[s] + s)] = TMavaCutTerms{};
  for (const TCutPiece& p : pieces)
    for (std::int32_t s = cut.SegmentOf(p.Lo) + 1, e = cut.SegmentOf(p.Hi); s <= e; ++s)
      AddShifted(p.Terms, cut.Centres[s] - p.Middle, 1.0, cut.Sums[static_cast<std::size_t>(cut.EventStart[s] + s)]);
  for (std::int32_t s = 0; s < cut.Segments; ++s) {
    std::size_t slot = static_cast<std::size_t>(cut.EventStart[s] + s);
    for (std::int32_t e = cut.EventStart[s]; e < cut.EventStart[s + 1]; ++e, ++slot) {
      const std::size_t i = static_cast<std::size_t>(keys[static_cast<std::size_t>(e)].Face);
      cut.Sums[slot + 1] = cut.Sums[slot];
      AddShifted(pieces[i / 2].Terms, cut.Centres[s] - pieces[i / 2].Middle, i % 2 == 0 ? 1.0 : -1.0, cut.Sums[slot + 1]);
    }
  }
  // The faces to clip, by the lower end of their interval.
  std::vector<TMavaCutTable::TDirect> sortedDirect;
  for (auto* list : {&cut.Short, &cut.Long}) {
    keys.resize(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) keys[i] = {OrderedBits((*list)[i].Lo), static_cast<std::int32_t>(i)};
    RadixSort(keys, scratch);
    sortedDirect.resize(list->size());
    double longest = 0.0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      sortedDirect[i] = (*list)[static_cast<std::size_t>(keys[i].Face)];
      longest = std::max(longest, sortedDirect[i].Hi - sortedDirect[i].Lo);
    }
    list->swap(sortedDirect);
    (list == &cut.Short ? cut.ShortReach : cut.LongReach) = longest;
  }
  cut.Valid = true;
}

// --- Soundings at a new normal -----------------------------------------------

// A point of a face's part below the level u = c + t, in the plane's own
// frame about O(u): X and Y along two directions within the plane, Z the
// height above the level (h - u, not divided by the normal's length). A
// kept corner has fixed X and Y and Z = Z0 - t; a crossing moves X and Y
// linearly with t and lies in the level (Z = 0), so most products of the
// tetrahedra vanish.
struct TRingPoint {
  double X0, X1, Y0, Y1, Z0, Z1;
};

// A face's corners in the planes' frame (height H, X and Y within the
// planes) and its edges (edge i from corner i - 1 to corner i): the rate
// 1 / (H[i] - H[i - 1]) and the motion of X and Y per unit of level.
struct TFaceFrame {
  std::vector<double> H, X, Y, Rate, MoveX, MoveY;
  void Size(std::size_t N) {
    if (H.size() >= N) return;
    for (std::vector<double>* v : {&H, &X, &Y, &Rate, &MoveX, &MoveY}) v->resize(N);
  }
};
// The same on the stack for the faces of a few corners (nearly all): the
// compiler then knows that writing it changes none of the mesh's arrays,
// and keeps a quad's corners in registers.
template <int Capacity>
struct TSmallFaceFrame {
  double H[Capacity], X[Capacity], Y[Capacity], Rate[Capacity], MoveX[Capacity], MoveY[Capacity];
};

// The ring of the part below a level between two corner heights, as
// MavaClipFaceBelow makes it (a crossing, then the kept corner), about the
// level Centre: Below[i] tells the corners below.
template <class TFrame>
int PlaneRing(const TFrame& F, int N, const std::uint8_t* Below, double Centre, TRingPoint* Ring) {
  int k = 0;
  for (int i = 0, prev = N - 1; i < N; prev = i++) {
    if (Below[prev] != Below[i]) {
      const double s = (Centre - F.H[prev]) * F.Rate[i];
      Ring[k++] = {F.X[prev] + (F.X[i] - F.X[prev]) * s, F.MoveX[i], F.Y[prev] + (F.Y[i] - F.Y[prev]) * s, F.MoveY[i],
                   0.0, 0.0};
    }
    if (Below[i]) Ring[k++] = {F.X[i], 0.0, F.Y[i], 0.0, F.H[i] - Centre, -1.0};
  }
  return k;
}

// The fan of the ring from its first point at t = 0: the tetrahedra's
// determinant and det-weighted centre sums (Z as in the ring).
void AddRingValue(const TRingPoint* R, int K, double* Sum) {
  const TRingPoint& p = R[0];
  for (int l = 2; l < K; ++l) {
    const TRingPoint &q = R[l - 1], &r = R[l];
    const double d = p.Z0 * (q.X0 * r.Y0 - r.X0 * q.Y0) + q.Z0 * (r.X0 * p.Y0 - p.X0 * r.Y0) +
                     r.Z0 * (p.X0 * q.Y0 - q.X0 * p.Y0);
    const double w = 0.25 * d;
    Sum[0] += d;
    Sum[1] += w * (p.X0 + q.X0 + r.X0);
    Sum[2] += w * (p.Y0 + q.Y0 + r.Y0);
    Sum[3] += w * (p.Z0 + q.Z0 + r.Z0);
  }
}

// The same as polynomials in t. Only a kept corner has a height, so a
// crossing adds no term of its own to a determinant.
void AddRingTerms(const TRingPoint* R, int K, TMavaCutTerms& T) {
  const TRingPoint& p = R[0];
  for (int l = 2; l < K; ++l) {
    const TRingPoint &q = R[l - 1], &r = R[l];
    double d[4] = {0.0, 0.0, 0.0, 0.0};
    // Z's height (Z0 - t) times a.X b.Y - b.X a.Y.
    const auto term = [&d](const TRingPoint& z, const TRingPoint& a, const TRingPoint& b) {
      if (z.Z1 == 0.0) return;
      const double c0 = a.X0 * b.Y0 - b.X0 * a.Y0;
      const double c1 = a.X0 * b.Y1 + a.X1 * b.Y0 - b.X0 * a.Y1 - b.X1 * a.Y0;
      const double c2 = a.X1 * b.Y1 - b.X1 * a.Y1;
      d[0] += z.Z0 * c0;
      d[1] += z.Z0 * c1 - c0;
      d[2] += z.Z0 * c2 - c1;
      d[3] -= c2;
    };
    term(p, q, r);
    term(q, r, p);
    term(r, p, q);
    const double s[3][2] = {{0.25 * (p.X0 + q.X0 + r.X0), 0.25 * (p.X1 + q.X1 + r.X1)},
                            {0.25 * (p.Y0 + q.Y0 + r.Y0), 0.25 * (p.Y1 + q.Y1 + r.Y1)},
                            {0.25 * (p.Z0 + q.Z0 + r.Z0), 0.25 * (p.Z1 + q.Z1 + r.Z1)}};
    for (int k = 0; k < 4; ++k) T.Det[k] += d[k];
    for (int i = 0; i < 3; ++i) {
      double* e = T.Centre[i];
      e[0] += d[0] * s[i][0];
      for (int k = 1; k < 4; ++k) e[k] += d[k] * s[i][0] + d[k - 1] * s[i][1];
      e[4] += d[3] * s[i][1];
    }
  }
}

// The plane-independent sums of faces for soundings, in the planes' frame
// (X, Y within the planes, H the height, not divided by the normal's
// length) about a point R on the line of the levels' apexes O(u), so that
// O - R runs along the normal and half the sums of TMavaFaceTerms vanish:
// the determinants about R, the normals' H components, both times the
// corner sums S, and their sizes (see the small parts).
struct TFrameFaceTerms {
  double Det = 0.0, Nz = 0.0, DetS[3] = {}, NzS[3] = {}, AbsDet = 0.0, AbsNz = 0.0;
  void Add(const TFrameFaceTerms& T) {
    Det += T.Det;
    Nz += T.Nz;
    AbsDet += T.AbsDet;
    AbsNz += T.AbsNz;
    for (int i = 0; i < 3; ++i) {
      DetS[i] += T.DetS[i];
      NzS[i] += T.NzS[i];
    }
  }
};

// Adds the fan triangles P0, P(k-1), P(k) of face C[0..N), H taken from
// the reference height HR.
void AddFrameFaceTerms(TFrameFaceTerms& T, const double* X, const double* Y, const double* H, const std::int32_t* C,
                       int N, double HR) {
  const double x0 = X[C[0]], y0 = Y[C[0]], h0 = H[C[0]] - HR;
  double x1 = X[C[1]], y1 = Y[C[1]], h1 = H[C[1]] - HR;
  for (int k = 2; k < N; ++k) {
    const double x2 = X[C[k]], y2 = Y[C[k]], h2 = H[C[k]] - HR;
    const double d = x0 * (y1 * h2 - h1 * y2) + y0 * (h1 * x2 - x1 * h2) + h0 * (x1 * y2 - y1 * x2);
    const double nz = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
    const double sum[3] = {x0 + x1 + x2, y0 + y1 + y2, h0 + h1 + h2};
    T.Det += d;
    T.Nz += nz;
    T.AbsDet += std::fabs(d);
    T.AbsNz += std::fabs(nz);
    for (int i = 0; i < 3; ++i) {
      T.DetS[i] += d * sum[i];
      T.NzS[i] += nz * sum[i];
    }
    x1 = x2, y1 = y2, h1 = h2;
  }
}

// Adds Sign p(t) to Into, both about the same centre.
void AddTerms(const TMavaCutTerms& P, double Sign, TMavaCutTerms& Into) {
  for (int k = 0; k < 4; ++k) Into.Det[k] += Sign * P.Det[k];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 5; ++k) Into.Centre[i][k] += Sign * P.Centre[i][k];
}

// A triangle's part below the level u between two of its corner heights,
// in closed form (a triangle is flat, so the part is a triangle similar to
// a corner one, or the whole less such a triangle): its determinant about
// O(u) and det-weighted centre sums (frame as in TRingPoint), as
// polynomials in s = Sign (u - End), End the interval's own end: the low
// corner for the lower interval, the top corner for the upper one. Written
// about its own end each interval's coefficients are bounded by what the
// interval holds, however level its edges.
struct TTrianglePiece {
  double End, Sign;
  double Det[4], Centre[3][5];
};

// The corners in the planes' frame (X, Y within them, H the height),
// ordered by height (L lowest, T highest), and the face's normal in that
// frame in the face's own order.
struct TFrameTriangle {
  double X[3], Y[3], H[3];  // L, M, T
  double N[3];
};

// Lower interval (H[0], H[1]): the part is the corner triangle at L scaled
// by t = u - H[0] (area t^2 / ((H1 - H0)(H2 - H0)) of the whole); its apex
// distance follows the face's plane.
void LowerTrianglePiece(const TFrameTriangle& F, TTrianglePiece& P) {
  const double r1 = 1.0 / (F.H[1] - F.H[0]), r2 = 1.0 / (F.H[2] - F.H[0]);
  const double kappa = r1 * r2;
  const double g = F.N[0] * F.X[0] + F.N[1] * F.Y[0];
  const double d2 = kappa * g, d3 = -kappa * F.N[2];
  const double sx = ((F.X[1] - F.X[0]) * r1 + (F.X[2] - F.X[0]) * r2) / 3.0;
  const double sy = ((F.Y[1] - F.Y[0]) * r1 + (F.Y[2] - F.Y[0]) * r2) / 3.0;
  P.End = F.H[0];
  P.Sign = 1.0;
  P.Det[0] = P.Det[1] = 0.0;
  P.Det[2] = d2;
  P.Det[3] = d3;
  const double x = F.X[0], y = F.Y[0];
  P.Centre[0][0] = P.Centre[0][1] = 0.0;
  P.Centre[0][2] = 0.75 * d2 * x;
  P.Centre[0][3] = 0.75 * (d2 * sx + d3 * x);
  P.Centre[0][4] = 0.75 * d3 * sx;
  P.Centre[1][0] = P.Centre[1][1] = 0.0;
  P.Centre[1][2] = 0.75 * d2 * y;
  P.Centre[1][3] = 0.75 * (d2 * sy + d3 * y);
  P.Centre[1][4] = 0.75 * d3 * sy;
  // The centroid's height is -t/3.
  P.Centre[2][0] = P.Centre[2][1] = P.Centre[2][2] = 0.0;
  P.Centre[2][3] = -0.25 * d2;
  P.Centre[2][4] = -0.25 * d3;
}

// Upper interval (H[1], H[2]): the whole triangle less the corner triangle
// at T scaled by tau = H[2] - u.
void UpperTrianglePiece(const TFrameTriangle& F, TTrianglePiece& P) {
  const double r1 = 1.0 / (F.H[2] - F.H[1]), r2 = 1.0 / (F.H[2] - F.H[0]);
  const double kappa = r1 * r2;
  const double g = F.N[0] * F.X[2] + F.N[1] * F.Y[2], nz = F.N[2];
  const double sx = ((F.X[1] - F.X[2]) * r1 + (F.X[0] - F.X[2]) * r2) / 3.0;
  const double sy = ((F.Y[1] - F.Y[2]) * r1 + (F.Y[0] - F.Y[2]) * r2) / 3.0;
  // The whole triangle's centroid, its height about the level as zb + tau.
  const double xb = (F.X[0] + F.X[1] + F.X[2]) / 3.0, yb = (F.Y[0] + F.Y[1] + F.Y[2]) / 3.0;
  const double zb = ((F.H[0] - F.H[2]) + (F.H[1] - F.H[2])) / 3.0;
  P.End = F.H[2];
  P.Sign = -1.0;
  P.Det[0] = g;
  P.Det[1] = nz;
  P.Det[2] = -kappa * g;
  P.Det[3] = -kappa * nz;
  const double x = F.X[2], y = F.Y[2];
  P.Centre[0][0] = 0.75 * g * xb;
  P.Centre[0][1] = 0.75 * nz * xb;
  P.Centre[0][2] = -0.75 * kappa * g * x;
  P.Centre[0][3] = -0.75 * kappa * (g * sx + nz * x);
  P.Centre[0][4] = -0.75 * kappa * nz * sx;
  P.Centre[1][0] = 0.75 * g * yb;
  P.Centre[1][1] = 0.75 * nz * yb;
  P.Centre[1][2] = -0.75 * kappa * g * y;
  P.Centre[1][3] = -0.75 * kappa * (g * sy + nz * y);
  P.Centre[1][4] = -0.75 * kappa * nz * sy;
  // The corner triangle's centroid lies tau / 3 above the level.
  P.Centre[2][0] = 0.75 * g * zb;
  P.Centre[2][1] = 0.75 * (g + nz * zb);
  P.Centre[2][2] = 0.75 * nz;
  P.Centre[2][3] = -0.25 * kappa * g;
  P.Centre[2][4] = -0.25 * kappa * nz;
}

// The piece's value at level U, added to Sum (det, then the centre sums).
void AddTrianglePieceValue(const TTrianglePiece& P, double U, double* Sum) {
  const double s = P.Sign * (U - P.End);
  Sum[0] += ((P.Det[3] * s + P.Det[2]) * s + P.Det[1]) * s + P.Det[0];
  for (int i = 0; i < 3; ++i) {
    const double* e = P.Centre[i];
    Sum[1 + i] += (((e[4] * s + e[3]) * s + e[2]) * s + e[1]) * s + e[0];
  }
}

// The piece as polynomials in t = u - Centre.
void TrianglePieceAbout(const TTrianglePiece& P, double Centre, TMavaCutTerms& Into) {
  // s = s0 + Sign_p t: the Taylor coefficients at s0, odd ones turned by the
  // piece's direction.
  const double s0 = P.Sign * (Centre - P.End), o = P.Sign;
  const double d1 = s0, d2 = s0 * s0, d3 = d2 * s0, d4 = d3 * s0;
  const double* a = P.Det;
  const double det[4] = {a[0] + d1 * a[1] + d2 * a[2] + d3 * a[3], o * (a[1] + 2.0 * d1 * a[2] + 3.0 * d2 * a[3]),
                         a[2] + 3.0 * d1 * a[3], o * a[3]};
  for (int k = 0; k < 4; ++k) Into.Det[k] = det[k];
  for (int i = 0; i < 3; ++i) {
    const double* b = P.Centre[i];
    double* q = Into.Centre[i];
    q[0] = b[0] + d1 * b[1] + d2 * b[2] + d3 * b[3] + d4 * b[4];
    q[1] = o * (b[1] + 2.0 * d1 * b[2] + 3.0 * d2 * b[3] + 4.0 * d3 * b[4]);
    q[2] = b[2] + 3.0 * d1 * b[3] + 6.0 * d2 * b[4];
    q[3] = o * (b[3] + 4.0 * d1 * b[4]);
    q[4] = b[4];
  }
}

}  // namespace

std::int32_t TMavaCutTable::SegmentOf(double U) const {
  std::int32_t s = static_cast<std::int32_t>(std::clamp(std::floor((U - First) / Step), 0.0, double(Segments - 1)));
  while (s > 0 && !(SegmentLow(*this, s) < U)) --s;
  while (s + 1 < Segments && SegmentLow(*this, s + 1) < U) ++s;
  return s;
}

void TMavaCutTable::SumsAt(double U, double& Det, double Centre[3]) const {
  Det = 0.0;
  Centre[0] = Centre[1] = Centre[2] = 0.0;
  if (Segments == 0 || !(U > First) || U > SegmentLow(*this, Segments)) return;
  const std::int32_t s = SegmentOf(U);
  const auto from = Events.begin() + EventStart[s], to = Events.begin() + EventStart[s + 1];
  const std::ptrdiff_t k = std::lower_bound(from, to, U) - from;
  const TMavaCutTerms& p = Sums[static_cast<std::size_t>(EventStart[s] + s + k)];
  const double t = U - Centres[s];
  Det = ((p.Det[3] * t + p.Det[2]) * t + p.Det[1]) * t + p.Det[0];
  for (int i = 0; i < 3; ++i) {
    const double* c = p.Centre[i];
    Centre[i] = (((c[4] * t + c[3]) * t + c[2]) * t + c[1]) * t + c[0];
  }
}

TMavaPlaneTable& TMavaPolyMesh::PlaneTable(double A, double B, double C) {
  TVolumeCache& cache = VolumeCache();
  TMavaPlaneTable& table = cache.Table;
  if (table.Valid && table.A == A && table.B == B && table.C == C) return table;
  // The arrays are reused (a new heel angle makes a new table of the same size).
  table.Valid = false;
  table.Cut.Valid = false;
  table.A = A;
  table.B = B;
  table.C = C;
  table.Reference = MidPoint(Min, Max);
  table.Tall.clear();
  table.Extent = 0.0;
  table.TotalArea = 0.0;
  table.AreaCentre = T3DCoordinate{};
  const TMavaCoordinateArray& pts = cache.Points;
  // Heights as DistanceToPlane forms them, so that height + D is bit for bit
  // the plane value the single-plane routine tests.
  table.Heights.resize(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) table.Heights[i] = A * pts[i].X + B * pts[i].Y + C * pts[i].Z;

  const std::size_t faceCount = cache.Start.size() - 1;
  std::vector<TSortKey> keys, scratch;
  keys.reserve(faceCount);
  for (std::size_t f = 0; f < faceCount; ++f) {
    const std::int32_t* c = cache.Corners.data() + cache.Start[f];
    const int n = cache.Start[f + 1] - cache.Start[f];
    if (n < 3) continue;  // adds nothing below any plane
    double hi = table.Heights[c[0]];
    for (int i = 1; i < n; ++i) hi = std::max(hi, table.Heights[c[i]]);
    keys.push_back({OrderedBits(hi), static_cast<std::int32_t>(f)});
  }
  // Stable, so equal heights keep the face order (and the rounding of the
  // sums never depends on a sort's choices).
  RadixSort(keys, scratch);
  const std::size_t m = keys.size();
  table.Order.resize(m);
  table.Low.resize(m);
  table.High.resize(m);
  table.Prefix.resize(m + 1);
  table.Prefix[0] = TMavaFaceTerms{};
  std::vector<double> extents(m);
  for (std::size_t k = 0; k < m; ++k) {
    const std::int32_t f = keys[k].Face;
    const std::int32_t* c = cache.Corners.data() + cache.Start[f];
    const int n = cache.Start[f + 1] - cache.Start[f];
    double lo = table.Heights[c[0]], high = lo;
    for (int i = 1; i < n; ++i) {
      lo = std::min(lo, table.Heights[c[i]]);
      high = std::max(high, table.Heights[c[i]]);
    }
    table.Order[k] = f;
    table.Low[k] = lo;
    table.High[k] = high;
    extents[k] = high - lo;
    table.Prefix[k + 1] = table.Prefix[k];
    table.Prefix[k + 1].Add(FaceTerms(pts.data(), c, n, table.Reference));
  }
  // The tallest percent of the faces are tested one by one for every plane;
  // the others are found in the window of the order that their height allows.
  if (m > 0) {
    std::vector<double> sorted = extents;
    const std::size_t q = std::min(m - 1, m - m / 100 - 1);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(q), sorted.end());
    table.Extent = sorted[q];
    for (std::size_t k = 0; k < m; ++k)
      if (extents[k] > table.Extent) table.Tall.push_back(static_cast<std::int32_t>(k));
  }
  const TMavaFaceTerms& all = table.Prefix[m];
  table.TotalArea = all.Area;
  if (all.Area != 0.0)
    table.AreaCentre = AddPoints(ScalePoint(1.0 / (3.0 * all.Area), {all.AreaS[0], all.AreaS[1], all.AreaS[2]}),
                                 table.Reference);
  table.Valid = true;
  return table;
}

std::vector<TMavaMeshVolumeData> TMavaPolyMesh::VolumesBelowParallelPlanes(const T3DPlanes& Planes,
                                                                          const IMavaWaveSettings* Wave) {
  if (Planes.empty()) return {};
  if (!Build) Rebuild();
  if (WaveIsActive(Wave)) {
    std::vector<TMavaMeshVolumeData> result(Planes.size());
    for (std::size_t i = 0; i < Planes.size(); ++i) result[i] = VolumeBelowPlane(Planes[i], Wave);
    return result;
  }
  return ParallelPlaneRows(Planes, true);
}

std::vector<TMavaMeshVolumeData> TMavaPolyMesh::SoundingsBelowParallelPlanes(const T3DPlanes& Planes) {
  if (Planes.empty()) return {};
  if (!Build) Rebuild();
  return ParallelPlaneRows(Planes, false);
}

std::vector<TMavaMeshVolumeData> TMavaPolyMesh::ParallelPlaneRows(const T3DPlanes& Planes, bool Areas) {
  std::vector<TMavaMeshVolumeData> result(Planes.size());
  // Planes grouped by normal, each group answered from one table.
  std::vector<std::size_t> order(Planes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto sameNormal = [&](std::size_t I, std::size_t J) {
    const T3DPlane &p = Planes[I], &q = Planes[J];
    return p.A == q.A && p.B == q.B && p.C == q.C;
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t I, std::size_t J) {
    const T3DPlane &p = Planes[I], &q = Planes[J];
    if (p.A != q.A) return p.A < q.A;
    if (p.B != q.B) return p.B < q.B;
    return p.C < q.C;
  });
  std::vector<T3DCoordinate> ring;
  ring.reserve(8);
  TMavaPlaneTable* table = nullptr;
  // Soundings sum the cut faces from the table of pieces when a group has
  // enough levels to pay for it, or when it was made before.
  constexpr std::size_t LevelsForPieces = 16;
  std::size_t groupEnd = 0;
  bool pieces = false;

  // A plane's row until the faces it cuts are clipped: the faces wholly
  // below (from the prefix sums), the clipped parts, the wetted area.
  struct TRow {
    std::size_t Index = 0;
    double D = 0.0;
    std::size_t Below = 0;  // faces wholly below, a prefix of the order
    double Reach = 0.0;     // the size of the terms the prefix sums were made of
    TMavaTetraSum Sum, Cut;
    double Area = 0.0;
    T3DCoordinate AreaSum;
  };
  // The rows of a group on the window road wait until the group's last
  // plane; then the faces they cut are clipped in the faces' own order (see
  // ClipDeferred), which reads the mesh nearly in turn instead of at the
  // scattered places that the faces of one height lie at.
  std::vector<TRow> rows;
  constexpr std::size_t MaxWaitingClips = std::size_t{1} << 18;

  auto clipFace = [&](const TMavaPlaneTable& T, std::int32_t F, TRow& R) {
    const TVolumeCache& cache = *FVolumeCache;
    const T3DCoordinate* pts = cache.Points.data();
    const std::int32_t* c = cache.Corners.data() + cache.Start[F];
    const int n = cache.Start[F + 1] - cache.Start[F];
    const double d = R.D;
    MavaClipFaceBelow(pts, c, n, PlaneTolerance, [&](int i) { return T.Heights[c[i]] + d; }, ring);
    for (std::size_t l = 2; l < ring.size(); ++l) {
      R.Cut.Add(ring[0], ring[l - 1], ring[l]);
      if (!Areas) continue;
      const double a = TriangleArea(ring[0], ring[l - 1], ring[l]);
      R.Area += a;
      const double s = a / 3.0;
      R.AreaSum.X += (ring[0].X + ring[l - 1].X + ring[l].X) * s;
      R.AreaSum.Y += (ring[0].Y + ring[l - 1].Y + ring[l].Y) * s;
      R.AreaSum.Z += (ring[0].Z + ring[l - 1].Z + ring[l].Z) * s;
    }
  };

  auto finish = [&](const TMavaPlaneTable& T, TRow& R) {
    const TVolumeCache& cache = *FVolumeCache;
    const T3DCoordinate* pts = cache.Points.data();
    const T3DPlane& plane = Planes[R.Index];
    TMavaMeshVolumeData& r = result[R.Index];
    TMavaTetraSum& sum = R.Sum;
    // A part small against the terms its prefix sums were made of (faces
    // far from O): their rounding would stay in its centre, so the faces
    // below are summed about O directly. The bound is the sums' own size,
    // not the whole mesh's, so that low levels of a large body keep the
    // prefix; a thousand times the part is about what a part of 1 % of a
    // body had under a bound by the whole.
    if (R.Reach > 1e3 * std::fabs(sum.Det + R.Cut.Det)) {
      sum.Det = 0.0;
      sum.Centre = T3DCoordinate{};
      for (std::size_t k = 0; k < R.Below; ++k) {
        const std::int32_t f = T.Order[k];
        const std::int32_t* c = cache.Corners.data() + cache.Start[f];
        const int n = cache.Start[f + 1] - cache.Start[f];
        const T3DCoordinate& p0 = pts[c[0]];
        for (int j = 2; j < n; ++j) sum.Add(p0, pts[c[j - 1]], pts[c[j]]);
      }
    }
    sum.Det += R.Cut.Det;
    AddCoordinate(sum.Centre, R.Cut.Centre);
    const double det = sum.Det;
    // Near-empty parts: the single-plane routine's own sums decide whether
    // the volume counts at all, so they are taken from it.
    if (std::fabs(det) <= 1e-7) {
      r = VolumeBelowPlane(plane, nullptr);
      if (!Areas) return;
      r.Area = R.Area;
      if (R.Area != 0.0) r.AreaCentre = ScalePoint(1.0 / R.Area, R.AreaSum);
      return;
    }
    r.VolumeCentre = AddPoints(ScalePoint(1.0 / det, sum.Centre), sum.O);
    r.Volume = det / 6.0;
    if (!Areas) return;
    r.Area = R.Area;
    if (R.Area != 0.0) r.AreaCentre = ScalePoint(1.0 / R.Area, R.AreaSum);
  };

  // The waiting rows' faces, clipped in face order; each row's parts are
  // summed in another order than the plane's own, which moves them by
  // rounding only.
  auto flush = [&] {
    if (rows.empty()) return;
    TMavaPlaneTable& t = FVolumeCache->Table;
    // One row, or a few faces, gain nothing from the order: they keep the
    // plane's own (and a level search at one plane costs no sort).
    if (rows.size() > 1 && t.Clips.size() > 256) SortByFace(t.Clips, t.ClipScratch);
    for (const std::uint64_t key : t.Clips)
      clipFace(t, static_cast<std::int32_t>(key >> 32), rows[static_cast<std::size_t>(key & 0xFFFFFFFFu)]);
    for (TRow& row : rows) finish(t, row);
    rows.clear();
    t.Clips.clear();
  };

  for (std::size_t at = 0; at < order.size(); ++at) {
    const std::size_t index = order[at];
    const T3DPlane& plane = Planes[index];
    TMavaMeshVolumeData& r = result[index];
    if (at >= groupEnd) {
      flush();  // before the table may be made for another normal
      groupEnd = at + 1;
      while (groupEnd < order.size() && sameNormal(order[groupEnd], index)) ++groupEnd;
      if (Areas && OnePassRows(Planes, order, at, groupEnd, result)) {
        at = groupEnd - 1;
        continue;
      }
      if (!Areas && groupEnd - at >= LevelsForPieces && OnePassSoundings(Planes, order, at, groupEnd, result)) {
        at = groupEnd - 1;
        continue;
      }
      pieces = false;
      if (!Areas) {
        const TMavaPlaneTable& last = VolumeCache().Table;
        pieces = groupEnd - at >= LevelsForPieces ||
                 (last.Valid && last.Cut.Valid && last.A == plane.A && last.B == plane.B && last.C == plane.C);
      }
    }
    std::uint8_t code;
    ClassifyBoxToPlane(Min, Max, plane, code);
    if (code != 3) {
      if (code == 2) {
        r = VolumeBelowPlane(plane, nullptr);
        if (Areas) {
          const TMavaPlaneTable& t = PlaneTable(plane.A, plane.B, plane.C);
          table = nullptr;  // PlaneTable may have been rebuilt: look it up again below
          r.Area = t.TotalArea;
          r.AreaCentre = t.AreaCentre;
        }
      }
      continue;
    }
    if (!table || table->A != plane.A || table->B != plane.B || table->C != plane.C)
      table = &PlaneTable(plane.A, plane.B, plane.C);
    TMavaPlaneTable& t = *table;
    const TVolumeCache& cache = *FVolumeCache;
    if (pieces && !t.Cut.Valid) BuildCutTable(*table, cache.Points, cache.Start, cache.Corners);
    const bool usePieces = pieces && t.Cut.Segments > 0;
    const double d = plane.D;
    const std::size_t m = t.Order.size();
    TRow row;
    row.Index = index;
    row.D = d;
    // Faces wholly below: their highest corner's value is within the
    // tolerance. The value rises with the height, so they form a prefix.
    row.Below = static_cast<std::size_t>(
        std::partition_point(t.High.begin(), t.High.end(), [d](double h) { return h + d <= PlaneTolerance; }) -
        t.High.begin());
    const std::size_t below = row.Below;

    const T3DCoordinate o = ProjectPointOnPlane(T3DCoordinate{}, plane);
    const T3DCoordinate& ref = t.Reference;
    const double w[3] = {o.X - ref.X, o.Y - ref.Y, o.Z - ref.Z};
    const TMavaFaceTerms& p = t.Prefix[below];
    TMavaTetraSum& sum = row.Sum;
    sum.O = o;
    sum.Det = p.Det - (w[0] * p.N[0] + w[1] * p.N[1] + w[2] * p.N[2]);
    double centre[3];
    for (int i = 0; i < 3; ++i)
      centre[i] = 0.25 * (p.DetS[i] - (p.SN[i][0] * w[0] + p.SN[i][1] * w[1] + p.SN[i][2] * w[2]) - 3.0 * w[i] * sum.Det);
    sum.Centre = {centre[0], centre[1], centre[2]};
    row.Area = p.Area;
    row.AreaSum = {p.AreaS[0] / 3.0 + p.Area * ref.X, p.AreaS[1] / 3.0 + p.Area * ref.Y,
                   p.AreaS[2] / 3.0 + p.Area * ref.Z};
    row.Reach = p.AbsDet + (std::fabs(w[0]) + std::fabs(w[1]) + std::fabs(w[2])) * p.AbsN;
    // The clipped faces' own sums, kept apart for the direct road in finish.
    row.Cut.O = o;
    const auto reaches = [&](std::size_t k) { return t.Low[k] + d <= PlaneTolerance; };  // not wholly above

    if (usePieces) {
      // The pieces' polynomials, and the faces whose levels they leave out.
      const double u = -d;
      double pieceCentre[3];
      t.Cut.SumsAt(u, row.Cut.Det, pieceCentre);
      row.Cut.Centre = {pieceCentre[0], pieceCentre[1], pieceCentre[2]};
      for (const auto& [list, reach] : {std::pair{&t.Cut.Short, t.Cut.ShortReach}, std::pair{&t.Cut.Long, t.Cut.LongReach}}) {
        auto e = std::lower_bound(list->begin(), list->end(), u - reach,
                                  [](const TMavaCutTable::TDirect& D, double Lo) { return D.Lo < Lo; });
        for (; e != list->end() && e->Lo < u; ++e) {
          const std::size_t k = static_cast<std::size_t>(e->Position);
          if (u <= e->Hi && k >= below && reaches(k)) clipFace(t, t.Order[k], row);
        }
      }
      finish(t, row);
      continue;
    }
    // A face of ordinary height that the plane cuts has its lowest corner
    // below the plane and so its highest no more than Extent above it.
    const std::uint64_t slot = rows.size();
    auto defer = [&](std::size_t k) {
      if (reaches(k)) t.Clips.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(t.Order[k])) << 32 | slot);
    };
    const double top = PlaneTolerance - d;
    const double limit = top + t.Extent + 1e-12 * (std::fabs(top) + t.Extent) + 1e-300;
    for (std::size_t k = below; k < m && t.High[k] <= limit; ++k)
      if (t.High[k] - t.Low[k] <= t.Extent) defer(k);
    for (const std::int32_t k : t.Tall)
      if (static_cast<std::size_t>(k) >= below) defer(static_cast<std::size_t>(k));
    rows.push_back(row);
    // A long table is flushed on the way, so that the waiting faces take a
    // few megabytes at most.
    if (t.Clips.size() >= MaxWaitingClips) flush();
  }
  flush();
  return result;
}

// The first table with areas at a normal: one pass over the faces for the
// planes Planes[Order[From..To)], nothing sorted. The planes in rising order
// of -D: a face lies wholly below every plane from the first one its highest
// corner is below, so its terms go to that plane's bucket, and the sums of
// the buckets up to a plane are the faces wholly below it; it is clipped by
// the planes it crosses. False (nothing done) when the sorted table fits the
// normal or the normal was met by the last pass: then the sorted table is
// built or used.
bool TMavaPolyMesh::OnePassRows(const T3DPlanes& Planes, const std::vector<std::size_t>& Order, std::size_t From,
                                std::size_t To, std::vector<TMavaMeshVolumeData>& Result) {
  const T3DPlane& normal = Planes[Order[From]];
  TVolumeCache& cache = VolumeCache();
  const TMavaPlaneTable& old = cache.Table;
  TMavaPlaneBuckets& buckets = cache.Buckets;
  if (old.Valid && old.A == normal.A && old.B == normal.B && old.C == normal.C) return false;
  if (buckets.Valid && buckets.A == normal.A && buckets.B == normal.B && buckets.C == normal.C) return false;
  buckets.Valid = true;
  buckets.A = normal.A;
  buckets.B = normal.B;
  buckets.C = normal.C;
  // Planes that cut the box, and those that leave it wholly below; the rest
  // have nothing below them.
  std::vector<std::size_t> cutting, whole;
  for (std::size_t k = From; k < To; ++k) {
    std::uint8_t code;
    ClassifyBoxToPlane(Min, Max, Planes[Order[k]], code);
    if (code == 3) cutting.push_back(Order[k]);
    if (code == 2) whole.push_back(Order[k]);
  }
  std::stable_sort(cutting.begin(), cutting.end(), [&](std::size_t I, std::size_t J) { return Planes[I].D > Planes[J].D; });
  const std::size_t m = cutting.size();
  std::vector<double> levels(m);
  std::vector<TPlaneSums> sums(m);
  for (std::size_t k = 0; k < m; ++k) {
    levels[k] = Planes[cutting[k]].D;
    sums[k].Below.O = sums[k].Cut.O = ProjectPointOnPlane(T3DCoordinate{}, Planes[cutting[k]]);
  }
  const TMavaCoordinateArray& points = cache.Points;
  const T3DCoordinate* pts = points.data();
  std::vector<double>& heights = buckets.Heights;
  heights.resize(points.size());
  // As the sorted table forms them: height + D is the single-plane routine's value.
  for (std::size_t i = 0; i < points.size(); ++i)
    heights[i] = normal.A * points[i].X + normal.B * points[i].Y + normal.C * points[i].Z;
  // The first plane (from From on, before To) above height H: H + D within the tolerance.
  auto firstAbove = [&](double H, std::size_t Lo, std::size_t Hi) {
    while (Lo < Hi) {
      const std::size_t mid = Lo + (Hi - Lo) / 2;
      if (H + levels[mid] <= PlaneTolerance)
        Hi = mid;
      else
        Lo = mid + 1;
    }
    return Lo;
  };
  const T3DCoordinate reference = MidPoint(Min, Max);
  std::vector<TMavaFaceTerms> bucket(m + 1);
  std::vector<T3DCoordinate> ring;
  ring.reserve(8);
  const std::size_t faceCount = cache.Start.size() - 1;
  buckets.Bucket.assign(faceCount, -1);
  std::size_t guess = 0;
  for (std::size_t f = 0; f < faceCount; ++f) {
    const std::int32_t* c = cache.Corners.data() + cache.Start[f];
    const int n = cache.Start[f + 1] - cache.Start[f];
    if (n < 3) continue;  // adds nothing below any plane
    double lo = heights[c[0]], hi = lo;
    for (int i = 1; i < n; ++i) {
      lo = std::min(lo, heights[c[i]]);
      hi = std::max(hi, heights[c[i]]);
    }
    // Neighbouring faces mostly share a bucket: the last one is tried first.
    std::size_t b = guess;
    if (!((b == m || hi + levels[b] <= PlaneTolerance) && (b == 0 || !(hi + levels[b - 1] <= PlaneTolerance))))
      b = firstAbove(hi, 0, m);
    guess = b;
    AddFaceTerms(bucket[b], pts, c, n, reference);
    buckets.Bucket[f] = static_cast<std::int32_t>(b);
    if (b == 0 || !(lo + levels[b - 1] <= PlaneTolerance)) continue;  // crosses no plane
    for (std::size_t k = firstAbove(lo, 0, b - 1); k < b; ++k)
      ClipInto(pts, c, n, levels[k], [&](std::int32_t i) { return heights[i]; }, ring, sums[k]);
  }
  // A part small against the terms its sums were made of is summed about O
  // directly, as on the sorted road.
  TMavaFaceTerms running;
  std::size_t lastSmall = 0;
  bool anySmall = false;
  for (std::size_t k = 0; k < m; ++k) {
    running.Add(bucket[k]);
    TPlaneSums& S = sums[k];
    const double reach = AddTermsBelow(running, reference, S);
    if (reach > 1e3 * std::fabs(S.Below.Det + S.Cut.Det)) {
      S.Small = true;
      S.Below.Det = 0.0;
      S.Below.Centre = T3DCoordinate{};
      anySmall = true;
      lastSmall = k;
    }
  }
  if (anySmall)
    for (std::size_t f = 0; f < faceCount; ++f) {
      const std::int32_t b = buckets.Bucket[f];
      if (b < 0 || static_cast<std::size_t>(b) > lastSmall) continue;
      const std::int32_t* c = cache.Corners.data() + cache.Start[f];
      const int n = cache.Start[f + 1] - cache.Start[f];
      for (std::size_t k = static_cast<std::size_t>(b); k <= lastSmall; ++k)
        if (sums[k].Small)
          for (int j = 2; j < n; ++j) sums[k].Below.Add(pts[c[0]], pts[c[j - 1]], pts[c[j]]);
    }
  for (std::size_t k = 0; k < m; ++k) {
    TPlaneSums& S = sums[k];
    TMavaMeshVolumeData& r = Result[cutting[k]];
    TMavaTetraSum sum = S.Below;
    sum.Det += S.Cut.Det;
    AddCoordinate(sum.Centre, S.Cut.Centre);
    const double det = sum.Det;
    // Near-empty parts: the single-plane routine's own sums decide whether
    // the volume counts at all, so they are taken from it.
    if (std::fabs(det) <= 1e-7) {
      r = VolumeBelowPlane(Planes[cutting[k]], nullptr);
    } else {
      r.VolumeCentre = AddPoints(ScalePoint(1.0 / det, sum.Centre), sum.O);
      r.Volume = det / 6.0;
    }
    r.Area = S.Area;
    if (S.Area != 0.0) r.AreaCentre = ScalePoint(1.0 / S.Area, S.AreaSum);
  }
  TMavaFaceTerms all = running;
  all.Add(bucket[m]);
  T3DCoordinate areaCentre;
  if (all.Area != 0.0)
    areaCentre = AddPoints(ScalePoint(1.0 / (3.0 * all.Area), {all.AreaS[0], all.AreaS[1], all.AreaS[2]}), reference);
  for (const std::size_t index : whole) {
    TMavaMeshVolumeData& r = Result[index];
    r = VolumeBelowPlane(Planes[index], nullptr);
    r.Area = all.Area;
    r.AreaCentre = areaCentre;
  }
  return true;
}


// The first sounding table at a plane normal: one pass over the faces for
// the planes Planes[Order[From..To)], nothing sorted and no pieces kept, so
// that a table at a new heel costs about what one clipping pass over the
// faces costs (a second call at the normal builds the sorted table and its
// pieces, which answer any level). A face adds its plane-independent terms
// to the bucket of the first level it lies wholly below, as on the
// one-pass road with areas. Between two of its corner heights its part
// below the level has a fixed shape (see TMavaCutTable), worked out in the
// planes' own frame, where a crossing lies in the level and the products
// of the tetrahedra mostly vanish: a few levels there take its value at
// each, more take one polynomial per block of rows, added at the block's
// first level of the piece and taken off after its last, so that a row is
// a running sum within its block. The levels within the tolerance of a
// corner clip the face as the single-plane routine does. False (nothing
// done) when the sorted table fits the normal or the last pass met it.
bool TMavaPolyMesh::OnePassSoundings(const T3DPlanes& Planes, const std::vector<std::size_t>& Order, std::size_t From,
                                     std::size_t To, std::vector<TMavaMeshVolumeData>& Result) {
  const T3DPlane& normal = Planes[Order[From]];
  TVolumeCache& cache = VolumeCache();
  const TMavaPlaneTable& old = cache.Table;
  TMavaPlaneBuckets& buckets = cache.Buckets;
  if (old.Valid && old.A == normal.A && old.B == normal.B && old.C == normal.C) return false;
  if (buckets.Valid && buckets.A == normal.A && buckets.B == normal.B && buckets.C == normal.C) return false;
  const double length = std::sqrt(normal.A * normal.A + normal.B * normal.B + normal.C * normal.C);
  if (!(length > 0) || !std::isfinite(length)) return false;
  buckets.Valid = true;
  buckets.A = normal.A;
  buckets.B = normal.B;
  buckets.C = normal.C;
  std::vector<std::size_t> cutting;
  for (std::size_t k = From; k < To; ++k) {
    std::uint8_t code;
    ClassifyBoxToPlane(Min, Max, Planes[Order[k]], code);
    if (code == 3) cutting.push_back(Order[k]);
    if (code == 2) Result[Order[k]] = VolumeBelowPlane(Planes[Order[k]], nullptr);
  }
  // Rising levels u = -D.
  std::stable_sort(cutting.begin(), cutting.end(), [&](std::size_t I, std::size_t J) { return Planes[I].D > Planes[J].D; });
  const std::size_t m = cutting.size();
  if (m == 0) return true;
  std::vector<double> levels(m), u(m);
  for (std::size_t k = 0; k < m; ++k) {
    levels[k] = Planes[cutting[k]].D;
    u[k] = -levels[k];
  }

  // The planes' frame: E1, E2 within them, E3 along the normal, right-handed.
  const double e3[3] = {normal.A / length, normal.B / length, normal.C / length};
  const double ax = std::fabs(e3[0]), ay = std::fabs(e3[1]), az = std::fabs(e3[2]);
  const double axis[3] = {ax <= ay && ax <= az ? 1.0 : 0.0, ay < ax && ay <= az ? 1.0 : 0.0,
                          az < ax && az < ay ? 1.0 : 0.0};
  double e1[3], e2[3];
  CrossProduct(axis, e3, e1);
  const double l1 = std::sqrt(Dot(e1, e1));
  for (double& c : e1) c /= l1;
  CrossProduct(e3, e1, e2);

  const TMavaCoordinateArray& points = cache.Points;
  const T3DCoordinate* pts = points.data();
  std::vector<double>& heights = buckets.Heights;
  std::vector<double>& pu = buckets.U;
  std::vector<double>& pv = buckets.V;
  heights.resize(points.size());
  pu.resize(points.size());
  pv.resize(points.size());
  double scale = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const T3DCoordinate& p = points[i];
    // As the sorted table forms them: height + D is the single-plane routine's value.
    heights[i] = normal.A * p.X + normal.B * p.Y + normal.C * p.Z;
    pu[i] = e1[0] * p.X + e1[1] * p.Y + e1[2] * p.Z;
    pv[i] = e2[0] * p.X + e2[1] * p.Y + e2[2] * p.Z;
    const double size = std::fabs(heights[i]);
    scale = std::max(scale, size <= std::numeric_limits<double>::max() ? size : 0.0);  // finite ones
  }
  const double reach = CornerReach(scale);
  const double* H = heights.data();

  // The first level (in rising order) that a height lies below within the
  // tolerance: a grid over the levels gives a start a step or two from it,
  // and a binary search takes over when the grid misleads (heights not
  // numbers, levels crowded into one cell).
  const std::size_t gridCells = 2 * m;
  const double gridLow = u[0], gridWidth = (u[m - 1] - u[0]) / static_cast<double>(gridCells);
  const bool gridUsable = gridWidth > 0 && std::isfinite(gridWidth);
  std::vector<std::int32_t> cellFirst(gridCells + 1, static_cast<std::int32_t>(m));
  if (gridUsable)
    for (std::size_t g = 0, k = 0; g <= gridCells; ++g) {  // the first level at or above the cell's low end
      while (k < m && u[k] < gridLow + static_cast<double>(g) * gridWidth) ++k;
      cellFirst[g] = static_cast<std::int32_t>(k);
    }
  const auto below = [&](double Height, std::size_t K) { return Height + levels[K] <= PlaneTolerance; };
  const double cellsPerLevel = gridUsable ? 1.0 / gridWidth : 0.0;
  const auto firstAbove = [&](double Height) {
    if (gridUsable) {
      const double x = (Height - PlaneTolerance - gridLow) * cellsPerLevel;
      // (Through a signed conversion: the baseline instruction set has no unsigned one.)
      const std::size_t cell = !(x >= 0.0) ? 0
                               : x >= static_cast<double>(gridCells)
                                   ? gridCells
                                   : static_cast<std::size_t>(static_cast<std::int64_t>(x));
      std::size_t k = static_cast<std::size_t>(cellFirst[cell]);
      // The cell's first level is at most a step or two from the answer.
      for (int walk = 0; walk < 4; ++walk) {
        if (k < m && !below(Height, k))
          ++k;
        else if (k > 0 && below(Height, k - 1))
          --k;
        else
          return k;
      }
    }
    std::size_t lo = 0, hi = m;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (below(Height, mid))
        hi = mid;
      else
        lo = mid + 1;
    }
    return lo;
  };

  // The first level above X from the grid: the levels before its cell's
  // first lie below X, and a cell of half a row holds one level at most
  // when the rows are evenly spaced, so the first step needs no branch (an
  // interval's end, which a loop over its rows would mispredict once for
  // nearly every interval).
  const auto firstOver = [&](double X) {
    std::size_t k = 0;
    if (gridUsable) {
      const double x = (X - gridLow) * cellsPerLevel;
      const std::size_t cell = !(x >= 0.0) ? 0
                               : x >= static_cast<double>(gridCells)
                                   ? gridCells
                                   : static_cast<std::size_t>(static_cast<std::int64_t>(x));
      k = static_cast<std::size_t>(cellFirst[cell]);
      if (k < m) k += u[k] <= X;
    }
    while (k < m && u[k] <= X) ++k;
    return k;
  };

  // Rows in blocks, each with its own centre for the polynomials.
  constexpr std::size_t BlockRows = 16;
  constexpr std::size_t ValueRows = 3;  // pieces of up to this many levels take their values
  const std::size_t blocks = (m + BlockRows - 1) / BlockRows;
  std::vector<double> centres(blocks);
  for (std::size_t b = 0; b < blocks; ++b)
    centres[b] = 0.5 * (u[b * BlockRows] + u[std::min(m, (b + 1) * BlockRows) - 1]);
  std::vector<TMavaCutTerms> steps(m);
  // The determinant polynomials' coefficients in size, summed the same way:
  // how far their rounding can reach at a level.
  std::vector<std::array<double, 4>> stepSizes(m, std::array<double, 4>{0.0, 0.0, 0.0, 0.0});
  // A piece's polynomial about block B's centre holds for the rows First to
  // Stop: added at its first row, taken off after its last within the block.
  const auto addOverBlockRows = [&](const TMavaCutTerms& Terms, std::size_t First, std::size_t Stop, std::size_t B) {
    AddTerms(Terms, 1.0, steps[First]);
    for (int i = 0; i < 4; ++i) stepSizes[First][i] += std::fabs(Terms.Det[i]);
    if (Stop < (B + 1) * BlockRows && Stop < m) {
      AddTerms(Terms, -1.0, steps[Stop]);
      for (int i = 0; i < 4; ++i) stepSizes[Stop][i] -= std::fabs(Terms.Det[i]);
    }
  };
  std::vector<std::array<double, 4>> values(m, std::array<double, 4>{0.0, 0.0, 0.0, 0.0});
  std::vector<TMavaTetraSum> clipped(m);
  for (std::size_t k = 0; k < m; ++k) clipped[k].O = ProjectPointOnPlane(T3DCoordinate{}, Planes[cutting[k]]);
  // The faces wholly below, about the apex line's point at the height of
  // the box's middle.
  const double referenceHeight = [&] {
    const T3DCoordinate mid = MidPoint(Min, Max);
    return normal.A * mid.X + normal.B * mid.Y + normal.C * mid.Z;
  }();
  std::vector<TFrameFaceTerms> bucket(m + 1);
  const std::size_t faceCount = cache.Start.size() - 1;
  buckets.Bucket.assign(faceCount, -1);
  // Per face the levels that cut it (first and one past the last), for
  // the levels that clip their faces after all.
  std::vector<std::array<std::int32_t, 2>> cutRows(faceCount, std::array<std::int32_t, 2>{0, 0});
  std::vector<T3DCoordinate> ring;
  ring.reserve(8);
  TFaceFrame frame;
  std::vector<TRingPoint> planeRing;
  std::vector<double> sorted;
  std::vector<std::uint8_t> isBelow;
  TMavaCutTerms terms;
  for (std::size_t f = 0; f < faceCount; ++f) {
    const std::int32_t* c = cache.Corners.data() + cache.Start[f];
    const int n = cache.Start[f + 1] - cache.Start[f];
    if (n < 3) continue;  // adds nothing below any plane
    double lo = H[c[0]], hi = lo;
    for (int i = 1; i < n; ++i) {
      lo = std::min(lo, H[c[i]]);
      hi = std::max(hi, H[c[i]]);
    }
    const std::size_t kb = firstAbove(hi);
    if (kb < m) {
      AddFrameFaceTerms(bucket[kb], pu.data(), pv.data(), H, c, n, referenceHeight);
      buckets.Bucket[f] = static_cast<std::int32_t>(kb);
    }
    if (kb == 0) continue;
    std::size_t k = firstAbove(lo);
    if (k >= kb) continue;  // cut by no level
    cutRows[f] = {static_cast<std::int32_t>(k), static_cast<std::int32_t>(kb)};
    // The levels k .. kb - 1 cut the face.
    const auto clip = [&](std::size_t Row) {
      const double d = levels[Row];
      MavaClipFaceBelow(pts, c, n, PlaneTolerance, [&](int i) { return H[c[i]] + d; }, ring);
      for (std::size_t l = 2; l < ring.size(); ++l) clipped[Row].Add(ring[0], ring[l - 1], ring[l]);
    };
    if (n == 3) {
      // A triangle's intervals in closed form; its rows near a corner clip
      // it, as any face's do.
      TFrameTriangle tri;
      {
        const std::int32_t a = c[0], b = c[1], e = c[2];
        const double ux = pu[b] - pu[a], uy = pv[b] - pv[a], uh = H[b] - H[a];
        const double vx = pu[e] - pu[a], vy = pv[e] - pv[a], vh = H[e] - H[a];
        tri.N[0] = uy * vh - uh * vy;
        tri.N[1] = uh * vx - ux * vh;
        tri.N[2] = ux * vy - uy * vx;
        int o[3] = {0, 1, 2};
        if (H[c[o[1]]] < H[c[o[0]]]) std::swap(o[0], o[1]);
        if (H[c[o[2]]] < H[c[o[1]]]) std::swap(o[1], o[2]);
        if (H[c[o[1]]] < H[c[o[0]]]) std::swap(o[0], o[1]);
        for (int i = 0; i < 3; ++i) {
          tri.X[i] = pu[c[o[i]]];
          tri.Y[i] = pv[c[o[i]]];
          tri.H[i] = H[c[o[i]]];
        }
      }
      TTrianglePiece piece;
      for (int j = 0; j < 2 && k < kb; ++j) {
        const double pieceLo = tri.H[j] + reach, pieceHi = tri.H[j + 1] - reach;
        if (!(pieceHi > pieceLo)) continue;  // corners within the tolerance of each other
        while (k < kb && u[k] <= pieceLo) clip(k++);
        const std::size_t end = std::max(k, std::min(kb, firstOver(pieceHi)));
        if (end == k) continue;
        if (j == 0)
          LowerTrianglePiece(tri, piece);
        else
          UpperTrianglePiece(tri, piece);
        if (end - k <= ValueRows) {
          for (; k < end; ++k) AddTrianglePieceValue(piece, u[k], values[k].data());
          continue;
        }
        const double span = tri.H[j + 1] - tri.H[j];
        for (std::size_t b = k / BlockRows; k < end; ++b) {
          const std::size_t stop = std::min(end, (b + 1) * BlockRows);
          // Written about a block centre far beyond the interval, the
          // polynomial's terms would outgrow its values.
          if (!(std::fabs(centres[b] - piece.End) <= 3.0 * span)) {
            for (; k < stop; ++k) AddTrianglePieceValue(piece, u[k], values[k].data());
            continue;
          }
          TrianglePieceAbout(piece, centres[b], terms);
          addOverBlockRows(terms, k, stop, b);
          k = stop;
        }
      }
      while (k < kb) clip(k++);
      continue;
    }
    // The face's intervals between corner heights, on its frame and
    // scratch (Sorted: the corner heights in order; IsBelow; Ring). Out of
    // line: inlined, it changed how the compiler laid out the triangles'
    // code above, which then took some 14 % longer on a body of triangles.
    const auto ringFace = [&](auto& frame, double* sorted, std::uint8_t* isBelow, TRingPoint* planeRing,
                              auto Count) __attribute__((noinline)) {
      const int n = Count;  // a constant for quads, so that their loops unroll
      for (int i = 0, prev = n - 1; i < n; prev = i++) {
        const std::int32_t a = c[prev], b = c[i];
        frame.H[i] = sorted[i] = H[b];
        frame.X[i] = pu[b];
        frame.Y[i] = pv[b];
        const double rate = 1.0 / (H[b] - H[a]);
        frame.Rate[i] = rate;
        frame.MoveX[i] = (pu[b] - pu[a]) * rate;
        frame.MoveY[i] = (pv[b] - pv[a]) * rate;
      }
      const auto order = [&](int A, int B) {
        const double a = sorted[A], b = sorted[B];
        sorted[A] = std::min(a, b);
        sorted[B] = std::max(a, b);
      };
      if (n == 4) {  // the common quad without branches
        order(0, 1), order(2, 3), order(0, 2), order(1, 3), order(1, 2);
      } else if (n == 3) {
        order(0, 1), order(1, 2), order(0, 1);
      } else {
        for (int i = 1; i < n; ++i)  // few corners: insertion
          for (int j = i; j > 0 && sorted[j] < sorted[j - 1]; --j) std::swap(sorted[j], sorted[j - 1]);
      }
      for (int j = 0; j + 1 < n && k < kb; ++j) {
        const double pieceLo = sorted[j] + reach, pieceHi = sorted[j + 1] - reach;
        if (!(pieceHi > pieceLo)) continue;  // corners within the tolerance of each other
        while (k < kb && u[k] <= pieceLo) clip(k++);
        const std::size_t end = std::max(k, std::min(kb, firstOver(pieceHi)));
        if (end == k) continue;
        const double split = 0.5 * (sorted[j] + sorted[j + 1]);
        for (int i = 0; i < n; ++i) isBelow[i] = frame.H[i] < split;
        const auto valueAt = [&](std::size_t Row) {
          const int count = PlaneRing(frame, n, isBelow, u[Row], planeRing);
          AddRingValue(planeRing, count, values[Row].data());
        };
        if (end - k <= ValueRows) {
          for (; k < end; ++k) valueAt(k);
          continue;
        }
        // The crossing edges rise at least as much as the piece spans.
        double steepest = std::numeric_limits<double>::infinity();
        for (int i = 0, prev = n - 1; i < n; prev = i++)
          if (isBelow[prev] != isBelow[i]) steepest = std::min(steepest, std::fabs(frame.H[i] - frame.H[prev]));
        for (std::size_t b = k / BlockRows; k < end; ++b) {
          const std::size_t stop = std::min(end, (b + 1) * BlockRows);
          // A polynomial moved far beyond its piece loses the digits of cut
          // corners that move fast: such a piece takes its values instead.
          const double far = std::max(std::fabs(u[k] - centres[b]), std::fabs(u[stop - 1] - centres[b]));
          if (!(steepest * 2.0 >= far)) {
            for (; k < stop; ++k) valueAt(k);
            continue;
          }
          const int count = PlaneRing(frame, n, isBelow, centres[b], planeRing);
          terms = TMavaCutTerms{};
          AddRingTerms(planeRing, count, terms);
          addOverBlockRows(terms, k, stop, b);
          k = stop;
        }
      }
    };
    if (n <= 8) {
      TSmallFaceFrame<8> small;
      double smallSorted[8];
      std::uint8_t smallBelow[8];
      TRingPoint smallRing[16];
      if (n == 4)
        ringFace(small, smallSorted, smallBelow, smallRing, std::integral_constant<int, 4>{});
      else
        ringFace(small, smallSorted, smallBelow, smallRing, n);
    } else {
      const std::size_t corners = static_cast<std::size_t>(n);
      frame.Size(corners);
      if (sorted.size() < corners) {
        sorted.resize(corners);
        isBelow.resize(corners);
        planeRing.resize(2 * corners);
      }
      ringFace(frame, sorted.data(), isBelow.data(), planeRing.data(), n);
    }
    while (k < kb) clip(k++);
  }

  // Each block's running sum of its steps, at each of its levels, added to
  // the values; then the rows.
  std::vector<double> reaches(m);
  for (std::size_t b = 0; b < blocks; ++b) {
    TMavaCutTerms run;
    double runSize[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::size_t k = b * BlockRows; k < std::min(m, (b + 1) * BlockRows); ++k) {
      AddTerms(steps[k], 1.0, run);
      const double t = u[k] - centres[b], at = std::fabs(t);
      for (int i = 0; i < 4; ++i) runSize[i] += stepSizes[k][i];
      reaches[k] = (((runSize[3] * at + runSize[2]) * at + runSize[1]) * at + runSize[0]) / length;
      const TMavaCutTerms& p = run;
      std::array<double, 4>& v = values[k];
      v[0] += ((p.Det[3] * t + p.Det[2]) * t + p.Det[1]) * t + p.Det[0];
      for (int i = 0; i < 3; ++i) {
        const double* e = p.Centre[i];
        v[1 + i] += (((e[4] * t + e[3]) * t + e[2]) * t + e[1]) * t + e[0];
      }
    }
  }
  // The frame's sums back in the model's axes (its heights were not
  // divided by the normal's length), about O.
  const auto toModel = [&](const double* V, TMavaTetraSum& Into) {
    const double cu = V[1] / length, cv = V[2] / length, cw = V[3] / (length * length);
    Into.Det += V[0] / length;
    Into.Centre.X += cu * e1[0] + cv * e2[0] + cw * e3[0];
    Into.Centre.Y += cu * e1[1] + cv * e2[1] + cw * e3[1];
    Into.Centre.Z += cu * e1[2] + cv * e2[2] + cw * e3[2];
  };
  TFrameFaceTerms running;
  std::vector<TPlaneSums> sums(m);
  std::size_t lastSmall = 0;
  bool anySmall = false, anyRecut = false;
  std::vector<std::uint8_t> recut(m, 0);
  for (std::size_t k = 0; k < m; ++k) {
    TPlaneSums& S = sums[k];
    S.Cut = clipped[k];
    toModel(values[k].data(), S.Cut);
    running.Add(bucket[k]);
    const TFrameFaceTerms& P = running;
    const double w = u[k] - referenceHeight;
    const double det = P.Det - w * P.Nz;
    const double below[4] = {det, 0.25 * (P.DetS[0] - w * P.NzS[0]), 0.25 * (P.DetS[1] - w * P.NzS[1]),
                             0.25 * (P.DetS[2] - w * P.NzS[2] - 3.0 * w * det)};
    S.Below.O = S.Cut.O;
    toModel(below, S.Below);
    // A level whose polynomials are large against its part (a part that
    // grows from nothing far from its block's centre) clips its faces
    // instead, in the pass below.
    if (reaches[k] > 1e3 * std::fabs(S.Below.Det + S.Cut.Det)) {
      recut[k] = 1;
      anyRecut = true;
    }
    const double size = (P.AbsDet + std::fabs(w) * P.AbsNz) / length;
    // A part small against the terms its sums were made of is summed about
    // O directly, as on the sorted road.
    if (size > 1e3 * std::fabs(S.Below.Det + S.Cut.Det)) {
      S.Small = true;
      S.Below.Det = 0.0;
      S.Below.Centre = T3DCoordinate{};
      anySmall = true;
      lastSmall = k;
    }
  }
  if (anySmall)
    for (std::size_t f = 0; f < faceCount; ++f) {
      const std::int32_t b = buckets.Bucket[f];
      if (b < 0 || static_cast<std::size_t>(b) > lastSmall) continue;
      const std::int32_t* c = cache.Corners.data() + cache.Start[f];
      const int n = cache.Start[f + 1] - cache.Start[f];
      for (std::size_t k = static_cast<std::size_t>(b); k <= lastSmall; ++k)
        if (sums[k].Small)
          for (int j = 2; j < n; ++j) sums[k].Below.Add(pts[c[0]], pts[c[j - 1]], pts[c[j]]);
    }
  if (anyRecut) {
    // Only the faces whose rows reach from the first row to clip to the last.
    std::int32_t firstRecut = static_cast<std::int32_t>(m), lastRecut = -1;
    for (std::size_t k = 0; k < m; ++k)
      if (recut[k]) {
        sums[k].Cut.Det = 0.0;
        sums[k].Cut.Centre = T3DCoordinate{};
        firstRecut = std::min(firstRecut, static_cast<std::int32_t>(k));
        lastRecut = static_cast<std::int32_t>(k);
      }
    for (std::size_t f = 0; f < faceCount; ++f) {
      if (cutRows[f][1] <= firstRecut || cutRows[f][0] > lastRecut) continue;
      const std::int32_t* c = cache.Corners.data() + cache.Start[f];
      const int n = cache.Start[f + 1] - cache.Start[f];
      for (std::int32_t k = std::max(cutRows[f][0], firstRecut); k < std::min(cutRows[f][1], lastRecut + 1); ++k)
        if (recut[static_cast<std::size_t>(k)]) {
          const double d = levels[k];
          MavaClipFaceBelow(pts, c, n, PlaneTolerance, [&](int i) { return H[c[i]] + d; }, ring);
          for (std::size_t l = 2; l < ring.size(); ++l) sums[k].Cut.Add(ring[0], ring[l - 1], ring[l]);
        }
    }
  }
  for (std::size_t k = 0; k < m; ++k) {
    const TPlaneSums& S = sums[k];
    TMavaMeshVolumeData& r = Result[cutting[k]];
    TMavaTetraSum sum = S.Below;
    sum.Det += S.Cut.Det;
    AddCoordinate(sum.Centre, S.Cut.Centre);
    const double det = sum.Det;
    // Near-empty parts: the single-plane routine's own sums decide whether
    // the volume counts at all, so they are taken from it.
    if (std::fabs(det) <= 1e-7) {
      r = VolumeBelowPlane(Planes[cutting[k]], nullptr);
      continue;
    }
    r.VolumeCentre = AddPoints(ScalePoint(1.0 / det, sum.Centre), sum.O);
    r.Volume = det / 6.0;
  }
  return true;
}
