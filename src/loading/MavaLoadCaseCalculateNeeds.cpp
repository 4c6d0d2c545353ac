// What the stability calculation needs of the condition's sums, criteria
// checks and moveable objects. These bodies are the temporary ones: each is
// replaced where its own part of the condition is built.
#include <cmath>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaCriterionSectionRecord.h"
#include "model/MavaLoadicatorData.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTanklist.h"

namespace {
bool CountsForEquilibrium(const TMavaLoadCaseItem& I) {
  if (!I.IsPlaced() || !I.Position->Owner) return true;
  const TMavaWeightGroup* G = I.Position->Owner->WeightGroup;
  return !(G && G->PartOfLightShip);
}
}  // namespace

// Temporary: every item at its own centre, tank items at the contents of
// the present floating position (worked out when not valid).
T3DCoordinate TMavaLoadCase::EquilibriumCentreOfGravity() const {
  double W = 0.0;
  T3DCoordinate Moment;
  for (const auto& I : FItems) {
    if (!CountsForEquilibrium(*I)) continue;
    T3DCoordinate P = I->GetCentreOfGravity();
    if (HasTankResults(I->Kind())) {
      if (!I->ResultsValid()) I->CalculateTank();
      using namespace MavaItemResult;
      P = {I->Results[Centre], I->Results[Centre + 1], I->Results[Centre + 2]};
    }
    const double w = I->GetWeight();
    W += w;
    Moment = {Moment.X + w * P.X, Moment.Y + w * P.Y, Moment.Z + w * P.Z};
  }
  if (W == 0.0) return {};
  return FHydrostaticCalc->ShipToFloating({Moment.X / W, Moment.Y / W, Moment.Z / W});
}

// Temporary: the sets the condition checks against (kinds 3, 4 and 5).
std::vector<IMavaCriterionSection*> TMavaLoadCase::CriterionSectionsToCheck() const {
  std::vector<IMavaCriterionSection*> Result;
  for (IMavaCriterionSection* S : CriterionSections)
    if (S && (S->Kind() == 3 || S->Kind() == 4 || S->Kind() == 5)) Result.push_back(S);
  return Result;
}

// Temporary: the loading-computer tanks when the model carries them and a
// set of kind 2 is among the condition's.
bool TMavaLoadCase::UsesLoadicatorTanks() const {
  const TTavren* M = Model();
  if (!M || !M->LoadingComputerFlag || !M->LoadicatorData) return false;
  bool Any = false;
  for (const TTavrenBase* T : M->LoadicatorData->Tanks) Any = Any || T;
  if (!Any) return false;
  for (IMavaCriterionSection* S : CriterionSections)
    if (S && S->Kind() == 2) return true;
  return false;
}

// Temporary: switches the tanks of the loading-computer data.
void TMavaLoadCase::SetLoadicatorTanksActive(bool Value) {
  TTavren* M = Model();
  if (!M || !M->LoadicatorData) return;
  for (TTavrenBase* T : M->LoadicatorData->Tanks)
    if (auto* Tank = dynamic_cast<TMavaTank*>(T)) Tank->Used = Value;
}

// Temporary: the placement of moveable objects in a condition is not built;
// nothing moves.
void TMavaLoadCase::PlaceMoveableObject(TMavaLoadCaseItem&) {}
