/*
 * Translates Qt events for a self-drawn grid into calls of the grid's own key, mouse, paint and
 * size methods, and gives it an editor and a drop-down list. Both are viewport children made once
 * in the constructor and laid over a cell when needed. The scroll bars and the grid's TopRow and
 * LeftCol are kept in step in both directions, with FSyncingScroll stopping the echo.
 * FClosingEditor guards the closing of the editor in a similar way, and FReady holds back layout
 * and repaint during construction and destruction. Accessibility objects present the cells outside
 * the fixed rows and columns as a table.
 */
#include "ui/gui/MavaThemedStringGrid.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDynamicPropertyChangeEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <map>

namespace {

QString GridQ(const std::string& S) { return QString::fromStdString(S); }

// The drop-down list tells the grid when its list closes, picked or not.
class TGridDropDown : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> OnClosed;
  void hidePopup() override {
    QComboBox::hidePopup();
    if (OnClosed) OnClosed();
  }
};

// --- Accessibility ----------------------------------------------------------

class TGridAccessible;

// FCol and FRow count the fixed columns and rows, while the indexes told to screen readers leave
// them out: with one fixed column, FCol 3 is column 2. There is no QObject behind a cell, so
// isValid() tests the guarded grid pointer and the current counts, and text and rect answer empty
// when it fails.
class TGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  TGridCellAccessible(TThemedStringGrid* Grid, TGridAccessible* Table, int Col, int Row)
      : FGrid(Grid), FTable(Table), FCol(Col), FRow(Row) {}
  bool isValid() const override { return FGrid && FCol < FGrid->ColCount() && FRow < FGrid->RowCount(); }
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text T) const override {
    if (!isValid() || (T != QAccessible::Name && T != QAccessible::Value)) return {};
    return GridQ(FGrid->CellText(FCol, FRow));
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect R = FGrid->CellRect(FCol, FRow);
    // CellRect is in viewport coordinates; accessibility clients expect screen coordinates.
    return QRect(FGrid->viewport()->mapToGlobal(R.topLeft()), R.size());
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State S;
    S.selectable = true;
    S.selected = isSelected();
    S.focusable = true;
    // The current cell has the focus only while the grid itself has it, not while the editor does.
    S.focused = S.selected && FGrid && FGrid->hasFocus();
    S.readOnly = FGrid && !FGrid->CanEditCell(FCol, FRow);
    S.invisible = FGrid && FGrid->CellRect(FCol, FRow).isEmpty();
    return S;
  }
  void* interface_cast(QAccessible::InterfaceType T) override {
    return T == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }
  bool isSelected() const override { return FGrid && FGrid->Col() == FCol && FGrid->Row() == FRow; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return FGrid ? FCol - FGrid->FixedCols() : -1; }
  int rowIndex() const override { return FGrid ? FRow - FGrid->FixedRows() : -1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override;

 private:
  QPointer<TThemedStringGrid> FGrid;
  TGridAccessible* FTable;
  int FCol, FRow;
};

