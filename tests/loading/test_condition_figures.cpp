// The figures of a loading condition a naval architect checks by hand, on
// a box barge with box tanks: each tank's weight from its volume, density,
// filling and permeability, its free-surface moment rho l b^3 / 12 (none in
// an empty or a full tank, the tank's largest in the maximum modes), the
// group totals and the foot rows of the weights table as the sums of their
// rows and as the figures the calculation used, the free-surface correction
// and GM'; the same in a project kept in feet and long tons; the areas under
// GZ = a sin(phi) against a (1 - cos phi).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaLoadCaseSolution.h"
#include "loading/MavaWeightItem.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaTankListBase.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "support/LoadCaseFixtures.h"
#include "support/CornerCompartment.h"
#include "support/ModelFixtures.h"
#include "support/OffscreenGuiApplication.h"
#include "support/ReportTables.h"
#include "support/ScriptedCriteriaSet.h"
#include "tanks/MavaTankListModule.h"

namespace {

[[maybe_unused]] const bool CfGuiRegistered = UseOffscreenGuiApplication();

constexpr double CfL = 100.0, CfB = 20.0, CfH = 10.0, CfRho = 1.025;
// Every tank is 10 long, 6 wide and 4 high, its floor 1 above the base.
constexpr double CfTl = 10.0, CfTb = 6.0, CfTh = 4.0, CfFloor = 1.0;

struct TCfBarge {
  std::unique_ptr<TTavren> M = OpenBoxBarge(CfL, CfB, CfH);
  TMavaLoadCaseList* List = LoadCaseListOf(M.get());
  TMavaLoadCase* C = List->AddLoadCase();
  TMavaWeightGroup *Hull = nullptr, *Deck = nullptr, *Tanks = nullptr;

  TMavaWeightGroup* Group(const char* Name, bool Lightship) { return AddWeightGroup(*M, Name, Lightship); }
  TCfBarge() {
    M->ProjectSettings->SetWaterDensity(CfRho);
    M->ProjectSettings->SetDraft(5.0);
    Hull = Group("Hull", true);
    Deck = Group("Deck", false);
    Tanks = Group("Tanks", false);
    TMavaWeightItem* E = List->AddWeightItem();
    E->Weight = 3000.0;
    E->CentreOfGravity = {CfL / 2, 0.0, 5.0};
    E->SetWeightGroup(Hull);
    C->AddItem()->SetLightshipFilter(List->LightshipFilter(0));
    List->Options.HeelAngles.UseRange = false;
    List->Options.HeelAngles.SetValues({0, 5, 10});
  }
  TMavaLoadCaseItem* PointLoad(const char* Name, double W, T3DCoordinate G) {
    TMavaLoadCaseItem* I = C->AddItemInGroup(Deck);
    I->Name = Name;
    I->Weight = W;
    I->CentreOfGravity = G;
    return I;
  }
  // A box tank on the centre line from x to x + 10, filled with Weight of
  // the given density.
  TMavaLoadCaseItem* Tank(const char* Name, double x, double Density, double Weight, std::uint8_t Mode,
                          double Permeability = 1.0, double y = -CfTb / 2,
                          std::uint8_t Side = MavaTanks::SideCentre) {
    TMavaTank* T = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
    T->Name = Name;
    T->SetWeightGroup(Tanks);
    auto Body = TTavrenBase::Create<TCornerCompartment>(M.get());
    Body->Corners = {{x, y, CfFloor}, {x + CfTl, y + CfTb, CfFloor + CfTh}};
    Body->Permeability = Permeability;
    Body->Side = Side;
    T->AddCompartment(std::move(Body));
    TMavaLoadCaseItem* I = C->AddItem();
    I->SetLinkedObject(T);
    I->SetDensity(Density);
    I->SetWeight(Weight);
    I->SetFreeSurfaceMode(Mode);
    return I;
  }
  std::string Report() {
    TReportLines Lines;
    TReportPictures Pictures;
    C->WriteReport(Lines, &Pictures, 2);
    return Lines.Text();
  }
};

}  // namespace

