// Saving and loading a model of about 10 MB (a hull of some 20,000 control
// points, weight groups, a background image and tonnage lists) beside zlib's
// compress2 / uncompress of the same bytes at the level the model file uses
// (method 2: level 1). The aim: serialising plus compressing within 1.2x of
// compressing alone. BM_ModelOpen_FreshProcess_RatioInTurn opens the saved
// file in a fresh process (bench_open_child) in turn with a fresh process
// that reads a bare zlib stream of the same bytes, uncompresses it and
// refines the hull once; the aim there is 1.5x.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchModels.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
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

// Runs Command and reads the child's two figures (CPU and wall seconds).
bool RunOpenChild(const std::string& Command, double& Cpu, double& Wall) {
  std::FILE* p = ::popen(Command.c_str(), "r");
  if (!p) return false;
  const bool read = std::fscanf(p, "%lf %lf", &Cpu, &Wall) == 2;
  return ::pclose(p) == 0 && read;
}

void BM_ModelOpen_FreshProcess_RatioInTurn(benchmark::State& State) {
  const auto& In = Saved();
  QTemporaryDir Dir;
  const std::string model = Dir.filePath("model.bin").toStdString(), packed = Dir.filePath("model.z").toStdString();
  {
    TMavaFileBuffer B;
    B.AddData(In.data(), (std::int64_t)In.size());
    if (!B.SaveToFileCompressed(model, TMavaFileBufferPreviewData{}, 2, nullptr)) {
      State.SkipWithError("cannot write the model file");
      return;
    }
    const auto z = Compressed(In);
    std::FILE* f = std::fopen(packed.c_str(), "wb");
    std::fwrite(z.data(), 1, z.size(), f);
    std::fclose(f);
  }
  const std::string child =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bench_open_child").string();
  const std::string ours = child + " ours '" + model + "'";
  const std::string reference = child + " reference '" + packed + "' " + std::to_string(In.size());
  std::vector<double> cpuRatios, wallRatios;
  double oursCpu = 0, refCpu = 0, oursWall = 0, refWall = 0;
  for (auto _ : State) {
    double c0, w0, c1, w1;
    if (!RunOpenChild(ours, c0, w0) || !RunOpenChild(reference, c1, w1)) {
      State.SkipWithError("the open child failed");
      return;
    }
    oursCpu += c0, oursWall += w0, refCpu += c1, refWall += w1;
    cpuRatios.push_back(c0 / c1);
    wallRatios.push_back(w0 / w1);
  }
  const double n = (double)cpuRatios.size();
  std::sort(cpuRatios.begin(), cpuRatios.end());
  std::sort(wallRatios.begin(), wallRatios.end());
  State.counters["ours cpu ms"] = 1e3 * oursCpu / n;
  State.counters["reference cpu ms"] = 1e3 * refCpu / n;
  State.counters["ours wall ms"] = 1e3 * oursWall / n;
  State.counters["reference wall ms"] = 1e3 * refWall / n;
  State.counters["ratio"] = cpuRatios[cpuRatios.size() / 2];
  State.counters["wall ratio"] = wallRatios[wallRatios.size() / 2];
  State.counters["file_MB"] = (double)std::filesystem::file_size(model) / 1e6;
}

}  // namespace

BENCHMARK(BM_ModelOpen_FreshProcess_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ModelSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelSaveAndCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompressOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond);
