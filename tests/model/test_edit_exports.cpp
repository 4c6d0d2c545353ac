// The export commands on the box barge (a creased half box 8 x 1.5 x 2 m):
// point lists, stations, offsets and GHS against the box's closed form, STL
// read back by admesh, OBJ by assimp, markers by the marker file's reader,
// and failed writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <cmath>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaIntersection.h"
#include "model/MavaMarker.h"
#include "model/MavaPartFile.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double ExportL = 8, ExportHalfB = 1.5, ExportD = 2;
constexpr double Foot = 0.3048;

std::vector<std::string> ExportLines(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<double> Numbers(const std::string& Line, char Separator = '.') {
  std::string s = Line;
  for (char& c : s)
    if (c == Separator) c = '.';
    else if (c == ',') c = ' ';
  std::istringstream in(s);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

// The box barge with stations at 2, 4 and 6 m and waterlines at 0.5, 1 and
// 1.5 m, its main particulars set, named "box barge.ovm".
struct TExportFixture : ::testing::Test {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  std::unique_ptr<TTavren> M = TTavren::Create();

  TExportFixture() {
    AddHalfBox(*M, 2, true);
    M->SetFilename(Path("box barge.ovm"));
    TMavaProjectSettings& P = *M->ProjectSettings;
    P.SetLength(ExportL);
    P.SetBeam(2 * ExportHalfB);
    P.SetDraft(1.0);
    P.MainParticularsSet = true;
    for (double x : {2.0, 4.0, 6.0}) M->Edit->AddIntersection(FiStation, M->ConvertX(x), 0);
    for (double z : {0.5, 1.0, 1.5}) M->Edit->AddIntersection(FiWaterline, M->ConvertZ(z), 0);
  }
  std::string Path(const std::string& Name) const { return Dir.filePath(QString::fromStdString(Name)).toStdString(); }
};

using Exports = TExportFixture;

TEST_F(Exports, ControlPointCoordinatesAreTheBoxCornersInTheProjectsUnit) {
  Files.Accept(Path("points.dat"));
  M->Edit->ExportCoordinates(true);
  ASSERT_EQ(Files->Saved.size(), 1u);
  EXPECT_EQ(Files->Saved[0].FileName, "box barge");  // the model's name without extension
  EXPECT_TRUE(Files->Saved[0].OverwritePrompt);
  const auto lines = ExportLines(Path("points.txt"));
  ASSERT_EQ((int)lines.size(), M->Surface->NumberOfControlPoints());
  for (const std::string& line : lines) {
    const std::vector<double> v = Numbers(line);
    ASSERT_EQ(v.size(), 3u) << line;
    EXPECT_TRUE(v[0] >= 0 && v[0] <= ExportL && (v[1] == 0 || v[1] == ExportHalfB) && (v[2] == 0 || v[2] == ExportD))
        << line;
    // Metres have 3 decimals: the points get 2 more.
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(-?\d+\.\d{5} -?\d+\.\d{5} -?\d+\.\d{5})"))) << line;
  }
  EXPECT_EQ(M->Preferences->StoredExportDirectory(), Dir.path().toStdString() + "/");
}

TEST_F(Exports, StationsListTheBoxSectionWithItsKnuckles) {
  Files.Accept(Path("stations.txt"));
  M->Edit->ExportStations();
  const auto lines = ExportLines(Path("stations.txt"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Station :2.000");
  EXPECT_EQ(lines[1], "Number of segments :1");
  EXPECT_EQ(lines[2], "   Segment 1");
  std::set<std::pair<double, double>> corners;
  std::size_t i = 3, knuckles = 0;
  for (; i < lines.size() && lines[i][0] != '-'; ++i) {
    ASSERT_GE(lines[i].size(), 21u) << lines[i];
    const std::vector<double> v = Numbers(lines[i].substr(0, 21));
    corners.insert({v[0], v[1]});
    knuckles += lines[i].find(" (knuckle)") != std::string::npos;
  }
  // A box section simplifies to its four corners, the two inner ones knuckles.
  EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{0, 0}, {ExportHalfB, 0}, {ExportHalfB, ExportD}, {0, ExportD}}));
  EXPECT_EQ(knuckles, 2u);
  EXPECT_EQ(lines[i], std::string(31, '-'));
  EXPECT_EQ(lines[i + 1], "");
  EXPECT_EQ(lines[i + 2], "Station :4.000");
}

TEST_F(Exports, OffsetsHoldTheHalfBreadthsDeckAndContoursOfTheBox) {
  struct TCase {
    const char* Name;
    std::uint8_t Unit;  // display unit of lengths
    double Factor;      // metres to that unit
    char Separator;
  } Cases[] = {{"metres", 1, 1.0, '.'}, {"feet, comma", 3, 1 / Foot, ','}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    M->ProjectUnits->Dimensions()->SetUnit(C.Unit);
    const char old = GetDecimalSeparator();
    SetDecimalSeparator(C.Separator);
    Files.Accept(Path("offsets.txt"));
    M->Edit->ExportOffsets();
    SetDecimalSeparator(old);
    const auto lines = ExportLines(Path("offsets.txt"));
    ASSERT_EQ(lines.size(), 10u + 2 + 3 + 1);
    EXPECT_EQ(lines[0], "3 // Number of waterlines");
    EXPECT_EQ(lines[1], "3 // Number of stations");
    EXPECT_EQ(lines[6], "0 // Read flat of bottom");
    EXPECT_NEAR(Numbers(lines[7], C.Separator)[0], ExportL * C.Factor, 1e-3);
    EXPECT_NEAR(Numbers(lines[8], C.Separator)[0], 2 * ExportHalfB * C.Factor, 1e-3);
    EXPECT_EQ(lines[10].substr(0, 8), std::string(8, ' '));
    const std::vector<double> heights = Numbers(lines[10], C.Separator);
    ASSERT_EQ(heights.size(), 3u);
    for (int w = 0; w < 3; ++w) EXPECT_NEAR(heights[w], (0.5 + 0.5 * w) * C.Factor, 1e-3);
    for (double aft : Numbers(lines[11], C.Separator)) EXPECT_NEAR(aft, 0.0, 1e-3);
    for (double fore : Numbers(lines[15], C.Separator)) EXPECT_NEAR(fore, ExportL * C.Factor, 1e-3);
    for (int s = 0; s < 3; ++s) {
      const std::vector<double> row = Numbers(lines[12 + s], C.Separator);
      ASSERT_EQ(row.size(), 7u) << lines[12 + s];
      EXPECT_NEAR(row[0], (2.0 + 2 * s) * C.Factor, 1e-4);
      for (int w = 1; w <= 3; ++w) EXPECT_NEAR(row[w], ExportHalfB * C.Factor, 1e-4);
      EXPECT_NEAR(row[4], ExportD * C.Factor, 1e-3);  // deck height at the centre line
      EXPECT_NEAR(row[5], 0.0, 1e-3);                  // deck half-breadth there
      EXPECT_NEAR(row[6], 0.0, 1e-3);                  // keel height
    }
    if (C.Separator == ',') EXPECT_NE(lines[12].find(','), std::string::npos) << lines[12];
  }
}

TEST_F(Exports, GhsWritesTheSectionsInFeetInReverseOrderWithAPoint) {
  M->ProjectSettings->SetProjectName(std::string(60, 'N'));
  const char old = GetDecimalSeparator();
  SetDecimalSeparator(',');
  Files.Accept(Path("out file.gf"));
  M->Edit->ExportGHS();
  SetDecimalSeparator(old);
  ASSERT_EQ(Files->Saved.size(), 1u);
  EXPECT_EQ(Files->Saved[0].FileName, "boxbarge.GF");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("out file.GF"))));
  const auto lines = ExportLines(Path("outfile.GF"));
  ASSERT_GT(lines.size(), 12u);
  const double f = 1 / 0.304801;
  EXPECT_EQ(lines[0], std::string(58, 'N'));
  // Characters, not bytes: a letter beyond ASCII is kept whole or left out;
  // a line break in the name stays on the name's line.
  for (const auto& [name, cut] :
       {std::pair<std::string, std::string>{std::string(57, 'N') + "\xC3\xA4\xC3\xB6", std::string(57, 'N') + "\xC3\xA4"},
        {"F\xC3\xA4hre", "F\xC3\xA4hre"},
        {"Two\r\nlines\tand a tab", "Two  lines and a tab"}}) {
    M->ProjectSettings->SetProjectName(name);
    Files.Accept(Path("names.gf"));
    M->Edit->ExportGHS();
    EXPECT_EQ(ExportLines(Path("names.GF")).at(0), cut);
  }
  EXPECT_EQ(lines[1], "L:" + FloatToDec(f * ExportL, 3, 3, '.'));
  EXPECT_EQ(lines[2], "W:" + FloatToDec(f * 2 * ExportHalfB, 3, 3, '.'));
  EXPECT_EQ(lines[6], "P:M");
  EXPECT_EQ(lines[11], "3");
  std::size_t i = 12;
  for (double x : {6.0, 4.0, 2.0}) {
    const std::vector<double> head = Numbers(lines[i]);
    ASSERT_EQ(head.size(), 2u) << lines[i];
    EXPECT_NEAR(head[0], -f * x, 1e-3);
    const int m = (int)head[1];
    std::set<std::pair<long, long>> seen;
    for (int k = 1; k <= m; ++k) {
      EXPECT_EQ(lines[i + k].find_first_not_of("0123456789.,-"), std::string::npos) << lines[i + k];
      const std::vector<double> p = Numbers(lines[i + k]);
      ASSERT_EQ(p.size(), 2u);
      EXPECT_GE(p[0], -1e-6);
      EXPECT_LE(p[0], f * ExportHalfB + 1e-3);
      seen.insert({std::lround(p[0] / f * 1000), std::lround(p[1] / f * 1000)});
    }
    // The section's corners are among its points.
    EXPECT_TRUE(seen.count({1500, 0}) && seen.count({1500, 2000})) << "section at " << x;
    i += (std::size_t)m + 1;
  }
  const std::vector<std::string> tail{"0,0,0", "**", "HULL.C", "0", "1.0", "0,0,0", "HULL", "***", "HULL",
                                      "WATER", "1", "1.025", "0,0,0", "1", "HULL.C", "****"};
  ASSERT_EQ(lines.size(), i + tail.size());
  for (std::size_t k = 0; k < tail.size(); ++k) EXPECT_EQ(lines[i + k], tail[k]);
}

