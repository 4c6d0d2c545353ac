#include "support/RecordingDialogs.h"

TModalResult TRecordingDialogService::MessageDlg(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) {
  Messages.push_back({Text, Kind, Buttons});
  if (!Answers.empty()) {
    TModalResult r = Answers.front();
    Answers.pop_front();
    return r;
  }
  return Buttons == mbOK ? mrOk : mrYes;
}

TDialogRecorder::TDialogRecorder() {
  auto s = std::make_unique<TRecordingDialogService>();
  service_ = s.get();
  previous_ = SetDialogService(std::move(s));
}

TDialogRecorder::~TDialogRecorder() { SetDialogService(std::move(previous_)); }
