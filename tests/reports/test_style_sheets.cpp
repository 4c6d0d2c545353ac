/*
 * Parses style declarations into elements and sheets, then checks the fields, the text and binary
 * forms written back, and the settings and pixels they produce. Elements without a sheet come from
 * Parsed, and TViewer is the target they are applied to: it records the font and alignment calls
 * while its canvas paints into a QImage. Sheet output is held against stored files, with binary
 * records turned into hex text first. Sheets named "-" start empty and are filled by the test or
 * by loading, while the other names select built-in rules. The last test covers page numbers and
 * captions in the bookmark tree.
 */
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "foundation/MavaFileBuffer.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaReportWriter.h"
#include "support/TestFolders.h"

using namespace reporttest;

namespace {

// The element gets a null owner, so the test that needs a background picture builds its element
// with a sheet instead.
std::unique_ptr<TMavaHTMLStyleElement> Parsed(std::string_view Selector, std::string_view Text) {
  auto e = std::make_unique<TMavaHTMLStyleElement>(nullptr);
  e->ParseStyle(Selector, Text);
  return e;
}

// Golden files live in tests/data/reports; ORLAVO_UPDATE_GOLDEN=1 rewrites them.
void CompareGolden(const std::string& Name, const std::string& Text) {
  const std::string file = std::string(ORLAVO_TEST_DATA) + "/reports/" + Name;
  if (std::getenv("ORLAVO_UPDATE_GOLDEN")) {
    // Binary mode keeps the "\r\n" inside the CSS text as it is; text mode on Windows would turn
    // each "\n" into another pair and the comparison would fail.
    FILE* f = std::fopen(file.c_str(), "wb");
    // A fatal assertion in a helper returns from the helper only, so the calling test carries on
    // after it.
    ASSERT_TRUE(f);
    std::fwrite(Text.data(), 1, Text.size(), f);
    std::fclose(f);
  }
  // In a rewriting run this reads back the file just written, so it confirms the write and not the
  // contents.
  EXPECT_EQ(Text, ReadFile(file)) << Name;
}

std::string Hex(const TMavaFileBuffer& B) {
  std::string r;
  char buffer[4];
  for (std::int64_t i = 0; i < B.Size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%02x", B.GetBytes()[i]);
    r += buffer;
    // Byte 31 ends the first line, byte 63 the second. A size that is a multiple of 32 therefore
    // ends in an empty line, because the return adds one more line break; the golden file contains
    // it too.
    r += (i % 32 == 31) ? '\n' : ' ';
  }
  return r + '\n';
}

class TViewer : public IMavaHTMLStyleTarget {
public:
  // The tests declare the painter before the viewer, so the viewer and its canvas are destroyed
  // first.
  explicit TViewer(QPainter& P, double Z = 1.0) : FCanvas(P), FZoom(Z) {}
  TMavaReportCanvas& Canvas() override { return FCanvas; }
  double Zoom() const override { return FZoom; }
  void SetTextAlignment(std::int32_t A) override { Alignment = A; }
  void SetTextTransform(std::uint8_t T) override { Transform = T; }
  void SetFontPointSize(std::int32_t P) override { Points = P; }
  void SetFontPixelHeight(std::int32_t P) override { Pixels = P; }
  // The starting values differ from those the tests expect, so a setter that was never called
  // shows up as a failure.
  std::int32_t Alignment = -1, Points = 0, Pixels = 0;
  std::uint8_t Transform = 99;

private:
  TMavaReportCanvas FCanvas;
  double FZoom;
};

}  // namespace

