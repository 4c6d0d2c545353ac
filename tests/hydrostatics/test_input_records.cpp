// Input ranges and the calculation input records the project settings keep:
// the series they produce, their old-version forms and their round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaInputRanges.h"
#include "model/MavaLinesplanSettings.h"
#include "model/MavaSensorUnit.h"
#include "model/MavaWaveSettings.h"
#include "model/TavrenTables.h"
#include "support/RecordingDialogs.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Bytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

// Precision follows the version: below 147 floats are stored in single precision, from 147 on in
// double. The writing and the reading buffer of a pair must both come through here with the same
// version, or the reader would step through the bytes in the wrong widths.
void Prepare(TMavaFileBuffer& B, int Version) {
  B.Version = static_cast<std::uint16_t>(Version);
  B.SinglePrecision = Version < 147;
}

// Writes Record at Version, reads it into a fresh one, writes that again:
// returns both byte images; the reader must use up the bytes exactly.
template <typename T, typename Save, typename Load>
void ExpectStableRoundTrip(const T& Record, int Version, Save SaveFn, Load LoadFn) {
  SCOPED_TRACE(Version);
  TMavaFileBuffer b;
  Prepare(b, Version);
  SaveFn(Record, b, Version);
  T read;
  b.Rewind();
  LoadFn(read, b, Version);
  EXPECT_FALSE(b.ReadError);
  EXPECT_EQ(b.Position(), b.Size());
  TMavaFileBuffer again;
  Prepare(again, Version);
  SaveFn(read, again, Version);
  // Byte images are compared instead of fields, because an old version may drop or round a field.
  // That loss happens in the first save, so the second image must repeat it exactly. A field that
  // neither save nor load handles goes unnoticed here.
  EXPECT_EQ(Bytes(again), Bytes(b));
}

// For records whose SaveBinary and LoadBinary take the version as second argument. The version
// lists mostly name both sides of a format change, such as 134 and 135, where the hydrostatics
// trims go from one value to a series.
template <typename T>
void ExpectStableRoundTrips(const T& Record, std::initializer_list<int> Versions) {
  for (int v : Versions)
    ExpectStableRoundTrip(
        Record, v, [](const T& r, TMavaFileBuffer& b, int ver) { r.SaveBinary(b, ver); },
        [](T& r, TMavaFileBuffer& b, int ver) { r.LoadBinary(b, ver); });
}

// Gives what the reader makes of Record at Version, for fields that are meant to change on the
// way. Whatever that version does not store keeps the default of the fresh record.
template <typename T>
T ReadBack(const T& Record, int Version) {
  TMavaFileBuffer b;
  Prepare(b, Version);
  Record.SaveBinary(b, Version);
  T read;
  b.Rewind();
  read.LoadBinary(b, Version);
  // EXPECT and not ASSERT: the fatal macros return without a value, which a function returning T
  // does not allow.
  EXPECT_FALSE(b.ReadError);
  return read;
}

}  // namespace

TEST(InputRange, ProducedSeries) {
  struct Case {
    const char* What;
    std::function<void(TMavaInputRange&)> Set;
    TFloatArray Expected;
  };
  // Options is a set of bits: 1 sorts, 2 merges near-equal neighbours, and 15 adds clipping below
  // zero and the leading zero to these two.
  const std::vector<Case> cases = {
      {"reversed limits are swapped", [](TMavaInputRange& r) { r.InitRange(10, 0, 2.5); }, {0, 2.5, 5, 7.5, 10}},
      {"zero step gives one value", [](TMavaInputRange& r) { r.InitRange(3, 7, 0); }, {3}},
      {"sort, merge, clip below zero, add zero",
       [](TMavaInputRange& r) {
         // 5 and 5.000001 count as one value, and the comparison within 1e-12 below demands that 5
         // is the one kept. The -2 goes and a 0 leads the series.
         r.SetValues({-2, 5, 5.000001, 3});
         r.Options = 15;
       },
       {0, 3, 5}},
      {"empty list begins at zero",
       [](TMavaInputRange& r) {
         r.SetValueArray({});
         r.Options = 15;
       },
       {0}},
      {"no sort bit keeps the list as given",
       [](TMavaInputRange& r) {
         r.SetValues({3, 1, 1});
         r.Options = 0;
       },
       {3, 1, 1}},
      {"sort without merge keeps duplicates",
       [](TMavaInputRange& r) {
         r.SetValues({3, 1, 1});
         r.Options = 1;
       },
       {1, 1, 3}},
      {"a sorted list drops values that are not finite",
       [](TMavaInputRange& r) {
         // NaN compares false with every number and so has no place in an ascending order;
         // infinity is dropped as well.
         r.SetValues({std::nan(""), 3, HUGE_VAL, 1, std::nan(""), 2});
         r.Options = 3;
       },
       {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TMavaInputRange r;
    c.Set(r);
    const TFloatArray v = r.GetValues();
    // Fatal, since the loop below indexes Expected by the length of v.
    ASSERT_EQ(v.size(), c.Expected.size());
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], c.Expected[i], 1e-12);
  }
}

