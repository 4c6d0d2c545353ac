/*
 * Implements the object that owns a ship model's loading conditions together with the data they
 * share: filters, cranes, moveable objects, weight entries, drawings, options and display flags.
 * Lookups hand out plain pointers into the owned lists, so an object about to disappear must first
 * be dropped from the conditions and items that point to it; the Remove and Forget methods do that
 * part. An option setter stores its value, then goes through Changed to InvalidateAll, which
 * discards calculated results in each condition. The stream methods of options and display flags
 * write fields without names or lengths, so reader and writer must test the same versions in the
 * same order.
 */
#include "loading/MavaLoadCaseList.h"

#include <algorithm>
#include <numeric>

#include "criteria/MavaCriteriaSet.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaWindSilhouette.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"


// The model receives only the base type; LoadCaseListOf casts it back, so a different class
// returned here would break that unchecked cast.
std::unique_ptr<TMavaLoadCaseListBase> CreateLoadCaseList(TTavren* Owner) {
  return std::make_unique<TMavaLoadCaseList>(Owner);
}

TMavaLoadCaseList* LoadCaseListOf(const TTavren* Model) {
  // The model makes its list only through CreateLoadCaseList.
  return Model && Model->Loadcases ? static_cast<TMavaLoadCaseList*>(Model->Loadcases.get()) : nullptr;
}

// --- options ---------------------------------------------------------------------

void TMavaLoadCaseListOptions::Clear() {
  // Writes the fields directly instead of through the setters, because the constructor of the
  // options calls this while the owning list is still being built, before its conditions exist. No
  // invalidation follows, so a caller that clears a live list must deal with stale results itself.
  HeelAngles.Clear();
  HeelAngles.SetValues({0, 2, 5, 10, 15, 20, 30, 40, 50, 60});
  HeelAngles.UseRange = false;
  HeelAngles.Options = 3 | InputRangeOption::Limits;
  HeelAngles.MinValue = 0.0;
  HeelAngles.MaxValue = 180.0;
  IncludeShiftOfCOG = true;
  ShowStabilityLimits = false;
  FreeTrim = true;
  HydrostaticsHeel = 0;
  DefaultHeelingSide = phWorstSide;
  HopperStability = 1;
  HopperCalculations = 0;
  HopperLiquidDensity = 1.4;
  HopperSolidDensity = 2.0;
  ReportOptions.Init();
  FFSCThresholdValue = 0.98;
  FSCThreshold = ftAboveOrEqual98;
  IncludeMarkersInReport = false;
  KestrumShowProjectSettings = false;
  CalculateFSMEvenKeel = true;
}

void TMavaLoadCaseListOptions::Changed(bool Items) {
  // Results go first, for all conditions, and the model is marked modified last. The extra pass
  // over item results is needed only where the option alters what a tank item itself stores, which
  // the two threshold setters ask for with true.
  Owner->InvalidateAll();
  if (Items)
    for (std::int32_t i = 0; i < Owner->Count(); ++i) Owner->LoadCase(i)->InvalidateItemResults(true);
  if (TTavren* M = Owner->OwnerShip(); M && !M->GetFileChanged()) M->SetFileChanged(true);
}

void TMavaLoadCaseListOptions::SetIncludeShiftOfCOG(bool Value) {
  if (Value == IncludeShiftOfCOG) return;
  IncludeShiftOfCOG = Value;
  Changed(false);
}

void TMavaLoadCaseListOptions::SetHydrostaticsHeel(std::uint8_t Value) {
  if (Value == HydrostaticsHeel) return;
  HydrostaticsHeel = Value;
  Changed(false);
}

void TMavaLoadCaseListOptions::SetHopperStability(std::uint8_t Value) {
  if (Value == HopperStability) return;
  HopperStability = Value;
  Changed(false);
}

void TMavaLoadCaseListOptions::SetHopperCalculations(std::uint8_t Value) {
  if (Value == HopperCalculations) return;
  HopperCalculations = Value;
  Changed(false);
}

void TMavaLoadCaseListOptions::SetFSCThreshold(TMavaStabilityFSCThreshold Value) {
  if (Value == FSCThreshold) return;
  FSCThreshold = Value;
  Changed(true);
}

