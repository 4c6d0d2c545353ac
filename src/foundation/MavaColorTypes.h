#pragma once
// Colours are 32-bit values laid out 0x00BBGGRR: red in the lowest byte (the
// reverse of Qt's QRgb). Negative values are reserved for system colours and
// "no colour" markers, so the type is signed as it is in the model files.
#include <cstdint>

using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
// "No colour": no fill, no transparent colour.
constexpr TColor clNone = 0x1FFFFFFF;

constexpr std::uint8_t GetRValue(TColor C) { return static_cast<std::uint8_t>(C & 0xFF); }
constexpr std::uint8_t GetGValue(TColor C) { return static_cast<std::uint8_t>((C >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(TColor C) { return static_cast<std::uint8_t>((C >> 16) & 0xFF); }
constexpr TColor MakeColor(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  return static_cast<TColor>(R | (G << 8) | (B << 16));
}
