// The STL import of a million triangles (a gently curved sheet of 500 x 1000
// quads, each split in two: about half a million distinct vertices), timed
// in turn with the reference: reading the same file and giving each vertex
// a number through a plain unordered map. The aims: under 10 s, and at most
// four times the reference.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchInTurn.h"
#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"
#include "platform/FileDialogService.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr int StlColumns = 1000, StlRows = 500;

const std::string& StlImportFile() {
  static QTemporaryDir Dir;
  static const std::string Name = [] {
    const std::string name = Dir.filePath("sheet.stl").toStdString();
    auto P = [](int i, int j) {
      const float x = 0.01f * (float)i, y = 0.01f * (float)j;
      return std::array<float, 3>{x, y, 0.05f * std::sin(x) * std::cos(y)};
    };
    std::string bytes(80, ' ');
    const std::uint32_t n = 2u * StlColumns * StlRows;
    bytes.append(reinterpret_cast<const char*>(&n), 4);
    auto Triangle = [&bytes](const std::array<float, 3>& A, const std::array<float, 3>& B,
                             const std::array<float, 3>& C) {
      const float normal[3] = {0, 0, 1};
      bytes.append(reinterpret_cast<const char*>(normal), 12);
      for (const auto* v : {&A, &B, &C}) bytes.append(reinterpret_cast<const char*>(v->data()), 12);
      bytes.append(2, '\0');
    };
    for (int j = 0; j < StlRows; ++j)
      for (int i = 0; i < StlColumns; ++i) {
        Triangle(P(i, j), P(i + 1, j), P(i + 1, j + 1));
        Triangle(P(i, j), P(i + 1, j + 1), P(i, j + 1));
      }
    std::FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return name;
  }();
  return Name;
}

// Every open dialog chooses the benchmark's file.
class TStlFileChoice final : public IFileDialogService {
public:
  TFileDialogResult OpenFile(const TFileDialogRequest&) override { return {true, StlImportFile(), 1}; }
  TFileDialogResult SaveFile(const TFileDialogRequest&) override { return {}; }
};

// Reads the file as the import does (whole, once) and numbers the distinct
// vertices through an unordered map of their bytes.
std::size_t HashVertices(const std::string& Name) {
  std::FILE* f = std::fopen(Name.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  std::vector<char> bytes((std::size_t)size);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  struct TKey {
    float X, Y, Z;
    bool operator==(const TKey& O) const { return X == O.X && Y == O.Y && Z == O.Z; }
  };
  struct THash {
    std::size_t operator()(const TKey& K) const {
      std::uint32_t b[3];
      std::memcpy(b, &K, 12);
      return (std::size_t)b[0] * 73856093u ^ (std::size_t)b[1] * 19349663u ^ (std::size_t)b[2] * 83492791u;
    }
  };
  std::unordered_map<TKey, std::int32_t, THash> ids;
  std::uint32_t n = 0;
  std::memcpy(&n, bytes.data() + 80, 4);
  std::vector<std::int32_t> corners;
  corners.reserve(3 * (std::size_t)n);
  for (std::uint32_t t = 0; t < n && 84 + 50 * (std::size_t)t + 50 <= got; ++t)
    for (int k = 0; k < 3; ++k) {
      TKey key;
      std::memcpy(&key, bytes.data() + 84 + 50 * (std::size_t)t + 12 + 12 * k, 12);
      corners.push_back(ids.emplace(key, (std::int32_t)ids.size()).first->second);
    }
  benchmark::DoNotOptimize(corners.data());
  return ids.size();
}

void BM_StlImport_1MTriangles_RatioToHashingInTurn(benchmark::State& State) {
  StlImportFile();
  auto previous = SetFileDialogService(std::make_unique<TStlFileChoice>());
  std::unique_ptr<TTavren> M;
  std::size_t distinct = 0;
  std::int32_t faces = 0, points = 0;
  InTurn(
      State,
      [&] {
        M = TTavren::Create();
        M->Edit->ImportSTL();
        faces = M->Surface->NumberOfControlFaces();
        points = M->Surface->NumberOfControlPoints();
      },
      [&] { distinct = HashVertices(StlImportFile()); },
      [&] { M.reset(); });
  SetFileDialogService(std::move(previous));
  State.counters["faces"] = faces;
  State.counters["points"] = points;
  State.counters["distinct vertices"] = (double)distinct;
}
BENCHMARK(BM_StlImport_1MTriangles_RatioToHashingInTurn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {
// The reference alone: in turn it runs on a heap that a million freed faces
// have scattered, and takes two to three times as long as here.
void BM_StlImportReferenceAlone(benchmark::State& State) {
  std::size_t distinct = 0;
  for (auto _ : State) distinct = HashVertices(StlImportFile());
  State.counters["distinct vertices"] = (double)distinct;
}
BENCHMARK(BM_StlImportReferenceAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
