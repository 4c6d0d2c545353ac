// Points, vectors, lines, planes, intersections and rotations of the base unit.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "foundation/MavaBaseUnit.h"

namespace {

// A tolerance of 0.0 asks for equal values, though 0 and -0 still match. A NaN fails whatever the
// tolerance.
void ExpectNear(const T3DCoordinate& A, const T3DCoordinate& B, double Tol = 1e-12) {
  EXPECT_NEAR(A.X, B.X, Tol);
  EXPECT_NEAR(A.Y, B.Y, Tol);
  EXPECT_NEAR(A.Z, B.Z, Tol);
}

// The textbook right-handed cross product, independent of CrossProduct's order.
T3DCoordinate Cross(const T3DCoordinate& U, const T3DCoordinate& V) {
  return {U.Y * V.Z - U.Z * V.Y, U.Z * V.X - U.X * V.Z, U.X * V.Y - U.Y * V.X};
}

// Rodrigues' rotation of V by Angle (radians) about the unit axis K, right-handed.
T3DCoordinate Rodrigues(const T3DCoordinate& V, const T3DCoordinate& K, double Angle) {
  const double C = std::cos(Angle), S = std::sin(Angle);
  // K must have length 1, since it enters the second term once and the third twice. For V = {1, 0,
  // 0}, K = {0, 0, 1} and a quarter turn, KxV is {0, 1, 0} and KV is 0, which leaves {0, 1, 0}.
  const T3DCoordinate KxV = Cross(K, V);
  const double KV = K.X * V.X + K.Y * V.Y + K.Z * V.Z;
  return {V.X * C + KxV.X * S + K.X * KV * (1 - C), V.Y * C + KxV.Y * S + K.Y * KV * (1 - C),
          V.Z * C + KxV.Z * S + K.Z * KV * (1 - C)};
}

// The fixed seed repeats the same inputs from run to run with the same standard library. Values
// come from one sequence, so an added or reordered draw changes the ones after it. Braced lists
// are evaluated left to right, which also fixes the order of the components.
struct Random {
  std::mt19937 Rng{20240601};
  std::uniform_real_distribution<double> U{-10, 10};
  double operator()() { return U(Rng); }
  T3DCoordinate Point() { return {U(Rng), U(Rng), U(Rng)}; }
  T3DPlane Plane() { return {U(Rng), U(Rng), U(Rng), U(Rng)}; }
};

}  // namespace

