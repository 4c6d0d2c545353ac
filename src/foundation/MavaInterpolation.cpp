#include "foundation/MavaInterpolation.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaMatrices.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

T3DCoordinate InterpolatePoints(const T3DCoordinate& P1, const T3DCoordinate& P2, double t) {
  return {P1.X + t * (P2.X - P1.X), P1.Y + t * (P2.Y - P1.Y), P1.Z + t * (P2.Z - P1.Z)};
}

double Interpolate(double x, double x1, double y1, double x2, double y2, bool Clamp) {
  const double Mean = (y1 + y2) * 0.5;
  double Result;
  if (std::fabs(x1 - x2) < 1e-5 && ((x1 <= x && x <= x2) || x1 == x2))
    Result = Mean;
  else
    Result = y1 + (x - x1) * (y2 - y1) / (x2 - x1);
  if (Clamp && (Result < y1 || Result > y2)) Result = Mean;
  return Result;
}

double BracketedInterpolate(double Target, double w1, double x1, double w2, double x2, double Divisor) {
  const double Mid = (x1 + x2) * 0.5;
  double Estimate;
  if (std::fabs(w2 - w1) < 0.001)
    Estimate = Mid;
  else
    Estimate = x1 + (Target - w1) * (x2 - x1) / (w2 - w1);
  if (Divisor != 0.0) Estimate += Estimate / Divisor;
  if (Estimate < x1 || Estimate > x2) Estimate = Mid;
  return Estimate;
}

bool InterpolateTable(double x, const TFloatGrid& Table, TFloatArray& Row) {
  if (Table.empty()) return false;
  const size_t Width = Table[0].size();
  for (const TFloatArray& r : Table)
    if (r.size() != Width) {
      MessageDlg(Translate("Invalid table in InterpolateTable"), mtError, mbOK);
      return false;
    }
  if (Table.size() < 2 || Width == 0) return false;
  for (size_t i = 1; i < Table.size(); ++i) {
    const TFloatArray& R0 = Table[i - 1];
    const TFloatArray& R1 = Table[i];
    const double k0 = R0[0], k1 = R1[0];
    if ((k0 <= x && x <= k1) || (k0 >= x && x >= k1)) {
      // A key repeated in neighbouring rows (x equal to both) would give 0/0;
      // the earlier row then stands.
      const double f = (k1 != k0) ? (x - k0) / (k1 - k0) : 0.0;
      Row.resize(Width);
      for (size_t j = 0; j < Width; ++j) Row[j] = R0[j] + f * (R1[j] - R0[j]);
      return true;
    }
  }
  return false;
}

bool LinearRegression(const TMava2DCoordinateArray& Points, int Count, double& Slope, double& Intercept) {
  Slope = 0.0;
  Intercept = 0.0;
  const int n = std::min<long long>(std::max(Count, 0), static_cast<long long>(Points.size()));
  if (n < 2) return false;
  // All x equal: no line (tested exactly, as the sums below could leave a
  // rounding residue where the true spread is zero).
  bool Spread = false;
  for (int i = 1; i < n && !Spread; ++i) Spread = Points[i].X != Points[0].X;
  if (!Spread) return false;
  // Sums about the means. The one-pass form n*Sxy - Sx*Sy over n*Sxx - Sx^2
  // is the same quotient on paper, but it cancels away every significant
  // digit when the x values lie far from 0 compared with their spread
  // (date-times in days a few minutes apart, for one).
  double Sx = 0.0, Sy = 0.0;
  for (int i = 0; i < n; ++i) {
    Sx += Points[i].X;
    Sy += Points[i].Y;
  }
  const double Mx = Sx / n, My = Sy / n;
  double Sxx = 0.0, Sxy = 0.0;
  for (int i = 0; i < n; ++i) {
    const double dx = Points[i].X - Mx;
    Sxx += dx * dx;
    Sxy += dx * (Points[i].Y - My);
  }
  if (!(Sxx > 0.0)) return false;
  Slope = Sxy / Sxx;
  Intercept = My - Slope * Mx;
  return true;
}

