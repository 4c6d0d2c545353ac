// Keeping loading conditions consistent: what marks a condition not
// calculated (and tells the list's event once), the threshold option, names,
// which tank results survive a change of floating position, removing items
// that derived conditions follow, and what the model's deletions and the
// criteria sets' interface reach.
#include <gtest/gtest.h>

#include "support/LoadCaseFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/ScriptedCriteriaSet.h"
#include "foundation/MavaFileBuffer.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"
#include "tanks/tank_fixtures.h"

namespace {

// Base of most tests here: an empty model, a direct reference to its condition list, and a log of
// the conditions that list reports. L is bound from M and the event handler captures this, so M
// must stay declared before L and a TLcuModel must not be copied or moved once built.
struct TLcuModel {
  std::unique_ptr<TTavren> M = TTavren::Create();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  std::vector<TMavaLoadCase*> Changed;  // the event's conditions, in order
  TLcuModel() {
    // A call with false fails the running test, so set-up steps are checked too and not just the
    // change under test.
    L.OnLoadCaseChange = [this](TMavaLoadCase* C, bool Value) {
      EXPECT_TRUE(Value);
      Changed.push_back(C);
    };
  }
  // A tank of a 10 x 2 x 5 box: 100 m3, 98 at the compartment's permeability.
  TMavaTank* BoxTank() {
    TMavaTank* T = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
    auto Box = TTavrenBase::Create<TTestBoxCompartment>(M.get());
    // Set before the compartment is handed over, because Box is empty after the move.
    Box->Corner2 = {10.0, 2.0, 5.0};
    T->AddCompartment(std::move(Box));
    // At 1 t/m3 the 98 m3 weigh 98 t, the figure the filling tests below are built on.
    T->Density = 1.0;
    return T;
  }
  // The log is cleared last, so nothing from adding the condition or marking it calculated is left
  // for a test to count.
  TMavaLoadCase* Calculated() {
    TMavaLoadCase* C = L.AddLoadCase();
    C->SetCalculated(true);
    Changed.clear();
    return C;
  }
};

// A row runs its setter twice on a fresh model. The first call has to leave the condition not
// calculated; the second, with the same value, has to leave it calculated.
TEST(LoadCaseUpkeep, EveryItemSetterMakesACalculatedConditionNotCalculatedOnce) {
  struct Case {
    const char* Name;
    std::uint8_t Kind;
    // Takes the model as well, because two of the setters need an object out of it: a tank or a
    // lightship filter.
    std::function<void(TMavaLoadCaseItem&, TLcuModel&)> Change;
  };
  // A new row needs a value that differs from what a new item already holds, or its first call
  // would change nothing.
  const Case Cases[] = {
      {"SetKind", ikPointLoad, [](TMavaLoadCaseItem& I, TLcuModel&) { I.SetKind(ikCraneLoad); }},
      {"SetWeight", ikPointLoad, [](TMavaLoadCaseItem& I, TLcuModel&) { I.SetWeight(3.0); }},
      {"SetDensity", ikTankLiquid, [](TMavaLoadCaseItem& I, TLcuModel&) { I.SetDensity(0.9); }},
      {"SetFreeSurfaceMode", ikTankLiquid, [](TMavaLoadCaseItem& I, TLcuModel&) { I.SetFreeSurfaceMode(3); }},
      {"SetAftLimit", ikPointLoad, [](TMavaLoadCaseItem& I, TLcuModel&) { I.SetAftLimit(-2.0); }},
      {"SetForwardLimit", ikPointLoad, [](TMavaLoadCaseItem& I, TLcuModel&) { I.SetForwardLimit(2.0); }},
      {"SetLinkedObject", ikPointLoad, [](TMavaLoadCaseItem& I, TLcuModel& T) { I.SetLinkedObject(T.BoxTank()); }},
      {"SetLightshipFilter", ikPointLoad,
       [](TMavaLoadCaseItem& I, TLcuModel& T) { I.SetLightshipFilter(T.L.LightshipFilter(0)); }},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    TLcuModel T;
    TMavaLoadCase* C = T.Calculated();
    TMavaLoadCaseItem* I = C->AddItem();
    I->SetKindRaw(c.Kind);
    c.Change(*I, T);
    EXPECT_FALSE(C->Calculated());
    // Comparing the whole vector checks both which condition was reported and that it was reported
    // once since Calculated() cleared the log.
    EXPECT_EQ(T.Changed, std::vector<TMavaLoadCase*>{C});
    // The same value again changes nothing.
    C->SetCalculated(true);
    T.Changed.clear();
    c.Change(*I, T);
    // The link row is left out because its lambda builds another tank on each call, so the second
    // call links a different object. The lightship row fetches filter 0 both times and is a true
    // repeat.
    if (std::string(c.Name) != "SetLinkedObject") EXPECT_TRUE(C->Calculated());
  }
}

TEST(LoadCaseUpkeep, TheThresholdValueIsClampedAndARepeatInvalidatesNothing) {
  TLcuModel T;
  TMavaLoadCase* C = T.Calculated();
  // The stored value is what the getter returns under ftCustom, so this choice comes first. The
  // condition is then marked calculated again and the log cleared, which keeps this switch out of
  // the count below.
  T.L.Options.SetFSCThreshold(ftCustom);
  C->SetCalculated(true);
  T.Changed.clear();
  // 1.5 is above the upper bound of 1.0, so 1.0 is what gets stored.
  T.L.Options.SetFSCThresholdValue(1.5);
  EXPECT_EQ(T.L.Options.StoredFSCThresholdValue(), 1.0);
  EXPECT_EQ(T.L.Options.GetFSCThresholdValue(), 1.0);
  EXPECT_EQ(T.Changed.size(), 1u);
  C->SetCalculated(true);
  T.Changed.clear();
  // The list's own counter is compared as well, so an invalidation that raised no event would
  // still show.
  const std::int32_t Before = T.L.Invalidations;
  // This repeats the clamped value, not the 1.5 that was passed in: the comparison has to be made
  // with what is stored.
  T.L.Options.SetFSCThresholdValue(1.0);
  EXPECT_TRUE(C->Calculated());
  EXPECT_TRUE(T.Changed.empty());
  EXPECT_EQ(T.L.Invalidations, Before);
  // The fixed choices give their own values whatever is stored.
  T.L.Options.SetFSCThreshold(ftAbove98);
  // 1.0 is still stored from above, yet the fixed choice answers with its own figure.
  EXPECT_EQ(T.L.Options.GetFSCThresholdValue(), 0.98009);
}

TEST(LoadCaseUpkeep, RenamingToTheSameNamePaddedWithBlanksLeavesTheModelUnmodified) {
  TLcuModel T;
  TMavaLoadCase* C = T.L.AddLoadCase();
  C->SetName("Departure");
  // Creating and naming the condition may already have marked the model changed, so the flag is
  // reset before the rename being tested.
  T.M->SetFileChanged(false);
  // Blanks and the tab are stripped before the comparison, so this counts as the name it already
  // has.
  C->SetName("  Departure \t");
  EXPECT_FALSE(T.M->GetFileChanged());
  EXPECT_EQ(C->Name(), "Departure");
  C->SetName(" Arrival ");
  EXPECT_TRUE(T.M->GetFileChanged());
  EXPECT_EQ(C->Name(), "Arrival");
}

// Kept is the expected state after InvalidateItemResults(false), the call that spares what does
// not depend on the floating position. The same call with true drops the results in every row.
TEST(LoadCaseUpkeep, WhichTankResultsSurviveAChangeOfFloatingPosition) {
  struct Case {
    std::uint8_t Kind;
    std::uint8_t SurfaceMode;
    bool Overflow, Recalculate;
    bool Kept;
  };
  const Case Cases[] = {
      {ikTankSolid, 0, true, false, true},     // overflow tank, no recalculation asked
      {ikTankSolid, 0, true, true, false},     // recalculation asked
      {ikTankLiquid, 2, true, false, false},   // liquids in overflow tanks always
      {ikTankLiquid, 3, false, false, false},  // a mode that follows the position
      {ikTankLiquid, 2, false, false, true},
      {ikTankLiquid, 5, false, false, true},
      {ikGrainTrimmed, 0, false, false, true},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE("kind " + std::to_string(c.Kind) + " mode " + std::to_string(c.SurfaceMode));
    TLcuModel T;
    TMavaTank* Tank = T.BoxTank();
    if (c.Overflow) Tank->AddOverflow();
    TMavaLoadCase* C = T.L.AddLoadCase();
    C->Settings.RecalculateOverflowTanks = c.Recalculate;
    TMavaLoadCaseItem* I = C->AddItem();
    // The kind is set raw and the tank attached with LinkTank because SetLinkedObject turns a new
    // item into ikTankLiquid, as the next test asserts, and the row's kind would be lost.
    I->SetKindRaw(c.Kind);
    I->LinkTank(Tank);
    I->FreeSurfaceMode = c.SurfaceMode;
    // Nothing has been calculated here; the results are marked valid by hand so that losing them
    // can be seen.
    I->SetResultsValid(true);
    C->InvalidateItemResults(false);
    EXPECT_EQ(I->ResultsValid(), c.Kept);
    C->InvalidateItemResults(true);
    EXPECT_FALSE(I->ResultsValid());
  }
}

TEST(LoadCaseUpkeep, TankItemsAreBoundByTheFullTankAndKeepTheirTankAcrossTankKinds) {
  TLcuModel T;
  TMavaTank* Tank = T.BoxTank();
  TMavaLoadCaseItem* I = T.L.AddLoadCase()->AddItem();
  I->SetLinkedObject(Tank);
  ASSERT_EQ(I->Kind(), ikTankLiquid);
  I->SetDensity(1.0);
  EXPECT_NEAR(I->GetFullWeight(), 98.0, 1e-9);  // 10 x 2 x 5 at 0.98 and 1 t/m3
  // Set to something other than 0 so that the reset made by the next call is visible.
  I->FillingMode = 1;
  // 120 t does not fit into 98 t: the weight is cut to the full tank and the filling mode goes
  // back to 0. The 40 t set afterwards fits and is stored as given.
  I->SetWeight(120.0);
  EXPECT_NEAR(I->Weight, 98.0, 1e-9);
  EXPECT_EQ(I->FillingMode, 0);
  I->SetWeight(40.0);
  EXPECT_EQ(I->Weight, 40.0);

  I->SetKind(ikSlidingCargo);
  EXPECT_EQ(I->Tank(), Tank);
  // Stand-alone figures written straight into the upright results, to be recognised again once the
  // item is no longer a tank item. Centre + 2 is the Z component.
  I->UprightResults[MavaItemResult::FreeSurfaceMoment] = 7.5;
  I->UprightResults[MavaItemResult::Centre + 2] = 1.25;
  // Leaving the tank kinds drops the link but not the load: the weight stays, the centre's height
  // and the free-surface moment come from the upright results, and the name becomes the tank's
  // display name.
  I->SetKind(ikPointLoad);
  EXPECT_EQ(I->Tank(), nullptr);
  EXPECT_EQ(I->Weight, 40.0);
  EXPECT_EQ(I->CentreOfGravity.Z, 1.25);
  EXPECT_EQ(I->FreeSurfaceMoment, 7.5);
  EXPECT_EQ(I->Name, Tank->GetDisplayName());
}

// 98 t is the full box tank: the filling is the weight over 98.
TEST(LoadCaseUpkeep, AFreeSurfaceCountsBelowTheThresholdInTheModesThatAskForIt) {
  struct Case {
    std::uint8_t Kind, Mode;
    // The group's threshold is a percentage, and 0 leaves the list's own threshold in force. The
    // 96 % row shows the group's value deciding: 96 is below 97.99, so without the 95 its free
    // surface would count.
    double Weight, GroupThreshold;
    bool Suppressed;
  };
  const Case Cases[] = {
      {ikTankLiquid, 0, 98.0 * 0.99, 0.0, true},    // above 97.99 %
      {ikTankLiquid, 0, 98.0 * 0.97, 0.0, false},
      {ikTankLiquid, 3, 98.0 * 0.99, 0.0, false},   // a mode that always counts it
      {ikSlidingCargo, 5, 98.0 * 0.99, 0.0, true},
      {ikTankLiquid, 1, 98.0 * 0.96, 95.0, true},   // the group's own 95 %
      {ikTankSolid, 0, 10.0, 0.0, true},            // no free surface at all
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE("kind " + std::to_string(c.Kind) + " weight " + std::to_string(c.Weight));
    TLcuModel T;
    TMavaTank* Tank = T.BoxTank();
    auto* Group = TTavrenBase::Create<TMavaWeightGroup>(T.M.get()).release();
    T.M->WeightGroups.Add(Group);
    Group->FSCThreshold = c.GroupThreshold;
    // The group is given to the tank, not to the item, so the item has to find the threshold
    // through its tank.
    Tank->SetWeightGroup(Group);
    TMavaLoadCaseItem* I = T.L.AddLoadCase()->AddItem();
    I->SetKindRaw(c.Kind);
    I->LinkTank(Tank);
    I->Density = 1.0;
    // Written to the field directly, so the filling is exactly this weight over 98 t, with no cut
    // or change of filling mode by SetWeight.
    I->Weight = c.Weight;
    I->FreeSurfaceMode = c.Mode;
    EXPECT_EQ(I->FreeSurfaceSuppressed(), c.Suppressed);
    EXPECT_FALSE(I->HasInvalidTank());
  }
}

TEST(LoadCaseUpkeep, RemovingATemplateItemAsksWhatBecomesOfItsDescendants) {
  struct Case {
    int Choice;  // -1 closed, 0 disconnect, 1 delete
    // Read only as zero or not: any other value means the copy of Gone survives beside the copy of
    // Kept, giving two items, while zero leaves one.
    int ItemsLeftInEach;
    bool Removed;
  };
  for (const Case& c : {Case{-1, 2, false}, Case{0, 1, true}, Case{1, 0, true}}) {
    SCOPED_TRACE("choice " + std::to_string(c.Choice));
    TDialogRecorder Dialogs;
    // The answer has to be scripted before RemoveItem asks for it.
    Dialogs.Choose(c.Choice);
    TLcuModel T;
    TMavaLoadCase* A = T.L.AddLoadCase();
    TMavaLoadCaseItem* Kept = A->AddItem();
    TMavaLoadCaseItem* Gone = A->AddItem();
    std::vector<TMavaLoadCase*> Derived;
    for (int d = 0; d < 2; ++d) {
      TMavaLoadCase* D = T.L.AddLoadCase();
      ASSERT_TRUE(D->SetTemplate(A));
      for (TMavaLoadCaseItem* Source : {Kept, Gone}) {
        TMavaLoadCaseItem* I = D->AddItem();
        I->Assign(*Source, false);
        // The link to the source item is set by hand; it is what makes the copy a descendant that
        // the removal has to ask about.
        I->TemplateItem = Source;
      }
      Derived.push_back(D);
    }
    EXPECT_EQ(A->RemoveItem(Gone, false), c.Removed);
    // One question covers both derived conditions, and its text counts their two copies of Gone
    // together.
    ASSERT_EQ(Dialogs.Count(), 1u);
    EXPECT_NE(Dialogs.Messages()[0].Text.find("\n"), std::string::npos);
    EXPECT_NE(Dialogs.Messages()[0].Text.find("the 2 descendant(s)"), std::string::npos);
    EXPECT_EQ(Dialogs.Messages()[0].Choices,
              (std::vector<std::string>{"Disconnect and keep descendants", "Delete descendants"}));
    EXPECT_EQ(A->ItemCount(), c.Removed ? 1 : 2);
    for (TMavaLoadCase* D : Derived) {
      EXPECT_EQ(D->ItemCount(), 1 + (c.ItemsLeftInEach > 0 ? 1 : 0));
      // The copy of Kept goes on following its template whatever the answer; with "disconnect" the
      // other copy stays but follows nothing.
      EXPECT_EQ(D->Item(0)->TemplateItem, Kept);
      if (c.Choice == 0) EXPECT_EQ(D->Item(1)->TemplateItem, nullptr);
    }
  }
}

TEST(LoadCaseUpkeep, ATemplateThatGoesLeavesItsDerivedConditionsWhole) {
  for (bool Delete : {true, false}) {
    SCOPED_TRACE(Delete ? "deleted" : "cleared");
    TLcuModel T;
    TLoadCaseExample E = BuildLoadCaseExample(*T.M);
    const std::int32_t Items = E.Arrival->ItemCount();
    if (Delete)
      T.L.DeleteLoadCase(E.Departure);
    else
      E.Departure->Clear();
    EXPECT_EQ(E.Arrival->Template(), nullptr);
    ASSERT_EQ(E.Arrival->ItemCount(), Items);
    for (std::int32_t i = 0; i < Items; ++i) EXPECT_EQ(E.Arrival->Item(i)->TemplateItem, nullptr);
    EXPECT_EQ(E.Arrival->Item(1)->Tank(), E.Tanks[1]) << "the copy keeps what it was";
    // What is left writes and reads.
    TMavaFileBuffer B;
    T.L.SaveBinary(B);
    B.Rewind();
    T.L.LoadBinary(B);
    EXPECT_FALSE(B.ReadError);
  }
}

TEST(LoadCaseUpkeep, ModelDeletionsReachTheConditions) {
  TLcuModel T;
  TLoadCaseExample E = BuildLoadCaseExample(*T.M);
  // Marked calculated first, so that the rebuild is what clears the mark.
  for (std::int32_t i = 0; i < T.L.Count(); ++i) T.L.LoadCase(i)->SetCalculated(true);
  T.M->Rebuild();
  for (std::int32_t i = 0; i < T.L.Count(); ++i) EXPECT_FALSE(T.L.LoadCase(i)->Calculated());

  // Gear that goes takes its items out of every condition.
  TMavaLoadCraneBase* Crane = T.L.Cranes.Items(0);
  ASSERT_NE(Crane, nullptr);
  const std::int32_t WithCrane = E.Departure->ItemCount();
  T.L.RemoveCraneItems(*Crane);
  EXPECT_EQ(E.Departure->ItemCount(), WithCrane - 1);
  EXPECT_EQ(E.Arrival->ItemCount(), WithCrane) << "its copy of the template's crane item goes too";

  // A deleted tank: items keep their weight but lose the link.
  const std::int32_t Items = E.Ballast->ItemCount();
  // The item stays in its place without a tank and shows that in its name, and the moveable
  // object's position drops the tank from its own list.
  E.Tanks[0]->Delete();
  EXPECT_EQ(E.Ballast->ItemCount(), Items);
  EXPECT_EQ(E.Ballast->Item(1)->Tank(), nullptr);
  EXPECT_EQ(E.Ballast->Item(1)->GetName(), "Invalid tank!");
  EXPECT_TRUE(E.Object->Positions(0)->Tanks.empty());

  // A deleted group takes its items out of every condition; those without
  // a group (the light-ship items, the deleted tank's) stay.
  auto InGroup = [&](const TMavaLoadCase* C) {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < C->ItemCount(); ++i) n += C->Item(i)->GetWeightGroup() == E.Group;
    return n;
  };
  // The remaining counts are worked out before the deletion, while E.Group can still be compared
  // against.
  const std::int32_t DepartureLeft = E.Departure->ItemCount() - InGroup(E.Departure);
  const std::int32_t ArrivalLeft = E.Arrival->ItemCount() - InGroup(E.Arrival);
  // Makes sure that Departure has an item in the group; otherwise the counts would agree even if
  // the deletion did nothing.
  ASSERT_LT(DepartureLeft, E.Departure->ItemCount());
  E.Group->Delete();
  EXPECT_EQ(E.Departure->ItemCount(), DepartureLeft);
  EXPECT_EQ(E.Arrival->ItemCount(), ArrivalLeft);
  for (const TMavaLoadCase* C : {E.Departure, E.Arrival, E.Ballast})
    for (std::int32_t i = 0; i < C->ItemCount(); ++i) EXPECT_EQ(C->Item(i)->StoredWeightGroup(), nullptr);
}

