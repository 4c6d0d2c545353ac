// What a reader of a report takes away from it, read back by outside
// programs: the saved HTML by html5lib, tidy and LibreOffice (as the office
// hand-over opens it), printed pages by poppler; user text with markup
// characters and non-Latin scripts, reports of one page and of hundreds,
// and saves that cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QUrl>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportViewerLogic.h"
#include "reports/MavaReportWriter.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"

namespace {

// Names a user may give tanks and ships: markup characters, and scripts far
// from code page 1252 next to characters inside it.
const std::vector<std::string>& OrbUserTexts() {
  static const std::vector<std::string> texts = {
      "Tank <1> & \"P\"",   "</p><script>x</script>", "Δεξαμενή καυσίμου",  "Цистерна №3",
      "燃料油舱",           "خزان الوقود",            "Ballast 5° Süd",      "a&amp;b",
  };
  return texts;
}

// A report of Pages pages, each a heading, a paragraph and a table row that
// hold the user's texts.
std::unique_ptr<TMavaHTMLViewer> OrbReport(int Pages, const std::string& Title = "Orb report") {
  auto v = TMavaHTMLViewer::Create();
  std::string text = "<html><body>";
  const auto& names = OrbUserTexts();
  for (int i = 1; i <= Pages; ++i) {
    const std::string& name = names[static_cast<std::size_t>(i - 1) % names.size()];
    text += i > 1 ? "<h1 style=\"page-break-before:always\">" : "<h1>";
    text += "Page " + std::to_string(i) + " " + HTMLText(name) + "</h1>";
    text += "<p>Sounding of " + HTMLText(name) + " on page " + std::to_string(i) + ".</p>";
    text += "<table><tr><td>" + HTMLText(name) + "</td><td>" + std::to_string(i) + ".000</td></tr></table>";
  }
  text += "</body></html>";
  std::vector<std::string> lines{text};
  v->LoadReport(Title, "", "", "", lines);
  EXPECT_TRUE(v->Render());
  return v;
}

QString OrbPython() { return FindOutsideTool("/usr/bin/python3"); }

// The body text html5lib reads from the file, decoded as a browser does
// (from the file's own charset declaration), and the title.
const char* const kOrbHtml5libText = R"PY(
import sys, json, html5lib
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), treebuilder='etree', namespaceHTMLElements=False)
body = ''.join(doc.find('body').itertext())
title = ''.join(doc.find('head/title').itertext())
sys.stdout.write(json.dumps({'body': body, 'title': title, 'h1': len(doc.findall('.//h1')),
                             'script': len(doc.findall('.//script'))}))
)PY";

QJsonObject OrbHtml5lib(const QString& Python, const QString& File) {
  const TToolRun run = RunOutsideTool(Python, {"-c", kOrbHtml5libText, File});
  EXPECT_TRUE(run.Ok()) << run.Report();
  return QJsonDocument::fromJson(run.Out).object();
}

bool OrbHasHtml5lib(const QString& Python) {
  return !Python.isEmpty() && RunOutsideTool(Python, {"-c", "import html5lib"}).Ok();
}

}  // namespace

TEST(ReportReadBack, SavedHtmlKeepsUserTextForHtml5libAndTidy) {
  const QString python = OrbPython();
  ORLAVO_REQUIRE_INSTALLED(OrbHasHtml5lib(python), "html5lib");
  ORLAVO_REQUIRE_TOOL(tidy, "tidy", "tidy");
  for (const int pages : {1, 8, 300}) {
    SCOPED_TRACE(pages);
    auto v = OrbReport(pages, "Tug & <Tow> Δ");
    ASSERT_EQ(v->PageCount(), pages);
    QTemporaryDir dir;
    const QString file = dir.filePath("report.html");
    ASSERT_TRUE(v->SaveAsHTML(file.toStdString()));
    const QJsonObject read = OrbHtml5lib(python, file);
    EXPECT_EQ(read["title"].toString().toStdString(), "Tug & <Tow> Δ");
    EXPECT_EQ(read["h1"].toInt(), pages);
    const std::string body = read["body"].toString().toStdString();
    for (std::size_t i = 0; i < std::min<std::size_t>(pages, OrbUserTexts().size()); ++i)
      EXPECT_NE(body.find(OrbUserTexts()[i]), std::string::npos) << OrbUserTexts()[i];
    EXPECT_NE(body.find("Page " + std::to_string(pages) + " "), std::string::npos);
    // The markup of a name stays text: no element came of it.
    EXPECT_EQ(read["script"].toInt(), 0);
    // tidy does not read the charset declaration: it is told the code page.
    const TToolRun checked = RunOutsideTool(tidy, {"-q", "-e", "-win1252", file});
    EXPECT_TRUE(checked.Ok()) << checked.Report();
    EXPECT_EQ(checked.Err.trimmed().toStdString(), "");  // not even a warning
  }
}

