#pragma once
// Spaces whose volume below a waterplane is not buoyancy: the tanks that the
// tank list collects as used and not counting as buoyant hull. The hull
// integration asks for them once per calculation and takes each one's volume
// and centre below the waterplane off the moulded volume and its moment.
//
// The tank module installs the collector when tanks exist; until then the
// default collects none. Nothing here knows the tank class.
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TTavren;
class IMavaSectionSource;

class IMavaDeductedSpace {
public:
  virtual ~IMavaDeductedSpace() = default;
  // The space's volume (after its permeability) below Plane (normal out of
  // the water) and the centre of that volume, ship coordinates.
  virtual void VolumeAndCentreAtPlane(const T3DPlane& Plane, double& Volume, T3DCoordinate& Centre) = 0;
  // The space's sections, which the section areas take off (null: none).
  virtual IMavaSectionSource* SectionSource() { return nullptr; }
};

class IMavaDeductedSpaceCollector {
public:
  virtual ~IMavaDeductedSpaceCollector() = default;
  // Appends the spaces of Model that count as lost buoyancy (used and not
  // buoyant), in the tank list's order. The spaces stay owned by the model
  // and live at least until the calculation that asked for them ends.
  virtual void CollectDeductedSpaces(TTavren& Model, std::vector<IMavaDeductedSpace*>& Spaces) {
    (void)Model;
    (void)Spaces;
  }
};

// The installed collector, or the default that collects none.
IMavaDeductedSpaceCollector& DeductedSpaceCollector();
// Installs Collector (not owned; null restores the default).
void InstallDeductedSpaceCollector(IMavaDeductedSpaceCollector* Collector);
