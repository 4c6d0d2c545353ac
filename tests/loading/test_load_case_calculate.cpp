// The stability calculation of a loading condition against closed forms on
// hulls whose subdivided surface is exactly the form (creased nets): the
// box barge's wall-sided levers, areas, trim and list, a slack tank's loss
// of GM, a circular cylinder's GZ = (R - KG) sin phi at any draft, the roll
// period; and what a calculation leaves behind when it is aborted, finds no
// floating position, or its engine throws. The quick solution is at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaEdit.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenProgress.h"
#include "model/TavrenUnit.h"
#include "support/CornerCompartment.h"
#include "support/ModelFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/ScriptedCriteriaSet.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

constexpr double LcL = 100.0, LcB = 20.0, LcH = 10.0, LcT = 5.0, LcKG = 6.0, LcRho = 1.025;
constexpr double LcRad = std::numbers::pi / 180.0;

// The box at draft T: KB, BM and GM of the wall-sided formula.
struct TBoxForm {
  double T = LcT, KG = LcKG;
  double KB() const { return T / 2; }
  double BM() const { return LcB * LcB / (12 * T); }
  double BML() const { return LcL * LcL / (12 * T); }
  double GM() const { return KB() + BM() - KG; }
  double GZ(double phi) const { return std::sin(phi) * (GM() + BM() * std::tan(phi) * std::tan(phi) / 2); }
  // The integral of GZ from 0 to phi.
  double Area(double phi) const { return GM() * (1 - std::cos(phi)) + BM() / 2 * (1 / std::cos(phi) + std::cos(phi) - 2); }
  // The angle at which the wall-sided lever equals Offset cos(angle) (a
  // weight Offset off the centre line); Longitudinal for the trim.
  double Equilibrium(double Offset, bool Longitudinal) const {
    const double gm = Longitudinal ? KB() + BML() - KG : GM(), bm = Longitudinal ? BML() : BM();
    double lo = -0.5, hi = 0.5;
    for (int i = 0; i < 200; ++i) {
      const double t = (lo + hi) / 2, tn = std::tan(t);
      (tn * (gm + bm * tn * tn / 2) < Offset ? lo : hi) = t;
    }
    return (lo + hi) / 2;
  }
};

// What a criteria set was asked to judge (its preparations left out).
std::vector<std::string> LcJudged(const TScriptedCriteriaSet& Set) {
  std::vector<std::string> Judged;
  for (const std::string& Call : Set.Calls)
    if (Call != "SetModel") Judged.push_back(Call);
  return Judged;
}

struct TLcBarge {
  std::unique_ptr<TTavren> M = OpenBoxBarge(LcL, LcB, LcH);
  TMavaLoadCaseList* List = LoadCaseListOf(M.get());
  TMavaLoadCase* C = List->AddLoadCase();
  TMavaLoadCaseItem* Load = C->AddItem();
  explicit TLcBarge(T3DCoordinate G = {LcL / 2, 0.0, LcKG}, double W = LcRho * LcL * LcB * LcT) {
    M->ProjectSettings->SetWaterDensity(LcRho);
    M->ProjectSettings->SetDraft(LcT);
    Load->Name = "Cargo";
    Load->Weight = W;
    Load->CentreOfGravity = G;
    Heels({0, 5, 10, 15, 20, 25});
  }
  void Heels(std::initializer_list<double> Values) {
    List->Options.HeelAngles.UseRange = false;
    List->Options.HeelAngles.SetValues(Values);
  }
  // A box tank between two corners, full permeability.
  TMavaTank* AddBoxTank(const T3DCoordinate& Low, const T3DCoordinate& High, std::uint8_t Side) {
    TMavaTank* Tank = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
    auto Body = TTavrenBase::Create<TCornerCompartment>(M.get());
    Body->Corners = {Low, High};
    Body->Permeability = 1.0;
    Body->Side = Side;
    Tank->AddCompartment(std::move(Body));
    return Tank;
  }
};

TEST(LoadCaseCalculate, BoxBargeFollowsTheWallSidedFormula) {
  TLcBarge F;
  TScriptedCriteriaSet Set;
  Set.MaximumVCG = 7.5;
  F.C->AddCriterionSection(&Set);
  F.M->SetFileChanged(false);
  TDialogRecorder Dialogs;
  ASSERT_TRUE(F.C->Calculate());
  const TMavaLoadCaseSolution& S = F.C->Solution;
  const TBoxForm Box;
  EXPECT_TRUE(S.Calculated);
  EXPECT_FALSE(S.NoEquilibrium);
  EXPECT_TRUE(S.EquilibriumFound);
  EXPECT_EQ(S.Warnings, 0);
  // Upright and symmetric: no list, so no equilibrium row between the heels.
  EXPECT_NEAR(S.List, 0.0, 1e-6);
  ASSERT_EQ(S.ResultCount(), 6);
  for (const TMavaLoadCaseData& R : S.Results) {
    const double phi = R.Heel * LcRad;
    SCOPED_TRACE(R.Heel);
    EXPECT_GE(R.Heel, 0.0);  // heeled to port, the preferred side
    EXPECT_NEAR(R.GZ, Box.GZ(phi), 1e-3);
    EXPECT_NEAR(R.Area, Box.Area(phi), 2e-4 + 0.005 * Box.Area(phi));
    EXPECT_NEAR(R.Displacement, LcRho * LcL * LcB * LcT, 1e-3 * R.Displacement);
    // Rigid weights: KN sin = VCG sin + GZ, nothing lost to liquids.
    EXPECT_NEAR(R.VCGSinHeel, LcKG * std::sin(phi), 1e-9);
    EXPECT_NEAR(R.GGSinHeelDerived, 0.0, 1e-6);
    EXPECT_EQ(R.RowValue3, 0.0);  // no suspended loads
  }
  EXPECT_NEAR(S.MeanDraft, LcT, 1e-3);
  EXPECT_NEAR(S.Trim, 0.0, 2e-3);
  EXPECT_NEAR(S.KM, Box.KB() + Box.BM(), 1e-3);
  EXPECT_NEAR(S.KML, Box.KB() + Box.BML(), 0.05);
  EXPECT_NEAR(S.GMSolid, Box.GM(), 1e-3);
  EXPECT_NEAR(S.GMLiquid, Box.GM(), 1e-3);
  EXPECT_NEAR(S.LWL, LcL, 1e-6);
  EXPECT_NEAR(S.BWL, LcB, 1e-6);
  const double C = 0.373 + 0.023 * LcB / LcT - 0.00043 * LcL;
  EXPECT_NEAR(S.RollPeriod, 2 * C * LcB / std::sqrt(Box.GM()), 0.01);
  // The criteria judged this position.
  EXPECT_EQ(LcJudged(Set), (std::vector<std::string>{"Calculate", "QuickEvaluate"}));
  EXPECT_EQ(Set.Model, F.M.get());
  EXPECT_NEAR(Set.LastDraft, LcT, 1e-3);
  EXPECT_NEAR(Set.LastGM, Box.GM(), 1e-3);
  EXPECT_EQ(Set.LastRecords, 6u);
  EXPECT_EQ(S.MaxVCG, 7.5);
  EXPECT_EQ(Dialogs->BusyCalls, 1);
  EXPECT_EQ(Dialogs->BusyDepth, 0);

  // A second calculation of the unchanged condition changes nothing.
  const std::vector<TMavaLoadCaseData> First = S.Results;
  ASSERT_TRUE(F.C->Calculate());
  ASSERT_EQ(S.ResultCount(), 6);
  for (std::size_t i = 0; i < First.size(); ++i) {
    EXPECT_NEAR(S.Results[i].GZ, First[i].GZ, 1e-9);
    EXPECT_NEAR(S.Results[i].Draft, First[i].Draft, 1e-9);
  }
  EXPECT_FALSE(F.M->GetFileChanged());
}

