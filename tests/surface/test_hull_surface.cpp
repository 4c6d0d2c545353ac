// The hull surface object: lifecycle, layers, extents, the octree, copying a
// net, and growing the control net.
#include <gtest/gtest.h>

#include <random>

#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/SubdivisionNetChecker.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

std::unique_ptr<TMavaSubdivisionSurface> NewSurface() { return TMavaSubdivisionSurface::Create(); }

}  // namespace

TEST(HullSurface, NewAndClearedSurfaceHasOneActiveLayer) {
  auto s = NewSurface();
  ASSERT_EQ(s->NumberOfLayers(), 1);
  EXPECT_EQ(s->GetLayer(0)->LayerID, 0);
  EXPECT_EQ(s->ActiveLayer, s->GetLayer(0));
  EXPECT_EQ(s->SubdivisionLevel, 1);
  EXPECT_EQ(s->NumberOfPoints(), 0);
  EXPECT_FALSE(s->GetBuild());
  EXPECT_EQ(s->GetLayer(0)->GetColor(), s->LayerColor);

  AddQuadGrid(*s, 2, 2);
  s->AddNewLayer();
  EXPECT_EQ(s->NumberOfPoints(), s->NumberOfControlPoints());  // falls back to the control net
  EXPECT_EQ(s->NumberOfEdges(), s->NumberOfControlEdges());
  s->Clear();
  EXPECT_EQ(s->NumberOfControlPoints(), 0);
  EXPECT_EQ(s->NumberOfLayers(), 1);
  EXPECT_EQ(s->NewLayerID(), 1);
}

TEST(HullSurface, SubdivisionLevelIsCappedAndOnlyAChangeUnbuilds) {
  auto s = NewSurface();
  AddQuadGrid(*s, 1, 1);
  s->Rebuild();
  ASSERT_TRUE(s->GetBuild());
  s->SetSubdivisionLevel(1);
  EXPECT_TRUE(s->GetBuild());
  s->SetSubdivisionLevel(7);
  EXPECT_EQ(s->SubdivisionLevel, 4);
  EXPECT_FALSE(s->GetBuild());
}

TEST(HullSurface, GetLayerOutOfRangeWarnsAndGivesTheLastLayer) {
  TDialogRecorder rec;
  auto s = NewSurface();
  s->GetLayer(0)->SetName("A");
  TMavaSubdivisionLayer* b = s->AddNewLayer();
  b->SetName("B");
  EXPECT_EQ(s->GetLayer(-1), b);
  EXPECT_EQ(s->GetLayer(2), b);
  ASSERT_EQ(rec.Count(), 2u);
  EXPECT_EQ(rec.Messages()[0].Text, "Invalid layer index encountered!\r\nFace has been added to layer: B");
  EXPECT_EQ(rec.Messages()[0].Kind, mtError);
  EXPECT_EQ(s->GetLayer(1), b);
  EXPECT_EQ(rec.Count(), 2u);
}

TEST(HullSurface, LayerEventsAndMovingFacesBetweenLayers) {
  auto s = NewSurface();
  int layerData = 0, activeLayer = 0;
  s->OnChangeLayerData = [&](void*) { ++layerData; };
  s->OnChangeActiveLayer = [&](void*, TMavaSubdivisionLayer*) { ++activeLayer; };
  TMavaSubdivisionLayer* first = s->GetLayer(0);
  TMavaSubdivisionLayer* second = s->AddNewLayer();  // active now
  EXPECT_EQ(layerData, 1);
  EXPECT_EQ(activeLayer, 2);
  layerData = activeLayer = 0;
  second->SetName("Deck");
  EXPECT_EQ(layerData, 1);
  EXPECT_EQ(activeLayer, 1);
  first->SetName("Hull");
  EXPECT_EQ(layerData, 2);
  EXPECT_EQ(activeLayer, 1);

  TMavaSubdivisionControlFace* f = AddFaceAt(*s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, first);
  EXPECT_EQ(first->NumberOfItems(), 1);
  second->AddControlFace(f);
  EXPECT_EQ(f->Layer, second);
  EXPECT_EQ(first->NumberOfItems(), 0);
  EXPECT_EQ(second->NumberOfItems(), 1);
  f->SetLayer(nullptr);  // nil means the active layer, which it is in already
  EXPECT_EQ(second->NumberOfItems(), 1);
  EXPECT_EQ(NetProblems(*s), "");
}

