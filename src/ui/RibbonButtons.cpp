/*
 * Implements the ribbon's buttons: press tracking, checked groups and action binding in a base
 * class, then small, large and spacer variants that measure and paint themselves. Changes of a
 * bound action flow in through ActionChange, and a click flows back by triggering the action.
 * MouseMove records the part under the cursor, and MouseDown and MouseUp work from that record and
 * not from their own coordinates. SetItemRect turns the item's rectangle into a button part and a
 * drop-down part, SetRect adjusts their right edge, and hit testing and drawing both use the
 * result.
 */
#include "ui/RibbonButtons.h"

#include <algorithm>

#include <QAction>

#include "ui/ColorTools.h"
#include "ui/GUITools.h"
#include "ui/RibbonImageList.h"
#include "ui/RibbonPane.h"
#include "ui/RibbonTab.h"

namespace {
// An action's text without its accelerator marks ("&&" stays one "&").
QString WithoutAccelerator(const QString& Text) {
  QString out;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'&') {
      // "&Find && Replace" becomes "Find & Replace". The extra step skips the second mark of a
      // pair, which would otherwise be read as a new one; a single mark at the end is dropped.
      if (i + 1 < Text.size() && Text[i + 1] == u'&') out += u'&', ++i;
      continue;
    }
    out += Text[i];
  }
  return out;
}
}  // namespace

// Cutting the connection here means that dropping the link is enough to stop the action's changes
// from reaching the button.
TRibbonButtonActionLink::~TRibbonButtonActionLink() { QObject::disconnect(Changed); }

// --- base button ---

TRibbonBaseButton::TRibbonBaseButton(QObject* Owner) : TRibbonBaseItem(Owner) {}

// The override points back at its button. Clearing that pointer keeps the override's later colour
// changes and its destructor away from a destroyed button.
TRibbonBaseButton::~TRibbonBaseButton() {
  if (FCustomStyle) FCustomStyle->FItem = nullptr;
}

// Reports a metrics change even when the text is the same, so each ActionChange asks for a new
// layout.
void TRibbonBaseButton::SetCaption(const QString& Value) {
  FCaption = Value;
  MetricsChanged();
}

void TRibbonBaseButton::SetImageIndex(std::int32_t Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  MetricsChanged();
}

void TRibbonBaseButton::SetButtonKind(TRibbonButtonKind Value) {
  if (Value == FButtonKind) return;
  FButtonKind = Value;
  MetricsChanged();
}

void TRibbonBaseButton::SetDropdownMenu(IRibbonDropdownMenu* Value) {
  if (Value == FDropdownMenu) return;
  FDropdownMenu = Value;
  MetricsChanged();
}

// Values above 0 form a group; at 0 or below ChangeChecked applies no group rule.
void TRibbonBaseButton::SetGroupIndex(std::int32_t Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  VisualsChanged();
}

// Button and override point at each other, one to one. The button's former override is let go, and
// an override held by another button is taken from it first, so no pointer is left one-sided.
// Neither object is deleted here.
void TRibbonBaseButton::SetCustomStyle(TRibbonStyleOverride* Value) {
  if (Value == FCustomStyle) return;
  if (FCustomStyle) FCustomStyle->FItem = nullptr;
  FCustomStyle = Value;
  if (Value) {
    if (Value->FItem && Value->FItem != this) Value->FItem->FCustomStyle = nullptr;
    Value->FItem = this;
  }
  VisualsChanged();
}

// The first value other than 0 wins, going from the button to its pane and then to the tab. The
// tab's value is read as a property by name, which gives 0 when the tab has none.
std::int32_t TRibbonBaseButton::GetEffectiveHelpContext() const {
  if (FHelpContext != 0) return FHelpContext;
  const auto* pane = dynamic_cast<const TRibbonPane*>(GetParentComponent());
  if (!pane) return 0;
  if (pane->HelpContext() != 0) return pane->HelpContext();
  const TRibbonComponent* tab = pane->GetParentComponent();
  return tab ? tab->property("HelpContext").toInt() : 0;
}

// The action is written just when its state differs. Its changed signal then runs ActionChange,
// which finds FChecked already equal, so the two do not chase each other.
void TRibbonBaseButton::SetChecked(bool Value) {
  if (ChangeChecked(Value))
    if (QAction* a = Action(); a && a->isCheckable() && a->isChecked() != Value) a->setChecked(Value);
}

// Changes the shown state without writing to the action and tells whether it changed. Checking a
// button in a group releases its mates. Releasing one is refused while no mate is down, unless
// FAllowAllUp is set: if this is the only checked button of three, ChangeChecked(false) returns
// false and it stays down.
bool TRibbonBaseButton::ChangeChecked(bool Value) {
  if (Value == FChecked) return false;
  if (FGroupIndex > 0) {
    if (FAllowAllUp || Value)
      UncheckGroup();
    else if (!AnotherCheckedInGroup())
      return false;  // a radio group keeps one button down
  }
  FChecked = Value;
  VisualsChanged();
  return true;
}

bool TRibbonBaseButton::BoundToCheckableAction() const {
  const QAction* a = Action();
  return a && a->isCheckable();
}

namespace {
// Mates are the other toggle buttons in the same pane with the same group index. A group does not
// reach across panes, so index 1 can be used again in the next pane; a button outside a pane has
// no mates.
template <typename F>
void ForGroupMates(const TRibbonBaseButton* Self, F Visit) {
  const auto* pane = dynamic_cast<const TRibbonPane*>(Self->GetParentComponent());
  if (!pane) return;
  for (std::int32_t i = 0; i < pane->Items().Count(); ++i) {
    auto* b = dynamic_cast<TRibbonBaseButton*>(pane->Items().Items(i));
    if (b && b != Self && b->ButtonKind() == TRibbonButtonKind::BkToggle && b->GroupIndex() == Self->GroupIndex())
      Visit(b);
  }
}
}  // namespace

