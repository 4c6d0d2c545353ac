// Tank contents against closed forms: volumes and centres below a level,
// the level that holds a volume (upright, heeled and trimmed, and as the
// inverse of the volume), free-surface moments (rho l b^3 / 12 for a box,
// the cube of the width for a V-shaped wedge), permeability rules, negative
// compartments and the mode without permeability; sounding tables row by
// row against the single level.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/MavaPolyline.h"
#include "hydrostatics/MavaImportedTables.h"
#include "hydrostatics/MavaSpaceSections.h"
#include "model/MavaIntersection.h"
#include "model/TavrenStandIns.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTanklist.h"
#include "support/CornerCompartment.h"

namespace {

TCornerCompartment* ContentsAdd(TMavaTank& Tank, const TMavaCoordinateArray& Corners, double Permeability,
                                        std::uint8_t Side = MavaTanks::SidePort) {
  auto c = TTavrenBase::Create<TCornerCompartment>(Tank.GetOwner());
  c->Corners = Corners;
  c->Permeability = Permeability;
  c->Side = Side;
  return static_cast<TCornerCompartment*>(Tank.AddCompartment(std::move(c)));
}

// A V-shaped wedge along x (length L): apex line at z = 0, y = 0, the top at
// z = H from y = -W to y = W. Below level z it holds L W z^2 / H; its
// free surface there is 2 W z / H wide.
TMavaCoordinateArray ContentsWedge(double L, double W, double H) {
  return {{0, 0, 0}, {L, 0, 0}, {L, 0, 0}, {0, 0, 0}, {0, -W, H}, {L, -W, H}, {L, W, H}, {0, W, H}};
}

T3DPlane ContentsLevel(double Z) { return {0.0, 0.0, 1.0, -Z}; }

double ContentsRadians(double Degrees) { return Degrees * std::numbers::pi / 180.0; }

// Ship to floating frame: rotated about x by minus the heel.
struct TContentsHeeled final : IMavaFloatingSystem {
  double Heel = 0.0;
  T3DCoordinate ShipToFloating(const T3DCoordinate& P) const override {
    const double c = std::cos(-Heel), s = std::sin(-Heel);
    return {P.X, c * P.Y - s * P.Z, s * P.Y + c * P.Z};
  }
};

// Every row of a sounding table against one VolumeAndCentreAtPlane: the
// volume to 1e-12 of the full volume, the centre to 1e-12 of the tank's size.
void ContentsExpectTableEqualsLevels(TMavaTank& Tank, const T3DPlanes& Rows, std::uint8_t Mode) {
  const std::vector<TMavaTankVolumeData> table = Tank.VolumesAtParallelPlanes(Rows, Mode);
  ASSERT_EQ(table.size(), Rows.size());
  const double full = std::fabs(Tank.GetVolume());
  const double size = Distance3D(Tank.GetMin(), Tank.GetMax()) + VectorLength(Tank.GetMax());
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i << ": " << Rows[i].A << " " << Rows[i].B << " " << Rows[i].C << " "
                                    << Rows[i].D << " mode " << int(Mode));
    TMavaTankVolumeData d;
    Tank.VolumeAndCentreAtPlane(d, Rows[i], Mode);
    EXPECT_NEAR(table[i].Volume, d.Volume, 1e-12 * full);
    EXPECT_NEAR(table[i].Centre.X, d.Centre.X, 1e-12 * size);
    EXPECT_NEAR(table[i].Centre.Y, d.Centre.Y, 1e-12 * size);
    EXPECT_NEAR(table[i].Centre.Z, d.Centre.Z, 1e-12 * size);
  }
}

// Count levels of the normal (heel and trim in degrees) from a little below
// the lowest corner to a little above the highest.
T3DPlanes ContentsSoundingRows(TMavaTank& Tank, double Heel, double Trim, int Count) {
  const double phi = Heel * std::numbers::pi / 180.0, theta = Trim * std::numbers::pi / 180.0;
  T3DCoordinate n{std::sin(theta), -std::sin(phi) * std::cos(theta), std::cos(phi) * std::cos(theta)};
  NormalizeVector(n);
  TMavaTankExtremes ex;
  Tank.ExtremesAtPlane({n.X, n.Y, n.Z, 0.0}, ex);
  T3DPlanes rows;
  for (int i = 0; i < Count; ++i) {
    const double level = -0.01 * ex.Depth + 1.02 * ex.Depth * i / (Count - 1);
    rows.push_back({n.X, n.Y, n.Z, ex.Plane.D - level});
  }
  return rows;
}

}  // namespace

