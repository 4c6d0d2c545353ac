// report_render in.html --png dir [--html dir] [--pdf file]: lays a report out on the
// reference pages and writes each page as a PNG picture (page-0001.png ...)
// and, with --html, saves the report as dir/report.html with its images
// folder, and with --pdf prints the pages to a PDF file.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <string>

#include "reports/MavaHTMLViewer.h"

// Parses the command line, reads the whole input file, and has the viewer parse and then render it
// before any output is made. The PNG, HTML and PDF outputs are each optional and run in that order
// from the same rendered pages; the first failure ends the run. The exit code is 2 for bad usage,
// 1 for a failed read or write, and 0 otherwise.
int main(int argc, char** argv) {
  // Must exist before any text is laid out or painted, as Qt's fonts depend on it. It also takes
  // Qt's own options out of argc and argv before the loop sees them.
  QGuiApplication app(argc, argv);
  std::string input, pngDir, pdfFile, htmlDir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last, with no value after it, fails this test and falls through to the usage
    // message, as does a second input name.
    if (a == "--png" && i + 1 < argc) pngDir = argv[++i];
    else if (a == "--pdf" && i + 1 < argc) pdfFile = argv[++i];
    else if (a == "--html" && i + 1 < argc) htmlDir = argv[++i];
    else if (input.empty() && a.rfind("--", 0) != 0) input = a;
    else {
      std::fprintf(stderr, "usage: report_render in.html --png dir [--html dir] [--pdf file]\n");
      return 2;
    }
  }
  if (input.empty()) {
    std::fprintf(stderr, "usage: report_render in.html --png dir [--html dir] [--pdf file]\n");
    return 2;
  }
  QFile f(QString::fromStdString(input));
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "report_render: cannot read %s\n", input.c_str());
    return 1;
  }
  const QByteArray text = f.readAll();
  auto viewer = TMavaHTMLViewer::Create();
  viewer->ParseDocument(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  viewer->Render();
  std::printf("%d pages\n", viewer->PageCount());
  if (!pngDir.empty()) {
    QDir().mkpath(QString::fromStdString(pngDir));
    for (std::int32_t i = 0; i < viewer->PageCount(); ++i) {
      auto page = viewer->GetPage(i);
      // A null page is skipped but keeps its number, leaving a gap in the file names.
      if (!page) continue;
      QImage image(viewer->PageWidth, viewer->PageHeight, QImage::Format_RGB32);
      // A new QImage holds uninitialised pixels, so the background has to be filled before
      // drawing.
      image.fill(Qt::white);
      QPainter p(&image);
      page->Draw(p, QRectF(0, 0, image.width(), image.height()));
      // Finishes painting before the image is saved, as p itself lives until the end of the pass.
      p.end();
      // Pads to four digits counting from 1: i = 0 gives page-0001.png, i = 11 gives
      // page-0012.png.
      const QString name = QString::fromStdString(pngDir) + QString("/page-%1.png").arg(i + 1, 4, 10, QChar('0'));
      if (!image.save(name)) {
        std::fprintf(stderr, "report_render: cannot write %s\n", name.toLocal8Bit().constData());
        return 1;
      }
    }
  }
  if (!htmlDir.empty()) {
    const std::string name = htmlDir + "/report.html";
    if (!viewer->SaveAsHTML(name)) {
      std::fprintf(stderr, "report_render: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  if (!pdfFile.empty()) {
    QPdfWriter printer(QString::fromStdString(pdfFile));
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));

    // Pages are numbered from 1 here, while GetPage above counts from 0.
    if (!viewer->Print(printer, 1, viewer->PageCount())) {
      std::fprintf(stderr, "report_render: cannot print to %s\n", pdfFile.c_str());
      return 1;
    }
  }
  return 0;
}
