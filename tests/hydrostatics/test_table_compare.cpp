// The comparison of imported tables with calculated values: imported tables
// of a box barge and of box tanks written here from their closed forms must
// compare with differences near 0; the report must parse as HTML.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <numbers>
#include <regex>

#include "hydrostatics/MavaImportedTables.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "reports/MavaShownReport.h"
#include "support/OutsideTools.h"
#include "support/ModelFixtures.h"
#include "support/RecordingDialogs.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"
#include "tanks/tank_fixtures.h"

namespace {

constexpr double CmpL = 100.0, CmpB = 20.0, CmpH = 10.0, CmpRho = 1.025;
constexpr double CmpDeg = std::numbers::pi / 180.0;

// Half of the open-decked box barge of the test fixtures.
std::unique_ptr<TTavren> CompareBarge() {
  auto M = OpenBoxBarge(CmpL, CmpB, CmpH);
  M->ProjectSettings->SetDisableSurfaceCheck(true);
  return M;
}

// Every "Diff" cell in percent.
std::vector<std::string> PercentCells(const std::string& Html) {
  std::vector<std::string> Out;
  const std::regex Cell(">(-?[0-9]+\\.[0-9]{2}%)<");
  for (auto it = std::sregex_iterator(Html.begin(), Html.end(), Cell); it != std::sregex_iterator(); ++it)
    Out.push_back((*it)[1].str());
  return Out;
}

std::string JoinedLines(const TReportLines& Lines) {
  std::string S;
  for (const std::string& L : Lines) S += L + "\n";
  return S;
}

// The document passes tidy without errors and html5lib's strict parser.
void ExpectSoundHtml(const std::string& Html) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const QString Path = QDir(Dir.path()).filePath("compare.html");
  {
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Html.data(), static_cast<qint64>(Html.size()));
  }
  const QString Tidy = FindOutsideTool("tidy");
  const QString Python = QFile::exists("/usr/bin/python3") ? QString("/usr/bin/python3") : FindOutsideTool("python3");
  if (Tidy.isEmpty() || Python.isEmpty()) {
    if (OutsideToolsRequired()) FAIL() << "tidy or python3 is missing";
    GTEST_SKIP() << "tidy or python3 is not installed";
  }
  const TToolRun T = RunOutsideTool(Tidy, {"-q", "-e", Path});
  EXPECT_TRUE(T.Started && T.Finished && T.ExitCode < 2) << T.Report();  // 1: warnings only
  const TToolRun H = RunOutsideTool(
      Python, {"-c",
               "import sys, html5lib\n"
               "p = html5lib.HTMLParser(strict=True)\n"
               "p.parse(open(sys.argv[1], 'rb').read(), transport_encoding='utf-8')\n",
               Path});
  EXPECT_TRUE(H.Ok()) << H.Report();
}

