#pragma once
// The record model of enhanced metafiles: the public EMF record layout (all
// values little-endian, every record a 32-bit type, a 32-bit size that counts
// the whole record and is a multiple of 4, then its parameters). The
// recording canvas writes these records, the player and the PDF conversion
// walk them, and the placeable-WMF reader and writer translate to and from
// them. Every decoder checks sizes, counts and offsets against the record's
// own bytes, so a damaged record decodes as "not this record" and never reads
// outside its data.
#include <cstddef>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Record types (the numbers the EMF format defines).
enum : std::uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_SETBRUSHORGEX = 13,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETROP2 = 20,
  EMR_SETSTRETCHBLTMODE = 21,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27,
  EMR_SETMETARGN = 28,
  EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_ARC = 45,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_LINETO = 54,
  EMR_ARCTO = 55,
  EMR_SETARCDIRECTION = 57,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67,
  EMR_ABORTPATH = 68,
  EMR_GDICOMMENT = 70,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_EXTCREATEPEN = 95,
  EMR_ALPHABLEND = 114,
};

// Stock objects (the high bit marks them in a select-object record).
enum : std::uint32_t {
  WHITE_BRUSH = 0x80000000u,
  LTGRAY_BRUSH = 0x80000001u,
  GRAY_BRUSH = 0x80000002u,
  DKGRAY_BRUSH = 0x80000003u,
  BLACK_BRUSH = 0x80000004u,
  NULL_BRUSH = 0x80000005u,
  WHITE_PEN = 0x80000006u,
  BLACK_PEN = 0x80000007u,
  NULL_PEN = 0x80000008u,
};

// Pen styles, brush styles, hatches, modes and flags the records carry.
enum : std::uint32_t {
  PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5, PS_INSIDEFRAME = 6,
  PS_USERSTYLE = 7, PS_STYLE_MASK = 0xF,
  PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00,
  PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000,
  PS_GEOMETRIC = 0x10000,
  BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2,
  HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5,
  MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
  MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8,
  TRANSPARENT = 1, OPAQUE = 2,
  ALTERNATE = 1, WINDING = 2,
  TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8,
  TA_BASELINE = 24,
  ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_GLYPH_INDEX = 0x10,
  RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5,
  MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4,
  DIB_RGB_COLORS = 0,
  SRCCOPY = 0x00CC0020u, PATCOPY = 0x00F00021u, BLACKNESS = 0x00000042u, WHITENESS = 0x00FF0062u,
  GM_COMPATIBLE = 1, GM_ADVANCED = 2,
  AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2,
};

// " EMF" read as a little-endian 32-bit value.
constexpr std::uint32_t ENHMETA_SIGNATURE = 0x464D4520u;
// The header's fixed parts: the base header, and the extension that carries
// the pixel format and the device size in micrometres.
constexpr std::uint32_t EMF_BASE_HEADER_SIZE = 88;
constexpr std::uint32_t EMF_FULL_HEADER_SIZE = 108;

struct TEmfPointL {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const TEmfPointL&) const = default;
};

struct TEmfSizeL {
  std::int32_t Cx = 0;
  std::int32_t Cy = 0;
  bool operator==(const TEmfSizeL&) const = default;
};

// A rectangle; for boxes of drawing records right and bottom are exclusive,
// for bounds and frames inclusive, as the format says for each.
struct TEmfRectL {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  bool operator==(const TEmfRectL&) const = default;
};

struct TEmfXForm {
  float M11 = 1.0f;
  float M12 = 0.0f;
  float M21 = 0.0f;
  float M22 = 1.0f;
  float Dx = 0.0f;
  float Dy = 0.0f;
  bool operator==(const TEmfXForm&) const = default;
};

// One record: its type and its parameters (the bytes after type and size).
// Offsets inside records count from the record's start, so they are 8 more
// than the index into Data.
struct TEmfRecord {
  std::uint32_t Type = 0;
  std::vector<std::uint8_t> Data;

  // Size of the whole record in the file.
  std::uint32_t Size() const { return static_cast<std::uint32_t>(Data.size() + 8); }
  bool operator==(const TEmfRecord&) const = default;
};

struct TEmfHeader {
  TEmfRectL Bounds{0, 0, -1, -1};  // device units, inclusive; (0, 0, -1, -1) when nothing was drawn
  TEmfRectL Frame;                  // 0.01 mm, inclusive
  std::uint32_t Signature = ENHMETA_SIGNATURE;
  std::uint32_t Version = 0x10000;
  std::uint32_t Bytes = 0;
  std::uint32_t Records = 0;
  std::uint16_t Handles = 1;
  std::uint32_t PalEntries = 0;
  TEmfSizeL Device{1920, 1080};     // reference device in pixels
  TEmfSizeL Millimeters{508, 286};  // reference device in millimetres
  bool HasMicrometers = false;
  TEmfSizeL Micrometers;
  std::u16string Description;       // creator, #0, title, #0#0 (as stored)
};

struct TEmfPoly {
  TEmfRectL Bounds;
  std::vector<TEmfPointL> Points;
};

