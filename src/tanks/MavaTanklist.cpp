/*
 * Implements tanks and the compartments that make up their shape: ownership, copying, naming,
 * sides, permeability and the versioned binary record. A tank owns its compartments, sounding
 * devices, overflows and tables, and answers questions about extents or side by going through its
 * compartments. A compartment builds its mesh body lazily: getters call EnsureBuilt, edits call
 * SetBuilt(false), and the next question rebuilds the body. Changes travel upward as invalidated
 * results and a file-changed flag on the model, and Quiet on the tank holds the invalidation back.
 * Loading reads a keyword per compartment, finds its factory in a registry and lets the new object
 * read the rest, so LoadBinary and SaveBinary must stay in step field by field.
 */
#include "tanks/MavaTanklist.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "exchange/MavaDXFEntity.h"
#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "hydrostatics/MavaImportedTables.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaExtrusionCompartment.h"
#include "tanks/MavaTankListModule.h"

namespace {

// The program's own kinds; a class registered under one of their keywords
// stands in for it until it is unregistered.
std::map<std::string, TMavaCompartmentFactory> BuiltInCompartmentClasses() {
  // The keys have to match what ClassKeyword writes into files, because TMavaTank::LoadBinary
  // looks each record up by that text. TMavaTankBoxCompartment, for example, is stored as
  // MAVATANKBOXCOMPARTMENT.
  return {{"MAVATANKBOXCOMPARTMENT", &TMavaTankBoxCompartment::Make},
          {"MAVATANKEXTRUSIONCOMPARTMENT", &TMavaTankExtrusionCompartment::Make}};
}

// The map is created on the first call, so a registration made during static initialisation of
// another source file finds it ready, whatever the order of initialisation.
std::map<std::string, TMavaCompartmentFactory>& CompartmentClasses() {
  static std::map<std::string, TMavaCompartmentFactory> Classes = BuiltInCompartmentClasses();
  return Classes;
}

// Strips everything up to and including the space character from both ends, which covers tabs and
// line ends. The cast to unsigned char keeps bytes above 127, as in UTF-8 text, from counting as
// negative and being cut off. Text of blanks alone gives an empty string.
std::string Trimmed(const std::string& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return S.substr(b, e - b);
}

// The colour of a negative compartment: its tank's colour halfway to white.
TColor MutedColor(TColor Colour) { return BlendColors(Colour, MakeColor(255, 255, 255), 128); }

// The label count is stored as one byte in the file, so 255 is the most that can be written.
constexpr std::size_t kMaxLabels = 255;

}  // namespace

// A second registration under the same keyword replaces the first. An entry with an empty factory
// makes LoadBinary fail the read, just as an unknown keyword does.
void RegisterCompartmentClass(const std::string& Keyword, TMavaCompartmentFactory Factory) {
  CompartmentClasses()[Keyword] = Factory;
}

void UnregisterCompartmentClass(const std::string& Keyword) {
  // A built-in keyword gets its own factory back instead of being erased; without that, files
  // holding such a compartment could no longer be read.
  const auto builtIn = BuiltInCompartmentClasses();
  if (const auto it = builtIn.find(Keyword); it != builtIn.end())
    CompartmentClasses()[Keyword] = it->second;
  else
    CompartmentClasses().erase(Keyword);
}

// --- TMavaTankBase -------------------------------------------------------------

std::string TMavaTankBase::GetNameText() {
  if (!Name.empty()) return Name;
  const std::string c = ClassName();
  // An unnamed object shows its class name without the first letter. The test for an empty name is
  // needed because substr(1) throws on an empty string.
  return c.empty() ? c : c.substr(1);
}

void TMavaTankBase::SetName(const std::string& Text) {
  const std::string t = Trimmed(Text);
  // Compared after trimming, so adding blanks around an unchanged name does not mark the file as
  // changed.
  if (t == Name) return;
  Name = t;
  if (TTavren* M = Model()) M->SetFileChanged(true);
}

void TMavaTankBase::MarkModified() {
  // The flag is looked at first, so a run of edits calls SetFileChanged once and not for each
  // edit.
  if (TTavren* M = Model(); M && !M->GetFileChanged()) M->SetFileChanged(true);
}

void TMavaTankBase::Assign(const TTavrenBase& Source) {
  TTavrenBase::Assign(Source);
  if (auto* s = dynamic_cast<const TMavaTankBase*>(&Source)) Name = s->Name;
}

void TMavaTankBase::Clear() {
  TTavrenBase::Clear();
  Name.clear();
}

void TMavaTankBase::LoadBinary(TMavaFileBuffer& Source) {
  TTavrenBase::LoadBinary(Source);
  LoadTankName(Source, Name);
}

void TMavaTankBase::SaveBinary(TMavaFileBuffer& Destination) {
  TTavrenBase::SaveBinary(Destination);
  SaveTankName(Destination, Name);
}

// --- TMavaTank ----------------------------------------------------------------

TMavaTank::TMavaTank(TTavrenOwner* AOwner) : TMavaTankBase(AOwner) {}

// Clear comes first and frees the parts while the model can still be reached. The model's critical
// points and tank list are touched only when the model is not itself being destroyed, since they
// may then be going away too.
TMavaTank::~TMavaTank() {
  // Clear leaves the weight group's items too, so no group keeps a dangling tank.
  TMavaTank::Clear();
  // Nor does a critical point keep it as its compartment.
  if (TTavren* M = Model(); M && !M->IsDestroying() && M->CriticalPoints) M->CriticalPoints->RemoveCompartment(this);
  // A tank destroyed without its Delete leaves the tank list too.
  if (TTavren* M = Model(); M && !M->IsDestroying())
    if (TMavaTankList* L = TankListOf(M)) {
      L->ForgetTank(this);
      // The index is negative when the tank is not in the list, for instance a copy that was never
      // added.
      const std::int32_t i = L->TankObjects().IndexOf(this);
      if (i >= 0) L->TankObjects().Delete(i);
    }
}

TTavrenObjectList* TMavaTank::GetSelectionList() {
  TMavaTankList* L = TankListOf(Model());
  return L ? &L->SelectedTanks() : nullptr;
}

TTavrenObjectList* TMavaTank::GetOwnerList() {
  TMavaTankList* L = TankListOf(Model());
  return L ? &L->TankObjects() : nullptr;
}

// Leaves the group without marking the file or invalidating results, which is what Clear and the
// destructor need; SetWeightGroup is the way for an edit.
void TMavaTank::ClearWeightGroup() {
  if (FWeightGroup) FWeightGroup->RemoveItem(this);
  FWeightGroup = nullptr;
}

