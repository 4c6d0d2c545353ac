// The hydrostatics table report on the box barge example (30 x 8 m, opaque
// box, every face flat): the rows and columns of each trim's table, the
// keel-plate column, Cancel, and every number against the box's closed
// forms to the decimals shown; the saved document through tidy and html5lib.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "hydrostatics/MavaHydrostaticsReport.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaShownReport.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaDisplacementLosses.h"
#include "ReportTestSupport.h"
#include "support/RecordingDialogs.h"
#include "support/ReportTables.h"
#include "support/TempXdgHome.h"
#include "support/TestFolders.h"

namespace {

// Metres. HrClosedForm takes these as the waterline's size and as the project's Lpp and beam
// alike, so they must agree with box_barge.ovm.
constexpr double HrBoxL = 30.0, HrBoxB = 8.0;

// The order of the members matters: Home and Dialogs are in place before Model is created, and
// Model is destroyed before them.
struct THrBarge {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  QTemporaryDir Dir;
  std::unique_ptr<TTavren> Model = TTavren::Create();
  THrBarge() {
    // The model opens a copy in Dir, so a file written beside it lands in the temporary folder and
    // is removed with it.
    const std::string Copy = Dir.filePath("box_barge.ovm").toStdString();
    // EXPECT and not ASSERT, because a gtest ASSERT returns from the function and cannot be used
    // in a constructor. A failed copy or load is reported and the test body still runs.
    EXPECT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/box_barge.ovm", QString::fromStdString(Copy)));
    EXPECT_TRUE(Model->Edit->LoadFile(Copy, false, false));
  }
};

using THrRow = TReportTableRow;
// Tables come in the order of the document, so an index depends on the input: with a wave its
// settings are table 0, otherwise the first trim is, and the nomenclature closes an uncancelled
// report.
std::vector<std::vector<THrRow>> HrTables(const TReportLines& Lines) { return ReportTableCells(Lines.Text()); }

// Changes the preferences of this model. It gives 28 columns in place of the 13 default ones, so
// call it before the report is made.
void HrShowAll(TTavren& M) {
  for (TMavaHydrostaticQuantity& Q : M.Preferences->HydrostaticsColumns) Q.Shown = true;
}

// UseRange is off, so the listed values are used and an empty list gives a table without drafts. A
// test that wants a range sets UseRange back to true and calls InitRange on the result.
TMavaHydrostaticsInputData HrInput(std::vector<double> Drafts, std::vector<double> Trims) {
  TMavaHydrostaticsInputData I;
  I.Drafts.UseRange = false;
  I.Drafts.SetValueArray(TFloatArray(Drafts.begin(), Drafts.end()));
  I.Trims.UseRange = false;
  I.Trims.SetValueArray(TFloatArray(Trims.begin(), Trims.end()));
  return I;
}

// The box's closed form of a column at draft T (level, density rho, Lpp 30
// from the aft perpendicular, coefficients on the project's dimensions).
double HrClosedForm(const std::string& Header, double T, double Rho) {
  const double L = HrBoxL, B = HrBoxB, V = L * B * T, Aw = L * B;
  // Inertia over volume: L B^3 / 12 over L B T leaves B^2 / (12 T). At T = 1 that is 64 / 12 =
  // 5.333 across and 900 / 12 = 75 along. T must not be zero.
  const double BMt = B * B / (12 * T), BMl = L * L / (12 * T);
  if (Header == "Draft") return T;
  if (Header == "Lwl") return L;
  if (Header == "Bwl") return B;
  // Fresh water counts as 1 t/m3, so its displacement is the same number as the volume in m3.
  if (Header == "Vol. mould" || Header == "Volume" || Header == "Displ FW") return V;
  if (Header == "Displ.") return V * Rho;
  if (Header == "LCB" || Header == "LCF") return L / 2;
  if (Header == "VCB") return T / 2;
  // Zero by symmetry about the centre plane and midship; the percentages count from midship, not
  // from the aft perpendicular as LCB and LCF do.
  if (Header == "TCB" || Header == "LCB %" || Header == "LCF %") return 0.0;
  if (Header == "Cb" || Header == "Cm" || Header == "Cw" || Header == "Cp") return 1.0;
  if (Header == "Am") return B * T;
  if (Header == "Aw") return Aw;
  // Bottom, two sides and two ends, no deck: at T = 1 it is 240 + 60 + 16 = 316 m2.
  if (Header == "S") return L * B + 2 * L * T + 2 * B * T;
  if (Header == "KMt") return T / 2 + BMt;
  if (Header == "KMl") return T / 2 + BMl;
  // Displacement times BMl over 100 L. The draft cancels, since V BMl is the inertia B L^3 / 12 =
  // 18000: with Rho = 1 it is 18000 / 3000 = 6 at any draft.
  if (Header == "MCT") return V * Rho * BMl / (100 * L);
  if (Header == "It") return L * B * B * B / 12;
  if (Header == "Il") return B * L * L * L / 12;
  if (Header == "BMt") return BMt;
  if (Header == "BMl") return BMl;
  // The weight of a layer one centimetre thick over the waterplane: 240 / 100 = 2.4 t with Rho =
  // 1.
  if (Header == "TpCm") return Aw * Rho / 100;
  // A column added to the table needs its formula here; until then it fails by name, even where
  // its cell happens to read zero.
  ADD_FAILURE() << "no closed form for " << Header;
  return 0.0;
}

// Prints a level and a trimmed table in one run. Both are checked for their layout, but only the
// level one cell by cell, by looking up each header in HrClosedForm.
TEST(HydrostaticsReport, BoxBargeTableHoldsItsClosedFormsToTheShownDecimals) {
  THrBarge Box;
  TTavren& M = *Box.Model;
  HrShowAll(M);
  std::vector<double> Drafts;
  // 0.2 to 2.4 m. Twelve drafts pass two full groups of five, so two blank rows appear with drafts
  // still following the second.
  for (int i = 1; i <= 12; ++i) Drafts.push_back(0.2 * i);
  TReportLines Lines;
  TReportPictures Pictures;
  ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Lines, Pictures, "Hydrostatics", HrInput(Drafts, {0.0, 0.3}), 1));
  EXPECT_FALSE(M.Edit->LastReportAborted);
  const auto Tables = HrTables(Lines);
  ASSERT_EQ(Tables.size(), 3u);  // two trims and the nomenclature
  const double Rho = M.ProjectSettings->WaterDensity();
  for (int j = 0; j < 2; ++j) {
    const auto& Rows = Tables[j];
    ASSERT_EQ(Rows.size(), 2u + 12u + 2u);  // names, units, drafts, two blank rows
    ASSERT_EQ(Rows[0].size(), 28u);
    EXPECT_EQ(Rows[0][0], "Draft");
    EXPECT_EQ(Rows[1][0], "m");
    // Rows 0 and 1 are the head and 2 to 6 the first five drafts, so the blanks fall on 7 and 13
    // and the last two drafts on 14 and 15.
    for (std::size_t r : {7u, 13u})
      for (const std::string& Cell : Rows[r]) EXPECT_TRUE(Cell.empty());
    if (j == 1) continue;  // the closed forms below are those of the level box
    int i = 0;
    for (std::size_t r = 2; r < Rows.size(); ++r) {
      if (r == 7 || r == 13) continue;
      // The counter i moves on value rows alone, which keeps it in step across the blanks: row 8
      // belongs to Drafts[5], 1.2 m.
      const double T = Drafts[i++];
      for (std::size_t c = 0; c < Rows[r].size(); ++c) {
        const std::string& Cell = Rows[r][c];
        SCOPED_TRACE(Rows[0][c] + " at " + std::to_string(T) + ": " + Cell);
        // A dash would make std::stod throw below; stopping here reports the column and draft from
        // the trace instead.
        ASSERT_NE(Cell.find_first_of("0123456789"), std::string::npos);
        const std::size_t Dot = Cell.find_first_of(".,");
        const int Decimals = Dot == std::string::npos ? 0 : int(Cell.size() - Dot - 1);
        std::string Number = Cell;
        // std::stod stops at a comma in the C locale and would lose the decimals. The first point
        // or comma counts as the decimal mark, so cells must not carry thousands separators.
        if (Dot != std::string::npos) Number[Dot] = '.';
        const double Want = HrClosedForm(Rows[0][c], T, Rho);
        // Half a unit of the last decimal shown: a cell such as 12.345 has three decimals and may
        // be off by 0.0005. The relative term only absorbs floating-point noise.
        EXPECT_LE(std::fabs(std::stod(Number) - Want), 0.5 * std::pow(10.0, -Decimals) + 1e-9 * std::fabs(Want));
      }
    }
  }
  // The nomenclature: a title row, then one row per listed column (not the
  // percentages).
  EXPECT_EQ(Tables[2].size(), 1u + 26u);
  EXPECT_NE(Lines.Text().find("NOTE 1"), std::string::npos);
}

