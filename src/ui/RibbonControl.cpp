/*
 * Lays out, paints and routes input for the ribbon; the host feeds events in, fetches the picture
 * from Paint and hears back through callbacks. Changes mark the layout or only the picture as
 * stale and ask for a repaint, and the next Paint renews what is stale, layout first. Mouse events
 * go to the tab strip or to the active tab, and a pressed area keeps them until the buttons are
 * up. Keys move a focus between the tab header and the tab's items, and press items through the
 * mouse handlers. During an update, layout, drawing and mouse routing stand still.
 */
#include "ui/RibbonControl.h"

#include <algorithm>
#include <cmath>

#include "ui/ColorTools.h"
#include "ui/GUITools.h"
#include "ui/RibbonButtons.h"

TRibbonControl::TRibbonControl(QObject* Owner, const ITextMeasurer* Measurer)
    : TRibbonComponent(Owner),
      FMeasurer(Measurer),
      FAppearance(this),
      FTabs(std::make_unique<TRibbonTabs>(this)),
      FContexts(std::make_unique<TRibbonContexts>(this)) {
  FTabs->SetAppearance(&FAppearance);
  FTabs->SetDispatch(this);
  FContexts->SetDispatch(this);
  FAppearance.Reset(FStyle);
}

TRibbonControl::~TRibbonControl() {
  // With these callbacks cleared first, nothing set off by the detaching below can reach the host
  // through them.
  OnInvalidate = nullptr;
  OnTabChanged = nullptr;
  OnTabChanging = nullptr;
  FTabs->SetDispatch(nullptr);
  FContexts->SetDispatch(nullptr);
}

void TRibbonControl::SetPixelsPerInch(std::int32_t Value) {
  if (Value <= 0 || Value == FMetrics.PixelsPerInch) return;
  const std::int32_t before = Height();
  // The metrics are made anew from the 96 base, not from the current values, so rounding does not
  // add up over several changes. Height() reads them, which is why the old height is taken before
  // this line.
  FMetrics = TRibbonMetrics::Make(96, Value);
  InvalidateAll();
  if (OnHeightChanged && Height() != before) OnHeightChanged(Height());
  Repaint();
}

void TRibbonControl::SetWidth(std::int32_t Value) {
  Value = std::max(Value, 1);
  if (Value == FWidth) return;
  // An open list was placed for the old layout, so it closes before the items move.
  if (TRibbonTab* t = ActiveTab()) t->ClosePopups(nullptr);
  FWidth = Value;
  InvalidateAll();
  Repaint();
}

std::int32_t TRibbonControl::Height() const {
  // The height depends on the resolution and the tab strip only, never on what the tabs hold.
  return FShowTabs ? FMetrics.RibbonTotalHeight : FMetrics.RibbonTotalHeight - FMetrics.TabStripHeight;
}

void TRibbonControl::SetShowTabs(bool Value) {
  if (Value == FShowTabs) return;
  FShowTabs = Value;
  InvalidateAll();
  if (OnHeightChanged) OnHeightChanged(Height());
  Repaint();
}

void TRibbonControl::SetHelpButton(bool Value) {
  if (Value == FHelpButton) return;
  FHelpButton = Value;
  InvalidateAll();
  Repaint();
}

void TRibbonControl::SetStyle(TRibbonStyle Value) {
  FStyle = Value;
  if (!FAppearanceStore) FAppearance.Reset(Value);
  InvalidateAll();
  Repaint();
}

void TRibbonControl::SetAppearance(const TRibbonAppearance& Value) {
  FAppearance.Assign(Value);
  FBufferValid = false;
  Repaint();
}

void TRibbonControl::SetImages(TRibbonImageList* Value) {
  FImages = Value;
  FTabs->SetImages(Value);
  InvalidateAll();
  Repaint();
}

bool TRibbonControl::TabShown(std::int32_t Index) const {
  return Index >= 0 && Index < FTabs->Count() && FTabs->Items(Index)->GetVisible();
}

bool TRibbonControl::AnyTabShown() const {
  for (std::int32_t i = 0; i < FTabs->Count(); ++i)
    if (TabShown(i)) return true;
  return false;
}

// Null for -1 and also for an index past the end, which can occur between the removal of a tab and
// the notice about it; callers test the result.
TRibbonTab* TRibbonControl::ActiveTab() const {
  return FTabIndex >= 0 && FTabIndex < FTabs->Count() ? FTabs->Items(FTabIndex) : nullptr;
}

void TRibbonControl::SetActiveTab(TRibbonTab* Tab) { SetTabIndex(Tab ? FTabs->IndexOf(Tab) : -1); }

// Clamps the index, then walks forward with wrap-around to the first shown tab. With four tabs of
// which 2 and 3 are hidden, 2 goes to 3 and then to 0. The check above the loop is what lets it
// end. An index of -1 becomes 0, so SetActiveTab(nullptr) selects the first shown tab rather than
// none.
std::int32_t TRibbonControl::ValidIndex(std::int32_t Index) const {
  if (!AnyTabShown()) return -1;
  std::int32_t i = std::clamp(Index, 0, FTabs->Count() - 1);
  while (!TabShown(i)) i = (i + 1) % FTabs->Count();
  return i;
}

// Open pop-ups close even when the handler then refuses the change. Without a handler the change
// is allowed.
bool TRibbonControl::DoTabChanging(std::int32_t Old, std::int32_t New) {
  if (TRibbonTab* t = ActiveTab()) t->ClosePopups(nullptr);
  bool allowed = true;
  if (OnTabChanging) OnTabChanging(this, Old, New, allowed);
  return allowed;
}

