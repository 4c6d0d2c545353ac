/*
 * Interpolates a smooth cubic curve through defining points, with knuckles where the curve may
 * turn sharply, and samples it for drawing, picking, selection and body plan views. Edits only
 * change the points, flags or end conditions and drop the build state; the next evaluation calls
 * Rebuild, which solves the parameters and second derivatives that Value reads. GetParameterArray
 * then chooses the samples the drawing and picking methods walk through. The bounding box is
 * completed later still, on the first request for it. Points and knuckle flags are parallel
 * arrays, so each shift, copy or resize of one must be done to the other.
 */
#include "geometry/MavaSpline.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "platform/ScreenMetrics.h"

namespace {

// Both far borders count as inside, so X equal to the client width is accepted.
bool InsideClient(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport) {
  return X >= 0 && X <= Viewport.ClientWidth() && Y >= 0 && Y <= Viewport.ClientHeight();
}

bool OnScreen(const T3DCoordinate& W) {
  const TScreenMetrics& screen = ScreenMetrics();
  return W.X >= 0 && W.X <= screen.Width && W.Y >= 0 && W.Y <= screen.Height;
}

// Halves go to the even neighbour in the default rounding mode, so 2.5 becomes 2. The picking
// methods compare these whole values, which makes near-equal distances ties.
double WholePixels(double D) { return std::nearbyint(D); }

// Number of samples of a piece that spans Span of the parameter range.
std::int32_t PieceSamples(std::int32_t Fragments, double Span) {
  // With 100 fragments a span of 0.255 gives 25 samples and a span of 0.01 gives 1, raised to 2.
  // The limits are applied to the double, so an oversized value is never cast, and the negated
  // test also sends a NaN to 2.
  const double m = std::trunc(Fragments * Span);
  if (!(m > 2.0)) return 2;
  return m < TMavaCurve::MaxFragments ? static_cast<std::int32_t>(m) : TMavaCurve::MaxFragments;
}

}  // namespace

std::unique_ptr<TMavaSpline> TMavaSpline::Create() { return Make<TMavaSpline>(); }

// Dropping the build state also empties the solved arrays, so references and pointers into them
// must not be kept across an edit. Passing true solves nothing; that is the work of Rebuild.
void TMavaSpline::SetBuild(bool Value) {
  if (!Value) {
    FDerivatives.clear();
    FParameters.clear();
    FTotalLength = 0.0;
  }
  TMavaCurve::SetBuild(Value);
}

// Sizes the flags by the capacity the base class settled on, so that each point slot has a flag
// slot. New flag slots start at zero.
void TMavaSpline::SetCapacity(std::int32_t Value) {
  if (Value == Capacity) return;
  TMavaCurve::SetCapacity(Value);
  FKnuckles.resize(static_cast<size_t>(Capacity));
}

void TMavaSpline::Clear() {
  FDerivatives.clear();
  FParameters.clear();
  FTotalLength = 0.0;
  EndConditions.fill(TMavaSplineEndCondition{});
  TMavaCurve::Clear();
  SetBuild(false);
}

// The type is checked before anything is changed. The flags are sized only after the base
// assignment, because that sets the capacity and count they depend on. The solved data is not
// copied but worked out again on demand.
void TMavaSpline::Assign(const TMavaEntity& Source) {
  const auto* spline = dynamic_cast<const TMavaSpline*>(&Source);
  if (!spline) throw std::invalid_argument("Cannot assign this entity to a TMavaSpline.");
  TMavaCurve::Assign(Source);
  FKnuckles.assign(static_cast<size_t>(Capacity), 0);
  std::copy(spline->FKnuckles.begin(), spline->FKnuckles.begin() + NumberOfPoints, FKnuckles.begin());
  EndConditions = spline->EndConditions;
  Fragments = spline->Fragments;
  SetBuild(false);
}

void TMavaSpline::Add(const T3DCoordinate& P) {
  TMavaCurve::Add(P);
  // The slot may still hold the flag of a point removed earlier, since DeletePoint only moves the
  // later flags down and lowers the count.
  FKnuckles[NumberOfPoints - 1] = 0;
  SetBuild(false);
}

void TMavaSpline::AddWithKnuckle(const T3DCoordinate& P, bool Knuckle) {
  Add(P);
  FSetKnuckle(NumberOfPoints - 1, Knuckle);
}

bool TMavaSpline::FGetKnuckle(std::int32_t Index) const {
  if (Index < 0 || Index >= NumberOfPoints) IndexError("FGetKnuckle", Index);
  return FKnuckles[Index] != 0;
}

// A knuckle splits the solve into independent pieces, so changing one invalidates the derivatives.
// Add clears the flag of its new point, so a flag must be set after the point is added.
void TMavaSpline::FSetKnuckle(std::int32_t Index, bool Value) {
  if (Index < 0 || Index >= NumberOfPoints) IndexError("FSetKnuckle", Index);
  FKnuckles[Index] = Value ? 1 : 0;
  SetBuild(false);
}

// Rebuilds when needed. A single point has no parameter array, and its parameter is reported as 0.
double TMavaSpline::FGetParameter(std::int32_t Index) {
  if (Index < 0 || Index >= NumberOfPoints) IndexError("FGetParameter", Index);
  if (!Build) Rebuild();
  return Index < static_cast<std::int32_t>(FParameters.size()) ? FParameters[Index] : 0.0;
}

// The two ends count as breaks whatever their flags, and interior knuckles are added to them. Five
// points with flags on 0 and 2 give 3.
std::int32_t TMavaSpline::BreakPointCount() const {
  std::int32_t count = 2;
  for (std::int32_t i = 1; i < NumberOfPoints - 1; ++i)
    if (FKnuckles[i]) ++count;
  return count;
}

