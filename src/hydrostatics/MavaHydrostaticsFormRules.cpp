#include "hydrostatics/MavaHydrostaticsFormRules.h"

#include <algorithm>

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
  return input;
}

bool HydrostaticsCanCalculate(const TMavaHydrostaticsInputData& Input) {
  return !Input.Drafts.GetValues().empty() && !Input.Trims.GetValues().empty();
}
