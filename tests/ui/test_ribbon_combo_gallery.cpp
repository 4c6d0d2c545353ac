// Ribbon combo boxes and galleries headless: the list's rows in the room
// below the box, presses, the collapsed caption, line breaks, the index
// notification; the gallery's growing columns, deletion, the strip's first
// entry, the drop-down's columns, rows and cut, categories, icon presses;
// pop-up placement and sizing edges.
#include <gtest/gtest.h>

#include <QImage>
#include <QObject>

#include "platform/TextMeasurer.h"
#include "ui/RibbonComboBox.h"
#include "ui/RibbonGallery.h"
#include "ui/RibbonImageList.h"
#include "ui/RibbonPane.h"

namespace {
// Takes the place of the pop-up window and records what it is told. The tests read the position,
// size and state from it without a real window.
struct TProbePopup final : IRibbonPopup {
  // One entry is added per PopupBelow call, so index 0 stays the first opening even after the same
  // window is opened again. Width and Height hold just the latest call's values.
  std::vector<T2DIntCoord> Opened;
  std::int32_t Width = 0, Height = 0;
  bool Open = false, Sizeable = true;
  int Closings = 0;
  void PopupBelow(const T2DIntCoord& Pos, std::int32_t W, std::int32_t H) override {
    Opened.push_back(Pos);
    Width = W, Height = H;
    Open = true;
  }
  bool IsOpen() const override { return Open; }
  // A closed pop-up returns early, so Closings counts real transitions. Open is cleared before
  // OnClosePopup runs, so a handler that calls ClosePopup again ends at the first line instead of
  // recursing.
  void ClosePopup() override {
    if (!Open) return;
    Open = false;
    ++Closings;
    if (OnClosePopup) OnClosePopup();
  }
  void Invalidate() override {}
  void SetSizeable(bool V) override { Sizeable = V; }
};

// Takes the place of the inline text editor. Tests type by assigning Typed and press a key by
// calling OnEndKey.
struct TProbeEdit final : IRibbonInlineEdit {
  bool Shown = false;
  QString Typed;
  T2DIntRect Rect;
  void Start(const T2DIntRect& R, const QString& T, const TTextFont&, TGraphicsColor, TGraphicsColor) override {
    Shown = true;
    Rect = R;
    Typed = T;
  }
  // Shown is cleared before OnExit, so a handler that asks IsVisible already gets false.
  void Stop() override {
    Shown = false;
    if (OnExit) OnExit();  // hiding moves the focus away
  }
  bool IsVisible() const override { return Shown; }
  QString Text() const override { return Typed; }
};

// Hands each new window or editor to its caller and keeps a raw pointer for the test. Those
// pointers are valid just as long as the control holds on to the object.
struct TProbeFactory final : IRibbonPopupFactory {
  // The form's client height limits how far a combo list may reach down; tests lower it before
  // opening the list.
  std::int32_t FormHeight = 500;
  T2DIntRect Screen{0, 0, 1919, 1079};
  std::vector<TProbePopup*> Made;
  std::unique_ptr<IRibbonPopup> CreatePopup(IRibbonPopupView&) override {
    auto p = std::make_unique<TProbePopup>();
    Made.push_back(p.get());
    return p;
  }
  // Null until an editor has been created, which lets a test prove that no editing was started.
  TProbeEdit* Edit = nullptr;
  std::unique_ptr<IRibbonInlineEdit> CreateInlineEdit() override {
    auto e = std::make_unique<TProbeEdit>();
    Edit = e.get();
    return e;
  }
  std::int32_t FormClientHeight() override { return FormHeight; }
  T2DIntRect ScreenRect(const T2DIntCoord&) override { return Screen; }
  T2DIntRect AvailableRect(const T2DIntCoord&) override { return Screen; }
  std::int32_t ScrollBarWidth() override { return 15; }
};

struct TPopupDispatch final : TRibbonBaseToolbarDispatch {
  TFixedTextMeasurer Measurer{50};
  TProbeFactory Factory;
  int Visuals = 0, Metrics = 0;
  void NotifyAppearanceChanged() override {}
  void NotifyItemsChanged() override {}
  void NotifyMetricsChanged() override { ++Metrics; }
  void NotifyVisualsChanged() override { ++Visuals; }
  const ITextMeasurer* GetTextMeasurer() override { return &Measurer; }
  // The fixed offset of 100 and 50 differs per axis, so a position left in client coordinates, or
  // with its axes swapped, fails the comparison.
  T2DIntCoord ClientToScreen(const T2DIntCoord& P) override { return {P.X + 100, P.Y + 50}; }
  IRibbonPopupFactory* GetPopupFactory() override { return &Factory; }
};

// A pane with one combo box whose caption is "Precision", laid out in an item 201 pixels wide and
// 22 high, since the rectangle is inclusive.
struct TComboFixture {
  TComboFixture() {
    Look.Element.CaptionFont.Size = 9;  // 12 px high, 6 px a character
    Pane.SetAppearance(&Look);
    Pane.SetDispatch(&Dispatch);
    Combo = new TRibbonComboBox(&Window);
    Combo->SetParentComponent(&Pane);
    Combo->SetCaption("Precision");
    Pane.Items().AddItem(Combo);
    Combo->SetItemRect({0, 0, 200, 21});
  }
  // Captions count from 0, so in a list that was empty "Entry 1" sits at index 1.
  void Fill(int N) {
    for (int i = 0; i < N; ++i) Combo->Items().AddItem(QString("Entry %1").arg(i));
  }
  // Presses at half the box's height, Dx pixels in from its left edge. Dx chooses the zone that is
  // hit: a small value lands on the entry's image when it shows one.
  void PressBox(std::int32_t Dx = 10) {
    const T2DIntRect& b = Combo->BoxRect();
    Combo->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, b.Left + Dx, (b.Top + b.Bottom) / 2);
  }
  // Members are destroyed in reverse order, so Dispatch and Look, which Pane gets by address,
  // outlive it. Moving them below Pane would break that.
  QObject Window;
  TPopupDispatch Dispatch;
  TRibbonAppearance Look;
  TRibbonPane Pane{&Window};
  TRibbonComboBox* Combo;
};
}  // namespace

