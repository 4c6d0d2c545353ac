/*
 * Arranges the items of a ribbon pane in columns of three rows, paints the pane and passes mouse
 * events on to its items. CalcItemsLayout does the arranging; GetWidth uses it to report the width
 * needed and SetRect to place the items, so after an item changes state SetRect must run again
 * before hit tests and drawing match. Shrink and Grow move one item by one state per call to fit
 * the space. The mouse handlers share the element under the pointer, the one holding the capture
 * and the highlight flag. TRibbonPanes hands its dispatch, appearance and images to the panes
 * added to it.
 */
#include "ui/RibbonPane.h"

#include <QPointer>

#include <algorithm>
#include <array>

#include "platform/HelpService.h"
#include "platform/TextMeasurer.h"
#include "ui/ColorTools.h"
#include "ui/GUITools.h"

// Tries prefixes from the longest down, so the first that fits with its dots is the longest
// possible. When even "..." alone is too wide, it falls back to "..", "." and then nothing, so a
// zero or negative width still gives a usable result.
std::u16string EndEllipsis(const std::u16string& Text, std::int32_t MaxWidth, const TTextFont& Font,
                           const ITextMeasurer& Measurer) {
  if (Measurer.Extent(Text, Font).Width <= MaxWidth) return Text;
  const std::u16string dots = u"...";
  for (std::size_t n = Text.size(); n-- > 0;) {
    std::u16string t = Text.substr(0, n) + dots;
    if (Measurer.Extent(t, Font).Width <= MaxWidth) return t;
  }
  for (std::size_t n = dots.size(); n-- > 0;)
    if (Measurer.Extent(dots.substr(0, n), Font).Width <= MaxWidth) return dots.substr(0, n);
  return {};
}

TRibbonPane::TRibbonPane(QObject* Owner) : TRibbonComponent(Owner), FItems(std::make_unique<TRibbonItems>(this)) {
  FItems->SetDispatch(FDispatch);
  FItems->SetAppearance(FAppearance);
}

TRibbonPane::~TRibbonPane() = default;

// FVisible is just the wish; a pane with no items, or with nothing but spacers and hidden ones,
// counts as invisible. ShrinkStep and GrowStep rely on this to pass over such panes.
bool TRibbonPane::GetVisible() const {
  if (!FVisible) return false;
  for (std::int32_t i = 0; i < FItems->Count(); ++i) {
    const TRibbonBaseItem* it = FItems->Items(i);
    if (it->Visible() && !it->IsSpacer()) return true;
  }
  return false;
}

// Compares with the stored flag, not with GetVisible, so the wish can be changed while the pane
// has nothing to show.
void TRibbonPane::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FDispatch) FDispatch->NotifyItemsChanged();
}

void TRibbonPane::SetCaption(const QString& Value) {
  FCaption = Value;
  if (FDispatch) FDispatch->NotifyMetricsChanged();
}

// Reported as a change of metrics because the help button takes room from the caption.
void TRibbonPane::SetHelpContext(std::int32_t Value) {
  if (Value == FHelpContext) return;
  FHelpContext = Value;
  if (FDispatch) FDispatch->NotifyMetricsChanged();
}

void TRibbonPane::SetPriority(TPriorityValue Value) {
  if (Value == FPriority) return;
  FPriority = Value;
  if (FDispatch) FDispatch->NotifyItemsChanged();
}

// A null Value detaches the pane and its items; the setters and drawing check for that.
void TRibbonPane::SetDispatch(TRibbonBaseToolbarDispatch* Value) {
  FDispatch = Value;
  FItems->SetDispatch(Value);
}
void TRibbonPane::SetAppearance(TRibbonAppearance* Value) {
  FAppearance = Value;
  FItems->SetAppearance(Value);
}
void TRibbonPane::SetImages(TRibbonImageList* Value) {
  FImages = Value;
  FItems->SetImages(Value);
}

