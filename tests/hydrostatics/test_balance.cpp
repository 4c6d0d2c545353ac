// The calculation at a chosen waterplane with deducted and flooded spaces,
// the draft search and the balancing in trim, on a subdivided box barge
// (creased, so its faces stay flat) against the closed forms of a box:
// the trapezoid of a trimmed box and the wall-sided formula of a heeled one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "hydrostatics/MavaCalculationProgress.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"
#include "support/ModelFixtures.h"
#include "support/RecordingDialogs.h"

namespace {

constexpr double BalL = 100.0, BalB = 20.0, BalH = 10.0, BalRho = 1.025;
constexpr double BalDeg = std::numbers::pi / 180.0;

// Half of the open-decked box barge of the test fixtures.
std::unique_ptr<TTavren> BalanceBarge() { return OpenBoxBarge(BalL, BalB, BalH); }

// A box-shaped space; its volume below a level plane in closed form.
class TFakeSpace final : public IMavaFloodingSpace {
public:
  TFakeSpace(std::int64_t AKey, T3DCoordinate ALo, T3DCoordinate AHi, double APerm = 1.0)
      : Key(AKey), Lo(ALo), Hi(AHi), Perm(APerm) {}
  std::int64_t SpaceKey() const override { return Key; }
  void VolumeAndCentreAtPlane(const T3DPlane& Plane, double& V, T3DCoordinate& C) override {
    VolumeAndCentreBelow(Plane, 0, V, C);
  }
  void VolumeAndCentreBelow(const T3DPlane& Plane, int Mode, double& V, T3DCoordinate& C) override {
    const double h = std::clamp(-Plane.D / Plane.C, Lo.Z, Hi.Z);  // level planes only
    V = (Hi.X - Lo.X) * (Hi.Y - Lo.Y) * (h - Lo.Z) * (Mode == 1 ? Perm : 1.0);
    C = {(Lo.X + Hi.X) / 2, (Lo.Y + Hi.Y) / 2, (Lo.Z + h) / 2};
  }
  void VolumeAndCentreBetween(const std::vector<T3DPlane>& Planes, int Mode, const TMavaWaveSettings*, double& V,
                              T3DCoordinate& C) override {
    VolumeAndCentreBelow(Planes.back(), Mode, V, C);
    const double level = -Planes.front().D / Planes.front().C;  // the reversed level plane
    const double h = -Planes.back().D / Planes.back().C;
    const double z0 = std::clamp(level, Lo.Z, Hi.Z), z1 = std::clamp(h, z0, Hi.Z);
    V = (Hi.X - Lo.X) * (Hi.Y - Lo.Y) * (z1 - z0);
    C.Z = (z0 + z1) / 2;
  }
  std::vector<const TMavaOpeningPoint*> FloodingConnections(const std::vector<const TMavaOpeningPoint*>* From) override {
    std::vector<const TMavaOpeningPoint*> out;
    if (!From) return out;
    for (const TMavaOpeningPoint* p : *From)
      if (p->FirstSpace == this || (p->BothWays && p->SecondSpace == this)) out.push_back(p);
    return out;
  }
  std::int64_t Key;
  T3DCoordinate Lo, Hi;
  double Perm;
};

class TFakePointSource final : public IMavaCriticalPointSource {
public:
  std::vector<const TMavaOpeningPoint*> CollectTypes(TTavren&, TMavaCriticalPointType Kind) override {
    std::vector<const TMavaOpeningPoint*> out;
    for (const TMavaOpeningPoint& p : Points)
      if (p.Kind == Kind) out.push_back(&p);
    return out;
  }
  std::vector<TMavaOpeningPoint> Points;
};

struct TPointSourceGuard {
  explicit TPointSourceGuard(IMavaCriticalPointSource* S) { InstallCriticalPointSource(S); }
  ~TPointSourceGuard() { InstallCriticalPointSource(nullptr); }
};

T3DPlane Level(double Z) { return {0.0, 0.0, 1.0, -Z}; }

// The centre of buoyancy of a box with drafts Ta at x = 0 and Tf at x = L.
T3DCoordinate TrimmedBoxCentre(double Ta, double Tf) {
  return {BalL * (Ta + 2 * Tf) / (3 * (Ta + Tf)), 0.0, (Ta * Ta + Ta * Tf + Tf * Tf) / (3 * (Ta + Tf))};
}

TEST(Balance, BoxBargeFloatsAtItsDraftAndTheSameBitsTwice) {
  auto M = BalanceBarge();
  TMavaBalanceData R1, R2;
  for (TMavaBalanceData* R : {&R1, &R2}) {
    TMavaHydrostaticCalc C(M.get(), false);
    TMavaHydrostaticsHeel Side = HhAuto;
    ASSERT_TRUE(C.BalanceAt(BalRho * BalL * BalB * 5.0, {50, 0, 6}, true, true, Side, *R));
    EXPECT_EQ(C.GetStatus(), 0);
    EXPECT_EQ(Side, HhPort);  // on the centre line: the preferred side, port
  }
  EXPECT_NEAR(R1.Draft, 5.0, 1e-4);
  EXPECT_NEAR(R1.Trim, 0.0, 1e-9);
  EXPECT_NEAR(R1.Heel, 0.0, 1e-12);
  EXPECT_NEAR(R1.Displacement, 10250.0, 10250.0 * 1e-5);
  EXPECT_NEAR(R1.GZ, 0.0, 1e-9);
  EXPECT_EQ(std::memcmp(&R1, &R2, sizeof R1), 0);
}

TEST(Balance, TrimOfABoxFollowsItsTrapezoid) {
  auto M = BalanceBarge();
  for (double Gx : {56.0, 44.0}) {
    SCOPED_TRACE(Gx);
    const T3DCoordinate G{Gx, 0.0, 6.0};
    // The closed form: mean draft 5 keeps the volume; the trim puts B and G
    // on one normal to the waterplane.
    auto Lever = [&](double t) {
      const T3DCoordinate B = TrimmedBoxCentre(5.0 - t / 2, 5.0 + t / 2);
      const double n = std::hypot(BalL, t);
      return ((B.X - G.X) * BalL + (B.Z - G.Z) * t) / n;
    };
    double lo = -6.0, hi = 6.0;
    for (int i = 0; i < 200; ++i) ((Lever(lo) < 0) == (Lever((lo + hi) / 2) < 0) ? lo : hi) = (lo + hi) / 2;
    TMavaHydrostaticCalc C(M.get(), false);
    TMavaHydrostaticsHeel Side = HhAuto;
    TMavaBalanceData R;
    ASSERT_TRUE(C.BalanceAt(BalRho * BalL * BalB * 5.0, G, true, true, Side, R));
    EXPECT_NEAR(R.Trim, lo, 2e-3);
    EXPECT_GT(std::fabs(R.Trim), 1.0);
    EXPECT_NEAR(R.Draft, 5.0, 1e-3);
    EXPECT_NEAR(C.ShipToFloating(R.CenterOfBuoyancy).X, R.CenterOfGravity.X, 1e-3);
    // Without balancing the trim only the draft is searched, at trim 0.
    TMavaHydrostaticCalc F(M.get(), false);
    ASSERT_TRUE(F.BalanceAt(BalRho * BalL * BalB * 5.0, G, true, false, Side, R));
    EXPECT_EQ(R.Trim, 0.0);
    EXPECT_NEAR(R.Draft, 5.0, 1e-4);
  }
}

// A balance of a series starts on the plane before it and steps draft and
// trim together (the waterplane's area, centre of flotation and GML): from
// the level box it reaches the trapezoid's trim in a few planes, ten times
// closer than the balance's lever tolerance, and the next heel of the
// series in two or three. The balance outside a series agrees within its
// own tolerance.
TEST(Balance, ASeriesBalanceStepsDraftAndTrimTogether) {
  auto M = BalanceBarge();
  const double W = BalRho * BalL * BalB * 5.0;
  for (double Gx : {56.0, 44.0}) {
    SCOPED_TRACE(Gx);
    const T3DCoordinate G{Gx, 0.0, 6.0};
    auto Lever = [&](double t) {
      const T3DCoordinate B = TrimmedBoxCentre(5.0 - t / 2, 5.0 + t / 2);
      return ((B.X - G.X) * BalL + (B.Z - G.Z) * t) / std::hypot(BalL, t);
    };
    double lo = -6.0, hi = 6.0;
    for (int i = 0; i < 200; ++i) ((Lever(lo) < 0) == (Lever((lo + hi) / 2) < 0) ? lo : hi) = (lo + hi) / 2;
    TMavaHydrostaticCalc C(M.get(), false);
    C.FollowDraftSearches(true);
    C.NoteFloatingPlane(Level(5.0), 0.0);
    TMavaHydrostaticsHeel Side = HhAuto;
    TMavaBalanceData R;
    std::uint64_t p0 = C.PlaneCalculations;
    ASSERT_TRUE(C.BalanceAt(W, G, true, true, Side, R));
    EXPECT_LE(C.PlaneCalculations - p0, 5u);
    EXPECT_NEAR(R.Trim, lo, 2e-4);
    EXPECT_NEAR(R.Draft, 5.0, 1e-4);
    EXPECT_NEAR(C.ShipToFloating(R.CenterOfBuoyancy).X, R.CenterOfGravity.X, 1e-4);
    EXPECT_NEAR(R.Displacement, W, 1e-5 * W);
    for (double Heel : {5.0, 10.0}) {
      SCOPED_TRACE(Heel);
      C.SetHeel(Heel);
      p0 = C.PlaneCalculations;
      ASSERT_TRUE(C.BalanceAt(W, G, true, true, Side, R));
      EXPECT_LE(C.PlaneCalculations - p0, 3u);
      EXPECT_NEAR(C.ShipToFloating(R.CenterOfBuoyancy).X, R.CenterOfGravity.X, 1e-4);
      EXPECT_NEAR(R.Displacement, W, 1e-5 * W);
      TMavaHydrostaticCalc Alone(M.get(), false);
      Alone.SetHeel(Heel);
      TMavaBalanceData A;
      TMavaHydrostaticsHeel AloneSide = Side;
      ASSERT_TRUE(Alone.BalanceAt(W, G, true, true, AloneSide, A));
      EXPECT_NEAR(R.Trim, A.Trim, 2e-3);
      EXPECT_NEAR(R.GZ, A.GZ, 1e-4);
    }
  }
}

TEST(Balance, HeeledBoxFollowsTheWallSidedFormulaOnBothSides) {
  auto M = BalanceBarge();
  const double T = 5.0, KB = T / 2, BM = BalB * BalB / (12 * T), KG = 6.0, GM = KB + BM - KG;
  for (double Phi : {10.0, 20.0}) {
    const double t = std::tan(Phi * BalDeg);
    const double Gy = t * (GM + BM * t * t / 2);  // G off the line so that Phi is the equilibrium
    for (int Sign : {1, -1}) {
      SCOPED_TRACE(testing::Message() << Phi << " " << Sign);
      TMavaHydrostaticCalc C(M.get(), false);
      C.SetHeel(Sign * Phi);
      // Levers signed to the side the ship heels to.
      TMavaHydrostaticsHeel Side = Sign > 0 ? HhPort : HhStarboard;
      TMavaBalanceData R;
      ASSERT_TRUE(C.BalanceAt(BalRho * BalL * BalB * T, {50, Sign * Gy, KG}, true, true, Side, R));
      EXPECT_NEAR(R.GZ, 0.0, 1e-6);
      EXPECT_NEAR(R.KN, std::sin(Phi * BalDeg) * (KB + BM + BM * t * t / 2), 1e-6);
      EXPECT_NEAR(R.Trim, 0.0, 1e-6);
      EXPECT_NEAR(R.Heel, Sign * Phi, 1e-12);
    }
  }
}

TEST(Balance, LeaksCapTheRangeAndFailuresAreReported) {
  auto M = BalanceBarge();
  const double PerMetre = BalRho * BalL * BalB;
  struct Case {
    double Draft;
    bool Found;
  } Cases[] = {{BalH - 2e-4, true}, {BalH - 1e-4, true}, {BalH + 2e-4, false}, {BalH + 1.0, false}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Draft);
    TMavaHydrostaticCalc C(M.get(), false);
    TMavaHydrostaticsHeel Side = HhAuto;
    TMavaBalanceData R;
    EXPECT_EQ(C.BalanceAt(PerMetre * K.Draft, {50, 0, 6}, true, false, Side, R), K.Found);
    EXPECT_EQ((C.GetStatus() & TMavaHydrostaticCalc::StDraftNotFound) != 0, !K.Found);
    if (K.Found) EXPECT_NEAR(R.Draft, std::min(K.Draft, BalH - 1e-4), 2e-4);
    if (!K.Found) EXPECT_EQ(R.Displacement, 0.0);
  }
  // Nothing to carry, and an aborted run.
  TMavaHydrostaticCalc C(M.get(), false);
  TMavaHydrostaticsHeel Side = HhAuto;
  TMavaBalanceData R;
  EXPECT_FALSE(C.BalanceAt(0.0, {50, 0, 6}, true, true, Side, R));
  EXPECT_TRUE(C.GetStatus() & TMavaHydrostaticCalc::StNothingSubmerged);
  TMavaCalculationProgress Progress(*M, 1, "");
  Progress.Abort();
  EXPECT_FALSE(C.Balance(PerMetre * 5.0, {50, 0, 6}, true, true, Side, R, nullptr, nullptr, nullptr, nullptr, nullptr,
                         0, &Progress));
  EXPECT_NE(C.GetStatus() & (TMavaHydrostaticCalc::StDraftNotFound | TMavaHydrostaticCalc::StTrimNotBalanced), 0);
}

