/*
 * Finds the control net whose surface runs through given curves. Sampling comes first: splines
 * turn curves of differing point counts into one regular grid. The grid is then solved line by
 * line, rows before columns, by elimination or by a matrix inverse prepared beforehand. Both
 * solvers replace a line's data with its solution and end with the same centre-plane correction,
 * which needs the data and the solution side by side.
 */
#include "exchange/MavaSurfaceFit.h"

#include <memory>

#include "foundation/MavaMatrices.h"
#include "geometry/MavaSpline.h"

namespace {

// Both vectors must have the same length, with Data still holding the values from before the
// solve. A negative y stays where the data itself was negative.
void KeepCentrePlaneSide(const std::vector<T3DCoordinate>& Data, std::vector<T3DCoordinate>& Result) {
  for (std::size_t i = 0; i < Data.size(); ++i)
    if (Result[i].Y < 0 && Data[i].Y >= 0) Result[i].Y = 0;
}

// The interpolation matrix of n values, inverted once per direction.
std::unique_ptr<TMavaMatrix> InverseInterpolationMatrix(std::int32_t N) {
  TMavaMatrix A;
  A.SetSize(N, N);
  A.Fill(0.0);
  A.SetValue(0, 0, 1.0);
  A.SetValue(N - 1, N - 1, 1.0);
  for (std::int32_t i = 1; i + 1 < N; ++i) {
    A.SetValue(i, i - 1, 1.0 / 6.0);
    A.SetValue(i, i, 2.0 / 3.0);
    A.SetValue(i, i + 1, 1.0 / 6.0);
  }
  return A.Invert();
}

void SolveDense(const TMavaMatrix& Inverse, std::vector<T3DCoordinate>& Data) {
  const std::int32_t n = (std::int32_t)Data.size();
  TMavaMatrix D;
  // SetSize takes the columns first, while SetValue and GetValue take the row first: n rows of x,
  // y, z.
  D.SetSize(3, n);
  for (std::int32_t i = 0; i < n; ++i) {
    D.SetValue(i, 0, Data[(std::size_t)i].X);
    D.SetValue(i, 1, Data[(std::size_t)i].Y);
    D.SetValue(i, 2, Data[(std::size_t)i].Z);
  }
  const std::unique_ptr<TMavaMatrix> X = Inverse.Multiply(D);
  std::vector<T3DCoordinate> result((std::size_t)n);
  for (std::int32_t i = 0; i < n; ++i)
    result[(std::size_t)i] = {X->GetValue(i, 0), X->GetValue(i, 1), X->GetValue(i, 2)};
  KeepCentrePlaneSide(Data, result);
  Data = std::move(result);
}

}  // namespace

// With y data 0, 0, 6 the middle equation gives -1.5, since -1.5 * 2/3 + 6/6 = 0; the correction
// at the end then makes it 0.
void SolveEndInterpolation(std::vector<T3DCoordinate>& Data) {
  const std::size_t n = Data.size();
  if (n < 3) return;  // two values are their own solution
  // Thomas's elimination. The interior equations are diagonally dominant
  // (2/3 against 1/6 + 1/6) and the end ones are x = d, so no pivoting is
  // needed and the error stays at rounding size for any n.
  constexpr double a = 1.0 / 6.0, b = 2.0 / 3.0, c = 1.0 / 6.0;
  std::vector<double> cp(n);
  std::vector<T3DCoordinate> dp(n);
  cp[0] = 0.0;  // the first equation is x0 = d0
  dp[0] = Data[0];
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // cp starts at 0, goes to 0.25 and stays below 0.27, so the divisor stays above 0.62.
    const double m = 1.0 / (b - a * cp[i - 1]);
    cp[i] = c * m;
    dp[i] = {(Data[i].X - a * dp[i - 1].X) * m, (Data[i].Y - a * dp[i - 1].Y) * m, (Data[i].Z - a * dp[i - 1].Z) * m};
  }
  std::vector<T3DCoordinate> x(n);
  x[n - 1] = Data[n - 1];
  // The test decrements i, so the body runs from n - 2 down to 0 without the unsigned index
  // wrapping.
  for (std::size_t i = n - 1; i-- > 0;)
    x[i] = {dp[i].X - cp[i] * x[i + 1].X, dp[i].Y - cp[i] * x[i + 1].Y, dp[i].Z - cp[i] * x[i + 1].Z};
  KeepCentrePlaneSide(Data, x);
  Data = std::move(x);
}

TMavaFitGrid SolveNetThroughGrid(const TMavaFitGrid& Data, TMavaFitSolver Solver) {
  TMavaFitGrid G = Data;
  const std::int32_t R = G.Rows, C = G.Columns;
  if (R < 2 || C < 2) return G;
  std::unique_ptr<TMavaMatrix> rowInverse, columnInverse;
  if (Solver == TMavaFitSolver::DenseInverse) {
    // The sizes cross over: a row holds C values and a column R. With the other solver both
    // pointers stay null, which is what Solve tests.
    rowInverse = InverseInterpolationMatrix(C);
    columnInverse = InverseInterpolationMatrix(R);
  }
  std::vector<T3DCoordinate> line;
  auto Solve = [&](const std::unique_ptr<TMavaMatrix>& Inverse) {
    if (Inverse)
      SolveDense(*Inverse, line);
    else
      SolveEndInterpolation(line);
  };
  for (std::int32_t r = 0; r < R; ++r) {
    line.assign(G.Points.begin() + (std::ptrdiff_t)r * C, G.Points.begin() + (std::ptrdiff_t)(r + 1) * C);
    Solve(rowInverse);
    std::copy(line.begin(), line.end(), G.Points.begin() + (std::ptrdiff_t)r * C);
  }
  // Works on the solved rows, not on the original data, so this loop must come second.
  for (std::int32_t k = 0; k < C; ++k) {
    line.resize((std::size_t)R);
    for (std::int32_t r = 0; r < R; ++r) line[(std::size_t)r] = G.At(r, k);
    Solve(columnInverse);
    for (std::int32_t r = 0; r < R; ++r) G.At(r, k) = line[(std::size_t)r];
  }
  return G;
}

TMavaFitGrid SampleCurves(const std::vector<std::vector<T3DCoordinate>>& Curves, std::int32_t Rows,
                            std::int32_t Columns) {
  TMavaFitGrid G;
  if (Curves.size() < 2 || Rows < 2 || Columns < 2) return G;
  std::vector<std::unique_ptr<TMavaSpline>> splines;
  for (const auto& C : Curves) {
    if (C.size() < 2) return G;
    auto S = TMavaSpline::Create();
    for (const T3DCoordinate& P : C) S->Add(P);
    splines.push_back(std::move(S));
  }
  // The sizes are set after every curve has passed the check, so an early return gives an empty
  // grid.
  G.Rows = Rows;
  G.Columns = Columns;
  G.Points.resize((std::size_t)Rows * (std::size_t)Columns);
  for (std::int32_t r = 0; r < Rows; ++r) {
    // Five rows give t = 0, 0.25, 0.5, 0.75 and 1; the divisor is not zero because Rows is at
    // least 2.
    const double t = (double)r / (Rows - 1);
    auto across = TMavaSpline::Create();
    for (auto& S : splines) across->Add(S->Value(t));
    for (std::int32_t k = 0; k < Columns; ++k) G.At(r, k) = across->Value((double)k / (Columns - 1));
  }
  return G;
}