bool TRibbonBaseButton::AnotherCheckedInGroup() const {
  bool any = false;
  ForGroupMates(this, [&](TRibbonBaseButton* b) { any = any || b->Checked(); });
  return any;
}

void TRibbonBaseButton::UncheckGroup() {
  // Writes the field directly, since ChangeChecked would apply the group rule to each mate in
  // turn. The repaint comes from the VisualsChanged call in the calling ChangeChecked.
  ForGroupMates(this, [](TRibbonBaseButton* b) { b->FChecked = false; });
}

// A null action unbinds: the link and the shortcut text go, while the caption stays as last shown.
void TRibbonBaseButton::SetAction(QAction* Value) {
  if (!Value) {
    FActionLink.reset();
    FShortcutText.clear();
    return;
  }
  if (!FActionLink) FActionLink = std::make_unique<TRibbonButtonActionLink>();
  // Cuts the former action before the new one is stored; on a fresh link there is nothing to cut
  // and the call has no effect.
  QObject::disconnect(FActionLink->Changed);
  FActionLink->Action = Value;
  // With this as the context object, Qt drops the connection when the button is destroyed. The
  // test inside ignores a signal from an action that is no longer the bound one.
  FActionLink->Changed = QObject::connect(Value, &QAction::changed, this, [this, Value] {
    if (Action() == Value) ActionChange();
  });
  // The signal reports later changes only, so the present values are fetched here once.
  ActionChange();
}

void TRibbonBaseButton::ActionChange() {
  QAction* a = Action();
  if (!a) return;
  SetCaption(WithoutAccelerator(a->text()));
  SetEnabled(a->isEnabled());
  SetVisible(a->isVisible());
  // The action has the last word, so its state is copied directly; ChangeChecked could refuse it
  // under the group rule, for example when the last checked button of a group is released.
  if (a->isChecked() != FChecked) {
    FChecked = a->isChecked();
    VisualsChanged();
  }
  SetHint(a->statusTip());
  FShortcutText = a->shortcut().toString(QKeySequence::NativeText);
  SetHelpContext(a->property("HelpContext").toInt());
  if (TakesImageIndexFromAction()) {
    // Without an image name or an ImageIndexOf function the button keeps the index it has.
    const QString image = a->property("ImageName").toString();
    if (!image.isEmpty() && ImageIndexOf) SetImageIndex(ImageIndexOf(image));
  }
  // The action's handler is the click: a click triggers the action. A
  // checkable action toggles itself when triggered, so the press only shows
  // the new state and the trigger makes it the command's; a press that left
  // the state as it was (the last button of a radio group) triggers nothing,
  // as toggling the action would undo the group's rule.
  QPointer<QAction> p = a;
  OnClick = [this, p] {
    // The QPointer turns null when the action is destroyed, and a click after that does nothing.
    if (!p) return;
    if (FButtonKind == TRibbonButtonKind::BkToggle && p->isCheckable() && p->isChecked() == FChecked) return;
    p->trigger();
  };
}

// Without a hint text there is no hint, and Data is left untouched. The title joins caption and
// shortcut, as in "Save (Ctrl+S)".
bool TRibbonBaseButton::GetHintData(THintRectData& Data) const {
  if (FHint.isEmpty()) return false;
  QString title = FCaption;
  if (!FShortcutText.isEmpty()) title += QStringLiteral(" (") + FShortcutText + QStringLiteral(")");
  Data = THintRectData{title.toStdU16String(), FHint.toStdU16String(), FImageIndex, GetEffectiveHelpContext()};
  return true;
}

void TRibbonBaseButton::DoClick() {
  if (OnClick) OnClick();
}

