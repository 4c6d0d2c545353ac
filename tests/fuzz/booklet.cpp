// The stability booklet's section of the model file, read against a model
// of three tanks, two loading conditions and two wind silhouettes: two bytes
// pick the file version, the rest is the section. Read and written three
// times; the last two writes agree (indexes that name nothing and pictures
// above 24 bits settle on the first reading).
#include <memory>

#include "FuzzTarget.h"
#include "drawings/MavaStabilityBook.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaWindSilhouette.h"
#include "model/TavrenUnit.h"
#include "support/ModelFileRoundTrip.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

TTavren& BookletModel() {
  static std::unique_ptr<TTavren> model = [] {
    std::unique_ptr<TTavren> m = TTavren::Create();
    for (int i = 0; i < 3; ++i) TankListOf(m.get())->AddTank(TTavrenBase::Create<TMavaTank>(m.get()));
    TankListOf(m.get())->Reindex();
    for (int i = 0; i < 2; ++i) {
      LoadCaseListOf(m.get())->AddLoadCase();
      m->WindSilhouettes.Add(TTavrenBase::Create<TMavaWindSilhouette>(m.get()).release());
    }
    return m;
  }();
  return *model;
}

std::string WriteBooklet(TMavaStabilityBook& Book, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  Book.SaveBinary(b);
  return fuzz::Bytes(b);
}

bool ReadBooklet(TMavaStabilityBook& Book, const std::uint8_t* Data, std::size_t Size, std::uint16_t Version) {
  TMavaFileBuffer b;
  fuzz::Fill(b, Data, Size);
  b.Version = Version;
  Book.LoadBinary(b);
  return !b.ReadError;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  // The versions that hold the section.
  const std::uint16_t version = static_cast<std::uint16_t>(173 + (Data[0] | (Data[1] << 8)) % (384 - 173 + 1));
  TTavren& model = BookletModel();
  TMavaStabilityBook first(&model);
  if (!ReadBooklet(first, Data + 2, Size - 2, version)) return 0;
  std::string written = WriteBooklet(first, version);
  for (int round = 0; round < 2; ++round) {
    TMavaStabilityBook again(&model);
    FUZZ_CHECK(ReadBooklet(again, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version),
               "the written booklet does not read");
    const std::string rewritten = WriteBooklet(again, version);
    if (round == 1) FUZZ_CHECK(rewritten == written, "the booklet reads back otherwise");
    written = rewritten;
  }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  TTavren& model = BookletModel();
  modelfile::AddBookletChapters(model);
  for (const std::uint16_t version : {197, 230, 300, 384}) {
    const std::uint16_t picked = static_cast<std::uint16_t>(version - 173);
    std::string seed{static_cast<char>(picked & 0xFF), static_cast<char>(picked >> 8)};
    seeds.push_back(seed + WriteBooklet(*StabilityBookOf(&model), version));
  }
  model.StabilityBook->Clear();
  return seeds;
}
