/*
 * Turns drawing calls into PDF content-stream operators for the current page and keeps the page's
 * font state and resources in step with them. Shapes given in device units pass through
 * DeviceToPage and end in Reals or Operator, which write to the page's contents. Fonts are chosen
 * by SetFont, made current by SelectFont, and may be switched within a string by ShowText. SetPage
 * must come first: without a page the plain operators write nothing, while GetPage and DrawXObject
 * throw.
 */
#include <algorithm>
#include <cmath>

#include "pdf/MavaPDFDocument.h"
#include "platform/ScreenMetrics.h"

namespace {

// The system colours a negative colour value names by its low byte, as the
// desktop shows them by default (0x00BBGGRR).
constexpr std::uint32_t SystemColors[31] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

// The control-point factor that makes four cubic arcs a circle.
constexpr double Kappa = 0.55228477716;

bool EqualIgnoringCase(std::string_view A, std::string_view B) {
  // Searching a list of one turns the lookup into a comparison: index 0 means equal.
  return FindTextInList(TTextList{std::string(A)}, B, false) == 0;
}

// The TrueType counterpart of a standard family, or "".
std::string_view TrueTypeCounterpart(std::string_view Family) {
  if (Family == "Helvetica") return "Arial";
  if (Family == "Courier") return "Courier New";
  if (Family == "Times") return "Times New Roman";
  return {};
}

// The standard family of a family name.
std::string_view StandardFamilyOf(std::string_view Family) {
  // Both the standard name and its TrueType name lead to the same family, so "Arial" gives
  // "Helvetica"; other names give an empty view.
  for (std::string_view f : {"Courier", "Courier New"})
    if (EqualIgnoringCase(Family, f)) return "Courier";
  for (std::string_view f : {"Times", "Times New Roman"})
    if (EqualIgnoringCase(Family, f)) return "Times";
  for (std::string_view f : {"Helvetica", "Arial"})
    if (EqualIgnoringCase(Family, f)) return "Helvetica";
  return {};
}

std::string StandardBaseName(std::string_view StandardFamily, int Style) {
  std::string name(StandardFamily);
  // Only bold and italic change the name: "Helvetica" with both becomes "Helvetica-BoldOblique",
  // while underline and strikeout leave it alone.
  const bool bold = Style & fsBold, italic = Style & fsItalic;
  if (bold && italic)
    name += "-BoldOblique";
  else if (italic)
    name += "-Oblique";
  else if (bold)
    name += "-Bold";
  return name;
}

TMavaPDFFontTrueType* SimpleFontOf(TMavaPDFFont* Font) {
  // The page's current font may be a companion selected by ShowText or ShowGlyphs; MainFont leads
  // back to the font it belongs to. Fonts that are not TrueType, and a null Font, give nullptr.
  auto* t = dynamic_cast<TMavaPDFFontTrueType*>(Font);
  return t ? &t->MainFont() : nullptr;
}

}  // namespace

// ---- page ----------------------------------------------------------------

TMavaPDFPage& TMavaPDFCanvas::GetPage() const {
  if (!FPage) throw EPdfInvalidOperation("GetPage");
  return *FPage;
}

void TMavaPDFCanvas::SetPage(TMavaPDFPage* Page) {
  FPage = Page;
  // Everything taken from the previous page is dropped first, so a null Page leaves no writer and
  // no stale font dictionary or saved text state.
  FSavedText.clear();
  FFontResources = nullptr;
  FContents = nullptr;
  FPageHeight = 0;
  if (Page) {
    if (TMavaPDFDictionary* resources = Page->DictionaryByName("Resources"))
      FFontResources = resources->DictionaryByName("Font");
    FContents = Page->Contents();
    FPageHeight = Page->PageHeight();
  }
  const int dpi = ScreenMetrics().PixelsPerInch;
  // Points per screen pixel: 96 dpi gives 72 / 96 = 0.75, which is also the value used when no
  // resolution is known.
  FPixelScale = dpi > 0 ? 72.0 / dpi : 0.75;
}

TMavaPDFWrite* TMavaPDFCanvas::Writer() const { return FContents ? &FContents->Writer() : nullptr; }

// ---- coordinates ---------------------------------------------------------