// The middle of the chosen part, rounded by integer division: edges 10 and 33 give 21. It is
// meaningful once the rectangles have been laid out.
T2DIntCoord TRibbonBaseButton::PressPoint(bool Dropdown) const {
  const T2DIntRect& r = Dropdown ? FDropdownRect : FButtonRect;
  return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

std::int32_t TRibbonBaseButton::GetImageSize() const { return Metrics().SmallItemImageSize; }

TTextFont TRibbonBaseButton::CaptionTextFont() const {
  return FAppearance ? RibbonTextFont(FAppearance->Element.CaptionFont, GetPixelsPerInch()) : TTextFont{};
}

void TRibbonBaseButton::SetEnabled(bool Value) {
  TRibbonBaseItem::SetEnabled(Value);
  // Forgets a press in progress, which could otherwise still count as a click if the button were
  // enabled again before the release. The state is written directly because the base setter has
  // already reported the change.
  if (!Value) {
    FPressedPart = TRibbonButtonPart::None;
    FButtonState = TRibbonButtonState::Idle;
  }
}

void TRibbonBaseButton::SetItemRect(const T2DIntRect& Rect) {
  TRibbonBaseItem::SetItemRect(Rect);
  UpdateRects();
}

// Uses Rect.Right alone. With the button part ending at 40 and Rect.Right at 52, the button part
// grows by 12 and the drop-down part moves by 12 without changing its width.
void TRibbonBaseButton::SetRect(const T2DIntRect& Rect) {
  const std::int32_t d = Rect.Right - FButtonRect.Right;
  FButtonRect.Right += d;
  FDropdownRect.Left += d;
  FDropdownRect.Right += d;
}

// Counts the image only when the button draws from this very list; the bounds skip -1 and indexes
// beyond Used.
void TRibbonBaseButton::MarkUsedImages(const TRibbonImageList* List, std::vector<bool>& Used) const {
  if (List && List == FImages && FImageIndex >= 0 && FImageIndex < static_cast<std::int32_t>(Used.size()))
    Used[static_cast<std::size_t>(FImageIndex)] = true;
}

void TRibbonBaseButton::SetButtonState(TRibbonButtonState Value) {
  if (Value == FButtonState) return;
  FButtonState = Value;
  VisualsChanged();
}

// The button part is tested first and wins where the two overlap. The drop-down part counts for
// BkButtonDropdown only.
TRibbonButtonPart TRibbonBaseButton::PartAt(std::int32_t X, std::int32_t Y) const {
  if (FButtonRect.Contains(X, Y)) return TRibbonButtonPart::Button;
  if (FButtonKind == TRibbonButtonKind::BkButtonDropdown && FDropdownRect.Contains(X, Y))
    return TRibbonButtonPart::Dropdown;
  return TRibbonButtonPart::None;
}

namespace {
TRibbonButtonState HotOf(TRibbonButtonPart P) {
  switch (P) {
    case TRibbonButtonPart::Button: return TRibbonButtonState::ButtonHot;
    case TRibbonButtonPart::Dropdown: return TRibbonButtonState::DropdownHot;
    default: return TRibbonButtonState::Idle;
  }
}
// None would come out as ButtonPressed, so callers rule it out before asking.
TRibbonButtonState PressedOf(TRibbonButtonPart P) {
  return P == TRibbonButtonPart::Dropdown ? TRibbonButtonState::DropdownPressed : TRibbonButtonState::ButtonPressed;
}
}  // namespace

void TRibbonBaseButton::MouseMove(std::uint32_t, std::int32_t X, std::int32_t Y) {
  if (!FEnabled) {
    FHoverPart = FPressedPart = TRibbonButtonPart::None;
    SetButtonState(TRibbonButtonState::Idle);
    return;
  }
  const TRibbonButtonPart part = PartAt(X, Y);
  // While a part is held, no other part lights up: over the held part the button looks pressed,
  // outside it looks idle, and over the other part of a split button the look stays as it was.
  // Without a press the hot look follows the cursor.
  if (FPressedPart == TRibbonButtonPart::Button) {
    if (part == TRibbonButtonPart::Button)
      SetButtonState(TRibbonButtonState::ButtonPressed);
    else if (part == TRibbonButtonPart::None)
      SetButtonState(TRibbonButtonState::Idle);
  } else if (FPressedPart == TRibbonButtonPart::Dropdown) {
    if (part == TRibbonButtonPart::Dropdown)
      SetButtonState(TRibbonButtonState::DropdownPressed);
    else if (part == TRibbonButtonPart::None)
      SetButtonState(TRibbonButtonState::Idle);
  } else if (part != TRibbonButtonPart::None) {
    SetButtonState(HotOf(part));
  }
  FHoverPart = part;
}

void TRibbonBaseButton::EndEditingInTab() { EndEditingInTab(this); }

// Reaches the tab as the pane's parent; for a button outside a pane, or a pane without a parent,
// nothing happens.
void TRibbonBaseButton::EndEditingInTab(TRibbonComponent* Except) {
  const auto* pane = dynamic_cast<const TRibbonPane*>(GetParentComponent());
  if (pane && pane->GetParentComponent()) pane->GetParentComponent()->ClosePopups(Except);
}

// Lists the buttons of the tab's visible panes that can start editing, in pane and item order, and
// steps to the neighbour of this one. Null when there are fewer than two, or when this button is
// not in the list.
TRibbonBaseButton* TRibbonBaseButton::FindNextEditItem(bool Backward) const {
  const auto* pane = dynamic_cast<const TRibbonPane*>(GetParentComponent());
  const auto* tab = pane ? dynamic_cast<const TRibbonTab*>(pane->GetParentComponent()) : nullptr;
  if (!tab) return nullptr;
  std::vector<TRibbonBaseButton*> editable;
  for (std::int32_t p = 0; p < tab->Panes().Count(); ++p) {
    const TRibbonPane* each = tab->Panes().Items(p);
    if (!each->GetVisible()) continue;
    for (std::int32_t i = 0; i < each->Items().Count(); ++i)
      if (auto* b = dynamic_cast<TRibbonBaseButton*>(each->Items().Items(i)); b && b->CanStartEditing())
        editable.push_back(b);
  }
  const auto at = std::find(editable.begin(), editable.end(), this);
  if (editable.size() < 2 || at == editable.end()) return nullptr;
  const std::size_t n = editable.size(), i = static_cast<std::size_t>(at - editable.begin());
  // Wraps round at both ends. Adding n keeps the unsigned index from dropping below 0: with n = 3
  // and i = 0, going back gives (0 + 3 - 1) % 3 = 2, and going forward from 2 gives 0.
  return editable[Backward ? (i + n - 1) % n : (i + 1) % n];
}

void TRibbonBaseButton::MouseDown(TRibbonMouseButton Button, std::uint32_t, std::int32_t, std::int32_t) {
  if (!FEnabled) {
    FHoverPart = FPressedPart = TRibbonButtonPart::None;
    SetButtonState(TRibbonButtonState::Idle);
    return;
  }
  if (Button != TRibbonMouseButton::mbLeft) return;
  EndEditingInTab();
  if (FButtonKind == TRibbonButtonKind::BkToggle) {
    // Bound to a checkable action, the release's trigger sets the command's
    // state; setting it here as well would have the trigger toggle it back.
    if (BoundToCheckableAction())
      ChangeChecked(!FChecked);
    else
      SetChecked(!FChecked);
  }
  // A new press takes the part recorded by the last MouseMove, so it may hold none at all. A part
  // still held from an earlier press is kept and shown as pressed again.
  if (FPressedPart == TRibbonButtonPart::None) {
    FPressedPart = FHoverPart;
    if (FPressedPart != TRibbonButtonPart::None) SetButtonState(PressedOf(FPressedPart));
  } else {
    SetButtonState(PressedOf(FPressedPart));
  }
}

void TRibbonBaseButton::MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t, std::int32_t) {
  if (!FEnabled) {
    FHoverPart = FPressedPart = TRibbonButtonPart::None;
    SetButtonState(TRibbonButtonState::Idle);
    return;
  }
  if (Button != TRibbonMouseButton::mbLeft) return;
  // A release acts only over the part where the press began; dragging from one part of a split
  // button to the other opens and clicks nothing.
  if (FPressedPart == TRibbonButtonPart::Button && FHoverPart == TRibbonButtonPart::Button) {
    if (FButtonKind == TRibbonButtonKind::BkDropdown) {
      // False means that the button was deleted while its menu was open, so no member may be
      // touched on the way out.
      if (!OpenDropdown()) return;
    } else {
      // Look and pressed part are settled ahead of the click, so a handler that runs its own event
      // loop finds the button at rest.
      SetButtonState(TRibbonButtonState::ButtonHot);
      FPressedPart = TRibbonButtonPart::None;
      DoClick();  // may run anything, even delete this button: nothing of it is touched after
      return;
    }
  } else if (FPressedPart == TRibbonButtonPart::Dropdown && FHoverPart == TRibbonButtonPart::Dropdown) {
    if (!OpenDropdown()) return;
  } else if (FButtonKind == TRibbonButtonKind::BkToggle && BoundToCheckableAction() &&
             FChecked != Action()->isChecked()) {
    // Pressed but not released over the button: no trigger, so the shown
    // state goes back to the command's.
    FChecked = Action()->isChecked();
    VisualsChanged();
  }
  // While Shift still reports the left button as down, the press goes on. Otherwise the pressed
  // part is forgotten, and the look follows the cursor if it rests on a different part.
  if ((Shift & ssRibbonLeft) == 0) {
    if (FHoverPart != FPressedPart) SetButtonState(HotOf(FHoverPart));
    FPressedPart = TRibbonButtonPart::None;
  }
}