// An index out of range is ignored here, whereas InsertPoint throws. The capacity stays as it was.
void TMavaSpline::DeletePoint(std::int32_t Index) {
  if (Index < 0 || Index >= NumberOfPoints) return;
  std::copy(Points.begin() + Index + 1, Points.begin() + NumberOfPoints, Points.begin() + Index);
  std::copy(FKnuckles.begin() + Index + 1, FKnuckles.begin() + NumberOfPoints, FKnuckles.begin() + Index);
  --NumberOfPoints;
  SetBuild(false);
}

// Places the point before Index and leaves it without a knuckle. Index must name an existing
// point, so neither appending nor filling an empty spline works through here; Add does that.
void TMavaSpline::InsertPoint(std::int32_t Index, const T3DCoordinate& P) {
  if (Index < 0 || Index >= NumberOfPoints)
    throw std::out_of_range("Index out of range\r\n" + std::to_string(Index) + " " + std::to_string(NumberOfPoints));
  if (NumberOfPoints == Capacity) SetCapacity(Capacity + 25);
  // The ranges overlap and move up by one, so both copies must run from the back.
  std::copy_backward(Points.begin() + Index, Points.begin() + NumberOfPoints, Points.begin() + NumberOfPoints + 1);
  std::copy_backward(FKnuckles.begin() + Index, FKnuckles.begin() + NumberOfPoints,
                     FKnuckles.begin() + NumberOfPoints + 1);
  Points[Index] = P;
  FKnuckles[Index] = 0;
  ++NumberOfPoints;
  SetBuild(false);
}

void TMavaSpline::InvertDirection() {
  const std::int32_t n = NumberOfPoints;
  // The flags are turned first because both ways out below need them reversed along with the
  // points.
  std::reverse(FKnuckles.begin(), FKnuckles.begin() + n);
  const bool Natural = std::none_of(EndConditions.begin(), EndConditions.end(),
                                    [](const TMavaSplineEndCondition& E) { return E.Prescribed; });
  if (Build && Natural && n > 1 && FParameters.size() == (std::size_t)n && FDerivatives.size() == (std::size_t)n) {
    // A natural spline run backwards is the same curve: its chord-length
    // parameters mirror (1 - t), its second derivatives and its box stay,
    // so no new solve and no new box are needed.
    std::reverse(Points.begin(), Points.begin() + n);
    std::reverse(FDerivatives.begin(), FDerivatives.end());
    std::reverse(FParameters.begin(), FParameters.end());
    // Parameters 0, 0.3, 1 are now in the order 1, 0.3, 0 and become 0, 0.7, 1, rising again as
    // the interval search in Value requires.
    for (double& t : FParameters) t = 1.0 - t;
    FParameters.front() = 0.0;
    FParameters.back() = 1.0;
    FLastInterval = 1;
    return;
  }
  TMavaCurve::InvertDirection();
}

