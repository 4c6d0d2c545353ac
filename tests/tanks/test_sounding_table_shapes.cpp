// Sounding tables of box and wedge tanks read as a chief engineer reads
// them: for every row the level passes through the pipe at the printed
// sounding (measured along the pipe, vertical, inclined or bent, starting
// above the floor or ending below the top), and the volume and centre below
// it are the liquid columns over the tank's floor integrated independently
// (a fine midpoint rule over the plan). Upright, heeled to either side and
// trimmed either way; two compartments; permeability below one; steps that
// do not divide the pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/MavaPolyMesh.h"
#include "hydrostatics/MavaImportedTables.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaTankListBase.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "support/ReportTables.h"
#include "tank_fixtures.h"
#include "tanks/MavaTankHelpers.h"
#include "tanks/MavaTanklist.h"

namespace {

// A compartment of eight corners (bottom 1-4 and top 5-8 counter-clockwise
// from above), corners that coincide taken as one: a wedge when they do.
class TSoundingHexCompartment : public TMavaTankCompartment {
public:
  TMavaCoordinateArray Corners;
  std::string ClassName() const override { return "TMavaTankBoxCompartment"; }
  void BuildGeometry() override { BuildFromCorners(Corners); }
  void Rebuild() override {
    TMavaTankCompartment::Rebuild();
    BuildGeometry();
    FinishGeometry();
  }
  std::unique_ptr<TMavaTankBase> Copy() override { return nullptr; }

protected:
  friend class TTavrenBase;
  using TMavaTankCompartment::TMavaTankCompartment;
};

void SoundingShapeAddHex(TMavaTank& Tank, const TMavaCoordinateArray& Corners, double Permeability = 1.0) {
  auto c = TTavrenBase::Create<TSoundingHexCompartment>(Tank.GetOwner());
  c->Corners = Corners;
  c->Side = MavaTanks::SidePort;  // no centre-line completion
  c->Permeability = Permeability;
  Tank.AddCompartment(std::move(c))->Rebuild();
}

TMavaCoordinateArray SoundingShapeBoxCorners(T3DCoordinate A, T3DCoordinate B) {
  return {{A.X, A.Y, A.Z}, {B.X, A.Y, A.Z}, {B.X, B.Y, A.Z}, {A.X, B.Y, A.Z},
          {A.X, A.Y, B.Z}, {B.X, A.Y, B.Z}, {B.X, B.Y, B.Z}, {A.X, B.Y, B.Z}};
}

// A V-shaped wedge x 0..L with its keel line at y 0, z 0 and its top at
// z H from y -B/2 to B/2.
TMavaCoordinateArray SoundingShapeWedgeCorners(double L, double B, double H) {
  return {{0, 0, 0}, {L, 0, 0}, {L, 0, 0}, {0, 0, 0}, {0, -B / 2, H}, {L, -B / 2, H}, {L, B / 2, H}, {0, B / 2, H}};
}

void SoundingShapePipe(TMavaTank& Tank, const std::vector<T3DCoordinate>& Points) {
  TMavaSoundingDevice* d = Tank.AddSoundingDevice(0);
  d->Manual = true;
  d->Points = Points;
  d->Knuckles.assign(Points.size(), true);
}

// Data rows of the table: every row of nine or ten cells starting with a
// number, as numbers.
std::vector<std::vector<double>> SoundingShapeRows(const std::string& Html) {
  std::vector<std::vector<double>> out;
  for (const auto& table : ReportTableCells(Html))
    for (const auto& row : table) {
      if ((row.size() != 9 && row.size() != 10) || row[0].empty() ||
          !std::isdigit(static_cast<unsigned char>(row[0][0])))
        continue;
      std::vector<double> v;
      for (const std::string& cell : row) v.push_back(cell.empty() ? 0.0 : std::stod(cell));
      out.push_back(v);
    }
  return out;
}

// The point at length S along the polyline (its end beyond).
T3DCoordinate SoundingShapeAlong(const std::vector<T3DCoordinate>& P, double S) {
  for (std::size_t i = 1; i < P.size(); ++i) {
    const double l = Distance3D(P[i - 1], P[i]);
    if (S <= l || i + 1 == P.size()) {
      const double f = l > 0 ? std::min(S / l, 1.0) : 0.0;
      return {P[i - 1].X + f * (P[i].X - P[i - 1].X), P[i - 1].Y + f * (P[i].Y - P[i - 1].Y),
              P[i - 1].Z + f * (P[i].Z - P[i - 1].Z)};
    }
    S -= l;
  }
  return P.back();
}

double SoundingShapeLength(const std::vector<T3DCoordinate>& P) {
  double s = 0;
  for (std::size_t i = 1; i < P.size(); ++i) s += Distance3D(P[i - 1], P[i]);
  return s;
}

// The liquid's surface z = Z0 + Sx (x - X0) + Sy (y - Y0): trimmed, the
// surface rises forward by Trim over the perpendiculars' length; heeled, it
// rises to the side of positive y by tan(heel) (the water plane through
// (AP, 0, -Trim / 2), (FP, 0, Trim / 2) and (FP, cos heel, Trim / 2 +
// sin heel)).
struct TSoundingShapeSurface {
  double Sx = 0, Sy = 0;
  double At(const T3DCoordinate& P, double X, double Y) const { return P.Z + Sx * (X - P.X) + Sy * (Y - P.Y); }
};

// Volume and centre of the liquid below the surface through P in a prism
// over x0..x1, y0..y1 whose floor is Floor(y) and whose top is Top, by the
// midpoint rule over the plan.
struct TSoundingShapeContents {
  double Volume = 0;
  T3DCoordinate Centre;
};
TSoundingShapeContents SoundingShapeIntegrate(double X0, double X1, double Y0, double Y1,
                                              const std::function<double(double)>& Floor, double Top,
                                              const TSoundingShapeSurface& S, const T3DCoordinate& P) {
  constexpr int n = 400;
  const double dx = (X1 - X0) / n, dy = (Y1 - Y0) / n;
  TSoundingShapeContents r;
  double mx = 0, my = 0, mz = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = X0 + (i + 0.5) * dx, y = Y0 + (j + 0.5) * dy;
      const double f = Floor(y);
      const double z = std::clamp(S.At(P, x, y), f, std::max(f, Top));
      const double v = (z - f) * dx * dy;
      r.Volume += v;
      mx += v * x;
      my += v * y;
      mz += v * (z + f) / 2;
    }
  if (r.Volume > 0) r.Centre = {mx / r.Volume, my / r.Volume, mz / r.Volume};
  return r;
}

