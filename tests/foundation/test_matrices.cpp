/*
 * Checks TMavaMatrix: sizing, element access, product, transpose and above all inversion. Expected
 * values are written as nested rows, turned into a matrix by Make and compared by ExpectEqual.
 * Misuse shows up in two ways: element access and Identity throw TMavaMatrixError, while Multiply
 * and Invert return null. A TDialogRecorder counts the messages put up by inversions, since a
 * wrong shape is reported and a singular matrix is not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/MavaMatrices.h"
#include "support/RecordingDialogs.h"
#include "support/TestFolders.h"

namespace {

using Rows = std::vector<std::vector<double>>;

// SetSize takes the column count first, whereas SetValue takes the row first: {{1, 2, 3}, {4, 5,
// 6}} calls SetSize(3, 2). The width comes from r[0], so r needs at least one row, and no row may
// be longer than the first.
TMavaMatrix Make(const Rows& r) {
  TMavaMatrix m;
  m.SetSize(static_cast<int>(r[0].size()), static_cast<int>(r.size()));
  for (size_t i = 0; i < r.size(); ++i)
    for (size_t j = 0; j < r[i].size(); ++j) m.SetValue(int(i), int(j), r[i][j]);
  return m;
}

// A failed ASSERT leaves only this helper, not the calling test. It has to precede the loops,
// which would otherwise read elements that a smaller m does not have.
void ExpectEqual(const TMavaMatrix& m, const Rows& r, double tol) {
  ASSERT_EQ(m.RowCount(), int(r.size()));
  ASSERT_EQ(m.ColCount(), int(r[0].size()));
  for (size_t i = 0; i < r.size(); ++i)
    for (size_t j = 0; j < r[i].size(); ++j) EXPECT_NEAR(m.GetValue(int(i), int(j)), r[i][j], tol) << i << "," << j;
}

std::string ErrorText(auto&& f) {
  try {
    f();
  } catch (const TMavaMatrixError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(Matrix, SizesAccessAndErrors) {
  TMavaMatrix m;
  EXPECT_FALSE(m.IsSquare());
  EXPECT_EQ(ErrorText([&] { m.Identity(); }), "Matrix must be square to create identity");
  m.SetSize(3, 2);
  m.Fill(7.0);
  m.SetSize(3, 2);  // every element 0 again, also the existing ones
  ExpectEqual(m, {{0, 0, 0}, {0, 0, 0}}, 0.0);
  EXPECT_FALSE(m.IsSquare());
  EXPECT_EQ(ErrorText([&] { m.Identity(); }), "Matrix must be square to create identity");

  m.SetSize(2, 2);
  EXPECT_EQ(ErrorText([&] { m.GetValue(2, 0); }), "Error in accesing matrix");
  EXPECT_EQ(ErrorText([&] { m.GetValue(0, -1); }), "Error in accesing matrix");
  EXPECT_EQ(ErrorText([&] { m.SetValue(0, -1, 1.0); }), "Error in accessing matrix");
  EXPECT_EQ(ErrorText([&] { m.SetValue(0, 2, 1.0); }), "Error in accessing matrix");
  m.Identity();
  ExpectEqual(m, {{1, 0}, {0, 1}}, 0.0);

  m.Clear();
  EXPECT_EQ(m.RowCount(), 0);
  EXPECT_EQ(m.ColCount(), 0);
}

TEST(Matrix, MultiplyTransposeAndCopies) {
  const TMavaMatrix a = Make({{1, 2, 3}, {4, 5, 6}});
  const TMavaMatrix b = Make({{1, 0, 2, -1}, {0, 1, 1, 0}, {2, -1, 0, 1}});
  auto p = a.Multiply(b);
  ASSERT_TRUE(p);
  ExpectEqual(*p, {{7, -1, 4, 2}, {16, -1, 13, 2}}, 0.0);
  EXPECT_EQ(a.Multiply(a), nullptr);  // 2 x 3 by 2 x 3

  auto t = a.Clone();
  t->Transpose();
  ExpectEqual(*t, {{1, 4}, {2, 5}, {3, 6}}, 0.0);
  ExpectEqual(a, {{1, 2, 3}, {4, 5, 6}}, 0.0);  // the clone is independent

  TMavaMatrix c;
  c.Assign(*t);
  ExpectEqual(c, {{1, 4}, {2, 5}, {3, 6}}, 0.0);
}

// The swap matrix and the pivoting case start with a zero on the diagonal, so elimination has to
// exchange rows before it can divide.
TEST(Matrix, InvertKnownInverses) {
  struct Case {
    const char* name;
    Rows a, inverse;
  } cases[] = {
      {"swap", {{0, 1}, {1, 0}}, {{0, 1}, {1, 0}}},
      {"diagonal", {{2, 0}, {0, 4}}, {{0.5, 0}, {0, 0.25}}},
      {"second difference", {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}},
       {{0.75, 0.5, 0.25}, {0.5, 1.0, 0.5}, {0.25, 0.5, 0.75}}},
      {"pivoting needed", {{0, 2, 1}, {1, 0, 0}, {3, 1, 0}}, {{0, 1, 0}, {0, -3, 1}, {1, 6, -2}}},
      // Hilbert matrix of order 4 and its integer inverse.
      {"hilbert 4",
       {{1, 1. / 2, 1. / 3, 1. / 4}, {1. / 2, 1. / 3, 1. / 4, 1. / 5}, {1. / 3, 1. / 4, 1. / 5, 1. / 6},
        {1. / 4, 1. / 5, 1. / 6, 1. / 7}},
       {{16, -120, 240, -140}, {-120, 1200, -2700, 1680}, {240, -2700, 6480, -4200}, {-140, 1680, -4200, 2800}}},
  };
  TDialogRecorder rec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TMavaMatrix a = Make(c.a);
    auto inv = a.Invert();
    ASSERT_TRUE(inv);
    ExpectEqual(*inv, c.inverse, 1e-8);
    ExpectEqual(a, c.a, 0.0);  // the inverted matrix keeps its values
  }
  EXPECT_EQ(rec.Count(), 0u);
}

TEST(Matrix, InvertSingularAndNonSquare) {
  TDialogRecorder rec;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Proportional rows, all zeros, a middle row that is the mean of its neighbours, and two
  // elements that are not finite. In the third matrix rounding can leave a tiny last pivot instead
  // of an exact zero.
  for (const Rows& r : {Rows{{1, 2}, {2, 4}}, Rows{{0, 0}, {0, 0}}, Rows{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
                        Rows{{1, 0}, {0, nan}}, Rows{{1, 0}, {0, HUGE_VAL}}}) {
    const TMavaMatrix a = Make(r);
    EXPECT_EQ(a.Invert(), nullptr);
    for (size_t i = 0; i < r.size(); ++i)
      for (size_t j = 0; j < r.size(); ++j) {
        if (!std::isnan(r[i][j])) {
          EXPECT_EQ(a.GetValue(int(i), int(j)), r[i][j]);
        }
      }
  }
  EXPECT_EQ(rec.Count(), 0u);  // singular matrices are not reported

  EXPECT_EQ(Make({{1, 2, 3}, {4, 5, 6}}).Invert(), nullptr);
  EXPECT_EQ(TMavaMatrix().Invert(), nullptr);
  ASSERT_EQ(rec.Count(), 2u);
  EXPECT_EQ(rec.Messages()[0].Text, "Matrix must be square to invert");
  EXPECT_EQ(rec.Messages()[0].Kind, mtError);
  EXPECT_EQ(rec.Messages()[0].Buttons, mbOK);
}

// Inverses against numpy.linalg.inv (tests/data/make_matrix_reference.py):
// random, badly scaled and nearly singular matrices, and singular ones. The
// error allowed grows with the condition number, as any elimination's does.
TEST(Matrix, InvertMatchesNumpy) {
  std::ifstream in(std::string(ORLAVO_TEST_DATA) + "/matrix_reference.txt");
  ASSERT_TRUE(in) << "matrix_reference.txt missing";
  // Reads n * n numbers from where the stream stands, so the calls must follow the order in the
  // file: the matrix first, then its inverse.
  auto readRows = [&](int n) {
    Rows r(n, std::vector<double>(n));
    for (auto& row : r)
      for (double& v : row) in >> v;
    return r;
  };
  TDialogRecorder rec;
  int cases = 0, singular = 0;
  std::string line;
  while (std::getline(in, line)) {
    // rfind with start 0 matches at the beginning of the line only. The line end left behind by
    // readRows is skipped here as well.
    if (line.rfind("case ", 0) != 0) continue;
    std::istringstream head(line.substr(5));
    std::string name, cond;
    int n = 0;
    head >> name >> n >> cond;
    SCOPED_TRACE(name);
    const Rows a = readRows(n);
    const TMavaMatrix m = Make(a);
    auto inv = m.Invert();
    ++cases;
    ExpectEqual(m, a, 0.0);
    // cond is either a number or this word. No inverse follows a singular matrix, so the loop must
    // go on before the second readRows, which would swallow the next case.
    if (cond == "singular") {
      ++singular;
      EXPECT_EQ(inv, nullptr);
      continue;
    }
    const Rows expected = readRows(n);
    ASSERT_TRUE(inv);
    double largest = 0.0, worst = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        largest = std::max(largest, std::fabs(expected[i][j]));
        worst = std::max(worst, std::fabs(inv->GetValue(i, j) - expected[i][j]));
      }
    // For n = 4 and a condition number of 1e4 this allows 10 * 4 * 1e4 * 2.2e-16, about 9e-11,
    // relative to the largest element of the inverse.
    const double allowed = 10.0 * n * std::stod(cond) * std::numeric_limits<double>::epsilon();
    EXPECT_LE(worst / largest, allowed) << "relative error against numpy";
  }
  // Without fixed counts a file with no recognised case would pass, as the loop body would check
  // nothing.
  EXPECT_EQ(cases, 17);
  EXPECT_EQ(singular, 2);
  EXPECT_EQ(rec.Count(), 0u);
}

// The elimination threshold once skipped small non-zero elements: the two
// reproductions, exactly.
TEST(Matrix, InvertEliminatesSmallElements) {
  auto inv = Make({{1, 0}, {5e-7, 1}}).Invert();
  ASSERT_TRUE(inv);
  // Neighbouring doubles near 5e-7 lie about 1.06e-22 apart, so this tolerance demands the exact
  // value.
  ExpectEqual(*inv, {{1, 0}, {-5e-7, 1}}, 1e-22);
  // [[2, 1], [1, 2]] * 1e-6 has the inverse [[2, -1], [-1, 2]] / 3e-6.
  inv = Make({{2e-6, 1e-6}, {1e-6, 2e-6}}).Invert();
  ASSERT_TRUE(inv);
  ExpectEqual(*inv, {{2 / 3e-6, -1 / 3e-6}, {-1 / 3e-6, 2 / 3e-6}}, 1e-9);
}
