// The report-viewer window and its headless rules: zoom levels, page menu,
// placement, the page picture cache; the window offscreen with real key and
// wheel events, reports laid out by the page engine.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "drawing/MavaMetafile.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportViewerLogic.h"
#include "reports/gui/MavaReportViewer.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetTestApplication.h"

namespace {

const testing::Environment* const ReportViewerApp =
    testing::AddGlobalTestEnvironment(new TWidgetTestApplication("test_reports_gui"));

// A report of Pages pages on the page engine's reference page (A4, 300 dpi),
// each with a heading line and a forced break before the next.
std::unique_ptr<TMavaHTMLViewer> RvReport(int Pages) {
  auto v = TMavaHTMLViewer::Create();
  std::string text = "<html><body>";
  for (int i = 1; i <= Pages; ++i) {
    if (i > 1) text += "<p style=\"page-break-before:always\">";
    else text += "<p>";
    text += "<b>Page " + std::to_string(i) + "</b> Lorem ipsum dolor sit amet.</p>";
  }
  text += "</body></html>";
  std::vector<std::string> lines{text};
  v->LoadReport("Viewer test", "", "", "", lines);
  EXPECT_TRUE(v->Render());
  EXPECT_EQ(v->PageCount(), Pages);
  return v;
}

std::unique_ptr<TMavaHTMLBookmark> RvHeadings(std::initializer_list<int> Pages) {
  auto root = std::make_unique<TMavaHTMLBookmark>();
  int n = 0;
  for (const int page : Pages) {
    auto b = std::make_unique<TMavaHTMLBookmark>();
    b->Caption = "Heading " + std::to_string(++n);
    b->PageNumber = page;
    root->AddChild(std::move(b));
  }
  return root;
}

// A shown window with a report; the page area sized so that the A4 page at
// fit page is exactly what the tests expect.
struct TRvWindow {
  std::unique_ptr<TMavaHTMLViewer> Report;
  std::unique_ptr<TMavaHTMLBookmark> Headings;
  TMavaReportViewer Window;
  explicit TRvWindow(int Pages, TReportViewerWindowData Settings = {}, std::uint16_t Options = 0x0302,
                     std::unique_ptr<TMavaHTMLBookmark> Marks = nullptr)
      : Report(RvReport(Pages)), Headings(std::move(Marks)) {
    Window.resize(900, 1000);
    Window.show();
    Window.Fill(Headings.get(), *Report, Settings, Options);
    QApplication::processEvents();
  }
};

void RvWheel(QWidget* Target, int Delta, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  const QPointF at(Target->width() / 2.0, Target->height() / 2.0);
  QWheelEvent event(at, Target->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton, Modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(Target, &event);
}

void RvKey(QWidget* Target, int Key) {
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
  QApplication::sendEvent(Target, &press);
}

}  // namespace

TEST(ReportViewerRules, PageMenuSteps) {
  struct TCase {
    int Pages;
    std::vector<int> First;
    int Count;
  };
  const TCase cases[] = {{1, {1}, 1}, {9, {1, 2, 3}, 9}, {25, {2, 4, 6}, 12}, {100, {10, 20, 30}, 10},
                         {20, {2, 4}, 10}, {19, {1, 2}, 19}, {25000, {2000, 4000}, 12}};
  for (const TCase& c : cases) {
    const std::vector<int> pages = PageMenuPages(c.Pages);
    ASSERT_EQ(static_cast<int>(pages.size()), c.Count) << c.Pages;
    for (std::size_t i = 0; i < c.First.size(); ++i) EXPECT_EQ(pages[i], c.First[i]) << c.Pages;
    EXPECT_LE(pages.back(), c.Pages);
  }
  EXPECT_EQ(PageMenuPages(25).back(), 24);
  EXPECT_TRUE(PageMenuPages(0).empty());
}

TEST(ReportViewerRules, ZoomLevelsWithAFitPageOf80Percent) {
  TMavaZoomLevels zoom;
  // Page 1000 x 1000 units at one pixel a unit; the area is 2005 wide (fit
  // width 200 %) and 805 high (fit page 80 %).
  zoom.Build(true, 1000, 1000, 1.0, 2005, 805);
  std::vector<double> values;
  for (const TMavaZoomLevel& l : zoom.Levels()) values.push_back(l.Value);
  const std::vector<double> expected{12.5, 25, 50, 80, 100, 125, 150, 200, 200, 300, 400, 600, 800};
  EXPECT_EQ(values, expected);
  // A new list starts at fit page.
  ASSERT_NE(zoom.Current(), nullptr);
  EXPECT_EQ(zoom.Current()->Kind, zkFitPage);
  EXPECT_DOUBLE_EQ(zoom.FitPageValue(), 80);
  // ZoomOut from 100 % selects 80 %.
  ASSERT_TRUE(zoom.Select(zoom.FirstOfKind(zkActualSize)));
  ASSERT_TRUE(zoom.Select(zoom.Index() - 1));
  EXPECT_DOUBLE_EQ(zoom.Current()->Value, 80);
  // The menu lists from the top down and leaves fit width out.
  const std::vector<TMavaZoomMenuItem> menu = zoom.MenuItems();
  ASSERT_EQ(menu.size(), 12u);
  EXPECT_EQ(menu.front().Caption, "800%");
  EXPECT_EQ(menu.back().Caption, "13%");  // 12.5 with no decimals, halves to even would give 12
  EXPECT_EQ(zoom.Levels()[static_cast<std::size_t>(menu[4].Tag)].Value, 200);
  EXPECT_NE(zoom.Levels()[static_cast<std::size_t>(menu[4].Tag)].Kind, zkFitWidth);

  // 300 % stays current when the area changes; fit width stays fit width.
  zoom.Select(9);
  ASSERT_DOUBLE_EQ(zoom.Current()->Value, 300);
  zoom.Build(true, 1000, 1000, 1.0, 1005, 505);
  EXPECT_DOUBLE_EQ(zoom.Current()->Value, 300);
  zoom.Select(zoom.FirstOfKind(zkFitWidth));
  zoom.Build(true, 1000, 1000, 1.0, 505, 1005);
  EXPECT_EQ(zoom.Current()->Kind, zkFitWidth);
  EXPECT_DOUBLE_EQ(zoom.Current()->Value, 50);
  // The stored level: kind and (for percentages) value within 0.1.
  EXPECT_TRUE(zoom.SelectStored(zkPercentage, 150.05));
  EXPECT_DOUBLE_EQ(zoom.Current()->Value, 150);
  EXPECT_FALSE(zoom.SelectStored(zkPercentage, 175));
  EXPECT_DOUBLE_EQ(zoom.Current()->Value, 150);
  // Without pages only the fixed levels.
  zoom.Build(false, 0, 0, 1.0, 500, 500);
  EXPECT_EQ(zoom.Count(), 11);
  EXPECT_EQ(zoom.FirstOfKind(zkFitPage), -1);
}

TEST(ReportViewerRules, PlacementAndScrollSteps) {
  // Fit page (value = F): centred, no bars.
  TMavaPagePlacement p = PlacePage(1000, 2000, 0.4, 40, 40, 600, 820, 0, 100, 0, 100);
  EXPECT_EQ(p.Width, 400);
  EXPECT_EQ(p.Height, 800);
  EXPECT_EQ(p.X, 100);
  EXPECT_EQ(p.Y, 0);
  EXPECT_FALSE(p.VerticalBar);
  EXPECT_FALSE(p.HorizontalBar);
  // Zoomed in: both bars, the page moved by the positions.
  p = PlacePage(1000, 2000, 1.0, 100, 40, 600, 820, 50, 100, 100, 100);
  EXPECT_TRUE(p.HorizontalBar);
  EXPECT_TRUE(p.VerticalBar);
  EXPECT_EQ(p.X, -200);
  EXPECT_EQ(p.Y, -1180);
  EXPECT_EQ(ScrollStep(100, 0.64), 8);
  EXPECT_EQ(ScrollStep(100, 10.0), 2);
  EXPECT_EQ(ScrollStep(100, 0.0), 2);
}

TEST(ReportViewerRules, PageCacheKeepsRecentPagesWithinItsBound) {
  TMetafile page;
  page.SetWidth(100);
  page.SetHeight(100);
  {
    TMetafileCanvas canvas(page);
    QPainter painter(&canvas);
    painter.fillRect(QRect(10, 10, 50, 50), Qt::black);
  }
  TMavaPageImageCache cache(3 * 100 * 100, 8);
  const QImage* first = cache.Draw(0, page, 100, 100);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->pixel(30, 30), qRgb(0, 0, 0));
  EXPECT_EQ(first->pixel(90, 90), qRgb(255, 255, 255));
  EXPECT_EQ(cache.Find(0, 100, 100), first);
  EXPECT_EQ(cache.Find(0, 101, 100), nullptr);
  cache.Draw(1, page, 100, 100);
  cache.Draw(2, page, 100, 100);
  EXPECT_NE(cache.Find(0, 100, 100), nullptr);  // now the most recent
  cache.Draw(3, page, 100, 100);                // pushes out page 1
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_EQ(cache.Find(1, 100, 100), nullptr);
  EXPECT_NE(cache.Find(0, 100, 100), nullptr);
  // Too large to keep: drawn, not kept.
  EXPECT_FALSE(cache.Fits(200, 200));
  EXPECT_NE(cache.Draw(4, page, 200, 200), nullptr);
  EXPECT_EQ(cache.Find(4, 200, 200), nullptr);
}

