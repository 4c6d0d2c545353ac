#pragma once
#include "platform/DialogService.h"

// Message boxes and the busy cursor on Qt Widgets.
class TQtDialogService final : public IDialogService {
public:
  TModalResult MessageDlg(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) override;
  int ChoiceDlg(const std::string& Text, TMsgDlgType Kind, const std::vector<std::string>& Buttons) override;
  void BeginBusy() override;
  void EndBusy() override;
};
