/*
 * Turns a framed box, a view, two angles, zoom and pan into the matrices that map model points to
 * the window and back. UpdateCamera places the eye and the up vector relative to Centre;
 * SetupProjection then builds the projection, the modelview and the inverse of their product from
 * them. Project and UnProject read only those stored results, so a change of zoom, pan, view or
 * box shows in them after the next SetupProjection, and a change of angle or view needs
 * UpdateCamera before that. The free functions supply the matrix arithmetic and the rule for
 * fitting a box to the window's shape.
 */
#include "drawing/MavaOpenGLCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;

// A x B (the base unit's CrossProduct gives B x A).
T3DCoordinate Cross(const T3DCoordinate& A, const T3DCoordinate& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}

// Elements 12 to 14 are the top of the last column, which a point's w of 1 adds to x, y and z.
TMavaGLMatrix Translation(double X, double Y, double Z) {
  TMavaGLMatrix m = GLIdentityMatrix();
  m[12] = X;
  m[13] = Y;
  m[14] = Z;
  return m;
}

TMavaGLMatrix Scaling(double X, double Y, double Z) {
  TMavaGLMatrix m = GLIdentityMatrix();
  m[0] = X;
  m[5] = Y;
  m[10] = Z;
  return m;
}

// glOrtho; false for a box without volume, which OpenGL refuses too.
bool Ortho(double L, double R, double B, double T, double N, double F, TMavaGLMatrix& M) {
  // M is left untouched on failure, so the caller must not use it then.
  if (L == R || B == T || N == F) return false;
  M = GLIdentityMatrix();
  M[0] = 2.0 / (R - L);
  M[5] = 2.0 / (T - B);
  M[10] = -2.0 / (F - N);
  M[12] = -(R + L) / (R - L);
  M[13] = -(T + B) / (T - B);
  M[14] = -(F + N) / (F - N);
  return true;
}

// gluPerspective; false where GLU leaves the matrix unchanged.
bool Perspective(double FovY, double Aspect, double N, double F, TMavaGLMatrix& M) {
  const double half = FovY / 2.0 * DegToRad;
  const double depth = F - N, sine = std::sin(half);
  if (depth == 0.0 || sine == 0.0 || Aspect == 0.0) return false;
  // A field of view of 60 degrees gives 1.732; with an aspect of 2, x is scaled by 0.866 so that
  // shapes keep their proportions.
  const double cotangent = std::cos(half) / sine;
  M = GLIdentityMatrix();
  M[0] = cotangent / Aspect;
  M[5] = cotangent;
  M[10] = -(F + N) / depth;
  // Puts the negated eye z into w, so that the later division by w shrinks distant points.
  M[11] = -1.0;
  M[14] = -2.0 * N * F / depth;
  M[15] = 0.0;
  return true;
}

// gluLookAt.
TMavaGLMatrix LookAt(const T3DCoordinate& Eye, const T3DCoordinate& Centre, const T3DCoordinate& Up) {
  T3DCoordinate forward = SubtractPoints(Centre, Eye);
  NormalizeVector(forward);
  // Up must not be parallel to the viewing direction, or this product is zero and gives no side
  // vector.
  T3DCoordinate side = Cross(forward, Up);
  NormalizeVector(side);
  // Already of unit length, since side and forward are perpendicular unit vectors.
  const T3DCoordinate up = Cross(side, forward);
  TMavaGLMatrix m = GLIdentityMatrix();
  m[0] = side.X;
  m[4] = side.Y;
  m[8] = side.Z;
  m[1] = up.X;
  m[5] = up.Y;
  m[9] = up.Z;
  m[2] = -forward.X;
  m[6] = -forward.Y;
  m[10] = -forward.Z;
  // The translation stands on the right and so acts first: the eye moves to the origin, then the
  // axes are turned.
  return GLMultiply(m, Translation(-Eye.X, -Eye.Y, -Eye.Z));
}

// In and Out must be different arrays, because Out is written while In is still being read.
void Transform(const TMavaGLMatrix& M, const double In[4], double Out[4]) {
  for (int r = 0; r < 4; ++r) Out[r] = M[r] * In[0] + M[4 + r] * In[1] + M[8 + r] * In[2] + M[12 + r] * In[3];
}

}  // namespace

TMavaGLMatrix GLIdentityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

