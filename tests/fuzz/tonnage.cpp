// The tonnage data of a model file, read against a tank list of four tanks:
// one byte picks single or double precision, the rest is the record. Read
// and written three times; the last two writes agree (see below).
#include <memory>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

TTavren& TonnageModel() {
  static std::unique_ptr<TTavren> model = [] {
    std::unique_ptr<TTavren> m = TTavren::Create();
    for (int i = 0; i < 4; ++i) TankListOf(m.get())->AddTank(TTavrenBase::Create<TMavaTank>(m.get()));
    TankListOf(m.get())->Reindex();
    return m;
  }();
  return *model;
}

void PrepareTonnageBuffer(TMavaFileBuffer& B, bool Single) {
  B.Version = CurrentVersion;
  B.SinglePrecision = Single;
  B.ShowReadError = false;
}

std::string WriteTonnage(const TMavaTonnageCalculation& T, bool Single) {
  TMavaFileBuffer b;
  PrepareTonnageBuffer(b, Single);
  T.SaveBinary(b);
  return fuzz::Bytes(b);
}

bool ReadTonnage(TMavaTonnageCalculation& T, const std::uint8_t* Data, std::size_t Size, bool Single) {
  TMavaFileBuffer b;
  PrepareTonnageBuffer(b, Single);
  fuzz::Fill(b, Data, Size);
  T.LoadBinary(b);
  return !b.ReadError;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const bool single = (Data[0] & 1) != 0;
  TTavren& model = TonnageModel();
  TMavaTonnageCalculation first(&model);
  if (!ReadTonnage(first, Data + 1, Size - 1, single)) return 0;
  // An index that names no tank is an empty entry, written as -1, which
  // reads as no entry at all: the record settles on its second reading.
  std::string written = WriteTonnage(first, single);
  for (int round = 0; round < 2; ++round) {
    TMavaTonnageCalculation again(&model);
    FUZZ_CHECK(ReadTonnage(again, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), single),
               "the written tonnage data does not read");
    const std::string rewritten = WriteTonnage(again, single);
    if (round == 1) FUZZ_CHECK(rewritten == written, "the tonnage data reads back otherwise");
    written = rewritten;
  }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  TTavren& model = TonnageModel();
  for (const bool single : {false, true}) {
    TMavaTonnageCalculation t(&model);
    t.Flag = false;
    t.FirstValue = 1234.5;
    t.SecondValue = 321.0;
    t.FirstInteger = 3;
    t.SecondInteger = -2;
    t.FirstParameters = {{"Hold 1", 810.25}, {"", 0.5}};
    t.SecondParameters = {{"Deck", 12.0}};
    TMavaTankListBase& tanks = *model.TankList;
    t.Spaces = {tanks.GetTank(2), nullptr, tanks.GetTank(0), tanks.GetTank(3)};
    seeds.push_back(std::string(1, single ? '\1' : '\0') + WriteTonnage(t, single));
  }
  return seeds;
}
