/*
 * Edits a working copy of a range or value list in stored units, converting what the panel shows
 * and what the user types at the boundary. SetRange fills the working and the given copy; edits
 * ask CanChange and write only the working copy, so the given one can supply the number to put
 * back after a refusal. GetRange combines the working copy with the three numbers on display, and
 * SwitchMode relies on it to turn a range into a list.
 */
#include "model/MavaInputPanelRules.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

void TMavaInputPanelRules::SetConverters(TConverter In, TConverter Out, int DecimalCount) {
  FIn = std::move(In);
  FOut = std::move(Out);
  Decimals = DecimalCount;
}

void TMavaInputPanelRules::SetRange(const TMavaInputRange& Range) {
  FWorking.Assign(Range);
  // Copied from FWorking rather than from Range, so both copies hold the list after Assign has
  // normalised it.
  FGiven = FWorking;
  SetInputMode(Range.UseRange ? ImRange : ImValues);
}

TMavaInputRange TMavaInputPanelRules::GetRange(double ShownStart, double ShownEnd, double ShownStep) const {
  TMavaInputRange R = FWorking;
  R.UseRange = FMode == ImRange;
  R.StartValue = In(ShownStart);
  R.EndValue = In(ShownEnd);
  R.StepSize = ShownStep / UnitFactor();
  return R;
}

bool TMavaInputPanelRules::SetInputMode(TMavaInputMode Mode) {
  if (!FAllowSwitch || Mode == FMode) return false;
  FMode = Mode;
  return true;
}

double TMavaInputPanelRules::UnitFactor() const {
  // The slope leaves an offset out: for Out(x) = 2x + 10 it is 12 - 10 = 2. The fallback to 1
  // keeps GetRange and EditStep from dividing by zero or by a value that is not finite.
  const double F = Out(1.0) - Out(0.0);
  return std::isfinite(F) && std::fabs(F) >= 1e-6 ? F : 1.0;
}

double TMavaInputPanelRules::ShownStart() const {
  if (FirstValueFixedAtZero()) return 0.0;
  double S = Out(FWorking.StartValue);
  if (LimitsOn() && Out(FWorking.MinValue) > S) S = Out(FWorking.MinValue);
  return S;
}

double TMavaInputPanelRules::ShownEnd() const {
  double E = Out(FWorking.EndValue);
  if (LimitsOn() && Out(FWorking.MaxValue) < E) E = Out(FWorking.MaxValue);
  return E;
}

namespace {
// Start and end typed outside the limits are pulled to the nearer one.
void PullToLimits(const TMavaInputPanelRules& P, double& Shown) {
  if (!P.LimitsOn()) return;
  const TMavaInputRange& W = P.Working();
  // Compared in stored units with a small tolerance, so a limit that picks up rounding on its way
  // through the conversions is not pulled again.
  if (P.In(Shown) < W.MinValue - 1e-6)
    Shown = P.Out(W.MinValue);
  else if (P.In(Shown) > W.MaxValue + 1e-6)
    Shown = P.Out(W.MaxValue);
}
}  // namespace

bool TMavaInputPanelRules::EditStart(double& Shown) {
  if (!CanChange()) {
    Shown = Out(FGiven.StartValue);
    return false;
  }
  PullToLimits(*this, Shown);
  FWorking.StartValue = In(Shown);
  return true;
}

bool TMavaInputPanelRules::EditEnd(double& Shown) {
  if (!CanChange()) {
    Shown = Out(FGiven.EndValue);
    return false;
  }
  PullToLimits(*this, Shown);
  FWorking.EndValue = In(Shown);
  return true;
}

bool TMavaInputPanelRules::EditStep(double& Shown) {
  if (!CanChange()) {
    Shown = FGiven.StepSize * UnitFactor();
    return false;
  }
  // The sign is dropped: -0.5 typed with a factor of 2 is stored as 0.25.
  FWorking.StepSize = std::fabs(Shown) / UnitFactor();
  return true;
}

std::string TMavaInputPanelRules::CellText(int ACol, int ARow) const {
  if (ARow == 0) return ACol == 1 ? ColumnTitle : std::string();
  if (ARow < 0 || ARow > ValueCount()) return {};
  if (ACol == 0) return std::to_string(ARow);
  return FloatToDec(Out(FWorking.Values[static_cast<std::size_t>(ARow - 1)]), Decimals);
}

bool TMavaInputPanelRules::SetListText(int ARow, const std::string& Text) {
  if (ARow < 1 || ARow > ValueCount()) return false;
  double V = 0.0;
  if (!TextToFloat(Text, true, V)) return false;
  if (!std::isfinite(V) || !CanChange()) return false;
  V = In(V);
  if (LimitsOn() && (V <= FWorking.MinValue - 1e-6 || V >= FWorking.MaxValue + 1e-6)) {
    MessageDlg(Translate("Invalid value") + ": " + Text, mtError, mbOK);
    return false;
  }
  FWorking.Values[static_cast<std::size_t>(ARow - 1)] = V;
  return true;
}

bool TMavaInputPanelRules::AddValue() {
  if (!CanChange()) return false;
  FWorking.Values.push_back(LimitsOn() ? FWorking.MinValue : 0.0);
  return true;
}

bool TMavaInputPanelRules::InsertValue(int ARow) {
  if (!CanChange()) return false;
  // Row 1 gives index 0. A row beyond the list is clamped to its end, so with 3 values row 9
  // inserts at index 3, which appends.
  const int Index = std::clamp(ARow - 1, 0, ValueCount());
  FWorking.Values.insert(FWorking.Values.begin() + Index, LimitsOn() ? FWorking.MinValue : 0.0);
  return true;
}

bool TMavaInputPanelRules::DeleteValue(int ARow) {
  if (ARow < 1 || ARow > ValueCount() || !CanChange()) return false;
  FWorking.Values.erase(FWorking.Values.begin() + (ARow - 1));
  return true;
}

bool TMavaInputPanelRules::SwitchMode(TMavaInputMode Mode, double ShownStart, double ShownEndValue,
                                      double ShownStepValue) {
  if (!CanChange()) return false;
  // Has to be expanded before the mode changes: GetRange takes UseRange from FMode, so after a
  // switch to the list it would return the empty list instead of the range.
  const TFloatArray Expanded = GetRange(ShownStart, ShownEndValue, ShownStepValue).GetValues();
  const bool Changed = SetInputMode(Mode);
  if (Changed && FMode == ImValues && FWorking.Values.empty()) FWorking.Values = Expanded;
  return true;
}
