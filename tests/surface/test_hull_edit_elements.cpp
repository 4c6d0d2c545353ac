// Element edits of the control net: deleting, collapsing, inserting a point
// into an edge, splitting a face, straight edge pairs, repeated points.
// After every edit the net must be sound; an edit that refuses must leave
// the net exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <set>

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

std::set<TPoint*> PointSet(const TFace* F) {
  std::set<TPoint*> out;
  for (TMavasubdivisionPoint* p : F->Points()) out.insert(static_cast<TPoint*>(p));
  return out;
}

TFace* FaceWithPoints(const TMavaSubdivisionSurface& S, int Count) {
  for (TFace* f : S.ControlFaces)
    if (f->NumberOfPoints() == Count) return f;
  return nullptr;
}

// A ring of N points on a circle of radius 10 in the plane z = 0.
std::vector<TPoint*> Circle(TMavaSubdivisionSurface& S, int N) {
  std::vector<TPoint*> ring;
  for (int i = 0; i < N; ++i) {
    const double a = 2.0 * std::numbers::pi * i / N;
    ring.push_back(S.AddControlPoint(T3DCoordinate{10.0 * std::cos(a), 10.0 * std::sin(a), 0.0}, false));
  }
  return ring;
}

void ExpectAt(const TMavasubdivisionPoint* P, double X, double Y, double Z) {
  EXPECT_NEAR(P->Coordinate.X, X, 1e-12);
  EXPECT_NEAR(P->Coordinate.Y, Y, 1e-12);
  EXPECT_NEAR(P->Coordinate.Z, Z, 1e-12);
}

}  // namespace

// ---------------------------------------------------------------- collapsing points

TEST(HullEditCollapse, InteriorPointOfValenceFourLeavesOneFaceInTheSharedLayer) {
  // 4 x 4 quads; the point (2, 2) has four quads around it. The new face
  // stays in the layer all four shared; when they had none in common it
  // goes to the first layer.
  for (bool mixed : {false, true}) {
    SCOPED_TRACE(mixed ? "faces in two layers" : "faces in one layer");
    auto s = NewSurface();
    TMavaSubdivisionLayer* deck = s->AddNewLayer();
    TMavaSubdivisionLayer* other = s->AddNewLayer();
    auto p = AddQuadGrid(*s, 4, 4, 1.0, 0.0, 0.0, nullptr, deck);
    s->SetBoundaryCreases(1, 1);
    TPoint* centre = p[2 * 5 + 2];
    if (mixed) static_cast<TFace*>(centre->Faces()[0])->SetLayer(other);
    const std::set<TPoint*> ring = {p[6], p[7], p[8], p[13], p[18], p[17], p[16], p[11]};

    centre->Collapse(false);
    EXPECT_SOUND(*s);
    EXPECT_EQ(s->NumberOfControlFaces(), 13);
    EXPECT_EQ(s->NumberOfControlPoints(), 24);
    TFace* merged = FaceWithPoints(*s, 8);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(PointSet(merged), ring);
    EXPECT_EQ(merged->Layer, mixed ? s->GetLayer(0) : deck);
    // It faces the same way as the faces it replaced.
    EXPECT_GT(merged->AverageNormal().Z, 0.0);
  }
}

TEST(HullEditCollapse, PointOnAnEdgeBetweenTwoFacesGivesTheFacesBack) {
  // A point made on the shared edge of two quads has two faces and two
  // edges; collapsing it joins its neighbours again by one edge, a crease
  // when the removed edges were creases, and a curve along it survives.
  for (bool crease : {false, true}) {
    SCOPED_TRACE(crease ? "crease" : "smooth");
    auto s = NewSurface();
    auto p = AddQuadGrid(*s, 2, 1);
    s->SetBoundaryCreases(1, 1);
    TEdge* shared = s->ControlEdgeExists(p[1], p[4]);
    shared->SetCrease(crease);
    auto* curve = new TMavaSubdivisionControlCurve(s.get());
    s->AddControlCurve(curve);
    curve->AddControlPoint(p[1]);
    curve->AddControlPoint(p[4]);
    shared->Curve = curve;

    TPoint* mid = shared->InsertControlPoint(T3DCoordinate{1.0, 0.5, 0.0}, false);
    ASSERT_NE(mid, nullptr);
    EXPECT_SOUND(*s);
    ASSERT_EQ(mid->NumberOfFaces(), 2);
    ASSERT_EQ(mid->NumberOfEdges(), 2);
    EXPECT_EQ(curve->NumberOfControlPoints(), 3);

    mid->Collapse(false);
    EXPECT_SOUND(*s);
    EXPECT_EQ(s->NumberOfControlPoints(), 6);
    EXPECT_EQ(s->NumberOfControlEdges(), 7);
    ASSERT_EQ(s->NumberOfControlFaces(), 2);
    for (TFace* f : s->ControlFaces) EXPECT_EQ(f->NumberOfPoints(), 4);
    TEdge* joined = s->ControlEdgeExists(p[1], p[4]);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->Crease, crease);
    EXPECT_EQ(joined->Curve, curve);
    EXPECT_EQ(curve->NumberOfControlPoints(), 2);
  }
}

