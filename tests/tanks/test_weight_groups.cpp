// Weight groups: their members, the refusal rules of the light-ship and
// loading-condition flags, the seeded colour and the delete cascade.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaRandom.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "tanks/MavaCrossflooding.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

// A member of a kind the tanks do not provide yet (weight items, loading-
// condition items) or of no known kind.
class TWgMember final : public IMavaWeightGroupMember {
public:
  explicit TWgMember(TMavaWeightGroupMemberKind AKind) : Kind(AKind) {}
  // Takes the member out of its group so that the group keeps no dangling pointer. The group must
  // still be alive, so the tests declare their members after the model and these are destroyed
  // first.
  ~TWgMember() {
    if (Group) Group->RemoveItem(this);
  }
  // Sets both ends of the link. It does not leave an earlier group, so a member should join only
  // once.
  void Join(TMavaWeightGroup* G) {
    Group = G;
    G->AddItem(this);
  }
  void WeightGroupDestroyed(TMavaWeightGroup* G) override {
    // Notice of another group's end must not cut the link to the present one.
    if (Group == G) Group = nullptr;
  }
  TMavaWeightGroupMemberKind WeightGroupMemberKind() const override { return Kind; }
  // The tests own these members, so nothing is freed here: the member drops its pointer and counts
  // the call. The cleared pointer also keeps the destructor from reaching into the deleted group.
  void DeleteWithGroup(TMavaWeightGroup* G) override {
    WeightGroupDestroyed(G);
    ++Deleted;
  }
  TMavaWeightGroupMemberKind Kind;
  TMavaWeightGroup* Group = nullptr;
  int Deleted = 0;
};

TMavaWeightGroup* WgGroup(TTavren& M) {
  // The released pointer goes straight into the model's list, and the one returned is for use by
  // the test only.
  TMavaWeightGroup* g = TTavrenBase::Create<TMavaWeightGroup>(&M).release();
  M.WeightGroups.Add(g);
  return g;
}

TMavaTank* WgTank(TTavren& M, const std::string& Name, TMavaWeightGroup* G) {
  TMavaTank* t = TankListOf(&M)->AddTank(TTavrenBase::Create<TMavaTank>(&M));
  t->Name = Name;
  // Puts the tank into the group's member list as well, which is why TankCount sees it.
  t->SetWeightGroup(G);
  return t;
}

}  // namespace

