// The ballast water exchange's section of a model file, read against a
// model of three tanks and two loading conditions: the first input byte
// picks one of the versions that changed the section, the rest is the
// section. What was read is written, read again and written again; the two
// writes agree (the first already names only tanks and conditions that
// exist and holds only operating records).
#include <memory>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaBallastWaterExchange.h"
#include "loading/MavaLoadCaseList.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

const std::vector<std::uint16_t>& BweVersions() {
  static const std::vector<std::uint16_t> v = {151, 184, 185, 240, CurrentVersion};
  return v;
}

TTavren& BweModel() {
  static std::unique_ptr<TTavren> model = [] {
    std::unique_ptr<TTavren> m = TTavren::Create();
    for (int i = 0; i < 3; ++i) TankListOf(m.get())->AddTank(TTavrenBase::Create<TMavaTank>(m.get()));
    TankListOf(m.get())->Reindex();
    LoadCaseListOf(m.get())->AddLoadCase()->SetName("One");
    LoadCaseListOf(m.get())->AddLoadCase()->SetName("Two");
    return m;
  }();
  return *model;
}

std::string WriteBwe(TMavaBallastWaterExchange& X, std::uint16_t Version) {
  TMavaFileBuffer b;
  fuzz::PrepareVersion(b, Version);
  X.SaveBinary(b);
  return fuzz::Bytes(b);
}

bool ReadBwe(TMavaBallastWaterExchange& X, const std::uint8_t* Data, std::size_t Size, std::uint16_t Version) {
  TMavaFileBuffer b;
  fuzz::PrepareVersion(b, Version);
  fuzz::Fill(b, Data, Size);
  X.LoadBinary(b);
  return !b.ReadError;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::uint16_t version = fuzz::PickVersion(Data[0], BweVersions());
  TMavaBallastWaterExchange& x = *BallastWaterExchangeOf(&BweModel());
  if (!ReadBwe(x, Data + 1, Size - 1, version)) return 0;
  const std::string written = WriteBwe(x, version);
  FUZZ_CHECK(ReadBwe(x, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version),
             "the written exchange does not read");
  FUZZ_CHECK(WriteBwe(x, version) == written, "the exchange reads back otherwise");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  TTavren& model = BweModel();
  TMavaBallastWaterExchange& x = *BallastWaterExchangeOf(&model);
  const std::vector<std::uint16_t>& versions = BweVersions();
  for (std::size_t i = 0; i < versions.size(); ++i) {
    x.Clear();
    x.PumpCapacity = 250.0;
    x.SummaryOption = i % 2;
    x.ReportKind = 0;
    for (int c = 0; c < 2; ++c) {
      TMavaBallastWaterCondition* cond = x.AddCondition();
      cond->LoadCase = LoadCaseListOf(&model)->LoadCase(c);
      for (int s = 0; s < 2; ++s) {
        TMavaBallastExchangeStage* stage = cond->AddStage();
        stage->Name = "Stage " + std::to_string(s + 1);
        stage->Data.push_back({TankListOf(&model)->Tank(s), true, 40.0 + s, 1.025, 0, 0.0, false,
                               static_cast<std::uint8_t>(s + 1)});
        stage->Data.push_back({TankListOf(&model)->Tank(2), false, 5.0});
      }
    }
    seeds.push_back(std::string(1, static_cast<char>(i)) + WriteBwe(x, versions[i]));
  }
  x.Clear();
  return seeds;
}
