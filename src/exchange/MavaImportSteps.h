// Steps every import command shares: asking for the file in the import
// folder, reading a text file whole, the guard held while the model is
// rebuilt, and the end of an import that replaced the model.
#pragma once

#include <QByteArray>

#include <string>

#include "platform/DialogService.h"

class TTavren;
class TMavaEdit;

namespace MavaImportSteps {

struct TImportFile {
  bool Accepted = false;
  std::string FileName;
  std::string Folder;  // with its trailing "/"
};

// The open-file dialog in the import folder.
TImportFile AskImportFile(TTavren& M, const std::string& Title, const std::string& Filter);

// Reads a whole text file; false when it is no file, larger than 1 GiB (far
// beyond any list or table) or cannot be read. Says nothing.
bool ReadTextFile(const std::string& FileName, QByteArray& Text);

// "Unable to open file %s".
void ReportUnableToOpen(const std::string& FileName);

// S without leading and trailing blanks and tabs.
std::string Trimmed(const std::string& S);

// While an import builds the model: the busy cursor, the command object's
// ImportRunning flag (the window then closes nothing and starts nothing),
// and the model not drawn half built.
class TImportGuard {
public:
  explicit TImportGuard(TMavaEdit& AEdit);
  ~TImportGuard();
  TImportGuard(const TImportGuard&) = delete;
  TImportGuard& operator=(const TImportGuard&) = delete;
  // From here on the model is being built: nothing draws it.
  void Building();
  // Called now and then while the model is built: the window repaints and
  // shows progress, user input waits.
  void ProcessMessages();

private:
  TMavaEdit& Edit;
  TBusyCursor Busy;
  bool Drawing;
};

// The end of an import that replaced the model: named after the file,
// rebuilt, zoomed to fit and announced as opened.
void FinishReplacingImport(TTavren& M, const std::string& FileName);

}  // namespace MavaImportSteps
