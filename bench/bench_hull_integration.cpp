// The hull integration of the hydrostatic calculation against plain passes
// written here over the same refined triangles as one flat array (both
// halves, the mirror stored): one upright Calculate at one draft against a
// streaming pass below one plane, and a table of 100 drafts against a
// one-pass bound that puts each triangle into the bucket of its draft. Two
// hulls: a level-4 hull of 2,000 control faces and a Wigley hull of about
// 500,000 triangles. Ratios are taken in turn on the thread's CPU clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchInTurn.h"
#include "../tests/support/WigleyNet.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

using THullTriangle = std::array<T3DCoordinate, 3>;

constexpr double HL = 100.0, HB = 10.0, HD = 6.0;

// Half of the Wigley hull y = B/2 (1 - (2x/L - 1)^2)(1 - (1 - z/D)^2) as NX x NZ
// control quads, open at the deck (which stays dry), refined to Level.
std::unique_ptr<TTavren> WigleyIntegrationModel(int NX, int NZ, int Level) {
  return WigleyNetSupport::WigleyNetModel(HL, HB, HD, NX, NZ, Level, true);
}

// The refined faces' fan triangles, each half stored.
std::vector<THullTriangle> RefinedTriangles(TMavaSubdivisionSurface& S) {
  std::vector<THullTriangle> out;
  for (const TMavaSubdivisionControlFace* c : S.RefinedFaces())
    for (const TMavaSubdivisionFace* f : c->Children) {
      const std::int32_t n = f->NumberOfPoints();
      for (std::int32_t j = 2; j < n; ++j) {
        const T3DCoordinate a = f->GetPoint(0)->Coordinate, b = f->GetPoint(j - 1)->Coordinate,
                            d = f->GetPoint(j)->Coordinate;
        out.push_back({a, b, d});
        out.push_back({T3DCoordinate{a.X, -a.Y, a.Z}, T3DCoordinate{d.X, -d.Y, d.Z}, T3DCoordinate{b.X, -b.Y, b.Z}});
      }
    }
  return out;
}

struct THullBench {
  std::unique_ptr<TTavren> Model;
  std::vector<THullTriangle> Triangles;
};

THullBench& Level4Hull() {
  static THullBench h = [] {
    THullBench b;
    b.Model = WigleyIntegrationModel(50, 40, 4);
    b.Triangles = RefinedTriangles(*b.Model->Surface);
    return b;
  }();
  return h;
}

THullBench& Wigley500k() {
  static THullBench h = [] {
    THullBench b;
    b.Model = WigleyIntegrationModel(125, 63, 2);
    b.Triangles = RefinedTriangles(*b.Model->Surface);
    return b;
  }();
  return h;
}

inline double HullDet(const T3DCoordinate& A, const T3DCoordinate& B, const T3DCoordinate& C) {
  return A.X * (B.Y * C.Z - B.Z * C.Y) + A.Y * (B.Z * C.X - B.X * C.Z) + A.Z * (B.X * C.Y - B.Y * C.X);
}

// The part of a triangle below z = T, fanned about (0, 0, T).
inline void ClipHullTriangle(const THullTriangle& Tri, double T, double& Det, double Sum[3]) {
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
    const double d = HullDet(p, q, r);
    Det += d;
    Sum[0] += (p.X + q.X + r.X) * d;
    Sum[1] += (p.Y + q.Y + r.Y) * d;
    Sum[2] += (p.Z + q.Z + r.Z) * d;
  }
}

// One plain streaming pass: volume and centre below z = T.
double StreamingVolume(const std::vector<THullTriangle>& Tris, double T, T3DCoordinate& Centre) {
  double det = 0.0, sum[3] = {0.0, 0.0, 0.0};
  for (const THullTriangle& t : Tris) {
    if (t[0].Z < T && t[1].Z < T && t[2].Z < T) {
      const T3DCoordinate p = {t[0].X, t[0].Y, t[0].Z - T}, q = {t[1].X, t[1].Y, t[1].Z - T},
                          r = {t[2].X, t[2].Y, t[2].Z - T};
      const double d = HullDet(p, q, r);
      det += d;
      sum[0] += (p.X + q.X + r.X) * d;
      sum[1] += (p.Y + q.Y + r.Y) * d;
      sum[2] += (p.Z + q.Z + r.Z) * d;
    } else if (t[0].Z < T || t[1].Z < T || t[2].Z < T) {
      ClipHullTriangle(t, T, det, sum);
    }
  }
  Centre = {sum[0] / (4 * det), sum[1] / (4 * det), sum[2] / (4 * det) + T};
  return det / 6.0;
}