TEST(HullEditCollapse, ACurveThroughThePointKeepsOffAnEdgeThatHasACurve) {
  // P lies on a curve A-P-B along the open side of two quads; below them a
  // triangle already joins A and B, along its own curve Z-B-A. Closing the
  // net over P reuses the edge A-B, which cannot carry both curves: the
  // curve through P goes (nothing of it is left), the triangle's stays.
  auto s = NewSurface();
  auto at = [&](double x, double y) { return s->AddControlPoint(T3DCoordinate{x, y, 0.0}, false); };
  TPoint *a = at(0, 0), *p = at(1, 0.3), *b = at(2, 0), *x = at(1, 1), *y = at(0, 1), *w = at(2, 1), *z = at(1, -1);
  TMavaSubdivisionLayer* layer = s->ActiveLayer;
  s->AddControlFaceFromPoints({a, p, x, y}, true, layer);
  s->AddControlFaceFromPoints({p, b, w, x}, true, layer);
  s->AddControlFaceFromPoints({a, z, b}, true, layer);
  s->SetBoundaryCreases(1, 1);
  auto curveAlong = [&](std::vector<TPoint*> Points) {
    auto* c = new TMavaSubdivisionControlCurve(s.get());
    s->AddControlCurve(c);
    for (TPoint* q : Points) c->AddControlPoint(q);
    for (std::size_t i = 1; i < Points.size(); ++i) s->ControlEdgeExists(Points[i - 1], Points[i])->Curve = c;
    return c;
  };
  curveAlong({a, p, b});
  TMavaSubdivisionControlCurve* below = curveAlong({z, b, a});
  EXPECT_SOUND(*s);
  p->Collapse(false);
  EXPECT_SOUND(*s);
  EXPECT_FALSE(s->ContainsControlPoint(p));
  ASSERT_EQ(s->NumberOfControlCurves(), 1);
  EXPECT_EQ(s->GetControlCurve(0), below);
  EXPECT_EQ(s->ControlEdgeExists(a, b)->Curve, below);
  EXPECT_EQ(s->ControlEdgeExists(a, b)->NumberOfFaces(), 2);
}

TEST(HullEditCollapse, AClosedCurveThatStartsAtThePointStaysClosed) {
  // A curve round the open sides of one quad, starting and ending at P.
  // Without P it runs round the triangle that is left, over the new edge.
  auto s = NewSurface();
  auto at = [&](double x, double y) { return s->AddControlPoint(T3DCoordinate{x, y, 0.0}, false); };
  TPoint *a = at(0, 0), *p = at(1, 0), *b = at(1, 1), *c = at(0, 1);
  s->AddControlFaceFromPoints({a, p, b, c}, true, s->ActiveLayer);
  s->SetBoundaryCreases(1, 1);
  auto* curve = new TMavaSubdivisionControlCurve(s.get());
  s->AddControlCurve(curve);
  const std::vector<TPoint*> loop = {p, b, c, a, p};
  for (TPoint* q : loop) curve->AddControlPoint(q);
  for (std::size_t i = 1; i < loop.size(); ++i) s->ControlEdgeExists(loop[i - 1], loop[i])->Curve = curve;
  p->VertexType = SvCrease;
  EXPECT_SOUND(*s);
  p->Collapse(false);
  EXPECT_SOUND(*s);
  ASSERT_EQ(s->NumberOfControlCurves(), 1);
  ASSERT_EQ(curve->NumberOfControlPoints(), 4);
  EXPECT_EQ(curve->GetControlPoint(0), curve->GetControlPoint(3));
  // Deleting the curve leaves no edge referring to it.
  curve->Delete();
  EXPECT_SOUND(*s);
  for (TEdge* e : s->ControlEdges) EXPECT_EQ(e->Curve, nullptr);
}

