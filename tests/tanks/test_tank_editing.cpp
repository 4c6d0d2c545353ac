// Editing a tank as a whole: what Assign and Copy take over and what they
// leave, converting negative boxes (refused without them, asked only when
// the gross volume or centre moved by more than 0.001), and picking the
// compartment nearest the viewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "hydrostatics/MavaImportedTables.h"
#include "model/MavaPreferences.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingViewports.h"
#include "tank_fixtures.h"
#include "tanks/MavaTanklist.h"

namespace {

// A negative box at the top of its tank: converting it lowers the tank's
// first positive box to its floor (to Miss above it, which changes the
// gross volume) and takes it away.
class TEditingNegativeBox : public TTestBoxCompartment {
public:
  double Miss = 0.0;
  bool CanConvert() override { return Negative; }
  TMavaCutResult CutFromPositives() override {
    TMavaTank* tank = Tank;
    if (!tank) return TMavaCutResult::Unchanged;
    for (TMavaTankCompartment* c : tank->Compartments())
      if (auto* box = dynamic_cast<TTestBoxCompartment*>(c); box && box != this && !box->Negative) {
        box->Corner2.Z = Corner1.Z + Miss;
        box->SetBuilt(false);
        std::unique_ptr<TMavaTankCompartment> self = tank->ExtractCompartment(this);
        return TMavaCutResult::Done;
      }
    return TMavaCutResult::Unchanged;
  }
  std::unique_ptr<TMavaTankBase> Copy() override {
    auto c = TTavrenBase::Create<TEditingNegativeBox>(GetOwner());
    c->Assign(*this);
    c->Corner1 = Corner1;
    c->Corner2 = Corner2;
    c->Miss = Miss;
    return c;
  }

protected:
  friend class TTavrenBase;
  using TTestBoxCompartment::TTestBoxCompartment;
};

struct TEditingFixture {
  std::unique_ptr<TTavren> Model = TTavren::Create();
  std::unique_ptr<TMavaTank> Tank = TTavrenBase::Create<TMavaTank>(Model.get());

