// Deleting a tank leaves nothing pointing at it: the critical points that
// link it, the skeleton planes its compartments use, the loading-computer
// hand-over and its weight group all forget it (run under AddressSanitizer,
// any later use of a dangling link would be reported).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaEdit.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaObjectUsers.h"
#include "model/MavaSkeleton.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "tank_fixtures.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaCrossflooding.h"
#include "tanks/MavaExtrusionCompartment.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTankParts.h"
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

namespace {

TMavaTankBoxCompartment* RemovalBox(TTavren& M, TMavaTank& T, const char* In, const char* Out, std::uint8_t Side) {
  auto* B = static_cast<TMavaTankBoxCompartment*>(T.AddCompartment(TTavrenBase::Create<TMavaTankBoxCompartment>(&M)));
  for (const auto& [i, text] : {std::pair{0, "10"}, std::pair{1, "30"}, std::pair{2, In}, std::pair{4, Out},
                                std::pair{3, "SHELL"}, std::pair{7, "5"}})
    B->SetExpression(i, text);
  B->Side = Side;
  return B;
}

}  // namespace

// Two wing tanks joined by a cross-flooding duct and an anti-heeling pair,
// one with a sounding pipe, an overflow and a vent, and an extruded tank:
// each edit undone gives the model's file back byte for byte, and a wing
// tank deleted and the model read back leaves the duct and the pair with
// one end and the other tank in its place.
TEST(TankRemoval, EditsUndoneAndTheDeletedTankForgottenInTheFile) {
  auto M = HalfOpenBargeModel();
  TMavaTankList* L = TankListOf(M.get());
  TMavaTank* port = L->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
  port->Name = "WB 1 PS";
  RemovalBox(*M, *port, "2", "SHELL", MavaTanks::SidePort);
  TMavaTank* starboard = L->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
  starboard->Name = "WB 1 SB";
  RemovalBox(*M, *starboard, "SHELL", "-2", MavaTanks::SideStarboard);
  TMavaTank* fuel = L->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
  fuel->Name = "FO";
  fuel->AddCompartment(TTavrenBase::Create<TMavaTankExtrusionCompartment>(M.get()));
  TMavaSoundingDevice* pipe = port->AddSoundingDevice(0);
  pipe->Manual = true;
  pipe->Points = {{20, 6, 0}, {20, 6, 9}};
  pipe->Knuckles = {true, true};
  TMavaTankOverflow* overflow = port->AddOverflow();
  overflow->Outline = {{12, 3}, {14, 3}, {14, 5}};
  TMavaCrossfloodingDevice* duct = L->AddCrossfloodingDevice();
  duct->Name = "X1";
  duct->Tank1 = port;
  duct->Tank2 = starboard;
  duct->Point1 = {20, 6, 0.2};
  duct->Point2 = {20, -6, 0.2};
  TMavaAntiHeelingTankPair* pair = L->AddAntiHeelingPair();
  pair->Tank1 = port;
  pair->Tank2 = starboard;
  M->CriticalPoints->Add(CtPipe)->SetCompartment1(port);
  // 20 x 8 x 5 from the shell to 2 m off the centre line, each side.
  EXPECT_NEAR(port->GetVolume(), 0.98 * 800, 1e-6);
  EXPECT_NEAR(starboard->GetVolume(), 0.98 * 800, 1e-6);

  // The model as its snapshot gives it back (the pointers above are gone).
  TMavaUndoObject* start = M->Edit->CreateUndoObject(false, "start");
  start->Restore();
  start->Delete();
  const std::vector<std::uint8_t> before = ModelFileBytes(*M);
  const struct {
    const char* What;
    std::function<void(TMavaTankList&)> Edit;
  } edits[] = {
      {"a boundary",
       [](TMavaTankList& T) { static_cast<TMavaTankBoxCompartment*>(T.Tank(0)->GetCompartment(0))->SetExpression(7, "6"); }},
      {"the side", [](TMavaTankList& T) { T.Tank(0)->GetCompartment(0)->SetSide(MavaTanks::SideCentre); }},
      {"a wing tank deleted", [](TMavaTankList& T) { T.Tank(0)->Delete(); }},
      {"the other deleted", [](TMavaTankList& T) { T.Tank(1)->Delete(); }},
      {"a compartment deleted", [](TMavaTankList& T) { T.Tank(0)->GetCompartment(0)->Delete(); }},
      {"an extrusion moved", [](TMavaTankList& T) { T.Tank(2)->GetCompartment(0)->Move({1, 0, 0.5}); }},
      {"the duct deleted", [](TMavaTankList& T) { T.GetCrossfloodingDevice(0)->Delete(); }},
      {"a tank copied",
       [](TMavaTankList& T) {
         T.AddTank(std::unique_ptr<TMavaTank>(static_cast<TMavaTank*>(T.Tank(0)->Copy().release())));
       }},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.What);
    M->Edit->CreateUndoObject(true, e.What);
    e.Edit(*TankListOf(M.get()));
    M->SetFileChanged(true);
    EXPECT_NE(ModelFileBytes(*M), before);
    M->Edit->Undo();
    EXPECT_EQ(ModelFileBytes(*M), before);
  }

  TankListOf(M.get())->Tank(0)->Delete();
  const std::vector<std::uint8_t> bytes = ModelFileBytes(*M);
  auto read = TTavren::Create();
  TMavaFileBuffer buffer;
  buffer.ShowReadError = false;
  buffer.AddData(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  buffer.Rewind();
  ASSERT_TRUE(read->LoadBinary(buffer));
  const TMavaTankList* R = TankListOf(read.get());
  ASSERT_EQ(R->TankCount(), 2);
  EXPECT_EQ(R->Tank(0)->Name, "WB 1 SB");
  EXPECT_EQ(R->GetCrossfloodingDevice(0)->Tank1, nullptr);
  EXPECT_EQ(R->GetCrossfloodingDevice(0)->Tank2, R->Tank(0));
  EXPECT_EQ(R->GetAntiHeelingPair(0)->Tank1, nullptr);
  EXPECT_EQ(R->GetAntiHeelingPair(0)->Tank2, R->Tank(0));
  ASSERT_EQ(read->CriticalPoints->Count(), 1);
  EXPECT_EQ(read->CriticalPoints->Point(0)->Compartment1(), nullptr);
  EXPECT_EQ(ModelFileBytes(*read), bytes);
}
