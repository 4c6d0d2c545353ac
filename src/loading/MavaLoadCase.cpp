/*
 * Holds a ship's loading conditions and the weights in them. A condition owns its items, and an
 * item's kind decides whether its weight, centre and limits come from its own fields or from a
 * linked tank, weight-list entry, crane or lightship filter. The filter sums the lightship from
 * weight-list entries and, given a condition, from that condition's placed parts and cranes. A
 * change to an item reaches the condition through Invalidate, and SetCalculated(false) then drops
 * the solution, the item results, heel and trim before it notifies the list. Templates, weight
 * groups and the drawing's selection are tied by plain pointers, so these links have to be cut
 * before the objects they point to are destroyed.
 */
#include "loading/MavaLoadCase.h"

#include <algorithm>
#include <cmath>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaAFrame.h"
#include "loading/MavaContainer.h"
#include "loading/MavaCrane.h"
#include "loading/MavaGeneralCargoObject.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaPlacedItemGeometry.h"
#include "model/MavaCriterionSectionRecord.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {
// Strips bytes below 33, that is control characters and the space, from both ends; inner spaces
// stay. The cast to unsigned char matters where char is signed: a byte of a multi-byte character
// would otherwise be negative and be cut off as a control character.
std::string TrimControls(const std::string& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) < 33) --e;
  // For a text of blanks alone b has run up to e, so the length is 0 and the result is empty.
  return S.substr(b, e - b);
}
}  // namespace

// Decides whether an item's FTank counts: Tank() returns the link for these kinds alone.
// ikLegacyTank is not among them.
bool IsTankKind(std::uint8_t Kind) {
  return Kind == ikTankLiquid || Kind == ikTankSolid || Kind == ikGrainTrimmed || Kind == ikOpenToTheSea ||
         Kind == ikSolidSpoil || Kind == ikSlidingCargo;
}

// An item open to the sea has a tank but weighs nothing, so its centre and limits are not read
// from the upright results as they are for the other tank kinds.
bool HasTankResults(std::uint8_t Kind) { return IsTankKind(Kind) && Kind != ikOpenToTheSea; }

// --- settings ------------------------------------------------------------------

void TMavaLoadcaseSettings::Clear() {
  Density = 1.0;
  UseDensity = false;
  KeptFlag1 = true;
  KeptValue1 = 1;
  KeptFlag2 = true;
  RecalculateOverflowTanks = 0;
  KeptValue2 = 0;
  Wave.Clear();
  AverageCrestTrough = false;
}

void TMavaLoadcaseSettings::Assign(const TMavaLoadcaseSettings& Source) {
  Density = Source.Density;
  UseDensity = Source.UseDensity;
  KeptFlag1 = Source.KeptFlag1;
  KeptValue1 = Source.KeptValue1;
  KeptFlag2 = Source.KeptFlag2;
  RecalculateOverflowTanks = Source.RecalculateOverflowTanks;
  KeptValue2 = Source.KeptValue2;
  Wave.Assign(Source.Wave);
  AverageCrestTrough = Source.AverageCrestTrough;
}

// --- light-ship filters ----------------------------------------------------------

void TMavaLightshipFilter::Clear() {
  // Owner is left alone, so the filter still belongs to its list and can go on finding the model's
  // groups.
  Name = "Lightship";
  UseAllLightshipGroups = true;
  Groups.clear();
}

// Drops the group from the stored list. While every lightship group is admitted, the stored list
// is just a leftover copy: it is emptied so that no pointer to the group stays behind, and the
// conditions are invalidated regardless, since the admitted groups are then read from the model.
void TMavaLightshipFilter::RemoveGroup(const TMavaWeightGroup* Group) {
  bool Changed = false;
  if (UseAllLightshipGroups) {
    Groups.clear();
    Changed = true;
  } else {
    const auto Before = Groups.size();
    // Comparing the sizes tells whether the group was in the list at all; if not, the conditions
    // keep their results.
    std::erase(Groups, Group);
    Changed = Groups.size() != Before;
  }
  if (Changed && Owner) Owner->InvalidateAll();
}

namespace {
void MarkFilterModel(const TMavaLoadCaseList* List) {
  // Asks before setting, so SetFileChanged is called for the first change and not again while the
  // flag stands.
  if (TTavren* M = List ? List->OwnerShip() : nullptr; M && !M->GetFileChanged()) M->SetFileChanged(true);
}

// One contribution to a light-ship sum: the first sets the limits, later
// ones widen them; 1e-5 or less counts not at all.
struct TMavaWeightAccumulator {
  TMavaWeightSum Sum;
  // Holds weight times coordinate until Result divides by the total. Weights of 100 at X 10 and 50
  // at X 40 give 1000 + 2000 = 3000, and 3000 / 150 puts the centre at X 20.
  T3DCoordinate Moment;
  bool Any = false;
  void Add(double W, const T3DCoordinate& G, double Aft, double Fwd) {
    // The magnitude is tested, so a negative weight is taken in as a deduction. Skipping tiny
    // weights also keeps their positions from widening the limits.
    if (std::fabs(W) <= 1e-5) return;
    Sum.Weight += W;
    Moment.X += W * G.X;
    Moment.Y += W * G.Y;
    Moment.Z += W * G.Z;
    if (!Any) {
      Sum.AftLimit = Aft;
      Sum.ForwardLimit = Fwd;
      Any = true;
    } else {
      Sum.AftLimit = std::min(Sum.AftLimit, Aft);
      Sum.ForwardLimit = std::max(Sum.ForwardLimit, Fwd);
    }
  }
  TMavaWeightSum Result() {
    // Weights that cancel to exactly zero have no centre; it then keeps its initial value instead
    // of being divided by zero.
    if (Sum.Weight != 0.0) Sum.Centre = T3DCoordinate{Moment.X / Sum.Weight, Moment.Y / Sum.Weight, Moment.Z / Sum.Weight};
    return Sum;
  }
};

// What a collected condition item gives the lightship: a crane the working
// weights of its state (none: the stowed gear is the weight list's), a placed part with
// a ballast index the lightship part of its position, any other item its
// own weight.
double LightshipPartOf(const TMavaLoadCaseItem& I) {
  // The zero makes TMavaWeightAccumulator::Add skip the crane, so its position does not touch the
  // limits either.
  if (I.Kind() == ikCrane || I.Kind() == ikAFrame) return 0.0;
  return I.IsPlaced() ? PlacedLightshipWeight(I) : I.GetWeight();
}
}  // namespace

void TMavaLightshipFilter::SetName(const std::string& Value) {
  const std::string T = TrimControls(Value);
  // Compares after trimming, so a name that differs just in surrounding blanks neither changes
  // anything nor marks the model.
  if (T == Name) return;
  Name = T;
  MarkFilterModel(Owner);
}