// Cell objects are made on first request and kept in FCells, so repeated questions about one cell
// get the same object. The table owns them; a cell's pointer back to it is not an owning one.
class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TGridAccessible(TThemedStringGrid* Grid) : QAccessibleWidget(Grid, QAccessible::Table), FGrid(Grid) {}
  ~TGridAccessible() override {
    // The cells were registered under an Id, so they are deleted through QAccessible, which also
    // drops them from its cache.
    for (auto& [Key, Id] : FCells) QAccessible::deleteAccessibleInterface(Id);
  }
  void* interface_cast(QAccessible::InterfaceType T) override {
    if (T == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(T);
  }
  int childCount() const override { return rowCount() * columnCount(); }
  QAccessibleInterface* child(int Index) const override {
    const int Cols = columnCount();
    if (Index < 0 || Cols == 0 || Index >= childCount()) return nullptr;
    // With 3 columns, index 7 is row 7 / 3 = 2, column 7 % 3 = 1; indexOfChild goes back with 2 *
    // 3 + 1.
    return cellAt(Index / Cols, Index % Cols);
  }
  int indexOfChild(const QAccessibleInterface* Child) const override {
    if (auto* Cell = const_cast<QAccessibleInterface*>(Child)->tableCellInterface())
      return Cell->rowIndex() * columnCount() + Cell->columnIndex();
    return -1;
  }
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int Row, int Column) const override {
    if (Row < 0 || Column < 0 || Row >= rowCount() || Column >= columnCount()) return nullptr;
    const int C = Column + FGrid->FixedCols(), R = Row + FGrid->FixedRows();
    auto It = FCells.find({R, C});
    if (It != FCells.end()) return QAccessible::accessibleInterface(It->second);
    auto* Cell = new TGridCellAccessible(FGrid, const_cast<TGridAccessible*>(this), C, R);
    FCells[{R, C}] = QAccessible::registerAccessibleInterface(Cell);
    return Cell;
  }
  int selectedCellCount() const override { return rowCount() > 0 && columnCount() > 0 ? 1 : 0; }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> L;
    if (QAccessibleInterface* I = cellAt(FGrid->Row() - FGrid->FixedRows(), FGrid->Col() - FGrid->FixedCols()))
      L.append(I);
    return L;
  }
  // The header text is put together from all fixed rows: Length above mm gives Length mm.
  QString columnDescription(int Column) const override {
    QStringList Parts;
    const int C = Column + FGrid->FixedCols();
    for (int r = 0; r < FGrid->FixedRows(); ++r) Parts << GridQ(FGrid->CellText(C, r));
    return Parts.join(QLatin1Char(' '));
  }
  QString rowDescription(int Row) const override {
    QStringList Parts;
    const int R = Row + FGrid->FixedRows();
    for (int c = 0; c < FGrid->FixedCols(); ++c) Parts << GridQ(FGrid->CellText(c, R));
    return Parts.join(QLatin1Char(' '));
  }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return std::max(FGrid->ColCount() - FGrid->FixedCols(), 0); }
  int rowCount() const override { return std::max(FGrid->RowCount() - FGrid->FixedRows(), 0); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {
    // LayoutChanged triggers this when the number of rows or columns changed; kept cells could
    // otherwise name positions that no longer exist.
    for (auto& [Key, Id] : FCells) QAccessible::deleteAccessibleInterface(Id);
    FCells.clear();
  }

 private:
  TThemedStringGrid* FGrid;
  mutable std::map<std::pair<int, int>, QAccessible::Id> FCells;
};

QAccessibleInterface* TGridCellAccessible::parent() const { return FTable; }
QAccessibleInterface* TGridCellAccessible::table() const { return FTable; }

QAccessibleInterface* GridAccessibleFactory(const QString&, QObject* Object) {
  // Null lets Qt go on to other factories for objects that are no such grid.
  if (auto* Grid = dynamic_cast<TThemedStringGrid*>(Object)) return new TGridAccessible(Grid);
  return nullptr;
}

}  // namespace

TThemedStringGrid::TThemedStringGrid(QWidget* Parent) : QAbstractScrollArea(Parent) {
  // The static makes the first grid install the factory and later ones skip it.
  static const bool FactoryInstalled = (QAccessible::installFactory(&GridAccessibleFactory), true);
  (void)FactoryInstalled;
  setFocusPolicy(Qt::StrongFocus);
  // This already sends a property change to event(); the repaint asked for there does nothing
  // until FReady is set below.
  setProperty("ThemeMode", static_cast<int>(ThemeMode));
  viewport()->setAutoFillBackground(false);
  // Qt no longer clears the background, so PaintAll has to cover the whole area it is given.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  FEditor = new QLineEdit(viewport());
  FEditor->setFrame(false);
  FEditor->hide();
  FEditor->installEventFilter(this);
  auto* List = new TGridDropDown(viewport());
  List->hide();
  List->resize(25, List->sizeHint().height());
  List->OnClosed = [this] {
    // Queued so that the list finishes closing, and a pick can still be reported, before
    // CloseDropDown hides it. If the pick has closed it by then, DropDownOpen is false and the
    // second call returns.
    QTimer::singleShot(0, this, [this] { CloseDropDown(); });
  };
  QObject::connect(List, qOverload<int>(&QComboBox::activated), this, [this](int) {
    if (OnClickComboBox) OnClickComboBox(Col(), Row(), FDropDown);
    CloseDropDown();
  });
  FDropDown = List;
  PixelsPerInch = std::max(logicalDpiY(), 1);
  // From here on InvalidateAll, RepaintRect and LayoutChanged act, so it is set before the first
  // font and size are passed on.
  FReady = true;
  SetFont(font());
  SetClientSize(viewport()->width(), viewport()->height());
}

