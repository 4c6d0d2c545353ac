#pragma once
// What the status-bar progress bar shows, apart from its widget: a 64-bit
// maximum and position (position clamped to 0..maximum), the caption shown
// while a progress runs and the status text shown while none runs (position
// 0 or less). Long calculations step the bar thousands of times a second;
// repainting each step would cost more than the step itself, so a change of
// position asks for a repaint only when MinRepaintInterval has passed since
// the last one, or when the bar reaches its end or goes back to zero (so
// that the final and the empty state are always seen).
#include <cstdint>
#include <string>

class TMavaProgressState {
public:
  static constexpr std::int64_t MinRepaintInterval = 50;  // milliseconds

  // Each setter returns whether the widget must repaint now; NowMs is a
  // monotonic clock in milliseconds.
  bool SetMax(std::int64_t Value, std::int64_t NowMs);
  bool SetPosition(std::int64_t Value, std::int64_t NowMs);
  bool SetProgressMessage(const std::string& Text, std::int64_t NowMs);
  bool SetStatusText(const std::string& Text, std::int64_t NowMs);

  std::int64_t Max() const { return FMax; }
  std::int64_t Position() const { return FPosition; }
  bool Running() const { return FPosition > 0; }
  // The text to show now: the progress caption while running, the status text otherwise.
  const std::string& ShownText() const { return Running() ? FMessage : FStatus; }
  // 0..1000 of the bar's length.
  int PerMille() const;

private:
  bool Due(std::int64_t NowMs, bool Force);
  std::int64_t FMax = 100;
  std::int64_t FPosition = 0;
  std::string FMessage, FStatus;
  std::int64_t FLastRepaint = 0;
  bool FPainted = false;
};