TEST(RibbonComboList, RowsFitTheRoomBelowTheBox) {
  // Room is the form's client height, measured from the same origin as the box's bottom edge, 100
  // in this test. The rows are what fits between the two.
  struct TCase {
    std::int32_t Count, DropDownCount, Room, Rows;
    bool Scroll;
  } cases[] = {
      {30, 0, 500, (500 - 100) / 16, true},  // a long list in the room left
      {30, 0, 110, 2, true},                 // less than two rows of room still gives two
      {30, 5, 500, 5, true},                 // the count limits
      {1, 0, 500, 1, false},                 // one entry, one row
      {0, 0, 500, 1, false},
      {30, 0, 5, 30, false},  // no window: the screen's height
  };
  for (const TCase& c : cases) {
    // With 500 of room, (500 - 100) / 16 gives 25 rows. With 110 the division gives 0 and the
    // minimum of two applies. With 5 the room ends above the box, so the screen height counts
    // instead: (1080 - 100) / 16 = 61, enough for all 30 entries.
    const TRibbonComboListGeometry g = RibbonComboListGeometry(c.Count, c.DropDownCount, 16, 100, c.Room, 1080, -1,
                                                               80, 60, 15);
    EXPECT_EQ(g.Rows, c.Rows) << c.Count << " " << c.Room;
    EXPECT_EQ(g.ScrollVisible, c.Scroll) << c.Count << " " << c.Room;
    // The 2 is a border line above and below the rows: 25 rows make 25 * 16 + 2 = 402. An empty
    // list still gets the height of one row, 18.
    EXPECT_EQ(g.Height, g.Rows * 16 + 2);
    EXPECT_EQ(g.Width, c.Scroll ? 80 + 15 + 1 : 80);
    // The scroll range is the part that does not show: (30 - 25) * 16 = 80 for the first case and
    // (30 - 5) * 16 = 400 where the count limits.
    if (c.Scroll) EXPECT_EQ(g.ScrollMax, (c.Count - g.Rows) * 16);
  }
  // The selected entry's row is scrolled to.
  EXPECT_EQ(RibbonComboListGeometry(30, 5, 16, 100, 500, 1080, 4, 80, 60, 15).ScrollPos, 64);
}

