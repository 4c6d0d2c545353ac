/*
 * Draws and runs the edit boxes that sit among the ribbon's items: plain text, whole numbers,
 * decimals, and decimals with up and down buttons. One base class does layout, drawing, mouse
 * handling and the inline editor, and the derived classes decide how text becomes a value. A press
 * opens the editor over the box; ending it passes the typed text to SetText, which validates,
 * stores, repaints and then reports through OnChange. Layout runs from CalcRects through
 * UpdateRects to SetRect, and drawing and hit tests both read the rectangles left there.
 */
#include "ui/RibbonEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPointer>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaBaseUnitText.h"
#include "ui/GUITools.h"
#include "ui/RibbonPane.h"
#include "ui/ThemeTools.h"

namespace {

// Both tests are needed: the clip keeps the drawing inside the invalid part, and the clip itself
// may reach past the picture, where setPixelColor has no pixel to set.
void PutPixel(QImage& Picture, std::int32_t X, std::int32_t Y, TGraphicsColor Color, const T2DIntRect& Clip) {
  if (!Clip.Contains(X, Y) || X < 0 || Y < 0 || X >= Picture.width() || Y >= Picture.height()) return;
  Picture.setPixelColor(X, Y, ToQColor(Color));
}

// A disc of whole pixels: those whose centre lies within the radius.
void FillDisc(QImage& Picture, double CX, double CY, double Radius, TGraphicsColor Color, const T2DIntRect& Clip) {
  // The extra pixel makes up for cutting the centre down to a whole number; the distance test
  // below decides what is really filled.
  const std::int32_t r = static_cast<std::int32_t>(std::ceil(Radius)) + 1;
  for (std::int32_t y = static_cast<std::int32_t>(CY) - r; y <= static_cast<std::int32_t>(CY) + r; ++y)
    for (std::int32_t x = static_cast<std::int32_t>(CX) - r; x <= static_cast<std::int32_t>(CX) + r; ++x) {
      // A pixel's centre lies half a pixel in. With CX 12 and radius 2, column 10 is 1.5 away on
      // the centre row and is filled, while column 9 is 2.5 away and is not.
      const double dx = x + 0.5 - CX, dy = y + 0.5 - CY;
      if (dx * dx + dy * dy <= Radius * Radius) PutPixel(Picture, x, y, Color, Clip);
    }
}

// Our own eye: the outline of an almond (two arcs meeting at the corners)
// and a round pupil, in one colour, filling the square.
void DrawEye(QImage& Picture, const T2DIntRect& Square, TGraphicsColor Color, const T2DIntRect& Clip) {
  const double w = Square.Width(), h = Square.Height();
  // Too small to show an eye. Leaving here also keeps b above zero for the division below.
  if (w < 5 || h < 5) return;
  const double cx = Square.Left + w / 2.0, cy = Square.Top + h / 2.0;
  // For a square of 14 by 14, a is 6.44 and b is 4.2, which gives R = (41.47 + 17.64) / 8.4, about
  // 7.04.
  const double a = w * 0.46, b = h * 0.30;
  // The arcs are circles through the corners (cx +- a, cy) and the tips (cx, cy -+ b).
  const double R = (a * a + b * b) / (2 * b);
  const double line = std::max(1.0, w / 14.0);
  for (std::int32_t y = Square.Top; y <= Square.Bottom; ++y)
    for (std::int32_t x = Square.Left; x <= Square.Right; ++x) {
      const double px = x + 0.5 - cx, py = y + 0.5 - cy;
      // Cuts the stroke off at the corners, where the two arcs meet.
      if (std::abs(px) > a) continue;
      // Distance to the upper arc (centre below) and to the lower one.
      const double up = std::hypot(px, py - (R - b)), down = std::hypot(px, py + (R - b));
      // The added quarter pixel closes gaps in a thin line: at a line width of 1, pixel centres up
      // to 0.75 from the arc are drawn.
      const double half = line / 2 + 0.25;
      if ((py <= 0 && std::abs(up - R) <= half) || (py >= 0 && std::abs(down - R) <= half))
        PutPixel(Picture, x, y, Color, Clip);
    }
  FillDisc(Picture, cx, cy, std::max(b * 0.62, 1.0), Color, Clip);
}

TGraphicsColor Resolved(TGraphicsColor C) { return ColorToRGB(C); }

}  // namespace

