/*
 * Turns pieces of HTML text into values for the reports, and formatted words back into HTML or
 * onto a canvas. The parsers for colours, border styles and border shorthands answer unreadable
 * input with the caller's default or false, and the shorthand parser builds on the other two.
 * Words carry flag bits that change the font from that word onwards, so words must be drawn in
 * order, with the caller passing the same Lowered variable along. Lines hold words and their
 * widths in parallel lists. No function here keeps state between calls.
 */
#include "reports/MavaHTMLHelpers.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/MavaBaseUnitText.h"
#include "reports/MavaReportText.h"

using namespace reporttext;

namespace {

// Writes one code as one to four UTF-8 bytes: 0xE9 becomes C3 A9, and 0x2720 becomes E2 9C A0. The
// code is not checked here; NumericReference replaces surrogates and values above 0x10FFFF
// beforehand.
void AppendUtf8(std::string& Out, std::uint32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

struct TEntity {
  std::string_view Name;
  std::uint32_t Code;
};

// Names include the ampersand but no semicolon, because ReplaceHTMLEntities cuts its slice before
// the terminator. The comparison is case-sensitive, which keeps "&Phi" and "&phi" apart. "&nbsp"
// gives a plain blank.
constexpr TEntity kEntities[] = {
    {"&nbsp", ' '},      {"&lt", '<'},          {"&gt", '>'},        {"&amp", '&'},       {"&deg", 0x00B0},
    {"&Delta", 0x0394}, {"&eacute", 0x00E9},  {"&Phi", 0x03A6},    {"&phi", 0x03C6},    {"&ocirc", 0x00F4},
    {"&quot", '"'},      {"&copy", 0x00A9},     {"&malt", 0x2720},
};

// The code of a numeric reference "&#digits"; false when the digits do not
// read. Numbers beyond Unicode read as U+FFFD.
bool NumericReference(std::string_view Entity, std::uint32_t& Code) {
  // The caller must pass at least the two characters "&#", since substr throws when the start lies
  // past the end.
  const std::string_view digits = Entity.substr(2);
  if (digits.empty()) return false;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    // The cap stops a long run of digits from overflowing. A capped value is still above 0x10FFFF,
    // so it ends as U+FFFD.
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), 0x7FFFFFFF);
  }
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    Code = 0xFFFD;
  else
    Code = static_cast<std::uint32_t>(value);
  return true;
}

bool ReadInteger(const std::string& S, std::int32_t& Value) { return TextToInteger(S, false, Value); }

}  // namespace

// Decodes in a single pass and does not rescan its output, so "&amp;lt;" becomes "&lt;" and not
// "<". The text is replaced only after the loop, because the entity view points into it.
void ReplaceHTMLEntities(std::string& Text) {
  if (Text.find('&') == std::string::npos) return;
  std::string out;
  out.reserve(Text.size());
  const std::size_t n = Text.size();
  // The next blank or semicolon at or after a position; kept across the scan
  // so that many ampersands before one far terminator stay linear.
  std::size_t terminator = 0;
  bool terminatorKnown = false;
  std::size_t i = 0;
  while (i < n) {
    const char c = Text[i];
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    // A new search is needed only when the known terminator lies at or behind this ampersand. Once
    // a search finds none, none can follow later either, so that result stays valid to the end.
    if (!terminatorKnown || (terminator != std::string::npos && terminator <= i)) {
      terminator = Text.find_first_of(" ;", i + 1);
      terminatorKnown = true;
    }
    std::size_t end;  // end of the entity (exclusive)
    // With no terminator ahead, an ampersand counts as an entity only at the very start, and then
    // takes the whole text: "&lt" becomes "<", while "a&lt" stays as it is.
    if (terminator != std::string::npos)
      end = terminator;
    else if (i == 0)
      end = n;
    else {
      out += c;
      ++i;
      continue;
    }
    const std::string_view entity(Text.data() + i, end - i);
    std::uint32_t code = 0;
    bool found = false;
    if (entity.size() > 1 && entity[1] == '#') {
      found = NumericReference(entity, code);
    } else {
      for (const TEntity& e : kEntities)
        if (e.Name == entity) {
          code = e.Code;
          found = true;
          break;
        }
    }
    // For an unknown entity only the ampersand is copied; the scan goes on right behind it, so the
    // rest of the name is kept as text.
    if (!found) {
      out += c;
      ++i;
      continue;
    }
    AppendUtf8(out, code);
    // The terminator is consumed with the entity, whether it is a semicolon or a blank.
    i = end < n ? end + 1 : end;
  }
  Text = std::move(out);
}

