// The viewport settings record: read it at a version taken from the input,
// write what was read, read that again; both reads agree.
#include <cstring>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "drawing/MavaViewportSettings.h"

namespace {

bool Same(const TMavaViewportSettings& A, const TMavaViewportSettings& B) {
  auto eq = [](double X, double Y) { return X == Y || (X != X && Y != Y); };
  auto eq3 = [&](const T3DCoordinate& P, const T3DCoordinate& Q) { return eq(P.X, Q.X) && eq(P.Y, Q.Y) && eq(P.Z, Q.Z); };
  return eq3(A.BoxMin, B.BoxMin) && eq3(A.BoxMax, B.BoxMax) && A.View == B.View && eq(A.Angle, B.Angle) &&
         eq(A.Elevation, B.Elevation) && A.Mode == B.Mode && A.PanX == B.PanX && A.PanY == B.PanY &&
         eq(A.Zoom, B.Zoom) && A.ShowAxis == B.ShowAxis;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 3) return 0;
  // Two bytes of version, one of precision, then the record.
  std::uint16_t version = 0;
  std::memcpy(&version, Data, 2);
  version = static_cast<std::uint16_t>(version % (Fv700 + 20));
  const bool single = (Data[2] & 1) != 0;
  TMavaFileBuffer b;
  b.Version = version;
  b.SinglePrecision = single;
  fuzz::Fill(b, Data + 3, Size - 3);
  TMavaViewportSettings first;
  first.LoadBinary(b);
  if (b.ReadError) return 0;
  TMavaFileBuffer written;
  written.Version = version;
  written.SinglePrecision = single;
  first.SaveBinary(written);
  written.Rewind();
  TMavaViewportSettings second;
  second.LoadBinary(written);
  FUZZ_CHECK(!written.ReadError, "written record unreadable");
  // Old versions fold the view into a view type and fix its angles: one
  // more write and read must then be stable.
  TMavaFileBuffer again;
  again.Version = version;
  again.SinglePrecision = single;
  second.SaveBinary(again);
  again.Rewind();
  TMavaViewportSettings third;
  third.LoadBinary(again);
  FUZZ_CHECK(Same(second, third), "record differs after a second round trip");
  if (version >= Fv700 && !single) FUZZ_CHECK(Same(first, second), "record differs after writing");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  TMavaViewportSettings s;
  s.BoxMin = {-1, -2, -3};
  s.BoxMax = {10, 4, 3};
  s.View = VTop;
  s.Mode = VmShadeZebra;
  s.ShowAxis = true;
  for (std::uint16_t version : {std::uint16_t(Fv322), std::uint16_t(Fv380), std::uint16_t(Fv635), std::uint16_t(Fv700)}) {
    TMavaFileBuffer b;
    b.Version = version;
    s.SaveBinary(b);
    std::string seed(3, '\0');
    std::memcpy(seed.data(), &version, 2);
    seeds.push_back(seed + fuzz::Bytes(b));
  }
  return seeds;
}
