/*
 * Holds the project-wide settings of a model, reads and writes them as one versioned record of the
 * model file, and derives the length, midship, origin and selected draught marks from them.
 * LoadBinary and SaveBinary walk the same fields in the same order, and the buffer's version
 * decides at each step which of them exist, so a change to one needs its mirror in the other.
 * Loading starts from Clear, which is why a field that an old file lacks ends with its default.
 * The setters store a changed value first and then tell the owner, which marks the model modified
 * and drops dependent results. The owner may be null: notifications are then skipped, but
 * envelopes and criterion sections cannot be created.
 */
#include "model/MavaProjectSettings.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaFileTools.h"
#include "platform/Translate.h"

namespace {

// A 32-bit integer of the file kept as a byte in memory.
std::uint8_t LoadIntegerAsByte(TMavaFileBuffer& Buffer) {
  // Only the low eight bits survive: a stored 258 becomes 2 and -1 becomes 255.
  std::int32_t value = 0;
  Buffer.LoadInteger(value);
  return static_cast<std::uint8_t>(value & 0xFF);
}

// Kinds of the criterion sections that old files carried as single sets.
constexpr int SectionKindFromOldSlot24 = 4;
constexpr int SectionKindFromOldSlot25 = 3;
// Kinds of the envelopes made from the single values of old files.
constexpr int LegacyEnvelopeKindA = 4;
constexpr int LegacyEnvelopeKindB = 5;

}  // namespace

TMavaProjectSettings::TMavaProjectSettings(IMavaProjectSettingsOwner* Owner) : FOwner(Owner) {
  // The lambda keeps the address of this object, so a change in the project list reaches the owner
  // only while these settings stay where they were constructed.
  Projects.OnModified = [this] { Modified(); };
  Clear();
}

TMavaProjectSettings::~TMavaProjectSettings() = default;

void TMavaProjectSettings::Modified() {
  if (FOwner) FOwner->MarkModified();
}

void TMavaProjectSettings::InvalidateLoading() {
  if (FOwner) FOwner->InvalidateLoadCases();
}

// Fields are assigned directly and not through the setters, so these assignments neither mark the
// model modified nor invalidate its results. A new field needs its default here, because both the
// constructor and LoadBinary depend on this method for a known starting state.
void TMavaProjectSettings::Clear() {
  MainParticularsSet = false;
  FDisableSurfaceCheck = false;
  FSnapToLine = true;
  Projects.Clear();
  PreviewImage = QImage();
  BasePlaneHeight = 0.0;
  AftPerpendicular = 0.0;
  // With the aft perpendicular at 0 this gives a default length of 1, the same as the default beam
  // and draft.
  ForwardPerpendicular = 1.0;
  CenterPlaneY = 0.0;
  CustomOrigin = 0.0;
  LongitudinalReference = TMavaProjectRefPoint::RpAftPP;
  TransverseReference = TMavaProjectTrvRefPoint::TrPS;
  TrimConvention = 0;
  FAppendageCoefficient = 1.0;
  FMeanShellThickness = 0.0;
  FBeam = 1.0;
  FDraft = 1.0;
  FWaterDensity = 1.025;
  FUserMidshipLocation = 0.0;
  Reserved168 = 0.0;
  Notes.clear();
  // While this is true the midship is the middle of the perpendiculars, here (0 + 1) / 2 = 0.5,
  // and the user's location is ignored.
  FDefaultMidship = true;
  ShellThicknessMode = 0;
  ReportHeader.clear();
  ReportFooter.clear();
  ReportPicture.Clear();
  RotateLargeImages = false;
  DrawingOptions.Init();
  VoyageData.Clear();
  FDraughtMarks.clear();
  FSensors.clear();
  FProjectName.clear();
  FDesigner.clear();
  FComment.clear();
  FCreatedBy.clear();
  FShadeUnderwater = true;
  FRefreshPreview = true;
  ReservedFlag25 = false;
  FUnderwaterColor = 0;
  UnitSystem = 0;
  SimplifyIntersections = false;
  FCoefficientsBasis = 0;
  HydrostaticsInput.Init();
  FTrimBalancing = 0;
  Wave.Clear();
  CalculationFlag = 0;
  CrosscurvesInput.Init();
  TankNamingMode = 2;
  SoundingTableInput.Init();
  ReservedRecordA.Init();
  ReservedRecordB.Init();
  TwoRangeInput.Init();
  FCriterionSections.clear();
  // An index into the criterion sections, with -1 for none. It has to be reset together with the
  // list, or it would point into a list that is now empty.
  ActiveCriterionSection = -1;
  GZScale = TMavaGZScale{};
  ResultInterval = 1.0;
  LegacyEnvelopeA = 0.0;
  LegacyEnvelopeB = 0.0;
  MomentOfInertia = 0.0;
  ElasticModulus = 205000.0;
  EnvelopeDisplay = 0;
  FEnvelopes.clear();
  UseReadoutPoints = false;
  ReadoutPoints.Clear();
  ReadoutPoints.Init();
  // Set after Init, so that it ends at 0 whatever Init puts there.
  ReadoutPoints.Options = 0;
  AdjustBoundaries = true;
  CraneMomentsToBase = true;
  HideWindSilhouette = false;
  LimitGraphsToHull = true;
  TorsionMoment = false;
  RadiusOfGyration = false;
  MaxVCGInput.Init();
  ReservedRecordC.Init();
  Reserved287A = 0.0;
  Reserved287B = 0.0;
  MaxGrainHeelingInput.Init();

  // The user's preferences replace some of the defaults above, but a model being destroyed is not
  // asked for them. As loading starts with Clear, a file below version 229, which stores no
  // transverse reference, ends with the one the user prefers.
  if (FOwner && !FOwner->IsDestroying() && FOwner->HasPreferences()) {
    FUnderwaterColor = FOwner->UnderwaterColor();
    LongitudinalReference = FOwner->DefaultRefPoint();
    TransverseReference = FOwner->DefaultTransverseReference();
    DrawingOptions.InitStyles(FOwner->LinesplanColors());
  } else {
    DrawingOptions.InitStyles(TMavaLinesplanColors{});
  }
}

