// Many planes in one pass, side by side with plain one-pass references
// written here over flat arrays: a table of 100 drafts and one draft of a
// 500,000-triangle Wigley hull, a lines plan of 100 stations of a level-3
// hull, and building a mesh from a triangle soup.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <span>
#include <unordered_map>
#include <vector>

#include "BenchInTurn.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaSpline.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// --- A closed Wigley hull as a triangle soup ----------------------------------

constexpr double WL = 100.0, WB = 10.0, WD = 6.0;
using TTriangle = std::array<T3DCoordinate, 3>;

// Both sides of y = +-B/2 (1 - (2x/L - 1)^2)(1 - (1 - z/D)^2) in NX x NZ quads
// of two triangles each, closed by a deck of triangles: 4 NX NZ + 2 NX.
std::vector<TTriangle> WigleySoup(int NX, int NZ) {
  auto at = [&](int i, int k, double side) {
    const double x = WL * i / NX, z = WD * k / NZ;
    const double xi = 2 * x / WL - 1, zeta = 1 - z / WD;
    return T3DCoordinate{x, side * 0.5 * WB * (1 - xi * xi) * (1 - zeta * zeta), z};
  };
  std::vector<TTriangle> soup;
  soup.reserve(static_cast<std::size_t>(4 * NX * NZ + 2 * NX));
  for (double side : {1.0, -1.0})
    for (int i = 0; i < NX; ++i)
      for (int k = 0; k < NZ; ++k) {
        const T3DCoordinate a = at(i, k, side), b = at(i + 1, k, side), c = at(i + 1, k + 1, side),
                            d = at(i, k + 1, side);
        // The diagonal away from the keel end, so that no triangle lies
        // wholly in the centre plane (it would be shared by both sides).
        TTriangle t1 = {a, b, c}, t2 = {a, c, d};
        if (2 * i >= NX) t1 = {a, b, d}, t2 = {b, c, d};
        if (side > 0) std::swap(t1[1], t1[2]), std::swap(t2[1], t2[2]);
        soup.push_back(t1);
        soup.push_back(t2);
      }
  for (int i = 0; i < NX; ++i) {
    const T3DCoordinate a = at(i, NZ, 1), b = at(i + 1, NZ, 1), c = at(i + 1, NZ, -1), d = at(i, NZ, -1);
    soup.push_back({a, b, c});
    soup.push_back({a, c, d});
  }
  return soup;
}

const std::vector<TTriangle>& Soup() {
  static const std::vector<TTriangle> soup = WigleySoup(500, 250);
  return soup;
}

TMavaPolyMesh& SoupMesh() {
  static std::unique_ptr<TMavaPolyMesh> mesh = [] {
    std::unique_ptr<TMavaPolyMesh> m = TMavaPolyMesh::Create();
    TMavaCoordinateArray c(3);
    for (const TTriangle& t : Soup()) {
      c.assign(t.begin(), t.end());
      m->AddFace(c, 3);
    }
    m->Rebuild();
    return m;
  }();
  return *mesh;
}

T3DPlanes DraftPlanes(int Count) {
  T3DPlanes planes;
  for (int i = 0; i < Count; ++i) planes.push_back({0, 0, 1, -WD * (i + 0.5) / Count});
  return planes;
}

// --- Reference: volume and centre below horizontal planes over the soup -------

struct TRefRow {
  double Volume;
  T3DCoordinate Centre;
};

inline double Det0(const T3DCoordinate& A, const T3DCoordinate& B, const T3DCoordinate& C) {
  return A.X * (B.Y * C.Z - B.Z * C.Y) + A.Y * (B.Z * C.X - B.X * C.Z) + A.Z * (B.X * C.Y - B.Y * C.X);
}

// The part of a triangle below z = T, fanned, about O = (0, 0, T).
inline void ClipTriangle(const TTriangle& Tri, double T, double& Det, double Sum[3]) {
  T3DCoordinate ring[4];
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    const T3DCoordinate& a = Tri[(i + 2) % 3];
    const T3DCoordinate& b = Tri[i];
    const double d = a.Z - T, e = b.Z - T;
    if ((d < 0) != (e < 0)) {
      const double s = -d / (e - d);
      ring[n++] = {a.X + (b.X - a.X) * s, a.Y + (b.Y - a.Y) * s, T};
    }
    if (e < 0) ring[n++] = b;
  }
  for (int l = 2; l < n; ++l) {
    T3DCoordinate p = ring[0], q = ring[l - 1], r = ring[l];
    p.Z -= T;
    q.Z -= T;
    r.Z -= T;
    const double d = Det0(p, q, r);
    Det += d;
    Sum[0] += (p.X + q.X + r.X) * d;
    Sum[1] += (p.Y + q.Y + r.Y) * d;
    Sum[2] += (p.Z + q.Z + r.Z) * d;
  }
}

