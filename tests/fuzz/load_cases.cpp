// The loading conditions' section of the model file with what it refers to
// before it (the weight groups and the tank list), as the model reads them:
// the first byte picks the file version, then from version 28 a count of
// groups and their records, the tank list's section and the loading
// conditions' section. Read, written, read and written again; both writes
// agree.
#include "FuzzTarget.h"
#include "WeightGroupsFuzz.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "loading/MavaCargoModel.h"
#include "loading/MavaContainer.h"
#include "loading/MavaCrane.h"
#include "loading/MavaCraneRecords.h"
#include "loading/MavaGeneralCargoObject.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "support/LoadCaseFixtures.h"
#include "tanks/MavaTankListModule.h"

namespace {

// Each version that changed a record of the section (weight-list entries at
// 85, 98 and 190, legacy tank entries from 180 and at 307, the settings at
// 217 and 384, cargo objects at 79, 84, 85 and 212, cargo models at 130) is
// among them.
const std::vector<std::uint16_t> kVersions = {Fv310, Fv323, Fv346, Fv352, Fv374, Fv379, Fv380, Fv403,
                                              Fv408, Fv440, Fv447, Fv610, Fv620, Fv706, Fv711, Fv1222,
                                              Fv1230, Fv1302, Fv1353, Fv1501, Fv1640, fv1710};

// Containers and cargo objects in the template condition, one of them on
// the crane item's hook, and an imported cargo model with its mesh.
void AddCargo(TTavren& M, const TLoadCaseExample& E) {
  TMavaLoadCaseList& L = *LoadCaseListOf(&M);
  TMavaContainer* K = E.Departure->AddContainer();
  K->Weight = 18.0;
  K->Size = Cs40x8x96;
  E.Departure->AddContainer()->Size = Cs45x8x96;
  TMavaGeneralCargoObject* Standing = E.Departure->AddCargoObject(0);
  Standing->Name = "Pipe stack";
  auto Imported = TTavrenBase::Create<TMavaGeneralCargoModel>(&M);
  Imported->Shape = CsImported;
  Imported->FileName = "C:\\cargo\\reel.obj";
  Imported->Mesh()->CreateBox({0, 0, 0}, {2, 1, 1});
  TMavaGeneralCargoModel* Model = Imported.get();
  L.CargoModels.Add(Imported.release());
  Standing->SetModel(Model);
  TMavaGeneralCargoObject* Hanging = E.Departure->AddCargoObject(2);
  Hanging->Weight = 30.0;
  Hanging->SetModel(L.CargoModel(CsCableReel - 1));
  for (std::int32_t i = 0; i < E.Departure->ItemCount(); ++i)
    if (TMavaLoadCaseItem* I = E.Departure->Item(i); I->Kind() == ikCrane) I->CraneProperties.Cargo = Hanging;
  Hanging->AttachPoint(0)->Crane = L.Cranes.Count() > 0 ? L.Cranes.Items(0) : nullptr;
}

TTavren& FuzzModel() {
  static std::unique_ptr<TTavren> Model = TTavren::Create();
  return *Model;
}

// The model as a file read starts it: no conditions, tanks or groups.
void ResetModel(TTavren& M) {
  M.Loadcases->Clear();
  M.TankList->Clear();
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
  M.Loadcases->LoadBinary(B);
  return !B.ReadError;
}

std::string Save(TTavren& M, std::uint16_t Version) {
  TMavaFileBuffer B;
  fuzz::PrepareVersion(B, Version);
  M.TankList->Reindex();
  fuzz::SaveWeightGroups(M, B);
  M.TankList->SaveBinary(B);
  M.Loadcases->SaveBinary(B);
  return fuzz::Bytes(B);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  TTavren& model = FuzzModel();
  const std::uint16_t version = fuzz::PickVersion(Data[0], kVersions);
  if (!Load(model, Data + 1, Size - 1, version)) {
    ResetModel(model);
    return 0;
  }
  const std::string written = Save(model, version);
  FUZZ_CHECK(Load(model, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version),
             "loading conditions refused what they wrote");
  FUZZ_CHECK(Save(model, version) == written, "loading conditions' section differs");
  // What the program asks of conditions it read.
  TMavaLoadCaseList& list = *LoadCaseListOf(&model);
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    TMavaLoadCase* c = list.LoadCase(i);
    c->InvalidateItemResults(false);
    for (std::int32_t k = 0; k < c->ItemCount(); ++k) {
      TMavaLoadCaseItem* item = c->Item(k);
      (void)item->GetName();
      (void)item->GetWeight();
      (void)item->GetWeightGroup();
    }
    (void)c->TotalWeight();
    (void)c->CentreOfGravity();
    (void)c->DeadweightCentreOfGravity();
    (void)c->RadiiOfGyration();
    (void)c->CriterionSectionsToCheck();
    T3DCoordinate min, max;
    for (std::int32_t k = 0; k < c->ContainerCount(); ++k) {
      c->Container(k)->Extents(min, max);
      (void)c->Container(k)->PositionText();
    }
    for (std::int32_t k = 0; k < c->CargoObjectCount(); ++k) {
      TMavaGeneralCargoObject* o = c->CargoObject(k);
      o->Extents(min, max);
      (void)o->GetCentreOfGravity();
      (void)o->CraneItemCount();
      (void)o->GetName();
    }
  }
  ResetModel(model);
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  TTavren& model = FuzzModel();
  std::vector<std::string> seeds;
  for (std::size_t i = 0; i < kVersions.size(); ++i) {
    ResetModel(model);
    AddCargo(model, BuildLoadCaseExample(model));
    seeds.push_back(std::string(1, static_cast<char>(i)) + Save(model, kVersions[i]));
  }
  ResetModel(model);
  return seeds;
}
