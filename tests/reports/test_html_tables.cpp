// Tables on pages: the column fit as a table of cases, cell placement and
// spans, star widths, page breaks with the head rows drawn again (read back
// from a printed PDF), spacing on continuation pages, hostile tables.
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLViewer.h"
#include "support/RecordingDialogs.h"

namespace {

std::vector<TMavaHTML_TABLE*> TablesOf(TMavaHTMLViewer& V) {
  std::vector<TMavaHTML_TABLE*> r;
  std::function<void(TMavaHTMLobject&)> walk = [&](TMavaHTMLobject& n) {
    if (auto* t = dynamic_cast<TMavaHTML_TABLE*>(&n)) r.push_back(t);
    for (auto& c : n.Children) walk(*c);
  };
  walk(V);
  return r;
}

std::vector<TMavaHTML_TD*> CellsOf(TMavaHTMLobject& N) {
  std::vector<TMavaHTML_TD*> r;
  std::function<void(TMavaHTMLobject&)> walk = [&](TMavaHTMLobject& n) {
    if (auto* t = dynamic_cast<TMavaHTML_TD*>(&n)) r.push_back(t);
    for (auto& c : n.Children) walk(*c);
  };
  walk(N);
  return r;
}

// A page of 96 dpi (zoom 1) whose content box is 1000 pixels wide.
TPageDevice TablePageDevice(std::int32_t Height = 1400) {
  TPageDevice d;
  d.DpiX = d.DpiY = 96;
  d.PhysicalWidth = d.PageWidth = 1176;  // margins of 88: content 1000
  d.PhysicalHeight = d.PageHeight = Height;
  return d;
}

std::unique_ptr<TMavaHTMLViewer> RenderTables(const std::string& Body, const TPageDevice& Device = TablePageDevice()) {
  auto v = TMavaHTMLViewer::Create();
  v->ParseDocument("<html><body>" + Body + "</body></html>");
  EXPECT_TRUE(v->Render(Device));
  return v;
}

std::string PdfTextOf(TMavaHTMLViewer& V, bool& Available) {
  QTemporaryDir dir;
  const QString file = dir.filePath("t.pdf");
  QPdfWriter printer(file);
  printer.setResolution(300);

  EXPECT_TRUE(V.Print(printer, 1, V.PageCount()));
  QProcess p;
  p.start("pdftotext", {"-layout", file, "-"});
  Available = p.waitForStarted();
  if (!Available) return {};
  p.waitForFinished(60000);
  return p.readAllStandardOutput().toStdString();
}

int CountOf(const std::string& Text, const std::string& Word) {
  int n = 0;
  for (auto p = Text.find(Word); p != std::string::npos; p = Text.find(Word, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(HTMLTable, FitsColumnsToTheBox) {
  struct TCase {
    const char* What;
    const char* Width;                 // the table's WIDTH
    std::vector<std::int32_t> Widths;  // preferred widths before the fit
    std::vector<std::int32_t> Mins;
    std::int32_t Expected;  // table width after the fit
  };
  const TCase cases[] = {
      {"60 % of the box is widened by a tenth", "", {200, 200, 200}, {50, 50, 50}, 660},
      {"95 % stays", "", {300, 300, 350}, {50, 50, 50}, 950},
      {"120 % is shrunk to 98 %", "", {400, 400, 400}, {50, 50, 50}, 980},
      {"WIDTH 50 %", "50%", {100, 100}, {10, 10}, 500},
      {"WIDTH 120 % is held to the box, then to 98 %", "120%", {100, 100}, {10, 10}, 980},
      {"WIDTH in pixels", "700px", {100, 100}, {10, 10}, 700},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto v = TMavaHTMLViewer::Create();
    v->ParseDocument(std::string("<html><body><table width=\"") + c.Width + "\"><tr><td>a</td></tr></table></body></html>");
    v->PageBox = v->ClipBox = TRect{0, 0, 1000, 1000};
    v->Left = 0, v->Right = 1000;
    TMavaHTML_TABLE* t = TablesOf(*v).at(0);
    t->ColWidths = c.Widths;
    t->ColMinWidths = c.Mins;
    t->FitColumns(false);
    EXPECT_NEAR(t->TotalColumnWidth(), c.Expected, static_cast<double>(c.Widths.size()));
    for (std::size_t i = 0; i < c.Mins.size(); ++i) EXPECT_GE(t->ColWidths[i], c.Mins[i]);
  }
  // Shrinking keeps a column at its minimum: only the others give way.
  auto v = TMavaHTMLViewer::Create();
  v->ParseDocument("<html><body><table><tr><td>a</td></tr></table></body></html>");
  v->PageBox = v->ClipBox = TRect{0, 0, 1000, 1000};
  v->Left = 0, v->Right = 1000;
  TMavaHTML_TABLE* t = TablesOf(*v).at(0);
  t->ColWidths = {600, 300, 300};
  t->ColMinWidths = {600, 20, 20};
  t->FitColumns(true);
  EXPECT_EQ(t->ColWidths[0], 600);
  EXPECT_LT(t->ColWidths[1], 300);
  EXPECT_NEAR(t->TotalColumnWidth(), 980, 3);
}

TEST(HTMLTable, PlacesCellsAndSpans) {
  // Two cells then three: the first cell of the second row takes the empty
  // third column of the first row; the next ones search on from their own
  // ordinal, so the second row starts at its second column.
  auto v = RenderTables("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr></table>"
                        "<table><tr><td rowspan=\"2\">R</td><td>x</td></tr><tr><td>y</td></tr>"
                        "<tr><td colspan=\"2\">wide</td></tr></table>");
  auto tables = TablesOf(*v);
  ASSERT_EQ(tables.size(), 2u);
  auto cells = CellsOf(*tables[0]);
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(std::make_pair(cells[2]->FirstRow, cells[2]->FirstCol), std::make_pair(0, 2));
  EXPECT_EQ(std::make_pair(cells[3]->FirstRow, cells[3]->FirstCol), std::make_pair(1, 1));
  EXPECT_EQ(std::make_pair(cells[4]->FirstRow, cells[4]->FirstCol), std::make_pair(1, 2));
  auto spans = CellsOf(*tables[1]);
  ASSERT_EQ(spans.size(), 4u);
  EXPECT_EQ(spans[0]->EndRow, 2);
  EXPECT_EQ(std::make_pair(spans[2]->FirstRow, spans[2]->FirstCol), std::make_pair(1, 1));
  EXPECT_EQ(std::make_pair(spans[3]->FirstRow, spans[3]->EndCol), std::make_pair(2, 2));
  // The spanning cells cover their rows and columns.
  const TRect r = tables[1]->CellRect(*spans[0]);
  EXPECT_EQ(r.Bottom, tables[1]->CellRect(*spans[2]).Bottom);
  EXPECT_EQ(tables[1]->CellRect(*spans[3]).Right, tables[1]->CellRect(*spans[1]).Right);
}

TEST(HTMLTable, ColumnSpanWiderThanItsColumnsSpreadsTheExcess) {
  auto v = RenderTables("<table cellpadding=\"0\"><tr><td>a</td><td>b</td></tr>"
                        "<tr><td colspan=\"2\" width=\"400\">x</td></tr></table>");
  TMavaHTML_TABLE* t = TablesOf(*v).at(0);
  ASSERT_EQ(t->ColMinWidths.size(), 2u);
  EXPECT_GE(t->ColMinWidths[0] + t->ColMinWidths[1], 400);
  EXPECT_NEAR(t->ColMinWidths[0], t->ColMinWidths[1], 1);
}

TEST(HTMLTable, StarCellTakesWhatIsLeft) {
  auto v = RenderTables("<table><tr><td>a</td><td width=\"*\">b</td><td>c</td></tr></table>");
  TMavaHTML_TABLE* t = TablesOf(*v).at(0);
  // The star column grows to the box, then the fit holds the table to 98 %.
  EXPECT_NEAR(t->TableWidth, 980, 3);
  auto cells = CellsOf(*t);
  const TRect star = t->CellRect(*cells[1]);
  const TRect plain = t->CellRect(*cells[0]);
  EXPECT_GT(star.Right - star.Left, 5 * (plain.Right - plain.Left));
}

TEST(HTMLTable, BreaksBetweenRowsAndRepeatsTheHead) {
  std::string html = "<table cellspacing=\"6\"><thead><tr><td>HeadTitle</td><td>Unit</td></tr></thead><tbody>";
  for (int i = 0; i < 300; ++i) html += "<tr><td>Row" + std::to_string(i) + "</td><td>" + std::to_string(i * 7) + "</td></tr>";
  html += "</tbody></table>";
  auto v = RenderTables(html, TablePageDevice(900));
  const std::int32_t pages = v->PageCount();
  ASSERT_GT(pages, 3);
  // Spacing counts the rows of the page only: every page holds about as
  // many rows as the first, so the page count stays near its closed form.
  TMavaHTML_TABLE* t = TablesOf(*v).at(0);
  const std::int32_t rowPitch = t->RowHeights.at(5) + 6;
  const std::int32_t perPage = (v->PageBox.Bottom - v->PageBox.Top - 200) / rowPitch;
  EXPECT_LE(pages, 301 / std::max(1, perPage - 2) + 2);
  bool available = false;
  const std::string text = PdfTextOf(*v, available);
  if (!available) GTEST_SKIP() << "pdftotext is not installed";
  EXPECT_EQ(CountOf(text, "HeadTitle"), pages) << text.substr(0, 2000);
  for (int i : {0, 150, 299}) EXPECT_EQ(CountOf(text, "Row" + std::to_string(i) + " "), 1) << i;
}

TEST(HTMLTable, KeepsASmallTableTogether) {
  // Lines fill the page down to a few rows above its bottom; the table of
  // ten rows then starts on the next page.
  std::string html;
  for (int i = 0; i < 300; ++i) html += "line" + std::to_string(i) + "<br>";
  html += "<table><tr><td>KeepFirst</td></tr>";
  for (int i = 0; i < 9; ++i) html += "<tr><td>k</td></tr>";
  html += "</table>";
  std::int32_t moved = 0;
  for (std::int32_t height : {700, 720, 740, 760, 780, 800, 820, 840}) {
    auto v = RenderTables(html, TablePageDevice(height));
    TMavaHTML_TABLE* t = TablesOf(*v).at(0);
    const TRect first = t->CellRect(*CellsOf(*t).at(0));
    // Never cut within its first eighth of the page: either the table's
    // start has room for it, or it stands at the top of a page.
    if (first.Top <= v->Top + 3 * t->RowHeights[0]) ++moved;
  }
  EXPECT_GT(moved, 0);
}

TEST(HTMLTable, HostileTablesStayBounded) {
  TDialogRecorder dialogs;
  struct TCase {
    const char* What;
    std::string Html;
  };
  std::string wideRow = "<table><tr>";
  for (int i = 0; i < 10000; ++i) wideRow += "<td>" + std::to_string(i) + "</td>";
  wideRow += "</tr></table>";
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "<table><tr><td>";
  deep += "x";
  for (int i = 0; i < 600; ++i) deep += "</td></tr></table>";
  std::string spans = "<table>";
  for (int i = 0; i < 300; ++i) spans += "<tr><td colspan=\"99999\" rowspan=\"255\">s</td><td rowspan=\"0\">t</td></tr>";
  spans += "</table>";
  const TCase cases[] = {
      {"10,000 columns", wideRow},
      {"tables nested 600 deep", deep},
      {"huge spans", spans},
      {"a 1 MB word in a cell wider than the page", "<table><tr><td width=\"50000\">" + std::string(1 << 20, 'w') + "</td></tr></table>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto v = RenderTables(c.Html);
    EXPECT_LE(v->PageCount(), 2000);
  }
  // Problems come as one box per kind with a count, not one per cell; the
  // grid of 76,500 rows by 256 columns is refused, not allocated.
  EXPECT_LE(dialogs.Count(), 8u);
  bool refused = false;
  for (const auto& m : dialogs.Messages()) refused |= m.Text.find("too large") != std::string::npos;
  EXPECT_TRUE(refused);
}