TEST(RibbonComboBox, PressesOpenTheListOnlyWithEntries) {
  TComboFixture f;
  f.PressBox();
  EXPECT_TRUE(f.Dispatch.Factory.Made.empty()) << "an empty list ignores presses";
  f.Fill(30);
  // Set before the press, because the rows expected below are worked out from this height.
  f.Dispatch.Factory.FormHeight = 300;
  f.PressBox();
  ASSERT_EQ(f.Dispatch.Factory.Made.size(), 1u);
  TProbePopup& p = *f.Dispatch.Factory.Made[0];
  ASSERT_TRUE(p.IsOpen());
  EXPECT_FALSE(p.Sizeable);
  const TRibbonComboListGeometry& g = f.Combo->LastGeometry();
  EXPECT_TRUE(g.ScrollVisible);
  // The same rule as in the geometry test, now fed with the real box and row height. Integer
  // division drops a row that would be cut off.
  EXPECT_EQ(g.Rows, (300 - f.Combo->BoxRect().Bottom) / g.RowHeight);
  EXPECT_GE(g.Rows, 2);
  // Right edge on the box's right edge, top on its bottom row, in screen terms.
  EXPECT_EQ(p.Opened[0].X + g.Width - 1, f.Combo->BoxRect().Right + 100);
  EXPECT_EQ(p.Opened[0].Y, f.Combo->BoxRect().Bottom + 50);
  // A press on the caption does nothing; the open list reopens the same window.
  p.Open = false;
  // Clearing Open by hand skips OnClosePopup, so the combo box is not told of the closing. It must
  // still leave the window shut for a press at x = 2, which is on the caption, and open it again
  // for a press on the box.
  f.Combo->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, 2, 10);
  EXPECT_FALSE(p.IsOpen());
  f.PressBox();
  EXPECT_EQ(f.Dispatch.Factory.Made.size(), 1u);
  EXPECT_TRUE(p.IsOpen());
}

TEST(RibbonComboBox, ListPicksByMouseAndKeys) {
  TComboFixture f;
  f.Fill(5);
  std::vector<int> changes;
  f.Combo->OnChange = [&](TRibbonCustomComboBox* C) { changes.push_back(C->ItemIndex()); };
  f.PressBox();
  // The reference is kept across several closings and openings, so the combo box has to reuse its
  // list view instead of replacing it.
  TRibbonComboDropDown& v = *f.Combo->DropDownForm();
  const std::int32_t h = v.RowHeight();
  // The 1 skips the top border, two full rows follow, and half a row more lands in the middle of
  // the third, index 2.
  v.MouseDown(true, 20, 1 + 2 * h + h / 2);
  EXPECT_EQ(f.Combo->ItemIndex(), 2);
  EXPECT_FALSE(f.Combo->IsDroppedDown());
  f.PressBox();
  v.MouseDown(false, 20, 1 + h / 2);  // only the left button picks
  EXPECT_TRUE(f.Combo->IsDroppedDown());
  // The keys start from the selected entry of the reopened list: 2, then 3, then 4. Nothing is
  // chosen until Enter.
  EXPECT_TRUE(v.Key(TRibbonPopupKey::Down));
  EXPECT_TRUE(v.Key(TRibbonPopupKey::Down));
  v.Key(TRibbonPopupKey::Enter);
  EXPECT_EQ(f.Combo->ItemIndex(), 4);
  f.PressBox();
  v.Key(TRibbonPopupKey::Escape);
  EXPECT_FALSE(f.Combo->IsDroppedDown());
  // Two picks give two notifications. The right press and Escape must not add any.
  EXPECT_EQ(changes, (std::vector<int>{2, 4}));
}

// Valid indices run from -1, nothing selected, to the count less one. With two entries, 2 is just
// past the end and -2 just below the start.
TEST(RibbonComboBox, RefusedIndexFiresNothing) {
  TComboFixture f;
  f.Fill(2);
  int fired = 0;
  f.Combo->OnChange = [&](TRibbonCustomComboBox*) { ++fired; };
  f.Combo->SetItemIndexAndNotify(2);
  f.Combo->SetItemIndexAndNotify(-2);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(f.Combo->ItemIndex(), -1);
  f.Combo->SetItemIndexAndNotify(1);
  // Setting the index it already has is no change, so fired stays at 1.
  f.Combo->SetItemIndexAndNotify(1);
  EXPECT_EQ(fired, 1);
  f.Combo->SetItemIndex(0);  // silent
  EXPECT_EQ(fired, 1);
  // While Loading is set, an index is taken without a range check, here 7 with two entries. This
  // allows a stored index to arrive before the entries do.
  f.Combo->Loading = true;
  f.Combo->SetItemIndex(7);
  EXPECT_EQ(f.Combo->ItemIndex(), 7);
}