struct TSoundingShapeAttitude {
  double Heel, Trim;
};
constexpr double SoundingShapeLpp = 50.0;
constexpr TSoundingShapeAttitude SoundingShapeAttitudes[] = {{0, 0}, {10, 0}, {-10, 0}, {0, 2}, {0, -2}, {-6, 1.5}};

TSoundingShapeSurface SoundingShapeSurfaceOf(const TSoundingShapeAttitude& A) {
  return {A.Trim / SoundingShapeLpp, std::tan(A.Heel * std::numbers::pi / 180.0)};
}

std::unique_ptr<TTavren> SoundingShapeModel() {
  auto M = TTavren::Create();
  M->ProjectSettings->AftPerpendicular = 0.0;
  M->ProjectSettings->ForwardPerpendicular = SoundingShapeLpp;
  return M;
}

// Checks every row of the table at Step against the pipe Pipe and the
// prism's integral; the rows' soundings are 0, Step, 2 Step, ... and the
// pipe's length last.
void SoundingShapeCheckTable(TMavaTank& Tank, const std::vector<T3DCoordinate>& Pipe, double Step,
                             const TSoundingShapeAttitude& A, double X0, double X1, double Y0, double Y1,
                             const std::function<double(double)>& Floor, double Top, double Permeability) {
  SCOPED_TRACE(testing::Message() << "heel " << A.Heel << " trim " << A.Trim);
  TReportLines lines;
  ASSERT_TRUE(Tank.SoundingTableReport(lines, Step, A.Heel, A.Trim, 0, false, 2, false));
  const auto rows = SoundingShapeRows(lines.Text());
  const double L = SoundingShapeLength(Pipe);
  const std::size_t expected = static_cast<std::size_t>(std::floor(L / Step - 1e-9)) + 2;
  ASSERT_EQ(rows.size(), expected);
  const TSoundingShapeSurface S = SoundingShapeSurfaceOf(A);
  const double full = Permeability * SoundingShapeIntegrate(X0, X1, Y0, Y1, Floor, 1e9, {}, {0, 0, Top}).Volume;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    const double s = i + 1 == rows.size() ? L : static_cast<double>(i) * Step;
    SCOPED_TRACE(testing::Message() << "row " << i << " sounding " << s);
    EXPECT_NEAR(r[0], s, 6e-4);
    EXPECT_NEAR(r[1], L - s, 6e-4);
    const T3DCoordinate P = SoundingShapeAlong(Pipe, s);
    const TSoundingShapeContents c = SoundingShapeIntegrate(X0, X1, Y0, Y1, Floor, Top, S, P);
    const double v = Permeability * c.Volume;
    EXPECT_NEAR(r[3], v, 2e-3 + 2e-4 * v);
    EXPECT_NEAR(r[2], 100.0 * v / full, 0.06);
    if (c.Volume > 0.05) {  // a sliver's centre is beyond the rule's reach
      EXPECT_NEAR(r[5], c.Centre.X, 2e-3);
      EXPECT_NEAR(r[6], c.Centre.Y, 2e-3);
      EXPECT_NEAR(r[7], c.Centre.Z, 2e-3);
    }
  }
}

}  // namespace