// Tanks empty, half full, full, with a permeability and in the maximum mode;
// a deduction and an item of no weight among the point loads.
TEST(ConditionFigures, TankRowsGroupTotalsAndFootRowsAreTheHandSumsAndTheCalculatedOnes) {
  TCfBarge F;
  const double Box = CfTl * CfTb * CfTh;                      // 240 m3
  const double Inertia = CfTl * CfTb * CfTb * CfTb / 12.0;    // 180 m4
  const double Fuel = 0.85, Water = 1.0;
  F.PointLoad("Cargo", 6000.0, {CfL / 2, 0.0, 6.0});
  F.PointLoad("Removed crane", -50.0, {20.0, 0.0, 12.0});
  F.PointLoad("Nothing", 0.0, {80.0, 0.0, 9.0});
  F.Tank("Half", 10.0, Fuel, Fuel * Box / 2, 0);
  F.Tank("Empty", 20.0, Fuel, 0.0, 0);
  F.Tank("Full", 30.0, Water, Water * Box, 0);
  F.Tank("Porous", 40.0, Water, Water * 0.9 * Box / 2, 0, 0.9);
  F.Tank("Empty max", 50.0, Fuel, 0.0, 2);
  // Two wing tanks, the moment about each surface's own axis, not the
  // ship's centre line.
  F.Tank("Wing port", 60.0, Water, Water * Box / 2, 0, 1.0, 3.0, MavaTanks::SidePort);
  F.Tank("Wing starboard", 60.0, Water, Water * Box / 2, 0, 1.0, 3.0, MavaTanks::SideStarboard);
  ASSERT_TRUE(F.C->Calculate());
  const TMavaLoadCaseSolution& S = F.C->Solution;

  struct TTankCase {
    const char* Name;
    double Weight, Filling, KG, FSM;
  } Tanks[] = {
      {"Half", Fuel * Box / 2, 50.0, CfFloor + CfTh / 4, Fuel * Inertia},
      {"Empty", 0.0, 0.0, CfFloor + CfTh / 2, 0.0},
      {"Full", Water * Box, 100.0, CfFloor + CfTh / 2, 0.0},
      // The permeability takes its share of the volume and, as the tank
      // list is set, of the free surface.
      {"Porous", Water * 0.9 * Box / 2, 50.0, CfFloor + CfTh / 4, 0.9 * Water * Inertia},
      {"Empty max", 0.0, 0.0, CfFloor + CfTh / 2, Fuel * Inertia},
      {"Wing port", Water * Box / 2, 50.0, CfFloor + CfTh / 4, Water * Inertia},
      {"Wing starboard", Water * Box / 2, 50.0, CfFloor + CfTh / 4, Water * Inertia},
  };
  const std::string R = F.Report();
  const auto W = ReportTable(R, "Description");
  ASSERT_FALSE(W.empty());
  double TankWeight = 0.0, TankMoment = 0.0, FSM = 0.0;
  for (const TTankCase& t : Tanks) {
    SCOPED_TRACE(t.Name);
    const TReportTableRow Row = ReportRow(W, t.Name);
    ASSERT_EQ(Row.size(), 8u);
    EXPECT_NEAR(ReportCellNumber(Row[2]), t.Filling, 0.05);
    EXPECT_NEAR(ReportCellNumber(Row[3]), t.Weight, 0.01);
    EXPECT_NEAR(ReportCellNumber(Row[6]), t.KG, 0.002);
    EXPECT_NEAR(ReportCellNumber(Row[7]), t.FSM, 0.002 * Inertia + 0.001);
    TankWeight += t.Weight;
    TankMoment += t.Weight * t.KG;
    FSM += t.FSM;
  }
  const TReportTableRow Totals = ReportRow(W, "Totals for Tanks");
  ASSERT_EQ(Totals.size(), 8u);
  EXPECT_NEAR(ReportCellNumber(Totals[3]), TankWeight, 0.01);
  EXPECT_NEAR(ReportCellNumber(Totals[6]), TankMoment / TankWeight, 0.002);
  EXPECT_NEAR(ReportCellNumber(Totals[7]), FSM, 0.005 * FSM);
  // The deduction and the item of no weight have rows of their own.
  EXPECT_NEAR(ReportCellNumber(ReportRow(W, "Removed crane")[3]), -50.0, 1e-9);
  EXPECT_NEAR(ReportCellNumber(ReportRow(W, "Nothing")[3]), 0.0, 1e-9);
  const TReportTableRow DeckTotals = ReportRow(W, "Totals for Deck");
  ASSERT_EQ(DeckTotals.size(), 8u);
  EXPECT_NEAR(ReportCellNumber(DeckTotals[3]), 5950.0, 0.01);
  EXPECT_NEAR(ReportCellNumber(DeckTotals[6]), (6000.0 * 6.0 - 50.0 * 12.0) / 5950.0, 0.001);

  // The foot rows: lightship and deadweight make the displacement, the FSM
  // is the tanks', the one the calculation corrected GM with.
  const double Displacement = 3000.0 + 5950.0 + TankWeight;
  const double KG = (3000.0 * 5.0 + 6000.0 * 6.0 - 50.0 * 12.0 + TankMoment) / Displacement;
  const TReportTableRow Dw = ReportRow(W, "Deadweight"), Disp = ReportRow(W, "Displacement");
  ASSERT_EQ(Disp.size(), 8u);
  EXPECT_NEAR(ReportCellNumber(Dw[3]), 5950.0 + TankWeight, 0.01);
  EXPECT_NEAR(ReportCellNumber(Disp[3]), Displacement, 0.01);
  EXPECT_NEAR(ReportCellNumber(Disp[6]), KG, 0.001);
  EXPECT_NEAR(ReportCellNumber(Disp[7]), FSM, 0.005 * FSM);
  EXPECT_NEAR(ReportCellNumber(Dw[7]), FSM, 0.005 * FSM);
  EXPECT_NEAR(S.FreeSurfaceCorrection * S.Displacement, FSM, 0.005 * FSM);

  // The summary says the same.
  const auto Summary = ReportTable(R, "Summary");
  EXPECT_NEAR(ReportCellNumber(ReportRow(Summary, "Tanks")[5]), FSM, 0.005 * FSM);
  EXPECT_NEAR(ReportCellNumber(ReportRow(Summary, "Displacement")[1]), Displacement, 0.01);

  // Wall-sided box: KM = T/2 + B^2 / (12 T); GM' = KM - KG - FSM / W.
  const double T = Displacement / (CfRho * CfL * CfB);
  const double KM = T / 2 + CfB * CfB / (12 * T);
  EXPECT_NEAR(S.Displacement, Displacement, 1e-3 * Displacement);
  EXPECT_NEAR(S.KM, KM, 0.005);
  EXPECT_NEAR(S.GMSolid, KM - KG, 0.005);
  EXPECT_NEAR(S.GMLiquid, KM - KG - FSM / Displacement, 0.005);

  // Each printed row closes (KN sin - VCG sin - GG' sin - TCG cos = GZ, to
  // the printed digits) and is the wall-sided box's lever with its
  // wall-sided tanks' liquids shifted: sin(phi) (GM + BM tan^2 / 2) less
  // FSM / W sin(phi) (1 + tan^2 / 2).
  ASSERT_TRUE(F.List->Options.IncludeShiftOfCOG);
  const auto Levers = ReportTable(R, "Righting levers");
  ASSERT_EQ(Levers.size(), 6u);
  ASSERT_EQ(S.ResultCount(), 3);
  for (int k = 0; k < 3; ++k) {
    const TMavaLoadCaseData& Row = S.Results[static_cast<std::size_t>(k)];
    SCOPED_TRACE(Row.Heel);
    const TReportTableRow& P = Levers[static_cast<std::size_t>(k) + 3];
    ASSERT_EQ(P.size(), 10u);
    EXPECT_NEAR(ReportCellNumber(P[4]) - ReportCellNumber(P[5]) - ReportCellNumber(P[6]) - ReportCellNumber(P[7]), ReportCellNumber(P[8]), 0.0021);
    const double phi = Row.Heel * std::numbers::pi / 180.0, t2 = std::pow(std::tan(phi), 2);
    const double BM = CfB * CfB / (12 * T);
    EXPECT_NEAR(Row.GZ, std::sin(phi) * (KM - KG + BM * t2 / 2 - FSM / Displacement * (1 + t2 / 2)), 0.002);
  }
  CheckReportPage(R);
}

