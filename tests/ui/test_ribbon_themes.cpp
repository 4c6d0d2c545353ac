// Theme colours before and after a theme is set, per mode; contrast,
// blending, scaling by resolution, themed frames.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>

#include "foundation/MavaBaseUnitColors.h"
#include "platform/ScreenMetrics.h"
#include "ui/ThemeTools.h"

// fontconfig keeps its configuration until process exit, which the leak
// checker would report once a font is realised.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
struct ThemeReset {
  ThemeReset() { TThemeTools::ResetTheme(); }
  ~ThemeReset() { TThemeTools::ResetTheme(); }
};
using M = TComponentThemeMode;
}  // namespace

TEST(ribbon_style_Themes, ColoursWithoutTheme) {
  ThemeReset reset;
  for (M mode : {M::ctWindowsTheme, M::ctThemedComponentsOnly, M::ctForceAllComponents})
    EXPECT_EQ(TThemeTools::ThemeColor(RGBHex(0x123456), mode), RGBHex(0x123456));
  EXPECT_EQ(TThemeTools::ThemeColor(clThemeDisabledBackground, M::ctForceAllComponents), RGBHex(0xF0F0F5));
  EXPECT_EQ(TThemeTools::ThemeColor(clBtnFace, M::ctForceAllComponents), clBtnFace);
  EXPECT_EQ(TThemeTools::ThemeColor(clThemeFrame, M::ctForceAllComponents), RGBHex(0xFF0000));
  EXPECT_EQ(TThemeTools::ThemeColor(clThemeText, M::ctWindowsTheme), clCaptionText);
  EXPECT_EQ(TThemeTools::ThemeColor(clThemeDisabledText, M::ctWindowsTheme), clGrayText);
  EXPECT_TRUE(TThemeTools::UseSystemColors(M::ctForceAllComponents));
}

TEST(ribbon_style_Themes, ColoursOfASetThemePerMode) {
  ThemeReset reset;
  TRibbonAppearance dark;
  dark.Reset(TRibbonStyle::rsMetroDark);
  TThemeTools::SetTheme(4, &dark);
  EXPECT_EQ(TThemeTools::ThemeColor(clBtnFace, M::ctForceAllComponents), RGBHex(0x464646));
  EXPECT_EQ(TThemeTools::ThemeColor(clBtnFace, M::ctThemedComponentsOnly), clBtnFace);  // global mode is off
  EXPECT_EQ(TThemeTools::ThemeColor(clBtnFace, M::ctWindowsTheme), clBtnFace);
  TThemeTools::SetGlobalMode(M::ctForceAllComponents);
  EXPECT_EQ(TThemeTools::ThemeColor(clBtnFace, M::ctThemedComponentsOnly), RGBHex(0x464646));
  EXPECT_FALSE(TThemeTools::UseSystemColors(M::ctThemedComponentsOnly));
  EXPECT_TRUE(TThemeTools::UseSystemColors(M::ctWindowsTheme));

  const M f = M::ctForceAllComponents;
  EXPECT_EQ(TThemeTools::ThemeColor(clWindow, f), RGBHex(0xFFFFFF));
  EXPECT_EQ(TThemeTools::ThemeColor(clGrayText, f), RGBHex(0xC0C0C0));
  EXPECT_EQ(TThemeTools::ThemeColor(clThemeViewport, f), RGBHex(0x282828));  // the header colour
  EXPECT_EQ(TThemeTools::ThemeColor(clThemeBorder, f), TThemeTools::ContrastColor(RGBHex(0x464646), 40));
  EXPECT_EQ(TThemeTools::ThemeColor(clThemeText, f), RGBHex(0xFFFFFF));
  EXPECT_EQ(TThemeTools::ThemeColor(clThemeInfoBackground, f), clInfoBk);
  EXPECT_EQ(TThemeTools::ThemeColor(clInfoBk, f), RGBHex(0x3C79C4));

  // Scheme 5 and scheme 8 have their own viewport colours.
  TRibbonAppearance white;
  white.Reset(TRibbonStyle::rsOffice2019White);
  TThemeTools::SetTheme(5, &white);
  EXPECT_EQ(TThemeTools::ThemeColor(clThemeViewport, f), RGBHex(0x787878));
  TRibbonAppearance own;
  own.Reset(TRibbonStyle::rsOrlavo2020);
  TThemeTools::SetTheme(8, &own);
  EXPECT_EQ(TThemeTools::ThemeColor(clThemeViewport, f), TThemeTools::BlendColors(RGBHex(0x505050), RGBHex(0x384146), 80));
  EXPECT_EQ(TThemeTools::ThemeColor(clThemeDisabledText, f), RGBHex(0x7A7A7A));
  // The theme holds a copy: later changes of the source do not reach it.
  own.Tab.GradientFromColor = RGBHex(0x010101);
  EXPECT_EQ(TThemeTools::ThemeColor(clBtnFace, f), RGBHex(0x384146));

  TThemeTools::ResetTheme();
  EXPECT_FALSE(TThemeTools::ThemeSet());
  EXPECT_EQ(TThemeTools::StyleIndex(), 0);
  EXPECT_EQ(TThemeTools::ThemeColor(clBtnFace, f), clBtnFace);
}

