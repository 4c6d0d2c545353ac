// Area properties of intersections, the hot path of the hydrostatics: one
// station of a level-3 hull of 2,000 control faces (cut kept, only measured),
// and a sectional-area curve of 100 stations cut in one walk and measured,
// in turn with a one-pass bound that cuts the same refined faces by the 100
// planes and integrates the cut with Green's theorem; and the curve's cut
// and its measuring each in turn with that bound.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchInTurn.h"

#include "geometry/MavaSpline.h"
#include "BenchModels.h"
#include "model/MavaIntersection.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double HullLength = WigleyBenchLength, Draught = 3.0;

// The keel lies in the centre plane: each station is one closed section.
std::unique_ptr<TTavren> MakeModel() { return MakeWigleyBenchModel(true); }

TTavren& Model() {
  static std::unique_ptr<TTavren> M = MakeModel();
  return *M;
}

constexpr T3DPlane Water{0, 0, 1, -Draught};

// The positions of 100 equally spaced stations, each in the middle of its
// hundredth of the length.
std::vector<double> HundredStationPositions() {
  std::vector<double> Levels;
  for (int i = 0; i < 100; ++i) Levels.push_back(HullLength * (i + 0.5) / 100);
  return Levels;
}

// One station at each of the positions.
std::vector<std::unique_ptr<TMavaIntersection>> HundredStations(TTavren& M, const std::vector<double>& Levels) {
  std::vector<std::unique_ptr<TMavaIntersection>> Stations;
  for (const double x : Levels) {
    auto I = std::make_unique<TMavaIntersection>(&M);
    I->IntersectionType = FiStation;
    I->SetPlane({1, 0, 0, -x});
    Stations.push_back(std::move(I));
  }
  return Stations;
}

// The hull's volume below the water from its stations' areas, each
// standing for a hundredth of the length.
double VolumeFromStations(const std::vector<std::unique_ptr<TMavaIntersection>>& Stations) {
  double Volume = 0;
  for (const auto& I : Stations) {
    double Area, Moments[2];
    T3DCoordinate Centroid;
    I->CalculateAreaProperties(Water, Area, Centroid, Moments);
    Volume += Area * HullLength / 100;
  }
  return Volume;
}

// The cut is made once; each iteration measures a fresh copy of the curves
// (the measurement mirrors and joins them in place).
void BM_StationAreaProperties(benchmark::State& State) {
  TTavren& M = Model();
  TMavaIntersection Cut(&M);
  Cut.IntersectionType = FiStation;
  Cut.SetPlane({1, 0, 0, -0.37 * HullLength});
  Cut.CreateCurves();
  int Points = 0, Knuckles = 0;
  for (int c = 0; c < Cut.NumberOfItems(); ++c)
    for (int p = 0; p < Cut.Item(c)->GetNumberOfPoints(); ++p) {
      ++Points;
      Knuckles += Cut.Item(c)->FGetKnuckle(p);
    }
  State.counters["points"] = Points;
  State.counters["knuckles"] = Knuckles;
  double Area = 0;
  for (auto _ : State) {
    State.PauseTiming();
    TMavaIntersection I(&M);
    I.IntersectionType = FiStation;
    I.SetPlane(Cut.Plane());
    std::vector<std::unique_ptr<TMavaSpline>> Copy;
    for (int c = 0; c < Cut.NumberOfItems(); ++c) {
      auto S = TMavaSpline::Create();
      S->Assign(*Cut.Item(c));
      Copy.push_back(std::move(S));
    }
    I.AdoptCurves(std::move(Copy));
    State.ResumeTiming();
    double Moments[2];
    T3DCoordinate Centroid;
    I.CalculateAreaProperties(Water, Area, Centroid, Moments);
    benchmark::DoNotOptimize(Area);
  }
  State.counters["area"] = Area;
}
BENCHMARK(BM_StationAreaProperties)->Unit(benchmark::kMillisecond);

