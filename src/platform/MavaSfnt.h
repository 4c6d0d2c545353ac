#pragma once
// Reading TrueType (sfnt) font files: the table directory, the Unicode
// character map of format 4, the horizontal metrics and the few header
// fields the font service and the PDF writer need. Font files come from
// outside: every offset, count and index is checked against the bytes of its
// table, so a damaged or hostile file gives missing tables or an empty map,
// never a read beyond the data, and the work stays linear in its size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The four-letter tag of a table as a big-endian number ("cmap" = 0x636D6170).
constexpr std::uint32_t SfntTag(const char (&Name)[5]) {
  return (std::uint32_t(std::uint8_t(Name[0])) << 24) | (std::uint32_t(std::uint8_t(Name[1])) << 16) |
         (std::uint32_t(std::uint8_t(Name[2])) << 8) | std::uint32_t(std::uint8_t(Name[3]));
}

// Big-endian reads that fail instead of reading past the end.
struct TSfntBytes {
  std::string_view Data;
  bool U16(std::size_t Offset, std::uint16_t& Value) const;
  bool S16(std::size_t Offset, std::int16_t& Value) const;
  bool U32(std::size_t Offset, std::uint32_t& Value) const;
  // Zero when the field lies beyond the data.
  std::uint16_t U16Or0(std::size_t Offset) const {
    std::uint16_t v = 0;
    U16(Offset, v);
    return v;
  }
  std::int16_t S16Or0(std::size_t Offset) const {
    std::int16_t v = 0;
    S16(Offset, v);
    return v;
  }
};

// The tables of one font of a file (the first of a collection unless
// FaceIndex says otherwise). Tables that lie outside the file are dropped.
// The tables are views into the bytes given to Load, which must outlive them.
class TSfntFile {
 public:
  // False when the bytes hold no table directory.
  bool Load(std::string_view Bytes, int FaceIndex = 0);
  // The table's bytes, or an empty view when the font has no such table.
  std::string_view Table(std::uint32_t Tag) const;
  bool HasTable(std::uint32_t Tag) const { return !Table(Tag).empty(); }
  bool IsCollection() const { return FCollection; }

 private:
  struct TEntry {
    std::uint32_t Tag;
    std::string_view Bytes;
  };
  std::vector<TEntry> FTables;
  bool FCollection = false;
};

// One mapped character of a format-4 map.
struct TSfntCharGlyph {
  std::uint16_t Char;
  std::uint16_t Glyph;
};

// The Unicode map of a "cmap" table: the first subtable of platform 3,
// encoding 1, else the last one of platform 3, encoding 0 (symbol), and only
// of format 4. Segments whose codes run backwards or overlap an earlier one
// are cut to the part no earlier segment covers, so each character is
// listed once and in increasing order.
class TSfntCmap4 {
 public:
  // False (and an empty map) when the table has no usable subtable.
  bool Load(std::string_view CmapTable);
  // Every character the segments cover with its glyph (0 for a glyph-id
  // entry beyond the table), in increasing order of character.
  const std::vector<TSfntCharGlyph>& Map() const { return FMap; }
  // The glyph of a character, 0 when the map lacks it.
  std::uint16_t GlyphOf(std::uint16_t Char) const;
  std::size_t SegmentCount() const { return FSegments; }

 private:
  std::vector<TSfntCharGlyph> FMap;
  std::size_t FSegments = 0;
};

// Advance widths of "hmtx" as "hhea" counts them; a glyph at or beyond the
// count takes the last advance.
class TSfntHorizontalMetrics {
 public:
  bool Load(std::string_view Hhea, std::string_view Hmtx);
  std::uint16_t Advance(std::uint16_t Glyph) const;
  std::uint16_t Count() const { return FCount; }

 private:
  TSfntBytes FHmtx;
  std::uint16_t FCount = 0;
};

// The header values of a font in its own units.
struct TSfntMetrics {
  std::uint16_t UnitsPerEm = 0;
  std::int16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::int16_t Ascent = 0, Descent = 0;  // OS/2 typographic values, else hhea
  double ItalicAngle = 0;                // degrees, counter-clockwise from vertical
  bool FixedPitch = false;
  std::uint16_t MacStyle = 0;
  std::uint16_t Weight = 400;
};

// False when "head" or "hhea" is missing or the units per em lie outside
// 16..16384 (the range the format allows).
bool ReadSfntMetrics(const TSfntFile& Font, TSfntMetrics& Out);

// The text of the first record of the "name" table with this name id as
// UTF-16 (records of platforms 0 and 3 are UTF-16BE, others one byte a
// character); empty when there is none or it lies outside the table.
std::u16string ReadSfntName(std::string_view NameTable, std::uint16_t NameId);