TEST(TableCompare, HydrostaticsOfABoxCompareWithNoDifference) {
  auto M = CompareBarge();
  TDialogRecorder Dialogs;
  TMavaTabulatedHydrostatics Tables(M.get());
  TMavaHydrostaticsTables& H = Tables.HydrostaticsTables;
  H.SetColumnTypes({PtDraughtMoulded, PtVolume, PtDisplacement, PtLCB, PtTCB, PtVCB, PtKMt, PtAw, PtLCG});
  for (double Trim : {0.0, 1.0}) {
    TMavaTabulatedData* T = H.AddTable();
    T->Trim = Trim;
    T->SetRowCount(3);
    for (int r = 0; r < 3; ++r) {
      const double D = 2.0 + 2.0 * r, Ta = D - Trim / 2, Tf = D + Trim / 2;
      const double Slope = std::hypot(CmpL, Trim) / CmpL;  // the waterplane's own length
      const double V = CmpL * CmpB * D;
      const double Row[] = {D,
                            V,
                            CmpRho * V,
                            CmpL * (Ta + 2 * Tf) / (3 * (Ta + Tf)),
                            0.0,
                            (Ta * Ta + Ta * Tf + Tf * Tf) / (3 * (Ta + Tf)),
                            (Ta * Ta + Ta * Tf + Tf * Tf) / (6 * D) + CmpB * CmpB / (12 * D) * Slope,
                            CmpL * CmpB * Slope,
                            7.0};
      for (int c = 0; c < 9; ++c) T->SetValue(c, r, Row[c]);
    }
  }
  TReportLines Lines;
  ASSERT_TRUE(H.CompareLines(true, Lines));
  const std::string Html = JoinedLines(Lines);
  const std::vector<std::string> Cells = PercentCells(Html);
  ASSERT_EQ(Cells.size(), 2u * 3u * 7u);  // 7 columns with a unit, 3 rows, 2 trims
  int Hundreds = 0;
  for (const std::string& C : Cells) {
    if (C == "100.00%") ++Hundreds;  // TCB: imported 0
    else EXPECT_EQ(C, "0.00%");
  }
  EXPECT_EQ(Hundreds, 6);
  for (const char* Bad : {"inf", "nan", "INF", "NAN"}) EXPECT_EQ(Html.find(Bad), std::string::npos) << Bad;
  EXPECT_NE(Html.find("OV_Table_Title"), std::string::npos);
  EXPECT_NE(Html.find("display-bar:column;"), std::string::npos);

  // As differences: every one 0 in its unit.
  TReportLines Plain;
  ASSERT_TRUE(H.CompareLines(false, Plain));
  EXPECT_TRUE(PercentCells(JoinedLines(Plain)).empty());

  // The report itself, through the report window.
  H.CompareReport(true);
  ASSERT_TRUE(M->Edit->LastReport);
  ExpectSoundHtml(M->Edit->LastReport->Document.Text());
  EXPECT_EQ(Dialogs.Count(), 0u);
}

TEST(TableCompare, CrossCurvesCompareTheirColumnsWithTheLastHeels) {
  auto M = CompareBarge();
  TDialogRecorder Dialogs;
  TMavaTabulatedHydrostatics Tables(M.get());
  TMavaCrosscurvesTables& X = Tables.CrosscurvesTables;
  // 8 heels, 5 KN columns: the columns belong to heels 4 to 8 (6..14 deg).
  X.InputData.Heels.SetValues({0, 2, 4, 6, 8, 10, 12, 14});
  X.SetColumnTypes({PtDraughtMoulded, PtKNSinPhi, PtKNSinPhi, PtKNSinPhi, PtKNSinPhi, PtKNSinPhi});
  TMavaTabulatedData* T = X.AddTable();
  T->SetRowCount(2);
  for (int r = 0; r < 2; ++r) {
    const double D = 4.0 + r, KB = D / 2, BM = CmpB * CmpB / (12 * D);
    T->SetValue(0, r, D);
    for (int m = 1; m <= 5; ++m) {
      // The wall-sided lever about the keel (the project's origin).
      const double Phi = (m + 2) * 2.0 * CmpDeg, tn = std::tan(Phi);
      T->SetValue(m, r, std::sin(Phi) * (KB + BM + BM * tn * tn / 2));
    }
  }
  TReportLines Lines;
  ASSERT_TRUE(X.CompareLines(true, Lines));
  const std::string Html = JoinedLines(Lines);
  const std::vector<std::string> Cells = PercentCells(Html);
  ASSERT_EQ(Cells.size(), 10u);
  for (const std::string& C : Cells) EXPECT_EQ(C, "0.00%");
  EXPECT_NE(Html.find("display-bar:range;"), std::string::npos);
  EXPECT_NE(Html.find("colspan=\"16\""), std::string::npos) << Html.substr(0, 600);  // 3 (8 - 3) + 1

  // A wrong column of 1 % gives 1 % there.
  T->SetValue(3, 0, T->GetValue(3, 0) / 1.01);
  TReportLines Off;
  ASSERT_TRUE(X.CompareLines(true, Off));
  EXPECT_EQ(PercentCells(JoinedLines(Off))[2], "1.00%");
  T->SetValue(3, 0, T->GetValue(3, 0) * 1.01);

  // Keyed by volume: the draft comes from the floating position found for
  // the displacement at the table's trim.
  TMavaTabulatedHydrostatics ByVolume(M.get());
  TMavaCrosscurvesTables& V = ByVolume.CrosscurvesTables;
  V.InputData.Heels = X.InputData.Heels;
  V.SetColumnTypes({PtVolume, PtKNSinPhi, PtKNSinPhi, PtKNSinPhi, PtKNSinPhi, PtKNSinPhi});
  TMavaTabulatedData* VT = V.AddTable();
  VT->Assign(*T);
  for (int r = 0; r < 2; ++r) VT->SetValue(0, r, CmpL * CmpB * (4.0 + r));
  TReportLines VolumeLines;
  ASSERT_TRUE(V.CompareLines(true, VolumeLines));
  const std::vector<std::string> VolumeCells = PercentCells(JoinedLines(VolumeLines));
  ASSERT_EQ(VolumeCells.size(), 10u);
  for (const std::string& C : VolumeCells) EXPECT_EQ(C, "0.00%");

  // Without a key column: the message, no report.
  TMavaCrosscurvesTables& None = Tables.CrosscurvesTables;
  None.SetColumnTypes({PtKNSinPhi, PtKNSinPhi});
  TReportLines Nothing;
  EXPECT_FALSE(None.CompareLines(true, Nothing));
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "Unable to find source parameter");
  EXPECT_EQ(Dialogs.Messages()[0].Kind, mtError);
}