// The pressed part is kept, so dragging out and back over the button shows it pressed again.
void TRibbonBaseButton::MouseLeave() { SetButtonState(TRibbonButtonState::Idle); }

// Returns false just when the button was destroyed while the menu was open. A button without a
// menu returns true, since it still exists and the caller may go on.
bool TRibbonBaseButton::OpenDropdown() {
  if (!FDropdownMenu) return true;
  T2DIntCoord p = GetDropdownPoint();
  if (FDispatch) p = FDispatch->ClientToScreen(p);
  // Runs ahead of Popup, so whatever the handler prepares is in place when the menu appears.
  if (OnPopup) OnPopup();
  // The menu runs modally, and the entry picked runs its command, which may
  // rebuild the ribbon and delete this button.
  const QPointer<TRibbonBaseButton> alive = this;
  FDropdownMenu->Popup(p);
  if (!alive) return false;
  // Set without comparing, so a repaint is requested even if the button was hot before.
  FButtonState = TRibbonButtonState::ButtonHot;
  VisualsChanged();
  return true;
}

void TRibbonBaseButton::GetColors(TRibbonElementColors& Colors, bool IsChecked) const {
  Colors = TRibbonElementColors{};
  // Without an appearance the caller gets default colours, with neither the override nor the
  // greying applied.
  if (!FAppearance) return;
  const TRibbonElementAppearance& a = FAppearance->Element;
  const bool split = FButtonKind == TRibbonButtonKind::BkButtonDropdown;
  const std::int32_t b = a.HotTrackBrightnessChange;
  // An unsplit button takes the plain hot colours when hot and the active ones when pressed. A
  // split button passes HotTrackBrightnessChange for its button part, hot or pressed, and keeps
  // the active colours for a pressed drop-down part.
  switch (FButtonState) {
    case TRibbonButtonState::Idle: a.GetColors(Colors, IsChecked, 0); break;
    case TRibbonButtonState::ButtonHot: a.GetHotTrackColors(Colors, IsChecked, split ? b : 0); break;
    case TRibbonButtonState::ButtonPressed:
      if (split)
        a.GetHotTrackColors(Colors, IsChecked, b);
      else
        a.GetActiveColors(Colors, IsChecked, 0);
      break;
    case TRibbonButtonState::DropdownHot: a.GetHotTrackColors(Colors, IsChecked, split ? 0 : b); break;
    case TRibbonButtonState::DropdownPressed:
      if (split)
        a.GetActiveColors(Colors, IsChecked, 0);
      else
        a.GetHotTrackColors(Colors, IsChecked, b);
      break;
  }
  // The override replaces single colours of the appearance; clDefault leaves the appearance's
  // colour in place.
  if (FCustomStyle) {
    if (FCustomStyle->CaptionColor() != clDefault) Colors.CaptionColor = FCustomStyle->CaptionColor();
    if (FCustomStyle->EditItemBackgroundColor() != clDefault)
      Colors.EditItemBackgroundColor = FCustomStyle->EditItemBackgroundColor();
    if (FCustomStyle->EditItemFrameColor() != clDefault) Colors.EditItemFrameColor = FCustomStyle->EditItemFrameColor();
    if (FCustomStyle->EditItemTextColor() != clDefault) Colors.EditItemTextColor = FCustomStyle->EditItemTextColor();
  }
  // Greying goes last, so that colours from the override are greyed as well.
  if (!FEnabled) {
    Colors.CaptionColor = TColorTools::ColorToGrayscale(Colors.CaptionColor);
    Colors.EditItemTextColor = TColorTools::ColorToGrayscale(Colors.EditItemTextColor);
  }
}

// --- small button ---

TRibbonSmallButton::TRibbonSmallButton(QObject* Owner) : TRibbonBaseButton(Owner) {
  FCaption = GetDefaultCaption();
  FAllowedStates |= StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isNormal);
}