TEST(TankContents, SoundingTablesEqualSingleLevels) {
  auto M = TTavren::Create();
  // A box with a negative box inside it and permeabilities of their own,
  // and a V-shaped wedge on the centre line: tables of 60 rows upright,
  // heeled and trimmed, in every permeability mode.
  auto boxes = TTavrenBase::Create<TMavaTank>(M.get());
  ContentsAdd(*boxes, {{1, 0.5, 0.2}, {5, 2.5, 3.2}}, 0.97);
  ContentsAdd(*boxes, {{2, 1, 1}, {3, 2, 2}}, 0.9)->Negative = true;
  auto wedge = TTavrenBase::Create<TMavaTank>(M.get());
  ContentsAdd(*wedge, ContentsWedge(6.0, 1.5, 2.0), 0.95, MavaTanks::SideCentre);
  for (TMavaTank* tank : {boxes.get(), wedge.get()})
    for (const auto& [heel, trim] : {std::pair{0.0, 0.0}, std::pair{10.0, 0.0}, std::pair{7.0, 2.0}})
      for (const std::uint8_t mode :
           {MavaTanks::PermeabilityOwn, MavaTanks::PermeabilityUniform, MavaTanks::PermeabilityNone})
        ContentsExpectTableEqualsLevels(*tank, ContentsSoundingRows(*tank, heel, trim, 60), mode);
  // Against the closed form of the box less the hole, in the middle of the hole.
  const std::vector<TMavaTankVolumeData> rows =
      boxes->VolumesAtParallelPlanes(ContentsSoundingRows(*boxes, 0.0, 0.0, 61), MavaTanks::PermeabilityNone);
  const double z = 0.2 - 0.03 + 3.06 * 30 / 60;
  EXPECT_NEAR(rows[30].Volume, 8.0 * (z - 0.2) - 1.0 * (z - 1.0), 1e-12);
}

TEST(TankContents, BoxVolumeLevelAndFreeSurface) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  const double l = 4.0, b = 2.0, h = 3.0, rho = 1.025;
  tank->Density = rho;
  ContentsAdd(*tank, {{1, 0.5, 0.2}, {1 + l, 0.5 + b, 0.2 + h}}, 1.0);
  EXPECT_NEAR(tank->GetVolume(), l * b * h, 1e-12);

  TMavaTankVolumeData d;
  tank->VolumeAndCentreAtPlane(d, ContentsLevel(1.2), MavaTanks::PermeabilityNone);
  EXPECT_NEAR(d.Volume, l * b * 1.0, 1e-12);
  EXPECT_NEAR(d.Centre.X, 3.0, 1e-12);
  EXPECT_NEAR(d.Centre.Y, 1.5, 1e-12);
  EXPECT_NEAR(d.Centre.Z, 0.7, 1e-12);

  // Upright, heeled 10 degrees and trimmed 2 degrees: the plane through the
  // middle of the box stands V / (l b) above its floor while it cuts neither
  // floor nor top.
  for (const auto& [heel, trim] : {std::pair{0.0, 0.0}, std::pair{10.0, 0.0}, std::pair{10.0, 2.0}}) {
    const double phi = ContentsRadians(heel), theta = ContentsRadians(trim);
    T3DCoordinate n{std::sin(theta), -std::sin(phi) * std::cos(theta), std::cos(phi) * std::cos(theta)};
    NormalizeVector(n);
    for (const double v : {0.05, 2.0, 13.0, 20.0}) {
      T3DPlane p;
      ASSERT_TRUE(tank->FindLevelForVolume(v, MavaTanks::PermeabilityNone, n, p, d)) << heel << " " << v;
      EXPECT_EQ(d.Volume, v);
      const double zMid = -(p.A * 3.0 + p.B * 1.5 + p.D) / p.C;
      const bool clear = (heel == 0.0 && trim == 0.0) || (v > 2.0 && v < 20.0);
      if (clear) {
        EXPECT_NEAR(zMid - 0.2, v / (l * b), 1e-4 * std::max(1.0, v / (l * b))) << heel << " " << v;
        EXPECT_NEAR(d.Centre.Y, 1.5 + b * b * std::tan(phi) / (12.0 * (zMid - 0.2)), 1e-4) << heel << " " << v;
      }
      // The inverse: the volume below the plane found is the one asked for.
      TMavaTankVolumeData back;
      tank->VolumeAndCentreAtPlane(back, p, MavaTanks::PermeabilityNone);
      EXPECT_NEAR(back.Volume, v, v < 0.1 ? 1e-4 : 1e-5 * v) << heel << " " << v;
    }
  }

  // Free surface rho l b^3 / 12 at any level inside, area l b; permeability
  // multiplies it while the tank list applies it to free surfaces.
  M->TankList->PermeabilityInFSM = false;
  double area = 0.0;
  EXPECT_NEAR(tank->FreeSurfaceAt(ContentsLevel(1.7), nullptr, area, MavaTanks::PermeabilityOwn),
              rho * l * b * b * b / 12.0, 1e-9);
  EXPECT_NEAR(area, l * b, 1e-9);
  // Heeled, measured in the floating frame: the surface is b / cos(phi) wide.
  const double phi = ContentsRadians(15.0);
  TContentsHeeled heeled;
  heeled.Heel = phi;
  const T3DPlane inclined{0.0, -std::sin(phi), std::cos(phi), -(std::cos(phi) * 1.7 - std::sin(phi) * 1.5)};
  const double wide = b / std::cos(phi);
  EXPECT_NEAR(tank->FreeSurfaceAt(inclined, &heeled, area, MavaTanks::PermeabilityOwn), rho * l * wide * wide * wide / 12.0,
              1e-9);
  EXPECT_NEAR(area, l * wide, 1e-9);
  // A plane through the top of the box leaves no free surface.
  EXPECT_EQ(tank->LiquidSurfaceAtPlane(ContentsLevel(3.2), MavaTanks::PermeabilityOwn), 0.0);
  M->TankList->PermeabilityInFSM = true;
  tank->GetCompartment(0)->Permeability = 0.9;
  EXPECT_NEAR(tank->LiquidSurfaceAtPlane(ContentsLevel(1.7), MavaTanks::PermeabilityOwn),
              0.9 * rho * l * b * b * b / 12.0, 1e-9);
  EXPECT_NEAR(tank->LiquidSurfaceAtPlane(ContentsLevel(1.7), MavaTanks::PermeabilityUniform),
              0.95 * rho * l * b * b * b / 12.0, 1e-9);
  EXPECT_NEAR(tank->MaxFreeSurfaceMoment(), 0.9 * rho * l * b * b * b / 12.0, 1e-9);
}

