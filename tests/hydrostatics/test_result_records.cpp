// The result records: the damaged trim table's interpolation and key, the
// averaging of a crest and a trough row, and the stored records read from
// files written in the old layouts, field by field, at each version gate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaHydrostaticsData.h"
#include "model/MavaInputRanges.h"
#include "model/MavaWaveSettings.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// A file buffer at Version (single precision below 147).
void Prepare(TMavaFileBuffer& B, int Version) {
  B.Version = static_cast<std::uint16_t>(Version);
  B.SinglePrecision = Version < 147;
}

TBytes Bytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

// Writes bytes by hand, as an old program wrote them.
struct TOldFile {
  TBytes Data;
  bool Single = false;
  template <typename T>
  void Raw(T V) {
    const auto* P = reinterpret_cast<const std::uint8_t*>(&V);
    Data.insert(Data.end(), P, P + sizeof V);
  }
  void Float(double V) {
    if (Single)
      Raw(static_cast<float>(V));
    else
      Raw(V);
  }
  void Int(std::int32_t V) { Raw(V); }
  void Bool(bool V) { Raw(static_cast<std::uint8_t>(V)); }
  void Byte(std::uint8_t V) { Raw(V); }
  void Text(const std::string& S) {
    Int(static_cast<std::int32_t>(S.size()));
    Data.insert(Data.end(), S.begin(), S.end());
  }
};

// Reads the hand-made bytes at Version; the reader must take them all.
template <typename Load>
void ReadOld(const TOldFile& F, int Version, Load LoadFn) {
  TMavaFileBuffer B;
  Prepare(B, Version);
  B.AddData(F.Data.data(), static_cast<std::int64_t>(F.Data.size()));
  B.Rewind();
  LoadFn(B);
  EXPECT_FALSE(B.ReadError);
  EXPECT_EQ(B.Position(), B.Size());
}

// Writes at Version and checks the bytes equal the hand-made old file.
template <typename Save>
void ExpectWrites(const TOldFile& F, int Version, Save SaveFn) {
  TMavaFileBuffer B;
  Prepare(B, Version);
  SaveFn(B);
  EXPECT_EQ(Bytes(B), F.Data) << "version " << Version;
}

TMavaDamagedTrimArray Table(std::initializer_list<TMavaDamagedData> Items, double Key = 0.0) {
  TMavaDamagedTrimArray T;
  T.Trim = Key;
  T.Items = Items;
  T.Count = static_cast<std::int32_t>(T.Items.size());
  return T;
}

TEST(DamagedTrimTable, InterpolatesWithEndsAndVerticalSteps) {
  const TMavaDamagedTrimArray T = Table({{1, 0.5, 0}, {3, 1.5, 0}, {5, -2, 0}, {5, -1, 0}, {7, 2, 0}});
  struct Case {
    double X, Y;
  };
  const Case Cases[] = {
      {0.0, 0.5},  // below the first draft: the first value unchanged
      {1.0, 0.5}, {2.0, 1.0}, {4.0, -0.25},
      {5.0, -2.0},  // the first pair that holds x ends there
      {6.0, 0.5}, {8.0, 2.0},  // above the last: the last value
  };
  for (const Case& K : Cases) EXPECT_DOUBLE_EQ(T.Interpolate(K.X), K.Y) << K.X;
  EXPECT_EQ(TMavaDamagedTrimArray{}.Interpolate(3.0), 0.0);
  // Entries beyond Count do not take part.
  TMavaDamagedTrimArray Short = T;
  Short.Count = 2;
  EXPECT_DOUBLE_EQ(Short.Interpolate(10.0), 1.5);

  // Two entries at one draft (a vertical step), read there: the value
  // nearer zero when both have one sign, else the mean.
  struct Step {
    double Y1, Y2, Expected;
  };
  for (const Step K : {Step{-2, -1, -1}, Step{-1, -2, -1}, Step{2, 3, 2}, Step{3, 2, 2}, Step{-1, 3, 1},
                       Step{0, 4, 2}}) {
    const TMavaDamagedTrimArray V = Table({{5, K.Y1, 0}, {5.0000005, K.Y2, 0}});
    EXPECT_DOUBLE_EQ(V.Interpolate(5.0), K.Expected) << K.Y1 << " " << K.Y2;
  }
}

TEST(DamagedTrimTable, KeyAndAssign) {
  TMavaDamagedTrimArray T = Table({{1, 3.0, 0.1}, {2, 3.00005, 0.2}, {3, 3.2, 0.3}}, 3.0);
  T.SetKey(5.0);
  EXPECT_EQ(T.Trim, 5.0);
  EXPECT_EQ(T.Items[0].Trim, 5.0);
  EXPECT_EQ(T.Items[1].Trim, 5.0);
  EXPECT_EQ(T.Items[2].Trim, 3.2);

  T.Count = 2;
  TMavaDamagedTrimArray Copy;
  Copy.Assign(T);
  EXPECT_EQ(Copy.Trim, 5.0);
  ASSERT_EQ(Copy.Count, 2);
  ASSERT_EQ(Copy.Items.size(), 2u);
  EXPECT_EQ(Copy.Items[1].Limit, 0.2);
}

