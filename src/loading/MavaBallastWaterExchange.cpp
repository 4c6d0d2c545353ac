// The ballast water exchange's data: conditions, stages and records, the
// tank states before a stage, durations, the free-surface modes and the
// model-file section. Reports and the evaluation are in
// MavaBallastWaterExchangeReport.cpp.
#include "loading/MavaBallastWaterExchange.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaUnitTables.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

std::unique_ptr<TMavaBallastWaterExchangeBase> CreateBallastWaterExchange(TTavren* Owner) {
  return std::make_unique<TMavaBallastWaterExchange>(Owner);
}

// The cast relies on the model's exchange having been made by CreateBallastWaterExchange. A model
// without an exchange gives null, as does no model.
TMavaBallastWaterExchange* BallastWaterExchangeOf(const TTavren* Model) {
  return Model ? static_cast<TMavaBallastWaterExchange*>(Model->BallastWaterExchange.get()) : nullptr;
}

namespace {

// A tank whose filling is at most this many per cent holds too little
// unexchanged water to count as contaminated.
constexpr double ContaminationFilling = 2.0;
// Above this filling, before and after, water pumped through a tank leaves
// no free surface.
constexpr double PressedFullFilling = 98.0;
// Compared with weights as stored, without conversion to another unit.
constexpr double EmptyWeight = 0.001;

// With these methods new water replaces the old while the tank stays filled, so contamination can
// end without the tank being emptied.
bool PumpsThrough(std::uint8_t Method) { return Method == emFlowThrough || Method == emDilution; }

// Fewest bytes a condition, a stage and a record take in the file, so that
// counts read can be bounded by what is left.
constexpr std::int64_t ConditionBytes = 8, StageBytes = 8, RecordBytes = 13;

}  // namespace

double BallastRecordVolume(const TMavaBallastWaterExchange& Exchange, const TMavaBallastExchangeRecord& Record) {
  return Record.Tank ? Exchange.VolumeOf(Record.Weight, Record.Density) : 0.0;
}

// The filling in per cent: a volume of 50 in a tank of 200 gives 25. A record without a tank, or a
// tank with next to no capacity, gives 0 instead of a division by zero.
double BallastRecordFilling(const TMavaBallastWaterExchange& Exchange, const TMavaBallastExchangeRecord& Record) {
  if (!Record.Tank) return 0.0;
  const double Capacity = Record.Tank->GetVolume();
  return Capacity > 1e-6 ? BallastRecordVolume(Exchange, Record) / Capacity * 100.0 : 0.0;
}

// --- stage -----------------------------------------------------------------------------

void TMavaBallastExchangeStage::Clear() {
  Name.clear();
  Data.clear();
}

std::int32_t TMavaBallastExchangeStage::Index() const { return Owner->IndexOfStage(this); }

// The first record of the tank counts. When there is none, Record is reset, so the caller does not
// go on with old contents.
bool TMavaBallastExchangeStage::FindRecord(const TMavaTank* Tank, TMavaBallastExchangeRecord& Record) const {
  for (const TMavaBallastExchangeRecord& r : Data)
    if (r.Tank == Tank) {
      Record = r;
      return true;
    }
  Record = TMavaBallastExchangeRecord{};
  return false;
}

// PriorStates makes an entry for each tank it is asked about, even one the condition lacks, so
// at() finds it.
TMavaBallastExchangeRecord TMavaBallastExchangeStage::PriorState(TMavaTank* Tank) const {
  return PriorStates({Tank}).at(Tank);
}

