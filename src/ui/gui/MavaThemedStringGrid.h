#pragma once
// The table control of the dialogs: the grid of ui/MavaStringGridCore on a
// QAbstractScrollArea. The core holds the rows, columns, rules and the cell
// painting; this widget feeds it Qt's events and gives it an in-place
// editor, the drop-down list and repainting.
//
// Why not a QTableView with a delegate: the grid asks its owner for text,
// kind and look of every cell each time it paints and keeps no values, its
// header rows are data rows (row 0, fixed rows that come and go with the
// row count), and its key, click and editing rules are its own. A model
// adaptor and a delegate would have to undo most of QTableView's selection,
// header and editing behaviour and would still paint through the style.
// The scroll area paints the cells itself, one owner call or three per cell
// (bench/bench_widgets.cpp compares it with a QTableView).
//
// Screen readers see a table: rows and columns of the data cells, the
// header rows' texts as column descriptions, the fixed columns' texts as row
// descriptions, every text from the owner's events.
#include <QAbstractScrollArea>

#include <functional>

#include "ui/MavaStringGridCore.h"

class QComboBox;
class QLineEdit;

class TThemedStringGrid : public QAbstractScrollArea, public TMavaStringGridCore {
 public:
  explicit TThemedStringGrid(QWidget* Parent = nullptr);
  ~TThemedStringGrid() override;

  // Before the drop-down list opens the owner fills it and selects its item;
  // a pick is reported with the list, then the list closes.
  std::function<void(int ACol, int ARow, QComboBox* Combo)> OnBeforeShowComboBox;
  std::function<void(int ACol, int ARow, QComboBox* Combo)> OnClickComboBox;

  // The theme mode goes through the "ThemeMode" property, which the theme
  // code also sets for grids it leaves to the desktop's colours.
  void SetThemeMode(TComponentThemeMode Mode) { setProperty("ThemeMode", static_cast<int>(Mode)); }

  bool EditorOpen() const override;
  QLineEdit* Editor() const { return FEditor; }
  QComboBox* DropDownList() const { return FDropDown; }
  bool DropDownOpen() const;
  // Closes the editor and writes its text back (the owners' buttons call it
  // before they change rows).
  void CloseEditor() { HideEditor(true); }

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void scrollContentsBy(int DX, int DY) override;
  void changeEvent(QEvent* Event) override;

  void ShowEditor(const std::string* Typed) override;
  void HideEditor(bool WriteBack) override;
  void OpenDropDown(int ACol, int ARow) override;
  void RepaintRect(const QRect& Rect) override;
  void InvalidateAll() override;
  void LayoutChanged() override;

 private:
  void CloseDropDown();
  void PlaceEditor();

  QLineEdit* FEditor = nullptr;
  QComboBox* FDropDown = nullptr;
  int FDropDownCount = 10;
  int FAccessibleRows = -1;
  int FAccessibleCols = -1;
  bool FClosingEditor = false;
  bool FSyncingScroll = false;
  bool FReady = false;
};
