// Surface-level edits of the control net: connecting points, extruding
// boundary edges, inserting a plane, selection-wide operations
// and the intersection of two layers. After every edit the net must be
// sound; an edit with nothing to do must leave the net as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "support/HullEditSupport.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

using TPoint = TMavaSubdivisionControlPoint;
using TEdge = TMavaSubdivisionControlEdge;
using TFace = TMavaSubdivisionControlFace;

std::unique_ptr<TMavaSubdivisionSurface> NewSurface() { return TMavaSubdivisionSurface::Create(); }

#define EXPECT_SOUND(S) EXPECT_EQ(EditProblems(S), "")
#define ASSERT_SOUND(S) ASSERT_EQ(EditProblems(S), "")

TPoint* PointAt(const TMavaSubdivisionSurface& S, double X, double Y, double Z) {
  for (TPoint* p : S.ControlPoints)
    if (Distance3D(p->Coordinate, T3DCoordinate{X, Y, Z}) < 1e-9) return p;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- filling a loop

TEST(HullEditTriangulate, AConcaveLoopIsFilledWithTriangles) {
  // An L of three unit squares, tilted out of every coordinate plane
  // (z = 0.5 x + 0.25 y), filled in its own plane: four triangles covering
  // the area 3 * |(-0.5, -0.25, 1)| without overlap, all facing like the loop.
  auto s = NewSurface();
  const double xy[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  std::vector<TPoint*> loop;
  for (const auto& c : xy)
    loop.push_back(s->AddControlPoint(T3DCoordinate{c[0], c[1], 0.5 * c[0] + 0.25 * c[1]}, false));
  TMavaSubdivisionLayer* layer = s->AddNewLayer();
  s->AddTriangulatedFaces(loop, true, PtFree);
  EXPECT_SOUND(*s);
  ASSERT_EQ(s->NumberOfControlFaces(), 4);
  EXPECT_EQ(layer->Items.Count(), 4);
  double area = 0.0;
  const T3DCoordinate up{-0.5, -0.25, 1.0};
  for (TFace* f : s->ControlFaces) {
    ASSERT_EQ(f->NumberOfPoints(), 3);
    area += f->Area();
    EXPECT_GT(DotProduct(f->AverageNormal(), up), 0.0);
  }
  EXPECT_NEAR(area, 3.0 * VectorLength(up), 1e-12);
  for (std::size_t i = 0; i < loop.size(); ++i) {
    TEdge* e = s->ControlEdgeExists(loop[i], loop[(i + 1) % loop.size()]);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->Crease);
    EXPECT_EQ(e->NumberOfFaces(), 1);
  }

  // Points on one line make no face.
  auto line = NewSurface();
  std::vector<TPoint*> straight;
  for (int i = 0; i < 4; ++i) straight.push_back(line->AddControlPoint(T3DCoordinate{(double)i, 0, 0}, false));
  line->AddTriangulatedFaces(straight, true, PtFree);
  EXPECT_EQ(line->NumberOfControlFaces(), 0);
  EXPECT_EQ(line->NumberOfControlEdges(), 0);
}

// ---------------------------------------------------------------- connecting points

TEST(HullEditConnect, SelectedPointsAreJoinedAcrossTheirFaces) {
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 2, 1);
  s->SetBoundaryCreases(1, 1);
  int surfaceEvents = 0;
  s->OnSelectItem = [&](void* sender) { surfaceEvents += sender == s.get(); };
  // In selection order: (0, 0), (1, 1), (2, 0): two diagonals, one per quad.
  p[0]->SetSelected(true);
  p[4]->SetSelected(true);
  p[2]->SetSelected(true);
  s->ConnectSelectedPoints(true);
  EXPECT_SOUND(*s);
  EXPECT_EQ(surfaceEvents, 1);
  EXPECT_EQ(s->NumberOfControlFaces(), 4);
  EXPECT_EQ(s->NumberOfSelectedControlPoints(), 0);
  ASSERT_EQ(s->NumberOfSelectedControlEdges(), 2);
  for (TEdge* e : s->SelectedControlEdges) EXPECT_FALSE(e->Crease);
  EXPECT_NE(s->ControlEdgeExists(p[0], p[4]), nullptr);
  EXPECT_NE(s->ControlEdgeExists(p[4], p[2]), nullptr);

  // Points without a common face, or joined already, make nothing.
  const std::string before = NetSnapshot(*s);
  TFasterList<TMavaSubdivisionControlPoint> pair;
  pair.Add(p[0]);
  pair.Add(p[5]);
  pair.Add(p[4]);
  EXPECT_EQ(s->ConnectPoints(pair, false, true, true, true, nullptr), 0);
  EXPECT_EQ(NetSnapshot(*s), before);
}

