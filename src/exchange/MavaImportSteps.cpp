/*
 * Shared stages of an import command, from choosing a file to announcing the finished model. A
 * command gets a path from AskImportFile, may load it with ReadTextFile, and holds a TImportGuard
 * while it fills the model. The guard and FinishReplacingImport both write the owner's
 * FileOperationRunning flag, so their order matters.
 */
#include "exchange/MavaImportSteps.h"

#include <QFile>
#include <QFileInfo>

#include "foundation/MavaBaseUnitText.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"

namespace MavaImportSteps {

namespace {
constexpr qint64 MaxTextFileSize = qint64(1) << 30;
}

TImportFile AskImportFile(TTavren& M, const std::string& Title, const std::string& Filter) {
  TFileDialogRequest R;
  R.Title = Title;
  R.InitialFolder = M.Preferences->ImportDirectory();
  R.Filter = Filter;
  const TFileDialogResult Chosen = FileDialogService().OpenFile(R);
  TImportFile F;
  // An accepted dialog with an empty name counts as cancelled, so Accepted implies a FileName.
  if (!Chosen.Accepted || Chosen.FileName.empty()) return F;
  F.Accepted = true;
  F.FileName = Chosen.FileName;
  F.Folder = QFileInfo(QString::fromStdString(F.FileName)).absolutePath().toStdString() + "/";
  return F;
}

bool ReadTextFile(const std::string& FileName, QByteArray& Text) {
  QFile file(QString::fromStdString(FileName));
  // The size is tested before the read, so an oversized file is never loaded into memory.
  if (!QFileInfo(file).isFile() || file.size() > MaxTextFileSize || !file.open(QIODevice::ReadOnly)) return false;
  Text = file.readAll();
  // readAll returns whatever it got before an error, so Text may hold a partial file when this is
  // false.
  return file.error() == QFileDevice::NoError;
}

void ReportUnableToOpen(const std::string& FileName) {
  MessageDlg(FillIn(Translate("Unable to open file %s"), {FileName}), mtError, mbOK);
}

std::string Trimmed(const std::string& S) {
  const std::size_t b = S.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  // For "\t ab " b is 2 and the last kept index 3, giving length 2.
  return S.substr(b, S.find_last_not_of(" \t") - b + 1);
}

// Drawing keeps the flag's value from before the import, which the destructor puts back.
TImportGuard::TImportGuard(TMavaEdit& AEdit) : Edit(AEdit), Drawing(AEdit.Owner.FileOperationRunning) {
  Edit.ImportRunning = true;
}

TImportGuard::~TImportGuard() {
  Edit.Owner.FileOperationRunning = Drawing;
  Edit.ImportRunning = false;
}

void TImportGuard::Building() { Edit.Owner.FileOperationRunning = true; }

void TImportGuard::ProcessMessages() {
  if (Edit.Owner.OnProcessMessages) Edit.Owner.OnProcessMessages();
}

void FinishReplacingImport(TTavren& M, const std::string& FileName) {
  M.SetFilename(FileName);
  // Cleared before the rebuild, since a guard still in scope would restore it only later.
  M.FileOperationRunning = false;
  M.RebuildAndZoomExtents();
  M.SetFileChanged(true);
  if (M.OnUpdateGeometryInfo) M.OnUpdateGeometryInfo(&M);
  if (M.OnAfterOpenFile) M.OnAfterOpenFile(&M);
}

}  // namespace MavaImportSteps