void TMavaLoadCaseListOptions::SetFSCThresholdValue(double Value) {
  // Clamping comes before the comparison, so setting 1.7 while 1.0 is stored counts as unchanged
  // and invalidates nothing.
  Value = std::clamp(Value, 0.0, 1.0);
  if (Value == FFSCThresholdValue) return;
  FFSCThresholdValue = Value;
  // Runs even when FSCThreshold is not ftCustom, although GetFSCThresholdValue then ignores the
  // stored number.
  Changed(true);
}

void TMavaLoadCaseListOptions::SetCalculateFSMEvenKeel(bool Value) {
  if (Value == CalculateFSMEvenKeel) return;
  CalculateFSMEvenKeel = Value;
  Changed(false);
}

double TMavaLoadCaseListOptions::GetFSCThresholdValue() const {
  // The two fixed settings sit just either side of 0.98: a filling of exactly 0.98 is below
  // 0.98009 but above 0.9799, so the pair can tell "above" from "at or above" despite rounding.
  switch (FSCThreshold) {
    case ftAbove98:
      return 0.98009;
    case ftAboveOrEqual98:
      return 0.9799;
    default:
      // The setter already clamps, but LoadFromStream stores the number as the file gives it, so
      // the range is enforced again on use.
      return std::clamp(FFSCThresholdValue, 0.0, 1.0);
  }
}

double TMavaLoadCaseListOptions::TankFSCThreshold(const TMavaTank* Tank) const {
  // The group's threshold is a percentage and the result a fraction: 95 gives 0.95. A group value
  // of 0, or up to 1e-4, means not set and falls through to the list's own threshold, as does a
  // missing tank or group.
  if (Tank && Tank->GetWeightGroup() && Tank->GetWeightGroup()->FSCThreshold > 1e-4)
    return Tank->GetWeightGroup()->FSCThreshold * 0.01;
  return GetFSCThresholdValue();
}

void TMavaLoadCaseListOptions::LoadFromStream(TMavaFileBuffer& B) {
  // Defaults first, since the record of an older version stops early and whatever it lacks must
  // keep its default.
  Clear();
  const std::uint16_t v = B.Version;
  // Reads an integer code and accepts only 0 to Max. Any other value marks the read as failed and
  // leaves the field at its default, so no out-of-range code is narrowed to a byte.
  auto LoadCode = [&](std::uint8_t& Field, std::int32_t Max) {
    std::int32_t i = 0;
    B.LoadInteger(i);
    if (i < 0 || i > Max)
      B.FailRead();
    else
      Field = static_cast<std::uint8_t>(i);
  };
  HeelAngles.LoadListLayout(B, v);
  B.LoadBoolean(IncludeShiftOfCOG);
  if (v >= Fv336) {
    // The value is not used, but it must be consumed or every later field would be read from the
    // wrong place. SaveToStream fills the same slot with false.
    bool Discarded = false;
    B.LoadBoolean(Discarded);
  }
  if (v >= Fv343) B.LoadBoolean(ShowStabilityLimits);
  if (v >= Fv347) {
    LoadCode(HopperStability, 1);
    if (v <= Fv402) {
      // Another slot read only to keep the position; the writer puts 1 here for these versions.
      std::int32_t Discarded = 0;
      B.LoadInteger(Discarded);
    }
  }
  LoadCode(HydrostaticsHeel, 2);
  if (v <= Fv418) {
    std::int32_t Discarded = 0;
    B.LoadInteger(Discarded);
  }
  // Each early return marks where the record of an older version ends. A field added later has to
  // be placed behind the existing ones with its own version test, in the writer as well.
  if (v < Fv419) return;
  B.LoadBoolean(FreeTrim);
  if (v < Fv425) return;
  std::int32_t Hopper = 0;
  B.LoadInteger(Hopper);
  // Unlike the codes read through LoadCode, an unexpected number is pulled into range instead of
  // failing the read: 7 becomes 1 and -3 becomes 0.
  HopperCalculations = Hopper > 1 ? 1 : (Hopper < 0 ? 0 : static_cast<std::uint8_t>(Hopper));
  // Fv438 itself still lacks the two densities, hence "<=" here where the neighbouring tests use
  // "<".
  if (v <= Fv438) return;
  B.LoadFloat(HopperLiquidDensity);
  B.LoadFloat(HopperSolidDensity);
  if (v < Fv603) return;
  ReportOptions.LoadBinary(B, v);
  if (v >= Fv632) {
    std::uint8_t Threshold = 0;
    B.LoadByte(Threshold);
    // Tested before the cast, so FSCThreshold can hold only one of its three named values after a
    // read.
    if (Threshold > ftCustom) {
      B.FailRead();
      return;
    }
    FSCThreshold = static_cast<TMavaStabilityFSCThreshold>(Threshold);
    if (v >= Fv1353) B.LoadFloat(FFSCThresholdValue);
  }
  if (v >= Fv633) B.LoadBoolean(IncludeMarkersInReport);
  if (v >= Fv1013) B.LoadBoolean(KestrumShowProjectSettings);
  if (v >= Fv1354) {
    std::uint8_t Side = 0;
    B.LoadByte(Side);
    // Files from 324 to 337 count 1 port, 2 starboard.
    if (v < Fv1501) Side = Side > 0 ? static_cast<std::uint8_t>(Side - 1) : 0;
    // Tested after the shift for older versions: there a 3 becomes 2, worst side, and passes,
    // while a 3 in a newer file is refused. A 0 in an older file stays 0, port.
    if (Side > phWorstSide) {
      B.FailRead();
      return;
    }
    DefaultHeelingSide = static_cast<TMavaPreferredHeel>(Side);
  }
  if (v >= Fv1640) B.LoadBoolean(CalculateFSMEvenKeel);
}

