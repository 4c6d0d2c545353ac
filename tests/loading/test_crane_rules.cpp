// Safe-working-load curves, crane weight sums, fly-jib selection, the
// setters' clamps, stowage, copies, scaling and units of lifting gear,
// against values worked out by hand.
#include <gtest/gtest.h>

#include <stdexcept>

#include "crane_fixtures.h"
#include "foundation/MavaRandom.h"
#include "model/MavaProjectSettings.h"

namespace {

// Values holds the radii in its first half and the loads in its second, so {10, 20, 100, 50} makes
// the points (10, 100) and (20, 50). Without an Owner there is no crane whose radius offset could
// enter RadiusForLoad.
TMavaSWLCurve CurveOf(std::initializer_list<double> Values, const TMavaLoadCraneBase* Owner = nullptr) {
  TMavaSWLCurve c(Owner);
  c.SetPoints(std::vector<double>(Values), 0.0, 0.0);
  return c;
}

// The saved record as a string, so that two pieces of gear can be compared in one step by all that
// SaveBinary writes. The length is passed explicitly because the record may hold zero bytes, at
// which a plain C string would end.
std::string CraneRecordBytes(const TMavaLoadCraneBase& C) {
  TMavaFileBuffer b;
  CraneFixtureBuffer(b, CurrentVersion);
  C.SaveBinary(b);
  return std::string(reinterpret_cast<const char*>(b.GetBytes()), static_cast<std::size_t>(b.Size()));
}

}  // namespace

TEST(CraneSWLCurve, LoadAtRadiusFollowsTheSegments) {
  // (10 m, 100 t) to (20 m, 50 t): the first load inside 10 m, linear out
  // to 20 m, nothing from 20.001 m on.
  const TMavaSWLCurve c = CurveOf({10, 20, 100, 50});
  struct Case {
    double Radius, Load;
  };
  // At 12.5 m a quarter of the segment is used up: 100 - 50 * 2.5 / 10 = 87.5. The last radius has
  // a small tolerance, so 20.0005 still carries 50 while 20.001 carries nothing.
  for (const Case& k : {Case{0, 100}, Case{5, 100}, Case{10, 100}, Case{12.5, 87.5}, Case{15, 75}, Case{20, 50},
                        Case{20.0005, 50}, Case{20.001, 0}, Case{30, 0}})
    EXPECT_NEAR(c.LoadAtRadius(k.Radius), k.Load, 1e-9) << "at " << k.Radius;
  EXPECT_EQ(TMavaSWLCurve().LoadAtRadius(5), 0.0);
  // Two points at one radius: the step takes the load before it.
  const TMavaSWLCurve step = CurveOf({10, 10, 20, 100, 80, 60});
  EXPECT_EQ(step.LoadAtRadius(10), 100.0);
  // Beyond the step the second load counts: halfway from (10, 80) to (20, 60) gives 70, not the 80
  // that a line from the first load of 100 would give.
  EXPECT_NEAR(step.LoadAtRadius(15), 70.0, 1e-9);
}

TEST(CraneSWLCurve, RadiusForLoadAddsTheCraneOffset) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* crane = owner.NewCrane();
  crane->RadiusOffset = 2.0;
  const TMavaSWLCurve c = CurveOf({10, 20, 100, 50}, crane);
  // 75 t lies halfway between 100 and 50, which is 15 m on the curve; the crane's offset of 2
  // makes it 17.
  EXPECT_NEAR(c.RadiusForLoad(75), 17.0, 1e-9);
  // The zero comes back bare, without the offset, so it can't be mistaken for a reachable radius
  // of 2 m.
  EXPECT_EQ(c.RadiusForLoad(120), 0.0);           // beyond the largest load
  EXPECT_NEAR(c.RadiusForLoad(40), 22.0, 1e-9);   // below the last load: the last radius
  EXPECT_NEAR(c.RadiusForLoad(100), 12.0, 1e-9);  // the first point's load
  // A plateau at the asked load allows it out to the plateau's far end.
  const TMavaSWLCurve plateau = CurveOf({10, 20, 30, 100, 100, 50});
  EXPECT_NEAR(plateau.RadiusForLoad(100), 20.0, 1e-9);
  // Halfway down from (20, 100) to (30, 50); this curve has no crane, so no offset is added.
  EXPECT_NEAR(plateau.RadiusForLoad(75), 25.0, 1e-9);
  EXPECT_EQ(TMavaSWLCurve().RadiusForLoad(1), 0.0);
}

