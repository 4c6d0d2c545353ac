/*
 * Works out where files are kept and creates the folders on demand. UserFolder and ConfigFolder
 * each find a base location and hand the folder below it to MakeFolder; when creation fails they
 * return another folder, so callers receive a path and not an error. Nothing is cached, so a later
 * call asks the file system again.
 */
#include "model/MavaUserFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

#include "foundation/MavaFileTools.h"

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Creates Folder (which exists afterwards or not); one level only unless AllLevels.
bool MakeFolder(const std::string& Folder, bool AllLevels) {
  // mkdir reports failure for a folder that already exists, so this case is answered first;
  // otherwise a second call would take the fallback.
  if (FolderExists(Folder)) return true;
  QDir dir;
  return AllLevels ? dir.mkpath(Q(Folder)) : dir.mkdir(Q(Folder));
}

}  // namespace

std::string IncludeTrailingDelimiter(const std::string& Folder) {
  if (Folder.empty() || Folder.back() == '/') return Folder;
  return Folder + '/';
}

std::string ExtractFileName(const std::string& FileName) {
  const std::size_t slash = FileName.find_last_of('/');
  return slash == std::string::npos ? FileName : FileName.substr(slash + 1);
}

std::string ChangeFileExtension(const std::string& FileName, const std::string& Extension) {
  const std::size_t slash = FileName.find_last_of('/');
  const std::size_t dot = FileName.find_last_of('.');
  // A dot before the last slash belongs to a folder name: "/a.b/file" with ".txt" becomes
  // "/a.b/file.txt".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FileName + Extension;
  return FileName.substr(0, dot) + Extension;
}

bool FolderExists(const std::string& Folder) {
  std::error_code ec;
  // The error_code overload gives false where the other one would throw, for example on an
  // unreadable parent.
  return !Folder.empty() && std::filesystem::is_directory(Folder, ec);
}

bool RegularFileExists(const std::string& FileName) {
  std::error_code ec;
  return !FileName.empty() && std::filesystem::is_regular_file(FileName, ec);
}

std::string ApplicationFileName() {
  // Qt knows the path only once an application object exists; before that the kernel's link to the
  // running program is read.
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath().toStdString();
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string ApplicationFolder() {
  const std::string file = ApplicationFileName();
  const std::size_t slash = file.find_last_of('/');
  // This also catches the empty name of a failed lookup.
  if (slash == std::string::npos) return IncludeTrailingDelimiter(QDir::currentPath().toStdString());
  return file.substr(0, slash + 1);
}

std::string UserFolderIn(const std::string& LocalAppData, const std::string& ProgramFolder) {
  if (LocalAppData.empty()) return IncludeTrailingDelimiter(ProgramFolder);
  const std::string base = IncludeTrailingDelimiter(LocalAppData);
  const std::string folder = base + "Orlavo/";
  return MakeFolder(folder, false) ? folder : base;
}

std::string UserFolder() { return UserFolderIn(LocalAppDataFolderPath(), ApplicationFolder()); }

std::string ConfigFolder() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // mkpath creates the location with its parents, so one level remains for MakeFolder.
  if (config.isEmpty() || !QDir().mkpath(config)) return UserFolder();
  const std::string folder = IncludeTrailingDelimiter(config.toStdString()) + "Orlavo/";
  return MakeFolder(folder, false) ? folder : UserFolder();
}

std::string UserSubfolder(const std::string& Parent, const std::string& Name, bool AllLevels) {
  const std::string parent = IncludeTrailingDelimiter(Parent);
  const std::string folder = parent + Name + "/";
  return MakeFolder(folder, AllLevels) ? folder : parent;
}
