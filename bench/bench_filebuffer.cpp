// File buffer throughput: 10 million doubles written and read value by value,
// as coordinates and as one float array, next to plain memcpy of the same
// 80 MB. The whole-array primitives should stay within 2x of memcpy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaFileBuffer.h"

namespace {

constexpr int DoubleCount = 10'000'000;
// The division drops a remainder: 3,333,333 coordinates cover 9,999,999 doubles, so the coordinate
// benchmarks leave out the last one.
constexpr int CoordinateCount = DoubleCount / 3;
constexpr std::size_t Bytes = sizeof(double) * DoubleCount;

// Built at the first call and shared from then on; the values run from 0 in steps of 0.001 up to
// 9999.999.
const TFloatArray& Source() {
  static const TFloatArray values = [] {
    TFloatArray v(DoubleCount);
    for (int i = 0; i < DoubleCount; ++i) v[i] = i * 0.001;
    return v;
  }();
  return values;
}

// Views the doubles as consecutive triples without copying, which needs T3DCoordinate to be
// exactly three doubles with no padding. Coordinate 1, for example, is doubles 3 to 5: 0.003,
// 0.004, 0.005.
const T3DCoordinate* SourceCoordinates() { return reinterpret_cast<const T3DCoordinate*>(Source().data()); }

// A buffer holding the float array record, shared by the read benchmarks.
TMavaFileBuffer& Filled() {
  // Built once and kept until the program ends. The record is a 4-byte count followed by the
  // doubles, which is why readers that bypass LoadFloatArray start at offset 4. The benchmarks
  // share one read position, so each pass has to rewind before loading.
  static TMavaFileBuffer* buffer = [] {
    auto* b = new TMavaFileBuffer;
    b->AddFloatArray(DoubleCount, Source());
    return b;
  }();
  return *buffer;
}

// Credits 80,000,000 bytes per iteration whichever road was taken, so the rates compare directly;
// the 4-byte count is left out.
void SetBytes(benchmark::State& state) { state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Bytes)); }

// --- Writing into a new buffer -------------------------------------------

// Argument 0: a new buffer (and new memory) each time, so page faults of
// fresh memory are part of the figure; 1: one buffer rewritten from position
// 0, which measures the primitives alone.
void BM_WriteMemcpy(benchmark::State& state) {
  const TFloatArray& src = Source();
  // The 4 extra bytes stand for the count, so the doubles land at the same offset as in the file
  // buffer's record.
  std::uint8_t* kept = state.range(0) ? static_cast<std::uint8_t*>(std::malloc(Bytes + 4)) : nullptr;
  // Touching the whole block beforehand takes its page faults out of the timed loop.
  if (kept) std::memset(kept, 0, Bytes + 4);
  for (auto _ : state) {
    auto* block = kept ? kept : static_cast<std::uint8_t*>(std::malloc(Bytes + 4));
    std::memcpy(block + 4, src.data(), Bytes);
    benchmark::DoNotOptimize(block);
    // Makes the compiler treat the written memory as read, so the copy cannot be dropped as
    // unused.
    benchmark::ClobberMemory();
    if (!kept) std::free(block);
  }
  // For argument 0 this is a null pointer, which free ignores.
  std::free(kept);
  SetBytes(state);
}