TEST(InputRange, AssignEqualAndScale) {
  TMavaInputRange source;
  source.SetValues({4, 1, 4, 2});
  source.Options = 3;
  TMavaInputRange copy;
  copy.Assign(source);
  // Values is read directly, not through GetValues: after Assign the stored list itself is already
  // sorted and rid of the second 4.
  EXPECT_EQ(copy.Values, (TFloatArray{1, 2, 4}));

  // Both ranges produce 0, 0.5, 1 and hold the same start, end and step, yet they are not equal:
  // Equal looks at how the series is defined, not at its values.
  TMavaInputRange asRange, asList;
  asRange.InitRange(0, 1, 0.5);
  asList.SetValues({0, 0.5, 1});
  asList.StartValue = 0;
  asList.EndValue = 1;
  asList.StepSize = 0.5;
  EXPECT_EQ(asRange.GetValues(), asList.GetValues());
  EXPECT_FALSE(asRange.Equal(asList));
  TMavaInputRange near = asRange;
  // Equal allows small differences; 5e-6 on the end value still passes.
  near.EndValue += 5e-6;
  EXPECT_TRUE(asRange.Equal(near));

  asRange.MinValue = 1;
  asRange.MaxValue = 2;
  // The second argument decides whether the limits scale too. The end value goes 1, 2, 4 over the
  // two calls, while the maximum stays 2 after the first and becomes 4 after the second.
  asRange.Scale(2, false);
  EXPECT_DOUBLE_EQ(asRange.EndValue, 2);
  EXPECT_DOUBLE_EQ(asRange.MaxValue, 2);
  asRange.Scale(2, true);
  EXPECT_DOUBLE_EQ(asRange.MaxValue, 4);
}

