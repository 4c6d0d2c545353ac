// Project settings: defaults, setters and their thresholds, the record at
// every version (legacy marks, perpendiculars before they were stored, the
// reference-point migration, legacy envelopes), the choice of draught
// marks and the preview header.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaFileTools.h"
#include "model/MavaProjectSettings.h"
#include "support/RecordingDialogs.h"

namespace {

using TBytes = std::vector<std::uint8_t>;
// Copies from the start of the buffer to Size, wherever the read or write position stands.
TBytes Bytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

// Sets up a buffer the same way for writing and for reading. The record does not carry its own
// version, so Save and Load must both be given the same number; below 147 numbers are stored as
// 4-byte floats, from 147 as doubles.
void Prepare(TMavaFileBuffer& B, int Version) {
  B.Version = static_cast<std::uint16_t>(Version);
  B.SinglePrecision = Version < 147;
}

// A minimal envelope: kind, point count, the points.
class TTestEnvelope final : public IMavaEnvelope {
public:
  std::int32_t FKind = 0;
  std::vector<double> Points;  // x, value pairs
  int Kind() const override { return FKind; }
  // Kinds 0, 2 and 9 count as too new for a file below version 192. LegacyEnvelopeValues depends
  // on this: its kind 9 envelope is dropped at 191 and kept at 192.
  bool SupportedByFileVersion(int Version) const override {
    if (FKind == 0 || FKind == 2 || FKind == 9) return Version >= 192;
    return true;
  }
  // The count is checked against the size of one pair, 8 bytes in single precision and 16 in
  // double, before it sizes the vector, so a damaged count does not lead to a huge allocation. A
  // refused count leaves Points as they were.
  void LoadBinary(TMavaFileBuffer& B) override {
    std::int32_t n = 0;
    B.LoadInteger(FKind);
    B.LoadInteger(n);
    if (!B.CheckCount(n, 2 * (B.SinglePrecision ? 4 : 8))) return;
    Points.resize(2 * static_cast<std::size_t>(n));
    for (double& p : Points) B.LoadFloat(p);
  }
  void SaveBinary(TMavaFileBuffer& B) const override {
    B.AddInteger(FKind);
    B.AddInteger(static_cast<std::int32_t>(Points.size() / 2));
    for (double p : Points) B.AddFloat(p);
  }
  // Builds a trapezoid over the length from the magnitude of Value; the sign is dropped. With 50
  // and a length of 24 the pairs are (0, 10), (7.2, 50), (16.8, 50) and (24, 10).
  void SetFromValue(double Value, int Kind, double L) override {
    FKind = Kind;
    const double v = std::fabs(Value);
    Points = {0, 0.2 * v, 0.3 * L, v, 0.7 * L, v, L, 0.2 * v};
  }
};

// A minimal criteria set: its kind and a name.
class TTestSection final : public IMavaCriterionSection {
public:
  int FKind = 0;
  std::string Name;
  int Version = 0;
  int Kind() const override { return FKind; }
  void SetKind(int K) override { FKind = K; }
  std::string Keyword() const override { return "CRITERIONSECTION"; }
  void SetFileVersion(int V) override { Version = V; }
  // Reads the kind and the name. The presence flag and the keyword in front of a single optional
  // set are not consumed here; the caller has to read them first.
  void LoadBinary(TMavaFileBuffer& B) override {
    std::int32_t k = 0;
    B.LoadInteger(k);
    FKind = k;
    B.LoadString(Name);
  }
  void SaveBinary(TMavaFileBuffer& B) override {
    B.AddInteger(FKind);
    B.AddString(Name);
  }
};

// Logs the notifications the settings send, in order, so a test can compare the whole sequence.
// Calls keeps growing, hence the clear before each step under test. Preferences and Factories are
// switches a test flips to play an owner without preferences or without the envelope and criteria
// classes.
struct TTestOwner : IMavaProjectSettingsOwner {
  std::vector<std::string> Calls;
  bool Preferences = true;
  bool Factories = true;
  QImage Preview;
  void MarkModified() override { Calls.push_back("modified"); }
  void InvalidateLoadCases() override { Calls.push_back("load cases"); }
  void InvalidateFlowlines() override { Calls.push_back("flowlines"); }
  void InvalidateProbabilisticDamage() override { Calls.push_back("damage"); }
  void ResetCalculations() override { Calls.push_back("calculations"); }
  void RemoveCriterionSectionReferences(IMavaCriterionSection*) override { Calls.push_back("references"); }
  bool HasPreferences() const override { return Preferences; }
  // Differs from the RpAftPP that settings take when there are no preferences, so a test can tell
  // which source was used.
  TMavaProjectRefPoint DefaultRefPoint() const override { return TMavaProjectRefPoint::RpMidship; }
  TMavaProjectTrvRefPoint DefaultTransverseReference() const override { return TMavaProjectTrvRefPoint::TrSB; }
  std::uint32_t UnderwaterColor() const override { return 0x804020; }
  QImage CreatePreviewImage() override { return Preview; }
  int TankCount() const override { return 12; }
  int LoadCaseCount() const override { return 3; }
  // Returns null when Factories is off, which a reader must treat as a record it cannot load.
  std::unique_ptr<IMavaEnvelope> CreateEnvelope() override {
    return Factories ? std::make_unique<TTestEnvelope>() : nullptr;
  }
  std::unique_ptr<IMavaCriterionSection> CreateCriterionSection() override {
    return Factories ? std::make_unique<TTestSection>() : nullptr;
  }
};

// Every part of the record away from its default.
void Fill(TMavaProjectSettings& S) {
  S.SetProjectName("Trawler 24");
  S.SetDesigner("Bureau Vandaele");
  S.Notes = "notes";
  S.BasePlaneHeight = 0.1;
  // Must come before SetLength, which places the forward perpendicular at the aft one plus the
  // length: -1.5 + 24 = 22.5, the value checked after reading back.
  S.AftPerpendicular = -1.5;
  S.SetLength(24.0);
  S.SetBeam(7.2);
  S.SetDraft(2.8);
  S.CustomOrigin = 4.0;
  S.LongitudinalReference = TMavaProjectRefPoint::RpMidship;
  S.Reserved168 = 3.25;
  S.CenterPlaneY = 0.05;
  S.TransverseReference = TMavaProjectTrvRefPoint::TrSB;
  S.TrimConvention = 1;
  S.SetWaterDensity(1.0);
  S.SetAppendageCoefficient(1.005);
  S.SetShadeUnderwater(false);
  S.SetUnderwaterColor(0x102030);
  S.UnitSystem = 1;
  S.SetDefaultMidship(false);
  S.SetMidshipLocation(11.0);
  S.SetDisableSurfaceCheck(true);
  S.SetComment("comment");
  S.SetCreatedBy("creator");
  S.VoyageData.Text1 = "Esbjerg";
  S.VoyageData.Text6 = "six";
  S.SetCoefficientsBasis(1);
  S.SimplifyIntersections = true;
  S.HydrostaticsInput.Drafts.InitRange(0.5, 3.0, 0.25);
  S.Wave.Active = true;
  S.Wave.WaveLength = 24;
  S.CrosscurvesInput.Drafts.InitRange(1, 3, 1);
  S.CrosscurvesInput.CrossMode1 = 2;
  S.ReservedRecordA.OptionValue1 = 1.5;
  S.ReservedRecordB.OptionCount = 4;
  S.ReservedRecordC.Permeability = 0.9;
  // Two marks on purpose: versions before 56 have three fixed slots, so the third is left for the
  // zero-filled case in LegacyDraughtMarks.
  for (int i = 0; i < 2; ++i) {
    TMavaDraughtMark* m = S.AddDraughtMark();
    m->Name = i ? "Fwd" : "Aft";
    m->X = i ? 20.0 : 0.5;
    m->KeelPlateThickness = 0.01;
    m->KeelHeight = 0.2;
  }
  TMavaSensorObject* sensor = S.AddSensor();
  sensor->Name = "Trim sensor";
  S.ReservedFlag25 = true;
  S.SetTrimBalancing(1);
  S.SetShellThickness(0.008);
  S.ShellThicknessMode = 1;
  S.ElasticModulus = 206000.0;
  S.MomentOfInertia = 2.5;
  S.AdjustBoundaries = false;
  S.CraneMomentsToBase = false;
  S.HideWindSilhouette = true;
  S.LimitGraphsToHull = false;
  S.TorsionMoment = true;
  S.RadiusOfGyration = true;
  S.ResultInterval = 0.5;
  S.TwoRangeInput.WindSpeeds.SetValues({30, 40});
  S.MaxVCGInput.VCGIndexes = {2};
  S.Reserved287A = 1.25;
  S.MaxGrainHeelingInput.GrainFlag1 = true;
  // Two sets, so that versions holding a list are tested with more than one entry. Ownership
  // passes to the settings with the move.
  for (int kind : {3, 5}) {
    auto section = std::make_unique<TTestSection>();
    section->FKind = kind;
    section->Name = "IMO A.749";
    S.AddCriterionSection(std::move(section));
  }
  S.TankNamingMode = 1;
  S.SoundingTableInput.LevelStep = 0.1;
  S.GZScale = {true, 0, 60, -0.1, 1.2};
  S.ReportHeader = "header";
  S.ReportFooter = "footer";
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  S.ReportPicture.SetImage(picture);
  auto envelope = std::make_unique<TTestEnvelope>();
  // Kind 3 is accepted by SupportedByFileVersion at every version, so this envelope is not
  // filtered out of older files.
  envelope->SetFromValue(50, 3, 24.0);
  S.AddEnvelope(std::move(envelope));
  S.EnvelopeDisplay = 2;
  S.UseReadoutPoints = true;
  S.ReadoutPoints.SetValues({1, 2, 3});
  S.RotateLargeImages = true;
  S.DrawingOptions.Layout = 2;
  S.SetSnapToLine(false);
}

// Returns the bare record without its version. The settings are not const because saving may
// render the preview image into them.
TBytes Save(TMavaProjectSettings& S, int Version) {
  TMavaFileBuffer b;
  Prepare(b, Version);
  S.SaveBinary(b);
  return Bytes(b);
}

// Reads Data as a record of the given version into S. The caller gets the buffer's error state
// through ReadError when it passes a pointer.
void Load(TMavaProjectSettings& S, const TBytes& Data, int Version, bool* ReadError = nullptr) {
  TMavaFileBuffer b;
  Prepare(b, Version);
  b.SetSize(static_cast<std::int64_t>(Data.size()));
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!Data.empty()) std::memcpy(b.GetBytes(), Data.data(), Data.size());
  b.Rewind();
  S.LoadBinary(b);
  if (ReadError) *ReadError = b.ReadError;
  // A read without an error must end exactly at the last byte. Bytes left over mean that the
  // reader and the writer disagree about the layout at this version, even if the values looked
  // plausible.
  EXPECT_TRUE(b.ReadError || b.Position() == b.Size()) << "left " << b.Size() - b.Position() << " bytes";
}

}  // namespace

