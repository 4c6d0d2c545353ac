/*
 * Evaluates B-spline curves and surfaces and fits curves through given points. An evaluation
 * clamps the parameter to 0 .. 1, finds its knot span, computes the p + 1 basis values of that
 * span and sums that many control points per direction. Interpolation turns point spacing into
 * parameters and parameters into knots, then solves a linear system built with the same span and
 * basis routines. Evaluating an entity whose Build flag is clear first runs Rebuild, which fits
 * the degree to the point count. The curve then remakes knots of the wrong length; a surface's
 * caller sets grid and degrees first, then makes the knots.
 */
#include "geometry/MavaNurbs.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "foundation/MavaMatrices.h"

namespace {

constexpr int W = MaxNurbsDegree + 1;  // working storage per array

// Whether span i of degree p can be evaluated on Knots: the knots from
// i - p + 1 to i + p must exist.
bool SpanIsValid(int i, int p, const TFloatArray& Knots) {
  // The upper bound on p keeps the fixed arrays of size W in range. Since i >= p >= 0 is tested
  // first, the cast to size_t never sees a negative i.
  return p >= 0 && p <= MaxNurbsDegree && i >= p && static_cast<size_t>(i) + p < Knots.size();
}

// Repeated knots make differences of exactly 0, and the basis recurrence defines 0 / 0 as 0 there.
// Only an exact zero is caught; a tiny divisor still divides.
double SafeDivide(double a, double b) { return b != 0.0 ? a / b : 0.0; }

}  // namespace

void MakeKnotVector(TFloatArray& Knots, int n, int& p) {
  // This runs before the test for n < 1, so the caller's degree is lowered even when no vector is
  // made: n = 0 turns p = 3 into -1.
  if (p > n - 1) p = n - 1;
  if (n < 1) {
    Knots.clear();
    return;
  }
  if (p < 0) p = 0;
  Knots.assign(static_cast<size_t>(n) + p + 1, 0.0);
  const int k = n - p + 1;  // at least 2
  // Fills Knots[p] to Knots[n], ends included. For n = 5, p = 2, k is 4 and the vector becomes 0 0
  // 0 1/3 2/3 1 1 1.
  for (int j = 1; j <= k; ++j) Knots[p + j - 1] = std::clamp(double(j - 1) / double(k - 1), 0.0, 1.0);
  for (int j = n + 1; j <= n + p; ++j) Knots[j] = 1.0;
}

void NormalizeKnotVector(TFloatArray& Knots) {
  if (Knots.empty()) return;
  // Both ends are copied because the loop overwrites the first one on its first pass. Knots 2, 3,
  // 6 become 0, 0.25, 1.
  const double First = Knots.front(), Last = Knots.back();
  if (First == Last) return;
  for (double& k : Knots) k = std::min((k - First) / (Last - First), 1.0);
}

int FindKnotSpan(double u, int n, int p, const TFloatArray& Knots) {
  if (p < 0 || p > MaxNurbsDegree || n <= p || Knots.size() < static_cast<size_t>(n) + p + 1) return -1;
  // The last span has to take u equal to the end knot too: no half-open interval contains that
  // value, so the search below could not place it.
  if (u >= Knots[n - 1]) return n - 1;
  if (u <= Knots[p]) return p;
  // With knots 0 0 0 1/3 2/3 1 1 1, n = 5, p = 2 and u = 0.5, Low = 2 and High = 5 give Mid = 3,
  // and 1/3 <= 0.5 < 2/3 ends the search at once.
  int Low = p, High = n;
  int Mid = (Low + High) / 2;
  // Knots[Low] <= u < Knots[High] holds throughout for a non-decreasing
  // vector, so the search ends before High - Low reaches 1; the extra test
  // only keeps a disordered vector from looping for ever.
  while (High - Low > 1 && (u < Knots[Mid] || u >= Knots[Mid + 1])) {
    if (u < Knots[Mid])
      High = Mid;
    else
      Low = Mid;
    Mid = (Low + High) / 2;
  }
  return Mid;
}

