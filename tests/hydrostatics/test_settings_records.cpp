// Settings records of the model (skeleton settings, report options, the
// damaged maximum-VCG input, tank parameter lists) at their version gates,
// the lines-plan sheet extents and the enumeration texts with the message
// catalogue template they go into.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaDraftSurvey.h"
#include "model/MavaEnumerationTexts.h"
#include "model/MavaInputRanges.h"
#include "model/MavaLinesplanSettings.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaSensorUnit.h"
#include "model/MavaSettingsRecords.h"
#include "platform/Translate.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/TestFolders.h"

namespace {

void PrepareSettingsBuffer(TMavaFileBuffer& B, int Version) {
  B.Version = static_cast<std::uint16_t>(Version);
  B.SinglePrecision = Version < 147;
}

std::vector<std::uint8_t> SettingsBytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

// Writes Record at Version and reads it back into a fresh record; the
// reader must take exactly the bytes written, and the record read must write
// the same bytes again. Size gets the record's size.
template <typename T>
T SettingsReadBack(const T& Record, int Version, std::int64_t* Size = nullptr) {
  TMavaFileBuffer b;
  PrepareSettingsBuffer(b, Version);
  Record.SaveBinary(b, Version);
  if (Size) *Size = b.Size();
  T read;
  b.Rewind();
  read.LoadBinary(b, Version);
  EXPECT_FALSE(b.ReadError) << "version " << Version;
  EXPECT_EQ(b.Position(), b.Size()) << "version " << Version;
  TMavaFileBuffer again;
  PrepareSettingsBuffer(again, Version);
  read.SaveBinary(again, Version);
  EXPECT_EQ(SettingsBytes(again), SettingsBytes(b)) << "version " << Version;
  return read;
}

// Stand-ins for the model's silhouettes and damage-case sets: the record
// only keeps and compares their addresses.
std::array<char, 4> FakeObjects{};
TMavaWindSilhouette* FakeSilhouette(int i) { return reinterpret_cast<TMavaWindSilhouette*>(&FakeObjects[i]); }
TMavaDamagecasesSet* FakeSet(int i) { return reinterpret_cast<TMavaDamagecasesSet*>(&FakeObjects[i]); }

TMavaMaxDamagedVCGInputData DamagedReadBack(const TMavaMaxDamagedVCGInputData& Record, int Version,
                                            std::span<TMavaWindSilhouette* const> Silhouettes,
                                            std::span<TMavaDamagecasesSet* const> Sets, std::int64_t* Size) {
  TMavaFileBuffer b;
  PrepareSettingsBuffer(b, Version);
  Record.SaveBinary(b, Version, Silhouettes, Sets);
  *Size = b.Size();
  TMavaMaxDamagedVCGInputData read;
  b.Rewind();
  read.LoadBinary(b, Version, Silhouettes, Sets);
  EXPECT_FALSE(b.ReadError);
  EXPECT_EQ(b.Position(), b.Size());
  return read;
}

}  // namespace

