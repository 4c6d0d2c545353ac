#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

#include "foundation/MavaMatrices.h"
#include "geometry/MavaNurbs.h"
#include "support/RecordingViewports.h"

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

// Twenty random points, chord-length parameters, degree 3: the curve passes
// through every point to rounding (a matrix inversion that skipped small
// elements once missed them by about 1e-5).
TEST(NurbsInterpolation, PassesThroughTwentyRandomPoints) {
  std::mt19937 g(36);
  auto draw = [&] { return 10.0 * (g() / 4294967296.0); };
  TMavaCoordinateArray Q(20);
  for (auto& q : Q) q = {draw(), draw(), draw()};
  TMavaCoordinateArray P;
  TFloatArray U;
  ASSERT_TRUE(InterpolateControlPoints(3, Q.data(), 20, NpChordLength, P, U));
  double total = 0;
  for (int k = 1; k < 20; ++k) total += Distance3D(Q[k - 1], Q[k]);
  double acc = 0;
  for (int k = 0; k < 20; ++k) {
    if (k > 0) acc += Distance3D(Q[k - 1], Q[k]);
    const T3DCoordinate C = CurvePoint(k == 19 ? 1.0 : acc / total, P, 3, U);
    EXPECT_LT(Distance3D(C, Q[k]), 1e-12) << "point " << k;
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

// ---- Entities ---------------------------------------------------------------

namespace {

TMavaCoordinateArray ControlPointsOf(TMavaNURBCurve& c) {
  TMavaCoordinateArray P;
  for (int i = 0; i < c.GetNumberOfPoints(); ++i) P.push_back(c.GetPoint(i));
  return P;
}

void ExpectPoint(const T3DCoordinate& A, const T3DCoordinate& B, double tol, const char* what = "") {
  EXPECT_NEAR(A.X, B.X, tol) << what;
  EXPECT_NEAR(A.Y, B.Y, tol) << what;
  EXPECT_NEAR(A.Z, B.Z, tol) << what;
}

}  // namespace

TEST(NurbsCurve, ClampedCubicEvaluation) {
  auto c = TMavaNURBCurve::Create();
  EXPECT_EQ(c->Degree, 3);
  const TMavaCoordinateArray P = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 1, 2}, {6, 0, 0}};
  for (const auto& p : P) c->Add(p);
  ExpectPoint(c->Value(0), P[0], 1e-15);
  ExpectPoint(c->Value(1), P[4], 1e-15);
  ExpectPoint(c->Value(1.5), c->Value(1), 0);
  ExpectPoint(c->Value(-2), P[0], 1e-15);
  EXPECT_EQ(c->Knots, (TFloatArray{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
  // The box encloses the sampled curve.
  EXPECT_EQ(c->GetMin().X, 0);
  EXPECT_EQ(c->GetMax().X, 6);

  // Rebuild lowers the degree to the points and remakes mismatched knots.
  auto d = TMavaNURBCurve::Create();
  d->Add({0, 0, 0});
  d->Add({1, 1, 0});
  d->Add({2, 0, 0});
  EXPECT_NEAR(d->Value(0.5).Y, 0.5, 1e-15);  // quadratic Bezier
  EXPECT_EQ(d->Degree, 2);
  EXPECT_EQ(d->Knots, (TFloatArray{0, 0, 0, 1, 1, 1}));

  auto e = TMavaNURBCurve::Create();
  EXPECT_EQ(e->Value(0.5).X, 0);  // no points: the origin
  e->Add({5, 5, 5});
  EXPECT_EQ(e->Value(0.5).X, 0);  // one point: the origin as well
  TMavaCoordinateArray D;
  e->Derivatives(D, 0.5, 2);
  EXPECT_EQ(D.size(), 3u);

  auto copy = c->CreateCopy();
  auto* nc = dynamic_cast<TMavaNURBCurve*>(copy.get());
  ASSERT_NE(nc, nullptr);
  EXPECT_EQ(nc->Knots, c->Knots);
  ExpectPoint(nc->Value(0.3), c->Value(0.3), 0);
}

// Derivatives against closed forms: a cubic Bezier and the parabola y = x^2
// as a quadratic Bezier (curvature 2 at its vertex).
TEST(NurbsCurve, DerivativesAndCurvature) {
  auto c = TMavaNURBCurve::Create();
  const TMavaCoordinateArray P = {{0, 0, 0}, {1, 3, 0}, {4, 3, 1}, {5, 0, 2}};
  for (const auto& p : P) c->Add(p);
  for (double u : {0.0, 0.25, 0.6, 1.0}) {
    const double v = 1 - u;
    auto d = [&](auto get) {
      return 3 * (v * v * (get(P[1]) - get(P[0])) + 2 * u * v * (get(P[2]) - get(P[1])) + u * u * (get(P[3]) - get(P[2])));
    };
    auto dd = [&](auto get) {
      return 6 * (v * (get(P[2]) - 2 * get(P[1]) + get(P[0])) + u * (get(P[3]) - 2 * get(P[2]) + get(P[1])));
    };
    auto X = [](const T3DCoordinate& p) { return p.X; };
    auto Y = [](const T3DCoordinate& p) { return p.Y; };
    auto Z = [](const T3DCoordinate& p) { return p.Z; };
    TMavaCoordinateArray D;
    c->Derivatives(D, u, 3);
    ASSERT_EQ(D.size(), 4u);
    ExpectPoint(D[1], {d(X), d(Y), d(Z)}, 1e-12, "first");
    ExpectPoint(D[2], {dd(X), dd(Y), dd(Z)}, 1e-12, "second");
    ExpectPoint(c->FirstDerivative(u), D[1], 0, "FirstDerivative");
  }

  auto parabola = TMavaNURBCurve::Create();
  for (T3DCoordinate p : {T3DCoordinate{-1, 1, 0}, T3DCoordinate{0, -1, 0}, T3DCoordinate{1, 1, 0}}) parabola->Add(p);
  T3DCoordinate at, normal;
  EXPECT_NEAR(parabola->Curvature(0.5, at, normal), 2.0, 1e-12);
  ExpectPoint(at, {0, 0, 0}, 1e-15);
  ExpectPoint(normal, {0, 1, 0}, 1e-12);
  // At x = 1 (u = 1): curvature 2 / (1 + 4)^1.5.
  EXPECT_NEAR(parabola->Curvature(1.0, at, normal), 2.0 / std::pow(5.0, 1.5), 1e-12);
}

TEST(NurbsCurve, InterpolateThroughFivePoints) {
  const TMavaCoordinateArray Q = {{0, 0, 0}, {2, 1, 0}, {3, 4, 1}, {5, 4, 1}, {8, 0, 0}};
  auto c = TMavaNURBCurve::Create();
  c->Interpolate(3, 5, Q, NpChordLength);
  EXPECT_EQ(c->GetNumberOfPoints(), 5);
  EXPECT_EQ(c->Knots.size(), 9u);
  EXPECT_EQ(c->Degree, 3);
  double total = 0, acc = 0;
  for (int k = 1; k < 5; ++k) total += Distance3D(Q[k - 1], Q[k]);
  for (int k = 0; k < 5; ++k) {
    if (k > 0) acc += Distance3D(Q[k - 1], Q[k]);
    ExpectPoint(c->Value(acc / total), Q[k], 1e-9);
  }
  EXPECT_GE(c->GetMax().X, 8.0);  // the box was computed
  EXPECT_LE(c->GetMin().X, 0.0);

  // Interpolating a curve through its own points works on a copy of them.
  const TMavaCoordinateArray own = ControlPointsOf(*c);
  c->Interpolate(3, 5, own, NpUniform);
  EXPECT_EQ(c->GetNumberOfPoints(), 5);
}

TEST(NurbsCurve, InterpolateSpecialCases) {
  auto c = TMavaNURBCurve::Create();
  const TMavaCoordinateArray two = {{0, 0, 0}, {4, 2, 0}};
  c->Interpolate(3, 2, two, NpChordLength);
  EXPECT_EQ(c->Degree, 1);
  EXPECT_EQ(c->GetNumberOfPoints(), 2);
  EXPECT_EQ(c->Knots, (TFloatArray{0, 0, 1, 1}));
  ExpectPoint(c->Value(0.25), {1, 0.5, 0}, 1e-15);
  EXPECT_EQ(c->GetMax().X, 4);  // the polyline has its box too

  const TMavaCoordinateArray four = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
  c->Interpolate(1, 4, four, NpChordLength);
  EXPECT_EQ(c->Degree, 1);
  for (int i = 0; i < 4; ++i) ExpectPoint(c->GetPoint(i), four[i], 0);

  try {
    c->Interpolate(3, 1, TMavaCoordinateArray{{1, 2, 3}}, NpUniform);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid degree.");
  }

  // All points equal: uniform parameters, every control point on the point.
  const TMavaCoordinateArray same(5, T3DCoordinate{1, 1, 1});
  c->Interpolate(3, 5, same, NpChordLength);
  ASSERT_EQ(c->GetNumberOfPoints(), 5);
  EXPECT_EQ(c->Knots, (TFloatArray{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
  ExpectPoint(c->Value(0.7), {1, 1, 1}, 1e-12);
}

TEST(NurbsSurface, BilinearMidpointAndDegrees) {
  auto s = TMavaNURBSurface::Create();
  s->SetCapacity(2, 2);
  s->ColCount = 2;
  s->RowCount = 2;
  const T3DCoordinate corners[2][2] = {{{0, 0, 0}, {2, 0, 1}}, {{0, 3, 2}, {2, 3, 7}}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) s->SetControlPoint(r, c, corners[r][c]);
  s->SetDegreeU(1);
  s->SetDegreeV(1);
  s->MakeKnotsU();
  s->MakeKnotsV();
  ExpectPoint(s->Value(0.5, 0.5), {1, 1.5, 2.5}, 1e-15);
  ExpectPoint(s->Value(1, 0), corners[0][1], 1e-15);
  ExpectPoint(s->Value(0.25, 1), {0.5, 3, 2 + 0.25 * 5}, 1e-15);
  EXPECT_EQ(s->GetMax().Z, 7);
  EXPECT_EQ(s->GetDegree(), 0);

  s->SetDegreeU(9);
  EXPECT_EQ(s->GetDegreeU(), 7);
  s->Rebuild();  // lowered to the columns
  EXPECT_EQ(s->GetDegreeU(), 1);

  s->Clear();
  EXPECT_EQ(s->GetDegreeU(), 3);
  EXPECT_TRUE(s->KnotsU.empty());
}

// A bicubic patch whose control points sit at the Greville abscissae of a
// linear function reproduces that function exactly.
TEST(NurbsSurface, LinearPrecisionAndWeights) {
  auto s = TMavaNURBSurface::Create();
  s->SetCapacity(5, 4);
  s->ColCount = 5;
  s->RowCount = 4;
  s->MakeKnotsU();  // 0 0 0 0 .5 1 1 1 1: Greville 0, 1/6, 1/2, 5/6, 1
  s->MakeKnotsV();  // Bezier in v: Greville 0, 1/3, 2/3, 1
  const double gu[5] = {0, 1.0 / 6, 0.5, 5.0 / 6, 1};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) s->SetControlPoint(r, c, {gu[c], r / 3.0, gu[c] + 2 * r / 3.0});
  for (double u : {0.0, 0.2, 0.5, 0.9})
    for (double v : {0.1, 0.6, 1.0}) ExpectPoint(s->Value(u, v), {u, v, u + 2 * v}, 1e-14);

  // Without made knots (or after a degree change) the surface is the origin.
  s->SetDegreeV(2);
  ExpectPoint(s->Value(0.5, 0.5), {0, 0, 0}, 0);

  // Rational: a quarter circle in u (weights 1, sqrt(2)/2, 1), extruded in v.
  auto q = TMavaNURBSurface::Create();
  q->SetCapacity(3, 2);
  q->ColCount = 3;
  q->RowCount = 2;
  q->SetDegreeU(2);
  q->SetDegreeV(1);
  q->MakeKnotsU();
  q->MakeKnotsV();
  const T3DCoordinate arc[3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) q->SetControlPoint(r, c, {arc[c].X, arc[c].Y, double(r)});
  q->Weights = {{1, std::sqrt(0.5), 1}, {1, std::sqrt(0.5), 1}};
  EXPECT_TRUE(q->HasWeights());
  for (double u : {0.1, 0.3, 0.5, 0.8}) {
    const T3DCoordinate p = q->Value(u, 0.4);
    EXPECT_NEAR(p.X * p.X + p.Y * p.Y, 1.0, 1e-14) << u;
    EXPECT_NEAR(p.Z, 0.4, 1e-14);
  }
  q->Weights = {{1}};  // a short weight grid counts 1 where it has no entry
  EXPECT_TRUE(std::isfinite(q->Value(0.5, 0.5).X));
}

TEST(NurbsSurface, CachedMeshFollowsChanges) {
  auto s = TMavaNURBSurface::Create();
  s->SetCapacity(2, 2);
  s->ColCount = 2;
  s->RowCount = 2;
  s->SetControlPoint(0, 1, {1, 0, 0});
  s->SetControlPoint(1, 0, {0, 1, 0});
  s->SetControlPoint(1, 1, {1, 1, 0});
  s->SetDegreeU(1);
  s->SetDegreeV(1);
  s->MakeKnotsU();
  s->MakeKnotsV();
  s->SetFragments(3);
  TRecordingOpenGLViewport vp;
  s->DrawGL(vp, nullptr);
  ASSERT_TRUE(s->GetCached());
  EXPECT_FLOAT_EQ(s->GetMeshVertices()[8].Position[0], 1.0f);
  EXPECT_FLOAT_EQ(s->GetMeshVertices()[4].Normal[2], 1.0f);  // u along x, v along y
  s->SetControlPoint(1, 1, {1, 1, 5});
  EXPECT_FALSE(s->GetCached());
  s->DrawGL(vp, nullptr);
  EXPECT_FLOAT_EQ(s->GetMeshVertices()[8].Position[2], 5.0f);
}

namespace {

// The interpolation system solved the plain way, for comparison: the full
// collocation matrix at the returned knots, inverted with pivoting.
TMavaCoordinateArray DenseControlPoints(const TMavaCoordinateArray& Q, const TFloatArray& Params, int p,
                                        const TFloatArray& U) {
  const int n = int(Q.size());
  TMavaMatrix A, B;
  A.SetSize(n, n);
  B.SetSize(3, n);
  TMavaBasisValues N;
  for (int k = 0; k < n; ++k) {
    const int Span = FindKnotSpan(Params[k], n, p, U);
    BasisFunctions(N, Span, Params[k], p, U);
    for (int j = 0; j <= p; ++j) A.SetValue(k, Span - p + j, N[j]);
    B.SetValue(k, 0, Q[k].X);
    B.SetValue(k, 1, Q[k].Y);
    B.SetValue(k, 2, Q[k].Z);
  }
  TMavaCoordinateArray P;
  const auto Inverse = A.Invert();
  if (!Inverse) return P;
  const auto X = Inverse->Multiply(B);
  for (int k = 0; k < n; ++k) P.push_back({X->GetValue(k, 0), X->GetValue(k, 1), X->GetValue(k, 2)});
  return P;
}

}  // namespace

// Awkward inputs of every degree: the curve passes through each point at its
// chord-length parameter, and its control points are those of the dense
// solve of the same system.
TEST(NurbsInterpolation, BandedSolveMatchesTheDenseOneOnAwkwardInputs) {
  std::mt19937 g(7);
  auto draw = [&] { return g() / 4294967296.0; };
  struct TCase {
    const char* Name;
    int Degree;
    TMavaCoordinateArray Q;
  };
  std::vector<TCase> cases;
  cases.push_back({"two points", 1, {{0, 0, 0}, {3, 4, 0}}});
  cases.push_back({"bezier of seven", 7, {}});
  for (int i = 0; i < 8; ++i) cases.back().Q.push_back({double(i), std::sin(i * 1.0), 0.1 * i * i});
  cases.push_back({"nearly collinear", 3, {}});
  for (int i = 0; i < 40; ++i) cases.back().Q.push_back({double(i), 1e-7 * std::sin(i * 3.0), 0});
  cases.push_back({"clustered", 5, {}});
  for (int i = 0; i < 30; ++i)
    cases.back().Q.push_back({i < 10 ? 1e-4 * i : i < 20 ? 10.0 + 1e-4 * i : 50.0 + i, draw(), draw()});
  cases.push_back({"long and uneven", 3, {}});
  for (int i = 0; i < 200; ++i)
    cases.back().Q.push_back({i + 0.9 * draw(), 5 + 2 * std::sin(i / 30.0), 0.2 * std::cos(i / 17.0)});
  cases.push_back({"back on itself", 2, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int n = int(c.Q.size());
    TMavaCoordinateArray P;
    TFloatArray U;
    ASSERT_TRUE(InterpolateControlPoints(c.Degree, c.Q.data(), n, NpChordLength, P, U));
    ASSERT_EQ(int(P.size()), n);
    TFloatArray Params(n, 0.0);
    double total = 0;
    for (int k = 1; k < n; ++k) total += Distance3D(c.Q[k - 1], c.Q[k]);
    for (int k = 1; k < n; ++k) Params[k] = k == n - 1 ? 1.0 : Params[k - 1] + Distance3D(c.Q[k - 1], c.Q[k]) / total;
    double size = 0;
    for (const auto& q : c.Q) size = std::max({size, std::fabs(q.X), std::fabs(q.Y), std::fabs(q.Z)});
    for (int k = 0; k < n; ++k) EXPECT_LT(Distance3D(CurvePoint(Params[k], P, c.Degree, U), c.Q[k]), 1e-9 * size) << k;
    const TMavaCoordinateArray D = DenseControlPoints(c.Q, Params, c.Degree, U);
    ASSERT_EQ(D.size(), P.size());
    for (int k = 0; k < n; ++k) EXPECT_LT(Distance3D(D[k], P[k]), 1e-8 * size) << k;
  }
}
