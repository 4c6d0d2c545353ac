// The crane state of loading-condition items: the gear's parts and the load
// on its hook where the item's settings put them, checked against the rope
// geometry worked out by hand (boom of length 15 pivoting 4 above the deck,
// sheave radius 0.5; the A-frame's hook 1.782 ahead of and 7.934 above its
// position), the condition's sums against hand sums, the gear left as the
// user set it, and the loss of a load hung over the side of a box barge
// against the wall-sided formula.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaAFrame.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"

namespace {

constexpr double CsRad = std::numbers::pi / 180.0;

void CsExpectNear(const T3DCoordinate& A, const T3DCoordinate& B, double Tolerance) {
  EXPECT_NEAR(A.X, B.X, Tolerance);
  EXPECT_NEAR(A.Y, B.Y, Tolerance);
  EXPECT_NEAR(A.Z, B.Z, Tolerance);
}

// A condition with 1000 t at (50, 0, 5) and a crane standing at (40, 3, 10)
// whose 6 t boom has its centre 0.45 of the boom from the pivot.
struct TCsFixture {
  std::unique_ptr<TTavren> M = TTavren::Create();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  TMavaLoadCase* C = L.AddLoadCase();
  TMavaLoadCrane* Crane = static_cast<TMavaLoadCrane*>(L.Cranes.AddNew(&L));
  TMavaLoadCaseItem* Gear = nullptr;
  TCsFixture() {
    TMavaLoadCaseItem* Ship = C->AddItem();
    Ship->Weight = 1000.0;
    Ship->CentreOfGravity = {50.0, 0.0, 5.0};
    Crane->SetPositionPoint({40.0, 3.0, 10.0});
    Crane->BoomWeight = 6.0;
    Crane->OwnWeightInLoadCases = true;
    Gear = C->AddItem();
    Gear->SetLinkedObject(Crane);
    M->SetFileChanged(false);
  }
  // Rope point and boom centre at slew s and luff f, by hand.
  static T3DCoordinate Rope(double s, double f) {
    const double r = 15 * std::cos(f * CsRad) + 0.5;
    return {40 + r * std::cos(s * CsRad), 3 + r * std::sin(s * CsRad), 14 + 15 * std::sin(f * CsRad)};
  }
  static T3DCoordinate Boom(double s, double f) {
    const double r = 6.75 * std::cos(f * CsRad);
    return {40 + r * std::cos(s * CsRad), 3 + r * std::sin(s * CsRad), 14 + 6.75 * std::sin(f * CsRad)};
  }
};

}  // namespace

// Slewed 0, 90 and 180 degrees: the boom and the hook load move the
// condition's centre by exactly their moments; the suspension point is the
// rope point; the crane keeps its own slew and luff and the model is not
// marked modified.
TEST(CraneState, SlewAndLuffMoveTheBoomAndTheLoadByTheRopeGeometry) {
  TCsFixture F;
  const double Load = 4.0, Hook = 0.5, Luff = 40.0;
  F.Gear->Weight = Load;
  F.Gear->CraneProperties.HookValue = Hook;
  F.Gear->CraneProperties.SecondAngle = Luff;
  for (const double Slew : {0.0, 90.0, 180.0}) {
    SCOPED_TRACE(Slew);
    F.Gear->CraneProperties.FirstAngle = Slew;
    const T3DCoordinate R = TCsFixture::Rope(Slew, Luff), B = TCsFixture::Boom(Slew, Luff);
    const double W = 1000.0 + 6.0 + Load + Hook;
    EXPECT_NEAR(F.C->TotalWeight(), W, 1e-9);
    EXPECT_NEAR(F.C->EquilibriumWeight(), W, 1e-9);
    const T3DCoordinate G = F.C->CentreOfGravity();
    CsExpectNear(G,
                 {(1000 * 50.0 + 6 * B.X + (Load + Hook) * R.X) / W, (6 * B.Y + (Load + Hook) * R.Y) / W,
                  (1000 * 5.0 + 6 * B.Z + (Load + Hook) * R.Z) / W},
                 1e-9);
    // Upright and level, the floating frame is the ship's.
    CsExpectNear(F.C->EquilibriumCentreOfGravity(), G, 1e-9);
    EXPECT_NEAR(F.C->SuspendedWeight(), Load + Hook, 1e-12);
    CsExpectNear(F.C->SuspensionPoint(), R, 1e-9);
    CsExpectNear(F.Gear->GetCentreOfGravity(), R, 1e-9);
    const TMavaCraneWeights& S = F.Gear->CraneProperties.Structure;
    ASSERT_EQ(S.size(), 1u);
    CsExpectNear(S[0].Centre, B, 1e-9);
  }
  EXPECT_NEAR(F.Crane->SlewAngle(), 0.0, 1e-12);
  EXPECT_NEAR(F.Crane->LuffAngle(), 45.0, 1e-12);
  EXPECT_FALSE(F.M->GetFileChanged());
}

