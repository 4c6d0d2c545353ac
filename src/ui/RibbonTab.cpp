/*
 * Lays the panes of a ribbon tab side by side, shrinks or grows them to the ribbon's width, paints
 * them and passes the mouse on to them. SetRect drives the layout: PaneOrder says which pane gives
 * way first, and PlacePanes measures and positions after each step. Dispatch, appearance and
 * images are handed down from the tab collection to the tabs and on to their panes, while change
 * notices go out through the dispatch. MouseMove records what is hovered, MouseDown turns that
 * into a capture and MouseUp ends it. Contexts show or hide their tabs together.
 */
#include "ui/RibbonTab.h"

#include <QVariant>

#include <algorithm>

#include "platform/HelpService.h"
#include "ui/GUITools.h"
#include "ui/RibbonControl.h"

TRibbonTab::TRibbonTab(QObject* Owner) : TRibbonComponent(Owner), FPanes(std::make_unique<TRibbonPanes>(this)) {
  FPanes->SetDispatch(FDispatch);
  FPanes->SetAppearance(FAppearance);
  setProperty("HelpContext", 0);
}

TRibbonTab::~TRibbonTab() {
  // The panes stay with the window that owns them; they only lose their tab.
  FPanes->SetDispatch(nullptr);
}

void TRibbonTab::SetCaption(const QString& Value) {
  FCaption = Value;
  if (FDispatch) FDispatch->NotifyMetricsChanged();
}

void TRibbonTab::SetContext(TRibbonContext* Value) {
  if (FContext == Value) return;
  FContext = Value;
}

void TRibbonTab::SetHelpContext(std::int32_t Value) {
  FHelpContext = Value;
  // Buttons and panes ask their tab's help topic through this property.
  setProperty("HelpContext", Value);
}

// The context is asked at each call and FVisible stays untouched, so a tab hidden by its own flag
// remains hidden when its context is shown again.
bool TRibbonTab::GetVisible() const { return FVisible && (!FContext || FContext->Visible()); }

void TRibbonTab::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FDispatch) FDispatch->NotifyItemsChanged();
}

void TRibbonTab::SetDispatch(TRibbonBaseToolbarDispatch* Value) {
  FDispatch = Value;
  FPanes->SetDispatch(Value);
}

void TRibbonTab::SetAppearance(TRibbonAppearance* Value) {
  FAppearance = Value;
  // The panes get the new appearance before the notice goes out, so a layout started by it already
  // measures with the new one.
  FPanes->SetAppearance(Value);
  if (FDispatch) FDispatch->NotifyMetricsChanged();
}

void TRibbonTab::SetImages(TRibbonImageList* Value) {
  FImages = Value;
  FPanes->SetImages(Value);
}

// Null while the tab is in no collection or the collection's root is not a ribbon; callers have to
// test for it.
TRibbonControl* TRibbonTab::Ribbon() const {
  return Collection() ? dynamic_cast<TRibbonControl*>(Collection()->RootComponent()) : nullptr;
}

// The list is built from the panes visible at that moment and reused as long as it is not empty,
// which is why SetRect asks each pane again whether it is visible. Lower priority values come
// first.
const std::vector<TRibbonPane*>& TRibbonTab::PaneOrder() {
  if (!FPaneOrder.empty()) return FPaneOrder;
  for (std::int32_t i = 0; i < FPanes->Count(); ++i)
    if (FPanes->Items(i)->GetVisible()) FPaneOrder.push_back(FPanes->Items(i));
  // The exchange sort of the stored form: panes of equal priority may change
  // their relative order, as they always did.
  for (std::size_t j = 0; j < FPaneOrder.size(); ++j)
    for (std::size_t k = j + 1; k < FPaneOrder.size(); ++k)
      if (FPaneOrder[k]->Priority() < FPaneOrder[j]->Priority()) std::swap(FPaneOrder[j], FPaneOrder[k]);
  return FPaneOrder;
}

