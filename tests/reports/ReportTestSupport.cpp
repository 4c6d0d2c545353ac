/*
 * Supplies the report tests with sample pictures, a sample report, temporary files and runs of
 * outside HTML checkers. A test typically has a report built here, stores its text with
 * WriteTempFile and passes the returned path to a checker. Both checkers go through Run, which
 * tells a tool that could not be started from one that ran and reported errors.
 */
#include "ReportTestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "reports/MavaReportWriter.h"
#include "support/OffscreenGuiApplication.h"

namespace {

// Exists for the effect of its initializer, which runs during static initialization; nothing reads
// the value.
[[maybe_unused]] const bool Registered = UseOffscreenGuiApplication();

QTemporaryDir& TempDir() {
  // Created on first use and shared by all later calls; the folder and its files are removed when
  // the program ends.
  static QTemporaryDir dir;
  return dir;
}

reporttest::TToolResult Run(const QString& Program, const QStringList& Arguments) {
  reporttest::TToolResult r;
  QProcess p;
  // Error output is merged in, so complaints a tool prints there also reach Output.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(Program, Arguments);
  // A tool that does not start leaves the defaults: Available false and ExitCode -1.
  if (!p.waitForStarted(10000)) return r;
  p.waitForFinished(60000);
  r.Available = true;
  // A crashed process has no meaningful exit code, so it is reported as -1 too.
  r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Output = p.readAll().toStdString();
  return r;
}

}  // namespace

namespace reporttest {

// Blocks are 2 pixels wide and 3 high: (0,0) sums to 0 and is blue, (2,0) to 1 and is red, (2,3)
// to 2 and is blue again.
QImage Checker(int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB32);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      image.setPixel(x, y, (x / 2 + y / 3) % 2 ? qRgb(200, 30, 40) : qRgb(20, 90, 210));
  return image;
}

std::unique_ptr<TMetafileGraphic> SampleMetafile() {
  auto graphic = std::make_unique<TMetafileGraphic>();
  graphic->Metafile.SetWidth(120);
  graphic->Metafile.SetHeight(80);
  {
    // The block destroys the painter first and then the canvas it draws on, as QPainter requires,
    // before the graphic is handed out.
    TMetafileCanvas canvas(graphic->Metafile);
    QPainter p(&canvas);
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(5, 5, 110, 70);
    p.setBrush(Qt::blue);
    p.drawRect(20, 10, 30, 40);
  }
  return graphic;
}

TToolResult Html5libStrict(const std::string& FileName) {
  static const char* const kScript =
      "import sys, html5lib\n"
      "p = html5lib.HTMLParser(strict=True)\n"
      "try:\n"
      "    p.parse(open(sys.argv[1], 'rb').read(), transport_encoding='utf-8')\n"
      "except Exception as e:\n"
      "    print('parse error:', e, p.errors); sys.exit(1)\n"
      "print('ok')\n";
  // Debian's interpreter first: that is where the Debian package installs.
  for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
    // An interpreter counts only if it can import html5lib; otherwise the next one is tried, and
    // if none can, the result says not available.
    TToolResult probe = Run(python, {"-c", "import html5lib"});
    if (probe.Available && probe.ExitCode == 0) return Run(python, {"-c", kScript, QString::fromStdString(FileName)});
  }
  return {};
}

TToolResult TidyErrors(const std::string& FileName) {
  return Run("tidy", {"-q", "-e", QString::fromStdString(FileName)});
}

// Gives an empty path on failure. A second call with the same name replaces the earlier file.
std::string WriteTempFile(const std::string& Name, const std::string& Text) {
  const QString path = TempDir().filePath(QString::fromStdString(Name));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(Text.data(), static_cast<qint64>(Text.size()));
  return path.toStdString();
}

// An unreadable file and an empty one both give an empty string.
std::string ReadFile(const std::string& FileName) {
  QFile f(QString::fromStdString(FileName));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

}  // namespace reporttest

namespace reporttest {

void WriteSampleReport(TReportLines& Lines, TReportPictures& Pictures, const std::string& ShipName,
                       const std::string& TankName) {
  Lines.Add(HTMLHeader("Hydrostatics of " + HTMLText(ShipName), 1));
  Lines.Add(HTMLBold("bold") + HTMLItalic("italic") + HTMLUnderline("under") + HTMLStrike("strike") + "H" +
            HTMLSubscript("2") + "O m" + HTMLSuperscript("3") + HTMLLineBreaks(1));
  Lines.Add("<ul>" + HTMLListItem(HTMLText(TankName)) + "</ul>");
  Lines.Add(HTMLFont("-2", -1, "small print") + HTMLFont("", 0x0000FF, "Does not comply"));
  // Rows are collected in three separate lists and reach Lines only through AddTable.
  TReportRows head, body, foot;
  AddReportLine(AddTableRowWithClass({"Tank", "Volume"}, {}, {"left", "right"}, "OV_Table_Header"), head);
  AddReportLine(AddTableRow({HTMLText(TankName), "12.5"}, {}, {"left", "right"}), body);
  AddReportLine(AddTableRow({"Fore peak", ""}, {}, {"left", "right"}), body);
  AddReportLine(AddTableRowWithClass({"Total", "12.5"}, {}, {"left", "right"}, "OV_Table_Footer_Row"), foot);
  AddTable(Lines, "100%", head, body, foot, HTMLText(TankName) + " volumes", "");
  HTMLImage(std::make_unique<TBitmapGraphic>(Checker(12, 9).convertToFormat(QImage::Format_BGR888)), "Bitmap", &Lines,
            Pictures, 0, 0, false, "");
  Lines.Add(HTMLPageBreak());
  HTMLImageCentered(SampleMetafile(), ShipName, &Lines, Pictures, 300, 200);
  HTMLImageAligned(std::make_unique<TPNGGraphic>(Checker(10, 7)), "Curve", &Lines, Pictures, -50, 0, "left");
}

}  // namespace reporttest