// Works in three steps: parameters from the point spacing, second derivatives from a tridiagonal
// system, and a first box from the points alone. SetBuild(false) comes first, so old results are
// gone before new ones are sized. Fewer than two points leave the solved arrays empty.
void TMavaSpline::Rebuild() {
  SetBuild(false);
  const std::int32_t n = NumberOfPoints;
  const T3DCoordinate* p = Points.data();
  if (n > 1) {
    FParameters.resize(static_cast<size_t>(n));
    FDerivatives.assign(static_cast<size_t>(n), T3DCoordinate{});
  }
  // Cumulative sums of the square roots of the chord lengths.
  double total = 0.0;
  if (n > 1) FParameters[0] = 0.0;
  for (std::int32_t i = 1; i < n; ++i) {
    total += std::sqrt(Distance3D(p[i - 1], p[i]));
    FParameters[i] = total;
  }
  // This is the sum of the square roots, not of the lengths. Chords of 1 and 9 give sums 1 and 4,
  // hence parameters 0, 0.25 and 1, where plain chord lengths would put the middle point at 0.1.
  FTotalLength = total;

  if (n > 1) {
    double* t = FParameters.data();
    // Points that all but coincide would mean dividing by nearly zero, so they get evenly spaced
    // parameters instead. Otherwise the last parameter is set to exactly 1, free of rounding.
    if (std::fabs(total) >= 1e-5) {
      for (std::int32_t i = 1; i < n - 1; ++i) t[i] /= total;
      t[n - 1] = 1.0;
    } else {
      for (std::int32_t i = 0; i < n; ++i) t[i] = double(i) / (n - 1);
    }

    // One tridiagonal sweep per coordinate: y2 holds the second derivatives
    // (first the sweep's factors), u the right-hand sides.
    static thread_local TMavaCoordinateArray work;
    // The buffer is reused by later rebuilds on the same thread, so it must be zeroed here. The
    // sweep relies on that: a point it skips keeps a zero factor and a zero right-hand side, which
    // makes its second derivative zero.
    work.assign(static_cast<size_t>(n), T3DCoordinate{});
    T3DCoordinate* u = work.data();
    T3DCoordinate* y2 = FDerivatives.data();
    auto coord = [](T3DCoordinate& P, int c) -> double& { return c == 0 ? P.X : (c == 1 ? P.Y : P.Z); };
    auto value = [](const T3DCoordinate& P, int c) { return c == 0 ? P.X : (c == 1 ? P.Y : P.Z); };

    const double h0 = t[1] - t[0];
    for (int c = 0; c < 3; ++c) {
      const TMavaSplineEndCondition& start = EndConditions[c];
      // A prescribed derivative over a degenerate first interval is taken as natural.
      if (start.Prescribed && std::fabs(h0) >= 1e-5) {
        coord(y2[0], c) = -0.5;
        // The derivative is taken with respect to the 0..1 parameter. With h0 = 0.5, a rise of 1
        // and a prescribed derivative of 1, the slope is 2 and the right-hand side is 6 * (2 - 1)
        // = 6.
        coord(u[0], c) = (3.0 / h0) * ((value(p[1], c) - value(p[0], c)) / h0 - start.Derivative);
      }
    }
    // The sweep's factors depend on the coordinate only through the start
    // condition: with the same condition for all three they are formed once.
    // The slope of an interval is formed once too, and read again as the
    // next point's left slope.
    const bool SharedFactors = EndConditions[0].Prescribed == EndConditions[1].Prescribed &&
                               EndConditions[0].Prescribed == EndConditions[2].Prescribed;
    T3DCoordinate LeftSlope{};
    std::int32_t LeftOf = -1;  // the point whose left slope LeftSlope holds
    for (std::int32_t i = 1; i < n - 1; ++i) {
      if (FKnuckles[i]) continue;  // zero second derivative: the pieces on both sides are independent
      const double dl = t[i] - t[i - 1], dr = t[i + 1] - t[i], span = t[i + 1] - t[i - 1];
      // Must precede the divisions by dl, dr and span. A point beside such a short interval is
      // treated like a knuckle and keeps a zero second derivative.
      if (std::fabs(span) < 1e-5 || std::fabs(dl) < 1e-5 || std::fabs(dr) < 1e-5) continue;
      const double sig = dl / span;
      const double il = 1.0 / dl, ir = 1.0 / dr;
      // The stored slope belongs to this point only if the point before it was not skipped. After
      // a knuckle or a short interval LeftOf no longer equals i, and the slope is formed anew.
      const T3DCoordinate Left =
          LeftOf == i ? LeftSlope
                      : T3DCoordinate{(p[i].X - p[i - 1].X) * il, (p[i].Y - p[i - 1].Y) * il, (p[i].Z - p[i - 1].Z) * il};
      const T3DCoordinate Right{(p[i + 1].X - p[i].X) * ir, (p[i + 1].Y - p[i].Y) * ir, (p[i + 1].Z - p[i].Z) * ir};
      LeftSlope = Right;
      LeftOf = i + 1;
      if (SharedFactors) {
        // Three divisions a point instead of eleven: the sweep divides by
        // the same pp and span for every coordinate.
        const double pp = sig * y2[i - 1].X + 2.0, ipp = 1.0 / pp, six = 6.0 / span, f = (sig - 1.0) * ipp;
        y2[i] = {f, f, f};
        // For values 0, 1, 0 at parameters 0, 0.5, 1 with natural ends, Left is 2, Right is -2 and
        // span is 1. That gives pp = 2 and u = -24 / 2 = -12, the second derivative at the middle
        // point.
        u[i] = {((Right.X - Left.X) * six - sig * u[i - 1].X) * ipp, ((Right.Y - Left.Y) * six - sig * u[i - 1].Y) * ipp,
                ((Right.Z - Left.Z) * six - sig * u[i - 1].Z) * ipp};
        continue;
      }
      // The same sweep for each coordinate by itself, needed when the start condition is
      // prescribed for some coordinates and not for others.
      for (int c = 0; c < 3; ++c) {
        const double pp = sig * value(y2[i - 1], c) + 2.0;
        coord(y2[i], c) = (sig - 1.0) / pp;
        coord(u[i], c) = (6.0 * (value(Right, c) - value(Left, c)) / span - sig * value(u[i - 1], c)) / pp;
      }
    }
    const double hn = t[n - 1] - t[n - 2];
    for (int c = 0; c < 3; ++c) {
      const TMavaSplineEndCondition& end = EndConditions[3 + c];
      double qn = 0.0, un = 0.0;
      if (end.Prescribed && std::fabs(hn) >= 1e-5) {
        qn = 0.5;
        un = (3.0 / hn) * (end.Derivative - (value(p[n - 1], c) - value(p[n - 2], c)) / hn);
      }
      // Without a prescribed derivative qn and un are zero, so the last second derivative is zero:
      // a natural end.
      coord(y2[n - 1], c) = (un - qn * value(u[n - 2], c)) / (qn * value(y2[n - 2], c) + 1.0);
    }
    // Back substitution from the end turns factors into second derivatives, each using the
    // finished value after it. At a skipped point factor and right-hand side are both zero, so
    // nothing is carried across a knuckle.
    for (std::int32_t k = n - 2; k >= 0; --k) {
      y2[k].X = y2[k].X * y2[k + 1].X + u[k].X;
      y2[k].Y = y2[k].Y * y2[k + 1].Y + u[k].Y;
      y2[k].Z = y2[k].Z * y2[k + 1].Z + u[k].Z;
    }
  }
  Build = true;
  FLastInterval = 1;

  if (n > 0) {
    Min = p[0];
    Max = p[0];
    for (std::int32_t i = 1; i < n; ++i) MinMax(p[i], Min, Max);
  }
  // The curve can bulge beyond its points, so the box is not final yet. Sampling is put off until
  // a box is asked for, which spares its cost for splines that are only evaluated.
  FBoxPending = n > 1;
  // Remembers the sampling density of this moment, so a later change of Fragments does not alter
  // the box of the same build.
  FBoxFragments = Fragments;
}

// Widens the point box with samples of the curve, using the density stored by Rebuild and then
// restoring Fragments. It expects a built spline. The result covers the points and the samples,
// not the exact extremes between samples.
void TMavaSpline::SampleBox() {
  FBoxPending = false;
  const std::int32_t kept = Fragments;
  Fragments = FBoxFragments;
  TFloatArray samples;
  std::int32_t count;
  GetParameterArray(samples, count);
  Fragments = kept;
  for (std::int32_t k = 0; k < count; ++k) MinMax(Value(samples[k]), Min, Max);
}