// --- the common edit ---

TRibbonCustomEdit::TRibbonCustomEdit(QObject* Owner) : TRibbonBaseButton(Owner) {
  // The caption must not stay empty if the edit is to show: without one, CalcRects, Draw and
  // OpenEditor all give up.
  FCaption = QStringLiteral("Edit");
  FCurrentState = TRibbonItemState::isNormal;
  FAllowedStates = StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isNormal);
}

// The editor goes first, while the fields that its callbacks reach through this still exist.
TRibbonCustomEdit::~TRibbonCustomEdit() { FEditor.reset(); }

void TRibbonCustomEdit::Changed() {
  if (Loading) return;
  if (OnChange) OnChange(this);
}

// Without a handler every text passes. The number edits override this and store the clamped value
// during the call, so it is more than a question.
bool TRibbonCustomEdit::Validate(const QString& Text) {
  bool valid = true;
  if (OnValidate) OnValidate(this, Text, valid);
  return valid;
}

void TRibbonCustomEdit::SetText(const QString& Value) {
  // Must be read before Validate, because the number edits change their value there. With a range
  // of 0 to 100 and a value of 100, typing 150 stores 100 again, the texts match and OnChange
  // stays silent.
  const QString before = GetText();
  if (Value == before || !Validate(Value)) return;
  AssignValidated(Value);
  VisualsChanged();
  // A typed number that clamps to the value it had changes nothing.
  if (GetText() != before) Changed();
}

// The editor object is kept after its first use and only hidden, so its existence alone doesn't
// mean that editing is going on.
bool TRibbonCustomEdit::IsEditing() const { return FEditor && FEditor->IsVisible(); }

bool TRibbonCustomEdit::CanStartEditing() const { return FVisible && FEnabled && !FReadOnly; }

T2DIntRect TRibbonCustomEdit::EditorRect() const {
  // The inset grows with the resolution: 2 pixels at 96 per inch, 3 at 144.
  const std::int32_t in = 2 * GetPixelsPerInch() / 96;
  const T2DIntRect& b = FEditBoxRect;
  return {b.Left + 4, b.Top + in, b.Right + 4, b.Bottom - in};
}

// Typed replaces the current text as the editor's start; null keeps the current text. When a
// condition fails nothing opens and nothing is reported, so callers that need to know ask
// IsEditing afterwards.
void TRibbonCustomEdit::OpenEditor(const QString* Typed) {
  if (FReadOnly || !FEnabled || !FDispatch || !FAppearance || FCaption.isEmpty()) return;
  IRibbonPopupFactory* factory = FDispatch->GetPopupFactory();
  if (!factory) return;
  if (!FEditor) {
    FEditor = factory->CreateInlineEdit();
    if (!FEditor) return;
    // Losing the focus and ending by key both take over the typed text, since SetEditing(false)
    // hands it to SetText.
    FEditor->OnExit = [this] { SetEditing(false); };
    FEditor->OnEndKey = [this](bool) { SetEditing(false); };
    FEditor->OnTabKey = [this](bool Backward) {
      // This pointer is a local and turns null when the edit is deleted during SetEditing, so the
      // search for the next edit doesn't start from a dead object.
      const QPointer<TRibbonCustomEdit> alive = this;
      SetEditing(false);  // OnChange may rebuild the ribbon
      if (!alive) return;
      if (TRibbonBaseButton* next = FindNextEditItem(Backward)) next->StartEditing();
    };
  }
  // Set at each opening, as the editor is reused and the mode or caption may have changed since
  // the last time.
  FEditor->SetPasswordMode(FPasswordChar);
  FEditor->SetAccessibleName(RibbonOneLine(FCaption).remove(u'&'));
  const TRibbonElementAppearance& a = FAppearance->Element;
  FEditor->Start(EditorRect(), Typed ? *Typed : GetText(), CaptionTextFont(), a.EditItemBackgroundColor,
                 a.EditItemTextColor);
  // The typed character is already in the editor, so the next one has to follow it.
  if (Typed) FEditor->SetCursorAtEnd();
  VisualsChanged();
}