TColor ParseHTMLColor(std::string_view Text, TColor Default) {
  const std::string s = Lower(Text);
  if (s.empty()) return Default;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (s[0] == '#') {
    int v[6];
    if (s.size() == 4) {
      // The short form doubles each digit: "#f80" reads as ff, 88, 00. A bad digit leaves -1 in
      // the array, which the check below turns into the default.
      for (int k = 0; k < 3; ++k) v[2 * k] = v[2 * k + 1] = hex(s[static_cast<std::size_t>(k) + 1]);
    } else if (s.size() == 7) {
      for (int k = 0; k < 6; ++k) v[k] = hex(s[static_cast<std::size_t>(k) + 1]);
    } else {
      return Default;
    }
    for (int d : v)
      if (d < 0) return Default;
    return MakeColor(static_cast<std::uint8_t>(v[0] * 16 + v[1]), static_cast<std::uint8_t>(v[2] * 16 + v[3]),
                     static_cast<std::uint8_t>(v[4] * 16 + v[5]));
  }
  // The table values hold red in the low byte and blue in the high one, so "red" is 0x0000FF and
  // "blue" is 0xFF0000.
  static constexpr std::pair<std::string_view, TColor> kNames[] = {
      {"aqua", 0xFFFF00},   {"black", 0x000000}, {"blue", 0xFF0000},   {"fuchsia", 0xFF00FF},
      {"gray", 0x808080},   {"green", 0x008000}, {"lime", 0x00FF00},   {"maroon", 0x000080},
      {"navy", 0x800000},   {"olive", 0x008080}, {"purple", 0x800080}, {"red", 0x0000FF},
      {"silver", 0xC0C0C0}, {"teal", 0x808000},  {"white", 0xFFFFFF},  {"yellow", 0x00FFFF},
  };
  for (const auto& [name, colour] : kNames)
    if (name == s) return colour;
  return Default;
}

// Drops the listed punctuation and keeps the rest: "a:b/c.txt" becomes "abctxt". The listed
// characters are all ASCII, so UTF-8 sequences pass through whole.
std::string HTMLStripChars(std::string_view Text) {
  std::string r;
  r.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '"': case '#': case '&': case '*': case '.': case '/': case ':': case ';': case '<': case '>':
      case '?': case '\\': case '|':
        break;
      default: r += c;
    }
  }
  return r;
}

std::string URLToFileName(std::string_view Text) {
  std::string r(Text);
  for (std::string_view prefix : {std::string_view("ABOUT:"), std::string_view("FILE://")}) {
    const std::size_t at = Upper(r).find(prefix);
    if (at != std::string::npos) r.erase(at, prefix.size());
  }
  ReplaceAll(r, "%20", " ");
  return r;
}

// Changes only blanks and backslashes and adds no scheme: "C:\a b" becomes "C:/a%20b".
std::string FileNameToURL(std::string_view Text) {
  std::string r(Text);
  ReplaceAll(r, " ", "%20");
  std::replace(r.begin(), r.end(), '\\', '/');
  return r;
}

// Delimiters inside double quotes do not split, and the quotes stay in the piece: a,"b,c",d gives
// three pieces, the second being "b,c" with its quotes. Empty text gives one empty piece. Count
// stops at 65535, while Pieces holds them all.
void SplitToStringArray(char Delimiter, std::string_view Text, std::vector<std::string>& Pieces,
                        std::uint16_t& Count) {
  Pieces.clear();
  std::string piece;
  bool quoted = false;
  for (char c : Text) {
    if (c == '"') quoted = !quoted;
    if (c == Delimiter && !quoted) {
      Pieces.push_back(std::move(piece));
      // A moved-from string has no defined content, so it must be cleared before the next piece is
      // gathered.
      piece.clear();
    } else {
      piece += c;
    }
  }
  Pieces.push_back(std::move(piece));
  Count = static_cast<std::uint16_t>(std::min<std::size_t>(Pieces.size(), 0xFFFF));
}