TEST(HullEditCollapse, KeepShapeMovesTheNeighboursOutwardAlongTheirLines) {
  // The point (1.5, 1) on the inner line of a 3 x 2 grid; its neighbours
  // (1, 1) and (2, 1) continue to (0, 1) and (3, 1). Each moves away from
  // its continuation point by a third of the distance: to 4/3 and 5/3.
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 3, 2);
  s->SetBoundaryCreases(1, 1);
  TPoint* mid = s->ControlEdgeExists(p[5], p[6])->InsertControlPoint(T3DCoordinate{1.5, 1.0, 0.0}, false);
  mid->Collapse(true);
  EXPECT_SOUND(*s);
  ExpectAt(p[5], 4.0 / 3.0, 1.0, 0.0);
  ExpectAt(p[6], 5.0 / 3.0, 1.0, 0.0);
  EXPECT_NE(s->ControlEdgeExists(p[5], p[6]), nullptr);
}

TEST(HullEditCollapse, KeepShapeLeavesPointsOfTheCentrePlaneEdgeOnTheCentrePlane) {
  // A half bottom of 4 x 1 quads whose open edge runs along the centre
  // plane y = 0 from (1, 0) to (4, 0) and turns off it to (0, 0.5). The
  // point (1, 0) continues its line off the centre plane; moved to keep the
  // shape it moves along x only, so the half hull stays closed there.
  struct TCase {
    const char* Name;
    std::function<void(TMavaSubdivisionSurface&, const std::vector<TPoint*>&)> Edit;
    double X;  // where (1, 0) goes along the centre plane
  };
  const TCase cases[] = {
      // Collapsing (2, 0): (1, 0) moves away from (0, 0.5) by a third of its distance.
      {"collapse", [](TMavaSubdivisionSurface&, const std::vector<TPoint*>& g) { g[2]->Collapse(true); }, 4.0 / 3.0},
      // A point inserted into (1, 0)-(2, 0): (1, 0) moves a sixth of the way to (0, 0.5).
      {"insert",
       [](TMavaSubdivisionSurface& S, const std::vector<TPoint*>& g) {
         S.ControlEdgeExists(g[1], g[2])->InsertControlPoint(T3DCoordinate{1.5, 0.0, 0.0}, true);
       },
       5.0 / 6.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto s = NewSurface();
    auto g = AddQuadGrid(*s, 4, 1);
    g[0]->SetCoordinate({0.0, 0.5, 0.0});
    s->SetBoundaryCreases(1, 1);
    ASSERT_EQ(g[1]->VertexType, SvCrease);
    c.Edit(*s, g);
    EXPECT_SOUND(*s);
    ExpectAt(g[1], c.X, 0.0, 0.0);
    EXPECT_EQ(g[1]->Coordinate.Y, 0.0);
  }
}

TEST(HullEditCollapse, LockedPointAndTooLargeRingRefuseAndLeaveTheNetAsItWas) {
  TDialogRecorder rec;
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 2, 2);
  s->SetBoundaryCreases(1, 1);
  p[4]->SetLocked(true);
  std::string before = NetSnapshot(*s);
  p[4]->Collapse(true);
  EXPECT_EQ(NetSnapshot(*s), before);
  EXPECT_EQ(rec.Count(), 0u);

  // A fan of 128 quads around one point: its ring has 256 points, one more
  // than a face may hold.
  auto f = NewSurface();
  TPoint* hub = f->AddControlPoint(T3DCoordinate{0, 0, 1}, false);
  auto ring = Circle(*f, 256);
  for (int i = 0; i < 128; ++i)
    f->AddControlFaceFromPoints({hub, ring[2 * i], ring[2 * i + 1], ring[(2 * i + 2) % 256]}, true, nullptr);
  f->SetBoundaryCreases(1, 1);
  ASSERT_EQ(hub->NumberOfFaces(), 128);
  before = NetSnapshot(*f);
  hub->Collapse(false);
  EXPECT_EQ(NetSnapshot(*f), before);
  ASSERT_EQ(rec.Count(), 1u);
  EXPECT_NE(rec.Messages()[0].Text.find("255"), std::string::npos);

  // With one quad fewer the ring fits: one face of 255 points.
  auto g = NewSurface();
  TPoint* hub2 = g->AddControlPoint(T3DCoordinate{0, 0, 1}, false);
  auto ring2 = Circle(*g, 256);
  for (int i = 0; i < 127; ++i)
    g->AddControlFaceFromPoints({hub2, ring2[2 * i], ring2[2 * i + 1], ring2[2 * i + 2]}, true, nullptr);
  g->SetBoundaryCreases(1, 1);
  hub2->Collapse(false);
  EXPECT_SOUND(*g);
  ASSERT_EQ(g->NumberOfControlFaces(), 1);
  EXPECT_EQ(g->GetControlFace(0)->NumberOfPoints(), 255);
  EXPECT_EQ(rec.Count(), 1u);
}