TEST(InputRecords, OldVersionForms) {
  {  // below 135 the trims are one stored value
    TMavaHydrostaticsInputData h;
    h.Trims.SetValues({0.5, 1.5});
    const auto r = ReadBack(h, 134);
    EXPECT_EQ(r.Trims.GetValues(), TFloatArray{0.0});  // the list's start value is 0 after SetValues
    TMavaHydrostaticsInputData g;
    // Only the start value 0.75 survives; the end 2 and the step 1 are lost.
    g.Trims.InitRange(0.75, 2, 1);
    EXPECT_EQ(ReadBack(g, 134).Trims.GetValues(), TFloatArray{0.75});
  }
  {  // hopper mode 2 is unknown up to version 238
    TMavaHydrostaticsInputData h;
    h.HopperMode = 2;
    EXPECT_EQ(ReadBack(h, 238).HopperMode, 1);
    EXPECT_EQ(ReadBack(h, 239).HopperMode, 2);
  }
  {  // sounding mode above 3 reads as 3 (and is written as 2 below 144)
    TMavaSoundingTableInputData s;
    s.SoundingMode = 7;
    EXPECT_EQ(ReadBack(s, 384).SoundingMode, 3);
    EXPECT_EQ(ReadBack(s, 143).SoundingMode, 2);
  }
  {  // a cross-curves mode 0 reads as 1
    TMavaCrosscurvesInputData c;
    c.CrossMode1 = 0;
    EXPECT_EQ(ReadBack(c, 384).CrossMode1, 1);
  }
  {  // versions 174 and 175 hold one index
    TMavaMaxVCGInputData m;
    // Index 4 is kept and 7 is lost. An empty list must come back empty, not as a list with one
    // made-up index.
    m.VCGIndexes = {4, 7};
    EXPECT_EQ(ReadBack(m, 175).VCGIndexes, TMavaIntegerArray{4});
    m.VCGIndexes.clear();
    EXPECT_TRUE(ReadBack(m, 174).VCGIndexes.empty());
    m.VCGRange1.InitRange(5, 6, 1);
    const auto r = ReadBack(m, 307);  // before 308 the first series keeps its default
    EXPECT_DOUBLE_EQ(r.VCGRange1.StartValue, 0.0);
    EXPECT_DOUBLE_EQ(r.VCGRange1.StepSize, 0.1);
  }
  {  // an empty speed list is stored as 51.4 below 173
    TMavaWindmomentInputData w;
    w.WindSpeeds.SetValueArray({});
    // Without option bits no zero is added, so the list really is empty when it is saved.
    w.WindSpeeds.Options = 0;
    EXPECT_EQ(ReadBack(w, 172).WindSpeeds.GetValues(), TFloatArray{51.4});
  }
  {  // layout 4 is unknown before 239
    TMavaLinesplanSettings l;
    l.Layout = 4;
    EXPECT_EQ(ReadBack(l, 238).Layout, 3);
    EXPECT_EQ(ReadBack(l, 239).Layout, 4);
  }
}

TEST(InputRecords, RoundTripsAtTheirGates) {
  // Fields get values of their own before saving. One left at its default could be skipped by the
  // reader unnoticed, as the fresh record would write the same default again.
  TMavaHydrostaticsInputData h;
  h.Drafts.InitRange(1, 5, 0.5);
  h.HopperMode = 1;
  h.UseWave = h.IncludeGraph = h.ShowHull = true;
  h.SmoothCurves = false;
  ExpectStableRoundTrips(h, {1, 134, 135, 172, 173, 177, 178, 199, 200, 239, 240, 313, 314, 384});

  TMavaCrosscurvesInputData c;
  c.Heels.SetValues({0, 10, 30});
  c.CrossFlag3 = true;
  c.CrossHopperMode = 2;
  c.UseOwnDensity = true;
  c.Density = 1.0;
  ExpectStableRoundTrips(c, {1, 148, 149, 150, 151, 172, 173, 175, 176, 238, 239, 240, 244, 245, 379, 380, 384});

  TMavaSoundingTableInputData s;
  s.LevelStep = 0.02;
  s.SoundingFlag = false;
  ExpectStableRoundTrips(s, {1, 143, 144, 239, 240, 245, 246, 321, 322, 384});

  TMavaFloodableLengthInputData f;
  f.Permeability = 0.85;
  f.FloodMode = 1;
  ExpectStableRoundTrips(f, {145, 239, 240, 373, 374, 384});

  TMavaMaxVCGInputData m;
  // Versions 174 and 175 store index 3 alone. The round trip is still stable there, because the
  // first image already lacks the 9.
  m.VCGIndexes = {3, 9};
  m.VCGFlag6 = true;
  m.VCGMode2 = 4;
  ExpectStableRoundTrips(m, {29, 130, 131, 148, 149, 173, 174, 175, 176, 203, 204, 238, 239, 240, 307, 308, 379,
                             380, 384});

  TMavaMaxGrainHeelingInputData g;
  g.GrainIndexes = {1};
  g.GrainMode2 = 2;
  ExpectStableRoundTrips(g, {195, 239, 240, 384});

  TMavaWindmomentInputData w;
  w.WindSpeeds.SetValues({20, 30});
  ExpectStableRoundTrips(w, {27, 172, 173, 239, 240, 247, 248, 384});

  TMavaProjectOptionRecord o;
  o.OptionValue4 = 2;
  o.OptionMode = 3;
  ExpectStableRoundTrips(o, {141, 168, 169, 205, 206, 332, 333, 381, 382, 384});

  TMavaLinesplanSettings l;
  l.LinesplanFlag4 = true;
  l.Styles[TMavaLinesplanSettings::Border].LineWidth = 0.7;
  ExpectStableRoundTrips(l, {221, 222, 238, 239, 384});
}

