// Fuzz target of the records of the units of measure, the envelopes and the
// loading computer's deck-load table read from model and preferences files.
// FuzzUnitsRecords takes one input (two bytes of version, one byte choosing
// the record, then the record's bytes), reads it, writes it back, reads that
// and writes again: the two writes must agree, and nothing may crash, hang
// or allocate beyond the input. The tests below drive it with mutations of
// valid records; the function also serves a coverage-guided fuzzer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaEnvelopes.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenRoutines.h"
#include "support/RecordingDialogs.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

struct TRecordKind {
  const char* Name;
  std::function<void(TMavaFileBuffer&, int)> Read;   // reads into a fresh record and keeps it
  std::function<void(TMavaFileBuffer&, int)> Write;  // writes the record last read
};

std::vector<TRecordKind> Kinds() {
  std::vector<TRecordKind> kinds;
  auto units = std::make_shared<std::unique_ptr<TMavaProjectUnits>>(std::make_unique<TMavaProjectUnits>());
  kinds.push_back({"units",
                   [units](TMavaFileBuffer& B, int V) {
                     *units = std::make_unique<TMavaProjectUnits>();
                     (*units)->LoadBinary(B, static_cast<std::uint16_t>(V));
                   },
                   [units](TMavaFileBuffer& B, int V) { (*units)->SaveBinary(B, static_cast<std::uint16_t>(V)); }});
  // The preferences file's own version (0 .. 40) comes from the model version.
  auto prefs = std::make_shared<std::unique_ptr<TMavaProjectUnits>>(std::make_unique<TMavaProjectUnits>());
  kinds.push_back({"preferences units",
                   [prefs](TMavaFileBuffer& B, int V) {
                     *prefs = std::make_unique<TMavaProjectUnits>();
                     LoadPreferencesUnits(**prefs, B, V % 41);
                   },
                   [prefs](TMavaFileBuffer& B, int V) { SavePreferencesUnits(**prefs, B, V % 41); }});
  auto envelope = std::make_shared<TMavaEnvelope>();
  kinds.push_back({"envelope",
                   [envelope](TMavaFileBuffer& B, int) {
                     *envelope = TMavaEnvelope();
                     envelope->LoadBinary(B);
                   },
                   [envelope](TMavaFileBuffer& B, int) { envelope->SaveBinary(B); }});
  auto decks = std::make_shared<TavrenUnit::TMavaMaxDeckLoads>();
  kinds.push_back({"maximum deck loads",
                   [decks](TMavaFileBuffer& B, int V) {
                     TavrenUnit::LoadMaxDeckLoads(*decks, B, static_cast<std::uint16_t>(V));
                   },
                   [decks](TMavaFileBuffer& B, int V) {
                     TavrenUnit::SaveMaxDeckLoads(*decks, B, static_cast<std::uint16_t>(V));
                   }});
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

// A record with every part away from its defaults, to mutate.
void Seed(int Version) {
  TMavaFileBuffer b;
  Prepare(b, Version);
  TMavaProjectUnits units;
  units.Dimensions()->SetUnit(0);
  units.MomentToChangeTrim()->SetUnit(1);
  units.Viscosity()->SetDecimals(7);
  units.SaveBinary(b, static_cast<std::uint16_t>(Version));
  b.Rewind();
  AllKinds()[0].Read(b, Version);
  TMavaFileBuffer p;
  SavePreferencesUnits(units, p, Version % 41);
  p.Rewind();
  AllKinds()[1].Read(p, Version);
  TMavaEnvelope e;
  e.SetFromValue(1250.0, 11, 96.0);
  TMavaFileBuffer eb;
  Prepare(eb, Version);
  e.SaveBinary(eb);
  eb.Rewind();
  AllKinds()[2].Read(eb, Version);
  TMavaFileBuffer db;
  TavrenUnit::SaveMaxDeckLoads({{"Deck 1", "2.5"}, {"Hatch", "1.75"}}, db, static_cast<std::uint16_t>(Version));
  db.Rewind();
  AllKinds()[3].Read(db, Version);
}

}  // namespace

// The fuzz entry point.
int FuzzUnitsRecords(const std::uint8_t* Data, std::size_t Size) {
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

TEST(FuzzUnitsRecords, MutatedRecords) {
  TDialogRecorder rec;
  std::mt19937 random(160184);
  const auto started = std::chrono::steady_clock::now();
  for (int version : {1, 35, 37, 114, 115, 146, 147, 191, 192, 307, 308, 348, 349, 361, 362, 373, 384}) {
    Seed(version);
    for (std::size_t k = 0; k < AllKinds().size(); ++k) {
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
        FuzzUnitsRecords(input.data(), input.size());
      }
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// A 16 MB input of one repeated byte reads without a huge allocation or a
// hang, whatever record it is given to.
TEST(FuzzUnitsRecords, LargeUniformInput) {
  TDialogRecorder rec;
  for (std::uint8_t fill : {0x00, 0x01, 0x7F, 0xFF}) {
    TBytes input(16u << 20, fill);
    for (std::size_t k = 0; k < AllKinds().size(); ++k) {
      input[0] = 0x80;
      input[1] = 0x01;  // version 384
      input[2] = static_cast<std::uint8_t>(k);
      FuzzUnitsRecords(input.data(), input.size());
    }
  }
}