// Runs one way of writing under both arguments. The fill must write a whole record from the
// current position; as a template parameter it is called directly, without the cost of a
// std::function.
template <class Fill>
void WriteBench(benchmark::State& state, Fill fill) {
  TMavaFileBuffer kept;
  // An untimed first fill lets the buffer reach its full size, so the loop measures rewriting
  // only.
  if (state.range(0)) fill(kept);
  for (auto _ : state) {
    if (state.range(0)) {
      // Without going back to the start, each pass would append another 80 MB.
      kept.Seek(0);
      fill(kept);
      benchmark::DoNotOptimize(kept.GetBytes());
    } else {
      // The buffer lives for one pass, so growing and freeing it are both timed.
      TMavaFileBuffer b;
      fill(b);
      benchmark::DoNotOptimize(b.GetBytes());
    }
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

void BM_WriteDoublesOneByOne(benchmark::State& state) {
  WriteBench(state, [](TMavaFileBuffer& b) {
    // The count goes first so that the bytes are laid out as in the float array record.
    b.AddInteger(DoubleCount);
    for (double v : Source()) b.AddDouble(v);
  });
}

void BM_WriteFloatsOneByOne(benchmark::State& state) {
  WriteBench(state, [](TMavaFileBuffer& b) {
    b.AddInteger(DoubleCount);
    for (double v : Source()) b.AddFloat(v);
  });
}

void BM_WriteCoordinates(benchmark::State& state) {
  WriteBench(state, [](TMavaFileBuffer& b) {
    const T3DCoordinate* src = SourceCoordinates();
    b.AddInteger(DoubleCount);
    // One call moves three doubles, so a third as many calls are made as in the value-by-value
    // loops.
    for (int i = 0; i < CoordinateCount; ++i) b.AddCoordinate(src[i]);
  });
}

void BM_WriteFloatArray(benchmark::State& state) {
  WriteBench(state, [](TMavaFileBuffer& b) { b.AddFloatArray(DoubleCount, Source()); });
}

// --- Reading -------------------------------------------------------------

void BM_ReadMemcpyIntoExistingArray(benchmark::State& state) {
  TMavaFileBuffer& b = Filled();
  // Allocated before the loop, so only the copying is timed; the next benchmark allocates inside
  // it, and the difference is the cost of a new array.
  TFloatArray dst(DoubleCount);
  for (auto _ : state) {
    std::memcpy(dst.data(), b.GetBytes() + 4, Bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

void BM_ReadMemcpyIntoNewArray(benchmark::State& state) {
  TMavaFileBuffer& b = Filled();
  for (auto _ : state) {
    TFloatArray dst(DoubleCount);
    std::memcpy(dst.data(), b.GetBytes() + 4, Bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

void BM_ReadDoublesOneByOne(benchmark::State& state) {
  TMavaFileBuffer& b = Filled();
  TFloatArray dst(DoubleCount);
  for (auto _ : state) {
    b.Rewind();
    // Steps over the count, so that the first load gets value 0 of the array and not the bytes of
    // the count.
    b.Seek(4);
    for (double& v : dst) b.LoadDouble(v);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

void BM_ReadCoordinates(benchmark::State& state) {
  TMavaFileBuffer& b = Filled();
  std::vector<T3DCoordinate> dst(CoordinateCount);
  for (auto _ : state) {
    b.Rewind();
    b.Seek(4);
    for (T3DCoordinate& c : dst) b.LoadCoordinate(c);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

void BM_ReadFloatArrayIntoExistingArray(benchmark::State& state) {
  TMavaFileBuffer& b = Filled();
  TFloatArray dst(DoubleCount);
  std::int32_t n;
  for (auto _ : state) {
    b.Rewind();
    // No seek to 4 here: LoadFloatArray reads the count itself, into n, and then the values.
    b.LoadFloatArray(n, dst);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

void BM_ReadFloatArrayIntoNewArray(benchmark::State& state) {
  TMavaFileBuffer& b = Filled();
  std::int32_t n;
  for (auto _ : state) {
    // Starts empty in each pass, so sizing the array inside LoadFloatArray is part of the time.
    TFloatArray dst;
    b.Rewind();
    b.LoadFloatArray(n, dst);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

// --- Pointer list --------------------------------------------------------

struct TBenchItem : TSerialObject {};

// Appends: linear in the count, though Capacity grows by 500 at a time.
void BM_FasterListAppend(benchmark::State& state) {
  // One object is added n times; the list holds pointers, so no time goes into creating items.
  TBenchItem item;
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TFasterList<TBenchItem> list;
    for (int i = 0; i < n; ++i) list.Add(&item);
    benchmark::DoNotOptimize(list.Items(n - 1));
  }
  // Reported as items per second: if appending is linear, the rates for 100,000 and 1,000,000
  // items come out about equal.
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

// For the write benchmarks, argument 0 takes new memory in each pass and argument 1 rewrites
// memory already in use; compare each figure with the memcpy of the same argument.
BENCHMARK(BM_WriteMemcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDoublesOneByOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloatsOneByOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCoordinates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloatArray)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemcpyIntoExistingArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemcpyIntoNewArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDoublesOneByOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCoordinates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloatArrayIntoExistingArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloatArrayIntoNewArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FasterListAppend)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
