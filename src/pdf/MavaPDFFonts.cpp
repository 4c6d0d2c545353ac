/*
 * Builds the font dictionaries of a PDF document, keeps the widths used to measure text and writes
 * the embedded font programs. The standard fonts take their widths from a fixed table, while
 * TrueType fonts read theirs from the font face. A TrueType font is a main font for the WinAnsi
 * codes, joined on demand by a companion Type0 font whose codes are glyph ids. The list of used
 * Unicode characters and their records lives in the main font, which both share along with one
 * descriptor. Creation writes the entries known from the start; Finish adds those that depend on
 * the text, so it has to run after the last character is used.
 */
#include "pdf/MavaPDFFonts.h"

#include <algorithm>

#include "pdf/MavaPDFDocument.h"
#include "pdf/MavaPDFObjects.h"

// One row for each of the first eight entries of StandardNames, in the same order, and one column
// per code from 32 to 255.
extern const std::uint16_t PdfStandardWidths[8][224];

namespace {

// The order carries meaning: 0 to 3 are Helvetica, 4 to 7 Times and 8 to 11 Courier. Width rows,
// Times file names and the ascent and descent are chosen by this index, so entries can't be moved
// on their own.
constexpr const char* StandardNames[12] = {
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times",     "Times-Bold",     "Times-Oblique",     "Times-BoldOblique",
    "Courier",   "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique"};
// What the Times variants are called in a PDF file.
constexpr const char* TimesFileNames[4] = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};

// The match is exact and case-sensitive. "Times-Roman" and "Times-Italic" give -1, since the list
// holds "Times" and "Times-Oblique".
int StandardIndex(std::string_view BaseName) {
  for (int i = 0; i < 12; ++i)
    if (BaseName == StandardNames[i]) return i;
  return -1;
}

// Takes the top four bits first and keeps leading zeros, so 0x41 becomes "0041".
void AppendHex4(std::string& Out, std::uint16_t Value) {
  static const char Digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) Out.push_back(Digits[(Value >> shift) & 15]);
}

}  // namespace

// Assembles a font file from the tables of one face: a 12-byte header, a 16-byte directory entry
// per table, then the table bytes padded to four. Tables the face lacks are left out, and a face
// with none of them gives an empty string.
std::string StandaloneTrueType(const TSfntFile& File) {
  // The tables a reader of an embedded TrueType program uses, in the
  // directory's order (ascending tags).
  static constexpr std::uint32_t Tags[] = {SfntTag("OS/2"), SfntTag("cmap"), SfntTag("cvt "), SfntTag("fpgm"),
                                           SfntTag("gasp"), SfntTag("glyf"), SfntTag("head"), SfntTag("hhea"),
                                           SfntTag("hmtx"), SfntTag("loca"), SfntTag("maxp"), SfntTag("name"),
                                           SfntTag("post"), SfntTag("prep")};
  struct TPart {
    std::uint32_t Tag;
    std::string_view Bytes;
  };
  std::vector<TPart> parts;
  for (const std::uint32_t t : Tags)
    if (const std::string_view b = File.Table(t); !b.empty()) parts.push_back({t, b});
  if (parts.empty()) return {};
  // TrueType numbers are big-endian, so the high byte goes first whatever the machine's own order
  // is.
  auto put16 = [](std::string& S, std::uint32_t V) {
    S.push_back(static_cast<char>(V >> 8));
    S.push_back(static_cast<char>(V));
  };
  auto put32 = [&](std::string& S, std::uint32_t V) {
    put16(S, V >> 16);
    put16(S, V & 0xFFFF);
  };
  // Sums the bytes as big-endian 32-bit words, with wraparound. A short last word is filled with
  // zero bytes, so the sum of unpadded bytes equals that of the padded table in the file.
  auto checksum = [](std::string_view B) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < B.size(); i += 4) {
      std::uint32_t word = 0;
      for (std::size_t k = 0; k < 4; ++k)
        word = (word << 8) | (i + k < B.size() ? static_cast<std::uint8_t>(B[i + k]) : 0u);
      sum += word;
    }
    return sum;
  };
  const auto n = static_cast<std::uint32_t>(parts.size());
  // Finds the largest power of two not above n, for the header's binary search fields. With 14
  // tables, power is 8 and log2 is 3, so the fields become 128, 3 and 224 - 128 = 96.
  std::uint32_t power = 1, log2 = 0;
  while (power * 2 <= n) power *= 2, ++log2;
  std::string out;
  put32(out, 0x00010000);
  put16(out, n);
  put16(out, power * 16);
  put16(out, log2);
  put16(out, n * 16 - power * 16);
  // The first table follows the directory: with 14 tables it starts at 12 + 224 = 236.
  std::uint32_t offset = 12 + 16 * n;
  std::size_t headAt = 0;
  for (const TPart& p : parts) {
    put32(out, p.Tag);
    // The head table's sum is taken with its adjustment as zero.
    std::string table(p.Bytes);
    if (p.Tag == SfntTag("head") && table.size() >= 12) table.replace(8, 4, 4, '\0');
    put32(out, checksum(table));
    put32(out, offset);
    // The directory holds the unpadded length, while the offset moves on by the padded one: a
    // table of 5 bytes is listed as 5 and takes up 8. The padding in the next loop has to follow
    // the same rounding, or the offsets would point to the wrong places.
    put32(out, static_cast<std::uint32_t>(p.Bytes.size()));
    offset += static_cast<std::uint32_t>((p.Bytes.size() + 3) / 4 * 4);
  }
  for (const TPart& p : parts) {
    if (p.Tag == SfntTag("head")) headAt = out.size();
    out.append(p.Bytes);
    out.append((4 - p.Bytes.size() % 4) % 4, '\0');
  }
  // Zero means that no head table was written, as a real one can't start before the header. The
  // size check keeps the four bytes at offset 8 inside the output.
  if (headAt > 0 && out.size() >= headAt + 12) {
    // The file's sum is taken with the adjustment field zeroed, then the field gets the constant
    // minus that sum, so that the finished file adds up to 0xB1B0AFBA.
    out.replace(headAt + 8, 4, 4, '\0');
    std::string adjust;
    put32(adjust, 0xB1B0AFBAu - checksum(out));
    out.replace(headAt + 8, 4, adjust);
  }
  return out;
}

