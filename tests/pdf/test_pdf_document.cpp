/*
 * Tests a PDF document object by saving it to memory and comparing bytes and state: object
 * numbers, cross-reference table, trailer, catalogue, destinations, outlines, links, images and
 * fonts, with a last test that saves through a file. A test builds a document, writes it with
 * Save, then picks single objects with ObjectText or verifies the whole table with
 * CheckCrossReferences. The expected strings contain literal object numbers, which follow the
 * order in which objects are created, so an extra object or a reordered call shifts the numbers
 * after it. Saving, linking and making a destination need a page, so tests add one first unless
 * the failure is what they check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <vector>

#include "PdfTestSupport.h"
#include "foundation/MavaFileTools.h"
#include "pdf/MavaPDFDocument.h"

#include <QBuffer>
#include <QFile>

namespace {

// ModTime counts days, with the time of day as the fraction: 45322.5 is noon on 31 January 2024,
// which the first test expects as D:20240131120000. A fixed default keeps the output the same from
// run to run.
std::string Save(TMavaPDFDocument& Doc, double ModTime = 45322.5) {
  std::string s;
  TStringOutStream out(s);
  Doc.SaveToStream(out, ModTime);
  return s;
}

// The value of object N as the file holds it.
std::string ObjectText(const std::string& File, int N) {
  // The leading line break stops a search for object 1 from matching the end of "11 0 obj". Object
  // 1 is found too, because the header line before it ends with a break.
  const std::string head = "\n" + std::to_string(N) + " 0 obj\n";
  const std::size_t at = File.find(head);
  // A visible marker instead of an empty string, so that a failed comparison shows that the object
  // was absent.
  if (at == std::string::npos) return "<missing>";
  const std::size_t begin = at + head.size();
  return File.substr(begin, File.find("\nendobj\n", begin) - begin);
}

// Checks the table against the objects: every line 20 bytes, every offset at
// its "N 0 obj", startxref at "xref". Returns the entry count.
int CheckCrossReferences(const std::string& File) {
  // The search starts from the end and includes the line break, so "startxref" cannot match;
  // adding 1 moves to the "x" itself.
  const std::size_t xref = File.rfind("\nxref\n") + 1;
  const std::size_t startxref = File.rfind("startxref\n");
  EXPECT_EQ(std::stoll(File.substr(startxref + 10)), static_cast<long long>(xref));
  const std::size_t countAt = xref + 7;  // after "xref\n0 "
  // The count includes entry 0, so a file with objects 1 to 5 gives 6.
  const int count = std::stoi(File.substr(countAt));
  std::size_t line = File.find('\n', countAt) + 1;
  // Entry 0 is the head of the free list and belongs to no object. Like the others it takes 20
  // bytes, counting the space and line break at its end.
  EXPECT_EQ(File.substr(line, 20), "0000000000 65535 f \n");
  for (int n = 1; n < count; ++n) {
    // Fixed-width entries let entry n be reached by arithmetic: entry 3 starts 60 bytes after
    // entry 0.
    const std::string entry = File.substr(line + 20 * static_cast<std::size_t>(n), 20);
    EXPECT_TRUE(std::regex_match(entry, std::regex("[0-9]{10} 00000 n \n"))) << entry;
    const std::size_t offset = std::stoull(entry.substr(0, 10));
    // The 6 is the length of " 0 obj"; for object 12 the comparison covers 8 characters.
    EXPECT_EQ(File.substr(offset, std::to_string(n).size() + 6), std::to_string(n) + " 0 obj") << n;
  }
  // The trailer must start right after the last counted entry, which proves that the count is
  // neither too small nor too large.
  EXPECT_EQ(File.substr(line + 20 * static_cast<std::size_t>(count), 8), "trailer\n");
  return count;
}

}  // namespace

TEST(PdfDocument, NumberingTableAndTrailer) {
  {
    // Without outlines the objects are catalogue 1, information 2, page tree 3, page 4 and its
    // contents 5.
    TMavaPDFDocument doc(false, 0);
    doc.AddPage();
    const std::string file = Save(doc);
    EXPECT_EQ(file.substr(0, 18), "%PDF-1.4\n1 0 obj\n<");  // object 1 at offset 9
    EXPECT_EQ(CheckCrossReferences(file), 6);
    EXPECT_EQ(ObjectText(file, 1).substr(0, 18), "<</Type/Catalog/Pa");
    EXPECT_EQ(ObjectText(file, 2).substr(0, 27), "<</Producer(PDF Engine)/Cre");
    EXPECT_EQ(ObjectText(file, 3), "<</Type/Pages/Kids[4 0 R]/Count 1>>");
    EXPECT_EQ(ObjectText(file, 4),
              "<</Type/Page/Parent 3 0 R/Resources<</Font<<>>/XObject<<>>/ProcSet[/PDF/Text/ImageC]>>"
              "/MediaBox[0 0 595 842]/Contents 5 0 R>>");
    // An empty page still has a contents stream, with length 0 and the line breaks around the
    // absent data.
    EXPECT_EQ(ObjectText(file, 5), "<</Length 0>>\nstream\n\nendstream");
    const std::size_t trailer = file.find("trailer\n");
    EXPECT_EQ(file.substr(trailer), "trailer\n<</Size 6/Root 1 0 R/Info 2 0 R>>\nstartxref\n" +
                                        std::to_string(file.rfind("\nxref\n") + 1) + "\n%%EOF\n");
    EXPECT_NE(ObjectText(file, 2).find("/ModDate(D:20240131120000)"), std::string::npos);
  }
  {
    // With outlines on, the outline root takes number 2 and moves the objects after it up by one,
    // so the page tree is 4 and the page 5.
    TMavaPDFDocument doc(true, 0);
    doc.AddPage();
    const std::string file = Save(doc);
    EXPECT_EQ(CheckCrossReferences(file), 7);
    EXPECT_EQ(ObjectText(file, 1), "<</Type/Catalog/PageLayout/SinglePage/Outlines 2 0 R/Pages 4 0 R>>");
    EXPECT_EQ(ObjectText(file, 2), "<</Type/Outlines/Count 0>>");
    EXPECT_EQ(ObjectText(file, 4), "<</Type/Pages/Kids[5 0 R]/Count 1>>");
    EXPECT_NE(ObjectText(file, 5).find("/Contents 6 0 R"), std::string::npos);
  }
}

TEST(PdfDocument, PagesAndPaper) {
  TMavaPDFDocument doc(true, 0);
  EXPECT_EQ(doc.PaperSize(), psA4);
  EXPECT_EQ(doc.CharSet(), 0);
  // The save must throw and not write a file without pages; the text "GetPage" shows which check
  // stopped it.
  try {
    Save(doc);
    ADD_FAILURE() << "a document without pages was saved";
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "GetPage");
  }
  EXPECT_THROW(doc.Canvas().GetPage(), EPdfInvalidOperation);

  doc.SetPaperSize(psLetter);
  EXPECT_EQ(doc.PageWidth(), 612);
  EXPECT_EQ(doc.PageHeight(), 792);
  doc.SetPaperSize(psCustom);  // keeps the size
  EXPECT_EQ(doc.PageWidth(), 612);
  // Widths are limited to 14400, so 20000 is cut down without an error.
  doc.SetPageWidth(20000);
  EXPECT_EQ(doc.PageWidth(), 14400);
  EXPECT_EQ(doc.PaperSize(), psCustom);
  doc.SetPageHeight(500);
  TMavaPDFPage& first = doc.AddPage();
  EXPECT_EQ(&doc.Canvas().GetPage(), &first);
  // A page takes the document's size at the moment it is added. The change to A3 below therefore
  // shows in the second page.
  EXPECT_EQ(first.PageWidth(), 14400);
  EXPECT_EQ(first.PageHeight(), 500);
  doc.SetPaperSize(psA3);
  TMavaPDFPage& second = doc.AddPage();
  EXPECT_EQ(&doc.Canvas().GetPage(), &second);
  EXPECT_EQ(second.PageHeight(), 1190);
  // Resizing through the page itself, after it was created.
  second.SetPageWidth(300);
  EXPECT_EQ(second.PageWidth(), 300);
  EXPECT_EQ(doc.PageRoot().NumberByName("Count")->Value, 2);

  TMavaPDFDocument other(false, 1251);
  // The second argument is a code page, from which the character set is derived: 1251, Cyrillic,
  // gives 204.
  EXPECT_EQ(other.CharSet(), 204);
}

TEST(PdfDocument, CatalogSettings) {
  TMavaPDFDocument doc(true, 0);
  doc.AddPage();
  doc.Catalog().SetPageMode(TPdfPageMode::PmUseOutlines);
  doc.Catalog().SetPageLayout(TPdfPageLayout::PlTwoColumnRight);  // changed in place
  TMavaPDFDictionary notPages;
  doc.Catalog().SetPages(notPages);  // refused: not of type "Pages"
  doc.Info().SetCreator("Orlavo");
  TPdfDestination& open = doc.CreateDestination();
  open.Kind = TPdfDestinationType::DtFit;
  doc.Catalog().OpenAction = &open;
  const std::string file = Save(doc);
  // PageLayout keeps its place near the front although it was set after PageMode, because its
  // existing entry was changed. PageMode is new and goes to the end. Pages still refers to object
  // 4, so the refused dictionary left no trace.
  EXPECT_EQ(ObjectText(file, 1),
            "<</Type/Catalog/PageLayout/TwoColumnRight/Outlines 2 0 R/Pages 4 0 R/PageMode/UseOutlines"
            "/OpenAction[5 0 R/Fit]>>");
  EXPECT_NE(ObjectText(file, 3).find("/Creator(Orlavo)"), std::string::npos);
  doc.Catalog().OpenAction = nullptr;
  // Saving the same document again must drop the entry written by the first save, so the catalogue
  // has to follow the current OpenAction each time.
  EXPECT_EQ(ObjectText(Save(doc), 1).find("OpenAction"), std::string::npos);
}

TEST(PdfDocument, DestinationArrays) {
  TMavaPDFDocument doc(false, 0);
  // A destination is tied to the current page, so it cannot be constructed before there is one,
  // nor without a document.
  EXPECT_THROW(TPdfDestination dest(&doc), EPdfInvalidOperation);  // "GetPage"
  EXPECT_THROW(TPdfDestination dest(nullptr), EPdfInvalidOperation);
  doc.AddPage();  // object 4
  TPdfDestination& d = doc.CreateDestination();
  // Zoom must lie between 0 and 10; values just outside are refused, not limited as the negative
  // element below is.
  EXPECT_THROW(d.SetZoom(-0.1), EPdfInvalidValue);
  EXPECT_THROW(d.SetZoom(10.5), EPdfInvalidValue);
  d.SetZoom(2);
  // The elements are left, top, right and bottom, in that order. FitR writes them as left, bottom,
  // right, top, so 10, -1, 300, 20 becomes "10 20 300 -1".
  d.SetElement(0, 10);
  d.SetElement(1, -50);  // stored as -1
  d.SetElement(2, 300);
  d.SetElement(3, 20);
  struct {
    TPdfDestinationType Kind;
    const char* Bytes;
  } cases[] = {
      {TPdfDestinationType::DtXYZ, "[4 0 R/XYZ 10 -1 2 ]"},
      {TPdfDestinationType::DtFit, "[4 0 R/Fit]"},
      {TPdfDestinationType::DtFitH, "[4 0 R/FitH -1]"},
      {TPdfDestinationType::DtFitBV, "[4 0 R/FitBV 10]"},
      {TPdfDestinationType::DtFitR, "[4 0 R/FitR 10 20 300 -1]"},
  };
  // One destination is reused: GetValue builds its array from the current Kind, and elements that
  // a kind does not use keep their values for the next.
  for (const auto& c : cases) {
    d.Kind = c.Kind;
    EXPECT_EQ(PdfBytes(*d.GetValue()), c.Bytes);
  }
}

TEST(PdfDocument, OutlineTree) {
  TMavaPDFDocument none(false, 0);
  none.AddPage();
  // A document made without outlines returns null instead of throwing, so callers must check the
  // result before using it.
  EXPECT_EQ(none.AddOutline("x", 1, 10), nullptr);

  TMavaPDFDocument doc(true, 0);
  doc.AddPage();
  // The second argument is the level, from which the parent is found: A.1 and A.2 at level 2 go
  // under the latest level 1 entry, A.
  TPdfOutlineEntry* a = doc.AddOutline("A", 1, 700.9);
  TPdfOutlineEntry* a1 = doc.AddOutline("A.1", 2, 600);
  TPdfOutlineEntry* a2 = doc.AddOutline("A.2", 2, 500);
  TPdfOutlineEntry* b = doc.AddOutline("B", 1, -1);  // no destination
  TPdfOutlineRoot& root = *doc.OutlineRoot();
  // Count covers all descendants, not just children: the root has two children, A and B, but
  // counts 4.
  EXPECT_EQ(root.Count, 4);
  EXPECT_EQ(root.First, a);
  EXPECT_EQ(root.Last, b);
  EXPECT_EQ(a->Count, 2);
  EXPECT_EQ(a->First, a1);
  EXPECT_EQ(a->Last, a2);
  EXPECT_EQ(a1->Next, a2);
  EXPECT_EQ(a2->Prev, a1);
  EXPECT_EQ(a->Next, b);
  EXPECT_EQ(a->Dest->Element(1), 700);  // truncated
  EXPECT_EQ(b->Dest, nullptr);

  // A level 3 then a level 2: the 2 becomes a sibling of the 3's parent.
  TPdfOutlineEntry* b1 = doc.AddOutline("B.1", 2, 1);
  TPdfOutlineEntry* b11 = doc.AddOutline("B.1.1", 3, 1);
  TPdfOutlineEntry* b2 = doc.AddOutline("B.2", 2, 1);
  EXPECT_EQ(b11->Parent, b1);
  EXPECT_EQ(b2->Parent, b);
  EXPECT_EQ(b1->Next, b2);
  EXPECT_EQ(root.Count, 7);

  const std::string file = Save(doc);
  // The root shows its count as a positive number, unlike the entries below it. Last is still B,
  // object 10, since the three later entries were added beneath it.
  EXPECT_EQ(ObjectText(file, 2), "<</Type/Outlines/Count 7/First 7 0 R/Last 10 0 R>>");
  // Entries are closed: a parent shows minus its count.
  EXPECT_EQ(ObjectText(file, 7),
            "<</Parent 2 0 R/Count -2/Title(A)/Dest[5 0 R/XYZ 0 700 0 ]/First 8 0 R/Last 9 0 R/Next 10 0 R>>");
  EXPECT_EQ(ObjectText(file, 9), "<</Parent 7 0 R/Count 0/Title(A.2)/Dest[5 0 R/XYZ 0 500 0 ]/Prev 8 0 R>>");
  CheckCrossReferences(file);
}

TEST(PdfDocument, BookmarksAndLinks) {
  TMavaPDFDocument doc(true, 0);
  // A bookmark without a page is silently ignored, while a link in the same state throws.
  doc.AddBookmark("early", 10);  // no page yet: nothing
  EXPECT_EQ(doc.NamedDestination("early"), nullptr);
  EXPECT_THROW(doc.AddLink({0, 0, 10, 10}, "x"), EPdfInvalidOperation);

  doc.AddPage();
  // The target does not exist yet, so the link is kept as pending and gets its Dest when a
  // bookmark of that name is added.
  TMavaPDFDictionary& forward = doc.AddLink({10, 20, 110, 40}, "target");
  TMavaPDFDictionary& again = doc.AddLink({10, 50, 110, 70}, "target");
  TMavaPDFDictionary& never = doc.AddLink({10, 80, 110, 90}, "nowhere");
  EXPECT_EQ(doc.PendingLinkCount(), 3u);
  doc.AddPage();
  // Positions are rounded to the nearest integer and halves go to the even one: 700.5 gives 700
  // and 701.5 gives 702. Outline positions are truncated instead.
  doc.AddBookmark("half-down", 700.5);
  doc.AddBookmark("half-up", 701.5);
  doc.AddBookmark("target", 300.25);
  EXPECT_EQ(doc.NamedDestination("half-down")->Element(1), 700);
  EXPECT_EQ(doc.NamedDestination("half-up")->Element(1), 702);
  // Adding "target" settled both links that waited for it; only "nowhere" is left, and it is saved
  // without a Dest.
  EXPECT_EQ(doc.PendingLinkCount(), 1u);
  // Page 2 is object 10 (after page 1, its contents and three links).
  EXPECT_EQ(PdfBytes(*forward.ValueByName("Dest")), "[10 0 R/XYZ 0 300 0 ]");
  EXPECT_EQ(PdfBytes(*again.ValueByName("Dest")), "[10 0 R/XYZ 0 300 0 ]");
  EXPECT_EQ(never.ValueByName("Dest"), nullptr);
  // The bookmark exists already, so Dest is filled at once. The number is 12 because page 2 took
  // 10 and its contents 11.
  TMavaPDFDictionary& back = doc.AddLink({1, 2, 3, 4.5}, "half-up");
  EXPECT_EQ(back.ObjectNumber(), 12);

  EXPECT_THROW(doc.AddBookmark("target", 5), EPdfInvalidValue);
  EXPECT_THROW(doc.AddBookmark("", 5), EPdfInvalidValue);
  try {
    doc.AddBookmark("half-up", 1);
    ADD_FAILURE();
  } catch (const EPdfInvalidValue& e) {
    EXPECT_STREQ(e.what(), "Duplicated or void bookmark name \"half-up\"");
  }
  const std::string file = Save(doc);
  EXPECT_NE(ObjectText(file, 5).find("/Annots[7 0 R 8 0 R 9 0 R]"), std::string::npos);
  EXPECT_EQ(ObjectText(file, 12), "<</Type/Annot/Subtype/Link/F 4/Rect[1  2  3  4.5 ]/Dest[10 0 R/XYZ 0 702 0 ]>>");
  CheckCrossReferences(file);
}

TEST(PdfDocument, NewDocForgetsTheOldFile) {
  TMavaPDFDocument doc(true, 0);
  doc.AddPage();
  doc.AddBookmark("intro", 100);
  doc.AddLink({0, 0, 1, 1}, "later");
  doc.AddOutline("Heading", 1, 10);
  doc.NewDoc();
  // The old file's pages, names and links were destroyed with it.
  EXPECT_TRUE(doc.Pages().empty());
  EXPECT_EQ(doc.Canvas().Page(), nullptr);
  EXPECT_EQ(doc.NamedDestination("intro"), nullptr);
  EXPECT_EQ(doc.PendingLinkCount(), 0u);
  doc.AddPage();
  EXPECT_NO_THROW(doc.AddBookmark("intro", 100));
  // A link to "later" was pending in the old file. Had it stayed in the list, this bookmark would
  // write into a destroyed dictionary.
  doc.AddBookmark("later", 5);
  doc.AddOutline("Heading", 1, 10);
  EXPECT_EQ(doc.OutlineRoot()->Count, 1);
  CheckCrossReferences(Save(doc));
}

namespace {
// An image with attributes but no picture data. Leaving out Subtype makes one that registration
// must refuse; the size of 2 by 3 is what FindImage is asked for.
class TTestImage : public TPdfXObject {
 public:
  TTestImage(TPdfXref& Xref, bool WithSubtype) : TPdfXObject(&Xref, cmNone, 1252) {
    Attributes().AddNameItem("Type", "XObject");
    if (WithSubtype) Attributes().AddNameItem("Subtype", "Image");
    Attributes().AddNumberItem("Width", 2);
    Attributes().AddNumberItem("Height", 3);
  }
};

// A standard font that counts the calls of Finish, to show that a save finishes each font once.
class TTestFont : public TMavaPDFFont {
 public:
  explicit TTestFont(std::string Base) : FBase(std::move(Base)) {}
  bool IsStandard() const override { return true; }
  std::string BaseName() const override { return FBase; }
  void Finish(TMavaPDFDocument&) override { ++Finished; }
  int Finished = 0;

 private:
  std::string FBase;
};

// A system list with the awkward cases: repeated names, a name starting with "@" and an empty one.
class TFamilies : public IMavaPDFFontFamilies {
 public:
  std::vector<std::string> FamilyNames() const override {
    return {"Arial", "Arial", "@MS Mincho", "Courier New", "Arial", "DejaVu Sans", ""};
  }
};
}  // namespace

TEST(PdfDocument, ImagesAndForms) {
  TMavaPDFDocument doc(false, 0);
  TPdfXref& xref = doc.Xref();
  auto image = std::make_unique<TTestImage>(xref, true);
  image->Hash[0] = 42;
  EXPECT_EQ(doc.AddXObject("PDFIMG0", std::move(image)), 0);
  EXPECT_THROW(doc.AddXObject("PDFIMG0", std::make_unique<TTestImage>(xref, true)), EPdfInvalidValue);
  // A refused image must not use up its name or index: PDFIMG1 is registered further down and gets
  // index 1.
  EXPECT_THROW(doc.AddXObject("PDFIMG1", std::make_unique<TTestImage>(xref, false)), EPdfInvalidValue);
  EXPECT_THROW(doc.AddXObject("PDFIMG1", nullptr), EPdfInvalidValue);
  EXPECT_THROW(doc.RegisterXObject(nullptr, "x"), EPdfInvalidValue);

  // Here the cross-reference table owns the image first and RegisterXObject only names it, whereas
  // AddXObject takes the image over and names it in one step.
  auto* second = xref.Add(std::make_unique<TTestImage>(xref, true));
  try {
    doc.RegisterXObject(second, "PDFIMG0");
    ADD_FAILURE();
  } catch (const EPdfInvalidValue& e) {
    EXPECT_STREQ(e.what(), "RegisterXObject: dup name PDFIMG0");
  }
  EXPECT_EQ(doc.RegisterXObject(second, "PDFIMG1"), 1);
  // An object keeps its first name. A second registration is reported by -1, not by an exception,
  // and the new name stays unknown.
  EXPECT_EQ(doc.RegisterXObject(second, "Other"), -1);  // named already
  EXPECT_EQ(doc.FindXObject("PDFIMG1"), second);
  EXPECT_EQ(doc.FindXObject("Other"), nullptr);

  const std::uint32_t hash[4] = {42, 0, 0, 0};
  EXPECT_EQ(doc.FindImage(hash, 2, 3), "PDFIMG0");
  // Hash, width and height must all match; the same hash with the sides swapped finds nothing and
  // gives an empty name.
  EXPECT_EQ(doc.FindImage(hash, 3, 2), "");

  // Equal pictures give equal fingerprints; one changed byte does not.
  const std::uint8_t rows[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  TPdfImageHash h1(24), h2(24), h3(24);
  for (const auto& row : rows) h1.Update(row, 4), h2.Update(row, 4);
  h3.Update(rows[0], 4);
  h3.Update("\x05\x06\x07\x09", 4);
  EXPECT_EQ(std::memcmp(h1.Words, h2.Words, 16), 0);
  EXPECT_NE(std::memcmp(h1.Words, h3.Words, 16), 0);
  EXPECT_EQ(TPdfImageHash(8).Words[0], 0x08080808u);

  // The rotating hash taken 16 bytes at a time against its byte-by-byte
  // definition, for lengths around the block size and a long scan line.
  std::vector<std::uint8_t> bytes(4099);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + (i >> 5) * 11 + 1);
  for (const std::size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 1800, 4099}) {
    std::uint32_t definition = 0;
    // Each step rotates the value left by 2 bits and mixes in the next byte. With the first bytes
    // 1 and 38 the value is 1, then 4 xor 38, which is 34. Length 0 gives 0.
    for (std::size_t i = 0; i < length; ++i) definition = ((definition << 2) | (definition >> 30)) ^ bytes[i];
    EXPECT_EQ(RotatingHash(bytes.data(), length), definition) << length;
  }
}

TEST(PdfDocument, FontsAndFamilies) {
  TMavaPDFDocument standard(false, 0);
  EXPECT_EQ(standard.FontFamilies(), (TTextList{"Arial", "Courier New", "Times New Roman"}));

  TFamilies families;
  TMavaPDFDocument doc(false, 0, &families);
  EXPECT_EQ(doc.FontFamilies(), (TTextList{"Arial", "Courier New", "DejaVu Sans"}));
  // Positions count from 1 in the filtered list, which leaves 0 to mean that the family is absent.
  EXPECT_EQ(doc.FaceIndexOf("Courier New"), 2);
  EXPECT_EQ(doc.FaceIndexOf("Helvetica"), 0);

  auto font = std::make_unique<TTestFont>("Helvetica");
  // With a dictionary attached, AddFont also writes the name it assigns into it; the second font
  // is added without one.
  font->Data = doc.Xref().Add(std::make_unique<TMavaPDFDictionary>(&doc.Xref()));
  TMavaPDFFont& f0 = doc.AddFont(std::move(font));
  TMavaPDFFont& f1 = doc.AddFont(std::make_unique<TTestFont>("Courier"));
  EXPECT_EQ(f0.Name, "F0");
  EXPECT_EQ(f1.Name, "F1");
  EXPECT_EQ(f0.Data->NameByName("Name")->Value, "F0");
  EXPECT_EQ(doc.FindStandardFont("Courier"), &f1);
  EXPECT_EQ(doc.FindStandardFont("Times-Roman"), nullptr);
  EXPECT_EQ(doc.FindTrueTypeFont(1, 0, 0), nullptr);
  // Only there because a document without pages cannot be saved.
  doc.AddPage();
  Save(doc);
  EXPECT_EQ(static_cast<TTestFont&>(f0).Finished, 1);
}

// Written straight into the file of an atomic save, with the offsets right.
TEST(PdfDocument, SavesThroughAFile) {
  TMavaPDFDocument doc(true, 0);
  // Three pages of 2000 bytes each, so the offsets being checked run well beyond the first few
  // hundred bytes.
  for (int i = 0; i < 3; ++i) doc.AddPage().Contents()->Writer().AddString(std::string(2000, 'a' + i));
  doc.AddOutline("One", 1, 10);
  // The target exists beforehand with other content, so the save has to replace a file and not
  // just create one.
  const TTempFile target("through-file.pdf", "old");
  std::string error;
  ASSERT_TRUE(SaveFileAtomically(target.Path(), [&](QIODevice& f) {
    TDeviceOutStream out(f);
    doc.SaveToStream(out, 45322.5);
    return true;
  }, error)) << error;
  QFile f(QString::fromStdString(target.Path()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  const std::string file(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  CheckCrossReferences(file);
  EXPECT_EQ(file.substr(file.size() - 6), "%%EOF\n");

  // A device that takes no bytes fails the save instead of leaving half a file.
  TMavaPDFDocument other(false, 0);
  other.AddPage();
  QBuffer readOnly;
  // A buffer opened for reading only refuses writes, which stands for a device that fails.
  readOnly.open(QIODevice::ReadOnly);
  TDeviceOutStream refused(readOnly);
  EXPECT_THROW(other.SaveToStream(refused, 1), EStreamError);
}
