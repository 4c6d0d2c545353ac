// A tank item's contents against closed forms: a rectangular tank in a box
// barge, half filled, gives its weight, its centre at half the filled height
// and the free-surface moment rho l b^3 / 12; heeled, the liquid plane turns
// with the waterplane, solid spoil stays level; the fixed fillings of modes
// 3 and 4 take the surface of a heeled box (cut by the deck head at 98 %);
// sliding cargo tilts as far as it is liquid; soundings, ullages and the
// liquid's ends are distances in the box; the equilibrium centre moves by
// the wall-sided formula; the tank's density is the item's only while the
// calculation runs, also when it throws.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "support/ModelFixtures.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaScopedDensity.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"
#include "support/CornerCompartment.h"
#include "hydrostatics/MavaImportedTables.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "tanks/MavaTankParts.h"

namespace {

constexpr double CalcL = 4.0, CalcB = 2.0, CalcH = 3.0, CalcFloor = 0.2, CalcRho = 0.85;

struct TCalcFixture {
  std::unique_ptr<TTavren> M = OpenBoxBarge(40.0, 10.0, 6.0);
  TMavaTank* Tank = nullptr;
  TCornerCompartment* Box = nullptr;
  TMavaLoadCase* C = nullptr;
  TMavaLoadCaseItem* Item = nullptr;
  TCalcFixture() {
    Tank = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
    Tank->Density = 1.0;
    auto c = TTavrenBase::Create<TCornerCompartment>(M.get());
    c->Corners = {{10.0, 0.5, CalcFloor}, {10.0 + CalcL, 0.5 + CalcB, CalcFloor + CalcH}};
    c->Permeability = 1.0;
    c->Side = MavaTanks::SidePort;
    Box = c.get();
    Tank->AddCompartment(std::move(c));
    C = LoadCaseListOf(M.get())->AddLoadCase();
    Item = C->AddItem();
    Item->SetLinkedObject(Tank);
    Item->SetDensity(CalcRho);
  }
};

TEST(TankItemCalc, HalfFilledUprightAgreesWithTheClosedForms) {
  TCalcFixture F;
  const double Half = CalcRho * CalcL * CalcB * CalcH / 2;
  F.Item->SetWeight(Half);
  F.M->SetFileChanged(false);
  F.Item->CalculateTank();
  const TMavaItemResults& R = F.Item->Results;
  EXPECT_TRUE(F.Item->ResultsValid());
  EXPECT_FALSE(F.Item->TankInvalid);
  EXPECT_NEAR(R[MavaItemResult::LiquidWeight], Half, 0.02 * Half);
  EXPECT_NEAR(R[MavaItemResult::Filling], 50.0, 1e-9);
  EXPECT_NEAR(R[MavaItemResult::Centre], 12.0, 1e-6);
  EXPECT_NEAR(R[MavaItemResult::Centre + 1], 1.5, 1e-6);
  // Half the filled height above the floor; the level within 2 % of the height.
  EXPECT_NEAR(R[MavaItemResult::Centre + 2], CalcFloor + CalcH / 4, 0.02 * CalcH);
  const double Fsm = CalcRho * CalcL * CalcB * CalcB * CalcB / 12;
  EXPECT_NEAR(R[MavaItemResult::FreeSurfaceMoment], Fsm, 0.02 * Fsm);
  // The shift of liquids is included (the default): the levers take no moment.
  EXPECT_EQ(R[24], 0.0);
  // Kept for upright use; nothing of the model changed.
  EXPECT_EQ(F.Item->UprightResults, R);
  EXPECT_DOUBLE_EQ(F.Tank->Density, 1.0);
  EXPECT_FALSE(F.M->GetFileChanged());
  EXPECT_NEAR(F.C->TotalFreeSurfaceMoment(), Fsm, 0.02 * Fsm);

  // Mode 5 takes no free surface; above the threshold mode 0 neither.
  F.Item->SetFreeSurfaceMode(5);
  F.Item->CalculateTank();
  EXPECT_EQ(F.Item->Results[MavaItemResult::FreeSurfaceMoment], 0.0);
  F.Item->SetFreeSurfaceMode(0);
  F.Item->SetWeight(0.99 * CalcRho * CalcL * CalcB * CalcH);
  F.Item->CalculateTank();
  EXPECT_EQ(F.Item->Results[MavaItemResult::FreeSurfaceMoment], 0.0);

  // SetWeight clamps to the full tank and returns to a weight filling.
  F.Item->FillingMode = 1;
  F.Item->SetWeight(1e6);
  EXPECT_EQ(F.Item->FillingMode, 0);
  EXPECT_NEAR(F.Item->Weight, CalcRho * CalcL * CalcB * CalcH, 1e-9);
}

// The modes' rules on the box, whose largest free surface is the one at
// any level: rho l b^3 / 12.
TEST(TankItemCalc, FreeSurfaceModesOnEmptyAndHalfFilledTanks) {
  const double Fsm = CalcRho * CalcL * CalcB * CalcB * CalcB / 12;
  const double Half = CalcRho * CalcL * CalcB * CalcH / 2;
  struct {
    std::uint8_t Mode;
    double Weight;
    bool Shift;
    double Moment, Lever;
  } Cases[] = {
      {2, 0.0, true, Fsm, Fsm},     // the maximum for every filling, empty too
      {1, 0.0, true, 0.0, 0.0},     // only for a filling above 0
      {0, 0.0, true, 0.0, 0.0},
      {1, Half, true, Fsm, Fsm},    // the maximum corrects the levers as well
      {0, Half, false, Fsm, Fsm},   // without the shift of liquids the levers take it
      {5, Half, false, 0.0, 0.0},
  };
  for (const auto& K : Cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(K.Mode) << " weight " << K.Weight << " shift " << K.Shift);
    TCalcFixture F;
    LoadCaseListOf(F.M.get())->Options.IncludeShiftOfCOG = K.Shift;
    F.Item->SetFreeSurfaceMode(K.Mode);
    F.Item->SetWeight(K.Weight);
    F.Item->CalculateTank();
    EXPECT_NEAR(F.Item->Results[MavaItemResult::FreeSurfaceMoment], K.Moment, 0.02 * Fsm);
    EXPECT_NEAR(F.Item->Results[24], K.Lever, 0.02 * Fsm);
    EXPECT_DOUBLE_EQ(F.Tank->Density, 1.0);
  }
}

