// Mesh elements of the hull: vertex types, boundary and leak tests, normals
// and the small queries of points, edges and faces.
#include <gtest/gtest.h>

#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/SubdivisionNetChecker.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

std::unique_ptr<TMavaSubdivisionSurface> NewSurface() { return TMavaSubdivisionSurface::Create(); }

}  // namespace

TEST(HullElements, SetCreaseRecomputesVertexTypesOfBothEnds) {
  auto s = NewSurface();
  auto pts = AddQuadGrid(*s, 2, 1);  // two quads side by side; the shared edge is smooth
  ASSERT_EQ(NetProblems(*s), "");
  TMavaSubdivisionControlPoint* a = pts[1];  // (1, 0): ends of the shared edge
  TMavaSubdivisionControlPoint* b = pts[4];  // (1, 1)
  TMavaSubdivisionControlEdge* shared = s->ControlEdgeExists(a, b);
  ASSERT_NE(shared, nullptr);
  EXPECT_FALSE(shared->Crease);
  // Two boundary creases meet at each end.
  EXPECT_EQ(a->VertexType, SvCrease);
  EXPECT_EQ(pts[0]->VertexType, SvCrease);

  // Losing its second face makes the edge a crease: three crease edges now.
  TMavaSubdivisionFace* right = shared->GetFace(1);
  shared->DeleteFace(right);
  EXPECT_TRUE(shared->Crease);
  EXPECT_EQ(a->VertexType, SvCorner);
  EXPECT_EQ(b->VertexType, SvCorner);
  // One face left: the crease cannot be switched off.
  shared->SetCrease(false);
  EXPECT_TRUE(shared->Crease);
  // Losing the last face takes the crease away; a corner with two faces and
  // two crease edges becomes a crease point again.
  shared->DeleteFace(shared->GetFace(0));
  EXPECT_FALSE(shared->Crease);
  EXPECT_EQ(a->VertexType, SvCrease);

  // A smooth edge made a crease turns its interior ends into darts.
  auto g = NewSurface();
  auto q = AddQuadGrid(*g, 2, 2);
  TMavaSubdivisionControlEdge* inner = g->ControlEdgeExists(q[4], q[3]);  // centre to left middle
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(q[4]->VertexType, SvRegular);
  inner->SetCrease(true);
  EXPECT_EQ(q[4]->VertexType, SvDart);
  g->ControlEdgeExists(q[4], q[5])->SetCrease(true);
  EXPECT_EQ(q[4]->VertexType, SvCrease);
  g->ControlEdgeExists(q[4], q[7])->SetCrease(true);
  EXPECT_EQ(q[4]->VertexType, SvCorner);
}

TEST(HullElements, CornerWithOneFaceStaysCornerWhenCreasesAreAdded) {
  auto s = NewSurface();
  // Faces made from coordinates get no creases.
  TMavaSubdivisionControlFace* f = s->AddControlFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  ASSERT_NE(f, nullptr);
  auto* p = static_cast<TMavaSubdivisionControlPoint*>(f->GetPoint(0));
  p->VertexType = SvCorner;
  s->ControlEdgeExists(p, static_cast<TMavaSubdivisionControlPoint*>(f->GetPoint(1)))->SetCrease(true);
  EXPECT_EQ(p->VertexType, SvCorner);
  s->ControlEdgeExists(p, static_cast<TMavaSubdivisionControlPoint*>(f->GetPoint(3)))->SetCrease(true);
  EXPECT_EQ(p->VertexType, SvCorner);
}

TEST(HullElements, BoundaryAndLeakFollowLayersAndCentrePlane) {
  auto s = NewSurface();
  TMavaSubdivisionLayer* sym = s->ActiveLayer;  // symmetric by default
  TMavaSubdivisionLayer* plain = s->AddNewLayer();
  plain->SetSymmetric(false);

  // A half hull lying against the centre plane along y = 0.
  TMavaSubdivisionControlFace* a = AddFaceAt(*s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, sym);
  auto* p0 = static_cast<TMavaSubdivisionControlPoint*>(a->GetPoint(0));
  auto* p1 = static_cast<TMavaSubdivisionControlPoint*>(a->GetPoint(1));
  TMavaSubdivisionControlEdge* centre = s->ControlEdgeExists(p0, p1);
  EXPECT_FALSE(centre->IsBoundary());  // open edge in the centre plane of a mirrored half
  EXPECT_TRUE(p0->IsBoundaryVertex());
  EXPECT_FALSE(p0->IsLeak());
  EXPECT_FALSE(p1->IsLeak());
  // The plain (refined-edge) test knows nothing of layers.
  EXPECT_FALSE(static_cast<TMavaSubdivisionEdge*>(centre)->TMavaSubdivisionEdge::IsBoundary());

  // A non-symmetric face beside it: the shared edge and its centre-plane end leak.
  std::vector<TMavaSubdivisionControlPoint*> bp{p1, s->AddControlPoint({2, 0, 0}, false),
                                                s->AddControlPoint({2, 1, 0}, false),
                                                static_cast<TMavaSubdivisionControlPoint*>(a->GetPoint(2))};
  ASSERT_NE(s->AddControlFaceFromPoints(bp, true, plain), nullptr);
  EXPECT_TRUE(s->ControlEdgeExists(p1, bp[3])->IsBoundary());
  EXPECT_TRUE(p1->IsLeak());
  EXPECT_FALSE(p0->IsLeak());

  // Off the centre plane by more than the tolerance, an open edge leaks.
  auto t = NewSurface();
  TMavaSubdivisionControlFace* f = AddFaceAt(*t, {{0, 0.0002, 0}, {1, 0.0002, 0}, {1, 1, 0}, {0, 1, 0}});
  EXPECT_TRUE(static_cast<TMavaSubdivisionControlPoint*>(f->GetPoint(0))->IsLeak());
  // Layers left out of hydrostatics have no boundary at all.
  t->ActiveLayer->SetUseInHydrostatics(false);
  EXPECT_FALSE(static_cast<TMavaSubdivisionControlPoint*>(f->GetPoint(0))->IsLeak());
}