// ---------------------------------------------------------------- collapsing edges

TEST(HullEditCollapse, EdgeBetweenATriangleAndAQuadGivesOneFaceOfFivePoints) {
  // 3 x 2 quads, the quad (1..2, 0..1) split into two triangles; the edge
  // x = 1, y 0..1 lies between the quad on its left and a triangle.
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 3, 2);
  s->SetBoundaryCreases(1, 1);
  TFace* quad = static_cast<TFace*>(s->ControlEdgeExists(p[1], p[2])->Faces()[0]);
  bool split = false;
  ASSERT_NE(quad->InsertEdge(p[1], p[6], true, split), nullptr);
  ASSERT_EQ(s->NumberOfControlFaces(), 7);
  TEdge* edge = s->ControlEdgeExists(p[1], p[5]);
  ASSERT_TRUE(edge->IsCollapsible());

  edge->Collapse(false);
  EXPECT_SOUND(*s);
  EXPECT_EQ(s->NumberOfControlFaces(), 6);
  EXPECT_EQ(s->ControlEdgeExists(p[1], p[5]), nullptr);
  TFace* merged = FaceWithPoints(*s, 5);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(PointSet(merged), (std::set<TPoint*>{p[0], p[1], p[6], p[5], p[4]}));
  EXPECT_GT(merged->AverageNormal().Z, 0.0);
}

TEST(HullEditCollapse, EdgesThatCannotBeCollapsedLeaveTheNetAsItWas) {
  TDialogRecorder rec;
  // Two faces that share a second edge (a-d besides a-b).
  {
    auto s = NewSurface();
    auto at = [&](double x, double y) { return s->AddControlPoint(T3DCoordinate{x, y, 0}, false); };
    TPoint *a = at(0, 0), *b = at(1, 0), *c = at(1, 1), *d = at(0, 1), *e = at(-1, -1);
    TPoint *y = at(-1, 0.5), *z = at(-1, 0.2);
    s->AddControlFaceFromPoints({a, b, c, d}, true, nullptr);
    s->AddControlFaceFromPoints({a, d, e, b}, true, nullptr);
    s->AddControlFaceFromPoints({a, y, z}, true, nullptr);
    TEdge* ab = s->ControlEdgeExists(a, b);
    ASSERT_EQ(ab->NumberOfFaces(), 2);
    EXPECT_FALSE(ab->IsCollapsible());
    const std::string before = NetSnapshot(*s);
    ab->Collapse(true);
    EXPECT_EQ(NetSnapshot(*s), before);
  }
  // Two faces that share a point besides the edge's ends: the merged face
  // cannot take every point once. The second face runs along the edge in the
  // first one's direction and must not be left reversed.
  {
    auto s = NewSurface();
    auto at = [&](double x, double y) { return s->AddControlPoint(T3DCoordinate{x, y, 0}, false); };
    TPoint *a = at(0, 0), *b = at(1, 0), *c = at(1, 1), *d = at(0, 1), *x = at(-0.5, 0.5);
    TPoint *z = at(2, 0.5), *y = at(0.5, -1);
    s->AddControlFaceFromPoints({a, b, c, d, x}, true, nullptr);
    s->AddControlFaceFromPoints({a, b, z, c, y}, true, nullptr);
    TEdge* ab = s->ControlEdgeExists(a, b);
    ASSERT_TRUE(ab->IsCollapsible());
    const std::string before = NetSnapshot(*s);
    ab->Collapse(false);
    EXPECT_EQ(NetSnapshot(*s), before);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_EQ(rec.Messages()[0].Text,
              "Not all points could be added while collapsing edge " + std::to_string(ab->GetIndex()));
    EXPECT_EQ(rec.Messages()[0].Kind, mtError);
  }
  // Two faces of 130 points on either side of a chord of a 258-point ring:
  // merged they would hold 258 points.
  {
    auto s = NewSurface();
    auto ring = Circle(*s, 258);
    std::vector<TPoint*> first(ring.begin(), ring.begin() + 130);
    std::vector<TPoint*> second(ring.begin() + 129, ring.end());
    second.push_back(ring[0]);
    ASSERT_NE(s->AddControlFaceFromPoints(first, true, nullptr), nullptr);
    ASSERT_NE(s->AddControlFaceFromPoints(second, true, nullptr), nullptr);
    TEdge* chord = s->ControlEdgeExists(ring[0], ring[129]);
    ASSERT_TRUE(chord->IsCollapsible());
    const std::string before = NetSnapshot(*s);
    chord->Collapse(false);
    EXPECT_EQ(NetSnapshot(*s), before);
    ASSERT_EQ(rec.Count(), 2u);
    EXPECT_NE(rec.Messages()[1].Text.find("255"), std::string::npos);
  }
}