TEST(TankItemCalc, TheLiquidPlaneTurnsWithTheWaterplaneAndSolidSpoilStaysLevel) {
  TCalcFixture F;
  F.Item->SetWeight(CalcRho * CalcL * CalcB * CalcH / 2);
  F.Item->CalculateTank();
  const TMavaItemResults Upright = F.Item->UprightResults;
  F.C->HydrostaticCalc().SetHeel(10.0);
  const T3DPlane W = F.C->HydrostaticCalc().WaterlinePlane();
  const double Lw = std::sqrt(W.A * W.A + W.B * W.B + W.C * W.C);
  ASSERT_GT(std::fabs(W.B / Lw), 0.1);  // the waterplane is heeled

  for (std::uint8_t Kind : {std::uint8_t(ikTankLiquid), std::uint8_t(ikSolidSpoil)}) {
    SCOPED_TRACE(int(Kind));
    F.Item->SetKind(Kind);
    F.Item->SetWeight(CalcRho * CalcL * CalcB * CalcH / 2);
    F.C->HydrostaticCalc().SetHeel(10.0);
    F.Item->CalculateTank();
    const TMavaItemResults& R = F.Item->Results;
    const double A = R[15], B = R[16], Cz = R[17];
    const double Lp = std::sqrt(A * A + B * B + Cz * Cz);
    ASSERT_GT(Lp, 0.0);
    const double Sign = Cz * W.C < 0 ? -1.0 : 1.0;
    if (Kind == ikTankLiquid) {
      EXPECT_NEAR(Sign * B / Lp, W.B / Lw, 1e-9);
      EXPECT_NEAR(Sign * A / Lp, W.A / Lw, 1e-9);
    } else {
      EXPECT_NEAR(B / Lp, 0.0, 1e-12);
      EXPECT_NEAR(A / Lp, 0.0, 1e-12);
    }
    // The volume is kept whatever the plane: the weight within 2 %.
    EXPECT_NEAR(R[MavaItemResult::LiquidWeight], CalcRho * CalcL * CalcB * CalcH / 2, 0.01);
    // Heeled results leave the upright copy as it was.
    if (Kind == ikTankLiquid) EXPECT_EQ(F.Item->UprightResults, Upright);
  }
}

