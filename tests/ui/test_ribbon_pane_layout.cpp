// Pane layout against rectangles worked out by hand: columns of up to three
// rows, the row evening, whole-column items, column starts, centring, the
// pane's width and its caption, at 96 and at 192 pixels per inch.
#include <gtest/gtest.h>

#include <QObject>

#include "platform/HelpService.h"
#include "platform/TextMeasurer.h"
#include "ui/RibbonPane.h"

namespace {
struct TLayoutDispatch final : TRibbonBaseToolbarDispatch {
  explicit TLayoutDispatch(std::int32_t Ppi = 96) : Ppi(Ppi) {}
  std::int32_t Ppi;
  TFixedTextMeasurer Measurer{50};
  void NotifyAppearanceChanged() override {}
  void NotifyItemsChanged() override {}
  void NotifyMetricsChanged() override {}
  void NotifyVisualsChanged() override {}
  const ITextMeasurer* GetTextMeasurer() override { return &Measurer; }
  std::int32_t GetPixelsPerInch() override { return Ppi; }
  T2DIntCoord ClientToScreen(const T2DIntCoord& P) override { return P; }
};

// An item of a fixed width that may take a whole column or begin one.
class TLayoutItem final : public TRibbonBaseItem {
 public:
  TLayoutItem(QObject* Owner, std::int32_t W) : TRibbonBaseItem(Owner), Width(W) {
    InitState();
    SetAllowedStates(StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isNormal) |
                     StateBit(TRibbonItemState::isLarge));
  }
  std::int32_t Width;
  bool Whole = false, Spacer = false;
  TRibbonItemTableBehaviour Table = TRibbonItemTableBehaviour::TbBeginsRow;
  bool TakesWholeColumn() const override { return Whole; }
  bool IsSpacer() const override { return Spacer; }
  void MouseLeave() override {}
  void MouseDown(TRibbonMouseButton, std::uint32_t, std::int32_t, std::int32_t) override {}
  void MouseMove(std::uint32_t, std::int32_t, std::int32_t) override {}
  void MouseUp(TRibbonMouseButton, std::uint32_t, std::int32_t, std::int32_t) override {}
  std::int32_t GetWidth() override { return Width; }
  TRibbonItemTableBehaviour GetTableBehaviour() const override { return Table; }
  TRibbonItemGroupBehaviour GetGroupBehaviour() const override { return TRibbonItemGroupBehaviour::GbSingleItem; }
  void Draw(QImage&, const T2DIntRect&) override {}
};

struct TLayoutFixture {
  explicit TLayoutFixture(std::int32_t Ppi = 96) : Dispatch(Ppi) {
    Look.Element.SetHorizontalMargin(2);  // gap between neighbours: 3
    Look.Pane.CaptionFont.Size = 9;       // 12 px at 96, 6 px per character
    Pane.SetAppearance(&Look);
    Pane.SetDispatch(&Dispatch);
  }
  TLayoutItem* Add(std::int32_t W, TRibbonItemState S = TRibbonItemState::isNormal) {
    auto* it = new TLayoutItem(&Window, W);
    it->SetState(S);
    Pane.Items().AddItem(it);
    return it;
  }
  T2DIntRectArray Rects() {
    TRibbonPaneItemsLayout l;
    Pane.CalcItemsLayout(l);
    Width = l.Width;
    return l.Rects;
  }
  QObject Window;
  TLayoutDispatch Dispatch;
  TRibbonAppearance Look;
  TRibbonPane Pane{&Window};
  std::int32_t Width = 0;
};
using R = T2DIntRect;
}  // namespace

