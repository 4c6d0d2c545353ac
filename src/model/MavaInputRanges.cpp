/*
 * Holds the input settings of several ship calculations and moves them to and from a binary layout
 * that depends on the file version. TMavaInputRange is the shared part: start, end and step or an
 * explicit list, with GetValues giving normalised numbers from either form. The records around it
 * use Assign for copies that normalise their ranges. Fields carry no tags in the file, so each
 * LoadBinary and its SaveBinary must keep the same order and version tests. Apart from
 * TMavaProjectOptionRecord, the records do not reset themselves on loading, so Init has to run
 * first if fields absent from an older file are to have defaults.
 */
#include "model/MavaInputRanges.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaFileBuffer.h"

namespace {

constexpr int CurrentRangeLayout = 240;  // from this version every range is stored in full
constexpr int MaxProducedValues = 1000;


// A range with its defaults in one call: mode, start, end, step or list,
// options and limits.
void RangeDefault(TMavaInputRange& R, double Start, double End, double Step, std::uint8_t Options, double Min,
                  double Max) {
  // InitRange also empties the value list but leaves options and limits alone, so they are set
  // separately here.
  R.InitRange(Start, End, Step);
  R.Options = Options;
  R.MinValue = Min;
  R.MaxValue = Max;
}

void ListDefault(TMavaInputRange& R, std::initializer_list<double> List, std::uint8_t Options, double Min,
                 double Max) {
  R.SetValues(List);
  R.Options = Options;
  R.MinValue = Min;
  R.MaxValue = Max;
}

// An integer list: the count, then the values; the count is checked against
// the bytes left.
void LoadIntegers(TMavaFileBuffer& Buffer, TMavaIntegerArray& Values) {
  Values.clear();
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // A count that CheckCount rejects returns before the resize, so it leaves the list empty and
  // never sets the size of an allocation.
  if (n == 0 || !Buffer.CheckCount(n, 4)) return;
  Values.resize(static_cast<std::size_t>(n));
  for (auto& v : Values) Buffer.LoadInteger(v);
}

void SaveIntegers(TMavaFileBuffer& Buffer, const TMavaIntegerArray& Values) {
  Buffer.AddInteger(static_cast<std::int32_t>(Values.size()));
  for (std::int32_t v : Values) Buffer.AddInteger(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// TMavaInputRange
// ---------------------------------------------------------------------------

void NormaliseValues(TFloatArray& Values, std::uint8_t Options) {
  // Without Sort the list is returned untouched, even with Unique or BeginsAtZero set: both steps
  // below look only at neighbours or at the front, which works only on ascending values.
  if (!(Options & InputRangeOption::Sort)) return;
  // A value that is not a number has no place in a sorted list (and would
  // break the sort's ordering); files can hold such values.
  std::erase_if(Values, [](double v) { return !std::isfinite(v); });
  std::sort(Values.begin(), Values.end());
  if (Options & InputRangeOption::Unique) {
    TFloatArray kept;
    kept.reserve(Values.size());
    // Each value is compared with the last one kept, not with its direct predecessor. From 0,
    // 0.000006 and 0.000012 the second is dropped, but the third stays because it is 0.000012 away
    // from 0.
    for (double v : Values)
      if (kept.empty() || !(std::fabs(v - kept.back()) < 1e-5)) kept.push_back(v);
    Values.swap(kept);
  }
  if (Options & InputRangeOption::BeginsAtZero) {
    std::size_t first = 0;
    while (first < Values.size() && Values[first] < -1e-6) ++first;
    // Negative values go and the list gets a leading zero: -2, -1, 0.5 becomes 0, 0.5. A front
    // value between -0.000001 and 0.00001 already counts as the zero, so no second one is put
    // before it. An empty list becomes a single 0.
    Values.erase(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(first));
    if (Values.empty())
      Values.push_back(0.0);
    else if (Values.front() > 1e-5)
      Values.insert(Values.begin(), 0.0);
  }
}

void TMavaInputRange::Init() {
  // Options and limits are deliberately outside this reset. The load methods start with Init and
  // the file does not hold those fields, so what the owning record set for them survives a load.
  UseRange = true;
  StartValue = 0.0;
  EndValue = 1.0;
  StepSize = 0.1;
  Values.clear();
}

void TMavaInputRange::InitRange(double Start, double End, double Step) {
  Init();
  UseRange = true;
  StartValue = Start;
  EndValue = End;
  StepSize = Step;
}

void TMavaInputRange::Clear() {
  Init();
  // Unlike Init, Clear replaces the options and limits too, so restrictions set earlier by a
  // record's defaults are gone after it.
  Options = 3;
  MinValue = 0.0;
  MaxValue = 0.0;
}

void TMavaInputRange::SetValueArray(const TFloatArray& List) {
  Init();
  UseRange = false;
  Values = List;
}

void TMavaInputRange::Assign(const TMavaInputRange& Source) {
  UseRange = Source.UseRange;
  StartValue = Source.StartValue;
  EndValue = Source.EndValue;
  StepSize = Source.StepSize;
  Options = Source.Options;
  MinValue = Source.MinValue;
  MaxValue = Source.MaxValue;
  Values = Source.Values;
  // Normalised with the options just copied from the source, not with those this range had before.
  // Start, end and step are taken over as they are.
  NormaliseValues(Values, Options);
}

TFloatArray TMavaInputRange::GetValues() const {
  TFloatArray result;
  if (UseRange) {
    int count = 0;
    MakeValueRange(StartValue, EndValue, StepSize, MaxProducedValues, count, result);
    // The list is sized to the count MakeValueRange reports, with a negative count taken as zero,
    // before the options are applied to it.
    result.resize(static_cast<std::size_t>(std::max(count, 0)));
  } else {
    result = Values;
  }
  // Works on the local copy in both modes, so reading the values never changes the stored list.
  NormaliseValues(result, Options);
  return result;
}

bool TMavaInputRange::Equal(const TMavaInputRange& Other) const {
  if (UseRange != Other.UseRange) return false;
  // The tests are written as a negated "within tolerance" so that NaN counts as a difference; a
  // plain "greater than" would let it pass as equal. Start, end and step are compared in list mode
  // as well, while options and limits matter only through the values they produce.
  if (!(std::fabs(StartValue - Other.StartValue) <= 1e-5) || !(std::fabs(EndValue - Other.EndValue) <= 1e-5) ||
      !(std::fabs(StepSize - Other.StepSize) <= 1e-5))
    return false;
  const TFloatArray a = GetValues(), b = Other.GetValues();
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(std::fabs(a[i] - b[i]) <= 1e-5)) return false;
  return true;
}

void TMavaInputRange::Scale(double Factor, bool WithLimits) {
  StartValue *= Factor;
  EndValue *= Factor;
  StepSize *= Factor;
  // The list is not normalised again here; GetValues and Assign do that. Scaling the step together
  // with start and end keeps the number of steps: 0 to 1 by 0.1 times 2 is 0 to 2 by 0.2.
  for (double& v : Values) v *= Factor;
  if (WithLimits) {
    MinValue *= Factor;
    MaxValue *= Factor;
  }
}

void TMavaInputRange::LoadBinary(TMavaFileBuffer& Buffer, int) {
  // Both forms are in the file whatever the mode: first the list, then start, end and step, and
  // last the flag that says which one applies.
  Init();
  std::int32_t n = 0;
  Buffer.LoadFloatArray(n, Values);
  Buffer.LoadFloat(StartValue);
  Buffer.LoadFloat(EndValue);
  Buffer.LoadFloat(StepSize);
  Buffer.LoadBoolean(UseRange);
}

void TMavaInputRange::SaveBinary(TMavaFileBuffer& Buffer, int) const {
  Buffer.AddFloatArray(static_cast<std::int32_t>(Values.size()), Values);
  Buffer.AddFloat(StartValue);
  Buffer.AddFloat(EndValue);
  Buffer.AddFloat(StepSize);
  Buffer.AddBoolean(UseRange);
}

void TMavaInputRange::LoadRangeOnly(TMavaFileBuffer& Buffer) {
  Init();
  // This layout has no mode flag and no list, so what is read is a range by definition.
  UseRange = true;
  Buffer.LoadFloat(StartValue);
  Buffer.LoadFloat(EndValue);
  Buffer.LoadFloat(StepSize);
}

void TMavaInputRange::SaveRangeOnly(TMavaFileBuffer& Buffer) const {
  Buffer.AddFloat(StartValue);
  Buffer.AddFloat(EndValue);
  Buffer.AddFloat(StepSize);
}

void TMavaInputRange::LoadOld(TMavaFileBuffer& Buffer) {
  Init();
  // The old list layout holds nothing but values. Start, end and step are left at Init's 0, 1 and
  // 0.1 and play no part while UseRange is false.
  UseRange = false;
  std::int32_t n = 0;
  Buffer.LoadFloatArray(n, Values);
}

void TMavaInputRange::SaveOld(TMavaFileBuffer& Buffer) const {
  // A range is written as the values it expands to, so it comes back through LoadOld in list mode
  // and its step is not kept.
  TFloatArray produced = GetValues();
  if (Buffer.SinglePrecision) {
    // The list as it will read back: values that meet once narrowed to
    // singles are merged now, so that reading and writing again gives the
    // same list.
    for (double& v : produced) v = static_cast<float>(v);
    NormaliseValues(produced, Options);
  }
  Buffer.AddFloatArray(static_cast<std::int32_t>(produced.size()), produced);
}

void TMavaInputRange::LoadRangeLayout(TMavaFileBuffer& Buffer, int Version) {
  // Version 239 reads three numbers here, version 240 a list, three numbers and a flag. A field
  // saved with SaveRangeLayout must be loaded with this method, since the list layout differs
  // below 240.
  if (Version >= CurrentRangeLayout)
    LoadBinary(Buffer, Version);
  else
    LoadRangeOnly(Buffer);
}

void TMavaInputRange::SaveRangeLayout(TMavaFileBuffer& Buffer, int Version) const {
  if (Version >= CurrentRangeLayout)
    SaveBinary(Buffer, Version);
  else
    SaveRangeOnly(Buffer);
}

void TMavaInputRange::LoadListLayout(TMavaFileBuffer& Buffer, int Version) {
  // Differs from LoadRangeLayout only for versions below 240, where these fields were stored as a
  // bare list instead of start, end and step.
  if (Version >= CurrentRangeLayout)
    LoadBinary(Buffer, Version);
  else
    LoadOld(Buffer);
}

void TMavaInputRange::SaveListLayout(TMavaFileBuffer& Buffer, int Version) const {
  if (Version >= CurrentRangeLayout)
    SaveBinary(Buffer, Version);
  else
    SaveOld(Buffer);
}

// ---------------------------------------------------------------------------
// TMavaHydrostaticsInputData
// ---------------------------------------------------------------------------

void TMavaHydrostaticsInputData::Init() {
  // The lower limit is -1000 here, where the draft ranges of the other records in this file start
  // at 0.
  RangeDefault(Drafts, 0.0, 1.0, 1.0, 7, -1000.0, 1e10);
  ListDefault(Trims, {0.0}, 3, 0.0, 0.0);
  HopperMode = 0;
  UseWave = false;
  IncludeGraph = false;
  ShowHull = false;
  SmoothCurves = true;
}

void TMavaHydrostaticsInputData::Assign(const TMavaHydrostaticsInputData& Source) {
  // The fields are copied one by one, so a field added to the record needs a line here as well as
  // in Modified, LoadBinary and SaveBinary.
  Drafts.Assign(Source.Drafts);
  Trims.Assign(Source.Trims);
  HopperMode = Source.HopperMode;
  UseWave = Source.UseWave;
  IncludeGraph = Source.IncludeGraph;
  ShowHull = Source.ShowHull;
  SmoothCurves = Source.SmoothCurves;
}

bool TMavaHydrostaticsInputData::Modified(const TMavaHydrostaticsInputData& Other) const {
  // Ranges are compared by Equal, so changes of up to 0.00001 in a range do not count as a
  // modification, nor does a changed option or limit that leaves the produced values alike.
  return !Drafts.Equal(Other.Drafts) || !Trims.Equal(Other.Trims) || HopperMode != Other.HopperMode ||
         UseWave != Other.UseWave || IncludeGraph != Other.IncludeGraph || ShowHull != Other.ShowHull ||
         SmoothCurves != Other.SmoothCurves;
}

void TMavaHydrostaticsInputData::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  Drafts.LoadRangeLayout(Buffer, Version);
  if (Version < 135) {
    double x = 0.0;
    // Before version 135 the record held a single trim and ended there. It becomes a range whose
    // start and end coincide: 1.5 in the file gives 1.5 to 1.5. Clear comes first because
    // InitRange would keep the old options and limits.
    Buffer.LoadFloat(x);
    Trims.Clear();
    Trims.InitRange(x, x, 1.0);
    return;
  }
  Trims.LoadRangeLayout(Buffer, Version);
  // The version tests add up: a file of version 199 supplies the hopper mode, wave and graph
  // fields, while ShowHull and SmoothCurves keep the values they had before the load.
  if (Version >= 173) {
    Buffer.LoadByte(HopperMode);
    Buffer.LoadBoolean(UseWave);
  }
  if (Version >= 178) Buffer.LoadBoolean(IncludeGraph);
  if (Version >= 200) Buffer.LoadBoolean(ShowHull);
  if (Version >= 314) Buffer.LoadBoolean(SmoothCurves);
}

void TMavaHydrostaticsInputData::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  Drafts.SaveRangeLayout(Buffer, Version);
  if (Version < 135) {
    Buffer.AddFloat(Trims.StartValue);
    return;
  }
  Trims.SaveRangeLayout(Buffer, Version);
  if (Version >= 173) {
    // Mode 2 is stored as itself only from version 239. For an earlier version it is written as 1
    // and therefore also comes back as 1.
    Buffer.AddByte(HopperMode == 2 && Version <= 238 ? 1 : HopperMode);
    Buffer.AddBoolean(UseWave);
  }
  if (Version >= 178) Buffer.AddBoolean(IncludeGraph);
  if (Version >= 200) Buffer.AddBoolean(ShowHull);
  if (Version >= 314) Buffer.AddBoolean(SmoothCurves);
}

