// A loading condition's report under the users' locales: every number in
// its tables and in the free-surface footnote below the weights table uses
// the user's decimal separator, never a mix of "," and ".", and every page
// still reads back with each table row as wide as its table; saved as PDF,
// poppler finds the numbers right-aligned in their columns.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "loading/MavaLoadCaseList.h"
#include "loading/MavaWeightItem.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportWriter.h"
#include "support/CornerCompartment.h"
#include "support/LoadCaseFixtures.h"
#include "support/ModelFixtures.h"
#include "support/OffscreenGuiApplication.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/ReportTables.h"
#include "support/UserLocale.h"
#include "tanks/MavaTankListModule.h"

namespace {

[[maybe_unused]] const bool LocaleReportGuiRegistered = UseOffscreenGuiApplication();

class LocaleReportNumbers : public testing::TestWithParam<TUserLocaleCase> {};

// The separators between digits in Text ("1,5" gives ',', "2.25" '.').
std::string DecimalMarks(const std::string& Text) {
  std::string marks;
  static const std::regex Number("[0-9]([.,])[0-9]");
  for (auto it = std::sregex_iterator(Text.begin(), Text.end(), Number); it != std::sregex_iterator(); ++it)
    marks += (*it)[1].str();
  return marks;
}

}  // namespace

TEST_P(LocaleReportNumbers, TablesAndFootnotesUseTheUsersSeparatorOnly) {
  const TUserLocaleCase& L = GetParam();
  TUserLocale locale(L.Name);
  // A 100 x 20 x 10 m box barge: the light ship, a point load and a tank
  // half full whose free surface counts up to the threshold (footnote 1).
  std::unique_ptr<TTavren> M = OpenBoxBarge(100, 20, 10);
  M->ProjectSettings->SetWaterDensity(1.025);
  M->ProjectSettings->SetDraft(5.0);
  TMavaLoadCaseList* List = LoadCaseListOf(M.get());
  TMavaLoadCase* C = List->AddLoadCase();
  TMavaWeightItem* E = List->AddWeightItem();
  E->Weight = 3000.25;
  E->CentreOfGravity = {50.5, 0.0, 5.25};
  E->SetWeightGroup(AddWeightGroup(*M, "Hull", true));
  C->AddItem()->SetLightshipFilter(List->LightshipFilter(0));
  TMavaLoadCaseItem* Load = C->AddItemInGroup(AddWeightGroup(*M, "Deck", false));
  Load->Name = "Cargo";
  Load->Weight = 6000.5;
  Load->CentreOfGravity = {48.75, 0.0, 6.5};
  TMavaTank* T = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
  T->SetWeightGroup(AddWeightGroup(*M, "Tanks", false));
  auto Body = TTavrenBase::Create<TCornerCompartment>(M.get());
  Body->Corners = {{20.0, -3.0, 1.0}, {30.0, 3.0, 5.0}};
  Body->Permeability = 1.0;
  Body->Side = MavaTanks::SideCentre;
  T->AddCompartment(std::move(Body));
  TMavaLoadCaseItem* I = C->AddItem();
  I->SetLinkedObject(T);
  I->SetDensity(1.0);
  I->SetWeight(120.0);
  I->SetFreeSurfaceMode(1);
  ASSERT_TRUE(C->Calculate());

  TReportLines Lines;
  TReportPictures Pictures;
  C->WriteReport(Lines, &Pictures, 2);
  const std::string R = Lines.Text();
  const std::string want(1, L.Separator);
  int numbers = 0;
  for (const auto& Table : ReportTableCells(R))
    for (const TReportTableRow& Row : Table)
      for (const std::string& Cell : Row) {
        const std::string marks = DecimalMarks(Cell);
        numbers += static_cast<int>(marks.size());
        EXPECT_EQ(marks.find_first_not_of(L.Separator), std::string::npos) << Cell;
      }
  EXPECT_GT(numbers, 50);
  // The footnote of the weights table names the threshold, 98 %.
  const std::string note = "and filling &lt;98" + want + "0%";
  EXPECT_NE(R.find(note), std::string::npos) << note;
  CheckReportPage(R);

  // Saved as PDF and read back by poppler: the numbers carry the user's
  // separator and stand right-aligned in their columns, each number's right
  // edge shared by others of its column.
  ORLAVO_REQUIRE_TOOL(pdftotext, "pdftotext", "poppler-utils");
  TDialogRecorder dialogs;
  auto V = TMavaHTMLViewer::Create();
  V->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
  std::vector<std::string> Text(Lines.begin(), Lines.end());
  V->LoadReport("Loading condition", "", "", "", Text, &Pictures);
  ASSERT_TRUE(V->Render());
  QTemporaryDir Dir;
  const QString Pdf = Dir.filePath("report.pdf");
  ASSERT_TRUE(V->SaveAsPDF(0x0302, Pdf.toStdString(), false));
  const TToolRun Words = RunOutsideTool(pdftotext, {"-bbox", Pdf, "-"});
  ASSERT_TRUE(Words.Ok()) << Words.Report();
  const std::string Xml = Words.Out.toStdString();
  static const std::regex Word(R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">(-?[0-9]+[.,][0-9]+)</word>)re");
  std::vector<std::pair<double, double>> Edges;  // (right edge, line) of each number
  int WithOther = 0;
  for (auto It = std::sregex_iterator(Xml.begin(), Xml.end(), Word); It != std::sregex_iterator(); ++It) {
    const std::string Number = (*It)[3].str();
    if (Number.find(L.Separator) == std::string::npos) ++WithOther;
    Edges.push_back({std::stod((*It)[2].str()), std::stod((*It)[1].str())});
  }
  EXPECT_GT(Edges.size(), 40u);
  EXPECT_EQ(WithOther, 0);
  // A number whose right edge no other number on another line shares
  // stands out of its column.
  int Alone = 0;
  for (const auto& [X, Y] : Edges) {
    int Same = 0;
    for (const auto& [X2, Y2] : Edges) Same += std::fabs(X2 - X) < 0.5 && std::fabs(Y2 - Y) > 1.0;
    Alone += Same == 0;
  }
  EXPECT_LE(Alone, static_cast<int>(Edges.size()) / 10) << "of " << Edges.size();
  EXPECT_EQ(dialogs.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleReportNumbers, testing::ValuesIn(UserLocaleCases),
                         [](const testing::TestParamInfo<TUserLocaleCase>& P) { return std::string(P.param.Name); });
