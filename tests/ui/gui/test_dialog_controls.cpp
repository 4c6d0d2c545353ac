// The dialog controls driven by real key, mouse and drop events offscreen:
// auto-complete lists, the colour panel's strip, the drop-down width, the
// check list's reordering by drops and keys, the tree's header bands and
// expand boxes, the button's image box, wrapping and action, the themed
// label, group box and splitter by pixels, and what screen readers read.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "support/WidgetTestApplication.h"
#include "ui/RibbonImageList.h"
#include "ui/ThemeTools.h"
#include "ui/gui/MavaButton.h"
#include "ui/gui/MavaCheckListBox.h"
#include "ui/gui/MavaColorPanel.h"
#include "ui/gui/MavaComponents.h"
#include "ui/gui/MavaEditControl.h"
#include "ui/gui/MavaThemedControls.h"
#include "ui/gui/MavaTreeView.h"

namespace {

// Registration happens during static initialisation, before main runs the tests, so the
// environment is set up ahead of the first widget. Googletest owns the object and deletes it.
const testing::Environment* const DialogControlsTestApp =
    testing::AddGlobalTestEnvironment(new TWidgetTestApplication("test_ui_gui"));

// Grabbing renders the widget together with its children. The fixed format makes whole pictures
// comparable and keeps pixel reads independent of the format the platform grabs in.
QImage ControlPicture(QWidget& W) { return W.grab().toImage().convertToFormat(QImage::Format_RGB32); }
// An RGB32 pixel reads as 0xFFrrggbb. Masking off the top byte lets the tests compare with plain
// literals such as 0xC0C0C0; the other side of a comparison needs the same mask when it comes from
// QColor::rgb() or qRgb().
QRgb PixelAt(const QImage& I, int x, int y) { return I.pixel(x, y) & 0xFFFFFF; }

// --- auto-complete --------------------------------------------------------------

struct TAutoCompleteForm {
  // Form owns the two controls below, so the raw pointers are valid as long as the fixture lives
  // and must not be deleted.
  QWidget Form;
  TMavaEditControl* Edit;
  // Gives the focus somewhere to go when Tab leaves the edit.
  QLineEdit* Other;
  int AfterEdits = 0;
  TAutoCompleteForm() {
    Form.resize(300, 300);
    Edit = new TMavaEditControl(&Form);
    // The form is 300 high, so 300 - 280 = 20 pixels remain beneath the edit, too few for the
    // list's minimum height. Moving the edit or resizing the form changes the list geometry that
    // the first test expects.
    Edit->setGeometry(10, 250, 120, 30);  // bottom at 280
    Edit->SetAutoComplete(true);
    Edit->Dictionary().Words = {"Steel", "Aluminium"};
    Edit->OnAfterEdit = [this](TMavaEditControl*) { ++AfterEdits; };
    Other = new QLineEdit(&Form);
    Other->setGeometry(10, 10, 120, 24);
    Form.show();
    Form.activateWindow();
    // Keyboard focus needs an active window, so this wait must come before setFocus. EXPECT is
    // used because the fatal ASSERT macros return from the function and do not compile in a
    // constructor.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Form));
    Edit->setFocus();
  }
};

TEST(DialogControls, AutoCompleteOffersMatchesWithinTheRoomBelow) {
  TAutoCompleteForm F;
  // The search ignores case and looks inside words: "EE" is found in "Steel" from its third
  // letter, while "Aluminium" has no such pair.
  QTest::keyClicks(F.Edit, "EE");
  ASSERT_NE(F.Edit->List(), nullptr);
  EXPECT_TRUE(F.Edit->List()->isVisible());
  ASSERT_EQ(F.Edit->List()->count(), 1);
  EXPECT_EQ(F.Edit->List()->item(0)->text(), "Steel");
  // These words arrive while the list is already open, so the next key has to search the
  // dictionary again. With the text "EEl" the four new words and the old "Steel" match, which
  // makes five.
  for (const char* Grade : {"Steel S235", "Steel S355", "Steel S460", "Stainless steel"})
    F.Edit->Dictionary().Words.push_back(Grade);
  QTest::keyClicks(F.Edit, "l");
  ASSERT_NE(F.Edit->List(), nullptr);
  ASSERT_EQ(F.Edit->List()->count(), 5);
  // The room below the edit is 18 pixels: the list keeps its minimum of 50.
  EXPECT_EQ(F.Edit->List()->geometry(), QRect(10, 280, 145, 50));
  // "EElx" matches nothing, so the list has to go. Events are processed before the pointer is
  // read, so that a closing that was posted can finish.
  QTest::keyClick(F.Edit, 'x');
  QApplication::processEvents();
  EXPECT_EQ(F.Edit->List(), nullptr);
  // Typing alone does not end an entry, whether or not the list appears and disappears on the way.
  EXPECT_EQ(F.AfterEdits, 0);
}

TEST(DialogControls, AutoCompleteListOfElevenHundredIsFiveHundredHigh) {
  QWidget Form;
  // With 1200 pixels of form and an edit 24 high at the top, 1176 remain below. The room is
  // therefore not the limit, and the 500 checked at the end is the list's own maximum.
  Form.resize(400, 1200);
  auto* Edit = new TMavaEditControl(&Form);
  Edit->setGeometry(0, 0, 100, 24);
  Edit->SetAutoComplete(true);
  // The words run from "Plate 0" to "Plate 1099" and all contain the typed "p" regardless of case.
  // Even at one pixel a row, 1100 rows would pass 500.
  for (int i = 0; i < 1100; ++i) Edit->Dictionary().Words.push_back("Plate " + std::to_string(i));
  Form.show();
  Form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  Edit->setFocus();
  QTest::keyClick(Edit, 'p');
  ASSERT_NE(Edit->List(), nullptr);
  EXPECT_EQ(Edit->List()->height(), 500);
}

TEST(DialogControls, AfterEditOnceOnEnterOnceOnTabAndFromTheList) {
  TAutoCompleteForm F;
  // Enter reports the end of an entry even though nothing was typed.
  QTest::keyClick(F.Edit, Qt::Key_Return);
  EXPECT_EQ(F.AfterEdits, 1);
  // Tab is a key that ends the entry and also makes the edit lose the focus. The count may rise by
  // one for both together, from 1 to 2.
  QTest::keyClick(F.Edit, Qt::Key_Tab);
  EXPECT_FALSE(F.Edit->hasFocus());
  EXPECT_EQ(F.AfterEdits, 2);
  // Down into the list, Enter takes the entry and gives the focus back.
  F.Edit->setFocus();
  F.Edit->clear();
  QTest::keyClicks(F.Edit, "alu");
  ASSERT_TRUE(F.Edit->ListShowing());
  QTest::keyClick(F.Edit, Qt::Key_Down);
  // The edit loses the focus to its own list here, and that must not count as the end of an entry:
  // the count checked below is 3, not 4.
  EXPECT_TRUE(F.Edit->List()->hasFocus());
  QTest::keyClick(F.Edit->List(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(F.Edit->text(), "Aluminium");
  EXPECT_TRUE(F.Edit->hasFocus());
  // "Aluminium" has nine letters, so the cursor stands behind the last one and typing can go on
  // there.
  EXPECT_EQ(F.Edit->cursorPosition(), 9);
  EXPECT_EQ(F.AfterEdits, 3);
  EXPECT_EQ(F.Edit->List(), nullptr);
}

TEST(DialogControls, PasteEndsAnEntryAndEscapeUndoes) {
  TAutoCompleteForm F;
  // Without the list, the paste and Escape act on the edit alone.
  F.Edit->SetAutoComplete(false);
  QApplication::clipboard()->setText("Bronze");
  QTest::keyClick(F.Edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(F.Edit->text(), "Bronze");
  // The paste is reported at once, with no Enter or Tab after it. This also makes "Bronze" the
  // text that Escape goes back to.
  EXPECT_EQ(F.AfterEdits, 1);
  // The text is now "Bronzed", an unfinished change. Escape drops the "d", selects the restored
  // text and reports nothing, so the count stays at 1.
  QTest::keyClicks(F.Edit, "d");
  QTest::keyClick(F.Edit, Qt::Key_Escape);
  EXPECT_EQ(F.Edit->text(), "Bronze");
  EXPECT_EQ(F.Edit->selectedText(), "Bronze");
  EXPECT_EQ(F.AfterEdits, 1);
}

// --- colour panel and drop-down width -----------------------------------------

TEST(DialogControls, ColourPanelOpensOnlyFromItsStripWithTheLeftButton) {
  int Asked = 0, Selected = 0;
  // The chooser stands in for the modal dialog, which would otherwise wait for a user. It is
  // shared by the whole class and refers to the local counters, so it has to be taken out again at
  // the end.
  TMavaColorDialog::SetChooser([&](const QColor& Initial, QWidget*) -> std::optional<QColor> {
    ++Asked;
    // This holds on both calls: the first time silver is the panel's starting colour, the second
    // time SetColor has put it back before the key is pressed.
    EXPECT_EQ(Initial, QColor(0xC0, 0xC0, 0xC0));
    return QColor(10, 20, 30);
  });
  {
    TMavaColorDialog Panel;
    // At a width of 100 the strip starts at x = 84 and is 16 pixels wide. The clicks at 83 and 84
    // test both sides of that edge.
    Panel.resize(100, 24);
    Panel.OnSelectColor = [&](TMavaColorDialog*) { ++Selected; };
    Panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Panel));
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(50, 12));   // the colour
    QTest::mouseClick(&Panel, Qt::RightButton, {}, QPoint(90, 12));  // the strip, right button
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(83, 12));   // just left of it
    EXPECT_EQ(Asked, 0);
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(84, 12));  // its left edge
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Selected, 1);
    EXPECT_EQ(Panel.Color(), QColor(10, 20, 30));
    // The point lies left of the strip, in the part that shows the chosen colour.
    EXPECT_EQ(PixelAt(ControlPicture(Panel), 40, 12), qRgb(10, 20, 30) & 0xFFFFFF);
    // Setting the colour in code reports nothing; the keyboard opens the dialog.
    Panel.SetColor(QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(Selected, 1);
    Panel.setFocus();
    QTest::keyClick(&Panel, Qt::Key_Space);
    EXPECT_EQ(Asked, 2);
    Panel.setEnabled(false);
    // The same strip takes the left button when the panel is enabled, so the unchanged count is
    // due to the disabling.
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(90, 12));
    EXPECT_EQ(Asked, 2);
  }
  TMavaColorDialog::SetChooser(nullptr);
}

