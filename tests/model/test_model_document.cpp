// The model document: defaults of a new model, file state, accessors,
// invalidation, progress and destruction.
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "surface/MavaSubdivisionSurface.h"
#include "model/MavaWeightGroup.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/tank_fixtures.h"

namespace {

// A model object that, while it is destroyed, still reads the model's
// preferences: the model must destroy its objects before its modules.
class TProbeObject : public TTavrenBase {
public:
  ~TProbeObject() override {
    // The colour is read through the model's Preferences, which therefore must still exist when
    // this destructor runs.
    if (TTavren* M = Model()) SeenColor = M->Preferences->SelectColor;
  }
  TTavrenObjectList* GetOwnerList() override { return Model() ? &Model()->Markers : nullptr; }
  // Static, because the test looks at it after the object and the model are gone.
  static inline TColor SeenColor = 0;

protected:
  friend class TTavrenBase;
  using TTavrenBase::TTavrenBase;
};

// Clock is shared by all viewports and is not reset, so Order is a stamp of the latest call. Only
// comparing stamps has a meaning, not their values.
struct TCountingViewport : IMavaModelViewport {
  int Invalidated = 0;
  int Order = 0;
  static inline int Clock = 0;
  void Invalidate() override {
    ++Invalidated;
    Order = ++Clock;
  }
  void ZoomExtents(bool) override {}
};

struct TFakeProgress : IMavaProgressBar {
  std::int32_t Max = 0, Position = 0;
  // Message starts with a text of its own, so a test can tell a message that was never set from
  // one set to empty.
  std::string Message = "unchanged", Status;
  void SetMax(std::int32_t V) override { Max = V; }
  std::int32_t GetPosition() const override { return Position; }
  void SetPosition(std::int32_t V) override { Position = V; }
  void SetMessage(const std::string& T) override { Message = T; }
  void SetStatusText(const std::string& T) override { Status = T; }
};

}  // namespace

TEST(ModelDocument, NewModelDefaults) {
  auto M = TTavren::Create();
  EXPECT_EQ(M->GetFileVersion(), 384);
  EXPECT_EQ(M->GetPrecision(), FpLow);
  EXPECT_EQ(M->GetFilename(), "New model.ovm");
  EXPECT_FALSE(M->GetFileChanged());
  ASSERT_EQ(M->NumberOfWeightGroups(), 2);
  EXPECT_EQ(M->WeightGroup(0)->Description(), "Lightship");
  EXPECT_TRUE(M->WeightGroup(0)->PartOfLightShip);
  // The two default groups have opposite flags: the first is part of the light ship and left out
  // of the loadcases, the second the reverse.
  EXPECT_FALSE(M->WeightGroup(0)->IncludeInLoadcases);
  EXPECT_EQ(M->WeightGroup(1)->Description(), "Miscellaneous");
  EXPECT_FALSE(M->WeightGroup(1)->PartOfLightShip);
  EXPECT_TRUE(M->WeightGroup(1)->IncludeInLoadcases);
  EXPECT_EQ(M->DragConstraint, 1);
  EXPECT_FALSE(M->InstanceId.empty());
}

TEST(ModelDocument, ClearRestoresDefaultGroupsAndFiresOnce) {
  auto M = TTavren::Create();
  int FileChanged = 0, Geometry = 0, EdgeLength = 0;
  // Starts as true, so the false expected below can only have come from the handler.
  bool LastSeen = true;
  M->OnFileChanged = [&](TTavren* Sender) {
    ++FileChanged;
    LastSeen = Sender->GetFileChanged();
  };
  M->OnUpdateGeometryInfo = [&](TTavren*) { ++Geometry; };
  M->OnUpdateEdgeLength = [&](TTavren*) { ++EdgeLength; };
  // Deletes a default group, so that Clear has something to restore.
  M->WeightGroup(1)->Delete();
  M->SetFileChanged(true);
  // Deleting the group and setting the flag may already have fired the event, so counting starts
  // again just before Clear.
  FileChanged = 0;
  M->Clear();
  EXPECT_EQ(M->NumberOfWeightGroups(), 2);
  EXPECT_FALSE(M->GetFileChanged());
  // Naming the new default group marks the model modified on the way; the
  // last announcement is the unmodified state.
  EXPECT_GE(FileChanged, 1);
  EXPECT_FALSE(LastSeen);
  EXPECT_EQ(Geometry, 1);
  EXPECT_EQ(EdgeLength, 1);
}