TEST(TankItemCalc, TheTankDensityComesBackAfterAnExceptionAndInReverseOrder) {
  TCalcFixture F;
  try {
    TMavaScopedTankDensity Outer(*F.Tank, 0.85);
    {
      TMavaScopedTankDensity Inner(*F.Tank, 1.3);
      EXPECT_DOUBLE_EQ(F.Tank->Density, 1.3);
    }
    EXPECT_DOUBLE_EQ(F.Tank->Density, 0.85);
    TMavaScopedTankDensity Again(*F.Tank, 2.0);
    throw std::runtime_error("inside a tank operation");
  } catch (const std::runtime_error&) {
  }
  EXPECT_DOUBLE_EQ(F.Tank->Density, 1.0);
}


constexpr double CalcVolume = CalcL * CalcB * CalcH;
constexpr double CalcDeg = 3.14159265358979323846 / 180.0;

// rho l s^3 / 12 of the box's free surface at a filling p (0..1) heeled a
// degrees: the full breadth inclined, or the hypotenuse of the dry wedge
// under the deck head once the surface meets it.
double BoxFixedFillingMoment(double p, double a) {
  const double t = std::tan(a * CalcDeg);
  const double Dry = (1.0 - p) * CalcB * CalcH;
  double w = CalcB;
  if (CalcB * t / 2 > (1.0 - p) * CalcH) w = std::sqrt(2.0 * Dry / t);
  const double s = w / std::cos(a * CalcDeg);
  return CalcRho * CalcL * s * s * s / 12;
}

double CalcNormalAngle(const TMavaItemResults& R) {
  const double A = R[MavaItemResult::LiquidPlane], B = R[MavaItemResult::LiquidPlane + 1],
               C = R[MavaItemResult::LiquidPlane + 2];
  return std::acos(std::fabs(C) / std::sqrt(A * A + B * B + C * C)) / CalcDeg;
}

TEST(TankItemCalc, FixedFillingsTakeTheHeeledBoxSurface) {
  const double Upright = CalcRho * CalcL * CalcB * CalcB * CalcB / 12;
  const double At98 = BoxFixedFillingMoment(0.98, 5.0), At95 = BoxFixedFillingMoment(0.95, 5.0);
  ASSERT_LT(At98, 0.8 * Upright);  // the deck head cuts the surface
  ASSERT_GT(At95, Upright);        // the inclined breadth is longer
  struct {
    std::uint8_t Mode;
    double Filling;
    double Moment;
  } Cases[] = {
      {3, 0.5, Upright},  // below the threshold: the actual moment
      {3, 0.99, At98},    // at or above: 98 % and 5 degrees
      {3, 1.0, At98},
      {4, 0.5, At95},     // every filling: 95 % and 5 degrees
      {4, 0.99, At95},
      {0, 0.99, 0.0},     // above the threshold nothing
  };
  for (const auto& K : Cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(K.Mode) << " filling " << K.Filling);
    TCalcFixture F;
    F.Item->SetFreeSurfaceMode(K.Mode);
    F.Item->SetWeight(K.Filling * CalcRho * CalcVolume);
    F.Item->CalculateTank();
    EXPECT_NEAR(F.Item->Results[MavaItemResult::FreeSurfaceMoment], K.Moment, 0.002 * Upright);
    EXPECT_DOUBLE_EQ(F.Tank->Density, 1.0);
    EXPECT_EQ(F.C->HydrostaticCalc().GetHeel(), 0.0);
  }
  // A tank with an overflow keeps the actual moment in mode 3 and none in 4.
  TCalcFixture F;
  F.Tank->AddOverflow();
  F.Item->SetFreeSurfaceMode(4);
  F.Item->SetWeight(0.5 * CalcRho * CalcVolume);
  F.Item->CalculateTank();
  EXPECT_EQ(F.Item->Results[MavaItemResult::FreeSurfaceMoment], 0.0);
  F.Item->SetFreeSurfaceMode(3);
  F.Item->SetWeight(0.99 * CalcRho * CalcVolume);
  F.Item->CalculateTank();
  // The actual moment, even above the threshold (only modes 0, 1 and 5 drop it there).
  EXPECT_NEAR(F.Item->Results[MavaItemResult::FreeSurfaceMoment], CalcRho * CalcL * CalcB * CalcB * CalcB / 12,
              0.002 * Upright);
}