TThemedStringGrid::~TThemedStringGrid() {
  FReady = false;
  if (QAccessible::isActive()) {
    QAccessibleEvent E(this, QAccessible::ObjectDestroyed);
    QAccessible::updateAccessibility(&E);
  }
}

bool TThemedStringGrid::EditorOpen() const { return FEditor && FEditor->isVisible(); }
bool TThemedStringGrid::DropDownOpen() const { return FDropDown && FDropDown->isVisible(); }

void TThemedStringGrid::InvalidateAll() {
  if (FReady) viewport()->update();
}

void TThemedStringGrid::RepaintRect(const QRect& Rect) {
  // repaint paints at once, unlike the update in InvalidateAll, which waits for the event loop.
  if (FReady) viewport()->repaint(Rect);
}

void TThemedStringGrid::LayoutChanged() {
  if (!FReady || FSyncingScroll) return;
  // Setting a bar leads to scrollContentsBy, which would read the bars half updated; the flag
  // makes it return.
  FSyncingScroll = true;
  const int V = std::max(VisibleRowCount(), 1);
  // The bar counts rows, not pixels. With 1 fixed row, 100 rows and 20 visible the range is 1 to
  // 80, so the last position shows rows 80 to 99.
  verticalScrollBar()->setRange(FixedRows(), std::max(FixedRows(), RowCount() - V));
  verticalScrollBar()->setPageStep(V);
  verticalScrollBar()->setValue(TopRow());
  const bool Wide = TotalWidth() > ClientWidth();
  const int H = std::max(VisibleColCount(), 1);
  // When the columns fit, the range shrinks to one value and there is nothing to scroll.
  horizontalScrollBar()->setRange(FixedCols(), Wide ? std::max(FixedCols(), ColCount() - H) : FixedCols());
  horizontalScrollBar()->setValue(LeftCol());
  FSyncingScroll = false;
  PlaceEditor();
  // Screen readers hear of rows and columns that came or went.
  if ((RowCount() != FAccessibleRows || ColCount() != FAccessibleCols) && QAccessible::isActive()) {
    QAccessibleTableModelChangeEvent E(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&E);
  }
  FAccessibleRows = RowCount();
  FAccessibleCols = ColCount();
}

void TThemedStringGrid::scrollContentsBy(int, int) {
  if (FSyncingScroll) return;
  FSyncingScroll = true;
  // The pixel deltas are ignored, since the bars hold row and column numbers. LayoutChanged
  // returns while the flag is set, so the editor is placed and the view repainted here.
  SetTopRow(verticalScrollBar()->value());
  SetLeftCol(horizontalScrollBar()->value());
  FSyncingScroll = false;
  PlaceEditor();
  viewport()->update();
}

void TThemedStringGrid::paintEvent(QPaintEvent* Event) {
  QPainter P(viewport());
  PaintAll(P, Event->rect());
}

void TThemedStringGrid::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  SetClientSize(viewport()->width(), viewport()->height());
  UpdateRowHeights();
  LayoutChanged();
}

void TThemedStringGrid::changeEvent(QEvent* Event) {
  QAbstractScrollArea::changeEvent(Event);
  if (Event->type() == QEvent::FontChange && FReady) SetFont(font());
  if (Event->type() == QEvent::EnabledChange) {
    Enabled = isEnabled();
    InvalidateAll();
  }
}