// ---- families ------------------------------------------------------------

std::vector<std::string> TStandardFontFamilies::FamilyNames() const {
  return {"Arial", "Courier New", "Times New Roman"};
}

const IMavaPDFFontFamilies& StandardFontFamilies() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const TStandardFontFamilies Families;
  return Families;
}

const IMavaPDFFontFamilies& SystemFontFamilies() {
  static const TServiceFontFamilies Families(SystemFontService());
  return Families;
}

// ---- standard fonts ------------------------------------------------------

int TMavaPDFFontWinAnsi::GetCharWidth(std::string_view Text, int Position) const {
  // Position counts from 1, as in a Pascal string. Zero, negative values and positions past the
  // end give MissingWidth rather than an error.
  if (Position < 1 || static_cast<std::size_t>(Position) > Text.size()) return MissingWidth;
  // The cast to an unsigned byte matters for codes from 128 up, which would be negative where char
  // is signed.
  return WidthOf(static_cast<std::uint8_t>(Text[static_cast<std::size_t>(Position - 1)]));
}

bool IsStandardFontName(std::string_view BaseName) { return StandardIndex(BaseName) >= 0; }

const std::uint16_t* StandardFontWidths(std::string_view BaseName) {
  const int i = StandardIndex(BaseName);
  // Courier names are known but have no row, so null here means either an unknown name or a
  // fixed-width Courier face. IsStandardFontName tells the two apart.
  return i >= 0 && i < 8 ? PdfStandardWidths[i] : nullptr;
}

