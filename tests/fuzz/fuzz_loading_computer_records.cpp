// Fuzz target of the loading-computer data, the design notes, the
// tank-parameter records, the moveable objects and the model catalogue.
// FuzzLoadingComputerRecords takes one input (two bytes of version, one byte
// choosing the record, then the record's bytes), reads it, writes it back,
// reads that and writes again: the two writes must agree, and nothing may
// crash, hang or allocate beyond the input. The tests below drive it with
// mutations of valid records; the function also serves a coverage-guided
// fuzzer.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaDesignNotes.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaModelCatalogue.h"
#include "model/MavaMoveableObjectUnit.h"
#include "model/MavaStoredPicture.h"
#include "support/RecordingDialogs.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// The three functions of a kind work on one record that they share, so Write gives whatever the
// last Fill or Read left there. The int is the file version, for records that take it as an
// argument and not from the buffer.
struct TRecordKind {
  const char* Name;
  std::function<void(TMavaFileBuffer&, int)> Read;   // reads into a fresh record and keeps it
  std::function<void(TMavaFileBuffer&, int)> Write;  // writes the record last read
  std::function<void()> Fill;                        // fills the record for a seed
};

// A moveable object with a bit of everything (kind 4, references inside it).
void FillMoveable(TMavaMoveableObjectList& M) {
  M.Clear();
  M.Name = "Davit";
  M.Kind = 4;
  M.WeighAsGroup = true;
  M.ExtraOption = 3;
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  M.Picture = std::make_unique<TMavaStoredPicture>();
  M.Picture->SetImage(image);
  for (int i = 0; i < 2; ++i) {
    TMavaMoveableObjectPosition* p = M.AddPosition();
    p->Name = "P";
    p->Moveable = true;
    p->MoveMaximum = {1, 1, 1};
    p->SharedWithIndex = 3;
    p->Tanks = {nullptr};
  }
  TMavaMoveableObject* part = M.AddObject();
  // The positions are made before the part, which needs them: its default is position 1, it is
  // allowed at 0 and excluded at 1, and the preset places it at 0. The record thus holds
  // references between its own members that reading must restore.
  part->DefaultPosition = M.Positions(1);
  part->HasBallastWeights = true;
  part->BallastWeights = {{"B", 2.0}};
  M.Positions(0)->SetAllowed(part, true);
  M.Positions(1)->SetExcluded(part, true);
  M.AddPreset()->Placements.push_back({part, M.Positions(0), {1, 2, 3}, {4, 5, 6}, 0});
}