// Does not stop when the index stays the same: both tab events still run, so KeyPress compares
// before it calls. A refusal leaves the index and the focus as they were.
void TRibbonControl::SetTabIndex(std::int32_t Index) {
  const std::int32_t old = FTabIndex;
  const std::int32_t now = ValidIndex(Index);
  FHoveredTab = -1;
  if (!DoTabChanging(old, now)) return;
  // An item of the old tab cannot keep the focus, so it moves up to the tab header; without
  // keyboard focus it stays None. FTabIndex is still the old one when OnFocusChanged runs.
  if (now != old) SetFocus(FFocusKind == TRibbonFocusKind::None ? TRibbonFocusKind::None : TRibbonFocusKind::Tab,
                           nullptr);
  FTabIndex = now;
  InvalidateAll();
  Repaint();
  if (OnTabChanged) OnTabChanged(this);
}

// Only the outermost call does the work that was held back, and it lays out and draws at once
// instead of waiting for Paint. A surplus call leaves the counter at 0.
void TRibbonControl::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount > 0) return;
  ValidateMetrics();
  ValidateBuffer();
  Repaint();
}

void TRibbonControl::InvalidateAll() {
  FMetricsValid = false;
  FBufferValid = false;
}

// Only asks the host to paint. Requests during an update are dropped, and EndUpdate makes one for
// all of them.
void TRibbonControl::Repaint() {
  if (!Updating() && OnInvalidate) OnInvalidate();
}

void TRibbonControl::NotifyAppearanceChanged() {
  InvalidateAll();
  Repaint();
}

void TRibbonControl::NotifyItemsChanged() {
  for (std::int32_t i = 0; i < FTabs->Count(); ++i) FTabs->Items(i)->ForgetPaneOrder();
  const std::int32_t old = FTabIndex;
  // The active tab may have been hidden or removed, so its index is checked again and may move on
  // to another shown tab.
  const std::int32_t now = ValidIndex(FTabIndex);
  FHoveredTab = -1;
  if (!DoTabChanging(old, now)) return;
  FTabIndex = now;
  InvalidateAll();
  // FFocusItem turns null by itself when the item is deleted; a hidden one has to be let go here.
  if (FFocusItem && !FFocusItem->Visible()) SetFocus(TRibbonFocusKind::Tab, nullptr);
  if (Updating()) return;
  Repaint();
  if (OnTabChanged) OnTabChanged(this);
}

void TRibbonControl::NotifyMetricsChanged() {
  // An item shown or hidden shows or hides its pane, which changes the
  // tab's order of visible panes.
  for (std::int32_t i = 0; i < FTabs->Count(); ++i) FTabs->Items(i)->ForgetPaneOrder();
  InvalidateAll();
  Repaint();
}

// The layout stays valid, so colour and hover changes cost a redraw but no measuring.
void TRibbonControl::NotifyVisualsChanged() {
  FBufferValid = false;
  Repaint();
}

T2DIntCoord TRibbonControl::ClientToScreen(const T2DIntCoord& Point) {
  return OnClientToScreen ? OnClientToScreen(Point) : T2DIntCoord{-1, -1};
}

// Turns sizes and captions into rectangles. Hit tests and drawing rely on these, so the input
// methods call this first; it returns at once when nothing is stale.
void TRibbonControl::ValidateMetrics() {
  if (Updating() || FMetricsValid) return;
  ++FLayoutCount;
  const TRibbonMetrics& m = FMetrics;
  const std::int32_t h = Height();
  if (FBuffer.width() != FWidth || FBuffer.height() != h) {
    FBuffer = QImage(FWidth, h, QImage::Format_BGR888);
    // A new QImage holds undefined pixels. ValidateBuffer fills the whole picture only while the
    // tab strip shows, so without the strip the pixels outside the body's rounded corners keep the
    // colour set here.
    FBuffer.fill(ToQColor(FAppearance.Headercolor()));
  }
  FTabBarRect = {m.RibbonRounding, 0, FWidth - m.RibbonRounding - 1, m.TabStripHeight};
  // A Left of -1 marks a tab without a place, because it or the whole strip is hidden. TabAt,
  // DrawFocus and ValidateBuffer test for it, and the entry must exist so that the indices match
  // FTabs.
  FTabRects.assign(static_cast<std::size_t>(FTabs->Count()), T2DIntRect{-1, -1, -1, -1});
  std::int32_t x = m.RibbonRounding;
  const TTextFont font = RibbonTextFont(FAppearance.Tab.TabHeaderFont, m.PixelsPerInch);
  // A radius of 0 or 1 is used as it is; only larger ones grow with the resolution.
  const std::int32_t radius = FAppearance.Tab.TabRadius() > 1 ? ScaleX(FAppearance.Tab.TabRadius(), 96, m.PixelsPerInch)
                                                              : FAppearance.Tab.TabRadius();
  for (std::int32_t i = 0; i < FTabs->Count(); ++i) {
    if (!TabShown(i) || !FShowTabs) continue;
    const std::int32_t text = FMeasurer ? FMeasurer->Extent(FTabs->Items(i)->Caption().toStdU16String(), font).Width : 0;
    // With a text of 60, a least width of 30, radius 4 and side gap 5 this gives 60 + 8 + 10 + 2 =
    // 80; a tab at x = 10 then covers 10 to 89 and the next starts at 90.
    const std::int32_t w = std::max(text, m.TabCaptionLeastWidth) + 2 * radius + 2 * m.TabCaptionSideGap + 2;
    // Right and bottom are inclusive, so the tab reaches one row into the body, whose top edge
    // lies at TabStripHeight. In that row an inactive tab draws the frame line and the active one
    // leaves it open.
    FTabRects[static_cast<std::size_t>(i)] = {x, 0, x + w - 1, m.TabStripHeight};
    x += w;
  }
  if (FTabIndex != -1) {
    const std::int32_t t = FShowTabs ? m.TabStripHeight + m.RibbonFrameSize + m.TabBodyTopGap
                                     : m.RibbonFrameSize + m.TabBodyTopGap;
    FTabContentsRect = {m.RibbonFrameSize + m.TabBodyLeftGap, t, FWidth - m.RibbonFrameSize - m.TabBodyRightGap - 1,
                        h - m.RibbonFrameSize - m.TabBodyBottomGap - 1};
    // The tab gets its rectangle before it is asked to draw.
    if (TRibbonTab* tab = ActiveTab()) tab->SetRect(FTabContentsRect);
  }
  FMetricsValid = true;
  FBufferValid = false;
}

