// The VRML 1.0 reader on a file of about 50 MB written on one line (a sheet
// of 1,000 x 1,000 points and its quads in one Separator): the reader scans
// by offsets, so one line costs what many lines cost. The aim: under 5 s.
#include <benchmark/benchmark.h>

#include <string>

#include "exchange/VRMLUnit.h"

namespace {

const std::string& VrmlSheetText(bool OneLine) {
  static std::string Texts[2];
  std::string& t = Texts[OneLine ? 1 : 0];
  if (!t.empty()) return t;
  const char* gap = OneLine ? " " : "\n";
  constexpr int N = 1000;
  t = "#VRML V1.0 ascii\nSeparator { Coordinate3 { point [";
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      t += std::to_string(i) + ".125 " + std::to_string(j) + ".25 0.0625,";
      t += gap;
    }
  t += "] } IndexedFaceSet { coordIndex [";
  for (int j = 0; j + 1 < N; ++j)
    for (int i = 0; i + 1 < N; ++i) {
      const int a = j * N + i;
      t += std::to_string(a) + ", " + std::to_string(a + 1) + ", " + std::to_string(a + N + 1) + ", " +
           std::to_string(a + N) + ", -1,";
      t += gap;
    }
  t += "] } }\n";
  return t;
}

void BM_VrmlRead(benchmark::State& State) {
  const std::string& text = VrmlSheetText(State.range(0) == 1);
  std::size_t faces = 0;
  for (auto _ : State) {
    TVRMLList L;
    L.LoadFromText(text);
    faces = L.GetFaceSets().empty() ? 0 : L.GetFaceSets()[0]->Faces.size();
  }
  State.counters["MB"] = (double)text.size() / 1e6;
  State.counters["faces"] = (double)faces;
}
// 0: a point or a face per line; 1: the whole file on one line.
BENCHMARK(BM_VrmlRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
