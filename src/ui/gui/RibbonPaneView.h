#pragma once
// A widget that shows ribbon panes side by side: it is their dispatch (lays
// out on metrics and items notices, repaints on visual ones, and does
// neither while its update counter is above 0), paints them into a back
// buffer in device pixels and routes the mouse to the pane under it. The
// full ribbon control places its tabs' panes the same way.
#include <memory>
#include <vector>

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "platform/gui/QtTextMeasurer.h"
#include "ui/RibbonButtons.h"
#include "ui/RibbonMenuEntry.h"
#include "ui/RibbonPane.h"

class TRibbonMenuStyle;

// A button's drop-down menu as a QMenu whose entries the ribbon draws
// itself (PaintRibbonMenuEntry, through a style on the menu): the image
// gutter, the menu's image list, the selected frame, separators, and
// recent-file entries with their detail lines.
class TRibbonDropdownQMenu final : public IRibbonDropdownMenu {
 public:
  explicit TRibbonDropdownQMenu(QWidget* Parent);
  ~TRibbonDropdownQMenu() override;
  QMenu* Menu() const { return FMenu; }
  std::int32_t ItemCount() const override { return static_cast<std::int32_t>(FMenu->actions().size()); }
  void Popup(const T2DIntCoord& ScreenPoint) override;
  // The images of the entries: an action's "ImageIndex" property picks one.
  void SetImages(const TRibbonImageList* Images);
  // Makes Action a recent-file entry with the details of Entry (its caption
  // is the action's text) and the model's preview picture in the gutter.
  void SetFileEntry(QAction* Action, const TRibbonMenuEntry& Entry, const QImage& Preview = QImage());
  // Draws the menu and its submenus in the appearance's colours (kept by
  // reference: it must outlive the menu).
  void PrepareDropdownMenu(const TRibbonAppearance& Appearance);

 private:
  QMenu* FMenu;  // owned by the parent widget
  QPointer<TRibbonMenuStyle> FStyle;  // owned by the menu
};

class TRibbonPaneView final : public QWidget, public TRibbonBaseToolbarDispatch {
 public:
  explicit TRibbonPaneView(QWidget* Parent = nullptr);
  ~TRibbonPaneView() override;

  TRibbonPanes& Panes() { return *FPanes; }
  TRibbonAppearance& Appearance() { return FAppearance; }
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }
  // Times the panes were laid out (for checks of the update counter).
  int LayoutCount() const { return FLayoutCount; }

  void NotifyAppearanceChanged() override;
  void NotifyItemsChanged() override;
  void NotifyMetricsChanged() override;
  void NotifyVisualsChanged() override;
  const ITextMeasurer* GetTextMeasurer() override { return &FMeasurer; }
  std::int32_t GetPixelsPerInch() override;
  T2DIntCoord ClientToScreen(const T2DIntCoord& Point) override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void Relayout();
  void Repaint();
  TRibbonPane* PaneAt(std::int32_t X, std::int32_t Y) const;
  std::uint32_t ShiftOf(Qt::MouseButtons Buttons) const;
  TQtTextMeasurer FMeasurer;
  TRibbonAppearance FAppearance;
  std::unique_ptr<TRibbonPanes> FPanes;
  QImage FBuffer;
  int FUpdateCount = 0;
  bool FLayoutPending = false, FPaintPending = false;
  int FLayoutCount = 0;
  // Panes can be deleted by a command a click runs.
  QPointer<TRibbonPane> FCaptured;
  QPointer<TRibbonPane> FHovered;
};
