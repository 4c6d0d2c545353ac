/*
 * Decodes the big-endian tables of a font held in memory. TSfntFile::Load must run first: it
 * records where the tables lie, and its Table views then feed the character map, the metrics and
 * the name reader. Field reads go through TSfntBytes, which checks the offset against its view
 * before touching a byte. The loaders clear their earlier result before parsing, so an object can
 * be loaded again.
 */
#include "platform/MavaSfnt.h"

#include <algorithm>

bool TSfntBytes::U16(std::size_t Offset, std::uint16_t& Value) const {
  // Offset is compared with the size first, so the subtraction cannot wrap round for an offset
  // beyond the end.
  if (Offset > Data.size() || Data.size() - Offset < 2) return false;
  const auto* p = reinterpret_cast<const std::uint8_t*>(Data.data()) + Offset;
  Value = static_cast<std::uint16_t>((p[0] << 8) | p[1]);
  return true;
}

bool TSfntBytes::S16(std::size_t Offset, std::int16_t& Value) const {
  std::uint16_t u;
  if (!U16(Offset, u)) return false;
  Value = static_cast<std::int16_t>(u);
  return true;
}

bool TSfntBytes::U32(std::size_t Offset, std::uint32_t& Value) const {
  std::uint16_t hi, lo;
  if (!U16(Offset, hi) || !U16(Offset + 2, lo)) return false;
  // Value is written after both halves were read, so a failed read leaves it as it was.
  Value = (std::uint32_t(hi) << 16) | lo;
  return true;
}

// ---- the table directory -------------------------------------------------

bool TSfntFile::Load(std::string_view Bytes, int FaceIndex) {
  FTables.clear();
  FCollection = false;
  const TSfntBytes file{Bytes};
  std::uint32_t version = 0, offset = 0;
  if (!file.U32(0, version)) return false;
  if (version == SfntTag("ttcf")) {
    FCollection = true;
    std::uint32_t count = 0;
    if (FaceIndex < 0 || !file.U32(8, count) || static_cast<std::uint32_t>(FaceIndex) >= count) return false;
    // A collection lists its faces' offsets from byte 12, four bytes apart: face 2 is found at
    // byte 20. The version is then read again from that face's own header.
    if (!file.U32(12 + 4 * static_cast<std::size_t>(FaceIndex), offset)) return false;
    if (!file.U32(offset, version)) return false;
  } else if (FaceIndex != 0) {
    return false;
  }
  if (version != 0x00010000 && version != SfntTag("true") && version != SfntTag("OTTO")) return false;
  std::uint16_t count = 0;
  if (!file.U16(offset + 4, count)) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t record = offset + 12 + 16 * std::size_t(i);
    std::uint32_t tag, start, length;
    // A directory cut short keeps the records read so far.
    if (!file.U32(record, tag) || !file.U32(record + 8, start) || !file.U32(record + 12, length)) break;
    // Empty tables are dropped too, which lets HasTable take an empty view to mean a missing
    // table. Offsets count from the start of the file, also within a collection.
    if (start > Bytes.size() || length > Bytes.size() - start || length == 0) continue;
    FTables.push_back({tag, Bytes.substr(start, length)});
  }
  return !FTables.empty();
}

std::string_view TSfntFile::Table(std::uint32_t Tag) const {
  // With duplicate tags the first record answers.
  for (const TEntry& e : FTables)
    if (e.Tag == Tag) return e.Bytes;
  return {};
}

// ---- cmap format 4 -------------------------------------------------------

