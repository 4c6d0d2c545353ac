// The loading-computer data: its record at the version gates, the
// tank-parameter records of older files, cargo planes, tank numbers, the
// "Loading limitations" report and the wave of the water surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaWaveSettings.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaLoadicatorView.h"
#include "model/MavaPortList.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingViewports.h"
#include "model/MavaWeightGroup.h"

namespace {
using TBytes = std::vector<std::uint8_t>;
TBytes Bytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

// Sets the version and the precision that goes with it: singles below 147, doubles from there on.
// It has to run before the save, because both decide which bytes are written, and the load then
// reads the same buffer with the same settings.
void Prepare(TMavaFileBuffer& B, int Version) {
  B.Version = static_cast<std::uint16_t>(Version);
  B.SinglePrecision = Version < 147;
}

// Seed makes the records tell each other apart: seed 10 gives the indices 10 and 11 and the factor
// 5.0. TankOption is 5 because 3 is what a record without a stored option reads back, so the two
// cases cannot be confused.
TMavaSingleTankRecord TankRecord(std::uint8_t Seed) {
  TMavaSingleTankRecord r;
  r.TankFlag1 = true;
  r.TankFlag2 = true;
  r.TankOption = 5;
  for (std::uint8_t i = 0; i < 2; ++i) {
    TMavaTankParameterRecord item;
    item.ParameterIndex = static_cast<std::uint8_t>(Seed + i);
    item.ParameterFlag = 1;
    item.ParameterFactor = 0.5 * Seed;
    item.ParameterValue = 7.25;
    item.ParameterOption = 2;
    r.Items.push_back(item);
  }
  return r;
}

struct TDataOutlinePoint {
  double X, Z;
  bool Knuckle;
};
// The data holds its views through the record interface, so the cast is valid only while the
// object behind it is a TMavaLoadicatorView. Points lie in the plane y = 0.
void AddDataOutline(IMavaLoadicatorRecordPart& View, std::initializer_list<TDataOutlinePoint> Points) {
  auto curve = TMavaSpline::Create();
  for (const TDataOutlinePoint& p : Points) curve->AddWithKnuckle({p.X, 0.0, p.Z}, p.Knuckle);
  static_cast<TMavaLoadicatorView&>(View).AddCurve(std::move(curve));
}

// Fills the lists in an order that saving does not keep: the cargo planes have the constants 1, 3,
// 2 and are written as 3, 2, 1, and Bergen, added after Rotterdam, is the first port after a load.
// The -1 in TankIds is an empty tank entry.
void Fill(TMavaLoadicatorData& D) {
  AddDataOutline(*D.FirstView, {{0.0, 1.0, false}, {10.0, 2.5, true}});
  AddDataOutline(*D.FirstView, {{3.0, 4.0, false}});
  AddDataOutline(*D.SecondView, {{-2.0, 0.5, true}});
  auto& ports = static_cast<TMavaPortList&>(*D.Ports);
  ports.AddPort("Rotterdam")->Colour = 0x00AABBCC;
  ports.AddPort("Bergen")->Colour = 0x112233;
  for (std::uint8_t i = 0; i < 3; ++i) D.TankParameters[i] = TankRecord(static_cast<std::uint8_t>(10 * (i + 1)));
  D.DesignNotes.AddNote("tester")->Text = "Check the lashing.";
  D.ReservedText = "reserved";
  D.CargoPlanes = {{"Deck 1", {0, 0, 1, 1.0}}, {"Deck 3", {0, 0, 1, 3.0}}, {"Deck 2", {0, 0, 1, 2.0}}};
  D.TankIds = {4, -1, 7};
  D.MaxDeckLoads = {{"Main deck", "1.5, 2.5,3.5"}, {"Hatch", "10"}};
}
}  // namespace