namespace {
// Pixel centres inside the ellipse of a box with exclusive right and bottom.
void FillEllipse(QImage& Mask, std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B, uchar Value) {
  const double cx = (L + R) / 2.0, cy = (T + B) / 2.0, rx = (R - L) / 2.0, ry = (B - T) / 2.0;
  // An empty box would divide by zero below.
  if (rx <= 0 || ry <= 0) return;
  for (std::int32_t y = std::max(T, 0); y < std::min(B, Mask.height()); ++y)
    for (std::int32_t x = std::max(L, 0); x < std::min(R, Mask.width()); ++x) {
      // Distances are measured from the pixel's centre. In a box from 0 to 4 the corner pixel
      // gives 0.5625 + 0.5625 and stays out, its neighbour gives 0.0625 + 0.5625 and is filled.
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) Mask.scanLine(y)[x] = Value;
    }
}
// Right and bottom are exclusive here, as in FillEllipse, while FillRect and the T2DIntRect values
// include them.
void FillBox(QImage& Mask, std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B, uchar Value) {
  for (std::int32_t y = std::max(T, 0); y < std::min(B, Mask.height()); ++y)
    for (std::int32_t x = std::max(L, 0); x < std::min(R, Mask.width()); ++x) Mask.scanLine(y)[x] = Value;
}
void FillRect(QImage& Picture, const T2DIntRect& R, TGraphicsColor Color, const T2DIntRect& Clip) {
  for (std::int32_t y = R.Top; y <= R.Bottom; ++y) TGUITools::DrawHLine(Picture, R.Left, R.Right, y, Color, Clip);
}
}  // namespace

