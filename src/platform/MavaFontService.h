#pragma once
// The system's fonts as the PDF writer needs them: the installed families,
// a face chosen by family, weight and slant, its metrics at an em of 1000,
// the advance of a character, its raw tables and its whole file. Families
// named as on Windows (Arial, Times New Roman, Courier New, Segoe UI ...)
// are looked for under their metric-compatible Liberation fonts first, then
// DejaVu, then whatever fontconfig matches best.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MavaSfnt.h"

// Metrics of a face at an em of 1000 units, rounded to integers.
struct TFontMetrics1000 {
  int Ascent = 0;
  int Descent = 0;  // negative below the baseline
  int BBox[4] = {0, 0, 0, 0};  // left, bottom, right, top
  double ItalicAngle = 0;      // degrees
  bool FixedPitch = false;
};

// One face loaded from its file. Usable only when the tables that metrics
// and widths need ("head", "hhea", "hmtx" and a Unicode "cmap") are sound.
class TMavaFontFace {
 public:
  // nullptr when the bytes are no usable font.
  static std::shared_ptr<const TMavaFontFace> FromBytes(std::string Bytes, int FaceIndex, std::string Family);

  const std::string& Family() const { return FFamily; }
  // The whole font file (of a collection: the whole collection).
  const std::string& FileBytes() const { return FBytes; }
  bool IsCollection() const { return FFile.IsCollection(); }
  std::string_view Table(std::uint32_t Tag) const { return FFile.Table(Tag); }
  const TSfntFile& File() const { return FFile; }
  const TSfntMetrics& UnitMetrics() const { return FMetrics; }
  TFontMetrics1000 Metrics() const;
  std::uint16_t GlyphOf(char16_t Ch) const { return FCmap.GlyphOf(static_cast<std::uint16_t>(Ch)); }
  // The advance of a character at an em of 1000 (that of glyph 0, the
  // missing-character glyph, when the font lacks it).
  int Advance(char16_t Ch) const;
  int GlyphAdvance(std::uint16_t Glyph) const;

 private:
  TMavaFontFace() = default;
  std::string FBytes;
  std::string FFamily;
  TSfntFile FFile;
  TSfntMetrics FMetrics;
  TSfntCmap4 FCmap;
  TSfntHorizontalMetrics FHmtx;
};

class IMavaFontService {
 public:
  virtual ~IMavaFontService() = default;
  // The installed families, sorted, followed by the Windows family names
  // whose stand-ins are installed.
  virtual std::vector<std::string> FamilyNames() const = 0;
  // The face for a family: the family itself, its stand-ins, then the best
  // match; nullptr when no usable face is found.
  virtual std::shared_ptr<const TMavaFontFace> OpenFace(std::string_view Family, bool Bold, bool Italic) const = 0;
};

// The installed families whose files stand in for a Windows family, in the
// order tried; empty for other names. Compared ignoring ASCII case.
std::vector<std::string> StandInFamilies(std::string_view Family);

// The service over fontconfig; faces are read once and kept.
class TFontconfigFontService : public IMavaFontService {
 public:
  std::vector<std::string> FamilyNames() const override;
  std::shared_ptr<const TMavaFontFace> OpenFace(std::string_view Family, bool Bold, bool Italic) const override;

 private:
  // The face fontconfig matches for the pattern; with Exact only one whose
  // family is Family.
  std::shared_ptr<const TMavaFontFace> Match(std::string_view Family, bool Bold, bool Italic, bool Exact) const;
  mutable std::mutex FLock;
  mutable std::map<std::string, std::shared_ptr<const TMavaFontFace>> FFaces;  // by file and index
};

// The shared instance.
const IMavaFontService& SystemFontService();
