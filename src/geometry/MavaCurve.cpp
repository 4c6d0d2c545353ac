/*
 * Everything here is built on Value(t): the curve is sampled at evenly spaced parameters, and box,
 * length, plane hits, picking and drawing come from those samples. GetFragments sets how many are
 * taken. Editing the points drops the Build flag, and Length calls Rebuild when it finds the flag
 * down. Derivatives are differences of Value, curvature and normal are made from the derivatives,
 * and the curvature comb from those. Points may hold spare entries past NumberOfPoints, so loops
 * and copies over it must stop at NumberOfPoints.
 */
#include "geometry/MavaCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/ScreenMetrics.h"

namespace {

// The result is a true distance only when (A, B, C) has unit length; otherwise it is scaled by the
// length of the normal, and so are the tolerances compared with it. The sign tells the side either
// way.
double PlaneValue(const T3DPlane& Plane, const T3DCoordinate& P) {
  return Plane.A * P.X + Plane.B * P.Y + Plane.C * P.Z + Plane.D;
}

// Zero has no sign here, so a sample exactly on the plane is left to the near-zero test in
// IntersectPlane and does not count as a crossing too.
bool OppositeSigns(double A, double B) { return (A < 0.0 && B > 0.0) || (A > 0.0 && B < 0.0); }

// The arrays grow ten entries at a time, so after one hit they hold ten entries of which only the
// first is valid. Read them by NumberOfIntersections, never by size().
void AppendHit(TMavaIntersectionData& Output, const T3DCoordinate& P, double T) {
  const size_t n = static_cast<size_t>(Output.NumberOfIntersections);
  if (Output.Points.size() <= n) Output.Points.resize(n + 10);
  if (Output.Parameters.size() <= n) Output.Parameters.resize(n + 10);
  Output.Points[n] = P;
  Output.Parameters[n] = T;
  ++Output.NumberOfIntersections;
}

// Both far edges count as inside, so X == Width is accepted.
bool InsideClient(std::int32_t X, std::int32_t Y, std::int32_t Width, std::int32_t Height) {
  return X >= 0 && X <= Width && Y >= 0 && Y <= Height;
}

// Pen widths are meant for 96 pixels per inch: a pen of 1 gives a line of 1.5 at 144.
float GLLineWidth(float PenWidth) { return float(ScreenMetrics().PixelsPerInch) * PenWidth / 96.0f; }

}  // namespace

void TMavaCurve::IndexError(const char* Accessor, std::int32_t Index) const {
  throw std::out_of_range(std::string("List index out of bounds in ") + ClassName() + "." + Accessor + ". (" +
                          std::to_string(Index) + ").");
}

// A source that is not a curve hands over only its entity part. Fragments arrives already clamped,
// because it is read through GetFragments.
void TMavaCurve::Assign(const TMavaEntity& Source) {
  TMavaEntity::Assign(Source);
  const auto* curve = dynamic_cast<const TMavaCurve*>(&Source);
  if (!curve) return;
  ShowCurvature = curve->ShowCurvature;
  CurvatureColor = curve->CurvatureColor;
  CurvatureScale = curve->CurvatureScale;
  Fragments = curve->GetFragments();
  ShowPoints = curve->ShowPoints;
  NumberOfPoints = 0;
  // The array must have its new size before the copy below, which writes straight into Points.
  SetCapacity(curve->Capacity);
  NumberOfPoints = curve->NumberOfPoints;
  std::copy(curve->Points.begin(), curve->Points.begin() + NumberOfPoints, Points.begin());
}

void TMavaCurve::Clear() {
  TMavaEntity::Clear();
  NumberOfPoints = 0;
  SetCapacity(0);
  Fragments = 100;
  ShowCurvature = false;
  CurvatureColor = 0xFF00FF;
  CurvatureScale = 0.1;
  ShowPoints = false;
  PenWidth = 1.0f;
}