TEST(RibbonComboBox, CaptionAndTextAsShown) {
  TComboFixture f;
  // The item rectangle is given again after the state changes, so the rectangles read below belong
  // to the collapsed layout.
  f.Combo->SetState(TRibbonItemState::isCollapsed);
  f.Combo->SetItemRect({0, 0, 200, 21});
  // "Precis" is measured: 6 characters of 6 px, two borders of 2 and the padding of 2.
  EXPECT_EQ(f.Combo->CaptionRect().Right, 6 * 6 + 2 * 2 + 2);
  // The whole caption would need 9 * 6 = 54 pixels but the collapsed caption ends at 42, so the
  // text is shortened and closed with three dots.
  const std::u16string drawn = f.Combo->DrawnCaption();
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn.substr(drawn.size() - 3), u"...");
  EXPECT_LT(drawn.size(), std::u16string(u"Precision").size());
  // A "\r\n" pair counts as one break and becomes a single space, while a lone "\r" or "\n"
  // becomes one space each.
  f.Combo->Items().AddItem("two\r\nlines");
  f.Combo->Items().AddItem("mac\rand unix\nbreaks");
  f.Combo->SetItemIndex(0);
  EXPECT_EQ(f.Combo->GetDisplayText(), "two lines");
  f.Combo->SetItemIndex(1);
  EXPECT_EQ(f.Combo->GetDisplayText(), "mac and unix breaks");
  // Free text belongs to no entry, so setting it clears the selection. It gets the same line-break
  // treatment.
  f.Combo->SetText("own\ntext");
  EXPECT_EQ(f.Combo->ItemIndex(), -1);
  EXPECT_EQ(f.Combo->GetDisplayText(), "own text");
}

// The image at the left of the box is a zone of its own: a press there goes to OnImageClick and
// must not fall through to opening the list, whether a handler is set or not.
TEST(RibbonComboBox, ImageZoneCallsOnlyItsHandler) {
  TComboFixture f;
  TRibbonImageList icons(16, 16);
  icons.Add(QImage(16, 16, QImage::Format_ARGB32));
  f.Combo->SetIcons(&icons);
  f.Fill(3);
  f.Combo->Items().Items(1)->SetImageIndex(0);
  f.Combo->SetItemIndex(1);
  // Laid out again because the shown entry now has an image, which the first layout in the fixture
  // did not know.
  f.Combo->SetItemRect({0, 0, 200, 21});
  f.PressBox(5);
  EXPECT_TRUE(f.Dispatch.Factory.Made.empty()) << "without a handler the image does nothing";
  TRibbonComboBoxItem* clicked = nullptr;
  f.Combo->OnImageClick = [&](TRibbonCustomComboBox*, TRibbonComboBoxItem* I) { clicked = I; };
  f.PressBox(5);
  EXPECT_EQ(clicked, f.Combo->Items().Items(1));
  EXPECT_TRUE(f.Dispatch.Factory.Made.empty());
  // A press further in than the box's height lies to the right of the image zone, so it opens the
  // list as usual.
  f.PressBox(f.Combo->BoxRect().Height() + 3);
  EXPECT_EQ(f.Dispatch.Factory.Made.size(), 1u);
}

// In an editable box a press on the text starts an edit of the selected entry, while the drop
// button keeps opening the list.
TEST(RibbonComboBox, EditableBoxesEditTheEntryInPlace) {
  TComboFixture f;
  f.Fill(3);
  f.Combo->SetEditable(true);
  f.PressBox();
  EXPECT_EQ(f.Dispatch.Factory.Edit, nullptr) << "nothing selected: the list opens";
  f.Combo->CloseUp();
  f.Combo->SetItemIndex(1);
  f.PressBox();
  // Read after the press, since the factory creates the editor on demand and the pointer was null
  // until now.
  TProbeEdit* e = f.Dispatch.Factory.Edit;
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(f.Combo->IsEditing());
  EXPECT_TRUE(f.Combo->IsPopupActive());
  EXPECT_EQ(e->Typed, "Entry 1");
  EXPECT_LT(e->Rect.Right, f.Combo->BoxRect().Right - f.Combo->DropButtonWidth() + 4 + 1);
  // Escape ends the edit and keeps the typed text.
  e->Typed = "Renamed";
  e->OnEndKey(false);
  EXPECT_FALSE(f.Combo->IsEditing());
  // Without OnChangeText the typed text is written straight into the entry's caption.
  EXPECT_EQ(f.Combo->Items().Items(1)->Caption(), "Renamed");
  // With a handler the handler takes the text.
  QString given;
  f.Combo->OnChangeText = [&](TRibbonCustomComboBox*, TRibbonComboBoxItem*, const QString& S) { given = S; };
  f.PressBox();
  // Must come after PressBox, because Start overwrites Typed with the entry's caption. The old
  // pointer still serves, so the editor has to be reused for the second edit.
  e->Typed = "Other";
  // Closing from outside ends the edit and delivers its text too. As a handler is set now, the
  // entry keeps "Renamed".
  f.Combo->ClosePopups(nullptr);  // another item used
  EXPECT_EQ(given, "Other");
  EXPECT_EQ(f.Combo->Items().Items(1)->Caption(), "Renamed");
  // The drop button still opens the list.
  const T2DIntCoord p = f.Combo->PressPoint(false);
  // An entry is selected here, so a press on the text would start an edit. This one has to open
  // the list instead.
  f.Combo->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, p.X, p.Y);
  EXPECT_FALSE(f.Combo->IsEditing());
  EXPECT_TRUE(f.Combo->IsDroppedDown());
}

