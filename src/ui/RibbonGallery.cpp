/*
 * Draws and runs a gallery: a strip of picture cells in the ribbon, and a scrollable drop-down
 * that shows the visible entries under their headings. One owned list holds the entries; both
 * displays take grouped pointers from it, turn them into cell rectangles and use the same
 * rectangles for painting and hit testing. The selection is a single index into that list, which
 * deletion shifts and picking changes. Picture and font sizes decide the cell size, and that
 * decides the box; DropDown hands the view a finished geometry before showing it. Handlers may
 * refill the entries or destroy the gallery, so picking re-checks both.
 */
#include "ui/RibbonGallery.h"

#include <algorithm>
#include <cmath>

#include "ui/ColorTools.h"
#include "ui/GUITools.h"
#include "ui/RibbonImageList.h"
#include "ui/RibbonPane.h"

// --- entries ---

void TRibbonGalleryItem::SetCaption(const QString& V) {
  if (V == FCaption) return;
  FCaption = V;
  Changed();
}
void TRibbonGalleryItem::SetImageIndex(std::int32_t V) {
  if (V == FImageIndex) return;
  FImageIndex = V;
  Changed();
}
void TRibbonGalleryItem::SetIconIndex(std::int32_t V) {
  if (V == FIconIndex) return;
  FIconIndex = V;
  Changed();
}
void TRibbonGalleryItem::SetStateIndex(std::int32_t V) {
  if (V == FStateIndex) return;
  FStateIndex = V;
  Changed();
}
void TRibbonGalleryItem::SetEnabled(bool V) {
  if (V == FEnabled) return;
  FEnabled = V;
  Changed();
}
void TRibbonGalleryItem::SetVisible(bool V) {
  if (V == FVisible) return;
  FVisible = V;
  Changed();
}
void TRibbonGalleryItem::SetItemType(TRibbonGalleryItemType V) {
  if (V == FItemType) return;
  FItemType = V;
  Changed();
}
// Copies what the entry shows and carries, then notifies once instead of once per field. The click
// handlers and the owning collection stay those of the target.
void TRibbonGalleryItem::Assign(const TRibbonGalleryItem& S) {
  FCaption = S.FCaption;
  FImageIndex = S.FImageIndex;
  FEnabled = S.FEnabled;
  Hint = S.Hint;
  Tag = S.Tag;
  Data = S.Data;
  FIconIndex = S.FIconIndex;
  FStateIndex = S.FStateIndex;
  FItemType = S.FItemType;
  FVisible = S.FVisible;
  Changed();
}
QString TRibbonGalleryItem::GetDisplayName() const {
  return FCaption.isEmpty() ? QStringLiteral("Gallery item") : FCaption;
}
// Searched on each call, so it stays right after insertions and deletions; -1 for an entry that
// belongs to no collection.
std::int32_t TRibbonGalleryItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }
void TRibbonGalleryItem::Changed() {
  if (FCollection) FCollection->Changed();
}

// The position within this category, which differs from the entry's index in the whole list as
// soon as hidden entries or headings come before it.
std::int32_t TGalleryCategory::IndexOf(const TRibbonGalleryItem* Entry) const {
  const auto it = std::find(Items.begin(), Items.end(), Entry);
  return it == Items.end() ? -1 : static_cast<std::int32_t>(it - Items.begin());
}

// Picks the entry the strip starts with so that the selected one is in view: the start of its row
// of C, but pulled back near the end to keep the row full. With 10 entries and C = 4, selecting
// position 5 starts at 4, while position 9 would start at 8 and is moved to 6, showing 6 to 9. A
// selection that is not in this category starts at 0.
std::int32_t TGalleryCategory::FirstVisibleIndex(const TRibbonGalleryItem* Selected, std::int32_t C) const {
  if (Items.empty()) return -1;
  if (!Selected) return 0;
  std::int32_t i = IndexOf(Selected);
  if (i < 0) return 0;
  if (C < 2) return i;
  i = i / C * C;
  return Count() > i + C ? i : std::max(0, Count() - C);
}

// Null for an index out of range, which is how an item index of -1 turns into "nothing selected".
TRibbonGalleryItem* TRibbonGalleryItems::Items(std::int32_t Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<std::size_t>(Index)].get() : nullptr;
}

// Widens the strip by one column while there are more entries than columns and the limit allows
// it, so a gallery grows as it is filled. The collection keeps ownership; the returned pointer is
// valid until the entry is deleted.
TRibbonGalleryItem* TRibbonGalleryItems::Add() {
  FItems.push_back(std::make_unique<TRibbonGalleryItem>(this));
  if (FGallery) {
    TRibbonCustomGallery& g = *FGallery;
    if (g.FColumns < g.GetMaxCols() && g.FColumns < Count()) g.SetColumns(g.FColumns + 1);
  }
  if (FDispatch) FDispatch->NotifyMetricsChanged();
  return FItems.back().get();
}

// Removes an entry and keeps the selection meaningful. When the selected entry goes, the next
// visible one takes over, or the previous one if it was the last; OnChange does not fire. An entry
// that is hidden, or that is a heading, has no neighbours here and leaves -1.
void TRibbonGalleryItems::Delete(std::int32_t Index) {
  if (Index < 0 || Index >= Count()) throw InternalException("Gallery item index out of range");
  TRibbonGalleryItem* entry = Items(Index);
  std::int32_t next = -1;
  TGalleryCategories groups;
  // The neighbours have to be found before the erase, while the entry still has its place. Of
  // entries 0, 1 and 2, deleting 1 gives next = 2 - 1 = 1, the index the old entry 2 has
  // afterwards.
  GetCategories(groups, false);
  if (groups.size() == 1) {
    const TGalleryCategory& g = groups.front();
    const std::int32_t p = g.IndexOf(entry);
    if (p >= 0 && p < g.Count() - 1)
      next = g.Items[static_cast<std::size_t>(p + 1)]->Index() - 1;  // the indexes move up by one
    else if (p > 0)
      next = g.Items[static_cast<std::size_t>(p - 1)]->Index();
  }
  const bool selected = FGallery && FGallery->FItemIndex == Index;
  // Count() still includes the entry being deleted. The field is changed directly, not through
  // SetColumns, because the metrics notification at the end covers it; the test against FMinCols
  // keeps the lower limit.
  if (FGallery && Count() < FGallery->FColumns && FGallery->FMinCols < FGallery->FColumns) --FGallery->FColumns;
  FItems.erase(FItems.begin() + Index);
  if (FGallery) {
    if (selected)
      FGallery->SetItemIndex(next);
    else if (FGallery->FItemIndex > Index)
      FGallery->FItemIndex--;  // the same entry stays selected
  }
  if (FDispatch) FDispatch->NotifyMetricsChanged();
}