// Whichever of GetMin, GetMax or Extents is called first completes the box for all three.
T3DCoordinate TMavaSpline::GetMin() {
  if (!Build) Rebuild();
  if (FBoxPending) SampleBox();
  return Min;
}

T3DCoordinate TMavaSpline::GetMax() {
  if (!Build) Rebuild();
  if (FBoxPending) SampleBox();
  return Max;
}

// Widens the caller's box rather than replacing it, so the box must hold valid limits beforehand.
// A spline without points leaves it untouched.
void TMavaSpline::Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) {
  if (NumberOfPoints < 1) return;
  if (!Build) Rebuild();
  if (FBoxPending) SampleBox();
  MinMax(Min, BoxMin, BoxMax);
  MinMax(Max, BoxMin, BoxMax);
}

// The reference is to the spline's own array, which the next edit empties. It has no entries for
// fewer than two points.
const TFloatArray& TMavaSpline::PointParameters() {
  if (!Build) Rebuild();
  return FParameters;
}

// Gives the piece from point Hi - 1 to point Hi as C[0] + C[1] s + C[2] s^2 + C[3] s^3, with s
// running from 0 to 1. It does not rebuild, so the caller must see to a built spline and keep Hi
// within 1..n - 1. False means the interval is too short to divide by, where Value returns the
// point Hi.
bool TMavaSpline::PieceCoefficients(std::int32_t Hi, T3DCoordinate C[4]) const {
  const double h = FParameters[Hi] - FParameters[Hi - 1];
  if (std::fabs(h) < 1e-6) return false;
  // Value's a P[lo] + b P[hi] + (a^3 - a) h^2/6 D[lo] + (b^3 - b) h^2/6 D[hi]
  // with b = s, a = 1 - s, in powers of s.
  const T3DCoordinate &pl = Points[Hi - 1], &ph = Points[Hi], &dl = FDerivatives[Hi - 1], &dh = FDerivatives[Hi];
  const double k = h * h / 6.0;
  // At s = 1 the derivative terms cancel and the four coefficients add up to ph, a quick check
  // when changing them.
  C[0] = pl;
  C[1] = {ph.X - pl.X - k * (2 * dl.X + dh.X), ph.Y - pl.Y - k * (2 * dl.Y + dh.Y), ph.Z - pl.Z - k * (2 * dl.Z + dh.Z)};
  C[2] = {3 * k * dl.X, 3 * k * dl.Y, 3 * k * dl.Z};
  C[3] = {k * (dh.X - dl.X), k * (dh.Y - dl.Y), k * (dh.Z - dl.Z)};
  return true;
}

// Finds the interval with t[lo] < T <= t[hi] and evaluates its cubic. Fewer than two points give
// the origin, so callers handle a single point themselves. A parameter outside 0..1 falls to the
// first or last piece and continues its cubic.
T3DCoordinate TMavaSpline::Value(double T) {
  const std::int32_t n = NumberOfPoints;
  if (n <= 1) return T3DCoordinate{};
  if (!Build) Rebuild();
  const double* t = FParameters.data();
  std::int32_t lo, hi;
  // Only a hint: both shortcuts check it against the parameters before using it, and a miss falls
  // back to the bisection.
  const std::int32_t hint = FLastInterval;
  if (n == 2) {
    lo = 0;
    hi = 1;
  } else if (hint >= 1 && hint < n && T > t[hint - 1] && T <= t[hint]) {
    // The interval of the previous call (sampling walks along the curve);
    // the same interval the bisection would find, since it is the only one
    // with t[lo] < T <= t[hi].
    lo = hint - 1;
    hi = hint;
  } else if (hint >= 1 && hint + 1 < n && T > t[hint] && T <= t[hint + 1]) {
    // The next one: a sampling walk denser than the points steps into it.
    lo = hint;
    hi = hint + 1;
    FLastInterval = hi;
  } else {
    lo = 0;
    hi = n - 1;
    while (hi - lo > 1) {
      const std::int32_t mid = (hi + lo) / 2;
      if (T <= t[mid])
        hi = mid;
      else
        lo = mid;
    }
    FLastInterval = hi;
  }
  const double h = t[hi] - t[lo];
  if (std::fabs(h) < 1e-6) return Points[hi];
  // The weights a and b add up to 1, and both cubic terms vanish at the ends, so the curve passes
  // through its points. For values 0, 1, 0 with a middle second derivative of -12, T = 0.25 gives
  // 0.5 + (-0.375 * 0.25 / 6) * -12 = 0.6875.
  const double a = (t[hi] - T) / h, b = (T - t[lo]) / h;
  const double ca = (a * a * a - a) * h * h / 6.0, cb = (b * b * b - b) * h * h / 6.0;
  const T3DCoordinate& pl = Points[lo];
  const T3DCoordinate& ph = Points[hi];
  const T3DCoordinate& dl = FDerivatives[lo];
  const T3DCoordinate& dh = FDerivatives[hi];
  return {a * pl.X + b * ph.X + ca * dl.X + cb * dh.X, a * pl.Y + b * ph.Y + ca * dl.Y + cb * dh.Y,
          a * pl.Z + b * ph.Z + ca * dl.Z + cb * dh.Z};
}

