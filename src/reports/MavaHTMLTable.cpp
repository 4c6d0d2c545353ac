// Tables of the page engine: cells placed on a grid, column widths from
// the cells' minimum and preferred widths fitted to the page, rows broken
// across pages with the head rows drawn again, and the cells painted.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/MavaBaseUnitText.h"
#include "reports/MavaGraph.h"
#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportText.h"

namespace {

std::int32_t TableRound(double V) { return static_cast<std::int32_t>(std::nearbyint(V)); }

// The number of a bar-chart cell: its text, or its text without the last
// character (a unit such as "%"). Blank text is no number.
bool ParseBarValue(const std::string& Text, double& Value) {
  const std::string t = reporttext::Trim(Text);
  if (t.empty()) return false;
  if (TextToFloat(t, false, Value)) return true;
  // The size test keeps a lone unit such as "%" from being tried as an empty number. "45%" fails
  // as a whole above and is read here as 45.
  return t.size() > 1 && TextToFloat(t.substr(0, t.size() - 1), false, Value);
}

// A decimal integer of an attribute; values that are not numbers give 0,
// and the result is clamped to Low..High.
std::int32_t TableInteger(const std::string& Text, std::int32_t Low, std::int32_t High, std::int32_t Default) {
  const char* p = Text.c_str();
  while (*p == ' ') ++p;
  char* end = nullptr;
  // strtoll stops at the first character that is no digit, so "50%" gives 50 and "12px" gives 12.
  // A number too long for 64 bits comes back as the nearest limit, which the clamp below then
  // brings into range.
  const long long v = std::strtoll(p, &end, 10);
  // With no digits at all, end stays at p and Default is returned as it is, without the clamp:
  // COLSPAN="x" gives 1, BORDER="x" gives 0.
  if (end == p) return Default;
  return static_cast<std::int32_t>(std::clamp<long long>(v, Low, High));
}

// Pairs PushFontState with PopFontState by scope, so the early returns in the table's Draw also
// restore the viewer's font state.
struct TTableFontScope {
  TMavaHTMLViewer& V;
  explicit TTableFontScope(TMavaHTMLViewer& A) : V(A) { V.PushFontState(); }
  ~TTableFontScope() { V.PopFontState(); }
};

}  // namespace

// Walks up from the cell to the nearest row or table. A row answers with its OwnerTable even when
// that is null; the walk does not go on past it. Null also means the viewer or the top of the tree
// was reached first.
TMavaHTML_TABLE* FindTable(const TMavaHTMLobject& Cell) {
  for (const TMavaHTMLobject* p = Cell.Parent; p; p = p->Parent) {
    // The viewer is the one node that is its own viewer.
    if (p == p->Parent || p == p->Viewer()) return nullptr;
    auto* q = const_cast<TMavaHTMLobject*>(p);
    if (TMavaHTML_TR* r = q->AsTableRow()) return r->OwnerTable;
    if (TMavaHTML_TABLE* t = q->AsTable()) return t;
  }
  return nullptr;
}

// Finds the nearest row above the cell, or null when the viewer or the top of the tree comes
// first. Draw needs it for the row's style and for the section the row belongs to.
TMavaHTML_TR* FindRow(const TMavaHTMLobject& Cell) {
  for (TMavaHTMLobject* p = Cell.Parent; p; p = p->Parent) {
    if (p == p->Viewer()) return nullptr;  // the viewer is its own viewer
    if (TMavaHTML_TR* r = p->AsTableRow()) return r;
  }
  return nullptr;
}

// ------------------------------------------------------------ sections, rows

void TMavaHTML_TableSection::AddChild(std::unique_ptr<TMavaHTMLobject> Child) {
  // The row is linked before the move, because Child is empty afterwards. It takes the OwnerTable
  // the section has at this moment, and the table's AddChild does not pass its pointer on to rows
  // already in a section, so a section has to join its table before it receives rows.
  if (Child)
    if (TMavaHTML_TR* r = Child->AsTableRow()) r->OwnerTable = OwnerTable;
  TMavaHTMLobject::AddChild(std::move(Child));
  // -1 marks a count as unknown, and the next ColumnCount or RowCount walks the rows again.
  // Without this the grid would be sized from the old rows.
  FColumnCountCache = FRowCountCache = -1;
}

void TMavaHTML_TableSection::Clear() {
  TMavaHTMLobject::Clear();
  FColumnCountCache = FRowCountCache = -1;
}

// The width of the widest row, where a cell counts as many columns as it spans. The result is kept
// until AddChild or Clear resets it.
std::int32_t TMavaHTML_TableSection::ColumnCount() {
  if (FColumnCountCache < 0) {
    FColumnCountCache = 0;
    for (auto& c : Children)
      if (auto* r = dynamic_cast<TMavaHTML_TR*>(c.get())) FColumnCountCache = std::max(FColumnCountCache, r->ColumnCount());
  }
  return FColumnCountCache;
}

std::int32_t TMavaHTML_TableSection::RowCount() {
  if (FRowCountCache < 0) {
    // Each row adds its largest RowSpan, not 1: a row holding a cell with ROWSPAN 2 followed by a
    // plain row gives 2 + 1 = 3. The sum is 64-bit and capped at half the int32 range, which
    // leaves room for adding spans and offsets to it.
    std::int64_t n = 0;
    for (auto& c : Children)
      if (auto* r = dynamic_cast<TMavaHTML_TR*>(c.get())) n += r->RowCount();
    FRowCountCache = static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX / 2));
  }
  return FRowCountCache;
}

// Adds up the column spans of the row's cells: spans of 1, 3 and 1 give 5. Children that are no
// cells count nothing.
std::int32_t TMavaHTML_TR::ColumnCount() const {
  std::int64_t n = 0;
  for (auto& c : Children)
    if (auto* d = dynamic_cast<const TMavaHTML_TD*>(c.get())) n += d->ColSpan;
  return static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX / 2));
}

// The largest RowSpan among the cells. A row without cells gives 0 and so adds no grid row.
std::int32_t TMavaHTML_TR::RowCount() const {
  std::int32_t n = 0;
  for (auto& c : Children)
    if (auto* d = dynamic_cast<const TMavaHTML_TD*>(c.get())) n = std::max<std::int32_t>(n, d->RowSpan);
  return n;
}

std::string TMavaHTML_TR::PlainText() const { return TMavaHTMLobject::PlainText() + "\r\n"; }

// ------------------------------------------------------------------ cells