// The level search starts from the upright level turned about the centre
// of the free surface: in a box whose liquid stays clear of floor and top
// that plane is the answer, found with one volume; where the liquid leaves
// part of the floor dry it is a triangular prism (closed form below). A
// search answers the same whatever was searched before, and a changed body
// or permeability is not answered from the upright levels of the old one.
TEST(TankContents, LevelSearchFirstGuessHistoryAndChanges) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  const double l = 4.0, b = 2.0, h = 3.0;
  TCornerCompartment* box = ContentsAdd(*tank, {{1, 0.5, 0.2}, {1 + l, 0.5 + b, 0.2 + h}}, 1.0);
  const auto normalOf = [](double Heel, double Trim) {
    const double phi = ContentsRadians(Heel), theta = ContentsRadians(Trim);
    T3DCoordinate n{std::sin(theta), -std::sin(phi) * std::cos(theta), std::cos(phi) * std::cos(theta)};
    NormalizeVector(n);
    return n;
  };
  // The height of the plane above the floor at the box's middle (x0, y0).
  const auto middle = [](const T3DPlane& P, double X0, double Y0) { return -(P.A * X0 + P.B * Y0 + P.D) / P.C - 0.2; };
  T3DPlane p;
  TMavaTankVolumeData d;
  for (const auto& [heel, trim] : {std::pair{0.0, 0.0}, std::pair{5.0, 0.0}, std::pair{20.0, 0.0}, std::pair{10.0, 3.0}})
    for (const double fill : {0.2, 0.5, 0.8}) {
      const double v = fill * l * b * h;
      const std::uint64_t e0 = tank->LevelEvaluations;
      ASSERT_TRUE(tank->FindLevelForVolume(v, MavaTanks::PermeabilityOwn, normalOf(heel, trim), p, d));
      EXPECT_EQ(tank->LevelEvaluations - e0, 1u) << heel << " " << trim << " " << fill;
      EXPECT_NEAR(middle(p, 3.0, 1.5), v / (l * b), 1e-9) << heel << " " << trim << " " << fill;
    }

  // 10 % at 30 degrees: the liquid is a prism of triangles w wide on the
  // floor and w tan(phi) deep at the low side (y = 2.5), (w^2 tan(phi) / 2)
  // l = V, so the plane meets the floor at y = 2.5 - w.
  const double phi = ContentsRadians(30.0), v10 = 0.1 * l * b * h;
  const double w = std::sqrt(2.0 * v10 / (l * std::tan(phi)));
  ASSERT_TRUE(tank->FindLevelForVolume(v10, MavaTanks::PermeabilityOwn, normalOf(30.0, 0.0), p, d));
  const T3DPlane cold = p;
  EXPECT_NEAR(p.D, std::sin(phi) * (2.5 - w) - std::cos(phi) * 0.2, 1e-5);
  TMavaTankVolumeData back;
  tank->VolumeAndCentreAtPlane(back, p, MavaTanks::PermeabilityOwn);
  EXPECT_NEAR(back.Volume, v10, 1e-5 * v10);

  // Other volumes at other normals, then the same search again.
  for (const double heel : {2.0, 13.0, 29.0})
    ASSERT_TRUE(tank->FindLevelForVolume(0.37 * l * b * h, MavaTanks::PermeabilityOwn, normalOf(heel, 1.0), p, d));
  ASSERT_TRUE(tank->FindLevelForVolume(v10, MavaTanks::PermeabilityOwn, normalOf(30.0, 0.0), p, d));
  EXPECT_NEAR(p.D, cold.D, 1e-12);

  // A taller box, then a permeability of 0.9: each answered for itself.
  box->Corners = {{1, 0.5, 0.2}, {1 + l, 0.5 + b, 0.2 + 2.0 * h}};
  box->SetBuilt(false);
  ASSERT_TRUE(tank->FindLevelForVolume(0.8 * l * b * h, MavaTanks::PermeabilityOwn, normalOf(10.0, 0.0), p, d));
  EXPECT_NEAR(middle(p, 3.0, 1.5), 0.8 * h, 1e-9);
  box->Permeability = 0.9;
  const std::uint64_t e0 = tank->LevelEvaluations;
  ASSERT_TRUE(tank->FindLevelForVolume(0.9 * l * b * h, MavaTanks::PermeabilityOwn, normalOf(10.0, 0.0), p, d));
  EXPECT_EQ(tank->LevelEvaluations - e0, 1u);
  EXPECT_NEAR(middle(p, 3.0, 1.5), h, 1e-9);
  EXPECT_EQ(tank->LevelFallbacks, 0u);
}

