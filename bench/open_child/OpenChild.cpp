// A fresh process that opens a model file once and prints the time it took,
// for BM_ModelOpen_FreshProcess_RatioInTurn (bench_model_file.cpp). A fresh
// process pays for every page it touches the first time, which a benchmark
// that opens the same file again and again in one process never sees.
//   bench_open_child ours FILE           read, decompress and load FILE as
//                                        the program opens a model
//   bench_open_child reference ZFILE N   read ZFILE (a bare zlib stream of N
//                                        bytes), uncompress it and refine the
//                                        same hull once
// Prints the process's CPU seconds and the wall seconds of the timed part.
#include <time.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "../BenchModels.h"
#include "foundation/MavaAllocatorSettings.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "model/TavrenUnit.h"

namespace {

double ClockSeconds(clockid_t Clock) {
  timespec t{};
  clock_gettime(Clock, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
  // As the program's start routine does, before anything is allocated.
  KeepFreedMemoryForRebuilds();
  if (argc < 3) return 2;
  const bool ours = std::strcmp(argv[1], "ours") == 0;
  std::unique_ptr<TTavren> M;
  if (ours)
    M = TTavren::Create();
  else {
    if (argc < 4) return 2;
    // The hull to refine, made before the clock starts. Its level stores
    // were filled once already, so the reference's refinement faults fewer
    // pages than a fresh one would: the bound only gets tighter.
    M = MakeTenMegabyteModel();
  }
  const double cpu0 = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = ClockSeconds(CLOCK_MONOTONIC);
  bool ok = false;
  if (ours) {
    TMavaFileBuffer B;
    TMavaFileBufferPreviewData Preview;
    ok = B.LoadFromFileWithProgress(argv[2], Preview, nullptr) && M->LoadBinary(B);
  } else {
    std::FILE* f = std::fopen(argv[2], "rb");
    if (!f) return 3;
    std::vector<std::uint8_t> Packed;
    std::uint8_t chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) Packed.insert(Packed.end(), chunk, chunk + n);
    std::fclose(f);
    std::vector<std::uint8_t> Plain(std::strtoull(argv[3], nullptr, 10));
    uLongf n = static_cast<uLongf>(Plain.size());
    ok = uncompress(Plain.data(), &n, Packed.data(), static_cast<uLong>(Packed.size())) == Z_OK && n == Plain.size();
    M->Surface->Rebuild();
  }
  const double cpu1 = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID), wall1 = ClockSeconds(CLOCK_MONOTONIC);
  if (!ok) return 4;
  std::printf("%.9f %.9f\n", cpu1 - cpu0, wall1 - wall0);
  return 0;
}
