// The design hydrostatics report, the Bonjean curves and the draught-mark
// tables on the box barge example (30 x 8 x 3 m, design draft 2 m): every
// value against the box's closed forms, the layout of the sectional areas
// and of the Bonjean rows, the draught-mark formulas evaluated as printed
// against the geometry of a trimmed waterline, and the documents through
// tidy and html5lib.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnitText.h"
#include "hydrostatics/MavaDraughtMarkTables.h"
#include "model/MavaDraftMarkSection.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"
#include "reports/MavaShownReport.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "ReportTestSupport.h"
#include "support/RecordingDialogs.h"
#include "support/HullFixtures.h"
#include "support/ModelFixtures.h"
#include "support/ReportTables.h"
#include "support/RecordingViewports.h"
#include "support/TempXdgHome.h"
#include "support/TestFolders.h"

namespace {

constexpr double DrL = 30.0, DrB = 8.0, DrD = 3.0;

struct TDrBarge {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  QTemporaryDir Dir;
  std::unique_ptr<TTavren> Model = TTavren::Create();
  TDrBarge() {
    const std::string Copy = Dir.filePath("box_barge.ovm").toStdString();
    EXPECT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/box_barge.ovm", QString::fromStdString(Copy)));
    EXPECT_TRUE(Model->Edit->LoadFile(Copy, false, false));
  }
  // Eleven stations inside the box, 1 m from its ends.
  std::vector<double> AddStations() {
    std::vector<double> Xs;
    for (int i = 0; i < 11; ++i) {
      Xs.push_back(1.0 + 2.8 * i);
      EXPECT_NE(Model->Edit->AddIntersection(1, Xs.back(), 0.0), nullptr);
    }
    return Xs;
  }
};

using TDrRow = TReportTableRow;
std::vector<std::vector<TDrRow>> DrTables(const std::string& Text) { return ReportTableCells(Text); }

double DrNumber(std::string Cell) {
  for (char& C : Cell)
    if (C == ',') C = '.';
  return std::stod(Cell);
}

// Half a unit of the last decimal shown.
double DrShownTolerance(const std::string& Cell) {
  const std::size_t Dot = Cell.find_first_of(".,");
  const int Decimals = Dot == std::string::npos ? 0 : int(Cell.size() - Dot - 1);
  return 0.5 * std::pow(10.0, -Decimals) + 1e-9;
}

void DrCheckDocument(TTavren& M, TReportLines& Lines, TReportPictures& Pictures, const std::string& Title,
                     const std::string& FileName) {
  M.Edit->ShowReport(Lines, Title, Pictures);
  ASSERT_TRUE(M.Edit->LastReport);
  const std::string File = reporttest::WriteTempFile(FileName, M.Edit->LastReport->Document.Text());
  const auto Tidy = reporttest::TidyErrors(File);
  if (Tidy.Available) EXPECT_LT(Tidy.ExitCode, 2) << Tidy.Output;
  const auto Strict = reporttest::Html5libStrict(File);
  if (Strict.Available) EXPECT_EQ(Strict.ExitCode, 0) << Strict.Output;
}

}  // namespace