TEST(CraneSWLCurve, SetPointsPairsAndSimplifies) {
  TMavaSWLCurve c;
  // The two extras arrive as negatives and in crossed order: -4 ends up as ExtraValue2 = 4 and -5
  // as ExtraValue1 = 5.
  c.SetPoints(std::vector<double>{1, 2, 3, 10, 20, 30}, -4.0, -5.0);
  ASSERT_EQ(c.PointCount(), 3);
  EXPECT_EQ(c.Points[2].Radius, 3.0);
  EXPECT_EQ(c.Points[2].Load, 30.0);
  EXPECT_EQ(c.ExtraValue2, 4.0);
  EXPECT_EQ(c.ExtraValue1, 5.0);
  // Caught by hand rather than with EXPECT_THROW because the message text is checked too; FAIL
  // reports the case where nothing is thrown.
  try {
    c.SetPoints(std::vector<double>{1, 2, 3, 4, 5}, 0, 0);
    FAIL() << "an odd count is refused";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Number of points must be even!");
  }
  // A refused call leaves the three earlier points in place.
  EXPECT_EQ(c.PointCount(), 3);
  // Three equal loads in a row lose the middle one, two do not; a longer
  // flat stretch keeps only its ends.
  EXPECT_EQ(CurveOf({1, 2, 3, 50, 50, 50}).PointCount(), 2);
  EXPECT_EQ(CurveOf({1, 2, 3, 60, 50, 50}).PointCount(), 3);
  // The loads are 90, 50, 50, 50, 50, 40 at radii 1 to 6. Radii 3 and 4 lie inside the flat
  // stretch and go, which leaves 1, 2, 5 and 6.
  const TMavaSWLCurve flat = CurveOf({1, 2, 3, 4, 5, 6, 90, 50, 50, 50, 50, 40});
  ASSERT_EQ(flat.PointCount(), 4);
  EXPECT_EQ(flat.Points[1].Radius, 2.0);
  EXPECT_EQ(flat.Points[2].Radius, 5.0);
  EXPECT_EQ(flat.MaxLoad(), 90.0);
}

TEST(CraneWeights, CentreIsTheWeightedMeanOrTheZeroPoint) {
  EXPECT_EQ(CraneWeightCentre({}).X, 0.0);
  const TMavaCraneWeights one = {{"hook", 3.0, {1, 2, 3}}};
  EXPECT_EQ(CraneWeightCentre(one).Z, 3.0);
  const TMavaCraneWeights two = {{"a", 2.0, {1, 0, 0}}, {"b", 6.0, {5, 4, 0}}};
  // X is (2 * 1 + 6 * 5) / 8 = 4 and Y is 6 * 4 / 8 = 3.
  EXPECT_NEAR(CraneWeightCentre(two).X, 4.0, 1e-12);
  EXPECT_NEAR(CraneWeightCentre(two).Y, 3.0, 1e-12);
  EXPECT_EQ(TotalCraneWeight(two), 8.0);
  // Weights cancelling out have no centre; a moment is not a place.
  const TMavaCraneWeights cancelling = {{"a", 1.0, {10, 0, 0}}, {"b", -1.0, {30, 0, 0}}};
  // The total is 0 while the moment is 10 - 30 = -20, so dividing would give an infinite X; the
  // zero point is returned instead.
  const T3DCoordinate c = CraneWeightCentre(cancelling);
  EXPECT_EQ(c.X, 0.0);
  EXPECT_EQ(c.Y, 0.0);
  EXPECT_EQ(c.Z, 0.0);
}

TEST(CraneSetters, ClampAndMarkTheModel) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  // Cleared first, so that the flag shows only what the setters below do.
  owner.Ship->SetFileChanged(false);
  // A change this small counts as none: the value stays at exactly 0 and the model is not marked.
  c->SetExtension(5e-5);
  EXPECT_EQ(c->Extension, 0.0);
  EXPECT_FALSE(owner.Ship->GetFileChanged());
  c->SetExtension(-1);
  EXPECT_EQ(c->Extension, 0.0);
  c->SetExtension(9);
  EXPECT_EQ(c->Extension, 2.2);
  EXPECT_TRUE(owner.Ship->GetFileChanged());

  c->SetLuffAngle(100);
  EXPECT_EQ(c->LuffAngle(), 80.0);
  c->SetLuffAngle(-5);
  EXPECT_EQ(c->LuffAngle(), 0.0);
  c->SetJibAngle(200);
  EXPECT_EQ(c->JibAngle, 180.0);
  c->SetSlewAngle(-370);  // slewing is not clamped
  EXPECT_EQ(c->SlewAngle(), -370.0);

  // With the slew locked the setter takes the angle of the first stowage position, 12, whatever
  // angle is asked for.
  c->StowagePositions = {{"Rest", 12.0, 3.0}, {"Sea", 90.0, 0.0}};
  c->SlewLocked = true;
  c->SetSlewAngle(30);
  EXPECT_EQ(c->SlewAngle(), 12.0);
}

