/*
 * Manages a weight group: its settings, its members and its removal from the model. Members are
 * not owned; FItems keeps the order they joined in and FMembers answers lookups, so both must
 * change together. Delete runs a program-wide list of steps, sorted by Order, that detach the
 * group from the rest of the model and delete its members, before the base class finishes the job.
 * The setters refuse a change that clashes with the current members and mark the model as changed
 * only when a value really changes. The binary record depends on the buffer's version.
 */
#include "model/MavaWeightGroup.h"

#include <algorithm>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {
// Cuts blanks and control characters from both ends. Without the unsigned cast, the bytes of
// non-ASCII letters could count as negative and be cut too.
std::string TrimControls(const std::string& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && (unsigned char)S[b] < 33) ++b;
  while (e > b && (unsigned char)S[e - 1] < 33) --e;
  return S.substr(b, e - b);
}
}  // namespace

TTavrenObjectList* TMavaWeightGroup::GetOwnerList() {
  TTavren* M = GetOwnerModel();
  return M ? &M->WeightGroups : nullptr;
}

void TMavaWeightGroup::MarkModified() {
  // The flag is set only when it is still clear, so repeated edits do not call SetFileChanged
  // again.
  if (TTavren* M = Model(); M && !M->GetFileChanged()) M->SetFileChanged(true);
}

void TMavaWeightGroup::SetColor(TColor Value) {
  if (Value == Color) return;
  Color = Value;
  MarkModified();
}

TMavaWeightGroup::~TMavaWeightGroup() {
  // Members forget the group; each may take itself out of the list meanwhile.
  const std::vector<IMavaWeightGroupMember*> Members = FItems;
  // Both containers are empty before the members are told, so a RemoveItem call from one of them
  // finds nothing and returns, while the loop runs on the copy.
  FItems.clear();
  FMembers.clear();
  for (IMavaWeightGroupMember* Member : Members) Member->WeightGroupDestroyed(this);
}

bool TMavaWeightGroup::HasItem(const IMavaWeightGroupMember* Item) const {
  return FMembers.contains(Item);
}

void TMavaWeightGroup::AddItem(IMavaWeightGroupMember* Item) {
  // The set's insert reports a duplicate, so a member added twice is still listed once.
  if (Item && FMembers.insert(Item).second) FItems.push_back(Item);
}

void TMavaWeightGroup::RemoveItem(const IMavaWeightGroupMember* Item) {
  // Leaving here for a stranger guarantees that the search below finds an entry; erasing at end()
  // would be undefined.
  if (FMembers.erase(Item) == 0) return;
  // Members are listed once (AddItem); the list keeps the order they joined in.
  FItems.erase(std::find(FItems.begin(), FItems.end(), Item));
}

namespace {

std::vector<TMavaWeightGroupDeleteStep>& Steps() {
  using namespace MavaWeightGroupSteps;
  // The entries must stand in ascending Order, because AddWeightGroupDeleteStep finds its place by
  // binary search.
  static std::vector<TMavaWeightGroupDeleteStep> List = {
      {LoadCaseItems, "loading-condition items", [](TTavren& M, TMavaWeightGroup& G) { M.Loadcases->RemoveItemsOfWeightGroup(&G); }},
      {Tanks, "tanks", [](TTavren& M, TMavaWeightGroup& G) { M.TankList->DeleteTanksOfGroup(&G); }},
      {MoveableObjects, "moveable objects",
       [](TTavren& M, TMavaWeightGroup& G) { M.Loadcases->ForgetWeightGroupOfMoveableObjects(&G); }},
      {LightshipFilters, "light-ship filters",
       [](TTavren& M, TMavaWeightGroup& G) { M.Loadcases->DropWeightGroupFromLightshipFilters(&G); }},
      {GeneralCargo, "general-cargo arrangement",
       [](TTavren& M, TMavaWeightGroup& G) { M.Loadcases->ForgetGeneralCargoWeightGroup(&G); }},
      {OilOutflow, "oil outflow", [](TTavren& M, TMavaWeightGroup& G) { M.ProbOilOutflow->RemoveWeightGroup(&G); }},
      {Members, "members", [](TTavren&, TMavaWeightGroup& G) { G.DeleteMembers(); }},
      {Booklet, "stability booklet", [](TTavren& M, TMavaWeightGroup& G) { M.StabilityBook->NotifyRemoved(&G); }},
  };
  return List;
}

}  // namespace

const std::vector<TMavaWeightGroupDeleteStep>& WeightGroupDeleteSteps() { return Steps(); }

void AddWeightGroupDeleteStep(TMavaWeightGroupDeleteStep Step) {
  auto& List = Steps();
  // A new step goes behind those of equal Order: with 10, 20, 20, 30 present, another 20 lands
  // just before the 30.
  const auto At = std::upper_bound(List.begin(), List.end(), Step.Order,
                                   [](std::int32_t Order, const TMavaWeightGroupDeleteStep& S) { return Order < S.Order; });
  List.insert(At, std::move(Step));
}