// Fills the dictionary first and then has SetData read it back, so the widths in memory come from
// the same entries that go into the file.
TMavaPDFFontType1::TMavaPDFFontType1(TMavaPDFObjectMgr& Manager, std::string BaseName)
    : FBaseName(std::move(BaseName)) {
  Data = static_cast<TMavaPDFDictionary*>(Manager.AddObject(std::make_unique<TMavaPDFDictionary>(&Manager)));
  const int index = StandardIndex(FBaseName);
  Data->AddNameItem("Type", "Font");
  Data->AddNameItem("Subtype", "Type1");
  Data->AddNameItem("Encoding", "WinAnsiEncoding");
  Data->AddNumberItem("FirstChar", 32);
  Data->AddNumberItem("LastChar", 255);
  // Times alone is no name a viewer must know; the file names the font
  // as the standard set does.
  Data->AddNameItem("BaseFont", index >= 4 && index < 8 ? TimesFileNames[index - 4] : FBaseName);
  // Rows exist for indexes 0 to 7, so below 4 is Helvetica and the rest is Times. Courier and
  // names outside the standard set both take the other branch, with 600 for each character.
  if (const std::uint16_t* widths = StandardFontWidths(FBaseName)) {
    Data->AddItem("Widths", TMavaPDFArray::OfWords(&Manager, widths, 224), true);
    Ascent = index < 4 ? 905 : 891;
    Descent = index < 4 ? -212 : -216;
  } else {
    MissingWidth = 600;
    Ascent = 833;
    Descent = -300;
  }
  SetData(*Data);
}

// Loads the width table from a font dictionary. Entries that are absent leave the fields as they
// were, which is how the 600 set by the constructor reaches the whole table.
void TMavaPDFFontType1::SetData(TMavaPDFDictionary& Dictionary) {
  if (const TPdfNumber* n = Dictionary.NumberByName("MissingWidth")) MissingWidth = static_cast<std::uint16_t>(n->Value);
  // The table is filled before Widths is read, so codes the array doesn't cover, or whose item
  // isn't a direct number, keep MissingWidth.
  Widths.assign(224, MissingWidth);
  if (const TPdfNumber* n = Dictionary.NumberByName("FirstChar")) FirstChar = n->Value;
  if (const TPdfNumber* n = Dictionary.NumberByName("LastChar")) LastChar = n->Value;
  if (const TMavaPDFArray* widths = Dictionary.ArrayByName("Widths")) {
    for (int i = 0; i < widths->ItemCount(); ++i) {
      const auto* w = dynamic_cast<const TPdfNumber*>(widths->Items(i));
      // Item i belongs to code FirstChar + i: with FirstChar 65, item 0 goes to slot 65 - 32 = 33.
      // The sum is made in 64 bits so that a huge FirstChar can't overflow, and codes outside 32
      // to 255 are dropped.
      const std::int64_t code = std::int64_t(FirstChar) + i;
      if (w && code >= 32 && code <= 255) Widths[static_cast<std::size_t>(code - 32)] = static_cast<std::uint16_t>(w->Value);
    }
  }
}

// ---- the table reader ----------------------------------------------------

bool TPdfTTF::Build(const TSfntFile& Font, bool FixedPitch) {
  // Both lists are emptied before anything can fail, so a false result leaves an empty map and not
  // the one of an earlier font.
  Chars = {};
  Records.clear();
  TSfntCmap4 cmap;
  TSfntHorizontalMetrics hmtx;
  TSfntMetrics metrics;
  if (!cmap.Load(Font.Table(SfntTag("cmap")))) return false;
  if (!ReadSfntMetrics(Font, metrics) || !hmtx.Load(Font.Table(SfntTag("hhea")), Font.Table(SfntTag("hmtx"))))
    return false;
  const std::size_t size = cmap.Map().size();
  // Chars and Records run in parallel: the record at an index describes the character at the same
  // index. Lookups find the position in Chars and use it in Records.
  Chars.Values.resize(size);
  Chars.Count = static_cast<std::int32_t>(size);
  Records.resize(size);
  // Advances scaled to 1000 units an em by the face's own units, so faces
  // of any em size (1000 and 2048 alike) measure right.
  auto scaled = [&](std::uint16_t Advance) {
    // The division truncates: an advance of 1229 in a face of 2048 units gives 600. The product
    // fits in 32 bits even for 65535, and the result is capped before it is narrowed.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(std::uint32_t(Advance) * 1000 / metrics.UnitsPerEm, 0xFFFF));
  };
  // In a fixed-pitch face glyph 0 stands for the width of all. In other faces, characters mapped
  // to glyph 0 keep an empty record, which later code reads as "no glyph".
  const std::uint16_t fixedWidth = scaled(hmtx.Advance(0));
  for (std::size_t i = 0; i < size; ++i) {
    const TSfntCharGlyph& e = cmap.Map()[i];
    Chars.Values[i] = e.Char;
    Records[i].Glyph = e.Glyph;
    if (FixedPitch)
      Records[i].Width = fixedWidth;
    else if (e.Glyph != 0)
      Records[i].Width = scaled(hmtx.Advance(e.Glyph));
  }
  return true;
}