void TMavaHTML_TD::Clear() {
  TMavaHTMLobject::Clear();
  // Spans rest at 1, never 0: the table's Draw divides by them when it shares widths and heights
  // among the spanned columns and rows.
  ColSpan = RowSpan = 1;
  BackgroundColor = -1;
  Align = 0;
  // An empty range at the origin, meaning not placed. PlaceCell sets the real half-open ranges
  // FirstCol..EndCol and FirstRow..EndRow during the table's Draw.
  FirstCol = FirstRow = EndCol = EndRow = 0;
}

namespace {
// Searches from the back, so of a repeated attribute the last one counts, as it does in Parse,
// where later values overwrite earlier ones. A missing attribute gives a reference to a static
// empty string, so callers may hold the result by reference.
const std::string& LastAttributeValue(const THTMLParameterList& Attributes, std::string_view Name) {
  static const std::string kNone;
  for (auto a = Attributes.rbegin(); a != Attributes.rend(); ++a)
    if (a->Name == Name) return a->Value;
  return kNone;
}
}  // namespace

const std::string& TMavaHTML_TD::WidthText() const { return LastAttributeValue(Attributes(), "WIDTH"); }
const std::string& TMavaHTML_TD::HeightText() const { return LastAttributeValue(Attributes(), "HEIGHT"); }

void TMavaHTML_TD::Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) {
  // The attributes are read only while Parsed is unset; the base class parses the content in
  // either case.
  if (!Parsed) {
    for (const THTMLParameter& a : Attributes()) {
      if (a.Name == "BACKGROUND") BackgroundColor = ParseHTMLColor(a.Value, -1);
      // Spans outside 1..255 are taken as their nearest valid value.
      else if (a.Name == "COLSPAN") ColSpan = static_cast<std::uint8_t>(TableInteger(a.Value, 1, 255, 1));
      else if (a.Name == "ROWSPAN") RowSpan = static_cast<std::uint8_t>(TableInteger(a.Value, 1, 255, 1));
      else if (a.Name == "ALIGN") {
        const std::string v = HTMLUpperASCII(a.Value);
        // The codes 0 left, 1 right and 2 centre go straight into the viewer's TextAlign in Draw.
        // Another word, such as "JUSTIFY", leaves Align unchanged.
        if (v == "LEFT") Align = 0;
        else if (v == "RIGHT") Align = 1;
        else if (v == "CENTER") Align = 2;
      }
    }
  }
  TMavaHTMLobject::Parse(First, Last, EndIsImplicit);
}

bool TMavaHTML_TD::IsSupportedAttribute(const std::string& Name, const std::string& Value) {
  if (Name == "BACKGROUND" || Name == "COLSPAN" || Name == "ROWSPAN" || Name == "HEIGHT" || Name == "WIDTH" ||
      Name == "ALIGN" || Name == "VALIGN")
    return true;
  return TMavaHTMLobject::IsSupportedAttribute(Name, Value);
}

// Returns the cell's own minimum width, preferred width and height, and also raises the table's
// ColMinWidths, ColWidths and RowHeights. The table's Draw runs it twice: first with
// FixedCellWidths off to collect widths, then with it on to find the heights at the final widths.
// Cells must have been placed by then, since FirstCol and FirstRow select the entries to raise.
void TMavaHTML_TD::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  MinWidth = MaxWidth = Height = 0;
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  TMavaHTML_TABLE* t = FindTable(*this);
  const double zoom = v->Zoom();
  const std::int32_t padding = t ? t->CellPadding : 1;
  // Every cell of a table pads alike: the rounded paddings are kept with
  // the table for its padding and the zoom they were found for.
  std::int32_t pad, pad1;
  if (t) {
    TMavaHTML_TABLE::TCellPads& pads = t->CellPads;
    if (!pads.Known || pads.Padding != padding || pads.Zoom != zoom) {
      pads = {padding, zoom, TableRound(padding * zoom), TableRound((padding + 1) * zoom), true};
    }
    pad = pads.Pad;
    pad1 = pads.Pad1;
  } else {
    pad = TableRound(padding * zoom);
    pad1 = TableRound((padding + 1) * zoom);
  }
  // Most cells have no attributes, so no WIDTH or HEIGHT.
  static const std::string kNoText;
  const bool attributes = !Attributes().empty();
  const std::string& widthText = attributes ? WidthText() : kNoText;
  const std::string& heightText = attributes ? HeightText() : kNoText;
  // A width of "*" asks for the space left over. It sets no width here; the table's Draw hands out
  // that space after the columns have been fitted.
  if (!widthText.empty() && widthText != "*") {
    // A percentage is taken of the table's AvailableWidth, so "50%" of 800 gives 400, and a cell
    // without a table gets 0. Plain numbers are scaled by the zoom.
    const std::int32_t n = TableInteger(widthText, 0, 1'000'000, 0);
    if (widthText.find('%') == std::string::npos) MinWidth = TableRound(n * zoom);
    else MinWidth = TableRound((t ? t->AvailableWidth : 0) * n * 0.01);
  }
  MaxWidth = MinWidth;
  // Without HEIGHT the cell is at least one line high, so an empty cell still keeps its row open.
  Height = heightText.empty() ? v->LineHeight() : TableRound(TableInteger(heightText, 0, 1'000'000, 0) * zoom);
  Height += 2 * pad;
  // The preferred width gets twice the padding of the minimum. With zoom 1 and CellPadding 1, pad1
  // is 2, so WIDTH="100" gives a minimum of 104 and a preferred width of 108.
  MinWidth += 2 * pad1;
  MaxWidth += 4 * pad1;
  std::int32_t cmin = 0, cmax = 0, ch = 0;
  if (v->FixedCellWidths && t && !t->Grid.empty()) {
    // The viewer's margins are narrowed to the cell's final box, so that the content is measured
    // at the width it will be drawn in. CellRect reads the prefix sums, which must be up to date
    // before this pass. The margins are put back right after the measurement.
    const std::int32_t left = v->Left, right = v->Right;
    const TRect r = t->CellRect(*this);
    v->Left = r.Left + pad1;
    v->Right = std::max(v->Left, r.Right - pad1);
    TMavaHTMLobject::MeasureBox(cmin, cmax, ch);
    v->Left = left;
    v->Right = right;
  } else if (!InlineStyle()) {
    // A cell has no style of its own (StyleElement), so without an inline
    // style it changes no font and adds no margins: its children alone,
    // as the base measures them.
    MeasureChildren(cmin, cmax, ch);
  } else {
    TMavaHTMLobject::MeasureBox(cmin, cmax, ch);
  }
  MinWidth = std::max(MinWidth, cmin + 2 * pad1);
  MaxWidth = std::max(MaxWidth, cmax + 2 * pad1);
  Height = std::max(Height, ch + 2 * pad);
  // A cell without a table, or whose table has no layout arrays yet, reports its size without
  // recording it.
  if (!t || t->ColWidths.empty() || t->RowHeights.empty()) return;
  const std::int32_t col = std::min<std::int32_t>(FirstCol, static_cast<std::int32_t>(t->ColWidths.size()) - 1);
  const std::int32_t row = std::min<std::int32_t>(FirstRow, static_cast<std::int32_t>(t->RowHeights.size()) - 1);
  // Widths are recorded in the first pass only, as the fitted columns must not move in the second.
  // Cells spanning several columns are left out because their width belongs to no single column;
  // the table's Draw spreads it.
  if (!v->FixedCellWidths && ColSpan == 1) {
    t->ColMinWidths[col] = std::max(t->ColMinWidths[col], MinWidth);
    t->ColWidths[col] = std::max(t->ColWidths[col], MaxWidth);
  }
  if (RowSpan == 1) {
    // A height is only ever raised, so the row ends up as high as its tallest single-row cell over
    // both passes.
    t->RowHeights[row] = std::max(t->RowHeights[row], Height);
  } else {
    const std::int32_t end = std::min<std::int32_t>(row + RowSpan, static_cast<std::int32_t>(t->RowHeights.size()));
    std::int64_t sum = 0;
    for (std::int32_t r = row; r < end; ++r) sum += t->RowHeights[r];
    if (sum < Height) {
      // A first share that stays below the need on purpose of the divisor: a height of 90 over two
      // rows gives 90 / 3 = 30 for each. The table's Draw adds the rest once the other cells of
      // those rows have been measured.
      const std::int32_t each = Height / (RowSpan + 1);
      for (std::int32_t r = row; r < end; ++r) t->RowHeights[r] = std::max(t->RowHeights[r], each);
    }
  }
}