struct TEmfPolyPoly {
  TEmfRectL Bounds;
  std::vector<std::uint32_t> Counts;
  std::vector<TEmfPointL> Points;  // all polygons one after another
};

struct TEmfRoundRect {
  TEmfRectL Box;
  TEmfSizeL Corner;
};

// ARC, CHORD, PIE and ARCTO: the ellipse's box (right and bottom exclusive)
// and the points whose radials start and end the arc.
struct TEmfArc {
  TEmfRectL Box;
  TEmfPointL Start;
  TEmfPointL End;
};

struct TEmfCreatePen {
  std::uint32_t Handle = 0;
  std::uint32_t Style = PS_SOLID;
  std::int32_t Width = 0;  // logical units (the x of the width point)
  std::uint32_t Color = 0;
};

struct TEmfExtCreatePen {
  std::uint32_t Handle = 0;
  std::uint32_t Style = PS_SOLID;
  std::uint32_t Width = 0;
  std::uint32_t BrushStyle = BS_SOLID;
  std::uint32_t Color = 0;
  std::uint32_t Hatch = 0;
  std::vector<std::uint32_t> StyleEntries;
};

struct TEmfCreateBrush {
  std::uint32_t Handle = 0;
  std::uint32_t Style = BS_SOLID;
  std::uint32_t Color = 0;
  std::uint32_t Hatch = 0;
};

struct TEmfLogFont {
  std::int32_t Height = 0;  // negative: em height, positive: cell height, in logical units
  std::int32_t Width = 0;
  std::int32_t Escapement = 0;  // tenths of a degree, counter-clockwise
  std::int32_t Orientation = 0;
  std::int32_t Weight = 400;
  std::uint8_t Italic = 0;
  std::uint8_t Underline = 0;
  std::uint8_t StrikeOut = 0;
  std::uint8_t CharSet = 1;  // DEFAULT_CHARSET
  std::uint8_t OutPrecision = 0;
  std::uint8_t ClipPrecision = 0;
  std::uint8_t Quality = 0;
  std::uint8_t PitchAndFamily = 0;
  std::u16string FaceName;  // at most 31 characters
};

struct TEmfCreateFont {
  std::uint32_t Handle = 0;
  TEmfLogFont Font;
};

struct TEmfText {
  TEmfRectL Bounds;
  std::uint32_t GraphicsMode = GM_COMPATIBLE;
  float ExScale = 0.0f;
  float EyScale = 0.0f;
  TEmfPointL Reference;
  std::uint32_t Options = 0;
  TEmfRectL Rect;  // clipping / opaquing rectangle
  std::u16string Text;
  std::vector<std::int32_t> Dx;  // advance of each character; empty when the record has none
};

// The bitmap records (BITBLT, STRETCHBLT, ALPHABLEND, STRETCHDIBITS) in one
// shape; fields a record type lacks stay at their defaults.
struct TEmfBitmap {
  TEmfRectL Bounds;
  std::int32_t XDest = 0, YDest = 0, CxDest = 0, CyDest = 0;
  std::int32_t XSrc = 0, YSrc = 0, CxSrc = 0, CySrc = 0;
  std::uint32_t Rop = SRCCOPY;
  std::uint32_t BlendFunction = 0;  // ALPHABLEND only
  TEmfXForm XFormSrc;
  std::uint32_t BkColorSrc = 0;
  std::uint32_t UsageSrc = DIB_RGB_COLORS;
  std::vector<std::uint8_t> Bmi;   // BITMAPINFO: header and colour table
  std::vector<std::uint8_t> Bits;  // pixel rows
  bool HasBitmap() const { return !Bmi.empty() && !Bits.empty(); }
};

struct TEmfClipRegion {
  std::uint32_t Mode = RGN_COPY;
  std::vector<TEmfRectL> Rects;  // empty with RGN_COPY: back to the default clipping
};

struct TEmfModifyXForm {
  TEmfXForm XForm;
  std::uint32_t Mode = MWT_IDENTITY;
};

struct TEmfEof {
  std::uint32_t PalEntries = 0;
};

