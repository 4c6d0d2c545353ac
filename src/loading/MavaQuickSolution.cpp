/*
 * Balances a loading condition upright, answers from the kept result while the condition's figures
 * stay the same, and finds the weight an item needs to bring the centre of gravity sideways onto
 * the centre of buoyancy. Update works on the condition's own hydrostatic calculation, lent out
 * under TQuickScope, which restores it and the project's density at the end. BalancingWeight takes
 * the centre of buoyancy from this cache, makes a linear first guess and refines it by searching
 * tank levels. Results must be copied out before a scope closes.
 */
#include "loading/MavaQuickSolution.h"

#include <algorithm>
#include <cmath>

#include "criteria/MavaCriteriaSet.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaScopedDensity.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTanklist.h"

namespace {

double QuickDistance(const T3DCoordinate& P, const T3DCoordinate& Q) {
  return std::sqrt((P.X - Q.X) * (P.X - Q.X) + (P.Y - Q.Y) * (P.Y - Q.Y) + (P.Z - Q.Z) * (P.Z - Q.Z));
}

// The condition's calculation and the project's water density, put back
// when the scope ends (also through an exception).
class TQuickScope {
public:
  // E refers to the condition's live calculation, not a copy, so its position, options and results
  // are all saved before anything is changed. The density is saved even when OwnDensity is false,
  // since the destructor writes it back in either case.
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
    // The results go back after heel, trim, draft and options, and the calculated flag last, so
    // that it is raised again only over results and a status that are already restored.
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
  // Draft criteria and density are not compared here; a change in them has to reach the cache
  // through Clear(false). A weight that moves from 1000 to 1000.00005 keeps the cache, one that
  // moves to 1000.001 drops it.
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
  // The project's draft is only the fallback for a condition without a limiting criterion.
  if (M) MaxDraft = M->ProjectSettings->Draft();
  // Only criteria of the draft criterion's own class limit the draft.
  bool First = true;
  for (IMavaCriterionSection* Section : Owner->CriterionSectionsToCheck())
    if (IMavaCriteriaSet* Set = CriteriaSetOf(Section))
      for (const IMavaCriteriaSet::TDraftLimit& D : Set->DraftCriteria()) {
        if (!D.OwnClass) continue;
        const double v = D.Draft - D.Allowance;
        // The first limit replaces the project's draft even when it is greater, and later ones
        // only lower it. With a project draft of 6.0, limits of 7.0 less 0.2 and 6.5 less 0 give
        // 6.8, then 6.5.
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
      // Done inside the scope because DisplacementAtDraft sets no density itself: here it works in
      // the condition's own density, called alone in the project's.
      DisplacementAtDraft(Trim, MaxDraft);
    }
  }
  // Set after a failed balance too: KM and MaxDisplacement then stay 0, and the balance is not
  // tried again until the condition's figures change or the cache is cleared.
  Valid = true;
}

T3DCoordinate TMavaLoadcaseQuickSolution::CentreOfBuoyancy() {
  const TMavaLoadCaseSolution& S = Owner->Solution;
  // The row test protects front(); a solution without rows falls through to the quick balance.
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
  // Copied before Scope ends, as its destructor overwrites these results with the kept ones.
  MaxDisplacement = E.GetData().Displacement;
}

