// Part files: read a part file (plain or compressed container), write what
// was read at its own version, read that again and write once more; the two
// writes agree byte for byte. What is read is what a hull can hold: no edge
// from a point to itself, no face of fewer than three or repeated points, no
// curve without points.
#include <algorithm>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaPartFile.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

void Write(const TMavaPartFile& Part, TMavaFileBuffer& B) {
  B.Version = Part.FileVersion;
  B.SinglePrecision = Part.FileVersion < SinglePrecisionBelowVersion;
  Part.Save(B);
}

// Whether every element read is one a hull can hold.
bool Sound(const TMavaPartFile& Part) {
  for (const TMavaPartEdge& E : Part.Edges)
    if (E.Start == E.End) return false;
  for (const TMavaPartFace& F : Part.Faces) {
    if (F.Points.size() < 3) return false;
    std::vector<std::int32_t> Sorted = F.Points;
    std::sort(Sorted.begin(), Sorted.end());
    if (std::adjacent_find(Sorted.begin(), Sorted.end()) != Sorted.end()) return false;
  }
  for (const auto& C : Part.Curves)
    if (C.empty()) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer::MaxDecompressedSize = fuzz::kFuzzCeiling;
  TMavaFileBuffer input;
  input.ShowReadError = false;
  if (!input.LoadFromBytes(Data, Size)) return 0;
  if (input.IsCompressed() && !input.Decompress()) return 0;
  input.Rewind();
  TMavaPartFile read;
  if (!read.Load(input)) return 0;
  FUZZ_CHECK(Sound(read), "a degenerate element was read");
  TMavaFileBuffer first;
  Write(read, first);
  first.Rewind();
  first.ShowReadError = false;
  TMavaPartFile again;
  FUZZ_CHECK(again.Load(first), "written part file unreadable");
  TMavaFileBuffer second;
  Write(again, second);
  FUZZ_CHECK(fuzz::Bytes(first) == fuzz::Bytes(second), "second write differs");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  auto S = TMavaSubdivisionSurface::Create();
  std::vector<TMavaSubdivisionControlPoint*> P;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) P.push_back(S->AddControlPoint({0.5 * i, 0.5 * j, 0.1 * i * j}, false));
  std::vector<TMavaSubdivisionControlFace*> Faces;
  for (int j = 1; j < 3; ++j)
    for (int i = 1; i < 3; ++i)
      Faces.push_back(S->AddControlFaceFromPoints(
          {P[(std::size_t)((j - 1) * 3 + i - 1)], P[(std::size_t)((j - 1) * 3 + i)], P[(std::size_t)(j * 3 + i)],
           P[(std::size_t)(j * 3 + i - 1)]},
          true, nullptr));
  auto* Curve = new TMavaSubdivisionControlCurve(S.get());
  for (int i = 0; i < 3; ++i) Curve->AddControlPoint(P[(std::size_t)i]);
  S->AddControlCurve(Curve);
  for (std::uint16_t v : {std::uint16_t(140), std::uint16_t(300), std::uint16_t(CurrentVersion)}) {
    TMavaPartFile Part;
    Part.FileVersion = v;
    Part.Collect(Faces);
    TMavaFileBuffer B;
    Write(Part, B);
    seeds.push_back(fuzz::Bytes(B));
    if (v == 140) {
      B.Compress(1);
      seeds.push_back(std::string("/#$&/") + fuzz::Bytes(B));
    }
  }
  return seeds;
}
