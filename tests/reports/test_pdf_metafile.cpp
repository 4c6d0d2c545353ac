// The conversion of page metafiles into PDF content: metafiles built record
// by record with the record model's encoders, the content stream read back.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "drawing/MavaMetafile.h"
#include "pdf/MavaPDFDocument.h"
#include "pdf/PdfTestSupport.h"
#include "support/OutsideTools.h"
#include "reports/MavaPDFExport.h"
#include "reports/MavaPDFImage.h"
#include "reports/MavaPDFMetafile.h"
#include "support/TestFolders.h"

namespace {

using TRecords = std::vector<TEmfRecord>;

// A metafile of 1000 x 1000 pixels with the records between header and end.
TMetafile PdfMetafileOf(const TRecords& Body, std::uint16_t Handles = 4) {
  // The figures agree with each other, so one logical unit is one pixel: the frame of 10000
  // hundredths of a millimetre is 100 mm, and 1000 device pixels over 100 mm give 10 pixels per
  // millimetre, hence 1000 pixels for the picture. Changing one of these sizes alone would shift
  // the scale that the expected coordinates rest on.
  TEmfHeader h;
  h.Bounds = {0, 0, 999, 999};
  h.Frame = {0, 0, 10000, 10000};
  h.Device = {1000, 1000};
  h.Millimeters = {100, 100};
  h.HasMicrometers = true;
  h.Micrometers = {100000, 100000};
  h.Handles = Handles;
  auto picture = std::make_shared<TEmfPicture>();
  picture->Header = h;
  // The encoded header must come first and the end record last. Some checks depend on that end
  // record, because a path still open is stroked when it is reached.
  picture->Records.push_back(EncodeHeader(h));
  for (const TEmfRecord& r : Body) picture->Records.push_back(r);
  picture->Records.push_back(EncodeEof());
  TMetafile m;
  m.SetHandle(picture);
  return m;
}

// The content stream of a one-page document with the metafile drawn at Scale.
struct TPdfPageRun {
  // The document is kept beside the text because checks look up images and outline entries in it.
  // The pointers they get are good only while this run lives.
  std::unique_ptr<TMavaPDFDocument> Doc = std::make_unique<TMavaPDFDocument>(true, 0);
  std::string Content;
};

// Draws the records on a fresh one-page document and returns it with its content stream. The
// quality is set before drawing, since images are added while the metafile is played.
TPdfPageRun PdfConvert(const TRecords& Body, double Scale = 0.5, std::int32_t JpegQuality = 0) {
  TPdfPageRun run;
  run.Doc->NewDoc();
  run.Doc->JPEGQuality = JpegQuality;
  TMavaPDFPage& page = run.Doc->AddPage();
  const TMetafile m = PdfMetafileOf(Body);
  PdfDrawMetafile(run.Doc->Canvas(), m, Scale, Scale);
  // The writer has to be flushed before the content is read, or operators it still holds would be
  // missing from the string.
  page.Contents()->Writer().Flush();
  run.Content = page.Contents()->Content().AsString();
  return run;
}

// Counts occurrences that do not overlap, as plain substrings: "1 w\n" is also found inside "11
// w\n", so a check that needs the exact operator pairs this with PdfOperators. Word must not be
// empty, because the search moves on by its length.
std::size_t PdfCount(const std::string& Text, const std::string& Word) {
  std::size_t n = 0;
  for (std::size_t at = Text.find(Word); at != std::string::npos; at = Text.find(Word, at + Word.size())) ++n;
  return n;
}

// The operators of the content stream, one a line, each as its last word.
std::size_t PdfOperators(const std::string& Content, const std::string& Op) {
  // Compares the whole last word of a line, so "S" is not found in a longer operator, and a line
  // such as "q" without operands counts too. It relies on the content holding one operator a line.
  // A last line without a line break is still counted.
  std::size_t n = 0;
  std::size_t start = 0;
  while (start < Content.size()) {
    std::size_t end = Content.find('\n', start);
    if (end == std::string::npos) end = Content.size();
    const std::string line = Content.substr(start, end - start);
    const std::size_t space = line.find_last_of(' ');
    if ((space == std::string::npos ? line : line.substr(space + 1)) == Op) ++n;
    start = end + 1;
  }
  return n;
}

// The numbers before the first operator Op.
std::vector<double> PdfOperands(const std::string& Content, const std::string& Op, std::size_t Index = 0) {
  // Index is zero-based and picks among the lines that end in Op. An operator that is not there
  // gives an empty vector, so callers assert the size before they use an element.
  std::size_t start = 0, seen = 0;
  while (start < Content.size()) {
    std::size_t end = Content.find('\n', start);
    if (end == std::string::npos) end = Content.size();
    const std::string line = Content.substr(start, end - start);
    // The size test comes first because the subtractions below are unsigned. The space demanded
    // before Op keeps "cm" from being taken for "m", and seen rises only on a line that has passed
    // the other tests.
    if (line.size() > Op.size() && line.compare(line.size() - Op.size(), Op.size(), Op) == 0 &&
        line[line.size() - Op.size() - 1] == ' ' && seen++ == Index) {
      std::vector<double> v;
      const char* p = line.c_str();
      char* q = nullptr;
      // strtod leaves q at p when it can read no further number, which happens at the operator
      // itself. "0.5 0 0 0.5 150 592 Tm" thus gives six values.
      for (double d = std::strtod(p, &q); q != p; d = std::strtod(p, &q)) {
        v.push_back(d);
        p = q;
      }
      return v;
    }
    start = end + 1;
  }
  return {};
}

TEmfRecord PdfPen(std::uint32_t Handle, std::uint32_t Style, std::int32_t Width, std::uint32_t Color = 0) {
  return EncodeCreatePen(TEmfCreatePen{Handle, Style, Width, Color});
}
// The handle is either the table index a create record was given or a stock constant such as
// NULL_BRUSH, which needs no create record.
TEmfRecord PdfSelect(std::uint32_t Handle) { return EncodeValue(EMR_SELECTOBJECT, Handle); }
TEmfRecord PdfRect(std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B) {
  return EncodeRect(EMR_RECTANGLE, TEmfRectL{L, T, R, B});
}

// A negative Height asks for the em height and not the height of the character cell, so -50 means
// an em of 50 units. The ascent in the alignment test is worked out from that.
TEmfRecord PdfFont(std::uint32_t Handle, std::int32_t Height) {
  TEmfCreateFont f;
  f.Handle = Handle;
  f.Font.Height = Height;
  f.Font.FaceName = u"Arial";
  return EncodeCreateFont(f);
}

// Text of Width logical units (its advances) at (X, Y).
TEmfRecord PdfText(std::int32_t X, std::int32_t Y, TEmfRectL Rect = {}, std::int32_t Width = 200) {
  // The last advance takes what the division leaves over, so the four add up to Width: 200 gives
  // 50, 50, 50, 50 and 210 gives 52, 52, 52, 54. Right and centred text is placed by this sum.
  TEmfText t;
  t.Reference = {X, Y};
  t.Text = u"Abcd";
  t.Dx = {Width / 4, Width / 4, Width / 4, Width - 3 * (Width / 4)};
  t.Rect = Rect;
  return EncodeText(t);
}

// A 32-bit bitmap of 4 x 2 pixels: BGRA bytes, bottom row first.
TEmfBitmap PdfBitmap32(std::uint8_t AlphaOfFirst) {
  TEmfBitmap b;
  // The 40 bytes are a BITMAPINFOHEADER: its own size at 0, width at 4, height at 8, planes at 12
  // and bits per pixel at 14. The positive height is what makes the rows run from the bottom up.
  // Rows of 32-bit pixels need no padding.
  b.Bmi.assign(40, 0);
  auto put32 = [&](std::size_t At, std::uint32_t V) { std::memcpy(&b.Bmi[At], &V, 4); };
  put32(0, 40);
  put32(4, 4);
  put32(8, 2);
  b.Bmi[12] = 1;
  b.Bmi[14] = 32;
  // Pixel 0 is the left one of the bottom row. With alpha 0 its colour bytes are 0 as well, as
  // premultiplied colour requires; the other seven pixels are an opaque grey of 200.
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t a = i == 0 ? AlphaOfFirst : 255;
    const std::uint8_t v = a == 0 ? 0 : 200;
    b.Bits.insert(b.Bits.end(), {v, v, v, a});
  }
  b.XDest = 100;
  b.YDest = 100;
  b.CxDest = b.CxSrc = 4;
  b.CyDest = b.CySrc = 2;
  return b;
}