// The extra column goes in directly after Draft and pushes Volume one place on; the bold heading
// and the explanation in the text must change together with it.
TEST(HydrostaticsReport, KeelPlateColumnFollowsDraftOnlyAboveTheThreshold) {
  // One thickness on either side of the limit of 0.0001, so the same mark, in use both times,
  // gives the table without the column and then with it.
  for (const double Thickness : {0.00005, 0.0002}) {
    SCOPED_TRACE(Thickness);
    THrBarge Box;
    TTavren& M = *Box.Model;
    TMavaDraughtMark* Mark = M.ProjectSettings->AddDraughtMark();
    Mark->Use = true;
    Mark->KeelPlateThickness = Thickness;
    TReportLines Lines;
    TReportPictures Pictures;
    ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Lines, Pictures, "", HrInput({1.0}, {0.0}), 1));
    const auto Tables = HrTables(Lines);
    ASSERT_EQ(Tables.size(), 2u);
    const THrRow& Names = Tables[0][0];
    const bool BoK = Thickness > 0.0001;
    ASSERT_EQ(Names.size(), BoK ? 14u : 13u);  // the default columns
    EXPECT_EQ(Names[0], "Draft");
    EXPECT_EQ(Names[1], BoK ? "Mean draft BoK" : "Volume");
    const std::string Text = Lines.Text();
    // Bold goes to the draft the table is read by.
    const std::string Head = Text.substr(0, Text.find("</thead>"));
    // Head ends at the first </thead>, so names in the nomenclature further down cannot satisfy or
    // spoil these two checks.
    EXPECT_EQ(Head.find("<b>Draft</b>") != std::string::npos, !BoK);
    EXPECT_EQ(Head.find("<b>Mean draft BoK</b>") != std::string::npos, BoK);
    EXPECT_EQ(Text.find("Draft above the bottom of the keel plating") != std::string::npos, BoK);
  }
}