TEST(LoadicatorData, RoundTripsAtEveryGate) {
  TDialogRecorder dialogs;
  // Most of the numbers come in pairs, the last version before a change of the record and the
  // first one after it, such as 146 and 147 for the change from singles to doubles.
  for (int v : {20, 55, 56, 146, 147, 158, 159, 160, 170, 171, 186, 187, 190, 191, 200, 201, 208, 209, 220, 221,
                222, 223, 284, 285, 329, 330, 333, 334, 337, 338, 351, 352, 361, 362, 384}) {
    TMavaLoadicatorData data;
    Fill(data);
    TMavaFileBuffer first;
    Prepare(first, v);
    data.SaveBinary(first);
    first.Rewind();
    TMavaLoadicatorData back;
    back.LoadBinary(first);
    ASSERT_FALSE(first.ReadError) << v;
    // A load can finish without a read error and still stop short of the end. Only the position
    // shows that load and save agree on which fields this version has.
    EXPECT_EQ(first.Position(), first.Size()) << "every byte read at " << v;
    TMavaFileBuffer second;
    Prepare(second, v);
    back.SaveBinary(second);
    // The two saves are compared, not the two objects, because an older version leaves fields out
    // and the loaded data is then rightly poorer than the filled data. What was stored must
    // survive a second pass unchanged.
    EXPECT_EQ(Bytes(first), Bytes(second)) << "second save differs at " << v;
  }
  EXPECT_EQ(dialogs.Count(), 0u);
}

TEST(LoadicatorData, TankParameterRecordsByVersion) {
  // version: how many of the three records the file holds
  const std::pair<int, int> cases[] = {{159, 0}, {160, 1}, {170, 1}, {171, 2}, {190, 2}, {191, 3}, {351, 3}, {352, 0}};
  // Each version is saved with all three records filled, so a count of 0 after the load means that
  // the file left the record out.
  for (auto [v, stored] : cases) {
    TMavaLoadicatorData data;
    for (std::uint8_t i = 0; i < 3; ++i) data.TankParameters[i] = TankRecord(static_cast<std::uint8_t>(i + 1));
    TMavaFileBuffer b;
    Prepare(b, v);
    data.SaveBinary(b);
    b.Rewind();
    TMavaLoadicatorData back;
    back.LoadBinary(b);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(back.TankParameters[i].ItemCount(), i < stored ? 2 : 0) << "version " << v << " record " << i;
    if (stored > 0) {
      // The first record has seed 1, so its second item has index 1 + 1 = 2.
      EXPECT_EQ(back.TankParameters[0].Items[1].ParameterIndex, 2);
      // The option is kept from version 171 on; at 160 and 170 it falls back to 3.
      EXPECT_EQ(back.TankParameters[0].TankOption, v >= 171 ? 5 : 3);
    }
  }
}

TEST(LoadicatorData, SingleTankRecordFields) {
  // An empty list stores no option and reads back with option 3.
  TMavaSingleTankRecord empty;
  // 9 is neither the 3 expected after the load nor the 5 of TankRecord, so the check below shows
  // that the value was dropped.
  empty.TankOption = 9;
  TMavaFileBuffer b;
  Prepare(b, 300);
  empty.SaveBinary(b, 300);
  // These 7 bytes also open the full record checked at the end of this test; the option byte that
  // closes that one is absent here.
  EXPECT_EQ(b.Size(), 4 + 1 + 1 + 1);
  b.Rewind();
  TMavaSingleTankRecord back;
  back.LoadBinary(b, 300);
  EXPECT_EQ(back.TankOption, 3);

  // Below version 201 no factor is stored: it reads back as 1.
  TMavaSingleTankRecord r = TankRecord(3);
  TMavaFileBuffer old;
  Prepare(old, 200);
  r.SaveBinary(old, 200);
  // With two bytes per item there is no room for the 7.25 of ParameterValue either, so it reads
  // back as 0. The option is still stored and returns as 5.
  EXPECT_EQ(old.Size(), 1 + 2 * 2 + 1);
  old.Rewind();
  back.LoadBinary(old, 200);
  ASSERT_EQ(back.ItemCount(), 2);
  EXPECT_EQ(back.Items[0].ParameterFactor, 1.0);
  EXPECT_EQ(back.Items[0].ParameterValue, 0.0);
  EXPECT_EQ(back.TankOption, 5);

  // At the current version every item has index, flag, two doubles and two bytes.
  TMavaFileBuffer now;
  Prepare(now, 384);
  r.SaveBinary(now, 384);
  // That makes 7 bytes in front, 2 items of 20 bytes and the option byte, 48 in all.
  EXPECT_EQ(now.Size(), 4 + 1 + 1 + 1 + 2 * (2 + 16 + 2) + 1);
}

