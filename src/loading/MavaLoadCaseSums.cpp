// The sums of a condition's items: displacement, centre of gravity,
// lightship and deadweight, free-surface moments, radii of gyration,
// suspended loads and the totals per weight group; the equilibrium centre in
// the floating frame and the criteria checks.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "criteria/MavaCriteriaSet.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaCrane.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaPlacedItemGeometry.h"
#include "loading/MavaScopedDensity.h"
#include "model/MavaCriterionSectionRecord.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTanklist.h"

namespace {

bool OnLightshipObject(const TMavaLoadCaseItem& I) {
  if (!I.IsPlaced() || !I.Position->Owner) return false;
  const TMavaWeightGroup* G = I.Position->Owner->WeightGroup;
  return G && G->PartOfLightShip;
}

bool Skipped(const TMavaLoadCaseItem& I) { return OnLightshipObject(I) && I.BallastIndex == 255; }

bool IsGear(const TMavaLoadCaseItem& I) { return I.Kind() == ikCrane || I.Kind() == ikAFrame; }

// The condition's part of a placed item with a ballast index (the part's
// own weight too when no lightship item takes it).
double PlacedWeight(const TMavaLoadCaseItem& I) { return PlacedConditionWeight(I); }

// Calls Add (weight, point) for each weight an item puts in the ship. A
// crane or A-frame item gives the records of its crane state: the gear's
// own parts where its settings put them (when the gear's weight goes with
// the condition rather than the lightship) and the load at the rope point.
template <class F>
void ForEachPart(const TMavaLoadCaseItem& I, F&& Add) {
  if (IsGear(I) && I.Crane()) {
    I.UpdateCraneState();
    if (I.CraneStructureCounts())
      for (const TMavaCraneWeightItem& R : I.CraneProperties.Structure) Add(R.Weight, R.Centre);
    for (const TMavaCraneWeightItem& R : I.CraneProperties.Suspended) Add(R.Weight, R.Centre);
  } else if (I.IsPlaced() && I.BallastIndex != 255) {
    Add(PlacedWeight(I), I.GetCentreOfGravity());
  } else {
    Add(I.GetWeight(), I.GetCentreOfGravity());
  }
}

struct TMoments {
  double W = 0.0;
  T3DCoordinate M;
  void Add(double w, const T3DCoordinate& P) {
    W += w;
    M.X += w * P.X;
    M.Y += w * P.Y;
    M.Z += w * P.Z;
  }
  T3DCoordinate Centre() const { return W != 0.0 ? T3DCoordinate{M.X / W, M.Y / W, M.Z / W} : T3DCoordinate{}; }
};

// A tank item whose results went stale (a new item, a changed filling) is
// calculated before its centre and moment are summed: its upright copy is
// zero until then, which would put the contents at the origin.
void FreshTankResults(TMavaLoadCaseItem& I) {
  if (HasTankResults(I.Kind()) && !I.ResultsValid()) I.CalculateTank();
}

TMoments Moments(const TMavaLoadCase& C) {
  TMoments S;
  for (std::int32_t i = 0; i < C.ItemCount(); ++i) {
    TMavaLoadCaseItem& I = *C.Item(i);
    if (Skipped(I)) continue;
    FreshTankResults(I);
    ForEachPart(I, [&](double W, const T3DCoordinate& P) { S.Add(W, P); });
  }
  return S;
}

const TMavaLoadCaseItem* FirstLightshipItem(const TMavaLoadCase& C) {
  for (std::int32_t i = 0; i < C.ItemCount(); ++i)
    if (C.Item(i)->Kind() == ikLightship) return C.Item(i);
  return nullptr;
}

double UprightFreeSurface(const TMavaLoadCaseItem& I) { return I.UprightResults[MavaItemResult::FreeSurfaceMoment]; }

}  // namespace

double TMavaLoadCase::TotalWeight() const { return Moments(*this).W; }

T3DCoordinate TMavaLoadCase::CentreOfGravity() const { return Moments(*this).Centre(); }

// What a placed part of a lightship moveable object adds to the weight that
// floats the condition: its ballast alone (the part itself is in the
// lightship item), so that the ship is floated with the weight the sums
// show.
static double EquilibriumShare(const TMavaLoadCaseItem& I) {
  if (IsGear(I) && I.Crane()) {
    double W = 0.0;
    ForEachPart(I, [&](double w, const T3DCoordinate&) { W += w; });
    return W;
  }
  if (!OnLightshipObject(I)) return I.GetWeight();
  return I.BallastIndex != 255 ? PlacedWeight(I) : 0.0;
}

