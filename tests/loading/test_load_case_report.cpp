// The report of a loading condition on a calculated box barge: the chapters
// of the preferences' list in their order, the particulars in two halves
// with the draught marks read at the floating draft, the summary and the
// weights table in both coordinate orders and in metric and imperial units
// against the hand sums, group totals only where a group has more than one
// counted row, the free-surface footnotes, "N.A." for a sunk row and the GZ
// colours at the threshold; escaped user text; every page read back by
// html5lib (strict) and tidy with every table row as wide as its table.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <memory>
#include <string>

#include "loading/MavaLoadCaseList.h"
#include "loading/MavaWeightItem.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "support/LoadCaseFixtures.h"
#include "support/CornerCompartment.h"
#include "support/ModelFixtures.h"
#include "support/ReportTables.h"
#include "tanks/MavaTankListModule.h"
#include "support/OffscreenGuiApplication.h"

namespace {

[[maybe_unused]] const bool RpGuiRegistered = UseOffscreenGuiApplication();

constexpr double RpL = 100.0, RpB = 20.0, RpH = 10.0, RpRho = 1.025;
constexpr double RpHull = 3000.0, RpCargo = 6000.0, RpTank = 120.0;  // a 10 x 6 x 4 tank half full of fresh water
constexpr double RpFoot = 0.304801;

// A box barge with a lightship of one weight-list entry, one point load in
// a group whose name holds markup, and (WithTanks) six half-full tanks on the
// centre line in a group of their own, one for each free-surface mode 0..5.
struct TRpBarge {
  std::unique_ptr<TTavren> M = OpenBoxBarge(RpL, RpB, RpH);
  TMavaLoadCaseList* List = LoadCaseListOf(M.get());
  TMavaLoadCase* C = List->AddLoadCase();
  TMavaWeightGroup *Hull = nullptr, *Deck = nullptr, *Tanks = nullptr;
  bool WithTanks;

  TMavaWeightGroup* Group(const char* Name, bool Lightship) { return AddWeightGroup(*M, Name, Lightship); }
  explicit TRpBarge(bool ATanks) : WithTanks(ATanks) {
    M->ProjectSettings->SetWaterDensity(RpRho);
    M->ProjectSettings->SetDraft(5.0);
    Hull = Group("Hull", true);
    Deck = Group("Deck <script>alert(1)</script> & co", false);
    TMavaWeightItem* E = List->AddWeightItem();
    E->Weight = RpHull;
    E->CentreOfGravity = {RpL / 2, 0.0, 5.0};
    E->SetWeightGroup(Hull);
    C->AddItem()->SetLightshipFilter(List->LightshipFilter(0));
    TMavaLoadCaseItem* Load = C->AddItemInGroup(Deck);
    Load->Name = "Box <b>&";
    Load->Weight = RpCargo;
    Load->CentreOfGravity = {RpL / 2, 0.0, 6.0};
    if (WithTanks) {
      Tanks = Group("Tanks", false);
      for (int m = 0; m < 6; ++m) {
        TMavaTank* T = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
        T->SetWeightGroup(Tanks);
        auto Body = TTavrenBase::Create<TCornerCompartment>(M.get());
        const double x = 20.0 + 10.0 * m;
        Body->Corners = {{x, -3.0, 1.0}, {x + 10.0, 3.0, 5.0}};
        Body->Permeability = 1.0;
        Body->Side = MavaTanks::SideCentre;
        T->AddCompartment(std::move(Body));
        TMavaLoadCaseItem* I = C->AddItem();
        I->SetLinkedObject(T);
        I->SetDensity(1.0);
        I->SetWeight(RpTank);
        I->SetFreeSurfaceMode(static_cast<std::uint8_t>(m));
      }
    }
    for (const char* Mark : {"Aft <1>", "Mid", "Fwd"}) {
      TMavaDraughtMark* D = M->ProjectSettings->AddDraughtMark();
      D->Name = Mark;
      D->X = Mark[0] == 'A' ? 10.0 : Mark[0] == 'M' ? 50.0 : 90.0;
      D->KeelPlateThickness = 0.0;
      D->Use = Mark[0] != 'M';
    }
    C->SetName("Departure <script>x</script> & more");
    C->Description = "Line one & <i>\r\nLine two";
    List->Options.HeelAngles.UseRange = false;
    List->Options.HeelAngles.SetValues({0, 10, 20});
  }
  double Weight() const { return RpHull + RpCargo + (WithTanks ? 6 * RpTank : 0.0); }
  double Draft() const { return Weight() / (RpRho * RpL * RpB); }
  // Tanks half full of a 4 m high body from 1 m: their centre at 2 m.
  double KG() const { return (RpHull * 5.0 + RpCargo * 6.0 + (WithTanks ? 6 * RpTank * 2.0 : 0.0)) / Weight(); }
  std::string Report() {
    TReportLines Lines;
    TReportPictures Pictures;
    C->WriteReport(Lines, &Pictures, 2);
    return Lines.Text();
  }
};

bool RpHas(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

}  // namespace

TEST(LoadCaseReport, ChaptersTablesAndFootnotesInBothOrdersAndUnitSystems) {
  struct TCase {
    bool Tanks;
    TMavaCoordinateOrder Order;
    bool Imperial;
  } Cases[] = {{false, CoXYZ, false}, {true, CoXYZ, false}, {true, CoZXY, false}, {true, CoXYZ, true},
               {false, CoZXY, true}};
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << "tanks " << c.Tanks << " order " << int(c.Order) << " imperial " << c.Imperial);
    TRpBarge F(c.Tanks);
    F.M->Preferences->CoordinateOrder = c.Order;
    ASSERT_TRUE(F.C->Calculate());
    ASSERT_EQ(F.C->Solution.ResultCount(), 3);
    if (c.Imperial) F.M->ProjectUnits->SetUnitSystem(2);
    // Lengths as the page shows them, and weights (long tons imperial).
    const double Len = c.Imperial ? 1.0 / RpFoot : 1.0;
    const double Ton = c.Imperial ? 1.0 / 1.0160469 : 1.0;
    // The sunk row and the GZ colour threshold on the report's side.
    F.C->Solution.Results[1].GZ = -0.0005;
    F.C->Solution.Results[2].GZ = -0.002;
    F.C->Solution.Results[2].Draft = 1000.0;
    const std::string R = F.Report();