// Starts from the contents in the loading condition and plays the earlier stages over them in
// order. A tank of 100 emptied in stage 0 and refilled to 100 in stage 1 is, before stage 2, at
// weight 100 and no longer contaminated: stage 0 cleared the mark, and nothing in the walk sets it
// again.
TMavaBallastPriorStates TMavaBallastExchangeStage::PriorStates(const std::vector<TMavaTank*>& Tanks) const {
  const TMavaBallastWaterExchange& X = *Owner->Owner;
  TMavaBallastPriorStates States;
  States.reserve(Tanks.size());
  for (TMavaTank* Tank : Tanks) {
    if (States.count(Tank)) continue;
    TMavaBallastExchangeRecord S;
    S.Tank = Tank;
    if (TMavaLoadCaseItem* Item = Owner->BaseItemOf(Tank)) {
      // Weight and moment are read from the item's results, so these must be worked out first.
      if (!Item->ResultsValid()) Item->CalculateTank();
      S.Density = Item->Density;
      S.Weight = Item->Results[MavaItemResult::LiquidWeight];
      S.FreeSurfaceMode = Item->FreeSurfaceMode;
      S.FreeSurfaceMoment = Item->Results[MavaItemResult::FreeSurfaceMoment];
      S.Contaminated = S.Weight > EmptyWeight && BallastRecordFilling(X, S) > ContaminationFilling;
    }
    States.emplace(Tank, S);
  }
  // One walk over the earlier stages; in each only a tank's first record
  // counts, as FindRecord would give it.
  const std::int32_t Me = Index();
  std::unordered_set<const TMavaTank*> Seen;
  for (std::int32_t i = 0; i < Me; ++i) {
    Seen.clear();
    for (const TMavaBallastExchangeRecord& r : Owner->Stage(i)->Data) {
      auto It = States.find(r.Tank);
      // The tank is looked up first, so Seen holds just the tanks asked for; a failed insert means
      // a second record of the tank in this stage.
      if (It == States.end() || !Seen.insert(r.Tank).second) continue;
      TMavaBallastExchangeRecord& S = It->second;
      // A tank at rest keeps its contents and mark from before; its free-surface mode alone
      // changes.
      if (!r.InOperation) {
        S.FreeSurfaceMode = 0;
        continue;
      }
      S.Density = r.Density;
      S.Weight = r.Weight;
      S.FreeSurfaceMode = 2;
      if (r.Weight < EmptyWeight || PumpsThrough(r.Method)) S.Contaminated = false;
      // Uses the weight and density just taken over from the record, so it has to follow them.
      if (BallastRecordFilling(X, S) <= ContaminationFilling) S.Contaminated = false;
    }
  }
  return States;
}

// Rebuilds Data with one record for each ballast tank of the whole exchange. Tanks in operation
// keep their weight, density and method; the others take over the state before this stage, so a
// change in an earlier stage reaches them. Records of tanks outside the set are dropped.
void TMavaBallastExchangeStage::Synchronise() {
  std::vector<TMavaTank*> Tanks;
  Owner->Owner->CollectBallastTanks(Tanks);
  std::unordered_set<const TMavaTank*> Unique;
  std::vector<TMavaTank*> Set;
  Set.reserve(Tanks.size());
  for (TMavaTank* t : Tanks)
    if (Unique.insert(t).second) Set.push_back(t);
  const TMavaBallastPriorStates Prior = PriorStates(Set);
  // Holds pointers into Data, so Data may not change until the new records are complete. Of two
  // operating records for a tank, emplace keeps the first.
  std::unordered_map<const TMavaTank*, const TMavaBallastExchangeRecord*> Operating;
  for (const TMavaBallastExchangeRecord& r : Data)
    if (r.InOperation && r.Tank) Operating.emplace(r.Tank, &r);
  std::vector<TMavaBallastExchangeRecord> Fresh;
  Fresh.reserve(Set.size());
  for (TMavaTank* t : Set) {
    // The copy also brings the free-surface mode, moment and contamination mark from before the
    // stage, which an operating record keeps.
    TMavaBallastExchangeRecord r = Prior.at(t);
    r.InOperation = false;
    if (auto It = Operating.find(t); It != Operating.end()) {
      r.InOperation = true;
      r.Weight = It->second->Weight;
      r.Density = It->second->Density;
      r.Method = It->second->Method;
    }
    Fresh.push_back(r);
  }
  Data = std::move(Fresh);
}

// A tank at rest has the condition's own mode in the first stage and 0 later. A tank in operation
// has 2, except when water is pumped through it in a later stage and it is above 98 per cent both
// before and after: from 99 to 99 gives 0, from 99 to 95 gives 2.
std::uint8_t TMavaBallastExchangeStage::FreeSurfaceModeOf(const TMavaBallastExchangeRecord& Record,
                                                          const TMavaBallastExchangeRecord& Prior) const {
  const bool First = IsFirstStage();
  if (!Record.InOperation) return First ? Prior.FreeSurfaceMode : 0;
  const TMavaBallastWaterExchange& X = *Owner->Owner;
  if (!First && PumpsThrough(Record.Method) && BallastRecordFilling(X, Record) > PressedFullFilling &&
      BallastRecordFilling(X, Prior) > PressedFullFilling)
    return 0;
  return 2;
}