TEST(DesignReport, BoxBargeValuesEqualTheClosedForms) {
  TDrBarge Box;
  TTavren& M = *Box.Model;
  const std::vector<double> Xs = Box.AddStations();
  const double T = M.ProjectSettings->Draft();
  ASSERT_NEAR(T, 2.0, 1e-12);
  const double Rho = M.ProjectSettings->WaterDensity();
  TReportLines Lines;
  TReportPictures Pictures;
  ASSERT_TRUE(M.Edit->DesignWaterlineReport(Lines, Pictures, "Design", 1, true));
  const auto Tables = DrTables(Lines.Text());
  // The project's identification and dimensions come first.
  ASSERT_GE(Tables.size(), 6u);
  const double L = DrL, B = DrB, V = L * B * T;
  {
    std::map<std::string, double> Dimensions;
    for (const TDrRow& Row : Tables[1])
      for (std::size_t c = 0; c + 1 < Row.size(); c += 3)
        if (Row[c] == "Length of buoyancy model" || Row[c] == "Maximum beam" || Row[c] == "Design draft")
          Dimensions[Row[c]] = DrNumber(Row[c + 1]);
    ASSERT_EQ(Dimensions.size(), 3u);
    EXPECT_NEAR(Dimensions["Length of buoyancy model"], L, 1e-3);
    EXPECT_NEAR(Dimensions["Maximum beam"], B, 1e-3);
    EXPECT_NEAR(Dimensions["Design draft"], T, 1e-3);
  }
  const std::map<std::string, double> Want = {
      {"Moulded volume", V},
      {"Total displaced volume", V},
      {"Displacement", V * Rho},
      {"Block coefficient", 1.0},
      {"Prismatic coefficient", 1.0},
      {"Vert. prismatic coefficient", 1.0},
      {"Wetted surface area", L * B + 2 * L * T + 2 * B * T},
      {"Vertical center of buoyancy", T / 2},
      {"Length on waterline", L},
      {"Beam on waterline", B},
      {"Waterplane area", L * B},
      {"Waterplane coefficient", 1.0},
      {"Waterplane center of floatation", L / 2},
      {"Transverse moment of inertia", L * B * B * B / 12},
      {"Longitudinal moment of inertia", B * L * L * L / 12},
      {"Midship section area", B * T},
      {"Midship coefficient", 1.0},
      {"Transverse metacentric height", T / 2 + B * B / (12 * T)},
      {"Longitudinal metacentric height", T / 2 + L * L / (12 * T)},
      {"Lateral area", L * T},
      {"Longitudinal center of lateral resistance", L / 2},
      {"Vertical center of lateral resistance", T / 2},
  };
  std::map<std::string, int> Seen;
  bool SawLcbPercent = false;
  for (std::size_t t = 2; t < 5; ++t)
    for (const TDrRow& Row : Tables[t])
      for (std::size_t c = 0; c + 1 < Row.size(); c += 3) {
        const std::string& Label = Row[c];
        if (Label == "Longitudinal center of buoyancy") {
          // First as a position, then as a percentage of the length.
          const double Expected = Row[c + 2] == "%" ? 0.0 : L / 2;
          SawLcbPercent |= Row[c + 2] == "%";
          EXPECT_NEAR(DrNumber(Row[c + 1]), Expected, DrShownTolerance(Row[c + 1])) << Label;
          continue;
        }
        const auto It = Want.find(Label);
        if (It == Want.end()) continue;
        ++Seen[Label];
        EXPECT_NEAR(DrNumber(Row[c + 1]), It->second, DrShownTolerance(Row[c + 1]) * std::max(1.0, It->second / 100))
            << Label << ": " << Row[c + 1];
      }
  EXPECT_TRUE(SawLcbPercent);
  for (const auto& [Label, Value] : Want) EXPECT_EQ(Seen[Label], 1) << Label;
  // Coefficients on the project's dimensions: no submerged-body rows.
  EXPECT_EQ(Lines.Text().find("Total length of submerged body"), std::string::npos);

  // The sectional areas: 11 entries in 3 rows, down the column pairs first.
  const std::vector<TDrRow>* Sections = nullptr;
  for (const auto& Table : Tables)
    if (!Table.empty() && !Table[0].empty() && Table[0][0] == "Sectional areas") Sections = &Table;
  ASSERT_NE(Sections, nullptr);
  ASSERT_EQ(Sections->size(), 3u + 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    const TDrRow& Row = (*Sections)[3 + r];
    ASSERT_EQ(Row.size(), 10u);
    for (std::size_t c = 0; c < 5; ++c) {
      const std::size_t k = c * 3 + r;
      SCOPED_TRACE("row " + std::to_string(r) + " pair " + std::to_string(c));
      if (k >= Xs.size()) {
        EXPECT_TRUE(Row[2 * c].empty() && Row[2 * c + 1].empty());
        continue;
      }
      EXPECT_NEAR(DrNumber(Row[2 * c]), Xs[k], DrShownTolerance(Row[2 * c]));
      EXPECT_NEAR(DrNumber(Row[2 * c + 1]), B * T, DrShownTolerance(Row[2 * c + 1]));
    }
  }
  EXPECT_NE(Lines.Text().find("Sectional area curve"), std::string::npos);
  EXPECT_EQ(Pictures.Count(), 1);
  // One layer with faces: its area is the whole box, both sides; no total.
  const std::vector<TDrRow>* Layers = nullptr;
  for (const auto& Table : Tables)
    if (!Table.empty() && !Table[0].empty() && Table[0][0] == "Location" && Table[0].size() == 7) Layers = &Table;
  ASSERT_NE(Layers, nullptr);
  ASSERT_EQ(Layers->size(), 3u);
  EXPECT_EQ((*Layers)[2][0], "Hull");
  EXPECT_NEAR(DrNumber((*Layers)[2][1]), L * B + 2 * L * DrD + 2 * B * DrD, DrShownTolerance((*Layers)[2][1]));
  EXPECT_EQ(Lines.Text().find(">Total<"), std::string::npos);
  DrCheckDocument(M, Lines, Pictures, "Design hydrostatics report", "design.html");
}