TEST(DialogControls, DropDownWidth) {
  QComboBox Combo;
  Combo.resize(120, 24);
  Combo.addItems({"Short", "A much longer entry than the box is wide"});
  // A width that is not negative is used as given, even where the longest entry needs more or
  // less; -1 asks for the width to be measured from the entries.
  AdjustDropDownWidth(&Combo, 300);
  EXPECT_EQ(Combo.view()->minimumWidth(), 300);
  AdjustDropDownWidth(&Combo, -1);
  const int Widest = Combo.fontMetrics().horizontalAdvance("A much longer entry than the box is wide");
  // The list must be more than 10 pixels wider than the longest text, because the view needs space
  // around it.
  EXPECT_GT(Combo.view()->minimumWidth(), Widest + 10);
  EXPECT_EQ(Combo.view()->minimumWidth(), DropDownListWidth(&Combo, -1));
}

// --- check list -----------------------------------------------------------------

struct TCheckListFixture {
  // Four entries whose text, object and mark can be told apart: "A" carries "a" and is the one
  // checked, "B" carries "b" and so on. After a move a test can thus see whether all three parts
  // went together.
  TMavaCheckListBox List;
  // One pair of old and new index for each reported move, in the order they were reported.
  std::vector<std::pair<int, int>> Reports;
  TCheckListFixture() {
    List.resize(200, 200);
    for (const char* Name : {"A", "B", "C", "D"}) List.AddEntry(Name, QString(Name).toLower(), *Name == 'A');
    List.OnAfterDragDrop = [this](TMavaCheckListBox*, int Old, int New) { Reports.push_back({Old, New}); };
    List.show();
  }
  std::string Order() const {
    std::string S;
    for (int i = 0; i < List.count(); ++i) S += List.item(i)->text().toStdString();
    return S;
  }
  // A real drop event at the centre of entry On (-1: below the last).
  bool Drop(QMimeData* Data, int On) {
    // The empty space under the last entry is a target of its own. The list is 200 high so that
    // four rows leave enough of it.
    const QPoint At = On >= 0 ? List.visualItemRect(List.item(On)).center()
                              : QPoint(10, List.visualItemRect(List.item(List.count() - 1)).bottom() + 20);
    // Enter, move and drop follow each other as in a real drag, and go to the viewport because
    // item views receive drag events there. The events merely borrow Data; this method takes it
    // over and frees it on both ways out.
    QDragEnterEvent Enter(At, Qt::MoveAction, Data, Qt::LeftButton, {});
    QApplication::sendEvent(List.viewport(), &Enter);
    QDragMoveEvent Move(At, Qt::MoveAction, Data, Qt::LeftButton, {});
    QApplication::sendEvent(List.viewport(), &Move);
    // A refused move ends the drag, as Qt delivers no drop on a target that did not accept it.
    if (!Move.isAccepted()) {
      delete Data;
      return false;
    }
    QDropEvent DropHere(At, Qt::MoveAction, Data, Qt::LeftButton, {});
    QApplication::sendEvent(List.viewport(), &DropHere);
    delete Data;
    return DropHere.isAccepted();
  }
};