// ---------------------------------------------------------------- inserting points

TEST(HullEditInsertPoint, NewPointGoesBetweenTheEndsInEveryFace) {
  // The shared edge p1-p4 of two quads: in the left face its ends stand at
  // positions 1 and 2, in the right face at the first and the last place.
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 2, 1);
  TFace* left = s->GetControlFace(0);
  TFace* right = s->GetControlFace(1);
  TPoint* n = s->ControlEdgeExists(p[1], p[4])->InsertControlPoint(T3DCoordinate{1, 0.5, 0}, false);
  EXPECT_SOUND(*s);
  const std::vector<TMavasubdivisionPoint*> l(left->Points().begin(), left->Points().end());
  const std::vector<TMavasubdivisionPoint*> r(right->Points().begin(), right->Points().end());
  EXPECT_EQ(l, (std::vector<TMavasubdivisionPoint*>{p[0], p[1], n, p[4], p[3]}));
  EXPECT_EQ(r, (std::vector<TMavasubdivisionPoint*>{p[1], p[2], p[5], p[4], n}));
  EXPECT_EQ(n->VertexType, SvRegular);
  EXPECT_NE(s->ControlEdgeExists(p[1], n), nullptr);
  EXPECT_NE(s->ControlEdgeExists(n, p[4]), nullptr);
  EXPECT_EQ(s->ControlEdgeExists(p[1], p[4]), nullptr);

  // The closing edge of a face (last point to first) gets the point at the end.
  TPoint* m = s->ControlEdgeExists(p[3], p[0])->InsertControlPoint(T3DCoordinate{0, 0.5, 0}, false);
  EXPECT_SOUND(*s);
  EXPECT_EQ(left->Points().Last(), m);
  EXPECT_EQ(left->NumberOfPoints(), 6);
}

TEST(HullEditInsertPoint, KeepShapeLeavesACornerEndInPlace) {
  // Bottom edge (1, 0)-(2, 0) of a 2 x 1 grid: (2, 0) is a corner and stays;
  // (1, 0) continues to (0, 0) and moves a sixth of the way towards it.
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 2, 1);
  s->SetBoundaryCreases(1, 1);
  ASSERT_EQ(p[2]->VertexType, SvCorner);
  TPoint* n = s->ControlEdgeExists(p[1], p[2])->InsertControlPoint(T3DCoordinate{1.5, 0, 0}, true);
  EXPECT_SOUND(*s);
  ExpectAt(n, 1.5, 0, 0);
  EXPECT_EQ(n->VertexType, SvCrease);
  ExpectAt(p[2], 2, 0, 0);
  ExpectAt(p[1], 5.0 / 6.0, 0, 0);
  EXPECT_EQ(p[1]->VertexType, SvCrease);
}

TEST(HullEditInsertPoint, AFaceOf255PointsDoesNotGrow) {
  TDialogRecorder rec;
  auto s = NewSurface();
  auto ring = Circle(*s, 255);
  ASSERT_NE(s->AddControlFaceFromPoints(ring, true, nullptr), nullptr);
  const std::string before = NetSnapshot(*s);
  EXPECT_EQ(s->ControlEdgeExists(ring[0], ring[1])->InsertControlPoint(T3DCoordinate{10, 0.1, 0}, false), nullptr);
  EXPECT_EQ(NetSnapshot(*s), before);
  ASSERT_EQ(rec.Count(), 1u);
  EXPECT_EQ(rec.Messages()[0].Kind, mtWarning);
}

