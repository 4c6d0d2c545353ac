#pragma once
// A general rectangular matrix of doubles for the small linear systems of
// curve and surface fitting: callers fill a coefficient matrix, invert it and
// multiply the inverse with their right-hand sides. Indexes run from 0; a new
// matrix is 0 x 0. Results of Clone, Multiply and Invert are new matrices that
// the caller owns; a missing result (nullptr) means the operation had none.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Raised for programming errors: an element index out of range, or the
// identity of a matrix that is not square.
class TMavaMatrixError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TMavaMatrix {
public:
  TMavaMatrix() = default;

  int RowCount() const { return FRowCount; }
  int ColCount() const { return FColCount; }

  void Clear();
  // Columns first. Every element becomes 0, also those that existed before.
  // Negative sizes count as 0.
  void SetSize(int ColCount, int RowCount);
  double GetValue(int Row, int Col) const;
  void SetValue(int Row, int Col, double Value);
  void Fill(double Value);
  // All 0 with 1 on the diagonal; raises TMavaMatrixError unless square.
  void Identity();
  bool IsSquare() const { return FRowCount == FColCount && FRowCount > 0; }
  void Assign(const TMavaMatrix& Source);
  std::unique_ptr<TMavaMatrix> Clone() const;
  // this * B, or nullptr when ColCount differs from B.RowCount.
  std::unique_ptr<TMavaMatrix> Multiply(const TMavaMatrix& B) const;
  // R x C becomes C x R.
  void Transpose();
  // Gauss-Jordan elimination with partial pivoting. A pivot counts as zero
  // below n * machine epsilon * the largest element (a threshold relative to
  // the matrix's scale, for pivots only). A matrix that is not square shows
  // an error message and gives nullptr; a singular one (also one of zeros or
  // with non-finite elements) gives nullptr silently. The matrix itself
  // keeps its values.
  std::unique_ptr<TMavaMatrix> Invert() const;

private:
  // Unchecked access for the operations of this class, which keep their
  // indexes within the size by construction.
  double& At(int Row, int Col) { return FValues[static_cast<size_t>(Row) * FColCount + Col]; }
  double At(int Row, int Col) const { return FValues[static_cast<size_t>(Row) * FColCount + Col]; }

  std::vector<double> FValues;  // row by row
  int FRowCount = 0;
  int FColCount = 0;
};
