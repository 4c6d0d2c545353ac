#pragma once
// Small models for tests of the model's drawing and intersections.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// Half of an open-decked box barge (x 0..L, y 0..B/2, z Bottom..Bottom + H)
// of four creased quads in a symmetric layer, refined once, so its faces
// stay flat and its hydrostatics are closed forms; the deck edges are open
// boundaries (leaks). The perpendiculars are at 0 and L and the beam is B.
std::unique_ptr<TTavren> OpenBoxBarge(double L, double B, double H, double Bottom = 0.0);
// The same barge with its deck (z = H): a closed box whose figures past the
// deck edge's immersion and upside down are those of the rectangle.
std::unique_ptr<TTavren> ClosedBoxBarge(double L, double B, double H);
// Half of a closed prism of length 20 whose section is a regular polygon of
// 2 N sides about the axis y = 0, z = R, corners on the circle of radius R,
// every edge creased (so the surface is the prism), perpendiculars at its
// ends and the beam 2 R.
std::unique_ptr<TTavren> PolygonPrism(int N, double R);

// The model as its file holds it; the modified flag is kept as it was
// (saving clears it), since tests compare it too.
std::vector<std::uint8_t> ModelFileBytes(TTavren& M);

// Writes Bytes as the whole file Name; reads a whole file (empty when it
// cannot be read).
void WriteWholeFile(const std::string& Name, const std::string& Bytes);
std::string ReadWholeFile(const std::string& Name);
