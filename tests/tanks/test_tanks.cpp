// Tanks and compartments: queries of empty and simple tanks, naming,
// permeability rules, the file record at each version gate, and what a
// damaged record does.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "hydrostatics/MavaImportedTables.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaUnitTables.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "tank_fixtures.h"
#include "tanks/MavaTanklist.h"

namespace {

std::unique_ptr<TMavaTank> NewTank(TTavren& M) { return TTavrenBase::Create<TMavaTank>(&M); }

TTestBoxCompartment* AddBox(TMavaTank& Tank, T3DCoordinate A, T3DCoordinate B) {
  auto c = TTavrenBase::Create<TTestBoxCompartment>(Tank.GetOwner());
  c->Corner1 = A;
  c->Corner2 = B;
  return static_cast<TTestBoxCompartment*>(Tank.AddCompartment(std::move(c)));
}

std::string TankBytes(TMavaTank& Tank, std::uint16_t Version) { return RecordBytesAt(Tank, Version); }

// Reads Bytes into Tank; true when the read met no error.
bool ReadTank(TMavaTank& Tank, const std::string& Bytes, std::uint16_t Version) {
  return ReadRecordBytesAt(Tank, Bytes, Version);
}

}  // namespace

TEST(TankHelpers, TextsNormalAndAxisTest) {
  EXPECT_EQ(MavaTanks::SideText(0), "Port side");
  EXPECT_EQ(MavaTanks::SideText(2), "CL");
  EXPECT_EQ(MavaTanks::SideText(3), "");
  EXPECT_EQ(MavaTanks::CompartmentKindText(2), "Extruded");
  EXPECT_EQ(MavaTanks::CompartmentKindText(-1), "");

  // Halfway between low and high a 10 degree heel acts as 5 degrees.
  const T3DCoordinate n = MavaTanks::InclinedLevelNormal(10.0, 0.0, 1.5, 1.0, 2.0);
  const double h = 5.0 * std::numbers::pi / 180.0;
  EXPECT_NEAR(n.X, 0.0, 1e-12);
  EXPECT_NEAR(n.Y, -std::sin(h), 1e-12);
  EXPECT_NEAR(n.Z, std::cos(h), 1e-12);
  for (const T3DCoordinate& level : {MavaTanks::InclinedLevelNormal(10.0, 3.0, 2.0, 1.0, 2.0),
                                     MavaTanks::InclinedLevelNormal(10.0, 3.0, 1.00002, 1.0, 1.00005)}) {
    EXPECT_NEAR(level.Z, 1.0, 1e-15);
  }
  // Below the bottom the full angles hold: trim 90 tips the normal onto x.
  EXPECT_NEAR(MavaTanks::InclinedLevelNormal(0.0, 90.0, 0.0, 1.0, 2.0).X, 1.0, 1e-12);

  TMavaPlaneReference r;
  r.Expression = "SHELL";
  r.IsHull = true;
  InitPlaneReference(r);
  EXPECT_TRUE(r.Expression.empty());
  EXPECT_FALSE(r.IsHull);
  r.Plane = {2.0, 0.0, 0.0, 1.0};
  EXPECT_FALSE(IsAxisAligned(r));
  r.Plane = {0.0, -1.0, 0.0, 1.0};
  EXPECT_TRUE(IsAxisAligned(r));
}