TEST(LoadCaseUpkeep, CriteriaSetsAreReachedThroughTheirInterface) {
  TLcuModel T;
  auto Owned = std::make_unique<TScriptedCriteriaSet>();
  // The plain pointer is taken before the move, since the project owns the set from the next line
  // on and the test still has to read its record of calls.
  TScriptedCriteriaSet* Set = Owned.get();
  T.M->ProjectSettings->AddCriterionSection(std::move(Owned));
  ASSERT_EQ(CriteriaSetOf(T.M->ProjectSettings->CriterionSection(0)), Set);
  TMavaLoadCase* C = T.Calculated();
  C->AddCriterionSection(Set);
  EXPECT_FALSE(C->Calculated());
  // Adding and removing a set each have to invalidate, so the mark is restored between the two.
  C->SetCalculated(true);
  C->RemoveCriterionSection(Set);
  EXPECT_FALSE(C->Calculated());
  EXPECT_TRUE(C->CriterionSections.empty());

  // A set the project deletes leaves every condition checked against it.
  auto Second = std::make_unique<TScriptedCriteriaSet>();
  IMavaCriterionSection* Doomed = T.M->ProjectSettings->AddCriterionSection(std::move(Second));
  C->AddCriterionSection(Doomed);
  C->SetCalculated(true);
  // Doomed must not be used after this call; the condition's own list has to be empty by then.
  T.M->ProjectSettings->RemoveCriterionSection(Doomed);
  EXPECT_TRUE(C->CriterionSections.empty());
  EXPECT_FALSE(C->Calculated());

  TMavaSubdivisionLayer* Layer = T.M->Surface->AddNewLayer();
  T.M->RemoveLayerReferences(Layer);
  // The exact list also shows that the steps before this one recorded no call on the set.
  EXPECT_EQ(Set->Calls, std::vector<std::string>{"RemoveLayer"});
  EXPECT_EQ(Set->RemovedLayers, std::vector<const TMavaSubdivisionLayer*>{Layer});

  // The draft criterion's answers and the closed form of removing a weight.
  Set->HasDraftCriterion = true;
  Set->DraftAllowance = 0.05;
  std::string Name;
  double Draft = 0.0, Allowance = 0.0;
  EXPECT_TRUE(Set->SelectedDraft(Name, Draft, Allowance));
  EXPECT_EQ(Name, "Summer draft");
  double W = 0.0;
  T3DCoordinate G;
  // From 100 t with a rise of 0.5 in its centre, 20 t is taken away. The height is (400 - 160) /
  // 80 = 3.0, and the rise is kept as a moment, 0.5 x 100 = 50, which over 80 t adds 0.625.
  RemoveWeight(100.0, 20.0, 0.5, {10.0, 0.0, 4.0}, {20.0, 1.0, 8.0}, W, G);
  EXPECT_DOUBLE_EQ(W, 80.0);
  EXPECT_DOUBLE_EQ(G.X, 7.5);    // (1000 - 400) / 80
  EXPECT_DOUBLE_EQ(G.Y, -0.25);  // -20 / 80
  EXPECT_DOUBLE_EQ(G.Z, 3.0 + 0.5 * 100.0 / 80.0);
  // A removed weight this small is ignored: the total comes back as exactly 100, not reduced by
  // 1e-6.
  RemoveWeight(100.0, 1e-6, 0.5, {10.0, 0.0, 4.0}, {20.0, 1.0, 8.0}, W, G);
  EXPECT_EQ(W, 100.0);
  EXPECT_EQ(G.X, 10.0);
  // A load that is all the weight, or more, leaves nothing: no division by
  // what remains.
  for (double Removed : {100.0, 120.0}) {
    RemoveWeight(100.0, Removed, 0.5, {10.0, 0.0, 4.0}, {20.0, 1.0, 8.0}, W, G);
    EXPECT_EQ(W, 0.0);
    EXPECT_TRUE(std::isfinite(G.X) && std::isfinite(G.Y) && std::isfinite(G.Z));
    // With nothing left the centre keeps its original height of 4, without the 0.5 rise.
    EXPECT_EQ(G.Z, 4.0);
  }
}