// Pipes in the box x 0..4, y -1..1, z 0..3: vertical off the centre line
// from floor to top; inclined forward and to port; vertical from 0.5 above
// the floor to 0.5 below the top; bent (vertical, then inclined aft). Steps
// that do not divide them.
TEST(SoundingTableShapes, PipesInABoxAtEveryAttitude) {
  TTestCompartmentClasses classes;
  const struct {
    const char* What;
    std::vector<T3DCoordinate> Pipe;
    double Step;
  } pipes[] = {
      {"vertical", {{3, 0.6, 0}, {3, 0.6, 3}}, 0.4},
      {"inclined", {{0.5, -0.2, 0}, {2.5, 0.6, 3}}, 0.35},
      {"short", {{1, -0.5, 0.5}, {1, -0.5, 2.5}}, 0.3},
      {"bent", {{3.5, 0, 0}, {3.5, 0, 1.5}, {2.5, 0, 3}}, 0.4},
  };
  for (const auto& p : pipes) {
    SCOPED_TRACE(p.What);
    auto M = SoundingShapeModel();
    auto tank = TTavrenBase::Create<TMavaTank>(M.get());
    tank->Name = "Ballast";
    SoundingShapeAddHex(*tank, SoundingShapeBoxCorners({0, -1, 0}, {4, 1, 3}));
    SoundingShapePipe(*tank, p.Pipe);
    for (const TSoundingShapeAttitude& a : SoundingShapeAttitudes)
      SoundingShapeCheckTable(*tank, p.Pipe, p.Step, a, 0, 4, -1, 1, [](double) { return 0.0; }, 3.0, 1.0);
  }
}