// ---- TrueType fonts ------------------------------------------------------

std::string GetTrueTypeBaseName(std::string_view Family, int Style, const TMavaFontFace* Face) {
  // Spaces, control characters and non-ASCII bytes are dropped and the style is appended, so
  // "Times New Roman" in bold italic becomes "TimesNewRoman,BoldItalic".
  std::string name;
  bool ansi = true;
  for (char c : Family) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 128) ansi = false;
    if (b > 32 && b < 127) name.push_back(c);
  }
  if ((Style & fsBold) && (Style & fsItalic))
    name += ",BoldItalic";
  else if (Style & fsItalic)
    name += ",Italic";
  else if (Style & fsBold)
    name += ",Bold";
  // A family name with non-ASCII bytes would lose part or all of itself above, so the face's
  // PostScript name (name id 6) replaces the whole result, style suffix included. Without a face
  // or such a name, the reduced name stays.
  if (!ansi && Face) {
    const std::u16string postScript = ReadSfntName(Face->Table(SfntTag("name")), 6);
    if (!postScript.empty()) {
      std::string bytes(postScript.size(), ' ');
      PDFWideToAnsi(reinterpret_cast<std::uint8_t*>(bytes.data()), postScript.data(),
                    static_cast<int>(postScript.size()));
      name = bytes;
    }
  }
  return name;
}

// Makes a main font when Main is null and a companion otherwise. The document takes ownership
// through AddFont, so the pointers between main font and companion are plain ones.
TMavaPDFFontTrueType& TMavaPDFFontTrueType::Create(TMavaPDFDocument& Document, int FaceIndex, int Style,
                                                   const TPdfLogFont& LogFont,
                                                   std::shared_ptr<const TMavaFontFace> Face,
                                                   TMavaPDFFontTrueType* Main) {
  if (!Face) throw EPdfInvalidValue("TMavaPDFFontTrueType: no face");
  std::unique_ptr<TMavaPDFFontTrueType> font(new TMavaPDFFontTrueType);
  font->FFaceIndex = FaceIndex;
  font->FStyle = Style;
  font->FLogFont = LogFont;
  font->FFace = std::move(Face);
  font->FDocument = &Document;
  if (Main) {
    font->FMain = Main;
    font->FIsCompanion = true;
    font->InitCompanion(Document);
  } else {
    // A main font is its own FMain. The pointer stays valid when the unique_ptr is moved into the
    // document, since the object itself doesn't move.
    font->FMain = font.get();
    font->InitSimple(Document);
  }
  return static_cast<TMavaPDFFontTrueType&>(Document.AddFont(std::move(font)));
}

void TMavaPDFFontTrueType::InitSimple(TMavaPDFDocument& Document) {
  TPdfXref& xref = Document.Xref();
  // Face indexes count from 1. An index outside the document's family list falls back on the face
  // name of the log font.
  const int index = FFaceIndex - 1;
  const std::string family =
      index >= 0 && index < static_cast<int>(Document.FontFamilies().size()) ? Document.FontFamilies()[index] : FLogFont.FaceName;
  FBaseName = GetTrueTypeBaseName(family, FStyle, FFace.get());
  Data = xref.Add(std::make_unique<TMavaPDFDictionary>(&xref));
  Data->AddNameItem("Type", "Font");
  Data->AddNameItem("BaseFont", FBaseName);
  Data->AddNameItem("Subtype", "TrueType");
  Data->AddNameItem("Encoding", "WinAnsiEncoding");

  const TFontMetrics1000 m = FFace->Metrics();
  MissingWidth = static_cast<std::uint16_t>(std::clamp(FFace->Advance(u' '), 0, 0xFFFF));
  FFixedPitch = m.FixedPitch;
  // Slots are code - 32. A fixed-pitch font keeps the advance of the space in all of them; for
  // others each code is turned into its Unicode character first, as the face is asked by character
  // and not by WinAnsi code.
  Widths.assign(224, MissingWidth);
  if (!FFixedPitch)
    for (int code = 32; code < 256; ++code)
      Widths[code - 32] = static_cast<std::uint16_t>(std::clamp(FFace->Advance(WinAnsiTable[code]), 0, 0xFFFF));

  FDescriptor = xref.Add(std::make_unique<TMavaPDFDictionary>(&xref));
  FDescriptor->AddNameItem("Type", "FontDescriptor");
  FDescriptor->AddNameItem("FontName", FBaseName);
  FDescriptor->AddNumberItem("Ascent", m.Ascent);
  FDescriptor->AddNumberItem("CapHeight", 666);
  FDescriptor->AddNumberItem("Descent", m.Descent);
  // Degrees, as the format wants them.
  FDescriptor->AddRealItem("ItalicAngle", m.ItalicAngle);
  FDescriptor->AddNumberItem("StemV", 87);
  FDescriptor->AddNumberItem("Flags", 32);
  FDescriptor->AddItem("FontBBox", TMavaPDFArray::OfNumbers(&xref, {m.BBox[0], m.BBox[1], m.BBox[2], m.BBox[3]}));
  Data->AddItem("FontDescriptor", *FDescriptor);
  Ascent = m.Ascent;
  Descent = m.Descent;
}