// ---------------------------------------------------------------------------
// TMavaCrosscurvesInputData
// ---------------------------------------------------------------------------

void TMavaCrosscurvesInputData::Init() {
  RangeDefault(Displacements, 0.0, 1.0, 0.1, 7, 0.0, 1e10);
  ListDefault(Heels, {0, 2, 5, 10, 15, 20, 30, 40, 50, 60}, 15, 0.0, 180.0);
  RangeDefault(Drafts, 0.0, 1.0, 1.0, 7, 0.0, 1e10);
  ListDefault(Trims, {0.0}, 3, 0.0, 0.0);
  CrossFlag1 = true;
  UseOwnDensity = false;
  Density = 1.025;
  CrossValue = 1.0;
  CrossMode1 = 1;
  CrossFlag2 = true;
  CrossMode2 = 0;
  CrossHopperMode = 0;
  CrossFlag3 = false;
  CrossFlag4 = true;
  CrossFlag5 = true;
  CrossFlag6 = true;
  CrossFlag7 = true;
}

void TMavaCrosscurvesInputData::Assign(const TMavaCrosscurvesInputData& Source) {
  // The whole-record assignment carries the plain fields, so a new one needs no line of its own.
  // The ranges are assigned a second time because their Assign also normalises the lists.
  const TMavaCrosscurvesInputData copy = Source;
  *this = copy;
  Displacements.Assign(Source.Displacements);
  Heels.Assign(Source.Heels);
  Drafts.Assign(Source.Drafts);
  Trims.Assign(Source.Trims);
}