// Raises the degree one step at a time in place: after pass j, N[0 .. j] holds the degree-j
// values. Span 3 of the knots 0 0 0 1/3 2/3 1 1 1 at u = 0.5 gives 0.5, 0.5 for degree 1 and
// 0.125, 0.75, 0.125 for degree 2. The values add up to 1 as long as no denominator is zero.
void BasisFunctions(TMavaBasisValues& N, int i, double u, int p, const TFloatArray& Knots) {
  if (!SpanIsValid(i, p, Knots)) {
    N.fill(0.0);
    return;
  }
  double Left[W], Right[W];
  N[0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    // Left and Right are the distances from u back to the knots before it and on to those after
    // it. Cutting them off at 0 keeps the basis values from going negative when u lies outside the
    // span.
    Left[j] = std::max(u - Knots[i + 1 - j], 0.0);
    Right[j] = std::max(Knots[i + j] - u, 0.0);
    double Saved = 0.0;
    for (int r = 0; r < j; ++r) {
      // Temp is shared by two neighbours: the Right part completes N[r], and the Left part is
      // carried in Saved to N[r + 1]. N[r] must be read here before the next line overwrites it.
      const double Temp = SafeDivide(N[r], Right[r + 1] + Left[j - r]);
      N[r] = Saved + Right[r + 1] * Temp;
      Saved = Left[j - r] * Temp;
    }
    N[j] = Saved;
  }
}

void BasisFunctionDerivatives(TFloatGrid& Ders, int i, double u, int p, int d, const TFloatArray& Knots) {
  d = std::max(d, 0);
  const int Cols = std::clamp(p, 0, MaxNurbsDegree) + 1;
  // The rows are sized before the span is checked, so a caller can index orders 0 to d even when
  // the span is invalid and everything stays 0.
  Ders.assign(static_cast<size_t>(d) + 1, TFloatArray(Cols, 0.0));
  if (!SpanIsValid(i, p, Knots)) return;

  // ndu holds the basis values of degree j in column j (upper triangle) and
  // the knot differences right[r + 1] + left[j - r] below the diagonal.
  double ndu[W][W], Left[W], Right[W];
  ndu[0][0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    Left[j] = std::max(u - Knots[i + 1 - j], 0.0);
    Right[j] = std::max(Knots[i + j] - u, 0.0);
    double Saved = 0.0;
    for (int r = 0; r < j; ++r) {
      ndu[j][r] = Right[r + 1] + Left[j - r];
      const double Temp = SafeDivide(ndu[r][j - 1], ndu[j][r]);
      ndu[r][j] = Saved + Right[r + 1] * Temp;
      Saved = Left[j - r] * Temp;
    }
    ndu[j][j] = Saved;
  }
  for (int j = 0; j <= p; ++j) Ders[0][j] = ndu[j][p];

  // Derivatives of order above p vanish; the rows stay 0.
  const int Orders = std::min(d, p);
  // Two rows of coefficients are enough, because order k needs only those of order k - 1; s1 names
  // the previous row and s2 the one being written, and they swap after each order.
  double a[2][W];
  for (int r = 0; r <= p; ++r) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    for (int k = 1; k <= Orders; ++k) {
      double Sum = 0.0;
      // The k-th derivative of a degree-p function is a combination of functions of degree pk = p
      // - k, with rk the index of the first of them. For r < k that index is negative and the
      // leading term drops out.
      const int rk = r - k, pk = p - k;
      if (r >= k) {
        a[s2][0] = SafeDivide(a[s1][0], ndu[pk + 1][rk]);
        Sum = a[s2][0] * ndu[rk][pk];
      }
      // These limits keep rk + j within 0 .. pk, the only degree-pk functions stored in ndu. Wider
      // limits would read knot differences as basis values or index before the array.
      const int j1 = rk >= -1 ? 1 : -rk;
      const int j2 = r - 1 <= pk ? k - 1 : p - r;
      for (int j = j1; j <= j2; ++j) {
        a[s2][j] = SafeDivide(a[s1][j] - a[s1][j - 1], ndu[pk + 1][rk + j]);
        Sum += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][k] = SafeDivide(-a[s1][k - 1], ndu[pk + 1][r]);
        Sum += a[s2][k] * ndu[r][pk];
      }
      Ders[k][r] = Sum;
      std::swap(s1, s2);
    }
  }
  // Scale by p! / (p - k)!.
  double Factor = p;
  // Factor grows along with k: for p = 3 the rows 1, 2 and 3 are multiplied by 3, 6 and 6.
  for (int k = 1; k <= Orders; ++k) {
    for (int j = 0; j <= p; ++j) Ders[k][j] *= Factor;
    Factor *= p - k;
  }
}

