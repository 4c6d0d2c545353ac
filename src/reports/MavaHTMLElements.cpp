// Inline and block elements: each changes the viewer's font or layout state
// between a push and a pop of the font stack, or restores by hand exactly the
// field it moves (BLOCKQUOTE the left edge, CENTER the block alignment).
#include <QPen>
#include <algorithm>

#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"

namespace {

// PushFontState now, PopFontState when the scope ends, also by an exception.
class TFontStateScope {
public:
  // A null viewer is allowed and makes the scope do nothing, so callers need no test of their own
  // before opening one.
  explicit TFontStateScope(TMavaHTMLViewer* AViewer) : V(AViewer) {
    if (V) V->PushFontState();
  }
  ~TFontStateScope() {
    if (V) V->PopFontState();
  }
  TFontStateScope(const TFontStateScope&) = delete;
  TFontStateScope& operator=(const TFontStateScope&) = delete;

private:
  TMavaHTMLViewer* V;
};

// X past the left edge means the current line already holds something. Blocks ask this before
// NewLine so that they do not add an empty line.
bool LineNotEmpty(const TMavaHTMLViewer& V) { return V.X > V.Left; }

// A TColor has red in its lowest byte and blue in the third, so 0x0000FF is red and 0xFF0000 is
// blue.
QColor HTMLQColor(TColor C) { return QColor(GetRValue(C), GetGValue(C), GetBValue(C)); }

// The pen's colour and width, each set only when it differs.
void SetPen(QPainter& P, TColor Color, std::int32_t Width, Qt::PenStyle Style = Qt::SolidLine) {
  // This is a copy of the painter's pen, so the changes take effect only with the setPen at the
  // end.
  QPen pen = P.pen();
  if (pen.color() != HTMLQColor(Color)) pen.setColor(HTMLQColor(Color));
  if (pen.width() != Width) pen.setWidth(Width);
  if (pen.style() != Style) pen.setStyle(Style);
  P.setPen(pen);
}

// The bits are added to those already set, so bold inside italic gives both. Nothing is cleared
// here: the caller's TFontStateScope brings the old style back.
void AddStyle(TMavaHTMLViewer* V, std::uint8_t Bits) {
  if (V) V->Canvas().Font.Style |= Bits;
}

}  // namespace

// --- A ---

bool TMavaHTML_A::IsSupportedAttribute(const std::string& Name, const std::string& Value) {
  return Name == "HREF" || TMavaHTMLobject::IsSupportedAttribute(Name, Value);
}

// --- B, I, U, S, TT, SUB, SUP ---

void TMavaHTML_B::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  // Bold changes the width of text, so measuring sets the same style as Draw. The scope outlives
  // the base call, which keeps the style on while the content is measured.
  TFontStateScope scope(Viewer());
  AddStyle(Viewer(), fsBold);
  TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, Height);
}
void TMavaHTML_B::Draw() {
  TFontStateScope scope(Viewer());
  AddStyle(Viewer(), fsBold);
  TMavaHTMLobject::Draw();
}

void TMavaHTML_I::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  TFontStateScope scope(Viewer());
  AddStyle(Viewer(), fsItalic);
  TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, Height);
}
void TMavaHTML_I::Draw() {
  TFontStateScope scope(Viewer());
  AddStyle(Viewer(), fsItalic);
  TMavaHTMLobject::Draw();
}

void TMavaHTML_U::Draw() {
  TFontStateScope scope(Viewer());
  AddStyle(Viewer(), fsUnderline);
  TMavaHTMLobject::Draw();
}

void TMavaHTML_S::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  TFontStateScope scope(Viewer());
  AddStyle(Viewer(), fsStrikeOut);
  TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, Height);
}
void TMavaHTML_S::Draw() {
  TFontStateScope scope(Viewer());
  AddStyle(Viewer(), fsStrikeOut);
  TMavaHTMLobject::Draw();
}

void TMavaHTML_TT::Draw() {
  TFontStateScope scope(Viewer());
  if (Viewer()) Viewer()->Canvas().Font.Name = "Courier new";
  TMavaHTMLobject::Draw();
}

