// Reports in other scripts and with the characters PDF strings escape,
// saved as PDF and read back by qpdf and poppler.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"
#include "support/FileSizeLimit.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"

namespace {

std::unique_ptr<TMavaHTMLViewer> PdfReadingViewer(const std::vector<std::string>& Body, TReportPictures& Pictures) {
  TReportLines lines;
  lines.Add("<html><head><title>t</title></head><body>");
  for (const std::string& s : Body) lines.Add(s);
  lines.Add("</body></html>");
  auto v = TMavaHTMLViewer::Create();
  v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
  std::vector<std::string> text(lines.begin(), lines.end());
  v->LoadReport("Reading", "", "", "", text, &Pictures);
  EXPECT_TRUE(v->Render());
  return v;
}

TToolRun PdfReadingRun(const QString& Tool, const QStringList& Args) {
  const TToolRun run = RunOutsideTool(Tool, Args);
  EXPECT_TRUE(run.Ok()) << run.Report();
  return run;
}

// Headings and paragraphs in Greek, Cyrillic, Chinese (where a font of the
// system has its glyphs: the report's own font has none, the screen falls
// back to another one and so does the PDF), decomposed accents and the
// bytes PDF strings escape come back from the file as the same characters,
// in the page text and in the outline, with every font whose codes are
// glyph ids carried in the file.
TEST(PdfReportReading, TextInOtherScriptsReadsBack) {
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(pdftotext, "pdftotext", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(pdffonts, "pdffonts", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
  TDialogRecorder dialogs;
  TReportPictures pictures;
  std::vector<std::string> samples = {"Ελληνικά κείμενο ΔGM", "Остойчивость судна", "Cafe\xCC\x81 n\xCC\x83",
                                      "(a) \\b\\ <c> 100% #1 [d] {e} )("};
  const TToolRun han = RunOutsideTool("fc-list", {":charset=4e2d", "family"});
  const bool chinese = han.Ok() && !han.Out.trimmed().isEmpty();
  if (chinese) samples.push_back("中文字符测试");
  std::vector<std::string> body;
  for (const auto& s : samples) {
    body.push_back(HTMLHeader(HTMLText(s), 1));
    body.push_back("<p>" + HTMLText(s) + "</p>");
  }
  auto v = PdfReadingViewer(body, pictures);
  QTemporaryDir dir;
  const QString pdf = dir.filePath("scripts.pdf");
  ASSERT_TRUE(v->SaveAsPDF(0, pdf.toStdString(), false));
  EXPECT_EQ(dialogs.Count(), 0u);
  PdfReadingRun(qpdf, {"--check", pdf});
  const std::string text = PdfReadingRun(pdftotext, {"-enc", "UTF-8", pdf, "-"}).Out.toStdString();
  const TToolRun outline = PdfReadingRun(qpdf, {"--json", "--json-key=outlines", pdf});
  QStringList titles;
  for (const QString& line : QString::fromUtf8(outline.Out).split(QChar(10)))
    if (line.trimmed().startsWith("\"title\"")) titles << line.trimmed();
  for (const auto& s : samples) {
    SCOPED_TRACE(s);
    // Twice: the heading and its paragraph.
    const auto first = text.find(s);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(s, first + s.size()), std::string::npos) << text;
    // JSON escapes the backslashes of the title.
    QString json = QString::fromStdString(s);
    json.replace("\\", "\\\\");
    EXPECT_TRUE(titles.contains("\"title\": \"" + json + "\"")) << titles.join("\n").toStdString();
  }
  const std::string fonts = PdfReadingRun(pdffonts, {pdf}).Out.toStdString();
  EXPECT_FALSE(std::regex_search(fonts, std::regex(R"(CID TrueType\s+Identity-H\s+no)"))) << fonts;
  if (chinese) EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
  const TToolRun shown = PdfReadingRun(pdftoppm, {"-r", "20", "-png", pdf, dir.filePath("page")});
  EXPECT_FALSE(shown.Err.contains("non-embedded")) << shown.Report();
}

// A disk that fills up while the file is written, in its last buffered
// bytes (a short report) or in the middle (a picture of 270 kB): the user
// is told why, the file saved before stays as it was and no half file is
// left beside it.
TEST(PdfReportReading, AFailingWriteKeepsTheOldFile) {
  for (const bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "picture" : "short");
    TDialogRecorder dialogs;
    TReportPictures pictures;
    TReportRows head, rows, foot;
    AddReportLine(AddTableRow({"Row", "Value"}, {}, {"left", "right"}), head);
    for (int i = 0; i < 400; ++i)
      AddReportLine(AddTableRow({"r" + std::to_string(i), std::to_string(1000 + i)}, {}, {"left", "right"}), rows);
    TReportLines lines;
    AddTable(lines, "100%", head, rows, foot, "Rows", "");
    if (picture) {
      QImage noise(300, 300, QImage::Format_RGB32);
      for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y) % 253, (x + 3 * y) % 241));
      HTMLImage(std::make_unique<TPNGGraphic>(noise), "Noise", &lines, pictures, 300, 300, false, "");
    }
    auto v = PdfReadingViewer(std::vector<std::string>(lines.begin(), lines.end()), pictures);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    {
      QFile old(pdf);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("old contents");
    }
    // Files of this process may not grow past 4 KiB: writes beyond fail as
    // on a full disk.
    bool written = true;
    {
      TFileSizeLimit limit(4096);
      ASSERT_TRUE(limit.Held);
      written = v->SaveAsPDF(0, pdf.toStdString(), false);
    }
    EXPECT_FALSE(written);
    ASSERT_EQ(dialogs.Count(), 1u);
    const std::string said = dialogs.Messages()[0].Text;
    EXPECT_NE(said.find("Unable to save document to"), std::string::npos) << said;
    EXPECT_NE(said.find(std::strerror(EFBIG)), std::string::npos) << said;
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.pdf"});
  }
}

