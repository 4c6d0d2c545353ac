/*
 * Turns symbolic colours into the colours of the current scheme, and supplies the colour
 * arithmetic, size scaling and simple painting that go with them. One process-wide state holds the
 * appearance, whether it counts as set, the style index and the global mode. ThemeColor reads that
 * state at each call, so a theme change takes effect at the next lookup. SetTheme leaves the
 * global mode alone: after ResetTheme, controls in ctThemedComponentsOnly keep the default colours
 * until SetGlobalMode(ctForceAllComponents) is called as well.
 */
#include "ui/ThemeTools.h"

#include <algorithm>
#include <cmath>

#include <QFontInfo>

#include "platform/ScreenMetrics.h"

namespace {
// ResetTheme clears Set but leaves the old Appearance in place, so Set has to be checked before
// the appearance is used for a colour.
struct TThemeState {
  TRibbonAppearance Appearance;
  bool Set = false;
  std::int32_t Style = 0;
  TComponentThemeMode Global = TComponentThemeMode::ctWindowsTheme;
};

// A function-local static is built at the first call, so the state is ready even when a static
// initialiser of another source file asks for a colour.
TThemeState& State() {
  static TThemeState state;
  return state;
}

// Both colours pass through ColorToRGB first, so symbolic colours can be mixed too. The weights
// add up to 255: Weight 0 gives A, 255 gives B, and no channel can overflow. The division
// truncates: channels 80 and 238 with Weight 80 give (175 * 80 + 80 * 238) / 255 = 129.
TGraphicsColor Channelwise(TGraphicsColor A, TGraphicsColor B, std::uint8_t Weight) {
  const TGraphicsColor a = ColorToRGB(A), b = ColorToRGB(B);
  const int w = Weight, v = 255 - Weight;
  auto ch = [&](int c1, int c2) { return static_cast<std::uint8_t>((v * c1 + w * c2) / 255); };
  return MakeColor(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}
}  // namespace

namespace {
// A theme colour given to a drawing routine directly has no control and so
// no mode of its own: it follows the global mode.
TColor ResolveThemeColor(TColor Color) {
  // With this mode ThemeColor uses the scheme exactly when a theme is set and the global mode is
  // ctForceAllComponents.
  return TThemeTools::ThemeColor(Color, TComponentThemeMode::ctThemedComponentsOnly);
}
// Installed as soon as the theme tools are linked in; the start routine also
// installs it explicitly.
const bool ThemeResolverInstalled = (TThemeTools::InstallColorResolver(), true);
}  // namespace

void TThemeTools::InstallColorResolver() { SetThemeColorResolver(&ResolveThemeColor); }

TGraphicsColor TThemeTools::ThemeColor(TGraphicsColor Color, TComponentThemeMode Mode) {
  // Symbolic colours have the top bit set and are therefore negative; a plain RGB value is
  // returned as it is.
  if (Color >= 0) return Color;
  const TThemeState& s = State();
  // A control in ctForceAllComponents needs just a set theme, one in ctThemedComponentsOnly also
  // needs the global mode to be ctForceAllComponents, and one in ctWindowsTheme gets the defaults
  // whatever the state.
  const bool themed = s.Set && (Mode == TComponentThemeMode::ctForceAllComponents ||
                                (Mode == TComponentThemeMode::ctThemedComponentsOnly &&
                                 s.Global == TComponentThemeMode::ctForceAllComponents));
  // Some defaults are themselves system colours, returned still symbolic for the caller to
  // convert. Ordinary system colours such as clWindow fall through to the last case unchanged.
  if (!themed) {
    switch (Color) {
      case clThemeFrame: return RGBHex(0xFF0000);
      case clThemeViewport: return RGBHex(0x505050);
      case clThemeBackground: return RGBHex(0xEEEEEE);
      case clThemeText: return clCaptionText;
      case clThemeBorder: return RGBHex(0xC0C0C0);
      case clThemeGridLine: return RGBHex(0x000000);
      case clThemeInfoBackground: return clInfoBk;
      case clThemeDisabledBackground: return RGBHex(0xF0F0F5);
      case clThemeDisabledText: return clGrayText;
      default: return Color;
    }
  }
  const TRibbonTabAppearance& tab = s.Appearance.Tab;
  const TRibbonElementAppearance& el = s.Appearance.Element;
  // The recursion ends after one step, because clBtnFace has a direct answer below. Passing Mode
  // on keeps the nested call in the themed branch.
  auto face = [&] { return ThemeColor(clBtnFace, Mode); };
  switch (Color) {
    case clThemeFrame: return el.IdleFrameColor;
    case clThemeViewport:
      if (s.Style == static_cast<int>(TRibbonStyle::rsOffice2019White)) return RGBHex(0x787878);
      if (s.Style == static_cast<int>(TRibbonStyle::rsOrlavo2020)) return BlendColors(RGBHex(0x505050), face(), 80);
      return s.Appearance.Headercolor();
    case clThemeBackground: return face();
    case clThemeText: return tab.TabHeaderFont.Color;
    case clThemeBorder: return ContrastColor(face(), 40);
    case clThemeGridLine: return ContrastColor(tab.GradientFromColor, 150);
    case clThemeInfoBackground: return clInfoBk;
    case clThemeDisabledBackground: return face();
    case clThemeDisabledText: return el.EditItemDisabledTextColor;
    case clBackground:
    case clBtnFace: return tab.GradientFromColor;
    case clActiveCaption:
    case clCaptionText:
    case clBtnText: return el.IdleCaptionColor;
    case clWindow: return el.EditItemBackgroundColor;
    case clWindowFrame: return el.EditItemFrameColor;
    case clWindowText: return el.EditItemTextColor;
    case clActiveBorder: return el.ActiveFrameColor;
    case clInactiveBorder:
    case cl3DLight: return el.IdleFrameColor;
    case clHighlight: return el.HotTrackGradientFromColor;
    case clHighlightText: return el.HotTrackCaptionColor;
    case clGrayText:
    case clInactiveCaptionText: return el.DisabledCaptionColor;
    case clInfoBk:
    case clHotLight: return el.HotTrackFrameColor;
    default: return Color;
  }
}

void TThemeTools::SetTheme(std::int32_t StyleIndex, const TRibbonAppearance* Appearance) {
  TThemeState& s = State();
  // Without an appearance the previous one and the Set flag stay as they are and just the style
  // index changes, which by itself can alter the themed clThemeViewport.
  if (Appearance) {
    s.Appearance.Assign(*Appearance);
    s.Set = true;
  }
  s.Style = StyleIndex;
}

void TThemeTools::ResetTheme() {
  TThemeState& s = State();
  s.Style = 0;
  s.Set = false;
  s.Global = TComponentThemeMode::ctWindowsTheme;
}

bool TThemeTools::ThemeSet() { return State().Set; }
std::int32_t TThemeTools::StyleIndex() { return State().Style; }
TComponentThemeMode TThemeTools::GlobalMode() { return State().Global; }
void TThemeTools::SetGlobalMode(TComponentThemeMode Mode) { State().Global = Mode; }
const TRibbonAppearance& TThemeTools::Appearance() { return State().Appearance; }

bool TThemeTools::UseSystemColors(TComponentThemeMode ControlMode) {
  // One side at ctWindowsTheme is enough for the desktop's look: neither a control nor the global
  // mode can override the other's choice of it.
  return !(State().Global != TComponentThemeMode::ctWindowsTheme &&
           ControlMode != TComponentThemeMode::ctWindowsTheme);
}

TGraphicsColor TThemeTools::BlendColors(TGraphicsColor Color1, TGraphicsColor Color2, std::uint8_t Weight) {
  return Channelwise(Color1, Color2, Weight);
}

std::uint8_t TThemeTools::Luminance(TGraphicsColor Color) {
  const TGraphicsColor c = ColorToRGB(Color);
  // The weights 54, 182 and 19 add up to 255, so the result stays within 0 to 255 and a grey keeps
  // its own value: 80 in each channel gives 80, which ContrastColor treats as dark.
  return static_cast<std::uint8_t>((GetRValue(c) * 54 + GetGValue(c) * 182 + GetBValue(c) * 19) / 255);
}

TGraphicsColor TThemeTools::ContrastColor(TGraphicsColor Color, std::uint8_t Weight) {
  return Channelwise(Color, Luminance(Color) < 128 ? clWhite : clBlack, Weight);
}

std::int32_t TThemeTools::FontHeightToPoints(const QFont& Font) {
  // The pixel size is negated because the overload below expects a character height in its
  // negative form.
  return FontHeightToPoints(-QFontInfo(Font).pixelSize(), ScreenMetrics().PixelsPerInch);
}

std::int32_t TThemeTools::FontHeightToPoints(std::int32_t RealisedHeight, std::int32_t PixelsPerInch) {
  if (PixelsPerInch <= 0) return 0;
  // The quotient is truncated: at 96 pixels per inch a height of -16 gives 12 points, and -13
  // gives 9, not 9.75.
  return -RealisedHeight * 72 / PixelsPerInch;
}

std::int32_t TThemeTools::ScaleByDPI(std::int32_t Value, std::int32_t PixelsPerInch) {
  const std::int32_t p = PixelsPerInch == 0 ? ScreenMetrics().PixelsPerInch : PixelsPerInch;
  // Screens of 96 pixels per inch or fewer never shrink a value.
  if (p <= 96) return Value;
  // The product is taken in 64 bits, as a large Value times the resolution could overflow 32.
  const std::int64_t n64 = static_cast<std::int64_t>(Value) * p;
  const std::int64_t n = (n64 >= 0 ? n64 + 48 : n64 - 48) / 96;  // half away from zero
  // At 120 pixels per inch, 10 becomes (1200 + 48) / 96 = 13. A negative value would scale away
  // from zero, below itself, so it comes back unchanged: -10 stays -10, not -13.
  return n >= Value ? static_cast<std::int32_t>(n) : Value;
}

void TThemeTools::DrawThemedFrame(QImage& P, TGraphicsColor Fill, T2DIntRect::TWinRect R, TGraphicsColor Top,
                                  TGraphicsColor Bottom) {
  if (P.isNull() || R.Right <= R.Left || R.Bottom <= R.Top) return;
  QImage& img = P;
  // The platform rectangle excludes its right and bottom edges while r includes them, hence the <=
  // in the loops. Each loop is clipped to the image, so a rectangle may lie partly outside it.
  const T2DIntRect r = T2DIntRect::FromWinAPI(R);
  auto fillRow = [&](int y, TGraphicsColor c) {
    if (y < 0 || y >= img.height()) return;
    const QColor q = ToQColor(c);
    for (int x = std::max(r.Left, 0); x <= std::min(r.Right, img.width() - 1); ++x) img.setPixelColor(x, y, q);
  };
  for (int y = r.Top; y <= r.Bottom; ++y) fillRow(y, Fill);
  // The lines run from left to right of the platform rectangle; a platform
  // line stops before its end point, which is the last column of r.
  if (Top != clNone) {
    for (int x = std::max(r.Left, 0); x <= std::min(r.Right, img.width() - 1); ++x)
      if (r.Top >= 0 && r.Top < img.height()) img.setPixelColor(x, r.Top, ToQColor(Top));
  }
  // Drawn last, so in a rectangle one row high the bottom line replaces the top line.
  if (Bottom != clNone) {
    for (int x = std::max(r.Left, 0); x <= std::min(r.Right, img.width() - 1); ++x)
      if (r.Bottom >= 0 && r.Bottom < img.height()) img.setPixelColor(x, r.Bottom, ToQColor(Bottom));
  }
}

void TThemeTools::DrawThemedBox(QImage& P, T2DIntRect::TWinRect R, bool Framed) {
  if (P.isNull() || R.Right <= R.Left || R.Bottom <= R.Top) return;
  const T2DIntRect r = T2DIntRect::FromWinAPI(R);
  // The forced mode takes the scheme's colours whenever a theme is set, whatever the global mode.
  // Without a theme both system colours come back symbolic for ToQColor to convert.
  const QColor fill = ToQColor(ThemeColor(clBackground, TComponentThemeMode::ctForceAllComponents));
  const QColor frame = ToQColor(ThemeColor(cl3DLight, TComponentThemeMode::ctForceAllComponents));
  for (int y = std::max(r.Top, 0); y <= std::min(r.Bottom, P.height() - 1); ++y)
    for (int x = std::max(r.Left, 0); x <= std::min(r.Right, P.width() - 1); ++x) {
      // The edge is tested against the unclipped rectangle, so a box cut off by the image has no
      // frame line along the cut.
      const bool edge = x == r.Left || x == r.Right || y == r.Top || y == r.Bottom;
      P.setPixelColor(x, y, Framed && edge ? frame : fill);
    }
}