// Rows and columns vanish independently: without drafts the name and unit rows stay, and without
// columns there is still a row per draft, with no cells in it.
TEST(HydrostaticsReport, EmptySeriesAndHiddenColumnsLeaveOnlyTheHeadRows) {
  THrBarge Box;
  TTavren& M = *Box.Model;
  TReportLines Lines;
  TReportPictures Pictures;
  ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Lines, Pictures, "", HrInput({}, {0.0}), 1));
  EXPECT_EQ(HrTables(Lines)[0].size(), 2u);
  for (TMavaHydrostaticQuantity& Q : M.Preferences->HydrostaticsColumns) Q.Shown = false;
  // Emptied so that table 0 below can only come from the second run.
  Lines.Clear();
  ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Lines, Pictures, "", HrInput({1.0, 2.0}, {0.0}), 1));
  const auto Rows = HrTables(Lines)[0];
  ASSERT_EQ(Rows.size(), 4u);
  for (const THrRow& Row : Rows) EXPECT_TRUE(Row.empty());
}

// A cancelled report still returns true and keeps what it has; LastReportAborted is what tells a
// caller that it is incomplete.
TEST(HydrostaticsReport, CancelAfterTheFifthDraftKeepsTheTableAndDropsTheNotes) {
  THrBarge Box;
  TTavren& M = *Box.Model;
  int Calls = 0;
  // Aborts at the first question, so a count that stays at 1 shows that neither the two drafts
  // left nor the second trim asked again. The lambda holds Calls by reference, so Calls must
  // outlive the handler's use.
  M.Edit->OnCalculationStep = [&Calls](void*, bool& Abort) {
    ++Calls;
    Abort = true;
  };
  TReportLines Lines;
  TReportPictures Pictures;
  ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Lines, Pictures, "",
                                               HrInput({0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.4}, {0.0, 0.1}), 1));
  EXPECT_TRUE(M.Edit->LastReportAborted);
  EXPECT_EQ(Calls, 1);
  const auto Tables = HrTables(Lines);
  ASSERT_EQ(Tables.size(), 1u);  // the first trim's table, no nomenclature
  // Two head rows, the five drafts done, and the blank row that follows a fifth draft.
  EXPECT_EQ(Tables[0].size(), 2u + 5u + 1u);
  EXPECT_EQ(Lines.Text().find("NOTE 1"), std::string::npos);
  EXPECT_FALSE(M.Edit->CalculationRunning);

  // Without a Cancel: asked after the 5th and 10th draft and after the trim,
  // and the handler is the caller's again afterwards.
  M.Edit->OnCalculationStep = [&Calls](void*, bool&) { ++Calls; };
  Calls = 0;
  std::vector<double> Twelve;
  for (int i = 1; i <= 12; ++i) Twelve.push_back(0.2 * i);
  Lines.Clear();
  ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Lines, Pictures, "", HrInput(Twelve, {0.0}), 1));
  EXPECT_EQ(Calls, 3);
  bool Abort = false;
  // Called directly: the count goes from 3 to 4 only if the handler set above is the one installed
  // after the report.
  M.Edit->OnCalculationStep(nullptr, Abort);
  EXPECT_EQ(Calls, 4);
}

