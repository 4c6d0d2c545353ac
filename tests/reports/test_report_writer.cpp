/*
 * Compares what the report writer's routines produce with exact expected text, from single inline
 * tags up to a whole document. Markup routines return strings or append to a TReportLines. Image
 * routines also put one stored stream into a TReportPictures, which LoadReportImage turns back
 * into a picture for comparison by pixel or by metafile record. HTMLDocument then wraps the
 * collected lines in place, and the wrapped text goes to html5lib and tidy. Default image widths
 * depend on process-wide screen metrics, so tests that rely on them hold a TScreenScope while they
 * write.
 */
#include <QBuffer>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "platform/ScreenMetrics.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaReportWriter.h"
#include "support/RecordingDialogs.h"

using namespace reporttest;

namespace {

// Screen metrics for one test, restored afterwards.
class TScreenScope {
public:
  // SetScreenMetrics hands back the metrics it replaces, and they are kept for the destructor.
  // Nested scopes therefore unwind correctly as long as they end in reverse order.
  TScreenScope(int PixelsPerInch, bool FromScreen) {
    TScreenMetrics m;
    m.PixelsPerInch = PixelsPerInch;
    m.FromScreen = FromScreen;
    FPrevious = SetScreenMetrics(m);
  }
  // Runs on an early return from a failed ASSERT too, so one test's metrics do not reach the next.
  ~TScreenScope() { SetScreenMetrics(FPrevious); }

private:
  TScreenMetrics FPrevious;
};

// The checker image is converted to 24-bit BGR. The default size has to stay 12 x 9, because other
// tests compare the result with Checker(12, 9).
std::unique_ptr<TBitmapGraphic> SampleBitmap(int W = 12, int H = 9) {
  return std::make_unique<TBitmapGraphic>(Checker(W, H).convertToFormat(QImage::Format_BGR888));
}

// The 10 x 7 size is repeated as Checker(10, 7) where the stored picture is compared, so both must
// change together.
std::unique_ptr<TPNGGraphic> SamplePNG() { return std::make_unique<TPNGGraphic>(Checker(10, 7)); }

// Both images are brought to RGB32 first, so a picture that comes back in another pixel format
// still counts as the same. Alpha plays no part in the comparison.
bool SamePixels(const QImage& A, const QImage& B) {
  return A.size() == B.size() && A.convertToFormat(QImage::Format_RGB32) == B.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Each expected string is exact, including the unquoted colour and the capital S of the page
// break's Style attribute.
TEST(ReportInline, MarkupRoutines) {
  struct TCase {
    std::string Got, Want;
  };
  // Heading levels are held to 1..6: 0 gives h1 and 9 gives h6. Empty text gives no bold or
  // superscript element, while HTMLFont still writes an empty one. For HTMLFont, -1 means no
  // colour, whereas 0 is black and is written. Colours hold red in the lowest byte, so 0x123456
  // comes out as #563412 and 0x0000FF as #FF0000.
  const TCase cases[] = {
      {HTMLHeader("Title", 0), "<h1>Title</h1>"},
      {HTMLHeader("Title", 9), "<h6>Title</h6>"},
      {HTMLHeader("Title", 3), "<h3>Title</h3>"},
      {HTMLBold(""), ""},
      {HTMLBold("x"), "<b>x</b>"},
      {HTMLItalic("x"), "<i>x</i>"},
      {HTMLUnderline("x"), "<u>x</u>"},
      {HTMLStrike("x"), "<s>x</s>"},
      {HTMLSubscript("2"), "<sub>2</sub>"},
      {HTMLSuperscript(""), ""},
      {HTMLListItem("item"), "<li>item</li>"},
      {HTMLFont("", -1, ""), "<font></font>"},
      {HTMLFont("-2", -1, "small"), "<font size=\"-2\">small</font>"},
      {HTMLFont("", 0x0000FF, "fails"), "<font color=#FF0000>fails</font>"},
      {HTMLFont("3", 0, "x"), "<font size=\"3\" color=#000000>x</font>"},
      {HTMLLineBreaks(0), ""},
      {HTMLLineBreaks(-3), ""},
      {HTMLLineBreaks(2), "<br><br>"},
      {HTMLPageBreak(), "<br Style=\"page-break-before:auto;\">"},
      {ColorToHTML(0x123456), "#563412"},
      {ColorToHTML(0x00FF00), "#00FF00"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Got, c.Want);
}

// The control-character input is split into adjacent literals because a hex escape takes in every
// hex digit that follows: "\x01b" would be one character instead of 0x01 and a "b".
TEST(ReportInline, TextEscapesMarkupAmpersandsAndQuotes) {
  EXPECT_EQ(HTMLText("Tank \"A&B\" <script>"), "Tank &quot;A&amp;B&quot; &lt;script&gt;");
  // Apostrophes and letters outside ASCII pass through unchanged.
  EXPECT_EQ(HTMLEscape("plain 'text' é"), "plain 'text' é");
  // Controls HTML cannot hold become blanks; tab and line breaks stay, and
  // so do letters whose UTF-8 starts as C1 does ("\xC2\xA0" no-break space).
  EXPECT_EQ(HTMLText("a\x01" "b\x1F\x7F\xC2\x85" "c\xC2\xA0\t\r\n"), "a b   c\xC2\xA0\t\r\n");
}

// The spacing inside the tags, such as the two blanks after "<td", is part of the expected text.
TEST(ReportTable, RowForms) {
  struct TCase {
    std::string Got, Want;
  };
  // An empty cell is written as &nbsp;, while a row without cells stays empty. Column spans, row
  // spans and widths go cell by cell, and a list shorter than the row leaves the remaining cells
  // without the attribute: spans {2} for cells a and b mark a alone. A single alignment is
  // different, since it spreads over the whole row.
  const TCase cases[] = {
      {AddTableRow({"a", ""}, {}, {}), "<tr><td>a</td><td>&nbsp;</td></tr>"},
      {AddTableRow({}, {}, {}), "<tr></tr>"},
      // One alignment for a row of several cells aligns them all.
      {AddTableRow({"1", "2", "3"}, {}, {"right"}),
       "<tr><td align=\"right\">1</td><td align=\"right\">2</td><td align=\"right\">3</td></tr>"},
      // A classed row repeats its class on the cells and adds the alignment as style.
      {AddTableRowWithClass({"1", "2", "3"}, {}, {"right"}, "OV_Table_Units"),
       "<tr CLASS=\"OV_Table_Units\" ><td  class=\"OV_Table_Units\" align=\"right\" STYLE=\"text-align: right;\">1</td>"
       "<td  class=\"OV_Table_Units\" align=\"right\" STYLE=\"text-align: right;\">2</td>"
       "<td  class=\"OV_Table_Units\" align=\"right\" STYLE=\"text-align: right;\">3</td></tr>"},
      // "Left" in any case gives no style.
      {AddTableRowWithClass({"x", "y"}, {}, {"Left", ""}, "C"),
       "<tr CLASS=\"C\" ><td  class=\"C\" align=\"Left\">x</td><td  class=\"C\">y</td></tr>"},
      // One alignment for a single cell is that cell's alignment.
      {AddTableRow({"x"}, {3}, {"center"}), "<tr><td align=\"center\" colspan=\"3\">x</td></tr>"},
      // Width "0" writes no width; spans other than 1 are written.
      {AddTableRowFull({"a", "b"}, {2}, {1, 3}, {"0", "50%"}, {}, ""),
       "<tr><td  colspan=\"2\">a</td><td width=\"50%\"  rowspan=\"3\">b</td></tr>"},
      {AddTableRowGeneral({"a", "b"}, {}, {}, {}, {}, "", {"color:red;", ""}),
       "<tr><td  STYLE=\"color:red;\">a</td><td>b</td></tr>"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Got, c.Want);
}

// Covers the smallest table, which has only a body, and then one with a head, several bodies, a
// foot, a class, a width and a title.
TEST(ReportTable, SectionsAndOpeningTag) {
  TReportLines lines;
  TReportRows body;
  AddReportLine(AddTableRow({"1"}, {}, {}), body);
  AddReportLine(AddTableRow({"2"}, {}, {}), body);
  AddTable(lines, "", {}, body, {}, "", "");
  // Each row is one line, and the four others open and close the table and its tbody. Two rows
  // give six lines, so index 5 is the last; the assertion keeps the indexing below in range.
  ASSERT_EQ(lines.Count(), static_cast<int>(body.size()) + 4);
  // Empty class, width and title leave their attributes out, and the empty head and foot write no
  // section at all.
  EXPECT_EQ(lines[0], "<table cellspacing=\"0\">");
  EXPECT_EQ(lines[1], "<tbody>");
  EXPECT_EQ(lines[4], "</tbody>");
  EXPECT_EQ(lines[5], "</table>");

  TReportLines full;
  // The second of the three body groups is empty and must leave no tbody pair behind. The title is
  // recased to one leading capital, so "HYDROSTATIC particulars" becomes "Hydrostatic
  // particulars".
  AddTableFromRows(full, "75%", {"<tr><td>h</td></tr>"}, {{"<tr><td>1</td></tr>"}, {}, {"<tr><td>2</td></tr>"}},
                   {"<tr><td>f</td></tr>"}, "HYDROSTATIC particulars", "OV_Table_Small");
  const std::vector<std::string> want = {
      "<table class=\"OV_Table_Small\" width=\"75%\" cellspacing=\"0\" Title=\"Hydrostatic particulars\">",
      "<thead>", "<tr><td>h</td></tr>", "</thead>",
      "<tbody>", "<tr><td>1</td></tr>", "</tbody>",
      "<tbody>", "<tr><td>2</td></tr>", "</tbody>",
      "<tfoot>", "<tr><td>f</td></tr>", "</tfoot>",
      "</table>"};
  EXPECT_EQ(full.Lines(), want);
}

TEST(ReportLines, TextJoinsAndSplits) {
  TReportLines lines;
  // CR LF, a lone LF and a lone CR each count as one break, and the break at the end adds no empty
  // fifth line.
  lines.SetText("a\r\nb\nc\rd\n");
  EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Text() ends each line with a single LF, the last one included, whatever breaks the input had.
  EXPECT_EQ(lines.Text(), "a\nb\nc\nd\n");
  lines.SetText("");
  EXPECT_EQ(lines.Count(), 0);
}

TEST(ReportImage, SizeAttributes) {
  // Fixes the resolution at 96, because the case without any size falls back to the default width.
  TScreenScope screen(96, true);
  struct TCase {
    int W, H;
    const char* Want;  // the size attributes as they follow the source
  };
  // Negative sizes are percentages and are capped, so -150 gives 100%. A pixel height beside a
  // percentage width is dropped, as in {-80, 30}. A zero side is left out, and when both are zero
  // the default width of 650 is written.
  const TCase cases[] = {
      {-150, 0, " width=\"100%\" Alt"},
      {-80, -50, " width=\"80%\" height=\"50%\" Alt"},
      {-80, 30, " width=\"80%\" Alt"},
      {300, 200, " width=\"300\" height=\"200\" Alt"},
      {300, 0, " width=\"300\" Alt"},
      {0, 120, " height=\"120\" Alt"},
      {0, 0, " width=\"650\" Alt"},
  };
  for (const TCase& c : cases) {
    TReportPictures pictures;
    const std::string tag = HTMLImage(SamplePNG(), "Plot", nullptr, pictures, c.W, c.H, false, "");
    // The search text runs from the end of the file name to the start of Alt, so an extra or
    // missing size attribute between them fails the case.
    EXPECT_NE(tag.find(std::string(".png\"") + c.Want), std::string::npos) << c.W << " x " << c.H << ": " << tag;
    EXPECT_EQ(pictures.Count(), 1);
  }
}

// The base width is 650 at 96 pixels per inch, and it grows with the resolution but does not
// shrink.
TEST(ReportImage, DefaultWidthFollowsTheScreenOrTheReferenceResolution) {
  {
    TScreenScope screen(120, true);
    // 650 * 120 / 96 is 812.5, given as the whole number 812.
    EXPECT_EQ(DefaultImageWidth(), 812);
  }
  {
    TScreenScope screen(72, true);
    // Plain scaling would give 487 at 72 pixels per inch; the width stays at 650 instead.
    EXPECT_EQ(DefaultImageWidth(), 650);
  }
  {
    // Without a screen the installed values are no measurement.
    TScreenScope screen(300, false);
    EXPECT_EQ(DefaultImageWidth(), 650);
  }
}

TEST(ReportImage, SourceNameAltTitleAndAlignment) {
  TReportLines lines;
  TReportPictures pictures;
  // The file name is made from the picture's name: recased, with the colon, slash, quotes and
  // angle brackets dropped and blanks written as %20. Alt and Title keep the user's spelling and
  // are escaped instead.
  const std::string tag =
      HTMLImage(SamplePNG(), "STABILITY: Curve/GZ \"<b>\"", &lines, pictures, 100, 50, false, "center");
  ASSERT_EQ(lines.Count(), 1);
  // With a line list given, the tag is both appended to it and returned. The calls further down
  // pass nullptr and only use the return value.
  EXPECT_EQ(lines[0], tag);
  // The digits at the end of the file name differ from run to run, so the tag is matched by
  // pattern and not by equality.
  const std::regex form(
      "<img border=0 src=\"images/Stability%20curvegz%20b%20[0-9]+\\.png\" width=\"100\" height=\"50\" "
      "Alt=\"STABILITY: Curve/GZ &quot;&lt;b&gt;&quot;\" Title=\"STABILITY: Curve/GZ &quot;&lt;b&gt;&quot;\" "
      "Align=\"center\">");
  EXPECT_TRUE(std::regex_match(tag, form)) << tag;

  // No name: no Alt or Title.
  const std::string bare = HTMLImageAligned(SampleBitmap(), "", nullptr, pictures, 10, 10, "");
  // The file name is then just the blank and the number, and the empty alignment writes no Align
  // attribute.
  EXPECT_TRUE(std::regex_match(bare, std::regex("<img border=0 src=\"images/%20[0-9]+\\.bmp\" width=\"10\" "
                                                "height=\"10\">")))
      << bare;
  const std::string centred = HTMLImageCentered(SampleMetafile(), "Plan", nullptr, pictures, 10, 10);
  EXPECT_NE(centred.find(".emf\""), std::string::npos);
  EXPECT_NE(centred.find(" Align=\"center\">"), std::string::npos);
  // One stream for each of the three calls, whether or not a line list was given.
  EXPECT_EQ(pictures.Count(), 3);
}

// Neither a line nor a stream may be left behind, since a tag without its picture, or the reverse,
// would put the two lists out of step.
TEST(ReportImage, NothingForNoOrAnEmptyPicture) {
  TReportLines lines;
  TReportPictures pictures;
  EXPECT_EQ(HTMLImage(nullptr, "x", &lines, pictures, 0, 0, false, ""), "");
  EXPECT_EQ(HTMLImage(std::make_unique<TPNGGraphic>(), "x", &lines, pictures, 0, 0, false, ""), "");
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(pictures.Count(), 0);
}

// The flag before the alignment asks for landscape pictures to be turned. Streams are stored in
// call order, so the indices used for reading back follow the four calls.
TEST(ReportImage, LandscapeBitmapsAndMetafilesTurnJpegAndPngDoNot) {
  TReportPictures pictures;
  HTMLImage(SampleBitmap(40, 20), "b", nullptr, pictures, 0, 0, true, "");
  HTMLImage(SampleMetafile(), "m", nullptr, pictures, 0, 0, true, "");
  HTMLImage(std::make_unique<TPNGGraphic>(Checker(40, 20)), "p", nullptr, pictures, 0, 0, true, "");
  HTMLImage(SampleBitmap(20, 40), "portrait", nullptr, pictures, 0, 0, true, "");
  ASSERT_EQ(pictures.Count(), 4);
  auto bitmap = LoadReportImage(pictures.Items(0), ".bmp");
  auto metafile = LoadReportImage(pictures.Items(1), ".emf");
  auto png = LoadReportImage(pictures.Items(2), ".png");
  auto portrait = LoadReportImage(pictures.Items(3), ".bmp");
  ASSERT_TRUE(bitmap && metafile && png && portrait);
  // The 40 x 20 bitmap was stored as 20 x 40.
  EXPECT_EQ(bitmap->Width(), 20);
  EXPECT_EQ(bitmap->Height(), 40);
  EXPECT_LT(metafile->Width(), metafile->Height());
  // The PNG has the same 40 x 20 shape and the same flag, yet keeps its width.
  EXPECT_EQ(png->Width(), 40);
  // A bitmap that is already taller than wide is left as it is, even with the flag set.
  EXPECT_EQ(portrait->Height(), 40);
}

// Each kind is written with GraphicToStream and read back with LoadReportImage, which picks the
// decoder by file extension.
TEST(ReportPictureStreams, StoredFormsReadBackToTheSamePicture) {
  const QImage pixels = Checker(12, 9);
  auto bitmap = SampleBitmap();
  auto png = SamplePNG();
  auto jpeg = std::make_unique<TJPEGGraphic>(Checker(16, 16));
  auto metafile = SampleMetafile();

  // JPEG and PNG: the file bytes themselves.
  auto pngStream = GraphicToStream(png.get());
  ASSERT_GE(pngStream->size(), 8u);
  // The eight bytes of the PNG signature.
  EXPECT_EQ(std::string(pngStream->begin(), pngStream->begin() + 8), "\x89PNG\r\n\x1a\n");
  auto jpegStream = GraphicToStream(jpeg.get());
  // FF D8 is the start-of-image marker that opens a JPEG.
  EXPECT_EQ((*jpegStream)[0], 0xFF);
  EXPECT_EQ((*jpegStream)[1], 0xD8);

  // Bitmaps and metafiles: zlib with its header at the fastest level (0x78 0x01).
  auto bitmapStream = GraphicToStream(bitmap.get());
  auto metafileStream = GraphicToStream(metafile.get());
  for (const auto* s : {bitmapStream.get(), metafileStream.get()}) {
    ASSERT_GE(s->size(), 2u);
    EXPECT_EQ((*s)[0], 0x78);
    EXPECT_EQ((*s)[1], 0x01);
  }

  // The extension is given in capitals here, and as ".JPEG" further down, to hold the reader to
  // ignoring case.
  auto bitmapBack = LoadReportImage(bitmapStream.get(), ".BMP");
  ASSERT_TRUE(bitmapBack);
  EXPECT_EQ(bitmapBack->Kind(), TReportGraphicKind::Bitmap);
  EXPECT_TRUE(SamePixels(static_cast<TBitmapGraphic&>(*bitmapBack).Bitmap.Image, pixels));

  auto pngBack = LoadReportImage(pngStream.get(), ".png");
  ASSERT_TRUE(pngBack);
  EXPECT_TRUE(SamePixels(static_cast<TPNGGraphic&>(*pngBack).Image(), Checker(10, 7)));

  auto jpegBack = LoadReportImage(jpegStream.get(), ".JPEG");
  ASSERT_TRUE(jpegBack);
  // JPEG is lossy, so only the kind is checked and the pixels are not compared.
  EXPECT_EQ(jpegBack->Kind(), TReportGraphicKind::JPEG);

  auto metafileBack = LoadReportImage(metafileStream.get(), ".emf");
  ASSERT_TRUE(metafileBack);
  const auto a = metafile->Metafile.Records();
  const auto b = static_cast<TMetafileGraphic&>(*metafileBack).Metafile.Records();
  // The form of std::equal with both ends also compares the lengths, so a list cut short does not
  // pass.
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
  // Guards against two empty record lists passing as equal.
  EXPECT_GT(a.size(), 3u);
}

TEST(ReportPictureStreams, UnknownKindsAndDamagedStreamsGiveNone) {
  // The graphic is a temporary that is gone after this statement, so the stream has to hold bytes
  // of its own.
  auto png = GraphicToStream(SamplePNG().get());
  EXPECT_FALSE(LoadReportImage(png.get(), ".GIF"));
  EXPECT_FALSE(LoadReportImage(nullptr, ".png"));
  TReportPictureStream empty;
  EXPECT_FALSE(LoadReportImage(&empty, ".png"));
  auto bitmap = GraphicToStream(SampleBitmap().get());
  // Half of the compressed data: the zlib header is intact, but the stream ends early.
  TReportPictureStream cut(bitmap->begin(), bitmap->begin() + static_cast<long>(bitmap->size() / 2));
  EXPECT_FALSE(LoadReportImage(&cut, ".bmp"));
  // Starts with the same two header bytes as a stored metafile, so the reader has to reject it by
  // what follows them.
  TReportPictureStream garbage = {0x78, 0x01, 1, 2, 3, 4, 5};
  EXPECT_FALSE(LoadReportImage(&garbage, ".emf"));
}

TEST(ReportPictureStreams, TheListOwnsWhatNoImageTakes) {
  TReportPictures pictures;
  HTMLImage(SamplePNG(), "a", nullptr, pictures, 0, 0, false, "");
  HTMLImage(SamplePNG(), "b", nullptr, pictures, 0, 0, false, "");
  // Take moves the stream out to the caller and leaves an empty slot. Later pictures keep their
  // index, and a second Take of the same slot gives null.
  auto taken = pictures.Take(0);
  ASSERT_TRUE(taken);
  EXPECT_EQ(pictures.Items(0), nullptr);
  EXPECT_EQ(pictures.Take(0), nullptr);
  EXPECT_NE(pictures.Items(1), nullptr);
  // Frees what is still in the list and leaves it empty; a null list is accepted as well.
  ReleaseObjectList(&pictures);
  EXPECT_EQ(pictures.Count(), 0);
  ReleaseObjectList(nullptr);
}

TEST(ReportDocument, WrapsTheLinesWithDoctypeCharsetAndStyleBlock) {
  TReportLines lines;
  lines.Add(HTMLHeader("Report", 1));
  lines.Add("<p>two\nlines</p>");
  TMavaHTMLStyleSheet sheet("Default");
  // Works in place: the lines collected so far become the body. The paragraph added as one string
  // with a break in it comes out as two lines.
  HTMLDocument(&sheet, lines);
  // Has to come before the fixed indices and the end() - 6 below, which would otherwise read
  // outside a short list.
  ASSERT_GT(lines.Count(), 10);
  EXPECT_EQ(lines[0], "<!DOCTYPE html>");
  EXPECT_EQ(lines[1], "<html>");
  EXPECT_EQ(lines[2], "<head>");
  EXPECT_EQ(lines[3], "<meta charset=\"utf-8\">");
  EXPECT_EQ(lines[4], "<style type=\"text/css\">");
  const std::vector<std::string> tail = {"<body>", "<h1>Report</h1>", "<p>two", "lines</p>", "</body>", "</html>"};
  EXPECT_EQ(std::vector<std::string>(lines.Lines().end() - 6, lines.Lines().end()), tail);

  TReportLines bare;
  bare.Add("x");
  // Without a style sheet the style block is left out entirely, not written empty.
  HTMLDocument(nullptr, bare);
  EXPECT_EQ(bare.Lines(), (std::vector<std::string>{"<!DOCTYPE html>", "<html>", "<head>", "<meta charset=\"utf-8\">",
                                                    "</head>", "<body>", "x", "</body>", "</html>"}));
}

TEST(ReportDocument, OpenDocumentReportsAFailure) {
  // Has to exist before the call, so that the message is recorded.
  TDialogRecorder dialogs;
  OpenDocument("/nonexistent/folder/report.html");
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, "Unable to open document /nonexistent/folder/report.html.");
}

// --- a whole sample report -----------------------------------------------------------------

namespace {

// The image tags with their time stamps replaced by "#".
std::vector<std::string> WithoutStamps(const TReportLines& Lines) {
  std::vector<std::string> r;
  // Six digits or more directly before the dot are taken as the stamp, so a short number in a
  // picture's own name is kept.
  const std::regex stamp("%20[0-9]{6,}\\.");
  for (const std::string& l : Lines) r.push_back(std::regex_replace(l, stamp, "%20#."));
  return r;
}

}  // namespace

TEST(ReportSample, ExactLinesAndPictures) {
  // With FromScreen false the default width is 650 on every machine, which the bitmap's tag below
  // relies on.
  TScreenScope screen(96, false);
  TReportLines lines;
  TReportPictures pictures;
  WriteSampleReport(lines, pictures, "Tug", "Tank 1");
  // The whole output in order. The three image tags use the extensions bmp, emf and png, the same
  // order in which their streams are read back below.
  const std::vector<std::string> want = {
      "<h1>Hydrostatics of Tug</h1>",
      "<b>bold</b><i>italic</i><u>under</u><s>strike</s>H<sub>2</sub>O m<sup>3</sup><br>",
      "<ul><li>Tank 1</li></ul>",
      "<font size=\"-2\">small print</font><font color=#FF0000>Does not comply</font>",
      "<table width=\"100%\" cellspacing=\"0\" Title=\"Tank 1 volumes\">",
      "<thead>",
      "<tr CLASS=\"OV_Table_Header\" ><td  class=\"OV_Table_Header\" align=\"left\">Tank</td>"
      "<td  class=\"OV_Table_Header\" align=\"right\" STYLE=\"text-align: right;\">Volume</td></tr>",
      "</thead>",
      "<tbody>",
      "<tr><td align=\"left\">Tank 1</td><td align=\"right\">12.5</td></tr>",
      "<tr><td align=\"left\">Fore peak</td><td align=\"right\">&nbsp;</td></tr>",
      "</tbody>",
      "<tfoot>",
      "<tr CLASS=\"OV_Table_Footer_Row\" ><td  class=\"OV_Table_Footer_Row\" align=\"left\">Total</td>"
      "<td  class=\"OV_Table_Footer_Row\" align=\"right\" STYLE=\"text-align: right;\">12.5</td></tr>",
      "</tfoot>",
      "</table>",
      "<img border=0 src=\"images/Bitmap%20#.bmp\" width=\"650\" Alt=\"Bitmap\" Title=\"Bitmap\">",
      "<br Style=\"page-break-before:auto;\">",
      "<img border=0 src=\"images/Tug%20#.emf\" width=\"300\" height=\"200\" Alt=\"Tug\" Title=\"Tug\" "
      "Align=\"center\">",
      "<img border=0 src=\"images/Curve%20#.png\" width=\"50%\" Alt=\"Curve\" Title=\"Curve\" Align=\"left\">",
  };
  EXPECT_EQ(WithoutStamps(lines), want);

  ASSERT_EQ(pictures.Count(), 3);
  auto bitmap = LoadReportImage(pictures.Items(0), ".bmp");
  auto metafile = LoadReportImage(pictures.Items(1), ".emf");
  auto png = LoadReportImage(pictures.Items(2), ".png");
  ASSERT_TRUE(bitmap && metafile && png);
  EXPECT_TRUE(SamePixels(static_cast<TBitmapGraphic&>(*bitmap).Bitmap.Image, Checker(12, 9)));
  EXPECT_TRUE(SamePixels(static_cast<TPNGGraphic&>(*png).Image(), Checker(10, 7)));
  // A fresh sample serves as the reference, which works because SampleMetafile gives the same
  // records on each call.
  const auto original = SampleMetafile();
  const auto a = original->Metafile.Records();
  const auto b = static_cast<TMetafileGraphic&>(*metafile).Metafile.Records();
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
}

namespace {

// tidy's warnings on what the writer writes on purpose: presentational
// attributes and elements that the page engine reads and HTML5 retired.
bool AcceptedTidyWarning(const std::string& Line) {
  // Built once and kept, as this runs for each line of tidy's output. The search is not anchored,
  // so text around the pattern does not matter, but a warning of another wording or on another
  // element is not accepted.
  static const std::regex accepted(
      "line [0-9]+ column [0-9]+ - Warning: ("
      "<(table|td|img)> attribute \"(width|height|cellspacing|border|align)\" not allowed for HTML5"
      "|<font> element removed from HTML5"
      "|<s> element removed from HTML5"
      "|<u> element removed from HTML5"
      "|inserting missing 'title' element"
      "|<img> attribute \"src\" has invalid value \".*\""
      "|<table> lacks \"summary\" attribute"
      "|<img> lacks \"alt\" attribute"
      "|<img> attribute \"align\" has invalid value \"(center|left)\""
      ")");
  return std::regex_search(Line, accepted);
}

// A tool that is not installed counts as a failure here and not as a skip. The ASSERT leaves only
// this function, so a caller that goes on afterwards would still run.
void CheckWithOutsideTools(const std::string& Name, const TReportLines& Document) {
  const std::string file = WriteTempFile(Name, Document.Text());
  ASSERT_FALSE(file.empty());
  const TToolResult html5 = Html5libStrict(file);
  if (!html5.Available) {
    ADD_FAILURE() << "python3-html5lib is not installed";
  } else {
    EXPECT_EQ(html5.ExitCode, 0) << html5.Output;
  }
  const TToolResult tidy = TidyErrors(file);
  if (!tidy.Available) {
    ADD_FAILURE() << "tidy is not installed";
    return;
  }
  // tidy exits with 0 for no findings, 1 for warnings and 2 for errors. Warnings are let through
  // here and judged one by one below.
  EXPECT_LT(tidy.ExitCode, 2) << tidy.Output;
  std::istringstream report(tidy.Output);
  for (std::string line; std::getline(report, line);) {
    if (!line.empty()) {
      // Any line that is not blank must be a known warning, so a new kind of finding fails the
      // test until it is added to the accepted list.
      EXPECT_TRUE(AcceptedTidyWarning(line)) << line;
    }
  }
}

}  // namespace

TEST(ReportSample, DocumentParsesStrictlyAndTidyFindsNoErrors) {
  TReportLines lines;
  TReportPictures pictures;
  WriteSampleReport(lines, pictures, "Tug", "Tank 1");
  TMavaHTMLStyleSheet sheet("Default");
  HTMLDocument(&sheet, lines);
  CheckWithOutsideTools("sample.html", lines);
}

// The names hold tags, quotes, an apostrophe and a ready-made entity. They pass through headings,
// table cells, titles and picture names on the way into the document.
TEST(ReportSample, HostileNamesNeverBecomeMarkup) {
  const std::string ship = "<script>alert(\"x\")</script> & 'Co'";
  const std::string tank = "Tank \"A\" <b>&amp; 1</b>";
  TReportLines lines;
  TReportPictures pictures;
  WriteSampleReport(lines, pictures, ship, tank);
  TMavaHTMLStyleSheet sheet("Sakura");
  HTMLDocument(&sheet, lines);
  const std::string text = lines.Text();
  EXPECT_EQ(text.find("<script"), std::string::npos);
  // The sample report has a bold element of its own, so the search takes in the text after the tag
  // to find only the one from the tank's name.
  EXPECT_EQ(text.find("<b>&amp; 1"), std::string::npos);
  // The ship's name must still be there in escaped form, which rules out passing the checks above
  // by dropping it.
  EXPECT_NE(text.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; 'Co'"), std::string::npos);
  CheckWithOutsideTools("hostile.html", lines);
}