void TRibbonSmallButton::SetTableBehaviour(TRibbonItemTableBehaviour Value) {
  FTableBehaviour = Value;
  MetricsChanged();
}
void TRibbonSmallButton::SetGroupBehaviour(TRibbonItemGroupBehaviour Value) {
  FGroupBehaviour = Value;
  MetricsChanged();
}
void TRibbonSmallButton::SetShowCaption(bool Value) {
  FShowCaption = Value;
  MetricsChanged();
}
void TRibbonSmallButton::SetHideFrameWhenIdle(bool Value) {
  FHideFrameWhenIdle = Value;
  VisualsChanged();
}
// A null pointer or null image removes the glyph, and the list's image is drawn again. Otherwise
// an image made from Glyph is stored, and the caller's pointer itself is not kept.
void TRibbonSmallButton::SetCustomGlyph(const QImage* Glyph) {
  if (!Glyph || Glyph->isNull())
    FCustomGlyph.reset();
  else if (FCustomGlyph)
    *FCustomGlyph = TRibbonBitmap(*Glyph).Image;
  else
    FCustomGlyph = std::make_unique<QImage>(TRibbonBitmap(*Glyph).Image);
  MetricsChanged();
}

// An item that continues or ends a group meets its neighbour on the left and takes the joined
// frame size there. RightBorder mirrors this for items that begin or continue a group.
std::int32_t TRibbonSmallButton::LeftBorder() const {
  const TRibbonMetrics m = Metrics();
  return FGroupBehaviour == TRibbonItemGroupBehaviour::GbContinuesGroup ||
                 FGroupBehaviour == TRibbonItemGroupBehaviour::GbEndsGroup
             ? m.SmallItemJoinedFrameSize
             : m.SmallItemFrameSize;
}
std::int32_t TRibbonSmallButton::RightBorder() const {
  const TRibbonMetrics m = Metrics();
  return FGroupBehaviour == TRibbonItemGroupBehaviour::GbBeginsGroup ||
                 FGroupBehaviour == TRibbonItemGroupBehaviour::GbContinuesGroup
             ? m.SmallItemJoinedFrameSize
             : m.SmallItemFrameSize;
}

// Lays the parts out from 0, 0, and UpdateRects shifts them into place. Right and Bottom are the
// last pixels inside, hence the - 1 in the widths. Both parts stay empty while the dispatch, the
// appearance or the text measurer is missing.
void TRibbonSmallButton::CalcButtonRects(T2DIntRect& Button, T2DIntRect& Dropdown) {
  Button = Dropdown = T2DIntRect{0, 0, -1, -1};
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm) return;
  const TRibbonMetrics m = Metrics();
  // Adds up the content: a gap before the image, one before the caption and one at the end. With a
  // gap of 4, an image of 16 and a caption of 40 that makes 4 + 16 + 4 + 40 + 4 = 68.
  std::int32_t c = 0;
  bool any = false;
  if (FImageIndex != -1) {
    c = m.SmallItemGap + GetImageSize();
    any = true;
  }
  if (FShowCaption && FCurrentState == TRibbonItemState::isNormal) {
    c += m.SmallItemGap + tm->Extent(FCaption.toStdU16String(), CaptionTextFont()).Width;
    any = true;
  }
  if (any) c += m.SmallItemGap;
  // A button with little or no content still gets the least width.
  c = std::max(c, m.SmallItemLeastWidth);
  const std::int32_t L = LeftBorder(), R = RightBorder(), bottom = m.PaneLineHeight - 1;
  switch (FButtonKind) {
    case TRibbonButtonKind::BkButtonDropdown:
      Button = {0, 0, c + L + m.SmallItemJoinedFrameSize - 1, bottom};
      // Begins one pixel after the button part. With Button.Right 50, an arrow width of 8, a
      // joined frame of 1 and R of 2, it runs from 51 to 61, which is 8 + 1 + 2 = 11 pixels.
      Dropdown = {Button.Right + 1, 0, Button.Right + m.SmallItemArrowWidth + m.SmallItemJoinedFrameSize + R, bottom};
      break;
    case TRibbonButtonKind::BkDropdown:
      Button = {0, 0, c + L + R + m.SmallItemFrameSize + m.SmallItemArrowWidth - 1, bottom};
      break;
    default:
      Button = {0, 0, c + L + R - 1, bottom};
      break;
  }
}

// Gives -1 without a dispatch or an appearance. If just the text measurer is missing, the
// rectangles stay empty and the width comes out as 0.
std::int32_t TRibbonSmallButton::GetWidth() {
  if (!FDispatch || !FAppearance) return -1;
  T2DIntRect b, d;
  CalcButtonRects(b, d);
  return FButtonKind == TRibbonButtonKind::BkButtonDropdown ? d.Right + 1 : b.Right + 1;
}

TRibbonItemTableBehaviour TRibbonSmallButton::GetTableBehaviour() const {
  // Relies on the order of the states, collapsed below normal below large. With a default of
  // isNormal, a collapsed button begins a row whatever table behaviour was set.
  return FCurrentState < GetDefaultState() ? TRibbonItemTableBehaviour::TbBeginsRow : FTableBehaviour;
}

// Takes just the top left corner from the item rectangle; the widths are computed afresh from
// content and state, and SetRect does any widening.
void TRibbonSmallButton::UpdateRects() {
  T2DIntRect b, d;
  CalcButtonRects(b, d);
  const T2DIntCoord o{FItemRect.Left, FItemRect.Top};
  FButtonRect = b.Offset(o);
  FDropdownRect = d.Offset(o);
}

void TRibbonSmallButton::SetRect(const T2DIntRect& Rect) {
  // A drop-down part forms the right end, so the shift is measured from it: if it ends at 60 and
  // Rect.Right is 70, the button part grows by 10 and the drop-down part moves by 10. Without one,
  // the base version measures from the button part.
  if (FDropdownRect.Width() >= 2) {
    const std::int32_t d = Rect.Right - FDropdownRect.Right;
    FButtonRect.Right += d;
    FDropdownRect.Left += d;
    FDropdownRect.Right += d;
  } else {
    TRibbonBaseButton::SetRect(Rect);
  }
}

