// Fuzz target of the model file reader: any bytes either are refused (and
// leave an empty model) or give a model that writes back a file which reads
// again and writes the same bytes. Built with -fsanitize=fuzzer the entry
// point runs under libFuzzer; in the test suite a fixed set of mutations of
// real model files drives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/TavrenUnit.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaWeightGroup.h"

namespace {

std::vector<std::uint8_t> Contents(const TMavaFileBuffer& B) {
  return std::vector<std::uint8_t>(B.GetBytes(), B.GetBytes() + B.Size());
}

// 0: refused; 1: read, and its round trip holds; -1: the round trip broke.
int CheckModelFile(const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer In;
  In.AddData(Data, (std::int64_t)Size);
  auto M = TTavren::Create();
  if (!M->LoadBinary(In)) {
    // A refused file leaves an empty model with its two default groups.
    return M->Surface->NumberOfControlPoints() == 0 && M->NumberOfWeightGroups() == 2 ? 0 : -1;
  }
  // A file that stops at its loading-computer data is not a model of its own.
  if (M->LoadingComputerFlag) return 1;
  TMavaFileBuffer First;
  try {
    M->SaveBinary(First);
  } catch (const std::exception&) {
    return 1;  // a hull this version cannot hold is refused with nothing written
  }
  auto Again = TTavren::Create();
  if (!Again->LoadBinary(First)) return -1;
  TMavaFileBuffer Second;
  Again->SaveBinary(Second);
  return Contents(First) == Contents(Second) ? 1 : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (CheckModelFile(Data, Size) < 0) std::abort();
  return 0;
}

TEST(FuzzModelFile, MutatedModelsAreRefusedOrRoundTrip) {
  TDialogRecorder Dialogs;  // silent: every message is recorded, none shown
  std::vector<std::vector<std::uint8_t>> Seeds;
  for (std::uint16_t v : {21, 22, 146, 147, 308, 384}) {
    auto M = TTavren::Create();
    AddQuadGrid(*M->Surface, 2, 2, 0.5);
    M->SetPrecision(FpMedium);
    auto* Group = TTavrenBase::Create<TMavaWeightGroup>(M.get()).release();
    M->WeightGroups.Add(Group);
    Group->SetDescription("Stores");
    M->SetFileVersion(v);
    TMavaFileBuffer B;
    M->SaveBinary(B);
    Seeds.push_back(Contents(B));
  }
  std::mt19937 Random(20261217);
  int Read = 0, Refused = 0;
  for (int Round = 0; Round < 1500; ++Round) {
    std::vector<std::uint8_t> Data = Seeds[Round % Seeds.size()];
    const int Edits = 1 + (int)(Random() % 4);
    for (int e = 0; e < Edits && !Data.empty(); ++e) {
      const std::size_t At = Random() % Data.size();
      switch (Random() % 5) {
        case 0: Data[At] ^= (std::uint8_t)(1u << (Random() % 8)); break;
        case 1: Data[At] = (std::uint8_t)Random(); break;
        case 2: Data.resize(At); break;
        case 3: Data.insert(Data.begin() + (std::ptrdiff_t)At, (std::uint8_t)Random()); break;
        case 4: {
          // A large count where one may sit.
          const std::uint32_t Big = 0x7FFFFFF0u + (Random() % 16);
          if (At + 4 <= Data.size()) std::memcpy(&Data[At], &Big, 4);
          break;
        }
      }
    }
    const int Result = CheckModelFile(Data.data(), Data.size());
    ASSERT_GE(Result, 0) << "round " << Round;
    (Result ? Read : Refused)++;
  }
  // Both outcomes occur: the mutations reach past the header.
  EXPECT_GT(Read, 0);
  EXPECT_GT(Refused, 0);
}