// The same station measured as before stations were measured from their
// half: mirrored, joined and measured whole.
void BM_StationAreaProperties_JoinedHalves(benchmark::State& State) {
  TMavaIntersection::MeasureJoinedHalves = true;
  BM_StationAreaProperties(State);
  TMavaIntersection::MeasureJoinedHalves = false;
}
BENCHMARK(BM_StationAreaProperties_JoinedHalves)->Unit(benchmark::kMillisecond);

// 100 stations: cut in one walk, then each measured.
void BM_SectionalAreaCurve(benchmark::State& State) {
  TTavren& M = Model();
  double Volume = 0;
  for (auto _ : State) {
    std::vector<std::unique_ptr<TMavaIntersection>> Stations = HundredStations(M, HundredStationPositions());
    CreateIntersectionCurves(M, Stations);
    Volume = VolumeFromStations(Stations);
    benchmark::DoNotOptimize(Volume);
  }
  State.counters["volume"] = Volume;
}
BENCHMARK(BM_SectionalAreaCurve)->Unit(benchmark::kMillisecond);

// The same 100 stations' cut alone (one walk, chained into curves), to tell
// the cut's share of the curve from the measuring's.
void BM_SectionalAreaCurve_CutOnly(benchmark::State& State) {
  TTavren& M = Model();
  int Curves = 0;
  for (auto _ : State) {
    std::vector<std::unique_ptr<TMavaIntersection>> Stations = HundredStations(M, HundredStationPositions());
    CreateIntersectionCurves(M, Stations);
    Curves = 0;
    for (auto& I : Stations) Curves += I->NumberOfItems();
    benchmark::DoNotOptimize(Curves);
  }
  State.counters["curves"] = Curves;
}
BENCHMARK(BM_SectionalAreaCurve_CutOnly)->Unit(benchmark::kMillisecond);

// The refined faces of the model's hull as flat arrays (the surface keeps
// such arrays for its cuts too, so building them is not timed).
struct TFlatFaces {
  std::vector<T3DCoordinate> Corners;
  std::vector<std::int32_t> Start = {0};
};

const TFlatFaces& FlatFaces() {
  static const TFlatFaces flat = [] {
    TFlatFaces f;
    TMavaSubdivisionSurface& S = *Model().Surface;
    for (TMavaSubdivisionControlFace* cf : S.ControlFaces)
      for (TMavaSubdivisionFace* face : cf->Children) {
        for (std::int32_t k = 0; k < face->NumberOfPoints(); ++k) f.Corners.push_back(face->GetPoint(k)->GetCoordinate());
        f.Start.push_back(static_cast<std::int32_t>(f.Corners.size()));
      }
    return f;
  }();
  return flat;
}

// One face's share of a station at x = L: the cut segment (oriented by the
// face's turn), clipped below the water, adds its part of the Green
// integrals int y dz and int y z dz. Both vanish along the water line and
// the centre plane, which close the half section, so the sums need no
// chaining.
inline void StationShareOfFace(const T3DCoordinate* c, int n, double L, double Water, double& Sy, double& Syz) {
  T3DCoordinate in{}, out{};
  int found = 0;
  for (int k = 0; k < n; ++k) {
    const T3DCoordinate &a = c[(k + n - 1) % n], &b = c[k];
    const double d = a.X - L, e = b.X - L;
    if ((d < 0) != (e < 0)) {
      const double t = -d / (e - d);
      const T3DCoordinate p = {L, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t};
      if (d < 0) {
        in = p;
        found |= 1;
      } else {
        out = p;
        found |= 2;
      }
    }
  }
  if (found != 3) return;
  // Clip to z <= Water.
  if (in.Z > Water && out.Z > Water) return;
  if (in.Z > Water || out.Z > Water) {
    T3DCoordinate& high = in.Z > Water ? in : out;
    const T3DCoordinate& low = in.Z > Water ? out : in;
    const double t = (Water - low.Z) / (high.Z - low.Z);
    high = {L, low.Y + (high.Y - low.Y) * t, Water};
  }
  const double dz = out.Z - in.Z;
  Sy += 0.5 * (in.Y + out.Y) * dz;
  Syz += dz * (2 * in.Y * in.Z + in.Y * out.Z + out.Y * in.Z + 2 * out.Y * out.Z) / 6;
}

