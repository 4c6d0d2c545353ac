// The themed string grid: its rules on the plain core with a recording host
// (fixed rows after insert and delete, the sort cycle, clicks on every cell
// kind, Up with an open editor, column width factors worked by hand), then
// the widget with real mouse and key events, the pixels it paints and what a
// screen reader reads.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "support/WidgetTestApplication.h"
#include "ui/gui/MavaThemedStringGrid.h"

namespace {

const testing::Environment* const StringGridTestApp =
    testing::AddGlobalTestEnvironment(new TWidgetTestApplication("test_ui_gui"));

// The core with an editor flag and a log of what it asked its host to do.
class TRecordingGrid : public TMavaStringGridCore {
 public:
  // Tests read this and also set it by hand to put the grid in a state it would not reach by
  // itself.
  bool Editing = false;
  // Tests assign to this while Editing is true, which stands for the user typing in the editor.
  std::string EditorText;
  int DropDowns = 0;
  bool EditorOpen() const override { return Editing; }
  // Typed is null when the editor opens on the existing text, as with F2, and otherwise holds the
  // key that started the edit, which replaces the old text.
  void ShowEditor(const std::string* Typed) override {
    Editing = true;
    EditorText = Typed ? *Typed : GetEditText(Col(), Row());
  }
  void HideEditor(bool WriteBack) override {
    // Without this guard, a close request with no editor open would write a stale EditorText into
    // the current cell.
    if (!Editing) return;
    // Cleared before the write-back, so that EditorOpen already answers false to anything that
    // runs inside EditingDone.
    Editing = false;
    if (WriteBack) EditingDone(EditorText);
  }
  void OpenDropDown(int, int) override { ++DropDowns; }
};

// Integer halves keep the point inside the rectangle: a 14 pixel box starting at 10 gives 17, and
// its last pixel is 23.
QPoint GridCentreOf(const QRect& R) { return {R.left() + R.width() / 2, R.top() + R.height() / 2}; }

}  // namespace

// Starts from a lone header row with no fixed row, the state that a grid without data is in. The
// first inserted row has to bring the fixed row back, otherwise the header would scroll and be
// edited like data.
TEST(StringGridCore, FixedRowFollowsInsertAndDelete) {
  TRecordingGrid G;
  G.SetColCount(2);
  G.SetRowCount(1);
  G.SetFixedRows(0);
  G.AllowInsert = true;
  std::vector<std::string> Log;
  G.OnInsertRow = [&](int R) { Log.push_back("insert " + std::to_string(R)); };
  G.OnDeleteRow = [&](int R) { Log.push_back("delete " + std::to_string(R)); };
  G.OnAfterDeleteEvent = [&] { Log.push_back("after delete"); };
  EXPECT_TRUE(G.KeyDown(Qt::Key_Insert, {}));
  EXPECT_EQ(G.RowCount(), 2);
  EXPECT_EQ(G.FixedRows(), 1);
  EXPECT_EQ(G.Row(), 1);
  // Deleting the last data row leaves the header alone and no fixed row ...
  EXPECT_TRUE(G.KeyDown(Qt::Key_Delete, {}));
  // Back to one row, and the fixed row count falls to 0 with it, so that a grid never consists of
  // fixed rows alone.
  EXPECT_EQ(G.RowCount(), 1);
  EXPECT_EQ(G.FixedRows(), 0);
  // ... until the grid has rows again.
  G.SetRowCount(3);
  EXPECT_EQ(G.FixedRows(), 1);
  // The owner hears of a deletion twice, with the row number and then once more afterwards.
  // SetRowCount adds rows without reporting any insert.
  EXPECT_EQ(Log, (std::vector<std::string>{"insert 1", "delete 1", "after delete"}));
  // A refusal changes nothing; Insert on the header row inserts below it.
  G.OnAllowInsertEvent = [](int, int, bool& Allow) { Allow = false; };
  // Allow arrives by reference and the handler turns it off, so the row count stays at 3 even
  // though AllowInsert is still true.
  G.KeyDown(Qt::Key_Insert, {});
  EXPECT_EQ(G.RowCount(), 3);
  G.OnAllowInsertEvent = nullptr;
  G.AllowInsert = false;
  // With AllowInsert off the key is reported as not handled, which leaves it to the caller.
  EXPECT_FALSE(G.KeyDown(Qt::Key_Insert, {}));
  EXPECT_EQ(G.RowCount(), 3);
  G.DeleteRow(7);  // outside: ignored
  EXPECT_EQ(G.RowCount(), 3);
}

