// The hydrostatics table as a user prints it, on a creased box whose keel
// lies on a base plane above z = 0: every printed cell against the box's
// closed forms in metres and in feet, x from either perpendicular, a trim
// by the stern under either trim convention, another water density, and
// drafts below the keel and above the deck.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/ReportTables.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// A closed prism x 0..L of a half section running from the keel on the
// centre plane outward and back to the centre plane at the deck, every edge
// creased (the faceted hull is the exact one); Beam is the project's beam.
std::unique_ptr<TTavren> HpPrism(double L, const std::vector<std::pair<double, double>>& Section, double Beam) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  auto At = [&](double X, std::pair<double, double> P) { return S.AddControlPoint({X, P.first, P.second}, true); };
  for (std::size_t i = 0; i + 1 < Section.size(); ++i)
    S.AddControlFaceFromPoints({At(0.0, Section[i]), At(0.0, Section[i + 1]), At(L, Section[i + 1]), At(L, Section[i])},
                               true, nullptr);
  std::vector<TMavaSubdivisionControlPoint*> Aft, Fore;
  for (std::size_t i = Section.size(); i-- > 0;) Aft.push_back(At(0.0, Section[i]));
  for (std::size_t i = 0; i < Section.size(); ++i) Fore.push_back(At(L, Section[i]));
  S.AddControlFaceFromPoints(Aft, true, nullptr);
  S.AddControlFaceFromPoints(Fore, true, nullptr);
  FinishCreasedHull(*M, 1, L, Beam);
  return M;
}

// A closed box L x B x H, keel at z = Zk.
std::unique_ptr<TTavren> HpBox(double L, double B, double H, double Zk) {
  return HpPrism(L, {{0.0, Zk}, {B / 2, Zk}, {B / 2, Zk + H}, {0.0, Zk + H}}, B);
}

// The numbers of one printed row by column header.
std::map<std::string, std::string> HpRow(const std::vector<TReportTableRow>& Rows, std::size_t R) {
  std::map<std::string, std::string> Cells;
  for (std::size_t c = 0; c < Rows[0].size() && c < Rows[R].size(); ++c) Cells[Rows[0][c]] = Rows[R][c];
  return Cells;
}

// |printed - want| within half a unit of the last decimal shown.
void HpExpectShown(const std::string& Name, const std::string& Cell, double Want) {
  const std::size_t Dot = Cell.find_first_of(".,");
  const int Decimals = Dot == std::string::npos ? 0 : int(Cell.size() - Dot - 1);
  const double Got = ReportCellNumber(Cell);
  EXPECT_TRUE(std::isfinite(Got)) << Name << ": " << Cell;
  EXPECT_LE(std::fabs(Got - Want), 0.5 * std::pow(10.0, -Decimals) + 2e-5 * std::fabs(Want) + 1e-9)
      << Name << ": " << Cell << " against " << Want;
}

TMavaHydrostaticsInputData HpInput(std::vector<double> Drafts, std::vector<double> Trims) {
  TMavaHydrostaticsInputData I;
  I.Drafts.UseRange = false;
  I.Drafts.SetValueArray(TFloatArray(Drafts.begin(), Drafts.end()));
  I.Trims.UseRange = false;
  I.Trims.SetValueArray(TFloatArray(Trims.begin(), Trims.end()));
  return I;
}