TEST(HullSurface, ExtentsWithAndWithoutFaces) {
  auto s = NewSurface();
  s->AddControlPoint({2, 3, 4}, false);
  s->AddControlPoint({-1, 5, 0}, false);
  T3DCoordinate lo{100, 100, 100}, hi{-100, -100, -100};
  s->Extents(lo, hi);
  EXPECT_FALSE(s->GetBuild());
  EXPECT_EQ(lo.X, -1.0);
  EXPECT_EQ(hi.Y, 5.0);
  EXPECT_EQ(lo.Z, 0.0);

  auto e = NewSurface();
  lo = {100, 100, 100};
  hi = {-100, -100, -100};
  e->Extents(lo, hi);  // nothing at all: the unit box
  EXPECT_EQ(lo.X, 0.0);
  EXPECT_EQ(hi.Z, 1.0);

  AddQuadGrid(*s, 2, 1, 1.0, 10.0, 0.0);
  s->NetChecked = false;  // the grid's corners become corner points, which stay put
  lo = {100, 100, 100};
  hi = {-100, -100, -100};
  s->Extents(lo, hi);
  EXPECT_TRUE(s->GetBuild());
  EXPECT_EQ(lo.X, -1.0);  // loose points widen the box of the faces
  EXPECT_EQ(hi.X, 12.0);
  EXPECT_EQ(hi.Z, 4.0);

  // A symmetric layer shown on both sides counts its mirror image.
  auto m = NewSurface();
  AddQuadGrid(*m, 1, 1, 1.0, 0.0, 1.0);
  m->ShowBothSides = true;
  lo = {100, 100, 100};
  hi = {-100, -100, -100};
  m->Extents(lo, hi);
  EXPECT_EQ(lo.Y, -2.0);
  EXPECT_EQ(hi.Y, 2.0);
}

TEST(HullSurface, OctreeSplitsAtHundredPointsAndComparesSquaredDistances) {
  auto s = NewSurface();
  s->CreateOctree({0, 0, 0}, {1, 1, 1});
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.02, 0.98);
  TMavaSubdivisionControlPoint* centre = s->AddControlPoint({0.5, 0.5, 0.5}, true, 1e-5);
  for (int i = 1; i < 99; ++i) s->AddControlPoint({u(rng), u(rng), u(rng)}, true, 1e-5);
  ASSERT_EQ(s->NumberOfControlPoints(), 99);
  EXPECT_EQ(s->Octree->NumberOfChildren(), 0);
  EXPECT_EQ(s->Octree->Count, 99);
  s->AddControlPoint({0.9, 0.1, 0.1}, true, 1e-5);
  ASSERT_EQ(s->Octree->NumberOfChildren(), 8);
  EXPECT_EQ(s->Octree->Count, 0);
  EXPECT_TRUE(s->Octree->Points.empty());
  TSubdivisionOctreeCell* lowCorner = s->Octree->GetChild(0);
  ASSERT_EQ(lowCorner->NumberOfChildren(), 0);
  EXPECT_NE(std::find(lowCorner->Points.begin(), lowCorner->Points.end(), centre), lowCorner->Points.end());

  // Tolerance 1e-5 is a squared distance: 0.003 away merges, 0.004 does not.
  EXPECT_EQ(s->AddControlPoint({0.5, 0.503, 0.5}, true, 1e-5), centre);
  TMavaSubdivisionControlPoint* apart = s->AddControlPoint({0.5, 0.5, 0.504}, true, 1e-5);
  EXPECT_NE(apart, centre);
  // A point just across a cell face is still found.
  TMavaSubdivisionControlPoint* onFace = s->AddControlPoint({0.5, 0.2, 0.2}, true, 1e-5);
  EXPECT_EQ(s->AddControlPoint({0.501, 0.2, 0.2}, true, 1e-5), onFace);

  // Changing the net drops the octree.
  s->SetBuild(false);
  EXPECT_EQ(s->Octree, nullptr);
}