TEST(StringGridCore, HeaderClicksCycleTheSortUnderTheOwnersVeto) {
  TRecordingGrid G;
  G.SetColCount(4);
  G.SetRowCount(3);
  G.SetClientSize(405, 200);
  bool Accept = true;
  std::vector<TMavaSortData> Proposed;
  G.OnSortColumn = [&](int, TMavaSortData& Data, bool& Allow, bool&) {
    // The proposal is recorded before the answer is given, so the log shows what the grid wanted
    // to sort by and not what it was allowed.
    Proposed.push_back(Data);
    Allow = Accept;
  };
  const QPoint Header2 = GridCentreOf(G.CellRect(2, 0));
  // Presses without a release are enough, because the sort is decided in MouseDown.
  for (int i = 0; i < 3; ++i) G.MouseDown(TGridButton::Left, {}, Header2.x(), Header2.y());
  const QPoint Header3 = GridCentreOf(G.CellRect(3, 0));
  G.MouseDown(TGridButton::Left, {}, Header3.x(), Header3.y());
  // Column 2 goes through ascending, descending and none; the press on column 3 then starts at
  // ascending, as the cycle belongs to the column last sorted.
  const std::vector<TMavaSortData> Expected{{2, CsAscending}, {2, CsDescending}, {2, CsNone}, {3, CsAscending}};
  EXPECT_EQ(Proposed, Expected);
  EXPECT_EQ(G.SortData(), (TMavaSortData{3, CsAscending}));
  // A refused sort keeps the sort data and the press goes on as a click.
  Accept = false;
  int Clicks = 0;
  G.OnClickAdvanced = [&](int C, int R, Qt::KeyboardModifiers) {
    ++Clicks;
    EXPECT_EQ(C, 2);
    EXPECT_EQ(R, 0);
  };
  // Column 2 is proposed again and refused, so the sort stays on column 3, and the release
  // completes an ordinary click on the header cell.
  G.MouseDown(TGridButton::Left, {}, Header2.x(), Header2.y());
  G.MouseUp(TGridButton::Left, {}, Header2.x(), Header2.y());
  EXPECT_EQ(G.SortData(), (TMavaSortData{3, CsAscending}));
  EXPECT_EQ(Clicks, 1);
}