TEST(StyleElement, ParserQuirks) {
  // One field holds both units: points are stored as positive numbers and pixels as negative ones,
  // so 17pt gives 17 and 12px gives -12.
  EXPECT_EQ(Parsed("h1", "font-size:17pt")->FontSize, 17);
  EXPECT_EQ(Parsed("h1", "font-size:12px")->FontSize, -12);
  // A percentage goes into RelativeSize as a factor and leaves FontSize at 0.
  auto relative = Parsed("thead", "font-size:110%");
  EXPECT_FLOAT_EQ(relative->RelativeSize, 1.1f);
  EXPECT_EQ(relative->FontSize, 0);
  // A size with no unit is dropped altogether, and FontSet stays false.
  auto bare = Parsed("p", "font-size:9");
  EXPECT_EQ(bare->FontSize, 0);
  EXPECT_FALSE(bare->FontSet);

  // Units are refused where an integer is expected.
  auto width = Parsed("h1", "border-bottom-width:3px;border-bottom-style:solid");
  // "3px" is not an integer, so the width falls back to 1 while the style from the same text is
  // still taken.
  EXPECT_EQ(width->BorderBottom.Width, 1);
  EXPECT_EQ(width->BorderBottom.Style, psSolid);

  // Values are lower-cased, names too; a colour without "#" is black.
  auto colour = Parsed(" .OV_Units ", "Color:#9E3611;FONT-FAMILY:\"Courier New\"");
  // The blanks around the selector are trimmed as well, and the font name further down loses its
  // quotes.
  EXPECT_EQ(colour->Name, ".ov_units");
  EXPECT_EQ(colour->FontColor, MakeColor(0x9E, 0x36, 0x11));
  EXPECT_EQ(colour->FontName, "courier new");
  EXPECT_EQ(Parsed("h3", "color:3F5671")->FontColor, clBlack);

  // A missing semicolon makes the rest part of the value.
  auto joined = Parsed("u", "font-size:90%font-style:italic;text-align:justify");
  // The value runs up to the semicolon, "90%font-style:italic". The leading 90% still counts, the
  // italic is lost, and the text-align after the semicolon is read normally.
  EXPECT_FLOAT_EQ(joined->RelativeSize, 0.9f);
  EXPECT_EQ(joined->FontStyle & fsItalic, 0);
  EXPECT_EQ(joined->Alignment, 0);
  // An alignment of 0 does not tell whether one was given; the cleared flag does.
  EXPECT_FALSE(joined->DefaultAlignment);

  // No width given: borders stay one unit wide.
  auto solid = Parsed("t", "border-style:solid");
  for (const TMavaHTMLBorderSide* s : {&solid->BorderTop, &solid->BorderLeft, &solid->BorderBottom, &solid->BorderRight})
    EXPECT_TRUE(TMavaHTMLStyleElement::HasBorder(*s));

  TMavaHTMLStyleElement e(nullptr);
  // The result tells whether the property was taken: the "border" shorthand and "size" are
  // refused, while a plain integer margin is accepted.
  EXPECT_FALSE(e.ApplyProperty("border", "none"));
  EXPECT_FALSE(e.ApplyProperty("size", "9pt"));
  EXPECT_TRUE(e.ApplyProperty("margin-left", "7"));
  EXPECT_EQ(e.Margin.Left, 7);
}

TEST(StyleElement, CSSTextWritesTheFixedDeclarations) {
  // Only margins are given below, yet all these declarations are written. Font name, size, colours
  // and borders are missing because the rule does not set them. The text ends at the brace,
  // without a line break.
  const std::string want =
      "p {\r\n"
      "        font-style:normal;\r\n"
      "        font-weight:normal;\r\n"
      "        text-align:left;\r\n"
      "        border-radius:0;\r\n"
      "        margin-top:0;\r\n"
      "        margin-left:0;\r\n"
      "        margin-bottom:0;\r\n"
      "        margin-right:0;\r\n"
      "        padding-top:0;\r\n"
      "        padding-left:0;\r\n"
      "        padding-bottom:0;\r\n"
      "        padding-right:0;\r\n"
      "        }";
  EXPECT_EQ(Parsed("p", "margin-top:0;margin-bottom:0")->CSSText(), want);
  // The size is held as -12 and has to come out as 12px again, without the sign.
  const std::string pixels = Parsed("x", "font-size:12px")->CSSText();
  EXPECT_NE(pixels.find("font-size:12px;"), std::string::npos);
}

