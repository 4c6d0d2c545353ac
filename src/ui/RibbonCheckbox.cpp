/*
 * Keeps a three-valued check state in step with the base button's two-valued checked flag and with
 * the bound action, and lays out and paints the box. Clicks enter through DoClick, changes of the
 * action through ActionChange, and code through SetState; these three keep FState and FChecked in
 * agreement. For layout, CalcButtonRect measures at the origin, UpdateRects moves the result to
 * the item's place and SetRect then shifts or widens it. GlyphPoint, DrawnCaption and Draw work
 * from the resulting FButtonRect, so it must be up to date before they run.
 */
#include "ui/RibbonCheckbox.h"

#include <algorithm>

#include <QAction>

#include "foundation/MavaBaseUnitColors.h"
#include "ui/GUITools.h"
#include "ui/RibbonPane.h"
#include "ui/RibbonPopup.h"
#include "ui/ThemeTools.h"

TRibbonCustomCheckbox::TRibbonCustomCheckbox(QObject* Owner) : TRibbonBaseButton(Owner) {
  FCaption = GetDefaultCaption();
  FCurrentState = TRibbonItemState::isNormal;
  FAllowedStates = StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isNormal);
}

void TRibbonCustomCheckbox::SetState(TCheckBoxState Value) {
  if (Value == FState) return;
  FState = Value;
  // The base version is named on purpose: the override here would map false to cbUnchecked through
  // SetState, so a box just set to cbGrayed would lose its gray at once.
  TRibbonBaseButton::SetChecked(Value == TCheckBoxState::cbChecked);
  VisualsChanged();
}