TEST(HullSurface, OctreeStaysBoundedForCoincidentAndOutsidePoints) {
  // Two hundred coincident points: the cells stop splitting at the depth limit.
  auto s = NewSurface();
  TSubdivisionOctreeCell cell({0, 0, 0}, {1, 1, 1});
  std::vector<std::unique_ptr<TMavaSubdivisionListedPoint>> same;
  for (int i = 0; i < 200; ++i) {
    same.push_back(std::make_unique<TMavaSubdivisionListedPoint>(s.get()));
    same.back()->Coordinate = {0.25, 0.25, 0.25};
    cell.AddPoint(same.back().get());
  }
  int depth = 0;
  const TSubdivisionOctreeCell* c = &cell;
  while (c->NumberOfChildren()) {
    const TSubdivisionOctreeCell* next = nullptr;
    for (int i = 0; i < 8; ++i)
      if (c->GetChild(i)->Contains({0.25, 0.25, 0.25}) && (c->GetChild(i)->Count || c->GetChild(i)->NumberOfChildren()))
        next = c->GetChild(i);
    ASSERT_NE(next, nullptr);
    c = next;
    ++depth;
  }
  EXPECT_EQ(depth, TSubdivisionOctreeCell::MaxDepth);
  EXPECT_EQ(c->Count, 200);
  EXPECT_EQ(cell.FindPoint({0.25, 0.25, 0.25}, 0.0), same[0].get());

  // Points outside the root box are found and merged like any other.
  s->CreateOctree({0, 0, 0}, {1, 1, 1});
  std::vector<TMavaSubdivisionControlPoint*> outside;
  for (int i = 0; i < 300; ++i) outside.push_back(s->AddControlPoint({5.0 + i * 0.1, -3.0, 2.0}, true, 1e-5));
  EXPECT_EQ(s->NumberOfControlPoints(), 300);
  EXPECT_EQ(s->AddControlPoint({5.0 + 17 * 0.1, -3.001, 2.0}, true, 1e-5), outside[17]);
  EXPECT_EQ(s->AddControlPoint({5.0 + 299 * 0.1, -3.0, 2.001}, true, 1e-5), outside[299]);
  TMavaSubdivisionControlPoint* inside = s->AddControlPoint({0.5, 0.5, 0.5}, true, 1e-5);
  EXPECT_EQ(s->AddControlPoint({0.5, 0.5, 0.501}, true, 1e-5), inside);
  EXPECT_EQ(s->NumberOfControlPoints(), 301);
}

TEST(HullSurface, AddControlPointMergesOnlyOpenPointsWithoutOctree) {
  auto s = NewSurface();
  auto pts = AddQuadGrid(*s, 2, 2);
  TMavaSubdivisionControlPoint* edgePoint = pts[1];  // on the open boundary
  TMavaSubdivisionControlPoint* interior = pts[4];   // all its edges have two faces
  EXPECT_EQ(s->AddControlPoint({1.0, 0.003, 0.0}, true, 1e-5), edgePoint);
  const int before = s->NumberOfControlPoints();
  EXPECT_NE(s->AddControlPoint({1.0, 0.004, 0.0}, true, 1e-5), edgePoint);
  EXPECT_NE(s->AddControlPoint({1.0, 1.0, 0.001}, true, 1e-5), interior);
  EXPECT_EQ(s->NumberOfControlPoints(), before + 2);
  // A loose point is found too.
  TMavaSubdivisionControlPoint* loose = s->AddControlPoint({9, 9, 9}, false);
  EXPECT_EQ(s->AddControlPoint({9, 9, 9.002}, true, 1e-5), loose);
}