// The lower bound of 2 keeps the divisions by f - 1 in the sampling loops from dividing by zero. A
// stored 0 is therefore read as 2.
std::int32_t TMavaCurve::GetFragments() const { return std::clamp(Fragments, 2, MaxFragments); }

void TMavaCurve::SetFragments(std::int32_t Value) { Fragments = std::min(Value, MaxFragments); }

// A negative value counts as 0. Shrinking below the number of points drops the last ones and
// lowers NumberOfPoints to match, while growing adds spare entries without changing the count.
void TMavaCurve::SetCapacity(std::int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == Capacity) return;
  Capacity = Value;
  Points.resize(static_cast<size_t>(Value));
  NumberOfPoints = std::min(NumberOfPoints, Capacity);
}

// Unlike FSetPoint, a bad index does not throw but yields a default coordinate.
T3DCoordinate TMavaCurve::GetPoint(std::int32_t Index) const {
  if (Index < 0 || Index >= NumberOfPoints) return T3DCoordinate{};
  return Points[Index];
}

void TMavaCurve::FSetPoint(std::int32_t Index, const T3DCoordinate& P) {
  if (Index < 0 || Index >= NumberOfPoints) IndexError("FSetPoint", Index);
  Points[Index] = P;
  // Whatever Rebuild derived from the old point is now stale. SetBuild is called only when the
  // flag is up, so a run of edits signals the change once.
  if (Build) SetBuild(false);
}

void TMavaCurve::Add(const T3DCoordinate& P) {
  const T3DCoordinate point = P;  // P may be one of our own points, which growing frees
  // Growth is by a fixed 25 entries. Rebuild trims the spare ones, so the next Add after it
  // allocates again: 30 points trimmed to 30 entries grow to 55.
  if (NumberOfPoints == Capacity) SetCapacity(Capacity + 25);
  Points[NumberOfPoints++] = point;
  if (Build) SetBuild(false);
}

void TMavaCurve::DeletePoint(std::int32_t Index) {
  if (Index < 0 || Index >= NumberOfPoints) return;
  // The later points move down one place, so deleting index 1 of A B C D leaves A C D. The
  // capacity stays, and the old last entry becomes a spare one.
  std::copy(Points.begin() + Index + 1, Points.begin() + NumberOfPoints, Points.begin() + Index);
  --NumberOfPoints;
  if (Build) SetBuild(false);
}

void TMavaCurve::InsertPoint(std::int32_t Index, const T3DCoordinate& P) {
  // Index may equal NumberOfPoints, which appends the point.
  if (Index < 0 || Index > NumberOfPoints) return;
  const T3DCoordinate point = P;  // P may be one of our own points, which growing or shifting moves
  if (NumberOfPoints == Capacity) SetCapacity(Capacity + 25);
  // The ranges overlap and move to the right, so the copy must run from the back or it would
  // overwrite points not yet moved. The growth above guarantees the extra entry at the end.
  std::copy_backward(Points.begin() + Index, Points.begin() + NumberOfPoints, Points.begin() + NumberOfPoints + 1);
  Points[Index] = point;
  ++NumberOfPoints;
  if (Build) SetBuild(false);
}

void TMavaCurve::InvertDirection() {
  // Only the valid points are reversed; including the spare entries would bring them to the front.
  std::reverse(Points.begin(), Points.begin() + NumberOfPoints);
  SetBuild(false);
}

// A curve without points leaves the box as it was, so it adds nothing to an extent gathered over
// several entities.
void TMavaCurve::Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) {
  if (NumberOfPoints >= 1) TMavaEntity::Extents(BoxMin, BoxMax);
}

void TMavaCurve::Rebuild() {
  // The flag goes up before the sampling below, so Value already sees the curve as built.
  Build = true;
  if (NumberOfPoints < Capacity) SetCapacity(NumberOfPoints);
  const std::int32_t f = GetFragments();
  for (std::int32_t i = 0; i < f; ++i) {
    // Dividing by f - 1 makes the first sample fall on 0 and the last on 1, so both ends are in
    // the box. The box bounds the samples, not the exact curve between them.
    const T3DCoordinate p = Value(double(i) / (f - 1));
    if (i == 0) {
      Min = p;
      Max = p;
    } else {
      MinMax(p, Min, Max);
    }
  }
}

