/*
 * Reads and writes the catalogue's entries and categories. Both loaders run through ReadArray,
 * which handles decompression, the count and errors, and takes a small function that reads one
 * record. The stream versions only fill a buffer and pass it on. An entry's categories are a bit
 * mask in memory but a counted list of bit numbers in the record, so loading and saving convert
 * between the two.
 */
#include "model/MavaModelCatalogue.h"

#include <QImage>

#include "foundation/MavaFileBuffer.h"

namespace {
// identifier, flag, five text lengths, units, ten singles, date, file-name
// length, value 1, category count, value 2, preview length
constexpr std::int64_t MinimumEntrySize = 4 + 1 + 5 * 4 + 1 + 10 * 4 + 8 + 4 + 4 + 2 + 4 + 4;
// A category takes at least a 4-byte text length and a 2-byte number.
constexpr std::int64_t MinimumCategorySize = 4 + 2;

template <class Array, class ReadOne>
bool ReadArray(Array& Items, TMavaFileBuffer& Buffer, std::int64_t MinimumSize, ReadOne Read) {
  // This test stands before the clearing, so a buffer without data leaves the old list in place.
  if (Buffer.Size() == 0) return true;
  Items.clear();
  if (Buffer.IsCompressed() && !Buffer.Decompress()) return false;
  // The count is the first field, so reading must start at the beginning wherever the buffer
  // stood.
  Buffer.Rewind();
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  if (Buffer.ReadError) {
    Items.clear();
    return false;
  }
  // A count of zero or less gives an empty list and still succeeds.
  if (n <= 0) return true;
  // Checked before resizing, so a damaged count cannot ask for far more memory than the data could
  // fill.
  if (!Buffer.CheckCount(n, MinimumSize)) return false;
  Items.resize(static_cast<std::size_t>(n));
  for (auto& item : Items) {
    Read(item);
    if (Buffer.ReadError) break;
  }
  // One failed record discards the whole list, including the records read before it.
  if (Buffer.ReadError) {
    Items.clear();
    return false;
  }
  return true;
}

void ReadEntry(TMavaOrlavoProject& E, TMavaFileBuffer& B) {
  // The reset matters because category bits are added with OR and the preview is filled only when
  // it has bytes.
  TMavaCatalogueEntry::Init(E);
  B.LoadLongWord(E.Identifier);
  B.LoadBoolean(E.Flag);
  for (std::string& t : E.Texts) B.LoadString(t);
  B.LoadByte(E.Units);
  for (float& d : E.Dimensions) B.LoadSingle(d);
  B.LoadDateTime(E.Date);
  B.LoadString(E.FileName);
  B.LoadLongWord(E.Value1);
  std::int16_t k = 0;
  B.LoadSmallInt(k);
  // Each number takes two bytes. The numbers 2 and 5 give the mask 4 + 32 = 36.
  if (k > 0 && B.CheckCount(k, 2)) {
    for (int i = 0; i < k; ++i) {
      std::int16_t bit = 0;
      // The remainder keeps the shift below the 32 bits of the mask, so 33 sets bit 1.
      B.LoadSmallInt(bit);
      // A negative number names no category (and must not shift by a
      // negative amount).
      if (bit >= 0) E.Categories |= std::uint32_t(1) << (bit % 32);
    }
  }
  B.LoadLongWord(E.Value2);
  std::int32_t l = 0;
  B.LoadInteger(l);
  if (l > 0 && B.CheckCount(l, 1)) {
    E.Preview.resize(static_cast<std::size_t>(l));
    B.LoadData(E.Preview.data(), l);
  }
}

bool FillBuffer(TMavaFileBuffer& Buffer, QIODevice& Stream) {
  Buffer.ShowReadError = false;
  return Buffer.LoadFromStream(Stream);
}
}  // namespace

void TMavaCatalogueEntry::Init(TMavaOrlavoProject& Entry) { Entry = TMavaOrlavoProject{}; }