// Draws one header: a raised shape when the tab is active or hovered, otherwise just the bottom
// line and, for a tab with a context, its coloured band; the caption comes last. Needs a valid
// rectangle, which the caller checks.
void TRibbonControl::DrawTab(std::int32_t Index) {
  const T2DIntRect& rect = FTabRects[static_cast<std::size_t>(Index)];
  if (!rect.IntersectsWith(FTabBarRect)) return;
  const TRibbonTabAppearance& ta = FAppearance.Tab;
  const TRibbonTab* tab = FTabs->Items(Index);
  const TRibbonContext* context = tab->Context();
  const TRibbonTab* active = ActiveTab();
  const TRibbonContext* activeContext = active ? active->Context() : nullptr;
  const TGraphicsColor H = FAppearance.Headercolor();
  // Serves as the brightening amount and, for the border of a hovered inactive tab, as the mixing
  // value; a solid style gets 0.
  const std::int32_t d = ta.GradientType != TBackgroundKind::BkSolid ? 50 : 0;
  const bool isActive = Index == FTabIndex, hovered = Index == FHoveredTab;
  const std::int32_t L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
  const std::int32_t r = ta.TabRadius() > 1 ? ScaleX(ta.TabRadius(), 96, FMetrics.PixelsPerInch) : ta.TabRadius();
  const T2DIntRect& clip = FTabBarRect;
  // The 0 is only a filler: C is read only where a context exists.
  const TGraphicsColor C = context ? context->Color() : 0;
  // Builds the outline as a mask, fills it with the gradient and then draws the border over its
  // edge. In a context the area behind is filled with the context's colour first, and the border
  // takes that colour too.
  auto shape = [&](TGraphicsColor From, TGraphicsColor To, TGraphicsColor Border) {
    if (context) {
      FillRect(FBuffer, {L, T, R, B - 1}, C, clip);
      Border = C;
    }
    QImage mask(FBuffer.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    // The sides stand r - 1 pixels inside the rectangle to leave room for the flares. With r = 4,
    // L = 10 and R = 89 the body covers columns 13 to 86 and the straight top edge 17 to 82; two
    // ellipses round the corners between them.
    FillBox(mask, L + r - 1, T + r, R - r + 2, B + 1, 255);
    FillBox(mask, L + 2 * r - 1, T, R - 2 * r + 2, T + r, 255);
    FillEllipse(mask, L + r - 1, T, L + 3 * r, T + 2 * r + 1, 255);
    FillEllipse(mask, R - 3 * r + 2, T, R - r + 3, T + 2 * r + 1, 255);
    QImage flare(FBuffer.size(), QImage::Format_Grayscale8);
    flare.fill(0);
    // The flares are a strip of the full width at the bottom, from which an ellipse is cut on
    // either side, so that the foot of the tab curves outwards into the frame line. They need a
    // mask of their own because the cut would otherwise bite into the body.
    FillBox(flare, L, B - r, R + 1, B + 1, 255);
    FillEllipse(flare, L - r, B - 2 * r + 1, L + r + 1, B + 2, 0);
    FillEllipse(flare, R - r + 1, B - 2 * r + 1, R + r + 2, B + 2, 0);
    // Only the tab's box (with its flares) holds anything.
    for (std::int32_t y = std::max(T, 0); y <= std::min(B + 1, mask.height() - 1); ++y)
      for (std::int32_t x = std::max(L - r, 0); x <= std::min(R + r + 1, mask.width() - 1); ++x) {
        // DrawRegion takes no clip rectangle, so pixels outside the tab bar have to leave the mask
        // here.
        if (!clip.Contains(x, y)) mask.scanLine(y)[x] = 0;
        else if (flare.constScanLine(y)[x]) mask.scanLine(y)[x] = 255;
      }
    TGUITools::DrawRegion(FBuffer, mask, rect, From, To, TBackgroundKind::BkVerticalGradient);
    // The gradient has covered the context's colour within the shape, so a band of 3 pixels at 96
    // per inch is laid over the top again.
    if (context) FillRect(FBuffer, {L, T, R, T + ScaleY(3, 96, FMetrics.PixelsPerInch) - 1}, C, clip);
    if (r > 0) {
      TGUITools::DrawSmoothCorner(FBuffer, {L, B - r + 1}, r, TCornerPosition::cpBottomRight, Border, clip);
      TGUITools::DrawSmoothCorner(FBuffer, {R - r + 1, B - r + 1}, r, TCornerPosition::cpBottomLeft, Border, clip);
      TGUITools::DrawSmoothCorner(FBuffer, {L + r - 1, T}, r, TCornerPosition::cpTopLeft, Border, clip);
      TGUITools::DrawSmoothCorner(FBuffer, {R - 2 * r + 2, T}, r, TCornerPosition::cpTopRight, Border, clip);
    }
    TGUITools::DrawVLine(FBuffer, L + r - 1, T + r, B - r + 1, Border, clip);
    TGUITools::DrawVLine(FBuffer, R - r + 1, T + r, B - r + 1, Border, clip);
    TGUITools::DrawHLine(FBuffer, L + 2 * r - 1, R - 2 * r + 2, T, Border, clip);
  };
  TGraphicsColor caption;
  if (isActive) {
    TGraphicsColor from = TColorTools::Brighten(ta.GradientFromColor, d);
    if (hovered) from = TColorTools::Brighten(from, d);
    TGraphicsColor to = ta.GradientFromColor;
    // The comma keeps both mixes under the one condition.
    if (context) from = TColorTools::MixColors(C, from, 70), to = TColorTools::MixColors(C, to, 70);
    shape(from, to, ta.BorderColor);
    const TGraphicsColor font = ta.TabHeaderFont.Color == clDefault ? clMenuText : ta.TabHeaderFont.Color;
    caption = context ? TColorTools::MixColors(C, font, 60) : font;
  } else {
    if (hovered) {
      TGraphicsColor from, to;
      if (d != 0) {
        from = TColorTools::MixColors(H, TColorTools::Brighten(ta.GradientFromColor, d), 50);
        to = TColorTools::MixColors(H, ta.GradientFromColor, 50);
      } else {
        // Equal ends make the vertical gradient a flat fill.
        from = to = TColorTools::Brighten(H, 25);
      }
      if (context) from = TColorTools::MixColors(C, from, 70), to = TColorTools::MixColors(C, to, 70);
      shape(from, to, TColorTools::MixColors(H, ta.BorderColor, d));
    }
    // The line continues the top edge of the body, so the active tab's context decides its colour
    // first, as it does for the frame in ValidateBuffer. Only then does this tab's own context
    // count.
    const TGraphicsColor line = activeContext ? activeContext->Color() : context ? C : ta.BorderColor;
    TGUITools::DrawHLine(FBuffer, L, R, B, line, clip);
    if (!hovered && context) {
      // The upper 5 pixels at 96 per inch take the full context colour and the rest a mix with the
      // header colour. Both stop at B - 1 so that the line drawn above in row B survives.
      const std::int32_t band = ScaleY(5, 96, FMetrics.PixelsPerInch);
      FillRect(FBuffer, {L, T, R, std::min(T + band - 1, B - 1)}, C, clip);
      if (T + band <= B - 1) FillRect(FBuffer, {L, T + band, R, B - 1}, TColorTools::MixColors(C, H, 60), clip);
    }
    caption = context ? TColorTools::MixColors(C, ta.InactiveTabHeaderFontColor, 80) : ta.InactiveTabHeaderFontColor;
  }
  // Without a measurer the tabs keep their shapes but show no captions.
  if (!FMeasurer) return;
  const TTextFont font = RibbonTextFont(ta.TabHeaderFont, FMetrics.PixelsPerInch);
  const std::u16string text = tab->Caption().toStdU16String();
  const TTextExtent e = FMeasurer->Extent(text, font);
  // The height of a fixed sample, not of the caption, sets the vertical place, so that all headers
  // line up whatever letters they hold.
  const std::int32_t th = FMeasurer->Extent(u"Wy", font).Height;
  // Centres the text: 60 pixels in a tab from 10 to 89 start at 10 + (80 - 60) / 2 = 20.
  TGUITools::DrawText(FBuffer, L + (R - L + 1 - e.Width) / 2, T + (B - T + 1 - th) / 2, text, caption, clip, font,
                      *FMeasurer);
}

void TRibbonControl::DrawFocus() {
  T2DIntRect r;
  if (FFocusKind == TRibbonFocusKind::Tab && FTabIndex >= 0 && FTabIndex < (std::int32_t)FTabRects.size()) {
    r = FTabRects[static_cast<std::size_t>(FTabIndex)];
    // The tab has no header to frame, for instance while the strip is hidden; the focus itself
    // stays.
    if (r.Left < 0) return;
    const std::int32_t in = std::max(2, ScaleX(3, 96, FMetrics.PixelsPerInch));
    // The frame keeps inside the header's outline, about 3 pixels at 96 per inch and never less
    // than 2.
    r = {r.Left + in + 1, r.Top + in, r.Right - in - 1, r.Bottom - in + 1};
  } else if (FFocusKind == TRibbonFocusKind::Item && FFocusItem) {
    r = FFocusItem->ItemRect();
  } else {
    return;
  }
  // Two rings of one device pixel each (two of them at 2x): the outer in
  // the active frame colour, the inner in the caption colour, so the frame
  // reads against idle, hot and pressed faces alike.
  const std::int32_t w = std::max(1, FMetrics.PixelsPerInch / 96);
  const TGraphicsColor outer = FAppearance.Element.ActiveFrameColor;
  const TGraphicsColor inner = FAppearance.Element.IdleCaptionColor;
  const T2DIntRect clip{0, 0, FWidth - 1, Height() - 1};
  for (std::int32_t k = 0; k < 2 * w; ++k) {
    const TGraphicsColor c = k < w ? outer : inner;
    TGUITools::DrawHLine(FBuffer, r.Left + k, r.Right - k, r.Top + k, c, clip);
    TGUITools::DrawHLine(FBuffer, r.Left + k, r.Right - k, r.Bottom - k, c, clip);
    TGUITools::DrawVLine(FBuffer, r.Left + k, r.Top + k, r.Bottom - k, c, clip);
    TGUITools::DrawVLine(FBuffer, r.Right - k, r.Top + k, r.Bottom - k, c, clip);
  }
}

// Draws from back to front: header background, body with its frame, tab headers, the active tab's
// contents, then the focus frame, which has to be last so that nothing covers it.
void TRibbonControl::ValidateBuffer() {
  if (Updating() || FBufferValid) return;
  if (!FMetricsValid) ValidateMetrics();
  ++FBufferCount;
  const TRibbonMetrics& m = FMetrics;
  const std::int32_t W = FBuffer.width(), Hh = FBuffer.height();
  if (FShowTabs) FBuffer.fill(ToQColor(FAppearance.Headercolor()));
  const TRibbonTab* active = ActiveTab();
  const TGraphicsColor body =
      active && active->Context() ? active->Context()->Color() : FAppearance.Tab.BorderColor;
  const std::int32_t y0 = FShowTabs ? m.TabStripHeight : 0;
  const std::int32_t rr = m.RibbonRounding;
  TGUITools::DrawRoundRect(FBuffer, {0, y0, W - 1, Hh - 1}, rr, FAppearance.Tab.GradientFromColor,
                           FAppearance.Tab.GradientToColor, FAppearance.Tab.GradientType, true, true, true, true);
  TGUITools::DrawSmoothCorner(FBuffer, {0, y0}, rr, TCornerPosition::cpTopLeft, body);
  TGUITools::DrawSmoothCorner(FBuffer, {W - rr, y0}, rr, TCornerPosition::cpTopRight, body);
  TGUITools::DrawSmoothCorner(FBuffer, {0, Hh - rr}, rr, TCornerPosition::cpBottomLeft, body);
  TGUITools::DrawSmoothCorner(FBuffer, {W - rr, Hh - rr}, rr, TCornerPosition::cpBottomRight, body);
  TGUITools::DrawVLine(FBuffer, 0, y0 + rr, Hh - rr, body);
  TGUITools::DrawVLine(FBuffer, W - 1, y0 + rr, Hh - rr, body);
  TGUITools::DrawHLine(FBuffer, rr, W - rr, Hh - 1, body);
  // The body's top line is drawn only to the right of the last tab, since the headers handle their
  // own stretch of it; a line across the full width would close off the active tab from its
  // contents. The rectangles run from left to right, so the last one placed is the rightmost.
  std::int32_t lastRight = -1;
  for (const T2DIntRect& t : FTabRects)
    if (t.Left >= 0) lastRight = t.Right;
  if (lastRight < 0)
    TGUITools::DrawHLine(FBuffer, rr, W - rr, y0, body);
  else if (lastRight < W - rr - 1)
    TGUITools::DrawHLine(FBuffer, lastRight + 1, W - rr, y0, body);
  if (FShowTabs)
    for (std::int32_t i = 0; i < FTabs->Count(); ++i)
      if (FTabRects[static_cast<std::size_t>(i)].Left >= 0) DrawTab(i);
  if (active) active->Draw(FBuffer, FTabContentsRect);
  DrawFocus();
  FBufferValid = true;
}

// Returns the live buffer, not a copy, and the next drawing changes it. During an update it is the
// last picture, which may be out of date.
const QImage& TRibbonControl::Paint() {
  if (!Updating()) {
    ValidateMetrics();
    ValidateBuffer();
  }
  return FBuffer;
}

// Works on the rectangles of the last layout, so callers validate the metrics first. The frame and
// the gaps around strip and contents count as maRibbon, where no part receives the mouse.
TRibbonMouseArea TRibbonControl::AreaAt(std::int32_t X, std::int32_t Y) const {
  if (FShowTabs && FTabBarRect.Contains(X, Y)) return TRibbonMouseArea::maTabBar;
  if (FTabContentsRect.Contains(X, Y)) return TRibbonMouseArea::maTabContents;
  if (X >= 0 && X < FWidth && Y >= 0 && Y < Height()) return TRibbonMouseArea::maRibbon;
  return TRibbonMouseArea::maNone;
}

std::int32_t TRibbonControl::TabAt(std::int32_t X, std::int32_t Y) const {
  for (std::int32_t i = static_cast<std::int32_t>(FTabRects.size()) - 1; i >= 0; --i) {
    const T2DIntRect& t = FTabRects[static_cast<std::size_t>(i)];
    T2DIntRect in;
    // Only the part of a tab within the strip can be hit; what runs past its right end is cut off
    // in drawing as well.
    if (t.Left >= 0 && t.Intersection(FTabBarRect, in) && in.Contains(X, Y)) return i;
  }
  return -1;
}

void TRibbonControl::TabMouseDown(TRibbonMouseButton Button, std::int32_t X, std::int32_t Y) {
  if (Button != TRibbonMouseButton::mbLeft) return;
  const std::int32_t i = TabAt(X, Y);
  // A press on the active tab or beside the tabs does nothing, not even an event. TabAt finds only
  // tabs with a rectangle, so unlike SetTabIndex this needs no ValidIndex.
  if (i < 0 || i == FTabIndex) return;
  if (!DoTabChanging(FTabIndex, i)) return;
  SetFocus(FFocusKind == TRibbonFocusKind::None ? TRibbonFocusKind::None : TRibbonFocusKind::Tab, nullptr);
  FTabIndex = i;
  InvalidateAll();
  Repaint();
  if (OnTabChanged) OnTabChanged(this);
}

void TRibbonControl::TabMouseMove(std::int32_t X, std::int32_t Y) {
  const std::int32_t i = TabAt(X, Y);
  if (i == FHoveredTab) return;
  FHoveredTab = i;
  FBufferValid = false;
  Repaint();
}

void TRibbonControl::TabMouseLeave() {
  if (FHoveredTab == -1) return;
  FHoveredTab = -1;
  FBufferValid = false;
  Repaint();
}

void TRibbonControl::LeaveArea(TRibbonMouseArea Area) {
  if (Area == TRibbonMouseArea::maTabBar)
    TabMouseLeave();
  else if (Area == TRibbonMouseArea::maTabContents)
    if (TRibbonTab* t = ActiveTab()) t->MouseLeave();
}

void TRibbonControl::MoveInArea(TRibbonMouseArea Area, std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  if (Area == TRibbonMouseArea::maTabBar)
    TabMouseMove(X, Y);
  else if (Area == TRibbonMouseArea::maTabContents)
    if (TRibbonTab* t = ActiveTab()) t->MouseMove(Shift, X, Y);
}

// The first button pressed captures the area under the pointer; further buttons go to the same
// area until MouseUp sees all of them released.
void TRibbonControl::MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  if (Updating()) return;
  ValidateMetrics();
  if (FCapturedArea == TRibbonMouseArea::maNone) {
    // A press without a move before it (a click at a new place) finds what
    // is under it first.
    MouseMove(Shift & ~(Button == TRibbonMouseButton::mbLeft    ? ssRibbonLeft
                        : Button == TRibbonMouseButton::mbRight ? ssRibbonRight
                                                                : ssRibbonMiddle),
              X, Y);
    FCapturedArea = FHoveredArea;
  }
  if (FCapturedArea == TRibbonMouseArea::maTabBar)
    TabMouseDown(Button, X, Y);
  else if (FCapturedArea == TRibbonMouseArea::maTabContents && FTabIndex != -1)
    if (TRibbonTab* t = ActiveTab()) t->MouseDown(Button, Shift, X, Y);
}

