/*
 * Keeps the entries of a drop-down box, works out and paints its list, and runs the box itself:
 * layout, drawing, clicks and in-place editing. A changed entry reports to its collection, which
 * tells the dispatch unless an update block holds the news back. Opening the list measures the
 * captions, turns them into a geometry and copies that into the view before the popup window
 * appears. From then on the view scrolls, tracks the hovered row and hands a chosen row back to
 * the box. The view reads entries, selection and font straight from the box, so it must not
 * outlive it. Opening the list ends any editing first, which stores the edited text.
 */
#include "ui/RibbonComboBox.h"

#include <algorithm>

#include "ui/GUITools.h"
#include "ui/RibbonImageList.h"
#include "ui/RibbonPane.h"

// --- entries ---

void TRibbonComboBoxItem::SetCaption(const QString& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Changed();
}
void TRibbonComboBoxItem::SetImageIndex(std::int32_t Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  Changed();
}
void TRibbonComboBoxItem::SetStateIndex(std::int32_t Value) {
  if (Value == FStateIndex) return;
  FStateIndex = Value;
  Changed();
}
// Copies the fields directly instead of through the setters, so the collection hears of one change
// rather than three. The entry stays in its own collection.
void TRibbonComboBoxItem::Assign(const TRibbonComboBoxItem& Source) {
  FCaption = Source.FCaption;
  FImageIndex = Source.FImageIndex;
  FStateIndex = Source.FStateIndex;
  Data = Source.Data;
  Tag = Source.Tag;
  Changed();
}
QString TRibbonComboBoxItem::GetDisplayName() const {
  return FCaption.isEmpty() ? QStringLiteral("TRibbonComboBoxItem") : FCaption;
}
std::int32_t TRibbonComboBoxItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }
// Entries hold no icons of their own; the list is looked up through collection and box, and an
// entry without either gets null.
const TRibbonImageList* TRibbonComboBoxItem::GetIcons() const {
  return FCollection && FCollection->ComboBox() ? FCollection->ComboBox()->Icons() : nullptr;
}
void TRibbonComboBoxItem::Changed() {
  if (FCollection) FCollection->Changed();
}

