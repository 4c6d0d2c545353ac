// Refinement of a hull net to levels 1-4, beside OpenSubdiv's uniform
// Catmull-Clark refinement of the same net (topology refiner, position
// interpolation of every level and limit positions, as our Rebuild does).
// Boundaries are creased with fixed corners on both sides.
//
// Nets: a 45 x 45 grid of quads (2,025 faces) over a curved height field,
// and the same grid with every third column of quads split into two
// triangles (2,700 faces). For the triangle net the two schemes differ:
// ours splits a triangle into four triangles, Catmull-Clark into three
// quadrilaterals, so face counts differ (ours a seventh more); the figures
// still compare the cost of a refinement of the same control net. With the
// quad split on (net kind 3 of the ratio) ours too makes three quads of a
// triangle, and both sides make the same faces. A third net is a
// half-cylinder of 50 x 40 quads (2,000 faces, a shell like a hull's).
//
// The process runs with the allocator set as the program's start routine
// sets it (KeepFreedMemoryForRebuilds, BenchAllocator.cpp): freed memory
// stays in the process, so a rebuild takes its level stores back without
// page faults. BM_HullRefine_AllocatorInTurn times our rebuild with those
// settings and with glibc's defaults, each in turn with memory kept
// unconditionally; BM_OpenSubdiv_Quads_GlibcDefaults shows OpenSubdiv with
// glibc's defaults.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchInTurn.h"
#include "foundation/MavaAllocatorSettings.h"
#include "geometry/MavaSpline.h"

#include "surface/MavaSubdivisionSurface.h"

#ifdef ORLAVO_HAVE_OPENSUBDIV
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#endif