void TMavaCrosscurvesInputData::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  // Displacements is read in the full layout at every version. Going through LoadRangeLayout like
  // Drafts would take too few bytes from a file older than 240 and shift everything after it.
  Displacements.LoadBinary(Buffer, Version);
  Heels.LoadListLayout(Buffer, Version);
  Trims.LoadListLayout(Buffer, Version);
  Buffer.LoadBoolean(CrossFlag1);
  Buffer.LoadFloat(CrossValue);
  if (Version >= 149) Buffer.LoadBoolean(CrossFlag2);
  if (Version >= 151) {
    Buffer.LoadByte(CrossMode2);
    Drafts.LoadRangeLayout(Buffer, Version);
  }
  if (Version >= 173) {
    Buffer.LoadByte(CrossMode1);
    // A stored 0 is taken as 1, the value Init also gives, so CrossMode1 is never 0 after loading
    // version 173 or later.
    if (CrossMode1 == 0) CrossMode1 = 1;
    Buffer.LoadBoolean(CrossFlag3);
    Buffer.LoadByte(CrossHopperMode);
  }
  if (Version >= 176) Buffer.LoadBoolean(CrossFlag4);
  if (Version >= 245) {
    Buffer.LoadBoolean(CrossFlag5);
    Buffer.LoadBoolean(CrossFlag6);
    Buffer.LoadBoolean(CrossFlag7);
  }
  if (Version >= 380) {
    // An older file leaves both fields alone, so a record that went through Init keeps its own
    // density off and 1.025 as the value.
    Buffer.LoadBoolean(UseOwnDensity);
    Buffer.LoadFloat(Density);
  }
}

