/*
 * Carries points of a part's tank shape into the ship, splits a placed part's weight between
 * condition and lightship, and tells whether the item may be moved or turned. A point is turned
 * about the shape's centre and the centre is then shifted to the pivot; PlacePoint does this for
 * one point, while PlacementMatrix gathers the steps in a matrix and picks its angles axis by
 * axis. Without a tank shape both just shift by the item's centre of gravity. The functions hold
 * no state and leave the item unchanged.
 */
#include "loading/MavaPlacedItemGeometry.h"

#include <cmath>
#include <numbers>

#include "geometry/MavaPolyMesh.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCase.h"
#include "model/MavaMoveableObjectUnit.h"
#include "model/MavaWeightGroup.h"
#include "tanks/MavaTanklist.h"

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;

// Null when the part has no Tank or its Tank is not a TMavaTank; callers must test it before
// asking for a centre of gravity.
TMavaTank* ShapeOf(const TMavaMoveableObject& Part) { return dynamic_cast<TMavaTank*>(Part.Tank); }

// Parts have no reference object: their shape's points are relative to the
// zero point.
T3DCoordinate ReferencePoint(const TMavaMoveableObject&) { return {}; }

// Where the shape's centre ends up. A preset that does not take the item's angles supplies its
// Location; otherwise the part's Offset is taken off the item's centre of gravity, which needs a
// non-null Position. The vertical placement offset is added in both cases: Location.Z 5 with an
// offset of 0.5 gives 5.5.
T3DCoordinate Pivot(const TMavaLoadCaseItem& Item) {
  T3DCoordinate P = (Item.Preset && !PositionUsesItemAngles(*Item.Preset))
                        ? Item.Preset->Location
                        : SubtractPoints(Item.CentreOfGravity, Item.Position->Offset);
  P.Z += Item.PlacementOffset.Z;
  return P;
}

double AngleRange(const TMavaMoveableObjectPosition& P, int Axis) {
  switch (Axis) {
    case 0: return P.RotationMaximum.X - P.RotationMinimum.X;
    case 1: return P.RotationMaximum.Y - P.RotationMinimum.Y;
    case 2: return P.RotationMaximum.Z - P.RotationMinimum.Z;
    // A range of 0 fails the 0.001 tests, so an unknown axis counts as one that cannot turn.
    default: return 0.0;
  }
}

double Component(const T3DCoordinate& P, int Axis) { return Axis == 0 ? P.X : Axis == 1 ? P.Y : P.Z; }

}  // namespace

bool PositionStowed(const TMavaMoveableObjectPosition& Position) { return Position.Excluded; }
bool PositionFixed(const TMavaMoveableObjectPosition& Position) { return Position.Excluded; }
bool PositionFreePlacement(const TMavaMoveableObjectPosition& Position) { return Position.Moveable; }
bool PositionUsesItemAngles(const TMavaMoveableObjectPosition& Position) { return Position.Moveable; }
bool PartWeightlessWhenStowed(const TMavaMoveableObject& Part) { return Part.ObjectFlag; }

// With shares of 30 lightship and 12 condition, a group in the lightship gives 12 and another
// group, or none, gives 42. An item without preset or part gives 0.
double PlacedConditionWeight(const TMavaLoadCaseItem& Item) {
  if (!Item.Preset || !Item.Position) return 0.0;
  double Lightship = 0.0, Condition = 0.0;
  Item.Preset->GetWeightAndMoment(Item.Position, Item.BallastIndex, Lightship, Condition);
  const TMavaWeightGroup* G = Item.Position->Owner ? Item.Position->Owner->WeightGroup : nullptr;
  return G && G->PartOfLightShip ? Condition : Condition + Lightship;
}

double PlacedLightshipWeight(const TMavaLoadCaseItem& Item) {
  // 255 stands for no ballast index; the split is then not asked for and the item's whole weight
  // is returned.
  if (Item.BallastIndex == 255 || !Item.Preset || !Item.Position) return Item.GetWeight();
  double Lightship = 0.0, Condition = 0.0;
  Item.Preset->GetWeightAndMoment(Item.Position, Item.BallastIndex, Lightship, Condition);
  return Lightship;
}

T3DCoordinate TurnAbout(const T3DCoordinate& P, const T3DCoordinate& Centre, const T3DCoordinate& Degrees) {
  const double X = Degrees.X * DegToRad, Y = Degrees.Y * DegToRad, Z = Degrees.Z * DegToRad;
  return RotatePointAboutCentre(P, Centre, std::sin(X), std::cos(X), std::sin(Y), std::cos(Y), std::sin(Z),
                                std::cos(Z));
}