// An index out of range gives null, which callers rely on: a click below the last row or a
// selection of -1 needs no check of its own.
TRibbonComboBoxItem* TRibbonComboItems::Items(std::int32_t Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<std::size_t>(Index)].get() : nullptr;
}
TRibbonComboBoxItem* TRibbonComboItems::Add() {
  FItems.push_back(std::make_unique<TRibbonComboBoxItem>(this));
  Changed();
  return FItems.back().get();
}
// Unlike Add, this sends no change notice, so a caller filling a list must trigger the repaint
// itself, for example with BeginUpdate and EndUpdate as Assign does.
TRibbonComboBoxItem* TRibbonComboItems::AddItem(const QString& Caption) {
  FItems.push_back(std::make_unique<TRibbonComboBoxItem>(this));
  FItems.back()->FCaption = Caption;
  return FItems.back().get();
}
void TRibbonComboItems::Delete(std::int32_t Index) {
  if (Index < 0 || Index >= Count()) throw InternalException("Combo box item index out of range");
  FItems.erase(FItems.begin() + Index);
  // Keeps the selection inside the list without running OnChange. With three entries and index 2
  // selected, deleting one leaves Count 2 and moves the index to 1; deleting the last remaining
  // entry gives -1.
  if (FCombo && FCombo->FItemIndex >= Count()) FCombo->FItemIndex = Count() - 1;
  Changed();
}
void TRibbonComboItems::Clear() {
  FItems.clear();
  if (FCombo) FCombo->FItemIndex = -1;
  Changed();
}
void TRibbonComboItems::Assign(const TRibbonComboItems& Source) {
  if (&Source == this) return;
  // Each copied entry calls Changed; the update block swallows those calls and EndUpdate sends a
  // single notice. The box's selected index is not touched here, SetItems clamps it afterwards.
  BeginUpdate();
  FItems.clear();
  for (const auto& i : Source.FItems) AddItem({})->Assign(*i);
  EndUpdate();
}
std::int32_t TRibbonComboItems::IndexOf(const TRibbonComboBoxItem* Item) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return static_cast<std::int32_t>(i);
  return -1;
}
void TRibbonComboItems::EndUpdate() {
  // The test for a positive count makes a surplus EndUpdate harmless, since the count cannot fall
  // below zero. In nested blocks the outermost one sends the notice.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}
void TRibbonComboItems::Changed() {
  if (FUpdateCount == 0 && FDispatch) FDispatch->NotifyVisualsChanged();
}

// --- list geometry and view ---

TRibbonComboListGeometry RibbonComboListGeometry(std::int32_t Count, std::int32_t DropDownCount,
                                                 std::int32_t RowHeight, std::int32_t BoxBottom, std::int32_t Room,
                                                 std::int32_t ScreenHeight, std::int32_t ItemIndex,
                                                 std::int32_t ContentWidth, std::int32_t BoxWidth,
                                                 std::int32_t ScrollBarWidth) {
  // Example: 20 entries, at most 8 rows, row height 17, box bottom 60, room 150. Eight rows need
  // 136 + 60 = 196, so r becomes 90 / 17 = 5. The list then scrolls up to 15 * 17 = 255 and is 5 *
  // 17 + 2 = 87 high, the 2 being the frame.
  TRibbonComboListGeometry g;
  g.RowHeight = std::max(RowHeight, 1);
  const std::int32_t h = g.RowHeight;
  // An empty list still gets one blank row, so the window never has a height of just its frame.
  std::int32_t r = std::max(Count, 1);
  if (DropDownCount > 0 && DropDownCount < r) r = DropDownCount;
  // A room below 10 pixels is taken as unusable, and the screen height limits the list instead.
  if (Room < 10) Room = ScreenHeight;
  if (r * h + BoxBottom > Room) r = std::max((Room - BoxBottom) / h, 2);
  // "At least two" never asks for rows that have no entry.
  r = std::min(r, std::max(Count, 1));
  g.Rows = r;
  std::int32_t content = ContentWidth;
  if (r < Count) {
    g.ScrollVisible = true;
    g.ScrollMax = (Count - r) * h;
    // Opens with the selected entry as the top row, or as near to it as the end of the list
    // allows.
    g.ScrollPos = ItemIndex >= 0 ? std::min(h * ItemIndex, g.ScrollMax) : 0;
    // The scroll bar takes its width from the window, so the content must ask for that much more
    // or the longest caption would be cut.
    content += ScrollBarWidth + 1;
  }
  g.Width = std::max(BoxWidth, content);
  g.Height = r * h + 2;
  return g;
}

TTextFont TRibbonComboDropDown::Font() const {
  const TRibbonAppearance* a = FCombo.Appearance();
  return a ? RibbonTextFont(a->Element.CaptionFont, FCombo.GetPixelsPerInch()) : TTextFont{};
}

// Painting, hit testing, scrolling and the geometry made in DropDown all use this height, so they
// agree on where a row lies. Icons get one pixel more than their size. The result is at least 1,
// because other methods divide by it.
std::int32_t TRibbonComboDropDown::RowHeight() const {
  const ITextMeasurer* tm = FCombo.Dispatch() ? FCombo.Dispatch()->GetTextMeasurer() : nullptr;
  std::int32_t h = tm ? tm->Extent(u"Wy", Font()).Height : 16;
  if (FCombo.HasImages()) h = std::max(h, FCombo.GetIconSize() + 1);
  return std::max(h, 1);
}

std::int32_t TRibbonComboDropDown::RowAt(std::int32_t Y) const {
  // The 1 is the top frame line. With row height 17 and a scroll position of 34, Y = 1 gives 34 /
  // 17 = row 2. Negative values are caught separately, since integer division would round them to
  // row 0. The result may lie past the last entry; callers check that.
  const std::int32_t y = Y - 1 + (ScrollVisible ? ScrollPos : 0);
  return y < 0 ? -1 : y / RowHeight();
}

void TRibbonComboDropDown::ShowRow(std::int32_t Row) {
  if (!ScrollVisible || Row < 0) return;
  // Counts whole rows without the two frame lines. With a client height of 87 and row height 17
  // that is 5 rows, so showing row 7 from position 0 sets (7 + 1 - 5) * 17 = 51, which puts it at
  // the bottom.
  const std::int32_t h = RowHeight(), visible = std::max((ClientHeight - 2) / h, 1);
  if (Row * h < ScrollPos) ScrollPos = Row * h;
  if ((Row + 1) * h > ScrollPos + visible * h) ScrollPos = (Row + 1 - visible) * h;
  ScrollPos = std::clamp(ScrollPos, 0, ScrollMax);
}

void TRibbonComboDropDown::Paint(QImage& Picture) {
  const TRibbonAppearance* a = FCombo.Appearance();
  const ITextMeasurer* tm = FCombo.Dispatch() ? FCombo.Dispatch()->GetTextMeasurer() : nullptr;
  if (!a || !tm || Picture.isNull()) return;
  const TRibbonElementAppearance& e = a->Element;
  TRibbonElementColors c;
  e.GetColors(c, false, 0);
  const T2DIntRect all = RibbonPictureRect(Picture);
  RibbonFramedRect(Picture, all, c.EditItemBackgroundColor, c.EditItemFrameColor, all);
  T2DIntRect inner = all;
  inner.Inflate(-1, -1);
  const bool images = FCombo.HasImages(), states = FCombo.HasStateImages();
  const std::int32_t i = images || states ? FCombo.GetIconSize() : 0;
  const std::int32_t h = RowHeight(), o = ScrollVisible ? ScrollPos : 0;
  const TTextFont f = Font();
  const TRibbonComboItems& items = FCombo.Items();
  for (std::int32_t k = 0; k < items.Count(); ++k) {
    const std::int32_t top = k * h + 1 - o, bottom = top + h - 1;
    if (bottom < 0 || top > Picture.height()) continue;
    const T2DIntRect row{1, top, inner.Right - 1, bottom};
    TGraphicsColor text = Enabled ? e.IdleCaptionColor : e.DisabledCaptionColor;
    // The highlight is one pixel larger than the row on the left, top and right, so neighbouring
    // marks share a line; clipping to the inner rectangle keeps it off the window's frame.
    T2DIntRect mark{row.Left - 1, row.Top - 1, row.Right + 1, row.Bottom - 1};
    // The selected entry wins over the hovered one, so hovering it does not change its look.
    if (k == FCombo.ItemIndex()) {
      RibbonFramedRect(Picture, mark, e.ActiveGradientFromColor, e.ActiveFrameColor, inner);
      text = e.ActiveCaptionColor;
    } else if (k == HoverIndex) {
      RibbonFramedRect(Picture, mark, e.HotTrackGradientFromColor, e.HotTrackFrameColor, inner);
      text = e.HotTrackCaptionColor;
    }
    const TRibbonComboBoxItem* item = items.Items(k);
    T2DIntRect clip;
    if (!row.Intersection(inner, clip)) continue;
    if (item->ImageIndex() != -1 && FCombo.Icons())
      TGUITools::DrawImage(Picture, FCombo.Icons(), item->ImageIndex(), {row.Left, top + (h - i) / 2}, clip, i,
                           Enabled, false);
    if (images && states && item->StateIndex() != -1)
      TGUITools::DrawImage(Picture, FCombo.Icons(), item->StateIndex(), {row.Left + i, top + (h - i) / 2}, clip, i,
                           Enabled, false);
    const QString caption = RibbonOneLine(item->Caption());
    if (caption.isEmpty()) continue;
    // Text starts 4 pixels in, or 4 pixels after the icon column. With 16 pixel icons and no state
    // images that is 1 + 20 = 21. The column is reserved for entries without an icon too, so
    // captions line up.
    const std::int32_t x = row.Left + (images ? i + 4 : 4) + (states ? i + 4 : 0);
    const std::u16string s = EndEllipsis(caption.toStdU16String(), row.Right - x + 1, f, *tm);
    TGUITools::DrawText(Picture, x, top + (h - tm->Extent(u"Wy", f).Height) / 2, s, text, clip, f, *tm);
  }
  if (ScrollVisible) RibbonFrameRect(Picture, inner, c.EditItemFrameColor, all);
}

void TRibbonComboDropDown::MouseMove(std::int32_t, std::int32_t Y) {
  FMouseY = Y;
  std::int32_t row = RowAt(Y);
  // Space below the last entry counts as no row.
  if (row >= FCombo.Items().Count()) row = -1;
  // Mouse moves inside one row end here, which saves a repaint per move.
  if (row == HoverIndex) return;
  HoverIndex = row;
  if (FCombo.Popup()) FCombo.Popup()->Invalidate();
}

void TRibbonComboDropDown::MouseDown(bool LeftButton, std::int32_t X, std::int32_t Y) {
  if (!LeftButton || !FCombo.IsDroppedDown()) return;
  const std::int32_t row = RowAt(Y);
  TRibbonComboBoxItem* item = FCombo.Items().Items(row);
  // A click in the icon column goes to the image handler and leaves the list open and the
  // selection as it was, for instance to toggle something shown by the icon. Without a handler the
  // click picks the row like any other.
  if (item && FCombo.HasImages() && X <= FCombo.GetIconSize() + 1 && FCombo.OnImageClick) {
    FCombo.OnImageClick(&FCombo, item);
    if (FCombo.Popup()) FCombo.Popup()->Invalidate();
    return;
  }
  FCombo.PickRow(row);
}

void TRibbonComboDropDown::MouseWheel(std::int32_t Delta, std::int32_t X, std::int32_t Y) {
  if (!ScrollVisible) return;
  // One wheel event moves one row whatever the size of Delta; zero or negative moves towards the
  // end of the list.
  ScrollPos = std::clamp(ScrollPos + (Delta <= 0 ? RowHeight() : -RowHeight()), 0, ScrollMax);
  const std::int32_t before = HoverIndex;
  HoverIndex = -2;  // repaint either way: the rows moved
  MouseMove(X, Y);
  if (HoverIndex == before && FCombo.Popup()) FCombo.Popup()->Invalidate();
}

bool TRibbonComboDropDown::Key(TRibbonPopupKey Key) {
  const std::int32_t n = FCombo.Items().Count();
  const std::int32_t rows = std::max((ClientHeight - 2) / RowHeight(), 1);
  // Movement starts at the hovered row, else at the selected one. The keys move just the
  // highlight; the selection changes on Enter.
  std::int32_t at = HoverIndex >= 0 ? HoverIndex : FCombo.ItemIndex();
  switch (Key) {
    case TRibbonPopupKey::Escape: FCombo.CloseUp(); return true;
    case TRibbonPopupKey::Enter:
      if (at >= 0 && at < n)
        FCombo.PickRow(at);
      else
        FCombo.CloseUp();
      return true;
    case TRibbonPopupKey::Up:
    // With nothing highlighted or selected, going up starts at the first entry. From row 0 this
    // yields -1, which the clamp below turns back into 0.
    case TRibbonPopupKey::Left: at = at < 0 ? 0 : at - 1; break;
    case TRibbonPopupKey::Down:
    case TRibbonPopupKey::Right: at = at + 1; break;
    case TRibbonPopupKey::PageUp: at = at < 0 ? 0 : at - rows; break;
    case TRibbonPopupKey::PageDown: at = at + rows; break;
    case TRibbonPopupKey::Home: at = 0; break;
    case TRibbonPopupKey::End: at = n - 1; break;
  }
  // Must come before the clamp: with no entries its upper bound would be -1, below the lower
  // bound, which std::clamp does not allow.
  if (n == 0) return true;
  HoverIndex = std::clamp(at, 0, n - 1);
  ShowRow(HoverIndex);
  if (FCombo.Popup()) FCombo.Popup()->Invalidate();
  return true;
}

// --- combo box ---

TRibbonCustomComboBox::TRibbonCustomComboBox(QObject* Owner)
    : TRibbonBaseButton(Owner), FItems(std::make_unique<TRibbonComboItems>(this)) {
  FCaption = GetDefaultCaption();
  FCurrentState = TRibbonItemState::isNormal;
  FAllowedStates = StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isNormal);
}

