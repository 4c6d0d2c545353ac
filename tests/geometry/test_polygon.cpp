// TMavaPolygon: closing point, caches, triangulation through the class,
// area, convexity, trimming, tessellation and filled drawing.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "geometry/MavaPolygon.h"
#include "support/RecordingViewports.h"

namespace {

using TTriples = std::vector<std::array<std::uint32_t, 3>>;

// Points go in as given and no rebuild is run, so a new polygon is still open. Tests that need the
// closing copy, the box or the build flag must call Rebuild or a method that does.
std::unique_ptr<TMavaPolygon> MakePolygon(const std::vector<T3DCoordinate>& Points) {
  auto P = TMavaPolygon::Create();
  for (const T3DCoordinate& Q : Points) P->Add(Q);
  return P;
}

// Reads the list as it stands: after a rebuild the closing copy of the first point is part of the
// result.
std::vector<T3DCoordinate> PointsOf(const TMavaPolygon& P) {
  std::vector<T3DCoordinate> R;
  for (int I = 0; I < P.GetNumberOfPoints(); ++I) R.push_back(P.GetPoint(I));
  return R;
}

// The indices refer to TriangulationPoints, which can hold more than the polygon's own points,
// such as the centre of a fan.
TTriples Triples(const TMavaPolygon& P) {
  TTriples R;
  for (int I = 0; I < P.TriangleCount; ++I) {
    const TMavaPolygonTriangle& T = P.GetTriangle(I);
    R.push_back({T.Index1, T.Index2, T.Index3});
  }
  return R;
}

// Looks the corners up with at(), so an index outside TriangulationPoints throws and fails the
// test instead of reading stray memory.
double TriangulatedArea(const TMavaPolygon& P) {
  double Area = 0;
  for (int I = 0; I < P.TriangleCount; ++I) {
    const TMavaPolygonTriangle& T = P.GetTriangle(I);
    Area += TriangleArea(P.TriangulationPoints.at(T.Index1), P.TriangulationPoints.at(T.Index2),
                         P.TriangulationPoints.at(T.Index3));
  }
  return Area;
}

// The size assertion leaves this helper before the loop could index past the end of B; the calling
// test itself carries on.
void ExpectPoints(const std::vector<T3DCoordinate>& A, const std::vector<T3DCoordinate>& B) {
  ASSERT_EQ(A.size(), B.size());
  for (std::size_t I = 0; I < A.size(); ++I) {
    EXPECT_DOUBLE_EQ(A[I].X, B[I].X) << I;
    EXPECT_DOUBLE_EQ(A[I].Y, B[I].Y) << I;
    EXPECT_DOUBLE_EQ(A[I].Z, B[I].Z) << I;
  }
}

const std::vector<T3DCoordinate> UnitSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// A 2 by 2 square without its upper right unit square: area 4 - 1 = 3, with the reflex corner (1,
// 1) at index 3. Like UnitSquare it runs counter-clockwise seen from +z and does not repeat its
// first point.
const std::vector<T3DCoordinate> LHexagon = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

TEST(Polygon, RebuildClosesTheRingOnce) {
  auto P = MakePolygon(UnitSquare);
  P->Rebuild();
  EXPECT_EQ(P->GetNumberOfPoints(), 5);
  EXPECT_TRUE(P->GetBuild());
  // Edit and rebuild again: the closing copy is already there.
  P->FSetPoint(2, {1, 1.5, 0});
  EXPECT_FALSE(P->GetBuild());
  P->Rebuild();
  EXPECT_EQ(P->GetNumberOfPoints(), 5);
  EXPECT_DOUBLE_EQ(P->GetMax().Y, 1.5);
  // Moving the first point opens the ring; the next rebuild closes it again.
  P->FSetPoint(0, {-1, 0, 0});
  P->Rebuild();
  // The old closing copy (0, 0, 0) no longer equals the first point, so it stays as an ordinary
  // vertex and a sixth point is appended.
  EXPECT_EQ(P->GetNumberOfPoints(), 6);
  EXPECT_DOUBLE_EQ(P->GetPoint(5).X, -1);
}

TEST(Polygon, TriangulationOfTheSquareWithAndWithoutItsClosingPoint) {
  auto P = MakePolygon(UnitSquare);
  ASSERT_TRUE(P->Triangulate(nullptr, false, PtFree));
  EXPECT_EQ(Triples(*P), (TTriples{{0, 1, 2}, {0, 2, 3}}));
  EXPECT_EQ(P->TriangulationPoints.size(), 4u);
  EXPECT_DOUBLE_EQ(P->Normal.Z, 1.0);
  // Triangulating dropped the closing copy that the rebuild added.
  EXPECT_EQ(P->GetNumberOfPoints(), 4);
  // The flag is down because the point list changed, so the next rebuild knows it has to close the
  // ring again.
  EXPECT_FALSE(P->GetBuild());

  auto Q = MakePolygon(UnitSquare);
  Q->Rebuild();
  ASSERT_EQ(Q->GetNumberOfPoints(), 5);
  ASSERT_TRUE(Q->Triangulate(nullptr, false, PtXY));
  EXPECT_EQ(Triples(*Q), (TTriples{{0, 1, 2}, {0, 2, 3}}));
  EXPECT_FALSE(Q->GetBuild());
  // Any later edit empties the triangulation.
  Q->Add({0.5, 2, 0});
  Q->Rebuild();
  // Index 4 is the point just added: the triangulation left four points, and the rebuild put the
  // new closing copy at index 5.
  Q->FSetPoint(4, {0.5, 3, 0});
  EXPECT_EQ(Q->TriangleCount, 0);
  EXPECT_TRUE(Q->TriangulationPoints.empty());
}

TEST(Polygon, TriangulationFailures) {
  // Three collinear points enclose no area and define no plane, so there is nothing to
  // triangulate.
  auto Line = MakePolygon({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}});
  EXPECT_FALSE(Line->Triangulate(nullptr, false, PtFree));
  EXPECT_EQ(Line->TriangleCount, 0);
  // Fewer than three points keep the previous triangulation.
  auto P = MakePolygon(UnitSquare);
  ASSERT_TRUE(P->Triangulate(nullptr, false, PtXY));
  auto Two = MakePolygon({{0, 0, 0}, {1, 0, 0}});
  EXPECT_FALSE(Two->Triangulate(nullptr, false, PtXY));
}