void TMavaLightshipFilter::SetUseAllLightshipGroups(bool Value) {
  if (Value == UseAllLightshipGroups) return;
  // Switching off starts from every lightship group of the model.
  Groups = AdmittedGroups();
  // The flag must change between the two AdmittedGroups calls, because that method reads it.
  // Switching off needs the call made while the flag is still true; switching on needs the second
  // one, since the first merely returned the stored list.
  UseAllLightshipGroups = Value;
  if (Value) Groups = AdmittedGroups();
  MarkFilterModel(Owner);
}

void TMavaLightshipFilter::AddGroup(TMavaWeightGroup* Group) {
  // The stored list takes no additions while every lightship group is admitted, and it never
  // receives a null or a duplicate here.
  if (UseAllLightshipGroups || !Group || std::find(Groups.begin(), Groups.end(), Group) != Groups.end()) return;
  Groups.push_back(Group);
}

// With the flag set, the groups are read from the model on each call, so a group that later gains
// or loses PartOfLightShip is followed at once. Without it the stored list is returned as it is,
// with no look at PartOfLightShip.
std::vector<TMavaWeightGroup*> TMavaLightshipFilter::AdmittedGroups() const {
  if (!UseAllLightshipGroups) return Groups;
  std::vector<TMavaWeightGroup*> Result;
  if (TTavren* M = Owner ? Owner->OwnerShip() : nullptr)
    for (std::int32_t i = 0; i < M->NumberOfWeightGroups(); ++i)
      if (TMavaWeightGroup* G = M->WeightGroup(i); G && G->PartOfLightShip) Result.push_back(G);
  return Result;
}

std::vector<TMavaWeightItem*> TMavaLightshipFilter::CollectEntries() const {
  std::vector<TMavaWeightGroup*> Admitted = AdmittedGroups();
  // Sorted by pointer value purely for the binary search below. This is a local copy, so the
  // filter's own order stays; the result follows the order of the weight list.
  std::sort(Admitted.begin(), Admitted.end());
  std::vector<TMavaWeightItem*> Result;
  if (!Owner) return Result;
  for (std::int32_t i = 0; i < Owner->WeightItemCount(); ++i) {
    TMavaWeightItem* E = Owner->WeightItem(i);
    // Both tests are needed: an entry can lie in an admitted group and still not be lightship
    // itself.
    if (E->IsLightship() && std::binary_search(Admitted.begin(), Admitted.end(), E->WeightGroup())) Result.push_back(E);
  }
  return Result;
}

// Picks the items of a condition that add to its lightship. For a placed part the flag of its
// owner's weight group decides, not this filter's group list; a crane or A-frame counts while its
// CraneMode is 0. Without a condition the result is empty.
std::vector<TMavaLoadCaseItem*> TMavaLightshipFilter::CollectItems(const TMavaLoadCase* Condition) const {
  std::vector<TMavaLoadCaseItem*> Result;
  if (!Condition) return Result;
  for (std::int32_t i = 0; i < Condition->ItemCount(); ++i) {
    TMavaLoadCaseItem* I = Condition->Item(i);
    if (I->IsPlaced()) {
      const TMavaWeightGroup* G = I->Position->Owner ? I->Position->Owner->WeightGroup : nullptr;
      if (G && G->PartOfLightShip) Result.push_back(I);
    } else if ((I->Kind() == ikCrane || I->Kind() == ikAFrame) && I->CraneProperties.CraneMode == 0) {
      Result.push_back(I);
    }
  }
  return Result;
}

// Two uses share this sum. With a condition, the weight-list entries and that condition's own
// items count, and the two flags have no effect. Without one, the flags add the list's moveable
// objects and its cranes in stowed position.
TMavaWeightSum TMavaLightshipFilter::GetWeight(const TMavaLoadCase* Condition, bool IncludeMoveable,
                                               bool IncludeCranes) const {
  TMavaWeightAccumulator A;
  for (const TMavaWeightItem* E : CollectEntries()) A.Add(E->Weight, E->CentreOfGravity, E->AftLimit, E->ForwardLimit);
  for (const TMavaLoadCaseItem* I : CollectItems(Condition))
    A.Add(LightshipPartOf(*I), I->GetCentreOfGravity(), I->GetAftLimit(), I->GetForwardLimit());
  if (!Condition && Owner) {
    if (IncludeMoveable)
      for (int i = 0; i < Owner->MoveableObjectCount(); ++i) {
        const TMavaMoveableObjectList* O = Owner->MoveableObject(i);
        if (O->WeightGroup && O->WeightGroup->PartOfLightShip)
          A.Add(O->TotalWeight(), O->CentreOfGravity(), O->MinimumCoordinate(), O->MaximumCoordinate());
      }
    if (IncludeCranes)
      for (int i = 0; i < Owner->Cranes.Count(); ++i) {
        const TMavaLoadCrane* Source = Owner->Cranes.Crane(i);
        if (!Source || Source->OwnWeightInLoadCases) continue;
        // A copy without owner is stowed: the query leaves the crane as the
        // user set it, and marks nothing modified.
        std::unique_ptr<TMavaLoadCrane> C = TMavaLoadCrane::Create(nullptr);
        C->Assign(*Source);
        C->MoveToStowage(-1);
        // W and M gather the crane's separate weights and their moments; the boom is added
        // afterwards. Boom weight 20 at X 50 with weights of 30 and a moment of 1200 gives a total
        // of 50 and a centre at X (1200 + 1000) / 50 = 44.
        double W = 0.0;
        T3DCoordinate M;
        for (int k = 0; k < static_cast<int>(C->Weights.size()); ++k) {
          const TMavaCraneWeight R = C->WeightInShip(k);
          W += R.Weight;
          M.X += R.Weight * R.CenterOfGravity.X;
          M.Y += R.Weight * R.CenterOfGravity.Y;
          M.Z += R.Weight * R.CenterOfGravity.Z;
        }
        const T3DCoordinate Boom = C->BoomCentre();
        double Total = C->BoomWeight;
        T3DCoordinate G = Boom;
        // Without separate weights worth counting, the boom's own weight and centre stand. When
        // boom and weights cancel out, the division is avoided here and the crane is skipped just
        // below.
        if (std::fabs(W) > 1e-4) {
          Total += W;
          if (std::fabs(Total) > 1e-4)
            G = T3DCoordinate{(M.X + C->BoomWeight * Boom.X) / Total, (M.Y + C->BoomWeight * Boom.Y) / Total,
                              (M.Z + C->BoomWeight * Boom.Z) / Total};
        }
        if (std::fabs(Total) <= 1e-4) continue;
        // The limits come from the pedestal, half its length to either side of the crane's
        // position, and not from the reach of the boom. At X 60 with a length of 3 they are 58.5
        // and 61.5.
        const double X = C->CurrentPosition().X;
        A.Add(Total, G, X - C->PedestalLength / 2.0, X + C->PedestalLength / 2.0);
      }
  }
  return A.Result();
}

