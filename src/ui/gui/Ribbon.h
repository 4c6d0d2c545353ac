#pragma once
// TRibbon: the ribbon bar as a widget. It wires a TRibbonControl (the
// headless ribbon: layout, buffer, mouse routing, hints, keyboard walk) to
// Qt: paints its back buffer (device pixels) at the screen's ratio, hands it
// mouse, key and focus input, answers tool-tip events with a TRibbonHint in
// its own window (hidden after 4000 ms or a move of more than 5 pixels),
// follows screen and ratio changes with the matching metrics and glyphs,
// and gives screen readers an accessible tree (tab list, tabs, panes as
// groups, items as buttons).
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/gui/QtTextMeasurer.h"
#include "ui/RibbonControl.h"

class TRibbonGlyphs;
class TRibbonPopupFactory;

// The desktop's fonts in the ribbon's device pixels: a font of the
// desktop's size (height 0) is taken at that size times the device pixel
// ratio, so text on a 2x screen is as large as the rest of the ribbon.
class TRibbonTextMeasurer final : public ITextMeasurer {
 public:
  void SetRatio(qreal Ratio) { FRatio = Ratio; }
  TTextExtent Extent(const std::u16string& Text, const TTextFont& Font) const override;
  void Draw(QImage& Picture, std::int32_t X, std::int32_t Y, const std::u16string& Text, const TTextFont& Font,
            std::int32_t Color) const override;

 private:
  TTextFont Scaled(const TTextFont& Font) const;
  TQtTextMeasurer FInner;
  qreal FRatio = 1.0;
};

// The hint window: a tool-tip window that paints a TRibbonHint.
class TRibbonHintWindow final : public QWidget {
 public:
  explicit TRibbonHintWindow(QWidget* Parent);
  void ShowHint(const THintRectData& Data, const QPoint& GlobalPos, const TRibbonAppearance& Appearance,
                const TRibbonImageList* Images, int PixelsPerInch, qreal Ratio);
  const THintRectData& Data() const { return FData; }
  // The hide time-out in milliseconds (4000).
  int HideTimeout() const { return FHide.interval(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  THintRectData FData;
  QImage FPicture;
  QTimer FHide;
};

class TRibbon final : public QWidget {
 public:
  explicit TRibbon(QWidget* Parent = nullptr);
  ~TRibbon() override;

  TRibbonControl& Control() { return *FControl; }
  TRibbonTabs& Tabs() { return FControl->Tabs(); }
  TRibbonContexts& Contexts() { return FControl->Contexts(); }
  void BeginUpdate() { FControl->BeginUpdate(); }
  void EndUpdate() { FControl->EndUpdate(); }
  void SetStyle(TRibbonStyle Style);

  // The glyphs of the program by name (SVG rendered at the large-button
  // size in device pixels, again when the ratio changes); the resolver gives
  // a name's index for the builder and the buttons.
  void SetGlyphNames(const QStringList& Names);
  std::function<std::int32_t(const QString&)> ImageIndexResolver();

  // Logical (widget) rectangles, for tests and the accessible tree.
  QRect ItemRect(const TRibbonBaseItem* Item) const;
  QRect PaneRect(const TRibbonPane* Pane) const;
  QRect TabRect(std::int32_t Index) const;
  TRibbonHintWindow* HintWindow() const { return FHint; }

  // The keyboard on the active tab; Escape gives the focus back to the
  // widget that had it.
  void EnterKeyboard();
  bool KeyboardActive() const { return FControl->FocusKind() != TRibbonFocusKind::None; }
  // Presses an item from the keyboard or a screen reader.
  void PressItem(TRibbonBaseItem* Item);

 protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void SyncScreen();
  void RenderGlyphs();
  void LeaveKeyboard(bool RestoreFocus);
  QPoint DevicePoint(const QPointF& P) const;
  QRect Logical(const T2DIntRect& R) const;
  void FocusChanged();
  bool EditorHasFocus() const;

  TRibbonTextMeasurer FMeasurer;
  TRibbonControl* FControl;  // a child QObject
  TRibbonHintWindow* FHint;
  QStringList FGlyphNames;
  std::unique_ptr<TRibbonGlyphs> FGlyphs;
  std::unique_ptr<TRibbonPopupFactory> FPopups;
  QImage FHelpPicture;
  QPointer<QWidget> FPreviousFocus;
  QMetaObject::Connection FScreenConnection;
  bool FPressing = false;
};

// The accessible interfaces of ribbons, their tab lists, tabs, panes and
// items; installed once by the first ribbon.
void InstallRibbonAccessibility();
