#pragma once
// The program's colour theme: a private copy of the ribbon's appearance from
// which the themed controls, the grids and the plain controls of the dialogs
// take their colours. System colours and the nine theme colours resolve
// through ThemeColor, to scheme colours while a theme is set and to fixed
// defaults otherwise. Used from the user-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <QFont>
#include <QImage>

#include "ui/GUITools.h"
#include "ui/RibbonAppearance.h"

class QObject;
class QWidget;

enum class TComponentThemeMode : std::uint8_t { ctWindowsTheme = 0, ctThemedComponentsOnly = 1, ctForceAllComponents = 2 };

constexpr TGraphicsColor SystemColor(std::uint32_t Index) { return static_cast<TGraphicsColor>(0x80000000u | Index); }
constexpr TGraphicsColor clBackground = SystemColor(0x01), clActiveCaption = SystemColor(0x02),
                         clWindow = SystemColor(0x05), clWindowFrame = SystemColor(0x06),
                         clWindowText = SystemColor(0x08), clCaptionText = SystemColor(0x09),
                         clActiveBorder = SystemColor(0x0A), clInactiveBorder = SystemColor(0x0B),
                         clHighlight = SystemColor(0x0D), clHighlightText = SystemColor(0x0E),
                         clBtnFace = SystemColor(0x0F), clGrayText = SystemColor(0x11), clBtnText = SystemColor(0x12),
                         clInactiveCaptionText = SystemColor(0x13), cl3DLight = SystemColor(0x16),
                         clInfoBk = SystemColor(0x18), clHotLight = SystemColor(0x1A);
// The program's own theme colours.
constexpr TGraphicsColor clThemeFrame = SystemColor(0x32), clThemeViewport = SystemColor(0x33),
                         clThemeBackground = SystemColor(0x34), clThemeText = SystemColor(0x35),
                         clThemeBorder = SystemColor(0x36), clThemeGridLine = SystemColor(0x37),
                         clThemeInfoBackground = SystemColor(0x38), clThemeDisabledBackground = SystemColor(0x39),
                         clThemeDisabledText = SystemColor(0x3A);

// Controls ApplyTheme leaves alone (not owned).
using TSkipComponents = std::vector<const QObject*>;

class TThemeTools {
 public:
  TThemeTools() = delete;

  static TGraphicsColor ThemeColor(TGraphicsColor Color, TComponentThemeMode Mode);
  // Lets ColorToRGB resolve the nine theme colours through ThemeColor in the
  // global mode.
  static void InstallColorResolver();
  // Copies Appearance in (when given) and sets the theme; stores the style
  // index either way.
  static void SetTheme(std::int32_t StyleIndex, const TRibbonAppearance* Appearance);
  // No theme, style 0, global mode ctWindowsTheme.
  static void ResetTheme();
  static bool ThemeSet();
  static std::int32_t StyleIndex();
  static TComponentThemeMode GlobalMode();
  static void SetGlobalMode(TComponentThemeMode Mode);
  static const TRibbonAppearance& Appearance();
  // True when a control of this mode paints with the desktop's own look.
  static bool UseSystemColors(TComponentThemeMode ControlMode);

  // Each channel ((255 - Weight) c1 + Weight c2) div 255.
  static TGraphicsColor BlendColors(TGraphicsColor Color1, TGraphicsColor Color2, std::uint8_t Weight);
  // Toward white for a dark colour, toward black for a light one.
  static TGraphicsColor ContrastColor(TGraphicsColor Color, std::uint8_t Weight);
  static std::uint8_t Luminance(TGraphicsColor Color);
  // A font's size in points: its character height as the platform realises
  // it, in pixels, times 72 div the screen's pixels per inch.
  static std::int32_t FontHeightToPoints(const QFont& Font);
  // The arithmetic of it: RealisedHeight negative for a character height,
  // as fonts keep it.
  static std::int32_t FontHeightToPoints(std::int32_t RealisedHeight, std::int32_t PixelsPerInch);
  // Value scaled to PixelsPerInch (0: the screen's), never below the value.
  static std::int32_t ScaleByDPI(std::int32_t Value, std::int32_t PixelsPerInch = 0);

  static std::int32_t DrawFittingText(QImage& Picture, const std::u16string& Text, T2DIntRect::TWinRect Rect,
                                      TGraphicsColor Color, bool OneSizeSmaller, const TTextFont& Font,
                                      const ITextMeasurer& Measurer) {
    return TGUITools::DrawFittingText(Picture, Text, Rect, Color, OneSizeSmaller, Font, Measurer);
  }
  // Rect with exclusive right and bottom; line colours clNone draw no line.
  static void DrawThemedFrame(QImage& Picture, TGraphicsColor Fill, T2DIntRect::TWinRect Rect, TGraphicsColor TopLine,
                              TGraphicsColor BottomLine);
  static void DrawThemedBox(QImage& Picture, T2DIntRect::TWinRect Rect, bool Framed);

  // --- Widgets (GUI library) ---
  // Applies the theme to Root and every widget below it, skipping Skip.
  static void ApplyTheme(QWidget* Root, const TSkipComponents& Skip);
  static bool ShouldTheme(QWidget* Control, const TSkipComponents& Skip);
  static void ApplyThemeToControl(QWidget* Control);
  // Themed controls colour themselves; they carry the "ThemeMode" property.
  static bool IsThemedControl(const QWidget* Control);
};