std::int32_t TRibbonTab::PlacePanes(const T2DIntRect& R) {
  const TRibbonMetrics m = TRibbonMetrics::Make(96, FDispatch ? FDispatch->GetPixelsPerInch() : 96);
  std::int32_t x = R.Left;
  for (std::int32_t i = 0; i < FPanes->Count(); ++i) {
    TRibbonPane* p = FPanes->Items(i);
    if (!p->GetVisible()) {
      // A hidden pane must not keep its old place, so its rectangle is moved off the ribbon.
      p->SetRect({-1, -1, -1, -1});
      continue;
    }
    // GetWidth returns -1 when the pane cannot be measured; the lower limit of 1 keeps the
    // rectangle from turning inside out.
    const std::int32_t w = std::max(p->GetWidth(), 1);
    p->SetRect({x, R.Top, x + w - 1, R.Bottom});
    x += w + m.PaneSpacing;
  }
  // The spacing after the last pane counts too: panes of 100 and 80 with a spacing of 3 use 186,
  // although the last one ends at offset 182.
  FUsedWidth = x - R.Left;
  return FUsedWidth;
}

void TRibbonTab::SetRect(const T2DIntRect& Rect) {
  T2DIntRect R = Rect;
  TRibbonControl* ribbon = Ribbon();
  const TRibbonMetrics m = TRibbonMetrics::Make(96, FDispatch ? FDispatch->GetPixelsPerInch() : 96);
  // The help button takes its room from the right end before the panes are placed. At 96 pixels
  // per inch it takes 16 + 4 = 20 pixels.
  if (ribbon && ribbon->HelpButton() && THelpService::HasHelp()) {
    const std::int32_t s = ScaleX(16, 96, m.PixelsPerInch) + 4;
    const std::int32_t t = ribbon->ShowTabs() ? m.TabStripHeight + 2 : 2;
    FHelpButtonRect = {R.Right - s, t, R.Right, t + s};
    R.Right -= s;
  } else {
    FHelpButtonRect = {};
  }
  FPanesRect = R;
  const std::vector<TRibbonPane*>& order = PaneOrder();
  if (order.empty()) return;
  std::int32_t used = PlacePanes(R);
  const std::int32_t width = R.Right - R.Left + 1;
  if (used > width) {
    // Shrinking starts at the end of the order, so panes with the highest priority value give way
    // first, and one pane is shrunk as far as it goes before the next is touched. Each step
    // changes widths, so the panes are placed again to get the new total. Item states persist
    // between calls: this continues from the last layout, not from full size.
    for (auto it = order.rbegin(); it != order.rend() && used >= width; ++it) {
      TRibbonPane* p = *it;
      if (!p->GetVisible()) continue;
      while (used >= width && p->CanShrink()) {
        TRibbonBaseItem* item = nullptr;
        TRibbonItemState previous{};
        p->Shrink(item, previous);
        used = PlacePanes(R);
      }
    }
  }
  if (used > R.Right - R.Left + 1) {
    // The panes are wider than the ribbon at their smallest: the help
    // button gives its room up and the panes overflow at the right.
    R.Right += FHelpButtonRect.Right - FHelpButtonRect.Left + 1;
    FPanesRect = R;
    FHelpButtonRect = {};
  }
  const std::int32_t w2 = R.Right - R.Left + 1;
  if (used < w2 - 2) {
    bool stop = false;
    // Growing runs the other way, lowest priority value first. There is no telling beforehand
    // whether a step fits, so it is tried and measured. With 500 pixels, a step from 480 to 510 is
    // taken back by restoring the item's previous state, the panes are placed once more, and
    // growing ends for all panes, even if a smaller step elsewhere would fit.
    for (TRibbonPane* p : order) {
      if (stop) break;
      if (!p->GetVisible()) continue;
      while (p->CanGrow()) {
        TRibbonBaseItem* item = nullptr;
        TRibbonItemState previous{};
        p->Grow(item, previous);
        used = PlacePanes(R);
        if (used > w2) {
          if (item) item->SetStateDirect(previous);
          used = PlacePanes(R);
          stop = true;
          break;
        }
      }
    }
  }
}

