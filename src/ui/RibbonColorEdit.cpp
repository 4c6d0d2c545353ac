/*
 * Implements a ribbon item that shows a colour and opens a picker window to change it. The item
 * creates the picker and its window on the first press of the drop part, then reuses both, handing
 * over its colour through Open each time. Inside the picker, cells, keys, number inputs, the field
 * and the luminance bar all end in SetColorRGB or SetColorHSL, which refresh the inputs and call
 * Changed. When the window closes, PickerClosed takes the picker's colour over only if OK or Enter
 * accepted it. The picker holds a reference to its item, so the item must outlive it.
 */
#include "ui/RibbonColorEdit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPointer>

#include "foundation/MavaBaseUnitColors.h"
#include "platform/Translate.h"
#include "ui/GUITools.h"

std::unique_ptr<IRibbonPopup> IRibbonPopupFactory::CreateColorPickerPopup(TRibbonColorPicker& Picker) {
  return CreatePopup(Picker);
}

namespace {

// Eight colours to a row, six rows; Layout places entry r * 8 + c in row r and column c, so
// reordering the table moves cells on screen and changes the path of the arrow keys.
constexpr std::uint8_t kBasic[48][3] = {
    {255, 128, 128}, {255, 255, 128}, {128, 255, 128}, {0, 255, 128}, {128, 255, 255}, {0, 128, 255}, {255, 128, 192}, {255, 128, 255},
    {255, 0, 0},     {255, 255, 0},   {128, 255, 0},   {0, 255, 64},  {0, 255, 255},   {0, 128, 192}, {128, 128, 192}, {255, 0, 255},
    {128, 64, 64},   {255, 128, 64},  {0, 255, 0},     {0, 128, 128}, {0, 64, 128},    {128, 128, 255}, {128, 0, 64},  {255, 0, 128},
    {128, 0, 0},     {255, 128, 0},   {0, 128, 0},     {0, 128, 64},  {0, 0, 255},     {0, 0, 160},   {128, 0, 128},   {128, 0, 255},
    {64, 0, 0},      {128, 64, 0},    {0, 64, 0},      {0, 64, 64},   {0, 0, 128},     {0, 0, 64},    {64, 0, 64},     {64, 0, 128},
    {0, 0, 0},       {128, 128, 0},   {128, 128, 64},  {128, 128, 128}, {64, 128, 128}, {192, 192, 192}, {64, 0, 64},  {255, 255, 255},
};

// Uses the current floating-point rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t RoundHalfEven(double V) { return static_cast<std::int32_t>(std::nearbyint(V)); }

void Pixel(QImage& P, std::int32_t X, std::int32_t Y, TGraphicsColor C, const T2DIntRect& Clip) {
  // Tests the picture's bounds as well as the clip, so callers such as the marker and the cross
  // may run past the edges.
  if (X < 0 || Y < 0 || X >= P.width() || Y >= P.height() || !Clip.Contains(X, Y)) return;
  P.setPixelColor(X, Y, ToQColor(C));
}

void FillBox(QImage& P, const T2DIntRect& R, TGraphicsColor C, const T2DIntRect& Clip) {
  T2DIntRect r;
  // The second cut, to the picture itself, is what keeps the raw row pointer below inside the scan
  // lines, even when Clip is larger than the picture.
  if (!R.Intersection(Clip, r) || !r.Intersection({0, 0, P.width() - 1, P.height() - 1}, r)) return;
  if (P.format() != QImage::Format_BGR888) {
    for (std::int32_t y = r.Top; y <= r.Bottom; ++y)
      for (std::int32_t x = r.Left; x <= r.Right; ++x) Pixel(P, x, y, C, Clip);
    return;
  }
  // Resolves system colours to plain channel values first; the bytes copied below must be real
  // blue, green and red.
  const TGraphicsColor c = ColorToRGB(C);
  const uchar b[3] = {static_cast<uchar>(GetBValue(c)), static_cast<uchar>(GetGValue(c)), static_cast<uchar>(GetRValue(c))};
  for (std::int32_t y = r.Top; y <= r.Bottom; ++y) {
    uchar* row = P.scanLine(y) + 3 * r.Left;
    for (std::int32_t x = r.Left; x <= r.Right; ++x, row += 3) std::memcpy(row, b, 3);
  }
}

// The empty cell and the box without colour: white with a checkerboard.
void EmptyBox(QImage& P, const T2DIntRect& R, TGraphicsColor Frame, const T2DIntRect& Clip) {
  RibbonFramedRect(P, R, clWhite, Frame, Clip);
  // The checkerboard goes onto a copy of the box, so that each pixel can be tested against Clip
  // before it is written back. The loops leave out the outermost pixels, which keeps the frame
  // drawn above.
  QImage part = P.copy(R.ToQRect());
  if (part.isNull()) return;
  TGUITools::DrawCheckerboard(part, {0, 0, part.width(), part.height()}, 4, 1);
  for (std::int32_t y = 1; y < part.height() - 1; ++y)
    for (std::int32_t x = 1; x < part.width() - 1; ++x)
      if (Clip.Contains(R.Left + x, R.Top + y) && R.Left + x < P.width() && R.Top + y < P.height())
        P.setPixel(R.Left + x, R.Top + y, part.pixel(x, y));
}

// Only the three RGB inputs select a channel; for hue, saturation or luminance the colour comes
// back with its channels unchanged.
TGraphicsColor ReplaceByte(TGraphicsColor Color, TRibbonColorInput Which, std::uint8_t V) {
  std::uint8_t r = GetRValue(Color), g = GetGValue(Color), b = GetBValue(Color);
  if (Which == TRibbonColorInput::Red) r = V;
  if (Which == TRibbonColorInput::Green) g = V;
  if (Which == TRibbonColorInput::Blue) b = V;
  return MakeColor(r, g, b);
}

bool WholeNumber(const QString& Text, std::int32_t& Value) {
  bool ok = false;
  const qlonglong v = Text.trimmed().toLongLong(&ok);
  if (!ok) return false;
  // Clamped one step beyond the byte range so that the cast cannot overflow: 5000000000 becomes
  // 256, which InputChanged then limits to 255. Empty text or "12.5" has already failed above.
  Value = static_cast<std::int32_t>(std::clamp<qlonglong>(v, -1, 256));
  return true;
}

}  // namespace