// The first object is built with an owner that has preferences and takes the reference points and
// colour from it; the second is built after the switch is off and falls back to the aft
// perpendicular and colour 0.
TEST(ProjectSettings, DefaultsTakeThePreferences) {
  TTestOwner owner;
  TMavaProjectSettings s(&owner);
  EXPECT_EQ(s.LongitudinalReference, TMavaProjectRefPoint::RpMidship);
  EXPECT_EQ(s.TransverseReference, TMavaProjectTrvRefPoint::TrSB);
  EXPECT_EQ(s.UnderwaterColor(), 0x804020u);
  EXPECT_DOUBLE_EQ(s.LengthBetweenPerpendiculars(), 1.0);
  EXPECT_DOUBLE_EQ(s.WaterDensity(), 1.025);
  EXPECT_EQ(s.TankNamingMode, 2);
  EXPECT_EQ(s.ActiveCriterionSection, -1);
  EXPECT_DOUBLE_EQ(s.ElasticModulus, 205000.0);
  EXPECT_TRUE(s.RefreshPreview());
  EXPECT_EQ(s.Projects.Count(), 1);
  EXPECT_EQ(s.ReservedRecordA.OptionCount, 1);
  EXPECT_DOUBLE_EQ(s.ReservedRecordC.Permeability, 0.95);

  owner.Preferences = false;
  TMavaProjectSettings plain(&owner);
  EXPECT_EQ(plain.LongitudinalReference, TMavaProjectRefPoint::RpAftPP);
  EXPECT_EQ(plain.UnderwaterColor(), 0u);
}