// A search started from the level kept at a nearby normal (a V-shaped
// wedge, whose free surface widens with the level, heeled 10 degrees and
// trimmed 2e-4 rad more): the plane through the kept point, then Newton's
// step with the kept area, ends at the volume within the search's own
// tolerance in fewer volumes than the upright guess; a misleading start
// falls back to the search without one. The area the search reports is the
// free surface's, 2 W z / H wide upright.
TEST(TankContents, ALevelSearchStartsFromALevelKeptNearby) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  const double L = 6.0, W = 1.5, H = 2.0;
  ContentsAdd(*tank, ContentsWedge(L, W, H), 1.0, MavaTanks::SideCentre);
  const auto normalOf = [](double Heel, double TrimRadians) {
    const double phi = ContentsRadians(Heel);
    T3DCoordinate n{std::sin(TrimRadians), -std::sin(phi) * std::cos(TrimRadians), std::cos(phi) * std::cos(TrimRadians)};
    NormalizeVector(n);
    return n;
  };
  const double v = 0.45 * L * W * H;  // half the wedge holds L W H / 2
  T3DPlane p;
  TMavaTankVolumeData d;
  double area = 0.0;
  // Upright: the level z holds L W z^2 / H, its surface 2 L W z / H.
  ASSERT_TRUE(tank->FindLevelForVolume(v, MavaTanks::PermeabilityOwn, {0, 0, 1}, p, d, {}, &area));
  const double z = std::sqrt(v * H / (L * W));
  EXPECT_NEAR(-p.D, z, 1e-4);
  EXPECT_NEAR(area, 2.0 * L * W * z / H, 0.02 * area);

  ASSERT_TRUE(tank->FindLevelForVolume(v, MavaTanks::PermeabilityOwn, normalOf(10.0, 0.0), p, d, {}, &area));
  TMavaLevelStart kept;
  kept.HasLevel = true;
  const double s = p.A * d.Centre.X + p.B * d.Centre.Y + p.C * d.Centre.Z + p.D;
  kept.Point = {d.Centre.X - s * p.A, d.Centre.Y - s * p.B, d.Centre.Z - s * p.C};
  kept.Area = area;
  ASSERT_GT(kept.Area, 0.0);

  const T3DCoordinate n = normalOf(10.0, 2e-4);
  std::uint64_t e0 = tank->LevelEvaluations;
  T3DPlane cold;
  ASSERT_TRUE(tank->FindLevelForVolume(v, MavaTanks::PermeabilityOwn, n, cold, d));
  const std::uint64_t without = tank->LevelEvaluations - e0;
  struct TStartCase {
    const char* Name;
    TMavaLevelStart Start;
  };
  TMavaLevelStart misleading = kept;
  misleading.Point = {0.0, 0.0, H};
  misleading.Area = 1e-3;
  for (const TStartCase& c : {TStartCase{"kept nearby", kept}, TStartCase{"misleading", misleading}}) {
    SCOPED_TRACE(c.Name);
    e0 = tank->LevelEvaluations;
    ASSERT_TRUE(tank->FindLevelForVolume(v, MavaTanks::PermeabilityOwn, n, p, d, c.Start));
    if (c.Start.Area == kept.Area) EXPECT_LT(tank->LevelEvaluations - e0, without);
    TMavaTankVolumeData back;
    tank->VolumeAndCentreAtPlane(back, p, MavaTanks::PermeabilityOwn);
    EXPECT_NEAR(back.Volume, v, 1e-5 * v);
    EXPECT_NEAR(p.D, cold.D, 1e-4);
    EXPECT_DOUBLE_EQ(p.A, n.X);
  }
  EXPECT_EQ(tank->LevelFallbacks, 0u);
}

