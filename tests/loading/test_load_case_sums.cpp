// A condition's sums on a small fixture, checked against the same figures
// worked out by hand from the weights' places: the lightship counted entry
// by entry, the deadweight as what remains, radii of gyration from the
// points themselves, the totals of one group, suspended loads and a crane
// item hanging from its rope point.
#include <gtest/gtest.h>

#include <cmath>

#include "loading/MavaLoadCaseList.h"
#include "model/TavrenUnit.h"

namespace {

struct TSumsFixture {
  std::unique_ptr<TTavren> M = TTavren::Create();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  TMavaWeightGroup *Hull = nullptr, *Stores = nullptr;
  TMavaLoadCase* C = nullptr;

  TMavaWeightGroup* NewGroup(const char* Name, bool Lightship) {
    auto* G = TTavrenBase::Create<TMavaWeightGroup>(M.get()).release();
    G->SetDescription(Name);
    G->PartOfLightShip = Lightship;
    M->WeightGroups.Add(G);
    return G;
  }
  TMavaWeightItem* NewEntry(double W, T3DCoordinate G, TMavaWeightGroup* Group) {
    TMavaWeightItem* E = L.AddWeightItem();
    E->Weight = W;
    E->CentreOfGravity = G;
    E->AftLimit = G.X - 1;
    E->ForwardLimit = G.X + 1;
    E->SetWeightGroup(Group);
    return E;
  }
  TSumsFixture() {
    Hull = NewGroup("Hull", true);
    Stores = NewGroup("Stores", false);
    NewEntry(10.0, {10.0, 0.0, 4.0}, Hull);
    NewEntry(30.0, {30.0, 2.0, 2.0}, Hull);
    C = L.AddLoadCase();
    C->AddItem()->SetLightshipFilter(L.LightshipFilter(0));
  }
  TMavaLoadCaseItem* PointLoad(double W, T3DCoordinate G, TMavaWeightGroup* Group) {
    TMavaLoadCaseItem* I = C->AddItemInGroup(Group);
    I->Weight = W;
    I->CentreOfGravity = G;
    return I;
  }
};

struct TSumsPoint {
  double W;
  T3DCoordinate P;
};

TEST(LoadCaseSums, TotalsLightshipDeadweightAndRadiiAgreeWithTheHandSums) {
  TSumsFixture F;
  F.PointLoad(20.0, {40.0, -3.0, 6.0}, F.Stores)->FreeSurfaceMoment = 1.5;
  TMavaWeightItem* Provisions = F.NewEntry(5.0, {0.0, 0.0, 10.0}, F.Stores);
  Provisions->FreeSurfaceMoment = 2.0;
  F.C->AddItem()->SetLinkedObject(Provisions);

  const std::vector<TSumsPoint> Points = {
      {10, {10, 0, 4}}, {30, {30, 2, 2}}, {20, {40, -3, 6}}, {5, {0, 0, 10}}};
  double W = 0;
  T3DCoordinate G;
  for (const auto& p : Points) {
    W += p.W;
    G.X += p.W * p.P.X;
    G.Y += p.W * p.P.Y;
    G.Z += p.W * p.P.Z;
  }
  G = {G.X / W, G.Y / W, G.Z / W};
  EXPECT_DOUBLE_EQ(F.C->TotalWeight(), 65.0);
  EXPECT_NEAR(F.C->CentreOfGravity().X, G.X, 1e-12);
  EXPECT_NEAR(F.C->CentreOfGravity().Y, G.Y, 1e-12);
  EXPECT_NEAR(F.C->CentreOfGravity().Z, G.Z, 1e-12);
  EXPECT_DOUBLE_EQ(F.C->EquilibriumWeight(), 65.0);
  EXPECT_DOUBLE_EQ(F.C->TotalFreeSurfaceMoment(), 3.5);

  EXPECT_DOUBLE_EQ(F.C->LightshipWeight(), 40.0);
  EXPECT_DOUBLE_EQ(F.C->LightshipCentreOfGravity().X, 25.0);
  EXPECT_DOUBLE_EQ(F.C->Deadweight(), 25.0);
  // (20·40 + 5·0) / 25 and (20·6 + 5·10) / 25.
  EXPECT_NEAR(F.C->DeadweightCentreOfGravity().X, 32.0, 1e-12);
  EXPECT_NEAR(F.C->DeadweightCentreOfGravity().Z, 6.8, 1e-12);

  // The lightship spreads its weight over its entries' places.
  T3DCoordinate S;
  for (const auto& p : Points) {
    const double dx = p.P.X - G.X, dy = p.P.Y - G.Y, dz = p.P.Z - G.Z;
    S.X += p.W * (dy * dy + dz * dz);
    S.Y += p.W * (dx * dx + dz * dz);
    S.Z += p.W * (dx * dx + dy * dy);
  }
  const T3DCoordinate R = F.C->RadiiOfGyration();
  EXPECT_NEAR(R.X, std::sqrt(S.X / W), 1e-12);
  EXPECT_NEAR(R.Y, std::sqrt(S.Y / W), 1e-12);
  EXPECT_NEAR(R.Z, std::sqrt(S.Z / W), 1e-12);

  TMavaLoadCase::TGroupTotals T;
  ASSERT_TRUE(F.C->WeightGroupTotals(F.Stores, T));
  EXPECT_DOUBLE_EQ(T.Weight, 25.0);
  EXPECT_NEAR(T.Centre.X, 32.0, 1e-12);
  EXPECT_DOUBLE_EQ(T.FreeSurfaceMoment, 3.5);
  EXPECT_TRUE(T.HasFreeSurface);
  // The lightship item has no group; the hull's entries are not items.
  EXPECT_FALSE(F.C->WeightGroupTotals(F.Hull, T));
  EXPECT_EQ(T.Weight, 0.0);
}

TEST(LoadCaseSums, ALightshipAloneLeavesNoDeadweightAndNoWeightNoRadii) {
  TSumsFixture F;
  EXPECT_DOUBLE_EQ(F.C->Deadweight(), 0.0);
  EXPECT_EQ(F.C->DeadweightCentreOfGravity().X, 0.0);
  EXPECT_EQ(F.C->DeadweightCentreOfGravity().Z, 0.0);

  auto Empty = TTavren::Create();
  TMavaLoadCase* C = LoadCaseListOf(Empty.get())->AddLoadCase();
  C->AddItem()->Weight = 0.0;
  const T3DCoordinate R = C->RadiiOfGyration();
  EXPECT_EQ(R.X, 0.0);
  EXPECT_EQ(R.Y, 0.0);
  EXPECT_EQ(R.Z, 0.0);
  EXPECT_EQ(C->CentreOfGravity().X, 0.0);
}

TEST(LoadCaseSums, SuspendedLoadsAndACraneItemAtItsRopePoint) {
  TSumsFixture F;
  TMavaLoadCaseItem* Load = F.PointLoad(0.00005, {5.0, 5.0, 15.0}, F.Stores);
  Load->SetKind(ikCraneLoad);
  Load->Weight = 0.00005;
  EXPECT_FALSE(F.C->HasSuspendedLoads());
  Load->Weight = 0.0002;
  EXPECT_TRUE(F.C->HasSuspendedLoads());

  TMavaLoadCrane* Crane = static_cast<TMavaLoadCrane*>(F.L.Cranes.AddNew(&F.L));
  TMavaLoadCaseItem* Gear = F.C->AddItem();
  Gear->SetLinkedObject(Crane);
  Gear->Weight = 3.0;
  Gear->CraneProperties.SecondAngle = Crane->LuffAngle();
  ASSERT_DOUBLE_EQ(Gear->CraneProperties.HookDrop, 2.0);
  // A hanging load acts through the rope point, whatever the hook drop.
  const T3DCoordinate Hook = Crane->RopePoint();
  const double W = 0.0002 + 3.0;
  EXPECT_DOUBLE_EQ(F.C->SuspendedWeight(), W);
  EXPECT_NEAR(F.C->SuspensionPoint().Z, (0.0002 * 15.0 + 3.0 * Hook.Z) / W, 1e-12);
  EXPECT_NEAR(F.C->SuspensionPoint().X, (0.0002 * 5.0 + 3.0 * Hook.X) / W, 1e-12);
  // In the displacement too, at the rope point, never at the origin.
  EXPECT_NEAR(F.C->TotalWeight(), 40.0 + W, 1e-12);
  EXPECT_NEAR(F.C->CentreOfGravity().Z * F.C->TotalWeight(), 40.0 * 2.5 + 0.0002 * 15.0 + 3.0 * Hook.Z, 1e-9);
  // A crane not in use weighs nothing.
  Gear->CraneProperties.CraneMode = 1;
  EXPECT_DOUBLE_EQ(F.C->SuspendedWeight(), 0.0002);
}

// A part placed from a moveable object of the lightship is in the
// lightship already: without a ballast index it adds nothing to the
// condition's sums, with one only that ballast, and the weight that floats
// the condition is the same; the group's totals leave it out either way.
TEST(LoadCaseSums, APlacedPartOfTheLightshipCountsOnlyItsBallast) {
  TSumsFixture F;
  TMavaLoadCase* C = F.L.AddLoadCase();  // no lightship item
  TMavaLoadCaseItem* Cargo = C->AddItemInGroup(F.Stores);
  Cargo->Weight = 100.0;
  Cargo->CentreOfGravity = {20.0, 0.0, 2.0};
  TMavaMoveableObjectList* O = F.L.AddMoveableObject();
  O->WeightGroup = F.Hull;
  O->WeighAsGroup = true;
  TMavaMoveableObject* Part = O->AddObject();
  Part->Weight = 50.0;
  Part->HasBallastWeights = true;
  Part->BallastWeights = {{"Water", 8.0}};
  TMavaLoadCaseItem* Placed = C->AddItemInGroup(F.Hull);
  Placed->Weight = 50.0;
  Placed->CentreOfGravity = {10.0, 1.0, 6.0};
  Placed->Position = Part;
  Placed->Preset = O->AddPosition();
  ASSERT_TRUE(Placed->IsPlaced());

  TMavaLoadCase::TGroupTotals T;
  Placed->BallastIndex = 255;
  EXPECT_DOUBLE_EQ(C->TotalWeight(), 100.0);
  EXPECT_DOUBLE_EQ(C->CentreOfGravity().X, 20.0);
  EXPECT_DOUBLE_EQ(C->CentreOfGravity().Z, 2.0);
  EXPECT_DOUBLE_EQ(C->EquilibriumWeight(), 100.0);
  EXPECT_FALSE(C->WeightGroupTotals(F.Hull, T));

  Placed->BallastIndex = 0;
  EXPECT_DOUBLE_EQ(C->TotalWeight(), 108.0);
  EXPECT_NEAR(C->CentreOfGravity().X, (100.0 * 20.0 + 8.0 * 10.0) / 108.0, 1e-12);
  EXPECT_NEAR(C->CentreOfGravity().Z, (100.0 * 2.0 + 8.0 * 6.0) / 108.0, 1e-12);
  EXPECT_DOUBLE_EQ(C->EquilibriumWeight(), 108.0);
  // Upright and even keel the floating frame is the ship's.
  EXPECT_NEAR(C->EquilibriumCentreOfGravity().X, C->CentreOfGravity().X, 1e-12);
  EXPECT_NEAR(C->EquilibriumCentreOfGravity().Z, C->CentreOfGravity().Z, 1e-12);
  EXPECT_FALSE(C->WeightGroupTotals(F.Hull, T));
}

}  // namespace
