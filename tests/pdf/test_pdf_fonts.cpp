// Fonts of the PDF writer: the standard widths against the URW metrics
// files, the TrueType table reader on small made fonts and on damaged ones,
// the companion's full map and the base names of TrueType fonts.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "pdf/MavaPDFFonts.h"
#include "platform/MavaSfnt.h"
#include "support/OutsideTools.h"
#include "support/SfntBuilder.h"

namespace {

// ---- standard widths -----------------------------------------------------

// The glyph names of Windows-1252 codes 32..255 ("" where the code page has
// no character, and for the no-break space, whose width is 0 by rule).
std::vector<std::string> WinAnsiGlyphNames() {
  std::vector<std::string> names(224);
  std::istringstream ascii(
      "space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright asterisk plus "
      "comma hyphen period slash zero one two three four five six seven eight nine colon semicolon less equal "
      "greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z bracketleft backslash bracketright "
      "asciicircum underscore grave a b c d e f g h i j k l m n o p q r s t u v w x y z braceleft bar braceright "
      "asciitilde");
  for (int c = 32; c < 127; ++c) ascii >> names[c - 32];
  const std::map<int, std::string> high = {
      {128, "Euro"},          {130, "quotesinglbase"}, {131, "florin"},       {132, "quotedblbase"},
      {133, "ellipsis"},      {134, "dagger"},         {135, "daggerdbl"},    {136, "circumflex"},
      {137, "perthousand"},   {138, "Scaron"},         {139, "guilsinglleft"}, {140, "OE"},
      {142, "Zcaron"},        {145, "quoteleft"},      {146, "quoteright"},   {147, "quotedblleft"},
      {148, "quotedblright"}, {149, "bullet"},         {150, "endash"},       {151, "emdash"},
      {152, "tilde"},         {153, "trademark"},      {154, "scaron"},       {155, "guilsinglright"},
      {156, "oe"},            {158, "zcaron"},         {159, "Ydieresis"}};
  for (const auto& [c, n] : high) names[c - 32] = n;
  std::istringstream latin(
      "exclamdown cent sterling currency yen brokenbar section dieresis copyright ordfeminine guillemotleft "
      "logicalnot hyphen registered macron degree plusminus twosuperior threesuperior acute mu paragraph "
      "periodcentered cedilla onesuperior ordmasculine guillemotright onequarter onehalf threequarters questiondown "
      "Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex Edieresis Igrave "
      "Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis multiply Oslash Ugrave "
      "Uacute Ucircumflex Udieresis Yacute Thorn germandbls agrave aacute acircumflex atilde adieresis aring ae "
      "ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde ograve oacute "
      "ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex udieresis yacute thorn ydieresis");
  for (int c = 161; c < 256; ++c) latin >> names[c - 32];
  return names;
}

std::map<std::string, int> AfmWidths(const std::string& Path) {
  std::map<std::string, int> widths;
  std::ifstream in(Path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("C ", 0) != 0) continue;
    const auto wx = line.find("WX "), n = line.find("; N ");
    if (wx == std::string::npos || n == std::string::npos) continue;
    const int width = std::stoi(line.substr(wx + 3));
    std::string name = line.substr(n + 4);
    name = name.substr(0, name.find(' '));
    widths[name] = width;
  }
  return widths;
}