TEST(LoadCaseUpkeep, TheLoadingComputerDataKeepsItsTankNumbers) {
  auto M = TTavren::Create();
  const TLoadCaseExample E = BuildLoadCaseExample(*M);
  TMavaLoadicatorData& D = *M->LoadicatorData;
  D.ResolveTanks([&](std::int32_t Id) -> TTavrenBase* { return TankListOf(M.get())->Tank(Id); });
  // Put in the reverse of their order in the tank list, so that the saved numbers 1, 0 cannot be
  // mistaken for positions in this vector.
  D.Tanks = {E.Tanks[1], E.Tanks[0]};
  M->LoadingComputerFlag = true;
  // The numbers written are the tanks' places in the list.
  TMavaFileBuffer B;
  M->SaveBinary(B);
  B.Rewind();
  auto Back = TTavren::Create();
  ASSERT_TRUE(Back->LoadBinary(B));
  EXPECT_EQ(Back->LoadicatorData->TankIds, (std::vector<std::int32_t>{1, 0}));
  // Such a file holds no tanks: saved again, the numbers stay as read.
  TMavaFileBuffer Again;
  Back->SaveBinary(Again);
  Again.Rewind();
  auto Third = TTavren::Create();
  ASSERT_TRUE(Third->LoadBinary(Again));
  EXPECT_EQ(Third->LoadicatorData->TankIds, (std::vector<std::int32_t>{1, 0}));

  // Numbers read beside a tank list become its tanks once the conditions
  // are read, and answer with their places.
  Back->LoadicatorData->TankIds = {1, 0, 7};
  TMavaFileBuffer Tanks;
  M->LoadingComputerFlag = false;
  M->TankList->SaveBinary(Tanks);
  M->Loadcases->SaveBinary(Tanks);
  Tanks.Rewind();
  // Read in the order written, tanks before conditions: the numbers are turned into tanks at the
  // end of the second read and need the list filled by then.
  Back->TankList->LoadBinary(Tanks);
  Back->Loadcases->LoadBinary(Tanks);
  ASSERT_TRUE(Back->LoadicatorData->TanksResolved());
  TMavaTankList& List = *TankListOf(Back.get());
  EXPECT_EQ(Back->LoadicatorData->Tanks,
            (std::vector<TTavrenBase*>{List.Tank(1), List.Tank(0), nullptr}));
  // The way back, from a tank to its place in the list.
  EXPECT_EQ(Back->LoadicatorOwner.TankNumber(List.Tank(1)), 1);
}

}  // namespace