TEST(DialogControls, CheckListDropTableWithMarksAndObjects) {
  // The entry lands in front of the one it is dropped on. Moving down, taking it out shifts the
  // rest up: 0 on 3 goes in front of D, at index 2. In front of the direct neighbour would mean no
  // move, so 0 on 1 changes places with it and ends at 1, just as 0 on 2 does. Moving up, 3 on 1
  // gives 1. Below the last entry gives 3.
  const struct {
    int Drag, On;
    const char* Order;
    int New;
  } Cases[] = {{0, 1, "BACD", 1}, {0, 2, "BACD", 1}, {0, 3, "BCAD", 2}, {3, 1, "ADBC", 1}, {0, -1, "BCDA", 3}};
  for (const auto& c : Cases) {
    TCheckListFixture F;
    ASSERT_TRUE(F.Drop(F.List.EntryMimeData(c.Drag), c.On)) << c.Drag;
    EXPECT_EQ(F.Order(), c.Order);
    ASSERT_EQ(F.Reports.size(), 1u);
    EXPECT_EQ(F.Reports[0], std::make_pair(c.Drag, c.New));
    // The mark of A and every object travel with their entries.
    for (int i = 0; i < 4; ++i) {
      // The text serves as the key, since the index of an entry differs from case to case.
      const QString Text = F.List.item(i)->text();
      EXPECT_EQ(F.List.Object(i).toString(), Text.toLower());
      EXPECT_EQ(F.List.Checked(i), Text == "A");
    }
  }
}