TEST(WeightGroupFlags, RefusalRules) {
  using K = TMavaWeightGroupMemberKind;
  struct TCase {
    const char* What;
    bool LightShip;                  // the group's state before
    std::vector<K> Members;
    bool Flag;                       // false: PartOfLightShip, true: IncludeInLoadcases
    bool Value;
    const char* Refusal;             // nullptr: allowed
  };
  // The first case has a tank and a loading-condition item, and expects the message about tanks,
  // so that check has to come first. Weight items bar a light-ship group from the conditions but
  // do not stop a group from leaving them; loading-condition items do.
  const TCase Cases[] = {
      {"tank and items, to light ship", false, {K::LoadCaseItem, K::Tank}, false, true,
       "This weight group contains tanks!"},
      {"items, to light ship", false, {K::LoadCaseItem}, false, true,
       "This group is already used in loading conditions!"},
      {"empty, to light ship", false, {}, false, true, nullptr},
      {"light ship with weight items, to conditions", true, {K::WeightItem}, true, true, "Not allowed!"},
      {"empty light ship, to conditions", true, {}, true, true, nullptr},
      {"items, out of conditions", false, {K::LoadCaseItem}, true, false,
       "This group is already used in loading conditions!"},
      {"weight items, out of conditions", false, {K::WeightItem}, true, false, nullptr},
      {"light ship, out of it", true, {K::WeightItem}, false, false, nullptr},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.What);
    TDialogRecorder Dialogs;
    auto M = TTavren::Create();
    TMavaWeightGroup* G = WgGroup(*M);
    G->PartOfLightShip = c.LightShip;
    // Each case starts with exactly one flag set. Switching the other one on must therefore switch
    // this one off, as the check for "never both" demands.
    G->IncludeInLoadcases = !c.LightShip;
    std::vector<std::unique_ptr<TWgMember>> Members;
    for (K Kind : c.Members) {
      if (Kind == K::Tank) {
        WgTank(*M, "T", G);
        continue;
      }
      Members.push_back(std::make_unique<TWgMember>(Kind));
      Members.back()->Join(G);
    }
    // Building the group and its members may mark the model as changed. Reset here, the mark tells
    // only what the setter did.
    M->SetFileChanged(false);
    if (c.Flag)
      G->SetIncludeInLoadcases(c.Value);
    else
      G->SetPartOfLightShip(c.Value);
    if (c.Refusal) {
      ASSERT_EQ(Dialogs.Count(), 1u);
      EXPECT_EQ(Dialogs.Messages()[0].Text, c.Refusal);
      EXPECT_EQ(Dialogs.Messages()[0].Kind, mtError);
      // A refusal must leave both flags and the file's changed mark as they were, not just show
      // the message.
      EXPECT_EQ(G->PartOfLightShip, c.LightShip);
      EXPECT_EQ(G->IncludeInLoadcases, !c.LightShip);
      EXPECT_FALSE(M->GetFileChanged());
    } else {
      EXPECT_EQ(Dialogs.Count(), 0u);
      // For the empty light ship, IncludeInLoadcases goes from false to true, and the next check
      // then needs PartOfLightShip to have dropped to false.
      EXPECT_EQ(c.Flag ? G->IncludeInLoadcases : G->PartOfLightShip, c.Value);
      EXPECT_FALSE(G->PartOfLightShip && G->IncludeInLoadcases) << "never both";
      EXPECT_TRUE(M->GetFileChanged());
    }
  }
}

TEST(WeightGroupMembers, CountsLegendColourAndKindNames) {
  auto M = TTavren::Create();
  TMavaWeightGroup* G = WgGroup(*M);
  TMavaTank* Hidden = WgTank(*M, "Void", G);
  // Such a tank still counts as a member but does not bring its group into the legend.
  Hidden->NonBuoyant = true;
  TWgMember Item(TMavaWeightGroupMemberKind::WeightItem);
  Item.Join(G);
  EXPECT_EQ(G->TankCount(), 1);
  EXPECT_EQ(G->WeightItemCount(), 1);
  EXPECT_EQ(G->LoadCaseItemCount(), 0);
  EXPECT_FALSE(G->IncludeInLegend()) << "a non-buoyant tank only";
  TMavaTank* Ballast = WgTank(*M, "WB", G);
  EXPECT_TRUE(G->IncludeInLegend());
  Ballast->Used = false;
  EXPECT_FALSE(G->IncludeInLegend());
  Ballast->Used = true;
  // With false the tank "Void" is left out, although it belongs to the group.
  EXPECT_EQ(TankListOf(M.get())->CollectTanksOfGroup(G, false), std::vector<TMavaTank*>{Ballast});
  Ballast->SetWeightGroup(M->WeightGroup(0));
  EXPECT_EQ(G->TankCount(), 1) << "moving a tank leaves the old group";
  EXPECT_EQ(M->WeightGroup(0)->GetItem(M->WeightGroup(0)->Count() - 1), Ballast);

  // A seeded generator gives the same colour again.
  RandSeed(1234);
  // The colour is drawn while the group is created, so the seed must be set directly before each
  // creation. Another random number taken in between would shift the result.
  const TColor First = TTavrenBase::Create<TMavaWeightGroup>(M.get())->Color;
  RandSeed(1234);
  EXPECT_EQ(TTavrenBase::Create<TMavaWeightGroup>(M.get())->Color, First);

  EXPECT_EQ(WeightGroupKindName(10), "Water ballast");
  // Kinds run from 0 to 10 inclusive; 11 is the first number without a name.
  for (std::int32_t k = 0; k <= 10; ++k) EXPECT_FALSE(WeightGroupKindName(k).empty()) << k;
  EXPECT_TRUE(WeightGroupKindName(11).empty());
}