TEST(StringGridCore, ClicksOnEachCellKind) {
  // Pressed and DropDowns are expected counts for one click; Edits tells whether the editor is
  // open after two.
  struct Case {
    TMavaCellType Kind;
    int Pressed;
    int DropDowns;
    bool Edits;
  };
  const Case Cases[] = {
      // Kinds that are neither clickable nor a list edit on a second press.
      {CtRegular, 0, 0, true},          {CtButtonEnabled, 1, 0, false},    {CtButtonDisabled, 0, 0, true},
      {CtCheckBox, 1, 0, false},        {CtCheckBoxGrayed, 0, 0, true},    {CtCheckboxUndetermined, 1, 0, false},
      {CtEmpty, 0, 0, true},            {CtDropDown, 0, 1, false},         {CtDropDownGrayed, 0, 0, true},
      {CtFullButtonEnabled, 1, 0, false}, {CtFullButtonDisabled, 0, 0, true}, {CtImage, 1, 0, false},
  };
  for (const Case& C : Cases) {
    TRecordingGrid G;
    G.SetColCount(3);
    G.SetRowCount(3);
    G.SetClientSize(405, 200);
    // Puts the current cell away from the one under test, so that the first click on (1, 1) is a
    // move and the second is a click on the current cell.
    G.MoveTo(2, 2);
    G.OnGetCellSettings = [&](int, int R, TMavaCellSettings& S) {
      // The header row keeps its default kind; a header made of buttons would change what is being
      // tested.
      if (R > 0) S.CellType = C.Kind;
    };
    int Pressed = 0;
    G.OnButtonPressed = [&](int Col, int Row) {
      ++Pressed;
      EXPECT_EQ(Col, 1);
      EXPECT_EQ(Row, 1);
    };
    // Where the kind's target lies: the box, the arrow, the whole cell.
    const QRect Cell = G.CellRect(1, 1);
    QPoint At = GridCentreOf(Cell);
    if (C.Kind == CtButtonEnabled || C.Kind == CtButtonDisabled)
      At = GridCentreOf(G.ButtonRect(1, 1, taLeftJustify, 0));
    if (C.Kind == CtCheckBox || C.Kind == CtCheckBoxGrayed || C.Kind == CtCheckboxUndetermined)
      At = GridCentreOf(G.ButtonRect(1, 1, taLeftJustify, 0));
    if (C.Kind == CtDropDown || C.Kind == CtDropDownGrayed) At = GridCentreOf(G.DropDownButtonRect(1, 1));
    // The first press makes the cell current, the second hits the current
    // cell: only that one may open the editor.
    for (int i = 0; i < 2; ++i) {
      G.MouseDown(TGridButton::Left, {}, At.x(), At.y());
      G.MouseUp(TGridButton::Left, {}, At.x(), At.y());
    }
    // Both clicks count, the one that makes the cell current included. A CtCheckBox gives 2
    // presses, while a CtCheckBoxGrayed gives none.
    EXPECT_EQ(Pressed, 2 * C.Pressed) << int(C.Kind);
    EXPECT_EQ(G.DropDowns, 2 * C.DropDowns) << int(C.Kind);
    // Greyed and disabled kinds behave like a regular cell here: their target does nothing, so the
    // second click opens the editor.
    EXPECT_EQ(G.Editing, C.Edits) << int(C.Kind);
  }
}

TEST(StringGridCore, CheckBoxCountsOnlyInsideItsBox) {
  TRecordingGrid G;
  G.SetColCount(2);
  G.SetRowCount(2);
  G.SetClientSize(405, 200);
  G.OnGetCellSettings = [](int, int R, TMavaCellSettings& S) {
    if (R > 0) {
      S.CellType = CtCheckBox;
      S.Alignment = taRightJustify;
    }
  };
  int Pressed = 0;
  G.OnButtonPressed = [&](int, int) { ++Pressed; };
  const QRect Cell = G.CellRect(1, 1);
  // The alignment passed here has to match the one in the cell settings, or the rectangle would
  // lie at the other end of the cell from the box that the grid tests against.
  const QRect Box = G.ButtonRect(1, 1, taRightJustify, 0);
  EXPECT_EQ(Box.width(), 14);  // the glyph at 96 dots per inch
  // With the box aligned right, a point 3 pixels in from the cell's top left corner is in the cell
  // but outside the box.
  G.MouseDown(TGridButton::Left, {}, Cell.left() + 3, Cell.top() + 3);
  G.MouseUp(TGridButton::Left, {}, Cell.left() + 3, Cell.top() + 3);
  EXPECT_EQ(Pressed, 0);
  // The press is reported on release: this MouseUp has no MouseDown of its own and still raises
  // the count from 0 to 1.
  G.MouseUp(TGridButton::Left, {}, Box.left(), Box.top());  // the border counts
  EXPECT_EQ(Pressed, 1);
  // Rows lower than 16 pixels get a smaller glyph.
  G.SetDefaultRowHeight(12);
  // At a row height of 12 the box is 10 pixels wide instead of 14, so it still fits between the
  // lines.
  EXPECT_EQ(G.ButtonRect(1, 1, taRightJustify, 0).width(), 10);
}