TEST(DialogControls, CheckListRefusesDragsFromOtherControls) {
  TCheckListFixture F;
  TMavaCheckListBox Other;
  Other.AddEntry("X");
  // This data has the right form but comes from another list, so the source has to be checked as
  // well as the format. The plain text below has no entry format, though "A" is also the name of
  // an entry here.
  EXPECT_FALSE(F.Drop(Other.EntryMimeData(0), 1));
  auto* Plain = new QMimeData;
  Plain->setText("A");
  EXPECT_FALSE(F.Drop(Plain, 2));
  EXPECT_EQ(F.Order(), "ABCD");
  EXPECT_TRUE(F.Reports.empty());
  // The drag image is the entry's text, black on a see-through ground.
  const QImage Picture = F.List.DragPixmap(1).toImage();
  EXPECT_EQ(Picture.height(), F.List.fontMetrics().height());
  // The corner pixel has an alpha of 0, so the control under the dragged text stays visible around
  // it.
  EXPECT_EQ(qAlpha(Picture.pixel(0, 0)), 0);
}

TEST(DialogControls, CheckListScrollsWhileADragIsNearItsEdges) {
  TMavaCheckListBox List;
  for (int i = 0; i < 40; ++i) List.AddEntry(QString("Section %1").arg(i));
  List.resize(150, 100);
  List.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
  // Starting at 10 leaves room to scroll both ways.
  List.verticalScrollBar()->setValue(10);
  // Each call is a new drag that ends without a drop, hence the pointer that frees the data
  // itself. The scroll position carries over from one call to the next.
  auto MoveAt = [&](int Y) {
    std::unique_ptr<QMimeData> Data(List.EntryMimeData(0));
    QDragEnterEvent Enter(QPoint(20, 50), Qt::MoveAction, Data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(List.viewport(), &Enter);
    QDragMoveEvent Move(QPoint(20, Y), Qt::MoveAction, Data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(List.viewport(), &Move);
    return List.verticalScrollBar()->value();
  };
  // The three calls depend on their order: near the top the value goes from 10 to 9, near the
  // bottom from 9 back to 10, and in the middle it stays at 10.
  EXPECT_EQ(MoveAt(2), 9);
  EXPECT_EQ(MoveAt(List.viewport()->height() - 3), 10);
  EXPECT_EQ(MoveAt(50), 10);
}

TEST(DialogControls, CheckListMovesByKeyboard) {
  TCheckListFixture F;
  F.List.setFocus();
  F.List.setCurrentRow(0);
  QTest::keyClick(&F.List, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(F.Order(), "BACD");
  // The current row follows the moved entry, so pressing the key again carries on with "A" and not
  // with the entry that took its place.
  EXPECT_EQ(F.List.currentRow(), 1);
  QTest::keyClick(&F.List, Qt::Key_Down, Qt::ControlModifier);
  QTest::keyClick(&F.List, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(F.Order(), "BCDA");
  QTest::keyClick(&F.List, Qt::Key_Down, Qt::ControlModifier);  // already last
  EXPECT_EQ(F.Order(), "BCDA");
  QTest::keyClick(&F.List, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(F.Order(), "BCAD");
  // Five key presses give four reports, because the one at the end of the list moved nothing.
  EXPECT_EQ(F.Reports, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 2}}));
  EXPECT_TRUE(F.List.Checked(2));
  QAccessibleInterface* A = QAccessible::queryAccessibleInterface(&F.List);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->role(), QAccessible::List);
}

// --- tree -------------------------------------------------------------------------

TEST(DialogControls, TreeHeaderBandsAndExpandBoxes) {
  // The theme is shared by all tests in the process, so a fixed starting state is needed before
  // comparing pixels with literal colours.
  TThemeTools::ResetTheme();
  TMavaTreeView Tree;
  Tree.resize(220, 200);
  // Hull and Deck are first-level nodes and get header bands. Plate 1 has a child and stays
  // collapsed, which gives it an expand box with a plus. Deck has rows above it, so the line over
  // its band can be seen.
  auto* Hull = new QTreeWidgetItem(&Tree, QStringList{"Hull"});
  auto* Plate = new QTreeWidgetItem(Hull, QStringList{"Plate 1"});
  new QTreeWidgetItem(Plate, QStringList{"Seam"});
  new QTreeWidgetItem(Hull, QStringList{"Plate 2"});
  auto* Deck = new QTreeWidgetItem(&Tree, QStringList{"Deck"});
  Tree.expandItem(Hull);
  std::vector<QTreeWidgetItem*> Drawn;
  Tree.OnBeforeDrawText = [&](QTreeWidgetItem* Node, QFont& Font, QColor&) {
    Drawn.push_back(Node);
    Font.setBold(Node == Hull);
  };
  Tree.SetPixelsPerInch(96);
  Tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tree));
  QImage I = ControlPicture(*Tree.viewport());
  const QRect DeckRow = Tree.visualItemRect(Deck);
  // A column near the right edge, clear of the captions, so the pixels read there belong to the
  // background.
  const int Right = Tree.viewport()->width() - 3;
  // A grey band with silver lines along its top and bottom, full width.
  EXPECT_EQ(PixelAt(I, Right, DeckRow.center().y()), 0xEEEEEEu);
  // The upper line lies one pixel above the row, on the last pixel line of the row before it, and
  // the lower one a pixel above the row's own bottom. Painting rows in another order could cover
  // the upper line.
  EXPECT_EQ(PixelAt(I, Right, DeckRow.top() - 1), 0xC0C0C0u);
  EXPECT_EQ(PixelAt(I, Right, DeckRow.bottom() - 1), 0xC0C0C0u);
  const QRect PlateRow = Tree.visualItemRect(Plate);
  EXPECT_EQ(PixelAt(I, Right, PlateRow.center().y()), Tree.palette().color(QPalette::Base).rgb() & 0xFFFFFF);
  // The picture grabbed above ran the draw handler, which collected the nodes.
  EXPECT_NE(std::find(Drawn.begin(), Drawn.end(), Plate), Drawn.end());  // the node, not the tree
  // The expand box of Plate 1: 7 pixels of silver outline at 96 pixels per inch.
  QRect Box = Tree.ExpandBoxRect(Plate);
  // QRect::right() is left + width - 1, so right() is the last pixel of the outline and right() +
  // 1 the first one outside.
  EXPECT_EQ(Box.width(), 7);
  EXPECT_EQ(PixelAt(I, Box.left(), Box.center().y()), 0xC0C0C0u);
  EXPECT_EQ(PixelAt(I, Box.right(), Box.center().y()), 0xC0C0C0u);
  EXPECT_NE(PixelAt(I, Box.right() + 1, Box.top()), 0xC0C0C0u);
  // Collapsed: a plus, with its vertical stroke.
  EXPECT_EQ(PixelAt(I, Box.center().x(), Box.top() + 2), Tree.palette().color(QPalette::Text).rgb() & 0xFFFFFF);
  // At 192 pixels per inch the box is 13 wide.
  Tree.SetPixelsPerInch(192);
  Tree.viewport()->repaint();
  I = ControlPicture(*Tree.viewport());
  Box = Tree.ExpandBoxRect(Plate);
  // Doubling 7 would give 14. The width of 13 is odd like 7, so the plus still has one middle
  // column.
  EXPECT_EQ(Box.width(), 13);
  EXPECT_EQ(PixelAt(I, Box.right(), Box.center().y()), 0xC0C0C0u);
  QAccessibleInterface* A = QAccessible::queryAccessibleInterface(&Tree);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->role(), QAccessible::Tree);
  // Without headers the first level looks like every other node.
  Tree.SetShowHeaders(false);
  I = ControlPicture(*Tree.viewport());
  EXPECT_EQ(PixelAt(I, Right, DeckRow.center().y()), Tree.palette().color(QPalette::Base).rgb() & 0xFFFFFF);
  EXPECT_EQ(PixelAt(I, Right, DeckRow.bottom() - 1), Tree.palette().color(QPalette::Base).rgb() & 0xFFFFFF);
}