// --- picker ---

TRibbonColorPicker::TRibbonColorPicker(TRibbonCustomColorEdit& Item) : FItem(Item) {
  for (std::size_t i = 0; i < FBasic.size(); ++i) FBasic[i].Color = MakeColor(kBasic[i][0], kBasic[i][1], kBasic[i][2]);
  Layout();
  // The texts are filled directly and not through SetColorRGB, because that would call Changed and
  // reach for the item's popup while the picker is still being built.
  FillInputs(GetHSL());
}

std::int32_t TRibbonColorPicker::S(std::int32_t Value) const { return ScaleX(Value, 96, FPpi); }
std::int32_t TRibbonColorPicker::PickerWidth() const { return S(475); }
std::int32_t TRibbonColorPicker::PickerHeight() const { return S(320); }

void TRibbonColorPicker::SetPixelsPerInch(std::int32_t Value) {
  // Layout redraws the whole spectrum picture pixel by pixel, so an unchanged resolution must not
  // reach it.
  if (Value <= 0 || Value == FPpi) return;
  FPpi = Value;
  Layout();
}

void TRibbonColorPicker::Layout() {
  for (std::int32_t r = 0; r < 6; ++r)
    for (std::int32_t c = 0; c < 8; ++c) {
      // A step of 26 with cells of 22 leaves a gap of 4, which has room for the selection frame
      // drawn outside a cell. At 96 per inch, row 1 and column 2 give left 62, top 51, right 83
      // and bottom 72.
      const std::int32_t l = S(10) + S(26) * c, t = S(25) + S(26) * r;
      FBasic[static_cast<std::size_t>(r * 8 + c)].Rect = {l, t, l + S(22) - 1, t + S(22) - 1};
    }
  for (std::int32_t r = 0; r < 3; ++r)
    for (std::int32_t c = 0; c < 8; ++c) {
      // The basic rows end their last step at 25 + 6 * 26 = 181, so starting at 205 leaves space
      // for the second label.
      const std::int32_t l = S(10) + S(26) * c, t = S(205) + S(26) * r;
      FCustom[static_cast<std::size_t>(r * 8 + c)].Rect = {l, t, l + S(22) - 1, t + S(22) - 1};
    }
  FSpectrumRect = {S(235), S(10), S(235) + S(200) - 1, S(10) + S(200) - 1};
  const std::int32_t barLeft = FSpectrumRect.Right + 1 + S(10);
  FLumBarRect = {barLeft, FSpectrumRect.Top, barLeft + S(15) - 1, FSpectrumRect.Bottom};
  // Five pixels below the field and 40 high at 96 per inch: the field ends at 209, so the preview
  // runs from 215 to 254.
  FPreview.Rect = {FSpectrumRect.Left, FSpectrumRect.Bottom + 1 + S(5), FSpectrumRect.Left + S(60) - 1,
                   FSpectrumRect.Bottom + S(5) + S(40)};
  // Hue across, saturation up, at half luminance; squares of a hundredth.
  const std::int32_t w = FSpectrumRect.Width(), h = FSpectrumRect.Height();
  // Whole pixels per hundredth, at least one. A field of 200 gives squares of 2; one of 250 also
  // gives 2, and the limit of 99 below then holds the columns from 198 on at the last hue.
  const std::int32_t cw = std::max(w / 100, 1), ch = std::max(h / 100, 1);
  // The three-byte format is the one Paint copies row by row without conversion; another format
  // here would break that copy.
  FSpectrum = QImage(w, h, QImage::Format_BGR888);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const std::int32_t k = std::min(x / cw, 99), j = std::min((h - 1 - y) / ch, 99);
      const TGraphicsColor c = TColorTools::HSLToColor({k / 100.0, j / 100.0, 0.5});
      FSpectrum.setPixelColor(x, y, ToQColor(c));
    }
  // The size follows the resolution too, so it is set again with every new layout.
  ClientWidth = PickerWidth();
  ClientHeight = PickerHeight();
}