TRibbonCustomComboBox::~TRibbonCustomComboBox() {
  // The window and the editor refer to the view and the entries.
  FPopup.reset();
  FEdit.reset();
  FView.reset();
}

// The selection keeps its number, not its entry: index 4 still means the fifth entry of the new
// list, or its last one if the list is shorter. An empty list gives -1.
void TRibbonCustomComboBox::SetItems(const TRibbonComboItems& Value) {
  FItems->Assign(Value);
  if (FItemIndex > FItems->Count() - 1) FItemIndex = FItems->Count() - 1;
}

void TRibbonCustomComboBox::SetItemIndex(std::int32_t Value) {
  if (Value < -1 || Value == FItemIndex) return;
  // While loading, an index may arrive before the entries it refers to, so it is accepted
  // unchecked.
  if (Value > FItems->Count() - 1 && !Loading) return;
  FItemIndex = Value;
  // A selected entry replaces the free text. For -1 the text must survive, because SetText stores
  // it first and then clears the selection through this method.
  if (Value != -1) FText.clear();
  VisualsChanged();
}

// The user's path to a new selection. OnClick is a fallback that runs when OnChange is not set;
// they never both run for one choice.
void TRibbonCustomComboBox::SetItemIndexAndNotify(std::int32_t Value) {
  if (Value == FItemIndex) return;
  const std::int32_t before = FItemIndex;
  SetItemIndex(Value);
  // A refused index changed nothing, so there is nothing to tell.
  if (FItemIndex == before) return;
  if (OnChange)
    OnChange(this);
  else if (OnClick)
    OnClick();
}

