// Binary STL of the Wigley bench hull refined to level 4 and shown on both
// sides (about 2 million triangles), written by the export, beside one
// fwrite of the same triangle records prepared in memory. The aims: at least
// a million triangles a second, within 2x of the single write, and memory
// that does not grow with the file (the export streams in 64 KiB pieces).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "BenchModels.h"
#include "foundation/MavaBaseUnit.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

QTemporaryDir& StlDir() {
  static QTemporaryDir Dir;
  return Dir;
}

TTavren& StlModel() {
  static std::unique_ptr<TTavren> M = [] {
    auto m = MakeWigleyBenchModel();
    m->Surface->SetSubdivisionLevel(4);
    m->Surface->Rebuild();
    m->Display->SetModelView(TMavaModelView::MvBoth);
    return m;
  }();
  return *M;
}

void BM_StlExportLevel4(benchmark::State& State) {
  TTavren& M = StlModel();
  const std::string name = StlDir().filePath("hull.stl").toStdString();
  std::int64_t triangles = 0;
  for (auto _ : State) triangles = M.Edit->WriteSTL(name, false, nullptr);
  State.counters["triangles"] = (double)triangles;
  State.counters["triangles/s"] = benchmark::Counter((double)triangles * State.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StlExportLevel4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same records (normal, three corners, attribute) built
// beforehand and written with one fwrite, header and count included.
void BM_StlFwriteReference(benchmark::State& State) {
  TTavren& M = StlModel();
  TMavaSubdivisionSurface& S = *M.Surface;
  std::string bytes(84, ' ');
  auto Put = [&bytes](const T3DCoordinate& P) {
    const float v[3] = {(float)P.X, (float)P.Y, (float)P.Z};
    bytes.append(reinterpret_cast<const char*>(v), sizeof v);
  };
  std::uint32_t count = 0;
  for (std::int32_t f = 0; f < S.NumberOfControlFaces(); ++f) {
    const TMavaSubdivisionControlFace* F = S.GetControlFace(f);
    for (std::int32_t c = 0; c < F->NumberOfChildren(); ++c) {
      const TMavaSubdivisionFace* Child = F->GetChild(c);
      for (std::int32_t i = 2; i < Child->NumberOfPoints(); ++i)
        for (int mirror = 0; mirror < 2; ++mirror) {
          T3DCoordinate p[3] = {Child->GetPoint(0)->Coordinate, Child->GetPoint(i - 1)->Coordinate,
                                Child->GetPoint(i)->Coordinate};
          if (mirror) {
            for (T3DCoordinate& q : p) q.Y = -q.Y;
            std::swap(p[1], p[2]);
          }
          Put(TriangleNormal(p[0], p[1], p[2]));
          for (const T3DCoordinate& q : p) Put(q);
          bytes.append(2, '\0');
          ++count;
        }
    }
  }
  std::memcpy(bytes.data() + 80, &count, 4);
  const std::string name = StlDir().filePath("reference.stl").toStdString();
  for (auto _ : State) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    fsync(fileno(file));  // the export syncs what it wrote as well
    std::fclose(file);
  }
  State.counters["triangles"] = (double)count;
  State.counters["triangles/s"] = benchmark::Counter((double)count * State.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StlFwriteReference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