TEST(TankItemCalc, TheThresholdsDecideWhetherANearlyFullTankHasAFreeSurface) {
  const double Upright = CalcRho * CalcL * CalcB * CalcB * CalcB / 12;
  struct {
    TMavaStabilityFSCThreshold Threshold;
    double Custom, Group, Filling;
    bool HasMoment;
  } Cases[] = {
      {ftAbove98, 0.0, 0.0, 0.98, true},          // 98 % is not above 98 %
      {ftAboveOrEqual98, 0.0, 0.0, 0.98, false},
      {ftAboveOrEqual98, 0.0, 0.0, 0.97, true},
      {ftCustom, 0.95, 0.0, 0.96, false},
      {ftCustom, 0.95, 0.0, 0.94, true},
      {ftAboveOrEqual98, 0.0, 99.0, 0.98, true},  // the tank's group has its own
      {ftAbove98, 0.0, 90.0, 0.95, false},
  };
  for (const auto& K : Cases) {
    SCOPED_TRACE(testing::Message() << int(K.Threshold) << " group " << K.Group << " filling " << K.Filling);
    TCalcFixture F;
    TMavaLoadCaseListOptions& O = LoadCaseListOf(F.M.get())->Options;
    O.FSCThreshold = K.Threshold;
    if (K.Threshold == ftCustom) O.SetFSCThresholdValue(K.Custom);
    if (K.Group > 0.0) {
      auto* G = TTavrenBase::Create<TMavaWeightGroup>(F.M.get()).release();
      G->FSCThreshold = K.Group;
      F.M->WeightGroups.Add(G);
      F.Tank->SetWeightGroup(G);
    }
    F.Item->SetWeight(K.Filling * CalcRho * CalcVolume);
    F.Item->CalculateTank();
    EXPECT_NEAR(F.Item->Results[MavaItemResult::FreeSurfaceMoment], K.HasMoment ? Upright : 0.0, 0.02 * Upright);
  }
}

TEST(TankItemCalc, TheUprightCopyWaitsForZeroTrimWhenTheOptionAsks) {
  for (bool EvenKeel : {true, false}) {
    SCOPED_TRACE(EvenKeel);
    TCalcFixture F;
    LoadCaseListOf(F.M.get())->Options.CalculateFSMEvenKeel = EvenKeel;
    F.Item->SetWeight(0.5 * CalcRho * CalcVolume);
    F.Item->CalculateTank();
    const TMavaItemResults Level = F.Item->UprightResults;
    F.C->HydrostaticCalc().SetTrim(2.0);
    F.Item->CalculateTank();
    ASSERT_NE(F.Item->Results, Level);  // the surface follows the trim
    EXPECT_EQ(F.Item->UprightResults, EvenKeel ? Level : F.Item->Results);
    // Heeled results never reach the copy.
    F.C->HydrostaticCalc().SetHeel(5.0);
    const TMavaItemResults Before = F.Item->UprightResults;
    F.Item->CalculateTank();
    EXPECT_EQ(F.Item->UprightResults, Before);
  }
}

// Sliding cargo heeled 10 degrees with the hopper densities 1.4 (liquid)
// and 2.0 (solid): liquid up to 1.4, solid from 2.0, between the two it
// tilts and carries a free surface in proportion.
TEST(TankItemCalc, SlidingCargoTiltsAsFarAsItIsLiquid) {
  const double Upright = CalcL * CalcB * CalcB * CalcB / 12;  // per unit density
  struct {
    double Density, Fraction;
  } Cases[] = {{1.2, 1.0}, {1.4, 1.0}, {1.7, 0.5}, {2.0, 0.0}, {2.5, 0.0}};
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.Density);
    TCalcFixture F;
    F.Item->SetKind(ikSlidingCargo);
    F.Item->SetDensity(K.Density);
    F.Item->SetWeight(0.5 * K.Density * CalcVolume);
    EXPECT_NEAR(F.Item->SlidingCargoLiquidFraction(K.Density), K.Fraction, 1e-12);
    F.Item->CalculateTank();
    EXPECT_NEAR(F.Item->Results[MavaItemResult::FreeSurfaceMoment], K.Fraction * K.Density * Upright,
                0.02 * K.Density * Upright);
    F.C->HydrostaticCalc().SetHeel(10.0);
    F.Item->CalculateTank();
    EXPECT_NEAR(CalcNormalAngle(F.Item->Results), 10.0 * K.Fraction, 1e-6);
    EXPECT_NEAR(F.Item->Results[MavaItemResult::LiquidWeight], 0.5 * K.Density * CalcVolume,
                0.02 * K.Density * CalcVolume);
  }
}

