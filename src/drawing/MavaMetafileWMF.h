#pragma once
// Translation between Windows metafiles (the 16-bit WMF records that follow a
// placeable header) and the enhanced-metafile records the program works with.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "drawing/MavaMetafile.h"
#include "drawing/MavaMetafileRecords.h"

// The 22-byte header of a placeable Windows metafile.
constexpr std::uint32_t PLACEABLE_KEY = 0x9AC6CDD7u;
constexpr std::size_t PLACEABLE_HEADER_SIZE = 22;

struct TPlaceableHeader {
  std::int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // bounding box in metafile units
  std::uint16_t Inch = 96;                                 // metafile units per inch
};

// The records of the Windows metafile Wmf as enhanced-metafile records,
// header first and end-of-file last, the picture's frame taken from the
// placeable box (or, without a usable one, from the metafile's window at 96
// units per inch); Device is the reference device written into the header.
// nullopt when the data is no complete Windows metafile.
std::optional<std::vector<TEmfRecord>> ConvertWmfToEmf(std::span<const std::uint8_t> Wmf,
                                                       const TPlaceableHeader& Placeable,
                                                       const TMetafileReferenceDevice& Device);

// The Windows metafile bits (without the placeable header) for the records:
// an anisotropic mapping whose window is the picture's frame in reference
// pixels, then the records that have a Windows-metafile form.
std::vector<std::uint8_t> ConvertEmfToWmf(std::span<const TEmfRecord> Records);