// The factory captures the owner and not these settings, so it stays usable as long as the owner
// lives. Without an owner it is empty.
TMavaCriterionSectionFactory TMavaProjectSettings::SectionFactory() const {
  if (!FOwner) return nullptr;
  return [owner = FOwner] { return owner->CreateCriterionSection(); };
}

// ---------------------------------------------------------------------------
// The model-file record
// ---------------------------------------------------------------------------

void TMavaProjectSettings::LoadBinary(TMavaFileBuffer& Buffer) {
  // Needed before the version test, so that loading into used settings leaves nothing of the
  // earlier project behind, even when the record is too old to hold anything.
  Clear();
  const int v = Buffer.Version;
  // Each return on a version ends the record where files of that age end it, and SaveBinary
  // returns at the same numbers. A limit moved in one method only would shift everything read
  // after it.
  if (v < 2) return;

  // 1-2
  Buffer.LoadString(FProjectName);
  Buffer.LoadString(FDesigner);
  // The length is read from every file but used only below version 135, where the perpendiculars
  // are not stored. A length of 80 then gives an aft perpendicular of 0 and a forward one of 80.
  double length = 0.0;
  Buffer.LoadFloat(length);
  Buffer.LoadFloat(FBeam);
  Buffer.LoadFloat(FDraft);
  // 3
  if (v >= 199) Buffer.LoadString(Notes);
  // 4
  if (v >= 135) {
    Buffer.LoadFloat(BasePlaneHeight);
    Buffer.LoadFloat(AftPerpendicular);
    Buffer.LoadFloat(ForwardPerpendicular);
    if (v >= 352) Buffer.LoadFloat(CustomOrigin);
    std::uint8_t reference = 0;
    Buffer.LoadByte(reference);
    LongitudinalReference = static_cast<TMavaProjectRefPoint>(reference);
    if (v >= 168) Buffer.LoadFloat(Reserved168);
    if (v >= 186) Projects.LoadBinary(Buffer, v);
    if (v >= 189) Buffer.LoadFloat(CenterPlaneY);
    if (v >= 229) {
      Buffer.LoadByte(reference);
      TransverseReference = static_cast<TMavaProjectTrvRefPoint>(reference);
    }
    if (v >= 368) Buffer.LoadByte(TrimConvention);
  } else {
    AftPerpendicular = 0.0;
    ForwardPerpendicular = length;
  }
  // 5-7
  Buffer.LoadBoolean(MainParticularsSet);
  Buffer.LoadFloat(FWaterDensity);
  Buffer.LoadFloat(FAppendageCoefficient);
  Buffer.LoadBoolean(FShadeUnderwater);
  std::int32_t color = 0;
  Buffer.LoadInteger(color);
  FUnderwaterColor = static_cast<std::uint32_t>(color);
  UnitSystem = LoadIntegerAsByte(Buffer);
  if (v <= 29 && FOwner) {
    // Stored in the project's units: converted back in the unit system this
    // record holds (it follows the density), the one the writer used; the
    // system the model had before reading would turn an imperial density
    // into a new value at every save. A conversion of 0 leaves it.
    const double one = FOwner->DensityToProject(1.0);
    // With a factor of 62.5 a stored 64.0625 becomes 1.025. A factor that is zero, infinite or not
    // a number is replaced by 1, so the density stays as read.
    FWaterDensity /= (one == 0.0 || !std::isfinite(one)) ? 1.0 : one;
  }
  // 8-9
  if (v >= 6) {
    Buffer.LoadBoolean(FDefaultMidship);
    Buffer.LoadFloat(FUserMidshipLocation);
  }
  if (v >= 7) Buffer.LoadBoolean(FDisableSurfaceCheck);
  Buffer.LoadString(FComment);
  Buffer.LoadString(FCreatedBy);
  // 10
  if (v >= 207) VoyageData.LoadBinary(Buffer, v);
  FRefreshPreview = true;
  // 11
  if (v < 16 || Buffer.ReadError) return;
  FCoefficientsBasis = LoadIntegerAsByte(Buffer);
  // SaveBinary writes false here, so a picture is read only from files that carry one inside the
  // record.
  bool pictureFollows = false;
  Buffer.LoadBoolean(pictureFollows);
  PreviewImage = QImage();
  if (pictureFollows) Buffer.LoadPicture(PreviewImage);
  FRefreshPreview = true;
  // 12
  if (v >= 18) Buffer.LoadBoolean(SimplifyIntersections);
  // 13
  if (v < 20 || Buffer.ReadError) return;
  // These records have no length to skip by, so each must be read in exactly this order, including
  // the reserved ones whose values are only carried along to the next save.
  HydrostaticsInput.LoadBinary(Buffer, v);
  if (v >= 88) Wave.LoadBinary(Buffer);
  CrosscurvesInput.LoadBinary(Buffer, v);
  if (v >= 141) ReservedRecordA.LoadBinary(Buffer, v);
  if (v >= 333) ReservedRecordB.LoadBinary(Buffer, v);
  if (v >= 145) ReservedRecordC.LoadBinary(Buffer, v);
  // 14
  if (v < 22 || Buffer.ReadError) return;
  if (v >= 56) {
    std::int32_t n = 0;
    Buffer.LoadInteger(n);
    // A mark holds at least its name's length, four floats and two Booleans.
    if (Buffer.CheckCount(n, 4 + 2 + 4 * (Buffer.SinglePrecision ? 4 : 8))) {
      // The smallest mark takes 4 + 2 + 4 * 4 = 22 bytes in single precision and 4 + 2 + 4 * 8 =
      // 38 in double. The count has passed CheckCount with that size before memory is reserved for
      // it, so a damaged number does not reach reserve.
      FDraughtMarks.reserve(static_cast<std::size_t>(n));
      for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) AddDraughtMark()->LoadBinary(Buffer, v);
    }
    if (v >= 172) {
      Buffer.LoadInteger(n);
      // A sensor holds at least its kind, its name's length, a point and a flag.
      if (Buffer.CheckCount(n, 1 + 4 + 3 * 8 + 1)) {
        // The smallest sensor is 1 + 4 + 24 + 1 = 30 bytes. Unlike the marks, its coordinates are
        // counted as doubles in either precision.
        FSensors.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) AddSensor()->LoadBinary(Buffer, v);
      }
    }
  } else {
    LoadLegacyDraughtMarks(Buffer);
  }
  // 15
  if (v < 25 || Buffer.ReadError) return;
  if (v < 173) {
    // This value is no longer used, but its place must still be read to keep the following fields
    // aligned. SaveBinary fills it with false for the same versions.
    bool ignored = false;
    Buffer.LoadBoolean(ignored);
  }
  Buffer.LoadBoolean(ReservedFlag25);
  FTrimBalancing = LoadIntegerAsByte(Buffer);
  // 16: the cross curves' drafts and mode, stored here before the cross-curves
  // record held them. Where both hold the drafts (151 to 172) the record's
  // form is kept when it gives the same values, so that a file read and
  // written again keeps its bytes; otherwise the later value wins.
  if (v < 173) {
    // The old slot is read into a copy, because the drafts already loaded with the cross-curves
    // record are still needed for the comparison below.
    TMavaInputRange drafts = CrosscurvesInput.Drafts;
    if (v >= 34) {
      drafts.LoadOld(Buffer);
    } else {
      double first = 0.0;
      Buffer.LoadFloat(first);
      drafts.SetValueArray({first});
    }
    // A version 160 file whose two places give equal values keeps the record's form. A version 140
    // file fails the first test and takes the drafts from this slot in any case.
    if (!(v >= 151 && drafts.GetValues() == CrosscurvesInput.Drafts.GetValues())) CrosscurvesInput.Drafts = drafts;
    std::uint8_t mode = LoadIntegerAsByte(Buffer);
    // An old mode of 0 is taken as 1, and other values are used as they are.
    CrosscurvesInput.CrossMode1 = mode == 0 ? 1 : mode;
  }
  // 17
  Buffer.LoadFloat(FMeanShellThickness);
  if (v >= 118) Buffer.LoadByte(ShellThicknessMode);
  // 18
  if (v >= 138) {
    Buffer.LoadFloat(ElasticModulus);
    Buffer.LoadFloat(MomentOfInertia);
  }
  if (v >= 163) Buffer.LoadBoolean(AdjustBoundaries);
  if (v >= 205) Buffer.LoadBoolean(CraneMomentsToBase);
  if (v >= 327) Buffer.LoadBoolean(HideWindSilhouette);
  if (v >= 331) Buffer.LoadBoolean(LimitGraphsToHull);
  if (v >= 361) Buffer.LoadBoolean(TorsionMoment);
  if (v >= 383) Buffer.LoadBoolean(RadiusOfGyration);
  // 19
  Buffer.LoadFloat(ResultInterval);
  if (v >= 32) {
    // Kept as plain values for now. ReadEnvelopes turns them into envelopes later, and only if the
    // file brings no envelope list of its own.
    Buffer.LoadFloat(LegacyEnvelopeA);
    Buffer.LoadFloat(LegacyEnvelopeB);
  }
  // 20
  if (v < 27 || Buffer.ReadError) return;
  TwoRangeInput.LoadBinary(Buffer, v);
  if (v < 29) return;
  MaxVCGInput.LoadBinary(Buffer, v);
  if (v >= 195) {
    if (v >= 287) {
      Buffer.LoadFloat(Reserved287A);
      Buffer.LoadFloat(Reserved287B);
    }
    MaxGrainHeelingInput.LoadBinary(Buffer, v);
  }
  // 21
  FCriterionSections.clear();
  LoadCriterionSectionList(FCriterionSections, Buffer, SectionFactory());
  // 22
  if (v < 30 || Buffer.ReadError) return;
  std::uint8_t naming = 0;
  Buffer.LoadByte(naming);
  // Values 0 to 5 are accepted. Anything from 6 to 255 falls back to 2, the default that Clear
  // sets.
  TankNamingMode = naming < 6 ? naming : 2;
  // 23
  if (v < 45) return;
  if (v >= 121) SoundingTableInput.LoadBinary(Buffer, v);
  Buffer.LoadBoolean(GZScale.UserDefined);
  Buffer.LoadFloat(GZScale.MinHeel);
  Buffer.LoadFloat(GZScale.MinGZ);
  Buffer.LoadFloat(GZScale.MaxHeel);
  Buffer.LoadFloat(GZScale.MaxGZ);
  // 24
  if (v < 56 || Buffer.ReadError) return;
  std::int32_t ignored = 0;
  // Read only to step over it; SaveBinary writes 0 in this place.
  Buffer.LoadInteger(ignored);
  // One holder serves all three old slots, since passing it on by move leaves it empty for the
  // next one.
  std::unique_ptr<IMavaCriterionSection> section;
  if (v <= 330) {
    LoadCriterionSection(section, Buffer, SectionFactory());
    AddLegacySection(std::move(section), SectionKindFromOldSlot24, false);
  }
  // 25
  if (v < 58 || Buffer.ReadError) return;
  if (v >= 75) {
    Buffer.LoadString(ReportHeader);
    Buffer.LoadString(ReportFooter);
  }
  if (v >= 78 && v <= 330) {
    LoadCriterionSection(section, Buffer, SectionFactory());
    AddLegacySection(std::move(section), SectionKindFromOldSlot25, false);
  }
  if (v >= 106 && v <= 172) {
    LoadCriterionSection(section, Buffer, SectionFactory());
    if (section) {
      // The kind is taken out before the call. Asking for it within the argument list could come
      // after the move, as the order of evaluating arguments is not fixed, and would then go
      // through an empty pointer.
      const int kind = section->Kind();
      AddLegacySection(std::move(section), kind, true);
    }
  }
  if (v >= 81) {
    bool hasPicture = false;
    Buffer.LoadBoolean(hasPicture);
    if (hasPicture) Buffer.LoadPicture(ReportPicture);
  }
  // 26
  ReadEnvelopes(Buffer);
  // 27
  if (v >= 111) {
    // Versions 111 to 131 hold the readout points but not this value, which then keeps the 0 from
    // Clear.
    if (v >= 132) EnvelopeDisplay = LoadIntegerAsByte(Buffer);
    Buffer.LoadBoolean(UseReadoutPoints);
    ReadoutPoints.LoadListLayout(Buffer, v);
  }
  // 28
  if (v > 221) Buffer.LoadBoolean(RotateLargeImages);
  if (v >= 222) DrawingOptions.LoadBinary(Buffer, v);
  if (v >= 240) Buffer.LoadBoolean(FSnapToLine);
}