// The selection is reset without OnChange, since the index would otherwise point into whatever is
// added next.
void TRibbonGalleryItems::Clear() {
  FItems.clear();
  if (FGallery) FGallery->FItemIndex = -1;
  if (FDispatch) FDispatch->NotifyMetricsChanged();
}

// Compares addresses only and never looks into Item, so it may be asked about a pointer whose
// entry has already been deleted. The click code depends on this.
std::int32_t TRibbonGalleryItems::IndexOf(const TRibbonGalleryItem* Item) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return static_cast<std::int32_t>(i);
  return -1;
}

// Headings and hidden entries do not count; disabled entries do, as they still take up a cell.
std::int32_t TRibbonGalleryItems::VisibleCount() const {
  std::int32_t n = 0;
  for (const auto& i : FItems)
    if (i->Visible() && i->ItemType() == TRibbonGalleryItemType::riRegular) ++n;
  return n;
}

// Splits the visible entries into groups in list order. Without categories the headings are
// skipped and the result is one unnamed group, or none when nothing is visible. The pointers are
// borrowed from the list and last only as long as the entries.
void TRibbonGalleryItems::GetCategories(TGalleryCategories& Categories, bool WithCategories) const {
  Categories.clear();
  for (const auto& up : FItems) {
    TRibbonGalleryItem* i = up.get();
    if (!i->Visible()) continue;
    if (i->ItemType() == TRibbonGalleryItemType::riRegular) {
      // Entries before the first heading get a group with an empty caption.
      if (Categories.empty()) Categories.emplace_back();
      Categories.back().Items.push_back(i);
    } else if (WithCategories) {
      // A heading directly after another replaces it, so of headings A, B and then an entry only B
      // remains.
      if (!Categories.empty() && Categories.back().Items.empty())
        Categories.back().Caption = i->Caption();
      else
        Categories.push_back(TGalleryCategory{i->Caption(), {}});
    }
  }
  // Drops a trailing heading with no entries below it. Callers can therefore rely on every group
  // having at least one entry.
  Categories.erase(std::remove_if(Categories.begin(), Categories.end(),
                                  [](const TGalleryCategory& c) { return c.Items.empty(); }),
                   Categories.end());
}

// Only the call that brings the counter back to zero notifies, and it reports metrics, since the
// batch may have changed sizes. A surplus call finds the counter at zero and does nothing.
void TRibbonGalleryItems::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FDispatch) FDispatch->NotifyMetricsChanged();
}

// Entry setters end up here. They are held back during an update, unlike Add, Delete and Clear,
// which notify regardless of the counter.
void TRibbonGalleryItems::Changed() {
  if (FUpdateCount == 0 && FDispatch) FDispatch->NotifyVisualsChanged();
}

// --- drop-down geometry and view ---

TRibbonGalleryDropdownGeometry RibbonGalleryDropdownGeometry(const std::vector<std::int32_t>& Counts,
                                                             std::int32_t DropDownColumns, std::int32_t CW,
                                                             std::int32_t CH, std::int32_t S, std::int32_t HH,
                                                             std::int32_t Y, std::int32_t ScreenTop,
                                                             std::int32_t ScreenHeight, std::int32_t ScrollBarWidth,
                                                             std::int32_t Ppi) {
  // Works from plain numbers only, without the gallery or the screen, and cell sizes and columns
  // are raised to at least 1 because they are divided by below.
  TRibbonGalleryDropdownGeometry g;
  CW = std::max(CW, 1);
  CH = std::max(CH, 1);
  DropDownColumns = std::max(DropDownColumns, 1);
  std::int32_t c = 1, rows = 0;
  if (Counts.size() == 1) {
    const std::int32_t n = Counts.front();
    // A single group is laid out roughly square, with at least two columns if allowed: 10 entries
    // give the root 3, hence 3 columns and 4 rows, the last one partly filled.
    c = std::clamp(std::max(static_cast<std::int32_t>(std::sqrt(static_cast<double>(n))), 2), 1, DropDownColumns);
    rows = n / c + (n % c != 0 ? 1 : 0);
  } else {
    // With several groups the largest one sets the columns, up to the limit. Each group starts on
    // a new row, so the rows are rounded up per group and not over the total.
    for (std::int32_t n : Counts) c = std::max(c, n);
    c = std::clamp(c, 1, DropDownColumns);
    for (std::int32_t n : Counts) rows += n / c + (n % c != 0 ? 1 : 0);
  }
  g.Columns = c;
  g.Rows = rows;
  // One heading per group, and one gap more than there are rows, as there is a gap above the first
  // and below the last. ContentHeight must arrive at the same sum.
  const std::int32_t T = static_cast<std::int32_t>(Counts.size()) * HH + rows * CH + (rows + 1) * S;
  g.TotalHeight = T;
  const std::int32_t py = Y - ScreenTop;
  std::int32_t V = T;
  // Too tall for the space below, or more than half the screen: the height is cut to half the
  // screen and then to the space left, but never below one cell with its gaps.
  if (py + T > ScreenHeight || T > ScreenHeight / 2) {
    V = std::min(T, ScreenHeight / 2);
    if (py + V > ScreenHeight) V = std::max(ScreenHeight - py, 2 * S + CH);
    // Cut by whole cells: what is scrolled away is a number of cell heights.
    const std::int32_t k = (T - V) / CH + ((T - V) % CH != 0 ? 1 : 0);
    // Example with cells 50 high, gaps of 2 and 10 rows: T = 522. On a screen 800 high V starts at
    // 400; the 122 left over round up to 3 cells, so V becomes 522 - 150 = 372 and the scroll
    // range 150.
    if (T - k * CH < V) V = T - k * CH;
  }
  g.Height = V;
  g.Width = CW * c + (c + 1) * S;
  if (V < T) {
    g.ScrollVisible = true;
    // The scroll bar is added outside the columns, so that it takes no room from them; DropDown
    // subtracts the same amount again for the client width.
    g.Width += ScrollBarWidth + 2;
    g.ScrollMax = T - V;
    // 8 pixels at 96 pixels per inch, 12 at 144.
    g.SmallStep = 8 * Ppi / 96;
    g.LargeStep = 2 * g.SmallStep;
  }
  return g;
}

// Derived from the current width instead of being stored, so the cells flow into more or fewer
// columns when the user resizes the popup.
std::int32_t TRibbonGalleryDropdown::ColumnCount() const { return std::max(ClientWidth / CellWidth, 1); }

