// Flooded and deducted spaces of a box barge against the closed forms of a
// naval architect's lost-buoyancy method: the sinkage and trim of a
// compartment open to the sea (the same draft as its water added as a
// weight), and the waterplane a room takes off the heeled or trimmed
// barge, to port, to starboard and on the centre line, and the opening
// that lets it flood only once a heel takes it under.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"

namespace {

constexpr double FcL = 100.0, FcB = 20.0, FcH = 10.0, FcRho = 1.025;
constexpr double FcDeg = std::numbers::pi / 180.0;

// A box room X0..X1 x Y0..Y1 x Z0..Z1 open to the sea with permeability
// Perm: its water below any plane by the midpoint rule over a fine grid of
// columns (exact for the volume while the plane crosses every column
// between the floor and the top), and its section in a station or in a
// plane that cuts its four vertical edges.
class TFcRoom final : public IMavaFloodingSpace, public IMavaSectionSource {
public:
  TFcRoom(T3DCoordinate ALo, T3DCoordinate AHi, double APerm) : Lo(ALo), Hi(AHi), Perm(APerm) {}
  std::int64_t SpaceKey() const override { return 1; }
  void VolumeAndCentreAtPlane(const T3DPlane& Plane, double& V, T3DCoordinate& C) override {
    VolumeAndCentreBelow(Plane, 1, V, C);
  }
  void VolumeAndCentreBelow(const T3DPlane& Plane, int, double& V, T3DCoordinate& C) override {
    const int N = 200;
    const double dx = (Hi.X - Lo.X) / N, dy = (Hi.Y - Lo.Y) / N;
    double Mx = 0, My = 0, Mz = 0;
    V = 0;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) {
        const double x = Lo.X + (i + 0.5) * dx, y = Lo.Y + (j + 0.5) * dy;
        const double zw = std::clamp(-(Plane.A * x + Plane.B * y + Plane.D) / Plane.C, Lo.Z, Hi.Z);
        const double v = (zw - Lo.Z) * dx * dy;
        V += v;
        Mx += v * x;
        My += v * y;
        Mz += v * (Lo.Z + zw) / 2;
      }
    C = V > 0 ? T3DCoordinate{Mx / V, My / V, Mz / V} : T3DCoordinate{};
    V *= Perm;
  }
  void VolumeAndCentreBetween(const std::vector<T3DPlane>& Planes, int Mode, const TMavaWaveSettings*, double& V,
                              T3DCoordinate& C) override {
    VolumeAndCentreBelow(Planes.back(), Mode, V, C);
  }
  std::vector<const TMavaOpeningPoint*> FloodingConnections(const std::vector<const TMavaOpeningPoint*>*) override {
    return {};
  }
  IMavaSectionSource* SectionSource() override { return this; }
  double SectionPermeability() const override { return Perm; }
  bool IntersectPlane(const T3DPlane& Plane, std::vector<TMavaSectionPolygon>& Ordinary,
                      std::vector<TMavaSectionPolygon>&) override {
    if (std::fabs(Plane.C) < 1e-12) {  // a station: the rectangle across the room
      const double x = -Plane.D / Plane.A;
      if (Plane.B != 0.0 || x < Lo.X || x > Hi.X) return false;
      Ordinary.push_back({{x, Lo.Y, Lo.Z}, {x, Hi.Y, Lo.Z}, {x, Hi.Y, Hi.Z}, {x, Lo.Y, Hi.Z}});
      return true;
    }
    auto At = [&](double x, double y) { return T3DCoordinate{x, y, -(Plane.A * x + Plane.B * y + Plane.D) / Plane.C}; };
    Ordinary.push_back({At(Lo.X, Lo.Y), At(Hi.X, Lo.Y), At(Hi.X, Hi.Y), At(Lo.X, Hi.Y)});
    for (const T3DCoordinate& p : Ordinary.back()) EXPECT_TRUE(p.Z > Lo.Z && p.Z < Hi.Z) << "the plane leaves the room";
    return true;
  }
  T3DCoordinate Lo, Hi;
  double Perm;
};