// Adds the lightship's moments of inertia about axes through P, treating an entry or item as a
// point mass at its centre. It uses the same entries and items as GetWeight with a condition, so
// both describe the same ship. Sums is added to, not reset, so the caller can go on accumulating.
void TMavaLightshipFilter::AddInertia(const TMavaLoadCase* Condition, const T3DCoordinate& P,
                                      TMavaInertiaSums& Sums) const {
  auto Add = [&](double W, const T3DCoordinate& C) {
    const double dx = C.X - P.X, dy = C.Y - P.Y, dz = C.Z - P.Z;
    Sums.Weight += W;
    // The squared distance from an axis uses the two other coordinates. A weight of 10 lying 3 off
    // in Y and 4 off in Z adds 10 * (9 + 16) = 250 about X.
    Sums.Inertia.X += W * (dy * dy + dz * dz);
    Sums.Inertia.Y += W * (dx * dx + dz * dz);
    Sums.Inertia.Z += W * (dx * dx + dy * dy);
  };
  for (const TMavaWeightItem* E : CollectEntries()) Add(E->Weight, E->CentreOfGravity);
  for (const TMavaLoadCaseItem* I : CollectItems(Condition)) Add(LightshipPartOf(*I), I->GetCentreOfGravity());
}

// --- items -------------------------------------------------------------------------

TMavaLoadCaseItem::~TMavaLoadCaseItem() {
  // The group holds a plain pointer to the item, so the item must leave it before its memory goes.
  if (FWeightGroup) FWeightGroup->RemoveItem(this);
}

void TMavaLoadCaseItem::Clear() {
  // Leaves the group first, while the pointer is still known. Nothing here marks the model or
  // invalidates the condition; that is up to the caller.
  if (FWeightGroup) FWeightGroup->RemoveItem(this);
  FWeightGroup = nullptr;
  TemplateItem = nullptr;
  Name.clear();
  CentreOfGravity = T3DCoordinate{};
  Weight = FreeSurfaceMoment = 0.0;
  Density = 1.0;
  FKind = ikPointLoad;
  FillingMode = 0;
  FillingValue = 0.0;
  FreeSurfaceMode = 0;
  UprightResults.fill(0.0);
  Results.fill(0.0);
  FResultsValid = false;
  CraneProperties = TMavaCraneProperties{};
  AftLimit = ForwardLimit = 0.0;
  TankInvalid = false;
  FTank = nullptr;
  FFilter = nullptr;
  FCrane = nullptr;
  FWeightItem = nullptr;
  PlacementItem = false;
  Position = nullptr;
  Preset = nullptr;
  BallastIndex = 255;
  PlacementOffset = PlacementAngles = T3DCoordinate{};
  LegacyIndex = -1;
}

// Copies the item into one that may belong to another condition; Owner is not changed.
// KeepTemplate leaves the present template link in place, otherwise the copy follows the same
// template item as the source.
void TMavaLoadCaseItem::Assign(const TMavaLoadCaseItem& S, bool KeepTemplate) {
  if (!KeepTemplate) TemplateItem = S.TemplateItem;
  Name = S.Name;
  CentreOfGravity = S.CentreOfGravity;
  Weight = S.Weight;
  FreeSurfaceMoment = S.FreeSurfaceMoment;
  Density = S.Density;
  FKind = S.FKind;
  FillingMode = S.FillingMode;
  FillingValue = S.FillingValue;
  FTank = S.FTank;
  FFilter = S.FFilter;
  FCrane = S.FCrane;
  FWeightItem = S.FWeightItem;
  Results = S.Results;
  FResultsValid = S.FResultsValid;
  UprightResults = S.UprightResults;
  CraneProperties = S.CraneProperties;
  // The cargo on the hook belongs to the source's condition: the copy
  // carries this condition's object of the same number, when both hold as
  // many, else none.
  {
    const auto* Carried = static_cast<const TMavaGeneralCargoObject*>(S.CraneProperties.Cargo);
    // The number is looked up in the source's condition and then used in this one, so this
    // condition's cargo has to be in place before its items are assigned. Cargo number 2 of 5 maps
    // to number 2 here if there are 5 here too.
    const std::int32_t k = S.Owner ? S.Owner->IndexOfCargoObject(Carried) : -1;
    CraneProperties.Cargo = k >= 0 && Owner && Owner->CargoObjectCount() == S.Owner->CargoObjectCount()
                                ? Owner->CargoObject(k)
                                : nullptr;
  }
  AftLimit = S.AftLimit;
  ForwardLimit = S.ForwardLimit;
  // Goes through the setter instead of copying the pointer, so the group's own list gains this
  // item and the old group's list loses it.
  SetWeightGroup(S.FWeightGroup);
  FreeSurfaceMode = S.FreeSurfaceMode;
  PlacementItem = S.PlacementItem;
  Position = S.Position;
  Preset = S.Preset;
  BallastIndex = S.BallastIndex;
  PlacementOffset = S.PlacementOffset;
  PlacementAngles = S.PlacementAngles;
}

// A stored link can outlast a change of kind, so this accessor and the three after it return it
// just when the kind fits. Code reading FTank, FFilter, FWeightItem or FCrane directly must check
// the kind itself.
TMavaTank* TMavaLoadCaseItem::Tank() const { return IsTankKind(FKind) ? FTank : nullptr; }

TMavaLightshipFilter* TMavaLoadCaseItem::LightshipFilter() const { return FKind == ikLightship ? FFilter : nullptr; }

TMavaWeightItem* TMavaLoadCaseItem::WeightItem() const { return FKind == ikWeightlist ? FWeightItem : nullptr; }

TMavaLoadCraneBase* TMavaLoadCaseItem::Crane() const {
  return FKind == ikCrane || FKind == ikAFrame ? FCrane : nullptr;
}

// Returns -1 without a crane or when the stored index no longer fits the crane's positions, so a
// result of 0 or more can be used as an index.
std::int32_t TMavaLoadCaseItem::CranePositionIndex() const {
  const TMavaLoadCraneBase* C = Crane();
  const std::int32_t i = CraneProperties.PositionIndex;
  return C && i >= 0 && i < C->PositionCount() ? i : -1;
}

void TMavaLoadCaseItem::MarkModified() {
  if (TTavren* M = Owner->Model(); M && !M->GetFileChanged()) M->SetFileChanged(true);
}

void TMavaLoadCaseItem::Invalidate() {
  // Does nothing for a condition that is not calculated. Callers that need heel and trim reset in
  // that case too must call ResetFloatingPosition themselves.
  if (Owner->Calculated()) Owner->SetCalculated(false);
}

