#pragma once
// The themed string grid without its widget: rows, columns and their sizes,
// the current cell, the fixed-row rules, the sort cycle, the keyboard and
// mouse rules, editing rules and the painting of every cell on a QPainter.
// The widget (ui/gui/MavaThemedStringGrid) derives from it, implements the
// host operations below (editor, drop-down list, repainting) and feeds it
// Qt's events; tests drive it directly.
//
// The grid stores no values of its owners: the text, kind and look of each
// cell are asked for through the events every time the cell is painted.
// Grids whose owners set no OnGetCellText keep plain cell texts (Cells).
//
// Structural changes (the fixed row that row 0 becomes, closing an editor on
// a cell that turned read-only) are made when the structure or the current
// cell changes, never while painting: PaintCell only paints.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <qnamespace.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/ColorTools.h"
#include "ui/ThemeTools.h"

class QPainter;

enum TMavaCellType : std::uint8_t {
  CtRegular,
  CtButtonEnabled,
  CtButtonDisabled,
  CtCheckBox,
  CtCheckBoxGrayed,
  CtCheckboxUndetermined,
  CtEmpty,
  CtDropDown,
  CtDropDownGrayed,
  CtHeader,
  CtFullButtonEnabled,
  CtFullButtonDisabled,
  CtImage,
};

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// Bits of TMavaCellSettings::FontStyle (in a namespace of their own: the
// report canvas and the PDF fonts have the same names at file scope).
namespace CellFont {
enum : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
}

struct TMavaCellSettings {
  TMavaCellType CellType = CtRegular;
  TAlignment Alignment = taLeftJustify;
  bool Checked = false;
  std::string ButtonCaption = "...";
  TGraphicsColor Color = clNone;
  std::uint8_t FontStyle = 0;  // CellFont bits
  TGraphicsColor FontColor = clNone;
  std::uint8_t FontSize = 0;  // points
  bool WordWrap = false;
  bool ReadOnly = false;
  bool Selected = false;
  TGraphicsColor MarkerColor = clNone;
};

enum TMavaColSort : std::uint8_t { CsNone, CsAscending, CsDescending };

struct TMavaSortData {
  std::int32_t Column = -1;
  TMavaColSort Sort = CsNone;
  bool operator==(const TMavaSortData&) const = default;
};

// Options of the grid (the platform grid's).
namespace GridOption {
constexpr std::uint32_t goFixedVertLine = 1, goFixedHorzLine = 2, goVertLine = 4, goHorzLine = 8,
                        goRangeSelect = 16, goEditing = 32, goTabs = 64, goRowSelect = 128;
}

// How a cell is painted: selected, fixed, the current row of a row grid.
struct TGridDrawState {
  bool Selected = false;
  bool Fixed = false;
  bool RowHighlight = false;
};

enum class TGridButton : std::uint8_t { Left, Right, Middle };

class TMavaStringGridCore {
 public:
  TMavaStringGridCore();
  virtual ~TMavaStringGridCore() = default;
  TMavaStringGridCore(const TMavaStringGridCore&) = delete;
  TMavaStringGridCore& operator=(const TMavaStringGridCore&) = delete;

  // --- Events (called only when set) ---
  std::function<void(int ACol, int ARow, TMavaCellSettings& Settings)> OnGetCellSettings;
  std::function<void(int ACol, int ARow, std::string& Value)> OnGetCellText;
  std::function<void(int ACol, int ARow, const std::string& Value)> OnSetEditText;
  std::function<void(int ACol, int ARow, bool& Allow)> OnAllowEditEvent;
  std::function<void(int ACol, int ARow, bool& Allow)> OnAllowInsertEvent;
  std::function<void(int ACol, int ARow, bool& Allow)> OnAllowDeleteEvent;
  std::function<void(int RowIndex)> OnInsertRow;
  std::function<void(int RowIndex)> OnDeleteRow;
  std::function<void()> OnAfterDeleteEvent;
  std::function<void(int ACol, int ARow)> OnButtonPressed;
  std::function<void()> OnActiveCellChange, OnActiveRowChange, OnActiveColChange;
  std::function<void(int ACol, int ARow)> OnCtrlC, OnCtrlV;
  std::function<void(int ACol, int ARow, Qt::KeyboardModifiers Shift)> OnClickAdvanced;
  std::function<void(int ACol, TMavaSortData& SortData, bool& Allow, bool& RefreshGrid)> OnSortColumn;
  std::function<void(int ACol, int ARow, std::int32_t& Index)> OnRequestImage;
  std::function<void(int ACol, int ARow)> OnAfterDrawCell;