// Puts back the defaults and destroys all owned parts, so pointers to this tank's compartments,
// devices, overflows or tables are dead afterwards. Assign, LoadBinary and the destructor all
// start with it. The fields are written directly and not through the setters, so they do not each
// report a change.
void TMavaTank::Clear() {
  TMavaTankBase::Clear();
  Labels.clear();
  DestroyObjects(FCompartments);
  FOverflows.clear();
  FDevices.clear();
  Color = RandomPastelColor();
  Visible = true;
  Density = 1.0;
  UniformPermeability = 0.95;
  NonBuoyant = false;
  ClearWeightGroup();
  Used = true;
  Flag310 = false;
  Flag412 = false;
  Value436 = 0.0;
  GrainMomentTable.reset();
  HopperVolumeTable.reset();
  TankTables.reset();
  ShortName.clear();
  TankNumber.clear();
  Values914[0] = Values914[1] = 0.0;
  FSelected = false;
}

// The selection colour wins over the weight group's, and the group's over the tank's own.
// Compartments take their colour from here as well.
TColor TMavaTank::GetColor() {
  if (IsSelected()) return TTavrenBase::GetColor();
  if (FWeightGroup) return FWeightGroup->GetColor();
  return Color;
}

void TMavaTank::Assign(const TTavrenBase& Source) {
  auto* s = dynamic_cast<const TMavaTank*>(&Source);
  // Assigning a tank to itself has to stop here, because Clear would empty the source before
  // anything was read from it.
  if (!s || s == this) return;
  // Clear, then the name. The colour (a new one from Clear), the labels, the
  // place in the list and the three tables are not taken over.
  Clear();
  TMavaTankBase::Assign(Source);
  // Goes through the setter so that the group also lists this tank; copying the pointer alone
  // would leave the group unaware of it.
  SetWeightGroup(s->FWeightGroup);
  Used = s->Used;
  ShortName = s->ShortName;
  TankNumber = s->TankNumber;
  Visible = s->Visible;
  Density = s->Density;
  Values914[0] = s->Values914[0];
  Values914[1] = s->Values914[1];
  for (const auto& d : s->FDevices) {
    auto copy = std::make_unique<TMavaSoundingDevice>(this);
    copy->Assign(*d);
    // The copy measures with the device the source uses.
    copy->Active = d->Active;
    FDevices.push_back(std::move(copy));
  }
  NonBuoyant = s->NonBuoyant;
  for (TMavaTankCompartment* c : s->Compartments()) {
    std::unique_ptr<TMavaTankBase> copy = c->Copy();
    if (auto* cc = dynamic_cast<TMavaTankCompartment*>(copy.get())) {
      // Ownership is given up only after the cast has succeeded; if it fails, the unique_ptr still
      // frees the copy.
      copy.release();
      // The name is set from the source whatever Copy made of it; the tank's own Copy, for one,
      // appends a suffix.
      cc->Name = c->Name;
      AddCompartment(std::unique_ptr<TMavaTankCompartment>(cc));
    }
  }
  for (const auto& o : s->FOverflows) AddOverflow()->Assign(*o);
  Flag412 = false;
  UniformPermeability = s->UniformPermeability;
  Value436 = s->Value436;
  Invalidate();
}

std::unique_ptr<TMavaTankBase> TMavaTank::Copy() {
  auto result = TTavrenBase::Create<TMavaTank>(GetOwner());
  result->Assign(*this);
  result->Name = Name + " " + Translate("(Copy)");
  return result;
}

TMavaTankCompartment* TMavaTank::GetCompartment(std::int32_t Index) const {
  if (Index < 0 || Index >= CompartmentCount()) return nullptr;
  // The cast relies on AddCompartment, which puts nothing but compartments in this list.
  return static_cast<TMavaTankCompartment*>(FCompartments.Items(Index));
}

// Takes ownership: the list holds a plain pointer that Clear destroys later, and the returned
// pointer is only for use. The link back to the tank is set here, before the caller goes on to
// fill or load the compartment.
TMavaTankCompartment* TMavaTank::AddCompartment(std::unique_ptr<TMavaTankCompartment> Compartment) {
  if (!Compartment) return nullptr;
  TMavaTankCompartment* c = Compartment.get();
  c->Tank = this;
  FCompartments.Add(Compartment.release());
  MarkModified();
  return c;
}

std::unique_ptr<TMavaTankCompartment> TMavaTank::ExtractCompartment(TMavaTankCompartment* Compartment) {
  // A compartment that is not in this tank gives null and stays with its present owner.
  const int index = Compartment ? FCompartments.IndexOf(Compartment) : -1;
  if (index < 0) return nullptr;
  // This relies on Delete taking the pointer out of the list without destroying the object, as the
  // unique_ptr below then becomes its owner.
  FCompartments.Delete(index);
  Compartment->Tank = nullptr;
  return std::unique_ptr<TMavaTankCompartment>(Compartment);
}

// Returns a copy of the list, so a loop over it is not upset when compartments are added or
// removed meanwhile. The pointers are not owned and do not survive the destruction of their
// compartment.
std::vector<TMavaTankCompartment*> TMavaTank::Compartments() const {
  std::vector<TMavaTankCompartment*> result;
  result.reserve(static_cast<std::size_t>(FCompartments.Count()));
  for (TTavrenBase* c : FCompartments) result.push_back(static_cast<TMavaTankCompartment*>(c));
  return result;
}

TMavaSoundingDevice* TMavaTank::GetSoundingDevice(std::int32_t Index) const {
  if (Index < 0 || Index >= SoundingDeviceCount()) return nullptr;
  return FDevices[Index].get();
}

TMavaSoundingDevice* TMavaTank::AddSoundingDevice(std::uint8_t Kind) {
  auto d = std::make_unique<TMavaSoundingDevice>(this);
  // Kinds run from 0 to 2, and a larger value becomes 2.
  d->Kind = std::min<std::uint8_t>(Kind, 2);
  d->Manual = false;
  TMavaSoundingDevice* result = d.get();
  // At most one device of a kind should be active; the new one takes over, and devices of other
  // kinds keep their state.
  for (auto& other : FDevices)
    if (other->Kind == result->Kind) other->Active = false;
  result->Active = true;
  FDevices.push_back(std::move(d));
  MarkModified();
  return result;
}

// Takes an existing device as it is. The Active flags are left alone, unlike in AddSoundingDevice,
// so after adding an active device a caller may need NormalizeActiveSoundingDevices.
TMavaSoundingDevice* TMavaTank::AddSoundingDeviceObject(std::unique_ptr<TMavaSoundingDevice> Device) {
  if (!Device) return nullptr;
  TMavaSoundingDevice* result = Device.get();
  for (auto& d : FDevices)
    if (d.get() == result) {
      // The list already owns this object; letting the argument free it as well would destroy it
      // twice.
      Device.release();
      return result;
    }
  result->Owner = this;
  FDevices.push_back(std::move(Device));
  MarkModified();
  return result;
}

// Prefers the active device of the kind and otherwise takes the last one in the list; null means
// that there is none. With two inactive devices of kind 0, the second is returned.
TMavaSoundingDevice* TMavaTank::FindSoundingDevice(std::uint8_t Kind) const {
  TMavaSoundingDevice* last = nullptr;
  for (const auto& d : FDevices) {
    if (d->Kind != Kind) continue;
    if (d->Active) return d.get();
    last = d.get();
  }
  return last;
}