void TRibbonCustomComboBox::SetWidth(std::int32_t Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  MetricsChanged();
}
void TRibbonCustomComboBox::SetIcons(const TRibbonImageList* Value) {
  if (Value == FIcons) return;
  FIcons = Value;
  MetricsChanged();
}
void TRibbonCustomComboBox::SetTableBehaviour(TRibbonItemTableBehaviour Value) {
  FTableBehaviour = Value;
  MetricsChanged();
}
void TRibbonCustomComboBox::SetGroupBehaviour(TRibbonItemGroupBehaviour Value) {
  FGroupBehaviour = Value;
  MetricsChanged();
}

// Setting an empty text leaves the selection alone; a non-empty one drops it, so that the text
// becomes visible. Both branches repaint.
void TRibbonCustomComboBox::SetText(const QString& Value) {
  FText = Value;
  if (!Value.isEmpty() && FItemIndex != -1)
    SetItemIndex(-1);
  else
    VisualsChanged();
}

QString TRibbonCustomComboBox::GetDisplayText() const {
  if (const TRibbonComboBoxItem* i = SelectedItem()) return RibbonOneLine(i->Caption());
  // Free text shows when nothing is selected. An index that points past the entries, as loading
  // permits, shows nothing rather than a stale text.
  return FItemIndex == -1 ? RibbonOneLine(FText) : QString();
}

