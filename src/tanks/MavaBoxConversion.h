#pragma once
// Converting negative box compartments into positive ones: what the tank's
// conversion and the box's own share.
//
// Every conversion works on a copy of the tank. The negative box is cut out
// of the copy's positive boxes (TMavaTankBoxCompartment::CutFromPositives):
// each positive box it overlaps is split along the negative box's faces
// through the boxes' own expression setters, the pieces inside it are
// deleted and so is the negative box. The copy's compartments replace the
// tank's only when the cut went through to the end and the gross contents
// agree (or the caller or the user accepts the change); otherwise the copy
// is thrown away and the tank is as it was.
#include <memory>

#include "foundation/MavaBaseUnit.h"

class TMavaTank;

namespace MavaBoxConversion {

// The gross contents of a tank: each compartment's net volume divided by
// its permeability (the net volume itself at a permeability of 0), negative
// compartments subtracted, with the volume-weighted centre.
struct TGrossContents {
  double Volume = 0.0;
  T3DCoordinate Centre;
};
TGrossContents GrossContents(TMavaTank& Tank);

// The relative change of volume (absolute below 1e-8) and the distance of
// the centres are both 0.001 or less.
bool SameContents(const TGrossContents& Before, const TGrossContents& After);

// "The volume or centre of gravity after conversion is different." and the
// question, Yes or No; True for Yes.
bool UserAcceptsChange();

// Builds the positive boxes of the converted copy; false when one has no
// closed body, unless (with DropEmpty) it is a piece without any body and
// without a fault, which holds no space and is taken out.
bool SettlePieces(TMavaTank& Copy, bool DropEmpty);

// A quiet copy of the tank with copies of all its compartments.
std::unique_ptr<TMavaTank> WorkingCopy(TMavaTank& Tank);

// The tank's own compartments are deleted (last first) and the copy's move
// into it, in their order.
void TakeCompartments(TMavaTank& Tank, TMavaTank& Copy);

// The copy leaves its weight group and the skeleton planes, and goes.
void Discard(std::unique_ptr<TMavaTank> Copy);

}  // namespace MavaBoxConversion
