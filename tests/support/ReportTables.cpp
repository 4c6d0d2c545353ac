/*
 * Reads the tables of an HTML report back as plain text, and checks a whole report page with
 * outside programs. ReportTableCells scans the text by searching for tags, without building a
 * document tree. ReportTable picks one of its tables by title, ReportRow a row of that table, and
 * ReportCellNumber turns a cell into a value. Both lookups answer with an empty vector when
 * nothing matches, so a caller must test for that before indexing.
 */
#include "support/ReportTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <QFile>
#include <QTemporaryDir>

#include "reports/MavaReportWriter.h"
#include "support/OutsideTools.h"

std::vector<std::vector<TReportTableRow>> ReportTableCells(const std::string& Text) {
  std::vector<std::vector<TReportTableRow>> Tables;
  std::size_t At = 0;
  while ((At = Text.find("<table", At)) != std::string::npos) {
    // A missing closing tag gives npos here, so the rows then run to the end of the text and the
    // outer search stops afterwards.
    const std::size_t End = Text.find("</table>", At);
    std::vector<TReportTableRow> Rows;
    std::size_t R = At;
    while ((R = Text.find("<tr", R)) != std::string::npos && R < End) {
      const std::size_t REnd = Text.find("</tr>", R);
      TReportTableRow Row;
      std::size_t C = R;
      while ((C = Text.find("<td", C)) != std::string::npos && C < REnd) {
        const std::size_t Open = Text.find('>', C) + 1, Close = Text.find("</td>", Open);
        std::string Cell;
        bool InTag = false;
        // Drops nested markup by skipping from each '<' to the next '>': "<b>1,5</b> m" becomes
        // "1,5 m". Entities are left as written, apart from a cell that is exactly "&nbsp;".
        for (char Ch : Text.substr(Open, Close - Open)) {
          if (Ch == '<')
            InTag = true;
          else if (Ch == '>')
            InTag = false;
          else if (!InTag)
            Cell += Ch;
        }
        Row.push_back(Cell == "&nbsp;" ? std::string() : Cell);
        C = Close;
      }
      Rows.push_back(Row);
      R = REnd;
    }
    Tables.push_back(Rows);
    At = End;
  }
  return Tables;
}

void CheckReportPage(const std::string& Text, bool Tidy) {
  TReportLines Lines;
  Lines.SetText(Text);
  HTMLDocument(nullptr, Lines);
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const QString Path = Dir.filePath("report.html");
  {
    // The inner scope closes the file, which flushes it, before the outside programs open it by
    // path.
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    const std::string Html = Lines.Text();
    File.write(Html.data(), static_cast<qint64>(Html.size()));
  }
  const QString Python = FindOutsideTool("/usr/bin/python3");
  ORLAVO_REQUIRE_INSTALLED(!Python.isEmpty() && RunOutsideTool(Python, {"-c", "import html5lib"}).Ok(),
                           "python3-html5lib");
  // In strict mode html5lib raises on the first parse error, so Python exits with a failure. The
  // script then adds up the colspans of each row: a row of two cells, one spanning 3, counts as 4
  // columns.
  const TToolRun Strict = RunOutsideTool(
      Python, {"-c",
               "import sys, html5lib\n"
               "doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(\n"
               "    open(sys.argv[1], 'rb').read(), transport_encoding='utf-8')\n"
               "for t, table in enumerate(doc.iter('table')):\n"
               "    widths = [sum(int(c.get('colspan', '1')) for c in r if c.tag == 'td')\n"
               "              for r in table.iter('tr')]\n"
               "    if len(set(widths)) > 1: sys.exit('table %d has rows of %s columns' % (t, widths))\n",
               Path});
  EXPECT_TRUE(Strict.Ok()) << Strict.Report();
  if (!Tidy) return;
  ORLAVO_REQUIRE_TOOL(TidyPath, "tidy", "tidy");
  // Tidy exits with 1 for warnings and 2 for errors, so warnings alone pass.
  const TToolRun Checked = RunOutsideTool(TidyPath, {"-q", "-errors", Path});
  EXPECT_LT(Checked.ExitCode, 2) << Checked.Report();
}

double ReportCellNumber(const std::string& Cell) {
  std::string s;
  // Text before the number is skipped and the first other character after it ends it: "GM 12,5 m"
  // collects "12.5".
  for (char c : Cell)
    if ((c >= '0' && c <= '9') || c == '-' || c == '.')
      s += c;
    else if (c == ',')
      s += '.';
    else if (!s.empty())
      break;
  return s.empty() ? NAN : std::stod(s);
}

std::vector<TReportTableRow> ReportTable(const std::string& Html, const std::string& Title) {
  for (const auto& T : ReportTableCells(Html))
    if (!T.empty() && !T[0].empty() && T[0][0] == Title) return T;
  return {};
}

TReportTableRow ReportRow(const std::vector<TReportTableRow>& Table, const std::string& First) {
  for (const TReportTableRow& R : Table)
    if (!R.empty() && R[0] == First) return R;
  return {};
}