// The full reset after a change in what the item weighs. The upright results are zeroed separately
// because SetResultsValid leaves them standing, and the floating position is reset explicitly
// because Invalidate skips an uncalculated condition.
void TMavaLoadCaseItem::CommonChange() {
  SetResultsValid(false);
  ResetCraneState(false);
  UprightResults.fill(0.0);
  MarkModified();
  Owner->ResetFloatingPosition();
  Invalidate();
}

void TMavaLoadCaseItem::SetLinkedObject(TMavaTank* Value) {
  // A pointer left over from another kind does not count as the same tank; then the link is made
  // anew and the kind is corrected.
  if (Value == FTank && IsTankKind(FKind)) return;
  FTank = Value;
  FFilter = nullptr;
  FWeightItem = nullptr;
  if (Value) {
    // An item that is already some tank kind, grain for example, keeps it; any other kind becomes
    // a liquid tank. The density starts from the tank's and can be changed per item afterwards.
    if (!IsTankKind(FKind)) FKind = ikTankLiquid;
    Density = Value->GetDensity();
  }
  SetResultsValid(false);
  MarkModified();
  Invalidate();
}

void TMavaLoadCaseItem::SetLinkedObject(TMavaLoadCraneBase* Value) {
  // Compares with Crane(), which is null for other kinds, so a leftover FCrane does not block the
  // link. Passing null to an item that is no crane ends here as well.
  if (Value == Crane()) return;
  FCrane = Value;
  FTank = nullptr;
  FFilter = nullptr;
  FWeightItem = nullptr;
  if (Value) {
    // The A-frame is recognised by its actual class. With a null value the kind stays as it was,
    // and HasInvalidTank then reports the item as gear that is missing.
    FKind = dynamic_cast<TMavaLoadAFrame*>(Value) ? ikAFrame : ikCrane;
    CraneProperties.HookDrop = 2.0;
  }
  SetResultsValid(false);
  MarkModified();
  Invalidate();
}

void TMavaLoadCaseItem::SetLightshipFilter(TMavaLightshipFilter* Value) {
  // The kind is tested too, because LightshipFilter() also returns null for other kinds: a null
  // filter given to a point load must still turn it into a lightship item.
  if (Value == LightshipFilter() && FKind == ikLightship) return;
  FFilter = Value;
  FTank = nullptr;
  FWeightItem = nullptr;
  FKind = ikLightship;
  MarkModified();
  Owner->ResetFloatingPosition();
  Owner->SetCalculated(false);
}

void TMavaLoadCaseItem::SetLinkedObject(TMavaWeightItem* Value) {
  if (Value == WeightItem() && FKind == ikWeightlist) return;
  FWeightItem = Value;
  FTank = nullptr;
  FFilter = nullptr;
  FCrane = nullptr;
  FKind = ikWeightlist;
  // A weight of its own starts from the entry's.
  if (Value) Weight = Value->Weight;
  // Joins the entry's group without marking the model, as MarkModified follows anyway. A null
  // entry takes the item out of its group.
  JoinWeightGroup(Value ? Value->WeightGroup() : nullptr);
  SetResultsValid(false);
  MarkModified();
  Owner->ResetFloatingPosition();
  Invalidate();
}

// Copies what the entry supplied into the item's own fields and then cuts the link. The order
// matters: once the kind is ikPointLoad the getters read the item's fields alone.
void TMavaLoadCaseItem::TurnIntoPointLoad() {
  const TMavaWeightItem* E = WeightItem();
  if (!E) return;
  Name = E->Name;
  CentreOfGravity = E->CentreOfGravity;
  AftLimit = E->AftLimit;
  ForwardLimit = E->ForwardLimit;
  FreeSurfaceMoment = E->FreeSurfaceMoment;
  // With a weight per condition the item's own value is the one in force and must survive: entry
  // 50 and item 65 leaves a point load of 65. Otherwise the item's stored weight may be stale and
  // the entry's is taken.
  if (!E->HasOwnWeightPerCondition()) Weight = E->Weight;
  FKind = ikPointLoad;
  FWeightItem = nullptr;
  Invalidate();
}

std::string TMavaLoadCaseItem::GetName() const {
  switch (FKind) {
    case ikLightship:
      return FFilter ? FFilter->Name : std::string();
    case ikCrane:
    case ikAFrame:
      return FCrane ? FCrane->Name : std::string();
    case ikWeightlist:
      return FWeightItem ? FWeightItem->Name : std::string();
    default:
      if (IsTankKind(FKind)) return FTank ? FTank->GetDisplayName() : Translate("Invalid tank!");
      return Name;
  }
}

double TMavaLoadCaseItem::GetWeight() const {
  // Tested ahead of the tank kinds, to which this kind belongs, so that a stored weight never
  // counts.
  if (FKind == ikOpenToTheSea) return 0.0;
  // A tank holds no less than nothing: a negative weight (from a file or
  // a negative filling) counts as the empty tank its results show. Without
  // its tank (deleted, or not found in a file) the contents are not known.
  if (IsTankKind(FKind)) return TankInvalid || !FTank ? 0.0 : std::max(Weight, 0.0);
  switch (FKind) {
    case ikWeightlist:  // an item without entry weighs nothing
      if (!FWeightItem) return 0.0;
      return FWeightItem->HasOwnWeightPerCondition() ? Weight : FWeightItem->Weight;
    case ikLightship:
      // The filter is summed afresh on each call, with this item's condition and without the
      // list's moveable objects and cranes. Centre and limits are fetched the same way.
      return FFilter ? FFilter->GetWeight(Owner, false, false).Weight : 0.0;
    case ikCrane:
    case ikAFrame:
      return CraneProperties.CraneMode != 0 ? 0.0 : Weight + CraneProperties.HookValue;
    default:
      return Weight;
  }
}

// Tank items read three successive slots of the upright results, so after CommonChange has zeroed
// those the centre is the origin until they are filled again. A crane item whose crane is missing
// falls through to its own stored centre.
T3DCoordinate TMavaLoadCaseItem::GetCentreOfGravity() const {
  using namespace MavaItemResult;
  if (HasTankResults(FKind))
    return T3DCoordinate{UprightResults[Centre], UprightResults[Centre + 1], UprightResults[Centre + 2]};
  if (FKind == ikWeightlist) return FWeightItem ? FWeightItem->CentreOfGravity : T3DCoordinate{};
  if (FKind == ikLightship) return FFilter ? FFilter->GetWeight(Owner, false, false).Centre : T3DCoordinate{};
  if (Crane()) {
    // Where the load hangs at the item's settings.
    UpdateCraneState();
    return CraneWeightCentre(CraneProperties.Suspended);
  }
  return CentreOfGravity;
}