void TRibbonCustomCheckbox::SetChecked(bool Value) {
  SetState(Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

void TRibbonCustomCheckbox::SetTableBehaviour(TRibbonItemTableBehaviour Value) {
  FTableBehaviour = Value;
  MetricsChanged();
}

void TRibbonCustomCheckbox::SetGroupBehaviour(TRibbonItemGroupBehaviour Value) {
  FGroupBehaviour = Value;
  MetricsChanged();
}

void TRibbonCustomCheckbox::SetCheckBoxAlign(TCheckBoxAlign Value) {
  if (Value == FCheckBoxAlign) return;
  FCheckBoxAlign = Value;
  MetricsChanged();
}

std::int32_t TRibbonCustomCheckbox::GlyphState() const {
  // Disabled wins over hot and pressed, because FButtonState may still hold the pointer's last
  // state.
  if (!FEnabled) return 3;
  switch (FButtonState) {
    case TRibbonButtonState::ButtonHot: return 1;
    case TRibbonButtonState::ButtonPressed: return 2;
    default: return 0;
  }
}

std::int32_t TRibbonCustomCheckbox::GlyphSize() const {
  // The menu check mark of the desktop: 15 pixels at 96 per inch.
  return ScaleY(15, 96, GetPixelsPerInch());
}

void TRibbonCustomCheckbox::ActionChange() {
  TRibbonBaseButton::ActionChange();
  // The action's checked state is the box's; a grayed box stays grayed
  // until the action is checked.
  if (FChecked && FState != TCheckBoxState::cbChecked) {
    // Written directly, not through SetState: FChecked already holds the new value, and SetState
    // would hand it to the base button once more. When FChecked is false and the box is grayed,
    // neither branch applies, which is how gray survives.
    FState = TCheckBoxState::cbChecked;
    VisualsChanged();
  } else if (!FChecked && FState == TCheckBoxState::cbChecked) {
    FState = TCheckBoxState::cbUnchecked;
    VisualsChanged();
  }
}

void TRibbonCustomCheckbox::DoClick() {
  if (!FEnabled) return;
  // Both unchecked and grayed give true here, so a click never produces gray; that state comes
  // from SetState alone.
  const bool check = FState != TCheckBoxState::cbChecked;
  QAction* a = Action();
  if (a && a->isCheckable()) {
    // The trigger toggles the action itself; setting it here as well would
    // have the trigger toggle it back.
    FState = check ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
    ChangeChecked(check);
    VisualsChanged();
  } else {
    // Without a checkable action nothing else changes the state, so the box does it itself through
    // SetState, before the action or OnClick runs and can read it.
    SetChecked(check);
  }
  if (a) {
    // The command runs once, through its action; OnClick is its handler.
    a->trigger();
    return;
  }
  if (OnClick) OnClick();
}

// The side that touches a neighbour takes the joined frame size. An item that continues or ends a
// group has a neighbour on its left; RightBorder mirrors this for items that begin or continue
// one.
std::int32_t TRibbonCustomCheckbox::LeftBorder() const {
  const TRibbonMetrics m = Metrics();
  return FGroupBehaviour == TRibbonItemGroupBehaviour::GbContinuesGroup ||
                 FGroupBehaviour == TRibbonItemGroupBehaviour::GbEndsGroup
             ? m.SmallItemJoinedFrameSize
             : m.SmallItemFrameSize;
}

std::int32_t TRibbonCustomCheckbox::RightBorder() const {
  const TRibbonMetrics m = Metrics();
  return FGroupBehaviour == TRibbonItemGroupBehaviour::GbBeginsGroup ||
                 FGroupBehaviour == TRibbonItemGroupBehaviour::GbContinuesGroup
             ? m.SmallItemJoinedFrameSize
             : m.SmallItemFrameSize;
}

T2DIntRect TRibbonCustomCheckbox::CalcButtonRect() const {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  // Right and Bottom are inclusive, so -1 makes an empty rectangle, and GetWidth turns it into 0
  // when just the measurer is absent.
  if (!FDispatch || !FAppearance || !tm) return {0, 0, -1, -1};
  const TRibbonMetrics m = Metrics();
  std::int32_t t = tm->Extent(RibbonOneLine(FCaption).toStdU16String(), CaptionTextFont()).Width;
  // Collapsed, the caption gets at most 20 pixels: one of 64 is cut to 20, one of 12 keeps its 12.
  // DrawnCaption later shortens the text to the room left.
  if (FCurrentState == TRibbonItemState::isCollapsed) t = std::min(t, 20);
  // The three gaps stand before the glyph, between glyph and caption, and after the caption. The
  // least width applies before the borders are added, so joined and single items share the same
  // minimum for their content.
  const std::int32_t w = std::max(m.SmallItemImageSize + t + 3 * m.SmallItemGap, m.SmallItemLeastWidth) + LeftBorder();
  return {0, 0, w + RightBorder() - 1, m.PaneLineHeight - 1};
}

std::int32_t TRibbonCustomCheckbox::GetWidth() {
  if (!FDispatch || !FAppearance) return -1;
  return CalcButtonRect().Right + 1;
}

void TRibbonCustomCheckbox::UpdateRects() {
  FButtonRect = CalcButtonRect().Offset({FItemRect.Left, FItemRect.Top});
  // Kept empty, since a check box has no drop-down part that could be hit.
  FDropdownRect = {0, 0, -1, -1};
}

void TRibbonCustomCheckbox::SetRect(const T2DIntRect& Rect) {
  if (FAlign == TRibbonAlignment::riRight) {
    const std::int32_t d = Rect.Right - FButtonRect.Right;
    // The button only moves right, and both edges move by the same amount, so its width stays.
    // With Right at 99 and a row ending at 119, both edges gain 20; a narrower row leaves it in
    // place.
    if (d > 0) {
      FButtonRect.Left += d;
      FButtonRect.Right += d;
    }
  } else if (FAlign == TRibbonAlignment::riClient) {
    if (Rect.Right > FButtonRect.Right) FButtonRect.Right = Rect.Right;
  }
  TRibbonBaseButton::SetRect(Rect);
}

T2DIntCoord TRibbonCustomCheckbox::GlyphPoint() const {
  const std::int32_t s = GlyphSize();
  // On the right the glyph ends one pixel before the inclusive edge: with Right at 99 and a size
  // of 15 it covers 84 to 98.
  const std::int32_t x = FCheckBoxAlign == TCheckBoxAlign::cbLeft ? FButtonRect.Left + LeftBorder() + Metrics().SmallItemGap
                                                                  : FButtonRect.Right - s;
  return {x, FButtonRect.Top + (FButtonRect.Height() - s) / 2};
}

std::u16string TRibbonCustomCheckbox::DrawnCaption() const {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!tm || FCaption.isEmpty()) return {};
  const std::u16string text = RibbonOneLine(FCaption).toStdU16String();
  if (FCurrentState != TRibbonItemState::isCollapsed) return text;
  const TRibbonMetrics m = Metrics();
  // This start and the right limit below follow the same sums as the text position and clip in
  // Draw; change them together, or the ellipsis no longer matches the visible room.
  std::int32_t x = FButtonRect.Left + LeftBorder();
  if (FCheckBoxAlign == TCheckBoxAlign::cbLeft) x += 2 * m.SmallItemGap + m.SmallItemImageSize;
  const std::int32_t right = FButtonRect.Right - (FCheckBoxAlign == TCheckBoxAlign::cbRight ? GlyphSize() : 0);
  // Both ends are inclusive, hence the 1: from 30 to 79 there are 50 pixels.
  return EndEllipsis(text, right - x + 1, CaptionTextFont(), *tm);
}

void TRibbonCustomCheckbox::Draw(QImage& Bitmap, const T2DIntRect& ClipRect) {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm) return;
  const TRibbonMetrics m = Metrics();
  // An item narrower or lower than two corner roundings has no room for its corners, so nothing is
  // drawn.
  if (FItemRect.Width() < 2 * m.LargeButtonRounding || FItemRect.Height() < 2 * m.LargeButtonRounding) return;
  const TRibbonElementAppearance& a = FAppearance->Element;
  TRibbonElementColors c;
  GetColors(c, false);
  const TGraphicsColor text = FEnabled ? c.CaptionColor : c.DisabledCaptionColor;
  const std::int32_t radius = a.Style == TRibbonElementStyle::EsRounded ? m.SmallItemRounding : 0;
  const bool joinedLeft = FGroupBehaviour == TRibbonItemGroupBehaviour::GbContinuesGroup ||
                          FGroupBehaviour == TRibbonItemGroupBehaviour::GbEndsGroup;
  const bool joinedRight = FGroupBehaviour == TRibbonItemGroupBehaviour::GbBeginsGroup ||
                           FGroupBehaviour == TRibbonItemGroupBehaviour::GbContinuesGroup;
  // An idle or disabled box gets no frame at all; its background stays as the pane painted it.
  if (FEnabled && FButtonState == TRibbonButtonState::ButtonHot)
    TButtonTools::DrawRoundFrame(Bitmap, FButtonRect, a.HotTrackFrameColor, a.HotTrackInnerLightColor,
                                 a.HotTrackInnerDarkColor, a.HotTrackGradientFromColor, a.HotTrackGradientToColor,
                                 a.HotTrackGradientType, joinedLeft, joinedRight, false, false, radius, ClipRect);
  else if (FEnabled && FButtonState == TRibbonButtonState::ButtonPressed)
    TButtonTools::DrawRoundFrame(Bitmap, FButtonRect, a.ActiveFrameColor, a.ActiveInnerLightColor,
                                 a.ActiveInnerDarkColor, a.ActiveGradientFromColor, a.ActiveGradientToColor,
                                 a.ActiveGradientType, joinedLeft, joinedRight, false, false, radius, ClipRect);

  TGraphicsColor fill = c.EditItemBackgroundColor, frame = c.EditItemFrameColor, mark = c.EditItemTextColor;
  // Tested before the checked state, so a disabled checked box keeps the plain fill and does not
  // take the highlight colour.
  if (!FEnabled) {
    mark = c.EditItemDisabledTextColor;
  } else if (FState == TCheckBoxState::cbChecked) {
    fill = ColorToRGB(clHighlight);
    mark = 0xFFFFFF;
  }
  T2DIntRect clip;
  if (!FButtonRect.Intersection(ClipRect, clip)) return;
  const T2DIntCoord g = GlyphPoint();
  // The state goes over as a number, so the order of TCheckBoxState's values is part of the
  // agreement with DrawCheckbox.
  TGUITools::DrawCheckbox(Bitmap, g.X, g.Y, static_cast<std::int32_t>(FState), 0, clip, radius, fill, frame, mark,
                          GlyphSize(), *tm);

  const TTextFont f = CaptionTextFont();
  // Measured on letters that reach above and below the line, so the baseline does not depend on
  // which letters a caption contains.
  const std::int32_t th = tm->Extent(u"Wy", f).Height;
  std::int32_t x = FButtonRect.Left + LeftBorder();
  if (FCheckBoxAlign == TCheckBoxAlign::cbLeft) x += 2 * m.SmallItemGap + m.SmallItemImageSize;
  T2DIntRect textClip = FButtonRect;
  if (FCheckBoxAlign == TCheckBoxAlign::cbRight) textClip.Right -= GlyphSize();
  T2DIntRect tc;
  if (!textClip.Intersection(ClipRect, tc)) return;
  TGUITools::DrawText(Bitmap, x, FButtonRect.Top + (FButtonRect.Height() - th) / 2, DrawnCaption(), text, tc, f, *tm);
}