// With every item in a group (the lightship item in none, as always)
// nothing of the kind appears, before and after a calculation.
TEST(ConditionFigures, NoMiscellaneousBlockWhenEveryItemHasAGroup) {
  TCfBarge F;
  F.PointLoad("Cargo", 600.0, {CfL / 2, 0.0, 6.0});
  F.Tank("Grouped", 10.0, 1.0, 60.0, 0);
  EXPECT_EQ(F.Report().find("Miscellaneous"), std::string::npos);
  ASSERT_TRUE(F.C->Calculate());
  const std::string R = F.Report();
  EXPECT_EQ(R.find("Miscellaneous"), std::string::npos);
  EXPECT_EQ(ReportRow(ReportTable(R, "Description"), "Totals for Tanks").size(), 0u);  // one row: no foot row
  EXPECT_EQ(ReportRow(ReportTable(R, "Description"), "Grouped").size(), 8u);
}

// A load and a tank outside every weight group weigh in the displacement
// and the tank's free surface in GM': both tables give them rows, and their
// sums are the foot rows'.
TEST(ConditionFigures, ItemsOutsideEveryGroupAreListedAndSummed) {
  TCfBarge F;
  TMavaLoadCaseItem* Loose = F.C->AddItem();
  Loose->Name = "Loose";
  Loose->Weight = 100.0;
  Loose->CentreOfGravity = {CfL / 2, 0.0, 3.0};
  TMavaLoadCaseItem* T = F.Tank("Ungrouped", 45.0, 1.0, 120.0, 0);
  T->Tank()->SetWeightGroup(nullptr);
  ASSERT_EQ(T->GetWeightGroup(), nullptr);
  ASSERT_TRUE(F.C->Calculate());
  const double Fsm = CfTl * CfTb * CfTb * CfTb / 12.0;
  EXPECT_NEAR(F.C->Solution.FreeSurfaceCorrection * F.C->Solution.Displacement, Fsm, 0.005 * Fsm);
  const std::string R = F.Report();
  const auto W = ReportTable(R, "Description");
  EXPECT_EQ(ReportRow(W, "Loose").size(), 8u);
  EXPECT_EQ(ReportRow(W, "Ungrouped").size(), 8u);
  const TReportTableRow Totals = ReportRow(W, "Totals for Miscellaneous");
  ASSERT_EQ(Totals.size(), 8u);
  EXPECT_NEAR(ReportCellNumber(Totals[3]), 220.0, 0.01);
  EXPECT_NEAR(ReportCellNumber(Totals[6]), (100.0 * 3.0 + 120.0 * 2.0) / 220.0, 0.002);
  EXPECT_NEAR(ReportCellNumber(Totals[7]), Fsm, 0.005 * Fsm);
  EXPECT_NEAR(ReportCellNumber(ReportRow(W, "Displacement")[3]), 3220.0, 0.01);
  EXPECT_NEAR(ReportCellNumber(ReportRow(W, "Displacement")[7]), Fsm, 0.005 * Fsm);
  // The lightship item, in no group either, keeps its own row only.
  EXPECT_EQ(ReportRow(W, "Lightship").size(), 8u);
  const auto S = ReportTable(R, "Summary");
  const TReportTableRow Misc = ReportRow(S, "Miscellaneous");
  ASSERT_EQ(Misc.size(), 6u);
  EXPECT_NEAR(ReportCellNumber(Misc[1]), 220.0, 0.01);
  EXPECT_NEAR(ReportCellNumber(Misc[5]), Fsm, 0.005 * Fsm);
  EXPECT_NEAR(ReportCellNumber(ReportRow(S, "Displacement")[5]), Fsm, 0.005 * Fsm);
  CheckReportPage(R);
}

