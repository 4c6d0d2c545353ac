// The chapter kinds: titles, what each kind shares, and each kind's settings,
// copies, removals and fields of the model file.
#include "drawings/MavaStabilityBookChapters.h"

#include <algorithm>

#include "foundation/MavaFileBuffer.h"
#include "loading/MavaBallastWaterExchange.h"
#include "loading/MavaIncliningTest.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaSkeleton.h"
#include "model/MavaTonnageCalculation.h"
#include "model/MavaWeightGroup.h"
#include "model/MavaWindSilhouette.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

// --- the model's objects by index -------------------------------------------------

std::int32_t TankCountOf(const TTavren& M) {
  // A model without a tank list counts as having 0 tanks, so the conditions built on this need no
  // test of their own.
  const TMavaTankList* L = TankListOf(&M);
  return L ? L->TankCount() : 0;
}

// The condition functions take the model by reference and follow ProjectSettings directly, so a
// caller needs a model with its settings in place before asking one.
bool MainParticulars(const TTavren& M) { return M.ProjectSettings->MainParticularsSet; }
bool HasTanks(const TTavren& M) { return TankCountOf(M) > 0; }
bool HasLoadCases(const TTavren& M) { return M.Loadcases && M.Loadcases->Count() > 0; }

// Reads a count of indexes and hands each to Take; a count that cannot fit
// the bytes left ends the read.
template <class F>
void LoadIndexes(TMavaFileBuffer& B, F Take) {
  // The range test is left to Take, since only the caller knows which list the index belongs to. A
  // count of 3 needs 12 bytes left; a zero or negative count calls Take for nothing and leaves the
  // target as it was.
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (n <= 0 || !B.CheckCount(n, 4)) return;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    std::int32_t k = -1;
    B.LoadInteger(k);
    Take(k);
  }
}

template <class T>
void AddUnique(std::vector<T*>& List, T* Object) {
  // Ignores null and keeps the order of first appearance. The search is linear, which suits the
  // short lists built here.
  if (Object && std::find(List.begin(), List.end(), Object) == List.end()) List.push_back(Object);
}

// Appends to List without emptying it, so it relies on the empty list that Clear leaves. An index
// outside the model's range is dropped, which can make the list shorter than the stored count.
// Without a model the indexes are still read, so the fields that follow stay aligned.
void LoadWeightGroups(TMavaFileBuffer& B, const TTavren* M, std::vector<TMavaWeightGroup*>& List) {
  LoadIndexes(B, [&](std::int32_t k) {
    if (M && k >= 0 && k < M->NumberOfWeightGroups()) List.push_back(M->WeightGroup(k));
  });
}

// Each group is asked for its own index, so the list must hold live objects only. NotifyRemoved
// has to drop a group before it is destroyed, or this loop would follow a dangling pointer.
void SaveWeightGroups(TMavaFileBuffer& B, const std::vector<TMavaWeightGroup*>& List) {
  B.AddInteger(static_cast<std::int32_t>(List.size()));
  for (TMavaWeightGroup* G : List) B.AddInteger(G->GetIndex());
}

// The tank list is looked up once and may be nil; the stored indexes are then read and dropped,
// which keeps the read position right for the next field.
void LoadTanks(TMavaFileBuffer& B, const TTavren* M, std::vector<TMavaTank*>& List) {
  const TMavaTankList* L = TankListOf(M);
  LoadIndexes(B, [&](std::int32_t k) {
    if (L && k >= 0 && k < L->TankCount()) List.push_back(L->Tank(k));
  });
}

// The position comes from the tank list rather than from the tank. Without a tank list each entry
// is written as -1, so the count still agrees with the number of entries, and LoadTanks drops
// those entries again.
void SaveTanks(TMavaFileBuffer& B, const TTavren* M, const std::vector<TMavaTank*>& List) {
  const TMavaTankList* L = TankListOf(M);
  B.AddInteger(static_cast<std::int32_t>(List.size()));
  for (TMavaTank* T : List) B.AddInteger(L ? L->IndexOf(T) : -1);
}

// The model hands out silhouettes under a base type, hence the static cast. It is valid only as
// long as the model keeps nothing but TMavaWindSilhouette objects there.
void LoadSilhouettes(TMavaFileBuffer& B, const TTavren* M, std::vector<TMavaWindSilhouette*>& List) {
  LoadIndexes(B, [&](std::int32_t k) {
    if (M && k >= 0 && k < M->NumberOfWindSilhouettes())
      List.push_back(static_cast<TMavaWindSilhouette*>(M->WindSilhouette(k)));
  });
}

// Like the weight groups, the silhouettes are dereferenced here, so removed ones must have left
// the list before a save.
void SaveSilhouettes(TMavaFileBuffer& B, const std::vector<TMavaWindSilhouette*>& List) {
  B.AddInteger(static_cast<std::int32_t>(List.size()));
  for (TMavaWindSilhouette* W : List) B.AddInteger(W->GetIndex());
}

// Gives nil for any index outside the list, including the -1 that stands for no loading condition,
// and also when the model has no loading condition list.
TMavaLoadCase* LoadCaseAt(const TTavren* M, std::int32_t k) {
  const TMavaLoadCaseList* L = LoadCaseListOf(M);
  return L && k >= 0 && k < L->Count() ? L->LoadCase(k) : nullptr;
}

// The counterpart of LoadCaseAt: a nil condition or a missing list becomes -1, which LoadCaseAt
// turns back into nil. A single reference therefore survives a save and a load without a separate
// flag.
std::int32_t IndexOfLoadCase(const TTavren* M, const TMavaLoadCase* C) {
  const TMavaLoadCaseList* L = LoadCaseListOf(M);
  return L && C ? L->IndexOf(C) : -1;
}

// Nil results are not stored, so code that walks the loaded list meets only conditions that were
// found in the model.
void LoadLoadCases(TMavaFileBuffer& B, const TTavren* M, std::vector<TMavaLoadCase*>& List) {
  LoadIndexes(B, [&](std::int32_t k) {
    if (TMavaLoadCase* C = LoadCaseAt(M, k)) List.push_back(C);
  });
}

// Writes one index for every entry, -1 included, because the reader takes the count literally and
// reads that many integers.
void SaveLoadCases(TMavaFileBuffer& B, const TTavren* M, const std::vector<TMavaLoadCase*>& List) {
  B.AddInteger(static_cast<std::int32_t>(List.size()));
  for (TMavaLoadCase* C : List) B.AddInteger(IndexOfLoadCase(M, C));
}

// The object (still whole) is cast once; the list's pointers are only
// compared, since others in it may already be gone with their module.
template <class T>
void DropObject(std::vector<T*>& List, const TTavrenBase* Object) {
  // The cast gives nil for a null Object (a loading condition or criteria set is going) and for an
  // object of another class, and the list then stays as it is. Otherwise every entry equal to the
  // pointer goes, and the rest keep their order.
  if (const T* Typed = dynamic_cast<const T*>(Object)) std::erase(List, Typed);
}

// No cast is needed because the removal record already carries the exact type. C is null when some
// other kind of object goes.
void DropLoadCase(std::vector<TMavaLoadCase*>& List, const TMavaLoadCase* C) {
  if (C) std::erase(List, C);
}