void TMavaCrosscurvesInputData::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  Displacements.SaveBinary(Buffer, Version);
  Heels.SaveListLayout(Buffer, Version);
  Trims.SaveListLayout(Buffer, Version);
  Buffer.AddBoolean(CrossFlag1);
  Buffer.AddFloat(CrossValue);
  if (Version >= 149) Buffer.AddBoolean(CrossFlag2);
  if (Version >= 151) {
    Buffer.AddByte(CrossMode2);
    Drafts.SaveRangeLayout(Buffer, Version);
  }
  if (Version >= 173) {
    Buffer.AddByte(CrossMode1);
    Buffer.AddBoolean(CrossFlag3);
    // As in the hydrostatics record, mode 2 is reduced to 1 for versions up to 238.
    Buffer.AddByte(CrossHopperMode == 2 && Version <= 238 ? 1 : CrossHopperMode);
  }
  if (Version >= 176) Buffer.AddBoolean(CrossFlag4);
  if (Version >= 245) {
    Buffer.AddBoolean(CrossFlag5);
    Buffer.AddBoolean(CrossFlag6);
    Buffer.AddBoolean(CrossFlag7);
  }
  if (Version >= 380) {
    Buffer.AddBoolean(UseOwnDensity);
    Buffer.AddFloat(Density);
  }
}

// ---------------------------------------------------------------------------
// TMavaSoundingTableInputData
// ---------------------------------------------------------------------------

void TMavaSoundingTableInputData::Init() {
  LevelStep = 0.05;
  RangeDefault(Trims, 0.0, 1.0, 0.5, 3, 0.0, 0.0);
  ListDefault(Heels, {0, 5, 10}, 7, -180.0, 180.0);
  SoundingMode = 1;
  SoundingFlag = true;
}

void TMavaSoundingTableInputData::Assign(const TMavaSoundingTableInputData& Source) {
  LevelStep = Source.LevelStep;
  Trims.Assign(Source.Trims);
  Heels.Assign(Source.Heels);
  SoundingMode = Source.SoundingMode;
  SoundingFlag = Source.SoundingFlag;
}