T2DIntRect TRibbonColorPicker::InputRect(TRibbonColorInput Input) const {
  const int i = static_cast<int>(Input);
  // Hue, saturation and luminance fill the left column, red, green and blue the right one. Green
  // is 4, so it lands in the second row at left 420 and top 240 at 96 per inch.
  const std::int32_t l = S(i < 3 ? 330 : 420), t = S(215 + 25 * (i % 3));
  return {l, t, l + S(30) - 1, t + S(21) - 1};
}

T2DIntRect TRibbonColorPicker::ButtonRect(TRibbonColorButton Button) const {
  const std::int32_t t = S(290), b = t + S(24) - 1;
  switch (Button) {
    case TRibbonColorButton::OK: return {S(10), t, S(10) + S(60) - 1, b};
    case TRibbonColorButton::Cancel: return {S(80), t, S(80) + S(60) - 1, b};
    default: return {FSpectrumRect.Left, t, FSpectrumRect.Right, b};
  }
}

QString TRibbonColorPicker::InputLabel(TRibbonColorInput Input) {
  // Indexed by the enum's value, as are FInputs and InputRect; a new or moved value in
  // TRibbonColorInput needs all of them changed together.
  static const char* const names[] = {"Hue:", "Sat:", "Lum:", "Red:", "Green:", "Blue:"};
  return QString::fromStdString(Translate(names[static_cast<int>(Input)]));
}

QString TRibbonColorPicker::ButtonCaption(TRibbonColorButton Button) {
  static const char* const names[] = {"OK", "Cancel", "Add to custom colors"};
  return QString::fromStdString(Translate(names[static_cast<int>(Button)]));
}

QString TRibbonColorPicker::InputText(TRibbonColorInput Input) const { return FInputs[static_cast<std::size_t>(Input)]; }

THSLColor TRibbonColorPicker::GetHSL() const {
  // The stored values are preferred because the way back from RGB loses information: black has no
  // hue or saturation, so dragging luminance to 0 and up again would otherwise end in gray.
  return FHSLValid ? FStoredHSL : TColorTools::ColorToHSL(FCurrentColor);
}

void TRibbonColorPicker::FillInputs(const THSLColor& HSL) {
  // Inputs show 0 to 255 while the values run from 0 to 1: a hue of 0.5 is 127.5 and shows as 128.
  FInputs[0] = QString::number(RoundHalfEven(HSL.H * 255));
  FInputs[1] = QString::number(RoundHalfEven(HSL.S * 255));
  FInputs[2] = QString::number(RoundHalfEven(HSL.L * 255));
  FInputs[3] = QString::number(GetRValue(FCurrentColor));
  FInputs[4] = QString::number(GetGValue(FCurrentColor));
  FInputs[5] = QString::number(GetBValue(FCurrentColor));
}

void TRibbonColorPicker::UpdateAddButton() {
  // No colour counts as known, since clNone marks a free custom cell and cannot be added as a
  // colour.
  bool known = FCurrentColor == clNone;
  for (const auto& c : FBasic) known = known || c.Color == FCurrentColor;
  for (const auto& c : FCustom) known = known || c.Color == FCurrentColor;
  FAddEnabled = !known;
}

void TRibbonColorPicker::Changed() {
  // Comes before the callback, so that a listener reading the picker's state already finds the Add
  // button right for the new colour.
  UpdateAddButton();
  if (OnStateChanged) OnStateChanged();
  if (IRibbonPopup* p = FItem.Popup()) p->Invalidate();
}

void TRibbonColorPicker::Open(TGraphicsColor Color) {
  // Every part from the colour, also when it is the one shown last.
  FRefresh = true;
  // Without FRefresh this would return early when the last session ended on the same colour,
  // leaving the HSL values stored then in use.
  SetColorRGB(Color);
  FRefresh = false;
  // The picker lives on between openings, so an earlier OK must be cleared, or the next
  // Cancel-free closing would count as accepted.
  FAccepted = false;
  FDragging = false;
  // No cell is current yet; the first arrow key looks for the one holding the shown colour.
  FKeyCell = -1;
}

void TRibbonColorPicker::SetColorRGB(TGraphicsColor Color) {
  if (Color == FCurrentColor && !FRefresh) return;
  FCurrentColor = Color;
  FPreview.Color = Color;
  // The stored HSL values belong to the previous colour, so GetHSL must compute them anew from
  // here on.
  FHSLValid = false;
  FillInputs(TColorTools::ColorToHSL(Color));
  Changed();
}