TEST(StringGridCore, UpWithAnOpenEditorClosesItAndMovesOnce) {
  TRecordingGrid G;
  G.SetColCount(2);
  G.SetRowCount(4);
  G.SetClientSize(405, 200);
  std::map<int, std::string> Values{{1, "a"}, {2, "b"}, {3, "c"}};
  G.OnGetCellText = [&](int C, int R, std::string& V) {
    if (C == 1 && R > 0) V = Values[R];
  };
  G.OnSetEditText = [&](int, int R, const std::string& V) { Values[R] = V; };
  int RowChanges = 0, CellChanges = 0, ColChanges = 0;
  G.OnActiveRowChange = [&] { ++RowChanges; };
  G.OnActiveCellChange = [&] { ++CellChanges; };
  G.OnActiveColChange = [&] { ++ColChanges; };
  // The counters are connected before this move, so the single counts expected below cover it and
  // the Up key together.
  G.MoveTo(1, 2);
  EXPECT_TRUE(G.KeyDown(Qt::Key_F2, {}));
  ASSERT_TRUE(G.Editing);
  EXPECT_EQ(G.EditorText, "b");
  G.EditorText = "B2";
  // One key does two things in a fixed order: the editor closes and writes back, then the row
  // changes. EditingDone gets the text without a cell, so moving first would store "B2" in row 1
  // instead of row 2.
  EXPECT_TRUE(G.KeyDown(Qt::Key_Up, {}));
  EXPECT_FALSE(G.Editing);
  EXPECT_EQ(G.Row(), 1);
  EXPECT_EQ(Values[2], "B2");
  EXPECT_EQ(RowChanges, 1);
  EXPECT_EQ(CellChanges, 1);
  // Row 2 to row 1 stays within column 1, so no column event is due.
  EXPECT_EQ(ColChanges, 0);
  // Left and Right belong to an open editor.
  G.KeyDown(Qt::Key_F2, {});
  // The false result tells the host that the key was not used, so it can go to the editor and move
  // the caret there.
  EXPECT_FALSE(G.KeyDown(Qt::Key_Left, {}));
  EXPECT_TRUE(G.Editing);
}

TEST(StringGridCore, ReadOnlyCellsTakeNoTypingAndNoF2) {
  TRecordingGrid G;
  G.SetColCount(2);
  G.SetRowCount(3);
  // Row 2 is read-only in every column, and the other rows can be edited.
  G.OnAllowEditEvent = [](int, int R, bool& Allow) { Allow = R != 2; };
  G.MoveTo(1, 1);
  G.KeyPress("x");
  EXPECT_TRUE(G.Editing);
  EXPECT_EQ(G.EditorText, "x");
  G.MoveTo(1, 2);  // (the host closes the editor on moves through AfterMove)
  // Forces an open editor onto a read-only cell; the next key press has to close it instead of
  // typing into it.
  G.Editing = true;
  G.KeyPress("y");
  EXPECT_FALSE(G.Editing);
  G.KeyDown(Qt::Key_F2, {});
  EXPECT_FALSE(G.Editing);
}

