#pragma once
// The abstract curve: an ordered list of points and a parametric evaluation
// Value(t), t from 0 to 1, supplied by each descendant (spline, polyline,
// NURBS curve). On top of Value it implements what is the same for every
// curve: the point list, the drawing fragments, lengths and the parameter at
// a fraction of the length, numerical derivatives, curvature and normal,
// plane intersection, the curvature comb in 2D and OpenGL, picking and the
// bounding box.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/MavaEntity.h"

// The result of intersecting an entity with a plane: the first
// NumberOfIntersections entries of Points and Parameters are valid.
struct TMavaIntersectionData {
  std::int32_t NumberOfIntersections = 0;
  TMavaCoordinateArray Points;
  TFloatArray Parameters;
};

class TMavaCurve : public TMavaEntity {
public:
  static constexpr std::int32_t MaxFragments = 10000;

  TColor CurvatureColor = 0xFF00FF;  // magenta
  bool ShowCurvature = false;
  double CurvatureScale = 0.1;
  bool ShowPoints = false;

  void Assign(const TMavaEntity& Source) override;
  void Clear() override;
  std::int32_t DistanceToCursor(std::int32_t X, std::int32_t Y, const IMavaViewport& Viewport) override;
  double DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                            double& Depth) override;
  void Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) override;
  void Draw(IMavaViewport& Viewport) override;
  void DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) override;
  void Rebuild() override;

  // Fragments clamped to 2..MaxFragments: the straight pieces used to draw,
  // measure and intersect the curve.
  virtual std::int32_t GetFragments() const;
  // Stores the value capped at MaxFragments (no lower bound).
  virtual void SetFragments(std::int32_t Value);
  // Resizes the point array; callers never pass less than NumberOfPoints.
  virtual void SetCapacity(std::int32_t Value);
  std::int32_t GetCapacity() const { return Capacity; }
  virtual std::int32_t GetNumberOfPoints() const { return NumberOfPoints; }
  // The point at Index, which must lie within the points; the origin for a curve without points.
  virtual T3DCoordinate GetPoint(std::int32_t Index) const;
  // Throws std::out_of_range for an index outside the points.
  virtual void FSetPoint(std::int32_t Index, const T3DCoordinate& P);
  virtual void Add(const T3DCoordinate& P);
  // Length along the curve between two parameters, over GetFragments chords.
  virtual double Length(double T1, double T2);
  virtual double ParameterAtLengthFraction(double Fraction, double Tolerance);
  // Curvature at T; P the point and Normal the unit vector towards the centre of curvature.
  virtual double Curvature(double T, T3DCoordinate& P, T3DCoordinate& Normal);
  virtual T3DCoordinate FirstDerivative(double T);
  virtual bool IntersectPlane(const T3DPlane& Plane, TMavaIntersectionData& Output);
  virtual void InvertDirection();
  virtual T3DCoordinate SecondDerivative(double T);
  virtual T3DCoordinate Normal(double T);
  virtual T3DCoordinate Value(double T) = 0;

  // The curve (or its curvature comb) sampled at the first Count parameters.
  void DrawCurvature(const TFloatArray& Parameters, std::int32_t Count, IMavaViewport& Viewport);
  void DrawCurvatureGL(const TFloatArray& Parameters, std::int32_t Count, IMavaOpenGLViewport& Viewport,
                       const IMavaWaveSettings* Wave);
  // What a curvature plot takes from the curve at each parameter: the
  // point, the unit normal and the curvature (kept by callers that draw the
  // plot in many frames), and the plot drawn from them with the curve's
  // colours, pen and CurvatureScale, as DrawCurvatureGL draws it.
  struct TCurvatureSamples {
    TMavaCoordinateArray Points, Normals;
    std::vector<double> Values;
  };
  void SampleCurvature(const TFloatArray& Parameters, std::int32_t Count, TCurvatureSamples& Samples);
  void DrawCurvaturePlotGL(const TCurvatureSamples& Samples, IMavaOpenGLViewport& Viewport);
  // The index must lie within the points; another index changes nothing.
  // Virtual so that descendants keep their per-point data in step.
  virtual void DeletePoint(std::int32_t Index);
  virtual void InsertPoint(std::int32_t Index, const T3DCoordinate& P);

protected:
  TMavaCurve() = default;

  // "List index out of bounds in <class>.<accessor>. (<index>)."
  [[noreturn]] void IndexError(const char* Accessor, std::int32_t Index) const;
  virtual const char* ClassName() const = 0;

  std::int32_t Capacity = 0;
  std::int32_t NumberOfPoints = 0;
  std::int32_t Fragments = 100;
  TMavaCoordinateArray Points;  // Capacity entries, the first NumberOfPoints valid
};
