#include "hydrostatics/MavaHydrostaticsFormRules.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "foundation/MavaBaseUnitText.h"

TMavaHydrostaticsPanelLayout HydrostaticsPanelLayout(int ClientWidth, int ClientHeight, int PixelsPerInch) {
  const int m = std::max(PixelsPerInch, 96) * 20 / 96;
  const int w = std::max(115, (ClientWidth - 3 * m) / 2);
  const int h = std::max(220, ClientHeight - 2 * m);
  TMavaHydrostaticsPanelLayout layout;
  layout.Draft = {m, m, w, h};
  layout.Trim = {w + 2 * m, m, w, h};
  return layout;
}

TMavaHydrostaticsInputData ReadHydrostaticsInput(const TMavaHydrostaticsControls& Controls) {
  TMavaHydrostaticsInputData input;
  input.Init();
  input.Drafts.Assign(Controls.Drafts);
  input.Trims.Assign(Controls.Trims);
  if (input.Trims.GetValues().empty()) {
    input.Trims.UseRange = false;
    input.Trims.SetValues({0.0});
  }
  input.UseWave = Controls.UseWave;
  input.IncludeGraph = Controls.IncludeGraph;
  input.ShowHull = Controls.ShowHull;
  input.SmoothCurves = Controls.CurveTypeIndex > 0;
  input.HopperMode = Controls.HopperMode;
  return input;
}

bool HydrostaticsCanCalculate(const TMavaHydrostaticsInputData& Input) {
  return !Input.Drafts.GetValues().empty() && !Input.Trims.GetValues().empty();
}

namespace {

std::string RangeTrimmed(const std::string& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= 32) --e;
  return S.substr(b, e - b);
}

// A typed value in stored units; an empty text is no value here (the
// number routine would read it as 0).
bool RangeValue(const std::string& Text, bool Difference, const TMavaDisplayConversion& FromDisplay,
                double& Stored) {
  const std::string t = RangeTrimmed(Text);
  double shown = 0.0;
  if (t.empty() || !TextToFloat(t, false, shown) || !std::isfinite(shown)) return false;
  const double v = Difference ? FromDisplay(shown) - FromDisplay(0.0) : FromDisplay(shown);
  if (!std::isfinite(v)) return false;
  Stored = v;
  return true;
}

}  // namespace

TMavaPlainRangeTexts PlainRangeShownTexts(const TMavaInputRange& Range, const TMavaDisplayConversion& ToDisplay,
                                          int Decimals) {
  TMavaPlainRangeTexts t;
  t.UseRange = Range.UseRange;
  t.Start = FloatToDec(ToDisplay(Range.StartValue), Decimals);
  t.End = FloatToDec(ToDisplay(Range.EndValue), Decimals);
  // A step is a size: a conversion that turns the sign (trims shown by the
  // stern) leaves it positive, as the range that uses it takes it.
  t.Step = FloatToDec(std::fabs(ToDisplay(Range.StepSize) - ToDisplay(0.0)), Decimals);
  for (std::size_t i = 0; i < Range.Values.size(); ++i) {
    if (i) t.List += '\n';
    t.List += FloatToDec(ToDisplay(Range.Values[i]), Decimals);
  }
  return t;
}

bool ReadPlainRange(const TMavaPlainRangeTexts& Typed, const TMavaPlainRangeTexts& Shown,
                    const TMavaInputRange& ShownRange, const TMavaDisplayConversion& FromDisplay,
                    TMavaInputRange& Range, std::string& Refused) {
  TMavaInputRange r;
  r.Assign(ShownRange);
  r.UseRange = Typed.UseRange;
  const bool limits = (ShownRange.Options & InputRangeOption::Limits) && ShownRange.MinValue <= ShownRange.MaxValue;
  if (Typed.UseRange) {
    struct TField {
      const std::string& Text;
      const std::string& ShownText;
      double Exact;
      bool Difference;
      double& Into;
    } fields[] = {{Typed.Start, Shown.Start, ShownRange.StartValue, false, r.StartValue},
                  {Typed.End, Shown.End, ShownRange.EndValue, false, r.EndValue},
                  {Typed.Step, Shown.Step, ShownRange.StepSize, true, r.StepSize}};
    for (TField& f : fields) {
      if (f.Text == f.ShownText) {
        f.Into = f.Exact;
        continue;
      }
      if (!RangeValue(f.Text, f.Difference, FromDisplay, f.Into)) {
        Refused = RangeTrimmed(f.Text);
        return false;
      }
      // As the themed range panel: a typed start or end beyond the limits
      // is pulled to the nearer one, an interval counts without its sign.
      if (f.Difference) {
        f.Into = std::fabs(f.Into);
        // A step stored with a sign reads back as it came in when its size
        // is typed again, as an untouched range does.
        if (std::fabs(f.Into - std::fabs(ShownRange.StepSize)) <= 1e-5) f.Into = ShownRange.StepSize;
      } else if (limits)
        f.Into = std::clamp(f.Into, ShownRange.MinValue, ShownRange.MaxValue);
    }
  } else if (Typed.List == Shown.List) {
    r.Values = ShownRange.Values;
  } else {
    TFloatArray values;
    std::istringstream lines(Typed.List);
    std::string line;
    while (std::getline(lines, line)) {
      if (RangeTrimmed(line).empty()) continue;
      double v = 0.0;
      // A list entry beyond the limits is refused, as one that is no number.
      if (!RangeValue(line, false, FromDisplay, v) ||
          (limits && (v <= ShownRange.MinValue - 1e-6 || v >= ShownRange.MaxValue + 1e-6))) {
        Refused = RangeTrimmed(line);
        return false;
      }
      values.push_back(v);
    }
    r.Values = values;
  }
  Range.Assign(r);
  return true;
}
