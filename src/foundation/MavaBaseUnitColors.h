#pragma once
// Colour helpers of the base unit: blending, grey values, readable text on a
// coloured background, inverse and random pastel colours, the rainbow scale of
// the shaded hull, and the custom colours of a colour dialog.
//
// A colour is 0x00BBGGRR (red in the lowest byte). A value with bit 31 set is
// a system colour whose low byte is the Windows colour index (0x8000000F is the
// button face); every routine resolves it to RGB first, and results are plain
// RGB colours. Divisions by 255 drop the remainder; roundings go half to even.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MavaColorTypes.h"

constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);

// A system colour through the running application's palette (fixed defaults
// without one); any other value unchanged.
TColor ColorToRGB(TColor Color);

// The program's own theme colours, system colours $80000032 .. $8000003A,
// follow the colour scheme, which lives above the foundation: the ribbon's
// theme tools install the resolver that maps them (to an RGB or an ordinary
// system colour). Without one they resolve to black.
using TThemeColorResolver = TColor (*)(TColor Color);
constexpr int FirstThemeColorIndex = 0x32, LastThemeColorIndex = 0x3A;
void SetThemeColorResolver(TThemeColorResolver Resolver);

inline TColor RGBColor(std::uint8_t R, std::uint8_t G, std::uint8_t B) { return MakeColor(R, G, B); }

// Each channel (Weight·C1 + (255 − Weight)·C2) div 255.
TColor BlendColors(TColor Color1, TColor Color2, std::uint8_t Weight);
// (54·R + 182·G + 19·B) div 255.
std::uint8_t GrayValue(TColor Color);
TColor GrayColor(TColor Color);
// (min + max of the channels) div 2.
std::uint8_t ColorLightness(TColor Color);
// White on dark backgrounds, black on light ones.
TColor ContrastTextColor(TColor Background);
// 255 − channel; a grey turns into an orange-brown tone instead of another grey.
TColor InverseColor(TColor Color);
// A random light colour (HSL with lightness 0.25 .. 0.9, saturation 0.2 .. 0.95)
// drawn from the program's generator (MavaRandom.h).
TColor RandomPastelColor();
// Value 0 .. 1 onto the visible spectrum, 0 red and 1 violet; black outside.
void WavelengthColor(double Value, std::uint8_t& Red, std::uint8_t& Green, std::uint8_t& Blue);

// Empties CustomColors, then adds "ColorA=RRGGBB"-style entries ("Color" + letter
// + "=" + six upper-case hexadecimal digits of the 0x00BBGGRR value) for every
// colour that is neither one of the 20 standard named colours nor already added.
void SetCustomColors(std::vector<std::string>& CustomColors, const std::vector<TColor>& Colors);
