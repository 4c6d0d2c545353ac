// Reading hostile hull and polygon mesh records: every face over the same
// three points, and a fan of faces or a star of edges at one point. Each is
// measured at two sizes a factor of four apart, so a linear read shows a
// factor of about four and a quadratic one a factor of sixteen.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// Hull section: the given points on a circle, no edge records, Faces faces;
// Fan true makes face i (0, i + 1, i + 2), else every face (0, 1, 2).
void HullRecord(TMavaFileBuffer& B, int Faces, bool Fan) {
  const int points = Fan ? Faces + 2 : 3;
  B.Version = fv1710;
  B.AddInteger(0);
  B.AddInteger(0);
  B.AddInteger(points);
  for (int i = 0; i < points; ++i) {
    B.AddCoordinate(i == 0 ? T3DCoordinate{} : T3DCoordinate{std::cos(i * 1e-5), std::sin(i * 1e-5), 0});
    B.AddByte(SvRegular);
    B.AddBoolean(false);
    B.AddBoolean(false);
  }
  B.AddInteger(0);
  B.AddInteger(0);
  B.AddInteger(Faces);
  for (int i = 0; i < Faces; ++i) {
    B.AddByte(3);
    B.AddInteger(0);
    B.AddInteger(Fan ? i + 1 : 1);
    B.AddInteger(Fan ? i + 2 : 2);
    B.AddInteger(0);
    B.AddBoolean(false);
  }
}

void BM_HullRecordSameFace(benchmark::State& State) {
  TMavaFileBuffer b;
  HullRecord(b, static_cast<int>(State.range(0)), false);
  for (auto _ : State) {
    b.Rewind();
    auto s = TMavaSubdivisionSurface::Create();
    s->LoadBinary(b);
    benchmark::DoNotOptimize(s->NumberOfControlFaces());
  }
}
BENCHMARK(BM_HullRecordSameFace)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_HullRecordFan(benchmark::State& State) {
  TMavaFileBuffer b;
  HullRecord(b, static_cast<int>(State.range(0)), true);
  for (auto _ : State) {
    b.Rewind();
    auto s = TMavaSubdivisionSurface::Create();
    s->LoadBinary(b);
    benchmark::DoNotOptimize(s->NumberOfControlFaces());
  }
}
BENCHMARK(BM_HullRecordFan)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// Mesh record with 4-byte indexes unless it has three points.
void MeshRecord(TMavaFileBuffer& B, int Points, int StarEdges, int SameFaces) {
  B.Version = CurrentVersion;
  B.AddInteger(Points);
  for (int i = 0; i < Points; ++i) B.AddCoordinate(T3DCoordinate{double(i), 0, 0});
  B.AddInteger(StarEdges);
  for (int i = 1; i <= StarEdges; ++i) {
    B.AddInteger(0);
    B.AddInteger(i);
    B.AddBoolean(false);
  }
  B.AddInteger(SameFaces);
  B.AddInteger(0);
  B.AddInteger(0);
  for (int i = 0; i < SameFaces; ++i) {
    B.AddByte(3);
    for (std::uint8_t k : {0, 1, 2}) B.AddByte(k);
  }
}

void BM_MeshRecordSameFace(benchmark::State& State) {
  TMavaFileBuffer b;
  MeshRecord(b, 3, 0, static_cast<int>(State.range(0)));
  for (auto _ : State) {
    b.Rewind();
    auto m = TMavaPolyMesh::Create();
    m->LoadBinary(b);
    benchmark::DoNotOptimize(m->NumberOfFaces());
  }
}
BENCHMARK(BM_MeshRecordSameFace)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_MeshRecordStarOfEdges(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  TMavaFileBuffer b;
  MeshRecord(b, n + 1 < 65535 ? 65535 : n + 1, n, 0);
  for (auto _ : State) {
    b.Rewind();
    auto m = TMavaPolyMesh::Create();
    m->LoadBinary(b);
    benchmark::DoNotOptimize(m->NumberOfEdges());
  }
}
BENCHMARK(BM_MeshRecordStarOfEdges)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
