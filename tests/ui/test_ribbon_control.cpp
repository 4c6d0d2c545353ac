// The ribbon without its widget: the active tab (clamping, hidden tabs,
// veto, every tab hidden), heights and the contents' top at 96 and 192
// pixels per inch, the tab captions' least width, contexts hiding the active
// tab, the panes' priority order of shrinking and growing with the undone
// overflowing step, the coalesced repaint requests, and the keyboard walk.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QObject>

#include "platform/HelpService.h"
#include "platform/TextMeasurer.h"
#include "ui/RibbonBuilder.h"
#include "ui/RibbonControl.h"

namespace {
// An item whose width depends only on its state.
class TCtlItem final : public TRibbonBaseItem {
 public:
  TCtlItem(QObject* Owner, std::int32_t Collapsed, std::int32_t Normal, std::int32_t Large)
      : TRibbonBaseItem(Owner), W{Collapsed, Normal, Large} {
    SetStateDirect(TRibbonItemState::isLarge);
    SetAllowedStates(StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isNormal) |
                     StateBit(TRibbonItemState::isLarge));
  }
  std::int32_t W[3];
  TRibbonItemState GetDefaultState() const override { return TRibbonItemState::isLarge; }
  bool TakesWholeColumn() const override { return true; }
  void MouseLeave() override {}
  void MouseDown(TRibbonMouseButton, std::uint32_t, std::int32_t, std::int32_t) override {}
  void MouseMove(std::uint32_t, std::int32_t, std::int32_t) override {}
  void MouseUp(TRibbonMouseButton, std::uint32_t, std::int32_t, std::int32_t) override {}
  std::int32_t GetWidth() override { return W[static_cast<int>(CurrentState())]; }
  TRibbonItemTableBehaviour GetTableBehaviour() const override { return TRibbonItemTableBehaviour::TbBeginsColumn; }
  TRibbonItemGroupBehaviour GetGroupBehaviour() const override { return TRibbonItemGroupBehaviour::GbSingleItem; }
  void Draw(QImage&, const T2DIntRect&) override {}
};

// QAction needs a GUI application.
void EnsureCtlGuiApp() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

struct TCtlFixture {
  explicit TCtlFixture(std::int32_t Ppi = 96) {
    Ribbon.Appearance().Tab.TabHeaderFont.Size = 9;  // 12 px at 96: 6 px a character
    Ribbon.Appearance().Pane.CaptionFont.Size = 9;
    Ribbon.SetPixelsPerInch(Ppi);
    Ribbon.SetWidth(800);
    Ribbon.OnTabChanged = [this](TRibbonControl*) { ++Changed; };
  }
  TRibbonTab* AddTab(const char* Caption, TRibbonContext* Context = nullptr) {
    auto* t = new TRibbonTab(&Window);
    t->SetCaption(Caption);
    t->SetContext(Context);
    Ribbon.Tabs().AddItem(t);
    return t;
  }
  TRibbonContext* AddContext(const char* Caption) {
    auto* c = new TRibbonContext(&Window);
    c->SetCaption(Caption);
    Ribbon.Contexts().AddItem(c);
    return c;
  }
  TRibbonPane* AddPane(TRibbonTab* Tab, TPriorityValue Priority, std::initializer_list<TCtlItem*> Items) {
    auto* p = new TRibbonPane(&Window);
    p->SetPriority(Priority);
    p->SetParentComponent(Tab);
    for (TCtlItem* i : Items) {
      i->SetParentComponent(p);
      p->Items().AddItem(i);
    }
    Tab->Panes().AddItem(p);
    return p;
  }
  TCtlItem* Item(std::int32_t C, std::int32_t N, std::int32_t L) { return new TCtlItem(&Window, C, N, L); }
  QObject Window;
  TFixedTextMeasurer Measurer{50};
  TRibbonControl Ribbon{&Window, &Measurer};
  int Changed = 0;
};
}  // namespace