TMavaGLMatrix GLMultiply(const TMavaGLMatrix& A, const TMavaGLMatrix& B) {
  // Built in a separate matrix, so the result may be assigned to either operand.
  TMavaGLMatrix c{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += A[k * 4 + row] * B[col * 4 + k];
      c[col * 4 + row] = s;
    }
  return c;
}

bool GLInvert(const TMavaGLMatrix& m, TMavaGLMatrix& Inverse) {
  // The adjugate over the determinant, expanded by 2x2 minors.
  TMavaGLMatrix inv;
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Reuses the cofactors already computed for the first column of the inverse.
  const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // Only an exact zero or a non-finite determinant is refused; Inverse has not been written yet at
  // this point.
  if (det == 0.0 || !std::isfinite(det)) return false;
  const double f = 1.0 / det;
  for (double& v : inv) v *= f;
  Inverse = inv;
  return true;
}

TMavaGLMatrix GLMatrixFromTransformation(const TMavaTransformationMatrix& M) {
  TMavaGLMatrix m;
  // Swaps the index order: M.M[0][3], a shift along x, lands in element 12.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) m[col * 4 + row] = M.M[row][col];
  return m;
}

// Left and right look along Y and so show X over Z, front and aft show Y over Z, top and bottom X
// over Y. A box of 10 x 4 x 2 gives 5, 2 and 2.5. A box with no height in the view counts as
// square, and perspective never goes below 1.
double ModelAspect(TMavaView View, const T3DCoordinate& Min, const T3DCoordinate& Max) {
  const double dx = Max.X - Min.X, dy = Max.Y - Min.Y, dz = Max.Z - Min.Z;
  switch (View) {
    case VPerspective:
      return dz == 0.0 ? 1.0 : std::max(dx / dz, 1.0);
    case VLeft:
    case VRight:
      return dz == 0.0 ? 1.0 : dx / dz;
    case VFront:
    case VAft:
      return dz == 0.0 ? 1.0 : dy / dz;
    case VTop:
    case VBottom:
      return dy == 0.0 ? 1.0 : dx / dy;
  }
  return 1.0;
}

double AutoFitScale(bool Perspective, double A, double M) {
  // The smaller of the two aspects; a window without area (A = 0) yields 0.
  if (Perspective) return (A <= M || A == 0.0) ? A : M;
  // Orthographic, window wider than the box's shape: A = 4 and M = 2 give 0.5, A = 2 and M = 0.5
  // also give 0.5, and A = 0.8 with M = 0.5 stays at 1.
  if (A > M && A != 0.0) {
    if (A > 1.0 && M > 1.0) return M / A;
    if (A >= 1.0) return 1.0 / A;
    return 1.0;
  }
  if (M <= A || A == 0.0 || A >= 1.0) return 1.0;
  // Narrow window, relatively wider box: A = 0.5 gives 0.5 for M = 2 and 0.625 for M = 0.8.
  return M > 1.0 ? A : A / M;
}

TMavaOpenGLCamera::TMavaOpenGLCamera() : FProjection(GLIdentityMatrix()), FModelview(GLIdentityMatrix()) {
  // The angles come first because UpdateCamera reads their sines and cosines through Rotate, and
  // SetupProjection needs the eye that UpdateCamera places. It also gives FInverse its first
  // value.
  SetAngle(FAngle);
  SetElevation(FElevation);
  UpdateCamera(FMin, FMax);
  SetupProjection(100, 100);
  // SetupProjection has just stored the perspective angle here; 45 is what FieldOfView reports
  // until the next perspective setup.
  FFieldOfView = 45.0;
}

void TMavaOpenGLCamera::SetAngle(double Degrees) {
  FAngle = Degrees;
  FCosA = std::cos(Degrees * DegToRad);
  FSinA = std::sin(Degrees * DegToRad);
}

void TMavaOpenGLCamera::SetElevation(double Degrees) {
  FElevation = Degrees;
  FCosE = std::cos(Degrees * DegToRad);
  FSinE = std::sin(Degrees * DegToRad);
}

void TMavaOpenGLCamera::SetZoom(double Value) {
  const double old = FZoom;
  FZoom = Value;
  // Without a finite ratio the pan is kept as it is. Going from zoom 1 to 2 turns a pan of 30 into
  // 60.
  if (old != 0.0 && std::isfinite(Value / old)) {
    // Zooming out has no lower limit, so the ratio back in may carry a pan
    // beyond 32 bits: it stops at the limit on its own side.
    auto scaled = [ratio = Value / old](std::int32_t Pan) {
      const double v = std::nearbyint(Pan * ratio);
      // Tested before the cast, as converting a double outside the range of the integer type is
      // undefined.
      if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
      if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
      return static_cast<std::int32_t>(v);
    };
    PanX = scaled(PanX);
    PanY = scaled(PanY);
  }
}