// Leaves exactly one active device for each kind present: the first active one stays, and if none
// is active the first of the kind is switched on. Flags of no, yes, yes become no, yes, no; flags
// of no, no become yes, no.
void TMavaTank::NormalizeActiveSoundingDevices() {
  for (std::uint8_t kind = 0; kind <= 2; ++kind) {
    TMavaSoundingDevice* first = nullptr;
    bool seenActive = false;
    for (auto& d : FDevices) {
      if (d->Kind != kind) continue;
      if (!first) first = d.get();
      if (d->Active) {
        if (seenActive) d->Active = false;
        seenActive = true;
      }
    }
    if (first && !seenActive) first->Active = true;
  }
}

TMavaTankOverflow* TMavaTank::GetOverflow(std::int32_t Index) const {
  if (Index < 0 || Index >= OverflowCount()) return nullptr;
  return FOverflows[Index].get();
}

// The overflow is owned through a pointer, so the returned address stays valid when the list
// grows. The caller fills it in, as Assign and LoadBinary do.
TMavaTankOverflow* TMavaTank::AddOverflow() {
  FOverflows.push_back(std::make_unique<TMavaTankOverflow>(this));
  return FOverflows.back().get();
}

std::int32_t TMavaTank::IndexOfOverflow(const TMavaTankOverflow* Overflow) const {
  for (std::size_t i = 0; i < FOverflows.size(); ++i)
    if (FOverflows[i].get() == Overflow) return static_cast<std::int32_t>(i);
  return -1;
}

std::string TMavaTank::GetLabel(std::int32_t Index) const {
  if (Index < 0 || Index >= static_cast<std::int32_t>(Labels.size())) return {};
  return Labels[Index];
}

bool TMavaTank::AddLabel(const std::string& Text) {
  if (Labels.size() >= kMaxLabels) {
    MessageDlg(Translate("A tank cannot hold more than 255 labels."), mtWarning, mbOK);
    return false;
  }
  Labels.push_back(Text);
  MarkModified();
  return true;
}

bool TMavaTank::HasInvalidCompartment() {
  // By index: asked for every tank item at every floating position, where a
  // copy of the list would cost more than the look.
  bool invalid = false;
  for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
    TMavaTankCompartment* c = GetCompartment(i);
    if (!c->Built()) c->Rebuild();
    // The loop goes on after the first invalid compartment, so that Rebuild has been called for
    // every one that was not built.
    invalid = invalid || c->NotClosed;
  }
  return invalid;
}

void TMavaTank::SetWeightGroup(TMavaWeightGroup* Group) {
  // Setting the same group again only makes sure that the group lists the tank; it counts as no
  // change. For null on both sides nothing happens at all, which Delete relies on after
  // DeleteWithGroup.
  if (Group == FWeightGroup) {
    if (Group) Group->AddItem(this);
    return;
  }
  // The old group is left before the new pointer is stored, because ClearWeightGroup works on
  // FWeightGroup and ends by setting it to null.
  ClearWeightGroup();
  FWeightGroup = Group;
  if (Group) Group->AddItem(this);
  MarkModified();
  // The tank shows in its group's colour.
  if (TTavren* M = Model(); M && M->TankList && M->TankList->ShowTanks() && IsVisible() && TankListOf(M) &&
                            TankListOf(M)->IndexOf(this) >= 0)
    M->Redraw();
  Invalidate();
}

void TMavaTank::WeightGroupDestroyed(TMavaWeightGroup* Group) {
  // Only the pointer is dropped. RemoveItem is not called, so the list of a group that is being
  // taken down is not changed under it.
  if (FWeightGroup == Group) FWeightGroup = nullptr;
}

void TMavaTank::DeleteWithGroup(TMavaWeightGroup* Group) {
  // The group is forgotten first; the SetWeightGroup(nullptr) inside Delete then finds nothing to
  // leave and does not call back into the group.
  WeightGroupDestroyed(Group);
  Delete();
}

// A non-buoyant tank counts with the project's water density. The stored Density is not
// overwritten, so it applies again once the flag is off.
double TMavaTank::GetDensity() {
  if (NonBuoyant)
    if (TTavren* M = Model(); M && M->ProjectSettings) return M->ProjectSettings->WaterDensity();
  return Density;
}

double TMavaTank::GetWeightFull() {
  TTavren* M = Model();
  if (!M || !M->ProjectUnits) return GetVolume() * GetDensity();
  return M->ProjectUnits->WeightFromVolume(GetVolume(), GetDensity(), 1.0);
}

std::string TMavaTank::GetDisplayName() {
  const std::string nameText = GetNameText();
  std::string result = nameText;
  const std::string shortName = Trimmed(ShortName), number = Trimmed(TankNumber);
  int mode = 0;
  if (TTavren* M = Model(); M && M->ProjectSettings) mode = M->ProjectSettings->TankNamingMode;
  // For a tank named Fuel with short name F1 and number 12, mode 1 gives F1, mode 2 gives Fuel -
  // F1, mode 3 gives 12, mode 4 gives 12 Fuel and mode 5 gives 12 - F1. A part that is blank after
  // trimming is skipped, so the full name remains when nothing else is filled in.
  switch (mode) {
    case 1:
      if (!shortName.empty()) result = shortName;
      break;
    case 2:
      if (!shortName.empty()) result += " - " + shortName;
      break;
    case 3:
      if (!number.empty()) result = number;
      break;
    case 4:
      if (!number.empty()) result = number + " " + result;
      break;
    case 5:
      if (!number.empty()) result = number;
      if (!shortName.empty()) result = result.empty() ? shortName : result + " - " + shortName;
      break;
    default: break;
  }
  return result.empty() ? nameText : result;
}

// While Quiet is set the model hears nothing, so code that sets it for a series of edits has to
// invalidate the results itself at the end.
void TMavaTank::Invalidate() {
  if (TTavren* M = Model(); M && !Quiet) M->InvalidateResults();
}

void TMavaTank::SetUsed(bool Value) {
  if (Value == Used) return;
  Used = Value;
  Invalidate();
  if (TTavren* M = Model()) M->SetFileChanged(true);
}

void TMavaTank::SetVisible(bool Value) {
  Visible = Value;
  MarkModified();
}

// Copies the table; the source stays with the caller. Null or a table without rows removes the
// tank's own table.
void TMavaTank::SetGrainMomentTable(const TMavaGrainMomentTable* Source) {
  if (Source && Source->RowCount() > 0) {
    if (!GrainMomentTable) GrainMomentTable = std::make_unique<TMavaGrainMomentTable>(this);
    // The caller may pass the tank's own table, and copying that onto itself is skipped.
    if (Source != GrainMomentTable.get()) GrainMomentTable->Assign(*Source);
    GrainMomentTable->Owner = this;
  } else {
    GrainMomentTable.reset();
  }
}