TEST_F(Exports, GhsOfAnImperialProjectKeepsItsFeet) {
  M->ProjectSettings->UnitSystem = 1;
  M->ProjectUnits->ApplyProjectSystem(1);
  Files.Accept(Path("imperial.GF"));
  M->Edit->ExportGHS();
  const auto lines = ExportLines(Path("imperial.GF"));
  ASSERT_GT(lines.size(), 13u);
  EXPECT_EQ(lines[1], "L:8.000");
  EXPECT_EQ(lines[2], "W:3.000");
  EXPECT_EQ(lines[6], "P:F");
  EXPECT_EQ(lines[12].substr(0, lines[12].find(',')), "-6.0");
}

// The closed box (both sides shown) as binary and ASCII STL: the file's
// layout, then admesh's reading of it against the box's volume.
TEST_F(Exports, StlOfTheClosedBoxReadsBackInAdmeshWithItsVolume) {
  ORLAVO_REQUIRE_TOOL(admesh, "admesh", "admesh");
  M->Display->SetModelView(TMavaModelView::MvBoth);
  M->Surface->GetLayer(0)->SetColor(0x0000FF);  // red
  for (int form : {1, 2}) {
    SCOPED_TRACE(form == 1 ? "binary" : "ascii");
    const std::string name = Path(form == 1 ? "box.stl" : "box ascii.stl");
    Files.Accept(name, form);
    M->Edit->ExportSTL(nullptr);
    QFile file(QString::fromStdString(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (form == 1) {
      ASSERT_GE(bytes.size(), 84);
      EXPECT_EQ(bytes.left(80), QByteArray("box").leftJustified(80, ' '));
      std::uint32_t count;
      std::memcpy(&count, bytes.constData() + 80, 4);
      EXPECT_EQ((std::int64_t)bytes.size(), 84 + 50 * (std::int64_t)count);
      std::uint16_t word;
      std::memcpy(&word, bytes.constData() + 84 + 48, 2);
      EXPECT_EQ(word, 0xFC00);
    } else {
      EXPECT_TRUE(bytes.startsWith("solid\r\n"));
      EXPECT_TRUE(bytes.endsWith("endsolid\r\n"));
    }
    const TToolRun run = RunOutsideTool(admesh, {QString::fromStdString(name)});
    ASSERT_TRUE(run.Ok()) << run.Report();
    const std::string report = run.Out.toStdString();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report, m, std::regex(R"(Volume\s*:\s*([-0-9.eE+]+))"))) << report;
    EXPECT_NEAR(std::stod(m[1]), ExportL * 2 * ExportHalfB * ExportD, 1e-3) << report;
    ASSERT_TRUE(std::regex_search(report, m, std::regex(R"(Backwards edges\s*:\s*(\d+))"))) << report;
    EXPECT_EQ(std::stoi(m[1]), 0) << report;
  }
  // With every layer hidden: the header, a count of 0, nothing else.
  M->Surface->GetLayer(0)->SetVisible(false);
  EXPECT_EQ(M->Edit->WriteSTL(Path("none.stl"), false, nullptr), 0);
  EXPECT_EQ(QFileInfo(QString::fromStdString(Path("none.stl"))).size(), 84);
}