std::int32_t BorderStyleFromName(std::string_view Text, std::int32_t Default) {
  const std::string s = Lower(Text);
  if (s == "solid") return psSolid;
  if (s == "dotted") return psDot;
  if (s == "dashed") return psDash;
  if (s == "none") return psClear;
  return Default;
}

std::string BorderStyleName(std::int32_t Style) {
  switch (Style) {
    case psSolid: return "solid";
    case psDash: return "dashed";
    case psDot: return "dotted";
    default: return "none";
  }
}

// Finds colour, width and style in whatever order they stand, taking out a matched piece before
// the next search. For "1px solid red", "red" goes first, then "1px" gives width 1, and "solid" is
// left for the style. A part that is not found leaves its field in Side unchanged; the result is
// true if at least one was read.
bool ParseBorderShorthand(std::string_view Value, TMavaHTMLBorderSide& Side) {
  std::vector<std::string> pieces;
  std::size_t p = 0;
  for (;;) {
    const std::size_t q = Value.find(' ', p);
    pieces.emplace_back(Value.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
    if (q == std::string_view::npos) break;
    p = q + 1;
  }
  if (pieces.empty()) return false;
  // Fills the gap with the last piece and shortens the list. Slot i then holds another piece, so
  // the loops break right after the call.
  auto takeOut = [&](std::size_t i) {
    pieces[i] = std::move(pieces.back());
    pieces.pop_back();
  };
  bool any = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const TColor c = ParseHTMLColor(pieces[i], clNone);
    if (c != clNone) {
      Side.Color = c;
      takeOut(i);
      any = true;
      break;
    }
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // An empty piece (two blanks) is no width, whatever the integer reader
    // makes of an empty text.
    if (pieces[i].empty()) continue;
    std::int32_t w = 0;
    bool read = ReadInteger(pieces[i], w);
    if (!read) {
      const std::size_t px = Upper(pieces[i]).find("PX");
      // A bare "px" has no digits in front of it and is not read as a width.
      read = px != std::string::npos && px > 0 && ReadInteger(pieces[i].substr(0, px), w);
    }
    if (read && w >= 0) {
      Side.Width = static_cast<std::uint8_t>(w & 0xFF);
      takeOut(i);
      any = true;
      break;
    }
  }
  for (const std::string& piece : pieces) {
    const std::int32_t style = BorderStyleFromName(piece, psClear);
    if (style != psClear) {
      Side.Style = style;
      any = true;
      break;
    }
  }
  return any;
}

// --- words and lines ------------------------------------------------------------------

std::string WordToHTML(const THTMLFormattedString& Word) {
  // Tags come out in table order and all stand before the text, because flags mark changes that
  // take effect ahead of the word. Bold-on and italic-on with "x" give "<b><i>x"; bold-off with
  // "y" gives "</b>y".
  static constexpr std::pair<std::uint16_t, std::string_view> kTags[] = {
      {fmBoldOn, "<b>"},        {fmItalicOn, "<i>"},        {fmUnderlineOn, "<u>"},  {fmSuperscriptOn, "<sup>"},
      {fmSubscriptOn, "<sub>"}, {fmSubscriptOff, "</sub>"}, {fmLineBreak, "<br>"},   {fmSuperscriptOff, "</sup>"},
      {fmUnderlineOff, "</u>"}, {fmItalicOff, "</i>"},      {fmBoldOff, "</b>"},
  };
  std::string r;
  for (const auto& [flag, tag] : kTags)
    if (Word.Flags & flag) r += tag;
  r += Word.Text;
  return r;
}

bool HasLineBreak(const THTMLFormattedString& Word) { return (Word.Flags & fmLineBreak) != 0; }

void AddMarks(THTMLFormattedString& Word, std::uint16_t Flags) { Word.Flags |= Flags; }

