/*
 * Checks how boxes, triangles and polygons are cut by a plane a, b, c, d, where the sign of a*x +
 * b*y + c*z + d tells the side. Splitting sorts corners and edge cuts into a positive and a
 * negative polygon, while clipping keeps the part that is not positive. Results are compared
 * position by position, so the corner sequence is fixed too. The last test checks when a wave
 * counts as active.
 */
#include <gtest/gtest.h>

#include "foundation/MavaPlaneSections.h"
#include "foundation/MavaWaveInterface.h"

namespace {
T3DCoordinate P(double X, double Y, double Z) { return {X, Y, Z}; }
const T3DCoordinate A{0, 0, 0}, B{2, 0, 0}, C{0, 2, 0};

// Count comes separately because an array can be longer than the polygon it holds; entries past
// Count are not compared.
void ExpectPoints(const TMavaCoordinateArray& Actual, std::int32_t Count, const TMavaCoordinateArray& Expected) {
  ASSERT_EQ(Count, static_cast<std::int32_t>(Expected.size()));
  for (size_t i = 0; i < Expected.size(); ++i) {
    EXPECT_NEAR(Actual[i].X, Expected[i].X, 1e-12) << i;
    EXPECT_NEAR(Actual[i].Y, Expected[i].Y, 1e-12) << i;
    EXPECT_NEAR(Actual[i].Z, Expected[i].Z, 1e-12) << i;
  }
}
}  // namespace

