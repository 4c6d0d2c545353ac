/*
 * Keeps the state of a string grid (cell texts, sizes, fixed and scrolled ranges, current cell,
 * sort state) and does its layout, input handling and painting. CellRect is the common geometry:
 * painting, button boxes and partial repaints are derived from it, and MouseToCell walks the same
 * columns and rows in reverse. Moves change the current cell, pass through ClampCurrent, which
 * also scrolls it into view, and then through AfterMove, which repaints and notifies. Cell texts
 * and looks come from defaults that the owner's handlers may override, and these are asked anew
 * for layout, clicks and painting. Changes to counts or sizes therefore need the arrays resized
 * first, then the clamp, then LayoutChanged and InvalidateAll.
 */
#include "ui/MavaStringGridCore.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QString>

#include <algorithm>
#include <cmath>

using namespace GridOption;
using namespace CellFont;

namespace {

// Rectangles with exclusive right and bottom, as the cell painting counts.
struct TGridBox {
  int L = 0, T = 0, R = 0, B = 0;
  // Built from left plus width, because QRect::right() is one less than the exclusive edge.
  static TGridBox Of(const QRect& Q) { return {Q.left(), Q.top(), Q.left() + Q.width(), Q.top() + Q.height()}; }
  // A box shrunk past nothing becomes an empty rectangle instead of one with negative size.
  QRect Q() const { return QRect(L, T, std::max(0, R - L), std::max(0, B - T)); }
};

void Fill(QPainter& P, const TGridBox& Box, const QColor& C) {
  if (Box.R > Box.L && Box.B > Box.T) P.fillRect(Box.Q(), C);
}

// A one-pixel line from X1 to X2 inclusive at Y.
void HLine(QPainter& P, int X1, int X2, int Y, const QColor& C) {
  if (X2 >= X1) P.fillRect(QRect(X1, Y, X2 - X1 + 1, 1), C);
}
void VLine(QPainter& P, int X, int Y1, int Y2, const QColor& C) {
  if (Y2 >= Y1) P.fillRect(QRect(X, Y1, 1, Y2 - Y1 + 1), C);
}

QString Q(const std::string& S) { return QString::fromStdString(S); }

// The types that react to a click or to Enter. Grayed check boxes and disabled buttons are left
// out, and drop-downs are handled apart because they open a list.
bool Clickable(TMavaCellType T) {
  return T == CtButtonEnabled || T == CtCheckBox || T == CtCheckboxUndetermined || T == CtFullButtonEnabled ||
         T == CtImage;
}

Qt::Alignment HorizontalOf(TAlignment A) {
  return A == taRightJustify ? Qt::AlignRight : A == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
}

// Sets all four attributes, so a bold or italic base font loses that trait unless Style asks for
// it.
QFont StyledFont(QFont F, std::uint8_t Style) {
  F.setBold(Style & fsBold);
  F.setItalic(Style & fsItalic);
  F.setUnderline(Style & fsUnderline);
  F.setStrikeOut(Style & fsStrikeOut);
  return F;
}

void DrawTriangle(QPainter& P, const QRect& Box, bool Up, const QColor& C) {
  // For a box of 16 x 16, W is 8 made odd, so 9, and H is 5; the rows are then 9, 7, 5, 3 and 1
  // pixels wide.
  const int W = std::max(3, std::min(Box.width(), Box.height()) / 2) | 1;  // odd, so the tip is one pixel
  const int H = W / 2 + 1;
  const int X = Box.left() + (Box.width() - W) / 2;
  const int Y = Box.top() + (Box.height() - H) / 2;
  for (int i = 0; i < H; ++i) {
    const int Row = Up ? Y + H - 1 - i : Y + i;
    P.fillRect(QRect(X + i, Row, W - 2 * i, 1), C);
  }
}

}  // namespace

TMavaStringGridCore::TMavaStringGridCore() {
  FColWidths.assign(static_cast<std::size_t>(FColCount), FDefaultColWidth);
  FRowHeights.assign(static_cast<std::size_t>(FRowCount), FDefaultRowHeight);
  FWidthFactors.assign(static_cast<std::size_t>(FColCount), 1.0f / static_cast<float>(FColCount));
  FAutoWidths.assign(static_cast<std::size_t>(FColCount), 0);
  // Texts are stored row first: FCells[row][column]. Every array here must keep the length of its
  // count, since most code indexes it without a check.
  FCells.assign(static_cast<std::size_t>(FRowCount), std::vector<std::string>(static_cast<std::size_t>(FColCount)));
}

// --- Properties -------------------------------------------------------------

void TMavaStringGridCore::SetFont(const QFont& F) {
  FFont = F;
  // All row heights start again from the new font, so heights set one by one with SetRowHeight are
  // lost.
  UpdateRowHeights();
  LayoutChanged();
  InvalidateAll();
}

// The measured widths become the width factors, so the columns share the client in proportion to
// their need. Without FitCols the factors are stored but the columns keep their widths.
void TMavaStringGridCore::SetAutoColWidth(bool B) {
  FAutoColWidth = B;
  if (!B || !OnGetCellText) return;
  for (int c = 0; c < FColCount; ++c) FAutoWidths[static_cast<std::size_t>(c)] = AutoWidthOf(c);
  for (int c = 0; c < FColCount; ++c)
    FWidthFactors[static_cast<std::size_t>(c)] = static_cast<float>(FAutoWidths[static_cast<std::size_t>(c)]);
  ApplyColumnWidths();
}

void TMavaStringGridCore::SetColCount(int N) {
  N = std::max(N, 0);
  if (N == FColCount) return;
  FColCount = N;
  FColWidths.resize(static_cast<std::size_t>(N), FDefaultColWidth);
  FAutoWidths.resize(static_cast<std::size_t>(N), 0);
  // New columns get the factor 1/ColCount; the others keep theirs.
  FWidthFactors.resize(static_cast<std::size_t>(N), N > 0 ? 1.0f / static_cast<float>(N) : 0.0f);
  // Texts in removed columns are gone; columns added later start empty.
  for (auto& Row : FCells) Row.resize(static_cast<std::size_t>(N));
  // Fixed columns are limited before ClampCurrent, which takes its lower bounds from them.
  FFixedCols = std::min(FFixedCols, N);
  ClampCurrent();
  ApplyColumnWidths();
  LayoutChanged();
  InvalidateAll();
}

void TMavaStringGridCore::SetRowCount(int N) {
  N = std::max(N, 0);
  if (N != FRowCount) {
    FRowCount = N;
    FRowHeights.resize(static_cast<std::size_t>(N), FDefaultRowHeight);
    FCells.resize(static_cast<std::size_t>(N), std::vector<std::string>(static_cast<std::size_t>(FColCount)));
    FFixedRows = std::min(FFixedRows, N);
  }
  // Runs even when the count is unchanged, so setting the same count again can still turn row 0
  // into a fixed row.
  EnsureFixedRow();
  ClampCurrent();
  LayoutChanged();
  InvalidateAll();
}

void TMavaStringGridCore::SetFixedCols(int N) {
  FFixedCols = std::clamp(N, 0, FColCount);
  ClampCurrent();
  LayoutChanged();
  InvalidateAll();
}

void TMavaStringGridCore::SetFixedRows(int N) {
  FFixedRows = std::clamp(N, 0, FRowCount);
  ClampCurrent();
  LayoutChanged();
  InvalidateAll();
}

void TMavaStringGridCore::EnsureFixedRow() {
  if (FFixedRows == 0 && OverrideRow0 && FRowCount > 1) FFixedRows = 1;
}