void TRibbonTab::Draw(QImage& Bitmap, const T2DIntRect& ClipRect) const {
  bool any = false;
  const TRibbonMetrics m = TRibbonMetrics::Make(96, FDispatch ? FDispatch->GetPixelsPerInch() : 96);
  for (std::int32_t i = 0; i < FPanes->Count(); ++i) {
    const TRibbonPane* p = FPanes->Items(i);
    if (!p->GetVisible()) continue;
    any = true;
    // The divider styles draw their line in the spacing right of the pane:
    // clipped to the pane's own rectangle it would never show.
    T2DIntRect reach = p->Rect(), clip;
    reach.Right += m.PaneSpacing;
    if (reach.Intersection(ClipRect, clip)) p->Draw(Bitmap, clip);
  }
  // The help button is painted only beside at least one visible pane.
  if (!any || !HasHelpButton()) return;
  const T2DIntRect& hb = FHelpButtonRect;
  const TRibbonControl* ribbon = Ribbon();
  const QImage* picture = ribbon ? ribbon->HelpPicture() : nullptr;
  // Two pixels stay free on either side of the picture. Without a usable picture a plain frame
  // marks the button.
  const std::int32_t side = hb.Width() - 4;
  if (picture && !picture->isNull() && side > 0) {
    TGUITools::DrawBitmap(Bitmap, picture->convertToFormat(QImage::Format_ARGB32), {hb.Left + 2, hb.Top + 2},
                          ClipRect, side, true, false);
  } else {
    TGUITools::DrawSmoothFrame(Bitmap, hb, 5, 0x000000FF, ClipRect);
  }
}

// The result is an index into FPanes, not into the priority order; -1 means no visible pane there.
std::int32_t TRibbonTab::PaneIndexAt(std::int32_t X, std::int32_t Y) const {
  for (std::int32_t i = FPanes->Count() - 1; i >= 0; --i) {
    const TRibbonPane* p = FPanes->Items(i);
    if (p->GetVisible() && p->Rect().Contains(X, Y)) return i;
  }
  return -1;
}

// Hovered and captured indexes are stored between events and the panes can change meanwhile, so an
// index out of range gives null and the event is dropped.
TRibbonPane* TRibbonTab::PaneOf(std::int32_t Index) const {
  return Index >= 0 && Index < FPanes->Count() ? FPanes->Items(Index) : nullptr;
}

TRibbonComponent* TRibbonTab::ItemAt(const T2DIntCoord& Point) {
  for (std::int32_t i = 0; i < FPanes->Count(); ++i) {
    TRibbonPane* p = FPanes->Items(i);
    if (p->GetVisible() && p->Rect().Contains(Point)) return p->ItemAt(Point);
  }
  return nullptr;
}

void TRibbonTab::ClosePopups(TRibbonComponent* Except) {
  for (std::int32_t i = 0; i < FPanes->Count(); ++i) FPanes->Items(i)->ClosePopups(Except);
}

std::int32_t TRibbonTab::RibbonHelpContext() const {
  const TRibbonControl* r = Ribbon();
  // The tab's own topic wins; only a tab with 0 falls back to the ribbon's, and only if that is
  // positive.
  if (FHelpContext == 0 && r && r->HelpContext() > 0) return r->HelpContext();
  return FHelpContext;
}