TEST(PdfStandardFonts, WidthsMatchTheUrwMetricsFiles) {
  const std::string dir = "/usr/share/fonts/type1/urw-base35/";
  ORLAVO_REQUIRE_INSTALLED(std::filesystem::exists(dir + "NimbusSans-Regular.afm"), "fonts-urw-base35");
  const std::pair<const char*, const char*> fonts[] = {
      {"Helvetica", "NimbusSans-Regular"},       {"Helvetica-Bold", "NimbusSans-Bold"},
      {"Helvetica-Oblique", "NimbusSans-Italic"}, {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
      {"Times", "NimbusRoman-Regular"},           {"Times-Bold", "NimbusRoman-Bold"},
      {"Times-Oblique", "NimbusRoman-Italic"},    {"Times-BoldOblique", "NimbusRoman-BoldItalic"}};
  const std::vector<std::string> names = WinAnsiGlyphNames();
  for (const auto& [base, file] : fonts) {
    const std::map<std::string, int> afm = AfmWidths(dir + file + ".afm");
    const std::uint16_t* widths = StandardFontWidths(base);
    ASSERT_NE(widths, nullptr) << base;
    for (int code = 32; code < 256; ++code) {
      const std::string& name = names[code - 32];
      const int expected = name.empty() ? 0 : afm.at(name);
      EXPECT_EQ(widths[code - 32], expected) << base << " code " << code << " " << name;
    }
  }
}

TEST(PdfStandardFonts, TellingRowsAndCourier) {
  struct TCase {
    const char* Base;
    int Code;
    int Width;
  } cases[] = {{"Helvetica", 32, 278},     {"Helvetica", 'A', 667}, {"Helvetica", 'a', 556},
               {"Helvetica", 128, 556},    {"Helvetica", 133, 1000}, {"Helvetica", 160, 0},
               {"Helvetica", 127, 0},      {"Times", 32, 250},      {"Times", 'A', 722},
               {"Times", 'a', 444},        {"Times-Oblique", 'A', 611}, {"Times-Oblique", 'a', 500}};
  for (const TCase& c : cases) EXPECT_EQ(StandardFontWidths(c.Base)[c.Code - 32], c.Width) << c.Base << " " << c.Code;
  EXPECT_EQ(StandardFontWidths("Courier-Bold"), nullptr);
  EXPECT_FALSE(IsStandardFontName("Times-Roman"));  // the program's own names are the keys
  EXPECT_TRUE(IsStandardFontName("Courier-BoldOblique"));
}

// ---- the table reader ----------------------------------------------------

TSfntCmap4 CmapOf(const std::string& Font) {
  TSfntFile file;
  EXPECT_TRUE(file.Load(Font));
  TSfntCmap4 cmap;
  cmap.Load(file.Table(SfntTag("cmap")));
  return cmap;
}

// A format-4 subtable from segment rows (end, start, delta, range offset)
// and a glyph-id array.
std::string RawCmap(const std::vector<std::array<std::uint16_t, 4>>& Segments, const std::vector<std::uint16_t>& Ids,
                    std::uint16_t SegCountX2 = 0) {
  using sfnt_test::Put16;
  using sfnt_test::Put32;
  std::string sub;
  const std::uint16_t n = static_cast<std::uint16_t>(Segments.size());
  Put16(sub, 4);
  Put16(sub, 16 + 8 * n + 2 * Ids.size());
  Put16(sub, 0);
  Put16(sub, SegCountX2 ? SegCountX2 : 2 * n);
  sub.append(6, '\0');
  for (const auto& s : Segments) Put16(sub, s[0]);
  Put16(sub, 0);
  for (const auto& s : Segments) Put16(sub, s[1]);
  for (const auto& s : Segments) Put16(sub, s[2]);
  for (const auto& s : Segments) Put16(sub, s[3]);
  for (std::uint16_t g : Ids) Put16(sub, g);
  std::string cmap;
  Put16(cmap, 0);
  Put16(cmap, 1);
  Put16(cmap, 3);
  Put16(cmap, 1);
  Put32(cmap, 12);
  return cmap + sub;
}

TEST(PdfTrueTypeReader, FormatFourSegments) {
  sfnt_test::TFontLayout layout;
  // 'A'..'C' through the glyph-id array (range offset), 'x' by delta, the
  // closing segment 0xFFFF with delta 1.
  // Range offset of segment 0 with 3 segments: from its own slot, past 3
  // offsets, to the array's start = 6 bytes.
  layout.RawCmap = RawCmap({{'C', 'A', 0, 6}, {'x', 'x', std::uint16_t(40 - 'x'), 0}, {0xFFFF, 0xFFFF, 1, 0}},
                         {7, 0, 9});
  const TSfntCmap4 cmap = CmapOf(sfnt_test::Build(layout));
  EXPECT_EQ(cmap.GlyphOf('A'), 7);
  EXPECT_EQ(cmap.GlyphOf('B'), 0);  // an entry of 0 stays 0, delta or not
  EXPECT_EQ(cmap.GlyphOf('C'), 9);
  EXPECT_EQ(cmap.GlyphOf('x'), 40);
  ASSERT_FALSE(cmap.Map().empty());
  EXPECT_EQ(cmap.Map().back().Char, 0xFFFF);
  EXPECT_EQ(cmap.Map().back().Glyph, 0);  // 0xFFFF + 1 wraps to the missing glyph
  EXPECT_EQ(cmap.Map().size(), 5u);
}

TEST(PdfTrueTypeReader, HostileMapsStayInsideTheTable) {
  struct TCase {
    const char* What;
    std::string Cmap;
    std::size_t MapSize;  // characters listed
  } cases[] = {
      // A segment count far beyond the table: no map.
      {"segment count", RawCmap({{'A', 'A', 0, 0}}, {}, 0xFFFE), 0},
      // A range offset pointing past the end: the characters map to glyph 0.
      {"range offset", RawCmap({{'B', 'A', 0, 0x7000}, {0xFFFF, 0xFFFF, 1, 0}}, {}), 3},
      // Segments running backwards or covering 0..0xFFFF many times over:
      // each character listed once.
      {"overlap", RawCmap({{0xFFFE, 0, 0, 0}, {0xFFFE, 0, 0, 0}, {0x10, 0x20, 0, 0}, {0xFFFF, 0xFFFF, 1, 0}}, {}),
       0x10000},
      // A subtable offset outside the table.
      {"offset", std::string("\0\0\0\1\0\3\0\1\0\0\xFF\x00", 12), 0},
  };
  for (const TCase& c : cases) {
    sfnt_test::TFontLayout layout;
    layout.RawCmap = c.Cmap;
    const TSfntCmap4 cmap = CmapOf(sfnt_test::Build(layout));
    EXPECT_EQ(cmap.Map().size(), c.MapSize) << c.What;
    for (std::size_t i = 1; i < cmap.Map().size(); ++i)
      ASSERT_LT(cmap.Map()[i - 1].Char, cmap.Map()[i].Char) << c.What;
  }
}

TEST(PdfTrueTypeReader, TruncatedFontsNeverReadPastTheirEnd) {
  sfnt_test::TFontLayout layout;
  layout.Map = {{'A', 1}, {'B', 2}};
  layout.Advances = {500, 600, 700};
  const std::string font = sfnt_test::Build(layout);
  ASSERT_NE(TMavaFontFace::FromBytes(font, 0, "Test"), nullptr);
  for (std::size_t length = 0; length < font.size(); ++length) {
    const auto face = TMavaFontFace::FromBytes(font.substr(0, length), 0, "Test");
    if (!face) continue;
    TPdfTTF map;
    map.Build(face->File(), false);
    EXPECT_LE(map.Records.size(), 3u);
  }
}

TEST(PdfTrueTypeReader, FullMapWidths) {
  struct TCase {
    const char* What;
    std::uint16_t UnitsPerEm;
    std::uint16_t Advance;
    bool Fixed;
    std::uint16_t Width;
  } cases[] = {
      {"2048 units", 2048, 1229, false, 600},
      // An em of 1000 units is common in fonts made from Type 1 designs: the
      // width is the advance itself.
      {"1000 units", 1000, 500, false, 500},
      // Fixed pitch: every character takes the first advance.
      {"fixed", 2048, 3000, true, 500},
  };
  for (const TCase& c : cases) {
    sfnt_test::TFontLayout layout;
    layout.UnitsPerEm = c.UnitsPerEm;
    layout.Advances = {1024, c.Advance};
    layout.Map = {{0x3A9, 1}};
    layout.FixedPitch = c.Fixed;
    const auto face = TMavaFontFace::FromBytes(sfnt_test::Build(layout), 0, "Test");
    ASSERT_NE(face, nullptr) << c.What;
    TPdfTTF map;
    ASSERT_TRUE(map.Build(face->File(), c.Fixed)) << c.What;
    const int at = FindSortedWord(map.Chars, 0x3A9);
    ASSERT_GE(at, 0) << c.What;
    EXPECT_EQ(map.Records[at].Width, c.Width) << c.What;
    EXPECT_EQ(map.Records[at].Glyph, 1) << c.What;
  }
}

TEST(PdfTrueTypeReader, MissingTablesGiveNoFaceAndNoMap) {
  sfnt_test::TFontLayout layout;
  layout.Map = {{'A', 1}};
  std::string font = sfnt_test::Build(layout);
  // Rename the hmtx table: the face is unusable and the map empty.
  const auto at = font.find("hmtx");
  ASSERT_NE(at, std::string::npos);
  font.replace(at, 4, "xxxx");
  EXPECT_EQ(TMavaFontFace::FromBytes(font, 0, "Test"), nullptr);
  TSfntFile file;
  ASSERT_TRUE(file.Load(font));
  TPdfTTF map;
  EXPECT_FALSE(map.Build(file, false));
  EXPECT_TRUE(map.Records.empty());
}

TEST(PdfTrueTypeFonts, BaseNames) {
  sfnt_test::TFontLayout layout;
  layout.Map = {{'A', 1}};
  layout.PostScriptName = u"MSMincho";
  const auto face = TMavaFontFace::FromBytes(sfnt_test::Build(layout), 0, "x");
  ASSERT_NE(face, nullptr);
  struct TCase {
    const char* Family;
    int Style;
    const char* Base;
  } cases[] = {{"Arial Black", fsBold, "ArialBlack,Bold"},
               {"Times New Roman", fsItalic, "TimesNewRoman,Italic"},
               {"Arial", fsBold | fsItalic | fsUnderline, "Arial,BoldItalic"},
               {"Liberation Sans", fsUnderline, "LiberationSans"},
               // A family with bytes of 128 or more takes the face's
               // PostScript name.
               {"\xEF\xBC\xAD\xEF\xBC\xB3 Mincho", 0, "MSMincho"}};
  for (const TCase& c : cases) EXPECT_EQ(GetTrueTypeBaseName(c.Family, c.Style, face.get()), c.Base) << c.Family;
}

}  // namespace