TEST(ribbon_PaneLayout, EqualSmallItemsFillThreeRowsThenANewColumn) {
  // 96 dpi: rows 22 high; the fourth item cannot fit beside any row and starts
  // a column at 29 + 3, alone there, so it moves to the middle row.
  TLayoutFixture f;
  for (int i = 0; i < 4; ++i) f.Add(30);
  EXPECT_EQ(f.Rects(), (T2DIntRectArray{R(0, 0, 29, 21), R(0, 22, 29, 43), R(0, 44, 29, 65), R(32, 22, 61, 43)}));
  EXPECT_EQ(f.Width, 61);
  EXPECT_EQ(f.Pane.GetWidth(), 2 * 2 + 3 + 61 + 3);

  // 192 dpi: rows 44 high, frame 4, inner gaps 6; the gap stays 3.
  TLayoutFixture g(192);
  for (int i = 0; i < 4; ++i) g.Add(60);
  EXPECT_EQ(g.Rects(), (T2DIntRectArray{R(0, 0, 59, 43), R(0, 44, 59, 87), R(0, 88, 59, 131), R(62, 44, 121, 87)}));
  EXPECT_EQ(g.Pane.GetWidth(), 2 * 4 + 6 + 121 + 6);
}

TEST(ribbon_PaneLayout, ShortItemJoinsTheRowWithFewestItemsThatHasRoom) {
  TLayoutFixture f;
  f.Add(60);
  f.Add(30);
  f.Add(30);
  f.Add(20);  // rows 1 and 2 end at 29, 29 + 20 < 59: row 1, the lower on a tie
  const T2DIntRectArray r = f.Rects();
  EXPECT_EQ(r[2], R(0, 44, 29, 65));
  // Placed in row 1 at 29 + 3; only the 60-wide item lies above it in its
  // span, so it counts two and moves down by 8 + 7.
  EXPECT_EQ(r[3], R(32, 22 + 15, 51, 43 + 15));
}

TEST(ribbon_PaneLayout, LargeItemTakesItsOwnColumnAndTheNextItemStartsAnother) {
  for (const std::int32_t ppi : {96, 192}) {
    SCOPED_TRACE(ppi);
    const std::int32_t k = ppi / 96;
    TLayoutFixture f(ppi);
    f.Add(30 * k);
    f.Add(40 * k, TRibbonItemState::isLarge);
    f.Add(30 * k);
    const std::int32_t line = 22 * k;
    const std::int32_t c2 = 30 * k - 1 + 3, c3 = c2 + 40 * k - 1 + 3;
    EXPECT_EQ(f.Rects(), (T2DIntRectArray{R(0, line, 30 * k - 1, 2 * line - 1), R(c2, 0, c2 + 40 * k - 1, 3 * line - 1),
                                         R(c3, line, c3 + 30 * k - 1, 2 * line - 1)}));
  }
}

TEST(ribbon_PaneLayout, BeginsColumnStartsAColumnThatTheNextItemsFill) {
  TLayoutFixture f;
  f.Add(30);
  f.Add(30)->Table = TRibbonItemTableBehaviour::TbBeginsColumn;
  f.Add(30);
  f.Add(30);
  EXPECT_EQ(f.Rects(), (T2DIntRectArray{R(0, 22, 29, 43), R(32, 0, 61, 21), R(32, 22, 61, 43), R(32, 44, 61, 65)}));
}

TEST(ribbon_PaneLayout, OneAndTwoItemsInAColumnAreCentred) {
  struct TCase {
    std::int32_t Ppi, Count;
    T2DIntRectArray Expected;
  };
  const TCase cases[] = {
      {96, 1, {R(0, 22, 29, 43)}},
      {96, 2, {R(0, 8, 29, 29), R(0, 37, 29, 58)}},     // down by 8 and by 8 + 7
      {192, 2, {R(0, 16, 29, 59), R(0, 74, 29, 117)}},  // 16 and 16 + 14, rows 44 high
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Ppi * 10 + c.Count);
    TLayoutFixture f(c.Ppi);
    for (int i = 0; i < c.Count; ++i) f.Add(30);
    EXPECT_EQ(f.Rects(), c.Expected);
  }
}

TEST(ribbon_PaneLayout, InvisibleItemsAndSpacersTakeNoRoom) {
  TLayoutFixture f;
  f.Add(30)->SetVisible(false);
  EXPECT_FALSE(f.Pane.GetVisible());
  EXPECT_EQ(f.Rects(), (T2DIntRectArray{R(0, 0, -1, -1)}));
  EXPECT_EQ(f.Width, 0);
  TLayoutItem* s = f.Add(4);
  s->Spacer = true;
  s->Whole = true;
  EXPECT_FALSE(f.Pane.GetVisible());  // a pane of spacers is not shown
  f.Add(30);
  EXPECT_TRUE(f.Pane.GetVisible());
  f.Pane.SetVisible(false);
  EXPECT_FALSE(f.Pane.GetVisible());
  TRibbonBaseItem* item = nullptr;
  TRibbonItemState previous{};
  EXPECT_FALSE(f.Pane.Shrink(item, previous));  // hidden panes do not fit
}