// Area and centroid height of both sides from the half's sums.
void FinishStations(const std::vector<double>& Sy, const std::vector<double>& Syz, std::vector<double>& Area,
                    std::vector<double>& CentroidZ) {
  Area.resize(Sy.size());
  CentroidZ.resize(Sy.size());
  for (std::size_t l = 0; l < Sy.size(); ++l) {
    Area[l] = 2 * std::fabs(Sy[l]);
    CentroidZ[l] = Sy[l] != 0.0 ? Syz[l] / Sy[l] : 0.0;
  }
}

// One pass over the faces for all stations (rising x levels): each face
// below the water finds the stations within its x range and adds its share.
void ReferenceSectionalAreas(const TFlatFaces& F, const std::vector<double>& Levels, double Water,
                             std::vector<double>& Area, std::vector<double>& CentroidZ) {
  std::vector<double> sy(Levels.size(), 0.0), syz(Levels.size(), 0.0);
  const std::size_t faces = F.Start.size() - 1;
  for (std::size_t f = 0; f < faces; ++f) {
    const T3DCoordinate* c = F.Corners.data() + F.Start[f];
    const int n = F.Start[f + 1] - F.Start[f];
    double lo = c[0].X, hi = c[0].X, zlo = c[0].Z;
    for (int k = 1; k < n; ++k) {
      lo = std::min(lo, c[k].X);
      hi = std::max(hi, c[k].X);
      zlo = std::min(zlo, c[k].Z);
    }
    if (zlo >= Water) continue;
    for (auto it = std::lower_bound(Levels.begin(), Levels.end(), lo); it != Levels.end() && *it <= hi; ++it) {
      const std::size_t l = static_cast<std::size_t>(it - Levels.begin());
      StationShareOfFace(c, n, *it, Water, sy[l], syz[l]);
    }
  }
  FinishStations(sy, syz, Area, CentroidZ);
}

// The plainest loop: one streaming pass over all faces per station.
void PlainLoopSectionalAreas(const TFlatFaces& F, const std::vector<double>& Levels, double Water,
                             std::vector<double>& Area, std::vector<double>& CentroidZ) {
  std::vector<double> sy(Levels.size(), 0.0), syz(Levels.size(), 0.0);
  const std::size_t faces = F.Start.size() - 1;
  for (std::size_t l = 0; l < Levels.size(); ++l)
    for (std::size_t f = 0; f < faces; ++f)
      StationShareOfFace(F.Corners.data() + F.Start[f], F.Start[f + 1] - F.Start[f], Levels[l], Water, sy[l], syz[l]);
  FinishStations(sy, syz, Area, CentroidZ);
}