// Takes the column first, whereas the gallery's own CellRect takes the row first. Y0 carries the
// headings above and the scroll offset; Row counts through all groups.
T2DIntRect TRibbonGalleryDropdown::CellRect(std::int32_t Col, std::int32_t Row, std::int32_t Y0) const {
  const std::int32_t s = FGallery.Metrics().SmallItemGap;
  const std::int32_t left = Col * CellWidth + (Col + 1) * s, top = Y0 + Row * CellHeight + (Row + 1) * s;
  return {left, top, left + CellWidth, top + CellHeight};
}

// Must step through the rows exactly as Cells does, or headings and cells drift apart. Here k
// headings lie above the k-th band, in Cells k + 1 lie above its entries.
std::vector<T2DIntRect> TRibbonGalleryDropdown::HeaderRects() const {
  std::vector<T2DIntRect> r;
  if (HeaderHeight <= 0) return r;
  const std::int32_t o = ScrollVisible ? ScrollPos : 0, c = ColumnCount();
  std::int32_t row = 0;
  for (std::size_t k = 0; k < Categories.size(); ++k) {
    const T2DIntRect cell = CellRect(0, row, static_cast<std::int32_t>(k) * HeaderHeight - o);
    // The band fills nine tenths of the heading height and leaves the rest as space above the
    // cells: a height of 20 gives 18 pixel rows.
    r.push_back({cell.Left, cell.Top, ClientWidth - 2, cell.Top + HeaderHeight * 9 / 10 - 1});
    const std::int32_t n = Categories[k].Count();
    row += n / c + (n % c != 0 ? 1 : 0);
  }
  return r;
}

// The one source of cell positions for painting, clicks and keys, already shifted by the scroll
// position. Cells outside the view are included, with negative or large coordinates, because the
// keyboard needs to reach them.
std::vector<TRibbonGalleryDropdown::TCell> TRibbonGalleryDropdown::Cells() const {
  std::vector<TCell> cells;
  const std::int32_t o = ScrollVisible ? ScrollPos : 0, c = ColumnCount();
  std::int32_t row = 0;
  for (std::size_t k = 0; k < Categories.size(); ++k) {
    const std::int32_t y0 = (static_cast<std::int32_t>(k) + 1) * HeaderHeight - o;
    std::int32_t col = 0;
    for (TRibbonGalleryItem* i : Categories[k].Items) {
      cells.push_back({i, CellRect(col, row, y0)});
      if (++col == c) col = 0, ++row;
    }
    // Finishes a partly filled row so that the next group starts on a new one; a row that was just
    // filled has already been counted.
    if (col != 0) ++row;
  }
  return cells;
}

void TRibbonGalleryDropdown::Paint(QImage& Picture) {
  const TRibbonAppearance* a = FGallery.Appearance();
  const ITextMeasurer* tm = FGallery.Dispatch() ? FGallery.Dispatch()->GetTextMeasurer() : nullptr;
  if (!a || !tm || Picture.isNull()) return;
  const T2DIntRect all = RibbonPictureRect(Picture);
  RibbonFramedRect(Picture, all, a->Pane.GradientFromColor, a->Pane.BorderDarkColor, all);
  TRibbonElementColors idle;
  a->Element.GetColors(idle, false, 0);
  const TTextFont f = FGallery.SmallFont(80);
  const std::int32_t th = tm->Extent(u"Wy", f).Height;
  const std::vector<T2DIntRect> headers = HeaderRects();
  for (std::size_t k = 0; k < headers.size(); ++k) {
    const T2DIntRect& band = headers[k];
    // Bands scrolled out of the picture are skipped before any drawing.
    if (band.Bottom < 0 || band.Top >= Picture.height()) continue;
    T2DIntRect fill;
    if (band.Intersection(all, fill))
      TGUITools::DrawGradient(Picture, fill, TColorTools::Shade(a->Pane.GradientFromColor, 10),
                              TColorTools::Shade(a->Pane.GradientFromColor, 10), TBackgroundKind::BkSolid);
    TGUITools::DrawHLine(Picture, band.Left, band.Right, band.Bottom, idle.EditItemFrameColor, all);
    TTextFont bold = f;
    bold.Bold = true;
    TGUITools::DrawText(Picture, band.Left, band.Top + th / 4, RibbonOneLine(Categories[k].Caption).toStdU16String(),
                        a->Element.ActiveCaptionColor, all, bold, *tm);
  }
  for (const TCell& cell : Cells()) {
    if (cell.Rect.Bottom < 0 || cell.Rect.Top >= Picture.height()) continue;
    FGallery.DrawCell(Picture, *cell.Item, cell.Rect, 0, 0, all, cell.Item == FGallery.GetSelectedItem(),
                      FGallery.IconSizeDroppedDown, false);
    if (cell.Item == Current) {
      // The keyboard's entry: a dotted ring inside the cell.
      T2DIntRect r = cell.Rect;
      r.Inflate(-1, -1);
      RibbonFrameRect(Picture, r, a->Element.HotTrackFrameColor, all);
    }
  }
  // The border is drawn a second time because cells and headings scrolled halfway out paint over
  // it.
  RibbonFrameRect(Picture, all, a->Pane.BorderDarkColor, all);
}

// Runs against the same rectangles as Paint. A click on the icon or the state picture goes to its
// own handler and leaves the popup open, but only if the entry has both the picture and the
// handler; otherwise it picks the entry like the rest of the cell.
void TRibbonGalleryDropdown::MouseDown(bool LeftButton, std::int32_t X, std::int32_t Y) {
  if (!LeftButton || !FGallery.IsPopupActive()) return;
  for (const TCell& cell : Cells()) {
    TRibbonGalleryItem* e = cell.Item;
    if (!e->Enabled() || !cell.Rect.Contains(X, Y)) continue;
    const std::int32_t size = FGallery.IconSizeDroppedDown;
    if (e->IconIndex() != -1 && e->OnIconClick && FGallery.IconRect(cell.Rect, size).Contains(X, Y)) {
      e->OnIconClick(e);
      if (FGallery.Popup()) FGallery.Popup()->Invalidate();
      return;
    }
    if (e->StateIndex() != -1 && e->OnStateClick && FGallery.StateRect(cell.Rect, size).Contains(X, Y)) {
      e->OnStateClick(e);
      if (FGallery.Popup()) FGallery.Popup()->Invalidate();
      return;
    }
    // Nothing may be touched after this call: the handlers it runs may destroy the gallery, which
    // owns this view.
    FGallery.PickFromDropdown(e);
    return;
  }
}

// Only the sign of Delta counts: each call moves by one cell height plus 2, down for zero or
// negative values, and stays within the scroll range.
void TRibbonGalleryDropdown::MouseWheel(std::int32_t Delta, std::int32_t, std::int32_t) {
  if (!ScrollVisible) return;
  const std::int32_t step = CellHeight + 2;
  ScrollPos = std::clamp(ScrollPos + (Delta <= 0 ? step : -step), 0, ScrollMax);
  if (FGallery.Popup()) FGallery.Popup()->Invalidate();
}