TEST(ReportReadBack, EmptyReportSavesAValidDocument) {
  const QString python = OrbPython();
  ORLAVO_REQUIRE_INSTALLED(OrbHasHtml5lib(python), "html5lib");
  auto v = TMavaHTMLViewer::Create();
  std::vector<std::string> lines;
  v->LoadReport("Empty", "", "", "", lines);
  v->Render();
  QTemporaryDir dir;
  const QString file = dir.filePath("empty.html");
  ASSERT_TRUE(v->SaveAsHTML(file.toStdString()));
  const QJsonObject read = OrbHtml5lib(python, file);
  EXPECT_EQ(read["title"].toString(), "Empty");
  EXPECT_EQ(read["h1"].toInt(), 0);
}

// The office hand-over gives LibreOffice the saved HTML: what it reads of it
// (converted headless to UTF-8 text) holds the user's texts.
TEST(ReportReadBack, LibreOfficeReadsTheHandedOverHtml) {
  ORLAVO_REQUIRE_TOOL(office, "soffice", "libreoffice-writer-nogui");
  auto v = OrbReport(8);
  QTemporaryDir dir;
  const QString file = dir.filePath("report.html");
  ASSERT_TRUE(v->SaveAsHTML(file.toStdString()));
  const QString profile = QUrl::fromLocalFile(dir.filePath("profile")).toString();
  const TToolRun run =
      RunOutsideTool(office, {"-env:UserInstallation=" + profile, "--headless", "--convert-to",
                              "txt:Text (encoded):UTF8", "--outdir", dir.filePath("out"), file},
                     {}, 180000);
  ASSERT_TRUE(run.Ok()) << run.Report();
  QFile text(dir.filePath("out/report.txt"));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << run.Out.toStdString();
  const std::string read = QString::fromUtf8(text.readAll()).toStdString();
  for (const std::string& name : OrbUserTexts()) EXPECT_NE(read.find(name), std::string::npos) << name;
  EXPECT_NE(read.find("Page 8 "), std::string::npos);
}

