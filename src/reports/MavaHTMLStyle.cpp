/*
 * Turns CSS rule text into style elements, groups them in named sheets, and uses them to set
 * fonts, paint backgrounds and borders, write CSS out again and store sheets in a binary buffer. A
 * sheet creates its elements through AddStyle, and each element parses its own text, asking its
 * owning sheet for a picture when a rule needs one. Lookup is a binary search by lower-case name,
 * so Sort must run after rules are added and before Find. Drawing reads the element and works
 * through a viewer that supplies canvas and zoom. A small bookmark tree for captions and page
 * numbers closes the code.
 */
#include "reports/MavaHTMLStyle.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "reports/MavaBuiltInStyleSheets.h"
#include "reports/MavaReportText.h"
#include "reports/MavaReportWriter.h"

using namespace reporttext;

namespace {

// Ties go to the even neighbour under the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
// NaN becomes 0.
std::int32_t RoundHalfEven(double Value) {
  if (!(Value == Value)) return 0;
  // The clamp has to come before the cast, because converting a double outside the 32-bit range to
  // an integer is undefined.
  return static_cast<std::int32_t>(std::clamp(std::nearbyint(Value), -2147483648.0, 2147483647.0));
}

// Value is written only on success, so a caller keeps its earlier setting when the text is no
// integer.
bool ReadInteger(std::string_view Text, std::int32_t& Value) {
  std::int32_t v = 0;
  if (!TextToInteger(std::string(Text), false, v)) return false;
  Value = v;
  return true;
}

bool LoadBool(TMavaFileBuffer& B) {
  std::uint8_t b = 0;
  B.LoadByte(b);
  return b != 0;
}

std::int32_t LoadInt(TMavaFileBuffer& B) {
  std::int32_t v = 0;
  B.LoadInteger(v);
  return v;
}

// Limits a stored number to the pen styles this code handles; any other value becomes psClear.
std::int32_t ValidStyle(std::int32_t Style) {
  return Style == psSolid || Style == psDash || Style == psDot ? Style : psClear;
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// --- style element --------------------------------------------------------------------

TMavaHTMLStyleElement::TMavaHTMLStyleElement(TMavaHTMLStyleSheet* AOwner) : Owner(AOwner) { Clear(); }

TMavaHTMLStyleElement::~TMavaHTMLStyleElement() { Clear(); }

// Resets to the values that mean "not set": clNone for colours, 0 for FontSize and 1.0 for
// RelativeSize. FontSet tells whether any font property was given, and both ApplyFont and
// SaveBinary depend on it.
void TMavaHTMLStyleElement::Clear() {
  Name.clear();
  Margin = {};
  Padding = {};
  FontSet = false;
  FontName.clear();
  FontColor = clNone;
  FontStyle = 0;
  DefaultAlignment = true;
  Alignment = 0;
  FontSize = 0;
  RelativeSize = 1.0f;
  TextTransform = 0;
  BackgroundColor = clNone;
  BackgroundImage.reset();
  SkipBackgroundImage = false;
  BorderTop = BorderLeft = BorderRight = BorderBottom = TMavaHTMLBorderSide();
  BorderRadius = 0;
}

// Names are stored trimmed and in lower case, which is the form that Find compares against.
void TMavaHTMLStyleElement::SetName(std::string_view Text) { Name = Lower(Trim(Text)); }

// Replaces the whole element instead of adding to it, since Clear runs first. Name and value are
// both lower-cased, so ApplyProperty can compare them with plain lower-case literals.
void TMavaHTMLStyleElement::ParseStyle(std::string_view Selector, std::string_view CSSText) {
  Clear();
  SetName(Selector);
  std::vector<std::string> pieces;
  std::uint16_t count = 0;
  SplitToStringArray(';', CSSText, pieces, count);
  for (const std::string& piece : pieces) {
    // Only the first colon separates name from value, so later colons stay in the value. A piece
    // without a colon, such as blank text after the last semicolon, is skipped.
    const std::size_t colon = piece.find(':');
    if (colon == std::string::npos) continue;
    ApplyProperty(Lower(Trim(std::string_view(piece).substr(0, colon))),
                  Lower(Trim(std::string_view(piece).substr(colon + 1))));
  }
}

// Returns true when the property name is known, even if its value could not be used; false means
// the name was not recognised. Declarations are applied in order, so a later one overrides an
// earlier one for the same field.
bool TMavaHTMLStyleElement::ApplyProperty(const std::string& PropertyName, const std::string& Value) {
  const std::string& n = PropertyName;
  TMavaHTMLBorderSide* const sides[4] = {&BorderTop, &BorderLeft, &BorderRight, &BorderBottom};
  auto side = [&](std::string_view Which) -> TMavaHTMLBorderSide* {
    if (Which == "top") return &BorderTop;
    if (Which == "left") return &BorderLeft;
    if (Which == "right") return &BorderRight;
    if (Which == "bottom") return &BorderBottom;
    return nullptr;
  };
  std::int32_t number = 0;
  if (n == "background-color") {
    const TColor c = ParseHTMLColor(Value, clBlack);
    // A result of clNone leaves the colour from an earlier declaration in place.
    if (c != clNone) BackgroundColor = c;
    return true;
  }
  if (n == "background-image") {
    // The value itself is not read. The element takes the next unused picture from its sheet, so
    // pictures pair up with background-image declarations in the order they are parsed.
    if (Owner)
      if (auto picture = Owner->TakeNextPicture()) BackgroundImage = std::move(picture);
    return true;
  }
  if (n == "border-color") {
    for (TMavaHTMLBorderSide* s : sides) s->Color = ParseHTMLColor(Value, clBlack);
    return true;
  }
  if (n == "border-style") {
    for (TMavaHTMLBorderSide* s : sides) s->Style = BorderStyleFromName(Value, psClear);
    return true;
  }
  if (n == "border-width") {
    // Width is a single byte, so only the low eight bits are kept: 300 is stored as 44.
    if (ReadInteger(Value, number))
      for (TMavaHTMLBorderSide* s : sides) s->Width = static_cast<std::uint8_t>(number & 0xFF);
    return true;
  }
  // Handles names of the form border-side-what. For "border-left-color" the second dash is at
  // index 11, which gives "left" and "color". "border-radius" has no second dash and falls through
  // to its own test below.
  if (n.size() > 7 && n.compare(0, 7, "border-") == 0) {
    const std::size_t dash = n.find('-', 7);
    if (dash != std::string::npos) {
      TMavaHTMLBorderSide* s = side(std::string_view(n).substr(7, dash - 7));
      const std::string_view what = std::string_view(n).substr(dash + 1);
      if (s && what == "color") {
        s->Color = ParseHTMLColor(Value, clBlack);
        return true;
      }
      if (s && what == "style") {
        s->Style = BorderStyleFromName(Value, psClear);
        return true;
      }
      if (s && what == "width") {
        if (ReadInteger(Value, number)) s->Width = static_cast<std::uint8_t>(number & 0xFF);
        return true;
      }
    }
  }
  if (n == "border-radius") {
    if (ReadInteger(Value, number)) BorderRadius = number;
    return true;
  }
  if (n == "color") {
    const TColor c = ParseHTMLColor(Value, clBlack);
    // FontSet is raised only for a real colour, so clNone does not by itself switch the font
    // settings on.
    if (c != clNone) {
      FontColor = c;
      FontSet = true;
    }
    return true;
  }
  // Takes the first listed face that is installed and stops there. If none is installed, FontName
  // and FontSet stay as they were.
  if (n == "font-family") {
    std::string list = Value;
    list.erase(std::remove(list.begin(), list.end(), '"'), list.end());
    std::size_t p = 0;
    for (;;) {
      const std::size_t q = list.find(',', p);
      const std::string face = list.substr(p, q == std::string::npos ? std::string::npos : q - p);
      if (!face.empty() && ReportFontInstalled(face)) {
        FontName = Trim(face);
        FontSet = true;
        break;
      }
      if (q == std::string::npos) break;
      p = q + 1;
    }
    return true;
  }
  // The sign of FontSize carries the unit: positive is points, negative is pixels. "12pt" gives 12
  // and "16px" gives -16, while "80%" leaves FontSize alone and sets RelativeSize to 0.8. A number
  // without one of these units is ignored.
  if (n == "font-size") {
    std::size_t at;
    if ((at = Value.find("pt")) != std::string::npos) {
      if (ReadInteger(std::string_view(Value).substr(0, at), number)) {
        FontSize = number < 0 ? -number : number;
        FontSet = true;
      }
    } else if ((at = Value.find("px")) != std::string::npos) {
      if (ReadInteger(std::string_view(Value).substr(0, at), number)) {
        FontSize = number < 0 ? number : -number;
        FontSet = true;
      }
    } else if ((at = Value.find('%')) != std::string::npos) {
      if (ReadInteger(std::string_view(Value).substr(0, at), number)) {
        RelativeSize = static_cast<float>(number / 100.0);
        FontSet = true;
      }
    }
    return true;
  }
  if (n == "font-style") {
    // Only the italic bit is changed, so a bold set by font-weight survives, and the other way
    // round. Values other than "italic" and "normal" change no bit but still raise FontSet.
    if (Value == "italic") FontStyle |= fsItalic;
    if (Value == "normal") FontStyle &= static_cast<std::uint8_t>(~fsItalic);
    FontSet = true;
    return true;
  }
  if (n == "font-weight") {
    if (Value == "bold") FontStyle |= fsBold;
    if (Value == "normal") FontStyle &= static_cast<std::uint8_t>(~fsBold);
    FontSet = true;
    return true;
  }
  // Margin and padding share one path: box selects the structure and rest holds what follows the
  // prefix. An empty rest aims the same number at all four sides, "-top" and the like aim at one,
  // and any other ending is reported as unknown.
  TMavaHTMLBox4* box = nullptr;
  std::string_view rest;
  if (n.compare(0, 6, "margin") == 0) {
    box = &Margin;
    rest = std::string_view(n).substr(6);
  } else if (n.compare(0, 7, "padding") == 0) {
    box = &Padding;
    rest = std::string_view(n).substr(7);
  }
  if (box) {
    std::int32_t* target[4] = {nullptr, nullptr, nullptr, nullptr};
    if (rest.empty()) {
      target[0] = &box->Top, target[1] = &box->Left, target[2] = &box->Bottom, target[3] = &box->Right;
    } else if (rest == "-top") {
      target[0] = &box->Top;
    } else if (rest == "-left") {
      target[0] = &box->Left;
    } else if (rest == "-bottom") {
      target[0] = &box->Bottom;
    } else if (rest == "-right") {
      target[0] = &box->Right;
    } else {
      return false;
    }
    if (ReadInteger(Value, number))
      for (std::int32_t* t : target)
        if (t) *t = number;
    return true;
  }
  if (n == "text-align") {
    // Codes are 0 for left, 1 for right and 2 for center; any other word counts as left. Clearing
    // DefaultAlignment is what makes ApplyFont pass the alignment on to the viewer.
    Alignment = Value == "center" ? 2 : Value == "right" ? 1 : 0;
    DefaultAlignment = false;
    FontSet = true;
    return true;
  }
  if (n == "text-transform") {
    // Codes are 0 for none, 1 capitalize, 2 uppercase and 3 lowercase. The kTransforms table in
    // CSSText is indexed by the same numbers.
    TextTransform = Value == "capitalize" ? 1 : Value == "uppercase" ? 2 : Value == "lowercase" ? 3 : 0;
    FontSet = true;
    return true;
  }
  return false;
}

// Builds one complete rule from the current fields. Unset font name, size and colours are left
// out, while style, weight, alignment, radius, margins and padding are written even at their
// defaults. The background picture is not part of the text.
std::string TMavaHTMLStyleElement::CSSText() const {
  // Lines the declarations up under the opening brace once WriteStyleBlock has put six spaces
  // before the name. For "td" the brace stands after 6 + 2 + 1 = 9 characters, and the indent is 2
  // + 7 = 9.
  const std::string indent = "\r\n" + std::string(Name.size() + 7, ' ');
  std::string r = Name + " {";
  auto add = [&](const std::string& Declaration) {
    r += indent;
    r += Declaration;
  };
  if (!FontName.empty()) add("font-family:\"" + FontName + "\";");
  // A relative size other than 1 wins over FontSize, the same precedence as in ApplyFont.
  if (std::fabs(RelativeSize - 1.0) > 0.00001)
    add("font-size:" + std::to_string(RoundHalfEven(static_cast<double>(RelativeSize) * 100.0)) + "%;");
  else if (FontSize > 0)
    add("font-size:" + std::to_string(FontSize) + "pt;");
  else if (FontSize < 0)
    add("font-size:" + std::to_string(-static_cast<std::int64_t>(FontSize)) + "px;");
  if (FontColor != clNone) add("color:" + ColorToHTML(FontColor) + ";");
  add(FontStyle & fsItalic ? "font-style:italic;" : "font-style:normal;");
  add(FontStyle & fsBold ? "font-weight:bold;" : "font-weight:normal;");
  add(Alignment == 2 ? "text-align:center;" : Alignment == 1 ? "text-align:right;" : "text-align:left;");
  if (TextTransform >= 1 && TextTransform <= 3) {
    static const char* const kTransforms[] = {"", "text-transform:capitalize;", "text-transform:uppercase;",
                                              "text-transform:lowercase;"};
    add(kTransforms[TextTransform]);
  }
  if (BackgroundColor != clNone) add("background-color:" + ColorToHTML(BackgroundColor) + ";");
  const std::pair<const char*, const TMavaHTMLBorderSide*> sides[] = {
      {"top", &BorderTop}, {"left", &BorderLeft}, {"bottom", &BorderBottom}, {"right", &BorderRight}};
  for (const auto& [which, s] : sides) {
    if (!HasBorder(*s)) continue;
    const std::string w = which;
    add("border-" + w + "-style:" + BorderStyleName(s->Style) + ";");
    add("border-" + w + "-width:" + std::to_string(s->Width) + ";");
    add("border-" + w + "-color:" + ColorToHTML(s->Color) + ";");
  }
  add("border-radius:" + std::to_string(BorderRadius) + ";");
  for (const auto& [prefix, box] : {std::pair<const char*, const TMavaHTMLBox4*>{"margin", &Margin},
                                    std::pair<const char*, const TMavaHTMLBox4*>{"padding", &Padding}}) {
    const std::string p = prefix;
    add(p + "-top:" + std::to_string(box->Top) + ";");
    add(p + "-left:" + std::to_string(box->Left) + ";");
    add(p + "-bottom:" + std::to_string(box->Bottom) + ";");
    add(p + "-right:" + std::to_string(box->Right) + ";");
  }
  r += indent;
  r += '}';
  return r;
}

// Copies every setting including the name, but Owner stays with the target. The picture is cloned,
// so each element owns its own and either can be cleared alone.
void TMavaHTMLStyleElement::Assign(const TMavaHTMLStyleElement& Source) {
  if (&Source == this) return;
  Name = Source.Name;
  Margin = Source.Margin;
  Padding = Source.Padding;
  FontSet = Source.FontSet;
  FontName = Source.FontName;
  FontColor = Source.FontColor;
  FontStyle = Source.FontStyle;
  DefaultAlignment = Source.DefaultAlignment;
  Alignment = Source.Alignment;
  FontSize = Source.FontSize;
  TextTransform = Source.TextTransform;
  RelativeSize = Source.RelativeSize;
  BackgroundColor = Source.BackgroundColor;
  SkipBackgroundImage = Source.SkipBackgroundImage;
  BorderTop = Source.BorderTop;
  BorderLeft = Source.BorderLeft;
  BorderRight = Source.BorderRight;
  BorderBottom = Source.BorderBottom;
  BorderRadius = Source.BorderRadius;
  BackgroundImage = Source.BackgroundImage ? Source.BackgroundImage->Clone() : nullptr;
}

// The field order here is the storage format and must match LoadBinary step by step. The font
// block is written only when FontSet is true. RelativeSize is not in this record;
// SaveRelativeSizes stores it separately. The background picture is not stored either.
void TMavaHTMLStyleElement::SaveBinary(TMavaFileBuffer& B) const {
  B.AddUtf8String(Name);
  for (std::int32_t v : {Margin.Left, Margin.Top, Margin.Right, Margin.Bottom}) B.AddInteger(v);
  for (std::int32_t v : {Padding.Left, Padding.Top, Padding.Right, Padding.Bottom}) B.AddInteger(v);
  B.AddBoolean(FontSet);
  if (FontSet) {
    B.AddUtf8String(FontName);
    B.AddInteger(FontColor);
    for (std::uint8_t bit : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) B.AddBoolean((FontStyle & bit) != 0);
    B.AddBoolean(DefaultAlignment);
    B.AddInteger(Alignment);
    B.AddInteger(FontSize);
    B.AddInteger(TextTransform);
  }
  B.AddInteger(BackgroundColor);
  for (const TMavaHTMLBorderSide* s : {&BorderTop, &BorderLeft, &BorderRight, &BorderBottom}) {
    B.AddByte(s->Width);
    B.AddInteger(s->Color);
    B.AddInteger(s->Style);
  }
  B.AddInteger(BorderRadius);
}

// Clear runs first, so fields missing from the record, such as the font block when its flag is
// false, hold their defaults. Returns false once the buffer has reported a read error.
bool TMavaHTMLStyleElement::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  std::string name;
  B.LoadUtf8String(name);
  SetName(name);
  for (std::int32_t* v : {&Margin.Left, &Margin.Top, &Margin.Right, &Margin.Bottom}) B.LoadInteger(*v);
  for (std::int32_t* v : {&Padding.Left, &Padding.Top, &Padding.Right, &Padding.Bottom}) B.LoadInteger(*v);
  FontSet = LoadBool(B);
  if (FontSet) {
    B.LoadUtf8String(FontName);
    B.LoadInteger(FontColor);
    FontStyle = 0;
    // The four flags must be read in the order SaveBinary wrote them: bold, italic, underline,
    // strikeout.
    for (std::uint8_t bit : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
      if (LoadBool(B)) FontStyle |= bit;
    DefaultAlignment = LoadBool(B);
    const std::int32_t alignment = LoadInt(B);
    // Out-of-range codes fall back to 0, so the rest of the code sees only the alignments it
    // knows; the text transform below is treated the same way.
    Alignment = alignment >= 0 && alignment <= 2 ? alignment : 0;
    B.LoadInteger(FontSize);
    const std::int32_t transform = LoadInt(B);
    TextTransform = static_cast<std::uint8_t>(transform >= 0 && transform <= 3 ? transform : 0);
  }
  B.LoadInteger(BackgroundColor);
  for (TMavaHTMLBorderSide* s : {&BorderTop, &BorderLeft, &BorderRight, &BorderBottom}) {
    B.LoadByte(s->Width);
    B.LoadInteger(s->Color);
    s->Style = ValidStyle(LoadInt(B));
  }
  B.LoadInteger(BorderRadius);
  return !B.ReadError;
}

// Keeps the sign and so the unit: with a factor of 0.8, 10 points become 8 and -16 pixels become
// -13. A size of 0 stays unset, and RelativeSize is not touched. FontSet is raised in either case.
void TMavaHTMLStyleElement::ScaleFont(float Factor) {
  if (FontSize != 0) FontSize = RoundHalfEven(static_cast<double>(FontSize) * Factor);
  FontSet = true;
}

// Shrinks the box by the zoomed margins. Each side is rounded by itself, so a left margin of 3 at
// zoom 1.5 is 4.5 and moves the edge by 4.
TRect TMavaHTMLStyleElement::MarginBox(const TRect& Box, const IMavaHTMLStyleTarget& Viewer) const {
  const double z = Viewer.Zoom();
  return TRect{Box.Left + RoundHalfEven(Margin.Left * z), Box.Top + RoundHalfEven(Margin.Top * z),
               Box.Right - RoundHalfEven(Margin.Right * z), Box.Bottom - RoundHalfEven(Margin.Bottom * z)};
}

// The counterpart of MarginBox: it grows the box outwards by the given amounts, with the same
// rounding for each side.
TRect TMavaHTMLStyleElement::OutsetBox(const TRect& Box, const TMavaHTMLBox4& Amounts,
                                       const IMavaHTMLStyleTarget& Viewer) const {
  const double z = Viewer.Zoom();
  return TRect{Box.Left - RoundHalfEven(Amounts.Left * z), Box.Top - RoundHalfEven(Amounts.Top * z),
               Box.Right + RoundHalfEven(Amounts.Right * z), Box.Bottom + RoundHalfEven(Amounts.Bottom * z)};
}

// Changes the viewer's current font in place and does not restore it. Does nothing unless some
// font property was set. An empty name, clNone or a default alignment leaves the viewer's own
// setting, but the style bits and text transform are overwritten.
void TMavaHTMLStyleElement::ApplyFont(IMavaHTMLStyleTarget& Viewer) const {
  if (!FontSet) return;
  TMavaCanvasFont& font = Viewer.Canvas().Font;
  if (!FontName.empty()) font.Name = FontName;
  if (!font.ClearType) font.ClearType = true;
  if (FontColor != clNone && FontColor != font.Color) font.Color = FontColor;
  if (font.Style != FontStyle) font.Style = FontStyle;
  if (!DefaultAlignment) Viewer.SetTextAlignment(Alignment);
  // The factor applies to the height the font has at this moment, so the result depends on what
  // was set before, and a second call scales again.
  if (std::fabs(RelativeSize - 1.0) > 0.0001)
    font.Height = RoundHalfEven(font.Height * static_cast<double>(RelativeSize));
  else if (FontSize > 0)
    Viewer.SetFontPointSize(FontSize);
  else if (FontSize < 0)
    Viewer.SetFontPixelHeight(-FontSize);
  Viewer.SetTextTransform(TextTransform);
}

namespace {

QRect ToQRect(const TRect& B) { return QRect(B.Left, B.Top, B.Right - B.Left, B.Bottom - B.Top); }

// Limits the zoomed radius to half the height and half the width, so opposite corners cannot
// overlap. A radius of 20 at zoom 1.5 is 30, but a box 40 high cuts it to 20. A box with negative
// size gives 0.
std::int32_t CornerRadius(std::int32_t Radius, double Zoom, const TRect& B) {
  std::int32_t r = RoundHalfEven(Radius * Zoom);
  r = std::min(r, (B.Bottom - B.Top) / 2);
  r = std::min(r, (B.Right - B.Left) / 2);
  return std::max(r, 0);
}

QColor ToQColor(TColor C) { return QColor(GetRValue(C), GetGValue(C), GetBValue(C)); }

}  // namespace

// Paints inside the margin box, the same area DrawSide outlines, so fill and border share their
// edges. The picture is drawn with the painter as the caller left it, before any pen or brush
// changes.
void TMavaHTMLStyleElement::DrawBackground(const TRect& Box, IMavaHTMLStyleTarget& Viewer) const {
  if (BackgroundColor == clNone && !BackgroundImage) return;
  const TRect b = MarginBox(Box, Viewer);
  QPainter& p = Viewer.Canvas().Painter;
  if (BackgroundImage && !SkipBackgroundImage) BackgroundImage->Draw(p, ToQRect(b));
  p.save();
  p.setPen(Qt::NoPen);
  // While the element holds a picture, the brush stays empty and the colour is not painted over
  // it.
  if (BackgroundImage || BackgroundColor == clNone)
    p.setBrush(Qt::NoBrush);
  else
    p.setBrush(ToQColor(BackgroundColor));
  // The rounded shape is filled through the brush set above; square corners use fillRect directly
  // and need neither pen nor brush.
  if (BorderRadius > 0) {
    const std::int32_t r = CornerRadius(BorderRadius, Viewer.Zoom(), b);
    p.drawRoundedRect(ToQRect(b), r, r);
  } else if (!BackgroundImage && BackgroundColor != clNone) {
    p.fillRect(ToQRect(b), ToQColor(BackgroundColor));
  }
  p.restore();
}

// Returns the straight edge, shortened by R at both ends, followed by the two quarter arcs that
// join it when R is above 0. DrawSide casts its TSide value to this number, so the enum and these
// cases must keep the same order.
std::vector<std::vector<QPoint>> BorderSidePolylines(int Which, const TRect& B, std::int32_t R) {
  // Which: 0 top, 1 left, 2 bottom, 3 right.
  std::vector<std::vector<QPoint>> lines;
  // Angles run clockwise from the top in degrees, with y growing downwards: 0 is up, 90 right, 180
  // down and 270 left. Both end angles are included, so a quarter has 91 points and meets the
  // straight edge.
  auto arc = [&](int A0, int A1, int Cx, int Cy) {
    std::vector<QPoint> pts;
    for (int a = A0; a <= A1; ++a) {
      const double t = a * kPi / 180.0;
      pts.emplace_back(RoundHalfEven(Cx + R * std::sin(t)), RoundHalfEven(Cy - R * std::cos(t)));
    }
    lines.push_back(std::move(pts));
  };
  switch (Which) {
    case 0:
      lines.push_back({QPoint(B.Left + R, B.Top), QPoint(B.Right - R, B.Top)});
      if (R > 0) arc(270, 360, B.Left + R, B.Top + R), arc(0, 90, B.Right - R, B.Top + R);
      break;
    case 1:
      lines.push_back({QPoint(B.Left, B.Top + R), QPoint(B.Left, B.Bottom - R)});
      if (R > 0) arc(270, 360, B.Left + R, B.Top + R), arc(180, 270, B.Left + R, B.Bottom - R);
      break;
    case 2:
      lines.push_back({QPoint(B.Left + R, B.Bottom), QPoint(B.Right - R, B.Bottom)});
      if (R > 0) arc(180, 270, B.Left + R, B.Bottom - R), arc(90, 180, B.Right - R, B.Bottom - R);
      break;
    default:
      lines.push_back({QPoint(B.Right, B.Top + R), QPoint(B.Right, B.Bottom - R)});
      if (R > 0) arc(0, 90, B.Right - R, B.Top + R), arc(90, 180, B.Right - R, B.Bottom - R);
      break;
  }
  return lines;
}

std::int32_t BorderPenWidth(std::uint8_t Width, double Zoom) {
  // At least one pixel, so a thin border stays visible at low zoom. Width 5 at zoom 1 gives 2;
  // width 1 gives 0.4, which rounds to 0 and is raised to 1.
  return std::max(1, RoundHalfEven(Width * Zoom * 0.4));
}

// Uses the same margin box and corner radius as DrawBackground. Save and restore keep the caller's
// pen and brush intact.
void TMavaHTMLStyleElement::DrawSide(TSide Which, const TRect& Box, IMavaHTMLStyleTarget& Viewer) const {
  const TMavaHTMLBorderSide& s =
      Which == SideTop ? BorderTop : Which == SideLeft ? BorderLeft : Which == SideBottom ? BorderBottom : BorderRight;
  if (!HasBorder(s)) return;
  const TRect b = MarginBox(Box, Viewer);
  const std::int32_t r = CornerRadius(BorderRadius, Viewer.Zoom(), b);
  QPainter& p = Viewer.Canvas().Painter;
  p.save();
  QPen pen(ToQColor(s.Color));
  pen.setWidth(BorderPenWidth(s.Width, Viewer.Zoom()));
  // Dash and dot have their own pens; any other style that gets past HasBorder is drawn solid.
  pen.setStyle(s.Style == psDash ? Qt::DashLine : s.Style == psDot ? Qt::DotLine : Qt::SolidLine);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  for (const std::vector<QPoint>& line : BorderSidePolylines(static_cast<int>(Which), b, r))
    p.drawPolyline(line.data(), static_cast<int>(line.size()));
  p.restore();
}

void TMavaHTMLStyleElement::DrawBorderTop(const TRect& Box, IMavaHTMLStyleTarget& Viewer) const {
  DrawSide(SideTop, Box, Viewer);
}
void TMavaHTMLStyleElement::DrawBorderLeft(const TRect& Box, IMavaHTMLStyleTarget& Viewer) const {
  DrawSide(SideLeft, Box, Viewer);
}
void TMavaHTMLStyleElement::DrawBorderBottom(const TRect& Box, IMavaHTMLStyleTarget& Viewer) const {
  DrawSide(SideBottom, Box, Viewer);
}
void TMavaHTMLStyleElement::DrawBorderRight(const TRect& Box, IMavaHTMLStyleTarget& Viewer) const {
  DrawSide(SideRight, Box, Viewer);
}

// With rounded corners, adjoining sides both draw the arc they share, so the later one lies on
// top: left over top, bottom over left, and right over both top and bottom. Changing the order
// changes the corners when colours differ.
void TMavaHTMLStyleElement::DrawBorders(const TRect& Box, IMavaHTMLStyleTarget& Viewer) const {
  DrawSide(SideTop, Box, Viewer);
  DrawSide(SideLeft, Box, Viewer);
  DrawSide(SideBottom, Box, Viewer);
  DrawSide(SideRight, Box, Viewer);
}

// --- style sheet ----------------------------------------------------------------------

TMavaHTMLStyleSheet::TMavaHTMLStyleSheet(std::string_view AName) {
  Clear();
  LoadBuiltIn(AName);
}

TMavaHTMLStyleSheet::~TMavaHTMLStyleSheet() { Clear(); }

// Gives the sheet a new stamp from one counter shared by all sheets, so a stamp identifies both
// the sheet and its state. Relaxed ordering is enough because only the uniqueness of the number
// matters.
void TMavaHTMLStyleSheet::Touch() {
  static std::atomic<std::uint64_t> next{1};
  FStamp = next.fetch_add(1, std::memory_order_relaxed);
}

// Also drops the pictures and rewinds PictureIndex, so pictures for background-image rules have to
// be supplied after Clear and before the rules are added.
void TMavaHTMLStyleSheet::Clear() {
  Touch();
  Name.clear();
  BuiltIn = false;
  Pictures.clear();
  FElements.clear();
  PictureIndex = -1;
}

// PictureIndex is the last picture handed out, -1 at the start. Ownership moves to the caller and
// leaves an empty slot, so each picture is given out once. When none are left the result is null
// and the index stays.
std::unique_ptr<TReportGraphic> TMavaHTMLStyleSheet::TakeNextPicture() {
  const std::size_t next = static_cast<std::size_t>(PictureIndex + 1);
  if (next >= Pictures.size()) return nullptr;
  ++PictureIndex;
  return std::move(Pictures[next]);
}

// Copies the elements in their order, so a sorted source gives a sorted copy. The new elements
// belong to this sheet, and their pictures are clones. The Pictures list of the source is not
// carried over.
void TMavaHTMLStyleSheet::Assign(const TMavaHTMLStyleSheet& Source) {
  if (&Source == this) return;
  Clear();
  Name = Source.Name;
  BuiltIn = Source.BuiltIn;
  FElements.reserve(Source.FElements.size());
  for (const auto& e : Source.FElements) {
    auto copy = std::make_unique<TMavaHTMLStyleElement>(this);
    copy->Assign(*e);
    FElements.push_back(std::move(copy));
  }
  Touch();
}

// Needs FElements in the order Sort produces; both use the same byte-wise compare. The argument is
// lower-cased but not trimmed. An empty sheet starts with high at -1 and returns null.
TMavaHTMLStyleElement* TMavaHTMLStyleSheet::Find(std::string_view ElementName) const {
  const std::string name = Lower(ElementName);
  std::int32_t low = 0, high = Count() - 1;
  while (low <= high) {
    // Rounds halves to even: 0 and 3 give 1.5 and so 2, 0 and 5 give 2.5 and so 2. The result
    // stays between low and high, so the range shrinks on each pass.
    const std::int32_t middle = RoundHalfEven((low + high) / 2.0);
    TMavaHTMLStyleElement* e = FElements[static_cast<std::size_t>(middle)].get();
    const int c = name.compare(e->Name);
    if (c == 0) return e;
    if (c < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return nullptr;
}

// Class rules are stored under their selector with the leading dot, so the caller passes the name
// without it.
TMavaHTMLStyleElement* TMavaHTMLStyleSheet::FindClass(std::string_view ClassName) const {
  return Find("." + std::string(ClassName));
}

// Returns the new element, or null when the name already existed. In that case the old element is
// overwritten as a whole, not merged, and pointers to it stay valid. A new element goes to the
// end, which can break the sorted order.
TMavaHTMLStyleElement* TMavaHTMLStyleSheet::AddStyle(std::string_view Selector, std::string_view CSSText) {
  Touch();
  auto element = std::make_unique<TMavaHTMLStyleElement>(this);
  element->ParseStyle(Selector, CSSText);
  for (const auto& e : FElements)
    if (e->Name == element->Name) {
      e->Assign(*element);
      return nullptr;
    }
  FElements.push_back(std::move(element));
  return FElements.back().get();
}

void TMavaHTMLStyleSheet::Sort() {
  Touch();
  // Byte-wise order of the names; equal names keep their order.
  std::stable_sort(FElements.begin(), FElements.end(),
                   [](const auto& a, const auto& b) { return a->Name.compare(b->Name) < 0; });
}

// Matches the name without regard to case, and an empty name means the default sheet. The rules
// are added first, then the derived table classes, and Sort comes last because both steps append.
void TMavaHTMLStyleSheet::LoadBuiltIn(std::string_view SheetName) {
  Clear();
  BuiltIn = true;
  const std::string upper = Upper(SheetName);
  TBuiltInStyleSheet sheet;
  if (upper == "DEFAULT" || upper.empty()) {
    sheet = bsDefault;
    Name = "Default";
  } else if (upper == "ROUNDED ORANGE") {
    sheet = bsRoundedOrange;
    Name = std::string(SheetName);
  } else if (upper == "SAKURA") {
    sheet = bsSakura;
    Name = std::string(SheetName);
  } else if (upper == "INVOICE") {
    sheet = bsInvoice;
    Name = "Invoice";
  } else {
    // An unknown name leaves a sheet with no name and no elements, but with BuiltIn set.
    return;
  }
  for (const TBuiltInRule& rule : BuiltInStyleRules(sheet)) AddStyle(rule.Selector, rule.CSSText);
  // Copies the element called Source under a new name, or returns null if there is none. It scans
  // the list because nothing is sorted yet. The source pointer survives the append, since the
  // vector holds pointers and not the elements themselves.
  auto derive = [&](std::string_view Source, std::string_view NewName) -> TMavaHTMLStyleElement* {
    TMavaHTMLStyleElement* source = nullptr;
    for (const auto& e : FElements)
      if (e->Name == Source) source = e.get();
    if (!source) return nullptr;
    // Adds a blank element with an empty name. Assign then brings in the source's name too, so
    // SetName has to come after it.
    TMavaHTMLStyleElement* e = AddStyle({}, {});
    if (!e) return nullptr;
    e->Assign(*source);
    e->SetName(NewName);
    return e;
  };
  if (TMavaHTMLStyleElement* small = derive("table", ".OV_Table_Small")) small->ScaleFont(0.8f);
  derive(sheet == bsDefault ? "tbody" : "thead", ".OV_Table_Header");
  derive("tfoot", ".OV_Table_Footer_Row");
  Sort();
}

void TMavaHTMLStyleSheet::WriteStyleBlock(TReportLines& Lines) const {
  Lines.Add("<style type=\"text/css\">");
  for (const auto& e : FElements) Lines.Add("      " + e->CSSText());
  Lines.Add("</style>");
}

void TMavaHTMLStyleSheet::SaveBinary(TMavaFileBuffer& B) const {
  B.AddUtf8String(Name);
  B.AddByte(BuiltIn ? 1 : 0);
  B.AddInteger(static_cast<std::int32_t>(FElements.size()));
  for (const auto& e : FElements) e->SaveBinary(B);
}

// Either loads the whole sheet or leaves it empty and returns false. The elements keep their
// stored order and are not sorted here, so Find relies on the sheet having been sorted when it was
// saved.
bool TMavaHTMLStyleSheet::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  B.LoadUtf8String(Name);
  BuiltIn = LoadBool(B);
  const std::int32_t count = LoadInt(B);
  // The smallest element record: an empty name, eight integers, the font
  // flag, the background, three sides of nine bytes and the radius.
  constexpr std::int64_t kSmallestElement = 4 + 32 + 1 + 4 + 27 + 4;
  // The count is checked against the buffer before any element is created, so a damaged number
  // fails here and not in the loop.
  if (count < 0 || !B.CheckCount(count, kSmallestElement)) {
    B.FailRead();
  } else {
    for (std::int32_t i = 0; i < count && !B.ReadError; ++i) {
      auto e = std::make_unique<TMavaHTMLStyleElement>(this);
      if (!e->LoadBinary(B)) break;
      FElements.push_back(std::move(e));
    }
  }
  Touch();
  if (B.ReadError) {
    Clear();
    return false;
  }
  return true;
}

// Writes the element count and then one single per element, matched by position alone. Sorting or
// adding elements between saving and loading would attach sizes to the wrong names.
void TMavaHTMLStyleSheet::SaveRelativeSizes(TMavaFileBuffer& B) const {
  B.AddInteger(static_cast<std::int32_t>(FElements.size()));
  for (const auto& e : FElements) B.AddSingle(e->RelativeSize);
}

// Returns false without reading when fewer than four bytes remain. If the count differs from this
// sheet or the data is too short, the position goes back to the start, so the caller can read the
// same bytes as something else.
bool TMavaHTMLStyleSheet::LoadRelativeSizes(TMavaFileBuffer& B) {
  if (B.Size() - B.Position() < 4) return false;
  const std::int64_t start = B.Position();
  const std::int32_t count = LoadInt(B);
  if (count != Count() || B.Size() - B.Position() < std::int64_t(count) * 4) {
    B.Seek(start);
    return false;
  }
  for (const auto& e : FElements) {
    float f = 1.0f;
    B.LoadSingle(f);
    // A size that is no positive finite number is no size.
    e->RelativeSize = f > 0.0f && f < 1.0e6f ? f : 1.0f;
  }
  return !B.ReadError;
}

// Appends to the list without clearing it. The invoice sheet is not included, though LoadBuiltIn
// accepts its name.
void AddBuiltInStyleSheets(std::vector<std::unique_ptr<TMavaHTMLStyleSheet>>& List) {
  for (const char* name : {"Default", "Rounded Orange", "Sakura"})
    List.push_back(std::make_unique<TMavaHTMLStyleSheet>(name));
}

// --- bookmarks ------------------------------------------------------------------------

void TMavaHTMLBookmark::Clear() {
  Caption.clear();
  PageNumber = 0;
  Element = nullptr;
  ChapterPrefix.clear();
  Number.clear();
  IsHeader = false;
  Children.clear();
}

// Takes ownership of the bookmark; a null pointer is ignored, so Children gets no empty entries
// from here and ShiftPages can follow each pointer.
void TMavaHTMLBookmark::AddChild(std::unique_ptr<TMavaHTMLBookmark> Bookmark) {
  if (Bookmark) Children.push_back(std::move(Bookmark));
}

std::string TMavaHTMLBookmark::DisplayText() const {
  if (!IsHeader) return Caption;
  std::string r;
  if (!ChapterPrefix.empty() && !Number.empty()) r += ChapterPrefix + ' ';
  if (!Number.empty()) r += Number + ' ';
  return r + Caption;
}

// Moves this bookmark and its whole subtree by the same amount, so calling it on a parent and then
// on its child would shift the child twice. Delta may be negative, and the result is not limited.
void TMavaHTMLBookmark::ShiftPages(std::int32_t Delta) {
  PageNumber += Delta;
  for (const auto& c : Children) c->ShiftPages(Delta);
}