// ---------------------------------------------------------------- extrusion

TEST(HullEditExtrude, BoundaryEdgesOfAFlatPatchGetOneQuadEach) {
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 2, 2);
  s->SetBoundaryCreases(1, 1);
  TMavaSubdivisionLayer* layer = s->AddNewLayer();
  int surfaceEvents = 0, otherEvents = 0;
  s->OnSelectItem = [&](void* sender) { (sender == s.get() ? surfaceEvents : otherEvents)++; };

  TFasterList<TMavaSubdivisionControlEdge> edges;
  const std::string before = NetSnapshot(*s);
  s->ExtrudeEdges(edges, T3DCoordinate{0, 0, -1});
  EXPECT_EQ(NetSnapshot(*s), before);
  EXPECT_EQ(surfaceEvents, 0);

  edges.Add(s->ControlEdgeExists(p[0], p[1]));
  edges.Add(s->ControlEdgeExists(p[1], p[2]));
  s->ExtrudeEdges(edges, T3DCoordinate{0, 0, -1});
  EXPECT_SOUND(*s);
  EXPECT_EQ(surfaceEvents, 1);
  EXPECT_EQ(otherEvents, 0);
  EXPECT_EQ(s->NumberOfControlFaces(), 6);
  EXPECT_EQ(s->NumberOfControlPoints(), 12);
  EXPECT_EQ(layer->Items.Count(), 2);
  // The list now holds the new outer edges, one face each.
  ASSERT_EQ(edges.Count(), 2);
  for (TEdge* e : edges) {
    EXPECT_EQ(e->NumberOfFaces(), 1);
    EXPECT_TRUE(e->Crease);
    EXPECT_EQ(e->StartPoint->Coordinate.Z, -1.0);
    EXPECT_EQ(e->EndPoint->Coordinate.Z, -1.0);
  }
  // The extruded edges lie between two faces now and stay creases.
  EXPECT_TRUE(s->ControlEdgeExists(p[0], p[1])->Crease);
  EXPECT_EQ(s->ControlEdgeExists(p[0], p[1])->NumberOfFaces(), 2);
  // New points with one face are corners.
  EXPECT_EQ(PointAt(*s, 0, 0, -1)->VertexType, SvCorner);
  EXPECT_EQ(PointAt(*s, 2, 0, -1)->VertexType, SvCorner);

  // The returned edges extrude again.
  s->ExtrudeEdges(edges, T3DCoordinate{0, 0, -1});
  EXPECT_SOUND(*s);
  EXPECT_EQ(s->NumberOfControlFaces(), 8);
  EXPECT_NE(PointAt(*s, 1, 0, -2), nullptr);
}

