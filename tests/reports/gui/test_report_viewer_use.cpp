// The report window as a reader uses it on a long report, an empty one and
// one with hostile heading texts: paging and going to a page or bookmark,
// zooming in past what is kept, and saving where nothing can be written.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportWriter.h"
#include "reports/gui/MavaReportViewer.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/WidgetTestApplication.h"

namespace {

const testing::Environment* const RvuApp =
    testing::AddGlobalTestEnvironment(new TWidgetTestApplication("test_reports_gui"));

// A laid-out report of Pages pages, each starting with a heading of Name.
std::unique_ptr<TMavaHTMLViewer> RvuReport(int Pages, const std::string& Name = "Tank") {
  auto v = TMavaHTMLViewer::Create();
  std::string text = "<html><body>";
  for (int i = 1; i <= Pages; ++i) {
    // The break as the report writer puts it, before the chapter's heading.
    if (i > 1) text += HTMLPageBreak();
    text += "<h1>" + HTMLText(Name) + " " + std::to_string(i) + "</h1><p>Sounding " + std::to_string(i) + "</p>";
  }
  text += "</body></html>";
  std::vector<std::string> lines;
  if (Pages > 0) lines.push_back(text);
  v->LoadReport("Use", "", "", "", lines);
  v->Render();
  return v;
}

struct TRvuWindow {
  std::unique_ptr<TMavaHTMLViewer> Report;
  TMavaReportViewer Window;
  explicit TRvuWindow(std::unique_ptr<TMavaHTMLViewer> R) : Report(std::move(R)) {
    Window.resize(900, 1000);
    Window.show();
    TReportViewerWindowData settings;
    settings.Value7 = 1;  // bookmarks shown
    Window.Fill(&Report->Bookmarks, *Report, settings, 0);
    QApplication::processEvents();
  }
};

void RvuKey(QWidget* Target, int Key) {
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
  QApplication::sendEvent(Target, &press);
}

void RvuWheel(QWidget* Target, int Delta, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  const QPointF at(Target->width() / 2.0, Target->height() / 2.0);
  QWheelEvent event(at, Target->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton, Modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(Target, &event);
}

}  // namespace

// Hundreds of pages: the ends, the page menu, a bookmark far in, and the
// tree following the pages.
TEST(ReportViewerUse, LongReportPagesMenuAndBookmarks) {
  TRvuWindow w(RvuReport(300));
  ASSERT_EQ(w.Window.PageCount(), 300);
  QWidget* area = w.Window.PaintBox();
  RvuKey(area, Qt::Key_End);
  EXPECT_EQ(w.Window.Page(), 299);
  EXPECT_EQ(w.Window.PageSub()->text(), "Page: 300/300");
  EXPECT_FALSE(w.Window.Action("NextPage")->isEnabled());
  RvuKey(area, Qt::Key_PageDown);  // nothing past the end
  EXPECT_EQ(w.Window.Page(), 299);
  RvuKey(area, Qt::Key_PageUp);
  EXPECT_EQ(w.Window.Page(), 298);
  // 300 pages: a step of 25, items 25 to 300.
  const QList<QAction*> items = w.Window.PageSelectMenu()->actions();
  ASSERT_EQ(items.size(), 12);
  EXPECT_EQ(items.front()->text(), "Page 25");
  EXPECT_EQ(items.back()->text(), "Page 300");
  items[9]->trigger();
  EXPECT_EQ(w.Window.Page(), 249);
  // The tree: one node a page, the node of the page selected.
  QTreeWidget* tree = w.Window.BookMarkTree();
  ASSERT_FALSE(tree->isHidden());
  ASSERT_EQ(tree->topLevelItemCount(), 300);
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(249));
  tree->setCurrentItem(tree->topLevelItem(41));
  EXPECT_EQ(w.Window.Page(), 41);
  EXPECT_EQ(w.Window.PageSub()->text(), "Page: 42/300");
  RvuKey(area, Qt::Key_Home);
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
  EXPECT_FALSE(w.Window.Action("FirstPage")->isEnabled());
}

// An empty report: nothing to page, zoom, save or print; keys and the
// wheel change nothing and painting shows the bare area.
TEST(ReportViewerUse, EmptyReportOffersNothingToPage) {
  TRvuWindow w(RvuReport(0));
  ASSERT_EQ(w.Window.PageCount(), 0);
  EXPECT_EQ(w.Window.Page(), -1);
  EXPECT_EQ(w.Window.PageSub()->text(), "");
  for (const char* name : {"FirstPage", "PreviousPage", "NextPage", "LastPage", "ZoomIn", "ZoomOut", "ZoomActual",
                           "ZoomWidth", "ZoomWindow", "SaveDocument", "SaveToPDF", "PrintDocument", "ShowBookmarks"})
    EXPECT_FALSE(w.Window.Action(name)->isEnabled()) << name;
  EXPECT_TRUE(w.Window.BookMarkTree()->isHidden());
  QWidget* area = w.Window.PaintBox();
  for (const int key : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left})
    RvuKey(area, key);
  RvuWheel(area, -120);
  RvuWheel(area, 120, Qt::ControlModifier);
  EXPECT_EQ(w.Window.Page(), -1);
  const QImage shot = area->grab().toImage();
  EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2), w.Window.palette().color(QPalette::Dark).rgb());
}