TEST(Tank, EmptyAndSimpleQueries) {
  auto M = TTavren::Create();
  auto tank = NewTank(*M);
  EXPECT_EQ(tank->GetSide(), 2);
  EXPECT_EQ(tank->GetVolume(), 0.0);
  EXPECT_EQ(tank->GetPermeability(), 1.0);
  EXPECT_EQ(tank->GetMin().X, 0.0);
  EXPECT_EQ(tank->GetMax().Z, 0.0);
  EXPECT_EQ(tank->GetCompartment(0), nullptr);
  EXPECT_EQ(tank->GetOverflow(-1), nullptr);
  EXPECT_EQ(tank->GetLabel(3), "");
  EXPECT_EQ(tank->GetNameText(), "Tank");

  // A 2 x 1 x 5 box holds 10 m3; the default permeability leaves 9.8.
  TTestBoxCompartment* a = AddBox(*tank, {0, 0, 0}, {2, 1, 5});
  EXPECT_NEAR(a->GetVolume(), 9.8, 1e-9);
  EXPECT_NEAR(a->GetCenterOfGravity().Z, 2.5, 1e-9);
  a->Side = 0;
  EXPECT_EQ(tank->GetSide(), 0);
  // A negative box inside the first one takes its volume off the tank.
  TTestBoxCompartment* b = AddBox(*tank, {0, 0, 0}, {1, 1, 1});
  b->Negative = true;
  b->Side = 1;
  EXPECT_EQ(tank->GetSide(), 2);
  EXPECT_NEAR(tank->GetVolume(), 9.0 * 0.98, 1e-9);
  EXPECT_NEAR(tank->GetMax().Z, 5.0, 1e-12);

  // Below the waterplane z = 1 the tank loses 2 m3 less 1 m3 of the negative box.
  double v = 0.0;
  T3DCoordinate c;
  tank->VolumeAndCentreAtPlane({0.0, 0.0, 1.0, -1.0}, v, c);
  EXPECT_NEAR(v, 1.0 * 0.98, 1e-9);
  EXPECT_NEAR(c.Z, (2.0 * 0.5 - 1.0 * 0.5) / 1.0, 1e-9);
}

TEST(Tank, DisplayNameByNamingMode) {
  auto M = TTavren::Create();
  auto tank = NewTank(*M);
  tank->Name = "Fuel";
  struct Case {
    int Mode;
    const char* Short;
    const char* Number;
    const char* Expected;
  };
  const Case cases[] = {
      {0, "FO", "12", "Fuel"},        {1, "FO", "12", "FO"},        {1, " ", "12", "Fuel"},
      {2, "FO", "", "Fuel - FO"},     {3, "FO", "12", "12"},        {4, "FO", "", "Fuel"},
      {4, "", " 12 ", "12 Fuel"},     {5, "FO", "12", "12 - FO"},   {5, "FO", "", "Fuel - FO"},
      {5, "", "", "Fuel"},
  };
  for (const Case& c : cases) {
    M->ProjectSettings->TankNamingMode = static_cast<std::uint8_t>(c.Mode);
    tank->ShortName = c.Short;
    tank->TankNumber = c.Number;
    EXPECT_EQ(tank->GetDisplayName(), c.Expected) << "mode " << c.Mode;
  }
}

TEST(TankCompartment, PermeabilityNamesAndSide) {
  auto M = TTavren::Create();
  auto tank = NewTank(*M);
  TTestBoxCompartment* c = AddBox(*tank, {0, 0, 0}, {1, 1, 1});
  for (auto [in, stored] : {std::pair{1.5, 1.03}, {-0.2, 0.0}, {0.5, 0.5}}) {
    c->SetPermeability(in);
    EXPECT_EQ(c->Permeability, stored);
  }
  M->SetFileChanged(false);
  c->SetPermeability(0.5 + 5e-5);
  EXPECT_EQ(c->Permeability, 0.5);
  EXPECT_FALSE(M->GetFileChanged());
  // Even an out-of-range stored value is limited when used.
  c->Permeability = 7.0;
  EXPECT_EQ(c->GetPermeability(), 1.03);

  c->Kind = 1;
  EXPECT_EQ(c->GetNameText(), "Adv. compartment");
  c->Kind = 7;
  EXPECT_EQ(c->GetNameText(), "Unknown compartment");
  auto e = TTavrenBase::Create<TTestExtrusionCompartment>(M.get());
  EXPECT_EQ(e->GetNameText(), "Extr. compartment");
  EXPECT_EQ(c->ClassKeyword(), "MAVATANKBOXCOMPARTMENT");

  M->SetFileChanged(false);
  c->Mirror();  // centre line: nothing changes
  c->SetSide(2);
  EXPECT_FALSE(M->GetFileChanged());
  c->SetSide(0);
  c->Mirror();
  EXPECT_EQ(c->Side, 1);
  EXPECT_TRUE(M->GetFileChanged());
}