void TRibbonColorPicker::SetColorHSL(double H, double Sat, double L) {
  H = std::clamp(H, 0.0, 1.0);
  Sat = std::clamp(Sat, 0.0, 1.0);
  L = std::clamp(L, 0.0, 1.0);
  // There is no test for an unchanged colour: at luminance 0 each hue gives the same black, yet
  // the new hue must still be stored and shown.
  FCurrentColor = TColorTools::HSLToColor({H, Sat, L});
  FPreview.Color = FCurrentColor;
  FStoredHSL = {H, Sat, L};
  FHSLValid = true;
  FillInputs(FStoredHSL);
  Changed();
}

void TRibbonColorPicker::InputChanged(TRibbonColorInput Input, const QString& Text) {
  std::int32_t v = 0;
  // Text that is not a whole number yet, such as an empty input while typing, leaves both the
  // colour and the text alone.
  if (!WholeNumber(Text, v)) return;
  v = std::clamp(v, 0, 255);
  THSLColor hsl = GetHSL();
  switch (Input) {
    // Dividing by 255 is undone by FillInputs, so a typed 128 reads 128 again. The other two parts
    // come from GetHSL and stay as they were.
    case TRibbonColorInput::Hue: SetColorHSL(v / 255.0, hsl.S, hsl.L); break;
    case TRibbonColorInput::Sat: SetColorHSL(hsl.H, v / 255.0, hsl.L); break;
    case TRibbonColorInput::Lum: SetColorHSL(hsl.H, hsl.S, v / 255.0); break;
    default: {
      const TGraphicsColor c = ReplaceByte(FCurrentColor, Input, static_cast<std::uint8_t>(v));
      if (c == FCurrentColor) {
        // Nothing changed, but a typed 300 must read 255 again.
        FillInputs(GetHSL());
        if (OnStateChanged) OnStateChanged();
      } else {
        SetColorRGB(c);
      }
    }
  }
}

void TRibbonColorPicker::AddToCustomColors() {
  if (FCurrentColor == clNone) return;
  for (auto& c : FCustom)
    if (c.Color == clNone) {
      c.Color = FCurrentColor;
      Changed();
      return;
    }
}

void TRibbonColorPicker::PressButton(TRibbonColorButton Button) {
  if (Button == TRibbonColorButton::Add) {
    AddToCustomColors();
    return;
  }
  // "Cancel" closes without taking the colour.
  FAccepted = Button == TRibbonColorButton::OK;
  if (IRibbonPopup* p = FItem.Popup()) p->ClosePopup();
}

void TRibbonColorPicker::FieldOrBar(std::int32_t X, std::int32_t Y) {
  const T2DIntRect& f = FSpectrumRect;
  const std::int32_t dx = X - f.Left, dy = Y - f.Top;
  // The first column and row are left out, as the frame is drawn there. At 200 pixels, 50 across
  // and 50 down give hue 0.25 and saturation 0.75; luminance is kept.
  if (dx > 0 && dy > 0 && dx < f.Width() && dy < f.Height()) {
    SetColorHSL(static_cast<double>(dx) / f.Width(), 1 - static_cast<double>(dy) / f.Height(), GetHSL().L);
    return;
  }
  const T2DIntRect& b = FLumBarRect;
  const std::int32_t by = Y - b.Top;
  // Works by position alone, so a drag that leaves the field and enters the bar goes on to change
  // the luminance, and one outside both keeps the last colour. At 200 pixels, 50 down gives 0.75.
  if (X >= b.Left && X <= b.Right && by > 0 && by < b.Height()) {
    const THSLColor hsl = GetHSL();
    SetColorHSL(hsl.H, hsl.S, 1 - static_cast<double>(by) / b.Height());
  }
}

void TRibbonColorPicker::MouseDown(bool LeftButton, std::int32_t X, std::int32_t Y) {
  if (!LeftButton) return;
  for (std::size_t i = 0; i < FBasic.size(); ++i)
    if (FBasic[i].Rect.Contains(X, Y)) {
      FKeyCell = static_cast<std::int32_t>(i);
      // A press on a cell returns without starting a drag, so moving on over the field does not
      // replace the chosen colour.
      SetColorRGB(FBasic[i].Color);
      return;
    }
  for (std::size_t i = 0; i < FCustom.size(); ++i)
    if (FCustom[i].Rect.Contains(X, Y)) {
      // Basic and custom cells share one numbering for the keys: 0 to 47 basic, 48 to 71 custom. A
      // free custom cell picks clNone, which means no colour.
      FKeyCell = 48 + static_cast<std::int32_t>(i);
      SetColorRGB(FCustom[i].Color);
      return;
    }
  FDragging = true;
  FieldOrBar(X, Y);
}

void TRibbonColorPicker::MouseMove(std::int32_t X, std::int32_t Y) {
  if (FDragging) FieldOrBar(X, Y);
}

void TRibbonColorPicker::MouseUp(bool LeftButton, std::int32_t, std::int32_t) {
  if (LeftButton) FDragging = false;
}