TEST(InputRecords, DamagedIndexCountIsAReadError) {
  TDialogRecorder rec;
  TMavaMaxGrainHeelingInputData g;
  g.GrainIndexes = {1, 2};
  TMavaFileBuffer b;
  Prepare(b, 384);
  g.SaveBinary(b, 384);
  const std::int32_t huge = 0x10000000;
  // The record ends with the index count and the two indexes, four bytes each, so the count begins
  // 12 bytes before the end. The new count, 268435456, would need 1 GiB of indexes.
  std::memcpy(b.GetBytes() + b.Size() - 12, &huge, 4);
  TMavaMaxGrainHeelingInputData r;
  b.Rewind();
  r.LoadBinary(b, 384);
  EXPECT_TRUE(b.ReadError);
  // A refused count leaves the list empty, not partly filled.
  EXPECT_TRUE(r.GrainIndexes.empty());
}

TEST(LinesplanSettings, DefaultsAndDiffers) {
  TMavaLinesplanColors colors;
  colors.StationColor = 0x00FF00;
  TMavaLinesplanSettings a;
  a.InitStyles(colors);
  const auto& grid = a.Styles[TMavaLinesplanSettings::GridLines];
  EXPECT_EQ(grid.LineColor, 0xE4E4E4u);
  EXPECT_EQ(grid.PenStyle, LinesplanPen::FpDotSmall);
  EXPECT_EQ(a.Styles[TMavaLinesplanSettings::Stations].LineColor, 0x00FF00u);
  EXPECT_EQ(a.Styles[TMavaLinesplanSettings::Border].BackColor, 0xFFFFFFu);
  EXPECT_EQ(a.Styles[TMavaLinesplanSettings::CenterLines].PenStyle, LinesplanPen::FpIsoDashDot);

  TMavaLinesplanSettings b = a;
  // Show3DView does not count as a difference, whereas a changed line width in a single style
  // does.
  b.Show3DView = false;
  EXPECT_FALSE(a.Differs(b));
  b.Styles[TMavaLinesplanSettings::Edges].LineWidth = 0.3500001;
  EXPECT_TRUE(a.Differs(b));
  EXPECT_TRUE(LayoutShowsBothSides(a));
  a.Layout = 2;
  EXPECT_FALSE(LayoutShowsBothSides(a));
}

TEST(WaveSettings, ElevationRecordAndTransformation) {
  TMavaWaveSettings w;
  w.Active = true;
  // The amplitude is half the height, so the surface runs from +1 at the crest, x = 30, to -1 half
  // a length further, x = 80. At x = 55, a quarter length from the crest, it crosses zero.
  w.WaveLength = 100;
  w.WaveHeight = 2;
  w.CrestPosition = 30;
  EXPECT_NEAR(w.ElevationAt(30), 1.0, 1e-12);
  EXPECT_NEAR(w.ElevationAt(80), -1.0, 1e-12);
  EXPECT_NEAR(w.ElevationAt(55), 0.0, 1e-12);
  // Trochoidal: the crest and the troughs stay where they are.
  w.Profile = TMavaWaveSettings::Trochoidal;
  EXPECT_NEAR(w.ElevationAt(30), 1.0, 1e-12);
  EXPECT_NEAR(w.ElevationAt(80), -1.0, 1e-12);
  // An unknown profile gives a flat surface, even at the crest.
  w.Profile = 5;
  EXPECT_EQ(w.ElevationAt(30), 0.0);
  w.WaveHeight = 0.00005;
  EXPECT_FALSE(w.IsValid());

  // Up to version 116 the file holds the amplitude.
  TMavaWaveSettings old;
  old.WaveHeight = 3.0;
  TMavaFileBuffer b;
  Prepare(b, 116);
  old.SaveBinary(b);
  float stored = 0;
  // One byte and two four-byte values come before the height, which takes four bytes itself
  // because version 116 is single precision. The height 3.0 is stored as 1.5 and doubled on
  // reading.
  std::memcpy(&stored, b.GetBytes() + 1 + 4 + 4, 4);
  EXPECT_FLOAT_EQ(stored, 1.5f);
  TMavaWaveSettings r;
  b.Rewind();
  r.LoadBinary(b);
  EXPECT_DOUBLE_EQ(r.WaveHeight, 3.0);

  TMavaWaveSettings m;
  m.CrestPosition = 1;
  // Only the x part of a move reaches the wave: the crest goes from 1 to 3 and the height stays 1.
  // Scaling takes crest and length by the x factor and height by the z factor.
  m.Move({2, 0, 3});
  EXPECT_DOUBLE_EQ(m.CrestPosition, 3);
  EXPECT_DOUBLE_EQ(m.WaveHeight, 1);
  m.Scale({2, 1, 3});
  EXPECT_DOUBLE_EQ(m.CrestPosition, 6);
  EXPECT_DOUBLE_EQ(m.WaveLength, 10);
  EXPECT_DOUBLE_EQ(m.WaveHeight, 3);
}