void TMavaOpenGLCamera::ZoomIn() {
  // A zoom that SetZoom has put above the limit is left alone, not pulled back.
  if (FZoom < MaxZoom) SetZoom(std::min(FZoom * ZoomStep, MaxZoom));
}

void TMavaOpenGLCamera::ZoomOut() { SetZoom(FZoom / ZoomStep); }

// The tolerance absorbs the rounding left by multiplying and dividing by ZoomStep.
bool TMavaOpenGLCamera::IsZoomedOrPanned() const { return std::fabs(FZoom - 1.0) > 1e-6 || PanX != 0 || PanY != 0; }

T3DCoordinate TMavaOpenGLCamera::Rotate(const T3DCoordinate& P) const {
  const double dx = P.X - Centre.X, dy = P.Y - Centre.Y, dz = P.Z - Centre.Z;
  // Elevation tilts in the XZ plane first, then the angle turns about the vertical. At angle 0 and
  // elevation 90 a point at distance d along X ends up d above the centre, so a positive elevation
  // raises the eye.
  const double t = dx * FCosE - dz * FSinE;
  return {Centre.X + t * FCosA + dy * FSinA, Centre.Y + dy * FCosA - t * FSinA, Centre.Z + dx * FSinE + dz * FCosE};
}

void TMavaOpenGLCamera::UpdateCamera(const T3DCoordinate& Min, const T3DCoordinate& Max) {
  FMin = Min;
  FMax = Max;
  // The minimum size keeps the eye off the centre when the box is flat along the viewing axis.
  const double dx = std::max(Max.X - Min.X, 0.001), dy = std::max(Max.Y - Min.Y, 0.001),
               dz = std::max(Max.Z - Min.Z, 0.001);
  FUp = {0, 0, 1};
  const T3DCoordinate& c = Centre;
  switch (View) {
    case VPerspective: {
      // A box without size would put the eye into the centre.
      const double d = std::max(Diagonal(), 0.001);
      FEye = Rotate({c.X + d, c.Y, c.Z});
      // A point beside the centre, turned like the eye. The cross product of the two directions is
      // the turned Z axis, which stays perpendicular to the view even at an elevation of 90
      // degrees, where a fixed Z would be parallel to it. The length of 10 drops out when
      // normalised.
      const T3DCoordinate q = Rotate({c.X, c.Y + 10.0, c.Z});
      FUp = Cross(SubtractPoints(FEye, c), SubtractPoints(q, c));
      NormalizeVector(FUp);
      break;
    }
    case VLeft:
      FEye = {c.X, c.Y + dy / 2, c.Z};
      break;
    case VRight:
      FEye = {c.X, c.Y - dy / 2, c.Z};
      break;
    case VFront:
      FEye = {c.X + dx / 2, c.Y, c.Z};
      break;
    case VAft:
      FEye = {c.X - dx / 2, c.Y, c.Z};
      break;
    case VTop:
      FEye = {c.X, c.Y, c.Z + dz / 2};
      // Looking along Z, the default up vector would be parallel to the view. With these values
      // for top and bottom, X runs to the right in both.
      FUp = {0, 1, 0};
      break;
    case VBottom:
      FEye = {c.X, c.Y, c.Z - dz / 2};
      FUp = {0, -1, 0};
      break;
  }
}

void TMavaOpenGLCamera::FrameBox(T3DCoordinate Min, T3DCoordinate Max) {
  // One axis in order is enough; an inverted axis beside it is repaired by the widening below.
  if (Max.X >= Min.X || Max.Y >= Min.Y || Max.Z >= Min.Z) {
    const double d = Distance3D(Min, Max);
    if (d == 0.0) {
      // A single point: a unit box about it, so the camera keeps a size.
      Min = {Min.X - 0.5, Min.Y - 0.5, Min.Z - 0.5};
      Max = {Max.X + 0.5, Max.Y + 0.5, Max.Z + 0.5};
    } else {
      auto widen = [d](double& Lo, double& Hi) {
        // With a diagonal of 30, an axis thinner than 0.03 becomes 10 long. An inverted axis has a
        // negative length and so passes this test too, coming out in order.
        if (Hi - Lo < d / 1000.0) {
          const double mid = (Lo + Hi) / 2.0;
          Lo = mid - d / 6.0;
          Hi = mid + d / 6.0;
        }
      };
      widen(Min.X, Max.X);
      widen(Min.Y, Max.Y);
      widen(Min.Z, Max.Z);
    }
  } else {
    Min = {0, 0, 0};
    Max = {1, 1, 1};
  }
  // Must precede UpdateCamera, which places the eye relative to Centre.
  Centre = MidPoint(Min, Max);
  UpdateCamera(Min, Max);
}

