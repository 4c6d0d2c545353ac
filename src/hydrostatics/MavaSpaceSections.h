#pragma once
// The sections of deducted and flooded spaces that the hull's sections and
// waterplane lose: each space cuts itself with the section's plane, every
// polygon (after the space's permeability) comes off, and the polygons of
// compartments the space itself subtracts go back on.
#include <vector>

#include "foundation/MavaBaseUnit.h"

class IMavaDeductedSpace;
class IMavaFloatingSystem;

// Integrals over the spaces' sections, positive where area comes off:
// area, first moments and, for a waterplane, the second moments of x and y.
// Everything about Ref.
struct TMavaSpaceSectionSums {
  double Area = 0.0;
  T3DCoordinate Moment;
  double XX = 0.0, YY = 0.0;
};

// The spaces' sections in Cut below Water (its negative side; null: the
// whole section, as for the waterplane itself). With Frame, the polygons
// are turned into the floating frame first and measured there in x and y
// (Cut being the waterplane), about Ref in that frame; without, they are
// measured in Cut about Ref in ship coordinates.
TMavaSpaceSectionSums SpaceSectionsBelow(const std::vector<IMavaDeductedSpace*>& Spaces, const T3DPlane& Cut,
                                         const T3DPlane* Water, const IMavaFloatingSystem* Frame,
                                         const T3DCoordinate& Ref);

// Area and centroid of a section less the spaces' sums (taken in the same
// plane about the origin).
void TakeOffSection(double& Area, T3DCoordinate& Centroid, const TMavaSpaceSectionSums& Spaces);
