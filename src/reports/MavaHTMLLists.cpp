// Ordered and unordered lists and their items: a list indents by two line
// heights and restores the edges it moved; an item draws its label (number,
// letters, Roman numeral) or bullet in that indent.
#include <QBrush>
#include <QPen>

#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportText.h"

using reporttext::Trim;

// Works greedily down a table sorted from large to small. The subtractive pairs (CM, CD, XC ...)
// stand in the table as values of their own, so the order must stay descending: 1994 gives M, CM,
// XC, IV. A number below 1 has no Roman form and gives an empty text; large ones just repeat M
// (4000 is MMMM).
std::string RomanNumeral(std::int32_t N) {
  if (N < 1) return {};
  static constexpr struct {
    std::int32_t Value;
    const char* Text;
  } kPairs[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
  std::string r;
  for (const auto& p : kPairs)
    while (N >= p.Value) {
      r += p.Text;
      N -= p.Value;
    }
  return r;
}

// Numbers below 1 have no letter form and come back as decimal digits.
std::string AlphabeticNumeral(std::int32_t N) {
  if (N < 1) return std::to_string(N);
  // Bijective base 26: A ... Z, AA ... AZ, BA ...
  std::string r;
  std::int64_t n = N;
  while (n > 0) {
    // There is no zero digit, so each round shifts to 0..25 before taking the remainder. 28
    // becomes 27, which gives B and leaves 1; that becomes 0, which gives A and ends the loop:
    // "AB".
    --n;
    r.insert(r.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  }
  return r;
}

namespace {

// The first attribute of that name, as written.
bool FirstAttribute(const TMavaHTMLobject& Node, const char* Name, std::string& Value) {
  for (const THTMLParameter& a : Node.Attributes())
    if (a.Name == Name) {
      Value = a.Value;
      return true;
    }
  return false;
}

// Reads the node's own STYLE declarations only, not the style sheet. Value is left alone when the
// result is false.
bool InlineListStyle(const TMavaHTMLobject& Node, std::string& Value) {
  if (!Node.InlineStyle()) return false;
  for (const THTMLParameter& p : Node.InlineStyle()->Attributes())
    if (p.Name == "LIST-STYLE-TYPE") {
      Value = Trim(p.Value);
      return true;
    }
  return false;
}

bool LineNotEmpty(const TMavaHTMLViewer& V) { return V.X > V.Left; }

// The drawing both kinds of list share.
void DrawList(TMavaHTMLobject& List) {
  // The indent is set up after BeginDraw, so the line height is that of the list's own font. The
  // edges are saved after it too, as a page break before the list may happen in there.
  TMavaHTMLViewer* v = List.Viewer();
  if (!v) return;
  if (LineNotEmpty(*v)) v->NewLine();
  List.BeginDraw();
  const std::int32_t savedPageLeft = v->PageBox.Left;
  const std::int32_t savedLeft = v->Left;
  struct TRestore {
    TMavaHTMLViewer* V;
    TMavaHTMLobject& L;
    std::int32_t PageLeft, Left;
    // Runs on leaving DrawList, after the closing page check: the edges go back first, then
    // EndDraw undoes the font that BeginDraw may have pushed.
    ~TRestore() {
      V->PageBox.Left = PageLeft;
      V->Left = Left;
      L.EndDraw();
    }
  } restore{v, List, savedPageLeft, savedLeft};
  const std::int32_t lh = v->LineHeight();
  v->Left += 2 * lh;
  v->PageBox.Left += 2 * lh;
  v->X = v->Left;
  // Only a list standing directly in another list counts as nested and goes without the
  // quarter-line gap above and below.
  const bool nested = dynamic_cast<const TMavaHTML_OL*>(List.Parent) || dynamic_cast<const TMavaHTML_UL*>(List.Parent);
  if (!nested) v->Y += lh / 4;
  auto* ol = dynamic_cast<TMavaHTML_OL*>(&List);
  // Back to -1 once the list is drawn, the value that makes an item count its own position.
  struct TIndexEnd {
    TMavaHTML_OL* L;
    ~TIndexEnd() {
      if (L) L->DrawnItemIndex = -1;
    }
  } indexEnd{ol};
  std::int32_t items = 0;
  for (auto& c : List.Children) {
    // Number of LI children before this one, so that an item need not search its siblings. Other
    // children see the index but do not advance it.
    if (ol) ol->DrawnItemIndex = items;
    c->Draw();
    if (dynamic_cast<const TMavaHTML_LI*>(c.get())) ++items;
  }
  if (!nested) v->Y += lh / 4;
  if (v->Y + lh > v->Bottom) v->NewPage(true);
}

}  // namespace

// --- OL ---

void TMavaHTML_OL::Clear() {
  TMavaHTMLobject::Clear();
  Start = 1;
}

bool TMavaHTML_OL::IsSupportedAttribute(const std::string& Name, const std::string& Value) {
  return Name == "START" || Name == "TYPE" || TMavaHTMLobject::IsSupportedAttribute(Name, Value);
}

// Start keeps its value when START is missing, is no whole number or does not fit 16 bits.
void TMavaHTML_OL::Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) {
  if (Parsed) return;
  std::string text;
  std::int32_t n = 0;
  if (FirstAttribute(*this, "START", text) && ParseHTMLInteger(Trim(text), n) && n >= INT16_MIN && n <= INT16_MAX)
    Start = static_cast<std::int16_t>(n);
  TMavaHTMLobject::Parse(First, Last, EndIsImplicit);
}

// TYPE is case-sensitive here, since "a" and "A" differ. An inline list-style-type is read second
// and wins: TYPE="A" with lower-roman gives lower Roman. An unknown value leaves the earlier
// choice standing.
TListNumberStyle TMavaHTML_OL::NumberStyle() const {
  TListNumberStyle style = TListNumberStyle::Decimal;
  std::string type;
  if (FirstAttribute(*this, "TYPE", type)) {
    if (type == "a") style = TListNumberStyle::LowerAlpha;
    else if (type == "A") style = TListNumberStyle::UpperAlpha;
    else if (type == "i") style = TListNumberStyle::LowerRoman;
    else if (type == "I") style = TListNumberStyle::UpperRoman;
  }
  std::string css;
  if (InlineListStyle(*this, css)) {
    if (css == "decimal") style = TListNumberStyle::Decimal;
    else if (css == "lower-alpha") style = TListNumberStyle::LowerAlpha;
    else if (css == "upper-alpha") style = TListNumberStyle::UpperAlpha;
    else if (css == "lower-roman") style = TListNumberStyle::LowerRoman;
    else if (css == "upper-roman") style = TListNumberStyle::UpperRoman;
  }
  return style;
}

// Index counts from 0: with START 3 the third item is number 5, giving "5", "V" or "E" by style.
// The caller adds the full stop.
std::string TMavaHTML_OL::ItemLabel(std::int32_t Index) const {
  const std::int32_t n = Start + Index;
  switch (NumberStyle()) {
    case TListNumberStyle::Decimal: return std::to_string(n);
    case TListNumberStyle::UpperRoman: return RomanNumeral(n);
    case TListNumberStyle::LowerRoman: return HTMLLowerASCII(RomanNumeral(n));
    case TListNumberStyle::UpperAlpha: return AlphabeticNumeral(n);
    case TListNumberStyle::LowerAlpha: return HTMLLowerASCII(AlphabeticNumeral(n));
  }
  return std::to_string(n);
}

void TMavaHTML_OL::Draw() { DrawList(*this); }

// --- UL ---

bool TMavaHTML_UL::IsSupportedAttribute(const std::string& Name, const std::string& Value) {
  return Name == "START" || Name == "TYPE" || TMavaHTMLobject::IsSupportedAttribute(Name, Value);
}

// Unlike the number styles, names match in either case. Only the inline style can ask for no
// bullet, and its "disc" can override a TYPE.
TListBulletKind TMavaHTML_UL::BulletKind() const {
  TListBulletKind kind = TListBulletKind::Disc;
  std::string type;
  if (FirstAttribute(*this, "TYPE", type)) {
    type = HTMLUpperASCII(type);
    if (type == "SQUARE") kind = TListBulletKind::Square;
    else if (type == "CIRCLE") kind = TListBulletKind::Circle;
  }
  std::string css;
  if (InlineListStyle(*this, css)) {
    css = HTMLUpperASCII(css);
    if (css == "NONE") kind = TListBulletKind::None;
    else if (css == "DISC") kind = TListBulletKind::Disc;
    else if (css == "SQUARE") kind = TListBulletKind::Square;
    else if (css == "CIRCLE") kind = TListBulletKind::Circle;
  }
  return kind;
}

void TMavaHTML_UL::Draw() { DrawList(*this); }

// --- LI ---

void TMavaHTML_LI::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& AHeight) {
  MinWidth = MaxWidth = AHeight = 0;
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  const std::int32_t savedPageLeft = v->PageBox.Left;
  const std::int32_t savedLeft = v->Left;
  struct TRestore {
    TMavaHTMLViewer* V;
    std::int32_t PageLeft, Left;
    ~TRestore() {
      V->PageBox.Left = PageLeft;
      V->Left = Left;
    }
  } restore{v, savedPageLeft, savedLeft};
  const std::int32_t lh = v->LineHeight();
  v->Left += 3 * lh;
  v->PageBox.Left += 3 * lh;
  v->X = v->Left;
  v->Y += lh / 2;
  TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, AHeight);
}

