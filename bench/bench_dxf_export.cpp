// The DXF surface export of the Wigley bench hull (2,000 control quads,
// refined to level 3, both sides shown): polyface meshes, one per side of
// the layer, written as R14 through the export command to a file. Beside it,
// in the same run, a plain writer that formats the same groups of the
// meshes from the same arrays (points, face records, handles and layer
// names as the exported file holds them) with std::to_chars into one buffer
// and writes that with one fwrite and an fsync. The aim: the export within
// 2x of the plain writer, and its peak memory below 3x the file's size.
//
// Also JoinSegments of 20,000 shuffled segments of one chain (aim: under a
// second), and a spline through 1,000 to 16,000 points of a long waterline
// (aim: time linear in the points; the collocation system is solved within
// its band).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchModels.h"
#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaDXFGraphics.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"
#include "platform/FileDialogService.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

QTemporaryDir& DxfBenchDir() {
  static QTemporaryDir Dir;
  return Dir;
}

TTavren& DxfBenchModel() {
  static std::unique_ptr<TTavren> M = [] {
    auto m = MakeWigleyBenchModel();
    m->Surface->SetSubdivisionLevel(3);
    m->Surface->Rebuild();
    m->Display->SetModelView(TMavaModelView::MvBoth);
    return m;
  }();
  return *M;
}

// The save dialog answered with one name, as R14 (the first filter).
class TDxfBenchSaveDialog : public IFileDialogService {
public:
  explicit TDxfBenchSaveDialog(std::string Name) : FName(std::move(Name)) {}
  TFileDialogResult OpenFile(const TFileDialogRequest&) override { return {}; }
  TFileDialogResult SaveFile(const TFileDialogRequest&) override { return {true, FName, 1}; }

private:
  std::string FName;
};

std::string DxfBenchExportName() { return DxfBenchDir().filePath("hull.dxf").toStdString(); }

// One export to a fresh file (no backup of an earlier one).
void ExportOnce() {
  const std::string name = DxfBenchExportName();
  std::error_code ec;
  std::filesystem::remove(name, ec);
  std::filesystem::remove(DxfBenchDir().filePath("hull.bak").toStdString(), ec);
  auto previous = SetFileDialogService(std::make_unique<TDxfBenchSaveDialog>(name));
  DxfBenchModel().Edit->ExportDXFSurface();
  SetFileDialogService(std::move(previous));
}

std::string ReadDxfBenchFile(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The meshes of the exported file as its polyface POLYLINEs hold them.
struct TDxfBenchMesh {
  std::string Layer;
  std::int32_t Handle = 0;
  std::int32_t MeshM = 0, MeshN = 0;
  std::vector<T3DCoordinate> Points;
  std::vector<TDXFFaceRecord> Faces;
};

struct TDxfBenchMeshes {
  std::vector<TDxfBenchMesh> Meshes;
  std::size_t FileBytes = 0;
  bool SameGroups = false;  // the plain writer's bytes stand in the exported file
};

// --- the plain writer ------------------------------------------------------

class TPlainDxfBuffer {
public:
  explicit TPlainDxfBuffer(std::size_t Reserve) { FOut.reserve(Reserve); }
  void Code(int C) {
    char b[8];
    const auto r = std::to_chars(b, b + sizeof b, C);
    const auto n = static_cast<std::size_t>(r.ptr - b);
    if (n < 3) FOut.append(3 - n, ' ');
    FOut.append(b, n);
    FOut.append("\r\n", 2);
  }
  void Text(int C, std::string_view V) {
    Code(C);
    FOut.append(V);
    FOut.append("\r\n", 2);
  }
  void Int(int C, std::int64_t V) {
    Code(C);
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, V);
    FOut.append(b, r.ptr);
    FOut.append("\r\n", 2);
  }
  void Hex(int C, std::int32_t V) {
    Code(C);
    char b[16];
    auto r = std::to_chars(b, b + sizeof b, static_cast<std::uint32_t>(V), 16);
    for (char* p = b; p < r.ptr; ++p)
      if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
    FOut.append(b, r.ptr);
    FOut.append("\r\n", 2);
  }
  // Six decimals, trailing zeros dropped down to one, no "-0.0".
  void Real(int C, double V) {
    Code(C);
    char b[64];
    const auto r = std::to_chars(b, b + sizeof b, V, std::chars_format::fixed, 6);
    char* end = r.ptr;
    char* dot = std::find(b, end, '.');
    while (end > dot + 2 && end[-1] == '0') --end;
    const char* start = b;
    if (b[0] == '-' && std::all_of(b + 1, end, [](char c) { return c == '0' || c == '.'; })) start = b + 1;
    FOut.append(start, static_cast<std::size_t>(end - start));
    FOut.append("\r\n", 2);
  }
  void Point(int C, const T3DCoordinate& P) {
    Real(C, P.X);
    Real(C + 10, P.Y);
    Real(C + 20, P.Z);
  }
  const std::string& Bytes() const { return FOut; }

private:
  std::string FOut;
};