TEST(Balance, FloodingSpreadsThroughConnectionsUnderWater) {
  auto M = BalanceBarge();
  TFakeSpace A(1, {10, -5, 0}, {20, 5, 8}, 0.5), B(2, {20, -5, 0}, {30, 5, 8}, 0.5), Cc(3, {30, -5, 0}, {40, 5, 8}, 0.5);
  TFakePointSource Source;
  TPointSourceGuard Guard(&Source);
  auto Connection = [&](std::int64_t Key, TFakeSpace* From, TFakeSpace* To, double Z, bool BothWays) {
    TMavaOpeningPoint p;
    p.Key = Key;
    p.Kind = CtTankConnectionUnprotected;
    p.Position = {From->Hi.X, 0, Z};
    p.FirstSpace = From;
    p.SecondSpace = To;
    p.BothWays = BothWays;
    return p;
  };
  const double Hull = BalL * BalB * 5.0, Each = 10 * 10 * 5.0 * 0.5;
  struct Case {
    const char* What;
    std::vector<TMavaOpeningPoint> Points;
    double Lost;
    std::size_t Used;
  } Cases[] = {
      {"chain under water", {Connection(10, &A, &B, 1, false), Connection(11, &B, &Cc, 1, false)}, 3 * Each, 2},
      {"second one-way from the third", {Connection(10, &A, &B, 1, false), Connection(11, &Cc, &B, 1, false)}, 2 * Each, 1},
      {"second above water", {Connection(10, &A, &B, 1, false), Connection(11, &B, &Cc, 6, false)}, 2 * Each, 1},
      {"a cycle ends", {Connection(10, &A, &B, 1, true), Connection(11, &B, &Cc, 1, true), Connection(12, &Cc, &A, 1, true)},
       3 * Each, 2},
  };
  std::vector<IMavaDeductedSpace*> NoTanks;
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.What);
    Source.Points = K.Points;
    TMavaHydrostaticCalc C(M.get(), false);
    std::vector<IMavaFloodingSpace*> Flooded{&A};
    TUsedCriticalPoints Used;
    C.CalculateAtPlaneEx(Level(5.0), &NoTanks, &Flooded, nullptr, &Used, nullptr, false);
    EXPECT_NEAR(C.Data.MouldedVolume, Hull - K.Lost, 1e-6);
    EXPECT_EQ(Used.Count(), K.Used);
    EXPECT_EQ(Flooded.size(), 1u);  // the caller's list is not changed
  }
  // A space wholly above the water deducts nothing; deductions are not
  // clamped at zero; the waterplane only on request.
  TFakeSpace High(4, {0, -5, 6}, {10, 5, 8}), Huge(5, {0, -10, 0}, {100, 10, 10});
  Source.Points.clear();
  TMavaHydrostaticCalc C(M.get(), false);
  std::vector<IMavaFloodingSpace*> Flooded{&High};
  C.CalculateAtPlaneEx(Level(5.0), &NoTanks, &Flooded, nullptr, nullptr, nullptr, false);
  EXPECT_NEAR(C.Data.MouldedVolume, Hull, 1e-6);
  EXPECT_EQ(C.Data.WaterPlaneArea, 0.0);
  EXPECT_EQ(C.Data.KMt, 0.0);
  std::vector<IMavaDeductedSpace*> Tanks{&Huge, &Huge};
  C.CalculateAtPlaneEx(Level(5.0), &Tanks, nullptr, nullptr, nullptr, nullptr, true);
  EXPECT_NEAR(C.Data.MouldedVolume, -Hull, 1e-6);
  EXPECT_LT(C.Data.Displacement, 0.0);
  C.CalculateAtPlaneEx(Level(5.0), &NoTanks, nullptr, nullptr, nullptr, nullptr, true);
  EXPECT_NEAR(C.Data.WaterPlaneArea, BalL * BalB, 1e-6);
  EXPECT_NEAR(C.Data.BMt, BalB * BalB / 60.0, 1e-9);
  EXPECT_NEAR(C.Data.LengthWaterline, BalL, 1e-9);
}