TEST(TankItemCalc, SoundingsUllagesAndTheLiquidsEnds) {
  const double Quarter = 0.25 * CalcRho * CalcVolume;
  const double Level = CalcFloor + 0.25 * CalcH;
  {
    // A solid without a sounding pipe: distances from the tank's corners.
    TCalcFixture F;
    F.Item->SetKind(ikTankSolid);
    F.Item->SetWeight(Quarter);
    F.Item->CalculateTank();
    EXPECT_NEAR(F.Item->Results[MavaItemResult::Sounding], Level - CalcFloor, 0.02 * CalcH);
    EXPECT_NEAR(F.Item->Results[MavaItemResult::Ullage], CalcFloor + CalcH - Level, 0.02 * CalcH);
  }
  {
    // A liquid measured along its automatic pipe, from the bottom spacing up.
    TCalcFixture F;
    const double Spacing = F.M->Preferences->AutoSoundingDeviceBottomSpacing;
    TMavaSoundingDevice* D = F.Tank->AddSoundingDevice(0);
    D->SetManual(false);
    D->GeneratePath();
    F.Item->SetWeight(Quarter);
    F.Item->CalculateTank();
    EXPECT_NEAR(F.Item->Results[MavaItemResult::Sounding], Level - CalcFloor - Spacing, 0.02 * CalcH);
    EXPECT_NEAR(F.Item->Results[MavaItemResult::Ullage], CalcFloor + CalcH - Level, 0.02 * CalcH);
    // Upright and even keel the liquid spans the tank's length.
    EXPECT_NEAR(F.Item->GetAftLimit(), 10.0, 1e-9);
    EXPECT_NEAR(F.Item->GetForwardLimit(), 10.0 + CalcL, 1e-9);
  }
  {
    // Trimmed by the bow 1 in 10, a wedge of liquid 2 m long lies forward:
    // volume = b a^2 tan(theta) / 2.
    TCalcFixture F;
    LoadCaseListOf(F.M.get())->Options.CalculateFSMEvenKeel = false;
    const double a = 2.0, Slope = 0.1;
    F.Item->SetWeight(CalcRho * CalcB * a * a * Slope / 2);
    F.C->HydrostaticCalc().SetTrim(4.0);  // over 40 m
    F.Item->CalculateTank();
    ASSERT_FALSE(F.Item->TankInvalid);
    EXPECT_NEAR(F.Item->GetAftLimit(), 10.0 + CalcL - a, 0.02 * CalcL);
    EXPECT_NEAR(F.Item->GetForwardLimit(), 10.0 + CalcL, 1e-6);
  }
}