// Level searches from starts that mislead (a point far from the level, an
// area far from the free surface's, a start kept on the other side of a
// shelf or in the other of two compartments): each ends where the search
// without a start ends, holding the volume; in a box tank the level is
// V / (l b) on its middle, upright and heeled (wall-sided while the liquid
// touches neither top nor bottom).
TEST(TankContents, ALevelSearchFromAMisleadingStartEndsAtTheLevel) {
  const double L = 4.0, B = 3.0, H = 2.0;
  struct TTankCase {
    const char* Name;
    TMavaCoordinateArray Lower, Upper;  // Upper empty: a single box
    bool Box;
  };
  const TTankCase Tanks[] = {
      {"box", {{0, 0, 0}, {L, B, H}}, {}, true},
      // A narrow well under a wide tank: the surface area jumps from 1.5 to
      // 12 at z = 1.
      {"shelf", {{0, 0, 0}, {L, 0.375 * B, 1.0}}, {{0, 0, 1.0}, {L, B, H}}, false},
      // Two boxes apart, one each side of the middle.
      {"two compartments", {{0, 0, 0}, {L, 1.0, H}}, {{0, 2.0, 0}, {L, B, H}}, false},
  };
  for (const TTankCase& T : Tanks) {
    SCOPED_TRACE(T.Name);
    auto M = TTavren::Create();
    auto tank = TTavrenBase::Create<TMavaTank>(M.get());
    ContentsAdd(*tank, T.Lower, 1.0);
    if (!T.Upper.empty()) ContentsAdd(*tank, T.Upper, 1.0);
    const double Full = tank->GetVolume();
    for (const double Fill : {0.002, 0.3, 0.55, 0.998}) {
      for (const double Heel : {0.0, 20.0}) {
        SCOPED_TRACE(testing::Message() << Fill << " at " << Heel);
        const double phi = ContentsRadians(Heel);
        const T3DCoordinate n{0.0, -std::sin(phi), std::cos(phi)};
        const double V = Fill * Full;
        T3DPlane cold;
        TMavaTankVolumeData d;
        ASSERT_TRUE(tank->FindLevelForVolume(V, MavaTanks::PermeabilityOwn, n, cold, d));
        const double z = V / (L * B);
        const bool WallSided = T.Box && z - B / 2 * std::tan(phi) > 0.0 && z + B / 2 * std::tan(phi) < H;
        if (WallSided) EXPECT_NEAR(cold.D, -(n.Y * B / 2 + n.Z * z), 1e-4);
        std::vector<TMavaLevelStart> Starts(6);
        for (TMavaLevelStart& S : Starts) S.HasLevel = true;
        Starts[0].Point = {L / 2, B / 2, 50.0 * H}, Starts[0].Area = L * B;  // far above
        Starts[1].Point = {L / 2, B / 2, 0.01 * H}, Starts[1].Area = 1e-9;   // at the bottom, no slope
        Starts[2].Point = {L / 2, B / 2, 0.99 * H}, Starts[2].Area = 1e9;     // at the top, a steep one
        Starts[3].Point = {L / 2, 0.1, 0.5}, Starts[3].Area = 0.375 * L * B;  // below the shelf, in one box
        Starts[4].Point = {L / 2, B - 0.1, 1.5}, Starts[4].Area = 2.0 * L;    // above it, in the other
        Starts[5].Point = {L / 2, B / 2, std::nan("")}, Starts[5].Area = L * B;
        for (std::size_t s = 0; s < Starts.size(); ++s) {
          SCOPED_TRACE(s);
          T3DPlane p;
          double area = -1.0;
          ASSERT_TRUE(tank->FindLevelForVolume(V, MavaTanks::PermeabilityOwn, n, p, d, Starts[s], &area));
          TMavaTankVolumeData back;
          tank->VolumeAndCentreAtPlane(back, p, MavaTanks::PermeabilityOwn);
          // The search's tolerance: 1e-5 of the volume, or 1e-5 m3 below 0.1 m3.
          EXPECT_NEAR(back.Volume, V, V < 0.1 ? 1.1e-5 : 1.1e-5 * V);
          EXPECT_NEAR(p.D, cold.D, 1e-4);
          if (WallSided) EXPECT_NEAR(p.D, -(n.Y * B / 2 + n.Z * z), 1e-4);
          EXPECT_TRUE(std::isfinite(area) && area >= 0.0) << area;
        }
      }
    }
  }
}

TEST(TankContents, WedgeLevelsCentresAndLargestFreeSurface) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  M->TankList->PermeabilityInFSM = false;
  const double L = 6.0, W = 1.5, H = 2.0;
  TCornerCompartment* c = ContentsAdd(*tank, ContentsWedge(L, W, H), 1.0, MavaTanks::SideCentre);
  ASSERT_FALSE(c->GetVolume() == 0.0);
  EXPECT_FALSE(c->NotClosed);
  EXPECT_NEAR(tank->GetVolume(), L * W * H, 1e-12);
  EXPECT_NEAR(tank->GetCenterOfGravity().Z, 2.0 * H / 3.0, 1e-12);

  for (const double z : {0.3, 1.0, 1.9}) {
    TMavaTankVolumeData d;
    tank->VolumeAndCentreAtPlane(d, ContentsLevel(z), MavaTanks::PermeabilityOwn);
    EXPECT_NEAR(d.Volume, L * W * z * z / H, 1e-12);
    EXPECT_NEAR(d.Centre.Z, 2.0 * z / 3.0, 1e-12);
    const double width = 2.0 * W * z / H;
    EXPECT_NEAR(tank->LiquidSurfaceAtPlane(ContentsLevel(z), MavaTanks::PermeabilityOwn),
                L * width * width * width / 12.0, 1e-9);
  }
  // The volume grows with the square of the level: the search must still
  // find z = sqrt(V H / (L W)).
  for (const double v : {0.08, 1.0, 9.0, 17.5}) {
    T3DPlane p;
    TMavaTankVolumeData d;
    ASSERT_TRUE(tank->FindLevelForVolume(v, MavaTanks::PermeabilityOwn, {0, 0, 1}, p, d)) << v;
    const double z = std::sqrt(v * H / (L * W));
    EXPECT_NEAR(-p.D, z, 1e-4 * z) << v;
    EXPECT_NEAR(d.Centre.Z, 2.0 * z / 3.0, 1e-4) << v;
  }
  // Above the full volume: the plane through the highest point, the full
  // volume and the tank's centre.
  T3DPlane p;
  TMavaTankVolumeData d;
  ASSERT_TRUE(tank->FindLevelForVolume(100.0, MavaTanks::PermeabilityOwn, {0, 0, 1}, p, d));
  EXPECT_NEAR(-p.D, H, 1e-12);
  EXPECT_NEAR(d.Volume, L * W * H, 1e-12);
  EXPECT_NEAR(d.Centre.Z, 2.0 * H / 3.0, 1e-12);

  // The widest free surface is the highest test level, 5 mm below the top.
  const double top = 2.0 * W * (H - 0.005) / H;
  EXPECT_NEAR(tank->MaxFreeSurfaceMoment(), L * top * top * top / 12.0, 1e-9);
  // Kept until the body changes: a longer wedge gives a larger one.
  c->Corners = ContentsWedge(2.0 * L, W, H);
  c->SetBuilt(false);
  EXPECT_NEAR(tank->MaxFreeSurfaceMoment(), 2.0 * L * top * top * top / 12.0, 1e-9);
}

