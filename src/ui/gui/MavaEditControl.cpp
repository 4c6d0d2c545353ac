/*
 * Runs a line edit with a pop-up list of matching words. Each text change reaches TextEdited,
 * which fills the list through ShowList or asks for its closing through PostClose; keys, clicks
 * and focus changes in the list come back through eventFilter. A finished entry ends in AfterEdit.
 * The list is a child of the form, so either side can be destroyed first: FList and FListViewport
 * are set and cleared together, and Release cuts the list's link back to the edit.
 */
#include "ui/gui/MavaEditControl.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>

// The list tells its edit when it is destroyed, before any of its parts
// go, so the edit's event filter never looks at a list half taken apart.
class TAutoCompleteList : public QListWidget {
public:
  TAutoCompleteList(TMavaEditControl* Edit, QWidget* Parent) : QListWidget(Parent), FEdit(Edit) {}
  ~TAutoCompleteList() override {
    if (FEdit && FEdit->FList == this) {
      FEdit->FList = nullptr;
      FEdit->FListViewport = nullptr;
    }
  }
  // Called before the edit deletes or abandons the list, so the list's destructor no longer
  // touches the edit.
  void Release() { FEdit = nullptr; }

private:
  TMavaEditControl* FEdit;
};

TMavaEditControl::TMavaEditControl(QWidget* Parent) : QLineEdit(Parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { TextEdited(); });
}

TMavaEditControl::~TMavaEditControl() {
  // The list belongs to the form, not to the edit, so it would outlive the edit with a dangling
  // pointer if it were not deleted here. The cast holds because ShowList creates no other type.
  if (auto* L = static_cast<TAutoCompleteList*>(FList)) {
    L->Release();
    L->removeEventFilter(this);
    L->viewport()->removeEventFilter(this);
    delete L;
  }
}

bool TMavaEditControl::ListShowing() const { return FList && FList->isVisible(); }

void TMavaEditControl::TextEdited() {
  std::vector<std::string> Matches;
  const std::string Text = text().toStdString();
  // Without the focus test, text set by code in an edit the user is not in would open a list.
  if (FAutoComplete && hasFocus() && FDictionary.HasMatch(Text) && FDictionary.FindMatches(Text, Matches))
    ShowList(Matches);
  else
    PostClose();
}

void TMavaEditControl::ShowList(const std::vector<std::string>& Matches) {
  // An edit that is itself a window has no form; the list then goes into its parent, and without a
  // parent none is shown.
  QWidget* Form = window() != this ? window() : nullptr;
  QWidget* Host = Form ? Form : parentWidget();
  if (!Host) return;
  // While the user goes on typing the same list is refilled; a new one is made only after a close.
  if (!FList) {
    FList = new TAutoCompleteList(this, Host);
    FList->setObjectName("AutoCompleteList");
    FList->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    FList->installEventFilter(this);
    FList->viewport()->installEventFilter(this);
    FListViewport = FList->viewport();
    connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem* Item) {
      const QString Text = Item->text();
      TakeEntry(&Text);
    });
  }
  FList->clear();
  for (const std::string& W : Matches) FList->addItem(QString::fromStdString(W));
  // The size hint is -1 when there is no row, so the height is kept at 1 or more.
  const int ItemHeight = std::max(FList->sizeHintForRow(0), 1);
  // The rectangle must be in the coordinates of the list's parent: mapped to the form, or plain
  // pos() when the parent is the host. Without a form the height passed on is -1.
  const QRect Edit(Form ? mapTo(Form, QPoint(0, 0)) : pos(), size());
  const TMavaAutoCompletePlace Place =
      AutoCompletePlace(Edit, static_cast<int>(Matches.size()), ItemHeight, Form ? Form->height() : -1);
  FList->setGeometry(Place.Box);
  FList->show();
  FList->raise();
}

void TMavaEditControl::PostClose() {
  if (!FList) return;
  // Queued because callers are often inside the list's own event or signal handlers. With this as
  // context the call is dropped if the edit dies first, and a second queued call finds FList null.
  QMetaObject::invokeMethod(this, [this] { CloseList(); }, Qt::QueuedConnection);
}