// The moments of the modes that take a filling of their own: the box tank
// 98 % (mode 3, at or above the threshold) or 95 % (mode 4) full heeled 5
// degrees. The air is a wedge under the tank top of area (1 - f) b h, its
// legs a along the top and a tan(5) down the wall, so the surface is
// a / cos(5) wide and its moment rho l (a / cos 5)^3 / 12.
TEST(ConditionFigures, FillingsOfTheirOwnGiveTheHeeledBoxSurface) {
  const double Heel = 5.0 * std::numbers::pi / 180.0;
  auto Wedge = [&](double f) {
    const double a = std::sqrt(2.0 * (1.0 - f) * CfTb * CfTh / std::tan(Heel));
    return CfTl * std::pow(a / std::cos(Heel), 3) / 12.0;
  };
  const double Actual = CfTl * CfTb * CfTb * CfTb / 12.0, Box = CfTl * CfTb * CfTh;
  struct {
    std::uint8_t Mode;
    double Filling, Moment;
  } Cases[] = {
      {3, 0.99, Wedge(0.98)},  // at or above the threshold: the 98 % surface
      {3, 0.50, Actual},       // below it: the actual one
      {4, 0.50, Wedge(0.95)},  // always the 95 % surface
      {4, 0.99, Wedge(0.95)},
  };
  for (const auto& K : Cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(K.Mode) << " filling " << K.Filling);
    TCfBarge F;
    F.List->Options.FSCThreshold = ftAboveOrEqual98;
    TMavaLoadCaseItem* I = F.Tank("Tank", 45.0, 1.0, K.Filling * Box, K.Mode);
    I->CalculateTank();
    EXPECT_NEAR(I->UprightResults[MavaItemResult::FreeSurfaceMoment], K.Moment, 0.01 * K.Moment);
  }
}

// Natural cubic spline areas under GZ = a sin(phi) from the first row:
// a (1 - cos phi) in length times radians, at 5 and 10 degree steps.
TEST(ConditionFigures, AreasUnderASineCurveAreItsClosedForm) {
  const double a = 1.7;
  for (double Step : {5.0, 10.0}) {
    std::vector<TMavaLoadCaseData> Rows;
    for (double h = 0.0; h <= 60.0 + 1e-9; h += Step) {
      TMavaLoadCaseData R;
      R.Heel = h;
      R.GZ = a * std::sin(h * std::numbers::pi / 180.0);
      Rows.push_back(R);
    }
    ComputeAreas(Rows);
    for (const TMavaLoadCaseData& R : Rows) {
      const double Exact = a * (1.0 - std::cos(R.Heel * std::numbers::pi / 180.0));
      EXPECT_NEAR(R.Area, Exact, 2e-3 * Exact + 1e-9) << "step " << Step << " heel " << R.Heel;
    }
  }
}

