// Speed of the model-file container and the LZH coder. The container's zlib
// roads are measured next to plain compress2/uncompress of the same bytes in
// the same run; files go to a temporary folder on the disk of the working
// tree's machine and are synced on save, as every model save is.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/MavaFileContainer.h"
#include "foundation/MavaLZH.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// Bytes shaped like a model file: doubles of smooth geometry, small counts
// and flags, now and then a name.
const TBytes& ModelBytes(std::size_t n) {
  // One array is shared by the benchmarks and rebuilt only when another size is asked for. The
  // returned reference is to that same array, so a call with a different n changes the bytes under
  // every reference handed out before. Here all callers ask for 10,000,000 bytes, so it is built
  // once.
  static TBytes bytes;
  if (bytes.size() != n) {
    // The fixed seed gives the same bytes in every run, so ratios and times can be compared
    // between runs.
    std::mt19937 g(355);
    const char* names[] = {"Layer 1", "Hull", "Deck", "Transom", "Keel"};
    bytes.clear();
    while (bytes.size() < n) {
      // The length so far serves as the running parameter: at 1000 bytes the value is sin(1.0) =
      // 0.84147, rounded to 0.841.
      const double v = std::round(std::sin(bytes.size() * 0.001) * 1000.0) / 1000.0;
      const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
      bytes.insert(bytes.end(), p, p + 8);
      // About one pass in eight adds a name, without a terminator or a length.
      if (g() % 8 == 0) {
        const char* s = names[g() % 5];
        bytes.insert(bytes.end(), s, s + std::strlen(s));
      }
      bytes.push_back(static_cast<std::uint8_t>(g() % 3));
    }
    // A pass adds 9 to 16 bytes (a double, at most seven letters, one flag), so the loop can
    // overshoot by up to 15 bytes; the cut makes the length exactly n.
    bytes.resize(n);
  }
  return bytes;
}

constexpr std::size_t TenMB = 10 * 1000 * 1000;