// Samples each interval separately so that every defining point is hit. With 100 fragments and
// smooth points at 0, 0.25 and 1 the count is 1 + 25 + 75 = 101. Fewer than two points give the
// single parameter 0.
void TMavaSpline::GetParameterArray(TFloatArray& Parameters, std::int32_t& Count) {
  if (!Build) Rebuild();
  Parameters.clear();
  Parameters.reserve(static_cast<size_t>(std::max(Fragments + 1, 1)));
  Parameters.push_back(0.0);
  const std::int32_t n = NumberOfPoints;
  const double* t = FParameters.data();
  for (std::int32_t i = 1; i < n; ++i) {
    // With natural ends such a piece has zero second derivatives on both sides, which makes it a
    // straight chord, and its end point is enough.
    const bool straight = (FKnuckles[i - 1] && FKnuckles[i]) || (i == 1 && FKnuckles[i]) ||
                          (i == n - 1 && FKnuckles[i - 1]) || n == 2;
    if (straight) {
      Parameters.push_back(t[i]);
    } else {
      const std::int32_t m = PieceSamples(Fragments, t[i] - t[i - 1]);
      for (std::int32_t j = 1; j <= m; ++j) Parameters.push_back(t[i - 1] + (t[i] - t[i - 1]) * j / m);
    }
  }
  Count = static_cast<std::int32_t>(Parameters.size());
}

void TMavaSpline::Draw(IMavaViewport& Viewport) {
  TFloatArray parameters;
  std::int32_t count;
  GetParameterArray(parameters, count);
  DrawCurvature(parameters, count, Viewport);
}

void TMavaSpline::DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) {
  TFloatArray parameters;
  std::int32_t count;
  GetParameterArray(parameters, count);
  DrawCurvatureGL(parameters, count, Viewport, Wave);
}

// Measures the distance in whole pixels from the cursor to the sampled curve, and returns the
// depth and the curve point there. A cursor outside the client area, or a curve with nothing to
// pick, leaves NotPicked and the origin.
double TMavaSpline::DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport,
                                       T3DCoordinate& Point, double& Depth) {
  Point = T3DCoordinate{};
  Depth = NotPicked;
  double best = NotPicked;
  if (NumberOfPoints < 1 || !InsideClient(X, Y, Viewport)) return best;
  const TMavaClipBox box = Viewport.GetClippingBox();
  const bool clipping = Viewport.GetClippingEnabled();
  if (NumberOfPoints == 1) {
    const T3DCoordinate w = Viewport.Project(Points[0]);
    if ((!clipping || PointInsideClipBox(box, Points[0])) && OnScreen(w)) {
      best = WholePixels(std::sqrt((w.X - X) * (w.X - X) + (w.Y - Y) * (w.Y - Y)));
      Depth = w.Z;
      Point = Points[0];
    }
    return best;
  }
  TFloatArray samples;
  std::int32_t count;
  GetParameterArray(samples, count);
  T3DCoordinate w0 = Viewport.Project(Value(samples[0]));
  for (std::int32_t k = 1; k < count; ++k) {
    const T3DCoordinate p1 = Value(samples[k]);
    const T3DCoordinate w1 = Viewport.Project(p1);
    // With clipping on, a segment is judged by its end point p1. The start w0 moves on even when
    // the segment is passed over, so the next one still begins in the right place.
    if (!clipping || PointInsideClipBox(box, p1)) {
      double f;
      const double d = WholePixels(CursorDistanceToSegment({w0.X, w0.Y}, {w1.X, w1.Y}, X, Y, f));
      if (d < best) {
        Depth = w0.Z + (w1.Z - w0.Z) * f;
        // The fraction is applied to the parameter, so the point lies on the curve and not on the
        // chord. Samples 0.2 and 0.3 with f = 0.5 give Value(0.25).
        Point = Value(samples[k - 1] + (samples[k] - samples[k - 1]) * f);
        best = d;
      }
    }
    w0 = w1;
  }
  return best;
}

// Picks as DistanceToCursorGL does, but in the body plan, where one side of SplitX is shown with Y
// reversed. It uses no clipping box and returns no point.
double TMavaSpline::DistanceToCursorMirrored(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport,
                                             double SplitX, double& Depth) {
  Depth = NotPicked;
  double best = NotPicked;
  if (NumberOfPoints < 1 || !InsideClient(X, Y, Viewport)) return best;
  if (NumberOfPoints == 1) {
    const T3DCoordinate w = Viewport.Project(Points[0]);
    if (OnScreen(w)) {
      best = WholePixels(std::sqrt((w.X - X) * (w.X - X) + (w.Y - Y) * (w.Y - Y)));
      Depth = w.Z;
    }
    return best;
  }
  // Y is reversed before projecting, so distance and depth both belong to the mirrored picture.
  auto window = [&](double T) {
    T3DCoordinate p = Value(T);
    if (IsMirroredInBodyPlan(p, SplitX)) p.Y = -p.Y;
    return Viewport.Project(p);
  };
  TFloatArray samples;
  std::int32_t count;
  GetParameterArray(samples, count);
  T3DCoordinate w0 = window(samples[0]);
  for (std::int32_t k = 1; k < count; ++k) {
    const T3DCoordinate w1 = window(samples[k]);
    double f;
    const double d = WholePixels(CursorDistanceToSegment({w0.X, w0.Y}, {w1.X, w1.Y}, X, Y, f));
    if (d < best) {
      Depth = w0.Z + (w1.Z - w0.Z) * f;
      best = d;
    }
    w0 = w1;
  }
  return best;
}

// The base test may accept the curve at once. Only when Touching is set are the sampled segments
// tried as well, and one hit is then enough.
bool TMavaSpline::InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching) {
  if (TMavaEntity::InsideRect(Viewport, Rect, Touching)) return true;
  if (!Touching) return false;
  TFloatArray samples;
  std::int32_t count;
  GetParameterArray(samples, count);
  T3DCoordinate p0 = Value(samples[0]);
  for (std::int32_t k = 1; k < count; ++k) {
    const T3DCoordinate p1 = Value(samples[k]);
    if (SegmentInsideClipRect(p0, p1, Viewport, Rect, true)) return true;
    p0 = p1;
  }
  return false;
}