bool TRibbonCustomComboBox::HasImages() const {
  if (!FIcons) return false;
  for (std::int32_t i = 0; i < FItems->Count(); ++i)
    if (FItems->Items(i)->ImageIndex() != -1) return true;
  return false;
}
bool TRibbonCustomComboBox::HasStateImages() const {
  if (!FIcons) return false;
  for (std::int32_t i = 0; i < FItems->Count(); ++i)
    if (FItems->Items(i)->StateIndex() != -1) return true;
  return false;
}
std::int32_t TRibbonCustomComboBox::GetIconSize() const {
  if (!FIcons) return 0;
  // The icon list's height is capped at 24 pixels scaled to the resolution, so large icons do not
  // blow up the rows.
  return std::min(FIcons->Height(), ScaleY(24, 96, GetPixelsPerInch()));
}

bool TRibbonCustomComboBox::IsEditing() const { return FEdit && FEdit->IsVisible(); }
bool TRibbonCustomComboBox::IsPopupActive() const { return IsEditing() || IsDroppedDown(); }

std::int32_t TRibbonCustomComboBox::DropButtonWidth() const { return 16 * GetPixelsPerInch() / 96; }

// Works at the origin and changes no field, so GetWidth can measure without moving the item;
// UpdateRects shifts the result into place. Rectangles include their right and bottom edges, and
// right = -1 means empty.
void TRibbonCustomComboBox::CalcPartRects(T2DIntRect& Caption, T2DIntRect& Box) const {
  Caption = Box = T2DIntRect{0, 0, -1, -1};
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm) return;
  const TRibbonMetrics m = Metrics();
  const std::int32_t rowH = m.PaneLineHeight;
  const std::int32_t ppi = GetPixelsPerInch();
  if (!FCaption.isEmpty()) {
    QString measured = FCaption;
    // A collapsed item reserves room for six characters of its caption; DrawnCaption later
    // shortens the text to fit that room.
    if (FCurrentState == TRibbonItemState::isCollapsed && measured.size() > 6) measured = measured.left(6);
    const std::int32_t w =
        tm->Extent(measured.toStdU16String(), CaptionTextFont()).Width + 2 * m.SmallItemFrameSize + m.SmallItemGap;
    Caption = {0, 1, w, rowH - 2};
    const std::int32_t b =
        ScaleX(FCurrentState == TRibbonItemState::isCollapsed ? FWidth * 70 / 100 : FWidth, 96, ppi);
    Box = {Caption.Right, Caption.Top, Caption.Right + b - 1, rowH - 1};
  } else {
    Caption = {0, 0, 0, 0};
    // Without a caption the box gets seven tenths of its width: 100 at 96 pixels per inch becomes
    // 70, so Box runs from 0 to 69 and GetWidth returns 70.
    const std::int32_t b = ScaleX(FWidth * 7 / 10, 96, ppi);
    Box = {0, 0, b - 1, rowH - 1};
  }
}

std::int32_t TRibbonCustomComboBox::GetWidth() {
  if (!FDispatch || !FAppearance) return -1;
  T2DIntRect c, b;
  CalcPartRects(c, b);
  return b.Right + 1;
}

void TRibbonCustomComboBox::UpdateRects() {
  T2DIntRect c, b;
  CalcPartRects(c, b);
  const T2DIntCoord o{FItemRect.Left, FItemRect.Top};
  FCaptionRect = c.Offset(o);
  FBoxRect = b.Offset(o);
  FButtonRect = {std::min(FCaptionRect.Left, FBoxRect.Left), std::min(FCaptionRect.Top, FBoxRect.Top), FBoxRect.Right,
                 std::max(FCaptionRect.Bottom, FBoxRect.Bottom)};
  // No separate drop-down rectangle is kept; Draw and MouseDown derive that part from the box's
  // right edge and DropButtonWidth.
  FDropdownRect = {0, 0, -1, -1};
}