void TRibbonControl::MouseMove(std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  // Comes before the update check, so a hint goes away even during an update. A move of 5 pixels
  // on either axis keeps it, 6 cancels it.
  if (FHintShown && (std::abs(X - FHintOrigin.X) > 5 || std::abs(Y - FHintOrigin.Y) > 5)) {
    FHintShown = false;
    if (OnCancelHint) OnCancelHint();
  }
  if (Updating()) return;
  ValidateMetrics();
  const TRibbonMouseArea area = AreaAt(X, Y);
  // A captured area gets the moves even when the pointer is outside it, and no other area reacts
  // meanwhile.
  if (FCapturedArea == TRibbonMouseArea::maTabBar) {
    TabMouseMove(X, Y);
  } else if (FCapturedArea == TRibbonMouseArea::maTabContents) {
    if (TRibbonTab* t = ActiveTab()) t->MouseMove(Shift, X, Y);
  } else if (FCapturedArea == TRibbonMouseArea::maNone) {
    if (area != FHoveredArea) LeaveArea(FHoveredArea);
    MoveInArea(area, Shift, X, Y);
  }
  // Kept up to date during a capture too, since MouseUp compares it with the captured area.
  FHoveredArea = area;
}

void TRibbonControl::MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  if (Updating()) return;
  // The release may run a command that deletes the ribbon's window.
  const QPointer<TRibbonControl> alive = this;
  // Shift holds the buttons still down after this release, so with two pressed the capture lasts
  // until the second one goes up.
  const bool released = (Shift & (ssRibbonLeft | ssRibbonRight | ssRibbonMiddle)) == 0;
  if (FCapturedArea == TRibbonMouseArea::maTabBar) {
    if (released) FCapturedArea = TRibbonMouseArea::maNone;
    if (TRibbonTab* t = ActiveTab()) t->DoClick();
  } else if (FCapturedArea == TRibbonMouseArea::maTabContents) {
    // The capture ends before the handler runs, because nothing here may be touched afterwards if
    // the handler deletes the ribbon.
    if (released) FCapturedArea = TRibbonMouseArea::maNone;
    if (TRibbonTab* t = ActiveTab()) t->MouseUp(Button, Shift, X, Y);
  } else if (released && FCapturedArea != FHoveredArea) {
    MoveInArea(FHoveredArea, Shift, X, Y);
  }
  if (!alive) return;
  if (released) FCapturedArea = TRibbonMouseArea::maNone;
  // Replays the position without the capture, so that whatever now lies under the pointer becomes
  // hovered at once.
  MouseMove(Shift, X, Y);
}