void RemoveWeightGroupDeleteStep(const std::string& Name) {
  // Removes each step of that name, built-in ones included.
  std::erase_if(Steps(), [&](const TMavaWeightGroupDeleteStep& S) { return S.Name == Name; });
}

void TMavaWeightGroup::DeleteMembers() {
  // From the last to the first; a member may take others with it.
  while (!FItems.empty()) {
    IMavaWeightGroupMember* Member = FItems.back();
    const TMavaWeightGroupMemberKind Kind = Member->WeightGroupMemberKind();
    if (Kind == TMavaWeightGroupMemberKind::Other)
      MessageDlg(Translate("Unknown object type in TMavaWeightGroup.Delete"), mtError, mbOK);
    // An object of no known kind still forgets the group: it must not keep
    // a group that is about to be freed.
    if (Kind == TMavaWeightGroupMemberKind::Other)
      Member->WeightGroupDestroyed(this);
    else
      Member->DeleteWithGroup(this);
    // Takes the member out if its own deletion has not done so, which makes the list shorter in
    // each round and lets the loop end. Only the address is compared, as the object may be gone by
    // now.
    RemoveItem(Member);
  }
}

void TMavaWeightGroup::Delete() {
  // The loop walks the shared list itself, so a step must not add or remove steps while it runs.
  // Without a model the steps are skipped.
  if (TTavren* M = Model())
    for (const TMavaWeightGroupDeleteStep& Step : WeightGroupDeleteSteps())
      if (Step.Run) Step.Run(*M, *this);
  TTavrenBase::Delete();
}

IMavaWeightGroupMember* TMavaWeightGroup::GetItem(std::int32_t Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<std::size_t>(Index)] : nullptr;
}

std::int32_t TMavaWeightGroup::CountOf(TMavaWeightGroupMemberKind Kind) const {
  std::int32_t n = 0;
  for (IMavaWeightGroupMember* Member : FItems)
    if (Member->WeightGroupMemberKind() == Kind) ++n;
  return n;
}

bool TMavaWeightGroup::IncludeInLegend() const {
  // Only tanks can bring the group into the legend; other kinds are passed over whatever
  // CountsInLegend says.
  for (IMavaWeightGroupMember* Member : FItems)
    if (Member->WeightGroupMemberKind() == TMavaWeightGroupMemberKind::Tank && Member->CountsInLegend()) return true;
  return false;
}

// Light ship and load cases exclude each other, so switching this on clears IncludeInLoadcases.
// Switching it off does not set that flag again, which leaves a group that is in neither.
void TMavaWeightGroup::SetPartOfLightShip(bool Value) {
  if (Value == PartOfLightShip) return;
  if (Value) {
    if (TankCount() > 0) {
      MessageDlg(Translate("This weight group contains tanks!"), mtError, mbOK);
      return;
    }
    if (LoadCaseItemCount() > 0) {
      MessageDlg(Translate("This group is already used in loading conditions!"), mtError, mbOK);
      return;
    }
    PartOfLightShip = true;
    IncludeInLoadcases = false;
  } else {
    PartOfLightShip = false;
    // The light-ship filters may refer only to light-ship groups, so the group leaves them
    // together with the flag.
    if (TTavren* M = Model()) M->Loadcases->DropWeightGroupFromLightshipFilters(this);
  }
  MarkModified();
}

void TMavaWeightGroup::SetIncludeInLoadcases(bool Value) {
  if (Value == IncludeInLoadcases) return;
  if (Value) {
    // A light-ship group may switch over only while it has no weight items; it then loses its
    // light-ship flag below.
    if (PartOfLightShip && WeightItemCount() > 0) {
      MessageDlg(Translate("Not allowed!"), mtError, mbOK);
      return;
    }
    IncludeInLoadcases = true;
    PartOfLightShip = false;
  } else {
    // Load cases that still use the group block switching it off, and the flag stays as it was.
    if (LoadCaseItemCount() > 0) {
      MessageDlg(Translate("This group is already used in loading conditions!"), mtError, mbOK);
      return;
    }
    IncludeInLoadcases = false;
  }
  MarkModified();
}

std::string WeightGroupKindName(std::int32_t Kind) {
  // The position is the code stored in the file, so entries must not be reordered: 0 is Lightship,
  // 10 is Water ballast.
  static const char* const Names[] = {"Lightship", "Crew and effects", "Stores", "Miscellaneous",
                                      "Liquids",   "Fuel oil",         "Cargo",  "Deck cargo",
                                      "Fresh water", "Drinking water", "Water ballast"};
  return Kind >= 0 && Kind <= 10 ? Translate(Names[Kind]) : std::string();
}

void TMavaWeightGroup::SetDescription(const std::string& Value) {
  // Trimming comes before the comparison, so adding blanks around the same text does not mark the
  // model as changed.
  const std::string Text = TrimControls(Value);
  if (Text == FDescription) return;
  FDescription = Text;
  MarkModified();
}

// Writes the fields directly, so nothing is marked as modified, and leaves the members alone.
// LoadBinary takes these values for fields an older file lacks.
void TMavaWeightGroup::Clear() {
  Color = RandomPastelColor();
  FDescription.clear();
  PartOfLightShip = false;
  IncludeInLoadcases = true;
  HopperFlag = true;
  Flag198 = Flag212 = false;
  Kind = 3;
  Role = 0;
  for (double& f : Factors) f = 0.95;
  FSCThreshold = 0.0;
  ExtraValues[0] = ExtraValues[1] = 0.0;
}

