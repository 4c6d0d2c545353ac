#pragma once
// The single-line edit for one number that the dialogs use. It wires the
// rules of ui/MavaNumInputRules to a QLineEdit: keys go through the filter,
// the value is converted, range-checked and formatted there; this class only
// moves the focus, shows messages and fires the events.
//
// Focus moves (Enter with TabOnEnterKey, Up, Down) and the taking back of
// the focus after a refused entry are queued calls, so they run after the
// key or focus handling that asked for them. A refusal's message comes
// after the focus change, a second refusal cannot start while one runs, and
// leaving a field for a dialog's Cancel button (reject role) or another
// window is no exit that could be refused.
#include <QLineEdit>

#include <functional>
#include <string>

#include "ui/MavaNumInputRules.h"

class TMavaNumInput : public QLineEdit {
 public:
  using TNotifyEvent = std::function<void(TMavaNumInput* Sender)>;
  // Sees every key the filter takes and may change it (to Enter, to 0 to
  // drop it).
  using TKeyPressEvent = std::function<void(TMavaNumInput* Sender, char16_t& Key)>;

  explicit TMavaNumInput(QWidget* Parent = nullptr);

  Qt::Alignment ValueAlignment() const { return FAlignment; }
  // Where the text stands while the control has no focus (left, right or
  // centre); with the focus it is always left.
  void SetAlignment(Qt::Alignment A);

  bool AllowRelativeValues() const { return FRules.AllowRelativeValues; }
  void SetAllowRelativeValues(bool B) { FRules.AllowRelativeValues = B; }
  int Decimals() const { return FRules.Decimals(); }
  void SetDecimals(int N);
  int Digits() const { return FRules.Digits(); }
  void SetDigits(int N);
  double Max() const { return FRules.Max(); }
  void SetMax(double X);
  double Min() const { return FRules.Min(); }
  void SetMin(double X);
  TDataType DataType() const { return FRules.DataType(); }
  void SetDataType(TDataType T);
  bool OutOfRangeMessage() const { return FRules.OutOfRangeMessage; }
  void SetOutOfRangeMessage(bool B) { FRules.OutOfRangeMessage = B; }
  bool TabOnEnterKey() const { return FTabOnEnterKey; }
  void SetTabOnEnterKey(bool B) { FTabOnEnterKey = B; }
  bool Validate() const { return FRules.Validate(); }
  void SetValidate(bool B);
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool B) { FAutoSelect = B; }

  // Converts the current text again (a text that is no number keeps the
  // value it had).
  double Value();
  // Stores X (clamped when validation asks; that may fire the events),
  // shows it and clears Modified. Fires no event itself.
  void SetValue(double X);
  std::int32_t AsInteger();
  // True inside OnAfterSetValue when the confirmed text began with "@".
  bool IsRelative() const { return FRules.AllowRelativeValues && FRelative; }
  bool Modified() const { return FModified; }

  TNotifyEvent OnBeforeSetValue;
  TNotifyEvent OnAfterSetValue;
  TKeyPressEvent OnKeyPress;
  // After an accepted exit (a refused one keeps the focus and calls nothing).
  TNotifyEvent OnExit;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  void UpdateText();
  void ShowAlignment(bool Focused);
  // The range check with its message and events; false when V was not
  // taken as it is. With Deferred the message is handed back, not shown.
  bool CheckRange(double& V, std::string* Deferred = nullptr);
  void Fire(const TNotifyEvent& E) {
    if (E) E(this);
  }
  bool TextToValue(const QString& Text, double& V);
  TNumEditState State() const;
  void SetState(const TNumEditState& S);
  void Paste();
  void Enter();
  void MoveFocus(bool Next);
  // Takes the focus back after a refused exit, then shows Message (when not
  // empty).
  void Refuse(const std::string& Message);
  bool ExitGoesToCancel() const;

  TMavaNumInputRules FRules;
  Qt::Alignment FAlignment = Qt::AlignLeft;
  bool FTabOnEnterKey = false;
  bool FAutoSelect = true;
  bool FRelative = false;
  bool FModified = false;
  bool FRefusing = false;
  QString FUndoText;
};