// The value rows of the first trim's table, by their draft cell.
std::map<std::string, THrRow> HrRowsByDraft(const TReportLines& Lines) {
  // Keyed by the text printed, so drafts that print alike would fall together, the last one
  // winning. Callers compare the size with the number of drafts to notice that.
  std::map<std::string, THrRow> Rows;
  for (const auto& T : HrTables(Lines)) {
    // Passes over the wave settings, which come first when a wave is used, and stops after the
    // first table headed Draft.
    if (T.empty() || T[0].empty() || T[0][0] != "Draft") continue;
    for (std::size_t r = 2; r < T.size(); ++r)
      if (!T[r].empty() && !T[r][0].empty()) Rows[T[r][0]] = T[r];
    break;
  }
  return Rows;
}

// Makes the same report twice, complete and cut short, and compares the rows kept with their
// counterparts. A row printed without being computed would differ from the complete one.
TEST(HydrostaticsReport, CancelKeepsExactlyTheDraftsComputedWithOrWithoutAWave) {
  // Given out of order, so that the order of the pass matters: without a
  // wave the pass goes up from the lowest draft, with one in the order given.
  const std::vector<double> Drafts{1.4, 0.2, 1.0, 0.6, 1.2, 0.4, 0.8};
  for (const bool Wave : {false, true}) {
    SCOPED_TRACE(Wave ? "wave" : "still water");
    THrBarge Box;
    TTavren& M = *Box.Model;
    HrShowAll(M);
    M.ProjectSettings->Wave.WaveLength = 30.0;
    M.ProjectSettings->Wave.WaveHeight = 0.4;
    M.ProjectSettings->Wave.CrestPosition = 10.0;
    TMavaHydrostaticsInputData I = HrInput(Drafts, {0.0});
    // With sorting on, both passes would run upwards and could not be told apart. The cast is
    // there because ~ promotes its operand to int.
    I.Drafts.Options &= static_cast<std::uint8_t>(~InputRangeOption::Sort);
    I.UseWave = Wave;
    TReportLines Full, Cut;
    TReportPictures Pictures;
    ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Full, Pictures, "", I, 1));
    const auto All = HrRowsByDraft(Full);
    ASSERT_EQ(All.size(), Drafts.size());
    int Calls = 0;
    M.Edit->OnCalculationStep = [&Calls](void*, bool& Abort) {
      ++Calls;
      Abort = true;
    };
    ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Cut, Pictures, "", I, 1));
    EXPECT_EQ(Calls, 1);  // asked after the fifth draft, not the sixth
    const auto Kept = HrRowsByDraft(Cut);
    // With a wave these are the first five given: 1.4, 0.2, 1.0, 0.6, 1.2. In still water they are
    // the five lowest, which leaves out 1.2 and 1.4.
    std::vector<double> Want = Wave ? std::vector<double>(Drafts.begin(), Drafts.begin() + 5)
                                    : std::vector<double>{0.2, 0.4, 0.6, 0.8, 1.0};
    ASSERT_EQ(Kept.size(), Want.size());
    for (double T : Want) {
      // The key is formatted by the project's own units, so it matches the draft cell whatever
      // number of decimals the project shows.
      const std::string Key = M.ProjectUnits->FormatZ(T);
      ASSERT_TRUE(Kept.count(Key)) << Key;
      // A row shown is a row computed: the same cells as in the full table.
      EXPECT_EQ(Kept.at(Key), All.at(Key)) << Key;
    }
  }
}

