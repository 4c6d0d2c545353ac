/*
 * Feeds literal input to the report HTML helpers one call at a time and compares the results, from
 * decoding text and parsing colours and borders to picking fonts. No page is parsed or laid out.
 * Tests of marks and drawn words paint on a QImage in memory through TMavaReportCanvas, then read
 * back the font state or the pixels. Several helpers change an argument in place, so the order of
 * statements inside a test matters: later calls start from the canvas, line or options that
 * earlier ones left.
 */
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "reports/MavaHTMLHelpers.h"

namespace {

// ReplaceHTMLEntities edits its argument in place. Taking S by value gives it a copy to change, so
// literals can be passed and the result used inside an expectation.
std::string Decoded(std::string S) {
  ReplaceHTMLEntities(S);
  return S;
}

}  // namespace

TEST(HTMLEntities, NamedReferencesGiveTheWhatwgCharacters) {
  // Code points of the WHATWG list of named character references.
  struct TCase {
    const char* Entity;
    const char* Utf8;
  };
  const TCase cases[] = {
      {"&lt;", "<"},          {"&gt;", ">"},          {"&amp;", "&"},         {"&quot;", "\""},
      {"&deg;", "\u00B0"},    {"&Delta;", "\u0394"},  {"&eacute;", "\u00E9"}, {"&Phi;", "\u03A6"},
      {"&phi;", "\u03C6"},    {"&ocirc;", "\u00F4"},  {"&copy;", "\u00A9"},   {"&malt;", "\u2720"},
  };
  // The letters on both sides show that the semicolon goes with the reference and that the
  // neighbouring text stays.
  for (const TCase& c : cases) EXPECT_EQ(Decoded(std::string("x") + c.Entity + "y"), std::string("x") + c.Utf8 + "y");
  // The page engine lays text out with breakable blanks: &nbsp; is a plain blank.
  EXPECT_EQ(Decoded("a&nbsp;b"), "a b");
}

TEST(HTMLEntities, NumericReferences) {
  EXPECT_EQ(Decoded("20&#176;C"), "20\u00B0C");
  // 916 is 0x394, and 128512 is 0x1F600, which lies above 0xFFFF and so takes four bytes in UTF-8.
  EXPECT_EQ(Decoded("&#65;&#916;&#128512;"), "A\u0394\U0001F600");
  // Outside Unicode, surrogates and NUL give U+FFFD, as browsers show them.
  EXPECT_EQ(Decoded("[&#1114112;]"), "[\uFFFD]");
  // 55296 is 0xD800, the first surrogate; 1114112 above is 0x110000, one past the last code point.
  EXPECT_EQ(Decoded("[&#55296;]"), "[\uFFFD]");
  EXPECT_EQ(Decoded("[&#0;]"), "[\uFFFD]");
  // Twenty nines do not fit in 64 bits. The overflow has to end as U+FFFD too, not wrap round to
  // some valid character.
  EXPECT_EQ(Decoded("[&#99999999999999999999;]"), "[\uFFFD]");
  // Digits that do not read leave the text alone.
  EXPECT_EQ(Decoded("[&#12a;]"), "[&#12a;]");
  // No digits at all counts as unreadable, not as zero, which would give U+FFFD.
  EXPECT_EQ(Decoded("[&#;]"), "[&#;]");
}