TMavaPDFCanvas::TPoint TMavaPDFCanvas::DeviceToPage(double X, double Y) const {
  const float* t = Transform;
  // Applies Transform, then flips y, because device y grows downwards and PDF y upwards. With the
  // identity transform and a page height of 842, device (100, 50) becomes page (100, 792).
  return {t[0] * X + t[2] * Y + t[4], FPageHeight - (t[1] * X + t[3] * Y + t[5])};
}

// Takes the length of the coefficients that make up x, so a pure rotation gives 1 and a scaling by
// 2 gives 2; ScaleY does the same for y.
double TMavaPDFCanvas::ScaleX() const { return std::sqrt(double(Transform[0]) * Transform[0] + double(Transform[2]) * Transform[2]); }
double TMavaPDFCanvas::ScaleY() const { return std::sqrt(double(Transform[1]) * Transform[1] + double(Transform[3]) * Transform[3]); }

void TMavaPDFCanvas::MultiplyTransform(const float M1[6], const float M2[6], float Out[6]) {
  // The result applies M1 first and M2 second: scaling by 2 and then moving by 10 takes x = 3 to
  // 16. It is built in a local array so that Out may be the same array as M1 or M2.
  const float r[6] = {M1[0] * M2[0] + M1[1] * M2[2],         M1[0] * M2[1] + M1[1] * M2[3],
                      M1[2] * M2[0] + M1[3] * M2[2],         M1[2] * M2[1] + M1[3] * M2[3],
                      M1[4] * M2[0] + M1[5] * M2[2] + M2[4], M1[4] * M2[1] + M1[5] * M2[3] + M2[5]};
  std::copy(r, r + 6, Out);
}

void TMavaPDFCanvas::IdentityTransform(float Out[6]) {
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  std::copy(identity, identity + 6, Out);
}

TMavaPDFCanvas::TRect TMavaPDFCanvas::NormalizeRect(const TRect& Rect) {
  return {std::min(Rect.Left, Rect.Right), std::min(Rect.Top, Rect.Bottom), std::max(Rect.Left, Rect.Right),
          std::max(Rect.Top, Rect.Bottom)};
}

void TMavaPDFCanvas::RectCornersToPage(const TRect& Rect, TPoint& First, TPoint& Second) const {
  First = DeviceToPage(Rect.Left, Rect.Top);
  Second = DeviceToPage(Rect.Right, Rect.Bottom);
}

TMavaPDFCanvas::TRect TMavaPDFCanvas::RectToPage(const TRect& Rect) const {
  TPoint a, b;
  RectCornersToPage(NormalizeRect(Rect), a, b);
  // The returned rectangle holds x, y, width and height, as Rectangle takes them, not four edges.
  // With the identity transform and page height 800, (10, 20, 110, 70) becomes (10, 730, 100, 50).
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::fabs(a.X - b.X), std::fabs(a.Y - b.Y)};
}

// ---- operators -----------------------------------------------------------

void TMavaPDFCanvas::Operator(std::string_view Op) {
  // Without a page there is no writer and the operator is dropped silently; the newline separates
  // it from what follows.
  if (TMavaPDFWrite* w = Writer()) {
    w->AddString(Op);
    w->AddChar('\n');
  }
}

void TMavaPDFCanvas::Reals(std::initializer_list<double> Values, std::string_view Op) {
  if (TMavaPDFWrite* w = Writer()) {
    // PDF puts operands before their operator. Nothing is written between the numbers here, so the
    // gaps depend on AddReal.
    for (double v : Values) w->AddReal(v);
    w->AddString(Op);
    w->AddChar('\n');
  }
}

void TMavaPDFCanvas::SaveState() {
  // The q operator saves the font and text settings in the PDF viewer, so the page's copy is saved
  // with it. Otherwise SelectFont would, after the matching Q, compare with a font that is no
  // longer current and leave out a needed Tf.
  if (FPage) FSavedText.push_back({FPage->Font, FPage->FontSize, FPage->WordSpace, FPage->HorizontalScaling});
  Operator("q");
}

void TMavaPDFCanvas::RestoreState() {
  if (FPage && !FSavedText.empty()) {
    const TTextState& t = FSavedText.back();
    FPage->Font = t.Font;
    FPage->FontSize = t.FontSize;
    FPage->WordSpace = t.WordSpace;
    FPage->HorizontalScaling = t.HorizontalScaling;
    FSavedText.pop_back();
  }
  // Written even when no text state was saved, so each call must pair with an earlier SaveState on
  // the same page.
  Operator("Q");
}
void TMavaPDFCanvas::Concat(double A, double B, double C, double D, double E, double F) { Reals({A, B, C, D, E, F}, "cm"); }