bool TMavaSpline::InsideSelectionRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching,
                                      const T3DPlane& Plane) {
  TFloatArray samples;
  std::int32_t count;
  GetParameterArray(samples, count);
  T3DCoordinate p0 = Value(samples[0]);
  for (std::int32_t k = 1; k < count; ++k) {
    const T3DCoordinate p1 = Value(samples[k]);
    const bool inside = MirroredSegmentInsideClipRect(p0, p1, Viewport, Rect, Plane, Touching);
    if (Touching && inside) return true;
    if (!Touching && !inside) return false;
    p0 = p1;
  }
  // Reaching this line means no segment touched or, without Touching, none was outside. A curve
  // without any segment counts as selected.
  return !Touching || count < 2;
}

// The solution is linear in the points, so reversing Y in points and second derivatives together
// keeps it valid without a new solve. A second call restores the values exactly. The box and the
// end conditions are not mirrored, so calls must come in pairs with no rebuild between them.
void TMavaSpline::MirrorInPlace() {
  for (std::int32_t i = 0; i < NumberOfPoints; ++i) Points[i].Y = -Points[i].Y;
  for (T3DCoordinate& d : FDerivatives) d.Y = -d.Y;
}

// Cuts the curve where it crosses the split plane and draws each piece on its own side of the body
// plan. A piece lies wholly on one side, so its middle parameter decides whether it is mirrored.
// The crossing parameters are used in the order received and must therefore rise.
void TMavaSpline::DrawGLBodyplan(IMavaOpenGLViewport& Viewport, const T3DPlane& SplitPlane) {
  if (!Build) Rebuild();
  if (NumberOfPoints < 2) return;
  const double splitX = ProjectPointOnPlane(T3DCoordinate{}, SplitPlane).X;
  TMavaIntersectionData crossings;
  IntersectPlane(SplitPlane, crossings);
  TFloatArray parameters;
  std::int32_t count;
  if (crossings.NumberOfIntersections == 0) {
    const bool mirrored = IsMirroredInBodyPlan(Value(0.5), splitX);
    if (mirrored) MirrorInPlace();
    GetParameterArray(parameters, count);
    DrawCurvatureGL(parameters, count, Viewport, nullptr);
    if (mirrored) MirrorInPlace();
    return;
  }
  TFloatArray bounds{0.0};
  for (std::int32_t i = 0; i < crossings.NumberOfIntersections; ++i) bounds.push_back(crossings.Parameters[i]);
  bounds.push_back(1.0);
  const bool showPoints = ShowPoints;
  for (size_t piece = 0; piece + 1 < bounds.size(); ++piece) {
    const double s = bounds[piece], e = bounds[piece + 1];
    const double span = Fragments * (e - s);
    // With 100 fragments a piece from 0.2 to 0.5 has span 30, so 30 samples, the first at 0.2 and
    // the last at 0.5. At least two are needed, because the step divides by m - 1.
    const std::int32_t m = (span >= 2.0) ? static_cast<std::int32_t>(std::nearbyint(std::min(span, 1e6))) : 2;
    parameters.clear();
    for (std::int32_t j = 0; j < m; ++j) parameters.push_back(s + (e - s) * j / (m - 1));
    for (std::int32_t i = 0; i < NumberOfPoints; ++i)
      if (FParameters[i] > s && FParameters[i] < e) parameters.push_back(FParameters[i]);
    count = static_cast<std::int32_t>(parameters.size());
    // The defining points were appended after the even samples, so the list must be sorted before
    // it can be drawn as a line.
    SortFloatArray(parameters, count, true, true);
    const bool mirrored = IsMirroredInBodyPlan(Value((s + e) / 2.0), splitX);
    if (mirrored) MirrorInPlace();
    ShowPoints = false;
    if (showPoints && count > 0) {
      TMavaCoordinateArray defining;
      // Runs after the mirroring, so the points appear on the same side as their piece. The
      // tolerance admits points that lie on the ends of the piece.
      for (std::int32_t i = 0; i < NumberOfPoints; ++i)
        if (FParameters[i] >= parameters[0] - 1e-5 && FParameters[i] <= parameters[count - 1] + 1e-5)
          defining.push_back(Points[i]);
      Viewport.SetColor(GetRValue(Color), GetGValue(Color), GetBValue(Color), Alpha);
      Viewport.SetPointSmooth(true);
      Viewport.DrawPrimitive(GpPoints, defining);
      Viewport.SetPointSmooth(false);
    }
    DrawCurvatureGL(parameters, count, Viewport, nullptr);
    ShowPoints = showPoints;
    // The curve must be restored before the next pass, whose middle point is tested in true
    // coordinates.
    if (mirrored) MirrorInPlace();
  }
}