bool InterpolateControlPoints(int p, const T3DCoordinate* Q, int n, std::uint8_t Parametrization,
                              TMavaCoordinateArray& ControlPoints, TFloatArray& Knots) {
  ControlPoints.clear();
  Knots.clear();
  if (p < 1 || p > MaxNurbsDegree || n <= p || Q == nullptr) return false;

  // One row per point and one column per coordinate, the right-hand side for the dense route only;
  // the banded solver works on its own copy of Q.
  TMavaMatrix Points;
  Points.SetSize(3, n);
  for (int k = 0; k < n; ++k) {
    Points.SetValue(k, 0, Q[k].X);
    Points.SetValue(k, 1, Q[k].Y);
    Points.SetValue(k, 2, Q[k].Z);
  }

  // Parameters from the step lengths between the points.
  TFloatArray Steps(n, 0.0);
  double Total = 0.0;
  for (int k = 1; k < n; ++k) {
    const double dx = Q[k].X - Q[k - 1].X, dy = Q[k].Y - Q[k - 1].Y, dz = Q[k].Z - Q[k - 1].Z;
    const double Chord = std::sqrt(dx * dx + dy * dy + dz * dz);
    // With steps 1 and 4 between three points, chord length puts the middle parameter at 1/5 and
    // centripetal at 1/3, which softens the effect of uneven spacing.
    switch (Parametrization) {
      case NpUniform: Steps[k] = 1.0; break;
      case NpChordLength: Steps[k] = Chord; break;
      case NpCentripetal: Steps[k] = std::sqrt(Chord); break;
      default: Steps[k] = 0.0; break;
    }
    Total += Steps[k];
  }
  // Coincident points or an unknown kind would make the division by Total meaningless, so every
  // step becomes 1. Steps[0] stays 0 because the first parameter is 0.
  if (std::fabs(Total) < 1e-6) {
    std::fill(Steps.begin() + 1, Steps.end(), 1.0);
    Total = n - 1;
  }
  TFloatArray Params(n, 0.0);
  double Sum = 0.0;
  for (int k = 1; k < n; ++k) {
    Sum += Steps[k];
    Params[k] = std::clamp(Sum / Total, 0.0, 1.0);
  }

  // Each interior knot is the mean of p successive parameters, so the knots follow the density of
  // the points. For n = 5, p = 3 and parameters 0, 0.25, 0.5, 0.75, 1 the single interior knot is
  // 0.5. The first p + 1 entries keep the 0 from assign.
  auto AveragedKnots = [&] {
    Knots.assign(static_cast<size_t>(n) + p + 1, 0.0);
    for (int j = 1; j <= n - 1 - p; ++j) {
      double s = 0.0;
      for (int m = j; m <= j + p - 1; ++m) s += Params[m];
      Knots[j + p] = std::clamp(s / p, 0.0, 1.0);
    }
    for (int j = n; j <= n + p; ++j) Knots[j] = 1.0;
  };
  auto UniformKnots = [&] {
    int Degree = p;
    MakeKnotVector(Knots, n, Degree);  // n > p, so the degree stays
  };
  // Row k of the coefficient matrix: the basis functions at parameter k,
  // non-zero only in the columns of its span.
  auto SolveWithCurrentKnots = [&]() -> std::unique_ptr<TMavaMatrix> {
    TMavaMatrix A;
    A.SetSize(n, n);
    TMavaBasisValues N;
    for (int k = 0; k < n; ++k) {
      const int Span = FindKnotSpan(Params[k], n, p, Knots);
      BasisFunctions(N, Span, Params[k], p, Knots);
      for (int j = 0; j <= p; ++j) A.SetValue(k, Span - p + j, N[j]);
    }
    return A.Invert();
  };

  // The same system by elimination within its band: row k holds the p + 1
  // basis values of its span, the spans do not decrease, so eliminating
  // without pivoting (the collocation matrix is totally positive) fills in
  // nothing outside each row's columns. O(n p^2) where the inverse costs
  // O(n^3): a section of a few thousand points is written in milliseconds,
  // not minutes. False when a row's span does not reach its diagonal or a
  // pivot vanishes; the dense inverse then decides.
  auto SolveBanded = [&]() -> bool {
    std::vector<int> First(static_cast<size_t>(n));
    std::vector<double> Band(static_cast<size_t>(n) * (p + 1), 0.0);
    // Elimination changes the right-hand side, so it works on a copy and Q stays intact for
    // another attempt.
    TMavaCoordinateArray B(Q, Q + n);
    TMavaBasisValues N;
    for (int k = 0; k < n; ++k) {
      const int Span = FindKnotSpan(Params[k], n, p, Knots);
      if (Span < 0) return false;
      First[k] = Span - p;
      // Column k must lie within First[k] .. Span, or At(k, k) would address a neighbouring row's
      // storage. The order of First is checked because the elimination loop relies on it.
      if (First[k] > k || Span < k || (k > 0 && First[k] < First[k - 1])) return false;
      BasisFunctions(N, Span, Params[k], p, Knots);
      for (int j = 0; j <= p; ++j) Band[static_cast<size_t>(k) * (p + 1) + j] = N[j];
    }
    // Takes matrix coordinates and shifts them to the row's own p + 1 stored values. Col must lie
    // in First[Row] .. First[Row] + p; nothing checks this here.
    auto At = [&](int Row, int Col) -> double& { return Band[static_cast<size_t>(Row) * (p + 1) + (Col - First[Row])]; };
    for (int i = 0; i < n; ++i) {
      const double Pivot = At(i, i);
      // Written as a negated comparison so that a NaN pivot is rejected as well.
      if (!(std::fabs(Pivot) > 1e-14)) return false;
      const int Last = First[i] + p;
      // First never decreases, so the first row that starts to the right of column i ends the
      // loop: no later row reaches that column. For the same reason Last is within the stored
      // columns of every row r visited.
      for (int r = i + 1; r < n && First[r] <= i; ++r) {
        const double f = At(r, i) / Pivot;
        if (f == 0.0) continue;
        for (int c = i; c <= Last; ++c) At(r, c) -= f * At(i, c);
        B[r].X -= f * B[i].X, B[r].Y -= f * B[i].Y, B[r].Z -= f * B[i].Z;
      }
    }
    ControlPoints.assign(static_cast<size_t>(n), T3DCoordinate{});
    // Back substitution runs from the last row up, since row i needs the control points to its
    // right in final form.
    for (int i = n - 1; i >= 0; --i) {
      T3DCoordinate v = B[i];
      for (int c = i + 1; c <= std::min(First[i] + p, n - 1); ++c) {
        const double a = At(i, c);
        v.X -= a * ControlPoints[c].X, v.Y -= a * ControlPoints[c].Y, v.Z -= a * ControlPoints[c].Z;
      }
      const double d = At(i, i);
      ControlPoints[i] = {v.X / d, v.Y / d, v.Z / d};
      if (!std::isfinite(ControlPoints[i].X) || !std::isfinite(ControlPoints[i].Y) ||
          !std::isfinite(ControlPoints[i].Z))
        return false;
    }
    return true;
  };
  // May leave ControlPoints partly filled when it fails; the next attempt overwrites them or the
  // final failure branch clears them.
  auto Solve = [&]() -> bool {
    if (SolveBanded()) return true;
    const auto Inverse = SolveWithCurrentKnots();
    if (!Inverse) return false;
    const auto Solution = Inverse->Multiply(Points);
    ControlPoints.resize(n);
    for (int k = 0; k < n; ++k)
      ControlPoints[k] = {Solution->GetValue(k, 0), Solution->GetValue(k, 1), Solution->GetValue(k, 2)};
    return true;
  };

  // The lambdas capture by reference, so each Solve sees the Knots and Params as last changed. The
  // point-based parameters are given up only in the third attempt.
  AveragedKnots();
  bool Solved = Solve();
  if (!Solved) {
    UniformKnots();
    Solved = Solve();
  }
  if (!Solved) {
    for (int k = 0; k < n; ++k) Params[k] = double(k) / double(n - 1);
    UniformKnots();
    Solved = Solve();
  }
  if (!Solved) {
    ControlPoints.clear();
    Knots.clear();
    return false;
  }
  return true;
}