TEST(StringGridCore, CtrlCWithAnyOtherModifierButNotWithout) {
  TRecordingGrid G;
  int Copies = 0;
  G.OnCtrlC = [&](int, int) { ++Copies; };
  G.KeyDown(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  G.KeyDown(Qt::Key_C, {});
  // One copy from two key presses: the additional Shift does not stop Ctrl+C, and a bare C raises
  // nothing.
  EXPECT_EQ(Copies, 1);
}

TEST(StringGridCore, ColumnWidthFactorsShareTheClientWidth) {
  TRecordingGrid G;
  G.SetColCount(3);
  // Takes the grid lines out of the sum first, so that the widths divide without a remainder.
  G.Options &= ~GridOption::goVertLine;
  G.SetClientSize(405, 100);
  // Setting a factor shares out the widths at once. A change to Options does not go through a
  // setter, which is why ApplyColumnWidths is called by hand further down.
  G.SetColumnWidthFactor(0, 1);
  G.SetColumnWidthFactor(1, 1);
  G.SetColumnWidthFactor(2, 2);
  // 405 - 5 = 400 shared 1 : 1 : 2.
  EXPECT_EQ(G.ColWidth(0), 100);
  EXPECT_EQ(G.ColWidth(1), 100);
  EXPECT_EQ(G.ColWidth(2), 200);
  // With vertical lines 3 pixels go to them: 397 = 99 + 99 + 199.
  G.Options |= GridOption::goVertLine;
  G.ApplyColumnWidths();
  // A quarter of 397 is 99.25 and a half is 198.5; the whole-pixel widths still add up to 397,
  // with no gap or overflow at the right edge.
  EXPECT_EQ(G.ColWidth(0), 99);
  EXPECT_EQ(G.ColWidth(1), 99);
  EXPECT_EQ(G.ColWidth(2), 199);
  G.SetColumnWidthFactor(5, 9);  // no such column: nothing
  EXPECT_EQ(G.ColWidth(2), 199);
  // With two factors at 0, column 2 is the last one that takes a share; Before is read in that
  // state.
  G.SetColumnWidthFactor(0, 0);
  G.SetColumnWidthFactor(1, 0);
  const int Before = G.ColWidth(2);
  // The factors now add up to 0, which cannot be divided by, so the previous widths have to be
  // kept.
  G.SetColumnWidthFactor(2, 0);  // nothing left to share by: widths stay
  EXPECT_EQ(G.ColWidth(2), Before);
}

TEST(StringGridCore, AutomaticWidthsAreMeasuredAgainOnlyForTheEditedColumn) {
  TRecordingGrid G;
  G.SetColCount(3);
  G.SetRowCount(3);
  G.SetClientSize(605, 100);
  std::map<std::pair<int, int>, std::string> Texts{{{1, 1}, "ab"}, {{2, 1}, "a much longer text"}};
  // Counts the text reads per column, which shows which columns were measured.
  std::map<int, int> Asked;
  G.OnGetCellText = [&](int C, int R, std::string& V) {
    ++Asked[C];
    V = Texts[{C, R}];
  };
  G.OnSetEditText = [&](int C, int R, const std::string& V) { Texts[{C, R}] = V; };
  G.SetAutoColWidth(true);
  EXPECT_GT(G.ColWidth(2), 2 * G.ColWidth(1));
  // The first measurement has read all the texts, so the counts start again from here to cover the
  // edit alone.
  Asked.clear();
  G.MoveTo(1, 2);
  G.KeyPress("x");
  G.EditorText = "an even longer text than the other column has";
  // Up closes the editor, and the write-back is what triggers the new measurement of column 1.
  G.KeyDown(Qt::Key_Up, {});
  EXPECT_GT(G.ColWidth(1), G.ColWidth(2));
  // Measuring the whole grid after each edit would give the same widths, so the untouched columns
  // are checked by their reads.
  EXPECT_EQ(Asked[2], 0);
  EXPECT_EQ(Asked[0], 0);
}

TEST(StringGridCore, WrappedCellsMakeTheirRowHigher) {
  TRecordingGrid G;
  G.SetColCount(2);
  G.SetRowCount(3);
  // The 60 pixels set by hand have to hold, since the wrapping below depends on a narrow column.
  G.FitCols = false;
  G.SetColWidth(1, 60);
  G.UpdateRowHeights();
  const int Plain = G.DefaultRowHeight();
  // Wrapping is turned on for the grid here and for the cells through their settings below.
  G.WordWrap = true;
  G.OnGetCellText = [](int C, int R, std::string& V) {
    if (C == 1 && R == 2) V = "Permeability of the engine room with its tanks";
  };
  G.OnGetCellSettings = [](int, int, TMavaCellSettings& S) { S.WordWrap = true; };
  G.UpdateRowHeights();
  // Row 1 has no text and keeps the plain height, although its cells are set to wrap as well.
  EXPECT_EQ(G.RowHeight(1), Plain);
  EXPECT_GT(G.RowHeight(2), 2 * Plain);
}

// --- The widget ---------------------------------------------------------------

namespace {

// A shown grid of 3 columns and 5 rows, with a header row and a column of row numbers, whose data
// cells read and write Values through the owner's handlers. A test sets its handlers and texts,
// then sends events or samples a picture from Painted.
class StringGridWidget : public testing::Test {
 protected:
  void SetUp() override {
    Grid = std::make_unique<TThemedStringGrid>();
    Grid->resize(405, 240);
    Grid->SetColCount(3);
    Grid->SetRowCount(5);
    Grid->OnGetCellText = [this](int C, int R, std::string& V) {
      if (R == 0)
        V = C == 0 ? "" : C == 1 ? "Draft" : "Trim";
      else if (C == 0)
        V = std::to_string(R);
      else
        V = Values[{C, R}];
    };
    Grid->OnSetEditText = [this](int C, int R, const std::string& V) { Values[{C, R}] = V; };
    Grid->show();
    Grid->activateWindow();
    // Key events and focus need an active window; a failed assertion in SetUp keeps the test body
    // from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Grid.get()));
  }
  QImage Painted() {
    // Pending events run first, so that updates still queued are in the picture.
    QCoreApplication::processEvents();
    // A format without alpha lets pixels be compared with opaque theme colours directly.
    return Grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // A pixel of the cell's background, away from text and lines.
  QColor Background(const QImage& I, int C, int R) {
    const QRect Cell = Grid->CellRect(C, R);
    return I.pixelColor(Cell.right() - 3, Cell.top() + 2);
  }
  QPoint CellPoint(int C, int R) { return GridCentreOf(Grid->CellRect(C, R)); }

  std::unique_ptr<TThemedStringGrid> Grid;
  // Keyed by column and then row, the order in which the grid's own calls take them.
  std::map<std::pair<int, int>, std::string> Values;
};

}  // namespace

TEST_F(StringGridWidget, ReadOnlyCellsShowTheDisabledColours) {
  Grid->OnAllowEditEvent = [](int C, int, bool& Allow) { Allow = C != 2; };
  // Keeps the current cell away from the two sampled in row 3, which could otherwise show a
  // highlight.
  Grid->MoveTo(1, 1);
  const QImage I = Painted();
  EXPECT_EQ(Background(I, 2, 3), Grid->QThemeColor(clThemeDisabledBackground));
  EXPECT_EQ(Background(I, 1, 3), Grid->QThemeColor(clWindow));
  // If the theme gave both the same colour, the two checks above would prove nothing.
  EXPECT_NE(Grid->QThemeColor(clThemeDisabledBackground), Grid->QThemeColor(clWindow));
}

TEST_F(StringGridWidget, DesktopThemeModeTakesTheGridsOwnColour) {
  // Red is in the low byte: 0x00FFFF has red 255, green 255 and blue 0.
  Grid->Color = 0x00FFFF;  // yellow
  // Until the mode changes, the theme's window colour wins over the grid's own Color.
  EXPECT_NE(Grid->QThemeColor(clWindow), QColor(255, 255, 0));
  Grid->SetThemeMode(TComponentThemeMode::ctWindowsTheme);
  EXPECT_EQ(Grid->ThemeMode, TComponentThemeMode::ctWindowsTheme);
  EXPECT_EQ(Background(Painted(), 2, 3), QColor(255, 255, 0));
}

TEST_F(StringGridWidget, IdenticalValuesAreMarkedOnlyWithATextHandler) {
  Values = {{{1, 1}, "2.5"}, {{1, 2}, "3.0"}, {{1, 3}, "2.5"}, {{1, 4}, "2.5"}};
  // The current cell's text, "2.5", is what the others are compared with: rows 3 and 4 of column 1
  // match, and row 2 with "3.0" does not.
  Grid->MoveTo(1, 1);
  QImage I = Painted();
  const QColor Marked = Grid->QThemeColor(clThemeInfoBackground);
  EXPECT_EQ(Background(I, 1, 3), Marked);
  EXPECT_EQ(Background(I, 1, 4), Marked);
  EXPECT_NE(Background(I, 1, 2), Marked);
  EXPECT_NE(Background(I, 2, 3), Marked);  // other columns are not compared
  // The same texts kept in the cells themselves: nothing is marked.
  Grid->OnGetCellText = nullptr;
  for (const auto& [Key, V] : Values) Grid->SetCell(Key.first, Key.second, V);
  // A new picture is needed, as the first one was taken while the handler was still set.
  I = Painted();
  EXPECT_NE(Background(I, 1, 3), Marked);
}

TEST_F(StringGridWidget, MarkerTriangleHasLegsOfSevenPixels) {
  Grid->OnGetCellSettings = [](int C, int R, TMavaCellSettings& S) {
    if (C == 2 && R == 2) S.MarkerColor = 0x0000FF;  // red
  };
  const QImage I = Painted();
  const QRect Cell = Grid->CellRect(2, 2);
  // Sampled near the right edge of the same cell, beyond the reach of the triangle at the top
  // left.
  const QColor Plain = Background(I, 2, 2);
  // Each leg is measured by walking along the cell's edge until the plain colour appears; the
  // limit of 30 ends the walk if it never does.
  int Top = 0, Left = 0;
  while (I.pixelColor(Cell.left() + Top, Cell.top()) != Plain && Top < 30) ++Top;
  while (I.pixelColor(Cell.left(), Cell.top() + Left) != Plain && Left < 30) ++Left;
  EXPECT_EQ(Top, 7);
  EXPECT_EQ(Left, 7);
  EXPECT_EQ(I.pixelColor(Cell.left() + 2, Cell.top() + 2), QColor(255, 0, 0));
}

TEST_F(StringGridWidget, CheckedBoxShowsAMarkUndeterminedNever) {
  Grid->OnGetCellSettings = [](int C, int R, TMavaCellSettings& S) {
    if (C == 1 && R > 0) {
      S.CellType = R == 1 ? CtCheckBox : CtCheckboxUndetermined;
      S.Checked = true;
    }
  };
  // Moves the current cell out of column 1, so that no highlight mixes with the colours of the
  // boxes.
  Grid->MoveTo(2, 4);
  const QImage I = Painted();
  auto Colours = [&](int R) {
    // Cuts 3 pixels off each side to leave out the border; a 14 pixel box leaves 8 by 8 pixels to
    // look at.
    const QRect B = Grid->ButtonRect(1, R, taLeftJustify, 0).adjusted(3, 3, -3, -3);
    std::set<QRgb> Seen;
    for (int y = B.top(); y <= B.bottom(); ++y)
      for (int x = B.left(); x <= B.right(); ++x) Seen.insert(I.pixel(x, y));
    return Seen;
  };
  EXPECT_GT(Colours(1).size(), 1u);   // fill and mark
  // Checked is true for this cell too, yet the undetermined kind has to ignore it and stay a
  // single colour.
  EXPECT_EQ(Colours(2).size(), 1u);   // fill only
}

TEST_F(StringGridWidget, ClicksKeysAndTheEditor) {
  int Pressed = 0;
  Grid->OnGetCellSettings = [](int C, int R, TMavaCellSettings& S) {
    if (C == 2 && R == 3) S.CellType = CtCheckBox;
  };
  Grid->OnButtonPressed = [&](int, int) { ++Pressed; };
  // Events go to the viewport because CellRect and ButtonRect are in its coordinates. The box
  // reacts to this first click although its cell was not current before.
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, GridCentreOf(Grid->ButtonRect(2, 3, taLeftJustify, 0)));
  EXPECT_EQ(Pressed, 1);
  // A second click on the current cell opens the editor; typed text goes
  // back through OnSetEditText on Enter.
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, CellPoint(1, 2));
  EXPECT_FALSE(Grid->EditorOpen());
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, CellPoint(1, 2));
  ASSERT_TRUE(Grid->EditorOpen());
  QTest::keyClicks(Grid->Editor(), QStringLiteral("4.75"));
  QTest::keyClick(Grid->Editor(), Qt::Key_Return);
  EXPECT_FALSE(Grid->EditorOpen());
  // The inner parentheses are needed: the preprocessor would split the macro's arguments at the
  // comma inside the braces.
  EXPECT_EQ((Values[{1, 2}]), "4.75");
  // Typing on a cell starts the editor with the key; Up closes it, keeps the
  // text and moves one row, each event once.
  int Rows = 0, Cells = 0;
  Grid->OnActiveRowChange = [&] { ++Rows; };
  Grid->OnActiveCellChange = [&] { ++Cells; };
  QTest::keyClick(Grid.get(), Qt::Key_Down);
  // Enter closed the editor without leaving row 2, so one Down leads to row 3.
  EXPECT_EQ(Grid->Row(), 3);
  QTest::keyClicks(Grid.get(), QStringLiteral("8"));
  ASSERT_TRUE(Grid->EditorOpen());
  // The key that opened the editor has to appear in it exactly once, neither lost nor typed a
  // second time.
  EXPECT_EQ(Grid->Editor()->text(), QStringLiteral("8"));
  QTest::keyClick(Grid->Editor(), Qt::Key_Up);
  EXPECT_FALSE(Grid->EditorOpen());
  EXPECT_EQ(Grid->Row(), 2);
  EXPECT_EQ((Values[{1, 3}]), "8");
  // One for Down and one for Up; closing the editor adds no event of its own.
  EXPECT_EQ(Rows, 2);
  EXPECT_EQ(Cells, 2);
}

