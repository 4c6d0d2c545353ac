#pragma once
// Picture files whose header announces a large picture and whose data ends
// after a few bytes, laid out by hand from the file formats (GIF89a, Windows
// bitmap with a 40-byte info header), not by any encoder of ours. Qt's
// readers fill in the missing pixels, so they decode to a picture of the
// announced size.
#include <cstdint>
#include <vector>

namespace cutshort {

inline void Put16(std::vector<std::uint8_t>& B, std::uint32_t V) {
  B.push_back(static_cast<std::uint8_t>(V));
  B.push_back(static_cast<std::uint8_t>(V >> 8));
}

inline void Put32(std::vector<std::uint8_t>& B, std::uint32_t V) {
  Put16(B, V & 0xFFFF);
  Put16(B, V >> 16);
}

// A GIF with a W x H logical screen and one image of FrameW x FrameH (the
// whole screen unless given; no colour table) holding one LZW sub-block.
inline std::vector<std::uint8_t> Gif(std::uint16_t W, std::uint16_t H, std::uint16_t FrameW = 0, std::uint16_t FrameH = 0) {
  std::vector<std::uint8_t> B = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(B, W);
  Put16(B, H);
  B.insert(B.end(), {0, 0, 0, ','});
  Put16(B, 0);
  Put16(B, 0);
  Put16(B, FrameW ? FrameW : W);
  Put16(B, FrameH ? FrameH : H);
  B.insert(B.end(), {0, 2, 2, 0x4C, 0x01, 0, ';'});
  return B;
}

// A 32-bit uncompressed bitmap of W x H pixels with 30 bytes of pixel data.
inline std::vector<std::uint8_t> Bmp(std::uint32_t W, std::uint32_t H) {
  std::vector<std::uint8_t> B = {'B', 'M'};
  Put32(B, 54 + 30);
  Put32(B, 0);
  Put32(B, 54);
  Put32(B, 40);
  Put32(B, W);
  Put32(B, H);
  Put16(B, 1);
  Put16(B, 32);
  for (int i = 0; i < 6; ++i) Put32(B, 0);
  B.resize(B.size() + 30, 0);
  return B;
}

}  // namespace cutshort
