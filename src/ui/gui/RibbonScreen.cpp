/*
 * Finds the effective pixels per inch of a widget's screen, 96 for a null widget, and builds its
 * ribbon metrics from that value.
 */
#include "ui/gui/RibbonScreen.h"

#include <QScreen>
#include <QWidget>

std::int32_t EffectivePixelsPerInchOf(const QWidget* Widget) {
  if (!Widget) return 96;
  const QScreen* screen = Widget->screen();
  const double logical = screen ? screen->logicalDotsPerInch() : 96.0;
  return TRibbonMetrics::EffectivePixelsPerInch(logical, Widget->devicePixelRatioF());
}

TRibbonMetrics RibbonMetricsFor(const QWidget* Widget) {
  return TRibbonMetrics::Make(96, EffectivePixelsPerInchOf(Widget));
}
