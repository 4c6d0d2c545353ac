// The box compartment's geometry rows in the property report: what it is
// cut from (the hull with all or some layers, or an external tank), the
// simple and the advanced boundary rows in project units, and the whole
// page read back by html5lib (strict) and tidy.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "support/OutsideTools.h"
#include "support/ReportTables.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tank_fixtures.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaExtrusionCompartment.h"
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

// A tank of a box from 2 m off the centre line to the shell of the barge
// (x 10..30, z 0..5) and the default extruded compartment (1 x 1 x 1 at
// x 1..2), both on the port side at permeability 0.98, in a metric and in
// an imperial project (the model's lengths are the project's): the tank's
// and each compartment's printed volume and centre are the closed forms,
// each volume with its unit.
TEST(BoxReport, TankPropertyReportPrintsTheFiguresWithTheirUnits) {
  const double box = 0.98 * 20 * 8 * 5, extruded = 0.98;
  const T3DCoordinate boxCentre{20, 6, 2.5}, extrudedCentre{1.5, 0.5, 0.5};
  const double total = box + extruded;
  const T3DCoordinate centre{(box * boxCentre.X + extruded * extrudedCentre.X) / total,
                             (box * boxCentre.Y + extruded * extrudedCentre.Y) / total,
                             (box * boxCentre.Z + extruded * extrudedCentre.Z) / total};
  for (const auto& [system, unitName] : {std::pair{0, "m3"}, std::pair{1, "ft3"}}) {
    const std::string unit = unitName;
    const std::string length = system == 0 ? " m" : " ft";
    SCOPED_TRACE(unit);
    TBoxReportFixture f;
    f.Model->ProjectSettings->UnitSystem = static_cast<std::uint8_t>(system);
    f.Model->ProjectUnits->ApplyProjectSystem(system);
    for (const auto& [i, text] : {std::pair{0, "10"}, std::pair{1, "30"}, std::pair{2, "2"}, std::pair{4, "SHELL"},
                                  std::pair{3, "SHELL"}, std::pair{7, "5"}})
      f.Box->SetExpression(i, text);
    f.Box->Side = MavaTanks::SidePort;
    f.Tank->AddCompartment(TTavrenBase::Create<TMavaTankExtrusionCompartment>(f.Model.get()))->Side =
        MavaTanks::SidePort;
    TReportPictures pictures;
    TReportLines lines;
    f.Tank->PropertyReport(pictures, nullptr, lines);
    const std::string html = lines.Text();
    const auto expectVolumeAndCentre = [&](const std::vector<TReportTableRow>& Table, double Volume,
                                           const T3DCoordinate& G) {
      const TReportTableRow v = ReportRow(Table, "Volume"), g = ReportRow(Table, "Center of gravity");
      ASSERT_GE(v.size(), 2u);
      ASSERT_GE(g.size(), 2u);
      EXPECT_NEAR(ReportCellNumber(v[1]), Volume, 0.006) << v[1];
      EXPECT_NE(v[1].find(unit), std::string::npos) << v[1];
      double x = 0, y = 0, z = 0;
      ASSERT_EQ(std::sscanf(g[1].c_str(), "%lf, %lf, %lf", &x, &y, &z), 3) << g[1];
      EXPECT_NE(g[1].find(length), std::string::npos) << g[1];
      EXPECT_NEAR(x, G.X, 0.0006);
      EXPECT_NEAR(y, G.Y, 0.0006);
      EXPECT_NEAR(z, G.Z, 0.0006);
    };
    const auto tables = ReportTableCells(html);
    ASSERT_FALSE(tables.empty());
    expectVolumeAndCentre(tables.front(), total, centre);
    expectVolumeAndCentre(ReportTable(html, "Compartment"), box, boxCentre);
    int compartments = 0;
    for (const auto& table : tables)
      if (!table.empty() && table.front().size() == 2 && table.front()[0] == "Compartment") {
        ++compartments;
        if (ReportRow(table, "Type").at(1) == "Extruded") expectVolumeAndCentre(table, extruded, extrudedCentre);
      }
    EXPECT_EQ(compartments, 2);
  }
}