TEST(HydrostaticsPrinted, EveryCellHoldsTheBoxsClosedFormUnderTheProjectsConventions) {
  struct TCase {
    const char* Name;
    int Units;         // 0 metric, 1 imperial
    bool FromForward;  // x measured from the forward perpendicular
    double Density;
    std::uint8_t TrimConvention;
    double Base;  // height of the base plane and the keel
  };
  const TCase Cases[] = {
      {"metric, raised base, FP", 0, true, 1.000, 0, 1.5},
      {"metric, stern trims positive, dense water", 0, false, 1.100, 1, 0.0},
      {"imperial, raised base, FP, stern positive", 1, true, 1.025, 1, 4.0},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    TTempXdgHome Home;
    TDialogRecorder Dialogs;
    const double F = K.Units == 1 ? 3.0 : 1.0;  // imperial: a box three times the size, in feet
    const double L = 40.0 * F, B = 10.0 * F, H = 6.0 * F, Trim = 0.8 * F;
    auto M = HpBox(L, B, H, K.Base);
    TMavaProjectSettings& P = *M->ProjectSettings;
    P.UnitSystem = static_cast<std::uint8_t>(K.Units);
    M->ProjectUnits->ApplyProjectSystem(K.Units);
    P.BasePlaneHeight = K.Base;
    P.SetWaterDensity(K.Density);
    P.TrimConvention = K.TrimConvention;
    if (K.FromForward) P.LongitudinalReference = TMavaProjectRefPoint::RpForwardPP;
    for (TMavaHydrostaticQuantity& Q : M->Preferences->HydrostaticsColumns) Q.Shown = true;
    const double Drafts[] = {2.0 * F, 4.5 * F};
    TReportLines Lines;
    TReportPictures Pictures;
    ASSERT_TRUE(M->Edit->DesignHydrostaticsReport(
        Lines, Pictures, "", HpInput({K.Base + Drafts[0], K.Base + Drafts[1]}, {0.0, Trim}), 1));
    const std::string Text = Lines.Text();
    const auto Tables = ReportTableCells(Text);
    ASSERT_EQ(Tables.size(), 3u);

    // Weights per volume in the project's unit: tonnes per m3, or long tons
    // per cubic foot from the international foot and pound.
    const double ToWeight = K.Units == 1 ? 0.028316846592 / 1.0160469088 : 1.0;
    const double Rho = K.Density * ToWeight, RhoFW = ToWeight;
    const double PerUnit = K.Units == 1 ? 12.0 : 100.0;  // per inch, per centimetre
    const std::map<std::string, std::string> WantUnits =
        K.Units == 1 ? std::map<std::string, std::string>{{"Draft", "ft"}, {"LCB", "ft"}, {"MCT", "l.ton*ft/in"},
                                                          {"TpCm", "l.ton/in"}, {"Volume", "ft3"}}
                     : std::map<std::string, std::string>{{"Draft", "m"}, {"LCB", "m"}, {"MCT", "t*m/cm"},
                                                          {"TpCm", "t/cm"}, {"Volume", "m3"}};
    // x of a position from the reference, along the positive direction shown.
    const auto Shown = [&](double X) { return K.FromForward ? L - X : X; };

    for (std::size_t j = 0; j < 2; ++j) {
      const auto& Rows = Tables[j];
      ASSERT_EQ(Rows.size(), 4u);
      const auto& Names = Rows[0];
      ASSERT_EQ(Names.size(), 28u);
      for (std::size_t c = 0; c < Names.size(); ++c)
        if (WantUnits.count(Names[c])) EXPECT_EQ(Rows[1][c], WantUnits.at(Names[c])) << Names[c];
      for (std::size_t r = 2; r < 4; ++r) {
        const double T = Drafts[r - 2];
        const double V = L * B * T, Aw = L * B;
        // Trimmed: the keel's depth T + s (x - L/2), s = trim / L.
        const double s = j == 0 ? 0.0 : Trim / L;
        // The waterplane in its own plane, 1 / cos of the trim angle longer
        // than the box (MCT still on Lpp); the wetted surface keeps its
        // level value, the ends' depths T -/+ trim / 2 adding up to 2T.
        const double Stretch = std::sqrt(1 + s * s), Lw = L * Stretch, Itw = Lw * B * B * B / 12, Ilw = B * Lw * Lw * Lw / 12;
        const double Xb = L / 2 + s * L * L / (12 * T), Zb = T / 2 + s * s * L * L / (24 * T);
        const std::map<std::string, double> Want{
            {"Draft", T},        {"Volume", V},       {"Vol. mould", V},      {"Displ.", Rho * V},
            {"Displ FW", RhoFW * V}, {"LCB", Shown(Xb)}, {"VCB", Zb},          {"TCB", 0.0},
            {"LCF", Shown(L / 2)}, {"Lwl", Lw},       {"Bwl", B},             {"Cb", 1.0},
            {"Am", B * T},       {"Cm", 1.0},         {"Aw", Lw * B},         {"Cw", Stretch},
            {"Cp", 1.0},         {"S", Aw + 2 * (L + B) * T},                 {"KMt", Zb + Itw / V},
            {"KMl", Zb + Ilw / V}, {"MCT", Rho * Ilw / (PerUnit * L)},        {"It", Itw},
            {"Il", Ilw},         {"BMt", Itw / V},    {"BMl", Ilw / V},       {"TpCm", Rho * Lw * B / PerUnit},
            // Forward of midship positive, whichever perpendicular x is
            // measured from.
            {"LCB %", (Xb - L / 2) / Lw * 100}, {"LCF %", 0.0}};
        int Checked = 0;
        for (std::size_t c = 0; c < Names.size(); ++c) {
          const auto Found = Want.find(Names[c]);
          if (Found == Want.end()) continue;
          HpExpectShown(Names[c] + " at " + std::to_string(T) + (j ? " trimmed" : ""), Rows[r][c], Found->second);
          ++Checked;
        }
        EXPECT_EQ(Checked, 28);
      }
    }
    // The second table's header shows the trim as the project shows trims.
    const std::string Unit = K.Units == 1 ? "ft" : "m";
    const std::string TrimText = M->ProjectUnits->Dimensions()->FormatValue(K.TrimConvention == 1 ? -Trim : Trim);
    EXPECT_NE(Text.find("Trim: " + TrimText + " " + Unit), std::string::npos) << TrimText;
    EXPECT_EQ(Text.find("Trim: " + M->ProjectUnits->Dimensions()->FormatValue(K.TrimConvention == 1 ? Trim : -Trim)),
              std::string::npos);
    const std::string Reference = K.FromForward ? "measured from the forward perpendicular at X=" +
                                                      M->ProjectUnits->Dimensions()->FormatValue(L)
                                                : "measured from the aft perpendicular";
    EXPECT_NE(Text.find("Longitudinal center of buoyancy, " + Reference), std::string::npos);
    EXPECT_NE(Text.find("measured from base Z=" + M->ProjectUnits->Dimensions()->FormatValue(K.Base)),
              std::string::npos);
  }
}

