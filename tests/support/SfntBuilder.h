#pragma once
// Small TrueType files made in memory for the font tests and the font fuzz
// target: "head", "hhea", "hmtx", "cmap" (format 4, platform 3 encoding 1),
// "post", "name" and "OS/2", each as the format lays it out, with no
// outlines (the readers under test never look at them).
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sfnt_test {

inline void Put16(std::string& S, std::uint32_t V) {
  S.push_back(char((V >> 8) & 0xFF));
  S.push_back(char(V & 0xFF));
}
inline void Put32(std::string& S, std::uint32_t V) {
  Put16(S, V >> 16);
  Put16(S, V & 0xFFFF);
}

struct TFontLayout {
  std::uint16_t UnitsPerEm = 2048;
  std::vector<std::uint16_t> Advances = {1024};  // by glyph; the count is hhea's
  std::map<std::uint16_t, std::uint16_t> Map;    // character -> glyph
  bool FixedPitch = false;
  std::u16string PostScriptName = u"TestFont-Regular";
  // Replaces the cmap built from Map when not empty.
  std::string RawCmap;
  // Extra tables (tag as four characters) written as given.
  std::vector<std::pair<std::string, std::string>> Extra;
};

// The segments Cmap4 writes for a map; format 4 holds at most 8189 (its
// 16-bit length), so a larger map cannot be written.
inline std::size_t Cmap4SegmentCount(const std::map<std::uint16_t, std::uint16_t>& Map) {
  std::size_t n = 1;
  int lastChar = -2, lastDelta = -1;
  for (auto [c, g] : Map) {
    if (c == 0xFFFF) continue;
    const int delta = std::uint16_t(g - c);
    if (!(lastChar + 1 == c && lastDelta == delta)) ++n;
    lastChar = c;
    lastDelta = delta;
  }
  return n;
}

// A format-4 subtable of one segment per run of characters whose glyphs
// follow each other, and the closing 0xFFFF segment.
inline std::string Cmap4(const std::map<std::uint16_t, std::uint16_t>& Map) {
  struct TSeg {
    std::uint16_t Start, End;
    std::uint16_t Delta;
  };
  std::vector<TSeg> segs;
  for (auto [c, g] : Map) {
    if (c == 0xFFFF) continue;
    const std::uint16_t delta = std::uint16_t(g - c);
    if (!segs.empty() && segs.back().End + 1 == c && segs.back().Delta == delta)
      segs.back().End = c;
    else
      segs.push_back({c, c, delta});
  }
  segs.push_back({0xFFFF, 0xFFFF, 1});
  const std::uint16_t n = std::uint16_t(segs.size());
  std::string sub;
  Put16(sub, 4);
  Put16(sub, 16 + 8 * n);
  Put16(sub, 0);
  Put16(sub, 2 * n);
  Put16(sub, 0);
  Put16(sub, 0);
  Put16(sub, 0);
  for (const TSeg& s : segs) Put16(sub, s.End);
  Put16(sub, 0);
  for (const TSeg& s : segs) Put16(sub, s.Start);
  for (const TSeg& s : segs) Put16(sub, s.Delta);
  for (std::size_t i = 0; i < segs.size(); ++i) Put16(sub, 0);
  std::string cmap;
  Put16(cmap, 0);
  Put16(cmap, 1);
  Put16(cmap, 3);
  Put16(cmap, 1);
  Put32(cmap, 12);
  return cmap + sub;
}

inline std::string Build(const TFontLayout& F) {
  std::vector<std::pair<std::string, std::string>> tables;
  std::string head(54, '\0');
  {
    std::string h;
    Put32(h, 0x00010000);
    Put32(h, 0x00010000);
    Put32(h, 0);
    Put32(h, 0x5F0F3CF5);
    Put16(h, 0);
    Put16(h, F.UnitsPerEm);
    h.append(16, '\0');
    Put16(h, std::uint16_t(-200));
    Put16(h, std::uint16_t(-400));
    Put16(h, 2000);
    Put16(h, 1800);
    Put16(h, 0);
    h.resize(54, '\0');
    head = h;
  }
  std::string hhea;
  Put32(hhea, 0x00010000);
  Put16(hhea, 1600);
  Put16(hhea, std::uint16_t(-400));
  hhea.resize(34, '\0');
  Put16(hhea, std::uint16_t(F.Advances.size()));
  std::string hmtx;
  for (std::uint16_t a : F.Advances) {
    Put16(hmtx, a);
    Put16(hmtx, 0);
  }
  std::string post;
  Put32(post, 0x00030000);
  Put32(post, 0);
  Put16(post, 0);
  Put16(post, 0);
  Put32(post, F.FixedPitch ? 1 : 0);
  post.resize(32, '\0');
  std::string name;
  Put16(name, 0);
  Put16(name, 1);
  Put16(name, 6 + 12);
  Put16(name, 3);
  Put16(name, 1);
  Put16(name, 0x409);
  Put16(name, 6);
  Put16(name, std::uint16_t(2 * F.PostScriptName.size()));
  Put16(name, 0);
  for (char16_t c : F.PostScriptName) Put16(name, c);
  tables = {{"cmap", F.RawCmap.empty() ? Cmap4(F.Map) : F.RawCmap},
            {"head", head},
            {"hhea", hhea},
            {"hmtx", hmtx},
            {"name", name},
            {"post", post}};
  for (const auto& e : F.Extra) tables.push_back(e);
  std::sort(tables.begin(), tables.end());
  std::string out;
  Put32(out, 0x00010000);
  Put16(out, std::uint16_t(tables.size()));
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  std::size_t offset = 12 + 16 * tables.size();
  std::string body;
  for (const auto& [tag, bytes] : tables) {
    out += tag;
    Put32(out, 0);
    Put32(out, std::uint32_t(offset + body.size()));
    Put32(out, std::uint32_t(bytes.size()));
    body += bytes;
    while (body.size() % 4) body.push_back('\0');
  }
  return out + body;
}

}  // namespace sfnt_test