namespace {

// While it lives, freed memory stays in the process whatever its amount: no
// block is mapped on its own and the heap top is never trimmed. Then the
// program's settings again.
class TKeepFreedMemory {
public:
  TKeepFreedMemory() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  ~TKeepFreedMemory() { KeepFreedMemoryForRebuilds(); }
  TKeepFreedMemory(const TKeepFreedMemory&) = delete;
  TKeepFreedMemory& operator=(const TKeepFreedMemory&) = delete;
};

// While it lives, glibc's defaults; then the program's settings again.
class TGlibcAllocatorDefaults {
public:
  TGlibcAllocatorDefaults() { RestoreAllocatorDefaults(); }
  ~TGlibcAllocatorDefaults() { KeepFreedMemoryForRebuilds(); }
  TGlibcAllocatorDefaults(const TGlibcAllocatorDefaults&) = delete;
  TGlibcAllocatorDefaults& operator=(const TGlibcAllocatorDefaults&) = delete;
};

struct TNet {
  std::vector<T3DCoordinate> Points;
  std::vector<std::vector<int>> Faces;
};

TNet MakeNet(bool WithTriangles) {
  constexpr int n = 45;
  TNet net;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const double x = i * 0.5, y = j * 0.2;
      net.Points.push_back({x, y, 0.3 * std::sin(0.2 * x) * std::cos(0.3 * y) + 0.02 * x});
    }
  auto at = [](int i, int j) { return j * (n + 1) + i; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (WithTriangles && i % 3 == 0) {
        net.Faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
        net.Faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      } else {
        net.Faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    }
  return net;
}

// Half a cylinder of radius 3 and length 12: 50 quads round, 40 along.
TNet MakeHalfCylinder() {
  constexpr int round = 50, along = 40;
  TNet net;
  for (int j = 0; j <= along; ++j)
    for (int i = 0; i <= round; ++i) {
      const double a = M_PI * i / round;
      net.Points.push_back({0.3 * j, 3.0 * std::cos(a), -3.0 * std::sin(a)});
    }
  auto at = [](int i, int j) { return j * (round + 1) + i; };
  for (int j = 0; j < along; ++j)
    for (int i = 0; i < round; ++i) net.Faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
  return net;
}

// kWithTrianglesQuadSplit: the net with triangles, refined with the quad
// split (a triangle becomes three quads, as OpenSubdiv's Catmull-Clark makes
// it); by default a triangle becomes four triangles, a third more faces.
enum TNetKind { kQuads, kWithTriangles, kHalfCylinder, kWithTrianglesQuadSplit };
TNet MakeNetOfKind(TNetKind Kind) {
  return Kind == kHalfCylinder ? MakeHalfCylinder() : MakeNet(Kind == kWithTriangles || Kind == kWithTrianglesQuadSplit);
}

std::unique_ptr<TMavaSubdivisionSurface> MakeSurface(const TNet& Net) {
  auto s = TMavaSubdivisionSurface::Create();
  std::vector<TMavaSubdivisionControlPoint*> points;
  for (const T3DCoordinate& p : Net.Points) points.push_back(s->AddControlPoint(p, false));
  for (const auto& f : Net.Faces) {
    std::vector<TMavaSubdivisionControlPoint*> fp;
    for (int k : f) fp.push_back(points[k]);
    s->AddControlFaceFromPoints(fp, true, nullptr);
  }
  s->SetBoundaryCreases(1, 1);
  return s;
}

// Full refinements of S at the benchmark's level. The first two take their
// level storage from the system; an edited hull is refined again and again,
// so the figure is the steady state.
void TimeRebuilds(benchmark::State& State, TMavaSubdivisionSurface& S) {
  S.SetSubdivisionLevel((std::uint8_t)State.range(0));
  for (int warm = 0; warm < 2; ++warm) {
    S.SetBuild(false);
    S.Rebuild();
  }
  for (auto _ : State) {
    S.SetBuild(false);
    S.Rebuild();
    benchmark::DoNotOptimize(S.Points.Count());
  }
}

void RefineOurs(benchmark::State& State, TNetKind Kind) {
  const TNet net = MakeNetOfKind(Kind);
  auto s = MakeSurface(net);
  TimeRebuilds(State, *s);
  State.counters["faces"] = s->NumberOfFaces();
  State.counters["points"] = s->NumberOfPoints();
}

void BM_HullRefine_Quads(benchmark::State& State) { RefineOurs(State, kQuads); }
void BM_HullRefine_WithTriangles(benchmark::State& State) { RefineOurs(State, kWithTriangles); }
void BM_HullRefine_HalfCylinder(benchmark::State& State) { RefineOurs(State, kHalfCylinder); }
// The quad net with a control curve along every row of control edges (46
// curves of 46 control points): what the curves cost on top of
// BM_HullRefine_Quads. Each step merges the new points into a curve in one
// pass; a search of the whole curve per new point made this quadratic.
void BM_HullRefine_QuadsWithCurves(benchmark::State& State) {
  const TNet net = MakeNetOfKind(kQuads);
  auto s = MakeSurface(net);
  constexpr int n = 45;
  for (int j = 0; j <= n; ++j) {
    auto* c = new TMavaSubdivisionControlCurve(s.get());
    for (int i = 0; i <= n; ++i) c->AddControlPoint(s->GetControlPoint(j * (n + 1) + i));
    s->AddControlCurve(c);
    for (int i = 1; i <= n; ++i)
      s->EdgeExists(s->GetControlPoint(j * (n + 1) + i - 1), s->GetControlPoint(j * (n + 1) + i))->Curve = c;
  }
  TimeRebuilds(State, *s);
  State.counters["curve_points"] = s->GetControlCurve(0)->RefinedPoints.Count();
}
BENCHMARK(BM_HullRefine_Quads)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullRefine_QuadsWithCurves)->DenseRange(3, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullRefine_WithTriangles)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullRefine_HalfCylinder)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

#ifdef ORLAVO_HAVE_OPENSUBDIV
using namespace OpenSubdiv;

struct TOsdVertex {
  double X, Y, Z;
  void Clear(void* = nullptr) { X = Y = Z = 0.0; }
  void AddWithWeight(const TOsdVertex& V, float W) {
    X += W * V.X;
    Y += W * V.Y;
    Z += W * V.Z;
  }
};

// A net as OpenSubdiv takes it, refined uniformly with the boundary rules
// of our hull (edges and corners kept) and the last level's full topology,
// which the limit positions need.
struct TOsdNet {
  std::vector<int> Counts, Indices;
  int NumVertices = 0;
  explicit TOsdNet(const TNet& Net) : NumVertices((int)Net.Points.size()) {
    for (const auto& f : Net.Faces) {
      Counts.push_back((int)f.size());
      Indices.insert(Indices.end(), f.begin(), f.end());
    }
  }
  std::unique_ptr<Far::TopologyRefiner> Refine(int Level) const {
    Far::TopologyDescriptor desc;
    desc.numVertices = NumVertices;
    desc.numFaces = (int)Counts.size();
    desc.numVertsPerFace = Counts.data();
    desc.vertIndicesPerFace = Indices.data();
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    std::unique_ptr<Far::TopologyRefiner> r(Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, options)));
    Far::TopologyRefiner::UniformOptions uniform(Level);
    uniform.fullTopologyInLastLevel = true;
    r->RefineUniform(uniform);
    return r;
  }
};