// A weight off the centre line lists the barge, one aft of the centre of
// buoyancy trims it, each to the wall-sided equilibrium; the list gets its
// row between the listed heels.
TEST(LoadCaseCalculate, TrimAndListFollowTheWallSidedEquilibrium) {
  const TBoxForm Box;
  {
    TLcBarge F({LcL / 2 - 2.0, 0.0, LcKG});
    F.Heels({0, 10});
    ASSERT_TRUE(F.C->Calculate());
    const double Trim = LcL * std::tan(Box.Equilibrium(-2.0, true));
    EXPECT_LT(Trim, -1.0);
    EXPECT_NEAR(F.C->Solution.Trim, Trim, 2e-3);
    EXPECT_NEAR(F.C->Solution.MeanDraft, LcT, 1e-3);
    EXPECT_NEAR(F.C->Solution.DraftAft - F.C->Solution.DraftForward, -Trim, 2e-3);
    EXPECT_NEAR(F.C->Solution.List, 0.0, 1e-6);
  }
  // To port and to starboard: with the automatic side every heel carries
  // the sign of the list, and the levers are the same.
  for (const double Sign : {1.0, -1.0}) {
    SCOPED_TRACE(Sign);
    TLcBarge F({LcL / 2, 0.3 * Sign, LcKG});
    ASSERT_TRUE(F.C->Calculate());
    const TMavaLoadCaseSolution& S = F.C->Solution;
    const double List = Box.Equilibrium(0.3, false) / LcRad;
    ASSERT_TRUE(S.EquilibriumFound);
    EXPECT_NEAR(S.List, Sign * List, 0.03);
    EXPECT_GT(Sign * S.List, 5.0);
    // The row of the equilibrium between 5 and 10 degrees, only there.
    ASSERT_EQ(S.ResultCount(), 7);
    EXPECT_NEAR(S.Results[2].Heel, S.List, 1e-9);
    EXPECT_NEAR(S.Results[2].GZ, 0.0, 1e-3);
    for (const TMavaLoadCaseData& R : S.Results) {
      const double phi = std::fabs(R.Heel) * LcRad;
      SCOPED_TRACE(R.Heel);
      EXPECT_GE(Sign * R.Heel, 0.0);
      EXPECT_NEAR(R.GZ, Box.GZ(phi) - 0.3 * std::cos(phi), 1.5e-3);
      EXPECT_NEAR(R.TCGCosHeel, 0.3 * std::cos(phi), 1e-9);
      EXPECT_NEAR(R.GGSinHeelDerived, 0.0, 1e-6);
    }
    EXPECT_LT(S.Results[1].Area, 0.0);  // heeled against the list first
    EXPECT_EQ(S.CriteriaInput.InputFlag1, Sign > 0 ? HhPort : HhStarboard);
  }
}

// A load hanging from a crane, lost: each row also floats the rest of the
// weight, whose KN sin phi is the wall-sided one at the smaller draft.
TEST(LoadCaseCalculate, LossOfTheSuspendedLoadFloatsTheRest) {
  const double W = LcRho * LcL * LcB * LcT, w = 0.1 * W;
  TLcBarge F({LcL / 2, 0.0, LcKG}, W - w);
  TMavaLoadCaseItem* Hook = F.C->AddItem();
  Hook->SetKind(ikCraneLoad);
  Hook->Weight = w;
  Hook->CentreOfGravity = {LcL / 2, 0.0, 14.0};
  F.Heels({0, 10, 20});
  ASSERT_TRUE(F.C->Calculate());
  const TBoxForm Rest{0.9 * LcT, 0.0};
  ASSERT_EQ(F.C->Solution.ResultCount(), 3);
  for (const TMavaLoadCaseData& R : F.C->Solution.Results) {
    const double phi = R.Heel * LcRad;
    SCOPED_TRACE(R.Heel);
    EXPECT_NEAR(R.RowValue3, std::sin(phi) * (Rest.KB() + Rest.BM() * (1 + std::tan(phi) * std::tan(phi) / 2)), 1e-3);
    // The rest floats at 0.9 T amidships, heeled as the row.
    const T3DPlane& P = R.SecondPlane;
    EXPECT_NEAR(-(P.A * LcL / 2 + P.D) / P.C, 0.9 * LcT, 1e-3);
    // With the load on the hook the barge floats at T, G raised by the hook.
    const TBoxForm Hooked{LcT, 0.9 * LcKG + 0.1 * 14.0};
    EXPECT_NEAR(R.GZ, Hooked.GZ(phi), 1e-3);
  }
  EXPECT_NEAR(F.C->Solution.CriteriaInput.InputValue1, w, 1e-9);
  EXPECT_NEAR(F.C->Solution.CriteriaInput.SecondPoint.Z, 14.0, 1e-9);
}

// A rectangular slack tank: G'M = GM - rho l b^3 / 12 / displacement.
TEST(LoadCaseCalculate, SlackTankReducesGMByItsFreeSurfaceMoment) {
  const double l = 10.0, b = 6.0, h = 4.0, Floor = 1.0, rho = 1.0;
  TLcBarge F({LcL / 2, 0.0, LcKG}, LcRho * LcL * LcB * LcT - rho * l * b * h / 2);
  TMavaTank* Tank = F.AddBoxTank({LcL / 2 - l / 2, -b / 2, Floor}, {LcL / 2 + l / 2, b / 2, Floor + h}, MavaTanks::SideCentre);
  TMavaLoadCaseItem* Liquid = F.C->AddItem();
  Liquid->SetLinkedObject(Tank);
  Liquid->SetDensity(rho);
  Liquid->SetWeight(rho * l * b * h / 2);
  F.Heels({0, 5, 10});
  ASSERT_TRUE(F.C->Calculate());
  const TMavaLoadCaseSolution& S = F.C->Solution;
  const double W = LcRho * LcL * LcB * LcT;
  const double Fsc = rho * l * b * b * b / 12 / W;
  EXPECT_NEAR(S.Displacement, W, 2e-3 * W);
  EXPECT_NEAR(S.FreeSurfaceCorrection, Fsc, 0.02 * Fsc);
  EXPECT_NEAR(S.UprightFreeSurfaceCorrection, Fsc, 0.02 * Fsc);
  const double KG = (F.Load->Weight * LcKG + rho * l * b * h / 2 * (Floor + h / 4)) / W;
  EXPECT_NEAR(S.GMSolid, TBoxForm{}.KB() + TBoxForm{}.BM() - KG, 0.02);
  EXPECT_NEAR(S.GMLiquid, S.GMSolid - Fsc, 0.02 * Fsc + 1e-6);
  EXPECT_NEAR(S.VCGCorrected, F.C->CentreOfGravity().Z + S.FreeSurfaceCorrection, 1e-9);

  // The tank's kept contents change nothing: the calculation again, with
  // what it kept and after everything kept was dropped, gives the same rows
  // bit for bit.
  auto Rows = [&] {
    std::vector<std::array<double, 5>> R;
    for (const TMavaLoadCaseData& Row : F.C->Solution.Results)
      R.push_back({Row.Heel, Row.Trim, Row.Draft, Row.GZ, Row.RowPoint2.Y});
    return R;
  };
  const auto First = Rows();
  F.C->SetCalculated(false);
  ASSERT_TRUE(F.C->Calculate());
  EXPECT_EQ(Rows(), First);
  DropItemCalculationCaches();
  F.C->SetCalculated(false);
  ASSERT_TRUE(F.C->Calculate());
  EXPECT_EQ(Rows(), First);
}

// The creased polygon prism floating in the tests' water.
std::unique_ptr<TTavren> LcCylinder(int N, double R) {
  auto M = PolygonPrism(N, R);
  M->ProjectSettings->SetWaterDensity(LcRho);
  return M;
}

// A circle's centre of buoyancy moves on a circle about its axis, so GZ =
// (R - KG) sin phi from 0 to 90 degrees, at any draft. 80 sides on the half
// circle keep the polygon within 1 mm of it.
TEST(LoadCaseCalculate, CircularCylinderRightsWithRMinusKGSinPhi) {
  const double R = 5.0, KG = 3.0;
  for (const double Draft : {3.0, 7.5}) {
    SCOPED_TRACE(Draft);
    auto M = LcCylinder(80, R);
    const double a = std::acos((R - Draft) / R);
    const double Area = R * R * (a - std::sin(a) * std::cos(a));  // the circular segment
    TMavaLoadCaseList* List = LoadCaseListOf(M.get());
    List->Options.HeelAngles.UseRange = false;
    List->Options.HeelAngles.SetValues({0, 10, 20, 30, 40, 50, 60, 70, 80, 90});
    TMavaLoadCase* C = List->AddLoadCase();
    TMavaLoadCaseItem* Load = C->AddItem();
    Load->Weight = LcRho * 20.0 * Area;
    Load->CentreOfGravity = {10.0, 0.0, KG};
    ASSERT_TRUE(C->Calculate());
    ASSERT_EQ(C->Solution.ResultCount(), 10);
    for (const TMavaLoadCaseData& Row : C->Solution.Results)
      EXPECT_NEAR(Row.GZ, (R - KG) * std::sin(Row.Heel * LcRad), 2e-3) << Row.Heel;
    EXPECT_NEAR(C->Solution.GMSolid, R - KG, 2e-3);
  }
}

