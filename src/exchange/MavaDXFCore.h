#pragma once
// The text form of an ASCII DXF file as the program writes and reads it:
// group pairs of two lines (a group code, then its value), codes
// right-aligned in three characters, reals with "." and at least one decimal,
// handles as upper-case hexadecimal; the DXF versions; the colour index
// palette and the mapping of colours onto it; names usable as table-record
// names; and the arbitrary axis of planar entities.
//
// Writing goes into one growing byte buffer (TDXFWriter) with CR LF line
// ends and locale-free number formatting. Reading works on views into one
// buffer holding the whole file (TDXFLines), indexed from 1 like the lines of
// a text file; the trailing CR of a CR LF line is not part of the line.
#include <cstdint>
#include <string>
#include <set>
#include <string_view>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"

// AC1032 (2018 and later) is what current drawing programs write; it is
// read like the versions before it and written back as R14 as they are.
enum TDXFVersion : std::uint8_t {
  VAcad12, VAcad13, VAcad14, VAcad2000, VAcad2004, VAcad2007, VAcad2010, VAcad2013, VAcad2018
};
constexpr int DXFVersionCount = 9;

// "AC1009" to "AC1032"; an ordinal outside the enumeration leaves Text as it is.
void DXFVersionString(TDXFVersion Version, std::string& Text);
std::string DXFVersionString(TDXFVersion Version);
// "Autocad DXF R12" ... "Autocad DXF 2018".
void DXFVersionName(TDXFVersion Version, std::string& Text);
std::string DXFVersionName(TDXFVersion Version);
// The version of a "$ACADVER" text (exact, upper case); false when unknown.
bool DXFVersionFromString(std::string_view Text, TDXFVersion& Version);

// "  0", " 62", "330", "1001".
std::string DXFGroupCodeStr(std::int32_t Code);
// Upper-case hexadecimal with as few digits as needed: 309 gives "135".
std::string DXFHandleStr(std::int32_t Handle);
// At most Decimals decimals (rounded), at least one, "." as separator,
// trailing zeros after the first decimal dropped: 1 gives "1.0".
std::string DXFRealStr(double Value, std::int32_t Decimals);
// 7-bit ASCII (others become "?"), the characters DXF refuses in names folded
// into single "_", "0" for an empty result.
std::string DXFValidName(std::string_view Text);

// The colour index palette, entries 1 to 255, as 0x00BBGGRR colours.
TColor ACIPaletteColor(std::int32_t Index);
// The palette entry nearest in RGB space (the lowest index among equals): 1..255.
std::int32_t NearestACIColor(TColor Color);

// Maps object coordinates of a planar entity with extrusion direction N to
// drawing coordinates by the arbitrary axis algorithm of DXF.
TMavaTransformationMatrix ArbitraryAxisMatrix(const T3DCoordinate& N);

// Whether a polyline turns at B by more than the cosine limit allows.
bool IsKnuckle3D(const T3DCoordinate& A, const T3DCoordinate& B, const T3DCoordinate& C, double CosineLimit);
bool IsKnuckle2D(const T2DCoordinate& A, const T2DCoordinate& B, const T2DCoordinate& C, double CosineLimit);

// Sorted names of the objects a read skipped; AddUnsupportedName upper-cases
// the name and keeps the list sorted and free of duplicates. A null list
// records nothing.
using TDXFNameList = std::set<std::string>;
void AddUnsupportedName(TDXFNameList* List, std::string_view Name);

// A DXF file's lines: one buffer, views into it. Lines end at LF, CR LF or a
// lone CR; the line end is not part of the line.
class TDXFLines {
public:
  TDXFLines() = default;
  explicit TDXFLines(std::string Bytes) { Assign(std::move(Bytes)); }
  TDXFLines(const TDXFLines&) = delete;
  TDXFLines& operator=(const TDXFLines&) = delete;
  void Assign(std::string Bytes);
  std::int32_t Count() const { return static_cast<std::int32_t>(FLines.size()); }
  // Index from 1 to Count.
  std::string_view Line(std::int32_t Index) const { return FLines[static_cast<std::size_t>(Index - 1)]; }

private:
  std::string FBuffer;
  std::vector<std::string_view> FLines;
};

// A group code line: leading blanks allowed, nothing after the digits, an
// empty line counts as 0.
bool DXFParseGroupCode(std::string_view Text, std::int32_t& Code);
// A decimal integer value (blanks around it allowed; empty gives 0).
bool DXFParseInteger(std::string_view Text, std::int32_t& Value);
// Hexadecimal handle text (blanks around it allowed; empty fails).
bool DXFParseHandle(std::string_view Text, std::int32_t& Value);
// A real value with "." or "," as separator (empty gives 0).
bool DXFParseReal(std::string_view Text, double& Value);

// The pair at Index without moving it; Value trimmed and upper-cased. True
// when the code is Expected (or Expected is -1, or the code is a comment 999)
// and a value line exists.
bool DXFReadPair(const TDXFLines& Lines, std::int32_t Index, std::int32_t& Code, std::string& Value,
                 std::int32_t Expected);
// The pair at Index; Index moves past what was read. Value is the line as it
// stands (a view into Lines).
bool DXFNextPair(const TDXFLines& Lines, std::int32_t& Index, std::int32_t& Code, std::string_view& Value);

// The output of a drawing: one growing buffer of CR LF lines.
class TDXFWriter {
public:
  // A group: the code line, then the value line.
  void Group(std::int32_t Code, std::string_view Value);
  void Integer(std::int32_t Code, std::int64_t Value);
  void Real(std::int32_t Code, double Value, std::int32_t Decimals = 10);
  void Handle(std::int32_t Code, std::int32_t Value);
  // A point as groups Code, Code + 10, Code + 20 (6 decimals); 2D without the last.
  void Point(std::int32_t Code, const T3DCoordinate& P);
  void Point2D(std::int32_t Code, const T2DCoordinate& P);
  // One line as it stands (for the few groups written with an odd code line).
  void Line(std::string_view Text);
  const std::string& Text() const { return FOut; }
  std::string Take() { return std::move(FOut); }
  void Reserve(std::size_t Bytes) { FOut.reserve(Bytes); }

private:
  std::string FOut;
};
