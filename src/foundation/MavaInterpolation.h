#pragma once
// Linear interpolation between two samples and in tables, one step of a
// bracketed level search, least-squares lines and planes, and the tick step
// of a graph axis. Stateless routines; only InterpolateTable talks to the
// user (an invalid table).
#include "foundation/MavaBaseUnit.h"

// P1 + t * (P2 - P1); t is not limited.
T3DCoordinate InterpolatePoints(const T3DCoordinate& P1, const T3DCoordinate& P2, double t);

// The value at x on the line through (x1, y1) and (x2, y2), extrapolated
// beyond the samples. Samples closer than 1e-5 in x give their mean when x
// lies between them (or when they coincide). With Clamp, a result below y1 or
// above y2 becomes the mean (y1 <= y2 is assumed).
double Interpolate(double x, double x1, double y1, double x2, double y2, bool Clamp);

// One step of a level search: the estimate of the x at which the value is
// Target, given the values w1 at x1 and w2 at x2. A non-zero Divisor raises
// the estimate by estimate / Divisor; an estimate outside the bracket becomes
// its midpoint.
double BracketedInterpolate(double Target, double w1, double x1, double w2, double x2, double Divisor);

// Interpolates in a table whose rows start with their key: the first pair of
// neighbouring rows whose keys enclose x (ascending or descending) gives Row,
// every column mixed linearly, the key included. False, with Row unchanged,
// when x lies outside every pair or the table has fewer than two rows; an
// invalid table (rows of unequal length) also shows an error message.
bool InterpolateTable(double x, const TFloatGrid& Table, TFloatArray& Row);

// Least-squares line y = Slope * x + Intercept through the first Count
// points. False (and both 0) for fewer than two points or when all x are
// equal.
bool LinearRegression(const TMava2DCoordinateArray& Points, int Count, double& Slope, double& Intercept);

// Least-squares plane through the first Count points, its normal of unit
// length and the plane through the points' centroid. Points with one
// constant coordinate give that coordinate plane; False when two or three
// coordinates are constant or the system cannot be solved.
bool FitPlaneThroughPoints(const TMavaCoordinateArray& Points, int Count, T3DPlane& Plane);

// The step between the ticks of a graph axis spanning Range: a time axis
// (Range in days; the step a day fraction) or a number axis.
double AxisStepForTime(double Range, bool IsTime);