TEST(CraneSetters, AFrameSettersClampWithoutMarking) {
  TCraneFixtureOwner owner;
  TMavaLoadAFrame* a = owner.NewAFrame();
  owner.Ship->SetFileChanged(false);
  // The offset counts from the lowest tilt: -15 + 100 = 85 is cut to the maximum of 53, and below,
  // -15 - 1 = -16 is raised to -15. GeometryValid must drop so that the rope point is worked out
  // anew.
  a->SetTiltOffset(100);
  EXPECT_EQ(a->Tilt, 53.0);
  EXPECT_FALSE(a->GeometryValid);
  a->SetTiltOffset(-1);
  EXPECT_EQ(a->Tilt, -15.0);
  a->SetExtension(-2);
  EXPECT_EQ(a->Extension, 0.0);
  EXPECT_FALSE(owner.Ship->GetFileChanged());
  EXPECT_NEAR(a->Hinge().X, 1.782, 1e-12);
  EXPECT_NEAR(a->Hinge().Z, 5.5 + 0.66, 1e-12);
}

TEST(CraneStowage, MoveToStowageAndPositions) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  c->StowagePositions = {{"Rest", 12.0, 3.0}, {"Sea", 90.0, 10.0}};
  c->Positions = {{"Aft", {1, 0, 2}}, {"Mid", {5, 0, 2}}, {"Fwd", {9, 0, 2}}};
  c->SetPositionIndex(2);
  EXPECT_EQ(c->CurrentPosition().X, 9.0);
  c->SetPositionIndex(3);  // names no position: ignored
  c->SetPositionIndex(-1);
  EXPECT_EQ(c->PositionIndex, 2);
  c->KnuckleBoom = true;
  c->JibAngleMin = 7.0;
  // Set away from its minimum, as the position index is from 0, so that the checks below prove
  // that the move itself resets both.
  c->JibAngle = 90.0;

  c->MoveToStowage(1);
  EXPECT_EQ(c->SlewAngle(), 90.0);
  EXPECT_EQ(c->LuffAngle(), 10.0);
  EXPECT_EQ(c->HookDrop, 1.0);
  EXPECT_EQ(c->JibAngle, 7.0);
  EXPECT_EQ(c->PositionIndex, 0);
  // An index that names no stowage position falls back to the first one.
  for (int index : {-1, 2, 99}) {
    c->MoveToStowage(index);
    EXPECT_EQ(c->SlewAngle(), 12.0) << index;
    EXPECT_EQ(c->LuffAngle(), 3.0) << index;
  }

  TMavaLoadAFrame* a = owner.NewAFrame();
  a->Tilt = 20;
  // An A-frame has its own rest pose: the lowest tilt, fully retracted, with a hook drop of 1. The
  // index 5 makes no difference.
  a->MoveToStowage(5);
  EXPECT_EQ(a->Tilt, -15.0);
  EXPECT_EQ(a->Extension, 0.0);
  EXPECT_EQ(a->HookDrop, 1.0);
}