// Drops hover and capture without waiting for a release. The captured area can differ from the
// hovered one, so the active tab and the strip are both told to leave in any case.
void TRibbonControl::ResetMouseState() {
  if (FCapturedArea == TRibbonMouseArea::maNone) LeaveArea(FHoveredArea);
  FHoveredArea = FCapturedArea = TRibbonMouseArea::maNone;
  if (TRibbonTab* t = ActiveTab()) t->MouseLeave();
  TabMouseLeave();
}

bool TRibbonControl::HintAt(std::int32_t X, std::int32_t Y, THintRectData& Data) {
  if (FTabIndex == -1 || Updating()) return false;
  ValidateMetrics();
  TRibbonTab* tab = ActiveTab();
  if (!tab) return false;
  // A button supplies its own hint data. A pane answers only over its caption, and only with a
  // caption or hint text to show.
  TRibbonComponent* c = tab->ItemAt({X, Y});
  bool found = false;
  if (auto* button = dynamic_cast<TRibbonBaseButton*>(c)) {
    found = button->GetHintData(Data);
  } else if (auto* pane = dynamic_cast<TRibbonPane*>(c)) {
    if (pane->GetCaptionRect().Contains(X, Y) && (!pane->Caption().isEmpty() || !pane->Hint().isEmpty())) {
      Data = {pane->Caption().toStdU16String(), pane->Hint().toStdU16String(), -1,
              static_cast<std::uint16_t>(pane->HelpContext())};
      found = true;
    }
  }
  if (found) {
    FHintShown = true;
    // MouseMove measures the distance from here to cancel the hint.
    FHintOrigin = {X, Y};
  }
  return found;
}