// Each row writes a record at one version and checks what that version
// holds of it: the bytes it takes and what reads back.
TEST(SettingsRecords, RoundTripsAtTheirGates) {
  struct TCase {
    const char* What;
    std::function<void()> Check;
  };
  const std::vector<TCase> Cases = {
      {"maximum VCG: indexes [4, 7] at 175 keep the first",
       [] {
         TMavaMaxVCGInputData m;
         m.VCGIndexes = {4, 7};
         EXPECT_EQ(SettingsReadBack(m, 175).VCGIndexes, TMavaIntegerArray{4});
         EXPECT_EQ(SettingsReadBack(m, 176).VCGIndexes, (TMavaIntegerArray{4, 7}));
       }},
      {"wind moments: an empty speed list at 172 stores 51.4",
       [] {
         TMavaWindmomentInputData w;
         w.WindSpeeds.SetValueArray({});
         w.WindSpeeds.Options = 0;
         EXPECT_EQ(SettingsReadBack(w, 172).WindSpeeds.GetValues(), TFloatArray{51.4});
       }},
      {"lines plan: layout 4 at 238 reads 3",
       [] {
         TMavaLinesplanSettings l;
         l.Layout = 4;
         EXPECT_EQ(SettingsReadBack(l, 238).Layout, 3);
         EXPECT_EQ(SettingsReadBack(l, 239).Layout, 4);
       }},
      {"skeleton settings: flags 2 and 3 stored swapped, flag 5 from 217",
       [] {
         TMavaSkeletonSettings s;
         s.SkeletonNumber1 = 12;
         s.SkeletonFlag2 = false;
         s.SkeletonFlag5 = true;
         TMavaFileBuffer b;
         PrepareSettingsBuffer(b, 217);
         s.SaveBinary(b, 217);
         ASSERT_EQ(b.Size(), 4 + 4 + 5);
         // Flags in file order: 1, 3, 2, 4, 5.
         EXPECT_EQ(std::vector<std::uint8_t>(b.GetBytes() + 8, b.GetBytes() + 13),
                   (std::vector<std::uint8_t>{1, 1, 0, 1, 1}));
         EXPECT_EQ(SettingsReadBack(s, 217), s);
         std::int64_t size = 0;
         const TMavaSkeletonSettings old = SettingsReadBack(s, 216, &size);
         EXPECT_EQ(size, 12);
         EXPECT_FALSE(old.SkeletonFlag2);
         EXPECT_FALSE(old.SkeletonFlag5);  // the default
       }},
      {"report options: files from 181 to 215 read Flag5 False",
       [] {
         TMavaReportOptions o;
         o.ReportFlag3 = true;
         o.ReportMode1 = 4;
         o.ReportMode2 = 2;
         o.ReportMode3 = 7;
         o.ReportValue = 2.5;
         struct TGate {
           int Version;
           std::int64_t Size;
           bool Flag5;
         };
         for (const TGate& g : {TGate{178, 2, true}, TGate{179, 12, true}, TGate{180, 12, true},
                                TGate{181, 13, false}, TGate{215, 13, false}, TGate{216, 14, true},
                                TGate{251, 14, true}, TGate{252, 15, true}, TGate{261, 16, true}}) {
           std::int64_t size = 0;
           const TMavaReportOptions r = SettingsReadBack(o, g.Version, &size);
           EXPECT_EQ(size, g.Size) << g.Version;
           EXPECT_EQ(r.ReportFlag5, g.Flag5) << g.Version;
           EXPECT_EQ(r.ReportMode2, g.Version >= 181 ? 2 : 0) << g.Version;
           EXPECT_EQ(r.ReportFlag3, g.Version >= 252) << g.Version;
         }
         EXPECT_EQ(SettingsReadBack(o, 384), o);
       }},
      {"sensor data: kind 5 takes 3 bytes, kind 7 takes 3 + 5 x 8",
       [] {
         TMavaSensorDataRecord d;
         std::int64_t size = 0;
         d.DataKind = 5;
         d.DataValue1 = 9;  // not stored for this kind
         EXPECT_EQ(SettingsReadBack(d, 384, &size).DataValue1, 6000.0);
         EXPECT_EQ(size, 3);
         d.DataKind = 7;
         EXPECT_EQ(SettingsReadBack(d, 384, &size).DataValue1, 9.0);
         EXPECT_EQ(size, 3 + 5 * 8);
         SettingsReadBack(d, 181, &size);
         EXPECT_EQ(size, 3 + 4 * 8);
       }},
      {"tank parameters: a list without items has no TankOption",
       [] {
         TMavaSingleTankRecord t;
         t.TankOption = 1;
         t.TankFlag2 = true;
         std::int64_t size = 0;
         const TMavaSingleTankRecord r = SettingsReadBack(t, 384, &size);
         EXPECT_EQ(size, 4 + 1 + 1 + 1);
         EXPECT_EQ(r.TankOption, 3);
         EXPECT_TRUE(r.TankFlag2);
         t.Items.push_back({});
         EXPECT_EQ(SettingsReadBack(t, 384).TankOption, 1);
         EXPECT_EQ(SettingsReadBack(t, 170).TankOption, 3);  // not stored before 171
       }},
      {"tank parameters: items at each gate, factor 1 below 201",
       [] {
         TMavaSingleTankRecord t;
         TMavaTankParameterRecord item;
         item.ParameterIndex = 3;
         item.ParameterFlag = 1;
         item.ParameterFactor = 0.5;
         item.ParameterValue = 7;
         item.ParameterOption = 2;
         t.Items = {item, item};
         struct TGate {
           int Version;
           std::int64_t ItemSize;
         };
         for (const TGate& g : {TGate{170, 2}, TGate{200, 2}, TGate{201, 10}, TGate{207, 10}, TGate{208, 10},
                                TGate{209, 12}, TGate{284, 12}, TGate{285, 20}}) {
           std::int64_t size = 0;
           const TMavaSingleTankRecord r = SettingsReadBack(t, g.Version, &size);
           const std::int64_t head = (g.Version >= 208 ? 4 : 0) + (g.Version >= 220) + (g.Version >= 223) + 1;
           EXPECT_EQ(size, head + 2 * g.ItemSize + (g.Version >= 171)) << g.Version;
           ASSERT_EQ(r.ItemCount(), 2);
           EXPECT_EQ(r.Items[1].ParameterIndex, 3);
           EXPECT_EQ(r.Items[1].ParameterFactor, g.Version >= 201 ? 0.5 : 1.0) << g.Version;
           EXPECT_EQ(r.Items[1].ParameterValue, g.Version >= 285 ? 7.0 : 0.0) << g.Version;
           EXPECT_EQ(r.Items[1].ParameterOption, g.Version >= 209 ? 2 : 0) << g.Version;
         }
       }},
      {"draft survey: without a survey one byte, read back at the defaults",
       [] {
         TMavaDraftSurvey s(nullptr);
         s.SurveyText2 = "not stored";
         s.FirstSurvey.Weights.push_back({"not stored", 2.0});
         TMavaFileBuffer b;
         PrepareSettingsBuffer(b, 288);
         s.SaveBinary(b);
         EXPECT_EQ(SettingsBytes(b), std::vector<std::uint8_t>{0});
         TMavaDraftSurvey r(nullptr);
         r.HasSurvey = true;
         r.WaterDensity = 1.1;
         r.SecondSurvey.SurveyDate = 3;
         b.Rewind();
         r.LoadBinary(b);
         EXPECT_FALSE(b.ReadError);
         EXPECT_FALSE(r.HasSurvey);
         EXPECT_EQ(r.WaterDensity, 1.025);
         EXPECT_EQ(r.SecondSurvey.SurveyDate, 0.0);
       }},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.What);
    c.Check();
  }
}