// Rectangles are relative to the pane's inner area and have inclusive edges. The work goes in four
// passes whose order matters: place the items in rows, widen them, centre short columns, then copy
// out the result. Rects keeps one entry per item, hidden ones included, so that indexes match
// FItems.
void TRibbonPane::CalcItemsLayout(TRibbonPaneItemsLayout& Layout) const {
  const std::int32_t n = FItems->Count();
  Layout.Rects.assign(static_cast<std::size_t>(n), T2DIntRect{});
  Layout.Width = 0;
  if (n == 0) return;
  const TRibbonMetrics m = TRibbonMetrics::Make(96, GetPixelsPerInch());
  // Row ends are inclusive, so the extra 1 is needed to leave the full margin free: with a margin
  // of 2, an item ending at 19 is followed by one starting at 22.
  const std::int32_t gap = (FAppearance ? FAppearance->Element.HorizontalMargin() : 2) + 1;
  // Start equal to End marks a row still empty in the current column. Aligned describes the last
  // item put in the row.
  struct TRow {
    std::int32_t Start = 0, End = 0, Count = 0;
    bool Aligned = false;
  };
  std::array<TRow, 3> rows{};
  std::int32_t limit = 0;
  // Moves limit, the right edge of what is placed so far, past the longest row and starts the
  // three rows there.
  auto newColumn = [&] {
    for (const TRow& r : rows) limit = std::max(limit, r.End);
    for (TRow& r : rows) r = TRow{limit, limit, 0, false};
  };
  std::vector<T2DIntRect> rects(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    TRibbonBaseItem* it = FItems->Items(i);
    T2DIntRect& r = rects[static_cast<std::size_t>(i)];
    if (!it->Visible()) {
      // An empty rectangle, which the later passes recognise and leave out.
      r = {0, 0, -1, -1};
      continue;
    }
    const std::int32_t w = it->GetWidth();
    const bool large = it->CurrentState() == TRibbonItemState::isLarge;
    const bool whole = it->TakesWholeColumn();
    const std::int32_t rowSpan = large || whole ? 3 : 1;
    // An item that merely begins a column still spans one row, so the items after it can fill the
    // two rows below.
    const bool force = large || whole || it->GetTableBehaviour() == TRibbonItemTableBehaviour::TbBeginsColumn;
    std::int32_t row = -1, x = 0;
    if (force || rowSpan > 1) {
      newColumn();
      row = 0;
      x = limit;
    } else {
      // Empty rows are filled first, from the top.
      for (std::int32_t k = 0; k < 3 && row < 0; ++k)
        if (rows[k].Start == rows[k].End) row = k;
      // With no row empty, the item may go behind a shorter row if it ends before limit; the row
      // with fewest items wins, the upper one on a tie. With a gap of 3, widths 60, 20 and 20 fill
      // the rows from 0, and a fourth item of 30 goes to the second row at 22 to 51, since 19 + 30
      // is below 59.
      if (row < 0) {
        for (std::int32_t k = 0; k < 3; ++k)
          if (rows[k].End + w < limit && (row < 0 || rows[k].Count < rows[row].Count)) row = k;
      }
      if (row < 0) {
        newColumn();
        row = 0;
        x = limit;
      } else {
        x = rows[row].End;
      }
    }
    // The very first column starts at 0 and needs no gap.
    if (x > 0) x += gap;
    r = {x, row * m.PaneLineHeight, x + w - 1, row * m.PaneLineHeight + rowSpan * m.PaneLineHeight - 1};
    limit = std::max(limit, r.Right);
    rows[row].End = r.Right;
    rows[row].Aligned = it->Align() != TRibbonAlignment::riLeft;
    rows[row].Count++;
    // Rows holding the same number of items get a common end, so their next items line up like
    // table cells. Ends of 19 and 24 under a limit of 59 both become 24, and the next items start
    // at 27. A row that reaches limit is not copied, as that would leave no room behind the
    // shorter one.
    for (auto [a, b] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
      TRow& p = rows[a];
      TRow& q = rows[b];
      if (p.Count != q.Count) continue;
      if (p.End < q.End && q.End < limit && !q.Aligned)
        p.End = q.End;
      else if (q.End < p.End && p.End < limit && !p.Aligned)
        q.End = p.End;
    }
    // An item three rows high is recorded in the top row alone; without a new column the other two
    // would look empty and the next items would land on top of it.
    if (rowSpan > 1) newColumn();
  }
  auto empty = [](const T2DIntRect& r) { return r.Right < r.Left || r.Bottom < r.Top; };
  // Widening: aligned items reach the widest item of their column; buttons
  // reach a wider button neighbour unless that runs into a later item.
  for (std::int32_t i = 0; i < n; ++i) {
    // Widening works in place, so an item sees the new widths of those handled before it.
    TRibbonBaseItem* it = FItems->Items(i);
    T2DIntRect& r = rects[static_cast<std::size_t>(i)];
    if (empty(r)) continue;
    if (it->Align() != TRibbonAlignment::riLeft) {
      for (std::int32_t j = 0; j < n; ++j) {
        const T2DIntRect& o = rects[static_cast<std::size_t>(j)];
        if (j != i && !empty(o) && o.Left == r.Left && o.Right > r.Right) r.Right = o.Right;
      }
    } else if (it->IsSmallOrLargeButton()) {
      // A column has three rows, so a button stacked with this one is normally at most two indexes
      // away. The equal left edge confirms that it is in the same column.
      for (std::int32_t d : {-2, -1, 1, 2}) {
        const std::int32_t j = i + d;
        if (j < 0 || j >= n) continue;
        const TRibbonBaseItem* nb = FItems->Items(j);
        const T2DIntRect& o = rects[static_cast<std::size_t>(j)];
        if (!nb->Visible() || !nb->IsSmallOrLargeButton() || o.Left != r.Left || o.Right <= r.Right) continue;
        T2DIntRect wide = r;
        wide.Right = o.Right;
        bool blocked = false;
        for (std::int32_t k = i + 1; k < n && !blocked; ++k) {
          if (k == j) continue;
          T2DIntRect x;
          const T2DIntRect& kr = rects[static_cast<std::size_t>(k)];
          // An overlap of a single pixel column is tolerated; a wider one rejects this neighbour,
          // though another may still be accepted.
          if (!empty(kr) && wide.Intersection(kr, x) && x.Width() > 1) blocked = true;
        }
        if (!blocked) r = wide;
      }
    }
  }
  // Centring: one item in a column goes to the middle row, two share it.
  // Every item is counted against the rectangles before any moved.
  const std::vector<T2DIntRect> placed = rects;
  // Moves one-row items down when their column is not full; with three or more items nothing
  // moves. Items are counted, not rows, so a wide item above two narrow ones makes three and stays
  // put.
  for (std::int32_t i = 0; i < n; ++i) {
    T2DIntRect& r = rects[static_cast<std::size_t>(i)];
    // Skips hidden items, whose width is 0, and those two or more rows high.
    if (r.Width() <= 1 || r.Height() / m.PaneLineHeight >= 2) continue;
    std::int32_t count = 1;
    for (std::int32_t j = 0; j < n; ++j) {
      const T2DIntRect& o = placed[static_cast<std::size_t>(j)];
      if (j == i || empty(o)) continue;
      const bool overlapsX = o.Left <= r.Right && r.Left <= o.Right;
      const bool apart = o.Bottom < r.Top || o.Top > r.Bottom;
      if (overlapsX && apart) ++count;
    }
    std::int32_t dy = 0;
    // Tops are still multiples of the line height here, so a top below 5 means the first row. The
    // second of two items is moved by the additional gap as well, which spreads the pair.
    if (count == 1)
      dy = m.PaneSingleLineTopGap;
    else if (count == 2)
      dy = r.Top < 5 ? m.PaneDoubleLineTopGap : m.PaneDoubleLineTopGap + m.PaneDoubleLineGap;
    r.Top += dy;
    r.Bottom += dy;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    Layout.Rects[static_cast<std::size_t>(i)] = rects[static_cast<std::size_t>(i)];
    // Starting from 0, the right edge of -1 of hidden items has no effect.
    Layout.Width = std::max(Layout.Width, rects[static_cast<std::size_t>(i)].Right);
  }
}

