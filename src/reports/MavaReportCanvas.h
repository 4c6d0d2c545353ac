#pragma once
// The canvas the page engine and the graphs draw text on: a QPainter and a
// font described as the program's files and style sheets describe it (a
// Windows face name, a signed height in device pixels, a style set and a
// colour in Windows order).
//
// Font heights: a negative height is the character height (the em size in
// pixels), a positive one the cell height (ascent + descent), 0 the default
// height of 13 pixels of character height.
//
// The font map is here and nowhere else for text the reports draw: the
// Windows faces that the style sheets and the graphs name become Debian's
// metric-compatible fonts (Arial, Segoe UI, Tahoma, Verdana, Helvetica to
// Liberation Sans; Times New Roman to Liberation Serif; Courier New to
// Liberation Mono); an installed face keeps its name; anything else becomes
// DejaVu Sans, so that any script still finds glyphs.
#include <QFont>
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/MavaColorTypes.h"

// Font style bits, in the order the style records store them.
enum : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// The family that stands in for a face name.
QString ReportFontFamily(std::string_view FaceName);
// Whether a face of that name is installed (the style sheets' "font-family"
// check), case-insensitively; the Windows faces of the font map count as
// installed.
bool ReportFontInstalled(std::string_view FaceName);

struct TMavaCanvasFont {
  std::string Name = "Arial";
  std::int32_t Height = -13;
  std::uint8_t Style = 0;
  TColor Color = clBlack;
  // ClearType natural rendering: antialiased text.
  bool ClearType = false;
  QFont ToQFont() const;
  bool operator==(const TMavaCanvasFont&) const = default;
};

// Equal bytes of two texts of N bytes, for the short texts of font names
// and words: a few loads (that may overlap) rather than a call of memcmp.
inline bool SameShortBytes(const char* A, const char* B, std::size_t N) {
  if (N >= 8 && N <= 16) {
    std::uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, A, 8);
    std::memcpy(&b0, B, 8);
    std::memcpy(&a1, A + N - 8, 8);
    std::memcpy(&b1, B + N - 8, 8);
    return a0 == b0 && a1 == b1;
  }
  if (N > 16) return std::memcmp(A, B, N) == 0;
  if (N >= 4) {
    std::uint32_t a0, a1, b0, b1;
    std::memcpy(&a0, A, 4);
    std::memcpy(&b0, B, 4);
    std::memcpy(&a1, A + N - 4, 4);
    std::memcpy(&b1, B + N - 4, 4);
    return a0 == b0 && a1 == b1;
  }
  for (std::size_t i = 0; i < N; ++i)
    if (A[i] != B[i]) return false;
  return true;
}

// The key of what a font's widths depend on: its name, height and style.
std::string MeasuredFontKey(const TMavaCanvasFont& Font);

class TMavaReportCanvas {
public:
  explicit TMavaReportCanvas(QPainter& APainter) : Painter(APainter) {}
  QPainter& Painter;
  TMavaCanvasFont Font;

  std::int32_t TextWidth(std::string_view Text) const;
  std::int32_t TextHeight(std::string_view Text) const;
  // Text with its top-left corner at (X, Y), as the canvas's TextOut.
  void TextOut(std::int32_t X, std::int32_t Y, std::string_view Text);
  // The same, clipped to Clip.
  void TextRect(const QRect& Clip, std::int32_t X, std::int32_t Y, std::string_view Text);

private:
  // The Qt font of the last font used and its ascent and descent: a report
  // draws thousands of texts in a handful of fonts, and making the Qt font
  // and its metrics each time cost more than a short text's drawing.
  struct TQtFont {
    TMavaCanvasFont Key;  // without the colour, which the Qt font lacks
    QFont Font;
    std::int32_t Ascent = 0;
    std::int32_t Descent = 0;
    bool Valid = false;
  };
  mutable TQtFont FQtFont;
  const TQtFont& QtFont() const;
};