// The PDF page takes the orientation of the paper the report was laid out
// on and fits the paper: as long as it in one direction, at most as wide in
// the other (the page keeps the proportion of the laid-out area, which is
// the paper less the printer's margins).
TEST(PdfReportReading, PageSizesAndOrientation) {
  ORLAVO_REQUIRE_TOOL(pdfinfo, "pdfinfo", "poppler-utils");
  struct TCase {
    const char* Name;
    std::int32_t Width, Height;  // pixels at 300 dots per inch
    int PaperWidth, PaperHeight;  // points
  };
  const TCase cases[] = {
      {"A4 portrait", 2480, 3508, 595, 842},
      {"A4 landscape", 3508, 2480, 842, 595},
      {"letter", 2550, 3300, 612, 792},
      {"A3 landscape", 4961, 3508, 1191, 842},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDialogRecorder dialogs;
    TReportPictures pictures;
    TReportLines lines;
    lines.Add("<html><head><title>t</title></head><body><p>Paper</p></body></html>");
    auto v = TMavaHTMLViewer::Create();
    v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
    std::vector<std::string> text(lines.begin(), lines.end());
    v->LoadReport("Paper", "", "", "", text, &pictures);
    TPageDevice device = ReferencePageDevice();
    device.PhysicalWidth = c.Width;
    device.PhysicalHeight = c.Height;
    device.PageWidth = c.Width - (ReferencePageDevice().PhysicalWidth - ReferencePageDevice().PageWidth);
    device.PageHeight = c.Height - (ReferencePageDevice().PhysicalHeight - ReferencePageDevice().PageHeight);
    ASSERT_TRUE(v->Render(device));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("paper.pdf");
    ASSERT_TRUE(v->SaveAsPDF(0, pdf.toStdString(), false));
    const std::string info = PdfReadingRun(pdfinfo, {pdf}).Out.toStdString();
    std::smatch size;
    ASSERT_TRUE(std::regex_search(info, size, std::regex(R"(Page size:\s+(\d+) x (\d+) pts)"))) << info;
    const int w = std::stoi(size[1]), h = std::stoi(size[2]);
    if (c.PaperWidth > c.PaperHeight) {
      EXPECT_EQ(w, c.PaperWidth) << info;
      EXPECT_LE(h, c.PaperHeight) << info;
      EXPECT_GT(h, c.PaperHeight * 95 / 100) << info;
    } else {
      EXPECT_EQ(h, c.PaperHeight) << info;
      EXPECT_LE(w, c.PaperWidth) << info;
      EXPECT_GT(w, c.PaperWidth * 95 / 100) << info;
    }
  }
}

}  // namespace
