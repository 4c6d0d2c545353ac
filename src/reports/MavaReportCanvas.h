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
#include <string>
#include <string_view>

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
