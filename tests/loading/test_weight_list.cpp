// The weight list and the light-ship filters: the entries' record at each
// version that changed it, read back into items that link to them; what
// deleting an entry leaves in the conditions; the filters' sums, worked out
// by hand, and a query that leaves the model as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaLoadCaseList.h"
#include "model/TavrenUnit.h"
#include "support/LoadCaseFixtures.h"

namespace {

struct TWlFixture {
  std::unique_ptr<TTavren> M = TTavren::Create();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  TMavaWeightGroup* Group(const char* Name, bool Lightship) { return AddWeightGroup(*M, Name, Lightship); }
  TMavaWeightItem* Entry(const char* Name, double W, T3DCoordinate G, double Aft, double Fwd,
                         TMavaWeightGroup* Group) {
    TMavaWeightItem* E = L.AddWeightItem();
    E->Name = Name;
    E->Weight = W;
    E->CentreOfGravity = G;
    E->AftLimit = Aft;
    E->ForwardLimit = Fwd;
    E->SetWeightGroup(Group);
    return E;
  }
};

std::unique_ptr<TTavren> WlSavedAndRead(TTavren& M, std::uint16_t Version) {
  M.SetFileVersion(Version);
  TMavaFileBuffer B;
  M.SaveBinary(B);
  B.Rewind();
  B.ShowReadError = false;
  auto Back = TTavren::Create();
  EXPECT_TRUE(Back->LoadBinary(B)) << "version " << Version;
  return Back;
}

TEST(WeightList, EntriesComeBackAtEachVersionThatChangedTheirRecord) {
  for (std::uint16_t v : {25, 28, 85, 98, 137, 180, 190, 217, 307, 384}) {
    SCOPED_TRACE("version " + std::to_string(v));
    TWlFixture F;
    TMavaWeightGroup* Stores = F.Group("Stores", false);
    TMavaWeightItem* E = F.Entry("Anchör", 12.5, {30.0, -1.5, 8.25}, 28.0, 32.0, Stores);
    E->WeightPerCondition = true;
    E->FreeSurfaceMoment = 3.5;
    E->FixedInConditions = true;
    TMavaLoadCase* C = F.L.AddLoadCase();
    C->SetName("Departure");
    C->AddItem()->SetLinkedObject(E);

    auto Back = WlSavedAndRead(*F.M, v);
    const TMavaLoadCaseList& L = *LoadCaseListOf(Back.get());
    ASSERT_EQ(L.WeightItemCount(), 1);
    const TMavaWeightItem* R = L.WeightItem(0);
    const double Tol = v < 147 ? 1e-5 : 0.0;  // single precision before 147
    EXPECT_EQ(R->Name, "Anchör");
    EXPECT_NEAR(R->Weight, 12.5, Tol);
    EXPECT_NEAR(R->CentreOfGravity.Y, -1.5, Tol);
    EXPECT_NEAR(R->CentreOfGravity.Z, 8.25, Tol);
    EXPECT_NEAR(R->AftLimit, 28.0, Tol);
    EXPECT_NEAR(R->ForwardLimit, 32.0, Tol);
    EXPECT_EQ(R->WeightPerCondition, v >= 85);
    EXPECT_NEAR(R->FreeSurfaceMoment, v >= 98 ? 3.5 : 0.0, Tol);
    EXPECT_EQ(R->FixedInConditions, v >= 190);
    ASSERT_NE(R->WeightGroup(), nullptr);
    // Before 28 no group index is stored: the reader gives "Miscellaneous".
    EXPECT_EQ(R->WeightGroup()->Description(), v >= 28 ? "Stores" : "Miscellaneous");
    EXPECT_TRUE(R->WeightGroup()->HasItem(R));
    TMavaLoadCaseItem* I = L.LoadCase(0)->Item(0);
    EXPECT_EQ(I->WeightItem(), R);
    EXPECT_EQ(I->GetName(), R->Name);
    EXPECT_NEAR(I->GetCentreOfGravity().X, 30.0, Tol);
    EXPECT_EQ(I->IsFixed(), v >= 190);
  }
}

// A group index out of range reads as none (never a reach outside the
// groups); an old entry flagged as lightship then goes into "Lightship".
TEST(WeightList, AGroupIndexOutOfRangeReadsAsNone) {
  for (bool Legacy : {false, true}) {
    TWlFixture F;
    TMavaWeightItem* E = F.Entry("Spares", 1.0, {}, 0.0, 0.0, nullptr);
    E->LegacyLightship = Legacy;
    TMavaFileBuffer B;
    B.Version = CurrentVersion;
    E->SaveBinary(B);
    // The group index follows the name ("Spares" as UTF-16: 4 + 12 bytes).
    const std::int32_t Far = 1000;
    std::memcpy(const_cast<std::uint8_t*>(B.GetBytes()) + 16, &Far, 4);
    B.Rewind();
    TMavaWeightItem R(&F.L);
    R.LoadBinary(B);
    EXPECT_FALSE(B.ReadError);
    EXPECT_EQ(R.WeightGroup(), nullptr);
    EXPECT_DOUBLE_EQ(R.Weight, 1.0);

    // Through the section: the reader's group for entries without one.
    F.M->SetFileVersion(CurrentVersion);
    auto Back = WlSavedAndRead(*F.M, CurrentVersion);
    const TMavaWeightGroup* G = LoadCaseListOf(Back.get())->WeightItem(0)->WeightGroup();
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->Description(), Legacy ? "Lightship" : "Miscellaneous");
    EXPECT_EQ(G->PartOfLightShip, Legacy);
    // A light-ship group is never one of the conditions' groups; the group
    // made here is stored as it was made, so the file reads back the same.
    EXPECT_EQ(G->IncludeInLoadcases, !Legacy);
    TMavaFileBuffer First;
    Back->SaveBinary(First);
    auto Again = WlSavedAndRead(*Back, CurrentVersion);
    TMavaFileBuffer Second;
    Again->SaveBinary(Second);
    ASSERT_EQ(First.Size(), Second.Size());
    EXPECT_EQ(std::memcmp(First.GetBytes(), Second.GetBytes(), static_cast<std::size_t>(First.Size())), 0);
  }
}

