// An undo snapshot of a model of about 10 MB (serialise, compress, rewrite
// the crash-recovery file) beside zlib's compress2 at level 1 of the same
// bytes. The aim: the whole snapshot within 1.0x of compressing alone.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchModels.h"
#include "foundation/MavaFileBuffer.h"
#include "model/MavaEdit.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"

namespace {

// The crash file goes to a temporary user folder, never the real one.
QTemporaryDir& Home() {
  static QTemporaryDir Dir;
  static const bool Set = [] {
    ::setenv("XDG_DATA_HOME", Dir.path().toUtf8().constData(), 1);
    return true;
  }();
  (void)Set;
  return Dir;
}

TTavren& Model() {
  static std::unique_ptr<TTavren> M = [] {
    Home();
    auto m = MakeTenMegabyteModel();
    m->Preferences->MaxUndoMemory = 10000;
    return m;
  }();
  return *M;
}

void BM_UndoSnapshot(benchmark::State& State) {
  TTavren& M = Model();
  for (auto _ : State) {
    M.Edit->CreateUndoObject(true, "edit");
    State.PauseTiming();
    M.ClearUndo();
    State.ResumeTiming();
  }
  TMavaFileBuffer B;
  M.SaveBinary(B);
  State.counters["model_MB"] = (double)B.Size() / 1048576.0;
}

void BM_ZlibLevel1OfTheSameBytes(benchmark::State& State) {
  TMavaFileBuffer B;
  Model().SaveBinary(B);
  std::vector<std::uint8_t> Out(compressBound((uLong)B.Size()));
  for (auto _ : State) {
    uLongf n = (uLongf)Out.size();
    compress2(Out.data(), &n, B.GetBytes(), (uLong)B.Size(), 1);
    benchmark::DoNotOptimize(n);
  }
}

}  // namespace

BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibLevel1OfTheSameBytes)->Unit(benchmark::kMillisecond);
