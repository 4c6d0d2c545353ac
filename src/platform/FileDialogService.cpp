/*
 * Keeps the process-wide file dialog service, which starts as a silent one and can be swapped at
 * run time.
 */
#include "platform/FileDialogService.h"

namespace {

class TSilentFileDialogService final : public IFileDialogService {
public:
  // A default result has Accepted false, so callers see a cancelled dialog.
  TFileDialogResult OpenFile(const TFileDialogRequest&) override { return {}; }
  TFileDialogResult SaveFile(const TFileDialogRequest&) override { return {}; }
};

std::unique_ptr<IFileDialogService>& Current() {
  static std::unique_ptr<IFileDialogService> service = std::make_unique<TSilentFileDialogService>();
  return service;
}

}  // namespace

std::unique_ptr<IFileDialogService> SetFileDialogService(std::unique_ptr<IFileDialogService> Service) {
  // Done before the swap so that FileDialogService() has an object to dereference.
  if (!Service) Service = std::make_unique<TSilentFileDialogService>();
  std::swap(Current(), Service);
  return Service;
}

IFileDialogService& FileDialogService() { return *Current(); }
