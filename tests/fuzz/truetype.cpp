// The TrueType table reader: the table directory, the header values, the
// PostScript name and the full Unicode map with widths that a PDF companion
// font is built from. What was read is written as a new font (format-4 map,
// the same advances and em) and read again; the two maps must agree.
#include <algorithm>
#include <string_view>

#include "FuzzTarget.h"
#include "pdf/MavaPDFFonts.h"
#include "platform/MavaFontService.h"
#include "platform/MavaSfnt.h"
#include "support/SfntBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  // The face as the font service loads it, with its metrics and advances.
  if (auto face = TMavaFontFace::FromBytes(std::string(bytes), 0, "Fuzz")) {
    face->Metrics();
    for (char16_t c : {u' ', u'A', u'\u20AC', u'\u03A9', u'\uFFFF'}) face->Advance(c);
  }
  TSfntFile file;
  if (!file.Load(bytes)) return 0;
  ReadSfntName(file.Table(SfntTag("name")), 6);
  TSfntMetrics metrics;
  const bool fixed = ReadSfntMetrics(file, metrics) && metrics.FixedPitch;
  TPdfTTF map;
  if (!map.Build(file, fixed)) return 0;
  FUZZ_CHECK(map.Records.size() == static_cast<std::size_t>(map.Chars.Count), "characters and records differ");
  FUZZ_CHECK(map.Records.size() <= 0x10000, "a character listed twice");

  // Write back: every character but the closing 0xFFFF, which the writer
  // maps to glyph 0 as fonts do.
  sfnt_test::TFontLayout layout;
  layout.UnitsPerEm = metrics.UnitsPerEm;
  layout.FixedPitch = fixed;
  std::uint16_t maxGlyph = 0;
  for (std::size_t i = 0; i < map.Records.size(); ++i) {
    if (map.Chars.Values[i] == 0xFFFF) continue;
    layout.Map[map.Chars.Values[i]] = map.Records[i].Glyph;
    maxGlyph = std::max(maxGlyph, map.Records[i].Glyph);
  }
  if (sfnt_test::Cmap4SegmentCount(layout.Map) > 8000) return 0;
  TSfntHorizontalMetrics hmtx;
  hmtx.Load(file.Table(SfntTag("hhea")), file.Table(SfntTag("hmtx")));
  // Advances up to the highest glyph mapped: beyond hhea's count a glyph
  // takes the last one in both fonts.
  const std::size_t count = std::min<std::size_t>(hmtx.Count(), std::size_t(maxGlyph) + 1);
  layout.Advances.assign(count, 0);
  for (std::size_t g = 0; g < count; ++g) layout.Advances[g] = hmtx.Advance(static_cast<std::uint16_t>(g));

  const std::string written = sfnt_test::Build(layout);
  TSfntFile again;
  FUZZ_CHECK(again.Load(written), "our own font has no tables");
  TPdfTTF second;
  FUZZ_CHECK(second.Build(again, fixed), "our own font gives no map");
  std::size_t k = 0;
  for (std::size_t i = 0; i < map.Records.size(); ++i) {
    if (map.Chars.Values[i] == 0xFFFF) continue;
    FUZZ_CHECK(k < second.Records.size() && second.Chars.Values[k] == map.Chars.Values[i], "characters differ");
    FUZZ_CHECK(second.Records[k] == map.Records[i], "glyph or width differs");
    ++k;
  }
  FUZZ_CHECK(k + 1 == second.Records.size(), "extra characters");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  sfnt_test::TFontLayout plain;
  plain.Advances = {1000, 1366, 1139, 569, 1567};
  plain.Map = {{' ', 3}, {'A', 1}, {'B', 2}, {0x3A9, 4}, {0x20AC, 2}};
  seeds.push_back(sfnt_test::Build(plain));
  sfnt_test::TFontLayout fixed = plain;
  fixed.FixedPitch = true;
  fixed.UnitsPerEm = 1000;
  seeds.push_back(sfnt_test::Build(fixed));
  // Through the glyph-id array: 'a'..'c' with range offsets.
  sfnt_test::TFontLayout ranged = plain;
  std::string cmap;
  using sfnt_test::Put16;
  using sfnt_test::Put32;
  Put16(cmap, 0);
  Put16(cmap, 1);
  Put16(cmap, 3);
  Put16(cmap, 1);
  Put32(cmap, 12);
  for (int v : std::initializer_list<int>{4, 16 + 8 * 2 + 6, 0, 4, 0, 0, 0, 'c', 0xFFFF, 0, 'a', 0xFFFF, 0, 1, 4, 0, 1, 0, 2})
    Put16(cmap, v);
  ranged.RawCmap = cmap;
  seeds.push_back(sfnt_test::Build(ranged));
  // Cut short inside the table directory.
  seeds.push_back(sfnt_test::Build(plain).substr(0, 40));
  return seeds;
}
