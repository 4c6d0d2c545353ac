// The tank record with everything it embeds (compartments by keyword,
// sounding devices, overflows, grain-moment, hopper-volume and tank tables):
// the first byte picks the file version, the rest is the record. Read,
// written, read and written again; both writes agree.
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaExtrusionCompartment.h"
#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyline.h"
#include "model/TavrenUnit.h"

namespace {

// FuzzSeeds stores a position in this list as the leading byte, and the target hands that byte to
// PickVersion, so inserting or moving an entry changes the version at which inputs already kept
// are read.
const std::vector<std::uint16_t> kTankVersions = {Fv310, Fv344, Fv442, Fv509, Fv703, Fv807, fv1710};

std::string SaveTank(TMavaTank& Tank, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  // LoadTank repeats this precision rule; if the two drifted apart, numbers would be written in
  // one width and read in another.
  b.SinglePrecision = Version < Fv500;
  Tank.SaveBinary(b);
  return fuzz::Bytes(b);
}

std::unique_ptr<TMavaTank> LoadTank(TTavren& Model, const std::uint8_t* Data, std::size_t Size, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  fuzz::Fill(b, Data, Size);
  auto t = TTavrenBase::Create<TMavaTank>(&Model);
  // No read error is looked at here: whatever LoadBinary made of short or damaged bytes is
  // returned as a tank, and the target goes on with it.
  t->LoadBinary(b);
  return t;
}

TTavren& FuzzModel() {
  // Built on the first call and shared by later inputs and seeds; tanks are given its address, so
  // it has to outlive them.
  static std::unique_ptr<TTavren> Model = TTavren::Create();
  return *Model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  TTavren& model = FuzzModel();
  const std::uint16_t version = fuzz::PickVersion(Data[0], kTankVersions);
  auto first = LoadTank(model, Data + 1, Size - 1, version);
  // The raw input is no yardstick, since it may be cut short; the first write settles the record
  // and the second must repeat it.
  const std::string written = SaveTank(*first, version);
  auto second = LoadTank(model, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version);
  FUZZ_CHECK(SaveTank(*second, version) == written, "tank record differs");
  // What the program asks of a tank it read.
  (void)second->GetVolume();
  (void)second->GetSide();
  (void)second->GetDisplayName();
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  TTavren& model = FuzzModel();
  std::vector<std::string> seeds;
  for (std::size_t i = 0; i < kTankVersions.size(); ++i) {
    auto t = TTavrenBase::Create<TMavaTank>(&model);
    t->Name = "Fore peak";
    t->Labels = {"FP"};
    auto box = TTavrenBase::Create<TMavaTankBoxCompartment>(&model);
    for (int k : {4, 8, 12, 16}) box->Expression(k) = "1.0";
    for (int k : {3, 5, 11, 13}) box->Expression(k) = "0";
    box->TrimByHull = false;
    // Rebuild follows the expressions and the trim flag, and precedes the marked point, which is
    // read from the mesh.
    box->Rebuild();
    box->HasMarkedPoints = true;
    box->MarkedPoints.Add(box->Mesh->GetPoint(0));
    // The move leaves box null, so its setup has to end here.
    t->AddCompartment(std::move(box));
    auto e = TTavrenBase::Create<TMavaTankExtrusionCompartment>(&model);
    e->CrossSection.Curve->Add({0.5, 1.5, 0.0});
    e->AftContour.Curve->Add({0.5, 1.5, 0.0});
    t->AddCompartment(std::move(e));
    t->AddSoundingDevice(0)->Points = {{0, 0, 0}, {0, 0, 3}};
    t->AddOverflow()->Outline = {{1, 1}, {2, 2}};
    TMavaGrainMomentTable g;
    g.Rows = {{1.0, {1, 2, 3}, 4.0}};
    t->SetGrainMomentTable(&g);
    t->HopperVolumeTable = std::make_unique<TMavaHopperVolumeTable>(t.get());
    t->HopperVolumeTable->Values1 = {1.0};
    seeds.push_back(std::string(1, static_cast<char>(i)) + SaveTank(*t, kTankVersions[i]));
  }
  return seeds;
}