double TMavaCurve::Length(double T1, double T2) {
  if (!Build) Rebuild();
  // Rebuild is virtual and a descendant may leave the flag down; such a curve has length 0.
  if (!Build) return 0.0;
  const std::int32_t f = GetFragments();
  double length = 0.0;
  T3DCoordinate previous = Value(T1);
  for (std::int32_t k = 1; k <= f; ++k) {
    // Here f chords need f + 1 samples, hence the division by f: from 0.2 to 0.6 with 100
    // fragments the step is 0.004. The sum is positive even when T2 is less than T1.
    const T3DCoordinate p = Value(T1 + (T2 - T1) * k / f);
    length += Distance3D(previous, p);
    previous = p;
  }
  return length;
}

// Bisection on the length from the start, which grows with t. Tolerance is in units of length, not
// of the parameter. With a target of 25 and a length of 40 at t = 0.25, hi becomes 0.25 and the
// next try is 0.125. Each round measures the curve anew, so the cost is rounds times fragments; if
// the tolerance is never met, the last midpoint is returned.
double TMavaCurve::ParameterAtLengthFraction(double Fraction, double Tolerance) {
  if (Fraction < 0.0) return 0.0;
  if (Fraction > 1.0) return 1.0;
  const double target = Fraction * Length(0.0, 1.0);
  double lo = 0.0, hi = 1.0, t = Fraction;
  for (int round = 0; round < 126; ++round) {
    const double l = Length(0.0, t);
    if (std::fabs(l - target) < Tolerance) return t;
    if (target < l)
      hi = t;
    else
      lo = t;
    t = (lo + hi) / 2.0;
  }
  return t;
}

// A central difference, one-sided at the ends because Value is defined from 0 to 1. T = 0.5 uses
// 0.495 and 0.505 and divides by 0.01; T = 0 uses 0 and 0.005 and divides by 0.005.
T3DCoordinate TMavaCurve::FirstDerivative(double T) {
  const double t0 = std::max(T - 0.005, 0.0);
  const double t1 = std::min(T + 0.005, 1.0);
  return ScalePoint(1.0 / (t1 - t0), SubtractPoints(Value(t1), Value(t0)));
}

T3DCoordinate TMavaCurve::SecondDerivative(double T) {
  const double t0 = std::max(T - 0.005, 0.0);
  const double t1 = std::min(T + 0.005, 1.0);
  return ScalePoint(1.0 / (t1 - t0), SubtractPoints(FirstDerivative(t1), FirstDerivative(t0)));
}

// Takes from the second derivative the part along the tangent, leaving the direction in which the
// curve bends. With d1 = (2, 0, 0) and d2 = (1, 3, 0) this is 4 d2 - 2 d1 = (0, 12, 0), so the
// normal is (0, 1, 0).
T3DCoordinate TMavaCurve::Normal(double T) {
  const T3DCoordinate d1 = FirstDerivative(T);
  const T3DCoordinate d2 = SecondDerivative(T);
  return UnitVector(SubtractPoints(ScalePoint(DotProduct(d1, d1), d2), ScalePoint(DotProduct(d1, d2), d1)));
}