double TMavaLoadCaseItem::GetAftLimit() const {
  if (HasTankResults(FKind)) return UprightResults[MavaItemResult::AftEnd];
  if (FKind == ikWeightlist) return FWeightItem ? FWeightItem->AftLimit : 0.0;
  if (FKind == ikLightship) return FFilter ? FFilter->GetWeight(Owner, false, false).AftLimit : 0.0;
  return AftLimit;
}

double TMavaLoadCaseItem::GetForwardLimit() const {
  if (HasTankResults(FKind)) return UprightResults[MavaItemResult::ForwardEnd];
  if (FKind == ikWeightlist) return FWeightItem ? FWeightItem->ForwardLimit : 0.0;
  if (FKind == ikLightship) return FFilter ? FFilter->GetWeight(Owner, false, false).ForwardLimit : 0.0;
  return ForwardLimit;
}

// A tank item returns 0 here; its moment is kept in the upright results, from where SetKind takes
// it.
double TMavaLoadCaseItem::GetFreeSurfaceMoment() const {
  if (FKind == ikWeightlist) return FWeightItem ? FWeightItem->FreeSurfaceMoment : 0.0;
  return FKind == ikPointLoad ? FreeSurfaceMoment : 0.0;
}

double TMavaLoadCaseItem::GetFullWeight() const {
  TMavaTank* T = FTank;
  if (!T) return 0.0;
  // The tank's own density is the item's for this computation only.
  const double Kept = T->Density;
  T->Density = Density;
  const double Result = T->GetWeightFull();
  T->Density = Kept;
  return Result;
}

// Not a plain getter: a tank or weight-list item follows the group of its tank or entry, and a
// lightship item has none. If that group has changed since the last call, the item moves from the
// old group's list to the new one.
TMavaWeightGroup* TMavaLoadCaseItem::GetWeightGroup() {
  TMavaWeightGroup* G = FWeightGroup;
  if (FKind == ikLightship)
    G = nullptr;
  else if (IsTankKind(FKind) && FTank)
    G = FTank->GetWeightGroup();
  else if (FKind == ikWeightlist && FWeightItem)
    G = FWeightItem->WeightGroup();
  if (G != FWeightGroup) {
    if (FWeightGroup) FWeightGroup->RemoveItem(this);
    FWeightGroup = G;
    if (G) G->AddItem(this);
  }
  return FWeightGroup;
}

// TankInvalid records a failed calculation and is cleared together with the results. The checks
// after it look at the links themselves, so a missing tank or crane is reported even before
// anything was calculated.
bool TMavaLoadCaseItem::HasInvalidTank() const {
  const std::uint8_t K = FKind;
  bool Result = TankInvalid && (IsTankKind(K) || K == ikWeightlist || K == ikCrane);
  // Gear that could not be found (a damaged file) gives no weights: the
  // item is shown as invalid rather than weighed somewhere.
  if ((K == ikCrane || K == ikAFrame) && !FCrane) Result = true;
  // So is a tank item whose tank is gone: it says "Invalid tank!" and
  // weighs nothing, and the ship judged is not the ship loaded.
  if (IsTankKind(K) && !FTank) Result = true;
  // The tank's compartments are asked last, and just when nothing else has already made the item
  // invalid.
  if (!Result && FTank && (K == ikTankLiquid || K == ikTankSolid || K == ikGrainTrimmed || K == ikOpenToTheSea ||
                           K == ikSolidSpoil))
    Result = FTank->HasInvalidCompartment();
  return Result;
}

// True also for items that have no free surface to correct: other kinds, a missing tank or an
// invalid one. Otherwise the filling fraction must exceed the threshold and the mode must be 0, 1
// or 5. With 200 full, a weight of 197 is 0.985: above a threshold of 0.98, mode 0 suppresses it
// and mode 2 does not.
bool TMavaLoadCaseItem::FreeSurfaceSuppressed() const {
  if ((FKind != ikTankLiquid && FKind != ikSlidingCargo) || !FTank || TankInvalid) return true;
  // The lower bound keeps a tank of zero capacity from causing a division by zero.
  const double Full = std::max(GetFullWeight(), 1e-6);
  const double Filling = Weight / Full;
  return Filling > Owner->Owner->Options.TankFSCThreshold(FTank) &&
         (FreeSurfaceMode == 0 || FreeSurfaceMode == 1 || FreeSurfaceMode == 5);
}

bool TMavaLoadCaseItem::IsFixed() const {
  return TemplateItem || PlacementItem || Owner->Locked || (WeightItem() && FWeightItem->FixedInConditions);
}

// Keeps both sides in step: the old group's list loses the item and the new one's gains it. It
// does not mark the model, which is how it differs from SetWeightGroup.
void TMavaLoadCaseItem::JoinWeightGroup(TMavaWeightGroup* Group) {
  if (Group == FWeightGroup) return;
  if (FWeightGroup) FWeightGroup->RemoveItem(this);
  FWeightGroup = Group;
  if (Group) Group->AddItem(this);
}

void TMavaLoadCaseItem::SetWeightGroup(TMavaWeightGroup* Group) {
  if (Group == FWeightGroup) return;
  JoinWeightGroup(Group);
  MarkModified();
}

void TMavaLoadCaseItem::WeightGroupDestroyed(TMavaWeightGroup* Group) {
  // Clears the pointer without calling RemoveItem, as the group is already on its way out.
  if (FWeightGroup == Group) FWeightGroup = nullptr;
}

// Changes the kind and resets what belonged to the old one. Turning into a point load or crane
// load fixes the present values in the item, which has to happen while the old kind and its links
// still stand, because the getters depend on them.
void TMavaLoadCaseItem::SetKind(std::uint8_t K) {
  if (K == FKind) return;
  FillingMode = 0;
  FillingValue = 0.0;
  if (K == ikPointLoad || K == ikCraneLoad) {
    // The item keeps what it weighed as its own values.
    Name = GetName();
    // Weight, centre and limits are all read before the first is written back, so no getter sees a
    // half-converted item.
    const double W = GetWeight();
    const T3DCoordinate G = GetCentreOfGravity();
    const double Aft = GetAftLimit(), Fwd = GetForwardLimit();
    Weight = W;
    CentreOfGravity = G;
    AftLimit = Aft;
    ForwardLimit = Fwd;
    FreeSurfaceMoment = UprightResults[MavaItemResult::FreeSurfaceMoment];
  }
  // Going from one tank kind to another, say liquid to grain, keeps the tank. Any other change
  // drops the four links.
  if (!(IsTankKind(FKind) && IsTankKind(K))) {
    FTank = nullptr;
    FFilter = nullptr;
    FCrane = nullptr;
    FWeightItem = nullptr;
  }
  FKind = K;
  SetResultsValid(false);
  // Comes after the values were taken, since a crane's weight includes HookValue from these
  // properties.
  CraneProperties = TMavaCraneProperties{};
  Invalidate();
}