// Returns as polylines the pieces that DrawGLBodyplan draws, cut and sampled in the same way, so a
// change to one belongs in the other. Here only the output points are mirrored and the spline's
// own points stay as they are.
void TMavaSpline::BodyplanPolylines(const T3DPlane& SplitPlane, std::vector<TMavaCoordinateArray>& Pieces) {
  Pieces.clear();
  if (!Build) Rebuild();
  if (NumberOfPoints < 2) return;
  const double splitX = ProjectPointOnPlane(T3DCoordinate{}, SplitPlane).X;
  TMavaIntersectionData crossings;
  IntersectPlane(SplitPlane, crossings);
  TFloatArray parameters;
  std::int32_t count = 0;
  // Reads parameters and count through the capture, so both must be filled before each call.
  auto piece = [&](bool Mirrored) {
    TMavaCoordinateArray line;
    line.reserve((std::size_t)std::max(count, 0));
    for (std::int32_t k = 0; k < count && k < (std::int32_t)parameters.size(); ++k) {
      T3DCoordinate p = Value(parameters[(std::size_t)k]);
      if (Mirrored) p.Y = -p.Y;
      line.push_back(p);
    }
    Pieces.push_back(std::move(line));
  };
  if (crossings.NumberOfIntersections == 0) {
    const bool mirrored = IsMirroredInBodyPlan(Value(0.5), splitX);
    GetParameterArray(parameters, count);
    piece(mirrored);
    return;
  }
  TFloatArray bounds{0.0};
  for (std::int32_t i = 0; i < crossings.NumberOfIntersections; ++i) bounds.push_back(crossings.Parameters[i]);
  bounds.push_back(1.0);
  for (size_t k = 0; k + 1 < bounds.size(); ++k) {
    const double s = bounds[k], e = bounds[k + 1];
    const double span = Fragments * (e - s);
    const std::int32_t m = (span >= 2.0) ? static_cast<std::int32_t>(std::nearbyint(std::min(span, 1e6))) : 2;
    parameters.clear();
    for (std::int32_t j = 0; j < m; ++j) parameters.push_back(s + (e - s) * j / (m - 1));
    for (std::int32_t i = 0; i < NumberOfPoints; ++i)
      if (FParameters[i] > s && FParameters[i] < e) parameters.push_back(FParameters[i]);
    count = static_cast<std::int32_t>(parameters.size());
    SortFloatArray(parameters, count, true, true);
    piece(IsMirroredInBodyPlan(Value((s + e) / 2.0), splitX));
  }
}

// The cost of dropping point I, relative to L2. End points and knuckles rank as expensive, which
// is a high weight and not a ban.
double TMavaSpline::SimplifyWeight(std::int32_t I, double L2) const {
  if (I == 0 || I == NumberOfPoints - 1 || FKnuckles[I]) return 1e10 / L2;
  const T3DCoordinate& p0 = Points[I - 1];
  const T3DCoordinate& p1 = Points[I];
  const T3DCoordinate& p2 = Points[I + 1];
  const double d = Distance3D(p2, p0);
  const double c = DistancePointToLine(p1, p0, p2);
  // The cases run from coarse to fine. An offset of 0.01 over a neighbour distance of 2 costs 1e8
  // * 1e-4 * 2 = 20000 before the division. Smaller offsets are priced this way only while the
  // neighbours are at most a tenth of the total length apart; beyond that the point is expensive.
  // A point within 1e-6 of the line and between its neighbours costs nothing.
  double w;
  if (d < 1e-5)
    w = 1000.0;
  else if (c >= 0.01)
    w = 1e8 * c * c * d;
  else if (d <= Distance3D(p1, p0) || d <= Distance3D(p2, p1))
    w = 1e10;  // the middle point doubles back
  else if (c >= 1e-6)
    w = (d * d / L2 <= 0.01) ? 1e8 * c * c * d : 1e10;
  else
    w = 0.0;
  return w / L2;
}

// Removes the cheapest interior point again and again until none costs less than Criterion. The
// scale l2 is fixed at the start, so weights stay comparable as points disappear. False comes back
// only for a total of zero.
bool TMavaSpline::Simplify(double Criterion) {
  if (NumberOfPoints < 3) return true;
  if (!Build) {
    FTotalLength = 0.0;
    for (std::int32_t i = 1; i < NumberOfPoints; ++i) FTotalLength += Distance3D(Points[i - 1], Points[i]);
  }
  const double l2 = FTotalLength * FTotalLength;
  if (l2 == 0.0) return false;
  std::vector<double> weights(static_cast<size_t>(NumberOfPoints));
  for (std::int32_t i = 0; i < NumberOfPoints; ++i) weights[i] = SimplifyWeight(i, l2);
  for (;;) {
    std::int32_t k = -1;
    for (std::int32_t i = 1; i <= NumberOfPoints - 2; ++i) {
      if (k < 0 || weights[i] < weights[k]) k = i;
      if (weights[k] <= 0.0) break;
    }
    if (k < 0 || NumberOfPoints <= 2 || !(weights[k] < Criterion)) break;
    std::copy(Points.begin() + k + 1, Points.begin() + NumberOfPoints, Points.begin() + k);
    std::copy(FKnuckles.begin() + k + 1, FKnuckles.begin() + NumberOfPoints, FKnuckles.begin() + k);
    weights.erase(weights.begin() + k);
    --NumberOfPoints;
    // The neighbours of the removed point now span a wider gap, so their old weights no longer
    // hold.
    for (std::int32_t i = k - 1; i <= k + 1; ++i)
      if (i >= 0 && i < NumberOfPoints) weights[i] = SimplifyWeight(i, l2);
  }
  SetBuild(false);
  SetCapacity(NumberOfPoints);
  return true;
}