// Paints in layers, each over the one before: body or table style, the cell's own colour, the
// value bar, inline borders, head style, foot style, row style and last the content. Changing the
// order changes which background stays visible.
void TMavaHTML_TD::Draw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  TMavaHTML_TABLE* t = FindTable(*this);
  // The grid exists only while the table's Draw is running, so a cell cannot be painted on its own
  // before or after it.
  if (!t || t->Grid.empty()) {
    v->LayoutProblem("Table cell has no parent!");
    return;
  }
  const std::int32_t savedAlign = v->TextAlign;
  v->TextAlign = Align;
  TRect rect = t->CellRect(*this);
  const double zoom = v->Zoom();
  const std::int32_t s = TableRound(t->CellSpacing * zoom);
  const std::int32_t pad = TableRound(t->CellPadding * zoom);
  const std::int32_t pad1 = TableRound((t->CellPadding + 1) * zoom);
  const std::int32_t cols = static_cast<std::int32_t>(t->ColWidths.size());
  const std::int32_t rows = static_cast<std::int32_t>(t->RowHeights.size());
  // Cells in the last column reach at least to the table's right edge, less one spacing. The max
  // means the box is widened here, never narrowed.
  if (EndCol == cols) rect.Right = std::max(rect.Right, t->OriginX + t->TableWidth - s);
  TMavaReportCanvas& canvas = v->Canvas();
  QPainter& painter = canvas.Painter;
  const QRect box(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);

  // Group background and outer borders: the body section's style, or the table's.
  TMavaHTML_TR* row = FindRow(*this);
  // Only rows directly inside a TBODY have a body section. Cells of the head, the foot or of rows
  // placed straight in the table take the table's own style in the other branch.
  auto* body = row ? dynamic_cast<TMavaHTML_TBODY*>(row->Parent) : nullptr;
  if (TMavaHTMLStyleElement* bs = body ? body->StyleElement() : nullptr) {
    bs->DrawBackground(rect, *v);
    // The row's place among the body's children decides the top and bottom borders, while the left
    // and right ones go by grid column.
    if (!body->Children.empty() && body->Children.front().get() == row) bs->DrawBorderTop(rect, *v);
    if (!body->Children.empty() && body->Children.back().get() == row) bs->DrawBorderBottom(rect, *v);
    if (FirstCol == 0) bs->DrawBorderLeft(rect, *v);
    if (EndCol == cols) bs->DrawBorderRight(rect, *v);
  } else if (TMavaHTMLStyleElement* ts = t->StyleElement()) {
    ts->DrawBackground(rect, *v);
    if (FirstRow == 0) ts->DrawBorderTop(rect, *v);
    if (FirstCol == 0) ts->DrawBorderLeft(rect, *v);
    if (EndCol == cols) ts->DrawBorderRight(rect, *v);
    if (EndRow == rows) ts->DrawBorderBottom(rect, *v);
  }
  // The cell's own background; black counts as none.
  TColor colour = -1;
  // The first source that applies wins: inline style, then the cell's attribute, then the table's
  // BGCOLOR. An inline background that is black still wins, and the cell is then not filled in
  // this step.
  if (InlineStyle() && InlineStyle()->HasBackground) colour = InlineStyle()->StyleBackgroundColor();
  else if (BackgroundColor >= 1) colour = BackgroundColor;
  else if (t->BgColor != -1) colour = t->BgColor;
  if (colour >= 1 && colour != clNone) painter.fillRect(box, mavagraph::ToQColor(colour));
  painter.setBrush(Qt::NoBrush);
  // A bar-chart cell shows its number as a bar against the numbers of its
  // column or of the whole table.
  if (InlineStyle()) {
    std::string mode;
    if (InlineStyle()->GetAttribute("DISPLAY-BAR", mode)) {
      mode = reporttext::Lower(mode);
      double value = 0;
      float minimum = 0, maximum = 0;
      // "column" compares with cells that start in the same column, "range" passes -1 for the
      // whole table. No bar is drawn when the cell's text is no number.
      if ((mode == "column" || mode == "range") && ParseBarValue(PlainText(), value) &&
          t->DisplayBarRange(mode == "column" ? FirstCol : -1, minimum, maximum))
        InlineStyle()->DrawValueBar(static_cast<float>(value), minimum, maximum, rect, *v);
    }
  }
  if (InlineStyle() && InlineStyle()->HasBorders) InlineStyle()->DrawStyleBorders(*v, rect);
  if (t->Head) {
    const std::int32_t headRows = t->Head->RowCount();
    // The head is taken to fill the first grid rows. A cell belongs to it when it ends within
    // them, so one reaching below the head does not get the head's style.
    if (TMavaHTMLStyleElement* hs = t->Head->StyleElement(); hs && EndRow <= headRows) {
      hs->DrawBackground(rect, *v);
      if (FirstRow == 0) hs->DrawBorderTop(rect, *v);
      if (FirstCol == 0) hs->DrawBorderLeft(rect, *v);
      if (EndCol == cols) hs->DrawBorderRight(rect, *v);
      if (EndRow == headRows) hs->DrawBorderBottom(rect, *v);
    }
  }
  if (t->Foot) {
    const std::int32_t footRows = t->Foot->RowCount();
    // The foot fills the last grid rows: with 10 rows and a foot of 2, cells starting in row 8 or
    // 9 belong to it, and row 8 gets the top border.
    if (TMavaHTMLStyleElement* fs = t->Foot->StyleElement(); fs && FirstRow >= rows - footRows) {
      fs->DrawBackground(rect, *v);
      if (FirstRow == rows - footRows) fs->DrawBorderTop(rect, *v);
      if (FirstCol == 0) fs->DrawBorderLeft(rect, *v);
      if (EndCol == cols) fs->DrawBorderRight(rect, *v);
      if (EndRow == rows) fs->DrawBorderBottom(rect, *v);
    }
  }
  // A row's top and bottom borders are drawn cell by cell and join into one line, while left and
  // right are drawn at the outer columns only.
  if (TMavaHTMLStyleElement* rs = row ? row->StyleElement() : nullptr) {
    rs->DrawBackground(rect, *v);
    rs->DrawBorderTop(rect, *v);
    if (FirstCol == 0) rs->DrawBorderLeft(rect, *v);
    if (EndCol == cols) rs->DrawBorderRight(rect, *v);
    rs->DrawBorderBottom(rect, *v);
  }
  painter.setBrush(Qt::NoBrush);
  // The cell's inner box becomes the viewer's text area, cut at the page's right edge and never of
  // negative width. Only TextAlign is put back below; Left, Right, X and Y keep the cell's values
  // until the table's Draw resets them at its end.
  v->Left = rect.Left + pad1;
  v->Right = std::max(v->Left, std::min(rect.Right - pad1, v->PageBox.Right));
  v->X = v->Left;
  v->Y = rect.Top + pad;
  TMavaHTMLobject::Draw();
  v->TextAlign = savedAlign;
}