// --- button -----------------------------------------------------------------------

TEST(DialogControls, ButtonImageBoxWrappingAndAction) {
  // Declared before the form so that it outlives the button, which is given its address.
  TRibbonImageList Images(16, 16);
  QImage Red(16, 16, QImage::Format_ARGB32);
  Red.fill(qRgb(255, 0, 0));
  Images.Add(Red);
  QWidget Form;
  auto* B = new TMavaButton(&Form);
  B->SetImages(&Images);
  B->SetImageIndex(0);
  B->setText("&Move");
  B->setGeometry(10, 10, 90, 30);
  Form.resize(200, 200);
  Form.show();
  Form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  // The box is the height less 3 pixels at each end: 30 - 6 = 24. At a height of 20 that would
  // leave 14, less than the image, so below it keeps 16 and is centred: (20 - 16) / 2 = 2.
  EXPECT_EQ(B->ImageRect(), QRect(3, 3, 16, 24));
  QImage I = ControlPicture(*B);
  // The box starts at 3 and the offset is 2, so 5 is the first red pixel and 4 is still the face.
  EXPECT_EQ(PixelAt(I, 5, 5), 0xFF0000u);  // drawn 2 pixels into its box
  EXPECT_NE(PixelAt(I, 4, 4), 0xFF0000u);
  B->resize(90, 20);
  EXPECT_EQ(B->ImageRect(), QRect(3, 2, 16, 16));

  // An action: caption, state and the click come from it, OnClick never runs.
  QAction Action("&Orient");
  Action.setCheckable(true);
  int Triggered = 0, Clicked = 0;
  QObject::connect(&Action, &QAction::triggered, [&] { ++Triggered; });
  B->OnClick = [&](TMavaButton*) { ++Clicked; };
  B->SetAction(&Action);
  EXPECT_EQ(B->text(), "&Orient");
  // Triggering a checkable action also toggles it, which is why the button is found checked
  // afterwards.
  QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_EQ(Triggered, 1);
  EXPECT_EQ(Clicked, 0);
  EXPECT_TRUE(B->hasFocus());  // a click takes the focus
  EXPECT_TRUE(B->Checked());   // the action's checked state follows
  Action.setEnabled(false);
  EXPECT_FALSE(B->isEnabled());
  QAccessibleInterface* A = QAccessible::queryAccessibleInterface(B);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->role(), QAccessible::Button);
  // The ampersand marks the shortcut letter and must not be read out.
  EXPECT_EQ(A->text(QAccessible::Name), "Orient");
  // Without an action the click runs OnClick once.
  B->SetAction(nullptr);
  // The disabled action had switched the button off, and a disabled button takes no click. It is
  // enabled by hand, so the test does not rely on SetAction doing so.
  B->setEnabled(true);
  QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_EQ(Clicked, 1);
  EXPECT_EQ(Triggered, 1);
}

