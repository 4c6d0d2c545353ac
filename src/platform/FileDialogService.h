#pragma once
// Open and save file dialogs asked for by core code. The GUI installs a Qt
// implementation; tests install a recording one (tests/support).
#include <memory>
#include <string>

struct TFileDialogRequest {
  std::string Title;
  std::string InitialFolder;
  std::string FileName;       // proposed name (save) without folder
  std::string Filter;         // "Description|*.a;*.b|Description|*.c"
  int FilterIndex = 1;        // 1-based
  std::string DefaultSuffix;  // applied to the typed name before any overwrite question
  bool OverwritePrompt = false;
};

struct TFileDialogResult {
  bool Accepted = false;
  std::string FileName;  // full path
  int FilterIndex = 1;
};

class IFileDialogService {
public:
  virtual ~IFileDialogService() = default;
  virtual TFileDialogResult OpenFile(const TFileDialogRequest& Request) = 0;
  virtual TFileDialogResult SaveFile(const TFileDialogRequest& Request) = 0;
};

// Installs Service and returns the previous one; nullptr restores the silent
// default, which cancels every dialog.
std::unique_ptr<IFileDialogService> SetFileDialogService(std::unique_ptr<IFileDialogService> Service);
IFileDialogService& FileDialogService();