// ------------------------------------------------------------------ table

void TMavaHTML_TABLE::Clear() {
  TMavaHTMLobject::Clear();
  // Head, Foot and Bodies only point at children, so they have to go together with them.
  Head = nullptr;
  Foot = nullptr;
  Bodies.clear();
  WidthText.clear();
  Border = CellSpacing = CellPadding = 1;
  BgColor = -1;
}

void TMavaHTML_TABLE::AddChild(std::unique_ptr<TMavaHTMLobject> Child) {
  // Child is empty after the move, so the plain pointer is taken first. The base class keeps the
  // object.
  TMavaHTMLobject* c = Child.get();
  TMavaHTMLobject::AddChild(std::move(Child));
  if (auto* r = dynamic_cast<TMavaHTML_TR*>(c)) r->OwnerTable = this;
  if (auto* s = dynamic_cast<TMavaHTML_TableSection*>(c)) {
    s->OwnerTable = this;
    // With several heads or feet the last one added counts; the bodies are all kept, in order.
    if (auto* h = dynamic_cast<TMavaHTML_THEAD*>(c)) Head = h;
    else if (auto* b = dynamic_cast<TMavaHTML_TBODY*>(c)) Bodies.push_back(b);
    else if (auto* f = dynamic_cast<TMavaHTML_TFOOT*>(c)) Foot = f;
  }
}

std::string TMavaHTML_TABLE::PlainText() const {
  std::string t = TMavaHTMLobject::PlainText();
  const auto b = t.find_first_not_of(" \t\r\n");
  const auto e = t.find_last_not_of(" \t\r\n");
  t = b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
  return "\r\n" + t + "\r\n";
}

void TMavaHTML_TABLE::Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) {
  if (!Parsed) {
    // An attribute that is present but holds no number gives 0, whereas an absent one leaves the
    // earlier value: BORDER="" means no border, no BORDER keeps the 1 set by Clear.
    for (const THTMLParameter& a : Attributes()) {
      if (a.Name == "BGCOLOR") BgColor = ParseHTMLColor(a.Value, -1);
      else if (a.Name == "WIDTH") WidthText = a.Value;
      else if (a.Name == "BORDER") Border = static_cast<std::uint16_t>(TableInteger(a.Value, 0, 1000, 0));
      else if (a.Name == "CELLSPACING") CellSpacing = static_cast<std::uint16_t>(TableInteger(a.Value, 0, 1000, 0));
      else if (a.Name == "CELLPADDING") CellPadding = static_cast<std::uint16_t>(TableInteger(a.Value, 0, 1000, 0));
    }
  }
  TMavaHTMLobject::Parse(First, Last, EndIsImplicit);
}

bool TMavaHTML_TABLE::IsSupportedAttribute(const std::string& Name, const std::string& Value) {
  if (Name == "ALIGN" || Name == "BGCOLOR" || Name == "WIDTH" || Name == "BORDER" || Name == "CELLSPACING" ||
      Name == "CELLPADDING")
    return true;
  return TMavaHTMLobject::IsSupportedAttribute(Name, Value);
}

void TMavaHTML_TABLE::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  // When IsInTable holds, the table reports no size, and Draw returns at once by the same test.
  // The two must agree, or space would be kept for something that is not painted.
  if (IsInTable()) {
    MinWidth = MaxWidth = Height = 0;
    return;
  }
  TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, Height);
}

// Rows may stand directly in the table or inside sections; the widest of either sets the number of
// grid columns.
std::int32_t TMavaHTML_TABLE::ColumnCount() {
  std::int32_t n = 0;
  for (auto& c : Children) {
    if (auto* r = dynamic_cast<TMavaHTML_TR*>(c.get())) n = std::max(n, r->ColumnCount());
    else if (auto* s = dynamic_cast<TMavaHTML_TableSection*>(c.get())) n = std::max(n, s->ColumnCount());
  }
  return n;
}