TEST(ReportViewer, OnePageReportDisablesPaging) {
  TRvWindow w(1);
  EXPECT_EQ(w.Window.Page(), 0);
  EXPECT_EQ(w.Window.PageSub()->text(), "Page: 1/1");
  EXPECT_FALSE(w.Window.PageSub()->isEnabled());
  for (const char* name : {"FirstPage", "PreviousPage", "NextPage", "LastPage"})
    EXPECT_FALSE(w.Window.Action(name)->isEnabled()) << name;
  EXPECT_TRUE(w.Window.Action("SaveDocument")->isEnabled());
  EXPECT_FALSE(w.Window.Action("SaveToExcel")->isVisible());
  EXPECT_FALSE(w.Window.Action("SaveToExcel")->isEnabled());
  // Page pixels: the white page with its black text and frame on the area.
  const QImage shot = w.Window.PaintBox()->grab().toImage();
  int white = 0, dark = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) {
      const QRgb c = shot.pixel(x, y);
      if (c == qRgb(255, 255, 255)) ++white;
      if (qGray(c) < 60) ++dark;
    }
  EXPECT_GT(white, shot.width() * shot.height() / 4 / 3);
  EXPECT_GT(dark, 20);
  EXPECT_EQ(w.Window.PageCache().Count(), 1);
}

