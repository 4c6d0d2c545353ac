// Reports in other scripts and with the characters PDF strings escape,
// saved as PDF and read back by qpdf and poppler.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportWriter.h"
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

}  // namespace