double TMavaCurve::Curvature(double T, T3DCoordinate& P, T3DCoordinate& Normal) {
  P = Value(T);
  const T3DCoordinate d1 = FirstDerivative(T);
  const T3DCoordinate d2 = SecondDerivative(T);
  const double g = DotProduct(d1, d1);
  const double h = std::pow(g, 1.5);
  // The formula is |d2 x d1| / |d1|^3: for d1 = (2, 0, 0) and d2 = (1, 3, 0) it is 6 / 8 = 0.75. A
  // vanishing first derivative gives 0 instead of a division by zero.
  const double curvature = h > 0.0 ? VectorLength(CrossProduct(d2, d1)) / h : 0.0;
  const T3DCoordinate n = SubtractPoints(ScalePoint(g, d2), ScalePoint(DotProduct(d1, d2), d1));
  const double length = VectorLength(n);
  // On a straight stretch no normal is defined; the zero vector makes the comb tooth there shrink
  // to the point itself.
  Normal = length >= 1e-5 ? ScalePoint(1.0 / length, n) : T3DCoordinate{};
  return curvature;
}

// Walks the fragments and looks for a change of sign between neighbouring samples, then narrows
// each one down. Hits from an earlier call are discarded first.
bool TMavaCurve::IntersectPlane(const T3DPlane& Plane, TMavaIntersectionData& Output) {
  Output.NumberOfIntersections = 0;
  Output.Points.clear();
  Output.Parameters.clear();
  auto value = [&](double t) { return PlaneValue(Plane, Value(t)); };

  double previousT = 0.0;
  double previousS = value(0.0);
  if (std::fabs(previousS) < 1e-6) AppendHit(Output, Value(0.0), 0.0);
  const std::int32_t f = GetFragments();
  for (std::int32_t j = 1; j <= f; ++j) {
    const double t = double(j) / f;
    const double s = value(t);
    if (std::fabs(s) < 1e-6) AppendHit(Output, Value(t), t);
    if (OppositeSigns(previousS, s)) {
      // The bracket is kept by sign, not by parameter: tn is the end with the negative value, tp
      // the one with the positive value, and tn may be the larger parameter. That keeps sp - sn
      // above zero in the division below.
      double tn = previousT, sn = previousS, tp = t, sp = s;
      if (sn > 0.0) {
        std::swap(tn, tp);
        std::swap(sn, sp);
      }
      bool found = false;
      for (int step = 0; step < 31; ++step) {
        // The zero of the straight line between the ends: values -1 at 0.2 and 3 at 0.3 give k =
        // 0.225. The end with the same sign as the new value is then replaced, so the crossing
        // stays between them.
        const double k = tn + (tp - tn) * (-sn / (sp - sn));
        const double sk = value(k);
        if (std::fabs(sk) < 1e-5) {
          AppendHit(Output, Value(k), k);
          found = true;
          break;
        }
        if (sk < 0.0) {
          tn = k;
          sn = sk;
        } else {
          tp = k;
          sp = sk;
        }
      }
      if (!found) {
        // Regula falsi stalled: take the first sign change of a finer scan.
        double k1 = previousT, s1 = previousS;
        // The interval is cut into 50 parts and the hit interpolated once within the part where
        // the sign changes, without a further tolerance test.
        for (int i = 1; i <= 50; ++i) {
          const double k2 = previousT + (t - previousT) * i / 50.0;
          const double s2 = value(k2);
          if (OppositeSigns(s1, s2)) {
            const double k = k1 + (k2 - k1) * (-s1 / (s2 - s1));
            AppendHit(Output, Value(k), k);
            break;
          }
          k1 = k2;
          s1 = s2;
        }
      }
    }
    previousT = t;
    previousS = s;
  }
  return Output.NumberOfIntersections > 0;
}