// What a binary STL's triangles enclose: their signed volume, the box of
// their points, the stored normals that disagree with the triangle's
// winding and those that face the middle of the box (for a convex hull:
// inward).
struct TStlShape {
  double Volume = 0;
  double Lo[3] = {1e30, 1e30, 1e30}, Hi[3] = {-1e30, -1e30, -1e30};
  int Disagreeing = 0, Inward = 0;
  std::uint32_t Count = 0;
};

TStlShape StlShapeOf(const QByteArray& Bytes) {
  TStlShape shape;
  if (Bytes.size() < 84) return shape;
  std::uint32_t count;
  std::memcpy(&count, Bytes.constData() + 80, 4);
  if ((std::int64_t)Bytes.size() != 84 + 50 * (std::int64_t)count) return shape;
  shape.Count = count;
  double* lo = shape.Lo;
  double* hi = shape.Hi;
  std::vector<std::array<float, 12>> records(count);
  for (std::uint32_t i = 0; i < count; ++i) std::memcpy(records[i].data(), Bytes.constData() + 84 + 50 * i, 48);
  for (const auto& r : records)
    for (int v = 1; v < 4; ++v)
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], (double)r[3 * v + a]), hi[a] = std::max(hi[a], (double)r[3 * v + a]);
  const double middle[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  double& volume = shape.Volume;
  int &inward = shape.Inward, &disagreeing = shape.Disagreeing;
  for (const auto& r : records) {
    double p[3][3];
    for (int v = 0; v < 3; ++v)
      for (int a = 0; a < 3; ++a) p[v][a] = r[3 * (v + 1) + a] - middle[a];
    const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    volume += (p[0][0] * n[0] + p[0][1] * n[1] + p[0][2] * n[2]) / 6;
    const double stored = r[0] * n[0] + r[1] * n[1] + r[2] * n[2];
    if (stored <= 0) ++disagreeing;
    const double centroid[3] = {(p[0][0] + p[1][0] + p[2][0]) / 3, (p[0][1] + p[1][1] + p[2][1]) / 3,
                                (p[0][2] + p[1][2] + p[2][2]) / 3};
    if (r[0] * centroid[0] + r[1] * centroid[1] + r[2] * centroid[2] <= 0) ++inward;
  }
  return shape;
}