// Adds the scroll offset back to each cell, so the result is the same at any scroll position. It
// does depend on ClientWidth, through the number of columns.
std::int32_t TRibbonGalleryDropdown::ContentHeight() const {
  const std::int32_t o = ScrollVisible ? ScrollPos : 0;
  std::int32_t bottom = 0;
  for (const TCell& c : Cells()) bottom = std::max(bottom, c.Rect.Bottom + o);
  return bottom + FGallery.Metrics().SmallItemGap;
}

void TRibbonGalleryDropdown::Resize(std::int32_t Width, std::int32_t Height, std::int32_t ScrollBarWidth) {
  ClientHeight = std::max(Height, 1);
  ClientWidth = std::max(Width, 1);
  // Scrolling is switched off first, so that the content is measured from an unscrolled state.
  ScrollVisible = false;
  ScrollPos = 0;
  std::int32_t total = ContentHeight();
  // If the content does not fit at full width, the scroll bar takes its share and the height is
  // measured again, as fewer columns may make the content taller still.
  if (total > ClientHeight) {
    ClientWidth = std::max(Width - ScrollBarWidth - 2, 1);
    total = ContentHeight();
  }
  ScrollVisible = total > ClientHeight;
  ScrollMax = ScrollVisible ? total - ClientHeight : 0;
}

// Scrolls just far enough to bring the cell into view. R must come from Cells() at the current
// scroll position. In a view 372 high, a cell ending at 400 scrolls by 400 - 372 + 1 = 29.
void TRibbonGalleryDropdown::ShowCell(const T2DIntRect& R) {
  if (!ScrollVisible) return;
  if (R.Top < 0) ScrollPos += R.Top;
  if (R.Bottom >= ClientHeight) ScrollPos += R.Bottom - ClientHeight + 1;
  ScrollPos = std::clamp(ScrollPos, 0, ScrollMax);
}

// Moves the keyboard's entry without changing the selection; only Enter picks. Each key counts as
// handled, even with no cells at all.
bool TRibbonGalleryDropdown::Key(TRibbonPopupKey Key) {
  if (Key == TRibbonPopupKey::Escape) {
    FGallery.CloseUp();
    return true;
  }
  const std::vector<TCell> cells = Cells();
  if (cells.empty()) return true;
  std::int32_t at = -1;
  // Until a key has set Current, movement starts from the selected entry.
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (cells[i].Item == (Current ? Current : FGallery.GetSelectedItem())) at = static_cast<std::int32_t>(i);
  if (Key == TRibbonPopupKey::Enter) {
    // The keyboard can stand on a disabled entry; Enter then just closes the popup.
    if (at >= 0 && cells[static_cast<std::size_t>(at)].Item->Enabled())
      FGallery.PickFromDropdown(cells[static_cast<std::size_t>(at)].Item);
    else
      FGallery.CloseUp();
    return true;
  }
  const std::int32_t n = static_cast<std::int32_t>(cells.size());
  // With neither a current nor a selected entry, the first key of any direction goes to the first
  // cell.
  if (at < 0) {
    at = 0;
  } else {
    // Up and down go to the nearest cell of the row above or below.
    const T2DIntRect& r = cells[static_cast<std::size_t>(at)].Rect;
    // Repeated row steps, stopping at the first or last row. The sideways distance is measured
    // from the cell the key started on, so paging across a short row returns to the original
    // column.
    auto vertical = [&](int Dir, int Rows) {
      std::int32_t best = at;
      for (int step = 0; step < Rows; ++step) {
        const T2DIntRect& from = cells[static_cast<std::size_t>(best)].Rect;
        std::int32_t pick = -1, dist = 0;
        for (std::int32_t i = 0; i < n; ++i) {
          const T2DIntRect& c = cells[static_cast<std::size_t>(i)].Rect;
          if (Dir > 0 ? c.Top <= from.Top : c.Top >= from.Top) continue;
          // Height differences weigh four times as much. With cells 50 by 50 and gaps of 2, a row
          // costs 208 and a column 52, so a cell in the next row three columns away (364) beats
          // the one straight below it two rows down (416).
          const std::int32_t d = std::abs(c.Top - from.Top) * 4 + std::abs(c.Left - r.Left);
          if (pick < 0 || d < dist) pick = i, dist = d;
        }
        if (pick < 0) break;
        best = pick;
      }
      return best;
    };
    const std::int32_t page = std::max(ClientHeight / std::max(CellHeight, 1), 1);
    // Left and Right follow the reading order and so run on into the neighbouring row, without
    // wrapping at the two ends.
    switch (Key) {
      case TRibbonPopupKey::Left: at = std::max(at - 1, 0); break;
      case TRibbonPopupKey::Right: at = std::min(at + 1, n - 1); break;
      case TRibbonPopupKey::Up: at = vertical(-1, 1); break;
      case TRibbonPopupKey::Down: at = vertical(1, 1); break;
      case TRibbonPopupKey::PageUp: at = vertical(-1, page); break;
      case TRibbonPopupKey::PageDown: at = vertical(1, page); break;
      case TRibbonPopupKey::Home: at = 0; break;
      case TRibbonPopupKey::End: at = n - 1; break;
      default: break;
    }
  }
  Current = cells[static_cast<std::size_t>(at)].Item;
  ShowCell(cells[static_cast<std::size_t>(at)].Rect);
  if (FGallery.Popup()) FGallery.Popup()->Invalidate();
  return true;
}

// --- gallery ---

TRibbonCustomGallery::TRibbonCustomGallery(QObject* Owner)
    : TRibbonBaseButton(Owner), FItems(std::make_unique<TRibbonGalleryItems>(this)) {
  FCaption.clear();
  FCurrentState = TRibbonItemState::isLarge;
  FAllowedStates = StateBit(TRibbonItemState::isLarge);
  FButtonKind = TRibbonButtonKind::BkDropdown;
}

// The popup was created on *FView, so it has to go before the view does.
TRibbonCustomGallery::~TRibbonCustomGallery() {
  FPopup.reset();
  FView.reset();
}

// Compared by address: setting the same list again after its pictures changed size does not
// trigger a new layout.
void TRibbonCustomGallery::SetGalleryImages(const TRibbonImageList* V) {
  if (V == FGalleryImages) return;
  FGalleryImages = V;
  MetricsChanged();
}
void TRibbonCustomGallery::SetShowCaptions(bool V) {
  if (V == FShowCaptions) return;
  FShowCaptions = V;
  MetricsChanged();
}
// Repaints only, because icons are drawn inside the cells and no cell size depends on them.
void TRibbonCustomGallery::SetIconSize(std::int32_t V) {
  if (V == FIconSize) return;
  FIconSize = V;
  VisualsChanged();
}
// Affects the width: CalcRects makes the arrow strip one pixel wider or narrower depending on the
// group.
void TRibbonCustomGallery::SetGroupBehaviour(TRibbonItemGroupBehaviour V) {
  FGroupBehaviour = V;
  MetricsChanged();
}