void TMavaSoundingTableInputData::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  Buffer.LoadFloat(LevelStep);
  Trims.LoadRangeLayout(Buffer, Version);
  // Heels is a list by default but is stored in the range layout. A file older than 240 therefore
  // holds only start, end and step for it, and it loads in range mode.
  Heels.LoadRangeLayout(Buffer, Version);
  std::int32_t mode = 0, reserved = 0;
  Buffer.LoadInteger(mode);
  // Checked before narrowing to a byte, because a cast alone would turn 256 into 0. Values outside
  // 0 to 3 become 3: -1 and 7 both give 3, while 2 stays 2.
  SoundingMode = static_cast<std::uint8_t>(mode < 0 || mode > 3 ? 3 : mode);
  // One integer from version 144 and a second from 246 are read and dropped. They still have to be
  // consumed, or SoundingFlag would be read from the wrong position.
  if (Version >= 144) Buffer.LoadInteger(reserved);
  if (Version >= 246) Buffer.LoadInteger(reserved);
  if (Version >= 322) Buffer.LoadBoolean(SoundingFlag);
}

void TMavaSoundingTableInputData::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  Buffer.AddFloat(LevelStep);
  Trims.SaveRangeLayout(Buffer, Version);
  Heels.SaveRangeLayout(Buffer, Version);
  if (Version < 144) {
    Buffer.AddInteger(SoundingMode > 3 ? 2 : SoundingMode);
  } else {
    Buffer.AddInteger(SoundingMode);
    // Fills the place of the first integer that LoadBinary skips; the second one follows below
    // from version 246.
    Buffer.AddInteger(0);
  }
  if (Version >= 246) Buffer.AddInteger(0);
  if (Version >= 322) Buffer.AddBoolean(SoundingFlag);
}

// ---------------------------------------------------------------------------
// TMavaFloodableLengthInputData
// ---------------------------------------------------------------------------

void TMavaFloodableLengthInputData::Init() {
  FloodValue1 = 1.0;
  FloodValue2 = 1.0;
  FloodValue3 = 0.0;
  Permeability = 0.95;
  FloodValue5 = 1.0;
  // Clear gives 0 to 1 in steps of 0.1, together with its own options and limits, so nothing else
  // has to be set for this range.
  FloodRange.Clear();
  FloodMode = 2;
}

void TMavaFloodableLengthInputData::Assign(const TMavaFloodableLengthInputData& Source) {
  FloodValue1 = Source.FloodValue1;
  FloodValue2 = Source.FloodValue2;
  FloodValue3 = Source.FloodValue3;
  Permeability = Source.Permeability;
  FloodValue5 = Source.FloodValue5;
  FloodRange.Assign(Source.FloodRange);
  FloodMode = Source.FloodMode;
}

void TMavaFloodableLengthInputData::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  // The order of this list is the order in the file and must match the one in SaveBinary.
  // Addresses are listed so that the loop writes into the fields themselves.
  for (double* f : {&FloodValue1, &FloodValue2, &FloodValue3, &Permeability, &FloodValue5}) Buffer.LoadFloat(*f);
  FloodRange.LoadRangeLayout(Buffer, Version);
  if (Version >= 374) Buffer.LoadByte(FloodMode);
}

void TMavaFloodableLengthInputData::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  for (double f : {FloodValue1, FloodValue2, FloodValue3, Permeability, FloodValue5}) Buffer.AddFloat(f);
  FloodRange.SaveRangeLayout(Buffer, Version);
  if (Version >= 374) Buffer.AddByte(FloodMode);
}

// ---------------------------------------------------------------------------
// TMavaMaxVCGInputData
// ---------------------------------------------------------------------------

void TMavaMaxVCGInputData::Init() {
  RangeDefault(VCGRange1, 0.0, 1.0, 0.1, 7, 0.0, 1e10);
  RangeDefault(VCGDrafts, 0.0, 1.0, 1.0, 7, 0.0, 1e10);
  ListDefault(VCGTrims, {0.0}, 3, 0.0, 0.0);
  VCGMode = 1;
  VCGMode2 = 0;
  VCGMode3 = 1;
  UseOwnDensity = false;
  Density = 1.025;
  VCGFlag1 = false;
  VCGFlag2 = true;
  VCGFlag3 = true;
  VCGFlag4 = false;
  VCGFlag5 = true;
  VCGFlag6 = false;
  VCGIndexes.clear();
}

void TMavaMaxVCGInputData::Assign(const TMavaMaxVCGInputData& Source) {
  // The index list and the plain fields arrive with the whole-record assignment; only the three
  // ranges need their own Assign, for the normalising.
  const TMavaMaxVCGInputData copy = Source;
  *this = copy;
  VCGRange1.Assign(Source.VCGRange1);
  VCGDrafts.Assign(Source.VCGDrafts);
  VCGTrims.Assign(Source.VCGTrims);
}