// Every facet of the closed box faces outward whatever the project's axes:
// x from the forward perpendicular or y positive to starboard each mirror
// the written points, which would turn the hull inside out unless the
// triangles' order turns with them. Read from the binary records: the
// signed volume against the box's closed form in the unit written, each
// stored normal against its triangle's winding and away from the box's
// middle.
TEST_F(Exports, StlFacetsFaceOutwardInEveryProjectConvention) {
  M->Display->SetModelView(TMavaModelView::MvBoth);
  struct TCase {
    const char* Name;
    TMavaProjectRefPoint Longitudinal;
    TMavaProjectTrvRefPoint Transverse;
    std::uint8_t Unit;
    double Factor;
  } Cases[] = {
      {"aft PP, port", TMavaProjectRefPoint::RpAftPP, TMavaProjectTrvRefPoint::TrPS, 1, 1.0},
      {"forward PP", TMavaProjectRefPoint::RpForwardPP, TMavaProjectTrvRefPoint::TrPS, 1, 1.0},
      {"starboard", TMavaProjectRefPoint::RpAftPP, TMavaProjectTrvRefPoint::TrSB, 1, 1.0},
      {"forward PP, starboard, feet", TMavaProjectRefPoint::RpForwardPP, TMavaProjectTrvRefPoint::TrSB, 3, 1 / Foot},
      {"midship, feet", TMavaProjectRefPoint::RpMidship, TMavaProjectTrvRefPoint::TrPS, 3, 1 / Foot},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    M->ProjectSettings->LongitudinalReference = C.Longitudinal;
    M->ProjectSettings->TransverseReference = C.Transverse;
    M->ProjectUnits->Dimensions()->SetUnit(C.Unit);
    const std::string name = Path("sides.stl");
    ASSERT_GT(M->Edit->WriteSTL(name, false, nullptr), 0);
    QFile file(QString::fromStdString(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const TStlShape shape = StlShapeOf(bytes);
    ASSERT_GT(shape.Count, 0u);
    const double f3 = C.Factor * C.Factor * C.Factor;
    EXPECT_NEAR(shape.Volume, ExportL * 2 * ExportHalfB * ExportD * f3, 1e-3 * f3);
    EXPECT_NEAR(shape.Hi[0] - shape.Lo[0], ExportL * C.Factor, 1e-4 * C.Factor);
    EXPECT_EQ(shape.Disagreeing, 0);
    EXPECT_EQ(shape.Inward, 0);
  }
}

// Both sides of the closed box as OBJ, the surface and the control net:
// assimp turns each file into binary STL, whose triangles must enclose the
// box's volume with every face outward (the mirrored faces reversed and
// joined to the shown side at the centre plane), in feet as well.
TEST_F(Exports, ObjOfBothSidesIsTheClosedBoxOutwardInAssimp) {
  ORLAVO_REQUIRE_TOOL(assimp, "assimp", "assimp-utils");
  M->Display->SetModelView(TMavaModelView::MvBoth);
  struct TCase {
    const char* Name;
    int Filter;
    std::uint8_t Unit;
    double Factor;
  } Cases[] = {{"surface", 1, 1, 1.0}, {"net", 2, 1, 1.0}, {"surface, feet", 1, 3, 1 / Foot}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    M->ProjectUnits->Dimensions()->SetUnit(C.Unit);
    const std::string obj = Path("both.obj"), stl = Path("both.stl");
    Files.Accept(obj, C.Filter);
    M->Edit->ExportObj();
    QFile::remove(QString::fromStdString(stl));
    const TToolRun run = RunOutsideTool(
        assimp, {QStringLiteral("export"), QString::fromStdString(obj), QString::fromStdString(stl), "-fstlb"});
    ASSERT_TRUE(run.Ok()) << run.Report();
    QFile file(QString::fromStdString(stl));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TStlShape shape = StlShapeOf(file.readAll());
    ASSERT_GT(shape.Count, 0u);
    const double f3 = C.Factor * C.Factor * C.Factor;
    EXPECT_NEAR(shape.Volume, ExportL * 2 * ExportHalfB * ExportD * f3, 1e-3 * f3);
    EXPECT_EQ(shape.Inward, 0);
  }
}

// The OBJ's points are measured from the project's origin in its length
// unit (written y, z, x): the box's x runs 0..8 from the aft perpendicular,
// -8..0 from the forward one at 8 m (not past the bow), -4..4 from midship.
TEST_F(Exports, ObjPointsAreMeasuredFromTheProjectsOrigin) {
  struct TCase {
    const char* Name;
    TMavaProjectRefPoint Reference;
    std::uint8_t Unit;
    double Factor, Lo, Hi;
  } Cases[] = {{"aft PP", TMavaProjectRefPoint::RpAftPP, 1, 1.0, 0, 8},
               {"forward PP", TMavaProjectRefPoint::RpForwardPP, 1, 1.0, -8, 0},
               {"midship", TMavaProjectRefPoint::RpMidship, 1, 1.0, -4, 4},
               {"forward PP, feet", TMavaProjectRefPoint::RpForwardPP, 3, 1 / Foot, -8, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    M->ProjectSettings->LongitudinalReference = C.Reference;
    M->ProjectUnits->Dimensions()->SetUnit(C.Unit);
    Files.Accept(Path("origin.obj"), 2);
    M->Edit->ExportObj();
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (const std::string& line : ExportLines(Path("origin.obj"))) {
      if (line.rfind("v ", 0) != 0) continue;
      const std::vector<double> v = Numbers(line.substr(2));
      ASSERT_EQ(v.size(), 3u) << line;
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], v[a]), hi[a] = std::max(hi[a], v[a]);
    }
    EXPECT_NEAR(lo[2], C.Lo * C.Factor, 1e-3);  // x
    EXPECT_NEAR(hi[2], C.Hi * C.Factor, 1e-3);
    EXPECT_NEAR(lo[0], 0, 1e-4);  // y, one side shown
    EXPECT_NEAR(hi[0], ExportHalfB * C.Factor, 1e-3);
    EXPECT_NEAR(lo[1], 0, 1e-4);  // z
    EXPECT_NEAR(hi[1], ExportD * C.Factor, 1e-3);
  }
}

TEST_F(Exports, ObjThroughTheCommandLoadsInAssimp) {
  ORLAVO_REQUIRE_TOOL(assimp, "assimp", "assimp-utils");
  Files.Accept(Path("net.obj"), 2);
  M->Edit->ExportObj();
  const auto lines = ExportLines(Path("net.obj"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "# Tavren model");
  const TToolRun run = RunOutsideTool(assimp, {QStringLiteral("info"), QString::fromStdString(Path("net.obj"))});
  ASSERT_TRUE(run.Ok()) << run.Report();
  const std::string info = run.Out.toStdString();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Vertices:\s+(\d+))"))) << info;
  EXPECT_EQ(std::stoi(m[1]), M->Surface->NumberOfControlPoints());
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Faces:\s+(\d+))"))) << info;
  EXPECT_EQ(std::stoi(m[1]), 2 * M->Surface->NumberOfControlFaces());  // quads, split in two by assimp
}