// Takes name, pitch and vertical metrics from the main font, so the main one has to be initialised
// first. No descriptor is made here: FinishCompanion points to the main font's.
void TMavaPDFFontTrueType::InitCompanion(TMavaPDFDocument& Document) {
  TPdfXref& xref = Document.Xref();
  FBaseName = FMain->FBaseName;
  Data = xref.Add(std::make_unique<TMavaPDFDictionary>(&xref));
  Data->AddNameItem("Type", "Font");
  Data->AddNameItem("BaseFont", FBaseName);
  Data->AddNameItem("Subtype", "Type0");
  Data->AddNameItem("Encoding", "Identity-H");
  FFixedPitch = FMain->FFixedPitch;
  MissingWidth = FMain->MissingWidth;
  // Maps each character of the face to glyph and width. If the tables can't be read the map stays
  // empty, and each character registered later gets an empty record.
  FFullMap.Build(FFace->File(), FFixedPitch);
  Ascent = FMain->Ascent;
  Descent = FMain->Descent;
}

// Creates the companion on the first call and returns the same one afterwards. Called on a
// companion, it goes through the main font, so a companion never gets one of its own.
TMavaPDFFontTrueType& TMavaPDFFontTrueType::CreateCompanion() {
  TMavaPDFFontTrueType& main = MainFont();
  if (!main.FCompanion)
    main.FCompanion = &Create(*main.FDocument, main.FFaceIndex, main.FStyle, main.FLogFont, main.FFace, &main);
  return *main.FCompanion;
}

// Returns the character's index in the main font's used lists, adding it if it is new. The first
// new character also brings the companion into being.
int TMavaPDFFontTrueType::RegisterUnicodeChar(char16_t Ch) {
  TMavaPDFFontTrueType& main = MainFont();
  const int at = AddSortedWord(main.FUsedChars, static_cast<std::uint16_t>(Ch));
  // A negative result means the character is already listed, with its index encoded as -index - 1:
  // -3 stands for index 2.
  if (at < 0) return -at - 1;
  TMavaPDFFontTrueType& companion = main.CreateCompanion();
  const int found = FindSortedWord(companion.FFullMap.Chars, static_cast<std::uint16_t>(Ch));
  const TPdfUnicodeRecord record = found >= 0 ? companion.FFullMap.Records[static_cast<std::size_t>(found)] : TPdfUnicodeRecord{};
  // The record goes in at the position the character took, so the two lists stay in step. A
  // character the face lacks gets an empty record for the same reason; skipping it would shift the
  // records after it.
  main.FUsedRecords.insert(main.FUsedRecords.begin() + at, record);
  return at;
}

// Measuring has a side effect: a character outside WinAnsi is registered here, and so creates the
// companion and appears in its width and ToUnicode entries. WinAnsi characters are answered from
// the main font's table and register nothing.
int TMavaPDFFontTrueType::UnicodeWidth(char16_t Ch) {
  TMavaPDFFontTrueType& main = MainFont();
  const int code = WideCharToWinAnsi(Ch);
  if (code >= 0) return main.WidthOf(static_cast<std::uint8_t>(code));
  const TPdfUnicodeRecord& r = main.FUsedRecords[static_cast<std::size_t>(RegisterUnicodeChar(Ch))];
  return r == TPdfUnicodeRecord{} ? main.MissingWidth : r.Width;
}