// Nil when Source is of another class; the caller then keeps only what the base AssignSettings
// copied. For the template chapters K is part of the type, so a kind 3 chapter is no match for
// kind 24.
template <class T>
const T* SameKind(const TMavaStabilityBookNode& Source) {
  return dynamic_cast<const T*>(&Source);
}

// --- the kind table -----------------------------------------------------------------

constexpr std::uint16_t All = 0;

// The count is tested first, so the hopper tanks are collected only for a list that has tanks.
bool HopperCondition(const TTavren& M) {
  const TMavaTankList* L = TankListOf(&M);
  return L && L->TankCount() > 0 && !L->CollectHopperTanks().empty();
}
// PresentTypes is a bit set with one bit for each point type, so any nonzero value means there is
// something to report.
bool OpeningsCondition(const TTavren& M) { return M.CriticalPoints && M.CriticalPoints->PresentTypes() != 0; }
bool CriterionSections(const TTavren& M) { return M.ProjectSettings->NumberOfCriterionSections() > 0; }
// The probabilistic damage stability keeps no results yet, and the
// deterministic one no damage cases.
bool NoDamageResults(const TTavren&) { return false; }
bool EnvelopesCondition(const TTavren& M) { return M.ProjectSettings->NumberOfEnvelopes() > 0; }
// Both values have to be above 1e-6. A pair such as 0.5 and 0 is taken as not calculated, and a
// tiny rounding residue does not count as a result.
bool TonnageCondition(const TTavren& M) {
  return M.TonnageCalculation && M.TonnageCalculation->FirstValue > 1e-6 && M.TonnageCalculation->SecondValue > 1e-6;
}
// The model holds this object under a base type; the cast gives nil both for a missing object and
// for one of another class, and the condition is then false.
bool BallastCondition(const TTavren& M) {
  const auto* E = dynamic_cast<const TMavaBallastWaterExchange*>(M.BallastWaterExchange.get());
  return E && E->ConditionCount() > 0;
}
// One weight, one pendulum or one weight movement is enough; the test need not be complete for the
// chapter to have data.
bool IncliningCondition(const TTavren& M) {
  const auto* T = dynamic_cast<const TMavaIncliningTest*>(M.IncliningTest.get());
  return T && (T->WeightCount() > 0 || T->PendulumCount() > 0 || T->MoveCount() > 0);
}
bool FrameCondition(const TTavren& M) { return M.Skeleton && M.Skeleton->FrameTable.Count() > 0; }
// Planes alone do not count: at least one has to carry a compartment. The search stops at the
// first such plane.
bool SkeletonCondition(const TTavren& M) {
  if (!M.Skeleton) return false;
  for (std::int32_t i = 0; i < M.Skeleton->PlaneCount(); ++i)
    if (const TMavaSkeletonPlane* P = M.Skeleton->GetPlane(i); P && P->CompartmentCount() > 0) return true;
  return false;
}
// Marks that are defined but not switched on through Use do not count, so a model with marks that
// are all switched off gives false.
bool DraftMarksCondition(const TTavren& M) {
  for (int i = 0; i < M.ProjectSettings->NumberOfDraughtMarks(); ++i)
    if (const TMavaDraughtMark* D = M.ProjectSettings->DraughtMark(i); D && D->Use) return true;
  return false;
}
// Looks at the first loading condition only (index 0). LoadCaseAt gives nil for an empty list, so
// no separate count test is needed. A lightship weight of 0.001 or less is taken as zero.
bool DeadweightCondition(const TTavren& M) {
  const TMavaLoadCase* C = LoadCaseAt(&M, 0);
  return C && C->LightshipWeight() > 0.001;
}
// The criteria sets do not expose their draft criteria yet.
bool LoadLineCondition(const TTavren&) { return false; }

// The position of a row is its kind byte, so rows may not be reordered or left out; kind 2 keeps a
// row although it has no class. A new kind needs a row here, a title in Titles, a case in
// NewStabilityBookNode, and a higher bound than 36 in the two lookups below. A nullptr in the last
// column means that the table names no condition for that kind.
const TStabilityBookKindInfo Kinds[37] = {
    {All, true, false, nullptr},                       // 0 plain node
    {All, true, false, nullptr},                       // 1 document
    {All, true, false, nullptr},                       // 2 (no class)
    {All, true, false, HasTanks},                      // 3 tank and compartment layout
    {All, false, false, HopperCondition},              // 4 hopper properties
    {All, true, true, HasTanks},                       // 5 tank sounding tables
    {All, true, true, MainParticulars},                // 6 hydrostatics
    {All, true, true, MainParticulars},                // 7 cross curves
    {All, true, false, OpeningsCondition},             // 8 critical points
    {All, true, false, nullptr},                       // 9 wind moments
    {All, true, true, CriterionSections},              // 10 maximum allowable VCG'
    {All, true, false, nullptr},                       // 11 intact stability
    {All, true, false, nullptr},                       // 12 user defined text
    {All, true, true, NoDamageResults},                // 13 probabilistic damage stability
    {All, false, false, HasLoadCases},                 // 14 lightship
    {All, false, false, EnvelopesCondition},           // 15 envelopes
    {All, true, true, nullptr},                        // 16 grain particulars
    {All, false, false, nullptr},                      // 17 user defined table
    {187, true, false, nullptr},                       // 18 identification (its own condition)
    {188, true, true, TonnageCondition},               // 19 tonnage calculation
    {194, true, true, nullptr},                        // 20 deterministic damage stability
    {195, false, true, BallastCondition},              // 21 ballast water exchange
    {195, true, false, MainParticulars},               // 22 maximum grain heeling moments
    {218, false, false, HasLoadCases},                 // 23 GM from damage stability
    {221, true, true, HasTanks},                       // 24 tank geometry report
    {221, false, true, MainParticulars},               // 25 design hydrostatics
    {222, true, false, MainParticulars},               // 26 linesplan
    {227, false, false, IncliningCondition},           // 27 inclining test
    {240, false, false, FrameCondition},               // 28 frame spacing
    {241, true, true, NoDamageResults},                // 29 maximum allowable damaged VCG'
    {243, true, false, SkeletonCondition},             // 30 skeleton planes
    {283, true, false, nullptr},                       // 31 longitudinal strength
    {309, false, false, DraftMarksCondition},          // 32 draft marks
    {319, false, false, nullptr},                      // 33 coordinate system
    {321, false, false, DeadweightCondition},          // 34 deadweight scale
    {361, true, false, LoadLineCondition},             // 35 load line drafts
    {374, true, false, nullptr},                       // 36 stability example
};

// Indexed by kind byte in step with Kinds. The texts are handed to Translate when a title is asked
// for, so they also serve as its lookup text: a changed wording here needs the same change in the
// translations.
const char* const Titles[37] = {
    "Chapter node",
    "Document page",
    "Project settings",
    "Tank and compartment layout",
    "Hopper properties",
    "Tank sounding tables",
    "Hydrostatics",
    "Cross curves",
    "Critical points",
    "Calculation of wind moments",
    "Calculation of maximum allowable VCG'",
    "Intact stability",
    "User defined text",
    "Probabilistic damage stability",
    "Lightship",
    "Bending moment and shear force envelopes",
    "Grain particulars",
    "User defined table",
    "Identification",
    "Tonnage calculation",
    "Deterministic damage stability",
    "Ballast water exchange calculation",
    "Maximum allowable grain heeling moments",
    "GM from damage stability",
    "Tank geometry report",
    "Design hydrostatics report",
    "Linesplan",
    "Inclining test report",
    "Frame spacing",
    "Maximum allowable damaged VCG'",
    "Skeleton planes",
    "Longitudinal strength",
    "Draft marks",
    "Coordinate system",
    "Deadweight scale",
    "Load line drafts",
    "Stability example",
};

