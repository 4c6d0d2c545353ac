// An undo snapshot of a model of about 10 MB (serialise, compress, rewrite
// the crash-recovery file) beside zlib's compress2 at level 1 of the same
// bytes. The aim: the snapshot within 1.0x of compressing alone, with the
// crash file's atomic write (two fsyncs) timed apart on the wall clock,
// since the thread's CPU clock would not see the waits.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchInTurn.h"
#include "BenchModels.h"
#include "foundation/MavaFileBuffer.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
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

// The snapshot as the model takes it (serialised and compressed, not yet
// listed, no crash file) in turn with compress2 at level 1 of its bytes.
void BM_UndoSnapshot_WithoutCrashFile_RatioInTurn(benchmark::State& State) {
  TTavren& M = Model();
  TMavaFileBuffer B;
  M.SaveBinary(B);
  std::vector<std::uint8_t> Out(compressBound((uLong)B.Size()));
  TMavaUndoObject* U = nullptr;
  InTurn(
      State, [&] { U = M.Edit->CreateUndoObject(false, "edit"); },
      [&] {
        uLongf n = (uLongf)Out.size();
        compress2(Out.data(), &n, B.GetBytes(), (uLong)B.Size(), 1);
        benchmark::DoNotOptimize(n);
      },
      [&] {
        if (U) U->Delete();
        U = nullptr;
      });
  State.counters["model_MB"] = (double)B.Size() / 1048576.0;
}

// The crash file's rewrite alone, with the compressed snapshot, on the wall
// clock: the atomic write waits for the disk twice.
void BM_UndoCrashFileWrite(benchmark::State& State) {
  TTavren& M = Model();
  std::unique_ptr<TMavaUndoObject> U(M.Edit->CreateUndoObject(false, "edit"));
  for (auto _ : State) benchmark::DoNotOptimize(M.Preferences->WriteCrashRecoveryFile(U->Buffer));
  State.counters["file_MB"] = (double)U->Buffer.Size() / 1048576.0;
}

}  // namespace

BENCHMARK(BM_UndoSnapshot_WithoutCrashFile_RatioInTurn)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_UndoCrashFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibLevel1OfTheSameBytes)->Unit(benchmark::kMillisecond);