    // Escaped user text, line breaks as <br>.
    EXPECT_TRUE(RpHas(R, "Departure &lt;script&gt;x&lt;/script&gt; &amp; more"));
    EXPECT_TRUE(RpHas(R, "Line one &amp; &lt;i&gt;<br>Line two"));
    EXPECT_TRUE(RpHas(R, "Deck &lt;script&gt;alert(1)&lt;/script&gt; &amp; co"));
    EXPECT_TRUE(RpHas(R, "Box &lt;b&gt;&amp;"));
    EXPECT_FALSE(RpHas(R, "<script"));
    EXPECT_FALSE(RpHas(R, "<i>"));

    // The default chapters in their order.
    const std::size_t Hyd = R.find(">Hydrostatic particulars<"), Sum = R.find(">Summary<"),
                      Tanks = R.find(">Description<", Sum + 1), GZ = R.find(">Righting levers<");
    ASSERT_NE(Hyd, std::string::npos);
    ASSERT_NE(Sum, std::string::npos);
    ASSERT_NE(GZ, std::string::npos);
    EXPECT_LT(Hyd, Sum);
    EXPECT_LT(Sum, Tanks);
    EXPECT_LT(Tanks, GZ);

    // Particulars: 19 quantities (no radii, no roll period) in two halves of
    // ten rows, the last one's right half empty; the two marks in use read
    // the floating draft.
    const auto P = ReportTable(R, "Hydrostatic particulars");
    ASSERT_EQ(P.size(), 1u + 10u + 1u + 1u);
    for (std::size_t i = 1; i < P.size(); ++i)
      if (i != 11) EXPECT_EQ(P[i].size(), 7u) << i;
    EXPECT_EQ(P[1][0], "List");
    EXPECT_EQ(P[10][4], "");
    EXPECT_EQ(P[10][5], "");
    EXPECT_EQ(P[11][0], "Draft at draft marks");
    EXPECT_EQ(P[12][0], "Aft &lt;1&gt;");
    EXPECT_EQ(P[12][4], "Fwd");
    EXPECT_NEAR(ReportCellNumber(P[12][1]), F.Draft() * Len, 0.002 * Len);
    EXPECT_NEAR(ReportCellNumber(P[12][5]), F.Draft() * Len, 0.002 * Len);
    EXPECT_FALSE(RpHas(R, ">Mid<"));
    EXPECT_FALSE(RpHas(R, ">Roll period<"));
    EXPECT_FALSE(RpHas(R, ">Ixx<"));

