// The loading-computer data and the records inside it: read the data, the
// design notes or a tank-parameter record at a version, write it, read that
// again and write once more; the two writes agree byte for byte.
//   input: version byte, record byte (0 data, 1 design notes, 2 tank
//   parameters), then the record
#include "FuzzTarget.h"
#include "model/MavaDesignNotes.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaLoadicatorView.h"
#include "model/MavaPortList.h"

namespace {

const std::vector<std::uint16_t> kVersions = {20,  55,  56,  146, 158, 159, 160, 170, 171, 186, 187, 190, 191, 201,
                                              208, 209, 220, 221, 222, 223, 285, 329, 330, 334, 338, 351, 352, 362,
                                              384};

void Prepare(TMavaFileBuffer& B, std::uint16_t Version) {
  B.Version = Version;
  B.SinglePrecision = Version < 147;
}

// Reads the record chosen by Kind from B into fresh objects and writes it to Out.
bool ReadAndWrite(int Kind, TMavaFileBuffer& B, TMavaFileBuffer& Out) {
  const std::uint16_t v = B.Version;
  Prepare(Out, v);
  switch (Kind) {
    case 0: {
      TMavaLoadicatorData data;
      data.LoadBinary(B);
      if (B.ReadError) return false;
      data.SaveBinary(Out);
      break;
    }
    case 1: {
      TMavaDesignNotes notes;
      notes.LoadFromStream(B, v);
      if (B.ReadError) return false;
      notes.SaveToStream(Out, v);
      break;
    }
    default: {
      TMavaSingleTankRecord record;
      record.LoadBinary(B, v);
      if (B.ReadError) return false;
      record.SaveBinary(Out, v);
      break;
    }
  }
  return true;
}

std::string Seed(std::uint8_t VersionIndex, std::uint8_t Kind, const TMavaFileBuffer& Record) {
  return std::string{static_cast<char>(VersionIndex), static_cast<char>(Kind)} + fuzz::Bytes(Record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  const std::uint16_t version = fuzz::PickVersion(Data[0], kVersions);
  const int kind = Data[1] % 3;
  TMavaFileBuffer input;
  Prepare(input, version);
  fuzz::Fill(input, Data + 2, Size - 2);
  TMavaFileBuffer first;
  if (!ReadAndWrite(kind, input, first)) return 0;
  first.Rewind();
  first.ShowReadError = false;
  TMavaFileBuffer second;
  FUZZ_CHECK(ReadAndWrite(kind, first, second), "written record unreadable");
  FUZZ_CHECK(fuzz::Bytes(first) == fuzz::Bytes(second), "second write differs");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  TMavaLoadicatorData data;
  auto curve = TMavaSpline::Create();
  curve->AddWithKnuckle({1, 0, 2}, true);
  curve->AddWithKnuckle({3, 0, 4}, false);
  static_cast<TMavaLoadicatorView&>(*data.FirstView).AddCurve(std::move(curve));
  static_cast<TMavaPortList&>(*data.Ports).AddPort("Oslo")->Colour = 5;
  data.TankParameters[0].Items.resize(2);
  data.TankParameters[2].Items.resize(1);
  data.DesignNotes.AddNote("fuzz")->Text = "note";
  data.CargoPlanes = {{"D1", {0, 0, 1, 2}}, {"D2", {0, 0, 1, 5}}};
  data.TankIds = {1, -1};
  data.MaxDeckLoads = {{"Deck", "1, 2,3"}};
  for (std::uint8_t i : {2, 5, 8, 12, 22, 25, 28}) {
    TMavaFileBuffer b;
    Prepare(b, kVersions[i]);
    data.SaveBinary(b);
    seeds.push_back(Seed(i, 0, b));
  }
  for (std::uint8_t i : {21, 22}) {
    TMavaFileBuffer b;
    Prepare(b, kVersions[i]);
    data.DesignNotes.SaveToStream(b, kVersions[i]);
    seeds.push_back(Seed(i, 1, b));
  }
  for (std::uint8_t i : {7, 14, 20}) {
    TMavaFileBuffer b;
    Prepare(b, kVersions[i]);
    data.TankParameters[0].SaveBinary(b, kVersions[i]);
    seeds.push_back(Seed(i, 2, b));
  }
  return seeds;
}