void TMavaMaxVCGInputData::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  VCGDrafts.LoadRangeLayout(Buffer, Version);
  VCGTrims.LoadRangeLayout(Buffer, Version);
  std::int32_t mode = 0;
  Buffer.LoadInteger(mode);
  // The file holds a full integer but only its low byte is kept, so 257 would become 1. SaveBinary
  // widens the byte again.
  VCGMode = static_cast<std::uint8_t>(mode & 0xFF);
  Buffer.LoadBoolean(VCGFlag1);
  if (Version >= 131) Buffer.LoadBoolean(VCGFlag2);
  if (Version >= 149) Buffer.LoadBoolean(VCGFlag3);
  // Versions 174 and 175 have room for one index, with -1 meaning none, so the list ends up with
  // no entry or exactly one.
  if (Version >= 174 && Version <= 175) {
    std::int32_t index = -1;
    Buffer.LoadInteger(index);
    VCGIndexes.clear();
    if (index != -1) VCGIndexes.push_back(index);
  }
  if (Version >= 176) {
    // VCGFlag6 came with a later version than the two flags after it but is stored ahead of them.
    // Moving it behind them would swap flags in files from version 204 on.
    if (Version >= 204) Buffer.LoadBoolean(VCGFlag6);
    Buffer.LoadBoolean(VCGFlag4);
    Buffer.LoadBoolean(VCGFlag5);
    LoadIntegers(Buffer, VCGIndexes);
  }
  if (Version >= 239) Buffer.LoadByte(VCGMode2);
  if (Version >= 308) {
    Buffer.LoadByte(VCGMode3);
    // Present only from version 308, which is past the change at 240, so the full layout can be
    // read without a version choice.
    VCGRange1.LoadBinary(Buffer, Version);
  }
  if (Version >= 380) {
    Buffer.LoadBoolean(UseOwnDensity);
    Buffer.LoadFloat(Density);
  }
}

void TMavaMaxVCGInputData::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  VCGDrafts.SaveRangeLayout(Buffer, Version);
  VCGTrims.SaveRangeLayout(Buffer, Version);
  Buffer.AddInteger(VCGMode);
  Buffer.AddBoolean(VCGFlag1);
  if (Version >= 131) Buffer.AddBoolean(VCGFlag2);
  if (Version >= 149) Buffer.AddBoolean(VCGFlag3);
  // Only the first index fits these versions: a list of 4 and 7 is written as 4 and reads back as
  // 4 alone.
  if (Version >= 174 && Version <= 175) Buffer.AddInteger(VCGIndexes.empty() ? -1 : VCGIndexes.front());
  if (Version >= 176) {
    if (Version >= 204) Buffer.AddBoolean(VCGFlag6);
    Buffer.AddBoolean(VCGFlag4);
    Buffer.AddBoolean(VCGFlag5);
    SaveIntegers(Buffer, VCGIndexes);
  }
  if (Version >= 239) Buffer.AddByte(VCGMode2);
  if (Version >= 308) {
    Buffer.AddByte(VCGMode3);
    VCGRange1.SaveBinary(Buffer, Version);
  }
  if (Version >= 380) {
    Buffer.AddBoolean(UseOwnDensity);
    Buffer.AddFloat(Density);
  }
}

// ---------------------------------------------------------------------------
// TMavaMaxDamagedVCGInputData
// ---------------------------------------------------------------------------

namespace {

// The references as indexes in their list: a count, then the indexes.
template <class T>
void SaveReferences(TMavaFileBuffer& Buffer, const std::vector<T*>& References, std::span<T* const> List) {
  Buffer.AddInteger(static_cast<std::int32_t>(References.size()));
  for (const T* Item : References) {
    const auto At = std::find(List.begin(), List.end(), Item);
    // An item that is not in the list is written as -1 instead of being left out, because the
    // count before it has already promised one index per reference.
    Buffer.AddInteger(At == List.end() ? -1 : static_cast<std::int32_t>(At - List.begin()));
  }
}

template <class T>
void LoadReferences(TMavaFileBuffer& Buffer, std::vector<T*>& References, std::span<T* const> List) {
  References.clear();
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  if (n == 0 || !Buffer.CheckCount(n, 4)) return;
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t Index = -1;
    Buffer.LoadInteger(Index);
    // Indexes that are negative, too large or lead to a null entry are dropped, so the result can
    // be shorter than the count: 0, -1 and 5 against a list of three give at most one reference.
    // The index is read before it is judged, which keeps the buffer in step. Loading needs the
    // list in the order it had when saving.
    if (Index >= 0 && static_cast<std::size_t>(Index) < List.size() && List[Index] != nullptr)
      References.push_back(List[static_cast<std::size_t>(Index)]);
  }
}

}  // namespace

void TMavaMaxDamagedVCGInputData::Init() {
  RangeDefault(DamagedDrafts, 0.0, 1.0, 1.0, 7, 0.0, 1e10);
  ListDefault(DamagedTrims, {0.0}, 3, 0.0, 0.0);
  DamagedFlag1 = false;
  DamagedFlag2 = true;
  DamagedFlag3 = false;
  DamagedFlag4 = true;
  WindSilhouettes.clear();
  DamageCaseSets.clear();
}