double TMavaLoadCase::EquilibriumWeight() const {
  double W = 0.0;
  for (std::int32_t i = 0; i < ItemCount(); ++i) W += EquilibriumShare(*Item(i));
  return std::max(W, 0.0);
}

double TMavaLoadCase::TotalFreeSurfaceMoment() const {
  double Sum = 0.0;
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    TMavaLoadCaseItem& I = *Item(i);
    switch (I.Kind()) {
      case ikTankLiquid:
      case ikTankSolid:
      case ikSolidSpoil:
      case ikSlidingCargo:
        if (!I.ResultsValid()) I.CalculateTank();
        Sum += UprightFreeSurface(I);
        break;
      case ikPointLoad:
      case ikWeightlist:
        Sum += I.GetFreeSurfaceMoment();
        break;
      default:
        break;
    }
  }
  return Sum;
}

double TMavaLoadCase::LightshipWeight() const {
  const TMavaLoadCaseItem* I = FirstLightshipItem(*this);
  return I ? I->GetWeight() : 0.0;
}

T3DCoordinate TMavaLoadCase::LightshipCentreOfGravity() const {
  const TMavaLoadCaseItem* I = FirstLightshipItem(*this);
  return I ? I->GetCentreOfGravity() : T3DCoordinate{};
}

double TMavaLoadCase::Deadweight() const { return TotalWeight() - LightshipWeight(); }

T3DCoordinate TMavaLoadCase::DeadweightCentreOfGravity() const {
  const TMoments All = Moments(*this);
  const double Wl = LightshipWeight();
  const double Dw = All.W - Wl;
  if (Dw == 0.0) return {};
  const T3DCoordinate Gl = LightshipCentreOfGravity();
  return T3DCoordinate{(All.M.X - Wl * Gl.X) / Dw, (All.M.Y - Wl * Gl.Y) / Dw, (All.M.Z - Wl * Gl.Z) / Dw};
}

T3DCoordinate TMavaLoadCase::RadiiOfGyration() const {
  const T3DCoordinate G = CentreOfGravity();
  TMavaInertiaSums S;
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    TMavaLoadCaseItem& I = *Item(i);
    if (Skipped(I)) continue;
    FreshTankResults(I);
    if (I.Kind() == ikLightship) {
      // The lightship's own spread, entry by entry, not its sum at one point.
      if (const TMavaLightshipFilter* F = I.LightshipFilter()) F->AddInertia(this, G, S);
      continue;
    }
    ForEachPart(I, [&](double W, const T3DCoordinate& P) {
      const double dx = P.X - G.X, dy = P.Y - G.Y, dz = P.Z - G.Z;
      S.Weight += W;
      S.Inertia.X += W * (dy * dy + dz * dz);
      S.Inertia.Y += W * (dx * dx + dz * dz);
      S.Inertia.Z += W * (dx * dx + dy * dy);
    });
  }
  if (S.Weight == 0.0) return {};
  auto Root = [&](double V) { return std::sqrt(std::max(V / S.Weight, 0.0)); };
  return T3DCoordinate{Root(S.Inertia.X), Root(S.Inertia.Y), Root(S.Inertia.Z)};
}

namespace {
TMoments Suspended(const TMavaLoadCase& C) {
  TMoments S;
  for (std::int32_t i = 0; i < C.ItemCount(); ++i) {
    const TMavaLoadCaseItem& I = *C.Item(i);
    if (IsGear(I) && I.Crane()) {
      I.UpdateCraneState();
      for (const TMavaCraneWeightItem& R : I.CraneProperties.Suspended) S.Add(R.Weight, R.Centre);
    } else if (IsGear(I) || I.Kind() == ikCraneLoad)
      S.Add(I.GetWeight(), I.GetCentreOfGravity());
  }
  return S;
}
}  // namespace

double TMavaLoadCase::SuspendedWeight() const { return Suspended(*this).W; }

T3DCoordinate TMavaLoadCase::SuspensionPoint() const { return Suspended(*this).Centre(); }

bool TMavaLoadCase::HasSuspendedLoads() const {
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    const TMavaLoadCaseItem& I = *Item(i);
    if ((IsGear(I) || I.Kind() == ikCraneLoad) && I.GetWeight() > 1e-4) return true;
  }
  return false;
}

