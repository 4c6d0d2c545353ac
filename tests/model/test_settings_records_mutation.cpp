// Fuzz target of the settings records read from model files: display
// settings, launching data, project settings and the input records they
// hold. FuzzSettingsRecords takes one input (two bytes of version, one byte
// choosing the record, then the record's bytes), reads it, writes it back,
// reads that and writes again: the two writes must agree, and nothing may
// crash, hang or allocate beyond the input. The test below drives it with
// mutations of valid records; the function also serves a coverage-guided
// fuzzer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "hydrostatics/MavaDraftMarkUnit.h"
#include "hydrostatics/MavaInputRanges.h"
#include "hydrostatics/MavaLinesplanSettings.h"
#include "hydrostatics/MavaSensorUnit.h"
#include "hydrostatics/TavrenTables.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaLaunching.h"
#include "model/MavaProjectSettings.h"
#include "support/RecordingDialogs.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// One reader and writer per record kind, at a version.
struct TRecordKind {
  const char* Name;
  std::function<void(TMavaFileBuffer&, int)> Read;   // reads into a fresh record and keeps it
  std::function<void(TMavaFileBuffer&, int)> Write;  // writes the record last read
};

template <typename T>
TRecordKind VersionedRecord(const char* Name) {
  auto record = std::make_shared<T>();
  return {Name,
          [record](TMavaFileBuffer& B, int V) {
            *record = T{};
            record->LoadBinary(B, V);
          },
          [record](TMavaFileBuffer& B, int V) { record->SaveBinary(B, V); }};
}

std::vector<TRecordKind> Kinds() {
  std::vector<TRecordKind> kinds;
  auto display = std::make_shared<TMavaDisplay>();
  kinds.push_back({"display", [display](TMavaFileBuffer& B, int) { display->LoadBinary(B); },
                   [display](TMavaFileBuffer& B, int) { display->SaveBinary(B); }});
  auto launching = std::make_shared<TMavaLaunching>();
  kinds.push_back({"launching", [launching](TMavaFileBuffer& B, int) { launching->LoadFromStream(B); },
                   [launching](TMavaFileBuffer& B, int) { launching->SaveToStream(B); }});
  auto settings = std::make_shared<TMavaProjectSettings>();
  kinds.push_back({"project settings", [settings](TMavaFileBuffer& B, int) { settings->LoadBinary(B); },
                   [settings](TMavaFileBuffer& B, int) { settings->SaveBinary(B); }});
  kinds.push_back(VersionedRecord<TMavaHydrostaticsInputData>("hydrostatics input"));
  kinds.push_back(VersionedRecord<TMavaCrosscurvesInputData>("cross curves input"));
  kinds.push_back(VersionedRecord<TMavaSoundingTableInputData>("sounding input"));
  kinds.push_back(VersionedRecord<TMavaMaxVCGInputData>("maximum VCG input"));
  kinds.push_back(VersionedRecord<TMavaMaxGrainHeelingInputData>("grain heeling input"));
  kinds.push_back(VersionedRecord<TMavaWindmomentInputData>("wind moment input"));
  kinds.push_back(VersionedRecord<TMavaLinesplanSettings>("lines plan"));
  kinds.push_back(VersionedRecord<TMavaDraughtMark>("draught mark"));
  kinds.push_back(VersionedRecord<TMavaSensorDataRecord>("sensor data"));
  auto projects = std::make_shared<TTavrenProjects>();
  kinds.push_back({"ship identification", [projects](TMavaFileBuffer& B, int V) { projects->LoadBinary(B, V); },
                   [projects](TMavaFileBuffer& B, int V) { projects->SaveBinary(B, V); }});
  return kinds;
}

const std::vector<TRecordKind>& AllKinds() {
  static const std::vector<TRecordKind> kinds = Kinds();
  return kinds;
}

void Prepare(TMavaFileBuffer& B, int Version) {
  B.Version = static_cast<std::uint16_t>(Version);
  B.SinglePrecision = Version < 147;
}

TBytes Write(const TRecordKind& Kind, int Version) {
  TMavaFileBuffer b;
  Prepare(b, Version);
  Kind.Write(b, Version);
  return {b.GetBytes(), b.GetBytes() + b.Size()};
}

// Reads Data; false when the read failed.
bool Read(const TRecordKind& Kind, int Version, const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer b;
  Prepare(b, Version);
  b.SetSize(static_cast<std::int64_t>(Size));
  if (Size) std::memcpy(b.GetBytes(), Data, Size);
  b.Rewind();
  Kind.Read(b, Version);
  return !b.ReadError;
}

}  // namespace

// The fuzz entry point.
int FuzzSettingsRecords(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 3) return 0;
  const int version = (Data[0] | (Data[1] << 8)) % 385;
  const TRecordKind& kind = AllKinds()[Data[2] % AllKinds().size()];
  if (!Read(kind, version, Data + 3, Size - 3)) return 0;
  const TBytes first = Write(kind, version);
  if (!Read(kind, version, first.data(), first.size())) {
    ADD_FAILURE() << kind.Name << ": what it wrote at " << version << " does not read back";
    return 0;
  }
  const TBytes second = Write(kind, version);
  EXPECT_EQ(first, second) << kind.Name << " at version " << version;
  return 0;
}

// Seeds: every record kind written with its defaults at a spread of
// versions, then mutated (bytes flipped, counts made huge, cut short,
// repeated) many times over.
TEST(FuzzSettingsRecords, MutatedRecords) {
  TDialogRecorder rec;
  std::mt19937 random(20261217);
  const auto started = std::chrono::steady_clock::now();
  for (std::size_t k = 0; k < AllKinds().size(); ++k) {
    for (int version : {1, 29, 56, 134, 135, 146, 147, 173, 240, 352, 384}) {
      const TBytes seedRecord = Write(AllKinds()[k], version);
      for (int round = 0; round < 60; ++round) {
        TBytes input = {static_cast<std::uint8_t>(version & 0xFF), static_cast<std::uint8_t>(version >> 8),
                        static_cast<std::uint8_t>(k)};
        TBytes body = seedRecord;
        switch (round % 4) {
          case 0:  // flip a few bytes
            for (int i = 0; i < 3 && !body.empty(); ++i) body[random() % body.size()] ^= 1u << (random() % 8);
            break;
          case 1:  // a huge or negative 32-bit value somewhere
            if (body.size() >= 4) {
              const std::int32_t huge = (random() % 2) ? 0x7FFFFFF0 : -5;
              std::memcpy(body.data() + random() % (body.size() - 3), &huge, 4);
            }
            break;
          case 2:  // cut short
            body.resize(body.empty() ? 0 : random() % body.size());
            break;
          case 3:  // random bytes of the same length
            for (auto& b : body) b = static_cast<std::uint8_t>(random());
            break;
        }
        input.insert(input.end(), body.begin(), body.end());
        FuzzSettingsRecords(input.data(), input.size());
      }
    }
  }
  // Near-linear reading: the whole run over small records is quick.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// A 16 MB input of one repeated byte reads without a huge allocation or
// a hang, whatever record it is given to.
TEST(FuzzSettingsRecords, LargeUniformInput) {
  TDialogRecorder rec;
  for (std::uint8_t fill : {0x00, 0x01, 0x7F, 0xFF}) {
    TBytes input(16u << 20, fill);
    for (std::size_t k = 0; k < AllKinds().size(); ++k) {
      input[0] = 0x80;
      input[1] = 0x01;  // version 384
      input[2] = static_cast<std::uint8_t>(k);
      FuzzSettingsRecords(input.data(), input.size());
    }
  }
}