std::string PlainDxfMeshes(const std::vector<TDxfBenchMesh>& Meshes, std::size_t Reserve) {
  TPlainDxfBuffer out(Reserve);
  for (const TDxfBenchMesh& m : Meshes) {
    out.Text(0, "POLYLINE");
    out.Hex(5, m.Handle);
    out.Text(100, "AcDbEntity");
    out.Text(8, m.Layer);
    out.Text(100, "AcDbPolyFaceMesh");
    out.Int(66, 1);
    out.Point(10, {0, 0, 0});
    out.Int(70, 64);
    out.Int(71, m.MeshM);
    out.Int(72, m.MeshN);
    std::int32_t h = m.Handle;
    auto head = [&] {
      out.Text(0, "VERTEX");
      out.Hex(5, ++h);
      out.Hex(330, m.Handle);
      out.Text(100, "AcDbEntity");
      out.Text(8, m.Layer);
    };
    for (const T3DCoordinate& p : m.Points) {
      head();
      out.Text(100, "AcDbVertex");
      out.Text(100, "AcDbPolyFaceMeshVertex");
      out.Point(10, p);
      out.Int(70, 192);
    }
    for (const TDXFFaceRecord& f : m.Faces) {
      head();
      out.Text(100, "AcDbFaceRecord");
      out.Point(10, {0, 0, 0});
      out.Int(70, 128);
      out.Int(71, f[0]);
      out.Int(72, f[1]);
      out.Int(73, f[2]);
      if (f[3] != f[2]) out.Int(74, f[3]);
    }
    out.Text(0, "SEQEND");
    out.Hex(5, ++h);
    out.Hex(330, m.Handle);
    out.Text(100, "AcDbEntity");
    out.Text(8, "0");
  }
  return out.Bytes();
}

const TDxfBenchMeshes& DxfBenchMeshes() {
  static const TDxfBenchMeshes Meshes = [] {
    TDxfBenchMeshes result;
    ExportOnce();
    const std::string file = ReadDxfBenchFile(DxfBenchExportName());
    result.FileBytes = file.size();
    auto doc = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    if (!doc->LoadFromBytes(file, line)) return result;
    for (std::int32_t i = 0; i < doc->Entities->Count(); ++i) {
      auto* p = dynamic_cast<TMavaDXF2000Polyline*>(doc->Entities->Items(i));
      if (!p || p->Flags != TMavaDXF2000Polyline::FlagPolyFace || !p->Layer()) continue;
      TDxfBenchMesh m;
      m.Layer = p->Layer()->Name();
      m.Handle = p->Handle;
      m.MeshM = p->MeshM;
      m.MeshN = p->MeshN;
      m.Points = p->Vertices;
      m.Faces = p->Faces;
      result.Meshes.push_back(std::move(m));
    }
    const std::string plain = PlainDxfMeshes(result.Meshes, file.size());
    result.SameGroups = !plain.empty() && file.find(plain) != std::string::npos;
    return result;
  }();
  return Meshes;
}