// Adjusts the rectangles UpdateRects has made, so it has to run after it. Just the right edge of
// Rect counts, and the item is never made narrower. Right-aligned, a box at 40..89 given a right
// edge of 99 moves to 50..99 and the caption area grows by the same 10; with client alignment the
// box stretches instead.
void TRibbonCustomComboBox::SetRect(const T2DIntRect& Rect) {
  if (FAlign == TRibbonAlignment::riRight) {
    const std::int32_t d = Rect.Right - FBoxRect.Right;
    if (d > 0) {
      FBoxRect.Left += d;
      FBoxRect.Right += d;
      FCaptionRect.Right += d;
    }
  } else if (FAlign == TRibbonAlignment::riClient) {
    if (Rect.Right > FBoxRect.Right) FBoxRect.Right = Rect.Right;
  }
  FButtonRect.Right = FBoxRect.Right;
}

T2DIntCoord TRibbonCustomComboBox::PressPoint(bool) const {
  return {FBoxRect.Right - DropButtonWidth() / 2, (FBoxRect.Top + FBoxRect.Bottom) / 2};
}

std::u16string TRibbonCustomComboBox::DrawnCaption() const {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!tm || FCaption.isEmpty()) return {};
  const std::u16string text = RibbonOneLine(FCaption).toStdU16String();
  if (FCurrentState != TRibbonItemState::isCollapsed) return text;
  const std::int32_t x = FCaptionRect.Left + Metrics().SmallItemFrameSize;
  return EndEllipsis(text, FCaptionRect.Right - x + 1, CaptionTextFont(), *tm);
}

void TRibbonCustomComboBox::Draw(QImage& Bitmap, const T2DIntRect& ClipRect) {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm || FBoxRect.Width() <= 0) return;
  const TRibbonMetrics m = Metrics();
  const TRibbonElementAppearance& a = FAppearance->Element;
  TRibbonElementColors c;
  GetColors(c, false);
  RibbonFramedRect(Bitmap, FBoxRect, c.EditItemBackgroundColor, c.EditItemFrameColor, ClipRect);
  T2DIntRect boxClip;
  // An empty clip stands for a box outside the repainted area, so the icons below are clipped away
  // entirely.
  if (!FBoxRect.Intersection(ClipRect, boxClip)) boxClip = {0, 0, -1, -1};
  const bool images = HasImages(), states = HasStateImages();
  // Room for an icon is kept as soon as one entry has one, so the text does not jump when the
  // selection changes.
  std::int32_t s = images || states ? FBoxRect.Height() - 2 : 0;
  if (const TRibbonComboBoxItem* item = SelectedItem()) {
    T2DIntCoord p{FBoxRect.Left + 2, FBoxRect.Top + 1};
    if (item->ImageIndex() != -1 && FIcons && images)
      TGUITools::DrawImage(Bitmap, FIcons, item->ImageIndex(), p, boxClip, GetImageSize(), FEnabled, false);
    if (images && states) p.X += s + 2;
    if (item->StateIndex() != -1 && states)
      TGUITools::DrawImage(Bitmap, FIcons, item->StateIndex(), p, boxClip, GetImageSize(), FEnabled, false);
    // Two icon columns. In a box 20 high, s is 18, doubled 36, plus 2 gives 38, so the text starts
    // 42 pixels from the box's left edge.
    if (images && states) s *= 2;
  }
  const TGraphicsColor text = FEnabled ? c.EditItemTextColor : a.EditItemDisabledTextColor;
  const TTextFont f = CaptionTextFont();
  const std::int32_t th = tm->Extent(u"Wy", f).Height;
  s += 2;
  const std::int32_t mb = DropButtonWidth();
  T2DIntRect textClip{FBoxRect.Left, FBoxRect.Top, FBoxRect.Right - 1, FBoxRect.Bottom};
  T2DIntRect tc;
  if (textClip.Intersection(ClipRect, tc)) {
    const std::u16string shown = GetDisplayText().toStdU16String();
    TGUITools::DrawText(Bitmap, FBoxRect.Left + 4 + s, FBoxRect.Top + (FBoxRect.Height() - th) / 2, shown, text, tc,
                        f, *tm);
  }
  // Painted after the text, which may run on beneath this part; drawing it earlier would let long
  // text cross the arrow.
  T2DIntRect drop{FBoxRect.Right - mb + 1, FBoxRect.Top + 1, FBoxRect.Right - 1, FBoxRect.Bottom - 2};
  if (drop.Width() > 2 && drop.Height() > 2) {
    TButtonTools::DrawRoundFrame(Bitmap, drop, c.EditItemFrameColor, c.EditItemBackgroundColor,
                                 c.EditItemBackgroundColor, c.EditItemBackgroundColor, c.EditItemBackgroundColor,
                                 c.GradientType, false, true, true, true, 0, ClipRect);
    // Setting the lowest bit makes the arrow's width odd, so 10 becomes 11 and the tip has one
    // middle pixel.
    TGUITools::DrawDropDownArrow(Bitmap, (drop.Left + drop.Right + 1) / 2, (drop.Top + drop.Bottom + 1) / 2,
                                 ScaleX(7, 96, GetPixelsPerInch()) | 1, text);
  }
  const std::u16string caption = DrawnCaption();
  if (!caption.empty()) {
    const TGraphicsColor cc = FEnabled ? c.CaptionColor : a.DisabledCaptionColor;
    T2DIntRect clip = ClipRect;
    // Returning is fine here because the caption is the last thing drawn.
    if (FCurrentState == TRibbonItemState::isCollapsed && !FCaptionRect.Intersection(ClipRect, clip)) return;
    TGUITools::DrawText(Bitmap, FCaptionRect.Left + m.SmallItemFrameSize,
                        FCaptionRect.Top + (FCaptionRect.Height() - th) / 2, caption, cc, clip, f, *tm);
  }
}

