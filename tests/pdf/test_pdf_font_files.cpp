// A page of text in the system's Liberation Sans and DejaVu Sans, read back
// by qpdf and poppler; the companion's widths are checked against the
// advances Qt's own font engine reads from the same font file.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRawFont>

#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>

#include "PdfTestSupport.h"
#include "support/OutsideTools.h"
#include "pdf/MavaPDFDocument.h"

// fontconfig keeps a few blocks from its start-up to the end of the
// process, out of the leak checker's sight (FcFini would free them, but the
// program shares the library with Qt and so never finishes it).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Latin with the Euro sign and an en dash (Windows-1252), Greek and Cyrillic
// (through the companion).
const char16_t* const Line = u"Stabilit\u00E4t 5 \u20AC \u2013 \u0395\u03C5\u03C3\u03C4\u03AC\u03B8\u03B5\u03B9\u03B1 "
                             u"\u041E\u0441\u0442\u043E\u0439\u0447\u0438\u0432\u043E\u0441\u0442\u044C";

struct TPage {
  std::string File;
  bool Skipped = false;
};

TPage TwoFontPage() {
  const TTextList families = [] {
    TTextList l;
    for (const std::string& f : SystemFontFamilies().FamilyNames()) l.push_back(f);
    return l;
  }();
  TPage page;
  if (FindTextInList(families, "Liberation Sans", true) < 0 || FindTextInList(families, "DejaVu Sans", true) < 0) {
    page.Skipped = true;
    return page;
  }
  TMavaPDFDocument doc(false, 0, &SystemFontFamilies());
  // DejaVu's program goes in, Liberation's does not: both ways are read.
  doc.EmbedFonts = true;
  doc.NonEmbeddedFonts = {"Liberation Sans"};
  doc.AddPage();
  TMavaPDFCanvas& canvas = doc.Canvas();
  canvas.BeginText();
  canvas.SetFont("Liberation Sans", 14, 0, -1);
  canvas.SetTextMatrix(1, 0, 0, 1, 50, 700);
  canvas.ShowText(Line);
  canvas.SetFont("DejaVu Sans", 14, 0, -1);
  canvas.SetTextMatrix(1, 0, 0, 1, 50, 650);
  canvas.ShowText(Line);
  canvas.EndText();
  std::string bytes;
  TStringOutStream out(bytes);
  doc.SaveToStream(out, 45000);
  page.File = bytes;
  return page;
}

TEST(PdfFontFiles, QpdfAndPopplerReadTheFontsAndText) {
  ORLAVO_REQUIRE_INSTALLED(HaveProgram("qpdf") && HaveProgram("pdffonts") && HaveProgram("pdftotext"),
                           "qpdf or poppler-utils");
  const TPage page = TwoFontPage();
  ORLAVO_REQUIRE_INSTALLED(!page.Skipped, "Liberation Sans or DejaVu Sans");
  const TTempFile file("fonts.pdf", page.File);
  const std::string path = file.Path();

  const TCommandResult check = RunCommand("qpdf --check '" + path + "'");
  EXPECT_EQ(check.Status, 0) << check.Output;
  EXPECT_NE(check.Output.find("No syntax or stream encoding errors"), std::string::npos) << check.Output;

  const TCommandResult fonts = RunCommand("pdffonts '" + path + "'");
  ASSERT_EQ(fonts.Status, 0) << fonts.Output;
  // name, type, encoding, emb, sub, uni
  const std::regex rows[] = {
      std::regex(R"(LiberationSans\s+TrueType\s+WinAnsi\s+no\s+no\s+no)"),
      std::regex(R"(LiberationSans\s+CID TrueType\s+Identity-H\s+no\s+no\s+yes)"),
      std::regex(R"(DejaVuSans\s+TrueType\s+WinAnsi\s+yes\s+no\s+no)"),
      std::regex(R"(DejaVuSans\s+CID TrueType\s+Identity-H\s+yes\s+no\s+yes)"),
  };
  for (const std::regex& row : rows) EXPECT_TRUE(std::regex_search(fonts.Output, row)) << fonts.Output;

  const TCommandResult text = RunCommand("pdftotext -enc UTF-8 '" + path + "' -");
  ASSERT_EQ(text.Status, 0) << text.Output;
  // Each line exactly, whatever blank lines poppler puts between them.
  const std::string line = QString::fromUtf16(Line).toStdString();
  std::string lines;
  for (const QString& l : QString::fromStdString(text.Output).split('\n', Qt::SkipEmptyParts))
    if (l != "\f") lines += l.toStdString() + "\n";
  EXPECT_EQ(lines, line + "\n" + line + "\n") << text.Output;
}