// ---- TMavaNURBCurve ---------------------------------------------------------

std::unique_ptr<TMavaNURBCurve> TMavaNURBCurve::Create() { return Make<TMavaNURBCurve>(); }

void TMavaNURBCurve::Assign(const TMavaEntity& Source) {
  TMavaCurve::Assign(Source);
  // Copied after the base call, so nothing the base does to these two fields can override the
  // source's values. A source of another class supplies neither.
  if (const auto* C = dynamic_cast<const TMavaNURBCurve*>(&Source); C && C != this) {
    Degree = C->Degree;
    Knots = C->Knots;
  }
}

void TMavaNURBCurve::Clear() {
  SetBuild(false);
  TMavaCurve::Clear();
  Degree = 3;  // the knots stay until the next rebuild replaces them
}

void TMavaNURBCurve::MakeKnots() { MakeKnotVector(Knots, NumberOfPoints, Degree); }

void TMavaNURBCurve::Rebuild() {
  if (Build) SetBuild(false);
  // The basis routines work up to MaxNurbsDegree.
  Degree = std::min({Degree, NumberOfPoints - 1, MaxNurbsDegree});
  // Only the length is compared, so knots set by Interpolate or a caller survive while it fits.
  // With no points a Degree of 3 becomes -1 and the expected length 0.
  if (static_cast<std::int64_t>(Knots.size()) != std::int64_t(NumberOfPoints) + Degree + 1) MakeKnots();
  // The flag is set before the base class rebuilds, because Value calls Rebuild while it is clear
  // and an evaluation from there would come back here.
  SetBuild(true);
  TMavaCurve::Rebuild();
}

