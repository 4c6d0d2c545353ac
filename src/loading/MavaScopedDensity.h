#pragma once
// A tank's density replaced for the length of a tank operation and put back
// by the destructor, so that an exception (or an abort unwinding through it)
// never leaves the tank with an item's density. Nested overrides restore in
// reverse order, each the value it found.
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