double TMavaBallastExchangeStage::TankFreeSurfaceMoment(TMavaTank* Tank, double Weight, double Density,
                                                        std::uint8_t Mode) const {
  TMavaLoadCaseItem* Item = Owner->BaseItemOf(Tank);
  if (!Item) return 0.0;
  // The item's setters would drop its percentage filling, reset its
  // condition's floating position and mark the model modified; a copy in a
  // scratch condition, upright where the moment is defined, is given the
  // contents directly and leaves the user's item and condition alone.
  TTavren* M = Owner->Owner->Model();
  const bool Changed = M && M->GetFileChanged();
  double Moment = 0.0;
  {
    TMavaLoadCase Scratch(Item->Owner->Owner);
    TMavaLoadCaseItem& Copy = *Scratch.AddItem();
    Copy.Assign(*Item, false);
    Copy.TemplateItem = nullptr;
    Copy.FillingMode = 0;
    // Without a usable density the copy keeps the item's own.
    if (Density > 0.0) Copy.Density = Density;
    // A weight above what the tank holds is treated as a full tank.
    Copy.Weight = std::min(Weight, Copy.GetFullWeight());
    Copy.FreeSurfaceMode = Mode;
    // Marks whatever results came with the copied item as out of date before the new contents are
    // calculated.
    Copy.SetResultsValid(false);
    Copy.CalculateTank();
    Moment = Copy.Results[MavaItemResult::FreeSurfaceMoment];
  }
  // The scratch condition has gone out of scope by now, so a change its destruction makes to the
  // flag is undone as well.
  if (M && M->GetFileChanged() != Changed) M->SetFileChanged(Changed);
  return Moment;
}

double TMavaBallastExchangeStage::Duration() const {
  std::vector<TMavaTank*> Tanks;
  for (const TMavaBallastExchangeRecord& r : Data)
    if (r.InOperation) Tanks.push_back(r.Tank);
  return Duration(PriorStates(Tanks));
}

// The durations are added up, as if the tanks were pumped one after another. A tank missing from
// Prior counts as empty before. Volumes go in as cubic metres, whatever units the project has.
double TMavaBallastExchangeStage::Duration(const TMavaBallastPriorStates& Prior) const {
  const TMavaBallastWaterExchange& X = *Owner->Owner;
  double Sum = 0.0;
  for (const TMavaBallastExchangeRecord& r : Data) {
    if (!r.InOperation) continue;
    auto It = Prior.find(r.Tank);
    const double Old = It != Prior.end() ? BallastRecordVolume(X, It->second) : 0.0;
    Sum += TMavaBallastWaterCondition::ExchangeDuration(X.CubicMetres(Old), X.CubicMetres(BallastRecordVolume(X, r)),
                                                        X.PumpCapacity, r.Method);
  }
  return Sum;
}

// Makes Case the condition as it stands after this stage: a copy of the base condition, or an
// empty one when there is none, with the tanks of this stage given their contents.
void TMavaBallastExchangeStage::FillLoadCase(TMavaLoadCase& Case) {
  if (Owner->LoadCase)
    Case.Assign(*Owner->LoadCase);
  else
    Case.Clear();
  Case.SetName(Name);
  std::vector<TMavaTank*> Tanks;
  Tanks.reserve(Data.size());
  for (const TMavaBallastExchangeRecord& r : Data) Tanks.push_back(r.Tank);
  const TMavaBallastPriorStates Prior = PriorStates(Tanks);
  std::unordered_set<const TMavaTank*> Done;
  for (const TMavaBallastExchangeRecord& r : Data) {
    // Skips records without a tank and further records of a tank already done, in line with
    // PriorStates.
    if (!r.Tank || !Done.insert(r.Tank).second) continue;
    const TMavaBallastExchangeRecord& P = Prior.at(r.Tank);
    // A tank at rest takes its contents from the earlier stages, since its own record may be older
    // than a change made there.
    const TMavaBallastExchangeRecord& Contents = r.InOperation ? r : P;
    const std::uint8_t Mode = FreeSurfaceModeOf(r, P);
    for (std::int32_t i = 0; i < Case.ItemCount(); ++i) {
      TMavaLoadCaseItem* Item = Case.Item(i);
      // The loop goes on after a match, so each item on this tank gets the contents.
      if (Item->Tank() != r.Tank) continue;
      Item->SetWeight(Contents.Weight);
      Item->SetDensity(Contents.Density);
      Item->SetFreeSurfaceMode(Mode);
    }
  }
}