// Save, read and save again gives the same bytes in every version the
// program can write, with every part of the record filled.
TEST(ProjectSettings, RecordIsStableInEveryVersion) {
  // Old versions drop fields, so the fields themselves cannot be compared. Instead the bytes
  // written after a read must equal the bytes that were read, which holds only if a dropped field
  // comes back as something that writes the same.
  TTestOwner owner;
  TMavaProjectSettings s(&owner);
  Fill(s);
  for (int v = 0; v <= 384; ++v) {
    SCOPED_TRACE(v);
    const TBytes first = Save(s, v);
    // Versions 0 and 1 have no project settings record at all, so there is nothing to read back.
    if (v < 2) {
      EXPECT_TRUE(first.empty());
      continue;
    }
    // A new object for each version, so that a field the reader skips cannot be hidden by the
    // value from the previous round.
    TMavaProjectSettings r(&owner);
    // Starts as true so that the assertion passes only when Load has really stored a clean result.
    bool error = true;
    Load(r, first, v, &error);
    ASSERT_FALSE(error);
    EXPECT_EQ(Save(r, v), first);
  }
  // In the current version everything comes back.
  TMavaProjectSettings r(&owner);
  // The byte comparison would not notice a field that is neither written nor read, so a selection
  // of values is checked one by one against Fill.
  Load(r, Save(s, 384), 384);
  EXPECT_EQ(r.ProjectName(), "Trawler 24");
  EXPECT_DOUBLE_EQ(r.ForwardPerpendicular, 22.5);
  EXPECT_EQ(r.LongitudinalReference, TMavaProjectRefPoint::RpMidship);
  EXPECT_EQ(r.TrimConvention, 1);
  EXPECT_EQ(r.NumberOfDraughtMarks(), 2);
  EXPECT_EQ(r.Sensor(0)->Name, "Trim sensor");
  EXPECT_EQ(r.NumberOfCriterionSections(), 2);
  EXPECT_EQ(r.NumberOfEnvelopes(), 1);
  ASSERT_FALSE(s.ReportPicture.IsEmpty());
  EXPECT_EQ(r.ReportPicture.Bytes(), s.ReportPicture.Bytes());
  EXPECT_EQ(r.VoyageData.Text6, "six");
  EXPECT_FALSE(r.SnapToLine());
  EXPECT_TRUE(r.RadiusOfGyration);
  EXPECT_EQ(r.DrawingOptions.Layout, 2);
}