TEST(HydrostaticsPrinted, DraftsBelowTheKeelShowDashesAndAboveTheDeckTheWholeBox) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  const double L = 40.0, B = 10.0, H = 6.0, Base = 1.5;
  auto M = HpBox(L, B, H, Base);
  M->ProjectSettings->BasePlaneHeight = Base;
  for (TMavaHydrostaticQuantity& Q : M->Preferences->HydrostaticsColumns) Q.Shown = true;
  TMavaHydrostaticsInputData I = HpInput({Base - 1.0, Base, Base + H + 1.0}, {0.0});
  I.IncludeGraph = true;
  TReportLines Lines;
  TReportPictures Pictures;
  ASSERT_TRUE(M->Edit->DesignHydrostaticsReport(Lines, Pictures, "", I, 1));
  const auto Rows = ReportTableCells(Lines.Text())[0];
  ASSERT_EQ(Rows.size(), 5u);
  const auto& Names = Rows[0];
  // Below the keel and on it nothing is displaced: the draft, then dashes
  // (the empty result's zero heights had shown as -1.500, 1.5 m under the
  // base plane, for VCB, KMt and KMl).
  for (std::size_t r : {2u, 3u}) {
    EXPECT_EQ(Rows[r][0], r == 2 ? "-1.000" : "0.000");
    for (std::size_t c = 1; c < Rows[r].size(); ++c) EXPECT_EQ(Rows[r][c], "-") << Names[c];
  }
  // A metre over the deck the whole box is under water: its volume, its
  // centre at mid-depth, no waterplane, so the metacentre at the centre.
  const std::map<std::string, double> Want{{"Draft", H + 1.0}, {"Volume", L * B * H}, {"VCB", H / 2},
                                           {"LCB", L / 2},     {"KMt", H / 2},         {"Aw", 0.0},
                                           {"Cb", H / (H + 1.0)}};
  for (std::size_t c = 0; c < Names.size(); ++c)
    if (Want.count(Names[c])) EXPECT_NEAR(ReportCellNumber(Rows[4][c]), Want.at(Names[c]), 1e-3) << Names[c];
}