// Heading texts with markup and other scripts reach the tree as the text
// the user typed.
TEST(ReportViewerUse, HeadingTextsShowAsTyped) {
  for (const std::string name : {"Tank <1> & \"P\"", "Цистерна №3", "燃料油舱", "خزان"}) {
    SCOPED_TRACE(name);
    TRvuWindow w(RvuReport(2, name));
    QTreeWidget* tree = w.Window.BookMarkTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), name + " 2");
  }
}

// At 800 % the page is larger than a kept picture: only what shows is
// drawn, the page's white shows in the area and nothing is kept.
TEST(ReportViewerUse, HighestZoomDrawsWithoutKeepingThePage) {
  TRvuWindow w(RvuReport(2));
  const TMavaZoomLevels& zoom = w.Window.ZoomLevels();
  w.Window.SelectZoomLevel(zoom.Count() - 1);
  ASSERT_DOUBLE_EQ(zoom.Current()->Value, 800);
  const int before = w.Window.PageCache().Count();
  const QImage shot = w.Window.PaintBox()->grab().toImage();
  EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() - 3), qRgb(255, 255, 255));
  EXPECT_EQ(w.Window.PageCache().Count(), before);
  EXPECT_FALSE(w.Window.VertBar()->isHidden());
  EXPECT_FALSE(w.Window.HorBar()->isHidden());
}

// Saving where it cannot be written: one message that names the file and
// says why, and nothing left beside it.
TEST(ReportViewerUse, SaveThatFailsSaysWhy) {
  QTemporaryDir dir;
  QFile plain(dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.html"));
  TRvuWindow w(RvuReport(2));
  for (const QString& target : {dir.filePath("plain/report.html"), dir.filePath("taken.html")}) {
    SCOPED_TRACE(target.toStdString());
    TDialogRecorder dialogs;
    TFileDialogRecorder files;
    files.Accept(target.toStdString());
    w.Window.Action("SaveDocument")->trigger();
    ASSERT_EQ(dialogs.Count(), 1u);
    const std::string first = "Unable to save document to " + target.toStdString() + ".";
    const std::string& text = dialogs.Messages()[0].Text;
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_GT(text.size(), first.size() + 2) << "no reason given: " << text;
    EXPECT_EQ(dialogs.Messages()[0].Kind, mtError);
  }
  EXPECT_FALSE(QDir(dir.path()).exists("images"));
  EXPECT_TRUE(QDir(dir.filePath("taken.html")).isEmpty());
  // The PDF reports its own failure, once.
  TDialogRecorder dialogs;
  TFileDialogRecorder files;
  files.Accept(dir.filePath("plain/report.pdf").toStdString());
  w.Window.Action("SaveToPDF")->trigger();
  EXPECT_EQ(dialogs.Count(), 1u);
  // A disk that fills while the document is written: the system's reason,
  // and no half document.
  {
    TDialogRecorder full;
    files.Accept(dir.filePath("full.html").toStdString());
    TFileSizeLimit limit(64);
    ASSERT_TRUE(limit.Held);
    w.Window.Action("SaveDocument")->trigger();
    EXPECT_EQ(full.Count(), 1u);
    if (full.Count() > 0)
      EXPECT_NE(full.Messages()[0].Text.find(std::strerror(EFBIG)), std::string::npos) << full.Messages()[0].Text;
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("full.html")));
  // And a save that can be written says nothing.
  TDialogRecorder quiet;
  files.Accept(dir.filePath("report.html").toStdString());
  w.Window.Action("SaveDocument")->trigger();
  EXPECT_EQ(quiet.Count(), 0u);
  EXPECT_TRUE(QFile::exists(dir.filePath("report.html")));
}

// Fit width follows the page area: hiding the bookmarks widens the area,
// the level stays fit width and the page fills the new width (less 5).
TEST(ReportViewerUse, FitWidthFollowsTheBookmarkPanel) {
  TRvuWindow w(RvuReport(3));
  ASSERT_FALSE(w.Window.BookMarkTree()->isHidden());
  w.Window.Action("ZoomWidth")->trigger();
  const TMavaZoomLevels& zoom = w.Window.ZoomLevels();
  ASSERT_EQ(zoom.Current()->Kind, zkFitWidth);
  const double pageWidth = w.Report->GetPage(0)->Width();
  auto shownWidth = [&] { return pageWidth * zoom.ZoomFactor(w.Window.ScreenScale()); };
  const int narrow = w.Window.PaintBox()->width();
  EXPECT_NEAR(shownWidth(), narrow - 5, 1.0);
  w.Window.Action("ShowBookmarks")->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(w.Window.BookMarkTree()->isHidden());
  const int wide = w.Window.PaintBox()->width();
  ASSERT_GT(wide, narrow);
  EXPECT_EQ(zoom.Current()->Kind, zkFitWidth);
  EXPECT_TRUE(w.Window.Action("ZoomWidth")->isChecked());
  EXPECT_NEAR(shownWidth(), wide - 5, 1.0);
  // The page is wider than the area's height allows: the bar scrolls it.
  EXPECT_FALSE(w.Window.VertBar()->isHidden());
}