// Brings the current cell and the scroll position back into the data area. The inner min keeps the
// lower bound from passing the upper one, which std::clamp requires: with one row that is also
// fixed, FRow becomes 0 and FTopRow 1. In an empty grid FCol and FRow are 0 without naming a cell,
// so users of them check the counts.
void TMavaStringGridCore::ClampCurrent() {
  FCol = std::clamp(FCol, std::min(FFixedCols, std::max(FColCount - 1, 0)), std::max(FColCount - 1, 0));
  FRow = std::clamp(FRow, std::min(FFixedRows, std::max(FRowCount - 1, 0)), std::max(FRowCount - 1, 0));
  FTopRow = std::clamp(FTopRow, FFixedRows, std::max(FRowCount - 1, FFixedRows));
  FLeftCol = std::clamp(FLeftCol, FFixedCols, std::max(FColCount - 1, FFixedCols));
  ScrollIntoView();
}

// Moves without AfterMove, so the active row, column and cell events are not raised from here.
void TMavaStringGridCore::MoveTo(int ACol, int ARow) {
  FCol = ACol;
  FRow = ARow;
  ClampCurrent();
  InvalidateAll();
}

// Scrolls without touching the current cell, which may thereby leave the visible part.
void TMavaStringGridCore::SetTopRow(int R) {
  const int Old = FTopRow;
  FTopRow = std::clamp(R, FFixedRows, std::max(FRowCount - 1, FFixedRows));
  if (Old != FTopRow) {
    LayoutChanged();
    InvalidateAll();
  }
}

void TMavaStringGridCore::SetLeftCol(int C) {
  const int Old = FLeftCol;
  FLeftCol = std::clamp(C, FFixedCols, std::max(FColCount - 1, FFixedCols));
  if (Old != FLeftCol) {
    LayoutChanged();
    InvalidateAll();
  }
}

void TMavaStringGridCore::ScrollIntoView() {
  if (FRow >= FFixedRows) {
    // The upward case comes first, because the visible count below is measured from the top row
    // just set.
    if (FRow < FTopRow) FTopRow = FRow;
    const int V = std::max(VisibleRowCount(), 1);
    // Makes the current row the last visible one: with 5 visible rows and FRow 8 the top becomes 8
    // - 5 + 1 = 4, showing rows 4 to 8. A current cell in the fixed part needs no scrolling and is
    // skipped.
    if (FRow >= FTopRow + V) FTopRow = std::max(FFixedRows, FRow - V + 1);
  }
  if (FCol >= FFixedCols) {
    if (FCol < FLeftCol) FLeftCol = FCol;
    const int V = std::max(VisibleColCount(), 1);
    if (FCol >= FLeftCol + V) FLeftCol = std::max(FFixedCols, FCol - V + 1);
  }
}

void TMavaStringGridCore::SetDefaultRowHeight(int H) {
  FDefaultRowHeight = std::max(H, 1);
  // Overwrites individual heights too, including those grown for wrapped text.
  for (int& h : FRowHeights) h = FDefaultRowHeight;
  LayoutChanged();
  InvalidateAll();
}

// With FitCols the width lasts only until ApplyColumnWidths next shares out the client.
void TMavaStringGridCore::SetColWidth(int C, int W) {
  if (C < 0 || C >= FColCount) return;
  FColWidths[static_cast<std::size_t>(C)] = std::max(W, 0);
  LayoutChanged();
  InvalidateAll();
}

void TMavaStringGridCore::SetRowHeight(int R, int H) {
  if (R < 0 || R >= FRowCount) return;
  FRowHeights[static_cast<std::size_t>(R)] = std::max(H, 0);
  LayoutChanged();
  InvalidateAll();
}

// Returns the grid's own stored text; CellText is the one that lets the owner replace it.
std::string TMavaStringGridCore::Cell(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) return {};
  return FCells[static_cast<std::size_t>(ARow)][static_cast<std::size_t>(ACol)];
}

void TMavaStringGridCore::SetCell(int ACol, int ARow, const std::string& Text) {
  if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) return;
  FCells[static_cast<std::size_t>(ARow)][static_cast<std::size_t>(ACol)] = Text;
  InvalidateAll();
}

void TMavaStringGridCore::SetClientSize(int Width, int Height) {
  FClientWidth = std::max(Width, 0);
  FClientHeight = std::max(Height, 0);
  // Widths come first because wrapped text takes its height from them, and scrolling comes last
  // because it counts the rows and columns that fit.
  ApplyColumnWidths();
  for (int r = 0; r < FRowCount; ++r) AdjustRow(r);
  ScrollIntoView();
}

// --- Layout -----------------------------------------------------------------

QRect TMavaStringGridCore::CellRect(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) return {};
  // Columns between the fixed part and the left column are scrolled out and have a null rectangle;
  // callers use that to skip them.
  if (ACol >= FFixedCols && ACol < FLeftCol) return {};
  if (ARow >= FFixedRows && ARow < FTopRow) return {};
  int X = 0;
  for (int c = 0; c < std::min(ACol, FFixedCols); ++c) X += FColWidths[static_cast<std::size_t>(c)];
  // Adds the scrolled columns after the fixed ones: with one fixed column and FLeftCol 3, column 4
  // starts at the widths of columns 0 and 3. For a fixed column this loop does not run. The result
  // is not cut to the client area.
  for (int c = FLeftCol; c < ACol; ++c) X += FColWidths[static_cast<std::size_t>(c)];
  int Y = 0;
  for (int r = 0; r < std::min(ARow, FFixedRows); ++r) Y += FRowHeights[static_cast<std::size_t>(r)];
  for (int r = FTopRow; r < ARow; ++r) Y += FRowHeights[static_cast<std::size_t>(r)];
  return QRect(X, Y, FColWidths[static_cast<std::size_t>(ACol)], FRowHeights[static_cast<std::size_t>(ARow)]);
}

// Column and row are found separately, so a point right of the last column can still give a row
// with ACol -1. Callers must test both.
void TMavaStringGridCore::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
  ACol = ARow = -1;
  int x = 0;
  for (int c = 0; c < FColCount && ACol < 0; ++c) {
    if (c >= FFixedCols && c < FLeftCol) continue;
    const int W = FColWidths[static_cast<std::size_t>(c)];
    if (X >= x && X < x + W) ACol = c;
    x += W;
  }
  int y = 0;
  for (int r = 0; r < FRowCount && ARow < 0; ++r) {
    if (r >= FFixedRows && r < FTopRow) continue;
    const int H = FRowHeights[static_cast<std::size_t>(r)];
    if (Y >= y && Y < y + H) ARow = r;
    y += H;
  }
}

// Counts scrolling rows that fit completely; fixed rows use up height but are not counted. With
// rows of 20, one of them fixed, and a height of 110, the fourth row ends at 100 and the fifth at
// 120, so the result is 4. It can be 0, which is why callers raise it to 1.
int TMavaStringGridCore::VisibleRowCount() const {
  int Y = 0;
  for (int r = 0; r < FFixedRows; ++r) Y += FRowHeights[static_cast<std::size_t>(r)];
  int N = 0;
  for (int r = FTopRow; r < FRowCount; ++r) {
    Y += FRowHeights[static_cast<std::size_t>(r)];
    if (Y > FClientHeight) break;
    ++N;
  }
  return N;
}

int TMavaStringGridCore::VisibleColCount() const {
  int X = 0;
  for (int c = 0; c < FFixedCols; ++c) X += FColWidths[static_cast<std::size_t>(c)];
  int N = 0;
  for (int c = FLeftCol; c < FColCount; ++c) {
    X += FColWidths[static_cast<std::size_t>(c)];
    if (X > FClientWidth) break;
    ++N;
  }
  return N;
}