// Changes only what the flags name, so the font carries over from word to word. If a style has
// both its on and off bits set, off wins because it is applied last.
void ApplyMarks(const THTMLFormattedString& Word, TMavaReportCanvas& Canvas, std::int32_t BaseHeight, bool& Lowered) {
  const std::uint16_t f = Word.Flags;
  if (f == 0) return;
  std::uint8_t style = Canvas.Font.Style;
  if (f & fmBoldOn) style |= fsBold;
  if (f & fmBoldOff) style &= static_cast<std::uint8_t>(~fsBold);
  if (f & fmItalicOn) style |= fsItalic;
  if (f & fmItalicOff) style &= static_cast<std::uint8_t>(~fsItalic);
  if (f & fmUnderlineOn) style |= fsUnderline;
  if (f & fmUnderlineOff) style &= static_cast<std::uint8_t>(~fsUnderline);
  // Raised and lowered text uses two thirds of the base height: 30 gives 20, and -30 gives -20.
  // Subscript-off is tested last and overrides the other height flags; with no height flag the
  // current height stays.
  const std::int32_t twoThirds = BaseHeight * 2 / 3;
  std::int32_t height;
  if (f & fmSubscriptOn) {
    height = twoThirds;
    Lowered = true;
  } else if (f & fmSuperscriptOff) {
    height = BaseHeight;
  } else if (f & fmSuperscriptOn) {
    height = twoThirds;
  } else {
    height = Canvas.Font.Height;
  }
  if (f & fmSubscriptOff) {
    height = BaseHeight;
    Lowered = false;
  }
  if (style != Canvas.Font.Style) Canvas.Font.Style = style;
  if (height != Canvas.Font.Height) Canvas.Font.Height = height;
}

void ApplyMarksOnly(const THTMLFormattedString& Word, TMavaReportCanvas& Canvas, std::int32_t BaseHeight) {
  bool lowered = false;
  ApplyMarks(Word, Canvas, BaseHeight, lowered);
}

void DrawWord(const THTMLFormattedString& Word, TMavaReportCanvas& Canvas, const TRect& ClipBox, std::int32_t X,
              std::int32_t Y, std::int32_t BaseHeight, bool& Lowered) {
  // Marks are applied even when the word has no text, since they also hold for the words after it.
  // They must precede TextWidth, which has to measure with the new font.
  ApplyMarks(Word, Canvas, BaseHeight, Lowered);
  if (Word.Text.empty()) return;
  // Lowered text moves down by seven tenths of the base height; abs keeps the shift downward for a
  // negative height, so -30 moves it by 21.
  if (Lowered) Y += std::abs(BaseHeight) * 7 / 10;
  if (X + Canvas.TextWidth(Word.Text) > ClipBox.Right) {
    // (X, Y) to the clip box's right and bottom edges, which lie outside it.
    Canvas.TextRect(QRect(X, Y, ClipBox.Right - X, ClipBox.Bottom - Y), X, Y, Word.Text);
  } else {
    Canvas.TextOut(X, Y, Word.Text);
  }
}

void AddWordToLine(TFormattedLine& Line, std::string_view Text, std::uint16_t Flags, std::int32_t Width) {
  // One leading blank is dropped at the start of a line. A word left without text is still added
  // if it has flags, because its marks affect later words.
  if (Line.Words.empty() && !Text.empty() && Text[0] == ' ') Text.remove_prefix(1);
  if (Text.empty() && Flags == 0) return;
  Line.Words.push_back({Text, Flags});
  Line.Widths.push_back(Width);
  // Counts bytes, not characters: a UTF-8 "é" adds 2.
  Line.CharCount = static_cast<std::uint16_t>(Line.CharCount + Text.size());
}

// Words and Widths match index by index, so they must be cleared together.
void ClearLine(TFormattedLine& Line) {
  Line.CharCount = 0;
  Line.Words.clear();
  Line.Widths.clear();
}

std::int32_t LineWidth(const TFormattedLine& Line) {
  // Summing in 64 bits keeps many large widths from overflowing before the result is clamped to 32
  // bits.
  std::int64_t sum = 0;
  for (std::int32_t w : Line.Widths) sum += w;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

std::uint16_t LineWordCount(const TFormattedLine& Line) {
  return static_cast<std::uint16_t>(std::min<std::size_t>(Line.Words.size(), 0xFFFF));
}