  TTestBoxCompartment* Box(T3DCoordinate A, T3DCoordinate B) {
    auto c = TTavrenBase::Create<TTestBoxCompartment>(Model.get());
    c->Corner1 = A;
    c->Corner2 = B;
    c->Permeability = 1.0;
    return static_cast<TTestBoxCompartment*>(Tank->AddCompartment(std::move(c)));
  }
  // 4 x 2 x 3 less a negative 4 x 2 x 1 on top: 16 net.
  TEditingNegativeBox* BoxWithNegativeTop(double Miss) {
    Box({0, 0, 0}, {4, 2, 3});
    auto n = TTavrenBase::Create<TEditingNegativeBox>(Model.get());
    n->Corner1 = {0, 0, 2};
    n->Corner2 = {4, 2, 3};
    n->Negative = true;
    n->Permeability = 1.0;
    n->Miss = Miss;
    return static_cast<TEditingNegativeBox*>(Tank->AddCompartment(std::move(n)));
  }
};

TEST(TankEditing, AssignTakesTheContentsAndLeavesColourLabelsAndTables) {
  TEditingFixture f;
  f.Model->WeightGroups.Add(TTavrenBase::Create<TMavaWeightGroup>(f.Model.get()).release());
  auto* group = static_cast<TMavaWeightGroup*>(f.Model->WeightGroups.Items(0));
  TMavaTank& s = *f.Tank;
  s.Name = "DB 3";
  s.ShortName = "DB3";
  s.TankNumber = "31";
  s.Density = 0.85;
  s.UniformPermeability = 0.9;
  s.NonBuoyant = true;
  s.Used = false;
  s.Visible = false;
  s.Value436 = 2.5;
  s.Values914[1] = 7.0;
  s.Flag310 = true;
  s.Flag412 = true;
  s.Color = 0x123456;
  s.AddLabel("P");
  s.TankTables = std::make_unique<TMavaTankTables>();
  s.GrainMomentTable = std::make_unique<TMavaGrainMomentTable>(&s);
  s.GrainMomentTable->Rows.resize(2);
  s.SetWeightGroup(group);
  f.Box({0, 0, 0}, {1, 1, 1})->Name = "Aft part";
  s.AddOverflow()->Name = "Vent";
  TMavaSoundingDevice* chosen = s.AddSoundingDevice(0);
  s.AddSoundingDevice(0);
  chosen->SetActive(true);

  auto target = TTavrenBase::Create<TMavaTank>(f.Model.get());
  target->Color = 0x654321;
  target->AddLabel("Q");
  target->TankTables = std::make_unique<TMavaTankTables>();
  target->Assign(s);
  EXPECT_EQ(target->Name, "DB 3");
  EXPECT_EQ(target->ShortName, "DB3");
  EXPECT_EQ(target->TankNumber, "31");
  EXPECT_EQ(target->Density, 0.85);
  EXPECT_EQ(target->UniformPermeability, 0.9);
  EXPECT_TRUE(target->NonBuoyant);
  EXPECT_FALSE(target->Used);
  EXPECT_FALSE(target->Visible);
  EXPECT_EQ(target->Value436, 2.5);
  EXPECT_EQ(target->Values914[1], 7.0);
  EXPECT_FALSE(target->Flag412);
  EXPECT_FALSE(target->Flag310);
  EXPECT_EQ(target->GetWeightGroup(), group);
  EXPECT_EQ(std::count(group->Items().begin(), group->Items().end(), target.get()), 1);
  ASSERT_EQ(target->CompartmentCount(), 1);
  EXPECT_EQ(target->GetCompartment(0)->Name, "Aft part");
  EXPECT_EQ(target->GetCompartment(0)->Tank, target.get());
  EXPECT_NE(target->GetCompartment(0), s.GetCompartment(0));
  ASSERT_EQ(target->OverflowCount(), 1);
  EXPECT_EQ(target->GetOverflow(0)->Owner, target.get());
  ASSERT_EQ(target->SoundingDeviceCount(), 2);
  EXPECT_EQ(target->GetSoundingDevice(1)->Owner, target.get());
  // The copy measures with the device the source uses.
  EXPECT_EQ(target->FindSoundingDevice(0), target->GetSoundingDevice(0));
  // Its own colour (a new one) and no labels or tables.
  EXPECT_NE(target->Color, 0x123456u);
  EXPECT_NE(target->Color, 0x654321u);
  EXPECT_TRUE(target->Labels.empty());
  EXPECT_EQ(target->TankTables, nullptr);
  EXPECT_EQ(target->GrainMomentTable, nullptr);

  std::unique_ptr<TMavaTankBase> copy = s.Copy();
  EXPECT_EQ(copy->Name, "DB 3 (Copy)");
  EXPECT_EQ(static_cast<TMavaTank&>(*copy).CompartmentCount(), 1);
}

TEST(TankEditing, ConvertWithoutNegativeBoxesChangesNothing) {
  TEditingFixture f;
  TTestBoxCompartment* box = f.Box({0, 0, 0}, {4, 2, 3});
  f.Model->SetFileChanged(false);
  TDialogRecorder dialogs;
  EXPECT_FALSE(f.Tank->CanConvert());
  EXPECT_FALSE(f.Tank->Convert(true, false));
  ASSERT_EQ(f.Tank->CompartmentCount(), 1);
  EXPECT_EQ(f.Tank->GetCompartment(0), box);
  EXPECT_FALSE(f.Model->GetFileChanged());
  EXPECT_EQ(dialogs.Count(), 0u);
}

TEST(TankEditing, ConvertAsksOnlyWhenTheGrossContentsMoved) {
  struct TCase {
    double Miss;
    bool Ask, Silent;
    TModalResult Answer;
    std::size_t Questions;
    bool Converted;
  };
  const TCase cases[] = {
      {0.0, true, false, mrNo, 0, true},      // same volume and centre: no question
      {0.0005, true, false, mrNo, 0, true},   // within 0.001
      {0.5, true, false, mrNo, 1, false},     // asked, declined
      {0.5, true, false, mrYes, 1, true},     // asked, accepted
      {0.5, true, true, mrNo, 0, true},       // silent
      {0.5, false, false, mrNo, 0, true},     // not asked at all
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Miss << " " << c.Ask << c.Silent << " " << c.Answer);
    TEditingFixture f;
    TEditingNegativeBox* negative = f.BoxWithNegativeTop(c.Miss);
    TMavaTankCompartment* positive = f.Tank->GetCompartment(0);
    EXPECT_TRUE(f.Tank->CanConvert());
    EXPECT_NEAR(f.Tank->GetVolume(), 16.0, 1e-9);
    TDialogRecorder dialogs;
    dialogs.Answer(c.Answer);
    EXPECT_EQ(f.Tank->Convert(c.Ask, c.Silent), c.Converted);
    EXPECT_EQ(dialogs.Count(), c.Questions);
    if (c.Questions > 0) {
      EXPECT_EQ(dialogs.Messages()[0].Buttons, mbYesNo);
      EXPECT_EQ(dialogs.Messages()[0].Text,
                "The volume or centre of gravity after conversion is different.\nDo you want to proceed anyway?");
    }
    if (c.Converted) {
      ASSERT_EQ(f.Tank->CompartmentCount(), 1);
      TMavaTankCompartment* kept = f.Tank->GetCompartment(0);
      EXPECT_NE(kept, positive);  // the converted copy took its place
      EXPECT_EQ(kept->Tank, f.Tank.get());
      EXPECT_FALSE(kept->Negative);
      EXPECT_NEAR(f.Tank->GetVolume(), 8.0 * (2.0 + c.Miss), 1e-9);
      EXPECT_FALSE(f.Tank->CanConvert());
    } else {
      ASSERT_EQ(f.Tank->CompartmentCount(), 2);
      EXPECT_EQ(f.Tank->GetCompartment(0), positive);
      EXPECT_EQ(f.Tank->GetCompartment(1), negative);
      EXPECT_NEAR(f.Tank->GetVolume(), 16.0, 1e-9);
    }
  }
}

TEST(TankEditing, PickingPrefersTheHitNearestTheViewer) {
  TEditingFixture f;
  // Two boxes over the same plan, one above the other; the recording view
  // looks down, so the upper one is nearer.
  f.Box({0, 0, 0}, {2, 1, 1});
  f.Box({0, 0, 2}, {2, 1, 3});
  TRecordingOpenGLViewport v;
  const T3DCoordinate centre = v.Project({1.0, 0.5, 3.0});
  T3DCoordinate point;
  double depth = 0.0;
  const double d = f.Tank->DistanceToCursorDepth(std::lround(centre.X), std::lround(centre.Y), v, point, depth);
  EXPECT_LE(d, 1.0);
  EXPECT_NEAR(point.Z, 3.0, 1e-9);
  EXPECT_NEAR(depth, v.Project({1.0, 0.5, 3.0}).Z, 1e-9);
  // Beside both closed bodies nothing is hit.
  double distance = 0.0;
  f.Tank->DistanceToCursor(std::lround(centre.X) + 100, std::lround(centre.Y), v, point, distance);
  EXPECT_GE(distance, 1000000.0);
  // A tank without compartments is never the nearest.
  auto empty = TTavrenBase::Create<TMavaTank>(f.Model.get());
  EXPECT_EQ(empty->DistanceToCursorDepth(0, 0, v, point, depth), 1000000.0);
}

}  // namespace