void TMavaLoadCaseItem::SetWeight(double X) {
  if (X == Weight || FKind == ikLightship || FKind == ikOpenToTheSea || FKind == ikLegacyTank) return;
  // With a full weight of 200, an input of 250 becomes 200 and -5 becomes 0. Without a tank the
  // full weight is 0, so the item ends up empty. FillingMode goes back to 0 because the weight is
  // now given directly.
  if (HasTankResults(FKind)) {
    // Between empty and full.
    X = std::max(std::min(X, GetFullWeight()), 0.0);
    FillingMode = 0;
    SetResultsValid(false);
  }
  // A weight-list item keeps a weight of its own only when its entry asks
  // for one.
  if (FKind != ikWeightlist || (FWeightItem && FWeightItem->HasOwnWeightPerCondition())) Weight = X;
  if (FKind == ikCrane || FKind == ikAFrame) ResetCraneState(false);
  CommonChange();
}

void TMavaLoadCaseItem::SetDensity(double X) {
  // Zero and negative densities are ignored and the old value stays. The weight is not adjusted,
  // though a later SetWeight is limited by a full weight at the new density.
  if (X == Density || X <= 0.0) return;
  Density = X;
  CommonChange();
}

void TMavaLoadCaseItem::SetFreeSurfaceMode(std::uint8_t M) {
  if (M == FreeSurfaceMode) return;
  FreeSurfaceMode = M;
  SetResultsValid(false);
  Invalidate();
}

void TMavaLoadCaseItem::SetAftLimit(double X) {
  // A tank's limits are results and cannot be set. Differences up to 1e-5 are ignored, so rounding
  // in an edited value does not discard a calculated condition.
  if (HasTankResults(FKind) || std::fabs(X - AftLimit) <= 1e-5) return;
  AftLimit = X;
  MarkModified();
  Owner->ResetFloatingPosition();
  Owner->SetCalculated(false);
}

void TMavaLoadCaseItem::SetForwardLimit(double X) {
  if (HasTankResults(FKind) || std::fabs(X - ForwardLimit) <= 1e-5) return;
  ForwardLimit = X;
  MarkModified();
  Owner->ResetFloatingPosition();
  Owner->SetCalculated(false);
}

void TMavaLoadCaseItem::SetPlacementItem(bool Value) {
  if (Value == PlacementItem) return;
  PlacementItem = Value;
  MarkModified();
}

// Turning results invalid also wipes them and the invalid-tank mark. The upright results stay, as
// the centre and limits of a tank item are read from them; CommonChange and ForgetTank zero them
// on their own.
void TMavaLoadCaseItem::SetResultsValid(bool Value) {
  FResultsValid = Value;
  if (!Value) {
    Results.fill(0.0);
    TankInvalid = false;
  }
}

void TMavaLoadCaseItem::ResetCraneState(bool Value) {
  CraneProperties.Calculated = Value ? 1 : 0;
  if (!Value) {
    // The working weights are emptied along with the flag, so nothing of the previous crane
    // settings can be read as current.
    ClearCraneWeights(CraneProperties.Working);
    TankInvalid = false;
  }
}

void TMavaLoadCaseItem::Scale(const T3DCoordinate& F) {
  // These three kinds carry their own coordinates. The other kinds are left alone, whether or not
  // they take their position from a linked object. The limits lie along X: limits 35 and 45 with a
  // factor of 1.1 become 38.5 and 49.5.
  if (FKind != ikPointLoad && FKind != ikGeneralCargo && FKind != ikCraneLoad) return;
  CentreOfGravity = T3DCoordinate{CentreOfGravity.X * F.X, CentreOfGravity.Y * F.Y, CentreOfGravity.Z * F.Z};
  AftLimit *= F.X;
  ForwardLimit *= F.X;
}

void TMavaLoadCaseItem::Move(const T3DCoordinate& D) {
  if (FKind != ikPointLoad && FKind != ikGeneralCargo && FKind != ikCraneLoad) return;
  CentreOfGravity = T3DCoordinate{CentreOfGravity.X + D.X, CentreOfGravity.Y + D.Y, CentreOfGravity.Z + D.Z};
  AftLimit += D.X;
  ForwardLimit += D.X;
}

void TMavaLoadCaseItem::ForgetTank(const TTavrenBase* Value) {
  // Compared through the base class, because the caller passes the tank as a base pointer.
  if (!FTank || static_cast<const TTavrenBase*>(FTank) != Value) return;
  FTank = nullptr;
  // The tank's contents and free surface go with it: nothing of them may
  // stay in the sums or the free-surface correction.
  SetResultsValid(false);
  UprightResults.fill(0.0);
}

// --- conditions ----------------------------------------------------------------------

TMavaLoadCase::TMavaLoadCase(TMavaLoadCaseList* AOwner)
    : Owner(AOwner), FHydrostaticCalc(std::make_unique<TMavaHydrostaticCalc>(AOwner->OwnerShip(), true)) {
  // Needs the hydrostatic calculation built in the initialiser list, since Clear ends in
  // SetCalculated(false), which sets its heel and trim and also notifies the owning list. The
  // owner must therefore not be null.
  Clear();
}

TMavaLoadCase::~TMavaLoadCase() {
  // Derived conditions and the template forget us; items leave their groups.
  DetachDerived();
  if (FTemplate) FTemplate->RemoveDerived(this);
  // The general cargo drawing lets go of an item of ours it had selected.
  TMava2DGeneralCargoArrangement& Drawing = Owner->GeneralCargoArrangement;
  for (const auto& I : FItems)
    if (Drawing.SelectedObject == I.get()) Drawing.SelectedObject = nullptr;
  FItems.clear();
  ClearCargo();
  // The model's outlines stop following a condition that goes.
  if (TTavren* M = Model(); M && M->LoadicatorCondition == this) M->LoadicatorCondition = nullptr;
}

// Must run while this condition's items still exist: the test follows TemplateItem to its owner.
void TMavaLoadCase::DetachDerived() {
  // A derived condition whose template's items go keeps its own items,
  // which no longer follow anything.
  for (TMavaLoadCase* D : FDerived) {
    if (D->FTemplate == this) D->FTemplate = nullptr;
    for (const auto& I : D->FItems)
      if (I->TemplateItem && I->TemplateItem->Owner == this) I->TemplateItem = nullptr;
  }
  FDerived.clear();
}

TTavren* TMavaLoadCase::Model() const { return Owner ? Owner->OwnerShip() : nullptr; }

void TMavaLoadCase::MarkModified() {
  if (TTavren* M = Model(); M && !M->GetFileChanged()) M->SetFileChanged(true);
}