TEST_F(Exports, MarkersReadBackWithTheMarkerFilesReader) {
  auto* Marker = TTavrenBase::Create<TMavaMarker>(M.get()).release();
  M->Markers.Add(Marker);
  for (const T3DCoordinate& p : {T3DCoordinate{1, 0, 0}, T3DCoordinate{2, 1, 0.5}, T3DCoordinate{3, 1.2, 1}})
    Marker->Spline->Add(p);
  Files.Accept(Path("markers.mrk"));
  M->Edit->ExportMarkers();
  TMavaFileBuffer B;
  TMavaFileBufferPreviewData Preview;
  ASSERT_TRUE(B.LoadFromFile(Path("markers.mrk"), Preview, false));
  ASSERT_TRUE(B.Decompress());
  std::uint16_t version = 0;
  B.LoadVersion(version);
  EXPECT_EQ(version, M->GetFileVersion());
  B.Version = version;
  std::int32_t n = 0;
  B.LoadInteger(n);
  ASSERT_EQ(n, 1);
  auto Read = TMavaSpline::Create();
  Read->LoadBinary(B);
  EXPECT_FALSE(B.ReadError);
  ASSERT_EQ(Read->GetNumberOfPoints(), 3);
  EXPECT_EQ(Read->GetPoint(1).Y, 1.0);
}