// The weights on the boom luff and slew with it; a radius of gyration sees
// each part at its own place. A crane whose own weight is in the lightship
// adds only its load, so the displacement and the weight that floats the
// condition agree either way.
TEST(CraneState, BoomWeightsRadiiAndTheLightshipsShareOfTheCrane) {
  TCsFixture F;
  TMavaCraneWeight Winch;
  Winch.Name = "Winch";
  Winch.Weight = 2.0;
  Winch.CenterOfGravity = {5.0, 0.0, 1.0};  // from the pivot, on the boom
  Winch.CraneWeightFlag = true;
  F.Crane->Weights.push_back(Winch);
  F.Gear->Weight = 3.0;
  F.Gear->CraneProperties.FirstAngle = 90.0;
  F.Gear->CraneProperties.SecondAngle = 0.0;
  // Luff 0, slew 90: (5, 0, 1) from the pivot goes to (0, 5, 1).
  const T3DCoordinate Wp{40.0, 8.0, 15.0}, B = TCsFixture::Boom(90, 0), R = TCsFixture::Rope(90, 0);
  const double W = 1000 + 6 + 2 + 3;
  const T3DCoordinate G = F.C->CentreOfGravity();
  EXPECT_NEAR(G.Y * W, 6 * B.Y + 2 * Wp.Y + 3 * R.Y, 1e-9);
  EXPECT_NEAR(G.Z * W, 1000 * 5 + 6 * B.Z + 2 * Wp.Z + 3 * R.Z, 1e-9);
  double Ix = 0;
  for (const auto& [w, P] : {std::pair{1000.0, T3DCoordinate{50, 0, 5}}, std::pair{6.0, B}, std::pair{2.0, Wp},
                             std::pair{3.0, R}})
    Ix += w * ((P.Y - G.Y) * (P.Y - G.Y) + (P.Z - G.Z) * (P.Z - G.Z));
  EXPECT_NEAR(F.C->RadiiOfGyration().X, std::sqrt(Ix / W), 1e-9);

  F.Crane->OwnWeightInLoadCases = false;
  EXPECT_NEAR(F.C->TotalWeight(), 1003.0, 1e-9);
  EXPECT_NEAR(F.C->EquilibriumWeight(), 1003.0, 1e-9);
  EXPECT_EQ(F.Gear->CraneProperties.Structure.size(), 2u);  // still there for the reports
}

// The state follows the item's settings and the gear: a changed luff, a
// changed deck position of the crane, an unused crane.
TEST(CraneState, FollowsTheItemsSettingsAndTheGear) {
  TCsFixture F;
  F.Gear->Weight = 4.0;
  F.Gear->CraneProperties.SecondAngle = 45.0;
  CsExpectNear(F.C->SuspensionPoint(), TCsFixture::Rope(0, 45), 1e-9);
  F.Gear->CraneProperties.SecondAngle = 60.0;
  CsExpectNear(F.C->SuspensionPoint(), TCsFixture::Rope(0, 60), 1e-9);
  F.Crane->SetPositionPoint({41.0, 3.0, 10.0});  // resets its items' state
  EXPECT_NEAR(F.C->SuspensionPoint().X, TCsFixture::Rope(0, 60).X + 1.0, 1e-9);
  // A second deck position chosen by the item.
  F.Crane->Positions.push_back({"Aft", {20.0, -3.0, 8.0}});
  F.Gear->CraneProperties.PositionIndex = 1;
  EXPECT_NEAR(F.C->SuspensionPoint().X, TCsFixture::Rope(0, 60).X - 20.0, 1e-9);
  EXPECT_NEAR(F.C->SuspensionPoint().Z, TCsFixture::Rope(0, 60).Z - 2.0, 1e-9);
  EXPECT_EQ(F.Crane->PositionIndex, 0);
  F.Gear->CraneProperties.CraneMode = 1;
  EXPECT_NEAR(F.C->SuspendedWeight(), 0.0, 1e-12);
  EXPECT_NEAR(F.C->TotalWeight(), 1006.0, 1e-9);  // the crane is still aboard
}