void TMavaBallastExchangeStage::CalculateInto(TMavaLoadCase& Case, bool& Abort) {
  TTavren* M = Owner->Owner->Model();
  // The stage's condition is not part of the model: making it changes
  // nothing the user would save.
  const bool Changed = M && M->GetFileChanged();
  FillLoadCase(Case);
  Case.Calculate();
  // The flag is put back before the step handler runs, so that a change the handler itself makes
  // still marks the model.
  if (M && M->GetFileChanged() != Changed) M->SetFileChanged(Changed);
  if (M && M->Edit && M->Edit->OnCalculationStep) {
    // The handler may set Abort. It is passed on to the caller and not acted on here.
    M->Edit->OnCalculationStep(this, Abort);
    if (M->OnProcessMessages) M->OnProcessMessages();
  }
}

// The caller owns the condition. It is returned even when Abort was set, so the caller has to look
// at Abort.
std::unique_ptr<TMavaLoadCase> TMavaBallastExchangeStage::CreateLoadCase(bool& Abort) {
  auto Case = std::make_unique<TMavaLoadCase>(LoadCaseListOf(Owner->Owner->Model()));
  CalculateInto(*Case, Abort);
  return Case;
}

void TMavaBallastExchangeStage::RemoveTank(const TTavrenBase* Tank) {
  // Runs backwards, so that erasing a record does not shift those still to be looked at.
  for (std::size_t i = Data.size(); i-- > 0;)
    if (static_cast<const TTavrenBase*>(Data[i].Tank) == Tank) Data.erase(Data.begin() + (std::ptrdiff_t)i);
}

void TMavaBallastExchangeStage::LoadFromStream(TMavaFileBuffer& B) {
  Clear();
  B.LoadString(Name);
  std::int32_t n = 0;
  B.LoadInteger(n);
  // Checked before the resize, so that a damaged count does not claim memory. The stage then keeps
  // its name and has no records.
  if (!B.CheckCount(n, RecordBytes)) return;
  const TMavaTankList* L = TankListOf(Owner->Owner->Model());
  Data.resize((std::size_t)n);
  for (TMavaBallastExchangeRecord& r : Data) {
    std::int32_t t = -1;
    B.LoadInteger(t);
    // An index outside the tank list gives a record without a tank; the rest of the record is
    // still read, to stay in step with the file.
    r.Tank = L && t >= 0 && t < L->TankCount() ? L->Tank(t) : nullptr;
    B.LoadBoolean(r.InOperation);
    B.LoadFloat(r.Weight);
    B.LoadFloat(r.Density);
    if (B.Version >= Fv615) B.LoadByte(r.Method);
    if (B.ReadError) break;
  }
  // After a failed read the records read so far are dropped too, rather than keeping half a stage.
  if (B.ReadError) Data.clear();
}

// Writes just the records in operation; Synchronise can make the others again from the earlier
// stages. The count must use the same test as the loop below.
void TMavaBallastExchangeStage::SaveToStream(TMavaFileBuffer& B) const {
  B.AddString(Name);
  const std::int32_t n =
      (std::int32_t)std::count_if(Data.begin(), Data.end(), [](const auto& r) { return r.InOperation; });
  B.AddInteger(n);
  const TMavaTankList* L = TankListOf(Owner->Owner->Model());
  for (const TMavaBallastExchangeRecord& r : Data) {
    if (!r.InOperation) continue;
    // LoadFromStream turns -1 back into a record without a tank.
    B.AddInteger(r.Tank && L ? L->IndexOf(r.Tank) : -1);
    B.AddBoolean(true);
    B.AddFloat(r.Weight);
    B.AddFloat(r.Density);
    if (B.Version >= Fv615) B.AddByte(r.Method);
  }
}

// --- condition -------------------------------------------------------------------------

void TMavaBallastWaterCondition::Clear() {
  // Drops the pointer alone; the loading condition is in the model's list.
  LoadCase = nullptr;
  Stages.clear();
}

TMavaBallastExchangeStage* TMavaBallastWaterCondition::Stage(std::int32_t Index) const {
  return Index >= 0 && Index < StageCount() ? Stages[(std::size_t)Index].get() : nullptr;
}

