#pragma once
// TMavaProgressBar: the status-bar progress control that the model drives
// (IMavaProgressBar). It paints the bar and its caption, or the status text
// while no progress runs; TMavaProgressState decides what shows and when to
// repaint, so that thousands of steps a second cost almost nothing.
#include <QElapsedTimer>
#include <QWidget>

#include "app/MavaProgressState.h"
#include "model/TavrenProgress.h"

class TMavaProgressBar : public QWidget, public IMavaProgressBar {
public:
  explicit TMavaProgressBar(QWidget* Parent = nullptr);

  // The model's interface.
  void SetMax(std::int32_t Value) override { SetMax64(Value); }
  std::int32_t GetPosition() const override;
  void SetPosition(std::int32_t Value) override { SetPosition64(Value); }
  void SetMessage(const std::string& Text) override;
  void SetStatusText(const std::string& Text) override;
  // 64-bit forms.
  void SetMax64(std::int64_t Value);
  void SetPosition64(std::int64_t Value);

  const TMavaProgressState& State() const { return FState; }
  int Repaints() const { return FRepaints; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  void Show(bool Now);
  TMavaProgressState FState;
  QElapsedTimer FClock;
  int FRepaints = 0;
};
