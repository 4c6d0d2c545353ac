/*
 * Recomputes colours from their separate channels: a colour is first resolved from a system
 * colour, split into blue, green and red, changed, and put together again by MakeColor. Brighten
 * and Shade hand over to each other at the two ends of the range, so a near-white or near-black
 * colour still changes. Hue, saturation and lightness run from 0 to 1, and HSLToRGB undoes
 * RGBToHSL up to rounding. No state is kept between calls.
 */
#include "ui/ColorTools.h"

#include <algorithm>
#include <cmath>

namespace {
// Round half to even, as the rest of the colour code does.
int RoundEven(double V) { return static_cast<int>(std::nearbyint(V)); }
std::uint8_t Clamp255(double V) { return static_cast<std::uint8_t>(std::clamp(RoundEven(V), 0, 255)); }
// Keeps the low byte instead of saturating, so 256 becomes 0; results within 0 to 255 pass
// unchanged.
std::uint8_t Low8(double V) { return static_cast<std::uint8_t>(RoundEven(V) & 0xFF); }
}  // namespace

QColor ToQColor(TGraphicsColor Color) {
  const TColor c = ::ColorToRGB(Color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TGraphicsColor FromQColor(const QColor& Color) {
  return MakeColor(static_cast<std::uint8_t>(Color.red()), static_cast<std::uint8_t>(Color.green()),
                   static_cast<std::uint8_t>(Color.blue()));
}

TRGBColor TColorTools::ColorToRGB(TGraphicsColor Color) {
  const TColor c = ::ColorToRGB(Color);
  return {GetBValue(c), GetGValue(c), GetRValue(c)};
}

TGraphicsColor TColorTools::RGBToColor(const TRGBColor& RGB) { return MakeColor(RGB.Red, RGB.Green, RGB.Blue); }

TGraphicsColor TColorTools::Brighten(TGraphicsColor Color, std::int32_t Percent) {
  const TRGBColor c = ColorToRGB(Color);
  // The Percent is capped at 255 to fit Shade's byte parameter. The limits 250 here and 5 in Shade
  // exclude each other, so the two cannot call back and forth.
  if (c.Red >= 250 && c.Green >= 250 && c.Blue >= 250 && Percent > 0)
    return Shade(Color, static_cast<std::uint8_t>(std::min(Percent, 255)));
  // With 20 percent a channel of 100 gains 155 * 0.2 = 31 and becomes 131.
  auto ch = [&](int v) { return Clamp255(v + (255 - v) * Percent / 100.0); };
  return MakeColor(ch(c.Red), ch(c.Green), ch(c.Blue));
}

TGraphicsColor TColorTools::Shade(TGraphicsColor Color, std::uint8_t Percent) {
  const TRGBColor c = ColorToRGB(Color);
  if (c.Red <= 5 && c.Green <= 5 && c.Blue <= 5 && Percent > 0) return Brighten(Color, Percent);
  auto ch = [&](int v) { return Low8(v * (100.0 - Percent) / 100.0); };
  return MakeColor(ch(c.Red), ch(c.Green), ch(c.Blue));
}

TGraphicsColor TColorTools::MixColors(TGraphicsColor Color1, TGraphicsColor Color2, std::int32_t Percent) {
  // A negative Percent moves away from Color2 until Clamp255 stops the channel at 0 or 255.
  Percent = std::min(Percent, 100);
  const TRGBColor a = ColorToRGB(Color1), b = ColorToRGB(Color2);
  auto ch = [&](int v1, int v2) { return Clamp255(v1 + (v2 - v1) * Percent / 100.0); };
  return MakeColor(ch(a.Red, b.Red), ch(a.Green, b.Green), ch(a.Blue, b.Blue));
}

TGraphicsColor TColorTools::Interpolate(TGraphicsColor Color1, TGraphicsColor Color2, double Fraction) {
  const TRGBColor a = ColorToRGB(Color1), b = ColorToRGB(Color2);
  auto ch = [&](int v1, int v2) { return Low8(v1 + (v2 - v1) * Fraction); };
  return MakeColor(ch(a.Red, b.Red), ch(a.Green, b.Green), ch(a.Blue, b.Blue));
}

TGraphicsColor TColorTools::ColorToGrayscale(TGraphicsColor Color) {
  const TRGBColor c = ColorToRGB(Color);
  const auto g = static_cast<std::uint8_t>((c.Red + c.Green + c.Blue) / 3);
  return MakeColor(g, g, g);
}

THSLColor TColorTools::RGBToHSL(const TRGBColor& RGB) {
  const double r = RGB.Red / 255.0, g = RGB.Green / 255.0, b = RGB.Blue / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  THSLColor out;
  // A grey has no hue, and returning here avoids dividing by d = 0.
  if (mx == mn) {
    out.L = mx;
    return out;
  }
  out.L = (mx + mn) / 2;
  const double d = mx - mn;
  out.S = out.L > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  double h;
  // The hue is counted in sixths from the largest channel: red 0, green 2, blue 4. Adding 6 when
  // green is below blue keeps a red hue from going negative.
  if (std::fabs(mx - r) < 1e-6)
    h = (g - b) / d + (g < b ? 6 : 0);
  else if (std::fabs(mx - g) < 1e-6)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  out.H = h / 6;
  return out;
}

TRGBColor TColorTools::HSLToRGB(const THSLColor& HSL) {
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(RoundEven(255 * v), 0, 255)); };
  if (HSL.S < 1e-8) {
    const std::uint8_t v = byte(HSL.L);
    return {v, v, v};
  }
  const double q = HSL.L < 0.5 ? HSL.L * (1 + HSL.S) : HSL.L + HSL.S - HSL.L * HSL.S;
  const double p = 2 * HSL.L - q;
  auto hue = [&](double t) {
    // One wrap is enough while H lies in 0 to 1, since the offsets are a third.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  // TRGBColor starts with blue, hence the offset of minus a third comes first.
  return {byte(hue(HSL.H - 1.0 / 3)), byte(hue(HSL.H)), byte(hue(HSL.H + 1.0 / 3))};
}