void TMavaHTML_SUB::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  TFontStateScope scope(Viewer());
  // Halved with its sign kept, rounding toward zero: -13 becomes -6. Draw makes the same change,
  // so that the text fits the measured box.
  if (Viewer()) Viewer()->Canvas().Font.Height /= 2;
  TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, Height);
}
void TMavaHTML_SUB::Draw() {
  TFontStateScope scope(Viewer());
  if (Viewer()) Viewer()->Canvas().Font.Height /= 2;
  TMavaHTMLobject::Draw();
}

void TMavaHTML_SUP::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  MinWidth = MaxWidth = Height = 0;
}
void TMavaHTML_SUP::Draw() {
  TFontStateScope scope(Viewer());
  if (Viewer()) {
    std::int32_t& h = Viewer()->Canvas().Font.Height;
    // Multiplied before dividing, since 2 / 3 alone is 0 in integers. A height of -12 becomes -8.
    h = h * 2 / 3;
  }
  TMavaHTMLobject::Draw();
}

// --- FONT ---

void TMavaHTML_FONT::Clear() {
  TMavaHTMLobject::Clear();
  // These values mean that nothing was given: colour -1 and an empty face leave the font as it is,
  // and size 0, not relative, makes PointSize return the current size.
  Color = -1;
  Face.clear();
  Size = 0;
  Relative = false;
  InPoints = false;
}

bool TMavaHTML_FONT::IsSupportedAttribute(const std::string& Name, const std::string& Value) {
  return Name == "FACE" || Name == "SIZE" || Name == "COLOR" || TMavaHTMLobject::IsSupportedAttribute(Name, Value);
}

void TMavaHTML_FONT::Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) {
  // Once Parsed is set, a further call neither reads the attributes again nor parses the content
  // again.
  if (Parsed) return;
  for (const THTMLParameter& a : Attributes()) {
    if (a.Name == "FACE") {
      Face = a.Value;
    } else if (a.Name == "SIZE") {
      // A size that is not a whole number within the byte's range is taken
      // as absent.
      std::string s = HTMLUpperASCII(a.Value);
      std::int32_t v = 0;
      const std::size_t pt = s.find("PT");
      if (pt != std::string::npos) {
        s.erase(pt, 2);
        // The range is tested before the value is narrowed to a byte: 200 would otherwise turn
        // into -56. When the test fails, Size and both flags keep what they had.
        if (ParseHTMLInteger(s, v) && v >= -128 && v <= 127) {
          InPoints = true;
          Relative = false;
          Size = static_cast<std::int8_t>(v);
        }
      } else if (ParseHTMLInteger(s, v) && v >= -128 && v <= 127) {
        // The sign in the text, not the value, makes a size relative: "-1" is a step down from the
        // current size, while "3" is an entry of the size table.
        Relative = s.find_first_of("+-") != std::string::npos;
        InPoints = false;
        Size = static_cast<std::int8_t>(v);
      }
    } else if (a.Name == "COLOR") {
      Color = ParseHTMLColor(a.Value, 0);
    }
  }
  TMavaHTMLobject::Parse(First, Last, EndIsImplicit);
}

// Turns the SIZE attribute into points. A size in points is returned as it is; a relative one is
// first changed into a step of the table, starting from the step that CurrentPoints falls in.
std::int32_t TMavaHTML_FONT::PointSize(std::int32_t CurrentPoints) const {
  if (InPoints) return Size;
  std::int32_t index = Size;
  if (Relative) {
    const std::int32_t p = CurrentPoints;
    std::int32_t current;
    if (p < 0 || p > 24) current = 7;
    else if (p <= 7) current = 1;
    else if (p <= 10) current = 2;
    else if (p <= 12) current = 3;
    else if (p <= 14) current = 4;
    else if (p <= 18) current = 5;
    else current = 6;
    // At 12 points the current step is 3, so a size of 1 leads to step 4, which is 14 points. The
    // clamp keeps large changes inside the table: from 24 points (step 6), 5 more still gives step
    // 7, 36 points.
    index = std::clamp(current + Size, 1, 7);
  }
  static constexpr std::int32_t kPoints[] = {7, 10, 12, 14, 18, 24, 36};
  // Only an absolute size can be 0 or above 7 here. 0 keeps the current size, and a number above 7
  // is taken as points, so 10 means 10 points.
  if (index == 0) return CurrentPoints;
  if (index >= 1 && index <= 7) return kPoints[index - 1];
  return Size;
}