void TMavaOpenGLCamera::OrthoBounds(double Aspect, double& Left, double& Right, double& Bottom, double& Top) const {
  double d = Diagonal();
  // Front and aft do not show the length along X, so it must not enlarge the window there.
  if (View == VFront || View == VAft) d = std::hypot(FMax.Y - FMin.Y, FMax.Z - FMin.Z);
  const double h = d / 2.0;
  Left = Bottom = -h;
  Right = Top = h;
  // The longer window side spans the whole diagonal. For a half size of 10, an aspect of 0.5 gives
  // 5 across and 10 up, an aspect of 2 gives 10 across and 5 up. An aspect of 0 leaves no width,
  // which Ortho refuses.
  if (Aspect <= 1.0) {
    Left *= Aspect;
    Right *= Aspect;
  } else {
    Bottom /= Aspect;
    Top /= Aspect;
  }
}

void TMavaOpenGLCamera::NearFar(double& Near, double& Far) const {
  // Takes the farther of the two corners, because Centre is public and need not be the middle of
  // the box.
  const double r = std::max(Distance3D(Centre, FMin), Distance3D(Centre, FMax));
  const double eye = Distance3D(FEye, Centre);
  if (View == VPerspective) {
    // For a framed box with a diagonal of 10 the eye is 10 away and r is 5, so near is 4.5 and far
    // 24.5.
    Near = std::max(eye - 1.1 * r, 0.0);
    Far = Near + 2.0 * Diagonal();
    // A zero near plane makes the depth mapping singular (no depth test,
    // no unprojection), so it keeps a small positive distance.
    Near = std::max(Near, Far * 1e-4);
  } else {
    // May be negative, which an orthographic projection allows: the eye stands half a box side
    // away, so parts of the box can lie behind it.
    Near = eye - r;
    Far = Near + 2.0 * Diagonal();
  }
}

void TMavaOpenGLCamera::SetupProjection(std::int32_t Width, std::int32_t Height,
                                        const TModelTransformation& Transformation) {
  FViewport = {0, 0, Width, Height};
  const double a = (Width > 0 && Height > 0) ? static_cast<double>(Width) / Height : 0.0;
  FProjection = GLIdentityMatrix();
  // Pan is in pixels and the window is 2 units wide after projection, so 50 pixels of 100 shift by
  // 1; y is negated because window y runs down. Standing leftmost, the shift is the same at every
  // depth and is not scaled by the zoom.
  if (Width > 0 && Height > 0)
    FProjection = Translation(2.0 * PanX / Width, -2.0 * PanY / Height, 0.0);
  double n, f;
  NearFar(n, f);
  TMavaGLMatrix m;
  bool Projected = false;
  if (View == VPerspective) {
    FFieldOfView = PerspectiveFieldOfView;
    Projected = Perspective(FFieldOfView, a, n, f, m);
  } else {
    double l, r, b, t;
    OrthoBounds(a, l, r, b, t);
    Projected = Ortho(l, r, b, t, n, f, m);
  }
  // When the projection was refused, m holds nothing usable and only the pan remains.
  if (Projected) FProjection = GLMultiply(FProjection, m);
  FNear = n;
  FFar = f;

  FModelview = LookAt(FEye, Centre, FUp);
  FTransformedEye = FEye;
  if (Transformation) {
    TMavaTransformationMatrix x;
    IdentityMatrix(x);
    Transformation(x, FTransformedEye);
    // On the right, so that the model's own transformation acts on points before the camera does.
    FModelview = GLMultiply(FModelview, GLMatrixFromTransformation(x));
  }

  double s = AutoFit ? AutoFitScale(View == VPerspective, a, ModelAspect(View, FMin, FMax)) : 1.0;
  // The shape rule above reasons about the box's proportions only; in
  // perspective the near end of a long box seen along its length spreads
  // wider than that, so the scale is lowered until every corner of the box
  // lies inside the window. Without AutoFit the projection stays as built.
  if (AutoFit && Projected && s > 0.0) {
    // Leaves out pan and zoom on purpose of the measure: the fit is judged for the centred box at
    // zoom 1.
    const TMavaGLMatrix Clip = GLMultiply(m, FModelview);
    double Reach = 0.0;
    for (int k = 0; k < 8; ++k) {
      // Each bit of k picks Min or Max for one axis; k = 5 is the corner with the largest X,
      // smallest Y and largest Z.
      const double in[4] = {k & 1 ? FMax.X : FMin.X, k & 2 ? FMax.Y : FMin.Y, k & 4 ? FMax.Z : FMin.Z, 1.0};
      double out[4];
      Transform(Clip, in, out);
      // A corner at or behind the eye has no position in the window; written as a negation, the
      // test skips NaN as well.
      if (!(out[3] > 0.0)) continue;
      Reach = std::max({Reach, std::fabs(out[0] / out[3]), std::fabs(out[1] / out[3])});
    }
    // A fitted box keeps a margin to the edges, so that the labels drawn at
    // its ends (the perpendiculars, the base line) stay clear of the frame.
    if (std::isfinite(Reach) && Reach > 0.0 && s * Reach > FitReach) s = FitReach / Reach;
  }
  // Scales x and y in eye space and leaves z alone, so zooming does not disturb the depth range.
  FProjection = GLMultiply(FProjection, Scaling(s * FZoom, s * FZoom, 1.0));
  // Computed last, from the finished matrices; a scale of 0 makes it fail and UnProject then
  // returns its default point.
  FInverseValid = GLInvert(GLMultiply(FProjection, FModelview), FInverse);
}

