/*
 * Computes derived colours for a user interface: blends, greys, readable text colours, inverses,
 * random tones, a spectrum scale and entries for a colour dialog. Inputs may be system or theme
 * colours, so the channel arithmetic goes through Split, which calls ColorToRGB and takes the
 * result apart. ColorToRGB asks the installed resolver about theme colours; for other system
 * colours it tries the Qt palette, then a fixed table. The resolver is shared state and has to be
 * installed before theme colours give anything but black.
 */
#include "foundation/MavaBaseUnitColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/MavaRandom.h"

namespace {

struct TChannels {
  int R, G, B;
};

TChannels Split(TColor Color) {
  TColor c = ColorToRGB(Color);
  return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// nearbyint follows the current floating-point rounding mode, which by default takes halves to the
// even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double V) { return static_cast<int>(std::nearbyint(V)); }

// Windows' default system colours by index, as 0x00BBGGRR.
constexpr TColor DefaultSystemColors[31] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

// Returns false for an index without a palette counterpart and leaves Role unset, so the caller
// may read Role only after true; ColorToRGB then falls back to DefaultSystemColors.
bool PaletteRole(int Index, QPalette::ColorGroup& Group, QPalette::ColorRole& Role) {
  Group = QPalette::Active;
  switch (Index) {
    case 4: case 15: case 30: Role = QPalette::Button; return true;
    case 5: Role = QPalette::Base; return true;
    case 7: case 8: Role = QPalette::WindowText; return true;
    case 12: Role = QPalette::Dark; return true;
    case 13: case 29: Role = QPalette::Highlight; return true;
    case 14: Role = QPalette::HighlightedText; return true;
    case 16: Role = QPalette::Mid; return true;
    case 17: Group = QPalette::Disabled; Role = QPalette::Text; return true;
    case 18: Role = QPalette::ButtonText; return true;
    case 20: Role = QPalette::Light; return true;
    case 21: Role = QPalette::Shadow; return true;
    case 22: Role = QPalette::Midlight; return true;
    case 23: Role = QPalette::ToolTipText; return true;
    case 24: Role = QPalette::ToolTipBase; return true;
    case 26: Role = QPalette::Link; return true;
    default: return false;
  }
}

}  // namespace

namespace {
// Holds the one resolver of the program, null until SetThemeColorResolver runs. A later call
// replaces it, and passing null puts theme colours back to black.
TThemeColorResolver& ThemeResolver() {
  static TThemeColorResolver resolver = nullptr;
  return resolver;
}
}  // namespace

void SetThemeColorResolver(TThemeColorResolver Resolver) { ThemeResolver() = Resolver; }

TColor ColorToRGB(TColor Color) {
  if ((Color & clSystemColor) == 0) return Color;
  const int index = static_cast<int>(Color & 0xFF);
  if (index >= FirstThemeColorIndex && index <= LastThemeColorIndex) {
    if (!ThemeResolver()) return 0;
    const TColor mapped = ThemeResolver()(Color);
    // A theme colour mapped onto a theme colour again would never end.
    if ((mapped & clSystemColor) != 0 && (int)(mapped & 0xFF) >= FirstThemeColorIndex &&
        (int)(mapped & 0xFF) <= LastThemeColorIndex)
      return 0;
    return ColorToRGB(mapped);
  }
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
  // The palette needs a QGuiApplication; with no application object, or only a QCoreApplication,
  // the cast gives null and the fixed table is used.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && PaletteRole(index, group, role)) {
    const QColor c = QGuiApplication::palette().color(group, role);
    return RGBColor(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                    static_cast<std::uint8_t>(c.blue()));
  }
  return index < 31 ? DefaultSystemColors[index] : 0;
}

// Weight is the share of Color1: 255 gives Color1, 0 gives Color2. With weight 128, channels 200
// and 100 give (25600 + 12700) / 255 = 150.
TColor BlendColors(TColor Color1, TColor Color2, std::uint8_t Weight) {
  const TChannels a = Split(Color1), b = Split(Color2);
  const int w = Weight, v = 255 - Weight;
  return RGBColor(static_cast<std::uint8_t>((w * a.R + v * b.R) / 255), static_cast<std::uint8_t>((w * a.G + v * b.G) / 255),
                  static_cast<std::uint8_t>((w * a.B + v * b.B) / 255));
}

std::uint8_t GrayValue(TColor Color) {
  const TChannels c = Split(Color);
  return static_cast<std::uint8_t>((54 * c.R + 182 * c.G + 19 * c.B) / 255);
}

TColor GrayColor(TColor Color) {
  const std::uint8_t g = GrayValue(Color);
  return RGBColor(g, g, g);
}