TEST(PdfMetafile, RecordsBecomeTheCanvasOperators) {
  struct TCase {
    const char* Name;
    TRecords Body;
    double Scale;
    std::function<void(const TPdfPageRun&)> Check;
  };
  const TCase cases[] = {
      {"header and end only", {}, 0.5,
       [](const TPdfPageRun& r) { EXPECT_EQ(r.Content, "q\nQ\n"); }},
      {"three line-to records", {EncodePoint(EMR_MOVETOEX, {10, 10}), EncodePoint(EMR_LINETO, {20, 10}),
                                 EncodePoint(EMR_LINETO, {20, 20}), EncodePoint(EMR_LINETO, {10, 20})}, 0.5,
       [](const TPdfPageRun& r) {
         // Line-to records that follow one another are expected to extend a single path: one move,
         // three lines and one stroke, not a stroke for each record.
         EXPECT_EQ(PdfOperators(r.Content, "m"), 1u);
         EXPECT_EQ(PdfOperators(r.Content, "l"), 3u);
         EXPECT_EQ(PdfOperators(r.Content, "S"), 1u);
         // Stroked when the end-of-file record comes, before the page's "Q".
         EXPECT_NE(r.Content.find("S\nQ\n"), std::string::npos);
       }},
      {"an unchanged pen writes nothing", {PdfSelect(NULL_BRUSH), PdfPen(1, PS_SOLID, 2), PdfSelect(1),
                                           PdfRect(10, 10, 100, 100), PdfRect(200, 200, 300, 300)}, 0.5,
       [](const TPdfPageRun& r) {
         // The pen of width 2 at scale 0.5 gives a line width of 1. Both rectangles are stroked
         // with that one setting, and the null brush selected first is why no fill may appear.
         EXPECT_EQ(PdfCount(r.Content, "1 w\n"), 1u);
         EXPECT_EQ(PdfOperators(r.Content, "w"), 1u);
         EXPECT_EQ(PdfOperators(r.Content, "RG"), 1u);
         EXPECT_EQ(PdfOperators(r.Content, "re"), 2u);
         EXPECT_EQ(PdfOperators(r.Content, "S"), 2u);
         EXPECT_EQ(PdfOperators(r.Content, "f"), 0u);
       }},
      {"dash pens", {PdfPen(1, PS_DASH, 1), PdfSelect(1), PdfRect(0, 0, 10, 10), PdfPen(2, PS_DASH, 1),
                     PdfSelect(2), PdfRect(0, 0, 10, 10), PdfPen(3, PS_SOLID, 1), PdfSelect(3),
                     PdfRect(0, 0, 10, 10), PdfPen(4, PS_SOLID, 1), PdfSelect(4), PdfRect(0, 0, 10, 10)}, 0.5,
       [](const TPdfPageRun& r) {
         // The second dash pen has the same pattern as the first, yet the pattern is expected
         // again for it. The step to a solid pen resets it once, and the next solid pen adds
         // nothing.
         EXPECT_EQ(PdfCount(r.Content, "[4 4 ] 0 d\n"), 2u) << r.Content;
         EXPECT_EQ(PdfCount(r.Content, "[] 0 d\n"), 1u) << r.Content;
       }},
      {"extended pen entries at scale 2",
       {EncodeExtCreatePen(TEmfExtCreatePen{1, PS_GEOMETRIC | PS_USERSTYLE, 1, BS_SOLID, 0, 0, {3, 0}}), PdfSelect(1),
        PdfRect(0, 0, 10, 10)}, 2.0,
       [](const TPdfPageRun& r) { EXPECT_EQ(PdfCount(r.Content, "[6 0 ] 0 d\n"), 1u) << r.Content; }},
      {"a deleted brush stops the page",
       {EncodeCreateBrush(TEmfCreateBrush{1, BS_SOLID, 0xFF, 0}), PdfSelect(1), PdfRect(0, 0, 10, 10),
        EncodeValue(EMR_DELETEOBJECT, 1), PdfSelect(1), PdfRect(20, 20, 30, 30)}, 0.5,
       [](const TPdfPageRun& r) {
         // The rectangle after the second select must be absent, because selecting a deleted entry
         // ends the drawing, while the page still closes its saved state with "Q". A handle
         // outside the table is treated differently: DamagedRecordsAreSkipped expects drawing to
         // go on after it.
         EXPECT_EQ(PdfOperators(r.Content, "re"), 1u);
         EXPECT_EQ(r.Content.substr(r.Content.size() - 2), "Q\n");
       }},
      {"outline comment", {EncodePoint(EMR_MOVETOEX, {0, 200}),
                           EncodeComment(std::vector<std::uint8_t>{0, 1, 'R', 'e', 's', 'u', 'l', 't', 's'}),
                           EncodeComment(std::vector<std::uint8_t>{0, 2})}, 0.5,
       [](const TPdfPageRun& r) {
         // The first comment record holds a zero byte, a level byte and then the title. The
         // entry's destination comes from the current position, so the move-to record has to stand
         // before it.
         const TPdfOutlineEntry* first = r.Doc->OutlineRoot()->First;
         ASSERT_NE(first, nullptr);
         EXPECT_EQ(first->Title, "Results");
         EXPECT_EQ(first->Level, 1);
         ASSERT_NE(first->Dest, nullptr);
         EXPECT_EQ(first->Dest->Element(1), 842 - 100);  // page y of (0, 200) at scale 0.5
         EXPECT_EQ(first->Next, nullptr);  // the two-byte marker gave none
         EXPECT_EQ(first->First, nullptr);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPdfPageRun run = PdfConvert(c.Body, c.Scale);
    c.Check(run);
  }
}

// The text is 200 units wide and its reference point is (500, 500) in each case. Right alignment
// therefore starts it at 500 - 200 = 300 and centring at 500 - 100 = 400. Top alignment lowers the
// baseline by 0.95 * 45 = 42.75, rounded to 43, which gives y = 543.
TEST(PdfMetafile, TextAlignmentAndClip) {
  // Liberation Sans (Arial's stand-in) rises 1854 of 2048 units: 45 of an em of 50.
  const double ascent = 45;
  struct TCase {
    const char* Name;
    std::uint32_t Align;
    TEmfRectL Rect;
    double X, Y;  // expected text origin in logical units
  };
  const TCase cases[] = {
      {"left baseline", TA_BASELINE, {}, 500, 500},
      {"right", TA_RIGHT | TA_BASELINE, {}, 300, 500},
      {"centre", TA_CENTER | TA_BASELINE, {}, 400, 500},
      {"top", TA_TOP, {}, 500, 500 + std::nearbyint(0.95 * ascent)},
      {"clipped", TA_BASELINE, {100, 100, 300, 200}, 500, 500},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPdfPageRun run = PdfConvert({PdfFont(1, -50), PdfSelect(1), EncodeValue(EMR_SETTEXTALIGN, c.Align),
                                        PdfText(500, 500, c.Rect)});
    const std::vector<double> tm = PdfOperands(run.Content, "Tm");
    // Stops the test before the elements are read, since PdfOperands returns an empty vector when
    // no text matrix was written.
    ASSERT_EQ(tm.size(), 6u) << run.Content;
    EXPECT_NEAR(tm[0], 0.5, 1e-6);
    EXPECT_NEAR(tm[3], 0.5, 1e-6);
    // PDF counts y upwards from the foot of a page 842 points high, so y is turned over:
    // right-aligned text is expected at (150, 592). The tolerance of 0.51 allows for rounding by
    // one logical unit, which is 0.5 points here.
    EXPECT_NEAR(tm[4], c.X * 0.5, 0.51);
    EXPECT_NEAR(tm[5], 842 - c.Y * 0.5, 0.51);
    EXPECT_NE(run.Content.find("(Abcd) Tj"), std::string::npos);
    // A rectangle without width stands for no clipping, and then no "W" may be written.
    const bool clipped = c.Rect.Right > c.Rect.Left;
    EXPECT_EQ(PdfOperators(run.Content, "W"), clipped ? 1u : 0u);
    if (clipped) {
      // The clip starts one unit left of and one unit below the rectangle's corner.
      const std::vector<double> m = PdfOperands(run.Content, "m");
      // With the left edge at 100 and the top at 100, the expected start of the clip path is
      // (49.5, 791.5).
      ASSERT_EQ(m.size(), 2u);
      EXPECT_DOUBLE_EQ(m[0], 99 * 0.5);
      EXPECT_DOUBLE_EQ(m[1], 842 - 101 * 0.5);
    }
  }
}

TEST(PdfMetafile, BitmapsOfThirtyTwoBits) {
  {
    SCOPED_TRACE("opaque");
    // Nothing else is drawn on the page, so the bitmap's image gets the first name, PDFIMG0. The
    // blocks below rely on this too.
    const TPdfPageRun run = PdfConvert({EncodeBitmap(EMR_STRETCHDIBITS, PdfBitmap32(255))});
    const TPdfXObject* image = run.Doc->FindXObject("PDFIMG0");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Attributes().NameByName("ColorSpace")->Value, "DeviceRGB");
    EXPECT_EQ(image->Attributes().NumberByName("Width")->Value, 4);
    EXPECT_EQ(image->Attributes().NumberByName("Height")->Value, 2);
    EXPECT_EQ(image->Attributes().ValueByName("Mask"), nullptr);
    EXPECT_NE(run.Content.find("/PDFIMG0 Do"), std::string::npos);
  }
  {
    // The player draws a bitmap that is no alpha blend opaque, whatever
    // its fourth bytes hold.
    SCOPED_TRACE("fourth byte 0 without a blend");
    const TPdfPageRun run = PdfConvert({EncodeBitmap(EMR_STRETCHDIBITS, PdfBitmap32(0))});
    const TPdfXObject* image = run.Doc->FindXObject("PDFIMG0");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Attributes().ValueByName("Mask"), nullptr);
    EXPECT_EQ(image->Attributes().ValueByName("SMask"), nullptr);
  }
  {
    // An alpha blend keeps its coverage as a soft mask (rows top first),
    // not as a colour key that would also hide pixels of the key's colour.
    SCOPED_TRACE("alpha blend");
    TEmfBitmap b = PdfBitmap32(0);
    b.BkColorSrc = 0x0000FF;
    b.BlendFunction = 0x01FF0000;
    const TPdfPageRun run = PdfConvert({EncodeBitmap(EMR_ALPHABLEND, b)});
    const TPdfXObject* image = run.Doc->FindXObject("PDFIMG0");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Attributes().ValueByName("Mask"), nullptr);
    // The cast gives null both when there is no SMask entry and when the entry is not a stream, so
    // the one assertion covers both.
    auto* mask = dynamic_cast<TPdfStream*>(image->Attributes().ValueByName("SMask"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Attributes().NameByName("ColorSpace")->Value, "DeviceGray");
    // The pixel with alpha 0 is first in the bitmap's bottom row, so in a mask with the top row
    // first it is the fifth byte. The length 8 has to be given, because the literal contains a
    // zero byte and would otherwise end after four.
    EXPECT_EQ(mask->Content().AsString(), std::string("\xFF\xFF\xFF\xFF\x00\xFF\xFF\xFF", 8));
  }
}

