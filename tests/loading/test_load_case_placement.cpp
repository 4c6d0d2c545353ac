// Parts of moveable objects placed in a loading condition: the geometry that
// carries a part's shape into the ship, the placement's upkeep of items,
// tanks and the hull layer that travels with a part, and the holds that
// placed dividers leave. The model's own file, written before and after,
// is the judge of whether a placement put everything back.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/MavaFileBuffer.h"
#include "loading/MavaLoadCaseDrawings.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaPlacedItemGeometry.h"
#include "loading/MavaWeightItem.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "support/CornerCompartment.h"
#include "support/ModelFixtures.h"
#include "support/ReportTables.h"
#include "reports/MavaReportWriter.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

struct TPlacementFixture {
  std::unique_ptr<TTavren> M = OpenBoxBarge(40.0, 10.0, 6.0);
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  TMavaLoadCase* C = L.AddLoadCase();
  TMavaMoveableObjectList* Object = L.AddMoveableObject();
  TMavaWeightGroup* Group = nullptr;

  TPlacementFixture() {
    Group = TTavrenBase::Create<TMavaWeightGroup>(M.get()).release();
    M->WeightGroups.Add(Group);
    Object->WeightGroup = Group;
  }
  // A tank of one box Lo..Hi.
  TMavaTank* BoxTank(const T3DCoordinate& Lo, const T3DCoordinate& Hi, TMavaWeightGroup* In = nullptr) {
    TMavaTank* T = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
    auto c = TTavrenBase::Create<TCornerCompartment>(M.get());
    c->Corners = {Lo, Hi};
    c->Permeability = 1.0;
    T->AddCompartment(std::move(c));
    if (In) T->SetWeightGroup(In);
    return T;
  }
  TMavaMoveableObjectPosition* Position(const T3DCoordinate& At) {
    TMavaMoveableObjectPosition* P = Object->AddPosition();
    P->Location = At;
    return P;
  }
  TMavaMoveableObject* Part(double Weight, TMavaMoveableObjectPosition* Home) {
    TMavaMoveableObject* X = Object->AddObject();
    X->Name = "Part";
    X->Weight = Weight;
    X->DefaultPosition = Home;
    return X;
  }
  int PlacedItemsOf(const TMavaMoveableObject* X) const {
    int n = 0;
    for (int i = 0; i < C->ItemCount(); ++i) n += C->Item(i)->Position == X;
    return n;
  }
  int ItemsOfTank(const TMavaTank* T) const {
    int n = 0;
    for (int i = 0; i < C->ItemCount(); ++i) n += C->Item(i)->Tank() == T;
    return n;
  }
};

void ExpectNearPoint(const T3DCoordinate& A, const T3DCoordinate& B, double Tol = 1e-9) {
  EXPECT_NEAR(A.X, B.X, Tol);
  EXPECT_NEAR(A.Y, B.Y, Tol);
  EXPECT_NEAR(A.Z, B.Z, Tol);
}

// --- the geometry of a placed part

TEST(PlacedItemGeometry, PartWithoutShapeMovesByItsCentreAndSpansItsEnds) {
  TPlacementFixture F;
  TMavaMoveableObjectPosition* P = F.Position({12, 1, 3});
  TMavaMoveableObject* X = F.Part(5, P);
  X->AftEnd = -2;
  X->ForeEnd = 3;
  TMavaLoadCaseItem* I = F.C->PlaceMoveableObject(X, P, 255);
  ExpectNearPoint(PlacePoint(*I, {1, 2, 3}), {13, 3, 6});
  TMavaTransformationMatrix Mx;
  PlacementMatrix(*I, Mx, false);
  ExpectNearPoint(TransformPoint(Mx, {1, 2, 3}), {13, 3, 6});
  T3DCoordinate Centre, Lo, Hi;
  F.C->ItemExtents(*I, Centre, Lo, Hi, false);
  ExpectNearPoint(Lo, {10, 1, 3});
  ExpectNearPoint(Hi, {15, 1, 3});
  ExpectNearPoint(Centre, {});
  EXPECT_DOUBLE_EQ(I->AftLimit, 10);
  EXPECT_DOUBLE_EQ(I->ForwardLimit, 15);
}

