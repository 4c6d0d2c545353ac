#pragma once
// The windows half of the ribbon's pop-ups: a frameless pop-up window that
// paints its item's view (combo list, gallery drop-down) and hands it mouse,
// wheel and keys; a scroll bar at its right edge mirrors the view's scroll
// state; the edges resize it through the window system when it is sizeable.
// A click outside (or a lost activation) hides it; the item hears of the
// closing once, by a queued call after the change. The in-place editor of
// editable combo boxes is a borderless line edit on the ribbon.
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "ui/RibbonPopup.h"

class QScrollBar;
class TRibbon;

class TRibbonCustomPopup final : public QWidget, public IRibbonPopup {
 public:
  TRibbonCustomPopup(IRibbonPopupView& View, TRibbon* Ribbon);
  ~TRibbonCustomPopup() override;
  void PopupBelow(const T2DIntCoord& Pos, std::int32_t Width, std::int32_t Height) override;
  bool IsOpen() const override { return FOpen; }
  void ClosePopup() override;
  void Invalidate() override;
  void SetSizeable(bool Value) override { FSizeable = Value; }
  bool Sizeable() const { return FSizeable; }
  QScrollBar* ScrollBar() const { return FScroll; }
  // The client area the view paints (scroll bar excluded), logical pixels.
  QRect ViewRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void hideEvent(QHideEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void Closed();
  QPoint DevicePoint(const QPointF& P) const;
  void SyncScrollBar();
  IRibbonPopupView& FView;
  QPointer<TRibbon> FRibbon;
  QScrollBar* FScroll;
  bool FOpen = false, FSizeable = true, FSyncing = false, FWasActive = false;
};

// The editor widget; its item holds it through a handle, since the ribbon
// (its parent) may go first.
class TRibbonInlineEdit final : public QLineEdit {
 public:
  explicit TRibbonInlineEdit(TRibbon* Ribbon);
  void Start(const T2DIntRect& Rect, const QString& Text, const TTextFont& Font, TGraphicsColor Background,
             TGraphicsColor TextColor);
  // Dots instead of the text; Ctrl+C and Ctrl+X then copy nothing.
  void SetPasswordMode(bool Value);
  std::function<void()> Exit;
  std::function<void(bool Tab)> EndKey;
  // Tab (false) and Shift+Tab (true), when set; otherwise Tab ends the edit.
  std::function<void(bool Backward)> TabKey;

 protected:
  bool event(QEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void Ended();
};

// What TRibbon gives its control to open pop-ups with.
class TRibbonPopupFactory final : public IRibbonPopupFactory {
 public:
  explicit TRibbonPopupFactory(TRibbon* Ribbon) : FRibbon(Ribbon) {}
  std::unique_ptr<IRibbonPopup> CreatePopup(IRibbonPopupView& View) override;
  // A pop-up with the picker's six value inputs (named "Hue" ... "Blue")
  // and its buttons ("OK", "Cancel", "Add").
  std::unique_ptr<IRibbonPopup> CreateColorPickerPopup(TRibbonColorPicker& Picker) override;
  std::unique_ptr<IRibbonInlineEdit> CreateInlineEdit() override;
  std::int32_t FormClientHeight() override;
  T2DIntRect ScreenRect(const T2DIntCoord& Point) override;
  T2DIntRect AvailableRect(const T2DIntCoord& Point) override;
  std::int32_t ScrollBarWidth() override;

 private:
  TRibbon* FRibbon;
};