TEST(DesignReport, CommandShowsTheReportAndDeadweightScaleWritesNothing) {
  TDrBarge Box;
  TTavren& M = *Box.Model;
  // Coefficients on the submerged body: its length and beam follow.
  M.ProjectSettings->SetCoefficientsBasis(1);
  TReportLines Submerged;
  TReportPictures None;
  ASSERT_TRUE(M.Edit->DesignWaterlineReport(Submerged, None, "Design", 1, false));
  bool SawLength = false, SawBeam = false;
  const auto SubmergedTables = DrTables(Submerged.Text());
  for (const TDrRow& Row : SubmergedTables[0]) {
    if (Row[0] == "Total length of submerged body") {
      SawLength = true;
      EXPECT_NEAR(DrNumber(Row[1]), DrL, 0.001);
    }
    if (Row[0] == "Total beam of submerged body") {
      SawBeam = true;
      EXPECT_NEAR(DrNumber(Row[1]), DrB, 0.001);
    }
  }
  EXPECT_TRUE(SawLength && SawBeam);
  M.Edit->DesignHydrostatics();
  ASSERT_TRUE(M.Edit->LastReport);
  EXPECT_NE(M.Edit->LastReport->Document.Text().find("Volume properties"), std::string::npos);
  TReportLines Lines;
  TReportPictures Pictures;
  M.Edit->DeadweightScaleReport(Lines, Pictures, "Deadweight scale", 2);
  EXPECT_TRUE(Lines.Text().empty());
  EXPECT_EQ(Pictures.Count(), 0);
}

TEST(BonjeanReport, BoxStationsListEveryHeightWithTheAreaBelowIt) {
  TDrBarge Box;
  TTavren& M = *Box.Model;
  TReportLines None;
  // No stations: nothing is tabulated.
  EXPECT_FALSE(M.Edit->BonjeanReport(None, "Bonjean curves", 0.0, 3.0, 0.5, 1));
  EXPECT_TRUE(None.Text().empty());
  const std::vector<double> Xs = Box.AddStations();
  TReportLines Lines;
  // The series 0, 0.5 .. 3.0: its ends fall on the section's bottom and top
  // and give way to them, so no height is listed twice.
  ASSERT_TRUE(M.Edit->BonjeanReport(Lines, "Bonjean curves", 0.0, 3.0, 0.5, 1));
  const auto Tables = DrTables(Lines.Text());
  ASSERT_EQ(Tables.size(), 1u);
  const auto& Rows = Tables[0];
  ASSERT_EQ(Rows[0].size(), 9u);
  EXPECT_EQ(Rows[0][0], "Height");
  EXPECT_EQ(Rows[0][7], "Area");
  // Per station: its caption, 3 rows of 3 + 3 + 1 triples, a separator.
  ASSERT_EQ(Rows.size(), 2u + Xs.size() * 5u);
  const std::vector<double> Heights = {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, DrD};
  for (std::size_t s = 0; s < Xs.size(); ++s) {
    const std::size_t First = 2 + s * 5;
    ASSERT_EQ(Rows[First].size(), 1u);
    EXPECT_NE(Rows[First][0].find("Station"), std::string::npos);
    for (std::size_t k = 0; k < Heights.size(); ++k) {
      const TDrRow& Row = Rows[First + 1 + k / 3];
      ASSERT_EQ(Row.size(), 9u);
      const std::size_t g = k % 3;
      SCOPED_TRACE("station " + std::to_string(s) + " height " + std::to_string(Heights[k]));
      EXPECT_NEAR(DrNumber(Row[3 * g]), Heights[k], DrShownTolerance(Row[3 * g]));
      EXPECT_NEAR(DrNumber(Row[3 * g + 1]), DrB * Heights[k], DrShownTolerance(Row[3 * g + 1]));
      if (Heights[k] > 0) EXPECT_NEAR(DrNumber(Row[3 * g + 2]), Heights[k] / 2, DrShownTolerance(Row[3 * g + 2]));
    }
    const TDrRow& Last = Rows[First + 3];
    for (std::size_t c = 3; c < 9; ++c) EXPECT_TRUE(Last[c].empty());
    EXPECT_EQ(Rows[First + 4].size(), 1u);  // the separator
    EXPECT_TRUE(Rows[First + 4][0].empty());
  }
  // A series inside the section: only its own values, the ends lying
  // outside [start, end].
  TReportLines Inner;
  ASSERT_TRUE(M.Edit->BonjeanReport(Inner, "", 0.35, 2.8, 0.5, 1));
  const auto InnerRows = DrTables(Inner.Text())[0];
  EXPECT_NEAR(DrNumber(InnerRows[3][0]), 0.35, 1e-9);
  EXPECT_NEAR(DrNumber(InnerRows[3][1]), DrB * 0.35, 0.005);
  EXPECT_EQ(InnerRows.size(), 2u + Xs.size() * 4u);  // 5 heights: 2 rows
  // The command: the dialog's texts parsed with either separator.
  Box.Dialogs->InputAnswers.push_back({"0", "3,0", "0.5"});
  M.Edit->BonjeanCurves();
  ASSERT_EQ(Box.Dialogs->Inputs.size(), 1u);
  EXPECT_EQ(Box.Dialogs->Inputs[0].first, "Bonjean curves");
  ASSERT_TRUE(M.Edit->LastReport);
  TReportPictures Pictures;
  DrCheckDocument(M, Lines, Pictures, "Bonjean curves", "bonjean.html");
}