// Moves a section from an old single slot into the common list under the given kind; an empty slot
// adds nothing. When it becomes active, the index is that of the last entry, so a third section
// gets index 2.
void TMavaProjectSettings::AddLegacySection(std::unique_ptr<IMavaCriterionSection> Section, int Kind,
                                            bool MakeActive) {
  if (!Section) return;
  Section->SetKind(Kind);
  FCriterionSections.push_back(std::move(Section));
  if (MakeActive) ActiveCriterionSection = NumberOfCriterionSections() - 1;
}

// Reads the envelope list, and if it turns out empty builds envelopes from the two single values
// of old files. The main particulars must be loaded before this, because the conversion uses the
// length between perpendiculars.
void TMavaProjectSettings::ReadEnvelopes(TMavaFileBuffer& Buffer) {
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // An envelope holds at least its kind and its point count.
  if (Buffer.CheckCount(n, 8)) {
    for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) {
      // Only the owner can create envelopes, so without one a list with entries fails the read,
      // while an empty list passes.
      std::unique_ptr<IMavaEnvelope> envelope = FOwner ? FOwner->CreateEnvelope() : nullptr;
      if (!envelope) {  // its record cannot be skipped
        Buffer.FailRead();
        return;
      }
      envelope->LoadBinary(Buffer);
      FEnvelopes.push_back(std::move(envelope));
    }
  }
  // The loop appends directly and the list is sorted once here, where AddEnvelope would sort after
  // every entry.
  SortEnvelopes();
  // The old values are a fallback. Using them next to a stored list would add envelopes the file
  // already holds, and after a read error they may not be valid.
  if (!FEnvelopes.empty() || Buffer.ReadError || !FOwner) return;
  // Values of 0.0001 or less in size count as not set. With 0.5 in the first and 0 in the second,
  // one envelope of kind 4 is made.
  const double lpp = LengthBetweenPerpendiculars();
  for (auto [value, kind] : {std::pair{LegacyEnvelopeA, LegacyEnvelopeKindA}, {LegacyEnvelopeB, LegacyEnvelopeKindB}})
    if (std::fabs(value) > 0.0001)
      if (auto envelope = FOwner->CreateEnvelope()) {
        // Filled before it is handed over, because AddEnvelope sorts by kind at once.
        envelope->SetFromValue(value, kind, lpp);
        AddEnvelope(std::move(envelope));
      }
}