// The V-shaped wedge 4 long, 2 wide and 2 high with a pipe from its keel
// up its middle, at every attitude; upright, the free surface b = 2 h / H
// wide has the moment l b^3 / 12 (times the density).
TEST(SoundingTableShapes, WedgeTank) {
  TTestCompartmentClasses classes;
  auto M = SoundingShapeModel();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  tank->Name = "Wedge";
  tank->Density = 1.0;
  SoundingShapeAddHex(*tank, SoundingShapeWedgeCorners(4, 2, 2));
  EXPECT_NEAR(tank->GetVolume(), 8.0, 1e-9);
  const std::vector<T3DCoordinate> pipe = {{2, 0, 0}, {2, 0, 2}};
  SoundingShapePipe(*tank, pipe);
  for (const TSoundingShapeAttitude& a : SoundingShapeAttitudes)
    SoundingShapeCheckTable(*tank, pipe, 0.3, a, 0, 4, -1, 1, [](double y) { return 2.0 * std::fabs(y); }, 2.0, 1.0);
  TReportLines lines;
  ASSERT_TRUE(tank->SoundingTableReport(lines, 0.25, 0, 0, 0, false, 2, false));
  const auto rows = SoundingShapeRows(lines.Text());
  ASSERT_EQ(rows.size(), 9u);
  for (const auto& r : rows) {
    const double h = r[0], b = h;  // 2 h / H with H 2
    SCOPED_TRACE(h);
    EXPECT_NEAR(r[3], 4 * b * h / 2, 2e-3);
    EXPECT_NEAR(r[7], 2 * h / 3, 2e-3);
    if (h < 2 - 1e-6) EXPECT_NEAR(r[8], 4 * b * b * b / 12, 2e-3);
  }
  // Heeled, the surface through the keel line at sounding s meets the sides
  // z = 2 |y| at y = s / (2 - t) and -s / (2 + t) (t = tan heel): a strip
  // w = 4 s / (4 - t^2) sqrt(1 + t^2) wide in the floating frame, whose
  // moment is l w^3 / 12 until it reaches the top.
  for (const double heel : {10.0, -10.0}) {
    SCOPED_TRACE(heel);
    TReportLines heeled;
    ASSERT_TRUE(tank->SoundingTableReport(heeled, 0.25, heel, 0, 0, false, 2, false));
    const double t = std::tan(heel * std::numbers::pi / 180.0);
    int checked = 0;
    for (const auto& r : SoundingShapeRows(heeled.Text())) {
      const double s = r[0];
      if (s < 1e-6 || s > 2 - std::fabs(t) - 1e-6) continue;
      const double w = 4 * s / (4 - t * t) * std::sqrt(1 + t * t);
      EXPECT_NEAR(r[8], 4 * w * w * w / 12, 2e-3) << s;
      ++checked;
    }
    EXPECT_GE(checked, 6);
  }
  // Mode 3 with the free-surface area asked for: ten columns, the area
  // l b beside the moment, still soundings and ullages.
  M->Preferences->TanksIncludeWaterplaneArea = true;
  TReportLines withArea;
  ASSERT_TRUE(tank->SoundingTableReport(withArea, 0.25, 0, 0, 3, false, 2, false));
  const auto rows3 = SoundingShapeRows(withArea.Text());
  ASSERT_EQ(rows3.size(), 9u);
  for (const auto& r : rows3) {
    ASSERT_EQ(r.size(), 10u);
    const double h = r[0];
    SCOPED_TRACE(h);
    EXPECT_NEAR(r[1], 2 - h, 1e-9);
    if (h < 2 - 1e-6) {
      EXPECT_NEAR(r[8], 4 * h, 0.006);
      EXPECT_NEAR(r[9], 4 * h * h * h / 12, 2e-3);
    }
  }
}