TEST(ModelDocument, FileNames) {
  auto M = TTavren::Create();
  // Another extension is replaced and a missing one added. The dot in "/ships.v2/hull" belongs to
  // the directory and must not be taken for the start of an extension. An empty name gives the
  // default name.
  const struct {
    const char* Given;
    const char* Stored;
  } Cases[] = {
      {"", "New model.ovm"},
      {"/ships/hull.part", "/ships/hull.ovm"},
      {"/ships/hull", "/ships/hull.ovm"},
      {"/ships.v2/hull", "/ships.v2/hull.ovm"},
      {"/ships/hull.ovm", "/ships/hull.ovm"},
  };
  for (const auto& C : Cases) {
    M->SetFilename(C.Given);
    EXPECT_EQ(M->GetFilename(), C.Stored) << C.Given;
  }
}

TEST(ModelDocument, FileChangedFiresOnlyOnChange) {
  auto M = TTavren::Create();
  int Fired = 0;
  M->OnFileChanged = [&](TTavren*) { ++Fired; };
  // A new model is already unmodified, so this sets the same value and must not fire.
  M->SetFileChanged(false);
  EXPECT_EQ(Fired, 0);
  M->SetFileChanged(true);
  M->SetFileChanged(true);
  EXPECT_EQ(Fired, 1);
  // A new version marks an unmodified model modified.
  M->SetFileChanged(false);
  M->SetFileVersion(300);
  EXPECT_TRUE(M->GetFileChanged());
  EXPECT_EQ(M->GetFileVersion(), 300);
}

TEST(ModelDocument, RangeCheckedAccessorsNameTheirList) {
  auto M = TTavren::Create();
  // With one station, 0 is the only valid index. -1 and 1 test both sides of the range.
  M->Stations.push_back(std::make_unique<TMavaIntersection>(M.get()));
  // Runs the call and returns the text of the out_of_range it throws. The fixed text at the end
  // makes a call that does not throw fail the comparison.
  auto Message = [](auto&& Call) -> std::string {
    try {
      Call();
    } catch (const std::out_of_range& E) {
      return E.what();
    }
    return "no exception";
  };
  EXPECT_EQ(Message([&] { M->Station(-1); }), "Invalid station index!");
  EXPECT_EQ(Message([&] { M->Station(1); }), "Invalid station index!");
  EXPECT_NO_THROW(M->Station(0));
  EXPECT_EQ(Message([&] { M->Buttock(0); }), "Invalid buttock index!");
  EXPECT_EQ(Message([&] { M->Waterline(0); }), "Invalid waterline index!");
  EXPECT_EQ(Message([&] { M->Diagonal(0); }), "Invalid diagonal index!");
  EXPECT_EQ(Message([&] { M->Marker(0); }), "Invalid markers index!");
  EXPECT_EQ(Message([&] { M->WindSilhouette(0); }), "Invalid wind silhouette index!");
  EXPECT_EQ(Message([&] { M->Viewport(0); }), "Invalid viewport index!");
  // The other lists give no object.
  EXPECT_EQ(M->Flowline(0), nullptr);
  EXPECT_EQ(M->CFDMesh(-1), nullptr);
  // A new model has the two default groups, so 2 is the first index beyond them.
  EXPECT_EQ(M->WeightGroup(2), nullptr);
  EXPECT_EQ(M->BackgroundImage(0), nullptr);
  EXPECT_EQ(M->SelectedMarker(0), nullptr);
}

TEST(ModelDocument, PrecisionInvalidatesAllButProbabilisticDamage) {
  auto M = TTavren::Create();
  M->Stations.push_back(std::make_unique<TMavaIntersection>(M.get()));
  // The results are marked as valid once, before the loop. The first pass shows that they are
  // dropped, the second that they stay so.
  M->Stations[0]->SetBuild(true);
  M->HydrostaticCalc->SetCalculated(true);
  M->DraftMarkArrangement->Valid = true;
  TCountingViewport View;
  M->AddViewport(&View);
  // Runs with the damage flag both clear and set, since SetPrecision must leave it as it finds it.
  for (bool DamageModified : {false, true}) {
    M->ProbDamageStability->Modified = DamageModified;
    // Read again in each pass, because the counter keeps growing and only the step of one matters.
    const int LoadcaseInvalidations = M->Loadcases->Invalidations;
    // The model starts at FpLow, so going to FpMedium and then to FpHigh is a real change both
    // times.
    M->SetPrecision(DamageModified ? FpHigh : FpMedium);
    EXPECT_EQ(M->ProbDamageStability->Modified, DamageModified);
    EXPECT_FALSE(M->Stations[0]->GetBuild());
    EXPECT_FALSE(M->HydrostaticCalc->GetCalculated());
    EXPECT_FALSE(M->DraftMarkArrangement->Valid);
    EXPECT_EQ(M->Loadcases->Invalidations, LoadcaseInvalidations + 1);
    EXPECT_TRUE(M->GetFileChanged());
  }
  EXPECT_EQ(M->Surface->SubdivisionLevel, FpHigh + 1);
  // One redraw for each of the two changes of precision.
  EXPECT_EQ(View.Invalidated, 2);
  // The same precision again changes nothing.
  M->SetFileChanged(false);
  M->SetPrecision(FpHigh);
  EXPECT_FALSE(M->GetFileChanged());
  // View ends before the model does, so the model must not keep a pointer to it.
  M->RemoveViewport(&View);
}