TEST(PlacedItemGeometry, MatrixAgreesWithPlacePointAndTurnsOnlyWhereThePositionAllows) {
  TPlacementFixture F;
  TMavaMoveableObjectPosition* P = F.Position({20, 0, 4});
  TMavaMoveableObject* X = F.Part(5, P);
  X->Tank = F.BoxTank({-1, -1, -1}, {1, 1, 1});  // centre at the origin
  TMavaLoadCaseItem* I = F.C->PlaceMoveableObject(X, P, 255);
  const T3DCoordinate Probe{1, 0.5, -0.25};

  // Fixed angles about all three axes: matrix (both ways of building it)
  // and PlacePoint carry the point alike, and a turn keeps its distance.
  P->Rotation = {10, 20, 30};
  const T3DCoordinate Q = PlacePoint(*I, Probe);
  for (bool InPlace : {false, true}) {
    TMavaTransformationMatrix Mx;
    PlacementMatrix(*I, Mx, InPlace);
    ExpectNearPoint(TransformPoint(Mx, Probe), Q, 1e-12);
  }
  const double R = std::hypot(Probe.X, Probe.Y, Probe.Z);
  EXPECT_NEAR(std::hypot(Q.X - 20, Q.Y, Q.Z - 4), R, 1e-12);

  // The item's own angles where the position takes them but allows no turn
  // (all ranges zero): PlacePoint turns by the item's 30 degrees about z,
  // the matrix by the position's 90.
  P->Moveable = true;
  P->RotationMinimum = P->RotationMaximum = {};
  P->Rotation = {0, 0, 90};
  I->PlacementAngles = {0, 0, 30};
  I->CentreOfGravity = {20, 0, 4};  // with the item's angles the pivot follows the item
  const double Deg = std::numbers::pi / 180;
  const T3DCoordinate Along{1, 0, 0};
  const T3DCoordinate ByItem = PlacePoint(*I, Along);
  TMavaTransformationMatrix Mx;
  PlacementMatrix(*I, Mx, false);
  const T3DCoordinate ByMatrix = TransformPoint(Mx, Along);
  EXPECT_NEAR(std::fabs(std::atan2(ByItem.Y, ByItem.X - 20)), 30 * Deg, 1e-12);
  EXPECT_NEAR(std::fabs(std::atan2(ByMatrix.Y, ByMatrix.X - 20)), 90 * Deg, 1e-12);
  // With a range about z the matrix takes the item's angle too.
  P->RotationMaximum = {0, 0, 360};
  P->MoveMaximum = {1, 0, 0};  // turning needs moving
  PlacementMatrix(*I, Mx, true);
  ExpectNearPoint(TransformPoint(Mx, Along), ByItem, 1e-12);
  EXPECT_TRUE(CanTurnAboutAxis(*I, 2));
  EXPECT_FALSE(CanTurnAboutAxis(*I, 0));
  EXPECT_FALSE(CanTurnAboutAxis(*I, 3));
  F.C->Locked = true;
  EXPECT_FALSE(CanTurnAboutAxis(*I, 2));
  EXPECT_FALSE(CanMove(*I));
}

TEST(PlacedItemGeometry, ExtentsAreKeptWithinTheHullsLength) {
  TPlacementFixture F;  // the hull runs from x 0 to 40
  struct TCase {
    double At, Lo, Hi;
  } Cases[] = {{2.0, 0.0, 7.0}, {20.0, 15.0, 25.0}, {38.0, 33.0, 40.0}, {-9.0, 0.0, 0.0}};
  TMavaMoveableObjectPosition* P = F.Position({0, 0, 2});
  TMavaMoveableObject* X = F.Part(1, P);
  X->Tank = F.BoxTank({-5, -1, 0}, {5, 1, 2});
  for (const TCase& c : Cases) {
    P->Location = {c.At, 0, 2};
    TMavaLoadCaseItem* I = F.C->PlaceMoveableObject(X, P, 255);
    T3DCoordinate Centre, Lo, Hi;
    F.C->ItemExtents(*I, Centre, Lo, Hi, false);
    EXPECT_NEAR(Lo.X, c.Lo, 1e-9) << c.At;
    EXPECT_NEAR(Hi.X, c.Hi, 1e-9) << c.At;
    EXPECT_NEAR(Lo.Z, 1.0, 1e-9);  // the box's centre sits at the position
    EXPECT_NEAR(Hi.Z, 3.0, 1e-9);
  }
}

// A box-shaped part, 4 long, 2 wide and 1 high, placed on deck to port and
// to starboard, each position turning it a quarter round about z (the
// mirror image of the other): its box lies across the ship, 2 along and 4
// across, its weight stands at the box's middle, and the weights table puts
// each at its side.
TEST(PlacedItemGeometry, ABoxTurnedAcrossTheDeckToPortAndToStarboard) {
  TPlacementFixture F;
  struct TCase {
    double Y, Turn;
    const char* Side;
    T3DCoordinate Corner;
  } Cases[] = {{3.0, -90.0, "PS", {19, 5, 5.5}}, {-3.0, 90.0, "SB", {21, -5, 5.5}}};
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Side);
    TMavaMoveableObjectPosition* P = F.Position({20, c.Y, 5});
    P->Rotation = {0, 0, c.Turn};
    TMavaMoveableObject* X = F.Part(8, P);
    X->Name = c.Side;
    X->Tank = F.BoxTank({0, -1, 0}, {4, 1, 1});  // on both sides of its centre plane
    TMavaLoadCaseItem* I = F.C->PlaceMoveableObject(X, P, 255);
    T3DCoordinate Centre, Lo, Hi;
    F.C->ItemExtents(*I, Centre, Lo, Hi, false);
    ExpectNearPoint(Centre, {20, c.Y, 5});
    ExpectNearPoint(Lo, {19, c.Y - 2, 4.5});
    ExpectNearPoint(Hi, {21, c.Y + 2, 5.5});
    ExpectNearPoint(I->CentreOfGravity, {20, c.Y, 5});
    EXPECT_NEAR(I->AftLimit, 19, 1e-9);
    EXPECT_NEAR(I->ForwardLimit, 21, 1e-9);
    // The box's top corner forward and to port: a positive turn takes +x
    // to -y (x' = x cos + y sin, y' = y cos - x sin), a negative one to +y.
    ExpectNearPoint(PlacePoint(*I, {4, 1, 1}), c.Corner);
  }
  EXPECT_NEAR(F.C->TotalWeight(), 16, 1e-9);
  ExpectNearPoint(F.C->CentreOfGravity(), {20, 0, 5});
  TReportLines Lines;
  F.C->ReportCondition(Lines, {});
  const auto W = ReportTable(Lines.Text(), "Description");
  for (const TCase& c : Cases) {
    const TReportTableRow Row = ReportRow(W, c.Side);
    ASSERT_EQ(Row.size(), 8u) << c.Side;
    EXPECT_NEAR(ReportCellNumber(Row[3]), 8, 1e-9);
    EXPECT_NEAR(ReportCellNumber(Row[5]), c.Y, 1e-9);
    EXPECT_NE(Row[5].find(c.Side), std::string::npos) << Row[5];
  }
}

