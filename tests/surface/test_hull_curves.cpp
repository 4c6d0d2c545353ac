// Control curves along chains of control edges.
#include <gtest/gtest.h>

#include "geometry/MavaSpline.h"
#include "support/RecordingViewports.h"
#include "support/HullFixtures.h"
#include "support/SubdivisionNetChecker.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// A curve through the given control points, with its edges pointing at it.
TMavaSubdivisionControlCurve* AddCurve(TMavaSubdivisionSurface& S, const std::vector<TMavaSubdivisionControlPoint*>& P) {
  auto* c = new TMavaSubdivisionControlCurve(&S);
  for (auto* p : P) c->AddControlPoint(p);
  S.AddControlCurve(c);
  for (std::size_t i = 1; i < P.size(); ++i) S.EdgeExists(P[i - 1], P[i])->Curve = c;
  return c;
}

std::vector<TMavaSubdivisionControlPoint*> ControlPointsOf(const TMavaSubdivisionControlCurve* C) {
  std::vector<TMavaSubdivisionControlPoint*> v;
  for (int i = 0; i < C->NumberOfControlPoints(); ++i) v.push_back(C->GetControlPoint(i));
  return v;
}

}  // namespace

TEST(HullCurves, DeleteEdgeSplitsTheCurve) {
  auto s = TMavaSubdivisionSurface::Create();
  auto g = AddQuadGrid(*s, 3, 1);
  const std::vector<TMavaSubdivisionControlPoint*> row{g[0], g[1], g[2], g[3]};

  // The first edge: one curve of the last three points is left.
  TMavaSubdivisionControlCurve* c = AddCurve(*s, row);
  c->SetSelected(true);
  c->DeleteEdge(s->EdgeExists(g[0], g[1]));
  ASSERT_EQ(s->NumberOfControlCurves(), 1);
  TMavaSubdivisionControlCurve* rest = s->GetControlCurve(0);
  EXPECT_NE(rest, c);
  EXPECT_EQ(ControlPointsOf(rest), (std::vector<TMavaSubdivisionControlPoint*>{g[1], g[2], g[3]}));
  EXPECT_TRUE(rest->GetSelected());
  EXPECT_EQ(s->NumberOfSelectedControlCurves(), 1);
  EXPECT_EQ(s->EdgeExists(g[0], g[1])->Curve, nullptr);
  EXPECT_EQ(s->EdgeExists(g[1], g[2])->Curve, rest);
  EXPECT_EQ(s->EdgeExists(g[2], g[3])->Curve, rest);
  rest->Delete();
  EXPECT_EQ(s->NumberOfControlCurves(), 0);
  EXPECT_EQ(s->NumberOfSelectedControlCurves(), 0);
  EXPECT_EQ(s->EdgeExists(g[2], g[3])->Curve, nullptr);

  // The middle edge: two curves of two points each.
  c = AddCurve(*s, row);
  c->DeleteEdge(s->EdgeExists(g[2], g[1]));  // either direction
  ASSERT_EQ(s->NumberOfControlCurves(), 2);
  EXPECT_EQ(ControlPointsOf(s->GetControlCurve(0)), (std::vector<TMavaSubdivisionControlPoint*>{g[0], g[1]}));
  EXPECT_EQ(ControlPointsOf(s->GetControlCurve(1)), (std::vector<TMavaSubdivisionControlPoint*>{g[2], g[3]}));
  EXPECT_EQ(s->EdgeExists(g[0], g[1])->Curve, s->GetControlCurve(0));
  EXPECT_EQ(s->EdgeExists(g[1], g[2])->Curve, nullptr);
  EXPECT_EQ(s->GetControlCurve(1)->RefinedPoints.Count(), 2);

  // An edge not on the curve changes nothing.
  TMavaSubdivisionControlCurve* first = s->GetControlCurve(0);
  first->DeleteEdge(s->EdgeExists(g[4], g[5]));
  EXPECT_EQ(s->GetControlCurve(0), first);
  EXPECT_EQ(NetProblems(*s), "");
}

