// Files of the PDF writer read back by other programs: qpdf checks the
// structure and shows the outline tree, poppler reads the information and
// the text of the (compressed) pages.
#include <gtest/gtest.h>

#include <regex>

#include "PdfTestSupport.h"
#include "support/OutsideTools.h"
#include "pdf/MavaPDFDocument.h"

namespace {

const char* const Cyrillic = "\xD0\x9E\xD1\x81\xD1\x82\xD0\xBE\xD0\xB9\xD1\x87\xD0\xB8\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD1\x8C";  // Остойчивость
const char* const Latin = "Stabilit\xC3\xA4t \xE2\x80\x93 5 \xE2\x82\xAC";  // Stabilität – 5 €

// Three pages of text in a standard font, headings nested on two levels, a
// link on page 1 to a bookmark made later on page 3.
std::string ThreePageReport() {
  TMavaPDFDocument doc(true, 0);
  doc.Info().SetCreator(std::string("Orlavo ") + Cyrillic);
  doc.Catalog().SetPageMode(TPdfPageMode::PmUseOutlines);
  TPdfXref& xref = doc.Xref();
  auto* font = xref.Add(std::make_unique<TMavaPDFDictionary>(&xref));
  font->AddNameItem("Type", "Font");
  font->AddNameItem("Subtype", "Type1");
  font->AddNameItem("BaseFont", "Helvetica");
  font->AddNameItem("Encoding", "WinAnsiEncoding");
  for (int p = 1; p <= 3; ++p) {
    TMavaPDFPage& page = doc.AddPage();
    page.DictionaryByName("Resources")->DictionaryByName("Font")->AddItem("F0", *font);
    TMavaPDFWrite& w = page.Contents()->Writer();
    w.AddString("BT /F0 18 Tf 72 760 Td (Page ");
    w.AddInteger(p);
    w.AddString(" of 3) Tj ET\n");
    // Enough drawing for the stream to be compressed.
    for (int i = 0; i < 40; ++i) {
      w.AddReal(72 + i * 10.25);
      w.AddReal(100.5);
      w.AddString("m ");
      w.AddReal(72 + i * 10.25);
      w.AddReal(200);
      w.AddString("l S\n");
    }
    if (p == 1) {
      doc.AddOutline(Cyrillic, 1, 760);
      doc.AddOutline("Hydrostatics", 2, 700.5);
      doc.AddOutline(Latin, 2, 600);
      doc.AddLink({72, 300, 300, 320}, "criteria");
    }
    if (p == 3) {
      doc.AddOutline("Criteria", 1, 760);
      doc.AddBookmark("criteria", 400.5);
    }
  }
  std::string file;
  TStringOutStream out(file);
  doc.SaveToStream(out, 0);
  return file;
}

}  // namespace

