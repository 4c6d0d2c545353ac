#include "app/MavaProgressState.h"

#include <algorithm>

bool TMavaProgressState::Due(std::int64_t NowMs, bool Force) {
  if (!Force && FPainted && NowMs - FLastRepaint < MinRepaintInterval) return false;
  FPainted = true;
  FLastRepaint = NowMs;
  return true;
}

bool TMavaProgressState::SetMax(std::int64_t Value, std::int64_t NowMs) {
  FMax = std::max<std::int64_t>(Value, 0);
  FPosition = std::clamp<std::int64_t>(FPosition, 0, FMax);
  return Due(NowMs, true);
}

bool TMavaProgressState::SetPosition(std::int64_t Value, std::int64_t NowMs) {
  const std::int64_t New = std::clamp<std::int64_t>(Value, 0, FMax);
  if (New == FPosition) return false;
  const bool Edge = New == 0 || New == FMax || FPosition == 0;
  FPosition = New;
  return Due(NowMs, Edge);
}

bool TMavaProgressState::SetProgressMessage(const std::string& Text, std::int64_t NowMs) {
  if (Text == FMessage) return false;
  FMessage = Text;
  return Running() && Due(NowMs, true);
}

bool TMavaProgressState::SetStatusText(const std::string& Text, std::int64_t NowMs) {
  if (Text == FStatus) return false;
  FStatus = Text;
  return !Running() && Due(NowMs, true);
}

int TMavaProgressState::PerMille() const {
  if (FMax <= 0) return 0;
  // Through long double: position * 1000 overflows 64 bits near the top of the range.
  return static_cast<int>(static_cast<long double>(FPosition) * 1000.0L / static_cast<long double>(FMax));
}