TEST(ribbon_Control, TabIndexIsClampedMovedToShownTabsAndVetoed) {
  TCtlFixture f;
  f.AddTab("General");
  TRibbonTab* edit = f.AddTab("Edit");
  f.AddTab("View 3D");
  f.Changed = 0;
  f.Ribbon.SetTabIndex(99);
  EXPECT_EQ(f.Ribbon.TabIndex(), 2);
  EXPECT_EQ(f.Changed, 1);
  // The same index again still tells.
  f.Ribbon.SetTabIndex(2);
  EXPECT_EQ(f.Changed, 2);
  // A hidden tab: the next shown one after it.
  edit->SetVisible(false);
  f.Ribbon.SetTabIndex(1);
  EXPECT_EQ(f.Ribbon.TabIndex(), 2);
  // ... wrapping to the first.
  f.Ribbon.Tabs().Items(2)->SetVisible(false);
  f.Ribbon.SetTabIndex(1);
  EXPECT_EQ(f.Ribbon.TabIndex(), 0);
  edit->SetVisible(true);
  f.Ribbon.Tabs().Items(2)->SetVisible(true);

  // A veto keeps the tab, also for a click on another tab, and tells nobody.
  f.Ribbon.SetTabIndex(0);
  f.Ribbon.ValidateMetrics();
  f.Ribbon.OnTabChanging = [](TRibbonControl*, std::int32_t, std::int32_t, bool& Allowed) { Allowed = false; };
  f.Changed = 0;
  f.Ribbon.SetTabIndex(1);
  const T2DIntRect t1 = f.Ribbon.TabRects()[1];
  f.Ribbon.MouseMove(0, t1.Left + 3, 5);
  f.Ribbon.MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, t1.Left + 3, 5);
  f.Ribbon.MouseUp(TRibbonMouseButton::mbLeft, 0, t1.Left + 3, 5);
  EXPECT_EQ(f.Ribbon.TabIndex(), 0);
  EXPECT_EQ(f.Changed, 0);
  f.Ribbon.OnTabChanging = nullptr;
  // Without the veto the click selects the tab.
  f.Ribbon.MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, t1.Left + 3, 5);
  f.Ribbon.MouseUp(TRibbonMouseButton::mbLeft, 0, t1.Left + 3, 5);
  EXPECT_EQ(f.Ribbon.TabIndex(), 1);
  EXPECT_EQ(f.Changed, 1);

  // Every tab hidden: no active tab; one shown again becomes active.
  for (std::int32_t i = 0; i < 3; ++i) f.Ribbon.Tabs().Items(i)->SetVisible(false);
  EXPECT_EQ(f.Ribbon.TabIndex(), -1);
  EXPECT_EQ(f.Ribbon.ActiveTab(), nullptr);
  f.Ribbon.Tabs().Items(1)->SetVisible(true);
  EXPECT_EQ(f.Ribbon.TabIndex(), 1);
}

TEST(ribbon_Control, HeightsContentsTopAndTabCaptionsAt96And192) {
  struct TCase {
    std::int32_t Ppi;
    bool ShowTabs;
    std::int32_t Height, ContentsTop, ContentsBottom;
  };
  // 192: tab strip 44, frame 2, top gap 4, bottom gap 2 (the metrics' 192 column).
  for (const TCase c : {TCase{96, true, 112, 25, 112 - 1 - 1 - 1}, TCase{96, false, 90, 3, 90 - 3},
                        TCase{192, true, 224, 50, 224 - 2 - 2 - 1}, TCase{192, false, 180, 6, 180 - 5}}) {
    SCOPED_TRACE(testing::Message() << c.Ppi << (c.ShowTabs ? " with tabs" : " without tabs"));
    TCtlFixture f(c.Ppi);
    int heightTold = 0;
    f.Ribbon.OnHeightChanged = [&](std::int32_t H) { heightTold = H; };
    f.AddTab("A");  // one character: far below the least caption width
    f.AddTab("Calculations");
    f.Ribbon.SetShowTabs(c.ShowTabs);
    f.Ribbon.SetTabIndex(0);
    f.Ribbon.ValidateMetrics();
    EXPECT_EQ(f.Ribbon.Height(), c.Height);
    if (!c.ShowTabs) EXPECT_EQ(heightTold, c.Height);
    EXPECT_EQ(f.Ribbon.TabContentsRect().Top, c.ContentsTop);
    EXPECT_EQ(f.Ribbon.TabContentsRect().Bottom, c.ContentsBottom);
    if (c.ShowTabs) {
      const TRibbonMetrics m = f.Ribbon.Metrics();
      const std::int32_t r = f.Ribbon.Appearance().Tab.TabRadius() > 1
                                 ? ScaleX(f.Ribbon.Appearance().Tab.TabRadius(), 96, c.Ppi)
                                 : f.Ribbon.Appearance().Tab.TabRadius();
      // "A" is 6 (12) pixels wide: the caption field is the least width, 32 (64).
      EXPECT_EQ(f.Ribbon.TabRects()[0].Width(), m.TabCaptionLeastWidth + 2 * r + 2 * m.TabCaptionSideGap + 2);
      EXPECT_EQ(m.TabCaptionLeastWidth, c.Ppi == 96 ? 32 : 64);
      EXPECT_EQ(f.Ribbon.TabRects()[0].Left, m.RibbonRounding);
      const std::int32_t text = 12 * 6 * c.Ppi / 96;
      EXPECT_EQ(f.Ribbon.TabRects()[1].Width(), text + 2 * r + 2 * m.TabCaptionSideGap + 2);
      EXPECT_EQ(f.Ribbon.TabRects()[1].Left, f.Ribbon.TabRects()[0].Right + 1);
    } else {
      EXPECT_EQ(f.Ribbon.TabRects()[0].Left, -1);
    }
  }
}