// The glyph id comes back unchanged in all cases; the point is to have it registered, so that it
// gets a width and a ToUnicode entry. The search goes back from glyph to character, and where
// several characters share the glyph the first in the map is taken. A glyph that no character maps
// to is not registered.
std::uint16_t TMavaPDFFontTrueType::GlyphToUsed(std::uint16_t Glyph) {
  TMavaPDFFontTrueType& main = MainFont();
  for (const TPdfUnicodeRecord& r : main.FUsedRecords)
    if (r.Glyph == Glyph) return Glyph;
  const TPdfTTF& full = main.CreateCompanion().FFullMap;
  for (std::size_t i = 0; i < full.Records.size(); ++i)
    if (full.Records[i].Glyph == Glyph) {
      RegisterUnicodeChar(static_cast<char16_t>(full.Chars.Values[i]));
      return Glyph;
    }
  return Glyph;
}

void TMavaPDFFontTrueType::Finish(TMavaPDFDocument& Document) {
  if (FIsCompanion)
    FinishCompanion(Document);
  else
    FinishSimple(Document);
}

void TMavaPDFFontTrueType::FinishSimple(TMavaPDFDocument& Document) {
  int first = -1, last = -1;
  for (int code = 32; code < 256; ++code)
    if (IsUsed(static_cast<std::uint8_t>(code))) {
      if (first < 0) first = code;
      last = code;
    }
  // With no WinAnsi code used there is no range to describe, so neither widths nor a program are
  // written from here. The companion may still embed the program through the main font.
  if (first < 0) return;
  FirstChar = first;
  LastChar = last;
  Data->AddNumberItem("FirstChar", first);
  Data->AddNumberItem("LastChar", last);
  std::string widths = "[";
  // The array needs one entry for each code from first to last, so unused codes between them get
  // 0. If 65 and 67 are used, with widths 700 and 650, it reads "[700 0 650 ]".
  for (int code = first; code <= last; ++code) {
    widths += IsUsed(static_cast<std::uint8_t>(code)) ? std::to_string(WidthOf(static_cast<std::uint8_t>(code))) : "0";
    widths += ' ';
  }
  widths += ']';
  Data->AddItem("Widths", std::make_unique<TPdfRawText>(widths));

  if (Document.EmbedFonts) EmbedProgram(Document);
}

void TMavaPDFFontTrueType::EmbedProgram(TMavaPDFDocument& Document) {
  // The whole font program goes in: subsetting would need a subsetter that
  // keeps glyph ids (the companion writes them). A collection's face goes
  // in as a program of its own tables; a face with PostScript outlines (no
  // "glyf") is no TrueType program.
  if (FFontFile || !FDescriptor || !FFace) return;
  const std::string family = FFaceIndex >= 1 && FFaceIndex <= static_cast<int>(Document.FontFamilies().size())
                                 ? Document.FontFamilies()[static_cast<std::size_t>(FFaceIndex - 1)]
                                 : FLogFont.FaceName;
  if (FindTextInList(Document.NonEmbeddedFonts, family, false) >= 0) return;
  if (FFace->Table(SfntTag("glyf")).empty()) return;
  // Styles that the family lacks come as the same face: its program goes in once.
  for (const auto& font : Document.Fonts())
    if (auto* other = dynamic_cast<TMavaPDFFontTrueType*>(font.get());
        other && other != this && other->FFontFile && other->FFace == FFace) {
      FFontFile = other->FFontFile;
      FDescriptor->AddItem("FontFile2", *FFontFile);
      return;
    }
  const std::string single = FFace->IsCollection() ? StandaloneTrueType(FFace->File()) : std::string();
  const std::string& program = FFace->IsCollection() ? single : FFace->FileBytes();
  if (program.empty()) return;
  FFontFile = TPdfStream::CreateRegistered(Document.Xref(), Document.CompressionMethod, Document.CodePage());
  FFontFile->Writer().AddBytes(program.data(), program.size());
  // Length1 is the size of the program before compression, so it is taken from the bytes and not
  // from the stream.
  FFontFile->Attributes().AddNumberItem("Length1", static_cast<std::int32_t>(program.size()));
  FDescriptor->AddItem("FontFile2", *FFontFile);
}