TEST(DialogControls, AFlatButtonWithoutHoverShowsOnlyItsCaption) {
  QWidget Form;
  Form.resize(120, 60);
  // Ground and face get clearly different colours, so one pixel tells which of them was painted.
  QPalette P = Form.palette();
  P.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
  P.setColor(QPalette::Button, QColor(0xE0, 0xE0, 0xE0));
  Form.setPalette(P);
  Form.setAutoFillBackground(true);
  auto* B = new TMavaButton(&Form);
  B->setText("Go");
  B->setGeometry(10, 10, 80, 30);
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  // The form is grabbed, not the button, because the ground behind a flat button is painted by the
  // form. The point is 2 pixels inside the button's corner, away from the caption.
  EXPECT_EQ(PixelAt(ControlPicture(Form), 12, 12), 0xE0E0E0u);  // a face
  B->SetFlat(true);
  EXPECT_EQ(PixelAt(ControlPicture(Form), 12, 12), 0x204060u);  // the ground shows
  B->SetChecked(true);
  EXPECT_NE(PixelAt(ControlPicture(Form), 12, 12), 0x204060u);  // checked shows its face
}

TEST(DialogControls, ButtonCaptionWrapsToCentredLines) {
  TMavaButton B;
  B.setText("Move the selected points");
  const int Line = B.fontMetrics().height();
  // The width has room for "Move the" and little more, so the caption cannot stay on one line,
  // while four lines of height leave space above and below the wrapped text.
  B.resize(B.fontMetrics().horizontalAdvance("Move the") + 12, 4 * Line);
  B.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&B));
  const QImage I = ControlPicture(B);
  // Rows with black text: more than one line's worth, centred vertically.
  int First = -1, Last = -1;
  // Pure black counts as text. The outermost rows and columns are left out so that a dark frame is
  // not taken for it.
  for (int y = 0; y < I.height(); ++y)
    for (int x = 3; x < I.width() - 3; ++x)
      if (PixelAt(I, x, y) == 0 && y > 1 && y < I.height() - 2) {
        if (First < 0) First = y;
        Last = y;
      }
  ASSERT_GE(First, 0);
  EXPECT_GT(Last - First, Line);
  // The free space above the first text row is compared with that below the last. Half a line is
  // allowed because capitals and descenders do not fill their lines evenly.
  EXPECT_NEAR(First, I.height() - 1 - Last, Line / 2 + 1);
}

// --- themed label, group box, splitter ----------------------------------------

struct TThemeReset {
  // The theme is shared state, and a destructor also runs when a failed ASSERT leaves the test
  // early. Declared first in a test, it acts after the controls there are destroyed.
  ~TThemeReset() { TThemeTools::ResetTheme(); }
};

