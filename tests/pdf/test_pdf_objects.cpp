/*
 * Compares the exact bytes of PDF objects, of the buffered writer and of the date text with
 * literal strings. Direct values are written on their own, while objects that need a number are
 * first registered in a TPdfXref, which numbers them from 1 and lets containers hold references to
 * them. Whole objects and streams go through a TMavaPDFWrite onto a string, so the writer must be
 * flushed before that string is read. Compressed streams are unpacked again with zlib, because
 * their content rather than their packed bytes is what has to match.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <zlib.h>

#include "PdfTestSupport.h"
#include "pdf/MavaPDFObjects.h"
#include "pdf/MavaPDFXref.h"

namespace {

std::string Real(double V) { return PdfBytes(TPdfReal(V)); }

// Size is both the expected length and the room given to uncompress, which fails when the data
// would not fit. Content that is too long therefore comes back as the marker text, and content
// that is too short as a shorter string; both fail the caller's comparison.
std::string Inflate(const std::string& Packed, std::size_t Size) {
  std::string out(Size, '\0');
  uLongf n = static_cast<uLongf>(Size);
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(Packed.data()),
                 static_cast<uLong>(Packed.size())) != Z_OK)
    return "<not zlib>";
  out.resize(n);
  return out;
}

}  // namespace

TEST(PdfValues, RealForms) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Reals carry at most two decimals, no trailing zeros and one closing space. Magnitudes below
  // 0.01 become a plain 0 without a minus sign, so 0.005 is not rounded up, while larger values
  // are rounded: 0.999 gives 1 and -99.996 gives -100.
  struct {
    double Value;
    const char* Bytes;
  } cases[] = {
      {0, "0 "},         {0.005, "0 "},       {-0.009, "0 "},     {0.004, "0 "},
      {0.01, "0.01 "},   {-0.01, "-0.01 "},   {10, "10 "},        {72, "72 "},
      {0.1, "0.1 "},     {0.5, "0.5 "},       {-1.25, "-1.25 "},  {-3.14159, "-3.14 "},
      {12.5, "12.5 "},   {12.004, "12 "},     {0.999, "1 "},      {-99.996, "-100 "},
      {595.28, "595.28 "}, {1e6, "1000000 "}, {-2.5e9, "-2500000000 "},
      // Masked floating-point exceptions let these through; the file must stay readable.
      {nan, "0 "},       {inf, "0 "},         {-inf, "0 "},
  };
  for (const auto& c : cases) EXPECT_EQ(Real(c.Value), c.Bytes) << c.Value;
}

TEST(PdfValues, ByteFormsOfEveryKind) {
  TPdfXref xref;  // resolves references of the containers below
  // Registered first to get number 1. Inside a container, and through PdfBytes, it appears as the
  // reference 1 0 R and not as its dictionary.
  auto* indirect = xref.Add(std::make_unique<TMavaPDFDictionary>(&xref));
  for (int i = 0; i < 11; ++i) xref.Add(std::make_unique<TPdfNull>());  // indirect becomes 1, the last 12

  TMavaPDFArray mixed(&xref);
  mixed.Add(std::make_unique<TPdfNumber>(12));
  mixed.Add(std::make_unique<TPdfName>("Name"));
  TMavaPDFArray numbers(&xref);
  numbers.Add(std::make_unique<TPdfNumber>(1));
  numbers.Add(std::make_unique<TPdfNumber>(2));
  // A space goes before a number, a reference or null, but not before a name or a text, whose
  // opening character already separates it: hence R(x) without a gap and one before null.
  TMavaPDFArray refs(&xref);
  refs.Add(*xref.GetObject(12));
  refs.Add(*indirect);
  refs.Add(std::make_unique<TPdfText>("x"));
  refs.Add(std::make_unique<TPdfNull>());
  // 65535 checks that words are written unsigned; read as a signed 16-bit value it would come out
  // as -1.
  const std::uint16_t words[] = {0, 65535};

  TMavaPDFDictionary dict(&xref);
  dict.AddNumberItem("Length", 5);
  dict.AddNameItem("Type", "Page");
  dict.AddItem("Parent", *indirect);
  dict.AddItem("Kids", std::make_unique<TMavaPDFArray>(&xref));
  dict.AddRealItem("Zoom", 0.5);
  // The third argument keeps the entry out of the written bytes, while lookup by name still finds
  // it.
  dict.AddItem("Secret", std::make_unique<TPdfNumber>(7), true);
  dict.AddNumberItem("Length", 9);  // the later value, moved to the end

  // Got is computed while the table is built, so every container above must be complete by this
  // point. In names, delimiters, spaces, control bytes and the number sign turn into # and two hex
  // digits: in "A B#1" the space becomes #20 and the # becomes #23, followed by the literal 1.
  struct {
    std::string Got;
    const char* Bytes;
  } cases[] = {
      {PdfBytes(TPdfNumber(0)), "0"},
      {PdfBytes(TPdfNumber(-7)), "-7"},
      {PdfBytes(TPdfNumber(99)), "99"},
      {PdfBytes(TPdfNumber(1234567)), "1234567"},
      {PdfBytes(TPdfNumber(std::numeric_limits<std::int32_t>::min())), "-2147483648"},
      {PdfBytes(TPdfNull()), "null"},
      {PdfBytes(TPdfText("a(b)c\\d\r")), "(a\\(b\\)c\\\\d)"},
      {PdfBytes(TPdfText("\b\t\n\f", true)), "(\\b\\t\\n\\f)"},
      {PdfBytes(TPdfName("A B#1")), "/A#20B#231"},
      {PdfBytes(TPdfName("a/b%c(d)e<f>g[h]i{j}k")), "/a#2Fb#25c#28d#29e#3Cf#3Eg#5Bh#5Di#7Bj#7Dk"},
      {PdfBytes(TPdfName(std::string("\x01\x7f\xff", 3))), "/#01#7F#FF"},
      {PdfBytes(TPdfRawText("%PDF-1.4\n")), "%PDF-1.4\n"},
      {PdfBytes(mixed), "[12/Name]"},
      {PdfBytes(numbers), "[1 2]"},
      {PdfBytes(refs), "[12 0 R 1 0 R(x) null]"},
      {PdfBytes(*TMavaPDFArray::OfNames(nullptr, {"PDF", "Text", "ImageC"})), "[/PDF/Text/ImageC]"},
      {PdfBytes(*TMavaPDFArray::OfNumbers(nullptr, {0, 0, 595, 842})), "[0 0 595 842]"},
      {PdfBytes(*TMavaPDFArray::OfWords(nullptr, words, 2)), "[0 65535]"},
      // A real carries its own space, so the separator doubles it.
      {PdfBytes(*TMavaPDFArray::OfReals(nullptr, {1.5, 0, -2})), "[1.5  0  -2 ]"},
      {PdfBytes(dict), "<</Type/Page/Parent 1 0 R/Kids[]/Zoom 0.5 /Length 9>>"},
      {PdfBytes(*indirect), "1 0 R"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Bytes);

  EXPECT_EQ(dict.NumberByName("Secret")->Value, 7);  // hidden, yet found
  // The lookup follows the stored reference and returns the registered dictionary itself.
  EXPECT_EQ(dict.DictionaryByName("Parent"), indirect);
  EXPECT_EQ(dict.TypeOf(), "Page");
  EXPECT_EQ(dict.ValueByName("Missing"), nullptr);
  EXPECT_EQ(refs.Items(0), xref.GetObject(12));
  // The array has four items, so index 4 is one past the end and gives null instead of throwing.
  EXPECT_EQ(refs.Items(4), nullptr);
}

// Titles and information are UTF-8 inside the program: PDFDocEncoding where
// every character has a byte there, UTF-16BE with its mark otherwise.
TEST(PdfValues, TextStringsFromUtf8) {
  // Text with a byte for every character stays in parentheses; the rest becomes a hex string that
  // starts with FEFF. For the ship, U+1F6A2 less 0x10000 is 0xF6A2: its upper bits 0x3D give D83D
  // and its lower ten bits 0x2A2 give DEA2.
  struct {
    const char* Utf8;
    const char* Bytes;
  } cases[] = {
      {"Hydrostatics", "(Hydrostatics)"},
      {"", "()"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE2\x80\x93", "(\xE9t\xE9 \xA0 \x85)"},  // é, €, en dash
      // Ł (0x95) and ó (0xF3) have bytes, ź has none: the whole text goes UTF-16.
      {"\xC5\x81\xC3\xB3\xC5\xBA", "<FEFF014100F3017A>"},
      {"\xCE\xA9", "<FEFF03A9>"},                                                  // Ω has no byte
      {"a\xF0\x9F\x9A\xA2", "<FEFF0061D83DDEA2>"},                                 // a ship, a surrogate pair
      {"\xFF", "<FEFFFFFD>"},                                                      // malformed UTF-8
      {"x\xC2\xAD", "<FEFF007800AD>"},                                             // soft hyphen: 0xAD is undefined
  };
  for (const auto& c : cases) EXPECT_EQ(PdfBytes(TPdfText(c.Utf8)), c.Bytes) << c.Utf8;
}

TEST(PdfValues, ObjectsAndRegistration) {
  TPdfXref xref;
  TMavaPDFObject* first = xref.AddObject(std::make_unique<TPdfNumber>(5));
  EXPECT_EQ(first->ObjectNumber(), 1);
  EXPECT_EQ(first->ObjectKind(), TPdfObjectKind::okIndirect);
  EXPECT_EQ(xref.GetObject(0), nullptr);
  EXPECT_EQ(xref.GetObject(2), nullptr);
  // Entry 0 is counted although it holds no object, so one object makes 2.
  EXPECT_EQ(xref.ItemCount(), 2);

  std::string s;
  TStringOutStream out(s);
  TMavaPDFWrite w(out, 1252);
  first->WriteValueTo(w);
  w.Flush();
  EXPECT_EQ(s, "1 0 obj\n5\nendobj\n");

  // An object without a number cannot be written in its obj and endobj frame.
  EXPECT_THROW(TPdfNumber(1).WriteValueTo(w), EPdfInvalidOperation);
  EXPECT_THROW(xref.AddObject(nullptr), EPdfInvalidOperation);
  auto numbered = std::make_unique<TPdfNumber>(1);
  // An object that already carries a number is refused, since registration is what assigns it.
  numbered->SetObjectNumber(4);
  EXPECT_THROW(xref.AddObject(std::move(numbered)), EPdfInvalidOperation);
  TMavaPDFDictionary d;
  EXPECT_THROW(d.AddItem("Key", std::unique_ptr<TMavaPDFObject>()), EPdfInvalidValue);
  TMavaPDFArray a;
  EXPECT_THROW(a.Add(TPdfNumber(3)), EPdfInvalidValue);  // a direct object the array does not own
}

TEST(PdfValues, StreamsCompressFromOneHundredBytes) {
  // 99 is the last size stored plain and 100 the first one compressed; 0 covers an empty body.
  for (const std::size_t size : {0u, 99u, 100u, 5000u}) {
    TPdfXref xref;
    TPdfStream* stream = TPdfStream::CreateRegistered(xref, cmFlateDecode, 1252);
    std::string content;
    for (std::size_t i = 0; i < size; ++i) content += static_cast<char>('a' + i % 7);
    stream->Writer().AddString(content);

    std::string s;
    TStringOutStream out(s);
    TMavaPDFWrite w(out, 1252);
    stream->WriteValueTo(w);
    w.Flush();
    // The dictionary precedes the body, so the first match is the keyword, 7 characters long. The
    // end is searched from the back because packed bytes may hold any sequence.
    const std::size_t begin = s.find("stream\n") + 7;
    const std::size_t end = s.rfind("\nendstream");
    const std::string body = s.substr(begin, end - begin);
    if (size < 100) {
      EXPECT_EQ(s, "1 0 obj\n<</Length " + std::to_string(size) + ">>\nstream\n" + content + "\nendstream\nendobj\n");
    } else {
      const std::string head = "1 0 obj\n<</Filter[/FlateDecode]/Length ";
      EXPECT_EQ(s.substr(0, head.size()), head);
      // Length must count the packed bytes in the file, not the content before compression.
      EXPECT_EQ(s.substr(head.size(), s.find(">>") - head.size()), std::to_string(body.size()));
      EXPECT_EQ(Inflate(body, size), content);
    }
    EXPECT_EQ(stream->Content().Size(), 0);  // written once
  }
  // Without compression the stream never carries a filter.
  TPdfXref xref;
  TPdfStream* plain = TPdfStream::CreateRegistered(xref, cmNone, 1252);
  plain->Writer().AddString(std::string(300, 'x'));
  std::string s;
  TStringOutStream out(s);
  TMavaPDFWrite w(out, 1252);
  plain->WriteValueTo(w);
  w.Flush();
  // These 22 characters end inside the closing >>. Length directly after << shows that no Filter
  // stands before it.
  EXPECT_EQ(s.substr(0, 22), "1 0 obj\n<</Length 300>");
}

TEST(PdfWriter, BufferAndPositions) {
  // A destination that does not start empty: positions count from where it stood.
  std::string s = "0123";
  TStringOutStream out(s);
  TMavaPDFWrite w(out, 1252);
  EXPECT_EQ(w.Position(), 4);
  w.AddString("abc");
  EXPECT_EQ(s, "0123");  // still in the buffer
  EXPECT_EQ(w.Position(), 7);
  const std::string big(700, 'z');
  w.AddString(big);  // longer than the buffer: flushed, then straight through
  EXPECT_EQ(s, "0123abc" + big);
  // Each parenthesis gains a backslash, so every call adds 4 bytes and the loop 4000.
  for (int i = 0; i < 1000; ++i) w.AddEscapedText("((");
  EXPECT_EQ(w.Position(), 7 + 700 + 4000);
  EXPECT_EQ(w.AsString().size(), 4 + 3 + 700 + 4000u);

  std::string t;
  TStringOutStream out2(t);
  TMavaPDFWrite w2(out2, 1252);
  w2.AddPadded(42, 10);
  // A negative number is padded as zero, which keeps the field at its fixed width.
  w2.AddPadded(-5, 5);
  w2.AddPadded(65535, 5);
  w2.AddIntegerSpace(-12);
  w2.AddHex4(0x0AF3);
  // The lowest byte is red; 128 / 255 is about 0.502 and is written as 0.5. AddHex4 leaves no
  // space, so the red 0 follows 0AF3 directly.
  w2.AddColor(0x00FF8000);  // red 0, green 128, blue 255
  // Two pixels in blue, green, red order, 4 bytes apart; the 9s are filler that must not be
  // written.
  const std::uint8_t bgr[] = {1, 2, 3, 9, 4, 5, 6, 9};
  w2.AddRGBTriples(bgr, 4, 2);
  w2.AddUnicodeHex("\xE2\x82\xAC");
  // The last part is joined with + because in a single literal the \x04 escape would swallow the
  // digits of 20AC.
  EXPECT_EQ(w2.AsString(), std::string("0000000042 00000 65535 -12 0AF30 0.5 1 ") + "\x03\x02\x01\x06\x05\x04" + "20AC");
}

TEST(PdfValues, Dates) {
  // 31 January 2024, 15:45:02 is day 45322 since 30 December 1899.
  EXPECT_EQ(PdfDateText(45322.0 + (15 * 3600 + 45 * 60 + 2) / 86400.0), "D:20240131154502");
  EXPECT_EQ(PdfDateText(0), "D:18991230000000");
  EXPECT_EQ(PdfDateText(std::numeric_limits<double>::quiet_NaN()), "D:18991230000000");
  // The fraction is 86399.9 seconds and is cut to 23:59:59; rounding up would lead into year
  // 10000, which four digits cannot hold. Values out of range, like NaN, fall back to day 0.
  EXPECT_EQ(PdfDateText(2958465.999999), "D:99991231235959");
  EXPECT_EQ(PdfDateText(1e12), "D:18991230000000");
}