void TMavaLoadCaseListOptions::SaveToStream(TMavaFileBuffer& B) const {
  // The version in the buffer decides the layout, so the same options can be written for older
  // versions too. The tests below mirror those of LoadFromStream one for one, including the
  // constant values put in slots the reader discards.
  const std::uint16_t v = B.Version;
  HeelAngles.SaveListLayout(B, v);
  B.AddBoolean(IncludeShiftOfCOG);
  if (v >= Fv336) B.AddBoolean(false);
  if (v >= Fv343) B.AddBoolean(ShowStabilityLimits);
  if (v >= Fv347) {
    B.AddInteger(HopperStability);
    if (v <= Fv402) B.AddInteger(1);
  }
  B.AddInteger(HydrostaticsHeel);
  if (v <= Fv418) B.AddInteger(0);
  if (v < Fv419) return;
  B.AddBoolean(FreeTrim);
  if (v < Fv425) return;
  B.AddInteger(HopperCalculations);
  if (v <= Fv438) return;
  B.AddFloat(HopperLiquidDensity);
  B.AddFloat(HopperSolidDensity);
  if (v < Fv603) return;
  ReportOptions.SaveBinary(B, v);
  // For versions that lack the custom setting, a custom threshold of 0.95 goes out as
  // ftAboveOrEqual98 and the 0.95 itself is not written.
  if (v >= Fv632) {
    // Files before 323 know no custom threshold.
    B.AddByte(FSCThreshold == ftCustom && v < Fv1353 ? ftAboveOrEqual98 : FSCThreshold);
    if (v >= Fv1353) B.AddFloat(FFSCThresholdValue);
  }
  if (v >= Fv633) B.AddBoolean(IncludeMarkersInReport);
  if (v >= Fv1013) B.AddBoolean(KestrumShowProjectSettings);
  // Older versions get port as 1 and starboard as 2. Worst side is also written as 1 there, so it
  // comes back as port; from Fv1501 the enum value is stored unchanged.
  if (v >= Fv1354) {
    if (v < Fv1501)
      B.AddByte(DefaultHeelingSide == phStarboard ? 2 : 1);
    else
      B.AddByte(DefaultHeelingSide);
  }
  if (v >= Fv1640) B.AddBoolean(CalculateFSMEvenKeel);
}

// --- display -----------------------------------------------------------------------