std::vector<double> TMavaTank::GetPermeabilities() const {
  std::vector<double> result;
  for (TMavaTankCompartment* c : Compartments()) result.push_back(c->Permeability);
  return result;
}

// Values are matched to compartments by position, in the order GetPermeabilities returns them.
// With three values and two compartments the third is ignored; with fewer values the remaining
// compartments keep theirs. Nothing is invalidated here.
void TMavaTank::SetPermeabilities(const std::vector<double>& Values) {
  for (std::size_t i = 0; i < Values.size() && i < static_cast<std::size_t>(CompartmentCount()); ++i)
    GetCompartment(static_cast<std::int32_t>(i))->Permeability = Values[i];
}

bool TMavaTank::CanConvert() {
  for (TMavaTankCompartment* c : Compartments())
    if (c->CanConvert()) return true;
  return false;
}

// Gives the side that all compartments share. A tank without compartments, or one with a port and
// a starboard part, counts as centre.
std::uint8_t TMavaTank::GetSide() {
  if (CompartmentCount() == 0) return MavaTanks::SideCentre;
  const std::uint8_t side = GetCompartment(0)->GetSide();
  for (TMavaTankCompartment* c : Compartments())
    if (c->GetSide() != side) return MavaTanks::SideCentre;
  return side;
}

std::string TMavaTank::GetNameText() { return Name.empty() ? Translate("Tank") : Name; }

// Takes the largest value per axis, so the result is a corner of the bounding box and need not be
// a point of the tank. Negative compartments count as well. The call builds any compartment that
// is not built yet.
T3DCoordinate TMavaTank::GetMax() {
  if (CompartmentCount() == 0) return {};
  T3DCoordinate r = GetCompartment(0)->GetMax();
  for (TMavaTankCompartment* c : Compartments()) {
    const T3DCoordinate p = c->GetMax();
    r = {std::max(r.X, p.X), std::max(r.Y, p.Y), std::max(r.Z, p.Z)};
  }
  return r;
}

T3DCoordinate TMavaTank::GetMin() {
  if (CompartmentCount() == 0) return {};
  T3DCoordinate r = GetCompartment(0)->GetMin();
  for (TMavaTankCompartment* c : Compartments()) {
    const T3DCoordinate p = c->GetMin();
    r = {std::min(r.X, p.X), std::min(r.Y, p.Y), std::min(r.Z, p.Z)};
  }
  return r;
}

// GetVolume, GetCenterOfGravity, GetPermeability and the contents routines: MavaTankContents.cpp.

void TMavaTank::SetSide(std::uint8_t Value) {
  if (Value == GetSide()) return;
  for (TMavaTankCompartment* c : Compartments()) c->SetSide(Value);
  Invalidate();
  MarkModified();
}

void TMavaTank::SetPermeability(double Value) {
  // Writing the field directly lets the load cases be invalidated once below and not once per
  // compartment. A value out of range is stored as given and limited when the compartment's
  // GetPermeability reads it.
  for (TMavaTankCompartment* c : Compartments()) c->Permeability = Value;
  if (TTavren* M = Model(); M && M->Loadcases) M->Loadcases->InvalidateAll();
  MarkModified();
}

void TMavaTank::CollectBoundaryPlanes(std::vector<T3DPlane>& Planes) {
  for (TMavaTankCompartment* c : Compartments()) c->CollectBoundaryPlanes(Planes);
}

void TMavaTank::Mirror() {
  for (auto& d : FDevices) d->Mirror();
  for (TMavaTankCompartment* c : Compartments()) c->Mirror();
  for (auto& o : FOverflows) o->Mirror();
  Invalidate();
}

void TMavaTank::ExportDXF(IMavaDXFMeshTarget& Layer) {
  for (TMavaTankCompartment* c : Compartments()) c->ExportDXF(Layer);
}

std::int32_t TMavaTank::ExportTriangles(TMavaFileBuffer& Buffer, const TMavaTransformationMatrix& Matrix) {
  std::int32_t n = 0;
  for (TMavaTankCompartment* c : Compartments()) n += c->ExportTriangles(Buffer, Matrix);
  return n;
}

// Hands the same box to each part in turn and does not reset it, so the caller has to give it
// starting values.
void TMavaTank::Extents(T3DCoordinate& Min, T3DCoordinate& Max) {
  for (TMavaTankCompartment* c : Compartments()) c->Extents(Min, Max);
  for (auto& o : FOverflows) o->Extents(Min, Max);
}

void TMavaTank::Scale(const T3DCoordinate& Factors) {
  for (TMavaTankCompartment* c : Compartments()) c->Scale(Factors);
  for (auto& o : FOverflows) o->Scale(Factors);
  for (auto& d : FDevices) d->Scale(Factors);
}

void TMavaTank::Move(const T3DCoordinate& Offset) {
  for (TMavaTankCompartment* c : Compartments()) c->Move(Offset);
  for (auto& o : FOverflows) o->Move(Offset);
  for (auto& d : FDevices) d->Move(Offset);
}

