// Layers of the hull: area, weight and centre, placed copies, names.
#include <gtest/gtest.h>

#include <cmath>

#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/SubdivisionNetChecker.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

std::unique_ptr<TMavaSubdivisionSurface> NewSurface() { return TMavaSubdivisionSurface::Create(); }

// A flat rectangle of 2 x 3 quads in the plane y = Y, x from 0 to W, z from 0 to H.
void AddWall(TMavaSubdivisionSurface& S, double W, double H, double Y, TMavaSubdivisionLayer* Layer) {
  std::vector<TMavaSubdivisionControlPoint*> p;
  for (int j = 0; j <= 3; ++j)
    for (int i = 0; i <= 2; ++i) p.push_back(S.AddControlPoint({W * i / 2, Y, H * j / 3}, false));
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 2; ++i)
      S.AddControlFaceFromPoints({p[j * 3 + i], p[j * 3 + i + 1], p[(j + 1) * 3 + i + 1], p[(j + 1) * 3 + i]}, true,
                                 Layer);
}

}  // namespace

TEST(HullLayers, AreaAndCentreOfSymmetricAndPlainLayers) {
  auto s = NewSurface();
  TMavaSubdivisionLayer* layer = s->ActiveLayer;
  AddWall(*s, 1.0, 1.0, 1.0, layer);
  s->SetSubdivisionLevel(2);
  s->Rebuild();
  TMavaLayerProperties p;
  layer->CalculateProperties(p, {});
  EXPECT_NEAR(p.Area, 2.0, 1e-12);  // both sides
  EXPECT_NEAR(p.Y, 0.0, 1e-12);
  EXPECT_NEAR(p.X, 0.5, 1e-12);
  EXPECT_NEAR(p.Z, 0.5, 1e-12);
  layer->SetSymmetric(false);
  layer->CalculateProperties(p, {});
  EXPECT_NEAR(p.Area, 1.0, 1e-12);
  EXPECT_NEAR(p.Y, 1.0, 1e-12);
  EXPECT_EQ(p.Weight, 0.0);
  // Clipped below z = 0.5: half the wall, centred at a quarter of its height.
  layer->CalculateProperties(p, {T3DPlane{0, 0, 1, -0.5}});
  EXPECT_NEAR(p.Area, 0.5, 1e-12);
  EXPECT_NEAR(p.Z, 0.25, 1e-12);
  // Without a refined mesh: zeros.
  s->SetBuild(false);
  layer->CalculateProperties(p, {});
  EXPECT_EQ(p.Area, 0.0);
  EXPECT_EQ(p.X, 0.0);
}

TEST(HullLayers, WeightIsAreaTimesThicknessTimesDensity) {
  auto s = NewSurface();
  TMavaSubdivisionLayer* layer = s->ActiveLayer;
  layer->SetSymmetric(false);
  layer->Density = 7.85;
  layer->Thickness = 0.01;
  AddWall(*s, 5.0, 2.0, 3.0, layer);
  s->Rebuild();
  TMavaLayerProperties p;
  layer->CalculateProperties(p, {});
  EXPECT_NEAR(p.Area, 10.0, 1e-12);
  EXPECT_NEAR(p.Weight, 0.785, 1e-12);
}