// Returns the condition to a new, empty state. The derived conditions and the drawing's selection
// are released before the items are destroyed, and SetCalculated(false) comes last, when no items
// are left to invalidate.
void TMavaLoadCase::Clear() {
  // Cleared (or made a copy of another), it is another condition: its
  // calculations start from nothing of this one's.
  FStarts = TMavaLoadCaseStarts{};
  FTemplate = nullptr;
  FName = "New loading condition";
  Description.clear();
  Settings.Clear();
  StoredFlag1 = false;
  FDefault = false;
  Locked = false;
  DetachDerived();
  TMava2DGeneralCargoArrangement& Drawing = Owner->GeneralCargoArrangement;
  for (const auto& I : FItems)
    if (Drawing.SelectedObject == I.get()) Drawing.SelectedObject = nullptr;
  ClearCargo();
  FItems.clear();
  Solution.Clear();
  FWindSilhouette = nullptr;
  StoredFlag2 = true;
  CriterionSections.clear();
  SetCalculated(false);
}

// Makes this condition a copy of S, which must be another object, as Clear empties this one first.
// Being default or locked is not copied, so the copy starts as neither.
void TMavaLoadCase::Assign(const TMavaLoadCase& S) {
  // Has to come before Clear, which sets FTemplate to null without telling the template.
  if (FTemplate) FTemplate->RemoveDerived(this);
  Clear();
  // If S was registered as derived from this condition, Clear has just cut that link, so the
  // condition cannot become its own template here.
  FTemplate = S.FTemplate;
  if (FTemplate) FTemplate->AddDerived(this);
  FName = S.FName;
  Description = S.Description;
  Settings.Assign(S.Settings);
  CriterionSections = S.CriterionSections;
  // The cargo goes first: assigning an item looks up the cargo on its hook by number among this
  // condition's objects.
  AssignCargo(S);
  for (const auto& Item : S.FItems) AddItem()->Assign(*Item, false);
  Solution = S.Solution;
  FWindSilhouette = S.FWindSilhouette;
  // The copied solution is dropped again if it was a calculated one, together with the results
  // copied with the items.
  if (Calculated()) SetCalculated(false);
}

void TMavaLoadCase::SetName(const std::string& Value) {
  const std::string Text = TrimControls(Value);
  if (Text == FName) return;
  FName = Text;
  MarkModified();
}

std::int32_t TMavaLoadCase::Index() const { return Owner->IndexOf(this); }

void TMavaLoadCase::SetDefault(bool Value) {
  // At most one condition in the list is the default, so the others are cleared first. Passing
  // false can leave the list without one.
  if (Value)
    for (std::int32_t i = 0; i < Owner->Count(); ++i) Owner->LoadCase(i)->FDefault = false;
  FDefault = Value;
  MarkModified();
}

// Links this condition to a template in the same list, or to none. Returns false, with nothing
// changed, if the link would close a circle or the template belongs to another list. The items'
// own template links are not touched here.
bool TMavaLoadCase::SetTemplate(TMavaLoadCase* Value) {
  if (Value == FTemplate) return true;
  // Walks up from the proposed template. If B follows A, then giving A the template B goes from B
  // to A, finds this condition and refuses; a condition proposed as its own template fails at the
  // first step.
  for (const TMavaLoadCase* T = Value; T; T = T->FTemplate)
    if (T == this) return false;
  if (Value && Value->Owner != Owner) return false;
  if (FTemplate) FTemplate->RemoveDerived(this);
  FTemplate = Value;
  if (Value) Value->AddDerived(this);
  MarkModified();
  return true;
}

// Counts the steps up to the topmost template: with C following B and B following A, C has depth 2
// and A has 0.
int TMavaLoadCase::TemplateDepth() const {
  int Depth = 0;
  // Bounded by the list's size, so a cycle (which the setter and the
  // reader refuse) could never hang the writer.
  for (const TMavaLoadCase* T = FTemplate; T && Depth <= Owner->Count(); T = T->FTemplate) ++Depth;
  return Depth;
}

TMavaLoadCase* TMavaLoadCase::DerivedCondition(std::int32_t Index) const {
  return Index >= 0 && Index < DerivedConditionCount() ? FDerived[static_cast<std::size_t>(Index)] : nullptr;
}

void TMavaLoadCase::AddDerived(TMavaLoadCase* Condition) {
  // A condition is entered once, however often it is added, so a walk over the derived conditions
  // does not meet it twice.
  if (Condition && std::find(FDerived.begin(), FDerived.end(), Condition) == FDerived.end())
    FDerived.push_back(Condition);
}

void TMavaLoadCase::RemoveDerived(const TMavaLoadCase* Condition) { std::erase(FDerived, Condition); }

TMavaLoadCaseItem* TMavaLoadCase::Item(std::int32_t Index) const {
  return Index >= 0 && Index < ItemCount() ? FItems[static_cast<std::size_t>(Index)].get() : nullptr;
}

std::int32_t TMavaLoadCase::IndexOfItem(const TMavaLoadCaseItem* I) const {
  for (std::size_t k = 0; k < FItems.size(); ++k)
    if (FItems[k].get() == I) return static_cast<std::int32_t>(k);
  return -1;
}

// Items are held by unique_ptr, so their addresses stay valid when the vector grows; template
// links, weight groups and the drawing rely on that. Neither the model nor the calculated state is
// touched.
TMavaLoadCaseItem* TMavaLoadCase::AddItem() {
  FItems.push_back(std::make_unique<TMavaLoadCaseItem>(this));
  return FItems.back().get();
}

TMavaLoadCaseItem* TMavaLoadCase::AddItemInGroup(TMavaWeightGroup* Group) {
  TMavaLoadCaseItem* I = AddItem();
  I->JoinWeightGroup(Group);
  MarkModified();
  return I;
}