// --- gallery ---

namespace {
// A pane with an empty gallery and one picture at index 0. Look, Dispatch and Icons are declared
// before Pane, which gets them by address, so they outlive it.
struct TGalleryFixture {
  TGalleryFixture() {
    Look.Element.CaptionFont.Size = 9;
    Pane.SetAppearance(&Look);
    Pane.SetDispatch(&Dispatch);
    Pane.SetImages(&Icons);
    Icons.Add(QImage(16, 16, QImage::Format_ARGB32));
    Gallery = new TRibbonGallery(&Window);
    Gallery->SetParentComponent(&Pane);
    Pane.Items().AddItem(Gallery);
  }
  // A category header is an ordinary entry with another type, so it takes an index in the same
  // list as the pictures.
  TRibbonGalleryItem* Add(const QString& Caption, bool Category = false) {
    TRibbonGalleryItem* i = Gallery->Items().Add();
    i->SetCaption(Caption);
    if (Category) i->SetItemType(TRibbonGalleryItemType::riCategory);
    return i;
  }
  // Right is inclusive, hence the - 1. The least width of 10 keeps the rectangle from turning
  // inside out when the gallery reports no width. Rows 0 to 65 make 66 pixels, the column height
  // at 96 pixels per inch.
  void Place() { Gallery->SetItemRect({0, 0, std::max(Gallery->GetWidth(), 10) - 1, 65}); }
  QObject Window;
  TPopupDispatch Dispatch;
  TRibbonAppearance Look;
  TRibbonImageList Icons{16, 16};
  TRibbonPane Pane{&Window};
  TRibbonGallery* Gallery;
};
}  // namespace

// The strip widens by a column per entry until it reaches three, the limit a new gallery starts
// with; later entries are reached by other means than width.
TEST(RibbonGallery, ColumnsGrowWithEntriesUpToMaxCols) {
  TGalleryFixture f;
  std::vector<int> columns;
  for (int i = 0; i < 5; ++i) {
    f.Add(QString("e%1").arg(i));
    columns.push_back(f.Gallery->Columns());
  }
  EXPECT_EQ(columns, (std::vector<int>{1, 2, 3, 3, 3}));
}

TEST(RibbonGallery, DeletingTheSelectionSelectsTheNextVisible) {
  TGalleryFixture f;
  for (int i = 0; i < 5; ++i) f.Add(QString("e%1").arg(i));
  f.Gallery->Items().Items(2)->SetVisible(false);
  f.Gallery->SetItemIndex(1);
  f.Gallery->Items().Delete(1);  // the next visible is e3, now at index 2
  EXPECT_EQ(f.Gallery->GetSelectedItem()->Caption(), "e3");
  // After the first deletion the list is e0, e2 (hidden), e3, e4, so e4 has index 3.
  f.Gallery->SetItemIndex(3);  // the last, e4
  // Nothing follows the last entry, so the selection falls back to the nearest visible one before
  // it.
  f.Gallery->Items().Delete(3);
  EXPECT_EQ(f.Gallery->GetSelectedItem()->Caption(), "e3");
  // The indices shift down by one, yet the selection follows the entry and not its number: e3
  // moves from index 2 to 1.
  f.Gallery->Items().Delete(0);  // an entry before the selection: it stays selected
  EXPECT_EQ(f.Gallery->GetSelectedItem()->Caption(), "e3");
}