bool TSfntCmap4::Load(std::string_view CmapTable) {
  FMap.clear();
  FSegments = 0;
  const TSfntBytes cmap{CmapTable};
  std::uint16_t records = 0;
  if (!cmap.U16(2, records)) return false;
  std::uint32_t chosen = 0;
  for (std::uint16_t i = 0; i < records; ++i) {
    std::uint16_t platform, encoding;
    std::uint32_t offset;
    const std::size_t at = 4 + 8 * std::size_t(i);
    if (!cmap.U16(at, platform) || !cmap.U16(at + 2, encoding) || !cmap.U32(at + 4, offset)) break;
    if (platform != 3) continue;
    if (encoding == 1) {
      chosen = offset;
      break;
    }
    if (encoding == 0) chosen = offset;
  }
  // Zero stands for no subtable found; as an offset it would point back at the table's own header.
  if (chosen == 0 || chosen >= CmapTable.size()) return false;
  // The subtable ends where its length says, or at the table's end.
  std::uint16_t format = 0, length = 0, segX2 = 0;
  if (!cmap.U16(chosen, format) || format != 4 || !cmap.U16(chosen + 2, length) || !cmap.U16(chosen + 6, segX2))
    return false;
  const TSfntBytes sub{CmapTable.substr(chosen, std::min<std::size_t>(length, CmapTable.size() - chosen))};
  const std::size_t segs = segX2 / 2;
  // Four parallel arrays of two-byte entries, with two bytes of padding after the first. Two
  // segments give 14, 20, 24 and 28, so the subtable needs at least 32 bytes.
  const std::size_t ends = 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs,
                    ranges = deltas + 2 * segs;
  if (segs == 0 || ranges + 2 * segs > sub.Data.size()) return false;
  FSegments = segs;
  std::int32_t covered = -1;  // the highest character listed so far
  for (std::size_t i = 0; i < segs; ++i) {
    const std::uint16_t end = sub.U16Or0(ends + 2 * i), start = sub.U16Or0(starts + 2 * i);
    const std::uint16_t delta = sub.U16Or0(deltas + 2 * i), range = sub.U16Or0(ranges + 2 * i);
    // Starting past the covered part keeps FMap sorted and without duplicates, at most 65536
    // entries: after 65 to 90, a segment 80 to 100 adds just 91 to 100. The counter has 32 bits
    // because a 16-bit one could not pass an end of 0xFFFF.
    const std::int32_t first = std::max<std::int32_t>(start, covered + 1);
    for (std::int32_t c = first; c <= end; ++c) {
      std::uint16_t glyph = 0;
      if (range == 0) {
        // The sum is taken modulo 65536: character 65 with delta 65507 gives glyph 36.
        glyph = static_cast<std::uint16_t>(c + delta);
      } else {
        // The glyph-id entry lies range bytes past this segment's range
        // offset, two bytes a character.
        const std::size_t at = ranges + 2 * i + range + 2 * std::size_t(c - start);
        // Counting from start rather than first keeps a cut segment on its own entries. An entry
        // of 0 means no glyph, so delta is not added to it.
        if (sub.U16(at, glyph) && glyph != 0) glyph = static_cast<std::uint16_t>(glyph + delta);
      }
      FMap.push_back({static_cast<std::uint16_t>(c), glyph});
    }
    // A segment that ends below an earlier one must not lower the mark, or characters would be
    // listed twice.
    covered = std::max<std::int32_t>(covered, end);
    if (covered >= 0xFFFF) break;
  }
  return true;
}

std::uint16_t TSfntCmap4::GlyphOf(std::uint16_t Char) const {
  // The binary search relies on the increasing order Load keeps.
  auto it = std::lower_bound(FMap.begin(), FMap.end(), Char,
                             [](const TSfntCharGlyph& e, std::uint16_t c) { return e.Char < c; });
  return it != FMap.end() && it->Char == Char ? it->Glyph : 0;
}

// ---- horizontal metrics --------------------------------------------------

bool TSfntHorizontalMetrics::Load(std::string_view Hhea, std::string_view Hmtx) {
  // This is a view, so the bytes of Hmtx must outlive this object.
  FHmtx = TSfntBytes{Hmtx};
  FCount = 0;
  std::uint16_t count = 0;
  if (!TSfntBytes{Hhea}.U16(34, count) || count == 0) return false;
  // Only the advances the table really holds count.
  FCount = static_cast<std::uint16_t>(std::min<std::size_t>(count, Hmtx.size() / 4));
  return FCount > 0;
}