QImage TMavaCatalogueEntry::PreviewImage(const TMavaOrlavoProject& Entry) {
  QImage image;
  // The size is capped because the Qt call takes an int. Data that cannot be decoded leaves the
  // image null, as an empty preview does.
  if (!Entry.Preview.empty())
    image.loadFromData(Entry.Preview.data(), static_cast<int>(std::min<std::size_t>(Entry.Preview.size(), INT32_MAX)),
                       "JPEG");
  return image;
}

bool LoadModelCatalogue(TMavaOrlavoProjects& Entries, TMavaFileBuffer& Buffer) {
  return ReadArray(Entries, Buffer, MinimumEntrySize, [&](TMavaOrlavoProject& e) { ReadEntry(e, Buffer); });
}

bool LoadModelCatalogueCategories(TMavaOrlavoProjectTypes& Categories, TMavaFileBuffer& Buffer) {
  return ReadArray(Categories, Buffer, MinimumCategorySize, [&](TMavaOrlavoProjectType& c) {
    c = TMavaOrlavoProjectType{};
    Buffer.LoadString(c.Name);
    std::int16_t bit = 0;
    Buffer.LoadSmallInt(bit);
    // Only the low eight bits are kept, so 300 would become 44.
    c.BitNumber = static_cast<std::uint8_t>(bit & 0xFF);
  });
}

bool LoadModelCatalogue(TMavaOrlavoProjects& Entries, QIODevice& Stream) {
  TMavaFileBuffer buffer;
  if (!FillBuffer(buffer, Stream)) return false;
  return LoadModelCatalogue(Entries, buffer);
}

bool LoadModelCatalogueCategories(TMavaOrlavoProjectTypes& Categories, QIODevice& Stream) {
  TMavaFileBuffer buffer;
  if (!FillBuffer(buffer, Stream)) return false;
  return LoadModelCatalogueCategories(Categories, buffer);
}

// Fields must stay in the order ReadEntry expects. ModelData is not part of the record.
void SaveModelCatalogue(const TMavaOrlavoProjects& Entries, TMavaFileBuffer& Buffer) {
  Buffer.AddInteger(static_cast<std::int32_t>(Entries.size()));
  for (const TMavaOrlavoProject& e : Entries) {
    Buffer.AddLongWord(e.Identifier);
    Buffer.AddBoolean(e.Flag);
    for (const std::string& t : e.Texts) Buffer.AddString(t);
    Buffer.AddByte(e.Units);
    for (float d : e.Dimensions) Buffer.AddSingle(d);
    Buffer.AddDateTime(e.Date);
    Buffer.AddString(e.FileName);
    Buffer.AddLongWord(e.Value1);
    // The bit numbers are collected first because their count is written ahead of them. The mask
    // 36 gives 2 and 5, in rising order.
    std::vector<std::int16_t> bits;
    for (int b = 0; b < 32; ++b)
      if (e.Categories & (std::uint32_t(1) << b)) bits.push_back(static_cast<std::int16_t>(b));
    Buffer.AddSmallInt(static_cast<std::int16_t>(bits.size()));
    for (std::int16_t b : bits) Buffer.AddSmallInt(b);
    Buffer.AddLongWord(e.Value2);
    Buffer.AddInteger(static_cast<std::int32_t>(e.Preview.size()));
    if (!e.Preview.empty()) Buffer.AddData(e.Preview.data(), static_cast<std::int64_t>(e.Preview.size()));
  }
}

void SaveModelCatalogueCategories(const TMavaOrlavoProjectTypes& Categories, TMavaFileBuffer& Buffer) {
  Buffer.AddInteger(static_cast<std::int32_t>(Categories.size()));
  for (const TMavaOrlavoProjectType& c : Categories) {
    Buffer.AddString(c.Name);
    Buffer.AddSmallInt(c.BitNumber);
  }
}

std::string ModelCatalogueFileName(const TMavaOrlavoProject& Entry) { return Entry.FileName + ".ovm"; }
