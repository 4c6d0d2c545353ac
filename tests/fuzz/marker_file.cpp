// Marker files: read the input as a marker file (plain or compressed
// container), write what was read at its own version, read that again and
// write once more; the two writes agree byte for byte.
#include "FuzzTarget.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaSpline.h"
#include "model/MavaMarkerFile.h"

namespace {

// The list only borrows its pointers from Curves, which keeps ownership and must outlive the call.
// An empty Curves is allowed and gives a file without curves.
std::string WriteMarkers(const std::vector<std::unique_ptr<TMavaSpline>>& Curves, std::uint16_t Version) {
  std::vector<TMavaSpline*> list;
  for (const auto& c : Curves) list.push_back(c.get());
  TMavaFileBuffer B;
  SaveMarkerFile(B, Version, list);
  return fuzz::Bytes(B);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // The limit is a static member, so it holds for every buffer, and it must be set before
  // Decompress below runs.
  TMavaFileBuffer::MaxDecompressedSize = fuzz::kFuzzCeiling;
  TMavaFileBuffer input;
  input.ShowReadError = false;
  if (!input.LoadFromBytes(Data, Size)) return 0;
  // Plain input skips Decompress and goes on; only a container that fails to unpack stops here.
  if (input.IsCompressed() && !input.Decompress()) return 0;
  input.Rewind();
  std::vector<std::unique_ptr<TMavaSpline>> read;
  std::uint16_t version = 0;
  if (!LoadMarkerFile(input, read, version)) {
    // A refused file must leave the vector empty, even when the failure comes after some curves
    // were read.
    FUZZ_CHECK(read.empty(), "a failed read keeps curves");
    return 0;
  }
  const std::string first = WriteMarkers(read, version);
  TMavaFileBuffer again;
  again.ShowReadError = false;
  // These are the plain bytes without a container, so this pass needs no Decompress.
  again.AddData(first.data(), static_cast<std::int64_t>(first.size()));
  again.Rewind();
  std::vector<std::unique_ptr<TMavaSpline>> second;
  std::uint16_t secondVersion = 0;
  FUZZ_CHECK(LoadMarkerFile(again, second, secondVersion), "written marker file unreadable");
  // Checked before the rewrite, because secondVersion also decides the version of the second
  // write.
  FUZZ_CHECK(secondVersion == version && second.size() == read.size(), "version or count differs");
  FUZZ_CHECK(WriteMarkers(second, secondVersion) == first, "second write differs");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  std::vector<std::unique_ptr<TMavaSpline>> curves;
  for (int m = 0; m < 2; ++m) {
    auto c = TMavaSpline::Create();
    // Only the third point of each curve passes true: for m = 1 and i = 2 that is the point {2,
    // 0.5, 1}.
    for (int i = 0; i < 4; ++i) c->AddWithKnuckle({1.0 * i, 0.5 * m, 0.25 * i * i}, i == 2);
    curves.push_back(std::move(c));
  }
  for (std::uint16_t version : {std::uint16_t(CurrentVersion), std::uint16_t(Fv311), std::uint16_t(Fv300)}) {
    const std::string plain = WriteMarkers(curves, version);
    seeds.push_back(plain);
    // As the export writes it: the container, compressed by the version.
    TMavaFileBuffer B;
    B.AddData(plain.data(), static_cast<std::int64_t>(plain.size()));
    // Compress works on B itself, so the header is taken afterwards and put in front of the
    // compressed bytes. If it returns false, the version has only its plain seed.
    if (B.Compress(MarkerFileCompression(version))) {
      const TMavaFileBufferPreviewData none;
      seeds.push_back(B.GetHeader(none) + fuzz::Bytes(B));
    }
  }
  seeds.push_back(WriteMarkers({}, CurrentVersion));
  // The length 7 is spelled out because the literal begins with a zero byte.
  seeds.push_back(std::string("\x00\x7f\x01\xff\xff\xff\x7f", 7));
  return seeds;
}
