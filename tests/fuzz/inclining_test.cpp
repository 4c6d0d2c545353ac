// The inclining test's section of a model file, read against a model of
// three tanks: the first input byte picks one of the versions that changed
// the record, the rest is the record. What was read is written, read again
// and written again; the two writes agree (the first write already names
// nothing that does not exist, so it is what the file settles on).
#include <memory>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaIncliningTest.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

// Reads every input into the one inclining test of a model that is built once and kept between
// runs. Each read or write uses a fresh buffer prepared for the chosen version, while the test
// itself is reused, so loading must fully replace what an earlier read left. Seeds begin with a
// position in this version list, so reordering it changes what stored inputs mean.
const std::vector<std::uint16_t>& InclVersions() {
  static const std::vector<std::uint16_t> v = {227, 238, 241, 242, 243, 244, 263, 291, 292, 313,
                                               325, 347, 348, CurrentVersion};
  return v;
}

TTavren& InclModel() {
  static std::unique_ptr<TTavren> model = [] {
    std::unique_ptr<TTavren> m = TTavren::Create();
    for (int i = 0; i < 3; ++i) TankListOf(m.get())->AddTank(TTavrenBase::Create<TMavaTank>(m.get()));
    // Done once, after all the tanks are in the list.
    TankListOf(m.get())->Reindex();
    return m;
  }();
  return *model;
}

std::string WriteIncl(TMavaIncliningTest& T, std::uint16_t Version) {
  TMavaFileBuffer b;
  fuzz::PrepareVersion(b, Version);
  T.SaveBinary(b);
  return fuzz::Bytes(b);
}

// Failure shows only in the buffer's flag after loading, when T may already have been changed.
bool ReadIncl(TMavaIncliningTest& T, const std::uint8_t* Data, std::size_t Size, std::uint16_t Version) {
  TMavaFileBuffer b;
  fuzz::PrepareVersion(b, Version);
  fuzz::Fill(b, Data, Size);
  T.LoadBinary(b);
  return !b.ReadError;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::uint16_t version = fuzz::PickVersion(Data[0], InclVersions());
  TMavaIncliningTest& test = *IncliningTestOf(&InclModel());
  if (!ReadIncl(test, Data + 1, Size - 1, version)) return 0;
  // Must be taken before the next read, which loads into the same test object.
  const std::string written = WriteIncl(test, version);
  FUZZ_CHECK(ReadIncl(test, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version),
             "the written inclining test does not read");
  FUZZ_CHECK(WriteIncl(test, version) == written, "the inclining test reads back otherwise");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  TTavren& model = InclModel();
  TMavaIncliningTest& t = *IncliningTestOf(&model);
  const std::vector<std::uint16_t>& versions = InclVersions();
  for (std::size_t i = 0; i < versions.size(); ++i) {
    // The test is shared, so the previous seed's weights and moves would otherwise pile up.
    t.Clear();
    t.ShipName = "Seed";
    t.TestDate = 46000.5;
    t.Notes = "line\r\nline";
    t.TestKind = i % 2;
    t.LightshipVCG = 3.5;
    for (int k = 0; k < 2; ++k) {
      TMavaIncliningWeight* w = t.AddTestWeight();
      w->Weight = 4.0 + k;
      w->Position = {10.0, 3.0 - 6.0 * k, 5.0};
    }
    t.AddPendulum()->Length = 3.0;
    t.AddPendulum()->Description = "Aft";
    t.DraftAft.Position = 2.0;
    t.DraftMid.DraftPS = 2.5;
    t.DraftForward.KeelHeight = 0.2;
    for (int k = 0; k < 3; ++k) {
      TMavaIncliningTestMove* m = t.AddMove();
      m->Discard = k == 2;
      TMavaIncliningTestWeightShift* s = m->AddShift();
      // Uses the weights added above: moves 0, 1 and 2 shift weights 0, 1 and 0, and the last move
      // is marked as discarded.
      s->TestWeight = t.TestWeight(k % 2);
      s->Distance = -6.0;
      m->Readings = {0.05 * k, 0.1 * k};
    }
    for (TMavaWeights* l : {&t.LiquidsToRemove, &t.WeightsToRemove, &t.WeightsToRelocate, &t.WeightsToAdd}) {
      TMavaWeight* w = l->Add();
      w->Description = "weight";
      w->Weight = 2.0;
      w->Position = {5.0, 1.0, 2.0};
      w->OldPosition = {6.0, -1.0, 3.0};
      w->IncludeFreeSurface = false;
    }
    // Gives the record a reference to a tank; index 1 exists because the model was built with
    // three.
    t.LiquidsToRemove.Item(0)->SetTank(TankListOf(&model)->Tank(1));
    // The leading byte is the index into the versions, 0 to 13, not the version number.
    seeds.push_back(std::string(1, static_cast<char>(i)) + WriteIncl(t, versions[i]));
  }
  // Leaves the shared test empty for the runs that follow.
  t.Clear();
  return seeds;
}