bool TThemedStringGrid::event(QEvent* Event) {
  // The theme code marks grids it leaves alone through the property.
  if (Event->type() == QEvent::DynamicPropertyChange &&
      static_cast<QDynamicPropertyChangeEvent*>(Event)->propertyName() == "ThemeMode") {
    ThemeMode = static_cast<TComponentThemeMode>(property("ThemeMode").toInt());
    InvalidateAll();
  }
  // The grid moves between cells with Tab while it can (goTabs).
  if (Event->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(Event);
    if ((K->key() == Qt::Key_Tab || K->key() == Qt::Key_Backtab) && (Options & GridOption::goTabs)) {
      // Handled here because QWidget::event would use Tab to change the focus before keyPressEvent
      // sees it. If KeyDown returns false, that normal focus change follows.
      if (KeyDown(K->key(), K->modifiers())) return true;
    }
  }
  return QAbstractScrollArea::event(Event);
}

void TThemedStringGrid::keyPressEvent(QKeyEvent* Event) {
  if (KeyDown(Event->key(), Event->modifiers())) {
    Event->accept();
    return;
  }
  const QString T = Event->text();
  if (!T.isEmpty() && T.at(0).isPrint() && !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    KeyPress(T.toStdString());
    Event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(Event);
}

namespace {
TGridButton GridButtonOf(Qt::MouseButton B) {
  return B == Qt::RightButton ? TGridButton::Right : B == Qt::MiddleButton ? TGridButton::Middle : TGridButton::Left;
}
}  // namespace

void TThemedStringGrid::mousePressEvent(QMouseEvent* Event) {
  // Done first, so that focus handed to an editor during MouseDown is not taken back.
  setFocus(Qt::MouseFocusReason);
  const QPoint P = Event->position().toPoint();
  MouseDown(GridButtonOf(Event->button()), Event->modifiers(), P.x(), P.y());
  Event->accept();
}

void TThemedStringGrid::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint P = Event->position().toPoint();
  // The owner's handlers may close the window: nothing of the grid is
  // touched after them.
  MouseUp(GridButtonOf(Event->button()), Event->modifiers(), P.x(), P.y());
}

void TThemedStringGrid::wheelEvent(QWheelEvent* Event) {
  // angleDelta gives 120 per wheel notch: 240 at 3 lines a notch makes 6 steps, -120 makes -3.
  const int Steps = Event->angleDelta().y() / 120 * QApplication::wheelScrollLines();
  if (Steps != 0) MouseWheel(Steps);
  Event->accept();
}

// --- Editor -----------------------------------------------------------------

void TThemedStringGrid::PlaceEditor() {
  if (!EditorOpen()) return;
  const QRect R = CellRect(Col(), Row());
  if (R.isEmpty()) {
    // A scrolled-out editor is moved away, not hidden: hiding it would take its focus and make
    // EditorOpen false, so the edit would not come back with the cell.
    FEditor->move(-10000, -10000);
    return;
  }
  FEditor->setGeometry(R.adjusted(1, 1, -2, -2));
}

void TThemedStringGrid::ShowEditor(const std::string* Typed) {
  if (!CanEditCell(Col(), Row()) || IsHeaderCell(Col(), Row())) return;
  QPalette Pal = FEditor->palette();
  Pal.setColor(QPalette::Base, ToQColor(TThemeTools::ThemeColor(clWindow, ThemeMode)));
  Pal.setColor(QPalette::Text, ToQColor(TThemeTools::ThemeColor(clWindowText, ThemeMode)));
  FEditor->setPalette(Pal);
  FEditor->setFont(Font());
  // Without Typed the cell's text is loaded and selected; with it the typed text replaces the
  // content and the cursor goes behind it, so typing simply continues.
  FEditor->setText(Typed ? GridQ(*Typed) : GridQ(GetEditText(Col(), Row())));
  // Shown before it is placed, since PlaceEditor returns while EditorOpen is false.
  FEditor->show();
  PlaceEditor();
  FEditor->setFocus(Qt::OtherFocusReason);
  if (Typed)
    FEditor->deselect(), FEditor->end(false);
  else
    FEditor->selectAll();
}