TEST(ribbon_Control, HidingTheActiveTabsContextGoesBackWithoutTelling) {
  TCtlFixture f;
  TRibbonContext* image = f.AddContext("Image");
  TRibbonContext* view3d = f.AddContext("3D view");
  f.AddTab("General");
  f.AddTab("Edit", image);
  f.AddTab("View 3D", view3d);
  f.Ribbon.SetTabIndex(1);
  f.Changed = 0;
  // Hiding the other context only takes its tab away.
  view3d->SetVisible(false);
  EXPECT_EQ(f.Ribbon.TabIndex(), 1);
  EXPECT_FALSE(f.Ribbon.Tabs().Items(2)->GetVisible());
  EXPECT_TRUE(f.Ribbon.Tabs().Items(2)->VisibleFlag());
  f.Ribbon.ValidateMetrics();
  EXPECT_EQ(f.Ribbon.TabRects()[2].Left, -1);
  // Hiding the active tab's context makes "General" active, untold.
  image->SetVisible(false);
  EXPECT_EQ(f.Ribbon.TabIndex(), 0);
  EXPECT_EQ(f.Changed, 0);
  ASSERT_TRUE(static_cast<bool>(f.Ribbon.OnTabChanged));  // handed back

  // When the context's tab is the first, the step back ends at -1, which
  // clamps to 0 and moves on to the first tab still shown.
  TCtlFixture g;
  TRibbonContext* first = g.AddContext("First");
  g.AddTab("Own", first);
  g.AddTab("Other");
  g.Ribbon.SetTabIndex(0);
  first->SetVisible(false);
  EXPECT_EQ(g.Ribbon.TabIndex(), 1);
  // A removed context leaves no tab pointing at it.
  delete view3d;
  EXPECT_EQ(f.Ribbon.Tabs().Items(2)->Context(), nullptr);
  EXPECT_TRUE(f.Ribbon.Tabs().Items(2)->GetVisible());
}