T3DCoordinate TMavaOpenGLCamera::Project(const T3DCoordinate& P) const {
  const double in[4] = {P.X, P.Y, P.Z, 1.0};
  double eye[4], clip[4];
  Transform(FModelview, in, eye);
  Transform(FProjection, eye, clip);
  if (clip[3] == 0.0) return {};
  const double x = clip[0] / clip[3], y = clip[1] / clip[3], z = clip[2] / clip[3];
  // Maps -1..1 to 0..width; y is mapped likewise and then flipped, as GL counts rows from the
  // bottom.
  const double wx = FViewport[0] + (x * 0.5 + 0.5) * FViewport[2];
  const double wy = FViewport[1] + (y * 0.5 + 0.5) * FViewport[3];
  return {wx, FViewport[3] - wy, z * 0.5 + 0.5};
}

T3DCoordinate TMavaOpenGLCamera::UnProject(std::int32_t X, std::int32_t Y, double Depth) const {
  if (!FInverseValid || FViewport[2] == 0 || FViewport[3] == 0) return {};
  Depth = std::clamp(Depth, 0.0, 1.0);
  if (Y == 0) Y = 1;
  const double row = FViewport[3] - Y;
  // Reverses the steps of Project: in a 200 x 100 window, X = 150 and Y = 25 give row 75 and
  // normalised coordinates of 0.5 and 0.5.
  const double in[4] = {(X - FViewport[0]) / static_cast<double>(FViewport[2]) * 2.0 - 1.0,
                        (row - FViewport[1]) / static_cast<double>(FViewport[3]) * 2.0 - 1.0, Depth * 2.0 - 1.0, 1.0};
  double out[4];
  Transform(FInverse, in, out);
  if (out[3] == 0.0) return {};
  return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

// The ends lie on the near and far planes. Without a valid inverse both are the same default
// point, so the ray has no direction.
void TMavaOpenGLCamera::PickRay(std::int32_t X, std::int32_t Y, T3DCoordinate& Near, T3DCoordinate& Far) const {
  Near = UnProject(X, Y, 0.0);
  Far = UnProject(X, Y, 1.0);
}

void TMavaOpenGLCamera::Restore(const TMavaZoomRecord& Record, bool Angles) {
  PanX = Record.PanX;
  PanY = Record.PanY;
  // Set directly, because SetZoom would rescale the pan values just restored.
  FZoom = Record.Zoom;
  if (Angles) {
    SetAngle(Record.Angle);
    SetElevation(Record.Elevation);
    // Needed for the angles alone, since zoom and pan do not move the eye; the matrices follow at
    // the next SetupProjection.
    UpdateCamera(FMin, FMax);
  }
}
