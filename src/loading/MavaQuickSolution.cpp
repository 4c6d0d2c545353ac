#include "loading/MavaQuickSolution.h"

#include <cmath>

#include "criteria/MavaCriteriaSet.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCase.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"

namespace {

double QuickDistance(const T3DCoordinate& P, const T3DCoordinate& Q) {
  return std::sqrt((P.X - Q.X) * (P.X - Q.X) + (P.Y - Q.Y) * (P.Y - Q.Y) + (P.Z - Q.Z) * (P.Z - Q.Z));
}

// The condition's calculation and the project's water density, put back
// when the scope ends (also through an exception).
class TQuickScope {
public:
  TQuickScope(TMavaLoadCase& C, bool OwnDensity) : E(C.HydrostaticCalc()), M(C.Model()) {
    Heel = E.GetHeel();
    Trim = E.GetTrim();
    Draft = E.GetDraft();
    State = E.GetCalculated();
    Status = E.GetStatus();
    Options = E.GetOptions();
    Kept = E.GetData();
    if (M) {
      Density = M->ProjectSettings->WaterDensity();
      if (OwnDensity && C.Settings.UseDensity) M->ProjectSettings->SetWaterDensityRaw(C.Settings.Density);
    }
  }
  ~TQuickScope() {
    if (M) M->ProjectSettings->SetWaterDensityRaw(Density);
    E.SetHeel(Heel);
    E.SetTrim(Trim);
    E.SetDraft(Draft);
    E.SetOptions(Options);
    // The results of the position as they were (the midship section's
    // curves are not kept: they are made again on demand).
    E.SetCalculated(false);
    E.GetData() = Kept;
    E.SetStatus(Status);
    E.SetCalculated(State);
  }
  TQuickScope(const TQuickScope&) = delete;
  TQuickScope& operator=(const TQuickScope&) = delete;
  TMavaHydrostaticCalc& E;

private:
  TTavren* M;
  double Heel = 0.0, Trim = 0.0, Draft = 0.0, Density = 1.025;
  bool State = false;
  std::uint8_t Status = 0, Options = 0;
  TMavaHydrostaticsData Kept;
};
}  // namespace

void TMavaLoadcaseQuickSolution::Clear(bool AValid) {
  if (AValid) {
    Valid = true;
    return;
  }
  Valid = false;
  Weight = 0.0;
  CentreOfGravity = {};
  BalanceResult = {};
  MaxDraft = 0.0;
  FreeSurfaceMoment = 0.0;
  KM = 0.0;
  MaxDisplacement = 0.0;
  MaxDraftFromProject = true;
}

bool TMavaLoadcaseQuickSolution::IsUpToDate() {
  if (Valid && (std::fabs(Owner->TotalWeight() - Weight) > 1e-4 ||
                QuickDistance(Owner->CentreOfGravity(), CentreOfGravity) > 1e-4 ||
                std::fabs(Owner->TotalFreeSurfaceMoment() - FreeSurfaceMoment) > 1e-4))
    Valid = false;
  return Valid;
}

void TMavaLoadcaseQuickSolution::Update() {
  Clear(false);
  Weight = Owner->TotalWeight();
  CentreOfGravity = Owner->CentreOfGravity();
  FreeSurfaceMoment = Owner->TotalFreeSurfaceMoment();
  TTavren* M = Owner->Model();
  if (M) MaxDraft = M->ProjectSettings->Draft();
  // Only criteria of the draft criterion's own class limit the draft.
  bool First = true;
  for (IMavaCriterionSection* Section : Owner->CriterionSectionsToCheck())
    if (IMavaCriteriaSet* Set = CriteriaSetOf(Section))
      for (const IMavaCriteriaSet::TDraftLimit& D : Set->DraftCriteria()) {
        if (!D.OwnClass) continue;
        const double v = D.Draft - D.Allowance;
        if (First || v < MaxDraft) MaxDraft = v;
        First = false;
        MaxDraftFromProject = false;
      }
  {
    TQuickScope Scope(*Owner, true);
    TMavaHydrostaticCalc& E = Scope.E;
    E.SetHeel(0.0);
    TMavaHydrostaticsHeel Side = HhAuto;
    if (Owner->Engine().BalanceAt(E, Weight, CentreOfGravity, true, Side, BalanceResult)) {
      E.SetOptions(10);
      Owner->Engine().Calculate(E);
      KM = E.GetData().KMt;
      const double Trim = BalanceResult.Trim;
      DisplacementAtDraft(Trim, MaxDraft);
    }
  }
  Valid = true;
}

T3DCoordinate TMavaLoadcaseQuickSolution::CentreOfBuoyancy() {
  const TMavaLoadCaseSolution& S = Owner->Solution;
  if (S.Calculated && S.EquilibriumFound && !S.Results.empty()) return S.Results.front().RowPoint1;
  if (!IsUpToDate()) Update();
  return BalanceResult.CenterOfBuoyancy;
}

double TMavaLoadcaseQuickSolution::GetMaxDraft() {
  if (!IsUpToDate()) Update();
  return MaxDraft;
}

void TMavaLoadcaseQuickSolution::DisplacementAtDraft(double Trim, double Draft) {
  MaxDisplacement = 0.0;
  TQuickScope Scope(*Owner, false);
  TMavaHydrostaticCalc& E = Scope.E;
  E.SetTrim(Trim);
  E.SetDraft(Draft);
  E.SetHeel(0.0);
  Owner->Engine().Calculate(E);
  MaxDisplacement = E.GetData().Displacement;
}
