#pragma once
// Progress and Cancel of the long calculations of hydrostatics (tables,
// balancing over heels, sounding tables): one object per run drives the
// model's status-bar progress and carries the abort flag that the status
// bar's Cancel sets (IMavaProgressBar::SetAbortFlag). The calculation polls
// Aborted() between its steps; the poll lets the window run its pending
// messages (so that Cancel can be pressed) and asks the command object's
// step handler too (TMavaEdit::OnCalculationStep).
//
// Without a progress bar (headless runs, tests) nothing is shown and only
// the step handler and Abort() end a run. Inner routines take the outer
// run's object (or none); they never start a second one.
#include <cstdint>
#include <string>

#include "model/TavrenProgress.h"

class TTavren;

class TMavaCalculationProgress {
public:
  // Starts the bar at 0 of Steps with Caption and hands it the abort flag.
  TMavaCalculationProgress(TTavren& AModel, std::int32_t Steps, const std::string& Caption);
  // Resets the bar and takes the abort flag back.
  ~TMavaCalculationProgress();
  TMavaCalculationProgress(const TMavaCalculationProgress&) = delete;
  TMavaCalculationProgress& operator=(const TMavaCalculationProgress&) = delete;

  void Step(std::int32_t Amount = 1);
  // True once the run must end: Cancel pressed, the step handler asked for
  // it, or Abort called. Once true it stays true.
  bool Aborted();
  void Abort() { Flag.Set(); }

private:
  TTavren& Model;
  TMavaAbortFlag Flag;
};
