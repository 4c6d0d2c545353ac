/*
 * Hands out scripted answers for dialog boxes and, through TDialogRecorder, swaps the recording
 * service in and the previous one back.
 */
#include "support/RecordingDialogs.h"

TModalResult TRecordingDialogService::MessageDlg(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) {
  Messages.push_back({Text, Kind, Buttons, {}});
  // Runs before the answer is taken, so the callback can still queue one for this box.
  if (OnMessage) OnMessage(Messages.back());
  if (!Answers.empty()) {
    TModalResult r = Answers.front();
    Answers.pop_front();
    return r;
  }
  return Buttons == mbOK ? mrOk : mrYes;
}

int TRecordingDialogService::ChoiceDlg(const std::string& Text, TMsgDlgType Kind,
                                       const std::vector<std::string>& Buttons) {
  Messages.push_back({Text, Kind, mbOK, Buttons});
  if (ChoiceAnswers.empty()) return -1;
  const int r = ChoiceAnswers.front();
  ChoiceAnswers.pop_front();
  return r;
}

TDialogRecorder::TDialogRecorder() {
  auto s = std::make_unique<TRecordingDialogService>();
  // Taken before the move below leaves s null.
  service_ = s.get();
  previous_ = SetDialogService(std::move(s));
}

TDialogRecorder::~TDialogRecorder() { SetDialogService(std::move(previous_)); }