void TMavaTank::LoadBinary(TMavaFileBuffer& Source) {
  // Everything starts from the defaults, because a field that the file's version does not hold is
  // simply not read and keeps its default.
  Clear();
  Used = true;
  TMavaTankBase::LoadBinary(Source);
  const std::uint16_t v = Source.Version;
  Source.LoadString(ShortName);
  if (v >= Fv1033) Source.LoadString(TankNumber);
  if (v >= Fv512) {
    // Before Fv703 a tank had a single label, stored as plain text; from then on a byte gives the
    // count and the labels follow.
    if (v < Fv703) {
      std::string label;
      Source.LoadString(label);
      if (!label.empty()) Labels.push_back(label);
    } else {
      std::uint8_t n = 0;
      Source.LoadByte(n);
      for (int i = 0; i < n && !Source.ReadError; ++i) {
        std::string label;
        Source.LoadString(label);
        Labels.push_back(label);
      }
      if (v >= Fv717) {
        // From Fv717 the record has a further string without use here. It must be read all the
        // same, or each later field would come from the wrong place.
        std::string unused;
        Source.LoadString(unused);
      }
    }
  }
  std::int32_t colour = 0;
  Source.LoadInteger(colour);
  Color = static_cast<TColor>(colour);
  double stored = 1.0;
  Source.LoadDouble(stored);
  Density = stored;
  if (v <= Fv320) {
    // Old files keep the density in the project's unit.
    TTavren* M = Model();
    // The factor is what a density of 1.0 becomes in the project's unit. With a factor of 1000, a
    // stored 1025 becomes 1.025; a factor of zero would make the division meaningless and gives
    // 1.0 instead.
    const double conversion = M && M->ProjectUnits ? M->ProjectUnits->DensityToProject(1.0) : 1.0;
    Density = conversion == 0.0 ? 1.0 : stored / conversion;
  }
  if (v >= Fv914) {
    Source.LoadDouble(Values914[0]);
    Source.LoadDouble(Values914[1]);
  }
  Source.LoadDouble(UniformPermeability);
  std::int32_t group = -1;
  Source.LoadInteger(group);
  if (TTavren* M = Model(); M && group >= 0 && M->NumberOfWeightGroups() > 0) {
    // An index past the end falls back to the last group: 7 in a model with 3 groups becomes 2.
    // The model's weight groups therefore have to be loaded before its tanks.
    group = std::min(group, M->NumberOfWeightGroups() - 1);
    SetWeightGroup(M->WeightGroup(group));
  }
  if (v >= Fv443) {
    std::int32_t n = 0;
    Source.LoadInteger(n);
    if (Source.CheckCount(n, 4))
      for (std::int32_t i = 0; i < n && !Source.ReadError; ++i) {
        auto d = std::make_unique<TMavaSoundingDevice>(this);
        d->LoadBinary(Source);
        FDevices.push_back(std::move(d));
      }
  } else {
    // Older files hold exactly one device without a count. It is read in any case to keep the
    // position in the file, even if it is then thrown away.
    auto d = std::make_unique<TMavaSoundingDevice>(this);
    d->LoadBinary(Source);
    // A manual device without a path measures nothing.
    if (!d->Manual || !d->Points.empty()) FDevices.push_back(std::move(d));
  }
  // A file may mark no device of a kind as active, or several; the rule of one active device per
  // kind is restored here.
  NormalizeActiveSoundingDevices();
  Source.LoadBoolean(Visible);
  if (v >= Fv310) Source.LoadBoolean(Flag310);
  if (v >= Fv311) Source.LoadBoolean(NonBuoyant);
  if (v >= Fv312) {
    if (v <= Fv347) {
      // Files from Fv312 up to Fv347 carry a flag that is no longer kept; SaveBinary writes false
      // in its place.
      bool unused = false;
      Source.LoadBoolean(unused);
    }
    if (v >= Fv346) {
      std::int32_t n = 0;
      Source.LoadInteger(n);
      if (Source.CheckCount(n, 20))
        for (std::int32_t i = 0; i < n && !Source.ReadError; ++i) AddOverflow()->LoadBinary(Source);
      if (v >= Fv349) {
        Source.LoadBoolean(Used);
        if (v >= Fv412) {
          Source.LoadBoolean(Flag412);
          if (v >= Fv436) Source.LoadDouble(Value436);
        }
      }
    }
  }
  std::int32_t n = 0;
  Source.LoadInteger(n);
  if (Source.CheckCount(n, 4))
    for (std::int32_t i = 0; i < n && !Source.ReadError; ++i) {
      std::string keyword;
      // The compartment's SaveBinary writes this keyword, but its LoadBinary does not read it,
      // since the keyword is needed before the object can exist.
      Source.LoadString(keyword);
      const auto it = CompartmentClasses().find(keyword);
      if (it == CompartmentClasses().end() || !it->second) {
        // Records carry no length: nothing after an unknown one can be read.
        Source.FailRead();
        return;
      }
      std::unique_ptr<TMavaTankCompartment> c = it->second(GetOwner());
      // The compartment joins the tank before it is loaded, so that its Tank pointer is set while
      // it reads. From here on the tank owns it, also when the read fails halfway.
      TMavaTankCompartment* added = AddCompartment(std::move(c));
      added->LoadBinary(Source);
    }
  bool selected = false;
  Source.LoadBoolean(selected);
  SetSelected(selected);
  if (v >= Fv509) {
    bool has = false;
    Source.LoadBoolean(has);
    if (has) {
      GrainMomentTable = std::make_unique<TMavaGrainMomentTable>(this);
      GrainMomentTable->LoadBinary(Source);
    }
    if (v >= Fv612) {
      // Reset so that the answer for the previous table cannot carry over to this one.
      has = false;
      Source.LoadBoolean(has);
      if (has) {
        HopperVolumeTable = std::make_unique<TMavaHopperVolumeTable>(this);
        HopperVolumeTable->LoadBinary(Source);
      }
      if (v >= Fv807) {
        has = false;
        Source.LoadBoolean(has);
        if (has) {
          TankTables = std::make_unique<TMavaTankTables>();
          // The tables get their model before they are loaded.
          TankTables->Model = Model();
          TankTables->LoadBinary(Source);
        }
      }
    }
  }
}

// Writes the fields in the order in which LoadBinary reads them, under the same version tests; a
// change in one needs the same change in the other. Content that an older version has no room for
// is left out.
void TMavaTank::SaveBinary(TMavaFileBuffer& Destination) {
  TMavaTankBase::SaveBinary(Destination);
  const std::uint16_t v = Destination.Version;
  Destination.AddString(ShortName);
  if (v >= Fv1033) Destination.AddString(TankNumber);
  if (v >= Fv512) {
    if (v < Fv703) {
      // The older format has room for one label, so only the first is kept.
      Destination.AddString(Labels.empty() ? std::string() : Labels.front());
    } else {
      // The same limited number is used for the count and for the loop, so the count byte always
      // agrees with the strings after it.
      const std::size_t n = std::min(Labels.size(), kMaxLabels);
      Destination.AddByte(static_cast<std::uint8_t>(n));
      for (std::size_t i = 0; i < n; ++i) Destination.AddString(Labels[i]);
      if (v >= Fv717) Destination.AddString({});
    }
  }
  Destination.AddInteger(static_cast<std::int32_t>(Color));
  double stored = Density;
  if (v <= Fv320)
    if (TTavren* M = Model(); M && M->ProjectUnits) stored = M->ProjectUnits->DensityToProject(Density);
  Destination.AddDouble(stored);
  if (v >= Fv914) {
    Destination.AddDouble(Values914[0]);
    Destination.AddDouble(Values914[1]);
  }
  Destination.AddDouble(UniformPermeability);
  std::int32_t group = -1;
  if (v >= Fv314 && FWeightGroup) group = FWeightGroup->GetIndex();
  Destination.AddInteger(group);
  if (v >= Fv443) {
    Destination.AddInteger(SoundingDeviceCount());
    for (auto& d : FDevices) d->SaveBinary(Destination);
  } else if (TMavaSoundingDevice* d = FindSoundingDevice(0)) {
    d->SaveBinary(Destination);
  } else {
    // The older format expects a device record in any case, so a tank without one writes a new,
    // otherwise unused device to keep the reader in step.
    TMavaSoundingDevice temporary(this);
    temporary.SaveBinary(Destination);
  }
  Destination.AddBoolean(Visible);
  if (v >= Fv310) Destination.AddBoolean(Flag310);
  if (v >= Fv311) Destination.AddBoolean(NonBuoyant);
  if (v >= Fv312) {
    if (v <= Fv347) Destination.AddBoolean(false);
    if (v >= Fv346) {
      Destination.AddInteger(OverflowCount());
      for (auto& o : FOverflows) o->SaveBinary(Destination);
      if (v >= Fv349) {
        Destination.AddBoolean(Used);
        if (v >= Fv412) {
          Destination.AddBoolean(Flag412);
          if (v >= Fv436) Destination.AddDouble(Value436);
        }
      }
    }
  }
  std::int32_t n = 0;
  // Extruded compartments do not exist before Fv345. They are left out of the count by the same
  // test that leaves them out of the writing loop below, and the two tests have to stay alike.
  for (TMavaTankCompartment* c : Compartments())
    if (v >= Fv345 || !c->IsExtruded()) ++n;
  Destination.AddInteger(n);
  for (TMavaTankCompartment* c : Compartments())
    if (v >= Fv345 || !c->IsExtruded()) c->SaveBinary(Destination);
  Destination.AddBoolean(IsSelected());
  if (v >= Fv509) {
    // Each optional table is preceded by a flag that tells the reader whether one follows.
    Destination.AddBoolean(GrainMomentTable != nullptr);
    if (GrainMomentTable) GrainMomentTable->SaveBinary(Destination);
    if (v >= Fv612) {
      Destination.AddBoolean(HopperVolumeTable != nullptr);
      if (HopperVolumeTable) HopperVolumeTable->SaveBinary(Destination);
      if (v >= Fv807) {
        Destination.AddBoolean(TankTables != nullptr);
        if (TankTables) TankTables->SaveBinary(Destination);
      }
    }
  }
}