// Returns -1 while the pane cannot be measured, that is without dispatch, appearance or text
// measurer. The caption sets the width only for a pane without items; otherwise a long caption is
// cut by ShownCaption instead of widening the pane.
std::int32_t TRibbonPane::GetWidth() const {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm) return -1;
  const TRibbonMetrics m = TRibbonMetrics::Make(96, GetPixelsPerInch());
  const TTextFont f = RibbonTextFont(FAppearance->Pane.CaptionFont, GetPixelsPerInch());
  const std::int32_t captionWidth =
      2 * m.PaneFrameSize + 2 * m.PaneCaptionSideGap + tm->Extent(FCaption.toStdU16String(), f).Width;
  TRibbonPaneItemsLayout l;
  CalcItemsLayout(l);
  const std::int32_t itemsWidth = 2 * m.PaneFrameSize + m.PaneInnerLeftGap + l.Width + m.PaneInnerRightGap;
  return FItems->Count() > 0 ? itemsWidth : std::max(itemsWidth, captionWidth);
}

// Lays out afresh, because item states may have changed since GetWidth. The shift goes from the
// inner area to the coordinates of Rect; an empty rectangle stays empty when moved.
void TRibbonPane::SetRect(const T2DIntRect& Rect) {
  FRect = Rect;
  TRibbonPaneItemsLayout l;
  CalcItemsLayout(l);
  const TRibbonMetrics m = TRibbonMetrics::Make(96, GetPixelsPerInch());
  const T2DIntCoord shift{Rect.Left + m.PaneFrameSize + m.PaneInnerLeftGap, Rect.Top + m.PaneFrameSize};
  for (std::int32_t i = 0; i < FItems->Count(); ++i) {
    const T2DIntRect r = l.Rects[static_cast<std::size_t>(i)].Offset(shift);
    FItems->Items(i)->SetItemRect(r);
    FItems->Items(i)->SetRect(r);
  }
}