// Two compartments: a narrow sump under a wide tank, and two wing boxes
// either side of the centre line; each with its own permeability.
TEST(SoundingTableShapes, TwoCompartmentsWithPermeability) {
  TTestCompartmentClasses classes;
  {
    SCOPED_TRACE("sump under a wide tank");
    auto M = SoundingShapeModel();
    M->TankList->PermeabilityInFSM = false;
    auto tank = TTavrenBase::Create<TMavaTank>(M.get());
    tank->Name = "Sump";
    tank->Density = 1.0;
    SoundingShapeAddHex(*tank, SoundingShapeBoxCorners({1, -0.5, 0}, {3, 0.5, 1}), 0.9);
    SoundingShapeAddHex(*tank, SoundingShapeBoxCorners({0, -1, 1}, {4, 1, 3}), 0.9);
    SoundingShapePipe(*tank, {{2, 0, 0}, {2, 0, 3}});
    EXPECT_NEAR(tank->GetVolume(), 0.9 * (2 + 16), 1e-9);
    TReportLines lines;
    ASSERT_TRUE(tank->SoundingTableReport(lines, 0.5, 0, 0, 0, false, 2, false));
    const auto rows = SoundingShapeRows(lines.Text());
    ASSERT_EQ(rows.size(), 7u);
    for (const auto& r : rows) {
      const double h = r[0];
      SCOPED_TRACE(h);
      const double v = 0.9 * (h <= 1 ? 2 * h : 2 + 8 * (h - 1));
      EXPECT_NEAR(r[3], v, 2e-3);
      EXPECT_NEAR(r[2], 100 * v / (0.9 * 18), 0.06);
      // Upright the surface is the sump's (1 wide, 2 long) below its top,
      // the wide tank's (2 wide, 4 long) from its floor up, never both.
      if (h < 1 - 1e-6)
        EXPECT_NEAR(r[8], 2.0 / 12, 1e-3);
      else if (h < 3 - 1e-6)
        EXPECT_NEAR(r[8], 4.0 * 8 / 12, 1e-3);
      else
        EXPECT_NEAR(r[8], 0.0, 1e-3);
    }
  }
  {
    SCOPED_TRACE("wing boxes");
    auto M = SoundingShapeModel();
    auto tank = TTavrenBase::Create<TMavaTank>(M.get());
    tank->Name = "Wings";
    tank->Density = 1.0;
    // The tank list applies the permeability to free surfaces by default.
    SoundingShapeAddHex(*tank, SoundingShapeBoxCorners({0, 2, 0}, {4, 3, 2}), 0.8);
    SoundingShapeAddHex(*tank, SoundingShapeBoxCorners({0, -3, 0}, {4, -2, 2}), 0.8);
    SoundingShapePipe(*tank, {{1, 2.5, 0}, {1, 2.5, 2}});
    TReportLines lines;
    ASSERT_TRUE(tank->SoundingTableReport(lines, 0.5, 0, 0, 0, false, 2, false));
    const auto rows = SoundingShapeRows(lines.Text());
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& r : rows) {
      const double h = r[0];
      SCOPED_TRACE(h);
      EXPECT_NEAR(r[3], 0.8 * 8 * h, 2e-3);
      EXPECT_NEAR(r[6], 0.0, 1e-3);
      // Both surfaces about the centre line: 2 (l w^3 / 12 + l w 2.5^2).
      if (h < 2 - 1e-6) EXPECT_NEAR(r[8], 0.8 * 2 * (4.0 / 12 + 4 * 6.25), 2e-3);
    }
  }
}

// The first and last rows of a table over a pipe from floor to top: empty
// and full exactly; the empty row's centre is the tank's centre of gravity
// on the floor, not the origin; the last row reads 100 %.
TEST(SoundingTableShapes, FirstRowEmptyLastRowFull) {
  TTestCompartmentClasses classes;
  {
    auto M = SoundingShapeModel();
    auto tank = TTavrenBase::Create<TMavaTank>(M.get());
    tank->Name = "Box";
    SoundingShapeAddHex(*tank, SoundingShapeBoxCorners({10, 1, 0.5}, {14, 3, 2.5}), 0.97);
    SoundingShapePipe(*tank, {{12, 2, 0.5}, {12, 2, 2.5}});
    TReportLines lines;
    ASSERT_TRUE(tank->SoundingTableReport(lines, 0.3, 0, 0, 0, false, 2, false));
    const auto rows = SoundingShapeRows(lines.Text());
    ASSERT_EQ(rows.size(), 8u);
    const auto& first = rows.front();
    EXPECT_EQ(first[0], 0.0);
    EXPECT_EQ(first[3], 0.0);
    EXPECT_EQ(first[2], 0.0);
    EXPECT_NEAR(first[5], 12.0, 1e-3);
    EXPECT_NEAR(first[6], 2.0, 1e-3);
    EXPECT_NEAR(first[7], 0.5, 1e-3);
    const auto& last = rows.back();
    EXPECT_NEAR(last[0], 2.0, 1e-9);
    EXPECT_EQ(last[1], 0.0);
    EXPECT_EQ(last[2], 100.0);
    EXPECT_NEAR(last[3], 0.97 * 16, 1e-3);
    EXPECT_NEAR(last[7], 1.5, 1e-3);
    EXPECT_NEAR(last[8], 0.0, 1e-3);
  }
}