TEST(ribbon_PaneLayout, CaptionWiderThanTheItemsEndsInAnEllipsis) {
  TLayoutFixture f;
  f.Add(30);
  f.Pane.SetCaption("Background images");  // 17 characters, 102 px
  const std::int32_t w = f.Pane.GetWidth();
  EXPECT_EQ(w, 4 + 3 + 29 + 3);
  f.Pane.SetRect({0, 0, w - 1, 90});
  const std::u16string shown = f.Pane.ShownCaption();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  // Room between the side gaps: 39 - 12 = 27 px, four characters: "B...".
  EXPECT_EQ(shown, u"B...");
  // Without items the caption decides the width.
  TLayoutFixture g;
  g.Pane.SetCaption("Background images");
  EXPECT_EQ(g.Pane.GetWidth(), 2 * 2 + 2 * 6 + 102);
}

TEST(ribbon_PaneLayout, ShrinkAndGrowStepPerState) {
  TLayoutFixture f;
  TLayoutItem* a = f.Add(30, TRibbonItemState::isLarge);
  TLayoutItem* b = f.Add(30, TRibbonItemState::isNormal);
  b->SetAllowedStates(StateBit(TRibbonItemState::isNormal));  // cannot shrink
  TRibbonBaseItem* item = nullptr;
  TRibbonItemState previous{};
  // From the last item back: b cannot, a goes large -> normal -> collapsed.
  ASSERT_TRUE(f.Pane.Shrink(item, previous));
  EXPECT_EQ(item, a);
  EXPECT_EQ(previous, TRibbonItemState::isLarge);
  EXPECT_EQ(a->CurrentState(), TRibbonItemState::isNormal);
  ASSERT_TRUE(f.Pane.Shrink(item, previous));
  EXPECT_EQ(a->CurrentState(), TRibbonItemState::isCollapsed);
  EXPECT_FALSE(f.Pane.CanShrink());
  // Growing stops at the default state (normal for these items).
  ASSERT_TRUE(f.Pane.CanGrow());
  ASSERT_TRUE(f.Pane.Grow(item, previous));
  EXPECT_EQ(previous, TRibbonItemState::isCollapsed);
  EXPECT_EQ(a->CurrentState(), TRibbonItemState::isNormal);
  EXPECT_FALSE(f.Pane.CanGrow());
}

TEST(ribbon_PaneLayout, HelpSquareAndCaptionBar) {
  TLayoutFixture f;
  f.Add(30);
  f.Pane.SetRect({10, 0, 109, 92});
  f.Pane.SetHelpContext(12);
  // 15 * 80 / 100 = 12, made odd: 13; top = 92 - 13 - 2, left = 109 - 13 - 3.
  EXPECT_EQ(f.Pane.GetHelpButtonRect(), R(93, 77, 106, 90));
  THelpService::SetHelpFolder("");
  EXPECT_FALSE(f.Pane.HasHelpButton());
  EXPECT_EQ(f.Pane.GetCaptionRect(), R(10, 92 - 15 - 1, 108, 91));
  // No help installed: no button shown, but a press in the square still asks.
  std::string opened;
  THelpService::SetOpener([&](const std::string& P) { opened = P; });
  f.Pane.MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, 100, 80);
  EXPECT_EQ(opened, "");  // nothing to open without a help folder
  THelpService::SetHelpFolder("/opt/help");
  EXPECT_TRUE(f.Pane.HasHelpButton());
  EXPECT_EQ(f.Pane.GetCaptionRect().Right, 93);
  f.Pane.MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, 100, 80);
  EXPECT_EQ(opened, "/opt/help/12.html");
  THelpService::SetHelpFolder("");
  THelpService::SetOpener(nullptr);
}