// The stage stays owned by the condition. It is held by pointer, so the address returned stays
// good when more stages are added.
TMavaBallastExchangeStage* TMavaBallastWaterCondition::AddStage() {
  Stages.push_back(std::make_unique<TMavaBallastExchangeStage>(this));
  return Stages.back().get();
}

std::int32_t TMavaBallastWaterCondition::IndexOfStage(const TMavaBallastExchangeStage* S) const {
  for (std::size_t i = 0; i < Stages.size(); ++i)
    if (Stages[i].get() == S) return (std::int32_t)i;
  return -1;
}

std::string TMavaBallastWaterCondition::GetName() const {
  return LoadCase ? LoadCase->Name() : Translate("Ballast water condition");
}

// Adds to List without clearing it. The groups of tanks already there are noted first, so
// conditions called in turn do not add the same group twice. One item on a tank of a group brings
// in the tanks collected for the whole group.
void TMavaBallastWaterCondition::CollectBallastTanks(std::vector<TMavaTank*>& List) const {
  std::unordered_set<const TMavaWeightGroup*> Noted;
  for (const TMavaTank* t : List) Noted.insert(t->GetWeightGroup());
  if (!LoadCase) return;
  const TMavaTankList* L = TankListOf(Owner->Model());
  if (!L) return;
  for (std::int32_t i = 0; i < LoadCase->ItemCount(); ++i) {
    const TMavaTank* t = LoadCase->Item(i)->Tank();
    const TMavaWeightGroup* g = t ? t->GetWeightGroup() : nullptr;
    if (!g || g->Kind != 10 || !Noted.insert(g).second) continue;
    for (TMavaTank* m : L->CollectTanksOfGroup(g, true)) List.push_back(m);
  }
}

// The first liquid or solid item on the tank; null when the condition has none or there is no
// condition.
TMavaLoadCaseItem* TMavaBallastWaterCondition::BaseItemOf(const TMavaTank* Tank) const {
  if (!LoadCase || !Tank) return nullptr;
  for (std::int32_t i = 0; i < LoadCase->ItemCount(); ++i) {
    TMavaLoadCaseItem* Item = LoadCase->Item(i);
    if ((Item->Kind() == ikTankLiquid || Item->Kind() == ikTankSolid) && Item->Tank() == Tank) return Item;
  }
  return nullptr;
}

void TMavaBallastWaterCondition::RemoveTank(const TTavrenBase* Tank) {
  for (std::size_t i = Stages.size(); i-- > 0;) Stages[i]->RemoveTank(Tank);
}

// Volumes are in cubic metres and Capacity in cubic metres an hour; the result is in seconds. At
// 400 an hour, emptying 200 sequentially takes 1800 s. Flow-through from 180 to 200 pumps 3 * 200
// + 20 = 620 and takes 5580 s. An unknown method, nothing to pump or no capacity gives 0.
double TMavaBallastWaterCondition::ExchangeDuration(double Old, double New, double Capacity, std::uint8_t Method) {
  double Pumped = 0.0;
  switch (Method) {
    case emSequential: Pumped = std::fabs(New - Old); break;
    // Pumping three times the volume through counts as a full exchange.
    case emFlowThrough:
    case emDilution: Pumped = 3.0 * std::max(Old, New) + std::fabs(New - Old); break;
    default: return 0.0;
  }
  if (Pumped <= 1e-5 || Capacity <= 1e-5) return 0.0;
  return Pumped / (Capacity / 3600.0);
}

void TMavaBallastWaterCondition::LoadFromStream(TMavaFileBuffer& B) {
  Clear();
  std::int32_t Base = -1;
  B.LoadInteger(Base);
  const TMavaLoadCaseList* L = LoadCaseListOf(Owner->Model());
  // The index is resolved at once, so the loading conditions must be in the model's list before
  // this is read. An index outside the list leaves the condition without a base.
  LoadCase = L && Base >= 0 && Base < L->Count() ? L->LoadCase(Base) : nullptr;
  // Before Fv615 the pump capacity sits between the base index and the stage count; it is handed
  // to the exchange, which holds it for all conditions.
  if (B.Version < Fv615) {
    double Capacity = 0.0;
    B.LoadFloat(Capacity);
    Owner->PumpCapacity = Capacity;
  }
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, StageBytes)) return;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) AddStage()->LoadFromStream(B);
}