TEST(ModelDocument, RebuildMarksProbabilisticDamageModified) {
  auto M = TTavren::Create();
  // Cleared first, since unlike a change of precision a rebuild has to set this flag.
  M->ProbDamageStability->Modified = false;
  TMavaTank* Tank = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
  TMavaTankCompartment* Box = Tank->AddCompartment(TTavrenBase::Create<TTestBoxCompartment>(M.get()));
  // Built by hand, so that the two rebuilds of the model below have a state to keep or to drop.
  Box->Rebuild();
  ASSERT_TRUE(Box->Built());
  M->TankList->BeginUpdate();
  M->Rebuild();
  EXPECT_TRUE(M->ProbDamageStability->Modified);
  EXPECT_TRUE(Box->Built()) << "a frozen tank list keeps its compartments";
  // Ends the freeze, so that the next Rebuild reaches the compartments and drops their built
  // state.
  M->TankList->EndUpdate();
  M->Rebuild();
  EXPECT_FALSE(Box->Built());
  EXPECT_FALSE(M->SurfaceIsBuilt());
}

TEST(ModelDocument, RedrawInvalidatesGivenViewportFirst) {
  auto M = TTavren::Create();
  TCountingViewport A, B, Outside;
  M->AddViewport(&A);
  M->AddViewport(&B);
  // Adding the same viewport twice must not list it twice, or each redraw would invalidate it
  // twice.
  M->AddViewport(&A);
  EXPECT_EQ(M->NumberOfViewports(), 2);
  // Outside was never added to the model but is still invalidated, ahead of the listed viewports.
  M->Redraw(&Outside);
  EXPECT_EQ(Outside.Invalidated, 1);
  EXPECT_EQ(A.Invalidated, 1);
  EXPECT_EQ(B.Invalidated, 1);
  EXPECT_LT(Outside.Order, A.Order);
  // B is both given and listed. It goes first although A was added before it, and its count rises
  // by only one, from 1 to 2.
  M->Redraw(&B);
  EXPECT_EQ(B.Invalidated, 2);
  EXPECT_LT(B.Order, A.Order);
  M->RemoveViewport(&A);
  M->RemoveViewport(&B);
  EXPECT_EQ(M->NumberOfViewports(), 0);
}

TEST(ModelDocument, SelectDistance) {
  auto M = TTavren::Create();
  // The distance is the point size plus 2, with a negative size counted as 0: 4 gives 6, and -5
  // gives 2.
  for (auto [PointSize, Distance] : {std::pair{0, 2}, {-5, 2}, {4, 6}}) {
    M->Preferences->PointSize = PointSize;
    EXPECT_EQ(M->GetSelectDistance(), Distance);
  }
}

TEST(ModelDocument, ProgressGoesToTheBarWhenThereIsOne) {
  auto M = TTavren::Create();
  M->InitProgress(100, 5, "Reading");  // no bar: nothing happens
  TFakeProgress Bar;
  M->ProgressBar = &Bar;
  // The second argument is the starting position, 5. An empty message is not passed on to the bar.
  M->InitProgress(100, 5, "");
  EXPECT_EQ(Bar.Max, 100);
  EXPECT_EQ(Bar.Message, "unchanged");
  M->StepProgress(10);
  M->StepProgress(-3);
  // 5 from the start, plus 10, minus 3. Steps may go backwards.
  EXPECT_EQ(Bar.Position, 12);
  M->SetProgress(50, "Half");
  EXPECT_EQ(Bar.Position, 50);
  EXPECT_EQ(Bar.Message, "Half");
  M->ResetProgress();
  EXPECT_EQ(Bar.Position, 0);
  // Unlike InitProgress, ResetProgress does write the empty message.
  EXPECT_EQ(Bar.Message, "");
  M->SetStatusText("Ready");
  EXPECT_EQ(Bar.Status, "Ready");
  // The bar is a local that ends before the model, so it is detached first.
  M->ProgressBar = nullptr;
}