template <class T>
std::unique_ptr<TMavaStabilityBookNode> Make(TMavaStabilityBook* Owner) {
  // Gives every class the same return type, so each case of the factory is a plain assignment.
  // Owner is passed on as a raw pointer; the node does not own the booklet.
  return std::make_unique<T>(Owner);
}

}  // namespace

// Row 0 answers for any byte above 36, for example 200, so a byte from a file cannot index past
// the table. The reference points into a static table and stays valid for the whole run.
const TStabilityBookKindInfo& StabilityBookKindInfo(std::uint8_t Kind) { return Kinds[Kind <= 36 ? Kind : 0]; }

// Uses the same fallback as StabilityBookKindInfo, so title and row always belong to the same
// kind.
std::string StabilityBookKindTitle(std::uint8_t Kind) { return Translate(Titles[Kind <= 36 ? Kind : 0]); }

// Every concrete class is chosen here, and each case has to name the class whose Kind() returns
// that number. On a mismatch the node would be saved under one byte and read back as another
// class.
std::unique_ptr<TMavaStabilityBookNode> NewStabilityBookNode(TMavaStabilityBook* Owner, std::uint8_t Kind) {
  std::unique_ptr<TMavaStabilityBookNode> N;
  switch (Kind) {
    case 1: N = Make<TMavaStabilityBookDocument>(Owner); break;
    // Leaves before the Clear below, as there is no node to clear. Callers have to expect nil for
    // this kind.
    case 2: return nullptr;
    case 3: N = Make<TMavaStabilityBookTankLayout>(Owner); break;
    case 4: N = Make<TMavaStabilityBookHopperProp>(Owner); break;
    case 5: N = Make<TMavaStabilityBookTankTables>(Owner); break;
    case 6: N = Make<TMavaStabilityBookHydrostatics>(Owner); break;
    case 7: N = Make<TMavaStabilityBookCrossCurves>(Owner); break;
    case 8: N = Make<TMavaStabilityBookOpenings>(Owner); break;
    case 9: N = Make<TMavaStabilityBookWindmoment>(Owner); break;
    case 10: N = Make<TMavaStabilityBookMaxVCG>(Owner); break;
    case 11: N = Make<TMavaStabilityBookIntactStability>(Owner); break;
    case 12: N = Make<TMavaStabilityBookHTML>(Owner); break;
    case 13: N = Make<TMavaStabilityBookProbDamStab>(Owner); break;
    case 14: N = Make<TMavaStabilityBookLightShip>(Owner); break;
    case 15: N = Make<TMavaStabilityBookEnvelopes>(Owner); break;
    case 16: N = Make<TMavaStabilityBookGrainTables>(Owner); break;
    case 17: N = Make<TMavaStabilityBookUserTable>(Owner); break;
    case 18: N = Make<TMavaStabilityBookIdentification>(Owner); break;
    case 19: N = Make<TMavaStabilityBookTonnageCalculation>(Owner); break;
    case 20: N = Make<TMavaStabilityBookDetDamageStab>(Owner); break;
    case 21: N = Make<TMavaStabilityBookBallastWaterExchange>(Owner); break;
    case 22: N = Make<TMavaStabilityBookMaxGrainMoment>(Owner); break;
    case 23: N = Make<TMavaStabilityBookGMDamStab>(Owner); break;
    case 24: N = Make<TMavaStabilityBookTankGeometryInput>(Owner); break;
    case 25: N = Make<TMavaStabilityBookDesignHydrostatics>(Owner); break;
    case 26: N = Make<TMavaStabilityBookLinesplan>(Owner); break;
    case 27: N = Make<TMavaStabilityBookIncliningTest>(Owner); break;
    case 28: N = Make<TMavaStabilityBookFrameSpacing>(Owner); break;
    case 29: N = Make<TMavaStabilityBookMaxDamagedVCG>(Owner); break;
    case 30: N = Make<TMavaStabilityBookSkeletonPlanes>(Owner); break;
    case 31: N = Make<TMavaStabilityBookLongitudinalStrength>(Owner); break;
    case 32: N = Make<TMavaStabilityBookDraftMarks>(Owner); break;
    case 33: N = Make<TMavaStabilityBookCoordinateSystem>(Owner); break;
    case 34: N = Make<TMavaStabilityBookDeadweightScale>(Owner); break;
    case 35: N = Make<TMavaStabilityBookLoadLineDrafts>(Owner); break;
    case 36: N = Make<TMavaStabilityBookLoadcaseExample>(Owner); break;
    // The plain node reports kind 0, whatever byte asked for it. One made for byte 200 is
    // therefore treated as a grouping node from then on, and 0 is what its Kind() gives on saving.
    default: N = Make<TMavaStabilityBookNode>(Owner); break;
  }
  // Called on the finished object, so the virtual call reaches the Clear of the concrete class; a
  // base constructor could not do that. Some defaults depend on the model (point types, active
  // project, line styles), and the list readers append, so they rely on the lists being empty
  // after this.
  N->Clear();
  return N;
}

// --- weight groups (3, 24) ------------------------------------------------------------

template <std::uint8_t K>
void TMavaStabilityBookWeightGroupChapter<K>::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  // The base copies caption, switch and images for any Source. The group pointers follow only from
  // a chapter of the same K in the same model, since pointers into another model would be saved
  // with that model's indexes.
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  if (const auto* S = SameKind<TMavaStabilityBookWeightGroupChapter<K>>(Source); S && !Foreign)
    WeightGroups = S->WeightGroups;
}

template <std::uint8_t K>
void TMavaStabilityBookWeightGroupChapter<K>::Clear() {
  // Only the references are dropped here; the weight groups belong to the model and live on.
  TMavaStabilityBookChapter::Clear();
  WeightGroups.clear();
}

template <std::uint8_t K>
void TMavaStabilityBookWeightGroupChapter<K>::NotifyRemoved(const TMavaBookletRemoval& Object) {
  TMavaStabilityBookChapter::NotifyRemoved(Object);
  // Object.Object is null when a loading condition or a criteria set goes, and DropObject then
  // changes nothing.
  DropObject(WeightGroups, Object.Object);
}

template <std::uint8_t K>
void TMavaStabilityBookWeightGroupChapter<K>::LoadFields(TMavaFileBuffer& B) {
  // The whole extra record is one index list. The model's weight groups have to be in place before
  // this runs, because indexes are resolved at once and not looked up again later.
  LoadWeightGroups(B, Model(), WeightGroups);
}

template <std::uint8_t K>
void TMavaStabilityBookWeightGroupChapter<K>::SaveFields(TMavaFileBuffer& B) const {
  SaveWeightGroups(B, WeightGroups);
}

// The member bodies stand in this source file, so each K in use has to be instantiated here.
// Another number used elsewhere would compile against the class declaration and then fail to link.
template class TMavaStabilityBookWeightGroupChapter<3>;
template class TMavaStabilityBookWeightGroupChapter<24>;

