// The ribbon's stored image lists: read, write again, read that and compare.
#include <QImage>

#include "FuzzTarget.h"
#include "ui/RibbonImageList.h"

// Treats the same exception in two ways: an input the list refuses ends the run quietly, but once
// one was accepted, a refusal of the bytes saved from it is a failure. Counts and sizes are
// compared before the pictures, so the index used is good for both lists.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TRibbonImageList list;
  try {
    list.LoadFromBytes(Data, Size);
  } catch (const EImageListError&) {
    return 0;
  }
  const std::vector<std::uint8_t> stored = list.SaveToBytes();
  TRibbonImageList again;
  try {
    again.LoadFromBytes(stored);
  } catch (const EImageListError&) {
    FUZZ_CHECK(false, "our own image list is unreadable");
  }
  FUZZ_CHECK(again.Count() == list.Count() && again.Width() == list.Width() && again.Height() == list.Height(),
             "list sizes differ");
  for (std::int32_t i = 0; i < list.Count(); ++i) FUZZ_CHECK(again.Image(i) == list.Image(i), "pictures differ");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (const int count : {0, 1, 3}) {
    TRibbonImageList list(4, 3);
    for (int i = 0; i < count; ++i) {
      QImage p(4, 3, QImage::Format_ARGB32);
      // Each picture gets its own colour and a partial alpha, so swapped pictures or lost
      // transparency show up: the third is (80, 175, 7) with alpha 130.
      p.fill(qRgba(40 * i, 255 - 40 * i, 7, 128 + i));
      list.Add(p);
    }
    const std::vector<std::uint8_t> b = list.SaveToBytes();
    seeds.emplace_back(b.begin(), b.end());
  }
  return seeds;
}