void TRibbonTab::MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  if (HasHelpButton() && FHelpButtonRect.Contains(X, Y)) {
    ShowHelpContext(RibbonHelpContext());
    return;
  }
  // Kind 2 is a pane, 1 the tab's own area and 0 nothing. While a pane holds the capture, further
  // buttons go to it wherever the pointer is.
  if (FCaptured.Kind == 2 && FCaptured.Index != -1) {
    if (TRibbonPane* p = PaneOf(FCaptured.Index)) p->MouseDown(Button, Shift, X, Y);
    return;
  }
  if (FCaptured.Kind == 1) return;
  // The press goes to what the last MouseMove found, not to what lies at X, Y, so a move has to
  // come before it.
  if (FHovered.Kind == 2 && FHovered.Index != -1) {
    FCaptured = FHovered;
    if (TRibbonPane* p = PaneOf(FCaptured.Index)) p->MouseDown(Button, Shift, X, Y);
  } else if (FHovered.Kind == 1 || FHovered.Kind == 2) {
    FCaptured = {1, -1};
  }
}

void TRibbonTab::MouseMove(std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  TElement now;
  const std::int32_t i = PaneIndexAt(X, Y);
  if (i >= 0)
    now = {2, i};
  else if (FPanesRect.Contains(X, Y))
    now = {1, -1};
  // Crossing onto another pane ends the capture: with pane 0 captured and the pointer over pane 1,
  // pane 0 is told the mouse left and pane 1 gets the move below. Over the tab's own area or
  // outside, the captured pane keeps receiving moves.
  if (FCaptured.Kind == 2 && FCaptured.Index != -1 && now.Index != FCaptured.Index && now.Kind == 2) {
    if (TRibbonPane* p = PaneOf(FCaptured.Index)) p->MouseLeave();
    FCaptured = {};
  }
  if (FCaptured.Kind == 2 && FCaptured.Index != -1) {
    if (TRibbonPane* p = PaneOf(FCaptured.Index)) p->MouseMove(Shift, X, Y);
  } else if (FCaptured.Kind == 1) {
    // The tab's own area holds the press: nothing to route.
  } else {
    if (FHovered.Kind == 2 && FHovered.Index != -1 && FHovered.Index != now.Index)
      if (TRibbonPane* p = PaneOf(FHovered.Index)) p->MouseLeave();
    if (now.Kind == 2)
      if (TRibbonPane* p = PaneOf(now.Index)) p->MouseMove(Shift, X, Y);
  }
  FHovered = now;
}

void TRibbonTab::MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  // The release may run a command that rebuilds the ribbon and deletes this
  // tab or its panes: the pane is looked up again afterwards.
  const QPointer<TRibbonTab> alive = this;
  if (FCaptured.Kind == 2 && FCaptured.Index != -1)
    if (TRibbonPane* p = PaneOf(FCaptured.Index)) p->MouseUp(Button, Shift, X, Y);
  if (!alive) return;
  // Shift is read as the buttons still down; the capture ends only when none is left.
  const bool released = (Shift & (ssRibbonLeft | ssRibbonRight | ssRibbonMiddle)) == 0;
  if ((released && FCaptured.Kind != FHovered.Kind) || FCaptured.Index != FHovered.Index) {
    if (FCaptured.Kind == 2)
      if (TRibbonPane* p = PaneOf(FCaptured.Index)) p->MouseLeave();
    if (FHovered.Kind == 2)
      if (TRibbonPane* p = PaneOf(FHovered.Index)) p->MouseMove(Shift, X, Y);
  }
  if (released) FCaptured = {};
  // Runs after the capture is dropped, so the pane now under the pointer gets its hover state at
  // once.
  MouseMove(Shift, X, Y);
}

void TRibbonTab::MouseLeave() {
  // A captured pane is not told, so a press survives the pointer leaving the tab.
  if (FCaptured.Kind == 0 && FHovered.Kind == 2)
    if (TRibbonPane* p = PaneOf(FHovered.Index)) p->MouseLeave();
  FHovered = {};
}

void TRibbonTabs::SetDispatch(TRibbonBaseToolbarDispatch* Value) {
  FDispatch = Value;
  for (std::int32_t i = 0; i < Count(); ++i) Items(i)->SetDispatch(Value);
}