TEST(WeightList, OwnWeightPerConditionOnlyOutsideTheLightship) {
  TWlFixture F;
  struct {
    TMavaWeightGroup* Group;
    bool PerCondition, Expected;
  } Cases[] = {{F.Group("Stores", false), true, true},
               {F.Group("Hull", true), true, false},
               {nullptr, true, false},
               {F.Group("Crew", false), false, false}};
  for (const auto& K : Cases) {
    TMavaWeightItem* E = F.Entry("E", 5.0, {}, 0.0, 0.0, K.Group);
    E->WeightPerCondition = K.PerCondition;
    EXPECT_EQ(E->HasOwnWeightPerCondition(), K.Expected);
    EXPECT_EQ(E->IsLightship(), K.Group && K.Group->PartOfLightShip);
    // An item of the entry weighs its own weight only when it keeps one.
    TMavaLoadCaseItem* I = F.L.AddLoadCase()->AddItem();
    I->SetLinkedObject(E);
    I->SetWeight(2.0);
    EXPECT_DOUBLE_EQ(I->GetWeight(), K.Expected ? 2.0 : 5.0);
  }
}

TEST(WeightList, DeletingAnEntryLeavesPointLoadsWithItsValues) {
  for (bool PerCondition : {false, true}) {
    TWlFixture F;
    TMavaWeightGroup* Stores = F.Group("Stores", false);
    TMavaWeightItem* E = F.Entry("Provisions", 8.0, {20.0, 0.5, 6.0}, 18.0, 22.0, Stores);
    E->FreeSurfaceMoment = 1.25;
    E->WeightPerCondition = PerCondition;
    std::vector<TMavaLoadCaseItem*> Items;
    for (int c = 0; c < 3; ++c) {
      TMavaLoadCase* C = F.L.AddLoadCase();
      Items.push_back(C->AddItem());
      Items.back()->SetLinkedObject(E);
      Items.back()->SetWeight(3.0 + c);
      C->Solution.Calculated = true;
    }
    F.M->SetFileChanged(false);
    E->Delete();
    EXPECT_EQ(F.L.WeightItemCount(), 0);
    EXPECT_FALSE(Stores->HasItem(E));
    EXPECT_TRUE(F.M->GetFileChanged());
    for (int c = 0; c < 3; ++c) {
      const TMavaLoadCaseItem* I = Items[static_cast<std::size_t>(c)];
      EXPECT_EQ(I->Kind(), ikPointLoad);
      EXPECT_EQ(I->WeightItem(), nullptr);
      EXPECT_EQ(I->GetName(), "Provisions");
      EXPECT_DOUBLE_EQ(I->GetWeight(), PerCondition ? 3.0 + c : 8.0);
      EXPECT_DOUBLE_EQ(I->GetCentreOfGravity().Z, 6.0);
      EXPECT_DOUBLE_EQ(I->GetForwardLimit(), 22.0);
      EXPECT_DOUBLE_EQ(I->GetFreeSurfaceMoment(), 1.25);
      EXPECT_FALSE(F.L.LoadCase(c)->Calculated());
    }
  }
}

