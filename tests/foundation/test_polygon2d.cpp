// Containment, segment crossings and the convex hull in the plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

#include "foundation/MavaPolygon2D.h"

namespace {

const TMava2DCoordinateArray UnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// An L of area 3 whose notch is the square (1..2, 1..2).
const TMava2DCoordinateArray LShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

TMava2DCoordinateArray Reversed(TMava2DCoordinateArray A) {
  std::reverse(A.begin(), A.end());
  return A;
}

TEST(PointInPolygon, SquareAndLShapeInEitherOrientation) {
  struct Case {
    const TMava2DCoordinateArray* Polygon;
    T2DCoordinate P;
    bool Inside;
  };
  const Case Cases[] = {
      {&UnitSquare, {0.5, 0.5}, true},  {&UnitSquare, {1.5, 0.5}, false}, {&UnitSquare, {1.0, 0.5}, true},
      {&UnitSquare, {0.5, -0.1}, false}, {&LShape, {1.5, 1.5}, false},     {&LShape, {1.5, 0.5}, true},
      {&LShape, {0.5, 1.5}, true},      {&LShape, {0.5, 0.5}, true},      {&LShape, {1.9, 1.9}, false},
  };
  for (const Case& C : Cases) {
    const int N = static_cast<int>(C.Polygon->size());
    EXPECT_EQ(PointInPolygon2D(C.P, *C.Polygon, N), C.Inside) << C.P.X << ", " << C.P.Y;
    EXPECT_EQ(PointInPolygon2D(C.P, Reversed(*C.Polygon), N), C.Inside) << "clockwise " << C.P.X << ", " << C.P.Y;
  }
  // Fewer than three corners hold nothing; a count beyond the array is cut to it.
  EXPECT_FALSE(PointInPolygon2D({0.5, 0.5}, UnitSquare, 2));
  EXPECT_TRUE(PointInPolygon2D({0.5, 0.5}, UnitSquare, 99));
}

TEST(PointInPolygon, ThreeDimensionalUsesOnlyTheProjectedCoordinates) {
  // The L in the plane y = 7; P's own y is anything.
  TMavaCoordinateArray L;
  for (const T2DCoordinate& Q : LShape) L.push_back({Q.X, 7.0, Q.Y});
  EXPECT_TRUE(PointInPolygon3D({1.5, -100.0, 0.5}, L, 6, PtXZ));
  EXPECT_FALSE(PointInPolygon3D({1.5, 100.0, 1.5}, L, 6, PtXZ));
  // The y bounds are strict: a point on the lower edge is outside, on the left edge inside.
  EXPECT_FALSE(PointInPolygon3D({0.5, 0.0, 0.0}, L, 6, PtXZ));
  EXPECT_TRUE(PointInPolygon3D({0.0, 0.0, 0.5}, L, 6, PtXZ));
  // Seen along z, the same corners form a degenerate ring.
  EXPECT_FALSE(PointInPolygon3D({0.5, 7.0, 0.5}, L, 6, PtXY));
}

TEST(PointInPolygon, ScreenPolygonAgreesWithTheRealTestInside) {
  const TMavaPointArray L = {{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}};
  EXPECT_TRUE(PointInScreenPolygon({150, 50}, L, 6));
  EXPECT_TRUE(PointInScreenPolygon({50, 150}, L, 6));
  EXPECT_FALSE(PointInScreenPolygon({150, 150}, L, 6));
  // Extreme coordinates do not overflow the orientation sums.
  const TMavaPointArray Huge = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
  EXPECT_TRUE(PointInScreenPolygon({0, 0}, Huge, 4));
  EXPECT_TRUE(PointInScreenPolygon({0, 0}, TMavaPointArray(Huge.rbegin(), Huge.rend()), 4));
}

TEST(PointInPolygon, PreparedScreenTestGivesTheSameAnswerEverywhere) {
  // Random integer polygons, crossing themselves, with repeated corners and
  // straight runs (flat fan triangles, which count for points far outside
  // them), each point of a box around them tested both ways.
  std::mt19937 Rng(11);
  std::uniform_int_distribution<int> Coord(0, 24), Kind(0, 5);
  int Inside = 0, Checked = 0;
  for (int Poly = 0; Poly < 120; ++Poly) {
    const int N = 3 + Poly % 13;
    TMavaPointArray P;
    while (static_cast<int>(P.size()) < N) {
      const int K = Kind(Rng);
      if (K == 0 && !P.empty()) {
        P.push_back(P.back());  // a repeated corner
      } else if (K == 1 && P.size() >= 2) {
        const TMavaIntPoint &A = P[P.size() - 2], &B = P.back();
        P.push_back({2 * B.X - A.X, 2 * B.Y - A.Y});  // on the line of the last edge
      } else if (K == 2 && !P.empty()) {
        P.push_back({P.front().X, Coord(Rng)});  // in line with the fan's first corner
      } else {
        P.push_back({Coord(Rng), Coord(Rng)});
      }
    }
    if (Poly % 17 == 0) P = TMavaPointArray(static_cast<size_t>(N), P.front());  // one point, N times
    const TScreenPolygonTest Test(P, N);
    for (int Y = -30; Y <= 55; ++Y)
      for (int X = -30; X <= 55; ++X) {
        const bool Expected = PointInScreenPolygon({X, Y}, P, N);
        ASSERT_EQ(Test.Contains({X, Y}), Expected) << "polygon " << Poly << " point " << X << ", " << Y;
        Inside += Expected;
        ++Checked;
      }
  }
  EXPECT_GT(Inside, 10000);
  // Fewer than three corners hold nothing; a count beyond the array is cut to it.
  const TMavaPointArray Square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_FALSE(TScreenPolygonTest(Square, 2).Contains({5, 5}));
  EXPECT_TRUE(TScreenPolygonTest(Square, 99).Contains({5, 5}));
  const TMavaPointArray Huge = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
  EXPECT_TRUE(TScreenPolygonTest(Huge, 4).Contains({0, 0}));
}

TEST(PointInPolygon, AgreesWithCrossingCountOnRandomStarPolygons) {
  // Star-shaped polygons are simple; a textbook even-odd ray crossing is the reference.
  std::mt19937 Rng(7);
  std::uniform_real_distribution<double> Radius(0.2, 1.0), Coord(-1.1, 1.1);
  int Checked = 0;
  for (int Poly = 0; Poly < 50; ++Poly) {
    const int N = 3 + Poly % 20;
    TMava2DCoordinateArray P(N);
    for (int I = 0; I < N; ++I) {
      const double A = 2 * M_PI * (I + 0.5 * std::uniform_real_distribution<double>(0, 1)(Rng)) / N;
      const double R = Radius(Rng);
      P[I] = {R * std::cos(A), R * std::sin(A)};
    }
    if (Poly % 2) P = Reversed(P);
    for (int K = 0; K < 200; ++K) {
      const T2DCoordinate Q = {Coord(Rng), Coord(Rng)};
      bool Odd = false;
      double Nearest = 1e30;
      for (int I = 0, J = N - 1; I < N; J = I++) {
        const T2DCoordinate &A = P[I], &B = P[J];
        if ((A.Y > Q.Y) != (B.Y > Q.Y) && Q.X < (B.X - A.X) * (Q.Y - A.Y) / (B.Y - A.Y) + A.X) Odd = !Odd;
        const double DX = B.X - A.X, DY = B.Y - A.Y;
        const double T = std::clamp(((Q.X - A.X) * DX + (Q.Y - A.Y) * DY) / (DX * DX + DY * DY), 0.0, 1.0);
        Nearest = std::min(Nearest, std::hypot(A.X + T * DX - Q.X, A.Y + T * DY - Q.Y));
      }
      if (Nearest < 1e-9) continue;
      ++Checked;
      ASSERT_EQ(PointInPolygon2D(Q, P, N), Odd) << "polygon " << Poly << " point " << Q.X << ", " << Q.Y;
      TMavaCoordinateArray P3;
      for (const T2DCoordinate& V : P) P3.push_back({V.X, V.Y, 0.0});
      ASSERT_EQ(PointInPolygon3D({Q.X, Q.Y, 5.0}, P3, N, PtXY), Odd);
    }
  }
  EXPECT_GT(Checked, 9000);
}

TEST(SegmentsIntersect, RealCrossings) {
  T2DCoordinate X;
  double T = -1;
  EXPECT_TRUE(SegmentsIntersect2D({0, 0}, {2, 2}, {0, 2}, {2, 0}, X, T));
  EXPECT_DOUBLE_EQ(X.X, 1.0);
  EXPECT_DOUBLE_EQ(X.Y, 1.0);
  EXPECT_DOUBLE_EQ(T, 0.5);
  // Crossing off-centre: parameter along the first segment.
  EXPECT_TRUE(SegmentsIntersect2D({0, 0}, {4, 0}, {1, -1}, {1, 3}, X, T));
  EXPECT_DOUBLE_EQ(T, 0.25);
  EXPECT_DOUBLE_EQ(X.X, 1.0);
  // Touching at an end, parallel, apart.
  EXPECT_FALSE(SegmentsIntersect2D({0, 0}, {1, 0}, {1, 0}, {1, 1}, X, T));
  EXPECT_FALSE(SegmentsIntersect2D({0, 0}, {1, 0}, {0, 1}, {1, 1}, X, T));
  EXPECT_FALSE(SegmentsIntersect2D({0, 0}, {1, 0}, {0, 0}, {2, 0}, X, T));
  EXPECT_FALSE(SegmentsIntersect2D({0, 0}, {1, 1}, {3, 0}, {2, 1}, X, T));
  // A T-junction: the lines meet at the second segment's end, which does not
  // count, but the crossing and its parameter are still reported.
  EXPECT_FALSE(SegmentsIntersect2D({0, 0}, {2, 0}, {1, 0}, {1, 1}, X, T));
  EXPECT_DOUBLE_EQ(T, 0.5);
  EXPECT_DOUBLE_EQ(X.X, 1.0);
  // Both ends of the second segment on one side: nothing is formed.
  EXPECT_FALSE(SegmentsIntersect2D({0, 0}, {2, 0}, {1, -1}, {1, -0.5}, X, T));
  EXPECT_EQ(X.X, 0.0);
}

TEST(SegmentsIntersect, EndTestAndByValue) {
  T2DCoordinate X;
  EXPECT_TRUE(SegmentsIntersect2DEx({0, 0}, {1, 0}, {1, 0}, {1, 1}, X, true));
  EXPECT_EQ(X.X, 1.0);
  EXPECT_EQ(X.Y, 0.0);
  EXPECT_FALSE(SegmentsIntersect2DEx({0, 0}, {1, 0}, {1, 0}, {1, 1}, X, false));
  // The x limit is 1e-7, the y limit 1e-6.
  EXPECT_FALSE(SegmentsIntersect2DEx({0, 0}, {1, 0}, {1 + 5e-7, 0}, {2, 1}, X, true));
  EXPECT_TRUE(SegmentsIntersect2DEx({0, 0}, {1, 0}, {1, 5e-7}, {2, 1}, X, true));
  EXPECT_TRUE(SegmentsIntersect2DByValue(0, 0, 2, 2, 0, 2, 2, 0, X, false));
  EXPECT_DOUBLE_EQ(X.X, 1.0);
}

TEST(SegmentsIntersect, IntegerCrossingsAreExact) {
  EXPECT_TRUE(SegmentsCrossInt({0, 0}, {10, 10}, {0, 10}, {10, 0}));
  EXPECT_FALSE(SegmentsCrossInt({0, 0}, {10, 0}, {10, 0}, {10, 10}));
  EXPECT_FALSE(SegmentsCrossInt({0, 0}, {10, 0}, {0, 5}, {10, 5}));
  // Full 32-bit range: the diagonals of the largest square cross in its centre.
  EXPECT_TRUE(SegmentsCrossInt({INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}));
  EXPECT_FALSE(SegmentsCrossInt({INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}));
  EXPECT_EQ(OrientationInt({INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}), 0);
  EXPECT_EQ(OrientationInt({INT_MIN, INT_MIN}, {0, 0}, {INT_MAX, INT_MAX}), 2);
}

TEST(ConvexHull, ExamplesOfTheRules) {
  TMava2DCoordinateArray P = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}};
  int N = 5;
  ASSERT_TRUE(ConvexHull2D(P, N));
  ASSERT_EQ(N, 4);
  const TMava2DCoordinateArray Expected = {{2, 2}, {0, 2}, {0, 0}, {2, 0}};
  ASSERT_EQ(P.size(), 4u);
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(P[I].X, Expected[I].X) << I;
    EXPECT_EQ(P[I].Y, Expected[I].Y) << I;
  }

  TMava2DCoordinateArray Line = {{0, 0}, {1, 0}, {2, 0}};
  N = 3;
  EXPECT_TRUE(ConvexHull2D(Line, N));
  EXPECT_EQ(N, 3);
  EXPECT_EQ(Line[1].X, 1.0);
  TMava2DCoordinateArray Two = {{0, 0}, {1, 0}};
  N = 2;
  EXPECT_FALSE(ConvexHull2D(Two, N));

  // Two points in the direction of largest angle (the last two after sorting):
  // only the farther one stays.
  TMava2DCoordinateArray Q = {{0, 0}, {1, 1}, {-1, 1}, {-2, 2}};
  N = 4;
  ASSERT_TRUE(ConvexHull2D(Q, N));
  ASSERT_EQ(N, 3);
  EXPECT_EQ(Q[0].X, 1.0);
  EXPECT_EQ(Q[1].X, -2.0);
  EXPECT_EQ(Q[2].X, 0.0);
}

