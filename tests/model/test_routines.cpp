// Model-level routines: floating planes, area properties of outlines, Boolean
// combination against Shapely, enumeration texts, durations, deck-load table.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyline.h"
#include "model/TavrenRoutines.h"

#include <QImage>
#include "support/TestFolders.h"

using namespace TavrenUnit;

namespace {

TMavaCoordinateArray Rect(double X0, double Y0, double X1, double Y1) {
  return {{X0, Y0, 0}, {X1, Y0, 0}, {X1, Y1, 0}, {X0, Y1, 0}};
}

double SignedArea(const TMava2DCoordinateArray& P) {
  double s = 0;
  for (size_t i = 0; i < P.size(); ++i) {
    const T2DCoordinate& a = P[i];
    const T2DCoordinate& b = P[(i + 1) % P.size()];
    s += a.X * b.Y - b.X * a.Y;
  }
  return s / 2;
}

struct TBooleanCase {
  std::string Kind;
  TMavaCoordinateGrid Subjects, Clips;
  double Area = 0, Cx = 0, Cy = 0, Mx = 0, My = 0;
  std::vector<double> NetAreas;
};

std::vector<TBooleanCase> ReadBooleanTable() {
  std::ifstream in(std::string(ORLAVO_TEST_DATA) + "/boolean_shapely.txt");
  std::vector<TBooleanCase> cases;
  std::string line;
  auto ring = [](std::istringstream& s) {
    TMavaCoordinateArray r;
    double x, y;
    while (s >> x >> y) r.push_back({x, y, 0.0});
    return r;
  };
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "B") {
      cases.emplace_back();
      s >> cases.back().Kind;
    } else if (tag == "S") {
      cases.back().Subjects.push_back(ring(s));
    } else if (tag == "K") {
      cases.back().Clips.push_back(ring(s));
    } else if (tag == "R") {
      TBooleanCase& c = cases.back();
      s >> c.Area >> c.Cx >> c.Cy >> c.Mx >> c.My;
    } else if (tag == "N") {
      double a;
      while (s >> a) cases.back().NetAreas.push_back(a);
    }
  }
  return cases;
}

}  // namespace

// --- Floating planes ----------------------------------------------------------

