// A report of 100 pages (a table on every page, 20 pictures) saved as HTML,
// then in the same run (a) laid out by the page engine and converted to PDF
// page by page, and (b) the same HTML converted by LibreOffice
// ("soffice --headless --convert-to pdf", Debian libreoffice-writer-nogui).
// Goal: (a) at most a tenth of (b). Without LibreOffice (b) says so and is
// skipped; run both with --benchmark_filter=ReportPdf, (a) first, for the
// ratio.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

#include "BenchGuiApplication.h"
#include "pdf/MavaPDFHelpers.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"

namespace {

QImage PdfBenchPicture(int Index) {
  QImage image(600, 400, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb((x + Index * 13) % 256, (y * 2 + Index * 7) % 256, (x + y) % 256));
  return image;
}

// Per page a heading and a table of 50 rows by 6 numbers; a picture on
// every fifth page.
struct TPdfBenchReport {
  std::vector<std::string> Lines;
  TReportPictures Pictures;
  TPdfBenchReport() {
    TReportLines lines;
    for (int page = 1; page <= 100; ++page) {
      lines.Add(HTMLHeader("Loading condition " + std::to_string(page), 2));
      TReportRows head, body, foot;
      AddReportLine(AddTableRow({"Item", "Weight", "LCG", "TCG", "VCG", "FSM"}, {}, {}), head);
      for (int r = 0; r < 50; ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < 6; ++c) {
          char buffer[32];
          std::snprintf(buffer, sizeof buffer, "%.3f", page * 0.5 + r * 1.25 + c * 0.125);
          cells.push_back(buffer);
        }
        AddReportLine(AddTableRow(cells, {}, {}), body);
      }
      AddTable(lines, "100%", head, body, foot, "Weights", "");
      if (page % 5 == 0)
        HTMLImage(std::make_unique<TPNGGraphic>(PdfBenchPicture(page / 5)), "Picture", &lines, Pictures, 300, 200,
                  false, "");
      lines.Add("<p style=\"page-break-after: always\"></p>");
    }
    TMavaHTMLStyleSheet sheet("Default");
    HTMLDocument(&sheet, lines);
    Lines.assign(lines.begin(), lines.end());
  }
};

// Laid out, saved as HTML, and the PDF of the page engine; the HTML file
// stays for LibreOffice.
struct TPdfBenchRun {
  QTemporaryDir Dir;
  std::string Html;
  double OursSeconds = 0;
  std::int32_t Pages = 0;
  std::size_t PdfBytes = 0;
};

TPdfBenchRun& PdfBenchRun() {
  static TPdfBenchRun run = [] {
    TPdfBenchRun r;
    EnsureBenchGuiApplication();
    TPdfBenchReport report;
    auto viewer = TMavaHTMLViewer::Create();
    viewer->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
    viewer->LoadReport("Loading conditions", "", "", "", report.Lines, &report.Pictures);
    viewer->Render();
    r.Html = r.Dir.filePath("report.html").toStdString();
    viewer->SaveAsHTML(r.Html);
    return r;
  }();
  return run;
}

// (a): layout and conversion, from the parsed report to the PDF bytes.
void BM_ReportPdfOurs(benchmark::State& State) {
  TPdfBenchRun& run = PdfBenchRun();
  for (auto _ : State) {
    TPdfBenchReport report;
    QElapsedTimer clock;
    clock.start();
    auto viewer = TMavaHTMLViewer::Create();
    viewer->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
    viewer->LoadReport("Loading conditions", "", "", "", report.Lines, &report.Pictures);
    viewer->Render();
    std::string bytes;
    TStringOutStream out(bytes);
    viewer->ExportPDF(1, out);  // pictures at high quality
    run.OursSeconds = clock.nsecsElapsed() * 1e-9;
    run.Pages = viewer->PageCount();
    run.PdfBytes = bytes.size();
    State.SetIterationTime(run.OursSeconds);
  }
  State.counters["pages"] = run.Pages;
  State.counters["pdf_kB"] = static_cast<double>(run.PdfBytes) / 1024.0;
}
BENCHMARK(BM_ReportPdfOurs)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// One conversion by LibreOffice: started with an argument vector (no
// shell), on a user profile of its own so the user's is never touched,
// killed after the time-out. True when a PDF came out.
bool PdfBenchSofficeConvert(const QString& Soffice, const QString& ProfileDir, const QString& OutDir,
                            const QString& Html, QString& Error) {
  const QString pdf = QDir(OutDir).filePath(QFileInfo(Html).completeBaseName() + ".pdf");
  QFile::remove(pdf);
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(Soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(ProfileDir).toString(), "--headless", "--norestore",
                    "--convert-to", "pdf", "--outdir", OutDir, Html});
  if (!p.waitForStarted(30000)) {
    Error = "soffice did not start: " + p.errorString();
    return false;
  }
  constexpr int TimeoutMs = 300000;
  if (!p.waitForFinished(TimeoutMs)) {
    p.kill();
    p.waitForFinished(10000);
    Error = QString("soffice did not finish within %1 s").arg(TimeoutMs / 1000);
    return false;
  }
  const QByteArray log = p.readAll().trimmed();
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    Error = QString("soffice ended with code %1: ").arg(p.exitCode()) + QString::fromLocal8Bit(log);
    return false;
  }
  QFile file(pdf);
  if (!file.open(QIODevice::ReadOnly) || !file.read(5).startsWith("%PDF-")) {
    Error = "soffice wrote no PDF: " + QString::fromLocal8Bit(log);
    return false;
  }
  return true;
}

// (b): LibreOffice on the saved HTML of the same report. The first start
// builds the fresh profile (reported as first_start_s); the timed run is
// the second one on that profile, which is the faster and so the stricter
// yardstick for (a).
void BM_ReportPdfLibreOffice(benchmark::State& State) {
  TPdfBenchRun& run = PdfBenchRun();
  const QString soffice = QStandardPaths::findExecutable("soffice");
  if (soffice.isEmpty()) {
    State.SkipWithError("LibreOffice (soffice, Debian libreoffice-writer-nogui) is not installed: (b) skipped");
    return;
  }
  QTemporaryDir profile;
  const QString outDir = run.Dir.filePath("libreoffice");
  QDir().mkpath(outDir);
  const QString html = QString::fromStdString(run.Html);
  QString error;
  QElapsedTimer first;
  first.start();
  if (!profile.isValid() || !PdfBenchSofficeConvert(soffice, profile.path(), outDir, html, error)) {
    State.SkipWithError(("LibreOffice: " + error).toStdString().c_str());
    return;
  }
  const double firstSeconds = first.nsecsElapsed() * 1e-9;
  for (auto _ : State) {
    QElapsedTimer clock;
    clock.start();
    if (!PdfBenchSofficeConvert(soffice, profile.path(), outDir, html, error)) {
      State.SkipWithError(("LibreOffice: " + error).toStdString().c_str());
      break;
    }
    const double seconds = clock.nsecsElapsed() * 1e-9;
    State.SetIterationTime(seconds);
    State.counters["first_start_s"] = firstSeconds;
    State.counters["pdf_kB"] =
        static_cast<double>(QFileInfo(QDir(outDir).filePath("report.pdf")).size()) / 1024.0;
    if (run.OursSeconds > 0) State.counters["ours_over_libreoffice"] = run.OursSeconds / seconds;
  }
}
BENCHMARK(BM_ReportPdfLibreOffice)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