TEST(SettingsRecords, DamagedMaximumVCGInput) {
  TMavaWindSilhouette* const Silhouettes[] = {FakeSilhouette(0), FakeSilhouette(1), FakeSilhouette(2)};
  TMavaDamagecasesSet* const Sets[] = {FakeSet(3)};
  TMavaMaxDamagedVCGInputData d;
  d.DamagedDrafts.InitRange(2, 6, 0.5);
  d.DamagedFlag1 = d.DamagedFlag3 = true;
  d.DamagedFlag2 = d.DamagedFlag4 = false;
  d.WindSilhouettes = {Silhouettes[2], Silhouettes[0], Silhouettes[2]};
  d.DamageCaseSets = {Sets[0]};
  struct TGate {
    int Version;
    bool Flag2, Flag3, Flag4, References;
  };
  // Below 234 the record ends after the first flag; the third flag from 316,
  // the fourth from 317.
  for (const TGate& g : {TGate{233, true, false, true, false}, TGate{234, false, false, true, true},
                         TGate{316, false, true, true, true}, TGate{317, false, true, false, true},
                         TGate{384, false, true, false, true}}) {
    SCOPED_TRACE(g.Version);
    std::int64_t size = 0;
    TMavaMaxDamagedVCGInputData r = DamagedReadBack(d, g.Version, Silhouettes, Sets, &size);
    EXPECT_EQ(r.DamagedDrafts.StartValue, 2.0);
    EXPECT_TRUE(r.DamagedFlag1);
    EXPECT_EQ(r.DamagedFlag2, g.Flag2);
    EXPECT_EQ(r.DamagedFlag3, g.Flag3);
    EXPECT_EQ(r.DamagedFlag4, g.Flag4);
    EXPECT_EQ(r.WindSilhouettes, g.References ? d.WindSilhouettes : std::vector<TMavaWindSilhouette*>{});
    EXPECT_EQ(r.DamageCaseSets, g.References ? d.DamageCaseSets : std::vector<TMavaDamagecasesSet*>{});
    // The two ranges: start, end and step each below 240; from it the
    // drafts as an empty list, three values and a flag, the trims with
    // their one listed value.
    const std::int64_t ranges = g.Version < 240 ? 2 * 3 * 8 : (4 + 3 * 8 + 1) + (4 + 8 + 3 * 8 + 1);
    const std::int64_t references = 4 + 3 * 4 + 4 + 1 * 4;
    EXPECT_EQ(size, ranges + 1 + (g.Version >= 234 ? 1 + references : 0) + (g.Version >= 316) +
                        (g.Version >= 317));
  }
  // Indexes the model's lists no longer hold are skipped when read.
  TMavaFileBuffer b;
  PrepareSettingsBuffer(b, 384);
  d.SaveBinary(b, 384, Silhouettes, Sets);
  b.Rewind();
  TMavaMaxDamagedVCGInputData r;
  r.LoadBinary(b, 384, std::span(Silhouettes, 2), {});
  EXPECT_FALSE(b.ReadError);
  EXPECT_EQ(b.Position(), b.Size());
  EXPECT_EQ(r.WindSilhouettes, (std::vector<TMavaWindSilhouette*>{Silhouettes[0]}));
  EXPECT_TRUE(r.DamageCaseSets.empty());

  // Removing a silhouette listed twice removes both.
  d.RemoveWindSilhouette(Silhouettes[2]);
  EXPECT_EQ(d.WindSilhouettes, (std::vector<TMavaWindSilhouette*>{Silhouettes[0]}));
  d.RemoveDamageCaseSet(Sets[0]);
  EXPECT_TRUE(d.DamageCaseSets.empty());
}