std::int32_t TMavaHTML_TABLE::RowCount() {
  std::int64_t n = 0;
  for (auto& c : Children) {
    if (auto* r = dynamic_cast<TMavaHTML_TR*>(c.get())) n += r->RowCount();
    else if (auto* s = dynamic_cast<TMavaHTML_TableSection*>(c.get())) n += s->RowCount();
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX / 2));
}

// Stores running totals, so that CellRect finds any span by one subtraction: widths 40, 60, 50
// give 0, 40, 100, 150. Unmeasured entries (-1) count as 0 and spacing is not included. Call it
// after changing ColWidths or RowHeights, as CellRect reads the totals and not the arrays.
void TMavaHTML_TABLE::UpdatePrefixSums() {
  FColStart.assign(ColWidths.size() + 1, 0);
  for (std::size_t i = 0; i < ColWidths.size(); ++i) FColStart[i + 1] = FColStart[i] + std::max(0, ColWidths[i]);
  FRowStart.assign(RowHeights.size() + 1, 0);
  for (std::size_t i = 0; i < RowHeights.size(); ++i) FRowStart[i + 1] = FRowStart[i] + std::max(0, RowHeights[i]);
}

// Turns a cell's grid range into page coordinates relative to the table's origin on the current
// page. With origin 0, zoom 1, border 1, spacing 2 and widths 40, 60, 50, a cell over the last two
// columns has left = 1 + 40 + 2 * 2 = 45 and right = 45 + 110 + 2 = 157.
TRect TMavaHTML_TABLE::CellRect(const TMavaHTML_TD& Cell) const {
  TMavaHTMLViewer* v = Viewer();
  const double zoom = v ? v->Zoom() : 1.0;
  const std::int64_t b = TableRound(Border * zoom);
  const std::int64_t s = TableRound(CellSpacing * zoom);
  const std::int32_t cols = static_cast<std::int32_t>(FColStart.size()) - 1;
  const std::int32_t rows = static_cast<std::int32_t>(FRowStart.size()) - 1;
  // Before the first UpdatePrefixSums the totals are empty and both counts are -1; the answer is
  // then an empty box at the origin.
  if (cols < 0 || rows < 0) return TRect{OriginX, OriginY, OriginX, OriginY};
  // The clamps keep the lookups inside the totals whatever range the cell holds, and keep the end
  // from lying before the start.
  const std::int32_t c0 = std::clamp(Cell.FirstCol, 0, cols);
  const std::int32_t c1 = std::clamp(Cell.EndCol, c0, cols);
  const std::int32_t r0 = std::clamp(Cell.FirstRow, 0, rows);
  const std::int32_t r1 = std::clamp(Cell.EndRow, r0, rows);
  const std::int32_t page = std::clamp(PageFirstRow, 0, rows);
  const std::int64_t left = OriginX + b + FColStart[c0] + (c0 + 1) * s;
  const std::int64_t right = left + (FColStart[c1] - FColStart[c0]) + std::max(0, c1 - c0 - 1) * s;
  std::int64_t top = OriginY + b;
  // Under a repeated head the rows start lower, by the head's row heights and one spacing for each
  // head row. The head's own cells must not get this shift, which is why the row's Draw sets
  // HeadRepeated only after drawing the head.
  if (HeadRepeated && page > 0 && Head) {
    const std::int32_t headRows = std::min(Head->RowCount(), rows);
    if (headRows > 0) top += FRowStart[headRows] + headRows * s;
  }
  // The spacing counts the rows on this page only, so continuation pages
  // start where their first row is drawn.
  top += FRowStart[r0] - FRowStart[page] + (r0 - page + 1) * s;
  const std::int64_t bottom = top + (FRowStart[r1] - FRowStart[r0]) + std::max(0, r1 - r0 - 1) * s;
  // Limits the 64-bit results to half the int32 range, so that callers can add paddings or take
  // differences without overflow.
  auto clip = [](std::int64_t x) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN / 2, INT32_MAX / 2)); };
  return TRect{clip(left), clip(top), clip(right), clip(bottom)};
}

std::int32_t TMavaHTML_TABLE::TotalColumnWidth() const {
  std::int64_t n = 0;
  for (std::int32_t w : ColWidths)
    if (w > 0) n += w;
  return static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX / 2));
}

// The width asked for by the WIDTH attribute, at most the space between the viewer's margins. 0
// means no wish, and FitColumns then goes by the content. "50%" between margins 600 apart gives
// 300.
std::int32_t TMavaHTML_TABLE::TableWidthFromAttribute() const {
  TMavaHTMLViewer* v = Viewer();
  if (!v || WidthText.empty()) return 0;
  const std::int32_t box = v->Right - v->Left;
  const std::int32_t n = TableInteger(WidthText, 0, 1'000'000, 0);
  std::int32_t w = WidthText.find('%') != std::string::npos ? TableRound(n * double(box) * 0.01) : TableRound(n * v->Zoom());
  return std::min(w, box);
}

// An eighth of the height between the page margins, 100 for 800. With less room than this left,
// Draw considers starting the table on a new page.
std::int32_t TMavaHTML_TABLE::MinTableSpace() const {
  TMavaHTMLViewer* v = Viewer();
  return v ? TableRound((v->Bottom - v->Top) / 8.0) : 0;
}