// Changes the shared canvas font and restores nothing, so it must be called inside a
// TFontStateScope. The colour is left out when measuring, because it has no effect on the size of
// the text.
void TMavaHTML_FONT::ApplyFontAttributes(bool ForDrawing) {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  TMavaCanvasFont& font = v->Canvas().Font;
  if (!Face.empty() && Face != font.Name) font.Name = Face;
  v->SetFontSize(PointSize(v->FontSizePt));
  if (ForDrawing && Color != -1 && Color != font.Color) font.Color = Color;
}

void TMavaHTML_FONT::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  TFontStateScope scope(Viewer());
  ApplyFontAttributes(false);
  TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, Height);
}

void TMavaHTML_FONT::Draw() {
  TFontStateScope scope(Viewer());
  ApplyFontAttributes(true);
  TMavaHTMLobject::Draw();
}

// --- P ---

std::string TMavaHTML_P::PlainText() const {
  std::string t = TMavaHTMLobject::PlainText();
  const std::size_t a = t.find_first_not_of(" \t\r\n");
  const std::size_t b = t.find_last_not_of(" \t\r\n");
  // Text of nothing but white space has no first character to cut from, and substr would throw on
  // npos. Such a paragraph gives just the two line ends.
  t = a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
  return "\r\n" + t + "\r\n";
}

bool TMavaHTML_P::IsSupportedAttribute(const std::string& Name, const std::string& Value) {
  return Name == "ALIGN" || TMavaHTMLobject::IsSupportedAttribute(Name, Value);
}

void TMavaHTML_P::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, Height);
  if (TMavaHTMLViewer* v = Viewer()) Height += v->LineHeight();
}

void TMavaHTML_P::Draw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  // Opened before the alignment changes and closed after the last CloseLine, so the paragraph's
  // final line is still closed with the paragraph's own alignment.
  TFontStateScope scope(v);
  for (const THTMLParameter& a : Attributes()) {
    // Without an ALIGN attribute the alignment of the surrounding block stays in force.
    if (a.Name != "ALIGN") continue;
    // Compared exactly as written: "right" in lower case stays left.
    const std::int32_t align = a.Value == "RIGHT" ? 1 : a.Value == "CENTER" ? 2 : 0;
    v->TextAlign = align;
    v->BlockAlign = align;
  }
  v->CloseLine();
  TMavaHTMLobject::Draw();
  // With an inline style the last line is not closed here.
  if (!InlineStyle()) v->CloseLine();
}

// --- DIV, CENTER, BLOCKQUOTE ---

void TMavaHTML_DIV::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, Height);
  if (TMavaHTMLViewer* v = Viewer()) Height += v->LineHeight();
}

void TMavaHTML_DIV::Draw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  // Tested before and after the content, so a DIV that starts on an empty line adds no blank line
  // above itself.
  if (LineNotEmpty(*v)) v->NewLine();
  TMavaHTMLobject::Draw();
  if (LineNotEmpty(*v)) v->NewLine();
}

void TMavaHTML_CENTER::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  TMavaHTMLViewer* v = Viewer();
  // With no viewer there is no alignment to change, and the content is measured by the base alone.
  if (!v) return TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, Height);
  const std::int32_t saved = v->BlockAlign;
  v->BlockAlign = 2;
  TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, Height);
  v->BlockAlign = saved;
}