// The A-frame at tilt 0 and full extension hangs its load 1.782 ahead of and
// 7.934 above its position; its own weight stands 0.66 above its given
// centre. Gear that cannot be found marks its item invalid.
TEST(CraneState, AFrameHookAndMissingGear) {
  TCsFixture F;
  TMavaLoadAFrame* A = static_cast<TMavaLoadAFrame*>(F.L.AFrames.AddNew(&F.L));
  A->SetPositionPoint({2.0, 0.0, 6.0});
  A->Weight = 8.0;
  A->CentreOfGravity = {1.0, 0.0, 2.0};
  A->OwnWeightInLoadCases = true;
  TMavaLoadCaseItem* I = F.C->AddItem();
  I->SetLinkedObject(A);
  I->Weight = 5.0;
  I->CraneProperties.SecondAngle = 0.0;
  I->CraneProperties.Extension = 2.984;
  F.Gear->CraneProperties.CraneMode = 1;  // the crane's load out of the way
  CsExpectNear(F.C->SuspensionPoint(), {2.0 + 1.782, 0.0, 6.0 + 7.934}, 1e-9);
  ASSERT_EQ(I->CraneProperties.Structure.size(), 1u);
  CsExpectNear(I->CraneProperties.Structure[0].Centre, {3.0, 0.0, 8.66}, 1e-9);
  EXPECT_NEAR(A->Tilt, -15.0, 1e-12);  // the A-frame itself stays folded

  EXPECT_FALSE(I->HasInvalidTank());
  TMavaLoadCaseItem* Lost = F.C->AddItem();
  Lost->SetKindRaw(ikAFrame);
  EXPECT_TRUE(Lost->HasInvalidTank());
}

// A crane on the centre line of a box barge, slewed 90 degrees, hangs 2 %
// of the displacement over the side: the barge lists by the wall-sided
// amount for that moment and the raised centre of gravity, and the
// calculation's loss of suspended loads takes the load at the rope point.
TEST(CraneState, ALoadOverTheSideListsTheBargeByTheWallSidedAmount) {
  constexpr double L = 100, B = 20, H = 10, T = 5, KG = 6, Rho = 1.025;
  std::unique_ptr<TTavren> M = OpenBoxBarge(L, B, H);
  M->ProjectSettings->SetWaterDensity(Rho);
  M->ProjectSettings->SetDraft(T);
  TMavaLoadCaseList& List = *LoadCaseListOf(M.get());
  List.Options.HeelAngles.UseRange = false;
  List.Options.HeelAngles.SetValues({0, 5, 10, 20});
  TMavaLoadCase* C = List.AddLoadCase();
  const double W = Rho * L * B * T, w = 0.02 * W;
  TMavaLoadCaseItem* Cargo = C->AddItem();
  Cargo->Weight = W - w;
  Cargo->CentreOfGravity = {L / 2, 0, KG};
  TMavaLoadCrane* Crane = static_cast<TMavaLoadCrane*>(List.Cranes.AddNew(&List));
  Crane->SetPositionPoint({L / 2, 0, H});
  TMavaLoadCaseItem* Gear = C->AddItem();
  Gear->SetLinkedObject(Crane);
  Gear->Weight = w;
  Gear->CraneProperties.FirstAngle = 90;
  Gear->CraneProperties.SecondAngle = 45;
  const double r = 15 * std::cos(45 * CsRad) + 0.5, z = H + 4 + 15 * std::sin(45 * CsRad);
  ASSERT_TRUE(C->Calculate());
  ASSERT_TRUE(C->Solution.EquilibriumFound);

  // Wall-sided: tan(phi) (GM + BM tan^2(phi) / 2) = w r / W.
  const double KGh = ((W - w) * KG + w * z) / W, BM = B * B / (12 * T), GM = T / 2 + BM - KGh;
  double lo = 0, hi = 0.5;
  for (int i = 0; i < 200; ++i) {
    const double t = (lo + hi) / 2, tn = std::tan(t);
    (tn * (GM + BM * tn * tn / 2) < w * r / W ? lo : hi) = t;
  }
  const double List0 = (lo + hi) / 2 / CsRad;
  ASSERT_GT(List0, 3.0);
  // Within a tenth of the list (stability instruments are allowed more).
  EXPECT_NEAR(std::fabs(C->Solution.List), List0, 0.1);
  EXPECT_GT(C->Solution.List, 0.0);  // towards the load
  EXPECT_NEAR(C->Solution.CriteriaInput.InputValue1, w, 1e-9);
  CsExpectNear(C->Solution.CriteriaInput.SecondPoint, {L / 2, r, z}, 1e-9);
  // Losing the load, the rest floats at 0.98 T upright-sided: its KN sin phi.
  const double Tr = 0.98 * T, BMr = B * B / (12 * Tr);
  for (const TMavaLoadCaseData& R : C->Solution.Results) {
    const double phi = std::fabs(R.Heel) * CsRad;
    SCOPED_TRACE(R.Heel);
    EXPECT_NEAR(R.RowValue3, std::sin(phi) * (Tr / 2 + BMr * (1 + std::tan(phi) * std::tan(phi) / 2)), 2e-3);
  }
}