// --- tank sounding tables (5) -----------------------------------------------------------

void TMavaStabilityBookTankTables::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  // Input holds ranges and settings that mean the same in any model, so it is copied even when
  // Foreign is set; the tank pointers are copied only within one model.
  if (const auto* S = SameKind<TMavaStabilityBookTankTables>(Source)) {
    Input.Assign(S->Input);
    if (!Foreign) Tanks = S->Tanks;
  }
}

void TMavaStabilityBookTankTables::Clear() {
  TMavaStabilityBookChapter::Clear();
  Input.Init();
  Tanks.clear();
}

void TMavaStabilityBookTankTables::NotifyRemoved(const TMavaBookletRemoval& Object) {
  TMavaStabilityBookChapter::NotifyRemoved(Object);
  // A tank may go while the chapter stays; its pointer has to leave the list now, because
  // SaveTanks and later reports work from this list.
  DropObject(Tanks, Object.Object);
}

void TMavaStabilityBookTankTables::LoadFields(TMavaFileBuffer& B) {
  // The record has no field tags: the input comes first, then the tank list, exactly as SaveFields
  // writes them. Input gets the file version because its own layout depends on it.
  Input.LoadBinary(B, B.Version);
  LoadTanks(B, Model(), Tanks);
}

void TMavaStabilityBookTankTables::SaveFields(TMavaFileBuffer& B) const {
  Input.SaveBinary(B, B.Version);
  SaveTanks(B, Model(), Tanks);
}

// --- hydrostatics (6), cross curves (7) ---------------------------------------------------

void TMavaStabilityBookHydrostatics::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  // Input has no references to model objects that need leaving out, so Foreign plays no part here.
  if (const auto* S = SameKind<TMavaStabilityBookHydrostatics>(Source)) Input.Assign(S->Input);
}

void TMavaStabilityBookHydrostatics::Clear() {
  TMavaStabilityBookChapter::Clear();
  Input.Init();
}

// Takes the shared drafts and trims and overwrites the chapter's own ranges with them;
// Displacements and Option are not used by this kind.
void TMavaStabilityBookHydrostatics::ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) {
  Input.Drafts.Assign(Settings.Drafts);
  Input.Trims.Assign(Settings.Trims);
  TMavaStabilityBookChapter::ApplyGeneralSettings(Settings);
}

void TMavaStabilityBookHydrostatics::LoadFields(TMavaFileBuffer& B) { Input.LoadBinary(B, B.Version); }
void TMavaStabilityBookHydrostatics::SaveFields(TMavaFileBuffer& B) const { Input.SaveBinary(B, B.Version); }

void TMavaStabilityBookCrossCurves::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  if (const auto* S = SameKind<TMavaStabilityBookCrossCurves>(Source)) Input.Assign(S->Input);
}

void TMavaStabilityBookCrossCurves::Clear() {
  TMavaStabilityBookChapter::Clear();
  Input.Init();
}

// Uses all four shared settings, unlike hydrostatics: the displacements go into the range of that
// name, and the option byte becomes CrossMode1.
void TMavaStabilityBookCrossCurves::ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) {
  Input.Drafts.Assign(Settings.Drafts);
  Input.Trims.Assign(Settings.Trims);
  Input.Displacements.Assign(Settings.Displacements);
  Input.CrossMode1 = Settings.Option;
  TMavaStabilityBookChapter::ApplyGeneralSettings(Settings);
}

void TMavaStabilityBookCrossCurves::LoadFields(TMavaFileBuffer& B) { Input.LoadBinary(B, B.Version); }
void TMavaStabilityBookCrossCurves::SaveFields(TMavaFileBuffer& B) const { Input.SaveBinary(B, B.Version); }

// --- critical points (8) ---------------------------------------------------------------

void TMavaStabilityBookOpenings::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  // The types are bits and not pointers to points, so the set can also be taken over from another
  // model.
  if (const auto* S = SameKind<TMavaStabilityBookOpenings>(Source)) PointTypes = S->PointTypes;
}

void TMavaStabilityBookOpenings::Clear() {
  TMavaStabilityBookChapter::Clear();
  // The default is worked out from the model at this moment: of down flooding and deck line
  // points, those the model has. With deck line points only, just that bit is set; without a model
  // or critical points the set is 0. Points added later do not change it.
  const TTavren* M = Model();
  const std::uint16_t Present = M && M->CriticalPoints ? M->CriticalPoints->PresentTypes() : 0;
  PointTypes = Present & static_cast<std::uint16_t>((1u << CtDownFlooding) | (1u << CtDeckLine));
}

void TMavaStabilityBookOpenings::LoadFields(TMavaFileBuffer& B) {
  // Versions below 286 have no bytes for this field. Reading even the count would eat into the
  // next record, so the set chosen by Clear stays in force.
  if (B.Version < 286) return;
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (n <= 0 || !B.CheckCount(n, 4)) return;
  // The default from Clear is dropped only after a usable count has been read, so a count that is
  // refused leaves the default standing.
  PointTypes = 0;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    std::int32_t t = -1;
    B.LoadInteger(t);
    // Stored as type numbers and turned into bits. The numbers 0, 3 and 12 give 1 + 8 = 9, as 12
    // is outside 0 to 10 and is passed over; a repeated number sets the same bit again and does no
    // harm.
    if (t >= 0 && t <= 10) PointTypes |= static_cast<std::uint16_t>(1u << t);
  }
}

void TMavaStabilityBookOpenings::SaveFields(TMavaFileBuffer& B) const {
  if (B.Version < 286) return;
  // The numbers are gathered first because their count has to precede them in the file. A set of 9
  // is written as 2, 0, 3, in rising order.
  std::vector<std::int32_t> Types;
  for (std::int32_t t = 0; t < 16; ++t)
    if (PointTypes & (1u << t)) Types.push_back(t);
  B.AddInteger(static_cast<std::int32_t>(Types.size()));
  for (std::int32_t t : Types) B.AddInteger(t);
}

// --- wind moments (9), maximum VCG' (10) ---------------------------------------------------

void TMavaStabilityBookWindmoment::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  if (const auto* S = SameKind<TMavaStabilityBookWindmoment>(Source)) {
    Input.Assign(S->Input);
    // Silhouettes are pointers into the model, so a foreign copy gets the input but no selection.
    if (!Foreign) Silhouettes = S->Silhouettes;
  }
}

void TMavaStabilityBookWindmoment::Clear() {
  TMavaStabilityBookChapter::Clear();
  Input.Init();
  Silhouettes.clear();
}

void TMavaStabilityBookWindmoment::NotifyRemoved(const TMavaBookletRemoval& Object) {
  TMavaStabilityBookChapter::NotifyRemoved(Object);
  DropObject(Silhouettes, Object.Object);
}

void TMavaStabilityBookWindmoment::ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) {
  // Of the shared settings this kind has use for the drafts alone.
  Input.WindDrafts.Assign(Settings.Drafts);
  TMavaStabilityBookChapter::ApplyGeneralSettings(Settings);
}

void TMavaStabilityBookWindmoment::LoadFields(TMavaFileBuffer& B) {
  // Input and silhouettes are present in every version this chapter reads, in this fixed order;
  // the version matters only inside Input.
  Input.LoadBinary(B, B.Version);
  LoadSilhouettes(B, Model(), Silhouettes);
}