namespace {
// The flags in record order (indexes into Flags) with the version that
// brought each.
struct TDisplayFlagGate {
  int Flag;
  std::uint16_t From;
};
// The row order is the order in the stream, not that of the indexes: flag 7 comes before flag 6.
// Both reader and writer walk this table, so a new flag needs one row at the end, with its
// version, and room in Flags.
constexpr TDisplayFlagGate DisplayGates[] = {
    {0, 0},       {1, 0},       {2, 0},       {3, 0},        {4, 0},        {5, Fv323},    {7, Fv323},
    {6, Fv323},   {8, Fv384},   {9, Fv452},   {10, Fv938},   {11, Fv1020},  {12, Fv1302},
};
}  // namespace

void TMavaLoadCaseListDisplay::LoadFromStream(TMavaFileBuffer& B) {
  // Flags that the file's version does not hold stay true.
  Reset();
  for (const TDisplayFlagGate& G : DisplayGates)
    if (B.Version >= G.From) B.LoadBoolean(Flags[G.Flag]);
}

void TMavaLoadCaseListDisplay::SaveToStream(TMavaFileBuffer& B) const {
  for (const TDisplayFlagGate& G : DisplayGates)
    if (B.Version >= G.From) B.AddBoolean(Flags[G.Flag]);
}

// --- the list ----------------------------------------------------------------------

TMavaLoadCaseList::TMavaLoadCaseList(TTavren* AOwner)
    : TMavaLoadCaseListBase(AOwner),
      ContainerArrangement(AOwner),
      GeneralCargoArrangement(AOwner),
      CraneArrangement(AOwner) {
  if (AOwner) LoadicatorView.SetOwner(&AOwner->LoadicatorOwner);
  // Brings a new list to the same state as a cleared one, including its one light-ship filter.
  TMavaLoadCaseList::Clear();
}

TMavaLoadCaseList::~TMavaLoadCaseList() {
  // Detached first, so that tearing down the conditions cannot call back into a listener while the
  // list is half destroyed.
  OnLoadCaseChange = nullptr;
  ContainerArrangement.LegacyLoadCase.reset();
  GeneralCargoArrangement.LegacyLoadCase.reset();
  // The explicit order matters: left to the language, members go in reverse order of declaration,
  // which would free weight items, moveable objects and filters before the conditions whose items
  // refer to them.
  FLoadCases.clear();
  AFrames.Clear();
  Cranes.Clear();
  FMoveableObjects.clear();
  FFilters.clear();
  FWeightItems.clear();
  ClearCargoModels();
}

void TMavaLoadCaseList::Clear() {
  LegacyTankEntries.clear();
  // The conditions first: their items refer to the gear and the objects.
  FLoadCases.clear();
  AFrames.Clear();
  Cranes.Clear();
  FMoveableObjects.clear();
  FFilters.clear();
  FWeightItems.clear();
  ClearCargoModels();
  Display.Reset();
  Options.Clear();
  ContainerArrangement.Clear();
  GeneralCargoArrangement.Clear();
  CraneArrangement.Clear();
  LoadicatorView.Clear();
  // Runs after FFilters was emptied, so a cleared list has exactly one filter, covering all
  // light-ship groups.
  AddLightshipFilter();
}

TMavaLoadCase* TMavaLoadCaseList::LoadCase(int Index) const {
  return Index >= 0 && Index < Count() ? FLoadCases[static_cast<std::size_t>(Index)].get() : nullptr;
}

std::int32_t TMavaLoadCaseList::IndexOf(const TMavaLoadCase* Condition) const {
  for (std::size_t i = 0; i < FLoadCases.size(); ++i)
    if (FLoadCases[i].get() == Condition) return static_cast<std::int32_t>(i);
  return -1;
}

TMavaLoadCase* TMavaLoadCaseList::AddLoadCase() {
  // The list stores owning pointers, so the address returned stays valid when later additions make
  // the vector grow. Nothing is invalidated or marked modified here.
  FLoadCases.push_back(std::make_unique<TMavaLoadCase>(this));
  return FLoadCases.back().get();
}