// The strip starts at the row holding the selection: entry 7 in three columns gives 7 / 3 * 3 = 6.
// Entry 9 would start a row with two empty cells, so the start is held at 10 - 3 = 7. Without
// entries there is no start, and the result is -1.
TEST(RibbonGallery, StripStartsWhereTheSelectionShows) {
  TGalleryCategory c;
  std::vector<std::unique_ptr<TRibbonGalleryItem>> items;
  for (int i = 0; i < 10; ++i) {
    items.push_back(std::make_unique<TRibbonGalleryItem>(nullptr));
    // The category stores raw pointers; items owns the entries and has to stay alive while the
    // category is used.
    c.Items.push_back(items.back().get());
  }
  // Ten pictures, three columns: worked by hand.
  EXPECT_EQ(c.FirstVisibleIndex(nullptr, 3), 0);
  EXPECT_EQ(c.FirstVisibleIndex(items[2].get(), 3), 0);
  EXPECT_EQ(c.FirstVisibleIndex(items[7].get(), 3), 6);
  EXPECT_EQ(c.FirstVisibleIndex(items[9].get(), 3), 7);
  EXPECT_EQ(c.FirstVisibleIndex(items[9].get(), 1), 9);
  EXPECT_EQ(TGalleryCategory{}.FirstVisibleIndex(nullptr, 3), -1);
}

// Each category starts on a new row, so {5, 7} in three columns takes 2 + 3 = 5 rows, where twelve
// entries in a single category would take 4. Fewer entries than columns narrow the grid, but not
// below two columns, as {1} shows.
TEST(RibbonGallery, DropDownColumnsRowsAndCut) {
  struct TCase {
    std::vector<std::int32_t> Counts;
    std::int32_t Columns, Rows;
  } cases[] = {{{10}, 3, 4}, {{2}, 2, 1}, {{1}, 2, 1}, {{2, 1}, 2, 2}, {{5, 7}, 3, 5}};
  for (const TCase& c : cases) {
    const auto g = RibbonGalleryDropdownGeometry(c.Counts, 3, 100, 50, 2, 0, 100, 0, 1080, 15, 96);
    EXPECT_EQ(g.Columns, c.Columns) << c.Counts.size() << " " << c.Counts[0];
    EXPECT_EQ(g.Rows, c.Rows) << c.Counts.size() << " " << c.Counts[0];
    EXPECT_FALSE(g.ScrollVisible);
    // Gaps of 2 lie between the cells and at both ends, one more than there are cells: three
    // columns are 300 + 8 = 308 wide and four rows 200 + 10 = 210 high.
    EXPECT_EQ(g.Width, 100 * g.Columns + (g.Columns + 1) * 2);
    EXPECT_EQ(g.Height, g.Rows * 50 + (g.Rows + 1) * 2);
  }
  // Forty rows of 50: cut to half the screen, the rest whole cells.
  const auto tall = RibbonGalleryDropdownGeometry({120}, 3, 100, 50, 2, 0, 100, 0, 1080, 15, 96);
  // 120 entries in three columns need 40 * 50 + 41 * 2 = 2082 pixels, far above half of 1080.
  EXPECT_TRUE(tall.ScrollVisible);
  EXPECT_LE(tall.Height, 540);
  EXPECT_EQ((tall.TotalHeight - tall.Height) % 50, 0);
  EXPECT_EQ(tall.ScrollMax, tall.TotalHeight - tall.Height);
  // A visible scroll bar adds its own 15 pixels and one more gap of 2: 308 + 17 = 325.
  EXPECT_EQ(tall.Width, 3 * 100 + 4 * 2 + 15 + 2);
  // Near the bottom of a second screen: what is left below the point.
  const auto low = RibbonGalleryDropdownGeometry({30}, 3, 100, 50, 2, 0, 1080 + 900, 1080, 1080, 15, 96);
  // The screen runs from 1080 to 2160 and the point is at 1980, which leaves 180. Ten rows would
  // need 522, so the height is cut here as well.
  EXPECT_LE(low.Height, 180);
  EXPECT_EQ((low.TotalHeight - low.Height) % 50, 0);
}

// A header is kept when at least one entry follows it before the next header. "Profile view" runs
// straight into another header and "Trailing" ends the list, so both go.
TEST(RibbonGallery, CategoriesDropEmptyHeaders) {
  TGalleryFixture f;
  f.Add("Body plan view", true);
  f.Add("a");
  f.Add("b");
  f.Add("Profile view", true);
  f.Add("Plan view", true);  // takes the empty one's place
  f.Add("c");
  f.Add("Trailing", true);
  TGalleryCategories cats;
  f.Gallery->Items().GetCategories(cats, true);
  ASSERT_EQ(cats.size(), 2u);
  EXPECT_EQ(cats[0].Caption, "Body plan view");
  EXPECT_EQ(cats[0].Count(), 2);
  EXPECT_EQ(cats[1].Caption, "Plan view");
  EXPECT_EQ(cats[1].Count(), 1);
  // The same container is passed again and must be refilled, not appended to. Without grouping the
  // three entries form one category and the headers do not count.
  f.Gallery->Items().GetCategories(cats, false);
  ASSERT_EQ(cats.size(), 1u);
  EXPECT_EQ(cats[0].Count(), 3);
  EXPECT_EQ(f.Gallery->Items().VisibleCount(), 3);
}