// Searches from the last item because Draw paints them in ascending order, so where two overlap
// the one on top is found.
std::int32_t TRibbonPane::ItemAtPoint(std::int32_t X, std::int32_t Y) const {
  for (std::int32_t i = FItems->Count() - 1; i >= 0; --i) {
    const TRibbonBaseItem* it = FItems->Items(i);
    if (it->Visible() && it->ItemRect().Contains(X, Y)) return i;
  }
  return -1;
}

// An item takes precedence over the pane; the result is null outside both.
TRibbonComponent* TRibbonPane::ItemAt(const T2DIntCoord& Point) {
  const std::int32_t i = ItemAtPoint(Point.X, Point.Y);
  if (i >= 0) return FItems->Items(i);
  return FRect.Contains(Point) ? this : nullptr;
}

T2DIntRect TRibbonPane::GetCaptionRect() const {
  const TRibbonMetrics m = TRibbonMetrics::Make(96, GetPixelsPerInch());
  T2DIntRect r{FRect.Left, FRect.Bottom - m.PaneCaptionBandHeight - m.PaneHalfFrameSize,
               FRect.Right - m.PaneHalfFrameSize, FRect.Bottom - m.PaneHalfFrameSize};
  if (HasHelpButton()) r.Right = GetHelpButtonRect().Left;
  return r;
}

T2DIntRect TRibbonPane::GetHelpButtonRect() const {
  if (FHelpContext < 1) return {0, 0, 0, 0};
  const std::int32_t ppi = GetPixelsPerInch();
  const TRibbonMetrics m = TRibbonMetrics::Make(96, ppi);
  // The side is 80 % of the caption band, raised to an odd number: a band of 15 gives 12 and then
  // 13.
  std::int32_t s = m.PaneCaptionBandHeight * 80 / 100;
  if (s % 2 == 0) ++s;
  T2DIntRect r;
  r.Top = FRect.Bottom - s - ScaleX(2, 96, ppi);
  r.Left = FRect.Right - s - ScaleX(3, 96, ppi);
  r.Bottom = r.Top + s;
  r.Right = r.Left + s;
  return r;
}

bool TRibbonPane::HasHelpButton() const { return FHelpContext > 0 && THelpService::HasHelp(); }