// --- TMavaTankCompartment -------------------------------------------------------------

TMavaTankCompartment::TMavaTankCompartment(TTavrenOwner* AOwner)
    : TMavaTankBase(AOwner), Mesh(TMavaPolyMesh::Create()) {}

TMavaTankCompartment::~TMavaTankCompartment() {
  // No skeleton plane may keep a compartment that is gone, however it went.
  if (TTavren* M = Model(); M && M->Skeleton) M->Skeleton->RemoveCompartment(this);
}

// The text that identifies the class in files: the class name without its leading T, in capitals.
// Renaming a compartment class changes it, and existing files would then no longer match.
std::string TMavaTankCompartment::ClassKeyword() const {
  std::string k = ClassName();
  if (!k.empty() && k.front() == 'T') k.erase(0, 1);
  for (char& ch : k) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return k;
}

void TMavaTankCompartment::Delete() {
  // The tank's volume and the model's results no longer hold.
  if (TTavren* M = Model()) M->InvalidateResults();
  if (TTavren* M = Model(); M && M->Skeleton) M->Skeleton->RemoveCompartment(this);
  TTavrenBase::Delete();
}

// Sets FBuilt directly and not through SetBuilt, so clearing gives no new body stamp and does not
// invalidate the model's results here.
void TMavaTankCompartment::Clear() {
  Kind = 0;
  FBuilt = false;
  CenterOfGravity = {};
  Volume = 0.0;
  NotClosed = false;
  Negative = false;
  Side = MavaTanks::SideCentre;
  TrimByHull = true;
  HasHullFaces = false;
  Min = Max = {};
  Layers.Clear();
  MarkedPoints.Clear();
  UseAllLayers = true;
  HasMarkedPoints = false;
  Permeability = 0.98;
  Mesh->Clear();
  TMavaTankBase::Clear();
}

void TMavaTankCompartment::Assign(const TTavrenBase& Source) {
  auto* s = dynamic_cast<const TMavaTankCompartment*>(&Source);
  if (!s || s == this) return;
  TMavaTankBase::Assign(Source);
  // Must come before Volume and CenterOfGravity are copied, because dropping a built body sets
  // both to zero.
  SetBuilt(false);
  // The raw value, without building the source: the copy is not built and
  // builds its own body when asked (a conversion copies many pieces whose
  // bodies it does not need).
  Volume = s->Volume;
  Kind = s->Kind;
  Permeability = s->Permeability;
  Negative = s->Negative;
  Side = s->Side;
  CenterOfGravity = s->CenterOfGravity;
  TrimByHull = s->TrimByHull;
  Layers.Clear();
  // The layers themselves belong to the model; only the references are copied.
  for (TMavaSubdivisionLayer* l : s->Layers) Layers.Add(l);
  UseAllLayers = s->UseAllLayers;
  // Only the flag is taken over, as the marked points belong to the source's own mesh.
  HasMarkedPoints = s->HasMarkedPoints;
}

TColor TMavaTankCompartment::GetColor() {
  if (Tank && Tank->IsSelected()) return TTavrenBase::GetColor();
  const TColor c = Tank ? Tank->GetColor() : TColor(0);
  return Negative ? MutedColor(c) : c;
}

// The entry point for lazy building: whatever reads the body, its extents or its volume calls this
// first. It does not promise a closed body; NotClosed tells about that.
void TMavaTankCompartment::EnsureBuilt() {
  if (!FBuilt) Rebuild();
}

T3DCoordinate TMavaTankCompartment::GetCenterOfGravity() {
  EnsureBuilt();
  return CenterOfGravity;
}

T3DCoordinate TMavaTankCompartment::GetMax() {
  EnsureBuilt();
  return Max;
}

T3DCoordinate TMavaTankCompartment::GetMin() {
  EnsureBuilt();
  return Min;
}

// Limits the stored value when it is read, since loading and the tank's setters write the field
// unchecked. A stored 1.2 counts as 1.03.
double TMavaTankCompartment::GetPermeability() { return std::clamp(Permeability, 0.0, 1.03); }

// Volume holds the body's volume before permeability: 100 with a permeability of 0.98 gives 98.
// The Negative flag is not applied, so a caller adding up a tank has to subtract negative
// compartments itself.
double TMavaTankCompartment::GetVolume() {
  EnsureBuilt();
  return GetPermeability() * Volume;
}

std::string TMavaTankCompartment::GetNameText() {
  if (!Name.empty()) return Name;
  std::string word;
  if (IsExtruded())
    word = Translate("Extr.");
  else if (Kind == MavaTanks::KindSimpleBox)
    word = Translate("Simple");
  else if (Kind == MavaTanks::KindAdvancedBox)
    word = Translate("Adv.");
  else
    word = Translate("Unknown");
  return word + " " + Translate("compartment");
}

void TMavaTankCompartment::Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) {
  EnsureBuilt();
  if (NotClosed && Mesh->NumberOfFaces() == 0) return;
  Mesh->Extents(BoxMin, BoxMax);
}

void TMavaTankCompartment::SetPermeability(double Value) {
  Value = std::clamp(Value, 0.0, 1.03);
  // Changes of up to 0.0001 are ignored: going from 0.95 to 0.95005 keeps the old value and leaves
  // the load cases valid.
  if (std::fabs(Value - Permeability) <= 1e-4) return;
  Permeability = Value;
  if (TTavren* M = Model(); M && M->Loadcases) M->Loadcases->InvalidateAll();
  if (TTavren* M = Model()) M->SetFileChanged(true);
}

