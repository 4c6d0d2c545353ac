/*
 * Turns rows of expression texts into box compartments: AddShape copies one TShape into a new
 * compartment of a tank, and Shapes supplies the rows.
 */
#pragma once
// Box compartments cut from a small Wigley hull: their volumes and centres
// as the body builder gave them before it culled the hull faces.
#include <memory>
#include <string>
#include <vector>

#include "../support/WigleyNet.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaTanklist.h"

namespace HullCullShapes {

// Holds bare pointers, so the texts must outlive the row; the literals in Shapes do.
struct TShape {
  const char *Aft, *Fwd, *In, *Out, *Bottom, *Top;
  std::uint8_t Side;
  bool Negative = false;
};

inline std::unique_ptr<TTavren> Model() { return WigleyNetSupport::WigleyNetModel(60, 10, 6, 16, 8, 2, false); }

inline TMavaTankBoxCompartment* AddShape(TMavaTank& Tank, const TShape& S) {
  // The unchecked cast relies on AddCompartment handing back the compartment created here.
  auto* B = static_cast<TMavaTankBoxCompartment*>(
      Tank.AddCompartment(TTavrenBase::Create<TMavaTankBoxCompartment>(Tank.GetOwner())));
  B->SetExpression(MavaBoxExpressions::Aft, S.Aft);
  B->SetExpression(MavaBoxExpressions::Forward, S.Fwd);
  // These indices don't follow field order: Out goes to 4 and Bottom to 3, so numbering them in
  // sequence would swap those two bounds.
  B->SetExpression(2, S.In);
  B->SetExpression(4, S.Out);
  B->SetExpression(3, S.Bottom);
  B->SetExpression(7, S.Top);
  B->SetSide(S.Side);
  B->Negative = S.Negative;
  return B;
}

inline const std::vector<TShape>& Shapes() {
  // Built once, on the first call, so the returned reference stays valid between calls.
  static const std::vector<TShape> shapes = {
      {"15", "45", "0", "SHELL", "2", "5.5", MavaTanks::SidePort},
      {"16", "17.6", "0.3", "1.3", "3", "4", MavaTanks::SidePort},
      {"5", "55", "0", "SHELL", "SHELL", "4", MavaTanks::SideCentre},
      {"-5", "65", "0", "SHELL", "SHELL", "5", MavaTanks::SideCentre},
      {"20", "40", "1", "3", "0.5", "2.5", MavaTanks::SideStarboard},
      {"8", "22", "0", "SHELL", "SHELL", "SHELL", MavaTanks::SidePort},
  };
  return shapes;
}

}  // namespace HullCullShapes