void TMavaHTML_LI::Draw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  BeginDraw();
  struct TFinish {
    TMavaHTMLViewer* V;
    TMavaHTMLobject& Item;
    // The item's last line is closed while its font still applies; only then does EndDraw pop it.
    ~TFinish() {
      if (LineNotEmpty(*V)) V->NewLine();
      Item.EndDraw();
    }
  } finish{v, *this};
  const std::int32_t lh = v->LineHeight();
  if (v->Y + lh > v->Bottom) v->NewLine();
  v->X = v->Left;
  TMavaReportCanvas& canvas = v->Canvas();
  if (const auto* ol = dynamic_cast<const TMavaHTML_OL*>(Parent)) {
    std::int32_t index = ol->DrawnItemIndex;
    // Not being drawn by its list: count the LI siblings before this one.
    if (index < 0) {
      index = 0;
      for (const auto& c : ol->Children) {
        if (c.get() == this) break;
        if (dynamic_cast<const TMavaHTML_LI*>(c.get())) ++index;
      }
    }
    std::string own;
    // "none" hides the number but the item still counts, so the next one skips a number.
    if (!(InlineListStyle(*this, own) && HTMLUpperASCII(own) == "NONE")) {
      const std::string label = ol->ItemLabel(index) + ".";
      // Right-aligned, so that numbers of different length end at the same place, half a line
      // height before the text. With X 100, line height 20 and a label 15 wide it starts at 75 and
      // ends at 90.
      canvas.TextOut(v->X - lh / 2 - v->TextWidth(label), v->Y, label);
    }
  } else if (const auto* ul = dynamic_cast<const TMavaHTML_UL*>(Parent)) {
    // For a line height of 20 the bullet is 6 high and wide, from 7 to 13 below the top of the
    // line. The boxes below are one pixel smaller because the pen's outline adds that pixel again.
    const std::int32_t b = HTMLRound(lh * 0.3);
    QPainter& p = canvas.Painter;
    p.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    p.setPen(QPen(Qt::black));
    // The GDI box: right and bottom edges outside.
    const std::int32_t left = v->X - lh / 2, top = v->Y + (lh - b) / 2;
    const QRect box(left, top, b, (v->Y + (lh + b) / 2) - top);
    switch (ul->BulletKind()) {
      case TListBulletKind::Disc: p.drawEllipse(box.adjusted(0, 0, -1, -1)); break;
      case TListBulletKind::Square: p.drawRect(box.adjusted(0, 0, -1, -1)); break;
      case TListBulletKind::Circle:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(0, 0, -1, -1));
        break;
      case TListBulletKind::None: break;
    }
  }
  for (auto& c : Children) c->Draw();
  v->Y += lh / 3;
  if (v->Y + lh > v->Bottom) v->NewPage(true);
}
