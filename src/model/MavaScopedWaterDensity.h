#pragma once
// The project's water density replaced for the length of a calculation and
// put back by the destructor (also when the calculation throws). The value
// is set raw: nothing is marked modified and no loading condition loses its
// result, since the project itself does not change.
#include "model/MavaProjectSettings.h"

class TMavaScopedWaterDensity {
public:
  TMavaScopedWaterDensity(TMavaProjectSettings& ASettings, double Value)
      : Settings(ASettings), Kept(ASettings.FWaterDensity) {
    Settings.FWaterDensity = Value;
  }
  ~TMavaScopedWaterDensity() { Settings.FWaterDensity = Kept; }
  TMavaScopedWaterDensity(const TMavaScopedWaterDensity&) = delete;
  TMavaScopedWaterDensity& operator=(const TMavaScopedWaterDensity&) = delete;

private:
  TMavaProjectSettings& Settings;
  const double Kept;
};