// A station whose section spans 0.35 .. 2.8 (the box raised off the base)
// with the series 0, 0.5 .. 3.0: the heights are the section's bottom, the
// series values inside it and its top, three to a row; each area is the
// box's B (h - bottom). The command's end draft defaults to a metre above
// the layers that float the hull, not above a deckhouse that does not.
TEST(BonjeanReport, RaisedSectionListsItsEndsAndTheSeriesInside) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  const double Bottom = 0.35, Top = 2.8;
  std::unique_ptr<TTavren> Model = OpenBoxBarge(DrL, DrB, Top - Bottom, Bottom);
  TTavren& M = *Model;
  ASSERT_NE(M.Edit->AddIntersection(1, 12.0, 0.0), nullptr);
  TReportLines Lines;
  ASSERT_TRUE(M.Edit->BonjeanReport(Lines, "Bonjean curves", 0.0, 3.0, 0.5, 1));
  const auto Rows = DrTables(Lines.Text())[0];
  ASSERT_EQ(Rows.size(), 2u + 1u + 3u + 1u);  // head, caption, 3 rows, separator
  const std::vector<double> Heights = {Bottom, 0.5, 1.0, 1.5, 2.0, 2.5, Top};
  for (std::size_t k = 0; k < Heights.size(); ++k) {
    const TDrRow& Row = Rows[3 + k / 3];
    ASSERT_EQ(Row.size(), 9u);
    const std::size_t g = k % 3;
    SCOPED_TRACE(Heights[k]);
    EXPECT_NEAR(DrNumber(Row[3 * g]), Heights[k], 1e-9);
    EXPECT_NEAR(DrNumber(Row[3 * g + 1]), DrB * (Heights[k] - Bottom), DrShownTolerance(Row[3 * g + 1]));
  }
  for (std::size_t c = 3; c < 9; ++c) EXPECT_TRUE(Rows[5][c].empty());
  ASSERT_EQ(Rows[6].size(), 1u);
  EXPECT_TRUE(Rows[6][0].empty());

  TMavaSubdivisionLayer* House = M.Surface->AddNewLayer();
  House->SetUseInHydrostatics(false);
  AddFaceAt(*M.Surface, {{10, 0, Top}, {14, 0, Top}, {14, 0, 6.0}, {10, 0, 6.0}}, House);
  M.Surface->Rebuild();
  M.Edit->BonjeanCurves();  // cancelled
  ASSERT_EQ(Dialogs->InputDefaults.size(), 1u);
  ASSERT_EQ(Dialogs->InputDefaults[0].size(), 3u);
  EXPECT_NEAR(DrNumber(Dialogs->InputDefaults[0][0]), 0.0, 1e-9);
  EXPECT_NEAR(DrNumber(Dialogs->InputDefaults[0][1]), Top + 1.0, 1e-9);
  EXPECT_NEAR(DrNumber(Dialogs->InputDefaults[0][2]), 0.1, 1e-9);
  EXPECT_FALSE(M.Edit->LastReport);
}