int TMavaStringGridCore::TotalWidth() const {
  int W = 0;
  for (int w : FColWidths) W += w;
  return W;
}

int TMavaStringGridCore::TotalHeight() const {
  int H = 0;
  for (int h : FRowHeights) H += h;
  return H;
}

// Only the proportion of the factors counts, since ApplyColumnWidths divides by their sum; they
// need not add up to 1.
void TMavaStringGridCore::SetColumnWidthFactor(int Index, float Factor) {
  if (Index < 0 || Index >= FColCount) return;
  FWidthFactors[static_cast<std::size_t>(Index)] = Factor;
  ApplyColumnWidths();
}

float TMavaStringGridCore::ColumnWidthFactor(int Index) const {
  return Index >= 0 && Index < FColCount ? FWidthFactors[static_cast<std::size_t>(Index)] : 0.0f;
}

void TMavaStringGridCore::ApplyColumnWidths() {
  if (!FitCols || FColCount == 0) return;
  float Total = 0.0f;
  for (float f : FWidthFactors) Total += f;
  // Also stops on a NaN sum, and keeps the division below from dividing by zero.
  if (!(Total > 0.0f)) return;
  int A = FClientWidth - 5;
  // With vertical lines one pixel per column is set aside.
  if (Options & goVertLine) A -= FColCount;
  int Given = 0;
  for (int c = 0; c < FColCount - 1; ++c) {
    const int W = static_cast<int>(std::trunc(static_cast<float>(A) * FWidthFactors[static_cast<std::size_t>(c)] / Total));
    FColWidths[static_cast<std::size_t>(c)] = std::max(W, 0);
    Given += FColWidths[static_cast<std::size_t>(c)];
  }
  // The last column takes what truncation left over. With a client of 205, three equal factors and
  // vertical lines, A is 205 - 5 - 3 = 197, so the columns get 65, 65 and 67.
  FColWidths.back() = std::max(A - Given, 0);
  LayoutChanged();
  InvalidateAll();
}

void TMavaStringGridCore::UpdateRowHeights() {
  int H = QFontMetrics(FFont).height();
  if (Options & (goHorzLine | goFixedHorzLine)) H += TThemeTools::ScaleByDPI(1, PixelsPerInch);
  FDefaultRowHeight = H + 2;
  // All rows fall back to the default first; AdjustRow then raises those with wrapped text and
  // does nothing when the grid's WordWrap is off.
  for (int& h : FRowHeights) h = FDefaultRowHeight;
  for (int r = 0; r < FRowCount; ++r) AdjustRow(r);
  LayoutChanged();
}

void TMavaStringGridCore::AdjustRow(int ARow) {
  if (!WordWrap || ARow < 0 || ARow >= FRowCount) return;
  // Starting from the default lets a row shrink again when its text gets shorter, but not below
  // the default height.
  int H = FDefaultRowHeight;
  for (int c = 0; c < FColCount; ++c) {
    const TMavaCellSettings S = CellSettings(c, ARow);
    if (!S.WordWrap) continue;
    const std::string Text = CellText(c, ARow);
    if (Text.empty()) continue;
    // Measures in a box as wide as the column less 4 pixels and practically unlimited in height,
    // so the wrapped text alone determines the height. The width is held at 1 or more for very
    // narrow columns.
    const QRect Need = QFontMetrics(StyledFont(FFont, S.FontStyle))
                           .boundingRect(QRect(0, 0, std::max(ColWidth(c) - 4, 1), 100000),
                                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, Q(Text));
    H = std::max(H, Need.height() + 4);
  }
  FRowHeights[static_cast<std::size_t>(ARow)] = H;
}

int TMavaStringGridCore::TextWidth(const std::string& Text, std::uint8_t Style) const {
  return QFontMetrics(StyledFont(FFont, Style)).horizontalAdvance(Q(Text));
}

// Calls OnGetCellText without testing it, so callers make sure it is set. The widest row decides,
// and every row asks the owner, so the cost grows with the row count.
int TMavaStringGridCore::AutoWidthOf(int ACol) const {
  int Need = 0;
  for (int r = 0; r < FRowCount; ++r) {
    std::string T;
    OnGetCellText(ACol, r, T);
    TMavaCellSettings S;
    // The handler starts from plain settings here, not from DefaultSettings, so state such as
    // selection or read-only does not reach it.
    S.ButtonCaption.clear();
    if (OnGetCellSettings) OnGetCellSettings(ACol, r, S);
    int W = TextWidth(T, S.FontStyle);
    switch (S.CellType) {
      case CtButtonEnabled:
      case CtButtonDisabled:
      case CtImage: W += ColWidth(ACol); break;
      case CtCheckBox:
      case CtCheckBoxGrayed:
      case CtCheckboxUndetermined: W += ButtonRect(ACol, r, S.Alignment, 0).width(); break;
      case CtDropDown:
      case CtDropDownGrayed: W += DropDownButtonRect(ACol, r).width(); break;
      default: break;
    }
    Need = std::max(Need, W);
  }
  return Need;
}

// --- Rules ------------------------------------------------------------------

bool TMavaStringGridCore::CanEditCell(int ACol, int ARow) const {
  // Cells are editable unless the owner objects. Headers are not excluded here; places that must
  // spare them ask IsHeaderCell as well.
  bool Allow = true;
  if (OnAllowEditEvent) OnAllowEditEvent(ACol, ARow, Allow);
  return Allow;
}

bool TMavaStringGridCore::IsHeaderCell(int ACol, int ARow) const {
  // With OverrideRow0 the first row counts as a header even when no row is fixed.
  return ACol < FFixedCols || ARow < FFixedRows || (ARow == 0 && OverrideRow0);
}

bool TMavaStringGridCore::IsHeaderHighlighted(int ACol, int ARow) const {
  // The fixed cell of the current row and the fixed cell of the current column light up; the tests
  // for row and column above 0 leave out the corner.
  return (ARow > 0 && ACol < FFixedCols && HighlightRow && ARow == FRow) ||
         (ACol > 0 && ARow < FFixedRows && HighlightCol && ACol == FCol);
}

TMavaCellSettings TMavaStringGridCore::DefaultSettings(int ACol, int ARow, bool Selected) const {
  TMavaCellSettings S;
  // The size is stored in one byte, hence the limit of 255.
  S.FontSize = static_cast<std::uint8_t>(std::clamp(TThemeTools::FontHeightToPoints(FFont), 0, 255));
  S.ReadOnly = !CanEditCell(ACol, ARow);
  S.Selected = Selected;
  // Selection outranks read-only, which outranks the normal look. With HideSelection a selected
  // cell falls through to the other two, though S.Selected stays set.
  if (S.Selected && !HideSelection) {
    S.FontStyle |= fsBold;
    S.Color = clHighlight;
    S.FontColor = clHighlightText;
  } else if (S.ReadOnly) {
    S.FontColor = clThemeDisabledText;
    S.Color = clThemeDisabledBackground;
  } else {
    S.FontColor = clWindowText;
    S.Color = clWindow;
  }
  // Headers keep the background chosen above; only the style and the text colour change.
  if (IsHeaderCell(ACol, ARow)) {
    S.FontStyle |= fsBold;
    S.FontColor = clThemeText;
  }
  return S;
}

TMavaCellSettings TMavaStringGridCore::CellSettings(int ACol, int ARow) const {
  TMavaCellSettings S = DefaultSettings(ACol, ARow, DrawStateOf(ACol, ARow).Selected);
  // The handler gets the finished defaults and changes what it wants. Layout, clicks, keys and
  // painting have such queries, so it must be ready for any cell at any time.
  if (OnGetCellSettings) OnGetCellSettings(ACol, ARow, S);
  return S;
}