// Old files hold exactly three marks without a count, each with a flag byte, three filler bytes
// and two 4-byte floats, 12 bytes in all. The names are not stored and come from the table, so the
// order aft, midship, forward matters.
void TMavaProjectSettings::LoadLegacyDraughtMarks(TMavaFileBuffer& Buffer) {
  static const char* const names[3] = {"Aft mark", "Mid mark", "Forward mark"};
  for (const char* name : names) {
    std::uint8_t use = 0, filler[3] = {};
    float x = 0.0f, thickness = 0.0f;
    Buffer.LoadByte(use);
    Buffer.LoadData(filler, 3);
    Buffer.LoadSingle(x);
    Buffer.LoadSingle(thickness);
    TMavaDraughtMark* mark = AddDraughtMark();
    mark->Name = Translate(name);
    mark->Use = use != 0;
    mark->X = x;
    mark->KeelPlateThickness = thickness;
    // The old record has no levels, so they are derived from the draft read earlier: a draft of 5
    // gives a range of 0.5 to 5.5.
    mark->MinLevel = 0.1 * FDraft;
    mark->MaxLevel = 1.1 * FDraft;
  }
}

// Writes exactly three records, as the old layout has no count. Missing marks become zero bytes,
// which read back as marks not in use at position 0, and marks after the third are not written.
void TMavaProjectSettings::SaveLegacyDraughtMarks(TMavaFileBuffer& Buffer) const {
  for (std::size_t i = 0; i < 3; ++i) {
    if (i < FDraughtMarks.size()) {
      FDraughtMarks[i]->SaveLegacy(Buffer);
    } else {
      const std::uint8_t zeros[TMavaDraughtMark::LegacyRecordSize] = {};
      Buffer.AddData(zeros, sizeof zeros);
    }
  }
}