void TThemedStringGrid::HideEditor(bool WriteBack) {
  if (!EditorOpen() || FClosingEditor) return;
  // Hiding the editor sends a FocusOut to eventFilter, and the flag keeps that from ending the
  // edit a second time. It is cleared before EditingDone, so code called from there can open and
  // close the editor again.
  FClosingEditor = true;
  const std::string Text = FEditor->text().toStdString();
  const bool HadFocus = FEditor->hasFocus();
  FEditor->hide();
  // Only when the editor had the focus, so another control that has just received it keeps it.
  if (HadFocus) setFocus(Qt::OtherFocusReason);
  FClosingEditor = false;
  if (WriteBack) EditingDone(Text);
  InvalidateAll();
}

bool TThemedStringGrid::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FEditor) {
    if (Event->type() == QEvent::KeyPress) {
      auto* K = static_cast<QKeyEvent*>(Event);
      switch (K->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          HideEditor(true);
          return true;
        case Qt::Key_Escape:
          HideEditor(false);
          return true;
        // Passed to the grid's own key handling and kept from the line edit; Left and Right fall
        // to the default and move its cursor.
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
          KeyDown(K->key(), K->modifiers());
          return true;
        default: break;
      }
    } else if (Event->type() == QEvent::FocusOut && !FClosingEditor) {
      // Leaving the editor for another control ends the edit and keeps it.
      auto* F = static_cast<QFocusEvent*>(Event);
      // A window change or the editor's context menu does not end the edit. The check is queued
      // and made again, because the focus may have come back by then.
      if (F->reason() != Qt::ActiveWindowFocusReason && F->reason() != Qt::PopupFocusReason)
        QTimer::singleShot(0, this, [this] {
          if (EditorOpen() && !FEditor->hasFocus()) HideEditor(true);
        });
    }
  }
  return QAbstractScrollArea::eventFilter(Watched, Event);
}

// --- Drop-down list ---------------------------------------------------------

void TThemedStringGrid::OpenDropDown(int ACol, int ARow) {
  // Kept for CloseDropDown, which puts it back in place of the limit set below.
  FDropDownCount = FDropDown->maxVisibleItems();
  HideEditor(true);
  if (OnBeforeShowComboBox) {
    const QSignalBlocker Block(FDropDown);
    OnBeforeShowComboBox(ACol, ARow, FDropDown);
    // An empty list has no row height, so the font's height stands in, and the minimum of 1 avoids
    // a division by zero.
    int H = FDropDown->view() ? FDropDown->view()->sizeHintForRow(0) : 0;
    if (H <= 0) H = QFontMetrics(FDropDown->font()).height();
    if (H < 1) H = 1;
    const int ScreenH = screen() ? screen()->availableGeometry().height() : 768;
    // At most three quarters of the screen: 1080 / 20 = 54 rows, of which 40 are allowed; a list
    // of 6 entries shows 6.
    FDropDown->setMaxVisibleItems(std::max(1, std::min(ScreenH / H * 75 / 100, FDropDown->count())));
  }
  const QColor Base = ToQColor(ThemeColor(clWindow));
  QPalette Pal = FDropDown->palette();
  Pal.setColor(QPalette::Base, QColor(qRound(Base.red() * 0.97), qRound(Base.green() * 0.97), qRound(Base.blue() * 0.97)));
  FDropDown->setPalette(Pal);
  FDropDown->setFont(Font());
  QRect R = CellRect(ACol, ARow);
  // Leaves the grid line below the cell uncovered.
  if (Options & GridOption::goHorzLine) R.adjust(0, 0, 0, -1);
  FDropDown->setGeometry(R);
  FDropDown->show();
  FDropDown->setFocus(Qt::OtherFocusReason);
  FDropDown->showPopup();
}

void TThemedStringGrid::CloseDropDown() {
  if (!DropDownOpen()) return;
  // hidePopup runs OnClosed, which queues one more CloseDropDown; that one finds the list hidden
  // and returns.
  if (FDropDown->view() && FDropDown->view()->isVisible()) FDropDown->hidePopup();
  FDropDown->hide();
  HideEditor(true);
  setFocus(Qt::OtherFocusReason);
  FDropDown->setMaxVisibleItems(FDropDownCount);
  InvalidateAll();
}