// True opens the editor on the current text; false closes it and takes its text. Either call does
// nothing when that state already holds.
void TRibbonCustomEdit::SetEditing(bool Value) {
  if (Value) {
    if (!IsEditing()) OpenEditor(nullptr);
    return;
  }
  if (!IsEditing()) return;
  const QString text = FEditor->Text();
  // Hiding the editor moves the focus, which would report an exit again.
  auto exit = std::move(FEditor->OnExit);
  FEditor->Stop();
  FEditor->OnExit = std::move(exit);
  VisualsChanged();
  // Comes last, because OnChange may delete this edit and nothing may touch its fields after that.
  // A refused text is dropped and the former value stays.
  SetText(text);
}

bool TRibbonCustomEdit::StartTyping(const QString& Text) {
  // An edit already open refuses, so a second call can't overwrite what has been typed so far.
  if (!CanStartEditing() || IsEditing()) return false;
  OpenEditor(&Text);
  return IsEditing();
}

// Closing here takes the typed text as a normal exit does. The edit passed as Except keeps its
// editor.
void TRibbonCustomEdit::ClosePopups(TRibbonComponent* Except) {
  if (Except != this && IsEditing()) SetEditing(false);
}

void TRibbonCustomEdit::SetEnabled(bool Value) {
  // Done before the flag changes, so the typed text is stored and OnChange runs while the edit is
  // still enabled.
  if (!Value && IsEditing()) SetEditing(false);
  TRibbonBaseButton::SetEnabled(Value);
}

void TRibbonCustomEdit::SetAlignText(TRibbonTextAlignment Value) {
  if (Value == FAlignText) return;
  FAlignText = Value;
  VisualsChanged();
}

// The width is that of the box alone, in pixels at 96 per inch; CalcRects scales it and adds the
// caption.
void TRibbonCustomEdit::SetWidth(std::int32_t Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  MetricsChanged();
}

void TRibbonCustomEdit::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  // Text typed so far is still taken, as SetText doesn't look at the read-only flag.
  if (Value) SetEditing(false);
}

void TRibbonCustomEdit::SetPasswordChar(bool Value) {
  if (Value == FPasswordChar) return;
  FPasswordChar = Value;
  // The editor learns its password mode only when it opens, so an open one has to close.
  SetEditing(false);
  FRevealed = false;
  VisualsChanged();
}

void TRibbonCustomEdit::SetTableBehaviour(TRibbonItemTableBehaviour Value) {
  FTableBehaviour = Value;
  MetricsChanged();
}

void TRibbonCustomEdit::SetGroupBehaviour(TRibbonItemGroupBehaviour Value) {
  FGroupBehaviour = Value;
  MetricsChanged();
}

// Works from an origin of 0,0, so that GetWidth can measure before the item has a place;
// UpdateRects moves the result there. Both rectangles stay zero when the caption, the measurer or
// the appearance is missing.
void TRibbonCustomEdit::CalcRects(T2DIntRect& Caption, T2DIntRect& Edit) const {
  Caption = Edit = T2DIntRect{0, 0, 0, 0};
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm || FCaption.isEmpty()) return;
  const TRibbonMetrics m = Metrics();
  const bool collapsed = FCurrentState == TRibbonItemState::isCollapsed;
  QString measured = FCaption;
  // A collapsed edit reserves room for six characters of a longer caption: "Filename" is measured
  // as "Filena", while "Search" is measured whole. DrawnCaption later fits the text into that
  // room.
  if (collapsed && measured.size() >= 7) measured = measured.left(6);
  const std::int32_t t = tm->Extent(measured.toStdU16String(), CaptionTextFont()).Width;
  Caption = {0, 1, t + 2 * m.SmallItemFrameSize + m.SmallItemGap, m.PaneLineHeight - 2};
  // Collapsed, the box keeps 70 percent of its width: 100 becomes 70 before scaling.
  const std::int32_t b = ScaleX(collapsed ? FWidth * 70 / 100 : FWidth, 96, GetPixelsPerInch());
  Edit = {Caption.Right, 1, Caption.Right + b - 1, m.PaneLineHeight - 1};
}