TEST(PdfReaders, QpdfFindsTheFileSound) {
  ORLAVO_REQUIRE_TOOL(Qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(Python, "python3", "python3");
  const TTempFile file("report.pdf", ThreePageReport());
  const std::string& path = file.Path();
  const TCommandResult check = RunCommand("qpdf --check '" + path + "'");
  EXPECT_EQ(check.Status, 0) << check.Output;  // 3 means warnings
  EXPECT_NE(check.Output.find("No syntax or stream encoding errors found"), std::string::npos) << check.Output;

  // The outline tree as qpdf reads it, one heading a line: depth, page,
  // open flag and title (flattened by python3's json module).
  const TCommandResult outlines = RunCommand(
      "qpdf --json=2 --json-key=outlines '" + path + "' | python3 -c \"\n"
      "import json, sys\n"
      "def walk(items, depth):\n"
      "  for o in items:\n"
      "    print(depth, o['destpageposfrom1'], o['open'], o['title'])\n"
      "    walk(o['kids'], depth + 1)\n"
      "walk(json.load(sys.stdin)['outlines'], 1)\"");
  ASSERT_EQ(outlines.Status, 0) << outlines.Output;
  // Entries are made closed; qpdf calls one without children open.
  EXPECT_EQ(outlines.Output, std::string("1 1 False ") + Cyrillic + "\n" +
                                 "2 1 True Hydrostatics\n" +
                                 "2 1 True " + Latin + "\n" +
                                 "1 3 True Criteria\n");

  // The counts as stored: 4 at the root, minus 2 on the closed first heading.
  const TCommandResult root = RunCommand("qpdf --show-object=2 '" + path + "'");
  EXPECT_NE(root.Output.find("/Count 4"), std::string::npos) << root.Output;
  const TCommandResult first = RunCommand("qpdf --show-object=8 '" + path + "'");
  EXPECT_NE(first.Output.find("/Count -2"), std::string::npos) << first.Output;
}

TEST(PdfReaders, PopplerReadsInformationAndText) {
  ORLAVO_REQUIRE_TOOL(PdfInfo, "pdfinfo", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(PdfToText, "pdftotext", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(PdfToPpm, "pdftoppm", "poppler-utils");
  const TTempFile file("report-poppler.pdf", ThreePageReport());
  const std::string& path = file.Path();
  const TCommandResult info = RunCommand("pdfinfo '" + path + "'");
  ASSERT_EQ(info.Status, 0) << info.Output;
  EXPECT_EQ(info.Output.find("Syntax"), std::string::npos) << info.Output;  // no syntax warnings
  EXPECT_NE(info.Output.find(std::string("Creator:         Orlavo ") + Cyrillic), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Producer:        PDF Engine"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Pages:           3"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info.Output;

  const TCommandResult text = RunCommand("pdftotext -layout '" + path + "' -");
  ASSERT_EQ(text.Status, 0) << text.Output;
  for (const char* page : {"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"})
    EXPECT_NE(text.Output.find(page), std::string::npos) << text.Output;
  EXPECT_EQ(text.Output.find("Error"), std::string::npos) << text.Output;

  // Rendering runs every drawing operator; poppler reports any it cannot take.
  const TCommandResult render = RunCommand("pdftoppm -png -r 12 -f 3 -l 3 '" + path + "'");
  EXPECT_EQ(render.Status, 0);
  EXPECT_EQ(render.Output.substr(0, 4), "\x89PNG");
  EXPECT_EQ(render.Output.find("Error"), std::string::npos);
}

// A report long enough for object numbers past 65,535 (a page, its
// contents and four links to the contents a page) and offsets of eight
// digits: the table and the page tree still lead every reader to each page.
TEST(PdfReaders, ManyPagesKeepTheirTable) {
  ORLAVO_REQUIRE_TOOL(Qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(PdfInfo, "pdfinfo", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(PdfToText, "pdftotext", "poppler-utils");
  constexpr int Pages = 11000;
  std::string file;
  {
    TMavaPDFDocument doc(true, 0);
    doc.UseStandardFonts = true;
    for (int p = 1; p <= Pages; ++p) {
      doc.AddPage();
      TMavaPDFCanvas& canvas = doc.Canvas();
      canvas.SetFont("Helvetica", 12, 0, -1);
      canvas.BeginText();
      canvas.SetTextMatrix(1, 0, 0, 1, 72, 760);
      const std::string line = "Page " + std::to_string(p);
      canvas.ShowText(std::u16string(line.begin(), line.end()));
      canvas.EndText();
      if (p == 1) doc.AddBookmark("contents", 760);
      for (int k = 0; k < 4; ++k) doc.AddLink({72.0 + 100 * k, 700, 150.0 + 100 * k, 720}, "contents");
      if (p % 1000 == 0) doc.AddOutline("Part " + std::to_string(p / 1000), 1, 760);
    }
    TStringOutStream out(file);
    doc.SaveToStream(out, 0);
  }
  const TTempFile f("many.pdf", file);
  const std::string& path = f.Path();
  const TCommandResult show = RunCommand("qpdf --show-npages '" + path + "'");
  EXPECT_EQ(show.Output, std::to_string(Pages) + "\n");
  const TCommandResult check = RunCommand("qpdf --check '" + path + "'");
  EXPECT_EQ(check.Status, 0) << check.Output.substr(0, 2000);
  EXPECT_NE(check.Output.find("No syntax or stream encoding errors found"), std::string::npos) << check.Output.substr(0, 2000);
  const TCommandResult info = RunCommand("pdfinfo '" + path + "'");
  EXPECT_NE(info.Output.find("Pages:           " + std::to_string(Pages)), std::string::npos) << info.Output;
  EXPECT_EQ(info.Output.find("Syntax"), std::string::npos) << info.Output;
  for (int p : {1, 7001, Pages}) {
    const TCommandResult text =
        RunCommand("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + path + "' -");
    EXPECT_NE(text.Output.find("Page " + std::to_string(p) + "\n"), std::string::npos) << text.Output;
  }
  // The last page's objects stand past 65,535.
  const TCommandResult last = RunCommand("qpdf --show-pages '" + path + "' | tail -3");
  EXPECT_TRUE(std::regex_search(last.Output, std::regex(R"(page 11000: (\d{5,}) 0 R)"))) << last.Output;
}
