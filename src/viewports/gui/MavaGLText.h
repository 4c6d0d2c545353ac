#pragma once
// Text of the OpenGL viewports: the two process-wide fonts (normal and
// small, typeface Arial, mapped to Liberation Sans with fontconfig's
// fallbacks for the scripts it lacks) and the pictures of drawn strings.
// A string is drawn by QPainter into a small RGBA picture once and kept in a
// bounded cache, so any Unicode text shows (the GL bitmap fonts of old
// covered 256 codes only) and a steady frame draws no text anew.
#include <cstdint>
#include <string>

#include <QFont>
#include <QImage>

namespace MavaGLText {

enum TFontKind : int { NormalFont = 0, SmallFont = 1 };

std::int32_t RequestedHeight(TFontKind Kind);
// False when Height is 0 or unchanged.
bool SetRequestedHeight(TFontKind Kind, std::int32_t Height);

// The font at a device pixel ratio and screen resolution.
QFont Font(TFontKind Kind, double PixelRatio);
// Width and height of Text in logical pixels, and the descent below the baseline.
double TextWidth(TFontKind Kind, const std::string& Text);
double TextHeight(TFontKind Kind);

// Text drawn in Colour (RGBA 0..255) at the ratio: a picture whose row 0 is
// the bottom (as glDrawPixels reads it), the baseline Descent rows above it.
struct TTextPicture {
  QImage Image;
  std::int32_t Descent = 0;
};
const TTextPicture& Picture(TFontKind Kind, const std::string& Text, std::uint32_t Rgba, double PixelRatio);

}  // namespace MavaGLText
