#include <gtest/gtest.h>

#include <cmath>

#include "geometry/MavaNurbs.h"

namespace {

// C(u) of a non-rational B-spline, for checking interpolated curves.
T3DCoordinate CurvePoint(double u, const TMavaCoordinateArray& P, int p, const TFloatArray& U) {
  const int n = int(P.size());
  const int i = FindKnotSpan(u, n, p, U);
  TMavaBasisValues N;
  BasisFunctions(N, i, u, p, U);
  T3DCoordinate C;
  for (int j = 0; j <= p; ++j) {
    C.X += N[j] * P[i - p + j].X;
    C.Y += N[j] * P[i - p + j].Y;
    C.Z += N[j] * P[i - p + j].Z;
  }
  return C;
}

}  // namespace

TEST(NurbsKnots, ClampedUniformVectors) {
  struct {
    int n, p, degree;
    TFloatArray knots;
  } cases[] = {
      {4, 3, 3, {0, 0, 0, 0, 1, 1, 1, 1}},
      {5, 3, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}},
      {3, 3, 2, {0, 0, 0, 1, 1, 1}},  // the degree is lowered
      {6, 2, 2, {0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1}},
      {2, 1, 1, {0, 0, 1, 1}},
      {1, 3, 0, {0, 1}},
  };
  for (auto& c : cases) {
    TFloatArray knots = {9, 9};
    int p = c.p;
    MakeKnotVector(knots, c.n, p);
    EXPECT_EQ(p, c.degree) << c.n << " " << c.p;
    EXPECT_EQ(knots, c.knots) << c.n << " " << c.p;
  }
  TFloatArray knots = {1};
  int p = 3;
  MakeKnotVector(knots, 0, p);  // no control points: no knots, no crash
  EXPECT_TRUE(knots.empty());

  TFloatArray k = {2, 2, 3, 4, 6, 6};
  NormalizeKnotVector(k);
  EXPECT_EQ(k, (TFloatArray{0, 0, 0.25, 0.5, 1, 1}));
  TFloatArray flat = {3, 3, 3};
  NormalizeKnotVector(flat);
  EXPECT_EQ(flat, (TFloatArray{3, 3, 3}));
}

TEST(NurbsKnots, SpanSearch) {
  const TFloatArray U = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  struct {
    double u;
    int span;
  } cases[] = {{0, 3}, {0.25, 3}, {0.5, 4}, {0.75, 4}, {1, 4}, {-1, 3}, {2, 4}};
  for (auto c : cases) EXPECT_EQ(FindKnotSpan(c.u, 5, 3, U), c.span) << c.u;

  // Interior spans of a longer vector, and the knots of the book's example.
  const TFloatArray V = {0, 0, 0, 1, 2, 3, 4, 4, 5, 5, 5};
  struct {
    double u;
    int span;
  } book[] = {{0.5, 2}, {1, 3}, {2.5, 4}, {3, 5}, {3.99, 5}, {4, 7}, {4.5, 7}, {5, 7}};
  for (auto c : book) EXPECT_EQ(FindKnotSpan(c.u, 8, 2, V), c.span) << c.u;

  EXPECT_EQ(FindKnotSpan(0.5, 5, 3, TFloatArray{0, 0, 1, 1}), -1);  // too few knots
  EXPECT_EQ(FindKnotSpan(0.5, 3, 3, U), -1);                        // n <= p
  // A disordered vector must not hang the search.
  const TFloatArray bad = {0, 0, 0.9, 0.1, 0.8, 0.2, 0.7, 1, 1};
  const int s = FindKnotSpan(0.5, 7, 1, bad);
  EXPECT_GE(s, 1);
  EXPECT_LE(s, 6);
}

