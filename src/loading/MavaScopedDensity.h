#pragma once
// Densities replaced for the length of an operation.
//
// A tank's density replaced for the length of a tank operation and put back
// by the destructor, so that an exception (or an abort unwinding through it)
// never leaves the tank with an item's density. Nested overrides restore in
// reverse order, each the value it found.
#include "model/MavaProjectSettings.h"
#include "tanks/MavaTanklist.h"

class TMavaScopedTankDensity {
public:
  TMavaScopedTankDensity(TMavaTank& ATank, double Value) : Tank(ATank), Kept(ATank.Density) { Tank.Density = Value; }
  ~TMavaScopedTankDensity() { Tank.Density = Kept; }
  TMavaScopedTankDensity(const TMavaScopedTankDensity&) = delete;
  TMavaScopedTankDensity& operator=(const TMavaScopedTankDensity&) = delete;

private:
  TMavaTank& Tank;
  const double Kept;
};

// The project's water density replaced raw (SetWaterDensityRaw) while a
// condition with its own density is calculated, checked or reported: the
// setter that users call would invalidate the very conditions being worked
// on and mark the model modified. The destructor puts the value back, so an
// exception or an abort unwinding through the scope restores it too; nested
// scopes restore in reverse order.
class TMavaScopedWaterDensity {
public:
  TMavaScopedWaterDensity(TMavaProjectSettings& ASettings, double Value)
      : Settings(ASettings), Kept(ASettings.WaterDensity()) {
    Settings.SetWaterDensityRaw(Value);
  }
  ~TMavaScopedWaterDensity() { Settings.SetWaterDensityRaw(Kept); }
  TMavaScopedWaterDensity(const TMavaScopedWaterDensity&) = delete;
  TMavaScopedWaterDensity& operator=(const TMavaScopedWaterDensity&) = delete;

private:
  TMavaProjectSettings& Settings;
  const double Kept;
};