// One full refinement with positions and limit positions; returns the
// finest level's face count.
int RefineOsdOnce(const TOsdNet& Osd, const TNet& Net, int Level, std::vector<TOsdVertex>& Vertices,
                  std::vector<TOsdVertex>& Limit) {
  std::unique_ptr<Far::TopologyRefiner> refiner = Osd.Refine(Level);
  Vertices.resize(refiner->GetNumVerticesTotal());
  for (std::size_t i = 0; i < Net.Points.size(); ++i) Vertices[i] = {Net.Points[i].X, Net.Points[i].Y, Net.Points[i].Z};
  Far::PrimvarRefiner primvar(*refiner);
  TOsdVertex* src = Vertices.data();
  for (int l = 1; l <= Level; ++l) {
    TOsdVertex* dst = src + refiner->GetLevel(l - 1).GetNumVertices();
    primvar.Interpolate(l, src, dst);
    src = dst;
  }
  Limit.resize(refiner->GetLevel(Level).GetNumVertices());
  TOsdVertex* limitPoints = Limit.data();
  primvar.Limit(src, limitPoints);
  benchmark::DoNotOptimize(Limit.data());
  return refiner->GetLevel(Level).GetNumFaces();
}

void RefineOpenSubdiv(benchmark::State& State, TNetKind Kind, bool GlibcDefaults = false) {
  std::unique_ptr<TGlibcAllocatorDefaults> defaults;
  if (GlibcDefaults) defaults = std::make_unique<TGlibcAllocatorDefaults>();
  const TNet net = MakeNetOfKind(Kind);
  const int level = (int)State.range(0);
  const TOsdNet osd(net);
  std::vector<TOsdVertex> vertices, limit;
  int faces = 0;
  bool warm = false;
  for (auto _ : State) {
    if (!warm) {
      // As for ours: one untimed run, so that the allocator has its memory.
      State.PauseTiming();
      osd.Refine(level);
      warm = true;
      State.ResumeTiming();
    }
    faces = RefineOsdOnce(osd, net, level, vertices, limit);
  }
  State.counters["faces"] = faces;
  State.counters["points"] = (double)limit.size();
}

void BM_OpenSubdiv_Quads(benchmark::State& State) { RefineOpenSubdiv(State, kQuads); }
void BM_OpenSubdiv_WithTriangles(benchmark::State& State) { RefineOpenSubdiv(State, kWithTriangles); }
void BM_OpenSubdiv_HalfCylinder(benchmark::State& State) { RefineOpenSubdiv(State, kHalfCylinder); }
void BM_OpenSubdiv_Quads_GlibcDefaults(benchmark::State& State) { RefineOpenSubdiv(State, kQuads, true); }
BENCHMARK(BM_OpenSubdiv_Quads)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSubdiv_WithTriangles)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSubdiv_HalfCylinder)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSubdiv_Quads_GlibcDefaults)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

