// The hull surface's record: read it (the first byte picks the file
// version), write what was read, read and write again; both writes agree.
// Then refine what was read and move a point of it.
#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

const std::vector<std::uint16_t> kVersions = {Fv191, Fv195, Fv198, Fv260, Fv299, Fv500, fv1710};

bool Save(TMavaSubdivisionSurface& S, std::uint16_t Version, std::string& Out) {
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  try {
    S.SaveBinary(b);
  } catch (const EMavaSaveError&) {
    return false;  // a face this version cannot store: refused, nothing written
  }
  Out = fuzz::Bytes(b);
  return true;
}

std::unique_ptr<TMavaSubdivisionSurface> Load(const std::uint8_t* Data, std::size_t Size, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  fuzz::Fill(b, Data, Size);
  auto s = TMavaSubdivisionSurface::Create();
  s->LoadBinary(b);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::uint16_t version = fuzz::PickVersion(Data[0], kVersions);
  auto first = Load(Data + 1, Size - 1, version);
  std::string written;
  if (!Save(*first, version, written)) return 0;
  auto second = Load(reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version);
  std::string again;
  FUZZ_CHECK(Save(*second, version, again), "second save refused");
  FUZZ_CHECK(again == written, "hull record differs after a round trip");
  // What the program does with every hull it reads: refine it, and follow
  // a dragged point (the first move records, the next ones recompute).
  second->SetSubdivisionLevel(2);
  second->Rebuild();
  if (second->NumberOfControlPoints() > 0)
    for (int i = 0; i < 3; ++i) {
      TMavaSubdivisionControlPoint* p = second->GetControlPoint(0);
      p->SetCoordinate({p->Coordinate.X, p->Coordinate.Y, p->Coordinate.Z + 0.125});
      second->Rebuild();
    }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  // A quad and a triangle over five points, one crease and one curve, in
  // each version.
  std::vector<std::string> seeds;
  for (std::size_t v = 0; v < kVersions.size(); ++v) {
    TMavaFileBuffer b;
    b.Version = kVersions[v];
    b.SinglePrecision = kVersions[v] < Fv500;
    auto s = TMavaSubdivisionSurface::Create();
    s->AddControlFace(std::vector<T3DCoordinate>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.2}, {0, 1, 0}});
    s->AddControlFace(std::vector<T3DCoordinate>{{1, 0, 0}, {2, 0, 0.5}, {1, 1, 0.2}});
    s->GetControlEdge(0)->SetCrease(true);
    auto* c = new TMavaSubdivisionControlCurve(s.get());
    c->AddControlPoint(s->GetControlPoint(0));
    c->AddControlPoint(s->GetControlPoint(1));
    s->AddControlCurve(c);
    s->SaveBinary(b);
    seeds.push_back(std::string(1, static_cast<char>(v)) + fuzz::Bytes(b));
  }
  return seeds;
}
