// The skeleton's record: its planes (each with its kind's fields), the
// frame table and the skeleton settings. The first byte picks the file
// version (with its precision); the rest is the record. Read, written, read
// and written again; both writes agree. A record read whole also answers
// the table's and the planes' questions without trouble.
#include <memory>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"

namespace {

const std::vector<std::uint16_t> kSkeletonVersions = {Fv347, Fv447, Fv628, Fv706, Fv711, Fv713, fv1710};

TTavren& SkeletonModel() {
  static std::unique_ptr<TTavren> Model = TTavren::Create();
  return *Model;
}

void PrepareSkeletonBuffer(TMavaFileBuffer& B, std::uint16_t Version) {
  B.Version = Version;
  B.SinglePrecision = Version < 147;
}

std::string SaveSkeleton(TMavaSkeleton& S, std::uint16_t Version) {
  TMavaFileBuffer b;
  PrepareSkeletonBuffer(b, Version);
  S.SaveBinary(b);
  return fuzz::Bytes(b);
}

bool LoadSkeleton(TMavaSkeleton& S, const std::uint8_t* Data, std::size_t Size, std::uint16_t Version) {
  TMavaFileBuffer b;
  PrepareSkeletonBuffer(b, Version);
  fuzz::Fill(b, Data, Size);
  S.LoadBinary(b);
  return !b.ReadError;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::uint16_t version = fuzz::PickVersion(Data[0], kSkeletonVersions);
  TMavaSkeleton first(&SkeletonModel()), second(&SkeletonModel());
  if (!LoadSkeleton(first, Data + 1, Size - 1, version)) return 0;
  const std::string written = SaveSkeleton(first, version);
  FUZZ_CHECK(LoadSkeleton(second, reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), version),
             "skeleton written could not be read");
  FUZZ_CHECK(SaveSkeleton(second, version) == written, "skeleton differs");
  // What drawing and naming ask of what was read.
  const TMavaFrameTable& table = second.FrameTable;
  for (double x : {-1e9, -12.5, 0.0, 3.3, 1e9}) {
    (void)table.FrameNumberAt(x);
    (void)table.FrameText(x, false);
  }
  (void)table.RulerTicks(-50.0, 150.0);
  double x = 0.0;
  (void)table.PositionOfFrame("#12+300", x);
  for (std::int32_t i = 0; i < second.PlaneCount(); ++i) {
    TMavaSkeletonPlane* p = second.GetPlane(i);
    (void)p->GetPlane();
    (void)p->DefaultName(true);
  }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (std::size_t i = 0; i < kSkeletonVersions.size(); ++i) {
    TMavaSkeleton s(&SkeletonModel());
    s.FrameTable.ZeroPosition = 10.0;
    s.FrameTable.Reversed = i % 2 == 1;
    s.FrameTable.Items = {{0, 600.0, 0.0}, {20, 700.0, 0.0}};
    s.FrameTable.Recalculate(true);
    s.Settings.SkeletonNumber1 = 3;
    TMavaSkeletonPlane* bulkhead = s.NewPlane({1, 0, 0, -16});
    bulkhead->Name = "BH#10";
    bulkhead->FrameReference = "#10";
    TMavaSkeletonPlane* sloped = s.NewPlane(PlanePoints({0, 0, 1}, {10, 0, 1}, {0, 2, 3}));
    sloped->Name = i % 2 ? "Hopper" : "Hopper \xc3\xa9";
    sloped->Points[0] = {0, 0, 1};
    sloped->Points[1] = {10, 0, 1};
    sloped->Points[2] = {0, 2, 3};
    s.NewPlane({0, 0, 1, -4})->Name = "Main deck";
    s.NewPlane({0, 1, 0, -2})->Flag711 = true;
    seeds.push_back(std::string(1, static_cast<char>(i)) + SaveSkeleton(s, kSkeletonVersions[i]));
  }
  return seeds;
}