TEST(Balance, DamageRecordsFloodThroughTheirOpenings) {
  auto M = BalanceBarge();
  TFakeSpace Room(1, {40, -10, 0}, {60, 10, 10});
  const double Hull = BalL * BalB * 5.0, Below = 20 * 20 * 5.0;
  struct Case {
    const char* What;
    bool Always, AboveLevel;
    std::vector<T3DCoordinate> Points;
    double Lost;
  } Cases[] = {
      {"opening under water", false, false, {{50, 0, 8}, {50, 0, 4}}, Below},
      {"openings above water", false, false, {{50, 0, 8}, {50, 0, 6}}, 0.0},
      {"always flooded", true, false, {{50, 0, 8}}, Below},
      {"no points", true, false, {}, 0.0},
      {"above the level only", true, true, {{50, 0, 8}}, 20 * 20 * 3.0},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.What);
    std::vector<TMavaDamageStabilityData> Damage(1);
    Damage[0].Space = &Room;
    Damage[0].AlwaysFlooded = K.Always;
    Damage[0].AboveLevelOnly = K.AboveLevel;
    Damage[0].LevelPlane = Level(2.0);
    Damage[0].Points = K.Points;
    TMavaHydrostaticCalc C(M.get(), false);
    std::vector<IMavaDeductedSpace*> NoTanks;
    C.CalculateAtPlaneEx(Level(5.0), &NoTanks, nullptr, nullptr, nullptr, &Damage, false);
    EXPECT_NEAR(C.Data.MouldedVolume, Hull - K.Lost, 1e-6);
    EXPECT_NEAR(C.Data.HydroValue4, K.Lost, 1e-6);
    if (!K.Always && !K.Points.empty()) EXPECT_EQ(Damage[0].LowestPoint.Z, std::min(K.Points[0].Z, K.Points[1].Z));
  }
  // Balanced with an open room amidships: the ship sinks to carry W with
  // the room's water gone (a lost-buoyancy box: draft W / (rho (L - 20) B)).
  std::vector<TMavaDamageStabilityData> Damage(1);
  Damage[0].Space = &Room;
  Damage[0].Points = {{50, 0, 0.5}};
  std::vector<IMavaFloodingSpace*> Flooded;
  TMavaHydrostaticCalc C(M.get(), false);
  TMavaHydrostaticsHeel Side = HhAuto;
  TMavaBalanceData R;
  std::vector<IMavaDeductedSpace*> NoTanks;
  ASSERT_TRUE(C.Balance(BalRho * BalL * BalB * 4.0, {50, 0, 6}, true, true, Side, R, &NoTanks, &Flooded, nullptr,
                        nullptr, &Damage, 0));
  EXPECT_NEAR(R.Draft, 4.0 * BalL / (BalL - 20.0), 1e-3);
  EXPECT_NEAR(R.Trim, 0.0, 1e-3);
}