// A progress bar that keeps what it was told.
class TLcProgressBar final : public IMavaProgressBar {
public:
  std::int32_t Max = 0, Position = 0, Highest = 0;
  std::string Message;
  void SetMax(std::int32_t Value) override { Max = Value; }
  std::int32_t GetPosition() const override { return Position; }
  void SetPosition(std::int32_t Value) override {
    Position = Value;
    Highest = std::max(Highest, Value);
  }
  void SetMessage(const std::string& Text) override { Message = Text; }
  void SetStatusText(const std::string&) override {}
};

// One poll per heel and per equilibrium trial, progress over the heels,
// the list told once per heel and once at the end.
TEST(LoadCaseCalculate, PollsProgressAndTellsTheList) {
  TLcBarge F;
  F.Heels({0, 5, 10});
  F.C->SetName("Departure");
  F.M->Edit = std::make_unique<TMavaEdit>(*F.M);
  int Steps = 0;
  F.M->Edit->OnCalculationStep = [&](void*, bool&) { ++Steps; };
  TLcProgressBar Bar;
  F.M->ProgressBar = &Bar;
  std::vector<bool> Told;
  F.List->OnLoadCaseChange = [&](TMavaLoadCase* Condition, bool Value) {
    EXPECT_EQ(Condition, F.C);
    Told.push_back(Value);
  };
  ASSERT_TRUE(F.C->Calculate());
  EXPECT_EQ(Steps, 3 + 1);  // the symmetric barge's list is found at the first trial
  EXPECT_EQ(Bar.Max, 3);
  EXPECT_EQ(Bar.Highest, 3);
  EXPECT_EQ(Bar.Position, 0);
  EXPECT_EQ(Bar.Message, "");
  EXPECT_EQ(Told, (std::vector<bool>{false, false, false, true}));
  F.M->ProgressBar = nullptr;
}

// The engine of a test: the real one, with hooks before each balance.
class TLcHookedEngine final : public TMavaLoadCaseEngine {
public:
  std::function<bool(TMavaHydrostaticCalc&)> Before;  // false fails the balance
  int Balances = 0;
  bool Balance(TMavaHydrostaticCalc& Calc, double W, const T3DCoordinate& G, bool GInShipFrame, bool BalanceTrim,
               TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result, std::uint8_t PreferredSide) override {
    ++Balances;
    if (Before && !Before(Calc)) {
      Result = {};
      Calc.SetStatus(TMavaHydrostaticCalc::StDraftNotFound);
      return false;
    }
    return TMavaLoadCaseEngine::Balance(Calc, W, G, GInShipFrame, BalanceTrim, Side, Result, PreferredSide);
  }
};

// With the shift of liquids, a heel is solved again while an item can
// still move the centre of gravity: a load hanging from an A-frame as much
// as one hanging from a crane; rigid weights are solved once.
TEST(LoadCaseCalculate, LoadsOnCranesAndAFramesAreSolvedAgainAtEachHeel) {
  auto BalancesWith = [](int Gear) {
    TLcBarge F;
    F.Heels({0, 5, 10});
    if (Gear == 1) F.C->AddItem()->SetLinkedObject(F.List->Cranes.AddNew(F.List));
    if (Gear == 2) F.C->AddItem()->SetLinkedObject(F.List->AFrames.AddNew(F.List));
    auto Engine = std::make_unique<TLcHookedEngine>();
    TLcHookedEngine* Counter = Engine.get();
    F.C->SetEngine(std::move(Engine));
    EXPECT_TRUE(F.List->Options.IncludeShiftOfCOG);
    EXPECT_TRUE(F.C->Calculate());
    EXPECT_EQ(F.C->Solution.ResultCount(), 3);
    return Counter->Balances;
  };
  const int Rigid = BalancesWith(0), Crane = BalancesWith(1), AFrame = BalancesWith(2);
  // The load hangs as it did: the second solve asks the balance before it
  // again and is answered without the hull.
  EXPECT_EQ(Crane, Rigid);
  EXPECT_EQ(AFrame, Crane);
}

// The solve repeated for the shift of a slack tank's liquid sees the
// centre of gravity moved a little at the position found: where that
// position already balances it, the balance is answered on its plane
// without the hull, and the rows agree with balancing again far below the
// printed digits.
class TLcNoShortcutEngine final : public TMavaLoadCaseEngine {
public:
  int Balances = 0;
  bool Refuse = false;
  bool Balance(TMavaHydrostaticCalc& Calc, double W, const T3DCoordinate& G, bool GInShipFrame, bool BalanceTrim,
               TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result, std::uint8_t PreferredSide) override {
    ++Balances;
    return TMavaLoadCaseEngine::Balance(Calc, W, G, GInShipFrame, BalanceTrim, Side, Result, PreferredSide);
  }
  bool BalanceAtLastPlane(TMavaHydrostaticCalc& Calc, double W, const T3DCoordinate& G, bool BalanceTrim,
                          TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result, std::uint8_t PreferredSide) override {
    if (Refuse) return false;
    return TMavaLoadCaseEngine::BalanceAtLastPlane(Calc, W, G, BalanceTrim, Side, Result, PreferredSide);
  }
};

TEST(LoadCaseCalculate, ASolveRepeatedForTheLiquidsShiftIsAnsweredOnTheLastPlane) {
  auto Run = [](bool Refuse, int& Balances, std::uint64_t& Planes) {
    TLcBarge F({LcL / 2 - 1.5, 0.3, LcKG}, LcRho * LcL * LcB * LcT * 0.97);
    F.Heels({0, 5, 10, 20, 30});
    TMavaTank* Tank = F.AddBoxTank({30.0, 2.0, 1.0}, {40.0, 8.0, 5.0}, MavaTanks::SidePort);
    TMavaLoadCaseItem* Liquid = F.C->AddItem();
    Liquid->SetLinkedObject(Tank);
    Liquid->SetDensity(1.0);
    Liquid->SetWeight(0.5 * 10.0 * 6.0 * 4.0);
    auto Engine = std::make_unique<TLcNoShortcutEngine>();
    Engine->Refuse = Refuse;
    TLcNoShortcutEngine* Counter = Engine.get();
    F.C->SetEngine(std::move(Engine));
    DropItemCalculationCaches();
    const std::uint64_t p0 = F.C->HydrostaticCalc().PlaneCalculations;
    EXPECT_TRUE(F.C->Calculate());
    Balances = Counter->Balances;
    Planes = F.C->HydrostaticCalc().PlaneCalculations - p0;
    return F.C->Solution;
  };
  int Answered = 0, Balanced = 0;
  std::uint64_t AnsweredPlanes = 0, BalancedPlanes = 0;
  const TMavaLoadCaseSolution A = Run(false, Answered, AnsweredPlanes);
  const TMavaLoadCaseSolution B = Run(true, Balanced, BalancedPlanes);
  EXPECT_LT(Answered, Balanced);
  EXPECT_LT(AnsweredPlanes, BalancedPlanes);
  ASSERT_EQ(A.ResultCount(), B.ResultCount());
  ASSERT_TRUE(A.EquilibriumFound && B.EquilibriumFound);
  for (std::size_t i = 0; i < A.Results.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(A.Results[i].Heel, B.Results[i].Heel, 1e-4);
    EXPECT_NEAR(A.Results[i].GZ, B.Results[i].GZ, 1e-5);
    EXPECT_NEAR(A.Results[i].Draft, B.Results[i].Draft, 1e-5);
    EXPECT_NEAR(A.Results[i].Trim, B.Results[i].Trim, 1e-4);
  }
  EXPECT_NEAR(A.List, B.List, 1e-4);
}

// The engine of a test that keeps what each balance was asked and how many
// trial planes it integrated.
class TLcRecordingEngine final : public TMavaLoadCaseEngine {
public:
  struct TAsked {
    double W, Heel, Trim, Draft;
    T3DCoordinate G;
    std::uint64_t Planes;
  };
  std::vector<TAsked> Asked;
  bool Balance(TMavaHydrostaticCalc& Calc, double W, const T3DCoordinate& G, bool GInShipFrame, bool BalanceTrim,
               TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result, std::uint8_t PreferredSide) override {
    const std::uint64_t p0 = Calc.PlaneCalculations;
    Asked.push_back({W, Calc.GetHeel(), Calc.GetTrim(), Calc.GetDraft(), G, 0});
    const bool Done = TMavaLoadCaseEngine::Balance(Calc, W, G, GInShipFrame, BalanceTrim, Side, Result, PreferredSide);
    Asked.back().Planes = Calc.PlaneCalculations - p0;
    return Done;
  }
};