// A companion writes glyph ids of the very font file it measured: without
// its program a reader takes another font of the name (Windows' own Arial
// for Liberation Sans) and shows other glyphs, so the program goes in even
// when the document does not embed fonts. Text of Windows-1252 alone keeps
// the font outside.
TEST(PdfFontFiles, CompanionFontsCarryTheirProgram) {
  ORLAVO_REQUIRE_INSTALLED(HaveProgram("qpdf") && HaveProgram("pdffonts") && HaveProgram("pdftoppm"),
                           "qpdf or poppler-utils");
  TMavaPDFDocument probe(false, 0, &SystemFontFamilies());
  ORLAVO_REQUIRE_INSTALLED(probe.FaceIndexOf("Liberation Sans") != 0, "Liberation Sans");
  auto save = [](const char16_t* Text) {
    TMavaPDFDocument doc(false, 0, &SystemFontFamilies());
    doc.AddPage();
    TMavaPDFCanvas& canvas = doc.Canvas();
    canvas.BeginText();
    canvas.SetFont("Liberation Sans", 14, 0, -1);
    canvas.SetTextMatrix(1, 0, 0, 1, 50, 700);
    canvas.ShowText(Text);
    canvas.EndText();
    std::string bytes;
    TStringOutStream out(bytes);
    doc.SaveToStream(out, 45000);
    return bytes;
  };
  {
    SCOPED_TRACE("Greek and Cyrillic");
    const TTempFile file("companion.pdf", save(Line));
    const TCommandResult check = RunCommand("qpdf --check '" + file.Path() + "'");
    EXPECT_EQ(check.Status, 0) << check.Output;
    const TCommandResult fonts = RunCommand("pdffonts '" + file.Path() + "'");
    EXPECT_TRUE(std::regex_search(fonts.Output, std::regex(R"(LiberationSans\s+CID TrueType\s+Identity-H\s+yes)")))
        << fonts.Output;
    const TCommandResult shown = RunCommand("pdftoppm -r 20 -png '" + file.Path() + "' '" + file.Path() + "-page'");
    EXPECT_EQ(shown.Status, 0);
    std::error_code ignored;
    std::filesystem::remove(file.Path() + "-page-1.png", ignored);
    EXPECT_EQ(shown.Output.find("non-embedded"), std::string::npos) << shown.Output;
  }
  {
    SCOPED_TRACE("Windows-1252 only");
    const TTempFile file("latin.pdf", save(u"Stabilit\u00E4t 5 \u20AC"));
    const TCommandResult fonts = RunCommand("pdffonts '" + file.Path() + "'");
    EXPECT_TRUE(std::regex_search(fonts.Output, std::regex(R"(LiberationSans\s+TrueType\s+WinAnsi\s+no)")))
        << fonts.Output;
  }
}

// A face of a font collection goes into a PDF file as a TrueType program
// of its own: fontconfig reads the program back as the same family with the
// same characters, and the whole file sums to the format's constant.
TEST(PdfFontFiles, CollectionFaceBecomesAProgramOfItsOwn) {
  ORLAVO_REQUIRE_INSTALLED(HaveProgram("fc-list") && HaveProgram("fc-scan"), "fontconfig");
  const TCommandResult list = RunCommand("fc-list ':fontformat=TrueType' file | grep -i '\\.ttc:' | head -1");
  std::string path = list.Output.substr(0, list.Output.find(':'));
  ORLAVO_REQUIRE_INSTALLED(!path.empty(), "a TrueType collection");
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto face = TMavaFontFace::FromBytes(bytes, 0, "collection");
  ASSERT_NE(face, nullptr) << path;
  ASSERT_TRUE(face->IsCollection());
  const std::string program = StandaloneTrueType(face->File());
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.substr(0, 4), std::string("\0\1\0\0", 4));
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 3 < program.size(); i += 4)
    sum += std::uint32_t(std::uint8_t(program[i])) << 24 | std::uint32_t(std::uint8_t(program[i + 1])) << 16 |
           std::uint32_t(std::uint8_t(program[i + 2])) << 8 | std::uint8_t(program[i + 3]);
  EXPECT_EQ(program.size() % 4, 0u);
  EXPECT_EQ(sum, 0xB1B0AFBAu);
  const TTempFile single("single.ttf", program);
  // One line a face: index, family, characters.
  const std::string format = "'%{index}|%{family[0]}|%{charset}\\n'";
  const TCommandResult original = RunCommand("fc-scan --format " + format + " '" + path + "' | grep '^0|'");
  const TCommandResult read = RunCommand("fc-scan --format " + format + " '" + single.Path() + "'");
  ASSERT_EQ(read.Status, 0) << read.Output;
  EXPECT_FALSE(read.Output.empty());
  EXPECT_EQ(read.Output, original.Output);
}