// Installs one room as the model's deducted space for its lifetime.
class TFcCollector final : public IMavaDeductedSpaceCollector {
public:
  explicit TFcCollector(IMavaDeductedSpace* ASpace) : Space(ASpace) { InstallDeductedSpaceCollector(this); }
  ~TFcCollector() override { InstallDeductedSpaceCollector(nullptr); }
  TFcCollector(const TFcCollector&) = delete;
  TFcCollector& operator=(const TFcCollector&) = delete;
  void CollectDeductedSpaces(TTavren&, std::vector<IMavaDeductedSpace*>& Spaces) override { Spaces.push_back(Space); }

private:
  IMavaDeductedSpace* Space;
};

// The lost-buoyancy floating position of the barge (displaced volume V,
// centre of gravity at Gx, Gz) with a room X0..X1 of full breadth and
// permeability mu open to the sea: the water stands at T(x) = a + b x and
// the intact volume B int (1 - mu [room]) T(x) dx carries V with its centre
// on the normal through G: xB + (zB - zG) tan = xG, tan = b. Solved by
// fixed point over the two linear conditions.
void FcLostBuoyancy(double V, double Gx, double Gz, double X0, double X1, double mu, double& a, double& b) {
  // Integrals of x^k over the intact waterplane length (weight 1 - mu in the room).
  auto I = [&](int k) {
    auto P = [&](double x) { return std::pow(x, k + 1) / (k + 1); };
    return P(FcL) - P(0.0) - mu * (P(X1) - P(X0));
  };
  a = V / (FcB * I(0));
  b = 0.0;
  for (int it = 0; it < 50; ++it) {
    // zB = int T^2 / 2 / int T (per unit breadth), with T = a + b x.
    const double S0 = a * I(0) + b * I(1);
    const double zB = (a * a * I(0) + 2 * a * b * I(1) + b * b * I(2)) / 2 / S0;
    const double xT = Gx - (zB - Gz) * b;  // where the intact volume's centre must lie
    // a I0 + b I1 = V / B and a I1 + b I2 = xT V / B.
    const double det = I(0) * I(2) - I(1) * I(1);
    const double r0 = V / FcB, r1 = xT * V / FcB;
    a = (r0 * I(2) - r1 * I(1)) / det;
    b = (I(0) * r1 - I(1) * r0) / det;
  }
}

TEST(FloodingClosedForms, ACompartmentOpenToTheSeaSinksAndTrimsTheBargeAsLostBuoyancy) {
  // Metric, and the same barge read in feet and long tons (a cubic foot of
  // sea water 1.025 x 28.316846592 kg, a long ton 1016.0469088 kg; the
  // program's foot and pound are 10 ppm from these).
  const double T = 4.0, V = FcL * FcB * T;
  struct TCase {
    double X0, X1, Mu;
    std::uint8_t Units;
  } Cases[] = {{40, 60, 1.0, 0}, {40, 60, 0.85, 0}, {75, 95, 0.95, 0}, {5, 20, 0.6, 0}, {75, 95, 0.95, 1}};
  for (const TCase& K : Cases) {
    SCOPED_TRACE(testing::Message() << K.X0 << ".." << K.X1 << " mu " << K.Mu << " units " << int(K.Units));
    auto M = OpenBoxBarge(FcL, FcB, FcH);
    M->ProjectSettings->UnitSystem = K.Units;
    const double W = FcRho * V * (K.Units == 1 ? 28.316846592 / 1016.0469088 : 1.0);
    TFcRoom Room({K.X0, -FcB / 2, 0.0}, {K.X1, FcB / 2, FcH}, K.Mu);
    const T3DCoordinate G{FcL / 2, 0.0, 6.0};
    TMavaHydrostaticCalc C(M.get(), false);
    TMavaHydrostaticsHeel Side = HhAuto;
    TMavaBalanceData R;
    std::vector<IMavaDeductedSpace*> NoTanks;
    std::vector<IMavaFloodingSpace*> Flooded{&Room};
    ASSERT_TRUE(C.Balance(W, G, true, true, Side, R, &NoTanks, &Flooded));
    double a = 0, b = 0;
    FcLostBuoyancy(V, G.X, G.Z, K.X0, K.X1, K.Mu, a, b);
    const double Trim = b * FcL;
    EXPECT_NEAR(R.Trim, Trim, 2e-3);
    EXPECT_NEAR(R.Draft, a + b * FcL / 2, 1e-3);
    if (K.X0 + K.X1 == FcL) {
      // Amidships: parallel sinkage by T mu l / (L - mu l).
      const double l = K.X1 - K.X0;
      EXPECT_NEAR(R.Draft - T, T * K.Mu * l / (FcL - K.Mu * l), 1e-3);
      EXPECT_NEAR(R.Trim, 0.0, 1e-3);
    }
    EXPECT_NEAR(R.Displacement, W, 1e-5 * W);
    // The same water added as a weight to the intact barge at its centre:
    // the intact barge floats at the same waterplane.
    T3DCoordinate Wc;
    double Wv = 0;
    Room.VolumeAndCentreBelow(R.WaterlinePlane, 1, Wv, Wc);
    const double w = W * Wv / V;  // the room's water in the barge's own weight per volume
    const double Wt = W + w;
    const T3DCoordinate Gt{(W * G.X + w * Wc.X) / Wt, 0.0, (W * G.Z + w * Wc.Z) / Wt};
    TMavaHydrostaticCalc Intact(M.get(), false);
    TMavaBalanceData S;
    Side = HhAuto;
    ASSERT_TRUE(Intact.Balance(Wt, Gt, true, true, Side, S, &NoTanks));
    EXPECT_NEAR(S.Draft, R.Draft, 1e-3);
    EXPECT_NEAR(S.Trim, R.Trim, 2e-3);
  }
}