TEST(ProjectSettings, OldVersionsOfTheMainParticulars) {
  TTestOwner owner;
  TMavaProjectSettings s(&owner);
  Fill(s);
  s.LongitudinalReference = TMavaProjectRefPoint::RpCustom;

  // Before 135 only the length is stored: AP 0, FP the length.
  TMavaProjectSettings r(&owner);
  Load(r, Save(s, 134), 134);
  // Fill had the aft perpendicular at -1.5 and the forward one at 22.5. Only the distance of 24
  // survives, laid off from 0.
  EXPECT_DOUBLE_EQ(r.AftPerpendicular, 0.0);
  EXPECT_NEAR(r.ForwardPerpendicular, 24.0, 1e-5);
  EXPECT_DOUBLE_EQ(r.BasePlaneHeight, 0.0);

  // Before 352 a custom origin is written as AP and not stored.
  Load(r, Save(s, 351), 351);
  EXPECT_EQ(r.LongitudinalReference, TMavaProjectRefPoint::RpAftPP);
  EXPECT_DOUBLE_EQ(r.CustomOrigin, 0.0);
  // The one difference between the two records is the custom origin, a double of 8 bytes.
  EXPECT_EQ(Save(s, 351).size() + 8, Save(s, 352).size());
  Load(r, Save(s, 352), 352);
  EXPECT_EQ(r.LongitudinalReference, TMavaProjectRefPoint::RpCustom);
  EXPECT_DOUBLE_EQ(r.CustomOrigin, 4.0);
  // X is the custom origin itself and Z is the height of the base plane, both as set in Fill.
  EXPECT_DOUBLE_EQ(r.Origin().X, 4.0);
  EXPECT_DOUBLE_EQ(r.Origin().Z, 0.1);

  // Tank naming modes above 1 did not exist up to 126.
  s.TankNamingMode = 4;
  Load(r, Save(s, 126), 126);
  // Mode 4 is brought down to 1, the highest mode such a file knows.
  EXPECT_EQ(r.TankNamingMode, 1);
  Load(r, Save(s, 127), 127);
  EXPECT_EQ(r.TankNamingMode, 4);
}

// Files before 56 hold three marks without names in fixed slots. The two marks from Fill land in
// the first two slots by list position, so the one called "Fwd" returns as "Mid mark" with its X
// of 20.
TEST(ProjectSettings, LegacyDraughtMarks) {
  TTestOwner owner;
  TMavaProjectSettings s(&owner);
  Fill(s);
  s.DraughtMark(1)->Use = false;
  TMavaProjectSettings r(&owner);
  Load(r, Save(s, 55), 55);
  ASSERT_EQ(r.NumberOfDraughtMarks(), 3);
  const char* names[] = {"Aft mark", "Mid mark", "Forward mark"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.DraughtMark(i)->Name, names[i]);
    // The levels are not those of the original marks: 0.28 and 3.08 are 0.1 and 1.1 times the
    // draft of 2.8 from Fill.
    EXPECT_NEAR(r.DraughtMark(i)->MinLevel, 0.28, 1e-6);
    EXPECT_NEAR(r.DraughtMark(i)->MaxLevel, 3.08, 1e-6);
  }
  EXPECT_TRUE(r.DraughtMark(0)->Use);
  EXPECT_FALSE(r.DraughtMark(1)->Use);
  EXPECT_FALSE(r.DraughtMark(2)->Use);  // zero-filled: a missing mark
  // Compared as floats because version 55 is below 147 and stores single precision.
  EXPECT_FLOAT_EQ(static_cast<float>(r.DraughtMark(1)->X), 20.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(r.DraughtMark(0)->KeelPlateThickness), 0.01f);
  // Version 22 holds the three records as 36 bytes; 21 holds none.
  EXPECT_EQ(Save(s, 22).size(), Save(s, 21).size() + 36);
}

TEST(ProjectSettings, LegacyEnvelopeValues) {
  struct Case {
    double A, B;
    std::vector<int> Kinds;
  };
  // A value of 0.00005 is too small to give an envelope, while -3 does, so the magnitude counts
  // and not the sign. Value A gives kind 4 and value B kind 5, in that order when both are
  // present.
  for (const Case& c : {Case{0.00005, 0.0, {}}, Case{2.0, 0.0, {4}}, Case{0.0, -3.0, {5}}, Case{2.0, 3.0, {4, 5}}}) {
    SCOPED_TRACE(c.A);
    TTestOwner owner;
    TMavaProjectSettings s(&owner);
    s.SetLength(100.0);
    s.LegacyEnvelopeA = c.A;
    s.LegacyEnvelopeB = c.B;
    TMavaProjectSettings r(&owner);
    Load(r, Save(s, 384), 384);
    ASSERT_EQ(r.NumberOfEnvelopes(), static_cast<int>(c.Kinds.size()));
    for (std::size_t i = 0; i < c.Kinds.size(); ++i) EXPECT_EQ(r.Envelope(static_cast<int>(i))->Kind(), c.Kinds[i]);
  }
  // A file whose envelopes are all too new for it keeps only the legacy one.
  TTestOwner owner;
  TMavaProjectSettings s(&owner);
  auto e = std::make_unique<TTestEnvelope>();
  e->SetFromValue(10, 9, 50);
  s.AddEnvelope(std::move(e));
  s.LegacyEnvelopeA = 2.0;
  TMavaProjectSettings r(&owner);
  Load(r, Save(s, 191), 191);
  // The kind 9 envelope does not fit version 191, which leaves the list empty, and LegacyEnvelopeA
  // then supplies the kind 4 envelope.
  ASSERT_EQ(r.NumberOfEnvelopes(), 1);
  EXPECT_EQ(r.Envelope(0)->Kind(), 4);
  Load(r, Save(s, 192), 192);
  // At 192 the envelope itself is stored and the legacy value adds no second one. The count also
  // shows that loading into a used object replaces its list instead of extending it.
  ASSERT_EQ(r.NumberOfEnvelopes(), 1);
  EXPECT_EQ(r.Envelope(0)->Kind(), 9);
}