// The silent way to select. The index is not range-checked; one that matches no entry reads as no
// selection.
void TRibbonCustomGallery::SetItemIndex(std::int32_t V) {
  if (V == FItemIndex) return;
  FItemIndex = V;
  VisualsChanged();
}
// OnChange comes last because the handler may destroy the gallery.
void TRibbonCustomGallery::SetItemIndexAndNotify(std::int32_t V) {
  if (V == FItemIndex) return;
  SetItemIndex(V);
  if (OnChange) OnChange(this);
}
TRibbonGalleryItem* TRibbonCustomGallery::GetSelectedItem() const { return FItems->Items(FItemIndex); }
// Null clears the selection. Choosing the entry already selected does nothing, so OnChange reports
// real changes only.
void TRibbonCustomGallery::SetSelectedItem(TRibbonGalleryItem* Entry) {
  if (Entry && Entry == GetSelectedItem()) return;
  SetItemIndexAndNotify(Entry ? Entry->Index() : -1);
}

// Together with SetMinCols and SetMaxCols this keeps FMinCols <= FColumns <= FMaxCols. The two
// limit setters move the opposite limit along when they would cross, and pull the columns in after
// it.
void TRibbonCustomGallery::SetColumns(std::int32_t V) {
  V = std::min(std::max(V, FMinCols), FMaxCols);
  if (V == FColumns) return;
  FColumns = V;
  MetricsChanged();
}
void TRibbonCustomGallery::SetMinCols(std::int32_t V) {
  if (V <= 0) V = 1;
  if (V == FMinCols) return;
  FMinCols = V;
  if (FMaxCols < V) FMaxCols = V;
  if (FColumns < FMinCols) FColumns = FMinCols;
  MetricsChanged();
}
void TRibbonCustomGallery::SetMaxCols(std::int32_t V) {
  if (V <= 0) V = 1;
  if (V == FMaxCols) return;
  FMaxCols = V;
  if (FMinCols > V) FMinCols = V;
  if (FColumns > FMaxCols) FColumns = FMaxCols;
  MetricsChanged();
}
// A limit that the list does not reach is replaced by the number of visible entries: with FMaxCols
// 10 and 6 entries, 5 of them visible, the answer is 5, but never less than FMinCols.
std::int32_t TRibbonCustomGallery::GetMaxCols() const {
  return FMaxCols >= FItems->Count() ? std::max(FMinCols, FItems->VisibleCount()) : FMaxCols;
}

bool TRibbonCustomGallery::HasPictures() const {
  return FGalleryImages && FGalleryImages->Width() > 0 && FGalleryImages->Height() > 0;
}

// A font without a positive height is measured first, since a percentage of it would mean nothing.
// A height of 15 at 80 percent becomes 12.
TTextFont TRibbonCustomGallery::SmallFont(std::int32_t Percent) const {
  if (!FAppearance) return {};
  TTextFont f = RibbonTextFont(FAppearance->Element.CaptionFont, GetPixelsPerInch());
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (f.Height <= 0 && tm) f.Height = tm->Extent(u"Wy", f).Height;
  if (f.Height > 0) f.Height = std::max(f.Height * Percent / 100, 1);
  return f;
}

// Gives the picture area W by H and the caption height C of a strip cell. Without pictures the
// cell is a 32 pixel square, scaled, and C stays 0 even when captions are on.
void TRibbonCustomGallery::InRibbonCellSize(std::int32_t& W, std::int32_t& H, std::int32_t& C) const {
  const std::int32_t ppi = GetPixelsPerInch();
  const TRibbonMetrics m = Metrics();
  C = 0;
  if (!HasPictures()) {
    W = H = ScaleX(32, 96, ppi);
    return;
  }
  const std::int32_t iw = FGalleryImages->Width(), ih = FGalleryImages->Height();
  W = ScaleX(iw, 96, ppi);
  H = ScaleY(ih, 96, ppi);
  std::int32_t room = 3 * m.PaneLineHeight - 5;
  if (FShowCaptions) {
    C = 13;
    const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
    if (tm && FAppearance) {
      TTextFont f = RibbonTextFont(FAppearance->Element.CaptionFont, ppi);
      if (f.Height <= 0) f.Height = tm->Extent(u"Wy", f).Height;
      // Takes 3 points off the font, converted to pixels with rounding: (3 * 96 + 36) / 72 = 4 at
      // 96 pixels per inch.
      f.Height = std::max(f.Height - (3 * ppi + 36) / 72, 1);
      C = tm->Extent(u"Wy", f).Height - 2;
    }
    room -= C;
  }
  // A picture too tall for the ribbon shrinks in proportion: 64 by 48 with room for 40 becomes 53
  // by 40. Both sides stay at least 1, as other methods divide by them.
  if (H > room) {
    H = std::max(room, 1);
    W = std::max(iw * H / ih, 1);
  }
}

// The box also covers the arrow strip, so the division could yield a column too many; the cap at
// FColumns prevents that.
void TRibbonCustomGallery::GridSize(std::int32_t& Cols, std::int32_t& Rows) const {
  std::int32_t W, H, C;
  InRibbonCellSize(W, H, C);
  Cols = std::clamp(FButtonRect.Width() / std::max(W, 1), 1, std::max(FColumns, 1));
  Rows = std::max(FButtonRect.Height() / std::max(H + C, 1), 1);
}

// Takes the row first. A single row stretches to the bottom of the box; several rows keep their
// height but end one pixel above it.
T2DIntRect TRibbonCustomGallery::CellRect(std::int32_t Row, std::int32_t Col) const {
  std::int32_t W, H, C, cols, rows;
  InRibbonCellSize(W, H, C);
  GridSize(cols, rows);
  const std::int32_t s = Metrics().SmallItemGap;
  T2DIntRect r;
  r.Left = FButtonRect.Left + s + (s + W) * Col;
  r.Top = FButtonRect.Top + (H + C + s) * Row + 2;
  r.Right = r.Left + W;
  r.Bottom = rows == 1 ? FButtonRect.Bottom : std::min(r.Top + H + C, FButtonRect.Bottom - 1);
  return r;
}

