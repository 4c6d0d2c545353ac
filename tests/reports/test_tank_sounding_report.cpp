// The tank's sounding table against the closed forms of a box (volume
// l b h, centre at h / 2, free-surface moment rho l b^3 / 12), its spacer
// rows and captions, that printing it leaves the model unmodified, and the
// HTML read back by html5lib's strict parser and tidy; the property report
// as well.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../tanks/tank_fixtures.h"
#include "ReportTestSupport.h"
#include "hydrostatics/MavaCalculationProgress.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "tanks/MavaTanklist.h"

using namespace reporttest;

namespace {

// The cells of every row of the first table in Html, tags stripped.
std::vector<std::vector<std::string>> SoundingReportRows(const std::string& Html) {
  std::vector<std::vector<std::string>> rows;
  static const std::regex row("<tr[^>]*>([\\s\\S]*?)</tr>"), cell("<t[dh][^>]*>([\\s\\S]*?)</t[dh]>"),
      tag("<[^>]*>");
  for (auto r = std::sregex_iterator(Html.begin(), Html.end(), row); r != std::sregex_iterator(); ++r) {
    const std::string inner = (*r)[1];
    std::vector<std::string> cells;
    for (auto c = std::sregex_iterator(inner.begin(), inner.end(), cell); c != std::sregex_iterator(); ++c)
      cells.push_back(std::regex_replace(std::string((*c)[1]), tag, ""));
    rows.push_back(cells);
  }
  return rows;
}

std::unique_ptr<TMavaTank> SoundingReportBoxTank(TTavren& M) {
  auto tank = TTavrenBase::Create<TMavaTank>(&M);
  tank->Name = "Fresh water";
  auto c = TTavrenBase::Create<TTestBoxCompartment>(&M);
  c->Corner1 = {0, -1, 0};
  c->Corner2 = {4, 1, 3};
  c->Permeability = 1.0;
  tank->AddCompartment(std::move(c));
  tank->GetCompartment(0)->Rebuild();
  return tank;
}

void SoundingReportHtmlChecks(TReportLines Lines) {
  HTMLDocument(nullptr, Lines);
  const std::string file = WriteTempFile("tank_report.html", Lines.Text());
  ASSERT_FALSE(file.empty());
  const TToolResult html5 = Html5libStrict(file);
  if (!html5.Available)
    ADD_FAILURE() << "python3-html5lib is not installed";
  else
    EXPECT_EQ(html5.ExitCode, 0) << html5.Output;
  const TToolResult tidy = TidyErrors(file);
  if (!tidy.Available)
    ADD_FAILURE() << "tidy is not installed";
  else
    EXPECT_LT(tidy.ExitCode, 2) << tidy.Output;
}

}  // namespace

TEST(TankSoundingReport, BoxTableEqualsClosedForm) {
  auto M = TTavren::Create();
  M->Preferences->AutoSoundingDeviceBottomSpacing = 0.0;
  auto tank = SoundingReportBoxTank(*M);
  M->SetFileChanged(false);
  TReportLines lines;
  tank->SoundingTableReport(lines, 0.3, 0.0, 0.0, 0, false, 2, false);
  // The temporary device never joined the tank: nothing changed.
  EXPECT_FALSE(M->GetFileChanged());
  EXPECT_EQ(tank->SoundingDeviceCount(), 0);

  const std::string html = lines.Text();
  EXPECT_NE(html.find("No Heel"), std::string::npos);
  EXPECT_NE(html.find("Level trim"), std::string::npos);
  EXPECT_NE(html.find("<h2>"), std::string::npos);
  const auto rows = SoundingReportRows(html);
  int data = 0, spacers = 0;
  const double l = 4.0, b = 2.0, rho = tank->GetDensity();
  for (const auto& cells : rows) {
    if (cells.size() == 1 && data > 0) ++spacers;
    if (cells.size() != 9 || cells[0].empty() || !std::isdigit(static_cast<unsigned char>(cells[0][0]))) continue;
    SCOPED_TRACE(testing::Message() << "row " << data);
    const double h = std::stod(cells[0]);
    EXPECT_NEAR(h, 0.3 * data, 1e-3);
    EXPECT_NEAR(std::stod(cells[1]), 3.0 - h, 1e-3);  // ullage
    EXPECT_NEAR(std::stod(cells[2]), 100.0 * h / 3.0, 0.05);
    EXPECT_NEAR(std::stod(cells[3]), l * b * h, 2e-3);
    EXPECT_NEAR(std::stod(cells[4]), rho * l * b * h, 2e-3);
    if (h > 1e-3) EXPECT_NEAR(std::stod(cells[7]), h / 2.0, 2e-3);
    if (h > 1e-3 && h < 3.0 - 1e-3) EXPECT_NEAR(std::stod(cells[8]), rho * l * b * b * b / 12.0, 2e-3);
    ++data;
  }
  EXPECT_EQ(data, 11);
  EXPECT_EQ(spacers, 2);  // after rows 5 and 10, none after the last
  SoundingReportHtmlChecks(lines);
}