std::int32_t TMavaCurve::DistanceToCursor(std::int32_t X, std::int32_t Y, const IMavaViewport& Viewport) {
  std::int32_t result = NotPicked;
  if (NumberOfPoints < 1 || !InsideClient(X, Y, Viewport.ClientWidth(), Viewport.ClientHeight())) return result;
  const TScreenMetrics& screen = ScreenMetrics();
  if (NumberOfPoints == 1) {
    const TMavaIntPoint p = Viewport.Project(Points[0]);
    if (p.X < 0 || p.Y < 0 || p.X > screen.Width || p.Y > screen.Height) return result;
    const double dx = double(p.X) - X, dy = double(p.Y) - Y;
    return static_cast<std::int32_t>(std::nearbyint(std::sqrt(dx * dx + dy * dy)));
  }
  const std::int32_t f = GetFragments();
  TMavaIntPoint previous = Viewport.Project(Value(0.0));
  for (std::int32_t i = 1; i <= f; ++i) {
    const TMavaIntPoint p = Viewport.Project(Value(double(i - 1) / (f - 1)));
    double t;
    // Distances are rounded to whole pixels, so anything under half a pixel becomes 0 and ends the
    // search, as nothing can be nearer.
    const auto d = static_cast<std::int32_t>(std::nearbyint(CursorDistanceToSegmentInt(previous, p, X, Y, t)));
    result = std::min(result, d);
    if (result == 0) break;
    previous = p;
  }
  return result;
}

double TMavaCurve::DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport,
                                      T3DCoordinate& Point, double& Depth) {
  // The entity's own result is the distance to beat; Point and Depth are overwritten only by
  // something nearer.
  double result = TMavaEntity::DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  if (NumberOfPoints < 1 || !InsideClient(X, Y, Viewport.ClientWidth(), Viewport.ClientHeight())) return result;
  const TScreenMetrics& screen = ScreenMetrics();
  if (NumberOfPoints == 1) {
    const T3DCoordinate w = Viewport.Project(Points[0]);
    if (w.X >= 0 && w.X <= screen.Width && w.Y >= 0 && w.Y <= screen.Height) {
      Point = Points[0];
      Depth = w.Z;
      result = std::sqrt((w.X - X) * (w.X - X) + (w.Y - Y) * (w.Y - Y));
    }
    return result;
  }
  const std::int32_t f = GetFragments();
  double t0 = 0.0;
  T3DCoordinate w0 = Viewport.Project(Value(t0));
  for (std::int32_t i = 1; i < f; ++i) {
    const double t1 = double(i) / (f - 1);
    const T3DCoordinate w1 = Viewport.Project(Value(t1));
    double fraction;
    const double d = CursorDistanceToSegment({w0.X, w0.Y}, {w1.X, w1.Y}, X, Y, fraction);
    if (d < result) {
      // Depth is interpolated along the projected chord, but Point is evaluated on the curve
      // itself: halfway between t0 = 0.2 and t1 = 0.3 it is Value(0.25).
      Depth = w0.Z + (w1.Z - w0.Z) * fraction;
      Point = Value(t0 + (t1 - t0) * fraction);
      result = d;
    }
    t0 = t1;
    w0 = w1;
  }
  return result;
}

void TMavaCurve::Draw(IMavaViewport& Viewport) {
  // At least three samples, so even the coarsest setting draws the middle of the curve as well as
  // its ends.
  const std::int32_t f = std::max(GetFragments(), 3);
  TFloatArray parameters(static_cast<size_t>(f));
  for (std::int32_t i = 0; i < f; ++i) parameters[i] = double(i) / (f - 1);
  DrawCurvature(parameters, f, Viewport);
}

void TMavaCurve::DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings*) {
  TMavaEntity::DrawGL(Viewport, nullptr);
  const std::int32_t f = std::max(GetFragments(), 3);
  TFloatArray parameters(static_cast<size_t>(f));
  for (std::int32_t i = 0; i < f; ++i) parameters[i] = double(i) / (f - 1);
  DrawCurvatureGL(parameters, f, Viewport, nullptr);
}