TEST(ProjectSettings, DamagedRecordsAreReadErrors) {
  TDialogRecorder rec;
  TTestOwner owner;
  TMavaProjectSettings s(&owner);
  Fill(s);
  const TBytes full = Save(s, 384);
  // Every cut of the record is noticed.
  for (std::size_t cut = 0; cut < full.size(); cut += 7) {
    // The step of 7 shares no factor with the 4 and 8 byte fields, so the cuts fall at changing
    // offsets inside them as well as between them.
    TMavaProjectSettings r(&owner);
    bool error = false;
    Load(r, TBytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)), 384, &error);
    EXPECT_TRUE(error) << cut;
  }
  // Envelopes and criterion sections cannot be read without their classes.
  owner.Factories = false;
  TMavaProjectSettings r(&owner);
  bool error = false;
  Load(r, full, 384, &error);
  // The bytes are undamaged here. The error comes from the null the owner returns, and no empty
  // entry may stay behind in the list.
  EXPECT_TRUE(error);
  EXPECT_EQ(r.NumberOfCriterionSections(), 0);
}

TEST(ProjectSettings, SettersAndThresholds) {
  TTestOwner owner;
  TMavaProjectSettings s(&owner);
  // Building the settings may already have notified the owner, so the log is emptied before the
  // first setter.
  owner.Calls.clear();
  // The beam starts at 1.0. A change of 0.000009 is ignored without any notification, while one of
  // 0.00001 is taken.
  s.SetBeam(1.000009);
  EXPECT_DOUBLE_EQ(s.Beam(), 1.0);
  EXPECT_TRUE(owner.Calls.empty());
  EXPECT_FALSE(s.MainParticularsSet);
  s.SetBeam(1.00001);
  EXPECT_DOUBLE_EQ(s.Beam(), 1.00001);
  EXPECT_TRUE(s.MainParticularsSet);
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"modified", "load cases"}));

  owner.Calls.clear();
  // The density has a finer threshold than the beam: from 1.025 a change of 0.0000009 is ignored
  // and one of 0.000002 is taken. It also invalidates the damage results, which the beam does not.
  s.SetWaterDensity(1.0250009);
  EXPECT_TRUE(owner.Calls.empty());
  s.SetWaterDensity(1.025002);
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"modified", "load cases", "damage"}));

  owner.Calls.clear();
  s.SetDraft(2.0);
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"modified", "flowlines"}));
  owner.Calls.clear();
  s.SetCoefficientsBasis(1);
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"modified", "calculations"}));

  // A moved AP keeps the length when the dialog sets it again.
  s.AftPerpendicular = 5.0;
  // Assigning the aft perpendicular directly does not move the forward one. SetLength does: 5 + 1
  // = 6, and the default midship lies halfway, at 5.5.
  s.SetLength(1.0);
  EXPECT_DOUBLE_EQ(s.ForwardPerpendicular, 6.0);
  EXPECT_DOUBLE_EQ(s.LengthBetweenPerpendiculars(), 1.0);
  EXPECT_DOUBLE_EQ(s.MidshipLocation(), 5.5);

  owner.Calls.clear();
  s.SetProjectName("");
  // MidshipLocation has just returned 5.5, yet setting 0 changes nothing: the setter compares with
  // the stored user value, not with the computed default.
  s.SetMidshipLocation(0.0);
  EXPECT_TRUE(owner.Calls.empty());
  s.SetMidshipLocation(1e-12);  // compared exactly
  EXPECT_EQ(owner.Calls, std::vector<std::string>{"modified"});
}

