#pragma once
// TMavaEditControl: a one-line edit that offers the words of its dictionary
// containing what was typed, in a list below it, and tells its owner through
// OnAfterEdit when an entry is finished: Enter, a paste, a choice from the
// list, or leaving the edit while no list shows. Escape undoes the last
// change and selects all. Down moves into the list; in the list Enter or a
// click takes the entry, Escape and typing go back to the edit. The list is
// closed by a queued call, never inside its own handlers. Where it goes and
// how high it is comes from AutoCompletePlace.
#include <functional>

#include <QLineEdit>

#include "ui/MavaDialogControlRules.h"

class QListWidget;

class TMavaEditControl : public QLineEdit {
public:
  explicit TMavaEditControl(QWidget* Parent = nullptr);
  ~TMavaEditControl() override;

  TMavaDictionary& Dictionary() { return FDictionary; }
  bool AutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(bool Value) { FAutoComplete = Value; }
  std::function<void(TMavaEditControl*)> OnAfterEdit;

  // The auto-complete list while it exists (nullptr otherwise).
  QListWidget* List() const { return FList; }
  bool ListShowing() const;
  // Whether the text is real text for the translation tools.
  bool TextIsText() const { return MavaEditTextIsText(text().toStdString(), objectName().toStdString()); }

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void TextEdited();
  void ShowList(const std::vector<std::string>& Matches);
  void PostClose();
  void CloseList();
  void TakeEntry(const QString* Text);
  void BackToEdit(bool RestoreCaret);
  void AfterEdit();
  TMavaDictionary FDictionary;
  friend class TAutoCompleteList;
  // A child of the form; it tells the edit when it goes.
  QListWidget* FList = nullptr;
  QObject* FListViewport = nullptr;
  int FSavedCaret = 0;
  bool FAutoComplete = false;
};
