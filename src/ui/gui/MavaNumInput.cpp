/*
 * Connects the keys, paste and focus changes of a QLineEdit to the number rules in FRules. A typed
 * key passes the filter, is applied to a copy of text and cursor, and that copy is written back.
 * Typing alone stores no number; Enter, an accepted exit, a clamped entry, SetValue() or a call of
 * Value() does. FModified decides whether an exit converts the text at all, FUndoText is what
 * Escape brings back, and FRefusing keeps one refused exit from starting another.
 */
#include "ui/gui/MavaNumInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

#include <exception>

#include "foundation/MavaBaseUnitText.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

// The step through unsigned char keeps a byte above 127 from being sign-extended where char is
// signed: 0xB7 becomes 0x00B7, not 0xFFB7.
char16_t ProgramSeparator() { return static_cast<char16_t>(static_cast<unsigned char>(GetDecimalSeparator())); }

QString ToQ(const std::u16string& S) { return QString::fromUtf16(S.data(), static_cast<qsizetype>(S.size())); }
std::u16string FromQ(const QString& S) { return S.toStdU16String(); }

std::string InvalidInputMessage(const QString& Text) {
  std::string M = Translate("Invalid numeric input: %s");
  const std::size_t At = M.find("%s");
  if (At != std::string::npos) M.replace(At, 2, Text.toStdString());
  return M;
}

}  // namespace

TMavaNumInput::TMavaNumInput(QWidget* Parent) : QLineEdit(Parent) {
  resize(85, sizeHint().height());
  // Text that reaches the edit past the key filter (the context menu's
  // paste, a drop) counts as typed: leaving the field converts it.
  QObject::connect(this, &QLineEdit::textEdited, this, [this] { FModified = true; });
  // setText sends no textEdited, so this leaves FModified false; Paste and keyPressEvent, which
  // also write through setText, set the flag themselves.
  UpdateText();
  ShowAlignment(false);
}

void TMavaNumInput::SetAlignment(Qt::Alignment A) {
  if (A == FAlignment) return;
  FAlignment = A;
  ShowAlignment(hasFocus());
}

void TMavaNumInput::ShowAlignment(bool Focused) {
  setAlignment((Focused ? Qt::AlignLeft : FAlignment) | Qt::AlignVCenter);
}

void TMavaNumInput::SetDecimals(int N) {
  FRules.SetDecimals(N);
  UpdateText();
}

void TMavaNumInput::SetDigits(int N) {
  FRules.SetDigits(N);
  UpdateText();
}

void TMavaNumInput::SetMax(double X) {
  if (X == FRules.Max()) return;
  FRules.SetMax(X);
  UpdateText();
}

void TMavaNumInput::SetMin(double X) {
  if (X == FRules.Min()) return;
  FRules.SetMin(X);
  UpdateText();
}

void TMavaNumInput::SetDataType(TDataType T) {
  if (T == FRules.DataType()) return;
  FRules.SetDataType(T);
  UpdateText();
}

void TMavaNumInput::SetValidate(bool B) {
  if (B == FRules.Validate()) return;
  FRules.SetValidate(B);
  UpdateText();
}

bool TMavaNumInput::TextToValue(const QString& Text, double& V) {
  bool Relative = false;
  const bool Ok = NumInputTextToValue(FromQ(Text), FRules.AllowRelativeValues, V, Relative);
  FRelative = Relative;
  return Ok;
}

// Reading also stores: the number in the text becomes the stored value with no range check and no
// event.
double TMavaNumInput::Value() {
  double V = 0.0;
  if (TextToValue(text(), V)) FRules.SetStoredValue(V);
  return FRules.Value();
}

void TMavaNumInput::SetValue(double X) {
  double V = X;
  CheckRange(V);
  FRules.SetStoredValue(V);
  UpdateText();
  FModified = false;
}

std::int32_t TMavaNumInput::AsInteger() { return FRules.AsInteger(Value()); }

void TMavaNumInput::UpdateText() {
  setText(ToQ(FRules.UpdateText(ProgramSeparator())));
  // Taken at each reformatting, so Escape returns to the text last written here or, after the
  // focus came in, to the one found on entry.
  FUndoText = text();
}

// V is passed by reference so the rules can limit it. If they turn 120 into 100 while 50 is
// stored, 100 differs from 50 and is stored here between the two events; the false result then
// tells Enter not to store and announce it again.
bool TMavaNumInput::CheckRange(double& V, std::string* Deferred) {
  switch (FRules.CheckRange(V)) {
    case TNumRangeCheck::InRange:
      return true;
    case TNumRangeCheck::Refused:
      if (Deferred)
        *Deferred = FRules.RangeMessage();
      else
        MessageDlg(FRules.RangeMessage(), mtError, mbOK);
      UpdateText();
      return false;
    case TNumRangeCheck::Clamped:
      if (V != FRules.Value()) {
        Fire(OnBeforeSetValue);
        FRules.SetStoredValue(V);
        UpdateText();
        Fire(OnAfterSetValue);
      }
      return false;
  }
  return false;
}