void TMavaLoadCaseList::DeleteLoadCase(TMavaLoadCase* Condition) {
  const std::int32_t i = IndexOf(Condition);
  // A condition that is not in this list is left alone, and the model is not marked modified.
  if (i < 0) return;
  // Walked from the end, so a derived condition that leaves this list when its template is cleared
  // does not shift those still to be visited.
  for (std::int32_t k = Condition->DerivedConditionCount() - 1; k >= 0; --k) {
    TMavaLoadCase* D = Condition->DerivedCondition(k);
    D->SetTemplate(nullptr);
    // Items of a derived condition point at items of the template, which the erase below destroys;
    // these links would otherwise dangle.
    for (std::int32_t j = 0; j < D->ItemCount(); ++j) D->Item(j)->TemplateItem = nullptr;
  }
  // Exchange plans based on the condition lose their base.
  if (Owner && Owner->BallastWaterExchange) Owner->BallastWaterExchange->ForgetLoadCase(Condition);
  // The other users are told before the erase, while the pointer still refers to a live condition.
  if (Owner && Owner->StabilityBook) Owner->StabilityBook->NotifyLoadCaseRemoved(Condition);
  FLoadCases.erase(FLoadCases.begin() + i);
  if (Owner && !Owner->GetFileChanged()) Owner->SetFileChanged(true);
}

TMavaLightshipFilter* TMavaLoadCaseList::LightshipFilter(std::int32_t Index) const {
  return Index >= 0 && Index < LightshipFilterCount() ? FFilters[static_cast<std::size_t>(Index)].get() : nullptr;
}

std::int32_t TMavaLoadCaseList::IndexOfLightshipFilter(const TMavaLightshipFilter* Filter) const {
  for (std::size_t i = 0; i < FFilters.size(); ++i)
    if (FFilters[i].get() == Filter) return static_cast<std::int32_t>(i);
  return -1;
}

TMavaLightshipFilter* TMavaLoadCaseList::AddLightshipFilter() {
  FFilters.push_back(std::make_unique<TMavaLightshipFilter>(this));
  FFilters.back()->UseAllLightshipGroups = true;
  return FFilters.back().get();
}

void TMavaLoadCaseList::ClearLightshipFilters() {
  // Items forget the filters first.
  for (const auto& C : FLoadCases)
    for (std::int32_t i = 0; i < C->ItemCount(); ++i) C->Item(i)->LinkFilter(nullptr);
  // Leaves the list with no filter at all, unlike Clear, which puts a default one back.
  FFilters.clear();
}

TMavaMoveableObjectList* TMavaLoadCaseList::AddMoveableObject() {
  FMoveableObjects.push_back(std::make_unique<TMavaMoveableObjectList>(this));
  return FMoveableObjects.back().get();
}

void TMavaLoadCaseList::InvalidateAll() {
  TMavaLoadCaseListBase::InvalidateAll();
  // Done for all conditions in a pass of its own, before any of them is set to not calculated.
  // That step can notify OnLoadCaseChange, and by then no condition should hold starting values
  // from the earlier state.
  for (const auto& C : FLoadCases) C->CalculationStarts() = TMavaLoadCaseStarts{};
  // A condition that is not calculated may still hold a quick solution from earlier input, so it
  // is cleared too. One that has neither is left untouched.
  for (const auto& C : FLoadCases)
    if (C->Calculated())
      C->SetCalculated(false);
    else if (TMavaLoadcaseQuickSolution* Q = C->ExistingQuickSolution())
      Q->Clear(false);  // made with the hull, density or options that changed
}

void TMavaLoadCaseList::RemoveLayerReferences(const TMavaSubdivisionLayer* Layer) {
  // The layer may be named by the drawings, by moveable objects and by the criteria in the project
  // settings; sections without a criteria set are passed over.
  ContainerArrangement.RemoveLayerReferences(Layer);
  GeneralCargoArrangement.RemoveLayerReferences(Layer);
  CraneArrangement.RemoveLayerReferences(Layer);
  for (const auto& O : FMoveableObjects) O->RemoveLayer(Layer);
  if (Owner && Owner->ProjectSettings)
    for (int i = 0; i < Owner->ProjectSettings->NumberOfCriterionSections(); ++i)
      if (IMavaCriteriaSet* S = CriteriaSetOf(Owner->ProjectSettings->CriterionSection(i))) S->RemoveLayer(Layer);
}

