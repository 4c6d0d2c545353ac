#pragma once
// Text helpers that the report writer, the CSS code and the page engine
// share: character references, colours, names and URLs, splitting, border
// shorthands, and the words and lines of text runs (their formatting marks
// applied to a canvas font). Text is UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"
#include "reports/MavaReportCanvas.h"
#include "drawing/MavaViewportServices.h"
#include "model/MavaReportViewerRecords.h"

// Formatting marks of a word.
enum : std::uint16_t {
  fmBoldOn = 1,
  fmBoldOff = 2,
  fmItalicOn = 4,
  fmItalicOff = 8,
  fmUnderlineOn = 16,
  fmUnderlineOff = 32,
  fmSuperscriptOn = 64,
  fmSuperscriptOff = 128,
  fmSubscriptOn = 256,
  fmSubscriptOff = 512,
  fmLineBreak = 1024
};

// A word of a text run: its characters (references already decoded) and the
// marks it carries before them. The characters are a view: of the document's
// bytes for a parsed word, else of text its run keeps (TMavaHTML_TEXT
// AppendWord and the like copy what they are given), or of a literal.
struct THTMLFormattedString {
  std::string_view Text;
  std::uint16_t Flags = 0;
  bool operator==(const THTMLFormattedString&) const = default;
};

// A line of words and their measured widths. Widths are 32-bit: a long
// paragraph measured at printer resolution passes 65,535 pixels.
struct TFormattedLine {
  std::uint16_t CharCount = 0;
  std::vector<THTMLFormattedString> Words;
  std::vector<std::int32_t> Widths;
};

// Border styles are the canvas pen styles: psSolid, psDash, psDot, psClear (none).

// One border side of a style element.
struct TMavaHTMLBorderSide {
  std::uint8_t Width = 1;
  TColor Color = clBlack;
  std::int32_t Style = psClear;
  bool operator==(const TMavaHTMLBorderSide&) const = default;
};

// Decodes character references in one pass: the named ones of the page
// engine's table and decimal "&#N"; a reference ends at the next ";" or
// blank, which goes with it. What a reference gives is never read again
// ("&amp;lt;" gives "&lt;"). Numbers outside Unicode or in the surrogate
// range give U+FFFD.
void ReplaceHTMLEntities(std::string& Text);
TColor ParseHTMLColor(std::string_view Text, TColor Default);
std::string HTMLStripChars(std::string_view Text);
// A file URL or a path with %20 for blanks to a file name ("file://" and
// "about:" removed, "%20" decoded); folder delimiters stay "/".
std::string URLToFileName(std::string_view Text);
std::string FileNameToURL(std::string_view Text);
void SplitToStringArray(char Delimiter, std::string_view Text, std::vector<std::string>& Pieces,
                        std::uint16_t& Count);
std::int32_t BorderStyleFromName(std::string_view Text, std::int32_t Default);
std::string BorderStyleName(std::int32_t Style);
bool ParseBorderShorthand(std::string_view Value, TMavaHTMLBorderSide& Side);

std::string WordToHTML(const THTMLFormattedString& Word);
bool HasLineBreak(const THTMLFormattedString& Word);
void AddMarks(THTMLFormattedString& Word, std::uint16_t Flags);
void ApplyMarks(const THTMLFormattedString& Word, TMavaReportCanvas& Canvas, std::int32_t BaseHeight, bool& Lowered);
void ApplyMarksOnly(const THTMLFormattedString& Word, TMavaReportCanvas& Canvas, std::int32_t BaseHeight);
void DrawWord(const THTMLFormattedString& Word, TMavaReportCanvas& Canvas, const TRect& ClipBox, std::int32_t X,
              std::int32_t Y, std::int32_t BaseHeight, bool& Lowered);
void AddWordToLine(TFormattedLine& Line, std::string_view Text, std::uint16_t Flags, std::int32_t Width);
void ClearLine(TFormattedLine& Line);
std::int32_t LineWidth(const TFormattedLine& Line);
std::uint16_t LineWordCount(const TFormattedLine& Line);