// Counts a file gives are bounded by the bytes left: a huge one is a read
// error and allocates nothing.
TEST(SettingsRecords, HugeStoredCountsAreReadErrors) {
  TDialogRecorder rec;
  auto Patch = [](TMavaFileBuffer& B, std::int64_t At, std::int32_t Value) {
    std::memcpy(B.GetBytes() + At, &Value, 4);
  };
  {
    TMavaWindSilhouette* const Silhouettes[] = {FakeSilhouette(0)};
    TMavaMaxDamagedVCGInputData d;
    d.WindSilhouettes = {Silhouettes[0]};
    TMavaFileBuffer b;
    PrepareSettingsBuffer(b, 384);
    d.SaveBinary(b, 384, Silhouettes, {});
    Patch(b, b.Size() - 1 - 4 - 4 - 4, 0x7FFFFFF0);  // the silhouette count
    b.Rewind();
    TMavaMaxDamagedVCGInputData r;
    r.LoadBinary(b, 384, Silhouettes, {});
    EXPECT_TRUE(b.ReadError);
    EXPECT_TRUE(r.WindSilhouettes.empty());
  }
  {
    TMavaSingleTankRecord t;
    t.Items.resize(3);
    TMavaFileBuffer b;
    PrepareSettingsBuffer(b, 384);
    t.SaveBinary(b, 384);
    b.GetBytes()[6] = 200;  // the one-byte count, beyond the bytes there are
    b.Rewind();
    TMavaSingleTankRecord r;
    r.LoadBinary(b, 384);
    EXPECT_TRUE(b.ReadError);
    EXPECT_EQ(r.ItemCount(), 0);
  }
}