// The drop-down shows pictures at their own size, unlike the strip, and 5 percent wider: 64 gives
// 67. A caption adds its height to the cell. Without pictures the strip's cell size is used and IW
// and IH are 0.
void TRibbonCustomGallery::DropDownCellSize(std::int32_t& CW, std::int32_t& CH, std::int32_t& IW,
                                            std::int32_t& IH) const {
  if (!HasPictures()) {
    std::int32_t C;
    InRibbonCellSize(CW, CH, C);
    IW = IH = 0;
    return;
  }
  IW = FGalleryImages->Width();
  IH = FGalleryImages->Height();
  CW = IW * 105 / 100;
  CH = IH;
  if (FShowCaptions) {
    const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
    if (tm && FAppearance) {
      TTextFont f = RibbonTextFont(FAppearance->Element.CaptionFont, GetPixelsPerInch());
      if (f.Height <= 0) f.Height = tm->Extent(u"Wy", f).Height;
      f.Height = std::max(f.Height - (2 * GetPixelsPerInch() + 36) / 72, 1);
      CH += tm->Extent(u"Wy", f).Height + 2;
    } else {
      CH += 13;
    }
  }
}

// Zero with fewer than two groups, which suppresses the headings and also removes their offset
// from the cell positions.
std::int32_t TRibbonCustomGallery::HeaderHeight(std::int32_t Categories) const {
  if (Categories < 2) return 0;
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!tm) return 0;
  return tm->Extent(u"Wy", SmallFont(80)).Height * 3 / 2;
}

// A square at the cell's top left corner, limited so that the state picture finds room next to it.
// A cell of 60 by 40 with Size 16 at 96 pixels per inch gives 3 to 18 in both directions.
T2DIntRect TRibbonCustomGallery::IconRect(const T2DIntRect& Cell, std::int32_t Size) const {
  const std::int32_t s = Size * GetPixelsPerInch() / 96;
  const std::int32_t w = Cell.Width(), h = Cell.Height();
  std::int32_t d = std::min(w, h);
  if (std::max(w, h) / 2 < d) d = h / 2;
  d = std::min(d, s);
  return {Cell.Left + 3, Cell.Top + 3, Cell.Left + 3 + d - 1, Cell.Top + 3 + d - 1};
}

// Sits to the right of the icon in a wide cell and below it otherwise, whether or not there is an
// icon. In the 60 by 40 cell with Size 16 it runs from 19 to 34, directly after the icon.
T2DIntRect TRibbonCustomGallery::StateRect(const T2DIntRect& Cell, std::int32_t Size) const {
  const std::int32_t w = Cell.Width(), h = Cell.Height();
  if (w > h) {
    std::int32_t d = h;
    if (w / 2 < d) d = h / 2;
    d = std::min(d, Size);
    return {Cell.Left + d + 3, Cell.Top + 3, Cell.Left + 2 * d + 2, Cell.Top + d + 2};
  }
  std::int32_t d = w;
  if (h / 2 < d) d = h / 2;
  d = std::min(d, Size);
  return {Cell.Left + 3, Cell.Top + d + 3, Cell.Left + d + 2, Cell.Top + 2 * d + 2};
}

// True when the strip cannot show everything: too many entries, or pictures shrunk to less than
// about two thirds. A picture 48 high drawn at 30 qualifies (45 < 48), at 32 it does not.
bool TRibbonCustomGallery::HasDropDown() const {
  if (FCurrentState == TRibbonItemState::isCollapsed) return true;
  const std::int32_t visible = FItems->VisibleCount();
  if (visible == 0) return false;
  if (visible > FColumns) return true;
  if (HasPictures()) {
    std::int32_t W, H, C;
    InRibbonCellSize(W, H, C);
    return H * 3 / 2 < FGalleryImages->Height() || W * 3 / 2 < FGalleryImages->Width();
  }
  return false;
}

// Lays the item out at the origin; UpdateRects moves it into place. Both rectangles stay empty,
// with -1 at the right and bottom, as long as dispatch, appearance or measurer is missing.
void TRibbonCustomGallery::CalcRects(T2DIntRect& Button, T2DIntRect& Drop) const {
  Button = Drop = T2DIntRect{0, 0, -1, -1};
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm) return;
  const TRibbonMetrics m = Metrics();
  const std::int32_t a = 3 * m.PaneLineHeight - 1, s = m.SmallItemGap;
  std::int32_t b;
  if (FCurrentState != TRibbonItemState::isCollapsed) {
    std::int32_t W, H, C;
    InRibbonCellSize(W, H, C);
    // One gap more than there are columns: 3 columns of 32 with gaps of 2 need 104.
    b = (FColumns + 1) * s + FColumns * W;
  } else if (FCaption.isEmpty()) {
    b = ScaleX(32, 96, GetPixelsPerInch());
  } else {
    b = tm->Extent(FCaption.toStdU16String(), CaptionTextFont()).Width + 2 * m.LargeButtonTextSideGap + 4;
  }
  Button = {0, 0, b, a};
  if (HasDropDown()) {
    const std::int32_t t = FGroupBehaviour == TRibbonItemGroupBehaviour::GbBeginsGroup ||
                                   FGroupBehaviour == TRibbonItemGroupBehaviour::GbContinuesGroup
                               ? 1
                               : 2;
    // The strip starts one pixel inside the box so that the two frames share an edge, and the box
    // is then extended to cover it.
    Drop = {b - 1, 0, b + 1 + m.SmallItemArrowWidth + t, a};
    Button.Right = Drop.Right;
  }
}

// -1 means that no width can be given yet. If only the measurer is missing, the empty rectangle
// gives -1 + 1 = 0.
std::int32_t TRibbonCustomGallery::GetWidth() {
  if (!FDispatch || !FAppearance) return -1;
  T2DIntRect b, d;
  CalcRects(b, d);
  return b.Right + 1;
}

void TRibbonCustomGallery::UpdateRects() {
  FButtonKind = TRibbonButtonKind::BkButtonDropdown;
  T2DIntRect b, d;
  CalcRects(b, d);
  const T2DIntCoord o{FItemRect.Left, FItemRect.Top};
  FButtonRect = b.Offset(o);
  // A width that is not positive is the sign for "no arrow" that Draw, MouseDown and PressPoint
  // test.
  FDropdownRect = d.Width() > 0 ? d.Offset(o) : d;
}

T2DIntCoord TRibbonCustomGallery::PressPoint(bool) const {
  // The keyboard opens the drop-down: every entry is reachable there.
  if (FDropdownRect.Width() > 0) return {(FDropdownRect.Left + FDropdownRect.Right) / 2, FDropdownRect.Top + 4};
  return {(FButtonRect.Left + FButtonRect.Right) / 2, (FButtonRect.Top + FButtonRect.Bottom) / 2};
}