TEST(LoadicatorData, CargoPlanesAreWrittenByDecreasingConstant) {
  TMavaLoadicatorData data;
  data.CargoPlanes = {{"P1", {0, 0, 1, 1.0}}, {"P3", {0, 0, 1, 3.0}}, {"P2", {0, 0, 1, 2.0}}};
  TMavaFileBuffer b;
  Prepare(b, 384);
  data.SaveBinary(b);
  const TBytes bytes = Bytes(b);
  // Finds the first place of a name in the raw bytes, which shows the order in the file itself and
  // not one made by the load. A name that is not found gives end().
  auto at = [&](const std::string& s) { return std::search(bytes.begin(), bytes.end(), s.begin(), s.end()); };
  EXPECT_LT(at("P3"), at("P2"));
  EXPECT_LT(at("P2"), at("P1"));
  b.Rewind();
  TMavaLoadicatorData back;
  back.LoadBinary(b);
  ASSERT_EQ(back.NumberOfCargoPlanes(), 3);
  EXPECT_EQ(back.CargoPlane(0)->Name, "P3");
  EXPECT_EQ(back.CargoPlane(2)->Plane.D, 1.0);
  // An index equal to the count gives null, not an error.
  EXPECT_EQ(back.CargoPlane(3), nullptr);
}

TEST(LoadicatorData, TankNumbers) {
  // Stands in for the model: it knows one tank, as number 12, and answers -1 for every other
  // pointer, null included.
  struct TOwner : IMavaLoadicatorOwner {
    const TTavrenBase* Known = nullptr;
    std::int32_t TankNumber(const TTavrenBase* T) const override { return T == Known ? 12 : -1; }
  } owner;
  auto tank = TTavrenBase::Create<TMavaWeightGroup>(nullptr);
  owner.Known = tank.get();
  TMavaLoadicatorData data(&owner);
  data.Tanks = {tank.get(), nullptr};
  // With TankIds empty there is nothing to look up. The list is filled again afterwards, so the
  // test does not depend on what this call leaves in Tanks.
  data.ResolveTanks([](std::int32_t) { return nullptr; });  // marks the list as the live one
  data.Tanks = {tank.get(), nullptr};
  TMavaFileBuffer b;
  Prepare(b, 384);
  data.SaveBinary(b);
  b.Rewind();
  // This object has no owner. The load therefore ends with numbers in TankIds and an empty Tanks,
  // and it takes ResolveTanks to turn the one into the other.
  TMavaLoadicatorData back;
  back.LoadBinary(b);
  EXPECT_EQ(back.TankIds, (std::vector<std::int32_t>{12, -1})) << "an empty entry is written as -1";
  EXPECT_TRUE(back.Tanks.empty());

  // Numbers not yet turned into tanks are written back as read.
  TMavaFileBuffer again;
  Prepare(again, 384);
  back.SaveBinary(again);
  EXPECT_EQ(Bytes(b), Bytes(again));

  // Resolved, the tanks are written; a removed tank is gone.
  back.ResolveTanks([&](std::int32_t id) { return id == 12 ? tank.get() : nullptr; });
  EXPECT_EQ(back.Tanks, (std::vector<TTavrenBase*>{tank.get(), nullptr}));
  back.RemoveTank(tank.get());
  // Removing a tank takes its entry out of the list and does not set it to null; the entry that is
  // left is the one that was empty before.
  EXPECT_EQ(back.Tanks, (std::vector<TTavrenBase*>{nullptr}));
  back.Clear();
  EXPECT_TRUE(back.TankIds.empty());
}

TEST(LoadicatorData, CraftedCountsAndStoredTablesAreRefused) {
  TDialogRecorder dialogs;
  TMavaLoadicatorData data;
  TMavaFileBuffer b;
  Prepare(b, 384);
  data.SaveBinary(b);
  // The count of the first view's curves made huge.
  const std::int32_t huge = 0x7FFFFFFF;
  // The views come first in the record, so the first 4 bytes are this count.
  std::memcpy(b.GetBytes(), &huge, 4);
  b.Rewind();
  data.LoadBinary(b);
  EXPECT_TRUE(b.ReadError);

  // Tabulated hydrostatics present: not readable here, so the read fails.
  TMavaFileBuffer t;
  Prepare(t, 384);
  t.AddInteger(0);
  t.AddInteger(0);
  t.AddInteger(0);
  // The fields are written by hand in stored order. The integers before this one are zero, so the
  // Boolean is what makes the load fail.
  t.AddBoolean(true);
  t.AddInteger(0);
  t.Rewind();
  data.LoadBinary(t);
  EXPECT_TRUE(t.ReadError);
}

