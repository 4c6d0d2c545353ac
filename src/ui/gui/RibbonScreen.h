#pragma once
// The ribbon metrics of the screen a widget is on. A ribbon lays out and
// paints its back buffer in device pixels with these values and shows the
// buffer at the widget's device pixel ratio; it asks again when its window
// moves to another screen (QWindow::screenChanged) or the ratio changes.
#include "ui/RibbonGeometry.h"

class QWidget;

std::int32_t EffectivePixelsPerInchOf(const QWidget* Widget);
TRibbonMetrics RibbonMetricsFor(const QWidget* Widget);