void TMavaStabilityBookWindmoment::SaveFields(TMavaFileBuffer& B) const {
  Input.SaveBinary(B, B.Version);
  SaveSilhouettes(B, Silhouettes);
}

void TMavaStabilityBookMaxVCG::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  if (const auto* S = SameKind<TMavaStabilityBookMaxVCG>(Source)) {
    Input.Assign(S->Input);
    // As with the wind moments, a copy into another model starts without silhouettes and has to be
    // given its own.
    if (!Foreign) Silhouettes = S->Silhouettes;
  }
}

void TMavaStabilityBookMaxVCG::Clear() {
  TMavaStabilityBookChapter::Clear();
  Input.Init();
  Silhouettes.clear();
}

void TMavaStabilityBookMaxVCG::NotifyRemoved(const TMavaBookletRemoval& Object) {
  TMavaStabilityBookChapter::NotifyRemoved(Object);
  // Compares addresses only, so it does not matter whether other silhouettes in the list have
  // already been destroyed.
  DropObject(Silhouettes, Object.Object);
}

void TMavaStabilityBookMaxVCG::ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) {
  // The field names do not show the pairing: VCGRange1 takes the displacements and VCGMode takes
  // the option byte.
  Input.VCGDrafts.Assign(Settings.Drafts);
  Input.VCGTrims.Assign(Settings.Trims);
  Input.VCGRange1.Assign(Settings.Displacements);
  Input.VCGMode = Settings.Option;
  TMavaStabilityBookChapter::ApplyGeneralSettings(Settings);
}

void TMavaStabilityBookMaxVCG::LoadFields(TMavaFileBuffer& B) {
  Input.LoadBinary(B, B.Version);
  const TTavren* M = Model();
  // From version 175 on the chapter stores its own index list. Below that there is none, and the
  // selection is rebuilt from a flag on each silhouette, so the model's silhouettes have to be
  // read, flags included, before the booklet.
  if (B.Version >= 175) {
    LoadSilhouettes(B, M, Silhouettes);
  } else if (M) {
    // Older files: the silhouettes that were selected themselves.
    for (std::int32_t i = 0; i < M->NumberOfWindSilhouettes(); ++i)
      if (auto* W = static_cast<TMavaWindSilhouette*>(M->WindSilhouette(i)); W && W->SilhouetteFlag1)
        Silhouettes.push_back(W);
  }
}

void TMavaStabilityBookMaxVCG::SaveFields(TMavaFileBuffer& B) const {
  Input.SaveBinary(B, B.Version);
  // Uses the same version bound as LoadFields. If the list were written at version 174, its reader
  // would take the count for the start of the next record.
  if (B.Version >= 175) SaveSilhouettes(B, Silhouettes);
}

// --- intact stability (11), longitudinal strength (31) -------------------------------------

template <std::uint8_t K>
void TMavaStabilityBookLoadCaseChapter<K>::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  if (const auto* S = SameKind<TMavaStabilityBookLoadCaseChapter<K>>(Source)) {
    // The report options are plain values and travel between models; the loading conditions do so
    // only when both chapters belong to the same model.
    Options = S->Options;
    if (!Foreign) LoadCases = S->LoadCases;
  }
}

template <std::uint8_t K>
void TMavaStabilityBookLoadCaseChapter<K>::Clear() {
  TMavaStabilityBookChapter::Clear();
  LoadCases.clear();
  Options.Init();
  // Kind 31 starts with another choice of report parts than kind 11. These lines have to come
  // after Options.Init, which would otherwise overwrite them; the flags not named here keep the
  // values of Init.
  if (K == 31) {
    Options.ReportFlag1 = Options.ReportFlag2 = true;
    Options.ReportFlag4 = Options.ReportFlag5 = false;
  }
}

template <std::uint8_t K>
void TMavaStabilityBookLoadCaseChapter<K>::NotifyRemoved(const TMavaBookletRemoval& Object) {
  TMavaStabilityBookChapter::NotifyRemoved(Object);
  // Only a removed loading condition matters to this chapter; for a tank or silhouette
  // Object.LoadCase is null and the list stays.
  DropLoadCase(LoadCases, Object.LoadCase);
}

template <std::uint8_t K>
void TMavaStabilityBookLoadCaseChapter<K>::LoadFields(TMavaFileBuffer& B) {
  // Options and list came together with version 179. An older record ends before them, so the
  // chapter keeps the defaults that Clear set for its K.
  if (B.Version < 179) return;
  Options.LoadBinary(B, B.Version);
  LoadLoadCases(B, Model(), LoadCases);
}

template <std::uint8_t K>
void TMavaStabilityBookLoadCaseChapter<K>::SaveFields(TMavaFileBuffer& B) const {
  if (B.Version < 179) return;
  Options.SaveBinary(B, B.Version);
  SaveLoadCases(B, Model(), LoadCases);
}

// Both kinds share the bodies above and differ only in K, so a change to one member applies to
// intact stability and longitudinal strength alike.
template class TMavaStabilityBookLoadCaseChapter<11>;
template class TMavaStabilityBookLoadCaseChapter<31>;

// --- user defined text (12) ------------------------------------------------------------------

bool TMavaStabilityBookHTML::IsEmpty() const {
  // True for no lines at all, since all_of holds for an empty range, and for lines that are all
  // blank. A line with a single space counts as text.
  return std::all_of(Lines.begin(), Lines.end(), [](const std::string& L) { return L.empty(); });
}

void TMavaStabilityBookHTML::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  if (const auto* S = SameKind<TMavaStabilityBookHTML>(Source)) {
    // Everything copied here is plain text or a switch, so Foreign makes no difference.
    Name = S->Name;
    Lines = S->Lines;
    Caption = S->Caption;
    Enabled = S->Enabled;
  }
}

void TMavaStabilityBookHTML::Clear() {
  TMavaStabilityBookChapter::Clear();
  // Set after the base Clear so that it has the last word: a new text chapter starts switched off,
  // although a node's switch is on by default.
  Enabled = false;
  Name.clear();
  Lines.clear();
}

void TMavaStabilityBookHTML::LoadFields(TMavaFileBuffer& B) {
  const int v = B.Version;
  B.LoadString(Name);
  std::int32_t n = 0;
  B.LoadInteger(n);
  // In versions 190 to 205, both included, the integer is a length in bytes and not a number of
  // lines. With n = 40 the position moves on by 40, so the next record is read from its proper
  // start, and Lines stays empty.
  if (v >= 190 && v <= 205) {
    // A text form of those versions that nothing reads; it is skipped.
    if (n > 0 && B.CheckCount(n, 1)) B.Seek(B.Position() + n);
    return;
  }
  // Counts at least 4 bytes for each line, so a count of 1000 with fewer than 4000 bytes left is
  // refused before anything is appended.
  if (n <= 0 || !B.CheckCount(n, 4)) return;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    std::string L;
    // Lines are plain strings below version 177 and wide strings from there on. SaveFields has to
    // switch at the same number, because the two forms cannot be told apart in the file.
    if (v < 177)
      B.LoadString(L);
    else
      B.LoadWideString(L);
    Lines.push_back(std::move(L));
  }
}

