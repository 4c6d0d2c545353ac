/*
 * Holds the process-wide dialog service and forwards the free functions to it, looking it up on
 * each call so that a newly installed service takes effect at once.
 */
#include "platform/DialogService.h"

namespace {

// Without a window there is nobody to ask: answer as an unattended run would.
class TSilentDialogService final : public IDialogService {
public:
  TModalResult MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons Buttons) override {
    return Buttons == mbOK ? mrOk : mrYes;
  }
};

std::unique_ptr<IDialogService>& Current() {
  static std::unique_ptr<IDialogService> service = std::make_unique<TSilentDialogService>();
  return service;
}

}  // namespace

std::unique_ptr<IDialogService> SetDialogService(std::unique_ptr<IDialogService> Service) {
  // Null is replaced before the swap, so Current() holds a service that DialogService() can
  // dereference.
  if (!Service) Service = std::make_unique<TSilentDialogService>();
  std::swap(Current(), Service);
  // After the swap this is the previous service; references to it obtained earlier dangle once the
  // caller drops it.
  return Service;
}

IDialogService& DialogService() { return *Current(); }

TModalResult MessageDlg(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) {
  return DialogService().MessageDlg(Text, Kind, Buttons);
}

int ChoiceDlg(const std::string& Text, TMsgDlgType Kind, const std::vector<std::string>& Buttons) {
  return DialogService().ChoiceDlg(Text, Kind, Buttons);
}

bool InputQuery(const std::string& Title, const std::vector<std::string>& Prompts, std::vector<std::string>& Values) {
  return DialogService().InputQuery(Title, Prompts, Values);
}
