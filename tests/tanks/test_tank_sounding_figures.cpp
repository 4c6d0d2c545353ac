// A box tank's sounding table heeled to port and to starboard and trimmed by
// the head and by the stern, measured through a pipe off the centre line,
// against the closed forms of the wall-sided box (the liquid's surface is
// z = c + Trim / Lpp x + tan(heel) y); and the same table in a project in
// feet and long tons.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "support/ReportTables.h"
#include "tank_fixtures.h"
#include "tanks/MavaTanklist.h"

namespace {

// The box x 0..4, y -1..1, z 0..3 with a vertical pipe at x 3, y 0.6.
std::unique_ptr<TMavaTank> SoundingFigureTank(TTavren& M) {
  auto tank = TTavrenBase::Create<TMavaTank>(&M);
  tank->Name = "Ballast";
  tank->Density = 1.025;
  auto c = TTavrenBase::Create<TTestBoxCompartment>(&M);
  c->Corner1 = {0, -1, 0};
  c->Corner2 = {4, 1, 3};
  c->Permeability = 1.0;
  tank->AddCompartment(std::move(c));
  tank->GetCompartment(0)->Rebuild();
  TMavaSoundingDevice* pipe = tank->AddSoundingDevice(0);
  pipe->Manual = true;
  pipe->Points = {{3, 0.6, 0}, {3, 0.6, 3}};
  pipe->Knuckles = {true, true};
  return tank;
}

// The table's data rows (nine cells, a number first).
std::vector<std::vector<double>> SoundingFigureRows(const std::string& Html) {
  std::vector<std::vector<double>> out;
  for (const auto& table : ReportTableCells(Html))
    for (const auto& row : table) {
      if (row.size() != 9 || row[0].empty() || !std::isdigit(static_cast<unsigned char>(row[0][0]))) continue;
      std::vector<double> v;
      for (const std::string& cell : row) v.push_back(cell.empty() ? 0.0 : std::stod(cell));
      out.push_back(v);
    }
  return out;
}

}  // namespace

TEST(TankSoundingFigures, HeelToEitherSideAndTrimEitherWayMoveTheLiquid) {
  auto M = TTavren::Create();
  M->ProjectSettings->AftPerpendicular = 0.0;
  M->ProjectSettings->ForwardPerpendicular = 50.0;
  auto tank = SoundingFigureTank(*M);
  const double l = 4.0, b = 2.0, rho = 1.025, Lpp = 50.0;
  struct TCase {
    double Heel, Trim;
  } cases[] = {{10.0, 0.0}, {-10.0, 0.0}, {0.0, 2.0}, {0.0, -2.0}, {-6.0, 1.5}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "heel " << k.Heel << " trim " << k.Trim);
    TReportLines lines;
    ASSERT_TRUE(tank->SoundingTableReport(lines, 0.25, k.Heel, k.Trim, 0, false, 2, false));
    const double ty = std::tan(k.Heel * std::numbers::pi / 180.0), sx = k.Trim / Lpp;
    int checked = 0;
    for (const auto& r : SoundingFigureRows(lines.Text())) {
      const double h = r[0];
      // The level through the pipe at sounding h, at the box's middle.
      const double zc = h + sx * (2.0 - 3.0) + ty * (0.0 - 0.6);
      // Wall-sided while the surface stays off floor and top everywhere.
      const double rise = std::fabs(sx) * l / 2 + std::fabs(ty) * b / 2;
      if (zc - rise < 0.01 || zc + rise > 2.99) continue;
      SCOPED_TRACE(h);
      EXPECT_NEAR(r[1], 3.0 - h, 1e-3);  // ullage along the pipe
      EXPECT_NEAR(r[3], l * b * zc, 2e-3);
      EXPECT_NEAR(r[2], 100.0 * zc / 3.0, 0.05);
      EXPECT_NEAR(r[4], rho * l * b * zc, 2e-3);
      EXPECT_NEAR(r[5], 2.0 + l * l * sx / (12 * zc), 2e-3);  // forward by the head
      EXPECT_NEAR(r[6], b * b * ty / (12 * zc), 2e-3);        // to the side that is down
      EXPECT_NEAR(r[7], zc / 2 + (l * l * sx * sx + b * b * ty * ty) / (24 * zc), 2e-3);
      // Measured in the floating frame: b / cos(heel) wide, l sqrt(1 + s^2)
      // long (one of the two at a time keeps the surface a rectangle there).
      if (k.Trim == 0.0 || k.Heel == 0.0) {
        const double w = b / std::cos(k.Heel * std::numbers::pi / 180.0);
        EXPECT_NEAR(r[8], rho * l * std::sqrt(1 + sx * sx) * w * w * w / 12, 2e-3);
      }
      ++checked;
    }
    EXPECT_GE(checked, 6);
    // The first and last rows are the pipe's ends: sounding 0 and its
    // length, whatever the heel and trim.
    const auto rows = SoundingFigureRows(lines.Text());
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows.front()[0], 0.0);
    EXPECT_EQ(rows.front()[1], 3.0);
    EXPECT_EQ(rows.back()[0], 3.0);
    EXPECT_EQ(rows.back()[1], 0.0);
  }
}

