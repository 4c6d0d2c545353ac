// The PDF canvas: the bytes of its operators, text in standard and TrueType
// fonts with the Unicode companion, the fonts' dictionaries at save, and
// what happens when a family or its face is missing.
#include <gtest/gtest.h>

#include "PdfTestSupport.h"
#include "pdf/MavaPDFDocument.h"
#include "support/SfntBuilder.h"

namespace {

// Families of a made-up system: "Test Sans" has a small made font, "Broken"
// is listed but its face cannot be read.
class TFakeFamilies : public IMavaPDFFontFamilies {
 public:
  explicit TFakeFamilies(std::shared_ptr<const TMavaFontFace> Face) : FFace(std::move(Face)) {}
  std::vector<std::string> FamilyNames() const override { return {"Test Sans", "Broken"}; }
  std::shared_ptr<const TMavaFontFace> OpenFace(std::string_view Family, bool, bool) const override {
    return Family == "Test Sans" ? FFace : nullptr;
  }

 private:
  std::shared_ptr<const TMavaFontFace> FFace;
};

// Glyphs: 1 'A', 2 'b', 3 space, 4 'é', 5 '€', 6 'Ω', 7 'C', 8 no-break space.
std::shared_ptr<const TMavaFontFace> TestFace() {
  sfnt_test::TFontLayout layout;
  layout.Advances = {1000, 1366, 1139, 569, 1139, 1139, 1567, 1479, 569};
  layout.Map = {{'A', 1}, {'b', 2}, {' ', 3}, {0xE9, 4}, {0x20AC, 5}, {0x3A9, 6}, {'C', 7}, {0xA0, 8}};
  return TMavaFontFace::FromBytes(sfnt_test::Build(layout), 0, "Test Sans");
}

std::string ContentOf(TMavaPDFPage& Page) {
  Page.Contents()->Writer().Flush();
  return Page.Contents()->Content().AsString();
}

std::string Save(TMavaPDFDocument& Doc) {
  std::string bytes;
  TStringOutStream out(bytes);
  Doc.SaveToStream(out, 45000);
  return bytes;
}

// The text of an object as qpdf-free search: the dictionary that holds Key.
std::string DictionaryWith(const std::string& File, const std::string& Key) {
  const auto at = File.find(Key);
  if (at == std::string::npos) return {};
  const auto start = File.rfind(" obj", at), end = File.find("endobj", at);
  return File.substr(start, end - start);
}

TEST(PdfCanvas, OperatorBytes) {
  struct TCase {
    const char* What;
    void (*Draw)(TMavaPDFCanvas&);
    const char* Bytes;
  } cases[] = {
      {"state", [](TMavaPDFCanvas& c) { c.SaveState(); c.RestoreState(); }, "q\nQ\n"},
      {"concat", [](TMavaPDFCanvas& c) { c.Concat(1, 0, 0, 1, 10.5, -2.25); }, "1 0 0 1 10.5 -2.25 cm\n"},
      {"dash none", [](TMavaPDFCanvas& c) { const int v[] = {0, 5}; c.SetDash(v, 1, 0); }, "[] 0 d\n"},
      {"dash", [](TMavaPDFCanvas& c) { const int v[] = {3, 1}; c.SetDash(v, 1, 2); }, "[3 1 ] 2 d\n"},
      {"path", [](TMavaPDFCanvas& c) { c.MoveTo(1, 2); c.LineTo(3, 4); c.ClosePath(); c.FillStroke(); },
       "1 2 m\n3 4 l\nh\nB\n"},
      {"rectangle", [](TMavaPDFCanvas& c) { c.Rectangle(0, 0, 10, 20); c.Clip(); c.EndPath(); }, "0 0 10 20 re\nW\nn\n"},
      {"colours", [](TMavaPDFCanvas& c) { c.SetFillColor(0x0000FF); c.SetStrokeColor(0x336699); },
       "1 0 0 rg\n0.6 0.4 0.2 RG\n"},
      // A negative colour names a system colour by its low byte: 5 is the
      // window background (white), 8 the window text (black).
      {"system colours", [](TMavaPDFCanvas& c) { c.SetFillColor(-2147483643); c.SetStrokeColor(int32_t(0x80000008)); },
       "1 1 1 rg\n0 0 0 RG\n"},
      {"scaling once", [](TMavaPDFCanvas& c) { c.SetHorizontalScaling(100); c.SetHorizontalScaling(100); },
       "100  Tz\n"},
      // 500 is written as asked and stored as 300: asking for 300 then
      // writes nothing, 500 again writes again.
      {"scaling kept", [](TMavaPDFCanvas& c) { c.SetHorizontalScaling(500); c.SetHorizontalScaling(300); c.SetHorizontalScaling(500); },
       "500  Tz\n500  Tz\n"},
      {"word space", [](TMavaPDFCanvas& c) { c.SetWordSpace(2); c.SetWordSpace(2); c.SetWordSpace(0); }, "2 Tw\n0 Tw\n"},
      {"text", [](TMavaPDFCanvas& c) { c.BeginText(); c.SetTextMatrix(1, 0, 0, 1, 72, 700); c.EndText(); },
       "BT\n1 0 0 1 72 700 Tm\nET\n"},
  };
  for (const TCase& c : cases) {
    TMavaPDFDocument doc(false, 0);
    TMavaPDFPage& page = doc.AddPage();
    c.Draw(doc.Canvas());
    EXPECT_EQ(ContentOf(page), c.Bytes) << c.What;
  }
}

TEST(PdfCanvas, ShapesAndCoordinates) {
  TMavaPDFDocument doc(false, 0);
  TMavaPDFPage& page = doc.AddPage();
  TMavaPDFCanvas& canvas = doc.Canvas();
  canvas.Ellipse(0, 0, 100, 50);
  const std::string ellipse = ContentOf(page);
  EXPECT_EQ(ellipse.substr(0, ellipse.find('\n')), "0 25 m");
  EXPECT_EQ(ellipse.substr(ellipse.rfind('\n', ellipse.size() - 2) + 1), "22.39 50 0 38.81 0 25 c\n");

  // Device y runs downwards from the page's top; the transform scales.
  const float scale[6] = {0.75f, 0, 0, 0.75f, 10, 20};
  std::copy(scale, scale + 6, canvas.Transform);
  const auto p = canvas.DeviceToPage(100, 200);
  EXPECT_DOUBLE_EQ(p.X, 85);
  EXPECT_DOUBLE_EQ(p.Y, 842 - 170);
  const auto r = canvas.RectToPage({100, 200, 0, 0});
  EXPECT_DOUBLE_EQ(r.Left, 10);
  EXPECT_DOUBLE_EQ(r.Top, 842 - 170);
  EXPECT_DOUBLE_EQ(r.Right, 75);   // width
  EXPECT_DOUBLE_EQ(r.Bottom, 150);  // height
  EXPECT_DOUBLE_EQ(canvas.Scale(), 0.75);
  float product[6];
  const float shift[6] = {1, 0, 0, 1, 5, 5};
  TMavaPDFCanvas::MultiplyTransform(scale, shift, product);
  EXPECT_FLOAT_EQ(product[4], 15);
  EXPECT_FLOAT_EQ(product[5], 25);
}

TEST(PdfCanvas, DrawingWithoutAPageWritesNothingAndUnknownImagesFail) {
  TMavaPDFDocument doc(false, 0);
  TMavaPDFCanvas& canvas = doc.Canvas();
  canvas.MoveTo(1, 1);
  canvas.ShowText(u"x");
  EXPECT_THROW(canvas.GetPage(), EPdfInvalidOperation);
  doc.AddPage();
  try {
    canvas.DrawImage(0, 0, 10, 10, "Im9");
    FAIL();
  } catch (const EPdfInvalidValue& e) {
    EXPECT_STREQ(e.what(), "DrawXObject: unknown Im9");
  }
}

TEST(PdfCanvas, SelectFontWritesTheSizeAsAskedAndStoresItLimited) {
  TMavaPDFDocument doc(false, 0);
  doc.UseStandardFonts = true;
  TMavaPDFPage& page = doc.AddPage();
  TMavaPDFFont* font = doc.CreateStandardFont("Helvetica");
  ASSERT_NE(font, nullptr);
  doc.Canvas().SelectFont(font, 400);
  doc.Canvas().SelectFont(font, 400);  // stored 300: not the same size
  doc.Canvas().SelectFont(font, -12);
  EXPECT_EQ(ContentOf(page), "/F0 400 Tf\n/F0 400 Tf\n/F0 -12 Tf\n");
  EXPECT_EQ(page.FontSize, 12);
  EXPECT_NE(page.DictionaryByName("Resources")->DictionaryByName("Font")->ValueByName("F0"), nullptr);
}

TEST(PdfCanvas, StandardFontText) {
  TMavaPDFDocument doc(false, 0);
  doc.UseStandardFonts = true;
  TMavaPDFPage& page = doc.AddPage();
  TMavaPDFCanvas& canvas = doc.Canvas();
  TMavaPDFFont* font = canvas.SetFont("Arial", 10, 0, -1);
  ASSERT_TRUE(font && font->IsStandard());
  EXPECT_EQ(font->BaseName(), "Helvetica");
  EXPECT_DOUBLE_EQ(canvas.TextWidth(u"ab"), 11.12);
  canvas.ShowText(u"(\u03A9\u00A0\\)\u20AC", 1);
  EXPECT_EQ(ContentOf(page), "/F0 10 Tf\n(\\(? \\\\\\)\x80) '\n");
  // Times, bold and italic, under the name the format knows.
  EXPECT_EQ(canvas.SetFont("Times New Roman", 10, fsBold | fsItalic, -1)->BaseName(), "Times-BoldOblique");
  const std::string file = Save(doc);
  EXPECT_NE(file.find("/BaseFont/Times-BoldItalic"), std::string::npos);
  EXPECT_EQ(file.find("/Widths"), std::string::npos);  // hidden
}

TEST(PdfCanvas, TrueTypeTextSplitsIntoLiteralAndCompanionStrings) {
  TFakeFamilies families(TestFace());
  TMavaPDFDocument doc(false, 0, &families);
  TMavaPDFPage& page = doc.AddPage();
  TMavaPDFCanvas& canvas = doc.Canvas();
  TMavaPDFFont* font = canvas.SetFont("test sans", 10, 0, -1);
  ASSERT_TRUE(font && font->IsSimpleTrueType());
  canvas.ShowText(u"A\u00E9\u20AC\u03A9 b", 1);
  canvas.ShowText(u"\u03A9");
  EXPECT_EQ(ContentOf(page),
            "/F0 10 Tf\n(A\xE9\x80) '\n/F1 10 Tf\n<00060003> Tj\n/F0 10 Tf\n(b) Tj\n/F1 10 Tf\n<0006> Tj\n");
  auto& simple = static_cast<TMavaPDFFontTrueType&>(*font);
  // Ω shown twice, registered once, with the space, in Unicode order.
  ASSERT_EQ(simple.UsedChars().Count, 2);
  EXPECT_EQ(simple.UsedChars().Values[0], u' ');
  EXPECT_EQ(simple.UsedChars().Values[1], 0x3A9);
  EXPECT_EQ(simple.UsedRecords()[1], (TPdfUnicodeRecord{765, 6}));  // 1567 × 1000 / 2048
  // A character inserted before the others keeps records and characters
  // aligned; one the face lacks gets the empty record.
  canvas.ShowText(u"\u0100");
  ASSERT_EQ(simple.UsedChars().Count, 3);
  EXPECT_EQ(simple.UsedChars().Values[1], 0x100);
  EXPECT_EQ(simple.UsedRecords()[0], (TPdfUnicodeRecord{277, 3}));
  EXPECT_EQ(simple.UsedRecords()[1], TPdfUnicodeRecord{});
  EXPECT_EQ(simple.UsedRecords()[2], (TPdfUnicodeRecord{765, 6}));
  // A glyph given directly registers the character it stands for.
  const std::uint16_t glyphs[] = {5, 99};
  canvas.ShowGlyphs(glyphs, 2);
  EXPECT_EQ(FindSortedWord(simple.UsedChars(), 0x20AC), 3);
  const std::string content = ContentOf(page);
  EXPECT_EQ(content.substr(content.size() - 14), "<00050063> Tj\n");
  // Widths: Windows-1252 characters from the widths table, others from
  // their records.
  EXPECT_DOUBLE_EQ(canvas.TextWidth(u"A\u03A9"), (667 + 765) * 10 / 1000.0);
}

TEST(PdfCanvas, TrueTypeFontDictionariesAtSave) {
  TFakeFamilies families(TestFace());
  TMavaPDFDocument doc(false, 0, &families);
  doc.AddPage();
  TMavaPDFCanvas& canvas = doc.Canvas();
  canvas.SetFont("Test Sans", 10, fsBold, -1);
  canvas.ShowText(u"CA\u03A9");
  canvas.SetFont("Test Sans", 10, 0, -1);  // a second font, nothing shown
  const std::string file = Save(doc);
  const std::string simple = DictionaryWith(file, "/BaseFont/TestSans,Bold/Subtype/TrueType");
  ASSERT_FALSE(simple.empty()) << file;
  EXPECT_NE(simple.find("/FirstChar 65/LastChar 67/Widths [667 0 722 ]"), std::string::npos) << simple;
  const std::string unused = DictionaryWith(file, "/BaseFont/TestSans/Subtype/TrueType");
  ASSERT_FALSE(unused.empty());
  EXPECT_EQ(unused.find("FirstChar"), std::string::npos);
  EXPECT_EQ(unused.find("Widths"), std::string::npos);
  const std::string cid = DictionaryWith(file, "/CIDFontType2");
  EXPECT_NE(cid.find("/DW 278"), std::string::npos) << cid;
  EXPECT_NE(cid.find("/W [6[765]]"), std::string::npos) << cid;
  EXPECT_NE(file.find("/Encoding/Identity-H"), std::string::npos);
  EXPECT_EQ(file.find("/FontFile2"), std::string::npos);  // nothing embedded unless asked
}

TEST(PdfCanvas, ToUnicodeBlocks) {
  TSortedWordList chars;
  std::vector<TPdfUnicodeRecord> records;
  for (int i = 0; i < 150; ++i) {
    AddSortedWord(chars, static_cast<std::uint16_t>(0x400 + i));
    // Every tenth character has no glyph and is left out of its block.
    records.push_back(i % 10 == 0 ? TPdfUnicodeRecord{} : TPdfUnicodeRecord{500, static_cast<std::uint16_t>(100 + i)});
  }
  const std::string map = PdfToUnicodeMap("F3", chars, records);
  EXPECT_NE(map.find("/CMapName /F3+0 def"), std::string::npos);
  const auto first = map.find(" beginbfchar\n"), second = map.find(" beginbfchar\n", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(map.substr(map.rfind('\n', first) + 1, first - map.rfind('\n', first) - 1), "89");  // 99 - 10
  EXPECT_EQ(map.substr(map.rfind('\n', second) + 1, second - map.rfind('\n', second) - 1), "46");  // 51 - 5
  EXPECT_EQ(map.find(" beginbfchar\n", second + 1), std::string::npos);
  EXPECT_NE(map.find("<0065> <0401>\n"), std::string::npos);
  EXPECT_EQ(map.find("<0000> <0400>"), std::string::npos);
}

TEST(PdfCanvas, MissingFamiliesAndDamagedFacesFallBackToStandardFonts) {
  TFakeFamilies families(TestFace());
  TMavaPDFDocument doc(false, 0, &families);
  TMavaPDFPage& page = doc.AddPage();
  TMavaPDFCanvas& canvas = doc.Canvas();
  struct TCase {
    const char* Family;
    int Style;
    const char* Base;
  } cases[] = {
      {"Broken", 0, "Helvetica"},                      // listed, face unreadable
      {"Courier New", fsItalic, "Courier-Oblique"},   // not listed, no Arial either
      {"Times", fsBold, "Times-Bold"},
      {"No Such Family", 0, "Helvetica"},
  };
  for (const TCase& c : cases) {
    TMavaPDFFont* font = nullptr;
    ASSERT_NO_THROW(font = canvas.SetFont(c.Family, 9, c.Style, -1)) << c.Family;
    ASSERT_TRUE(font && font->IsStandard()) << c.Family;
    EXPECT_EQ(font->BaseName(), c.Base) << c.Family;
  }
  canvas.ShowText(u"ok");
  EXPECT_NE(ContentOf(page).find("(ok) Tj"), std::string::npos);
}

}  // namespace