TEST(ReportViewer, NinePagesPageMenuAndButtons) {
  TRvWindow w(9);
  const QList<QAction*> items = w.Window.PageSelectMenu()->actions();
  ASSERT_EQ(items.size(), 9);
  EXPECT_EQ(items.front()->text(), "Page 1");
  EXPECT_EQ(items.back()->text(), "Page 9");
  EXPECT_TRUE(w.Window.PageSub()->isEnabled());
  items[4]->trigger();
  EXPECT_EQ(w.Window.Page(), 4);
  EXPECT_EQ(w.Window.PageSub()->text(), "Page: 5/9");
  w.Window.Action("LastPage")->trigger();
  EXPECT_EQ(w.Window.Page(), 8);
  EXPECT_FALSE(w.Window.Action("NextPage")->isEnabled());
  EXPECT_TRUE(w.Window.Action("FirstPage")->isEnabled());
  RvKey(w.Window.PaintBox(), Qt::Key_PageUp);
  EXPECT_EQ(w.Window.Page(), 7);
  RvKey(w.Window.PaintBox(), Qt::Key_Home);
  EXPECT_EQ(w.Window.Page(), 0);
  RvKey(w.Window.PaintBox(), Qt::Key_End);
  EXPECT_EQ(w.Window.Page(), 8);
  // At fit page there is no horizontal bar: Left and Right turn pages.
  ASSERT_TRUE(w.Window.HorBar()->isHidden());
  RvKey(w.Window.PaintBox(), Qt::Key_Left);
  EXPECT_EQ(w.Window.Page(), 7);
  RvKey(w.Window.PaintBox(), Qt::Key_Right);
  EXPECT_EQ(w.Window.Page(), 8);
  RvKey(w.Window.PaintBox(), Qt::Key_Right);  // the last page stays
  EXPECT_EQ(w.Window.Page(), 8);
}

