// What the PDF document needs of fonts: the list of font families the
// system offers and the common face of the fonts a document lists. The
// standard and TrueType fonts themselves derive from TMavaPDFFont.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TMavaPDFDictionary;
class TMavaPDFDocument;

// The font families of the system, in the order found; names beginning with
// "@" (vertical variants) are dropped by the document.
class IMavaPDFFontFamilies {
 public:
  virtual ~IMavaPDFFontFamilies() = default;
  virtual std::vector<std::string> FamilyNames() const = 0;
};

// Knows only the families whose metrics the built-in Type 1 fonts share
// (Arial, Courier New, Times New Roman): what a document can use before the
// system's fonts are asked.
class TStandardFontFamilies : public IMavaPDFFontFamilies {
 public:
  std::vector<std::string> FamilyNames() const override;
};

// The shared instance the document uses when given no family list.
const IMavaPDFFontFamilies& StandardFontFamilies();

// A font of a document: its dictionary (registered with the document's
// object table) and its resource name ("F0", "F1" ...).
class TMavaPDFFont {
 public:
  virtual ~TMavaPDFFont() = default;
  TMavaPDFDictionary* Data = nullptr;
  std::string Name;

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
  // Runs at save, in list order, before the objects are written; may
  // register further objects (descendant fonts, maps, font programs).
  virtual void Finish(TMavaPDFDocument&) {}
};
