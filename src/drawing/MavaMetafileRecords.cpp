/*
 * Translates between the raw parameter bytes of enhanced-metafile records and plain structs, and
 * between lists of records and the bytes of a file. ParseEmf cuts the bytes into records, a Decode
 * function then reads one record through TReader, an Encode function builds one with TWriter and
 * Make, and SerializeEmf joins the records again. A decoder and its encoder must list the same
 * fields in the same order, since nothing else describes the layout. Offsets stored in records
 * count from the record's start and so are 8 larger than indexes into Data. The functions share no
 * state beyond their arguments.
 */
#include "drawing/MavaMetafileRecords.h"

#include <QString>

#include "foundation/MavaFileBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

// Bounded little-endian reading over a record's parameters: a read beyond
// the end sets the failure flag and yields zeros.
class TReader {
public:
  // A start position beyond the data counts as a failed read and is pulled back to the end, which
  // keeps FPos <= FData.size() from the outset. Remaining() subtracts the two unsigned values and
  // relies on that.
  explicit TReader(std::span<const std::uint8_t> Data, std::size_t Pos = 0) : FData(Data), FPos(Pos) {
    if (FPos > FData.size()) {
      FFailed = true;
      FPos = FData.size();
    }
  }
  // The flag is never cleared, so a decoder can read a whole run of fields and ask once at the
  // end. It has to be asked before a count or offset just read is put to use, because a failed
  // read looks like a plain 0.
  bool Failed() const { return FFailed; }
  std::size_t Remaining() const { return FData.size() - FPos; }
  std::uint8_t U8() {
    if (Remaining() < 1) return Fail<std::uint8_t>();
    return FData[FPos++];
  }
  std::uint16_t U16() {
    if (Remaining() < 2) return Fail<std::uint16_t>();
    std::uint16_t v = static_cast<std::uint16_t>(FData[FPos] | (FData[FPos + 1] << 8));
    FPos += 2;
    return v;
  }
  std::uint32_t U32() {
    if (Remaining() < 4) return Fail<std::uint32_t>();
    // Each byte is widened to 32 unsigned bits before the shift; a byte promoted to int and
    // shifted by 24 could run into the sign bit. Bytes 20 45 4D 46 (hex) give 0x464D4520, the
    // metafile signature.
    std::uint32_t v = static_cast<std::uint32_t>(FData[FPos]) | (static_cast<std::uint32_t>(FData[FPos + 1]) << 8) |
                      (static_cast<std::uint32_t>(FData[FPos + 2]) << 16) |
                      (static_cast<std::uint32_t>(FData[FPos + 3]) << 24);
    FPos += 4;
    return v;
  }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  // Takes over the bit pattern unchanged, with no numeric conversion, so NaN and infinity from a
  // file reach the caller as they are.
  float F32() { return std::bit_cast<float>(U32()); }
  TEmfRectL Rect() {
    TEmfRectL r;
    r.Left = I32();
    r.Top = I32();
    r.Right = I32();
    r.Bottom = I32();
    return r;
  }
  TEmfPointL Point() {
    TEmfPointL p;
    p.X = I32();
    p.Y = I32();
    return p;
  }
  TEmfXForm XForm() {
    TEmfXForm x;
    x.M11 = F32();
    x.M12 = F32();
    x.M21 = F32();
    x.M22 = F32();
    x.Dx = F32();
    x.Dy = F32();
    return x;
  }
  // Skipping more than is left fails like a read, while skipping exactly what is left is allowed
  // and leaves the reader at the end.
  void Skip(std::size_t N) {
    if (Remaining() < N) {
      FFailed = true;
      FPos = FData.size();
    } else {
      FPos += N;
    }
  }

private:
  template <class T>
  T Fail() {
    FFailed = true;
    // Moving to the end makes later reads of any width fail too; otherwise a U32 that failed with
    // 2 bytes left could be followed by a U16 that succeeds on misplaced bytes.
    FPos = FData.size();
    return T{};
  }
  std::span<const std::uint8_t> FData;
  std::size_t FPos;
  bool FFailed = false;
};

