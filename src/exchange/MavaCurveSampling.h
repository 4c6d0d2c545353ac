#pragma once
// Curves read from other programs (IGES rational B-splines, DXF splines,
// circles and arcs) become interpolating splines through points sampled on
// them. The rule: every piece between two breaks (distinct knots) is cut
// into a few equal steps first, so that an S-bend is not taken for a
// straight piece, and each step is halved while the curve's point at its
// middle lies farther than Tolerance from the step's chord (at most twelve
// times). The spline through the samples lies closer still, since it bends
// with the curve. A break where the curve may turn a corner becomes a
// knuckle. MaxPoints bounds the samples of one curve whatever the file asks
// for: when it is reached, the steps are no longer halved.
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TMavaSpline;

// The chord tolerance for curves of a file whose geometry spans Min..Max:
// a ten-thousandth of the box's diagonal (1 cm on a 100 m ship); the
// smallest positive value for a box of no size.
double ChordTolerance(const T3DCoordinate& Min, const T3DCoordinate& Max);

// Appends the samples of At over T0..T1 to Curve. Breaks lie inside
// T0..T1 in increasing order; Corner (one flag per break) marks those where
// the curve may turn a corner. StepsPerPiece (at least 1) is the first cut
// of each piece. Non-finite points are left out.
void SampleByChord(const std::function<T3DCoordinate(double)>& At, double T0, double T1,
                   const std::vector<double>& Breaks, const std::vector<bool>& Corner, std::int32_t StepsPerPiece,
                   double Tolerance, std::int32_t MaxPoints, TMavaSpline& Curve);
