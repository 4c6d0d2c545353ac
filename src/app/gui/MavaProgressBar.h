#pragma once
// TMavaProgressBar: the status-bar progress control that the model drives
// (IMavaProgressBar). It paints the bar with its percentage, message and
// elapsed and remaining time, or the status text while no progress runs;
// TMavaProgressState decides what shows and when to repaint, so that
// thousands of steps a second cost almost nothing. The calculations hold the
// event loop, so a repaint the state asks for "now" is done synchronously.
// Screen readers see a progress indicator whose value is the position and
// whose text is what the bar shows.
#include <QWidget>

#include "app/MavaProgressState.h"
#include "model/TavrenProgress.h"

class TMavaProgressBar : public QWidget, public IMavaProgressBar {
public:
  // Clock (not owned) for tests; nullptr reads the steady clock.
  explicit TMavaProgressBar(QWidget* Parent = nullptr, const IMavaMonotonicClock* Clock = nullptr);

  // The model's interface.
  void SetMax(std::int32_t Value) override { SetMax64(Value); }
  std::int32_t GetPosition() const override;
  void SetPosition(std::int32_t Value) override { SetPosition64(Value); }
  void SetMessage(const std::string& Text) override;
  void SetStatusText(const std::string& Text) override;
  // 64-bit forms.
  void SetMax64(std::int64_t Value);
  void SetPosition64(std::int64_t Value);
  void SetProgressColor(std::uint32_t Rgb);

  const TMavaProgressState& State() const { return FState; }
  // The text a screen reader reads: label and times, or the status text.
  QString ShownText() const;
  int Repaints() const { return FRepaints; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  void Apply(TProgressRepaint What);
  TMavaProgressState FState;
  int FRepaints = 0;
};
