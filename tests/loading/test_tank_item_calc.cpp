// A tank item's contents against closed forms: a rectangular tank in a box
// barge, half filled, gives its weight, its centre at half the filled height
// and the free-surface moment rho l b^3 / 12; heeled, the liquid plane turns
// with the waterplane, solid spoil stays level; the tank's density is the
// item's only while the calculation runs, also when it throws.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "support/ModelFixtures.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaScopedDensity.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"
#include "support/CornerCompartment.h"

namespace {

constexpr double CalcL = 4.0, CalcB = 2.0, CalcH = 3.0, CalcFloor = 0.2, CalcRho = 0.85;

struct TCalcFixture {
  std::unique_ptr<TTavren> M = OpenBoxBarge(40.0, 10.0, 6.0);
  TMavaTank* Tank = nullptr;
  TMavaLoadCase* C = nullptr;
  TMavaLoadCaseItem* Item = nullptr;
  TCalcFixture() {
    Tank = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
    Tank->Density = 1.0;
    auto c = TTavrenBase::Create<TCornerCompartment>(M.get());
    c->Corners = {{10.0, 0.5, CalcFloor}, {10.0 + CalcL, 0.5 + CalcB, CalcFloor + CalcH}};
    c->Permeability = 1.0;
    c->Side = MavaTanks::SidePort;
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

}  // namespace