bool TRibbonColorPicker::Key(TRibbonPopupKey Key) {
  switch (Key) {
    case TRibbonPopupKey::Enter: PressButton(TRibbonColorButton::OK); return true;
    case TRibbonPopupKey::Escape: PressButton(TRibbonColorButton::Cancel); return true;
    default: break;
  }
  // The cell is remembered by number and not found again by colour, since several cells can hold
  // the same one, as free custom cells do; a search would fall back to the first of them.
  std::int32_t at = FKeyCell;
  if (at < 0) {
    // From the cell of the colour shown; without one, the first cell.
    for (std::int32_t i = 0; i < 72 && at < 0; ++i)
      if ((i < 48 ? FBasic[static_cast<std::size_t>(i)].Color : FCustom[static_cast<std::size_t>(i - 48)].Color) ==
          FCurrentColor)
        at = i;
  }
  if (at < 0) {
    // With no matching cell, the first key press only enters the grid at its first cell and does
    // not move yet.
    at = 0;
  } else {
    switch (Key) {
      case TRibbonPopupKey::Left: at = std::max(at - 1, 0); break;
      case TRibbonPopupKey::Right: at = std::min(at + 1, 71); break;
      case TRibbonPopupKey::Up:
      // One row up, or no move in the top row. Left and Right above run on across row ends: Right
      // from 7 goes to 8.
      case TRibbonPopupKey::PageUp: at = at >= 8 ? at - 8 : at; break;
      case TRibbonPopupKey::Down:
      // One row down, also from the basic into the custom grid: 42 goes to 50. From 65, in the
      // last row, 73 would be past the end, so it stays.
      case TRibbonPopupKey::PageDown: at = at + 8 <= 71 ? at + 8 : at; break;
      default: break;
    }
  }
  if (Key == TRibbonPopupKey::Home) at = 0;
  if (Key == TRibbonPopupKey::End) at = 71;
  FKeyCell = at;
  SetColorRGB(at < 48 ? FBasic[static_cast<std::size_t>(at)].Color : FCustom[static_cast<std::size_t>(at - 48)].Color);
  // SetColorRGB returns early when the next cell has the same colour, so the repaint is asked for
  // here as well.
  if (IRibbonPopup* p = FItem.Popup()) p->Invalidate();
  return true;
}

void TRibbonColorPicker::DrawCell(QImage& P, const TRibbonColorCell& Cell, bool Selected) const {
  const TRibbonAppearance* a = FItem.Appearance();
  if (!a) return;
  const T2DIntRect all = RibbonPictureRect(P);
  if (Cell.Color == clNone)
    EmptyBox(P, Cell.Rect, a->Element.EditItemFrameColor, all);
  else
    RibbonFramedRect(P, Cell.Rect, Cell.Color, a->Element.EditItemFrameColor, all);
  if (Selected) {
    T2DIntRect out = Cell.Rect;
    // One pixel outside the cell, in the gap between cells, so that the selection does not cover
    // any of the colour.
    out.Inflate(1, 1);
    RibbonFrameRect(P, out, a->Element.ActiveFrameColor, all);
  }
}

