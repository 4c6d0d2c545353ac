// A test program, not a command of the product: opens the main window and
// hands a sample report holding every element the page engine draws
// (headings H1 to H6, inline markup, fonts, ordered lists of every label
// kind, bullets, a nested list, a table over several pages, pictures, a
// missing picture, a page break) to the command object's ShowReport, as a
// calculation does. It prints what the road gave:
//   report_demo [--quit-after MS] [--pages FOLDER] [--check]
// With --pages the pages go, instead of to the window, into FOLDER as
// page-N.png pictures (and the report as FOLDER/report.html).
// With --check the program reads the report viewer window the main window
// installed as a user would: it reads the first page's pixels back, presses
// Page Down, reads the second page, presses Escape and requires the window
// to have closed; the exit code says whether all of that held (the ctest
// case report_demo_viewer runs it under xvfb-run). Its preferences go into
// a temporary folder.
// Run it on an X server (xvfb-run for tests).
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/gui/MavaMainForm.h"
#include "drawing/MavaMetafile.h"
#include "foundation/MavaStartUp.h"
#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"
#include "reports/MavaGraph.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportViewerWindow.h"
#include "reports/MavaReportWriter.h"
#include "reports/MavaShownReport.h"
#include "reports/gui/MavaReportViewer.h"
#include "viewports/gui/MavaOpenGLSetup.h"

// Mesa's and fontconfig's own allocations live until the process ends.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libGLX_mesa.so\nleak:libgallium\nleak:swrast_dri.so\nleak:libLLVM\n";
}

namespace {

// A graph as a calculation puts it into its report: a filled area under a
// curve, in the vector picture the page engine draws.
std::unique_ptr<TReportGraphic> DemoGraph() {
  TMavaGraph graph;
  graph.SetSize(GraphExportWidth(), GraphExportHeight());
  graph.Options.Title = "Righting lever GZ";
  graph.XAxis(0)->Caption = "Heel angle (&deg;)";
  graph.YAxis(0)->Caption = "GZ (m)";
  TMavaGraphSeries* area = TMavaGraphSeries::Create(graph);
  area->Kind = SkFilled;
  area->SetColor(MakeColor(160, 200, 255));
  TMavaGraphSeries* curve = TMavaGraphSeries::Create(graph);
  curve->Name = "GZ";
  curve->ShowName = true;
  area->AddPoint(0, 0);
  for (int angle = 0; angle <= 80; angle += 5) {
    const double gz = 1.2 * std::sin(angle * 3.14159265358979 / 90) * std::exp(-angle / 60.0);
    curve->AddPoint(angle, gz);
    if (angle <= 30) area->AddPoint(angle, gz);
  }
  area->AddPoint(30, 0);
  auto graphic = std::make_unique<TMetafileGraphic>();
  graphic->Metafile.Assign(graph.GetMetafile().get());
  return graphic;
}

// Dark pixels of Image on every second row and column.
int DarkPixels(const QImage& Image) {
  int dark = 0;
  for (int y = 0; y < Image.height(); y += 2)
    for (int x = 0; x < Image.width(); x += 2) dark += qGray(Image.pixel(x, y)) < 100;
  return dark;
}

// What --check found in the viewer window.
struct TViewerCheck {
  bool Seen = false;
  int Pages = 0;
  int FirstDark = 0, SecondDark = 0;
  int PageAfterKey = -1;
  QString LabelBefore, LabelAfter;
  bool PixelsChanged = false;
  bool OpenAfterEscape = true;
};

// Reads the modal viewer window once it is shown (polled from its own event
// loop), with key events as the keyboard sends them.
void CheckViewerWhenShown(QObject* Context, TViewerCheck& Check) {
  auto* timer = new QTimer(Context);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, Context, [timer, &Check] {
    auto* viewer = dynamic_cast<TMavaReportViewer*>(QApplication::activeModalWidget());
    if (!viewer || !viewer->isVisible() || viewer->PaintBox()->width() < 100) return;
    timer->stop();
    timer->deleteLater();
    Check.Seen = true;
    Check.Pages = viewer->PageCount();
    QApplication::processEvents();
    const QImage first = viewer->PaintBox()->grab().toImage();
    Check.FirstDark = DarkPixels(first);
    Check.LabelBefore = viewer->PageSub()->text();
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(viewer->PaintBox(), &pageDown);
    QApplication::processEvents();
    Check.PageAfterKey = viewer->Page();
    Check.LabelAfter = viewer->PageSub()->text();
    const QImage second = viewer->PaintBox()->grab().toImage();
    Check.SecondDark = DarkPixels(second);
    Check.PixelsChanged = first.size() == second.size() && first != second;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(viewer->PaintBox(), &escape);
    QApplication::processEvents();
    Check.OpenAfterEscape = viewer->isVisible();
  });
  timer->start();
}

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
  HTMLImageCentered(DemoGraph(), "GZ curve", &Lines, Pictures, GraphWidth(), GraphHeight());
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
  bool check = false;
  for (int i = 1; i < argc; ++i) check = check || std::strcmp(argv[i], "--check") == 0;
  std::unique_ptr<QTemporaryDir> home;
  if (check) {
    home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", home->filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", home->filePath("data").toLocal8Bit());
  }
  SetupOpenGLDefaults();
  // The application object lives until the process ends, as in the test
  // programs: the plugins and drivers it loaded stay loaded, so the leak
  // checker can name the libraries their own allocations belong to.
  static QApplication* application = new QApplication(argc, argv);
  QApplication& app = *application;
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
  TViewerCheck viewerCheck;
  if (check) CheckViewerWhenShown(&form, viewerCheck);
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
      if (check) {
        const TViewerCheck& c = viewerCheck;
        std::printf("viewer: %s, pages %d, dark pixels %d then %d, page label \"%s\" then \"%s\", %s\n",
                    c.Seen ? "shown" : "not shown", c.Pages, c.FirstDark, c.SecondDark,
                    c.LabelBefore.toUtf8().constData(), c.LabelAfter.toUtf8().constData(),
                    c.OpenAfterEscape ? "still open after Escape" : "closed by Escape");
        const bool ok = c.Seen && shown->Shown && c.Pages >= 2 && c.Pages == shown->PageCount && c.FirstDark > 200 &&
                        c.SecondDark > 200 && c.PageAfterKey == 1 && c.LabelBefore != c.LabelAfter &&
                        c.PixelsChanged && !c.OpenAfterEscape && !QApplication::activeModalWidget();
        if (!ok) std::printf("check failed\n");
        result = ok ? 0 : 1;
      }
    }
    std::fflush(stdout);
    form.Model().SetFileChanged(false);
    QApplication::closeAllWindows();
  });
  app.exec();
  return result;
}
