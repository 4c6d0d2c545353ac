/*
 * Checks that records survive being written, read and written again at any file version, and makes
 * the input bytes for such checks. Two functions list the record kinds, each with a way to make,
 * read, write and, for many, fill a sample record. SampleRecord turns a kind into bytes,
 * RecordInput puts a three-byte header with version and kind before them, and RoundTripRecord
 * takes that header apart again and runs the check. MutateRecord and ForEachMutatedRecord damage
 * the samples to produce broken inputs. The kind's position in its list is part of the input, so
 * both sides must use the same list in the same order.
 */
#include "support/RecordRoundTrip.h"

#include <algorithm>
#include <cstring>

#include "model/MavaCriterionSectionRecord.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaDraftSurvey.h"
#include "model/MavaSettingsRecords.h"
#include "model/MavaHydrostaticsData.h"
#include "model/MavaInputRanges.h"
#include "model/MavaLinesplanSettings.h"
#include "model/MavaSensorUnit.h"
#include "model/MavaWaveSettings.h"
#include "model/TavrenTables.h"
#include "model/MavaVoyageData.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEnvelopes.h"
#include "model/MavaLaunching.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenRoutines.h"

namespace {

// Versions run from 0 to CurrentVersion inclusive, hence the one extra.
constexpr int kVersionCount = CurrentVersion + 1;

// A criteria set as the criteria subsystem would store one: its kind and a
// name. It stands in for that subsystem's class, which the settings only
// reach through their owner's factory.
class TSampleCriterionSection final : public IMavaCriterionSection {
public:
  int FKind = 0;
  std::string Name;
  int Kind() const override { return FKind; }
  void SetKind(int K) override { FKind = K; }
  std::string Keyword() const override { return "CRITERIONSECTION"; }
  void SetFileVersion(int) override {}
  // Reads the kind and then the name, the order in which SaveBinary writes them; the two must
  // change together.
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

// An owner that makes envelopes and criteria sets, so that the settings
// read those lists instead of failing at the first one.
class TFactoryOwner final : public IMavaProjectSettingsOwner {
public:
  std::unique_ptr<IMavaEnvelope> CreateEnvelope() override { return std::make_unique<TMavaEnvelope>(); }
  std::unique_ptr<IMavaCriterionSection> CreateCriterionSection() override {
    return std::make_unique<TSampleCriterionSection>();
  }
};

// The settings records are given this owner's address, so it is a static that lives until the
// program ends rather than an object made for each record.
TFactoryOwner& FactoryOwner() {
  static TFactoryOwner owner;
  return owner;
}

// The model's wind silhouettes and damage-case sets as the damaged
// maximum-VCG input sees them: addresses it keeps and finds again, never
// used as objects.
std::span<TMavaWindSilhouette* const> SampleSilhouettes() {
  // Static storage makes the three addresses distinct and the same at each call, so a pointer put
  // into the sample record is also found in the list passed when loading and saving.
  static char Objects[3];
  static TMavaWindSilhouette* const List[] = {reinterpret_cast<TMavaWindSilhouette*>(&Objects[0]),
                                              reinterpret_cast<TMavaWindSilhouette*>(&Objects[1]),
                                              reinterpret_cast<TMavaWindSilhouette*>(&Objects[2])};
  return List;
}
std::span<TMavaDamagecasesSet* const> SampleDamageCaseSets() {
  static char Objects[2];
  static TMavaDamagecasesSet* const List[] = {reinterpret_cast<TMavaDamagecasesSet*>(&Objects[0]),
                                              reinterpret_cast<TMavaDamagecasesSet*>(&Objects[1])};
  return List;
}

// Adds an entry to several nested lists as well as setting plain values. With those lists empty,
// the sample bytes would hold no items and a round trip of them would not reach the code that
// stores items.
void FillSettings(TMavaProjectSettings& S) {
  S.SetProjectName("Trawler 24");
  S.Notes = "notes";
  S.Wave.Active = true;
  S.Wave.WaveLength = 24.0;
  S.VoyageData.Text1 = "Rotterdam";
  auto envelope = std::make_unique<TMavaEnvelope>();
  envelope->SetFromValue(1250.0, 3, 22.0);
  S.AddEnvelope(std::move(envelope));
  auto section = std::make_unique<TSampleCriterionSection>();
  section->FKind = 4;
  section->Name = "IMO A.749";
  S.AddCriterionSection(std::move(section));
  S.AddDraughtMark();
  S.AddSensor()->Name = "aft tank";
  S.Projects.AddNew()->Name = "second";
}

}  // namespace

// The order matters: RecordInput stores a kind's position in one byte and RoundTripRecord looks it
// up again. Inserting a kind in the middle makes existing inputs select another record, so append
// new ones, and keep the list within the 256 positions a byte can tell apart.
std::vector<TRecordKind> SettingsRecordKinds() {
  std::vector<TRecordKind> kinds;
  // Where a reader or writer ignores its version argument, as here, the version reaches the record
  // through the buffer alone, which PrepareRecordBuffer has set.
  kinds.push_back(MakeRecordKind<TMavaDisplay>(
      "display", [] { return std::make_unique<TMavaDisplay>(); },
      [](TMavaDisplay& R, TMavaFileBuffer& B, int) { R.LoadBinary(B); },
      [](TMavaDisplay& R, TMavaFileBuffer& B, int) { R.SaveBinary(B); }));
  kinds.push_back(MakeRecordKind<TMavaLaunching>(
      "launching", [] { return std::make_unique<TMavaLaunching>(); },
      [](TMavaLaunching& R, TMavaFileBuffer& B, int) { R.LoadFromStream(B); },
      [](TMavaLaunching& R, TMavaFileBuffer& B, int) { R.SaveToStream(B); },
      [](TMavaLaunching& R) {
        R.AddDragForce();
        R.AddDragForce();
        R.Value1 = 3.5;
      }));
  kinds.push_back(MakeRecordKind<TMavaProjectSettings>(
      "project settings", [] { return std::make_unique<TMavaProjectSettings>(&FactoryOwner()); },
      [](TMavaProjectSettings& R, TMavaFileBuffer& B, int) { R.LoadBinary(B); },
      [](TMavaProjectSettings& R, TMavaFileBuffer& B, int) { R.SaveBinary(B); }, FillSettings));
  // Envelopes a version cannot hold are left out of its file, and a file
  // without envelopes shows its legacy values as envelopes: so the first
  // write may read back with envelopes the record did not write.
  kinds.back().SettlesOnSecondRead = true;
  kinds.push_back(VersionedRecordKind<TMavaHydrostaticsInputData>("hydrostatics input"));
  kinds.push_back(VersionedRecordKind<TMavaCrosscurvesInputData>("cross curves input"));
  kinds.push_back(VersionedRecordKind<TMavaSoundingTableInputData>("sounding input"));
  kinds.push_back(VersionedRecordKind<TMavaFloodableLengthInputData>("floodable length input"));
  kinds.push_back(VersionedRecordKind<TMavaMaxVCGInputData>("maximum VCG input"));
  kinds.push_back(VersionedRecordKind<TMavaMaxGrainHeelingInputData>("grain heeling input"));
  kinds.push_back(VersionedRecordKind<TMavaWindmomentInputData>("wind moment input"));
  kinds.push_back(VersionedRecordKind<TMavaProjectOptionRecord>("option record"));
  kinds.push_back(VersionedRecordKind<TMavaLinesplanSettings>("lines plan"));
  // A draught mark has a record of its own from version 56; below it the
  // project settings store a short form of it, read there.
  kinds.push_back(MakeRecordKind<TMavaDraughtMark>(
      "draught mark", [] { return std::make_unique<TMavaDraughtMark>(); },
      [](TMavaDraughtMark& R, TMavaFileBuffer& B, int V) { R.LoadBinary(B, std::max(V, 56)); },
      [](TMavaDraughtMark& R, TMavaFileBuffer& B, int V) { R.SaveBinary(B, std::max(V, 56)); }));
  kinds.push_back(VersionedRecordKind<TMavaSensorDataRecord>("sensor data"));
  kinds.push_back(VersionedRecordKind<TMavaSensorObject>("sensor", [](TMavaSensorObject& R) {
    R.Name = "fore peak";
    R.Data = std::make_unique<TMavaSensorDataRecord>();
  }));
  kinds.push_back(VersionedRecordKind<TMavaKestrumVoyageData>("voyage data", [](TMavaKestrumVoyageData& R) {
    R.Text1 = "Rotterdam";
    R.Text5 = "Bergen";
    R.Date2 = 46000.5;
  }));
  kinds.push_back(MakeRecordKind<TMavaWaveSettings>(
      "wave", [] { return std::make_unique<TMavaWaveSettings>(); },
      [](TMavaWaveSettings& R, TMavaFileBuffer& B, int) { R.LoadBinary(B); },
      [](TMavaWaveSettings& R, TMavaFileBuffer& B, int) { R.SaveBinary(B); },
      [](TMavaWaveSettings& R) {
        R.Active = true;
        R.WaveHeight = 2.5;
        R.Profile = TMavaWaveSettings::Trochoidal;
      }));
  kinds.push_back(VersionedRecordKind<TTavrenProjects>(
      "ship identification", [](TTavrenProjects& R) { R.AddNew()->AddParameter("Flag", "NL", ""); }));
  // The list cannot make its items by itself, so loading passes a factory for the sample class
  // defined above.
  kinds.push_back(MakeRecordKind<TMavaCriterionSectionList>(
      "criteria sets", [] { return std::make_unique<TMavaCriterionSectionList>(); },
      [](TMavaCriterionSectionList& R, TMavaFileBuffer& B, int) {
        LoadCriterionSectionList(R, B, [] { return std::make_unique<TSampleCriterionSection>(); });
      },
      [](TMavaCriterionSectionList& R, TMavaFileBuffer& B, int) { SaveCriterionSectionList(R, B); },
      [](TMavaCriterionSectionList& R) {
        R.push_back(std::make_unique<TSampleCriterionSection>());
        R.push_back(std::make_unique<TSampleCriterionSection>());
      }));
  // Result records that loading conditions and criteria store.
  kinds.push_back(VersionedRecordKind<TMavaCraneWeight>("crane weight", [](TMavaCraneWeight& R) {
    R.Name = "Boom";
    R.Weight = 3.5;
    R.CenterOfGravity = {1, -2, 14};
    R.CraneWeightFlag = true;
  }));
  kinds.push_back(VersionedRecordKind<TMavaDamagedTrimArray>("damaged trim table", [](TMavaDamagedTrimArray& R) {
    R.Trim = 0.5;
    R.Items = {{1.0, 0.5, 1.2}, {3.0, 0.75, 1.4}};
    // Count is a field apart from Items, so it is set to match the two rows given.
    R.Count = 2;
  }));
  kinds.push_back(MakeRecordKind<TMavaParameter>(
      "parameter", [] { return std::make_unique<TMavaParameter>(); },
      [](TMavaParameter& R, TMavaFileBuffer& B, int) { R.LoadBinary(B); },
      [](TMavaParameter& R, TMavaFileBuffer& B, int) { R.SaveBinary(B); },
      [](TMavaParameter& R) {
        R.Name = "Hold";
        R.Value = 12.5;
      }));
  // Settings records the skeleton, the loading conditions and the damage
  // stability keep, and the model's draft survey.
  kinds.push_back(VersionedRecordKind<TMavaSkeletonSettings>("skeleton settings", [](TMavaSkeletonSettings& R) {
    R.SkeletonNumber1 = 4;
    R.SkeletonFlag2 = false;
    R.SkeletonFlag5 = true;
  }));
  kinds.push_back(VersionedRecordKind<TMavaReportOptions>("report options", [](TMavaReportOptions& R) {
    R.ReportFlag5 = false;
    R.ReportValue = 1.5;
    R.ReportMode3 = 2;
  }));
  // Loading and saving are handed the same two lists, since the record refers to silhouettes and
  // damage-case sets that it does not own.
  kinds.push_back(MakeRecordKind<TMavaMaxDamagedVCGInputData>(
      "damaged maximum VCG input", [] { return std::make_unique<TMavaMaxDamagedVCGInputData>(); },
      [](TMavaMaxDamagedVCGInputData& R, TMavaFileBuffer& B, int V) {
        R.LoadBinary(B, V, SampleSilhouettes(), SampleDamageCaseSets());
      },
      [](TMavaMaxDamagedVCGInputData& R, TMavaFileBuffer& B, int V) {
        R.SaveBinary(B, V, SampleSilhouettes(), SampleDamageCaseSets());
      },
      [](TMavaMaxDamagedVCGInputData& R) {
        // The same silhouette appears twice, so the sample also covers a repeated reference.
        R.WindSilhouettes = {SampleSilhouettes()[1], SampleSilhouettes()[1]};
        R.DamageCaseSets = {SampleDamageCaseSets()[0]};
        R.DamagedFlag3 = true;
      }));
  kinds.push_back(MakeRecordKind<TMavaDraftSurvey>(
      "draft survey", [] { return std::make_unique<TMavaDraftSurvey>(nullptr); },
      [](TMavaDraftSurvey& R, TMavaFileBuffer& B, int) { R.LoadBinary(B); },
      [](TMavaDraftSurvey& R, TMavaFileBuffer& B, int) { R.SaveBinary(B); },
      [](TMavaDraftSurvey& R) {
        R.HasSurvey = true;
        R.SurveyText1 = "Loaded";
        R.FirstSurvey.Reading1.ReadingText = "Fwd";
        R.FirstSurvey.Weights = {{"Ballast", 40.0}, {"Stores", 2.5}};
      }));
  return kinds;
}

// Positions start at 0 again in this list, so an input made for one list selects a different
// record in the other.
std::vector<TRecordKind> UnitsRecordKinds() {
  std::vector<TRecordKind> kinds;
  // Shared by the two kinds below, which store the same units in two file formats.
  const auto fillUnits = [](TMavaProjectUnits& U) {
    U.Dimensions()->SetUnit(0);
    U.MomentToChangeTrim()->SetUnit(1);
    U.Viscosity()->SetDecimals(7);
  };
  kinds.push_back(MakeRecordKind<TMavaProjectUnits>(
      "units", [] { return std::make_unique<TMavaProjectUnits>(); },
      [](TMavaProjectUnits& R, TMavaFileBuffer& B, int V) { R.LoadBinary(B, static_cast<std::uint16_t>(V)); },
      [](TMavaProjectUnits& R, TMavaFileBuffer& B, int V) { R.SaveBinary(B, static_cast<std::uint16_t>(V)); },
      fillUnits));
  // The preferences file has versions of its own (0 .. 40); the model
  // version picks one.
  kinds.push_back(MakeRecordKind<TMavaProjectUnits>(
      "preferences units", [] { return std::make_unique<TMavaProjectUnits>(); },
      [](TMavaProjectUnits& R, TMavaFileBuffer& B, int V) { LoadPreferencesUnits(R, B, V % 41); },
      [](TMavaProjectUnits& R, TMavaFileBuffer& B, int V) { SavePreferencesUnits(R, B, V % 41); }, fillUnits));
  kinds.push_back(MakeRecordKind<TMavaEnvelope>(
      "envelope", [] { return std::make_unique<TMavaEnvelope>(); },
      [](TMavaEnvelope& R, TMavaFileBuffer& B, int) { R.LoadBinary(B); },
      [](TMavaEnvelope& R, TMavaFileBuffer& B, int) { R.SaveBinary(B); },
      [](TMavaEnvelope& R) { R.SetFromValue(1250.0, 11, 96.0); }));
  kinds.push_back(MakeRecordKind<TavrenUnit::TMavaMaxDeckLoads>(
      "maximum deck loads", [] { return std::make_unique<TavrenUnit::TMavaMaxDeckLoads>(); },
      [](TavrenUnit::TMavaMaxDeckLoads& R, TMavaFileBuffer& B, int V) {
        TavrenUnit::LoadMaxDeckLoads(R, B, static_cast<std::uint16_t>(V));
      },
      [](TavrenUnit::TMavaMaxDeckLoads& R, TMavaFileBuffer& B, int V) {
        TavrenUnit::SaveMaxDeckLoads(R, B, static_cast<std::uint16_t>(V));
      },
      [](TavrenUnit::TMavaMaxDeckLoads& R) { R = {{"Deck 1", "2.5"}, {"Hatch", "1.75"}}; }));
  return kinds;
}

// Every buffer here goes through this before use, so that writing and reading agree on the version
// and on the width of floating-point values. Single precision applies strictly below the limit;
// the limit version itself does not use it. Read takes its answer from ReadError, so a damaged
// input ends in a return value.
void PrepareRecordBuffer(TMavaFileBuffer& B, int Version) {
  B.Version = static_cast<std::uint16_t>(Version);
  B.SinglePrecision = Version < SinglePrecisionBelowVersion;
  B.ShowReadError = false;
}

namespace {

TRecordBytes Contents(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

// Takes no record because the kind keeps it: what is written is the record that the last Read on
// the same kind loaded. A Read must therefore come first, and another Read in between changes the
// result.
TRecordBytes Write(const TRecordKind& Kind, int Version) {
  TMavaFileBuffer b;
  PrepareRecordBuffer(b, Version);
  Kind.Write(b, Version);
  return Contents(b);
}

// False when the read failed.
bool Read(const TRecordKind& Kind, int Version, const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer b;
  PrepareRecordBuffer(b, Version);
  // The size is set first so that GetBytes has room for the copy, and the buffer is rewound
  // afterwards so that reading starts at the first byte.
  b.SetSize(static_cast<std::int64_t>(Size));
  // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
  if (Size) std::memcpy(b.GetBytes(), Data, Size);
  b.Rewind();
  Kind.Read(b, Version);
  return !b.ReadError;
}

}  // namespace

// Writes the kind's filled sample and needs no Read before it, unlike Write.
TRecordBytes SampleRecord(const TRecordKind& Kind, int Version) {
  TMavaFileBuffer b;
  PrepareRecordBuffer(b, Version);
  Kind.WriteSample(b, Version);
  return Contents(b);
}

// The version goes in low byte first: 300 is 0x012C and becomes 0x2C, 0x01. The kind takes the
// third byte and the record follows unchanged.
TRecordBytes RecordInput(int Version, std::size_t Kind, const TRecordBytes& Record) {
  TRecordBytes input = {static_cast<std::uint8_t>(Version & 0xFF), static_cast<std::uint8_t>(Version >> 8),
                        static_cast<std::uint8_t>(Kind)};
  input.insert(input.end(), Record.begin(), Record.end());
  return input;
}

// The inputs are grouped by kind: with two versions, kind 0 fills places 0 and 1, and kind 1 fills
// places 2 and 3.
std::vector<std::string> SampleRecordInputs(const std::vector<TRecordKind>& Kinds, const std::vector<int>& Versions) {
  std::vector<std::string> inputs;
  for (std::size_t k = 0; k < Kinds.size(); ++k)
    for (const int version : Versions) {
      const TRecordBytes input = RecordInput(version, k, SampleRecord(Kinds[k], version));
      // Building the string from iterators keeps zero bytes, which a C string would end at.
      inputs.emplace_back(input.begin(), input.end());
    }
  return inputs;
}

std::string TRoundTripResult::Message() const {
  const std::string where = Kind + " at version " + std::to_string(Version);
  if (Outcome == NotReadBack) return where + ": what was written does not read back";
  if (Outcome == Differs) return where + ": the second write differs from the first";
  return where;
}

// Compares two writes with each other, not with the input, because an input may read well and
// still differ from the form the writer gives it. Kinds must not be empty, as its size is a
// divisor here.
TRoundTripResult RoundTripRecord(const std::vector<TRecordKind>& Kinds, const std::uint8_t* Data, std::size_t Size) {
  TRoundTripResult result;
  // Anything shorter than the three header bytes names no version and kind, so there is nothing to
  // check.
  if (Size < 3) return result;
  // The remainders here and for the kind turn arbitrary header bytes into a valid choice, so
  // random inputs still reach a reader. The bytes 0x2C, 0x01 give 300 before the remainder is
  // taken.
  result.Version = (Data[0] | (Data[1] << 8)) % kVersionCount;
  const TRecordKind& kind = Kinds[Data[2] % Kinds.size()];
  result.Kind = kind.Name;
  // An input that does not read is no disagreement: the result returns with its Outcome untouched.
  // From here on a failed read does count, since the bytes come from our own writer.
  if (!Read(kind, result.Version, Data + 3, Size - 3)) return result;
  TRecordBytes first = Write(kind, result.Version);
  if (!Read(kind, result.Version, first.data(), first.size())) {
    result.Outcome = TRoundTripResult::NotReadBack;
    return result;
  }
  TRecordBytes second = Write(kind, result.Version);
  // Such a kind gets one more round. After the swap, first holds the second write and second
  // receives the third, so the comparison is between writes two and three. A difference that
  // persists past that is still reported.
  if (second != first && kind.SettlesOnSecondRead) {
    if (!Read(kind, result.Version, second.data(), second.size())) {
      result.Outcome = TRoundTripResult::NotReadBack;
      return result;
    }
    first.swap(second);
    second = Write(kind, result.Version);
  }
  result.Outcome = second == first ? TRoundTripResult::Agrees : TRoundTripResult::Differs;
  return result;
}

// Takes the record by value, so the caller's sample stays whole for the next round. Round picks
// the kind of damage by its remainder: rounds 0 to 3 give one of each, and round 4 flips bits
// again.
TRecordBytes MutateRecord(TRecordBytes Record, int Round, std::mt19937& Random) {
  switch (Round % 4) {
    case 0:  // a few bits flipped
      for (int i = 0; i < 3 && !Record.empty(); ++i) Record[Random() % Record.size()] ^= 1u << (Random() % 8);
      break;
    case 1:  // a huge or negative 32-bit value somewhere
      if (Record.size() >= 4) {
        // One value lies just below the 32-bit maximum, where adding a little overflows, and the
        // other is negative; both are bad values for a count or length.
        const std::int32_t huge = (Random() % 2) ? 0x7FFFFFF0 : -5;
        // Offsets run from 0 to size - 4, so the four bytes fit: in a 10-byte record the last
        // offset is 6 and covers bytes 6 to 9. memcpy also allows offsets that are not aligned.
        std::memcpy(Record.data() + Random() % (Record.size() - 3), &huge, 4);
      }
      break;
    case 2:  // cut short
      // The new length is 0 to size - 1, so a record that has bytes loses at least one. An empty
      // one is kept apart to avoid a remainder by zero.
      Record.resize(Record.empty() ? 0 : Random() % Record.size());
      break;
    default:  // random bytes of the same length
      for (auto& b : Record) b = static_cast<std::uint8_t>(Random());
      break;
  }
  return Record;
}

// One generator runs through all kinds and versions, so equal arguments repeat the same inputs,
// while adding a kind, version or round shifts the random numbers of what comes after it.
void ForEachMutatedRecord(const std::vector<TRecordKind>& Kinds, const std::vector<int>& Versions, unsigned Seed,
                          int Rounds, const std::function<void(const TRecordBytes&)>& Run) {
  std::mt19937 random(Seed);
  for (std::size_t k = 0; k < Kinds.size(); ++k)
    for (int version : Versions) {
      const TRecordBytes sample = SampleRecord(Kinds[k], version);
      // The header is added after the damage, so the version and kind stay as intended and the
      // record's own reader meets the broken bytes. At least four rounds are needed to try each
      // kind of damage.
      for (int round = 0; round < Rounds; ++round)
        Run(RecordInput(version, k, MutateRecord(sample, round, random)));
    }
}