TEST(HTMLEntities, TerminatorsAndOnePass) {
  struct TCase {
    const char* In;
    const char* Out;
  };
  const TCase cases[] = {
      {"a &amp; b", "a & b"},                // the semicolon goes with the reference
      {"a &amp b", "a &b"},                  // so does a blank that ends it
      {"&amp", "&"},                         // the whole text as one reference
      {"x&amp", "x&amp"},                    // no terminator after a later ampersand: left alone
      {"&deg;C", "\u00B0C"},
      {"&amp;lt;", "&lt;"},                  // decoded once: never "<"
      {"&amp;amp;", "&amp;"},
      {"&unknown; &", "&unknown; &"},
      {"&&lt;", "&<"},
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(Decoded(c.In), c.Out) << c.In;
}

TEST(HTMLEntities, ManyAmpersandsStayLinear) {
  // Every ampersand looks for a terminator; a far one is found once.
  std::string s(200000, '&');
  // The only terminator stands at the very end. Searching for it anew from each ampersand would
  // take about 200,000 x 200,000 / 2, or 20 billion, steps and show as a very long run; the size
  // check shows that nothing was replaced.
  s += ';';
  ReplaceHTMLEntities(s);
  EXPECT_EQ(s.size(), 200001u);
}

TEST(HTMLColors, SixteenNamesMatchTheW3CTable) {
  // The HTML 4.01 colour keywords (W3C), given as #RRGGBB.
  struct TCase {
    const char* Name;
    std::uint32_t Rgb;
  };
  const TCase cases[] = {
      {"black", 0x000000}, {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"white", 0xFFFFFF},
      {"maroon", 0x800000}, {"red", 0xFF0000},   {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
      {"green", 0x008000}, {"lime", 0x00FF00},   {"olive", 0x808000},  {"yellow", 0xFFFF00},
      {"navy", 0x000080},  {"blue", 0x0000FF},   {"teal", 0x008080},   {"aqua", 0x00FFFF},
  };
  for (const TCase& c : cases) {
    // Splitting the value and going through MakeColor keeps the table independent of the byte
    // order inside TColor: 0x800000 becomes red 0x80, green 0, blue 0.
    const TColor expected = MakeColor((c.Rgb >> 16) & 0xFF, (c.Rgb >> 8) & 0xFF, c.Rgb & 0xFF);
    EXPECT_EQ(ParseHTMLColor(c.Name, clNone), expected) << c.Name;
  }
}

TEST(HTMLColors, HexadecimalFormsAndDefaults) {
  EXPECT_EQ(ParseHTMLColor("#FFF", clNone), clWhite);
  EXPECT_EQ(ParseHTMLColor("#123456", clNone), MakeColor(0x12, 0x34, 0x56));
  EXPECT_EQ(ParseHTMLColor("#d34817", clNone), MakeColor(0xD3, 0x48, 0x17));
  // Five digits are neither the short nor the long form, so the caller's default, here 7, comes
  // back.
  EXPECT_EQ(ParseHTMLColor("#12345", 7), 7);
  EXPECT_EQ(ParseHTMLColor("#12345g", 7), 7);
  EXPECT_EQ(ParseHTMLColor("Red", 7), clRed);
  // Case is ignored, but blanks are not trimmed, and hexadecimal digits without the # are no
  // colour.
  EXPECT_EQ(ParseHTMLColor(" red", 7), 7);
  EXPECT_EQ(ParseHTMLColor("", 7), 7);
  EXPECT_EQ(ParseHTMLColor("3F5671", 7), 7);
}

TEST(HTMLNames, StripCharsAndUrls) {
  // Punctuation is dropped without a substitute, while the blank stays.
  EXPECT_EQ(HTMLStripChars("Stab.curve/GZ: \"a\"#&*;<>?\\|x"), "StabcurveGZ ax");
  EXPECT_EQ(URLToFileName("file:///home/user/My%20Reports/a.png"), "/home/user/My Reports/a.png");
  EXPECT_EQ(URLToFileName("about:images/a%20b.png"), "images/a b.png");
  // The way back turns backslashes into slashes and escapes blanks, but adds no scheme.
  EXPECT_EQ(FileNameToURL("images\\a b.png"), "images/a%20b.png");
}

TEST(HTMLNames, SplitKeepsQuotedDelimitersAndEmptyPieces) {
  std::vector<std::string> pieces;
  std::uint16_t count = 0;
  // The semicolon between the quotes does not split, and the quotes stay in the piece. The final
  // semicolon gives an empty third piece, which is counted.
  SplitToStringArray(';', "font-family:\"a;b\",c;color:red;", pieces, count);
  EXPECT_EQ(pieces, (std::vector<std::string>{"font-family:\"a;b\",c", "color:red", ""}));
  EXPECT_EQ(count, 3);
}

TEST(HTMLBorders, Shorthands) {
  TMavaHTMLBorderSide side;
  EXPECT_TRUE(ParseBorderShorthand("2px solid #FF0000", side));
  EXPECT_EQ(side, (TMavaHTMLBorderSide{2, clRed, psSolid}));

  TMavaHTMLBorderSide dashed;
  EXPECT_TRUE(ParseBorderShorthand("dashed", dashed));
  EXPECT_EQ(dashed, (TMavaHTMLBorderSide{1, clBlack, psDash}));

  TMavaHTMLBorderSide negative;
  // A negative width is refused, and the side keeps its default values.
  EXPECT_FALSE(ParseBorderShorthand("-3px", negative));
  EXPECT_EQ(negative, TMavaHTMLBorderSide());

  // "none" never sets the style; the colour piece is taken out first.
  TMavaHTMLBorderSide none{4, clBlack, psDot};
  EXPECT_TRUE(ParseBorderShorthand("none navy 3", none));
  EXPECT_EQ(none, (TMavaHTMLBorderSide{3, MakeColor(0, 0, 0x80), psDot}));
}

TEST(HTMLWords, MarksAsTagsAndLines) {
  THTMLFormattedString w{"x", static_cast<std::uint16_t>(fmBoldOn | fmSubscriptOff | fmLineBreak | fmItalicOff)};
  // Flags carry no order of their own, so WordToHTML fixes the order of the tags and puts them all
  // before the text.
  EXPECT_EQ(WordToHTML(w), "<b></sub><br></i>x");
  EXPECT_EQ(WordToHTML({"plain", 0}), "plain");
  EXPECT_TRUE(HasLineBreak(w));
  AddMarks(w, fmUnderlineOn);
  EXPECT_EQ(w.Flags & fmUnderlineOn, fmUnderlineOn);

  TFormattedLine line;
  // The first word loses its leading blank but keeps the width passed in. Of the next three, the
  // empty word without marks is dropped together with its width 5, the empty one with a mark is
  // kept, and the blank is kept since it no longer starts the line. That makes 3 words, 2
  // characters and a width of 17 + 0 + 4 = 21.
  AddWordToLine(line, " a", 0, 17);
  AddWordToLine(line, "", 0, 5);
  AddWordToLine(line, "", fmBoldOn, 0);
  AddWordToLine(line, " ", 0, 4);
  ASSERT_EQ(LineWordCount(line), 3);
  EXPECT_EQ(line.Words[0].Text, "a");
  EXPECT_EQ(line.Widths[0], 17);
  EXPECT_EQ(line.CharCount, 2);
  EXPECT_EQ(LineWidth(line), 21);
  // Widths far beyond 16 bits add up (long paragraphs at printer resolution).
  AddWordToLine(line, "w", 0, 70000);
  EXPECT_EQ(LineWidth(line), 70021);
  ClearLine(line);
  EXPECT_EQ(LineWordCount(line), 0);
  EXPECT_EQ(line.CharCount, 0);
}

TEST(HTMLWords, ApplyMarksSetsStyleAndHeight) {
  QImage image(200, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  TMavaReportCanvas canvas(painter);
  canvas.Font.Height = -30;

  bool lowered = false;
  // With both marks set the height shrinks once, -30 x 2 / 3 = -20, and the word counts as
  // lowered.
  ApplyMarks({"x", static_cast<std::uint16_t>(fmSubscriptOn | fmSuperscriptOn | fmBoldOn)}, canvas, -30, lowered);
  EXPECT_EQ(canvas.Font.Height, -20);
  EXPECT_TRUE(lowered);
  EXPECT_EQ(canvas.Font.Style, fsBold);

  // Ending the subscript restores the base height passed in, and each style mark changes only its
  // own bit, even on a word without text.
  ApplyMarks({"", static_cast<std::uint16_t>(fmSubscriptOff | fmBoldOff | fmItalicOn)}, canvas, -30, lowered);
  EXPECT_EQ(canvas.Font.Height, -30);
  EXPECT_FALSE(lowered);
  EXPECT_EQ(canvas.Font.Style, fsItalic);

  ApplyMarks({"", fmSuperscriptOn}, canvas, 31, lowered);
  EXPECT_EQ(canvas.Font.Height, 20);  // 31 x 2 / 3, truncated
  ApplyMarksOnly({"", fmSuperscriptOff}, canvas, 31);
  EXPECT_EQ(canvas.Font.Height, 31);
  // Without a script mark the base height is ignored, so 99 has no effect.
  ApplyMarksOnly({"", 0}, canvas, 99);
  EXPECT_EQ(canvas.Font.Height, 31);
}

TEST(HTMLWords, DrawWordLowersSubscriptsAndClips) {
  // Gives the first and last row and the rightmost column of dark pixels. Without any, Top is the
  // image height and the other two are -1.
  auto inkRows = [](const QImage& Image, int& Top, int& Bottom, int& Right) {
    Top = Image.height(), Bottom = -1, Right = -1;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x)
        if (qGray(Image.pixel(x, y)) < 128) Top = std::min(Top, y), Bottom = std::max(Bottom, y), Right = std::max(Right, x);
  };
  auto draw = [&](const THTMLFormattedString& Word, TRect Clip) {
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      // The inner scope ends the canvas and then the painter before the image is returned, as a
      // QImage must not be handed on while it is still being painted.
      QPainter painter(&image);
      TMavaReportCanvas canvas(painter);
      canvas.Font.Height = -30;
      bool lowered = false;
      DrawWord(Word, canvas, Clip, 10, 10, -30, lowered);
    }
    return image;
  };
  int t1, b1, r1, t2, b2, r2, t3, b3, r3;
  inkRows(draw({"HHHH", 0}, TRect{0, 0, 300, 100}), t1, b1, r1);
  // The check asks for 15 pixels rather than the full 21, because the smaller font also has less
  // empty space above its capitals.
  inkRows(draw({"HHHH", fmSubscriptOn}, TRect{0, 0, 300, 100}), t2, b2, r2);
  // Subscript: two thirds high and lowered by 7/10 of the base height (21 pixels).
  EXPECT_GT(t2, t1 + 15);
  EXPECT_LT(b2 - t2, b1 - t1);
  // A word that passes the clip box's right edge is cut there.
  inkRows(draw({"HHHH", 0}, TRect{0, 0, 40, 100}), t3, b3, r3);
  // Shows that the unclipped word does reach past column 40; otherwise the next check would pass
  // without any clipping.
  EXPECT_GT(r1, 40);
  EXPECT_LT(r3, 40);
}

TEST(ReportViewerRecords, Defaults) {
  // Every field starts with a value other than its default, so one that the call fails to set
  // shows up.
  TReportViewerWindowData window{9, 9, 9, 9, 9, 9, false};
  InitReportViewerPlacement(window);
  EXPECT_EQ(window, (TReportViewerWindowData{0.0, 0.0, 1.0, 1.0, 3, 0.0, true}));

  TReportViewerOptionData options{0, 0};
  InitReportViewerOptions(options);
  EXPECT_EQ(options, (TReportViewerOptionData{2, 3}));
  // The low byte holds the first field and the next byte the second: 0x0401 gives 1 and 4, and
  // packing them returns the same number.
  SetReportViewerOptions(options, 0x0401);
  EXPECT_EQ(options, (TReportViewerOptionData{1, 4}));
  EXPECT_EQ(ReportViewerOptionsValue(options), 0x0401);

  THeaderData header;
  header.Visible = false;
  header.LeftText = "x";
  header.HideTexts = true;
  InitHeaderData(header);
  EXPECT_TRUE(header.Visible);
  EXPECT_EQ(header.Height, 0);
  EXPECT_TRUE(header.LeftText.empty() && header.CenterText.empty());
  EXPECT_TRUE(header.ShowBorders && header.WithinMargins);
  EXPECT_FALSE(header.HideTexts);
}

TEST(ReportFonts, WindowsFacesMapToMetricCompatibleFonts) {
  EXPECT_EQ(ReportFontFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(ReportFontFamily("segoe ui"), "Liberation Sans");
  EXPECT_EQ(ReportFontFamily("Times New Roman"), "Liberation Serif");
  EXPECT_EQ(ReportFontFamily("Courier New"), "Liberation Mono");
  // An unknown face still gets a family to draw with, so only ReportFontInstalled tells a fallback
  // from a match.
  EXPECT_EQ(ReportFontFamily("No Such Face 7"), "DejaVu Sans");
  EXPECT_TRUE(ReportFontInstalled("ARIAL"));
  EXPECT_FALSE(ReportFontInstalled("No Such Face 7"));
  EXPECT_FALSE(ReportFontInstalled(""));
}

TEST(ReportFonts, NegativeHeightsAreCharacterHeightsPositiveOnesCellHeights) {
  TMavaCanvasFont font;
  font.Height = -20;
  EXPECT_EQ(font.ToQFont().pixelSize(), 20);
  font.Height = 40;
  const QFontMetrics cell(font.ToQFont());
  // A positive height covers ascent plus descent, so the pixel size has to come out below 40. The
  // tolerance of 1 allows for whole-pixel rounding.
  EXPECT_NEAR(cell.ascent() + cell.descent(), 40, 1);
  EXPECT_LT(font.ToQFont().pixelSize(), 40);
  font.Style = fsBold | fsItalic;
  EXPECT_TRUE(font.ToQFont().bold());
  EXPECT_TRUE(font.ToQFont().italic());
  EXPECT_FALSE(font.ToQFont().underline());
}