namespace {

// A wall of two quads in the plane y = Y from z = 0 to z = 1; its top edges
// are extruded towards the centre plane.
struct TWall {
  std::unique_ptr<TMavaSubdivisionSurface> S = NewSurface();
  std::vector<TPoint*> P;
  explicit TWall(double Y) {
    for (int j = 0; j <= 1; ++j)
      for (int i = 0; i <= 2; ++i) P.push_back(S->AddControlPoint(T3DCoordinate{(double)i, Y, (double)j}, false));
    S->AddControlFaceFromPoints({P[0], P[1], P[4], P[3]}, true, nullptr);
    S->AddControlFaceFromPoints({P[1], P[2], P[5], P[4]}, true, nullptr);
    S->SetBoundaryCreases(1, 1);
  }
  void Extrude(int Rows, double Percentage) {
    TFasterList<TMavaSubdivisionControlEdge> edges;
    edges.Add(S->ControlEdgeExists(P[3], P[4]));
    edges.Add(S->ControlEdgeExists(P[4], P[5]));
    S->ExtrudeEdgesCurved(edges, Rows, Percentage);
    EXPECT_EQ(edges.Count(), 0);
  }
  // The row of points made above P[4] (x = 1), in order of creation.
  std::vector<T3DCoordinate> Row() const {
    std::vector<T3DCoordinate> row;
    for (int i = 6; i < S->NumberOfControlPoints(); ++i) {
      const T3DCoordinate c = S->GetControlPoint(i)->Coordinate;
      if (c.X == 1.0) row.push_back(c);
    }
    return row;
  }
};

}  // namespace

TEST(HullEditExtrude, CurvedExtrusionWithoutPercentageRunsStraightToTheCentrePlane) {
  TWall w(1.0);
  w.Extrude(3, 0.0);
  EXPECT_SOUND(*w.S);
  EXPECT_EQ(w.S->NumberOfControlFaces(), 2 + 2 * 3);
  const auto row = w.Row();
  ASSERT_EQ(row.size(), 3u);
  const double expected[] = {2.0 / 3.0, 1.0 / 3.0, 0.0};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(row[k].Y, expected[k], 1e-12);
    EXPECT_EQ(row[k].Z, 1.0);
  }
  // The extruded edges are creases between the wall and the new faces.
  EXPECT_TRUE(w.S->ControlEdgeExists(w.P[3], w.P[4])->Crease);
  EXPECT_EQ(w.S->ControlEdgeExists(w.P[3], w.P[4])->NumberOfFaces(), 2);
}

TEST(HullEditExtrude, CurvedExtrusionFollowsAnArcAndKeepsTheSide) {
  // With 10 %, the rows from the edge at half-breadth 1, height 1, lie on the
  // circle that passes through it and meets the centre plane horizontally at
  // height 1.1: radius R with 1 + (R - 0.1)^2 = R^2, R = 5.05, centre height
  // 1.1 - R; the rows divide the arc in equal angles. A port-side wall
  // (y = -1) gives the mirror image.
  const double r = 5.05, zc = 1.1 - r;
  std::vector<T3DCoordinate> starboard;
  for (double y : {1.0, -1.0}) {
    SCOPED_TRACE(y > 0 ? "starboard" : "port");
    TWall w(y);
    w.Extrude(3, 10.0);
    EXPECT_SOUND(*w.S);
    const auto row = w.Row();
    ASSERT_EQ(row.size(), 3u);
    double previous = std::atan2(1.0 - zc, 1.0);
    const double step = (std::numbers::pi / 2 - previous) / 3.0;
    for (const T3DCoordinate& c : row) {
      EXPECT_NEAR(std::hypot(c.Y, c.Z - zc), r, 1e-9);
      EXPECT_GE(c.Y * y, -1e-12);  // never on the other side
      EXPECT_LE(std::fabs(c.Y), 1.0);
      const double angle = std::atan2(c.Z - zc, std::fabs(c.Y));
      EXPECT_NEAR(angle - previous, step, 1e-9);
      previous = angle;
    }
    EXPECT_EQ(row.back().Y, 0.0);
    EXPECT_NEAR(row.back().Z, 1.1, 1e-12);
    // The new open edge along the centre plane refines into it exactly.
    w.S->SetSubdivisionLevel(3);
    w.S->Rebuild();
    int onCentrePlane = 0;
    for (const TMavaSubdivisionEdge* e : w.S->Edges)
      if (e->NumberOfFaces() == 1 && std::fabs(e->StartPoint->Coordinate.Y) < 1e-3 &&
          std::fabs(e->EndPoint->Coordinate.Y) < 1e-3) {
        EXPECT_EQ(e->StartPoint->Coordinate.Y, 0.0);
        EXPECT_EQ(e->EndPoint->Coordinate.Y, 0.0);
        ++onCentrePlane;
      }
    EXPECT_EQ(onCentrePlane, 2 * 8);
    if (y > 0) {
      starboard = row;
      for (const T3DCoordinate& c : row) EXPECT_GE(c.Y, 0.0);
    } else {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(row[k].Y, -starboard[k].Y);
        EXPECT_EQ(row[k].Z, starboard[k].Z);
      }
    }
  }
}