void TMavaPDFCanvas::SetDash(const int* Values, int LastIndex, int Phase) {
  TMavaPDFWrite* w = Writer();
  if (!w) return;
  w->AddChar('[');
  // LastIndex is the index of the last value, not a count: {3, 2} with LastIndex 1 writes both. A
  // null array, a negative LastIndex or a first value of 0 leaves the brackets empty, which means
  // a solid line.
  if (Values && LastIndex >= 0 && Values[0] != 0)
    for (int i = 0; i <= LastIndex; ++i) w->AddIntegerSpace(Values[i]);
  w->AddString("] ");
  w->AddInteger(Phase);
  w->AddString(" d\n");
}

void TMavaPDFCanvas::SetLineWidth(double Width) { Reals({Width}, "w"); }
void TMavaPDFCanvas::MoveTo(double X, double Y) { Reals({X, Y}, "m"); }
void TMavaPDFCanvas::LineTo(double X, double Y) { Reals({X, Y}, "l"); }
void TMavaPDFCanvas::CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
  Reals({X1, Y1, X2, Y2, X3, Y3}, "c");
}
void TMavaPDFCanvas::Rectangle(double X, double Y, double W, double H) { Reals({X, Y, W, H}, "re"); }
void TMavaPDFCanvas::ClosePath() { Operator("h"); }
void TMavaPDFCanvas::EndPath() { Operator("n"); }
void TMavaPDFCanvas::Stroke() { Operator("S"); }
void TMavaPDFCanvas::Fill() { Operator("f"); }
void TMavaPDFCanvas::FillStroke() { Operator("B"); }
void TMavaPDFCanvas::Clip() { Operator("W"); }
void TMavaPDFCanvas::ClipEvenOdd() { Operator("W*"); }

void TMavaPDFCanvas::WriteColor(std::int32_t Color, std::string_view Op) {
  TMavaPDFWrite* w = Writer();
  if (!w) return;
  std::uint32_t rgb = static_cast<std::uint32_t>(Color);
  // A negative value selects a system colour by its low byte: 0xFF000005 has index 5 and becomes
  // 0xFFFFFF. An index past the table gives black.
  if (Color < 0) {
    const std::uint32_t index = rgb & 0xFF;
    rgb = index < std::size(SystemColors) ? SystemColors[index] : 0;
  }
  w->AddColor(rgb);
  w->AddString(Op);
  w->AddChar('\n');
}

void TMavaPDFCanvas::SetFillColor(std::int32_t Color) { WriteColor(Color, "rg"); }
void TMavaPDFCanvas::SetStrokeColor(std::int32_t Color) { WriteColor(Color, "RG"); }
void TMavaPDFCanvas::BeginText() { Operator("BT"); }
void TMavaPDFCanvas::EndText() { Operator("ET"); }
void TMavaPDFCanvas::SetTextMatrix(double A, double B, double C, double D, double E, double F) {
  Reals({A, B, C, D, E, F}, "Tm");
}

void TMavaPDFCanvas::SetWordSpace(double Space) {
  // A value equal to the one stored in the page writes nothing.
  if (!FPage || Space == FPage->WordSpace) return;
  FPage->WordSpace = std::fabs(Space);
  Reals({Space}, "Tw");
}

void TMavaPDFCanvas::SetHorizontalScaling(double Scaling) {
  if (!FPage || Scaling == FPage->HorizontalScaling) return;
  // The stored value is limited; the written one stays as asked.
  FPage->HorizontalScaling = std::clamp(Scaling, 10.0, 300.0);
  Reals({Scaling}, " Tz");
}