std::int32_t TRibbonCustomEdit::GetWidth() {
  // -1 tells that the edit isn't attached yet. An empty caption gives 1 instead, from the zero
  // rectangles.
  if (!FDispatch || !FAppearance) return -1;
  T2DIntRect c, e;
  CalcRects(c, e);
  return e.Right + 1;
}

void TRibbonCustomEdit::UpdateRects() {
  T2DIntRect c, e;
  CalcRects(c, e);
  const T2DIntCoord o{FItemRect.Left, FItemRect.Top};
  FCaptionRect = c.Offset(o);
  FEditBoxRect = e.Offset(o);
  FButtonRect = FEditBoxRect;
  // An empty rectangle, as an edit has no drop-down part to hit.
  FDropdownRect = {0, 0, -1, -1};
  // Runs after the rectangles are set, because the spin edit cuts its buttons out of the finished
  // box.
  RectsChanged();
}

// Only moves or widens, never shrinks. Aligned right, a box from 50 to 120 in a Rect ending at 150
// moves to 80 to 150, and the caption's right edge moves by the same 30 while its text stays at
// the left.
void TRibbonCustomEdit::SetRect(const T2DIntRect& Rect) {
  if (FAlign == TRibbonAlignment::riRight) {
    const std::int32_t d = Rect.Right - FEditBoxRect.Right;
    if (d > 0) {
      FEditBoxRect.Left += d;
      FEditBoxRect.Right += d;
      FCaptionRect.Right += d;
    }
  } else if (FAlign == TRibbonAlignment::riClient) {
    if (Rect.Right > FEditBoxRect.Right) FEditBoxRect.Right = Rect.Right;
  }
  FButtonRect = FEditBoxRect;
}

// Draw and MouseDown both use this, so the eye reacts where it is shown. Without password mode the
// rectangle is empty and no point hits it.
T2DIntRect TRibbonCustomEdit::EyeRect() const {
  if (!FPasswordChar || FCaption.isEmpty()) return {0, 0, -1, -1};
  const T2DIntRect area{FEditBoxRect.Left + 4, FEditBoxRect.Top, FEditBoxRect.Right - 4, FEditBoxRect.Bottom};
  const std::int32_t side = area.Height();
  return {area.Right - side + 1, area.Top + 1, area.Right, area.Bottom - 1};
}

// A point in the text part at the left, clear of the eye and the spin buttons at the right, so a
// press there starts editing.
T2DIntCoord TRibbonCustomEdit::PressPoint(bool) const {
  return {FEditBoxRect.Left + 4, (FEditBoxRect.Top + FEditBoxRect.Bottom) / 2};
}

std::u16string TRibbonCustomEdit::DrawnCaption() const {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!tm || FCaption.isEmpty()) return {};
  const std::u16string text = RibbonOneLine(FCaption).toStdU16String();
  if (FCurrentState != TRibbonItemState::isCollapsed) return text;
  // The room is counted from where Draw starts the text, past the frame, to the caption's right
  // edge inclusive.
  const std::int32_t x = FCaptionRect.Left + Metrics().SmallItemFrameSize;
  return EndEllipsis(text, FCaptionRect.Right - x + 1, CaptionTextFont(), *tm);
}

