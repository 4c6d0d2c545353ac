#pragma once
// What the status-bar progress bar shows and when it repaints, apart from its
// widget. Long calculations run on the GUI thread and set the position
// thousands of times a second without returning to the event loop, so the
// bar decides itself when to paint: when more than 100 ms have passed since
// its last repaint, when it has moved by more than a tenth of its range, and
// always when it reaches its end or goes back to zero. Everything is 64 bits
// wide, the clock included (a 32-bit millisecond count wraps after 49.7 days
// of uptime and would freeze the repaints and the times).
//
// The range is [Min, Max] with Min 0; a producer that sets a negative or
// inverted range sees the position clamped to Min, never a division by the
// range or a negative percentage. The status text is taken only while no
// progress runs (position below 1) and shown only then.
#include <chrono>
#include <cstdint>
#include <string>

// The monotonic clock the bar reads, in milliseconds; tests inject their own.
class IMavaMonotonicClock {
public:
  virtual ~IMavaMonotonicClock() = default;
  virtual std::int64_t NowMs() const = 0;
};

class TMavaSteadyClock final : public IMavaMonotonicClock {
public:
  std::int64_t NowMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  static const TMavaSteadyClock& Instance();
};

// What a setter asks of the widget: nothing, a repaint on the next turn of
// the event loop, or a repaint now (the loop may be held by a calculation).
enum class TProgressRepaint : std::uint8_t { None, Later, Now };

class TMavaProgressState {
public:
  static constexpr std::int64_t RepaintInterval = 100;  // milliseconds
  static constexpr double RepaintShare = 0.1;           // of the range
  static constexpr std::int64_t TimesAfter = 1000;      // milliseconds before the times show
  // The bar's fill colour in the plain drawing, 0xRRGGBB.
  static constexpr std::uint32_t DefaultProgressColor = 0x0C2A4C;

  // Clock must outlive the state; nullptr takes the steady clock.
  explicit TMavaProgressState(const IMavaMonotonicClock* Clock = nullptr);

  TProgressRepaint SetMax(std::int64_t Value);
  TProgressRepaint SetPosition(std::int64_t Value);
  TProgressRepaint SetProgressMessage(const std::string& Text);
  TProgressRepaint SetProgressColor(std::uint32_t Rgb);
  TProgressRepaint SetStatusText(const std::string& Text);

  std::int64_t Min() const { return FMin; }
  std::int64_t Max() const { return FMax; }
  std::int64_t Position() const { return FPosition; }
  const std::string& ProgressMessage() const { return FMessage; }
  const std::string& StatusText() const { return FStatus; }
  std::uint32_t ProgressColor() const { return FColor; }
  bool Running() const { return FPosition > FMin; }
  // The progress message while running, the status text otherwise.
  const std::string& ShownText() const { return Running() ? FMessage : FStatus; }

  // Share of the range done, 0 when the range is empty or inverted.
  double Fraction() const;
  // Where the done part of a bar from Left to Right ends.
  int SplitX(int Left, int Right) const;
  // "Message 42.5%" (the message and its space only when there is one).
  std::string LabelText() const;
  // "elapsed   / remaining" once more than a second has passed since the
  // first intermediate position and some progress was made, else empty.
  std::string TimeText() const;
  // 7, 1:05, 1:02:05, 1:01:01:01 (days:hours:minutes:seconds).
  static std::string DurationText(std::int64_t Seconds);

private:
  std::int64_t Top() const { return FMax > FMin ? FMax : FMin; }
  const IMavaMonotonicClock* FClock;
  std::int64_t FMin = 0;
  std::int64_t FMax = 100;
  std::int64_t FPosition = 50;
  std::string FStatus;
  std::uint32_t FColor = DefaultProgressColor;
  std::string FMessage;
  bool FStarted = false;
  std::int64_t FStartTick = 0;
  std::int64_t FLastPaintTick = 0;
  std::int64_t FLastPaintPosition = 0;
};
