/*
 * Stands in for real fonts with cells of fixed width and paints the text's extent as one filled
 * rectangle.
 */
#include "platform/TextMeasurer.h"

#include <algorithm>

#include <QColor>
#include <QImage>

TTextExtent TFixedTextMeasurer::Extent(const std::u16string& Text, const TTextFont& Font) const {
  const std::int32_t h = std::max(Font.Height, 0);
  // The cell width is rounded down before multiplying: height 15 at 50 percent gives 7, so four
  // characters take 28.
  return {static_cast<std::int32_t>(Text.size()) * (h * FAdvancePercent / 100), h};
}

void TFixedTextMeasurer::Draw(QImage& Picture, std::int32_t X, std::int32_t Y, const std::u16string& Text,
                              const TTextFont& Font, std::int32_t Color) const {
  const TTextExtent e = Extent(Text, Font);
  // Red is the low byte.
  const QColor c(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
  for (std::int32_t y = std::max(Y, 0); y < std::min(Y + e.Height, Picture.height()); ++y)
    for (std::int32_t x = std::max(X, 0); x < std::min(X + e.Width, Picture.width()); ++x) Picture.setPixelColor(x, y, c);
}