void TMavaLoadCaseList::RemoveItemsOfWeightGroup(const TTavrenBase* Group) {
  for (const auto& C : FLoadCases) C->RemoveItemsOfWeightGroup(Group);
}

void TMavaLoadCaseList::ForgetWeightGroupOfMoveableObjects(const TTavrenBase* Group) {
  // Only addresses are compared. The cast to the base class makes both sides the same pointer
  // type, and Group itself is not read.
  for (const auto& O : FMoveableObjects)
    if (static_cast<const TTavrenBase*>(O->WeightGroup) == Group) O->WeightGroup = nullptr;
}

void TMavaLoadCaseList::DropWeightGroupFromLightshipFilters(const TTavrenBase* Group) {
  // The cast is unchecked, so callers must pass an object that really is a TMavaWeightGroup.
  for (const auto& F : FFilters) F->RemoveGroup(static_cast<const TMavaWeightGroup*>(Group));
}

void TMavaLoadCaseList::ForgetGeneralCargoWeightGroup(const TTavrenBase* Group) {
  // The tanks are emptied only together with the group they were arranged for; removing some other
  // group changes neither.
  if (static_cast<const TTavrenBase*>(GeneralCargoArrangement.WeightGroup) != Group) return;
  GeneralCargoArrangement.WeightGroup = nullptr;
  GeneralCargoArrangement.Tanks.clear();
}

void TMavaLoadCaseList::Scale(const T3DCoordinate& Factors) {
  // Weight entries, condition items and the outline view are transformed together, so they keep
  // fitting one another. Move follows the same three steps.
  for (const auto& E : FWeightItems) E->Scale(Factors);
  for (const auto& C : FLoadCases) C->ScaleItems(Factors);
  LoadicatorView.Scale(Factors);
}

void TMavaLoadCaseList::Move(const T3DCoordinate& Offset) {
  for (const auto& E : FWeightItems) E->Move(Offset);
  for (const auto& C : FLoadCases) C->MoveItems(Offset);
  LoadicatorView.Move(Offset);
}

std::int32_t TMavaLoadCaseList::TankNumber(const TTavrenBase* Tank) const {
  TMavaTankList* L = TankListOf(Owner);
  return L && Tank ? L->TankObjects().IndexOf(Tank) : -1;
}

std::vector<std::int32_t> TMavaLoadCaseList::TankNumbers(const std::vector<TTavrenBase*>& Tanks) const {
  // Results line up with the input, and -1 stands for a null pointer, an unknown tank or a missing
  // tank list. With tanks A, B in the list, asking for B, null, A gives 1, -1, 0.
  std::vector<std::int32_t> Numbers(Tanks.size(), -1);
  TMavaTankList* L = TankListOf(Owner);
  if (!L || Tanks.empty()) return Numbers;
  // One table of the list instead of a search of it per tank.
  const TTavrenObjectList& Objects = L->TankObjects();
  // Building the table costs one pass over the tank list, after which each lookup takes about
  // constant time; TankNumber searches the list on every call.
  std::unordered_map<const TTavrenBase*, std::int32_t> Places;
  Places.reserve(static_cast<std::size_t>(Objects.Count()));
  for (std::int32_t i = 0; i < Objects.Count(); ++i) Places.emplace(Objects.Items(i), i);  // first place wins, as IndexOf
  for (std::size_t i = 0; i < Tanks.size(); ++i)
    if (const auto Found = Tanks[i] ? Places.find(Tanks[i]) : Places.end(); Found != Places.end())
      Numbers[i] = Found->second;
  return Numbers;
}

void TMavaLoadCaseList::RemoveCraneItems(const TMavaLoadCraneBase& Crane) {
  for (const auto& C : FLoadCases) {
    // Runs backwards because RemoveItem shortens the list; going forwards would skip the item
    // after each one removed.
    for (std::int32_t k = C->ItemCount() - 1; k >= 0; --k)
      if (C->Item(k)->Crane() == &Crane) C->RemoveItem(C->Item(k), true);
    // Cargo can refer to the crane as well as items, so this runs for every condition, even one
    // without a matching item.
    C->ForgetCraneOfCargo(&Crane);
  }
}

