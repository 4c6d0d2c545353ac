// Drop-down menu entries: image cells, widths and the recent-file lines.
#include <gtest/gtest.h>

#include "ui/RibbonMenuEntry.h"

namespace {
const TFixedTextMeasurer MenuMeasurer{50};
const TTextFont MenuFont{"default", 12, false};  // 6 px a character
}  // namespace

TEST(ribbon_MenuEntry, ImageCellsAndWidths) {
  TRibbonMenuEntry e;
  e.Caption = u"Open";
  e.ImageIndex = 0;
  EXPECT_EQ(RibbonMenuImageSize(e, {true, 48, 48, 3}, 96), (TRibbonMenuSize{32, 32}));
  EXPECT_EQ(RibbonMenuImageSize(e, {true, 16, 24, 3}, 96), (TRibbonMenuSize{16, 24}));
  EXPECT_EQ(RibbonMenuImageSize(e, {true, 48, 48, 3}, 192), (TRibbonMenuSize{64, 64}));
  // Without image or bitmap: 35 + ">" + caption + 2 + 24; height 12 + 4 + 2.
  TRibbonMenuEntry plain;
  plain.Caption = u"Open";
  EXPECT_EQ(MeasureRibbonMenuEntry(plain, {}, MenuFont, MenuMeasurer, 96, u"", u""),
            (TRibbonMenuSize{35 + 6 + 24 + 2 + 24, 12 + 4 + 2}));
  TRibbonMenuEntry sep;
  sep.Caption = u"-";
  EXPECT_EQ(MeasureRibbonMenuEntry(sep, {}, TTextFont{"default", 40, false}, MenuMeasurer, 96, u"", u"").Height, 10);
}

TEST(ribbon_MenuEntry, LockLineIsRedAndReplacesTheEditorLine) {
  TRibbonMenuEntry e;
  e.IsFileEntry = true;
  e.Caption = u"<b>hull</b>.fbm";
  e.Folder = u"/ships";
  e.VersionText = u"Version 5";
  e.DateText = u"Today 10:12";
  e.EditedBy = u"<i>ann</i>";
  e.Locked = true;
  e.LockedBy = u"bob";
  auto lines = RibbonFileMenuDetailLines(e, u"Locked by %s", u"By %s");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].Text, u"Locked by bob");
  EXPECT_EQ(lines[3].Color, RGBHex(0xFF0000));
  e.Locked = false;
  lines = RibbonFileMenuDetailLines(e, u"Locked by %s", u"By %s");
  EXPECT_EQ(lines[3].Text, u"By <i>ann</i>");  // names stay plain text
  EXPECT_EQ(lines[3].Color, clDefault);
  // The widest detail line at 75 % (9 px -> 4 px a character) plus 20 can set the width.
  e.Folder = std::u16string(40, u'x');
  const TRibbonMenuSize s = MeasureRibbonMenuEntry(e, {}, MenuFont, MenuMeasurer, 96, u"Locked by %s", u"By %s");
  EXPECT_EQ(s.Width, 35 + 40 * 4 + 20 + 24);
}
