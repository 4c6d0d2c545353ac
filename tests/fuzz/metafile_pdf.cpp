// The conversion of metafiles to PDF: any bytes are read as a metafile; a
// picture that is accepted is converted onto a PDF page, written back, read
// again and converted again. Both conversions must give the same page, its
// graphics and text states must pair up, and the PDF file must hold its
// cross-reference table where the trailer says.
#include <cstdlib>
#include <span>
#include <string>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "FuzzTarget.h"
#include "drawing/MavaMetafile.h"
#include "drawing/MavaMetafileRecords.h"
#include "pdf/MavaPDFDocument.h"
#include "reports/MavaPDFMetafile.h"

namespace {

QGuiApplication* OwnPdfApplication = nullptr;

void EnsurePdfGuiApplication() {
  if (QGuiApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_metafile_pdf";
  static char* argv[] = {name, nullptr};
  OwnPdfApplication = new QGuiApplication(argc, argv);
  std::atexit([] {
    delete OwnPdfApplication;
    OwnPdfApplication = nullptr;
  });
}

// The page's content stream and the whole file of a one-page document.
struct TPdfOfMetafile {
  std::string Content;
  std::string File;
};

TPdfOfMetafile Convert(const TMetafile& M) {
  TMavaPDFDocument doc(true, 0);
  doc.NewDoc();
  TMavaPDFPage& page = doc.AddPage();
  const double w = M.Width() > 0 ? M.Width() : 1, h = M.Height() > 0 ? M.Height() : 1;
  PdfDrawMetafile(doc.Canvas(), M, std::min(595 / w, 842 / h), 842 / h);
  TPdfOfMetafile out;
  page.Contents()->Writer().Flush();
  out.Content = page.Contents()->Content().AsString();
  TStringOutStream stream(out.File);
  doc.SaveToStream(stream, 1);
  return out;
}

// Empty when the operators pair up: q with Q, BT with ET, no text object
// inside another.
std::string PairingFault(const std::string& Content) {
  int states = 0;
  bool inText = false;
  std::size_t start = 0;
  while (start < Content.size()) {
    std::size_t end = Content.find('\n', start);
    if (end == std::string::npos) end = Content.size();
    const std::string line = Content.substr(start, end - start);
    start = end + 1;
    const std::size_t space = line.find_last_of(' ');
    const std::string op = space == std::string::npos ? line : line.substr(space + 1);
    if (op == "q") ++states;
    if (op == "Q" && --states < 0) return "Q without q";
    if (op == "BT") {
      if (inText) return "BT inside a text object";
      inText = true;
    }
    if (op == "ET") {
      if (!inText) return "ET without BT";
      inText = false;
    }
  }
  if (states != 0) return "q without Q";
  if (inText) return "BT without ET";
  return {};
}

std::string FileFault(const std::string& File) {
  if (File.rfind("%PDF-1.4\n", 0) != 0) return "no PDF header";
  const std::size_t at = File.rfind("startxref\n");
  if (at == std::string::npos || File.size() < 6 || File.compare(File.size() - 6, 6, "%%EOF\n") != 0)
    return "no trailer";
  const long offset = std::strtol(File.c_str() + at + 10, nullptr, 10);
  if (offset <= 0 || static_cast<std::size_t>(offset) >= File.size() || File.compare(offset, 4, "xref") != 0)
    return "the cross-reference table is not where the trailer says";
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  EnsurePdfGuiApplication();
  TMetafile first;
  try {
    first.LoadFromStream(std::span<const std::uint8_t>(Data, Size));
  } catch (const EInvalidImage&) {
    return 0;
  }
  const TPdfOfMetafile once = Convert(first);
  std::string fault = PairingFault(once.Content);
  FUZZ_CHECK(fault.empty(), fault.c_str());
  fault = FileFault(once.File);
  FUZZ_CHECK(fault.empty(), fault.c_str());
  std::vector<std::uint8_t> bytes;
  first.SaveToStream(bytes);
  TMetafile second;
  second.LoadFromStream(bytes);
  if (first.Enhanced()) FUZZ_CHECK(Convert(second).Content == once.Content, "the written picture converts otherwise");
  QCoreApplication::processEvents();
  return 0;
}

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

std::vector<std::string> FuzzSeeds() {
  EnsurePdfGuiApplication();
  // A page as the report engine draws one: lines, a dashed pen, shapes,
  // text in two alignments with a clip, a picture with transparent pixels
  // and a heading marker.
  TMetafile m;
  m.SetWidth(120);
  m.SetHeight(90);
  {
    TMetafileCanvas canvas(m, nullptr, "Orlavo", "seed");
    QPainter p(&canvas);
    p.setPen(QPen(QColor(0, 0, 160), 1, Qt::DashLine));
    p.drawLine(2, 2, 110, 10);
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(250, 200, 0));
    const QPoint triangle[] = {{40, 20}, {60, 20}, {50, 40}};
    p.drawPolygon(triangle, 3);
    p.drawRoundedRect(QRect(2, 14, 20, 10), 3, 3);
    p.drawEllipse(QRect(64, 14, 14, 10));
    QFont f("Liberation Sans");
    f.setPixelSize(9);
    f.setUnderline(true);
    p.setFont(f);
    canvas.MoveTo(2, 50);
    const std::uint8_t marker[] = {0, 1, 'R', 'e', 's', 'u', 'l', 't', 's'};
    canvas.AddComment(marker);
    p.drawText(QRect(2, 40, 100, 12), Qt::AlignRight, "GZ 0.5");
    p.setClipRect(QRect(0, 55, 60, 10));
    p.drawText(QPointF(2, 62), "clipped text");
    p.setClipping(false);
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(200, 0, 0, 255));
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    p.drawImage(QRect(80, 60, 12, 8), image);
  }
  std::vector<std::string> seeds;
  for (bool enhanced : {true, false}) {
    TMetafile copy;
    copy.Assign(&m);
    copy.SetEnhanced(enhanced);
    std::vector<std::uint8_t> bytes;
    copy.SaveToStream(bytes);
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
  return seeds;
}