// --- placement

TEST(MoveableObjectPlacement, PlacingTwiceKeepsOneItemAndChangesNothingTheSecondTime) {
  TPlacementFixture F;
  TMavaMoveableObjectPosition* A = F.Position({10, 0, 2});
  TMavaMoveableObjectPosition* B = F.Position({25, 1, 2});
  TMavaMoveableObject* X = F.Part(7, A);
  X->Offset = {0.5, 0, 1};
  X->BallastWeights = {{"Water", 3}};
  TMavaLoadCaseItem* I = F.C->PlaceMoveableObject(X, A, 0);
  // A copy that crept in (an old file, say) goes without asking.
  F.C->AddItem()->Assign(*I, false);
  ASSERT_EQ(F.PlacedItemsOf(X), 2);
  EXPECT_EQ(F.C->PlaceMoveableObject(X, B, 0), I);
  EXPECT_EQ(F.PlacedItemsOf(X), 1);
  EXPECT_DOUBLE_EQ(I->Weight, 10);
  EXPECT_EQ(I->Name, "Part (Water)");
  ExpectNearPoint(I->CentreOfGravity, {25.5, 1, 3});
  EXPECT_EQ(I->GetWeightGroup(), F.Group);
  EXPECT_TRUE(I->PlacementItem);

  F.C->Solution.Calculated = true;
  F.M->SetFileChanged(false);
  const auto Before = ModelFileBytes(*F.M);
  F.C->PlaceMoveableObject(X, B, 0);
  EXPECT_FALSE(F.M->GetFileChanged());
  EXPECT_TRUE(F.C->Calculated());
  EXPECT_EQ(ModelFileBytes(*F.M), Before);
}

TEST(MoveableObjectPlacement, TanksFollowThePositionsTheyBelongTo) {
  TPlacementFixture F;
  F.Object->Kind = 4;
  TMavaMoveableObjectPosition* Two = F.Position({10, 0, 2});
  TMavaMoveableObjectPosition* One = F.Position({30, 0, 2});
  TMavaTank* T1 = F.BoxTank({8, 0, 0}, {9, 1, 1});
  TMavaTank* T2 = F.BoxTank({11, 0, 0}, {12, 1, 1});
  TMavaTank* T3 = F.BoxTank({30, 0, 0}, {31, 1, 1});
  Two->Tanks = {T1, T2};
  One->Tanks = {T3};
  TMavaMoveableObject* X = F.Part(1, Two);
  F.C->PlaceMoveableObject(X, Two, 255);
  EXPECT_EQ(F.ItemsOfTank(T1) + F.ItemsOfTank(T2), 2);
  TMavaLoadCaseItem* Kept = nullptr;
  for (int i = 0; i < F.C->ItemCount(); ++i)
    if (F.C->Item(i)->Tank() == T1) Kept = F.C->Item(i);
  const int Count = F.C->ItemCount();

  F.C->PlaceMoveableObject(X, One, 255);
  EXPECT_EQ(F.C->ItemCount(), Count - 1);
  EXPECT_EQ(F.ItemsOfTank(T1) + F.ItemsOfTank(T2), 0);
  EXPECT_EQ(F.ItemsOfTank(T3), 1);
  EXPECT_EQ(Kept->Tank(), T3);  // re-linked, not made anew
  EXPECT_EQ(Kept->Kind(), ikTankLiquid);
  EXPECT_FALSE(T1->Used);
  EXPECT_FALSE(T2->Used);
  EXPECT_TRUE(T3->Used);

  F.C->PlaceMoveableObject(X, Two, 255);
  EXPECT_TRUE(T1->Used && T2->Used);
  EXPECT_FALSE(T3->Used);
  EXPECT_EQ(F.ItemsOfTank(T1) + F.ItemsOfTank(T2), 2);
}

