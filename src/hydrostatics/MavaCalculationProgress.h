#pragma once
// Progress and Cancel of the long calculations of hydrostatics (tables,
// balancing over heels, sounding tables): one object per run drives the
// model's status-bar progress (IMavaProgressBar through TTavren's
// InitProgress, StepProgress, ResetProgress) and holds the run's abort flag.
// The calculation polls Aborted() between its steps; the poll asks the
// command object's step handler (TMavaEdit::OnCalculationStep), which lets
// the window run its pending messages and reports the status bar's Cancel
// (the main window's RunCalculation sets that handler), and the flag stays
// set from then on.
//
// Without a window (headless runs, tests) nothing is shown and only a step
// handler or Abort() end a run. Inner routines take the outer run's object
// (or none); they never start a second one.
#include <cstdint>
#include <string>
#include <vector>

#include "model/TavrenProgress.h"
#include "platform/DialogService.h"

class TTavren;

class TMavaCalculationProgress {
public:
  // Starts the bar at 0 of Steps with Caption.
  TMavaCalculationProgress(TTavren& AModel, std::int32_t Steps, const std::string& Caption);
  // Resets the bar.
  ~TMavaCalculationProgress();
  TMavaCalculationProgress(const TMavaCalculationProgress&) = delete;
  TMavaCalculationProgress& operator=(const TMavaCalculationProgress&) = delete;

  void Step(std::int32_t Amount = 1);
  // True once the run must end: Cancel pressed (the step handler asked for
  // it) or Abort called. Once true it stays true.
  bool Aborted();
  void Abort() { AbortFlag = true; }
  // Tells the user Text (translated) without waiting (the dialog service's
  // Notify), once per run: the calculations of a batch that all meet the
  // same fault say it once. True when it was told now.
  bool NotifyOnce(const std::string& Text, TMsgDlgType Kind);

private:
  TTavren& Model;
  bool AbortFlag = false;
  std::vector<std::string> Told;
};