TEST(TankParts, OverflowNamesLevelsAndTransforms) {
  auto M = TTavren::Create();
  auto tank = NewTank(*M);
  tank->AddOverflow()->Name = "Vent";
  TMavaTankOverflow* o = tank->AddOverflow();
  EXPECT_EQ(o->GetName(), "Overflow 2");
  o->LowerHeight = 2.0;
  o->UpperHeight = 3.0;
  o->SetLevel(9.0);
  EXPECT_EQ(o->GetLevel(), 3.0);
  o->SetLevel(-1.0);
  EXPECT_EQ(o->GetLevel(), 2.0);
  EXPECT_EQ(o->GetPoint(0).X, 0.0);  // no points yet
  o->Outline = {{1.0, 1.0}, {2.0, -1.0}};
  o->Move({1.0, 2.0, 3.0});
  EXPECT_EQ(o->Outline[0].X, 2.0);
  EXPECT_EQ(o->Outline[1].Y, 1.0);
  EXPECT_EQ(o->LowerHeight, 5.0);
  o->Scale({2.0, 2.0, 2.0});
  EXPECT_EQ(o->Outline[1].X, 6.0);
  EXPECT_EQ(o->UpperHeight, 12.0);
  T3DCoordinate lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
  o->Extents(lo, hi);
  EXPECT_EQ(lo.Z, 10.0);
  EXPECT_EQ(hi.Z, 12.0);
}

// One tank holding every kind of embedded object, written at a version and
// read back: what each gate keeps.
TEST(TankRecord, RoundTripAtEachGate) {
  TTestCompartmentClasses classes;
  auto M = TTavren::Create();
  auto build = [&M]() {
    auto t = NewTank(*M);
    t->Name = "Танк 1";
    t->ShortName = "T1";
    t->TankNumber = "17";
    t->Labels = {"A", "B"};
    t->Density = 0.85;
    t->Values914[1] = 4.5;
    t->Value436 = 2.5;
    t->Flag412 = true;
    t->NonBuoyant = true;
    t->Used = false;
    AddBox(*t, {0, 0, 0}, {2, 1, 1})->Negative = false;
    auto e = TTavrenBase::Create<TTestExtrusionCompartment>(M.get());
    e->Contour.Name = "Frame 12";
    e->Contour.Curve->Add({0.0, 1.0, 0.0});
    e->Contour.Curve->Add({0.0, 2.0, 3.0});
    t->AddCompartment(std::move(e));
    TMavaSoundingDevice* d = t->AddSoundingDevice(0);
    d->Points = {{1, 0, 0}, {1, 0, 2}};
    d->Knuckles = {true, false};
    TMavaTankOverflow* o = t->AddOverflow();
    o->Outline = {{1, 1}, {2, 1}, {2, 2}};
    o->UpperHeight = 4.0;
    TMavaGrainMomentTable g;
    g.Rows = {{1.0, {1, 2, 3}, 4.0}, {2.0, {5, 6, 7}, 8.0}};
    g.FullRow = {9.0, {9, 9, 9}, 9.0};
    t->SetGrainMomentTable(&g);
    t->HopperVolumeTable = std::make_unique<TMavaHopperVolumeTable>(t.get());
    t->HopperVolumeTable->Rows = {{1.0, 2.0}};
    t->HopperVolumeTable->Values1 = {1.0, 2.0};
    t->HopperVolumeTable->Values2 = {3.0, 4.0};
    t->TankTables = std::make_unique<TMavaTankTables>();
    return t;
  };
  struct Gate {
    std::uint16_t Version;
    int Compartments, Labels, Overflows;
    bool NameKept, TankNumber, Grain, FullRowIsLast, Hopper, HopperValues, Tables, UsedKept;
  };
  const Gate gates[] = {
      {fv1710, 2, 2, 1, true, true, true, false, true, true, true, true},
      {Fv807, 2, 2, 1, true, false, true, false, true, true, true, true},
      {Fv703, 2, 2, 1, true, false, true, false, true, true, false, true},
      {Fv626, 2, 1, 1, true, false, true, false, true, true, false, true},
      {Fv612, 2, 1, 1, true, false, true, false, true, false, false, true},
      {Fv509, 2, 0, 1, true, false, true, true, false, false, false, true},
      {Fv447, 2, 0, 1, true, false, false, false, false, false, false, true},
      {Fv446, 2, 0, 1, false, false, false, false, false, false, false, true},
      {Fv345, 2, 0, 0, false, false, false, false, false, false, false, false},
      {Fv344, 1, 0, 0, false, false, false, false, false, false, false, false},
  };
  for (const Gate& g : gates) {
    SCOPED_TRACE(VersionName(g.Version));
    auto source = build();
    const std::string bytes = TankBytes(*source, g.Version);
    auto read = NewTank(*M);
    ASSERT_TRUE(ReadTank(*read, bytes, g.Version));
    // What was read is written again byte for byte (before any query builds a body).
    EXPECT_EQ(TankBytes(*read, g.Version), bytes);
    EXPECT_EQ(read->CompartmentCount(), g.Compartments);
    EXPECT_EQ(static_cast<int>(read->Labels.size()), g.Labels);
    EXPECT_EQ(read->OverflowCount(), g.Overflows);
    EXPECT_EQ(read->Name == "Танк 1", g.NameKept);
    EXPECT_EQ(read->TankNumber == "17", g.TankNumber);
    ASSERT_EQ(read->GrainMomentTable != nullptr, g.Grain);
    if (g.Grain) {
      EXPECT_EQ(read->GrainMomentTable->RowCount(), 2);
      EXPECT_EQ(read->GrainMomentTable->FullRow.Key, g.FullRowIsLast ? 2.0 : 9.0);
      EXPECT_EQ(read->GrainMomentTable->FullRow.Point.Z, g.FullRowIsLast ? 7.0 : 9.0);
    }
    ASSERT_EQ(read->HopperVolumeTable != nullptr, g.Hopper);
    if (g.Hopper) EXPECT_EQ(read->HopperVolumeTable->Values2.size(), g.HopperValues ? 2u : 0u);
    EXPECT_EQ(read->TankTables != nullptr, g.Tables);
    EXPECT_EQ(read->Used, !g.UsedKept);
    EXPECT_EQ(read->SoundingDeviceCount(), 1);
    EXPECT_NEAR(read->Density, 0.85, 1e-6);
    if (auto* e = dynamic_cast<TTestExtrusionCompartment*>(read->GetCompartment(1))) {
      EXPECT_EQ(e->Contour.Name, "Frame 12");
      EXPECT_EQ(e->Contour.Curve->GetPoint(1).Z, 3.0);
    }
    EXPECT_EQ(read->GetCompartment(0)->Tank, read.get());
    EXPECT_NEAR(read->GetCompartment(0)->GetVolume(), 2.0 * 0.98, 1e-6);
  }
}