void TRibbonCustomEdit::Draw(QImage& Bitmap, const T2DIntRect& ClipRect) {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm || FCaption.isEmpty()) return;
  const TRibbonMetrics m = Metrics();
  TRibbonElementColors c;
  GetColors(c, false);
  const TGraphicsColor text = FEnabled ? c.EditItemTextColor : c.EditItemDisabledTextColor;
  const bool lit = FEnabled && (FButtonState == TRibbonButtonState::ButtonHot ||
                                FButtonState == TRibbonButtonState::ButtonPressed || IsEditing());
  const TGraphicsColor highlight = Resolved(clHighlight);
  RibbonFramedRect(Bitmap, FEditBoxRect, c.EditItemBackgroundColor, c.EditItemFrameColor, ClipRect);
  if (lit) {
    TGUITools::DrawHLine(Bitmap, FEditBoxRect.Left, FEditBoxRect.Right, FEditBoxRect.Bottom, highlight, ClipRect);
    // A second line just under the box makes the highlight two pixels thick.
    TGUITools::DrawHLine(Bitmap, FEditBoxRect.Left, FEditBoxRect.Right, FEditBoxRect.Bottom + 1, highlight, ClipRect);
  }
  T2DIntRect area{FEditBoxRect.Left + 4, FEditBoxRect.Top, FEditBoxRect.Right - 4, FEditBoxRect.Bottom};
  const TTextFont f = CaptionTextFont();
  // Measured on a tall letter and one with a descender, so that the text sits at the same height
  // whatever it says.
  const std::int32_t th = tm->Extent(u"Wy", f).Height;
  if (FPasswordChar) {
    const T2DIntRect eye = EyeRect();
    T2DIntRect eyeClip;
    if (eye.Intersection(ClipRect, eyeClip)) DrawEye(Bitmap, eye, text, eyeClip);
    // The value ends before the eye, which may leave no room at all in a narrow box; areaShows
    // catches that.
    area.Right = eye.Left - 1;
  }
  T2DIntRect areaClip;
  const bool areaShows = area.Width() > 0 && area.Intersection(ClipRect, areaClip);
  const std::u16string value = RibbonOneLine(GetText()).toStdU16String();
  if (areaShows && (!FPasswordChar || FRevealed)) {
    // With a right edge of 100 and a text 30 wide, right alignment starts at 71. A number wider
    // than the box starts left of it and is clipped there, so its last digits stay visible.
    const std::int32_t w = tm->Extent(value, f).Width;
    std::int32_t x = area.Left;
    if (FAlignText == TRibbonTextAlignment::taRightJustify)
      x = area.Right - w + 1;
    else if (FAlignText == TRibbonTextAlignment::taCenter)
      x = area.Left + (area.Width() - w) / 2;
    TGUITools::DrawText(Bitmap, x, area.Top + (area.Height() - th) / 2, value, text, areaClip, f, *tm);
  } else if (areaShows) {
    // One dot per character, as far as they fit.
    const std::int32_t h = std::max(std::min(th * 8 / 25, area.Height()), 1);
    // For a text height of 16, the step h is 16 * 8 / 25 = 5 and the radius is 2, so the dots
    // start at 0, 5, 10 and so on from the left.
    const std::int32_t r = std::max(h * 5 / 11, 2);
    const double cy = (area.Top + area.Bottom + 1) / 2.0;
    const TGraphicsColor pen = lit ? highlight : c.EditItemFrameColor;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::int32_t left = area.Left + static_cast<std::int32_t>(i) * h;
      if (left > area.Right) break;
      const double cx = left + r;
      // The larger disc in the frame colour remains as a ring around the smaller one drawn over
      // it.
      FillDisc(Bitmap, cx, cy, r, pen, areaClip);
      FillDisc(Bitmap, cx, cy, r - 1, text, areaClip);
    }
  }
  // Has to come before the caption, whose part returns early when it lies outside the clip.
  DrawExtra(Bitmap, ClipRect, c.EditItemBackgroundColor, c.EditItemFrameColor, text);
  const std::u16string caption = DrawnCaption();
  if (!caption.empty()) {
    T2DIntRect clip;
    if (!FCaptionRect.Intersection(ClipRect, clip)) return;
    const TGraphicsColor cc = FEnabled ? c.CaptionColor : FAppearance->Element.DisabledCaptionColor;
    TGUITools::DrawText(Bitmap, FCaptionRect.Left + m.SmallItemFrameSize,
                        FCaptionRect.Top + (FCaptionRect.Height() - th) / 2, caption, cc, clip, f, *tm);
  }
}

