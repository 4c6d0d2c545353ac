#pragma once
// The button bar that slides in along the top edge of a viewport (OpenGL or
// 2D): picture buttons for printing, saving, zooming, the views and the
// display modes, the axes, clipping and a pin. It is a child widget of the
// viewport and reaches the viewport only through IMavaButtonBarViewport, so
// any viewport kind can carry it. Its rules (the buttons, their states, the
// size choice and placement, the click actions) are TMavaButtonBar's; this
// widget paints, slides (QPropertyAnimation on its position), shows hints
// and the environment-map menu, and hides itself 400 ms after the pointer
// left it unless the viewport pins it.
//
// A viewport creates it hidden at (0, 0) with its client width, calls
// ShowPanel when the pointer rested in its top strip (200 ms timer) and
// LayoutPanel when it is resized.
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "viewports/MavaButtonBar.h"

class QPropertyAnimation;

class TMavaViewportPanel : public QWidget {
  Q_OBJECT

public:
  static constexpr int SlideInMilliseconds = 90;
  static constexpr int SlideOutMilliseconds = 500;
  static constexpr int HideDelayMilliseconds = 400;

  // Parent: the viewport widget. Viewport: the same viewport as the bar sees
  // it; nullptr gives a bar without actions.
  TMavaViewportPanel(QWidget* Parent, IMavaButtonBarViewport* Viewport);
  ~TMavaViewportPanel() override;

  TMavaButtonBar& Bar() { return FBar; }
  const TMavaButtonBar& Bar() const { return FBar; }
  // Whether the bar is slid in (or sliding in).
  bool Showing() const { return FShowing; }
  void ShowPanel();
  void HidePanel();
  std::int32_t PanelHeight() const { return FBar.PanelHeight(); }
  // Chooses the button size for the viewport's width and takes the bar's
  // bounds (0, 0, viewport width, PanelHeight).
  void LayoutPanel();
  // Buttons brought up to date from the viewport; laid out and repainted
  // while shown.
  void UpdateButtons();
  QTimer& HideTimer() { return FHideTimer; }
  QMenu& EnvironmentMenu() { return FEnvironmentMenu; }
  const TMavaViewportButton* HotButton() const;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  bool event(QEvent* Event) override;

private:
  void ApplyFont();
  void OpenEnvironmentMenu(const TMavaViewportButton& Button);
  void PaintItem(QPainter& Painter, const TMavaViewportButton& Item, bool Hot);
  void PaintBackground(QPainter& Painter, const QRect& R);
  QColor BarColour() const;

  TMavaButtonBar FBar;
  IMavaButtonBarViewport* FViewport;
  QTimer FHideTimer;
  QMenu FEnvironmentMenu;
  QPropertyAnimation* FAnimation = nullptr;
  bool FShowing = false;
  int FHot = -1;  // index into Bar().Buttons
};
