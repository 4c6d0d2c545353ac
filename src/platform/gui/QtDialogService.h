#pragma once
#include "platform/DialogService.h"

// Message boxes and the busy cursor on Qt Widgets.
class TQtDialogService final : public IDialogService {
public:
  TModalResult MessageDlg(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) override;
  int ChoiceDlg(const std::string& Text, TMsgDlgType Kind, const std::vector<std::string>& Buttons) override;
  bool InputQuery(const std::string& Title, const std::vector<std::string>& Prompts,
                  std::vector<std::string>& Values) override;
  // A box without a modal loop, closed by its OK button, and a log line.
  void Notify(const std::string& Text, TMsgDlgType Kind) override;
  void BeginBusy() override;
  void EndBusy() override;
};
