/*
 * Ties the model's progress bar to the lifetime of one run's object, so the bar is reset on early
 * returns too. Polling for an abort and telling a message both keep their state in the object.
 */
#include "hydrostatics/MavaCalculationProgress.h"

#include <algorithm>

#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"

TMavaCalculationProgress::TMavaCalculationProgress(TTavren& AModel, std::int32_t Steps, const std::string& Caption)
    : Model(AModel) {
  Model.InitProgress(Steps, 0, Caption);
}

TMavaCalculationProgress::~TMavaCalculationProgress() { Model.ResetProgress(); }

void TMavaCalculationProgress::Step(std::int32_t Amount) { Model.StepProgress(Amount); }

bool TMavaCalculationProgress::Aborted() {
  // Once the flag is set, the step handler is not asked again.
  if (!AbortFlag && Model.Edit && Model.Edit->CalculationStep()) AbortFlag = true;
  return AbortFlag;
}

bool TMavaCalculationProgress::NotifyOnce(const std::string& Text, TMsgDlgType Kind) {
  if (std::find(Told.begin(), Told.end(), Text) != Told.end()) return false;
  Told.push_back(Text);
  NotifyMessage(Text, Kind);
  return true;
}