TEST(HydrostaticsReport, AWaveAddsItsSectionBeforeTheTables) {
  for (const bool Wave : {false, true}) {
    SCOPED_TRACE(Wave);
    THrBarge Box;
    TTavren& M = *Box.Model;
    // The wave is set up in both passes, so UseWave in the input alone decides whether the section
    // appears.
    TMavaWaveSettings& S = M.ProjectSettings->Wave;
    S.WaveLength = 30.0;
    S.WaveHeight = 0.4;
    S.CrestPosition = 12.5;
    S.Profile = TMavaWaveSettings::Trochoidal;
    TMavaHydrostaticsInputData I = HrInput({1.0}, {0.0});
    I.UseWave = Wave;
    TReportLines Lines;
    TReportPictures Pictures;
    ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Lines, Pictures, "", I, 1));
    const auto Tables = HrTables(Lines);
    ASSERT_EQ(Tables.size(), Wave ? 3u : 2u);
    if (!Wave) continue;
    const TMavaProjectUnits& U = *M.ProjectUnits;
    // The title row has a single cell, and the profile keeps an empty third cell where the lengths
    // have their unit.
    const std::vector<THrRow> Want{
        {"Wave settings"},
        {"Wave profile", "Trochoidal", ""},
        {"Wave length", U.Dimensions()->FormatValue(30.0), "m"},
        {"Wave top location", U.FormatX(12.5), "m"},
        {"Wave height", U.Dimensions()->FormatValue(0.4), "m"},
    };
    EXPECT_EQ(Tables[0], Want);
    EXPECT_LT(Lines.Text().find("Wave settings"), Lines.Text().find("<center>"));
  }
}

TEST(HydrostaticsReport, DisplacementLossesListTheTanksEscapedAndNothingWithout) {
  TReportLines Lines;
  ReportDisplacementLosses(std::vector<std::string>{}, Lines);
  // Without names not even the heading is written, so a caller can call this unconditionally.
  EXPECT_EQ(Lines.Count(), 0);
  ReportDisplacementLosses({"Void <1> & \"aft\"", "Ωμέγα 船"}, Lines);
  const auto Tables = HrTables(Lines);
  ASSERT_EQ(Tables.size(), 1u);
  // The cells are compared as HTML source, so the markup characters appear as entities while Greek
  // and Chinese text passes unchanged.
  const std::vector<THrRow> Want{{"Displacement losses"}, {"Void &lt;1&gt; &amp; &quot;aft&quot;"}, {"Ωμέγα 船"}};
  EXPECT_EQ(Tables[0], Want);
  EXPECT_NE(Lines.Text().find("<br>"), std::string::npos);
}