// All drafts in one pass over the triangles, nothing sorted: a triangle
// wholly below a draft (highest corner under it) adds its terms about the
// origin (det, det * S, Nz and S * Nz) to the bucket of the first draft
// above it; a triangle that reaches across drafts is clipped at each of
// them. Per draft the buckets below it sum to the faces wholly below
// (shifted to O = (0, 0, T)), and the clipped parts are added. Drafts rise.
std::vector<TRefRow> ReferenceTable(const std::vector<TTriangle>& Soup, const std::vector<double>& Drafts) {
  const std::size_t m = Drafts.size();
  std::vector<std::array<double, 8>> bucket(m + 1, std::array<double, 8>{});
  std::vector<std::array<double, 4>> clipped(m, std::array<double, 4>{});
  // Drafts evenly spaced (as here) find their index by arithmetic; the
  // search only corrects the rounding.
  const double first = Drafts.front(), step = m > 1 ? (Drafts.back() - first) / static_cast<double>(m - 1) : 1.0;
  auto firstAbove = [&](double Z) {
    std::ptrdiff_t k = static_cast<std::ptrdiff_t>(std::floor((Z - first) / step)) + 1;
    k = std::clamp<std::ptrdiff_t>(k, 0, static_cast<std::ptrdiff_t>(m));
    while (k > 0 && Drafts[static_cast<std::size_t>(k) - 1] > Z) --k;
    while (k < static_cast<std::ptrdiff_t>(m) && Drafts[static_cast<std::size_t>(k)] <= Z) ++k;
    return static_cast<std::size_t>(k);
  };
  for (const TTriangle& t : Soup) {
    const double hi = std::max({t[0].Z, t[1].Z, t[2].Z}), lo = std::min({t[0].Z, t[1].Z, t[2].Z});
    const std::size_t above = firstAbove(hi);
    if (above < m) {
      const double d = Det0(t[0], t[1], t[2]);
      const double s[3] = {t[0].X + t[1].X + t[2].X, t[0].Y + t[1].Y + t[2].Y, t[0].Z + t[1].Z + t[2].Z};
      const double nz = (t[1].X - t[0].X) * (t[2].Y - t[0].Y) - (t[1].Y - t[0].Y) * (t[2].X - t[0].X);
      std::array<double, 8>& b = bucket[above];
      b[0] += d, b[1] += d * s[0], b[2] += d * s[1], b[3] += d * s[2];
      b[4] += nz, b[5] += s[0] * nz, b[6] += s[1] * nz, b[7] += s[2] * nz;
    }
    for (std::size_t j = firstAbove(lo); j < above; ++j) {
      std::array<double, 4>& c = clipped[j];
      ClipTriangle(t, Drafts[j], c[0], &c[1]);
    }
  }
  std::vector<TRefRow> rows;
  rows.reserve(m);
  std::array<double, 8> p{};
  for (std::size_t j = 0; j < m; ++j) {
    for (int k = 0; k < 8; ++k) p[k] += bucket[j][k];
    const double T = Drafts[j];
    // About O = (0, 0, T): det_O = det - T Nz; sum det_O (S - 3 O) = det S - T (S Nz) - 3 O det_O.
    double det = p[0] - T * p[4];
    double sum[3] = {p[1] - T * p[5], p[2] - T * p[6], p[3] - T * p[7] - 3 * T * det};
    det += clipped[j][0];
    sum[0] += clipped[j][1], sum[1] += clipped[j][2], sum[2] += clipped[j][3];
    TRefRow r;
    r.Volume = det / 6;
    r.Centre = {sum[0] / (4 * det), sum[1] / (4 * det), sum[2] / (4 * det) + T};
    rows.push_back(r);
  }
  return rows;
}