TEST(StyleElement, AssignCopiesEverythingAndThePicture) {
  TMavaHTMLStyleSheet sheet("-");
  // The picture has to be in the sheet before the rule is parsed, as the checks right after
  // parsing expect it as the background graphic, with index 0.
  sheet.Pictures.push_back(std::make_unique<TPNGGraphic>(Checker(4, 4)));
  auto source = std::make_unique<TMavaHTMLStyleElement>(&sheet);
  source->ParseStyle(".x", "background-image:url(a.png);font-size:110%;border-top-style:dotted;margin:3");
  ASSERT_TRUE(source->BackgroundGraphic());
  EXPECT_EQ(sheet.PictureIndex, 0);
  TMavaHTMLStyleElement copy(nullptr);
  copy.Assign(*source);
  EXPECT_EQ(copy.CSSText(), source->CSSText());
  ASSERT_TRUE(copy.BackgroundGraphic());
  // Different pointers mean that the copy has a graphic of its own, although it belongs to no
  // sheet.
  EXPECT_NE(copy.BackgroundGraphic(), source->BackgroundGraphic());
  EXPECT_EQ(copy.BackgroundGraphic()->Kind(), TReportGraphicKind::PNG);
}

TEST(StyleElement, ApplyFont) {
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  TViewer viewer(painter);
  // The base for the relative size further down. This viewer only records point and pixel sizes,
  // so the 17pt rule does not change the height.
  viewer.Canvas().Font.Height = -20;
  Parsed("h1", "font-size:17pt;font-weight:bold;color:#073F71;text-transform:capitalize;text-align:right")
      ->ApplyFont(viewer);
  EXPECT_EQ(viewer.Points, 17);
  EXPECT_EQ(viewer.Alignment, 1);
  EXPECT_EQ(viewer.Transform, 1);
  EXPECT_EQ(viewer.Canvas().Font.Style, fsBold);
  EXPECT_EQ(viewer.Canvas().Font.Color, MakeColor(0x07, 0x3F, 0x71));
  EXPECT_TRUE(viewer.Canvas().Font.ClearType);

  Parsed("thead", "font-size:110%")->ApplyFont(viewer);
  // 110% of the canvas height: 1.1 * -20 = -22. The negative sign is kept.
  EXPECT_EQ(viewer.Canvas().Font.Height, -22);
  Parsed("x", "font-size:1px")->ApplyFont(viewer);
  EXPECT_EQ(viewer.Pixels, 1);
  EXPECT_EQ(viewer.Alignment, 1);  // no text-align: left as it was
}

TEST(StyleElement, RoundedBordersAndPenWidths) {
  // A radius of 300 on a box 40 high: half circles of radius 20.
  const TRect box{0, 0, 200, 40};
  // Polylines for the top side: the straight edge, then the left and the right corner arc. The
  // edge is shortened by the radius at both ends, from 0 + 20 to 200 - 20.
  const auto top = BorderSidePolylines(0, box, 20);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0], (std::vector<QPoint>{QPoint(20, 0), QPoint(180, 0)}));
  // One point per degree from 270 to 360, both ends included, makes 91.
  ASSERT_EQ(top[1].size(), 91u);
  EXPECT_EQ(top[1].front(), QPoint(0, 20));   // 270 degrees: left of the centre (20, 20)
  EXPECT_EQ(top[1].back(), QPoint(20, 0));    // 360 degrees: straight up
  EXPECT_EQ(top[2].back(), QPoint(200, 20));  // 90 degrees about (180, 20)
  // Rounding to whole pixels moves a point by at most 0.5 on each axis, about 0.71 in all, so 0.75
  // is just enough.
  for (const QPoint& p : top[1]) EXPECT_NEAR(std::hypot(p.x() - 20, p.y() - 20), 20.0, 0.75);

  // The pen is not simply the width times the second argument: 2 at 1.0 gives 1 and 2 at 3.0 gives
  // 2. A width of 0 still gives a pen of 1.
  EXPECT_EQ(BorderPenWidth(2, 1.0), 1);
  EXPECT_EQ(BorderPenWidth(2, 3.0), 2);
  EXPECT_EQ(BorderPenWidth(0, 1.0), 1);

  // Drawn: the radius is limited by the box, the ends are round.
  QImage image(220, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner block destroys the painter, which ends the painting before the pixels are read.
    QPainter painter(&image);
    TViewer viewer(painter);
    auto e = Parsed(".ov_pagenumber", "border-style:solid;border-color:black;border-radius:300");
    e->DrawBorders(TRect{10, 10, 210, 50}, viewer);
  }
  EXPECT_LT(qGray(image.pixel(110, 10)), 128);   // top edge
  // The box is 40 high, so the radius of 300 shrinks to 20. The left half circle is centred on
  // (30, 30) and reaches x = 10 at half height.
  EXPECT_LT(qGray(image.pixel(10, 30)), 128);    // leftmost point of the left half circle
  EXPECT_GT(qGray(image.pixel(10, 10)), 128);    // the corner itself stays empty
}