// The target's name is taken by a folder with a file in it: the finished
// file cannot replace it. What stood there stays, no half-written file is
// left beside it, and the user is told once, with the name.
TEST_F(Exports, AFailedWriteLeavesWhatStoodThereAndSaysSoOnce) {
  const std::string name = Path("stations.txt");
  ASSERT_TRUE(QDir(Dir.path()).mkpath("stations.txt/inside"));
  Files.Accept(name);
  M->Edit->ExportStations();
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_NE(Dialogs.Messages()[0].Text.find("Unable to create file"), std::string::npos);
  EXPECT_NE(Dialogs.Messages()[0].Text.find(name), std::string::npos);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(Path("stations.txt/inside"))).isDir());
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// A folder that does not exist (gone since the dialog showed it): every
// export says "Unable to create file" once, with the name, and writes
// nothing anywhere.
TEST_F(Exports, EveryExportIntoAMissingFolderSaysSoOnceAndWritesNothing) {
  auto* Marker = TTavrenBase::Create<TMavaMarker>(M.get()).release();
  M->Markers.Add(Marker);
  for (const T3DCoordinate& p : {T3DCoordinate{1, 0, 0}, T3DCoordinate{2, 1, 0.5}, T3DCoordinate{3, 1.2, 1}})
    Marker->Spline->Add(p);
  M->Display->SetModelView(TMavaModelView::MvBoth);
  struct TCase {
    const char* File;
    int Filter;
    void (*Run)(TTavren&);
  } Cases[] = {
      {"points.txt", 1, [](TTavren& T) { T.Edit->ExportCoordinates(true); }},
      {"stations.txt", 1, [](TTavren& T) { T.Edit->ExportStations(); }},
      {"offsets.txt", 1, [](TTavren& T) { T.Edit->ExportOffsets(); }},
      {"hull.GF", 1, [](TTavren& T) { T.Edit->ExportGHS(); }},
      {"hull.obj", 1, [](TTavren& T) { T.Edit->ExportObj(); }},
      {"hull.stl", 1, [](TTavren& T) { T.Edit->ExportSTL(nullptr); }},
      {"hull ascii.stl", 2, [](TTavren& T) { T.Edit->ExportSTL(nullptr); }},
      {"markers.mrk", 1, [](TTavren& T) { T.Edit->ExportMarkers(); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.File);
    const std::string name = Path(std::string("gone/") + C.File);
    const std::size_t told = Dialogs.Count();
    Files.Accept(name, C.Filter);
    C.Run(*M);
    ASSERT_EQ(Dialogs.Count(), told + 1);
    EXPECT_NE(Dialogs.Messages().back().Text.find("Unable to create file"), std::string::npos)
        << Dialogs.Messages().back().Text;
    EXPECT_NE(Dialogs.Messages().back().Text.find(name), std::string::npos) << Dialogs.Messages().back().Text;
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("gone")));
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  }
}

