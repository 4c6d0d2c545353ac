#pragma once
// Lightening, darkening, mixing and RGB/HSL conversion of colours for the
// ribbon and the themed controls. Colours are 0x00BBGGRR (red in the low
// byte); system colours (top bit set) are resolved to RGB first. The one place
// that turns them into QColor is ToQColor.
#include <cstdint>

#include <QColor>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaColorTypes.h"

using TGraphicsColor = TColor;

constexpr TGraphicsColor clDefault = 0x20000000;
constexpr TGraphicsColor clMenuText = static_cast<TGraphicsColor>(0x80000007u);

// Memory order blue, green, red, as in a 24-bit picture.
struct TRGBColor {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  bool operator==(const TRGBColor&) const = default;
};

struct THSLColor {
  double H = 0;
  double S = 0;
  double L = 0;
};

// "#RRGGBB" written the usual way (red first) as a colour value.
constexpr TGraphicsColor RGBHex(std::uint32_t RRGGBB) {
  return static_cast<TGraphicsColor>(((RRGGBB >> 16) & 0xFF) | (RRGGBB & 0xFF00) | ((RRGGBB & 0xFF) << 16));
}

// The boundary to Qt: the colour after resolving system colours.
QColor ToQColor(TGraphicsColor Color);
TGraphicsColor FromQColor(const QColor& Color);

class TColorTools {
 public:
  TColorTools() = delete;
  // Each channel moves Percent of its distance to white (negative: darkens);
  // a near-white colour is shaded instead.
  static TGraphicsColor Brighten(TGraphicsColor Color, std::int32_t Percent);
  // Each channel scaled by (100 - Percent)/100; a near-black colour is
  // brightened instead.
  static TGraphicsColor Shade(TGraphicsColor Color, std::uint8_t Percent);
  // Percent of the way from Color1 to Color2 (at most 100, no lower limit).
  static TGraphicsColor MixColors(TGraphicsColor Color1, TGraphicsColor Color2, std::int32_t Percent);
  static TGraphicsColor Interpolate(TGraphicsColor Color1, TGraphicsColor Color2, double Fraction);
  static TGraphicsColor ColorToGrayscale(TGraphicsColor Color);
  static TRGBColor ColorToRGB(TGraphicsColor Color);
  static TGraphicsColor RGBToColor(const TRGBColor& RGB);
  static THSLColor RGBToHSL(const TRGBColor& RGB);
  static TRGBColor HSLToRGB(const THSLColor& HSL);
  static THSLColor ColorToHSL(TGraphicsColor Color) { return RGBToHSL(ColorToRGB(Color)); }
  static TGraphicsColor HSLToColor(const THSLColor& HSL) { return RGBToColor(HSLToRGB(HSL)); }
};