// Removes an item after settling the items in derived conditions that follow it. Silent
// disconnects them without asking. A cancelled dialog returns false before anything has been
// changed.
bool TMavaLoadCase::RemoveItem(TMavaLoadCaseItem* I, bool Silent) {
  // Gathered into a list first, since deleting descendants changes the item vectors this search
  // runs over.
  std::vector<TMavaLoadCaseItem*> Descendants;
  for (TMavaLoadCase* D : FDerived)
    for (const auto& Other : D->FItems)
      if (Other->TemplateItem == I) Descendants.push_back(Other.get());
  if (!Descendants.empty()) {
    int Choice = 0;  // disconnect
    if (!Silent) {
      std::string Text = Translate("The current weight is part of a template. %s What would you like to do with the %s descendant(s)?");
      const std::size_t First = Text.find("%s");
      if (First != std::string::npos) Text.replace(First, 2, "\n");
      // Finds the second placeholder because the first has already been replaced by a line break.
      // A translation that lacks a placeholder is shown as it is.
      const std::size_t Second = Text.find("%s");
      if (Second != std::string::npos) Text.replace(Second, 2, std::to_string(Descendants.size()));
      Choice = ChoiceDlg(Text, mtConfirmation,
                         {Translate("Disconnect and keep descendants"), Translate("Delete descendants")});
      if (Choice < 0) return false;
    }
    if (Choice == 0) {
      for (TMavaLoadCaseItem* D : Descendants) D->TemplateItem = nullptr;
    } else {
      // The call is silent, so items further down that follow a deleted descendant are
      // disconnected, not deleted, and no second question appears.
      for (auto it = Descendants.rbegin(); it != Descendants.rend(); ++it) (*it)->Owner->RemoveItem(*it, true);
    }
  }
  const std::int32_t k = IndexOfItem(I);
  if (I->StoredWeightGroup()) I->JoinWeightGroup(nullptr);
  // The general cargo drawing lets go of an item it had selected.
  if (TMava2DGeneralCargoArrangement& Drawing = Owner->GeneralCargoArrangement; k >= 0 && Drawing.SelectedObject == I)
    Drawing.SelectedObject = nullptr;
  if (k >= 0) {
    FItems.erase(FItems.begin() + k);
    MarkModified();
    if (Calculated()) SetCalculated(false);
  }
  return true;
}

void TMavaLoadCase::RemoveItemsOfWeightGroup(const TTavrenBase* Group) {
  // Runs backwards because a removal shifts the later items down by one. GetWeightGroup is used so
  // that a tank or weight-list item is judged by the present group of its tank or entry.
  for (std::int32_t k = ItemCount() - 1; k >= 0; --k)
    if (TMavaLoadCaseItem* I = Item(k); I && static_cast<const TTavrenBase*>(I->GetWeightGroup()) == Group)
      RemoveItem(I, true);
}

void TMavaLoadCase::ScaleItems(const T3DCoordinate& Factors) {
  for (const auto& I : FItems) I->Scale(Factors);
  // Called even if the condition is not calculated, so the floating position is reset and the list
  // notified in any case.
  SetCalculated(false);
}

void TMavaLoadCase::MoveItems(const T3DCoordinate& Offset) {
  for (const auto& I : FItems) I->Move(Offset);
  SetCalculated(false);
}

// Several items may refer to the same tank, so all are released first and the condition is
// invalidated once at the end.
void TMavaLoadCase::ForgetTank(const TTavrenBase* Tank) {
  bool Changed = false;
  for (const auto& I : FItems)
    if (I->Tank() && static_cast<const TTavrenBase*>(I->Tank()) == Tank) {
      I->ForgetTank(Tank);
      Changed = true;
    }
  if (Changed) SetCalculated(false);
}

void TMavaLoadCase::ResetFloatingPosition() {
  FHydrostaticCalc->SetHeel(0.0);
  FHydrostaticCalc->SetTrim(0.0);
}

// True merely sets the flag. False is the central reset that changes end in: item results,
// solution, heel and trim, warnings and quick solution go, and the list is notified last so that
// it finds the state already cleared.
void TMavaLoadCase::SetCalculated(bool Value) {
  Solution.Calculated = Value;
  if (Value) return;
  Solution.EquilibriumFound = false;
  InvalidateItemResults(true);
  Solution.Clear();
  ResetFloatingPosition();
  Solution.Warnings = 0;
  if (FQuickSolution) FQuickSolution->Clear(false);
  Owner->NotifyChange(this, true);
}

// With All, the results of all tank items are dropped. Without it, just those selected below go
// and the rest can be reused.
void TMavaLoadCase::InvalidateItemResults(bool All) {
  for (const auto& I : FItems) {
    const std::uint8_t K = I->Kind();
    if (IsTankKind(K)) {
      TMavaTank* T = I->Tank();
      if (All) {
        I->SetResultsValid(false);
      } else if (T && T->HasOverflows()) {
        // For a tank with overflows, liquid, spoil and sliding cargo are always redone. The other
        // tank kinds, solid for example, follow the RecalculateOverflowTanks setting.
        if (Settings.RecalculateOverflowTanks || K == ikTankLiquid || K == ikSolidSpoil || K == ikSlidingCargo)
          I->SetResultsValid(false);
      } else if (K == ikTankLiquid) {
        const std::uint8_t M = I->FreeSurfaceMode;
        // A liquid tank without overflows keeps its results in modes 1, 2 and 5 and is
        // recalculated in the others.
        if (M != 1 && M != 2 && M != 5) I->SetResultsValid(false);
      }
    } else if (K == ikCrane) {
      I->ResetCraneState(false);
    }
  }
}

void TMavaLoadCase::SetWindSilhouette(TTavrenBase* Value) {
  // Compares the pointer alone: giving the same silhouette again does not invalidate, even if its
  // contents have changed.
  if (Value == FWindSilhouette) return;
  FWindSilhouette = Value;
  MarkModified();
  ResetFloatingPosition();
  SetCalculated(false);
}

void TMavaLoadCase::AddCriterionSection(IMavaCriterionSection* Section) {
  if (!Section || std::find(CriterionSections.begin(), CriterionSections.end(), Section) != CriterionSections.end())
    return;
  CriterionSections.push_back(Section);
  CriteriaChanged();
  MarkModified();
}

// The sections decide the criteria and the quick solution's least draft,
// which is kept also while the condition is not calculated.
void TMavaLoadCase::CriteriaChanged() {
  // SetCalculated(false) already clears the quick solution, so it is cleared separately just for
  // an uncalculated condition.
  if (Calculated())
    SetCalculated(false);
  else if (FQuickSolution)
    FQuickSolution->Clear(false);
}

void TMavaLoadCase::RemoveCriterionSection(IMavaCriterionSection* Section) {
  const auto Before = CriterionSections.size();
  std::erase(CriterionSections, Section);
  // An unchanged size means the section was not in use here, and the condition keeps its results.
  if (CriterionSections.size() == Before) return;
  CriteriaChanged();
  MarkModified();
}

// Builds the list anew from the placed items, in item order, so an index into it is not an item
// index. The entries carry pointers to the part and preset, and extents worked out at the time of
// the call.
std::vector<IMavaMoveableLoadCase::TPlacedItem> TMavaLoadCase::PlacedItems() const {
  std::vector<TPlacedItem> Result;
  for (const auto& I : FItems)
    if (I->IsPlaced()) {
      TPlacedItem P;
      P.Part = I->Position;
      P.Position = I->Preset;
      T3DCoordinate Centre;
      // The centre is a by-product of ItemExtents and is not used; P.Min and P.Max receive the
      // extents.
      ItemExtents(*I, Centre, P.Min, P.Max, false);
      P.ItemFlag = I->PlacementItem;
      Result.push_back(P);
    }
  return Result;
}