// Deleting the group deletes its entries the same way.
// A copy is a member of its group, so the group's deletion reaches it too;
// in a lightship group it carries no free-surface moment.
TEST(WeightList, ACopyJoinsTheGroupOfItsSource) {
  TWlFixture F;
  for (bool Lightship : {false, true}) {
    TMavaWeightGroup* G = F.Group("G", Lightship);
    TMavaWeightItem* E = F.Entry("Winch", 2.0, {1.0, 2.0, 3.0}, 0.0, 2.0, G);
    E->FreeSurfaceMoment = 0.5;
    TMavaWeightItem* Copy = F.L.AddWeightItem();
    Copy->Assign(*E);
    EXPECT_TRUE(G->HasItem(Copy));
    EXPECT_DOUBLE_EQ(Copy->FreeSurfaceMoment, Lightship ? 0.0 : 0.5);
    G->Delete();
    EXPECT_EQ(F.L.IndexOfWeightItem(Copy), -1);
  }
  EXPECT_EQ(F.L.WeightItemCount(), 0);
}

TEST(WeightList, DeletingTheGroupDeletesItsEntries) {
  TWlFixture F;
  TMavaWeightGroup* Stores = F.Group("Stores", false);
  F.Entry("Provisions", 8.0, {}, 0.0, 0.0, Stores);
  F.Entry("Paint", 1.0, {}, 0.0, 0.0, Stores);
  Stores->Delete();
  EXPECT_EQ(F.L.WeightItemCount(), 0);
}

// Sums worked out by hand: 10 t at x 10, 30 t at x 30 give 40 t at x 25.
TEST(LightshipFilter, SumsTheEntriesOfTheGroupsItAdmits) {
  TWlFixture F;
  TMavaLightshipFilter& Filter = *F.L.LightshipFilter(0);
  // Nothing collected: all zero.
  TMavaWeightSum S = Filter.GetWeight(nullptr, false, false);
  EXPECT_EQ(S.Weight, 0.0);
  EXPECT_EQ(S.Centre.X, 0.0);
  EXPECT_EQ(S.AftLimit, 0.0);
  EXPECT_EQ(S.ForwardLimit, 0.0);

  TMavaWeightGroup* Hull = F.Group("Hull", true);
  TMavaWeightGroup* Machinery = F.Group("Machinery", true);
  TMavaWeightGroup* Stores = F.Group("Stores", false);
  F.Entry("Steel", 10.0, {10.0, 0.0, 4.0}, 0.0, 20.0, Hull);
  F.Entry("Engine", 30.0, {30.0, 2.0, 2.0}, 25.0, 35.0, Machinery);
  F.Entry("Provisions", 99.0, {50.0, 0.0, 0.0}, 45.0, 55.0, Stores);  // not lightship
  F.Entry("Dust", 1e-6, {-100.0, 0.0, 0.0}, -200.0, 200.0, Hull);     // below the threshold
  S = Filter.GetWeight(nullptr, false, false);
  EXPECT_DOUBLE_EQ(S.Weight, 40.0);
  EXPECT_DOUBLE_EQ(S.Centre.X, 25.0);
  EXPECT_DOUBLE_EQ(S.Centre.Y, 1.5);
  EXPECT_DOUBLE_EQ(S.Centre.Z, 2.5);
  EXPECT_DOUBLE_EQ(S.AftLimit, 0.0);
  EXPECT_DOUBLE_EQ(S.ForwardLimit, 35.0);

  // Radii of gyration's sums about (25, 1.5, 2.5): 10·(1.5² + 1.5²) + 30·(0.5² + 0.5²) about x.
  TMavaInertiaSums I;
  Filter.AddInertia(nullptr, S.Centre, I);
  EXPECT_DOUBLE_EQ(I.Weight, 40.0 + 1e-6);
  EXPECT_NEAR(I.Inertia.X, 10 * (2.25 + 2.25) + 30 * (0.25 + 0.25), 1e-9 + 1e-6 * 1e5);
  EXPECT_NEAR(I.Inertia.Z, 10 * (225 + 2.25) + 30 * (25 + 0.25), 1e-9 + 1e-6 * 2e4);

  // A chosen list admits only its groups.
  Filter.SetUseAllLightshipGroups(false);
  Filter.RemoveGroup(Machinery);
  EXPECT_DOUBLE_EQ(Filter.GetWeight(nullptr, false, false).Weight, 10.0);
  // With all groups a group that joins the lightship is admitted at once.
  Filter.SetUseAllLightshipGroups(true);
  Stores->PartOfLightShip = true;
  EXPECT_DOUBLE_EQ(Filter.GetWeight(nullptr, false, false).Weight, 139.0);

  // A "Lightship" item of a condition weighs what its filter sums.
  TMavaLoadCaseItem* Item = F.L.AddLoadCase()->AddItem();
  Item->SetLightshipFilter(&Filter);
  EXPECT_DOUBLE_EQ(Item->GetWeight(), 139.0);
  EXPECT_DOUBLE_EQ(Item->GetForwardLimit(), 55.0);
}