void TMavaWeightGroup::Assign(const TTavrenBase& Source) {
  TTavrenBase::Assign(Source);
  // The cast is unchecked: Source must be a weight group. Members are not copied.
  const auto& S = static_cast<const TMavaWeightGroup&>(Source);
  Color = S.Color;
  FDescription = S.FDescription;
  PartOfLightShip = S.PartOfLightShip;
  IncludeInLoadcases = S.IncludeInLoadcases;
  Kind = S.Kind;
  Role = S.Role;
  for (int i = 0; i < 4; ++i) Factors[i] = S.Factors[i];
  FSCThreshold = S.FSCThreshold;
  ExtraValues[0] = S.ExtraValues[0];
  ExtraValues[1] = S.ExtraValues[1];
}

void TMavaWeightGroup::SaveBinary(TMavaFileBuffer& B) {
  const std::uint16_t v = B.Version;
  if (v >= Fv447)
    B.AddWideString(FDescription);
  else
    B.AddString(FDescription);
  B.AddInteger((std::int32_t)Color);
  B.AddBoolean(PartOfLightShip);
  if (v >= Fv320) B.AddBoolean(IncludeInLoadcases);
  if (v >= Fv321) {
    // Older versions get the nearest code they know: before Fv332 Drinking water (9) is written as
    // Fresh water (8), before Fv348 Water ballast (10) as Liquids (4). The group in memory keeps
    // its own code.
    std::int32_t k = Kind;
    if (v < Fv332 && k == 9) k = 8;
    if (v < Fv348 && k == 10) k = 4;
    B.AddInteger(k);
  }
  if (v >= Fv332) {
    B.AddFloat(Factors[0]);
    if (v >= Fv800)
      for (int i = 1; i < 4; ++i) B.AddFloat(Factors[i]);
  }
  if (v >= Fv323) B.AddInteger(Role);
  // A constant that keeps the place of this field in the record; LoadBinary reads past it.
  if (v >= Fv333) B.AddBoolean(true);
  if (v >= Fv351) B.AddBoolean(HopperFlag);
  if (v >= Fv628) B.AddBoolean(Flag198);
  if (v >= Fv706) B.AddBoolean(Flag212);
  if (v >= Fv1340) {
    B.AddFloat(FSCThreshold);
    B.AddFloat(ExtraValues[0]);
    B.AddFloat(ExtraValues[1]);
  }
}

void TMavaWeightGroup::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  const std::uint16_t v = B.Version;
  if (v >= Fv447)
    B.LoadWideString(FDescription);
  else
    B.LoadString(FDescription);
  std::int32_t c = 0;
  B.LoadInteger(c);
  Color = (TColor)c;
  B.LoadBoolean(PartOfLightShip);
  // Files before Fv320 do not store this flag, so it is taken as the opposite of the light-ship
  // flag; later files overwrite it below.
  IncludeInLoadcases = !PartOfLightShip;
  HopperFlag = true;
  if (v >= Fv320) B.LoadBoolean(IncludeInLoadcases);
  if (v >= Fv321) {
    // Read into a local first, so that a damaged code leaves Kind at the 3 set by Clear.
    std::int32_t k = 0;
    B.LoadInteger(k);
    // Codes outside 0..10 are damage, not a kind of group.
    if (k < 0 || k > 10)
      B.FailRead();
    else
      Kind = k;
  }
  if (v >= Fv332) {
    B.LoadFloat(Factors[0]);
    // Files from Fv332 up to Fv800 hold one factor, which then applies to all four: a stored 0.9
    // gives 0.9 four times.
    if (v >= Fv800)
      for (int i = 1; i < 4; ++i) B.LoadFloat(Factors[i]);
    else
      Factors[1] = Factors[2] = Factors[3] = Factors[0];
  }
  if (v >= Fv323) {
    std::int32_t r = 0;
    B.LoadInteger(r);
    // Roles run from 0 to 2; for other values Role stays 0.
    if (r < 0 || r > 2)
      B.FailRead();
    else
      Role = r;
  }
  if (v >= Fv333) {
    bool Ignored;
    B.LoadBoolean(Ignored);
  }
  if (v >= Fv351) {
    // The value has to be read to reach the next field, but HopperFlag is true after loading
    // whatever was stored.
    bool Stored;
    B.LoadBoolean(Stored);
    HopperFlag = true;
  }
  if (v >= Fv628) B.LoadBoolean(Flag198);
  if (v >= Fv706) B.LoadBoolean(Flag212);
  if (v >= Fv1340) {
    B.LoadFloat(FSCThreshold);
    B.LoadFloat(ExtraValues[0]);
    B.LoadFloat(ExtraValues[1]);
  }
  // A file may carry both flags; light ship wins, which restores the rule the setters keep.
  if (PartOfLightShip && IncludeInLoadcases) IncludeInLoadcases = false;
}
