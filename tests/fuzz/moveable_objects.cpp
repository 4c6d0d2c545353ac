// A moveable object's record (positions, parts, position lists, presets,
// picture) at a version: read it, write it, read that again and write once
// more; the two writes agree byte for byte. Without an owner every index of
// a tank, layer, weight group or shared object reads as none.
//   input: version byte, then the record
#include <QImage>

#include "FuzzTarget.h"
#include "model/MavaMoveableObjectUnit.h"
#include "model/MavaStoredPicture.h"

namespace {

// FuzzSeeds picks entries by position, so inserting or removing one shifts the versions its seeds
// are written at.
const std::vector<std::uint16_t> kVersions = {20,  58,  59,  78,  79,  111, 112, 126, 127, 176, 177, 205, 206, 213,
                                              214, 269, 270, 272, 337, 338, 345, 346, 349, 350, 353, 354, 355, 356,
                                              357, 358, 365, 366, 375, 376, 377, 384};

// Reader and writer buffers both pass through here with the same version, so that they agree on
// the number format. In the list above, 127 and below set SinglePrecision, and 176 and up clear
// it.
void Prepare(TMavaFileBuffer& B, std::uint16_t Version) {
  B.Version = Version;
  B.SinglePrecision = Version < 147;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // The version byte must exist before Data[0] is read; an input of one byte goes on with an empty
  // record.
  if (Size < 1) return 0;
  const std::uint16_t version = fuzz::PickVersion(Data[0], kVersions);
  TMavaFileBuffer input;
  Prepare(input, version);
  fuzz::Fill(input, Data + 1, Size - 1);
  TMavaMoveableObjectList read;
  read.LoadBinary(input);
  if (input.ReadError) return 0;
  TMavaFileBuffer first;
  Prepare(first, version);
  read.SaveBinary(first);
  first.Rewind();
  first.ShowReadError = false;
  TMavaMoveableObjectList again;
  again.LoadBinary(first);
  FUZZ_CHECK(!first.ReadError, "written record unreadable");
  // ReadError does not show bytes left over after a successful read, so the position is compared
  // with the size as well.
  FUZZ_CHECK(first.Position() == first.Size(), "written record not read to its end");
  TMavaFileBuffer second;
  Prepare(second, version);
  again.SaveBinary(second);
  // The comparison is between the two writes, not with the input, whose bytes may differ from the
  // written form and may go on after the record.
  FUZZ_CHECK(fuzz::Bytes(first) == fuzz::Bytes(second), "second write differs");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  TMavaMoveableObjectList m;
  m.Name = "Davit";
  m.Kind = 4;
  m.WeighAsGroup = true;
  m.ExtraOption = 3;
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  m.Picture = std::make_unique<TMavaStoredPicture>();
  m.Picture->SetImage(image);
  // The two positions differ on purpose: the first has MaxObjects 0 and is not moveable, the
  // second has 1 and is.
  for (int i = 0; i < 2; ++i) {
    TMavaMoveableObjectPosition* p = m.AddPosition();
    p->Name = "P";
    p->MaxObjects = static_cast<std::uint16_t>(i);
    p->Moveable = i == 1;
    p->MoveMaximum = {1, 1, 1};
    p->SharedWithIndex = 3;
    p->Tanks = {nullptr};
  }
  TMavaMoveableObject* part = m.AddObject();
  // Positions are added before parts and presets because these refer to them by pointer.
  part->DefaultPosition = m.Positions(1);
  part->LinkKind = 2;
  part->HasBallastWeights = true;
  part->BallastWeights = {{"B", 2.0}};
  m.AddObject()->Name = "second";
  // The same part is allowed at the first position and excluded from the second, which is also its
  // default.
  m.Positions(0)->SetAllowed(part, true);
  m.Positions(1)->SetExcluded(part, true);
  TMavaMoveableObjectPreset* preset = m.AddPreset();
  preset->Placements.push_back({part, m.Positions(1), {1, 2, 3}, {4, 5, 6}, 0});
  preset->Placements.push_back({part, m.Positions(0), {1, 2, 3}, {4, 5, 6}, 0});
  std::vector<std::string> seeds;
  // These are indices into kVersions, not versions: 1 stands for 58 and 35, the last entry, for
  // 384. The index itself becomes the seed's first byte.
  for (std::uint8_t i : {1, 4, 6, 8, 10, 12, 16, 19, 21, 23, 27, 29, 31, 33, 34, 35}) {
    TMavaFileBuffer b;
    Prepare(b, kVersions[i]);
    m.SaveBinary(b);
    seeds.push_back(std::string(1, static_cast<char>(i)) + fuzz::Bytes(b));
  }
  return seeds;
}