std::uint16_t TSfntHorizontalMetrics::Advance(std::uint16_t Glyph) const {
  if (FCount == 0) return 0;
  // With 3 entries, glyph 10 reads entry 2, at byte 8. The test above keeps FCount - 1 from going
  // below zero.
  const std::uint16_t index = std::min<std::uint16_t>(Glyph, FCount - 1);
  return FHmtx.U16Or0(4 * std::size_t(index));
}

// ---- header values and names ---------------------------------------------

bool ReadSfntMetrics(const TSfntFile& Font, TSfntMetrics& Out) {
  const TSfntBytes head{Font.Table(SfntTag("head"))}, hhea{Font.Table(SfntTag("hhea"))};
  // These sizes cover the reads from both tables below, so none of them falls back to zero.
  if (head.Data.size() < 54 || hhea.Data.size() < 36) return false;
  Out.UnitsPerEm = head.U16Or0(18);
  // Out already holds the rejected value here, so a caller must not use it after false.
  if (Out.UnitsPerEm < 16 || Out.UnitsPerEm > 16384) return false;
  Out.XMin = head.S16Or0(36);
  Out.YMin = head.S16Or0(38);
  Out.XMax = head.S16Or0(40);
  Out.YMax = head.S16Or0(42);
  Out.MacStyle = head.U16Or0(44);
  Out.Ascent = hhea.S16Or0(4);
  Out.Descent = hhea.S16Or0(6);
  const TSfntBytes os2{Font.Table(SfntTag("OS/2"))};
  // With a shorter or missing table the hhea values stand and Weight keeps what the caller passed
  // in.
  if (os2.Data.size() >= 78) {
    Out.Weight = os2.U16Or0(4);
    Out.Ascent = os2.S16Or0(68);
    Out.Descent = os2.S16Or0(70);
  }
  const TSfntBytes post{Font.Table(SfntTag("post"))};
  std::uint32_t angle = 0, fixed = 0;
  // The angle is a signed number with 16 fraction bits: 0xFFF40000 gives -12.0.
  if (post.U32(4, angle)) Out.ItalicAngle = static_cast<std::int32_t>(angle) / 65536.0;
  if (post.U32(12, fixed)) Out.FixedPitch = fixed != 0;
  return true;
}

std::u16string ReadSfntName(std::string_view NameTable, std::uint16_t NameId) {
  const TSfntBytes name{NameTable};
  std::uint16_t count = 0, storage = 0;
  if (!name.U16(2, count) || !name.U16(4, storage)) return {};
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + 12 * std::size_t(i);
    std::uint16_t platform, id, length, offset;
    if (!name.U16(at, platform) || !name.U16(at + 6, id) || !name.U16(at + 8, length) || !name.U16(at + 10, offset))
      break;
    if (id != NameId) continue;
    const std::size_t start = std::size_t(storage) + offset;
    // The first record with the id decides: if its text lies outside the table, later records are
    // not tried.
    if (start > NameTable.size() || length > NameTable.size() - start) return {};
    std::u16string text;
    if (platform == 0 || platform == 3) {
      // A trailing odd byte is dropped, so a length of 5 gives two units.
      for (std::size_t k = 0; k + 1 < length; k += 2) text.push_back(static_cast<char16_t>(name.U16Or0(start + k)));
    } else {
      // Without the cast to unsigned, a byte such as 0xE9 could turn negative and become 0xFFE9
      // instead of 0x00E9.
      for (std::size_t k = 0; k < length; ++k) text.push_back(static_cast<std::uint8_t>(NameTable[start + k]));
    }
    return text;
  }
  return {};
}
