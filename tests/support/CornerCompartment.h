#pragma once
// A compartment whose body is built from a corner array and placed on its
// side of the centre plane: the tests' stand-in for a box whose corners are
// known, without the box's boundary expressions.
#include <memory>
#include <string>

#include "tanks/MavaTanklist.h"

class TCornerCompartment : public TMavaTankCompartment {
public:
  TMavaCoordinateArray Corners;
  std::string ClassName() const override { return "TMavaTankBoxCompartment"; }
  void BuildGeometry() override { BuildFromCorners(Corners); }
  void Rebuild() override {
    TMavaTankCompartment::Rebuild();
    BuildGeometry();
    ApplySide(CentrePlane());
    FinishGeometry();
  }
  std::unique_ptr<TMavaTankBase> Copy() override { return nullptr; }

protected:
  friend class TTavrenBase;
  using TMavaTankCompartment::TMavaTankCompartment;
};