void TMavaMaxDamagedVCGInputData::Assign(const TMavaMaxDamagedVCGInputData& Source) {
  const TMavaMaxDamagedVCGInputData copy = Source;
  *this = copy;
  DamagedDrafts.Assign(Source.DamagedDrafts);
  DamagedTrims.Assign(Source.DamagedTrims);
}

void TMavaMaxDamagedVCGInputData::RemoveWindSilhouette(const TMavaWindSilhouette* Silhouette) {
  // Removes each entry that points at this silhouette and leaves the object itself alone. The
  // record holds plain pointers, so this has to happen when a silhouette is deleted, or a later
  // save would still compare against it.
  std::erase(WindSilhouettes, Silhouette);
}

void TMavaMaxDamagedVCGInputData::RemoveDamageCaseSet(const TMavaDamagecasesSet* Set) {
  std::erase(DamageCaseSets, Set);
}

void TMavaMaxDamagedVCGInputData::LoadBinary(TMavaFileBuffer& Buffer, int Version,
                                             std::span<TMavaWindSilhouette* const> Silhouettes,
                                             std::span<TMavaDamagecasesSet* const> Sets) {
  DamagedDrafts.LoadRangeLayout(Buffer, Version);
  DamagedTrims.LoadRangeLayout(Buffer, Version);
  Buffer.LoadBoolean(DamagedFlag1);
  // The record ends here before version 234. Both reference lists then keep what they held, since
  // only LoadReferences clears them.
  if (Version < 234) return;
  Buffer.LoadBoolean(DamagedFlag2);
  // DamagedFlag4 is stored ahead of the references and DamagedFlag3 after them, though the latter
  // appeared one version earlier. SaveBinary follows the same order.
  if (Version >= 317) Buffer.LoadBoolean(DamagedFlag4);
  LoadReferences(Buffer, WindSilhouettes, Silhouettes);
  LoadReferences(Buffer, DamageCaseSets, Sets);
  if (Version >= 316) Buffer.LoadBoolean(DamagedFlag3);
}

void TMavaMaxDamagedVCGInputData::SaveBinary(TMavaFileBuffer& Buffer, int Version,
                                             std::span<TMavaWindSilhouette* const> Silhouettes,
                                             std::span<TMavaDamagecasesSet* const> Sets) const {
  DamagedDrafts.SaveRangeLayout(Buffer, Version);
  DamagedTrims.SaveRangeLayout(Buffer, Version);
  Buffer.AddBoolean(DamagedFlag1);
  if (Version < 234) return;
  Buffer.AddBoolean(DamagedFlag2);
  if (Version >= 317) Buffer.AddBoolean(DamagedFlag4);
  SaveReferences(Buffer, WindSilhouettes, Silhouettes);
  SaveReferences(Buffer, DamageCaseSets, Sets);
  if (Version >= 316) Buffer.AddBoolean(DamagedFlag3);
}

// ---------------------------------------------------------------------------
// TMavaMaxGrainHeelingInputData
// ---------------------------------------------------------------------------

void TMavaMaxGrainHeelingInputData::Init() {
  RangeDefault(GrainRange1, 0.0, 1.0, 1.0, 7, 0.0, 1e10);
  RangeDefault(GrainRange2, 0.0, 1.0, 0.1, 7, 0.0, 1e10);
  ListDefault(GrainRange3, {0.0}, 3, 0.0, 0.0);
  RangeDefault(GrainRange4, 0.0, 1.0, 1.0, 7, 0.0, 1e10);
  GrainMode1 = 1;
  GrainMode2 = 0;
  GrainFlag1 = false;
  GrainFlag2 = true;
  GrainFlag3 = false;
  GrainFlag4 = true;
  GrainIndexes.clear();
}

void TMavaMaxGrainHeelingInputData::Assign(const TMavaMaxGrainHeelingInputData& Source) {
  // Copies the modes, flags and index list in one go; the four Assign calls then normalise the
  // ranges.
  const TMavaMaxGrainHeelingInputData copy = Source;
  *this = copy;
  GrainRange1.Assign(Source.GrainRange1);
  GrainRange2.Assign(Source.GrainRange2);
  GrainRange3.Assign(Source.GrainRange3);
  GrainRange4.Assign(Source.GrainRange4);
}

void TMavaMaxGrainHeelingInputData::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  std::int32_t mode = 0;
  // The integer read first belongs to GrainMode2; the same variable is used again for GrainMode1
  // after the ranges. Each keeps only the low byte.
  Buffer.LoadInteger(mode);
  GrainMode2 = static_cast<std::uint8_t>(mode & 0xFF);
  GrainRange1.LoadRangeLayout(Buffer, Version);
  // The file order is range 1, 3, 2, 4 and not the order of the names. Below version 240 the
  // ranges have identical layouts, so a swap here would go unnoticed and put values in the wrong
  // range.
  GrainRange3.LoadRangeLayout(Buffer, Version);
  GrainRange2.LoadRangeLayout(Buffer, Version);
  GrainRange4.LoadRangeLayout(Buffer, Version);
  Buffer.LoadInteger(mode);
  GrainMode1 = static_cast<std::uint8_t>(mode & 0xFF);
  Buffer.LoadBoolean(GrainFlag1);
  Buffer.LoadBoolean(GrainFlag2);
  Buffer.LoadBoolean(GrainFlag3);
  Buffer.LoadBoolean(GrainFlag4);
  LoadIntegers(Buffer, GrainIndexes);
}

