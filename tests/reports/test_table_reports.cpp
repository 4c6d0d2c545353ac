// Reports of records kept with the model: the ship identification record and
// the imported tables, read back by html5lib's strict parser and tidy.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "ReportTestSupport.h"
#include "hydrostatics/MavaImportedTables.h"
#include "model/TavrenTables.h"
#include "reports/MavaReportWriter.h"

using namespace reporttest;

namespace {

// What tidy says of the writer's deliberate presentational attributes.
bool TableReportTidyAccepts(const std::string& Line) {
  // Static, so the pattern is compiled once and not for each line checked.
  static const std::regex accepted(
      "line [0-9]+ column [0-9]+ - Warning: ("
      "<(table|td)> attribute \"(width|align)\" not allowed for HTML5"
      "|inserting missing 'title' element"
      "|<table> lacks \"summary\" attribute"
      "|trimming empty <td>"
      ")");
  // The pattern may match anywhere in the line, so text after the accepted wording does not
  // matter; a line with any other message fails the check.
  return std::regex_search(Line, accepted);
}

// Lines is taken by value because HTMLDocument turns the fragment into a whole document; the
// caller's lines stay as they were.
void CheckTableReportHtml(const std::string& Name, TReportLines Lines) {
  HTMLDocument(nullptr, Lines);
  const std::string file = WriteTempFile(Name, Lines.Text());
  ASSERT_FALSE(file.empty());
  const TToolResult html5 = Html5libStrict(file);
  // A missing tool counts as a failure, not as a skipped check, so the test cannot pass without
  // the HTML having been read.
  if (!html5.Available)
    ADD_FAILURE() << "python3-html5lib is not installed";
  else
    EXPECT_EQ(html5.ExitCode, 0) << html5.Output;
  const TToolResult tidy = TidyErrors(file);
  if (!tidy.Available) {
    ADD_FAILURE() << "tidy is not installed";
    return;
  }
  // Tidy exits with 1 for warnings and 2 for errors. Warnings pass here and are then checked line
  // by line.
  EXPECT_LT(tidy.ExitCode, 2) << tidy.Output;
  std::istringstream report(tidy.Output);
  for (std::string line; std::getline(report, line);)
    if (!line.empty()) EXPECT_TRUE(TableReportTidyAccepts(line)) << line;
}

}  // namespace

TEST(ShipIdentificationReport, EscapedStyledAndValid) {
  TTavrenProjects projects;
  TTavrenData& record = *projects.Item(0);
  TTavrenDataParameter& name = *record.GetParameter(0);
  // Markup characters and a letter outside ASCII in one cell: the first must come out as entities,
  // the letter unchanged.
  name.Cells[1].Text = "<Nordwind> & Söhne";
  name.Cells[1].Bold = true;
  name.Cells[1].Italic = true;
  name.Cells[2].Text = "\"A&B\"";
  name.Cells[2].Alignment = 1;
  record.GetParameter(1)->Cells[1].Alignment = 2;

  TReportLines lines;
  record.ToReport(lines, "Ship <data> & co", 9);
  const std::string text = lines.Text();
  EXPECT_NE(text.find("<h6>Ship &lt;data&gt; &amp; co</h6>"), std::string::npos);
  EXPECT_NE(text.find("<i><b>&lt;Nordwind&gt; &amp; Söhne</b></i>"), std::string::npos);
  EXPECT_NE(text.find("&quot;A&amp;B&quot;"), std::string::npos);
  EXPECT_EQ(text.find("<Nordwind>"), std::string::npos);
  EXPECT_NE(text.find("width=\"70%\""), std::string::npos);
  // Nine rows, the empty sixth one included, and no empty tags.
  std::size_t rows = 0;
  // Each search starts one character after the last hit, so every opening row tag is counted once.
  for (std::size_t at = text.find("<tr"); at != std::string::npos; at = text.find("<tr", at + 1)) ++rows;
  EXPECT_EQ(rows, 9u);
  EXPECT_EQ(text.find("<b></b>"), std::string::npos);
  CheckTableReportHtml("ship_identification.html", lines);

  TReportLines untitled;
  record.ToReport(untitled, "", 2);
  // An empty title must not leave an empty heading. The search for "<h" works because the lines
  // are still a fragment, without the html and head tags.
  EXPECT_EQ(untitled.Text().find("<h"), std::string::npos);
}

TEST(ShipIdentificationReport, AnEmptyRecordWritesNothing) {
  TTavrenProjects projects;
  TMavaFileBuffer b;
  b.AddInteger(0);  // no rows
  b.Rewind();
  projects.Item(0)->LoadBinary(b, 100);
  ASSERT_TRUE(projects.Item(0)->IsEmpty());
  TReportLines lines;
  projects.Item(0)->ToReport(lines, "Ship", 1);
  EXPECT_EQ(lines.Count(), 0);
}

TEST(ImportedTableReport, TitleTrimNamesAndValues) {
  TMavaTankTables tanks;
  tanks.SetColumnTypes({PtLevel, PtVolume, PtVCG});
  TMavaTabulatedData* t = tanks.AddTable();
  t->Description = "<FO 1> & more";
  t->Trim = 0.5;
  // The first index of SetValue is the column and the second the row, both from 0. Only the second
  // row is filled here.
  t->SetRowCount(2);
  t->SetValue(0, 1, 1.0);
  t->SetValue(1, 1, 12.34567);
  t->SetValue(2, 1, 0.5);
  TReportLines lines;
  tanks.Report(lines);
  const std::string text = lines.Text();
  EXPECT_NE(text.find("OV_Table_Title"), std::string::npos);
  EXPECT_NE(text.find("Hydrostatics report"), std::string::npos);
  EXPECT_NE(text.find("<b>Trim : 0.500</b>"), std::string::npos);
  EXPECT_NE(text.find("<b>Sounding</b>"), std::string::npos);
  // The brackets tie the match to a complete cell. The trim is printed as 0.500 as well, but with
  // a blank before it, so it cannot satisfy this check.
  EXPECT_NE(text.find(">0.500<"), std::string::npos);  // VCG with 3 decimals
  CheckTableReportHtml("imported_table.html", lines);
}