void TRibbonColorPicker::Paint(QImage& P) {
  const TRibbonAppearance* a = FItem.Appearance();
  TRibbonBaseToolbarDispatch* d = FItem.Dispatch();
  const ITextMeasurer* tm = d ? d->GetTextMeasurer() : nullptr;
  if (!a || !tm) return;
  const T2DIntRect all = RibbonPictureRect(P);
  RibbonFramedRect(P, all, a->Pane.GradientFromColor, a->Pane.BorderDarkColor, all);
  const TTextFont f = RibbonTextFont(a->Element.CaptionFont, FPpi);
  const TGraphicsColor text = a->Element.IdleCaptionColor;
  const std::int32_t th = tm->Extent(u"Wy", f).Height;
  // Each text clipped to its own extent: drawing works through the clip.
  auto write = [&](std::int32_t X, std::int32_t Y, const std::u16string& S) {
    // The measured extent serves as the clip, and text wholly outside the picture is skipped by
    // the test below.
    const TTextExtent e = tm->Extent(S, f);
    T2DIntRect clip;
    if (T2DIntRect{X, Y, X + e.Width, Y + e.Height}.Intersection(all, clip))
      TGUITools::DrawText(P, X, Y, S, text, clip, f, *tm);
  };
  auto label = [&](const char* Text, const T2DIntRect& Below) {
    write(Below.Left, Below.Top - th * 12 / 10, QString::fromStdString(Translate(Text)).toStdU16String());
  };
  label("Basic colors:", FBasic[0].Rect);
  // Selection goes by colour, so if two cells hold the current one, both are framed.
  for (const auto& c : FBasic) DrawCell(P, c, c.Color == FCurrentColor);
  label("Custom colors:", FCustom[0].Rect);
  for (const auto& c : FCustom) DrawCell(P, c, c.Color == FCurrentColor);

  if (P.format() == QImage::Format_BGR888) {
    // Row by row: both pictures hold blue, green, red.
    const std::int32_t w = std::min(FSpectrum.width(), P.width() - FSpectrumRect.Left);
    for (std::int32_t y = 0; y < FSpectrum.height() && FSpectrumRect.Top + y < P.height() && w > 0; ++y)
      std::memcpy(P.scanLine(FSpectrumRect.Top + y) + 3 * FSpectrumRect.Left, FSpectrum.constScanLine(y),
                  static_cast<std::size_t>(3 * w));
  }
  RibbonFrameRect(P, FSpectrumRect, a->Element.EditItemFrameColor, all);
  const THSLColor hsl = GetHSL();
  const std::int32_t step = std::max(FLumBarRect.Height() / 100, 1);
  for (std::int32_t i = 0; i < 100; ++i) {
    const TGraphicsColor c = TColorTools::HSLToColor({hsl.H, hsl.S, 1 - i / 100.0});
    const std::int32_t top = FLumBarRect.Top + i * step;
    // The last strip reaches to the bottom of the bar and takes up what the whole-pixel step
    // leaves over: 250 pixels give steps of 2, so strip 99 starts at 198 and covers the rest.
    const std::int32_t bottom = i == 99 ? FLumBarRect.Bottom : std::min(top + step - 1, FLumBarRect.Bottom);
    if (top <= bottom) FillBox(P, {FLumBarRect.Left, top, FLumBarRect.Right, bottom}, c, all);
  }
  RibbonFrameRect(P, FLumBarRect, a->Element.EditItemFrameColor, all);

  DrawCell(P, FPreview, false);
  write(FPreview.Rect.Left, FPreview.Rect.Bottom + 1 + th / 10, QString::fromStdString(Translate("Color")).toStdU16String());
  for (int i = 0; i < 6; ++i) {
    const auto which = static_cast<TRibbonColorInput>(i);
    const T2DIntRect r = InputRect(which);
    const std::u16string s = InputLabel(which).toStdU16String();
    const std::int32_t w = tm->Extent(s, f).Width;
    write(r.Left - 4 - w, r.Top + (r.Height() - th) / 2, s);
  }
  // The luminance marker right of the bar.
  const std::int32_t R = FLumBarRect.Right;
  // Maps luminance 1 to the top row of the bar and 0 to just above its bottom row. With the bar
  // from 10 to 209, a luminance of 0.5 gives 209 - 99 - 1 = 109.
  const std::int32_t y = FLumBarRect.Bottom - RoundHalfEven((FLumBarRect.Height() - 2) * hsl.L) - 1;
  // A triangle with its tip at the bar: column dx holds 2 * dx + 1 pixels, from 1 up to 13.
  for (std::int32_t dx = 0; dx <= 6; ++dx)
    for (std::int32_t dy = -dx; dy <= dx; ++dy) Pixel(P, R + 1 + dx, y + dy, text, all);
  // The cross on the field, open in the middle.
  T2DIntRect inner = FSpectrumRect;
  // Reduced by the frame, and used as the clip below, so that a cross near the edge does not paint
  // over the frame or the bar beside it.
  inner.Inflate(-1, -1);
  const std::int32_t cx = inner.Left + RoundHalfEven(inner.Width() * hsl.H);
  const std::int32_t cy = inner.Bottom - RoundHalfEven(inner.Height() * hsl.S);
  // Four arms, each three pixels thick and from 3 to 6 pixels away from the centre, leave the
  // picked colour itself visible.
  for (std::int32_t k = 3; k <= 6; ++k)
    for (std::int32_t t = -1; t <= 1; ++t) {
      Pixel(P, cx - k, cy + t, clBlack, inner);
      Pixel(P, cx + k, cy + t, clBlack, inner);
      Pixel(P, cx + t, cy - k, clBlack, inner);
      Pixel(P, cx + t, cy + k, clBlack, inner);
    }
}

// --- item ---

TRibbonCustomColorEdit::TRibbonCustomColorEdit(QObject* Owner) : TRibbonBaseButton(Owner) {
  FButtonKind = TRibbonButtonKind::BkDropdown;
  FCaption = QStringLiteral("Color dialog");
  FCurrentState = TRibbonItemState::isNormal;
  FAllowedStates = StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isNormal);
}

TRibbonCustomColorEdit::~TRibbonCustomColorEdit() {
  // The window refers to the picker.
  FPopup.reset();
  FPicker.reset();
}

void TRibbonCustomColorEdit::SetColor(TGraphicsColor Value) {
  // Changes the colour without calling OnChange, so code can set it freely; SetColorAndNotify is
  // the way for the user's choice.
  if (Value == FColor) return;
  FColor = Value;
  VisualsChanged();
}

void TRibbonCustomColorEdit::SetColorAndNotify(TGraphicsColor Value) {
  if (Value == FColor) return;
  // The colour is stored before OnChange runs, so a handler that reads the item gets the new
  // value.
  SetColor(Value);
  if (OnChange) OnChange(this);
}

void TRibbonCustomColorEdit::SetWidth(std::int32_t Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  MetricsChanged();
}