    // Summary: the deck group alone (tanks as their own group), the foot
    // rows; the vertical centre where the coordinate order puts it.
    const int Z = c.Order == CoXYZ ? 4 : 2;
    const auto S = ReportTable(R, "Summary");
    ASSERT_FALSE(S.empty());
    EXPECT_EQ(S[1][Z], "VCG");
    EXPECT_EQ(S[2][Z], c.Imperial ? "ft" : "m");
    const TReportTableRow Displacement = ReportRow(S, "Displacement");
    ASSERT_EQ(Displacement.size(), 6u);
    EXPECT_NEAR(ReportCellNumber(Displacement[1]), F.Weight() * Ton, 0.01 * Ton + 1e-3 * F.Weight());
    EXPECT_NEAR(ReportCellNumber(Displacement[Z]), F.KG() * Len, 0.001 * Len + 1e-3);
    EXPECT_NEAR(ReportCellNumber(ReportRow(S, "Lightship")[1]), RpHull * Ton, 0.01);
    EXPECT_EQ(S.size(), 3u + 1u + (c.Tanks ? 1u : 0u) + 3u);

    // Weights table: the single point load gets no totals row, the six tanks do.
    const auto W = ReportTable(R, "Description");
    ASSERT_FALSE(W.empty());
    EXPECT_EQ(ReportRow(W, "Box &lt;b&gt;&amp;").size(), 8u);
    EXPECT_TRUE(ReportRow(W, "Totals for Deck &lt;script&gt;alert(1)&lt;/script&gt; &amp; co").empty());
    EXPECT_EQ(ReportRow(W, "Totals for Tanks").empty(), !c.Tanks);
    EXPECT_NEAR(ReportCellNumber(ReportRow(W, "Displacement")[3]), F.Weight() * Ton, 0.01 * Ton + 1e-3 * F.Weight());
    EXPECT_NEAR(ReportCellNumber(ReportRow(W, "Displacement")[Z + 2]), F.KG() * Len, 0.001 * Len + 1e-3);
    if (c.Tanks) {
      // Half full, and modes 1 to 5 marked; each liquid mode has its footnote, in order.
      std::size_t Marked = 0;
      for (std::size_t at = R.find("<u>"); at != std::string::npos; at = R.find("<u>", at + 1)) ++Marked;
      EXPECT_EQ(Marked, 5u);
      std::size_t Last = R.find("<font size=\"-3\">");
      ASSERT_NE(Last, std::string::npos);
      for (int m = 1; m <= 5; ++m) {
        const std::size_t At = R.find(std::to_string(m) + " = ", Last);
        ASSERT_NE(At, std::string::npos) << m;
        Last = At;
      }
      const auto Totals = ReportRow(W, "Totals for Tanks");
      EXPECT_NEAR(ReportCellNumber(Totals[3]), 6 * RpTank * Ton, 0.01);
      EXPECT_NEAR(ReportCellNumber(Totals[Z + 2]), 2.0 * Len, 0.002 * Len);
    } else {
      EXPECT_FALSE(RpHas(R, "<font size=\"-3\">"));
    }

    // Righting levers: N.A. for draft and trim of the sunk row only; green
    // at -0.0005, red at -0.002.
    const auto G = ReportTable(R, "Righting levers");
    ASSERT_EQ(G.size(), 6u);
    for (std::size_t i = 1; i < G.size(); ++i) EXPECT_EQ(G[i].size(), 10u) << i;
    EXPECT_NE(G[4][1], "N.A.");
    EXPECT_EQ(G[5][1], "N.A.");
    EXPECT_EQ(G[5][2], "N.A.");
    EXPECT_NE(G[5][3], "N.A.");
    const std::size_t Rows = R.find(">Righting levers<");
    const std::string Levers = R.substr(Rows);
    const std::size_t Green = Levers.rfind("#008000"), Red = Levers.find("#FF0000");
    ASSERT_NE(Green, std::string::npos);
    ASSERT_NE(Red, std::string::npos);
    EXPECT_LT(Green, Red);
    EXPECT_EQ(Levers.find("#FF0000", Red + 1), std::string::npos);
    CheckReportPage(R);
  }
}

