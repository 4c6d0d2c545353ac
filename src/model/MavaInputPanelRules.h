#pragma once
// What the range-or-list input panel (TMavaInputPanel, ui/gui) does with the
// range it edits, without the widget: the working range and the range it was
// given, the unit conversions, the values the inputs and the list show, the
// limits and the fixed zero, the edits of start, end, interval and list
// entries, the mode switch that fills an empty list, and which buttons may
// be used. The widget shows what these rules answer and hands them the
// user's input.
//
// Values in the range are in the model's base units; the panel shows them
// through ConvertOut and reads them back through ConvertIn. An interval is
// a difference of two values, so it is scaled by the conversion's slope
// (ConvertOut(1) - ConvertOut(0)): an offset such as a draft's reference
// height never enters a step.
#include <cstdint>
#include <functional>
#include <string>

#include "model/MavaInputRanges.h"

enum TMavaInputMode : std::uint8_t { ImRange, ImValues };

class TMavaInputPanelRules {
 public:
  using TConverter = std::function<double(double)>;

  // Asked before every change by the user; true when none is set.
  std::function<bool()> OnCanChange;

  // Without conversions values are shown as they are stored.
  void SetConverters(TConverter In, TConverter Out, int Decimals);
  int Decimals = 3;
  std::string ColumnTitle;

  // The working range becomes a copy of Range (normalised as its options
  // ask), the given range a copy of that; the mode follows the range's unless
  // switching is off.
  void SetRange(const TMavaInputRange& Range);
  // The working range with the panel's mode and the start, end and
  // interval the inputs show (in display units).
  TMavaInputRange GetRange(double ShownStart, double ShownEnd, double ShownStep) const;
  const TMavaInputRange& Working() const { return FWorking; }
  const TMavaInputRange& Given() const { return FGiven; }

  TMavaInputMode InputMode() const { return FMode; }
  bool InputModeAllowSwitch() const { return FAllowSwitch; }
  void SetInputModeAllowSwitch(bool B) { FAllowSwitch = B; }
  // False (mode unchanged) when switching is off or the mode is the same.
  bool SetInputMode(TMavaInputMode Mode);

  double In(double Shown) const { return FIn ? FIn(Shown) : Shown; }
  double Out(double Stored) const { return FOut ? FOut(Stored) : Stored; }
  double UnitFactor() const;
  bool LimitsOn() const { return FWorking.Options & InputRangeOption::Limits; }
  bool FirstValueFixedAtZero() const { return FWorking.Options & InputRangeOption::BeginsAtZero; }

  // What the range inputs show: the stored values, pulled to the limits,
  // and 0 in a disabled start when the first value is fixed at zero.
  double ShownStart() const;
  double ShownEnd() const;
  double ShownStep() const { return FWorking.StepSize * UnitFactor(); }
  bool StartEnabled() const { return !FirstValueFixedAtZero(); }

  // The user's start, end or interval. Shown may be changed to what the
  // input must show (a limit, or the given range's value when the change was
  // refused). True when the working range changed.
  bool EditStart(double& Shown);
  bool EditEnd(double& Shown);
  bool EditStep(double& Shown);

  // --- The list: row 0 is the header, row r shows value r - 1 ---
  int ValueCount() const { return static_cast<int>(FWorking.Values.size()); }
  std::string CellText(int ACol, int ARow) const;
  // A typed entry for row ARow. Not a number, or outside the limits: the
  // user sees "Invalid value: " and the entry, and the value stays.
  bool SetListText(int ARow, const std::string& Text);
  // Add at the end, insert before the value of ARow, delete the value of
  // ARow; each appends or inserts Min (limits on) or 0. False when refused.
  bool AddValue();
  bool InsertValue(int ARow);
  bool DeleteValue(int ARow);

  // The mode selector: the range as the inputs show it is expanded and fills
  // the list when switching to the list and the list is empty. False when
  // refused (the selector goes back).
  bool SwitchMode(TMavaInputMode Mode, double ShownStart, double ShownEnd, double ShownStep);

  bool AddEnabled(bool PanelEnabled) const { return FMode == ImValues && PanelEnabled; }
  bool DeleteEnabled(bool PanelEnabled) const { return AddEnabled(PanelEnabled) && ValueCount() > 0; }

 private:
  bool CanChange() const { return !OnCanChange || OnCanChange(); }

  TConverter FIn, FOut;
  TMavaInputRange FWorking, FGiven;
  TMavaInputMode FMode = ImValues;
  bool FAllowSwitch = true;
};