T3DCoordinate PlacePoint(const TMavaLoadCaseItem& Item, const T3DCoordinate& P) {
  if (!Item.Position) return P;
  const TMavaMoveableObject& Part = *Item.Position;
  TMavaTank* Shape = ShapeOf(Part);
  if (!Shape) return AddPoints(P, SubtractPoints(Item.CentreOfGravity, ReferencePoint(Part)));
  const T3DCoordinate C = Shape->GetCenterOfGravity();
  const T3DCoordinate Angles = (Item.Preset && PositionUsesItemAngles(*Item.Preset))
                                   ? Item.PlacementAngles
                                   : (Item.Preset ? Item.Preset->Rotation : T3DCoordinate{});
  const T3DCoordinate Turned = TurnAbout(P, C, Angles);
  // Turned is still placed around C, so the shift is the pivot less C. With C at (2, 0, 1) and the
  // pivot at (40, 3, 6) it is (38, 3, 5), which lands the centre exactly on the pivot whatever the
  // angles.
  return AddPoints(SubtractPoints(Pivot(Item), C), Turned);
}

T3DCoordinate PlacePointFloating(const TMavaLoadCaseItem& Item, const T3DCoordinate& P) {
  return Item.Owner->HydrostaticCalc().ShipToFloating(PlacePoint(Item, P));
}

void PlacementMatrix(const TMavaLoadCaseItem& Item, TMavaTransformationMatrix& Matrix, bool InPlace) {
  IdentityMatrix(Matrix);
  if (!Item.Position) return;
  const TMavaMoveableObject& Part = *Item.Position;
  TMavaTank* Shape = ShapeOf(Part);
  if (!Shape) {
    SetMatrixTranslation(Matrix, SubtractPoints(Item.CentreOfGravity, ReferencePoint(Part)));
    return;
  }
  const T3DCoordinate C = Shape->GetCenterOfGravity();
  double Angles[3] = {0.0, 0.0, 0.0};
  for (int Axis = 0; Axis < 3; ++Axis) {
    // The item's own angle counts on an axis only where the preset leaves a range. Own 25 and
    // preset 10 give 25 with a range of 90, but 10 with a range of 0.
    const double Own = Component(Item.PlacementAngles, Axis);
    const double Fixed = Item.Preset ? Component(Item.Preset->Rotation, Axis) : 0.0;
    if (Item.Preset && AngleRange(*Item.Preset, Axis) > 0.001 && std::fabs(Own) > 1e-5)
      Angles[Axis] = Own;
    else if (std::fabs(Fixed) > 1e-5)
      Angles[Axis] = Fixed;
  }
  // Point by point: the shape's centre to the origin, the turns about z, y
  // and x in this order, then to the pivot.
  const T3DCoordinate ToOrigin{-C.X, -C.Y, -C.Z};
  if (InPlace) {
    // The calls run in the reverse of the order a point meets the steps, pivot first and origin
    // last, because each in-place step acts on the point before those already in the matrix.
    TranslateMatrix(Matrix, Pivot(Item), false);
    if (Angles[0] != 0.0) RotateMatrixX(Matrix, Angles[0], false);
    if (Angles[1] != 0.0) RotateMatrixY(Matrix, Angles[1], false);
    if (Angles[2] != 0.0) RotateMatrixZ(Matrix, Angles[2], false);
    TranslateMatrix(Matrix, ToOrigin, false);
    return;
  }
  TMavaTransformationMatrix Step;
  TranslationMatrix(Step, ToOrigin, false);
  // Here each new step is multiplied in on the left and acts after those gathered so far, so the
  // steps stand in the order the point meets them.
  Matrix = MultiplyMatrix(Step, Matrix);
  if (Angles[2] != 0.0) {
    RotationMatrixZ(Step, Angles[2], false);
    Matrix = MultiplyMatrix(Step, Matrix);
  }
  if (Angles[1] != 0.0) {
    RotationMatrixY(Step, Angles[1], false);
    Matrix = MultiplyMatrix(Step, Matrix);
  }
  if (Angles[0] != 0.0) {
    RotationMatrixX(Step, Angles[0], false);
    Matrix = MultiplyMatrix(Step, Matrix);
  }
  TranslationMatrix(Step, Pivot(Item), false);
  Matrix = MultiplyMatrix(Step, Matrix);
}

bool CanMove(const TMavaLoadCaseItem& Item) {
  // IsPlaced has to be tested before Preset is dereferenced.
  if (Item.Owner->Locked || !Item.IsPlaced()) return false;
  return Item.Preset->CanMove();
}

bool CanTurnAboutAxis(const TMavaLoadCaseItem& Item, int Axis) {
  if (Axis < 0 || Axis > 2) return false;
  if (Item.Owner->Locked || !Item.IsPlaced() || PresetFixed(Item)) return false;
  // The same 0.001 limit as in PlacementMatrix, so an axis offered for turning is one on which the
  // drawing heeds the item's own angle. Limits of -10 and 10 give a range of 20 and pass; equal
  // limits do not.
  return AngleRange(*Item.Preset, Axis) > 0.001 && Item.Preset->CanMove();
}

bool PresetFixed(const TMavaLoadCaseItem& Item) { return Item.IsPlaced() && PositionFixed(*Item.Preset); }