std::string TMavaStringGridCore::CellText(int ACol, int ARow) const {
  std::string T = Cell(ACol, ARow);
  // The stored text is handed in as the starting value, so a handler that leaves T alone shows
  // what the grid holds.
  if (FRowCount > 0 && OnGetCellText) OnGetCellText(ACol, ARow, T);
  return T;
}

TGraphicsColor TMavaStringGridCore::ShadeColor(TGraphicsColor Color) {
  const TRGBColor C = TColorTools::ColorToRGB(Color);
  // The weights add up to 255, so L stays within 0..255.
  const int L = (54 * C.Red + 182 * C.Green + 19 * C.Blue) / 255;
  auto Move = [L](std::uint8_t V) -> std::uint8_t {
    // Bright colours get darker and dark ones lighter by 24 per channel: white becomes 231 in each
    // channel and black 24. The tests on V stop a channel at 0 or 255 instead of letting the byte
    // wrap.
    if (L > 126) return V < 25 ? 0 : static_cast<std::uint8_t>(V - 24);
    return V > 230 ? 255 : static_cast<std::uint8_t>(V + 24);
  };
  return TColorTools::RGBToColor({Move(C.Blue), Move(C.Green), Move(C.Red)});
}

QRect TMavaStringGridCore::ButtonRect(int ACol, int ARow, TAlignment Alignment, int ExtraWidth) const {
  const QRect Cell = CellRect(ACol, ARow);
  TGridBox C = TGridBox::Of(Cell);
  // A row lower than the default is treated as having the default height, so the box does not
  // collapse.
  C.B = std::max(C.B, C.T + FDefaultRowHeight);
  const int CellH = C.B - C.T, CellW = C.R - C.L;
  // G is the box's height, at most the default row height less one pixel above and below. Only the
  // width follows ExtraWidth, which carries the caption.
  const int G = std::min(TThemeTools::ScaleByDPI(14, PixelsPerInch), FDefaultRowHeight - 2);
  const int W = std::max(G, ExtraWidth);
  const int M = 4;
  int Left = 0;
  if (Alignment == taLeftJustify)
    Left = C.L + (CellH - W) / 2;
  else if (Alignment == taRightJustify)
    Left = std::max(C.L, C.R - W - 2 * M) + M;
  else
    Left = std::max(C.L, C.L + CellW / 2 - W / 2 - M) + M;
  // For a cell from 0 to 100 and a width of 14, right alignment gives 82..96, 4 pixels off the
  // edge, and centring gives 43..57.
  const int Top = C.T + (CellH - G) / 2;
  TGridBox Box{Left, Top, Left + W, Top + G};
  // Cuts the box to the cell, so a wide caption cannot reach into the neighbours.
  Box.L = std::max(Box.L, C.L);
  Box.T = std::max(Box.T, C.T);
  Box.R = std::min(Box.R, C.R);
  Box.B = std::min(Box.B, C.B);
  return Box.Q();
}

QRect TMavaStringGridCore::DropDownButtonRect(int ACol, int ARow) const {
  TGridBox C = TGridBox::Of(CellRect(ACol, ARow));
  C.B = std::max(C.B, C.T + FDefaultRowHeight);
  if (Options & goHorzLine) --C.B;
  // The button is the scaled 17 pixels plus 1 wide, or the whole cell when that is narrower.
  C.L = std::max(C.L, C.R - TThemeTools::ScaleByDPI(17, PixelsPerInch) - 1);
  return C.Q();
}

TGraphicsColor TMavaStringGridCore::ThemeColor(TGraphicsColor ColorId) const {
  TGraphicsColor V = ColorId;
  // The control's own colours replace the system ones only under the Windows theme, and not when
  // the global mode forces theming on all components. ParentColor and ParentFont keep the window
  // colours in place, but clThemeText takes the font colour regardless.
  if (ThemeMode == TComponentThemeMode::ctWindowsTheme &&
      TThemeTools::GlobalMode() != TComponentThemeMode::ctForceAllComponents) {
    if (ColorId == clWindow && !ParentColor && Color != clWindow)
      V = Color;
    else if ((ColorId == clWindowText && !ParentFont) || ColorId == clThemeText)
      V = FontColorValue;
  }
  return TThemeTools::ThemeColor(V, ThemeMode);
}

// --- Rows -------------------------------------------------------------------

void TMavaStringGridCore::InsertRow() {
  bool Allow = true;
  if (OnAllowInsertEvent) OnAllowInsertEvent(FCol, FRow, Allow);
  if (!Allow) return;
  if (FRowCount == 1) {
    // A lone row becomes the header, and SetRowCount then moves the current cell to the new row 1.
    FFixedRows = 1;
    SetRowCount(2);
  } else if (FRow < FFixedRows || (OverrideRow0 && FRow == 0)) {
    // Row 0 serves as a header without being fixed, so it is fixed now and the new row goes below
    // it.
    if (OverrideRow0 && FFixedRows == 0) FFixedRows = 1;
    SetRowCount(FRowCount + 1);
    FRow = FFixedRows;
  } else {
    SetRowCount(FRowCount + 1);
  }
  // Runs from the bottom up, so each row is copied before it is overwritten. Row FRow keeps its
  // texts and so starts out equal to the row below it.
  for (int r = FRowCount - 1; r > FRow; --r)
    FCells[static_cast<std::size_t>(r)] = FCells[static_cast<std::size_t>(r - 1)];
  ClampCurrent();
  // Raised after the shift, so FRow is the index of the new row.
  if (OnInsertRow) OnInsertRow(FRow);
  for (int r = 0; r < FRowCount; ++r) AdjustRow(r);
  LayoutChanged();
  InvalidateAll();
}

void TMavaStringGridCore::DeleteRow(int ARow) {
  if (ARow < 0 || ARow >= FRowCount) return;
  bool Allow = true;
  if (OnAllowDeleteEvent) OnAllowDeleteEvent(FCol, ARow, Allow);
  if (!Allow) return;
  // Raised before anything is removed, so ARow still names the row in the owner's data;
  // OnAfterDeleteEvent follows when counts and current cell are settled.
  if (OnDeleteRow) OnDeleteRow(ARow);
  FCells.erase(FCells.begin() + ARow);
  FRowHeights.erase(FRowHeights.begin() + ARow);
  // When only fixed rows would remain, none stays fixed: deleting one of two rows with one fixed
  // leaves a single data row. InsertRow fixes it again when a second row arrives.
  if (FFixedRows >= FRowCount - 1) FFixedRows = 0;
  --FRowCount;
  FFixedRows = std::min(FFixedRows, FRowCount);
  ClampCurrent();
  if (OnAfterDeleteEvent) OnAfterDeleteEvent();
  for (int r = 0; r < FRowCount; ++r) AdjustRow(r);
  LayoutChanged();
  InvalidateAll();
}

// --- Input ------------------------------------------------------------------

void TMavaStringGridCore::AfterMove(int OldCol, int OldRow) {
  const bool RowMoved = OldRow != FRow, ColMoved = OldCol != FCol;
  // Compares positions after clamping, so a key pressed at the edge of the grid raises no events.
  if (!RowMoved && !ColMoved) return;
  if (EditorOpen()) HideEditor(true);
  if (DoubleBuffered()) {
    InvalidateAll();
  } else {
    // Without double buffering only what can look different is repainted. Identical values are
    // compared with the current row's text, so a row change affects the whole current column.
    if (RowMoved && (HighlightRow || HighlightIdenticalValues)) {
      RepaintRow(OldRow);
      RepaintRow(FRow);
      if (HighlightIdenticalValues) RepaintColumn(FCol);
    }
    if (ColMoved && (HighlightCol || HighlightIdenticalValues)) {
      RepaintColumn(OldCol);
      RepaintColumn(FCol);
    }
  }
  // When row and column both changed, only the row event is raised; the cell event follows in
  // either case.
  if (RowMoved) {
    if (OnActiveRowChange) OnActiveRowChange();
  } else if (OnActiveColChange) {
    OnActiveColChange();
  }
  if (OnActiveCellChange) OnActiveCellChange();
}