TEST(HullCurves, KnucklesWhereTheCurveCrossesACreaseOrACorner) {
  auto s = TMavaSubdivisionSurface::Create();
  s->SetSubdivisionLevel(0);
  auto g = AddQuadGrid(*s, 2, 2);
  // A crease line down the middle column crosses the curve along the middle row.
  s->EdgeExists(g[1], g[4])->SetCrease(true);
  s->EdgeExists(g[4], g[7])->SetCrease(true);
  ASSERT_EQ(g[4]->VertexType, SvCrease);
  TMavaSubdivisionControlCurve* c = AddCurve(*s, {g[3], g[4], g[5]});
  s->Rebuild();
  ASSERT_TRUE(c->Build);
  ASSERT_EQ(c->Curve->GetNumberOfPoints(), 3);
  EXPECT_FALSE(c->Curve->FGetKnuckle(0));
  EXPECT_TRUE(c->Curve->FGetKnuckle(1));
  EXPECT_FALSE(c->Curve->FGetKnuckle(2));

  // Along the crease itself there is no knuckle; at a corner there always is.
  TMavaSubdivisionControlCurve* along = AddCurve(*s, {g[1], g[4], g[7]});
  s->Rebuild();
  EXPECT_FALSE(along->Curve->FGetKnuckle(1));
  g[4]->VertexType = SvCorner;
  along->Rebuild();
  EXPECT_TRUE(along->Curve->FGetKnuckle(1));
}

TEST(HullCurves, VisibilityFollowsLayersAndTheSwitch) {
  auto s = TMavaSubdivisionSurface::Create();
  auto g = AddQuadGrid(*s, 2, 1);
  TMavaSubdivisionControlCurve* c = AddCurve(*s, {g[0], g[1], g[2]});
  EXPECT_TRUE(c->IsVisible());
  EXPECT_TRUE(c->InSymmetricLayers());
  s->ActiveLayer->SetSymmetric(false);
  EXPECT_FALSE(c->InSymmetricLayers());
  s->ActiveLayer->SetVisible(false);
  EXPECT_FALSE(c->IsVisible());
  s->ActiveLayer->SetVisible(true);
  s->ShowControlCurves = false;
  EXPECT_FALSE(c->IsVisible());
  // Selection shows a curve's edges even with the net hidden.
  s->ShowControlNet = false;
  EXPECT_FALSE(s->ControlEdgeExists(g[0], g[1])->IsVisible());
  c->SetSelected(true);
  EXPECT_EQ(c->GetColor(), s->SelectColor);
  EXPECT_TRUE(static_cast<TMavaSubdivisionControlEdge*>(s->EdgeExists(g[0], g[1]))->IsVisible());
  EXPECT_TRUE(g[1]->IsVisible());
}

TEST(HullCurves, DrawingSettingsAndTheCurvesOwnNet) {
  auto s = TMavaSubdivisionSurface::Create();
  s->SetSubdivisionLevel(0);
  auto g = AddQuadGrid(*s, 2, 1);
  TMavaSubdivisionControlCurve* c = AddCurve(*s, {g[0], g[1], g[2]});
  s->Rebuild();
  TRecordingOpenGLViewport vp;
  c->DrawGL(vp);
  EXPECT_EQ(c->Curve->GetFragments(), 250);
  EXPECT_FALSE(c->Curve->ShowCurvature);
  EXPECT_EQ(c->Curve->Color, s->ControlCurveColor);
  EXPECT_TRUE(vp.CallsOf("DrawPoint").empty());

  c->SetSelected(true);
  c->DrawGL(vp);
  EXPECT_EQ(c->Curve->GetFragments(), 600);
  EXPECT_TRUE(c->Curve->ShowCurvature);
  EXPECT_EQ(c->Curve->CurvatureColor, s->CurvaturePlotColor);
  s->ShowCurvature = false;
  c->DrawGL(vp);
  EXPECT_EQ(c->Curve->GetFragments(), 250);

  // With the net hidden a selected curve draws its own points, lighting restored.
  s->ShowControlNet = false;
  vp.Calls.clear();
  c->DrawGL(vp);
  EXPECT_EQ(vp.CallsOf("DrawPoint").size(), 3u);
  EXPECT_TRUE(vp.Lighting);
}