TEST(TableCompare, TankTablesMatchNamesWithinOneEdit) {
  TTestCompartmentClasses Classes;
  auto M = CompareBarge();
  TDialogRecorder Dialogs;
  std::vector<TMavaTank*> Tanks;
  const char* Names[] = {"FO 1", "WB 2"};
  for (int i = 0; i < 2; ++i) {
    TMavaTank* Tank = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
    Tank->Name = Names[i];
    auto C = TTavrenBase::Create<TTestBoxCompartment>(M.get());
    C->Corner1 = {10.0 + 20 * i, 1.0, 0.5};
    C->Corner2 = {14.0 + 20 * i, 3.0, 3.5};  // 4 x 2 x 3
    C->Permeability = 1.0;
    Tank->AddCompartment(std::move(C));
    Tanks.push_back(Tank);
  }
  TMavaTabulatedHydrostatics Tables(M.get());
  TMavaTankTables& K = Tables.TankTables;
  K.SetColumnTypes({PtLevel, PtVolume, PtLCG, PtTCG, PtVCG});
  const char* Descriptions[] = {"FO1", "WX 22"};  // one edit off; two edits off
  for (int i = 0; i < 2; ++i) {
    TMavaTabulatedData* T = K.AddTable();
    T->Description = Descriptions[i];
    const double Levels[] = {0.0, 5e-5, 1.0, 2.5};
    T->SetRowCount(4);
    for (int r = 0; r < 4; ++r) {
      const double h = Levels[r];
      const double Row[] = {h, 4 * 2 * h, 12.0 + 20 * i, 2.0, 0.5 + h / 2};
      for (int c = 0; c < 5; ++c) T->SetValue(c, r, Row[c]);
    }
  }
  ASSERT_EQ(Tanks[0]->GetDisplayName(), "FO 1");
  TReportLines Lines;
  ASSERT_TRUE(K.CompareLines(true, Lines));
  const std::string Html = JoinedLines(Lines);
  const std::vector<std::string> Cells = PercentCells(Html);
  ASSERT_EQ(Cells.size(), 2u * 4u);  // levels 1 and 2.5 only, four columns
  for (const std::string& C : Cells) EXPECT_EQ(C, "0.00%");
  EXPECT_NE(Html.find(">FO 1<"), std::string::npos);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "Cannot find table for tank WB 2\nClosest name is :WX 22");
  EXPECT_EQ(Dialogs.Messages()[0].Kind, mtError);

  K.CompareReport(false);
  ASSERT_TRUE(M->Edit->LastReport);
  ExpectSoundHtml(M->Edit->LastReport->Document.Text());
}

