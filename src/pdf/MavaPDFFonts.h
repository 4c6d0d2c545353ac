// Fonts of a PDF document: the 12 built-in Type 1 fonts with their
// Windows-1252 widths, simple TrueType fonts measured from the system's
// faces (WinAnsiEncoding, widths of the codes used, the whole font program
// embedded on request), and their Unicode companions (Type0, Identity-H,
// glyph ids of the face as codes, a ToUnicode map) for the characters that
// Windows-1252 lacks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/MavaPDFHelpers.h"
#include "platform/MavaFontService.h"

class TMavaPDFDictionary;
class TMavaPDFDocument;
class TMavaPDFObjectMgr;
class TPdfStream;

// The font families of the system, in the order found; names beginning with
// "@" (vertical variants) are dropped by the document. OpenFace gives the
// face a TrueType font of the family is measured from, nullptr when none
// can be read (the font then falls back to a standard one).
// The TrueType program of one face of a collection (or of a single font):
// its glyph tables under a table directory of their own, checksums and the
// head table's adjustment computed; empty when it has none of them.
std::string StandaloneTrueType(const TSfntFile& File);

class IMavaPDFFontFamilies {
 public:
  virtual ~IMavaPDFFontFamilies() = default;
  virtual std::vector<std::string> FamilyNames() const = 0;
  virtual std::shared_ptr<const TMavaFontFace> OpenFace(std::string_view /*Family*/, bool /*Bold*/,
                                                        bool /*Italic*/) const {
    return nullptr;
  }
};

// Knows only the families whose metrics the built-in Type 1 fonts share
// (Arial, Courier New, Times New Roman) and opens no face: every font of a
// document made with it is a standard one.
class TStandardFontFamilies : public IMavaPDFFontFamilies {
 public:
  std::vector<std::string> FamilyNames() const override;
};

// The families and faces of a font service.
class TServiceFontFamilies : public IMavaPDFFontFamilies {
 public:
  explicit TServiceFontFamilies(const IMavaFontService& Service) : FService(Service) {}
  std::vector<std::string> FamilyNames() const override { return FService.FamilyNames(); }
  std::shared_ptr<const TMavaFontFace> OpenFace(std::string_view Family, bool Bold, bool Italic) const override {
    return FService.OpenFace(Family, Bold, Italic);
  }

 private:
  const IMavaFontService& FService;
};

// The shared instance the document uses when given no family list.
const IMavaPDFFontFamilies& StandardFontFamilies();
// The system's fonts (fontconfig).
const IMavaPDFFontFamilies& SystemFontFamilies();

// Style bits of a font.
enum : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// What a TrueType font is made from: the face name and the rendering wishes
// (height and the flags beyond weight and slant do not change the PDF font).
struct TPdfLogFont {
  int Height = -1000;
  int Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  int CharSet = 0;
  std::string FaceName;  // at most 31 characters
};

// A font of a document: its dictionary (registered with the document's
// object table) and its resource name ("F0", "F1" ...).
class TMavaPDFFont {
 public:
  virtual ~TMavaPDFFont() = default;
  TMavaPDFDictionary* Data = nullptr;
  std::string Name;
  std::int32_t FirstChar = 0;
  std::int32_t LastChar = 0;
  std::uint16_t MissingWidth = 0;
  std::int32_t Ascent = 0;
  std::int32_t Descent = 0;

  // One of the 12 built-in Type 1 fonts, written without a font program.
  virtual bool IsStandard() const = 0;
  // The base font name ("Helvetica-Bold", or the TrueType font's name).
  virtual std::string BaseName() const = 0;
  // A simple TrueType font: its face index in the document's family list,
  // style bits and character set.
  virtual bool IsSimpleTrueType() const { return false; }
  virtual int FaceIndex() const { return 0; }
  virtual int Style() const { return 0; }
  virtual int CharSet() const { return 0; }
  // The width of the byte at Position (1-based) in 1/1000 em.
  virtual int GetCharWidth(std::string_view /*Text*/, int /*Position*/) const { return 0; }
  // Runs at save, in list order, before the objects are written; may
  // register further objects (descendant fonts, maps, font programs).
  virtual void Finish(TMavaPDFDocument&) {}

  // The set of codes written in literal strings.
  void MarkUsed(std::uint8_t Code) { FUsed[Code >> 6] |= std::uint64_t(1) << (Code & 63); }
  bool IsUsed(std::uint8_t Code) const { return GetBitInSet(FUsed, Code); }

 private:
  std::uint64_t FUsed[4] = {0, 0, 0, 0};
};

// A font of Windows-1252 codes with widths for the codes 32 to 255.
class TMavaPDFFontWinAnsi : public TMavaPDFFont {
 public:
  std::vector<std::uint16_t> Widths;  // 224 entries, or none
  int GetCharWidth(std::string_view Text, int Position) const override;
  int WidthOf(std::uint8_t Code) const {
    return Code >= 32 && !Widths.empty() ? Widths[Code - 32] : MissingWidth;
  }
};

// The widths of a standard font's Windows-1252 codes 32..255 (0 where the
// code page has no character, and for the no-break space), or nullptr for
// Courier, whose characters all take the missing width, and for names that
// are no standard font.
const std::uint16_t* StandardFontWidths(std::string_view BaseName);
// One of the 12 names: "Courier", "Helvetica", "Times", each alone or with
// "-Bold", "-Oblique" or "-BoldOblique".
bool IsStandardFontName(std::string_view BaseName);

