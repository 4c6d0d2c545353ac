#pragma once
// The weight groups' records as the model file keeps them before the tank
// list (from version 28: a count, then each group), for the targets that
// read the sections after them.
#include <cstdint>

#include "FuzzTarget.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"

namespace fuzz {

// False when the count is impossible for the bytes left or a record was
// refused.
inline bool LoadWeightGroups(TTavren& M, TMavaFileBuffer& B) {
  if (B.Version < Fv314) return true;
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, 4 + 4 + 1)) return false;
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    TMavaWeightGroup* g = TTavrenBase::Create<TMavaWeightGroup>(&M).release();
    M.WeightGroups.Add(g);
    g->LoadBinary(B);
  }
  return !B.ReadError;
}

inline void SaveWeightGroups(TTavren& M, TMavaFileBuffer& B) {
  if (B.Version < Fv314) return;
  B.AddInteger(M.WeightGroups.Count());
  for (TTavrenBase* g : M.WeightGroups) g->SaveBinary(B);
}

}  // namespace fuzz