TEST(CraneFlyJibs, SelectionAndCurveNames) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  c->Name = "Main crane";
  c->AddSWLCurve()->SetPoints(std::vector<double>{10, 20, 100, 50}, 0, 0);
  std::string text;
  // Index -1 asks for the crane's own name, while an index past the last curve gives an empty
  // text. GetSWLCurve differs: there -1 means the first curve and one past the end gives null.
  c->GetSWLCurveName(-1, text);
  EXPECT_EQ(text, "Main crane");
  c->SWLCurve(0)->Name = "Harbour";
  c->GetSWLCurveName(0, text);
  EXPECT_EQ(text, "Harbour");
  c->GetSWLCurveName(1, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(c->GetSWLCurve(-1), c->SWLCurve(0));
  EXPECT_EQ(c->GetSWLCurve(4), nullptr);

  c->AddFlyJib();
  TMavaFlyJib* second = c->AddFlyJib();
  // The field keeps whatever is written; the range is applied when the selection is read. While a
  // fly-jib is selected, its curve stands in for the crane's own at index 0.
  c->FlyJibIndex = 5;  // beyond the last: the last
  EXPECT_EQ(c->SelectedFlyJib(), second);
  EXPECT_EQ(c->GetSWLCurve(0), &second->SWLCurve);
  c->GetSWLCurveName(0, text);
  EXPECT_EQ(text, "Fly-Jib");
  second->Name = "Jib 12 m";
  c->GetSWLCurveName(0, text);
  EXPECT_EQ(text, "Jib 12 m");
  // The curve's own name goes before the jib's, which served only while the curve had none.
  second->SWLCurve.Name = "Jib curve";
  c->GetSWLCurveName(0, text);
  EXPECT_EQ(text, "Jib curve");
  // Anything below -1 reads as -1, no fly-jib, and index 0 is the crane's own curve again.
  c->FlyJibIndex = -3;
  EXPECT_EQ(c->GetFlyJibIndex(), -1);
  EXPECT_EQ(c->SelectedFlyJib(), nullptr);
  EXPECT_EQ(c->GetSWLCurve(0), c->SWLCurve(0));
}

TEST(CraneCopies, EqualTheirSource) {
  // The source gets values of its own in many fields, so that one which Assign drops shows up as a
  // difference between the saved records.
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  c->Name = "Deck crane";
  c->Positions = {{"A", {1, 2, 3}}, {"B", {4, 5, 6}}, {"C", {7, 8, 9}}};
  c->Weights = {{"slew ring", {0, 0, 1}, 4.0, false}, {"boom", {6, 0, 0}, 9.0, true}};
  c->ExtraWeights = {{"winch", {1, 1, 1}, 2.0, false}};
  c->AddSWLCurve()->SetPoints(std::vector<double>{10, 20, 100, 50}, 1, 2);
  c->AuxFlag = true;
  c->KnuckleBoom = true;
  c->JibLength = 8.0;
  c->StowagePositions = {{"Rest", 180, 0}, {"Sea", 0, 0}};
  TMavaFlyJib* j = c->AddFlyJib();
  j->Name = "Jib";
  j->Length = 7.028;
  j->SWLCurve.SetPoints(std::vector<double>{12, 30, 40, 10}, 0, 0);
  c->FlyJibIndex = 0;
  c->SetLuffAngle(30);

  TMavaLoadCrane* copy = owner.NewCrane();
  copy->Assign(*c);
  EXPECT_EQ(copy->PositionCount(), 3);
  ASSERT_EQ(copy->Weights.size(), 2u);
  EXPECT_EQ(copy->Weights[1].Name, "boom");
  EXPECT_EQ(copy->LuffAngle(), 30.0);
  EXPECT_EQ(copy->SelectedFlyJib()->SWLCurve.PointCount(), 2);
  // The copy must own its fly-jibs; sharing them would let a change to one crane alter the other.
  EXPECT_NE(copy->FlyJibs[0].get(), c->FlyJibs[0].get());
  EXPECT_EQ(CraneRecordBytes(*copy), CraneRecordBytes(*c));

  TMavaFlyJib jibCopy(copy);
  jibCopy.Assign(*j);
  EXPECT_EQ(jibCopy.Name, "Jib");
  EXPECT_EQ(jibCopy.SWLCurve.PointCount(), 2);

  TMavaLoadAFrame* a = owner.NewAFrame();
  a->Name = "Stern frame";
  a->LegLength = 6.0;
  a->Tilt = 10.0;
  a->Weight = 25.0;
  a->Placement.M[0][3] = -3.0;
  TMavaLoadAFrame* aCopy = owner.NewAFrame();
  aCopy->Assign(*a);
  EXPECT_EQ(CraneRecordBytes(*aCopy), CraneRecordBytes(*a));

  // A crane takes nothing from an A-frame.
  const std::string before = CraneRecordBytes(*copy);
  copy->Assign(*a);
  EXPECT_EQ(CraneRecordBytes(*copy), before);
}