TEST_F(StringGridWidget, ScreenReaderSeesATableFromTheOwnersTexts) {
  Values = {{{1, 1}, "2.5"}, {{2, 1}, "\u03b1 0.1"}};
  QAccessibleInterface* I = QAccessible::queryAccessibleInterface(Grid.get());
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->role(), QAccessible::Table);
  QAccessibleTableInterface* T = I->tableInterface();
  ASSERT_NE(T, nullptr);
  // The header row and the number column are not counted as cells but serve as descriptions: 5
  // rows by 3 columns become 4 by 2.
  EXPECT_EQ(T->rowCount(), 4);
  EXPECT_EQ(T->columnCount(), 2);
  EXPECT_EQ(T->columnDescription(0), QStringLiteral("Draft"));
  EXPECT_EQ(T->rowDescription(0), QStringLiteral("1"));
  // Row comes first here, and both indices skip the headers, so (0, 1) is the grid's column 2, row
  // 1.
  QAccessibleInterface* Cell = T->cellAt(0, 1);
  ASSERT_NE(Cell, nullptr);
  EXPECT_EQ(Cell->role(), QAccessible::Cell);
  EXPECT_EQ(Cell->text(QAccessible::Name), QString::fromUtf8("\u03b1 0.1"));
  // One child for each data cell, 4 times 2.
  EXPECT_EQ(I->childCount(), 8);
  EXPECT_TRUE(Grid->focusPolicy() & Qt::TabFocus);
}