TEST(StyleElement, BackgroundWithAndWithoutRadius) {
  QImage image(100, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TViewer viewer(painter);
    // The margin insets the fill by 5 on each side, so (2, 2) stays white and (10, 30) is red.
    Parsed("a", "background-color:#FF0000;margin:5")->DrawBackground(TRect{0, 0, 50, 60}, viewer);
    Parsed("b", "background-color:#0000FF;border-radius:20")->DrawBackground(TRect{50, 0, 100, 60}, viewer);
  }
  EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));  // inside the margin
  EXPECT_EQ(image.pixel(10, 30), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(75, 30), qRgb(0, 0, 255));
  // The corner circle is centred on (70, 20) with radius 20; this pixel is about 27 away and so
  // lies outside the fill.
  EXPECT_EQ(image.pixel(51, 1), qRgb(255, 255, 255));  // the rounded corner
}

TEST(StyleSheet, BuiltInNamesAndLookups) {
  // The spelling asked for is not treated alike for each sheet: "sakura" keeps its small letter,
  // while "invoice" becomes "Invoice".
  EXPECT_EQ(TMavaHTMLStyleSheet("sakura").Name, "sakura");
  EXPECT_EQ(TMavaHTMLStyleSheet("invoice").Name, "Invoice");
  EXPECT_EQ(TMavaHTMLStyleSheet("").Name, "Default");
  // An unknown name gives an empty sheet without a name that is still marked as built in, so
  // BuiltIn does not prove that rules were found.
  TMavaHTMLStyleSheet unknown("Unknown");
  EXPECT_EQ(unknown.Count(), 0);
  EXPECT_TRUE(unknown.Name.empty());
  EXPECT_TRUE(unknown.BuiltIn);

  TMavaHTMLStyleSheet sheet("Default");
  EXPECT_EQ(sheet.Count(), 24);
  // FindClass takes the class without its full stop and in any case; the stored name is
  // ".ov_table_small".
  auto* small = sheet.FindClass("OV_Table_Small");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->FontSize, 6);
  auto* header = sheet.FindClass("OV_Table_Header");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->FontStyle & fsBold, 0);
  EXPECT_EQ(header->BorderBottom, (TMavaHTMLBorderSide{1, clBlack, psSolid}));
  EXPECT_EQ(sheet.Find("TD"), nullptr);
  ASSERT_TRUE(sheet.Find("H1"));
  EXPECT_EQ(sheet.Find("H1")->Name, "h1");
  // Looking up each rule by its own name must lead back to the same position, which also rules out
  // two rules with one name.
  for (int i = 0; i < sheet.Count(); ++i) EXPECT_EQ(sheet.Find(sheet.Items(i)->Name), sheet.Items(i));
  // Classes (with their full stop) sort before the tags, "body" first among those.
  EXPECT_EQ(sheet.Items(0)->Name[0], '.');
  // A full stop sorts before the letters in ASCII, so the classes form one block at the front and
  // the first other name starts the tags.
  int firstTag = 0;
  while (sheet.Items(firstTag)->Name[0] == '.') ++firstTag;
  EXPECT_EQ(sheet.Items(firstTag)->Name, "body");

  TMavaHTMLStyleSheet orange("Rounded Orange");
  ASSERT_TRUE(orange.FindClass("OV_Table_Header"));
  EXPECT_EQ(orange.FindClass("OV_Table_Header")->FontColor, MakeColor(0x9E, 0x36, 0x11));  // from thead
  EXPECT_EQ(orange.Find("tbody"), nullptr);
}