void TMavaMaxGrainHeelingInputData::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  Buffer.AddInteger(GrainMode2);
  GrainRange1.SaveRangeLayout(Buffer, Version);
  GrainRange3.SaveRangeLayout(Buffer, Version);
  GrainRange2.SaveRangeLayout(Buffer, Version);
  GrainRange4.SaveRangeLayout(Buffer, Version);
  Buffer.AddInteger(GrainMode1);
  Buffer.AddBoolean(GrainFlag1);
  Buffer.AddBoolean(GrainFlag2);
  Buffer.AddBoolean(GrainFlag3);
  Buffer.AddBoolean(GrainFlag4);
  SaveIntegers(Buffer, GrainIndexes);
}

// ---------------------------------------------------------------------------
// TMavaWindmomentInputData
// ---------------------------------------------------------------------------

void TMavaWindmomentInputData::Init() {
  RangeDefault(WindDrafts, 0.0, 1.0, 1.0, 7, 0.0, 1e10);
  ListDefault(WindSpeeds, {51.4}, 3, 0.0, 0.0);
  RangeDefault(WindRange3, 10.0, 40.0, 10.0, 3, 0.0, 0.0);
}

void TMavaWindmomentInputData::Assign(const TMavaWindmomentInputData& Source) {
  WindDrafts.Assign(Source.WindDrafts);
  WindSpeeds.Assign(Source.WindSpeeds);
  WindRange3.Assign(Source.WindRange3);
}

void TMavaWindmomentInputData::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  if (Version < 173) {
    double speed = 0.0;
    Buffer.LoadFloat(speed);
    // The one speed of an older file becomes a list with a single entry. SetValueArray leaves the
    // options and limits of WindSpeeds as they were.
    WindSpeeds.SetValueArray({speed});
  } else {
    WindSpeeds.LoadListLayout(Buffer, Version);
  }
  // The drafts follow the speeds in the file at every version, although Init and Assign handle
  // them first.
  WindDrafts.LoadRangeLayout(Buffer, Version);
  if (Version >= 248) WindRange3.LoadBinary(Buffer, Version);
}

void TMavaWindmomentInputData::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  if (Version < 173) {
    const TFloatArray speeds = WindSpeeds.GetValues();
    // A file older than 173 takes one number, so the first of the normalised speeds is written and
    // the others are left out. An empty list falls back to 51.4, the same speed Init sets.
    Buffer.AddFloat(speeds.empty() ? 51.4 : speeds.front());
  } else {
    WindSpeeds.SaveListLayout(Buffer, Version);
  }
  WindDrafts.SaveRangeLayout(Buffer, Version);
  if (Version >= 248) WindRange3.SaveBinary(Buffer, Version);
}

// ---------------------------------------------------------------------------
// TMavaProjectOptionRecord
// ---------------------------------------------------------------------------

void TMavaProjectOptionRecord::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  // Fields an older file lacks keep their defaults, not what was there.
  Init();
  Buffer.LoadFloat(OptionValue1);
  Buffer.LoadFloat(OptionValue2);
  Buffer.LoadFloat(OptionValue3);
  Buffer.LoadInteger(OptionCount);
  Buffer.LoadBoolean(OptionFlag1);
  // Each test covers the fields added at that version: a file of 168 ends after OptionFlag1, one
  // of 205 also has values 4 and 5 but not OptionFlag2.
  if (Version >= 169) {
    Buffer.LoadFloat(OptionValue4);
    Buffer.LoadFloat(OptionValue5);
  }
  if (Version >= 206) Buffer.LoadBoolean(OptionFlag2);
  if (Version >= 333) {
    Buffer.LoadFloat(OptionValue6);
    Buffer.LoadFloat(OptionValue7);
  }
  if (Version >= 382) Buffer.LoadByte(OptionMode);
}

void TMavaProjectOptionRecord::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  // Fields left out for an older version are not kept anywhere else. When such a file is loaded
  // they return as the defaults of Init, whatever they were at saving.
  Buffer.AddFloat(OptionValue1);
  Buffer.AddFloat(OptionValue2);
  Buffer.AddFloat(OptionValue3);
  Buffer.AddInteger(OptionCount);
  Buffer.AddBoolean(OptionFlag1);
  if (Version >= 169) {
    Buffer.AddFloat(OptionValue4);
    Buffer.AddFloat(OptionValue5);
  }
  if (Version >= 206) Buffer.AddBoolean(OptionFlag2);
  if (Version >= 333) {
    Buffer.AddFloat(OptionValue6);
    Buffer.AddFloat(OptionValue7);
  }
  if (Version >= 382) Buffer.AddByte(OptionMode);
}