namespace {

// Evaluates a formula as the report prints it (tags stripped), the names in
// Vars standing for their values: numbers, + - * / and brackets.
struct TDrFormula {
  std::string S;
  std::size_t P = 0;
  void Skip() {
    while (P < S.size() && S[P] == ' ') ++P;
  }
  double Primary() {
    Skip();
    if (S[P] == '(') {
      ++P;
      const double V = Sum();
      Skip();
      ++P;  // ')'
      return V;
    }
    std::size_t End = P;
    while (End < S.size() && (std::isdigit(static_cast<unsigned char>(S[End])) || S[End] == '.')) ++End;
    const double V = std::stod(S.substr(P, End - P));
    P = End;
    return V;
  }
  double Product() {
    double V = Primary();
    for (Skip(); P < S.size() && (S[P] == '*' || S[P] == '/'); Skip()) {
      const char Op = S[P++];
      const double R = Primary();
      V = Op == '*' ? V * R : V / R;
    }
    return V;
  }
  double Sum() {
    double V = Product();
    for (Skip(); P < S.size() && (S[P] == '+' || S[P] == '-'); Skip()) {
      const char Op = S[P++];
      const double R = Product();
      V = Op == '+' ? V + R : V - R;
    }
    return V;
  }
};

double DrEvaluate(std::string Text, const std::vector<std::pair<std::string, double>>& Vars) {
  for (char& C : Text)
    if (C == ',') C = '.';
  const std::size_t Eq = Text.find('=');
  Text = Text.substr(Eq + 1);
  for (const auto& [Name, Value] : Vars)
    for (std::size_t At; (At = Text.find(Name)) != std::string::npos;)
      Text.replace(At, Name.size(), "(" + std::to_string(Value) + ")");
  TDrFormula F{Text};
  return F.Sum();
}

// The formula of the row labelled Label in the formula tables.
std::string DrFormula(const std::vector<std::vector<TDrRow>>& Tables, const std::string& Label) {
  for (std::size_t t = 1; t < Tables.size(); ++t)
    for (const TDrRow& Row : Tables[t])
      if (Row.size() == 2 && Row[0] == Label) return Row[1];
  return {};
}

struct TDrPictureFake : IMavaArrangementRenderer {
  int Calls = 0;
  bool Shown = true;
  std::unique_ptr<TReportGraphic> RenderArrangement(TMava2DDraftMarkArrangement& A, bool Show) override {
    ++Calls;
    Shown = Show;
    EXPECT_FALSE(A.Valid);
    return std::make_unique<TBitmapGraphic>(reporttest::Checker(40, 20));
  }
};

}  // namespace