// The same record is drawn twice. The document must hold one image object while the content refers
// to it twice.
TEST(PdfMetafile, EqualBitmapsAreStoredOnce) {
  const TEmfRecord bitmap = EncodeBitmap(EMR_STRETCHDIBITS, PdfBitmap32(255));
  const TPdfPageRun run = PdfConvert({bitmap, bitmap});
  EXPECT_EQ(run.Doc->XObjectCount(), 1);
  EXPECT_EQ(PdfCount(run.Content, "/PDFIMG0 Do"), 2u);
}

// Counts and offsets a record gives are not believed: a page of damaged or
// hostile records draws what it can and goes on.
TEST(PdfMetafile, DamagedRecordsAreSkipped) {
  TRecords body;
  // Fifteen saves are followed by seventeen restores of one level each, so the last two find
  // nothing left to restore. The balance of "q" and "Q" is checked at the end.
  for (int i = 0; i < 15; ++i) body.push_back(EncodeValue(EMR_SAVEDC, 0));
  for (int i = 0; i < 17; ++i) body.push_back(EncodeValue(EMR_RESTOREDC, static_cast<std::uint32_t>(-1)));
  body.push_back(PdfSelect(99));                  // outside the table
  body.push_back(PdfPen(1000, PS_SOLID, 1));      // likewise
  body.push_back(EncodeValue(EMR_DELETEOBJECT, 0));
  TEmfRecord cut = EncodeExtCreatePen(TEmfExtCreatePen{1, PS_USERSTYLE, 1, BS_SOLID, 0, 0, {3, 3}});
  // Dropping four bytes removes one of the two style entries while the count in the record still
  // says two.
  cut.Data.resize(cut.Data.size() - 4);           // an entry count beyond the record
  body.push_back(cut);
  TEmfRecord text = PdfText(10, 10);
  text.Data.resize(60);                           // text offsets beyond the record
  body.push_back(text);
  TEmfRecord bitmap = EncodeBitmap(EMR_STRETCHDIBITS, PdfBitmap32(255));
  bitmap.Data.resize(bitmap.Data.size() - 16);    // bits cut short
  body.push_back(bitmap);
  body.push_back(EncodeComment(std::vector<std::uint8_t>{2, 1, 2, 3}));  // a link too short
  // An ordinary move and line close the list. Their "l" in the output shows that playing went on
  // past the damaged records.
  body.push_back(EncodePoint(EMR_MOVETOEX, {1, 1}));
  body.push_back(EncodePoint(EMR_LINETO, {5, 5}));
  const TPdfPageRun run = PdfConvert(body);
  EXPECT_EQ(PdfOperators(run.Content, "l"), 1u) << run.Content;
  EXPECT_EQ(PdfOperators(run.Content, "q"), PdfOperators(run.Content, "Q"));
  // The bitmap whose bits were cut short must leave no image object behind, not even a partly
  // filled one.
  EXPECT_EQ(run.Doc->XObjectCount(), 0);
}