void TMavaTankCompartment::StoreSide(std::uint8_t Value) {
  if (FBuilt) SetBuilt(false);
  Side = Value;
  // The skeleton is told after Side has been stored, so that it finds the new side when it looks
  // at the compartment.
  if (TTavren* M = Model(); M && M->Skeleton) M->Skeleton->CompartmentChanged(this);
}

void TMavaTankCompartment::BoundaryTextChanged(const std::string& OldText, const std::string& NewText,
                                               std::uint32_t PlaneKinds) {
  TTavren* M = Model();
  if (!M || !M->Skeleton) return;
  // Moves the compartment from the plane named by the old text to the one named by the new text; a
  // text that names no plane is passed over. Removing comes first: if both texts name the same
  // plane, the opposite order would leave the compartment off it.
  if (TMavaSkeletonPlane* Old = M->Skeleton->FindPlaneByName(OldText, PlaneKinds)) Old->RemoveCompartment(this);
  if (TMavaSkeletonPlane* New = M->Skeleton->FindPlaneByName(NewText, PlaneKinds)) New->AddCompartment(this);
}

bool TMavaTankCompartment::SkeletonBoundaries(std::vector<TMavaSkeletonBoundary>& Boundaries, bool Drawing) {
  Boundaries.clear();
  if (Drawing) {
    // The scope object lives only until the closing brace, so it covers the build and not the
    // collecting of planes below.
    const MavaTanks::TDrawingScope Scope;
    EnsureBuilt();
  } else {
    EnsureBuilt();
  }
  if (!Mesh || Mesh->NumberOfFaces() == 0) return false;
  SkeletonBoundaryPlanes(Boundaries);
  return true;
}

void TMavaTankCompartment::SkeletonBoundaryPlanes(std::vector<TMavaSkeletonBoundary>& Boundaries) {
  std::vector<T3DPlane> Planes;
  CollectBoundaryPlanes(Planes);
  for (const T3DPlane& P : Planes) Boundaries.push_back({P, false});
}

std::int32_t TMavaTankCompartment::SkeletonDepthOffset() {
  // Gives the positive compartments of a tank that also has negative ones an offset different from
  // theirs, -2 against -1. All others get -1.
  return !Negative && Tank && Tank->HasNegativeCompartment() ? -2 : -1;
}

TMavaCompartmentControlPoint* TMavaTankCompartment::GetControlPoint(std::int32_t Index) const {
  if (Index < 0 || Index >= ControlPointCount()) return nullptr;
  return ControlPoints[static_cast<std::size_t>(Index)].get();
}

void TMavaTankCompartment::CreateControlPoints() {
  // The points are made once, on first need; later calls keep the existing objects, and pointers
  // to them stay valid.
  if (!ControlPoints.empty()) return;
  for (std::int32_t k = 0; k < MavaControlPoints::Count; ++k)
    ControlPoints.push_back(std::make_unique<TMavaCompartmentControlPoint>(this, static_cast<std::uint8_t>(k)));
}

void TMavaTankCompartment::SetSide(std::uint8_t Value) {
  if (Value == Side) return;
  StoreSide(Value);
  // Needed although StoreSide may already have invalidated: for a compartment that was not built,
  // SetBuilt is not called there and the model would not hear of the new side.
  if (TTavren* M = Model(); M && Tank && !Tank->Quiet) M->InvalidateResults();
  if (TTavren* M = Model()) M->SetFileChanged(true);
}

void TMavaTankCompartment::SetKind(std::uint8_t Value) {
  if (Value == Kind) return;
  Kind = Value;
  SetBuilt(false);
  if (TTavren* M = Model()) M->SetFileChanged(true);
}

namespace {
// One counter serves all compartments, so no two stamps are equal within a run. A stamp that
// differs from one kept earlier shows that the body has been built or dropped since.
std::uint64_t NextBodyStamp() {
  static std::uint64_t Stamp = 0;
  return ++Stamp;
}
}  // namespace

void TMavaTankCompartment::SetBuilt(bool Value) {
  // Only a change of state does anything. SetBuilt(false) on a compartment that is already unbuilt
  // returns here and clears nothing, which is why Rebuild clears again.
  if (Value == FBuilt) return;
  FBuilt = Value;
  FBodyStamp = NextBodyStamp();
  if (Value) return;
  Volume = 0.0;
  CenterOfGravity = {};
  HasHullFaces = false;
  Min = Max = {};
  Mesh->Clear();
  // The marked points refer to points of the mesh, so they cannot outlast its clearing.
  MarkedPoints.Clear();
  NotClosed = false;
  if (TTavren* M = Model(); M && !(Tank && Tank->Quiet)) M->InvalidateResults();
}

// The base version only drops the old body; making a new one is up to an override. Volume and mesh
// are cleared again because SetBuilt(false) returns early for an unbuilt compartment, and a copy
// made by Assign is unbuilt yet carries the source's volume.
void TMavaTankCompartment::Rebuild() {
  SetBuilt(false);
  Volume = 0.0;
  Mesh->Clear();
}

// FinishGeometry and the body routines: MavaCompartmentBody.cpp.
void TMavaTankCompartment::MarkBuilt() {
  // Set directly, so that a new stamp is given out even if the body was already marked as built.
  FBuilt = true;
  FBodyStamp = NextBodyStamp();
}

void TMavaTankCompartment::Move(const T3DCoordinate& Offset) {
  (void)Offset;
  // Nothing is shifted here; the body is only dropped. A subclass that keeps its own dimensions
  // has to move them itself.
  SetBuilt(false);
}

void TMavaTankCompartment::Mirror() {
  // A centre compartment keeps its side.
  if (Side == MavaTanks::SidePort)
    SetSide(MavaTanks::SideStarboard);
  else if (Side == MavaTanks::SideStarboard)
    SetSide(MavaTanks::SidePort);
}

void TMavaTankCompartment::AddCharacteristicLevels(TFloatArray& Levels) {
  EnsureBuilt();
  const int n = Mesh->NumberOfPoints();
  if (Mesh->NumberOfFaces() == 0 || n == 0) return;
  // Finds the lowest and highest points and the outermost ones along X and Y, and adds the heights
  // of these six. The comparisons are strict, so the first of equal points wins. The heights are
  // neither sorted nor unique: a box from 0 to 2 gives only zeros and twos.
  int lowZ = 0, highZ = 0, minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 1; i < n; ++i) {
    const T3DCoordinate& p = Mesh->GetPoint(i)->Coordinate;
    if (p.Z < Mesh->GetPoint(lowZ)->Coordinate.Z) lowZ = i;
    if (p.Z > Mesh->GetPoint(highZ)->Coordinate.Z) highZ = i;
    if (p.X < Mesh->GetPoint(minX)->Coordinate.X) minX = i;
    if (p.Y < Mesh->GetPoint(minY)->Coordinate.Y) minY = i;
    if (p.X > Mesh->GetPoint(maxX)->Coordinate.X) maxX = i;
    if (p.Y > Mesh->GetPoint(maxY)->Coordinate.Y) maxY = i;
  }
  for (int i : {lowZ, highZ, minX, minY, maxX, maxY}) Levels.push_back(Mesh->GetPoint(i)->Coordinate.Z);
}