// A draft survey at a trimmed waterline: the readings at the marks are the
// waterline's height there less the keel offset, and the printed formulas,
// evaluated, give the readings back from the perpendicular drafts and the
// perpendicular drafts from the readings, wherever the aft perpendicular
// lies and whichever trim convention the project shows.
TEST(DraughtMarkTables, FormulasReproduceTheSurveyAtATrimmedWaterline) {
  struct TCase {
    double AP;
    std::uint8_t Convention;
    int Unit = 1;  // metres; 3: feet, with x shown from the forward perpendicular
  };
  for (const TCase Case : {TCase{0.0, 0}, TCase{5.0, 0}, TCase{5.0, 1}, TCase{5.0, 0, 3}}) {
    SCOPED_TRACE("AP at " + std::to_string(Case.AP) + ", convention " + std::to_string(Case.Convention) + ", unit " +
                 std::to_string(Case.Unit));
    // Lengths as printed: metres, or feet of 0.304801 m.
    const double Shown = Case.Unit == 3 ? 1.0 / 0.304801 : 1.0;
    TDrBarge Box;
    TTavren& M = *Box.Model;
    TMavaProjectSettings& P = *M.ProjectSettings;
    P.AftPerpendicular = Case.AP;
    P.ForwardPerpendicular = Case.AP + DrL;
    P.TrimConvention = Case.Convention;
    M.ProjectUnits->Dimensions()->SetUnit(Case.Unit);
    if (Case.Unit == 3) P.LongitudinalReference = TMavaProjectRefPoint::RpForwardPP;
    struct TMarkData {
      const char* Name;
      double X, KeelHeight, Plate;
    };
    const TMarkData Data[] = {{"A", Case.AP + 2.0, 0.30, 0.02}, {"M", Case.AP + 15.0, 0.0, 0.015},
                              {"F", Case.AP + 28.5, 0.50, 0.02}, {"X", Case.AP + 10.0, 0.0, 0.0}};
    for (const TMarkData& D : Data) {
      TMavaDraughtMark* K = P.AddDraughtMark();
      K->Name = D.Name, K->X = D.X, K->KeelHeight = D.KeelHeight, K->KeelPlateThickness = D.Plate;
      K->Use = D.Name[0] != 'X';
    }
    // Waterline 1.8 at AP, 2.4 at FP (trimmed by the bow).
    const double TAP = 1.8, TFP = 2.4, Slope = (TFP - TAP) / DrL;
    const T3DPlane Water{-Slope, 0.0, 1.0, -(TAP - Slope * Case.AP)};
    std::vector<std::pair<std::string, double>> Readings;
    for (const TMarkData& D : Data) {
      if (D.Name[0] == 'X') continue;
      const double Reading = P.DraughtMark(int(&D - Data))->ReadingAtPlane(Water);
      // Closed form: the waterline's height at the mark less the keel offset.
      EXPECT_NEAR(Reading, TAP + Slope * (D.X - Case.AP) - (D.KeelHeight - D.Plate), 1e-12);
      Readings.push_back({"T" + std::string(D.Name), Reading * Shown});
    }
    TDrPictureFake Fake;
    IMavaArrangementRenderer* Previous = SetArrangementRenderer(&Fake);
    TReportLines Lines;
    TReportPictures Pictures;
    M.Edit->DraughtMarkTables(Lines, Pictures, false, "Draught marks", 1);
    SetArrangementRenderer(Previous);
    EXPECT_EQ(Fake.Calls, 1);
    EXPECT_FALSE(Fake.Shown);
    EXPECT_EQ(Pictures.Count(), 1);
    const auto Tables = DrTables(Lines.Text());
    ASSERT_EQ(Tables.size(), 3u);
    ASSERT_EQ(Tables[0].size(), 2u + 3u);  // the unused mark is not listed
    EXPECT_EQ(Tables[0][2][0], "A");
    double Location = 0.0;
    ASSERT_TRUE(TextToFloat(Tables[0][2][1], false, Location)) << Tables[0][2][1];
    EXPECT_NEAR(Location, (Case.Unit == 3 ? DrL - 2.0 : 2.0) * Shown, 1e-3);
    // Perpendicular drafts to the marks.
    for (const auto& [Name, Reading] : Readings) {
      const std::string F = DrFormula(Tables, Name);
      ASSERT_FALSE(F.empty()) << Name;
      EXPECT_NEAR(DrEvaluate(F, {{"Draft AP", TAP * Shown}, {"Draft FP", TFP * Shown}}), Reading, 1e-4 * Shown)
          << Name << ": " << F;
    }
    // The marks back to the perpendiculars (the aft and forward marks).
    std::vector<std::pair<std::string, double>> Vars = {{"TA_abb", 0}, {"TF_abb", 0}, Readings[0], Readings[2]};
    Vars[0].second = DrEvaluate(DrFormula(Tables, "TA_abb"), {Readings[0]});
    Vars[1].second = DrEvaluate(DrFormula(Tables, "TF_abb"), {Readings[2]});
    EXPECT_NEAR(Vars[0].second, (TAP + Slope * 2.0) * Shown, 1e-4 * Shown);
    const double AP = DrEvaluate(DrFormula(Tables, "Draft AP"), Vars);
    EXPECT_NEAR(AP, TAP * Shown, 1e-4 * Shown) << DrFormula(Tables, "Draft AP");
    Vars.insert(Vars.begin(), {"Draft AP", AP});
    EXPECT_NEAR(DrEvaluate(DrFormula(Tables, "Draft FP"), Vars), TFP * Shown, 1e-4 * Shown) << DrFormula(Tables, "Draft FP");
    EXPECT_EQ(DrFormula(Tables, "Trim"), Case.Convention == 1 ? "= Draft AP - Draft FP" : "= Draft FP - Draft AP");
    // No keel offset, no term.
    EXPECT_EQ(DrFormula(Tables, "TM").find(" - 0"), std::string::npos);
    DrCheckDocument(M, Lines, Pictures, "Draught marks", "marks.html");
  }
}

TEST(DraughtMarkTables, WithoutAnAftAndForwardMarkOnlyTheFirstBlock) {
  TDrBarge Box;
  TTavren& M = *Box.Model;
  TReportLines Lines;
  TReportPictures Pictures;
  M.Edit->DraughtMarkTables(Lines, Pictures, true, "", 1);
  auto Tables = DrTables(Lines.Text());
  ASSERT_EQ(Tables.size(), 2u);
  EXPECT_EQ(Tables[0].size(), 2u);  // the head rows only
  EXPECT_TRUE(Tables[1].empty());
  EXPECT_EQ(Lines.Text().find("Conversion from draft at marks"), std::string::npos);
  TMavaDraughtMark* K = M.ProjectSettings->AddDraughtMark();
  K->Name = "Fwd";
  K->X = 28.0;
  K->KeelHeight = K->KeelPlateThickness = 0.01;
  TReportLines One;
  M.Edit->DraughtMarkTables(One, Pictures, true, "", 1);
  Tables = DrTables(One.Text());
  ASSERT_EQ(Tables.size(), 2u);
  EXPECT_EQ(DrFormula(Tables, "TFwd"), "= Draft AP + (Draft FP - Draft AP) * (28.000/30.000)");
}

