#include "app/MavaProgressState.h"

#include "foundation/MavaBaseUnitText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const TMavaSteadyClock& TMavaSteadyClock::Instance() {
  static const TMavaSteadyClock Clock;
  return Clock;
}

TMavaProgressState::TMavaProgressState(const IMavaMonotonicClock* Clock)
    : FClock(Clock ? Clock : &TMavaSteadyClock::Instance()) {}

TProgressRepaint TMavaProgressState::SetPosition(std::int64_t Value) {
  const std::int64_t p = std::clamp(Value, FMin, Top());
  const std::int64_t t = FClock->NowMs();
  bool Repaint;
  if (p == 0 || p == FMax) {
    // At the end the start moves to now, so a finished bar shows no times.
    FStarted = p != 0;
    FStartTick = t;
    Repaint = p != FPosition;
    FPosition = p;
  } else {
    FPosition = p;
    if (!FStarted) {
      FStarted = true;
      FStartTick = t;
    }
    // The share of the range in floating point and only for a real range:
    // in integers it is always 0, and a range of 0 would divide by zero.
    Repaint = t - FLastPaintTick > RepaintInterval ||
              (FMax > FMin && static_cast<double>(FPosition - FLastPaintPosition) /
                                      static_cast<double>(FMax - FMin) >
                                  RepaintShare);
  }
  if (!Repaint) return TProgressRepaint::None;
  FLastPaintTick = t;
  FLastPaintPosition = FPosition;
  return TProgressRepaint::Now;
}

TProgressRepaint TMavaProgressState::SetMax(std::int64_t Value) {
  FMax = Value;
  if (FPosition > Top()) FPosition = Top();
  return FPosition > FMin ? TProgressRepaint::Later : TProgressRepaint::None;
}

TProgressRepaint TMavaProgressState::SetProgressMessage(const std::string& Text) {
  if (Text == FMessage) return TProgressRepaint::None;
  FMessage = Text;
  return TProgressRepaint::Now;
}

TProgressRepaint TMavaProgressState::SetProgressColor(std::uint32_t Rgb) {
  Rgb &= 0xFFFFFF;
  if (Rgb == FColor) return TProgressRepaint::None;
  FColor = Rgb;
  return TProgressRepaint::Later;
}

TProgressRepaint TMavaProgressState::SetStatusText(const std::string& Text) {
  // A running progress owns the bar; its status text is not kept either.
  if (Text == FStatus || FPosition >= 1) return TProgressRepaint::None;
  FStatus = Text;
  return TProgressRepaint::Now;
}

double TMavaProgressState::Fraction() const {
  if (FMax <= FMin) return 0.0;
  // Through long double: the difference of two 64-bit values loses nothing there.
  return static_cast<double>(static_cast<long double>(FPosition - FMin) / static_cast<long double>(FMax - FMin));
}

int TMavaProgressState::SplitX(int Left, int Right) const {
  if (FMax <= FMin) return Left;
  return Left + static_cast<int>(std::nearbyint(static_cast<double>(Right - Left) * Fraction()));
}

std::string TMavaProgressState::LabelText() const {
  const float f = static_cast<float>(Fraction());
  // The program's own separator, not the C library's locale.
  const std::string Percent = FloatToStrFixed(static_cast<double>(100.0f * f), 7, 1) + "%";
  return FMessage.empty() ? Percent : FMessage + " " + Percent;
}

namespace {
// Seconds as a whole number, held to a range the duration text can show.
std::int64_t WholeSeconds(float Seconds) {
  if (!(Seconds > 0.0f)) return 0;
  constexpr float Cap = 1.0e15f;  // some thirty million years
  return static_cast<std::int64_t>(std::nearbyint(std::min(Seconds, Cap)));
}
}  // namespace

std::string TMavaProgressState::TimeText() const {
  const std::int64_t e = FStarted ? FClock->NowMs() - FStartTick : 0;
  const float f = static_cast<float>(Fraction());
  if (e <= TimesAfter || !(f > 0.0f)) return {};
  const float Elapsed = static_cast<float>(e);
  return DurationText(WholeSeconds(Elapsed * 0.001f)) + "   / " +
         DurationText(WholeSeconds((Elapsed / f - Elapsed) * 0.001f));
}

std::string TMavaProgressState::DurationText(std::int64_t Seconds) {
  const std::int64_t n = std::max<std::int64_t>(Seconds, 0);
  const std::int64_t d = n / 86400, h = n % 86400 / 3600, m = n % 3600 / 60, s = n % 60;
  char Text[64];
  if (d == 0 && h == 0 && m == 0)
    std::snprintf(Text, sizeof Text, "%lld", static_cast<long long>(s));
  else if (d == 0 && h == 0)
    std::snprintf(Text, sizeof Text, "%lld:%02lld", static_cast<long long>(m), static_cast<long long>(s));
  else if (d == 0)
    std::snprintf(Text, sizeof Text, "%lld:%02lld:%02lld", static_cast<long long>(h), static_cast<long long>(m),
                  static_cast<long long>(s));
  else
    std::snprintf(Text, sizeof Text, "%lld:%02lld:%02lld:%02lld", static_cast<long long>(d),
                  static_cast<long long>(h), static_cast<long long>(m), static_cast<long long>(s));
  return Text;
}