// Returns true when the key is used up and false when the caller should pass it on. The first
// switch serves actions and the editor, the second works out a target cell.
bool TMavaStringGridCore::KeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  const int OldCol = FCol, OldRow = FRow;
  const bool Ctrl = Modifiers & Qt::ControlModifier;
  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter on a list or a button works it; otherwise the key goes on
      // (to the dialog's default button).
      if (!EditorOpen() && OnGetCellSettings) {
        const TMavaCellSettings S = CellSettings(FCol, FRow);
        if (S.CellType == CtDropDown) {
          OpenDropDown(FCol, FRow);
          return true;
        }
        if (Clickable(S.CellType)) {
          if (OnButtonPressed) OnButtonPressed(FCol, FRow);
          // Repainted after the handler, which may have changed what the cell shows.
          RepaintRect(CellRect(FCol, FRow));
          return true;
        }
      }
      return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
      // While the editor is open these keys move its caret, so the grid leaves them alone.
      if (EditorOpen()) return false;
      break;
    case Qt::Key_Up:
    case Qt::Key_Down:
      // EditingDone writes to FCol and FRow, so the editor is closed while they still name the
      // edited cell.
      if (EditorOpen()) HideEditor(true);
      break;
    case Qt::Key_Insert:
      if (!EditorOpen() && AllowInsert) {
        InsertRow();
        return true;
      }
      break;
    case Qt::Key_Delete:
      // AllowInsert governs deleting as well. When it is off, or the editor is open, the key is
      // passed on.
      if (!EditorOpen() && AllowInsert) {
        DeleteRow(FRow);
        return true;
      }
      break;
    case Qt::Key_C:
      if (!EditorOpen() && Ctrl && OnCtrlC) OnCtrlC(FCol, FRow);
      // Ctrl+C counts as used even without a handler, while a plain "c" goes on as typing.
      return Ctrl;
    case Qt::Key_V:
      if (!EditorOpen() && Ctrl && OnCtrlV) OnCtrlV(FCol, FRow);
      return Ctrl;
    case Qt::Key_F2:
      // F2 is used up in every case, also on a cell that cannot be edited.
      if (!CanEditCell(FCol, FRow)) return true;
      if ((Options & goEditing) && !EditorOpen()) ShowEditor(nullptr);
      return true;
    default: break;
  }
  // The platform grid's own moves.
  const int Page = std::max(VisibleRowCount(), 1);
  // The move is worked out in copies, so leaving the function early does not disturb the current
  // cell.
  int C = FCol, R = FRow;
  bool Moves = true;
  switch (Key) {
    case Qt::Key_Up: --R; break;
    case Qt::Key_Down: ++R; break;
    case Qt::Key_Left: --C; break;
    case Qt::Key_Right: ++C; break;
    case Qt::Key_PageUp: R -= Page; break;
    case Qt::Key_PageDown: R += Page; break;
    case Qt::Key_Home:
      C = FFixedCols;
      if (Ctrl) R = FFixedRows;
      break;
    case Qt::Key_End:
      C = FColCount - 1;
      if (Ctrl) R = FRowCount - 1;
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (!(Options & goTabs)) return false;
      // Shift+Tab is accepted both as Key_Backtab and as Key_Tab with the shift modifier. Going
      // past the last column continues in the first data column of the next row, and backwards
      // likewise.
      if (Key == Qt::Key_Tab && !(Modifiers & Qt::ShiftModifier)) {
        if (++C >= FColCount) {
          C = FFixedCols;
          ++R;
        }
      } else if (--C < FFixedCols) {
        C = FColCount - 1;
        --R;
      }
      if (R < FFixedRows || R >= FRowCount) return false;  // leave the grid
      break;
    default: Moves = false; break;
  }
  if (!Moves) return false;
  FCol = C;
  FRow = R;
  // Targets may overshoot: PageUp from row 3 with a page of 10 gives -7, which becomes the first
  // data row.
  ClampCurrent();
  AfterMove(OldCol, OldRow);
  return true;
}

void TMavaStringGridCore::KeyPress(const std::string& Text) {
  if (CanEditCell(FCol, FRow)) {
    // Hands the typed text to the editor; F2 and the mouse pass nullptr because they have none.
    if ((Options & goEditing) && !EditorOpen()) ShowEditor(&Text);
    return;
  }
  if (EditorOpen()) HideEditor(true);
}

void TMavaStringGridCore::MouseDown(TGridButton Button, Qt::KeyboardModifiers Modifiers, int X, int Y) {
  (void)Modifiers;
  FPressOnCurrent = false;
  int C = -1, R = -1;
  MouseToCell(X, Y, C, R);
  // A press on a header of row 0 asks the owner to sort. This needs a fixed row and a closed
  // editor.
  if (!EditorOpen() && Button == TGridButton::Left && OnSortColumn && R == 0 && FFixedRows > 0 && C >= 0) {
    TMavaSortData Proposed{C, CsAscending};
    // Pressing the same column again runs through ascending, descending and none; another column
    // begins with ascending.
    if (C == FSortData.Column)
      Proposed.Sort = FSortData.Sort == CsNone ? CsAscending : FSortData.Sort == CsAscending ? CsDescending : CsNone;
    // Allow starts as false, so a handler that does not answer leaves the sort state alone and the
    // press goes on as an ordinary one.
    bool Allow = false, Refresh = true;
    OnSortColumn(C, Proposed, Allow, Refresh);
    if (Allow) {
      FSortData = Proposed;
      if (Refresh) InvalidateAll();
      return;
    }
  }
  // A press on another cell ends the edit and keeps what was typed.
  if (EditorOpen() && (C != FCol || R != FRow)) HideEditor(true);
  const int OldCol = FCol, OldRow = FRow;
  if (Button == TGridButton::Right && C >= 0 && R >= 0 && (C != FCol || R != FRow)) {
    // The right button moves to the cell as far as it is a data cell.
    if (C >= FFixedCols) FCol = C;
    if (R >= FFixedRows) FRow = R;
    ClampCurrent();
  } else if (Button == TGridButton::Left && C >= FFixedCols && R >= FFixedRows && C >= 0 && R >= 0) {
    FCol = C;
    FRow = R;
    ClampCurrent();
  }
  // True only when the press hit the cell that was current before it. MouseUp relies on this, so a
  // first click selects a cell and a second one opens the editor.
  FPressOnCurrent = OldCol == FCol && OldRow == FRow && C == FCol && R == FRow;
  if (EditorOpen() && C >= 0 && R >= 0 && !CanEditCell(C, R)) HideEditor(true);
  AfterMove(OldCol, OldRow);
}