TEST(StyleSheet, AddStyleReplacesARuleOfTheSameName) {
  TMavaHTMLStyleSheet sheet("-");
  EXPECT_TRUE(sheet.AddStyle("td", "font-weight:bold;margin:4"));
  // Null here means that an existing rule was replaced, not that the call failed; the name matches
  // regardless of case.
  EXPECT_EQ(sheet.AddStyle("TD", "font-style:italic"), nullptr);
  ASSERT_EQ(sheet.Count(), 1);
  // Equal to a freshly parsed rule: the old bold and margin are gone, so the declarations are
  // replaced and not merged.
  EXPECT_EQ(sheet.Items(0)->CSSText(), Parsed("td", "font-style:italic")->CSSText());
}

TEST(StyleSheet, StyleBlocksOfTheBuiltInSheets) {
  for (const char* name : {"Default", "Rounded Orange", "Sakura", "Invoice"}) {
    TMavaHTMLStyleSheet sheet(name);
    TReportLines lines;
    sheet.WriteStyleBlock(lines);
    // Each rule is a single entry although its text spans several lines; the other two entries are
    // the opening and closing tags.
    ASSERT_EQ(lines.Count(), sheet.Count() + 2);
    EXPECT_EQ(lines[0], "<style type=\"text/css\">");
    EXPECT_EQ(lines[lines.Count() - 1], "</style>");
    std::string file = name;
    // The file names have no blanks: "Rounded Orange" is compared with "Rounded_Orange.style.txt".
    std::replace(file.begin(), file.end(), ' ', '_');
    CompareGolden(file + ".style.txt", lines.Text());
  }
}

TEST(StyleSheet, SaveBinaryBytesAndRoundTrip) {
  TMavaHTMLStyleSheet small("-");
  small.Name = "Mine";
  small.AddStyle(".OV_Fails", "font-family:arial;color:red;font-weight:bold;text-align:center;text-transform:"
                              "uppercase;border-left-style:dashed;border-left-width:2;margin-top:3;padding-right:4");
  small.AddStyle("p", "margin-top:0");
  // The stored bytes depend on the order of the rules, so it is fixed before saving.
  small.Sort();
  TMavaFileBuffer bytes;
  small.SaveBinary(bytes);
  CompareGolden("small_sheet.hex", Hex(bytes));

  for (const char* name : {"Default", "Rounded Orange", "Sakura", "Invoice"}) {
    TMavaHTMLStyleSheet sheet(name);
    TMavaFileBuffer b;
    sheet.SaveBinary(b);
    // Relative sizes form a second record behind the sheet. They have to be loaded in the same
    // order, after LoadBinary, or the percentages would be missing from the CSS text compared
    // below.
    sheet.SaveRelativeSizes(b);
    b.Rewind();
    TMavaHTMLStyleSheet back("-");
    ASSERT_TRUE(back.LoadBinary(b)) << name;
    EXPECT_TRUE(back.LoadRelativeSizes(b));
    back.Sort();
    EXPECT_EQ(back.Name, sheet.Name);
    EXPECT_TRUE(back.BuiltIn);
    ASSERT_EQ(back.Count(), sheet.Count());
    for (int i = 0; i < sheet.Count(); ++i) EXPECT_EQ(back.Items(i)->CSSText(), sheet.Items(i)->CSSText()) << name;
  }
}

