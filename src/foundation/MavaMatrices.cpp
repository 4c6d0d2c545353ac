#include "foundation/MavaMatrices.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/DialogService.h"
#include "platform/Translate.h"

void TMavaMatrix::Clear() {
  FValues.clear();
  FValues.shrink_to_fit();
  FRowCount = 0;
  FColCount = 0;
}

void TMavaMatrix::SetSize(int ColCount, int RowCount) {
  FColCount = std::max(ColCount, 0);
  FRowCount = std::max(RowCount, 0);
  FValues.assign(static_cast<size_t>(FRowCount) * static_cast<size_t>(FColCount), 0.0);
}

double TMavaMatrix::GetValue(int Row, int Col) const {
  // The read and write texts differ by one letter; both stand as they are,
  // since logs and callers compare them.
  if (Row < 0 || Row >= FRowCount || Col < 0 || Col >= FColCount)
    throw TMavaMatrixError("Error in accesing matrix");
  return At(Row, Col);
}

void TMavaMatrix::SetValue(int Row, int Col, double Value) {
  if (Row < 0 || Row >= FRowCount || Col < 0 || Col >= FColCount)
    throw TMavaMatrixError("Error in accessing matrix");
  At(Row, Col) = Value;
}

void TMavaMatrix::Fill(double Value) { std::fill(FValues.begin(), FValues.end(), Value); }

void TMavaMatrix::Identity() {
  if (!IsSquare()) throw TMavaMatrixError("Matrix must be square to create identity");
  std::fill(FValues.begin(), FValues.end(), 0.0);
  for (int i = 0; i < FRowCount; ++i) At(i, i) = 1.0;
}

void TMavaMatrix::Assign(const TMavaMatrix& Source) {
  if (&Source == this) return;
  FValues = Source.FValues;
  FRowCount = Source.FRowCount;
  FColCount = Source.FColCount;
}

std::unique_ptr<TMavaMatrix> TMavaMatrix::Clone() const {
  auto Result = std::make_unique<TMavaMatrix>();
  Result->Assign(*this);
  return Result;
}

std::unique_ptr<TMavaMatrix> TMavaMatrix::Multiply(const TMavaMatrix& B) const {
  if (FColCount != B.FRowCount) return nullptr;
  auto Result = std::make_unique<TMavaMatrix>();
  Result->SetSize(B.FColCount, FRowCount);
  for (int i = 0; i < FRowCount; ++i)
    for (int j = 0; j < B.FColCount; ++j) {
      double Sum = 0.0;
      for (int k = 0; k < FColCount; ++k) Sum += At(i, k) * B.At(k, j);
      Result->At(i, j) = Sum;
    }
  return Result;
}

void TMavaMatrix::Transpose() {
  std::vector<double> T(FValues.size());
  for (int r = 0; r < FRowCount; ++r)
    for (int c = 0; c < FColCount; ++c) T[static_cast<size_t>(c) * FRowCount + r] = At(r, c);
  FValues = std::move(T);
  std::swap(FRowCount, FColCount);
}

std::unique_ptr<TMavaMatrix> TMavaMatrix::Invert() const {
  if (!IsSquare()) {
    MessageDlg(Translate("Matrix must be square to invert"), mtError, mbOK);
    return nullptr;
  }
  const int n = FColCount;
  TMavaMatrix A(*this);  // working copy; this matrix keeps its values
  auto I = std::make_unique<TMavaMatrix>();
  I->SetSize(n, n);
  I->Identity();

  // A pivot counts as zero at or below n * machine epsilon * the largest
  // element: the rows are then dependent to within what the elimination can
  // resolve. The threshold scales with the matrix, so a matrix of small
  // numbers is not taken for a singular one. Zeros, infinities or NaNs have
  // no inverse.
  double Scale = 0.0;
  for (const double v : FValues) {
    if (!std::isfinite(v)) return nullptr;
    Scale = std::max(Scale, std::fabs(v));
  }
  const double Tolerance = n * std::numeric_limits<double>::epsilon() * Scale;

  // One row operation of the elimination: row j -= f * row i, in A from
  // column i on (the columns before i are already zero in both rows) and in
  // the inverse over the whole row. Every non-zero element is eliminated,
  // however small: the threshold is for pivots only.
  auto Eliminate = [&](int j, int i) {
    if (A.At(j, i) == 0.0) return;
    const double f = A.At(j, i) / A.At(i, i);
    for (int k = i; k < n; ++k) A.At(j, k) -= f * A.At(i, k);
    A.At(j, i) = 0.0;  // exactly, whatever the rounding left
    for (int k = 0; k < n; ++k) I->At(j, k) -= f * I->At(i, k);
  };

  for (int i = 0; i < n; ++i) {
    int p = i;
    double Best = std::fabs(A.At(i, i));
    for (int j = i + 1; j < n; ++j)
      if (std::fabs(A.At(j, i)) > Best) {  // the first of equal maxima wins
        Best = std::fabs(A.At(j, i));
        p = j;
      }
    if (!(Best > Tolerance)) return nullptr;  // singular
    if (p != i) {
      for (int k = i; k < n; ++k) std::swap(A.At(i, k), A.At(p, k));
      for (int k = 0; k < n; ++k) std::swap(I->At(i, k), I->At(p, k));
    }
    for (int j = i + 1; j < n; ++j) Eliminate(j, i);
    for (int j = i - 1; j >= 0; --j) Eliminate(j, i);
  }

  for (int r = 0; r < n; ++r) {
    const double d = A.At(r, r);
    for (int k = 0; k < n; ++k) I->At(r, k) /= d;
  }
  return I;
}