// A save that cannot be written returns false and leaves what was there:
// the target a folder, the folder a file.
TEST(ReportReadBack, SaveThatCannotBeWrittenLeavesWhatWasThere) {
  auto v = OrbReport(2);
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.html"));
  QFile plain(dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.write("kept");
  plain.close();
  for (const QString& target : {dir.filePath("taken.html"), dir.filePath("plain/report.html")}) {
    SCOPED_TRACE(target.toStdString());
    EXPECT_FALSE(v->SaveAsHTML(target.toStdString()));
    EXPECT_FALSE(v->SaveError.empty());
  }
  // Nothing was written beside a target that cannot be replaced.
  EXPECT_FALSE(QDir(dir.path()).exists("images"));
  ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
  EXPECT_EQ(plain.readAll(), "kept");
  EXPECT_TRUE(QDir(dir.filePath("taken.html")).isEmpty());
  // A folder that is missing is made.
  EXPECT_TRUE(v->SaveAsHTML(dir.filePath("new/sub/report.html").toStdString()));
  EXPECT_TRUE(QFile::exists(dir.filePath("new/sub/report.html")));
}

// Printed page ranges, read back from the printed PDF by poppler: the page
// count and the first and last pages' own numbers.
TEST(ReportReadBack, PrintedRangesHoldTheirPages) {
  ORLAVO_REQUIRE_TOOL(pdfinfo, "pdfinfo", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(pdftotext, "pdftotext", "poppler-utils");
  auto v = OrbReport(12);
  ASSERT_EQ(v->PageCount(), 12);
  struct TCase {
    int From, To;
    int First, Last;  // 0: nothing printed
  };
  for (const TCase c : {TCase{1, 12, 1, 12}, TCase{3, 5, 3, 5}, TCase{10, 99, 10, 12}, TCase{-4, 1, 1, 1},
                        TCase{7, 7, 7, 7}, TCase{13, 20, 0, 0}, TCase{6, 2, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.From) + ".." + std::to_string(c.To));
    QTemporaryDir dir;
    const QString file = dir.filePath("printed.pdf");
    bool printed = false;
    {
      QPdfWriter printer(file);
      printer.setPageSize(QPageSize(QPageSize::A4));
      printed = v->Print(printer, c.From, c.To);
    }
    EXPECT_EQ(printed, c.First > 0);
    if (!printed) continue;
    const TToolRun info = RunOutsideTool(pdfinfo, {file});
    ASSERT_TRUE(info.Ok()) << info.Report();
    const int count = c.Last - c.First + 1;
    const QRegularExpressionMatch pages =
        QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(info.Out));
    ASSERT_TRUE(pages.hasMatch()) << info.Out.toStdString();
    EXPECT_EQ(pages.captured(1).toInt(), count);
    for (const auto& [at, page] : {std::pair{1, c.First}, std::pair{count, c.Last}}) {
      const TToolRun text =
          RunOutsideTool(pdftotext, {"-f", QString::number(at), "-l", QString::number(at), file, "-"});
      ASSERT_TRUE(text.Ok()) << text.Report();
      EXPECT_TRUE(text.Out.contains("Page " + QByteArray::number(page) + " ")) << at << ": " << text.Out.toStdString();
    }
  }
}

// All pages of a long report in one job.
TEST(ReportReadBack, LongReportPrintsEveryPage) {
  ORLAVO_REQUIRE_TOOL(pdfinfo, "pdfinfo", "poppler-utils");
  auto v = OrbReport(300);
  ASSERT_EQ(v->PageCount(), 300);
  QTemporaryDir dir;
  const QString file = dir.filePath("all.pdf");
  {
    QPdfWriter printer(file);
    ASSERT_TRUE(v->Print(printer, PrintedPages(TMavaPrintChoice::AllPages, {}, 0, v->PageCount())));
  }
  const TToolRun info = RunOutsideTool(pdfinfo, {file});
  ASSERT_TRUE(info.Ok()) << info.Report();
  EXPECT_EQ(QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(info.Out)).captured(1), "300");
}

// The print dialog's answer as pages: "2,5" prints pages 2 and 5, not 2 to 5;
// a range past the end prints what there is.
TEST(ReportReadBack, PrintDialogChoicePrintsThePagesAsked) {
  struct TCase {
    TMavaPrintChoice Choice;
    const char* Ranges;
    int Current;
    std::vector<int> Pages;
  };
  const std::vector<TCase> cases = {
      {TMavaPrintChoice::AllPages, "", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {TMavaPrintChoice::CurrentPage, "", 3, {4}},
      {TMavaPrintChoice::PageRange, "2,5", 0, {2, 5}},
      {TMavaPrintChoice::PageRange, "1-3,7", 0, {1, 2, 3, 7}},
      {TMavaPrintChoice::PageRange, "5,2-3", 0, {2, 3, 5}},
      {TMavaPrintChoice::PageRange, "10-99", 0, {10, 11, 12}},
      {TMavaPrintChoice::PageRange, "13-20", 0, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Ranges);
    EXPECT_EQ(PrintedPages(c.Choice, QPageRanges::fromString(c.Ranges), c.Current, 12), c.Pages);
  }
  EXPECT_TRUE(PrintedPages(TMavaPrintChoice::AllPages, {}, -1, 0).empty());

  ORLAVO_REQUIRE_TOOL(pdftotext, "pdftotext", "poppler-utils");
  auto v = OrbReport(12);
  QTemporaryDir dir;
  const QString file = dir.filePath("printed.pdf");
  {
    QPdfWriter printer(file);
    ASSERT_TRUE(v->Print(printer, std::vector<std::int32_t>{2, 5}));
  }
  const TToolRun text = RunOutsideTool(pdftotext, {file, "-"});
  ASSERT_TRUE(text.Ok()) << text.Report();
  const QList<QByteArray> pages = text.Out.split('\f');
  ASSERT_GE(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains("Page 2 ")) << pages[0].toStdString();
  EXPECT_TRUE(pages[1].contains("Page 5 ")) << pages[1].toStdString();
  EXPECT_TRUE(pages.size() == 2 || pages[2].trimmed().isEmpty());
}