// The widths of texts per font as the canvas measures them, shared by the
// report viewers of a thread: a report made again after an edit, which is
// the common case, finds its words measured already. The widths depend on
// the font alone (QFontMetrics without a device), never on the painter a
// viewer draws with, and the font map does not change while the program
// runs.
//
// A store holds at most Limit() widths. A viewer whose store is full takes
// the thread's current store, or starts a new one when that is the full one;
// a store goes with the last viewer that uses it, so a viewer never finds a
// table gone from under it.
class TReportWidthStore {
public:
  struct TWordHash {
    using is_transparent = void;
    // Words of up to 16 bytes, nearly all of a report's, are hashed from
    // two loads that may overlap (with the length), longer texts byte by
    // byte (FNV-1a); the mix at the end spreads the bits to the low ones
    // that the slots and the table's buckets use.
    std::size_t operator()(std::string_view Text) const noexcept {
      const std::size_t n = Text.size();
      const char* p = Text.data();
      std::uint64_t h;
      if (n >= 8 && n <= 16) {
        std::uint64_t a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
        h = a * 0x9E3779B97F4A7C15ull ^ b * 0xC2B2AE3D27D4EB4Full;
      } else if (n >= 4 && n < 8) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        h = ((std::uint64_t{a} << 32) | b) * 0x9E3779B97F4A7C15ull;
      } else if (n > 0 && n < 4) {
        const auto c = [p](std::size_t I) { return std::uint64_t{static_cast<unsigned char>(p[I])}; };
        h = (c(0) | c(n / 2) << 8 | c(n - 1) << 16) * 0x9E3779B97F4A7C15ull;
      } else {
        h = 1469598103934665603ull;
        for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
      }
      h ^= n;
      h ^= h >> 32;
      h *= 0xD6E8FEB86659FD93ull;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  using TTable = std::unordered_map<std::string, std::int32_t, TWordHash, std::equal_to<>>;

  // In front of the tables: the widths last found, in a slot chosen by the
  // hash of the word and its table. A slot holds the table, the word as the
  // table's key (which does not move), and the width. Most words of a
  // report are found here with a hash of a few bytes and one comparison.
  struct TSlot {
    const TTable* Table = nullptr;
    const char* Key = nullptr;
    std::uint32_t Length = 0;
    std::int32_t Width = 0;
  };
  static constexpr std::size_t kSlots = 4096;

  // The table of a font (its name, height and the style bits that change
  // widths), made when first asked.
  TTable& TableFor(const TMavaCanvasFont& Font);
  // The width of Text (not empty) in Table's font, which Canvas holds:
  // measured there when the store does not know it.
  std::int32_t Width(TTable* Table, std::string_view Text, const TMavaReportCanvas& Canvas) {
    const std::size_t hash = TWordHash()(Text);
    TSlot& slot = FSlots[(hash ^ reinterpret_cast<std::uintptr_t>(Table) >> 4) & (kSlots - 1)];
    if (slot.Table == Table && slot.Length == Text.size() && SameShortBytes(slot.Key, Text.data(), Text.size())) return slot.Width;
    return WidthFromTable(Table, Text, Canvas, slot);
  }
  bool Full() const { return FCount >= Limit(); }
  // Widths held, and how many were measured with Qt (a store that outlives
  // its viewers measures each word once).
  std::size_t Count() const { return FCount; }
  std::size_t QtMeasured() const { return FQtMeasured; }

  // The thread's store; a new one when it is full.
  static std::shared_ptr<TReportWidthStore> Shared();
  // The thread's store is let go: the next viewer starts with none known
  // (the first report of a run, as the benchmarks measure it).
  static void ForgetShared();
  // At most this many widths a store (2^17, some 10 MB); tests lower it.
  static std::size_t Limit();
  static void SetLimit(std::size_t Widths);

  TReportWidthStore() : FSlots(kSlots) {}

private:
  std::int32_t WidthFromTable(TTable* Table, std::string_view Text, const TMavaReportCanvas& Canvas, TSlot& Slot);
  std::unordered_map<std::string, TTable> FTables;
  std::vector<TSlot> FSlots;
  std::size_t FCount = 0;
  std::size_t FQtMeasured = 0;
};