// Writes the CMap that lets a reader turn the shown codes back into text for search and copy. Each
// entry goes from glyph id to character, as the companion's codes are glyph ids.
std::string PdfToUnicodeMap(std::string_view R, const TSortedWordList& Chars,
                            const std::vector<TPdfUnicodeRecord>& Records) {
  std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<<\n/Registry (";
  s.append(R).append("+0)\n/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /").append(R);
  // Codes are two bytes each: the code space covers them all, so that a
  // glyph id below the first one used still lies inside it.
  s += "+0 def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(Chars.Count, 0)), Records.size());
  // A CMap block may hold at most 100 entries, so the list is cut into blocks of 99: 250 records
  // make blocks of 99, 99 and 52.
  for (std::size_t block = 0; block < n; block += 99) {
    const std::size_t end = std::min(n, block + 99);
    int count = 0;
    // The count stands before the entries, and empty records are skipped below, so they have to be
    // left out of it by the same test.
    for (std::size_t i = block; i < end; ++i) count += !(Records[i] == TPdfUnicodeRecord{});
    s += std::to_string(count) + " beginbfchar\n";
    for (std::size_t i = block; i < end; ++i) {
      if (Records[i] == TPdfUnicodeRecord{}) continue;
      s += '<';
      AppendHex4(s, Records[i].Glyph);
      s += "> <";
      AppendHex4(s, Chars.Values[i]);
      s += ">\n";
    }
    s += "endbfchar\n";
  }
  s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
  return s;
}

// Completes the Type0 font: it gets one descendant CIDFontType2, which holds the widths and the
// descriptor, and a ToUnicode stream. The used characters are read from the main font, where they
// are registered.
void TMavaPDFFontTrueType::FinishCompanion(TMavaPDFDocument& Document) {
  TPdfXref& xref = Document.Xref();
  TMavaPDFFontTrueType& main = *FMain;
  // The companion's codes are glyph ids of this very font file: a reader
  // that took another font of the name (Arial for its stand-in) would show
  // other glyphs, so its program always goes in.
  main.EmbedProgram(Document);
  auto* cid = xref.Add(std::make_unique<TMavaPDFDictionary>(&xref));
  cid->AddNameItem("Type", "Font");
  cid->AddNameItem("Subtype", "CIDFontType2");
  cid->AddNameItem("BaseFont", FBaseName);
  cid->AddItem("CIDSystemInfo", std::make_unique<TPdfRawText>("<<\n/Ordering(Identity)/Registry(Adobe)/Supplement 0\n>>"));
  if (!main.FUsedRecords.empty()) {
    // The records are in character order, so these are the glyphs of the lowest and highest
    // characters used, not necessarily the smallest and largest glyph ids.
    FirstChar = main.FUsedRecords.front().Glyph;
    LastChar = main.FUsedRecords.back().Glyph;
  }
  cid->AddNumberItem("DW", main.MissingWidth);
  // DW covers glyphs without an entry of their own, which is all of them in a fixed-pitch font.
  // Otherwise each used glyph is listed by itself: glyph 36 with width 667 gives "36[667]".
  if (!FFixedPitch) {
    std::string w = "[";
    for (const TPdfUnicodeRecord& r : main.FUsedRecords) {
      if (r == TPdfUnicodeRecord{}) continue;
      w += std::to_string(r.Glyph) + "[" + std::to_string(r.Width) + "]";
    }
    w += "]";
    cid->AddItem("W", std::make_unique<TPdfRawText>(w));
  }
  cid->AddItem("FontDescriptor", *main.FDescriptor);
  auto descendants = std::make_unique<TMavaPDFArray>(&xref);
  descendants->Add(*cid);
  Data->AddItem("DescendantFonts", std::move(descendants));
  TPdfStream* map = TPdfStream::CreateRegistered(xref, Document.CompressionMethod, Document.CodePage());
  map->Writer().AddString(PdfToUnicodeMap(Name, main.FUsedChars, main.FUsedRecords));
  Data->AddItem("ToUnicode", *map);
}
