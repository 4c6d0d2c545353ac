#pragma once
// What the model needs of the status-bar progress control: the ribbon's
// progress bar implements it and the main window hands it to the model
// (TTavren::ProgressBar). The model does not own it.
#include <cstdint>
#include <string>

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
};