// A deducted space that records every plane it is asked about. Jump: the
// centre of its small volume lies far forward while the plane is trimmed
// by the bow (or level) and far aft otherwise, so that the lever error
// jumps across zero at trim 0 and never vanishes. Step: a volume K below
// the level Z0 and none above, so that the displacement jumps across W
// there.
class TBalRecordingSpace final : public IMavaFloodingSpace {
public:
  enum TKind { Jump, Step } Kind;
  double K = 0.0, Z0 = 0.0;
  std::vector<T3DPlane> Planes;
  explicit TBalRecordingSpace(TKind AKind) : Kind(AKind) {}
  std::int64_t SpaceKey() const override { return 7; }
  void VolumeAndCentreAtPlane(const T3DPlane& Plane, double& V, T3DCoordinate& C) override {
    VolumeAndCentreBelow(Plane, 0, V, C);
  }
  void VolumeAndCentreBelow(const T3DPlane& Plane, int, double& V, T3DCoordinate& C) override {
    Planes.push_back(Plane);
    if (Kind == Jump) {
      V = 1.0;
      C = {Plane.A < 0.0 ? -950.0 : 1050.0, 0.0, 1.0};
    } else {
      V = -Plane.D / Plane.C < Z0 ? K : 0.0;
      C = {50.0, 0.0, 1.0};
    }
  }
  void VolumeAndCentreBetween(const std::vector<T3DPlane>& P, int Mode, const TMavaWaveSettings*, double& V,
                              T3DCoordinate& C) override {
    VolumeAndCentreBelow(P.back(), Mode, V, C);
  }
  std::vector<const TMavaOpeningPoint*> FloodingConnections(const std::vector<const TMavaOpeningPoint*>*) override {
    return {};
  }
  // The trims tried in turn: runs of planes of one normal are one draft search.
  std::vector<T3DPlane> Searches() const {
    std::vector<T3DPlane> out;
    for (const T3DPlane& p : Planes)
      if (out.empty() || out.back().A != p.A || out.back().B != p.B || out.back().C != p.C) out.push_back(p);
    return out;
  }
};