TEST(ProjectSettings, SelectDraughtMarks) {
  // AP 0, FP 100, midship 50. Marks: position and use flag.
  struct Case {
    const char* What;
    std::vector<std::pair<double, bool>> Marks;
    // The expected indexes also go through DraughtMark, so -1 must give the same null pointer as
    // an empty choice.
    int Aft, Mid, Fwd;  // indexes into the marks, -1 for none
    double Ap = 0, Fp = 100;
  };
  // The number of usable marks decides the rule. One mark gives no choice. Two or three are taken
  // in list order, even when their positions run backwards. With four the nearest to AP, midship
  // and FP are chosen, and the midship mark is dropped if it is already the aft or forward one:
  // with marks at 45, 80, 90 and 100 the first is nearest to both 0 and 50. If aft and forward are
  // the same mark, nothing is chosen.
  const std::vector<Case> cases = {
      {"one flagged mark", {{2, true}, {50, false}}, -1, -1, -1},
      {"two: list order, no midship", {{90, true}, {5, true}}, 0, -1, 1},
      {"three in list order", {{90, true}, {50, true}, {5, true}}, 0, 1, 2},
      {"unflagged marks are skipped", {{1, true}, {50, false}, {49, true}, {99, true}}, 0, 2, 3},
      {"four: nearest to each", {{40, true}, {2, true}, {98, true}, {51, true}}, 1, 3, 2},
      {"midship nearest AP too", {{45, true}, {80, true}, {90, true}, {100, true}}, 0, -1, 3},
      {"midship nearest FP too", {{2, true}, {10, true}, {60, true}, {95, true}}, 0, -1, 2, 0, 70},
      {"aft and forward the same mark", {{5, true}, {20, true}, {30, true}, {40, true}}, -1, -1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TMavaProjectSettings s;
    // In the case with FP 70 the midship is 35, and the marks at 10 and 60 are both 25 away. The
    // expected result needs the tie to fall on 60, which is already the forward mark.
    s.AftPerpendicular = c.Ap;
    s.ForwardPerpendicular = c.Fp;
    for (auto [x, use] : c.Marks) {
      TMavaDraughtMark* m = s.AddDraughtMark();
      m->X = x;
      m->Use = use;
    }
    const auto sel = s.SelectDraughtMarks();
    EXPECT_EQ(sel.Aft, s.DraughtMark(c.Aft));
    EXPECT_EQ(sel.Midship, s.DraughtMark(c.Mid));
    EXPECT_EQ(sel.Forward, s.DraughtMark(c.Fwd));
  }
}

TEST(ProjectSettings, MidshipKeelValues) {
  TMavaProjectSettings s;
  s.ForwardPerpendicular = 100;
  // Returns the mark so that a test step can change it after it has been added.
  auto add = [&](double x, double height, double plate) {
    TMavaDraughtMark* m = s.AddDraughtMark();
    m->X = x;
    m->KeelHeight = height;
    m->KeelPlateThickness = plate;
    return m;
  };
  TMavaDraughtMark* only = add(50, -0.2, 0.012);
  EXPECT_DOUBLE_EQ(s.MidshipKeelHeight(), 0.0);  // one mark, not positive
  EXPECT_DOUBLE_EQ(s.MidshipKeelPlateThickness(), 0.012);
  only->KeelHeight = 0.3;
  EXPECT_DOUBLE_EQ(s.MidshipKeelHeight(), 0.3);
  // Two marks count as aft and forward, so the height becomes (0.3 + 0.5) / 2 = 0.4.
  add(90, 0.5, 0.02);
  EXPECT_DOUBLE_EQ(s.MidshipKeelHeight(), 0.4);  // aft and forward: the mean
  s.DraughtMark(0)->X = 5;
  add(50, 0.7, 0.03);
  // Three marks are chosen by list order, and the new one at 50 was appended after the one at 90.
  // Without sorting, the mark at 90 would count as midship and give a height of 0.5.
  s.SortDraughtMarks();
  EXPECT_DOUBLE_EQ(s.DraughtMark(1)->X, 50);
  EXPECT_DOUBLE_EQ(s.MidshipKeelHeight(), 0.7);  // the midship mark
  EXPECT_DOUBLE_EQ(s.MidshipKeelPlateThickness(), 0.03);
  // A mark that does not take part is no midship mark: aft and forward
  // give the mean.
  s.DraughtMark(1)->Use = false;
  EXPECT_DOUBLE_EQ(s.MidshipKeelPlateThickness(), (0.012 + 0.02) / 2);
  // Switched back on because the marks are copied below with their flags, and the reread value
  // must come from the midship mark.
  s.DraughtMark(1)->Use = true;

  // The value comes from the marks the model file keeps, so it reads back
  // with them, also from the 12-byte marks of files before 56 (which hold
  // the plate thickness and not the keel height).
  TTestOwner owner;
  TMavaProjectSettings f(&owner);
  f.ForwardPerpendicular = 100;
  for (int i = 0; i < 3; ++i) f.AddDraughtMark()->Assign(*s.DraughtMark(i));
  for (int v : {384, 55}) {
    SCOPED_TRACE(v);
    TMavaProjectSettings r(&owner);
    Load(r, Save(f, v), v);
    // Version 55 stores 0.03 as a float, hence the tolerance. The sorted order also puts the marks
    // into the matching aft, mid and forward slots.
    EXPECT_NEAR(r.MidshipKeelPlateThickness(), 0.03, 1e-7);
  }
}

TEST(ProjectSettings, ScaleAndMove) {
  TMavaProjectSettings s;
  Fill(s);
  // The factors are for length, breadth and height: the perpendiculars, midship, wave length and
  // mark positions take 2, the beam and centre plane 3, the drafts 4. The base plane height stays
  // at 0.1.
  s.Scale({2, 3, 4});
  EXPECT_DOUBLE_EQ(s.Beam(), 21.6);
  EXPECT_DOUBLE_EQ(s.Draft(), 11.2);
  EXPECT_DOUBLE_EQ(s.AftPerpendicular, -3.0);
  EXPECT_DOUBLE_EQ(s.ForwardPerpendicular, 45.0);
  EXPECT_DOUBLE_EQ(s.CenterPlaneY, 0.15);
  EXPECT_DOUBLE_EQ(s.UserMidshipLocation(), 22.0);
  EXPECT_DOUBLE_EQ(s.CrosscurvesInput.Drafts.EndValue, 12.0);
  EXPECT_DOUBLE_EQ(s.Wave.WaveLength, 48.0);
  EXPECT_DOUBLE_EQ(s.DraughtMark(1)->X, 40.0);
  EXPECT_DOUBLE_EQ(s.BasePlaneHeight, 0.1);
  s.Move({1, 2, 3});
  EXPECT_DOUBLE_EQ(s.UserMidshipLocation(), 23.0);
  EXPECT_DOUBLE_EQ(s.AftPerpendicular, -3.0);  // the perpendiculars do not move
  EXPECT_DOUBLE_EQ(s.DraughtMark(1)->X, 41.0);
  // With the default midship in use the stored user location is left alone, so the next move does
  // not change the 23.
  s.SetDefaultMidship(true);
  s.Move({1, 0, 0});
  EXPECT_DOUBLE_EQ(s.UserMidshipLocation(), 23.0);
}

TEST(ProjectSettings, CriterionSectionList) {
  TTestOwner owner;
  TMavaProjectSettings s(&owner);
  auto first = std::make_unique<TTestSection>();
  first->FKind = 4;
  IMavaCriterionSection* a = s.AddCriterionSection(std::move(first));
  auto second = std::make_unique<TTestSection>();
  second->FKind = 3;
  IMavaCriterionSection* b = s.AddCriterionSection(std::move(second));
  // The search goes by kind and not by position: kind 3 was added last and is found at index 1.
  EXPECT_EQ(s.FindCriterionSection(3), b);
  EXPECT_EQ(s.FindCriterionSection(4), a);
  EXPECT_EQ(s.FindCriterionSection(5), nullptr);
  EXPECT_EQ(s.IndexOfCriterionSection(b), 1);
  s.ActiveCriterionSection = 1;
  owner.Calls.clear();
  // The list owns the sets, so a is a borrowed pointer and must not be used after this call.
  // References elsewhere are dropped before the project is marked as modified.
  s.RemoveCriterionSection(a);
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"references", "modified"}));
  EXPECT_EQ(s.NumberOfCriterionSections(), 1);
  // The active set is held as an index, so it has to move down from 1 to 0 when a set before it
  // goes.
  EXPECT_EQ(s.ActiveCriterionSection, 0);  // still the same set
  EXPECT_EQ(s.CriterionSection(0), b);
  EXPECT_EQ(s.CriterionSection(1), nullptr);

  // Below version 114 a file holds one set.
  s.AddCriterionSection(std::make_unique<TTestSection>());
  TMavaProjectSettings r(&owner);
  Load(r, Save(s, 113), 113);
  EXPECT_EQ(r.NumberOfCriterionSections(), 1);
  Load(r, Save(s, 114), 114);
  EXPECT_EQ(r.NumberOfCriterionSections(), 2);
}