void TMavaBallastWaterCondition::SaveToStream(TMavaFileBuffer& B) const {
  B.AddInteger(LoadCase ? LoadCase->Index() : -1);
  if (B.Version < Fv615) B.AddFloat(Owner->PumpCapacity);
  B.AddInteger(StageCount());
  for (const auto& s : Stages) s->SaveToStream(B);
}

// --- exchange --------------------------------------------------------------------------

TMavaBallastWaterExchange::TMavaBallastWaterExchange(TTavren* AOwner) : TMavaBallastWaterExchangeBase(AOwner) {
  Clear();
}

TMavaBallastWaterExchange::~TMavaBallastWaterExchange() = default;

void TMavaBallastWaterExchange::Clear() {
  Conditions.clear();
  SummaryOption = false;
  ReportKind = 1;
  // A new model starts without the previous model's pump.
  PumpCapacity = 0.0;
}

TMavaBallastWaterCondition* TMavaBallastWaterExchange::Condition(std::int32_t Index) const {
  return Index >= 0 && Index < ConditionCount() ? Conditions[(std::size_t)Index].get() : nullptr;
}

TMavaBallastWaterCondition* TMavaBallastWaterExchange::AddCondition() {
  Conditions.push_back(std::make_unique<TMavaBallastWaterCondition>(this));
  return Conditions.back().get();
}

// Clears List once, then lets the conditions add to it, each seeing the groups that earlier ones
// brought.
void TMavaBallastWaterExchange::CollectBallastTanks(std::vector<TMavaTank*>& List) const {
  List.clear();
  for (const auto& c : Conditions) c->CollectBallastTanks(List);
}

void TMavaBallastWaterExchange::RemoveTank(const TTavrenBase* Tank) {
  for (std::size_t i = Conditions.size(); i-- > 0;) Conditions[i]->RemoveTank(Tank);
}

// Keeps the condition and its stages but lets go of the pointer, which would otherwise outlast the
// loading condition. Prior states then start from empty tanks.
void TMavaBallastWaterExchange::ForgetLoadCase(const TMavaLoadCase* Condition) {
  for (const auto& c : Conditions)
    if (c->LoadCase == Condition) c->LoadCase = nullptr;
}

// Without project units this is a plain division: 102.5 at a density of 1.025 gives 100. A density
// of zero or less gives 0 there.
double TMavaBallastWaterExchange::VolumeOf(double Weight, double Density) const {
  if (Owner && Owner->ProjectUnits) return Owner->ProjectUnits->VolumeFromWeight(Weight, Density, 1.0);
  return Density > 0.0 ? Weight / Density : 0.0;
}

// Unit system 1 has volumes in cubic feet; other volumes are taken as cubic metres already.
double TMavaBallastWaterExchange::CubicMetres(double Volume) const {
  const bool Feet = Owner && Owner->ProjectUnits && Owner->ProjectUnits->ProjectUnitSystem() == 1;
  return Feet ? Volume * MavaUnitConstants::CubicFoot : Volume;
}

void TMavaBallastWaterExchange::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  if (B.Version < Fv615) {
    // One condition, whose record carries the capacity.
    AddCondition()->LoadFromStream(B);
    return;
  }
  B.LoadFloat(PumpCapacity);
  // Files from Fv615 up to Fv810 lack these two settings and keep the values Clear gave them.
  if (B.Version >= Fv810) {
    B.LoadBoolean(SummaryOption);
    std::int32_t Kind = 1;
    B.LoadInteger(Kind);
    // The file has a full integer where the field is one byte, so the low byte is kept.
    ReportKind = (std::uint8_t)(Kind & 0xFF);
  }
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, ConditionBytes)) return;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) AddCondition()->LoadFromStream(B);
}

void TMavaBallastWaterExchange::SaveBinary(TMavaFileBuffer& B) {
  if (B.Version < Fv615) {
    // Such files hold one condition: the first.
    if (const TMavaBallastWaterCondition* c = Condition(0)) {
      c->SaveToStream(B);
    } else {
      // LoadBinary reads one condition from such a file without a count, so an exchange without
      // conditions still writes a record: no base, the capacity and no stages.
      B.AddInteger(-1);
      B.AddFloat(PumpCapacity);
      B.AddInteger(0);
    }
    return;
  }
  B.AddFloat(PumpCapacity);
  if (B.Version >= Fv810) {
    B.AddBoolean(SummaryOption);
    B.AddInteger(ReportKind);
  }
  B.AddInteger(ConditionCount());
  for (const auto& c : Conditions) c->SaveToStream(B);
}