TEST_F(StringGridWidget, DropDownCellsOpenTheOwnersListAndReportThePick) {
  Grid->OnGetCellSettings = [](int C, int R, TMavaCellSettings& S) {
    if (C == 2 && R > 0) S.CellType = R == 1 ? CtDropDown : CtDropDownGrayed;
  };
  int Filled = 0;
  std::string Picked;
  // Runs before the list is shown, so the owner can fill it for the cell in question; the count
  // tells how often a list was opened.
  Grid->OnBeforeShowComboBox = [&](int C, int R, QComboBox* Combo) {
    ++Filled;
    EXPECT_EQ(C, 2);
    EXPECT_EQ(R, 1);
    Combo->clear();
    Combo->addItems({QStringLiteral("Sea water"), QStringLiteral("Fresh water")});
    Combo->setCurrentIndex(0);
  };
  Grid->OnClickComboBox = [&](int C, int R, QComboBox* Combo) {
    Picked = Combo->itemText(1).toStdString() + " at " + std::to_string(C) + "," + std::to_string(R);
  };
  // A grey arrow opens nothing.
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, GridCentreOf(Grid->DropDownButtonRect(2, 2)));
  EXPECT_EQ(Filled, 0);
  EXPECT_FALSE(Grid->DropDownOpen());
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, GridCentreOf(Grid->DropDownButtonRect(2, 1)));
  EXPECT_EQ(Filled, 1);
  ASSERT_TRUE(Grid->DropDownOpen());
  // Stands for the user picking the second entry.
  Grid->DropDownList()->activated(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(Picked, "Fresh water at 2,1");
  EXPECT_FALSE(Grid->DropDownOpen());
  // Focus has to return to the grid, or the next key would not reach it.
  EXPECT_EQ(Grid->window()->focusWidget(), Grid.get());
  // Enter on the cell opens it as well.
  QTest::keyClick(Grid.get(), Qt::Key_Return);
  // The current cell is still (2, 1), which the checks in the handler confirm on this second
  // opening.
  EXPECT_EQ(Filled, 2);
}
