// The box compartment's geometry rows in the property report: what it is
// cut from (the hull with all or some layers, or an external tank), the
// simple and the advanced boundary rows in project units, and the whole
// page read back by html5lib (strict) and tidy.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "support/OutsideTools.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tank_fixtures.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaTankListModule.h"

namespace {

struct TBoxReportFixture {
  std::unique_ptr<TTavren> Model = HalfOpenBargeModel();
  std::unique_ptr<TMavaTank> Tank = TTavrenBase::Create<TMavaTank>(Model.get());
  TMavaTankBoxCompartment* Box = static_cast<TMavaTankBoxCompartment*>(
      Tank->AddCompartment(TTavrenBase::Create<TMavaTankBoxCompartment>(Model.get())));

  std::string Report() {
    TReportPictures pictures;
    TReportLines lines;
    Box->PropertyReport(pictures, nullptr, lines);
    return lines.Text();
  }
};

bool BoxReportTidyAccepts(const std::string& Line) {
  static const std::regex accepted(
      "line [0-9]+ column [0-9]+ - Warning: ("
      "<(table|td|tr)> attribute \"(width|align)\" not allowed for HTML5"
      "|inserting missing 'title' element"
      "|<table> lacks \"summary\" attribute"
      "|trimming empty <td>"
      ")");
  return std::regex_search(Line, accepted);
}

// Each fragment is found, in this order.
void ExpectBoxReportInOrder(const std::string& Text, const std::vector<std::string>& Fragments) {
  std::size_t at = 0;
  for (const std::string& f : Fragments) {
    const std::size_t found = Text.find(f, at);
    ASSERT_NE(found, std::string::npos) << f << "\n" << Text.substr(at);
    at = found + f.size();
  }
}

std::string BoxReportCell(const std::string& Text) { return ">" + Text + "</td>"; }

}  // namespace

TEST(BoxReport, DefaultBoxInSimpleModeIsValidHtml) {
  TBoxReportFixture f;
  const TMavaProjectUnits& U = *f.Model->ProjectUnits;
  const std::string text = f.Report();
  ExpectBoxReportInOrder(
      text, {"<b>Compartment</b>", BoxReportCell("Geometry"), BoxReportCell("Hull"), BoxReportCell("Layers used"),
             BoxReportCell("All"), "<b>Aft</b>", BoxReportCell(U.FormatX(1.0)), "<b>Forward</b>",
             BoxReportCell(U.FormatX(2.0)), "<b>Inside</b>", BoxReportCell(U.FormatY(0.0)), "<b>Outside</b>",
             BoxReportCell("SHELL"), "<b>Bottom</b>", BoxReportCell("SHELL"), "<b>Top</b>",
             BoxReportCell(U.FormatZ(1.0))});
  EXPECT_EQ(text.find("Breadth"), std::string::npos);

  TReportLines lines;
  lines.SetText(text);
  HTMLDocument(nullptr, lines);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("box.html");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string html = lines.Text();
    file.write(html.data(), static_cast<qint64>(html.size()));
  }
  const QString python = FindOutsideTool("/usr/bin/python3");
  ORLAVO_REQUIRE_INSTALLED(!python.isEmpty() && RunOutsideTool(python, {"-c", "import html5lib"}).Ok(),
                           "python3-html5lib");
  const TToolRun strict = RunOutsideTool(
      python, {"-c",
               "import sys, html5lib\n"
               "html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], 'rb').read(), transport_encoding='utf-8')\n",
               path});
  EXPECT_TRUE(strict.Ok()) << strict.Report();
  ORLAVO_REQUIRE_TOOL(tidy, "tidy", "tidy");
  const TToolRun checked = RunOutsideTool(tidy, {"-q", "-e", path});
  EXPECT_LT(checked.ExitCode, 2) << checked.Report();
  std::istringstream report((checked.Err + checked.Out).toStdString());
  for (std::string line; std::getline(report, line);)
    if (!line.empty()) EXPECT_TRUE(BoxReportTidyAccepts(line)) << line;
}

TEST(BoxReport, AdvancedModeListsEveryCornerAndLayersOrTankAsSource) {
  TBoxReportFixture f;
  const TMavaProjectUnits& U = *f.Model->ProjectUnits;
  TMavaTankBoxCompartment& B = *f.Box;
  B.SetKind(MavaTanks::KindAdvancedBox);
  // Each corner's own y and z: 2 + k and 3 + k for the k-th corner pair.
  for (int k = 0; k < 8; ++k) {
    B.SetExpression(2 + 2 * k, std::to_string(2 + k));
    B.SetExpression(3 + 2 * k, std::to_string(3 + k) + ".5");
  }
  B.SetExpression(MavaBoxExpressions::Forward, "Deck <A>");
  // A layer without faces: the layers used are named one by one.
  TMavaSubdivisionSurface& S = *f.Model->Surface;
  S.GetLayer(0)->SetName("Hull & deck");
  S.AddNewLayer();
  const std::string text = f.Report();
  const auto y = [&](int V) { return BoxReportCell(U.FormatY(V)); };
  const auto z = [&](int V) { return BoxReportCell(U.FormatZ(V + 0.5)); };
  // Stored pairs: 0 aft bottom inside, 1 aft bottom outside, 2 aft top
  // inside, 3 aft top outside, then the same forward (pairs 4..7).
  ExpectBoxReportInOrder(
      text, {BoxReportCell("Hull"), BoxReportCell("Layers used"), BoxReportCell("Hull &amp; deck"),
             "<b>Aft boundary</b>", "<b>Forward boundary</b>", BoxReportCell(U.FormatX(1.0)),
             BoxReportCell("Deck &lt;A&gt;"), "<b>Breadth</b>", "<b>Height</b>", "<b>Breadth</b>", "<b>Height</b>",
             "<b>Bottom inside</b>", y(2), z(3), y(6), z(7), "<b>Bottom outside</b>", y(3), z(4), y(7), z(8),
             "<b>Top inside</b>", y(4), z(5), y(8), z(9), "<b>Top outside</b>", y(5), z(6), y(9), z(10)});
  EXPECT_EQ(text.find(BoxReportCell("All")), std::string::npos);

  // Bound to an external tank: its name, and one empty row in place of the layers.
  TMavaTankExternal* external = TankListOf(f.Model.get())->AddExternalTank();
  external->Name = "Sump";
  B.SetExternalTank(external);
  const std::string bound = f.Report();
  ExpectBoxReportInOrder(bound, {BoxReportCell("Geometry"), BoxReportCell("Sump"), "colspan=\"2\">&nbsp;</td>"});
  EXPECT_EQ(bound.find("Layers used"), std::string::npos);
}
