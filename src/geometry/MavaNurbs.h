#pragma once
// B-spline machinery: clamped uniform and normalised knot vectors, the span
// search, the basis functions and their derivatives, and global curve
// interpolation. The entities built on them (the NURBS curve and surface)
// follow further down.
//
// For n control points of degree p a knot vector has n + p + 1 non-decreasing
// entries, normally from 0 to 1. Degrees run from 0 to MaxNurbsDegree.
#include <array>
#include <cstdint>

#include "foundation/MavaBaseUnit.h"

constexpr int MaxNurbsDegree = 7;

// The non-zero basis functions of one span, N[0 .. p].
using TMavaBasisValues = std::array<double, MaxNurbsDegree + 1>;

// Clamps p to at most n - 1 (the caller's variable changes) and makes Knots
// the clamped uniform vector of n + p + 1 entries: p + 1 zeros, evenly spaced
// interior knots, p + 1 ones. A negative p counts as 0; n < 1 empties Knots.
void MakeKnotVector(TFloatArray& Knots, int n, int& p);

// Maps the vector linearly onto 0 .. 1; an empty vector, or one whose ends
// are equal, stays as it is.
void NormalizeKnotVector(TFloatArray& Knots);

// The span i, p <= i <= n - 1, with Knots[i] <= u < Knots[i + 1]; u at or
// beyond the ends falls in the first or last span. -1 when the arguments do
// not describe a knot vector (p outside 0 .. MaxNurbsDegree, n <= p, or fewer
// than n + p + 1 knots).
int FindKnotSpan(double u, int n, int p, const TFloatArray& Knots);

// N[0 .. p] := the p + 1 basis functions of span i that are non-zero at u. A
// zero denominator contributes 0. A span whose knots do not exist gives
// zeros.
void BasisFunctions(TMavaBasisValues& N, int i, double u, int p, const TFloatArray& Knots);

// Ders[k][0 .. p] := the k-th derivatives of those basis functions, k = 0 ..
// d (Ders gets d + 1 rows of p + 1 values; orders above p are 0).
void BasisFunctionDerivatives(TFloatGrid& Ders, int i, double u, int p, int d, const TFloatArray& Knots);

// Parametrizations of global interpolation.
enum TMavaNurbsParametrization : std::uint8_t { NpUniform = 0, NpChordLength = 1, NpCentripetal = 2 };

// The work of the curve's Interpolate: the control points and knots of the
// degree-p B-spline through the n points Q (n > p >= 1), with parameters of
// the given kind (an unknown kind, or points too close together, give
// uniform ones) and knots averaged from them. When the system cannot be
// solved it is tried again with clamped uniform knots, then also with uniform
// parameters. False when all three fail; ControlPoints and Knots are then
// empty.
bool InterpolateControlPoints(int p, const T3DCoordinate* Q, int n, std::uint8_t Parametrization,
                              TMavaCoordinateArray& ControlPoints, TFloatArray& Knots);