TEST(StyleSheet, DamagedRecordsAreRefused) {
  TMavaHTMLStyleSheet sheet("Default");
  TMavaFileBuffer b;
  sheet.SaveBinary(b);
  // The cuts fall inside the first integer, a little after it, in the middle and one byte before
  // the end, so even an almost complete record must be refused.
  for (std::int64_t cut : {std::int64_t(3), std::int64_t(9), b.Size() / 2, b.Size() - 1}) {
    TMavaFileBuffer part;
    part.ShowReadError = false;
    part.AddData(b.GetBytes(), cut);
    part.Rewind();
    TMavaHTMLStyleSheet back("-");
    EXPECT_FALSE(back.LoadBinary(part)) << cut;
    // A refused record leaves no partly loaded rules behind.
    EXPECT_EQ(back.Count(), 0);
  }
  // A huge element count is refused before anything is allocated.
  TMavaFileBuffer huge;
  huge.ShowReadError = false;
  huge.AddInteger(0);
  huge.AddByte(1);
  huge.AddInteger(0x7FFFFFFF);
  huge.Rewind();
  TMavaHTMLStyleSheet back("-");
  EXPECT_FALSE(back.LoadBinary(huge));
}

TEST(StyleSheet, AssignAndTheBuiltInList) {
  TMavaHTMLStyleSheet source("Sakura");
  // The target starts with rules of another sheet, so the equal counts show that Assign replaces
  // them instead of adding to them.
  TMavaHTMLStyleSheet copy("Invoice");
  copy.Assign(source);
  EXPECT_EQ(copy.Name, "Sakura");
  ASSERT_EQ(copy.Count(), source.Count());
  for (int i = 0; i < copy.Count(); ++i) {
    EXPECT_EQ(copy.Items(i)->CSSText(), source.Items(i)->CSSText());
    // The copied rules must point to their new sheet; a pointer to the source would dangle once
    // that sheet is gone.
    EXPECT_EQ(copy.Items(i)->Owner, &copy);
  }
  std::vector<std::unique_ptr<TMavaHTMLStyleSheet>> list;
  AddBuiltInStyleSheets(list);
  // "Invoice" can be loaded by name but is not part of this list.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->Name, "Default");
  EXPECT_EQ(list[1]->Name, "Rounded Orange");
  EXPECT_EQ(list[2]->Name, "Sakura");
}

TEST(Bookmarks, ShiftPagesAndDisplayText) {
  TMavaHTMLBookmark root;
  root.PageNumber = 1;
  auto child = std::make_unique<TMavaHTMLBookmark>();
  child->PageNumber = 2;
  auto grandchild = std::make_unique<TMavaHTMLBookmark>();
  grandchild->PageNumber = 5;
  // Filled from the bottom up, because std::move hands each node to its parent and leaves the
  // local pointer empty.
  child->AddChild(std::move(grandchild));
  root.AddChild(std::move(child));
  // The shift takes in the node itself and all levels below it: 1, 2 and 5 become 4, 5 and 8.
  root.ShiftPages(3);
  EXPECT_EQ(root.PageNumber, 4);
  EXPECT_EQ(root.Items(0)->PageNumber, 5);
  EXPECT_EQ(root.Items(0)->Items(0)->PageNumber, 8);
  EXPECT_EQ(root.Items(1), nullptr);

  TMavaHTMLBookmark header;
  header.Caption = "Tanks";
  header.IsHeader = true;
  header.Number = "1.2";
  EXPECT_EQ(header.DisplayText(), "1.2 Tanks");
  header.ChapterPrefix = "Chapter";
  header.Number = "2";
  EXPECT_EQ(header.DisplayText(), "Chapter 2 Tanks");
  // Without a number the chapter prefix is left out too.
  header.Number.clear();
  EXPECT_EQ(header.DisplayText(), "Tanks");
  // Not marked as a header, so its number is not shown.
  TMavaHTMLBookmark table;
  table.Caption = "Volumes";
  table.Number = "3";
  EXPECT_EQ(table.DisplayText(), "Volumes");
  root.Clear();
  EXPECT_EQ(root.Count(), 0);
}