// Collects a record's parameters in little-endian order, byte by byte, so the result does not
// depend on the host. The record offset of the next byte written is Data.size() + 8.
class TWriter {
public:
  // Room for the small records (objects, states, boxes, short texts) from
  // the start: a picture has hundreds of them, and growing each byte by
  // byte allocated five or six times per record.
  TWriter() { Data.reserve(64); }
  std::vector<std::uint8_t> Data;
  void U8(std::uint8_t v) { Data.push_back(v); }
  void U16(std::uint16_t v) {
    Data.push_back(static_cast<std::uint8_t>(v));
    Data.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Keeps only the low 16 bits: 40000 would come out as -25536. The point encoders therefore pass
  // values through Clamp16 first.
  void I16(std::int32_t v) { U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
  void Rect(const TEmfRectL& r) {
    I32(r.Left);
    I32(r.Top);
    I32(r.Right);
    I32(r.Bottom);
  }
  void Point(TEmfPointL p) {
    I32(p.X);
    I32(p.Y);
  }
  void XForm(const TEmfXForm& x) {
    F32(x.M11);
    F32(x.M12);
    F32(x.M21);
    F32(x.M22);
    F32(x.Dx);
    F32(x.Dy);
  }
  void Bytes(std::span<const std::uint8_t> b) { Data.insert(Data.end(), b.begin(), b.end()); }
  // Alignment is measured from the start of the parameters. The type and size in front take 8
  // bytes, so this is also alignment within the whole record.
  void Pad4() {
    while (Data.size() % 4 != 0) Data.push_back(0);
  }
};

// Last step of the encoders: pads the parameters so that Size() is a multiple of 4, as ParseEmf
// demands, and moves the buffer into the record, which leaves the writer spent.
TEmfRecord Make(std::uint32_t Type, TWriter&& W) {
  W.Pad4();
  TEmfRecord r;
  r.Type = Type;
  r.Data = std::move(W.Data);
  return r;
}

// Offsets inside a record count from its start; the parameters start at 8.
// Returns false when [Offset, Offset + Count) does not lie inside the parameters.
bool InsideRecord(const TEmfRecord& R, std::uint32_t Offset, std::uint64_t Count) {
  // Smaller offsets would point into the type and size fields, and the subtraction below would
  // wrap around.
  if (Offset < 8) return false;
  std::uint64_t begin = Offset - 8;
  // Compares Count with the room left instead of adding it to begin. With 80 bytes of parameters,
  // offset 76 gives begin 68 and leaves room for 12 bytes. An offset right at the end passes only
  // with a count of 0.
  return begin <= R.Data.size() && Count <= R.Data.size() - begin;
}

// Smallest box holding the points, with right and bottom inclusive: (5, 2) and (1, 9) give (1, 2,
// 5, 9). No points give (0, 0, -1, -1), the same empty box that a header uses when nothing was
// drawn.
TEmfRectL BoundsOf(std::span<const TEmfPointL> Points) {
  if (Points.empty()) return TEmfRectL{0, 0, -1, -1};
  TEmfRectL b{Points[0].X, Points[0].Y, Points[0].X, Points[0].Y};
  for (const TEmfPointL& p : Points) {
    b.Left = std::min(b.Left, p.X);
    b.Top = std::min(b.Top, p.Y);
    b.Right = std::max(b.Right, p.X);
    b.Bottom = std::max(b.Bottom, p.Y);
  }
  return b;
}

// Limits to -32768..32767, so a coordinate too large for a 16-bit record sticks at the edge
// instead of changing sign: 40000 becomes 32767.
std::int32_t Clamp16(std::int32_t v) {
  return std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
}

bool IsPolyPoly16(std::uint32_t Type) { return Type == EMR_POLYPOLYLINE16 || Type == EMR_POLYPOLYGON16; }

}  // namespace

// Covers the types with a single point list only; the 16-bit types with several lists are told
// apart by IsPolyPoly16, because their records also carry a count for each list.
bool IsPoly16(std::uint32_t Type) {
  return Type == EMR_POLYBEZIER16 || Type == EMR_POLYGON16 || Type == EMR_POLYLINE16 || Type == EMR_POLYBEZIERTO16 ||
         Type == EMR_POLYLINETO16;
}

// A coordinate fits when clamping leaves it unchanged; an empty list fits. Ask this before
// choosing a 16-bit type, since EncodePoly and EncodePolyPoly clamp without reporting it.
bool FitsIn16Bits(std::span<const TEmfPointL> Points) {
  for (const TEmfPointL& p : Points) {
    if (p.X != Clamp16(p.X) || p.Y != Clamp16(p.Y)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- decoding

bool DecodeHeader(const TEmfRecord& R, TEmfHeader& Out) {
  // The size test covers the fixed fields up to the millimetre size: 80 bytes of parameters and
  // the 8 of type and size make 88.
  if (R.Type != EMR_HEADER || R.Size() < EMF_BASE_HEADER_SIZE) return false;
  TReader r(R.Data);
  TEmfHeader h;
  h.Bounds = r.Rect();
  h.Frame = r.Rect();
  h.Signature = r.U32();
  h.Version = r.U32();
  h.Bytes = r.U32();
  h.Records = r.U32();
  h.Handles = r.U16();
  r.U16();  // reserved
  std::uint32_t nDescription = r.U32();
  std::uint32_t offDescription = r.U32();
  h.PalEntries = r.U32();
  h.Device.Cx = r.I32();
  h.Device.Cy = r.I32();
  h.Millimeters.Cx = r.I32();
  h.Millimeters.Cy = r.I32();
  if (r.Failed()) return false;
  // Shorter headers are accepted as well; HasMicrometers then stays false and DeviceFrameUnitsX
  // and DeviceFrameUnitsY work from the millimetres.
  if (R.Size() >= EMF_FULL_HEADER_SIZE) {
    r.Skip(12);  // pixel format size and offset, OpenGL flag
    h.Micrometers.Cx = r.I32();
    h.Micrometers.Cy = r.I32();
    h.HasMicrometers = !r.Failed();
  }
  // The length counts UTF-16 units, hence the doubling, done in 64 bits so that it cannot wrap.
  // The text may not start inside the base header. A description that does not fit is left empty
  // and does not make the header fail.
  if (nDescription > 0 && offDescription >= EMF_BASE_HEADER_SIZE &&
      InsideRecord(R, offDescription, std::uint64_t(nDescription) * 2)) {
    TReader d(R.Data, offDescription - 8);
    h.Description.reserve(nDescription);
    for (std::uint32_t i = 0; i < nDescription; ++i) h.Description.push_back(static_cast<char16_t>(d.U16()));
  }
  // Out is assigned only here, so a caller's header keeps its old contents when decoding fails.
  Out = std::move(h);
  return true;
}

// Reads both point widths into 32-bit points, so callers need not tell the forms apart. When it
// returns false after the type test, Out may already hold new bounds.
bool DecodePoly(const TEmfRecord& R, TEmfPoly& Out) {
  bool small = IsPoly16(R.Type);
  if (!small && R.Type != EMR_POLYBEZIER && R.Type != EMR_POLYGON && R.Type != EMR_POLYLINE &&
      R.Type != EMR_POLYBEZIERTO && R.Type != EMR_POLYLINETO)
    return false;
  TReader r(R.Data);
  Out.Bounds = r.Rect();
  std::uint32_t count = r.U32();
  // The count comes from the record, so it is checked against the bytes that are left before the
  // resize; a damaged count could otherwise ask for gigabytes. In 64 bits the product cannot wrap:
  // 100 points need 400 bytes in the 16-bit form and 800 in the 32-bit form.
  if (r.Failed() || std::uint64_t(count) * (small ? 4 : 8) > r.Remaining()) return false;
  Out.Points.resize(count);
  for (TEmfPointL& p : Out.Points) {
    if (small) {
      p.X = r.I16();
      p.Y = r.I16();
    } else {
      p = r.Point();
    }
  }
  return !r.Failed();
}

// The record holds one count for each list, then the points of all lists in a row. Callers walk
// Points by the entries of Counts, so both have to agree before this returns true.
bool DecodePolyPoly(const TEmfRecord& R, TEmfPolyPoly& Out) {
  bool small = IsPolyPoly16(R.Type);
  if (!small && R.Type != EMR_POLYPOLYLINE && R.Type != EMR_POLYPOLYGON) return false;
  TReader r(R.Data);
  Out.Bounds = r.Rect();
  std::uint32_t polys = r.U32();
  std::uint32_t total = r.U32();
  // Both arrays are measured together before either is allocated: 2 lists with 7 points in 16-bit
  // form need 2 * 4 + 7 * 4 = 36 bytes.
  if (r.Failed() || std::uint64_t(polys) * 4 + std::uint64_t(total) * (small ? 4 : 8) > r.Remaining()) return false;
  Out.Counts.resize(polys);
  std::uint64_t sum = 0;
  for (std::uint32_t& c : Out.Counts) {
    c = r.U32();
    sum += c;
  }
  // Counts of 3 and 4 match a total of 7; any other total is refused, as walking the lists would
  // run past Points or leave some over. The sum is kept in 64 bits so that huge counts cannot wrap
  // round to the right total.
  if (sum != total) return false;
  Out.Points.resize(total);
  for (TEmfPointL& p : Out.Points) {
    if (small) {
      p.X = r.I16();
      p.Y = r.I16();
    } else {
      p = r.Point();
    }
  }
  return !r.Failed();
}

// For the extent records X is the width and Y the height. For SETPIXELV this gives the point
// alone; DecodePixel gives the colour too. A record that is too short yields false but still
// overwrites Out.
bool DecodePoint(const TEmfRecord& R, TEmfPointL& Out) {
  switch (R.Type) {
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_SETBRUSHORGEX:
    case EMR_MOVETOEX:
    case EMR_LINETO:
    case EMR_SETPIXELV:
      break;
    default:
      return false;
  }
  TReader r(R.Data);
  Out = r.Point();
  return !r.Failed();
}

// Hands the 32 bits over as stored. RESTOREDC carries a signed number, so -1 arrives as 0xFFFFFFFF
// and the caller has to cast it back.
bool DecodeValue(const TEmfRecord& R, std::uint32_t& Out) {
  switch (R.Type) {
    case EMR_SETMAPMODE:
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_RESTOREDC:
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SETARCDIRECTION:
    case EMR_SELECTCLIPPATH:
      break;
    default:
      return false;
  }
  TReader r(R.Data);
  Out = r.U32();
  return !r.Failed();
}

// Passes the four edges on as stored, without putting them in order, so Left may be greater than
// Right.
bool DecodeRect(const TEmfRecord& R, TEmfRectL& Out) {
  if (R.Type != EMR_ELLIPSE && R.Type != EMR_RECTANGLE && R.Type != EMR_INTERSECTCLIPRECT &&
      R.Type != EMR_EXCLUDECLIPRECT)
    return false;
  TReader r(R.Data);
  Out = r.Rect();
  return !r.Failed();
}

bool DecodeRoundRect(const TEmfRecord& R, TEmfRoundRect& Out) {
  if (R.Type != EMR_ROUNDRECT) return false;
  TReader r(R.Data);
  Out.Box = r.Rect();
  Out.Corner.Cx = r.I32();
  Out.Corner.Cy = r.I32();
  return !r.Failed();
}

bool DecodeArc(const TEmfRecord& R, TEmfArc& Out) {
  if (R.Type != EMR_ARC && R.Type != EMR_CHORD && R.Type != EMR_PIE && R.Type != EMR_ARCTO) return false;
  TReader r(R.Data);
  Out.Box = r.Rect();
  Out.Start = r.Point();
  Out.End = r.Point();
  return !r.Failed();
}

bool DecodeXForm(const TEmfRecord& R, TEmfXForm& Out) {
  if (R.Type != EMR_SETWORLDTRANSFORM) return false;
  TReader r(R.Data);
  Out = r.XForm();
  return !r.Failed();
}

bool DecodeModifyXForm(const TEmfRecord& R, TEmfModifyXForm& Out) {
  if (R.Type != EMR_MODIFYWORLDTRANSFORM) return false;
  TReader r(R.Data);
  Out.XForm = r.XForm();
  Out.Mode = r.U32();
  return !r.Failed();
}

bool DecodeCreatePen(const TEmfRecord& R, TEmfCreatePen& Out) {
  if (R.Type != EMR_CREATEPEN) return false;
  TReader r(R.Data);
  Out.Handle = r.U32();
  Out.Style = r.U32();
  Out.Width = r.I32();
  r.I32();  // the y of the width point is unused
  Out.Color = r.U32();
  return !r.Failed();
}

bool DecodeExtCreatePen(const TEmfRecord& R, TEmfExtCreatePen& Out) {
  if (R.Type != EMR_EXTCREATEPEN) return false;
  TReader r(R.Data);
  Out.Handle = r.U32();
  r.Skip(16);  // offsets and sizes of a pattern bitmap, which pens of ours never carry
  Out.Style = r.U32();
  Out.Width = r.U32();
  Out.BrushStyle = r.U32();
  Out.Color = r.U32();
  Out.Hatch = r.U32();
  std::uint32_t n = r.U32();
  // The number of dash entries is checked before the resize, for the same reason as the point
  // count in DecodePoly.
  if (r.Failed() || std::uint64_t(n) * 4 > r.Remaining()) return false;
  Out.StyleEntries.resize(n);
  for (std::uint32_t& e : Out.StyleEntries) e = r.U32();
  return !r.Failed();
}

bool DecodeCreateBrush(const TEmfRecord& R, TEmfCreateBrush& Out) {
  if (R.Type != EMR_CREATEBRUSHINDIRECT) return false;
  TReader r(R.Data);
  Out.Handle = r.U32();
  Out.Style = r.U32();
  Out.Color = r.U32();
  Out.Hatch = r.U32();
  return !r.Failed();
}

// Reads the handle and the fixed part of the logical font; bytes that follow the face name are
// ignored.
bool DecodeCreateFont(const TEmfRecord& R, TEmfCreateFont& Out) {
  if (R.Type != EMR_EXTCREATEFONTINDIRECTW) return false;
  TReader r(R.Data);
  Out.Handle = r.U32();
  TEmfLogFont& f = Out.Font;
  f.Height = r.I32();
  f.Width = r.I32();
  f.Escapement = r.I32();
  f.Orientation = r.I32();
  f.Weight = r.I32();
  f.Italic = r.U8();
  f.Underline = r.U8();
  f.StrikeOut = r.U8();
  f.CharSet = r.U8();
  f.OutPrecision = r.U8();
  f.ClipPrecision = r.U8();
  f.Quality = r.U8();
  f.PitchAndFamily = r.U8();
  f.FaceName.clear();
  bool ended = false;
  // The name field is always 32 UTF-16 units. Reading goes on after the terminating zero, though
  // nothing more is kept, so that a record cut off within the field is noticed by the final check.
  for (int i = 0; i < 32; ++i) {
    char16_t c = static_cast<char16_t>(r.U16());
    if (c == 0) ended = true;
    if (!ended) f.FaceName.push_back(c);
  }
  return !r.Failed();
}

// Reads the fixed fields, then follows the two offsets to the string and the character advances. A
// string outside the record makes the decoding fail, whereas missing advances only leave Dx empty.
bool DecodeText(const TEmfRecord& R, TEmfText& Out) {
  if (R.Type != EMR_EXTTEXTOUTW && R.Type != EMR_EXTTEXTOUTA) return false;
  const bool wide = R.Type == EMR_EXTTEXTOUTW;
  TReader r(R.Data);
  Out.Bounds = r.Rect();
  Out.GraphicsMode = r.U32();
  Out.ExScale = r.F32();
  Out.EyScale = r.F32();
  Out.Reference = r.Point();
  std::uint32_t nChars = r.U32();
  std::uint32_t offString = r.U32();
  Out.Options = r.U32();
  Out.Rect = r.Rect();
  std::uint32_t offDx = r.U32();
  if (r.Failed()) return false;
  Out.Text.clear();
  Out.Dx.clear();
  if (nChars > 0) {
    // Without this check the offset and count from the record would index past Data in both
    // branches below. The wide form takes 2 bytes a character, the 8-bit form 1.
    if (!InsideRecord(R, offString, std::uint64_t(nChars) * (wide ? 2 : 1))) return false;
    TReader s(R.Data, offString - 8);
    if (wide) {
      Out.Text.reserve(nChars);
      for (std::uint32_t i = 0; i < nChars; ++i) Out.Text.push_back(static_cast<char16_t>(s.U16()));
    } else {
      std::string bytes(R.Data.begin() + (offString - 8), R.Data.begin() + (offString - 8 + nChars));
      Out.Text = QString::fromStdString(Win1252ToUtf8(bytes)).toStdU16String();
      // Only ever shortens, so that Text has no more units than the record announced characters.
      if (Out.Text.size() != nChars) Out.Text.resize(std::min<std::size_t>(Out.Text.size(), nChars));
    }
    // The spacing array is optional: an offset of 0 or one that does not fit means none.
    if (offDx != 0 && InsideRecord(R, offDx, std::uint64_t(nChars) * 4)) {
      TReader d(R.Data, offDx - 8);
      Out.Dx.resize(nChars);
      for (std::int32_t& v : Out.Dx) v = d.I32();
    }
  }
  return true;
}

namespace {

// Copies the bitmap header and the pixel rows out of the record. Both ranges are checked before
// either is copied, so on failure both vectors are empty.
bool ReadBitmapParts(const TEmfRecord& R, std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
                     std::uint32_t cbBits, TEmfBitmap& Out) {
  Out.Bmi.clear();
  Out.Bits.clear();
  if (cbBmi == 0 || cbBits == 0 || offBmi == 0 || offBits == 0) return true;  // a blit without a source bitmap
  if (!InsideRecord(R, offBmi, cbBmi) || !InsideRecord(R, offBits, cbBits)) return false;
  Out.Bmi.assign(R.Data.begin() + (offBmi - 8), R.Data.begin() + (offBmi - 8 + cbBmi));
  Out.Bits.assign(R.Data.begin() + (offBits - 8), R.Data.begin() + (offBits - 8 + cbBits));
  return true;
}

}  // namespace

// Brings two field orders into one struct: STRETCHDIBITS has the source size early and the
// destination size last, the other three start with the destination box. Everything is gathered in
// a local value, so Out is untouched on failure. Success does not mean that there are pixels; ask
// HasBitmap().
bool DecodeBitmap(const TEmfRecord& R, TEmfBitmap& Out) {
  TReader r(R.Data);
  TEmfBitmap b;
  b.Bounds = r.Rect();
  std::uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
  if (R.Type == EMR_STRETCHDIBITS) {
    b.XDest = r.I32();
    b.YDest = r.I32();
    b.XSrc = r.I32();
    b.YSrc = r.I32();
    b.CxSrc = r.I32();
    b.CySrc = r.I32();
    offBmi = r.U32();
    cbBmi = r.U32();
    offBits = r.U32();
    cbBits = r.U32();
    b.UsageSrc = r.U32();
    b.Rop = r.U32();
    b.CxDest = r.I32();
    b.CyDest = r.I32();
  } else if (R.Type == EMR_BITBLT || R.Type == EMR_STRETCHBLT || R.Type == EMR_ALPHABLEND) {
    b.XDest = r.I32();
    b.YDest = r.I32();
    b.CxDest = r.I32();
    b.CyDest = r.I32();
    if (R.Type == EMR_ALPHABLEND)
      b.BlendFunction = r.U32();
    else
      b.Rop = r.U32();
    b.XSrc = r.I32();
    b.YSrc = r.I32();
    b.XFormSrc = r.XForm();
    b.BkColorSrc = r.U32();
    b.UsageSrc = r.U32();
    offBmi = r.U32();
    cbBmi = r.U32();
    offBits = r.U32();
    cbBits = r.U32();
    // A BITBLT does not scale and has no source size in its record, so the destination size stands
    // for both.
    if (R.Type == EMR_BITBLT) {
      b.CxSrc = b.CxDest;
      b.CySrc = b.CyDest;
    } else {
      b.CxSrc = r.I32();
      b.CySrc = r.I32();
    }
  } else {
    return false;
  }
  if (r.Failed() || !ReadBitmapParts(R, offBmi, cbBmi, offBits, cbBits, b)) return false;
  Out = std::move(b);
  return true;
}

// The record gives the byte size of the region data, the mode, and then the data: a 32-byte header
// followed by 16 bytes for each rectangle. Two rectangles make 32 + 2 * 16 = 64 bytes.
bool DecodeClipRegion(const TEmfRecord& R, TEmfClipRegion& Out) {
  if (R.Type != EMR_EXTSELECTCLIPRGN) return false;
  TReader r(R.Data);
  std::uint32_t cb = r.U32();
  Out.Mode = r.U32();
  Out.Rects.clear();
  if (r.Failed()) return false;
  // No region data is a valid record, not a damaged one: the mode alone is returned with an empty
  // list.
  if (cb == 0) return true;
  // The lower limit of 32 also keeps cb - 32 below from wrapping around.
  if (cb > r.Remaining() || cb < 32) return false;
  std::uint32_t headerSize = r.U32();
  r.U32();  // type: rectangles
  std::uint32_t count = r.U32();
  r.U32();  // size of the rectangles
  r.Rect();  // bounding rectangle
  if (r.Failed() || headerSize < 32 || std::uint64_t(count) * 16 > cb - 32) return false;
  // The region header states its own size, and the rectangles start after it. Skipping the excess
  // moves the reader on, so the room for them is checked once more before the resize.
  r.Skip(headerSize - 32);
  if (r.Failed() || std::uint64_t(count) * 16 > r.Remaining()) return false;
  Out.Rects.resize(count);
  for (TEmfRectL& rc : Out.Rects) rc = r.Rect();
  return !r.Failed();
}

// The stored length leaves out the padding: a comment of 5 bytes is followed by 3 zeros in the
// record, and Out gets the 5 bytes. The copy starts at index 4, behind the length field.
bool DecodeComment(const TEmfRecord& R, std::vector<std::uint8_t>& Out) {
  if (R.Type != EMR_GDICOMMENT) return false;
  TReader r(R.Data);
  std::uint32_t cb = r.U32();
  if (r.Failed() || cb > r.Remaining()) return false;
  Out.assign(R.Data.begin() + 4, R.Data.begin() + 4 + cb);
  return true;
}

bool DecodePixel(const TEmfRecord& R, TEmfPointL& Point, std::uint32_t& Color) {
  if (R.Type != EMR_SETPIXELV) return false;
  TReader r(R.Data);
  Point = r.Point();
  Color = r.U32();
  return !r.Failed();
}

// ---------------------------------------------------------------- encoding

TEmfRecord EncodeHeader(const TEmfHeader& H) {
  TWriter w;
  w.Rect(H.Bounds);
  w.Rect(H.Frame);
  w.U32(H.Signature);
  w.U32(H.Version);
  w.U32(H.Bytes);
  w.U32(H.Records);
  w.U16(H.Handles);
  w.U16(0);
  std::uint32_t nDescription = static_cast<std::uint32_t>(H.Description.size());
  w.U32(nDescription);
  w.U32(nDescription ? EMF_FULL_HEADER_SIZE : 0);
  w.U32(H.PalEntries);
  w.I32(H.Device.Cx);
  w.I32(H.Device.Cy);
  w.I32(H.Millimeters.Cx);
  w.I32(H.Millimeters.Cy);
  w.U32(0);  // no pixel format
  w.U32(0);
  w.U32(0);  // no OpenGL records
  // Without stored micrometres they follow from the millimetres: 508 mm gives 508000. The product
  // is formed in 64 bits and clamped, as the millimetres may come from a damaged file.
  TEmfSizeL um = H.HasMicrometers ? H.Micrometers : TEmfSizeL{Clamp32(std::int64_t(H.Millimeters.Cx) * 1000), Clamp32(std::int64_t(H.Millimeters.Cy) * 1000)};
  w.I32(um.Cx);
  w.I32(um.Cy);
  for (char16_t c : H.Description) w.U16(c);
  return Make(EMR_HEADER, std::move(w));
}

// Type is not checked here; a type that DecodePoly does not list gives a record that it will not
// read back.
TEmfRecord EncodePoly(std::uint32_t Type, std::span<const TEmfPointL> Points) {
  TWriter w;
  w.Rect(BoundsOf(Points));
  w.U32(static_cast<std::uint32_t>(Points.size()));
  for (const TEmfPointL& p : Points) {
    if (IsPoly16(Type)) {
      w.I16(Clamp16(p.X));
      w.I16(Clamp16(p.Y));
    } else {
      w.Point(p);
    }
  }
  return Make(Type, std::move(w));
}

// The entries of Counts must add up to Points.size(). That is not checked here, but DecodePolyPoly
// refuses a record in which they do not.
TEmfRecord EncodePolyPoly(std::uint32_t Type, std::span<const std::uint32_t> Counts,
                          std::span<const TEmfPointL> Points) {
  TWriter w;
  w.Rect(BoundsOf(Points));
  w.U32(static_cast<std::uint32_t>(Counts.size()));
  w.U32(static_cast<std::uint32_t>(Points.size()));
  for (std::uint32_t c : Counts) w.U32(c);
  for (const TEmfPointL& p : Points) {
    if (IsPolyPoly16(Type)) {
      w.I16(Clamp16(p.X));
      w.I16(Clamp16(p.Y));
    } else {
      w.Point(p);
    }
  }
  return Make(Type, std::move(w));
}

TEmfRecord EncodePoint(std::uint32_t Type, TEmfPointL P) {
  TWriter w;
  w.Point(P);
  return Make(Type, std::move(w));
}

// Type must be one of those listed in DecodeValue for the record to be read back; a signed value
// is passed as its 32-bit pattern.
TEmfRecord EncodeValue(std::uint32_t Type, std::uint32_t Value) {
  TWriter w;
  w.U32(Value);
  return Make(Type, std::move(w));
}

TEmfRecord EncodeRect(std::uint32_t Type, const TEmfRectL& Rect) {
  TWriter w;
  w.Rect(Rect);
  return Make(Type, std::move(w));
}

TEmfRecord EncodeRoundRect(const TEmfRoundRect& R) {
  TWriter w;
  w.Rect(R.Box);
  w.I32(R.Corner.Cx);
  w.I32(R.Corner.Cy);
  return Make(EMR_ROUNDRECT, std::move(w));
}

TEmfRecord EncodeArc(std::uint32_t Type, const TEmfArc& A) {
  TWriter w;
  w.Rect(A.Box);
  w.Point(A.Start);
  w.Point(A.End);
  return Make(Type, std::move(w));
}

TEmfRecord EncodeXForm(const TEmfXForm& X) {
  TWriter w;
  w.XForm(X);
  return Make(EMR_SETWORLDTRANSFORM, std::move(w));
}

TEmfRecord EncodeModifyXForm(const TEmfModifyXForm& X) {
  TWriter w;
  w.XForm(X.XForm);
  w.U32(X.Mode);
  return Make(EMR_MODIFYWORLDTRANSFORM, std::move(w));
}

TEmfRecord EncodeCreatePen(const TEmfCreatePen& P) {
  TWriter w;
  w.U32(P.Handle);
  w.U32(P.Style);
  w.I32(P.Width);
  w.I32(0);
  w.U32(P.Color);
  return Make(EMR_CREATEPEN, std::move(w));
}

TEmfRecord EncodeExtCreatePen(const TEmfExtCreatePen& P) {
  TWriter w;
  w.U32(P.Handle);
  w.U32(0);  // no pattern bitmap
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U32(P.Style);
  w.U32(P.Width);
  w.U32(P.BrushStyle);
  w.U32(P.Color);
  w.U32(P.Hatch);
  w.U32(static_cast<std::uint32_t>(P.StyleEntries.size()));
  for (std::uint32_t e : P.StyleEntries) w.U32(e);
  return Make(EMR_EXTCREATEPEN, std::move(w));
}

TEmfRecord EncodeCreateBrush(const TEmfCreateBrush& B) {
  TWriter w;
  w.U32(B.Handle);
  w.U32(B.Style);
  w.U32(B.Color);
  w.U32(B.Hatch);
  return Make(EMR_CREATEBRUSHINDIRECT, std::move(w));
}

TEmfRecord EncodeCreateFont(const TEmfCreateFont& F) {
  TWriter w;
  w.U32(F.Handle);
  const TEmfLogFont& f = F.Font;
  w.I32(f.Height);
  w.I32(f.Width);
  w.I32(f.Escapement);
  w.I32(f.Orientation);
  w.I32(f.Weight);
  w.U8(f.Italic);
  w.U8(f.Underline);
  w.U8(f.StrikeOut);
  w.U8(f.CharSet);
  w.U8(f.OutPrecision);
  w.U8(f.ClipPrecision);
  w.U8(f.Quality);
  w.U8(f.PitchAndFamily);
  // Fills all 32 units, cutting the name after 31 and padding with zeros, so that the last unit is
  // always a terminator.
  for (std::size_t i = 0; i < 32; ++i) w.U16(i < 31 && i < f.FaceName.size() ? f.FaceName[i] : 0);
  return Make(EMR_EXTCREATEFONTINDIRECTW, std::move(w));
}

// Always writes the wide form, so text that was decoded from an 8-bit record comes out as
// EXTTEXTOUTW.
TEmfRecord EncodeText(const TEmfText& T) {
  // The 8 bytes of type and size, 16 of bounds, 12 of graphics mode and scales, and 40 from the
  // reference point to the spacing offset make 76. A field added below must be added here, or both
  // offsets point to the wrong place.
  constexpr std::uint32_t fixed = 8 + 16 + 12 + 40;  // up to the string
  std::uint32_t nChars = static_cast<std::uint32_t>(T.Text.size());
  // The string is rounded up to 4 bytes so that the advances start aligned: 3 characters take 6
  // bytes, rounded to 8, and the advances start at 76 + 8 = 84. The Pad4 after the string writes
  // the same padding.
  std::uint32_t stringBytes = (nChars * 2 + 3) / 4 * 4;
  // Advances are written only when there is one for each character. Otherwise the offset is 0,
  // which DecodeText takes as none.
  bool withDx = nChars > 0 && T.Dx.size() == nChars;
  TWriter w;
  w.Rect(T.Bounds);
  w.U32(T.GraphicsMode);
  w.F32(T.ExScale);
  w.F32(T.EyScale);
  w.Point(T.Reference);
  w.U32(nChars);
  w.U32(fixed);
  w.U32(T.Options);
  w.Rect(T.Rect);
  w.U32(withDx ? fixed + stringBytes : 0);
  for (char16_t c : T.Text) w.U16(c);
  w.Pad4();
  if (withDx)
    for (std::int32_t d : T.Dx) w.I32(d);
  return Make(EMR_EXTTEXTOUTW, std::move(w));
}

TEmfRecord EncodeBitmap(std::uint32_t Type, const TEmfBitmap& B) {
  TWriter w;
  w.Rect(B.Bounds);
  std::uint32_t bmiSize = static_cast<std::uint32_t>((B.Bmi.size() + 3) / 4 * 4);
  // Size of everything before the bitmap header, counted from the record's start: 8 + 16 + 14 * 4
  // = 80 for STRETCHDIBITS, and 8 + 16 + 84 = 108 for the other layout, whose 84 bytes include a
  // 24-byte transform.
  std::uint32_t fixed = Type == EMR_STRETCHDIBITS ? 80 : 108;
  std::uint32_t offBmi = B.HasBitmap() ? fixed : 0;
  std::uint32_t cbBmi = B.HasBitmap() ? static_cast<std::uint32_t>(B.Bmi.size()) : 0;
  // The rows follow the padded bitmap header, while cbBmi keeps its unpadded size: 42 bytes are
  // announced as 42, take up 44, and the rows start at fixed + 44.
  std::uint32_t offBits = B.HasBitmap() ? fixed + bmiSize : 0;
  std::uint32_t cbBits = B.HasBitmap() ? static_cast<std::uint32_t>(B.Bits.size()) : 0;
  if (Type == EMR_STRETCHDIBITS) {
    w.I32(B.XDest);
    w.I32(B.YDest);
    w.I32(B.XSrc);
    w.I32(B.YSrc);
    w.I32(B.CxSrc);
    w.I32(B.CySrc);
    w.U32(offBmi);
    w.U32(cbBmi);
    w.U32(offBits);
    w.U32(cbBits);
    w.U32(B.UsageSrc);
    w.U32(B.Rop);
    w.I32(B.CxDest);
    w.I32(B.CyDest);
  } else {  // ALPHABLEND and STRETCHBLT share their layout
    w.I32(B.XDest);
    w.I32(B.YDest);
    w.I32(B.CxDest);
    w.I32(B.CyDest);
    w.U32(Type == EMR_ALPHABLEND ? B.BlendFunction : B.Rop);
    w.I32(B.XSrc);
    w.I32(B.YSrc);
    w.XForm(B.XFormSrc);
    w.U32(B.BkColorSrc);
    w.U32(B.UsageSrc);
    w.U32(offBmi);
    w.U32(cbBmi);
    w.U32(offBits);
    w.U32(cbBits);
    w.I32(B.CxSrc);
    w.I32(B.CySrc);
  }
  if (B.HasBitmap()) {
    w.Bytes(B.Bmi);
    w.Pad4();
    w.Bytes(B.Bits);
  }
  return Make(Type, std::move(w));
}

// An empty list is written as a region size of 0 and the mode, which DecodeClipRegion reads back
// as an empty list. Otherwise the region header gets the union of the rectangles as its bounds.
TEmfRecord EncodeClipRegion(const TEmfClipRegion& C) {
  TWriter w;
  if (C.Rects.empty()) {
    w.U32(0);
    w.U32(C.Mode);
    return Make(EMR_EXTSELECTCLIPRGN, std::move(w));
  }
  std::uint32_t count = static_cast<std::uint32_t>(C.Rects.size());
  // Counts the region header and the rectangles, but not this field or the mode: 3 rectangles give
  // 80.
  w.U32(32 + count * 16);
  w.U32(C.Mode);
  w.U32(32);
  w.U32(1);  // RDH_RECTANGLES
  w.U32(count);
  w.U32(count * 16);
  TEmfRectL bound = C.Rects[0];
  for (const TEmfRectL& r : C.Rects) {
    bound.Left = std::min(bound.Left, r.Left);
    bound.Top = std::min(bound.Top, r.Top);
    bound.Right = std::max(bound.Right, r.Right);
    bound.Bottom = std::max(bound.Bottom, r.Bottom);
  }
  w.Rect(bound);
  for (const TEmfRectL& r : C.Rects) w.Rect(r);
  return Make(EMR_EXTSELECTCLIPRGN, std::move(w));
}

// The length is written before Make adds its padding, so DecodeComment returns exactly the bytes
// given here.
TEmfRecord EncodeComment(std::span<const std::uint8_t> Data) {
  TWriter w;
  w.U32(static_cast<std::uint32_t>(Data.size()));
  w.Bytes(Data);
  return Make(EMR_GDICOMMENT, std::move(w));
}

TEmfRecord EncodePixel(TEmfPointL P, std::uint32_t Color) {
  TWriter w;
  w.Point(P);
  w.U32(Color);
  return Make(EMR_SETPIXELV, std::move(w));
}

// The three values take 12 bytes, which with type and size gives the 20 in the last field. That
// number is a constant here and has to change with the fields.
TEmfRecord EncodeEof() {
  TWriter w;
  w.U32(0);   // no palette entries
  w.U32(16);  // offset of the (empty) palette
  w.U32(20);  // this record's size, repeated at its end
  return Make(EMR_EOF, std::move(w));
}

// ---------------------------------------------------------------- files

std::optional<std::vector<TEmfRecord>> ParseEmf(std::span<const std::uint8_t> Bytes) {
  // With at least 88 bytes present, the header reads below cannot run off the end.
  if (Bytes.size() < EMF_BASE_HEADER_SIZE) return std::nullopt;
  TReader head(Bytes);
  std::uint32_t type = head.U32();
  std::uint32_t headerSize = head.U32();
  // Passes over the bounds and the frame, 16 bytes each, to the signature at byte 40; the
  // announced file size is at byte 48.
  head.Skip(32);
  std::uint32_t signature = head.U32();
  head.U32();
  std::uint32_t nBytes = head.U32();
  if (type != EMR_HEADER || signature != ENHMETA_SIGNATURE || headerSize < EMF_BASE_HEADER_SIZE ||
      headerSize % 4 != 0 || nBytes < headerSize || nBytes > Bytes.size())
    return std::nullopt;
  std::vector<TEmfRecord> records;
  std::size_t pos = 0;
  bool ended = false;
  // pos stays below nBytes inside the loop, so nBytes - pos cannot wrap. Bytes after the announced
  // size, and records after the end-of-file record, are ignored.
  while (pos < nBytes) {
    if (nBytes - pos < 8) return std::nullopt;
    TReader r(Bytes.subspan(pos, 8));
    std::uint32_t t = r.U32();
    std::uint32_t size = r.U32();
    // A size below 8 could not even hold type and size, and a size of 0 would keep the loop on the
    // same spot for ever. Comparing with the bytes left avoids a sum that might overflow.
    if (size < 8 || size % 4 != 0 || size > nBytes - pos) return std::nullopt;
    TEmfRecord rec;
    rec.Type = t;
    rec.Data.assign(Bytes.begin() + pos + 8, Bytes.begin() + pos + size);
    records.push_back(std::move(rec));
    pos += size;
    if (t == EMR_EOF) {
      ended = true;
      break;
    }
  }
  if (!ended) return std::nullopt;
  TEmfHeader h;
  // Callers can rely on the first record decoding as a header.
  if (!DecodeHeader(records.front(), h)) return std::nullopt;
  return records;
}

namespace {

// The header record with the size, record count and handle count of the
// records; nullopt when the first record is no header.
std::optional<TEmfRecord> UpToDateHeader(std::span<const TEmfRecord> Records) {
  if (Records.empty()) return std::nullopt;
  std::uint64_t total = 0;
  // The count is one more than the highest handle in use: objects with handles 1 and 3 give 4.
  // With no objects it stays 1.
  std::uint32_t handles = 1;
  for (const TEmfRecord& r : Records) {
    total += r.Size();
    std::uint32_t handle = 0;
    bool creates = false;
    switch (r.Type) {
      case EMR_CREATEPEN:
      case EMR_CREATEBRUSHINDIRECT:
      case EMR_EXTCREATEFONTINDIRECTW:
      case EMR_EXTCREATEPEN:
        creates = r.Data.size() >= 4;
        break;
      default:
        break;
    }
    if (creates) {
      handle = r.Data[0] | (r.Data[1] << 8) | (r.Data[2] << 16) | (std::uint32_t(r.Data[3]) << 24);
      // Larger handles are passed over, so handle + 1 fits the 16-bit field of the header.
      if (handle < 0xFFFF) handles = std::max(handles, handle + 1);
    }
  }
  TEmfHeader h;
  if (!DecodeHeader(Records.front(), h)) return std::nullopt;
  // Takes the old header's size out of the sum, because the rewritten one may be longer. With an
  // 88-byte header and 200 bytes of other records this leaves 200; the new 108-byte header then
  // brings Bytes to 308.
  h.Bytes = static_cast<std::uint32_t>(total - Records.front().Size());
  h.Records = static_cast<std::uint32_t>(Records.size());
  // The stored count is raised when needed but never lowered.
  h.Handles = static_cast<std::uint16_t>(std::max<std::uint32_t>(h.Handles, handles));
  TEmfRecord rewritten = EncodeHeader(h);
  h.Bytes += rewritten.Size();
  // Encoded a second time because the first pass only served to learn the header's size. Bytes is
  // a field of fixed width, so its new value does not change that size again.
  return EncodeHeader(h);
}

}  // namespace

// Does not alter the records passed in. An empty list gives no bytes; a list whose first record is
// no header is written as it stands.
std::vector<std::uint8_t> SerializeEmf(std::span<const TEmfRecord> Records) {
  std::vector<std::uint8_t> out;
  if (Records.empty()) return out;
  const std::optional<TEmfRecord> head = UpToDateHeader(Records);
  // Adds up exactly what put writes for each record, 8 bytes and its data. The buffer is sized
  // once and filled through a bare pointer, so the sum and put must stay in step.
  std::uint64_t total = head ? head->Size() : Records.front().Size();
  for (std::size_t i = 1; i < Records.size(); ++i) total += Records[i].Size();
  out.resize(static_cast<std::size_t>(total));
  std::uint8_t* o = out.data();
  auto put = [&](const TEmfRecord& r) {
    const std::uint32_t size = r.Size();
    for (int i = 0; i < 4; ++i) *o++ = static_cast<std::uint8_t>(r.Type >> (8 * i));
    for (int i = 0; i < 4; ++i) *o++ = static_cast<std::uint8_t>(size >> (8 * i));
    // memcpy must not be given a null pointer even for 0 bytes, and the data() of an empty vector
    // may be null.
    if (!r.Data.empty()) std::memcpy(o, r.Data.data(), r.Data.size());
    o += r.Data.size();
  };
  put(head ? *head : Records.front());
  for (std::size_t i = 1; i < Records.size(); ++i) put(Records[i]);
  return out;
}

bool UpdateEmfHeader(std::vector<TEmfRecord>& Records) {
  std::optional<TEmfRecord> head = UpToDateHeader(Records);
  if (!head) return false;
  Records.front() = std::move(*head);
  return true;
}

std::int32_t DeviceFrameUnitsX(const TEmfHeader& H) {
  // Ten micrometres make one unit of 0.01 mm, so 508000 gives 50800. Sizes below 10 would divide
  // to 0 and are left to the millimetres.
  if (H.HasMicrometers && H.Micrometers.Cx >= 10) return H.Micrometers.Cx / 10;
  return Clamp32(std::int64_t(H.Millimeters.Cx) * 100);
}

std::int32_t DeviceFrameUnitsY(const TEmfHeader& H) {
  // A height of 285750 micrometres gives 28575 units, where the rounded 286 mm would give 28600.
  if (H.HasMicrometers && H.Micrometers.Cy >= 10) return H.Micrometers.Cy / 10;
  return Clamp32(std::int64_t(H.Millimeters.Cy) * 100);
}

double FrameUnitsToPixelsX(const TEmfHeader& H, double Value) {
  std::int32_t units = DeviceFrameUnitsX(H);
  // Without a usable device size 96 pixels per inch are assumed, an inch being 2540 units. This
  // also keeps a zero or negative size from a file out of the division.
  if (units <= 0 || H.Device.Cx <= 0) return Value * 96.0 / 2540.0;
  // Value is a double, so the division keeps its fraction: 2540 units on a device of 1920 pixels
  // and 50800 units are 96 pixels.
  return Value * H.Device.Cx / units;
}

double FrameUnitsToPixelsY(const TEmfHeader& H, double Value) {
  std::int32_t units = DeviceFrameUnitsY(H);
  // Decided apart from the width, so a header with only one usable dimension still scales that one
  // by its own device.
  if (units <= 0 || H.Device.Cy <= 0) return Value * 96.0 / 2540.0;
  return Value * H.Device.Cy / units;
}
