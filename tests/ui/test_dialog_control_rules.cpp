#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/MavaDialogControlRules.h"

namespace {

TEST(DialogControlRules, DictionaryMatchesAnywhereIgnoringCase) {
  TMavaDictionary D;
  D.Words = {"Steel", "Aluminium", "Stainless steel"};
  std::vector<std::string> M{"stale"};
  EXPECT_TRUE(D.HasMatch("EE"));
  EXPECT_TRUE(D.FindMatches("EE", M));
  EXPECT_EQ(M, (std::vector<std::string>{"Steel", "Stainless steel"}));
  EXPECT_TRUE(D.FindMatches("min", M));
  EXPECT_EQ(M, (std::vector<std::string>{"Aluminium"}));
  EXPECT_FALSE(D.HasMatch("x"));
  EXPECT_FALSE(D.FindMatches("x", M));
  EXPECT_TRUE(M.empty());
}

TEST(DialogControlRules, AutoCompleteListHeights) {
  const QRect Edit(10, 250, 100, 30);  // bottom at 280
  // Capped by the room below the edit in a form 300 high, never under 50.
  EXPECT_EQ(AutoCompletePlace(Edit, 5, 16, 300).Box, QRect(10, 280, 125, 50));
  // Eleven hundred matches: 500 pixels.
  EXPECT_EQ(AutoCompletePlace(QRect(0, 0, 80, 20), 1100, 16, 2000).Box.height(), 500);
  // Two matches: (2 + 1) item heights + 5.
  EXPECT_EQ(AutoCompletePlace(QRect(0, 0, 80, 20), 2, 16, 2000).Box, QRect(0, 20, 105, 53));
  // Without a form the list goes 2 pixels below the edit, uncapped by room.
  EXPECT_EQ(AutoCompletePlace(Edit, 5, 16, -1).Box, QRect(10, 282, 125, 101));
}

TEST(DialogControlRules, CheckListDropTable) {
  // Entries A B C D.
  const struct {
    int Drag, DropOn;
    const char* Result;
  } Cases[] = {{0, 1, "BACD"}, {0, 2, "BACD"}, {0, 3, "BCAD"}, {3, 1, "ADBC"},
               {0, -1, "BCDA"}, {0, 0, "ABCD"}, {2, 0, "CABD"}, {1, 3, "ACBD"}};
  for (const auto& c : Cases) {
    std::vector<char> L{'A', 'B', 'C', 'D'};
    const int New = CheckListDropIndex(c.Drag, c.DropOn, 4);
    MoveListEntry(L, c.Drag, New);
    EXPECT_EQ(std::string(L.begin(), L.end()), c.Result) << c.Drag << " on " << c.DropOn;
    EXPECT_EQ(L[New], "ABCD"[c.Drag]);  // the reported index is where the entry is
  }
  EXPECT_EQ(CheckListDropIndex(-1, 2, 4), -1);
  EXPECT_EQ(CheckListDropIndex(4, 2, 4), -1);
}

TEST(DialogControlRules, KeyboardMovesAreDropsOnePlaceAway) {
  const struct {
    int Index;
    bool Up;
    const char* Result;
  } Cases[] = {{1, true, "BACD"}, {0, false, "BACD"}, {2, false, "ABDC"}, {3, true, "ABDC"}};
  for (const auto& c : Cases) {
    std::vector<char> L{'A', 'B', 'C', 'D'};
    const int On = CheckListKeyDropOn(c.Index, c.Up, 4);
    ASSERT_NE(On, -2);
    MoveListEntry(L, c.Index, CheckListDropIndex(c.Index, On, 4));
    EXPECT_EQ(std::string(L.begin(), L.end()), c.Result);
  }
  EXPECT_EQ(CheckListKeyDropOn(0, true, 4), -2);
  EXPECT_EQ(CheckListKeyDropOn(3, false, 4), -2);
  EXPECT_EQ(CheckListKeyDropOn(0, false, 1), -2);
}

TEST(DialogControlRules, CheckListScrollZones) {
  EXPECT_EQ(CheckListScrollStep(4, 100), -1);
  EXPECT_EQ(CheckListScrollStep(5, 100), 0);
  EXPECT_EQ(CheckListScrollStep(94, 100), 0);
  EXPECT_EQ(CheckListScrollStep(95, 100), 1);
}

TEST(DialogControlRules, ButtonImageAndTextBoxes) {
  // 16-pixel images: 24 high from 3 in a 30-pixel button, 16 high in a 20-pixel one.
  TMavaWinBox B = ButtonImageBox(80, 30, 16, 16, true);
  EXPECT_EQ(B.Top, 3);
  EXPECT_EQ(B.Height(), 24);
  EXPECT_EQ(B.Left, 3);
  EXPECT_EQ(B.Width(), 16);
  B = ButtonImageBox(80, 20, 16, 16, true);
  EXPECT_EQ(B.Top, 2);
  EXPECT_EQ(B.Height(), 16);
  // Without a caption the image is centred; tiny buttons keep a 1-pixel margin.
  EXPECT_EQ(ButtonImageBox(40, 30, 16, 16, false).Left, 12);
  const TMavaWinBox Tiny = ButtonImageBox(10, 10, 16, 16, false);
  EXPECT_EQ(Tiny.Left, 1);
  EXPECT_EQ(Tiny.Top, 1);
  EXPECT_EQ(Tiny.Right, 7);
  EXPECT_EQ(Tiny.Bottom, 9);
  const TMavaWinBox Image = ButtonImageBox(80, 30, 16, 16, true);
  const TMavaWinBox T = ButtonTextBox(80, 30, &Image);
  EXPECT_EQ(T.Left, 20);
  EXPECT_EQ(T.Right, 77);
  EXPECT_EQ(ButtonTextBox(80, 30, nullptr).Left, 3);
}

TEST(DialogControlRules, TreeExpandBoxAndLines) {
  EXPECT_EQ(2 * TreeExpandBoxHalf(96) + 1, 7);
  EXPECT_EQ(2 * TreeExpandBoxHalf(192) + 1, 13);
  EXPECT_EQ(TreeExpandBoxHalf(72), 3);  // never smaller than at 96
  EXPECT_EQ(TreeLineX(19, 0), 9);
  EXPECT_EQ(TreeLineX(19, 2), 47);
}

TEST(DialogControlRules, SplitterGripperAndGroupCaption) {
  // A splitter 5 wide and 300 high: a gripper 30 high centred at 150.
  const TMavaWinBox G = SplitterGripperBox({0, 0, 5, 300}, true, 5, 30);
  EXPECT_EQ(G.Top, 135);
  EXPECT_EQ(G.Bottom, 165);
  EXPECT_EQ((G.Top + G.Bottom) / 2, 150);
  const TMavaWinBox Whole = SplitterGripperBox({0, 0, 5, 300}, true, -1, -1);
  EXPECT_EQ(Whole.Top, 0);
  EXPECT_EQ(Whole.Bottom, 300);
  const TMavaWinBox H = SplitterGripperBox({0, 0, 300, 5}, false, 40, 5);
  EXPECT_EQ(H.Left, 130);
  EXPECT_EQ(H.Right, 170);
  // The caption begins 5 pixels in and is whole; a wide caption is cut at the box.
  const TMavaWinBox C = GroupBoxCaptionBox(200, 14, 60);
  EXPECT_EQ(C.Left, 5);
  EXPECT_EQ(C.Right, 65);
  EXPECT_EQ(C.Bottom, 14);
  EXPECT_EQ(GroupBoxCaptionBox(50, 14, 300).Right, 45);
}

TEST(DialogControlRules, ColourPanelStripAndDropDownWidth) {
  const TMavaWinBox B = ColorPanelButtonBox(100, 24);
  EXPECT_EQ(B.Left, 84);
  EXPECT_EQ(B.Width(), 14);
  EXPECT_TRUE(ColorPanelHitsButton(100, 24, 84, 2));
  EXPECT_TRUE(ColorPanelHitsButton(100, 24, 98, 22));
  EXPECT_FALSE(ColorPanelHitsButton(100, 24, 83, 12));
  EXPECT_FALSE(ColorPanelHitsButton(100, 24, 99, 12));
  EXPECT_FALSE(ColorPanelHitsButton(100, 24, 90, 1));
  // A minimum wider than the combo box is taken exactly.
  EXPECT_EQ(DropDownWidth(300, 120, {80, 400}, 17, 17), 300);
  // -1: the widest entry plus the scroll bar and the margin.
  EXPECT_EQ(DropDownWidth(-1, 120, {80, 200, 150}, 17, 17), 244);
  EXPECT_EQ(DropDownWidth(100, 120, {80}, 17, 17), 144);
}

TEST(DialogControlRules, RealTexts) {
  EXPECT_FALSE(MavaLabelCaptionIsText("Length", "_Label3"));
  EXPECT_TRUE(MavaLabelCaptionIsText("Length", "Label1"));
  EXPECT_FALSE(MavaLabelCaptionIsText("label", "Label1"));
  EXPECT_FALSE(MavaLabelCaptionIsText("Label1", "Label1"));
  for (const char* Placeholder : {"", "[-]", "[M]", "-", " ", "_x"})
    EXPECT_FALSE(MavaLabelCaptionIsText(Placeholder, "Units")) << Placeholder;
  EXPECT_FALSE(ThemedLabelCaptionIsText("Label12", "Caption"));
  EXPECT_FALSE(ThemedLabelCaptionIsText("label", "Caption"));
  EXPECT_TRUE(ThemedLabelCaptionIsText("Label 12", "Caption"));
  EXPECT_TRUE(ThemedLabelCaptionIsText("Labels", "Caption"));
  EXPECT_TRUE(MavaEditTextIsText("Orlavo", "ProjectName"));
  EXPECT_FALSE(MavaEditTextIsText("ProjectName", "ProjectName"));
  EXPECT_FALSE(MavaEditTextIsText("", "ProjectName"));
}

}  // namespace

TEST(DialogControlRules, PickFormsStackTheirPartsAndShowEightToTwentyRows) {
  struct TRows {
    std::size_t Items;
    int Rows;
  } Rows[] = {{0, 8}, {3, 8}, {8, 8}, {13, 13}, {20, 20}, {21, 20}, {100000, 20}};
  for (const TRows& R : Rows) EXPECT_EQ(PickListHeight(R.Items, 17), 17 * R.Rows + 10) << R.Items;
  const TMavaPickFormLayout L = PickFormLayout(405, 12, 40, 350, 120, 33, 57);
  EXPECT_EQ(L.Control, QRect(12, 45, 381, 350));
  EXPECT_EQ(L.Ok, QRect(57, 410, 120, 33));
  // Cancel mirrors OK: as far from the right edge as OK from the left.
  EXPECT_EQ(405 - (L.Cancel.x() + L.Cancel.width()), L.Ok.x());
  EXPECT_EQ(L.Cancel.y(), L.Ok.y());
  EXPECT_EQ(L.ClientHeight, 410 + 33 + 13);
}
