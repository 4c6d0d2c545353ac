// The tank list's section of the model file with the weight-group records
// before it, as the model reads them: the first byte picks the file
// version; from version 28 a count of groups and their records come first
// (older files keep their groups inside the tank list), then the section.
// Files below version 56 are regrouped as the model does after reading.
// Read, written, read and written again; both writes agree.
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaExtrusionCompartment.h"
#include "FuzzTarget.h"
#include "WeightGroupsFuzz.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaCrossflooding.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTankParts.h"

namespace {

const std::vector<std::uint16_t> kTankListVersions = {Fv313, Fv314, Fv323, Fv333, Fv351, Fv618, Fv706, Fv802, fv1710};

TTavren& FuzzModel() {
  static std::unique_ptr<TTavren> Model = TTavren::Create();
  return *Model;
}

// The model as a file read starts it: no tanks, groups or points.
void ResetModel(TTavren& M) {
  M.TankList->Clear();
  M.CriticalPoints->Clear();
  DestroyObjects(M.WeightGroups);
}

// False when the reader refused the bytes.
bool Load(TTavren& M, const std::uint8_t* Data, std::size_t Size, std::uint16_t Version) {
  ResetModel(M);
  TMavaFileBuffer B;
  fuzz::PrepareVersion(B, Version);
  fuzz::Fill(B, Data, Size);
  if (!fuzz::LoadWeightGroups(M, B)) return false;
  M.TankList->LoadBinary(B);
  if (B.ReadError) return false;
  if (Version < Fv351) M.TankList->RegroupLegacyTanks();
  return true;
}

std::string Save(TTavren& M, std::uint16_t Version) {
  TMavaFileBuffer B;
  fuzz::PrepareVersion(B, Version);
  M.TankList->Reindex();
  fuzz::SaveWeightGroups(M, B);
  M.TankList->SaveBinary(B);
  return fuzz::Bytes(B);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  TTavren& model = FuzzModel();
  const std::uint16_t version = fuzz::PickVersion(Data[0], kTankListVersions);
  if (!Load(model, Data + 1, Size - 1, version)) {
    ResetModel(model);
    return 0;
  }
  const std::string written = Save(model, version);
  FUZZ_CHECK(Load(model, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version),
             "tank list refused what it wrote");
  FUZZ_CHECK(Save(model, version) == written, "tank list section differs");
  // What the program asks of a list it read.
  TMavaTankList& list = *TankListOf(&model);
  (void)list.CollectTankNames(true);
  (void)list.CollectUsedTanks(true);
  std::vector<TMavaTank*> tanks = list.CollectUsedTanks(false);
  list.SortTanks(tanks, true, true);
  ResetModel(model);
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  TTavren& model = FuzzModel();
  std::vector<std::string> seeds;
  for (std::size_t i = 0; i < kTankListVersions.size(); ++i) {
    ResetModel(model);
    const std::uint16_t v = kTankListVersions[i];
    TMavaTankList& list = *TankListOf(&model);
    TMavaWeightGroup* g = TTavrenBase::Create<TMavaWeightGroup>(&model).release();
    model.WeightGroups.Add(g);
    g->SetDescription("Ballast");
    g->Kind = 10;
    TMavaTank* a = list.AddTank(TTavrenBase::Create<TMavaTank>(&model));
    a->Name = "WB 1";
    a->SetWeightGroup(g);
    auto box = TTavrenBase::Create<TMavaTankBoxCompartment>(&model);
    box->SetExpression(MavaBoxExpressions::Forward, "#12");
    box->SetKind(MavaTanks::KindAdvancedBox);
    box->SetExpression(17, "1.2");
    box->ExternalTank = list.AddExternalTank();
    box->ExternalOffset = {1.0, 0.0, 0.0};
    a->AddCompartment(std::move(box));
    TMavaTank* b = list.AddTank(TTavrenBase::Create<TMavaTank>(&model));
    b->Name = "Void";
    b->AddCompartment(TTavrenBase::Create<TMavaTankExtrusionCompartment>(&model));
    list.AddExternalTank()->Name = "Quay";
    TMavaCrossfloodingDevice* d = list.AddCrossfloodingDevice();
    d->Tank1 = a;
    d->Tank2 = b;
    TMavaAntiHeelingTankPair* p = list.AddAntiHeelingPair();
    p->Tank1 = b;
    p->Tank2 = a;
    TMavaCriticalPoint* c = model.CriticalPoints->Add(CtTankConnectionUnprotected);
    c->SetCompartment1(a);
    c->SetCompartment2(b);
    c->Location = {1.0, 2.0, 3.0};
    seeds.push_back(std::string(1, static_cast<char>(i)) + Save(model, v));
  }
  ResetModel(model);
  return seeds;
}
