#pragma once
// The ribbon's two-part hint: an optional glyph on the left, a bold title
// and a word-wrapped body, sized to be neither very wide nor taller than
// wide. Title, body, image and help context travel as separate fields, so
// any text (a ";" or a "|" in a body, a name from a file) shows as written.
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

#include "platform/TextMeasurer.h"
#include "ui/RibbonAppearance.h"
#include "ui/RibbonGeometry.h"

class TRibbonImageList;

struct THintRectData {
  std::u16string Title;
  std::u16string Body;
  std::int32_t ImageIndex = -1;
  std::int32_t HelpContext = 0;
};

// Greedy word wrap within Width (a word wider than Width keeps a line of
// its own); lines end at spaces, the text's own line breaks are spaces.
std::vector<std::u16string> WrapHintText(const std::u16string& Text, std::int32_t Width, const TTextFont& Font,
                                         const ITextMeasurer& Measurer);

class TRibbonHint {
 public:
  // Font: the plain hint font (pixels, at the screen's resolution).
  TRibbonHint(const ITextMeasurer& Measurer, TTextFont Font, std::int32_t PixelsPerInch = 96);

  // A title without body is shown as the body.
  void SetData(THintRectData Data);
  const THintRectData& Data() const { return FData; }
  void SetImages(const TRibbonImageList* Images) { FImages = Images; }
  void SetAppearance(const TRibbonAppearance* Appearance) { FAppearance = Appearance; }

  // The window's rectangle for wrapping width W.
  T2DIntRect Measure(std::int32_t W);
  // MaxWidth limited to a quarter of the screen, then re-wrapped when more
  // than 2.5 times as wide as high, and once more when narrower than high.
  T2DIntRect CalcHintRect(std::int32_t MaxWidth, std::int32_t ScreenWidth);
  // Paints into a 24-bit picture the size of the last measured rectangle.
  void Paint(QImage& Picture) const;

  std::int32_t TitleHeight() const { return FTitleHeight; }
  std::int32_t BodyHeight() const { return FBodyHeight; }
  TTextFont TitleFont() const;

 private:
  std::int32_t Scale(std::int32_t N) const { return (N * FPixelsPerInch + 48) / 96; }
  const ITextMeasurer& FMeasurer;
  TTextFont FFont;
  std::int32_t FPixelsPerInch;
  THintRectData FData;
  const TRibbonImageList* FImages = nullptr;
  const TRibbonAppearance* FAppearance = nullptr;
  std::int32_t FTitleHeight = 0, FBodyHeight = 0, FWrapWidth = 0;
};
