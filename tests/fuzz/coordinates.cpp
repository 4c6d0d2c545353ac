// Text of the coordinates import: read the text, write the points back with
// the shortest digits, read that again: the same points in the same order;
// from then on every write gives the same text.
#include <cfloat>
#include <cmath>

#include "FuzzTarget.h"
#include "exchange/MavaPointListReader.h"

namespace {

// Equal, but a value too small for a normal double may come back as zero.
bool SameCoordinate(double A, double B) { return A == B || (std::fabs(A) < DBL_MIN && B == 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::vector<T3DCoordinate> first =
      ReadCoordinateLines(std::string_view(reinterpret_cast<const char*>(Data), Size));
  FUZZ_CHECK(first.size() <= Size / 5 + 1, "more points than lines can hold");
  for (const T3DCoordinate& P : first)
    FUZZ_CHECK(std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z), "a point that is not finite");
  const std::string written = WriteCoordinateLines(first);
  const std::vector<T3DCoordinate> again = ReadCoordinateLines(written);
  FUZZ_CHECK(again.size() == first.size(), "the written text has another number of points");
  for (std::size_t i = 0; i < first.size(); ++i) {
    const T3DCoordinate &a = first[i], &b = again[i];
    FUZZ_CHECK(SameCoordinate(a.X, b.X) && SameCoordinate(a.Y, b.Y) && SameCoordinate(a.Z, b.Z), "another point");
  }
  const std::string second = WriteCoordinateLines(again);
  FUZZ_CHECK(WriteCoordinateLines(ReadCoordinateLines(second)) == second, "the third write differs");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  return {"0 0 0\r\n1.5 2.5 3.5\r\n\t4\t5\t6 extra\n",
          "1,5 2,5 3,5\nx 1 2\n1 2\n\n7 8 9",
          "1e-320 2e308 -0\n1e309 1 1\nnan 0 0\n-1.25e-3 +4 .5\n"};
}
