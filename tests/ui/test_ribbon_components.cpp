// Ribbon components, collections and the base item: ownership, stored
// order, the notices each change sends, and the allowed-state rules.
#include <gtest/gtest.h>

#include <QObject>

#include "platform/TextMeasurer.h"
#include "ui/RibbonBaseItem.h"
#include "ui/RibbonPane.h"

namespace {
// Keeps one counter for each kind of notice, so a test can tell which kind a change sent and not
// just that something was sent. Total adds the four, which lets one comparison before and after a
// run of calls show that none of them notified.
struct TComponentsDispatch final : TRibbonBaseToolbarDispatch {
  int Appearance = 0, ItemsChanged = 0, Metrics = 0, Visuals = 0;
  TFixedTextMeasurer Measurer{50};
  void NotifyAppearanceChanged() override { ++Appearance; }
  void NotifyItemsChanged() override { ++ItemsChanged; }
  void NotifyMetricsChanged() override { ++Metrics; }
  void NotifyVisualsChanged() override { ++Visuals; }
  const ITextMeasurer* GetTextMeasurer() override { return &Measurer; }
  T2DIntCoord ClientToScreen(const T2DIntCoord& P) override { return P; }
  int Total() const { return Appearance + ItemsChanged + Metrics + Visuals; }
};

// The smallest concrete item: the pure overrides return constants or do nothing, so whatever a
// test observes comes from the base class. The inherited constructors allow it with an owner or,
// as in the last test, without one.
class TProbeItem final : public TRibbonBaseItem {
 public:
  using TRibbonBaseItem::TRibbonBaseItem;
  std::string ClassName() const override { return "TRibbonProbe"; }
  void MouseLeave() override {}
  void MouseDown(TRibbonMouseButton, std::uint32_t, std::int32_t, std::int32_t) override {}
  void MouseMove(std::uint32_t, std::int32_t, std::int32_t) override {}
  void MouseUp(TRibbonMouseButton, std::uint32_t, std::int32_t, std::int32_t) override {}
  std::int32_t GetWidth() override { return 10; }
  TRibbonItemTableBehaviour GetTableBehaviour() const override { return TRibbonItemTableBehaviour::TbBeginsRow; }
  TRibbonItemGroupBehaviour GetGroupBehaviour() const override { return TRibbonItemGroupBehaviour::GbSingleItem; }
  void Draw(QImage&, const T2DIntRect&) override {}
};

// Records when Notify and Update run relative to the list's contents.
class TLoggingCollection final : public TRibbonCollection {
 public:
  using TRibbonCollection::TRibbonCollection;
  std::vector<std::string> Log;

 protected:
  // Count and IndexOf are read at the moment of the call, so the entry shows whether the list has
  // already changed. An item being added is not yet found and gives in=0; one being removed is
  // still found and gives in=1.
  void Notify(TRibbonComponent* Item, TOperation Op) override {
    Log.push_back(std::string(Op == TOperation::opInsert ? "insert" : "remove") + " count=" +
                  std::to_string(Count()) + " in=" + std::to_string(IndexOf(Item) >= 0));
  }
  void Update() override { Log.push_back("update count=" + std::to_string(Count())); }
};
}  // namespace

TEST(ribbon_Components, IllegalIndexAndRemovingWhatIsNotThere) {
  QObject window;
  TRibbonPane pane(&window);
  TRibbonItems items(&pane);
  // EXPECT_THROW checks just the type, so the inner handler compares the text first and rethrows
  // for the outer check.
  EXPECT_THROW(
      {
        try {
          items.Item(0);
        } catch (const InternalException& e) {
          EXPECT_STREQ(e.what(), "TRibbonCollection.Delete: Illegal index!");
          throw;
        }
      },
      InternalException);
  auto* a = new TProbeItem(&window);
  items.AddItem(a);
  // With one item stored, 0 is the sole valid index: 1 equals Count and is already past the end.
  EXPECT_THROW(items.Item(1), InternalException);
  EXPECT_THROW(items.Item(-1), InternalException);
  EXPECT_THROW(items.Delete(1), InternalException);
  // Lives on the stack with window as its owner, so it must be declared after window to be
  // destroyed first.
  TProbeItem stranger(&window);
  items.Remove(&stranger);  // not there: nothing happens
  EXPECT_EQ(items.Count(), 1);
}

TEST(ribbon_Components, NotifyBeforeAndUpdateAfterTheChange) {
  QObject window;
  TRibbonPane root(&window);
  TLoggingCollection c(&root);
  auto* a = new TProbeItem(&window);
  c.AddItem(a);
  c.Remove(a);
  EXPECT_EQ(c.Log, (std::vector<std::string>{"insert count=0 in=0", "update count=1", "remove count=1 in=1",
                                             "update count=0"}));
  // The item outlives its removal, with its link back to the collection cleared. Remove must not
  // destroy it, or this line would read freed memory.
  EXPECT_EQ(a->Collection(), nullptr);
}