TEST(TankContents, PermeabilityRulesAndModes) {
  auto M = TTavren::Create();
  struct Case {
    double P1, V1, P2, V2, Expected;
  };
  // Gross volumes 10 and 30: the volume-weighted mean; a compartment without
  // permeability is left out; equal ones give theirs unclamped.
  for (const Case& k : {Case{0.95, 10, 0.98, 30, 0.9725}, Case{0.0, 10, 0.98, 30, 0.98}, Case{1.03, 10, 1.03, 30, 1.03}}) {
    auto tank = TTavrenBase::Create<TMavaTank>(M.get());
    ContentsAdd(*tank, {{0, 0, 0}, {1, 1, k.V1}}, k.P1);
    ContentsAdd(*tank, {{2, 0, 0}, {3, 1, k.V2}}, k.P2);
    EXPECT_NEAR(tank->GetPermeability(), k.Expected, 1e-12);
  }

  // Mode 2 is the gross volume: 97 % of it lies between the uniform 95 %
  // and 100 % and must still be found, at 97 % of the height.
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  ContentsAdd(*tank, {{0, 0, 0}, {2, 2, 5}}, 0.98);
  const double gross = 20.0;
  T3DPlane p;
  TMavaTankVolumeData d;
  ASSERT_TRUE(tank->FindLevelForVolume(0.97 * gross, MavaTanks::PermeabilityNone, {0, 0, 1}, p, d));
  EXPECT_NEAR(-p.D, 0.97 * 5.0, 1e-4);
  tank->VolumeAndCentreAtPlane(d, ContentsLevel(2.5), MavaTanks::PermeabilityNone);
  EXPECT_NEAR(d.Volume, 10.0, 1e-12);
  tank->VolumeAndCentreAtPlane(d, ContentsLevel(2.5), MavaTanks::PermeabilityOwn);
  EXPECT_NEAR(d.Volume, 9.8, 1e-12);
  tank->VolumeAndCentreAtPlane(d, ContentsLevel(2.5), MavaTanks::PermeabilityUniform);
  EXPECT_NEAR(d.Volume, 9.5, 1e-12);
  // Own permeability: level for 9.8 is halfway up.
  ASSERT_TRUE(tank->FindLevelForVolume(9.8, MavaTanks::PermeabilityOwn, {0, 0, 1}, p, d));
  EXPECT_NEAR(-p.D, 2.5, 1e-4);
}

TEST(TankContents, NegativeCompartments) {
  auto M = TTavren::Create();
  M->TankList->PermeabilityInFSM = false;
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  ContentsAdd(*tank, {{0, 0, 0}, {4, 4, 2}}, 1.0);
  TCornerCompartment* hole = ContentsAdd(*tank, {{0, 0, 0}, {4, 1, 2}}, 1.0);
  hole->Negative = true;
  // What is left is 4 long and 3 wide (y 1..4): its surface about its own centre.
  double area = 0.0;
  EXPECT_NEAR(tank->FreeSurfaceAt(ContentsLevel(1.0), nullptr, area, MavaTanks::PermeabilityOwn), 4.0 * 27.0 / 12.0, 1e-9);
  EXPECT_NEAR(area, 12.0, 1e-9);
  TMavaTankVolumeData d;
  tank->VolumeAndCentreAtPlane(d, ContentsLevel(1.0), MavaTanks::PermeabilityOwn);
  EXPECT_NEAR(d.Volume, 12.0, 1e-12);
  EXPECT_NEAR(d.Centre.Y, 2.5, 1e-12);
  EXPECT_NEAR(tank->GetVolume(), 24.0, 1e-12);
  EXPECT_NEAR(tank->GetCenterOfGravity().Y, 2.5, 1e-12);
  // A negative compartment larger than the positive one leaves no surface.
  hole->Corners = {{-1, -1, 0}, {5, 5, 2}};
  hole->SetBuilt(false);
  EXPECT_EQ(tank->FreeSurfaceAt(ContentsLevel(1.0), nullptr, area, MavaTanks::PermeabilityOwn), 0.0);
  EXPECT_EQ(area, 0.0);
  EXPECT_EQ(tank->MaxFreeSurfaceMoment(), 0.0);
}

TEST(TankContents, OpenBodiesContributeNothing) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  // Five corners are no body: nothing is built.
  ContentsAdd(*tank, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}}, 1.0);
  TMavaTankVolumeData d;
  tank->VolumeAndCentreAtPlane(d, ContentsLevel(0.5), MavaTanks::PermeabilityOwn);
  EXPECT_EQ(d.Volume, 0.0);
  EXPECT_EQ(d.Centre.Z, 0.0);
  EXPECT_TRUE(tank->HasInvalidCompartment());
  EXPECT_EQ(tank->MaxFreeSurfaceMoment(), 0.0);
  T3DPlane p;
  EXPECT_TRUE(tank->FindLevelForVolume(1.0, MavaTanks::PermeabilityOwn, {0, 0, 1}, p, d));
  EXPECT_EQ(d.Volume, 0.0);
}

TEST(TankContents, TankTablesAnswerInsteadOfTheBody) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  ContentsAdd(*tank, {{0, 0, 0}, {1, 1, 1}}, 1.0);
  // Tables of a box 10 long and 1 wide, levels 0 to 2.
  tank->TankTables = std::make_unique<TMavaTankTables>();
  tank->TankTables->SetColumnTypes({PtLevel, PtVolume, PtLCG, PtTCG, PtVCG, PtFSM});
  TMavaTabulatedData* t = tank->TankTables->AddTable();
  t->SetRowCount(3);
  for (int r = 0; r < 3; ++r) {
    const double h = r;
    const double values[] = {h, 10.0 * h, 5.0, 0.0, h / 2.0, r == 1 ? 4.0 : 1.0};
    for (int c = 0; c < 6; ++c) t->SetValue(c, r, values[c]);
  }
  EXPECT_NEAR(tank->GetVolume(), 20.0, 1e-3);
  EXPECT_EQ(tank->MaxFreeSurfaceMoment(), 4.0);
  // The level search returns the liquid plane at the tables' level, not the
  // plane through the origin.
  T3DPlane p;
  TMavaTankVolumeData d;
  ASSERT_TRUE(tank->FindLevelForVolume(15.0, MavaTanks::PermeabilityOwn, {0, 0, 1}, p, d));
  EXPECT_EQ(d.Volume, 15.0);
  EXPECT_NEAR(d.Centre.Z, 0.75, 1e-12);
  EXPECT_NEAR(-p.D, 1.5, 1e-12);
  // A volume the tables do not reach: no row, a zeroed record.
  EXPECT_FALSE(tank->FindLevelForVolume(25.0, MavaTanks::PermeabilityOwn, {0, 0, 1}, p, d));
  EXPECT_EQ(d.Volume, 0.0);
}

TEST(TankContents, PlaneListsTablesAndSections) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  ContentsAdd(*tank, {{0, 0, 0}, {4, 2, 3}}, 0.9);
  TCornerCompartment* hole = ContentsAdd(*tank, {{0, 0, 0}, {1, 2, 3}}, 0.9);
  hole->Negative = true;
  // Between a level plane reversed (z >= 1) and a waterplane (z <= 2.5):
  // 3 x 2 x 1.5 of net contents at z = 1.75.
  TMavaTankVolumeData d;
  tank->HydrostaticsAtPlane(d, {{0, 0, -1, 1}, {0, 0, 1, -2.5}}, MavaTanks::PermeabilityOwn, nullptr);
  EXPECT_NEAR(d.Volume, 0.9 * 9.0, 1e-12);
  EXPECT_NEAR(d.Centre.Z, 1.75, 1e-12);
  EXPECT_NEAR(d.Centre.X, 2.5, 1e-12);
  // A table of parallel planes gives each row as the single-plane routine does.
  const T3DPlanes rows = {ContentsLevel(0.5), ContentsLevel(2.0), ContentsLevel(2.9), ContentsLevel(4.0)};
  const std::vector<TMavaTankVolumeData> table = tank->VolumesAtParallelPlanes(rows, MavaTanks::PermeabilityUniform);
  ASSERT_EQ(table.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    tank->VolumeAndCentreAtPlane(d, rows[i], MavaTanks::PermeabilityUniform);
    EXPECT_NEAR(table[i].Volume, d.Volume, 1e-12) << i;
    EXPECT_NEAR(table[i].Centre.Z, d.Centre.Z, 1e-12) << i;
  }
  // Sections: the negative compartment's outline goes to its own list, or
  // nowhere without one.
  std::vector<std::unique_ptr<TMavaPolyLine>> positive, negative;
  EXPECT_TRUE(tank->IntersectPlane(ContentsLevel(1.0), positive, &negative));
  EXPECT_EQ(positive.size(), 1u);
  EXPECT_EQ(negative.size(), 1u);
  positive.clear();
  EXPECT_TRUE(tank->IntersectPlane(ContentsLevel(1.0), positive, nullptr));
  EXPECT_EQ(positive.size(), 1u);
  positive.clear();
  EXPECT_FALSE(tank->IntersectPlane(ContentsLevel(5.0), positive, nullptr));
  // What the hull's sections lose to the tank: its permeability times the
  // net section, the hole added back; a station cut only below the water.
  const std::vector<IMavaDeductedSpace*> spaces{tank.get()};
  ASSERT_EQ(tank->SectionSource(), static_cast<IMavaSectionSource*>(tank.get()));
  const TMavaSpaceSectionSums level = SpaceSectionsBelow(spaces, ContentsLevel(1.0), nullptr, nullptr, {});
  EXPECT_NEAR(level.Area, 0.9 * (8.0 - 2.0), 1e-9);
  EXPECT_NEAR(level.Moment.X / level.Area, (8.0 * 2.0 - 2.0 * 0.5) / 6.0, 1e-9);
  const T3DPlane water{0, 0, 1, -2.5};
  const TMavaSpaceSectionSums station = SpaceSectionsBelow(spaces, {1, 0, 0, -2.0}, &water, nullptr, {});
  EXPECT_NEAR(station.Area, 0.9 * 2.0 * 2.5, 1e-9);
  EXPECT_NEAR(station.Moment.Z / station.Area, 1.25, 1e-9);
  // Extremes along a heeled normal: lowest and highest corners and the depth between.
  TMavaTankExtremes ex;
  const double s = std::sin(ContentsRadians(20.0)), c = std::cos(ContentsRadians(20.0));
  tank->ExtremesAtPlane({0, -s, c, 0}, ex);
  EXPECT_NEAR(ex.Lowest.Y, 2.0, 1e-12);
  EXPECT_NEAR(ex.Lowest.Z, 0.0, 1e-12);
  EXPECT_NEAR(ex.Highest.Y, 0.0, 1e-12);
  EXPECT_NEAR(ex.Highest.Z, 3.0, 1e-12);
  EXPECT_NEAR(ex.Depth, 3.0 * c + 2.0 * s, 1e-12);
  EXPECT_NEAR(ex.Plane.D, 2.0 * s, 1e-12);
}