// The drawings do not exist yet: the report asks the stand-in, which has
// no picture, and writes its tables and formulas without one.
TEST(DraughtMarkTables, WithoutAnArrangementPictureTheTablesStand) {
  struct TNoPicture : IMavaArrangementRenderer {
    int Calls = 0;
    std::unique_ptr<TReportGraphic> RenderArrangement(TMava2DDraftMarkArrangement&, bool) override {
      ++Calls;
      return nullptr;
    }
  };
  TDrBarge Box;
  TTavren& M = *Box.Model;
  for (const auto& [Name, X] : {std::pair{"Aft", 2.0}, std::pair{"Fwd", 28.0}}) {
    TMavaDraughtMark* K = M.ProjectSettings->AddDraughtMark();
    K->Name = Name;
    K->X = X;
  }
  TNoPicture Fake;
  for (IMavaArrangementRenderer* R : {static_cast<IMavaArrangementRenderer*>(&Fake),
                                      static_cast<IMavaArrangementRenderer*>(nullptr)}) {
    IMavaArrangementRenderer* Previous = SetArrangementRenderer(R);
    TReportLines Lines;
    TReportPictures Pictures;
    M.Edit->DraughtMarkTables(Lines, Pictures, true, "Draught marks", 1);
    SetArrangementRenderer(Previous);
    EXPECT_EQ(Pictures.Count(), 0);
    EXPECT_EQ(Lines.Text().find("<img"), std::string::npos);
    const auto Tables = DrTables(Lines.Text());
    ASSERT_EQ(Tables.size(), 3u);
    EXPECT_EQ(Tables[0].size(), 2u + 2u);
    EXPECT_FALSE(DrFormula(Tables, "Draft FP").empty());
    DrCheckDocument(M, Lines, Pictures, "Draught marks", "marks_plain.html");
  }
  EXPECT_EQ(Fake.Calls, 1);
  // The main window's command shows the same report.
  M.Edit->ShowDraughtMarkTables();
  ASSERT_TRUE(M.Edit->LastReport);
  EXPECT_EQ(M.Edit->LastReport->Title, "Draught marks");
  EXPECT_NE(M.Edit->LastReport->Document.Text().find("Conversion from draft at marks"), std::string::npos);
}

// The painted scale on the box: a transverse mark across the bottom and
// both sides between its levels, a longitudinal one on the side where it
// passes its location; drawn at +y and -y when symmetric, in the centre
// plane once when not.
TEST(DraughtMarkSection, ScaleBetweenTheLevelsOnTheBox) {
  TDrBarge Box;
  TTavren& M = *Box.Model;
  TMavaDraughtMark Mark;
  Mark.X = 12.0;
  Mark.MinLevel = 0.5;
  Mark.MaxLevel = 2.5;
  TMavaDraughtMarkSection Section(&M);
  const TSplineSements Pieces = Section.CollectSegments(Mark);
  ASSERT_FALSE(Pieces.empty());
  double Lowest = 1e9, Highest = -1e9;
  for (const TSplineSegment& S : Pieces)
    for (const T3DCoordinate& P : TMavaDraughtMarkSection::SegmentPoints(S, true)) {
      EXPECT_NEAR(P.X, 12.0, 1e-6);
      Lowest = std::min(Lowest, P.Z), Highest = std::max(Highest, P.Z);
    }
  EXPECT_NEAR(Lowest, 0.5, 1e-4);
  EXPECT_NEAR(Highest, 2.5, 1e-4);

  const auto Strips = [&](TMavaDraughtMark& K) {
    TRecordingOpenGLViewport V;
    Section.Draw(K, V);
    std::vector<std::vector<T3DCoordinate>> Out;
    for (const TViewportCall& C : V.Calls)
      if (C.Op == "LineStrip") Out.push_back(C.Points);
    return Out;
  };
  auto Drawn = Strips(Mark);
  ASSERT_EQ(Drawn.size(), 4 * Pieces.size());  // white and red, both sides
  double MinY = 1e9, MaxY = -1e9;
  for (const auto& Strip : Drawn)
    for (const T3DCoordinate& P : Strip) MinY = std::min(MinY, P.Y), MaxY = std::max(MaxY, P.Y);
  EXPECT_NEAR(MaxY, DrB / 2, 1e-6);
  EXPECT_NEAR(MinY, -DrB / 2, 1e-6);
  Mark.Symmetric = false;
  Drawn = Strips(Mark);
  ASSERT_EQ(Drawn.size(), 2 * Pieces.size());
  for (const auto& Strip : Drawn)
    for (const T3DCoordinate& P : Strip) EXPECT_EQ(P.Y, 0.0);

  // Equal levels: no scale. Not used: nothing drawn, but the box still grows.
  Mark.MaxLevel = Mark.MinLevel;
  EXPECT_TRUE(Section.CollectSegments(Mark).empty());
  Mark.MaxLevel = 2.5;
  Mark.Use = false;
  EXPECT_TRUE(Section.CollectSegments(Mark).empty());
  EXPECT_TRUE(Strips(Mark).empty());
  T3DCoordinate Min{1e9, 1e9, 1e9}, Max{-1e9, -1e9, -1e9};
  Section.Extents(Mark, Min, Max);
  EXPECT_NEAR(Min.X, 12.0, 1e-6);
  EXPECT_NEAR(Max.Z, DrD, 1e-6);

  // Along the side (y = B/2 - 0.001 cuts the bottom near the bilge and not
  // the ends): only pieces that pass x = X.
  TMavaDraughtMark Side;
  Side.MarkType = TMavaDraughtMark::LongitudinalMark;
  Side.Offset = 1.0;
  Side.X = 12.0;
  Side.MinLevel = -0.5;
  Side.MaxLevel = 0.5;
  TMavaDraughtMarkSection Along(&M);
  const TSplineSements SidePieces = Along.CollectSegments(Side);
  ASSERT_FALSE(SidePieces.empty());
  for (const TSplineSegment& S : SidePieces) {
    const auto Points = TMavaDraughtMarkSection::SegmentPoints(S, true);
    double Lo = 1e9, Hi = -1e9;
    for (const T3DCoordinate& P : Points) Lo = std::min(Lo, P.X), Hi = std::max(Hi, P.X);
    EXPECT_LT(Lo, 12.0);
    EXPECT_GT(Hi, 12.0);
  }
}

