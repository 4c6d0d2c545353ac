// Point-list text (chines, surfaces through curves): read the text, write
// the curves back in metres with the shortest digits, read that again: the
// same curves, every line read; from then on every write gives the same text.
#include <cfloat>
#include <cmath>

#include "FuzzTarget.h"
#include "exchange/MavaPointListReader.h"

namespace {

// Equal, but a value too small for a normal double may come back as zero
// (a foot of a tiny number read in feet).
bool SameValue(double A, double B) { return A == B || (std::fabs(A) < DBL_MIN && B == 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TMavaPointList first = ReadPointList(std::string_view(reinterpret_cast<const char*>(Data), Size));
  std::size_t points = 0;
  for (const auto& C : first.Curves) {
    FUZZ_CHECK(C.size() >= 2, "a curve of fewer than two points");
    points += C.size();
  }
  FUZZ_CHECK(points <= Size, "more points than bytes");
  const std::string written = WritePointList(first.Curves);
  const TMavaPointList again = ReadPointList(written);
  FUZZ_CHECK(again.UnitValid && again.ErrorLine == 0, "the written text does not read");
  FUZZ_CHECK(again.Curves.size() == first.Curves.size(), "the written text has other curves");
  for (std::size_t c = 0; c < first.Curves.size(); ++c) {
    FUZZ_CHECK(again.Curves[c].size() == first.Curves[c].size(), "a curve of another length");
    for (std::size_t i = 0; i < first.Curves[c].size(); ++i) {
      const T3DCoordinate &a = first.Curves[c][i], &b = again.Curves[c][i];
      FUZZ_CHECK(SameValue(a.X, b.X) && SameValue(a.Y, b.Y) && SameValue(a.Z, b.Z), "another point");
    }
  }
  const std::string second = WritePointList(again.Curves);
  FUZZ_CHECK(WritePointList(ReadPointList(second).Curves) == second, "the third write differs");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  return {"0\r\n0 0 0\r\n1,5 2,5 3,5\r\n\r\n0\t1 1\r\n2 1 1 trailing\r\nEOF\r\n5 5 5\r\n",
          "1\n0 0 0\n10 0 0\n\n4.5\n0 1 1\n10 1 1\n",
          "7\n1e-320 2e308 -0\n1.5,2 3\n",
          "0\n0 0 0\n1 x 1\n2 2 2\n"};
}