std::uint8_t ColorLightness(TColor Color) {
  const TChannels c = Split(Color);
  return static_cast<std::uint8_t>((std::min({c.R, c.G, c.B}) + std::max({c.R, c.G, c.B})) / 2);
}

TColor ContrastTextColor(TColor Background) {
  // Black text needs both measures at 135 or more. Pure yellow has grey value 236 but lightness
  // 127, so it gets white.
  return GrayValue(Background) < 135 || ColorLightness(Background) < 135 ? 0xFFFFFFu : 0u;
}

TColor InverseColor(TColor Color) {
  const TChannels c = Split(Color);
  // The plain inverse of a middle grey is nearly the same grey, so the channels get uneven
  // factors: 128 gives 229, 178 and 127.
  if (c.R == c.G && c.G == c.B) {
    const int g = c.R;
    return RGBColor(static_cast<std::uint8_t>(255 - RoundHalfEven(0.2 * g)),
                    static_cast<std::uint8_t>(255 - RoundHalfEven(0.6 * g)), static_cast<std::uint8_t>(255 - g));
  }
  return RGBColor(static_cast<std::uint8_t>(255 - c.R), static_cast<std::uint8_t>(255 - c.G),
                  static_cast<std::uint8_t>(255 - c.B));
}

TColor RandomPastelColor() {
  // The three draws advance the shared generator in this order; swapping them changes the colours
  // that a given generator state produces.
  const double L = (Random(650) + 250) / 1000.0;
  const double S = (Random(750) + 200) / 1000.0;
  const double H = Random(2000) / 2000.0;
  const double m2 = L < 0.5 ? L * (1.0 + S) : L + S - L * S;
  const double m1 = 2.0 * L - m2;
  auto channel = [&](double h) {
    // H lies in 0 .. 1 and the shift is a third, so one wrap is enough.
    if (h < 0.0) h += 1.0;
    else if (h > 1.0) h -= 1.0;
    double v;
    if (h < 1.0 / 6.0) v = m1 + (m2 - m1) * 6.0 * h;
    else if (h < 0.5) v = m2;
    else if (h < 2.0 / 3.0) v = m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6.0;
    else v = m1;
    return static_cast<std::uint8_t>(std::clamp(RoundHalfEven(255.0 * v), 0, 255));
  };
  return RGBColor(channel(H + 1.0 / 3.0), channel(H), channel(H - 1.0 / 3.0));
}

void WavelengthColor(double Value, std::uint8_t& Red, std::uint8_t& Green, std::uint8_t& Blue) {
  // Value 0 gives 700 and 1 gives 420, so the scale runs backwards through the bands below. At 420
  // red is 20 / 60, which toByte lifts to 106, with blue at 255.
  const double w = (1.0 - Value) * 280.0 + 420.0;
  double r = 0, g = 0, b = 0;
  // Outside the visible range (or NaN) the colour stays black.
  if (w >= 380.0 && w < 781.0) {
    const int n = static_cast<int>(std::trunc(w));
    if (n <= 439) { r = (440.0 - w) / 60.0; b = 1; }
    else if (n <= 489) { g = (w - 440.0) / 50.0; b = 1; }
    else if (n <= 509) { g = 1; b = (510.0 - w) / 20.0; }
    else if (n <= 579) { r = (w - 510.0) / 70.0; g = 1; }
    else if (n <= 644) { r = 1; g = (645.0 - w) / 65.0; }
    else { r = 1; }
  }
  auto toByte = [](double c) -> std::uint8_t {
    if (c <= 0.0) return 0;
    if (c >= 1.0) return 255;
    return static_cast<std::uint8_t>(RoundHalfEven(255.0 * std::pow(c, 0.8)));
  };
  Red = toByte(r);
  Green = toByte(g);
  Blue = toByte(b);
}

void SetCustomColors(std::vector<std::string>& CustomColors, const std::vector<TColor>& Colors) {
  static constexpr TColor Standard[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                          0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF,
                                          0xFFFF00, 0xFFFFFF, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0};
  CustomColors.clear();
  std::vector<TColor> added;
  for (TColor color : Colors) {
    const TColor c = ColorToRGB(color);
    // The comparison uses the resolved value, so a system colour that resolves to a standard
    // colour, or to one already added, is skipped too.
    if (std::find(std::begin(Standard), std::end(Standard), c) != std::end(Standard)) continue;
    if (std::find(added.begin(), added.end(), c) != added.end()) continue;
    added.push_back(c);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%06X", c);
    // Letters run A .. Z and then on through the following characters, as the dialog's names do.
    CustomColors.push_back(std::string("Color") + static_cast<char>('A' + CustomColors.size()) + "=" + hex);
  }
}
