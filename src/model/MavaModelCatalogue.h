#pragma once
// The records of the model catalogue from which the new-model dialog offers
// sample models: the entries (descriptive texts, main dimensions, categories
// and a preview picture) and the categories by which the dialog filters them.
// Both are read from a file-buffer image, compressed or not.
#include <cstdint>
#include <string>
#include <vector>

class QIODevice;
class QImage;
class TMavaFileBuffer;

struct TMavaOrlavoProject {
  std::uint32_t Identifier = 0;
  bool Flag = false;
  std::string Texts[5];  // texts 2 to 5 and the file name are searched by the dialog
  std::uint8_t Units = 0;  // unit system of the dimensions
  float Dimensions[10] = {0, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0};
  double Date = 0.0;
  std::string FileName;  // without extension
  std::uint32_t Value1 = 0;
  std::uint32_t Categories = 0;  // bit n: member of the category with bit number n
  std::uint32_t Value2 = 0;
  std::vector<std::uint8_t> ModelData;  // not filled by the reader
  std::vector<std::uint8_t> Preview;    // a JPEG picture
};
using TMavaOrlavoProjects = std::vector<TMavaOrlavoProject>;

struct TMavaOrlavoProjectType {
  std::string Name;
  std::uint8_t BitNumber = 0;
};
using TMavaOrlavoProjectTypes = std::vector<TMavaOrlavoProjectType>;

namespace TMavaCatalogueEntry {
// Every number, flag, date and set 0, texts and byte arrays empty, the
// fourth dimension 1.
void Init(TMavaOrlavoProject& Entry);
// The preview as a picture; a null image when there is none.
QImage PreviewImage(const TMavaOrlavoProject& Entry);
}  // namespace TMavaCatalogueEntry

// Read a catalogue, respectively a category list, from Stream. A stream
// without data leaves the array as it was (true). A damaged catalogue
// (counts beyond its bytes, cut short, undecodable) empties the array and
// gives false.
bool LoadModelCatalogue(TMavaOrlavoProjects& Entries, QIODevice& Stream);
bool LoadModelCatalogueCategories(TMavaOrlavoProjectTypes& Categories, QIODevice& Stream);
// The same from a buffer positioned anywhere (decompressed here when needed).
bool LoadModelCatalogue(TMavaOrlavoProjects& Entries, TMavaFileBuffer& Buffer);
bool LoadModelCatalogueCategories(TMavaOrlavoProjectTypes& Categories, TMavaFileBuffer& Buffer);
// Write the same formats (uncompressed); one category number per set bit.
void SaveModelCatalogue(const TMavaOrlavoProjects& Entries, TMavaFileBuffer& Buffer);
void SaveModelCatalogueCategories(const TMavaOrlavoProjectTypes& Categories, TMavaFileBuffer& Buffer);

// The entry's file name with ".ovm".
std::string ModelCatalogueFileName(const TMavaOrlavoProject& Entry);
