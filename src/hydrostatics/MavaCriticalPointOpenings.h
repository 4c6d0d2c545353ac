#pragma once
// The model's critical points as the calculation at a plane and the
// balancing see them: opening records (TMavaOpeningPoint) ordered by the
// point's creation serial. A point's record lives in the point's Attachment,
// so it lasts exactly as long as the point; it is brought up to date each
// time it is asked for (position, kind, symmetry, both-ways flag, spaces).
// A compartment takes part as a flooding space when its tank is one
// (IMavaFloodingSpace); otherwise the opening has no space there.
#include "hydrostatics/MavaFloodingSpaces.h"

class TMavaCriticalPoint;

// The point's opening record, up to date.
const TMavaOpeningPoint* CriticalPointOpening(TMavaCriticalPoint& Point);
// Adds the point's record to Set; false when it was there.
bool AddCriticalPoint(TUsedCriticalPoints& Set, TMavaCriticalPoint& Point);

// The source the calculations use by default: the model's enabled points of
// a kind, in key order.
class TMavaModelCriticalPoints final : public IMavaCriticalPointSource {
public:
  std::vector<const TMavaOpeningPoint*> CollectTypes(TTavren& Model, TMavaCriticalPointType Kind) override;
};