void TMavaPDFCanvas::SelectFont(TMavaPDFFont* Font, double Size) {
  if (!Font || !FPage) return;
  // Font and size already current: repeating the Tf operator would only lengthen the stream.
  if (FPage->Font == Font && FPage->FontSize == Size) return;
  // Tf refers to a font by its name in the page's resources, so the font is entered there on first
  // use; the lookup prevents a second entry of the same name.
  if (FFontResources && !FFontResources->ValueByName(Font->Name)) FFontResources->AddItem(Font->Name, *Font->Data);
  if (TMavaPDFWrite* w = Writer()) {
    w->AddChar('/');
    w->AddName(Font->Name);
    w->AddChar(' ');
    w->AddReal(Size);
    w->AddString("Tf\n");
  }
  FPage->Font = Font;
  // The written size stays as asked; the stored one (by which text is
  // measured) is limited to 300.
  FPage->FontSize = std::min(std::fabs(Size), 300.0);
}

void TMavaPDFCanvas::ShowText(std::u16string_view Text, int Operator) {
  if (!FPage) return;
  // Text ends at the first null character; when there is none, find returns npos and the minimum
  // is the full length.
  const std::size_t end = std::min(Text.find(u'\0'), Text.size());
  Text = Text.substr(0, end);
  TMavaPDFWrite* w = Writer();
  // Null for a standard font, in which case the whole string goes out as one run of Windows-1252
  // bytes.
  TMavaPDFFontTrueType* simple = SimpleFontOf(FPage->Font);
  const double size = FPage->FontSize;
  bool first = true;
  auto finish = [&](char Close) {
    if (!w) return;
    w->AddChar(Close);
    // With Operator 1 only the first run uses the ' operator, which moves to the next line; later
    // runs use Tj, so a string split over several fonts stays on one line.
    w->AddString(first && Operator == 1 ? " '" : " Tj");
    w->AddChar('\n');
    first = false;
  };
  auto mappable = [](char16_t c) { return WideCharToWinAnsi(c) >= 0; };
  // The TrueType font whose companion shows character K; nullptr for the
  // simple font's own string.
  auto targetOf = [&](std::size_t K) -> TMavaPDFFontTrueType* {
    if (!simple || mappable(Text[K])) return nullptr;
    // Glyph 0 is the missing-glyph entry of a TrueType font. If no other family has the character
    // either, the simple font is used anyway and shows that entry.
    if (simple->Face().GlyphOf(Text[K]) != 0) return simple;
    TMavaPDFFontTrueType* other = FallbackFont(*simple, Text[K]);
    return other ? other : simple;
  };
  std::size_t i = 0;
  // Splits the text into runs that share a font. If the face has a glyph for the Cyrillic letter
  // in "Aж B", the runs are "A" in the simple font, "ж " in the companion and "B" in the simple
  // font again.
  while (i < Text.size()) {
    if (!simple || mappable(Text[i])) {
      // A preceding companion run has left its own font selected, so the simple font is selected
      // again at the size saved on entry.
      if (simple && FPage->Font != simple) SelectFont(simple, size);
      if (w) w->AddChar('(');
      for (; i < Text.size() && (!simple || mappable(Text[i])); ++i) {
        int code = WideCharToWinAnsi(Text[i]);
        // Reached only with a font that is not TrueType, since the other case ends the run at such
        // a character.
        if (code < 0) code = '?';
        if (code == 160) code = ' ';
        // Marked in the font before the writer is checked, so use is recorded even when nothing is
        // written.
        if (FPage->Font) FPage->Font->MarkUsed(static_cast<std::uint8_t>(code));
        if (!w) continue;
        // Parentheses and backslashes delimit or escape PDF strings, so "a(b)" goes out as
        // "a\(b\)".
        if (code == '(' || code == ')' || code == '\\') w->AddChar('\\');
        w->AddChar(static_cast<char>(code));
      }
      finish(')');
    } else {
      // Characters outside Windows-1252 go through a companion: the face's
      // own, or another family's where the face has no glyph for them.
      TMavaPDFFontTrueType* const owner = targetOf(i);
      TMavaPDFFontTrueType& companion = owner->CreateCompanion();
      if (FPage->Font != &companion) SelectFont(&companion, size);
      if (w) w->AddChar('<');
      for (; i < Text.size(); ++i) {
        const bool space = Text[i] == u' ' || Text[i] == u'\u00A0';
        // Spaces stay in the current run, which saves switching fonts between words; any other
        // character with a different target ends it.
        if (!space && targetOf(i) != owner) break;
        // Registering returns an index into UsedRecords, and the string holds the glyph stored
        // there as four hex digits.
        const int at = owner->RegisterUnicodeChar(Text[i]);
        if (w) w->AddHex4(owner->UsedRecords()[static_cast<std::size_t>(at)].Glyph);
      }
      finish('>');
    }
  }
}