void TMavaHTML_CENTER::Draw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  const std::int32_t saved = v->BlockAlign;
  v->BlockAlign = 2;
  if (LineNotEmpty(*v)) v->NewLine();
  TMavaHTMLobject::Draw();
  // Only BlockAlign is moved and put back; TextAlign stays as the surrounding block set it. The
  // content's last line is not broken here.
  v->BlockAlign = saved;
}

void TMavaHTML_BLOCKQUOTE::Draw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  const std::int32_t saved = v->Left;
  if (LineNotEmpty(*v)) v->NewLine();
  // The open line has to end while Left is still the outer edge. After that X moves along with
  // Left, or LineNotEmpty would compare it with the wrong edge.
  v->CloseLine();
  v->Left += 35;
  v->X = v->Left;
  // A local object restores the edge, so that it also comes back when drawing the content throws.
  struct TRestore {
    TMavaHTMLViewer* V;
    std::int32_t Saved;
    ~TRestore() {
      // Asked before Left is put back. With an outer edge of 10 the quote starts at 45; an empty
      // line has X at 45, which would look filled when compared with 10.
      if (LineNotEmpty(*V)) V->NewLine();
      V->Left = Saved;
      V->CloseLine();
    }
  } restore{v, saved};
  TMavaHTMLobject::Draw();
}

// --- BR, HR, PRE ---

void TMavaHTML_BR::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  MinWidth = MaxWidth = 0;
  // A tenth more than a line: a line height of 20 gives 22.
  Height = Viewer() ? HTMLRound(Viewer()->LineHeight() * 1.1) : 0;
}

void TMavaHTML_BR::Draw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  // BeginDraw and EndDraw are called here because this method does not go through the base Draw.
  BeginDraw();
  if (InlineStyle() && (InlineStyle()->HasPageBreakBefore() || InlineStyle()->HasPageBreakAfter())) {
    // A page break replaces the line break. It is left out at the top of a page or while
    // CurrentElement is null, which avoids an empty page; the BR then does nothing at all.
    if (v->Y > v->Top && v->CurrentElement) v->NewPage(true);
  } else {
    v->NewLine();
  }
  EndDraw();
}

void TMavaHTML_HR::Clear() {
  TMavaHTMLobject::Clear();
  // These defaults stay in force when Parse finds no usable SIZE or WIDTH.
  Size = 1;
  Width = "98%";
}

bool TMavaHTML_HR::IsSupportedAttribute(const std::string& Name, const std::string& Value) {
  return Name == "WIDTH" || Name == "SIZE" || TMavaHTMLobject::IsSupportedAttribute(Name, Value);
}

// A rule has no content, so only its attributes are read, and the two positions are left as they
// came in.
void TMavaHTML_HR::Parse(std::int32_t&, std::int32_t&, bool) {
  // A size or width that is not a whole number is taken as absent.
  for (const THTMLParameter& a : Attributes()) {
    std::int32_t v = 0;
    if (a.Name == "WIDTH") {
      std::string w = a.Value;
      const std::size_t pct = w.find('%');
      const std::string number = pct == std::string::npos ? w : w.substr(0, pct);
      // The percent sign must be the last character: "50%" is taken, "50%x" is not. The text is
      // kept with its sign, because the length depends on the box and is worked out by RuleWidth.
      if (ParseHTMLInteger(number, v) && (pct == std::string::npos || pct + 1 == w.size())) Width = w;
    } else if (a.Name == "SIZE") {
      if (ParseHTMLInteger(a.Value, v)) Size = v;
    }
  }
}

// A percentage is a share of the box: "98%" of 500 gives 490. A plain number is scaled by the zoom
// instead: 200 at 1.5 gives 300. Text without a number gives 0, and no rule is wider than its box.
std::int32_t TMavaHTML_HR::RuleWidth(std::int32_t BoxWidth, double Zoom) const {
  std::int32_t w = 0;
  const std::size_t pct = Width.find('%');
  std::int32_t n = 0;
  if (pct != std::string::npos) {
    if (ParseHTMLInteger(Width.substr(0, pct), n)) w = HTMLRound(BoxWidth * 0.01 * n);
  } else if (ParseHTMLInteger(Width, n)) {
    w = HTMLRound(n * Zoom);
  }
  return std::min(w, BoxWidth);
}

