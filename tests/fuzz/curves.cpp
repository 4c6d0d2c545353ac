// The curve records: a spline or a polyline (the first byte picks which and
// the file version), read, written, read and written again; both writes agree.
#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyline.h"
#include "geometry/MavaSpline.h"

namespace {

const std::vector<std::uint16_t> kVersions = {Fv191, Fv311, fv1710};

std::unique_ptr<TMavaCurve> NewCurve(bool Spline) {
  if (Spline) return TMavaSpline::Create();
  return TMavaPolyLine::Create();
}

std::string Save(TMavaCurve& C, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  C.SaveBinary(b);
  return fuzz::Bytes(b);
}

std::unique_ptr<TMavaCurve> Load(bool Spline, const std::uint8_t* Data, std::size_t Size, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  fuzz::Fill(b, Data, Size);
  auto c = NewCurve(Spline);
  c->LoadBinary(b);
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const bool spline = Data[0] & 1;
  const std::uint16_t version = fuzz::PickVersion(Data[0] >> 1, kVersions);
  auto first = Load(spline, Data + 1, Size - 1, version);
  const std::string written = Save(*first, version);
  auto second = Load(spline, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version);
  FUZZ_CHECK(Save(*second, version) == written, spline ? "spline record differs" : "polyline record differs");
  // What a model does with a curve it read: build it and measure it.
  second->Rebuild();
  (void)second->Length(0.0, 1.0);
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (int spline = 0; spline < 2; ++spline)
    for (std::size_t v = 0; v < kVersions.size(); ++v) {
      auto c = NewCurve(spline);
      for (int i = 0; i < 5; ++i) c->Add(T3DCoordinate{double(i), i * 0.5 - i * i * 0.1, 0.0});
      seeds.push_back(std::string(1, static_cast<char>(spline | (v << 1))) + Save(*c, kVersions[v]));
    }
  return seeds;
}