  // --- Properties ---
  TComponentThemeMode ThemeMode = TComponentThemeMode::ctThemedComponentsOnly;
  bool FitCols = true;
  bool HideSelection = false;
  bool HighlightRow = false;
  bool HighlightCol = false;
  bool HighlightIdenticalValues = true;
  bool AllowInsert = false;
  bool OverrideRow0 = true;
  bool WordWrap = false;
  bool Enabled = true;
  std::uint32_t Options = GridOption::goFixedVertLine | GridOption::goFixedHorzLine | GridOption::goVertLine |
                          GridOption::goRangeSelect | GridOption::goEditing | GridOption::goTabs;
  TGraphicsColor Color = clWindow;          // the grid's own background
  TGraphicsColor FontColorValue = clWindowText;
  bool ParentColor = false;
  bool ParentFont = true;
  std::int32_t PixelsPerInch = 96;
  // Pictures of image cells, buttons and blank cells (not owned).
  const std::vector<QImage>* Images = nullptr;

  const QFont& Font() const { return FFont; }
  void SetFont(const QFont& F);

  bool AutoColWidth() const { return FAutoColWidth; }
  void SetAutoColWidth(bool B);

  int ColCount() const { return FColCount; }
  int RowCount() const { return FRowCount; }
  int FixedCols() const { return FFixedCols; }
  int FixedRows() const { return FFixedRows; }
  void SetColCount(int N);
  // A grid of more than one row with OverrideRow0 and no fixed row gets
  // one (row 0 is always a header).
  void SetRowCount(int N);
  void SetFixedCols(int N);
  void SetFixedRows(int N);
  int Col() const { return FCol; }
  int Row() const { return FRow; }
  // Moves the current cell (clamped to the data cells) and scrolls it into
  // view; fires no event.
  void MoveTo(int ACol, int ARow);
  int TopRow() const { return FTopRow; }
  int LeftCol() const { return FLeftCol; }
  void SetTopRow(int R);
  void SetLeftCol(int C);
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int H);
  int ColWidth(int C) const { return C >= 0 && C < FColCount ? FColWidths[static_cast<std::size_t>(C)] : 0; }
  int RowHeight(int R) const { return R >= 0 && R < FRowCount ? FRowHeights[static_cast<std::size_t>(R)] : 0; }
  void SetColWidth(int C, int W);
  void SetRowHeight(int R, int H);
  const TMavaSortData& SortData() const { return FSortData; }

  // The platform cells, used when no OnGetCellText is set.
  std::string Cell(int ACol, int ARow) const;
  void SetCell(int ACol, int ARow, const std::string& Text);

  // The viewport's size in pixels; the host sets it on every resize.
  void SetClientSize(int Width, int Height);
  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }

  // --- Layout ---
  QRect CellRect(int ACol, int ARow) const;
  // Column and row under (X, Y), -1 where there is none.
  void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
  int VisibleRowCount() const;
  int VisibleColCount() const;
  // Width of every row and of every column, fixed ones included.
  int TotalWidth() const;
  int TotalHeight() const;
  // Index ignored at or above ColCount; 0 <= Index expected.
  void SetColumnWidthFactor(int Index, float Factor);
  float ColumnWidthFactor(int Index) const;
  void ApplyColumnWidths();
  // Row heights from the font; every row takes DefaultRowHeight, rows with
  // wrapped cells their text's height.
  void UpdateRowHeights();

  // --- Rules ---
  bool CanEditCell(int ACol, int ARow) const;
  bool IsHeaderCell(int ACol, int ARow) const;
  bool IsHeaderHighlighted(int ACol, int ARow) const;
  // The defaults before the owner's handler, and the handler's answer.
  TMavaCellSettings DefaultSettings(int ACol, int ARow, bool Selected) const;
  TMavaCellSettings CellSettings(int ACol, int ARow) const;
  std::string CellText(int ACol, int ARow) const;
  static TGraphicsColor ShadeColor(TGraphicsColor Color);
  QRect ButtonRect(int ACol, int ARow, TAlignment Alignment, int ExtraWidth) const;
  QRect DropDownButtonRect(int ACol, int ARow) const;
  // The colour lookup of all painting, for owners' handlers too.
  TGraphicsColor ThemeColor(TGraphicsColor ColorId) const;
  QColor QThemeColor(TGraphicsColor ColorId) const { return ToQColor(ThemeColor(ColorId)); }

  // --- Rows ---
  // At the current row.
  void InsertRow();
  // A row outside 0 .. RowCount - 1 is ignored.
  void DeleteRow(int ARow);

  // --- Input, fed by the host ---
  // True when the key was consumed.
  bool KeyDown(int Key, Qt::KeyboardModifiers Modifiers);
  // A typed character: starts editing an editable cell with it, or is
  // dropped (closing an open editor) on a read-only one.
  void KeyPress(const std::string& Text);
  void MouseDown(TGridButton Button, Qt::KeyboardModifiers Modifiers, int X, int Y);
  void MouseUp(TGridButton Button, Qt::KeyboardModifiers Modifiers, int X, int Y);
  // Delta in wheel steps, positive away from the user (up).
  void MouseWheel(int Steps);
  // The editor closed with Text and should write it back.
  void EditingDone(const std::string& Text);
  // The platform's write-back; dropped while editing, for header rows and
  // for cells that may not be edited.
  void SetEditText(int ACol, int ARow, const std::string& Value);
  // The text an editor starts with.
  std::string GetEditText(int ACol, int ARow) const;

  // --- Painting ---
  // One cell into R (the cell's rectangle) as the platform's cell painting.
  void PaintCell(QPainter& P, int ACol, int ARow, QRect R, TGridDrawState State) const;
  // The whole client area: background and every visible cell.
  void PaintAll(QPainter& P, const QRect& Clip) const;
  TGridDrawState DrawStateOf(int ACol, int ARow) const;
  // Every cell of the row (column) repainted at once through the host.
  void RepaintRow(int ARow);
  void RepaintColumn(int ACol);

 protected:
  // --- Host operations, implemented by the widget ---
  virtual bool EditorOpen() const { return false; }
  virtual void ShowEditor(const std::string* Typed) { (void)Typed; }
  virtual void HideEditor(bool WriteBack) { (void)WriteBack; }
  virtual void OpenDropDown(int ACol, int ARow) { (void)ACol, (void)ARow; }
  // Paints Rect now (inside a paint event of the host's own).
  virtual void RepaintRect(const QRect& Rect) { (void)Rect; }
  virtual void InvalidateAll() {}
  // Sizes, counts or the scroll position changed.
  virtual void LayoutChanged() {}
  virtual bool DoubleBuffered() const { return true; }

  // After any move of the current cell: closes an editor on a read-only
  // cell and repaints what the highlights need; fires the events.
  void AfterMove(int OldCol, int OldRow);

 private:
  void EnsureFixedRow();
  void ClampCurrent();
  void ScrollIntoView();
  int TextWidth(const std::string& Text, std::uint8_t Style) const;
  int AutoWidthOf(int ACol) const;
  void AdjustRow(int ARow);
  void PaintButtonFace(QPainter& P, QRect B, const std::string& Caption, bool Enabled) const;

  int FColCount = 5;
  int FRowCount = 5;
  int FFixedCols = 1;
  int FFixedRows = 1;
  int FCol = 1;
  int FRow = 1;
  int FTopRow = 1;
  int FLeftCol = 1;
  int FDefaultColWidth = 64;
  int FDefaultRowHeight = 24;
  std::vector<int> FColWidths;
  std::vector<int> FRowHeights;
  std::vector<float> FWidthFactors;
  std::vector<int> FAutoWidths;  // the automatic widths, one per column
  std::vector<std::vector<std::string>> FCells;  // [row][column]
  TMavaSortData FSortData;
  bool FPressOnCurrent = false;
  bool FAutoColWidth = false;
  int FClientWidth = 0;
  int FClientHeight = 0;
  QFont FFont;
};