// A project kept in feet and long tons: the tank's weight and moment from
// the cubic feet of fresh water a long ton fills (2240 lb of 62.43 lb per
// cubic foot), the box's KM, GM' and wall-sided lever in feet, the roll
// period from the figures in metres, and the report's units.
TEST(ConditionFigures, AProjectInFeetAndLongTons) {
  std::unique_ptr<TTavren> M = OpenBoxBarge(300.0, 60.0, 30.0);
  M->ProjectSettings->UnitSystem = 1;
  M->ProjectUnits->SetUnitSystem(2);
  M->ProjectSettings->SetWaterDensity(1.025);
  M->ProjectSettings->SetDraft(12.0);
  TMavaLoadCaseList* List = LoadCaseListOf(M.get());
  TMavaLoadCase* C = List->AddLoadCase();
  auto* G = TTavrenBase::Create<TMavaWeightGroup>(M.get()).release();
  G->SetDescription("Tanks");
  M->WeightGroups.Add(G);
  TMavaLoadCaseItem* Load = C->AddItemInGroup(G);
  Load->Name = "Cargo";
  Load->Weight = 4000.0;
  Load->CentreOfGravity = {150.0, 0.0, 15.0};
  TMavaTank* T = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
  T->Name = "Water";
  T->SetWeightGroup(G);
  auto Body = TTavrenBase::Create<TCornerCompartment>(M.get());
  Body->Corners = {{135.0, -9.0, 3.0}, {165.0, 9.0, 15.0}};
  Body->Permeability = 1.0;
  Body->Side = MavaTanks::SideCentre;
  T->AddCompartment(std::move(Body));
  TMavaLoadCaseItem* I = C->AddItem();
  I->SetLinkedObject(T);
  I->SetDensity(1.0);
  const double LtonPerFt3 = 0.3048 * 0.3048 * 0.3048 * 1000.0 / 0.4535924 / 2240.0;
  const double Full = 30.0 * 18.0 * 12.0 * LtonPerFt3;
  EXPECT_NEAR(I->GetFullWeight(), Full, 1e-4 * Full);
  I->SetWeight(Full / 2);
  List->Options.HeelAngles.UseRange = false;
  List->Options.HeelAngles.SetValues({0, 5, 10});
  ASSERT_TRUE(C->Calculate());
  const TMavaLoadCaseSolution& S = C->Solution;

  const double W = 4000.0 + Full / 2;
  const double KG = (4000.0 * 15.0 + Full / 2 * 6.0) / W;
  const double Fsm = 30.0 * 18 * 18 * 18 / 12 * LtonPerFt3;
  const double Tm = W / (1.025 * LtonPerFt3 * 300 * 60);
  const double BM = 60.0 * 60.0 / (12 * Tm), KM = Tm / 2 + BM;
  EXPECT_NEAR(S.Displacement, W, 1e-4 * W);
  EXPECT_NEAR(S.MeanDraft, Tm, 2e-3);
  EXPECT_NEAR(S.FreeSurfaceCorrection, Fsm / W, 1e-3 * Fsm / W);
  EXPECT_NEAR(S.KM, KM, 0.005);
  EXPECT_NEAR(S.GMLiquid, KM - KG - Fsm / W, 0.005);
  for (const TMavaLoadCaseData& R : S.Results) {
    const double phi = R.Heel * std::numbers::pi / 180.0;
    EXPECT_NEAR(R.GZ, std::sin(phi) * (S.GMLiquid + BM * std::pow(std::tan(phi), 2) / 2), 0.005) << R.Heel;
  }
  // Roll period 2 C B / sqrt(GM') in metres and seconds.
  const double f = 0.304801, Bm = 60 * f, Tmm = Tm * f, Lm = 300 * f;
  const double Coefficient = 0.373 + 0.023 * Bm / Tmm - 0.00043 * Lm;
  EXPECT_NEAR(S.RollPeriod, 2 * Coefficient * Bm / std::sqrt(S.GMLiquid * f), 1e-3);

  TReportLines Lines;
  TReportPictures Pictures;
  C->WriteReport(Lines, &Pictures, 2);
  const std::string R = Lines.Text();
  const auto Table = ReportTable(R, "Description");
  ASSERT_GE(Table.size(), 2u);
  EXPECT_EQ(Table[1], (TReportTableRow{"", "", "%", "l.ton", "ft", "ft", "ft", "l.ton*ft"}));
  const TReportTableRow Water = ReportRow(Table, "Water");
  ASSERT_EQ(Water.size(), 8u);
  EXPECT_NEAR(ReportCellNumber(Water[3]), Full / 2, 0.01);
  EXPECT_NEAR(ReportCellNumber(Water[6]), 6.0, 0.002);
  EXPECT_NEAR(ReportCellNumber(Water[7]), Fsm, 0.002 * Fsm);
  EXPECT_NEAR(ReportCellNumber(ReportRow(Table, "Displacement")[7]), Fsm, 0.002 * Fsm);
  const auto Levers = ReportTable(R, "Righting levers");
  ASSERT_EQ(Levers.size(), 6u);
  EXPECT_EQ(Levers[2][9], "ftrad");
  EXPECT_NEAR(ReportCellNumber(Levers[5][9]), S.Results[2].Area, 1e-4);
}