TEST(BaseUnitVectors, ProductsNormalsAndDegenerateInput) {
  // CrossProduct is the second operand crossed with the first.
  ExpectNear(CrossProduct({1, 0, 0}, {0, 1, 0}), {0, 0, -1}, 0.0);
  // Both sides are {3, -6, 3}; the operands are swapped on the right.
  ExpectNear(CrossProduct({2, 3, 4}, {5, 6, 7}), Cross({5, 6, 7}, {2, 3, 4}), 0.0);
  EXPECT_EQ(DotProduct({1, 2, 3}, {4, -5, 6}), 12.0);

  // The normal follows the right-hand rule over the corner order, so exchanging two corners flips
  // it.
  ExpectNear(TriangleNormal({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), {0, 0, 1}, 0.0);
  ExpectNear(TriangleNormal({0, 0, 0}, {0, 1, 0}, {1, 0, 0}), {0, 0, -1}, 0.0);
  // Three equal corners, like the zero vector below, have no direction. The result is zero and not
  // the NaN that 0 / 0 would give.
  ExpectNear(TriangleNormal({1, 1, 1}, {1, 1, 1}, {1, 1, 1}), {0, 0, 0}, 0.0);
  ExpectNear(UnitVector({0, 0, 0}), {0, 0, 0}, 0.0);
  ExpectNear(UnitVector({0, -3, 4}), {0, -0.6, 0.8});
  EXPECT_EQ(SafeVectorLength({2, 3, 6}), 7.0);

  // Area: a 3-4-5 right triangle, tilted out of every coordinate plane.
  const T3DCoordinate A{1, 2, 3};
  // The dot product of {1, 1, 0} and {-1, 1, 1} is 0, so the legs of 3 and 4 meet at a right angle
  // and the area is 3 * 4 / 2 = 6.
  const T3DCoordinate U = UnitVector({1, 1, 0}), W = UnitVector({-1, 1, 1});
  const T3DCoordinate B = AddPoints(A, ScalePoint(3, U)), C = AddPoints(A, ScalePoint(4, W));
  EXPECT_NEAR(TriangleArea(A, B, C), 6.0, 1e-12);
  EXPECT_EQ(TriangleArea(A, A, B), 0.0);
}

TEST(BaseUnitVectors, DistancesCopiesAndBoxes) {
  // The differences are 2, 3 and 6, and 4 + 9 + 36 = 49.
  EXPECT_EQ(Distance3D({1, 1, 1}, {3, 4, 7}), 7.0);
  EXPECT_EQ(SquaredDistance3D({1, 1, 1}, {3, 4, 7}), 49.0);
  EXPECT_EQ(SquaredDistance2D({1, 1}, {4, 5}), 25.0);
  ExpectNear(MidPoint({0, 2, -4}, {2, 0, 4}), {1, 1, 0}, 0.0);
  ExpectNear(ScalePoint(-2, {1, 2, 3}), {-2, -4, -6}, 0.0);
  ExpectNear(SubtractPoints({1, 2, 3}, {3, 2, 1}), {-2, 0, 2}, 0.0);
  EXPECT_EQ(MinOfFour(3, -1, 2, 0), -1.0);
  EXPECT_EQ(MinOfFour(3, 4, 2, 1), 1.0);

  T3DCoordinate Dest;
  // The destination comes first here but last in CopyPoint below; both parameters are points, so
  // take care with the order.
  AssignPoint(Dest, {1, 2, 3});
  ExpectNear(Dest, {1, 2, 3}, 0.0);
  CopyPoint({4, 5, 6}, Dest);
  ExpectNear(Dest, {4, 5, 6}, 0.0);
  ExpectNear(CopyCoordinate(Point3D(7, 8, 9)), SetPoint(7, 8, 9), 0.0);

  // Each component widens on its own.
  T3DCoordinate Min{0, 0, 0}, Max{1, 1, 1};
  // The box passed in is widened, not started afresh. Here x = -1 lowers Min, z = 2 raises Max,
  // and y = 0.5 lies inside and changes nothing.
  MinMax({-1, 0.5, 2}, Min, Max);
  ExpectNear(Min, {-1, 0, 0}, 0.0);
  ExpectNear(Max, {1, 1, 2}, 0.0);
  T2DCoordinate Min2{0, 0}, Max2{1, 1};
  MinMax2D({2, -3}, Min2, Max2);
  EXPECT_EQ(Min2.Y, -3.0);
  EXPECT_EQ(Max2.X, 2.0);
  EXPECT_EQ(Min2.X, 0.0);
}

TEST(BaseUnitVectors, CollinearityAndSides) {
  EXPECT_TRUE(PointsNearlyCollinear({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
  EXPECT_TRUE(PointsNearlyCollinear({0, 0, 0}, {1, 1, 1}, {0.5, 0.5, 0.5}));  // reversal
  EXPECT_TRUE(PointsNearlyCollinear({0, 0, 0}, {0, 0, 0}, {5, 1, 0}));        // coincident
  // The cosine is that between first-to-second and second-to-third: {1, 0, 0} and {1, 0.1, 0} give
  // 1 / sqrt(1.01). The limit lies between this value and the one on the next line. In the
  // reversal case above the cosine is -1, so its sign must not count.
  EXPECT_FALSE(PointsNearlyCollinear({0, 0, 0}, {1, 0, 0}, {2, 0.1, 0}));     // cos = 0.995
  EXPECT_TRUE(PointsNearlyCollinear({0, 0, 0}, {1, 0, 0}, {2, 0.04, 0}));     // cos = 0.9992

  // The slanted edge is x + y = 4: {2, 2} lies on it, while {2.1, 2} adds up to 4.1 and is
  // outside.
  const T3DCoordinate A{0, 0, 1}, B{4, 0, 1}, C{0, 4, 1};
  EXPECT_TRUE(PointInTriangle3D({1, 1, 1}, A, B, C, 0));
  EXPECT_TRUE(PointInTriangle3D({2, 0, 1}, A, B, C, 0));  // on an edge
  EXPECT_TRUE(PointInTriangle3D(B, A, B, C, 0));          // a vertex
  EXPECT_TRUE(PointInTriangle3D({2, 2, 1}, A, B, C, 0));  // on the slanted edge
  EXPECT_FALSE(PointInTriangle3D({2.1, 2, 1}, A, B, C, 0));
  EXPECT_FALSE(PointInTriangle3D({-0.1, 1, 1}, A, B, C, 0));
  // The last two points span the x axis, so the signs of y decide: 1 and 5 agree, 1 and -5 do not.
  EXPECT_TRUE(SameSide({1, 1, 0}, {3, 5, 0}, {0, 0, 0}, {1, 0, 0}, 0));
  EXPECT_FALSE(SameSide({1, 1, 0}, {3, -5, 0}, {0, 0, 0}, {1, 0, 0}, 0));
}

TEST(BaseUnitLines, ProjectionDistanceAndPointsAtCoordinate) {
  const T3DCoordinate O{0, 0, 0}, X1{1, 0, 0};
  // Segment mode does not clamp to the nearest end. The parameter here is 5, outside 0 to 1, and P
  // comes back unchanged, so a caller cannot assume that the result lies on the line.
  ExpectNear(ProjectPointOnLine({5, 1, 0}, O, X1, true), {5, 1, 0}, 0.0);  // beyond the segment: P itself
  ExpectNear(ProjectPointOnLine({5, 1, 0}, O, X1, false), {5, 0, 0}, 0.0);
  ExpectNear(ProjectPointOnLine({0.25, 3, -2}, O, X1, true), {0.25, 0, 0}, 0.0);
  ExpectNear(ProjectPointOnLine({0, 3, -2}, O, X1, true), {0, 3, -2}, 0.0);  // at the end itself: P
  double T = -1;
  ExpectNear(ProjectPointOnLineParam({-3, 1, 1}, {1, 1, 1}, {3, 1, 1}, T, true), {-3, 1, 1}, 0.0);
  // T is measured in lengths of the segment from its first point: (-4 * 2) / (2 * 2) = -2. It is
  // reported unclamped even in segment mode.
  EXPECT_EQ(T, -2.0);
  // Coinciding ends give A (or P in segment mode) and T = 0, never a NaN.
  ExpectNear(ProjectPointOnLineParam({5, 5, 5}, {1, 2, 3}, {1, 2, 3}, T, false), {1, 2, 3}, 0.0);
  EXPECT_EQ(T, 0.0);
  ExpectNear(ProjectPointOnLine({5, 5, 5}, {1, 2, 3}, {1, 2, 3}, true), {5, 5, 5}, 0.0);

  EXPECT_NEAR(DistancePointToLine({7, 3, 4}, {-1, 0, 0}, {2, 0, 0}), 5.0, 1e-15);
  // Ends 1e-7 apart count as a single point. The distance is then sqrt(1 + 4 + 4) = 3, where a
  // line along z would give sqrt(5).
  EXPECT_NEAR(DistancePointToLine({1, 2, 2}, {0, 0, 0}, {0, 0, 1e-7}), 3.0, 1e-15);

  const TMavaLine L = LineFromPoints({1, 2, 3}, {3, 6, 4});
  // The direction is first point minus second and is not normalized, so a positive parameter leads
  // away from the second point.
  ExpectNear(L.Direction, {-2, -4, -1}, 0.0);
  ExpectNear(L.Point, {1, 2, 3}, 0.0);
  // The parameter is (5 - 1) / -2 = -2, and {1, 2, 3} - 2 * {-2, -4, -1} = {5, 10, 5}.
  ExpectNear(LinePointAtX(L, 5), {5, 10, 5}, 1e-15);
  ExpectNear(LinePointAtY(L, 0), {0, 0, 2.5}, 1e-15);
  ExpectNear(LinePointAtZ(L, 0), {-5, -10, 0}, 1e-15);
  // The braces list Direction before Point. This line has no single point at a given x or y; the
  // functions then return the origin, which a caller cannot tell from a real result.
  const TMavaLine Vertical{{0, 0, 1}, {1, 2, 3}};
  ExpectNear(LinePointAtX(Vertical, 5), {0, 0, 0}, 0.0);
  ExpectNear(LinePointAtY(Vertical, 5), {0, 0, 0}, 0.0);
  ExpectNear(LinePointAtZ(Vertical, 5), {1, 2, 5}, 0.0);
}

TEST(BaseUnitLines, ClosestPointOfSegments) {
  T3DCoordinate P{-7, -7, -7};
  // Crossing segments meet at (1, 0, 0).
  EXPECT_TRUE(ClosestPointOfSegments({0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, P));
  ExpectNear(P, {1, 0, 0}, 1e-15);
  // Skew segments passing 1 apart: still True, the point lies on the first.
  EXPECT_TRUE(ClosestPointOfSegments({0, 0, 0}, {4, 0, 0}, {3, -1, 1}, {3, 1, 1}, P));
  ExpectNear(P, {3, 0, 0}, 1e-15);
  // Set again because the successful calls above wrote to P. The check at the end then shows that
  // the False cases left it alone.
  P = {-7, -7, -7};
  // The nearest point lies beyond the end of the second segment.
  EXPECT_FALSE(ClosestPointOfSegments({0, 0, 0}, {4, 0, 0}, {3, 1, 1}, {3, 2, 1}, P));
  // ... or beyond the end of the first.
  EXPECT_FALSE(ClosestPointOfSegments({0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {3, 1, 0}, P));
  // Parallel and degenerate segments.
  EXPECT_FALSE(ClosestPointOfSegments({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, P));
  // The second segment is 5e-7 long and counts as degenerate, like the zero-length first one in
  // the next call.
  EXPECT_FALSE(ClosestPointOfSegments({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 5e-7}, P));
  EXPECT_FALSE(ClosestPointOfSegments({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, P));
  ExpectNear(P, {-7, -7, -7}, 0.0);
}

TEST(BaseUnitPlanes, ConstructionClassificationAndComparison) {
  const T3DPlane P = PlaneFromPointAndNormal({1, 2, 3}, {0, 0, 2});
  // The normal is stored as given, length 2 included, and D is minus its dot product with the
  // point: -(2 * 3) = -6.
  EXPECT_EQ(P.C, 2.0);
  EXPECT_EQ(P.D, -6.0);
  // This is the plain value A*x + B*y + C*z + D = 2 * 4 - 6 = 2, not divided by the length of the
  // normal. The geometric distance from z = 4 to z = 3 is 1, so results are true distances just
  // for unit normals.
  EXPECT_EQ(DistanceToPlane({5, 5, 4}, P), 2.0);
  EXPECT_EQ(PointPlaneDistance({5, 5, 4}, P), 2.0);

  // Counter-clockwise seen from +z: normal +z, through z = 2.
  const T3DPlane Q = PlanePoints({0, 0, 2}, {3, 0, 2}, {0, 5, 2});
  EXPECT_NEAR(Q.C, 1.0, 1e-15);
  EXPECT_NEAR(Q.D, -2.0, 1e-15);
  const T3DPlane Tilted = PlanePoints({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  // The plane is x + y + z = 1 divided by sqrt(3). PlanePoints returns a unit normal, unlike
  // PlaneFromPointAndNormal.
  const double H = 1 / std::sqrt(3.0);
  EXPECT_NEAR(Tilted.A, H, 1e-15);
  EXPECT_NEAR(Tilted.D, -H, 1e-15);
  const T3DPlane Collinear = PlanePoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
  EXPECT_EQ(Collinear.A, 0.0);
  EXPECT_EQ(Collinear.D, 0.0);
  EXPECT_FALSE(PlaneIsValid(Collinear));
  EXPECT_TRUE(PlaneIsValid(MakePlane(0, 2e-6, 0, 0)));
  // Three components of 1e-6 are too small, and the large D does not make up for them: validity
  // depends on the normal.
  EXPECT_FALSE(PlaneIsValid(MakePlane(1e-6, -1e-6, 1e-6, 5)));

  const T3DPlane Z = MakePlane(0, 0, 1, 0);
  // Side is 0 within the tolerance, the bound itself included, 1 on the side the normal points to
  // and 2 on the other.
  struct {
    double Z;
    std::uint8_t Side;
  } Sides[] = {{1e-5, 0}, {1.1e-5, 1}, {-1e-5, 0}, {-1.1e-5, 2}, {0, 0}, {3, 1}};
  for (const auto& S : Sides) EXPECT_EQ(ClassifyPointToPlane({9, -9, S.Z}, Z, 1e-5), S.Side) << S.Z;

  EXPECT_TRUE(PlanesEqual({0, 0, 1, -2}, {0, 0, -1, 2}));
  EXPECT_FALSE(PlanesEqual({0, 0, 1, -2}, {0, 0, 2, -4}));  // values, not planes, are compared
  EXPECT_TRUE(PlanesEqual({1, 0, 0, 1}, {1, 0, 0, 1 + 9e-6}));
  double Largest = 0;
  // The direct comparison differs by at most 2, in D; the flipped one differs by |-2 - 4| = 6.
  // After a False result Largest is therefore not the smaller of the two.
  EXPECT_FALSE(PlanesEqualTol({0, 0, 1, -2}, {0, 0, 2, -4}, 1e-5, Largest));
  EXPECT_EQ(Largest, 6.0);  // the flipped comparison is the last one made
  // The direct comparison succeeds, so Largest is its 0.5 and not the 4.5 that the flipped one
  // would give.
  EXPECT_TRUE(PlanesEqualTol({0, 0, 1, -2}, {0, 0, 1, -2.5}, 1, Largest));
  EXPECT_EQ(Largest, 0.5);
}

TEST(BaseUnitPlanes, ProjectionsAndMirrorImages) {
  const T3DPlane P = MakePlane(0, 2, 0, -4);  // y = 2, normal of length 2
  // The value at the point is 2 * 7 - 4 = 10. Divided by the squared length 4 and multiplied by
  // the normal {0, 2, 0}, it gives a step of 5, from y = 7 to 2. The mirror image takes the step
  // twice and ends at -3.
  ExpectNear(ProjectPointOnPlane({1, 7, 3}, P), {1, 2, 3});
  ExpectNear(MirrorPointInPlane({1, 7, 3}, P), {1, -3, 3});
  // Without a normal the projection is the origin. The mirror image, twice the projection minus
  // the point, then becomes the negated point.
  ExpectNear(ProjectPointOnPlane({1, 7, 3}, MakePlane(0, 0, 0, 5)), {0, 0, 0}, 0.0);
  ExpectNear(MirrorPointInPlane({1, 7, 3}, MakePlane(0, 0, 0, 5)), {-1, -7, -3}, 0.0);

  // Q = (X, 0, Z + Y*B/C), and Q lies in the plane through P parallel to the given one.
  const T3DPlane S = MakePlane(0.5, 1, 2, 9);
  const T3DCoordinate P1{1, 2, 3}, P2{-4, -1, 0.5};
  T3DCoordinate Q1, Q2;
  // The outputs come in reverse order, Q2 before Q1. For P1, z becomes 3 + 2 * 1 / 2 = 4; for P2
  // it becomes 0.5 - 1 * 1 / 2 = 0.
  ProjectToCentreplaneInPlane(P1, P2, S, Q2, Q1);
  ExpectNear(Q1, {1, 0, 4});
  ExpectNear(Q2, {-4, 0, 0});
  EXPECT_NEAR(DistanceToPlane(Q1, S), DistanceToPlane(P1, S), 1e-14);
  EXPECT_NEAR(DistanceToPlane(Q2, S), DistanceToPlane(P2, S), 1e-14);
}

TEST(BaseUnitPlanes, LineAndSegmentIntersections) {
  const T3DPlane Z1 = MakePlane(0, 0, 1, -1);
  ExpectNear(IntersectPlaneBetweenPoints({0, 0, 0}, {4, 4, 4}, Z1), {1, 1, 1});
  ExpectNear(IntersectPlaneBetweenPoints({5, 5, 5}, {6, 0, 5}, Z1), {0, 0, 0}, 0.0);  // same value
  // Values -1 and 3: a quarter of the way from P1 to P2.
  ExpectNear(IntersectPlaneBetweenPoints({0, 0, 0}, {8, 4, 4}, Z1), {2, 1, 1});
  // Not limited to the segment.
  ExpectNear(IntersectPlaneBetweenPoints({0, 0, 2}, {2, 0, 3}, Z1), {-2, 0, 1});

  // Recognizable values, to show that a False result leaves R unwritten.
  T3DCoordinate R{7, 8, 9};
  EXPECT_FALSE(IntersectRayWithPlane({{1, 1, 0}, {0, 0, 5}}, Z1, R));  // parallel
  ExpectNear(R, {7, 8, 9}, 0.0);
  EXPECT_FALSE(IntersectLineWithPlane({0, 0, 5}, {3, 4, 5}, Z1, R));
  ExpectNear(R, {7, 8, 9}, 0.0);
  // Not limited to the segment: z falls from 5 to 3 over its length, so z = 1 is reached at twice
  // that length, at x = 1 + 2 * 2 = 5.
  EXPECT_TRUE(IntersectLineWithPlane({1, 2, 5}, {3, 2, 3}, Z1, R));
  ExpectNear(R, {5, 2, 1});
  EXPECT_TRUE(IntersectRayWithPlane({{0, 0, -2}, {3, 3, 3}}, MakePlane(0, 0, 2, -2), R));
  ExpectNear(R, {3, 3, 1});
}

TEST(BaseUnitPlanes, TwoAndThreePlanes) {
  TMavaLine L = IntersectTwoPlanes({0, 0, 1, 0}, {1, 1, 0, 0});
  ExpectNear(L.Direction, {-1, 1, 0}, 0.0);
  ExpectNear(L.Point, {0, 0, 0}, 0.0);
  // Parallel planes give a zero line and no other signal, so callers must look at the direction
  // before using the point.
  L = IntersectTwoPlanes({0, 0, 1, -1}, {0, 0, 2, 5});
  ExpectNear(L.Direction, {0, 0, 0}, 0.0);
  ExpectNear(L.Point, {0, 0, 0}, 0.0);

  ExpectNear(IntersectThreePlanes({1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 1, -3}), {1, 2, 3});
  // The second plane is the first one doubled, which makes the determinant 0. The origin returned
  // looks the same as three planes that really meet there.
  ExpectNear(IntersectThreePlanes({1, 0, 0, -1}, {2, 0, 0, -2}, {0, 0, 1, -3}), {0, 0, 0}, 0.0);

  // Random planes: the line lies in both planes along n1 x n2, and the point
  // of three planes satisfies all three equations.
  Random Rnd;
  for (int I = 0; I < 500; ++I) {
    const T3DPlane P = Rnd.Plane(), Q = Rnd.Plane(), S = Rnd.Plane();
    L = IntersectTwoPlanes(P, Q);
    ExpectNear(L.Direction, Cross({P.A, P.B, P.C}, {Q.A, Q.B, Q.C}), 1e-12);
    const double Scale = VectorLength(L.Direction);
    // The direction's length shrinks with the angle between the planes. Nearly parallel pairs are
    // skipped, because dividing by such a small length magnifies rounding beyond the tolerance.
    if (Scale > 1e-3) {
      for (double T : {0.0, 1.0, -3.0}) {
        const T3DCoordinate X = AddPoints(L.Point, ScalePoint(T, L.Direction));
        EXPECT_NEAR(DistanceToPlane(X, P), 0.0, 1e-8 * (1 + Scale));
        EXPECT_NEAR(DistanceToPlane(X, Q), 0.0, 1e-8 * (1 + Scale));
      }
    }
    const double Det = Determinant3x3(P.A, P.B, P.C, Q.A, Q.B, Q.C, S.A, S.B, S.C);
    // The solution divides by Det, so small determinants are left out to keep the fixed tolerance
    // of 1e-9 fair.
    if (std::fabs(Det) > 1) {
      const T3DCoordinate X = IntersectThreePlanes(P, Q, S);
      EXPECT_NEAR(DistanceToPlane(X, P), 0.0, 1e-9);
      EXPECT_NEAR(DistanceToPlane(X, Q), 0.0, 1e-9);
      EXPECT_NEAR(DistanceToPlane(X, S), 0.0, 1e-9);
    }
  }
  // Each branch of the point's choice: direction mostly along x, y, z.
  for (const auto& [P, Q] : {std::pair<T3DPlane, T3DPlane>{{0, 1, 0.1, -2}, {0, 0.2, 1, 3}},
                            std::pair<T3DPlane, T3DPlane>{{1, 0, 0.1, -2}, {0.2, 0, 1, 3}},
                            std::pair<T3DPlane, T3DPlane>{{1, 0.1, 0, -2}, {0.2, 1, 0, 3}},
                            std::pair<T3DPlane, T3DPlane>{{1, -1, 0, -2}, {0, 0, 1, 3}}}) {
    // The directions are {0.98, 0, 0}, {0, -0.98, 0}, {0, 0, 0.98} and {-1, -1, 0}, the last being
    // a tie between x and y.
    L = IntersectTwoPlanes(P, Q);
    EXPECT_NEAR(DistanceToPlane(L.Point, P), 0.0, 1e-14);
    EXPECT_NEAR(DistanceToPlane(L.Point, Q), 0.0, 1e-14);
  }
}

TEST(BaseUnitRotations, AboutAxesAndThreeAngles) {
  // The axis rotations take a sine and a cosine, in that order, instead of an angle: 1, 0 is a
  // turn of 90 degrees.
  const double S = std::sin(0.3), C = std::cos(0.3);
  // Right-handed quarter turns.
  ExpectNear(RotatePointAboutX({0, 1, 0}, 1, 0), {0, 0, 1}, 0.0);
  ExpectNear(RotatePointAboutY({0, 0, 1}, 1, 0), {1, 0, 0}, 0.0);
  ExpectNear(RotatePointAboutZ({1, 0, 0}, 1, 0), {0, 1, 0}, 0.0);
  const T3DCoordinate P{1.5, -2, 0.7};
  ExpectNear(RotatePointAboutZ(P, S, C), Rodrigues(P, {0, 0, 1}, 0.3), 1e-15);

  // One angle alone turns the other way to RotatePointAboutX.
  ExpectNear(RotatePoint(P, S, C, 0, 1, 0, 1), RotatePointAboutX(P, -S, C), 1e-15);
  // Three angles: the inverse turns about z, then y, then x.
  const double A1 = 0.4, A2 = -1.1, A3 = 2.5;
  // Read from the inside out: z, y, x. A negated sine with the same cosine is the opposite angle,
  // as sin(-a) = -sin(a) and cos(-a) = cos(a).
  const T3DCoordinate Expected = RotatePointAboutX(
      RotatePointAboutY(RotatePointAboutZ(P, -std::sin(A3), std::cos(A3)), -std::sin(A2), std::cos(A2)),
      -std::sin(A1), std::cos(A1));
  ExpectNear(RotatePoint(P, std::sin(A1), std::cos(A1), std::sin(A2), std::cos(A2), std::sin(A3), std::cos(A3)),
             Expected, 1e-14);
  const T3DCoordinate Centre{10, 20, 30};
  // Moving by 10 to 30 units and back costs some digits, hence the wider tolerance.
  ExpectNear(RotatePointAboutCentre(AddPoints(P, Centre), Centre, std::sin(A1), std::cos(A1), std::sin(A2),
                                    std::cos(A2), std::sin(A3), std::cos(A3)),
             AddPoints(Expected, Centre), 1e-13);
}

TEST(BaseUnitRotations, AboutAnArbitraryAxis) {
  // This function takes its angle in degrees.
  ExpectNear(RotatePointAboutAxis({1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 90), {0, 1, 0}, 1e-15);
  // The axis direction is A - B: swapping the ends turns the other way.
  ExpectNear(RotatePointAboutAxis({1, 0, 0}, {0, 0, 0}, {0, 0, 1}, 90), {0, -1, 0}, 1e-15);
  // A zero axis: the point is only turned about z through A.
  ExpectNear(RotatePointAboutAxis({2, 1, 0}, {1, 1, 0}, {1, 1, 0}, 90), {1, 2, 0}, 1e-15);

  Random Rnd;
  // Directions along a coordinate axis have two zero components, where a length taken within a
  // coordinate plane can vanish. The last two are general and not of unit length.
  const T3DCoordinate Axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 2, 3}, {-3, 0.5, -2}};
  for (const T3DCoordinate& D : Axes)
    for (int I = 0; I < 20; ++I) {
      const T3DCoordinate A = Rnd.Point(), P = Rnd.Point();
      // Rnd() lies between -10 and 10, so the angles cover a full turn in both senses.
      const double Angle = Rnd() * 36;
      const T3DCoordinate B = SubtractPoints(A, D);  // so that A - B = D
      const T3DCoordinate Expected =
          AddPoints(A, Rodrigues(SubtractPoints(P, A), UnitVector(D), Angle * std::numbers::pi / 180));
      ExpectNear(RotatePointAboutAxis(P, A, B, Angle), Expected, 1e-12);
    }
}

TEST(BaseUnitRotations, ToDirectionAndCylinderRings) {
  ExpectNear(RotatePointToDirection({0, 0, 1}, {0, 0, 0}, {1, 0, 0}), {1, 0, 0}, 1e-15);
  // A zero direction leaves the point where it is. The next line shows the same for a point at the
  // centre, which no rotation about it can move.
  ExpectNear(RotatePointToDirection({3, 4, 5}, {1, 1, 1}, {0, 0, 0}), {3, 4, 5}, 0.0);
  ExpectNear(RotatePointToDirection({1, 2, 3}, {1, 2, 3}, {0, 5, 0}), {1, 2, 3}, 0.0);

  // A proper rotation (lengths kept, right-handed) carrying +z onto the direction.
  Random Rnd;
  for (int I = 0; I < 50; ++I) {
    const T3DCoordinate D = Rnd.Point(), C = Rnd.Point();
    // EX, EY and EZ are the images of the coordinate axes, with the centre taken off again. The
    // final cross product rules out a reflection, which would pass the length and angle checks.
    // How far x and y are twisted about D is left open.
    const T3DCoordinate EX = SubtractPoints(RotatePointToDirection(AddPoints(C, {1, 0, 0}), C, D), C);
    const T3DCoordinate EY = SubtractPoints(RotatePointToDirection(AddPoints(C, {0, 1, 0}), C, D), C);
    const T3DCoordinate EZ = SubtractPoints(RotatePointToDirection(AddPoints(C, {0, 0, 1}), C, D), C);
    ExpectNear(EZ, UnitVector(D), 1e-12);
    EXPECT_NEAR(VectorLength(EX), 1, 1e-12);
    EXPECT_NEAR(VectorLength(EY), 1, 1e-12);
    EXPECT_NEAR(DotProduct(EX, EY), 0, 1e-12);
    ExpectNear(Cross(EX, EY), EZ, 1e-12);
  }

  TMavaCoordinateArray R1, R2;
  const T3DCoordinate Centre{1, 2, 3}, End{1, 2, 8};  // axis along +z: no turn
  // The ring is closed, so five points make four steps of 90 degrees and the last point repeats
  // the first.
  MakeCylinderRings(Centre, End, 2, 5, R1, R2);
  ASSERT_EQ(R1.size(), 5u);
  ASSERT_EQ(R2.size(), 5u);
  ExpectNear(R1[0], {1, 4, 3}, 1e-15);  // starts on the +y side
  ExpectNear(R1[1], {-1, 2, 3}, 1e-15);  // and runs counter-clockwise seen from +z
  ExpectNear(R1[2], {1, 0, 3}, 1e-15);
  ExpectNear(R1[4], R1[0], 1e-15);
  ExpectNear(R2[1], {-1, 2, 8}, 1e-15);

  const T3DCoordinate E2{4, -2, 0};
  MakeCylinderRings(Centre, E2, 0.5, 13, R1, R2);
  const T3DCoordinate Axis = SubtractPoints(E2, Centre);
  // Points lie at the radius, in the plane through Centre perpendicular to the axis. Equal indexes
  // in the two rings belong together: they differ by the whole axis.
  for (std::size_t I = 0; I < R1.size(); ++I) {
    EXPECT_NEAR(Distance3D(R1[I], Centre), 0.5, 1e-12);
    EXPECT_NEAR(DotProduct(SubtractPoints(R1[I], Centre), Axis), 0, 1e-12);
    ExpectNear(SubtractPoints(R2[I], R1[I]), Axis, 1e-12);
  }
  // Counts below 2 do not divide by zero or allocate wildly.
  MakeCylinderRings(Centre, E2, 0.5, 1, R1, R2);
  EXPECT_EQ(R1.size(), 1u);
  EXPECT_FALSE(std::isnan(R1[0].X));
  // R1 still holds a point from the call before, so the empty result also shows that old contents
  // are dropped.
  MakeCylinderRings(Centre, E2, 0.5, -4, R1, R2);
  EXPECT_TRUE(R1.empty() && R2.empty());
}

TEST(BaseUnitPlanes, PlaneArraysAndFaceNormalMarker) {
  T3DPlanes Planes{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // Indexes outside 0 to 2 are ignored, so the length stays 3.
  DeletePlane(Planes, -1);
  DeletePlane(Planes, 3);
  EXPECT_EQ(PlaneArrayLength(Planes), 3);
  DeletePlane(Planes, 1);
  ASSERT_EQ(PlaneArrayLength(Planes), 2);
  // The z plane has moved down from index 2, so indexes kept from before a deletion no longer fit.
  EXPECT_EQ(Planes[1].C, 1.0);
  T3DPlanes Copy;
  CopyPlanes(Copy, Planes);
  // Changing the source after the copy shows that the two arrays do not share storage.
  Planes[0].D = 5;
  EXPECT_EQ(Copy[0].D, 0.0);
  ClearPlanes(Planes);
  EXPECT_EQ(PlaneArrayLength(Planes), 0);

  T3DCoordinate N{0, 0, 1};
  FlipFaceNormal(N);
  ExpectNear(N, {0, 0, -1}, 0.0);
  // After a reset, a flip must yield {10, 10, 10}. Its length is about 17.3, so it cannot be
  // mistaken for a unit normal.
  ResetFaceNormal(N);
  FlipFaceNormal(N);
  ExpectNear(N, {10, 10, 10}, 0.0);
}
