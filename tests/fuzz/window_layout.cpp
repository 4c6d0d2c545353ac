// The viewport-window layout at the end of a model file: read it at a
// version taken from the input, write what was read, read that again; both
// reads agree, and a refused layout leaves no records behind.
#include <cstring>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "viewports/MavaWindowLayout.h"

namespace {

bool SameNumber(double X, double Y) { return X == Y || (X != X && Y != Y); }

bool Same(const std::vector<TMavaWindowLayoutRecord>& A, const std::vector<TMavaWindowLayoutRecord>& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    const THullPanelStoredPlace &P = A[i].Place, &Q = B[i].Place;
    const TMavaViewportSettings &S = A[i].Settings, &T = B[i].Settings;
    if (P.State != Q.State || !SameNumber(P.Top, Q.Top) || !SameNumber(P.Left, Q.Left) ||
        !SameNumber(P.Height, Q.Height) || !SameNumber(P.Width, Q.Width))
      return false;
    if (S.View != T.View || S.Mode != T.Mode || S.PanX != T.PanX || S.PanY != T.PanY || S.Zoom != T.Zoom ||
        S.Angle != T.Angle || S.Elevation != T.Elevation || S.ShowAxis != T.ShowAxis)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  // One byte picks the version (and with it the precision), then the layout.
  const std::uint16_t version = fuzz::PickVersion(Data[0], {Fv311, Fv323, Fv381, Fv500, Fv700, fv1710});
  TMavaFileBuffer b;
  b.Version = version;
  b.SinglePrecision = version < Fv500;
  fuzz::Fill(b, Data + 1, Size - 1);
  std::vector<TMavaWindowLayoutRecord> first;
  const bool ok = ReadWindowLayout(b, first);
  FUZZ_CHECK(ok == !b.ReadError, "result and read error disagree");
  FUZZ_CHECK(ok || first.empty(), "a refused layout kept records");
  FUZZ_CHECK(first.size() <= static_cast<std::size_t>(MaxLayoutWindows), "more windows than allowed");
  if (!ok) return 0;
  // Old versions fold views and modes: compare after one normalising round.
  TMavaFileBuffer w1;
  w1.Version = version;
  w1.SinglePrecision = b.SinglePrecision;
  WriteWindowLayout(w1, first);
  w1.Rewind();
  std::vector<TMavaWindowLayoutRecord> second;
  FUZZ_CHECK(ReadWindowLayout(w1, second), "written layout unreadable");
  TMavaFileBuffer w2;
  w2.Version = version;
  w2.SinglePrecision = b.SinglePrecision;
  WriteWindowLayout(w2, second);
  w2.Rewind();
  std::vector<TMavaWindowLayoutRecord> third;
  FUZZ_CHECK(ReadWindowLayout(w2, third), "layout unreadable after a second write");
  FUZZ_CHECK(Same(second, third), "layout differs after a second round trip");
  FUZZ_CHECK(fuzz::Bytes(w1) == fuzz::Bytes(w2), "layout bytes differ after a second round trip");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  std::vector<TMavaWindowLayoutRecord> records(3);
  records[0].Place = {0, 0.0, 0.0, 0.5, 0.5};
  records[0].Settings.View = VTop;
  records[1].Place = {2, 0.25, 0.125, 0.5, 0.75};
  records[1].Settings.View = VFront;
  records[1].Settings.Zoom = 2.5;
  records[2].Place = {1, 0.5, 0.5, 0.25, 0.25};
  records[2].Settings.Angle = 35;
  records[2].Settings.ShowAxis = true;
  const std::vector<std::uint16_t> versions = {Fv311, Fv323, Fv381, Fv500, Fv700, fv1710};
  for (std::uint8_t pick : {0, 2, 5}) {
    TMavaFileBuffer b;
    b.Version = versions[pick];
    b.SinglePrecision = b.Version < Fv500;
    WriteWindowLayout(b, records);
    seeds.push_back(std::string(1, static_cast<char>(pick)) + fuzz::Bytes(b));
  }
  // No windows at all.
  TMavaFileBuffer empty;
  empty.Version = fv1710;
  WriteWindowLayout(empty, {});
  seeds.push_back(std::string(1, '\5') + fuzz::Bytes(empty));
  return seeds;
}