TEST(PlaneSections, BoxTests) {
  TMavaCoordinateArray corners;
  BoxCorners(P(0, 0, 0), P(1, 2, 3), corners);
  ASSERT_EQ(corners.size(), 8u);
  EXPECT_EQ(corners[2].X, 1);
  EXPECT_EQ(corners[2].Y, 2);
  EXPECT_EQ(corners[7].Z, 3);
  EXPECT_EQ(corners[7].X, 0);

  const T3DPlane z0{0, 0, 1, 0};
  std::uint8_t code = 9;
  // The code is 0 in the plane, 1 on the positive side, 2 on the negative side and 3 for a
  // crossing, which alone returns true. Starting at 9 shows that 0 is really written.
  EXPECT_FALSE(ClassifyBoxToPlane(P(0, 0, 0), P(1, 1, 0), z0, code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ClassifyBoxToPlane(P(0, 0, -1), P(1, 1, 1), z0, code));
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(ClassifyBoxToPlane(P(0, 0, -1), P(1, 1, -2e-5), z0, code));
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(ClassifyBoxToPlane(P(0, 0, 1), P(1, 1, 2), z0, code));
  EXPECT_EQ(code, 1);
  // The range is taken from two corners, also for a normal with mixed signs.
  EXPECT_TRUE(ClassifyBoxToPlane(P(0, 0, 0), P(2, 2, 0), T3DPlane{1, -1, 0, 0}, code));

  // A gap of 0.5e-5 still counts as touching, one of 2e-5 does not.
  EXPECT_TRUE(BoxIntersectsPlane(P(0, 0, 0.5e-5), P(1, 1, 1), z0));
  EXPECT_TRUE(BoxIntersectsPlane(P(0, 0, -1), P(1, 1, -0.5e-5), z0));
  EXPECT_FALSE(BoxIntersectsPlane(P(0, 0, 2e-5), P(1, 1, 1), z0));
}

TEST(PlaneSections, SplitTriangleByValuesLists) {
  std::int32_t np = -1, nn = -1;
  TMavaCoordinateArray pos, neg;
  SplitTriangleByValues(A, B, C, -1, -2, -3, np, nn, pos, neg);
  EXPECT_EQ(np, 0);
  ExpectPoints(neg, nn, {A, B, C});
  // A triangle lying in the plane goes to the negative side only.
  SplitTriangleByValues(A, B, C, 0, 0, 0, np, nn, pos, neg);
  EXPECT_EQ(np, 0);
  EXPECT_EQ(nn, 3);
  SplitTriangleByValues(A, B, C, 1, 2, 3, np, nn, pos, neg);
  EXPECT_EQ(nn, 0);
  ExpectPoints(pos, np, {A, B, C});
  // Touching from the positive side: the touching corner also goes negative.
  SplitTriangleByValues(A, B, C, 0, 1, 1, np, nn, pos, neg);
  ExpectPoints(pos, np, {A, B, C});
  ExpectPoints(neg, nn, {A});
  // One corner alone on the negative side.
  SplitTriangleByValues(A, B, C, -1, 1, 1, np, nn, pos, neg);
  // The values place the cut: from -1 at A to 1 at B, zero lies halfway, at (1, 0, 0).
  const T3DCoordinate x12{1, 0, 0}, x31{0, 1, 0};
  ExpectPoints(neg, nn, {A, x12, x31});
  ExpectPoints(pos, np, {x12, B, C, x31});
  // Only the first np = 4 of these 6 entries belong to the polygon; a caller must go by the count,
  // not the size.
  EXPECT_EQ(pos.size(), 6u);
  // A corner on the plane goes to both sides.
  SplitTriangleByValues(A, B, C, -1, 0, 1, np, nn, pos, neg);
  ExpectPoints(neg, nn, {A, B, x31});
  ExpectPoints(pos, np, {B, C, x31});
}

TEST(PlaneSections, IntersectTriangleCarriesNormals) {
  const T3DPlane x1{1, 0, 0, -1};  // values -1, 1, -1
  const T3DCoordinate n1{0, 0, 1}, n2{0, 1, 0}, n3{1, 0, 0};
  std::int32_t np, nn;
  TMavaCoordinateArray pos, posN, neg, negN;
  IntersectTriangleWithPlane(A, B, C, n1, n2, n3, x1, np, nn, pos, posN, neg, negN);
  ExpectPoints(pos, np, {P(1, 0, 0), B, P(1, 1, 0)});
  // Normals are interpolated like the points and not brought back to length 1: halfway between n1
  // and n2 gives (0, 0.5, 0.5).
  ExpectPoints(posN, np, {P(0, 0.5, 0.5), n2, P(0.5, 0.5, 0)});
  EXPECT_EQ(nn, 4);
  EXPECT_EQ(neg.size(), 4u);  // arrays end with exactly the count of their side
  EXPECT_EQ(pos.size(), 3u);
  // Touching from the positive side counts as wholly positive here.
  IntersectTriangleWithPlane(A, B, C, n1, n2, n3, T3DPlane{1, 0, 0, 0}, np, nn, pos, posN, neg, negN);
  EXPECT_EQ(np, 3);
  EXPECT_EQ(nn, 0);
}

TEST(PlaneSections, OffsetTriangleEmitsPointsTakenBack) {
  // Test points raised by 1 in z; the plane z = 1 cuts them as z = 0 cuts the originals.
  const T3DCoordinate o{0, 0, 1}, n{0, 0, 1};
  const T3DCoordinate a{0, 0, 0}, b{2, 0, 2}, c{0, 2, -2};
  std::int32_t np, nn;
  TMavaCoordinateArray pos, posN, neg, negN;
  // The corners go in raised by their offset, and the resulting points have it subtracted again:
  // the cut found at (1, 1, 1) comes out as (1, 1, 0).
  IntersectOffsetTriangleWithPlane(AddPoints(a, o), AddPoints(b, o), AddPoints(c, o), o, o, o, n, n, n,
                                   T3DPlane{0, 0, 1, -1}, np, nn, pos, posN, neg, negN);
  ExpectPoints(pos, np, {a, b, P(1, 1, 0)});
  ExpectPoints(neg, nn, {a, P(1, 1, 0), c});
}

TEST(PlaneSections, ClipPolygonAndTriangles) {
  TMavaCoordinateArray square{P(0, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0)};
  ClipPolygonByPlane(T3DPlane{1, 0, 0, -1}, square);
  ExpectPoints(square, static_cast<std::int32_t>(square.size()), {P(0, 0, 0), P(1, 0, 0), P(1, 2, 0), P(0, 2, 0)});
  TMavaCoordinateArray above{P(0, 0, 1), P(1, 0, 1), P(0, 1, 1)};
  ClipPolygonByPlane(T3DPlane{0, 0, 1, 0}, above);
  EXPECT_TRUE(above.empty());

  TMavaCoordinateArray polygon;
  ClipTriangleByPlanes(A, B, C, {T3DPlane{1, 0, 0, -1}, T3DPlane{-1, 0, 0, 1.5}}, polygon);  // x <= 1 and x >= 1.5
  EXPECT_TRUE(polygon.empty());
  ClipTriangleByPlanes(A, B, C, {}, polygon);
  EXPECT_EQ(polygon.size(), 3u);
  ClipTriangleByPlanes(A, B, C, {T3DPlane{1, 0, 0, -1}, T3DPlane{0, 1, 0, -1}}, polygon);  // x <= 1, y <= 1
  // x <= 1 leaves A, (1, 0, 0), (1, 1, 0) and C. y <= 1 then replaces C by (0, 1, 0), while (1, 1,
  // 0) lies on that plane and stays.
  ExpectPoints(polygon, static_cast<std::int32_t>(polygon.size()), {P(0, 1, 0), A, P(1, 0, 0), P(1, 1, 0)});
}

TEST(PlaneSections, LowestPointToPlane) {
  T3DCoordinate r;
  std::int32_t index = 5;
  // With no points the index becomes -1 and the point is set to zero.
  LowestPointToPlaneEx(r, T3DPlane{0, 0, 1, 0}, {}, 0, index);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(r.X, 0.0);
  const TMavaCoordinateArray pts{P(0, 0, 3), P(1, 0, -1), P(2, 0, -1), P(3, 0, 0)};
  // Points 1 and 2 are equally low; the first one wins.
  LowestPointToPlaneEx(r, T3DPlane{0, 0, 1, 0}, pts, 4, index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(r.X, 1.0);
  // The count limits the search: with 1, the lower points further on are ignored.
  LowestPointToPlane(r, T3DPlane{0, 0, 1, 0}, pts, 1);
  EXPECT_EQ(r.Z, 3.0);
}

namespace {
// Lets the test set both state answers directly; the geometry overrides compute no wave.
class TFlagWave : public IMavaWaveSettings {
public:
  bool Valid = true, Attached = false;
  bool IsValid() const override { return Valid; }
  bool IsAttached() const override { return Attached; }
  void WaveBounds(const T3DCoordinate&, T3DCoordinate&, T3DCoordinate&) const override {}
  void TransformPoint(T3DCoordinate& R, const T3DCoordinate&, const T3DCoordinate&) const override { R = {}; }
  void WaveTransform(const T3DCoordinate&, T3DCoordinate&, T3DCoordinate&, T3DCoordinate&, T3DCoordinate& O1,
                     T3DCoordinate& O2, T3DCoordinate& O3) const override {
    O1 = O2 = O3 = {};
  }
};
}  // namespace

TEST(PlaneSections, WaveIsActiveOnlyWhenValidAndAttached) {
  EXPECT_FALSE(WaveIsActive(nullptr));
  TFlagWave wave;
  EXPECT_FALSE(WaveIsActive(&wave));  // switched on, but no calculation attached
  wave.Attached = true;
  EXPECT_TRUE(WaveIsActive(&wave));
  // Attached is still true here, so neither flag is enough alone.
  wave.Valid = false;
  EXPECT_FALSE(WaveIsActive(&wave));
}