TEST(HullEditExtrude, CurvedExtrusionReusesPointsOnTheCentrePlane) {
  // A quad whose top edge runs from the centre plane (0, 0, 1) out to
  // (1, 1, 1): the centre-plane end is its own row, so the new faces are
  // triangles fanning from it.
  auto s = NewSurface();
  TFace* f = AddFaceAt(*s, {{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0, 1}});
  s->SetBoundaryCreases(1, 1);
  TFasterList<TMavaSubdivisionControlEdge> edges;
  edges.Add(s->ControlEdgeExists(static_cast<TPoint*>(f->Points()[2]), static_cast<TPoint*>(f->Points()[3])));
  s->ExtrudeEdgesCurved(edges, 2, 0.0);
  EXPECT_SOUND(*s);
  EXPECT_EQ(s->NumberOfControlPoints(), 6);
  ASSERT_EQ(s->NumberOfControlFaces(), 3);
  EXPECT_EQ(s->GetControlFace(1)->NumberOfPoints(), 3);
  EXPECT_EQ(s->GetControlFace(2)->NumberOfPoints(), 3);
  EXPECT_NE(PointAt(*s, 1, 0.5, 1), nullptr);
  EXPECT_NE(PointAt(*s, 1, 0, 1), nullptr);
}

// ---------------------------------------------------------------- inserting a plane

TEST(HullEditInsertPlane, PointsWhereThePlaneCrossesJoinedByEdgesAndACurve) {
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 2, 2);
  s->SetBoundaryCreases(1, 1);
  // The plane y = 0.5 crosses the three edges from y = 0 to y = 1.
  s->InsertPlane(T3DPlane{0, 1, 0, -0.5}, true, true);
  EXPECT_SOUND(*s);
  EXPECT_EQ(s->NumberOfControlPoints(), 12);
  EXPECT_EQ(s->NumberOfControlFaces(), 6);
  ASSERT_EQ(s->NumberOfControlCurves(), 1);
  TMavaSubdivisionControlCurve* curve = s->GetControlCurve(0);
  ASSERT_EQ(curve->NumberOfControlPoints(), 3);
  const double x0 = curve->GetControlPoint(0)->Coordinate.X;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(curve->GetControlPoint(i)->Coordinate.Y, 0.5);
    EXPECT_EQ(std::fabs(curve->GetControlPoint(i)->Coordinate.X - x0), (double)i);
  }
  EXPECT_EQ(s->NumberOfSelectedControlEdges(), 2);
  // The boundary points the plane crossed next to stayed put.
  EXPECT_EQ(p[0]->Coordinate.Y, 0.0);

  // A plane through existing points splits nothing there.
  const std::string before = NetSnapshot(*s);
  s->InsertPlane(T3DPlane{1, 0, 0, -1}, false, true);
  EXPECT_EQ(NetSnapshot(*s), before);
}