// The visible part of the strip, used by both Draw and MouseDown, so a click hits what is shown.
// It starts at the row of the selected entry; a collapsed gallery has no cells.
std::vector<TRibbonGalleryDropdown::TCell> TRibbonCustomGallery::StripCells() const {
  std::vector<TRibbonGalleryDropdown::TCell> cells;
  if (FCurrentState == TRibbonItemState::isCollapsed) return cells;
  TGalleryCategories groups;
  FItems->GetCategories(groups, false);
  if (groups.empty()) return cells;
  const TGalleryCategory& g = groups.front();
  std::int32_t cols, rows;
  GridSize(cols, rows);
  const std::int32_t f = g.FirstVisibleIndex(GetSelectedItem(), FColumns);
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t j = 0; j < cols; ++j) {
      const std::int32_t k = f + i * cols + j;
      if (k < 0 || k >= g.Count()) continue;
      cells.push_back({g.Items[static_cast<std::size_t>(k)], CellRect(i, j)});
    }
  return cells;
}

// Draws a cell for the strip or, with Strip false, for the drop-down, where C and H are unused.
// Dispatch, appearance and measurer must exist; Draw and the view's Paint check them first.
void TRibbonCustomGallery::DrawCell(QImage& Bitmap, const TRibbonGalleryItem& E, const T2DIntRect& Cell,
                                    std::int32_t C, std::int32_t H, const T2DIntRect& Clip, bool Selected,
                                    std::int32_t IconSize, bool Strip) {
  const ITextMeasurer* tm = FDispatch->GetTextMeasurer();
  const TRibbonElementAppearance& a = FAppearance->Element;
  // HideSelection applies to the strip only; the drop-down still marks the selected entry.
  if (Selected && (!Strip || !HideSelection))
    RibbonFramedRect(Bitmap, {Cell.Left - 1, Cell.Top - 1, Cell.Right + 1, Cell.Bottom - 1},
                     a.ActiveGradientFromColor, a.ActiveFrameColor, Clip);
  T2DIntRect cellClip;
  if (!Cell.Intersection(Clip, cellClip)) return;
  const bool enabled = E.Enabled() && FEnabled;
  const TTextFont f = SmallFont(80);
  const std::int32_t th = tm->Extent(u"Wy", f).Height;
  if (E.ImageIndex() != -1 && HasPictures()) {
    if (Strip) {
      const T2DIntRect pic{Cell.Left, Cell.Top, Cell.Right, Cell.Bottom - C};
      T2DIntRect pc;
      if (pic.Intersection(Clip, pc))
        TGUITools::DrawImageFiltered(Bitmap, FGalleryImages, E.ImageIndex(), {pic.Left, pic.Top}, pc,
                                     pic.MaxSize(), enabled, 0);
    } else {
      const std::int32_t iw = FGalleryImages->Width(), ih = FGalleryImages->Height();
      // Centred sideways at full size, whereas the strip fits the picture into the cell.
      const std::int32_t x = (Cell.Left + Cell.Right - iw) / 2;
      TGUITools::DrawImageFiltered(Bitmap, FGalleryImages, E.ImageIndex(), {x, Cell.Top + 1}, cellClip,
                                   std::max(iw, ih), enabled, 0);
    }
  }
  if (FImages) {
    if (E.IconIndex() != -1) {
      const T2DIntRect r = IconRect(Cell, IconSize);
      TGUITools::DrawImage(Bitmap, FImages, E.IconIndex(), {r.Left, r.Top}, cellClip, r.Width(), true, false);
    }
    if (E.StateIndex() != -1) {
      const T2DIntRect r = StateRect(Cell, IconSize);
      TGUITools::DrawImage(Bitmap, FImages, E.StateIndex(), {r.Left, r.Top}, cellClip, r.Width(), true, false);
    }
  }
  if (!FShowCaptions) return;
  const T2DIntRect textRect = Strip ? T2DIntRect{Cell.Left, Cell.Top + H, Cell.Right, Cell.Bottom}
                                    : T2DIntRect{Cell.Left, Cell.Bottom - th - 1, Cell.Right, Cell.Bottom};
  T2DIntRect tc;
  // Clipped to the cell as well as to the repainted area, so that text cannot run into a
  // neighbour.
  if (!textRect.Intersection(cellClip, tc)) return;
  const std::u16string s = EndEllipsis(RibbonOneLine(E.Caption()).toStdU16String(), textRect.Width(), f, *tm);
  const std::int32_t w = tm->Extent(s, f).Width;
  TGraphicsColor colour;
  if (Strip)
    colour = enabled ? a.EditItemTextColor : 0xC0C0C0;
  else
    colour = Selected ? a.ActiveCaptionColor : enabled ? a.IdleCaptionColor : a.DisabledCaptionColor;
  const std::int32_t y = Strip ? textRect.Top + (textRect.Height() - th) / 2 : textRect.Top;
  TGUITools::DrawText(Bitmap, textRect.Left + (textRect.Width() - w) / 2, y, s, colour, tc, f, *tm);
}

void TRibbonCustomGallery::Draw(QImage& Bitmap, const T2DIntRect& ClipRect) {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm || FButtonRect.Width() <= 0) return;
  const TRibbonMetrics m = Metrics();
  const TRibbonElementAppearance& a = FAppearance->Element;
  TRibbonElementColors c;
  GetColors(c, false);
  const TGraphicsColor text = FEnabled ? c.CaptionColor : a.DisabledCaptionColor;
  if (FCurrentState != TRibbonItemState::isCollapsed) {
    RibbonFramedRect(Bitmap, FButtonRect, c.EditItemBackgroundColor, c.EditItemFrameColor, ClipRect);
    std::int32_t W, H, C;
    InRibbonCellSize(W, H, C);
    const TRibbonGalleryItem* selected = GetSelectedItem();
    for (const auto& cell : StripCells())
      DrawCell(Bitmap, *cell.Item, cell.Rect, C, H, ClipRect, cell.Item == selected, FIconSize, true);
  } else {
    const std::int32_t radius = a.Style == TRibbonElementStyle::EsRectangle ? 0 : m.LargeButtonRounding;
    const bool joinL = FGroupBehaviour == TRibbonItemGroupBehaviour::GbContinuesGroup ||
                       FGroupBehaviour == TRibbonItemGroupBehaviour::GbEndsGroup;
    TButtonTools::DrawRoundFrame(Bitmap, FButtonRect, c.FrameColor, c.InnerLightColor, c.InnerDarkColor,
                                 c.GradientFromColor, c.GradientToColor, c.GradientType, joinL, true, false, false,
                                 radius, ClipRect);
    const TTextFont f = CaptionTextFont();
    const std::int32_t h = tm->Extent(u"Wy", f).Height;
    std::u16string l1, l2;
    TRibbonLargeButton::BreakCaption(FCaption.toStdU16String(), f, *tm, l1, l2);
    auto centred = [&](const std::u16string& s, std::int32_t y) {
      const std::int32_t w = tm->Extent(s, f).Width;
      TGUITools::DrawText(Bitmap, FButtonRect.Left + (FButtonRect.Width() - w) / 2, y, s, text, ClipRect, f, *tm);
    };
    centred(l1, FButtonRect.Top + m.LargeButtonTextLine1Y - h / 2);
    if (!l2.empty()) centred(l2, FButtonRect.Top + m.LargeButtonTextLine2Y - h / 2);
  }
  // A collapsed gallery reports a drop-down even when it is empty, so the arrow also requires a
  // visible entry.
  if (HasDropDown() && FItems->VisibleCount() > 0 && FDropdownRect.Width() > 0) {
    TButtonTools::DrawRoundFrame(Bitmap, FDropdownRect, c.EditItemFrameColor, c.InnerLightColor, c.InnerDarkColor,
                                 c.GradientFromColor, c.GradientToColor, c.GradientType, false, false, false, false,
                                 0, ClipRect);
    // The | 1 makes the arrow's width odd, which gives it a single middle column: 8 becomes 9.
    TGUITools::DrawDropDownArrow(Bitmap, (FDropdownRect.Left + FDropdownRect.Right + 1) / 2,
                                 (FDropdownRect.Top + FDropdownRect.Bottom) / 2,
                                 ScaleX(7, 96, GetPixelsPerInch()) | 1, text);
  }
}