void TRibbonCustomColorEdit::SetTableBehaviour(TRibbonItemTableBehaviour Value) {
  if (Value == FTableBehaviour) return;
  FTableBehaviour = Value;
  MetricsChanged();
}

void TRibbonCustomColorEdit::SetGroupBehaviour(TRibbonItemGroupBehaviour Value) {
  if (Value == FGroupBehaviour) return;
  FGroupBehaviour = Value;
  MetricsChanged();
}

// The popup object is kept after it closes, so its existence alone does not mean that the window
// is showing.
bool TRibbonCustomColorEdit::IsPopupActive() const { return FPopup && FPopup->IsOpen(); }

void TRibbonCustomColorEdit::ClosePopups(TRibbonComponent* Except) {
  if (Except != this && IsPopupActive()) FPopup->ClosePopup();
}

void TRibbonCustomColorEdit::CalcRects(T2DIntRect& Caption, T2DIntRect& Box, T2DIntRect& Dropdown) const {
  // Zeros and not an empty rectangle: the box starts at Caption.Right and Caption.Top, so without
  // a caption it begins at 0, 0.
  Caption = {0, 0, 0, 0};
  Box = Dropdown = {0, 0, -1, -1};
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance) return;
  const TRibbonMetrics m = Metrics();
  if (tm && !FCaption.isEmpty() && FCurrentState != TRibbonItemState::isCollapsed) {
    const std::int32_t w = tm->Extent(RibbonOneLine(FCaption).toStdU16String(), CaptionTextFont()).Width;
    Caption = {0, 1, w + 2 * m.SmallItemFrameSize + m.SmallItemGap, m.PaneLineHeight - 2};
  }
  // FWidth is the width of the box alone, at 96 per inch. With a caption ending at 50 and a scaled
  // width of 60, the box runs from 50 to 109.
  Box = {Caption.Right, Caption.Top, ScaleX(FWidth, 96, GetPixelsPerInch()) + Caption.Right - 1, m.PaneLineHeight - 1};
  // Lies inside the right end of the box and is one pixel wider than the box is high: with Right
  // at 109 and a height of 22 it starts at 87.
  Dropdown = {Box.Right - Box.Height(), Box.Top, Box.Right, Box.Bottom};
}

std::int32_t TRibbonCustomColorEdit::GetWidth() {
  // Returns -1 when the item cannot be measured at all; without this test the empty box would give
  // a width of 0.
  if (!FDispatch || !FAppearance) return -1;
  T2DIntRect c, b, d;
  CalcRects(c, b, d);
  return b.Right + 1;
}

void TRibbonCustomColorEdit::UpdateRects() {
  T2DIntRect c, b, d;
  CalcRects(c, b, d);
  const T2DIntCoord o{FItemRect.Left, FItemRect.Top};
  FCaptionRect = c.Offset(o);
  FButtonRect = b.Offset(o);
  FDropdownRect = d.Offset(o);
}

void TRibbonCustomColorEdit::SetRect(const T2DIntRect& Rect) {
  // The box moves (right) or stretches (client); a left-aligned one stays.
  if (FAlign == TRibbonAlignment::riRight) {
    const std::int32_t d = Rect.Right - FButtonRect.Right;
    if (d > 0) {
      FButtonRect.Left += d;
      FButtonRect.Right += d;
    }
  } else if (FAlign == TRibbonAlignment::riClient) {
    if (Rect.Right > FButtonRect.Right) FButtonRect.Right = Rect.Right;
  }
  // The drop part keeps its width (right - width would grow it by a pixel
  // at every widening).
  const std::int32_t w = FDropdownRect.Width();
  FDropdownRect.Right = FButtonRect.Right;
  FDropdownRect.Left = FDropdownRect.Right - w + 1;
}

T2DIntCoord TRibbonCustomColorEdit::PressPoint(bool) const {
  // The middle of the drop part, which lies within the bounds that MouseDown tests before it opens
  // the picker.
  return {(FDropdownRect.Left + FDropdownRect.Right) / 2, (FDropdownRect.Top + FDropdownRect.Bottom) / 2};
}

void TRibbonCustomColorEdit::MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X,
                                       std::int32_t Y) {
  TRibbonBaseButton::MouseDown(Button, Shift, X, Y);
  const T2DIntRect& d = FDropdownRect;
  // The comparisons are strict, so the drop part's border pixels do not open the picker, and
  // neither does the rest of the box.
  if (FEnabled && Button == TRibbonMouseButton::mbLeft && X > d.Left && X < d.Right && Y > d.Top && Y < d.Bottom)
    OpenPicker();
}

void TRibbonCustomColorEdit::MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y) {
  // The drop-down kind would open a menu on release; the picker opened on the press.
  const TRibbonButtonKind kind = FButtonKind;
  // Switched just for the call to the base class and put back right after, since the item is a
  // drop-down button everywhere else.
  FButtonKind = TRibbonButtonKind::BkButton;
  TRibbonBaseButton::MouseUp(Button, Shift, X, Y);
  FButtonKind = kind;
}