void TRibbonCustomComboBox::MouseDown(TRibbonMouseButton, std::uint32_t, std::int32_t X, std::int32_t Y) {
  if (!FDispatch || !FAppearance || FItems->Count() == 0 || !FEnabled) return;
  if (Y < FBoxRect.Top || Y > FBoxRect.Bottom) return;
  std::int32_t zoneEnd = FBoxRect.Left;
  if (const TRibbonComboBoxItem* item = SelectedItem(); item && item->ImageIndex() != -1 && FIcons) {
    // The icon zone is a square as wide as the box is high: a box starting at 40 and 20 high takes
    // clicks at 41..60. They go to OnImageClick, and without a handler they do nothing.
    zoneEnd = FBoxRect.Left + FBoxRect.Height();
    if (X > FBoxRect.Left && X <= zoneEnd) {
      if (OnImageClick) {
        EndEditingInTab();
        SetEditMode(false);
        OnImageClick(this, SelectedItem());
      }
      return;
    }
  }
  if (X <= zoneEnd || X >= FBoxRect.Right) return;
  EndEditingInTab();
  // Left of the drop button an editable box starts editing its selected entry; with nothing
  // selected there is no caption to edit, so the list opens instead.
  if (FEditable && SelectedItem() && X < FBoxRect.Right - DropButtonWidth())
    SetEditMode(true);
  else
    DropDown();
}

void TRibbonCustomComboBox::DropDown() {
  SetEditMode(false);
  if (!FDispatch || !FAppearance) return;
  IRibbonPopupFactory* factory = FDispatch->GetPopupFactory();
  const ITextMeasurer* tm = FDispatch->GetTextMeasurer();
  if (!factory || !tm) return;
  // View and window are made at the first opening and reused. The view comes first, as the window
  // is created for it.
  if (!FPopup) {
    FView = std::make_unique<TRibbonComboDropDown>(*this);
    FPopup = factory->CreatePopup(*FView);
    FPopup->SetSizeable(false);
    FPopup->OnClosePopup = [this] { VisualsChanged(); };
  }
  // The handler may refill the list (the layers), even delete this box.
  const QPointer<TRibbonCustomComboBox> alive = this;
  if (OnBeforeDropDown) OnBeforeDropDown(this);
  if (!alive || !FPopup) return;
  const TTextFont f = RibbonTextFont(FAppearance->Element.CaptionFont, GetPixelsPerInch());
  std::int32_t content = 0;
  for (std::int32_t i = 0; i < FItems->Count(); ++i)
    content = std::max(content, tm->Extent(RibbonOneLine(FItems->Items(i)->Caption()).toStdU16String(), f).Width);
  if (HasImages()) content += GetIconSize() + 8;
  if (HasStateImages()) content += GetIconSize() + 8;
  content += 8;  // the text's inset and the frame
  const T2DIntCoord below = FDispatch->ClientToScreen({FBoxRect.Left, FBoxRect.Bottom});
  FGeometry = RibbonComboListGeometry(FItems->Count(), FDropDownCount, FView->RowHeight(), FBoxRect.Bottom,
                                      factory->FormClientHeight(), factory->ScreenRect(below).Height(), FItemIndex,
                                      content, FBoxRect.Width(), factory->ScrollBarWidth());
  // Everything is set again at each opening and before PopupBelow, since entries, resolution and
  // room may have changed since the last one and the window shows what the view holds.
  FView->ScrollVisible = FGeometry.ScrollVisible;
  FView->ScrollMax = FGeometry.ScrollMax;
  FView->ScrollPos = FGeometry.ScrollPos;
  FView->SmallStep = FView->LargeStep = FGeometry.RowHeight;
  FView->HoverIndex = -1;
  FView->Enabled = FEnabled;
  FView->ClientWidth = FGeometry.Width - (FGeometry.ScrollVisible ? factory->ScrollBarWidth() : 0);
  FView->ClientHeight = FGeometry.Height;
  // Lines up the right edges of list and box: with the box ending at 199 and a list 120 wide, the
  // list starts at 80. PlaceRibbonPopup then has the available area to adjust this.
  const T2DIntCoord p = FDispatch->ClientToScreen({FBoxRect.Right - FGeometry.Width + 1, FBoxRect.Bottom});
  const T2DIntCoord origin = FDispatch->ClientToScreen({0, 0});
  const T2DIntCoord at = PlaceRibbonPopup(p, true, origin.X, factory->AvailableRect(p), FGeometry.Width,
                                          FGeometry.Height);
  FPopup->PopupBelow(at, FGeometry.Width, FGeometry.Height);
  VisualsChanged();
}