TEST(LoadicatorData, ReportListsEachValueOnItsOwnLine) {
  TMavaLoadicatorData data;
  data.MaxDeckLoads = {{"Deck <A>", "1,2, 3"}, {"Hatch", "4"}};
  std::vector<std::string> lines;
  data.Report(lines);
  std::string html;
  // Lines are joined with a line break, so a text searched for below must stand within one report
  // line, as both cells of a table row do.
  for (const auto& l : lines) html += l + "\n";
  EXPECT_NE(html.find("<center>"), std::string::npos);
  EXPECT_NE(html.find("title=\"Loading limitations\""), std::string::npos);
  EXPECT_NE(html.find("class=\"OV_Table_Title\""), std::string::npos);
  // The spaces after the commas in "1,2, 3" are dropped, and the angle brackets of the name are
  // escaped so that they do not act as a tag.
  EXPECT_NE(html.find("<td>Deck &lt;A&gt;</td><td>1<br>2<br>3</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("<td>Hatch</td><td>4</td>"), std::string::npos);
  EXPECT_EQ(lines.back(), "<br>");
  EXPECT_EQ(MaxDeckLoadValuesHtml("1, 2, 3"), "1<br>2<br>3");
}

TEST(LoadicatorData, WavePointCount) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct TCase {
    double X1, X2, Length;
    int Points;
  };
  // The count is 50 points per wave length, held between 100 and 500: 10 / 2.5 * 50 = 200, while
  // 10 / 6 * 50 = 83 is raised to 100 and 100 / 0.5 * 50 = 10000 is cut to 500. A length that is
  // zero, negative or not finite gives 0, meaning no wave; a range that is not a number gives the
  // minimum.
  const TCase cases[] = {
      {0, 10, 1, 500},    // 500 exactly
      {0, 10, 6, 100},    // longer than half the range: 83 -> 100
      {0, 10, 2.5, 200},  // in range
      {10, 0, 2.5, 200},  // reversed range, same count
      {0, 100, 0.5, 500}, {0, 10, 0, 0}, {0, 10, -3, 0}, {0, 10, nan, 0}, {0, 10, inf, 0}, {0, nan, 1, 100},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(LoadicatorWavePointCount(c.X1, c.X2, c.Length), c.Points) << c.X1 << " " << c.X2 << " " << c.Length;
}

TEST(LoadicatorData, TravelsInTheModelFile) {
  TDialogRecorder dialogs;
  for (std::uint16_t v : {32, 56, 146, 147, 160, 171, 191, 330, 338, 352, 362, 384}) {
    auto model = TTavren::Create();
    model->LoadingComputerFlag = true;
    Fill(*model->LoadicatorData);
    // The version is set on the model, which passes it to the file, so Prepare is not needed here.
    model->SetFileVersion(v);
    TMavaFileBuffer first;
    model->SaveBinary(first);
    auto back = TTavren::Create();
    ASSERT_TRUE(back->LoadBinary(first)) << v;
    const TMavaLoadicatorData& d = *back->LoadicatorData;
    EXPECT_EQ(static_cast<const TMavaLoadicatorView&>(*d.FirstView).Count(), 2) << v;
    // From this version on all the lists checked here are in the file; below it they are not
    // compared.
    if (v >= 338) {
      EXPECT_EQ(d.DesignNotes.Note(0)->Text, "Check the lashing.");
      ASSERT_EQ(d.NumberOfCargoPlanes(), 3);
      EXPECT_EQ(d.CargoPlanes[0].Name, "Deck 3");
      // The numbers are still as stored, since nothing has resolved them to tanks.
      EXPECT_EQ(d.TankIds, (std::vector<std::int32_t>{4, -1, 7}));
      EXPECT_EQ(static_cast<const TMavaPortList&>(*d.Ports).Port(0)->Name, "Bergen");
      EXPECT_EQ(static_cast<const TMavaPortList&>(*d.Ports).Port(1)->Colour, 0x00AABBCC);
    }
    EXPECT_EQ(d.NumberOfMaxDeckLoads(), v >= 362 ? 2 : 0);
    // Reading stops after the loading-computer sections (such a file is no
    // model); up to there the second save is the first.
    TMavaFileBuffer second;
    back->SaveBinary(second);
    // The place where the load stopped; bytes after it were not read and cannot be expected to
    // come back.
    const std::size_t read = static_cast<std::size_t>(first.Position());
    // This has to stop the test, because the comparison below takes that many bytes from the
    // second buffer and would run past its end if it were shorter.
    ASSERT_GE(second.Size(), first.Position());
    EXPECT_EQ(TBytes(first.GetBytes(), first.GetBytes() + read), TBytes(second.GetBytes(), second.GetBytes() + read))
        << v;
    back->Clear();
    EXPECT_EQ(back->LoadicatorData->DesignNotes.Count(), 0);
  }
  EXPECT_EQ(dialogs.Count(), 0u);
}

namespace {

// A condition with draft 2 and identity matrices, so the points recorded by the viewport can be
// compared directly with box and draft. Wave stays null for still water.
struct TCondition final : IMavaLoadicatorCondition {
  bool Done = true;
  double H = 2.0;
  const TMavaWaveSettings* Wave = nullptr;
  bool Calculated() const override { return Done; }
  double Draft() const override { return H; }
  TMavaTransformationMatrix TrimViewMatrix() const override {
    TMavaTransformationMatrix M;
    IdentityMatrix(M);
    return M;
  }
  TMavaTransformationMatrix HeelViewMatrix(double) const override { return TrimViewMatrix(); }
  const TMavaWaveSettings* ActiveWave() const override { return Wave; }
};

}  // namespace

TEST(LoadicatorData, WaterSurfaceOfACalculatedCondition) {
  TMavaLoadicatorData Data;
  TRecordingOpenGLViewport Port;
  Port.ClippingEnabled = true;
  // The box sets the size of the water: x from 0 to 10, its bottom at z = -1, and y = -3 - 5 = -8
  // for the surface drawn.
  Port.ClippingBox.Min = {0, -3, -1};
  Port.ClippingBox.Max = {10, 3, 4};

  // Nothing calculated: no water.
  TCondition C;
  C.Done = false;
  Data.Draw(Port, &C);
  Data.Draw(Port, nullptr);
  EXPECT_TRUE(Port.CallsOf("TriangleStrip").empty());

  // Still water: one band from the bottom to the draft, its lower and upper edges.
  C.Done = true;
  // The recorder keeps adding calls, so it is emptied before each drawing whose calls are counted.
  Port.Calls.clear();
  Data.Draw(Port, &C);
  auto Strip = Port.CallsOf("TriangleStrip");
  ASSERT_EQ(Strip.size(), 1u);
  ASSERT_EQ(Strip[0].Points.size(), 4u);
  for (const T3DCoordinate& P : Strip[0].Points) EXPECT_DOUBLE_EQ(P.Y, -8.0);  // 5 m beyond the box
  auto Lines = Port.CallsOf("Lines");
  ASSERT_EQ(Lines.size(), 1u);
  // Points go in pairs, one pair per line: the bottom edge at z = -1, then the water line at the
  // draft, z = 2.
  const std::vector<T3DCoordinate> Edges{{0, -8, -1}, {10, -8, -1}, {0, -8, 2}, {10, -8, 2}};
  ASSERT_EQ(Lines[0].Points.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Distance3D(Lines[0].Points[i], Edges[i]), 0.0) << i;
  EXPECT_EQ(Port.CallsOf("SetColor")[0].Values, (std::vector<double>{0, 128, 192, 150}));

  // A sine wave of length 1 over the 10 m box: 500 points on the crest line.
  TMavaWaveSettings Wave;
  Wave.Active = true;
  Wave.WaveLength = 1.0;
  // A height of 0.4 swings 0.2 to either side of the draft: the surface is at 2.2 on the crest at
  // x = 0.25 and at 2.0 at x = 0.
  Wave.WaveHeight = 0.4;
  Wave.CrestPosition = 0.25;
  Wave.Profile = TMavaWaveSettings::Sinusoid;
  C.Wave = &Wave;
  Port.Calls.clear();
  Data.Draw(Port, &C);
  auto Crest = Port.CallsOf("LineStrip");
  ASSERT_EQ(Crest.size(), 1u);
  ASSERT_EQ(Crest[0].Points.size(), 500u);
  for (std::size_t i = 0; i < 500; i += 37) {
    // The 500 points include both ends of the box, which leaves 499 steps between them.
    const double x = 10.0 * i / 499.0;
    EXPECT_NEAR(Crest[0].Points[i].X, x, 1e-12);
    EXPECT_NEAR(Crest[0].Points[i].Z, 2.0 + 0.2 * std::cos(2 * M_PI * (x - 0.25)), 1e-12);
  }
  // Two strip vertices for each of the 500 points on the crest line.
  EXPECT_EQ(Port.CallsOf("TriangleStrip")[0].Points.size(), 1000u);
}
