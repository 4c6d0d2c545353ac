#pragma once
// Test stand-in for the dialog service: records every message and answers
// from a script (default: OK for information boxes, Yes for questions).
#include <deque>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include <functional>

#include "platform/DialogService.h"

struct TRecordedMessage {
  std::string Text;
  TMsgDlgType Kind;
  TMsgDlgButtons Buttons;
  std::vector<std::string> Choices;  // captions of a choice box; empty for a message box
  bool Waits = true;                 // false: a note that did not wait for the user (Notify)
};

class TRecordingDialogService final : public IDialogService {
public:
  std::vector<TRecordedMessage> Messages;
  std::deque<TModalResult> Answers;  // consumed front first
  std::deque<int> ChoiceAnswers;     // button indexes for choice boxes (default -1: closed)
  // Input boxes: each asked one records its title, prompts and the values it
  // offered, and takes the next answer (no answer left: cancelled).
  std::vector<std::pair<std::string, std::vector<std::string>>> Inputs;
  std::vector<std::vector<std::string>> InputDefaults;
  std::deque<std::vector<std::string>> InputAnswers;
  int BusyDepth = 0;
  int BusyCalls = 0;
  // Called with each message box as it is shown (what else is on screen then).
  std::function<void(const TRecordedMessage&)> OnMessage;

  TModalResult MessageDlg(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) override;
  int ChoiceDlg(const std::string& Text, TMsgDlgType Kind, const std::vector<std::string>& Buttons) override;
  bool InputQuery(const std::string& Title, const std::vector<std::string>& Prompts,
                  std::vector<std::string>& Values) override {
    Inputs.emplace_back(Title, Prompts);
    InputDefaults.push_back(Values);
    if (InputAnswers.empty()) return false;
    Values = InputAnswers.front();
    InputAnswers.pop_front();
    return true;
  }
  void Notify(const std::string& Text, TMsgDlgType Kind) override {
    Messages.push_back({Text, Kind, mbOK, {}, false});
    if (OnMessage) OnMessage(Messages.back());
  }
  void BeginBusy() override { ++BusyDepth; ++BusyCalls; }
  void EndBusy() override { --BusyDepth; }
};

// Installs a recording service for the lifetime of the object and restores
// the previous one afterwards. Use one per test.
class TDialogRecorder {
public:
  TDialogRecorder();
  ~TDialogRecorder();
  TRecordingDialogService& operator*() { return *service_; }
  TRecordingDialogService* operator->() { return service_; }
  const std::vector<TRecordedMessage>& Messages() const { return service_->Messages; }
  size_t Count() const { return service_->Messages.size(); }
  void Answer(TModalResult r) { service_->Answers.push_back(r); }
  void Choose(int Index) { service_->ChoiceAnswers.push_back(Index); }

private:
  TRecordingDialogService* service_;
  std::unique_ptr<IDialogService> previous_;
};
