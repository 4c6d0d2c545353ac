/*
 * Keeps pictures of one common size and turns them into a compressed byte block and back. Saving
 * writes a header of count, width and height, then the raw pixels, and deflates the whole with
 * zlib. Loading inflates the block, checks the header against the length and replaces the list's
 * size and pictures together. Both directions must agree on the byte layout.
 */
#include "ui/RibbonImageList.h"

#include <algorithm>

// Stretches a picture of another size to the list's size without keeping its proportions. Returns
// the index of the new picture.
std::int32_t TRibbonImageList::Add(const QImage& Picture) {
  QImage p = Picture.convertToFormat(QImage::Format_ARGB32);
  if (p.width() != FWidth || p.height() != FHeight)
    p = p.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  FImages.push_back(p);
  return Count() - 1;
}

#include <zlib.h>

namespace {
// Writes the lowest byte first whatever the machine's own order: 0x11223344 becomes 44 33 22 11.
void PutU32(std::vector<std::uint8_t>& Out, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<std::uint8_t>(V >> (8 * i)));
}
// Reverses PutU32; P needs four readable bytes. The casts come before the shifts because a byte
// would otherwise widen to a signed int, which << 24 can overflow.
std::uint32_t GetU32(const std::uint8_t* P) {
  return static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8 |
         static_cast<std::uint32_t>(P[2]) << 16 | static_cast<std::uint32_t>(P[3]) << 24;
}
const char* const ImageListDamaged = "The image list is damaged and cannot be read.";
}  // namespace

std::vector<std::uint8_t> TRibbonImageList::SaveToBytes() const {
  std::vector<std::uint8_t> inner;
  // Two 16 x 16 pictures make 12 + 2 * 1024 = 2060 bytes before compression.
  PutU32(inner, static_cast<std::uint32_t>(FImages.size()));
  PutU32(inner, static_cast<std::uint32_t>(FWidth));
  PutU32(inner, static_cast<std::uint32_t>(FHeight));
  for (const QImage& img : FImages)
    for (int y = 0; y < FHeight; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < FWidth; ++x) PutU32(inner, line[x]);
    }
  // The worst-case size goes in as the buffer's capacity; compress2 replaces it with the length
  // used, to which the buffer is then cut.
  uLongf size = compressBound(static_cast<uLong>(inner.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, inner.data(), static_cast<uLong>(inner.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw EImageListError("The image list could not be compressed.");
  out.resize(size);
  return out;
}

// Works in local variables until the data has passed its checks, so an EImageListError leaves the
// list as it was.
void TRibbonImageList::LoadFromBytes(const std::uint8_t* Data, std::size_t Size) {
  // Inflate in chunks to the end of the stream, whatever the chunk sizes.
  std::vector<std::uint8_t> inner;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EImageListError(ImageListDamaged);
  z.next_in = const_cast<Bytef*>(Data);
  // zlib counts its input in an unsigned int, hence the cap.
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(Size, 0xFFFFFFFFu));
  std::uint8_t chunk[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    inner.insert(inner.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    // Tested per chunk, so a small input that inflates enormously stops at most one chunk past the
    // limit.
    if (inner.size() > MaxInflatedSize) break;
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // truncated
  }
  // Frees zlib's state before the checks below can throw.
  inflateEnd(&z);
  if (rc != Z_STREAM_END || inner.size() > MaxInflatedSize || inner.size() < 12)
    throw EImageListError(ImageListDamaged);
  const std::uint32_t count = GetU32(inner.data()), w = GetU32(inner.data() + 4), h = GetU32(inner.data() + 8);
  // Zero sides must be refused here, since the picture size is a divisor below.
  if (w == 0 || h == 0 || w > MaxSide || h > MaxSide) throw EImageListError(ImageListDamaged);
  const std::size_t each = static_cast<std::size_t>(w) * h * 4;
  // Dividing first keeps a huge count from overflowing count * each. The length must then match
  // exactly; a count of 0 with 12 bytes is a valid empty list.
  if (count > (inner.size() - 12) / each || inner.size() - 12 != count * each) throw EImageListError(ImageListDamaged);
  std::vector<QImage> images;
  images.reserve(count);
  const std::uint8_t* p = inner.data() + 12;
  for (std::uint32_t i = 0; i < count; ++i) {
    QImage img(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
    for (std::uint32_t y = 0; y < h; ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y)));
      for (std::uint32_t x = 0; x < w; ++x, p += 4) line[x] = GetU32(p);
    }
    images.push_back(std::move(img));
  }
  FWidth = static_cast<std::int32_t>(w);
  FHeight = static_cast<std::int32_t>(h);
  FImages = std::move(images);
}