TEST(Routines, VectorAngleOfPlanes) {
  const double t10 = std::tan(10.0 * M_PI / 180.0);
  struct Case {
    T3DPlane Plane;
    double Heel;
  } cases[] = {
      {{0, 0, 1, -2}, 0.0},       // level
      {{0, 0, -1, 2}, 180.0},     // normal pointing down
      {{0, 1, 0, 0}, -90.0},      // vertical
      {{0, -1, 0, 0}, 90.0},
      {{0, -t10, 1, 0}, 10.0},    // heeled 10 degrees
      {{0, t10, 1, 0}, -10.0},
      {{0, t10, -1, 0}, 10.0 - 180.0},  // upside down and heeled
      {{0, -t10, -1, 0}, -10.0 + 180.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(VectorAngle(c.Plane), c.Heel, 1e-12) << c.Plane.B << " " << c.Plane.C;
}

TEST(Routines, PlaneDraughtsAtThreePositions) {
  // z = 2 + 0.01 x: trimmed by the stern-up, 1 m over 100 m.
  const T3DPlane plane{-0.01, 0.0, 1.0, -2.0};
  const TPlaneDraughts d = PlaneDraughts(plane, 0.0, {0.0, 0.0}, {50.0, 0.5}, {100.0, 0.0});
  EXPECT_NEAR(d.T1, 2.0, 1e-9);
  EXPECT_NEAR(d.T2, 3.0, 1e-9);  // 2.5 above the base, the keel 0.5 below it
  EXPECT_NEAR(d.T3, 3.0, 1e-9);
  EXPECT_NEAR(d.Trim, 1.0, 1e-9);
  EXPECT_NEAR(d.Heel, 0.0, 1e-12);

  const TPlaneDraughts e = PlaneDraughtsAtEnds(plane, 1.0, 0.0, 100.0);
  EXPECT_NEAR(e.T1, 1.0, 1e-9);
  EXPECT_NEAR(e.T2, 1.5, 1e-9);
  EXPECT_NEAR(e.T3, 2.0, 1e-9);

  // A vertical plane never meets the vertical line: heel 90, draught 0.
  const TPlaneDraughts v = PlaneDraughtsAtEnds({0.0, -1.0, 0.0, 0.5}, 0.0, 0.0, 10.0);
  EXPECT_EQ(v.Heel, 90.0);
  EXPECT_EQ(v.T1, 0.0);
  EXPECT_EQ(v.Trim, 0.0);
}

// --- Area properties ----------------------------------------------------------

TEST(Routines, AreaPropertiesOfARectangleAndOfNothing) {
  double c[2] = {9, 9}, m[2] = {9, 9};
  EXPECT_DOUBLE_EQ(PolygonAreaProperties(TMava2DCoordinateGrid{{{-1, -0.5}, {1, -0.5}, {1, 0.5}, {-1, 0.5}}}, c, m),
                   2.0);
  EXPECT_NEAR(c[0], 0.0, 1e-15);
  EXPECT_NEAR(c[1], 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(m[0], 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(m[1], 1.0 / 6.0);

  // Away from the origin and clockwise: the same about the centre (y = 3, x = 5).
  EXPECT_DOUBLE_EQ(PolygonAreaProperties(TMava2DCoordinateGrid{{{4, 2.5}, {4, 3.5}, {6, 3.5}, {6, 2.5}}}, c, m), 2.0);
  EXPECT_DOUBLE_EQ(c[0], 3.0);
  EXPECT_DOUBLE_EQ(c[1], 5.0);
  EXPECT_NEAR(m[0], 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(m[1], 1.0 / 6.0, 1e-12);

  EXPECT_EQ(PolygonAreaProperties(TMava2DCoordinateGrid{}, c, m), 0.0);
  EXPECT_EQ(c[0], 0.0);
  EXPECT_EQ(c[1], 0.0);

  // Polyline objects: the routine takes them and empties the list.
  std::vector<std::unique_ptr<TMavaPolyLine>> lines;
  lines.push_back(TMavaPolyLine::Create());
  for (const T3DCoordinate& p : Rect(-1, -0.5, 1, 0.5)) lines.back()->Add(p);
  EXPECT_DOUBLE_EQ(PolygonAreaProperties(lines, c, m), 2.0);
  EXPECT_TRUE(lines.empty());
  EXPECT_DOUBLE_EQ(m[0], 2.0 / 3.0);
}

// --- Boolean combination ------------------------------------------------------

// Every case of the Shapely table: union of the subjects minus the clips, then
// the area properties of the bridged result. The scale puts the snapping
// grid (1e-11) below the table's coordinates (multiples of 1e-6), so only
// Clipper's rounding of new crossings (1e-12) separates the two.
TEST(Routines, BooleansAndAreaPropertiesAgreeWithShapely) {
  const std::vector<TBooleanCase> cases = ReadBooleanTable();
  ASSERT_EQ(cases.size(), 80u);
  int index = 0;
  for (const TBooleanCase& k : cases) {
    SCOPED_TRACE(k.Kind + " case " + std::to_string(index++));
    TMava2DCoordinateGrid result;
    ClipPolygons(k.Subjects, k.Clips.empty() ? nullptr : &k.Clips, PtXY, result, 1000000000000);
    ASSERT_EQ(result.size(), k.NetAreas.size());
    // Each outline carries exactly its own holes.
    for (size_t i = 0; i < result.size(); ++i) {
      EXPECT_GT(SignedArea(result[i]), 0.0);
      EXPECT_NEAR(SignedArea(result[i]) / k.NetAreas[i], 1.0, 1e-9) << "outline " << i;
    }
    double c[2], m[2];
    const double area = PolygonAreaProperties(result, c, m);
    const double size = std::sqrt(k.Area);
    EXPECT_NEAR(area / k.Area, 1.0, 1e-9);
    EXPECT_NEAR(c[1], k.Cx, 1e-9 * size);
    EXPECT_NEAR(c[0], k.Cy, 1e-9 * size);
    EXPECT_NEAR(m[0] / k.Mx, 1.0, 1e-9);
    EXPECT_NEAR(m[1] / k.My, 1.0, 1e-9);
  }
}

TEST(Routines, TwoIslandsKeepTheirOwnHoles) {
  // The smaller island's hole must not be stitched into the larger island.
  const TMavaCoordinateGrid subjects{Rect(0, 0, 10, 10), Rect(20, 0, 24, 4)};
  const TMavaCoordinateGrid clips{Rect(4, 4, 6, 6), Rect(21, 1, 23, 3)};
  TMava2DCoordinateGrid result;
  ClipPolygons(subjects, &clips, PtXY, result, 1000);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_NEAR(SignedArea(result[0]), 100.0 - 4.0, 1e-9);
  EXPECT_NEAR(SignedArea(result[1]), 16.0 - 4.0, 1e-9);
  for (const T2DCoordinate& p : result[1]) EXPECT_GE(p.X, 20.0);
  // Outline, the hole once around with its first point again, and the bridge back.
  EXPECT_EQ(result[1].size(), 4u + 5u + 1u);
}

TEST(Routines, ClipPolygonsSmallCases) {
  TMava2DCoordinateGrid result;
  // Two overlapping squares come back as one outline.
  const TMavaCoordinateGrid two{Rect(0, 0, 2, 2), Rect(1, 1, 3, 3)};
  ClipPolygons(two, nullptr, PtXY, result, 1000);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_NEAR(SignedArea(result[0]), 7.0, 1e-12);

  // A closing point repeated, clockwise: as the open counter-clockwise square.
  TMavaCoordinateArray closed = Rect(0, 0, 2, 2);
  std::reverse(closed.begin(), closed.end());
  closed.push_back(closed.front());
  ClipPolygons(TMavaCoordinateGrid{closed}, nullptr, PtXY, result, 1000);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].size(), 4u);
  EXPECT_NEAR(SignedArea(result[0]), 4.0, 1e-12);

  // Projection on the x-z plane, coordinates snapped to multiples of 10 / scale.
  const TMavaCoordinateGrid xz{{{0, 5, 0}, {0.1234, 5, 0}, {0.1234, 5, 1}, {0, 5, 1}}};
  ClipPolygons(xz, nullptr, PtXZ, result, 1000);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_NEAR(SignedArea(result[0]), 0.12, 1e-12);

  // A clip covering everything leaves nothing; degenerate input gives nothing.
  const TMavaCoordinateGrid all{Rect(-5, -5, 5, 5)};
  ClipPolygons(TMavaCoordinateGrid{Rect(0, 0, 1, 1)}, &all, PtXY, result, 1000);
  EXPECT_TRUE(result.empty());
  ClipPolygons(TMavaCoordinateGrid{{{0, 0, 0}, {1, 0, 0}}}, nullptr, PtXY, result, 1000);
  EXPECT_TRUE(result.empty());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ClipPolygons(TMavaCoordinateGrid{{{0, 0, 0}, {nan, 0, 0}, {1, 1, 0}}}, nullptr, PtXY, result, 1000);
  EXPECT_TRUE(result.empty());
  ClipPolygons(TMavaCoordinateGrid{Rect(0, 0, 1e10, 1e10)}, &all, PtXY, result, 1000000000000);
  EXPECT_TRUE(result.empty());  // beyond the library's range: refused, not thrown
}

// --- Texts and durations --------------------------------------------------------

TEST(Routines, EnumerationTexts) {
  EXPECT_EQ(EnvelopeDisplayText(2), "Show the most critical envelope");
  EXPECT_EQ(SideText(0), "Auto");
  EXPECT_EQ(HeelSideText(1), "Automatic, prefer SB");
  EXPECT_EQ(ExchangeMethodText(2), "Dillution");
  EXPECT_EQ(UpdateStatusText(1), "Your software is up to date.");
  for (auto* f : {EnvelopeDisplayText, SideText, HeelSideText, ExchangeMethodText, UpdateStatusText}) {
    EXPECT_EQ(f(-1), "");
    EXPECT_EQ(f(3), "");
  }
}

TEST(Routines, FormatDuration) {
  const struct {
    double Seconds;
    const char* Text;
  } cases[] = {
      {90061, "1d 01:01:01"}, {59.9, "00:00:59"}, {60, "00:01:00"},     {3600, "01:00:00"},
      {86399.99, "23:59:59"}, {86400, "1d 00:00:00"}, {0, "00:00:00"}, {12 * 86400 + 36000 + 5, "12d 10:00:05"},
      {std::nan(""), "00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.Seconds, ':'), c.Text) << c.Seconds;
  EXPECT_EQ(FormatDuration(3661, '.'), "01.01.01");
  EXPECT_EQ(FormatDuration(90061), "1d 01" + std::string(1, TimeSeparator()) + "01" + TimeSeparator() + "01");
}

// --- Maximum deck loads -----------------------------------------------------------

TEST(Routines, MaxDeckLoadsRecord) {
  const TMavaMaxDeckLoads table{{"Deck 1", "2.5 t/m2"}, {"Hatch cover", "1.75 t/m2"}};
  for (std::uint16_t v : {std::uint16_t(361), std::uint16_t(362), std::uint16_t(CurrentVersion)}) {
    SCOPED_TRACE(v);
    TMavaFileBuffer b;
    SaveMaxDeckLoads(table, b, v);
    TMavaMaxDeckLoads read{{"stale", "entry"}};
    b.Rewind();
    LoadMaxDeckLoads(read, b, v);
    EXPECT_FALSE(b.ReadError);
    EXPECT_EQ(b.Position(), b.Size());
    if (v < 362) {
      EXPECT_EQ(b.Size(), 0);
      EXPECT_EQ(MaxDeckLoadCount(read), 0);
      continue;
    }
    ASSERT_EQ(MaxDeckLoadCount(read), 2);
    EXPECT_EQ(read[1].Text1, "Hatch cover");
    EXPECT_EQ(read[1].Text2, "1.75 t/m2");
  }
  // A count no file can hold fails the read instead of allocating.
  TMavaFileBuffer b;
  b.AddInteger(0x7FFFFFFF);
  b.AddInteger(0);
  b.Rewind();
  TMavaMaxDeckLoads read;
  LoadMaxDeckLoads(read, b, CurrentVersion);
  EXPECT_TRUE(b.ReadError);
  EXPECT_TRUE(read.empty());
  ClearMaxDeckLoads(read);
  EXPECT_EQ(MaxDeckLoadCount(read), 0);
}

TEST(Routines, MissingJpegResourceLeavesThePictureAlone) {
  QImage picture(3, 2, QImage::Format_RGB32);
  EXPECT_FALSE(LoadJpegResource("NO_SUCH_PICTURE", picture));
  EXPECT_EQ(picture.width(), 3);
}