// Repeats the horizontal position that Draw computes, and the two must stay in step or the text is
// cut at the wrong place. For a pane from 0 to 99 with a side gap of 4, a caption of 140 starts at
// 4 and may take 95 - 4 + 1 = 92 pixels, less if the help button is in the way.
std::u16string TRibbonPane::ShownCaption() const {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!tm || !FAppearance) return {};
  const TRibbonMetrics m = TRibbonMetrics::Make(96, GetPixelsPerInch());
  const TTextFont f = RibbonTextFont(FAppearance->Pane.CaptionFont, GetPixelsPerInch());
  const std::u16string text = FCaption.toStdU16String();
  const std::int32_t tw = tm->Extent(text, f).Width;
  const std::int32_t x = FRect.Left + std::max((FRect.Width() - tw) / 2, m.PaneCaptionSideGap);
  std::int32_t right = FRect.Right - m.PaneCaptionSideGap;
  if (HasHelpButton()) right = std::min(right, GetHelpButtonRect().Left - 1);
  return EndEllipsis(text, right - x + 1, f, *tm);
}

// Paints from back to front, so the order of the steps decides what stays visible: background,
// caption band, caption, frame or divider, help button, items.
void TRibbonPane::Draw(QImage& Bitmap, const T2DIntRect& ClipRect) const {
  if (!FDispatch || !FAppearance) return;
  const ITextMeasurer* tm = FDispatch->GetTextMeasurer();
  const TRibbonPaneAppearance& a = FAppearance->Pane;
  const TRibbonMetrics m = TRibbonMetrics::Make(96, GetPixelsPerInch());
  // Applied to each pane colour below, so the highlight brightens background, caption and borders
  // together.
  auto hot = [&](TGraphicsColor c) { return FHot ? TColorTools::Brighten(c, a.HotTrackBrightnessChange) : c; };
  const TGraphicsColor from = hot(a.GradientFromColor), to = hot(a.GradientToColor), capBg = hot(a.CaptionBgColor),
                       capText = hot(a.CaptionFont.Color), light = hot(a.BorderLightColor),
                       dark = hot(a.BorderDarkColor);
  const std::int32_t h = m.PaneHalfFrameSize;
  TGUITools::DrawRoundRect(Bitmap, {FRect.Left, FRect.Top, FRect.Right - h, FRect.Bottom - h}, m.PaneRounding, from,
                           to, a.GradientType, ClipRect, true, true, true, true);
  const T2DIntRect cap{FRect.Left, FRect.Bottom - m.PaneCaptionBandHeight - h, FRect.Right - h, FRect.Bottom - h};
  // The band lies over the bottom of the background, so it has to follow it; its corner flags
  // differ from those of the full pane.
  TGUITools::DrawRoundRect(Bitmap, cap, m.PaneRounding, capBg, capBg, TBackgroundKind::BkSolid, ClipRect, false,
                           false, true, true);
  if (tm) {
    const TTextFont f = RibbonTextFont(a.CaptionFont, GetPixelsPerInch());
    const std::u16string text = FCaption.toStdU16String();
    // The position comes from the width of the full caption, not the shortened one, so a cut
    // caption begins at the side gap.
    const std::int32_t tw = tm->Extent(text, f).Width;
    const std::int32_t x = FRect.Left + std::max((FRect.Width() - tw) / 2, m.PaneCaptionSideGap);
    const std::int32_t y = FRect.Bottom - m.PaneFrameSize - m.PaneCaptionBandHeight + 1 +
                           (m.PaneCaptionBandHeight - tm->Extent(u"Wy", f).Height) / 2;
    T2DIntRect clip = ClipRect;
    if (HasHelpButton()) clip.Right = GetHelpButtonRect().Left;
    TGUITools::DrawText(Bitmap, x, y, ShownCaption(), capText, clip, f, *tm);
  }
  const T2DIntRect& r = FRect;
  // Etched and raised styles draw the same two lines one pixel apart with light and dark swapped.
  // The second line covers the first where they cross, so swapping the calls changes the look.
  switch (a.Style) {
    case TRibbonPaneStyle::PsRectangleFlat:
      TGUITools::DrawSmoothFrame(Bitmap, r, m.PaneRounding, dark, ClipRect);
      break;
    case TRibbonPaneStyle::PsRectangleEtched:
      TGUITools::DrawSmoothFrame(Bitmap, {r.Left + 1, r.Top + 1, r.Right, r.Bottom}, m.PaneRounding, light, ClipRect);
      TGUITools::DrawSmoothFrame(Bitmap, {r.Left, r.Top, r.Right - 1, r.Bottom - 1}, m.PaneRounding, dark, ClipRect);
      break;
    case TRibbonPaneStyle::PsRectangleRaised:
      TGUITools::DrawSmoothFrame(Bitmap, {r.Left + 1, r.Top + 1, r.Right, r.Bottom}, m.PaneRounding, dark, ClipRect);
      TGUITools::DrawSmoothFrame(Bitmap, {r.Left, r.Top, r.Right - 1, r.Bottom - 1}, m.PaneRounding, light, ClipRect);
      break;
    case TRibbonPaneStyle::PsDividerFlat:
      TGUITools::DrawVLine(Bitmap, r.Right + h, r.Top, r.Bottom, dark, ClipRect);
      break;
    case TRibbonPaneStyle::PsDividerEtched:
      TGUITools::DrawVLine(Bitmap, r.Right + h - 1, r.Top, r.Bottom, dark, ClipRect);
      TGUITools::DrawVLine(Bitmap, r.Right + h, r.Top, r.Bottom, light, ClipRect);
      break;
    case TRibbonPaneStyle::PsDividerRaised:
      TGUITools::DrawVLine(Bitmap, r.Right + h - 1, r.Top, r.Bottom, light, ClipRect);
      TGUITools::DrawVLine(Bitmap, r.Right + h, r.Top, r.Bottom, dark, ClipRect);
      break;
  }
  if (HasHelpButton() && tm) {
    const T2DIntRect hb = GetHelpButtonRect();
    TGUITools::DrawSmoothCircle(Bitmap, {(hb.Left + hb.Right) / 2, (hb.Top + hb.Bottom) / 2}, hb.Width() / 2, capText);
    const std::int32_t one = ScaleX(1, 96, GetPixelsPerInch());
    const T2DIntRect in{hb.Left + one, hb.Top + one, hb.Right - one, hb.Bottom - one};
    TGUITools::DrawFittingText(Bitmap, u"?", in.ForWinAPI(), capText, false, RibbonTextFont(a.CaptionFont, GetPixelsPerInch()),
                               *tm);
  }
  for (std::int32_t i = 0; i < FItems->Count(); ++i)
    if (FItems->Items(i)->Visible()) FItems->Items(i)->Draw(Bitmap, ClipRect);
}