// The menu hangs from the lower left corner of the button part, for a split button too, so it
// lines up with the whole item and not with the arrow.
T2DIntCoord TRibbonSmallButton::GetDropdownPoint() const {
  if (FButtonKind == TRibbonButtonKind::BkDropdown || FButtonKind == TRibbonButtonKind::BkButtonDropdown)
    return {FButtonRect.Left, FButtonRect.Bottom + 1};
  return {};
}

void TRibbonSmallButton::DrawImage(QImage& Bitmap, std::int32_t X, std::int32_t Y, std::int32_t Size) const {
  // Clipped to the button part, greyed when disabled; the button's own
  // glyph goes before the list's image.
  if (FCustomGlyph)
    TGUITools::DrawBitmap(Bitmap, *FCustomGlyph, {X, Y}, FButtonRect, Size, FEnabled, false);
  else
    TGUITools::DrawImage(Bitmap, FImages, FImageIndex, {X, Y}, FButtonRect, Size, FEnabled, false);
}

// In the normal state the text is drawn in full. In any other state an image stands in for it, and
// a button without an image shows as much text as fits, shortened with an ellipsis.
std::u16string TRibbonSmallButton::DrawnCaption() const {
  if (!FShowCaption) return {};
  const bool hasImage = FImages && FImageIndex != -1;
  if (FCurrentState != TRibbonItemState::isNormal && hasImage) return {};
  const std::u16string text = FCaption.toStdU16String();
  if (FCurrentState == TRibbonItemState::isNormal) return text;
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!tm) return {};
  const TRibbonMetrics m = Metrics();
  const std::int32_t x = FButtonRect.Left + LeftBorder() + m.SmallItemGap;
  // Right is still inside the part, so x = 10 and Right = 29 leave 20 pixels.
  return EndEllipsis(text, FButtonRect.Right - x + 1, CaptionTextFont(), *tm);
}

void TRibbonSmallButton::Draw(QImage& Bitmap, const T2DIntRect& ClipRect) {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm) return;
  const TRibbonMetrics m = Metrics();
  // Too small for two rounded corners side by side, which also covers an item that has not been
  // laid out yet.
  if (FItemRect.Width() < 2 * m.SmallItemRounding || FItemRect.Height() < 2 * m.SmallItemRounding) return;
  const TRibbonElementAppearance& a = FAppearance->Element;
  const std::int32_t radius = a.Style == TRibbonElementStyle::EsRounded ? m.SmallItemRounding : 0;
  TRibbonElementColors c;
  GetColors(c, FChecked);
  // A disabled caption takes the appearance's own colour, not the greyed one from GetColors.
  const TGraphicsColor text = FEnabled ? c.CaptionColor : a.DisabledCaptionColor;
  const bool joinL = FGroupBehaviour == TRibbonItemGroupBehaviour::GbContinuesGroup ||
                     FGroupBehaviour == TRibbonItemGroupBehaviour::GbEndsGroup;
  const bool groupR = FGroupBehaviour == TRibbonItemGroupBehaviour::GbBeginsGroup ||
                      FGroupBehaviour == TRibbonItemGroupBehaviour::GbContinuesGroup;
  // A split button joins its own drop-down part on the right even when it stands alone; groupR
  // then decides how the drop-down part ends.
  const bool joinR = groupR || FButtonKind == TRibbonButtonKind::BkButtonDropdown;
  TButtonTools::DrawRoundFrame(Bitmap, FButtonRect, c.FrameColor, c.InnerLightColor, c.InnerDarkColor,
                               c.GradientFromColor, c.GradientToColor, c.GradientType, joinL, joinR, false, false,
                               radius, ClipRect);
  const std::int32_t L = LeftBorder();
  if (FCustomGlyph || FImageIndex != -1)
    DrawImage(Bitmap, FButtonRect.Left + L + m.SmallItemGap,
              FButtonRect.Top + (FButtonRect.Height() - GetImageSize()) / 2, GetImageSize());
  const std::u16string caption = DrawnCaption();
  if (!caption.empty()) {
    const TTextFont f = CaptionTextFont();
    const std::int32_t x = FButtonRect.Left + L + m.SmallItemGap +
                            (FImageIndex != -1 ? m.SmallItemGap + m.SmallItemImageSize : 0);
    // Measured on a fixed sample with a tall and a descending letter, so captions sit at the same
    // height whatever letters they contain.
    const std::int32_t y = FButtonRect.Top + (FButtonRect.Height() - tm->Extent(u"Wy", f).Height) / 2;
    T2DIntRect clip = ClipRect;
    if (FCurrentState != TRibbonItemState::isNormal) FButtonRect.Intersection(ClipRect, clip);
    TGUITools::DrawText(Bitmap, x, y, caption, text, clip, f, *tm);
  }
  if (FButtonKind == TRibbonButtonKind::BkButtonDropdown)
    TButtonTools::DrawRoundFrame(Bitmap, FDropdownRect, c.FrameColor, c.InnerLightColor, c.InnerDarkColor,
                                 c.GradientFromColor, c.GradientToColor, c.GradientType, true, groupR, false, false,
                                 radius, ClipRect);
  if ((FButtonKind == TRibbonButtonKind::BkDropdown || FButtonKind == TRibbonButtonKind::BkButtonDropdown) &&
      HasDropdownEntries()) {
    const T2DIntRect& part = FButtonKind == TRibbonButtonKind::BkDropdown ? FButtonRect : FDropdownRect;
    const std::int32_t cx = part.Right - RightBorder() - m.SmallItemArrowWidth / 2;
    // The | 1 makes the width odd, which gives the arrow a single middle column: 7 stays 7, and a
    // scaled 14 becomes 15.
    TGUITools::DrawDropDownArrow(Bitmap, cx, (part.Top + part.Bottom) / 2, ScaleX(7, 96, GetPixelsPerInch()) | 1,
                                 text);
  }
}