// The worked example of chapter 2 of Piegl and Tiller's The NURBS Book:
// knots 0,0,0,1,2,3,4,4,5,5,5, degree 2, u = 5/2. On [2, 3) the non-zero
// functions are N2 = (3-u)^2/2, N3 = -u^2 + 5u - 11/2 and N4 = (u-2)^2/2.
TEST(NurbsBasis, BookExampleValuesAndDerivatives) {
  const TFloatArray U = {0, 0, 0, 1, 2, 3, 4, 4, 5, 5, 5};
  const double u = 2.5;
  const int span = FindKnotSpan(u, 8, 2, U);
  ASSERT_EQ(span, 4);

  TMavaBasisValues N;
  BasisFunctions(N, span, u, 2, U);
  EXPECT_NEAR(N[0], 1.0 / 8, 1e-15);
  EXPECT_NEAR(N[1], 6.0 / 8, 1e-15);
  EXPECT_NEAR(N[2], 1.0 / 8, 1e-15);

  TFloatGrid D;
  BasisFunctionDerivatives(D, span, u, 2, 3, U);
  ASSERT_EQ(D.size(), 4u);
  const double expected[4][3] = {
      {(3 - u) * (3 - u) / 2, -u * u + 5 * u - 5.5, (u - 2) * (u - 2) / 2},
      {-(3 - u), -2 * u + 5, u - 2},  // -1/2, 0, 1/2
      {1, -2, 1},
      {0, 0, 0},  // beyond the degree
  };
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(D[k].size(), 3u);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(D[k][j], expected[k][j], 1e-14) << "order " << k << " function " << j;
  }
}

// A single cubic segment is the Bernstein basis, whose derivatives are known
// in closed form.
TEST(NurbsBasis, CubicBernsteinDerivatives) {
  const TFloatArray U = {0, 0, 0, 0, 1, 1, 1, 1};
  for (double u : {0.0, 0.3, 0.5, 0.8, 1.0}) {
    const double v = 1 - u;
    const double expected[4][4] = {
        {v * v * v, 3 * u * v * v, 3 * u * u * v, u * u * u},
        {-3 * v * v, 3 * v * v - 6 * u * v, 6 * u * v - 3 * u * u, 3 * u * u},
        {6 * v, -12 * v + 6 * u, 6 * v - 12 * u, 6 * u},
        {-6, 18, -18, 6},
    };
    const int span = FindKnotSpan(u, 4, 3, U);
    ASSERT_EQ(span, 3);
    TFloatGrid D;
    BasisFunctionDerivatives(D, span, u, 3, 3, U);
    TMavaBasisValues N;
    BasisFunctions(N, span, u, 3, U);
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(N[j], expected[0][j], 1e-14) << u;
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(D[k][j], expected[k][j], 1e-12) << "u " << u << " order " << k;
    }
  }
}

TEST(NurbsBasis, PartitionOfUnityAndBadSpans) {
  TFloatArray U;
  int p = 3;
  MakeKnotVector(U, 9, p);
  for (int s = 0; s <= 50; ++s) {
    const double u = s / 50.0;
    TMavaBasisValues N;
    BasisFunctions(N, FindKnotSpan(u, 9, 3, U), u, 3, U);
    EXPECT_NEAR(N[0] + N[1] + N[2] + N[3], 1.0, 1e-14) << u;
  }
  // Repeated interior knots make zero denominators; they contribute 0.
  const TFloatArray R = {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1};
  TMavaBasisValues N;
  BasisFunctions(N, FindKnotSpan(0.5, 6, 2, R), 0.5, 2, R);
  EXPECT_NEAR(N[0] + N[1] + N[2], 1.0, 1e-14);
  for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(N[j]));

  N.fill(5);
  BasisFunctions(N, 10, 0.5, 3, U);  // knots beyond the vector
  EXPECT_EQ(N[0], 0);
  TFloatGrid D;
  BasisFunctionDerivatives(D, -1, 0.5, 3, 2, U);
  ASSERT_EQ(D.size(), 3u);
  EXPECT_EQ(D[2][3], 0);
}

