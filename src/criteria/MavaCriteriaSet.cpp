#include "criteria/MavaCriteriaSet.h"

#include "model/MavaCriterionSectionRecord.h"

IMavaCriteriaSet* CriteriaSetOf(IMavaCriterionSection* Section) { return dynamic_cast<IMavaCriteriaSet*>(Section); }

void RemoveWeight(double W, double Removed, double Rise, const T3DCoordinate& G, const T3DCoordinate& P,
                  double& RemainingWeight, T3DCoordinate& RemainingCentre) {
  if (Removed <= 1e-5) {
    RemainingWeight = W;
    RemainingCentre = G;
    return;
  }
  const double Rest = W - Removed;
  if (Rest <= 1e-5) {
    // Nothing is left to float (the load was all the weight, or more): no
    // weight and no centre worked out by dividing by it.
    RemainingWeight = 0.0;
    RemainingCentre = G;
    return;
  }
  RemainingWeight = Rest;
  RemainingCentre = T3DCoordinate{(W * G.X - Removed * P.X) / Rest, (W * G.Y - Removed * P.Y) / Rest,
                                  (W * G.Z - Removed * P.Z) / Rest + Rise * W / Rest};
}