void TMavaHTML_HR::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  MinWidth = MaxWidth = 0;
  Height = Viewer() ? Viewer()->LineHeight() : 0;
}

void TMavaHTML_HR::Draw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  if (LineNotEmpty(*v)) v->NewLine();
  TColor color = 0xC0C0C0;
  if (InlineStyle())
    for (const THTMLParameter& p : InlineStyle()->Attributes())
      if (p.Name == "COLOR") {
        color = ParseHTMLColor(p.Value, 0);
        // The first COLOR of the inline style wins; later ones are not looked at.
        break;
      }
  QPainter& painter = v->Canvas().Painter;
  // A width of 0 still draws: Qt takes it as a line one pixel wide at any scale.
  SetPen(painter, color, HTMLRound(Size * v->Zoom()));
  const std::int32_t w = RuleWidth(v->Right - v->Left, v->Zoom());
  // The rule is centred between the edges: with Left 10, Right 510 and a width of 490 it runs from
  // 15 to 505.
  const std::int32_t middle = (v->Left + v->Right) / 2;
  painter.drawLine(middle - w / 2, v->Y, middle + w / 2, v->Y);
  v->NewLine();
  // Set by hand, since the base Draw is not called. BR looks at CurrentElement before it starts a
  // new page.
  v->CurrentElement = this;
}

void TMavaHTML_PRE::Draw() {
  TFontStateScope scope(Viewer());
  if (Viewer()) Viewer()->Canvas().Font.Name = "Courier new";
  TMavaHTMLobject::Draw();
}

// --- BODY ---

void TMavaHTML_BODY::Clear() {
  TMavaHTMLobject::Clear();
  // Black text, white ground and blue links, used for each attribute that is absent.
  TextColor = 0;
  BackgroundColor = 0xFFFFFF;
  LinkColor = 0xff0000;
}

bool TMavaHTML_BODY::IsSupportedAttribute(const std::string& Name, const std::string& Value) {
  return Name == "TEXT" || Name == "BGCOLOR" || Name == "LINK" || TMavaHTMLobject::IsSupportedAttribute(Name, Value);
}

void TMavaHTML_BODY::Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) {
  if (Parsed) return;
  for (const THTMLParameter& a : Attributes()) {
    if (a.Name == "TEXT") TextColor = ParseHTMLColor(a.Value, 0);
    else if (a.Name == "BGCOLOR") BackgroundColor = ParseHTMLColor(a.Value, 0);
    else if (a.Name == "LINK") LinkColor = ParseHTMLColor(a.Value, 0);
  }
  TMavaHTMLobject::Parse(First, Last, EndIsImplicit);
}

// Sets the font that the content starts from, for measuring and for drawing alike, so that both
// agree. There is no push here: the settings stay in the viewer afterwards. If FontSizePt is then
// 8, a FONT with a relative size of 1 goes from step 2 to step 3, which is 12 points.
void TMavaHTML_BODY::SetBodyFont() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  TMavaCanvasFont& font = v->Canvas().Font;
  font.Name = "Times New Roman";
  font.ClearType = true;
  v->SetFontSize(8);
  font.Style = 0;
  font.Color = TextColor;
  // Passing the pen's own width back leaves it alone; only the colour, red, and the solid style
  // are set.
  SetPen(v->Canvas().Painter, 255, v->Canvas().Painter.pen().width());
}

void TMavaHTML_BODY::Draw() {
  SetBodyFont();
  TMavaHTMLobject::Draw();
}

void TMavaHTML_BODY::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  SetBodyFont();
  TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, Height);
}

// --- COMMENT ---

void TMavaHTML_COMMENT::WriteHTML(std::vector<std::string>& Lines, const THTMLSaveSettings&) {
  // RawText is what stood between the angle brackets. An empty one is written as "<!>".
  Lines.push_back("<" + (RawText.empty() ? std::string("!") : RawText) + ">");
}

