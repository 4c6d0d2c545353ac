// Reports laid out on pages: page metrics, header and footer boxes, the page
// store with its page file, and printing read back by qpdf and pdfinfo.
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QDir>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ReportTestSupport.h"
#include "support/RecordingDialogs.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportWriter.h"

namespace {

// Outcome of one run of an outside program. When it could not be started, Available stays false
// and the other fields keep their defaults, so look at Available before the exit code.
struct TPagesProgram {
  bool Available = false;
  int ExitCode = -1;
  std::string Output;
};

// Runs the program to its end, waiting at most 60 seconds. Standard error is put after standard
// output, so a failed check can show the messages of either stream.
TPagesProgram RunPagesProgram(const QString& Program, const QStringList& Arguments) {
  QProcess p;
  p.start(Program, Arguments);
  TPagesProgram r;
  if (!p.waitForStarted()) return r;
  p.waitForFinished(60000);
  r.Available = true;
  r.ExitCode = p.exitCode();
  r.Output = (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
  return r;
}

// Words of ten letters: two to a line on a narrow page.
std::string PagesOfWords(int Words) {
  // At two words to a line, 60 words make about 30 lines and 8000 about 4000, which is how the
  // tests choose between a few pages and enough to pass the limit for pages in memory.
  std::string s = "<html><body><p>";
  for (int i = 0; i < Words; ++i) s += "abcdefghij ";
  return s + "</p></body></html>";
}

// A small page of 96 dpi so that a few lines fill it.
TPageDevice TinyPageDevice() {
  TPageDevice d;
  d.DpiX = d.DpiY = 96;
  // The printable area equals the sheet, so there is no unprintable edge to allow for, and the
  // metafile sizes can be checked against the same 220 x 110.
  d.PhysicalWidth = d.PageWidth = 220;
  d.PhysicalHeight = d.PageHeight = 110;
  return d;
}

}  // namespace

TEST(HTMLPages, PageMetrics) {
  struct TCase {
    const char* What;
    TPageDevice Device;
    // One Dpi value serves for both axes, and the zoom is derived from it as Dpi / 96: 3.125 at
    // 300 dpi.
    std::int32_t PageWidth, PageHeight, Dpi, Left, Right, Top, Bottom;
  };
  TPageDevice fine;  // a 600 dpi printer, printable 4800 x 6600
  fine.DpiX = fine.DpiY = 600;
  fine.PhysicalWidth = 4960, fine.PhysicalHeight = 7016, fine.PageWidth = 4800, fine.PageHeight = 6600;
  TPageDevice none;  // no printer, a screen 1080 pixels high
  none.HasPrinter = false;
  none.ScreenHeight = 1080;
  // At 600 dpi the printable 4800 x 6600 is halved to 2400 x 3300. The margins are equal on
  // opposite sides: 2400 - 180 = 2220 and 3300 - 124 = 3176, and on the screen 369 - 28 = 341 and
  // 515 - 19 = 496.
  const TCase cases[] = {
      {"600 dpi printer brought to 300", fine, 2400, 3300, 300, 180, 2220, 124, 3176},
      {"A4 scaled to the screen", none, 369, 515, 46, 28, 341, 19, 496},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto v = TMavaHTMLViewer::Create();
    v->GetPageMetrics(c.Device);
    EXPECT_EQ(v->PageWidth, c.PageWidth);
    EXPECT_EQ(v->PageHeight, c.PageHeight);
    EXPECT_EQ(v->DpiX, c.Dpi);
    EXPECT_EQ(v->DpiY, c.Dpi);
    EXPECT_EQ(v->Left, c.Left);
    EXPECT_EQ(v->Right, c.Right);
    EXPECT_EQ(v->Top, c.Top);
    EXPECT_EQ(v->Bottom, c.Bottom);
    EXPECT_DOUBLE_EQ(v->Zoom(), c.Dpi / 96.0);
  }
}

TEST(HTMLPages, ReferenceDeviceIsA4At300Dpi) {
  const TPageDevice d = ReferencePageDevice();
  EXPECT_TRUE(d.HasPrinter);
  EXPECT_EQ(d.DpiX, 300);
  EXPECT_EQ(d.DpiY, 300);
  // 210 x 297 mm at 300 dpi.
  EXPECT_NEAR(d.PhysicalWidth, 2480, 1);
  // 297 / 25.4 x 300 is 3507.9 and 210 / 25.4 x 300 is 2480.3; the tolerance of one pixel leaves
  // the way of rounding open.
  EXPECT_NEAR(d.PhysicalHeight, 3508, 1);
  EXPECT_GT(d.PageWidth, 2000);
  EXPECT_LE(d.PageWidth, d.PhysicalWidth);
  EXPECT_LE(d.PageHeight, d.PhysicalHeight);
}

// The steps build on one viewer: each changes a setting of the header or footer and asks for the
// box again, so their order matters.
TEST(HTMLPages, HeaderAndFooterBoxes) {
  auto v = TMavaHTMLViewer::Create();
  TPageDevice d;
  d.PhysicalWidth = d.PageWidth = 2480;
  d.PhysicalHeight = d.PageHeight = 3508;
  v->GetPageMetrics(d);
  TRect h, f;
  // Without a logo the header is two lines of 8 pt bold Arial.
  v->HeaderRect(h);
  EXPECT_EQ(h.Top, v->ClipBox.Top);
  // Integer arithmetic from left to right: 2 x 8 x 300 = 4800, and 4800 / 72 gives 66 pixels as
  // the least height.
  EXPECT_GE(h.Bottom - h.Top, 2 * 8 * 300 / 72);
  // A logo of 600 x 300 pixels at 600 dpi: round(300 x 0.5 x 1.01).
  v->Logo = QImage(600, 300, QImage::Format_RGB32);
  v->HeaderRect(h);
  // 300 pixels at 600 dpi are 150 at 300 dpi, and 150 x 1.01 = 151.5 rounds to 152. The height is
  // also stored in Header.Height, checked next.
  EXPECT_EQ(h.Bottom - h.Top, 152);
  EXPECT_EQ(v->Header.Height, 152);
  // Spanning the page: the logo's aspect over the whole page width.
  v->Header.WithinMargins = false;
  v->HeaderRect(h);
  EXPECT_EQ(h.Left, 0);
  EXPECT_EQ(h.Right, v->PageWidth);
  // The logo is twice as wide as high, so the box is half as high as the page is wide: 1240 for a
  // width of 2480.
  EXPECT_EQ(h.Bottom - h.Top, v->PageWidth / 2);
  v->Header.Visible = false;
  v->HeaderRect(h);
  // A hidden header still gives a rectangle, one without height, so code that reads its Bottom
  // needs no special case.
  EXPECT_EQ(h.Bottom, h.Top);
  // The footer ends at the clip box and is as high as the page number at
  // 7 pt (it is larger than a 6 pt line).
  v->FooterRect(f);
  EXPECT_EQ(f.Bottom, v->ClipBox.Bottom);
  EXPECT_GE(f.Bottom - f.Top, 6 * 300 / 72);
  // The bounds are loose because font metrics vary: at least 6 x 300 / 72 = 25 pixels and less
  // than 4 x 7 x 300 / 72 = 116.
  EXPECT_LT(f.Bottom - f.Top, 4 * 7 * 300 / 72);
  v->Footer.Visible = false;
  v->FooterRect(f);
  EXPECT_EQ(f.Top, f.Bottom);
}

TEST(HTMLPages, RendersPagesAsMetafilesOfThePageSize) {
  auto v = TMavaHTMLViewer::Create();
  v->ParseDocument(PagesOfWords(60));
  ASSERT_TRUE(v->Render(TinyPageDevice()));
  ASSERT_GT(v->PageCount(), 3);
  EXPECT_FALSE(v->PagesInFile());
  for (std::int32_t i = 0; i < v->PageCount(); ++i) {
    auto page = v->GetPage(i);
    ASSERT_NE(page, nullptr) << i;
    EXPECT_EQ(page->Width(), 220);
    EXPECT_EQ(page->Height(), 110);
  }
  // Page indexes start at 0, so PageCount() is one past the last. An index outside the range gives
  // null.
  EXPECT_EQ(v->GetPage(v->PageCount()), nullptr);
  EXPECT_EQ(v->GetPage(-1), nullptr);
  EXPECT_FALSE(v->Busy);
  EXPECT_DOUBLE_EQ(v->Zoom(), 1.0);

  // Laying out again gives the same pages, and an empty body no page.
  const std::int32_t pages = v->PageCount();
  // A second Render() must replace the pages; if it appended them, the count would double.
  ASSERT_TRUE(v->Render(TinyPageDevice()));
  EXPECT_EQ(v->PageCount(), pages);
  auto empty = TMavaHTMLViewer::Create();
  empty->ParseDocument("<html><body></body></html>");
  // Success does not mean that there are pages: an empty body renders with true and a count of 0.
  ASSERT_TRUE(empty->Render(TinyPageDevice()));
  EXPECT_EQ(empty->PageCount(), 0);
}

TEST(HTMLPages, PageFileFromThe500thPage) {
  auto v = TMavaHTMLViewer::Create();
  v->ParseDocument(PagesOfWords(8000));
  ASSERT_TRUE(v->Render(TinyPageDevice()));
  const std::int32_t pages = v->PageCount();
  // Without more pages than the limit, nothing below would test the page file, so the test stops
  // here.
  ASSERT_GT(pages, TMavaHTMLViewer::PagesInMemory);
  ASSERT_TRUE(v->PagesInFile());
  // Kept now because the name is needed after ReleasePages(), to see that the file is gone.
  const QString name = QString::fromStdString(v->PageFileName());
  ASSERT_TRUE(QFileInfo::exists(name));
  // The mask leaves only the rights of group and others, and none may remain: the page file is for
  // its owner alone.
  EXPECT_EQ(QFile::permissions(name) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
  // Pages from memory and from the file read back alike, in order.
  for (std::int32_t i : {0, 1, TMavaHTMLViewer::PagesInMemory - 1, TMavaHTMLViewer::PagesInMemory, pages - 1}) {
    // The indexes stand on both sides of the limit, PagesInMemory - 1 and PagesInMemory, besides
    // the first two pages and the last, so a page lost or shifted at the change of store would
    // give a null here or at the end.
    auto page = v->GetPage(i);
    ASSERT_NE(page, nullptr) << i;
    EXPECT_EQ(page->Width(), 220);
  }
  EXPECT_EQ(v->GetPage(pages), nullptr);
  // Drops the pages in both places: the count falls to 0 and the page file is deleted.
  v->ReleasePages();
  EXPECT_EQ(v->PageCount(), 0);
  EXPECT_FALSE(QFileInfo::exists(name));
}

TEST(HTMLPages, PrintsToAPdfOfA4Pages) {
  auto v = TMavaHTMLViewer::Create();
  std::string html = "<html><body>";
  for (int i = 0; i < 3; ++i)
    html += "<p style=\"page-break-before: always\">Displacement " + std::to_string(i) + " t</p>";
  html += "</body></html>";
  v->ParseDocument(html);
  ASSERT_TRUE(v->Render());
  ASSERT_GE(v->PageCount(), 1);
  QTemporaryDir dir;
  const QString file = dir.filePath("report.pdf");
  QPdfWriter printer(file);
  printer.setResolution(300);
  printer.setPageSize(QPageSize(QPageSize::A4));

  // Print() takes page numbers from 1, the last one included, whereas GetPage() counts from 0.
  ASSERT_TRUE(v->Print(printer, 1, v->PageCount()));

  const TPagesProgram check = RunPagesProgram("qpdf", {"--check", file});
  // GTEST_SKIP returns from the test, so without qpdf the checks by pdfinfo and pdftotext are not
  // reached either. Rendering and printing have been checked by then.
  if (!check.Available) GTEST_SKIP() << "qpdf is not installed";
  EXPECT_EQ(check.ExitCode, 0) << check.Output;
  const TPagesProgram info = RunPagesProgram("pdfinfo", {file});
  if (!info.Available) GTEST_SKIP() << "pdfinfo is not installed";
  const auto pagesAt = info.Output.find("Pages:");
  ASSERT_NE(pagesAt, std::string::npos) << info.Output;
  // "Pages:" has six characters, so the number is read from just after the colon; atoi skips the
  // blanks before it and stops at the line end.
  EXPECT_EQ(std::atoi(info.Output.c_str() + pagesAt + 6), v->PageCount()) << info.Output;
  EXPECT_NE(info.Output.find("(A4)"), std::string::npos) << info.Output;
  const TPagesProgram text = RunPagesProgram("pdftotext", {file, "-"});
  if (text.Available) {
    // The text comes from the last of the three paragraphs, so finding it shows that printing
    // reached the end.
    EXPECT_NE(text.Output.find("Displacement 2 t"), std::string::npos) << text.Output;
  }
}

TEST(HTMLPages, SavedHtmlKeepsCodePage1252AndEveryCharacter) {
  struct TCase {
    const char* Utf8;
    std::string Expected;
  };
  // Characters outside the code page become decimal references: E8 88 B9 is U+8239, which is
  // 33337. A malformed byte becomes U+FFFD, 65533. Markup passes unchanged, as this step does not
  // escape. The literal after \xFF is split because the b would otherwise be read as part of the
  // hex escape.
  const TCase cases[] = {
      {"plain <b>", "plain <b>"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\xE9t\xE9 \x80"},               // é and € are in the code page
      {"\xCE\x94 \xCE\xA6 \xE8\x88\xB9", "&#916; &#934; &#33337;"},       // Δ, Φ and a CJK name are not
      {"\xF0\x9F\x9A\xA2", "&#128674;"},                                   // four bytes
      {"a\xFF" "b\xC3", "a&#65533;b&#65533;"},                             // malformed bytes
  };
  for (const TCase& c : cases) EXPECT_EQ(HTMLTextToWin1252(c.Utf8), c.Expected) << c.Utf8;

  auto v = TMavaHTMLViewer::Create();
  std::vector<std::string> lines = {"<html><body><h1>Tank \xCE\x94 &lt;1&gt;</h1>",
                                    "<table><tr><td>\xCE\xA6</td><td>\xE8\x88\xB9</td></tr></table>",
                                    "<p>Displacement 1234.5 t</p></body></html>"};
  v->LoadReport("Ship & \xCE\x94", "", "", "", lines);
  // LoadReport() empties the caller's vector, so a caller that still needs the lines must copy
  // them first.
  EXPECT_TRUE(lines.empty());
  QTemporaryDir dir;
  const std::string file = dir.filePath("report.html").toStdString();
  ASSERT_TRUE(v->SaveAsHTML(file));
  // The images folder is made even though these lines hold no picture.
  EXPECT_TRUE(QFileInfo(dir.filePath("images")).isDir());
  QFile f(QString::fromStdString(file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::string saved = f.readAll().toStdString();
  // Searching backwards from position 0 can only match at the very start, so this is a test for
  // the prefix.
  EXPECT_EQ(saved.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(saved.find("windows-1252"), std::string::npos);
  for (const char* s : {"&#916;", "&#934;", "&#33337;", "1234.5", "Ship &amp; &#916;"})
    EXPECT_NE(saved.find(s), std::string::npos) << s;
  // Catches UTF-8 written out unconverted: a raw Δ would be the bytes CE 94, and 94 lies in the
  // refused range. 80 is let through as the euro sign of the code page.
  for (unsigned char c : saved) EXPECT_TRUE(c < 0x80 || c >= 0xA0 || c == 0x80) << int(c);
  // Read back by tidy: no errors (warnings are allowed).
  const TPagesProgram tidy = RunPagesProgram("tidy", {"-q", "-e", QString::fromStdString(file)});
  if (!tidy.Available) GTEST_SKIP() << "tidy is not installed";
  // tidy exits with 1 for warnings and 2 for errors.
  EXPECT_LT(tidy.ExitCode, 2) << tidy.Output;
}

TEST(HTMLPages, ReportOfAHundredPages) {
  // As the calculations write them: per page a heading, a table of 60 rows
  // with a head row, and a page break.
  TReportLines lines;
  for (int page = 1; page <= 100; ++page) {
    lines.Add(HTMLHeader("Loading condition " + std::to_string(page), 2));
    TReportRows head, body, foot;
    AddReportLine(AddTableRow({"Item", "Weight", "LCG", "TCG", "VCG", "FSM"}, {}, {}), head);
    for (int r = 0; r < 60; ++r) {
      std::vector<std::string> cells;
      // The value encodes page, row and column. A page uses page x 1000 up to page x 1000 + 595,
      // so no number occurs on two pages, and page 1, row 2, column 4 gives 1000 + 20 + 4 = 1024,
      // looked up at the end.
      for (int c = 0; c < 6; ++c) cells.push_back(std::to_string(page * 1000 + r * 10 + c));
      AddReportLine(AddTableRow(cells, {}, {}), body);
    }
    TReportLines table;
    AddTable(table, "100%", head, body, foot, "Weights", "");
    for (int i = 0; i < table.Count(); ++i) lines.Add(table[i]);
    lines.Add("<p style=\"page-break-after: always\"></p>");
  }
  TMavaHTMLStyleSheet sheet("Default");
  HTMLDocument(&sheet, lines);
  // A copy as plain strings, which LoadReport() takes and empties.
  std::vector<std::string> text(lines.begin(), lines.end());
  auto v = TMavaHTMLViewer::Create();
  v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
  v->LoadReport("Ship", "", "", "", text);
  ASSERT_TRUE(v->Render());
  // A break after each of the 100 conditions asks for at least 100 pages; the upper bound allows
  // three pages for each condition.
  EXPECT_GE(v->PageCount(), 100);
  EXPECT_LE(v->PageCount(), 300);

  // The pages draw as pictures with ink inside the margins.
  QTemporaryDir dir;
  for (std::int32_t i : {0, v->PageCount() - 1}) {
    auto page = v->GetPage(i);
    ASSERT_NE(page, nullptr);
    // A quarter of the size in each direction keeps the count of pixels small, while text still
    // leaves enough dark ones.
    QImage image(v->PageWidth / 4, v->PageHeight / 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    page->Draw(p, QRectF(0, 0, image.width(), image.height()));
    // Ended before the pixels are read and the image saved, so that the drawing is complete.
    p.end();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    // A blank page would have no dark pixels; 500 asks for real content and not a stray line.
    EXPECT_GT(dark, 500) << i;
    EXPECT_TRUE(image.save(dir.filePath(QString("page-%1.png").arg(i))));
  }

  // The saved document passes tidy and html5lib.
  const std::string html = dir.filePath("report.html").toStdString();
  ASSERT_TRUE(v->SaveAsHTML(html));
  const TPagesProgram tidy = RunPagesProgram("tidy", {"-q", "-e", QString::fromStdString(html)});
  // Missing tidy or html5lib only leaves out its own check here, and the test goes on to printing.
  if (tidy.Available) EXPECT_LT(tidy.ExitCode, 2) << tidy.Output.substr(0, 3000);
  const reporttest::TToolResult strict = reporttest::Html5libStrict(html);
  if (strict.Available) EXPECT_EQ(strict.ExitCode, 0) << strict.Output;

  // Printed, every page is there, and a known table value reads back.
  const QString pdf = dir.filePath("report.pdf");
  QPdfWriter printer(pdf);
  printer.setResolution(300);
  printer.setPageSize(QPageSize(QPageSize::A4));
  ASSERT_TRUE(v->Print(printer, 1, v->PageCount()));
  const TPagesProgram info = RunPagesProgram("pdfinfo", {pdf});
  // Missing pdfinfo does end the test, so qpdf and pdftotext are not run either.
  if (!info.Available) GTEST_SKIP() << "pdfinfo is not installed";
  const auto pagesAt = info.Output.find("Pages:");
  ASSERT_NE(pagesAt, std::string::npos);
  EXPECT_EQ(std::atoi(info.Output.c_str() + pagesAt + 6), v->PageCount());
  const TPagesProgram check = RunPagesProgram("qpdf", {"--check", pdf});
  if (check.Available) EXPECT_EQ(check.ExitCode, 0) << check.Output.substr(0, 2000);
  // Only page 1 is extracted, where the value 1024 from the first table must stand.
  const TPagesProgram words = RunPagesProgram("pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
  if (words.Available) EXPECT_NE(words.Output.find("1024"), std::string::npos) << words.Output.substr(0, 2000);
}