TEST(DialogControls, ThemedLabelDrawsThemeGreyOrAsThePlatform) {
  TThemeReset Reset;
  TThemeTools::ResetTheme();
  TRibbonAppearance Look;
  Look.Reset(static_cast<TRibbonStyle>(4));
  TThemeTools::SetTheme(4, &Look);
  TThemeTools::SetGlobalMode(TComponentThemeMode::ctForceAllComponents);
  TThemedLabel Label("Displacement");
  Label.resize(120, 20);
  // Disabled, so that the caption is drawn in the theme's grey text colour.
  Label.setEnabled(false);
  const QColor Grey = ToQColor(TThemeTools::ThemeColor(clGrayText, TComponentThemeMode::ctThemedComponentsOnly));
  const QImage Themed = ControlPicture(Label);
  int GreyPixels = 0;
  for (int y = 0; y < Themed.height(); ++y)
    for (int x = 0; x < Themed.width(); ++x) GreyPixels += PixelAt(Themed, x, y) == (Grey.rgb() & 0xFFFFFF);
  // Smoothed glyph edges have mixed colours and do not match exactly, so the test asks for a
  // modest number of full grey pixels.
  EXPECT_GT(GreyPixels, 10);
  // ctWindowsTheme: exactly the platform label.
  TThemeTools::SetGlobalMode(TComponentThemeMode::ctThemedComponentsOnly);
  // The forcing global mode is lifted just before this, so that the label's own mode decides.
  Label.SetThemeMode(TComponentThemeMode::ctWindowsTheme);
  QLabel Plain("Displacement");
  Plain.resize(120, 20);
  Plain.setEnabled(false);
  EXPECT_EQ(ControlPicture(Label), ControlPicture(Plain));
  // A label names its buddy for screen readers.
  QWidget Form;
  auto* Name = new TThemedLabel("&Name", &Form);
  auto* Edit = new TMavaEditControl(&Form);
  Name->setBuddy(Edit);
  QAccessibleInterface* A = QAccessible::queryAccessibleInterface(Edit);
  ASSERT_NE(A, nullptr);
  // The edit has no name of its own; Qt takes it from the label whose buddy it is and drops the
  // ampersand.
  EXPECT_EQ(A->text(QAccessible::Name), "Name");
}

TEST(DialogControls, GroupBoxCaptionFivePixelsInAndThemedBand) {
  TThemeReset Reset;
  TThemeTools::ResetTheme();
  TThemedGroupBox Box("Hull");
  Box.resize(200, 80);
  QImage I = ControlPicture(Box);
  const QColor Text = ToQColor(clCaptionText);
  int FirstX = -1;
  // Columns are searched from the left for the first pixel that is neither ground nor frame line,
  // which is where the caption's first letter begins. The topmost row is skipped.
  for (int x = 0; x < 60 && FirstX < 0; ++x)
    for (int y = 0; y < Box.fontMetrics().height(); ++y)
      if (PixelAt(I, x, y) != (Box.palette().color(QPalette::Window).rgb() & 0xFFFFFF) && y != 0 &&
          PixelAt(I, x, y) != (ToQColor(cl3DLight).rgb() & 0xFFFFFF)) {
        FirstX = x;
        break;
      }
  // A letter may start a little right of its text origin, so up to 2 pixels more than 5 are
  // accepted; the rectangle itself is checked exactly.
  EXPECT_GE(FirstX, 5);
  EXPECT_LE(FirstX, 7);
  EXPECT_EQ(Box.CaptionRect().left(), 5);
  // Children sit one pixel in, below the caption, also after a new title.
  Box.SetTitle("Deck");
  // With a caption height h the area starts at h + 1 and is 78 - h high, so it ends at 79 of 80
  // and leaves one pixel for the frame. Across, 200 - 2 = 198.
  EXPECT_EQ(Box.contentsRect(), QRect(1, Box.fontMetrics().height() + 1, 198, 78 - Box.fontMetrics().height()));
  (void)Text;
  // The frame line runs at half the caption height, right of the caption.
  EXPECT_EQ(PixelAt(I, 150, Box.fontMetrics().height() / 2), ToQColor(cl3DLight).rgb() & 0xFFFFFF);
  // Themed: a band across the top in the contrast of the face.
  TRibbonAppearance Look;
  Look.Reset(static_cast<TRibbonStyle>(4));
  TThemeTools::SetTheme(4, &Look);
  TThemeTools::SetGlobalMode(TComponentThemeMode::ctForceAllComponents);
  // The first picture shows the unthemed box, so a new one is needed after the theme is set.
  I = ControlPicture(Box);
  using M = TComponentThemeMode;
  const QColor Band = ToQColor(TThemeTools::ContrastColor(TThemeTools::ThemeColor(clBtnFace, M::ctForceAllComponents), 30));
  // The point is left of the caption, which starts at 5, so it shows the band alone.
  EXPECT_EQ(PixelAt(I, 2, 2), Band.rgb() & 0xFFFFFF);
  EXPECT_EQ(PixelAt(I, 0, 40), ToQColor(TThemeTools::ThemeColor(cl3DLight, M::ctForceAllComponents)).rgb() & 0xFFFFFF);
  QAccessibleInterface* A = QAccessible::queryAccessibleInterface(&Box);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->text(QAccessible::Name), "Deck");
}