TEST(TankRecord, OldDensityUnitAndOldSoundingDevice) {
  auto metric = TTavren::Create();
  auto imperial = TTavren::Create();
  imperial->ProjectSettings->UnitSystem = 1;
  // Pounds per cubic foot of fresh water, from the unit definitions.
  const double poundsPerCubicFoot = 1000.0 * MavaUnitConstants::CubicFoot / MavaUnitConstants::Pound;
  ASSERT_NEAR(poundsPerCubicFoot, 62.43, 0.01);
  auto tank = NewTank(*metric);
  tank->Density = poundsPerCubicFoot;
  auto read = NewTank(*imperial);
  ASSERT_TRUE(ReadTank(*read, TankBytes(*tank, Fv320), Fv320));
  EXPECT_NEAR(read->Density, 1.0, 1e-12);
  ASSERT_TRUE(ReadTank(*read, TankBytes(*tank, Fv321), Fv321));
  EXPECT_NEAR(read->Density, poundsPerCubicFoot, 1e-12);

  // Before version 443 a manual device without a path is dropped, an
  // automatic one kept.
  for (bool manual : {true, false}) {
    auto t = NewTank(*metric);
    t->AddSoundingDevice(0)->Manual = manual;
    auto r = NewTank(*metric);
    ASSERT_TRUE(ReadTank(*r, TankBytes(*t, Fv442), Fv442));
    EXPECT_EQ(r->SoundingDeviceCount(), manual ? 0 : 1);
  }
}