// Writes the record in the layout of the buffer's version, which may be older than the newest one;
// what that version cannot hold is reduced or left out. It is not const because it may also renew
// the preview image.
void TMavaProjectSettings::SaveBinary(TMavaFileBuffer& Buffer) {
  const int v = Buffer.Version;
  if (v < 2) return;

  Buffer.AddString(FProjectName);
  Buffer.AddString(FDesigner);
  // Readers from version 135 on take the perpendiculars instead, but the length keeps its place in
  // the record. With perpendiculars at 2 and 82 it is 80, and an older file comes back as 0 and
  // 80.
  Buffer.AddFloat(LengthBetweenPerpendiculars());
  Buffer.AddFloat(FBeam);
  Buffer.AddFloat(FDraft);
  if (v >= 199) Buffer.AddString(Notes);
  if (v >= 135) {
    Buffer.AddFloat(BasePlaneHeight);
    Buffer.AddFloat(AftPerpendicular);
    Buffer.AddFloat(ForwardPerpendicular);
    if (v >= 352) Buffer.AddFloat(CustomOrigin);
    // A local copy, so that saving in an older version does not change the model. The custom
    // reference needs the custom origin, which is stored only from version 352, so version 351
    // gets the aft perpendicular instead.
    TMavaProjectRefPoint reference = LongitudinalReference;
    if (v < 352 && reference == TMavaProjectRefPoint::RpCustom) reference = TMavaProjectRefPoint::RpAftPP;
    Buffer.AddByte(static_cast<std::uint8_t>(reference));
    if (v >= 168) Buffer.AddFloat(Reserved168);
    if (v >= 186) Projects.SaveBinary(Buffer, v);
    if (v >= 189) Buffer.AddFloat(CenterPlaneY);
    if (v >= 229) Buffer.AddByte(static_cast<std::uint8_t>(TransverseReference));
    if (v >= 368) Buffer.AddByte(TrimConvention);
  }
  Buffer.AddBoolean(MainParticularsSet);
  // Up to version 29 the density is stored in project units, and LoadBinary divides by the same
  // conversion. The two version limits must stay equal.
  Buffer.AddFloat(v <= 29 && FOwner ? FOwner->DensityToProject(FWaterDensity) : FWaterDensity);
  Buffer.AddFloat(FAppendageCoefficient);
  Buffer.AddBoolean(FShadeUnderwater);
  Buffer.AddInteger(static_cast<std::int32_t>(FUnderwaterColor));
  Buffer.AddInteger(UnitSystem);
  if (v >= 6) {
    Buffer.AddBoolean(FDefaultMidship);
    Buffer.AddFloat(FUserMidshipLocation);
  }
  if (v >= 7) Buffer.AddBoolean(FDisableSurfaceCheck);
  Buffer.AddString(FComment);
  Buffer.AddString(FCreatedBy);
  if (v >= 207) VoyageData.SaveBinary(Buffer, v);
  if (v < 16) return;
  Buffer.AddInteger(FCoefficientsBasis);
  Buffer.AddBoolean(false);  // the preview is written in front of the file, not here
  // Without a picture service (scripts, headless runs) nothing renders: the
  // preview the model has, read from its file, is kept rather than lost.
  if (FRefreshPreview && FOwner)
    if (QImage Fresh = FOwner->CreatePreviewImage(); !Fresh.isNull()) PreviewImage = std::move(Fresh);
  if (v >= 18) Buffer.AddBoolean(SimplifyIntersections);
  if (v < 20) return;
  HydrostaticsInput.SaveBinary(Buffer, v);
  if (v >= 88) Wave.SaveBinary(Buffer);
  CrosscurvesInput.SaveBinary(Buffer, v);
  if (v >= 141) ReservedRecordA.SaveBinary(Buffer, v);
  if (v >= 333) ReservedRecordB.SaveBinary(Buffer, v);
  if (v >= 145) ReservedRecordC.SaveBinary(Buffer, v);
  if (v < 22) return;
  if (v >= 56) {
    // The count has to equal the number of records that follow, since the reader relies on it
    // alone to find the end of the list.
    Buffer.AddInteger(NumberOfDraughtMarks());
    for (const auto& m : FDraughtMarks) m->SaveBinary(Buffer, v);
    if (v >= 172) {
      Buffer.AddInteger(NumberOfSensors());
      for (const auto& s : FSensors) s->SaveBinary(Buffer, v);
    }
  } else {
    SaveLegacyDraughtMarks(Buffer);
  }
  if (v < 25) return;
  if (v < 173) Buffer.AddBoolean(false);
  Buffer.AddBoolean(ReservedFlag25);
  Buffer.AddInteger(FTrimBalancing);
  // Versions 151 to 172 hold the drafts twice, here and in the cross-curves record. Both are
  // written from the same input, so the reader finds equal values and keeps the record's form.
  if (v < 173) {
    if (v >= 34) {
      CrosscurvesInput.Drafts.SaveOld(Buffer);
    } else {
      // Before version 34 there is room for one draft only: from 2, 4 and 6 just the 2 is written,
      // and an empty list is written as 0.
      const TFloatArray values = CrosscurvesInput.Drafts.GetValues();
      Buffer.AddFloat(values.empty() ? 0.0 : values.front());
    }
    Buffer.AddInteger(CrosscurvesInput.CrossMode1);
  }
  Buffer.AddFloat(FMeanShellThickness);
  if (v >= 118) Buffer.AddByte(ShellThicknessMode);
  if (v >= 138) {
    Buffer.AddFloat(ElasticModulus);
    Buffer.AddFloat(MomentOfInertia);
  }
  if (v >= 163) Buffer.AddBoolean(AdjustBoundaries);
  if (v >= 205) Buffer.AddBoolean(CraneMomentsToBase);
  if (v >= 327) Buffer.AddBoolean(HideWindSilhouette);
  if (v >= 331) Buffer.AddBoolean(LimitGraphsToHull);
  if (v >= 361) Buffer.AddBoolean(TorsionMoment);
  if (v >= 383) Buffer.AddBoolean(RadiusOfGyration);
  Buffer.AddFloat(ResultInterval);
  if (v >= 32) {
    Buffer.AddFloat(LegacyEnvelopeA);
    Buffer.AddFloat(LegacyEnvelopeB);
  }
  if (v < 27) return;
  TwoRangeInput.SaveBinary(Buffer, v);
  if (v < 29) return;
  MaxVCGInput.SaveBinary(Buffer, v);
  if (v >= 195) {
    if (v >= 287) {
      Buffer.AddFloat(Reserved287A);
      Buffer.AddFloat(Reserved287B);
    }
    MaxGrainHeelingInput.SaveBinary(Buffer, v);
  }
  SaveCriterionSectionList(FCriterionSections, Buffer);
  if (v < 30) return;
  // Up to version 126 only modes 0 and 1 are written, so a mode of 2 to 5 is stored as 1 and the
  // difference between them is lost in such a file.
  Buffer.AddByte(v <= 126 && TankNamingMode > 1 ? 1 : TankNamingMode);
  if (v < 45) return;
  if (v >= 121) SoundingTableInput.SaveBinary(Buffer, v);
  Buffer.AddBoolean(GZScale.UserDefined);
  Buffer.AddFloat(GZScale.MinHeel);
  Buffer.AddFloat(GZScale.MinGZ);
  Buffer.AddFloat(GZScale.MaxHeel);
  Buffer.AddFloat(GZScale.MaxGZ);
  if (v < 56) return;
  Buffer.AddInteger(0);
  // All sections were already written with the list above. The null entries here and below only
  // fill the old single slots, so that later fields stay in place and no section is stored twice.
  if (v <= 330) SaveCriterionSection(nullptr, Buffer);
  if (v < 58) return;
  if (v >= 75) {
    Buffer.AddString(ReportHeader);
    Buffer.AddString(ReportFooter);
  }
  if (v >= 78 && v <= 330) SaveCriterionSection(nullptr, Buffer);
  if (v >= 106 && v <= 172) SaveCriterionSection(nullptr, Buffer);
  if (v >= 81) {
    Buffer.AddBoolean(!ReportPicture.IsEmpty());
    if (!ReportPicture.IsEmpty()) Buffer.AddPicture(ReportPicture);
  }
  // The count covers only the envelopes this version supports, and the writing loop applies the
  // same test. With five envelopes of which two are unsupported, it is 3 and three records follow.
  std::int32_t supported = 0;
  for (const auto& e : FEnvelopes)
    if (e->SupportedByFileVersion(v)) ++supported;
  Buffer.AddInteger(supported);
  for (const auto& e : FEnvelopes)
    if (e->SupportedByFileVersion(v)) e->SaveBinary(Buffer);
  if (v >= 111) {
    if (v >= 132) Buffer.AddInteger(EnvelopeDisplay);
    Buffer.AddBoolean(UseReadoutPoints);
    ReadoutPoints.SaveListLayout(Buffer, v);
  }
  if (v > 221) Buffer.AddBoolean(RotateLargeImages);
  if (v >= 222) DrawingOptions.SaveBinary(Buffer, v);
  if (v >= 240) Buffer.AddBoolean(FSnapToLine);
}

