// Deleting a tank leaves nothing pointing at it: the critical points that
// link it, the skeleton planes its compartments use, the loading-computer
// hand-over and its weight group all forget it (run under AddressSanitizer,
// any later use of a dangling link would be reported).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/MavaCriticalPoint.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaObjectUsers.h"
#include "model/MavaSkeleton.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "tank_fixtures.h"
#include "tanks/MavaTanklist.h"

TEST(TankRemoval, DeleteLeavesNoReference) {
  auto M = TTavren::Create();
  auto owned = TTavrenBase::Create<TMavaTank>(M.get());
  TMavaTank* tank = owned.get();
  auto keep = TTavrenBase::Create<TMavaTank>(M.get());
  auto c = TTavrenBase::Create<TTestBoxCompartment>(M.get());
  c->Corner1 = {0, 0, 0};
  c->Corner2 = {4, 2, 3};
  TMavaTankCompartment* box = tank->AddCompartment(std::move(c));

  TMavaCriticalPoint* vent = M->CriticalPoints->Add(CtPipe);
  vent->SetCompartment1(tank);
  vent->SetCompartment2(keep.get());
  TMavaCriticalPoint* door = M->CriticalPoints->Add(CtWatertight);
  door->SetCompartment1(keep.get());
  door->SetCompartment2(tank);
  TMavaSkeletonPlane* deck = M->Skeleton->NewPlane({0, 0, 1, -3});
  deck->AddCompartment(box);
  M->WeightGroups.Add(TTavrenBase::Create<TMavaWeightGroup>(M.get()).release());
  auto* group = static_cast<TMavaWeightGroup*>(M->WeightGroups.Items(0));
  tank->SetWeightGroup(group);
  M->LoadicatorData->Tanks = {tank, keep.get()};

  owned.release()->Delete();

  EXPECT_EQ(vent->Compartment1(), nullptr);
  EXPECT_EQ(vent->Compartment2(), static_cast<IMavaLinkedTank*>(keep.get()));
  EXPECT_EQ(door->Compartment1(), static_cast<IMavaLinkedTank*>(keep.get()));
  EXPECT_EQ(door->Compartment2(), nullptr);
  EXPECT_EQ(deck->CompartmentCount(), 0);
  EXPECT_TRUE(group->Items().empty());
  const auto& held = M->LoadicatorData->Tanks;
  EXPECT_EQ(std::count(held.begin(), held.end(), static_cast<TTavrenBase*>(keep.get())), 1);
  EXPECT_EQ(held.size(), 1u);
  EXPECT_EQ(M->Skeleton->PlanesUsing(keep.get()).size(), 0u);
}

namespace {

// The modules above the model, told of a deleted tank: each notes the tank's
// name, which reads back only while the tank is still whole.
struct TToldOfTanks final : IMavaLoadCaseUsers, IMavaDamageUsers, IMavaDrawingUsers {
  std::vector<std::string> Told;
  void ForgetTank(TTavren&, const TTavrenBase* Tank) override { Note(Tank); }
  void ObjectRemoved(TTavren&, const TTavrenBase* Object) override { Note(Object); }
  void Note(const TTavrenBase* Object) { Told.push_back(static_cast<const TMavaTank*>(Object)->Name); }
};

}  // namespace

TEST(TankRemoval, LoadingConditionsDamageAndDrawingsAreToldFirst) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  tank->Name = "WB 3 PS";
  TToldOfTanks told;
  InstallLoadCaseUsers(&told);
  InstallDamageUsers(&told);
  InstallDrawingUsers(&told);
  tank.release()->Delete();
  InstallLoadCaseUsers(nullptr);
  InstallDamageUsers(nullptr);
  InstallDrawingUsers(nullptr);
  EXPECT_EQ(told.Told, (std::vector<std::string>{"WB 3 PS", "WB 3 PS", "WB 3 PS"}));
}

TEST(TankRemoval, CopyIsNamedAsACopy) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  tank->Name = "WB 1";
  tank->Density = 1.025;
  std::unique_ptr<TMavaTankBase> copy = tank->Copy();
  auto* t = dynamic_cast<TMavaTank*>(copy.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Name, "WB 1 (Copy)");
  EXPECT_EQ(t->Density, 1.025);
}