TEST(MoveableObjectPlacement, AWeightlessPartStowedWeighsNothingAndSwitchesItsTankOff) {
  TPlacementFixture F;
  TMavaMoveableObjectPosition* Home = F.Position({10, 0, 2});
  TMavaMoveableObjectPosition* Stowed = F.Position({30, 0, 2});
  Stowed->Excluded = true;
  TMavaMoveableObject* X = F.Part(6, Home);
  X->ObjectFlag = true;  // weighs nothing while stowed
  X->BallastWeights = {{"Water", 3}};
  X->Tank = F.BoxTank({-1, -1, -1}, {1, 1, 1});
  TMavaLoadCaseItem* I = F.C->PlaceMoveableObject(X, Home, 0);
  EXPECT_DOUBLE_EQ(I->Weight, 9);
  F.C->PlaceMoveableObject(X, Stowed, 0);
  EXPECT_DOUBLE_EQ(I->Weight, 0);
  EXPECT_EQ(I->BallastIndex, 255);
  ExpectNearPoint(I->CentreOfGravity, {});
  EXPECT_FALSE(dynamic_cast<TMavaTank*>(X->Tank)->Used);
  F.C->PlaceMoveableObject(X, Home, 0);
  EXPECT_TRUE(dynamic_cast<TMavaTank*>(X->Tank)->Used);
  EXPECT_DOUBLE_EQ(I->Weight, 9);
}

// The weights table names the fixed position a part stands at away from
// home: in bold among the condition's weights, in red among the lightship's.
TEST(MoveableObjectPlacement, TheWeightsTableNamesAFixedPositionAwayFromHome) {
  TPlacementFixture F;
  TMavaMoveableObjectPosition* Home = F.Position({10, 0, 2});
  TMavaMoveableObjectPosition* Deck = F.Position({30, 0, 2});
  Deck->Name = "Deck <stow>";
  Deck->Excluded = true;  // stowed and fixed
  TMavaMoveableObject* X = F.Part(6, Home);
  TMavaLoadCaseItem* I = F.C->PlaceMoveableObject(X, Deck, 0);
  ASSERT_TRUE(PresetFixed(*I));
  auto Table = [&](const std::vector<TMavaLoadCaseItem*>& Extra) {
    TReportLines Lines;
    F.C->ReportCondition(Lines, Extra);
    return Lines.Text();
  };
  EXPECT_NE(Table({}).find("<b>Deck &lt;stow&gt;</b>"), std::string::npos);
  F.C->PlaceMoveableObject(X, Home, 0);
  EXPECT_EQ(Table({}).find("Deck &lt;stow&gt;"), std::string::npos);

  F.Group->PartOfLightShip = true;
  F.C->AddItem()->SetLightshipFilter(F.L.LightshipFilter(0));
  F.C->PlaceMoveableObject(X, Deck, 0);
  const std::string T = Table({I});
  const std::size_t At = T.find("<b>Deck &lt;stow&gt;</b>");
  ASSERT_NE(At, std::string::npos);
  EXPECT_NE(T.rfind("Calculation of lightship", At), std::string::npos);
}

// A part of 10 t with 3 t of ballast, placed with and without its ballast,
// for each way its moveable object may be flagged: whether its weight group
// belongs to the lightship and whether it is weighed as a group. Whichever
// flags, the part and its ballast weigh in the condition once: the
// displacement, the weight the ship is floated with, and the weights
// table's foot row all say 10 t more than the empty ship, 13 t with the
// ballast, and the table's "Calculation of lightship" rows add up to the
// lightship it prints.
TEST(MoveableObjectPlacement, APartAndItsBallastWeighOnceWhateverTheObjectsFlags) {
  struct TCase {
    bool LightshipGroup, WeighAsGroup;
    std::uint8_t Ballast;
    double Added;
  } Cases[] = {{false, false, 255, 10}, {false, false, 0, 13}, {false, true, 255, 10}, {false, true, 0, 13},
               {true, false, 255, 10},  {true, false, 0, 13},  {true, true, 255, 10},  {true, true, 0, 13}};
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << "lightship group " << c.LightshipGroup << ", as a group " << c.WeighAsGroup
                                    << ", ballast " << int(c.Ballast));
    TPlacementFixture F;
    TMavaWeightGroup* Hull = TTavrenBase::Create<TMavaWeightGroup>(F.M.get()).release();
    F.M->WeightGroups.Add(Hull);
    Hull->PartOfLightShip = true;
    TMavaWeightItem* Steel = F.L.AddWeightItem();
    Steel->Weight = 500;
    Steel->CentreOfGravity = {20, 0, 3};
    Steel->SetWeightGroup(Hull);
    F.C->AddItem()->SetLightshipFilter(F.L.LightshipFilter(0));
    F.Group->PartOfLightShip = c.LightshipGroup;
    F.Object->WeighAsGroup = c.WeighAsGroup;
    TMavaMoveableObjectPosition* P = F.Position({12, 0, 4});
    TMavaMoveableObject* X = F.Part(10, P);
    X->BallastWeights = {{"Water", 3}};
    TMavaLoadCaseItem* I = F.C->PlaceMoveableObject(X, P, c.Ballast);

    EXPECT_NEAR(F.C->TotalWeight(), 500 + c.Added, 1e-9);
    EXPECT_NEAR(F.C->EquilibriumWeight(), 500 + c.Added, 1e-9);
    // The part stands at x 12, the steel at 20.
    EXPECT_NEAR(F.C->CentreOfGravity().X, (500 * 20 + c.Added * 12) / (500 + c.Added), 1e-9);
    TReportLines Lines;
    std::vector<TMavaLoadCaseItem*> Extra;
    if (c.LightshipGroup) Extra.push_back(I);
    F.C->ReportCondition(Lines, Extra);
    const auto W = ReportTable(Lines.Text(), "Description");
    EXPECT_NEAR(ReportCellNumber(ReportRow(W, "Displacement")[3]), 500 + c.Added, 0.01);
    const double Lightship = ReportCellNumber(ReportRow(W, "Lightship")[3]);
    EXPECT_NEAR(Lightship + ReportCellNumber(ReportRow(W, "Deadweight")[3]), 500 + c.Added, 0.01);
    // The lightship's own block adds up to its foot row.
    if (c.LightshipGroup) {
      double Rows = ReportCellNumber(ReportRow(W, "Empty ship")[3]);
      bool InBlock = false;
      for (const TReportTableRow& R : W) {
        if (!R.empty() && R[0] == "Empty ship") InBlock = true;
        else if (InBlock && R.size() == 8 && R[0].rfind("Part", 0) == 0) Rows += ReportCellNumber(R[3]);
        else if (InBlock && !R.empty() && R[0] == "Lightship") break;
      }
      EXPECT_NEAR(Rows, Lightship, 0.01);
    }
  }
}