// --- inline styles ---

void TMavaHTML_Style::Clear() {
  TMavaHTMLobject::Clear();
  HasFont = HasBackground = HasBorders = false;
}

// Sets the three flags from the attributes and never clears one; Clear does that.
// StyleBackgroundColor relies on HasBackground, so this must run after the attributes are filled,
// or a given background is not reported.
void TMavaHTML_Style::Classify() {
  for (const THTMLParameter& p : Attributes()) {
    if (p.Name.find("FONT") != std::string::npos || p.Name == "COLOR") HasFont = true;
    else if (p.Name == "BACKGROUND") HasBackground = true;
    else if (p.Name.rfind("BORDER", 0) == 0) HasBorders = true;
  }
}

namespace {
// The number before Unit in Value ("12" of "12PT"); false when it is not an
// integer.
bool NumberBefore(const std::string& Value, std::size_t Unit, std::int32_t& Number) {
  std::string s = Value.substr(0, Unit);
  // Blanks around the number are dropped, so "12 PT" works like "12PT". When only blanks or
  // nothing stand before the unit, there is no number.
  const std::size_t a = s.find_first_not_of(' ');
  const std::size_t b = s.find_last_not_of(' ');
  if (a == std::string::npos) return false;
  return ParseHTMLInteger(s.substr(a, b - a + 1), Number);
}
}  // namespace

// Applies the properties in their written order, so a later one overrides an earlier one. The
// viewer is changed directly; restoring its font is up to the caller.
void TMavaHTML_Style::ApplyProperties(TMavaHTMLViewer& Viewer) {
  for (const THTMLParameter& p : Attributes()) {
    const std::string value = HTMLUpperASCII(p.Value);
    if (p.Name == "FONT-WEIGHT") {
      // Only these two words count. NORMAL takes away the bold bit and leaves italic and the
      // others alone; any other weight changes nothing.
      if (value == "BOLD") Viewer.Canvas().Font.Style |= fsBold;
      else if (value == "NORMAL") Viewer.Canvas().Font.Style &= static_cast<std::uint8_t>(~fsBold);
    } else if (p.Name == "FONT-SIZE") {
      std::int32_t n = 0;
      if (const std::size_t pt = value.find("PT"); pt != std::string::npos) {
        // At a zoom of 1.5, "12PT" asks for size 18. A value with neither PT nor PX, or without a
        // whole number before the unit, leaves the font as it was.
        if (NumberBefore(value, pt, n)) Viewer.SetFontSize(HTMLRound(n * Viewer.Zoom()));
      } else if (const std::size_t px = value.find("PX"); px != std::string::npos) {
        if (NumberBefore(value, px, n)) Viewer.SetFontHeight(HTMLRound(n * Viewer.Zoom()));
      }
    } else if (p.Name == "COLOR") {
      Viewer.Canvas().Font.Color = ParseHTMLColor(p.Value, 0);
    } else if (p.Name == "SHOWHEADER" || p.Name == "SHOWFOOTER") {
      THeaderData& h = p.Name == "SHOWHEADER" ? Viewer.Header : Viewer.Footer;
      // Any word but TRUE and FALSE leaves the header or footer as it was.
      if (value == "TRUE") h.Visible = true;
      else if (value == "FALSE") h.Visible = false;
    }
  }
}

// The presence of the property is enough; its value is not read.
bool TMavaHTML_Style::HasPageBreakBefore() const {
  for (const THTMLParameter& p : Attributes())
    if (p.Name == "PAGE-BREAK-BEFORE") return true;
  return false;
}

bool TMavaHTML_Style::HasPageBreakAfter() const {
  for (const THTMLParameter& p : Attributes())
    if (p.Name == "PAGE-BREAK-AFTER") return true;
  return false;
}

TColor TMavaHTML_Style::StyleBackgroundColor() const {
  if (!HasBackground) return clNone;
  for (const THTMLParameter& p : Attributes())
    if (p.Name == "BACKGROUND") return ParseHTMLColor(p.Value, 0);
  return clNone;
}