// Deleting a group leaves nothing in the model that points at it: checked
// by walking everything that refers to groups.
TEST(WeightGroupDelete, ClearsEveryReferenceTheModelHolds) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  TMavaWeightGroup* G = WgGroup(*M);
  TMavaWeightGroup* Other = M->WeightGroup(1);
  TMavaTank* A = WgTank(*M, "A", G);
  TMavaTank* Kept = WgTank(*M, "Kept", Other);
  WgTank(*M, "B", G);
  TMavaTankList& L = *TankListOf(M.get());
  TMavaCrossfloodingDevice* D = L.AddCrossfloodingDevice();
  // One end is a tank that goes with the group and the other a tank that stays, to show that only
  // the first end is cleared.
  D->Tank1 = A;
  D->Tank2 = Kept;
  A->SetSelected(true);
  M->ProbOilOutflow->WeightGroups = {G, Other};
  TWgMember Item(TMavaWeightGroupMemberKind::LoadCaseItem), Stranger(TMavaWeightGroupMemberKind::Other);
  Item.Join(G);
  Stranger.Join(G);
  const std::int32_t Groups = M->NumberOfWeightGroups();
  // The group no longer exists after Delete, so its address is kept as a number, which can still
  // be compared when the pointer may not be used.
  const std::uintptr_t Gone = reinterpret_cast<std::uintptr_t>(G);

  G->Delete();

  ASSERT_EQ(M->NumberOfWeightGroups(), Groups - 1);
  for (std::int32_t i = 0; i < M->NumberOfWeightGroups(); ++i)
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(M->WeightGroup(i)), Gone);
  // A and B go with their group; the tank in the other group is untouched.
  ASSERT_EQ(L.TankCount(), 1);
  EXPECT_EQ(L.Tank(0), Kept);
  for (std::int32_t i = 0; i < L.TankCount(); ++i)
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(L.Tank(i)->GetWeightGroup()), Gone);
  EXPECT_EQ(D->Tank1, nullptr) << "the deleted tank's device end";
  EXPECT_EQ(D->Tank2, Kept);
  EXPECT_EQ(L.NumberOfSelectedTanks(), 0);
  for (TTavrenBase* g : M->ProbOilOutflow->WeightGroups) EXPECT_NE(reinterpret_cast<std::uintptr_t>(g), Gone);
  EXPECT_EQ(M->ProbOilOutflow->WeightGroups.size(), 1u);
  EXPECT_EQ(Item.Group, nullptr);
  // The item is told once, through DeleteWithGroup. Stranger is of kind Other and accounts for the
  // single message below.
  EXPECT_EQ(Item.Deleted, 1);
  EXPECT_EQ(Stranger.Group, nullptr) << "an object of no known kind forgets the group too";
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "Unknown object type in TMavaWeightGroup.Delete");

  // Later modules add their steps to the same cascade, in its order.
  std::vector<std::string> Seen;
  // The number after Tanks places this step behind the removal of the tanks, while the group
  // itself can still be asked for its count. The step holds a reference to Seen.
  AddWeightGroupDeleteStep({MavaWeightGroupSteps::Tanks + 1, "test", [&](TTavren&, TMavaWeightGroup& Group) {
                              Seen.push_back(std::to_string(Group.TankCount()));
                            }});
  TMavaWeightGroup* H = WgGroup(*M);
  WgTank(*M, "C", H);
  H->Delete();
  // The step is not tied to this model, so it must be removed by name before Seen goes out of
  // scope, or a later deletion would call it with a dead reference.
  RemoveWeightGroupDeleteStep("test");
  EXPECT_EQ(Seen, std::vector<std::string>{"0"}) << "runs after the tanks went";
  EXPECT_EQ(L.TankCount(), 1);
}
