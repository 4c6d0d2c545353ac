// Tank contents and compartment bodies on a hull of 16 x 8 control quads
// refined to level 4 (65,536 faces for both sides): the level for a volume
// against one volume below a plane, a sounding table of 1,000 rows against
// one streaming pass over the tank's triangles (at the normal whose pieces
// were built last, and at a new heel every turn, which builds them), the
// whole sounding-table report of 4,000 rows against one such pass, and
// the rebuild of all compartments of a 30-tank model after a hull edit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchInTurn.h"
#include "../tests/support/WigleyNet.h"
#include "geometry/MavaPolyMesh.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "surface/MavaSubdivisionElements.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaTanklist.h"

namespace {

constexpr double TankHullL = 60, TankHullB = 10, TankHullH = 6;

// The net on y = B/2 (1 - xi^2)(1 - zeta^2): open at the deck, its other
// boundary on the centre plane, one symmetric layer.
std::unique_ptr<TTavren> TankHullModel(int Level) {
  return WigleyNetSupport::WigleyNetModel(TankHullL, TankHullB, TankHullH, 16, 8, Level, false);
}

// A centre-line box compartment from x0 to x1 below a deck at z = 5, its
// sides and floor the hull.
class TBenchCompartment : public TMavaTankCompartment {
public:
  std::vector<TMavaPlaneReference> Boundaries = std::vector<TMavaPlaneReference>(6);
  T3DCoordinate BoxMin, BoxMax;
  std::string ClassName() const override { return "TMavaTankBoxCompartment"; }
  bool IsBoundedByHull() override { return true; }
  void BuildGeometry() override { BuildFromHull(Boundaries, BoxMin, BoxMax, {BoxMin, BoxMax}); }
  void Rebuild() override {
    TMavaTankCompartment::Rebuild();
    BuildGeometry();
    FinishGeometry();
  }
  std::unique_ptr<TMavaTankBase> Copy() override { return nullptr; }

protected:
  friend class TTavrenBase;
  using TMavaTankCompartment::TMavaTankCompartment;
};

TBenchCompartment* AddBenchCompartment(TMavaTank& Tank, double X0, double X1) {
  auto c = TTavrenBase::Create<TBenchCompartment>(Tank.GetOwner());
  c->Permeability = 0.98;
  c->Boundaries[0].CutPlane = {-1, 0, 0, X0};
  c->Boundaries[1].CutPlane = {1, 0, 0, -X1};
  c->Boundaries[2].CutPlane = {0, -1, 0, 0};
  c->Boundaries[3].IsHull = true;
  c->Boundaries[4].IsHull = true;
  c->Boundaries[5].CutPlane = {0, 0, 1, -5};
  c->BoxMin = {X0, 0, 0};
  c->BoxMax = {X1, TankHullB / 2, 5};
  return static_cast<TBenchCompartment*>(Tank.AddCompartment(std::move(c)));
}

struct TBenchTank {
  std::unique_ptr<TTavren> Model = TankHullModel(4);
  std::unique_ptr<TMavaTank> Tank = TTavrenBase::Create<TMavaTank>(Model.get());
  std::vector<std::array<T3DCoordinate, 3>> Triangles;
  TBenchTank() {
    AddBenchCompartment(*Tank, 10, 50);
    Tank->GetVolume();
    // The body as a triangle soup for the streaming reference.
    for (const TMavaPolyMeshFace* f : Tank->GetCompartment(0)->Mesh->Faces)
      for (int k = 2; k < f->NumberOfPoints(); ++k)
        Triangles.push_back({f->GetPoint(0)->Coordinate, f->GetPoint(k - 1)->Coordinate, f->GetPoint(k)->Coordinate});
  }
};

TBenchTank& BenchTank() {
  static TBenchTank T;
  return T;
}

double Det(const T3DCoordinate& P, const T3DCoordinate& Q, const T3DCoordinate& R) {
  return P.X * (Q.Y * R.Z - Q.Z * R.Y) + P.Y * (Q.Z * R.X - Q.X * R.Z) + P.Z * (Q.X * R.Y - Q.Y * R.X);
}

// The determinant (six times the volume) and moments of the part of one
// triangle below z = T, about (0, 0, T).
inline double TriangleBelow(const std::array<T3DCoordinate, 3>& t, double T, double Sum[3]) {
  std::array<T3DCoordinate, 4> ring;
  int n = 0;
  int prev = 2;
  for (int i = 0; i < 3; ++i) {
    const double d = t[prev].Z - T, e = t[i].Z - T;
    if ((d < 0) != (e < 0)) {
      const double s = -d / (e - d);
      ring[n++] = {t[prev].X + s * (t[i].X - t[prev].X), t[prev].Y + s * (t[i].Y - t[prev].Y), 0.0};
    }
    if (e < 0) ring[n++] = {t[i].X, t[i].Y, e};
    prev = i;
  }
  double det = 0.0;
  for (int k = 2; k < n; ++k) {
    const double d = Det(ring[0], ring[k - 1], ring[k]);
    det += d;
    Sum[0] += (ring[0].X + ring[k - 1].X + ring[k].X) * d;
    Sum[1] += (ring[0].Y + ring[k - 1].Y + ring[k].Y) * d;
    Sum[2] += (ring[0].Z + ring[k - 1].Z + ring[k].Z) * d;
  }
  return det;
}

// One pass over the triangles: the volume and moments below z = T.
double StreamingVolume(const std::vector<std::array<T3DCoordinate, 3>>& Soup, double T, double Sum[3]) {
  double det = 0.0;
  Sum[0] = Sum[1] = Sum[2] = 0.0;
  for (const auto& t : Soup) det += TriangleBelow(t, T, Sum);
  return det / 6.0;
}

// The whole table in one pass over the triangles: a triangle wholly below a
// level adds its determinant terms (about the origin, moved to each level
// afterwards through the z component of its normal) to the bucket of the
// first level above it; one a level cuts is clipped at that level.
struct TBenchRow {
  double Det = 0.0, Nz = 0.0, Sum[3] = {0.0, 0.0, 0.0}, SNz[3] = {0.0, 0.0, 0.0};
};

std::vector<double> StreamingTable(const std::vector<std::array<T3DCoordinate, 3>>& Soup, const std::vector<double>& Levels) {
  const std::size_t m = Levels.size();
  std::vector<TBenchRow> bucket(m + 1), cut(m);
  const double first = Levels.front(), step = (Levels.back() - first) / static_cast<double>(m - 1);
  auto firstAbove = [&](double Z) {
    std::ptrdiff_t k = static_cast<std::ptrdiff_t>(std::floor((Z - first) / step)) + 1;
    k = std::clamp<std::ptrdiff_t>(k, 0, static_cast<std::ptrdiff_t>(m));
    while (k > 0 && Levels[static_cast<std::size_t>(k) - 1] > Z) --k;
    while (k < static_cast<std::ptrdiff_t>(m) && Levels[static_cast<std::size_t>(k)] <= Z) ++k;
    return static_cast<std::size_t>(k);
  };
  for (const auto& t : Soup) {
    const double hi = std::max({t[0].Z, t[1].Z, t[2].Z}), lo = std::min({t[0].Z, t[1].Z, t[2].Z});
    const std::size_t above = firstAbove(hi);
    if (above < m) {
      TBenchRow& b = bucket[above];
      const double d = Det(t[0], t[1], t[2]);
      const double nz = (t[1].X - t[0].X) * (t[2].Y - t[0].Y) - (t[1].Y - t[0].Y) * (t[2].X - t[0].X);
      b.Det += d;
      b.Nz += nz;
    }
    for (std::size_t j = firstAbove(lo); j < above; ++j) {
      cut[j].Det += TriangleBelow(t, Levels[j], cut[j].Sum);
    }
  }
  std::vector<double> volumes(m);
  TBenchRow run;
  for (std::size_t j = 0; j < m; ++j) {
    run.Det += bucket[j].Det;
    run.Nz += bucket[j].Nz;
    // About (0, 0, h) a whole triangle's determinant is det_0 - h N_z.
    volumes[j] = (run.Det - Levels[j] * run.Nz + cut[j].Det) / 6.0;
  }
  return volumes;
}

// Volume evaluations per level search and searches that needed the full
// regula falsi, from the tank's counters since the marks.
void LevelSearchCounters(benchmark::State& State, const TMavaTank& Tank, std::uint64_t Searches0,
                         std::uint64_t Evaluations0, std::uint64_t Fallbacks0) {
  const double searches = static_cast<double>(Tank.LevelSearches - Searches0);
  if (searches == 0.0) return;
  State.counters["evaluations per search"] = static_cast<double>(Tank.LevelEvaluations - Evaluations0) / searches;
  State.counters["fallbacks per search"] = static_cast<double>(Tank.LevelFallbacks - Fallbacks0) / searches;
}

// The level for 60 % of the tank, upright: the level search and one
// VolumeAndCentreAtPlane on the same tank, in turn.
void BM_TankLevelForVolume_RatioInTurn(benchmark::State& State) {
  TMavaTank& tank = *BenchTank().Tank;
  const double v = 0.6 * tank.GetVolume();
  const std::uint64_t s0 = tank.LevelSearches, e0 = tank.LevelEvaluations, f0 = tank.LevelFallbacks;
  InTurn(
      State,
      [&] {
        T3DPlane p;
        TMavaTankVolumeData d;
        benchmark::DoNotOptimize(tank.FindLevelForVolume(v, MavaTanks::PermeabilityOwn, {0, 0, 1}, p, d));
      },
      [&] {
        TMavaTankVolumeData d;
        tank.VolumeAndCentreAtPlane(d, {0, 0, 1, -3}, MavaTanks::PermeabilityOwn);
        benchmark::DoNotOptimize(d.Volume);
      });
  LevelSearchCounters(State, tank, s0, e0, f0);
}
BENCHMARK(BM_TankLevelForVolume_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(30);

// The same at a new heel every turn, so that every search sorts the faces
// along a new normal first.
void BM_TankLevelForVolumeNewHeel_RatioInTurn(benchmark::State& State) {
  TMavaTank& tank = *BenchTank().Tank;
  const double v = 0.6 * tank.GetVolume();
  int turn = 0;
  const std::uint64_t s0 = tank.LevelSearches, e0 = tank.LevelEvaluations, f0 = tank.LevelFallbacks;
  InTurn(
      State,
      [&] {
        const double heel = (1.0 + (++turn % 20)) * 0.0174533;
        T3DPlane p;
        TMavaTankVolumeData d;
        benchmark::DoNotOptimize(
            tank.FindLevelForVolume(v, MavaTanks::PermeabilityOwn, {0, -std::sin(heel), std::cos(heel)}, p, d));
      },
      [&] {
        TMavaTankVolumeData d;
        tank.VolumeAndCentreAtPlane(d, {0, 0, 1, -3}, MavaTanks::PermeabilityOwn);
        benchmark::DoNotOptimize(d.Volume);
      });
  LevelSearchCounters(State, tank, s0, e0, f0);
}
BENCHMARK(BM_TankLevelForVolumeNewHeel_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(30);

// A search at a normal near one searched before (the same heel, the trim
// moved 2e-4 rad, as the balances of one heel or the same heel of the last
// calculation meet it), started from the level kept there, in turn with the
// same search without a start (from the upright plane turned to the
// normal). Both at a new normal every turn.
void BM_TankLevelForVolumeNearKept_RatioInTurn(benchmark::State& State) {
  TMavaTank& tank = *BenchTank().Tank;
  const double v = 0.6 * tank.GetVolume();
  auto NormalAt = [](double Heel, double Trim) {
    const T3DCoordinate n{-std::sin(Trim) * std::cos(Heel), -std::sin(Heel), std::cos(Heel) * std::cos(Trim)};
    const double l = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
    return T3DCoordinate{n.X / l, n.Y / l, n.Z / l};
  };
  // The kept levels: one search at each of twenty heels.
  std::vector<TMavaLevelStart> kept(20);
  for (int k = 0; k < 20; ++k) {
    const double heel = (1.0 + k) * 0.0174533;
    T3DPlane p;
    TMavaTankVolumeData d;
    double area = 0.0;
    if (!tank.FindLevelForVolume(v, MavaTanks::PermeabilityOwn, NormalAt(heel, 0.0), p, d, {}, &area)) {
      State.SkipWithError("no level");
      return;
    }
    const double l2 = p.A * p.A + p.B * p.B + p.C * p.C;
    const double s = (p.A * d.Centre.X + p.B * d.Centre.Y + p.C * d.Centre.Z + p.D) / l2;
    kept[k].HasLevel = area > 0.0;
    kept[k].Point = {d.Centre.X - s * p.A, d.Centre.Y - s * p.B, d.Centre.Z - s * p.C};
    kept[k].Area = area;
  }
  int turn = 0;
  std::uint64_t oursSearches = 0, oursEvaluations = 0, refSearches = 0, refEvaluations = 0;
  InTurn(
      State,
      [&] {
        const int k = ++turn % 20;
        const double heel = (1.0 + k) * 0.0174533, trim = 2e-4 * (1 + turn / 20);
        const std::uint64_t s0 = tank.LevelSearches, e0 = tank.LevelEvaluations;
        T3DPlane p;
        TMavaTankVolumeData d;
        benchmark::DoNotOptimize(
            tank.FindLevelForVolume(v, MavaTanks::PermeabilityOwn, NormalAt(heel, trim), p, d, kept[k]));
        oursSearches += tank.LevelSearches - s0;
        oursEvaluations += tank.LevelEvaluations - e0;
      },
      [&] {
        const int k = turn % 20;
        const double heel = (1.0 + k) * 0.0174533, trim = -2e-4 * (1 + turn / 20);
        const std::uint64_t s0 = tank.LevelSearches, e0 = tank.LevelEvaluations;
        T3DPlane p;
        TMavaTankVolumeData d;
        benchmark::DoNotOptimize(tank.FindLevelForVolume(v, MavaTanks::PermeabilityOwn, NormalAt(heel, trim), p, d));
        refSearches += tank.LevelSearches - s0;
        refEvaluations += tank.LevelEvaluations - e0;
      });
  State.counters["evaluations per search"] =
      oursSearches ? static_cast<double>(oursEvaluations) / static_cast<double>(oursSearches) : 0.0;
  State.counters["reference evaluations per search"] =
      refSearches ? static_cast<double>(refEvaluations) / static_cast<double>(refSearches) : 0.0;
}
BENCHMARK(BM_TankLevelForVolumeNearKept_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(30);

// A sounding table of 1,000 rows against one streaming pass over the tank's
// triangles. The first turn builds the pieces for the upright normal; the
// median is of the turns after it.
void BM_TankSoundingTable_RatioInTurn(benchmark::State& State) {
  TBenchTank& b = BenchTank();
  TMavaTank& tank = *b.Tank;
  T3DPlanes planes;
  const double lo = tank.GetMin().Z, hi = tank.GetMax().Z;
  for (int i = 0; i < 1000; ++i) planes.push_back({0, 0, 1, -(lo + (hi - lo) * (i + 0.5) / 1000.0)});
  {
    double sum[3];
    const double ref = StreamingVolume(b.Triangles, 3.0, sum);
    TMavaTankVolumeData d;
    tank.VolumeAndCentreAtPlane(d, {0, 0, 1, -3}, MavaTanks::PermeabilityNone);
    if (std::fabs(ref - d.Volume) > 1e-9 * std::fabs(d.Volume)) State.SkipWithError("reference and ours differ");
  }
  InTurn(
      State,
      [&] { benchmark::DoNotOptimize(tank.VolumesAtParallelPlanes(planes, MavaTanks::PermeabilityOwn).data()); },
      [&] {
        double sum[3];
        benchmark::DoNotOptimize(StreamingVolume(b.Triangles, 3.0, sum));
      });
  State.counters["triangles"] = static_cast<double>(b.Triangles.size());
  State.counters["faces"] = static_cast<double>(tank.GetCompartment(0)->Mesh->NumberOfFaces());
}
BENCHMARK(BM_TankSoundingTable_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(30);

// The same table at a new heel every turn: the first table at a normal is
// summed in one pass over the faces, each face's pieces straight into the
// rows they span. Before the turns, at each heel of the run, its rows are
// checked against a second table at the same normal, which sorts the faces
// and builds their pieces for any level (the road of every later table).
void BM_TankSoundingTableNewHeel_RatioInTurn(benchmark::State& State) {
  TBenchTank& b = BenchTank();
  TMavaTank& tank = *b.Tank;
  auto heelTable = [&](int Turn) {
    const double heel = (1.0 + (Turn % 20)) * 0.0174533;
    const T3DCoordinate n{0, -std::sin(heel), std::cos(heel)};
    TMavaTankExtremes ex;
    tank.ExtremesAtPlane({n.X, n.Y, n.Z, 0.0}, ex);
    T3DPlanes planes;
    for (int i = 0; i < 1000; ++i) planes.push_back({n.X, n.Y, n.Z, ex.Plane.D - ex.Depth * (i + 0.5) / 1000.0});
    return planes;
  };
  double largest = 0.0;  // of the volume differences, relative to the row's volume
  for (int turn = 0; turn < 20; ++turn) {
    const T3DPlanes planes = heelTable(turn);
    const std::vector<TMavaTankVolumeData> first = tank.VolumesAtParallelPlanes(planes, MavaTanks::PermeabilityNone);
    const std::vector<TMavaTankVolumeData> sorted = tank.VolumesAtParallelPlanes(planes, MavaTanks::PermeabilityNone);
    for (std::size_t i = 0; i < planes.size(); ++i) {
      const double v = sorted[i].Volume;
      const T3DCoordinate &p = first[i].Centre, &q = sorted[i].Centre;
      if (v != 0.0) largest = std::max(largest, std::fabs(first[i].Volume - v) / std::fabs(v));
      if (std::fabs(first[i].Volume - v) > 1e-9 * std::fabs(v) ||
          std::max({std::fabs(p.X - q.X), std::fabs(p.Y - q.Y), std::fabs(p.Z - q.Z)}) > 1e-9 * TankHullL) {
        State.SkipWithError("the first table at a heel and the sorted one differ");
        return;
      }
    }
  }
  int turn = 0;
  InTurn(
      State,
      [&] {
        const T3DPlanes planes = heelTable(++turn);
        benchmark::DoNotOptimize(tank.VolumesAtParallelPlanes(planes, MavaTanks::PermeabilityOwn).data());
      },
      [&] {
        double sum[3];
        benchmark::DoNotOptimize(StreamingVolume(b.Triangles, 3.0, sum));
      });
  State.counters["largest difference"] = largest;
}
BENCHMARK(BM_TankSoundingTableNewHeel_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(30);

// The same first table at a new heel every turn on the tank's body made of
// its triangles (each face fanned from its first corner, as the streaming
// pass sums it), where every face's intervals have closed forms. Before the
// turns, at each heel of the run, the rows are checked against single
// planes of the same mesh.
void BM_TankSoundingTableNewHeelTriangles_RatioInTurn(benchmark::State& State) {
  TBenchTank& b = BenchTank();
  static std::unique_ptr<TMavaPolyMesh> mesh = [&] {
    std::vector<T3DCoordinate> corners;
    for (const auto& t : b.Triangles) corners.insert(corners.end(), t.begin(), t.end());
    auto m = TMavaPolyMesh::Create();
    m->AddTriangles(corners);
    m->Rebuild();
    return m;
  }();
  auto heelTable = [&](int Turn) {
    const double heel = (1.0 + (Turn % 20)) * 0.0174533;
    const T3DCoordinate n{0, -std::sin(heel), std::cos(heel)};
    double lo = 1e300, hi = -1e300;
    for (const auto& t : b.Triangles)
      for (const T3DCoordinate& p : t) {
        const double h = n.Y * p.Y + n.Z * p.Z;
        lo = std::min(lo, h);
        hi = std::max(hi, h);
      }
    T3DPlanes planes;
    for (int i = 0; i < 1000; ++i) planes.push_back({n.X, n.Y, n.Z, -(lo + (hi - lo) * (i + 0.5) / 1000.0)});
    return planes;
  };
  double largest = 0.0;  // of the volume differences, relative to the row's volume
  for (int turn = 0; turn < 20; ++turn) {
    const T3DPlanes planes = heelTable(turn);
    const std::vector<TMavaMeshVolumeData> first = mesh->SoundingsBelowParallelPlanes(planes);
    for (std::size_t i = 0; i < planes.size(); i += 7) {
      const TMavaMeshVolumeData single = mesh->VolumeBelowPlane(planes[i], nullptr);
      const double v = single.Volume;
      const T3DCoordinate &p = first[i].VolumeCentre, &q = single.VolumeCentre;
      if (v != 0.0) largest = std::max(largest, std::fabs(first[i].Volume - v) / std::fabs(v));
      if (std::fabs(first[i].Volume - v) > 1e-9 * std::fabs(v) ||
          std::max({std::fabs(p.X - q.X), std::fabs(p.Y - q.Y), std::fabs(p.Z - q.Z)}) > 1e-9 * TankHullL) {
        State.SkipWithError("the first table at a heel and single planes differ");
        return;
      }
    }
  }
  int turn = 0;
  InTurn(
      State,
      [&] {
        const T3DPlanes planes = heelTable(++turn);
        benchmark::DoNotOptimize(mesh->SoundingsBelowParallelPlanes(planes).data());
      },
      [&] {
        double sum[3];
        benchmark::DoNotOptimize(StreamingVolume(b.Triangles, 3.0, sum));
      });
  State.counters["largest difference"] = largest;
  State.counters["faces"] = static_cast<double>(mesh->NumberOfFaces());
}
BENCHMARK(BM_TankSoundingTableNewHeelTriangles_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(30);

// The same table against the whole table made in one pass over the triangles.
void BM_TankSoundingTableOnePass_RatioInTurn(benchmark::State& State) {
  TBenchTank& b = BenchTank();
  TMavaTank& tank = *b.Tank;
  T3DPlanes planes;
  std::vector<double> levels;
  const double lo = tank.GetMin().Z, hi = tank.GetMax().Z;
  for (int i = 0; i < 1000; ++i) {
    levels.push_back(lo + (hi - lo) * (i + 0.5) / 1000.0);
    planes.push_back({0, 0, 1, -levels.back()});
  }
  {
    const std::vector<double> ref = StreamingTable(b.Triangles, levels);
    const std::vector<TMavaTankVolumeData> ours = tank.VolumesAtParallelPlanes(planes, MavaTanks::PermeabilityNone);
    for (std::size_t i = 0; i < ref.size(); ++i)
      if (std::fabs(ref[i] - ours[i].Volume) > 1e-9 * std::fabs(ours.back().Volume)) {
        State.SkipWithError("reference and ours differ");
        break;
      }
  }
  InTurn(
      State,
      [&] { benchmark::DoNotOptimize(tank.VolumesAtParallelPlanes(planes, MavaTanks::PermeabilityOwn).data()); },
      [&] { benchmark::DoNotOptimize(StreamingTable(b.Triangles, levels).data()); });
}
BENCHMARK(BM_TankSoundingTableOnePass_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(30);

// The volumes and centres of a 4,000-row table alone (the parallel-plane
// tables of the mesh), at the normal built last, against one streaming pass.
void BM_TankSoundingTable4000_RatioInTurn(benchmark::State& State) {
  TBenchTank& b = BenchTank();
  TMavaTank& tank = *b.Tank;
  T3DPlanes planes;
  const double lo = tank.GetMin().Z, hi = tank.GetMax().Z;
  for (int i = 0; i < 4000; ++i) planes.push_back({0, 0, 1, -(lo + (hi - lo) * (i + 0.5) / 4000.0)});
  InTurn(
      State,
      [&] { benchmark::DoNotOptimize(tank.VolumesAtParallelPlanes(planes, MavaTanks::PermeabilityOwn).data()); },
      [&] {
        double sum[3];
        benchmark::DoNotOptimize(StreamingVolume(b.Triangles, 3.0, sum));
      });
}
BENCHMARK(BM_TankSoundingTable4000_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(30);

// The whole sounding-table report of 4,000 rows (volumes, centres, free
// surfaces, soundings and the HTML rows) through a manual pipe from the
// tank's lowest to its highest point, against one streaming pass over the
// tank's triangles. The first turn builds the pieces for the upright normal.
void BM_TankSoundingTableReport4000_RatioInTurn(benchmark::State& State) {
  TBenchTank& b = BenchTank();
  TMavaTank& tank = *b.Tank;
  const double lo = tank.GetMin().Z, hi = tank.GetMax().Z;
  while (tank.SoundingDeviceCount() > 0) tank.GetSoundingDevice(0)->Delete();
  TMavaSoundingDevice* pipe = tank.AddSoundingDevice(0);
  pipe->Manual = true;
  pipe->Points = {{30.0, 0.0, lo}, {30.0, 0.0, hi}};
  pipe->Knuckles = {true, true};
  const double step = (hi - lo) / 3999.0;
  {
    // The free surfaces of a table equal single sections on the hull's faces.
    T3DPlanes planes;
    for (int i = 0; i < 20; ++i) planes.push_back({0, 0, 1, -(lo + (hi - lo) * (i + 0.37) / 20.0)});
    std::vector<double> areas;
    const std::vector<double> table = tank.FreeSurfacesAtParallelPlanes(planes, nullptr, areas, MavaTanks::PermeabilityOwn);
    for (std::size_t i = 0; i < planes.size(); ++i) {
      double area = 0.0;
      const double single = tank.FreeSurfaceAt(planes[i], nullptr, area, MavaTanks::PermeabilityOwn);
      if (std::fabs(single - table[i]) > 1e-9 * std::max(1.0, single) || std::fabs(area - areas[i]) > 1e-9 * area) {
        State.SkipWithError("free surfaces of the table and single sections differ");
        return;
      }
    }
  }
  std::size_t lines = 0;
  InTurn(
      State,
      [&] {
        TReportLines report;
        tank.SoundingTableReport(report, step, 0.0, 0.0, 0, false, 2, false);
        lines = static_cast<std::size_t>(report.Count());
        benchmark::DoNotOptimize(lines);
      },
      [&] {
        double sum[3];
        benchmark::DoNotOptimize(StreamingVolume(b.Triangles, 3.0, sum));
      });
  State.counters["rows"] = static_cast<double>(pipe->SoundingPoints({0, 0, 1}, step, false, true).size());
  State.counters["triangles"] = static_cast<double>(b.Triangles.size());
  pipe->Delete();
}
BENCHMARK(BM_TankSoundingTableReport4000_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(10);

// Thirty tanks of one compartment each along the hull (level 3): a hull
// edit drops every body, and the first use builds them again.
void BM_TankRebuildAfterHullEdit(benchmark::State& State) {
  auto M = TankHullModel(3);
  std::vector<std::unique_ptr<TMavaTank>> tanks;
  for (int i = 0; i < 30; ++i) {
    tanks.push_back(TTavrenBase::Create<TMavaTank>(M.get()));
    AddBenchCompartment(*tanks.back(), 5.0 + 1.6 * i, 5.0 + 1.6 * (i + 1));
  }
  std::size_t faces = 0;
  double seconds = 0.0;
  int runs = 0;
  for (auto _ : State) {
    for (auto& t : tanks) t->GetCompartment(0)->SetBuilt(false);
    const double t0 = ThreadSeconds();
    double total = 0.0;
    for (auto& t : tanks) total += t->GetVolume();
    benchmark::DoNotOptimize(total);
    seconds += ThreadSeconds() - t0;
    ++runs;
    faces = 0;
    for (auto& t : tanks) faces += static_cast<std::size_t>(t->GetCompartment(0)->Mesh->NumberOfFaces());
  }
  State.counters["ms per compartment"] = 1e3 * seconds / (30.0 * runs);
  State.counters["faces per compartment"] = static_cast<double>(faces) / 30.0;
}
BENCHMARK(BM_TankRebuildAfterHullEdit)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
