/*
 * Wraps, sizes and paints a hint made of an optional image, a title and a body. CalcHintRect tries
 * wrapping widths through Measure, which stores the last width and the title and body heights in
 * the object. Paint wraps the text again with that stored width and places it by the stored title
 * height. So after SetData, or a change of images, the hint must be measured again before it is
 * painted.
 */
#include "ui/RibbonHint.h"

#include <algorithm>
#include <cmath>

#include "ui/GUITools.h"
#include "ui/RibbonImageList.h"

// Splits the text into words first, so runs of blanks collapse to one space and blanks at either
// end disappear. Empty or blank text gives no lines at all.
std::vector<std::u16string> WrapHintText(const std::u16string& Text, std::int32_t Width, const TTextFont& Font,
                                         const ITextMeasurer& Measurer) {
  std::vector<std::u16string> words;
  std::u16string w;
  for (char16_t c : Text) {
    if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\t') {
      if (!w.empty()) words.push_back(w), w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) words.push_back(w);
  std::vector<std::u16string> lines;
  std::u16string line;
  for (const std::u16string& word : words) {
    const std::u16string tryLine = line.empty() ? word : line + u' ' + word;
    // Measures the whole candidate line, so the joining space counts too. The test for an empty
    // line keeps an overlong first word from pushing a blank line ahead of it.
    if (!line.empty() && Measurer.Extent(tryLine, Font).Width > Width) {
      lines.push_back(line);
      line = word;
    } else {
      line = tryLine;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

namespace {
// The width returned is that of the widest line, which can be less than Width, or more when a
// single word does not fit.
TTextExtent WrappedExtent(const std::u16string& Text, std::int32_t Width, const TTextFont& Font,
                          const ITextMeasurer& M) {
  TTextExtent e;
  const auto lines = WrapHintText(Text, Width, Font, M);
  // A fixed sample gives all lines the same height whatever their letters; Paint uses the same
  // sample, so its lines fill the height measured here.
  const std::int32_t lineHeight = M.Extent(u"Wy", Font).Height;
  for (const auto& l : lines) e.Width = std::max(e.Width, M.Extent(l, Font).Width);
  e.Height = static_cast<std::int32_t>(lines.size()) * lineHeight;
  return e;
}
}  // namespace

TRibbonHint::TRibbonHint(const ITextMeasurer& Measurer, TTextFont Font, std::int32_t PixelsPerInch)
    : FMeasurer(Measurer), FFont(std::move(Font)), FPixelsPerInch(PixelsPerInch) {}

void TRibbonHint::SetData(THintRectData Data) {
  // Afterwards an empty body means there is no text at all.
  if (!Data.Title.empty() && Data.Body.empty()) std::swap(Data.Title, Data.Body);
  FData = std::move(Data);
}

TTextFont TRibbonHint::TitleFont() const {
  TTextFont f = FFont;
  f.Bold = true;
  // A point is 1/72 inch; adding 36 rounds to the nearest pixel, so 96 per inch adds 1 and 192
  // adds 3. A height of 0 or less stays as it is.
  if (f.Height > 0) f.Height += (FPixelsPerInch + 36) / 72;  // one point larger
  return f;
}

// Each call overwrites the stored layout, so the last call decides how Paint wraps.
T2DIntRect TRibbonHint::Measure(std::int32_t W) {
  FWrapWidth = W;
  FTitleHeight = FBodyHeight = 0;
  std::int32_t width = 0;
  if (!FData.Title.empty()) {
    const TTextExtent e = WrappedExtent(FData.Title, W, TitleFont(), FMeasurer);
    width = e.Width;
    // The gap below the title is part of the title height, so the body can start right after it.
    FTitleHeight = e.Height + (FData.Body.empty() ? 0 : Scale(5));
  }
  if (!FData.Body.empty()) {
    const TTextExtent e = WrappedExtent(FData.Body, W, FFont, FMeasurer);
    width = std::max(width, e.Width);
    FBodyHeight = e.Height;
  }
  std::int32_t h = FTitleHeight + FBodyHeight;
  if (FImages && FData.ImageIndex != -1) {
    width += Scale(8) + FImages->Width();
    const std::int32_t ih = FImages->Height();
    // Images up to 64 pixels high get room above and below: 32 * 1.55 = 49.6 asks for 50. The
    // stored text heights are not enlarged.
    const std::int32_t least = ih <= 64 ? static_cast<std::int32_t>(std::nearbyint(ih * 1.55)) : ih;
    h = std::max(h, least);
  }
  return {0, 0, width + Scale(10), h + Scale(2)};
}

T2DIntRect TRibbonHint::CalcHintRect(std::int32_t MaxWidth, std::int32_t ScreenWidth) {
  std::int32_t w = std::min(MaxWidth, ScreenWidth / 4);
  T2DIntRect r = Measure(w);
  auto width = [&] { return r.Right - r.Left; };
  auto height = [&] { return r.Bottom - r.Top; };
  if (width() * 2 > height() * 5) {
    w = height() * 5 / 2;
    r = Measure(w);
  }
  // The lambdas read r by reference and so see the second measurement. If 50 made the hint
  // narrower than high, 100 is the final width.
  if (width() < height()) r = Measure(w * 2);
  return r;
}

void TRibbonHint::Paint(QImage& Picture) const {
  if (!FAppearance || Picture.isNull()) return;
  const TRibbonPaneAppearance& p = FAppearance->Pane;
  const T2DIntRect c{0, 0, Picture.width() - 1, Picture.height() - 1};
  switch (p.GradientType) {
    case TBackgroundKind::BkSolid:
      TGUITools::DrawGradient(Picture, c, p.GradientFromColor, p.GradientFromColor, TBackgroundKind::BkSolid);
      break;
    case TBackgroundKind::BkHorizontalGradient:
      TGUITools::DrawGradient(Picture, c, p.GradientFromColor, p.GradientToColor, TBackgroundKind::BkHorizontalGradient);
      break;
    default:
      TGUITools::DrawGradient(Picture, c, p.GradientFromColor, p.GradientToColor, TBackgroundKind::BkVerticalGradient);
      break;
  }
  // The border goes on after the background, which covers the whole picture and would hide it.
  TGUITools::DrawHLine(Picture, c.Left, c.Right, c.Top, p.BorderDarkColor);
  TGUITools::DrawHLine(Picture, c.Left, c.Right, c.Bottom, p.BorderDarkColor);
  TGUITools::DrawVLine(Picture, c.Left, c.Top, c.Bottom, p.BorderDarkColor);
  TGUITools::DrawVLine(Picture, c.Right, c.Top, c.Bottom, p.BorderDarkColor);
  const TGraphicsColor text = FAppearance->Element.IdleCaptionColor;
  std::int32_t x = c.Left + Scale(5);
  // An index outside the list draws no image and leaves the text at the left margin.
  if (FImages && FData.ImageIndex >= 0 && FData.ImageIndex < FImages->Count()) {
    const std::int32_t column = FImages->Width() + Scale(8);
    // Draws on an ARGB32 copy and converts back, so the caller's picture keeps its format.
    QImage canvas = Picture.convertToFormat(QImage::Format_ARGB32);
    TGUITools::DrawBitmap(canvas, FImages->Image(FData.ImageIndex),
                          {c.Left + (column - FImages->Width()) / 2, c.Top + (c.Height() - FImages->Height()) / 2},
                          FImages->Width(), true, false);
    Picture = canvas.convertToFormat(Picture.format());
    x = c.Left + column + Scale(2);
  }
  // The stored width is 0 until Measure has run; the wrap then falls back to 1.
  const std::int32_t wrap = std::max(FWrapWidth, 1);
  if (!FData.Title.empty()) {
    const TTextFont f = TitleFont();
    const auto lines = WrapHintText(FData.Title, wrap, f, FMeasurer);
    const std::int32_t lh = FMeasurer.Extent(u"Wy", f).Height;
    // Centres the lines in the title band, gap included: one line of 16 in a band of 21 at 96 per
    // inch starts at 2 + 5 / 2 = 4.
    std::int32_t y = c.Top + Scale(2) + (FTitleHeight - static_cast<std::int32_t>(lines.size()) * lh) / 2;
    for (const auto& l : lines) {
      const std::int32_t lw = FMeasurer.Extent(l, f).Width;
      // Title lines are centred between the text's left edge and the right border, unlike the
      // body's, which start at x.
      TGUITools::DrawText(Picture, x + (c.Right - x + 1 - lw) / 2, y, l, text, c, f, FMeasurer);
      y += lh;
    }
  }
  if (!FData.Body.empty()) {
    const auto lines = WrapHintText(FData.Body, wrap, FFont, FMeasurer);
    const std::int32_t lh = FMeasurer.Extent(u"Wy", FFont).Height;
    const std::int32_t top = c.Top + FTitleHeight;
    // Centres the body in what the title leaves: with 60 rows, a title height of 21 and two lines
    // of 14, it starts at 21 + (59 - 21 + 1 - 28) / 2 = 26.
    std::int32_t y = top + (c.Bottom - top + 1 - static_cast<std::int32_t>(lines.size()) * lh) / 2;
    for (const auto& l : lines) {
      TGUITools::DrawText(Picture, x, y, l, text, c, FFont, FMeasurer);
      y += lh;
    }
  }
}