TEST(HullEditInsertPlane, TheLineRunsThroughControlPointsOnThePlane) {
  // The plane x + 2y = 2 passes through the control points (0, 1) and
  // (2, 0) and crosses the edge x = 1 at (1, 0.5): the new line joins all
  // three, splitting both faces it passes through, with one curve along it.
  auto s = NewSurface();
  auto g = AddQuadGrid(*s, 4, 2);
  s->SetBoundaryCreases(1, 1);
  const T3DPlane plane{1.0 / std::sqrt(5.0), 2.0 / std::sqrt(5.0), 0, -2.0 / std::sqrt(5.0)};
  s->InsertPlane(plane, true, true);
  EXPECT_SOUND(*s);
  TPoint* middle = PointAt(*s, 1, 0.5, 0);
  ASSERT_NE(middle, nullptr);
  EXPECT_NE(s->ControlEdgeExists(g[1 * 5 + 0], middle), nullptr);
  EXPECT_NE(s->ControlEdgeExists(middle, g[0 * 5 + 2]), nullptr);
  EXPECT_EQ(s->NumberOfControlFaces(), 8 + 2);
  ASSERT_EQ(s->NumberOfControlCurves(), 1);
  EXPECT_EQ(s->GetControlCurve(0)->NumberOfControlPoints(), 3);
  // The points already on the plane stay where they are.
  EXPECT_EQ(g[1 * 5 + 0]->Coordinate.X, 0.0);
  EXPECT_EQ(g[0 * 5 + 2]->Coordinate.Y, 0.0);
}

