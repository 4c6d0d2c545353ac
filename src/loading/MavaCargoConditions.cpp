// The containers and general cargo objects of a condition, and the list's
// cargo models they use.
#include <algorithm>

#include "foundation/MavaFileBuffer.h"
#include "geometry/MavaPolyMesh.h"
#include "loading/MavaCargoModel.h"
#include "loading/MavaContainer.h"
#include "loading/MavaCraneRecords.h"
#include "loading/MavaGeneralCargoObject.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "model/TavrenUnit.h"

// --- the list's models ---------------------------------------------------------

TMavaGeneralCargoModel* TMavaLoadCaseList::CargoModel(std::int32_t Index) const {
  // The cast is unchecked, so it relies on CargoModels holding nothing but general cargo models.
  return Index >= 0 && Index < CargoModels.Count() ? static_cast<TMavaGeneralCargoModel*>(CargoModels.Items(Index))
                                                   : nullptr;
}

std::int32_t TMavaLoadCaseList::IndexOfCargoModel(const TMavaGeneralCargoModel* Model) const {
  return Model ? CargoModels.IndexOf(Model) : -1;
}

void TMavaLoadCaseList::ClearCargoModels() { DestroyObjects(CargoModels); }

// Replaces the whole list by one model per shape. AddCargoObject calls it only when the list is
// empty, so there no model in use by an object is destroyed.
void TMavaLoadCaseList::CreateDefaultCargoModels() {
  ClearCargoModels();
  // Runs over the shape constants from CsBox to CsHemisphere inclusive and so needs them to be
  // consecutive; a shape numbered outside that range gets no default model.
  for (std::uint8_t Shape = CsBox; Shape <= CsHemisphere; ++Shape) {
    auto M = TTavrenBase::Create<TMavaGeneralCargoModel>(Owner);
    M->Shape = Shape;
    M->BuildMesh();
    // The list takes over ownership here; ClearCargoModels destroys the models.
    CargoModels.Add(M.release());
  }
}

// Searches the objects of all conditions in the list, not just one condition.
std::int32_t TMavaLoadCaseList::CargoModelUsageCount(const TMavaGeneralCargoModel* Model) const {
  std::int32_t n = 0;
  for (const auto& C : FLoadCases)
    for (const auto& O : C->CargoObjects) n += O->Model() == Model ? 1 : 0;
  return n;
}

// --- a condition's lists -------------------------------------------------------

TMavaContainer* TMavaLoadCase::Container(std::int32_t Index) const {
  return Index >= 0 && Index < ContainerCount() ? Containers[static_cast<std::size_t>(Index)].get() : nullptr;
}

TMavaContainer* TMavaLoadCase::AddContainer() {
  Containers.push_back(std::make_unique<TMavaContainer>(this));
  MarkModified();
  // The vector holds pointers, so the returned container stays where it is when later additions
  // make the vector grow.
  return Containers.back().get();
}

TMavaGeneralCargoObject* TMavaLoadCase::CargoObject(std::int32_t Index) const {
  return Index >= 0 && Index < CargoObjectCount() ? CargoObjects[static_cast<std::size_t>(Index)].get() : nullptr;
}

std::int32_t TMavaLoadCase::IndexOfCargoObject(const TMavaGeneralCargoObject* Object) const {
  if (!Object) return -1;
  for (std::size_t i = 0; i < CargoObjects.size(); ++i)
    if (CargoObjects[i].get() == Object) return static_cast<std::int32_t>(i);
  return -1;
}