void TMavaEditControl::CloseList() {
  if (!FList) return;
  auto* L = static_cast<TAutoCompleteList*>(FList);
  // The members are cleared and the filters removed before hide(), so the focus change it causes
  // does not come back into eventFilter.
  FList = nullptr;
  FListViewport = nullptr;
  L->Release();
  L->removeEventFilter(this);
  L->viewport()->removeEventFilter(this);
  L->hide();
  L->deleteLater();
}

void TMavaEditControl::AfterEdit() {
  if (OnAfterEdit) OnAfterEdit(this);
}

// A null Text means the user finished without choosing, so the typed text stays. The list is still
// alive when AfterEdit runs, as its closing is only queued.
void TMavaEditControl::TakeEntry(const QString* Text) {
  if (Text) {
    const QSignalBlocker Quiet(this);  // the chosen entry offers no list again
    setText(*Text);
  }
  setFocus(Qt::OtherFocusReason);
  setCursorPosition(static_cast<int>(text().size()));
  deselect();
  PostClose();
  AfterEdit();
}

void TMavaEditControl::BackToEdit(bool RestoreCaret) {
  setFocus(Qt::OtherFocusReason);
  if (RestoreCaret) setCursorPosition(FSavedCaret);
}

void TMavaEditControl::keyPressEvent(QKeyEvent* Event) {
  const int Key = Event->key();
  if (Key == Qt::Key_Escape) {
    // With a list open, undo() can change the text and refill the list; the queued close runs
    // after that and still takes it away.
    PostClose();
    undo();
    selectAll();
    Event->accept();
    return;
  }
  if (Key == Qt::Key_Down && ListShowing()) {
    // Kept so that BackToEdit can put the caret where it was before the list took the focus.
    FSavedCaret = cursorPosition();
    FList->setFocus(Qt::OtherFocusReason);
    if (!FList->currentItem() && FList->count() > 0) FList->setCurrentRow(0);
    Event->accept();
    return;
  }
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    // The event is accepted and not passed to QLineEdit, so Enter does not reach a dialog's
    // default button.
    AfterEdit();
    Event->accept();
    return;
  }
  if (Event->matches(QKeySequence::Paste)) {
    // Pastes first, so the owner sees the new text in AfterEdit.
    paste();
    AfterEdit();
    Event->accept();
    return;
  }
  QLineEdit::keyPressEvent(Event);
}

void TMavaEditControl::focusOutEvent(QFocusEvent* Event) {
  // With the list showing, a move into it is not the end of the entry, and a move elsewhere only
  // closes the list without a report.
  if (!ListShowing())
    AfterEdit();
  else if (!FList->hasFocus() && QApplication::focusWidget() != FList)
    PostClose();
  QLineEdit::focusOutEvent(Event);
}

bool TMavaEditControl::eventFilter(QObject* Watched, QEvent* Event) {
  // The list's own widgets only, and not while it is being taken apart.
  if (!FList || (Watched != FList && Watched != FListViewport))
    return QLineEdit::eventFilter(Watched, Event);
  if (Event->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(Event);
    switch (K->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (QListWidgetItem* I = FList->currentItem()) {
          const QString Text = I->text();
          TakeEntry(&Text);
        }
        return true;
      case Qt::Key_Escape:
        BackToEdit(true);
        PostClose();
        return true;
      case Qt::Key_Up:
        // Up on the first row returns to the edit but leaves the list open, so Down can enter it
        // again.
        if (FList->currentRow() <= 0) {
          BackToEdit(true);
          return true;
        }
        return false;
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End:
        return false;
      default:
        // Keys without text, such as a lone Shift, stay with the list.
        if (!K->text().isEmpty()) {
          BackToEdit(true);
          return true;
        }
        return false;
    }
  }
  if (Event->type() == QEvent::MouseButtonRelease && Watched == FListViewport) {
    auto* M = static_cast<QMouseEvent*>(Event);
    // A release below the last entry gives no itemClicked, so it is handled here as finishing with
    // the typed text.
    if (!FList->itemAt(M->position().toPoint())) {
      TakeEntry(nullptr);
      return true;
    }
  }
  if (Event->type() == QEvent::FocusOut && Watched == FList) {
    // Going back to the edit keeps the list open; losing the focus to anything else closes it.
    if (QApplication::focusWidget() != this) PostClose();
  }
  return QLineEdit::eventFilter(Watched, Event);
}
