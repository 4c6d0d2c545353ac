// Saving and loading a model of about 10 MB (a hull of some 20,000 control
// points, weight groups, a background image and tonnage lists) beside zlib's
// compress2 / uncompress of the same bytes at the level the model file uses
// (method 2: level 1). The aim: serialising plus compressing within 1.2x of
// compressing alone.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <vector>

#include "BenchModels.h"
#include "foundation/MavaFileBuffer.h"
#include "model/TavrenUnit.h"

namespace {

TTavren& Model() {
  static std::unique_ptr<TTavren> M = MakeTenMegabyteModel();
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