// Draws the lines property by property, so a BORDER-TOP written after BORDER is painted over the
// top line of the full frame.
void TMavaHTML_Style::DrawStyleBorders(TMavaHTMLViewer& Viewer, const TRect& Box) {
  QPainter& painter = Viewer.Canvas().Painter;
  for (const THTMLParameter& p : Attributes()) {
    const std::string name = HTMLUpperASCII(p.Name);
    bool top = false, left = false, right = false, bottom = false;
    if (name == "BORDER") top = left = right = bottom = true;
    else if (name == "BORDER-TOP") top = true;
    else if (name == "BORDER-LEFT") left = true;
    else if (name == "BORDER-RIGHT") right = true;
    else if (name == "BORDER-BOTTOM") bottom = true;
    else continue;
    TMavaHTMLBorderSide side;
    if (!ParseBorderShorthand(p.Value, side)) continue;
    // This has to come before the pen is set, because the minimum width of 1 below would make a
    // line of width 0 visible.
    if (side.Width == 0 || side.Style == psClear) continue;
    // A width of 5 at zoom 1 gives 2, while a width of 1 gives 0.4 and is raised to 1 so that thin
    // borders do not vanish.
    SetPen(painter, side.Color, std::max(1, HTMLRound(side.Width * Viewer.Zoom() * 0.4)),
           side.Style == psDash ? Qt::DashLine : side.Style == psDot ? Qt::DotLine : Qt::SolidLine);
    if (top) painter.drawLine(Box.Left, Box.Top, Box.Right, Box.Top);
    if (bottom) painter.drawLine(Box.Left, Box.Bottom, Box.Right, Box.Bottom);
    if (left) painter.drawLine(Box.Left, Box.Top, Box.Left, Box.Bottom);
    if (right) painter.drawLine(Box.Right, Box.Top, Box.Right, Box.Bottom);
  }
}

// Draws a bar from the centre of the box, to the left for negative values and to the right for
// positive ones. A value equal to its limit reaches 45 percent of the box width.
void TMavaHTML_Style::DrawValueBar(double Value, double Minimum, double Maximum, const TRect& Box,
                                   TMavaHTMLViewer& Viewer) {
  QPainter& painter = Viewer.Canvas().Painter;
  const std::int32_t centre = (Box.Left + Box.Right) / 2;
  const double w = Box.Right - Box.Left;
  painter.save();
  painter.setPen(Qt::NoPen);
  // The limit must have the sign of the value, which also rules out a division by zero. Otherwise,
  // and for a value of 0, only the centre line is drawn.
  if (Value < 0 && Minimum < 0) {
    painter.setBrush(HTMLQColor(0x0000FF));
    // Value and Minimum are both negative, so the quotient is positive. In a box from 0 to 200, a
    // value of -50 with a minimum of -100 gives 45, and the bar starts at 55.
    const std::int32_t l = centre - HTMLRound(Value * w * 0.45 / Minimum);
    painter.drawRect(QRect(QPoint(l, Box.Top), QPoint(centre - 1, Box.Bottom - 1)));
  } else if (Value > 0 && Maximum > 0) {
    painter.setBrush(HTMLQColor(0x84C363));
    const std::int32_t r = centre + HTMLRound(Value * w * 0.45 / Maximum);
    // A QRect made from two points includes the second one, hence the -1: with a value of 50 and a
    // maximum of 100 in the same box, the bar covers 100 to 144.
    painter.drawRect(QRect(QPoint(centre, Box.Top), QPoint(r - 1, Box.Bottom - 1)));
  }
  // Ends the use of NoPen and the bar's brush before SetPen starts from the painter's current pen.
  // The centre line comes last, so that the bar does not cover it.
  painter.restore();
  SetPen(painter, 0, std::max(1, HTMLRound(Viewer.Zoom() * 2 * 0.4)), Qt::DashLine);
  painter.drawLine(centre, Box.Top, centre, Box.Bottom);
}