TEST(TankItemCalc, TankTablesAnswerAndAFailedLookupLeavesTheItemInvalid) {
  for (bool Gap : {false, true}) {
    SCOPED_TRACE(Gap);
    TCalcFixture F;
    // The box's own tables from level 0 (or, with a gap, from level 1) to 3.
    F.Tank->TankTables = std::make_unique<TMavaTankTables>();
    F.Tank->TankTables->SetColumnTypes({PtLevel, PtVolume, PtLCG, PtTCG, PtVCG, PtFSM});
    TMavaTabulatedData* T = F.Tank->TankTables->AddTable();
    const int First = Gap ? 1 : 0;
    T->SetRowCount(4 - First);
    for (int r = First; r < 4; ++r) {
      const double h = r;
      const double Row[] = {h, CalcL * CalcB * h, 12.0, 1.5, CalcFloor + h / 2, CalcL * CalcB * CalcB * CalcB / 12};
      for (int c = 0; c < 6; ++c) T->SetValue(c, r - First, Row[c]);
    }
    F.Item->SetFreeSurfaceMode(0);
    F.Item->SetWeight(0.5 * CalcRho * CalcL * CalcB * 1.0);  // 4 m3 at level 0.5
    F.Item->CalculateTank();
    const TMavaItemResults& R = F.Item->Results;
    if (Gap) {
      EXPECT_TRUE(F.Item->HasInvalidTank());
      EXPECT_EQ(F.Item->GetWeight(), 0.0);
      EXPECT_EQ(R[MavaItemResult::LiquidWeight], 0.0);
      EXPECT_EQ(R[MavaItemResult::FreeSurfaceMoment], 0.0);
      EXPECT_EQ(R[MavaItemResult::Centre + 2], 0.0);
      continue;
    }
    EXPECT_FALSE(F.Item->HasInvalidTank());
    EXPECT_NEAR(R[MavaItemResult::LiquidWeight], 0.5 * CalcRho * CalcL * CalcB, 1e-9);
    EXPECT_NEAR(R[MavaItemResult::Centre + 2], CalcFloor + 0.25, 1e-9);
    EXPECT_NEAR(R[MavaItemResult::FreeSurfaceMoment], CalcRho * CalcL * CalcB * CalcB * CalcB / 12, 1e-9);
    // The level is the filled share of the tank's height.
    EXPECT_NEAR(-R[MavaItemResult::LiquidPlane + 3], CalcFloor + CalcH * 0.5 / CalcH, 1e-4);
  }
}

TEST(TankItemCalc, AnInactiveTankHoldsNothingUnlessTheLoadingComputerRuns) {
  TCalcFixture F;
  F.Item->SetWeight(0.5 * CalcRho * CalcVolume);
  F.Item->CalculateTank();
  ASSERT_GT(F.C->TotalFreeSurfaceMoment(), 0.0);
  F.Tank->Used = false;
  F.Item->CalculateTank();
  EXPECT_TRUE(F.Item->HasInvalidTank());
  EXPECT_EQ(F.Item->GetWeight(), 0.0);
  EXPECT_EQ(F.C->TotalFreeSurfaceMoment(), 0.0);  // no moment left from before
  F.M->LoadingComputerFlag = true;
  F.Item->CalculateTank();
  EXPECT_FALSE(F.Item->HasInvalidTank());
  EXPECT_NEAR(F.Item->GetWeight(), 0.5 * CalcRho * CalcVolume, 1e-9);
}

// What the item keeps for a liquid normal follows the tank's body: a longer
// box gives the longer box's contents, and dropping every kept result gives
// the same block again.
TEST(TankItemCalc, KeptContentsFollowTheTanksBody) {
  TCalcFixture F;
  F.Item->SetWeight(0.5 * CalcRho * CalcVolume);
  F.Item->CalculateTank();
  EXPECT_NEAR(F.Item->Results[MavaItemResult::Centre], 12.0, 1e-6);
  F.Box->Corners = {{10.0, 0.5, CalcFloor}, {10.0 + 2 * CalcL, 0.5 + CalcB, CalcFloor + CalcH}};
  F.Box->Rebuild();
  F.Item->SetResultsValid(false);
  F.Item->CalculateTank();
  const TMavaItemResults Longer = F.Item->Results;
  EXPECT_NEAR(Longer[MavaItemResult::Centre], 14.0, 1e-6);
  EXPECT_NEAR(Longer[MavaItemResult::Centre + 2], CalcFloor + CalcH / 8, 0.02 * CalcH);
  const double Fsm = CalcRho * 2 * CalcL * CalcB * CalcB * CalcB / 12;
  EXPECT_NEAR(Longer[MavaItemResult::FreeSurfaceMoment], Fsm, 0.02 * Fsm);
  DropItemCalculationCaches();
  F.Item->CalculateTank();
  EXPECT_EQ(F.Item->Results, Longer);

  // A sweep out and back gives at each heel what a fresh start gives there.
  std::vector<TMavaItemResults> Out;
  for (double Heel : {10.0, 20.0, 30.0}) {
    F.C->HydrostaticCalc().SetHeel(Heel);
    F.Item->CalculateTank();
    Out.push_back(F.Item->Results);
  }
  for (int k = 2; k >= 0; --k) {
    F.C->HydrostaticCalc().SetHeel(10.0 * (k + 1));
    F.Item->CalculateTank();
    EXPECT_EQ(F.Item->Results, Out[k]);
    DropItemCalculationCaches();
    F.Item->CalculateTank();
    EXPECT_EQ(F.Item->Results, Out[k]);
  }
  EXPECT_NE(Out[0], Out[2]);
}