// Ours (cut in one walk, then each station measured) and the one-pass
// bound in turn; the volumes of both are reported to show they agree.
void BM_SectionalAreaCurve_RatioInTurn(benchmark::State& State) {
  TTavren& M = Model();
  const TFlatFaces& flat = FlatFaces();
  std::vector<double> levels = HundredStationPositions();
  std::vector<double> area, centroidZ;
  double ours = 0, reference = 0;
  // The volume through the joined halves, as stations were measured before
  // they were measured from their half: the two agree to rounding.
  double joined = 0;
  {
    std::vector<std::unique_ptr<TMavaIntersection>> Stations = HundredStations(M, levels);
    CreateIntersectionCurves(M, Stations);
    TMavaIntersection::MeasureJoinedHalves = true;
    joined = VolumeFromStations(Stations);
    TMavaIntersection::MeasureJoinedHalves = false;
  }
  InTurn(
      State,
      [&] {
        std::vector<std::unique_ptr<TMavaIntersection>> Stations = HundredStations(M, levels);
        CreateIntersectionCurves(M, Stations);
        ours = VolumeFromStations(Stations);
        benchmark::DoNotOptimize(ours);
      },
      [&] {
        ReferenceSectionalAreas(flat, levels, Draught, area, centroidZ);
        reference = 0;
        for (double a : area) reference += a * HullLength / 100;
        benchmark::DoNotOptimize(reference);
      });
  State.counters["volume"] = ours;
  State.counters["reference volume"] = reference;
  State.counters["joined halves' relative difference"] = std::fabs(ours - joined) / joined;
}
BENCHMARK(BM_SectionalAreaCurve_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(20);

// The curve's two parts, each in turn with the same bound, to tell how far
// each alone is from it: the cut of the 100 stations (one walk, chained into
// curves), and the measuring of the 100 stations cut once (before each turn
// every station gets back fresh copies of its cut, untimed, so each turn
// rebuilds the splines as a fresh cut's are rebuilt).
void BM_SectionalAreaCurve_CutOnly_RatioInTurn(benchmark::State& State) {
  TTavren& M = Model();
  const TFlatFaces& flat = FlatFaces();
  std::vector<double> levels = HundredStationPositions();
  std::vector<double> area, centroidZ;
  int curves = 0;
  InTurn(
      State,
      [&] {
        std::vector<std::unique_ptr<TMavaIntersection>> Stations = HundredStations(M, levels);
        CreateIntersectionCurves(M, Stations);
        curves = 0;
        for (auto& I : Stations) curves += I->NumberOfItems();
        benchmark::DoNotOptimize(curves);
      },
      [&] { ReferenceSectionalAreas(flat, levels, Draught, area, centroidZ); });
  State.counters["curves"] = curves;
}
BENCHMARK(BM_SectionalAreaCurve_CutOnly_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SectionalAreaCurve_MeasureOnly_RatioInTurn(benchmark::State& State) {
  TTavren& M = Model();
  const TFlatFaces& flat = FlatFaces();
  std::vector<double> levels = HundredStationPositions();
  std::vector<std::unique_ptr<TMavaIntersection>> Cut = HundredStations(M, levels);
  CreateIntersectionCurves(M, Cut);
  std::vector<std::unique_ptr<TMavaIntersection>> Stations = HundredStations(M, levels);
  auto freshCopies = [&] {
    for (std::size_t s = 0; s < Cut.size(); ++s) {
      std::vector<std::unique_ptr<TMavaSpline>> Copy;
      for (int c = 0; c < Cut[s]->NumberOfItems(); ++c) {
        auto C = TMavaSpline::Create();
        C->Assign(*Cut[s]->Item(c));
        Copy.push_back(std::move(C));
      }
      Stations[s]->AdoptCurves(std::move(Copy));
    }
  };
  freshCopies();
  std::vector<double> area, centroidZ;
  double ours = 0, reference = 0;
  InTurn(
      State,
      [&] {
        ours = VolumeFromStations(Stations);
        benchmark::DoNotOptimize(ours);
      },
      [&] {
        ReferenceSectionalAreas(flat, levels, Draught, area, centroidZ);
        reference = 0;
        for (double a : area) reference += a * HullLength / 100;
      },
      freshCopies);
  State.counters["volume"] = ours;
  State.counters["reference volume"] = reference;
}
BENCHMARK(BM_SectionalAreaCurve_MeasureOnly_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(20);

// The one-pass bound checked against the plain loops over the same faces:
// "ratio" is the bound's time over the loops' (below 1: the bound is no
// slower than the plain loop); the largest area difference is reported.
void BM_SectionalAreaCurve_ReferenceVsPlainLoops_RatioInTurn(benchmark::State& State) {
  const TFlatFaces& flat = FlatFaces();
  std::vector<double> levels = HundredStationPositions();
  std::vector<double> area, centroidZ, plainArea, plainZ;
  InTurn(
      State, [&] { ReferenceSectionalAreas(flat, levels, Draught, area, centroidZ); },
      [&] { PlainLoopSectionalAreas(flat, levels, Draught, plainArea, plainZ); });
  double worst = 0;
  for (std::size_t l = 0; l < levels.size(); ++l) worst = std::max(worst, std::fabs(area[l] - plainArea[l]));
  State.counters["area difference"] = worst;
}
BENCHMARK(BM_SectionalAreaCurve_ReferenceVsPlainLoops_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