// A pipe bent at a knuckle is measured along its two straight legs: 4 m
// up, then 45 degrees forward to 10 m above its foot (4 + 6 sqrt 2 long).
TEST(SoundingTableShapes, BentPipeMeasuresAlongItsLegs) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  SoundingShapePipe(*tank, {{0, 0, 0}, {0, 0, 4}, {6, 0, 10}});
  TMavaSoundingDevice* pipe = tank->GetSoundingDevice(0);
  const double L = 4 + 6 * std::numbers::sqrt2;
  EXPECT_NEAR(pipe->PipeLength(), L, 1e-9);
  for (const auto& [z, below] : {std::pair{3.0, 3.0}, std::pair{7.0, 4 + 3 * std::numbers::sqrt2},
                                 std::pair{10.0, L}, std::pair{12.0, L}, std::pair{-1.0, 0.0}}) {
    double b = -1, a = -1;
    pipe->SoundingAtLevel({0, 0, 1, -z}, b, a);
    EXPECT_NEAR(b, below, 1e-9) << z;
    EXPECT_NEAR(a, L - below, 1e-9) << z;
  }
  // Every step lies on the legs at its length from the foot.
  const std::vector<T3DCoordinate> p = pipe->SoundingPoints({0, 0, 1}, 1.0, false, true);
  ASSERT_EQ(p.size(), 14u);
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    const double s = static_cast<double>(i);
    const T3DCoordinate q = s <= 4 ? T3DCoordinate{0, 0, s}
                                   : T3DCoordinate{(s - 4) / std::numbers::sqrt2, 0, 4 + (s - 4) / std::numbers::sqrt2};
    EXPECT_NEAR(Distance3D(p[i], q), 0.0, 1e-9) << i;
  }
  EXPECT_NEAR(Distance3D(p.back(), {6, 0, 10}), 0.0, 1e-12);
}

// A step that is no number (as a damaged file may hold) walks the pipe at
// the least step of 1 mm, an endless one gives the pipe's ends: neither
// walks forever nor yields points that are no numbers.
TEST(SoundingTableShapes, StepsThatAreNoNumbers) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  for (const auto& path : {std::vector<T3DCoordinate>{{0, 0, 0}, {0, 0, 4}},
                           std::vector<T3DCoordinate>{{0, 0, 0}, {0, 0, 1}, {0, 0, 4}}}) {
    SoundingShapePipe(*tank, path);
    TMavaSoundingDevice* pipe = tank->GetSoundingDevice(tank->SoundingDeviceCount() - 1);
    EXPECT_EQ(pipe->SoundingPoints({0, 0, 1}, std::nan(""), false, true).size(), 4001u);
    const std::vector<T3DCoordinate> ends = pipe->SoundingPoints({0, 0, 1}, HUGE_VAL, false, true);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].Z, 0.0);
    EXPECT_EQ(ends[1].Z, 4.0);
  }
  // A sensor stepping up from the floor, likewise.
  TTestCompartmentClasses classes;
  SoundingShapeAddHex(*tank, SoundingShapeBoxCorners({0, -1, 0}, {4, 1, 3}));
  TMavaSoundingDevice* sensor = tank->AddSoundingDevice(1);
  sensor->Manual = true;
  sensor->Points = {{1, 0, 0}};
  sensor->Knuckles = {true};
  EXPECT_EQ(sensor->SoundingPoints({0, 0, 1}, std::nan(""), false, true).size(), 3001u);
  EXPECT_EQ(sensor->SoundingPoints({0, 0, 1}, HUGE_VAL, false, true).size(), 2u);
}