TEST(ReportViewer, HeadingsOfALaidOutReportFillTheTree) {
  auto v = TMavaHTMLViewer::Create();
  std::vector<std::string> lines{
      "<html><body><h1>Hydrostatics</h1><p>Text</p>"
      "<h2>Trim 0</h2><table><tr><td>1</td></tr></table>"
      "<p style=\"page-break-after:always\"></p><h1>Curves of form</h1><p>More</p></body></html>"};
  v->LoadReport("Headings", "", "", "", lines);
  ASSERT_TRUE(v->Render());
  ASSERT_GE(v->PageCount(), 2);
  ASSERT_EQ(v->Bookmarks.Count(), 2);
  TReportViewerWindowData settings;
  TMavaReportViewer window;
  window.resize(900, 1000);
  window.show();
  window.Fill(&v->Bookmarks, *v, settings, 0);
  QTreeWidget* tree = window.BookMarkTree();
  ASSERT_FALSE(tree->isHidden());
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
  EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), v->Bookmarks.Items(0)->DisplayText());
  // The second chapter starts a page of its own: its node shows it.
  tree->setCurrentItem(tree->topLevelItem(1));
  EXPECT_EQ(window.Page(), v->Bookmarks.Items(1)->PageNumber - 1);
  EXPECT_GT(window.Page(), 0);
  RvKey(window.PaintBox(), Qt::Key_Home);
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
}

TEST(ReportViewer, ZoomActionsOnTheWindow) {
  TRvWindow w(2);
  const TMavaZoomLevels& zoom = w.Window.ZoomLevels();
  ASSERT_NE(zoom.Current(), nullptr);
  EXPECT_EQ(zoom.Current()->Kind, zkFitPage);
  EXPECT_TRUE(w.Window.Action("ZoomWindow")->isChecked());
  w.Window.Action("ZoomActual")->trigger();
  EXPECT_DOUBLE_EQ(zoom.Current()->Value, 100);
  EXPECT_TRUE(w.Window.Action("ZoomActual")->isChecked());
  EXPECT_EQ(w.Window.ZoomSub()->text(), "Zoom 100%");
  // The highest level: ZoomIn disabled, Ctrl with the wheel does nothing more.
  w.Window.SelectZoomLevel(zoom.Count() - 1);
  EXPECT_FALSE(w.Window.Action("ZoomIn")->isEnabled());
  RvWheel(w.Window.PaintBox(), 120, Qt::ControlModifier);
  EXPECT_EQ(zoom.Index(), zoom.Count() - 1);
  RvWheel(w.Window.PaintBox(), -120, Qt::ControlModifier);
  EXPECT_EQ(zoom.Index(), zoom.Count() - 2);
  // The zoom menu selects the level of its item.
  const QList<QAction*> items = w.Window.ZoomSubMenu()->actions();
  ASSERT_FALSE(items.isEmpty());
  EXPECT_EQ(items.front()->text(), "800%");
  items.back()->trigger();
  EXPECT_DOUBLE_EQ(zoom.Current()->Value, 12.5);
  // At 12.5 % the page is smaller than the area: no bars.
  EXPECT_TRUE(w.Window.VertBar()->isHidden());
}