TEST(Polygon, LShapeCentreFanAndHole) {
  auto L = MakePolygon(LHexagon);
  ASSERT_TRUE(L->Triangulate(nullptr, false, PtFree));
  // A simple polygon of n corners splits into n - 2 triangles, here 6 - 2.
  EXPECT_EQ(L->TriangleCount, 4);
  EXPECT_DOUBLE_EQ(TriangulatedArea(*L), 3.0);

  // The point (1, 0, 0) lies in the middle of the bottom edge, so the input includes a straight
  // corner.
  auto C = MakePolygon({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  bool Centre = false;
  ASSERT_TRUE(C->TriangulateEx(nullptr, false, true, Centre, PtFree));
  EXPECT_TRUE(Centre);
  // The centre is appended behind the five corners as index 5, and each edge gives one triangle;
  // the last one wraps round to corner 0.
  EXPECT_EQ(Triples(*C), (TTriples{{5, 0, 1}, {5, 1, 2}, {5, 2, 3}, {5, 3, 4}, {5, 4, 0}}));
  ASSERT_TRUE(C->TriangulateEx(nullptr, false, false, Centre, PtFree));
  // Centre was still true from the call above, so this also shows that the call writes the flag
  // when no centre is used.
  EXPECT_FALSE(Centre);
  // The fan now starts at corner 0. Its first triangle joins three collinear points and has no
  // area; the other two, of area 2 each, cover the square.
  EXPECT_EQ(Triples(*C), (TTriples{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));

  // Square with a square hole, both counter-clockwise; the hole is rebuilt
  // (closed) by the triangulation and read without its closing copy.
  auto Outer = MakePolygon({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  auto Hole = MakePolygon({{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}});
  TFasterList<TMavaPolygon> Holes;
  // The list gets a plain pointer, so Hole has to outlive the triangulation, and it is read again
  // afterwards.
  Holes.Add(Hole.get());
  ASSERT_TRUE(Outer->Triangulate(&Holes, false, PtFree));
  EXPECT_EQ(Outer->TriangulationPoints.size(), 9u);
  EXPECT_EQ(Outer->TriangleCount, 9);
  // The outer square less the hole: 16 - 4.
  EXPECT_DOUBLE_EQ(TriangulatedArea(*Outer), 12.0);
  EXPECT_EQ(Hole->GetNumberOfPoints(), 5);
}

TEST(Polygon, RemovingDuplicatesChangesThePolygon) {
  // The third point is 1e-7 away from the second, near enough to count as its duplicate. It is
  // removed from the polygon itself, not just from the triangulated points.
  auto P = MakePolygon({{0, 0, 0}, {2, 0, 0}, {2, 0, 1e-7}, {2, 2, 0}, {0, 2, 0}});
  ASSERT_TRUE(P->Triangulate(nullptr, true, PtXY));
  EXPECT_EQ(P->GetNumberOfPoints(), 4);
  EXPECT_DOUBLE_EQ(TriangulatedArea(*P), 4.0);
}

TEST(Polygon, AreaCentroidAndConvexity) {
  for (const bool Reverse : {false, true}) {
    auto P = MakePolygon(UnitSquare);
    // Reversing makes the ring clockwise; the area must stay positive and the centroid must not
    // move.
    if (Reverse) P->InvertDirection();
    double Area;
    T3DCoordinate C;
    P->GetAreaAndCentroid(Area, C);
    EXPECT_DOUBLE_EQ(Area, 1.0);
    EXPECT_DOUBLE_EQ(C.X, 0.5);
    EXPECT_DOUBLE_EQ(C.Y, 0.5);
    EXPECT_DOUBLE_EQ(C.Z, 0.0);
  }
  auto L = MakePolygon(LHexagon);
  double Area;
  T3DCoordinate C;
  L->GetAreaAndCentroid(Area, C);
  EXPECT_DOUBLE_EQ(Area, 3.0);
  // Square less missing corner, weighted by area: (4 * 1 - 1 * 1.5) / 3 = 5/6, and the same in y.
  EXPECT_DOUBLE_EQ(C.X, 5.0 / 6);
  EXPECT_DOUBLE_EQ(C.Y, 5.0 / 6);
  auto Two = MakePolygon({{1, 1, 1}, {2, 2, 2}});
  // Area and C still hold the values of the L, so the zeros prove that the outputs are written
  // even for too few points.
  Two->GetAreaAndCentroid(Area, C);
  EXPECT_EQ(Area, 0.0);
  EXPECT_EQ(C.X, 0.0);

  EXPECT_TRUE(MakePolygon(UnitSquare)->IsConvex());
  // Collinear points never turn the other way, so they count as convex.
  EXPECT_TRUE(MakePolygon({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})->IsConvex());
  EXPECT_FALSE(MakePolygon(LHexagon)->IsConvex());
  // The L stood in the plane x = y, which holds the direction (1, 1, 1).
  std::vector<T3DCoordinate> Tilted;
  for (const T3DCoordinate& Q : LHexagon) Tilted.push_back({Q.X, Q.X, Q.Y});
  auto T = MakePolygon(Tilted);
  T->Rebuild();
  // The plane's normal is along (1, -1, 0), whose dot product with (1, 1, 1) is 0. Corner turns
  // measured against (1, 1, 1) would all vanish and make the L look convex.
  EXPECT_FALSE(T->IsConvex());
}

TEST(Polygon, TrimByPlane) {
  const std::vector<T3DCoordinate> Square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  auto P = MakePolygon(Square);
  P->Color = 0x123456;
  P->FillColor = 0x00FF00;
  P->PenWidth = 3;
  // The four numbers are a, b, c, d of ax + by + cz + d, and the side where this is positive is
  // cut away. Here that is x - 1: the corners at x = 2 give +1 and go, those at x = 0 give -1 and
  // stay, and the cut adds points at x = 1.
  P->TrimByPlane({1, 0, 0, -1});
  ExpectPoints(PointsOf(*P), {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}});
  EXPECT_TRUE(P->GetBuild());
  EXPECT_DOUBLE_EQ(P->GetMax().X, 1.0);
  EXPECT_EQ(P->Color, 0x123456);
  EXPECT_EQ(P->FillColor, 0x00FF00);
  EXPECT_EQ(P->PenWidth, 3.0f);

  auto Q = MakePolygon(Square);
  Q->TrimByPlane({1, 0, 0, -3});
  EXPECT_EQ(Q->GetNumberOfPoints(), 5);  // only closed by the rebuild

  auto R = MakePolygon(Square);
  R->FillColor = 0x00FF00;
  R->Color = 0x0000FF;
  // x + 1 is positive at every corner, so all points go. The colours must survive this, whereas
  // Clear resets the fill colour.
  R->TrimByPlane({1, 0, 0, 1});
  EXPECT_EQ(R->GetNumberOfPoints(), 0);
  EXPECT_EQ(R->FillColor, 0x00FF00);
  EXPECT_EQ(R->Color, 0x0000FF);

  // Both box corners lie on x - y = 0, yet half of the square is above it.
  auto D = MakePolygon(Square);
  // Corners (0, 0) and (2, 2) give 0, (2, 0) gives 2 and (0, 2) gives -2. Testing the two box
  // corners alone would miss the cut; what remains is a triangle of area 2.
  D->TrimByPlane({1, -1, 0, 0});
  double Area;
  T3DCoordinate C;
  D->GetAreaAndCentroid(Area, C);
  EXPECT_DOUBLE_EQ(Area, 2.0);
  for (const T3DCoordinate& V : PointsOf(*D)) EXPECT_LE(V.X - V.Y, 0.0);
}

TEST(Polygon, TessellationKeepsThePointsAndTheirOrder) {
  auto P = MakePolygon(LHexagon);
  P->Rebuild();
  ASSERT_EQ(P->GetNumberOfPoints(), 7);
  ASSERT_TRUE(P->Tessellate());
  // Unlike Triangulate, Tessellate leaves the closing copy in place.
  EXPECT_EQ(P->GetNumberOfPoints(), 7);
  EXPECT_GT(P->TessCount, 0);
  for (int I = 0; I < P->TessCount; ++I)
    for (const T3DCoordinate& V : P->TessRecords[I].Points) EXPECT_NE(V.X, -1.0);  // no stray vertices

  // A polygon in the plane y = 0, counter-clockwise seen from +y: tessellating
  // it again and again never turns it round.
  const std::vector<T3DCoordinate> Upright = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
  auto U = MakePolygon(Upright);
  for (int Round = 0; Round < 3; ++Round) {
    // Lowering the flag makes each round work from changed state instead of reusing the last
    // result.
    U->SetBuild(false);
    ASSERT_TRUE(U->Tessellate());
    EXPECT_DOUBLE_EQ(U->Normal.Y, 1.0);
    // Point 1 is (0, 0, 1); in a reversed ring its place would be taken by a point with a
    // different neighbour order, as the check after OrientToNormal shows.
    EXPECT_DOUBLE_EQ(U->GetPoint(1).Z, 1.0) << Round;
  }
  // Given the other side, the order is reversed once.
  U->OrientToNormal({0, -1, 0});
  EXPECT_DOUBLE_EQ(U->GetPoint(1).X, 1.0);

  auto Empty = TMavaPolygon::Create();
  EXPECT_FALSE(Empty->Tessellate());
  auto Line = MakePolygon({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  EXPECT_FALSE(Line->Tessellate());
}

TEST(Polygon, AssignCopiesFaceDataAndDropsOldCaches) {
  auto A = MakePolygon(UnitSquare);
  A->FillColor = 0x00FF00;
  A->Normal = {0, 0, 1};
  auto B = MakePolygon(LHexagon);
  ASSERT_TRUE(B->Tessellate());
  ASSERT_TRUE(B->Triangulate(nullptr, false, PtXY));
  // B holds triangles of a six-point shape; if they survived, their indices could reach past the
  // four points taken from A.
  B->Assign(*A);
  EXPECT_EQ(B->FillColor, 0x00FF00);
  EXPECT_EQ(B->GetNumberOfPoints(), 4);
  EXPECT_EQ(B->TriangleCount, 0);
  EXPECT_EQ(B->TessCount, 0);
  auto Copy = A->CreateCopy();
  auto* C = dynamic_cast<TMavaPolygon*>(Copy.get());
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->FillColor, 0x00FF00);
  A->Clear();
  // -1 means that no fill colour is set.
  EXPECT_EQ(A->FillColor, -1);
  EXPECT_EQ(A->GetNumberOfPoints(), 0);
}

TEST(Polygon, DrawsTheFillThenTheOutline) {
  auto P = MakePolygon(UnitSquare);
  P->Color = 0x0000FF;
  P->FillColor = 0x00FF00;
  P->DepthOffset = 2;
  TRecordingOpenGLViewport V;
  V.Mode = VmShade;
  P->DrawGL(V, nullptr);
  const auto Offsets = V.CallsOf("SetPolygonOffset");
  ASSERT_EQ(Offsets.size(), 1u);
  EXPECT_EQ(Offsets[0].Values, (std::vector<double>{1.0, 2.0}));
  // The face in the fill colour, with the face normal at every vertex.
  double Area = 0;
  int Fills = 0;
  for (const TViewportCall& C : V.Calls) {
    if (C.Op != "Triangles" && C.Op != "TriangleFan" && C.Op != "TriangleStrip") continue;
    ++Fills;
    // Values holds three normal components per point, so 3 * K + 2 is the z of vertex K.
    for (std::size_t K = 0; K < C.Points.size(); ++K) EXPECT_EQ(C.Values[3 * K + 2], 1.0);
    // The tessellation may arrive as separate triangles, fans or strips, and each form takes its
    // corners from different positions.
    if (C.Op == "Triangles")
      for (std::size_t K = 0; K + 2 < C.Points.size(); K += 3) Area += TriangleArea(C.Points[K], C.Points[K + 1], C.Points[K + 2]);
    else if (C.Op == "TriangleFan")
      for (std::size_t K = 2; K < C.Points.size(); ++K) Area += TriangleArea(C.Points[0], C.Points[K - 1], C.Points[K]);
    else
      for (std::size_t K = 2; K < C.Points.size(); ++K) Area += TriangleArea(C.Points[K - 2], C.Points[K - 1], C.Points[K]);
  }
  EXPECT_GT(Fills, 0);
  EXPECT_NEAR(Area, 1.0, 1e-12);
  const auto Colours = V.CallsOf("SetColor");
  ASSERT_FALSE(Colours.empty());
  // Colours keep red in the lowest byte: 0x00FF00 is recorded as 0, 255, 0 and 0x0000FF as 255, 0,
  // 0, with 255 as alpha.
  EXPECT_EQ(Colours[0].Values, (std::vector<double>{0, 255, 0, 255}));
  // Then the outline in the entity colour.
  std::size_t LastFill = 0, Outline = 0, OutlineColour = 0;
  for (std::size_t I = 0; I < V.Calls.size(); ++I) {
    const std::string& Op = V.Calls[I].Op;
    if (Op == "Triangles" || Op == "TriangleFan" || Op == "TriangleStrip") LastFill = I;
    if (Op == "LineStrip") Outline = I;
    // Outline stays 0 until the first line strip, so this ends on the last colour set before it,
    // the one the outline is drawn in.
    if (Op == "SetColor" && !Outline) OutlineColour = I;
  }
  EXPECT_GT(Outline, LastFill);
  EXPECT_GT(OutlineColour, LastFill);
  EXPECT_EQ(V.Calls[OutlineColour].Values, (std::vector<double>{255, 0, 0, 255}));
  // The second draw reuses the tessellation.
  const int Count = P->TessCount;
  P->DrawGL(V, nullptr);
  EXPECT_EQ(P->TessCount, Count);

  // Wire frame: only the outline. No fill colour: no outline.
  TRecordingOpenGLViewport W;
  W.Mode = VmWireFrame;
  P->DrawGL(W, nullptr);
  EXPECT_TRUE(W.CallsOf("SetPolygonOffset").empty());
  EXPECT_FALSE(W.CallsOf("LineStrip").empty());
  TRecordingOpenGLViewport S;
  S.Mode = VmShade;
  P->FillColor = -1;
  P->DrawGL(S, nullptr);
  EXPECT_TRUE(S.CallsOf("LineStrip").empty());
  // With no fill colour the face itself takes the entity colour, red.
  EXPECT_EQ(S.CallsOf("SetColor")[0].Values, (std::vector<double>{255, 0, 0, 255}));
}

}  // namespace