// Ours and OpenSubdiv refining the same net in turn (net kind, level): the
// ratio of the two is what the figures compare.
void BM_HullRefine_RatioInTurn(benchmark::State& State) {
  const TNetKind kind = (TNetKind)State.range(0);
  const int level = (int)State.range(1);
  const TNet net = MakeNetOfKind(kind);
  auto s = MakeSurface(net);
  s->QuadSubdivision = kind == kWithTrianglesQuadSplit;
  s->SetSubdivisionLevel((std::uint8_t)level);
  const TOsdNet osd(net);
  std::vector<TOsdVertex> vertices, limit;
  for (int warm = 0; warm < 2; ++warm) {
    s->SetBuild(false);
    s->Rebuild();
    RefineOsdOnce(osd, net, level, vertices, limit);
  }
  InTurn(
      State,
      [&] {
        s->SetBuild(false);
        s->Rebuild();
      },
      [&] { RefineOsdOnce(osd, net, level, vertices, limit); });
}
BENCHMARK(BM_HullRefine_RatioInTurn)
    ->ArgsProduct({{kQuads, kWithTriangles, kHalfCylinder, kWithTrianglesQuadSplit}, {1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
#endif

// ---------------------------------------------------------------- moving one control point
// A point in the middle of the net moves to and fro; every move is followed
// by the rebuild that a drag makes. Ours keeps the refined topology and
// recomputes positions, limit points and face boxes; OpenSubdiv interpolates
// every level and the limit on its kept refiner.

constexpr int kMovedPoint = 23 * 46 + 23;

void MoveOurs(benchmark::State& State) {
  const TNet net = MakeNet(false);
  auto s = MakeSurface(net);
  s->SetSubdivisionLevel((std::uint8_t)State.range(0));
  s->Rebuild();
  TMavaSubdivisionControlPoint* p = s->GetControlPoint(kMovedPoint);
  const T3DCoordinate home = p->Coordinate;
  double dz = 0.0;
  auto move = [&] {
    dz = dz > 0.0 ? -0.05 : 0.05;
    p->SetCoordinate({home.X, home.Y, home.Z + dz});
    s->Rebuild();
  };
  move();  // the first rebuild after a move records the position passes
  move();
  for (auto _ : State) {
    move();
    benchmark::DoNotOptimize(s->Points.Items(0)->Coordinate);
  }
  State.counters["points"] = s->NumberOfPoints();
  State.counters["positions_only"] = (double)s->PositionsOnlyUpdates();
}
BENCHMARK(MoveOurs)->Name("BM_HullMove_Quads")->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

// Our level-4 rebuild of the quad net (op 0: full rebuild, op 1: a
// positions-only move) with the allocator as the program sets it (mode 0)
// or with glibc's defaults (mode 1), in turn with the same rebuild while
// all freed memory is kept. The ratio is what the allocator costs a user.
void BM_HullRefine_AllocatorInTurn(benchmark::State& State) {
  const bool glibcDefaults = State.range(0) == 1;
  const bool move = State.range(1) == 1;
  const TNet net = MakeNet(false);
  auto s = MakeSurface(net);
  s->SetSubdivisionLevel(4);
  s->Rebuild();
  TMavaSubdivisionControlPoint* p = s->GetControlPoint(kMovedPoint);
  const T3DCoordinate home = p->Coordinate;
  double dz = 0.0;
  auto rebuild = [&] {
    if (move) {
      dz = dz > 0.0 ? -0.05 : 0.05;
      p->SetCoordinate({home.X, home.Y, home.Z + dz});
    } else {
      s->SetBuild(false);
    }
    s->Rebuild();
  };
  rebuild();
  rebuild();
  InTurn(
      State,
      [&] {
        if (glibcDefaults) {
          TGlibcAllocatorDefaults defaults;
          rebuild();
        } else {
          rebuild();
        }
      },
      [&] {
        TKeepFreedMemory keep;
        rebuild();
      });
}
BENCHMARK(BM_HullRefine_AllocatorInTurn)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A drag on a level-3 hull of 2,025 control faces: move one point, rebuild,
// cut the 21 stations that a body plan shows.
void DragOurs(benchmark::State& State) {
  const TNet net = MakeNet(false);
  auto s = MakeSurface(net);
  s->SetSubdivisionLevel(3);
  s->Rebuild();
  std::vector<T3DPlane> stations;
  for (int i = 0; i <= 20; ++i) stations.push_back({1, 0, 0, -22.5 * (i + 0.25) / 21});
  TMavaSubdivisionControlPoint* p = s->GetControlPoint(kMovedPoint);
  const T3DCoordinate home = p->Coordinate;
  double dz = 0.0;
  std::vector<TFasterList<TMavaSpline>> sections;
  auto drag = [&] {
    dz = dz > 0.0 ? -0.05 : 0.05;
    p->SetCoordinate({home.X, home.Y, home.Z + dz});
    s->Rebuild();
    for (auto& list : sections) {
      for (int i = 0; i < list.Count(); ++i) delete list.Items(i);
      list.Clear();
    }
    s->IntersectWithPlanes(stations, false, false, sections, nullptr);
  };
  drag();
  drag();
  for (auto _ : State) drag();
  int curves = 0;
  for (auto& list : sections) {
    curves += list.Count();
    for (int i = 0; i < list.Count(); ++i) delete list.Items(i);
  }
  State.counters["curves"] = curves;
}
BENCHMARK(DragOurs)->Name("BM_HullDrag_Level3")->Unit(benchmark::kMillisecond);

#ifdef ORLAVO_HAVE_OPENSUBDIV
void MoveOpenSubdiv(benchmark::State& State) {
  const TNet net = MakeNet(false);
  const int level = (int)State.range(0);
  std::unique_ptr<Far::TopologyRefiner> refiner = TOsdNet(net).Refine(level);
  std::vector<TOsdVertex> vertices(refiner->GetNumVerticesTotal());
  std::vector<TOsdVertex> limit(refiner->GetLevel(level).GetNumVertices());
  for (std::size_t i = 0; i < net.Points.size(); ++i)
    vertices[i] = {net.Points[i].X, net.Points[i].Y, net.Points[i].Z};
  Far::PrimvarRefiner primvar(*refiner);
  const double home = vertices[kMovedPoint].Z;
  double dz = 0.0;
  auto move = [&] {
    dz = dz > 0.0 ? -0.05 : 0.05;
    vertices[kMovedPoint].Z = home + dz;
    TOsdVertex* src = vertices.data();
    for (int l = 1; l <= level; ++l) {
      TOsdVertex* dst = src + refiner->GetLevel(l - 1).GetNumVertices();
      primvar.Interpolate(l, src, dst);
      src = dst;
    }
    TOsdVertex* limitPoints = limit.data();
    primvar.Limit(src, limitPoints);
  };
  move();
  for (auto _ : State) {
    move();
    benchmark::DoNotOptimize(limit.data());
  }
  State.counters["points"] = (double)limit.size();
}
BENCHMARK(MoveOpenSubdiv)->Name("BM_OpenSubdiv_MoveQuads")->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
#endif

// ---------------------------------------------------------------- peak memory
// The growth of the process's peak resident set while a net is refined to
// level 4: after the first refinement ("first_MB") and after five more
// rebuilds ("peak_MB"), measured in a forked child so that neither side
// sees what the other freed. Both sides run with the program's settings.
// The timing of these entries means nothing. Run each one alone
// (--benchmark_filter): the child starts with the parent's resident pages,
// so what earlier benchmarks left resident hides growth.

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Runs Work(i) for i = 0 .. Rounds - 1 in a child; First and All are the
// peak growth in MB after round 0 and after the last round.
template <class F>
void PeakGrowthMb(int Rounds, F&& Work, double& First, double& All) {
  First = All = -1.0;
  int fds[2];
  if (pipe(fds) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
      const long before = PeakRssKb();
    long grown[2] = {0, 0};
    for (int i = 0; i < Rounds; ++i) {
      Work(i);
      if (i == 0) grown[0] = PeakRssKb() - before;
    }
    grown[1] = PeakRssKb() - before;
    [[maybe_unused]] const auto written = write(fds[1], grown, sizeof grown);
    _exit(0);
  }
  close(fds[1]);
  long grown[2] = {-1024, -1024};
  if (child < 0 || read(fds[0], grown, sizeof grown) != (ssize_t)sizeof grown) grown[0] = grown[1] = -1024;
  close(fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  First = grown[0] / 1024.0;
  All = grown[1] / 1024.0;
}

constexpr int kPeakRounds = 6;

void PeakOurs(benchmark::State& State) {
  const TNet net = MakeNet(false);
  double first = 0, all = 0;
  for (auto _ : State) {
    std::unique_ptr<TMavaSubdivisionSurface> s;
    PeakGrowthMb(
        kPeakRounds,
        [&](int Round) {
          if (Round == 0) {
            s = MakeSurface(net);
            s->SetSubdivisionLevel(4);
          }
          s->SetBuild(false);
          s->Rebuild();
        },
        first, all);
  }
  State.counters["first_MB"] = first;
  State.counters["peak_MB"] = all;
}
BENCHMARK(PeakOurs)->Name("BM_HullPeakMemory_Quads4")->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef ORLAVO_HAVE_OPENSUBDIV
void PeakOpenSubdiv(benchmark::State& State) {
  const TNet net = MakeNet(false);
  const TOsdNet osd(net);
  double first = 0, all = 0;
  for (auto _ : State)
    PeakGrowthMb(
        kPeakRounds,
        [&](int) {
          std::unique_ptr<Far::TopologyRefiner> r = osd.Refine(4);
          std::vector<TOsdVertex> v(r->GetNumVerticesTotal()), limit(r->GetLevel(4).GetNumVertices());
          for (std::size_t k = 0; k < net.Points.size(); ++k) v[k] = {net.Points[k].X, net.Points[k].Y, net.Points[k].Z};
          Far::PrimvarRefiner primvar(*r);
          TOsdVertex* src = v.data();
          for (int l = 1; l <= 4; ++l) {
            TOsdVertex* dst = src + r->GetLevel(l - 1).GetNumVertices();
            primvar.Interpolate(l, src, dst);
            src = dst;
          }
          TOsdVertex* lp = limit.data();
          primvar.Limit(src, lp);
          benchmark::DoNotOptimize(limit.data());
        },
        first, all);
  State.counters["first_MB"] = first;
  State.counters["peak_MB"] = all;
}
BENCHMARK(PeakOpenSubdiv)->Name("BM_OpenSubdivPeakMemory_Quads4")->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