void TRibbonCustomComboBox::CloseUp() {
  if (FPopup && FPopup->IsOpen()) FPopup->ClosePopup();
}

void TRibbonCustomComboBox::PickRow(std::int32_t Row) {
  const QPointer<TRibbonCustomComboBox> alive = this;
  // The list closes before the change is reported, so a handler finds it closed. Closing can run
  // other code, hence the check that the box still exists.
  CloseUp();
  if (alive) SetItemIndexAndNotify(Row);
}

void TRibbonCustomComboBox::SetEditMode(bool Value) {
  // Besides skipping needless work, this guarantees that the closing half below has an editor: it
  // is reached just when IsEditing is true, and that requires FEdit.
  if (IsEditing() == Value) return;
  if (Value) {
    if (!FEditable || !FEnabled || !SelectedItem() || !FDispatch || !FAppearance) return;
    IRibbonPopupFactory* factory = FDispatch->GetPopupFactory();
    if (!factory) return;
    if (!FEdit) {
      FEdit = factory->CreateInlineEdit();
      if (!FEdit) return;
      FEdit->OnExit = [this] { SetEditMode(false); };
      FEdit->OnEndKey = [this](bool) { SetEditMode(false); };
      FEdit->OnTabKey = [this](bool Backward) {
        const QPointer<TRibbonCustomComboBox> alive = this;
        // The text is stored before the next item starts editing. Storing may run OnChangeText,
        // which could delete this box, so the pointer is tested before members are used again.
        SetEditMode(false);
        if (!alive) return;
        if (TRibbonBaseButton* next = FindNextEditItem(Backward)) next->StartEditing();
      };
    }
    const TRibbonComboBoxItem* item = SelectedItem();
    T2DIntRect r = FBoxRect;
    // Each icon shown takes a square of the box's height from the left, and the drop button is
    // taken from the right, leaving the caption's place for the editor.
    if (item->ImageIndex() != -1 && FIcons) r.Left += FBoxRect.Height();
    if (item->StateIndex() != -1 && FIcons && HasStateImages()) r.Left += FBoxRect.Height();
    r.Right -= DropButtonWidth();
    const std::int32_t in = 2 * GetPixelsPerInch() / 96;
    r.Top += in;
    r.Bottom -= in;
    if (r.Right < r.Left) r.Right = r.Left + 1;
    const T2DIntRect placed{r.Left + 4, r.Top, r.Left + 4 + r.Width() - 1, r.Bottom};
    FEdit->Start(placed, GetDisplayText(), CaptionTextFont(), FAppearance->Element.EditItemBackgroundColor,
                 FAppearance->Element.EditItemTextColor);
    VisualsChanged();
    return;
  }
  // Hiding the editor moves the focus, which reports an exit again.
  const QString text = FEdit->Text();
  auto exit = std::move(FEdit->OnExit);
  FEdit->Stop();
  // The handler is put back because the editor is kept and reused; without it, the next session
  // would not end when the focus leaves.
  FEdit->OnExit = std::move(exit);
  if (TRibbonComboBoxItem* item = SelectedItem(); item && text != item->Caption()) {
    // With a handler set, the caption is left to it and the entry is not changed here. Unchanged
    // text reaches neither branch.
    if (OnChangeText)
      OnChangeText(this, item, text);
    else
      item->SetCaption(text);
  }
  VisualsChanged();
}

bool TRibbonCustomComboBox::CanStartEditing() const {
  return FVisible && FEnabled && FEditable && SelectedItem() != nullptr;
}

// Passing this box as the exception leaves both its editor and its list open. Otherwise editing
// ends as usual, with the text stored, and then the list closes.
void TRibbonCustomComboBox::ClosePopups(TRibbonComponent* Except) {
  if (Except == this) return;
  if (IsEditing()) SetEditMode(false);
  CloseUp();
}

void TRibbonCustomComboBox::SetDispatch(TRibbonBaseToolbarDispatch* Value) {
  TRibbonBaseButton::SetDispatch(Value);
  // The collection notifies through its own dispatch pointer, so it must follow the box's;
  // otherwise changed entries would cause no repaint or reach the previous dispatch.
  FItems->SetDispatch(Value);
}