// A picture service whose viewport notes how the layers stand when it
// renders, and gives a white picture with a dark block or throws.
struct THrLayerState {
  bool Visible;
  std::uint8_t Alpha;
  // Lets whole snapshots be compared with EXPECT_EQ, layer by layer and in order.
  bool operator==(const THrLayerState&) const = default;
};
// Copies the values by layer index. Two snapshots compare only if no layer was added between them.
std::vector<THrLayerState> HrLayerStates(TTavren& M) {
  std::vector<THrLayerState> S;
  for (std::int32_t i = 0; i < M.NumberOfLayers(); ++i) S.push_back({M.Layer(i)->GetVisible(), M.Layer(i)->AlphaBlend});
  return S;
}
class THrPictures final : public IMavaPictureService {
public:
  class TViewport final : public IMavaPictureViewport {
  public:
    // The viewport writes its notes into the service it came from, so the service must outlive it.
    explicit TViewport(THrPictures& AOwner) : Owner(AOwner) {}
    void Setup(TMavaView, TMavaViewportMode, TColor, double Angle, double) override { Owner.Angles.push_back(Angle); }
    void SetHandlers(TRedraw, TExtents) override {}
    void ZoomExtents(bool) override {}
    void SetZoom(double) override {}
    QImage Render(std::int32_t W, std::int32_t H, TColor) override {
      // Noted before the throw, so a failing render still records the layers; its size is not
      // recorded, as that comes after.
      Owner.WhileRendering.push_back(HrLayerStates(*Owner.Model));
      if (Owner.Throw) throw std::runtime_error("render failed");
      Owner.Sizes.push_back({W, H});
      // Half the size asked for: still wider than a page, and quicker.
      W /= 2;
      H /= 2;
      QImage I(W, H, QImage::Format_RGB32);
      I.fill(Qt::white);
      // A picture asked for at 4000 x 2000 is made 2000 x 1000, with the block at x 500 to 999 and
      // y 250 to 499.
      for (int y = H / 4; y < H / 2; ++y)
        for (int x = W / 4; x < W / 2; ++x) I.setPixel(x, y, qRgb(20, 40, 200));
      return I;
    }
    THrPictures& Owner;
  };
  std::unique_ptr<IMavaPictureViewport> CreatePictureViewport() override { return std::make_unique<TViewport>(*this); }
  QImage GrabMainWindow() override { return {}; }
  // Not owned, and it must be set before the first Render, which dereferences it.
  TTavren* Model = nullptr;
  bool Throw = false;
  std::vector<double> Angles;
  std::vector<std::pair<int, int>> Sizes;
  std::vector<std::vector<THrLayerState>> WhileRendering;
};

TEST(HydrostaticsReport, BuoyantHullPicturesShowTheHydrostaticLayersAndPutThemBack) {
  THrBarge Box;
  TTavren& M = *Box.Model;
  // The hull (used, shown, opaque), a deck not used in hydrostatics and a
  // hidden layer that is used.
  TMavaSubdivisionLayer* Deck = M.Surface->AddNewLayer();
  Deck->SetUseInHydrostatics(false);
  Deck->AlphaBlend = 100;
  TMavaSubdivisionLayer* Hidden = M.Surface->AddNewLayer();
  Hidden->SetVisible(false);
  Hidden->AlphaBlend = 200;
  M.Preferences->LoadCaseHullTransparency = 160;
  // Taken once the three layers are set up, as this is the state that the report has to restore.
  const std::vector<THrLayerState> Before = HrLayerStates(M);
  TMavaHydrostaticsInputData I = HrInput({1.0}, {0.0});
  I.ShowHull = true;

  THrPictures Fake;
  Fake.Model = &M;
  // Fake is a local, so the service found here is kept and put back on the last line of the test.
  IMavaPictureService* Kept = SetPictureService(&Fake);
  TReportLines Lines;
  TReportPictures Pictures;
  ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Lines, Pictures, "", I, 1));
  // Two views half a turn apart, -70 and 110 degrees, show the hull from opposite sides.
  EXPECT_EQ(Fake.Angles, (std::vector<double>{-70.0, 110.0}));
  EXPECT_EQ(Fake.Sizes, (std::vector<std::pair<int, int>>{{4000, 2000}, {4000, 2000}}));
  ASSERT_EQ(Fake.WhileRendering.size(), 2u);
  // While rendering, visibility follows the use in hydrostatics: the hull and the hidden layer are
  // both shown with the preference's 160, and the deck is hidden with its own 100 untouched.
  const std::vector<THrLayerState> Shown{{true, 160}, {false, 100}, {true, 160}};
  EXPECT_EQ(Fake.WhileRendering[0], Shown);
  EXPECT_EQ(HrLayerStates(M), Before);
  ASSERT_EQ(Pictures.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const auto Picture = LoadReportImage(Pictures.Items(i), ".bmp");
    ASSERT_TRUE(Picture);
    EXPECT_EQ(Picture->Width(), 1750);  // scaled to the page, aspect kept
    EXPECT_EQ(Picture->Height(), 875);
  }
  const std::string Text = Lines.Text();
  EXPECT_NE(Text.find("Buoyant hull"), std::string::npos);
  EXPECT_LT(Text.find("Buoyant hull"), Text.find("<center>"));

  // A render that throws: the exception passes, the layers come back.
  Fake.Throw = true;
  Lines.Clear();
  // Used for this run and the headless one, so its count of zero at the end also shows that the
  // failed render left no picture behind.
  TReportPictures None;
  EXPECT_THROW(M.Edit->DesignHydrostaticsReport(Lines, None, "", I, 1), std::runtime_error);
  EXPECT_EQ(HrLayerStates(M), Before);
  // The running flag has to be cleared on the way out of an exception too.
  EXPECT_FALSE(M.Edit->CalculationRunning);

  // No picture viewport (headless): no pictures and no header.
  SetPictureService(nullptr);
  M.PictureViewport.reset();
  Lines.Clear();
  ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Lines, None, "", I, 1));
  EXPECT_EQ(None.Count(), 0);
  EXPECT_EQ(Lines.Text().find("Buoyant hull"), std::string::npos);
  SetPictureService(Kept);
}

