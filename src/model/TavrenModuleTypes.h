#pragma once
// The types of the modules the model document owns. While a module's own
// subsystem is not built, its name stands for the stand-in of
// TavrenStandIns.h; replacing it means pointing the alias at the real class
// (and removing the stand-in).
#include "model/MavaDisplaySettings.h"
#include "model/MavaDraftSurvey.h"
#include "model/MavaLaunching.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaSkeleton.h"  // skeleton planes and frame table: the real classes
#include "model/TavrenStandIns.h"
#include "model/MavaCriticalPoint.h"  // critical points: the real class
#include "model/MavaTonnageCalculation.h"  // tonnage input: the real class
#include "model/MavaWeightEstimate.h"  // weight estimate: the real class

// The hydrostatic calculation sits above the model (hydrostatics/); the
// model holds and calls it through its interface.
#include "model/MavaHydrostaticCalcInterface.h"
#include "model/MavaIntersection.h"  // intersections: the real class
// The tank list sits above the model; the model holds it by its base.
#include "model/MavaTankListBase.h"
// The loading conditions sit above the model too; held by their base.
#include "model/MavaLoadCaseListBase.h"
// The inclining test and the ballast water exchange too.
#include "model/MavaIncliningTestBase.h"
#include "model/MavaBallastWaterExchangeBase.h"
// The stability booklet too.
#include "model/MavaStabilityBookBase.h"
using TMavaResistanceModule = StandIn::TMavaResistanceModule;       // STAND-IN: resistance
using TMavaProbDamageStability = StandIn::TMavaProbDamageStability; // STAND-IN: probabilistic damage
using TMavaDamageStability = StandIn::TMavaDamageStability;         // STAND-IN: deterministic damage
using TMavaProbOilOutflow = StandIn::TMavaProbOilOutflow;           // STAND-IN: oil outflow
using TMava2DDraftMarkArrangement = StandIn::TMava2DArrangement;    // STAND-IN: draught-mark drawing
using TMavaScript = StandIn::TMavaScript;                           // STAND-IN: script host