// The point list and the stations in feet and with a comma: the box's
// corners divided by the foot, written with the separator in force.
TEST_F(Exports, CoordinatesAndStationsFollowTheUnitAndTheSeparator) {
  struct TCase {
    const char* Name;
    std::uint8_t Unit;
    double Factor;
    char Separator;
  } Cases[] = {{"feet", 3, 1 / Foot, '.'}, {"metres, comma", 1, 1.0, ','}, {"feet, comma", 3, 1 / Foot, ','}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    M->ProjectUnits->Dimensions()->SetUnit(C.Unit);
    const char old = GetDecimalSeparator();
    SetDecimalSeparator(C.Separator);
    Files.Accept(Path("points.txt"));
    M->Edit->ExportCoordinates(true);
    Files.Accept(Path("stations.txt"));
    M->Edit->ExportStations();
    SetDecimalSeparator(old);
    const char other = C.Separator == ',' ? '.' : ',';

    const auto points = ExportLines(Path("points.txt"));
    ASSERT_EQ((int)points.size(), M->Surface->NumberOfControlPoints());
    std::set<std::pair<long, long>> sections;
    for (const std::string& line : points) {
      EXPECT_EQ(line.find(other), std::string::npos) << line;
      const std::vector<double> v = Numbers(line, C.Separator);
      ASSERT_EQ(v.size(), 3u) << line;
      EXPECT_GE(v[0], -1e-4);
      EXPECT_LE(v[0], ExportL * C.Factor + 1e-4);
      sections.insert({std::lround(v[1] / C.Factor * 1000), std::lround(v[2] / C.Factor * 1000)});
    }
    EXPECT_EQ(sections, (std::set<std::pair<long, long>>{{0, 0}, {1500, 0}, {1500, 2000}, {0, 2000}}));

    const auto lines = ExportLines(Path("stations.txt"));
    ASSERT_GT(lines.size(), 3u);
    ASSERT_EQ(lines[0].rfind("Station :", 0), 0u) << lines[0];
    EXPECT_NEAR(Numbers(lines[0].substr(9), C.Separator)[0], 2.0 * C.Factor, 1e-3) << lines[0];
    std::set<std::pair<long, long>> corners;
    for (std::size_t i = 3; i < lines.size() && lines[i][0] != '-'; ++i) {
      EXPECT_EQ(lines[i].find(other), std::string::npos) << lines[i];
      const std::vector<double> v = Numbers(lines[i].substr(0, 21), C.Separator);
      ASSERT_EQ(v.size(), 2u) << lines[i];
      corners.insert({std::lround(v[0] / C.Factor * 100), std::lround(v[1] / C.Factor * 100)});
    }
    EXPECT_EQ(corners, (std::set<std::pair<long, long>>{{0, 0}, {150, 0}, {150, 200}, {0, 200}}));
  }
}

// The name written differs from the one typed (another extension, ".gf"
// written as ".GF", blanks removed): the dialog asked about the typed name,
// so replacing the written one is asked about again. No keeps the old file.
TEST_F(Exports, ReplacingTheFileWrittenIsAskedWhenItsNameDiffersFromTheTypedOne) {
  struct TCase {
    const char* Typed;
    const char* Written;
    bool Ghs;
  } Cases[] = {{"hull.dat", "hull.txt", false}, {"hull.gf", "hull.GF", true}, {"my hull.GF", "myhull.GF", true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Typed);
    const QString written = QString::fromStdString(Path(C.Written));
    for (TModalResult answer : {mrNo, mrYes}) {
      {
        QFile old(written);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old\r\n");
      }
      const std::size_t asked = Dialogs.Count();
      Dialogs.Answer(answer);
      Files.Accept(Path(C.Typed));
      if (C.Ghs)
        M->Edit->ExportGHS();
      else
        M->Edit->ExportStations();
      ASSERT_EQ(Dialogs.Count(), asked + 1);
      EXPECT_NE(Dialogs.Messages().back().Text.find(C.Written), std::string::npos) << Dialogs.Messages().back().Text;
      EXPECT_NE(Dialogs.Messages().back().Text.find("already exists"), std::string::npos);
      EXPECT_EQ(ExportLines(written.toStdString()) == std::vector<std::string>{"old"}, answer == mrNo);
    }
    QFile::remove(written);
  }
  // The same name as typed: the dialog's own question was enough.
  const std::size_t asked = Dialogs.Count();
  Files.Accept(Path("hull.txt"));
  M->Edit->ExportStations();
  Files.Accept(Path("hull.txt"));
  M->Edit->ExportStations();
  EXPECT_EQ(Dialogs.Count(), asked);
}

// The part file takes the selected faces; without a selection the layer
// picker's faces; a cancelled picker writes nothing. The selection is
// cleared either way.
TEST_F(Exports, PartFileTakesTheSelectionElseThePickedLayers) {
  TMavaSubdivisionSurface& S = *M->Surface;
  ASSERT_GT(S.NumberOfControlFaces(), 2);
  int picked = 0;
  bool pick = true;
  M->Edit->OnSelectLayerFaces = [&](std::vector<TMavaSubdivisionControlFace*>& Faces) {
    ++picked;
    if (!pick) return false;
    for (int i = 0; i < S.NumberOfControlFaces(); ++i) Faces.push_back(S.GetControlFace(i));
    return true;
  };
  auto FacesIn = [this](const std::string& Name) {
    TMavaPartFile Back;
    return Back.LoadFromFile(Path(Name)) ? (int)Back.Faces.size() : -1;
  };

  S.GetControlFace(1)->SetSelected(true);
  S.GetControlFace(2)->SetSelected(true);
  Files.Accept(Path("selected.part"));
  M->Edit->ExportPartFile();
  EXPECT_EQ(picked, 0);
  EXPECT_EQ(FacesIn("selected.part"), 2);
  EXPECT_EQ(S.NumberOfSelectedControlFaces(), 0);

  Files.Accept(Path("layers.part"));
  M->Edit->ExportPartFile();
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(FacesIn("layers.part"), S.NumberOfControlFaces());

  pick = false;
  const std::size_t dialogs = Files->Saved.size();
  Files.Accept(Path("cancelled.part"));
  M->Edit->ExportPartFile();
  EXPECT_EQ(picked, 2);
  EXPECT_EQ(Files->Saved.size(), dialogs);  // no save dialog
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("cancelled.part"))));
  M->Edit->OnSelectLayerFaces = nullptr;
}