TEST(LoadCaseData, CrestAndTroughAverage) {
  TMavaLoadCaseData Crest, Trough;
  Crest.Heel = Trough.Heel = 10.0;
  Crest.GZ = 0.4;
  Trough.GZ = 0.2;
  Crest.Area = 1.0;
  Crest.RowPoint1 = {0, 0, 0};
  Trough.RowPoint1 = {2, 4, 6};
  Crest.RowPoint2 = {1, 1, 1};
  Trough.RowPoint2 = {3, 1, -1};
  Crest.WaterlinePlane = {0, 0, 1, -2};
  Trough.WaterlinePlane = {0, 0, 1, -4};
  Crest.SecondPlane = {0, 1, 0, 0};
  Trough.SecondPlane = {0, 0, 1, 0};
  AverageLoadCaseData(Crest, Trough);
  EXPECT_DOUBLE_EQ(Crest.Heel, 10.0);
  EXPECT_DOUBLE_EQ(Crest.GZ, 0.3);
  EXPECT_DOUBLE_EQ(Crest.Area, 0.5);
  EXPECT_DOUBLE_EQ(Crest.RowPoint1.Y, 2.0);
  EXPECT_DOUBLE_EQ(Crest.RowPoint1.Z, 3.0);
  EXPECT_DOUBLE_EQ(Crest.RowPoint2.X, 2.0);
  EXPECT_DOUBLE_EQ(Crest.RowPoint2.Z, 0.0);
  // Level planes at heights 2 and 4 average to the level plane at 3; the
  // planes y = 0 and z = 0 to the plane halfway between them.
  EXPECT_NEAR(Crest.WaterlinePlane.C, 1.0, 1e-15);
  EXPECT_NEAR(Crest.WaterlinePlane.D, -3.0, 1e-15);
  EXPECT_NEAR(Crest.SecondPlane.B, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(Crest.SecondPlane.C, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(Crest.SecondPlane.D, 0.0, 1e-15);
}

TEST(HydrostaticsData, InitEmptiesEverything) {
  TMavaHydrostaticsData D;
  D.Displacement = 3;
  D.WaterlinePlane = {0, 0, 1, -2};
  D.SectionalAreas = {{1, 2}, {3, 4}};
  D.HydroValue4 = 8;
  TMavaHydrostaticsData Copy;
  Copy.Assign(D);
  EXPECT_EQ(Copy.SectionalAreas.size(), 2u);
  EXPECT_EQ(Copy.WaterlinePlane.D, -2.0);
  D.Init();
  EXPECT_EQ(D.Displacement, 0.0);
  EXPECT_EQ(D.WaterlinePlane.C, 0.0);
  EXPECT_EQ(D.HydroValue4, 0.0);
  EXPECT_TRUE(D.SectionalAreas.empty());
}

TEST(CraneWeight, OldAndCurrentLayouts) {
  TMavaCraneWeight W;
  W.Name = "Jib";
  W.Weight = 4.25;
  W.CenterOfGravity = {1.5, -2.0, 12.75};
  W.CraneWeightFlag = true;
  for (int Version : {100, 363, 364, 384}) {
    SCOPED_TRACE(Version);
    TOldFile F;
    F.Single = Version < 147;
    if (Version >= 364) F.Text("Jib");
    F.Float(4.25);
    F.Float(1.5);
    F.Float(-2.0);
    F.Float(12.75);
    F.Bool(true);
    ExpectWrites(F, Version, [&](TMavaFileBuffer& B) { W.SaveBinary(B, Version); });
    TMavaCraneWeight R;
    R.Name = "left over";
    ReadOld(F, Version, [&](TMavaFileBuffer& B) { R.LoadBinary(B, Version); });
    EXPECT_EQ(R.Name, Version >= 364 ? "Jib" : "");
    EXPECT_EQ(R.Weight, 4.25);
    EXPECT_EQ(R.CenterOfGravity.X, 1.5);
    EXPECT_EQ(R.CenterOfGravity.Y, -2.0);
    EXPECT_EQ(R.CenterOfGravity.Z, 12.75);
    EXPECT_TRUE(R.CraneWeightFlag);
  }
}

TEST(DamagedTrimTable, OldAndCurrentLayouts) {
  const TMavaDamagedTrimArray T = Table({{2.0, 0.5, 1.25}, {4.0, 0.75, 1.5}}, 0.5);
  for (int Version : {146, 223, 224, 384}) {
    SCOPED_TRACE(Version);
    const bool EntryTrim = Version >= 224;
    TOldFile F;
    F.Single = Version < 147;
    F.Float(0.5);
    F.Int(2);
    for (const TMavaDamagedData& D : T.Items) {
      F.Float(D.Draft);
      if (EntryTrim) F.Float(D.Trim);
      F.Float(D.Limit);
    }
    ExpectWrites(F, Version, [&](TMavaFileBuffer& B) { T.SaveBinary(B, Version); });
    TMavaDamagedTrimArray R;
    ReadOld(F, Version, [&](TMavaFileBuffer& B) { R.LoadBinary(B, Version); });
    EXPECT_EQ(R.Trim, 0.5);
    ASSERT_EQ(R.Count, 2);
    ASSERT_EQ(R.Items.size(), 2u);
    EXPECT_EQ(R.Items[1].Draft, 4.0);
    EXPECT_EQ(R.Items[1].Limit, 1.5);
    // Older files give every entry the table's trim.
    EXPECT_EQ(R.Items[1].Trim, EntryTrim ? 0.75 : 0.5);
  }
}

TEST(DamagedTrimTable, ACountTheBytesCannotHoldIsAReadError) {
  for (std::int32_t Count : {-1, 3, 0x7fffffff}) {
    TMavaFileBuffer B;
    Prepare(B, 384);
    B.ShowReadError = false;
    B.AddFloat(0.0);
    B.AddInteger(Count);
    for (int i = 0; i < 2 * 3; ++i) B.AddFloat(1.0);  // room for two entries only
    B.Rewind();
    TMavaDamagedTrimArray R;
    R.LoadBinary(B, 384);
    EXPECT_TRUE(B.ReadError) << Count;
    EXPECT_EQ(R.Count, 0);
    EXPECT_TRUE(R.Items.empty());
  }
}

TEST(Parameter, Layout) {
  TOldFile F;
  F.Text("Hold");
  F.Float(12.5);
  TMavaParameter P{"Hold", 12.5};
  ExpectWrites(F, 384, [&](TMavaFileBuffer& B) { P.SaveBinary(B); });
  TMavaParameter R;
  ReadOld(F, 384, [&](TMavaFileBuffer& B) { R.LoadBinary(B); });
  EXPECT_EQ(R.Name, "Hold");
  EXPECT_EQ(R.Value, 12.5);
}

// The option record at each gate: what the file holds is read, every field
// it lacks keeps its default even when the record held something else.
TEST(ProjectOptionRecord, EachVersionGate) {
  TMavaProjectOptionRecord Full;
  Full.OptionValue1 = 1;
  Full.OptionValue2 = 2;
  Full.OptionValue3 = 3;
  Full.OptionCount = 4;
  Full.OptionFlag1 = true;
  Full.OptionValue4 = 5;
  Full.OptionValue5 = 6;
  Full.OptionFlag2 = false;
  Full.OptionValue6 = 7;
  Full.OptionValue7 = 8;
  Full.OptionMode = 9;
  for (int Version : {141, 168, 169, 205, 206, 332, 333, 381, 382, 384}) {
    SCOPED_TRACE(Version);
    TOldFile F;
    F.Single = Version < 147;
    F.Float(1);
    F.Float(2);
    F.Float(3);
    F.Int(4);
    F.Bool(true);
    if (Version >= 169) {
      F.Float(5);
      F.Float(6);
    }
    if (Version >= 206) F.Bool(false);
    if (Version >= 333) {
      F.Float(7);
      F.Float(8);
    }
    if (Version >= 382) F.Byte(9);
    ExpectWrites(F, Version, [&](TMavaFileBuffer& B) { Full.SaveBinary(B, Version); });
    TMavaProjectOptionRecord R = Full;
    R.OptionValue1 = -1;
    ReadOld(F, Version, [&](TMavaFileBuffer& B) { R.LoadBinary(B, Version); });
    EXPECT_EQ(R.OptionValue1, 1);
    EXPECT_EQ(R.OptionCount, 4);
    EXPECT_TRUE(R.OptionFlag1);
    EXPECT_EQ(R.OptionValue4, Version >= 169 ? 5 : 0);
    EXPECT_EQ(R.OptionValue5, Version >= 169 ? 6 : 0);
    EXPECT_EQ(R.OptionFlag2, Version < 206);
    EXPECT_EQ(R.OptionValue6, Version >= 333 ? 7 : 5.0);
    EXPECT_EQ(R.OptionValue7, Version >= 333 ? 8 : 1.0);
    EXPECT_EQ(R.OptionMode, Version >= 382 ? 9 : 0);
  }
}

// Up to version 116 a wave stores its amplitude, from 117 its height.
TEST(WaveSettings, HeightAtBothSidesOfVersion117) {
  for (int Version : {116, 117}) {
    SCOPED_TRACE(Version);
    TOldFile F;
    F.Single = true;
    F.Bool(true);
    F.Float(12.0);
    F.Float(80.0);
    F.Float(1.5);
    F.Int(TMavaWaveSettings::Trochoidal);
    TMavaWaveSettings R;
    ReadOld(F, Version, [&](TMavaFileBuffer& B) { R.LoadBinary(B); });
    EXPECT_TRUE(R.Active);
    EXPECT_EQ(R.CrestPosition, 12.0);
    EXPECT_EQ(R.WaveLength, 80.0);
    EXPECT_EQ(R.WaveHeight, Version == 116 ? 3.0 : 1.5);
    EXPECT_EQ(R.Profile, TMavaWaveSettings::Trochoidal);
    ExpectWrites(F, Version, [&](TMavaFileBuffer& B) { R.SaveBinary(B); });
  }
}

}  // namespace