// A tank holds nothing at the least: a negative weight typed, read or made
// by a negative filling weighs as the empty tank its row shows.
TEST(ConditionFigures, ATankNeverWeighsLessThanEmpty) {
  TCfBarge F;
  TMavaLoadCaseItem* T = F.Tank("Negative", 45.0, 1.0, -10.0, 0);
  EXPECT_EQ(T->Weight, 0.0);
  EXPECT_EQ(T->GetWeight(), 0.0);
  EXPECT_NEAR(F.C->TotalWeight(), 3000.0, 1e-9);
  T->FillingMode = 1;
  T->FillingValue = -20.0;
  T->CalculateTank();
  EXPECT_EQ(T->GetWeight(), 0.0);
  EXPECT_EQ(T->UprightResults[MavaItemResult::Filling], 0.0);
  EXPECT_NEAR(F.C->TotalWeight(), 3000.0, 1e-9);
  // A point load may still take weight off: a deduction.
  F.PointLoad("Deduction", -10.0, {50.0, 0.0, 5.0});
  EXPECT_NEAR(F.C->TotalWeight(), 2990.0, 1e-9);
}

// A tank deleted under a condition leaves its item, "Invalid tank!": it
// weighs nothing, its free surface goes with the tank (neither the row, the
// foot rows nor the correction keep the last one), and the condition says
// so instead of complying.
TEST(ConditionFigures, AnItemWhoseTankIsGoneWeighsNothingAndIsFlagged) {
  TCfBarge F;
  F.PointLoad("Cargo", 6000.0, {CfL / 2, 0.0, 6.0});
  TMavaLoadCaseItem* T = F.Tank("Gone", 45.0, 1.0, 120.0, 0);
  ASSERT_TRUE(F.C->Calculate());
  EXPECT_NEAR(F.C->TotalWeight(), 9120.0, 1e-6);
  EXPECT_GT(F.C->Solution.FreeSurfaceCorrection, 0.0);
  F.List->ForgetTank(T->Tank());
  EXPECT_FALSE(F.C->Calculated());
  EXPECT_TRUE(T->HasInvalidTank());
  EXPECT_EQ(T->GetWeight(), 0.0);
  EXPECT_NEAR(F.C->TotalWeight(), 9000.0, 1e-6);
  EXPECT_NEAR(F.C->CentreOfGravity().Z, (3000.0 * 5.0 + 6000.0 * 6.0) / 9000.0, 1e-9);
  EXPECT_EQ(F.C->TotalFreeSurfaceMoment(), 0.0);
  ASSERT_TRUE(F.C->Calculate());
  EXPECT_NEAR(F.C->Solution.Displacement, 9000.0, 1e-3 * 9000.0);
  EXPECT_EQ(F.C->Solution.FreeSurfaceCorrection, 0.0);
  bool Complies = true, HasChecks = true;
  F.C->CriteriaComply(Complies, HasChecks);
  EXPECT_FALSE(Complies);
  EXPECT_NE(F.C->Solution.Warnings & TMavaLoadCase::WarningInvalidTankItem, 0u);
  const auto W = ReportTable(F.Report(), "Description");
  const TReportTableRow Row = ReportRow(W, "Invalid tank!");
  ASSERT_EQ(Row.size(), 8u);
  EXPECT_NEAR(ReportCellNumber(Row[3]), 0.0, 1e-9);
  EXPECT_NEAR(ReportCellNumber(ReportRow(W, "Displacement")[3]), 9000.0, 0.01);
  EXPECT_NEAR(ReportCellNumber(ReportRow(W, "Displacement")[7]), 0.0, 1e-9);
}

