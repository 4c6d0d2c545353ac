#pragma once
// TMavaCheckListBox: a list of checkable entries the user reorders by
// dragging one onto another, or with Ctrl+Up and Ctrl+Down. The drop rule is
// CheckListDropIndex (in front of the entry dropped on, below it when that
// is the entry directly below, at the end below the last), not the list
// view's own internal move; the check mark and the attached object travel
// with the entry, the list scrolls while the pointer is near its top or
// bottom, the dragged text is the drag image, and OnAfterDragDrop reports
// the old and the final index. Drags from other controls are refused.
#include <functional>

#include <QListWidget>

class TMavaCheckListBox : public QListWidget {
public:
  explicit TMavaCheckListBox(QWidget* Parent = nullptr);

  // Adds an unchecked entry with an attached value (the owner's object).
  QListWidgetItem* AddEntry(const QString& Text, const QVariant& Object = QVariant(), bool Checked = false);
  QVariant Object(int Index) const;
  bool Checked(int Index) const;
  // Moves entry DragIndex as a drop on entry DropOn (-1: below the last).
  void DropEntry(int DragIndex, int DropOn);

  std::function<void(TMavaCheckListBox* Sender, int OldIndex, int NewIndex)> OnAfterDragDrop;

  static constexpr const char* MimeType = "application/x-orlavo-checklist-entry";
  // The drag's payload: which list and which entry.
  QMimeData* EntryMimeData(int Index) const;
  // The picture shown while an entry is dragged.
  QPixmap DragPixmap(int Index) const;

protected:
  void startDrag(Qt::DropActions Actions) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  // The entry index in the payload when it comes from this list, else -1.
  int OwnEntry(const QMimeData* Data) const;
};