TEST(TableCompare, ImperialTablesCompareInLongTonsAndAHeelWithoutAPointShowsNone) {
  // A barge of 300 x 60 x 30 ft: a cubic foot of fresh water weighs
  // 28.316846592 kg, a long ton is 1016.0469088 kg (the program's foot and
  // pound put its figures 10 ppm from these, well inside 0.005 %).
  const double L = 300.0, B = 60.0, H = 30.0, FW = 28.316846592 / 1016.0469088;
  auto M = OpenBoxBarge(L, B, H);
  M->ProjectSettings->SetDisableSurfaceCheck(true);
  M->ProjectSettings->UnitSystem = 1;
  TDialogRecorder Dialogs;
  TMavaTabulatedHydrostatics Tables(M.get());
  TMavaHydrostaticsTables& Hy = Tables.HydrostaticsTables;
  Hy.SetColumnTypes({PtDraughtMoulded, PtVolume, PtDisplFW, PtDisplacement});
  TMavaTabulatedData* HT = Hy.AddTable();
  HT->SetRowCount(2);
  for (int r = 0; r < 2; ++r) {
    const double T = 10.0 + 5.0 * r, V = L * B * T;
    const double Row[] = {T, V, FW * V, CmpRho * FW * V};
    for (int c = 0; c < 4; ++c) HT->SetValue(c, r, Row[c]);
  }
  TReportLines HyLines;
  ASSERT_TRUE(Hy.CompareLines(true, HyLines));
  const std::vector<std::string> HyCells = PercentCells(JoinedLines(HyLines));
  ASSERT_EQ(HyCells.size(), 6u);
  for (const std::string& C : HyCells) EXPECT_EQ(C, "0.00%");

  // Cross curves keyed by volume in cubic feet: the displacement is the
  // volume's weight in long tons. The levers are wall-sided while the deck
  // edge is dry and the bilge wet; at 17 ft the deck edge goes under at
  // atan(13 / 30) = 23.4 degrees, so the heel of 25 has no point there: its
  // cells say so instead of comparing a lever of another heel, or 0.
  TMavaCrosscurvesTables& X = Tables.CrosscurvesTables;
  X.InputData.Heels.SetValues({0, 5, 10, 20, 25});
  X.SetColumnTypes({PtVolume, PtKNSinPhi, PtKNSinPhi, PtKNSinPhi, PtKNSinPhi});
  TMavaTabulatedData* XT = X.AddTable();
  XT->SetRowCount(3);
  const double Heel[] = {5, 10, 20, 25};
  for (int r = 0; r < 2; ++r) {
    const double T = 15.0 + 2.0 * r, BM = B * B / (12 * T);
    XT->SetValue(0, r, L * B * T);
    for (int m = 1; m <= 4; ++m) {
      const double Phi = Heel[m - 1] * CmpDeg, tn = std::tan(Phi);
      XT->SetValue(m, r, std::sin(Phi) * (T / 2 + BM + BM * tn * tn / 2));
    }
  }
  // More than the barge can carry: no floating position, no levers.
  XT->SetValue(0, 2, 1.1 * L * B * H);
  for (int m = 1; m <= 4; ++m) XT->SetValue(m, 2, 1.0);
  TReportLines XLines;
  ASSERT_TRUE(X.CompareLines(true, XLines));
  const std::string Html = JoinedLines(XLines);
  const std::vector<std::string> Cells = PercentCells(Html);
  ASSERT_EQ(Cells.size(), 7u) << Html;
  for (const std::string& C : Cells) EXPECT_EQ(C, "0.00%");
  const std::regex NoValue(">-<");
  EXPECT_EQ(std::distance(std::sregex_iterator(Html.begin(), Html.end(), NoValue), std::sregex_iterator()), 2 + 8);
  EXPECT_EQ(Dialogs.Count(), 0u);
}