TEST(MoveableObjectPlacement, PartsAtOnePositionStackByTheirHeightAndTheGap) {
  TPlacementFixture F;
  TMavaMoveableObjectPosition* Rack = F.Position({15, 0, 1});
  Rack->MaxObjects = 3;
  Rack->StackGap = 0.25;
  TMavaMoveableObjectPosition* Away = F.Position({30, 0, 1});
  const double Height = 2.0;
  std::vector<TMavaLoadCaseItem*> Items;
  std::vector<TMavaMoveableObject*> Parts;
  for (int k = 0; k < 3; ++k) {
    TMavaMoveableObject* X = F.Part(1, Rack);
    X->LinkKind = 1;
    X->Tank = F.BoxTank({-1, -1, -Height / 2}, {1, 1, Height / 2});
    Parts.push_back(X);
    Items.push_back(F.C->PlaceMoveableObject(X, Rack, 255));
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(Items[k]->PlacementOffset.Z, k * (Height + 0.25), 1e-9) << k;
    EXPECT_NEAR(Items[k]->CentreOfGravity.Z, 1 + k * (Height + 0.25), 1e-9) << k;
  }
  // The one at the bottom leaves: the others come down by one place.
  F.C->PlaceMoveableObject(Parts[0], Away, 255);
  EXPECT_NEAR(Items[0]->CentreOfGravity.Z, 1, 1e-9);
  const double Z1 = Items[1]->CentreOfGravity.Z, Z2 = Items[2]->CentreOfGravity.Z;
  EXPECT_NEAR(std::min(Z1, Z2), 1, 1e-9);
  EXPECT_NEAR(std::max(Z1, Z2), 1 + Height + 0.25, 1e-9);
}

// A part whose hull geometry travels with it: the barge's layer is its home
// layer, a second layer receives the moved copy.
struct TTravellingFixture : TPlacementFixture {
  TMavaSubdivisionLayer* Home = M->Surface->GetLayer(0);
  TMavaSubdivisionLayer* Travelling = M->Surface->AddNewLayer();
  TMavaMoveableObjectPosition* AtHome = Position({0, 0, 0});
  TMavaMoveableObjectPosition* Ashore = Position({5, 0, 0});
  TMavaMoveableObjectPosition* Stowed = Position({9, 0, 0});
  TMavaMoveableObject* X = Part(4, AtHome);
  TMavaTankCompartment* Cut = nullptr;  // a compartment cut from both layers
  // The tests' corner compartment has no file record of its own: a model
  // that must be read back goes without it.
  explicit TTravellingFixture(bool WithCompartment = true) {
    Stowed->Excluded = true;
    X->LinkKind = 2;
    X->LayerA = Home;
    X->LayerB = Travelling;
    if (WithCompartment) {
      X->Tank = BoxTank({2, 0, 0}, {4, 1, 1});
      Cut = dynamic_cast<TMavaTank*>(X->Tank)->GetCompartment(0);
      Cut->Side = 0;
      Cut->AddLayer(Home, true);
      Cut->AddLayer(Travelling, true);
    }
    C->PlaceMoveableObject(X, AtHome, 255);
    M->SetFileChanged(false);
  }
};

