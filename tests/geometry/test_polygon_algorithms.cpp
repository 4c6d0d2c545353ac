// Area, centroid, convexity, trimming, ear clipping and tessellation of
// rings, checked against Shapely's results on random simple polygons and
// against closed-form cases.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "foundation/MavaPolygon2D.h"
#include "geometry/MavaPolygonAlgorithms.h"
#include "support/PolygonTable.h"
#include "support/TestFolders.h"

namespace {

// An orthonormal frame of a random plane in space: P = Origin + x*U + y*V.
struct TFrame {
  // U, V and N have length 1, stand at right angles to each other, and U x V = N. A ring that runs
  // counter-clockwise in x, y therefore runs counter-clockwise about N once mapped, and its
  // lengths and areas do not change, so the planar reference values hold in space.
  T3DCoordinate Origin, U, V, N;
  T3DCoordinate Map(const T2DCoordinate& Q) const {
    return {Origin.X + Q.X * U.X + Q.Y * V.X, Origin.Y + Q.X * U.Y + Q.Y * V.Y, Origin.Z + Q.X * U.Z + Q.Y * V.Z};
  }
  TMavaCoordinateArray Map(const TMava2DCoordinateArray& Ring) const {
    TMavaCoordinateArray R;
    for (const T2DCoordinate& Q : Ring) R.push_back(Map(Q));
    return R;
  }
};

T3DCoordinate Cross(const T3DCoordinate& A, const T3DCoordinate& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}

// Draws an origin and a direction from normal distributions, then builds the two in-plane axes
// from the direction with cross products.
TFrame RandomFrame(std::mt19937& Rng) {
  std::normal_distribution<double> G;
  TFrame F;
  F.Origin = {G(Rng) * 10, G(Rng) * 10, G(Rng) * 10};
  T3DCoordinate N = {G(Rng), G(Rng), G(Rng)};
  NormalizeVector(N);
  // The helper axis must not be nearly parallel to N, or the cross product below would be close to
  // zero and lose its digits. With |N.X| at 0.9 or more, |N.Y| is at most sqrt(1 - 0.81), about
  // 0.44, so the y axis is far enough away.
  T3DCoordinate A = std::fabs(N.X) < 0.9 ? T3DCoordinate{1, 0, 0} : T3DCoordinate{0, 1, 0};
  F.U = Cross(A, N);
  NormalizeVector(F.U);
  // N and U are perpendicular unit vectors, so their product already has length 1 and needs no
  // normalizing.
  F.V = Cross(N, F.U);
  F.N = N;
  return F;
}

// The file is read on the first call only. Later calls from any test share the same vector, which
// must stay unchanged.
const std::vector<TShapelyPolygon>& Table() {
  static const std::vector<TShapelyPolygon> Polygons =
      ReadShapelyPolygons(std::string(ORLAVO_TEST_DATA) + "/polygon_shapely.txt");
  return Polygons;
}

void ExpectPoint(const T3DCoordinate& A, const T3DCoordinate& B, double Tol, const std::string& What) {
  EXPECT_NEAR(A.X, B.X, Tol) << What;
  EXPECT_NEAR(A.Y, B.Y, Tol) << What;
  EXPECT_NEAR(A.Z, B.Z, Tol) << What;
}

// The tests below loop over the table and would pass without checking anything if it were empty,
// so its size is pinned here.
TEST(PolygonShapely, TableIsThere) { ASSERT_EQ(Table().size(), 135u); }

TEST(PolygonShapely, AreaCentroidConvexityAndContainment) {
  // A fixed seed repeats the same engine sequence on each run, so a failing polygon can be
  // reproduced by its index.
  std::mt19937 Rng(3);
  int Index = 0;
  for (const TShapelyPolygon& S : Table()) {
    const std::string Id = "polygon " + std::to_string(Index++);
    const TFrame F = RandomFrame(Rng);
    TMavaCoordinateArray Ring = F.Map(S.Outer);
    const T3DCoordinate Expected = F.Map(S.OuterCentroid);
    // The allowance grows with the area, because rounding does too: an area of 99 gets 1e-7, a
    // tiny one about 1e-9.
    const double Tol = 1e-9 * (1 + S.OuterArea);
    // The variants build on each other: as given, then reversed, then reversed with a closing
    // point. Area, centroid and convexity must be the same in all three, so the area may not turn
    // negative with the direction.
    for (int Variant = 0; Variant < 3; ++Variant) {
      if (Variant == 1) std::reverse(Ring.begin(), Ring.end());
      if (Variant == 2) Ring.push_back(Ring.front());  // a stored closing point
      double Area;
      T3DCoordinate Centroid;
      RingAreaAndCentroid(Ring, Area, Centroid);
      EXPECT_NEAR(Area, S.OuterArea, Tol) << Id << " variant " << Variant;
      ExpectPoint(Centroid, Expected, 1e-8, Id + " centroid");
      EXPECT_EQ(RingIsConvex(Ring), S.Convex) << Id << " variant " << Variant;
    }
    // Containment is a planar question, so it uses the original ring and not the mapped one, which
    // by now is reversed and closed.
    for (const TShapelyContainment& C : S.Points)
      EXPECT_EQ(PointInPolygon2D(C.P, S.Outer, static_cast<int>(S.Outer.size())), C.Inside)
          << Id << " at " << C.P.X << ", " << C.P.Y;
  }
}

TEST(PolygonShapely, TrimmingKeepsTheAreaBelowThePlane) {
  for (const TShapelyPolygon& S : Table()) {
    TMavaCoordinateArray Ring;
    for (const T2DCoordinate& Q : S.Outer) Ring.push_back({Q.X, Q.Y, 0.0});
    // This test passes closed rings only; the open form is checked in the PolygonTrim test.
    Ring.push_back(Ring.front());
    for (const TShapelyTrim& T : S.Trims) {
      TMavaCoordinateArray Kept;
      // The plane A*x + B*y + C = 0 has no z part, so it stands upright on the ring's plane z = 0
      // and meets it in a line. The side where the expression is negative is kept.
      const TTrimOutcome Outcome = TrimRingByPlane(Ring, {T.A, T.B, 0.0, T.C}, Kept);
      // Stays 0 when the outcome is neither Unchanged nor Cut. The expected area must then be
      // almost 0 as well.
      double Area = 0;
      T3DCoordinate Centroid;
      if (Outcome == TTrimOutcome::Unchanged)
        RingAreaAndCentroid(Ring, Area, Centroid);
      else if (Outcome == TTrimOutcome::Cut)
        RingAreaAndCentroid(Kept, Area, Centroid);
      // Rings within 1e-4 of the plane are kept or dropped whole: the
      // difference is a sliver of that width at most.
      EXPECT_NEAR(Area, T.Area, Outcome == TTrimOutcome::Cut ? 1e-9 * (1 + S.OuterArea) : 1e-3);
      if (Outcome == TTrimOutcome::Cut) {
        for (const T3DCoordinate& P : Kept) EXPECT_LE(T.A * P.X + T.B * P.Y + T.C, 1e-12);
        // A cut ring comes back closed, with its first point repeated at the end.
        EXPECT_LT(Distance3D(Kept.front(), Kept.back()), 1e-12);
      }
    }
  }
}

// Triangle areas and their area-weighted centre, taken in space.
void SumTriangles(const TMavaCoordinateArray& P, const TMavaPolygonTriangleArray& T, int Count, const T3DCoordinate& N,
                  double& Area, T3DCoordinate& Centre, int& Flipped) {
  // Callers pass uninitialized variables, so the sums start here.
  Area = 0;
  Centre = {};
  Flipped = 0;
  for (int I = 0; I < Count; ++I) {
    const T3DCoordinate &A = P.at(T[I].Index1), &B = P.at(T[I].Index2), &C = P.at(T[I].Index3);
    const T3DCoordinate X = Cross(SubtractPoints(B, A), SubtractPoints(C, A));
    // The cross product has twice the triangle's area as its length. Its product with N, which
    // must have length 1, gives the area a sign: positive when the corners run counter-clockwise
    // about N.
    const double Signed = 0.5 * DotProduct(X, N);
    // Triangles without area may come out a rounding error below zero; they are not counted as
    // flipped.
    if (Signed < -1e-12) ++Flipped;
    Area += Signed;
    Centre.X += Signed * (A.X + B.X + C.X) / 3;
    Centre.Y += Signed * (A.Y + B.Y + C.Y) / 3;
    Centre.Z += Signed * (A.Z + B.Z + C.Z) / 3;
  }
  // Without any area there is nothing to divide by, and Centre is left as the undivided sum.
  if (Area != 0) ScaleCoordinate(Centre, 1 / Area);
}

TEST(PolygonShapely, EarClippingWithHolesCoversTheFace) {
  std::mt19937 Rng(5);
  int Index = 0;
  for (const TShapelyPolygon& S : Table()) {
    const std::string Id = "polygon " + std::to_string(Index++);
    const TFrame F = RandomFrame(Rng);
    const TMavaCoordinateArray Outer = F.Map(S.Outer);
    std::vector<TMavaCoordinateArray> Holes3;
    // These spans own no points. They look into Holes3, which has to stay alive and keep its size
    // until the last Run.
    std::vector<std::span<const T3DCoordinate>> Holes;
    for (const TMava2DCoordinateArray& H : S.Holes) Holes3.push_back(F.Map(H));
    // Holes given in either direction are turned against the outer ring.
    for (std::size_t H = 0; H < Holes3.size(); ++H)
      if (H % 2) std::reverse(Holes3[H].begin(), Holes3[H].end());
    // Taken once Holes3 is complete, so that adding a further ring cannot disturb a span.
    for (const TMavaCoordinateArray& H : Holes3) Holes.push_back(H);

    // Every starting corner and both directions: the ears found differ each time.
    for (std::size_t Start = 0; Start < Outer.size(); ++Start) {
      for (int Reverse = 0; Reverse < 2; ++Reverse) {
        // Rotates the ring to begin at Start without changing its direction: with five corners and
        // Start = 2 the order is 2, 3, 4, 0, 1.
        TMavaCoordinateArray O(Outer.begin() + Start, Outer.end());
        O.insert(O.end(), Outer.begin(), Outer.begin() + Start);
        if (Reverse) std::reverse(O.begin(), O.end());
        const std::string Case = Id + " from " + std::to_string(Start) + (Reverse ? " reversed" : "");
        TRingTriangulation T;
        T.Outer = O;
        T.Holes = &Holes;
        T.Projection = PlaneTypeOfVector(F.N);
        ASSERT_TRUE(T.Run()) << Case;
        std::size_t Ring = O.size();
        // A hole is linked to the outer ring by a bridge. The walk enters at a new bridge point,
        // goes round the hole, and passes the hole's first point and the bridge point a second
        // time: its corners plus 3 entries.
        for (const TMavaCoordinateArray& H : Holes3) Ring += H.size() + 3;
        // A ring of n entries, repeats included, is cut into n - 2 triangles.
        EXPECT_EQ(T.TriangleCount, static_cast<int>(Ring) - 2) << Case;
        // Two of the three extra entries per hole are repeats of stored points, so only the hole's
        // corners and one bridge point are added to the list.
        EXPECT_EQ(T.TriangulationPoints.size(), Ring - 2 * Holes3.size()) << Case;
        double Area;
        T3DCoordinate Centre;
        int Flipped;
        // The triangles follow the direction of the outer ring. A reversed ring is measured
        // against the opposite normal, which makes its area positive again.
        SumTriangles(T.TriangulationPoints, T.Triangles, T.TriangleCount, Reverse ? ScalePoint(-1, F.N) : F.N, Area,
                     Centre, Flipped);
        // The area alone could hide an overlap that makes up for a gap; the flipped count and the
        // centre below narrow that down.
        ASSERT_NEAR(Area, S.FullArea, 1e-9 * (1 + S.FullArea)) << Case;
        EXPECT_EQ(Flipped, 0) << Case;
        ExpectPoint(Centre, F.Map(S.FullCentroid), 1e-8, Case + " centre of the triangles");
      }
    }
  }
}

// The triangles of a strip or fan record, in the orientation GLU announces.
void TessellatedArea(const TMavaOpenGLTessArray& R, int Count, const T3DCoordinate& N, double& Area, int& Flipped) {
  Area = 0;
  Flipped = 0;
  auto Add = [&](const T3DCoordinate& A, const T3DCoordinate& B, const T3DCoordinate& C) {
    const double S = 0.5 * DotProduct(Cross(SubtractPoints(B, A), SubtractPoints(C, A)), N);
    if (S < -1e-12) ++Flipped;
    Area += S;
  };
  for (int I = 0; I < Count; ++I) {
    const TMavaCoordinateArray& P = R[I].Points;
    // A failed ASSERT leaves only this function, not the calling test. The caller then goes on
    // with the area summed so far, and the failure stays recorded.
    ASSERT_EQ(static_cast<int>(P.size()), R[I].Count);
    // Separate triangles take three points each. A fan shares its first point. A strip shares the
    // last two, and its winding alternates, so odd steps swap them: points 0 to 4 give (0, 1, 2),
    // (2, 1, 3), (2, 3, 4).
    if (R[I].PrimitiveType == GL_TRIANGLES)
      for (int K = 0; K + 2 < R[I].Count; K += 3) Add(P[K], P[K + 1], P[K + 2]);
    else if (R[I].PrimitiveType == GL_TRIANGLE_FAN)
      for (int K = 2; K < R[I].Count; ++K) Add(P[0], P[K - 1], P[K]);
    else if (R[I].PrimitiveType == GL_TRIANGLE_STRIP)
      for (int K = 2; K < R[I].Count; ++K)
        K % 2 ? Add(P[K - 1], P[K - 2], P[K]) : Add(P[K - 2], P[K - 1], P[K]);
    else
      ADD_FAILURE() << "primitive " << R[I].PrimitiveType;
  }
}

TEST(PolygonShapely, TessellationFillsTheOuterRing) {
  std::mt19937 Rng(9);
  int Index = 0;
  for (const TShapelyPolygon& S : Table()) {
    const TFrame F = RandomFrame(Rng);
    TMavaCoordinateArray Ring = F.Map(S.Outer);
    Ring.push_back(Ring.front());
    TMavaOpenGLTessArray Records;
    std::int32_t Count = 0;
    // F.N is the normal about which the mapped ring was laid out, and the triangles are measured
    // against the same one below. Holes are not passed, so the expected area is that of the outer
    // ring alone.
    ASSERT_TRUE(TessellateRing(Ring, F.N, Records, Count)) << Index;
    double Area;
    int Flipped;
    TessellatedArea(Records, Count, F.N, Area, Flipped);
    EXPECT_NEAR(Area, S.OuterArea, 1e-9 * (1 + S.OuterArea)) << Index;
    EXPECT_EQ(Flipped, 0) << Index;
    ++Index;
  }
}

TEST(PolygonTessellation, SelfCrossingRingUsesCombineVertices) {
  // A bow tie: the tessellator must add the crossing point (2, 1) itself.
  const TMavaCoordinateArray Bow = {{0, 0, 0}, {4, 2, 0}, {4, 0, 0}, {0, 2, 0}};
  TMavaOpenGLTessArray Records;
  std::int32_t Count = 0;
  ASSERT_TRUE(TessellateRing(Bow, {0, 0, 1}, Records, Count));
  double Area = 0;
  // The crossing is not among the four input points, so finding it in the records proves that a
  // vertex was added.
  bool SawCrossing = false;
  for (int I = 0; I < Count; ++I)
    for (const T3DCoordinate& P : Records[I].Points) SawCrossing |= Distance3D(P, {2, 1, 0}) < 1e-12;
  // Needed for the call but not checked. The test leaves the orientation open and compares only
  // the size of the area: two triangles of base 2 and height 2. The ring's own signed area would
  // be 0, as its two halves turn opposite ways.
  int Flipped;
  TessellatedArea(Records, Count, {0, 0, 1}, Area, Flipped);
  EXPECT_TRUE(SawCrossing);
  EXPECT_NEAR(std::fabs(Area), 4.0, 1e-12);
  // Nothing to tessellate.
  EXPECT_FALSE(TessellateRing({}, {0, 0, 1}, Records, Count));
  // Count still held the first call's number of records, so a failed call has to reset it.
  EXPECT_EQ(Count, 0);
}

TEST(PolygonConvexity, OwnNormalDecidesInAnyPlane) {
  // An L in the plane x = y, which contains the direction (1, 1, 1).
  const TMava2DCoordinateArray L = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  // Maps (x, y) to (x, x, y), so the corner (2, 1) becomes (2, 2, 1). This stretches x by sqrt(2)
  // but leaves convex corners convex and reflex ones reflex.
  auto InDiagonalPlane = [](const TMava2DCoordinateArray& R) {
    TMavaCoordinateArray P;
    for (const T2DCoordinate& Q : R) P.push_back({Q.X, Q.X, Q.Y});
    return P;
  };
  EXPECT_FALSE(RingIsConvex(InDiagonalPlane(L)));
  EXPECT_TRUE(RingIsConvex(InDiagonalPlane({{0, 0}, {2, 0}, {2, 2}, {0, 2}})));
  // The only reflex corner is the first point, repeated at the end.
  TMavaCoordinateArray FromNotch = {{1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
  // The point before the first one is its own copy. The copy has to be skipped to see the turn
  // from (2, 1) over (1, 1) to (1, 2).
  EXPECT_FALSE(RingIsConvex(FromNotch));
  // Collinear points, no points, and a bow tie whose turns cancel out.
  EXPECT_TRUE(RingIsConvex(TMavaCoordinateArray{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}));
  EXPECT_TRUE(RingIsConvex(TMavaCoordinateArray{}));
  // The signed area is 0 here as it is for the collinear points, yet the answer must be different:
  // a zero sum alone does not make a ring convex.
  EXPECT_FALSE(RingIsConvex(TMavaCoordinateArray{{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}));
}

TEST(PolygonTrim, MixedSignNormalCutsAPolygonWhoseBoxCornersLieOnThePlane) {
  const TMavaCoordinateArray Square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  TMavaCoordinateArray Kept;
  // The kept side is x <= y. The box corners (0, 0) and (2, 2) both lie on the plane, so a look at
  // these two alone would find no crossing, although (2, 0) is above it and (0, 2) below.
  ASSERT_EQ(TrimRingByPlane(Square, {1, -1, 0, 0}, Kept), TTrimOutcome::Cut);
  double Area;
  T3DCoordinate C;
  RingAreaAndCentroid(Kept, Area, C);
  // What remains is the triangle (0, 0), (2, 2), (0, 2).
  EXPECT_DOUBLE_EQ(Area, 2.0);
  EXPECT_NEAR(C.X, 2.0 / 3, 1e-15);
  EXPECT_NEAR(C.Y, 4.0 / 3, 1e-15);
  // A ring stored without its closing point loses nothing on the closing edge.
  const TMavaCoordinateArray Open(Square.begin(), Square.end() - 1);
  // Keeps y >= 1, the upper half. The plane crosses the side x = 0, which in this ring exists only
  // as the step from the last point back to the first.
  ASSERT_EQ(TrimRingByPlane(Open, {0, -1, 0, 1}, Kept), TTrimOutcome::Cut);
  RingAreaAndCentroid(Kept, Area, C);
  EXPECT_DOUBLE_EQ(Area, 2.0);
}

// Triangles as (i, j, k) triples.
std::vector<std::array<std::uint32_t, 3>> Triples(const TRingTriangulation& T) {
  std::vector<std::array<std::uint32_t, 3>> R;
  // TriangleCount says how many entries are valid; the array's own size is not relied on.
  for (int I = 0; I < T.TriangleCount; ++I) R.push_back({T.Triangles[I].Index1, T.Triangles[I].Index2, T.Triangles[I].Index3});
  return R;
}

TEST(PolygonTriangulation, FansCentresAndEars) {
  using V = std::vector<std::array<std::uint32_t, 3>>;
  const TMavaCoordinateArray Square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  TRingTriangulation T;
  T.Outer = Square;
  ASSERT_TRUE(T.Run());
  // A convex ring is cut into a fan from corner 0, and no point is added.
  EXPECT_EQ(Triples(T), (V{{0, 1, 2}, {0, 2, 3}}));
  EXPECT_EQ(T.TriangulationPoints.size(), 4u);

  const TMavaCoordinateArray Straight = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  TRingTriangulation C;
  C.Outer = Straight;
  // Corner 1 lies on the line from 0 to 2, so a fan from corner 0 would contain a triangle without
  // area. A centre is allowed here; it is stored behind the five corners as index 5, and each side
  // gets one triangle.
  C.AllowCentre = true;
  ASSERT_TRUE(C.Run());
  EXPECT_TRUE(C.CentreUsed);
  EXPECT_EQ(Triples(C), (V{{5, 0, 1}, {5, 1, 2}, {5, 2, 3}, {5, 3, 4}, {5, 4, 0}}));
  // The same object runs again, so CentreUsed and the triangles of the first run must not carry
  // over.
  C.AllowCentre = false;
  ASSERT_TRUE(C.Run());
  EXPECT_FALSE(C.CentreUsed);
  // Without a centre the flat triangle (0, 1, 2) is kept, and the count is still 5 - 2.
  EXPECT_EQ(Triples(C), (V{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));

  const TMavaCoordinateArray L = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  TRingTriangulation E;
  E.Outer = L;
  ASSERT_TRUE(E.Run());
  // The notch at (1, 1) rules out a plain fan, but six corners still give four triangles.
  ASSERT_EQ(E.TriangleCount, 4);
  double Area;
  T3DCoordinate Centre;
  int Flipped;
  SumTriangles(E.TriangulationPoints, E.Triangles, E.TriangleCount, {0, 0, 1}, Area, Centre, Flipped);
  EXPECT_DOUBLE_EQ(Area, 3.0);
  EXPECT_EQ(Flipped, 0);
}

TEST(PolygonTriangulation, SquareWithAHoleBridgesFromTheNearestEdgePoint) {
  const TMavaCoordinateArray Outer = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  const TMavaCoordinateArray Hole = {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
  // T keeps a pointer to this vector, and the span points into Hole, so both have to outlive Run.
  const std::vector<std::span<const T3DCoordinate>> Holes = {Hole};
  TRingTriangulation T;
  T.Outer = Outer;
  T.Holes = &Holes;
  ASSERT_TRUE(T.Run());
  // Four outer corners, four hole corners and one bridge point, stored in that order.
  ASSERT_EQ(T.TriangulationPoints.size(), 9u);
  // The hole runs against the outer ring from (1, 3); the bridge point is (0, 3).
  ExpectPoint(T.TriangulationPoints[4], {1, 3, 0}, 0, "first hole point");
  ExpectPoint(T.TriangulationPoints[7], {1, 1, 0}, 0, "last hole point");
  ExpectPoint(T.TriangulationPoints[8], {0, 3, 0}, 1e-15, "bridge point");
  // The walk has 4 + 4 + 3 = 11 entries and so 9 triangles, which cover 16 - 4 = 12.
  EXPECT_EQ(T.TriangleCount, 9);
  double Area;
  T3DCoordinate Centre;
  int Flipped;
  SumTriangles(T.TriangulationPoints, T.Triangles, T.TriangleCount, {0, 0, 1}, Area, Centre, Flipped);
  EXPECT_DOUBLE_EQ(Area, 12.0);
  EXPECT_EQ(Flipped, 0);
}

TEST(PolygonTriangulation, DuplicatesAndDegenerateRings) {
  // A repeated vertex is dropped from the ring, and triangles without area
  // from the count; without removal both stay.
  const TMavaCoordinateArray Doubled = {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  for (const bool Remove : {false, true}) {
    TRingTriangulation T;
    T.Outer = Doubled;
    T.RemoveDuplicates = Remove;
    ASSERT_TRUE(T.Run());
    if (!Remove) {
      // Seven corners less two, with the triangles that have no area included.
      EXPECT_EQ(T.TriangleCount, 5);
    }
    double Area;
    T3DCoordinate Centre;
    int Flipped;
    SumTriangles(T.TriangulationPoints, T.Triangles, T.TriangleCount, {0, 0, 1}, Area, Centre, Flipped);
    EXPECT_DOUBLE_EQ(Area, 3.0);
    for (int I = 0; I < T.TriangleCount && Remove; ++I) {
      // Index 2 is the second copy of (2, 0, 0). Triangles must refer to the first copy, index 1,
      // while the other corners keep their original numbers.
      EXPECT_NE(T.Triangles[I].Index1, 2u);
      EXPECT_NE(T.Triangles[I].Index2, 2u);
      EXPECT_NE(T.Triangles[I].Index3, 2u);
      const TMavaPolygonTriangle& Tr = T.Triangles[I];
      EXPECT_FALSE(PointsNearlyCollinear(Doubled[Tr.Index1], Doubled[Tr.Index2], Doubled[Tr.Index3]));
    }
  }
  // Two points make no ring.
  const TMavaCoordinateArray Two = {{0, 0, 0}, {1, 0, 0}};
  TRingTriangulation D;
  D.Outer = Two;
  EXPECT_FALSE(D.Run());
}

TEST(PolygonTriangulation, LargeRingUsesWideIndices) {
  // 70,001 corners on a circle: indices beyond 65,535 must survive.
  TMavaCoordinateArray Circle;
  const int N = 70001;
  for (int I = 0; I < N; ++I) Circle.push_back({100 * std::cos(2 * M_PI * I / N), 100 * std::sin(2 * M_PI * I / N), 0});
  TRingTriangulation T;
  T.Outer = Circle;
  ASSERT_TRUE(T.Run());
  ASSERT_EQ(T.TriangleCount, N - 2);
  // The last triangle of the fan ends at corner 70,000. Stored in 16 bits it would wrap round to
  // 4,464.
  EXPECT_EQ(T.Triangles[N - 3].Index3, static_cast<std::uint32_t>(N - 1));
  double Area;
  T3DCoordinate Centre;
  int Flipped;
  SumTriangles(T.TriangulationPoints, T.Triangles, T.TriangleCount, {0, 0, 1}, Area, Centre, Flipped);
  // N equal triangles from the centre, each with two sides of length 100 and the angle 2 pi / N
  // between them.
  EXPECT_NEAR(Area, 0.5 * N * 100 * 100 * std::sin(2 * M_PI / N), 1e-6);
}

}  // namespace