// Readings on the box trimmed by the stern, also at a mark standing above
// the water (a negative reading) and at a plane that holds the vertical.
TEST(DraughtMarkSection, ReadingsOnATrimmedBox) {
  const double TAP = 2.2, TFP = 1.6, L = DrL;
  const T3DPlane Water{-(TFP - TAP) / L, 0.0, 1.0, -TAP};
  struct TCase {
    double X, KeelHeight, Plate;
  };
  for (const TCase C : {TCase{0.0, 0.0, 0.0}, TCase{15.0, 0.0, 0.012}, TCase{29.0, 0.4, 0.02}, TCase{25.0, 2.5, 0.0}}) {
    TMavaDraughtMark K;
    K.X = C.X, K.KeelHeight = C.KeelHeight, K.KeelPlateThickness = C.Plate;
    const double Want = TAP + (TFP - TAP) * C.X / L - (C.KeelHeight - C.Plate);
    EXPECT_NEAR(K.ReadingAtPlane(Water), Want, 1e-12) << C.X;
  }
  TMavaDraughtMark K;
  EXPECT_EQ(K.ReadingAtPlane(T3DPlane{1.0, 0.0, 0.0, -5.0}), 0.0);
}

// The model's drawing hook keeps each mark's section and follows a moved mark.
TEST(DraughtMarkSection, ModelHookFollowsAMovedMark) {
  TDrBarge Box;
  TTavren& M = *Box.Model;
  InstallDraughtMarkDrawing(M);
  TMavaDraughtMark* Mark = M.ProjectSettings->AddDraughtMark();
  Mark->X = 10.0;
  Mark->MinLevel = 0.2;
  Mark->MaxLevel = 2.0;
  const auto DrawnX = [&] {
    TRecordingOpenGLViewport V;
    M.OnDrawDraughtMark(*Mark, V);
    std::vector<double> Xs;
    for (const TViewportCall& C : V.Calls)
      if (C.Op == "LineStrip" && !C.Points.empty()) Xs.push_back(C.Points.front().X);
    return Xs;
  };
  auto Xs = DrawnX();
  ASSERT_FALSE(Xs.empty());
  for (double X : Xs) EXPECT_NEAR(X, 10.0, 1e-6);
  Mark->X = 20.0;
  Xs = DrawnX();
  ASSERT_FALSE(Xs.empty());
  for (double X : Xs) EXPECT_NEAR(X, 20.0, 1e-6);
  Mark->Visible = false;
  EXPECT_TRUE(DrawnX().empty());
}