bool TMavaLoadCase::WeightGroupTotals(const TMavaWeightGroup* Group, TGroupTotals& T) const {
  T = TGroupTotals{};
  TMoments S;
  bool Any = false;
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    TMavaLoadCaseItem& I = *Item(i);
    // The lightship item is in no group: with Group nil the totals are
    // those of the items outside every group.
    if (I.GetWeightGroup() != Group || OnLightshipObject(I) || I.Kind() == ikLightship) continue;
    Any = true;
    FreshTankResults(I);
    if (IsGear(I)) {
      ForEachPart(I, [&](double W, const T3DCoordinate& P) { S.Add(W, P); });
      continue;
    }
    S.Add(I.GetWeight(), I.GetCentreOfGravity());
    if (I.Kind() == ikTankLiquid || I.Kind() == ikSlidingCargo) {
      T.FreeSurfaceMoment += UprightFreeSurface(I);
      T.HasFreeSurface = true;
    } else if (I.Kind() == ikPointLoad || I.Kind() == ikWeightlist) {
      const double M = I.GetFreeSurfaceMoment();
      T.FreeSurfaceMoment += M;
      if (std::fabs(M) > 1e-5) T.HasFreeSurface = true;
    }
  }
  T.Weight = S.W;
  T.Centre = S.Centre();
  return Any;
}

// --- the equilibrium in the floating frame ------------------------------------------

T3DCoordinate TMavaLoadCaseItem::GetFloatingCentreOfGravity() const {
  T3DCoordinate P;
  if (HasTankResults(FKind))
    P = {Results[MavaItemResult::Centre], Results[MavaItemResult::Centre + 1], Results[MavaItemResult::Centre + 2]};
  else
    P = GetCentreOfGravity();
  return Owner->HydrostaticCalc().ShipToFloating(P);
}

T3DCoordinate TMavaLoadCase::EquilibriumCentreOfGravity() const {
  TMoments S;
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    TMavaLoadCaseItem& I = *Item(i);
    // Tank contents where the floating position puts them.
    if (HasTankResults(I.Kind()) && !I.ResultsValid()) I.CalculateTank();
    if (IsGear(I) && I.Crane()) {
      auto& Engine = HydrostaticCalc();
      ForEachPart(I, [&](double W, const T3DCoordinate& P) { S.Add(W, Engine.ShipToFloating(P)); });
      continue;
    }
    const double W = EquilibriumShare(I);
    if (W != 0.0) S.Add(W, I.GetFloatingCentreOfGravity());
  }
  return S.Centre();
}

// --- criteria -------------------------------------------------------------------------

bool TMavaLoadCase::HasInvalidTankItems() const {
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    const TMavaLoadCaseItem& I = *Item(i);
    if (IsTankKind(I.Kind()) && I.HasInvalidTank()) return true;
  }
  return false;
}

std::vector<IMavaCriterionSection*> TMavaLoadCase::CriterionSectionsToCheck() const {
  std::vector<IMavaCriterionSection*> List = CriterionSections;
  TTavren* M = Model();
  const TMavaProjectSettings* P = M ? M->ProjectSettings.get() : nullptr;
  if (List.empty() && P && P->NumberOfCriterionSections() > 0) List.push_back(P->CriterionSection(0));
  auto AddKind = [&](int Kind) {
    IMavaCriterionSection* S = P ? P->FindCriterionSection(Kind) : nullptr;
    if (S && std::find(List.begin(), List.end(), S) == List.end()) List.push_back(S);
  };
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    TMavaLoadCaseItem& I = *Item(i);
    if (!(std::fabs(I.GetWeight()) > 1e-4)) continue;
    if (I.Kind() == ikGrainTrimmed) {
      AddKind(4);
    } else if (I.Kind() == ikPointLoad) {
      const TMavaWeightGroup* G = I.GetWeightGroup();
      if (G && G->Role == 1) AddKind(3);  // the containers' group
    }
  }
  if (HasSuspendedLoads() &&
      std::none_of(List.begin(), List.end(), [](const IMavaCriterionSection* S) { return S->Kind() == 5; }))
    AddKind(5);
  for (IMavaCriterionSection* S : List)
    if (IMavaCriteriaSet* Set = CriteriaSetOf(S)) Set->SetModel(M);
  return List;
}