namespace {
// Finds the nearest allowed state below the current one, relying on the numeric order of the
// enumeration. If only 0 and 2 are allowed, 2 goes straight to 0. Result is left untouched when
// there is none.
bool StateBelow(TRibbonItemStates Allowed, TRibbonItemState Current, TRibbonItemState& Result) {
  for (int s = static_cast<int>(Current) - 1; s >= 0; --s)
    if (HasState(Allowed, static_cast<TRibbonItemState>(s))) {
      Result = static_cast<TRibbonItemState>(s);
      return true;
    }
  return false;
}
// Limit is included in the search. GrowStep passes the item's default state, so growing does not
// take an item beyond it.
bool StateAbove(TRibbonItemStates Allowed, TRibbonItemState Current, TRibbonItemState Limit,
                TRibbonItemState& Result) {
  for (int s = static_cast<int>(Current) + 1; s <= static_cast<int>(Limit); ++s)
    if (HasState(Allowed, static_cast<TRibbonItemState>(s))) {
      Result = static_cast<TRibbonItemState>(s);
      return true;
    }
  return false;
}
}  // namespace

// Takes the last visible item that can still get smaller and lowers it by one allowed state.
// Repeated calls thus shrink the last item fully before the one ahead of it is touched. With Apply
// false nothing is changed and the two pointers may be null.
bool TRibbonPane::ShrinkStep(bool Apply, TRibbonBaseItem** Item, TRibbonItemState* PreviousState) {
  if (!GetVisible()) return false;
  for (std::int32_t i = FItems->Count() - 1; i >= 0; --i) {
    TRibbonBaseItem* it = FItems->Items(i);
    if (!it->Visible()) continue;
    TRibbonItemState s;
    if (!StateBelow(it->AllowedStates(), it->CurrentState(), s)) continue;
    if (Apply) {
      *Item = it;
      *PreviousState = it->CurrentState();
      // The old state has to be stored before this call so that the caller can restore it.
      it->SetStateDirect(s);
    }
    return true;
  }
  return false;
}

