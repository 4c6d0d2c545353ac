#pragma once
// The control net of a subdivision surface that runs through curves: the
// curves are resampled into a grid of points, and the net is found by
// solving, along every row and then along every column of the grid, the
// interpolation system of a uniform cubic B-spline that passes through its
// end points (first and last equation x = d, every other one
// x[i-1] / 6 + 2 x[i] / 3 + x[i+1] / 6 = d[i]).
#include <cstdint>
#include <vector>

#include "foundation/MavaBaseUnit.h"

// How the interpolation systems are solved. Both give the same net (to
// rounding); the tridiagonal solve costs O(n) per row, the inverse of the
// dense matrix (kept for comparison) O(n^3) once and O(n^2) per row.
enum class TMavaFitSolver : std::uint8_t { Tridiagonal, DenseInverse };

// Rows x Columns points, row by row.
struct TMavaFitGrid {
  std::int32_t Rows = 0;
  std::int32_t Columns = 0;
  std::vector<T3DCoordinate> Points;
  T3DCoordinate& At(std::int32_t Row, std::int32_t Column) {
    return Points[(std::size_t)Row * (std::size_t)Columns + (std::size_t)Column];
  }
  const T3DCoordinate& At(std::int32_t Row, std::int32_t Column) const {
    return Points[(std::size_t)Row * (std::size_t)Columns + (std::size_t)Column];
  }
};

// Solves the system above for Data (at least two values) in place. A y that
// comes out below 0 where the data's y is 0 or more becomes 0, so that a
// point on the centre plane never yields a point on the other side.
void SolveEndInterpolation(std::vector<T3DCoordinate>& Data);

// The net whose limit surface passes through the data grid (both counts at
// least 2): every row solved, then every column of the result.
TMavaFitGrid SolveNetThroughGrid(const TMavaFitGrid& Data, TMavaFitSolver Solver = TMavaFitSolver::Tridiagonal);

// The data grid of the curves (at least two, each of at least two points):
// row r holds, for every curve in order, its point at parameter
// r / (Rows - 1); a spline through them is sampled at the Columns
// parameters k / (Columns - 1). Empty with fewer curves or counts below 2.
TMavaFitGrid SampleCurves(const std::vector<std::vector<T3DCoordinate>>& Curves, std::int32_t Rows,
                            std::int32_t Columns);