void TRibbonCustomEdit::MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  // The base class tracks the press first, also when the edit is disabled or the press lands on
  // the eye.
  TRibbonBaseButton::MouseDown(Button, Shift, X, Y);
  if (!FEnabled) return;
  if (FPasswordChar && EyeRect().Contains(X, Y)) {
    FRevealed = true;
    VisualsChanged();
    return;
  }
  // A read-only edit gets this far too; OpenEditor then refuses.
  SetEditing(true);
}

void TRibbonCustomEdit::MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  // The password shows only while the button is held on the eye; leaving the edit hides it as
  // well.
  if (FRevealed) {
    FRevealed = false;
    VisualsChanged();
  }
  TRibbonBaseButton::MouseUp(Button, Shift, X, Y);
}

void TRibbonCustomEdit::MouseLeave() {
  if (FRevealed) {
    FRevealed = false;
    VisualsChanged();
  }
  TRibbonBaseButton::MouseLeave();
}

// --- text ---

TRibbonEdit::TRibbonEdit(QObject* Owner) : TRibbonCustomEdit(Owner) {}

// Sets the text from the program: no validation and no OnChange, unlike SetText.
void TRibbonEdit::AssignText(const QString& Value) {
  if (Value == FText) return;
  FText = Value;
  VisualsChanged();
}

// Only stores, as SetText does the repaint and the report around it.
void TRibbonEdit::AssignValidated(const QString& Text) { FText = Text; }

// --- whole numbers ---

namespace {
// The whole text (blanks around it aside) as a 32-bit whole number.
bool WholeNumber(const QString& Text, std::int32_t& Value) {
  const QString s = Text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  // Refuses an empty text and a sign with no digits after it.
  if (i >= s.size()) return false;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    v = v * 10 + (s[i].unicode() - u'0');
    // Checked at each digit, so a long row of digits can't overflow v. 2147483648 itself must pass
    // here, because with a minus sign it is the smallest 32-bit number; the last check refuses it
    // without one.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
  Value = static_cast<std::int32_t>(v);
  return true;
}
}  // namespace

TRibbonIntegerEdit::TRibbonIntegerEdit(QObject* Owner) : TRibbonCustomEdit(Owner) {
  FAlignText = TRibbonTextAlignment::taRightJustify;
}

std::int32_t TRibbonIntegerEdit::Clamp(std::int32_t Value) const {
  // Equal or reversed bounds mean no limit.
  return FMinValue < FMaxValue ? std::clamp(Value, FMinValue, FMaxValue) : Value;
}

bool TRibbonIntegerEdit::Validate(const QString& Text) {
  std::int32_t v = 0;
  // The number is parsed first, so an OnValidate handler sees only texts that are whole numbers in
  // range of 32 bits.
  if (!WholeNumber(Text, v) || !TRibbonCustomEdit::Validate(Text)) return false;
  FValue = Clamp(v);
  return true;
}

void TRibbonIntegerEdit::AssignText(const QString& Value) {
  std::int32_t v = 0;
  if (!WholeNumber(Value, v) || Clamp(v) == FValue) return;
  FValue = Clamp(v);
  VisualsChanged();
}

// Reports a change through OnChange, whereas SetValue of the decimal edit is silent and leaves
// that to SetValueAndNotify.
void TRibbonIntegerEdit::SetValue(std::int32_t Value) {
  const std::int32_t v = Clamp(Value);
  if (v == FValue) return;
  FValue = v;
  VisualsChanged();
  Changed();
}

