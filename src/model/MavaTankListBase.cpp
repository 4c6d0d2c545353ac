/*
 * Resets the list's plain state only; no tank is touched here.
 */
#include "model/MavaTankListBase.h"

void TMavaTankListBase::Clear() {
  for (bool& f : Display) f = true;
  Frozen = false;
  PermeabilityInFSM = true;
  Arrangement.Clear();
}