// A weight aft of the centre of buoyancy, on a crane so that every heel is
// solved twice: no balance reaches the hull with the inputs of the one
// before; the upright heel's first balance starts at the wall-sided trim
// and needs few trial planes; and the start owes nothing to what was
// calculated before, so the rows come out the same bits after another
// condition was calculated in between.
TEST(LoadCaseCalculate, RepeatedBalancesAndTheUprightStart) {
  const TBoxForm Box;
  TLcBarge F({LcL / 2 - 2.0, 0.0, LcKG});
  F.M->ProjectSettings->SetDraft(1.0);  // the estimate finds its own draft
  F.Heels({0, 5, 10, 20});
  F.C->AddItem()->SetLinkedObject(F.List->Cranes.AddNew(F.List));
  auto Engine = std::make_unique<TLcRecordingEngine>();
  TLcRecordingEngine* Rec = Engine.get();
  F.C->SetEngine(std::move(Engine));
  ASSERT_TRUE(F.C->Calculate());
  const std::vector<TMavaLoadCaseData> First = F.C->Solution.Results;
  const double Trim = LcL * std::tan(Box.Equilibrium(-2.0, true));
  EXPECT_NEAR(F.C->Solution.Trim, Trim, 2e-3);
  ASSERT_FALSE(Rec->Asked.empty());
  EXPECT_NEAR(Rec->Asked.front().Trim, Trim, 0.02);
  EXPECT_LE(Rec->Asked.front().Planes, 4u);
  for (std::size_t i = 1; i < Rec->Asked.size(); ++i) {
    const TLcRecordingEngine::TAsked &a = Rec->Asked[i - 1], &b = Rec->Asked[i];
    EXPECT_FALSE(a.W == b.W && a.Heel == b.Heel && a.Trim == b.Trim && a.Draft == b.Draft && a.G.X == b.G.X &&
                 a.G.Y == b.G.Y && a.G.Z == b.G.Z)
        << "balance " << i;
  }

  TMavaLoadCase* Other = F.List->AddLoadCase();
  TMavaLoadCaseItem* Load = Other->AddItem();
  Load->Weight = LcL * LcB * 3.0 * LcRho;
  Load->CentreOfGravity = {LcL / 2 + 3.0, 0.0, 4.0};
  ASSERT_TRUE(Other->Calculate());
  F.C->SetCalculated(false);
  ASSERT_TRUE(F.C->Calculate());
  const std::vector<TMavaLoadCaseData>& Again = F.C->Solution.Results;
  ASSERT_EQ(Again.size(), First.size());
  for (std::size_t i = 0; i < First.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Again[i].Heel, First[i].Heel);
    EXPECT_EQ(Again[i].Trim, First[i].Trim);
    EXPECT_EQ(Again[i].Draft, First[i].Draft);
    EXPECT_EQ(Again[i].GZ, First[i].GZ);
    EXPECT_EQ(Again[i].Area, First[i].Area);
  }
}

// A condition changed a little (one weight, a tank's filling) is
// calculated again from where its last calculation floated, and agrees with a calculation from the condition alone (after
// every kept result was dropped) far below the printed digits (GZ and
// drafts to 1 mm, angles to 0.01 degree); calculated again unchanged, it
// gives the same rows bit for bit.
TEST(LoadCaseCalculate, ARecalculationStartsFromTheLastAndAgreesWithAFreshOne) {
  struct TCase {
    const char* Name;
    std::function<void(TLcBarge&)> Change;
    bool Tank;
  };
  const TCase Cases[] = {
      {"weight aft and to port, +2 %", [](TLcBarge& F) { F.Load->Weight *= 1.02; }, false},
      {"weight moved 0.3 m forward", [](TLcBarge& F) { F.Load->CentreOfGravity.X += 0.3; }, false},
      {"slack tank from 50 to 40 %", [](TLcBarge& F) { F.C->Item(1)->SetWeight(0.4 * 10.0 * 6.0 * 4.0); }, true},
      // The list changes side: the heels to starboard start from the
      // mirrored planes of those to port.
      {"weight moved across the centre line",
       [](TLcBarge& F) {
         F.Load->CentreOfGravity.Y = -0.8;
         F.Load->CentreOfGravity.X += 0.1;
       },
       false},
  };
  double WorstGZ = 0.0, WorstDraft = 0.0, WorstTrim = 0.0, WorstList = 0.0;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TLcBarge F({LcL / 2 - 1.5, 0.8, LcKG}, LcRho * LcL * LcB * LcT * (Case.Tank ? 0.97 : 1.0));
    F.Heels({0, 5, 10, 15, 20, 25});
    if (Case.Tank) {
      TMavaTank* Tank = F.AddBoxTank({30.0, 2.0, 1.0}, {40.0, 8.0, 5.0}, MavaTanks::SidePort);
      TMavaLoadCaseItem* Liquid = F.C->AddItem();
      Liquid->SetLinkedObject(Tank);
      Liquid->SetDensity(1.0);
      Liquid->SetWeight(0.5 * 10.0 * 6.0 * 4.0);
    }
    auto Engine = std::make_unique<TLcRecordingEngine>();
    TLcRecordingEngine* Rec = Engine.get();
    F.C->SetEngine(std::move(Engine));
    ASSERT_TRUE(F.C->Calculate());
    const double Upright = F.C->Solution.Results.front().Trim;
    Case.Change(F);
    F.C->SetCalculated(false);
    Rec->Asked.clear();
    ASSERT_TRUE(F.C->Calculate());
    // The upright balance starts where the last calculation floated, moved
    // by the change in one step from the hull's integration kept there:
    // nearer the new trim than the old one, and balanced on its first plane.
    ASSERT_FALSE(Rec->Asked.empty());
    const double NewUpright = F.C->Solution.Results.front().Trim;
    EXPECT_LE(std::fabs(Rec->Asked.front().Trim - NewUpright), std::fabs(Upright - NewUpright));
    EXPECT_EQ(Rec->Asked.front().Planes, 1u);
    const TMavaLoadCaseSolution Started = F.C->Solution;
    F.C->SetCalculated(false);
    ASSERT_TRUE(F.C->Calculate());
    ASSERT_EQ(F.C->Solution.ResultCount(), Started.ResultCount());
    for (std::size_t i = 0; i < Started.Results.size(); ++i) {
      EXPECT_EQ(F.C->Solution.Results[i].GZ, Started.Results[i].GZ) << i;
      EXPECT_EQ(F.C->Solution.Results[i].Trim, Started.Results[i].Trim) << i;
    }
    DropItemCalculationCaches();
    F.C->SetCalculated(false);
    Rec->Asked.clear();
    ASSERT_TRUE(F.C->Calculate());
    ASSERT_FALSE(Rec->Asked.empty());
    EXPECT_NE(Rec->Asked.front().Trim, Upright);
    const TMavaLoadCaseSolution& Fresh = F.C->Solution;
    ASSERT_TRUE(Fresh.EquilibriumFound && Started.EquilibriumFound);
    ASSERT_EQ(Fresh.ResultCount(), Started.ResultCount());
    for (std::size_t i = 0; i < Fresh.Results.size(); ++i) {
      const TMavaLoadCaseData &a = Fresh.Results[i], &b = Started.Results[i];
      EXPECT_NEAR(a.Heel, b.Heel, 1e-3);
      WorstGZ = std::max(WorstGZ, std::fabs(a.GZ - b.GZ));
      WorstDraft = std::max(WorstDraft, std::fabs(a.Draft - b.Draft));
      WorstTrim = std::max(WorstTrim, std::fabs(a.Trim - b.Trim));
    }
    WorstDraft = std::max(WorstDraft, std::fabs(Fresh.MeanDraft - Started.MeanDraft));
    WorstTrim = std::max(WorstTrim, std::fabs(Fresh.Trim - Started.Trim));
    WorstList = std::max(WorstList, std::fabs(Fresh.List - Started.List));
  }
  std::printf("Recalculated against fresh: worst GZ %.2g m, draft %.2g m, trim %.2g m, list %.2g deg\n", WorstGZ,
              WorstDraft, WorstTrim, WorstList);
  EXPECT_LT(WorstGZ, 1e-4);
  EXPECT_LT(WorstDraft, 1e-4);
  EXPECT_LT(WorstTrim, 1e-4);
  EXPECT_LT(WorstList, 1e-3);
}