// A tank with imported tables as well as its body: the sounding table
// measures with the body, and its filling is against the body's capacity,
// so the full row reads 100 % however the tables' capacity differs (here
// 20 m3 against the body's 0.98 x 20).
TEST(SoundingTableShapes, FillingOfBodyRowsBesideImportedTables) {
  TTestCompartmentClasses classes;
  auto M = SoundingShapeModel();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  tank->Name = "Tables";
  SoundingShapeAddHex(*tank, SoundingShapeBoxCorners({0, 0, 0}, {10, 1, 2}), 0.98);
  SoundingShapePipe(*tank, {{5, 0.5, 0}, {5, 0.5, 2}});
  tank->TankTables = std::make_unique<TMavaTankTables>();
  tank->TankTables->SetColumnTypes({PtLevel, PtVolume, PtLCG, PtTCG, PtVCG, PtFSM});
  TMavaTabulatedData* t = tank->TankTables->AddTable();
  t->SetRowCount(3);
  for (int r = 0; r < 3; ++r) {
    const double values[] = {1.0 * r, 10.0 * r, 5.0, 0.5, r / 2.0, 1.0};
    for (int c = 0; c < 6; ++c) t->SetValue(c, r, values[c]);
  }
  ASSERT_NEAR(tank->GetVolume(), 20.0, 1e-3);
  TReportLines lines;
  ASSERT_TRUE(tank->SoundingTableReport(lines, 0.5, 0, 0, 0, false, 2, false));
  const auto rows = SoundingShapeRows(lines.Text());
  ASSERT_EQ(rows.size(), 5u);
  for (const auto& r : rows) {
    EXPECT_NEAR(r[3], 0.98 * 10 * r[0], 1e-3);
    EXPECT_NEAR(r[2], 50.0 * r[0], 0.05);
  }
}

// A pipe tunnel through the tank (a negative compartment 0.6 wide from
// z 1 to 1.5 along the whole box x 0..4, y -1..1, z 0..3): the volume and
// its centre lose the tunnel's, and the free surface between its floor and
// its top is the box's less the tunnel's strip, l (b^3 - w^3) / 12.
TEST(SoundingTableShapes, TunnelThroughTheTank) {
  TTestCompartmentClasses classes;
  auto M = SoundingShapeModel();
  M->TankList->PermeabilityInFSM = false;
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  tank->Name = "Tunnel";
  tank->Density = 1.0;
  SoundingShapeAddHex(*tank, SoundingShapeBoxCorners({0, -1, 0}, {4, 1, 3}));
  SoundingShapeAddHex(*tank, SoundingShapeBoxCorners({0, -0.3, 1}, {4, 0.3, 1.5}));
  tank->GetCompartment(1)->Negative = true;
  SoundingShapePipe(*tank, {{3, 0.6, 0}, {3, 0.6, 3}});
  EXPECT_NEAR(tank->GetVolume(), 24 - 1.2, 1e-9);
  TReportLines lines;
  ASSERT_TRUE(tank->SoundingTableReport(lines, 0.125, 0, 0, 0, false, 2, false));
  const auto rows = SoundingShapeRows(lines.Text());
  ASSERT_EQ(rows.size(), 25u);
  for (const auto& r : rows) {
    const double h = r[0], t = std::clamp(h - 1, 0.0, 0.5);
    SCOPED_TRACE(h);
    const double v = 8 * h - 2.4 * t;
    EXPECT_NEAR(r[3], v, 2e-3);
    if (v > 0) EXPECT_NEAR(r[7], (4 * h * h - 2.4 * t * (1 + t / 2)) / v, 2e-3);
    if (h > 1 + 1e-6 && h < 1.5 - 1e-6)
      EXPECT_NEAR(r[8], 4 * (8 - 0.216) / 12, 1e-3);
    else if (h > 1e-6 && h < 3 - 1e-6 && std::fabs(h - 1) > 1e-6)
      EXPECT_NEAR(r[8], 4 * 8.0 / 12, 1e-3);
  }
}