// The chapter list and the quick-solution set decide what is written.
TEST(LoadCaseReport, ChapterListAndQuickSetChooseTheContent) {
  TRpBarge F(false);
  ASSERT_TRUE(F.C->Calculate());
  TMavaPreferences& P = *F.M->Preferences;
  // Particulars off: none even with every quantity chosen.
  P.QuickSolutionQuantities = AllLoadicatorQuantities;
  P.LoadCaseReportChapters[2].Enabled = false;
  EXPECT_FALSE(RpHas(F.Report(), ">Hydrostatic particulars<"));
  // Righting levers moved before the summary; the tanks chapter off.
  P.LoadCaseReportChapters = DefaultLoadCaseReportChapters();
  std::swap(P.LoadCaseReportChapters[3], P.LoadCaseReportChapters[5]);
  P.LoadCaseReportChapters[4].Enabled = false;
  std::string R = F.Report();
  EXPECT_LT(R.find(">Righting levers<"), R.find(">Summary<"));
  EXPECT_FALSE(RpHas(R, ">Filling<"));
  // "Roll period" can be chosen; radii only while the project calculates them.
  EXPECT_TRUE(RpHas(R, ">Roll period<"));
  EXPECT_FALSE(RpHas(R, ">Ixx<"));
  F.M->ProjectSettings->RadiusOfGyration = true;
  R = F.Report();
  for (const char* q : {">Ixx<", ">Iyy<", ">Izz<"}) EXPECT_TRUE(RpHas(R, q)) << q;
  // Only "List": one row, its right half empty (the marks follow).
  P.QuickSolutionQuantities = 1;
  const auto T = ReportTable(F.Report(), "Hydrostatic particulars");
  ASSERT_GE(T.size(), 2u);
  EXPECT_EQ(T[1][0], "List");
  for (int k = 3; k < 7; ++k) EXPECT_EQ(T[1][static_cast<std::size_t>(k)], "");
  EXPECT_EQ(T[2][0], "Draft at draft marks");
}

// The project's section, the wave's, the calculation settings, then the
// tanks lost to buoyancy.
TEST(LoadCaseReport, CalculationSettingsCarryTheWaveAndTheDisplacementLosses) {
  TRpBarge F(true);
  F.M->Preferences->IncludeCalculationSettings = true;
  F.M->Preferences->LoadCaseIncludeProjectSettings = true;
  TMavaTank* Lost = TankListOf(F.M.get())->Tank(0);
  Lost->Name = "Void <1>";
  Lost->NonBuoyant = true;
  TMavaWaveSettings& Wave = F.C->Settings.Wave;
  Wave.Active = true;
  Wave.WaveLength = RpL;
  Wave.WaveHeight = 1.0;
  Wave.CrestPosition = RpL / 2;
  ASSERT_TRUE(F.C->Calculate());
  const std::string R = F.Report();
  const std::size_t W = R.find(">Wave settings<"), S = R.find(">Calculation settings<"),
                    D = R.find(">Displacement losses<");
  ASSERT_NE(W, std::string::npos);
  ASSERT_NE(S, std::string::npos);
  ASSERT_NE(D, std::string::npos);
  EXPECT_LT(W, S);
  EXPECT_LT(S, D);
  EXPECT_TRUE(RpHas(R.substr(D), "Void &lt;1&gt;"));
  // The project's section, when asked for, opens the report.
  EXPECT_LT(R.find("Title=\"Project dimensions\""), W);
  F.M->Preferences->IncludeCalculationSettings = false;
  F.M->Preferences->LoadCaseIncludeProjectSettings = false;
  const std::string Bare = F.Report();
  EXPECT_FALSE(RpHas(Bare, ">Wave settings<"));
  EXPECT_FALSE(RpHas(Bare, ">Displacement losses<"));
  EXPECT_FALSE(RpHas(Bare, "Title=\"Project dimensions\""));
}