void TRibbonControl::SetFocus(TRibbonFocusKind Kind, TRibbonBaseItem* Item) {
  // The callback runs only on a real change, so callers may set the focus again freely.
  if (Kind == FFocusKind && Item == FFocusItem) return;
  FFocusKind = Kind;
  FFocusItem = Item;
  FBufferValid = false;
  Repaint();
  if (OnFocusChanged) OnFocusChanged();
}

void TRibbonControl::EnterKeyboard() {
  // With no tab shown the index stays -1, and the next line then leaves the focus at None.
  if (FTabIndex == -1) SetTabIndex(0);
  SetFocus(FTabIndex == -1 ? TRibbonFocusKind::None : TRibbonFocusKind::Tab, nullptr);
}

void TRibbonControl::LeaveKeyboard() { SetFocus(TRibbonFocusKind::None, nullptr); }

// Lists the items the keyboard can reach, pane by pane from the left. The layout has to be valid,
// as both the sorting and the visibility test use rectangles.
std::vector<TRibbonBaseItem*> TRibbonControl::FocusOrder() {
  std::vector<TRibbonBaseItem*> result;
  ValidateMetrics();
  TRibbonTab* tab = ActiveTab();
  if (!tab) return result;
  std::vector<TRibbonPane*> panes;
  for (std::int32_t i = 0; i < tab->Panes().Count(); ++i)
    if (tab->Panes().Items(i)->GetVisible()) panes.push_back(tab->Panes().Items(i));
  // The order on screen can differ from the order in the collection, so the left edge decides;
  // panes with equal edges keep their collection order.
  std::stable_sort(panes.begin(), panes.end(),
                   [](const TRibbonPane* a, const TRibbonPane* b) { return a->Rect().Left < b->Rect().Left; });
  for (TRibbonPane* p : panes)
    for (std::int32_t i = 0; i < p->Items().Count(); ++i) {
      TRibbonBaseItem* it = p->Items().Items(i);
      // Items beyond the right edge cannot be seen; their commands stay in the menus.
      if (it->Visible() && it->Enabled() && !it->IsSpacer() && it->ItemRect().Right <= FTabContentsRect.Right)
        result.push_back(it);
    }
  return result;
}

void TRibbonControl::PressItem(TRibbonBaseItem* Item, bool Dropdown) {
  auto* button = dynamic_cast<TRibbonBaseButton*>(Item);
  if (!button || !button->Enabled()) return;
  auto* pane = dynamic_cast<TRibbonPane*>(button->GetParentComponent());
  if (!pane) return;
  ValidateMetrics();
  const T2DIntRect r = Dropdown ? button->DropdownRect() : button->ButtonRect();
  // An item without a place in the layout has nothing to press.
  if (r.Width() <= 2) return;
  const T2DIntCoord p = button->PressPoint(Dropdown);
  // The press takes the item's own road, so toggles, groups and drop-downs
  // behave as under the mouse; the command it runs may delete the ribbon.
  const QPointer<TRibbonPane> alive = pane;
  // The events go straight to the pane, so the ribbon's own hovered and captured areas stay as the
  // real mouse left them.
  pane->MouseMove(0, p.X, p.Y);
  pane->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, p.X, p.Y);
  if (alive) pane->MouseUp(TRibbonMouseButton::mbLeft, 0, p.X, p.Y);
  // Without this the item would stay hovered although no pointer is there.
  if (alive) pane->MouseLeave();
}

// True only when the focused button accepts the text; otherwise the caller still has it to deal
// with.
bool TRibbonControl::TypeText(const QString& Text) {
  if (FFocusKind != TRibbonFocusKind::Item || Text.isEmpty()) return false;
  auto* button = dynamic_cast<TRibbonBaseButton*>(FFocusItem.data());
  return button && button->StartTyping(Text);
}

// Does not wrap, and returns From when no shown tab follows. From may lie just outside the list:
// End starts at Count with step -1, so four tabs are tried from 3 down. The caller checks the
// range because From can come back.
std::int32_t TRibbonControl::NextShownTab(std::int32_t From, std::int32_t Step) const {
  for (std::int32_t i = From + Step; i >= 0 && i < FTabs->Count(); i += Step)
    if (TabShown(i)) return i;
  return From;
}

