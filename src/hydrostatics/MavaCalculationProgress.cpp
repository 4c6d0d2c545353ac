#include "hydrostatics/MavaCalculationProgress.h"

#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"

TMavaCalculationProgress::TMavaCalculationProgress(TTavren& AModel, std::int32_t Steps, const std::string& Caption)
    : Model(AModel) {
  Model.InitProgress(Steps, 0, Caption);
  if (Model.ProgressBar) Model.ProgressBar->SetAbortFlag(&Flag);
}

TMavaCalculationProgress::~TMavaCalculationProgress() {
  if (Model.ProgressBar) Model.ProgressBar->SetAbortFlag(nullptr);
  Model.ResetProgress();
}

void TMavaCalculationProgress::Step(std::int32_t Amount) { Model.StepProgress(Amount); }

bool TMavaCalculationProgress::Aborted() {
  if (Flag.IsSet()) return true;
  // The step handler; it also lets the window run its messages, where a
  // press of Cancel sets the flag.
  if (Model.Edit && Model.Edit->CalculationStep()) Flag.Set();
  return Flag.IsSet();
}