T3DCoordinate TMavaNURBCurve::Value(double T) {
  if (NumberOfPoints <= 1) return T3DCoordinate{};
  if (!Build) Rebuild();
  T = std::clamp(T, 0.0, 1.0);
  const std::int32_t i = FindKnotSpan(T, NumberOfPoints, Degree, Knots);
  if (i < 0) return T3DCoordinate{};
  TMavaBasisValues N;
  BasisFunctions(N, i, T, Degree, Knots);
  T3DCoordinate C;
  for (std::int32_t j = 0; j <= Degree; ++j) {
    // Only Degree + 1 points influence a span: span 3 at degree 2 uses points 1, 2 and 3.
    const T3DCoordinate& P = Points[i - Degree + j];
    C.X += N[j] * P.X;
    C.Y += N[j] * P.Y;
    C.Z += N[j] * P.Z;
  }
  return C;
}

void TMavaNURBCurve::Derivatives(TMavaCoordinateArray& Ders, double U, std::int32_t d) {
  d = std::max(d, 0);
  // Sized before any early return, so FirstDerivative and Curvature can read D[1] and D[2]
  // whatever the state of the curve.
  Ders.assign(static_cast<size_t>(d) + 1, T3DCoordinate{});
  if (NumberOfPoints < 2) return;
  if (!Build) Rebuild();
  U = std::clamp(U, 0.0, 1.0);
  const std::int32_t i = FindKnotSpan(U, NumberOfPoints, Degree, Knots);
  if (i < 0) return;
  TFloatGrid B;
  BasisFunctionDerivatives(B, i, U, Degree, d, Knots);
  for (std::int32_t k = 0; k <= d; ++k)
    for (std::int32_t j = 0; j <= Degree; ++j) {
      const T3DCoordinate& P = Points[i - Degree + j];
      Ders[k].X += B[k][j] * P.X;
      Ders[k].Y += B[k][j] * P.Y;
      Ders[k].Z += B[k][j] * P.Z;
    }
}