void TRibbonCustomGallery::MouseDown(TRibbonMouseButton, std::uint32_t, std::int32_t X, std::int32_t Y) {
  if (!FDispatch || !FAppearance || !FEnabled) return;
  const T2DIntRect& d = FDropdownRect;
  // The arrow comes before the cells, and its border pixels do not count as part of it.
  if (d.Width() > 2 && X > d.Left && X < d.Right && Y > d.Top && Y < d.Bottom) {
    DropDown();
    return;
  }
  for (const auto& cell : StripCells()) {
    TRibbonGalleryItem* e = cell.Item;
    if (!e->Enabled() || !cell.Rect.Contains(X, Y)) continue;
    EndEditingInTab();
    if (e->IconIndex() != -1 && e->OnIconClick && IconRect(cell.Rect, FIconSize).Contains(X, Y)) {
      e->OnIconClick(e);
      VisualsChanged();
    } else if (e->StateIndex() != -1 && e->OnStateClick && StateRect(cell.Rect, FIconSize).Contains(X, Y)) {
      e->OnStateClick(e);
      VisualsChanged();
    } else {
      // Selecting fires OnChange, which may delete the entry or the gallery. The handler is
      // therefore copied beforehand, and alive is tested before FItems is touched. OnClick also
      // fires for an entry that was already selected.
      const QPointer<TRibbonCustomGallery> alive = this;
      const auto click = e->OnClick;
      SetSelectedItem(e);
      if (alive && click && FItems->IndexOf(e) >= 0) click(e);
    }
    return;
  }
}

void TRibbonCustomGallery::DropDown() {
  EndEditingInTab();
  if (!FDispatch || !FAppearance) return;
  IRibbonPopupFactory* factory = FDispatch->GetPopupFactory();
  if (!factory) return;
  // View and popup are created at the first use and kept; everything below is set anew each time,
  // because entries, pictures and screen may have changed since.
  if (!FPopup) {
    FView = std::make_unique<TRibbonGalleryDropdown>(*this);
    FPopup = factory->CreatePopup(*FView);
    FPopup->SetSizeable(true);
    FPopup->OnClosePopup = [this] { VisualsChanged(); };
  }
  std::int32_t cw, ch, iw, ih;
  DropDownCellSize(cw, ch, iw, ih);
  FItems->GetCategories(FView->Categories, true);
  std::vector<std::int32_t> counts;
  for (const TGalleryCategory& c : FView->Categories) counts.push_back(c.Count());
  const std::int32_t hh = HeaderHeight(static_cast<std::int32_t>(counts.size()));
  // The popup is anchored at the top left corner of the box, and the height available is counted
  // from there.
  const T2DIntCoord p = FDispatch->ClientToScreen({FButtonRect.Left, FButtonRect.Top});
  const T2DIntRect screen = factory->ScreenRect(p);
  FGeometry = RibbonGalleryDropdownGeometry(counts, FDropDownColumns, cw, ch, Metrics().SmallItemGap, hh, p.Y,
                                            screen.Top, screen.Height(), factory->ScrollBarWidth(),
                                            GetPixelsPerInch());
  FView->HeaderHeight = hh;
  FView->CellWidth = std::max(cw, 1);
  FView->CellHeight = std::max(ch, 1);
  FView->ImageWidth = iw;
  FView->ImageHeight = ih;
  FView->ScrollVisible = FGeometry.ScrollVisible;
  FView->ScrollMax = FGeometry.ScrollMax;
  FView->ScrollPos = 0;
  FView->SmallStep = FGeometry.SmallStep;
  FView->LargeStep = FGeometry.LargeStep;
  FView->ClientWidth = FGeometry.Width - (FGeometry.ScrollVisible ? factory->ScrollBarWidth() + 2 : 0);
  FView->ClientHeight = FGeometry.Height;
  // Lets the first key start at the selected entry again, and drops a pointer left from the last
  // opening.
  FView->Current = nullptr;
  FView->Enabled = FEnabled;
  const T2DIntCoord origin = FDispatch->ClientToScreen({0, 0});
  FPopup->PopupBelow(PlaceRibbonPopup(p, true, origin.X, factory->AvailableRect(p), FGeometry.Width,
                                      FGeometry.Height),
                     FGeometry.Width, FGeometry.Height);
  VisualsChanged();
}

void TRibbonCustomGallery::CloseUp() {
  if (FPopup && FPopup->IsOpen()) FPopup->ClosePopup();
}

void TRibbonCustomGallery::PickFromDropdown(TRibbonGalleryItem* Entry) {
  // The change handler may refill the entries.
  const QPointer<TRibbonCustomGallery> alive = this;
  // Copied because the entry may be gone by the time it is called.
  const auto click = Entry->OnClick;
  SetItemIndexAndNotify(Entry->Index());
  if (!alive) return;
  if (click && FItems->IndexOf(Entry) >= 0) click(Entry);
  // OnClick may have destroyed the gallery too, hence the second test.
  if (alive) CloseUp();
}

// Except names the item whose popup may stay open.
void TRibbonCustomGallery::ClosePopups(TRibbonComponent* Except) {
  if (Except != this) CloseUp();
}

// The entries need the dispatch themselves to report changes; until they have one, their
// notifications go nowhere.
void TRibbonCustomGallery::SetDispatch(TRibbonBaseToolbarDispatch* Value) {
  TRibbonBaseButton::SetDispatch(Value);
  FItems->SetDispatch(Value);
}
