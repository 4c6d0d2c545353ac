// A test program, not a command of the product: opens the main window and
// hands a sample report holding every element the page engine draws
// (headings H1 to H6, inline markup, fonts, ordered lists of every label
// kind, bullets, a nested list, a table over several pages, pictures, a
// missing picture, a page break) to the command object's ShowReport, as a
// calculation does. It prints what the road gave:
//   report_demo [--quit-after MS] [--pages FOLDER]
// With --pages the pages go, instead of to the window, into FOLDER as
// page-N.png pictures (and the report as FOLDER/report.html).
// Run it on an X server (xvfb-run for tests); without a report-viewer window
// installed by the application the report is laid out and released unshown.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/gui/MavaMainForm.h"
#include "drawing/MavaMetafile.h"
#include "foundation/MavaStartUp.h"
#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportViewerWindow.h"
#include "reports/MavaReportWriter.h"
#include "reports/MavaShownReport.h"
#include "viewports/gui/MavaOpenGLSetup.h"

namespace {

std::unique_ptr<TReportGraphic> DemoPicture(int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(image.rect(), QColor(230, 240, 250));
  p.setPen(QPen(QColor(20, 60, 160), 4));
  p.drawLine(0, Height, Width, 0);
  p.drawRect(image.rect().adjusted(2, 2, -3, -3));
  p.end();
  return std::make_unique<TPNGGraphic>(image);
}

std::unique_ptr<TReportGraphic> DemoMetafile() {
  auto graphic = std::make_unique<TMetafileGraphic>();
  graphic->Metafile.SetWidth(650);
  graphic->Metafile.SetHeight(300);
  {
    TMetafileCanvas canvas(graphic->Metafile);
    QPainter p(&canvas);
    p.setPen(QPen(Qt::red, 3));
    for (int i = 0; i < 12; ++i) p.drawLine(i * 50, 280 - i * 20, i * 50 + 50, 260 - i * 20);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(0, 0, 649, 299);
  }
  return graphic;
}

void SampleReport(TReportLines& Lines, TReportPictures& Pictures) {
  Lines.Add(HTMLHeader("Sample report", 1));
  Lines.Add(HTMLBold("bold") + " " + HTMLItalic("italic") + " " + HTMLUnderline("underlined") + " " +
            HTMLStrike("struck") + " H" + HTMLSubscript("2") + "O, m" + HTMLSuperscript("3") + HTMLLineBreaks(1));
  Lines.Add(HTMLFont("-1", -1, "small print ") + HTMLFont("+1", 0x0000FF, "red and larger"));
  for (int level = 2; level <= 6; ++level) Lines.Add(HTMLHeader("Heading of level " + std::to_string(level), level));
  Lines.Add(HTMLHeader("Lists", 2));
  Lines.Add("<ol><li>first</li><li>second</li></ol>");
  Lines.Add("<ol start=\"3\" type=\"i\"><li>three</li><li>four</li><li>five</li></ol>");
  Lines.Add("<ol type=\"A\" start=\"26\"><li>Z</li><li>AA</li></ol>");
  Lines.Add("<ul><li>disc</li><ul type=\"square\"><li>nested square</li></ul><li>disc again</li></ul>");
  Lines.Add("<ul type=\"circle\"><li>circle</li><li style=\"list-style-type: none\">no bullet</li></ul>");
  Lines.Add(HTMLHeader("Pictures", 2));
  HTMLImageCentered(DemoPicture(650, 300), "Lines plan", &Lines, Pictures, 325, 150);
  HTMLImage(DemoMetafile(), "Righting levers", &Lines, Pictures, 0, 0, false, "");
  // An image tag without its picture shows the missing-image box.
  Lines.Add("<img src=\"images/Not%20there.png\" width=\"200\" height=\"100\" alt=\"missing\">");
  Lines.Add(HTMLPageBreak());
  Lines.Add(HTMLHeader("Hydrostatics", 1));
  TReportRows head, body, foot;
  AddReportLine(AddTableRowWithClass({"Draft", "Displacement", "LCB"}, {}, {"left", "right", "right"},
                                     "OV_Table_Header"),
                head);
  for (int i = 1; i <= 160; ++i)
    AddReportLine(AddTableRow({std::to_string(i * 0.05).substr(0, 4), std::to_string(i * 12.5),
                               std::to_string(20.0 - i * 0.01).substr(0, 5)},
                              {}, {"left", "right", "right"}),
                  body);
  AddReportLine(AddTableRowWithClass({"End", "", ""}, {}, {"left", "right", "right"}, "OV_Table_Footer_Row"), foot);
  AddTable(Lines, "100%", head, body, foot, "Hydrostatics", "");
}

// Writes the pages as pictures instead of showing them.
class TPagePictures final : public IMavaReportViewerWindow {
public:
  explicit TPagePictures(QString AFolder) : Folder(std::move(AFolder)) {}
  bool ShowReport(const TMavaHTMLBookmark*, TMavaHTMLViewer& Viewer, TReportViewerWindowData&,
                  std::uint16_t&) override {
    QDir().mkpath(Folder);
    for (int i = 0; i < Viewer.PageCount(); ++i) {
      auto page = Viewer.GetPage(i);
      if (!page) continue;
      QImage image(page->Width() / 3, page->Height() / 3, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      page->Draw(p, QRectF(0, 0, image.width(), image.height()));
      p.end();
      image.save(Folder + QString("/page-%1.png").arg(i + 1));
    }
    Viewer.SaveAsHTML((Folder + "/report.html").toStdString());
    return true;
  }

private:
  QString Folder;
};

}  // namespace

int main(int argc, char* argv[]) {
  int quitAfter = -1;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--quit-after") == 0) quitAfter = std::atoi(argv[i + 1]);
  QString pages;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--pages") == 0) pages = QString::fromLocal8Bit(argv[i + 1]);
  SetupOpenGLDefaults();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Orlavo");
  RunStartUpDuties(QLocale::c());
  if (!pages.isEmpty())
    SetReportViewerFactory([pages] { return std::make_unique<TPagePictures>(pages); });
  TMainFormOptions options;
  options.ReadPreferences = false;
  TMainForm form(options);
  form.resize(1280, 800);
  form.show();
  if (quitAfter >= 0) QTimer::singleShot(quitAfter, &app, [] { QApplication::closeAllWindows(); });
  int result = 1;
  QTimer::singleShot(0, &form, [&] {
    TReportLines lines;
    TReportPictures pictures;
    SampleReport(lines, pictures);
    form.Model().Edit->ShowReport(lines, "Sample report", pictures);
    const auto& shown = form.Model().Edit->LastReport;
    if (shown) {
      std::printf("pages: %d, pictures taken: %d, shown: %s\n", shown->PageCount, shown->PicturesTaken,
                  shown->Shown ? "yes" : "no");
      result = shown->PageCount > 0 ? 0 : 1;
    }
    std::fflush(stdout);
    form.Model().SetFileChanged(false);
    QApplication::closeAllWindows();
  });
  app.exec();
  return result;
}