void TRibbonTabs::SetAppearance(TRibbonAppearance* Value) {
  FAppearance = Value;
  for (std::int32_t i = 0; i < Count(); ++i) Items(i)->SetAppearance(Value);
}

void TRibbonTabs::SetImages(TRibbonImageList* Value) {
  FImages = Value;
  for (std::int32_t i = 0; i < Count(); ++i) Items(i)->SetImages(Value);
}

void TRibbonTabs::Notify(TRibbonComponent* Item, TOperation Operation) {
  auto* tab = dynamic_cast<TRibbonTab*>(Item);
  if (!tab || tab->Destroying()) return;
  if (Operation == TOperation::opInsert) {
    // The dispatch is cut first and set last, because SetAppearance sends a notice whenever there
    // is one; the tab is thus wired completely before it can report anything.
    tab->SetDispatch(nullptr);
    tab->SetAppearance(FAppearance);
    tab->SetImages(FImages);
    tab->SetDispatch(FDispatch);
    tab->SetParentComponent(RootComponent());
  } else {
    tab->SetDispatch(nullptr);
    tab->SetAppearance(nullptr);
    tab->SetImages(nullptr);
  }
}

void TRibbonTabs::Update() {
  if (FDispatch) FDispatch->NotifyItemsChanged();
}

TRibbonContext::TRibbonContext(QObject* Owner) : TRibbonComponent(Owner) {}

void TRibbonContext::SetCaption(const QString& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  if (FDispatch) FDispatch->NotifyMetricsChanged();
}

void TRibbonContext::SetColor(TGraphicsColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  if (FDispatch) FDispatch->NotifyVisualsChanged();
}

void TRibbonContext::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  TRibbonControl* ribbon =
      Collection() ? dynamic_cast<TRibbonControl*>(Collection()->RootComponent()) : nullptr;
  if (!Value && ribbon && ribbon->ActiveTab() && ribbon->ActiveTab()->Context() == this) {
    // Walks left from the active tab to the nearest one outside this context. With tabs 1 and 2 in
    // it and tab 2 active, that is tab 0; if the context's tabs reach down to the first, i ends at
    // -1.
    std::int32_t i = ribbon->TabIndex();
    while (i >= 0 && ribbon->Tabs().Items(i)->Context() == this) --i;
    // The tab the user did not pick is no change of theirs: no OnTabChanged.
    auto changed = std::move(ribbon->OnTabChanged);
    // A move need not leave its source empty, so the handler is cleared explicitly before
    // SetTabIndex could call it.
    ribbon->OnTabChanged = nullptr;
    ribbon->SetTabIndex(i);
    ribbon->OnTabChanged = std::move(changed);
    return;
  }
  if (FDispatch) FDispatch->NotifyMetricsChanged();
}

void TRibbonContexts::SetDispatch(TRibbonBaseToolbarDispatch* Value) {
  FDispatch = Value;
  for (std::int32_t i = 0; i < Count(); ++i) Items(i)->SetDispatch(Value);
}

void TRibbonContexts::Notify(TRibbonComponent* Item, TOperation Operation) {
  auto* context = dynamic_cast<TRibbonContext*>(Item);
  if (!context) return;
  if (Operation == TOperation::opInsert) {
    context->SetDispatch(nullptr);
    context->SetDispatch(FDispatch);
    context->SetParentComponent(RootComponent());
    return;
  }
  // Tabs of a removed context drop their pointer to it; from then on their own flag alone decides
  // whether they show.
  if (!context->Destroying())
    if (auto* ribbon = dynamic_cast<TRibbonControl*>(RootComponent()))
      for (std::int32_t i = 0; i < ribbon->Tabs().Count(); ++i)
        if (ribbon->Tabs().Items(i)->Context() == context) ribbon->Tabs().Items(i)->SetContext(nullptr);
  context->SetDispatch(nullptr);
}

void TRibbonContexts::Update() {
  if (FDispatch) FDispatch->NotifyItemsChanged();
}