void TRibbonCustomColorEdit::OpenPicker() {
  if (!FDispatch || !FAppearance) return;
  IRibbonPopupFactory* factory = FDispatch->GetPopupFactory();
  if (!factory) return;
  // Picker and popup are made together on first use and kept; the later code relies on an existing
  // picker having a popup.
  if (!FPicker) {
    FPicker = std::make_unique<TRibbonColorPicker>(*this);
    FPicker->SetPixelsPerInch(GetPixelsPerInch());
    FPopup = factory->CreateColorPickerPopup(*FPicker);
    if (!FPopup) {
      // Dropped again when no window could be made, so that the next press starts over and does
      // not meet a picker without a popup.
      FPicker.reset();
      return;
    }
    FPopup->SetSizeable(false);
    FPopup->OnClosePopup = [this] { PickerClosed(); };
  }
  // Repeated for a kept picker, because the resolution may have changed since the last opening;
  // the size read below depends on it.
  FPicker->SetPixelsPerInch(GetPixelsPerInch());
  FPicker->Open(FColor);
  const std::int32_t w = FPicker->PickerWidth(), h = FPicker->PickerHeight();
  // Lines up the right edges of window and box: with the box ending at 599 and a width of 475, the
  // window starts at 125.
  const T2DIntCoord p = FDispatch->ClientToScreen({FButtonRect.Right - w + 1, FButtonRect.Bottom});
  const T2DIntCoord origin = FDispatch->ClientToScreen({0, 0});
  FPopup->PopupBelow(PlaceRibbonPopup(p, true, origin.X, factory->AvailableRect(p), w, h), w, h);
  VisualsChanged();
}

void TRibbonCustomColorEdit::PickerClosed() {
  // The release of the opening press went to the picker.
  FPressedPart = TRibbonButtonPart::None;
  FButtonState = TRibbonButtonState::Idle;
  VisualsChanged();
  // Comes last, so that OnChange finds the item idle again. A closing without OK or Enter leaves
  // FColor as it was, whatever was tried in the picker.
  if (FPicker && FPicker->Accepted()) SetColorAndNotify(FPicker->CurrentColor());
}

void TRibbonCustomColorEdit::Draw(QImage& Bitmap, const T2DIntRect& ClipRect) {
  const ITextMeasurer* tm = FDispatch ? FDispatch->GetTextMeasurer() : nullptr;
  if (!FDispatch || !FAppearance || !tm || FButtonRect.Width() <= 1) return;
  const TRibbonMetrics m = Metrics();
  const TRibbonElementAppearance& a = FAppearance->Element;
  TRibbonElementColors c;
  GetColors(c, false);
  // No colour is shown as a checkerboard, the same picture the picker uses for a free cell.
  if (FColor == clNone)
    EmptyBox(Bitmap, FButtonRect, c.EditItemFrameColor, ClipRect);
  else
    RibbonFramedRect(Bitmap, FButtonRect, FColor, c.EditItemFrameColor, ClipRect);
  // Only the right side can join a neighbour; on the left the drop part meets its own box.
  const bool joinedRight = FGroupBehaviour == TRibbonItemGroupBehaviour::GbBeginsGroup ||
                           FGroupBehaviour == TRibbonItemGroupBehaviour::GbContinuesGroup;
  // Drawn after the box, because it lies on top of the box's right end and would be painted over
  // otherwise.
  TButtonTools::DrawRoundFrame(Bitmap, FDropdownRect, c.EditItemFrameColor, c.InnerLightColor, c.InnerDarkColor,
                               c.GradientFromColor, c.GradientToColor, c.GradientType, false, joinedRight, false, false,
                               0, ClipRect);
  const TTextFont f = CaptionTextFont();
  const TGraphicsColor cc = FEnabled ? c.CaptionColor : a.DisabledCaptionColor;
  const TTextExtent dots = tm->Extent(u"...", f);
  T2DIntRect dropClip;
  if (FDropdownRect.Intersection(ClipRect, dropClip))
    TGUITools::DrawText(Bitmap, FDropdownRect.Left + (FDropdownRect.Width() - dots.Width) / 2,
                        FDropdownRect.Top + (FDropdownRect.Height() - dots.Height) / 2, u"...", cc, dropClip, f, *tm);
  // The caption is the last part drawn, so leaving here still shows the box and the drop part.
  // Collapsed items have no caption rectangle either, as CalcRects skips it.
  if (FCurrentState == TRibbonItemState::isCollapsed || FCaption.isEmpty()) return;
  const std::int32_t th = tm->Extent(u"Wy", f).Height;
  T2DIntRect clip;
  if (FCaptionRect.Intersection(ClipRect, clip))
    TGUITools::DrawText(Bitmap, FCaptionRect.Left + m.SmallItemFrameSize,
                        FCaptionRect.Top + (FCaptionRect.Height() - th) / 2, RibbonOneLine(FCaption).toStdU16String(),
                        cc, clip, f, *tm);
}