std::vector<double> DraftLevels(int Count) {
  std::vector<double> levels;
  for (int i = 0; i < Count; ++i) levels.push_back(WD * (i + 0.5) / Count);
  return levels;
}

void BM_PlanesDraftTable_Ours(benchmark::State& State) {
  TMavaPolyMesh& mesh = SoupMesh();
  const T3DPlanes planes = DraftPlanes(100);
  for (auto _ : State) benchmark::DoNotOptimize(mesh.VolumesBelowParallelPlanes(planes, nullptr).data());
  State.counters["faces"] = mesh.NumberOfFaces();
  State.counters["closed"] = mesh.IsClosed();
  State.counters["volume"] = mesh.Volume;
}
BENCHMARK(BM_PlanesDraftTable_Ours)->Unit(benchmark::kMillisecond);

// The table after the normal changed (a new heel angle every call, never
// one met before): the one-pass road of a first table at a normal.
void BM_PlanesDraftTable_OursNewNormal(benchmark::State& State) {
  TMavaPolyMesh& mesh = SoupMesh();
  T3DPlanes planes = DraftPlanes(100);
  int turn = 0;
  for (auto _ : State) {
    const double b = 1e-9 * (1 + 1e-3 * ++turn);  // never a normal met before
    for (T3DPlane& p : planes) p.B = b;
    benchmark::DoNotOptimize(mesh.VolumesBelowParallelPlanes(planes, nullptr).data());
  }
}
BENCHMARK(BM_PlanesDraftTable_OursNewNormal)->Unit(benchmark::kMillisecond);

void BM_PlanesDraftTable_SingleCalls(benchmark::State& State) {
  TMavaPolyMesh& mesh = SoupMesh();
  const T3DPlanes planes = DraftPlanes(100);
  for (auto _ : State)
    for (const T3DPlane& p : planes) benchmark::DoNotOptimize(mesh.VolumeBelowPlane(p, nullptr).Volume);
}
BENCHMARK(BM_PlanesDraftTable_SingleCalls)->Unit(benchmark::kMillisecond);

void BM_PlanesDraftTable_Reference(benchmark::State& State) {
  const std::vector<TTriangle>& soup = Soup();
  const std::vector<double> drafts = DraftLevels(100);
  // The reference agrees with ours (a wrong reference would make any ratio meaningless).
  const std::vector<TRefRow> ref = ReferenceTable(soup, drafts);
  const std::vector<TMavaMeshVolumeData> ours = SoupMesh().VolumesBelowParallelPlanes(DraftPlanes(100), nullptr);
  for (std::size_t i = 0; i < ref.size(); ++i)
    if (std::fabs(ref[i].Volume - ours[i].Volume) > 1e-9 * std::fabs(ours.back().Volume) ||
        std::fabs(ref[i].Centre.Z - ours[i].VolumeCentre.Z) > 1e-9)
      State.SkipWithError("reference and ours differ");
  for (auto _ : State) benchmark::DoNotOptimize(ReferenceTable(soup, drafts).data());
}
BENCHMARK(BM_PlanesDraftTable_Reference)->Unit(benchmark::kMillisecond);

// One draft: ours (the single-plane routine) and a streaming pass over the soup.
void BM_PlanesOneDraft_Ours(benchmark::State& State) {
  TMavaPolyMesh& mesh = SoupMesh();
  for (auto _ : State) benchmark::DoNotOptimize(mesh.VolumeBelowPlane({0, 0, 1, -2.7}, nullptr).Volume);
}
BENCHMARK(BM_PlanesOneDraft_Ours)->Unit(benchmark::kMillisecond);

// The streaming pass: faces wholly below by their determinant about
// (0, 0, T), the ones the plane cuts clipped.
void OneDraftReference(const std::vector<TTriangle>& Soup, double T, double& Det, double Sum[3]) {
  Det = 0.0;
  Sum[0] = Sum[1] = Sum[2] = 0.0;
  for (const TTriangle& t : Soup) {
    if (t[0].Z < T && t[1].Z < T && t[2].Z < T) {
      const T3DCoordinate p = {t[0].X, t[0].Y, t[0].Z - T}, q = {t[1].X, t[1].Y, t[1].Z - T},
                          r = {t[2].X, t[2].Y, t[2].Z - T};
      const double d = Det0(p, q, r);
      Det += d;
      Sum[0] += (p.X + q.X + r.X) * d;
      Sum[1] += (p.Y + q.Y + r.Y) * d;
      Sum[2] += (p.Z + q.Z + r.Z) * d;
    } else if (t[0].Z < T || t[1].Z < T || t[2].Z < T) {
      ClipTriangle(t, T, Det, Sum);
    }
  }
}

