#pragma once
// How the shape of a moveable object's part is carried into the ship for the
// "Point load" item that places it (the item's `Position` holds the part, its
// `Preset` the position the part stands at), and the tests that tell whether
// the drawings may move or turn the placed item.
//
// The records of a part and a position give these roles:
//   part: base point = its Offset (the centre of gravity's offset from the
//     position's location), linked shape = its Tank, aft and forward extents
//     = GetAftEnd / GetForeEnd; parts have no reference object, so the
//     reference point is the zero point;
//   position: its point = Location, its angles = Rotation (degrees), the
//     range of each angle = RotationMaximum - RotationMinimum, the
//     use-item-angles and free-placement flag = Moveable, the fixed and the
//     stowed flag = Excluded (a position out of use holds a part stowed away).
#include "foundation/MavaBaseUnit.h"

class TMavaLoadCaseItem;

// A point of the part's shape, in the part's own coordinates, in the ship.
T3DCoordinate PlacePoint(const TMavaLoadCaseItem& Item, const T3DCoordinate& P);
// PlacePoint, then into the heeled and trimmed frame of the item's condition.
T3DCoordinate PlacePointFloating(const TMavaLoadCaseItem& Item, const T3DCoordinate& P);
// The transformation that carries the shape into the ship, for drawing. It
// turns by the item's own angle only about axes the position lets it turn
// about (PlacePoint turns by the item's angles whenever the position takes
// the item's angles). InPlace builds it with the in-place matrix steps.
void PlacementMatrix(const TMavaLoadCaseItem& Item, TMavaTransformationMatrix& Matrix, bool InPlace);
bool CanMove(const TMavaLoadCaseItem& Item);
// Axis 0 x, 1 y, 2 z; any other value gives false.
bool CanTurnAboutAxis(const TMavaLoadCaseItem& Item, int Axis);
bool PresetFixed(const TMavaLoadCaseItem& Item);

// The position's flags by the roles above.
class TMavaMoveableObjectPosition;
class TMavaMoveableObject;
bool PositionStowed(const TMavaMoveableObjectPosition& Position);
bool PositionFixed(const TMavaMoveableObjectPosition& Position);
bool PositionFreePlacement(const TMavaMoveableObjectPosition& Position);
bool PositionUsesItemAngles(const TMavaMoveableObjectPosition& Position);
// The part weighs nothing while stowed (its stored object flag).
bool PartWeightlessWhenStowed(const TMavaMoveableObject& Part);
// What the condition carries of a placed item's part at its position: the
// position's condition share and, unless the moveable object's weight group
// belongs to the lightship (whose item takes the rest), its lightship share
// too. The position splits the weights by the object's weigh-as-a-group
// flag, the conditions by its group, so an object weighed as a group
// outside the lightship would otherwise lose its parts' own weight.
double PlacedConditionWeight(const TMavaLoadCaseItem& Item);
// What the lightship item counts of a part placed on a moveable object whose
// weight group belongs to the lightship: the position's lightship share with
// a ballast index, the whole item without one (its weight is all the
// lightship's then).
double PlacedLightshipWeight(const TMavaLoadCaseItem& Item);
// Turns P about Centre by three angles in degrees (x, y, z).
T3DCoordinate TurnAbout(const T3DCoordinate& P, const T3DCoordinate& Centre, const T3DCoordinate& Degrees);