TEST(ribbon_Control, PanesShrinkByPriorityAndTheOverflowingGrowthIsUndone) {
  TCtlFixture f;
  TRibbonTab* tab = f.AddTab("Home");
  // Priority 1 (shrinks last) and 5 (shrinks first); each item is 60 large,
  // 40 normal and 20 collapsed. A third pane (priority 9) could grow by 10
  // but must not once a growth was undone.
  TCtlItem* a = f.Item(20, 40, 60);
  TCtlItem* b = f.Item(20, 40, 60);
  TCtlItem* c = f.Item(20, 26, 30);
  TRibbonPane* pa = f.AddPane(tab, 1, {a});
  TRibbonPane* pb = f.AddPane(tab, 5, {b});
  f.AddPane(tab, 9, {c});
  f.Ribbon.SetTabIndex(0);
  f.Ribbon.ValidateMetrics();
  const std::int32_t contents = f.Ribbon.TabContentsRect().Width();
  const std::int32_t full = tab->UsedWidth();
  ASSERT_LT(full, contents);
  EXPECT_EQ(tab->PaneOrder().front(), pa);
  // Widths of a pane beyond its items: frames and inner gaps.
  const std::int32_t extra = pa->GetWidth() - 60;

  // One pixel too narrow for everything large: the priority-5 pane shrinks
  // first, and one step is enough.
  f.Ribbon.SetWidth(f.Ribbon.Width() - (contents - full) - 1);
  f.Ribbon.ValidateMetrics();
  EXPECT_EQ(a->CurrentState(), TRibbonItemState::isLarge);
  EXPECT_EQ(b->CurrentState(), TRibbonItemState::isLarge);
  EXPECT_EQ(c->CurrentState(), TRibbonItemState::isNormal);  // priority 9 went first
  EXPECT_LT(tab->UsedWidth(), f.Ribbon.TabContentsRect().Width());

  // Narrower than everything at its smallest: all collapse and overflow.
  const std::int32_t wide = f.Ribbon.Width();
  f.Ribbon.SetWidth(60);
  f.Ribbon.ValidateMetrics();
  for (TCtlItem* i : {a, b, c}) EXPECT_EQ(i->CurrentState(), TRibbonItemState::isCollapsed);
  EXPECT_GT(tab->UsedWidth(), f.Ribbon.TabContentsRect().Width());

  // Growing back into 16 pixels less than everything large needs: a grows
  // to large, b to normal, and b's step to large (20 more) would overflow
  // by 6 and is undone; c, whose step needs only 6 of the 14 pixels left,
  // stays collapsed because growing has ended.
  f.Ribbon.SetWidth(wide - 15);
  f.Ribbon.ValidateMetrics();
  ASSERT_EQ(f.Ribbon.TabContentsRect().Width(), full - 16);
  EXPECT_EQ(extra, 9);
  EXPECT_EQ(a->CurrentState(), TRibbonItemState::isLarge);
  EXPECT_EQ(b->CurrentState(), TRibbonItemState::isNormal);
  EXPECT_EQ(c->CurrentState(), TRibbonItemState::isCollapsed);
  EXPECT_LE(tab->UsedWidth(), f.Ribbon.TabContentsRect().Width());
  (void)pb;
}

TEST(ribbon_Control, ManyChangesInOneUpdateAskForOneRepaintAndOneLayout) {
  TCtlFixture f;
  TRibbonTab* tab = f.AddTab("Home");
  std::vector<TCtlItem*> items;
  for (int i = 0; i < 10; ++i) items.push_back(f.Item(10, 20, 30));
  f.AddPane(tab, 0, {items[0], items[1], items[2], items[3], items[4]});
  f.AddPane(tab, 1, {items[5], items[6], items[7], items[8], items[9]});
  f.Ribbon.SetTabIndex(0);
  f.Ribbon.Paint();
  int asked = 0;
  f.Ribbon.OnInvalidate = [&] { ++asked; };
  const int layouts = f.Ribbon.LayoutCount(), buffers = f.Ribbon.BufferCount();
  f.Ribbon.BeginUpdate();
  for (TCtlItem* i : items) i->SetEnabled(false), i->SetVisible(i != items[3]);
  f.Ribbon.EndUpdate();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(f.Ribbon.LayoutCount(), layouts + 1);
  EXPECT_EQ(f.Ribbon.BufferCount(), buffers + 1);
  // Setters never draw: outside an update they only ask; the paint draws once.
  for (TCtlItem* i : items) i->SetEnabled(true);
  EXPECT_EQ(f.Ribbon.BufferCount(), buffers + 1);
  f.Ribbon.Paint();
  f.Ribbon.Paint();
  EXPECT_EQ(f.Ribbon.BufferCount(), buffers + 2);
}