// Directions close to the pivot's horizontal differ little in the cosine
// key: (10, 0.05) and (12, 0.144) are 0.4 degrees apart as seen from (0, 0)
// but their keys differ by only 6e-5. Both are corners of the hull.
// A second copy of the pivot is no corner of its own.
TEST(ConvexHull, KeepsCornersNearTheBaseAndDropsCopiesOfThePivot) {
  struct TCase {
    TMava2DCoordinateArray In;
    TMava2DCoordinateArray Hull;
  };
  const TCase Cases[] = {
      {{{0, 0}, {10, 0.05}, {12, 0.144}, {0, 10}}, {{10, 0.05}, {12, 0.144}, {0, 10}, {0, 0}}},
      {{{0, 0}, {0, 0}, {1, 1}, {2, 1}, {1, 2}}, {{2, 1}, {1, 2}, {0, 0}}},
      {{{4, 2}, {5, 2}, {3, 1}, {1, 0}, {1, 0}, {5, 3}}, {{5, 2}, {5, 3}, {1, 0}}},
      {{{-1, 1}, {-2, 1}, {0, 0}, {0, 0}, {-1, 2}}, {{-1, 2}, {-2, 1}, {0, 0}}},
  };
  for (const TCase& C : Cases) {
    TMava2DCoordinateArray P = C.In;
    int N = static_cast<int>(P.size());
    ASSERT_TRUE(ConvexHull2D(P, N));
    ASSERT_EQ(N, static_cast<int>(C.Hull.size()));
    for (int I = 0; I < N; ++I) {
      EXPECT_EQ(P[I].X, C.Hull[I].X) << I;
      EXPECT_EQ(P[I].Y, C.Hull[I].Y) << I;
    }
  }
}