void TMavaTankCompartment::DeleteLayer(std::int32_t Index) {
  if (Index >= 0 && Index < Layers.Count()) Layers.Delete(Index);
}

void TMavaTankCompartment::AddLayer(TMavaSubdivisionLayer* Layer, bool Quiet) {
  if (!Layer || Layers.IndexOf(Layer) >= 0) return;
  Layers.Add(Layer);
  // Quiet adds the layer without marking the file or dropping the body, as loading requires.
  if (Quiet) return;
  if (TTavren* M = Model()) M->SetFileChanged(true);
  SetBuilt(false);
}

void TMavaTankCompartment::ExportDXF(IMavaDXFMeshTarget& Layer) {
  EnsureBuilt();
  if (Mesh->NumberOfFaces() == 0) return;
  TMavaDXF2000Entity* e = Layer.AddPolyFaceMesh(*Mesh);
  // Positive compartments keep the layer's colour.
  if (e && Negative) e->SetColor(GetColor());
}

std::int32_t TMavaTankCompartment::ExportTriangles(TMavaFileBuffer& Buffer, const TMavaTransformationMatrix& Matrix) {
  EnsureBuilt();
  return Mesh->SaveSTLTriangles(Buffer, Matrix);
}

void TMavaTankCompartment::SaveBinary(TMavaFileBuffer& Destination) {
  // This comes before everything else because the tank's LoadBinary needs it to choose the
  // factory.
  Destination.AddString(ClassKeyword());
  TMavaTankBase::SaveBinary(Destination);
  const bool marks = Destination.Version >= Fv346;
  Destination.AddFloat(Volume);
  Destination.AddCoordinate(CenterOfGravity);
  Destination.AddFloat(Permeability);
  Destination.AddByte(Negative ? 1 : 0);
  Destination.AddByte(Kind);
  Destination.AddByte(GetSide());
  Destination.AddBoolean(TrimByHull);
  // The body is written as it stands, without building it first. An unbuilt compartment is stored
  // with this flag false and is built on first use after loading.
  Destination.AddBoolean(FBuilt);
  if (marks) Destination.AddBoolean(HasMarkedPoints);
  Destination.AddBoolean(HasHullFaces);
  Destination.AddCoordinate(Min);
  Destination.AddCoordinate(Max);
  Destination.AddBoolean(UseAllLayers);
  TTavren* M = Model();
  // Layers are stored as positions in the model's layer list. One that the model does not list is
  // left out, so the count is taken from the indices found and not from Layers.
  std::vector<std::int32_t> layerIndices;
  for (TMavaSubdivisionLayer* l : Layers)
    if (M)
      for (std::int32_t i = 0; i < M->NumberOfLayers(); ++i)
        if (M->Layer(i) == l) {
          layerIndices.push_back(i);
          break;
        }
  Destination.AddInteger(static_cast<std::int32_t>(layerIndices.size()));
  for (std::int32_t i : layerIndices) Destination.AddInteger(i);
  Mesh->SaveBinary(Destination);
  if (marks && HasMarkedPoints) {
    // The mesh writer puts its points in creation order: index after it.
    Destination.AddInteger(MarkedPoints.Count());
    for (TMavaPolyMeshPoint* p : MarkedPoints) Destination.AddInteger(p ? p->GetIndex() : -1);
  }
}

void TMavaTankCompartment::LoadBinary(TMavaFileBuffer& Source) {
  // The owning tank is remembered and put back, so that the compartment stays attached whatever
  // Clear resets.
  TMavaTank* owner = Tank;
  Clear();
  Tank = owner;
  TMavaTankBase::LoadBinary(Source);
  const bool marks = Source.Version >= Fv346;
  Source.LoadFloat(Volume);
  Source.LoadCoordinate(CenterOfGravity);
  Source.LoadFloat(Permeability);
  std::uint8_t sign = 0, kind = 0, side = 0;
  Source.LoadByte(sign);
  Source.LoadByte(kind);
  Source.LoadByte(side);
  // Values a program never writes are taken as the defaults.
  Negative = sign != 0;
  Kind = kind <= MavaTanks::KindExtruded ? kind : MavaTanks::KindSimpleBox;
  Side = side <= MavaTanks::SideCentre ? side : MavaTanks::SideCentre;
  Source.LoadBoolean(TrimByHull);
  bool built = false;
  Source.LoadBoolean(built);
  if (marks) Source.LoadBoolean(HasMarkedPoints);
  Source.LoadBoolean(HasHullFaces);
  Source.LoadCoordinate(Min);
  Source.LoadCoordinate(Max);
  Source.LoadBoolean(UseAllLayers);
  std::int32_t n = 0;
  Source.LoadInteger(n);
  // A rejected count is treated as zero, so no indices are read.
  if (!Source.CheckCount(n, 4)) n = 0;
  TTavren* M = Model();
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t index = -1;
    Source.LoadInteger(index);
    // The index is read before it is tested, so one without a matching layer is dropped without
    // losing the position in the file.
    if (M && index >= 0 && index < M->NumberOfLayers()) AddLayer(M->Layer(index), true);
  }
  Mesh->LoadBinary(Source);
  if (marks && HasMarkedPoints) {
    std::int32_t count = 0;
    Source.LoadInteger(count);
    if (!Source.CheckCount(count, 4)) count = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      std::int32_t index = -1;
      Source.LoadInteger(index);
      // Entries that name no point of the mesh are dropped.
      if (TMavaPolyMeshPoint* p = Mesh->GetPoint(index)) MarkedPoints.Add(p);
    }
  }
  // Marked points from files before Fv524 are not relied on: the body counts as unbuilt and is
  // made anew when first needed.
  if (HasMarkedPoints && Source.Version < Fv524 && built) built = false;
  FBuilt = built;
  // NotClosed is not in the file and is worked out from the mesh. A built body needs more than two
  // faces and a closed surface; an unbuilt one is not judged until it is built.
  NotClosed = FBuilt && !(Mesh->NumberOfFaces() > 2 && Mesh->IsClosed());
  if (Source.ReadError) {
    // After a failed read the mesh may be incomplete, so the body counts as unbuilt and is not
    // reported as open.
    FBuilt = false;
    NotClosed = false;
  }
}

// Hands the device to the caller, or null if this tank does not have it. Its Owner still points to
// this tank until AddSoundingDeviceObject sets a new one. No other device is made active in its
// place; FindSoundingDevice then falls back to the last of the kind.
std::unique_ptr<TMavaSoundingDevice> TMavaTank::ExtractSoundingDevice(TMavaSoundingDevice* Device) {
  for (auto it = FDevices.begin(); it != FDevices.end(); ++it)
    if (it->get() == Device) {
      std::unique_ptr<TMavaSoundingDevice> result = std::move(*it);
      FDevices.erase(it);
      return result;
    }
  return nullptr;
}