void TMavaCurve::DrawCurvature(const TFloatArray& Parameters, std::int32_t Count, IMavaViewport& Viewport) {
  TMavaEntity::Draw(Viewport);
  Count = std::min<std::int32_t>(Count, static_cast<std::int32_t>(Parameters.size()));
  if (Count < 1) return;
  TMavaPointArray curve(static_cast<size_t>(Count));
  if (ShowCurvature) {
    TMavaPointArray comb(static_cast<size_t>(Count));
    for (std::int32_t k = 0; k < Count; ++k) {
      T3DCoordinate p, n;
      const double c = Curvature(Parameters[k], p, n);
      curve[k] = Viewport.Project(p);
      // The tooth points away from the normal, to the outer side of the bend. Its length is twice
      // the curvature times CurvatureScale: 0.1 for a curvature of 0.5 at a scale of 0.1.
      comb[k] = Viewport.Project(SubtractPoints(p, ScalePoint(2.0 * c * CurvatureScale, n)));
    }
    const std::uint8_t r = GetRValue(CurvatureColor), g = GetGValue(CurvatureColor), b = GetBValue(CurvatureColor);
    // Teeth are drawn at both ends and at every fourth sample, so 10 samples get teeth 1, 4, 8 and
    // 10. The comb's outline still passes through all samples.
    for (std::int32_t k = 1; k <= Count; ++k)
      if (k == 1 || k == Count || k % 4 == 0) Viewport.DrawLine2D(curve[k - 1], comb[k - 1], 1, r, g, b, 255);
    Viewport.DrawPolyline2D(comb, 1, r, g, b, 255);
  } else {
    for (std::int32_t k = 0; k < Count; ++k) {
      T3DCoordinate p = Value(Parameters[k]);
      if (OnTransformPoint) {
        // The copy keeps the callback's input apart from the point it writes.
        const T3DCoordinate source = p;
        OnTransformPoint(source, p);
      }
      curve[k] = Viewport.Project(p);
    }
  }
  Viewport.DrawPolyline2D(curve, static_cast<std::int32_t>(std::nearbyint(PenWidth)), GetRValue(Color),
                          GetGValue(Color), GetBValue(Color), 255);
  if (ShowPoints) {
    Viewport.SetFontName("small fonts");
    Viewport.SetFontSize(7);
    Viewport.SetFontColor(clBlack);
    Viewport.SetBrushStyle(bsClear);
    TMavaPointArray defining(static_cast<size_t>(NumberOfPoints));
    // The labels count from 0 and so match the indices taken by GetPoint and FSetPoint.
    for (std::int32_t i = 0; i < NumberOfPoints; ++i) {
      const TMavaIntPoint p = Viewport.Project(Points[i]);
      defining[i] = p;
      Viewport.Rectangle(p.X - 3, p.Y - 3, p.X + 3, p.Y + 3);
      Viewport.TextOut(p.X + 3, p.Y + 3, std::to_string(i));
    }
    Viewport.SetPenWidth(1);
    Viewport.SetPenStyle(psSolid);
    Viewport.SetPenColor(clRed);
    Viewport.Polyline(defining);
  }
}

void TMavaCurve::SampleCurvature(const TFloatArray& Parameters, std::int32_t Count, TCurvatureSamples& Samples) {
  // The lower bound matters because a negative count would turn into a huge size in the resizes
  // below. Resizing also lets a caller reuse one Samples object without old entries remaining.
  Count = std::max<std::int32_t>(0, std::min<std::int32_t>(Count, static_cast<std::int32_t>(Parameters.size())));
  Samples.Points.resize(static_cast<size_t>(Count));
  Samples.Normals.resize(static_cast<size_t>(Count));
  Samples.Values.resize(static_cast<size_t>(Count));
  for (std::int32_t k = 0; k < Count; ++k)
    Samples.Values[k] = Curvature(Parameters[k], Samples.Points[k], Samples.Normals[k]);
}