// A recalculation integrates its planes from the hull's planes the
// calculation before it kept (the list on the same side or, mirrored, on
// the other): its rows are those of the same recalculation with nothing of
// the hull kept, to rounding.
TEST(LoadCaseCalculate, ARecalculationFromKeptHullPlanesGivesTheRowsOfOneWithout) {
  struct TCase {
    const char* Name;
    std::function<void(TLcBarge&)> Change;
  };
  const TCase Cases[] = {
      {"slack tank from 50 to 40 %", [](TLcBarge& F) { F.C->Item(1)->SetWeight(0.4 * 10.0 * 6.0 * 4.0); }},
      {"weight moved across the centre line", [](TLcBarge& F) { F.Load->CentreOfGravity.Y = -0.8; }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TLcBarge F({LcL / 2 - 1.5, 0.8, LcKG}, LcRho * LcL * LcB * LcT * 0.97);
    F.Heels({0, 5, 10, 20, 30});
    TMavaTank* Tank = F.AddBoxTank({30.0, 2.0, 1.0}, {40.0, 8.0, 5.0}, MavaTanks::SidePort);
    TMavaLoadCaseItem* Liquid = F.C->AddItem();
    Liquid->SetLinkedObject(Tank);
    Liquid->SetDensity(1.0);
    Liquid->SetWeight(0.5 * 10.0 * 6.0 * 4.0);
    ASSERT_TRUE(F.C->Calculate());
    Case.Change(F);
    TMavaHydrostaticCalc& E = F.C->HydrostaticCalc();
    const std::uint64_t Uses = E.KeptPlaneUses;
    F.C->SetCalculated(false);
    ASSERT_TRUE(F.C->Calculate());
    EXPECT_GT(E.KeptPlaneUses, Uses + 5);
    const TMavaLoadCaseSolution Kept = F.C->Solution;
    // The same recalculation (it starts from the same floating positions)
    // with the hull's planes dropped.
    E.DropKeptPlanes();
    F.C->SetCalculated(false);
    ASSERT_TRUE(F.C->Calculate());
    const TMavaLoadCaseSolution& Without = F.C->Solution;
    ASSERT_EQ(Without.ResultCount(), Kept.ResultCount());
    for (std::size_t i = 0; i < Kept.Results.size(); ++i) {
      EXPECT_NEAR(Without.Results[i].GZ, Kept.Results[i].GZ, 1e-9) << i;
      EXPECT_NEAR(Without.Results[i].Draft, Kept.Results[i].Draft, 1e-9) << i;
      EXPECT_NEAR(Without.Results[i].Trim, Kept.Results[i].Trim, 1e-9) << i;
    }
    EXPECT_NEAR(Without.KM, Kept.KM, 1e-9);
    EXPECT_NEAR(Without.List, Kept.List, 1e-7);
  }
}

// A recalculation after a large change (the kept integration then lies far
// from the new floating position, the list on the other side, or the kept
// integration was made in other water or on level water) ends at the
// equilibrium a calculation from the condition alone finds, within the
// balance's tolerance, and that equilibrium is the wall-sided one.
TEST(LoadCaseCalculate, ARecalculationFarFromTheLastEndsAtTheFreshEquilibrium) {
  struct TFarCase {
    const char* Name;
    std::function<void(TLcBarge&)> Change;
  };
  const TFarCase Cases[] = {
      {"half again as heavy", [](TLcBarge& F) { F.Load->Weight *= 1.5; }},
      {"a third as heavy", [](TLcBarge& F) { F.Load->Weight /= 3.0; }},
      {"all but empty, 2 cm draft", [](TLcBarge& F) { F.Load->Weight /= 250.0; }},
      {"weight moved 8 m aft", [](TLcBarge& F) { F.Load->CentreOfGravity.X -= 8.0; }},
      {"weight moved across to starboard", [](TLcBarge& F) { F.Load->CentreOfGravity.Y = -0.5; }},
      {"fresh water",
       [](TLcBarge& F) {
         F.C->Settings.UseDensity = true;
         F.C->Settings.Density = 1.0;
       }},
      {"on a wave",
       [](TLcBarge& F) {
         F.C->Settings.Wave.Active = true;
         F.C->Settings.Wave.WaveLength = LcL;
         F.C->Settings.Wave.WaveHeight = 2.0;
         F.C->Settings.Wave.CrestPosition = LcL / 2;
       }},
  };
  for (const bool FreeTrim : {true, false}) {
    for (const TFarCase& Case : Cases) {
      SCOPED_TRACE(testing::Message() << Case.Name << (FreeTrim ? "" : ", heeled at the upright trim"));
      TLcBarge F({LcL / 2 + 1.0, 0.3, LcKG});
      F.List->Options.FreeTrim = FreeTrim;
      // The open barge's deck edge dips at 26.6 degrees, at 14 when half again
      // as heavy.
      F.Heels({0, 3, 6, 9, 12});
      ASSERT_TRUE(F.C->Calculate());
      Case.Change(F);
      F.C->SetCalculated(false);
      ASSERT_TRUE(F.C->Calculate());
      const TMavaLoadCaseSolution Started = F.C->Solution;
      DropItemCalculationCaches();
      F.C->SetCalculated(false);
      ASSERT_TRUE(F.C->Calculate());
      const TMavaLoadCaseSolution& Fresh = F.C->Solution;
      ASSERT_TRUE(Started.EquilibriumFound);
      ASSERT_TRUE(Fresh.EquilibriumFound);
      ASSERT_EQ(Fresh.ResultCount(), Started.ResultCount());
      for (std::size_t i = 0; i < Fresh.Results.size(); ++i) {
        const TMavaLoadCaseData &a = Fresh.Results[i], &b = Started.Results[i];
        SCOPED_TRACE(a.Heel);
        EXPECT_NEAR(a.Heel, b.Heel, 1e-3);
        EXPECT_NEAR(a.GZ, b.GZ, 1e-4);
        EXPECT_NEAR(a.Draft, b.Draft, 1e-4);
        EXPECT_NEAR(a.Trim, b.Trim, 1e-3);
        EXPECT_NEAR(a.Displacement, b.Displacement, 1e-5 * a.Displacement);
      }
      EXPECT_NEAR(Fresh.List, Started.List, 1e-3);
      EXPECT_NEAR(Fresh.Trim, Started.Trim, 1e-3);
      EXPECT_NEAR(Fresh.MeanDraft, Started.MeanDraft, 1e-4);
      if (!F.C->Settings.Wave.Active) {
        // Level water: the draft carries the weight in the water's density,
        // and the trim and list are the wall-sided ones.
        const double Rho = F.C->Settings.UseDensity ? F.C->Settings.Density : LcRho;
        TBoxForm Box;
        Box.T = F.Load->Weight / (Rho * LcL * LcB);
        EXPECT_NEAR(Started.MeanDraft, Box.T, 2e-3);
        const T3DCoordinate& G = F.Load->CentreOfGravity;
        EXPECT_NEAR(Started.Trim, LcL * std::tan(Box.Equilibrium(G.X - LcL / 2, true)), 0.02);
        // The list of the wall-sided formula without trim, where trimmed
        // little (a metre of trim takes some 0.03 degree off it).
        if (std::fabs(G.X - LcL / 2) < 2.0) EXPECT_NEAR(Started.List, Box.Equilibrium(G.Y, false) / LcRad, 0.05);
      }
    }
  }
}

// Two conditions sharing a slack tank, calculated in either order in two
// fresh models and then recalculated after a change of filling: each
// condition's rows come out the same bits whatever was calculated before
// it (the tank keeps what it measured for the other condition).
TEST(LoadCaseCalculate, TheOrderOfTwoConditionsChangesNeithersRows) {
  struct TTwoConditions {
    TLcBarge F{{LcL / 2 - 1.0, 0.4, LcKG}, 0.97 * LcRho * LcL * LcB * LcT};
    TMavaLoadCase* Other = F.List->AddLoadCase();
    TMavaLoadCaseItem* Liquid[2] = {F.C->AddItem(), nullptr};
    TTwoConditions() {
      F.Heels({0, 10, 20, 35});
      TMavaTank* Tank = F.AddBoxTank({30.0, 2.0, 1.0}, {40.0, 8.0, 5.0}, MavaTanks::SidePort);
      TMavaLoadCaseItem* Load = Other->AddItem();
      Load->Name = "Cargo";
      Load->Weight = 0.95 * LcRho * LcL * LcB * LcT;
      Load->CentreOfGravity = {LcL / 2 + 0.5, -0.2, LcKG};
      Liquid[1] = Other->AddItem();
      const double Fill[2] = {0.5, 0.7};
      for (int i = 0; i < 2; ++i) {
        Liquid[i]->SetLinkedObject(Tank);
        Liquid[i]->SetDensity(1.0);
        Liquid[i]->SetWeight(Fill[i] * 10.0 * 6.0 * 4.0);
      }
    }
    TMavaLoadCase* Condition(int i) { return i == 0 ? F.C : Other; }
  };
  // Rows of both conditions: calculated, then recalculated at a new filling.
  auto RowsOf = [](bool OtherFirst) {
    TTwoConditions T;
    std::vector<std::vector<TMavaLoadCaseData>> Rows(4);
    for (int Round = 0; Round < 2; ++Round) {
      if (Round == 1)
        for (int i = 0; i < 2; ++i) {
          T.Liquid[i]->SetWeight(T.Liquid[i]->Weight * 0.8);
          T.Condition(i)->SetCalculated(false);
        }
      for (int k = 0; k < 2; ++k) {
        const int i = OtherFirst ? 1 - k : k;
        EXPECT_TRUE(T.Condition(i)->Calculate());
        Rows[2 * Round + i] = T.Condition(i)->Solution.Results;
      }
    }
    return Rows;
  };
  const auto A = RowsOf(false), B = RowsOf(true);
  for (std::size_t r = 0; r < A.size(); ++r) {
    SCOPED_TRACE(r);
    ASSERT_EQ(A[r].size(), B[r].size());
    ASSERT_FALSE(A[r].empty());
    for (std::size_t i = 0; i < A[r].size(); ++i) {
      EXPECT_EQ(A[r][i].Heel, B[r][i].Heel) << i;
      EXPECT_EQ(A[r][i].GZ, B[r][i].GZ) << i;
      EXPECT_EQ(A[r][i].Trim, B[r][i].Trim) << i;
      EXPECT_EQ(A[r][i].Draft, B[r][i].Draft) << i;
    }
  }
}

// A recalculation aborted halfway keeps none of its floating positions: the
// next one, unchanged, floats where a calculation from the condition alone
// floats, within the balance's tolerance, not on the half-swept positions.
TEST(LoadCaseCalculate, ARecalculationAbortedHalfwayLeavesNoHalfKeptStarts) {
  TLcBarge F({LcL / 2 - 1.0, 0.3, LcKG});
  F.Heels({0, 3, 6, 9, 12});
  ASSERT_TRUE(F.C->Calculate());
  F.Load->Weight *= 1.3;
  F.Load->CentreOfGravity = {LcL / 2 + 2.0, -0.3, LcKG};
  F.M->Edit = std::make_unique<TMavaEdit>(*F.M);
  int Steps = 0;
  F.M->Edit->OnCalculationStep = [&](void*, bool& Abort) { Abort = ++Steps == 3; };
  F.C->SetCalculated(false);
  EXPECT_FALSE(F.C->Calculate());
  EXPECT_EQ(Steps, 3);
  EXPECT_FALSE(F.C->Calculated());
  F.C->SetCalculated(false);
  ASSERT_TRUE(F.C->Calculate());
  const TMavaLoadCaseSolution After = F.C->Solution;
  DropItemCalculationCaches();
  F.C->SetCalculated(false);
  ASSERT_TRUE(F.C->Calculate());
  const TMavaLoadCaseSolution& Fresh = F.C->Solution;
  ASSERT_TRUE(After.EquilibriumFound && Fresh.EquilibriumFound);
  EXPECT_LT(After.List, 0.0);
  ASSERT_EQ(After.ResultCount(), Fresh.ResultCount());
  for (std::size_t i = 0; i < Fresh.Results.size(); ++i) {
    SCOPED_TRACE(Fresh.Results[i].Heel);
    EXPECT_NEAR(After.Results[i].Heel, Fresh.Results[i].Heel, 1e-3);
    EXPECT_NEAR(After.Results[i].GZ, Fresh.Results[i].GZ, 1e-4);
    EXPECT_NEAR(After.Results[i].Draft, Fresh.Results[i].Draft, 1e-4);
    EXPECT_NEAR(After.Results[i].Trim, Fresh.Results[i].Trim, 1e-3);
  }
}

// The trim of a row is the difference of the drafts at the perpendiculars
// on the centre line, read off its waterplane. On its side the centre line
// lies in the waterplane and that difference has no finite value: the trim
// reported there is the one the waterplane's slope along the ship gives,
// Lpp tan(trim angle) (a cylinder G aft of its middle, down by the stern
// at every heel).
TEST(LoadCaseCalculate, OnItsSideTheTrimIsTheWaterplanesSlopeAlongTheShip) {
  const double R = 5.0, Draft = 4.0, L = 20.0;
  auto M = LcCylinder(80, R);
  const double a = std::acos((R - Draft) / R);
  TMavaLoadCaseList* List = LoadCaseListOf(M.get());
  List->Options.HeelAngles.UseRange = false;
  List->Options.HeelAngles.SetValues({0, 45, 90});
  TMavaLoadCase* C = List->AddLoadCase();
  TMavaLoadCaseItem* Load = C->AddItem();
  Load->Weight = LcRho * L * R * R * (a - std::sin(a) * std::cos(a));
  Load->CentreOfGravity = {L / 2 - 0.3, 0.0, 3.0};
  ASSERT_TRUE(C->Calculate());
  ASSERT_EQ(C->Solution.ResultCount(), 3);
  const auto& Rows = C->Solution.Results;
  for (int i = 0; i < 2; ++i) {
    const T3DPlane& P = Rows[i].WaterlinePlane;
    EXPECT_NEAR(Rows[i].Trim, -P.A * L / P.C, 1e-6) << Rows[i].Heel;
  }
  const T3DPlane& Side = Rows[2].WaterlinePlane;
  EXPECT_NEAR(Rows[2].Heel, 90.0, 1e-9);
  EXPECT_NEAR(Rows[2].Trim, -Side.A * L / std::sqrt(Side.B * Side.B + Side.C * Side.C), 1e-6);
  EXPECT_LT(Rows[0].Trim, -0.05);
  EXPECT_LT(Rows[2].Trim, 0.0);
  EXPECT_GT(Rows[2].Trim, 2 * Rows[0].Trim);
}

// GZ = (R - KG) sin phi holds for a circular cylinder with any trim: the
// pressure on its shell acts through the axis and that on its ends along
// it. With G aft of the middle it trims by the stern at every heel, past
// 90 degrees too, where the engine's trim (the drafts on the centre line)
// changes sign; a calculation after a change and one from nothing agree.
TEST(LoadCaseCalculate, ATrimmedCylinderRightsWithRMinusKGSinPhiAtEveryHeel) {
  const double R = 5.0, KG = 3.0, L = 20.0;
  // Deeper than its axis and upside down the cylinder trims by tens of
  // degrees, its ends out of the water: that one goes to 100 degrees.
  for (const double Draft : {3.0, 7.5}) {
    SCOPED_TRACE(Draft);
    auto M = LcCylinder(80, R);
    const double a = std::acos((R - Draft) / R);
    TMavaLoadCaseList* List = LoadCaseListOf(M.get());
    List->Options.HeelAngles.UseRange = false;
    std::vector<double> Heels{0, 10, 20, 30, 40, 50, 60, 70, 80, 85, 89, 90, 100};
    if (Draft < R) Heels.insert(Heels.end(), {120, 150, 180});
    List->Options.HeelAngles.SetValueArray(Heels);
    TMavaLoadCase* C = List->AddLoadCase();
    TMavaLoadCaseItem* Load = C->AddItem();
    Load->Weight = LcRho * L * R * R * (a - std::sin(a) * std::cos(a));
    Load->CentreOfGravity = {L / 2 - 0.4, 0.0, KG};
    auto Engine = std::make_unique<TLcRecordingEngine>();
    TLcRecordingEngine* Rec = Engine.get();
    C->SetEngine(std::move(Engine));
    ASSERT_TRUE(C->Calculate());
    Load->Weight *= 1.03;
    Load->CentreOfGravity.X -= 0.2;
    std::vector<TMavaLoadCaseData> Warm;
    for (int Pass = 0; Pass < 2; ++Pass) {
      SCOPED_TRACE(Pass);
      if (Pass == 1) DropItemCalculationCaches();
      C->SetCalculated(false);
      Rec->Asked.clear();
      ASSERT_TRUE(C->Calculate());
      const auto& Rows = C->Solution.Results;
      ASSERT_EQ(Rows.size(), Heels.size());
      for (std::size_t i = 0; i < Rows.size(); ++i) {
        const TMavaLoadCaseData& Row = Rows[i];
        SCOPED_TRACE(Row.Heel);
        EXPECT_NEAR(Row.GZ, (R - KG) * std::sin(Row.Heel * LcRad), 2e-3);
        EXPECT_NEAR(Row.Displacement, Load->Weight, 1e-4 * Load->Weight);
        // By the stern: the waterplane rises towards the aft end.
        const T3DPlane& P = Row.WaterlinePlane;
        const double n = std::sqrt(P.A * P.A + P.B * P.B + P.C * P.C);
        EXPECT_GT(P.A / n, 0.01);
        // The draft on the centre line has no meaning on its side: the
        // waterplanes are compared, within the balance's tolerance.
        // Each heeled balance starts near the trim angle it floats at,
        // near 90 degrees and past it too (the upright one starts where
        // the last calculation floated, or from an estimate).
        const auto First = std::find_if(Rec->Asked.begin(), Rec->Asked.end(),
                                        [&](const TLcRecordingEngine::TAsked& A) { return std::fabs(A.Heel - Row.Heel) < 0.02; });
        ASSERT_NE(First, Rec->Asked.end());
        const double h = std::fabs(90.0 - Row.Heel) < 0.01 ? 89.99 : Row.Heel;
        const double Started = std::atan(-First->Trim * std::cos(h * LcRad) / L), Floats = std::asin(P.A / n);
        if (Row.Heel > 0.0) EXPECT_NEAR(Started, Floats, 1.0 * LcRad);
        if (Pass == 1) {
          const T3DPlane& Q = Warm[i].WaterlinePlane;
          const double m = std::sqrt(Q.A * Q.A + Q.B * Q.B + Q.C * Q.C);
          EXPECT_NEAR(Row.GZ, Warm[i].GZ, 1e-4);
          EXPECT_NEAR(P.A / n, Q.A / m, 2e-4);
          EXPECT_NEAR(P.D / n, Q.D / m, 1e-3);
        }
      }
      Warm = Rows;
    }
  }
}

// The cylinder of the test above loaded from below its axis to above it
// (from trimming a little to tens of degrees near 90 degrees of heel), and
// back: the recalculation from the kept positions floats every heel where a
// calculation from the condition alone floats it, and GZ stays
// (R - KG) sin phi.
TEST(LoadCaseCalculate, ACylinderLoadedPastItsAxisRecalculatesToTheFreshPlanes) {
  const double R = 5.0, KG = 3.0, L = 20.0;
  const auto WeightAt = [&](double Draft) {
    const double a = std::acos((R - Draft) / R);
    return LcRho * L * R * R * (a - std::sin(a) * std::cos(a));
  };
  for (const auto& [From, To] : {std::pair{3.0, 7.5}, std::pair{7.5, 3.0}}) {
    SCOPED_TRACE(From);
    auto M = LcCylinder(80, R);
    TMavaLoadCaseList* List = LoadCaseListOf(M.get());
    List->Options.HeelAngles.UseRange = false;
    const std::vector<double> Heels{0, 20, 45, 70, 85, 89, 90, 100};
    List->Options.HeelAngles.SetValueArray(Heels);
    TMavaLoadCase* C = List->AddLoadCase();
    TMavaLoadCaseItem* Load = C->AddItem();
    Load->Weight = WeightAt(From);
    Load->CentreOfGravity = {L / 2 - 0.4, 0.0, KG};
    ASSERT_TRUE(C->Calculate());
    Load->Weight = WeightAt(To);
    Load->CentreOfGravity.X = L / 2 - 0.6;
    C->SetCalculated(false);
    ASSERT_TRUE(C->Calculate());
    const std::vector<TMavaLoadCaseData> Warm = C->Solution.Results;
    DropItemCalculationCaches();
    C->SetCalculated(false);
    ASSERT_TRUE(C->Calculate());
    const std::vector<TMavaLoadCaseData>& Fresh = C->Solution.Results;
    ASSERT_EQ(Warm.size(), Heels.size());
    ASSERT_EQ(Fresh.size(), Heels.size());
    for (std::size_t i = 0; i < Heels.size(); ++i) {
      SCOPED_TRACE(Heels[i]);
      EXPECT_NEAR(Warm[i].GZ, (R - KG) * std::sin(Heels[i] * LcRad), 2e-3);
      EXPECT_NEAR(Warm[i].Displacement, Load->Weight, 1e-4 * Load->Weight);
      EXPECT_NEAR(Warm[i].GZ, Fresh[i].GZ, 1e-4);
      const T3DPlane &P = Warm[i].WaterlinePlane, &Q = Fresh[i].WaterlinePlane;
      const double n = std::sqrt(P.A * P.A + P.B * P.B + P.C * P.C), m = std::sqrt(Q.A * Q.A + Q.B * Q.B + Q.C * Q.C);
      EXPECT_NEAR(P.A / n, Q.A / m, 2e-4);
      EXPECT_NEAR(P.D / n, Q.D / m, 1e-3);
    }
  }
}

TEST(LoadCaseCalculate, AbortOverweightAndUnfoundEquilibriumLeaveNoFloatingPosition) {
  {
    // Aborted at the first heel: nothing calculated, no rows.
    TLcBarge F;
    F.M->Edit = std::make_unique<TMavaEdit>(*F.M);
    int Steps = 0;
    F.M->Edit->OnCalculationStep = [&](void* Sender, bool& Abort) {
      EXPECT_EQ(Sender, F.C);
      ++Steps;
      Abort = true;
    };
    TDialogRecorder Dialogs;
    EXPECT_FALSE(F.C->Calculate());
    EXPECT_EQ(Steps, 1);
    EXPECT_FALSE(F.C->Calculated());
    EXPECT_EQ(F.C->Solution.ResultCount(), 0);
    EXPECT_EQ(Dialogs->BusyDepth, 0);
  }
  {
    // More weight than the barge can carry: no floating position, status
    // bits, no rows, no criteria.
    TLcBarge F({LcL / 2, 0.0, LcKG}, 2 * LcRho * LcL * LcB * LcH);
    TScriptedCriteriaSet Set;
    F.C->AddCriterionSection(&Set);
    EXPECT_FALSE(F.C->Calculate());
    const TMavaLoadCaseSolution& S = F.C->Solution;
    EXPECT_TRUE(S.Calculated);
    EXPECT_TRUE(S.NoEquilibrium);
    EXPECT_NE(S.Warnings & 15, 0);
    EXPECT_EQ(S.ResultCount(), 0);
    EXPECT_FALSE(S.EquilibriumFound);
    EXPECT_TRUE(LcJudged(Set).empty());
  }
  {
    // Every trial of the equilibrium search fails (the listed heels float):
    // the list is not found, bit 16, no particulars and no verdicts.
    TLcBarge F({LcL / 2, 0.3, LcKG});
    F.Heels({0, 5, 10});
    TScriptedCriteriaSet Set;
    F.C->AddCriterionSection(&Set);
    auto Engine = std::make_unique<TLcHookedEngine>();
    Engine->Before = [](TMavaHydrostaticCalc& Calc) {
      const double h = std::fabs(Calc.GetHeel());
      return h < 1e-9 || std::fabs(h - 5) < 1e-9 || std::fabs(h - 10) < 1e-9;
    };
    F.C->SetEngine(std::move(Engine));
    EXPECT_TRUE(F.C->Calculate());
    const TMavaLoadCaseSolution& S = F.C->Solution;
    EXPECT_TRUE(S.Calculated);
    EXPECT_FALSE(S.EquilibriumFound);
    EXPECT_NE(S.Warnings & MavaLoadCaseWarning::NoEquilibriumHeel, 0);
    EXPECT_EQ(S.ResultCount(), 3);
    EXPECT_EQ(S.RollPeriod, 0.0);
    EXPECT_EQ(S.GMSolid, S.KM - F.C->CentreOfGravity().Z);  // the upright values stay
    EXPECT_TRUE(LcJudged(Set).empty());
  }
}

TEST(LoadCaseCalculate, CleanUpRestoresTheProjectWhenTheEngineThrows) {
  TLcBarge F;
  TMavaSubdivisionLayer* Extra = F.M->Surface->AddNewLayer();
  Extra->SetUseInHydrostatics(false);
  TScriptedCriteriaSet Checks;
  Checks.Layers = {Extra};
  TScriptedCriteriaSet Loadicator;
  Loadicator.SetKindValue = 2;
  F.C->AddCriterionSection(&Checks);
  F.C->AddCriterionSection(&Loadicator);
  TMavaTank* Tank = TankListOf(F.M.get())->AddTank(TTavrenBase::Create<TMavaTank>(F.M.get()));
  Tank->Used = false;
  F.M->LoadingComputerFlag = true;
  F.M->LoadicatorData->Tanks = {Tank};
  F.C->Settings.UseDensity = true;
  F.C->Settings.Density = 1.0;
  F.M->SetFileChanged(false);
  TDialogRecorder Dialogs;
  auto Engine = std::make_unique<TLcHookedEngine>();
  TLcHookedEngine* Hooked = Engine.get();
  Engine->Before = [&](TMavaHydrostaticCalc&) -> bool {
    // While it runs the calculation has changed the project ...
    EXPECT_TRUE(Extra->GetUseInHydrostatics());
    EXPECT_TRUE(Tank->Used);
    EXPECT_EQ(F.M->ProjectSettings->WaterDensity(), 1.0);
    EXPECT_EQ(Dialogs->BusyDepth, 1);
    if (Hooked->Balances == 3) throw std::runtime_error("engine");
    return true;
  };
  F.C->SetEngine(std::move(Engine));
  EXPECT_THROW(F.C->Calculate(), std::runtime_error);
  // ... and has put it back.
  EXPECT_FALSE(Extra->GetUseInHydrostatics());
  EXPECT_FALSE(Tank->Used);
  EXPECT_EQ(F.M->ProjectSettings->WaterDensity(), LcRho);
  EXPECT_EQ(Dialogs->BusyDepth, 0);
  EXPECT_FALSE(F.C->Calculated());
  EXPECT_FALSE(F.M->GetFileChanged());
  EXPECT_FALSE(F.C->HydrostaticCalc().FollowsDraftSearches());
}

// In a wave with crest/trough averaging the rows are the means of both
// calculations at the listed heels: the equilibrium rows go.
TEST(LoadCaseCalculate, CrestAndTroughAveragingKeepsTheListedHeels) {
  TLcBarge F({LcL / 2, 0.3, LcKG});
  F.Heels({0, 5, 10});
  TMavaWaveSettings& Wave = F.C->Settings.Wave;
  Wave.Active = true;
  // Not a whole number of waves along the box, so crest and trough differ.
  Wave.WaveLength = 0.75 * LcL;
  Wave.WaveHeight = 2.0;
  Wave.CrestPosition = 0.0;
  ASSERT_TRUE(F.C->Calculate());
  const std::vector<TMavaLoadCaseData> Crest = F.C->Solution.Results;
  ASSERT_EQ(Crest.size(), 4u);  // with the list's row
  F.C->Settings.AverageCrestTrough = true;
  F.C->SetCalculated(false);
  ASSERT_TRUE(F.C->Calculate());
  const TMavaLoadCaseSolution& S = F.C->Solution;
  EXPECT_TRUE(S.EquilibriumFound);
  ASSERT_EQ(S.ResultCount(), 3);
  const double Heels[] = {0, 5, 10};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(S.Results[i].Heel, Heels[i], 1e-9);
  // The mean of the crest's and the trough's rows.
  const double CrestGZ = Crest[1].GZ;
  TLcBarge T({LcL / 2, 0.3, LcKG});
  T.Heels({0, 5, 10});
  T.C->Settings.Wave = Wave;
  T.C->Settings.Wave.WaveHeight = -2.0;
  ASSERT_TRUE(T.C->Calculate());
  const double TroughGZ = T.C->Solution.Results[1].GZ;
  EXPECT_NEAR(S.Results[1].GZ, (CrestGZ + TroughGZ) / 2, 1e-9);
}

TEST(LoadCaseQuickSolution, UprightBalanceMaxDraftAndItsLifetime) {
  TLcBarge F;
  TMavaLoadcaseQuickSolution& Q = F.C->QuickSolution();
  EXPECT_FALSE(Q.IsUpToDate());
  // Without draft criteria the project's draft limits.
  EXPECT_NEAR(Q.GetMaxDraft(), LcT, 1e-12);
  EXPECT_TRUE(Q.MaxDraftFromProject);
  EXPECT_NEAR(Q.BalanceResult.Draft, LcT, 1e-3);
  EXPECT_NEAR(Q.KM, TBoxForm{}.KB() + TBoxForm{}.BM(), 1e-3);
  EXPECT_NEAR(Q.MaxDisplacement, LcRho * LcL * LcB * LcT, 1e-6 * LcRho * LcL * LcB * LcT);
  EXPECT_TRUE(Q.IsUpToDate());
  // Only draft criteria of the criterion's own class count.
  TScriptedCriteriaSet Set;
  Set.DraftList = {{6.0, 0.5, true}, {4.0, 0.0, false}, {7.0, 0.25, true}};
  F.C->AddCriterionSection(&Set);
  // Marked not calculated, the condition drops the cache, although its
  // weight and centre stay.
  F.C->SetCalculated(false);
  EXPECT_FALSE(Q.IsUpToDate());
  EXPECT_NEAR(Q.GetMaxDraft(), 5.5, 1e-12);
  EXPECT_FALSE(Q.MaxDraftFromProject);
  EXPECT_NEAR(Q.MaxDisplacement, LcRho * LcL * LcB * 5.5, 1e-6 * LcRho * LcL * LcB * 5.5);
  // The condition's own calculation is where it was.
  EXPECT_EQ(F.C->HydrostaticCalc().GetHeel(), 0.0);
  EXPECT_EQ(F.C->HydrostaticCalc().GetDraft(), 0.0);
  // A change of weight makes it stale; so does the model's rebuild.
  EXPECT_TRUE(Q.IsUpToDate());
  F.Load->Weight += 1.0;
  EXPECT_FALSE(Q.IsUpToDate());
  Q.Update();
  EXPECT_TRUE(Q.IsUpToDate());
  F.M->Rebuild();
  EXPECT_FALSE(Q.IsUpToDate());
}

// The tank weight that brings G over B: a box tank's liquid keeps its
// centre's y at any filling, so w = moment / lever, or the full tank.
TEST(LoadCaseQuickSolution, BalancingWeightOfATankAndOfAPointLoad) {
  for (const double Offset : {200.0, 2000.0}) {
    SCOPED_TRACE(Offset);
    TLcBarge F;
    TMavaLoadCaseItem* Heeling = F.C->AddItem();
    Heeling->Weight = 100.0;
    Heeling->CentreOfGravity = {LcL / 2, -Offset / 100.0, 4.0};
    TMavaTank* Tank = F.AddBoxTank({45.0, 2.0, 1.0}, {55.0, 6.0, 5.0}, MavaTanks::SidePort);
    TMavaLoadCaseItem* Liquid = F.C->AddItem();
    Liquid->SetLinkedObject(Tank);
    Liquid->SetDensity(1.0);
    double w = -1.0;
    EXPECT_FALSE(F.Load->BalancingWeight(w));  // a point load on the centre line has no lever
    ASSERT_TRUE(Liquid->BalancingWeight(w));
    const double Full = 1.0 * 10 * 4 * 4;
    EXPECT_NEAR(w, std::min(Offset / 4.0, Full), 0.01 * Full);
  }
}

}  // namespace