TEST(MoveableObjectPlacement, TravellingGeometryMovesAndComesBackExactly) {
  TTravellingFixture F;
  const auto Before = ModelFileBytes(*F.M);
  const int Faces = F.Home->NumberOfItems();
  ASSERT_GT(Faces, 0);

  TMavaLoadCaseItem* I = F.C->PlaceMoveableObject(F.X, F.Ashore, 255);
  EXPECT_FALSE(F.Home->GetVisible());
  EXPECT_FALSE(F.Home->GetShowInLoadCase());
  EXPECT_TRUE(F.Travelling->GetVisible());
  EXPECT_EQ(F.Travelling->NumberOfItems(), Faces);
  EXPECT_NEAR(I->AftLimit, 5, 1e-9);  // the barge's length moved by 5
  EXPECT_NEAR(I->ForwardLimit, 45, 1e-9);
  // The compartment is cut from the copy alone, on the side of the
  // position (the centre line here).
  EXPECT_EQ(F.Cut->GetLayer(0), F.Travelling);
  EXPECT_EQ(F.Cut->GetSide(), 2);
  EXPECT_TRUE(F.M->GetFileChanged());

  // A fixed (stowed) position hides both.
  F.C->PlaceMoveableObject(F.X, F.Stowed, 255);
  EXPECT_FALSE(F.Home->GetVisible());
  EXPECT_FALSE(F.Travelling->GetVisible());

  F.C->PlaceMoveableObject(F.X, F.AtHome, 255);
  EXPECT_EQ(F.Travelling->NumberOfItems(), 0);
  EXPECT_TRUE(F.Home->GetVisible());
  EXPECT_TRUE(F.Home->GetShowInLoadCase());
  EXPECT_NEAR(I->AftLimit, 0, 1e-9);
  EXPECT_NEAR(I->ForwardLimit, 40, 1e-9);
  EXPECT_EQ(F.Cut->GetLayer(0), F.Home);
  EXPECT_EQ(ModelFileBytes(*F.M), Before);
}

TEST(MoveableObjectPlacement, AUsersPlacementIsUndoneByUndo) {
  TTravellingFixture F(false);
  TTavren& M = *F.M;
  // Compared with the model as a snapshot gives it back (reading adds what
  // a model built in code lacks); the fixture's pointers are gone after it.
  TMavaUndoObject* Start = M.Edit->CreateUndoObject(false, "start");
  Start->Restore();
  Start->Delete();
  const auto Before = ModelFileBytes(M);
  TMavaLoadCase* C = LoadCaseListOf(&M)->LoadCase(0);
  ASSERT_NE(C, nullptr);
  TMavaMoveableObjectList* Object = LoadCaseListOf(&M)->MoveableObject(0);
  C->PlaceMoveableObjectByUser(Object->Objects(0), Object->Positions(1), 255);
  ASSERT_NE(ModelFileBytes(M), Before);
  M.Edit->Undo();
  EXPECT_EQ(ModelFileBytes(M), Before);

  // A placement that changes nothing leaves no undo step.
  C = LoadCaseListOf(&M)->LoadCase(0);
  TMavaLoadCaseItem* I = nullptr;
  for (int i = 0; i < C->ItemCount(); ++i)
    if (C->Item(i)->IsPlaced()) I = C->Item(i);
  ASSERT_NE(I, nullptr);
  const int Steps = M.NumberOfUndoObjects();
  C->PlaceMoveableObjectByUser(I->Position, I->Preset, I->BallastIndex);
  EXPECT_EQ(M.NumberOfUndoObjects(), Steps);
}

TEST(MoveableObjectPlacement, CalculationPreparationPlacesOnlyItemsWithoutLimits) {
  TPlacementFixture F;
  TMavaMoveableObjectPosition* P = F.Position({12, 0, 2});
  TMavaMoveableObject* X = F.Part(5, P);
  X->AftEnd = -1;
  X->ForeEnd = 1;
  TMavaLoadCaseItem* I = F.C->AddItem();
  I->Position = X;
  I->Preset = P;  // as a file leaves it: placed, limits never set
  F.C->PlaceMoveableObjects();
  EXPECT_NEAR(I->AftLimit, 11, 1e-9);
  ExpectNearPoint(I->CentreOfGravity, {12, 0, 2});
  F.M->SetFileChanged(false);
  I->CentreOfGravity = {0, 0, 0};  // limits set: left alone
  F.C->PlaceMoveableObjects();
  ExpectNearPoint(I->CentreOfGravity, {});
  EXPECT_FALSE(F.M->GetFileChanged());
}

TEST(MoveableObjectPlacement, ASecondCalculationPlacesNothingAgain) {
  // A barge 100 x 20 floating at 5 m on one part as its whole load.
  std::unique_ptr<TTavren> M = OpenBoxBarge(100, 20, 10);
  M->ProjectSettings->SetWaterDensity(1.025);
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  L.Options.HeelAngles.UseRange = false;
  L.Options.HeelAngles.SetValues({0, 10, 20});
  TMavaLoadCase* C = L.AddLoadCase();
  TMavaMoveableObjectList* Object = L.AddMoveableObject();
  TMavaMoveableObjectPosition* P = Object->AddPosition();
  P->Location = {50, 0, 6};
  TMavaMoveableObject* X = Object->AddObject();
  X->Weight = 1.025 * 100 * 20 * 5;
  X->AftEnd = -1;
  X->ForeEnd = 1;
  TMavaLoadCaseItem* I = C->AddItem();
  I->Position = X;
  I->Preset = P;  // as a file leaves it: limits never set
  ASSERT_TRUE(C->Calculate());
  EXPECT_NEAR(I->AftLimit, 49, 1e-9);
  EXPECT_NEAR(C->Solution.Results.front().Displacement, X->Weight, 1e-3 * X->Weight);
  M->SetFileChanged(false);
  const auto Before = ModelFileBytes(*M);
  ASSERT_TRUE(C->Calculate());
  EXPECT_FALSE(M->GetFileChanged());
  EXPECT_EQ(ModelFileBytes(*M), Before);
}

