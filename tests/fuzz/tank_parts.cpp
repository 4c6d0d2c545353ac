// The records the tank list keeps beside its tanks: an external tank (a name
// and a closed body) and an anti-heeling pair (a name, two tank places and a
// flag from 1643). The first byte picks the record (its lowest bit) and the
// file version; the rest is the record. Read, written, read and written
// again; both writes agree.
#include <array>
#include <memory>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTanklist.h"

namespace {

const std::vector<std::uint16_t> kPartVersions = {Fv310, Fv446, Fv447, Fv1642, Fv1643, fv1710};

TTavren& PartsModel() {
  static std::unique_ptr<TTavren> Model = TTavren::Create();
  return *Model;
}

// Three tanks at places 0..2 of a tank list; any other place names none.
struct TPartsTanks {
  std::array<std::unique_ptr<TMavaTank>, 3> Tanks;
  TPartsTanks() {
    for (std::size_t i = 0; i < Tanks.size(); ++i) {
      Tanks[i] = TTavrenBase::Create<TMavaTank>(&PartsModel());
      Tanks[i]->ListIndex = static_cast<std::int32_t>(i);
    }
  }
  static TMavaTank* Lookup(void* Context, std::int32_t Index) {
    auto* self = static_cast<TPartsTanks*>(Context);
    return Index >= 0 && Index < 3 ? self->Tanks[static_cast<std::size_t>(Index)].get() : nullptr;
  }
};

TPartsTanks& PartsTanks() {
  static TPartsTanks Tanks;
  return Tanks;
}

void PrepareBuffer(TMavaFileBuffer& B, std::uint16_t Version) {
  B.Version = Version;
  B.SinglePrecision = Version < Fv500;
}

std::string SavePart(bool External, const TMavaTankExternal& E, const TMavaAntiHeelingTankPair& P,
                     std::uint16_t Version) {
  TMavaFileBuffer b;
  PrepareBuffer(b, Version);
  if (External)
    E.SaveBinary(b);
  else
    P.SaveBinary(b);
  return fuzz::Bytes(b);
}

void LoadPart(bool External, TMavaTankExternal& E, TMavaAntiHeelingTankPair& P, const std::uint8_t* Data,
              std::size_t Size, std::uint16_t Version) {
  TMavaFileBuffer b;
  PrepareBuffer(b, Version);
  fuzz::Fill(b, Data, Size);
  if (External)
    E.LoadBinary(b);
  else
    P.LoadBinary(b, &TPartsTanks::Lookup);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const bool external = (Data[0] & 1) != 0;
  const std::uint16_t version = fuzz::PickVersion(static_cast<std::uint8_t>(Data[0] >> 1), kPartVersions);
  TMavaTankExternal e1(&PartsModel()), e2(&PartsModel());
  TMavaAntiHeelingTankPair p1(&PartsTanks()), p2(&PartsTanks());
  LoadPart(external, e1, p1, Data + 1, Size - 1, version);
  const std::string written = SavePart(external, e1, p1, version);
  LoadPart(external, e2, p2, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version);
  FUZZ_CHECK(SavePart(external, e2, p2, version) == written, external ? "external tank differs" : "tank pair differs");
  if (external) {
    // What the tank list asks of an external tank it read.
    e2.Move({1.0, 0.0, 0.0});
    (void)e2.Body->IsClosed();
  }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (std::size_t i = 0; i < kPartVersions.size(); ++i) {
    TMavaTankExternal e(&PartsModel());
    e.Name = i % 2 ? "Sludge tank" : "Bilge \xc3\xa9";
    e.Body->CreateBox({0, 0, 0}, {1, 2, 3});
    TMavaAntiHeelingTankPair p(&PartsTanks());
    p.Name = "Heeling 1";
    p.Tank1 = PartsTanks().Tanks[0].get();
    p.Tank2 = i % 2 ? PartsTanks().Tanks[2].get() : nullptr;
    p.Flag1643 = true;
    for (bool external : {true, false})
      seeds.push_back(std::string(1, static_cast<char>((i << 1) | (external ? 1 : 0))) +
                      SavePart(external, e, p, kPartVersions[i]));
  }
  return seeds;
}