// The same faulty model is calculated with the check on and off; switching it off must skip the
// questions as well as the refusal.
TEST(HydrostaticsReport, DisabledSurfaceCheckSkipsTheModelCheck) {
  for (const bool Disabled : {false, true}) {
    SCOPED_TRACE(Disabled);
    THrBarge Box;
    TTavren& M = *Box.Model;
    // A face turned against its neighbours: the check asks to correct it.
    M.Surface->GetControlFace(0)->FlipNormal();
    M.ProjectSettings->SetDisableSurfaceCheck(Disabled);
    Box.Dialogs.Answer(mrNo);
    // Only dialogs after this point count, so anything recorded while loading does not matter.
    const std::size_t Before = Box.Dialogs.Count();
    TReportLines Lines;
    TReportPictures Pictures;
    const bool Done = M.Edit->DesignHydrostaticsReport(Lines, Pictures, "", HrInput({1.0}, {0.0}), 1);
    EXPECT_EQ(Done, Disabled);  // the declined check refuses the calculation
    // The question, then the report of the faults left.
    EXPECT_EQ(Box.Dialogs.Count() - Before, Disabled ? 0u : 2u);
    EXPECT_EQ(HrTables(Lines).size(), Disabled ? 2u : 1u);  // the trim's table and the nomenclature
  }
}

TEST(HydrostaticsReport, CurvesOfFormComeOnlyWithAColumnThatHasACurve) {
  THrBarge Box;
  TTavren& M = *Box.Model;
  TMavaHydrostaticsInputData I = HrInput({0.5, 1.0, 1.5}, {0.0});
  // The graph is asked for in both runs; the columns shown decide whether there is anything to
  // draw.
  I.IncludeGraph = true;
  TReportLines Lines;
  TReportPictures Pictures;
  ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Lines, Pictures, "", I, 1));
  ASSERT_EQ(Pictures.Count(), 1);
  EXPECT_NE(Lines.Text().find("<img"), std::string::npos);
  // Draft, Lwl and the coefficients have no curve.
  for (TMavaHydrostaticQuantity& Q : M.Preferences->HydrostaticsColumns) Q.Shown = Q.Code <= 2 || Q.Code == 10;
  // A fresh list, since Pictures already holds the curve of the first run.
  TReportPictures None;
  Lines.Clear();
  ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Lines, None, "", I, 1));
  EXPECT_EQ(None.Count(), 0);
}