void TMavaPDFCanvas::ShowGlyphs(const std::uint16_t* Glyphs, int Count) {
  if (!FPage) return;
  TMavaPDFFontTrueType* simple = SimpleFontOf(FPage->Font);
  // Glyph numbers have meaning only for a TrueType face, so nothing is shown with a standard font.
  if (!simple) return;
  TMavaPDFFontTrueType& companion = simple->CreateCompanion();
  if (FPage->Font != &companion) SelectFont(&companion, FPage->FontSize);
  TMavaPDFWrite* w = Writer();
  if (w) w->AddChar('<');
  for (int i = 0; i < Count; ++i) {
    // Every glyph passes through GlyphToUsed, even without a writer; the number it returns is
    // written, not the caller's.
    const std::uint16_t glyph = simple->GlyphToUsed(Glyphs[i]);
    if (w) w->AddHex4(glyph);
  }
  if (w) w->AddString("> Tj\n");
}

void TMavaPDFCanvas::ExecuteXObject(std::string_view Name) {
  // Writes only the call by name; DrawXObject has to have entered the object in the page's
  // resources before.
  if (TMavaPDFWrite* w = Writer()) {
    w->AddChar('/');
    w->AddName(Name);
    w->AddString(" Do\n");
  }
}

// ---- device coordinates and shapes ---------------------------------------

void TMavaPDFCanvas::MoveToDevice(double X, double Y) {
  const TPoint p = DeviceToPage(X, Y);
  MoveTo(p.X, p.Y);
}

void TMavaPDFCanvas::LineToDevice(double X, double Y) {
  const TPoint p = DeviceToPage(X, Y);
  LineTo(p.X, p.Y);
}

void TMavaPDFCanvas::CurveToDevice(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
  // Converting the control points is enough, because an affine transform of a Bézier curve is the
  // curve of the transformed points.
  const TPoint a = DeviceToPage(X1, Y1), b = DeviceToPage(X2, Y2), c = DeviceToPage(X3, Y3);
  CurveTo(a.X, a.Y, b.X, b.Y, c.X, c.Y);
}

void TMavaPDFCanvas::RoundRectDevice(double X1, double Y1, double X2, double Y2, double CornerWidth,
                                     double CornerHeight) {
  const TPoint a = DeviceToPage(X1, Y1), b = DeviceToPage(X2, Y2);
  // The height is negated because the first corner, the upper one on the device, has the larger
  // page y. With a scale of 1, page y values 780 and 730 and a corner height of 10, ry is -5 and
  // the first arc runs from 780 down to 775.
  RoundRect(a.X, a.Y, b.X, b.Y, CornerWidth * Scale(), CornerHeight * -Scale());
}

void TMavaPDFCanvas::Ellipse(double X, double Y, double W, double H) {
  // X and Y are a corner of the bounding box, not the centre. The four arcs meet at the middles of
  // its sides; for a 100 by 100 box at the origin the first control point is (0, 50 - 27.61) = (0,
  // 22.39).
  const double rx = W / 2, ry = H / 2, cx = X + rx, cy = Y + ry;
  MoveTo(X, cy);
  CurveTo(X, cy - Kappa * ry, cx - Kappa * rx, Y, cx, Y);
  CurveTo(cx + Kappa * rx, Y, X + W, cy - Kappa * ry, X + W, cy);
  CurveTo(X + W, cy + Kappa * ry, cx + Kappa * rx, Y + H, cx, Y + H);
  CurveTo(cx - Kappa * rx, Y + H, X, cy + Kappa * ry, X, cy);
}