// Brings the sum of the column widths to a target width. With ShrinkOnly set, columns that are
// narrower than the target in total are left alone, so widths granted by a "*" cell can be cut to
// the page but not stretched again.
void TMavaHTML_TABLE::FitColumns(bool ShrinkOnly) {
  TMavaHTMLViewer* v = Viewer();
  if (!v || ColWidths.empty()) return;
  const std::int64_t columns = static_cast<std::int64_t>(ColWidths.size());
  std::int64_t total = TotalColumnWidth();
  // The table may fill at most 98 percent of the page box.
  const std::int64_t avail = std::int64_t(v->PageBox.Right - v->PageBox.Left) * 98 / 100;
  const std::int64_t w = TableWidthFromAttribute();
  std::int64_t target;
  // Without a WIDTH the columns get 10 percent more than they need if that fits. For avail 980, a
  // total of 500 gives 550, a total of 950 stays 950 because 1045 would not fit, and a total of
  // 1200 is cut to 980.
  if (w == 0) target = avail <= total * 1.1 ? std::min(avail, total) : total * 110 / 100;
  else target = std::min(avail, w);
  auto needed = [&] { return ShrinkOnly ? target < total : target != total; };
  if (!needed()) return;
  // Growing evens out narrow columns first.
  const std::int64_t even = target / columns;
  std::int64_t extra = 0;
  for (std::int32_t c : ColWidths)
    if (c < even) extra += even - c;
  // Narrow columns are raised to the even share only if all of them can be. For a target of 300
  // and widths 20, 100, 60 the share is 100, the extra is 120, and 180 + 120 just fits, so all
  // three become 100.
  if (extra > 0 && total + extra <= target) {
    for (std::int32_t& c : ColWidths)
      if (c < even) c = static_cast<std::int32_t>(even);
    total = TotalColumnWidth();
    if (!needed()) return;
  }
  const std::int64_t diff = target - total;
  // When growing, all columns take part; when shrinking, only those still above their minimum.
  // Their summed width is the base for the shares below.
  std::int64_t adjustable = 0;
  for (std::size_t i = 0; i < ColWidths.size(); ++i)
    if (diff > 0 || ColWidths[i] > ColMinWidths[i]) adjustable += std::max(0, ColWidths[i]);
  // Too wide although no column is above its minimum: all are scaled down together, below their
  // minimums if need be. A column of 300 with total 1200 and target 900 becomes 225.
  if (adjustable == 0 && diff < 0) {
    if (total <= 0) return;
    for (std::int32_t& c : ColWidths) {
      const std::int64_t reduction = c - std::int64_t(c) * target / total;
      c = static_cast<std::int32_t>(std::max<std::int64_t>(0, c - reduction));
    }
    return;
  }
  // All widths are 0 while the table should grow. There is nothing to share in proportion to, and
  // the division below would be by zero.
  if (adjustable == 0) return;
  for (std::size_t i = 0; i < ColWidths.size(); ++i) {
    if (!(diff > 0 || ColWidths[i] > ColMinWidths[i])) continue;
    // Each column takes its share by width: 200 out of an adjustable 400, with 100 to lose, gives
    // up 50.
    std::int64_t c = ColWidths[i] + std::int64_t(std::max(0, ColWidths[i])) * diff / adjustable;
    // The minimum holds against the share, so after shrinking the total can still lie above the
    // target.
    c = std::max<std::int64_t>(c, ColMinWidths[i]);
    ColWidths[i] = static_cast<std::int32_t>(std::min<std::int64_t>(c, INT32_MAX / 4));
  }
}

// Puts the cell into the first free rectangle of its spans, going down the rows and, within a row,
// right from its own ordinal. A first cell in a row whose column 0 is held by a cell from above
// therefore lands in column 1. A cell that fits nowhere keeps the empty range set here and is
// reported.
void TMavaHTML_TABLE::PlaceCell(TMavaHTML_TD& Cell, std::int32_t RowPos, std::int32_t CellOrdinal) {
  Cell.FirstCol = Cell.FirstRow = Cell.EndCol = Cell.EndRow = 0;
  TMavaHTMLViewer* v = Viewer();
  if (!FindTable(Cell)) {
    if (v) v->LayoutProblem("Cell has no parent!");
    return;
  }
  const std::int32_t rows = static_cast<std::int32_t>(Grid.size());
  const std::int32_t cols = rows ? static_cast<std::int32_t>(Grid[0].size()) : 0;
  // RowPos counts from 0, and both 0 and 1 begin the search at the top row; later ones begin one
  // row above their position. Section rows count from 0 in each section, so they rely on the
  // skipping of full rows to get below earlier sections.
  std::int32_t startRow = std::max(RowPos, 1) - 1;
  // Rows above the first row with room are all full: skip them at once.
  while (FFirstOpenRow < rows && RowFull[FFirstOpenRow]) ++FFirstOpenRow;
  startRow = std::max(startRow, FFirstOpenRow);
  // The whole row span must fit into the grid, so rows too close to the bottom are not tried.
  for (std::int32_t r = startRow; r + Cell.RowSpan <= rows; ++r) {
    if (RowFull[r]) continue;
    for (std::int32_t c = std::max(CellOrdinal - 1, 0); c + Cell.ColSpan <= cols; ++c) {
      bool free = true;
      for (std::int32_t rr = r; rr < r + Cell.RowSpan && free; ++rr)
        for (std::int32_t cc = c; cc < c + Cell.ColSpan; ++cc)
          if (Grid[rr][cc]) {
            free = false;
            break;
          }
      if (!free) continue;
      Cell.FirstCol = c;
      Cell.FirstRow = r;
      Cell.EndCol = c + Cell.ColSpan;
      Cell.EndRow = r + Cell.RowSpan;
      for (std::int32_t rr = r; rr < Cell.EndRow; ++rr) {
        for (std::int32_t cc = c; cc < Cell.EndCol; ++cc) Grid[rr][cc] = &Cell;
        // Counting the taken slots of each row tells when it is full without scanning it again.
        FTaken[rr] += Cell.ColSpan;
        RowFull[rr] = FTaken[rr] >= cols;
      }
      return;
    }
  }
  if (v) v->LayoutProblem("No space found for table cell!");
}

TMavaHTMLBookmark* TMavaHTML_TABLE::CreateBookmark() {
  TMavaHTMLBookmark* b = TMavaHTMLobject::CreateBookmark();
  // A table without a caption of its own is listed in the outline under its first piece of text.
  if (b && b->Caption.empty())
    if (TMavaHTML_TEXT* run = FirstTextRun()) b->Caption = reporttext::Trim(run->PlainText());
  return b;
}

bool TMavaHTML_TABLE::DisplayBarRange(std::int32_t Column, float& Minimum, float& Maximum) {
  // The range is worked out once per key, the column number or -1 for all, and kept even when no
  // number was found. Draw clears the map, because the cells' columns may change with each layout.
  auto [it, added] = FBarRanges.try_emplace(Column);
  TBarRange& range = it->second;
  if (added) {
    // Every cell with a bar property counts, whatever its value; a cell
    // whose text is no number is passed over.
    auto visitRow = [&](TMavaHTMLobject& Row) {
      for (auto& child : Row.Children) {
        auto* cell = dynamic_cast<TMavaHTML_TD*>(child.get());
        std::string mode;
        if (!cell || !cell->InlineStyle() || !cell->InlineStyle()->GetAttribute("DISPLAY-BAR", mode)) continue;
        if (Column >= 0 && cell->FirstCol != Column) continue;
        double value = 0;
        if (!ParseBarValue(cell->PlainText(), value)) continue;
        const float f = static_cast<float>(value);
        // The first number sets both ends, so the range does not begin at 0: "10%", "abc" and
        // "40%" give 10 to 40.
        if (!range.Found) range.Minimum = range.Maximum = f;
        range.Minimum = std::min(range.Minimum, f);
        range.Maximum = std::max(range.Maximum, f);
        range.Found = true;
      }
    };
    for (auto& child : Children) {
      if (dynamic_cast<TMavaHTML_TR*>(child.get())) visitRow(*child);
      else if (dynamic_cast<TMavaHTML_TableSection*>(child.get()))
        for (auto& row : child->Children)
          if (dynamic_cast<TMavaHTML_TR*>(row.get())) visitRow(*row);
    }
  }
  Minimum = range.Minimum;
  Maximum = range.Maximum;
  return range.Found;
}