TEST(ProjectSettings, PreviewHeader) {
  TTestOwner owner;
  TMavaProjectSettings s(&owner);
  TMavaFileBufferPreviewData preview;
  s.FillPreviewHeader(preview, 384);
  EXPECT_FALSE(preview.HasHeader);  // no picture, no header

  owner.Preview = QImage(16, 9, QImage::Format_RGB32);
  owner.Preview.fill(Qt::white);
  Save(s, 384);  // saving renders the preview while RefreshPreview is set
  ASSERT_FALSE(s.PreviewImage.isNull());
  s.FillPreviewHeader(preview, 384);
  EXPECT_TRUE(preview.HasHeader);
  EXPECT_EQ(preview.FileVersion, 384);
  EXPECT_EQ(preview.TankCount, 12);
  EXPECT_EQ(preview.LoadCaseCount, 3);
  // Compared with a fresh call because the name depends on the machine running the test.
  EXPECT_EQ(preview.UserName, CurrentUserName());
  EXPECT_FALSE(preview.Image.isNull());

  // Snapshots clear RefreshPreview: the picture stays as it was.
  s.SetRefreshPreview(false);
  // The owner now offers a null image. If saving still rendered the preview, the stored picture
  // would be replaced by it and the check below would fail.
  owner.Preview = QImage();
  Save(s, 384);
  EXPECT_FALSE(s.PreviewImage.isNull());
}

