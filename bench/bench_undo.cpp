// An undo snapshot of a model of about 10 MB (serialise, compress, rewrite
// the crash-recovery file) beside zlib's compress2 at level 1 of the same
// bytes. The aim: the whole snapshot within 1.0x of compressing alone.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaEdit.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaWeightGroup.h"

namespace {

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
    auto m = TTavren::Create();
    AddHull(*m->Surface, 160, 124);
    for (int g = 0; g < 200; ++g) {
      auto* Group = TTavrenBase::Create<TMavaWeightGroup>(m.get()).release();
      m->WeightGroups.Add(Group);
      Group->SetDescription("Group " + std::to_string(g));
    }
    for (int i = 0; i < 20000; ++i)
      m->TonnageCalculation->FirstParameters.push_back({"Space " + std::to_string(i), i * 0.25});
    auto Image = std::make_unique<TMavaReferenceImage>(m.get());
    Image->View = FvProfile;
    Image->PictureWidth = 2000;
    Image->PictureHeight = 1000;
    Image->PictureBytes.resize(8'000'000, 0xFF);
    std::mt19937 r(1);
    for (std::size_t k = 0; k < Image->PictureBytes.size(); k += 7) Image->PictureBytes[k] = (std::uint8_t)r();
    m->BackgroundImages.push_back(std::move(Image));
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