TEST(TankRecord, WeightGroupLinks) {
  auto M = TTavren::Create();
  while (M->NumberOfWeightGroups() < 3) M->WeightGroups.Add(TTavrenBase::Create<TMavaWeightGroup>(M.get()).release());
  const int last = M->NumberOfWeightGroups() - 1;
  TMavaWeightGroup* g = M->WeightGroup(last);
  {
    auto tank = NewTank(*M);
    // An index beyond the last group links the last group.
    tank->SetWeightGroup(g);
    std::string bytes = TankBytes(*tank, fv1710);
    tank->SetWeightGroup(nullptr);
    EXPECT_FALSE(g->HasItem(tank.get()));
    // Patch the stored index (it follows the uniform permeability) to 7.
    const std::int32_t stored = last, patched = 7;
    const std::size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&stored), 4), 0);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 4, std::string(reinterpret_cast<const char*>(&patched), 4));
    auto read = NewTank(*M);
    ASSERT_TRUE(ReadTank(*read, bytes, fv1710));
    EXPECT_EQ(read->GetWeightGroup(), g);
    EXPECT_TRUE(g->HasItem(read.get()));
    // Assign from a tank of the same group lists the copy once.
    auto copy = NewTank(*M);
    copy->Assign(*read);
    copy->Assign(*read);
    EXPECT_EQ(std::count(g->Items().begin(), g->Items().end(), copy.get()), 1);
    // Clear takes the tank out of its group.
    copy->Clear();
    EXPECT_FALSE(g->HasItem(copy.get()));
    EXPECT_EQ(copy->GetWeightGroup(), nullptr);
  }
  // Destroyed while in the group: the group keeps no reference to it.
  EXPECT_TRUE(g->Items().empty());

  // A negative index, or a model without groups, gives none.
  auto tank = NewTank(*M);
  ASSERT_TRUE(ReadTank(*tank, TankBytes(*tank, fv1710), fv1710));
  EXPECT_EQ(tank->GetWeightGroup(), nullptr);
  // A group destroyed while the tank is in it leaves the tank without a group.
  tank->SetWeightGroup(g);
  M->WeightGroups.Remove(g);
  delete g;
  EXPECT_EQ(tank->GetWeightGroup(), nullptr);
}

TEST(TankRecord, DamagedRecordsStayConsistent) {
  auto M = TTavren::Create();
  std::string bytes;
  {
    TTestCompartmentClasses classes;
    auto tank = NewTank(*M);
    tank->Name = "Ballast";
    AddBox(*tank, {0, 0, 0}, {1, 1, 1});
    bytes = TankBytes(*tank, fv1710);
  }
  // A keyword no class answers to: a read error, no exception, and a tank
  // that answers its queries.
  const std::size_t at = bytes.find("MAVATANKBOXCOMPARTMENT");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 22, "MAVATANKFOOCOMPARTMENT");
  auto read = NewTank(*M);
  EXPECT_FALSE(ReadTank(*read, bytes, fv1710));
  EXPECT_EQ(read->CompartmentCount(), 0);
  EXPECT_EQ(read->Name, "Ballast");
  EXPECT_EQ(read->GetVolume(), 0.0);

  // A compartment record with out-of-range side, kind and layer, and marked
  // points that name no point of its mesh.
  TTestCompartmentClasses classes;
  TMavaFileBuffer b;
  b.Version = fv1710;
  b.AddWideString("Bad");
  b.AddFloat(1.0);
  b.AddCoordinate({});
  b.AddFloat(0.9);
  b.AddByte(0);   // sign
  b.AddByte(9);   // kind
  b.AddByte(5);   // side
  b.AddBoolean(true);
  b.AddBoolean(false);  // not built
  b.AddBoolean(true);   // marked points follow
  b.AddBoolean(false);
  b.AddCoordinate({});
  b.AddCoordinate({});
  b.AddBoolean(false);
  b.AddInteger(2);
  b.AddInteger(0);
  b.AddInteger(M->NumberOfLayers());  // one past the last layer
  auto box = TMavaPolyMesh::Create();
  box->CreateBox({0, 0, 0}, {1, 1, 1});
  box->SaveBinary(b);
  b.AddInteger(3);
  b.AddInteger(0);
  b.AddInteger(-1);
  b.AddInteger(99);
  b.AddCoordinate({});  // the stand-in box's corners
  b.AddCoordinate({1, 1, 1});
  b.Rewind();
  auto c = TTavrenBase::Create<TTestBoxCompartment>(M.get());
  c->LoadBinary(b);
  EXPECT_FALSE(b.ReadError);
  EXPECT_EQ(c->Side, 2);
  EXPECT_EQ(c->Kind, 0);
  EXPECT_EQ(c->LayerCount(), M->NumberOfLayers() > 0 ? 1 : 0);
  EXPECT_EQ(c->MarkedPoints.Count(), 1);
  EXPECT_EQ(c->Mesh->NumberOfFaces(), 6);

  // A count beyond the bytes left stops the read instead of allocating.
  TMavaFileBuffer huge;
  huge.Version = fv1710;
  huge.ShowReadError = false;
  huge.AddWideString("T");
  huge.AddString("");
  huge.AddString("");
  huge.AddByte(255);  // labels announced, none there
  huge.Rewind();
  auto t = NewTank(*M);
  t->LoadBinary(huge);
  EXPECT_TRUE(huge.ReadError);
  EXPECT_LE(t->Labels.size(), 255u);
}