void TMavaPDFCanvas::RoundRect(double X1, double Y1, double X2, double Y2, double CornerWidth, double CornerHeight) {
  // The corner sizes are full widths and heights of the corner ellipse, so each radius is half.
  // Either may be negative when its second coordinate is the smaller one, as RoundRectDevice uses
  // it.
  const double rx = CornerWidth / 2, ry = CornerHeight / 2, k = Kappa;
  MoveTo(X1 + rx, Y1);
  LineTo(X2 - rx, Y1);
  CurveTo(X2 - rx + k * rx, Y1, X2, Y1 + ry - k * ry, X2, Y1 + ry);
  LineTo(X2, Y2 - ry);
  CurveTo(X2, Y2 - ry + k * ry, X2 - rx + k * rx, Y2, X2 - rx, Y2);
  LineTo(X1 + rx, Y2);
  CurveTo(X1 + rx - k * rx, Y2, X1, Y2 - ry + k * ry, X1, Y2 - ry);
  LineTo(X1, Y1 + ry);
  CurveTo(X1, Y1 + ry - k * ry, X1 + rx - k * rx, Y1, X1 + rx, Y1);
  ClosePath();
}

// ---- images --------------------------------------------------------------

void TMavaPDFCanvas::DrawXObject(std::string_view Name) {
  // Draws nothing itself: it makes the named object available to the page for ExecuteXObject. Both
  // image methods call it before SaveState, so when it throws no q is left without its Q.
  TPdfXObject* object = FDocument.FindXObject(Name);
  if (!object) throw EPdfInvalidValue("DrawXObject: unknown " + std::string(Name));
  TMavaPDFDictionary* resources = FPage ? FPage->DictionaryByName("Resources") : nullptr;
  TMavaPDFDictionary* xobjects = resources ? resources->DictionaryByName("XObject") : nullptr;
  if (!xobjects) throw EPdfInvalidValue("DrawXObject: no XObject");
  if (!xobjects->ValueByName(Name)) xobjects->AddItem(Name, *object);
}

void TMavaPDFCanvas::DrawImage(double X, double Y, double W, double H, std::string_view Name) {
  DrawXObject(Name);
  SaveState();
  // An image fills the unit square in PDF, so this matrix stretches it to W by H and moves it to
  // X, Y. The surrounding save and restore keep the matrix from affecting later drawing.
  Concat(W, 0, 0, H, X, Y);
  ExecuteXObject(Name);
  RestoreState();
}

void TMavaPDFCanvas::DrawImageClipped(double X, double Y, double W, double H, double ClipX, double ClipY, double ClipW,
                                      double ClipH, std::string_view Name) {
  DrawXObject(Name);
  SaveState();
  // The clip comes before Concat because its rectangle is in page units, not in the image's unit
  // square. W takes effect only with the operator that ends the path, hence the n from EndPath,
  // which paints nothing.
  Rectangle(ClipX, ClipY, ClipW, ClipH);
  Clip();
  EndPath();
  Concat(W, 0, 0, H, X, Y);
  ExecuteXObject(Name);
  RestoreState();
}

// ---- fonts ---------------------------------------------------------------

TMavaPDFFont* TMavaPDFCanvas::StandardFallback(std::string_view Family, int Style) {
  std::string_view standard = StandardFamilyOf(Family);
  // A family of no known kind falls to Helvetica, so the caller gets a font in every case where
  // StandardFont returns.
  if (standard.empty()) standard = "Helvetica";
  TMavaPDFFont& font = FDocument.StandardFont(StandardBaseName(standard, Style));
  return &font;
}

TMavaPDFFont* TMavaPDFCanvas::SetFont(std::string_view Family, double Size, int Style, int CharSet) {
  if (CharSet < 0) CharSet = FDocument.CharSet();
  const std::string_view standard = StandardFamilyOf(Family);
  // The built-in fonts are used only when the document's own character set is 0; the CharSet
  // argument plays no part in this choice.
  if (FDocument.CharSet() == 0 && FDocument.UseStandardFonts && !standard.empty()) {
    if (TMavaPDFFont* font = FDocument.CreateStandardFont(StandardBaseName(standard, Style))) {
      SelectFont(font, Size);
      return font;
    }
  }
  const TTextList& families = FDocument.FontFamilies();
  int index = FindTextInList(families, Family, false);
  // Tries the family, then its TrueType counterpart, then Arial. "Times" on a system without it
  // thus looks for "Times New Roman" next.
  if (index < 0 && !TrueTypeCounterpart(Family).empty()) index = FindTextInList(families, TrueTypeCounterpart(Family), false);
  if (index < 0) index = FindTextInList(families, "Arial", true);
  TMavaPDFFont* font = index >= 0 ? TrueTypeFont(index, Style, CharSet) : nullptr;
  // A family the system lacks, or whose face cannot be read, still gives
  // text: in the standard font of its kind.
  if (!font) font = StandardFallback(Family, Style);
  SelectFont(font, Size);
  return font;
}