TEST(ConvexHull, RandomCloudsGiveConvexCounterClockwiseHullsHoldingEveryPoint) {
  std::mt19937 Rng(11);
  std::normal_distribution<double> G(0.0, 1.0);
  for (int Round = 0; Round < 30; ++Round) {
    const int N0 = 4 + Round * 7;
    TMava2DCoordinateArray P(N0);
    for (auto& Q : P) Q = {G(Rng), G(Rng)};
    const TMava2DCoordinateArray Cloud = P;
    int N = N0;
    ASSERT_TRUE(ConvexHull2D(P, N));
    ASSERT_EQ(static_cast<int>(P.size()), N);
    ASSERT_GE(N, 3);
    for (int I = 0; I < N; ++I) {
      const T2DCoordinate &A = P[I], &B = P[(I + 1) % N], &C = P[(I + 2) % N];
      EXPECT_GT((B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X), 0.0) << "left turn at " << I;
    }
    for (const T2DCoordinate& Q : Cloud) {
      for (int I = 0; I < N; ++I) {
        const T2DCoordinate &A = P[I], &B = P[(I + 1) % N];
        EXPECT_GE((B.X - A.X) * (Q.Y - A.Y) - (B.Y - A.Y) * (Q.X - A.X), -1e-9);
      }
    }
  }
}

}  // namespace