TNumEditState TMavaNumInput::State() const {
  TNumEditState S;
  S.Text = FromQ(text());
  S.Cursor = cursorPosition();
  if (hasSelectedText()) {
    S.SelStart = selectionStart();
    S.SelLength = static_cast<int>(selectedText().size());
  } else {
    S.SelStart = S.Cursor;
  }
  return S;
}

void TMavaNumInput::SetState(const TNumEditState& S) {
  const QString T = ToQ(S.Text);
  if (T != text()) setText(T);
  setCursorPosition(S.Cursor);
}

void TMavaNumInput::MoveFocus(bool Next) {
  // Posted, as the dialog navigation of the desktop: the move happens after
  // the key handling has finished.
  QTimer::singleShot(0, this, [this, Next] {
    // By the time this runs a handler may have moved the focus elsewhere; it is then left there.
    if (hasFocus()) focusNextPrevChild(Next);
  });
}

void TMavaNumInput::Enter() {
  double V = 0.0;
  if (!TextToValue(text(), V)) {
    MessageDlg(InvalidInputMessage(text()), mtError, mbOK);
    selectAll();
    return;
  }
  if (!CheckRange(V)) return;
  // The value of a relative entry is asked for inside OnAfterSetValue, while
  // the "@" still counts.
  const bool Relative = FRelative;
  Fire(OnBeforeSetValue);
  FRules.SetStoredValue(V);
  UpdateText();
  // Set again just before OnAfterSetValue, since a handler of OnBeforeSetValue that calls Value()
  // or AsInteger() converts the text once more, and each such conversion overwrites the flag.
  FRelative = Relative;
  Fire(OnAfterSetValue);
  FRelative = false;
  if (FTabOnEnterKey) MoveFocus(true);
}

void TMavaNumInput::Paste() {
  const QString Clip = QGuiApplication::clipboard()->text();
  TNumEditState S = State();
  if (S.SelLength > 0) S.Text.erase(static_cast<std::size_t>(S.SelStart), static_cast<std::size_t>(S.SelLength));
  // After a selection was erased its start is used, because the cursor may lie past the shortened
  // text: with 34 selected in 1234 the cursor can be at 4 while only two characters remain.
  const QString Candidate = ToQ(S.Text.insert(static_cast<std::size_t>(S.SelLength > 0 ? S.SelStart : S.Cursor), FromQ(Clip)));
  double V = 0.0;
  bool Relative = false;
  // Converted into local variables, so a paste does not touch FRelative; if the combined text is
  // no number, text and flags stay as they were.
  if (!NumInputTextToValue(FromQ(Candidate), FRules.AllowRelativeValues, V, Relative)) return;
  // The pasted number is shown in the input's format; it is taken, checked
  // and announced like a typed one, on Enter or on leaving.
  const QString Shown = ToQ(NumInputValueText(V, FRules.Format(ProgramSeparator())));
  if (Shown.size() > FRules.Digits()) return;
  setText(Relative ? QStringLiteral("@") + Shown : Shown);
  FModified = true;
}