void TMavaStabilityBookHTML::SaveFields(TMavaFileBuffer& B) const {
  const int v = B.Version;
  B.AddString(Name);
  // A zero byte length is what LoadFields expects here and makes it skip nothing. A file of these
  // versions therefore carries the name but none of the lines.
  if (v >= 190 && v <= 205) {
    B.AddInteger(0);
    return;
  }
  B.AddInteger(static_cast<std::int32_t>(Lines.size()));
  for (const std::string& L : Lines) {
    if (v < 177)
      B.AddString(L);
    else
      B.AddWideString(L);
  }
}

// --- probabilistic damage stability (13) -------------------------------------------------------

void TMavaStabilityBookProbDamStab::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  if (const auto* S = SameKind<TMavaStabilityBookProbDamStab>(Source)) {
    Option = S->Option;
    // The loading condition is a pointer into the model of Source and would mean nothing to a
    // chapter in another model.
    if (!Foreign) LoadCase = S->LoadCase;
  }
}

void TMavaStabilityBookProbDamStab::Clear() {
  TMavaStabilityBookChapter::Clear();
  Option = false;
  LoadCase = nullptr;
  Text.clear();
}

void TMavaStabilityBookProbDamStab::NotifyRemoved(const TMavaBookletRemoval& Object) {
  TMavaStabilityBookChapter::NotifyRemoved(Object);
  // The first test keeps the removal of other objects, where Object.LoadCase is null, from being
  // compared with the stored reference.
  if (Object.LoadCase && Object.LoadCase == LoadCase) LoadCase = nullptr;
}

void TMavaStabilityBookProbDamStab::LoadFields(TMavaFileBuffer& B) {
  // The index is present in every version; -1 or an index past the list gives nil, meaning that no
  // condition is chosen. Option follows from version 199 and the text from 375, each keeping its
  // default in older files.
  std::int32_t k = -1;
  B.LoadInteger(k);
  LoadCase = LoadCaseAt(Model(), k);
  if (B.Version >= 199) B.LoadBoolean(Option);
  if (B.Version >= 375) {
    std::string T;
    B.LoadString(T);
    Text.clear();
    // Splits at CR LF. For "a\r\nb\r\n" the first find gives 1, so "a" is stored and p becomes 3;
    // the next gives 4, "b" is stored and p becomes 6, the size, which ends the loop without an
    // extra blank line. A last line without a line end is taken by the npos branch.
    for (std::size_t p = 0; p < T.size();) {
      const std::size_t e = T.find("\r\n", p);
      if (e == std::string::npos) {
        Text.push_back(T.substr(p));
        break;
      }
      Text.push_back(T.substr(p, e - p));
      p = e + 2;
    }
  }
}

void TMavaStabilityBookProbDamStab::SaveFields(TMavaFileBuffer& B) const {
  B.AddInteger(IndexOfLoadCase(Model(), LoadCase));
  if (B.Version >= 199) B.AddBoolean(Option);
  if (B.Version >= 375) {
    std::string T;
    // Every line gets a line end, the last one too, which lets trailing blank lines survive: "a"
    // and an empty line become "a\r\n\r\n" and split into the same two again. A line that itself
    // contains CR LF would come back as two.
    for (const std::string& L : Text) T += L + "\r\n";
    B.AddString(T);
  }
}

// --- grain particulars (16) ---------------------------------------------------------------------

void TMavaStabilityBookGrainTables::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  // The list is taken from a source of any kind that is a grain chapter.
  if (const auto* S = SameKind<TMavaStabilityBookGrainTables>(Source); S && !Foreign) Tanks = S->Tanks;
}

void TMavaStabilityBookGrainTables::Clear() {
  TMavaStabilityBookChapter::Clear();
  Tanks.clear();
}

void TMavaStabilityBookGrainTables::NotifyRemoved(const TMavaBookletRemoval& Object) {
  TMavaStabilityBookChapter::NotifyRemoved(Object);
  // Needed for tanks found through weight groups as well: once loaded, the list is the chapter's
  // own and no longer follows the groups.
  DropObject(Tanks, Object.Object);
}

void TMavaStabilityBookGrainTables::LoadFields(TMavaFileBuffer& B) {
  const TTavren* M = Model();
  // From version 287 on the tanks are stored as indexes and the weight groups are not consulted.
  if (B.Version >= 287) {
    LoadTanks(B, M, Tanks);
    return;
  }
  // Older files: the tanks of the weight groups of the grain kind.
  if (!M) return;
  // Members that are not tanks fail the cast and are passed over. AddUnique keeps a tank that sits
  // in two such groups from being listed twice, so the order is that of first appearance. The
  // model's groups and their members have to be loaded before this.
  for (std::int32_t g = 0; g < M->NumberOfWeightGroups(); ++g)
    if (const TMavaWeightGroup* G = M->WeightGroup(g); G && G->Kind == 5)
      for (IMavaWeightGroupMember* I : G->Items())
        if (auto* T = dynamic_cast<TMavaTank*>(I)) AddUnique(Tanks, T);
}

void TMavaStabilityBookGrainTables::SaveFields(TMavaFileBuffer& B) const {
  // Writes nothing below 287, since LoadFields reads no bytes there and derives the list from the
  // model instead.
  if (B.Version >= 287) SaveTanks(B, Model(), Tanks);
}

// --- user defined table (17) ----------------------------------------------------------------------

void TMavaStabilityBookTableCell::Init() {
  Text.clear();
  // A fresh cell starts with 1, whereas the filler cells of ResizeCells have 0. Clear runs both,
  // so the single cell of a new table ends up with 1.
  Value = 1;
  Alignment = 0;
  Bold = false;
  Italic = false;
}

// Brings Cells to RowCount by ColumnCount and keeps the cells that remain. Going from 2 rows by 2
// columns to 3 by 1 cuts the second column and adds a third row of one zero cell. Negative counts
// act as 0. Call it after changing either count and before indexing Cells.
void TMavaStabilityBookUserTable::ResizeCells() {
  // A table without columns holds no cells, whatever its row count says.
  Cells.resize(ColumnCount > 0 ? static_cast<std::size_t>(std::max(0, RowCount)) : 0);
  const TMavaStabilityBookTableCell Zero{{}, 0, 0, false, false, false};
  for (auto& Row : Cells) Row.resize(static_cast<std::size_t>(std::max(0, ColumnCount)), Zero);
}

void TMavaStabilityBookUserTable::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  if (const auto* S = SameKind<TMavaStabilityBookUserTable>(Source)) {
    ColumnCount = S->ColumnCount;
    RowCount = S->RowCount;
    ResizeCells();
    Width = S->Width;
    WidthInPercent = S->WidthInPercent;
    // Replaces the grid that was just sized, so the shape is whatever Source really holds, even if
    // its counts were changed without a resize. SaveFields copes with such a difference.
    Cells = S->Cells;
  }
}

void TMavaStabilityBookUserTable::Clear() {
  TMavaStabilityBookChapter::Clear();
  ColumnCount = RowCount = 1;
  Width = 100;
  WidthInPercent = true;
  // ResizeCells keeps surviving cells, so the old ones have to go first or the top left text would
  // outlive the Clear. The result is one empty cell in a table 100 percent wide.
  Cells.clear();
  ResizeCells();
  for (auto& Row : Cells)
    for (auto& C : Row) C.Init();
}