void BM_PlanesOneDraft_Reference(benchmark::State& State) {
  const std::vector<TTriangle>& soup = Soup();
  for (auto _ : State) {
    double det, sum[3];
    OneDraftReference(soup, 2.7, det, sum);
    benchmark::DoNotOptimize(det);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PlanesOneDraft_Reference)->Unit(benchmark::kMillisecond);

// --- Lines plan: 100 stations of a level-3 hull --------------------------------

constexpr double HullLength = 50.0, HullBeam = 8.0, HullDepth = 5.0;

// The hull of the section benchmarks: 50 x 40 control quads, level 3 (128,000 faces).
TMavaSubdivisionSurface& StationHull() {
  static std::unique_ptr<TMavaSubdivisionSurface> S = [] {
    constexpr int NX = 50, NG = 40;
    auto s = TMavaSubdivisionSurface::Create();
    std::vector<TMavaSubdivisionControlPoint*> P;
    for (int i = 0; i <= NX; ++i)
      for (int k = 0; k <= NG; ++k) {
        const double x = HullLength * i / NX, z = HullDepth * k / NG;
        const double xi = 2 * x / HullLength - 1, zeta = z / HullDepth;
        const double y = 0.5 * HullBeam * (1 - xi * xi) * (1 - (1 - zeta) * (1 - zeta) * 0.8) + (k > 0 ? 0.01 : 0.0);
        P.push_back(s->AddControlPoint({x, y, z}, false));
      }
    auto At = [&](int i, int k) { return P[i * (NG + 1) + k]; };
    for (int i = 0; i < NX; ++i)
      for (int k = 0; k < NG; ++k)
        s->AddControlFaceFromPoints({At(i, k), At(i + 1, k), At(i + 1, k + 1), At(i, k + 1)}, true, nullptr);
    s->SetBoundaryCreases(1, 1);
    s->SetSubdivisionLevel(3);
    s->Rebuild();
    return s;
  }();
  return *S;
}

std::vector<T3DPlane> Stations(int Count) {
  std::vector<T3DPlane> planes;
  for (int i = 0; i < Count; ++i) planes.push_back({1, 0, 0, -HullLength * (i + 0.5) / Count});
  return planes;
}

void DestroyAll(std::vector<TFasterList<TMavaSpline>>& Curves) {
  for (TFasterList<TMavaSpline>& list : Curves) {
    for (TMavaSpline* c : list) delete c;
    list.Clear();
  }
}

void BM_PlanesLinesPlan_Ours(benchmark::State& State) {
  TMavaSubdivisionSurface& S = StationHull();
  const std::vector<T3DPlane> planes = Stations(100);
  std::vector<TFasterList<TMavaSpline>> curves;
  std::int64_t points = 0;
  for (auto _ : State) {
    S.IntersectWithPlanes(planes, false, false, curves, nullptr);
    State.PauseTiming();
    points = 0;
    for (const TFasterList<TMavaSpline>& list : curves)
      for (TMavaSpline* c : list) points += c->GetNumberOfPoints();
    DestroyAll(curves);
    State.ResumeTiming();
  }
  State.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_PlanesLinesPlan_Ours)->Unit(benchmark::kMillisecond);

void BM_PlanesLinesPlan_SingleCalls(benchmark::State& State) {
  TMavaSubdivisionSurface& S = StationHull();
  const std::vector<T3DPlane> planes = Stations(100);
  TFasterList<TMavaSpline> curves;
  for (auto _ : State) {
    for (const T3DPlane& p : planes) S.IntersectWithPlane(p, false, false, curves, nullptr);
    State.PauseTiming();
    for (TMavaSpline* c : curves) delete c;
    curves.Clear();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_PlanesLinesPlan_SingleCalls)->Unit(benchmark::kMillisecond);

// The refined hull as flat arrays: point coordinates, four point and four
// edge indexes per face (edge k joins corner k-1 and corner k).
struct TFlatQuads {
  std::vector<T3DCoordinate> Points;
  std::vector<std::array<std::int32_t, 4>> Corners, Edges;
  std::int32_t EdgeCount = 0;
};

const TFlatQuads& FlatStationHull() {
  static const TFlatQuads flat = [] {
    TMavaSubdivisionSurface& S = StationHull();
    TFlatQuads f;
    std::unordered_map<const void*, std::int32_t> points, edges;
    for (TMavaSubdivisionControlFace* cf : S.ControlFaces)
      for (TMavaSubdivisionFace* face : cf->Children) {
        std::array<std::int32_t, 4> c{}, e{};
        for (int k = 0; k < 4; ++k) {
          const TMavasubdivisionPoint* p = face->GetPoint(k);
          auto [it, added] = points.emplace(p, static_cast<std::int32_t>(f.Points.size()));
          if (added) f.Points.push_back(p->GetCoordinate());
          c[k] = it->second;
          auto [jt, eAdded] = edges.emplace(face->GetEdge(k), f.EdgeCount);
          if (eAdded) ++f.EdgeCount;
          e[k] = jt->second;
        }
        f.Corners.push_back(c);
        f.Edges.push_back(e);
      }
    return f;
  }();
  return flat;
}

// One pass over the faces for all stations (sorted levels): each face finds
// the stations within its x range by binary search and adds a segment per
// station keyed by the two crossed edges; per station the segments are
// chained through an edge-indexed table into polylines.
std::int64_t ReferenceLinesPlan(const TFlatQuads& F, const std::vector<double>& Levels,
                                std::vector<std::vector<std::vector<T3DCoordinate>>>& Out) {
  struct TSeg {
    std::int32_t E[2];
    T3DCoordinate P[2];
  };
  std::vector<std::vector<TSeg>> segs(Levels.size());
  const std::size_t faces = F.Corners.size();
  for (std::size_t f = 0; f < faces; ++f) {
    const auto& c = F.Corners[f];
    double x[4], lo, hi;
    for (int k = 0; k < 4; ++k) x[k] = F.Points[c[k]].X;
    lo = std::min({x[0], x[1], x[2], x[3]});
    hi = std::max({x[0], x[1], x[2], x[3]});
    auto first = std::lower_bound(Levels.begin(), Levels.end(), lo);
    for (auto it = first; it != Levels.end() && *it <= hi; ++it) {
      const double L = *it;
      TSeg s;
      int m = 0;
      for (int k = 0; k < 4 && m < 2; ++k) {
        const int p = (k + 3) % 4;
        const double d = x[p] - L, e = x[k] - L;
        if ((d < 0) != (e < 0)) {
          const double t = -d / (e - d);
          const T3DCoordinate &a = F.Points[c[p]], &b = F.Points[c[k]];
          s.P[m] = {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t};
          s.E[m++] = F.Edges[f][k];
        }
      }
      if (m == 2) segs[static_cast<std::size_t>(it - Levels.begin())].push_back(s);
    }
  }
  std::int64_t points = 0;
  std::vector<std::array<std::int32_t, 2>> at(static_cast<std::size_t>(F.EdgeCount), {-1, -1});
  std::vector<char> used;
  Out.assign(Levels.size(), {});
  for (std::size_t l = 0; l < Levels.size(); ++l) {
    const std::vector<TSeg>& S = segs[l];
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(S.size()); ++i)
      for (const std::int32_t e : S[i].E) (at[e][0] < 0 ? at[e][0] : at[e][1]) = i;
    used.assign(S.size(), 0);
    for (std::size_t i = 0; i < S.size(); ++i) {
      if (used[i]) continue;
      used[i] = 1;
      std::vector<T3DCoordinate> line = {S[i].P[0], S[i].P[1]};
      // Grow at the end through edge E[1], then at the start through E[0].
      for (int side = 1; side >= 0; --side) {
        std::int32_t edge = S[i].E[side];
        std::vector<T3DCoordinate> grow;
        for (;;) {
          const auto& a = at[edge];
          const std::int32_t next = a[0] >= 0 && !used[a[0]] ? a[0] : (a[1] >= 0 && !used[a[1]] ? a[1] : -1);
          if (next < 0) break;
          used[next] = 1;
          const int enter = S[next].E[0] == edge ? 0 : 1;
          grow.push_back(S[next].P[1 - enter]);
          edge = S[next].E[1 - enter];
        }
        if (side == 1)
          line.insert(line.end(), grow.begin(), grow.end());
        else
          line.insert(line.begin(), grow.rbegin(), grow.rend());
      }
      points += static_cast<std::int64_t>(line.size());
      Out[l].push_back(std::move(line));
    }
    for (const TSeg& s : S)
      for (const std::int32_t e : s.E) at[e] = {-1, -1};
  }
  return points;
}

void BM_PlanesLinesPlan_Reference(benchmark::State& State) {
  const TFlatQuads& flat = FlatStationHull();
  std::vector<double> levels;
  for (const T3DPlane& p : Stations(100)) levels.push_back(-p.D);
  std::vector<std::vector<std::vector<T3DCoordinate>>> out;
  std::int64_t points = 0;
  for (auto _ : State) {
    points = ReferenceLinesPlan(flat, levels, out);
    benchmark::DoNotOptimize(out.data());
  }
  State.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_PlanesLinesPlan_Reference)->Unit(benchmark::kMillisecond);

void BM_PlanesDraftTable_RatioInTurn(benchmark::State& State) {
  TMavaPolyMesh& mesh = SoupMesh();
  const T3DPlanes planes = DraftPlanes(100);
  const std::vector<double> drafts = DraftLevels(100);
  InTurn(
      State, [&] { benchmark::DoNotOptimize(mesh.VolumesBelowParallelPlanes(planes, nullptr).data()); },
      [&] { benchmark::DoNotOptimize(ReferenceTable(Soup(), drafts).data()); });
}
BENCHMARK(BM_PlanesDraftTable_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(20);

// The table at a new heel or trim every turn (the normal moves by a
// billionth, which leaves the figures as they are, and is never one met
// before), against the same one-pass reference.
void BM_PlanesDraftTable_NewNormalRatioInTurn(benchmark::State& State) {
  TMavaPolyMesh& mesh = SoupMesh();
  T3DPlanes planes = DraftPlanes(100);
  const std::vector<double> drafts = DraftLevels(100);
  int turn = 0;
  InTurn(
      State,
      [&] {
        const double b = 1e-9 * (1 + 1e-3 * ++turn);  // never a normal met before
        for (T3DPlane& p : planes) p.B = b;
        benchmark::DoNotOptimize(mesh.VolumesBelowParallelPlanes(planes, nullptr).data());
      },
      [&] { benchmark::DoNotOptimize(ReferenceTable(Soup(), drafts).data()); });
}
BENCHMARK(BM_PlanesDraftTable_NewNormalRatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(20);

// The reference checked against the plainest loop over the same soup: one
// streaming pass per draft (OneDraftReference), 100 of them. "ratio" is the
// reference's time over the plain loops' (below 1: the bound is no slower
// than the plain loop); the largest volume difference between them is
// reported.
void BM_PlanesDraftTable_ReferenceVsPlainLoops_RatioInTurn(benchmark::State& State) {
  const std::vector<TTriangle>& soup = Soup();
  const std::vector<double> drafts = DraftLevels(100);
  std::vector<TRefRow> rows;
  std::vector<double> plain(drafts.size());
  InTurn(
      State, [&] { rows = ReferenceTable(soup, drafts); },
      [&] {
        for (std::size_t j = 0; j < drafts.size(); ++j) {
          double det, sum[3];
          OneDraftReference(soup, drafts[j], det, sum);
          plain[j] = det / 6;
        }
        benchmark::DoNotOptimize(plain.data());
      });
  double worst = 0;
  for (std::size_t j = 0; j < drafts.size(); ++j) worst = std::max(worst, std::fabs(rows[j].Volume - plain[j]));
  State.counters["volume difference"] = worst;
}
BENCHMARK(BM_PlanesDraftTable_ReferenceVsPlainLoops_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlanesOneDraft_RatioInTurn(benchmark::State& State) {
  TMavaPolyMesh& mesh = SoupMesh();
  const std::vector<TTriangle>& soup = Soup();
  InTurn(
      State, [&] { benchmark::DoNotOptimize(mesh.VolumeBelowPlane({0, 0, 1, -2.7}, nullptr).Volume); },
      [&] {
        double det, sum[3];
        OneDraftReference(soup, 2.7, det, sum);
        benchmark::DoNotOptimize(det);
        benchmark::DoNotOptimize(sum);
      });
}
BENCHMARK(BM_PlanesOneDraft_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(50);

// Ours and the reference in turn, each timed by this thread's CPU clock, so
// that both meet the same load of a shared machine; "ratio" is the median of
// the per-turn ratios.
void BM_PlanesLinesPlan_RatioInTurn(benchmark::State& State) {
  TMavaSubdivisionSurface& S = StationHull();
  const TFlatQuads& flat = FlatStationHull();
  const std::vector<T3DPlane> planes = Stations(100);
  std::vector<double> levels;
  for (const T3DPlane& p : planes) levels.push_back(-p.D);
  std::vector<TFasterList<TMavaSpline>> curves;
  std::vector<std::vector<std::vector<T3DCoordinate>>> out;
  InTurn(
      State, [&] { S.IntersectWithPlanes(planes, false, false, curves, nullptr); },
      [&] { ReferenceLinesPlan(flat, levels, out); },
      [&] {
        benchmark::DoNotOptimize(out.data());
        DestroyAll(curves);
      });
}
BENCHMARK(BM_PlanesLinesPlan_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

namespace {

// --- Building a mesh from the 500,000-triangle soup ----------------------------

// Bytes the heap hands out now (small blocks and mapped ones): the mesh's
// own structures as the allocator holds them, chunk headers and the element
// pool's slabs included. The builder's temporaries are freed by then.
std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void BM_PlanesBuildMesh_AddFace(benchmark::State& State) {
  const std::vector<TTriangle>& soup = Soup();
  for (auto _ : State) {
    std::unique_ptr<TMavaPolyMesh> m = TMavaPolyMesh::Create();
    TMavaCoordinateArray c(3);
    for (const TTriangle& t : soup) {
      c.assign(t.begin(), t.end());
      m->AddFace(c, 3);
    }
    benchmark::DoNotOptimize(m.get());
  }
  State.counters["triangles"] = static_cast<double>(soup.size());
}
BENCHMARK(BM_PlanesBuildMesh_AddFace)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

namespace {

void BM_PlanesBuildMesh_AddTriangles(benchmark::State& State) {
  const std::vector<TTriangle>& soup = Soup();
  const std::span<const T3DCoordinate> corners(soup.front().data(), 3 * soup.size());
  double bytes = 0.0;
  for (auto _ : State) {
    // Asking the heap what it holds walks its free lists: not part of the build.
    State.PauseTiming();
    const std::size_t before = HeapInUse();
    State.ResumeTiming();
    std::unique_ptr<TMavaPolyMesh> m = TMavaPolyMesh::Create();
    benchmark::DoNotOptimize(m->AddTriangles(corners));
    State.PauseTiming();
    bytes = static_cast<double>(HeapInUse() - before) / static_cast<double>(soup.size());
    m.reset();
    State.ResumeTiming();
  }
  State.counters["triangles"] = static_cast<double>(soup.size());
  State.counters["bytes per triangle"] = bytes;
}
BENCHMARK(BM_PlanesBuildMesh_AddTriangles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole road from the soup to a mesh ready for the volume routines:
// AddTriangles, then Rebuild (box, closedness, orientation of the shells).
void BM_PlanesBuildMesh_AddTrianglesAndRebuild(benchmark::State& State) {
  const std::vector<TTriangle>& soup = Soup();
  const std::span<const T3DCoordinate> corners(soup.front().data(), 3 * soup.size());
  for (auto _ : State) {
    std::unique_ptr<TMavaPolyMesh> m = TMavaPolyMesh::Create();
    m->AddTriangles(corners);
    m->Rebuild();
    benchmark::DoNotOptimize(m->Closed);
    State.PauseTiming();
    m.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_PlanesBuildMesh_AddTrianglesAndRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// Rebuild (orientation, box, volume) of the built mesh.
void BM_PlanesBuildMesh_Rebuild(benchmark::State& State) {
  const std::vector<TTriangle>& soup = Soup();
  std::unique_ptr<TMavaPolyMesh> m = TMavaPolyMesh::Create();
  m->AddTriangles(std::span<const T3DCoordinate>(soup.front().data(), 3 * soup.size()));
  for (auto _ : State) {
    m->SetBuild(false);
    m->Rebuild();
  }
}
BENCHMARK(BM_PlanesBuildMesh_Rebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
