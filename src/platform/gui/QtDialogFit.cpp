/*
 * Sizes windows to what they hold and caps that size by the free area of their screen.
 */
#include "platform/gui/QtDialogFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

QSize TMavaWholeScrollArea::sizeHint() const {
  const int Frame = 2 * frameWidth();
  QSize Size(Frame, Frame);
  if (const QWidget* Contents = widget())
    Size += widgetResizable() ? Contents->sizeHint() : Contents->size();
  else
    return QScrollArea::sizeHint();
  // Width is reserved even for a bar shown on demand, so that its appearance does not cover
  // contents.
  if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) Size.rwidth() += verticalScrollBar()->sizeHint().width();
  if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
    Size.rheight() += horizontalScrollBar()->sizeHint().height();
  return Size;
}

void ResizeWithinScreen(QWidget& Window, QSize Size) {
  const QScreen* Screen = Window.screen() ? Window.screen() : QGuiApplication::primaryScreen();
  if (Screen) {
    // Room for the window's frame and title bar, which the size leaves out.
    const QSize Room = Screen->availableGeometry().size() - QSize(16, 48);
    // A free area of 1920 x 1040 allows at most 1904 x 992.
    Size = Size.boundedTo(Room);
  }
  Window.resize(Size);
}

void FitDialogToContents(QWidget& Dialog) { ResizeWithinScreen(Dialog, Dialog.sizeHint()); }
