// The records of critical points and wind silhouettes, and the clipboard
// block of a copied critical point. The first byte picks the record (its
// lowest two bits: 0 the critical-point list, 1 a wind silhouette, 2 the
// clipboard block) and the file version; the rest is the record or block.
// Read, written, read and written again; both writes agree.
#include <map>
#include <memory>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaWindSilhouette.h"
#include "model/TavrenUnit.h"
#include "platform/MavaClipboardService.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

// An input's first byte picks an entry of this list, not a version number, so inserting or moving
// an entry changes the version at which saved inputs are read.
const std::vector<std::uint16_t> kPointVersions = {22, 29, 30, 34, 35, 62, 142, 143, 222, 230, 239, 240, 258, 311, 384};

// Keeps the latest block per MIME name in memory, so paste and copy run without the system
// clipboard. For a name not stored, GetData returns false and leaves Bytes as it was.
class TFuzzClipboard final : public IMavaClipboardService {
public:
  bool SetData(const std::string& Mime, const std::vector<std::uint8_t>& Bytes) override {
    Data[Mime] = Bytes;
    return true;
  }
  bool GetData(const std::string& Mime, std::vector<std::uint8_t>& Bytes) override {
    auto It = Data.find(Mime);
    if (It == Data.end()) return false;
    Bytes = It->second;
    return true;
  }
  std::map<std::string, std::vector<std::uint8_t>> Data;
};

// Must be the name under which a critical point stores its block. With another name Data[kMime]
// would yield an empty block both times, and comparing the two copies would pass without testing
// anything.
const std::string kMime = "application/x-orlavo-CF_CRITICALPOINT";

// Built at the first call and kept for the whole run, so its list of points outlives a single
// input. PasteAndCopy and FuzzSeeds therefore clear the list before they add their own.
TTavren& PointsModel() {
  // Three tanks that indexes 0..2 name.
  static std::unique_ptr<TTavren> Model = [] {
    auto M = TTavren::Create();
    for (int i = 0; i < 3; ++i) {
      TMavaTank* t = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
      t->Name = "Tank " + std::to_string(i + 1);
    }
    return M;
  }();
  return *Model;
}

// Installs the clipboard on each call, so one call must come before a point is pasted or copied.
TFuzzClipboard& Clipboard() {
  static TFuzzClipboard C;
  InstallClipboardService(&C);
  return C;
}

// Reading and writing need the same version and precision, so both are set here before a buffer is
// filled or written.
void PrepareBuffer(TMavaFileBuffer& B, std::uint16_t Version) {
  B.Version = Version;
  B.SinglePrecision = Version < Fv500;
}

// The record's bytes after reading Data into the model's list or a silhouette.
std::string ReadAndWrite(int Kind, const std::uint8_t* Data, std::size_t Size, std::uint16_t Version) {
  TTavren& M = PointsModel();
  TMavaFileBuffer In;
  PrepareBuffer(In, Version);
  fuzz::Fill(In, Data, Size);
  TMavaFileBuffer Out;
  PrepareBuffer(Out, Version);
  // The caller handles kinds 2 and 3 itself, which leaves 1 for the other branch. Points go
  // through the model's shared list, whereas the silhouette is new for each call.
  if (Kind == 0) {
    M.CriticalPoints->LoadBinary(In);
    M.CriticalPoints->SaveBinary(Out);
  } else {
    std::unique_ptr<TMavaWindSilhouette> S = TTavrenBase::Create<TMavaWindSilhouette>(&M);
    S->LoadBinary(In);
    S->SaveBinary(Out);
  }
  return fuzz::Bytes(Out);
}

// The block a point pasted from Block copies back.
std::vector<std::uint8_t> PasteAndCopy(const std::vector<std::uint8_t>& Block) {
  TTavren& M = PointsModel();
  M.CriticalPoints->Clear();
  Clipboard().Data[kMime] = Block;
  TMavaCriticalPoint* P = M.CriticalPoints->Add(CtMarker);
  P->PasteFromClipboard();
  // Emptied between paste and copy, so that the bytes returned come from the point and cannot be
  // the block just pasted.
  Clipboard().Data.clear();
  P->CopyToClipboard();
  return Clipboard().Data[kMime];
}

}  // namespace

// The first writing is the reference, not the input, as arbitrary bytes need not have the form the
// program writes. A first byte of 5 gives kind 5 & 3 = 1, a silhouette, and 5 >> 2 = 1 to pick the
// version.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const int kind = Data[0] & 3;
  const std::uint16_t version = fuzz::PickVersion(static_cast<std::uint8_t>(Data[0] >> 2), kPointVersions);
  if (kind == 2 || kind == 3) {
    const std::vector<std::uint8_t> block(Data + 1, Data + Size);
    const std::vector<std::uint8_t> copied = PasteAndCopy(block);
    FUZZ_CHECK(PasteAndCopy(copied) == copied, "pasted critical point differs");
    return 0;
  }
  const std::string written = ReadAndWrite(kind, Data + 1, Size - 1, version);
  const std::string again =
      ReadAndWrite(kind, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version);
  FUZZ_CHECK(again == written, kind == 0 ? "critical points differ" : "wind silhouette differs");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  TTavren& M = PointsModel();
  // Positions 0, 2 and so on up to 14 give eight versions from 22 to 384, with two seeds each.
  for (std::size_t i = 0; i < kPointVersions.size(); i += 2) {
    M.CriticalPoints->Clear();
    const std::uint16_t v = kPointVersions[i];
    TMavaCriticalPoint* A = M.CriticalPoints->Add(CtEscapeRoute);
    A->Name = "Escape \xc3\xa9";
    A->Location = {1, 2, 3};
    A->SetCompartment1(M.TankList->GetTank(0));
    A->SetCompartment2(M.TankList->GetTank(2));
    TMavaCriticalPoint* B = M.CriticalPoints->Add(CtTankConnectionProtected);
    B->Symmetric = true;
    B->SetCompartment1(M.TankList->GetTank(1));
    M.CriticalPoints->Add(CtWatertight)->PointValue = 1.5;
    TMavaFileBuffer b;
    PrepareBuffer(b, v);
    M.CriticalPoints->SaveBinary(b);
    // The position sits above the two kind bits: position 4, version 35, gives the byte 16, and
    // the silhouette seed below gets 17.
    seeds.push_back(std::string(1, static_cast<char>(i << 2)) + fuzz::Bytes(b));

    std::unique_ptr<TMavaWindSilhouette> S = TTavrenBase::Create<TMavaWindSilhouette>(&M);
    S->Name = "Silhouette";
    S->HorizontalAreas.push_back({"Deck", 10.0, 1.0, 5.0, 2});
    TMavaWindSilhouetteItem* I = S->AddItem();
    I->Kind = 1;
    I->SetPoints({{0, 0, 0}, {4, 0, 0}, {4, 0, 3}});
    TMavaFileBuffer s;
    PrepareBuffer(s, v);
    S->SaveBinary(s);
    seeds.push_back(std::string(1, static_cast<char>((i << 2) | 1)) + fuzz::Bytes(s));
  }
  // The list still holds the points of the last pass, so Point(0) is its escape route.
  Clipboard().Data.clear();
  M.CriticalPoints->Point(0)->CopyToClipboard();
  const std::vector<std::uint8_t> block = Clipboard().Data[kMime];
  seeds.push_back(std::string(1, '\x02') + std::string(block.begin(), block.end()));
  M.CriticalPoints->Clear();
  return seeds;
}