void TMavaStringGridCore::MouseUp(TGridButton Button, Qt::KeyboardModifiers Modifiers, int X, int Y) {
  (void)Button;
  // No event processing here: a handler could close the window and destroy
  // the grid under us.
  if (FCol >= 0 && FRow >= 0 && FCol < FColCount && FRow < FRowCount && OnGetCellSettings) {
    // Works on the current cell, not on the one under the pointer; the box tests below decide
    // whether the pointer is on its button.
    const TMavaCellSettings S = CellSettings(FCol, FRow);
    const QRect Cell = CellRect(FCol, FRow);
    if (Clickable(S.CellType)) {
      // Must be the same caption width as in PaintCell, or the area that reacts would differ from
      // the face that is drawn.
      const int CW = S.ButtonCaption.empty() ? 0 : TextWidth(S.ButtonCaption, 0) + 4;
      const QRect B = S.CellType == CtFullButtonEnabled
                          ? Cell
                          : ButtonRect(FCol, FRow, S.CellType == CtImage ? taCenter : S.Alignment, CW);
      if (X >= B.left() && X <= B.left() + B.width() && Y >= B.top() && Y <= B.top() + B.height()) {
        if (OnButtonPressed) OnButtonPressed(FCol, FRow);
        RepaintRect(Cell);
      }
    } else if (S.CellType == CtDropDown) {
      const QRect B = DropDownButtonRect(FCol, FRow);
      if (X >= B.left() && X <= B.left() + B.width() && Y >= B.top() && Y <= B.top() + B.height())
        OpenDropDown(FCol, FRow);
    } else if (!EditorOpen() && FPressOnCurrent && CanEditCell(FCol, FRow) && (Options & goEditing) &&
               !IsHeaderCell(FCol, FRow)) {
      ShowEditor(nullptr);
    }
  }
  // Comes last and for every mouse button, with the cell under the pointer, which need not be the
  // current one.
  if (OnClickAdvanced) {
    int C = -1, R = -1;
    MouseToCell(X, Y, C, R);
    if (C >= 0 && R >= 0) OnClickAdvanced(C, R, Modifiers);
  }
}

void TMavaStringGridCore::MouseWheel(int Steps) {
  const int OldRow = FRow;
  // Positive steps scroll towards the first row; SetTopRow keeps the result in range.
  SetTopRow(FTopRow - Steps);
  if (OldRow != FRow) AfterMove(FCol, OldRow);
}

void TMavaStringGridCore::EditingDone(const std::string& Text) {
  if (!CanEditCell(FCol, FRow) || IsHeaderCell(FCol, FRow)) return;
  if (OnGetCellText) {
    std::string Shown;
    OnGetCellText(FCol, FRow, Shown);
    // Text equal to what the owner already shows is not reported, so opening and closing the
    // editor causes no change there.
    if (Text == Shown) return;
    if (OnSetEditText) OnSetEditText(FCol, FRow, Text);
    // Only after OnSetEditText, because the row height is measured from the text the owner now
    // returns.
    AdjustRow(FRow);
    if (FAutoColWidth) {
      // Just the edited column is measured again; the others use their remembered widths, which
      // spares asking the owner for the whole grid.
      FAutoWidths[static_cast<std::size_t>(FCol)] = AutoWidthOf(FCol);
      for (int c = 0; c < FColCount; ++c)
        FWidthFactors[static_cast<std::size_t>(c)] = static_cast<float>(FAutoWidths[static_cast<std::size_t>(c)]);
      ApplyColumnWidths();
    }
  } else {
    FCells[static_cast<std::size_t>(FRow)][static_cast<std::size_t>(FCol)] = Text;
    if (OnSetEditText) OnSetEditText(FCol, FRow, Text);
  }
  InvalidateAll();
}

void TMavaStringGridCore::SetEditText(int ACol, int ARow, const std::string& Value) {
  // Sets a text from outside the editor. Nothing happens while the editor is open, on header rows
  // or where the owner forbids editing.
  if (EditorOpen() || ARow < FFixedRows || (ARow == 0 && OverrideRow0) || !CanEditCell(ACol, ARow)) return;
  if (ACol < 0 || ACol >= FColCount || ARow >= FRowCount) return;
  // When the owner supplies the texts the grid's copy is emptied, so no stale text is handed to
  // OnGetCellText; storing Value is then up to OnSetEditText.
  if (OnGetCellText)
    FCells[static_cast<std::size_t>(ARow)][static_cast<std::size_t>(ACol)].clear();
  else
    FCells[static_cast<std::size_t>(ARow)][static_cast<std::size_t>(ACol)] = Value;
  if (OnSetEditText) OnSetEditText(ACol, ARow, Value);
  AdjustRow(ARow);
  if (HighlightIdenticalValues) RepaintColumn(ACol);
  InvalidateAll();
}

std::string TMavaStringGridCore::GetEditText(int ACol, int ARow) const {
  // With fewer than two rows the owner is not asked and the stored text is returned, unlike
  // CellText, which asks from one row on.
  if (FRowCount >= 2 && OnGetCellText) {
    std::string T;
    OnGetCellText(ACol, ARow, T);
    return T;
  }
  return Cell(ACol, ARow);
}

// --- Painting ---------------------------------------------------------------

TGridDrawState TMavaStringGridCore::DrawStateOf(int ACol, int ARow) const {
  TGridDrawState S;
  S.Fixed = ACol < FFixedCols || ARow < FFixedRows;
  // Fixed cells are not selected even in the current row; with goRowSelect all its other cells
  // are.
  if (ARow == FRow && !S.Fixed) {
    S.Selected = ACol == FCol || (Options & goRowSelect);
    S.RowHighlight = Options & goRowSelect;
  }
  return S;
}

void TMavaStringGridCore::RepaintRow(int ARow) {
  if (ARow < 0 || ARow >= FRowCount) return;
  QRect Row;
  // Scrolled-out cells give null rectangles, which united() ignores, so the result covers just the
  // laid-out cells.
  for (int c = 0; c < FColCount; ++c) Row = Row.united(CellRect(c, ARow));
  if (!Row.isEmpty()) RepaintRect(Row);
}

void TMavaStringGridCore::RepaintColumn(int ACol) {
  if (ACol < 0 || ACol >= FColCount) return;
  QRect Column;
  for (int r = 0; r < FRowCount; ++r) Column = Column.united(CellRect(ACol, r));
  if (!Column.isEmpty()) RepaintRect(Column);
}

void TMavaStringGridCore::PaintAll(QPainter& P, const QRect& Clip) const {
  P.fillRect(QRect(0, 0, FClientWidth, FClientHeight), QThemeColor(clWindow));
  for (int r = 0; r < FRowCount; ++r) {
    if (r >= FFixedRows && r < FTopRow) continue;
    const QRect First = CellRect(0, r);
    // Rows follow each other downwards, so the first one below the client ends the work. With
    // column 0 scrolled out its rectangle is null and tells no position, so this stop is skipped.
    if (!First.isNull() && First.top() >= FClientHeight) break;
    for (int c = 0; c < FColCount; ++c) {
      const QRect R = CellRect(c, r);
      // Passes over scrolled-out cells and columns or rows of size 0.
      if (R.isEmpty()) continue;
      if (R.left() >= FClientWidth) break;
      if (!R.intersects(Clip)) continue;
      PaintCell(P, c, r, R, DrawStateOf(c, r));
    }
  }
}

void TMavaStringGridCore::PaintButtonFace(QPainter& P, QRect B, const std::string& Caption, bool Enabled) const {
  // A raised push button of our own (the desktop's themed button is not
  // reachable from here).
  P.fillRect(B, QThemeColor(clBtnFace));
  const QColor Light = QThemeColor(cl3DLight), Dark = QColor(0x80, 0x80, 0x80);
  // The box has exclusive edges, so the last row and column of pixels are at B - 1 and R - 1. The
  // dark lines are drawn last and win the corners they share with the light ones.
  const TGridBox E = TGridBox::Of(B);
  HLine(P, E.L, E.R - 1, E.T, Light);
  VLine(P, E.L, E.T, E.B - 1, Light);
  HLine(P, E.L, E.R - 1, E.B - 1, Dark);
  VLine(P, E.R - 1, E.T, E.B - 1, Dark);
  if (!Caption.empty()) {
    P.setPen(QThemeColor(Enabled ? clWindowText : clThemeDisabledText));
    P.drawText(B.adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextSingleLine, Q(Caption));
  }
}