TEST(SettingsRecords, TankParameterListRefusesA256thItem) {
  TDialogRecorder rec;
  TMavaSingleTankRecord t;
  for (int i = 0; i < TMavaSingleTankRecord::MaxItems; ++i) ASSERT_TRUE(t.AddItem({}));
  EXPECT_EQ(rec.Count(), 0u);
  TMavaTankParameterRecord last;
  last.ParameterIndex = 9;
  EXPECT_FALSE(t.AddItem(last));
  EXPECT_EQ(t.ItemCount(), 255);
  ASSERT_EQ(rec.Count(), 1u);
  EXPECT_EQ(rec.Messages()[0].Kind, mtError);
  // The full list reads back whole, with its option after the items.
  t.TankOption = 0;
  const TMavaSingleTankRecord r = SettingsReadBack(t, 384);
  EXPECT_EQ(r.ItemCount(), 255);
  EXPECT_EQ(r.TankOption, 0);
}

// Lines-plan sheets of a box hull 100 long, 8 high, 4 to port and 5 to
// starboard (half breadth 5, text margin 0.8), with the body plans at the
// right and left ends of the sheet and the 3D view lowest.
TEST(LinesplanExtents, BoxHullInEachLayout) {
  TMavaLinesplanLayout L;
  L.HullMin = {0, -5, 0};
  L.HullMax = {100, 4, 8};
  L.ProfileOrigin = {0, 0};
  L.PlanOrigin = {0, -20};
  L.PlanExtra = 2;
  L.BodyplanOrigin1 = {200, 0};
  L.BodyplanOrigin2 = {-20, 0};
  L.View3DOrigin = {120, -30};
  EXPECT_DOUBLE_EQ(L.HalfBreadth(), 5);
  EXPECT_DOUBLE_EQ(L.FullBreadth(), 10);
  EXPECT_DOUBLE_EQ(L.Width(), 100);
  EXPECT_DOUBLE_EQ(L.TextMargin(), 0.8);
  EXPECT_DOUBLE_EQ(L.View3DMargin(), 1.6);

  struct TCase {
    int Layout;
    bool Mirror, Border, Show3D;
    double MinX, MinY, MaxX, MaxY;
  };
  // By hand: body plans both sides span origin -/+ (b + m), one side from
  // the centre line (first: -(b + m) .. +m; second: -m .. b + m); the plan
  // starts at -20 - m - 2, a half breadth lower when mirrored; the 3D view
  // reaches y = -30.
  const TCase Cases[] = {
      {0, false, false, true, -25.8, -30, 205.8, 8.8},
      {1, false, false, true, -25.8, -30, 205.8, 8.8},
      {2, false, false, true, -20.8, -30, 200.8, 8.8},
      {3, false, false, true, -20.8, -22.8, 200.8, 8.8},  // no 3D view in layout 3
      {3, true, false, true, -20.8, -27.8, 200.8, 8.8},
      {4, false, false, true, -20.8, -30, 200.8, 8.8},
      {4, false, false, false, -20.8, -22.8, 200.8, 8.8},
      // Border: 5 % of 231.6 by 38.8 around the union, then 3/120 of the
      // bordered height 42.68 around that.
      {0, false, true, true, -25.8 - 11.58 - 1.067, -30 - 1.94 - 1.067, 205.8 + 11.58 + 1.067,
       8.8 + 1.94 + 1.067},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.Layout << (c.Mirror ? " mirrored" : "")
                                    << (c.Border ? " with border" : "") << (c.Show3D ? "" : " without 3D"));
    TMavaLinesplanSettings S;
    S.Layout = static_cast<std::uint8_t>(c.Layout);
    S.MirrorPlanView = c.Mirror;
    S.ShowBorder = c.Border;
    S.Show3DView = c.Show3D;
    T3DCoordinate Min, Max;
    ComputeLinesplanExtents(L, S, Min, Max);
    EXPECT_NEAR(Min.X, c.MinX, 1e-9);
    EXPECT_NEAR(Min.Y, c.MinY, 1e-9);
    EXPECT_NEAR(Max.X, c.MaxX, 1e-9);
    EXPECT_NEAR(Max.Y, c.MaxY, 1e-9);
    EXPECT_EQ(Min.Z, 0.0);
    EXPECT_EQ(Max.Z, 0.0);
  }
}

