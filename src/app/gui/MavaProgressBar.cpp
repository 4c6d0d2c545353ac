#include "app/gui/MavaProgressBar.h"

#include <QPainter>
#include <QPaintEvent>

#include <limits>

TMavaProgressBar::TMavaProgressBar(QWidget* Parent) : QWidget(Parent) {
  setObjectName("ProgressBar");
  FClock.start();
}

std::int32_t TMavaProgressBar::GetPosition() const {
  return (std::int32_t)std::min<std::int64_t>(FState.Position(), std::numeric_limits<std::int32_t>::max());
}

void TMavaProgressBar::Show(bool Now) {
  if (!Now) return;
  ++FRepaints;
  // The calculation holds the event loop: paint at once, not on the next turn.
  if (isVisible())
    repaint();
  else
    update();
}

void TMavaProgressBar::SetMax64(std::int64_t Value) { Show(FState.SetMax(Value, FClock.elapsed())); }
void TMavaProgressBar::SetPosition64(std::int64_t Value) { Show(FState.SetPosition(Value, FClock.elapsed())); }
void TMavaProgressBar::SetMessage(const std::string& Text) {
  Show(FState.SetProgressMessage(Text, FClock.elapsed()));
}
void TMavaProgressBar::SetStatusText(const std::string& Text) {
  Show(FState.SetStatusText(Text, FClock.elapsed()));
}

QSize TMavaProgressBar::sizeHint() const { return {360, fontMetrics().height() + 6}; }

void TMavaProgressBar::paintEvent(QPaintEvent*) {
  QPainter P(this);
  const QRect R = rect().adjusted(0, 1, -1, -2);
  if (FState.Running()) {
    P.setPen(palette().color(QPalette::Mid));
    P.setBrush(palette().color(QPalette::Base));
    P.drawRect(R);
    QRect Bar = R.adjusted(1, 1, 0, 0);
    Bar.setWidth((int)((long long)Bar.width() * FState.PerMille() / 1000));
    P.fillRect(Bar, palette().color(QPalette::Highlight));
  }
  P.setPen(palette().color(QPalette::WindowText));
  // Plain text: captions may hold file and model names.
  P.drawText(R.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             QString::fromStdString(FState.ShownText()));
}