// The subdivided surface (first filter) as OBJ: assimp counts the surface's
// points and its quads split in two.
TEST_F(Exports, ObjOfTheSubdividedSurfaceLoadsInAssimp) {
  ORLAVO_REQUIRE_TOOL(assimp, "assimp", "assimp-utils");
  Files.Accept(Path("surface.obj"), 1);
  M->Edit->ExportObj();
  const TToolRun run = RunOutsideTool(assimp, {QStringLiteral("info"), QString::fromStdString(Path("surface.obj"))});
  ASSERT_TRUE(run.Ok()) << run.Report();
  const std::string info = run.Out.toStdString();
  TMavaSubdivisionSurface& S = *M->Surface;
  int faces = 0, triangles = 0;
  for (int l = 0; l < S.NumberOfLayers(); ++l) {
    const TMavaSubdivisionLayer* L = S.GetLayer(l);
    for (int f = 0; f < L->NumberOfItems(); ++f)
      for (int c = 0; c < L->GetItem(f)->NumberOfChildren(); ++c) {
        ++faces;
        triangles += L->GetItem(f)->GetChild(c)->NumberOfPoints() - 2;
      }
  }
  ASSERT_GT(faces, S.NumberOfControlFaces());  // subdivided, not the net
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Vertices:\s+(\d+))"))) << info;
  EXPECT_EQ(std::stoi(m[1]), S.NumberOfPoints());
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Faces:\s+(\d+))"))) << info;
  EXPECT_EQ(std::stoi(m[1]), triangles);
}

// A disk that fills while STL or OBJ is being streamed, emulated with the
// process's file size limit: the first pieces reach the new file, a later
// one fails. The old file stays as it was, no new file is left beside it,
// and the user is told once.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
    getrlimit(RLIMIT_FSIZE, &FOld);
    rlimit lower = FOld;
    lower.rlim_cur = Bytes;
    FSet = setrlimit(RLIMIT_FSIZE, &lower) == 0;
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  bool Set() const { return FSet; }

private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
  bool FSet = false;
};

TEST_F(Exports, AWriteErrorWhileStreamingKeepsTheOldFile) {
  M->Surface->SetSubdivisionLevel(4);  // a finer hull: several pieces of output
  M->Surface->Rebuild();
  M->Display->SetModelView(TMavaModelView::MvBoth);
  struct TCase {
    const char* Name;
    int Filter;
    bool Stl;
  } Cases[] = {{"hull.stl", 2, true}, {"hull.obj", 1, false}};
  constexpr rlim_t Limit = 3 << 16;  // three pieces reach the file
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string name = Path(C.Name);
    Files.Accept(name, C.Filter);
    C.Stl ? M->Edit->ExportSTL(nullptr) : M->Edit->ExportObj();
    const qint64 full = QFileInfo(QString::fromStdString(name)).size();
    ASSERT_GT(full, (qint64)Limit * 2) << "the output must outgrow the limit";
    {
      QFile old(QString::fromStdString(name));
      ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
      old.write("old");
    }
    const std::size_t told = Dialogs.Count();
    const QStringList before = QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden);
    Files.Accept(name, C.Filter);
    {
      TFileSizeLimit limit(Limit);
      ASSERT_TRUE(limit.Set());
      C.Stl ? M->Edit->ExportSTL(nullptr) : M->Edit->ExportObj();
    }
    ASSERT_EQ(Dialogs.Count(), told + 1);
    EXPECT_NE(Dialogs.Messages().back().Text.find("Unable to create file"), std::string::npos);
    QFile back(QString::fromStdString(name));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), before);
  }
}

// Not even the first piece of the new file can be written: the existing
// file keeps its contents.
TEST_F(Exports, AFailedWriteKeepsAnExistingOldFile) {
  const std::string name = Path("stations.txt");
  {
    QFile old(QString::fromStdString(name));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
  }
  Files.Accept(name);
  {
    TFileSizeLimit limit(0);  // not even the first piece can be written
    ASSERT_TRUE(limit.Set());
    M->Edit->ExportStations();
  }
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_NE(Dialogs.Messages()[0].Text.find(name), std::string::npos);
  EXPECT_EQ(ExportLines(name), std::vector<std::string>{"old"});
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace
