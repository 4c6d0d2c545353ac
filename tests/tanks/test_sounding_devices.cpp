// Sounding devices against plain geometry: the pipe's length below and above
// a liquid plane (upright, heeled and for a level beyond its top), the
// sounding points at an interval, the automatic path of a box tank, the
// record at its version gates, and which device stays active.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/TavrenUnit.h"
#include "tank_fixtures.h"
#include "tanks/MavaTanklist.h"

namespace {

TTestBoxCompartment* SoundingAddBox(TMavaTank& Tank, T3DCoordinate A, T3DCoordinate B) {
  auto c = TTavrenBase::Create<TTestBoxCompartment>(Tank.GetOwner());
  c->Corner1 = A;
  c->Corner2 = B;
  auto* box = static_cast<TTestBoxCompartment*>(Tank.AddCompartment(std::move(c)));
  box->Rebuild();
  return box;
}

TMavaSoundingDevice* SoundingPipe(TMavaTank& Tank, T3DCoordinate From, T3DCoordinate To) {
  TMavaSoundingDevice* d = Tank.AddSoundingDevice(0);
  d->Manual = true;
  d->Points = {From, To};
  d->Knuckles = {true, true};
  return d;
}

std::string SoundingDeviceBytes(const TMavaSoundingDevice& Device, std::uint16_t Version) {
  return RecordBytesAt(Device, Version);
}

void SoundingDeviceRead(TMavaSoundingDevice& Device, const std::string& Bytes, std::uint16_t Version) {
  EXPECT_TRUE(ReadRecordBytesAt(Device, Bytes, Version));
}

}  // namespace

TEST(SoundingDevice, PipeLengthBelowAndAboveTheLiquid) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  TMavaSoundingDevice* pipe = SoundingPipe(*tank, {0, 0, 0}, {0, 0, 4});
  struct Case {
    T3DPlane Liquid;
    double Below, Above;
  };
  const double s = std::sin(20.0 * std::numbers::pi / 180.0), c = std::cos(20.0 * std::numbers::pi / 180.0);
  for (const Case& k : {Case{{0, 0, 1, -1.5}, 1.5, 2.5}, Case{{0, 0, 1, -5.0}, 4.0, 0.0},
                        Case{{0, 0, 1, 1.0}, 0.0, 4.0},
                        // Heeled 20 degrees through (0, 0, 2): the vertical pipe crosses at z = 2.
                        Case{{0, -s, c, -2.0 * c}, 2.0, 2.0}}) {
    double below = -1.0, above = -1.0;
    pipe->SoundingAtLevel(k.Liquid, below, above);
    EXPECT_NEAR(below, k.Below, 1e-9);
    EXPECT_NEAR(above, k.Above, 1e-9);
  }
  EXPECT_NEAR(pipe->PipeLength(), 4.0, 1e-12);
}

TEST(SoundingDevice, SensorWithoutPathMeasuresTheTankBox) {
  auto M = TTavren::Create();
  TTestCompartmentClasses classes;
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  SoundingAddBox(*tank, {0, 0, 1}, {4, 2, 3});
  TMavaSoundingDevice* sensor = tank->AddSoundingDevice(1);
  sensor->Manual = true;  // no point at all
  double below = 0, above = 0;
  sensor->SoundingAtLevel({0, 0, 1, -1.5}, below, above);
  EXPECT_NEAR(below, 0.5, 1e-12);
  EXPECT_NEAR(above, 1.5, 1e-12);
  sensor->SoundingAtLevel({0, 0, 1, -7.0}, below, above);
  EXPECT_NEAR(below, 2.0, 1e-12);
  EXPECT_EQ(above, 0.0);
  sensor->SoundingAtLevel({0, 0, 1, 0.0}, below, above);
  EXPECT_EQ(below, 0.0);
  EXPECT_NEAR(above, 2.0, 1e-12);
}

TEST(SoundingDevice, SoundingPointsAlongThePipe) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  TMavaSoundingDevice* pipe = SoundingPipe(*tank, {0, 0, 0}, {0, 0, 4});
  const std::vector<T3DCoordinate> p = pipe->SoundingPoints({0, 0, 1}, 1.0, false, true);
  ASSERT_EQ(p.size(), 5u);
  for (std::size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i].Z, static_cast<double>(i), 1e-9);
  // Without the end the top is left out; a tiny interval is raised to 1 mm.
  EXPECT_EQ(pipe->SoundingPoints({0, 0, 1}, 1.0, false, false).size(), 4u);
  const std::vector<T3DCoordinate> fine = pipe->SoundingPoints({0, 0, 1}, 0.0001, false, true);
  ASSERT_EQ(fine.size(), 4001u);
  EXPECT_NEAR(fine[1].Z, 0.001, 1e-6);
  EXPECT_NEAR(fine.back().Z, 4.0, 1e-12);
}

TEST(SoundingDevice, CurveFragmentsFollowThePointCount) {
  TMavaSoundingDevice d(nullptr);
  for (const auto& [count, fragments] : {std::pair{0, 2}, std::pair{1, 20}, std::pair{2, 40}, std::pair{60, 1000}}) {
    d.Points.assign(count, {});
    EXPECT_EQ(d.CurveFragments(), fragments) << count;
  }
}

TEST(SoundingDevice, AutomaticPathAndSensorPointsOfABox) {
  auto M = TTavren::Create();
  TTestCompartmentClasses classes;
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  SoundingAddBox(*tank, {2, -1, 0.5}, {6, 1, 3.5});
  TMavaSoundingDevice* pipe = tank->AddSoundingDevice(0);
  pipe->GeneratePath();
  ASSERT_EQ(pipe->Points.size(), 2u);
  // The lowest point nearest the centre line and furthest aft, up to the top.
  EXPECT_NEAR(pipe->Points[0].X, 2.0, 1e-12);
  EXPECT_NEAR(pipe->Points[0].Z, 0.5, 1e-12);
  EXPECT_NEAR(pipe->Points[1].Z, 3.5, 1e-12);
  EXPECT_NEAR(std::fabs(pipe->Points[0].Y), 1.0, 1e-12);
  T3DPlane low, high;
  T3DCoordinate lowest;
  pipe->ExtremePlanes({0, 0, 1}, low, high, lowest);
  EXPECT_NEAR(low.D, -0.5, 1e-12);
  EXPECT_NEAR(high.D, -3.5, 1e-12);

  // A kind-1 sensor at the bottom gives points upwards to the top, a kind-2
  // one at 2.5 downwards to the bottom.
  TMavaSoundingDevice* up = tank->AddSoundingDevice(1);
  up->Manual = true;
  up->Points = {{4, 0, 0.5}};
  up->Knuckles = {true};
  std::vector<T3DCoordinate> p = up->SoundingPoints({0, 0, 1}, 1.0, false, true);
  ASSERT_EQ(p.size(), 4u);  // 0.5 (just below), 1.5, 2.5 and 3.5: the top only once
  EXPECT_NEAR(p.front().Z, 0.5 - 0.00049, 1e-12);
  EXPECT_NEAR(p.back().Z, 3.5, 1e-12);
  TMavaSoundingDevice* down = tank->AddSoundingDevice(2);
  down->Manual = true;
  down->Points = {{4, 0, 2.5}};
  down->Knuckles = {true};
  p = down->SoundingPoints({0, 0, 1}, 1.0, false, true);
  ASSERT_EQ(p.size(), 3u);  // 2.5 (just above), 1.5 and 0.5: the bottom only once
  EXPECT_NEAR(p.front().Z, 2.5 + 0.00049, 1e-12);
  EXPECT_NEAR(p.back().Z, 0.5, 1e-12);
}

TEST(SoundingDevice, RecordAtItsVersionGates) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  TMavaSoundingDevice source(tank.get());
  source.Name = "Aft pipe";
  source.Points = {{1, 0, 3}, {1, 0, 0}};
  source.Knuckles = {true, true};
  source.Kind = 2;

  TMavaSoundingDevice read(tank.get());
  SoundingDeviceRead(read, SoundingDeviceBytes(source, Fv442), Fv442);
  EXPECT_TRUE(read.Active);
  EXPECT_EQ(read.Kind, 0);
  EXPECT_EQ(read.Name, "Sounding device");
  // Pipes run upwards after reading.
  EXPECT_EQ(read.Points.front().Z, 0.0);

  SoundingDeviceRead(read, SoundingDeviceBytes(source, Fv1615), Fv1615);
  EXPECT_EQ(read.Kind, 1);
  EXPECT_EQ(read.Name, "Aft pipe");
  SoundingDeviceRead(read, SoundingDeviceBytes(source, Fv1616), Fv1616);
  EXPECT_EQ(read.Kind, 2);
  EXPECT_EQ(read.Points.front().Z, 0.0);
  // An older file holding kind 2 (only a damaged one can) reads it as the
  // kind 1 its writer would have stored, so one active device per kind stays
  // so after a save and a new read.
  SoundingDeviceRead(read, SoundingDeviceBytes(source, Fv1616), Fv1615);
  EXPECT_EQ(read.Kind, 1);

  // A damaged point count reads as no points, without a huge allocation.
  std::string bytes = SoundingDeviceBytes(source, Fv1616);
  const std::int32_t huge = 0x7FFFFFF0;
  bytes.replace(0, 4, reinterpret_cast<const char*>(&huge), 4);
  TMavaFileBuffer b;
  b.Version = Fv1616;
  b.ShowReadError = false;
  b.AddData(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  b.Rewind();
  read.LoadBinary(b);
  EXPECT_TRUE(read.Points.empty());
}

TEST(SoundingDevice, OneActiveDevicePerKindAndDelete) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  TMavaSoundingDevice* a = tank->AddSoundingDevice(0);
  TMavaSoundingDevice* b = tank->AddSoundingDevice(0);
  TMavaSoundingDevice* sensor = tank->AddSoundingDevice(1);
  EXPECT_TRUE(b->Active);
  EXPECT_FALSE(a->Active);
  M->SetFileChanged(false);
  a->SetActive(true);
  EXPECT_TRUE(a->Active);
  EXPECT_FALSE(b->Active);
  EXPECT_TRUE(sensor->Active);
  EXPECT_TRUE(M->GetFileChanged());

  // Deleting the active pipe activates the tank's first device.
  M->SetFileChanged(false);
  a->Delete();
  ASSERT_EQ(tank->SoundingDeviceCount(), 2);
  EXPECT_EQ(tank->GetSoundingDevice(0), b);
  EXPECT_TRUE(b->Active);
  EXPECT_TRUE(M->GetFileChanged());
  b->Delete();
  sensor->SetActive(false);  // the only device stays active
  EXPECT_TRUE(sensor->Active);
}