// The sums of a condition not calculated yet: a new tank item, and one whose
// filling just changed, weigh at the centre of their contents, not at the
// origin, in the centre of gravity, the deadweight's centre and the radii
// of gyration.
TEST(ConditionFigures, SumsBeforeACalculationTakeTheTankContentsWhereTheyAre) {
  TCfBarge F;
  F.PointLoad("Cargo", 6000.0, {CfL / 2, 0.0, 6.0});
  TMavaLoadCaseItem* T = F.Tank("Tank", 10.0, 1.0, 120.0, 0);
  for (double Weight : {120.0, 60.0}) {
    SCOPED_TRACE(Weight);
    T->SetWeight(Weight);
    ASSERT_FALSE(T->ResultsValid());
    // The contents' centre: 15 along, on the centre line, half their depth
    // above the floor.
    const double z = CfFloor + Weight / (CfTl * CfTb) / 2;
    const double W = 9000.0 + Weight;
    const T3DCoordinate G = F.C->CentreOfGravity();
    EXPECT_NEAR(G.X, (9000.0 * 50.0 + Weight * 15.0) / W, 1e-6);
    EXPECT_NEAR(G.Z, (3000.0 * 5.0 + 6000.0 * 6.0 + Weight * z) / W, 1e-6);
    T->SetWeight(Weight + 1.0);
    T->SetWeight(Weight);
    EXPECT_NEAR(F.C->DeadweightCentreOfGravity().X, (6000.0 * 50.0 + Weight * 15.0) / (6000.0 + Weight), 1e-6);
    T->SetWeight(Weight + 1.0);
    T->SetWeight(Weight);
    // The radius about the vertical axis from the hand sum of the three
    // weights (the lightship entry, the cargo and the tank) about G.
    const double dx = 15.0 - G.X, dX = 50.0 - G.X;
    const double kz = std::sqrt((9000.0 * dX * dX + Weight * dx * dx) / W);
    EXPECT_NEAR(F.C->RadiiOfGyration().Z, kz, 1e-6);
  }
}

// A listed barge: the equilibrium row goes in between the listed heels and
// the areas from upright through it are the integral of the wall-sided
// lever less the off-centre weight's TCG cos(phi): GM' (1 - cos) + BM / 2
// (sec + cos - 2) - TCG sin, on both sides.
TEST(ConditionFigures, AreasOfAListedBargeThroughItsEquilibriumRow) {
  for (double y : {0.3, -0.3}) {
    SCOPED_TRACE(y);
    TCfBarge F;
    F.PointLoad("Cargo", 6000.0, {CfL / 2, y * 9000.0 / 6000.0, 6.0});
    F.List->Options.HeelAngles.SetValues({0, 5, 10, 15, 20});
    ASSERT_TRUE(F.C->Calculate());
    const TMavaLoadCaseSolution& S = F.C->Solution;
    const double W = 9000.0, T = W / (CfRho * CfL * CfB), BM = CfB * CfB / (12 * T);
    const double GM = T / 2 + BM - (3000.0 * 5.0 + 6000.0 * 6.0) / W;
    // tan(list) (GM + BM tan^2(list) / 2) = TCG.
    double t = 0.0;
    for (int k = 0; k < 50; ++k) t = std::fabs(y) / (GM + BM * t * t / 2);
    EXPECT_NEAR(std::fabs(S.List), std::atan(t) * 180.0 / std::numbers::pi, 0.01);
    ASSERT_EQ(S.ResultCount(), 6);
    EXPECT_NEAR(std::fabs(S.Results[1].Heel), std::fabs(S.List), 1e-6);
    for (const TMavaLoadCaseData& R : S.Results) {
      const double phi = std::fabs(R.Heel) * std::numbers::pi / 180.0;
      const double Exact = GM * (1 - std::cos(phi)) + BM / 2 * (1 / std::cos(phi) + std::cos(phi) - 2) -
                           std::fabs(y) * std::sin(phi);
      EXPECT_NEAR(R.Area, Exact, 0.005 * std::fabs(Exact) + 2e-4) << R.Heel;
    }
  }
}