// Entry a has handlers and b has none, so the test covers both what an icon press does with
// OnIconClick and what it falls back to.
TEST(RibbonGallery, IconPressCallsOnlyItsHandler) {
  TGalleryFixture f;
  TRibbonGalleryItem* a = f.Add("a");
  TRibbonGalleryItem* b = f.Add("b");
  a->SetIconIndex(0);
  b->SetIconIndex(0);
  int icon = 0, click = 0, change = 0;
  a->OnIconClick = [&](TRibbonGalleryItem*) { ++icon; };
  a->OnClick = [&](TRibbonGalleryItem*) { ++click; };
  f.Gallery->OnChange = [&](TRibbonCustomGallery*) { ++change; };
  // The cells get their rectangles from the layout, so placing comes before CellRect.
  f.Place();
  const T2DIntRect cell = f.Gallery->CellRect(0, 0);
  const T2DIntRect r = f.Gallery->IconRect(cell, f.Gallery->IconSize());
  f.Gallery->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, r.Left + 1, r.Top + 1);
  EXPECT_EQ(icon, 1);
  // Both counters are 0 or more, so a sum of 0 proves that neither the entry's click nor the
  // gallery's change was raised.
  EXPECT_EQ(click + change, 0);
  EXPECT_EQ(f.Gallery->ItemIndex(), -1);
  // Outside the icon the entry is picked; a right press picks as well.
  f.Gallery->MouseDown(TRibbonMouseButton::mbRight, ssRibbonRight, cell.Right - 1, cell.Bottom - 1);
  EXPECT_EQ(click, 1);
  EXPECT_EQ(f.Gallery->ItemIndex(), 0);
  // Without a handler the icon's press selects the entry.
  const T2DIntRect cellB = f.Gallery->CellRect(0, 1);
  const T2DIntRect rb = f.Gallery->IconRect(cellB, f.Gallery->IconSize());
  f.Gallery->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, rb.Left + 1, rb.Top + 1);
  EXPECT_EQ(f.Gallery->ItemIndex(), 1);
  // The right press on a and the fallback press on b make two changes; the first icon press added
  // none.
  EXPECT_EQ(change, 2);
}

// An image list 175 wide and 0 high has no usable aspect ratio. The gallery must treat it as
// having no pictures, fall back to cells of 32 by 32, and stay drawable.
TEST(RibbonGallery, PicturesWithoutASideAreNoPictures) {
  TGalleryFixture f;
  TRibbonImageList flat(175, 0);
  f.Gallery->SetGalleryImages(&flat);
  f.Add("a")->SetImageIndex(0);
  std::int32_t w, h, c;
  f.Gallery->InRibbonCellSize(w, h, c);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  f.Place();
  EXPECT_GT(f.Gallery->GetWidth(), 0);
  QImage buffer(400, 80, QImage::Format_BGR888);
  f.Gallery->Draw(buffer, {0, 0, 399, 79});  // draws without dividing by 0
  // One entry fits the strip, so there is nothing further to drop down.
  EXPECT_FALSE(f.Gallery->HasDropDown());
}