// Files up to version 330 carry single optional criteria sets in the
// record: they join the list with kind 4 and 3, and one of versions 106 to
// 172 becomes the active set.
TEST(ProjectSettings, OldSingleCriterionSets) {
  TTestOwner owner;
  TMavaProjectSettings s(&owner);
  s.ReadoutPoints.SetValueArray({});  // an empty list: a short, known tail
  // Version 150 lies in both ranges: it still has the single set slots, and it is between 106 and
  // 172, where one of them becomes active.
  TBytes file = Save(s, 150);
  // The tail at version 150: integer 0, set (24); header, footer, set, set,
  // picture flag (25); envelope count (26); display mode, flag, empty list (27).
  const std::size_t tail = file.size() - 29;
  // Builds a set as it stands in a slot: the presence flag, the keyword, then the kind and name
  // that TTestSection reads.
  auto present = [](int Kind, const char* Name) {
    TMavaFileBuffer b;
    b.AddBoolean(true);
    b.AddString("CRITERIONSECTION");
    b.AddInteger(Kind);
    b.AddString(Name);
    return TBytes(b.GetBytes(), b.GetBytes() + b.Size());
  };
  auto splice = [&](std::size_t At, const TBytes& With) {
    // Confirms that the computed offset hits the flag byte of an absent set. A failure leaves this
    // lambda only, not the whole test.
    ASSERT_EQ(file[At], 0);  // an absent set was written there
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(At));
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(At), With.begin(), With.end());
  };
  // Filled from the back, so that inserting a set does not shift the offsets still to be used. The
  // slots follow from the tail: integer 0 to 3, set at 4, header 5 to 8, footer 9 to 12, sets at
  // 13 and 14.
  splice(tail + 14, present(7, "active"));
  splice(tail + 13, present(0, "third slot"));
  splice(tail + 4, present(0, "fourth slot"));

  TMavaProjectSettings r(&owner);
  Load(r, file, 150);
  ASSERT_EQ(r.NumberOfCriterionSections(), 3);
  // The two sets stored with kind 0 get their kind from the slot, 4 for the one at offset 4 and 3
  // for the one at 13. The active set keeps its own kind 7 and is appended last, at index 2.
  EXPECT_EQ(r.CriterionSection(0)->Kind(), 4);
  EXPECT_EQ(r.CriterionSection(1)->Kind(), 3);
  EXPECT_EQ(r.CriterionSection(2)->Kind(), 7);
  EXPECT_EQ(r.ActiveCriterionSection, 2);
  EXPECT_EQ(static_cast<TTestSection*>(r.CriterionSection(1))->Name, "third slot");
}

// Before version 173 the cross curves' drafts and mode byte are kept in the
// project settings: as a value list from 34, as one value below.
TEST(ProjectSettings, OldCrossCurveDrafts) {
  TMavaProjectSettings s;
  s.CrosscurvesInput.Drafts.InitRange(2, 4, 1);
  s.CrosscurvesInput.CrossMode1 = 3;
  struct Case {
    int Version;
    TFloatArray Drafts;
    bool UseRange;
  };
  // The range 2 to 4 in steps of 1 shrinks to its first value at 30 and becomes a plain list at
  // 100; from 160 on the range flag survives too. The drafts are whole numbers, so they compare
  // exactly even after single precision.
  for (const Case& c : {Case{30, {2}, false}, Case{100, {2, 3, 4}, false}, Case{160, {2, 3, 4}, true},
                        Case{173, {2, 3, 4}, true}}) {
    SCOPED_TRACE(c.Version);
    TMavaProjectSettings r;
    Load(r, Save(s, c.Version), c.Version);
    EXPECT_EQ(r.CrosscurvesInput.Drafts.GetValues(), c.Drafts);
    EXPECT_EQ(r.CrosscurvesInput.Drafts.UseRange, c.UseRange);
    EXPECT_EQ(r.CrosscurvesInput.CrossMode1, 3);
  }
}

// Up to version 29 the water density is stored in the project's units.
TEST(ProjectSettings, OldDensityInProjectUnits) {
  struct TImperialOwner : TTestOwner {
    // A factor of 2 shows clearly whether the conversion took place, and it is exact in binary, so
    // the density returns as precisely 1.0.
    double DensityToProject(double Density) const override { return Density * 2.0; }
  } owner;
  TMavaProjectSettings s(&owner);
  s.SetWaterDensity(1.0);
  for (int v : {29, 30}) {
    SCOPED_TRACE(v);
    const TBytes file = Save(s, v);
    // Behind the names, length, beam, draft and the flag (no perpendiculars).
    float stored = 0;
    // Both names are empty and take 4 bytes each for their length, then come three floats and one
    // flag byte: offset 21. That is not aligned for a float, so the bytes are copied out.
    std::memcpy(&stored, file.data() + 4 + 4 + 3 * 4 + 1, 4);
    EXPECT_FLOAT_EQ(stored, v == 29 ? 2.0f : 1.0f);
    // Needs the same owner as the save, since a version 29 file holds 2.0 and is converted back
    // with the owner's units.
    TMavaProjectSettings r(&owner);
    Load(r, file, v);
    EXPECT_DOUBLE_EQ(r.WaterDensity(), 1.0);
  }
}
