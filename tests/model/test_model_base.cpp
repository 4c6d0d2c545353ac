// The base of model objects: selection, owner lists, moving within them,
// deletion and the default bodies of the virtual operations.
#include <gtest/gtest.h>

#include "model/TavrenUnit.h"
#include "support/RecordingViewports.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// A selectable object listed by the model (as markers are).
class TListed : public TTavrenBase {
public:
  // Null without an owner model, so an object outside a model counts as listed nowhere.
  TTavrenObjectList* GetOwnerList() override { return GetOwnerModel() ? &GetOwnerModel()->Markers : nullptr; }
  TTavrenObjectList* GetSelectionList() override {
    return GetOwnerModel() ? &GetOwnerModel()->SelectedMarkers : nullptr;
  }
  // Counts calls, so that a test can see Create reach this override. A virtual call from the base
  // constructor would run the base's own version and leave the counter at 0.
  void Clear() override { ++Clears; }
  int Clears = 0;

protected:
  friend class TTavrenBase;
  using TTavrenBase::TTavrenBase;
};

// An object with neither list.
class TPlain : public TTavrenBase {
protected:
  friend class TTavrenBase;
  using TTavrenBase::TTavrenBase;
};

// An owner that is not the model (a module or list).
struct TModuleOwner : TTavrenOwner {
  TTavren* Owned = nullptr;
  // Gives a way to the model although this owner is not itself one.
  // OwnerOfAnotherKindGivesNoOwnerModel relies on that difference.
  TTavren* Model() noexcept override { return Owned; }
};

// Four objects are created in order and listed in that order, so the index in Items is also the
// starting index in Markers. Items holds plain pointers. The objects belong to the model, and an
// entry dangles once its object is deleted.
struct TModelObjects : ::testing::Test {
  std::unique_ptr<TTavren> M = TTavren::Create();
  std::vector<TListed*> Items;
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      Items.push_back(TTavrenBase::Create<TListed>(M.get()).release());
      M->Markers.Add(Items.back());
    }
  }
  std::vector<TTavrenBase*> Order() const { return {M->Markers.begin(), M->Markers.end()}; }
};

}  // namespace

TEST_F(TModelObjects, CreateRunsTheObjectsOwnClear) {
  EXPECT_EQ(Items[0]->Clears, 1);
  EXPECT_EQ(Items[0]->GetOwnerModel(), M.get());
}

TEST_F(TModelObjects, MoveToIndexClampsAndMarksModified) {
  const struct {
    int Object, Target;
    // Expected holds item numbers in their new order. For {3, 1}, item 3 is taken out of 0 1 2 3
    // and put at index 1, which gives 0 3 1 2.
    std::vector<int> Expected;
  } Cases[] = {
      {2, -5, {2, 0, 1, 3}},  // below 0: to the front
      {0, 4, {1, 2, 3, 0}},   // at the count: to the end
      {1, 99, {0, 2, 3, 1}},  // beyond: to the end
      {3, 1, {0, 3, 1, 2}},
  };
  for (const auto& C : Cases) {
    // Back to the original order.
    M->Markers.Clear();
    // Clearing the list only takes the pointers out. The objects live on and can be added again.
    for (TListed* I : Items) M->Markers.Add(I);
    // Reset after the list is refilled, so that the flag checked below can only come from
    // MoveToIndex.
    M->SetFileChanged(false);
    Items[C.Object]->MoveToIndex(C.Target);
    std::vector<TTavrenBase*> Expected;
    for (int i : C.Expected) Expected.push_back(Items[i]);
    EXPECT_EQ(Order(), Expected) << C.Object << " to " << C.Target;
    EXPECT_TRUE(M->GetFileChanged());
  }
}

TEST_F(TModelObjects, ObjectsOutsideTheirListAreLeftAlone) {
  M->Markers.Remove(Items[1]);
  EXPECT_EQ(Items[1]->GetIndex(), -1);
  M->SetFileChanged(false);
  // With index -1 there is nothing to move. The call must neither insert the object nor mark the
  // model modified.
  Items[1]->MoveToIndex(0);
  EXPECT_EQ(M->Markers.Count(), 3);
  EXPECT_FALSE(M->GetFileChanged());
  Items[1]->Delete();  // destroys it without touching the list
  EXPECT_EQ(M->Markers.Count(), 3);
}