// The free surfaces of a whole table, made in one pass over the faces
// (faces spanning many levels as polynomials of the level), against one
// FreeSurfaceAt per row: the box with a negative box inside,
// the wedge, upright, heeled and trimmed, measured in the ship frame and in
// a heeled floating frame, with rows beyond both ends and at the bottom.
TEST(TankContents, FreeSurfaceTablesEqualSingleLevels) {
  auto M = TTavren::Create();
  auto boxes = TTavrenBase::Create<TMavaTank>(M.get());
  ContentsAdd(*boxes, {{1, 0.5, 0.2}, {5, 2.5, 3.2}}, 0.97);
  ContentsAdd(*boxes, {{2, 1, 1}, {3, 2, 2}}, 0.9)->Negative = true;
  auto wedge = TTavrenBase::Create<TMavaTank>(M.get());
  ContentsAdd(*wedge, ContentsWedge(6.0, 1.5, 2.0), 0.95, MavaTanks::SideCentre);
  for (TMavaTank* tank : {boxes.get(), wedge.get()})
    for (const auto& [heel, trim] : {std::pair{0.0, 0.0}, std::pair{10.0, 0.0}, std::pair{7.0, 2.0}}) {
      TContentsHeeled heeled;
      heeled.Heel = ContentsRadians(heel);
      // Enough rows for several blocks of levels, and a face of the box
      // (one quad a side) spanning nearly all of them.
      T3DPlanes rows = ContentsSoundingRows(*tank, heel, trim, 150);
      if (heel == 0.0 && trim == 0.0) rows.push_back(ContentsLevel(tank->GetMin().Z));
      for (const IMavaFloatingSystem* position : {static_cast<const IMavaFloatingSystem*>(nullptr),
                                                  static_cast<const IMavaFloatingSystem*>(&heeled)}) {
        std::vector<double> areas;
        const std::vector<double> table =
            tank->FreeSurfacesAtParallelPlanes(rows, position, areas, MavaTanks::PermeabilityOwn);
        ASSERT_EQ(table.size(), rows.size());
        ASSERT_EQ(areas.size(), rows.size());
        int wet = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
          SCOPED_TRACE(testing::Message() << "heel " << heel << " trim " << trim << " row " << i << " "
                                          << (position ? "floating" : "ship"));
          double area = 0.0;
          const double single = tank->FreeSurfaceAt(rows[i], position, area, MavaTanks::PermeabilityOwn);
          EXPECT_NEAR(table[i], single, 1e-9 * std::max(1.0, single));
          EXPECT_NEAR(areas[i], area, 1e-9 * std::max(1.0, area));
          wet += area > 0.0;
        }
        EXPECT_GT(wet, 130);
      }
    }
  // The box's bottom row (its deck and the levels beyond are empty) holds
  // the whole floor: rho l b^3 / 12 at a permeability of 0.97.
  std::vector<double> areas;
  const std::vector<double> bottom =
      boxes->FreeSurfacesAtParallelPlanes({ContentsLevel(0.2), ContentsLevel(3.2), ContentsLevel(4.0)}, nullptr, areas,
                                          MavaTanks::PermeabilityOwn);
  EXPECT_NEAR(areas[0], 8.0, 1e-12);
  EXPECT_EQ(areas[1], 0.0);
  EXPECT_EQ(areas[2], 0.0);
  EXPECT_EQ(bottom[2], 0.0);
}