TEST(HullSurface, AddControlFaceFromCoordinates) {
  auto s = NewSurface();
  // Two corners 5e-5 apart collapse into one: a triangle.
  TMavaSubdivisionControlFace* f = s->AddControlFace({{0, 0, 0}, {1, 0, 0}, {1, 0.00005, 0}, {0, 1, 0}});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->NumberOfPoints(), 3);
  EXPECT_EQ(f->Layer, nullptr);  // the caller assigns a layer
  EXPECT_EQ(NetProblems(*s, {.CreasedBoundaries = false, .FacesInLayers = false}), "");
  // A second face sharing an edge reuses points and the edge.
  ASSERT_NE(s->AddControlFace({{1, 0, 0}, {2, 1, 0}, {0, 1, 0}}), nullptr);
  EXPECT_EQ(s->NumberOfControlPoints(), 4);
  EXPECT_EQ(s->NumberOfControlEdges(), 5);

  // Two corners 0.002 apart meet at one point: the face is withdrawn and the
  // edges made for it go with it; the points stay.
  const int edges = s->NumberOfControlEdges();
  EXPECT_EQ(s->AddControlFace({{5, 0, 0}, {6, 0, 0}, {6, 0.002, 0}, {5, 1, 0}}), nullptr);
  EXPECT_EQ(s->NumberOfControlEdges(), edges);
  EXPECT_EQ(NetProblems(*s, {.CreasedBoundaries = false, .FacesInLayers = false}), "");
  // Fewer than three coordinates.
  EXPECT_EQ(s->AddControlFace({{0, 0, 0}, {0, 0, 0.00001}}), nullptr);

  // A face over the points of an existing one, in any order (a mesh file
  // that lists one triangle twice), is refused: two faces over the same
  // points fold the refined mesh onto itself, and reading the saved model
  // keeps only one of them.
  const int faces = s->NumberOfControlFaces(), points = s->NumberOfControlPoints();
  EXPECT_EQ(s->AddControlFace({{0, 1, 0}, {2, 1, 0}, {1, 0, 0}}), nullptr);
  EXPECT_EQ(s->NumberOfControlFaces(), faces);
  EXPECT_EQ(s->NumberOfControlPoints(), points);
  EXPECT_EQ(s->NumberOfControlEdges(), edges);
  EXPECT_EQ(NetProblems(*s, {.CreasedBoundaries = false, .FacesInLayers = false}), "");
}

TEST(HullSurface, AddControlFaceFromPoints) {
  auto s = NewSurface();
  std::vector<TMavaSubdivisionControlPoint*> p;
  for (auto c : std::vector<T3DCoordinate>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}})
    p.push_back(s->AddControlPoint(c, false));
  // A closed loop is the same face as the open one; the same face twice is refused.
  TMavaSubdivisionControlFace* f = s->AddControlFaceFromPoints({p[0], p[1], p[2], p[3], p[0]}, true, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->NumberOfPoints(), 4);
  EXPECT_EQ(f->Layer, s->GetLayer(0));
  EXPECT_EQ(s->AddControlFaceFromPoints({p[1], p[2], p[3], p[0]}, true, nullptr), nullptr);
  EXPECT_EQ(s->AddControlFaceFromPoints({p[0], p[1]}, true, nullptr), nullptr);
  EXPECT_EQ(s->AddControlFaceFromPoints({p[0], p[1], p[0], p[2]}, true, nullptr), nullptr);
  // New edges are creases; with CheckEdges a second face along an edge makes it smooth.
  TMavaSubdivisionControlEdge* shared = s->ControlEdgeExists(p[1], p[2]);
  EXPECT_TRUE(shared->Crease);
  ASSERT_NE(s->AddControlFaceFromPoints({p[1], p[4], p[5], p[2]}, true, nullptr), nullptr);
  EXPECT_FALSE(shared->Crease);
  EXPECT_EQ(NetProblems(*s), "");
  // Without CheckEdges the crease stays.
  auto t = NewSurface();
  std::vector<TMavaSubdivisionControlPoint*> q;
  for (auto c : std::vector<T3DCoordinate>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}})
    q.push_back(t->AddControlPoint(c, false));
  t->AddControlFaceFromPoints({q[0], q[1], q[2], q[3]}, false, nullptr);
  t->AddControlFaceFromPoints({q[1], q[4], q[5], q[2]}, false, nullptr);
  EXPECT_TRUE(t->ControlEdgeExists(q[1], q[2])->Crease);
}