TEST(HullLayers, PlacedCopyHasTheSourceAreaAndGoesAgainCompletely) {
  auto s = NewSurface();
  TMavaSubdivisionLayer* source = s->ActiveLayer;
  source->SetSymmetric(false);
  AddWall(*s, 2.0, 1.0, 0.5, source);
  s->SetSubdivisionLevel(2);
  s->Rebuild();
  const int points = s->NumberOfControlPoints(), edges = s->NumberOfControlEdges(), refined = s->Points.Count();
  TMavaLayerProperties original;
  source->CalculateProperties(original, {});

  TMavaSubdivisionLayer* target = s->AddNewLayer();
  target->SetSymmetric(false);
  // Half a turn about the vertical through (3, 1, 0), then 10 along z.
  source->CopyTransformed(*target, {3, 1, 0}, {0, 0, 10}, {0, 0, 180});
  target->CalculateSurfaceExtents();
  EXPECT_TRUE(s->GetBuild());
  EXPECT_EQ(target->NumberOfItems(), source->NumberOfItems());
  EXPECT_EQ(s->NumberOfControlFaces(), 6);  // copies are not part of the control net
  TMavaLayerProperties copy;
  target->CalculateProperties(copy, {});
  EXPECT_NEAR(copy.Area, original.Area, 1e-12);
  EXPECT_NEAR(copy.X, 6.0 - original.X, 1e-12);
  EXPECT_NEAR(copy.Y, 2.0 - original.Y, 1e-12);
  EXPECT_NEAR(copy.Z, original.Z + 10.0, 1e-12);
  EXPECT_NEAR(target->Max.Z, 11.0, 1e-12);
  EXPECT_NEAR(s->GetMax().Z, 11.0, 1e-12);

  target->DeleteGeometry();
  EXPECT_EQ(target->NumberOfItems(), 0);
  EXPECT_EQ(s->NumberOfControlPoints(), points);
  EXPECT_EQ(s->NumberOfControlEdges(), edges);
  EXPECT_EQ(s->Points.Count(), refined);
  EXPECT_EQ(NetProblems(*s, {.CreasedBoundaries = true}), "");

  // A copy that outlives a change of the net keeps no reference into the dropped level.
  source->CopyTransformed(*target, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  s->SetBuild(false);
  EXPECT_EQ(target->GetItem(0)->NumberOfChildren(), 0);
  target->DeleteGeometry();
  EXPECT_EQ(s->NumberOfControlPoints(), points);
}

namespace {

// Two unit quads side by side in layer 0, built, and a placed copy of them
// (no move) in a second layer.
struct TTwoQuadsWithCopy {
  std::unique_ptr<TMavaSubdivisionSurface> S = NewSurface();
  TMavaSubdivisionLayer* Source = S->ActiveLayer;
  TMavaSubdivisionLayer* Target = nullptr;
  std::vector<TMavaSubdivisionControlPoint*> Grid;
  int Points = 0, Edges = 0;

  TTwoQuadsWithCopy() {
    Source->SetSymmetric(false);
    Grid = AddQuadGrid(*S, 2, 1, 1.0, 0.0, 0.0, nullptr, Source);
    for (auto* p : {Grid[0], Grid[2], Grid[3], Grid[5]}) p->VertexType = SvCorner;
    S->Rebuild();
    Points = S->NumberOfControlPoints();
    Edges = S->NumberOfControlEdges();
    Target = S->AddNewLayer();
    Target->SetSymmetric(false);
    Source->CopyTransformed(*Target, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  }
  double Area(TMavaSubdivisionLayer* L) const {
    TMavaLayerProperties p;
    L->CalculateProperties(p, {});
    return p.Area;
  }
};

}  // namespace

// An edit and a rebuild refine the placed copy again instead of leaving it
// without faces; subdividing the control net keeps it placed.
TEST(HullLayers, PlacedCopySurvivesEditsAndRebuilds) {
  TTwoQuadsWithCopy f;
  EXPECT_NEAR(f.Area(f.Source), 2.0, 1e-12);
  EXPECT_NEAR(f.Area(f.Target), 2.0, 1e-12);
  EXPECT_EQ(NetProblems(*f.S), "");

  f.Grid[1]->SetCoordinate({1.0, 0.0, 0.5});  // the source changes, the copy not
  EXPECT_FALSE(f.S->GetBuild());
  f.S->Rebuild();
  EXPECT_NEAR(f.Area(f.Target), 2.0, 1e-12);
  EXPECT_GT(f.Area(f.Source), 2.0);
  EXPECT_EQ(NetProblems(*f.S), "");
  f.S->SetSubdivisionLevel(3);
  f.S->Rebuild();
  EXPECT_NEAR(f.Area(f.Target), 2.0, 1e-12);
  EXPECT_EQ(NetProblems(*f.S), "");

  TDialogRecorder rec;  // answers Yes
  f.S->SubdivideControlNet();
  EXPECT_EQ(f.S->NumberOfControlFaces(), 8);
  EXPECT_EQ(f.Target->NumberOfItems(), 8);
  for (int i = 0; i < f.Target->NumberOfItems(); ++i) EXPECT_TRUE(f.Target->GetItem(i)->Placed);
  f.S->Rebuild();
  EXPECT_NEAR(f.Area(f.Target), 2.0, 1e-12);
  EXPECT_EQ(NetProblems(*f.S), "");
  // The surface goes with its copy still placed: nothing leaks.
}

// Deleting faces of a placed copy through the editing operations unregisters
// them from their points and edges and takes along what they leave without
// support, as for control faces.
TEST(HullLayers, PlacedCopyFacesAreDeletedCleanly) {
  for (const char* how : {"layer Delete", "ClearItems", "DeleteSelected all", "DeleteSelected one"}) {
    SCOPED_TRACE(how);
    TTwoQuadsWithCopy f;
    const std::string way = how;
    if (way == "layer Delete") {
      EXPECT_TRUE(f.Target->Delete());
    } else if (way == "ClearItems") {
      f.Target->ClearItems();
      EXPECT_EQ(f.Target->NumberOfItems(), 0);
    } else {
      f.Target->GetItem(0)->SetSelected(true);
      if (way == "DeleteSelected all") f.Target->GetItem(1)->SetSelected(true);
      f.S->DeleteSelected();
    }
    EXPECT_EQ(NetProblems(*f.S), "");
    if (way == "DeleteSelected one") {
      // One quad of the copy is left: its own four points and four edges.
      ASSERT_EQ(f.Target->NumberOfItems(), 1);
      EXPECT_EQ(f.S->NumberOfControlPoints(), f.Points + 4);
      EXPECT_EQ(f.S->NumberOfControlEdges(), f.Edges + 4);
      f.S->Rebuild();
      EXPECT_GT(f.Area(f.Target), 0.5);
      EXPECT_EQ(NetProblems(*f.S), "");
      f.Target->DeleteGeometry();
    }
    EXPECT_EQ(f.S->PlacedFaces.Count(), 0);
    EXPECT_EQ(f.S->NumberOfControlPoints(), f.Points);
    EXPECT_EQ(f.S->NumberOfControlEdges(), f.Edges);
    EXPECT_EQ(f.S->NumberOfControlFaces(), 2);
    f.S->Rebuild();
    EXPECT_NEAR(f.Area(f.Source), 2.0, 1e-12);
    EXPECT_EQ(NetProblems(*f.S), "");
  }
}

TEST(HullLayers, SortingAndUniqueNames) {
  auto s = NewSurface();
  s->GetLayer(0)->SetName("b");
  s->AddNewLayer()->SetName("A");
  TMavaSubdivisionLayer* c = s->AddNewLayer();
  c->SetName("c");
  int events = 0;
  s->OnChangeLayerData = [&](void* sender) { events += sender == s.get(); };
  EXPECT_TRUE(s->SortLayersByName());
  EXPECT_EQ(s->GetLayer(0)->GetName(), "A");
  EXPECT_EQ(s->GetLayer(1)->GetName(), "b");
  EXPECT_EQ(s->GetLayer(2)->GetName(), "c");
  EXPECT_EQ(s->GetLayer(1)->GetLayerIndex(), 1);
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(s->SortLayersByName());
  EXPECT_EQ(events, 1);

  c->SetName("Deck");
  EXPECT_FALSE(s->IsLayerNameUnique("  deck\t", nullptr));
  EXPECT_TRUE(s->IsLayerNameUnique(" deck ", c));
  EXPECT_TRUE(s->IsLayerNameUnique("Deckhouse", nullptr));
  // Default names take part.
  TMavaSubdivisionLayer* unnamed = s->AddNewLayer();
  EXPECT_FALSE(s->IsLayerNameUnique("layer " + std::to_string(unnamed->LayerID), nullptr));
}