// ---------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------

void TMavaProjectSettings::SetBeam(double Value) {
  // Written as a negated comparison so that a value that is not a number is refused too, because
  // every comparison with it is false. A beam of 10 changed to 10.000005 stays as it was, and
  // nothing is invalidated.
  if (!(std::fabs(Value - FBeam) >= 1e-5)) return;
  FBeam = Value;
  // Records that a main dimension was set explicitly. Length and draft do the same, while shell
  // thickness, appendage coefficient and density leave the flag alone.
  MainParticularsSet = true;
  Modified();
  InvalidateLoading();
}

void TMavaProjectSettings::SetLength(double Value) {
  // The aft perpendicular stays in place and the forward one moves: with the aft one at 2, a
  // length of 80 puts the forward one at 82.
  const double forward = AftPerpendicular + Value;
  if (!(std::fabs(forward - ForwardPerpendicular) >= 1e-5)) return;
  ForwardPerpendicular = forward;
  MainParticularsSet = true;
  Modified();
  InvalidateLoading();
}

void TMavaProjectSettings::SetDraft(double Value) {
  if (!(std::fabs(Value - FDraft) >= 1e-5)) return;
  FDraft = Value;
  MainParticularsSet = true;
  Modified();
  // A changed draft drops the flow lines and, unlike beam and length, does not invalidate the load
  // cases here.
  if (FOwner) FOwner->InvalidateFlowlines();
}

void TMavaProjectSettings::SetShellThickness(double Value) {
  if (!(std::fabs(Value - FMeanShellThickness) >= 1e-5)) return;
  FMeanShellThickness = Value;
  Modified();
  InvalidateLoading();
}

void TMavaProjectSettings::SetAppendageCoefficient(double Value) {
  if (!(std::fabs(Value - FAppendageCoefficient) >= 1e-5)) return;
  FAppendageCoefficient = Value;
  Modified();
  InvalidateLoading();
}

void TMavaProjectSettings::SetWaterDensity(double Value) {
  // The tolerance is ten times finer than for the dimensions: a step from 1.025 to 1.025005 counts
  // as a change here, where 1e-5 would ignore it.
  if (!(std::fabs(Value - FWaterDensity) >= 1e-6)) return;
  FWaterDensity = Value;
  Modified();
  InvalidateLoading();
  if (FOwner) FOwner->InvalidateProbabilisticDamage();
}

void TMavaProjectSettings::SetTrimBalancing(std::uint8_t Value) {
  if (Value == FTrimBalancing) return;
  FTrimBalancing = Value;
  Modified();
  InvalidateLoading();
  if (FOwner) FOwner->InvalidateProbabilisticDamage();
}

void TMavaProjectSettings::SetCoefficientsBasis(std::uint8_t Value) {
  if (Value == FCoefficientsBasis) return;
  FCoefficientsBasis = Value;
  Modified();
  // Resets the calculations as a whole, where the setters above invalidate only the load cases or
  // other single results.
  if (FOwner) FOwner->ResetCalculations();
}

namespace {
// Compares exactly, without a tolerance, and tells whether the field changed. The setters below
// use the answer to call Modified, so assigning the same value again does not mark the model as
// changed.
template <typename T>
bool Store(T& Field, const T& Value) {
  if (Field == Value) return false;
  Field = Value;
  return true;
}
}  // namespace

void TMavaProjectSettings::SetMidshipLocation(double Value) {
  if (Store(FUserMidshipLocation, Value)) Modified();
}
void TMavaProjectSettings::SetDefaultMidship(bool Value) {
  if (Store(FDefaultMidship, Value)) Modified();
}
void TMavaProjectSettings::SetDisableSurfaceCheck(bool Value) {
  if (Store(FDisableSurfaceCheck, Value)) Modified();
}
void TMavaProjectSettings::SetSnapToLine(bool Value) {
  if (Store(FSnapToLine, Value)) Modified();
}
void TMavaProjectSettings::SetShadeUnderwater(bool Value) {
  if (Store(FShadeUnderwater, Value)) Modified();
}
void TMavaProjectSettings::SetUnderwaterColor(std::uint32_t Value) {
  if (Store(FUnderwaterColor, Value)) Modified();
}
void TMavaProjectSettings::SetRefreshPreview(bool Value) {
  if (Store(FRefreshPreview, Value)) Modified();
}
void TMavaProjectSettings::SetProjectName(const std::string& Value) {
  if (Store(FProjectName, Value)) Modified();
}
void TMavaProjectSettings::SetDesigner(const std::string& Value) {
  if (Store(FDesigner, Value)) Modified();
}
void TMavaProjectSettings::SetComment(const std::string& Value) {
  if (Store(FComment, Value)) Modified();
}
void TMavaProjectSettings::SetCreatedBy(const std::string& Value) {
  if (Store(FCreatedBy, Value)) Modified();
}

// ---------------------------------------------------------------------------
// Derived values
// ---------------------------------------------------------------------------