// The trim keeps its sign whatever the transverse convention; the list
// takes the convention.
TEST(LoadCaseReport, TrimIsASignedLengthInEitherTransverseConvention) {
  TRpBarge F(false);
  ASSERT_TRUE(F.C->Calculate());
  F.C->Solution.Trim = 0.25;
  F.M->Preferences->QuickSolutionQuantities = (1u << 4);
  std::string Trim[2];
  for (int Side = 0; Side < 2; ++Side) {
    F.M->ProjectSettings->TransverseReference = static_cast<TMavaProjectTrvRefPoint>(Side);
    Trim[Side] = ReportRow(ReportTable(F.Report(), "Hydrostatic particulars"), "Trim").at(1);
  }
  EXPECT_NEAR(ReportCellNumber(Trim[0]), 0.25, 1e-9);
  EXPECT_EQ(Trim[0], Trim[1]);
}

// Without a floating position the report says so in one line, after the
// heading, and writes no table.
TEST(LoadCaseReport, NoFloatingPositionIsSaidNotLeftOut) {
  TRpBarge F(false);
  for (int State = 0; State < 2; ++State) {
    if (State == 1) {
      ASSERT_TRUE(F.C->Calculate());
      F.C->Solution.NoEquilibrium = true;
    }
    const std::string R = F.Report();
    EXPECT_TRUE(RpHas(R, "Departure &lt;script&gt;"));
    EXPECT_TRUE(RpHas(R, "No floating position was found for this loading condition.")) << State;
    EXPECT_FALSE(RpHas(R, "<table"));
    CheckReportPage(R);
  }
}

// The quick-solution quantities of a calculated box barge against the
// wall-sided closed forms, in the project's units; the radii only while
// the project calculates them, nothing out of range.
TEST(LoadCaseReport, QuickSolutionValuesOfTheBoxBarge) {
  TRpBarge F(false);
  ASSERT_TRUE(F.C->Calculate());
  const double T = F.Draft(), KB = T / 2, BM = RpB * RpB / (12 * T);
  struct TCase {
    int Ordinal;
    double Expected, Tolerance;
  } Cases[] = {{2, T, 0.002},  {7, KB + BM, 0.002}, {8, F.KG(), 0.001}, {10, F.KG(), 0.001},
               {13, KB + BM - F.KG(), 0.003}, {14, KB + BM - F.KG(), 0.003}, {20, RpL, 0.001}, {21, RpB, 0.001},
               {9, 0.0, 0.001}};
  const T3DCoordinate Radii = F.C->RadiiOfGyration();
  for (const TCase& c : Cases) {
    std::string Value, Unit;
    ASSERT_TRUE(F.C->QuickSolutionValue(c.Ordinal, Radii, Value, Unit)) << c.Ordinal;
    EXPECT_NEAR(ReportCellNumber(Value), c.Expected, c.Tolerance) << LoadicatorQuantityName(c.Ordinal) << " " << Value;
    EXPECT_EQ(Unit, "m") << c.Ordinal;
  }
  std::string Value, Unit;
  EXPECT_TRUE(F.C->QuickSolutionValue(22, Radii, Value, Unit));
  EXPECT_EQ(Unit, "%");
  EXPECT_TRUE(F.C->QuickSolutionValue(11, Radii, Value, Unit));
  EXPECT_FALSE(F.C->QuickSolutionValue(17, Radii, Value, Unit));
  EXPECT_FALSE(F.C->QuickSolutionValue(23, Radii, Value, Unit));
  EXPECT_FALSE(F.C->QuickSolutionValue(-1, Radii, Value, Unit));
  F.M->ProjectSettings->RadiusOfGyration = true;
  ASSERT_TRUE(F.C->QuickSolutionValue(17, Radii, Value, Unit));
  EXPECT_NEAR(ReportCellNumber(Value), Radii.X, 0.001);
  EXPECT_EQ(LoadicatorQuantityName(11), "Roll period");
  EXPECT_EQ(DefaultLoadicatorQuantities & (1u << 11), 0u);
}