TEST(HullSurface, NoControlFaceOfMoreThan255Points) {
  auto s = NewSurface();
  auto ring = [](int n) {
    std::vector<T3DCoordinate> c;
    for (int i = 0; i < n; ++i) c.push_back({std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n), 0.0});
    return c;
  };
  EXPECT_EQ(s->AddControlFace(ring(256)), nullptr);
  EXPECT_EQ(s->NumberOfControlPoints(), 0);
  ASSERT_NE(s->AddControlFace(ring(255)), nullptr);
  std::vector<TMavaSubdivisionControlPoint*> points;
  for (const T3DCoordinate& c : ring(256)) points.push_back(s->AddControlPoint({c.X, c.Y, 1.0}, false));
  EXPECT_EQ(s->AddControlFaceFromPoints(points, true, nullptr), nullptr);
  points.pop_back();
  EXPECT_NE(s->AddControlFaceFromPoints(points, true, nullptr), nullptr);
}

TEST(HullSurface, SetBoundaryCreasesCreasesOpenEdgesAndDropsLooseOnes) {
  auto s = NewSurface();
  s->AddControlFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  s->GetControlFace(0)->SetLayer(s->GetLayer(0));
  // A loose edge between two new points.
  auto* a = s->AddControlPoint({5, 0, 0}, false);
  auto* b = s->AddControlPoint({6, 0, 0}, false);
  s->AddControlEdge(a, b);
  ASSERT_EQ(s->NumberOfControlEdges(), 5);
  EXPECT_FALSE(s->GetControlEdge(0)->Crease);
  s->SetBoundaryCreases(1, 1);
  EXPECT_TRUE(s->NetChecked);
  EXPECT_EQ(s->NumberOfControlEdges(), 4);
  EXPECT_EQ(s->EdgeExists(a, b), nullptr);
  EXPECT_EQ(a->NumberOfEdges(), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(s->GetControlEdge(i)->Crease);
    EXPECT_EQ(s->GetControlPoint(i)->VertexType, SvCorner);
  }
  EXPECT_EQ(a->VertexType, SvCorner);
  EXPECT_EQ(NetProblems(*s, {.CreasedBoundaries = true}), "");

  // From a given position on only.
  auto g = NewSurface();
  AddQuadGrid(*g, 2, 2);
  for (int i = 0; i < g->NumberOfControlEdges(); ++i) g->GetControlEdge(i)->Crease = false;
  g->SetBoundaryCreases(g->NumberOfControlPoints() + 1, g->NumberOfControlEdges());
  EXPECT_TRUE(g->GetControlEdge(g->NumberOfControlEdges() - 1)->Crease);
  EXPECT_FALSE(g->GetControlEdge(0)->Crease);
}