TEST(ModelDocument, CloseSplashOnce) {
  struct TSplash : IMavaSplashWindow {
    int Closed = 0;
    void Close() override { ++Closed; }
  } Splash;
  auto M = TTavren::Create();
  int Selections = 0, Pumped = 0;
  // Counts only calls with a null sender, which is how CloseSplash announces itself.
  M->Surface->OnSelectItem = [&](void* Sender) { Selections += Sender == nullptr; };
  M->OnProcessMessages = [&] { ++Pumped; };
  M->CloseSplash();  // none held: nothing happens
  EXPECT_EQ(Pumped, 0);
  M->SplashWindow = &Splash;
  M->CloseSplash();
  // The first call has set SplashWindow to null, so this one finds no window. Each counter below
  // must therefore stay at 1.
  M->CloseSplash();
  EXPECT_EQ(Splash.Closed, 1);
  EXPECT_EQ(Selections, 1);
  EXPECT_EQ(Pumped, 1);
  EXPECT_EQ(M->SplashWindow, nullptr);
  // The handler refers to Selections, which ends before the model does.
  M->Surface->OnSelectItem = nullptr;
}

TEST(ModelDocument, EnsureDefaultWeightGroupsAddsOnlyWhatIsMissing) {
  auto M = TTavren::Create();
  // The remaining group moves up to index 0. The missing one is then added at the end, so the two
  // default groups stand in reverse order afterwards.
  M->WeightGroup(0)->Delete();  // the light-ship group
  ASSERT_EQ(M->NumberOfWeightGroups(), 1);
  M->EnsureDefaultWeightGroups();
  ASSERT_EQ(M->NumberOfWeightGroups(), 2);
  EXPECT_EQ(M->WeightGroup(0)->Description(), "Miscellaneous");
  EXPECT_EQ(M->WeightGroup(1)->Description(), "Lightship");
  // Both groups are present now, so a second call must add nothing.
  M->EnsureDefaultWeightGroups();
  EXPECT_EQ(M->NumberOfWeightGroups(), 2);
}

TEST(ModelDocument, RemovedLayerLeavesNoReference) {
  auto M = TTavren::Create();
  TMavaSubdivisionLayer* Layer = M->Surface->GetLayer(0);
  M->DraftMarkArrangement->Layers.push_back(Layer);
  M->CriticalPoints->Drawing.Layers.push_back(Layer);
  // The same layer pointer was put into two separate lists, and one call has to take it out of
  // both.
  M->RemoveLayerReferences(Layer);
  EXPECT_TRUE(M->DraftMarkArrangement->Layers.empty());
  EXPECT_TRUE(M->CriticalPoints->Drawing.Layers.empty());
}

TEST(ModelDocument, DeletedWeightGroupLeavesTheOilOutflow) {
  auto M = TTavren::Create();
  // The oil outflow keeps a plain pointer to the group. It would dangle if deleting the group did
  // not remove it here too.
  M->ProbOilOutflow->WeightGroups.push_back(M->WeightGroup(1));
  M->SetFileChanged(false);
  M->WeightGroup(1)->Delete();
  EXPECT_TRUE(M->ProbOilOutflow->WeightGroups.empty());
  EXPECT_TRUE(M->GetFileChanged());
  EXPECT_EQ(M->NumberOfWeightGroups(), 1);
}

TEST(ModelDocument, HydrostaticsNotes) {
  auto M = TTavren::Create();
  // The height appears in the first note with three decimals, 0.25 as 0.250.
  M->ProjectSettings->BasePlaneHeight = 0.25;
  std::vector<std::string> Lines;
  M->AddHydrostaticsNotes(Lines);
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[1], "NOTE 1: Draft (and all other vertical heights) is measured from base Z=0.250<br>");
  EXPECT_EQ(Lines[2], "NOTE 2: All calculated coefficients based on project length, draft and beam.");
}

TEST(ModelDocument, DestructionDestroysObjectsBeforeModules) {
  // Reset because the value is static and could hold a colour from an earlier run.
  TProbeObject::SeenColor = 0;
  {
    auto M = TTavren::Create();
    M->Preferences->SelectColor = 0x123456;
    // The list takes over the released object, so it is destroyed together with the model.
    M->Markers.Add(TTavrenBase::Create<TProbeObject>(M.get()).release());
    int Fired = 0;
    M->OnFileChanged = [&](TTavren*) { ++Fired; };
    // Leaves the model modified, so that it is destroyed in that state. The event this fires is
    // then taken out of the count.
    M->SetFileChanged(true);
    Fired = 0;
    // Destroyed explicitly, while Fired still exists and can be checked afterwards.
    M.reset();
    EXPECT_EQ(Fired, 0) << "a model being destroyed fires no events";
  }
  // Still 0 if the probe could no longer reach its model, so this also shows that the owner link
  // holds during destruction.
  EXPECT_EQ(TProbeObject::SeenColor, 0x123456);
}