TEST(ribbon_Components, StoredOrderRestoredByNameSkippingMissingOnes) {
  QObject window;
  TRibbonPane pane(&window);
  auto* b = new TProbeItem(&window);
  b->setObjectName("BtnSave");
  auto* c = new TProbeItem(&window);
  c->setObjectName("BtnOpen");
  pane.Items().AddItem(b);
  pane.Items().AddItem(c);
  EXPECT_EQ(pane.Items().WriteNames(), (QStringList{"BtnSave", "BtnOpen"}));

  TRibbonItems restored(&pane);
  // Reading just keeps the names; the items are looked up later by ProcessNames, hence the false
  // flag in between.
  restored.ReadNames({"BtnGone", "BtnOpen"});
  EXPECT_FALSE(restored.NamesResolved());
  restored.ProcessNames(&window);
  EXPECT_TRUE(restored.NamesResolved());
  // BtnGone matches no object under window and leaves no gap, so BtnOpen lands at index 0.
  ASSERT_EQ(restored.Count(), 1);
  EXPECT_EQ(restored.Item(0), c);
  // No owner: an empty list, names resolved all the same.
  restored.ReadNames({"BtnSave"});
  restored.ProcessNames(nullptr);
  // The list still held one item from the previous round, so a count of 0 also shows that the old
  // contents are dropped.
  EXPECT_EQ(restored.Count(), 0);
}

TEST(ribbon_Components, DestroyedItemLeavesItsCollectionAndItemsGetThePanesReferences) {
  QObject window;
  TComponentsDispatch d;
  TRibbonAppearance look;
  TRibbonPane pane(&window);
  // Both references are set before the add, because the test checks that AddItem hands them on to
  // the new item.
  pane.SetAppearance(&look);
  pane.SetDispatch(&d);
  auto* a = new TProbeItem(&window);
  pane.Items().AddItem(a);
  EXPECT_EQ(a->Dispatch(), &d);
  EXPECT_EQ(a->Appearance(), &look);
  // Wiring the item reported nothing but the one items notice of the add.
  EXPECT_EQ(d.ItemsChanged, 1);
  EXPECT_EQ(d.Metrics, 0);
  // Deleting the item directly takes it out of the pane's list and sends the second items notice.
  delete a;
  EXPECT_EQ(pane.Items().Count(), 0);
  EXPECT_EQ(d.ItemsChanged, 2);
  EXPECT_EQ(pane.GetDefaultNameBase(), "TPane");
}

TEST(ribbon_Components, AllowedStatesAndUnchangedValuesSendNothing) {
  TComponentsDispatch d;
  TProbeItem it;
  // Runs before the dispatch is attached, so nothing it does can reach the counters.
  it.InitState();
  it.SetDispatch(&d);
  EXPECT_EQ(it.CurrentState(), TRibbonItemState::isNormal);
  EXPECT_EQ(it.AllowedStates(), StateBit(TRibbonItemState::isNormal));
  it.SetState(TRibbonItemState::isLarge);  // not allowed: ignored
  EXPECT_EQ(it.CurrentState(), TRibbonItemState::isNormal);
  // The current isNormal is missing from the new set, so the item moves to the one state left.
  it.SetAllowedStates(StateBit(TRibbonItemState::isLarge));
  EXPECT_EQ(it.CurrentState(), TRibbonItemState::isLarge);
  it.SetAllowedStates(StateBit(TRibbonItemState::isNormal) | StateBit(TRibbonItemState::isLarge));
  it.SetState(TRibbonItemState::isNormal);
  // Again the current isNormal drops out, this time with two candidates, and the item takes
  // isCollapsed rather than isLarge.
  it.SetAllowedStates(StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isLarge));
  EXPECT_EQ(it.CurrentState(), TRibbonItemState::isCollapsed);
  // An empty set would leave no valid state, so the previous set stays in force.
  it.SetAllowedStates(0);  // refused
  EXPECT_EQ(it.AllowedStates(), StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isLarge));

  // The state changes above may have sent notices already, so the total is compared with this
  // snapshot instead of zero.
  const int before = d.Total();
  it.SetEnabled(true);
  it.SetVisible(true);
  it.SetAlign(TRibbonAlignment::riLeft);
  // isCollapsed is already current since the set was narrowed above, so this too changes nothing.
  it.SetState(TRibbonItemState::isCollapsed);
  EXPECT_EQ(d.Total(), before);
  it.SetEnabled(false);
  // An absolute count: it also requires that none of the earlier state changes sent a visuals
  // notice.
  EXPECT_EQ(d.Visuals, 1);
  const int metrics = d.Metrics;
  it.SetVisible(false);
  EXPECT_EQ(d.Metrics, metrics + 1);
}