TEST(TankParts, TablesAndPairsRecords) {
  // A pair without tanks reads back without tanks; the lookup is not asked.
  TMavaAntiHeelingTankPair pair(nullptr);
  pair.Name = "Heel";
  pair.Flag1643 = true;
  TMavaFileBuffer b;
  b.Version = fv1710;
  pair.SaveBinary(b);
  b.Rewind();
  TMavaAntiHeelingTankPair back(nullptr);
  back.LoadBinary(b, [](void*, std::int32_t) -> TMavaTank* { ADD_FAILURE(); return nullptr; });
  EXPECT_EQ(back.Name, "Heel");
  EXPECT_TRUE(back.Flag1643);
  EXPECT_EQ(back.Tank1, nullptr);

  // A grain table without rows keeps a zero full row before version 510.
  TMavaGrainMomentTable grain;
  TMavaFileBuffer g;
  g.Version = Fv509;
  g.SinglePrecision = true;
  grain.SaveBinary(g);
  g.Rewind();
  TMavaGrainMomentTable grainBack;
  grainBack.FullRow.Key = 3.0;
  grainBack.LoadBinary(g);
  EXPECT_EQ(grainBack.FullRow.Key, 0.0);
  EXPECT_EQ(grainBack.Mode, 1);
}

TEST(Tank, LabelsStopAtTheRecordsLimit) {
  TDialogRecorder dialogs;
  auto M = TTavren::Create();
  auto tank = NewTank(*M);
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(tank->AddLabel("L" + std::to_string(i)));
  EXPECT_EQ(dialogs.Count(), 0u);
  EXPECT_FALSE(tank->AddLabel("one too many"));
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Kind, mtWarning);
  ASSERT_EQ(tank->Labels.size(), 255u);
  // All 255 come back, and what follows the labels is read where it was written.
  tank->Density = 1.025;
  auto copy = NewTank(*M);
  ASSERT_TRUE(ReadTank(*copy, TankBytes(*tank, CurrentVersion), CurrentVersion));
  EXPECT_EQ(copy->Labels, tank->Labels);
  EXPECT_EQ(copy->Density, 1.025);
}

TEST(TankCompartment, TheTanksListIsItsOwnerList) {
  auto M = TTavren::Create();
  auto tank = NewTank(*M);
  TTestBoxCompartment* a = AddBox(*tank, {0, 0, 0}, {1, 1, 1});
  TTestBoxCompartment* b = AddBox(*tank, {0, 0, 0}, {2, 1, 1});
  TTestBoxCompartment* c = AddBox(*tank, {0, 0, 0}, {3, 1, 1});
  EXPECT_EQ(a->GetOwnerList(), &tank->CompartmentList());
  EXPECT_EQ(c->GetIndex(), 2);
  c->MoveToIndex(0);
  EXPECT_EQ(tank->GetCompartment(0), c);
  EXPECT_EQ(tank->GetCompartment(2), b);
  // Deleting one takes it out of its tank (the sanitiser sees no second free
  // when the tank goes).
  M->SetFileChanged(false);
  a->Delete();
  ASSERT_EQ(tank->CompartmentCount(), 2);
  EXPECT_NEAR(tank->GetVolume(), 5.0 * 0.98, 1e-9);
  std::unique_ptr<TMavaTankCompartment> loose = tank->ExtractCompartment(b);
  ASSERT_EQ(loose.get(), b);
  EXPECT_EQ(loose->GetOwnerList(), nullptr);
  EXPECT_EQ(loose->GetIndex(), -1);
  EXPECT_EQ(tank->CompartmentCount(), 1);
}