void BM_DxfSurfaceExportLevel3(benchmark::State& State) {
  const TDxfBenchMeshes& meshes = DxfBenchMeshes();
  for (auto _ : State) ExportOnce();
  std::size_t faces = 0;
  for (const TDxfBenchMesh& m : meshes.Meshes) faces += m.Faces.size();
  State.counters["file_MB"] = static_cast<double>(meshes.FileBytes) / 1e6;
  State.counters["meshes"] = static_cast<double>(meshes.Meshes.size());
  State.counters["face_records"] = static_cast<double>(faces);
  State.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(meshes.FileBytes) * State.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DxfSurfaceExportLevel3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same groups of the same meshes, formatted into one
// buffer and written with one fwrite and an fsync.
void BM_DxfPlainWriterReference(benchmark::State& State) {
  const TDxfBenchMeshes& meshes = DxfBenchMeshes();
  if (!meshes.SameGroups) {
    State.SkipWithError("the plain writer's groups are not the export's");
    return;
  }
  const std::string name = DxfBenchDir().filePath("plain.dxf").toStdString();
  std::size_t bytes = 0;
  for (auto _ : State) {
    const std::string text = PlainDxfMeshes(meshes.Meshes, meshes.FileBytes);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
    fsync(fileno(file));
    std::fclose(file);
    bytes = text.size();
  }
  State.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  State.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) * State.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DxfPlainWriterReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- peak memory -------------------------------------------------------------

long DxfBenchStatusKb(const char* Key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(Key);
  while (std::getline(in, line))
    if (line.compare(0, n, Key) == 0) return std::strtol(line.c_str() + n, nullptr, 10);
  return -1;
}

// The growth of the resident set during one export, from its start to its
// peak, measured in a forked child whose peak is first reset to what it
// holds and whose free memory went back to the system. The timing of this
// entry means nothing; run it alone (--benchmark_filter) so that nothing
// earlier entries left resident hides growth.
void BM_DxfSurfaceExportPeakMemory(benchmark::State& State) {
  DxfBenchModel();  // built before, not counted
  const std::string name = DxfBenchExportName();  // the folder made here, where the child writes
  double grownMb = -1.0;
  for (auto _ : State) {
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      long grown = -1;
      // Freed memory the allocator keeps (the program keeps it for rebuilds)
      // goes back first, so that the export's own pages are the ones counted.
      malloc_trim(0);
      if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);  // the peak resident set starts again from the present one
        std::fclose(f);
        const long before = DxfBenchStatusKb("VmRSS:");
        ExportOnce();
        grown = DxfBenchStatusKb("VmHWM:") - before;
      }
      [[maybe_unused]] const auto written = write(fds[1], &grown, sizeof grown);
      _exit(0);
    }
    close(fds[1]);
    long grown = -1;
    if (child < 0 || read(fds[0], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown)) grown = -1;
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    grownMb = grown < 0 ? -1.0 : grown * 1024.0 / 1e6;
  }
  std::error_code ec;
  const double fileMb = static_cast<double>(std::filesystem::file_size(name, ec)) / 1e6;
  State.counters["peak_MB"] = grownMb;
  State.counters["file_MB"] = ec ? -1.0 : fileMb;
  State.counters["peak_per_file"] = ec ? -1.0 : grownMb / fileMb;
}
BENCHMARK(BM_DxfSurfaceExportPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- joining loose segments ---------------------------------------------------

void BM_DxfJoinSegments20000(benchmark::State& State) {
  std::vector<std::pair<T3DCoordinate, T3DCoordinate>> segments;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const T3DCoordinate p{i * 0.01, std::sin(i * 0.01), 0}, q{(i + 1) * 0.01, std::sin((i + 1) * 0.01), 0};
    if (i % 3 == 0)
      segments.emplace_back(q, p);
    else
      segments.emplace_back(p, q);
  }
  std::mt19937 random(7);
  std::shuffle(segments.begin(), segments.end(), random);
  std::int32_t left = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto doc = TMavaDXF2000Object::Create();
    TMavaDXF2000Layer* layer = doc->AddLayer("Lines", 0, "solid", 0.25f);
    for (const auto& [a, b] : segments) layer->AddLine(a, b, false);
    State.ResumeTiming();
    layer->JoinSegments(1e-8);
    left = layer->EntityCount();
    State.PauseTiming();
    doc.reset();
    State.ResumeTiming();
  }
  State.counters["segments"] = n;
  State.counters["entities_left"] = left;
}
BENCHMARK(BM_DxfJoinSegments20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A spline through N points of a long, gently curved waterline, as AddCurve
// makes one of a knuckle-free section of a fine hull.
void BM_DxfSplineThroughPoints(benchmark::State& State) {
  const auto n = static_cast<int>(State.range(0));
  std::vector<T3DCoordinate> points;
  for (int i = 0; i < n; ++i) {
    const double x = 150.0 * i / (n - 1);
    points.push_back({x, 10 + 3 * std::sin(x / 20), 0.5 * std::cos(x / 11)});
  }
  for (auto _ : State) {
    auto doc = TMavaDXF2000Object::Create();
    TMavaDXF2000Layer* layer = doc->AddLayer("Waterlines", 0x0000FF, "Continuous", 0.0f);
    benchmark::DoNotOptimize(layer->AddSpline(points, false));
  }
  State.SetComplexityN(n);
}
BENCHMARK(BM_DxfSplineThroughPoints)
    ->RangeMultiplier(4)
    ->Range(1000, 16000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