// Each record is held by a shared pointer copied into its three functions, so it lives as long as
// the table. The order matters: the third input byte picks by position, from 0 for the
// loading-computer data to 5 for the catalogue categories.
std::vector<TRecordKind> Kinds() {
  std::vector<TRecordKind> kinds;
  auto data = std::make_shared<TMavaLoadicatorData>();
  kinds.push_back({"loading-computer data", [data](TMavaFileBuffer& B, int) { data->LoadBinary(B); },
                   [data](TMavaFileBuffer& B, int) { data->SaveBinary(B); },
                   [data] {
                     data->Clear();
                     // The casts are unchecked, so FirstView and Ports must hold exactly these
                     // kept types after Clear.
                     static_cast<TMavaKeptOutlineView&>(*data->FirstView).Curves = {{{1, 2, true}}};
                     static_cast<TMavaKeptPortList&>(*data->Ports).Ports = {{"Oslo", 5}};
                     data->TankParameters[1].Items.resize(2);
                     data->DesignNotes.AddNote("fuzz")->Text = "n";
                     data->CargoPlanes = {{"D", {0, 0, 1, 2}}};
                     data->TankIds = {1, -1};
                     data->MaxDeckLoads = {{"a", "1,2"}};
                   }});
  auto notes = std::make_shared<TMavaDesignNotes>();
  kinds.push_back({"design notes", [notes](TMavaFileBuffer& B, int V) { notes->LoadFromStream(B, V); },
                   [notes](TMavaFileBuffer& B, int V) { notes->SaveToStream(B, V); },
                   [notes] {
                     notes->Clear();
                     notes->AddNote("fuzz")->Text = "a";
                     // One note fills Text and the other Text2, so a mix-up of the two fields
                     // shows in the bytes.
                     notes->AddNote("fuzz")->Text2 = "b";
                   }});
  auto tank = std::make_shared<TMavaSingleTankRecord>();
  kinds.push_back({"tank parameters", [tank](TMavaFileBuffer& B, int V) { tank->LoadBinary(B, V); },
                   [tank](TMavaFileBuffer& B, int V) { tank->SaveBinary(B, V); },
                   [tank] {
                     tank->Clear();
                     tank->Items.resize(3);
                   }});
  auto moveable = std::make_shared<TMavaMoveableObjectList>();
  kinds.push_back({"moveable object", [moveable](TMavaFileBuffer& B, int) { moveable->LoadBinary(B); },
                   [moveable](TMavaFileBuffer& B, int) { moveable->SaveBinary(B); },
                   [moveable] { FillMoveable(*moveable); }});
  auto entries = std::make_shared<TMavaOrlavoProjects>();
  kinds.push_back({"catalogue", [entries](TMavaFileBuffer& B, int) {
                     // The catalogue loader reports failure by its result. It is passed on as
                     // ReadError because Read judges by that flag alone.
                     if (!LoadModelCatalogue(*entries, B)) B.ReadError = true;
                   },
                   [entries](TMavaFileBuffer& B, int) { SaveModelCatalogue(*entries, B); },
                   [entries] {
                     entries->assign(2, TMavaOrlavoProject{});
                     (*entries)[0].Categories = 9;
                     (*entries)[0].Preview = {1, 2, 3};
                   }});
  auto categories = std::make_shared<TMavaOrlavoProjectTypes>();
  kinds.push_back({"catalogue categories", [categories](TMavaFileBuffer& B, int) {
                     if (!LoadModelCatalogueCategories(*categories, B)) B.ReadError = true;
                   },
                   [categories](TMavaFileBuffer& B, int) { SaveModelCatalogueCategories(*categories, B); },
                   [categories] { *categories = {{"Tugs", 4}, {"Yachts", 9}}; }});
  return kinds;
}

// Built once, so the tests and the fuzz entry point work on the same records, and a record keeps
// its content from one input to the next.
const std::vector<TRecordKind>& AllKinds() {
  static const std::vector<TRecordKind> kinds = Kinds();
  return kinds;
}

void Prepare(TMavaFileBuffer& B, int Version) {
  B.Version = static_cast<std::uint16_t>(Version);
  // Version 146 is the last with single precision; the mutation test runs both 146 and 147 to
  // cover each side.
  B.SinglePrecision = Version < 147;
}

TBytes Write(const TRecordKind& Kind, int Version) {
  TMavaFileBuffer b;
  Prepare(b, Version);
  Kind.Write(b, Version);
  // The braces build the vector from a pair of pointers, copying the bytes before the buffer goes
  // out of scope.
  return {b.GetBytes(), b.GetBytes() + b.Size()};
}

bool Read(const TRecordKind& Kind, int Version, const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer b;
  Prepare(b, Version);
  b.SetSize(static_cast<std::int64_t>(Size));
  // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
  if (Size) std::memcpy(b.GetBytes(), Data, Size);
  // Reading has to start at the first byte of the record just copied in.
  b.Rewind();
  Kind.Read(b, Version);
  return !b.ReadError;
}

}  // namespace