TEST(HydrostaticsPrinted, RangesGiveTheirDraftsWhateverTheOrderOrStep) {
  struct TCase {
    const char* Name;
    double Start, End, Step;
    std::vector<std::string> Drafts;
  };
  const TCase Cases[] = {
      {"end below start", 3.0, 1.0, 0.5, {"1.000", "1.500", "2.000", "2.500", "3.000"}},
      {"negative step", 1.0, 2.0, -0.5, {"1.000", "1.500", "2.000"}},
      {"step past the end", 1.0, 2.0, 5.0, {"1.000"}},
      {"a single draft", 2.0, 2.0, 0.5, {"2.000"}},
  };
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  auto M = HpBox(40.0, 10.0, 6.0, 0.0);
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    TMavaHydrostaticsInputData I = HpInput({}, {0.0});
    I.Drafts.UseRange = true;
    I.Drafts.InitRange(K.Start, K.End, K.Step);
    TReportLines Lines;
    TReportPictures Pictures;
    ASSERT_TRUE(M->Edit->DesignHydrostaticsReport(Lines, Pictures, "", I, 1));
    const auto Rows = ReportTableCells(Lines.Text())[0];
    std::vector<std::string> Drafts;
    for (std::size_t r = 2; r < Rows.size(); ++r) {
      if (Rows[r][0].empty()) continue;  // the blank row after every fifth draft
      Drafts.push_back(Rows[r][0]);
      // Volume, second of the default columns: the box's L B T.
      EXPECT_NEAR(ReportCellNumber(Rows[r][1]), 400.0 * ReportCellNumber(Rows[r][0]), 1e-3);
    }
    EXPECT_EQ(Drafts, K.Drafts);
  }
}

}  // namespace

namespace {

// The design report and the Bonjean table of the box on a raised base plane,
// x from the forward perpendicular: coefficients of 1, heights and centres
// from the base plane, the bottom's centre at the bottom.
TEST(HydrostaticsPrinted, DesignAndBonjeanReportsMeasureFromTheBasePlane) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  const double L = 40.0, B = 10.0, H = 6.0, Base = 1.5, T = 2.0;
  auto M = HpBox(L, B, H, Base);
  TMavaProjectSettings& P = *M->ProjectSettings;
  P.BasePlaneHeight = Base;
  P.LongitudinalReference = TMavaProjectRefPoint::RpForwardPP;
  P.SetDraft(Base + T);
  ASSERT_NE(M->Edit->AddIntersection(1, 10.0, 0.0), nullptr);  // 10 m aft of the forward perpendicular
  TReportLines Design;
  TReportPictures Pictures;
  ASSERT_TRUE(M->Edit->DesignWaterlineReport(Design, Pictures, "Design", 1, true));
  std::map<std::string, double> Printed;
  for (const auto& Table : ReportTableCells(Design.Text()))
    for (const auto& Row : Table)
      for (std::size_t c = 0; c + 2 < Row.size(); c += 3)
        if (!Row[c].empty() && Row[c + 2] != "%") Printed[Row[c]] = ReportCellNumber(Row[c + 1]);
  const std::map<std::string, double> Want{
      {"Design draft", T},       {"Block coefficient", 1.0},  {"Midship coefficient", 1.0},
      {"Vert. prismatic coefficient", 1.0}, {"Vertical center of buoyancy", T / 2},
      {"Transverse metacentric height", T / 2 + B * B / (12 * T)}, {"Vertical center of lateral resistance", T / 2}};
  for (const auto& [Label, Value] : Want) {
    ASSERT_TRUE(Printed.count(Label)) << Label;
    EXPECT_NEAR(Printed[Label], Value, 6e-4) << Label;
  }
  // A design waterline under the keel: nothing displaced, no centres.
  P.SetDraft(Base - 0.5);
  TReportLines Dry;
  ASSERT_TRUE(M->Edit->DesignWaterlineReport(Dry, Pictures, "Design", 1, false));
  std::map<std::string, std::string> DryCells;
  for (const auto& Table : ReportTableCells(Dry.Text()))
    for (const auto& Row : Table)
      for (std::size_t c = 0; c + 2 < Row.size(); c += 3) DryCells[Row[c]] = Row[c + 1];
  for (const char* Label : {"Longitudinal center of buoyancy", "Vertical center of buoyancy", "Block coefficient",
                            "Transverse metacentric height", "Longitudinal metacentric height",
                            "Waterplane center of floatation", "Vertical center of lateral resistance"})
    EXPECT_EQ(DryCells[Label], "-") << Label;
  EXPECT_EQ(DryCells["Total displaced volume"], "0.000");
  P.SetDraft(Base + T);

  const auto Sections = ReportTable(Design.Text(), "Sectional areas");
  ASSERT_EQ(Sections.size(), 4u);
  EXPECT_EQ(Sections[3][0], "10.000");
  EXPECT_NEAR(ReportCellNumber(Sections[3][1]), B * T, 0.005);