TEST(TableCompare, DraftsAreShownAsGivenOverABasePlaneBelowTheModelsZero) {
  // The barge's keel and base plane at z = -2: a draft of 4 in the table
  // is the waterplane at z = 2, and the key cell shows the draft, 4, as the
  // hydrostatics table shows that waterplane (not 6, its height over the
  // base counted twice).
  auto M = OpenBoxBarge(CmpL, CmpB, CmpH, -2.0);
  M->ProjectSettings->SetDisableSurfaceCheck(true);
  M->ProjectSettings->BasePlaneHeight = -2.0;
  TDialogRecorder Dialogs;
  TMavaTabulatedHydrostatics Tables(M.get());
  TMavaHydrostaticsTables& H = Tables.HydrostaticsTables;
  H.SetColumnTypes({PtDraughtMoulded, PtVolume});
  TMavaTabulatedData* HT = H.AddTable();
  HT->SetRowCount(1);
  HT->SetValue(0, 0, 4.0);
  HT->SetValue(1, 0, CmpL * CmpB * 4.0);
  TMavaCrosscurvesTables& X = Tables.CrosscurvesTables;
  X.InputData.Heels.SetValues({0, 10});
  X.SetColumnTypes({PtDraughtMoulded, PtKNSinPhi});
  TMavaTabulatedData* XT = X.AddTable();
  XT->SetRowCount(1);
  const double BM = CmpB * CmpB / (12 * 4.0), Phi = 10 * CmpDeg;
  XT->SetValue(0, 0, 4.0);
  XT->SetValue(1, 0, std::sin(Phi) * (2.0 + BM + BM * std::tan(Phi) * std::tan(Phi) / 2));
  for (TMavaTableSet* Set : std::initializer_list<TMavaTableSet*>{&H, &X}) {
    TReportLines Lines;
    ASSERT_TRUE(Set == &H ? H.CompareLines(true, Lines) : X.CompareLines(true, Lines));
    const std::string Html = JoinedLines(Lines);
    EXPECT_NE(Html.find("<b>" + M->ProjectUnits->Dimensions()->FormatValue(4.0) + "</b>"), std::string::npos) << Html;
    const std::vector<std::string> Cells = PercentCells(Html);
    ASSERT_EQ(Cells.size(), 1u);
    EXPECT_EQ(Cells[0], "0.00%");
  }
}

TEST(TableCompare, TrimsAreShownAsTheProjectShowsTrims) {
  // A table at trim 1 is bow down, as the calculation takes it (the box's
  // LCB forward of amidships); a project that shows trims by the stern
  // shows it as -1, in the comparison and in the table's own report alike.
  auto M = CompareBarge();
  M->ProjectSettings->TrimConvention = 1;
  TDialogRecorder Dialogs;
  TMavaTabulatedHydrostatics Tables(M.get());
  TMavaHydrostaticsTables& H = Tables.HydrostaticsTables;
  H.SetColumnTypes({PtDraughtMoulded, PtLCB});
  TMavaTabulatedData* T = H.AddTable();
  T->Trim = 1.0;
  T->SetRowCount(1);
  const double D = 4.0, Ta = D - 0.5, Tf = D + 0.5;
  T->SetValue(0, 0, D);
  T->SetValue(1, 0, CmpL * (Ta + 2 * Tf) / (3 * (Ta + Tf)));
  const std::string Shown = "Trim : " + M->ProjectUnits->Dimensions()->FormatValue(-1.0) + "<";
  TReportLines Lines;
  ASSERT_TRUE(H.CompareLines(true, Lines));
  const std::string Html = JoinedLines(Lines);
  EXPECT_NE(Html.find(Shown), std::string::npos) << Html;
  EXPECT_EQ(PercentCells(Html), std::vector<std::string>{"0.00%"});
  TReportLines Report;
  T->Report(Report);
  EXPECT_NE(JoinedLines(Report).find(Shown), std::string::npos) << JoinedLines(Report);
}

}  // namespace
