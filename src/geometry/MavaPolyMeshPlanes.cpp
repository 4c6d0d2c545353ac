// Volume, centre and wetted area of a built polygon mesh below many parallel
// planes in one go: hydrostatic tables of drafts and tank sounding tables.
// The first call at a normal buckets the faces by the given planes in one
// pass; a normal met again gets the faces sorted along it with prefix sums
// of their plane-independent terms (see MavaPolyMeshPlanes.h), so that a
// plane then costs a binary search, the clipping of the faces it cuts and a
// few products.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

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

// What makes one plane's row: the faces wholly below it and the clipped
// parts of the faces it cuts, both about O (the origin projected on the
// plane), and the wetted area with its first moments.
struct TPlaneSums {
  TMavaTetraSum Below, Cut;
  double Area = 0.0;
  T3DCoordinate AreaSum;
};

// The faces wholly below from their plane-independent terms P about R.
void AddTermsBelow(const TMavaFaceTerms& P, const T3DCoordinate& R, TPlaneSums& S) {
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
}

// The part of face C[0..N) where Height(i) + D is within the tolerance, fanned.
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

// A part small against the whole mesh: the sums from terms about R are
// dominated by faces far from O and would leave its centre with their
// rounding, so its few faces are summed about O directly.
bool IsSmallPart(const TPlaneSums& S, double WholeDet) {
  return std::fabs(S.Below.Det + S.Cut.Det) < 1e-2 * std::fabs(WholeDet);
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

}  // namespace