T3DCoordinate TMavaNURBCurve::FirstDerivative(double T) {
  if (NumberOfPoints <= 1) return T3DCoordinate{};
  TMavaCoordinateArray D;
  Derivatives(D, T, 1);
  return D[1];
}

// Curvature is |C'' x C'| / |C'|^3. With C' = (2, 0, 0) and C'' = (0, 4, 0), g is 4, h is 8 and
// the result 8 / 8 = 1. Where the first derivative is zero the result is 0.
double TMavaNURBCurve::Curvature(double T, T3DCoordinate& P, T3DCoordinate& Normal) {
  TMavaCoordinateArray D;
  Derivatives(D, T, 2);
  P = D[0];
  const T3DCoordinate& d1 = D[1];
  const T3DCoordinate& d2 = D[2];
  const double g = DotProduct(d1, d1);
  const double h = std::pow(g, 1.5);
  const double Result = h > 0.0 ? VectorLength(CrossProduct(d2, d1)) / h : 0.0;
  // The part of C'' perpendicular to C', scaled by g to avoid a division. On a straight stretch it
  // vanishes and Normal is the zero vector, so callers cannot count on unit length.
  const T3DCoordinate n = SubtractPoints(ScalePoint(g, d2), ScalePoint(DotProduct(d1, d2), d1));
  const double Length = VectorLength(n);
  Normal = Length >= 1e-5 ? ScalePoint(1.0 / Length, n) : T3DCoordinate{};
  return Result;
}

// The parameter Points hides the curve's own member of that name throughout this method.
void TMavaNURBCurve::Interpolate(std::int32_t p, std::int32_t Count, const TMavaCoordinateArray& Points,
                                 std::uint8_t Parametrization) {
  // A copy: the caller may pass this curve's own points, which Clear empties.
  const std::int32_t n = static_cast<std::int32_t>(std::clamp<std::int64_t>(Count, 0, std::int64_t(Points.size())));
  const TMavaCoordinateArray Q(Points.begin(), Points.begin() + n);
  Clear();
  Knots.clear();
  if (n < p + 1) p = n - 1;
  // The curve has already been emptied when this throws, so the old shape is lost.
  if (p < 1) throw std::invalid_argument("Invalid degree.");
  p = std::min(p, MaxNurbsDegree);

  if (n == 2 || p == 1) {
    Clear();
    for (const T3DCoordinate& P : Q) Add(P);
    Degree = 1;
    MakeKnots();
    Rebuild();  // keeps the knots (their length fits) and computes the box
    return;
  }

  TMavaCoordinateArray Control;
  TFloatArray NewKnots;
  if (!InterpolateControlPoints(p, Q.data(), n, Parametrization, Control, NewKnots)) return;
  Clear();
  Degree = p;
  for (const T3DCoordinate& P : Control) Add(P);
  // These knots last while their length matches the point count and degree; once it does not,
  // Rebuild replaces them by uniform ones.
  Knots = std::move(NewKnots);
  SetBuild(true);
  TMavaCurve::Rebuild();
}

// ---- TMavaNURBSurface -------------------------------------------------------

std::unique_ptr<TMavaNURBSurface> TMavaNURBSurface::Create() { return Make<TMavaNURBSurface>(); }