namespace {

// The tank's weight whose liquid, upright, gives the moment Required about
// the transverse position Target: the item's moment is refined by scaling
// the weight change with Required over the moment found.
double TankBalancingWeight(TMavaLoadCaseItem& I, double W0, double Target, double Required, double Tolerance) {
  if (W0 < 1e-4) return 0.0;
  TMavaTank& T = *I.Tank();
  // The level search runs with the item's density on the tank; each way out of the function puts
  // the tank's own density back.
  TMavaScopedTankDensity Scope(T, I.Density);
  const TTavren* M = I.Owner->Model();
  const double Full = I.GetFullWeight();
  const double w = I.GetWeight(), y = I.GetCentreOfGravity().Y;
  double Trial = W0, Result = W0, Error = 0.0;
  int n = 0;
  do {
    double V = M ? M->ProjectUnits->VolumeFromWeight(Trial, I.Density, 1.0) : Trial / I.Density;
    // Scaling can carry the trial below zero: from w 100 and trial 20, a factor of 1.5 gives -20,
    // which is searched as an empty tank.
    if (V < 0.0) V = 0.0;
    T3DPlane Plane{0.0, 0.0, 1.0, 0.0};
    TMavaTankVolumeData Data;
    if (T.FindLevelForVolume(V, MavaTanks::PermeabilityOwn, {0.0, 0.0, 1.0}, Plane, Data)) {
      // The change in moment about Target between the trial filling and the item's present one, so
      // it compares directly with Required.
      const double m = I.Density * (Data.Centre.Y - Target) * Data.Volume - (y - Target) * w;
      Error = std::fabs(m - Required);
      if (Error < Tolerance) {
        Result = I.Density * V;
        break;
      }
      if (m != 0.0) {
        // With w 100, trial 150, Required 400 and m 500, the change of 50 is scaled by 0.8 and the
        // next trial is 140. The absolute value keeps the change on the side the first guess
        // chose.
        Trial = w + std::fabs(Required / m) * (Trial - w);
        if (Trial > 2.0 * Full) {
          Result = Full;
          break;
        }
      }
    } else if (Full <= Trial) {
      // No level was found and the trial is at least the full weight, so the tank is taken as
      // full.
      Result = Full;
      Error = 0.0;
      break;
    }
    // Eleven rounds at most. Running out of them leaves Result at W0, the linear first guess.
    ++n;
  } while (n <= 10 && Error >= Tolerance);
  return Result;
}

// Also the null check for Tank() that BalancingWeight and TankBalancingWeight rely on.
bool HasTankLever(const TMavaLoadCaseItem& I) {
  const std::uint8_t K = I.Kind();
  return I.Tank() && (K == ikTankLiquid || K == ikTankSolid || K == ikGrainTrimmed || K == ikSolidSpoil ||
                      K == ikSlidingCargo);
}
}  // namespace

bool TMavaLoadCaseItem::BalancingWeight(double& w) {
  w = 0.0;
  const std::uint8_t K = Kind();
  if (K == ikLightship || K == ikCrane || K == ikOpenToTheSea || K == ikAFrame) return false;
  const TTavren* M = Owner->Model();
  const int Decimals = M ? M->ProjectUnits->StabilityWeight()->Decimals : 1;
  // One unit of the last decimal shown for stability weights: 1 decimal gives 0.1, 2 give 0.01. It
  // serves as the limit for moments as well as weights.
  const double Tolerance = 1.0 / std::pow(10.0, Decimals);
  const T3DCoordinate B = Owner->QuickSolution().CentreOfBuoyancy();
  const T3DCoordinate G = Owner->CentreOfGravity();
  double Moment = 0.0;
  if (std::fabs(B.Y - G.Y) >= 1e-4) Moment = Owner->EquilibriumWeight() * std::fabs(B.Y - G.Y);
  // Moment takes the sign of B.Y - G.Y. At weight 1000 with G 0.1 beyond B it is -100, so a tank
  // with a lever of 5 has to lose 20.
  if (G.Y > B.Y + 1e-5) Moment = -Moment;
  // An item without a tank lever keeps 0 here, and the test below then returns false with w at 0.
  double Lever = 0.0;
  if (HasTankLever(*this))
    Lever = (GetWeight() >= 1e-5 ? GetCentreOfGravity().Y : Tank()->GetCenterOfGravity().Y) - B.Y;
  // Written as a negated test so that a NaN in either value also returns false.
  if (!(std::fabs(Moment) >= Tolerance && std::fabs(Lever) > 0.001)) return false;
  w = std::max(GetWeight() + Moment / Lever, 0.0);
  if (HasTankLever(*this)) {
    if (std::fabs(Moment) > 1e-4) w = TankBalancingWeight(*this, w, B.Y, Moment, Tolerance);
    w = std::min(w, GetFullWeight());
  }
  // A change smaller than the tolerance returns false although w has been filled in.
  return std::fabs(w - GetWeight()) >= Tolerance;
}