// Ignored means the ribbon has no keyboard focus, and Leave means the host should take the
// keyboard back. While the ribbon has the focus, keys without a meaning here are still Handled, so
// they do not reach the window behind.
TRibbonKeyResult TRibbonControl::KeyPress(TRibbonKey Key) {
  if (FFocusKind == TRibbonFocusKind::None) return TRibbonKeyResult::Ignored;
  if (Key == TRibbonKey::Escape) {
    if (TRibbonTab* t = ActiveTab()) t->ClosePopups(nullptr);
    LeaveKeyboard();
    return TRibbonKeyResult::Leave;
  }
  // Collected anew for each key, since items may have been hidden, disabled or moved since the
  // last one.
  std::vector<TRibbonBaseItem*> order = FocusOrder();
  if (FFocusKind == TRibbonFocusKind::Tab) {
    switch (Key) {
      case TRibbonKey::Left:
      case TRibbonKey::Right: {
        const std::int32_t i = NextShownTab(FTabIndex, Key == TRibbonKey::Left ? -1 : 1);
        if (i != FTabIndex) SetTabIndex(i);
        SetFocus(TRibbonFocusKind::Tab, nullptr);
        return TRibbonKeyResult::Handled;
      }
      case TRibbonKey::Home:
      case TRibbonKey::End: {
        const std::int32_t i = Key == TRibbonKey::Home ? NextShownTab(-1, 1) : NextShownTab(FTabs->Count(), -1);
        if (i >= 0 && i < FTabs->Count() && i != FTabIndex) SetTabIndex(i);
        return TRibbonKeyResult::Handled;
      }
      case TRibbonKey::Down:
      case TRibbonKey::Tab:
        if (!order.empty()) SetFocus(TRibbonFocusKind::Item, order.front());
        return TRibbonKeyResult::Handled;
      case TRibbonKey::BackTab:
        if (!order.empty()) SetFocus(TRibbonFocusKind::Item, order.back());
        return TRibbonKeyResult::Handled;
      default:
        return TRibbonKeyResult::Handled;
    }
  }
  // An item has the focus.
  const auto at = std::find(order.begin(), order.end(), FFocusItem.data());
  // The focused item was deleted, hidden or disabled, or no longer fits, so the key only brings
  // the focus back to the tab header.
  if (at == order.end()) {
    SetFocus(TRibbonFocusKind::Tab, nullptr);
    return TRibbonKeyResult::Handled;
  }
  const std::ptrdiff_t i = at - order.begin();
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(order.size());
  switch (Key) {
    case TRibbonKey::Down:
    case TRibbonKey::Right:
    case TRibbonKey::Tab:
      // At the last item Tab goes round to the tab header, while Right and Down stay where they
      // are. Backwards, both keys lead from the first item to the header.
      if (i + 1 < n)
        SetFocus(TRibbonFocusKind::Item, order[static_cast<std::size_t>(i + 1)]);
      else if (Key == TRibbonKey::Tab)
        SetFocus(TRibbonFocusKind::Tab, nullptr);
      return TRibbonKeyResult::Handled;
    case TRibbonKey::Left:
    case TRibbonKey::BackTab:
      if (i > 0)
        SetFocus(TRibbonFocusKind::Item, order[static_cast<std::size_t>(i - 1)]);
      else
        SetFocus(TRibbonFocusKind::Tab, nullptr);
      return TRibbonKeyResult::Handled;
    case TRibbonKey::Up:
      SetFocus(TRibbonFocusKind::Tab, nullptr);
      return TRibbonKeyResult::Handled;
    case TRibbonKey::Home:
      SetFocus(TRibbonFocusKind::Item, order.front());
      return TRibbonKeyResult::Handled;
    case TRibbonKey::End:
      SetFocus(TRibbonFocusKind::Item, order.back());
      return TRibbonKeyResult::Handled;
    case TRibbonKey::Enter:
    case TRibbonKey::Space: {
      // The command may take the focus elsewhere (a new window): the ribbon
      // then gives the keyboard back.
      const QPointer<TRibbonControl> alive = this;
      PressItem(FFocusItem, false);
      return alive ? TRibbonKeyResult::Handled : TRibbonKeyResult::Leave;
    }
    case TRibbonKey::AltDown: {
      auto* b = dynamic_cast<TRibbonBaseButton*>(FFocusItem.data());
      // Plain buttons and toggles have nothing to open. A BkButtonDropdown is pressed on its
      // drop-down part, since its main part is a separate target; the other kinds are pressed on
      // the button itself.
      if (b && b->ButtonKind() != TRibbonButtonKind::BkButton && b->ButtonKind() != TRibbonButtonKind::BkToggle)
        PressItem(b, b->ButtonKind() == TRibbonButtonKind::BkButtonDropdown);
      return TRibbonKeyResult::Handled;
    }
    default:
      return TRibbonKeyResult::Handled;
  }
}

// F10 acts on the press, Alt only on its release, as it may still begin a shortcut. With Alt+F the
// F clears FAltAlone, so letting go of Alt does nothing.
bool TRibbonKeyTrigger::Press(TKey Key, bool Modifiers) {
  FAltAlone = Key == TKey::Alt;
  return Key == TKey::F10 && !Modifiers;
}

bool TRibbonKeyTrigger::Release(TKey Key, bool MenuBarHidden) {
  const bool alone = FAltAlone && Key == TKey::Alt;
  // Cleared on any release, so one press of Alt counts at most once.
  FAltAlone = false;
  // While the menu bar shows, Alt alone is left to it.
  return alone && MenuBarHidden;
}