void TMavaLoadCaseList::ResetCraneItems(const TMavaLoadCraneBase& Crane) {
  for (const auto& C : FLoadCases) {
    bool Found = false;
    for (std::int32_t k = 0; k < C->ItemCount(); ++k)
      if (C->Item(k)->Crane() == &Crane) {
        C->Item(k)->ResetCraneState(false);
        Found = true;
      }
    // Invalidated once, after all matching items are reset, and only in conditions that use this
    // crane; the others keep their results.
    if (Found && C->Calculated()) C->SetCalculated(false);
  }
}

void TMavaLoadCaseList::RemoveCriterionSectionReferences(IMavaCriterionSection* Section) {
  for (const auto& C : FLoadCases) C->RemoveCriterionSection(Section);
}

void TMavaLoadCaseList::ForgetTank(const TTavrenBase* Tank) {
  GeneralCargoArrangement.RemoveTank(Tank);
  for (const auto& O : FMoveableObjects) O->RemoveTank(Tank);
  for (const auto& C : FLoadCases) C->ForgetTank(Tank);
  // Entries read from an old file stay in their places with a null tank, so the positions of the
  // remaining ones do not change.
  for (TMavaLegacyTankEntry& E : LegacyTankEntries)
    if (static_cast<const TTavrenBase*>(E.Tank) == Tank) E.Tank = nullptr;
}

void TMavaLoadCaseList::ForgetWindSilhouette(const TTavrenBase* Silhouette) {
  for (const auto& C : FLoadCases)
    if (C->WindSilhouette() == Silhouette) C->SetWindSilhouette(nullptr);
}

TMavaWeightGroup* TMavaLoadCaseList::MiscellaneousGroup() {
  // Made on the first request and returned again afterwards, so all items read without a group
  // share one. release() gives up the owning pointer: until the group is appended to the model's
  // groups, this field is the only thing that keeps track of it.
  if (!FMiscellaneous) {
    FMiscellaneous = TTavrenBase::Create<TMavaWeightGroup>(Owner).release();
    FMiscellaneous->SetDescription(Translate("Miscellaneous"));
  }
  return FMiscellaneous;
}

TMavaWeightGroup* TMavaLoadCaseList::LightshipReadGroup() {
  // Same lazy creation and same ownership as MiscellaneousGroup.
  if (!FLightshipRead) {
    FLightshipRead = TTavrenBase::Create<TMavaWeightGroup>(Owner).release();
    FLightshipRead->SetDescription(Translate("Lightship"));
    // A light-ship group is never offered to the loading conditions (the
    // group's setters and its reader keep the two switches so); left on, the
    // group would be written with both and read back with one.
    FLightshipRead->PartOfLightShip = true;
    FLightshipRead->IncludeInLoadcases = false;
  }
  return FLightshipRead;
}

// --- the weight list ----------------------------------------------------------------

TMavaWeightItem* TMavaLoadCaseList::WeightItem(std::int32_t Index) const {
  return Index >= 0 && Index < WeightItemCount() ? FWeightItems[static_cast<std::size_t>(Index)].get() : nullptr;
}

std::int32_t TMavaLoadCaseList::IndexOfWeightItem(const TMavaWeightItem* Item) const {
  for (std::size_t i = 0; i < FWeightItems.size(); ++i)
    if (FWeightItems[i].get() == Item) return static_cast<std::int32_t>(i);
  return -1;
}

TMavaWeightItem* TMavaLoadCaseList::AddWeightItem() {
  FWeightItems.push_back(std::make_unique<TMavaWeightItem>(this));
  return FWeightItems.back().get();
}

void TMavaLoadCaseList::RemoveWeightItem(TMavaWeightItem* Item) {
  // Every item in every condition that uses the entry is unlinked before the entry is destroyed,
  // so no item keeps a pointer to freed memory.
  for (std::int32_t c = 0; c < Count(); ++c) {
    TMavaLoadCase* C = LoadCase(c);
    for (std::int32_t i = 0; i < C->ItemCount(); ++i)
      if (C->Item(i)->WeightItem() == Item) C->Item(i)->LinkWeightItem(nullptr);
  }
  // An entry that is not in the list matches nothing, and the list stays as it is.
  std::erase_if(FWeightItems, [Item](const std::unique_ptr<TMavaWeightItem>& P) { return P.get() == Item; });
}

