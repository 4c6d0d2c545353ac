// The model catalogue: read the entries or the category list from a
// file-buffer image (plain or compressed), write them, read that again and
// write once more; the two writes agree byte for byte.
//   input: kind byte (even: entries, odd: categories), then the image
#include "FuzzTarget.h"
#include "model/MavaModelCatalogue.h"

namespace {

template <class Array, class Load, class Save>
void RoundTrip(const std::uint8_t* Data, std::size_t Size, Load LoadArray, Save SaveArray) {
  TMavaFileBuffer input;
  input.ShowReadError = false;
  if (!input.LoadFromBytes(Data, Size)) return;
  Array read;
  if (!LoadArray(read, input)) return;
  TMavaFileBuffer first;
  SaveArray(read, first);
  first.Rewind();
  first.ShowReadError = false;
  Array again;
  FUZZ_CHECK(LoadArray(again, first), "written catalogue unreadable");
  TMavaFileBuffer second;
  SaveArray(again, second);
  FUZZ_CHECK(fuzz::Bytes(first) == fuzz::Bytes(second), "second write differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  TMavaFileBuffer::MaxDecompressedSize = fuzz::kFuzzCeiling;
  auto loadEntries = [](TMavaOrlavoProjects& E, TMavaFileBuffer& B) { return LoadModelCatalogue(E, B); };
  auto saveEntries = [](const TMavaOrlavoProjects& E, TMavaFileBuffer& B) { SaveModelCatalogue(E, B); };
  auto loadTypes = [](TMavaOrlavoProjectTypes& C, TMavaFileBuffer& B) { return LoadModelCatalogueCategories(C, B); };
  auto saveTypes = [](const TMavaOrlavoProjectTypes& C, TMavaFileBuffer& B) { SaveModelCatalogueCategories(C, B); };
  if (Data[0] % 2 == 0)
    RoundTrip<TMavaOrlavoProjects>(Data + 1, Size - 1, loadEntries, saveEntries);
  else
    RoundTrip<TMavaOrlavoProjectTypes>(Data + 1, Size - 1, loadTypes, saveTypes);
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  TMavaOrlavoProjects entries(2);
  entries[0].FileName = "yacht";
  entries[0].Texts[1] = "12 m";
  entries[0].Categories = (1u << 3) | (1u << 31);
  entries[0].Preview = {0xFF, 0xD8, 0xFF, 0xD9};
  entries[1].Dimensions[0] = 12.5f;
  TMavaFileBuffer e;
  SaveModelCatalogue(entries, e);
  TMavaFileBuffer c;
  SaveModelCatalogueCategories({{"Yachts", 3}, {"Tugs", 31}}, c);
  std::vector<std::string> seeds = {std::string(1, '\0') + fuzz::Bytes(e), std::string(1, '\1') + fuzz::Bytes(c)};
  TMavaFileBuffer empty;
  empty.AddInteger(0);
  seeds.push_back(std::string(1, '\0') + fuzz::Bytes(empty));
  return seeds;
}