TEST(TankSoundingFigures, PipeOfOnePointGivesNoRows) {
  // A sounding pipe of one point has no length: no level to list, rather
  // than heights along the liquid's normal shown as soundings.
  auto M = TTavren::Create();
  auto tank = SoundingFigureTank(*M);
  TMavaSoundingDevice* pipe = tank->GetSoundingDevice(0);
  pipe->Points = {{3, 0.6, 0.5}};
  pipe->Knuckles = {true};
  EXPECT_TRUE(pipe->SoundingPoints({0, 0, 1}, 0.5, false, true).empty());
  TReportLines lines;
  ASSERT_TRUE(tank->SoundingTableReport(lines, 0.5, 10.0, 0.0, 0, false, 2, false));
  EXPECT_TRUE(SoundingFigureRows(lines.Text()).empty());
}

TEST(TankSoundingFigures, TableInFeetAndLongTons) {
  auto M = TTavren::Create();
  M->ProjectSettings->UnitSystem = 1;
  M->ProjectUnits->ApplyProjectSystem(1);
  M->Preferences->AutoSoundingDeviceBottomSpacing = 0.0;
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  tank->Name = "Fresh water";
  tank->Density = 1.0;
  auto c = TTavrenBase::Create<TTestBoxCompartment>(M.get());
  const double l = 12.0, b = 6.0, h = 9.0;
  c->Corner1 = {0, -b / 2, 0};
  c->Corner2 = {l, b / 2, h};
  c->Permeability = 1.0;
  tank->AddCompartment(std::move(c));
  tank->GetCompartment(0)->Rebuild();
  TReportLines lines;
  ASSERT_TRUE(tank->SoundingTableReport(lines, 1.0, 0.0, 0.0, 0, false, 2, false));
  const std::string html = lines.Text();
  // Fresh water: a cubic foot weighs 28.316846592 kg, a long ton 1016.0469088
  // kg; the program's foot and pound differ from these by 10 ppm.
  const double lt = 28.316846592 / 1016.0469088;
  bool unitsSeen = false;
  for (const auto& table : ReportTableCells(html))
    for (const auto& row : table)
      if (row.size() == 9 && row[0] == "ft") {
        unitsSeen = true;
        EXPECT_EQ(row[1], "ft");
        EXPECT_NE(row[3].find("ft"), std::string::npos) << row[3];
        EXPECT_NE(row[4].find("ton"), std::string::npos) << row[4];
        EXPECT_NE(row[8].find("ft"), std::string::npos) << row[8];
      }
  EXPECT_TRUE(unitsSeen);
  const auto rows = SoundingFigureRows(html);
  ASSERT_EQ(rows.size(), 10u);
  for (const auto& r : rows) {
    const double s = r[0];
    SCOPED_TRACE(s);
    EXPECT_NEAR(r[3], l * b * s, 0.01);
    EXPECT_NEAR(r[4], lt * l * b * s, 2e-5 * lt * l * b * s + 0.005);  // long tons to two decimals
    if (s > 0.01 && s < h - 0.01) EXPECT_NEAR(r[8], lt * l * b * b * b / 12, 2e-5 * lt * l * b * b * b / 12 + 0.001);
  }
}
