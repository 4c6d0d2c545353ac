#pragma once
// The hydrostatics window's rules without a widget: where its two input
// panels go, how its controls become the input record, and when Calculate
// may run.
#include <cstdint>
#include <functional>
#include <string>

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
  // The hopper list is hidden: the record's mode passes through unchanged.
  std::uint8_t HopperMode = 0;
};
// The input record of the controls: the defaults, the two ranges, trims
// without a value as the single trim 0, the flags, the curve type and the
// hopper mode.
TMavaHydrostaticsInputData ReadHydrostaticsInput(const TMavaHydrostaticsControls& Controls);
// Calculate may run when the drafts and the trims each give a value.
bool HydrostaticsCanCalculate(const TMavaHydrostaticsInputData& Input);

// The texts of a range panel: the mode, the three range fields and the list
// (one value a line), in display units.
struct TMavaPlainRangeTexts {
  bool UseRange = true;
  std::string Start, End, Step, List;
};
using TMavaDisplayConversion = std::function<double(double)>;
// The texts a panel shows for Range: values through ToDisplay with Decimals
// decimals, the step as a difference (the offset a coordinate conversion
// carries never enters it).
TMavaPlainRangeTexts PlainRangeShownTexts(const TMavaInputRange& Range, const TMavaDisplayConversion& ToDisplay,
                                          int Decimals);
// Reads the panel's texts back into Range (a copy of Shown's range with the
// mode, values and list as typed, in stored units through FromDisplay). A
// field or the list still showing what PlainRangeShownTexts gave for
// ShownRange gives back ShownRange's exact values: the texts are rounded,
// and reading them would change a range nobody touched. A range field that
// is empty or no number, and a list line that is no number, are refused:
// false, Refused then the text, Range unchanged. Blank list lines are skipped.
// With the range's limits on, a typed start or end is pulled to the nearer
// limit and a list entry beyond them is refused; a typed interval counts
// without its sign.
bool ReadPlainRange(const TMavaPlainRangeTexts& Typed, const TMavaPlainRangeTexts& Shown,
                    const TMavaInputRange& ShownRange, const TMavaDisplayConversion& FromDisplay,
                    TMavaInputRange& Range, std::string& Refused);
