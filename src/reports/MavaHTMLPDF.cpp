// Saving a laid-out report as PDF: one PDF page per stored page metafile,
// converted record by record, and the file written atomically.
#include <QCoreApplication>
#include <QFileDevice>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <exception>

#include "foundation/MavaFileTools.h"
#include "model/TavrenProgress.h"
#include "pdf/MavaPDFHelpers.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaPDFExport.h"
#include "reports/MavaReportWriter.h"

namespace {

// The picture quality of the options' low byte; -1 leaves the writer's own.
std::int32_t PdfJpegQuality(std::uint16_t Options) {
  switch (Options & 0xFF) {
    case 0: return 0;
    case 1: return 90;
    case 2: return 75;
    case 3: return 60;
    case 4: return 40;
    default: return -1;
  }
}

std::int32_t RoundPoints(double V) {
  if (!std::isfinite(V)) return 0;
  return static_cast<std::int32_t>(std::nearbyint(std::clamp(V, 0.0, 14400.0)));
}

void ShowSaveFailure(const std::string& FileName, const std::string& Reason) {
  std::string text = Translate("Unable to save document to %s.");
  if (auto p = text.find("%s"); p != std::string::npos) text.replace(p, 2, FileName);
  MessageDlg(text + "\r\n" + Reason, mtError, mbOK);
}

// Progress of the export on the window's bar, reset at the end.
class TPdfProgress {
public:
  TPdfProgress(IMavaProgressBar* Bar, std::int32_t Max) : FBar(Bar) {
    if (!FBar) return;
    FBar->SetMessage(Translate("Creating PDF "));
    FBar->SetMax(Max);
    FBar->SetPosition(0);
  }
  ~TPdfProgress() {
    if (!FBar) return;
    FBar->SetPosition(0);
    FBar->SetMessage("");
  }
  void Step() {
    if (FBar) FBar->SetPosition(FBar->GetPosition() + 1);
  }
  TPdfProgress(const TPdfProgress&) = delete;
  TPdfProgress& operator=(const TPdfProgress&) = delete;

private:
  IMavaProgressBar* FBar;
};

}  // namespace

bool TMavaHTMLViewer::ExportPDF(std::uint16_t Options, TMavaPDFOutStream& Stream) {
  TBusyCursor hourglass;
  const std::int32_t count = PageCount();
  if (count <= 0) return false;
  TPdfExportSettings settings;
  const double dpiX = DpiX > 0 ? DpiX : 300, dpiY = DpiY > 0 ? DpiY : 300;
  if (PhysicalWidth > 0 && PhysicalHeight > 0) {
    settings.PageWidth = RoundPoints(PhysicalWidth / dpiX * 72);
    settings.PageHeight = RoundPoints(PhysicalHeight / dpiY * 72);
  }
  settings.JpegQuality = PdfJpegQuality(Options);
  settings.Creator = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
  if (settings.Creator.empty()) settings.Creator = "Orlavo";
  TPdfProgress progress(ProgressBar, count);
  PdfExportPages(
      count, [this](std::int32_t Index) { return GetPage(Index); }, settings,
      [&](std::int32_t Index) {
        progress.Step();
        if (ProgressBar && (Index + 1) % 20 == 0)
          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      },
      Stream);
  return true;
}

bool TMavaHTMLViewer::SaveAsPDF(std::uint16_t Options, const std::string& FileName, bool OpenAfterSave) {
  TBusyCursor hourglass;
  if (PageCount() <= 0) return false;
  std::string reason;
  // Writing atomically replaces the file by a new one, which would also get
  // past a write-protected file: such a file is refused first.
  if (QFileInfo::exists(QString::fromStdString(FileName)) && !FileIsWritable(FileName, reason)) {
    ShowSaveFailure(FileName, reason);
    return false;
  }
  std::string failure;
  const bool saved = SaveFileAtomically(
      FileName,
      [&](QIODevice& File) {
        try {
          TDeviceOutStream out(File);
          if (!ExportPDF(Options, out)) return false;
          // The last bytes wait in the file's buffer: a disk that fills up
          // now is told with the system's reason, which Qt's text for a
          // failed flush lacks.
          if (auto* file = dynamic_cast<QFileDevice*>(&File)) {
            errno = 0;
            if (!file->flush()) {
              failure = errno != 0 ? std::strerror(errno) : file->errorString().toStdString();
              return false;
            }
          }
          return true;
        } catch (const std::exception& e) {
          failure = e.what();
          return false;
        }
      },
      reason);
  if (!saved) {
    ShowSaveFailure(FileName, failure.empty() ? reason : failure);
    return false;
  }
  if (OpenAfterSave && QFileInfo::exists(QString::fromStdString(FileName))) OpenDocument(FileName);
  return true;
}

bool TMavaHTMLViewer::SaveAs(std::string& Name, std::uint16_t Options, bool OpenAfterSave) {
  Name.clear();
  // The output name with ".pdf" for ".html".
  auto pdfName = [this] {
    std::string name = GetFileName();
    return name.substr(0, name.size() - 5) + ".pdf";
  };
  const std::string proposed = pdfName();
  TFileDialogRequest request;
  const std::size_t slash = proposed.find_last_of('/');
  if (slash != std::string::npos) request.InitialFolder = proposed.substr(0, slash);
  request.FileName = slash == std::string::npos ? proposed : proposed.substr(slash + 1);
  request.Filter = Translate("Pdf files (*.pdf)") + "|*.pdf|";
  request.DefaultSuffix = "pdf";
  request.OverwritePrompt = true;
  const TFileDialogResult chosen = FileDialogService().SaveFile(request);
  if (!chosen.Accepted || chosen.FileName.empty()) return false;
  // The chosen file names the output from now on, whatever its extension.
  SetFileName(chosen.FileName);
  Name = pdfName();
  return SaveAsPDF(Options, Name, OpenAfterSave);
}