// ---------------------------------------------------------------- splitting faces

TEST(HullEditInsertEdge, SplitsAFaceAndKeepsCorners) {
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 1, 1);
  s->SetBoundaryCreases(1, 1);
  TFace* quad = s->GetControlFace(0);
  bool split = true;
  // Neighbours are joined already; points outside the face are refused.
  EXPECT_EQ(quad->InsertEdge(p[0], p[1], true, split), nullptr);
  EXPECT_FALSE(split);
  TPoint* loose = s->AddControlPoint(T3DCoordinate{5, 5, 0}, false);
  EXPECT_EQ(quad->InsertEdge(p[0], loose, true, split), nullptr);
  EXPECT_FALSE(split);
  loose->Delete();

  TEdge* diagonal = quad->InsertEdge(p[0], p[3], true, split);
  ASSERT_NE(diagonal, nullptr);
  EXPECT_TRUE(split);
  EXPECT_SOUND(*s);
  EXPECT_EQ(s->NumberOfControlFaces(), 2);
  for (TFace* f : s->ControlFaces) {
    EXPECT_EQ(f->NumberOfPoints(), 3);
    EXPECT_GT(f->AverageNormal().Z, 0.0);
  }
  EXPECT_FALSE(diagonal->Crease);
  EXPECT_EQ(p[0]->VertexType, SvCorner);
  EXPECT_EQ(p[3]->VertexType, SvCorner);
}

TEST(HullEditInsertEdge, AreaCheckRefusesASliverPart) {
  // Splitting from (2, 1) to (0, 1) would cut off the triangle through the
  // point (1, 1.0005): 0.0005 of an area of 2.0005, less than 0.1 %.
  for (bool check : {true, false}) {
    SCOPED_TRACE(check ? "with area check" : "without");
    auto s = NewSurface();
    TFace* face = AddFaceAt(*s, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1.0005, 0}, {0, 1, 0}});
    auto pt = [&](int i) { return static_cast<TPoint*>(face->Points()[i]); };
    TPoint *c = pt(2), *e = pt(4);
    const std::string before = NetSnapshot(*s);
    bool split = false;
    TEdge* edge = face->InsertEdge(c, e, check, split);
    if (check) {
      EXPECT_EQ(edge, nullptr);
      EXPECT_FALSE(split);
      EXPECT_EQ(NetSnapshot(*s), before);
    } else {
      ASSERT_NE(edge, nullptr);
      EXPECT_TRUE(split);
      EXPECT_SOUND(*s);
      EXPECT_NE(FaceWithPoints(*s, 3), nullptr);
      EXPECT_NE(FaceWithPoints(*s, 4), nullptr);
    }
  }
}

// ---------------------------------------------------------------- deleting

TEST(HullEditDelete, FaceTakesItsLoneEdgesAndUnlockedPointsAlong) {
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 2, 1);
  s->SetBoundaryCreases(1, 1);
  p[5]->SetLocked(true);
  TFace* right = s->GetControlFace(1);
  right->SetSelected(true);
  right->Delete();
  EXPECT_SOUND(*s);
  EXPECT_EQ(s->NumberOfControlFaces(), 1);
  EXPECT_EQ(s->NumberOfControlEdges(), 4);
  EXPECT_EQ(s->NumberOfSelectedControlFaces(), 0);
  // (2, 0) went with its edges; the locked (2, 1) stays as a loose point.
  EXPECT_FALSE(s->ContainsControlPoint(p[2]));
  EXPECT_EQ(s->NumberOfControlPoints(), 5);
  EXPECT_TRUE(s->ContainsControlPoint(p[5]));
  EXPECT_EQ(p[5]->NumberOfEdges(), 0);
  EXPECT_TRUE(s->ControlEdgeExists(p[1], p[4])->Crease);
}