TEST(ribbon_Control, KeyboardWalksTabsThenItemsInLayoutOrderAndLeavesOnEscape) {
  TCtlFixture f;
  TRibbonTab* home = f.AddTab("Home");
  f.AddTab("View");
  TCtlItem* a = f.Item(20, 40, 60);
  TCtlItem* b = f.Item(20, 40, 60);
  TCtlItem* c = f.Item(20, 40, 60);
  // Panes are placed in collection order whatever their priority; the walk
  // follows the places from the left.
  f.AddPane(home, 3, {a, b});
  f.AddPane(home, 0, {c});
  b->SetEnabled(false);  // skipped
  f.Ribbon.SetTabIndex(0);
  EXPECT_EQ(f.Ribbon.KeyPress(TRibbonKey::Down), TRibbonKeyResult::Ignored);
  f.Ribbon.EnterKeyboard();
  EXPECT_EQ(f.Ribbon.FocusKind(), TRibbonFocusKind::Tab);
  f.Ribbon.KeyPress(TRibbonKey::Right);
  EXPECT_EQ(f.Ribbon.TabIndex(), 1);
  f.Ribbon.KeyPress(TRibbonKey::Right);  // no tab beyond the last
  EXPECT_EQ(f.Ribbon.TabIndex(), 1);
  f.Ribbon.KeyPress(TRibbonKey::Left);
  EXPECT_EQ(f.Ribbon.TabIndex(), 0);
  const std::vector<TRibbonBaseItem*> order = f.Ribbon.FocusOrder();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], a);
  EXPECT_EQ(order[1], c);
  f.Ribbon.KeyPress(TRibbonKey::Down);
  EXPECT_EQ(f.Ribbon.FocusedItem(), a);
  f.Ribbon.KeyPress(TRibbonKey::Tab);
  EXPECT_EQ(f.Ribbon.FocusedItem(), c);
  f.Ribbon.KeyPress(TRibbonKey::Tab);  // past the last: back to the tab
  EXPECT_EQ(f.Ribbon.FocusKind(), TRibbonFocusKind::Tab);
  f.Ribbon.KeyPress(TRibbonKey::BackTab);
  EXPECT_EQ(f.Ribbon.FocusedItem(), c);
  // The focus frame is drawn into the buffer around the item.
  const QImage& pic = f.Ribbon.Paint();
  const T2DIntRect r = c->ItemRect();
  EXPECT_EQ(pic.pixelColor(r.Left, (r.Top + r.Bottom) / 2), ToQColor(f.Ribbon.Appearance().Element.ActiveFrameColor));
  EXPECT_EQ(f.Ribbon.KeyPress(TRibbonKey::Escape), TRibbonKeyResult::Leave);
  EXPECT_EQ(f.Ribbon.FocusKind(), TRibbonFocusKind::None);
}

TEST(ribbon_Control, F10AndAloneAltHandTheKeyboardOver) {
  using K = TRibbonKeyTrigger::TKey;
  TRibbonKeyTrigger t;
  EXPECT_TRUE(t.Press(K::F10, false));
  EXPECT_FALSE(t.Press(K::F10, true));  // Shift+F10 is not it
  // Alt alone, released: only with the menu bar hidden.
  EXPECT_FALSE(t.Press(K::Alt, false));
  EXPECT_TRUE(t.Release(K::Alt, true));
  t.Press(K::Alt, false);
  EXPECT_FALSE(t.Release(K::Alt, false));
  // Alt with a letter between is a menu or a shortcut.
  t.Press(K::Alt, false);
  t.Press(K::Other, true);
  EXPECT_FALSE(t.Release(K::Alt, true));
  t.Press(K::Alt, false);
  t.Cancel();  // a click between
  EXPECT_FALSE(t.Release(K::Alt, true));
}

