#pragma once
// The interpolating cubic spline: every station, buttock, waterline,
// diagonal, control curve, marker, flowline and graph curve is one. It passes
// through its defining points; the parameter runs from 0 at the first point
// to 1 at the last, spaced by the square roots of the chord lengths
// (centripetal); a knuckle cuts the curve into independent pieces that meet
// there with a possibly sharp turn; each end of each coordinate is natural or
// has a prescribed first derivative.
//
// Rebuild solves one tridiagonal system per coordinate and caches the second
// derivatives; Value does a bisection over the parameters (with a shortcut
// for the interval of the previous call) and evaluates one cubic, without
// allocating.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/MavaCurve.h"

struct TMavaSplineEndCondition {
  bool Prescribed = false;
  double Derivative = 0.0;  // first derivative with respect to the parameter
};

class TMavaSpline : public TMavaCurve {
  friend class TMavaEntity;

public:
  // Order: start x, start y, start z, end x, end y, end z.
  std::array<TMavaSplineEndCondition, 6> EndConditions;

  static std::unique_ptr<TMavaSpline> Create();

  void SetBuild(bool Value) override;
  void Assign(const TMavaEntity& Source) override;
  void Clear() override;
  double DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                            double& Depth) override;
  void Draw(IMavaViewport& Viewport) override;
  void DrawGLBodyplan(IMavaOpenGLViewport& Viewport, const T3DPlane& SplitPlane) override;
  void DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) override;
  bool InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching) override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void Rebuild() override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  void SetCapacity(std::int32_t Value) override;
  void Add(const T3DCoordinate& P) override;
  void InvertDirection() override;
  T3DCoordinate Value(double T) override;
  // The box holds the curve between the points as well: sampled the first
  // time it is asked for after a rebuild, since the area and cut routines
  // rebuild many curves whose box nobody reads.
  T3DCoordinate GetMin() override;
  T3DCoordinate GetMax() override;
  void Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) override;

  // Sum of the square roots of the chord lengths; 0 while not built.
  double TotalLength() const { return FTotalLength; }
  // Throw std::out_of_range for an index outside the points.
  bool FGetKnuckle(std::int32_t Index) const;
  void FSetKnuckle(std::int32_t Index, bool Value);
  double FGetParameter(std::int32_t Index);
  // 2 plus the interior knuckles: the least sensible number of fragments.
  std::int32_t BreakPointCount() const;
  // Removes defining points that contribute little to the shape; false for a
  // spline of zero length.
  bool Simplify(double Criterion);
  void AddWithKnuckle(const T3DCoordinate& P, bool Knuckle);
  // Parameters for drawing and picking: more samples on long and curved
  // pieces, only the ends of straight ones. Count is the array's length.
  void GetParameterArray(TFloatArray& Parameters, std::int32_t& Count);
  // The parameters of the points (rebuilt first when needed), as Value reads them.
  const TFloatArray& PointParameters();
  // The cubic that Value evaluates between points Hi - 1 and Hi, as
  // C[0] + C[1] s + C[2] s^2 + C[3] s^3 for s from 0 at point Hi - 1 to 1 at
  // point Hi (T = t[Hi - 1] + s (t[Hi] - t[Hi - 1])). False where the two
  // points share their parameter: Value jumps to point Hi there. Hi runs
  // from 1 to the number of points less one; the spline is built.
  bool PieceCoefficients(std::int32_t Hi, T3DCoordinate C[4]) const;
  void DeletePoint(std::int32_t Index) override;
  // Index must lie within the points (else std::out_of_range); appending is Add.
  void InsertPoint(std::int32_t Index, const T3DCoordinate& P) override;
  // The polylines DrawGLBodyplan draws without curvature plot: the pieces
  // between the crossings of SplitPlane, those on the mirrored side with y
  // negated, sampled alike.
  void BodyplanPolylines(const T3DPlane& SplitPlane, std::vector<TMavaCoordinateArray>& Pieces);
  // Picking as a body plan shows the spline (points mirrored by IsMirroredInBodyPlan).
  double DistanceToCursorMirrored(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport, double SplitX,
                                  double& Depth);
  bool InsideSelectionRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching,
                           const T3DPlane& Plane);
  // Appends the part from T1 to T2 to Dest, with knuckles at the seams.
  void CopyPart(double T1, double T2, TMavaSpline& Dest);
  // Joins Source on at the start (Index 0) or after the end (Index =
  // NumberOfPoints), where the two share an end point; Reverse takes Source's
  // points backwards. The shared point keeps its place and its knuckle flag
  // becomes the OR of both ends' flags.
  void InsertSpline(std::int32_t Index, bool Reverse, const TMavaSpline& Source);

protected:
  TMavaSpline() = default;
  const char* ClassName() const override { return "TMavaSpline"; }
  std::unique_ptr<TMavaEntity> NewInstance() const override { return Create(); }

private:
  // Negates y of the points and their second derivatives (body-plan drawing).
  void MirrorInPlace();
  double SimplifyWeight(std::int32_t I, double L2) const;

  double FTotalLength = 0.0;
  std::vector<std::uint8_t> FKnuckles;  // Capacity entries
  TFloatArray FParameters;              // valid while built
  TMavaCoordinateArray FDerivatives;    // second derivatives, valid while built
  std::int32_t FLastInterval = 0;       // hint: hi index of the last evaluation
  // Set by Rebuild: the box holds only the points yet, and is sampled at
  // the fragments the rebuild saw.
  bool FBoxPending = false;
  std::int32_t FBoxFragments = 0;
  void SampleBox();
};
