/*
 * Implements a check list whose entries the user reorders by dragging or with Ctrl+Up and
 * Ctrl+Down. Both routes end in DropEntry, which asks the shared rules for the new position and
 * moves the item itself. A drag carries the list's address and the row as MIME data, and each drag
 * event checks them through OwnEntry, so entries of other lists are refused. Qt's own moving of
 * rows is bypassed throughout.
 */
#include "ui/gui/MavaCheckListBox.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include "ui/MavaDialogControlRules.h"

namespace {
// Keeps the caller's value apart from the text and check state, which Qt stores under roles of its
// own.
constexpr int CheckListObjectRole = Qt::UserRole + 1;
}

TMavaCheckListBox::TMavaCheckListBox(QWidget* Parent) : QListWidget(Parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  // Our own drop rule: the view's drag-and-drop mode would move items its way.
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

QListWidgetItem* TMavaCheckListBox::AddEntry(const QString& Text, const QVariant& Value, bool IsChecked) {
  // Constructing the item with the list as parent appends it and gives the list ownership.
  auto* Item = new QListWidgetItem(Text, this);
  Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
  Item->setCheckState(IsChecked ? Qt::Checked : Qt::Unchecked);
  Item->setData(CheckListObjectRole, Value);
  return Item;
}

QVariant TMavaCheckListBox::Object(int Index) const {
  // item returns null for a row out of range, which yields an invalid QVariant here and false in
  // Checked.
  const QListWidgetItem* I = item(Index);
  return I ? I->data(CheckListObjectRole) : QVariant();
}

bool TMavaCheckListBox::Checked(int Index) const {
  const QListWidgetItem* I = item(Index);
  return I && I->checkState() == Qt::Checked;
}

void TMavaCheckListBox::DropEntry(int DragIndex, int DropOn) {
  // A negative result means there is nothing to move. Otherwise it is the row the entry has after
  // the move, as it is inserted once the item has been taken out.
  const int NewIndex = CheckListDropIndex(DragIndex, DropOn, count());
  if (NewIndex < 0) return;
  // setCurrentRow may scroll to the moved entry, so the scroll position is saved here and put back
  // afterwards.
  const int Top = verticalScrollBar()->value();
  // The item carries its text, check state and object.
  QListWidgetItem* Taken = takeItem(DragIndex);
  // takeItem handed ownership to this method; inserting the item returns it to the list.
  insertItem(NewIndex, Taken);
  setCurrentRow(NewIndex);
  verticalScrollBar()->setValue(Top);
  // Called last, so the handler sees the finished order and may read the entry at NewIndex.
  if (OnAfterDragDrop) OnAfterDragDrop(this, DragIndex, NewIndex);
}

QMimeData* TMavaCheckListBox::EntryMimeData(int Index) const {
  auto* Data = new QMimeData;
  // The format is address, space, row, both decimal, and OwnEntry must parse the same form.
  Data->setData(MimeType, QByteArray::number(reinterpret_cast<quintptr>(this)) + ' ' + QByteArray::number(Index));
  Data->setText(item(Index) ? item(Index)->text() : QString());
  return Data;
}

int TMavaCheckListBox::OwnEntry(const QMimeData* Data) const {
  if (!Data || !Data->hasFormat(MimeType)) return -1;
  const QList<QByteArray> Parts = Data->data(MimeType).split(' ');
  if (Parts.size() != 2) return -1;
  bool OkList = false, OkIndex = false;
  const quintptr List = Parts[0].toULongLong(&OkList);
  const int Index = Parts[1].toInt(&OkIndex);
  // The address is compared, never dereferenced. The row is checked against the current count
  // because the list may have changed during the drag.
  if (!OkList || !OkIndex || List != reinterpret_cast<quintptr>(this) || Index < 0 || Index >= count()) return -1;
  return Index;
}

QPixmap TMavaCheckListBox::DragPixmap(int Index) const {
  const QString Text = item(Index) ? item(Index)->text() : QString();
  const QFontMetrics M(font());
  const qreal Ratio = devicePixelRatioF();
  // The pixmap is sized in device pixels while painting stays in logical ones: text of 100 by 15
  // at ratio 2 needs 200 by 30. The minimum width of 1 keeps the pixmap valid for an empty text.
  QPixmap Picture(QSize(std::max(M.horizontalAdvance(Text), 1), M.height()) * Ratio);
  Picture.setDevicePixelRatio(Ratio);
  Picture.fill(Qt::white);
  QPainter P(&Picture);
  P.setFont(font());
  P.setPen(Qt::black);
  P.drawText(QRect(0, 0, M.horizontalAdvance(Text), M.height()), Qt::AlignLeft | Qt::AlignTop, Text);
  // The painter has to be finished before the mask is made from the picture.
  P.end();
  // White shows through.
  QPixmap Masked = Picture;
  Masked.setMask(Picture.createMaskFromColor(Qt::white));
  return Masked;
}

// Replaces the view's version, which would remove the dragged row itself after a move. exec
// returns when the drag is over, and by then dropEvent has already reordered the list.
void TMavaCheckListBox::startDrag(Qt::DropActions) {
  const int Index = currentRow();
  if (Index < 0) return;
  auto* Drag = new QDrag(this);
  Drag->setMimeData(EntryMimeData(Index));
  Drag->setPixmap(DragPixmap(Index));
  Drag->exec(Qt::MoveAction);
}

void TMavaCheckListBox::dragEnterEvent(QDragEnterEvent* Event) {
  if (OwnEntry(Event->mimeData()) < 0) {
    Event->ignore();
    return;
  }
  Event->setDropAction(Qt::MoveAction);
  Event->accept();
}

void TMavaCheckListBox::dragMoveEvent(QDragMoveEvent* Event) {
  if (OwnEntry(Event->mimeData()) < 0) {
    Event->ignore();
    return;
  }
  const int Step = CheckListScrollStep(Event->position().toPoint().y(), viewport()->height());
  // Scrolling comes from the move events, with the step taken from the pointer's height in the
  // viewport.
  if (Step != 0) verticalScrollBar()->setValue(verticalScrollBar()->value() + Step);
  Event->setDropAction(Qt::MoveAction);
  Event->accept();
}

void TMavaCheckListBox::dropEvent(QDropEvent* Event) {
  const int DragIndex = OwnEntry(Event->mimeData());
  if (DragIndex < 0) {
    Event->ignore();
    return;
  }
  const QListWidgetItem* On = itemAt(Event->position().toPoint());
  // Below the last entry itemAt finds nothing, and -1 tells the drop rule so.
  DropEntry(DragIndex, On ? row(On) : -1);
  // Accepted as a copy: the move is done, the view must not remove the source.
  Event->setDropAction(Qt::CopyAction);
  Event->accept();
}

void TMavaCheckListBox::keyPressEvent(QKeyEvent* Event) {
  if (Event->modifiers() == Qt::ControlModifier && (Event->key() == Qt::Key_Up || Event->key() == Qt::Key_Down)) {
    const int Index = currentRow();
    const int On = CheckListKeyDropOn(Index, Event->key() == Qt::Key_Up, count());
    // Just -2 means no move; -1 is a valid target, the same one a drop on empty space passes.
    if (On != -2) DropEntry(Index, On);
    // Accepted even when nothing moved, so at the ends of the list the key does not reach the
    // view's own navigation.
    Event->accept();
    return;
  }
  QListWidget::keyPressEvent(Event);
}