// The mirror of ShrinkStep: it starts from the first item, so the items shrunk last are the first
// to get their size back.
bool TRibbonPane::GrowStep(bool Apply, TRibbonBaseItem** Item, TRibbonItemState* PreviousState) {
  if (!GetVisible()) return false;
  for (std::int32_t i = 0; i < FItems->Count(); ++i) {
    TRibbonBaseItem* it = FItems->Items(i);
    if (!it->Visible()) continue;
    TRibbonItemState s;
    if (!StateAbove(it->AllowedStates(), it->CurrentState(), it->GetDefaultState(), s)) continue;
    if (Apply) {
      *Item = it;
      *PreviousState = it->CurrentState();
      it->SetStateDirect(s);
    }
    return true;
  }
  return false;
}

// The cast is sound because a step with Apply false writes nothing.
bool TRibbonPane::CanShrink() const { return const_cast<TRibbonPane*>(this)->ShrinkStep(false, nullptr, nullptr); }
// When no item can shrink, Item is null and PreviousState keeps the value it had.
bool TRibbonPane::Shrink(TRibbonBaseItem*& Item, TRibbonItemState& PreviousState) {
  Item = nullptr;
  return ShrinkStep(true, &Item, &PreviousState);
}
bool TRibbonPane::CanGrow() const { return const_cast<TRibbonPane*>(this)->GrowStep(false, nullptr, nullptr); }
bool TRibbonPane::Grow(TRibbonBaseItem*& Item, TRibbonItemState& PreviousState) {
  Item = nullptr;
  return GrowStep(true, &Item, &PreviousState);
}

void TRibbonPane::MouseMove(std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  // The capture is held as an index, so it is dropped when the item list has become shorter or the
  // item was disabled in the meantime.
  if (FActive.Kind == TElementKind::Item &&
      (FActive.Index >= FItems->Count() || !FItems->Items(FActive.Index)->Enabled()))
    FActive = {};
  if (!FHot) {
    FHot = true;
    VisualsChanged();
  }
  TElement now;
  const std::int32_t i = ItemAtPoint(X, Y);
  if (i >= 0)
    now = {TElementKind::Item, i};
  else if (FRect.Contains(X, Y))
    now = {TElementKind::Pane, -1};
  // An item holding the capture receives the moves even when the pointer is elsewhere. Without a
  // capture, the item left behind is told before the new one gets its move. While the pane itself
  // holds the capture, items hear nothing.
  if (FActive.Kind == TElementKind::Item) {
    FItems->Items(FActive.Index)->MouseMove(Shift, X, Y);
  } else if (FActive.Kind == TElementKind::None) {
    if (!(now == FHover) && FHover.Kind == TElementKind::Item && FHover.Index < FItems->Count()) {
      FItems->Items(FHover.Index)->MouseLeave();
      VisualsChanged();
    }
    if (now.Kind == TElementKind::Item) FItems->Items(now.Index)->MouseMove(Shift, X, Y);
  }
  // Updated in the captured cases too, as MouseUp compares it with the capture to see where the
  // pointer ended.
  FHover = now;
}

void TRibbonPane::MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  // The help button comes first and takes no capture, so the click does not reach an item.
  if (FHelpContext > 0 && GetHelpButtonRect().Contains(X, Y)) {
    ShowHelpContext(FHelpContext);
    return;
  }
  // A further button pressed during a capture goes to the same item, wherever the pointer is.
  if (FActive.Kind == TElementKind::Item) {
    if (FActive.Index < FItems->Count()) FItems->Items(FActive.Index)->MouseDown(Button, Shift, X, Y);
  } else if (FActive.Kind == TElementKind::Pane) {
    FHot = true;
  } else {
    // The capture goes to what the last MouseMove found, not to what lies at X and Y, so a move to
    // this position must come before the press.
    FActive = FHover;
    if (FActive.Kind == TElementKind::Item && FActive.Index < FItems->Count())
      FItems->Items(FActive.Index)->MouseDown(Button, Shift, X, Y);
  }
}