TEST(NurbsInterpolation, CubicThroughFivePoints) {
  const TMavaCoordinateArray Q = {{0, 0, 0}, {1, 2, 0.5}, {3, 3, 1}, {6, 2, 0}, {7, 0, -1}};
  for (std::uint8_t kind : {NpUniform, NpChordLength, NpCentripetal}) {
    TMavaCoordinateArray P;
    TFloatArray U;
    ASSERT_TRUE(InterpolateControlPoints(3, Q.data(), 5, kind, P, U));
    ASSERT_EQ(P.size(), 5u);
    ASSERT_EQ(U.size(), 9u);
    // Parameters of the points, independently: accumulated step lengths.
    double steps[5] = {0}, total = 0;
    for (int k = 1; k < 5; ++k) {
      const double d = std::hypot(Q[k].X - Q[k - 1].X, Q[k].Y - Q[k - 1].Y, Q[k].Z - Q[k - 1].Z);
      steps[k] = kind == NpUniform ? 1 : kind == NpChordLength ? d : std::sqrt(d);
      total += steps[k];
    }
    double acc = 0;
    for (int k = 0; k < 5; ++k) {
      acc += steps[k];
      const T3DCoordinate C = CurvePoint(acc / total, P, 3, U);
      EXPECT_NEAR(C.X, Q[k].X, 1e-9) << int(kind) << " point " << k;
      EXPECT_NEAR(C.Y, Q[k].Y, 1e-9) << int(kind) << " point " << k;
      EXPECT_NEAR(C.Z, Q[k].Z, 1e-9) << int(kind) << " point " << k;
    }
    // Interior knot: the average of the three inner parameters.
    double u1 = steps[1] / total, u2 = (steps[1] + steps[2]) / total, u3 = (steps[1] + steps[2] + steps[3]) / total;
    EXPECT_NEAR(U[4], (u1 + u2 + u3) / 3, 1e-15);
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(U[j], 0);
      EXPECT_EQ(U[5 + j], 1);
    }
  }
}

TEST(NurbsInterpolation, DegenerateInput) {
  TMavaCoordinateArray P;
  TFloatArray U;
  // All points equal: chord lengths sum to 0, so parameters are uniform; the
  // control points then all sit on that point.
  const TMavaCoordinateArray same(4, T3DCoordinate{1, 2, 3});
  ASSERT_TRUE(InterpolateControlPoints(3, same.data(), 4, NpChordLength, P, U));
  for (const auto& c : P) {
    EXPECT_NEAR(c.X, 1, 1e-12);
    EXPECT_NEAR(c.Z, 3, 1e-12);
  }
  // Collinear evenly spaced points: control points on the same line.
  const TMavaCoordinateArray line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
  ASSERT_TRUE(InterpolateControlPoints(3, line.data(), 6, NpChordLength, P, U));
  for (const auto& c : P) EXPECT_NEAR(c.Y, 0, 1e-12);
  EXPECT_EQ(P.front().X, 0);
  EXPECT_NEAR(P.back().X, 5, 1e-12);

  // A repeated point gives two equal chord parameters and a singular system,
  // with averaged and with uniform knots; uniform parameters then solve it.
  const TMavaCoordinateArray repeated = {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
  ASSERT_TRUE(InterpolateControlPoints(3, repeated.data(), 5, NpChordLength, P, U));
  EXPECT_EQ(U, (TFloatArray{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
  for (int k = 0; k < 5; ++k) {
    const T3DCoordinate C = CurvePoint(k / 4.0, P, 3, U);
    EXPECT_NEAR(C.X, repeated[k].X, 1e-9) << k;
    EXPECT_NEAR(C.Y, repeated[k].Y, 1e-9) << k;
  }

  EXPECT_FALSE(InterpolateControlPoints(3, line.data(), 3, NpUniform, P, U));  // too few points for the degree
  EXPECT_TRUE(P.empty());
  EXPECT_TRUE(U.empty());
}