void TMavaStabilityBookUserTable::LoadFields(TMavaFileBuffer& B) {
  // The counts are read into locals and reach the members only after the check, so a refused table
  // never leaves its sizes in the chapter. The product is taken in 64 bits: 100000 by 100000 is
  // ten thousand million and would overflow 32.
  std::int32_t c = 0, r = 0;
  B.LoadInteger(c);
  B.LoadInteger(r);
  B.LoadInteger(Width);
  B.LoadBoolean(WidthInPercent);
  // Every cell takes at least 10 bytes (an empty text, the value, the
  // alignment and three flags): the table cannot hold more cells than the
  // bytes that remain.
  if (c < 0 || r < 0 || (std::int64_t{c} * r > 0 && !B.CheckCount(std::int64_t{c} * r, 10))) {
    // With unusable counts nobody can tell where the table ends, so the read is marked as failed
    // instead of going on at a wrong position. The test avoids raising the failure again when the
    // check above has already done so.
    if (!B.ReadError) B.FailRead();
    c = r = 0;
  }
  ColumnCount = c;
  RowCount = r;
  // Old cells would otherwise be kept by ResizeCells. The loops below then visit exactly the cells
  // the counts promise, row by row, in the order SaveFields writes them.
  Cells.clear();
  ResizeCells();
  for (auto& Row : Cells)
    for (auto& Cell : Row) {
      // Alignment takes a single byte in the file, so it passes through a byte variable here and
      // is narrowed in SaveFields; only values from 0 to 255 survive.
      std::uint8_t a = 0;
      B.LoadString(Cell.Text);
      B.LoadSmallInt(Cell.Value);
      B.LoadByte(a);
      Cell.Alignment = a;
      B.LoadBoolean(Cell.Bold);
      B.LoadBoolean(Cell.Italic);
      B.LoadBoolean(Cell.Flag);
    }
}

void TMavaStabilityBookUserTable::SaveFields(TMavaFileBuffer& B) const {
  B.AddInteger(ColumnCount);
  B.AddInteger(RowCount);
  B.AddInteger(Width);
  B.AddBoolean(WidthInPercent);
  // A table without columns has no cells to write, whatever its row count
  // (a damaged file may give it two thousand million rows).
  if (ColumnCount <= 0) return;
  // Driven by the counts and not by the size of Cells, because the reader works out the number of
  // cells from the counts alone. Writing fewer would shift everything that follows.
  for (std::int32_t r = 0; r < RowCount; ++r)
    for (std::int32_t c = 0; c < ColumnCount; ++c) {
      // Cells a caller has not resized to yet are written as empty ones.
      static const TMavaStabilityBookTableCell Missing{{}, 0, 0, false, false, false};
      // Both indexes start at 0, so the casts are exact and serve the comparison with the unsigned
      // sizes. The row has to be tested before Cells[R] is touched.
      const auto R = static_cast<std::size_t>(r), C = static_cast<std::size_t>(c);
      const auto& Cell = R < Cells.size() && C < Cells[R].size() ? Cells[R][C] : Missing;
      B.AddString(Cell.Text);
      B.AddSmallInt(Cell.Value);
      B.AddByte(static_cast<std::uint8_t>(Cell.Alignment));
      B.AddBoolean(Cell.Bold);
      B.AddBoolean(Cell.Italic);
      B.AddBoolean(Cell.Flag);
    }
}

// --- identification (18) ---------------------------------------------------------------------------

void TMavaStabilityBookIdentification::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  // An index and not a pointer, so it is copied for a foreign Source too; there it may point past
  // the project list and is brought into range when used.
  if (const auto* S = SameKind<TMavaStabilityBookIdentification>(Source)) ProjectIndex = S->ProjectIndex;
}

void TMavaStabilityBookIdentification::Clear() {
  TMavaStabilityBookChapter::Clear();
  const TTavren* M = Model();
  // A new chapter describes the project that is active now. A later change of the active project
  // does not reach it.
  ProjectIndex = M ? M->ProjectSettings->Projects.ActiveIndex() : -1;
}

std::int32_t TMavaStabilityBookIdentification::GetRecordIndex() {
  const TTavren* M = Model();
  const int n = M ? M->ProjectSettings->Projects.Count() : 0;
  // Pulls the index into range and stores it: with 3 projects, 5 becomes 2 and -1 becomes 0. The
  // case of no projects is handled apart because std::clamp requires its lower bound not to exceed
  // the upper, and n - 1 would be -1.
  ProjectIndex = n == 0 ? -1 : std::clamp(ProjectIndex, 0, n - 1);
  return ProjectIndex;
}

bool TMavaStabilityBookIdentification::DataCondition() const {
  const TTavren* M = Model();
  const int n = M ? M->ProjectSettings->Projects.Count() : 0;
  // Also covers a missing model, since n is then 0, so M can be followed below. The index is
  // clamped as in GetRecordIndex but not stored, as this method is const.
  if (n == 0) return false;
  const TTavrenData* D = M->ProjectSettings->Projects.Item(std::clamp(ProjectIndex, 0, n - 1));
  return D && !D->IsEmpty();
}

void TMavaStabilityBookIdentification::LoadFields(TMavaFileBuffer& B) {
  // Files below version 264 have no index, and the active project set by Clear stays chosen.
  if (B.Version >= 264) B.LoadInteger(ProjectIndex);
}

void TMavaStabilityBookIdentification::SaveFields(TMavaFileBuffer& B) const {
  if (B.Version >= 264) B.AddInteger(ProjectIndex);
}

// --- deterministic damage stability (20) -------------------------------------------------------------

void TMavaStabilityBookDetDamageStab::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  // Both lists refer to objects of the model, so a foreign copy takes neither.
  if (const auto* S = SameKind<TMavaStabilityBookDetDamageStab>(Source); S && !Foreign) {
    LoadCases = S->LoadCases;
    DamageCases = S->DamageCases;
  }
}

void TMavaStabilityBookDetDamageStab::Clear() {
  TMavaStabilityBookChapter::Clear();
  LoadCases.clear();
  DamageCases.clear();
}

void TMavaStabilityBookDetDamageStab::NotifyRemoved(const TMavaBookletRemoval& Object) {
  TMavaStabilityBookChapter::NotifyRemoved(Object);
  DropLoadCase(LoadCases, Object.LoadCase);
}

void TMavaStabilityBookDetDamageStab::LoadFields(TMavaFileBuffer& B) {
  // Two index lists follow each other. The second has to be read through even though its values
  // are dropped, or the next record would start in the middle of it.
  LoadLoadCases(B, Model(), LoadCases);
  // The model keeps no deterministic damage cases, so no stored index
  // matches one.
  LoadIndexes(B, [](std::int32_t) {});
}

void TMavaStabilityBookDetDamageStab::SaveFields(TMavaFileBuffer& B) const {
  SaveLoadCases(B, Model(), LoadCases);
  // The empty damage case list still needs its count, as LoadFields reads a second list in every
  // version.
  B.AddInteger(0);
}

// --- maximum grain heeling moments (22) ----------------------------------------------------------------

void TMavaStabilityBookMaxGrainMoment::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  if (const auto* S = SameKind<TMavaStabilityBookMaxGrainMoment>(Source)) Input.Assign(S->Input);
}

void TMavaStabilityBookMaxGrainMoment::Clear() {
  TMavaStabilityBookChapter::Clear();
  Input.Init();
}

