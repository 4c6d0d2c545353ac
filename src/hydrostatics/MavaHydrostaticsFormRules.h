#pragma once
// The hydrostatics window's rules without a widget: where its two input
// panels go, how its controls become the input record, and when Calculate
// may run.
#include <cstdint>

#include "model/MavaInputRanges.h"

struct TMavaPanelBox {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TMavaPanelBox&) const = default;
};
struct TMavaHydrostaticsPanelLayout {
  TMavaPanelBox Draft, Trim;
};
// The draft and trim panels side by side in a client area of ClientWidth x
// ClientHeight pixels on a screen of PixelsPerInch: margin m = max(ppi, 96)
// x 20 / 96; each panel (width - 3m) / 2 wide, at least 115, and height - 2m
// high, at least 220.
TMavaHydrostaticsPanelLayout HydrostaticsPanelLayout(int ClientWidth, int ClientHeight, int PixelsPerInch);

// What the window's controls hold.
struct TMavaHydrostaticsControls {
  TMavaInputRange Drafts;
  TMavaInputRange Trims;
  bool UseWave = false;
  bool IncludeGraph = false;
  bool ShowHull = false;
  int CurveTypeIndex = 0;  // 0 "Line", 1 "Smooth"
};
// The input record of the controls: the defaults, the two ranges, trims
// without a value as the single trim 0, the flags and the curve type.
TMavaHydrostaticsInputData ReadHydrostaticsInput(const TMavaHydrostaticsControls& Controls);
// Calculate may run when the drafts and the trims each give a value.
bool HydrostaticsCanCalculate(const TMavaHydrostaticsInputData& Input);
