// Volume, centre and wetted area of a built polygon mesh below many parallel
// planes in one go: hydrostatic tables of drafts and tank sounding tables.
// The faces are sorted once along the plane normal with prefix sums of their
// plane-independent terms (see MavaPolyMeshPlanes.h); a plane then costs a
// binary search, the clipping of the faces it cuts and a few products.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "foundation/MavaPlaneSections.h"
#include "geometry/MavaPolyMesh.h"

namespace {

constexpr double PlaneTolerance = 1e-5;

// The terms of one face (fan triangles P0, P(k-1), P(k)) about R.
TMavaFaceTerms FaceTerms(const T3DCoordinate* Points, const std::int32_t* C, int N, const T3DCoordinate& R) {
  TMavaFaceTerms t;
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
    t.Det += d;
    t.Area += area;
    for (int i = 0; i < 3; ++i) {
      t.DetS[i] += d * s[i];
      t.N[i] += n[i];
      t.AreaS[i] += area * s[i];
      for (int j = 0; j < 3; ++j) t.SN[i][j] += s[i] * n[j];
    }
  }
  return t;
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
  // Planes grouped by normal, each group answered from one table.
  std::vector<std::size_t> order(Planes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t I, std::size_t J) {
    const T3DPlane &p = Planes[I], &q = Planes[J];
    if (p.A != q.A) return p.A < q.A;
    if (p.B != q.B) return p.B < q.B;
    return p.C < q.C;
  });
  std::vector<T3DCoordinate> ring;
  ring.reserve(8);
  TMavaPlaneTable* table = nullptr;
  for (const std::size_t index : order) {
    const T3DPlane& plane = Planes[index];
    TMavaMeshVolumeData& r = result[index];
    std::uint8_t code;
    ClassifyBoxToPlane(Min, Max, plane, code);
    if (code != 3) {
      if (code == 2) {
        r = VolumeBelowPlane(plane, nullptr);
        const TMavaPlaneTable& t = PlaneTable(plane.A, plane.B, plane.C);
        table = nullptr;  // PlaneTable may have been rebuilt: look it up again below
        r.Area = t.TotalArea;
        r.AreaCentre = t.AreaCentre;
      }
      continue;
    }
    if (!table || table->A != plane.A || table->B != plane.B || table->C != plane.C)
      table = &PlaneTable(plane.A, plane.B, plane.C);
    const TMavaPlaneTable& t = *table;
    const TVolumeCache& cache = *FVolumeCache;
    const T3DCoordinate* pts = cache.Points.data();
    const double d = plane.D;
    const std::size_t m = t.Order.size();
    // Faces wholly below: their highest corner's value is within the
    // tolerance. The value rises with the height, so they form a prefix.
    const std::size_t below = static_cast<std::size_t>(
        std::partition_point(t.High.begin(), t.High.end(), [d](double h) { return h + d <= PlaneTolerance; }) -
        t.High.begin());

    const T3DCoordinate o = ProjectPointOnPlane(T3DCoordinate{}, plane);
    const T3DCoordinate& ref = t.Reference;
    const double w[3] = {o.X - ref.X, o.Y - ref.Y, o.Z - ref.Z};
    const TMavaFaceTerms& p = t.Prefix[below];
    TMavaTetraSum sum;
    sum.O = o;
    sum.Det = p.Det - (w[0] * p.N[0] + w[1] * p.N[1] + w[2] * p.N[2]);
    double centre[3];
    for (int i = 0; i < 3; ++i)
      centre[i] = 0.25 * (p.DetS[i] - (p.SN[i][0] * w[0] + p.SN[i][1] * w[1] + p.SN[i][2] * w[2]) - 3.0 * w[i] * sum.Det);
    sum.Centre = {centre[0], centre[1], centre[2]};
    double area = p.Area;
    T3DCoordinate areaSum = {p.AreaS[0] / 3.0 + p.Area * ref.X, p.AreaS[1] / 3.0 + p.Area * ref.Y,
                             p.AreaS[2] / 3.0 + p.Area * ref.Z};

    // The clipped faces' own sums, kept apart for the direct road below.
    TMavaTetraSum cut;
    cut.O = o;
    auto clip = [&](std::size_t k) {
      if (!(t.Low[k] + d <= PlaneTolerance)) return;  // wholly above
      const std::int32_t f = t.Order[k];
      const std::int32_t* c = cache.Corners.data() + cache.Start[f];
      const int n = cache.Start[f + 1] - cache.Start[f];
      MavaClipFaceBelow(pts, c, n, PlaneTolerance, [&](int i) { return t.Heights[c[i]] + d; }, ring);
      for (std::size_t l = 2; l < ring.size(); ++l) {
        cut.Add(ring[0], ring[l - 1], ring[l]);
        const double a = TriangleArea(ring[0], ring[l - 1], ring[l]);
        area += a;
        const double s = a / 3.0;
        areaSum.X += (ring[0].X + ring[l - 1].X + ring[l].X) * s;
        areaSum.Y += (ring[0].Y + ring[l - 1].Y + ring[l].Y) * s;
        areaSum.Z += (ring[0].Z + ring[l - 1].Z + ring[l].Z) * s;
      }
    };
    // A face of ordinary height that the plane cuts has its lowest corner
    // below the plane and so its highest no more than Extent above it.
    const double top = PlaneTolerance - d;
    const double limit = top + t.Extent + 1e-12 * (std::fabs(top) + t.Extent) + 1e-300;
    for (std::size_t k = below; k < m && t.High[k] <= limit; ++k)
      if (t.High[k] - t.Low[k] <= t.Extent) clip(k);
    for (const std::int32_t k : t.Tall)
      if (static_cast<std::size_t>(k) >= below) clip(static_cast<std::size_t>(k));

    // A part small against the whole mesh: the prefix sums are dominated by
    // terms of faces far from O and would leave its centre with their
    // rounding, so its few faces are summed about O directly.
    if (std::fabs(sum.Det + cut.Det) < 1e-2 * std::fabs(t.Prefix[m].Det)) {
      sum.Det = 0.0;
      sum.Centre = T3DCoordinate{};
      for (std::size_t k = 0; k < below; ++k) {
        const std::int32_t f = t.Order[k];
        const std::int32_t* c = cache.Corners.data() + cache.Start[f];
        const int n = cache.Start[f + 1] - cache.Start[f];
        const T3DCoordinate& p0 = pts[c[0]];
        for (int j = 2; j < n; ++j) sum.Add(p0, pts[c[j - 1]], pts[c[j]]);
      }
    }
    sum.Det += cut.Det;
    AddCoordinate(sum.Centre, cut.Centre);
    double det = sum.Det;
    // Near-empty parts: the single-plane routine's own sums decide whether
    // the volume counts at all, so they are taken from it.
    if (std::fabs(det) <= 1e-7) {
      const double keepArea = area;
      r = VolumeBelowPlane(plane, nullptr);
      r.Area = keepArea;
      if (keepArea != 0.0) r.AreaCentre = ScalePoint(1.0 / keepArea, areaSum);
      continue;
    }
    r.VolumeCentre = AddPoints(ScalePoint(1.0 / det, sum.Centre), sum.O);
    r.Volume = det / 6.0;
    r.Area = area;
    if (area != 0.0) r.AreaCentre = ScalePoint(1.0 / area, areaSum);
  }
  return result;
}
