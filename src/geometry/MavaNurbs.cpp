#include "geometry/MavaNurbs.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaMatrices.h"

namespace {

constexpr int W = MaxNurbsDegree + 1;  // working storage per array

// Whether span i of degree p can be evaluated on Knots: the knots from
// i - p + 1 to i + p must exist.
bool SpanIsValid(int i, int p, const TFloatArray& Knots) {
  return p >= 0 && p <= MaxNurbsDegree && i >= p && static_cast<size_t>(i) + p < Knots.size();
}

double SafeDivide(double a, double b) { return b != 0.0 ? a / b : 0.0; }

}  // namespace

void MakeKnotVector(TFloatArray& Knots, int n, int& p) {
  if (p > n - 1) p = n - 1;
  if (n < 1) {
    Knots.clear();
    return;
  }
  if (p < 0) p = 0;
  Knots.assign(static_cast<size_t>(n) + p + 1, 0.0);
  const int k = n - p + 1;  // at least 2
  for (int j = 1; j <= k; ++j) Knots[p + j - 1] = std::clamp(double(j - 1) / double(k - 1), 0.0, 1.0);
  for (int j = n + 1; j <= n + p; ++j) Knots[j] = 1.0;
}

void NormalizeKnotVector(TFloatArray& Knots) {
  if (Knots.empty()) return;
  const double First = Knots.front(), Last = Knots.back();
  if (First == Last) return;
  for (double& k : Knots) k = std::min((k - First) / (Last - First), 1.0);
}

int FindKnotSpan(double u, int n, int p, const TFloatArray& Knots) {
  if (p < 0 || p > MaxNurbsDegree || n <= p || Knots.size() < static_cast<size_t>(n) + p + 1) return -1;
  if (u >= Knots[n - 1]) return n - 1;
  if (u <= Knots[p]) return p;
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

void BasisFunctions(TMavaBasisValues& N, int i, double u, int p, const TFloatArray& Knots) {
  if (!SpanIsValid(i, p, Knots)) {
    N.fill(0.0);
    return;
  }
  double Left[W], Right[W];
  N[0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    Left[j] = std::max(u - Knots[i + 1 - j], 0.0);
    Right[j] = std::max(Knots[i + j] - u, 0.0);
    double Saved = 0.0;
    for (int r = 0; r < j; ++r) {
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
  double a[2][W];
  for (int r = 0; r <= p; ++r) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    for (int k = 1; k <= Orders; ++k) {
      double Sum = 0.0;
      const int rk = r - k, pk = p - k;
      if (r >= k) {
        a[s2][0] = SafeDivide(a[s1][0], ndu[pk + 1][rk]);
        Sum = a[s2][0] * ndu[rk][pk];
      }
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
    switch (Parametrization) {
      case NpUniform: Steps[k] = 1.0; break;
      case NpChordLength: Steps[k] = Chord; break;
      case NpCentripetal: Steps[k] = std::sqrt(Chord); break;
      default: Steps[k] = 0.0; break;
    }
    Total += Steps[k];
  }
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

  AveragedKnots();
  auto Inverse = SolveWithCurrentKnots();
  if (!Inverse) {
    UniformKnots();
    Inverse = SolveWithCurrentKnots();
  }
  if (!Inverse) {
    for (int k = 0; k < n; ++k) Params[k] = double(k) / double(n - 1);
    UniformKnots();
    Inverse = SolveWithCurrentKnots();
  }
  if (!Inverse) {
    Knots.clear();
    return false;
  }
  const auto Solution = Inverse->Multiply(Points);
  ControlPoints.resize(n);
  for (int k = 0; k < n; ++k)
    ControlPoints[k] = {Solution->GetValue(k, 0), Solution->GetValue(k, 1), Solution->GetValue(k, 2)};
  return true;
}
