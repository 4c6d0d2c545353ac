#pragma once
// Small models for tests of the model's drawing and intersections.
#include <cstdint>

#include "model/MavaIntersection.h"
#include "model/TavrenUnit.h"

// Half a box 0..8 x 0..1.5 x 0..2 (full beam 3) of creased quads in the
// model's symmetric layer, refined to Level: its sections are exact
// rectangles and its box is known. Only the box's own edges are creased
// unless CreaseAll.
void AddHalfBox(TTavren& M, int Level, bool CreaseAll = false);

// Appends an intersection of the kind (station, buttock, waterline or
// diagonal) in Plane to the model's list of that kind.
TMavaIntersection* AddPlane(TTavren& M, std::uint8_t Kind, const T3DPlane& Plane);