// Slews to starboard, past half a turn and past a whole turn, and the boom
// standing upright: the rope point and the boom's centre are where the
// closed form puts them, so the heeling moment w·y has the side of the
// slew. An empty hook adds no weight but still says where the rope is (the
// condition's suspension point, a mean over no weight, is then the zero point).
TEST(CraneState, SlewsToEitherSideAndAnUprightBoomByTheClosedForm) {
  TCsFixture F;
  F.Crane->LuffAngleMax = 90.0;
  struct TCsCase {
    double Slew, Luff, Load;
  };
  const TCsCase Cases[] = {{-90.0, 30.0, 4.0}, {270.0, 30.0, 4.0}, {200.0, 10.0, 4.0}, {-160.0, 10.0, 4.0},
                           {450.0, 0.0, 4.0},  {45.0, 90.0, 4.0},  {-135.0, 90.0, 4.0}, {120.0, 20.0, 0.0}};
  for (const TCsCase& K : Cases) {
    SCOPED_TRACE(testing::Message() << K.Slew << " / " << K.Luff << " / " << K.Load);
    F.Gear->Weight = K.Load;
    F.Gear->CraneProperties.FirstAngle = K.Slew;
    F.Gear->CraneProperties.SecondAngle = K.Luff;
    // Upright, the head stands straight above the pivot: no side to move
    // the rope out to, whatever the rounding of cos 90 degrees leaves.
    const T3DCoordinate R = K.Luff == 90.0 ? T3DCoordinate{40.0, 3.0, 29.0} : TCsFixture::Rope(K.Slew, K.Luff),
                        B = TCsFixture::Boom(K.Slew, K.Luff);
    EXPECT_NEAR(F.C->SuspendedWeight(), K.Load, 1e-12);  // brings the item's crane state up to date
    ASSERT_EQ(F.Gear->CraneProperties.Suspended.size(), 1u);
    CsExpectNear(F.Gear->CraneProperties.Suspended[0].Centre, R, 1e-9);
    if (K.Load > 0.0) CsExpectNear(F.C->SuspensionPoint(), R, 1e-9);
    const TMavaCraneWeights& S = F.Gear->CraneProperties.Structure;
    ASSERT_EQ(S.size(), 1u);
    CsExpectNear(S[0].Centre, B, 1e-9);
    const double W = 1000.0 + 6.0 + K.Load;
    EXPECT_NEAR(F.C->TotalWeight(), W, 1e-9);
    EXPECT_NEAR(F.C->CentreOfGravity().Y * W, 6.0 * B.Y + K.Load * R.Y, 1e-9);
  }
  // Slewed to starboard the centre lies to starboard of the crane.
  F.Gear->Weight = 4.0;
  F.Gear->CraneProperties.FirstAngle = -90.0;
  F.Gear->CraneProperties.SecondAngle = 30.0;
  EXPECT_LT(F.C->SuspensionPoint().Y, 3.0 - 13.0);
}

// An A-frame tilted out leans its top, its hook and its own centre of
// gravity about the hinge line, 1.782 ahead of and 0.66 above its position:
// relative to the hinge, x' = x cos t + z sin t and z' = -x sin t + z cos t.
TEST(CraneState, ATiltedAFrameTurnsItsHookAndItsCentreAboutTheHinge) {
  TCsFixture F;
  F.Gear->CraneProperties.CraneMode = 1;
  TMavaLoadAFrame* A = static_cast<TMavaLoadAFrame*>(F.L.AFrames.AddNew(&F.L));
  A->SetPositionPoint({2.0, 1.0, 6.0});
  A->Weight = 8.0;
  A->CentreOfGravity = {1.0, 0.0, 2.0};
  A->OwnWeightInLoadCases = true;
  TMavaLoadCaseItem* I = F.C->AddItem();
  I->SetLinkedObject(A);
  I->Weight = 5.0;
  for (const double Tilt : {-15.0, 40.0, 53.0}) {
    SCOPED_TRACE(Tilt);
    I->CraneProperties.SecondAngle = Tilt;
    I->CraneProperties.Extension = 1.0;
    const double c = std::cos(Tilt * CsRad), s = std::sin(Tilt * CsRad);
    const double Hx = 2.0 + 1.782, Hz = 6.0 + 0.66, Leg = 4.29 + 1.0;
    CsExpectNear(F.C->SuspensionPoint(), {Hx + Leg * s, 1.0, Hz + Leg * c}, 1e-9);
    ASSERT_EQ(I->CraneProperties.Structure.size(), 1u);
    const double x = 1.0 - 1.782, z = 2.0;
    CsExpectNear(I->CraneProperties.Structure[0].Centre, {Hx + x * c + z * s, 1.0, Hz - x * s + z * c}, 1e-9);
  }
}
