// Layers of the hull: area, weight and centre, placed copies, names.
#include <gtest/gtest.h>

#include <cmath>

#include "support/HullFixtures.h"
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