TEST(DialogControls, TheThemePassTakesThemAsThemedControls) {
  TThemeReset Reset;
  TRibbonAppearance Look;
  Look.Reset(static_cast<TRibbonStyle>(4));
  TThemeTools::SetTheme(4, &Look);
  TThemeTools::SetGlobalMode(TComponentThemeMode::ctForceAllComponents);
  QWidget Form;
  auto* Label = new TThemedLabel("Draft", &Form);
  auto* Box = new TThemedGroupBox("Hull", &Form);
  auto* Splitter = new TThemedSplitter(Qt::Horizontal, &Form);
  // The list type is spelled out because the three pointers have different types and none could be
  // deduced.
  for (QWidget* W : std::initializer_list<QWidget*>{Label, Box, Splitter})
    EXPECT_TRUE(TThemeTools::IsThemedControl(W));
  // The second argument names the controls to leave out. They are set to ctWindowsTheme, while the
  // label gets the themed mode.
  TThemeTools::ApplyTheme(&Form, {Splitter});
  EXPECT_EQ(Splitter->ThemeMode(), TComponentThemeMode::ctWindowsTheme);  // exempted
  EXPECT_EQ(Label->ThemeMode(), TComponentThemeMode::ctThemedComponentsOnly);
}

TEST(DialogControls, SplitterGripperCentredAlongTheBar) {
  TThemeReset Reset;
  TThemeTools::ResetTheme();
  TRibbonAppearance Look;
  Look.Reset(static_cast<TRibbonStyle>(4));
  TThemeTools::SetTheme(4, &Look);
  TThemeTools::SetGlobalMode(TComponentThemeMode::ctForceAllComponents);
  TThemedSplitter Splitter(Qt::Horizontal);
  Splitter.addWidget(new QWidget);
  Splitter.addWidget(new QWidget);
  Splitter.setHandleWidth(5);
  // The bar takes 5 pixels of the width and leaves 200 for the two panes. A horizontal splitter
  // has an upright bar, so its length is the full height of 300.
  Splitter.resize(205, 300);
  Splitter.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Splitter));
  // Qt numbers the handles by the widget to their right or below; handle 0 is hidden, and 1 is the
  // bar between the two panes.
  auto* Handle = static_cast<TThemedSplitterHandle*>(Splitter.handle(1));
  ASSERT_EQ(Handle->height(), 300);
  const QRect G = Handle->GripperRect();
  EXPECT_EQ(G.height(), TThemeTools::ScaleByDPI(30, Handle->logicalDpiY()));
  EXPECT_NEAR(G.center().y(), 150, 1);
  const QImage I = ControlPicture(*Handle);
  const QRgb Dot = ToQColor(TThemeTools::ThemeColor(clGrayText, TComponentThemeMode::ctThemedComponentsOnly)).rgb() & 0xFFFFFF;
  int Top = -1, Bottom = -1;
  for (int y = 0; y < I.height(); ++y)
    for (int x = 0; x < I.width(); ++x)
      if (PixelAt(I, x, y) == Dot) {
        if (Top < 0) Top = y;
        Bottom = y;
      }
  ASSERT_GE(Top, 0);
  // The middle of the painted rows is checked as well as the rectangle, so a gripper drawn off its
  // own rectangle would be noticed.
  EXPECT_NEAR((Top + Bottom) / 2.0, 150, 2);
  // Row 10 is far above the gripper, so the plain bar shows there.
  EXPECT_EQ(PixelAt(I, 2, 10), ToQColor(TThemeTools::ThemeColor(clBtnFace, TComponentThemeMode::ctThemedComponentsOnly)).rgb() & 0xFFFFFF);
  // With the system colours the platform paints, without our gripper.
  Splitter.SetThemeMode(TComponentThemeMode::ctWindowsTheme);
  const QImage Plain = ControlPicture(*Handle);
  int Dots = 0;
  for (int y = 0; y < Plain.height(); ++y)
    for (int x = 0; x < Plain.width(); ++x) Dots += PixelAt(Plain, x, y) == Dot;
  // The platform's own painting may happen to use the same grey in a few pixels, so a handful is
  // tolerated.
  EXPECT_LT(Dots, 4);
}

}  // namespace