TEST(LightshipFilter, ChosenGroupsComeBackAndAllGroupsWriteOnlyTheFlag) {
  TWlFixture F;
  TMavaWeightGroup* Hull = F.Group("Hull", true);
  F.Group("Machinery", true);
  TMavaLightshipFilter* All = F.L.LightshipFilter(0);
  TMavaLightshipFilter* Chosen = F.L.AddLightshipFilter();
  Chosen->SetName("  Hull only ");
  Chosen->SetUseAllLightshipGroups(false);
  Chosen->Groups = {Hull};
  TMavaFileBuffer B;
  B.Version = CurrentVersion;
  All->SaveBinary(B);
  EXPECT_EQ(B.Size(), 4 + 9 + 1);  // the name "Lightship" and the flag
  auto Back = WlSavedAndRead(*F.M, CurrentVersion);
  const TMavaLightshipFilter* R = LoadCaseListOf(Back.get())->LightshipFilter(1);
  EXPECT_EQ(R->Name, "Hull only");
  ASSERT_EQ(R->AdmittedGroups().size(), 1u);
  EXPECT_EQ(R->AdmittedGroups()[0]->Description(), "Hull");
}

// The cranes count in their first stowage position, worked out on copies:
// the crane stays as the user set it and the model is not modified.
TEST(LightshipFilter, CranesCountStowedWithoutTouchingTheModel) {
  TWlFixture F;
  TMavaLoadCrane* C = static_cast<TMavaLoadCrane*>(F.L.Cranes.AddNew(&F.L));
  C->BoomWeight = 12.0;
  C->SetLuffAngle(60.0);
  TMavaLoadCrane* Own = static_cast<TMavaLoadCrane*>(F.L.Cranes.AddNew(&F.L));
  Own->BoomWeight = 50.0;
  Own->OwnWeightInLoadCases = true;  // counted by its items instead
  F.M->SetFileChanged(false);
  const TMavaWeightSum S = F.L.LightshipFilter(0)->GetWeight(nullptr, false, true);
  EXPECT_DOUBLE_EQ(S.Weight, 12.0);
  EXPECT_DOUBLE_EQ(S.AftLimit, C->CurrentPosition().X - C->PedestalLength / 2);
  EXPECT_DOUBLE_EQ(S.ForwardLimit, C->CurrentPosition().X + C->PedestalLength / 2);
  EXPECT_DOUBLE_EQ(C->LuffAngle(), 60.0);
  EXPECT_FALSE(F.M->GetFileChanged());
  // Without the switch the cranes count not at all.
  EXPECT_DOUBLE_EQ(F.L.LightshipFilter(0)->GetWeight(nullptr, false, false).Weight, 0.0);
}

}  // namespace
