#pragma once
// What the model needs of the status-bar progress control: the ribbon's
// progress bar implements it and the main window hands it to the model
// (TTavren::ProgressBar). The model does not own it.
#include <cstdint>
#include <string>

// The Cancel of a long calculation: the calculation owns the flag and polls
// it between its steps; the status bar's Cancel button sets it.
class TMavaAbortFlag {
public:
  void Set() noexcept { Value = true; }
  bool IsSet() const noexcept { return Value; }

private:
  bool Value = false;
};

class IMavaProgressBar {
public:
  virtual ~IMavaProgressBar() = default;
  virtual void SetMax(std::int32_t Value) = 0;
  virtual std::int32_t GetPosition() const = 0;
  virtual void SetPosition(std::int32_t Value) = 0;
  // The caption shown beside the bar while a progress runs.
  virtual void SetMessage(const std::string& Text) = 0;
  // A text shown while no progress runs.
  virtual void SetStatusText(const std::string& Text) = 0;
  // While a flag is given a calculation that can be cancelled runs: the bar
  // offers Cancel, which sets the flag. Null takes it back. A bar without a
  // Cancel button ignores it.
  virtual void SetAbortFlag(TMavaAbortFlag* Flag) { (void)Flag; }
};