TEST(HullEditInsertPlane, CurvesOfBranchingEdgesRunAlongEachEdgeOnce) {
  // A comb-shaped face that the plane y = 1.5 crosses six times: the new
  // edges between the crossing points meet at some points in threes, and
  // their chains turn back on themselves there. A curve runs along each new
  // edge once; one that went back over an edge would keep points of the
  // edge after the edge is deleted.
  auto s = NewSurface();
  const double xy[][2] = {{0, 0}, {5, 0}, {5, 2}, {4, 2}, {4, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  std::vector<T3DCoordinate> corners;
  for (const auto& c : xy) corners.push_back(T3DCoordinate{c[0], c[1], 0.0});
  AddFaceAt(*s, corners);
  s->SetBoundaryCreases(1, 1);
  s->InsertPlane(T3DPlane{0, 1, 0, -1.5}, true, true);
  EXPECT_SOUND(*s);
  int along = 0;
  for (TEdge* e : s->ControlEdges)
    if (e->Curve) ++along;
  int curveEdges = 0;
  for (TMavaSubdivisionControlCurve* c : s->ControlCurves) curveEdges += c->NumberOfControlPoints() - 1;
  EXPECT_EQ(curveEdges, along);
  // Deleting the new edges one by one keeps every curve on its edges.
  for (int i = s->NumberOfControlEdges() - 1; i >= 0; i = std::min(i - 1, s->NumberOfControlEdges() - 1))
    if (s->GetControlEdge(i)->Curve) {
      s->GetControlEdge(i)->Delete();
      ASSERT_SOUND(*s);
    }
}

// ---------------------------------------------------------------- selection-wide operations

TEST(HullEditSelection, HiddenItemsAreDeselectedAndSelectedPointsCollected) {
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 2, 1);
  TMavaSubdivisionLayer* hidden = s->AddNewLayer();
  TFace* left = s->GetControlFace(0);
  TFace* right = s->GetControlFace(1);
  right->SetLayer(hidden);
  left->SetSelected(true);
  s->ControlEdgeExists(p[1], p[2])->SetSelected(true);
  p[5]->SetLocked(true);
  p[5]->SetSelected(true);

  TFasterList<TMavaSubdivisionControlPoint> points;
  std::int32_t locked = -1;
  s->CollectSelectedPoints(points, locked);
  ASSERT_EQ(points.Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(points.Items(i), p[i]);
  EXPECT_EQ(locked, 1);

  right->SetSelected(true);
  hidden->SetVisible(false);
  int surfaceEvents = 0, otherEvents = 0;
  s->OnSelectItem = [&](void* sender) { (sender == s.get() ? surfaceEvents : otherEvents)++; };
  s->DeselectHiddenItems();
  EXPECT_EQ(surfaceEvents, 1);
  EXPECT_EQ(otherEvents, 0);
  EXPECT_TRUE(left->GetSelected());
  EXPECT_FALSE(right->GetSelected());
  EXPECT_FALSE(p[5]->GetSelected());
  EXPECT_FALSE(s->ControlEdgeExists(p[1], p[2])->GetSelected());
  EXPECT_SOUND(*s);
}

// ---------------------------------------------------------------- deleting a layer

TEST(HullEditLayers, DeletingALayerTakesItsFacesAndLeavesNoActiveLayer) {
  // Two quads side by side, the right one in the active layer "deck": the
  // shared edge stays (a crease now), the points only the deck used go.
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 2, 1);
  TMavaSubdivisionLayer* deck = s->AddNewLayer();
  s->GetControlFace(1)->SetLayer(deck);
  s->Rebuild();
  int layerEvents = 0, activeEvents = 0;
  s->OnChangeLayerData = [&](void*) { ++layerEvents; };
  s->OnChangeActiveLayer = [&](void*, TMavaSubdivisionLayer*) { ++activeEvents; };
  EXPECT_TRUE(deck->Delete());
  EXPECT_SOUND(*s);
  EXPECT_FALSE(s->GetBuild());
  EXPECT_EQ(s->NumberOfLayers(), 1);
  EXPECT_EQ(s->ActiveLayer, nullptr);
  EXPECT_EQ(layerEvents, 1);
  EXPECT_EQ(activeEvents, 0);
  EXPECT_EQ(s->NumberOfControlFaces(), 1);
  EXPECT_EQ(s->NumberOfControlPoints(), 4);
  EXPECT_TRUE(s->ControlEdgeExists(p[1], p[4])->Crease);

  // Clearing the remaining layer's items empties the net.
  s->GetLayer(0)->ClearItems();
  EXPECT_EQ(s->GetLayer(0)->Items.Count(), 0);
  EXPECT_EQ(s->NumberOfControlPoints(), 0);
  EXPECT_EQ(s->NumberOfControlEdges(), 0);
}

// ---------------------------------------------------------------- intersecting layers

TEST(HullEditIntersectLayer, EdgesAreSplitWhereTheyCrossTheOtherLayer) {
  // Layer "deck": flat 2 x 2 quads at z = 0.5 over x, y in [0, 2]; its
  // refined surface stays in that plane and covers the square. Layer "wall":
  // quads in the plane x = 1 from z = 0 to z = 1, for y from -1.5 to 1.5.
  // Its vertical edges cross the deck at y = 0.5 and 1.5, and, when the deck
  // is symmetric, its mirror image at y = -0.5 and -1.5.
  for (bool symmetric : {false, true}) {
    SCOPED_TRACE(symmetric ? "symmetric deck" : "plain deck");
    auto s = NewSurface();
    TMavaSubdivisionLayer* deck = s->GetLayer(0);
    TMavaSubdivisionLayer* wall = s->AddNewLayer();
    deck->SetSymmetric(symmetric);
    AddQuadGrid(*s, 2, 2, 1.0, 0.0, 0.0, [](double, double) { return 0.5; }, deck);
    std::vector<TPoint*> w;
    const double ys[] = {-1.5, -0.5, 0.5, 1.5};
    for (int j = 0; j <= 1; ++j)
      for (double y : ys) w.push_back(s->AddControlPoint(T3DCoordinate{1, y, (double)j}, false));
    for (int i = 0; i < 3; ++i) s->AddControlFaceFromPoints({w[i], w[i + 1], w[i + 5], w[i + 4]}, true, wall);
    s->SetBoundaryCreases(1, 1);
    const int faces = s->NumberOfControlFaces();

    EXPECT_TRUE(wall->IntersectLayer(deck));
    EXPECT_SOUND(*s);
    std::vector<double> cut;
    for (TPoint* p : s->ControlPoints)
      if (std::fabs(p->Coordinate.Z - 0.5) < 1e-9 && static_cast<TFace*>(p->Faces()[0])->Layer == wall)
        cut.push_back(p->Coordinate.Y);
    std::sort(cut.begin(), cut.end());
    const std::vector<double> expected =
        symmetric ? std::vector<double>{-1.5, -0.5, 0.5, 1.5} : std::vector<double>{0.5, 1.5};
    ASSERT_EQ(cut.size(), expected.size());
    for (std::size_t i = 0; i < cut.size(); ++i) EXPECT_NEAR(cut[i], expected[i], 1e-9);
    // The cut points are joined by crease edges, selected, that split the
    // wall's faces; the deck is untouched.
    EXPECT_EQ(s->NumberOfSelectedControlEdges(), (int)expected.size() - 1);
    for (TEdge* e : s->SelectedControlEdges) EXPECT_TRUE(e->Crease);
    EXPECT_EQ(s->NumberOfControlFaces(), faces + (int)expected.size() - 1);
    EXPECT_EQ(deck->Items.Count(), 4);
  }

  // Layers that do not meet: nothing happens.
  auto s = NewSurface();
  TMavaSubdivisionLayer* other = s->AddNewLayer();
  AddQuadGrid(*s, 1, 1, 1.0, 0.0, 0.0, nullptr, s->GetLayer(0));
  AddQuadGrid(*s, 1, 1, 1.0, 5.0, 5.0, [](double, double) { return 3.0; }, other);
  s->SetBoundaryCreases(1, 1);
  const std::string before = NetSnapshot(*s);
  EXPECT_FALSE(other->IntersectLayer(s->GetLayer(0)));
  EXPECT_EQ(NetSnapshot(*s), before);
}

namespace {

// Edges of two faces that both faces run along in the same direction (one
// of them turned against the other).
int EdgesOfDisagreeingFaces(const TMavaSubdivisionSurface& S) {
  int count = 0;
  for (const TEdge* e : S.ControlEdges) {
    if (e->NumberOfFaces() != 2) continue;
    int forward = 0;
    for (int k = 0; k < 2; ++k) {
      const TMavaSubdivisionFace* f = e->Faces()[k];
      const int n = f->NumberOfPoints();
      for (int i = 0; i < n; ++i)
        if (f->Points()[i] == e->StartPoint && f->Points()[(i + 1) % n] == e->EndPoint) ++forward;
    }
    count += forward != 1;
  }
  return count;
}

}  // namespace

TEST(HullEditExtrude, NewFacesTurnLikeTheFacesTheyExtend) {
  // Whichever way an edge runs (edits that chain edges turn some round) and
  // in whichever order the edges come, the new faces run along the extruded
  // edges against their neighbours, as the faces of one sound surface do.
  for (bool straight : {true, false})
    for (bool turned : {false, true})
      for (bool reversedList : {false, true}) {
        SCOPED_TRACE(std::string(straight ? "straight" : "curved") + (turned ? ", edges turned" : "") +
                     (reversedList ? ", list reversed" : ""));
        TWall w(1.0);
        std::vector<TEdge*> top = {w.S->ControlEdgeExists(w.P[3], w.P[4]), w.S->ControlEdgeExists(w.P[4], w.P[5])};
        if (turned)
          for (TEdge* e : top) e->SwapPoints();
        if (reversedList) std::reverse(top.begin(), top.end());
        TFasterList<TMavaSubdivisionControlEdge> edges;
        for (TEdge* e : top) edges.Add(e);
        if (straight)
          w.S->ExtrudeEdges(edges, T3DCoordinate{0, -0.5, 0.5});
        else
          w.S->ExtrudeEdgesCurved(edges, 2, 10.0);
        EXPECT_SOUND(*w.S);
        EXPECT_EQ(w.S->NumberOfControlFaces(), straight ? 4 : 6);
        EXPECT_EQ(EdgesOfDisagreeingFaces(*w.S), 0);
      }
}