TEST(Sensors, RecordSizesByKind) {
  struct Case {
    int Kind, Version;
    std::int64_t Size;
  };
  // The size depends on kind and version: kind 5 takes three bytes, while kind 7 adds five
  // eight-byte values at 384 but four at 181, giving 43 and 35 bytes.
  for (const Case& c : {Case{5, 384, 3}, Case{7, 384, 3 + 5 * 8}, Case{7, 181, 3 + 4 * 8}, Case{0, 182, 43}}) {
    TMavaSensorDataRecord d;
    d.DataKind = static_cast<std::uint8_t>(c.Kind);
    TMavaFileBuffer b;
    Prepare(b, c.Version);
    d.SaveBinary(b, c.Version);
    EXPECT_EQ(b.Size(), c.Size) << c.Kind << " at " << c.Version;
  }
  TMavaSensorObject s;
  s.Name = "Draft aft";
  s.SensorKind = 2;
  s.Position = {1, 2, 3};
  s.Data = std::make_unique<TMavaSensorDataRecord>();
  s.Data->DataValue3 = 7;
  TMavaFileBuffer b;
  Prepare(b, 384);
  s.SaveBinary(b, 384);
  TMavaSensorObject r;
  b.Rewind();
  r.LoadBinary(b, 384);
  EXPECT_EQ(r.Name, "Draft aft");
  // Fatal, because the next line goes through the pointer.
  ASSERT_NE(r.Data, nullptr);
  EXPECT_DOUBLE_EQ(r.Data->DataValue3, 7);
}

TEST(DraughtMarks, RecordReadingAndTransformation) {
  TMavaDraughtMark m;
  m.Name = "Fwd";
  m.X = 95;
  m.KeelHeight = 0.5;
  m.KeelPlateThickness = 0.02;
  m.MarkType = TMavaDraughtMark::LongitudinalMark;
  for (int v : {56, 76, 77, 95, 96, 136, 137, 147, 148, 170, 171, 172, 317, 318, 384})
    ExpectStableRoundTrip(
        m, v, [](const TMavaDraughtMark& r, TMavaFileBuffer& b, int ver) { r.SaveBinary(b, ver); },
        [](TMavaDraughtMark& r, TMavaFileBuffer& b, int ver) { r.LoadBinary(b, ver); });
  TMavaFileBuffer b;
  Prepare(b, 55);
  m.SaveBinary(b, 55);
  // Version 55 has a record of fixed size; only its length is checked here.
  EXPECT_EQ(b.Size(), TMavaDraughtMark::LegacyRecordSize);

  // Waterplane z = 3: read from the underside of the keel plate.
  EXPECT_NEAR(m.ReadingAtPlane(T3DPlane{0, 0, 1, -3}), 3 - (0.5 - 0.02), 1e-12);
  // Below the keel the reading is negative; a trimmed plane is read at X.
  EXPECT_NEAR(m.ReadingAtPlane(T3DPlane{0, 0, 1, -0.1}), 0.1 - 0.48, 1e-12);
  // At X = 95 the plane 0.01x + z - 2 = 0 lies at z = 2 - 0.95 = 1.05, and the plate's underside
  // at 0.48, so the mark reads 0.57.
  EXPECT_NEAR(m.ReadingAtPlane(T3DPlane{0.01, 0, 1, -2}), 2 - 0.95 - 0.48, 1e-12);
  // A vertical plane has no single height at X; the reading is then 0 instead of a division by
  // zero.
  EXPECT_EQ(m.ReadingAtPlane(T3DPlane{1, 0, 0, -3}), 0.0);

  m.MinLevel = 1;
  m.MaxLevel = 4;
  m.Offset = 2;
  // Each value takes the factor of its own axis: X doubles, Offset goes by the y factor from 2 to
  // 6, and levels, keel height and plate thickness go by the z factor 4.
  m.Scale({2, 3, 4});
  EXPECT_DOUBLE_EQ(m.X, 190);
  EXPECT_DOUBLE_EQ(m.Offset, 6);
  EXPECT_DOUBLE_EQ(m.KeelPlateThickness, 0.08);
  EXPECT_DOUBLE_EQ(m.MaxLevel, 16);
  m.Move({1, 1, 1});
  EXPECT_DOUBLE_EQ(m.X, 191);
  EXPECT_DOUBLE_EQ(m.KeelHeight, 3);
  EXPECT_DOUBLE_EQ(m.KeelPlateThickness, 0.08);  // a thickness does not move
}