TEST(PdfImages, KindsOfPictures) {
  TMavaPDFDocument doc(true, 0);
  doc.NewDoc();
  doc.AddPage();
  // Adds the picture and returns the attributes of the image stored under the name PdfAddImage
  // gives. The reference points into doc, which outlives the blocks that use it.
  auto attributes = [&](const TMavaPDFPicture& P) -> const TMavaPDFDictionary& {
    const std::string name = PdfAddImage(doc, P, nullptr);
    return doc.FindXObject(name)->Attributes();
  };
  // Gives the filter's name when exactly one is listed. No filter, or more than one, gives an
  // empty string and so fails the comparisons below.
  auto filterOf = [](const TMavaPDFDictionary& A) {
    const TMavaPDFArray* f = A.ArrayByName("Filter");
    return f && f->ItemCount() == 1 ? static_cast<TPdfName*>(f->Items(0))->Value : std::string();
  };
  QImage opaque(100, 50, QImage::Format_RGB32);
  opaque.fill(qRgb(10, 120, 200));
  // This quality stays in force for the first three blocks. The transparent and the 1-bit picture
  // are thus shown to keep out of JPEG although it is switched on.
  doc.JPEGQuality = 75;
  {
    SCOPED_TRACE("opaque 24-bit at quality 75");
    const TMavaPDFDictionary& a = attributes({opaque, 24});
    EXPECT_EQ(filterOf(a), "DCTDecode");
    EXPECT_EQ(a.NameByName("ColorSpace")->Value, "DeviceRGB");
    EXPECT_EQ(a.NumberByName("Width")->Value, 100);
    EXPECT_EQ(a.NumberByName("Height")->Value, 50);
    EXPECT_EQ(a.NumberByName("BitsPerComponent")->Value, 8);
  }
  {
    SCOPED_TRACE("transparent 24-bit stays lossless with its key");
    TMavaPDFPicture p{opaque, 24, true, 0x0000FF};
    // QImage shares its data until one copy is written to, so this changes the picture's own copy
    // and leaves opaque as it was for the JPEG block below.
    p.Bitmap.setPixel(0, 0, qRgb(1, 2, 3));  // another picture than the first
    const TMavaPDFDictionary& a = attributes(p);
    EXPECT_EQ(filterOf(a), "FlateDecode");
    // The mask lists a lowest and a highest value for each component. The key 0x0000FF has red in
    // its low byte, giving red 255 to 255, green 0 to 0 and blue 0 to 0. Such an exact match needs
    // lossless data, as JPEG would alter the colours.
    EXPECT_EQ(PdfBytes(*a.ArrayByName("Mask")), "[255 255 0 0 0 0]");
  }
  {
    SCOPED_TRACE("1-bit becomes indexed with 256 entries");
    QImage mono(8, 8, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
    mono.fill(1);
    const TMavaPDFDictionary& a = attributes({mono, 1});
    const TMavaPDFArray* space = a.ArrayByName("ColorSpace");
    ASSERT_NE(space, nullptr);
    ASSERT_EQ(space->ItemCount(), 4);
    const std::string palette = static_cast<TPdfText*>(space->Items(3))->Value;
    // Each of the 256 entries takes seven characters, six digits and a space: 256 * 7 = 1792, and
    // the two angle brackets make 1794. The first 22 characters are the opening bracket and three
    // entries, the third being the black that fills up the table.
    EXPECT_EQ(palette.size(), 1794u);
    EXPECT_EQ(palette.substr(0, 22), "<000000 FF0000 000000 ");
  }
  {
    SCOPED_TRACE("a JPEG picture at quality 0 keeps its own data");
    doc.JPEGQuality = 0;
    QByteArray jpeg;
    {
      // The buffer lives in its own block so that it is closed before the array it writes to is
      // used.
      QBuffer buffer(&jpeg);
      buffer.open(QIODevice::WriteOnly);
      opaque.save(&buffer, "JPEG", 33);
    }
    // Only the encoded data is set here, with no bitmap beside it. Equal bytes at the end show
    // that the JPEG was passed through and not encoded again.
    TMavaPDFPicture p;
    p.Jpeg = jpeg;
    const std::string name = PdfAddImage(doc, p, nullptr);
    TPdfXObject* x = doc.FindXObject(name);
    EXPECT_EQ(filterOf(x->Attributes()), "DCTDecode");
    x->Writer().Flush();
    EXPECT_EQ(x->Content().AsString(), jpeg.toStdString());
  }
}

// The PDF file of one metafile page, as the report export writes it.
std::string PdfFileOf(const TMetafile& M, std::int32_t JpegQuality = 0) {
  // Runs the export for a single page into a string. The page callback hands over a metafile that
  // its receiver owns, so it makes a copy and the caller's M stays untouched.
  std::string bytes;
  TStringOutStream out(bytes);
  TPdfExportSettings settings;
  settings.JpegQuality = JpegQuality;
  settings.Creator = "test";
  PdfExportPages(1, [&](std::int32_t) {
    auto copy = std::make_unique<TMetafile>();
    copy->Assign(&M);
    return copy;
  }, settings, nullptr, out);
  return bytes;
}

// Every metafile the tests keep converts, and qpdf finds the file sound.
TEST(PdfMetafile, StoredMetafilesConvert) {
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  const QDir data(QString(ORLAVO_TEST_DATA) + "/metafile");
  const QStringList files = data.entryList({"*.emf", "*.wmf"}, QDir::Files);
  // Without this the loop would pass without testing a thing if the data folder were empty or not
  // found.
  ASSERT_GE(files.size(), 2);
  QTemporaryDir dir;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    TMetafile m;
    m.LoadFromFile(data.filePath(name).toStdString());
    const std::string pdf = PdfFileOf(m);
    QFile out(dir.filePath(name + ".pdf"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf.data(), static_cast<qint64>(pdf.size()));
    // The file is closed before qpdf starts, so that what is still buffered has reached the disk.
    out.close();
    const TToolRun check = RunOutsideTool(qpdf, {"--check", out.fileName()});
    EXPECT_TRUE(check.Ok()) << check.Report() << check.Out.toStdString();
  }
}

// A 1-bit bitmap of a metafile becomes an indexed image with its colours.
TEST(PdfMetafile, MonochromeBitmapIsIndexed) {
  ORLAVO_REQUIRE_TOOL(pdfimages, "pdfimages", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  TEmfBitmap b;
  // The 48 bytes are the 40-byte header and two colours of four bytes. The count of colours is
  // written at offset 32, and the colours themselves follow at 40 and 44.
  b.Bmi.assign(48, 0);  // header and two colours
  auto put32 = [&](std::size_t At, std::uint32_t V) { std::memcpy(&b.Bmi[At], &V, 4); };
  put32(0, 40);
  put32(4, 8);
  put32(8, 8);
  b.Bmi[12] = 1;
  b.Bmi[14] = 1;
  put32(32, 2);
  put32(40, 0x00FFFFFF);  // white
  put32(44, 0x00FF0000);  // red (blue, green, red, reserved)
  // Eight 1-bit pixels fill one byte, and the three zeros pad the row to the four bytes a bitmap
  // row must be a multiple of. 0x55 and 0xAA alternate, so both colours occur in a chequered
  // pattern.
  for (int row = 0; row < 8; ++row) b.Bits.insert(b.Bits.end(), {std::uint8_t(row % 2 ? 0xAA : 0x55), 0, 0, 0});
  b.XDest = 10;
  b.YDest = 10;
  b.CxDest = b.CxSrc = 80;
  b.CyDest = b.CySrc = 80;
  // Sets the source size back to 8 x 8 after the chained assignments above, so the bitmap is drawn
  // ten times enlarged. The stored image is still expected to be 8 x 8.
  b.CxSrc = b.CySrc = 8;
  const TMetafile m = PdfMetafileOf({EncodeBitmap(EMR_STRETCHDIBITS, b)});
  // Quality 75 makes JPEG available, so the test also shows that a 1-bit bitmap stays indexed in
  // spite of it.
  const std::string pdf = PdfFileOf(m, 75);
  QTemporaryDir dir;
  QFile out(dir.filePath("mono.pdf"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(pdf.data(), static_cast<qint64>(pdf.size()));
  out.close();
  const TToolRun check = RunOutsideTool(qpdf, {"--check", out.fileName()});
  EXPECT_TRUE(check.Ok()) << check.Report();
  const TToolRun list = RunOutsideTool(pdfimages, {"-list", out.fileName()});
  ASSERT_TRUE(list.Ok()) << list.Report();
  // The listing must show eight bits per component although the source has one, which goes with
  // the palette of 256 entries.
  const std::string text = list.Out.toStdString();
  // page num type width height color comp bpc enc ...
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(image\s+8\s+8\s+index\s+1\s+8\s+image)"))) << text;
  // The palette holds the bitmap's two colours first, then black.
  const std::size_t at = pdf.find("/Indexed/DeviceRGB 255 <");
  ASSERT_NE(at, std::string::npos);
  // The text searched for is 24 characters long, so the first entry starts at at + 24. Two entries
  // of seven characters take 14, which puts the third at at + 38. The first two are accepted in
  // either order.
  const std::string two = pdf.substr(at + 24, 14);
  EXPECT_TRUE(two == "FFFFFF FF0000 " || two == "FF0000 FFFFFF ") << two;
  EXPECT_EQ(pdf.substr(at + 38, 7), "000000 ");
}

}  // namespace