bool FitPlaneThroughPoints(const TMavaCoordinateArray& Points, int Count, T3DPlane& Plane) {
  Plane = T3DPlane{};
  const int n = std::min<long long>(std::max(Count, 0), static_cast<long long>(Points.size()));
  if (n == 0) return false;

  // Coordinates as rows of M = [x y z]; which of them are constant.
  const T3DCoordinate& P0 = Points[0];
  T3DCoordinate C;
  bool ConstX = true, ConstY = true, ConstZ = true;
  for (int i = 0; i < n; ++i) {
    const T3DCoordinate& P = Points[i];
    C.X += P.X;
    C.Y += P.Y;
    C.Z += P.Z;
    ConstX = ConstX && std::fabs(P.X - P0.X) <= 1e-6;
    ConstY = ConstY && std::fabs(P.Y - P0.Y) <= 1e-6;
    ConstZ = ConstZ && std::fabs(P.Z - P0.Z) <= 1e-6;
  }
  C.X /= n;
  C.Y /= n;
  C.Z /= n;
  const int Constants = int(ConstX) + int(ConstY) + int(ConstZ);
  if (Constants >= 2) return false;
  if (Constants == 1) {
    if (ConstX)
      Plane = {1.0, 0.0, 0.0, -P0.X};
    else if (ConstY)
      Plane = {0.0, 1.0, 0.0, -P0.Y};
    else
      Plane = {0.0, 0.0, 1.0, -P0.Z};
    return true;
  }

  // Normal equations of a*x + b*y + c*z = 1: N = (M'M)^-1 * M' * 1. The
  // products are summed directly, in the same order as a matrix product would.
  auto Coordinate = [](const T3DCoordinate& P, int i) { return i == 0 ? P.X : i == 1 ? P.Y : P.Z; };
  TMavaMatrix MtM;
  MtM.SetSize(3, 3);
  double Mt1[3] = {0.0, 0.0, 0.0};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double Sum = 0.0;
      for (int k = 0; k < n; ++k) Sum += Coordinate(Points[k], r) * Coordinate(Points[k], c);
      MtM.SetValue(r, c, Sum);
    }
  for (int k = 0; k < n; ++k) {
    Mt1[0] += Points[k].X;
    Mt1[1] += Points[k].Y;
    Mt1[2] += Points[k].Z;
  }
  const auto Inverse = MtM.Invert();
  if (!Inverse) return false;
  double N[3];
  for (int r = 0; r < 3; ++r) {
    double Sum = 0.0;
    for (int k = 0; k < 3; ++k) Sum += Inverse->GetValue(r, k) * Mt1[k];
    N[r] = Sum;
  }
  // Points scattered about the origin give a solvable system with a zero
  // right-hand side, hence no normal: that is no plane, not a NaN plane.
  const double Length = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
  if (!(Length > 0.0) || !std::isfinite(Length)) return false;
  Plane.A = N[0] / Length;
  Plane.B = N[1] / Length;
  Plane.C = N[2] / Length;
  Plane.D = -(C.X * Plane.A + C.Y * Plane.B + C.Z * Plane.C);
  return true;
}

double AxisStepForTime(double Range, bool IsTime) {
  if (IsTime) {
    constexpr double SecondsPerDay = 86400.0;
    // Whole seconds, allowing for the rounding of a day fraction (45 s is not
    // exactly representable in days).
    const double s = std::trunc(Range * SecondsPerDay + (Range >= 0 ? 1e-6 : -1e-6));
    double Seconds;
    if (s <= 60) {
      Seconds = 5;
    } else if (s > 7200) {
      const double h = std::trunc(s / 3600);
      Seconds = h <= 3 ? 15 * 60 : h <= 6 ? 30 * 60 : h <= 12 ? 3600 : 7200;
    } else {
      const double m = std::trunc(s / 60);
      Seconds = m <= 10 ? 60 : m <= 15 ? 120 : m < 30 ? 300 : m < 90 ? 600 : 900;
    }
    return Seconds / SecondsPerDay;
  }
  const double r = std::max(std::fabs(Range), 1e-6);
  // 2.30258 stands for ln 10.
  double Step = std::pow(10.0, std::nearbyint(std::log(r) / 2.30258 - 1.0));
  while (r / Step < 10.0) Step *= 0.5;
  while (r / Step > 30.0) Step *= 2.0;
  if (r / 1000.0 > Step) Step = r / 1000.0;
  return Step;
}