// --- holds

// Three holds side by side (x 0-10, 10-20, 20-30, z 2-10) listed in the
// general-cargo arrangement, the hold over the first two (0-20) in the
// holds' group only, and dividers: parts at positions that pass the
// divider test.
struct THoldsFixture : TPlacementFixture {
  TMavaWeightGroup* Holds = nullptr;
  TMavaTank *A = nullptr, *B = nullptr, *Cc = nullptr, *AB = nullptr;
  THoldsFixture() {
    Holds = TTavrenBase::Create<TMavaWeightGroup>(M.get()).release();
    M->WeightGroups.Add(Holds);
    A = BoxTank({0.02, 0, 2}, {9.98, 4, 10}, Holds);
    B = BoxTank({10.02, 0, 2}, {19.98, 5, 10}, Holds);
    Cc = BoxTank({20.02, 0, 2}, {29.98, 4, 10}, Holds);
    AB = BoxTank({0.02, 0, 2}, {19.98, 4, 10}, Holds);
    L.GeneralCargoArrangement.WeightGroup = Holds;
    L.GeneralCargoArrangement.Tanks = {A, B, Cc};
    Object->PositionOptionEnabled = true;
  }
  TMavaLoadCaseItem* Divider(double X, double Top) {
    TMavaMoveableObjectPosition* P = Position({X, 0, (2 + Top) / 2});
    P->PositionOption = true;
    TMavaMoveableObject* D = Part(1, P);
    D->Tank = BoxTank({-0.01, -1, -(Top - 2) / 2}, {0.01, 1, (Top - 2) / 2});
    return C->PlaceMoveableObject(D, P, 255);
  }
  std::vector<TMavaTank*> HoldItems() const {
    std::vector<TMavaTank*> R;
    for (int i = 0; i < C->ItemCount(); ++i)
      if (C->Item(i)->Kind() == ikTankSolid) R.push_back(C->Item(i)->Tank());
    std::sort(R.begin(), R.end());
    return R;
  }
  static std::vector<TMavaTank*> Sorted(std::vector<TMavaTank*> V) {
    std::sort(V.begin(), V.end());
    return V;
  }
};

TEST(AssignHolds, WithoutDividersTheLargestHoldMustReachBothEndsElseAllListedHoldsAreUsed) {
  THoldsFixture F;
  // The largest hold between the two outer bounds is the long one (0-20);
  // its forward end lies 10 from the forward bound.
  F.C->AssignHolds();
  EXPECT_EQ(F.HoldItems(), F.Sorted({F.A, F.B, F.Cc}));
  // A divider too low (top below 0.9 x 10) changes nothing.
  F.Divider(20, 8.5);
  F.C->AssignHolds();
  EXPECT_EQ(F.HoldItems(), F.Sorted({F.A, F.B, F.Cc}));
}

TEST(AssignHolds, DividersChooseTheHoldsBetweenThemKeepingItemsAndRemovingTheRest) {
  THoldsFixture F;
  F.C->AssignHolds();
  TMavaLoadCaseItem* OfC = nullptr;
  for (int i = 0; i < F.C->ItemCount(); ++i)
    if (F.C->Item(i)->Tank() == F.Cc) OfC = F.C->Item(i);
  ASSERT_NE(OfC, nullptr);
  F.Divider(20, 10);
  F.C->AssignHolds();
  // 0-20: A, B and the long hold, the long one the largest; 20-30: C.
  EXPECT_EQ(F.HoldItems(), F.Sorted({F.AB, F.Cc}));
  bool Kept = false;
  for (int i = 0; i < F.C->ItemCount(); ++i) Kept |= F.C->Item(i) == OfC;
  EXPECT_TRUE(Kept);
  for (int i = 0; i < F.C->ItemCount(); ++i)
    if (F.C->Item(i)->Tank() == F.AB) EXPECT_EQ(F.C->Item(i)->GetWeightGroup(), F.Holds);
  F.C->Locked = true;
  F.Divider(10, 10);
  F.C->AssignHolds();
  EXPECT_EQ(F.HoldItems(), F.Sorted({F.AB, F.Cc}));
}

TEST(AssignHolds, AHoldBelowTheChosenOnesJoinsThem) {
  THoldsFixture F;
  TMavaTank* Low = F.BoxTank({0.02, 0, 0}, {29.98, 3, 1.95}, F.Holds);
  TMavaTank* Small = F.BoxTank({0.02, 0, 0}, {5, 1, 1.95}, F.Holds);
  F.L.GeneralCargoArrangement.Tanks = {Low, F.A, F.B, F.Cc};
  F.Divider(10, 10);
  F.Divider(20, 10);
  F.C->AssignHolds();
  EXPECT_EQ(F.HoldItems(), F.Sorted({F.A, F.B, F.Cc, Low}));
  (void)Small;
}