TEST(RibbonGallery, DropDownOpensOverTheGalleryAndPicks) {
  TGalleryFixture f;
  for (int i = 0; i < 10; ++i) f.Add(QString("e%1").arg(i));
  f.Gallery->SetColumns(3);
  f.Place();
  ASSERT_TRUE(f.Gallery->HasDropDown());
  const T2DIntRect d = f.Gallery->DropdownRect();
  f.Gallery->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, (d.Left + d.Right) / 2, (d.Top + d.Bottom) / 2);
  ASSERT_EQ(f.Dispatch.Factory.Made.size(), 1u);
  TProbePopup& p = *f.Dispatch.Factory.Made[0];
  EXPECT_TRUE(p.IsOpen());
  // The window opens on the top left corner of the button area and so covers the gallery, unlike
  // the combo list, which hangs below its box.
  EXPECT_EQ(p.Opened[0], (T2DIntCoord{f.Gallery->ButtonRect().Left + 100, f.Gallery->ButtonRect().Top + 50}));
  EXPECT_EQ(f.Gallery->LastGeometry().Columns, 3);
  EXPECT_EQ(f.Gallery->LastGeometry().Rows, 4);
  TRibbonGalleryDropdown& v = *f.Gallery->DropDownForm();
  const auto cells = v.Cells();
  ASSERT_EQ(cells.size(), 10u);
  EXPECT_EQ(cells[4].Rect.Top, cells[3].Rect.Top);  // row 1 holds entries 3..5
  // Two pixels inside the cell, clear of its edge. A pick sets the index and closes the window in
  // one step, with a single closing notice.
  v.MouseDown(true, cells[4].Rect.Left + 2, cells[4].Rect.Top + 2);
  EXPECT_EQ(f.Gallery->ItemIndex(), 4);
  EXPECT_FALSE(p.IsOpen());
  EXPECT_EQ(p.Closings, 1);
  // Resized by its edges to half the height: the grid scrolls the rest;
  // wider, it reflows into more columns and needs no scroll bar.
  f.Gallery->DropDown();
  // Taken before any resizing, as the content height changes when the grid reflows.
  const std::int32_t full = v.ContentHeight();
  v.Resize(v.ClientWidth, full / 2, 15);
  EXPECT_TRUE(v.ScrollVisible);
  EXPECT_EQ(v.ScrollMax, v.ContentHeight() - full / 2);
  // Exactly the width of five cells with their gaps: five times cell plus 2, and 2 for the closing
  // gap. Ten entries then need two rows instead of four, which fit into the old full height.
  v.Resize(5 * (v.CellWidth + 2) + 2, full, 15);
  EXPECT_FALSE(v.ScrollVisible);
  EXPECT_EQ(v.ColumnCount(), 5);
  f.Gallery->CloseUp();
  // Keys: from the selection one row down and one left, Enter picks.
  f.Gallery->DropDown();
  // The selection is entry 4. In three columns Down leads to 7 and Left to 6. The reopened grid
  // must be back at three columns, because with the five from the resize the same keys would end
  // on 8.
  v.Key(TRibbonPopupKey::Down);
  v.Key(TRibbonPopupKey::Left);
  v.Key(TRibbonPopupKey::Enter);
  EXPECT_EQ(f.Gallery->ItemIndex(), 6);
}

TEST(RibbonPopup, PlacementAndSizingEdges) {
  const T2DIntRect second{1920, 0, 3839, 1049};
  // Left of the ribbon: moved to its edge; past the monitor: moved back on it.
  EXPECT_EQ(PlaceRibbonPopup({1900, 10}, true, 1950, second, 100, 50), (T2DIntCoord{1950, 10}));
  // The right and bottom edges are inclusive, so the furthest position is 3839 - 100 + 1 = 3740
  // across and 1049 - 50 + 1 = 1000 down.
  EXPECT_EQ(PlaceRibbonPopup({3800, 1040}, true, 1920, second, 100, 50), (T2DIntCoord{3740, 1000}));
  // With the flag off the ribbon's edge is ignored, although 5 lies left of 100, and a monitor
  // rectangle without area does not move the point either.
  EXPECT_EQ(PlaceRibbonPopup({5, 7}, false, 100, T2DIntRect{0, 0, -1, -1}, 100, 50), (T2DIntCoord{5, 7}));
  const T2DIntRect b{100, 100, 299, 199};
  // The edges are flags, so a point within the 4-pixel margins of two sides reports both and sizes
  // from the corner.
  EXPECT_EQ(RibbonPopupSizingEdges(b, {101, 101}, 4, 4), peTop | peLeft);
  EXPECT_EQ(RibbonPopupSizingEdges(b, {298, 198}, 4, 4), peBottom | peRight);
  EXPECT_EQ(RibbonPopupSizingEdges(b, {200, 101}, 4, 4), peTop);
  EXPECT_EQ(RibbonPopupSizingEdges(b, {298, 150}, 4, 4), peRight);
  EXPECT_EQ(RibbonPopupSizingEdges(b, {200, 150}, 4, 4), peNone);
  // Above and to the left of the window, yet no edge: a point outside the rectangle does not size
  // it, however the margins compare.
  EXPECT_EQ(RibbonPopupSizingEdges(b, {50, 50}, 4, 4), peNone);
}