TEST(HullEditDelete, PointsAndEdgesTakeTheirFacesAlong) {
  {
    // The point (1, 1) of 3 x 3 quads: its four faces go, five stay, and so
    // do (0, 0), (1, 0) and (0, 1), which only those faces used.
    auto s = NewSurface();
    auto p = AddQuadGrid(*s, 3, 3);
    p[5]->Delete();
    EXPECT_SOUND(*s);
    EXPECT_EQ(s->NumberOfControlFaces(), 5);
    EXPECT_EQ(s->NumberOfControlPoints(), 12);
    EXPECT_EQ(s->NumberOfControlEdges(), 16);
    // A locked point is not deleted.
    p[10]->SetLocked(true);
    const std::string before = NetSnapshot(*s);
    p[10]->Delete();
    EXPECT_EQ(NetSnapshot(*s), before);
  }
  {
    // A lone triangle: deleting one corner removes everything.
    auto s = NewSurface();
    TFace* t = AddFaceAt(*s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    static_cast<TPoint*>(t->Points()[0])->Delete();
    EXPECT_EQ(s->NumberOfControlPoints(), 0);
    EXPECT_EQ(s->NumberOfControlEdges(), 0);
    EXPECT_EQ(s->NumberOfControlFaces(), 0);
  }
  {
    // The shared edge of two quads: both faces go, then every edge and point.
    // A curve along the edge goes with it.
    auto s = NewSurface();
    auto p = AddQuadGrid(*s, 2, 1);
    TEdge* shared = s->ControlEdgeExists(p[1], p[4]);
    auto* curve = new TMavaSubdivisionControlCurve(s.get());
    s->AddControlCurve(curve);
    curve->AddControlPoint(p[1]);
    curve->AddControlPoint(p[4]);
    shared->Curve = curve;
    shared->SetSelected(true);
    shared->Delete();
    EXPECT_SOUND(*s);
    EXPECT_EQ(s->NumberOfControlPoints(), 0);
    EXPECT_EQ(s->NumberOfControlEdges(), 0);
    EXPECT_EQ(s->NumberOfControlFaces(), 0);
    EXPECT_EQ(s->NumberOfControlCurves(), 0);
    EXPECT_EQ(s->NumberOfSelectedControlEdges(), 0);
  }
}

TEST(HullEditDelete, DeleteSelectedSparesLockedPoints) {
  auto s = NewSurface();
  auto p = AddQuadGrid(*s, 2, 2);
  int events = 0;
  s->OnSelectItem = [&](void*) { ++events; };
  p[4]->SetLocked(true);
  p[4]->SetSelected(true);
  p[0]->SetSelected(true);
  s->GetControlFace(3)->SetSelected(true);
  events = 0;
  s->DeleteSelected();
  EXPECT_EQ(events, 0);
  EXPECT_SOUND(*s);
  EXPECT_TRUE(s->ContainsControlPoint(p[4]));
  EXPECT_TRUE(p[4]->GetSelected());
  // The corner point took the first face along; the selected face went.
  EXPECT_EQ(s->NumberOfControlFaces(), 2);
  EXPECT_FALSE(s->ContainsControlPoint(p[0]));
  EXPECT_EQ(s->NumberOfSelectedControlPoints(), 1);
}

// ---------------------------------------------------------------- queries and repairs

TEST(HullEditQueries, CollinearEdgePairsFindTheStraightPairOnce) {
  // P at the origin with far ends R (-1, 0), Q (1, 0.009), T (0, 1) and
  // U (1, 0.05). P lies 0.0045 from the line R-Q, below 0.005 times the
  // lengths (about 0.01); 0.025 from the line R-U; far from the others.
  auto s = NewSurface();
  TPoint* p = s->AddControlPoint(T3DCoordinate{0, 0, 0}, false);
  TPoint* r = s->AddControlPoint(T3DCoordinate{-1, 0, 0}, false);
  TPoint* q = s->AddControlPoint(T3DCoordinate{1, 0.009, 0}, false);
  TPoint* t = s->AddControlPoint(T3DCoordinate{0, 1, 0}, false);
  TPoint* u = s->AddControlPoint(T3DCoordinate{1, 0.05, 0}, false);
  TEdge* er = s->AddControlEdge(p, r);
  TEdge* eq = s->AddControlEdge(p, q);
  s->AddControlEdge(p, t);
  s->AddControlEdge(p, u);
  TFasterList<TMavaSubdivisionControlEdge, TMavaSubdivisionControlEdge> pairs;
  pairs.AddWithData(er, er);  // emptied first
  p->CollinearEdgePairs(pairs, 0.005);
  ASSERT_EQ(pairs.Count(), 1);
  EXPECT_EQ(pairs.Items(0), er);
  EXPECT_EQ(pairs.Data(0), eq);
  // A larger tolerance takes R-U in as well.
  p->CollinearEdgePairs(pairs, 0.02);
  EXPECT_EQ(pairs.Count(), 2);
}

TEST(HullEditQueries, RemoveDoublePointsMendsTheFace) {
  // A quad whose point list holds B a second time (as an old file may
  // have it): A B C B D. Afterwards A B C D with its four sides.
  auto s = NewSurface();
  TFace* face = AddFaceAt(*s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  auto* b = face->Points()[1];
  face->PointList.Insert(3, b, nullptr);
  ASSERT_NE(EditProblems(*s), "");
  EXPECT_TRUE(face->RemoveDoublePoints());
  EXPECT_SOUND(*s);
  EXPECT_EQ(face->NumberOfPoints(), 4);
  EXPECT_EQ(s->NumberOfControlEdges(), 4);
  EXPECT_FALSE(face->RemoveDoublePoints());
}

// ---------------------------------------------------------------- random edits

TEST(HullEditStress, RandomEditsKeepTheNetSound) {
  // Fixed sequences of random edits on curved grids with control curves along
  // inserted planes, some locked points, a selection and now and then a
  // refined mesh; the net must be
  // sound after every single edit. A fresh grid joins whenever the net has
  // worn thin.
  const unsigned seeds = getenv("ORLAVO_EDIT_SEEDS") ? (unsigned)atoi(getenv("ORLAVO_EDIT_SEEDS")) : 3u;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return (int)(rng() % (unsigned)n); };
    auto s = NewSurface();
    for (int step = 0; step < 400; ++step) {
      if (s->NumberOfControlFaces() < 12) {
        const double x0 = pick(5), y0 = pick(5);
        AddQuadGrid(*s, 5, 5, 1.0, x0, y0, [](double x, double y) { return 0.1 * x * y; });
        s->SetBoundaryCreases(1, 1);
        s->InsertPlane(T3DPlane{1, 0, 0, -(x0 + 2.5)}, true, (rng() & 1) != 0);
        ASSERT_EQ(EditProblems(*s), "") << "step " << step << ", new grid";
      }
      // Edits also meet a built surface, whose refined mesh and curves they
      // must drop.
      if (pick(8) == 0) s->Rebuild();
      const int op = pick(12);
      const bool keep = rng() & 1;
      switch (op) {
        case 0:
          s->GetControlPoint(pick(s->NumberOfControlPoints()))->Collapse(keep);
          break;
        case 1:
          s->GetControlEdge(pick(s->NumberOfControlEdges()))->Collapse(keep);
          break;
        case 2:
        case 3:
        case 4: {
          TEdge* e = s->GetControlEdge(pick(s->NumberOfControlEdges()));
          e->InsertControlPoint(MidPoint(e->StartPoint->Coordinate, e->EndPoint->Coordinate), keep);
          break;
        }
        case 5:
        case 6:
        case 7: {
          TFace* f = s->GetControlFace(pick(s->NumberOfControlFaces()));
          const int n = f->NumberOfPoints();
          bool split = false;
          f->InsertEdge(static_cast<TPoint*>(f->Points()[pick(n)]), static_cast<TPoint*>(f->Points()[pick(n)]), keep,
                        split);
          break;
        }
        case 8:
          if (pick(3) == 0) s->GetControlFace(pick(s->NumberOfControlFaces()))->Delete();
          else if (pick(2) == 0) s->GetControlPoint(pick(s->NumberOfControlPoints()))->Delete();
          else s->GetControlEdge(pick(s->NumberOfControlEdges()))->Delete();
          break;
        case 9: {
          TPoint* p = s->GetControlPoint(pick(s->NumberOfControlPoints()));
          p->SetLocked(!p->Locked);
          s->GetControlEdge(pick(s->NumberOfControlEdges()))->SetSelected(true);
          s->GetControlFace(pick(s->NumberOfControlFaces()))->SetSelected(true);
          break;
        }
        case 10:
          s->GetControlPoint(pick(s->NumberOfControlPoints()))->SetSelected(true);
          if (pick(4) == 0) s->DeleteSelected();
          break;
        case 11:
          s->GetControlPoint(pick(s->NumberOfControlPoints()))->SetSelected(true);
          s->GetControlPoint(pick(s->NumberOfControlPoints()))->SetSelected(true);
          s->ConnectSelectedPoints(false);
          break;
      }
      ASSERT_EQ(EditProblems(*s), "") << "step " << step << ", edit " << op;
    }
  }
}