TEST(Balance, DamageRecordsWithPointsRaiseTheIterationLimitTo45) {
  auto M = BalanceBarge();
  // A damage case that never floods: its one opening stays above the water.
  TFakeSpace Room(1, {40, -10, 0}, {60, 10, 10});
  std::vector<TMavaDamageStabilityData> Damage(1);
  Damage[0].Space = &Room;
  Damage[0].Points = {{50, 0, 9.5}};
  std::vector<std::vector<T3DPlane>> Runs;
  for (const bool WithDamage : {false, true}) {
    TBalRecordingSpace Jumper(TBalRecordingSpace::Jump);
    std::vector<IMavaDeductedSpace*> Tanks{&Jumper};
    TMavaHydrostaticCalc C(M.get(), false);
    TMavaHydrostaticsHeel Side = HhAuto;
    TMavaBalanceData R;
    C.Balance(BalRho * BalL * BalB * 5.0, {50, 0, 6}, true, true, Side, R, &Tanks, nullptr, nullptr, nullptr,
              WithDamage ? &Damage : nullptr, 0);
    Runs.push_back(Jumper.Searches());
  }
  // Both runs iterate the same trims (to the last bits of rounding) until
  // the intact one stops at its 30th draft search; the damaged one goes on
  // to its 45th.
  const std::vector<T3DPlane>&Intact = Runs[0], &Damaged = Runs[1];
  ASSERT_GT(Intact.size(), 30u);
  ASSERT_GT(Damaged.size(), 45u);
  std::size_t Same = 0;
  while (Same < Intact.size() && std::fabs(Intact[Same].A - Damaged[Same].A) <= 1e-9 * std::fabs(Intact[Same].A)) ++Same;
  EXPECT_EQ(Same, 30u);
  // After its limit each run does the same: the two pairs of trims that
  // bracket the jump settle it at their mean.
  EXPECT_EQ(Damaged.size() - Intact.size(), 15u);
}

