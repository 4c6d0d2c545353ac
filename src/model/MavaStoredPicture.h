#pragma once
// A picture kept in its stored stream form (JPEG for the project settings'
// report picture), so that reading and writing it again gives the same bytes
// instead of a re-encoded, lossier copy.
#include <cstdint>
#include <vector>

#include "foundation/MavaFileBuffer.h"

class QImage;

class TMavaStoredPicture final : public TMavaGraphic {
public:
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SaveToBytes(std::vector<std::uint8_t>& Bytes) const override;
  // Keeps the bytes when Qt can read a picture from them.
  bool LoadFromBytes(const std::uint8_t* Data, std::size_t Size) override;

  bool IsEmpty() const { return FBytes.empty(); }
  void Clear();
  // Stores Image as JPEG; a null image empties the picture.
  void SetImage(const QImage& Image);
  // The decoded picture (null when empty).
  QImage ToImage() const;
  const std::vector<std::uint8_t>& Bytes() const { return FBytes; }

private:
  std::vector<std::uint8_t> FBytes;
  int FWidth = 0;
  int FHeight = 0;
};