void TMavaNumInput::keyPressEvent(QKeyEvent* Event) {
  const int Key = Event->key();
  const TNumInputFormat Format = FRules.Format(ProgramSeparator());
  if (Key == Qt::Key_Up || Key == Qt::Key_Down) {
    MoveFocus(Key == Qt::Key_Down);
    QLineEdit::keyPressEvent(Event);
    return;
  }
  if (Event->matches(QKeySequence::Copy) || Event->matches(QKeySequence::Cut)) {
    QLineEdit::keyPressEvent(Event);
    return;
  }
  if (Event->matches(QKeySequence::Paste)) {
    Paste();
    Event->accept();
    return;
  }
  if (Key == Qt::Key_Delete && !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    TNumEditState S = State();
    NumInputDeleteKey(S, Format);
    SetState(S);
    FModified = true;
    Event->accept();
    return;
  }
  if (Key == Qt::Key_Escape) {
    setText(FUndoText);
    selectAll();
    // Accepted, so Escape restores the text here and does not travel on to close a dialog.
    Event->accept();
    return;
  }
  char16_t Ch = NumInputKey::None;
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
    Ch = NumInputKey::Enter;
  else if (Key == Qt::Key_Backspace)
    Ch = NumInputKey::Backspace;
  else if (!Event->text().isEmpty() && Event->text().at(0).unicode() >= 32 &&
           !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
    Ch = Event->text().at(0).unicode();
  else {
    // Moving, selecting, undo: the edit's own keys.
    QLineEdit::keyPressEvent(Event);
    return;
  }
  Event->accept();
  if (Ch == NumInputKey::Enter) {
    Enter();
    return;
  }
  if (NumInputTakesKey(Ch, Format)) {
    FModified = true;
    // A separator that passed the filter for a type other than DtFloat becomes None before
    // OnKeyPress could see it.
    if ((Ch == u'.' || Ch == u',') && FRules.DataType() != DtFloat) Ch = NumInputKey::None;
    if (Ch != NumInputKey::None && OnKeyPress) OnKeyPress(this, Ch);
    if (Ch == NumInputKey::Enter) {
      // A key handler confirmed the entry: taken as typed, no range check.
      Fire(OnBeforeSetValue);
      double V = 0.0;
      if (TextToValue(text(), V)) FRules.SetStoredValue(V);
      Fire(OnAfterSetValue);
      return;
    }
  } else {
    Ch = NumInputKey::None;
  }
  TNumEditState S = State();
  NumInputApplyKey(S, Ch, Format);
  SetState(S);
}

void TMavaNumInput::focusInEvent(QFocusEvent* Event) {
  FModified = false;
  FUndoText = text();
  ShowAlignment(true);
  QLineEdit::focusInEvent(Event);
  if (FAutoSelect)
    selectAll();
  else
    setCursorPosition(0);
}

// Relies on Qt having already switched focusWidget() to the new control when the focus-out event
// arrives. A button outside a QDialogButtonBox needs the rejectsDialog property to count.
bool TMavaNumInput::ExitGoesToCancel() const {
  auto* Button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  if (!Button) return false;
  if (Button->property("rejectsDialog").toBool()) return true;
  auto* Box = qobject_cast<QDialogButtonBox*>(Button->parentWidget());
  return Box && Box->buttonRole(Button) == QDialogButtonBox::RejectRole;
}

// FRefusing stays set until the message box is closed, so focus changes in between are not treated
// as exits. The message is captured by value because the caller's string is gone when the queued
// call runs; after a clamped entry it is empty and only the focus is taken back.
void TMavaNumInput::Refuse(const std::string& Message) {
  FRefusing = true;
  selectAll();
  QTimer::singleShot(0, this, [this, Message] {
    setFocus(Qt::OtherFocusReason);
    selectAll();
    if (!Message.empty()) MessageDlg(Message, mtError, mbOK);
    FRefusing = false;
  });
}

void TMavaNumInput::focusOutEvent(QFocusEvent* Event) {
  const Qt::FocusReason Reason = Event->reason();
  // Another window (a message box among them) or a menu taking the focus is
  // no exit from the field; nor is the way to a dialog's Cancel.
  if (FRefusing || Reason == Qt::ActiveWindowFocusReason || Reason == Qt::PopupFocusReason || ExitGoesToCancel()) {
    QLineEdit::focusOutEvent(Event);
    if (Reason != Qt::ActiveWindowFocusReason && Reason != Qt::PopupFocusReason) ShowAlignment(false);
    return;
  }
  if (!FModified) {
    UpdateText();
    ShowAlignment(false);
    QLineEdit::focusOutEvent(Event);
    Fire(OnExit);
    return;
  }
  QString Kept;
  // Characters other than minus, separators and digits are dropped first, so 12 mm is read as 12,
  // while abc leaves nothing and becomes 0.
  for (QChar C : text())
    if (C == u'-' || C == u'.' || C == u',' || C.isDigit()) Kept.append(C);
  if (Kept.isEmpty()) Kept = QStringLiteral("0");
  try {
    double V = 0.0;
    if (!TextToValue(Kept, V)) {
      QLineEdit::focusOutEvent(Event);
      Refuse(InvalidInputMessage(text()));
      return;
    }
    std::string Message;
    if (!CheckRange(V, &Message)) {
      QLineEdit::focusOutEvent(Event);
      Refuse(Message);
      return;
    }
    // Enter leaves FModified set, so the exit after it converts again; this comparison keeps the
    // events from firing for a value already stored.
    if (V != FRules.Value()) {
      Fire(OnBeforeSetValue);
      FRules.SetStoredValue(V);
      Fire(OnAfterSetValue);
    }
  } catch (const std::exception&) {
    QLineEdit::focusOutEvent(Event);
    Refuse(InvalidInputMessage(text()));
    return;
  }
  // Flag, text and alignment are settled before OnExit, so its handler finds the text already
  // formatted.
  FModified = false;
  UpdateText();
  ShowAlignment(false);
  QLineEdit::focusOutEvent(Event);
  Fire(OnExit);
}