// The fuzz entry point.
int FuzzLoadingComputerRecords(const std::uint8_t* Data, std::size_t Size) {
  // Three bytes are the header alone; an input of just that length tests an empty record.
  if (Size < 3) return 0;
  // Low byte first, and the remainder keeps the version within 0 to 384: the bytes 0x80 0x01 give
  // 384, while 0x81 0x01 make 385 and wrap to 0.
  const int version = (Data[0] | (Data[1] << 8)) % 385;
  const TRecordKind& kind = AllKinds()[Data[2] % AllKinds().size()];
  // Refusing an arbitrary input is a valid outcome. Refusing the bytes that Write produced, as
  // tested below, is a failure.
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

TEST(FuzzLoadingComputerRecords, MutatedRecords) {
  TDialogRecorder rec;
  // A fixed seed repeats the same mutations on each run, so a failure can be reproduced as long as
  // the loops and their lists stay unchanged.
  std::mt19937 random(20261217);
  const auto started = std::chrono::steady_clock::now();
  for (std::size_t k = 0; k < AllKinds().size(); ++k) {
    for (int version : {20, 56, 146, 147, 171, 201, 285, 329, 330, 338, 352, 356, 366, 377, 384}) {
      // Filled anew for each version, because the rounds below read mutated bytes into this same
      // record. The seed is copied out before the first of them.
      AllKinds()[k].Fill();
      const TBytes seedRecord = Write(AllKinds()[k], version);
      // Sixty rounds give each of the four mutations fifteen turns per kind and version.
      for (int round = 0; round < 60; ++round) {
        // The versions listed are at most 384, so the remainder taken by the entry point leaves
        // them unchanged.
        TBytes input = {static_cast<std::uint8_t>(version & 0xFF), static_cast<std::uint8_t>(version >> 8),
                        static_cast<std::uint8_t>(k)};
        TBytes body = seedRecord;
        switch (round % 4) {
          case 0:  // flip a few bytes
            // Flips may hit the same bit twice and cancel out. The test for an empty body also
            // avoids a remainder by zero.
            for (int i = 0; i < 3 && !body.empty(); ++i) body[random() % body.size()] ^= 1u << (random() % 8);
            break;
          case 1:  // a huge or negative 32-bit value somewhere
            if (body.size() >= 4) {
              // The large value lies 15 below the 32-bit maximum, so a reader that adds 16 to it
              // overflows; -5 stands in for a negative count or length.
              const std::int32_t huge = (random() % 2) ? 0x7FFFFFF0 : -5;
              // Starts run from 0 to size - 4, so the four bytes fit: a body of 4 bytes allows
              // only start 0, one of 10 allows 0 to 6.
              std::memcpy(body.data() + random() % (body.size() - 3), &huge, 4);
            }
            break;
          case 2:  // cut short
            // The new length is 0 to size - 1, so a body that is not empty loses at least one
            // byte.
            body.resize(body.empty() ? 0 : random() % body.size());
            break;
          case 3:  // random bytes of the same length
            for (auto& b : body) b = static_cast<std::uint8_t>(random());
            break;
        }
        input.insert(input.end(), body.begin(), body.end());
        FuzzLoadingComputerRecords(input.data(), input.size());
      }
    }
  }
  // Measured once after all rounds, so it catches slow reading in total but cannot stop a round
  // that never ends.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// A 16 MB input of one repeated byte reads without a huge allocation or a
// hang, whatever record it is given to.
TEST(FuzzLoadingComputerRecords, LargeUniformInput) {
  TDialogRecorder rec;
  for (std::uint8_t fill : {0x00, 0x01, 0x7F, 0xFF}) {
    // Made once per fill value and reused for each kind, as only the three header bytes are
    // overwritten. Nearly 16 MB of record remain, so a count read from them can be large and still
    // have many bytes behind it.
    TBytes input(16u << 20, fill);
    for (std::size_t k = 0; k < AllKinds().size(); ++k) {
      input[0] = 0x80;
      input[1] = 0x01;  // version 384
      input[2] = static_cast<std::uint8_t>(k);
      FuzzLoadingComputerRecords(input.data(), input.size());
    }
  }
}
