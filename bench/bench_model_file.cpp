// Saving and loading a model of about 10 MB (a hull of some 20,000 control
// points, weight groups, a background image and tonnage lists) beside zlib's
// compress2 / uncompress of the same bytes at the level the model file uses
// (method 2: level 1). The aim: serialising plus compressing within 1.2x of
// compressing alone.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaWeightGroup.h"

namespace {

// A hull of Nx x Ny quads over a gently curved bottom.
void AddHull(TMavaSubdivisionSurface& S, int Nx, int Ny) {
  std::vector<TMavaSubdivisionControlPoint*> P;
  P.reserve((std::size_t)(Nx + 1) * (Ny + 1));
  for (int j = 0; j <= Ny; ++j)
    for (int i = 0; i <= Nx; ++i) {
      const double x = i * 0.5, y = j * 0.05;
      P.push_back(S.AddControlPoint(T3DCoordinate{x, y, 0.02 * y * y + 0.001 * x}, false));
    }
  for (int j = 0; j < Ny; ++j)
    for (int i = 0; i < Nx; ++i) {
      const int a = j * (Nx + 1) + i;
      S.AddControlFaceFromPoints({P[a], P[a + 1], P[a + Nx + 2], P[a + Nx + 1]}, true, nullptr);
    }
}

TTavren& Model() {
  static std::unique_ptr<TTavren> M = [] {
    auto m = TTavren::Create();
    AddHull(*m->Surface, 160, 124);  // 20,125 control points
    for (int g = 0; g < 200; ++g) {
      auto* Group = TTavrenBase::Create<TMavaWeightGroup>(m.get()).release();
      m->WeightGroups.Add(Group);
      Group->SetDescription("Group " + std::to_string(g));
    }
    for (int i = 0; i < 20000; ++i)
      m->TonnageCalculation->FirstParameters.push_back({"Space " + std::to_string(i), i * 0.25});
    // A scanned drawing: mostly white with noise, as scans compress.
    auto Image = std::make_unique<TMavaReferenceImage>(m.get());
    Image->View = FvProfile;
    Image->PictureWidth = 2000;
    Image->PictureHeight = 1000;
    Image->PictureBytes.resize(8'000'000, 0xFF);
    std::mt19937 r(1);
    for (std::size_t k = 0; k < Image->PictureBytes.size(); k += 7) Image->PictureBytes[k] = (std::uint8_t)r();
    m->BackgroundImages.push_back(std::move(Image));
    return m;
  }();
  return *M;
}

const std::vector<std::uint8_t>& Saved() {
  static const std::vector<std::uint8_t> Bytes = [] {
    TMavaFileBuffer B;
    Model().SaveBinary(B);
    return std::vector<std::uint8_t>(B.GetBytes(), B.GetBytes() + B.Size());
  }();
  return Bytes;
}

std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& In) {
  uLongf n = compressBound((uLong)In.size());
  std::vector<std::uint8_t> Out(n);
  compress2(Out.data(), &n, In.data(), (uLong)In.size(), 1);
  Out.resize(n);
  return Out;
}

void BM_ModelSave(benchmark::State& State) {
  for (auto _ : State) {
    TMavaFileBuffer B;
    Model().SaveBinary(B);
    benchmark::DoNotOptimize(B.GetBytes());
  }
  State.SetBytesProcessed(State.iterations() * (std::int64_t)Saved().size());
}

void BM_ModelSaveAndCompress(benchmark::State& State) {
  for (auto _ : State) {
    TMavaFileBuffer B;
    Model().SaveBinary(B);
    B.Compress(2);
    benchmark::DoNotOptimize(B.GetBytes());
  }
  State.SetBytesProcessed(State.iterations() * (std::int64_t)Saved().size());
}

void BM_ZlibCompressOnly(benchmark::State& State) {
  const auto& In = Saved();
  std::vector<std::uint8_t> Out(compressBound((uLong)In.size()));
  for (auto _ : State) {
    uLongf n = (uLongf)Out.size();
    compress2(Out.data(), &n, In.data(), (uLong)In.size(), 1);
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetBytesProcessed(State.iterations() * (std::int64_t)In.size());
}

void BM_ZlibUncompressOnly(benchmark::State& State) {
  const auto& In = Saved();
  const auto Packed = Compressed(In);
  std::vector<std::uint8_t> Out(In.size());
  for (auto _ : State) {
    uLongf n = (uLongf)Out.size();
    uncompress(Out.data(), &n, Packed.data(), (uLong)Packed.size());
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetBytesProcessed(State.iterations() * (std::int64_t)In.size());
}

// Reading includes the subdivision of the hull that a read model gets at once.
void BM_ModelLoad(benchmark::State& State) {
  const auto& In = Saved();
  auto M = TTavren::Create();
  for (auto _ : State) {
    TMavaFileBuffer B;
    B.AddData(In.data(), (std::int64_t)In.size());
    benchmark::DoNotOptimize(M->LoadBinary(B));
  }
  State.SetBytesProcessed(State.iterations() * (std::int64_t)In.size());
  State.counters["MB"] = In.size() / 1e6;
}

}  // namespace

BENCHMARK(BM_ModelSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelSaveAndCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompressOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond);