TEST(FloodingClosedForms, AnOpeningFloodsItsRoomOnlyOnceTheHeelTakesItUnder) {
  // An opening at (50, 8, 6) into a full-breadth room 40..60 (mu 0.9): at
  // draft 5 it goes under at tan(phi) = (6 - 5) / 8 (7.1 degrees) to port
  // and never to starboard, unless it stands for its starboard twin too.
  // Once the room floods, the wall-sided barge sinks to 5 L / (L - mu l)
  // at its centre line at any heel, and the opening stays under.
  auto M = OpenBoxBarge(FcL, FcB, FcH);
  const double T = 5.0, l = 20.0, mu = 0.9, W = FcRho * FcL * FcB * T, Sunk = T * FcL / (FcL - mu * l);
  TFcRoom Room({40, -FcB / 2, 0}, {60, FcB / 2, FcH}, mu);
  struct TCase {
    double Heel;
    bool Symmetric;
    double Draft;
  } Cases[] = {{0, false, T}, {5, false, T}, {10, false, Sunk}, {-10, false, T}, {-10, true, Sunk}, {5, true, T}};
  for (const TCase& K : Cases) {
    SCOPED_TRACE(testing::Message() << "heel " << K.Heel << (K.Symmetric ? ", symmetric" : ""));
    TMavaOpeningPoint Opening;
    Opening.Key = 7;
    Opening.Kind = CtDownFlooding;
    Opening.Position = {50, 8, 6};
    Opening.Symmetric = K.Symmetric;
    Opening.FirstSpace = &Room;
    TUsedCriticalPoints Openings, Used;
    Openings.Add(&Opening);
    std::vector<IMavaDeductedSpace*> NoTanks;
    std::vector<IMavaFloodingSpace*> NoneFlooded;
    TMavaHydrostaticCalc C(M.get(), false);
    C.SetHeel(K.Heel);
    TMavaHydrostaticsHeel Side = K.Heel < 0 ? HhStarboard : HhPort;
    TMavaBalanceData R;
    ASSERT_TRUE(C.Balance(W, {FcL / 2, 0, 6}, true, false, Side, R, &NoTanks, &NoneFlooded, &Openings, &Used));
    EXPECT_NEAR(R.Draft, K.Draft, 1e-3);
    EXPECT_NEAR(R.Displacement, W, 1e-5 * W);
    EXPECT_EQ(Opening.Submerged(R.WaterlinePlane), K.Draft != T);
  }
}