double TMavaProjectSettings::LengthBetweenPerpendiculars() const {
  // The absolute value keeps the length positive when the forward perpendicular has the smaller
  // position: 82 and 2 also give 80.
  return std::fabs(ForwardPerpendicular - AftPerpendicular);
}

double TMavaProjectSettings::MidshipLocation() const {
  // The default follows the perpendiculars on each call, so 2 and 82 give 42 and no stored value
  // has to be updated when they move.
  return FDefaultMidship ? (AftPerpendicular + ForwardPerpendicular) / 2.0 : FUserMidshipLocation;
}

T3DCoordinate TMavaProjectSettings::Origin() const {
  // Stays 0 if the reference matches none of the cases, which can come from a byte read from a
  // file. The transverse reference plays no part here: the origin's Y is always 0.
  double x = 0.0;
  switch (LongitudinalReference) {
    case TMavaProjectRefPoint::RpAftPP:
      x = AftPerpendicular;
      break;
    case TMavaProjectRefPoint::RpForwardPP:
      x = ForwardPerpendicular;
      break;
    case TMavaProjectRefPoint::RpMidship:
      x = MidshipLocation();
      break;
    case TMavaProjectRefPoint::RpCustom:
      x = CustomOrigin;
      break;
  }
  return {x, 0.0, BasePlaneHeight};
}

std::string TMavaProjectSettings::DistanceReferenceText() const {
  switch (LongitudinalReference) {
    case TMavaProjectRefPoint::RpAftPP:
      return "Distance from AP";
    case TMavaProjectRefPoint::RpForwardPP:
      return "Distance from FP";
    case TMavaProjectRefPoint::RpMidship:
      return "Distance from midship";
    case TMavaProjectRefPoint::RpCustom:
      return "Distance";
  }
  return {};
}

namespace {
// The midship value of a quantity of the marks: the chosen midship mark's;
// else the mean of the aft and forward marks'; else, with exactly one mark
// flagged for use, its value when positive; else 0.
double MidshipMarkValue(const TMavaProjectSettings& S, double TMavaDraughtMark::*Field) {
  const auto marks = S.SelectDraughtMarks();
  if (marks.Midship) return marks.Midship->*Field;
  if (marks.Aft && marks.Forward) return (marks.Aft->*Field + marks.Forward->*Field) / 2.0;
  // With fewer than two marks in use SelectDraughtMarks returns nothing, so a single mark has to
  // be looked up here.
  const TMavaDraughtMark* only = nullptr;
  int used = 0;
  for (int i = 0; i < S.NumberOfDraughtMarks(); ++i)
    if (S.DraughtMark(i)->Use) {
      ++used;
      only = S.DraughtMark(i);
    }
  // The count is tested first, which ensures that the pointer is set. Several marks that gave no
  // usable selection end at 0.
  if (used == 1 && only->*Field > 0.0) return only->*Field;
  return 0.0;
}
}  // namespace

double TMavaProjectSettings::MidshipKeelHeight() const { return MidshipMarkValue(*this, &TMavaDraughtMark::KeelHeight); }

