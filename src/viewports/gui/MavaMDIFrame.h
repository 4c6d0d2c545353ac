#pragma once
// The viewport-window container of the main window: TMavaMDIFrame fills the
// main window's central area and hosts any number of TMavaMDIChild windows,
// each a panel with a painted border and a painted title bar
// (TMavaMDITitleBar: caption, minimise, maximise, close) around one hosted
// widget (the hull panel with its viewport). The container tiles, cascades,
// maximises and minimises its children, moves them by their title bar,
// resizes them by their border and scales them with its own size. While a
// child is dragged every child is locked and hidden and the container paints
// their snapshots (the drag picture) in its own paint event, so no viewport
// renders during the drag.
//
// The placement arithmetic lives in viewports/MavaMDILayout.h.
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "viewports/MavaMDILayout.h"

class TMavaMDIChild;
class TMavaMDITitleBar;

class TMavaMDIFrame : public QWidget {
  Q_OBJECT

public:
  explicit TMavaMDIFrame(QWidget* Parent = nullptr);
  ~TMavaMDIFrame() override;

  // Border and caption colours of the active and the other children (the
  // palette's highlight and window colours at creation).
  QColor MDIBorderColorActive, MDIBorderColorInActive, MDIFontColorActive, MDIFontColorInActive;
  // Design pixels (scaled to the screen where the children use them).
  int MDIBorderWidth = 6;
  int MDITitleHeight = 12;
  // The background colour; (80, 80, 80) at creation.
  QColor Color{80, 80, 80};

  // Fired after a child was made and before a child is closed.
  std::function<void(TMavaMDIFrame& Sender, TMavaMDIChild& Child)> OnCreateChild, OnDeleteChild;
  // A whole number in 0 .. Bound - 1 (Bound > 0) for placing new children;
  // tests install a fixed one.
  std::function<int(int Bound)> Random;

  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  // The child at Index (0 is the active one), nullptr out of range.
  TMavaMDIChild* Children(int Index) const;
  TMavaMDIChild* ActiveChild() const { return Children(0); }

  // A new child in front: the whole client area when it is the first, else
  // three quarters of it at a random place in the upper left quarter;
  // maximised when the active child is.
  TMavaMDIChild* CreateChild();

  // Arrange the children that are not minimised; with Flag every open update
  // level is closed afterwards.
  void Tile(bool Flag);
  void Cascade(bool Flag);
  // Places the minimised children in rows from the bottom-left corner.
  void ArrangeMinimised();

  // Nesting updates: every child is locked while a level is open. Returns the
  // previous level; pass it to EndUpdate.
  int BeginUpdate();
  void EndUpdate(int Level);
  int UpdateLevel() const { return FUpdateLevel; }

  // Whether a child is being dragged by its title bar.
  bool Dragging() const { return FDragging; }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  // While a child is dragged the container holds the mouse and passes its
  // moves to the title bar that started the drag.
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

private:
  friend class TMavaMDIChild;
  friend class TMavaMDITitleBar;
  void RemoveChild(TMavaMDIChild* Child);
  void MoveToFront(TMavaMDIChild* Child);
  void StartDrag();
  void EndDrag();
  void PaintBackground(QPainter& Painter);
  void ActivateFocused(QWidget* Now);

  std::vector<TMavaMDIChild*> FChildren;
  int FUpdateLevel = 0;
  bool FDragging = false;
  QPointer<TMavaMDITitleBar> FDragBar;
  QSize FSavedClientSize;
};

class TMavaMDIChild : public QWidget {
  Q_OBJECT

public:
  explicit TMavaMDIChild(TMavaMDIFrame* Owner);
  ~TMavaMDIChild() override;

  TMavaMDIFrame* Frame() const { return FFrame; }
  TMavaMDITitleBar* TitleBar() const { return FTitleBar; }

  // The widget shown inside the border, below the title bar (owned).
  QWidget* Content() const { return FContent; }
  void SetContent(QWidget* Content);

  // Brings the child to the front of its container and marks it active.
  void Activate();
  // Takes the child out of its container and destroys it (later, through
  // the event loop, so a button of its own may call this).
  void Close();

  MavaMDILayout::TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(MavaMDILayout::TWindowState NewState);
  // The bounds to return to from the minimised or maximised state.
  QRect NormalBounds;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Text);

  // Locking freezes the child's picture (a snapshot while its container is
  // dragging a child); OnLock / OnUnlock let the owner suspend and resume
  // the hosted viewport's drawing.
  void Lock();
  void Unlock();
  int LockCount() const { return FLockCount; }
  const QPixmap& Snapshot() const { return FSnapshot; }
  std::function<void(TMavaMDIChild& Sender)> OnLock, OnUnlock;

  bool IsActive() const;
  QColor BorderColor() const;
  QColor FontColor() const;
  // The scaled border width of the current state.
  int BorderWidth() const;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
  friend class TMavaMDIFrame;
  void ApplyBorder(int Border);
  void SetBoundsIfDifferent(const QRect& R);

  TMavaMDIFrame* FFrame = nullptr;
  TMavaMDITitleBar* FTitleBar = nullptr;
  QPointer<QWidget> FContent;
  std::string FCaption;
  MavaMDILayout::TWindowState FWindowState = MavaMDILayout::WsNormal;
  int FLockCount = 0;
  QPixmap FSnapshot;
  MavaMDILayout::TResizeZone FResizeZone = MavaMDILayout::RzNone;
  QPoint FDragStart;
  bool FClosing = false;
};

class TMavaMDITitleBar : public QWidget {
  Q_OBJECT

public:
  explicit TMavaMDITitleBar(TMavaMDIChild* Child);
  TMavaMDIChild* Child() const { return FChild; }
  MavaMDILayout::TTitleButtons ButtonRects() const;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
  TMavaMDIChild* FChild;
  QPoint FDragStart;
  bool FPressed = false;
  bool FMoving = false;
};