// --- large button ---

TRibbonLargeButton::TRibbonLargeButton(QObject* Owner) : TRibbonSmallButton(Owner) {
  // Begins large with all three states allowed. A later InitState narrows the set to the default
  // state until SetAllowedStates widens it again.
  FCurrentState = TRibbonItemState::isLarge;
  FAllowedStates = StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isNormal) |
                   StateBit(TRibbonItemState::isLarge);
}

std::int32_t TRibbonLargeButton::GetImageSize() const {
  return FCurrentState == TRibbonItemState::isLarge ? Metrics().LargeButtonImageSize : Metrics().SmallItemImageSize;
}

// Tries each space as the break and keeps the one whose wider line is narrowest, the earlier one
// on a tie. Counting letters as width, "Save All Files" gives 9 for "Save" and "All Files" but 8
// for "Save All" and "Files", so the second break wins. Without a space the caption stays whole in
// Line1 and Line2 is empty.
void TRibbonLargeButton::BreakCaption(const std::u16string& Caption, const TTextFont& Font,
                                      const ITextMeasurer& Measurer, std::u16string& Line1, std::u16string& Line2) {
  Line1 = Caption;
  Line2.clear();
  std::int32_t best = -1;
  for (std::size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] != u' ') continue;
    const std::u16string a = Caption.substr(0, i), b = Caption.substr(i + 1);
    const std::int32_t w = std::max(Measurer.Extent(a, Font).Width, Measurer.Extent(b, Font).Width);
    if (best < 0 || w < best) {
      best = w;
      Line1 = a;
      Line2 = b;
    }
  }
}

std::int32_t TRibbonLargeButton::GetWidth() {
  if (FCurrentState != TRibbonItemState::isLarge) return TRibbonSmallButton::GetWidth();
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm) return -1;
  const TRibbonMetrics m = Metrics();
  const TTextFont f = CaptionTextFont();
  // Room for the image is kept as soon as there is an image list, whether or not this button has
  // an index.
  const std::int32_t image = FImages ? 2 * m.LargeButtonImageGap + m.LargeButtonImageSize : 0;
  std::int32_t caption;
  // Only plain buttons and toggles break their caption. Draw makes the same choice, and the two
  // have to agree or the text would not fit the measured width.
  if (FButtonKind == TRibbonButtonKind::BkButton || FButtonKind == TRibbonButtonKind::BkToggle) {
    std::u16string a, b;
    BreakCaption(FCaption.toStdU16String(), f, *tm, a, b);
    caption = 2 * m.LargeButtonTextSideGap + std::max(tm->Extent(a, f).Width, tm->Extent(b, f).Width);
  } else {
    caption = 2 * m.LargeButtonTextSideGap + tm->Extent(FCaption.toStdU16String(), f).Width;
  }
  return std::max({caption, image, m.LargeButtonLeastWidth}) + 1;
}

TRibbonItemTableBehaviour TRibbonLargeButton::GetTableBehaviour() const {
  return FCurrentState == TRibbonItemState::isLarge ? TRibbonItemTableBehaviour::TbBeginsColumn
                                                     : TRibbonItemTableBehaviour::TbBeginsRow;
}
TRibbonItemGroupBehaviour TRibbonLargeButton::GetGroupBehaviour() const {
  return FCurrentState == TRibbonItemState::isLarge ? TRibbonItemGroupBehaviour::GbSingleItem : FGroupBehaviour;
}

void TRibbonLargeButton::UpdateRects() {
  if (FCurrentState != TRibbonItemState::isLarge) {
    TRibbonSmallButton::UpdateRects();
    return;
  }
  const TRibbonMetrics m = Metrics();
  // The drop-down part is a band along the bottom: with Bottom at 65 and a band height of 20, the
  // button part ends at 45 and the band runs from 46 to 65.
  if (FButtonKind == TRibbonButtonKind::BkButtonDropdown) {
    FButtonRect = {FItemRect.Left, FItemRect.Top, FItemRect.Right, FItemRect.Bottom - m.LargeButtonArrowBandHeight};
    FDropdownRect = {FItemRect.Left, FItemRect.Bottom - m.LargeButtonArrowBandHeight + 1, FItemRect.Right,
                     FItemRect.Bottom};
  } else {
    FButtonRect = FItemRect;
    // Emptied so that nothing remains from an earlier split or small layout.
    FDropdownRect = {0, 0, -1, -1};
  }
}

T2DIntCoord TRibbonLargeButton::GetDropdownPoint() const {
  if (FCurrentState != TRibbonItemState::isLarge) return TRibbonSmallButton::GetDropdownPoint();
  if (FButtonKind == TRibbonButtonKind::BkButtonDropdown) return {FDropdownRect.Left, FDropdownRect.Bottom + 1};
  if (FButtonKind == TRibbonButtonKind::BkDropdown) return {FButtonRect.Left, FButtonRect.Bottom + 1};
  return {};
}