double TMavaProjectSettings::MidshipKeelPlateThickness() const {
  return MidshipMarkValue(*this, &TMavaDraughtMark::KeelPlateThickness);
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

TMavaDraughtMark* TMavaProjectSettings::DraughtMark(int Index) const {
  // An index out of range gives null, so callers can test the result instead of the count. The
  // mark still belongs to the list.
  if (Index < 0 || Index >= NumberOfDraughtMarks()) return nullptr;
  return FDraughtMarks[static_cast<std::size_t>(Index)].get();
}

// The list owns the mark through a pointer of its own, so the returned address stays valid when
// the list grows or is sorted, until the mark is removed or the list is cleared. The owner is not
// told of the change.
TMavaDraughtMark* TMavaProjectSettings::AddDraughtMark() {
  FDraughtMarks.push_back(std::make_unique<TMavaDraughtMark>());
  return FDraughtMarks.back().get();
}

void TMavaProjectSettings::SortDraughtMarks() {
  // Sorts by position in ascending order, but marks at the same position may change places:
  // positions 5a, 5b, 1 end as 1, 5b, 5a.
  for (std::size_t i = 0; i + 1 < FDraughtMarks.size(); ++i)
    for (std::size_t j = i + 1; j < FDraughtMarks.size(); ++j)
      if (FDraughtMarks[j]->X < FDraughtMarks[i]->X) std::swap(FDraughtMarks[i], FDraughtMarks[j]);
}

// Picks the aft, midship and forward marks among those in use. Two or three are assigned by their
// order in the list, not by position, so the list should have been sorted with SortDraughtMarks;
// from four on the nearest to each reference position is taken.
TMavaProjectSettings::TSelectedMarks TMavaProjectSettings::SelectDraughtMarks() const {
  std::vector<TMavaDraughtMark*> used;
  for (const auto& m : FDraughtMarks)
    if (m->Use) used.push_back(m.get());
  TSelectedMarks result;
  const std::size_t n = used.size();
  if (n < 2) return result;
  if (n == 2) {
    result.Aft = used[0];
    result.Forward = used[1];
    return result;
  }
  if (n == 3) {
    result.Aft = used[0];
    result.Midship = used[1];
    result.Forward = used[2];
    return result;
  }
  // The mark nearest to a position, starting from a given entry and
  // replaced only by a strictly nearer one.
  auto nearest = [&used](double Position, std::size_t Start) {
    TMavaDraughtMark* best = used[Start];
    for (TMavaDraughtMark* m : used)
      if (std::fabs(m->X - Position) < std::fabs(best->X - Position)) best = m;
    return best;
  };
  // The starting entry decides ties. With perpendiculars at 0 and 100 and marks at 0, 30, 50 and
  // 100, the choice is 0, 50 and 100.
  result.Aft = nearest(AftPerpendicular, 0);
  result.Midship = nearest(MidshipLocation(), n / 2);
  result.Forward = nearest(ForwardPerpendicular, n - 1);
  // This test must come before the next one. If one mark is nearest to all three positions, the
  // midship is dropped first and then the other two; in the reverse order the midship would be
  // compared with null and remain.
  if (result.Midship == result.Aft || result.Midship == result.Forward) result.Midship = nullptr;
  if (result.Aft == result.Forward) result.Aft = result.Forward = nullptr;
  return result;
}

TMavaSensorObject* TMavaProjectSettings::Sensor(int Index) const {
  if (Index < 0 || Index >= NumberOfSensors()) return nullptr;
  return FSensors[static_cast<std::size_t>(Index)].get();
}

TMavaSensorObject* TMavaProjectSettings::AddSensor() {
  FSensors.push_back(std::make_unique<TMavaSensorObject>());
  return FSensors.back().get();
}

IMavaEnvelope* TMavaProjectSettings::Envelope(int Index) const {
  if (Index < 0 || Index >= NumberOfEnvelopes()) return nullptr;
  return FEnvelopes[static_cast<std::size_t>(Index)].get();
}

IMavaEnvelope* TMavaProjectSettings::AddEnvelope(std::unique_ptr<IMavaEnvelope> Envelope) {
  if (!Envelope) return nullptr;
  // Taken before the move empties the parameter. Sorting moves only the owning pointers, so this
  // address still leads to the same envelope afterwards.
  IMavaEnvelope* added = Envelope.get();
  FEnvelopes.push_back(std::move(Envelope));
  SortEnvelopes();
  return added;
}

void TMavaProjectSettings::SortEnvelopes() {
  // A stable sort, so envelopes of the same kind keep the order in which they were added.
  std::stable_sort(FEnvelopes.begin(), FEnvelopes.end(),
                   [](const auto& a, const auto& b) { return a->Kind() < b->Kind(); });
}

IMavaCriterionSection* TMavaProjectSettings::CriterionSection(int Index) const {
  if (Index < 0 || Index >= NumberOfCriterionSections()) return nullptr;
  return FCriterionSections[static_cast<std::size_t>(Index)].get();
}

int TMavaProjectSettings::IndexOfCriterionSection(const IMavaCriterionSection* Section) const {
  for (int i = 0; i < NumberOfCriterionSections(); ++i)
    if (FCriterionSections[static_cast<std::size_t>(i)].get() == Section) return i;
  return -1;
}

IMavaCriterionSection* TMavaProjectSettings::AddCriterionSection(std::unique_ptr<IMavaCriterionSection> Section) {
  if (!Section) return nullptr;
  // Looked up by address before anything is stored. If the set is already in the list, letting the
  // parameter destroy it would leave the list with a dead pointer. A new set goes to the end, so
  // the active index remains correct.
  const int index = IndexOfCriterionSection(Section.get());
  if (index >= 0) {
    Section.release();  // the list owns it already
    return CriterionSection(index);
  }
  FCriterionSections.push_back(std::move(Section));
  return FCriterionSections.back().get();
}

void TMavaProjectSettings::RemoveCriterionSection(IMavaCriterionSection* Section) {
  const int index = IndexOfCriterionSection(Section);
  if (index < 0) return;
  // References elsewhere are removed while the section still exists, because the erase below
  // destroys it. The caller's pointer is invalid after this call.
  if (FOwner) FOwner->RemoveCriterionSectionReferences(Section);
  FCriterionSections.erase(FCriterionSections.begin() + index);
  // The active section keeps pointing at the same set, or at none.
  if (ActiveCriterionSection == index)
    ActiveCriterionSection = -1;
  else if (ActiveCriterionSection > index)
    --ActiveCriterionSection;
  // Reached only when a section was really removed; an unknown one returns early and leaves the
  // model unmodified.
  Modified();
}

IMavaCriterionSection* TMavaProjectSettings::FindCriterionSection(int Kind) const {
  // The first match in list order wins, as several sections may have the same kind.
  for (const auto& s : FCriterionSections)
    if (s->Kind() == Kind) return s.get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Transformation and preview
// ---------------------------------------------------------------------------

void TMavaProjectSettings::Scale(const T3DCoordinate& F) {
  // Each value follows the axis it is measured along. Fields are changed directly, so the caller
  // has to mark the model modified and invalidate its results.
  FBeam *= F.Y;
  FDraft *= F.Z;
  // Both perpendiculars are scaled about 0: with a factor of 2, positions 2 and 82 become 4 and
  // 164 and the length grows from 80 to 160.
  AftPerpendicular *= F.X;
  ForwardPerpendicular *= F.X;
  CenterPlaneY *= F.Y;
  CrosscurvesInput.ScaleDrafts(F.Z);
  Wave.Scale(F);
  // The default midship follows from the perpendiculars scaled above, so only a location set by
  // the user needs the factor.
  if (!FDefaultMidship) FUserMidshipLocation *= F.X;
  for (auto& m : FDraughtMarks) m->Scale(F);
}

void TMavaProjectSettings::Move(const T3DCoordinate& D) {
  Wave.Move(D);
  // A location that is not in use is left alone, as in Scale.
  if (!FDefaultMidship) FUserMidshipLocation += D.X;
  for (auto& m : FDraughtMarks) m->Move(D);
}

void TMavaProjectSettings::FillPreviewHeader(TMavaFileBufferPreviewData& Preview, int FileVersion) const {
  // Cleared first, so that a model without a preview image hands back an empty header and not the
  // contents of an earlier use.
  Preview.Clear();
  if (PreviewImage.isNull()) return;
  Preview.SetImage(&PreviewImage);
  // Without an owner there is nothing to count, and these fields keep what Clear gave them.
  if (FOwner) {
    Preview.CriticalPointCount = FOwner->CriticalPointCount();
    Preview.TankCount = FOwner->TankCount();
    Preview.WindSilhouetteCount = FOwner->WindSilhouetteCount();
    Preview.LoadCaseCount = FOwner->LoadCaseCount();
    Preview.DamageCount = FOwner->DamageCount();
    Preview.AttainedIndex = static_cast<float>(FOwner->AttainedIndex());
  }
  Preview.FileVersion = static_cast<std::uint16_t>(FileVersion);
  // Identity data: the user name travels with the file (see the
  // architecture notes).
  Preview.UserName = CurrentUserName();
  // Set last, so the header is marked as present only on the path that has an image and has filled
  // the other fields.
  Preview.HasHeader = true;
}