void TMavaNURBSurface::Clear() {
  SetBuild(false);
  TMavaParametricSurface::Clear();
  DegreeU = 3;
  DegreeV = 3;
  KnotsU.clear();
  KnotsV.clear();
  Weights.clear();
}

void TMavaNURBSurface::SetDegreeU(std::int32_t Degree) {
  Degree = std::min(Degree, MaxNurbsDegree);
  // Compared after capping, so asking for 9 when the degree is already 7 changes nothing. The old
  // knots stay: 6 columns at degree 3 have 10 knots, degree 2 needs 9, and Value returns the
  // origin until MakeKnotsU runs.
  if (Degree == DegreeU) return;
  DegreeU = Degree;
  SetBuild(false);
}

void TMavaNURBSurface::SetDegreeV(std::int32_t Degree) {
  Degree = std::min(Degree, MaxNurbsDegree);
  if (Degree == DegreeV) return;
  DegreeV = Degree;
  SetBuild(false);
}

// Passes the degree by reference, so making knots can also lower DegreeU to the column count less
// 1.
void TMavaNURBSurface::MakeKnotsU() { MakeKnotVector(KnotsU, UsedCols(), DegreeU); }
void TMavaNURBSurface::MakeKnotsV() { MakeKnotVector(KnotsV, UsedRows(), DegreeV); }

void TMavaNURBSurface::Rebuild() {
  if (Build) SetBuild(false);  // also drops the cached mesh
  DegreeU = std::min(DegreeU, UsedCols() - 1);
  DegreeV = std::min(DegreeV, UsedRows() - 1);
  // Set before the base rebuild for the same reason as in the curve: Value would otherwise start
  // another Rebuild.
  SetBuild(true);
  TMavaSurface::Rebuild();
}

T3DCoordinate TMavaNURBSurface::Value(double U, double V) {
  if (!Build) Rebuild();
  T3DCoordinate S;
  U = std::clamp(U, 0.0, 1.0);
  V = std::clamp(V, 0.0, 1.0);
  // Knots made for another count or degree (the caller has not made them
  // again) describe no surface.
  const std::int32_t Cols = UsedCols(), Rows = UsedRows();
  if (std::int64_t(KnotsU.size()) != std::int64_t(Cols) + DegreeU + 1 ||
      std::int64_t(KnotsV.size()) != std::int64_t(Rows) + DegreeV + 1)
    return S;
  const std::int32_t i = FindKnotSpan(U, Cols, DegreeU, KnotsU);
  const std::int32_t j = FindKnotSpan(V, Rows, DegreeV, KnotsV);
  if (i < 0 || j < 0) return S;
  TMavaBasisValues Nu, Nv;
  BasisFunctions(Nu, i, U, DegreeU, KnotsU);
  BasisFunctions(Nv, j, V, DegreeV, KnotsV);
  const bool Weighted = HasWeights();
  double Sum = 0.0;
  for (std::int32_t a = 0; a <= DegreeU; ++a)
    for (std::int32_t b = 0; b <= DegreeV; ++b) {
      const std::int32_t r = j - DegreeV + b, c = i - DegreeU + a;
      // The weight of a control point is the product of its two one-dimensional basis values,
      // times its own weight where there is one.
      double h = Nu[a] * Nv[b];
      // A weight grid smaller than the control grid counts 1 where it has no entry.
      if (Weighted && size_t(r) < Weights.size() && size_t(c) < Weights[r].size()) h *= Weights[r][c];
      const T3DCoordinate& P = FControlPoints[r][c];
      S.X += h * P.X;
      S.Y += h * P.Y;
      S.Z += h * P.Z;
      Sum += h;
    }
  // Dividing by the summed weights makes the surface rational. Without weights Sum is 1 apart from
  // rounding; if weights cancel to exactly 0, the undivided sum is returned.
  if (Sum != 0.0) S = ScalePoint(1.0 / Sum, S);
  return S;
}
