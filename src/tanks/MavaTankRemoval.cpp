// Removing a tank from the model: whatever refers to it forgets it first, so
// that nothing is left pointing at a destroyed tank.
#include "model/MavaCriticalPoint.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaObjectUsers.h"
#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTanklist.h"
#include "tanks/MavaTankListModule.h"

void TMavaTank::Delete() {
  TTavren* M = Model();
  if (M) {
    if (M->CriticalPoints) M->CriticalPoints->RemoveCompartment(this);
    if (M->LoadicatorData) M->LoadicatorData->RemoveTank(this);
    if (M->TonnageCalculation) M->TonnageCalculation->RemoveSpace(this);
    if (M->Skeleton) M->Skeleton->RemoveTank(this);
    if (M->IncliningTest) M->IncliningTest->RemoveTank(this);
    if (M->BallastWaterExchange) M->BallastWaterExchange->RemoveTank(this);
    // Cross-flooding ends, anti-heeling pairs and the selection.
    if (TMavaTankList* L = TankListOf(M)) L->ForgetTank(this);
    // The loading conditions, damage cases and drawings built above the
    // model are told while the tank is still whole.
    LoadCaseUsers().ForgetTank(*M, this);
    DamageUsers().ForgetTank(*M, this);
    DrawingUsers().ObjectRemoved(*M, this);
  }
  // Each compartment's own Delete leaves the skeleton planes that list it.
  for (std::int32_t i = CompartmentCount() - 1; i >= 0; --i)
    if (TMavaTankCompartment* c = GetCompartment(i)) c->Delete();
  SetWeightGroup(nullptr);
  if (M) M->InvalidateResults();
  TTavrenBase::Delete();
}