void TRibbonLargeButton::Draw(QImage& Bitmap, const T2DIntRect& ClipRect) {
  if (FCurrentState != TRibbonItemState::isLarge) {
    TRibbonSmallButton::Draw(Bitmap, ClipRect);
    return;
  }
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm) return;
  const TRibbonMetrics m = Metrics();
  if (FItemRect.Width() < 2 * m.LargeButtonRounding || FItemRect.Height() < 2 * m.LargeButtonRounding) return;
  const TRibbonElementAppearance& a = FAppearance->Element;
  const std::int32_t radius = a.Style == TRibbonElementStyle::EsRounded ? m.LargeButtonRounding : 0;
  TRibbonElementColors c;
  GetColors(c, FChecked);
  const TGraphicsColor text = FEnabled ? c.CaptionColor : a.DisabledCaptionColor;
  auto face = [&](const T2DIntRect& r, bool joinBottom) {
    TButtonTools::DrawRoundFrame(Bitmap, r, c.FrameColor, c.InnerLightColor, c.InnerDarkColor, c.GradientFromColor,
                                 c.GradientToColor, c.GradientType, false, false, false, joinBottom, radius, ClipRect);
  };
  if (FButtonKind == TRibbonButtonKind::BkButtonDropdown) {
    // The frame of the whole item goes first and the button part is painted over it, so what stays
    // visible below is the drop-down band.
    face(FItemRect, false);
    face(FButtonRect, true);
    // The line between the two parts appears only while the button is hot or pressed.
    if (FButtonState != TRibbonButtonState::Idle)
      TGUITools::DrawHLine(Bitmap, FDropdownRect.Left, FDropdownRect.Right, FDropdownRect.Top, c.FrameColor, ClipRect);
  } else {
    face(FButtonRect, false);
  }
  DrawImage(Bitmap, FButtonRect.Left + (FButtonRect.Width() - m.LargeButtonImageSize) / 2,
            FButtonRect.Top + m.LargeButtonFrameSize + m.LargeButtonImageGap, m.LargeButtonImageSize);
  const TTextFont f = CaptionTextFont();
  const std::int32_t h = tm->Extent(u"Wy", f).Height;
  std::u16string l1 = FCaption.toStdU16String(), l2;
  if (FButtonKind == TRibbonButtonKind::BkButton || FButtonKind == TRibbonButtonKind::BkToggle)
    BreakCaption(FCaption.toStdU16String(), f, *tm, l1, l2);
  auto centred = [&](const std::u16string& s, const T2DIntRect& in, std::int32_t y) {
    const std::int32_t w = tm->Extent(s, f).Width;
    TGUITools::DrawText(Bitmap, in.Left + (in.Width() - w) / 2, y, s, text, ClipRect, f, *tm);
  };
  // An unbroken caption is centred on the first line of the button part. Comparing the text as
  // well catches a break that left the second line empty, as a trailing space can.
  if (l2.empty() && l1 == FCaption.toStdU16String()) {
    centred(l1, FButtonRect, FItemRect.Top + m.LargeButtonTextLine1Y - h / 2);
  } else {
    centred(l1, FItemRect, FItemRect.Top + m.LargeButtonTextLine1Y - h / 2);
    centred(l2, FItemRect, FItemRect.Top + m.LargeButtonTextLine2Y - h / 2);
  }
  if (FButtonKind == TRibbonButtonKind::BkButtonDropdown && HasDropdownEntries()) {
    // At 96 pixels per inch the band is 13, so the arrow is placed 6 pixels above the bottom of
    // the drop-down part.
    const std::int32_t band = ScaleY(13, 96, GetPixelsPerInch());
    TGUITools::DrawDropDownArrow(Bitmap, (FDropdownRect.Left + FDropdownRect.Right) / 2,
                                 FDropdownRect.Bottom - band / 2, ScaleX(7, 96, GetPixelsPerInch()) | 1, text);
  }
}

// --- spacer ---

TRibbonCustomSpacer::TRibbonCustomSpacer(QObject* Owner) : TRibbonBaseButton(Owner) {
  FCurrentState = TRibbonItemState::isLarge;
  FAllowedStates = StateBit(TRibbonItemState::isNormal) | StateBit(TRibbonItemState::isLarge);
}

void TRibbonCustomSpacer::SetLineType(TSpacerLineType Value) {
  if (Value == FLineType) return;
  FLineType = Value;
  VisualsChanged();
}

std::int32_t TRibbonCustomSpacer::GetWidth() {
  // A spacer that cannot be measured takes no room; the buttons answer -1 in their own checks.
  if (!FDispatch || !FAppearance || !FDispatch->GetTextMeasurer()) return 0;
  const TRibbonMetrics m = Metrics();
  // With a gap of 4 at 96 pixels per inch, a large spacer is 3 + 2 * 4 = 11 wide and a smaller one
  // 4 + 2 = 6.
  return FCurrentState == TRibbonItemState::isLarge ? ScaleX(3, 96, GetPixelsPerInch()) + 2 * m.SmallItemGap
                                                     : m.SmallItemGap + 2;
}

void TRibbonCustomSpacer::Draw(QImage& Bitmap, const T2DIntRect& ClipRect) {
  // In a state other than isLarge the spacer is plain empty room, whatever its line type.
  if (!FAppearance || FCurrentState != TRibbonItemState::isLarge || FLineType == TSpacerLineType::ltNone) return;
  const TRibbonMetrics m = Metrics();
  // The line stands in the middle unless the type moves it to one gap inside the left or right
  // edge.
  std::int32_t x = (FItemRect.Left + FItemRect.Right) / 2;
  if (FLineType == TSpacerLineType::ltLeft) x = FItemRect.Left + m.SmallItemGap;
  if (FLineType == TSpacerLineType::ltRight) x = FItemRect.Right - m.SmallItemGap;
  TGUITools::DrawVLine(Bitmap, x, FItemRect.Top + 2, FItemRect.Bottom - 2, FAppearance->Element.ActiveInnerDarkColor,
                       ClipRect);
}

// --- style override ---

TRibbonStyleOverride::~TRibbonStyleOverride() {
  // Counterpart of the button's destructor: whichever of the two goes first clears the other's
  // pointer.
  if (FItem) FItem->FCustomStyle = nullptr;
}

void TRibbonStyleOverride::Set(int I, TGraphicsColor V) {
  if (FColors[I] == V) return;
  FColors[I] = V;
  if (FItem && FItem->Dispatch()) FItem->Dispatch()->NotifyVisualsChanged();
}
