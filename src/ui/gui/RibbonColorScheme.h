#pragma once
// The main window's colour scheme handed to every window with a ribbon.
// The first ApplyRibbonColorScheme (the main window's, at its first show)
// captures the style of the window's ribbon and sets the theme from it;
// every later call gives the window's ribbon that style, themes the
// window's controls and colours its viewport-window frames. One captured
// scheme serves the whole process (user-interface thread only) until
// ResetRibbonColorScheme, after which the next call captures again: the
// main window does that when the user picks another scheme.
#include "ui/RibbonAppearance.h"

class QWidget;

// Callers pass no controls to leave alone: every control of the window takes the theme.
void ApplyRibbonColorScheme(QWidget* Form);
// Forgets the captured scheme and switches theming off.
void ResetRibbonColorScheme();
bool RibbonColorSchemeCaptured();
TRibbonStyle CapturedRibbonStyle();