TMavaPDFFontTrueType* TMavaPDFCanvas::TrueTypeFont(int Index, int Style, int CharSet) {
  if (Index < 0 || Index >= static_cast<int>(FDocument.FontFamilies().size())) return nullptr;
  // The document numbers its faces from 1 and the family list from 0, hence Index + 1. A font
  // already made for this face, style and character set is reused.
  if (auto* font = dynamic_cast<TMavaPDFFontTrueType*>(FDocument.FindTrueTypeFont(Index + 1, Style, CharSet)))
    return font;
  const std::string& family = FDocument.FontFamilies()[static_cast<std::size_t>(Index)];
  auto face = FDocument.FontSource().OpenFace(family, Style & fsBold, Style & fsItalic);
  // SetFont answers this nullptr with a standard font, FallbackFont by reporting no fallback.
  if (!face) return nullptr;
  TPdfLogFont log;
  log.Weight = (Style & fsBold) ? 700 : 400;
  log.Italic = Style & fsItalic;
  log.Underline = Style & fsUnderline;
  log.StrikeOut = Style & fsStrikeOut;
  log.CharSet = CharSet;
  log.FaceName = family.substr(0, 31);
  return &TMavaPDFFontTrueType::Create(FDocument, Index + 1, Style, log, std::move(face), nullptr);
}

TMavaPDFFontTrueType* TMavaPDFCanvas::FallbackFont(TMavaPDFFontTrueType& Simple, char16_t Ch) {
  const int index = FDocument.FallbackFamilyIndex(Ch);
  // FaceIndex counts from 1, so index + 1 is compared. The simple font's own family is no help, as
  // callers ask only after its face had no glyph.
  if (index < 0 || index + 1 == Simple.FaceIndex()) return nullptr;
  TMavaPDFFontTrueType* font = TrueTypeFont(index, Simple.Style(), Simple.CharSet());
  // The bold or italic face of the family may lack what its regular one has.
  return font && font->Face().GlyphOf(Ch) != 0 ? font : nullptr;
}

TMavaPDFFont* TMavaPDFCanvas::SetFontFromLogFont(const TPdfLogFont& LogFont, double Size) {
  // A font that already matches the whole description is taken before the description is reduced
  // to style bits. In that reduction weights from 600 up count as bold, so 650 asks for the bold
  // face.
  if (TMavaPDFFont* font = FDocument.FindFontByLogFont(LogFont)) {
    SelectFont(font, Size);
    return font;
  }
  int style = 0;
  if (LogFont.Italic) style |= fsItalic;
  if (LogFont.Underline) style |= fsUnderline;
  if (LogFont.StrikeOut) style |= fsStrikeOut;
  if (LogFont.Weight >= 600) style |= fsBold;
  return SetFont(LogFont.FaceName, Size, style, LogFont.CharSet);
}

double TMavaPDFCanvas::TextWidth(std::u16string_view Text) {
  if (!FPage || !FPage->Font) return 0;
  // Cuts the text and picks fallback fonts as ShowText does, so that the measured string is the
  // one shown; a change to either must be made in both.
  const std::size_t end = std::min(Text.find(u'\0'), Text.size());
  Text = Text.substr(0, end);
  double sum = 0;
  if (TMavaPDFFontTrueType* simple = SimpleFontOf(FPage->Font)) {
    for (char16_t c : Text) {
      TMavaPDFFontTrueType* other = WideCharToWinAnsi(c) < 0 && simple->Face().GlyphOf(c) == 0 ? FallbackFont(*simple, c) : nullptr;
      sum += (other ? other : simple)->UnicodeWidth(c);
    }
  } else {
    std::string bytes;
    for (char16_t c : Text) {
      const int code = WideCharToWinAnsi(c);
      bytes.push_back(static_cast<char>(code < 0 ? '?' : code));
    }
    // GetCharWidth takes the whole string and a position counted from 1.
    for (std::size_t i = 0; i < bytes.size(); ++i) sum += FPage->Font->GetCharWidth(bytes, static_cast<int>(i) + 1);
  }
  // Character widths are in thousandths of the font size: a sum of 1500 at size 12 gives 18.
  return sum * FPage->FontSize / 1000;
}