// ---- decoding (false: the record is not of that shape or is damaged) ----
bool DecodeHeader(const TEmfRecord& R, TEmfHeader& Out);
bool DecodePoly(const TEmfRecord& R, TEmfPoly& Out);          // POLY* and POLY*16 of one point list
bool DecodePolyPoly(const TEmfRecord& R, TEmfPolyPoly& Out);  // POLYPOLY* and POLYPOLY*16
bool DecodePoint(const TEmfRecord& R, TEmfPointL& Out);       // extents, origins, MOVETOEX, LINETO, SETPIXELV
bool DecodeValue(const TEmfRecord& R, std::uint32_t& Out);    // records of one 32-bit value
bool DecodeRect(const TEmfRecord& R, TEmfRectL& Out);         // ELLIPSE, RECTANGLE, clip rectangles
bool DecodeRoundRect(const TEmfRecord& R, TEmfRoundRect& Out);
bool DecodeArc(const TEmfRecord& R, TEmfArc& Out);
bool DecodeXForm(const TEmfRecord& R, TEmfXForm& Out);        // SETWORLDTRANSFORM
bool DecodeModifyXForm(const TEmfRecord& R, TEmfModifyXForm& Out);
bool DecodeCreatePen(const TEmfRecord& R, TEmfCreatePen& Out);
bool DecodeExtCreatePen(const TEmfRecord& R, TEmfExtCreatePen& Out);
bool DecodeCreateBrush(const TEmfRecord& R, TEmfCreateBrush& Out);
bool DecodeCreateFont(const TEmfRecord& R, TEmfCreateFont& Out);
// EXTTEXTOUTW, and EXTTEXTOUTA with its 8-bit characters read as Windows-1252.
bool DecodeText(const TEmfRecord& R, TEmfText& Out);
bool DecodeBitmap(const TEmfRecord& R, TEmfBitmap& Out);
bool DecodeClipRegion(const TEmfRecord& R, TEmfClipRegion& Out);
bool DecodeComment(const TEmfRecord& R, std::vector<std::uint8_t>& Out);
// SETPIXELV: the point and its colour.
bool DecodePixel(const TEmfRecord& R, TEmfPointL& Point, std::uint32_t& Color);

// ---- encoding ----
TEmfRecord EncodeHeader(const TEmfHeader& H);
// Point lists: Type chooses the 16- or 32-bit form; the bounds are computed.
TEmfRecord EncodePoly(std::uint32_t Type, std::span<const TEmfPointL> Points);
TEmfRecord EncodePolyPoly(std::uint32_t Type, std::span<const std::uint32_t> Counts, std::span<const TEmfPointL> Points);
TEmfRecord EncodePoint(std::uint32_t Type, TEmfPointL P);
TEmfRecord EncodeValue(std::uint32_t Type, std::uint32_t Value);
TEmfRecord EncodeRect(std::uint32_t Type, const TEmfRectL& Rect);
TEmfRecord EncodeRoundRect(const TEmfRoundRect& R);
TEmfRecord EncodeArc(std::uint32_t Type, const TEmfArc& A);
TEmfRecord EncodeXForm(const TEmfXForm& X);
TEmfRecord EncodeModifyXForm(const TEmfModifyXForm& X);
TEmfRecord EncodeCreatePen(const TEmfCreatePen& P);
TEmfRecord EncodeExtCreatePen(const TEmfExtCreatePen& P);
TEmfRecord EncodeCreateBrush(const TEmfCreateBrush& B);
TEmfRecord EncodeCreateFont(const TEmfCreateFont& F);
TEmfRecord EncodeText(const TEmfText& T);
// STRETCHDIBITS and ALPHABLEND (by Type), with the bitmap's BITMAPINFO and bits.
TEmfRecord EncodeBitmap(std::uint32_t Type, const TEmfBitmap& B);
TEmfRecord EncodeClipRegion(const TEmfClipRegion& C);
TEmfRecord EncodeComment(std::span<const std::uint8_t> Data);
TEmfRecord EncodePixel(TEmfPointL P, std::uint32_t Color);
TEmfRecord EncodeEof();

// Sums and differences of coordinates read from files are formed in 64 bits
// and clamped back, so that no value of a damaged file overflows.
inline std::int32_t Clamp32(std::int64_t V) {
  return static_cast<std::int32_t>(V < INT32_MIN ? INT32_MIN : V > INT32_MAX ? INT32_MAX : V);
}

// True for the types whose points are 16-bit.
bool IsPoly16(std::uint32_t Type);
// True when every point fits the 16-bit record forms.
bool FitsIn16Bits(std::span<const TEmfPointL> Points);

// ---- whole files ----
// Splits EMF bytes into records. Checks the signature, the header size, that
// the announced size fits the data, that each record size is at least 8, a
// multiple of 4 and inside the file, and that an end-of-file record closes
// the records. nullopt for anything else.
std::optional<std::vector<TEmfRecord>> ParseEmf(std::span<const std::uint8_t> Bytes);
// Joins records into EMF bytes; the header's size, record count and handle
// count are brought up to date.
std::vector<std::uint8_t> SerializeEmf(std::span<const TEmfRecord> Records);
// Brings the header record's size, record count and handle count up to date
// in place, as SerializeEmf writes them: records that ParseEmf gave, or that
// would pass it, are then the records ParseEmf reads from SerializeEmf's
// bytes, without the two copies. False (records unchanged) when the first
// record is no header.
bool UpdateEmfHeader(std::vector<TEmfRecord>& Records);

// The reference device's width and height in 0.01 mm: from the micrometre
// sizes when the header has them (integral millimetres would make a 96-dpi
// screen of 1080 pixels 286 mm high, and every frame 0.1 % too tall).
std::int32_t DeviceFrameUnitsX(const TEmfHeader& H);
std::int32_t DeviceFrameUnitsY(const TEmfHeader& H);
// Pixel sizes of the picture frame, from the header's device and physical sizes.
double FrameUnitsToPixelsX(const TEmfHeader& H, double Value);
double FrameUnitsToPixelsY(const TEmfHeader& H, double Value);