namespace {

// A sweep of more heels than the hull keeps planes for (free to trim, each
// heel's balance keeps a plane at every normal it tries): the
// recalculation after a small change replaces kept planes it will need
// again; the same recalculation again gives its rows bit for bit, and one
// with nothing of the hull kept gives them to rounding.
TEST(LoadCaseCalculate, ALongSweepOverflowingTheKeptPlanesRepeatsAndMatchesOneWithout) {
  for (const bool FreeTrim : {true, false}) {
    SCOPED_TRACE(FreeTrim ? "free trim" : "at the upright trim");
    TLcBarge F({LcL / 2 - 1.5, 0.4, LcKG}, LcRho * LcL * LcB * LcT * 0.97);
    F.List->Options.FreeTrim = FreeTrim;
    F.List->Options.HeelAngles.UseRange = true;
    F.List->Options.HeelAngles.InitRange(0.0, 60.0, 0.5);
    ASSERT_TRUE(F.C->Calculate());
    F.Load->Weight *= 1.0002;
    TMavaHydrostaticCalc& E = F.C->HydrostaticCalc();
    F.C->SetCalculated(false);
    ASSERT_TRUE(F.C->Calculate());
    const TMavaLoadCaseSolution Kept = F.C->Solution;
    const std::uint64_t Uses = E.KeptPlaneUses;
    F.C->SetCalculated(false);
    ASSERT_TRUE(F.C->Calculate());
    EXPECT_GT(E.KeptPlaneUses, Uses);
    const TMavaLoadCaseSolution Again = F.C->Solution;
    E.DropKeptPlanes();
    F.C->SetCalculated(false);
    ASSERT_TRUE(F.C->Calculate());
    const TMavaLoadCaseSolution& Without = F.C->Solution;
    ASSERT_EQ(Again.ResultCount(), Kept.ResultCount());
    ASSERT_EQ(Without.ResultCount(), Kept.ResultCount());
    for (std::size_t i = 0; i < Kept.Results.size(); ++i) {
      EXPECT_EQ(Again.Results[i].GZ, Kept.Results[i].GZ) << i;
      EXPECT_EQ(Again.Results[i].Draft, Kept.Results[i].Draft) << i;
      EXPECT_EQ(Again.Results[i].Trim, Kept.Results[i].Trim) << i;
      EXPECT_NEAR(Without.Results[i].GZ, Kept.Results[i].GZ, 1e-9) << i;
      EXPECT_NEAR(Without.Results[i].Draft, Kept.Results[i].Draft, 1e-9) << i;
      EXPECT_NEAR(Without.Results[i].Trim, Kept.Results[i].Trim, 1e-9) << i;
    }
    EXPECT_NEAR(Without.KM, Kept.KM, 1e-9);
  }
}

}  // namespace
