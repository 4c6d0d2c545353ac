#pragma once
// Round trips of the model's small records, shared by the fuzz targets of
// tests/fuzz/ and the mutation tests of tests/model/.
//
// An input is two bytes of file version (little-endian, taken modulo the
// number of versions), one byte choosing the record kind, then the record's
// bytes. RoundTripRecord reads it, writes what it read, reads that and
// writes again: the two writes must agree. Nothing here uses GoogleTest, so
// the libFuzzer build links it too.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"

using TRecordBytes = std::vector<std::uint8_t>;

// One record reader and writer. Read reads into a fresh record that the kind
// keeps; Write writes the record last read; WriteSample writes a sample
// record of its own (the seed of fuzzing and mutation).
struct TRecordKind {
  std::string Name;
  std::function<void(TMavaFileBuffer&, int)> Read;
  std::function<void(TMavaFileBuffer&, int)> Write;
  std::function<void(TMavaFileBuffer&, int)> WriteSample;
  // The record may change once more when its own write is read back (by
  // design, as the project settings' legacy envelope values do): then the
  // third write must equal the second.
  bool SettlesOnSecondRead = false;
};

// A kind for records of type T: Make gives a fresh record, Load and Save
// read and write it at a version, Fill (optional) moves a sample record away
// from its defaults.
template <typename T>
TRecordKind MakeRecordKind(std::string Name, std::function<std::unique_ptr<T>()> Make,
                           std::function<void(T&, TMavaFileBuffer&, int)> Load,
                           std::function<void(T&, TMavaFileBuffer&, int)> Save,
                           std::function<void(T&)> Fill = {}) {
  auto kept = std::make_shared<std::unique_ptr<T>>(Make());
  return {std::move(Name),
          [kept, Make, Load](TMavaFileBuffer& B, int V) {
            *kept = Make();
            Load(**kept, B, V);
          },
          [kept, Save](TMavaFileBuffer& B, int V) { Save(**kept, B, V); },
          [Make, Save, Fill](TMavaFileBuffer& B, int V) {
            auto sample = Make();
            if (Fill) Fill(*sample);
            Save(*sample, B, V);
          }};
}

// A record with LoadBinary(Buffer, Version) and SaveBinary(Buffer, Version).
template <typename T>
TRecordKind VersionedRecordKind(std::string Name, std::function<void(T&)> Fill = {}) {
  return MakeRecordKind<T>(
      std::move(Name), [] { return std::make_unique<T>(); },
      [](T& R, TMavaFileBuffer& B, int V) { R.LoadBinary(B, V); },
      [](T& R, TMavaFileBuffer& B, int V) { R.SaveBinary(B, V); }, std::move(Fill));
}

// The records of the project settings: display, launching, project settings
// and the input records they hold.
std::vector<TRecordKind> SettingsRecordKinds();
// Units of measure (model and preferences), envelopes and deck loads.
std::vector<TRecordKind> UnitsRecordKinds();

// A buffer for a model file of Version (single precision below 147).
void PrepareRecordBuffer(TMavaFileBuffer& B, int Version);
// The kind's sample record written at Version.
TRecordBytes SampleRecord(const TRecordKind& Kind, int Version);
// The input that gives Record to kind number Kind at Version.
TRecordBytes RecordInput(int Version, std::size_t Kind, const TRecordBytes& Record);
// Every kind's sample record as an input at each of Versions (seeds of the
// record fuzz targets).
std::vector<std::string> SampleRecordInputs(const std::vector<TRecordKind>& Kinds, const std::vector<int>& Versions);

struct TRoundTripResult {
  enum TOutcome { Unread, Agrees, NotReadBack, Differs };
  TOutcome Outcome = Unread;
  std::string Kind;
  int Version = 0;
  // A failure worth reporting: what was written does not read back, or the
  // second write differs from the first.
  bool Failed() const { return Outcome == NotReadBack || Outcome == Differs; }
  std::string Message() const;
};

// Reads the input with the kind it picks; Unread when it is too short or
// the first read fails (a failed read discards the file).
TRoundTripResult RoundTripRecord(const std::vector<TRecordKind>& Kinds, const std::uint8_t* Data, std::size_t Size);

// Mutates a valid record the way damaged files look; Round picks the way:
// bytes flipped, a huge or negative 32-bit count somewhere, cut short, or
// random bytes of the same length.
TRecordBytes MutateRecord(TRecordBytes Record, int Round, std::mt19937& Random);

// Every kind's sample at every version, mutated Rounds times each; Run gets
// every input.
void ForEachMutatedRecord(const std::vector<TRecordKind>& Kinds, const std::vector<int>& Versions, unsigned Seed,
                          int Rounds, const std::function<void(const TRecordBytes&)>& Run);
