#pragma once
// The ribbon's glyphs: pictures of one size, addressed by index.
//
// Stored form: zlib at the best level (header 78 DA) over an inner format
// of our own: count, width, height (unsigned 32-bit, little-endian), then
// each picture as width x height pixels of 32-bit ARGB (blue, green, red,
// alpha in that byte order), row by row. Reading checks every count and
// length against the bytes there are and caps the inflated size.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <QImage>

// A stored image list that cannot be read.
class EImageListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TRibbonImageList {
 public:
  TRibbonImageList(std::int32_t Width = 16, std::int32_t Height = 16) : FWidth(Width), FHeight(Height) {}
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  std::int32_t Count() const { return static_cast<std::int32_t>(FImages.size()); }
  // Converted to 32-bit ARGB and scaled to the list's size when it differs.
  std::int32_t Add(const QImage& Picture);
  const QImage& Image(std::int32_t Index) const { return FImages.at(static_cast<std::size_t>(Index)); }
  void Clear() { FImages.clear(); }

  // The stored form of the whole list.
  std::vector<std::uint8_t> SaveToBytes() const;
  // Replaces the list by a stored one; throws EImageListError (the list
  // unchanged) for a damaged stream or an inner size the bytes cannot hold.
  void LoadFromBytes(const std::uint8_t* Data, std::size_t Size);
  void LoadFromBytes(const std::vector<std::uint8_t>& Bytes) { LoadFromBytes(Bytes.data(), Bytes.size()); }

  // Largest inflated size a stored list may have, and largest side.
  static constexpr std::size_t MaxInflatedSize = 64u << 20;
  static constexpr std::uint32_t MaxSide = 1024;

 private:
  std::int32_t FWidth, FHeight;
  std::vector<QImage> FImages;
};