TEST(FloodingClosedForms, ARoomTakesItsHeeledOrTrimmedWaterplaneOffOnEitherSide) {
  // Heeled by phi with the water through the centre line at T, the barge's
  // waterline runs across w = B / cos(phi) in the floating frame, centred
  // at c0 = T sin(phi), and a point y of the section's waterline lies at
  // c0 + y / cos(phi) there: a room 40..60 across Y0..Y1 loses mu l wr
  // (wr = (Y1 - Y0) / cos) centred dr = (Y0 + Y1) / (2 cos) from c0,
  // whichever side the heel goes to. Trimmed by t about amidships every
  // length along the plane is sqrt(L^2 + t^2) / L of its own. The net
  // waterplane's centre and inertias follow by the parallel axes (room and
  // waterplane both centred amidships); BMt is the inertia over the net
  // volume, the room's water mu l int (T + y tan) dy over Y0..Y1.
  auto M = OpenBoxBarge(FcL, FcB, FcH);
  const double T = 5.0, l = 20.0, mu = 0.9;
  struct TRoomCase {
    const char* Name;
    double Y0, Y1;
  } Rooms[] = {{"port half", 0.0, FcB / 2}, {"on the centre line", -4.0, 4.0}, {"starboard wing", -FcB / 2, -3.0}};
  for (const TRoomCase& K : Rooms) {
    TFcRoom Room({40, K.Y0, 0}, {60, K.Y1, FcH}, mu);
    std::vector<IMavaDeductedSpace*> NoTanks, Tanks{&Room};
    std::vector<IMavaFloodingSpace*> NoFlooded, Flooded{&Room};
    for (auto [Heel, Trim] : {std::pair{12.0, 0.0}, {-12.0, 0.0}, {0.0, 0.0}, {0.0, 2.0}, {0.0, -2.0}})
      for (int Path : {0, 1, 2, 3}) {
        // At a plane flooded or deducted; as the model's deducted space in
        // one calculation and in the many-draft pass.
        SCOPED_TRACE(testing::Message() << K.Name << ", heel " << Heel << " trim " << Trim << ", path " << Path);
        TMavaHydrostaticCalc C(M.get(), false);
        C.SetHeel(Heel);
        C.SetTrim(Trim);
        C.SetDraft(T);
        const T3DPlane Plane = C.WaterlinePlane();
        if (Path < 2) {
          const bool AsFlooded = Path == 0;
          C.CalculateAtPlaneEx(Plane, AsFlooded ? &NoTanks : &Tanks, AsFlooded ? &Flooded : &NoFlooded, nullptr,
                               nullptr, nullptr, true);
        } else {
          TFcCollector Collector(&Room);
          if (Path == 2) {
            C.Calculate();
          } else {
            std::vector<TMavaHydrostaticsData> R;
            std::vector<std::uint8_t> St;
            ASSERT_TRUE(C.CalculateDrafts({T}, R, St));
            C.Data = R[0];
          }
        }
        const double phi = Heel * FcDeg, c = std::cos(phi), w = FcB / c, c0 = T * std::sin(phi);
        const double s = std::hypot(FcL, Trim) / FcL;
        const double wr = (K.Y1 - K.Y0) / c, dr = (K.Y0 + K.Y1) / (2 * c);
        const double Lost = mu * l * wr, Area = FcL * w - Lost;
        const double e = -Lost * dr / Area;  // the net centre less c0
        const double It = FcL * w * w * w / 12 + FcL * w * e * e - (Lost * wr * wr / 12 + Lost * (dr - e) * (dr - e));
        const double Il = w * FcL * FcL * FcL / 12 - mu * wr * l * l * l / 12;
        const double RoomWater =
            mu * l * ((K.Y1 - K.Y0) * T + std::tan(phi) * (K.Y1 * K.Y1 - K.Y0 * K.Y0) / 2);
        const double Vnet = FcL * FcB * T - RoomWater;
        EXPECT_NEAR(C.Data.WaterPlaneArea, s * Area, 1e-6 * Area);
        EXPECT_NEAR(C.Data.MouldedVolume, Vnet, 1e-6 * Vnet);
        const T3DCoordinate F = C.ShipToFloating(C.Data.CenterOfFlotation);
        EXPECT_NEAR(F.Y, c0 + e, 1e-6);
        EXPECT_NEAR(F.X, C.ShipToFloating({FcL / 2, 0.0, T}).X, 1e-6);
        EXPECT_NEAR(C.Data.TransverseInertia, s * It, 1e-6 * It);
        EXPECT_NEAR(C.Data.LongitudinalInertia, s * s * s * Il, 1e-6 * Il);
        EXPECT_NEAR(C.Data.BMt, s * It / Vnet, 1e-6 * It / Vnet);
        // The midship section (x = 50, where the room lies) less the room's
        // part below the water.
        if (Path >= 2) EXPECT_NEAR(C.Data.MidshipArea, FcB * T - RoomWater / l, 1e-6);
      }
  }
}

}  // namespace