void TMavaStringGridCore::PaintCell(QPainter& P, int ACol, int ARow, QRect Rect, TGridDrawState State) const {
  // Paired with a restore on both ways out, so clip, font and pen do not leak into the next cell.
  P.save();
  P.setRenderHint(QPainter::Antialiasing, false);
  P.setClipRect(Rect);
  TGridBox R = TGridBox::Of(Rect);
  // 1-2. The grid line colour, showing where the cell gives up a pixel.
  Fill(P, R, QThemeColor(clThemeBorder));
  if (ACol >= FFixedCols && ARow >= FFixedRows) {
    // R shrinks by a pixel below and at the right, so later fills leave the line colour from the
    // first fill visible there.
    if (Options & goHorzLine) --R.B;
    if (Options & goVertLine) --R.R;
  }
  // 4. The current row's underline.
  if (HighlightRow && ARow == FRow) {
    HLine(P, R.L, R.R, R.B - 1, QThemeColor(clHighlight));
    // Takes the underline out of the box, or the background fill would cover it.
    --R.B;
  }
  // 8-13. Settings: defaults, state colours, the owner's answer.
  TMavaCellSettings S = DefaultSettings(ACol, ARow, State.Selected);
  if (OnGetCellSettings) OnGetCellSettings(ACol, ARow, S);
  // Repairs a half-changed pair of colours when the owner altered one of them, so that highlight
  // text is not left on the window colour, nor normal text on the highlight.
  if (S.Selected && S.CellType != CtHeader) {
    if (S.Color == clWindow && S.FontColor == clHighlightText) S.Color = clHighlight;
    if (S.Color == clHighlight && S.FontColor != clHighlightText) S.FontColor = clHighlightText;
  }
  QFont F = StyledFont(FFont, S.FontStyle);
  // The size is set only when it differs, so a font given in pixels is not turned into one given
  // in points without need.
  if (S.FontSize > 0 && S.FontSize != TThemeTools::FontHeightToPoints(FFont)) F.setPointSize(S.FontSize);
  TGraphicsColor TextColor = S.FontColor != clNone ? S.FontColor : clWindowText;
  if (S.ReadOnly && (S.CellType == CtButtonEnabled || S.CellType == CtButtonDisabled || S.CellType == CtDropDown ||
                     S.CellType == CtFullButtonEnabled || S.CellType == CtFullButtonDisabled))
    TextColor = clThemeDisabledText;
  const bool HeaderHighlighted = IsHeaderHighlighted(ACol, ARow);
  auto Image = [&](bool Enabled, const QRect& In) {
    // An image needs both the list and the handler; an index left at -1 or outside the list draws
    // nothing.
    if (!Images || !OnRequestImage) return;
    std::int32_t Index = -1;
    OnRequestImage(ACol, ARow, Index);
    if (Index < 0 || Index >= static_cast<std::int32_t>(Images->size())) return;
    const QImage& I = (*Images)[static_cast<std::size_t>(Index)];
    // Centres the image by its size: in a box starting at 10 and 20 wide, an image of 16 begins at
    // (10 + 10 + 20 - 16) / 2 = 12.
    const QPoint At((In.left() + In.left() + In.width() - I.width()) / 2,
                    (In.top() + In.top() + In.height() - I.height()) / 2);
    if (Enabled) {
      P.drawImage(At, I);
    } else {
      P.setOpacity(0.5);
      P.drawImage(At, I.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32));
      // Put back at once, since the rest of the cell is drawn with the same painter.
      P.setOpacity(1.0);
    }
  };
  // 18. Blank cells.
  if (S.CellType == CtEmpty) {
    Fill(P, R, QThemeColor(HeaderHighlighted ? clHighlight : clWindow));
    Image(true, R.Q());
    P.restore();
    if (OnAfterDrawCell) OnAfterDrawCell(ACol, ARow);
    return;
  }
  const std::string T = CellText(ACol, ARow);
  bool SortArrow = false;
  if (IsHeaderCell(ACol, ARow)) {
    // 20. Header cells.
    if (!(Options & goFixedVertLine)) ++R.R;
    Fill(P, R, QThemeColor(HeaderHighlighted ? clHighlight : clThemeBackground));
    if (Options & goFixedHorzLine) HLine(P, R.L, R.R - 1, R.B - 1, QThemeColor(clThemeGridLine));
    if (Options & goFixedVertLine) VLine(P, R.R - 1, R.T, R.B - 1, QThemeColor(clThemeGridLine));
    // The text is shortened and the arrow drawn further down by this same flag; only row 0 of the
    // sorted column carries it.
    SortArrow = FSortData.Column == ACol && FSortData.Sort != CsNone && OnSortColumn && ARow == 0;
    TextColor = HeaderHighlighted ? clHighlightText : (S.FontColor != clNone ? S.FontColor : clThemeText);
  } else {
    // 21. Background of the other cells.
    TGraphicsColor Brush = clWindow;
    if (State.Selected && Enabled && !HideSelection && !S.ReadOnly) {
      Brush = S.Color;
      if (S.FontColor != clNone) TextColor = S.FontColor;
    } else if (S.CellType == CtHeader) {
      Brush = S.Color != clNone ? S.Color : S.ReadOnly ? clThemeBackground : clWindow;
    } else {
      if (HighlightIdenticalValues && !State.Selected && !T.empty() && ACol == FCol && ARow != FRow &&
          S.Color != clThemeDisabledBackground) {
        std::string U;
        // U stays empty without a text handler and T is not empty here, so equal values are marked
        // only when the owner supplies the texts.
        if (OnGetCellText) OnGetCellText(ACol, FRow, U);
        if (U == T) S.Color = clThemeInfoBackground;
      }
      Brush = S.Color != clNone ? S.Color : S.ReadOnly ? clThemeDisabledBackground : clWindow;
      // The current cell gets here only when the selection branch above did not apply, for
      // instance with HideSelection or read-only; shading then still sets it apart.
      if ((HighlightCol || HighlightRow) && ACol == FCol && ARow == FRow) {
        Brush = ShadeColor(ThemeColor(Brush));
        TextColor = ShadeColor(ThemeColor(TextColor));
      }
    }
    // 22. Fill and marker.
    if (S.CellType == CtHeader) {
      Fill(P, R, QThemeColor(clThemeBackground));
      HLine(P, R.L, R.R - 1, R.T, QThemeColor(clThemeGridLine));
      HLine(P, R.L, R.R - 1, R.B - 1, QThemeColor(clThemeGridLine));
    } else {
      Fill(P, R, QThemeColor(Brush));
      if (S.MarkerColor != clNone) {
        // 7 pixels at 96 dots per inch and, by integer division, 10 at 144.
        const int N = PixelsPerInch * 7 / 96;
        const TGraphicsColor Outline = TThemeTools::Luminance(S.MarkerColor) > 127
                                           ? TThemeTools::BlendColors(S.MarkerColor, 0x000000, 105)
                                           : TThemeTools::BlendColors(S.MarkerColor, 0xFFFFFF, 205);
        // Legs of N pixels along the top and the left edge, filled row by row.
        for (int i = 0; i < N; ++i) HLine(P, R.L, R.L + N - 1 - i, R.T + i, QThemeColor(S.MarkerColor));
        // Draws the slanted edge pixel by pixel, from the right end of the top leg down to the
        // bottom of the left one; the two lines below close the triangle.
        for (int i = 0; i < N; ++i) P.fillRect(QRect(R.L + N - 1 - i, R.T + i, 1, 1), QThemeColor(Outline));
        HLine(P, R.L, R.L + N - 1, R.T, QThemeColor(Outline));
        VLine(P, R.L, R.T, R.T + N - 1, QThemeColor(Outline));
      }
    }
  }
  // 23. A pixel between a right-aligned neighbour and a left-aligned cell.
  if (OnGetCellSettings) {
    // Rounds to whole pixels with at least one: 1 at 96 and 2 at 144.
    const int Gap = std::max(1, (PixelsPerInch + 48) / 96);
    if (S.Alignment == taLeftJustify && ACol > 0) {
      // Asks the owner about a neighbour that may not be under repaint itself, so the handler is
      // called for more cells than those being drawn.
      TMavaCellSettings N = DefaultSettings(ACol - 1, ARow, false);
      OnGetCellSettings(ACol - 1, ARow, N);
      if (N.Alignment == taRightJustify) R.L += Gap;
    } else if (S.Alignment == taRightJustify && ACol < FColCount - 1) {
      TMavaCellSettings N = DefaultSettings(ACol + 1, ARow, false);
      OnGetCellSettings(ACol + 1, ARow, N);
      if (N.Alignment == taLeftJustify) R.R -= Gap;
    }
  }
  // 24. Margins.
  if (S.Alignment == taRightJustify)
    R.R -= 2;
  else if (S.Alignment == taLeftJustify)
    R.L += 2;
  // Leaves room for the arrow's 16 pixels and 2 more, so the text ends before it.
  if (SortArrow) R.R -= 18;
  P.setFont(F);
  const QColor Pen = QThemeColor(TextColor);
  const Qt::Alignment H = HorizontalOf(S.Alignment);
  const int Flags = S.WordWrap ? (Qt::TextWordWrap | Qt::AlignTop) : (Qt::TextSingleLine | Qt::AlignVCenter);
  auto DrawText = [&](const TGridBox& Box, Qt::Alignment A, int More) {
    // Boxes next to a button can have no width left; then no text is drawn.
    if (T.empty() || Box.R <= Box.L) return;
    const QRect In = Box.Q().adjusted(1, 1, -1, -1);
    // Single-line text too long for the box ends in an ellipsis, measured in the cell's own font;
    // wrapped text is cut by the clip alone.
    const QString Shown =
        S.WordWrap ? Q(T) : QFontMetrics(F).elidedText(Q(T), Qt::ElideRight, std::max(In.width(), 0));
    P.setPen(Pen);
    P.drawText(In, static_cast<int>(A) | More, Shown);
  };
  // 26. By kind.
  switch (S.CellType) {
    case CtRegular:
    case CtHeader: {
      TGridBox Box = R;
      if (S.Alignment == taRightJustify) Box.R -= 2;
      DrawText(Box, H, Flags);
      break;
    }
    case CtButtonEnabled:
    case CtButtonDisabled:
    case CtFullButtonEnabled:
    case CtFullButtonDisabled: {
      const bool Full = S.CellType == CtFullButtonEnabled || S.CellType == CtFullButtonDisabled;
      const bool On = S.CellType == CtButtonEnabled || S.CellType == CtFullButtonEnabled;
      const int CW = S.ButtonCaption.empty() ? 0 : TextWidth(S.ButtonCaption, 0) + 4;
      // Same arguments as in MouseUp, which tests clicks against this box.
      const QRect B = Full ? R.Q() : ButtonRect(ACol, ARow, S.Alignment, CW);
      if (!Full && !T.empty()) {
        TGridBox Box = R;
        // The text stands right of a left-aligned button and left of any other, 2 pixels away.
        if (S.Alignment == taLeftJustify)
          Box.L = B.left() + B.width() + 2;
        else
          Box.R = B.left() - 2;
        DrawText(Box, S.Alignment == taLeftJustify ? Qt::AlignLeft : S.Alignment == taCenter ? Qt::AlignHCenter : Qt::AlignRight,
                 Qt::TextSingleLine | Qt::AlignVCenter);
      }
      // The caption's width was measured with the grid's font without the cell's style, so it is
      // drawn in that font.
      P.setFont(FFont);
      PaintButtonFace(P, B, S.ButtonCaption, On);
      Image(On, B);
      break;
    }
    case CtCheckBox:
    case CtCheckBoxGrayed:
    case CtCheckboxUndetermined: {
      const QRect B = ButtonRect(ACol, ARow, S.Alignment, 0);
      if (!T.empty()) {
        TGridBox Box = R;
        // The text gets the room left of the box, up to 2 pixels before it.
        Box.R = B.left() - 2;
        DrawText(Box, S.Alignment == taLeftJustify ? Qt::AlignRight : S.Alignment == taRightJustify ? Qt::AlignLeft : Qt::AlignHCenter,
                 Qt::TextSingleLine | Qt::AlignVCenter);
      }
      const TGraphicsColor Box = S.CellType == CtCheckBox ? (S.Checked ? clHighlight : clWindow) : clThemeDisabledBackground;
      const int Radius = TThemeTools::ScaleByDPI(3, PixelsPerInch);
      QPainterPath Path;
      // Half a pixel inwards puts the one-pixel pen on whole pixels, so the outline stays sharp
      // and inside B.
      Path.addRoundedRect(QRectF(B).adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);
      P.setRenderHint(QPainter::Antialiasing, true);
      P.fillPath(Path, QThemeColor(Box));
      P.setPen(QPen(QThemeColor(clWindowFrame), 1));
      P.drawPath(Path);
      // Switched off again because the lines and triangles drawn elsewhere count on exact pixels.
      P.setRenderHint(QPainter::Antialiasing, false);
      if (S.Checked && S.CellType != CtCheckboxUndetermined) {
        QFont Mark = FFont;
        // The mark grows with the box; the lower limit of 1 is needed because Qt takes only
        // positive pixel sizes.
        Mark.setPixelSize(std::max(B.height() - 2, 1));
        P.setFont(Mark);
        P.setPen(QThemeColor(S.CellType == CtCheckBox ? clHighlightText : clThemeDisabledText));
        P.drawText(B, Qt::AlignCenter, QString(QChar(0x2713)));
      }
      break;
    }
    case CtDropDown:
    case CtDropDownGrayed: {
      const QRect B = DropDownButtonRect(ACol, ARow);
      TGridBox Box = R;
      Box.R = B.left() - 2;
      DrawText(Box, H, Qt::TextSingleLine | Qt::AlignVCenter);
      P.fillRect(B, QThemeColor(clBtnFace));
      DrawTriangle(P, B, false, QThemeColor(S.CellType == CtDropDown ? clWindowText : clGrayText));
      break;
    }
    case CtImage: Image(true, R.Q()); break;
    case CtEmpty: break;
  }
  // 27. The sort arrow.
  if (SortArrow) {
    // Starts from the untouched Rect, since R has already given up margins and the arrow's own
    // room. The square covers the last 16 pixels, from right() - 15 to right().
    const QRect Cell = Rect.adjusted(1, 1, -1, 0);
    DrawTriangle(P, QRect(Cell.right() - 15, Cell.top(), 16, Cell.height()), FSortData.Sort == CsAscending, Pen);
  }
  P.restore();
  // Called after the restore, so the painter's state is already back to what it was before the
  // cell.
  if (OnAfterDrawCell) OnAfterDrawCell(ACol, ARow);
}