// Windows families come as their metric-compatible stand-ins, so text set
// in them measures as with the originals (Arial's widths are Helvetica's);
// a fixed-pitch face gives every code the width of the space.
TEST(PdfFontFiles, WindowsFamiliesMeasureAsTheOriginals) {
  TMavaPDFDocument doc(false, 0, &SystemFontFamilies());
  ORLAVO_REQUIRE_INSTALLED(doc.FaceIndexOf("Arial") != 0 && doc.FaceIndexOf("Courier New") != 0, "the Liberation fonts");
  doc.AddPage();
  TMavaPDFCanvas& canvas = doc.Canvas();
  auto* arial = dynamic_cast<TMavaPDFFontTrueType*>(canvas.SetFont("Arial", 10, 0, -1));
  ASSERT_NE(arial, nullptr);
  EXPECT_EQ(arial->Face().Family(), "Liberation Sans");
  EXPECT_EQ(arial->BaseName(), "Arial");
  const std::uint16_t* helvetica = StandardFontWidths("Helvetica");
  for (int code : std::initializer_list<int>{' ', 'A', 'W', 'a', 'i', 'm', '0', 0x80 /* euro */, 0xE9})
    EXPECT_EQ(arial->WidthOf(static_cast<std::uint8_t>(code)), helvetica[code - 32]) << code;
  EXPECT_DOUBLE_EQ(canvas.TextWidth(u"ab"), 11.12);

  auto* bold = dynamic_cast<TMavaPDFFontTrueType*>(canvas.SetFont("Arial", 10, fsBold, -1));
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->WidthOf('A'), StandardFontWidths("Helvetica-Bold")['A' - 32]);

  auto* courier = dynamic_cast<TMavaPDFFontTrueType*>(canvas.SetFont("Courier New", 10, 0, -1));
  ASSERT_NE(courier, nullptr);
  EXPECT_TRUE(courier->FixedPitch());
  EXPECT_EQ(courier->MissingWidth, 600);
  for (int code = 32; code < 256; ++code) ASSERT_EQ(courier->WidthOf(static_cast<std::uint8_t>(code)), 600) << code;
}

// Qt's font engine needs an application object; the offscreen platform
// serves without a display.
void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_pdf";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

TEST(PdfFontFiles, CompanionWidthsFollowTheFontsAdvances) {
  ORLAVO_REQUIRE_INSTALLED(HaveProgram("fc-match"), "fc-match (Debian package fontconfig)");
  const TPage page = TwoFontPage();
  ORLAVO_REQUIRE_INSTALLED(!page.Skipped, "Liberation Sans or DejaVu Sans");
  const TCommandResult where = RunCommand("fc-match -f '%{file}' 'DejaVu Sans:style=Book'");
  ASSERT_EQ(where.Status, 0);
  EnsureGuiApplication();
  // Advances at a pixel size of 1000 from the font's design metrics: the
  // W entry is that advance truncated.
  QRawFont raw(QString::fromStdString(where.Output), 1000, QFont::PreferNoHinting);
  ASSERT_TRUE(raw.isValid()) << where.Output;

  const auto cid = page.File.find("/CIDFontType2/BaseFont/DejaVuSans");
  ASSERT_NE(cid, std::string::npos);
  const auto w = page.File.find("/W [", cid);
  ASSERT_NE(w, std::string::npos);
  const std::string entries = page.File.substr(w + 4, page.File.find("]]", w) - w - 4);
  const std::regex entry(R"((\d+)\[(\d+))");
  std::map<quint32, int> widths;
  for (auto it = std::sregex_iterator(entries.begin(), entries.end(), entry); it != std::sregex_iterator(); ++it)
    widths[static_cast<quint32>(std::stoul((*it)[1]))] = std::stoi((*it)[2]);

  // Every Greek and Cyrillic letter and the space between them.
  const QString shown = QString::fromUtf16(Line).mid(17);
  const QList<quint32> glyphs = raw.glyphIndexesForString(shown);
  const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
  ASSERT_EQ(glyphs.size(), advances.size());
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    ASSERT_TRUE(widths.count(glyphs[i])) << "glyph " << glyphs[i] << " of " << int(shown.at(i).unicode());
    EXPECT_EQ(widths[glyphs[i]], static_cast<int>(std::floor(advances[i].x() + 1e-6))) << "glyph " << glyphs[i];
  }
}

}  // namespace
