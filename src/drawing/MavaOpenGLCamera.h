#pragma once
// The camera and projection of the OpenGL viewport, without OpenGL: the
// framed box, the seven views, angle and elevation, zoom and pan, the
// orthographic and perspective projections and the conversions between
// window and model coordinates. The viewport loads the matrices computed
// here into GL (in double precision, so nothing is read back), and every
// conversion uses them, so the maths is tested without a display.
//
// Window coordinates are the viewport's logical pixels: x to the right, y
// down from the top of the rendered area, depth 0 (near) .. 1 (far). The GL
// viewport of a high-DPI screen is the same area in device pixels; the
// normalised coordinates, and so every result here, do not depend on it.
#include <array>
#include <cstdint>
#include <functional>

#include "foundation/MavaBaseUnit.h"
#include "drawing/MavaViewportServices.h"
#include "drawing/MavaZoomHistory.h"

// 4x4 matrix in OpenGL's order: column by column (element [column * 4 + row]).
using TMavaGLMatrix = std::array<double, 16>;

TMavaGLMatrix GLIdentityMatrix();
// A * B, as glMultMatrix multiplies the current matrix A by B.
TMavaGLMatrix GLMultiply(const TMavaGLMatrix& A, const TMavaGLMatrix& B);
// The inverse of M; false (and M unchanged in Inverse) when M is singular.
bool GLInvert(const TMavaGLMatrix& M, TMavaGLMatrix& Inverse);
// The model transformation matrix of the geometry (rows and columns, points
// as column vectors) in OpenGL's order.
TMavaGLMatrix GLMatrixFromTransformation(const TMavaTransformationMatrix& M);

// The width over height of the box as the view shows it.
double ModelAspect(TMavaView View, const T3DCoordinate& Min, const T3DCoordinate& Max);
// The scale that fits the box's shape (model aspect M) to a window of aspect
// A when AutoFit is on.
double AutoFitScale(bool Perspective, double A, double M);

class TMavaOpenGLCamera {
public:
  static constexpr double ZoomStep = 1.04;
  static constexpr double MaxZoom = 10000.0;
  static constexpr double PerspectiveFieldOfView = 60.0;
  // With AutoFit, the box fitted at zoom 1 reaches at most this share of the
  // window's half width and half height (a margin of 4 % of the window on every side).
  static constexpr double FitReach = 0.92;

  TMavaOpenGLCamera();

  // --- state -------------------------------------------------------------
  TMavaView View = VPerspective;
  bool AutoFit = true;
  std::int32_t PanX = 0, PanY = 0;

  double Angle() const { return FAngle; }
  double Elevation() const { return FElevation; }
  // Store the angle (elevation) and its cosine and sine; the caller places
  // the camera again (UpdateCamera) when it wants the eye to follow.
  void SetAngle(double Degrees);
  void SetElevation(double Degrees);

  double Zoom() const { return FZoom; }
  // Stores the zoom and scales both pan values by new / old (rounded), so
  // that the picture zooms about the window centre. Not limited.
  void SetZoom(double Value);
  // One zoom step in, never above MaxZoom; ZoomOut has no lower limit.
  void ZoomIn();
  void ZoomOut();
  bool IsZoomedOrPanned() const;

  const T3DCoordinate& BoxMin() const { return FMin; }
  const T3DCoordinate& BoxMax() const { return FMax; }
  T3DCoordinate Centre;  // the point the camera looks at
  const T3DCoordinate& Eye() const { return FEye; }
  const T3DCoordinate& Up() const { return FUp; }

  // --- placing the camera -------------------------------------------------
  // Stores the box and places the eye and the up vector for the view.
  void UpdateCamera(const T3DCoordinate& Min, const T3DCoordinate& Max);
  // The last steps of zooming to the extents: a box with Max >= Min on no
  // axis becomes (0,0,0)-(1,1,1); an axis thinner than a thousandth of the
  // diagonal is widened to a third of it about its middle; the centre moves
  // to the middle of the box and the camera is placed on it.
  void FrameBox(T3DCoordinate Min, T3DCoordinate Max);

  // --- projection -----------------------------------------------------------
  // Computes the projection and modelview matrices for a rendered area of
  // Width x Height logical pixels. Transformation, when given, is called
  // with an identity matrix and the eye and may return the model's
  // transformation (and the eye in model space).
  using TModelTransformation = std::function<void(TMavaTransformationMatrix&, T3DCoordinate&)>;
  void SetupProjection(std::int32_t Width, std::int32_t Height, const TModelTransformation& Transformation = {});

  // The orthographic half sizes (left, right, bottom, top) for the window's
  // aspect, before zoom and autofit.
  void OrthoBounds(double Aspect, double& Left, double& Right, double& Bottom, double& Top) const;
  // Near and far clipping distances for the current view and box. In
  // perspective near is never below far * 1e-4, so the depth mapping stays
  // regular.
  void NearFar(double& Near, double& Far) const;

  const TMavaGLMatrix& ProjectionMatrix() const { return FProjection; }
  const TMavaGLMatrix& ModelviewMatrix() const { return FModelview; }
  // x, y, width, height in logical pixels.
  const std::array<std::int32_t, 4>& GLViewport() const { return FViewport; }
  double Near() const { return FNear; }
  double Far() const { return FFar; }
  double FieldOfView() const { return FFieldOfView; }
  // The eye in model space, as the model transformation left it.
  const T3DCoordinate& TransformedEye() const { return FTransformedEye; }

  // Window x, y (y down) and depth of P.
  T3DCoordinate Project(const T3DCoordinate& P) const;
  // The model point at window X, Y and Depth (clamped to 0..1); Y = 0 is
  // taken as 1. The origin when the matrices are singular.
  T3DCoordinate UnProject(std::int32_t X, std::int32_t Y, double Depth) const;
  void PickRay(std::int32_t X, std::int32_t Y, T3DCoordinate& Near, T3DCoordinate& Far) const;

  // The camera record of the zoom history.
  TMavaZoomRecord ZoomRecord() const { return {FZoom, FAngle, FElevation, PanX, PanY}; }
  // Takes back pan and zoom and, with Angles, angle and elevation, placing
  // the camera again on its box.
  void Restore(const TMavaZoomRecord& Record, bool Angles);

private:
  // P rotated about the centre by angle and elevation.
  T3DCoordinate Rotate(const T3DCoordinate& P) const;
  double Diagonal() const { return Distance3D(FMin, FMax); }

  double FAngle = 20.0, FElevation = 20.0;
  double FCosA = 1.0, FSinA = 0.0, FCosE = 1.0, FSinE = 0.0;
  double FZoom = 1.0;
  T3DCoordinate FMin{-1, -1, -1}, FMax{1, 1, 1};
  T3DCoordinate FEye, FUp{0, 0, 1}, FTransformedEye;
  double FFieldOfView = 45.0;
  double FNear = 0.0, FFar = 1.0;
  TMavaGLMatrix FProjection, FModelview, FInverse;
  bool FInverseValid = true;
  std::array<std::int32_t, 4> FViewport{0, 0, 100, 100};
};