TEST(EnumerationTexts, TablesAndFormats) {
  std::string t = "kept";
  SpaceTypeText(1, t);
  EXPECT_EQ(t, "Accomodation");
  SpaceTypeText(10, t);
  EXPECT_EQ(t, "Water ballast");
  SpaceTypeText(11, t);
  EXPECT_EQ(t, "");
  WeightItemKindText(12, t);
  EXPECT_EQ(t, "Crane load");
  WeightItemKindText(-1, t);
  EXPECT_EQ(t, "");
  TankNamingModeText(5, t);
  EXPECT_EQ(t, "Tank number - Short name");
  TankNamingModeText(6, t);
  EXPECT_EQ(t, "");
  YesNoText(false, t);
  EXPECT_EQ(t, "No");

  // An unknown wave profile leaves the text as it was.
  t = "before";
  WaveProfileText(7, t);
  EXPECT_EQ(t, "before");
  WaveProfileText(1, t);
  EXPECT_EQ(t, "Trochoidal");

  const std::pair<int, const char*> Moments[] = {
      {0, ""},
      {1, "Maximum free surface moment for filling >0% and filling <35.4%"},
      {2, "Maximum free surface moment for filling >=0% and filling <=100%"},
      {3, "Free surface moment at 98% filling and 5 degrees of heel"},
      {4, "Free surface moment at 95% filling and 5 degrees of heel"},
      {5, "Free surface moment for is ignored"},
      {6, ""},
  };
  for (const auto& [Mode, Text] : Moments) {
    t = "x";
    SurfaceMomentModeText(Mode, 35.4, t);
    EXPECT_EQ(t, Text) << Mode;
  }
  SurfaceMomentModeText(1, 97.96, t);
  EXPECT_EQ(t, "Maximum free surface moment for filling >0% and filling <98.0%");
  EXPECT_EQ(FormatPercentS("%s-%s%%%", {"a"}), "a-%%");

  // The texts go through the translator.
  SetTranslator([](std::string_view s) { return s == "Accomodation" ? std::string("Unterkunft") : std::string(s); });
  SpaceTypeText(1, t);
  SetTranslator(nullptr);
  EXPECT_EQ(t, "Unterkunft");
}

// GNU gettext's extractor finds every enumeration text, spelled as it is,
// in the template the project's script makes.
TEST(EnumerationTexts, AppearInTheMessageTemplate) {
  ORLAVO_REQUIRE_TOOL(Xgettext, "xgettext", "gettext");
  ORLAVO_REQUIRE_TOOL(Shell, "sh", "dash");
  QTemporaryDir Dir;
  const QString Template = Dir.filePath("Orlavo.pot");
  const TToolRun Run =
      RunOutsideTool(Shell, {QString(ORLAVO_TEST_SOURCE) + "/../tools/message_template.sh", Template});
  ASSERT_TRUE(Run.Ok()) << Run.Report();
  QFile F(Template);
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  std::set<std::string> Ids;
  for (const QByteArray& Line : F.readAll().split('\n'))
    if (Line.startsWith("msgid \"")) Ids.insert(Line.mid(7, Line.size() - 8).toStdString());
  for (const char* Text :
       {"Stores", "Accomodation", "Machinery", "Void", "Intended for liquids", "Dry cargo space", "Container space",
        "Ro-ro space", "Cargo liquids", "User defined", "Water ballast", "Point load", "Tank liquid", "Tank solid",
        "Weightlist", "Lightship", "Crane", "General cargo", "Grain, trimmed", "Open to the sea", "A-frame",
        "Solid spoil", "Sliding cargo", "Crane load", "Tank description", "Short name", "Description - Short name",
        "Tank number", "Tank number - Description", "Tank number - Short name", "Sinusoid", "Trochoidal", "Yes",
        "No", "Maximum free surface moment for filling %s%% and filling %s%%",
        "Free surface moment at %s%% filling and %s degrees of heel", "Free surface moment for is ignored"})
    EXPECT_EQ(Ids.count(Text), 1u) << Text;
}
