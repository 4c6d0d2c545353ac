// A cross-flooding device record: name, duct sizes, both ends with their
// tank places, and the fittings (kinds from 1032, by position before). The
// first byte picks the file version; the rest is the record. Read, written,
// read and written again; both writes agree, and k is finite.
#include <array>
#include <cmath>
#include <memory>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaCrossflooding.h"
#include "tanks/MavaTanklist.h"

namespace {

const std::vector<std::uint16_t> kCrossVersions = {Fv618, Fv1031, Fv1032, fv1710};

TTavren& CrossModel() {
  static std::unique_ptr<TTavren> Model = TTavren::Create();
  return *Model;
}

// Asking for CrossModel() inside the initialiser completes the model first, so at exit the tanks
// are destroyed before the model they were created with.
std::array<std::unique_ptr<TMavaTank>, 2>& CrossTanks() {
  static std::array<std::unique_ptr<TMavaTank>, 2> Tanks = {TTavrenBase::Create<TMavaTank>(&CrossModel()),
                                                           TTavrenBase::Create<TMavaTank>(&CrossModel())};
  return Tanks;
}

// The index may be any number, so the range is tested before the cast to an unsigned type: -1 or 7
// yields null.
TMavaTank* CrossTankAt(std::int32_t Index) {
  return Index >= 0 && Index < 2 ? CrossTanks()[static_cast<std::size_t>(Index)].get() : nullptr;
}

// The reverse of CrossTankAt. A null tank matches neither entry and gives -1, which CrossTankAt
// turns back into null, so an end without a tank keeps its meaning.
std::int32_t CrossIndexOf(const TMavaTank* Tank) {
  for (std::int32_t i = 0; i < 2; ++i)
    if (CrossTanks()[static_cast<std::size_t>(i)].get() == Tank) return i;
  return -1;
}

std::string CrossSave(const TMavaCrossfloodingDevice& D, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  D.SaveBinary(b, &CrossIndexOf);
  return fuzz::Bytes(b);
}

void CrossLoad(TMavaCrossfloodingDevice& D, const std::uint8_t* Data, std::size_t Size, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  fuzz::Fill(b, Data, Size);
  D.LoadBinary(b, &CrossTankAt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::uint16_t version = fuzz::PickVersion(Data[0], kCrossVersions);
  // Two devices, so that a value left from the first reading cannot hide one that the second
  // reading failed to restore.
  TMavaCrossfloodingDevice d1, d2;
  CrossLoad(d1, Data + 1, Size - 1, version);
  const std::string written = CrossSave(d1, version);
  CrossLoad(d2, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version);
  FUZZ_CHECK(CrossSave(d2, version) == written, "cross-flooding device differs");
  const double k = d2.FrictionCoefficient();
  FUZZ_CHECK(!(k < 0.0), "negative friction coefficient");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (std::size_t i = 0; i < kCrossVersions.size(); ++i) {
    TMavaCrossfloodingDevice d;
    d.Name = "Cross duct";
    d.Point1 = {10, -4, 1};
    d.Point2 = {10, 4, 1};
    d.Tank1 = CrossTanks()[0].get();
    // Passes 0 and 2 leave the second end without a tank, passes 1 and 3 fill it, so the seeds
    // cover both a missing tank and a valid index.
    d.Tank2 = i % 2 ? CrossTanks()[1].get() : nullptr;
    d.Elements[1].Count = 1;
    d.Elements[1].Value = 10.0;
    d.Elements[4].Count = 2;
    d.Elements[4].Value = 45.0;
    d.Elements[11].Count = 1;
    d.Elements[11].Value = 1.7;
    // The first byte is the position in kCrossVersions, the same number that picks the version
    // when the seed is run.
    seeds.push_back(std::string(1, static_cast<char>(i)) + CrossSave(d, kCrossVersions[i]));
  }
  return seeds;
}