class TMavaPDFFontType1 : public TMavaPDFFontWinAnsi {
 public:
  // Registers the dictionary: "Type" "Font", "Subtype" "Type1", "Encoding"
  // "WinAnsiEncoding", "FirstChar" 32, "LastChar" 255, "BaseFont" (the
  // Times variants under their proper names: Times-Roman, Times-Italic,
  // Times-BoldItalic) and, with widths, a hidden "Widths" array.
  TMavaPDFFontType1(TMavaPDFObjectMgr& Manager, std::string BaseName);
  bool IsStandard() const override { return true; }
  std::string BaseName() const override { return FBaseName; }
  // Takes missing width, first and last code and widths from a dictionary.
  void SetData(TMavaPDFDictionary& Dictionary);

 private:
  std::string FBaseName;
};

// One character shown through a companion: its width (1/1000 em) and glyph.
struct TPdfUnicodeRecord {
  std::uint16_t Width = 0;
  std::uint16_t Glyph = 0;
  bool operator==(const TPdfUnicodeRecord&) const = default;
};

// The full map of a face: every character its format-4 Unicode map covers,
// in increasing order, with width and glyph. Widths are advance × 1000 /
// units per em (truncated); a fixed-pitch face gives every character the
// first advance. Empty when "cmap", "head", "hmtx" or "hhea" is missing or
// unusable.
struct TPdfTTF {
  bool Build(const TSfntFile& Font, bool FixedPitch);
  TSortedWordList Chars;
  std::vector<TPdfUnicodeRecord> Records;
};

class TMavaPDFFontTrueType : public TMavaPDFFontWinAnsi {
 public:
  // A simple TrueType font of the face (Main nullptr), or the Unicode
  // companion of Main; listed and named by the document. Face must be set.
  static TMavaPDFFontTrueType& Create(TMavaPDFDocument& Document, int FaceIndex, int Style, const TPdfLogFont& LogFont,
                                      std::shared_ptr<const TMavaFontFace> Face, TMavaPDFFontTrueType* Main);

  bool IsStandard() const override { return false; }
  std::string BaseName() const override { return FBaseName; }
  bool IsSimpleTrueType() const override { return !FIsCompanion; }
  bool IsCompanion() const { return FIsCompanion; }
  int FaceIndex() const override { return FFaceIndex; }
  int Style() const override { return FStyle; }
  int CharSet() const override { return FLogFont.CharSet; }
  const TPdfLogFont& LogFont() const { return FLogFont; }
  bool FixedPitch() const { return FFixedPitch; }
  TMavaPDFDictionary* Descriptor() const { return FDescriptor; }
  const TMavaFontFace& Face() const { return *FFace; }
  // The simple font (itself for a simple font).
  TMavaPDFFontTrueType& MainFont() { return *FMain; }
  TMavaPDFFontTrueType* Companion() const { return FCompanion; }
  TMavaPDFFontTrueType& CreateCompanion();

  // Of a simple font: the characters shown through the companion, sorted,
  // with their records.
  const TSortedWordList& UsedChars() const { return FUsedChars; }
  const std::vector<TPdfUnicodeRecord>& UsedRecords() const { return FUsedRecords; }
  // Of a companion: the face's full map.
  const TPdfTTF& FullMap() const { return FFullMap; }

  // The index of the character in the used list, added (with its record
  // from the companion's full map, made first) when new.
  int RegisterUnicodeChar(char16_t Ch);
  // The width a character takes: from the widths table when Windows-1252
  // has it, else from its record (registering it), the missing width for a
  // character the face lacks.
  int UnicodeWidth(char16_t Ch);
  // The glyph to write for a glyph given directly; a glyph of the full map
  // registers its character.
  std::uint16_t GlyphToUsed(std::uint16_t Glyph);

  void Finish(TMavaPDFDocument& Document) override;

 private:
  TMavaPDFFontTrueType() = default;
  void InitSimple(TMavaPDFDocument& Document);
  void InitCompanion(TMavaPDFDocument& Document);
  void FinishSimple(TMavaPDFDocument& Document);
  void FinishCompanion(TMavaPDFDocument& Document);
  // Puts the whole font program into the descriptor once, unless the
  // family is listed as never embedded or the face holds no single
  // TrueType program.
  void EmbedProgram(TMavaPDFDocument& Document);

  TMavaPDFDocument* FDocument = nullptr;
  std::string FBaseName;
  int FFaceIndex = 0;
  int FStyle = 0;
  bool FIsCompanion = false;
  bool FFixedPitch = false;
  TPdfLogFont FLogFont;
  std::shared_ptr<const TMavaFontFace> FFace;
  TMavaPDFDictionary* FDescriptor = nullptr;
  TPdfStream* FFontFile = nullptr;
  TMavaPDFFontTrueType* FMain = nullptr;
  TMavaPDFFontTrueType* FCompanion = nullptr;
  TSortedWordList FUsedChars;
  std::vector<TPdfUnicodeRecord> FUsedRecords;
  TPdfTTF FFullMap;
};

// The base font name of a TrueType font: the family with every byte of 32
// or less and of 127 or more removed, then ",BoldItalic", ",Italic" or
// ",Bold"; a family name with bytes of 128 or more takes the face's
// PostScript name (name id 6) instead, when the face has one.
std::string GetTrueTypeBaseName(std::string_view Family, int Style, const TMavaFontFace* Face);

// The ToUnicode map of a companion named ResourceName for these records.
std::string PdfToUnicodeMap(std::string_view ResourceName, const TSortedWordList& Chars,
                            const std::vector<TPdfUnicodeRecord>& Records);