// What an item keeps for its tank is forgotten when anything it was kept
// for changes: the item's density, a compartment's permeability (which
// leaves the body as it was), or the tank itself deleted and another
// linked. Each time the item gives what a fresh start gives.
TEST(TankItemCalc, KeptContentsForgetAChangedDensityPermeabilityOrTank) {
  TCalcFixture F;
  F.Item->SetWeight(0.5 * CalcRho * CalcVolume);
  F.C->HydrostaticCalc().SetHeel(10.0);
  struct TChange {
    const char* Name;
    std::function<void(TCalcFixture&)> Apply;
  };
  const TChange Changes[] = {
      {"density", [](TCalcFixture& G) { G.Item->SetDensity(1.0); }},
      {"permeability", [](TCalcFixture& G) { G.Box->Permeability = 0.9; }},
      {"tank deleted, another linked",
       [](TCalcFixture& G) {
         G.Tank->Delete();
         EXPECT_EQ(G.Item->Tank(), nullptr);
         G.Item->CalculateTank();
         TMavaTank* Other = TankListOf(G.M.get())->AddTank(TTavrenBase::Create<TMavaTank>(G.M.get()));
         auto c = TTavrenBase::Create<TCornerCompartment>(G.M.get());
         c->Corners = {{20.0, -2.0, CalcFloor}, {20.0 + CalcL, -2.0 + 2 * CalcB, CalcFloor + CalcH}};
         c->Permeability = 1.0;
         c->Side = MavaTanks::SideStarboard;
         Other->AddCompartment(std::move(c));
         G.Item->SetLinkedObject(Other);
         G.Item->SetDensity(CalcRho);
         G.Item->SetWeight(0.5 * CalcRho * CalcVolume);
       }},
  };
  for (const TChange& Change : Changes) {
    SCOPED_TRACE(Change.Name);
    F.Item->SetResultsValid(false);
    F.Item->CalculateTank();
    const TMavaItemResults Before = F.Item->Results;
    Change.Apply(F);
    F.Item->SetResultsValid(false);
    F.Item->CalculateTank();
    const TMavaItemResults After = F.Item->Results;
    EXPECT_NE(After, Before);
    DropItemCalculationCaches();
    F.Item->SetResultsValid(false);
    F.Item->CalculateTank();
    EXPECT_EQ(F.Item->Results, After);
  }
}

TEST(TankItemCalc, TheTankAtAPlaneTakesTheProjectsWaterDensity) {
  TCalcFixture F;
  F.M->ProjectSettings->SetWaterDensity(1.025);
  const T3DPlane Half{0.0, 0.0, 1.0, -(CalcFloor + CalcH / 2)};
  F.Item->CalculateTankAt(Half, F.C->HydrostaticCalc());
  const double Fsm = 1.025 * CalcL * CalcB * CalcB * CalcB / 12;
  EXPECT_NEAR(F.Item->Results[MavaItemResult::FreeSurfaceMoment], Fsm, 1e-3 * Fsm);
  EXPECT_DOUBLE_EQ(F.Tank->Density, 1.0);
}

