#pragma once
// B-spline machinery: clamped uniform and normalised knot vectors, the span
// search, the basis functions and their derivatives, and global curve
// interpolation; and the entities built on them, the NURBS curve and the
// NURBS surface.
//
// For n control points of degree p a knot vector has n + p + 1 non-decreasing
// entries, normally from 0 to 1. Degrees run from 0 to MaxNurbsDegree.
#include <array>
#include <cstdint>
#include <memory>

#include "foundation/MavaBaseUnit.h"
#include "geometry/MavaCurve.h"
#include "geometry/MavaSurface.h"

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

// ---- Entities ---------------------------------------------------------------

// A non-rational B-spline curve whose control points are the curve's points.
// Rebuild lowers Degree to NumberOfPoints - 1 and remakes Knots as the
// clamped uniform vector whenever its length does not match.
class TMavaNURBCurve : public TMavaCurve {
  friend class TMavaEntity;

public:
  std::int32_t Degree = 3;
  TFloatArray Knots;

  static std::unique_ptr<TMavaNURBCurve> Create();

  void Assign(const TMavaEntity& Source) override;
  void Clear() override;
  void Rebuild() override;
  double Curvature(double T, T3DCoordinate& P, T3DCoordinate& Normal) override;
  T3DCoordinate FirstDerivative(double T) override;
  T3DCoordinate Value(double T) override;

  // Replaces the curve by the degree-p curve through the first Count points
  // (global interpolation; Parametrization a TMavaNurbsParametrization).
  // Two points, or degree 1, give the polyline through them. Throws
  // std::invalid_argument("Invalid degree.") for fewer than two points; when
  // no knot and parameter choice solves the system the curve is left empty.
  virtual void Interpolate(std::int32_t p, std::int32_t Count, const TMavaCoordinateArray& Points,
                           std::uint8_t Parametrization);

  // Ders[0 .. d] := C(u), C'(u), ..., the d-th derivative; zeros for a curve
  // of at most one point.
  void Derivatives(TMavaCoordinateArray& Ders, double U, std::int32_t d);
  // MakeKnotVector(Knots, NumberOfPoints, Degree).
  void MakeKnots();

protected:
  TMavaNURBCurve() = default;
  const char* ClassName() const override { return "TMavaNURBCurve"; }
  std::unique_ptr<TMavaEntity> NewInstance() const override { return Create(); }
};

// A tensor-product B-spline surface on the control grid, with its own degree
// and knot vector in each direction and optional weights per control point.
// The knot vectors are made only by explicit MakeKnotsU / MakeKnotsV calls;
// Rebuild lowers the degrees to the counts but leaves the knots alone. While
// a knot vector does not fit its count and degree the surface evaluates to
// the origin.
class TMavaNURBSurface : public TMavaParametricSurface {
  friend class TMavaEntity;

public:
  TFloatArray KnotsU;  // for ColCount control points
  TFloatArray KnotsV;  // for RowCount control points
  TFloatGrid Weights;  // [row][column]; empty unless a caller fills it

  static std::unique_ptr<TMavaNURBSurface> Create();

  void Clear() override;
  void Rebuild() override;
  T3DCoordinate Value(double U, double V) override;
  bool HasWeights() const override { return !Weights.empty(); }

  std::int32_t GetDegreeU() const { return DegreeU; }
  std::int32_t GetDegreeV() const { return DegreeV; }
  // Values above MaxNurbsDegree are stored as MaxNurbsDegree; a change
  // clears the build flag (the caller makes the knots again).
  void SetDegreeU(std::int32_t Degree);
  void SetDegreeV(std::int32_t Degree);
  void MakeKnotsU();
  void MakeKnotsV();

protected:
  TMavaNURBSurface() = default;
  std::unique_ptr<TMavaEntity> NewInstance() const override { return Create(); }

  std::int32_t DegreeU = 3;
  std::int32_t DegreeV = 3;
};