bool TMavaLoadCase::CheckCriteria(int Width, int Height, QImage* Result, IMavaCriterionSection* Section,
                                  bool RedWhenFailing) {
  if (!Calculated() || Solution.Results.empty()) return false;
  if (HasInvalidTankItems()) Solution.Warnings |= WarningInvalidTankItem;
  if (Section) {
    IMavaCriteriaSet* Set = CriteriaSetOf(Section);
    if (!Set) return false;
    Set->SetModel(Model());
    Set->EvaluateAll(Solution.CriteriaInput, Width, Height, nullptr, Result, false, RedWhenFailing);
    return true;
  }
  const std::vector<IMavaCriterionSection*> List = CriterionSectionsToCheck();
  bool Any = false;
  // From the last to the first: the first section's graph is the one
  // handed back, the others draw nothing.
  for (std::size_t k = List.size(); k-- > 0;) {
    IMavaCriteriaSet* Set = CriteriaSetOf(List[k]);
    if (!Set) continue;
    Set->EvaluateAll(Solution.CriteriaInput, Width, Height, nullptr, k == 0 ? Result : nullptr, false,
                     RedWhenFailing);
    Any = true;
  }
  return Any;
}

bool TMavaLoadCase::WriteCriteriaReport(int, int, TReportLines& Lines, IMavaCriterionSection* Section,
                                        bool WithGrainLimit) {
  if (!Calculated() || Solution.Results.empty()) return false;
  if (HasInvalidTankItems()) Solution.Warnings |= WarningInvalidTankItem;
  std::vector<IMavaCriterionSection*> List;
  if (Section)
    List.push_back(Section);
  else
    List = CriterionSectionsToCheck();
  bool Any = false;
  for (std::size_t k = List.size(); k-- > 0;) {
    IMavaCriteriaSet* Set = CriteriaSetOf(List[k]);
    if (!Set) continue;
    if (Section) Set->SetModel(Model());
    Set->QuickEvaluate(Solution.CriteriaInput, &Lines, WithGrainLimit);
    Any = true;
  }
  return Any;
}

void TMavaLoadCase::CriteriaComply(bool& Complies, bool& HasChecks) {
  Complies = HasChecks = false;
  if (!Calculated() || !Solution.EquilibriumFound) return;
  const std::vector<IMavaCriterionSection*> List = CriterionSectionsToCheck();
  TTavren* M = Model();
  {
    std::optional<TMavaScopedWaterDensity> Water;
    if (Settings.UseDensity && M && M->ProjectSettings) Water.emplace(*M->ProjectSettings, Settings.Density);
    for (IMavaCriterionSection* S : List)
      if (IMavaCriteriaSet* Set = CriteriaSetOf(S)) Set->QuickEvaluate(Solution.CriteriaInput, nullptr, false);
  }
  Complies = true;
  for (IMavaCriterionSection* S : List) {
    IMavaCriteriaSet* Set = CriteriaSetOf(S);
    if (!Set || !Set->HasChecks()) continue;
    Complies = Complies && Set->Complies();
    HasChecks = true;
  }
  // A tank whose contents could not be worked out weighs nothing in the
  // sums: the ship judged is not the ship loaded.
  if (HasInvalidTankItems()) {
    Complies = false;
    Solution.Warnings |= WarningInvalidTankItem;
  }
}

bool TMavaLoadCase::UsesLoadicatorTanks() const {
  const TTavren* M = Model();
  if (!M || !M->LoadingComputerFlag || !M->LoadicatorData) return false;
  const auto& Tanks = M->LoadicatorData->Tanks;
  if (std::none_of(Tanks.begin(), Tanks.end(), [](const TTavrenBase* T) { return T != nullptr; })) return false;
  const std::vector<IMavaCriterionSection*> List = CriterionSectionsToCheck();
  return std::any_of(List.begin(), List.end(), [](const IMavaCriterionSection* S) { return S->Kind() == 2; });
}

void TMavaLoadCase::SetLoadicatorTanksActive(bool Value) const {
  const TTavren* M = Model();
  if (!M || !M->LoadicatorData) return;
  // The flag alone: switching it through the tank's setter would mark the
  // model modified and every condition not calculated.
  for (TTavrenBase* B : M->LoadicatorData->Tanks)
    if (auto* T = dynamic_cast<TMavaTank*>(B)) T->Used = Value;
}