// --- IMavaMoveableObjectOwner --------------------------------------------------------

TMavaMoveableObjectList* TMavaLoadCaseList::MoveableObject(int Index) const {
  return Index >= 0 && Index < MoveableObjectCount() ? FMoveableObjects[static_cast<std::size_t>(Index)].get()
                                                      : nullptr;
}

int TMavaLoadCaseList::IndexOfMoveableObject(const TMavaMoveableObjectList* Object) const {
  for (std::size_t i = 0; i < FMoveableObjects.size(); ++i)
    if (FMoveableObjects[i].get() == Object) return static_cast<int>(i);
  return -1;
}

bool TMavaLoadCaseList::LoadingComputerFlag() const { return Owner && Owner->LoadingComputerFlag; }

int TMavaLoadCaseList::WeightGroupIndex(const TMavaWeightGroup* Group) const {
  return Group ? Owner->WeightGroups.IndexOf(Group) : -1;
}

TMavaWeightGroup* TMavaLoadCaseList::WeightGroup(int Index) const { return Owner->WeightGroup(Index); }

int TMavaLoadCaseList::TankIndex(const TTavrenBase* Tank) const { return TankNumber(Tank); }

TTavrenBase* TMavaLoadCaseList::Tank(int Index) const {
  TMavaTankList* L = TankListOf(Owner);
  return L ? L->TankObjects().Items(Index) : nullptr;
}

namespace {
TMavaTank* AsTank(const TTavren* M, const TTavrenBase* Tank) {
  // The tank is fetched by its position in the model's tank list instead of by casting the
  // pointer, so an object that is not in that list gives nullptr. The geometry, colour and name
  // queries below rely on this for their fallbacks.
  TMavaTankList* L = TankListOf(M);
  const std::int32_t i = L && Tank ? L->TankObjects().IndexOf(Tank) : -1;
  return i >= 0 ? L->Tank(i) : nullptr;
}
}  // namespace

bool TMavaLoadCaseList::TankGeometry(const TTavrenBase* Tank, T3DCoordinate& Min, T3DCoordinate& Max,
                                     T3DCoordinate& VolumeCentre) const {
  TMavaTank* T = AsTank(Owner, Tank);
  // On false the three output arguments are untouched, so callers must check the result before
  // using them.
  if (!T) return false;
  Min = T->GetMin();
  Max = T->GetMax();
  VolumeCentre = T->GetCenterOfGravity();
  return true;
}

TColor TMavaLoadCaseList::TankColor(const TTavrenBase* Tank) const {
  TMavaTank* T = AsTank(Owner, Tank);
  // A tank outside the list gets this fixed colour value, and TankName returns an empty string in
  // the same case.
  return T ? T->GetColor() : 0x1FFFFFFF;
}

std::string TMavaLoadCaseList::TankName(const TTavrenBase* Tank) const {
  TMavaTank* T = AsTank(Owner, Tank);
  return T ? T->GetDisplayName() : std::string();
}

int TMavaLoadCaseList::CompartmentsWithoutLayer(const TTavrenBase*, const TMavaSubdivisionLayer*) const {
  // Compartments' layer lists come with the placement of moveable objects.
  return 0;
}

int TMavaLoadCaseList::LayerIndex(const TMavaSubdivisionLayer* Layer) const {
  // Searches the subdivision surface's layers by address, so a model with a surface is required. A
  // layer that is not there gives -1.
  const TMavaSubdivisionSurface& S = *Owner->Surface;
  for (std::int32_t i = 0; i < S.NumberOfLayers(); ++i)
    if (S.Layers[static_cast<std::size_t>(i)].get() == Layer) return i;
  return -1;
}

TMavaSubdivisionLayer* TMavaLoadCaseList::Layer(int Index) const { return Owner->Layer(Index); }

std::string TMavaLoadCaseList::LayerName(const TMavaSubdivisionLayer* Layer) const {
  return Layer ? Layer->GetName() : std::string();
}