TEST(HullSurface, AssignCopiesLayersAndNet) {
  auto src = NewSurface();
  TMavaSubdivisionLayer* l0 = src->GetLayer(0);
  l0->SetName("Bottom");
  TMavaSubdivisionLayer* l1 = src->AddNewLayer();
  l1->SetSymmetric(false);
  l1->Density = 7.85;
  TMavaSubdivisionLayer* l2 = src->AddNewLayer();
  l2->SetVisible(false);
  AddQuadGrid(*src, 2, 1, 1.0, 0, 0, [](double x, double y) { return x * y; }, l0);
  AddQuadGrid(*src, 1, 1, 1.0, 0, 1, nullptr, l1);  // shares points along y = 1 only by coordinate
  AddFaceAt(*src, {{5, 5, 5}, {6, 5, 5}, {6, 6, 5}}, l2);
  src->GetControlEdge(3)->SetCrease(true);
  src->GetControlPoint(2)->SetLocked(true);
  src->GetControlPoint(1)->SetSelected(true);
  auto* curve = new TMavaSubdivisionControlCurve(src.get());
  curve->AddControlPoint(src->GetControlPoint(0));
  curve->AddControlPoint(src->GetControlPoint(1));
  src->AddControlCurve(curve);
  src->SetSubdivisionLevel(3);

  auto dst = NewSurface();
  int layerEvents = 0;
  dst->OnChangeLayerData = [&](void*) { ++layerEvents; };
  dst->Assign(*src);
  EXPECT_EQ(NetProblems(*dst), "");
  ASSERT_EQ(dst->NumberOfLayers(), 3);
  EXPECT_EQ(dst->ActiveLayer, dst->GetLayer(2));
  EXPECT_EQ(dst->GetLayer(0)->GetName(), "Bottom");
  EXPECT_FALSE(dst->GetLayer(1)->GetSymmetric());
  EXPECT_EQ(dst->GetLayer(1)->Density, 7.85);
  EXPECT_TRUE(dst->GetLayer(2)->GetVisible());  // copies are visible
  EXPECT_EQ(layerEvents, 4);  // the layer Clear makes, then the three copies
  EXPECT_EQ(dst->NumberOfControlCurves(), 0);
  EXPECT_EQ(dst->NumberOfSelectedControlPoints(), 0);
  EXPECT_EQ(dst->SubdivisionLevel, 3);
  EXPECT_FALSE(dst->GetBuild());

  ASSERT_EQ(dst->NumberOfControlPoints(), src->NumberOfControlPoints());
  ASSERT_EQ(dst->NumberOfControlEdges(), src->NumberOfControlEdges());
  ASSERT_EQ(dst->NumberOfControlFaces(), src->NumberOfControlFaces());
  // The source's points were in creation order, so indexes correspond.
  for (int i = 0; i < src->NumberOfControlPoints(); ++i) {
    EXPECT_EQ(dst->GetControlPoint(i)->Coordinate.Z, src->GetControlPoint(i)->Coordinate.Z);
    EXPECT_EQ(dst->GetControlPoint(i)->VertexType, src->GetControlPoint(i)->VertexType);
    EXPECT_EQ(dst->GetControlPoint(i)->Locked, src->GetControlPoint(i)->Locked);
  }
  for (int i = 0; i < src->NumberOfControlEdges(); ++i) {
    EXPECT_EQ(dst->GetControlEdge(i)->StartPoint->GetIndex(), src->GetControlEdge(i)->StartPoint->GetIndex());
    EXPECT_EQ(dst->GetControlEdge(i)->Crease, src->GetControlEdge(i)->Crease);
    EXPECT_EQ(dst->GetControlEdge(i)->NumberOfFaces(), src->GetControlEdge(i)->NumberOfFaces());
  }
  for (int i = 0; i < src->NumberOfControlFaces(); ++i) {
    TMavaSubdivisionControlFace* a = src->GetControlFace(i);
    TMavaSubdivisionControlFace* b = dst->GetControlFace(i);
    ASSERT_EQ(a->NumberOfPoints(), b->NumberOfPoints());
    for (int k = 0; k < a->NumberOfPoints(); ++k) EXPECT_EQ(a->GetPoint(k)->GetIndex(), b->GetPoint(k)->GetIndex());
    EXPECT_EQ(a->Layer->GetLayerIndex(), b->Layer->GetLayerIndex());
  }
}