void TMavaStabilityBookMaxGrainMoment::ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) {
  // The numbers of the ranges do not follow the order of the settings: 1 takes the drafts, 2 the
  // displacements and 3 the trims.
  Input.GrainRange1.Assign(Settings.Drafts);
  Input.GrainRange3.Assign(Settings.Trims);
  Input.GrainRange2.Assign(Settings.Displacements);
  Input.GrainMode1 = Settings.Option;
  TMavaStabilityBookChapter::ApplyGeneralSettings(Settings);
}

void TMavaStabilityBookMaxGrainMoment::LoadFields(TMavaFileBuffer& B) { Input.LoadBinary(B, B.Version); }
void TMavaStabilityBookMaxGrainMoment::SaveFields(TMavaFileBuffer& B) const { Input.SaveBinary(B, B.Version); }

// --- linesplan (26) ----------------------------------------------------------------------------------

void TMavaStabilityBookLinesplan::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  if (const auto* S = SameKind<TMavaStabilityBookLinesplan>(Source)) Options.Assign(S->Options);
}

void TMavaStabilityBookLinesplan::Clear() {
  TMavaStabilityBookChapter::Clear();
  Options.Init();
  const TTavren* M = Model();
  // The styles are set up on top of what Init leaves, and only while the model is not being torn
  // down. Lighting is switched off last, in either case, so neither step before it can turn it on
  // again.
  if (M && !M->IsDestroying()) Options.InitStyles(TMavaLinesplanColors{});
  Options.UseLighting = false;
}

void TMavaStabilityBookLinesplan::LoadFields(TMavaFileBuffer& B) { Options.LoadBinary(B, B.Version); }
void TMavaStabilityBookLinesplan::SaveFields(TMavaFileBuffer& B) const { Options.SaveBinary(B, B.Version); }

// --- maximum damaged VCG' (29) ------------------------------------------------------------------------

void TMavaStabilityBookMaxDamagedVCG::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  // Its input refers to damage cases of its own model.
  if (const auto* S = SameKind<TMavaStabilityBookMaxDamagedVCG>(Source); S && !Foreign) Input.Assign(S->Input);
}

void TMavaStabilityBookMaxDamagedVCG::Clear() {
  TMavaStabilityBookChapter::Clear();
  Input.Init();
}

void TMavaStabilityBookMaxDamagedVCG::NotifyRemoved(const TMavaBookletRemoval& Object) {
  TMavaStabilityBookChapter::NotifyRemoved(Object);
  // Input keeps its own silhouette references, so it is asked to drop this one. The cast gives nil
  // for a tank, a weight group or a removal without an object.
  if (const auto* W = dynamic_cast<const TMavaWindSilhouette*>(Object.Object)) Input.RemoveWindSilhouette(W);
}

void TMavaStabilityBookMaxDamagedVCG::ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) {
  // Only drafts and trims are shared with the damaged calculation; displacements and the option
  // byte are not passed on.
  Input.DamagedDrafts.Assign(Settings.Drafts);
  Input.DamagedTrims.Assign(Settings.Trims);
  TMavaStabilityBookChapter::ApplyGeneralSettings(Settings);
}

namespace {
// Nothing is filtered out, so the position in the result equals the model's own index. Load and
// save both build the list this way, and it has to stay unfiltered for stored positions to find
// the same silhouettes.
std::vector<TMavaWindSilhouette*> SilhouettesOf(const TTavren* M) {
  std::vector<TMavaWindSilhouette*> R;
  if (M)
    for (std::int32_t i = 0; i < M->NumberOfWindSilhouettes(); ++i)
      R.push_back(static_cast<TMavaWindSilhouette*>(M->WindSilhouette(i)));
  return R;
}
}  // namespace

void TMavaStabilityBookMaxDamagedVCG::LoadFields(TMavaFileBuffer& B) {
  // Unlike the other kinds, this one leaves the resolving of indexes to Input, which therefore
  // needs the silhouettes as a list.
  const auto Silhouettes = SilhouettesOf(Model());
  Input.LoadBinary(B, B.Version, Silhouettes, {});
}

void TMavaStabilityBookMaxDamagedVCG::SaveFields(TMavaFileBuffer& B) const {
  const auto Silhouettes = SilhouettesOf(Model());
  Input.SaveBinary(B, B.Version, Silhouettes, {});
}

// --- load line drafts (35) ----------------------------------------------------------------------------

void TMavaStabilityBookLoadLineDrafts::Clear() {
  TMavaStabilityBookChapter::Clear();
  Sections.clear();
}

void TMavaStabilityBookLoadLineDrafts::NotifyRemoved(const TMavaBookletRemoval& Object) {
  TMavaStabilityBookChapter::NotifyRemoved(Object);
  const std::int32_t i = Object.CriterionSection;
  // CriterionSection is -1 unless a criteria set goes, so removals of other objects end here.
  if (i < 0) return;
  // Sections holds positions, so those behind the removed set move down by one. Removing 2 from 0,
  // 2, 3 leaves 0, 3 and then 0, 2. The erase has to come first: after the shift, the former 3
  // would be taken for the removed 2.
  std::erase(Sections, i);
  for (std::int32_t& s : Sections)
    if (s > i) --s;
}

void TMavaStabilityBookLoadLineDrafts::LoadFields(TMavaFileBuffer& B) {
  const TTavren* M = Model();
  LoadIndexes(B, [&](std::int32_t k) {
    // The criteria sets of the project settings have to be loaded already, since an index is kept
    // only when it lies within their present number.
    if (M && k >= 0 && k < M->ProjectSettings->NumberOfCriterionSections()) Sections.push_back(k);
  });
}

void TMavaStabilityBookLoadLineDrafts::SaveFields(TMavaFileBuffer& B) const {
  B.AddInteger(static_cast<std::int32_t>(Sections.size()));
  // The entries are indexes already and need no lookup. They are right only because NotifyRemoved
  // shifts them whenever a set goes.
  for (std::int32_t s : Sections) B.AddInteger(s);
}

// --- stability example (36) ---------------------------------------------------------------------------

void TMavaStabilityBookLoadcaseExample::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  // The condition is this kind's one field, so a foreign copy receives nothing beyond what the
  // base copies.
  if (const auto* S = SameKind<TMavaStabilityBookLoadcaseExample>(Source); S && !Foreign) LoadCase = S->LoadCase;
}

void TMavaStabilityBookLoadcaseExample::Clear() {
  TMavaStabilityBookChapter::Clear();
  LoadCase = nullptr;
}

void TMavaStabilityBookLoadcaseExample::NotifyRemoved(const TMavaBookletRemoval& Object) {
  TMavaStabilityBookChapter::NotifyRemoved(Object);
  // Clears the reference while the condition is still being announced as going, so SaveFields
  // cannot look up a dead pointer later and writes -1.
  if (Object.LoadCase && Object.LoadCase == LoadCase) LoadCase = nullptr;
}

void TMavaStabilityBookLoadcaseExample::LoadFields(TMavaFileBuffer& B) {
  // A single index without a count; -1 gives nil, which matches what SaveFields writes when no
  // condition is chosen.
  std::int32_t k = -1;
  B.LoadInteger(k);
  LoadCase = LoadCaseAt(Model(), k);
}

void TMavaStabilityBookLoadcaseExample::SaveFields(TMavaFileBuffer& B) const {
  B.AddInteger(IndexOfLoadCase(Model(), LoadCase));
}
