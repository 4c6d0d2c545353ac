/*
 * Gives all forms the look of the first ribbon that passes through here. One style is held for the
 * whole program: the first form with a ribbon sets it and the theme, and later ribbons are
 * switched to it. Forms without a ribbon are themed only once a style is held, so the order of
 * calls matters.
 */
#include "ui/gui/RibbonColorScheme.h"

#include <QWidget>

#include "ui/ThemeTools.h"
#include "ui/gui/Ribbon.h"
#include "viewports/gui/MavaMDIFrame.h"

namespace {
struct TCapturedScheme {
  bool Captured = false;
  TRibbonStyle Style = TRibbonStyle::rs2007Blue;
};
TCapturedScheme& Scheme() {
  static TCapturedScheme s;
  return s;
}
// The ribbon classes carry no meta-object of their own, so qobject_cast
// (and findChild) cannot tell them from a plain widget.
template <class T>
T* FirstChildOf(QObject* Root) {
  for (QObject* o : Root->findChildren<QObject*>())
    if (auto* t = dynamic_cast<T*>(o)) return t;
  return nullptr;
}
}  // namespace

bool RibbonColorSchemeCaptured() { return Scheme().Captured; }
TRibbonStyle CapturedRibbonStyle() { return Scheme().Style; }

void ResetRibbonColorScheme() {
  // Forgets the style, so the next form with a ribbon sets it anew.
  Scheme() = TCapturedScheme{};
  TThemeTools::ResetTheme();
}

void ApplyRibbonColorScheme(QWidget* Form) {
  if (!Form) return;
  TCapturedScheme& s = Scheme();
  TRibbon* ribbon = FirstChildOf<TRibbon>(Form);
  if (ribbon) {
    if (s.Captured) {
      ribbon->SetStyle(s.Style);
    } else {
      s.Captured = true;
      s.Style = ribbon->Control().Style();
      // The theme takes its colours from this ribbon's appearance, so it is set only here, at the
      // capture.
      TThemeTools::SetTheme(static_cast<std::int32_t>(s.Style), &ribbon->Control().Appearance());
    }
    // A single tab offers no choice, so its row is hidden.
    if (ribbon->Tabs().Count() == 1) ribbon->Control().SetShowTabs(false);
  }
  if (!s.Captured) return;
  TThemeTools::ApplyTheme(Form, {});
  if (auto* frame = FirstChildOf<TMavaMDIFrame>(Form)) {
    if (s.Style == TRibbonStyle::rsOffice2019White) {
      frame->MDIBorderColorActive = ToQColor(clActiveCaption);
      frame->MDIBorderColorInActive = ToQColor(SystemColor(0x03));  // inactive caption
      frame->MDIFontColorActive = ToQColor(clCaptionText);
      frame->MDIFontColorInActive = ToQColor(clInactiveCaptionText);
    } else if (ribbon) {
      // These colours come from the form's own ribbon; without one the frame keeps its border and
      // font colours.
      const TRibbonElementAppearance& e = ribbon->Control().Appearance().Element;
      frame->MDIBorderColorActive = ToQColor(e.HotTrackGradientFromColor);
      frame->MDIFontColorActive = ToQColor(e.HotTrackCaptionColor);
      frame->MDIBorderColorInActive = ToQColor(e.IdleGradientFromColor);
      frame->MDIFontColorInActive = ToQColor(e.DisabledCaptionColor);
    }
    frame->Color = ToQColor(TThemeTools::ThemeColor(clThemeViewport, TComponentThemeMode::ctThemedComponentsOnly));
    frame->update();
    for (QWidget* w : frame->findChildren<QWidget*>()) w->update();
  }
  Form->update();
}