TEST(ribbon_Builder, BuildsTabsPanesAndItemsAndRefusesUnknownNames) {
  EnsureCtlGuiApp();
  QObject window;
  TFixedTextMeasurer measurer{50};
  TRibbonControl ribbon(&window, &measurer);
  QAction open("&Open...", &window);
  open.setStatusTip("Open a model file");
  TRibbonDescription d;
  d.Contexts.push_back({"Image", "Image", 0x000000FF, false});
  TRibbonTabDescription home{"Home", "Home", "", 0, {}};
  TRibbonPaneDescription file{"File", "File", "", 0, {}};
  TRibbonItemDescription openItem;
  openItem.Command = "file.open";
  openItem.Kind = TRibbonItemKind::Large;
  TRibbonItemDescription about;
  about.Event = "about";
  about.Caption = "About <b>us</b>";
  file.Items = {openItem, about};
  home.Panes.push_back(file);
  d.Tabs.push_back(home);
  d.Tabs.push_back({"Edit", "Edit", "Image", 0, {}});
  int clicked = 0;
  TRibbonBuildServices s;
  s.ActionOf = [&](const std::string& Id) { return Id == "file.open" ? &open : nullptr; };
  s.EventOf = [&](const std::string&) { return std::function<void()>([&] { ++clicked; }); };
  BuildRibbon(d, ribbon, &window, s);
  ASSERT_EQ(ribbon.Tabs().Count(), 2);
  EXPECT_FALSE(ribbon.Tabs().Items(1)->GetVisible());  // its context is hidden
  TRibbonPane* pane = ribbon.Tabs().Items(0)->Panes().Items(0);
  auto* button = dynamic_cast<TRibbonLargeButton*>(pane->Items().Items(0));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Caption(), "Open...");
  EXPECT_EQ(button->Hint(), "Open a model file");
  EXPECT_EQ(RibbonButtonsOf(ribbon, &open).size(), 1u);
  EXPECT_EQ(RibbonTabOf(ribbon, button), ribbon.Tabs().Items(0));
  // An event item's text is its own, markup included as plain text.
  auto* event = dynamic_cast<TRibbonBaseButton*>(pane->Items().Items(1));
  EXPECT_EQ(event->Caption(), "About <b>us</b>");
  event->OnClick();
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(RibbonCommandIds(d), std::vector<std::string>{"file.open"});

  TRibbonDescription unknown = d;
  unknown.Tabs[0].Panes[0].Items[0].Command = "file.nothing";
  TRibbonControl other(&window, &measurer);
  EXPECT_THROW(BuildRibbon(unknown, other, &window, s), std::invalid_argument);
  TRibbonDescription badContext;
  badContext.Tabs.push_back({"X", "X", "Nowhere", 0, {}});
  TRibbonControl third(&window, &measurer);
  EXPECT_THROW(BuildRibbon(badContext, third, &window, s), std::invalid_argument);
}

TEST(ribbon_Control, TheHelpSquareTakesItsRoomUntilThePanesNeedItAndOpensTheTopic) {
  THelpService::SetHelpFolder("/opt/help");
  std::string opened;
  THelpService::SetOpener([&](const std::string& P) { opened = P; });
  TCtlFixture f;
  TRibbonTab* tab = f.AddTab("Home");
  f.AddPane(tab, 0, {f.Item(20, 40, 60)});
  f.Ribbon.SetTabIndex(0);
  f.Ribbon.ValidateMetrics();
  // 16 + 4 = 20 wide, at the contents' right, 2 below the tab strip.
  const T2DIntRect c = f.Ribbon.TabContentsRect();
  EXPECT_EQ(tab->HelpButtonRect(), T2DIntRect(c.Right - 20, 24, c.Right, 44));
  EXPECT_EQ(tab->PanesRect().Right, c.Right - 20);
  // Both help contexts 0: the start page.
  f.Ribbon.MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, c.Right - 10, 30);
  f.Ribbon.MouseUp(TRibbonMouseButton::mbLeft, 0, c.Right - 10, 30);
  EXPECT_EQ(opened, "/opt/help/index.html");
  f.Ribbon.SetHelpContext(7);
  f.Ribbon.MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, c.Right - 10, 30);
  f.Ribbon.MouseUp(TRibbonMouseButton::mbLeft, 0, c.Right - 10, 30);
  EXPECT_EQ(opened, "/opt/help/7.html");
  // Narrower than the pane at its smallest: the square goes, the pane overflows.
  f.Ribbon.SetWidth(20);
  f.Ribbon.ValidateMetrics();
  EXPECT_FALSE(tab->HasHelpButton());
  EXPECT_GT(tab->UsedWidth(), f.Ribbon.TabContentsRect().Width());
  // Without help installed there is no square at all.
  THelpService::SetHelpFolder("");
  f.Ribbon.SetWidth(800);
  f.Ribbon.ValidateMetrics();
  EXPECT_FALSE(tab->HasHelpButton());
  EXPECT_EQ(tab->PanesRect(), f.Ribbon.TabContentsRect());
  THelpService::SetOpener(nullptr);
}
