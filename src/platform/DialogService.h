#pragma once
// The one way core code talks to the user: message boxes, questions and the
// busy cursor. Core code never includes QtWidgets; the GUI installs a Qt
// implementation at start-up and tests install a recording one.
#include <memory>
#include <string>
#include <vector>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

enum TMsgDlgButtons { mbOK, mbYesNo, mbYesNoCancel, mbYesNoIgnore };

enum TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo, mrIgnore };

class IDialogService {
public:
  virtual ~IDialogService() = default;
  // Shows Text (already translated) and returns the button the user chose.
  virtual TModalResult MessageDlg(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) = 0;
  // Shows Text with buttons captioned Buttons (already translated, left to
  // right) and returns the index of the one chosen, or -1 when the box was
  // closed without a choice. Nobody to ask: -1.
  virtual int ChoiceDlg(const std::string& Text, TMsgDlgType Kind, const std::vector<std::string>& Buttons) {
    (void)Text, (void)Kind, (void)Buttons;
    return -1;
  }
  // An input box titled Title with one edit per prompt, preset with Values
  // (all already translated); true with the edited Values on OK. Nobody to
  // ask: false, Values unchanged.
  virtual bool InputQuery(const std::string& Title, const std::vector<std::string>& Prompts,
                          std::vector<std::string>& Values) {
    (void)Title, (void)Prompts, (void)Values;
    return false;
  }
  // Shows Text (already translated) without waiting for the user: the
  // caller goes on at once (a calculation in a batch run is never held up
  // by a box), and the text is written to the program's log. Nobody to
  // tell: nothing happens.
  virtual void Notify(const std::string& Text, TMsgDlgType Kind) { (void)Text, (void)Kind; }
  // Busy (hourglass) cursor; calls nest.
  virtual void BeginBusy() {}
  virtual void EndBusy() {}
};

// Installs Service as the process-wide dialog service and returns the previous
// one. Passing nullptr restores the silent default, which answers OK/Yes.
std::unique_ptr<IDialogService> SetDialogService(std::unique_ptr<IDialogService> Service);
IDialogService& DialogService();

// Shorthands used throughout the core.
TModalResult MessageDlg(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons = mbOK);
int ChoiceDlg(const std::string& Text, TMsgDlgType Kind, const std::vector<std::string>& Buttons);
bool InputQuery(const std::string& Title, const std::vector<std::string>& Prompts, std::vector<std::string>& Values);
inline void NotifyMessage(const std::string& Text, TMsgDlgType Kind) { DialogService().Notify(Text, Kind); }
inline void ShowMessage(const std::string& Text) { MessageDlg(Text, mtInformation, mbOK); }

// Busy cursor for the lifetime of the object.
class TBusyCursor {
public:
  TBusyCursor() { DialogService().BeginBusy(); }
  ~TBusyCursor() { DialogService().EndBusy(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};
