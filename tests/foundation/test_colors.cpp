/*
 * Checks colour arithmetic against numbers worked out by hand: blending, grey, contrast,
 * inversion, system and spectrum colours, random pastels and the custom colour list. A colour
 * keeps red in its low byte, so 0x0000FF is red. Random colours come from a generator that
 * RandSeed restarts, which lets two runs be compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaRandom.h"

TEST(Colors, BlendGreyContrastInverse) {
  // The third argument weighs the first colour out of 255: the low byte is 255·128/255 = 128
  // (0x80), the high byte 255·127/255 = 127 (0x7F).
  EXPECT_EQ(BlendColors(0x0000FF, 0xFF0000, 128), 0x7F0080u);
  EXPECT_EQ(BlendColors(0x123456, 0x654321, 255), 0x123456u);
  EXPECT_EQ(BlendColors(0x123456, 0x654321, 0), 0x654321u);
  EXPECT_EQ(GrayValue(0xFFFFFF), 255);
  EXPECT_EQ(GrayValue(0x00FF00), 182);
  EXPECT_EQ(GrayColor(0x00FF00), 0xB6B6B6u);
  EXPECT_EQ(ColorLightness(0x00FFFF), 127);
  struct { TColor bg, text; } contrast[] = {
      {0x00FF00, 0xFFFFFF}, {0x00FFFF, 0xFFFFFF}, {0x800000, 0xFFFFFF}, {0xC0C0C0, 0}, {0x80FFFF, 0}};
  for (auto c : contrast) EXPECT_EQ(ContrastTextColor(c.bg), c.text) << std::hex << c.bg;
  EXPECT_EQ(InverseColor(0x000000), 0xFFFFFFu);
  // White follows the grey rule: red 255 - 51 = 204, green 255 - 153 = 102, blue 255 - 255 = 0.
  // The next colour is no grey and gets the plain complement.
  EXPECT_EQ(InverseColor(0xFFFFFF), 0x0066CCu);
  EXPECT_EQ(InverseColor(0x102030), 0xEFDFCFu);
  // Grey 5: 0.2·5 = 1, 0.6·5 = 3; grey 15: 3 and 9.
  EXPECT_EQ(InverseColor(0x050505), RGBColor(254, 252, 250));
  EXPECT_EQ(InverseColor(0x0F0F0F), RGBColor(252, 246, 240));
}

TEST(Colors, SystemColorsResolve) {
  // Without a GUI application the Windows defaults stand in: button face 0xF0F0F0.
  EXPECT_EQ(ColorToRGB(clSystemColor | 15), 0xF0F0F0u);
  EXPECT_EQ(ColorToRGB(0x123456), 0x123456u);
  EXPECT_EQ(GrayValue(clSystemColor | 5), 255);  // window background: white
}

TEST(Colors, Wavelength) {
  std::uint8_t r, g, b;
  WavelengthColor(0, r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 0, 0}));
  WavelengthColor(1, r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{106, 0, 255}));
  WavelengthColor(1.2, r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 0, 0}));
  WavelengthColor(std::nan(""), r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 0, 0}));
  // 0.5: w = 560 in the yellow-green band: R = 50/70, G = 1.
  WavelengthColor(0.5, r, g, b);
  // The band value is raised to 0.8 before scaling, which gives 195 here.
  EXPECT_EQ(r, static_cast<int>(std::nearbyint(255 * std::pow(50.0 / 70.0, 0.8))));
  EXPECT_EQ(g, 255);
  EXPECT_EQ(b, 0);
}

TEST(Colors, RandomPastelIsSeededAndInRange) {
  RandSeed(1234);
  std::vector<TColor> first;
  for (int i = 0; i < 200; ++i) first.push_back(RandomPastelColor());
  // The same seed has to replay the same 200 colours.
  RandSeed(1234);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(RandomPastelColor(), first[static_cast<size_t>(i)]);
  std::set<TColor> distinct(first.begin(), first.end());
  EXPECT_GT(distinct.size(), 150u);
  for (TColor c : first) {
    EXPECT_EQ(c >> 24, 0u);
    // Lightness of the HSL colour lies in 0.25 .. 0.9 (allowing for rounding to bytes).
    int lo = std::min({GetRValue(c), GetGValue(c), GetBValue(c)}), hi = std::max({GetRValue(c), GetGValue(c), GetBValue(c)});
    double lightness = (lo + hi) / 510.0;
    EXPECT_GE(lightness, 0.245);
    EXPECT_LE(lightness, 0.905);
  }
  for (int n : {1, 2, 650}) {
    for (int i = 0; i < 100; ++i) {
      int v = Random(n);
      EXPECT_GE(v, 0);
      EXPECT_LT(v, n);
    }
  }
  EXPECT_EQ(Random(0), 0);
}

TEST(Colors, CustomColorEntries) {
  std::vector<std::string> entries{"stale"};
  // Pure red and white are left out, the repeated 0x123456 is kept once, and letters count only
  // the entries kept. The stale entry goes.
  SetCustomColors(entries, {0x0000FF, 0x123456, 0x123456, 0xFFFFFF, 0x654321});
  EXPECT_EQ(entries, (std::vector<std::string>{"ColorA=123456", "ColorB=654321"}));
  SetCustomColors(entries, {0xC0DCC0, 0xA4A0A0, 0x00000A});
  EXPECT_EQ(entries, (std::vector<std::string>{"ColorA=00000A"}));
}