TEST(Balance, DamageRecordsWithPointsLeaveOutTheBisectionFallback) {
  // The displacement jumps across W at draft 5: the secant search never
  // settles. Intact, the bisection from the first bracket closes on the
  // jump; with a damage case the search fails.
  auto M = BalanceBarge();
  const double K = 200.0, W = BalRho * (BalL * BalB * 5.0 - K / 2);
  for (const bool Damaged : {false, true}) {
    SCOPED_TRACE(Damaged ? "damage record" : "deducted tank");
    TBalRecordingSpace Step(TBalRecordingSpace::Step);
    Step.K = K;
    Step.Z0 = 5.0;
    std::vector<IMavaDeductedSpace*> Tanks;
    if (!Damaged) Tanks.push_back(&Step);
    std::vector<TMavaDamageStabilityData> Damage(1);
    Damage[0].Space = &Step;
    Damage[0].AlwaysFlooded = true;
    Damage[0].Points = {{50, 0, 9.5}};
    TMavaHydrostaticCalc C(M.get(), false);
    TMavaHydrostaticsHeel Side = HhAuto;
    TMavaBalanceData R;
    const bool Found = C.Balance(W, {50, 0, 6}, true, false, Side, R, &Tanks, nullptr, nullptr, nullptr,
                                 Damaged ? &Damage : nullptr, 0);
    EXPECT_EQ(Found, !Damaged);
    EXPECT_EQ((C.GetStatus() & TMavaHydrostaticCalc::StDraftNotFound) != 0, Damaged);
    if (!Damaged) EXPECT_NEAR(R.Draft, 5.0, 1e-4);
    // The secant search ran its 31 steps (after the bracket's end) in both.
    EXPECT_GE(Step.Planes.size(), 32u);
  }
}

