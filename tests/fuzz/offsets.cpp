// Table-of-offsets text: read it, write the table back with the shortest
// digits, read that again: the same table; from then on every write gives
// the same text. A table read holds no more values than the text has bytes.
#include "FuzzTarget.h"
#include "exchange/MavaOffsetsReader.h"

namespace {

bool SameStation(const TMavaOffsetsStation& A, const TMavaOffsetsStation& B) {
  return A.X == B.X && A.HalfBreadths == B.HalfBreadths && A.DeckHeight == B.DeckHeight &&
         A.DeckHalfBreadth == B.DeckHalfBreadth && A.KeelHeight == B.KeelHeight && A.FlatHeight == B.FlatHeight &&
         A.FlatHalfBreadth == B.FlatHalfBreadth;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMavaOffsetsTable first;
  std::int32_t line = -1;
  if (!ReadOffsetsTable(std::string_view(reinterpret_cast<const char*>(Data), Size), first, line)) {
    FUZZ_CHECK(line >= 1, "a refused table without its line");
    return 0;
  }
  FUZZ_CHECK(line == 0, "a table read with an error line");
  FUZZ_CHECK(first.Stations.size() >= 2 && first.PointsPerStation() >= 2, "a table without a grid");
  FUZZ_CHECK(first.Stations.size() * (std::size_t)first.Waterlines() <= Size, "more values than bytes");
  const std::string written = WriteOffsetsTable(first);
  TMavaOffsetsTable again;
  FUZZ_CHECK(ReadOffsetsTable(written, again, line), "the written table does not read");
  FUZZ_CHECK(again.DeckLine == first.DeckLine && again.Contour == first.Contour &&
                 again.AftContour == first.AftContour && again.ForwardContour == first.ForwardContour &&
                 again.FlatOfBottom == first.FlatOfBottom,
             "other flags");
  FUZZ_CHECK(again.Length == first.Length && again.Beam == first.Beam && again.Draft == first.Draft,
             "other main particulars");
  FUZZ_CHECK(again.Heights == first.Heights && again.AftContourX == first.AftContourX &&
                 again.ForwardContourX == first.ForwardContourX,
             "other waterlines or contours");
  FUZZ_CHECK(again.Stations.size() == first.Stations.size(), "another number of stations");
  for (std::size_t t = 0; t < first.Stations.size(); ++t)
    FUZZ_CHECK(SameStation(first.Stations[t], again.Stations[t]), "another station row");
  FUZZ_CHECK(WriteOffsetsTable(again) == written, "the second write differs");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  return {
      // As the export writes it, in a comma locale.
      "3 // Number of waterlines\r\n2 // Number of stations\r\n1 // Read deckline\r\n1 // Read contour\r\n"
      "1 // Read aft contour\r\n1 // Read forward contour\r\n0 // Read flat of bottom\r\n10,00 // Length\r\n"
      "2,00 // Beam\r\n0,50 // Draft\r\n         0,00     0,50     1,00\r\n         0,00     0,00     0,00\r\n"
      "0,0000   0,0000   1,0000   1,0000   1,00     1,00     0,00\r\n"
      "10,0000  0,0000   1,0000   1,0000   1,00     1,00     0,00\r\n         10,00    10,00    10,00\r\n",
      // Typed by hand: flat of bottom, rows over two lines, short contours.
      "2\n3\n0\n0\n1\n2\n1\n12\n3\n1\n0 1\n-0.5\n0 0.5 1 0 0.2\n5\n1 1.5 0 1\n10 0 0.5 0 0\n",
      // Huge counts and damaged values.
      "2000000000\n2\n0\n0\n0\n0\n0\n1\n1\n1\n",
      "2\n2\n1\n1\n1\n1\n1\n1\n1\n1\n0 1\n0 x\n",
      "2\n2\n0\n0\n0\n0\n0\n1e400\n1\n1\n0 1\n0 1 1\n",
  };
}