// Appends the part between the two parameters to Dest, in rising order even when T1 exceeds T2.
// With points at 0, 0.25, 0.5 and 1, the part from 0.2 to 0.6 is Value(0.2), the two middle points
// and Value(0.6).
void TMavaSpline::CopyPart(double T1, double T2, TMavaSpline& Dest) {
  const double lo = std::min(T1, T2), hi = std::max(T1, T2);
  if (lo == 0.0 && hi == 1.0) {
    for (std::int32_t i = 0; i < NumberOfPoints; ++i) Dest.AddWithKnuckle(Points[i], FKnuckles[i] != 0);
    return;
  }
  const T3DCoordinate start = Value(lo);
  if (Dest.NumberOfPoints == 0) {
    Dest.Add(start);
  } else {
    // A start within 1e-4 of Dest's last point reuses that point. The joint becomes a knuckle, so
    // the two curves do not bend each other.
    if (Distance3D(start, Dest.Points[Dest.NumberOfPoints - 1]) > 1e-4) Dest.Add(start);
    Dest.FSetKnuckle(Dest.NumberOfPoints - 1, true);
  }
  if (!Build) Rebuild();
  for (std::int32_t i = 0; i < NumberOfPoints && i < static_cast<std::int32_t>(FParameters.size()); ++i)
    if (FParameters[i] > lo && FParameters[i] < hi) Dest.AddWithKnuckle(Points[i], FKnuckles[i] != 0);
  // The flag on a last point has no effect until more points follow it, when it keeps this end a
  // sharp joint.
  Dest.AddWithKnuckle(Value(hi), true);
}

// Joins Source at a shared end point, as the polyline version does, and carries the flags along.
// The caller must make sure the two ends coincide, as this is not checked. The end conditions of
// Source are not taken over, even when this spline is empty.
void TMavaSpline::InsertSpline(std::int32_t Index, bool Reverse, const TMavaSpline& Source) {
  const std::int32_t m = Source.NumberOfPoints;
  auto sourcePoint = [&](std::int32_t k) { return Source.Points[Reverse ? m - 1 - k : k]; };
  auto sourceKnuckle = [&](std::int32_t k) { return Source.FKnuckles[Reverse ? m - 1 - k : k]; };
  if (NumberOfPoints == 0) {
    SetCapacity(std::max(Capacity, m));
    for (std::int32_t k = 0; k < m; ++k) {
      Points[k] = sourcePoint(k);
      FKnuckles[k] = sourceKnuckle(k);
    }
    NumberOfPoints = m;
    SetBuild(false);
    return;
  }
  if (m == 0) return;
  const std::int32_t added = m - 1;
  if (NumberOfPoints + added > Capacity) SetCapacity(NumberOfPoints + added);
  if (Index < NumberOfPoints) {
    // At the start: the source's last point (in joining order) is our first.
    std::copy_backward(Points.begin(), Points.begin() + NumberOfPoints, Points.begin() + NumberOfPoints + added);
    std::copy_backward(FKnuckles.begin(), FKnuckles.begin() + NumberOfPoints,
                       FKnuckles.begin() + NumberOfPoints + added);
    for (std::int32_t k = 0; k < added; ++k) {
      Points[k] = sourcePoint(k);
      FKnuckles[k] = sourceKnuckle(k);
    }
    // After the shift our old first point sits at index added. The joint stays a knuckle if either
    // curve had one there. With 4 points and a source of 3, added is 2 and the result has 6
    // points.
    FKnuckles[added] = (FKnuckles[added] || sourceKnuckle(m - 1)) ? 1 : 0;
  } else {
    // At the end: the source's first point (in joining order) is our last.
    FKnuckles[NumberOfPoints - 1] = (FKnuckles[NumberOfPoints - 1] || sourceKnuckle(0)) ? 1 : 0;
    for (std::int32_t k = 1; k < m; ++k) {
      Points[NumberOfPoints + k - 1] = sourcePoint(k);
      FKnuckles[NumberOfPoints + k - 1] = sourceKnuckle(k);
    }
  }
  NumberOfPoints += added;
  SetBuild(false);
}

// Reads the fields in the order SaveBinary writes them. The count is tested against 13 or 25 bytes
// a point, coordinates plus flag, before storage is reserved.
void TMavaSpline::LoadBinary(TMavaFileBuffer& Source) {
  Source.LoadBoolean(ShowCurvature);
  Source.LoadFloat(CurvatureScale);
  std::int32_t n = 0;
  Source.LoadInteger(n);
  NumberOfPoints = 0;
  SetBuild(false);
  const std::int64_t pointSize = (Source.SinglePrecision ? 12 : 24) + 1;
  if (n > 0 && Source.CheckCount(n, pointSize)) {
    SetCapacity(n);
    for (std::int32_t i = 0; i < n; ++i) {
      T3DCoordinate p;
      bool knuckle = false;
      Source.LoadCoordinate(p);
      Source.LoadBoolean(knuckle);
      Add(p);
      // Index i is the point just added, because the count was set to zero before the loop.
      FSetKnuckle(i, knuckle);
    }
  }
  // Data of an earlier version holds no end conditions, and the spline then keeps the ones it
  // already has.
  if (Source.Version >= Fv311) {
    for (TMavaSplineEndCondition& end : EndConditions) {
      std::int32_t prescribed = 0;
      Source.LoadInteger(prescribed);
      // Only the low byte decides: 1 means prescribed, while 256 would not.
      end.Prescribed = (prescribed & 0xFF) != 0;
      Source.LoadFloat(end.Derivative);
    }
  }
}

// The order and the version test must match LoadBinary, since nothing in the data marks the
// fields.
void TMavaSpline::SaveBinary(TMavaFileBuffer& Destination) {
  Destination.AddBoolean(ShowCurvature);
  Destination.AddFloat(CurvatureScale);
  Destination.AddInteger(NumberOfPoints);
  for (std::int32_t i = 0; i < NumberOfPoints; ++i) {
    Destination.AddCoordinate(Points[i]);
    Destination.AddBoolean(FKnuckles[i] != 0);
  }
  if (Destination.Version >= Fv311) {
    for (const TMavaSplineEndCondition& end : EndConditions) {
      Destination.AddInteger(end.Prescribed ? 1 : 0);
      Destination.AddFloat(end.Derivative);
    }
  }
}