TEST(ShipIdentification, ListAndRecords) {
  int modified = 0;
  TTavrenProjects p;
  // The callback holds a reference to the counter, so the counter is declared first and outlives
  // the list.
  p.OnModified = [&] { ++modified; };
  ASSERT_EQ(p.Count(), 1);
  EXPECT_EQ(p.ActiveIndex(), 0);
  EXPECT_EQ(p.Item(0)->Count(), 9);
  EXPECT_EQ(p.Item(0)->GetParameter(5)->Cells[0].Text, "");
  EXPECT_EQ(p.Item(0)->GetParameter(8)->Cells[0].Text, "Yard no.");

  // A new record becomes the active one without a call to OnModified.
  p.AddNew();
  EXPECT_EQ(p.ActiveIndex(), 1);
  // An index past the end is ignored and reports nothing. A negative one is accepted as -1, no
  // active record, and counts as one modification.
  p.SetActiveIndex(5);
  EXPECT_EQ(p.ActiveIndex(), 1);
  EXPECT_EQ(modified, 0);
  p.SetActiveIndex(-7);
  EXPECT_EQ(p.ActiveIndex(), -1);
  EXPECT_EQ(modified, 1);

  // Before version 264 only the first record is stored.
  p.AddNew()->Name = "third";
  p.Item(0)->GetParameter(0)->Cells[1].Text = "Nordwind";
  p.Item(0)->GetParameter(0)->Cells[1].Bold = true;
  TMavaFileBuffer b;
  Prepare(b, 263);
  p.SaveBinary(b, 263);
  TTavrenProjects r;
  b.Rewind();
  r.LoadBinary(b, 263);
  // Of the three records saved, the first alone comes back, and it is the active one.
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.ActiveIndex(), 0);
  EXPECT_EQ(r.Item(0)->GetParameter(0)->Cells[1].Text, "Nordwind");
  EXPECT_TRUE(r.Item(0)->GetParameter(0)->Cells[1].Bold);

  for (int v : {186, 263, 264, 384}) {
    SCOPED_TRACE(v);
    TMavaFileBuffer first, second;
    Prepare(first, v);
    Prepare(second, v);
    p.SaveBinary(first, v);
    // A fresh list for each version, so that nothing read at an earlier one can reach the second
    // image.
    TTavrenProjects q;
    first.Rewind();
    q.LoadBinary(first, v);
    EXPECT_FALSE(first.ReadError);
    q.SaveBinary(second, v);
    EXPECT_EQ(Bytes(first), Bytes(second));
    if (v >= 264) {
      EXPECT_EQ(q.Count(), 3);
      EXPECT_EQ(q.Item(2)->Name, "third");
    }
  }
}