  // Bonjean from the base plane up, past the deck: the bottom, 1 .. 5, the
  // deck; area B h and centre h / 2 above the base.
  TReportLines Bonjean;
  ASSERT_TRUE(M->Edit->BonjeanReport(Bonjean, "", Base, Base + H + 2.0, 1.0, 1));
  const auto Rows = ReportTableCells(Bonjean.Text())[0];
  std::vector<double> Heights;
  for (std::size_t r = 3; r < Rows.size(); ++r)
    for (std::size_t c = 0; c + 2 < Rows[r].size(); c += 3) {
      if (Rows[r][c].empty()) continue;
      const double h = ReportCellNumber(Rows[r][c]);
      Heights.push_back(h);
      SCOPED_TRACE(Rows[r][c]);
      EXPECT_NEAR(ReportCellNumber(Rows[r][c + 1]), B * h, 0.005);
      EXPECT_NEAR(ReportCellNumber(Rows[r][c + 2]), h / 2, 5e-4);
    }
  EXPECT_EQ(Heights, (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
namespace {

// A V-section (half-breadth b z / H) prints a different value in every
// coefficient column, so a column that shows its neighbour's figure fails;
// and a box in a sine wave as long as itself, crest amidships, against the
// integrals of its wavy waterline.
TEST(HydrostaticsPrinted, VSectionAndWaveRowsHoldTheirClosedForms) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  {
    const double L = 50.0, b = 6.0, H = 8.0, k = 2 * b / H, T = 2.0, Rho = 1.025;
    auto M = HpPrism(L, {{0.0, 0.0}, {b, H}, {0.0, H}}, 2 * b);
    for (TMavaHydrostaticQuantity& Q : M->Preferences->HydrostaticsColumns) Q.Shown = true;
    TReportLines Lines;
    TReportPictures Pictures;
    ASSERT_TRUE(M->Edit->DesignHydrostaticsReport(Lines, Pictures, "", HpInput({T}, {0.0}), 1));
    const auto Cells = HpRow(ReportTableCells(Lines.Text())[0], 2);
    const double V = L * k * T * T / 2, Bw = k * T, It = L * Bw * Bw * Bw / 12, Il = Bw * L * L * L / 12;
    // Coefficients on the project's dimensions: Lpp L, beam 2b.
    const std::map<std::string, double> Want{
        {"Lwl", L}, {"Bwl", Bw}, {"Volume", V}, {"Displ.", Rho * V}, {"LCB", L / 2}, {"VCB", 2 * T / 3},
        {"Cb", V / (L * 2 * b * T)}, {"Am", k * T * T / 2}, {"Cm", (k * T * T / 2) / (2 * b * T)},
        {"Aw", L * Bw}, {"Cw", Bw / (2 * b)}, {"Cp", 1.0},
        {"S", 2 * L * T * std::sqrt(1 + k * k / 4) + k * T * T},
        {"KMt", 2 * T / 3 + It / V}, {"KMl", 2 * T / 3 + Il / V}, {"MCT", Rho * Il / (100 * L)},
        {"It", It}, {"Il", Il}, {"BMt", It / V}, {"BMl", Il / V}, {"TpCm", Rho * L * Bw / 100}};
    for (const auto& [Name, Value] : Want) HpExpectShown(Name, Cells.at(Name), Value);
  }
  {
    const double L = 40.0, B = 10.0, T = 3.0, a = 1.0;
    auto M = HpBox(L, B, 6.0, 0.0);
    for (TMavaHydrostaticQuantity& Q : M->Preferences->HydrostaticsColumns) Q.Shown = true;
    TMavaWaveSettings& W = M->ProjectSettings->Wave;
    W.Profile = TMavaWaveSettings::Sinusoid;
    W.WaveLength = L;
    W.WaveHeight = 2 * a;
    W.CrestPosition = L / 2;
    TMavaHydrostaticsInputData I = HpInput({T}, {0.0});
    I.UseWave = true;
    TReportLines Lines;
    TReportPictures Pictures;
    ASSERT_TRUE(M->Edit->DesignHydrostaticsReport(Lines, Pictures, "", I, 1));
    const auto Tables = ReportTableCells(Lines.Text());
    ASSERT_EQ(Tables.size(), 3u);  // the wave's settings, the table, the nomenclature
    const auto Cells = HpRow(Tables[1], 2);
    // z = T + a cos(2 pi (x - L/2) / L): the cosine adds no volume over a
    // whole wave and a^2 L / 2 to the moment of z^2 / 2.
    const double V = L * B * T;
    const std::map<std::string, double> Want{
        {"Volume", V},          {"LCB", L / 2},  {"VCB", T / 2 + a * a / (4 * T)},
        {"Am", B * (T + a)},    {"Cp", V / (L * B * (T + a))},
        {"S", L * B + 2 * L * T + 2 * B * (T - a)},  // the ends stand in the troughs
        {"KMt", T / 2 + a * a / (4 * T) + L * B * B * B / 12 / V}};
    for (const auto& [Name, Value] : Want) HpExpectShown(Name, Cells.at(Name), Value);
    // The crest's section is deeper than the draft: no midship coefficient.
    EXPECT_EQ(Cells.at("Cm"), "-");
  }
}

}  // namespace
namespace {

// The coefficients that divide by the draft take it from the base plane,
// wherever the keel lies: a base plane under the keel gives a box smaller
// ones (its volume over the box down to the base), one above the keel
// leaves them undefined for waterlines at or under it (they had printed
// negative), while the prismatic and waterplane coefficients, which take
// no draft, stay those of the box. Both coefficient bases: the box's
// submerged length and beam are the project's.
TEST(HydrostaticsPrinted, CoefficientsOverTheDraftWithTheBasePlaneBelowAndAboveTheKeel) {
  struct TCase {
    const char* Name;
    double Keel, Base, Waterline;
    const char* Cb;  // block, vertical prismatic and midship alike, 4 decimals
    const char* TableCb;
  };
  const double L = 40.0, B = 10.0, H = 6.0;
  const TCase Cases[] = {
      // (Waterline - Keel) / (Waterline - Base)
      {"base 1.5 under the keel", 1.5, 0.0, 3.5, "0.5714", "0.571"},
      {"base on the keel", 1.5, 1.5, 3.5, "1.0000", "1.000"},
      {"waterline under a base above the keel", 1.0, 1.5, 1.2, "-", "-"},
      {"waterline on a base above the keel", 1.0, 1.5, 1.5, "-", "-"},
      // 1.25: the design report prints it, the table shows no coefficient above 1.
      {"waterline over a base above the keel", 1.0, 1.5, 3.5, "1.2500", "-"},
  };
  for (const std::uint8_t Basis : {0, 1})
    for (const TCase& K : Cases) {
      SCOPED_TRACE(std::string(K.Name) + (Basis ? ", actual dimensions" : ", project dimensions"));
      TTempXdgHome Home;
      TDialogRecorder Dialogs;
      auto M = HpBox(L, B, H, K.Keel);
      TMavaProjectSettings& P = *M->ProjectSettings;
      P.BasePlaneHeight = K.Base;
      P.SetCoefficientsBasis(Basis);
      P.SetDraft(K.Waterline);
      TReportLines Design;
      TReportPictures Pictures;
      ASSERT_TRUE(M->Edit->DesignWaterlineReport(Design, Pictures, "Design", 1, false));
      std::map<std::string, std::string> Cells;
      for (const auto& Table : ReportTableCells(Design.Text()))
        for (const auto& Row : Table)
          for (std::size_t c = 0; c + 2 < Row.size(); c += 3) Cells[Row[c]] = Row[c + 1];
      for (const char* Label : {"Block coefficient", "Vert. prismatic coefficient", "Midship coefficient"})
        EXPECT_EQ(Cells[Label], K.Cb) << Label;
      EXPECT_EQ(Cells["Prismatic coefficient"], "1.0000");
      EXPECT_EQ(Cells["Waterplane coefficient"], "1.0000");

      for (TMavaHydrostaticQuantity& Q : M->Preferences->HydrostaticsColumns) Q.Shown = true;
      TReportLines Lines;
      ASSERT_TRUE(M->Edit->DesignHydrostaticsReport(Lines, Pictures, "", HpInput({K.Waterline}, {0.0}), 1));
      const auto Row = HpRow(ReportTableCells(Lines.Text())[0], 2);
      EXPECT_EQ(Row.at("Cb"), K.TableCb);
      EXPECT_EQ(Row.at("Cm"), K.TableCb);
      EXPECT_EQ(Row.at("Cp"), "1.000");
      EXPECT_EQ(Row.at("Cw"), "1.000");
    }
}

}  // namespace
