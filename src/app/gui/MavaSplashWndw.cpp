/*
 * Paints the start-up splash in code, in a frameless window centred on the primary screen. The
 * constructor sets size and position; each paint then redraws the whole picture from back to
 * front: gradient, hull curve, texts. The flag given at construction decides whether the safe-mode
 * line is added.
 */
#include "app/gui/MavaSplashWndw.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "app/gui/MavaShellWidgets.h"
#include "foundation/MavaVersionUnit.h"

TMavaSplashWindow::TMavaSplashWindow(bool SafeMode, QWidget* Parent)
    : QWidget(Parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FSafeMode(SafeMode) {
  // main() keeps the splash on the stack, so closing must not delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(480, 260);
  if (const QScreen* S = QGuiApplication::primaryScreen()) move(S->availableGeometry().center() - rect().center());
}

void TMavaSplashWindow::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  QLinearGradient G(0, 0, 0, height());
  G.setColorAt(0, QColor(18, 52, 86));
  G.setColorAt(1, QColor(40, 110, 160));
  P.fillRect(rect(), G);
  // A hull section as the emblem: a sheer line over a bilge curve.
  QPainterPath Hull;
  Hull.moveTo(width() * 0.12, height() * 0.62);
  // The curve stays above its control points: it is lowest at 0.62 + 0.75 * 0.28 = 0.83 of the
  // height, about 216 of 260, just clear of the safe-mode line's box, which starts at 220.
  Hull.cubicTo(width() * 0.25, height() * 0.9, width() * 0.75, height() * 0.9, width() * 0.88, height() * 0.62);
  P.setPen(QPen(QColor(230, 240, 250, 160), 3));
  P.drawPath(Hull);
  P.setPen(Qt::white);
  QFont F = font();
  F.setPointSizeF(F.pointSizeF() * 3);
  F.setBold(true);
  P.setFont(F);
  P.drawText(QRect(0, 30, width(), 70), Qt::AlignHCenter | Qt::AlignVCenter, "Orlavo");
  P.setFont(font());
  P.drawText(QRect(0, 100, width(), 24), Qt::AlignHCenter, Tr("Version") + " " + QString::fromStdString(VersionText()));
  if (FSafeMode) {
    QFont B = font();
    B.setBold(true);
    P.setFont(B);
    P.setPen(QColor(255, 210, 90));
    P.drawText(QRect(0, height() - 40, width(), 24), Qt::AlignHCenter, Tr("Safe mode"));
  }
}