TEST(HullElements, FaceQueries) {
  auto s = NewSurface();
  TMavaSubdivisionControlFace* f = AddFaceAt(*s, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 3, 0}, {0, 2, 0}});
  ASSERT_NE(f, nullptr);
  // Edge 0 joins the last point and the first.
  TMavaSubdivisionEdge* e0 = f->TMavaSubdivisionFace::GetEdge(0);
  ASSERT_NE(e0, nullptr);
  EXPECT_TRUE((e0->StartPoint == f->GetPoint(4) && e0->EndPoint == f->GetPoint(0)) ||
              (e0->StartPoint == f->GetPoint(0) && e0->EndPoint == f->GetPoint(4)));
  EXPECT_DOUBLE_EQ(f->Area(), 5.0);
  const T3DCoordinate n = f->AverageNormal();
  EXPECT_NEAR(n.Z, 1.0, 1e-12);
  TMavasubdivisionPoint* middle = f->GetPoint(2);
  f->FlipNormal();
  EXPECT_EQ(f->GetPoint(2), middle);
  EXPECT_EQ(f->GetPoint(0)->Coordinate.Y, 2.0);
  EXPECT_NEAR(f->AverageNormal().Z, -1.0, 1e-12);

  TMavaSubdivisionListedFace lone(s.get());
  EXPECT_EQ(lone.GetCentre().X, 0.0);
  TMavaSubdivisionListedPoint p(s.get());
  p.Coordinate = {3, 4, 5};
  lone.AddPoint(&p);
  const T3DCoordinate c = lone.GetCentre();
  EXPECT_EQ(c.X, 0.0);  // fewer than two points: the origin
  EXPECT_EQ(c.Z, 0.0);
  p.FaceList.Clear();
}

TEST(HullElements, RegularPointsAndNormals) {
  auto s = NewSurface();
  // Four triangles around a centre point.
  auto* c = s->AddControlPoint({0, 0, 0}, false);
  std::vector<TMavaSubdivisionControlPoint*> ring;
  for (auto xy : {std::pair{1, 0}, {0, 1}, {-1, 0}, {0, -1}}) ring.push_back(s->AddControlPoint({double(xy.first), double(xy.second), 0}, false));
  for (int i = 0; i < 4; ++i) s->AddControlFaceFromPoints({c, ring[i], ring[(i + 1) % 4]}, true, nullptr);
  EXPECT_TRUE(c->IsRegularPoint());
  const T3DCoordinate n = c->GetNormal();
  EXPECT_NEAR(n.Z, 1.0, 1e-12);
  EXPECT_TRUE(c->NormalValid);
  // A boundary point between two faces with three edges is regular too.
  auto g = NewSurface();
  auto q = AddQuadGrid(*g, 2, 1);
  EXPECT_TRUE(q[1]->IsRegularPoint());
  EXPECT_FALSE(q[0]->IsRegularPoint());
}

TEST(HullElements, LockedPointIgnoresMovesAndKeepsTheMesh) {
  auto s = NewSurface();
  auto pts = AddQuadGrid(*s, 1, 1);
  s->Rebuild();
  ASSERT_TRUE(s->GetBuild());
  pts[0]->SetLocked(true);
  pts[0]->SetCoordinate({5, 5, 5});
  EXPECT_EQ(pts[0]->Coordinate.X, 0.0);
  EXPECT_TRUE(s->GetBuild());
  pts[1]->SetCoordinate({1, 0, 1});
  EXPECT_EQ(pts[1]->Coordinate.Z, 1.0);
  EXPECT_FALSE(s->GetBuild());
}

TEST(HullElements, SelectionIsListMembershipAndFiresPerElement) {
  auto s = NewSurface();
  auto pts = AddQuadGrid(*s, 1, 1);
  std::vector<void*> senders;
  s->OnSelectItem = [&](void* sender) { senders.push_back(sender); };
  pts[2]->SetSelected(true);
  pts[2]->SetSelected(true);  // already selected: listed once, still reported
  EXPECT_EQ(s->NumberOfSelectedControlPoints(), 1);
  s->GetControlFace(0)->SetSelected(true);
  EXPECT_EQ(s->GetControlFace(0)->GetColor(), s->SelectColor);
  EXPECT_EQ(senders.size(), 3u);
  EXPECT_EQ(senders[0], pts[2]);
  s->ClearSelection();
  EXPECT_FALSE(pts[2]->GetSelected());
  EXPECT_EQ(s->NumberOfSelectedControlFaces(), 0);
  EXPECT_EQ(senders.back(), nullptr);
}