// The holds are stored by their numbers in the tank list, in the drawing's
// own order; a tank the list does not hold is stored as -1 and not read back.
TEST(GeneralCargoHolds, StoredByTheirTankNumbersAndReadBackInTheirOrder) {
  auto Elsewhere = OpenBoxBarge(10.0, 5.0, 3.0);  // outlives the drawing that lists its tank
  THoldsFixture F;
  TMavaTank* Foreign = TankListOf(Elsewhere.get())->AddTank(TTavrenBase::Create<TMavaTank>(Elsewhere.get()));
  for (int i = 0; i < 40; ++i) F.BoxTank({0.5 * i, 5, 0}, {0.5 * i + 0.4, 6, 1});
  TMavaTank* Last = TankListOf(F.M.get())->Tank(TankListOf(F.M.get())->TankCount() - 1);
  TMava2DGeneralCargoArrangement& Drawing = F.L.GeneralCargoArrangement;
  Drawing.Tanks = {Last, F.Cc, Foreign, F.A, F.AB, F.A};
  TMavaFileBuffer B;
  B.Version = TTavren::CurrentFileVersion;
  Drawing.SaveBinary(B);
  // The record ends with the count and one number per hold.
  const TMavaTankList& List = *TankListOf(F.M.get());
  B.Seek(B.Size() - 4 * static_cast<std::int64_t>(Drawing.Tanks.size() + 1));
  std::int32_t n = 0;
  B.LoadInteger(n);
  ASSERT_EQ(n, 6);
  for (TTavrenBase* Tank : Drawing.Tanks) {
    std::int32_t Number = 0;
    B.LoadInteger(Number);
    if (Tank == Foreign)
      EXPECT_EQ(Number, -1);
    else
      EXPECT_EQ(List.Tank(Number), Tank) << "number " << Number;
  }
  B.Rewind();
  B.ShowReadError = false;
  TMava2DGeneralCargoArrangement Back(F.M.get());
  Back.LoadBinary(B);
  ASSERT_FALSE(B.ReadError);
  EXPECT_EQ(B.Position(), B.Size());
  EXPECT_EQ(Back.Tanks, (std::vector<TTavrenBase*>{Last, F.Cc, F.A, F.AB, F.A}));
}

}  // namespace

namespace {

// The loading-computer data of a model with many tanks, listing them out of
// order, some twice, with a gap and a tank of another model among them.
struct TLoadicatorTanksFixture {
  std::unique_ptr<TTavren> M = OpenBoxBarge(40.0, 10.0, 6.0);
  std::unique_ptr<TTavren> Elsewhere = OpenBoxBarge(10.0, 5.0, 3.0);
  TTavrenBase* Foreign = nullptr;
  TLoadicatorTanksFixture() {
    Foreign = TankListOf(Elsewhere.get())->AddTank(TTavrenBase::Create<TMavaTank>(Elsewhere.get()));
    TMavaTankList& List = *TankListOf(M.get());
    for (int i = 0; i < 3000; ++i) List.AddTank(TTavrenBase::Create<TMavaTank>(M.get()))->Name = std::to_string(i);
    std::vector<TTavrenBase*>& Tanks = M->LoadicatorData->Tanks;
    for (int i = 0; i < 3000; ++i) Tanks.push_back(List.Tank((i * 7919) % 3000));  // 7919 is prime to 3000
    Tanks.insert(Tanks.begin() + 5, nullptr);
    Tanks.insert(Tanks.begin() + 17, Foreign);
    Tanks.push_back(List.Tank(0));
  }
};

std::string LoadicatorDigest(const TMavaFileBuffer& B) {
  const QByteArray Bytes(reinterpret_cast<const char*>(B.GetBytes()), static_cast<qsizetype>(B.Size()));
  return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace

// The loading-computer data stores its tanks by their places in the tank
// list; a gap or a tank the list does not hold is stored as -1 and reads
// back as no tank. The bytes are those the list search per tank gave.
TEST(LoadicatorTanks, StoredByTheirPlacesInTheTankListWithTheSameBytes) {
  TLoadicatorTanksFixture F;
  const TMavaTankList& List = *TankListOf(F.M.get());
  TMavaFileBuffer B;
  B.Version = TTavren::CurrentFileVersion;
  F.M->LoadicatorData->SaveBinary(B);
  // Taken from the writer that searched the list for each tank.
  EXPECT_EQ(LoadicatorDigest(B), "883b1bf7dcce17ad8ad3d907d07eca33a5c9c296e8331c669f9525333b9aee75");

  B.Rewind();
  B.ShowReadError = false;
  TMavaLoadicatorData Back(&F.M->LoadicatorOwner, F.M.get());
  Back.LoadBinary(B);
  ASSERT_FALSE(B.ReadError);
  EXPECT_EQ(B.Position(), B.Size());
  Back.ResolveTanks([&List](std::int32_t Id) -> TTavrenBase* { return List.Tank(Id); });
  std::vector<TTavrenBase*> Expected = F.M->LoadicatorData->Tanks;
  std::replace(Expected.begin(), Expected.end(), F.Foreign, static_cast<TTavrenBase*>(nullptr));
  EXPECT_EQ(Back.Tanks, Expected);
}