// --- decimals ---

TRibbonFloatEdit::TRibbonFloatEdit(QObject* Owner) : TRibbonCustomEdit(Owner) {
  FAlignText = TRibbonTextAlignment::taRightJustify;
}

// The text is limited to FDecimals places, while FValue keeps its full precision.
QString TRibbonFloatEdit::GetText() const {
  return QString::fromStdString(FloatToStrFixed(FValue, 15, FDecimals));
}

bool TRibbonFloatEdit::TextToValue(const QString& Text, double& Value) {
  const std::string s = Text.trimmed().toStdString();
  double v = 0;
  // TextToFloat takes "," and "." alike and refuses what is no number
  // (two separators, "nan", "inf", an exponent beyond a double).
  if (s.empty() || !TextToFloat(s, false, v) || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

double TRibbonFloatEdit::Clamp(double Value) const {
  // Bounds closer than 1e-8 count as equal and mean no limit.
  if (std::abs(FMaxValue - FMinValue) < 1e-8) return Value;
  // The bounds are put in order first, as std::clamp is undefined when the lower one is the
  // greater.
  return std::clamp(Value, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
}

bool TRibbonFloatEdit::Validate(const QString& Text) {
  double v = 0;
  if (!TextToValue(Text, v) || !TRibbonCustomEdit::Validate(Text)) return false;
  FValue = Clamp(v);
  return true;
}

void TRibbonFloatEdit::AssignText(const QString& Value) {
  double v = 0;
  if (TextToValue(Value, v)) SetValue(v);
}

// Refuses NaN and infinity, since a NaN would pass through the clamping. No OnChange comes from
// here.
void TRibbonFloatEdit::SetValue(double Value) {
  if (!std::isfinite(Value)) return;
  FValue = Clamp(Value);
  VisualsChanged();
}

void TRibbonFloatEdit::SetValueAndNotify(double Value) {
  if (!std::isfinite(Value) || std::abs(Value - FValue) < 1e-8) return;
  const double before = FValue;
  SetValue(Value);
  // Compared after clamping: at a maximum of 10, stepping from 10 to 11 stores 10 again and
  // reports nothing.
  if (FValue != before) Changed();
}

// Raises the maximum along when needed: with 0 to 5, a minimum of 8 makes both 8. The current
// value isn't clamped here, only when it is next set.
void TRibbonFloatEdit::SetMinValue(double Value) {
  if (Value == FMinValue || !std::isfinite(Value)) return;
  FMinValue = Value;
  if (FMaxValue < Value) FMaxValue = Value;
}

void TRibbonFloatEdit::SetMaxValue(double Value) {
  if (Value == FMaxValue || !std::isfinite(Value)) return;
  FMaxValue = Value;
  if (FMinValue > Value) FMinValue = Value;
}

void TRibbonFloatEdit::SetDecimals(std::uint8_t Value) {
  Value = std::min<std::uint8_t>(Value, 18);
  if (Value == FDecimals) return;
  FDecimals = Value;
  VisualsChanged();
}

// --- spin ---

TRibbonSpinEdit::TRibbonSpinEdit(QObject* Owner) : TRibbonFloatEdit(Owner) { FDecimals = 0; }

void TRibbonSpinEdit::SetIncrement(double Value) {
  // A step below 1, a NaN or an infinity is ignored and the former step stays.
  if (Value >= 1 && std::isfinite(Value)) FIncrement = Value;
}

std::int32_t TRibbonSpinEdit::GetValueAsInteger() const {
  // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
  // Values beyond 32 bits are held at the limits, because casting them would be undefined.
  const double r = std::nearbyint(FValue);
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

void TRibbonSpinEdit::RectsChanged() {
  if (FCaption.isEmpty()) {
    FSpinRect = {0, 0, 0, 0};
    return;
  }
  const std::int32_t right = FEditBoxRect.Right;
  // The buttons take two thirds of the box's height as their width. A box 21 high that ends at 120
  // now ends at 106, and the buttons reach from 106 to 120, sharing one column so that the frames
  // join.
  FEditBoxRect.Right -= FEditBoxRect.Height() * 2 / 3;
  FSpinRect = {FEditBoxRect.Right, FEditBoxRect.Top, right, FEditBoxRect.Bottom};
  FButtonRect = FEditBoxRect;
}

void TRibbonSpinEdit::SetRect(const T2DIntRect& Rect) {
  // Gives the buttons' width back to the box before the base class aligns it. Without this,
  // RectsChanged would cut another strip off the box at each call.
  if (!FCaption.isEmpty()) FEditBoxRect.Right = FSpinRect.Right;
  TRibbonFloatEdit::SetRect(Rect);
  RectsChanged();
}

T2DIntRect TRibbonSpinEdit::UpRect() const {
  const std::int32_t m = (FSpinRect.Top + FSpinRect.Bottom) / 2;
  return {FSpinRect.Left, FSpinRect.Top, FSpinRect.Right, m};
}

T2DIntRect TRibbonSpinEdit::DownRect() const {
  const std::int32_t m = (FSpinRect.Top + FSpinRect.Bottom) / 2;
  // With an odd height both halves share the middle row: rows 1 to 21 split into 1 to 11 and 11 to
  // 21. With an even height they don't overlap: 1 to 22 gives 1 to 11 and 12 to 22.
  return {FSpinRect.Left, FSpinRect.Height() % 2 == 1 ? m : m + 1, FSpinRect.Right, FSpinRect.Bottom};
}

void TRibbonSpinEdit::MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  if (FEnabled && !FCaption.isEmpty() && (UpRect().Contains(X, Y) || DownRect().Contains(X, Y))) {
    // The shared middle row counts as up.
    const bool up = UpRect().Contains(X, Y);
    // Goes past the common edit's MouseDown on purpose, as that one would open the editor.
    TRibbonBaseButton::MouseDown(Button, Shift, X, Y);
    // Comes before the step, so that text still in an open editor counts: with 5 stored, 7 typed
    // and a step of 1, up gives 8.
    EndEditingInTab(nullptr);
    SetValueAndNotify(up ? FValue + FIncrement : FValue - FIncrement);
    return;
  }
  TRibbonFloatEdit::MouseDown(Button, Shift, X, Y);
}

void TRibbonSpinEdit::DrawExtra(QImage& Bitmap, const T2DIntRect& Clip, TGraphicsColor Fill, TGraphicsColor Frame,
                                TGraphicsColor Text) {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!tm || FSpinRect.Width() < 3) return;
  RibbonFramedRect(Bitmap, FSpinRect, Fill, Frame, Clip);
  const TTextFont f = CaptionTextFont();
  for (const bool up : {true, false}) {
    T2DIntRect r = up ? UpRect() : DownRect();
    r.Inflate(-1, -1);
    if (r.Width() < 1 || r.Height() < 1) continue;
    T2DIntRect clip;
    if (!r.Intersection(Clip, clip)) continue;
    // DrawFittingText is given no clip, so each arrow is drawn on a copy of the visible part and
    // copied back, which keeps it inside the clip.
    QImage part = Bitmap.copy(clip.ToQRect());
    // The whole button in the copy's coordinates, possibly reaching past its edges, so a partly
    // clipped arrow keeps its size and place.
    const T2DIntRect local{r.Left - clip.Left, r.Top - clip.Top, r.Right - clip.Left, r.Bottom - clip.Top};
    TGUITools::DrawFittingText(part, up ? u"\u25B2" : u"\u25BC", local.ForWinAPI(), Text, false, f, *tm);
    for (std::int32_t y = 0; y < part.height(); ++y)
      for (std::int32_t x = 0; x < part.width(); ++x) Bitmap.setPixel(clip.Left + x, clip.Top + y, part.pixel(x, y));
  }
}