void TMavaCurve::DrawCurvaturePlotGL(const TCurvatureSamples& Samples, IMavaOpenGLViewport& Viewport) {
  // The shortest array decides, so arrays of unequal length are never read past their end.
  const std::size_t count = std::min({Samples.Points.size(), Samples.Normals.size(), Samples.Values.size()});
  if (count < 1) return;
  Viewport.SetColor(GetRValue(Color), GetGValue(Color), GetBValue(Color), Alpha);
  // Lighting and texture generation are switched off so that the plain colours show, and restored
  // at the end; a new early return in between would have to restore them too.
  const bool lighting = Viewport.GetLighting();
  if (lighting) Viewport.SetLighting(false);
  const TMavaViewportMode mode = Viewport.GetViewportMode();
  if (mode == VmEnvironmentMap) Viewport.SetTextureGeneration(false);
  TMavaCoordinateArray curve(count), pairs(2 * count), comb(count);
  for (std::size_t k = 0; k < count; ++k) {
    const T3DCoordinate& p = Samples.Points[k];
    const T3DCoordinate q = SubtractPoints(p, ScalePoint(2.0 * Samples.Values[k] * CurvatureScale, Samples.Normals[k]));
    curve[k] = p;
    comb[k] = q;
    // Curve and comb points alternate so that one array serves twice: as a quad strip it forms the
    // band, as separate lines the teeth. Four samples give 8 points, hence 3 quads and 4 teeth.
    pairs[2 * k] = p;
    pairs[2 * k + 1] = q;
  }
  const std::uint8_t r = GetRValue(CurvatureColor), g = GetGValue(CurvatureColor), b = GetBValue(CurvatureColor);
  Viewport.SetLineWidth(GLLineWidth(PenWidth));
  Viewport.DrawPrimitive(GpLineStrip, curve);
  // Translucent band between the curve and the comb.
  if (mode == VmWireFrame) Viewport.SetPolygonFill(true);
  // The translucent band is still tested against depth but does not write it, so it cannot hide
  // what is drawn after it.
  Viewport.SetDepthMask(false);
  Viewport.SetColor(r, g, b, 40);
  Viewport.DrawPrimitive(GpQuadStrip, pairs);
  Viewport.SetDepthMask(true);
  if (mode == VmWireFrame) Viewport.SetPolygonFill(false);
  Viewport.SetColor(r, g, b, 255);
  Viewport.DrawPrimitive(GpLineStrip, comb);
  Viewport.SetColor(r, g, b, 175);
  Viewport.SetLineWidth(0.5f);
  Viewport.DrawPrimitive(GpLines, pairs);
  if (mode == VmEnvironmentMap) Viewport.SetTextureGeneration(true);
  if (lighting) Viewport.SetLighting(true);
}

void TMavaCurve::DrawCurvatureGL(const TFloatArray& Parameters, std::int32_t Count, IMavaOpenGLViewport& Viewport,
                                 const IMavaWaveSettings*) {
  Count = std::min<std::int32_t>(Count, static_cast<std::int32_t>(Parameters.size()));
  if (Count < 1) return;
  if (ShowCurvature) {
    TCurvatureSamples samples;
    // Sampled anew on every call; a caller drawing many frames can keep the samples and call
    // DrawCurvaturePlotGL directly.
    SampleCurvature(Parameters, Count, samples);
    DrawCurvaturePlotGL(samples, Viewport);
    return;
  }
  Viewport.SetColor(GetRValue(Color), GetGValue(Color), GetBValue(Color), Alpha);
  const bool lighting = Viewport.GetLighting();
  if (lighting) Viewport.SetLighting(false);
  const float lineWidth = GLLineWidth(PenWidth);
  TMavaCoordinateArray curve(static_cast<size_t>(Count));
  if (ShowPoints) {
    Viewport.SetPointSmooth(true);
    // The span ends at NumberOfPoints, which keeps spare entries from showing up as points.
    Viewport.DrawPrimitive(GpPoints, std::span<const T3DCoordinate>(Points.data(), NumberOfPoints));
    Viewport.SetPointSmooth(false);
  }
  for (std::int32_t k = 0; k < Count; ++k) curve[k] = Value(Parameters[k]);
  Viewport.SetLineWidth(lineWidth);
  Viewport.DrawPrimitive(GpLineStrip, curve);
  if (lighting) Viewport.SetLighting(true);
}