// Compress and Decompress work on the buffer in place, so benchmarks that repeat them call this
// before each pass to put the input back.
void Fill(TMavaFileBuffer& buffer, const TBytes& bytes) {
  buffer.Reset();
  buffer.AddData(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// Created at the first call and removed with its files when the program ends normally. The save
// and load benchmarks share it under different file names.
QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

void LZHPackBench(benchmark::State& state) {
  const TBytes& data = ModelBytes(static_cast<std::size_t>(state.range(0)));
  TBytes out;
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so later passes need not pay again for growing it.
    out.clear();
    LZHPack(data.data(), data.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  // The rate counts unpacked bytes, here and in the unpacking benchmarks, so that both directions
  // can be compared.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  // Packed size over original size, taken from the last pass: 0.4 would mean that the output is
  // 40% of the input.
  state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(data.size());
}
BENCHMARK(LZHPackBench)->Arg(TenMB)->Unit(benchmark::kMillisecond);

void LZHUnpackBench(benchmark::State& state) {
  const TBytes& data = ModelBytes(static_cast<std::size_t>(state.range(0)));
  TBytes packed, out;
  // Packed once before the loop, so only the unpacking is timed.
  LZHPack(data.data(), data.size(), packed);
  for (auto _ : state) {
    out.clear();
    LZHUnpack(packed.data(), packed.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(LZHUnpackBench)->Arg(TenMB)->Unit(benchmark::kMillisecond);

// Raw zlib at the level the container uses for mode 2 (1, undo snapshots) and 3 (6, saved models).
void ZlibCompress2(benchmark::State& state) {
  const TBytes& data = ModelBytes(TenMB);
  const int level = static_cast<int>(state.range(0));
  // compressBound gives the largest size compress2 can need for this input, so the output always
  // fits and is allocated only once.
  TBytes out(compressBound(static_cast<uLong>(data.size())));
  for (auto _ : state) {
    // compress2 reads the room available from n and overwrites it with the size written, so n must
    // be set again in each pass.
    uLongf n = static_cast<uLongf>(out.size());
    compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), level);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(ZlibCompress2)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

void ContainerCompress(benchmark::State& state) {
  const TBytes& data = ModelBytes(TenMB);
  const std::uint8_t mode = static_cast<std::uint8_t>(state.range(0));
  TMavaFileBuffer buffer;
  for (auto _ : state) {
    // The refill is needed because the last pass left compressed bytes in the buffer; it is kept
    // out of the time.
    state.PauseTiming();
    Fill(buffer, data);
    state.ResumeTiming();
    buffer.Compress(mode);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(ContainerCompress)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void ZlibUncompress(benchmark::State& state) {
  const TBytes& data = ModelBytes(TenMB);
  TBytes packed(compressBound(static_cast<uLong>(data.size()))), out(data.size());
  uLongf n = static_cast<uLongf>(packed.size());
  // Level 6 matches container mode 3, so this figure stands beside ContainerDecompress.
  compress2(packed.data(), &n, data.data(), static_cast<uLong>(data.size()), 6);
  for (auto _ : state) {
    // As with compress2, the length goes in as room and comes back as bytes written, so it is
    // renewed for each pass.
    uLongf m = static_cast<uLongf>(out.size());
    uncompress(out.data(), &m, packed.data(), n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond);

void ContainerDecompress(benchmark::State& state) {
  const TBytes& data = ModelBytes(TenMB);
  TMavaFileBuffer source;
  Fill(source, data);
  source.Compress(3);
  // A copy of the compressed bytes is kept apart, because each Decompress replaces the contents of
  // the buffer it works on.
  const TBytes packed(source.GetBytes(), source.GetBytes() + source.Size());
  TMavaFileBuffer buffer;
  for (auto _ : state) {
    state.PauseTiming();
    Fill(buffer, packed);
    // Fill adds the packed bytes as plain data, so the mode they were compressed with has to be
    // set by hand before Decompress.
    buffer.CompressionMode = 3;
    state.ResumeTiming();
    buffer.Decompress();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(ContainerDecompress)->Unit(benchmark::kMillisecond);

// The road of a model save: compressed on the way, synced, renamed.
void ContainerSaveToFileCompressed(benchmark::State& state) {
  const TBytes& data = ModelBytes(TenMB);
  TMavaFileBuffer buffer;
  // Filled once only: the loop saves the same buffer again and again, and so relies on a save
  // leaving its contents as they were.
  Fill(buffer, data);
  TMavaFileBufferPreviewData preview;
  preview.Init();
  // The name stays the same, so from the second pass on each save replaces an existing file.
  const std::string name = Folder().filePath("save.ovm").toStdString();
  const bool progress = state.range(0) != 0;
  std::int64_t calls = 0;
  for (auto _ : state) {
    // Argument 1 passes a callback that only counts, argument 0 passes none; the difference
    // between the two figures is the cost of reporting progress.
    if (progress) buffer.SaveToFileCompressed(name, preview, 3, [&](void*, std::int64_t, std::int64_t) { ++calls; });
    else buffer.SaveToFileCompressed(name, preview, 3, nullptr);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(ContainerSaveToFileCompressed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The road of a model open: read and inflated in one pass with progress.
void ContainerLoadFromFileWithProgress(benchmark::State& state) {
  const TBytes& data = ModelBytes(TenMB);
  TMavaFileBuffer buffer;
  Fill(buffer, data);
  TMavaFileBufferPreviewData preview;
  preview.Init();
  const std::string name = Folder().filePath("load.ovm").toStdString();
  // The file is written once, before the loop, so the save is not part of the time.
  buffer.SaveToFileCompressed(name, preview, 3, nullptr);
  std::int64_t calls = 0;
  for (auto _ : state) {
    // A new buffer for each pass makes its allocation and release part of the figure, as in
    // opening a model afresh.
    TMavaFileBuffer loaded;
    loaded.LoadFromFileWithProgress(name, preview, [&](void*, std::int64_t, std::int64_t) { ++calls; });
    benchmark::DoNotOptimize(loaded.GetBytes());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(ContainerLoadFromFileWithProgress)->Unit(benchmark::kMillisecond);

}  // namespace