TMavaGeneralCargoObject* TMavaLoadCase::AddCargoObject(std::uint8_t AttachmentKind) {
  CargoObjects.push_back(std::make_unique<TMavaGeneralCargoObject>(this));
  TMavaGeneralCargoObject* O = CargoObjects.back().get();
  O->AttachmentKind = AttachmentKind;
  // The file cannot store an object without model (it reads as the first
  // model), so there is always one to give.
  if (Owner->CargoModelCount() == 0) Owner->CreateDefaultCargoModels();
  // The model is linked before the extents are measured below, since the object takes its shape
  // from it.
  O->LinkModel(Owner->CargoModel(0));
  O->ObjectFlag = false;
  O->AddAttachPoint()->Position = {0.0, 0.0, 0.5};
  // Kind 0 is raised or lowered until its lowest point lies at height zero: with Min.Z at -1.5 it
  // is moved up by 1.5. Other kinds keep their initial position.
  if (AttachmentKind == 0) {
    T3DCoordinate Min, Max;
    O->Extents(Min, Max);
    SetMatrixTranslation(O->Transformation, {0.0, 0.0, -Min.Z});
  }
  MarkModified();
  return O;
}

// Takes ownership of a finished object and ignores null. Unlike AddCargoObject it gives no model
// and does not mark the condition as modified.
void TMavaLoadCase::AppendCargoObject(std::unique_ptr<TMavaGeneralCargoObject> Object) {
  if (Object) CargoObjects.push_back(std::move(Object));
}

// The drawing's selection and the items' crane cargo point to these objects without owning them,
// so they are emptied before the objects are destroyed; the other order would leave them dangling.
void TMavaLoadCase::ClearCargo() {
  TMava2DGeneralCargoArrangement& Drawing = Owner->GeneralCargoArrangement;
  for (const auto& O : CargoObjects)
    if (Drawing.SelectedObject == O.get()) Drawing.SelectedObject = nullptr;
  for (const auto& I : FItems) I->CraneProperties.Cargo = nullptr;
  Containers.clear();
  CargoObjects.clear();
}

// Appends copies to what is already there, so a caller that wants a replacement clears first. S
// must be another condition: with this one the loops would grow the vectors they are walking.
// Copied containers are given the same slot pointers as their originals.
void TMavaLoadCase::AssignCargo(const TMavaLoadCase& S) {
  for (const auto& C : S.Containers) {
    Containers.push_back(std::make_unique<TMavaContainer>(this));
    Containers.back()->Assign(*C);
    for (TMavaStowageSlot* Slot : C->Slots) Containers.back()->AddSlot(Slot);
  }
  for (const auto& O : S.CargoObjects) {
    CargoObjects.push_back(std::make_unique<TMavaGeneralCargoObject>(this));
    CargoObjects.back()->Assign(*O);
  }
}

// To be called while the crane still exists or at least before its attach points are used again,
// as they hold plain pointers to it.
void TMavaLoadCase::ForgetCraneOfCargo(const TMavaLoadCraneBase* Crane) {
  for (const auto& O : CargoObjects)
    for (std::int32_t k = 0; k < O->AttachPointCount(); ++k)
      if (TMavaCraneAttachPoint* P = O->AttachPoint(k); P->Crane == Crane) P->Crane = nullptr;
}

// Reads in the order SaveCargo writes: container count, containers, object count, objects. A
// change to one needs the same change in the other.
void TMavaLoadCase::LoadCargo(TMavaFileBuffer& B) {
  const std::int64_t f = B.SinglePrecision ? 4 : 8;
  std::int32_t n = 0;
  B.LoadInteger(n);
  // Weight, fraction, size, colour and the smallest trip.
  if (!B.CheckCount(n, 2 * f + 8 + 12)) return;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    Containers.push_back(std::make_unique<TMavaContainer>(this));
    Containers.back()->LoadBinary(B);
  }
  // After a failed read the position in the buffer means nothing, so the object count is not read
  // from it.
  if (B.ReadError) return;
  B.LoadInteger(n);
  // Name, weight, centre, colour and the three texts at least.
  if (!B.CheckCount(n, 4 + f + 3 * f + 4 + 12)) return;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    CargoObjects.push_back(std::make_unique<TMavaGeneralCargoObject>(this));
    CargoObjects.back()->LoadBinary(B);
  }
}

void TMavaLoadCase::SaveCargo(TMavaFileBuffer& B) const {
  B.AddInteger(ContainerCount());
  for (const auto& C : Containers) C->SaveBinary(B);
  B.AddInteger(CargoObjectCount());
  for (const auto& O : CargoObjects) O->SaveBinary(B);
}