// Heeled 10 degrees, the half-filled box's liquid moves in the floating
// frame by (b^2 / 12 d) sin(phi) (1 + tan^2(phi) / 2) against the same
// weight frozen at its upright centre (the wall-sided formula), and a
// point load at height z lies z sin(phi) off the upright centre line.
TEST(TankItemCalc, TheEquilibriumCentreMovesByTheWallSidedFormula) {
  TCalcFixture F;
  F.Item->SetWeight(0.5 * CalcRho * CalcVolume);
  F.Item->CalculateTank();
  const T3DCoordinate Upright = F.Item->GetCentreOfGravity();
  const double Phi = 10.0 * CalcDeg;
  F.C->HydrostaticCalc().SetHeel(10.0);
  F.Item->SetResultsValid(false);
  const T3DCoordinate G = F.C->EquilibriumCentreOfGravity();
  const T3DCoordinate Frozen = F.C->HydrostaticCalc().ShipToFloating(Upright);
  const double d = CalcH / 2;
  const double Shift = CalcB * CalcB / (12 * d) * std::sin(Phi) * (1 + std::tan(Phi) * std::tan(Phi) / 2);
  EXPECT_NEAR(G.Y - Frozen.Y, Shift, 0.02 * Shift);
  EXPECT_NEAR(G.X, 12.0, 1e-6);

  TMavaLoadCaseItem* P = F.C->AddItem();
  P->Weight = 10.0;
  P->CentreOfGravity = {20.0, 0.0, 5.0};
  const T3DCoordinate Q = P->GetFloatingCentreOfGravity();
  EXPECT_NEAR(std::fabs(Q.Y), 5.0 * std::sin(Phi), 1e-9);
  EXPECT_NEAR(Q.Z, 5.0 * std::cos(Phi), 1e-9);
}

TEST(TankItemCalc, MovingAndScalingTheModelReachTheItemsWithAPlaceOfTheirOwn) {
  TCalcFixture F;
  TMavaLoadCaseList& L = *LoadCaseListOf(F.M.get());
  TMavaLoadCaseItem* P = F.C->AddItem();
  P->Weight = 5.0;
  P->CentreOfGravity = {20.0, 1.0, 3.0};
  P->AftLimit = 19.0;
  P->ForwardLimit = 21.0;
  TMavaWeightItem* E = L.AddWeightItem();
  E->CentreOfGravity = {8.0, 0.0, 2.0};
  E->AftLimit = 7.0;
  E->ForwardLimit = 9.0;
  F.C->Solution.Calculated = true;
  L.Move({1.0, -1.0, 0.5});
  EXPECT_EQ(P->CentreOfGravity.X, 21.0);
  EXPECT_EQ(P->CentreOfGravity.Y, 0.0);
  EXPECT_EQ(P->CentreOfGravity.Z, 3.5);
  EXPECT_EQ(P->AftLimit, 20.0);
  EXPECT_EQ(E->CentreOfGravity.X, 9.0);
  EXPECT_EQ(E->ForwardLimit, 10.0);
  EXPECT_FALSE(F.C->Calculated());
  L.Scale({2.0, 1.0, 1.0});
  EXPECT_EQ(P->CentreOfGravity.X, 42.0);
  EXPECT_EQ(P->ForwardLimit, 44.0);
  EXPECT_EQ(E->AftLimit, 16.0);
  // The tank item's place is its tank's.
  EXPECT_EQ(F.Item->CentreOfGravity.X, 0.0);
}

// Heeled, a full tank's surface is the plane along the heeled normal that
// touches its highest corner, and the whole box lies below it.
TEST(TankItemCalc, AFullTanksSurfaceTouchesItsHighestPointAlongTheNormal) {
  TCalcFixture F;
  F.Item->SetWeight(CalcRho * CalcVolume);
  F.C->HydrostaticCalc().SetHeel(10.0);
  F.Item->CalculateTank();
  const TMavaItemResults& R = F.Item->Results;
  const T3DPlane P{R[MavaItemResult::LiquidPlane], R[MavaItemResult::LiquidPlane + 1],
                   R[MavaItemResult::LiquidPlane + 2], R[MavaItemResult::LiquidPlane + 3]};
  EXPECT_NEAR(CalcNormalAngle(R), 10.0, 1e-9);
  double Highest = -1e9;
  for (double x : {10.0, 10.0 + CalcL})
    for (double y : {0.5, 0.5 + CalcB})
      for (double z : {CalcFloor, CalcFloor + CalcH}) Highest = std::max(Highest, P.A * x + P.B * y + P.C * z + P.D);
  EXPECT_NEAR(Highest, 0.0, 1e-9);
  EXPECT_NEAR(R[MavaItemResult::LiquidWeight], CalcRho * CalcVolume, 1e-9);
  EXPECT_NEAR(R[MavaItemResult::Centre + 1], 1.5, 1e-9);  // the full tank's own centre
  EXPECT_EQ(R[MavaItemResult::FreeSurfaceMoment], 0.0);
}

}  // namespace