TEST(Balance, AnInvalidSideFailsAndIsToldOnceWithoutWaiting) {
  auto M = BalanceBarge();
  TDialogRecorder Dialogs;
  const double W = BalRho * BalL * BalB * 5.0;
  auto Run = [&](TMavaHydrostaticCalc& C, TMavaCalculationProgress* Progress) {
    TMavaHydrostaticsHeel Side = static_cast<TMavaHydrostaticsHeel>(7);
    TMavaBalanceData R;
    EXPECT_FALSE(C.Balance(W, {50, 1, 6}, true, false, Side, R, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                           Progress));
    EXPECT_TRUE(C.GetStatus() & TMavaHydrostaticCalc::StBalanceError);
    EXPECT_EQ(R.GZ, 0.0);
    EXPECT_EQ(R.KN, 0.0);
    EXPECT_NEAR(R.Draft, 5.0, 1e-4);  // the floating position is still found
  };
  {
    // A batch of balances on their own objects in one run: told once.
    TMavaCalculationProgress Batch(*M, 3, "");
    for (int i = 0; i < 3; ++i) {
      TMavaHydrostaticCalc C(M.get(), false);
      Run(C, &Batch);
    }
  }
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "Error in balancing algorithm!");
  EXPECT_EQ(Dialogs.Messages()[0].Kind, mtError);
  EXPECT_FALSE(Dialogs.Messages()[0].Waits);
  // Without a run: once per object.
  TMavaHydrostaticCalc C(M.get(), false);
  Run(C, nullptr);
  Run(C, nullptr);
  EXPECT_EQ(Dialogs.Count(), 2u);
}

TEST(Balance, AHeldHullGivesTheSameBitsAndFollowsAChangedSurface) {
  auto M = BalanceBarge();
  TMavaHydrostaticCalc C(M.get(), false);
  TMavaHydrostaticCalc::THullPlaneIntegral Free, Held;
  ASSERT_TRUE(C.IntegrateAtPlane(Level(5.0), Free));
  TMavaHydrostaticCalc::THeldHull Hold(C);
  for (double Z : {5.0, 3.0, 5.0}) {
    ASSERT_TRUE(C.IntegrateAtPlane(Level(Z), Held));
    EXPECT_NEAR(Held.Moulded, BalL * BalB * Z, 1e-6);
  }
  EXPECT_EQ(std::memcmp(&Held.Moulded, &Free.Moulded, sizeof Free.Moulded), 0);
  EXPECT_EQ(std::memcmp(&Held.Moment, &Free.Moment, sizeof Free.Moment), 0);
  // The barge made twice as long while the hull is held.
  TMavaSubdivisionSurface& S = *M->Surface;
  for (std::int32_t i = 0; i < S.NumberOfControlPoints(); ++i) {
    TMavaSubdivisionControlPoint* P = S.GetControlPoint(i);
    if (P->Coordinate.X > BalL / 2) P->SetCoordinate({2 * BalL, P->Coordinate.Y, P->Coordinate.Z});
  }
  ASSERT_TRUE(C.IntegrateAtPlane(Level(5.0), Held));
  EXPECT_NEAR(Held.Moulded, 2 * BalL * BalB * 5.0, 1e-6);
}