// Lays out and paints the table in a fixed order: place the cells, measure them freely, spread the
// spanning cells, fit the columns, measure again at the final widths for the row heights, choose
// the starting page, then draw the children. Each step reads what the one before has stored in the
// table, so none can be moved.
void TMavaHTML_TABLE::Draw() {
  if (IsInTable()) return;
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  TTableFontScope fonts(*v);
  std::string align;
  if (GetAttribute("ALIGN", align)) {
    if (align == "LEFT") v->BlockAlign = 0;
    else if (align == "RIGHT") v->BlockAlign = 1;
    else if (align == "CENTER") v->BlockAlign = 2;
  }
  v->FixedCellWidths = false;
  // Has to be set before the first measurement, since cells with a percentage WIDTH are sized from
  // it.
  AvailableWidth = v->Right - v->Left;
  const std::int32_t cols = ColumnCount();
  const std::int32_t rows = RowCount();
  PageFirstRow = 0;
  HeadRepeated = false;
  if (cols == 0 || rows == 0) return;
  // The product is formed in 64 bits, as two large counts would overflow 32. The test comes before
  // the arrays are allocated.
  if (std::int64_t(cols) * rows > MaxGridCells) {
    v->LayoutProblem("The table is too large to be shown.");
    return;
  }
  // Releases the grid on every way out from here. An empty grid is also the sign for cells and
  // rows that no layout is running.
  struct TGridRelease {
    TMavaHTML_TABLE& T;
    ~TGridRelease() {
      // The grid goes; the widths and heights stay for CellRect and the
      // viewer window's questions after the layout.
      T.Grid.clear();
      T.Grid.shrink_to_fit();
      T.RowFull.clear();
      T.FTaken.clear();
    }
  } release{*this};
  Grid.assign(rows, std::vector<TMavaHTML_TD*>(cols, nullptr));
  FBarRanges.clear();
  RowFull.assign(rows, 0);
  FTaken.assign(rows, 0);
  FFirstOpenRow = 0;
  // -1 stands for not measured yet. Any measured size replaces it through max, and what remains is
  // raised to 0 before use.
  ColWidths.assign(cols, -1);
  ColMinWidths.assign(cols, -1);
  RowHeights.assign(rows, -1);
  auto placeRow = [&](TMavaHTML_TR& row, std::int32_t pos) {
    std::int32_t ordinal = 0;
    for (auto& c : row.Children)
      if (auto* d = dynamic_cast<TMavaHTML_TD*>(c.get())) PlaceCell(*d, pos, ++ordinal);
  };
  std::int32_t childPos = 0;
  for (auto& c : Children) {
    // Rows directly in the table are placed by their index among all its children, section rows by
    // their index among the rows of their section.
    if (auto* r = dynamic_cast<TMavaHTML_TR*>(c.get())) placeRow(*r, childPos);
    else if (auto* s = dynamic_cast<TMavaHTML_TableSection*>(c.get())) {
      std::int32_t pos = 0;
      for (auto& sc : s->Children)
        if (auto* r = dynamic_cast<TMavaHTML_TR*>(sc.get())) placeRow(*r, pos++);
    }
    ++childPos;
  }
  if (v->X > v->Left) v->NewLine();
  OriginX = v->X;
  OriginY = v->Y;
  const std::int32_t savedLeft = v->Left, savedRight = v->Right;
  std::int32_t mn = 0, mx = 0, h = 0;
  // First pass: the results for the whole table are not used. What matters is that each cell
  // measured on the way raises the table's column and row arrays.
  MeasureBox(mn, mx, h);
  // Cells spanning several columns or rows, measured once each.
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < cols; ++c) {
      TMavaHTML_TD* d = Grid[r][c];
      // A spanning cell fills several grid slots; only its top left one is acted on.
      if (!d || d->FirstRow != r || d->FirstCol != c || (d->ColSpan == 1 && d->RowSpan == 1)) continue;
      std::int32_t cmin = 0, cmax = 0, ch = 0;
      d->MeasureBox(cmin, cmax, ch);
      if (d->RowSpan > 1) {
        std::int64_t sum = 0;
        for (std::int32_t k = d->FirstRow; k < d->EndRow; ++k) sum += std::max(0, RowHeights[k]);
        if (sum < ch) {
          // Rows at or below the average take the missing height, higher ones stay. A cell of
          // height 90 over two rows of 30 gives avg 46 and n 2, and each row grows by 30 / 2 + 1 =
          // 16 to 46. The extra 1 makes up for the rounded division, so the sum is not short.
          const std::int32_t avg = ch / d->RowSpan + 1;
          std::int32_t n = 0;
          for (std::int32_t k = d->FirstRow; k < d->EndRow; ++k) n += RowHeights[k] <= avg;
          if (n > 0)
            for (std::int32_t k = d->FirstRow; k < d->EndRow; ++k)
              if (RowHeights[k] <= avg) RowHeights[k] = std::max(0, RowHeights[k]) + static_cast<std::int32_t>((ch - sum) / n + 1);
        }
      }
      if (d->ColSpan > 1) {
        // Shares a missing width among the spanned columns that are not above the average. A need
        // of 300 over widths 200 and 40 has an average of 150, so only the second column grows, by
        // 60 to 100. It runs once for the minimum and once for the preferred widths.
        auto spread = [&](std::vector<std::int32_t>& W, std::int32_t Need) {
          std::int64_t sum = 0;
          for (std::int32_t k = d->FirstCol; k < d->EndCol; ++k) sum += std::max(0, W[k]);
          if (sum >= Need) return;
          const std::int32_t avg = Need / d->ColSpan;
          std::int32_t n = 0;
          for (std::int32_t k = d->FirstCol; k < d->EndCol; ++k) n += W[k] <= avg;
          if (n == 0) return;
          for (std::int32_t k = d->FirstCol; k < d->EndCol; ++k)
            if (W[k] <= avg) W[k] = std::max(0, W[k]) + static_cast<std::int32_t>((Need - sum) / n);
        };
        spread(ColMinWidths, cmin);
        spread(ColWidths, cmax);
      }
    }
  }
  for (std::int32_t& w : ColMinWidths) w = std::max(0, w);
  for (std::int32_t& w : ColWidths) w = std::max(0, w);
  // With more than two columns, none may prefer over three quarters of the available width, so one
  // long text cannot crowd out the others: at 800 the limit is 600.
  if (cols > 2) {
    const std::int32_t most = static_cast<std::int32_t>(std::int64_t(savedRight - savedLeft) * 3 / 4);
    for (std::int32_t& w : ColWidths) w = std::min(w, most);
  }
  FitColumns(false);
  TableWidth = TotalColumnWidth();
  for (std::int32_t r = 0; r < rows; ++r) {
    bool done = false;
    for (std::int32_t c = 0; c < cols && !done; ++c) {
      TMavaHTML_TD* d = Grid[r][c];
      if (d && d->FirstRow == r && d->FirstCol == c && d->WidthText() == "*") {
        // The first "*" cell found, row by row, takes all the leftover width, divided over its
        // columns: 800 available and 500 used give 300 more. The amount is negative when the
        // columns are already too wide, hence the max with 0.
        const std::int32_t grow = (AvailableWidth - TableWidth) / d->ColSpan;
        for (std::int32_t k = d->FirstCol; k < d->EndCol; ++k) ColWidths[k] = std::max(0, ColWidths[k] + grow);
        done = true;
      }
    }
    if (done) break;
  }
  FitColumns(true);
  TableWidth = TotalColumnWidth();
  // The second pass asks CellRect for each cell's width, so the totals must match the fitted
  // columns first. They are built again below, when the row heights are final.
  UpdatePrefixSums();
  v->FixedCellWidths = true;
  MeasureBox(mn, mx, h);
  v->FixedCellWidths = false;
  for (std::int32_t& r : RowHeights) r = std::max(0, r);
  UpdatePrefixSums();
  const double zoom = v->Zoom();
  // Height of the table on one page, for the page choice below and as a fallback for the end
  // position. It is summed in 64 bits and capped, since many high rows could overflow.
  TableHeight = static_cast<std::int32_t>(std::min<std::int64_t>(
      TableRound((Border + CellSpacing) * zoom) + FRowStart[rows] +
          std::int64_t(rows - 1) * TableRound(CellSpacing * zoom + CellPadding * zoom * 2) + TableRound(Border * zoom),
      INT32_MAX / 2));
  // A centred table wider than the space between the margins would start far to the left; the clip
  // box limits that.
  if (v->BlockAlign == 2) OriginX = std::max(v->ClipBox.Left, (v->Left + v->Right - TableWidth) / 2);
  if (OriginY + TableHeight > v->Bottom && !v->NoPageBreaks) {
    const std::int32_t space = v->Bottom - OriginY;
    const std::int32_t content = v->Bottom - v->Top;
    // The table moves to a new page when little room is left and less than half of it would fit.
    // For 800 between the margins, 90 left and a height of 300, 90 is below 100 and 0.3 below 0.5,
    // so it moves. At a height of 150 the ratio is 0.6 and it starts here, and the rows break as
    // needed.
    if ((space < MinTableSpace() || (space < 0.33 * content && TableHeight > 0.4 * content)) &&
        double(space) / std::max(1, TableHeight) < 0.5) {
      v->NewPage(true);
      OriginY = v->Y;
    }
  }
  // Drawing uses the same fixed widths as the second measurement. Page changes inside the table
  // are made by the rows' own Draw.
  v->FixedCellWidths = true;
  v->NoPageBreaks = true;
  FHeadRows.clear();
  TMavaHTMLobject::Draw();
  v->FixedCellWidths = false;
  v->NoPageBreaks = false;
  v->X = OriginX;
  v->Y = OriginY;
  v->Left = savedLeft;
  v->Right = savedRight;
  // After page breaks OriginY and PageFirstRow describe the last page, so the box of the last
  // placed cell gives the position where the text goes on. The height is used only when no cell
  // was placed.
  const TMavaHTML_TD* last = nullptr;
  for (std::int32_t r = rows - 1; r >= 0 && !last; --r)
    for (std::int32_t c = cols - 1; c >= 0 && !last; --c) last = Grid[r][c];
  v->Y = last ? CellRect(*last).Bottom : OriginY + TableHeight;
  v->X = v->Left;
}