TEST_F(TModelObjects, SelectionKeepsOneEntryAndCallsTheHandlerEachTime) {
  int Calls = 0;
  void* LastSender = nullptr;
  M->Surface->OnSelectItem = [&](void* Sender) {
    ++Calls;
    LastSender = Sender;
  };
  // Selected in another order than created: the list stays in creation order.
  Items[2]->SetSelected(true);
  // Item 2 was selected first, yet item 0 must come first in the list.
  Items[0]->SetSelected(true);
  Items[2]->SetSelected(true);
  EXPECT_EQ(M->SelectedMarkers.Count(), 2);
  EXPECT_EQ(M->SelectedMarkers.Items(0), Items[0]);
  // Three calls for two entries: selecting item 2 again adds nothing but is still announced.
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(LastSender, Items[2]);
  EXPECT_TRUE(Items[2]->IsSelected());
  EXPECT_FALSE(M->GetFileChanged()) << "selection does not modify the model";
  Items[2]->SetSelected(false);
  Items[2]->SetSelected(false);
  EXPECT_FALSE(Items[2]->IsSelected());
  // The three calls from selecting plus two from deselecting. The second deselection changes
  // nothing and is announced as well.
  EXPECT_EQ(Calls, 5);
  // The handler refers to locals of this test, while the fixture's model outlives them, so it must
  // not stay installed.
  M->Surface->OnSelectItem = nullptr;
}

TEST_F(TModelObjects, DeleteLeavesNoReferenceBehind) {
  Items[1]->SetSelected(true);
  // The object is now referred to from three places: the owner list, the selection list and
  // PickedObject. Delete has to clear each of them.
  M->PickedObject = Items[1];
  Items[1]->Delete();
  EXPECT_EQ(M->Markers.Count(), 3);
  EXPECT_EQ(M->SelectedMarkers.Count(), 0);
  EXPECT_EQ(M->PickedObject, nullptr);
  EXPECT_EQ(Items[2]->GetIndex(), 1);
}

TEST_F(TModelObjects, ColourFollowsSelectionAndPreferences) {
  EXPECT_EQ(Items[0]->GetColor(), 255);
  Items[0]->SetSelected(true);
  // Changed after the object was selected, which shows that GetColor reads the preference at each
  // call and keeps no copy.
  M->Preferences->SelectColor = 0x00AA00;
  EXPECT_EQ(Items[0]->GetColor(), 0x00AA00);
  M->Preferences->SelectColor = 0x0000BB;
  EXPECT_EQ(Items[0]->GetColor(), 0x0000BB);
}

TEST(ModelObjectBase, WithoutSelectionListNothingIsSelectedOrAnnounced) {
  auto M = TTavren::Create();
  int Calls = 0;
  M->Surface->OnSelectItem = [&](void*) { ++Calls; };
  auto P = TTavrenBase::Create<TPlain>(M.get());
  P->SetSelected(true);
  EXPECT_FALSE(P->IsSelected());
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(P->GetIndex(), -1);
  EXPECT_TRUE(P->SupportedByFileVersion(0));
  TRecordingOpenGLViewport Viewport;
  // Both outputs start with values other than the expected ones, so the checks show that
  // DistanceToCursor really writes them.
  T3DCoordinate Nearest{1, 2, 3};
  double Distance = 0;
  P->DistanceToCursor(10, 10, Viewport, Nearest, Distance);
  EXPECT_EQ(Distance, 1000000.0);
  EXPECT_EQ(Nearest.X, 0.0);
  EXPECT_EQ(Nearest.Y, 0.0);
  EXPECT_EQ(Nearest.Z, 0.0);
  EXPECT_FALSE(P->InRectangle(Viewport, 0, 0, 100, 100, false));
  M->Surface->OnSelectItem = nullptr;
}

TEST(ModelObjectBase, OwnerOfAnotherKindGivesNoOwnerModel) {
  auto M = TTavren::Create();
  TModuleOwner Module;
  Module.Owned = M.get();
  // Declared last and so destroyed first, while its owner and the model still exist.
  auto P = TTavrenBase::Create<TPlain>(&Module);
  EXPECT_EQ(P->GetOwnerModel(), nullptr);
  EXPECT_EQ(P->Model(), M.get()) << "the model is still reached through the owner";
}