TEST(ribbon_style_Themes, ContrastBlendScaleAndPoints) {
  EXPECT_EQ(TThemeTools::ContrastColor(RGBHex(0x000000), 40), RGBHex(0x282828));
  EXPECT_EQ(TThemeTools::ContrastColor(RGBHex(0xFFFFFF), 40), RGBHex(0xD7D7D7));
  EXPECT_EQ(TThemeTools::BlendColors(RGBHex(0x000000), RGBHex(0xFF0000), 51), RGBHex(0x330000));
  EXPECT_EQ(TThemeTools::Luminance(RGBHex(0xFFFFFF)), 255);
  EXPECT_EQ(TThemeTools::Luminance(RGBHex(0x00FF00)), 182);
  struct Case {
    int Dpi, Want;
  };
  for (const Case& c : {Case{72, 10}, Case{96, 10}, Case{120, 13}, Case{144, 15}, Case{192, 20}})
    EXPECT_EQ(TThemeTools::ScaleByDPI(10, c.Dpi), c.Want) << c.Dpi;
  EXPECT_EQ(TThemeTools::FontHeightToPoints(-16, 96), 12);
  EXPECT_EQ(TThemeTools::FontHeightToPoints(-20, 120), 12);
  EXPECT_EQ(TThemeTools::FontHeightToPoints(-16, 0), 0);
}

TEST(ribbon_style_Themes, ThemedFrameLines) {
  QImage p(6, 4, QImage::Format_BGR888);
  p.fill(Qt::black);
  TThemeTools::DrawThemedFrame(p, RGBHex(0x0000FF), {0, 0, 6, 4}, RGBHex(0xFF0000), clNone);
  EXPECT_EQ(p.pixelColor(2, 0), QColor(255, 0, 0));
  EXPECT_EQ(p.pixelColor(2, 3), QColor(0, 0, 255));  // no bottom line
  EXPECT_EQ(p.pixelColor(2, 2), QColor(0, 0, 255));
  // Both lines span the rectangle from its left to its right column, and
  // nothing outside it.
  QImage q(8, 5, QImage::Format_BGR888);
  q.fill(Qt::black);
  TThemeTools::DrawThemedFrame(q, RGBHex(0x0000FF), {1, 0, 7, 4}, RGBHex(0xFF0000), RGBHex(0x00FF00));
  for (int x = 0; x < 8; ++x) {
    const bool inside = x >= 1 && x <= 6;
    EXPECT_EQ(q.pixelColor(x, 0), inside ? QColor(255, 0, 0) : QColor(Qt::black)) << x;
    EXPECT_EQ(q.pixelColor(x, 3), inside ? QColor(0, 255, 0) : QColor(Qt::black)) << x;
    EXPECT_EQ(q.pixelColor(x, 4), QColor(Qt::black)) << x;
  }
}

// The theme colours given to the foundation's colour routines directly
// resolve like ThemeColor in the global mode, not to black.
TEST(ribbon_style_Themes, ColorToRgbResolvesTheThemeColours) {
  ThemeReset reset;
  TThemeTools::InstallColorResolver();
  EXPECT_EQ(ColorToRGB(clThemeFrame), RGBHex(0xFF0000));
  EXPECT_EQ(ColorToRGB(clThemeBackground), RGBHex(0xEEEEEE));
  EXPECT_EQ(ColorToRGB(clThemeDisabledBackground), RGBHex(0xF0F0F5));
  // Mapped onto a system colour, that one is resolved too.
  EXPECT_EQ(ColorToRGB(clThemeDisabledText), ColorToRGB(clGrayText));
  EXPECT_EQ(BlendColors(clThemeFrame, RGBHex(0x000000), 255), RGBHex(0xFF0000));

  TRibbonAppearance look;
  look.Reset(TRibbonStyle::rs2007Blue);
  TThemeTools::SetTheme(0, &look);
  EXPECT_EQ(ColorToRGB(clThemeFrame), RGBHex(0xFF0000));  // the global mode themes nothing yet
  TThemeTools::SetGlobalMode(M::ctForceAllComponents);
  EXPECT_EQ(ColorToRGB(clThemeFrame), ColorToRGB(look.Element.IdleFrameColor));
  EXPECT_EQ(ColorToRGB(clThemeText), ColorToRGB(look.Tab.TabHeaderFont.Color));
}

// The size in points of a font as the platform realises it.
TEST(ribbon_style_Themes, FontHeightToPointsOfAFont) {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
  }
  TScreenMetrics m = ScreenMetrics();
  for (const auto& [ppi, pixels, points] : {std::tuple{96, 16, 12}, std::tuple{120, 20, 12}, std::tuple{144, 12, 6}}) {
    m.PixelsPerInch = ppi;
    const TScreenMetrics old = SetScreenMetrics(m);
    QFont f;
    f.setPixelSize(pixels);
    EXPECT_EQ(TThemeTools::FontHeightToPoints(f), points) << ppi;
    SetScreenMetrics(old);
  }
}