TEST(TankSoundingReport, HeeledBoxAndPropertyReport) {
  auto M = TTavren::Create();
  M->Preferences->AutoSoundingDeviceBottomSpacing = 0.0;
  auto tank = SoundingReportBoxTank(*M);
  tank->ShortName = "FW1";
  // A pipe on the centre line, so that each level passes the centre line at the sounding.
  TMavaSoundingDevice* pipe = tank->AddSoundingDevice(0);
  pipe->Manual = true;
  pipe->Points = {{2, 0, 0}, {2, 0, 3}};
  pipe->Knuckles = {true, true};
  TReportLines lines;
  tank->SoundingTableReport(lines, 0.5, 10.0, 0.0, 0, false, 2, false);
  const std::string html = lines.Text();
  EXPECT_EQ(html.find("No Heel"), std::string::npos);
  EXPECT_NE(html.find("Short name : FW1"), std::string::npos);
  // Heeled 10 degrees the box holds l b h below the plane through the
  // pipe's point at height h, as long as the plane stays within the box's
  // sides (h between b/2 tan 10 and 3 - b/2 tan 10).
  const double t = std::tan(10.0 * 3.14159265358979323846 / 180.0);
  int checked = 0;
  for (const auto& cells : SoundingReportRows(html)) {
    if (cells.size() != 9 || cells[0].empty() || !std::isdigit(static_cast<unsigned char>(cells[0][0]))) continue;
    const double h = std::stod(cells[0]);
    if (h < t + 1e-3 || h > 3.0 - t - 1e-3) continue;
    EXPECT_NEAR(std::stod(cells[3]), 8.0 * h, 2e-3) << h;
    ++checked;
  }
  EXPECT_GT(checked, 3);
  SoundingReportHtmlChecks(lines);

  TReportPictures pictures;
  TReportLines props;
  tank->PropertyReport(pictures, nullptr, props);
  const std::string p = props.Text();
  EXPECT_NE(p.find("Permeability"), std::string::npos);
  EXPECT_NE(p.find("24.0"), std::string::npos);
  SoundingReportHtmlChecks(props);
}

namespace {

// The status bar as the model sees it: the largest position reached.
class TSoundingProgressBar : public IMavaProgressBar {
public:
  std::int32_t Max = 0, Position = 0, Highest = 0;
  std::vector<std::string> Messages;
  void SetMax(std::int32_t Value) override { Max = Value; }
  std::int32_t GetPosition() const override { return Position; }
  void SetPosition(std::int32_t Value) override {
    Position = Value;
    Highest = std::max(Highest, Value);
  }
  void SetMessage(const std::string& Text) override { Messages.push_back(Text); }
  void SetStatusText(const std::string&) override {}
};

}  // namespace

TEST(TankSoundingReport, LongTableStepsTheProgressAndCancelLeavesNothing) {
  auto M = TTavren::Create();
  M->Preferences->AutoSoundingDeviceBottomSpacing = 0.0;
  auto tank = SoundingReportBoxTank(*M);
  TSoundingProgressBar bar;
  M->ProgressBar = &bar;
  // 3 m at 0.01: 301 rows.
  int polls = 0;
  M->Edit->OnCalculationStep = [&polls](void*, bool&) { ++polls; };
  M->SetFileChanged(false);
  TReportLines whole;
  EXPECT_TRUE(tank->SoundingTableReport(whole, 0.01, 0.0, 0.0, 0, false, 2, false));
  EXPECT_EQ(bar.Max, 301);
  EXPECT_EQ(bar.Highest, 301);
  EXPECT_EQ(bar.Position, 0);  // reset at the end
  ASSERT_FALSE(bar.Messages.empty());
  EXPECT_EQ(bar.Messages.front(), "Sounding table Fresh water");
  // Asked before and after the volumes and every 25 rows, not every row.
  EXPECT_EQ(polls, 2 + 301 / 25);

  // Cancel pressed at the fourth question: nothing written, nothing changed.
  for (int cancelAt : {1, 2, 4}) {
    SCOPED_TRACE(cancelAt);
    int asked = 0;
    M->Edit->OnCalculationStep = [&](void*, bool& Abort) { Abort = ++asked == cancelAt; };
    TReportLines lines;
    lines.Add("<p>before</p>");
    EXPECT_FALSE(tank->SoundingTableReport(lines, 0.01, 0.0, 0.0, 0, false, 2, false));
    EXPECT_EQ(asked, cancelAt);
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_EQ(tank->SoundingDeviceCount(), 0);
    EXPECT_FALSE(M->GetFileChanged());
    EXPECT_EQ(bar.Position, 0);
  }

  // A run the caller keeps for several tables: this table neither starts
  // nor steps it, but stops when it was cancelled.
  {
    M->Edit->OnCalculationStep = nullptr;
    TMavaCalculationProgress run(*M, 10, "Tables");
    TReportLines lines;
    EXPECT_TRUE(tank->SoundingTableReport(lines, 0.01, 0.0, 0.0, 0, false, 2, false, &run));
    EXPECT_EQ(bar.Max, 10);
    EXPECT_EQ(bar.Position, 0);
    EXPECT_EQ(lines.Text(), whole.Text());
    run.Abort();
    TReportLines none;
    EXPECT_FALSE(tank->SoundingTableReport(none, 0.01, 0.0, 0.0, 0, false, 2, false, &run));
    EXPECT_EQ(none.Count(), 0);
  }
  M->ProgressBar = nullptr;
}