// "Max VCG'" is the least maximum of the criteria sets the calculation
// asked; without a set there is none to print, and 0 would read as a
// condition that fails.
TEST(ConditionFigures, MaxVCGIsPrintedOnlyWhenACriteriaSetGaveOne) {
  TCfBarge F;
  F.PointLoad("Cargo", 6000.0, {CfL / 2, 0.0, 6.0});
  ASSERT_TRUE(F.C->Calculate());
  const T3DCoordinate Radii;
  std::string Value, Unit;
  ASSERT_TRUE(F.C->QuickSolutionValue(12, Radii, Value, Unit));
  EXPECT_EQ(Value, "N.A.");
  bool Printed = false;
  for (const TReportTableRow& Row : ReportTable(F.Report(), "Hydrostatic particulars"))
    if (Row.size() == 7u && Row[4] == "Max VCG'") {
      EXPECT_EQ(Row[5], "N.A.");
      Printed = true;
    }
  EXPECT_TRUE(Printed);

  auto Set = std::make_unique<TScriptedCriteriaSet>();
  Set->SetKindValue = 1;
  Set->MaximumVCG = 7.25;
  F.M->ProjectSettings->AddCriterionSection(std::move(Set));
  ASSERT_TRUE(F.C->Calculate());
  ASSERT_TRUE(F.C->QuickSolutionValue(12, Radii, Value, Unit));
  EXPECT_NEAR(ReportCellNumber(Value), 7.25, 1e-9);
  EXPECT_EQ(Unit, "m");
}

// A trimmed condition: a new tank item's contents weigh where they are in
// the centre of gravity and the solid GM the calculation gives, though the
// floating position it ends at is not even keel.
TEST(ConditionFigures, ATrimmedCalculationTakesANewTankItemUpright) {
  TCfBarge F;
  F.PointLoad("Cargo", 6000.0, {CfL * 0.8, 0.0, 6.0});
  const TMavaLoadCaseItem* T = F.Tank("Tank", 10.0, 1.0, 60.0, 0);
  ASSERT_TRUE(F.C->Calculate());
  ASSERT_FALSE(F.C->Solution.Results.empty());
  ASSERT_GT(std::fabs(F.C->Solution.Results.front().Trim), 0.1);
  EXPECT_NEAR(T->GetWeight(), 60.0, 1e-9);
  const double z = CfFloor + 60.0 / (CfTl * CfTb) / 2;
  const double W = 9060.0;
  const double Kg = (3000.0 * 5.0 + 6000.0 * 6.0 + 60.0 * z) / W;
  const T3DCoordinate G = F.C->CentreOfGravity();
  EXPECT_NEAR(G.X, (3000.0 * 50.0 + 6000.0 * 80.0 + 60.0 * 15.0) / W, 1e-6);
  EXPECT_NEAR(G.Z, Kg, 1e-6);
  EXPECT_NEAR(F.C->Solution.GMSolid, F.C->Solution.KM - Kg, 1e-6);
}

// A tank deleted under a condition and the deletion undone: the item has its
// tank and its contents again, and the model is the one before. (The tank
// has no body: the tests' corner compartment has no file record.)
TEST(ConditionFigures, AnUndoneTankDeletionGivesTheItemItsTankBack) {
  TCfBarge F;
  TMavaTank* Tank = TankListOf(F.M.get())->AddTank(TTavrenBase::Create<TMavaTank>(F.M.get()));
  Tank->Name = "Tank";
  Tank->SetWeightGroup(F.Tanks);
  TMavaLoadCaseItem* Linked = F.C->AddItem();
  Linked->SetLinkedObject(Tank);
  Linked->SetDensity(1.025);
  Linked->Weight = 120.0;  // as a file holds it
  // The model as a snapshot gives it back, the fixture's pointers gone.
  TMavaUndoObject* Start = F.M->Edit->CreateUndoObject(false, "start");
  Start->Restore();
  Start->Delete();
  const auto Before = ModelFileBytes(*F.M);
  auto Item = [&F]() -> TMavaLoadCaseItem* {
    TMavaLoadCase* C = LoadCaseListOf(F.M.get())->LoadCase(0);
    for (std::int32_t i = 0; C && i < C->ItemCount(); ++i)
      if (IsTankKind(C->Item(i)->Kind())) return C->Item(i);
    return nullptr;
  };
  ASSERT_NE(Item(), nullptr);
  ASSERT_NE(Item()->Tank(), nullptr);
  F.M->Edit->CreateUndoObject(true, "delete");
  Item()->Tank()->Delete();
  F.M->SetFileChanged(true);
  ASSERT_EQ(Item()->Tank(), nullptr);
  EXPECT_TRUE(Item()->HasInvalidTank());
  EXPECT_EQ(Item()->GetWeight(), 0.0);
  F.M->Edit->Undo();
  TMavaLoadCaseItem* I = Item();
  ASSERT_NE(I, nullptr);
  ASSERT_NE(I->Tank(), nullptr);
  EXPECT_EQ(I->Tank()->Name, "Tank");
  EXPECT_EQ(I->Weight, 120.0);
  EXPECT_EQ(I->Density, 1.025);
  EXPECT_EQ(ModelFileBytes(*F.M), Before);
  F.M->Edit->Redo();
  ASSERT_NE(Item(), nullptr);
  EXPECT_EQ(Item()->Tank(), nullptr);
}
