// Applies the colour theme to a window's widgets through their palettes.
#include <algorithm>

#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "ui/ThemeTools.h"

namespace {
bool Skipped(const QObject* Control, const TSkipComponents& Skip) {
  return std::find(Skip.begin(), Skip.end(), Control) != Skip.end();
}

void SetColours(QWidget* W, TGraphicsColor Back, TGraphicsColor Text) {
  QPalette p = W->palette();
  const QColor b = ToQColor(Back), t = ToQColor(Text);
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(role, b);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, t);
  W->setPalette(p);
}
}  // namespace

bool TThemeTools::IsThemedControl(const QWidget* Control) {
  return Control && Control->property("ThemeMode").isValid();
}

bool TThemeTools::ShouldTheme(QWidget* Control, const TSkipComponents& Skip) {
  if (!Control || GlobalMode() == TComponentThemeMode::ctWindowsTheme) return false;
  bool qualifies;
  if (IsThemedControl(Control)) {
    const int mode = Control->property("ThemeMode").toInt();
    qualifies = mode == static_cast<int>(TComponentThemeMode::ctThemedComponentsOnly) ||
                mode == static_cast<int>(TComponentThemeMode::ctForceAllComponents);
  } else {
    qualifies = true;  // every widget is a windowed control or a label here
  }
  if (qualifies && Skipped(Control, Skip)) {
    if (IsThemedControl(Control))
      Control->setProperty("ThemeMode", static_cast<int>(TComponentThemeMode::ctWindowsTheme));
    return false;
  }
  return qualifies;
}

void TThemeTools::ApplyThemeToControl(QWidget* Control) {
  if (!Control || IsThemedControl(Control)) return;
  // Labels take the colours of the face they sit on from their parent.
  if (qobject_cast<QLabel*>(Control)) return;
  const bool enabled = Control->isEnabled();
  using M = TComponentThemeMode;
  if (qobject_cast<QGroupBox*>(Control))
    SetColours(Control, ThemeColor(clBtnFace, M::ctThemedComponentsOnly),
               ThemeColor(enabled ? clCaptionText : clGrayText, M::ctThemedComponentsOnly));
  else if (enabled)
    SetColours(Control, ThemeColor(clWindow, GlobalMode()), ThemeColor(clWindowText, M::ctThemedComponentsOnly));
  else
    SetColours(Control, ThemeColor(clThemeDisabledBackground, M::ctThemedComponentsOnly),
               ThemeColor(clThemeDisabledText, M::ctThemedComponentsOnly));
}

namespace {
// A widget takes its parent's palette for every colour it has not set itself;
// setting each colour to its present value keeps a skipped control as it is
// when its parent is recoloured.
void PinPalette(QWidget* W) {
  QPalette p = W->palette();
  for (int g = 0; g < QPalette::NColorGroups; ++g)
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
      const auto group = static_cast<QPalette::ColorGroup>(g);
      const auto role = static_cast<QPalette::ColorRole>(r);
      p.setColor(group, role, p.color(group, role));
    }
  W->setPalette(p);
}

void ApplyBelow(QWidget* Root, const TSkipComponents& Skip) {
  if (TThemeTools::ShouldTheme(Root, Skip)) TThemeTools::ApplyThemeToControl(Root);
  for (QObject* child : Root->children())
    if (QWidget* w = qobject_cast<QWidget*>(child)) ApplyBelow(w, Skip);  // only controls qualify
}
}  // namespace

void TThemeTools::ApplyTheme(QWidget* Root, const TSkipComponents& Skip) {
  if (!Root || GlobalMode() == TComponentThemeMode::ctWindowsTheme) return;
  for (const QObject* o : Skip)
    if (const QWidget* w = qobject_cast<const QWidget*>(o); w && (w == Root || Root->isAncestorOf(w)))
      PinPalette(const_cast<QWidget*>(w));
  ApplyBelow(Root, Skip);
}
