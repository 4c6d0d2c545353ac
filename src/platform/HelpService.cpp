/*
 * Turns a help context number into a page path in the configured folder and opens it, through the
 * installed opener if there is one and otherwise through the desktop.
 */
#include "platform/HelpService.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace {
std::string& HelpFolderStore() {
  static std::string folder;
  return folder;
}
std::function<void(const std::string&)>& OpenerStore() {
  static std::function<void(const std::string&)> opener;
  return opener;
}
}  // namespace

void THelpService::SetHelpFolder(const std::string& Folder) { HelpFolderStore() = Folder; }
const std::string& THelpService::HelpFolder() { return HelpFolderStore(); }
void THelpService::SetOpener(std::function<void(const std::string&)> Opener) { OpenerStore() = std::move(Opener); }

std::string THelpService::PageOf(std::int32_t Context) {
  // The empty path is what makes ShowHelpContext return without opening anything.
  if (HelpFolder().empty() || Context < 0) return {};
  // Context 12 gives "12.html".
  const QString name = Context == 0 ? QStringLiteral("index.html") : QString::number(Context) + QStringLiteral(".html");
  return QDir(QString::fromStdString(HelpFolder())).filePath(name).toStdString();
}

void ShowHelpContext(std::int32_t Context) {
  const std::string page = THelpService::PageOf(Context);
  if (page.empty()) return;
  // An empty std::function tests false, so passing one to SetOpener brings the desktop back.
  if (OpenerStore()) {
    OpenerStore()(page);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page)));
}