// Draws one row, moving to a new page first if one of its cells would not fit. It changes the
// table's OriginY and PageFirstRow, from which CellRect places this row and the ones after it.
void TMavaHTML_TR::Draw() {
  TMavaHTMLViewer* v = Viewer();
  TMavaHTML_TABLE* t = OwnerTable;
  if (!v || !t || t->Grid.empty()) {
    TMavaHTMLobject::Draw();
    return;
  }
  bool move = false;
  const std::int32_t footerTop = v->ClipBox.Bottom - v->Footer.Height;
  for (auto& c : Children) {
    auto* d = dynamic_cast<TMavaHTML_TD*>(c.get());
    if (!d) continue;
    // The box covers the full row span, so a cell reaching over several rows moves as a whole, and
    // its row with it.
    const std::int32_t bottom = t->CellRect(*d).Bottom;
    if (bottom > v->Bottom || (v->Footer.Visible && bottom > footerTop)) {
      // A row that is the first on its page already (one taller than the
      // page) is drawn there and runs off its bottom.
      const bool firstOnPage = d->FirstRow == t->PageFirstRow && (t->PageFirstRow > 0 || t->OriginY <= v->Top);
      if (!firstOnPage) {
        // From here on CellRect measures rows from this one, which puts it at the top of the new
        // page.
        t->PageFirstRow = d->FirstRow;
        move = true;
      }
      break;
    }
  }
  if (move) {
    v->NewPage(true);
    t->OriginY = v->Top;
    t->HeadRepeated = false;
    // The head is repeated only above rows that come after it. When the break falls inside the
    // head, its remaining rows simply go on.
    if (t->Head && t->PageFirstRow >= t->Head->RowCount() && t->Head->RowCount() > 0) {
      const std::int32_t saved = t->PageFirstRow;
      // With PageFirstRow at 0 and HeadRepeated off, CellRect places the head's rows at the top of
      // the new page. Both are set afterwards, so that the following rows start below the head.
      t->PageFirstRow = 0;
      t->Head->Draw();
      t->PageFirstRow = saved;
      t->HeadRepeated = true;
    }
  }
  TMavaHTMLobject::Draw();
}