void TRibbonPane::MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  // Shift tells which buttons are still held; the capture ends when none of the three is.
  const bool allUp = (Shift & (ssRibbonLeft | ssRibbonMiddle | ssRibbonRight)) == 0;
  if (FActive.Kind == TElementKind::Item) {
    // The item's release may run a command that rebuilds the ribbon and
    // deletes this pane.
    const QPointer<TRibbonPane> alive = this;
    if (FActive.Index < FItems->Count()) FItems->Items(FActive.Index)->MouseUp(Button, Shift, X, Y);
    // A QPointer becomes null when its object is destroyed. After that no member may be touched,
    // FActive included, hence the return ahead of the reset below.
    if (!alive) return;
  } else if ((allUp && FHover.Kind != FActive.Kind) || FHover.Index != FActive.Index) {
    // Items heard no moves while the pane held the capture, so the one now under the pointer gets
    // a move at once to show its highlight. If the pointer ended outside the pane, the pane loses
    // its own.
    if (FHover.Kind == TElementKind::Item && FHover.Index < FItems->Count())
      FItems->Items(FHover.Index)->MouseMove(Shift, X, Y);
    else if (FHover.Kind == TElementKind::None && FHot) {
      FHot = false;
      VisualsChanged();
    }
  }
  if (allUp) FActive = {};
}

// A captured item is not told that the pointer left. FActive is kept, so that item still receives
// its release.
void TRibbonPane::MouseLeave() {
  if (FActive.Kind == TElementKind::None && FHover.Kind == TElementKind::Item && FHover.Index < FItems->Count())
    FItems->Items(FHover.Index)->MouseLeave();
  FHover = {};
  if (FHot) {
    FHot = false;
    VisualsChanged();
  }
}

void TRibbonPane::ClosePopups(TRibbonComponent* Except) {
  for (std::int32_t i = 0; i < FItems->Count(); ++i) FItems->Items(i)->ClosePopups(Except);
}

void TRibbonPanes::SetDispatch(TRibbonBaseToolbarDispatch* Value) {
  FDispatch = Value;
  for (std::int32_t i = 0; i < Count(); ++i) Items(i)->SetDispatch(Value);
}
// Notifies once, after the panes have the new appearance, so that a new layout does not mix old
// and new metrics.
void TRibbonPanes::SetAppearance(TRibbonAppearance* Value) {
  FAppearance = Value;
  for (std::int32_t i = 0; i < Count(); ++i) Items(i)->SetAppearance(Value);
  if (FDispatch) FDispatch->NotifyMetricsChanged();
}
void TRibbonPanes::SetImages(TRibbonImageList* Value) {
  FImages = Value;
  for (std::int32_t i = 0; i < Count(); ++i) Items(i)->SetImages(Value);
}

// A component already being destroyed is left alone, and components other than panes are ignored.
// Operations other than an insert are handled as a removal.
void TRibbonPanes::Notify(TRibbonComponent* Item, TOperation Operation) {
  if (Item->Destroying()) return;
  auto* pane = dynamic_cast<TRibbonPane*>(Item);
  if (!pane) return;
  if (Operation == TOperation::opInsert) {
    // Detached first and attached last, so the pane has its appearance and images in place before
    // it can report to the new dispatch.
    pane->SetDispatch(nullptr);
    pane->SetAppearance(FAppearance);
    pane->SetImages(FImages);
    pane->SetDispatch(FDispatch);
  } else {
    // The dispatch goes first here as well, so that clearing the rest does not notify a toolbar
    // the pane no longer belongs to.
    pane->SetDispatch(nullptr);
    pane->SetAppearance(nullptr);
    pane->SetImages(nullptr);
  }
}

void TRibbonPanes::Update() {
  if (FDispatch) FDispatch->NotifyItemsChanged();
}