TEST(HydrostaticsReport, CoefficientsOutsideTheirRangeAndNonFiniteValuesShowADash) {
  // Both limits are exclusive and tested on the value before rounding: 1.0005 passes and prints as
  // 1.001, while 1.001 itself gives a dash, and likewise -0.0009 against -0.001.
  const std::pair<double, const char*> Cases[] = {
      {1.0005, "1.001"}, {1.001, "-"},        {-0.001, "-"},   {-0.0009, "-0.001"},
      {0.5, "0.500"},    {std::nan(""), "-"}, {INFINITY, "-"},
  };
  for (const auto& [Value, Shown] : Cases) EXPECT_EQ(FormatHydrostaticCoefficient(Value), Shown) << Value;
}

TEST(HydrostaticsReport, ARangeCutAtTheCapSaysHowManyValuesWereLeftOut) {
  TMavaInputRange R;
  // 1 / 0.0005 is 2000 steps, and both ends count, hence 2001.
  R.InitRange(0.0, 1.0, 0.0005);  // 2001 values asked for
  ASSERT_LE(R.GetValues().size(), 1000u);
  // Checked against the values really returned, so kept and left out must add up to 2001. The cast
  // keeps the subtraction signed.
  EXPECT_EQ(ValuesLeftOutOfRange(R), 2001 - std::int64_t(R.GetValues().size()));
  R.InitRange(0.0, 1.0, 0.1);
  EXPECT_EQ(ValuesLeftOutOfRange(R), 0);

  THrBarge Box;
  TMavaHydrostaticsInputData I = HrInput({}, {0.0});
  I.Drafts.UseRange = true;
  // With 1000 of the 2000 kept, the text must name the other 1000.
  I.Drafts.InitRange(0.001, 2.0, 0.001);  // 2000 drafts
  // Only the warning matters: cancel at once.
  Box.Model->Edit->OnCalculationStep = [](void*, bool& Abort) { Abort = true; };
  TReportLines Lines;
  TReportPictures Pictures;
  ASSERT_TRUE(Box.Model->Edit->DesignHydrostaticsReport(Lines, Pictures, "", I, 1));
  EXPECT_NE(Lines.Text().find("1000 values left out"), std::string::npos);
}

TEST(HydrostaticsReport, SavedDocumentWithHostileTitlePassesTidyAndHtml5lib) {
  THrBarge Box;
  TTavren& M = *Box.Model;
  TReportLines Lines;
  TReportPictures Pictures;
  // Markup characters, quotes and multi-byte text in one title, which goes into the report's body
  // and then to ShowReport for the whole document.
  const std::string Title = "Hull <b> & \"Ωμέγα\" 船体";
  TMavaHydrostaticsInputData I = HrInput({0.5, 1.0, 1.5, 2.0, 2.5, 2.8}, {0.0});
  I.IncludeGraph = true;
  ASSERT_TRUE(M.Edit->DesignHydrostaticsReport(Lines, Pictures, Title, I, 1));
  EXPECT_NE(Lines.Text().find("Hull &lt;b&gt; &amp; &quot;Ωμέγα&quot; 船体"), std::string::npos);
  M.Edit->ShowReport(Lines, Title, Pictures);
  ASSERT_TRUE(M.Edit->LastReport);
  const std::string File = reporttest::WriteTempFile("hydrostatics.html", M.Edit->LastReport->Document.Text());
  const auto Tidy = reporttest::TidyErrors(File);
  // Tidy exits with 1 for warnings and 2 for errors, so warnings pass here; the html5lib check
  // below accepts nothing but 0.
  if (Tidy.Available) EXPECT_LT(Tidy.ExitCode, 2) << Tidy.Output;
  const auto Strict = reporttest::Html5libStrict(File);
  if (Strict.Available) EXPECT_EQ(Strict.ExitCode, 0) << Strict.Output;
  // Skipped only at the end, so that with one tool missing the other has still checked the file.
  if (!Tidy.Available || !Strict.Available) GTEST_SKIP() << "tidy or html5lib missing";
}

}  // namespace
