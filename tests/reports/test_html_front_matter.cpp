// Around the body of a report: the table of contents and the front page
// placed before it, the page classes of header, footer and page number, the
// chapter in the header, bar-chart cells and the table's bookmark. Pages are
// read back as pixels, as heading markers, or through pdftotext.
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "drawing/MavaMetafileRecords.h"
#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportGraphic.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"

namespace {

// H1 A (H2 B, H2 C), H1 D (H3 E), each heading followed by Paragraphs.
std::string FmChapters(int Paragraphs) {
  std::string filler;
  for (int i = 0; i < Paragraphs; ++i) filler += "<p>Righting lever at heel " + std::to_string(i) + " deg</p>";
  return "<html><body><h1>Intact stability</h1>" + filler + "<h2>Criteria</h2>" + filler + "<h2>Loads</h2>" + filler +
         "<h1>Tanks</h1>" + filler + "<h3>Soundings</h3>" + filler + "</body></html>";
}

// The heading markers of a page, in order.
std::vector<std::string> FmMarkers(const TMetafile& Page) {
  std::vector<std::string> r;
  for (const TEmfRecord& rec : Page.Records()) {
    std::vector<std::uint8_t> data;
    if (DecodeComment(rec, data) && data.size() > 2 && data[0] == 0) r.emplace_back(data.begin() + 2, data.end());
  }
  return r;
}

QImage FmPixels(const TMavaHTMLViewer& V, std::int32_t Index) {
  auto page = V.GetPage(Index);
  QImage image(V.PageWidth, V.PageHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (!page) return image;
  QPainter p(&image);
  page->Draw(p, QRectF(0, 0, V.PageWidth, V.PageHeight));
  return image;
}

// The text of PDF page Page (from 1) of the viewer's pages, by pdftotext.
std::string FmPageText(TMavaHTMLViewer& V, const QString& Tool, int Page) {
  QTemporaryDir dir;
  const QString file = dir.filePath("r.pdf");
  {
    QPdfWriter printer(file);
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    V.Print(printer, 1, V.PageCount());
  }
  const QString n = QString::number(Page);
  const TToolRun run = RunOutsideTool(Tool, {"-layout", "-f", n, "-l", n, file, "-"});
  EXPECT_TRUE(run.Ok()) << run.Report();
  return run.Out.toStdString();
}

template <class T>
T* FmFind(TMavaHTMLobject& Node) {
  if (auto* t = dynamic_cast<T*>(&Node)) return t;
  for (auto& c : Node.Children)
    if (T* t = FmFind<T>(*c)) return t;
  return nullptr;
}

}  // namespace

TEST(HTMLFrontMatter, TableOfContentsGoesBeforeTheBodyWithNumbersAndPages) {
  ORLAVO_REQUIRE_TOOL(pdftotext, "pdftotext", "poppler-utils");
  auto plain = TMavaHTMLViewer::Create();
  plain->ParseDocument(FmChapters(30));
  ASSERT_TRUE(plain->Render());
  const std::int32_t bodyPages = plain->PageCount();
  ASSERT_GT(bodyPages, 2);

  auto v = TMavaHTMLViewer::Create();
  v->ParseDocument(FmChapters(30));
  v->ShowTOC = true;
  v->NumberHeadings = true;
  ASSERT_TRUE(v->Render());
  ASSERT_EQ(v->PageCount(), bodyPages + 1);
  // The contents page holds no heading; the body's first page follows it.
  EXPECT_TRUE(FmMarkers(*v->GetPage(0)).empty());
  ASSERT_FALSE(FmMarkers(*v->GetPage(1)).empty());
  EXPECT_NE(FmMarkers(*v->GetPage(1))[0].find("Intact stability"), std::string::npos);

  // The outline: the contents first, then the headings numbered 1, 1.1,
  // 1.2, 2, 2.1 with their pages counted from the contents page.
  ASSERT_EQ(v->Bookmarks.Count(), 3);
  EXPECT_EQ(v->Bookmarks.Items(0)->Caption, "Table of contents");
  EXPECT_EQ(v->Bookmarks.Items(0)->PageNumber, 1);
  const TMavaHTMLBookmark* a = v->Bookmarks.Items(1);
  const TMavaHTMLBookmark* d = v->Bookmarks.Items(2);
  EXPECT_EQ(a->PageNumber, 2);
  ASSERT_EQ(a->Count(), 2);
  ASSERT_EQ(d->Count(), 1);
  auto number = [](const TMavaHTMLBookmark* B) { return static_cast<TMavaHTML_HEADER*>(B->Element)->Number; };
  EXPECT_EQ(number(a), "1");
  EXPECT_EQ(number(a->Items(0)), "1.1");
  EXPECT_EQ(number(a->Items(1)), "1.2");
  EXPECT_EQ(number(d), "2");
  EXPECT_EQ(number(d->Items(0)), "2.1");
  // Each page number is that of the page holding the heading's marker.
  for (const TMavaHTMLBookmark* b : std::vector<const TMavaHTMLBookmark*>{a, a->Items(0), a->Items(1), d, d->Items(0)}) {
    const auto markers = FmMarkers(*v->GetPage(b->PageNumber - 1));
    bool found = false;
    for (const auto& m : markers) found = found || m.find(b->Caption) != std::string::npos;
    EXPECT_TRUE(found) << b->Caption << " on page " << b->PageNumber;
  }

  // The contents page as a reader sees it: the title, every entry with its
  // page number after a dot leader.
  const std::string toc = FmPageText(*v, pdftotext, 1);
  EXPECT_NE(toc.find("Table of contents"), std::string::npos) << toc;
  for (const TMavaHTMLBookmark* b : std::vector<const TMavaHTMLBookmark*>{a, a->Items(0), a->Items(1), d, d->Items(0)}) {
    const auto at = toc.find(b->Caption);
    ASSERT_NE(at, std::string::npos) << b->Caption << "\n" << toc;
    const std::string line = toc.substr(at, toc.find('\n', at) - at);
    EXPECT_NE(line.find("....."), std::string::npos) << line;
    // The contents give the number printed in the body page's footer: the
    // body counts its pages from 1 after the contents page.
    EXPECT_NE(line.find(" " + std::to_string(b->PageNumber - 1)), std::string::npos) << line;
  }
  // The body's pages keep the report's own header text, and show the
  // chapter they belong to.
  const std::string last = FmPageText(*v, pdftotext, v->PageCount());
  EXPECT_EQ(last.find("Table of contents"), std::string::npos) << last;
  EXPECT_NE(last.find("Tanks"), std::string::npos) << last;
  EXPECT_EQ(v->Header.CenterText, "");
}

TEST(HTMLFrontMatter, FrontPageComesFirstAlsoFromThePageFile) {
  // Small pages, so that the longer report reaches the page file.
  TPageDevice small;
  small.DpiX = small.DpiY = 96;
  small.PhysicalWidth = small.PageWidth = 400;
  small.PhysicalHeight = small.PageHeight = 120;
  for (int paragraphs : {4, 600}) {
    SCOPED_TRACE(paragraphs);
    auto v = TMavaHTMLViewer::Create();
    v->ParseDocument(FmChapters(paragraphs));
    v->ShowTOC = true;
    int frontCalls = 0;
    v->OnDrawFrontPage = [&](TMavaHTMLViewer& V) {
      ++frontCalls;
      V.Canvas().Painter.fillRect(QRect(0, 0, V.PageWidth, V.PageHeight / 2), QColor(0, 0, 255));
    };
    ASSERT_TRUE(v->Render(small));
    EXPECT_EQ(frontCalls, 1);
    EXPECT_EQ(v->PagesInFile(), paragraphs == 600) << v->PageCount();
    // Page 1 the front page (blue above, white below, no header or footer),
    // then the contents, then the body from its first heading on.
    const QImage front = FmPixels(*v, 0);
    EXPECT_EQ(front.pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(front.pixel(v->PageWidth / 2, v->PageHeight - 5), qRgb(255, 255, 255));
    std::int32_t firstBody = 1;
    while (firstBody < v->PageCount() && FmMarkers(*v->GetPage(firstBody)).empty()) ++firstBody;
    ASSERT_LT(firstBody, v->PageCount());
    EXPECT_GE(firstBody, 2);
    EXPECT_NE(FmMarkers(*v->GetPage(firstBody))[0].find("Intact stability"), std::string::npos);
    ASSERT_GE(v->Bookmarks.Count(), 3);
    EXPECT_EQ(v->Bookmarks.Items(0)->Caption, "Document page");
    EXPECT_EQ(v->Bookmarks.Items(0)->PageNumber, 1);
    EXPECT_EQ(v->Bookmarks.Items(1)->Caption, "Table of contents");
    EXPECT_EQ(v->Bookmarks.Items(1)->PageNumber, 2);
    EXPECT_EQ(v->Bookmarks.Items(2)->PageNumber, firstBody + 1);
    // The last heading's page holds its marker, in memory or in the file.
    const TMavaHTMLBookmark* tanks = v->Bookmarks.Items(v->Bookmarks.Count() - 1);
    bool found = false;
    for (const auto& m : FmMarkers(*v->GetPage(tanks->PageNumber - 1))) found = found || m.find("Tanks") != std::string::npos;
    EXPECT_TRUE(found) << tanks->PageNumber;
  }
}

TEST(HTMLFrontMatter, NoBookmarksNoFrontMatter) {
  auto v = TMavaHTMLViewer::Create();
  v->ParseDocument("<html><body><p>No headings here</p></body></html>");
  v->ShowTOC = true;
  v->OnDrawFrontPage = [](TMavaHTMLViewer&) { FAIL() << "no front page without bookmarks"; };
  ASSERT_TRUE(v->Render());
  EXPECT_EQ(v->PageCount(), 1);
  EXPECT_EQ(v->Bookmarks.Count(), 0);
}

TEST(HTMLFrontMatter, PageClassesShapeHeaderAndFooter) {
  auto plain = TMavaHTMLViewer::Create();
  auto styled = TMavaHTMLViewer::Create();
  styled->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>();
  styled->StyleSheet->LoadBuiltIn("Default");
  for (auto* v : {plain.get(), styled.get()}) v->GetPageMetrics(ReferencePageDevice());
  TRect hp, hs, fp, fs;
  plain->HeaderRect(hp);
  styled->HeaderRect(hs);
  // Default: 8 pt header with a 2 px bottom border and a 20 px bottom
  // margin, at 300 / 96 device pixels per CSS pixel: 6 + 62 (halves to even).
  EXPECT_EQ((hs.Bottom - hs.Top) - (hp.Bottom - hp.Top), 6 + 62);
  plain->FooterRect(fp);
  styled->FooterRect(fs);
  // The page number's 10 pt box with margins 2 and padding 5 is higher than
  // the plain 7 pt number.
  EXPECT_GT(fs.Bottom - fs.Top, fp.Bottom - fp.Top + 2 * 16);

  // Painted: the Default sheet's page number sits on a grey square at the
  // right end of the footer; without a sheet there is no grey.
  for (auto* v : {plain.get(), styled.get()}) {
    v->ParseDocument("<html><body><p>Freeboard 1.1 m</p></body></html>");
    if (v == styled.get()) {
      v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>();
      v->StyleSheet->LoadBuiltIn("Default");
    }
    ASSERT_TRUE(v->Render());
    ASSERT_EQ(v->PageCount(), 1);
  }
  auto grey = [](const QImage& I, const TRect& Box) {
    int n = 0;
    for (int y = Box.Top; y < Box.Bottom; ++y)
      for (int x = Box.Left; x < Box.Right; ++x) n += I.pixel(x, y) == qRgb(128, 128, 128);
    return n;
  };
  TRect corner{styled->ClipBox.Right - (fs.Bottom - fs.Top), fs.Top, styled->ClipBox.Right, fs.Bottom};
  EXPECT_GT(grey(FmPixels(*styled, 0), corner), (fs.Bottom - fs.Top) * (fs.Bottom - fs.Top) / 8);
  EXPECT_EQ(grey(FmPixels(*plain, 0), corner), 0);
}

TEST(HTMLFrontMatter, AHeaderPictureSpansThePageAtItsAspect) {
  auto v = TMavaHTMLViewer::Create();
  v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>();
  QImage band(600, 100, QImage::Format_RGB32);
  band.fill(QColor(0, 128, 0));
  v->StyleSheet->Pictures.push_back(std::make_unique<TPNGGraphic>(band));
  v->StyleSheet->AddStyle(".OV_PageHeader", "background-image:url(band.png);");
  v->StyleSheet->Sort();
  v->GetPageMetrics(ReferencePageDevice());
  TRect h;
  v->HeaderRect(h);
  EXPECT_EQ(h.Left, 0);
  EXPECT_EQ(h.Top, 0);
  EXPECT_EQ(h.Right, v->PageWidth);
  EXPECT_EQ(h.Bottom, static_cast<std::int32_t>(std::nearbyint(100.0 * v->PageWidth / 600)));
  // The body starts below it, and the picture is painted across the page.
  v->ParseDocument("<html><body><p>Trim 0.3 m</p></body></html>");
  ASSERT_TRUE(v->Render());
  const QImage page = FmPixels(*v, 0);
  EXPECT_EQ(page.pixel(5, h.Bottom / 2), qRgb(0, 128, 0));
  EXPECT_EQ(page.pixel(v->PageWidth - 5, h.Bottom / 2), qRgb(0, 128, 0));
}

TEST(HTMLFrontMatter, TheBodyStylesPictureOrColourFillsEveryPage) {
  // A picture of the body style is stretched over the whole page and shows
  // through the layout box; without one, the style's colour fills the page
  // and the layout box, before the body's own BGCOLOR.
  struct Case {
    const char* Style;
    bool Picture;
    QRgb Expected;
  };
  for (const Case& c : {Case{"background-image:url(paper.png);", true, qRgb(200, 220, 255)},
                        Case{"background-color:#FFEECC;", false, qRgb(0xFF, 0xEE, 0xCC)}}) {
    SCOPED_TRACE(c.Style);
    auto v = TMavaHTMLViewer::Create();
    v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>();
    if (c.Picture) {
      QImage paper(40, 60, QImage::Format_RGB32);
      paper.fill(QColor(200, 220, 255));
      v->StyleSheet->Pictures.push_back(std::make_unique<TPNGGraphic>(paper));
    }
    v->StyleSheet->AddStyle("body", c.Style);
    v->StyleSheet->Sort();
    v->GetPageMetrics(ReferencePageDevice());
    v->ParseDocument("<html><body bgcolor=\"#00FF00\"><p>Trim 0.3 m</p><br style=\"page-break-before:auto;\">"
                     "<p>Heel 5 deg</p></body></html>");
    ASSERT_TRUE(v->Render());
    ASSERT_GE(v->PageCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
      const QImage page = FmPixels(*v, i);
      // A corner outside the margins, and a point inside the layout box.
      EXPECT_EQ(page.pixel(3, 3), c.Expected) << "page " << i;
      EXPECT_EQ(page.pixel(v->PageWidth / 2, v->PageHeight * 3 / 4), c.Expected) << "page " << i;
    }
  }
}

TEST(HTMLFrontMatter, BarCellsDrawAgainstTheirColumnsRange) {
  // One column of bars from -2 to 10; the second column's bars are ranged on
  // their own.
  auto v = TMavaHTMLViewer::Create();
  std::string rows;
  for (const char* value : {"-2", "5", "10"})
    rows += std::string("<tr><td style=\"display-bar:column;\">") + value +
            "</td><td style=\"display-bar:column;\">1</td></tr>";
  v->ParseDocument("<html><body><table width=\"100%\" cellspacing=\"0\" border=\"0\">" + rows +
                   "</table></body></html>");
  ASSERT_TRUE(v->Render());
  const QImage page = FmPixels(*v, 0);
  auto* table = FmFind<TMavaHTML_TABLE>(*v);
  ASSERT_NE(table, nullptr);
  std::vector<TMavaHTML_TD*> cells;
  for (auto& row : table->Children)
    for (auto& cell : row->Children)
      if (auto* td = dynamic_cast<TMavaHTML_TD*>(cell.get())) cells.push_back(td);
  ASSERT_EQ(cells.size(), 6u);
  // Runs of bar colour along the middle line of a cell.
  auto run = [&](const TMavaHTML_TD& Cell, QRgb Colour) {
    const TRect r = table->CellRect(Cell);
    const int y = (r.Top + r.Bottom) / 2;
    int n = 0;
    for (int x = r.Left; x < r.Right; ++x) n += page.pixel(x, y) == Colour;
    return std::pair<int, int>(n, r.Right - r.Left);
  };
  const QRgb green = qRgb(0x63, 0xC3, 0x84), red = qRgb(0xFF, 0, 0);
  {
    const auto [n, w] = run(*cells[0], red);  // -2: the whole red half
    EXPECT_NEAR(n, 0.45 * w, 3);
  }
  {
    const auto [n, w] = run(*cells[2], green);  // 5 of 10
    EXPECT_NEAR(n, 0.45 * w * 5 / 10, 3);
    EXPECT_EQ(run(*cells[2], red).first, 0);
  }
  {
    const auto [n, w] = run(*cells[4], green);  // the largest: 0.45 of the width
    EXPECT_NEAR(n, 0.45 * w, 3);
  }
  {
    const auto [n, w] = run(*cells[1], green);  // its own column: 1 of 1
    EXPECT_NEAR(n, 0.45 * w, 3);
  }
  float lo = 0, hi = 0;
  EXPECT_TRUE(table->DisplayBarRange(0, lo, hi));
  EXPECT_FLOAT_EQ(lo, -2);
  EXPECT_FLOAT_EQ(hi, 10);
}

TEST(HTMLFrontMatter, TableBookmarkTakesItsTitleRow) {
  auto v = TMavaHTMLViewer::Create();
  v->ParseDocument(
      "<html><body><table><tr><td>  Tank soundings </td></tr><tr><td>1</td></tr></table>"
      "<table title=\"Weights\"><tr><td>Lightship</td></tr></table></body></html>");
  auto* first = FmFind<TMavaHTML_TABLE>(*v);
  ASSERT_NE(first, nullptr);
  TMavaHTML_TABLE* second = nullptr;
  for (auto& c : v->Body->Children)
    if (auto* t = dynamic_cast<TMavaHTML_TABLE*>(c.get()); t && t != first) second = t;
  ASSERT_NE(second, nullptr);
  // Outside a layout into pages no bookmark is made.
  EXPECT_EQ(first->CreateBookmark(), nullptr);
  v->Busy = true;  // as while a report is laid out
  TMavaHTMLBookmark* a = first->CreateBookmark();
  TMavaHTMLBookmark* b = second->CreateBookmark();
  v->Busy = false;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Caption, "Tank soundings");
  EXPECT_EQ(b->Caption, "Weights");
  EXPECT_EQ(v->Bookmarks.Count(), 2);
}

TEST(HTMLFrontMatter, LooseTextWithoutABodyIsSetInASerifFont) {
  ORLAVO_REQUIRE_TOOL(pdffonts, "pdffonts", "poppler-utils");
  // (A BODY sets its own font; before this page font, loose text came in
  // Arial.)
  {
    auto v = TMavaHTMLViewer::Create();
    v->ParseDocument("<p>Displacement</p>");
    v->Header.Visible = v->Footer.Visible = false;
    ASSERT_TRUE(v->Render());
    ASSERT_EQ(v->PageCount(), 1);
    QTemporaryDir dir;
    const QString file = dir.filePath("f.pdf");
    {
      QPdfWriter printer(file);
      printer.setPageSize(QPageSize(QPageSize::A4));
      v->Print(printer, 1, 1);
    }
    const TToolRun run = RunOutsideTool(pdffonts, {file});
    ASSERT_TRUE(run.Ok()) << run.Report();
    const std::string fonts = run.Out.toStdString();
    EXPECT_TRUE(fonts.find("Serif") != std::string::npos || fonts.find("Times") != std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("Sans"), std::string::npos) << fonts;
  }
}