TEST(Balance, AHeldHullKeepsTheIntegralsOfACurvedHullAtEveryPlane) {
  // A held hull sorts its faces per normal and takes those below a plane
  // from running sums: the same integrals as the plain walk, plane by
  // plane, as the planes come and go (a normal seen again, tilted ones).
  auto M = PolygonPrism(24, 2.0);
  M->Surface->SetSubdivisionLevel(3);
  M->Surface->Rebuild();
  const double s = std::sin(8 * BalDeg), c = std::cos(8 * BalDeg);
  std::vector<T3DPlane> Planes;
  for (double Z : {3.9, 0.4, 2.0, 2.2, 2.1, 2.15, 1.0})
    Planes.push_back(Level(Z));
  for (double Z : {1.5, 1.7, 1.6}) Planes.push_back({0.0, -s, c, -Z});
  for (double Z : {2.0, 2.05}) Planes.push_back(Level(Z));
  TMavaHydrostaticCalc C(M.get(), false);
  std::vector<TMavaHydrostaticCalc::THullPlaneIntegral> Free(Planes.size());
  for (std::size_t i = 0; i < Planes.size(); ++i) ASSERT_TRUE(C.IntegrateAtPlane(Planes[i], Free[i]));
  TMavaHydrostaticCalc::THeldHull Hold(C);
  for (std::size_t i = 0; i < Planes.size(); ++i) {
    SCOPED_TRACE(i);
    TMavaHydrostaticCalc::THullPlaneIntegral H;
    ASSERT_TRUE(C.IntegrateAtPlane(Planes[i], H));
    const TMavaHydrostaticCalc::THullPlaneIntegral& F = Free[i];
    auto Near = [](double A, double B) { EXPECT_NEAR(A, B, 1e-9 * (1.0 + std::fabs(B))); };
    Near(H.Moulded, F.Moulded);
    Near(H.Wetted, F.Wetted);
    Near(H.Moment.X, F.Moment.X);
    Near(H.Moment.Y, F.Moment.Y);
    Near(H.Moment.Z, F.Moment.Z);
    for (int k = 0; k < 5; ++k) Near(H.Wp[k], F.Wp[k]);
    Near(H.WlMin.X, F.WlMin.X);
    Near(H.WlMax.Y, F.WlMax.Y);
    EXPECT_EQ(H.Polygon, F.Polygon);
    EXPECT_EQ(H.Waterline, F.Waterline);
  }
}

TEST(Balance, PreferredSideSignsTheLeversOnTheCentreLine) {
  auto M = BalanceBarge();
  TFakeSpace Starboard(1, {40, -10, 0}, {60, -2, 10});
  struct Case {
    std::uint8_t Preferred;
    TMavaHydrostaticsHeel Want;
  } Cases[] = {{0, HhPort}, {1, HhStarboard}, {2, HhStarboard}};  // 2: the water on starboard leaves B to port
  for (const Case& K : Cases) {
    SCOPED_TRACE(int(K.Preferred));
    TMavaHydrostaticCalc C(M.get(), false);
    TMavaHydrostaticsHeel Side = HhAuto;
    TMavaBalanceData R;
    std::vector<IMavaDeductedSpace*> NoTanks;
    std::vector<IMavaFloodingSpace*> Flooded{&Starboard};
    ASSERT_TRUE(C.Balance(BalRho * BalL * BalB * 5.0, {50, 0, 6}, true, false, Side, R, &NoTanks,
                          K.Preferred == 2 ? &Flooded : nullptr, nullptr, nullptr, nullptr, K.Preferred));
    EXPECT_EQ(Side, K.Want);
  }
}

TEST(Balance, KNOfANearCircularSectionIsItsRadiusTimesTheSine) {
  // A circular section's metacentre is its centre at every heel, so with
  // the section half immersed KN = R sin(heel); the polygon's corners lie
  // on the circle and its sides within R (1 - cos(pi / 2N)) of it.
  const int N = 48;
  const double R = 5.0, Tol = R * (1 - std::cos(std::numbers::pi / (2 * N))) + 1e-6;
  auto M = PolygonPrism(N, R);
  TMavaHydrostaticCalc Up(M.get(), false);
  Up.SetDraft(R);
  Up.Calculate();
  const double W = Up.Data.Displacement;
  ASSERT_GT(W, 0.0);
  for (double Heel : {15.0, 30.0, 45.0, 60.0, -30.0, -60.0}) {
    SCOPED_TRACE(Heel);
    TMavaHydrostaticCalc C(M.get(), false);
    C.SetHeel(Heel);
    TMavaHydrostaticsHeel Side = Heel > 0 ? HhPort : HhStarboard;
    TMavaBalanceData Result;
    ASSERT_TRUE(C.BalanceAt(W, {10, 0, R}, true, true, Side, Result));
    EXPECT_NEAR(Result.KN, R * std::sin(std::fabs(Heel) * BalDeg), Tol);
    EXPECT_NEAR(Result.GZ, 0.0, Tol);  // G at the centre: neutral
    EXPECT_NEAR(Result.Trim, 0.0, 1e-3);
  }
}

}  // namespace
