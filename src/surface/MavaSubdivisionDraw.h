#pragma once
// The curvature colours of the hull's shading (MavaSubdivisionDraw.cpp).
#include <cstdint>

#include "foundation/MavaBaseUnit.h"

// The angle at P2 between the unit vectors to P1 and to P3, and (Area) half
// the length of their cross product, the area of the triangle.
double AngleAndArea(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3, double& Area);
// Position 0..1 on the curvature colour scale: 0 at Maximum (domes, red),
// 0.5 for (nearly) zero curvature, 1 at Minimum (saddles, violet).
double CurvatureColorValue(double Value, double Minimum, double Maximum);
// Green where the curvature is (nearly) zero, red elsewhere.
void DevelopabilityColor(double Value, std::uint8_t& Red, std::uint8_t& Green, std::uint8_t& Blue);
