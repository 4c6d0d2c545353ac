/*
 * Runs modal Qt file dialogs for open and save requests. OpenFile and SaveFile differ only in the
 * flag they pass to Run, which builds a fresh dialog, applies the request's settings, blocks in
 * exec and turns the user's choice into a result. Nothing is kept between calls.
 */
#include "platform/gui/QtFileDialogService.h"

#include <QFileDialog>
#include <QStringList>

namespace {

// "Description|*.a;*.b|..." into Qt's "Description (*.a *.b)" entries.
QStringList Filters(const std::string& Filter) {
  const QStringList Parts = QString::fromStdString(Filter).split('|');
  QStringList Out;
  // Parts are taken in pairs, so a trailing description without patterns is dropped:
  // "Text|*.txt;*.csv|Rest" gives the one entry "Text (*.txt *.csv)".
  for (int i = 0; i + 1 < Parts.size(); i += 2) {
    QString Patterns = Parts[i + 1];
    Patterns.replace(';', ' ');
    Out << Parts[i].trimmed() + " (" + Patterns.simplified() + ")";
  }
  return Out;
}

TFileDialogResult Run(const TFileDialogRequest& R, bool Save) {
  QFileDialog Dialog(nullptr, QString::fromStdString(R.Title), QString::fromStdString(R.InitialFolder));
  Dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  Dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList F = Filters(R.Filter);
  Dialog.setNameFilters(F);
  // FilterIndex counts from 1; a value outside the list leaves the dialog's own initial filter.
  if (R.FilterIndex >= 1 && R.FilterIndex <= F.size()) Dialog.selectNameFilter(F[R.FilterIndex - 1]);
  // The suffix is applied to the typed name before the dialog asks about
  // overwriting, so the question names the file that will be replaced.
  if (!R.DefaultSuffix.empty()) Dialog.setDefaultSuffix(QString::fromStdString(R.DefaultSuffix));
  if (!R.OverwritePrompt) Dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!R.FileName.empty()) Dialog.selectFile(QString::fromStdString(R.FileName));
  TFileDialogResult Result;
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return Result;
  Result.Accepted = true;
  Result.FileName = Dialog.selectedFiles().front().toStdString();
  Result.FilterIndex = static_cast<int>(F.indexOf(Dialog.selectedNameFilter())) + 1;
  // indexOf gives -1 for an unlisted filter, which became 0 above; callers get 1 instead.
  if (Result.FilterIndex < 1) Result.FilterIndex = 1;
  return Result;
}

}  // namespace

TFileDialogResult TQtFileDialogService::OpenFile(const TFileDialogRequest& Request) { return Run(Request, false); }
TFileDialogResult TQtFileDialogService::SaveFile(const TFileDialogRequest& Request) { return Run(Request, true); }