// The one-pass bound of a table of drafts T0 + i dT: each triangle goes into
// the bucket of the first draft that has it wholly below (terms about the
// origin: det, det S, Nz, S Nz), is clipped at the drafts that cut it, and
// the buckets are summed up once.
std::vector<double> BucketedVolumes(const std::vector<THullTriangle>& Tris, double T0, double DT, int Count) {
  std::vector<std::array<double, 8>> bucket(static_cast<std::size_t>(Count) + 1, std::array<double, 8>{});
  std::vector<double> cutDet(static_cast<std::size_t>(Count), 0.0);
  std::vector<std::array<double, 3>> cutSum(static_cast<std::size_t>(Count), std::array<double, 3>{});
  for (const THullTriangle& t : Tris) {
    const double lo = std::min({t[0].Z, t[1].Z, t[2].Z}), hi = std::max({t[0].Z, t[1].Z, t[2].Z});
    const int kb = std::clamp(static_cast<int>(std::floor((hi - T0) / DT)) + 1, 0, Count);
    const int ka = std::clamp(static_cast<int>(std::floor((lo - T0) / DT)) + 1, 0, Count);
    for (int k = ka; k < kb; ++k) {
      double s[3] = {0, 0, 0};
      double d = 0.0;
      ClipHullTriangle(t, T0 + k * DT, d, s);
      cutDet[static_cast<std::size_t>(k)] += d;
      for (int j = 0; j < 3; ++j) cutSum[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] += s[j];
    }
    const double d = HullDet(t[0], t[1], t[2]);
    const double sx = t[0].X + t[1].X + t[2].X, sy = t[0].Y + t[1].Y + t[2].Y, sz = t[0].Z + t[1].Z + t[2].Z;
    const double nz = (t[1].X - t[0].X) * (t[2].Y - t[0].Y) - (t[1].Y - t[0].Y) * (t[2].X - t[0].X);
    std::array<double, 8>& b = bucket[static_cast<std::size_t>(kb)];
    b[0] += d;
    b[1] += d * sx;
    b[2] += d * sy;
    b[3] += d * sz;
    b[4] += nz;
    b[5] += sx * nz;
    b[6] += sy * nz;
    b[7] += sz * nz;
  }
  std::vector<double> volumes(static_cast<std::size_t>(Count));
  std::array<double, 8> run{};
  for (int k = 0; k < Count; ++k) {
    for (int j = 0; j < 8; ++j) run[static_cast<std::size_t>(j)] += bucket[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
    const double T = T0 + k * DT;
    const double det = run[0] - T * run[4] + cutDet[static_cast<std::size_t>(k)];
    volumes[static_cast<std::size_t>(k)] = det / 6.0;
  }
  return volumes;
}

std::vector<double> TableDrafts(int Count) {
  std::vector<double> d;
  for (int i = 0; i < Count; ++i) d.push_back(0.05 + 5.0 * i / Count);
  return d;
}

// Ours agrees with the references before anything is timed.
bool Agrees(THullBench& H, benchmark::State& State) {
  TMavaHydrostaticCalc C(H.Model.get(), false);
  C.SetDraft(2.91734);
  C.Calculate();
  T3DCoordinate centre;
  const double v = StreamingVolume(H.Triangles, 2.91734, centre);
  if (!(std::fabs(v - C.Data.MouldedVolume) <= 1e-9 * v) || std::fabs(centre.Z - C.Data.CenterOfBuoyancy.Z) > 1e-9) {
    State.SkipWithError("the streaming reference and Calculate differ");
    return false;
  }
  const std::vector<double> drafts = TableDrafts(100);
  std::vector<TMavaHydrostaticsData> rows;
  std::vector<std::uint8_t> status;
  C.CalculateDrafts(drafts, rows, status);
  const std::vector<double> bucketed = BucketedVolumes(H.Triangles, 0.05, 0.05, 100);
  for (std::size_t i = 0; i < drafts.size(); ++i)
    if (std::fabs(bucketed[i] - rows[i].MouldedVolume) > 1e-9 * std::fabs(v)) {
      State.SkipWithError("the bucketed reference and the table differ");
      return false;
    }
  return true;
}

void OneDraftInTurn(benchmark::State& State, THullBench& H) {
  if (!Agrees(H, State)) return;
  TMavaHydrostaticCalc C(H.Model.get(), false);
  T3DCoordinate centre;
  int turn = 0;
  InTurn(
      State,
      [&] {
        // A new draft each turn, so that nothing is kept from the last one.
        C.SetDraft(2.91734 + 1e-7 * (++turn % 2));
        C.Calculate();
        benchmark::DoNotOptimize(C.Data.MouldedVolume);
      },
      [&] { benchmark::DoNotOptimize(StreamingVolume(H.Triangles, 2.91734, centre)); });
  State.counters["triangles"] = static_cast<double>(H.Triangles.size());
}

void TableInTurn(benchmark::State& State, THullBench& H, double Heel) {
  if (!Agrees(H, State)) return;
  TMavaHydrostaticCalc C(H.Model.get(), false);
  C.SetTrim(0.5);
  C.SetHeel(Heel);
  const std::vector<double> drafts = TableDrafts(100);
  std::vector<TMavaHydrostaticsData> rows;
  std::vector<std::uint8_t> status;
  InTurn(
      State,
      [&] {
        C.CalculateDrafts(drafts, rows, status);
        benchmark::DoNotOptimize(rows.data());
      },
      [&] { benchmark::DoNotOptimize(BucketedVolumes(H.Triangles, 0.05, 0.05, 100).data()); });
  State.counters["triangles"] = static_cast<double>(H.Triangles.size());
}

void BM_HullIntegrationOneDraft_Level4(benchmark::State& State) { OneDraftInTurn(State, Level4Hull()); }
BENCHMARK(BM_HullIntegrationOneDraft_Level4)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HullIntegrationOneDraft_Wigley500k(benchmark::State& State) { OneDraftInTurn(State, Wigley500k()); }
BENCHMARK(BM_HullIntegrationOneDraft_Wigley500k)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HullIntegrationTable_Level4(benchmark::State& State) { TableInTurn(State, Level4Hull(), 0.0); }
BENCHMARK(BM_HullIntegrationTable_Level4)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HullIntegrationTable_Wigley500k(benchmark::State& State) { TableInTurn(State, Wigley500k(), 0.0); }
BENCHMARK(BM_HullIntegrationTable_Wigley500k)->Unit(benchmark::kMillisecond)->Iterations(10);

// Heeled: the pass keeps nothing from one call to the next, so every table
// is the first at its heel and trim.
void BM_HullIntegrationTable_Wigley500kHeeled(benchmark::State& State) { TableInTurn(State, Wigley500k(), 5.0); }
BENCHMARK(BM_HullIntegrationTable_Wigley500kHeeled)->Unit(benchmark::kMillisecond)->Iterations(10);

// The draft search and a free-trim balance against one upright Calculate
// (Options 1) of the same hull: the draft search for the displacement at
// 2.91734 m (trim 0, no trim balancing) and a balance with G 1 m forward of
// that draft's centre of buoyancy, reported as multiples of the Calculate.
void BalanceInTurn(benchmark::State& State, THullBench& H, bool FreeTrim) {
  TMavaHydrostaticCalc Up(H.Model.get(), false);
  Up.SetDraft(2.91734);
  Up.Calculate();
  const double W = Up.Data.Displacement;
  const T3DCoordinate G{Up.Data.CenterOfBuoyancy.X + 1.0, 0.0, 3.0};
  TMavaHydrostaticCalc C(H.Model.get(), false);
  TMavaHydrostaticCalc Single(H.Model.get(), false);
  int turn = 0;
  bool ok = true;
  InTurn(
      State,
      [&] {
        C.SetTrim(0.0);
        TMavaHydrostaticsHeel side = HhAuto;
        TMavaBalanceData result;
        ok = C.BalanceAt(W, G, true, FreeTrim, side, result) && ok;
        benchmark::DoNotOptimize(result.Draft);
      },
      [&] {
        Single.SetDraft(2.91734 + 1e-7 * (++turn % 2));
        Single.Calculate();
        benchmark::DoNotOptimize(Single.Data.MouldedVolume);
      });
  if (!ok) State.SkipWithError("the balance failed");
}

void BM_FindDraft_Level4(benchmark::State& State) { BalanceInTurn(State, Level4Hull(), false); }
BENCHMARK(BM_FindDraft_Level4)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BalanceFreeTrim_Level4(benchmark::State& State) { BalanceInTurn(State, Level4Hull(), true); }
BENCHMARK(BM_BalanceFreeTrim_Level4)->Unit(benchmark::kMillisecond)->Iterations(5);

// The table's one-pass bound checked against the plainest loops over the
// same triangles: one streaming pass per draft (StreamingVolume), 100 of
// them. "ratio" is the bound's time over the loops' (below 1: no slower than
// the plain loop); the largest volume difference is reported.
void BM_HullIntegrationTable_ReferenceVsPlainLoops_RatioInTurn(benchmark::State& State) {
  THullBench& H = Wigley500k();
  const std::vector<double> drafts = TableDrafts(100);
  std::vector<double> bucketed, plain(drafts.size());
  InTurn(
      State, [&] { bucketed = BucketedVolumes(H.Triangles, 0.05, 0.05, 100); },
      [&] {
        T3DCoordinate centre;
        for (std::size_t i = 0; i < drafts.size(); ++i) plain[i] = StreamingVolume(H.Triangles, drafts[i], centre);
        benchmark::DoNotOptimize(plain.data());
      });
  double worst = 0;
  for (std::size_t i = 0; i < drafts.size(); ++i) worst = std::max(worst, std::fabs(bucketed[i] - plain[i]));
  State.counters["volume difference"] = worst;
}
BENCHMARK(BM_HullIntegrationTable_ReferenceVsPlainLoops_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