TEST(ReportViewer, WheelTurnsPagesAtFitPageAndScrollsWhenZoomedIn) {
  TRvWindow w(3);
  QWidget* area = w.Window.PaintBox();
  ASSERT_EQ(w.Window.ZoomLevels().Current()->Kind, zkFitPage);
  RvWheel(area, -120);
  EXPECT_EQ(w.Window.Page(), 1);
  RvWheel(area, 120);
  EXPECT_EQ(w.Window.Page(), 0);
  RvWheel(area, 120);  // before the first page: stays
  EXPECT_EQ(w.Window.Page(), 0);

  int at200 = -1;
  for (int i = 0; i < w.Window.ZoomLevels().Count(); ++i)
    if (w.Window.ZoomLevels().Levels()[static_cast<std::size_t>(i)].Value == 200 &&
        w.Window.ZoomLevels().Levels()[static_cast<std::size_t>(i)].Kind == zkPercentage)
      at200 = i;
  w.Window.SelectZoomLevel(at200);
  ASSERT_DOUBLE_EQ(w.Window.ZoomLevels().Current()->Value, 200);
  QScrollBar* bar = w.Window.VertBar();
  ASSERT_FALSE(bar->isHidden());
  RvWheel(area, -120);
  EXPECT_EQ(w.Window.Page(), 0);
  EXPECT_GT(bar->value(), 0);
  // Down to the bottom, then once more: the next page from its top.
  int guard = 0;
  while (bar->value() < bar->maximum() && guard++ < 200) RvWheel(area, -120);
  EXPECT_EQ(w.Window.Page(), 0);
  RvWheel(area, -120);
  EXPECT_EQ(w.Window.Page(), 1);
  EXPECT_EQ(bar->value(), 0);
  // Up at the top: the previous page from its bottom.
  RvKey(area, Qt::Key_Up);
  EXPECT_EQ(w.Window.Page(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  // The page drawn at this zoom is kept: scrolling draws nothing again.
  area->grab();
  const int kept = w.Window.PageCache().Count();
  RvKey(area, Qt::Key_Up);
  area->grab();
  EXPECT_EQ(w.Window.PageCache().Count(), kept);
}

TEST(ReportViewer, EscapeClosesWithOkAndStoresTheZoom) {
  auto report = RvReport(2);
  TReportViewerWindowData settings;
  std::uint16_t options = 0x0302;
  TMavaReportViewer window;
  window.resize(900, 1000);
  QTimer::singleShot(0, &window, [&] {
    window.Action("ZoomActual")->trigger();
    RvKey(window.PaintBox(), Qt::Key_Escape);
  });
  EXPECT_TRUE(window.ShowReport(nullptr, *report, settings, options));
  EXPECT_EQ(settings.Value5, zkActualSize);
  EXPECT_DOUBLE_EQ(settings.Value6, 100);
  EXPECT_GT(settings.Value3, 0);
  EXPECT_GT(settings.Value4, 0);
  EXPECT_EQ(options, 0x0302);

  // The stored zoom comes back; closing from the title bar is no OK, but the
  // settings are still written.
  TMavaReportViewer again;
  again.resize(900, 1000);
  QTimer::singleShot(0, &again, [&] {
    EXPECT_DOUBLE_EQ(again.ZoomLevels().Current()->Value, 100);
    again.Action("ZoomOut")->trigger();
    again.reject();
  });
  EXPECT_FALSE(again.ShowReport(nullptr, *report, settings, options));
  EXPECT_NE(settings.Value5, zkActualSize);
  EXPECT_LT(settings.Value6, 100);
}

TEST(ReportViewer, BookmarkPanelOnlyWithHeadings) {
  TReportViewerWindowData shown;
  shown.Value7 = true;
  {
    TRvWindow w(3, shown);
    EXPECT_TRUE(w.Window.BookMarkTree()->isHidden());
    EXPECT_FALSE(w.Window.Action("ShowBookmarks")->isEnabled());
  }
  {
    auto headings = std::make_unique<TMavaHTMLBookmark>();  // a root without children
    TRvWindow w(3, shown, 0x0302, std::move(headings));
    EXPECT_TRUE(w.Window.BookMarkTree()->isHidden());
    EXPECT_FALSE(w.Window.Action("ShowBookmarks")->isEnabled());
  }
  TRvWindow w(3, shown, 0x0302, RvHeadings({1, 2, 3}));
  QTreeWidget* tree = w.Window.BookMarkTree();
  EXPECT_FALSE(tree->isHidden());
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
  // A node jumps to its page; a page change selects its node.
  tree->setCurrentItem(tree->topLevelItem(2));
  EXPECT_EQ(w.Window.Page(), 2);
  w.Window.GoToPage(1);
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
  // Hidden with the action; the record keeps it when the window closes.
  w.Window.Action("ShowBookmarks")->trigger();
  EXPECT_TRUE(tree->isHidden());
  w.Window.done(QDialog::Accepted);
  TReportViewerWindowData out;
  std::uint16_t options = 0;
  EXPECT_TRUE(w.Window.Finish(out, options));
  EXPECT_FALSE(out.Value7);
}

TEST(ReportViewer, QualityMenuWritesTheLowByteOnly) {
  TRvWindow w(1, {}, 0x0302);
  QMenu* menu = w.Window.PDFQualityPopup();
  emit menu->aboutToShow();
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[0]->text(), "Lossless");
  EXPECT_TRUE(items[2]->isChecked());
  EXPECT_FALSE(items[3]->isChecked());
  items[4]->trigger();
  EXPECT_EQ(w.Window.PdfOptions(), 0x0304);
  emit menu->aboutToShow();
  EXPECT_TRUE(items[4]->isChecked());
  EXPECT_FALSE(items[2]->isChecked());
}