TMavaPlaneTable& TMavaPolyMesh::PlaneTable(double A, double B, double C) {
  TVolumeCache& cache = VolumeCache();
  TMavaPlaneTable& table = cache.Table;
  if (table.Valid && table.A == A && table.B == B && table.C == C) return table;
  // The arrays are reused (a new heel angle makes a new table of the same size).
  table.Valid = false;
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
  std::vector<TMavaMeshVolumeData> result(Planes.size());
  if (Planes.empty()) return result;
  if (!Build) Rebuild();
  if (WaveIsActive(Wave)) {
    for (std::size_t i = 0; i < Planes.size(); ++i) result[i] = VolumeBelowPlane(Planes[i], Wave);
    return result;
  }
  // Planes grouped by normal, each group answered in one go.
  std::vector<std::size_t> order(Planes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto sameNormal = [&](std::size_t I, std::size_t J) {
    return Planes[I].A == Planes[J].A && Planes[I].B == Planes[J].B && Planes[I].C == Planes[J].C;
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t I, std::size_t J) {
    const T3DPlane &p = Planes[I], &q = Planes[J];
    if (p.A != q.A) return p.A < q.A;
    if (p.B != q.B) return p.B < q.B;
    return p.C < q.C;
  });
  std::vector<T3DCoordinate> ring;
  ring.reserve(8);

  // The row of a plane from its sums; Small: the faces wholly below, summed
  // about O directly, for a part small against the whole mesh.
  auto finish = [&](std::size_t Index, TPlaneSums& S) {
    const T3DPlane& plane = Planes[Index];
    TMavaMeshVolumeData& r = result[Index];
    TMavaTetraSum sum = S.Below;
    sum.Det += S.Cut.Det;
    AddCoordinate(sum.Centre, S.Cut.Centre);
    const double det = sum.Det;
    // Near-empty parts: the single-plane routine's own sums decide whether
    // the volume counts at all, so they are taken from it.
    if (std::fabs(det) <= 1e-7) {
      r = VolumeBelowPlane(plane, nullptr);
      r.Area = S.Area;
      if (S.Area != 0.0) r.AreaCentre = ScalePoint(1.0 / S.Area, S.AreaSum);
      return;
    }
    r.VolumeCentre = AddPoints(ScalePoint(1.0 / det, sum.Centre), sum.O);
    r.Volume = det / 6.0;
    r.Area = S.Area;
    if (S.Area != 0.0) r.AreaCentre = ScalePoint(1.0 / S.Area, S.AreaSum);
  };
  auto wholeBelow = [&](std::size_t Index, double TotalArea, const T3DCoordinate& AreaCentre) {
    TMavaMeshVolumeData& r = result[Index];
    r = VolumeBelowPlane(Planes[Index], nullptr);
    r.Area = TotalArea;
    r.AreaCentre = AreaCentre;
  };

  for (std::size_t g = 0; g < order.size();) {
    std::size_t e = g + 1;
    while (e < order.size() && sameNormal(order[e], order[g])) ++e;
    // Planes that cut the box, and those that leave it wholly below; the
    // rest have nothing below them.
    std::vector<std::size_t> cutting, whole;
    for (std::size_t k = g; k < e; ++k) {
      std::uint8_t code;
      ClassifyBoxToPlane(Min, Max, Planes[order[k]], code);
      if (code == 3) cutting.push_back(order[k]);
      if (code == 2) whole.push_back(order[k]);
    }
    const T3DPlane& normal = Planes[order[g]];
    g = e;
    if (cutting.empty() && whole.empty()) continue;
    TVolumeCache& cache = VolumeCache();
    const T3DCoordinate* pts = cache.Points.data();
    const TMavaPlaneTable& old = cache.Table;
    TMavaPlaneBuckets& buckets = cache.Buckets;
    const bool tableFits = old.Valid && old.A == normal.A && old.B == normal.B && old.C == normal.C;
    const bool seenBefore = buckets.Valid && buckets.A == normal.A && buckets.B == normal.B && buckets.C == normal.C;
    if (tableFits || seenBefore) {
      const TMavaPlaneTable& t = PlaneTable(normal.A, normal.B, normal.C);
      for (const std::size_t index : whole) wholeBelow(index, t.TotalArea, t.AreaCentre);
      const std::size_t m = t.Order.size();
      for (const std::size_t index : cutting) {
        const T3DPlane& plane = Planes[index];
        const double d = plane.D;
        // Faces wholly below: their highest corner's value is within the
        // tolerance. The value rises with the height, so they form a prefix.
        const std::size_t below = static_cast<std::size_t>(
            std::partition_point(t.High.begin(), t.High.end(), [d](double h) { return h + d <= PlaneTolerance; }) -
            t.High.begin());
        TPlaneSums S;
        S.Below.O = S.Cut.O = ProjectPointOnPlane(T3DCoordinate{}, plane);
        AddTermsBelow(t.Prefix[below], t.Reference, S);
        auto clip = [&](std::size_t k) {
          if (!(t.Low[k] + d <= PlaneTolerance)) return;  // wholly above
          const std::int32_t f = t.Order[k];
          ClipInto(pts, cache.Corners.data() + cache.Start[f], cache.Start[f + 1] - cache.Start[f], d,
                   [&](std::int32_t i) { return t.Heights[i]; }, ring, S);
        };
        // A face of ordinary height that the plane cuts has its lowest corner
        // below the plane and so its highest no more than Extent above it.
        const double top = PlaneTolerance - d;
        const double limit = top + t.Extent + 1e-12 * (std::fabs(top) + t.Extent) + 1e-300;
        for (std::size_t k = below; k < m && t.High[k] <= limit; ++k)
          if (t.High[k] - t.Low[k] <= t.Extent) clip(k);
        for (const std::int32_t k : t.Tall)
          if (static_cast<std::size_t>(k) >= below) clip(static_cast<std::size_t>(k));
        if (IsSmallPart(S, t.Prefix[m].Det)) {
          S.Below.Det = 0.0;
          S.Below.Centre = T3DCoordinate{};
          for (std::size_t k = 0; k < below; ++k) {
            const std::int32_t f = t.Order[k];
            const std::int32_t* c = cache.Corners.data() + cache.Start[f];
            const int n = cache.Start[f + 1] - cache.Start[f];
            for (int j = 2; j < n; ++j) S.Below.Add(pts[c[0]], pts[c[j - 1]], pts[c[j]]);
          }
        }
        finish(index, S);
      }
      continue;
    }

    // The first table at this normal: one pass over the faces for all its
    // planes, nothing sorted. The planes in rising order of -D: a face
    // lies wholly below every plane from the first one its highest corner
    // is below, so its terms go to that plane's bucket, and the sums of the
    // buckets up to a plane are the faces wholly below it.
    buckets.Valid = true;
    buckets.A = normal.A;
    buckets.B = normal.B;
    buckets.C = normal.C;
    std::stable_sort(cutting.begin(), cutting.end(), [&](std::size_t I, std::size_t J) { return Planes[I].D > Planes[J].D; });
    const std::size_t m = cutting.size();
    std::vector<double> levels(m);
    std::vector<TPlaneSums> sums(m);
    for (std::size_t k = 0; k < m; ++k) {
      levels[k] = Planes[cutting[k]].D;
      sums[k].Below.O = sums[k].Cut.O = ProjectPointOnPlane(T3DCoordinate{}, Planes[cutting[k]]);
    }
    const TMavaCoordinateArray& points = cache.Points;
    std::vector<double>& heights = buckets.Heights;
    heights.resize(points.size());
    // As the sorted table forms them: height + D is the single-plane routine's value.
    for (std::size_t i = 0; i < points.size(); ++i)
      heights[i] = normal.A * points[i].X + normal.B * points[i].Y + normal.C * points[i].Z;
    // The first plane (from From on, before To) above height H: H + D within the tolerance.
    auto firstAbove = [&](double H, std::size_t From, std::size_t To) {
      while (From < To) {
        const std::size_t mid = From + (To - From) / 2;
        if (H + levels[mid] <= PlaneTolerance)
          To = mid;
        else
          From = mid + 1;
      }
      return From;
    };
    const T3DCoordinate reference = MidPoint(Min, Max);
    std::vector<TMavaFaceTerms> bucket(m + 1);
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
      // Neighbouring faces mostly share a bucket: try the last one first.
      std::size_t b;
      if ((guess == m || hi + levels[guess] <= PlaneTolerance) && (guess == 0 || !(hi + levels[guess - 1] <= PlaneTolerance)))
        b = guess;
      else
        b = firstAbove(hi, 0, m);
      guess = b;
      AddFaceTerms(bucket[b], pts, c, n, reference);
      buckets.Bucket[f] = static_cast<std::int32_t>(b);
      if (b == 0 || !(lo + levels[b - 1] <= PlaneTolerance)) continue;  // crosses no plane
      for (std::size_t k = firstAbove(lo, 0, b - 1); k < b; ++k)
        ClipInto(pts, c, n, levels[k], [&](std::int32_t i) { return heights[i]; }, ring, sums[k]);
    }
    TMavaFaceTerms running;
    std::vector<std::size_t> small;
    for (std::size_t k = 0; k < m; ++k) {
      running.Add(bucket[k]);
      AddTermsBelow(running, reference, sums[k]);
    }
    TMavaFaceTerms all = running;
    all.Add(bucket[m]);
    for (std::size_t k = 0; k < m; ++k)
      if (IsSmallPart(sums[k], all.Det)) {
        small.push_back(k);
        sums[k].Below.Det = 0.0;
        sums[k].Below.Centre = T3DCoordinate{};
      }
    if (!small.empty())
      for (std::size_t f = 0; f < faceCount; ++f) {
        const std::int32_t b = buckets.Bucket[f];
        if (b < 0 || static_cast<std::size_t>(b) > small.back()) continue;
        const std::int32_t* c = cache.Corners.data() + cache.Start[f];
        const int n = cache.Start[f + 1] - cache.Start[f];
        for (const std::size_t k : small)
          if (k >= static_cast<std::size_t>(b))
            for (int j = 2; j < n; ++j) sums[k].Below.Add(pts[c[0]], pts[c[j - 1]], pts[c[j]]);
      }
    for (std::size_t k = 0; k < m; ++k) finish(cutting[k], sums[k]);
    T3DCoordinate areaCentre;
    if (all.Area != 0.0)
      areaCentre = AddPoints(ScalePoint(1.0 / (3.0 * all.Area), {all.AreaS[0], all.AreaS[1], all.AreaS[2]}), reference);
    for (const std::size_t index : whole) wholeBelow(index, all.Area, areaCentre);
  }
  return result;
}