TEST(CraneScale, LengthsScaleAnglesAndWeightsStay) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  c->BoomWeight = 12.0;
  c->AddSWLCurve()->SetPoints(std::vector<double>{10, 20, 100, 50}, 0, 0);
  c->Scale(2.0);
  EXPECT_EQ(c->BoomLength, 30.0);
  EXPECT_EQ(c->ExtensionMax, 4.4);
  // The centre starts at 0.45 of the 15 m boom, 6.75, and doubles with it. The waist is a fraction
  // of a length and so stays.
  EXPECT_EQ(c->BoomCentreOfGravity.X, 13.5);
  EXPECT_EQ(c->BoomWaistFraction, 0.33);
  EXPECT_EQ(c->LuffAngle(), 45.0);
  EXPECT_EQ(c->BoomWeight, 12.0);
  EXPECT_EQ(c->HookDrop, 4.0);
  EXPECT_EQ(c->SWLCurve(0)->Points[1].Radius, 40.0);
  EXPECT_EQ(c->SWLCurve(0)->Points[1].Load, 50.0);
  TMavaLoadAFrame* a = owner.NewAFrame();
  a->Scale(2.0);
  EXPECT_EQ(a->ExtensionMax, 2 * 2.984);
  EXPECT_EQ(a->Extension, 2.984);
  EXPECT_EQ(a->CurrentPosition().Z, 11.0);
}

TEST(CraneUnits, MetricDefaultsBecomeFeetInAnImperialProject) {
  TCraneFixtureOwner owner;
  // Set before the gear is created, since the defaults take the project's units at that point: a
  // 15 m boom is stored as about 49.212 ft.
  owner.Ship->ProjectSettings->UnitSystem = 1;
  TMavaLoadCrane* c = owner.NewCrane();
  TMavaLoadAFrame* a = owner.NewAFrame();
  // The last digit matters: with 0.3048 the boom would come back some 0.00005 m short, far outside
  // the tolerance of 1e-9.
  constexpr double kFoot = 0.304801;  // metres
  EXPECT_NEAR(c->BoomLength * kFoot, 15.0, 1e-9);
  EXPECT_NEAR(c->HookDrop * kFoot, 2.0, 1e-9);
  EXPECT_NEAR(c->BoomCentreOfGravity.X * kFoot, 0.45 * 15.0, 1e-9);
  EXPECT_NEAR(c->AddFlyJib()->Length * kFoot, 5.0, 1e-9);
  EXPECT_EQ(c->LuffAngleMax, 80.0);
  EXPECT_EQ(c->BoomWaistFraction, 0.33);
  EXPECT_NEAR(a->CurrentPosition().Z * kFoot, 5.5, 1e-9);
  EXPECT_NEAR(a->ExtensionMax * kFoot, 2.984, 1e-9);
  EXPECT_EQ(a->TiltMax, 53.0);
}

TEST(CraneLifecycle, ColoursComeFromTheSeededSource) {
  TCraneFixtureOwner owner;
  RandSeed(7);
  const TColor first = owner.NewCrane()->Color;
  // Seeding again restarts the random sequence, so the second crane draws the same colour; without
  // it the draw would carry on from where the first crane left off.
  RandSeed(7);
  EXPECT_EQ(owner.NewCrane()->Color, first);
}

TEST(CraneLifecycle, DeleteDropsTheItemsAndLeavesTheList) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* keep = owner.NewCrane();
  TMavaLoadCrane* gone = owner.NewCrane();
  TMavaLoadAFrame* frame = owner.NewAFrame();
  owner.Ship->SetFileChanged(false);
  gone->Delete();
  ASSERT_EQ(owner.RemovedFor.size(), 1u);
  // The pointer serves only as an address to compare here; nothing is read through it after
  // Delete.
  EXPECT_EQ(owner.RemovedFor[0], gone);
  EXPECT_EQ(owner.Cranes.Count(), 1);
  EXPECT_EQ(owner.Cranes.Items(0), keep);
  EXPECT_TRUE(owner.Ship->GetFileChanged());
  frame->Delete();
  EXPECT_EQ(owner.AFrames.Count(), 0);
  // Moving a crane makes its owner reset the items once for that crane, and the pivot level
  // follows: position height 1 plus the pivot's 4 above it.
  keep->SetPositionPoint({3, 0, 1});
  ASSERT_EQ(owner.ResetFor.size(), 1u);
  EXPECT_EQ(owner.ResetFor[0], keep);
  EXPECT_EQ(keep->PivotLevel, 5.0);
  // A list takes only its own kind.
  EXPECT_EQ(owner.Cranes.Add(TMavaLoadAFrame::Create(&owner)), nullptr);
}
