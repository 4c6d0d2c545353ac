// The polygon mesh record: read it (the first byte picks the file version),
// write what was read, read and write again; both writes agree.
#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"

namespace {

const std::vector<std::uint16_t> kVersions = {Fv500, Fv523, Fv524, fv1710};

std::string Save(TMavaPolyMesh& M, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  M.SaveBinary(b);
  return fuzz::Bytes(b);
}

std::unique_ptr<TMavaPolyMesh> Load(const std::uint8_t* Data, std::size_t Size, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  fuzz::Fill(b, Data, Size);
  auto m = TMavaPolyMesh::Create();
  m->LoadBinary(b);
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::uint16_t version = fuzz::PickVersion(Data[0], kVersions);
  auto first = Load(Data + 1, Size - 1, version);
  const std::string written = Save(*first, version);
  auto second = Load(reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version);
  FUZZ_CHECK(Save(*second, version) == written, "mesh record differs after a round trip");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  // A closed box of six quads, one face hidden and one marked.
  std::vector<std::string> seeds;
  for (std::size_t v = 0; v < kVersions.size(); ++v) {
    auto m = TMavaPolyMesh::Create();
    const T3DCoordinate c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& q : quads) m->AddFace(TMavaCoordinateArray{c[q[0]], c[q[1]], c[q[2]], c[q[3]]}, 4);
    m->GetFace(0)->Flag = 2;
    m->GetFace(1)->Flag = 1;
    seeds.push_back(std::string(1, static_cast<char>(v)) + Save(*m, kVersions[v]));
  }
  return seeds;
}