// Soundings in the project's length unit: a metric project printing in
// millimetres or inches, and a project in feet printing in inches (the
// model then measures in feet). 1 in = 25.4 mm exactly, 1 ft = 12 in.
TEST(SoundingTableShapes, SoundingsInTheProjectsLengthUnit) {
  TTestCompartmentClasses classes;
  const struct {
    int System;
    std::uint8_t Unit;
    const char* Symbol;
    double PerModelUnit, Step;
    int Rows;
  } cases[] = {{0, 0, "mm", 1000.0, 0.25, 13}, {0, 2, "in", 1 / 0.0254, 0.3048, 11}, {1, 2, "in", 12.0, 0.5, 7}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Symbol);
    auto M = SoundingShapeModel();
    if (k.System == 1) {
      M->ProjectSettings->UnitSystem = 1;
      M->ProjectUnits->ApplyProjectSystem(1);
    }
    M->ProjectUnits->Dimensions()->SetUnit(k.Unit);
    auto tank = TTavrenBase::Create<TMavaTank>(M.get());
    tank->Name = "Units";
    SoundingShapeAddHex(*tank, SoundingShapeBoxCorners({0, -1, 0}, {4, 1, 3}));
    SoundingShapePipe(*tank, {{3, 0.6, 0}, {3, 0.6, 3}});
    TReportLines lines;
    ASSERT_TRUE(tank->SoundingTableReport(lines, k.Step, 0, 0, 0, false, 2, false));
    bool unitsSeen = false;
    for (const auto& table : ReportTableCells(lines.Text()))
      for (const auto& row : table)
        if (row.size() == 9 && row[2] == "%") {
          unitsSeen = true;
          EXPECT_EQ(row[0], k.Symbol);
          EXPECT_EQ(row[1], k.Symbol);
          EXPECT_EQ(row[5], k.Symbol);
        }
    EXPECT_TRUE(unitsSeen);
    const auto rows = SoundingShapeRows(lines.Text());
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(k.Rows));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const double s = i + 1 == rows.size() ? 3.0 : static_cast<double>(i) * k.Step;
      EXPECT_NEAR(rows[i][0], s * k.PerModelUnit, 0.051) << i;
      EXPECT_NEAR(rows[i][1], (3.0 - s) * k.PerModelUnit, 0.051) << i;
      EXPECT_NEAR(rows[i][7], s / 2 * k.PerModelUnit, 0.051) << i;
    }
  }
}

// An automatic pipe follows its tank: after the box is made taller, and
// after the bottom spacing of automatic pipes changes, its path, its
// soundings and the table are those of the tank as it is now.
TEST(SoundingTableShapes, AutomaticPipeFollowsItsTank) {
  TTestCompartmentClasses classes;
  auto M = SoundingShapeModel();
  M->Preferences->AutoSoundingDeviceBottomSpacing = 0.0;
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  tank->Name = "Automatic";
  auto c = TTavrenBase::Create<TTestBoxCompartment>(M.get());
  c->Corner1 = {0, -1, 0};
  c->Corner2 = {4, 1, 3};
  auto* box = static_cast<TTestBoxCompartment*>(tank->AddCompartment(std::move(c)));
  box->Rebuild();
  TMavaSoundingDevice* pipe = tank->AddSoundingDevice(0);
  double below = 0, above = 0;
  pipe->SoundingAtLevel({0, 0, 1, -2}, below, above);
  EXPECT_NEAR(below, 2.0, 1e-9);
  EXPECT_NEAR(above, 1.0, 1e-9);

  box->Corner2.Z = 4;
  box->Rebuild();
  pipe->SoundingAtLevel({0, 0, 1, -2}, below, above);
  EXPECT_NEAR(below, 2.0, 1e-9);
  EXPECT_NEAR(above, 2.0, 1e-9);
  TReportLines lines;
  ASSERT_TRUE(tank->SoundingTableReport(lines, 1.0, 0, 0, 0, false, 2, false));
  const auto rows = SoundingShapeRows(lines.Text());
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.back()[0], 4.0);
  EXPECT_NEAR(rows.back()[3], tank->GetVolume(), 1e-3);

  M->Preferences->AutoSoundingDeviceBottomSpacing = 0.05;
  pipe->SoundingAtLevel({0, 0, 1, -2}, below, above);
  EXPECT_NEAR(below, 1.95, 1e-9);
  ASSERT_EQ(pipe->Points.size(), 2u);
  EXPECT_NEAR(pipe->Points.front().Z, 0.05, 1e-12);
  // A manual pipe keeps its path.
  pipe->SetManual(true);
  box->Corner2.Z = 5;
  box->Rebuild();
  pipe->SoundingAtLevel({0, 0, 1, -2}, below, above);
  EXPECT_NEAR(above, 2.0, 1e-9);
}
