/*
 * Translates vector pictures between 16-bit Windows metafile bytes and lists of EMF records, one
 * function for each direction. ConvertWmfToEmf walks the byte stream once through TWordReader,
 * mirrors the metafile's object table to turn slots into handles, and fills in the header and
 * mapping records last, when the window and extent are known. ConvertEmfToWmf goes the other way
 * through TWmfWriter and works out in advance what the older format has no record for: world
 * transforms, curves, paths, alpha and stock objects. Both directions depend on the same numbering
 * rule, in which a new object takes the lowest free slot, so each creating record has to match
 * exactly one slot taken. Mapping records placed at positions 1 to 5 by the first function are
 * recognised by the second, so a picture keeps its logical window on a round trip.
 */
#include "drawing/MavaMetafileWMF.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QString>
#include <QTransform>

#include "foundation/MavaFileBuffer.h"
#include "drawing/MavaMetafilePlayer.h"

namespace {

// Windows-metafile record functions.
enum : std::uint16_t {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_CREATEPALETTE = 0x00F7,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETROP2 = 0x0104,
  META_SETPOLYFILLMODE = 0x0106,
  META_SETSTRETCHBLTMODE = 0x0107,
  META_RESTOREDC = 0x0127,
  META_SELECTCLIPREGION = 0x012C,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_EXCLUDECLIPRECT = 0x0415,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_PATBLT = 0x061D,
  META_ROUNDRECT = 0x061C,
  META_ESCAPE = 0x0626,
  META_ARC = 0x0817,
  META_PIE = 0x081A,
  META_CHORD = 0x0830,
  META_CREATEREGION = 0x06FF,
  META_DIBBITBLT = 0x0940,
  META_EXTTEXTOUT = 0x0A32,
  META_DIBSTRETCHBLT = 0x0B41,
  META_STRETCHDIB = 0x0F43,
};

// The only escape function carried across, in both directions. Its payload becomes an EMF comment
// record, and an EMF comment becomes this escape.
constexpr std::uint16_t MFCOMMENT = 15;
// Object objects beyond this are refused: EMF handles are 16-bit in the header.
constexpr std::size_t MaxSlots = 65000;

// Little-endian cursor over one record's parameters with a sticky failure flag. Callers read all
// their fields first and test Failed() once afterwards, so a value from a short read is zero and
// must not be used before that test.
class TWordReader {
public:
  explicit TWordReader(std::span<const std::uint8_t> D) : FData(D) {}
  bool Failed() const { return FFailed; }
  std::size_t Remaining() const { return FData.size() - FPos; }
  std::size_t Pos() const { return FPos; }
  std::uint16_t U16() {
    if (Remaining() < 2) {
      // Jumping to the end makes every later read of a word fail too, so a single stray byte at
      // the end cannot be taken for the start of another field.
      FFailed = true;
      FPos = FData.size();
      return 0;
    }
    // The low byte comes first: the bytes 0x34 0x12 give 0x1234.
    std::uint16_t v = static_cast<std::uint16_t>(FData[FPos] | (FData[FPos + 1] << 8));
    FPos += 2;
    return v;
  }
  // Coordinates are signed, so the same 16 bits are reinterpreted: 0xFFFF reads as -1.
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() {
    // The two halves are read in separate statements because the low word comes first in the
    // stream and the order of reads inside one expression would not be fixed.
    std::uint32_t lo = U16();
    std::uint32_t hi = U16();
    return lo | (hi << 16);
  }
  std::uint8_t U8() {
    // Needs no jump to the end on failure, since it can only fail when nothing remains.
    if (Remaining() < 1) {
      FFailed = true;
      return 0;
    }
    return FData[FPos++];
  }
  // Returns a view into the caller's data, valid only as long as that data lives. A request for
  // more than remains gives an empty span and sets the failure flag, never a shortened one.
  std::span<const std::uint8_t> Bytes(std::size_t N) {
    if (Remaining() < N) {
      FFailed = true;
      FPos = FData.size();
      return {};
    }
    auto s = FData.subspan(FPos, N);
    FPos += N;
    return s;
  }
  std::span<const std::uint8_t> Rest() { return Bytes(Remaining()); }

private:
  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
  bool FFailed = false;
};

// Size of the BITMAPINFO at the start of a packed DIB (header, masks and
// colour table); 0 when the header is not understood or does not fit.
std::size_t PackedDibInfoSize(std::span<const std::uint8_t> Dib) {
  if (Dib.size() < 12) return 0;
  // The top byte is widened to unsigned before the shift, because shifting a byte of 0x80 or more
  // by 24 in a signed int would run into the sign bit.
  std::uint32_t headerSize = Dib[0] | (Dib[1] << 8) | (Dib[2] << 16) | (std::uint32_t(Dib[3]) << 24);
  std::uint64_t size;
  if (headerSize == 12) {
    std::uint32_t bits = Dib[10] | (Dib[11] << 8);
    // The 12-byte header is followed by three-byte colour entries: at 8 bits per pixel that is 12
    // + 256 * 3 = 780 bytes. Above 8 bits there is no table.
    size = 12 + (bits <= 8 ? (std::uint64_t(1) << bits) * 3 : 0);
  } else {
    if (headerSize < 40 || Dib.size() < 40) return 0;
    std::uint32_t bits = Dib[14] | (Dib[15] << 8);
    std::uint32_t compression = Dib[16] | (Dib[17] << 8) | (Dib[18] << 16) | (std::uint32_t(Dib[19]) << 24);
    std::uint32_t used = Dib[32] | (Dib[33] << 8) | (Dib[34] << 16) | (std::uint32_t(Dib[35]) << 24);
    // A used count of zero means a full table for the bit depth, so 4 bits per pixel gives 16
    // entries and a size of 40 + 16 * 4 = 104. The cap of 256 also holds for deeper bitmaps, where
    // a table is optional.
    std::uint64_t colors = bits <= 8 ? (used ? std::min<std::uint64_t>(used, 256) : (std::uint64_t(1) << bits))
                                     : std::min<std::uint64_t>(used, 256);
    // Three 32-bit channel masks follow a plain 40-byte header when the compression is 3. Longer
    // headers hold the masks inside themselves, so nothing is added for them.
    size = headerSize + colors * 4 + (headerSize == 40 && compression == 3 ? 12 : 0);
  }
  // The sum is kept in 64 bits, so a huge header size taken from the data cannot wrap round and
  // pass this comparison.
  return size <= Dib.size() ? static_cast<std::size_t>(size) : 0;
}

// One slot of the metafile's object table. Kind decides what selecting or deleting the slot emits;
// Rects is filled only for regions, which become clip records on selection and have no EMF handle.
// Other marks objects that occupy a slot but have no counterpart in the output.
struct TWmfObject {
  enum TKind { Pen, Brush, Font, Region, Other } Kind = Other;
  std::vector<TEmfRectL> Rects;  // regions
};

std::u16string FromWin1252(std::span<const std::uint8_t> Bytes) {
  std::string raw(Bytes.begin(), Bytes.end());
  // Goes through UTF-8, the form that Win1252ToUtf8 and QString have in common.
  return QString::fromStdString(Win1252ToUtf8(raw)).toStdU16String();
}

}  // namespace

// ------------------------------------------------------------ WMF -> EMF

std::optional<std::vector<TEmfRecord>> ConvertWmfToEmf(std::span<const std::uint8_t> Wmf,
                                                       const TPlaceableHeader& Placeable,
                                                       const TMetafileReferenceDevice& Device) {
  // The fixed header is nine words, 18 bytes. The type, header length and version are checked,
  // while the size fields are read only to move past them.
  TWordReader head(Wmf);
  std::uint16_t type = head.U16();
  std::uint16_t headerWords = head.U16();
  std::uint16_t version = head.U16();
  head.U32();  // size in words: the records are walked to their end instead
  head.U16();  // number of objects: the table grows as objects are created
  head.U32();  // largest record
  head.U16();
  if (head.Failed() || (type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
    return std::nullopt;

  std::vector<TEmfRecord> out;
  // Reserving index 0 now means the finished header can be stored in place, and only the mapping
  // records have to be inserted afterwards.
  out.push_back(TEmfRecord{});  // the header, written at the end
  std::vector<TWmfObject> objects;
  std::set<std::size_t> freeSlots;
  // Running bounds of the drawn coordinates in metafile units, used as the window only when
  // neither the metafile nor the placeable header gives a usable one.
  TEmfRectL box{0, 0, -1, -1};
  bool haveBox = false;
  auto extend = [&](std::int32_t X, std::int32_t Y) {
    // The first point replaces the placeholder box. Merging with it instead would pull in the
    // origin, so a drawing from (500, 500) to (600, 600) would wrongly start at 0.
    if (!haveBox) {
      box = TEmfRectL{X, Y, X, Y};
      haveBox = true;
    }
    box.Left = std::min(box.Left, X);
    box.Top = std::min(box.Top, Y);
    box.Right = std::max(box.Right, X);
    box.Bottom = std::max(box.Bottom, Y);
  };
  // Hold the last origin and extent seen in the preamble; they stay empty when the metafile sets
  // none, which is told apart from an explicit zero.
  std::optional<TEmfPointL> windowOrg, windowExt;

  // Takes a slot the way a metafile player does: the lowest free one, otherwise a new one at the
  // end. With slots 0 to 3 in use and slot 1 deleted, the next object gets 1. An empty result
  // means the table is full, and callers give up on the whole conversion.
  auto create = [&](TWmfObject::TKind Kind) -> std::optional<std::size_t> {
    std::size_t slot;
    if (!freeSlots.empty()) {
      slot = *freeSlots.begin();
      freeSlots.erase(freeSlots.begin());
    } else {
      if (objects.size() >= MaxSlots) return std::nullopt;
      slot = objects.size();
      objects.emplace_back();
    }
    objects[slot] = TWmfObject{};
    objects[slot].Kind = Kind;
    return slot;
  };
  // A slot that was deleted and not reused is still inside the table, so being in range is not
  // enough; it must also be absent from the free set.
  auto valid = [&](std::size_t Slot) { return Slot < objects.size() && !freeSlots.count(Slot); };
  auto regionRecord = [&](const std::vector<TEmfRectL>& Rects) {
    TEmfClipRegion c;
    c.Mode = RGN_COPY;
    c.Rects = Rects;
    // An empty rectangle list would be taken as no clipping at all, as clipRegion below does, so a
    // region without area becomes one empty rectangle that clips everything away.
    if (c.Rects.empty()) c.Rects.push_back(TEmfRectL{0, 0, 0, 0});
    return EncodeClipRegion(c);
  };

  // The header length is in words, so the first record starts at byte 18.
  std::size_t pos = headerWords * 2u;
  bool ended = false;
  // True until the first record other than window origin, window extent or mapping mode. Window
  // settings made in that time describe the whole picture and end up in the mapping records.
  bool preamble = true;
  while (pos < Wmf.size()) {
    if (Wmf.size() - pos < 6) return std::nullopt;
    std::uint32_t words = Wmf[pos] | (Wmf[pos + 1] << 8) | (Wmf[pos + 2] << 16) | (std::uint32_t(Wmf[pos + 3]) << 24);
    std::uint16_t function = static_cast<std::uint16_t>(Wmf[pos + 4] | (Wmf[pos + 5] << 8));
    // The size counts its own two words and the function word, so 3 is the least possible, and a
    // smaller value would stop the walk from advancing. The product is formed in 64 bits so that a
    // large size cannot wrap.
    if (words < 3 || std::uint64_t(words) * 2 > Wmf.size() - pos) return std::nullopt;
    TWordReader r(Wmf.subspan(pos + 6, std::size_t(words) * 2 - 6));
    // Moves on before the record is interpreted. Every break inside the switch therefore drops
    // just this record, and the walk resumes at the next one whatever was read of it.
    pos += std::size_t(words) * 2;
    if (function == META_EOF) {
      ended = true;
      break;
    }
    if (function != META_SETWINDOWORG && function != META_SETWINDOWEXT && function != META_SETMAPMODE)
      preamble = false;
    switch (function) {
      case META_SETWINDOWORG:
      case META_SETWINDOWEXT: {
        // Metafile parameters are stored in reverse order, so y comes before x. Each declarator is
        // complete before the next begins, which fixes the order of the two reads; as arguments of
        // one call they would have none.
        std::int32_t y = r.I16(), x = r.I16();
        if (r.Failed()) break;
        // The window set before anything is drawn is the picture's own
        // window; later changes stay records.
        if (preamble) {
          (function == META_SETWINDOWORG ? windowOrg : windowExt) = TEmfPointL{x, y};
        } else {
          out.push_back(EncodePoint(function == META_SETWINDOWORG ? EMR_SETWINDOWORGEX : EMR_SETWINDOWEXTEX,
                                    TEmfPointL{x, y}));
        }
        break;
      }
      case META_SETBKMODE:
      case META_SETPOLYFILLMODE:
      case META_SETTEXTALIGN:
      case META_SETSTRETCHBLTMODE: {
        std::uint16_t v = r.U16();
        if (r.Failed()) break;
        // These four settings use the same numbers in both formats, so only the record type has to
        // be chosen.
        std::uint32_t t = function == META_SETBKMODE         ? EMR_SETBKMODE
                          : function == META_SETPOLYFILLMODE ? EMR_SETPOLYFILLMODE
                          : function == META_SETTEXTALIGN    ? EMR_SETTEXTALIGN
                                                             : EMR_SETSTRETCHBLTMODE;
        out.push_back(EncodeValue(t, v));
        break;
      }
      case META_SETBKCOLOR:
      case META_SETTEXTCOLOR: {
        std::uint32_t c = r.U32();
        if (r.Failed()) break;
        // Only red, green and blue are kept; the fourth byte of the stored colour is dropped.
        out.push_back(EncodeValue(function == META_SETBKCOLOR ? EMR_SETBKCOLOR : EMR_SETTEXTCOLOR, c & 0xFFFFFF));
        break;
      }
      case META_SAVEDC:
        out.push_back(TEmfRecord{EMR_SAVEDC, {}});
        break;
      case META_RESTOREDC: {
        std::int16_t n = r.I16();
        if (r.Failed()) break;
        // The value is sign-extended before it is widened, because negative numbers count back
        // from the current state: 0xFFFF is -1 and must become 0xFFFFFFFF, not 65535.
        out.push_back(EncodeValue(EMR_RESTOREDC, static_cast<std::uint32_t>(static_cast<std::int32_t>(n))));
        break;
      }
      case META_MOVETO:
      case META_LINETO: {
        std::int32_t y = r.I16(), x = r.I16();
        if (r.Failed()) break;
        extend(x, y);
        out.push_back(EncodePoint(function == META_MOVETO ? EMR_MOVETOEX : EMR_LINETO, TEmfPointL{x, y}));
        break;
      }
      case META_SETPIXEL: {
        // The colour comes ahead of the coordinates here, as it was the last parameter of the call
        // and the order is reversed.
        std::uint32_t c = r.U32();
        std::int32_t y = r.I16(), x = r.I16();
        if (r.Failed()) break;
        extend(x, y);
        out.push_back(EncodePixel(TEmfPointL{x, y}, c & 0xFFFFFF));
        break;
      }
      case META_POLYLINE:
      case META_POLYGON: {
        std::uint16_t n = r.U16();
        // Each point takes four bytes. Checking the count against what is left before the vector
        // is built means an inflated count neither allocates nor yields points made of zeros.
        if (r.Failed() || std::size_t(n) * 4 > r.Remaining()) break;
        std::vector<TEmfPointL> pts(n);
        for (TEmfPointL& p : pts) {
          // Inside point arrays x comes before y, unlike the reversed order of single parameters.
          p.X = r.I16();
          p.Y = r.I16();
          extend(p.X, p.Y);
        }
        out.push_back(EncodePoly(function == META_POLYLINE ? EMR_POLYLINE16 : EMR_POLYGON16, pts));
        break;
      }
      case META_POLYPOLYGON: {
        std::uint16_t n = r.U16();
        // Two checks are needed: this one covers the list of counts, and the one after the loop
        // covers the points, whose number is known only once the counts are summed. Counts of 3
        // and 4 take 4 bytes, then 7 * 4 = 28 bytes of points.
        if (r.Failed() || std::size_t(n) * 2 > r.Remaining()) break;
        std::vector<std::uint32_t> counts(n);
        std::size_t total = 0;
        for (std::uint32_t& c : counts) {
          c = r.U16();
          total += c;
        }
        if (total * 4 > r.Remaining()) break;
        std::vector<TEmfPointL> pts(total);
        for (TEmfPointL& p : pts) {
          p.X = r.I16();
          p.Y = r.I16();
          extend(p.X, p.Y);
        }
        out.push_back(EncodePolyPoly(EMR_POLYPOLYGON16, counts, pts));
        break;
      }
      case META_RECTANGLE:
      case META_ELLIPSE:
      case META_INTERSECTCLIPRECT:
      case META_EXCLUDECLIPRECT: {
        // Reversed parameter order again: bottom, right, top, left.
        std::int32_t b = r.I16(), rt = r.I16(), t = r.I16(), l = r.I16();
        if (r.Failed()) break;
        std::uint32_t type2 = function == META_RECTANGLE        ? EMR_RECTANGLE
                              : function == META_ELLIPSE        ? EMR_ELLIPSE
                              : function == META_INTERSECTCLIPRECT ? EMR_INTERSECTCLIPRECT
                                                                  : EMR_EXCLUDECLIPRECT;
        // Clip rectangles are left out of the bounds because they draw nothing and are often far
        // larger than the picture.
        if (type2 == EMR_RECTANGLE || type2 == EMR_ELLIPSE) {
          extend(l, t);
          extend(rt, b);
        }
        out.push_back(EncodeRect(type2, TEmfRectL{l, t, rt, b}));
        break;
      }
      case META_ARC:
      case META_PIE:
      case META_CHORD: {
        TEmfArc a;
        a.End.Y = r.I16();
        a.End.X = r.I16();
        a.Start.Y = r.I16();
        a.Start.X = r.I16();
        a.Box.Bottom = r.I16();
        a.Box.Right = r.I16();
        a.Box.Top = r.I16();
        a.Box.Left = r.I16();
        if (r.Failed()) break;
        // The full ellipse box is used, not the part the arc covers, so the bounds may be larger
        // than the visible curve.
        extend(a.Box.Left, a.Box.Top);
        extend(a.Box.Right, a.Box.Bottom);
        out.push_back(EncodeArc(function == META_ARC ? EMR_ARC : function == META_PIE ? EMR_PIE : EMR_CHORD, a));
        break;
      }
      case META_ROUNDRECT: {
        std::int32_t h = r.I16(), w = r.I16(), b = r.I16(), rt = r.I16(), t = r.I16(), l = r.I16();
        if (r.Failed()) break;
        extend(l, t);
        extend(rt, b);
        out.push_back(EncodeRoundRect(TEmfRoundRect{TEmfRectL{l, t, rt, b}, TEmfSizeL{w, h}}));
        break;
      }
      case META_CREATEPENINDIRECT: {
        std::uint16_t style = r.U16();
        std::int16_t width = r.I16();
        // Skips the second word of the pen's width pair; only the first is used.
        r.I16();
        std::uint32_t color = r.U32();
        // The slot is taken even when the record turned out too short. Otherwise every later
        // object would land one slot lower than the metafile's own select and delete records
        // expect.
        auto slot = create(TWmfObject::Pen);
        if (!slot) return std::nullopt;
        if (r.Failed()) {
          objects[*slot].Kind = TWmfObject::Other;
          break;
        }
        out.push_back(EncodeCreatePen(
            TEmfCreatePen{static_cast<std::uint32_t>(*slot + 1), style, std::max<std::int32_t>(0, width), color & 0xFFFFFF}));
        break;
      }
      case META_CREATEBRUSHINDIRECT: {
        std::uint16_t style = r.U16();
        std::uint32_t color = r.U32();
        std::uint16_t hatch = r.U16();
        // Taken before the style is examined, so that an unsupported or short brush still uses up
        // its number in the table.
        auto slot = create(TWmfObject::Brush);
        if (!slot) return std::nullopt;
        if (r.Failed() || (style != BS_SOLID && style != BS_NULL && style != BS_HATCHED)) {
          // Pattern brushes have no form here; a grey brush keeps the shape visible.
          if (r.Failed()) {
            objects[*slot].Kind = TWmfObject::Other;
            break;
          }
          style = BS_SOLID;
          color = 0x808080;
        }
        out.push_back(EncodeCreateBrush(TEmfCreateBrush{static_cast<std::uint32_t>(*slot + 1), style, color & 0xFFFFFF, hatch}));
        break;
      }
      case META_CREATEFONTINDIRECT: {
        TEmfLogFont f;
        f.Height = r.I16();
        f.Width = r.I16();
        f.Escapement = r.I16();
        f.Orientation = r.I16();
        f.Weight = r.I16();
        f.Italic = r.U8();
        f.Underline = r.U8();
        f.StrikeOut = r.U8();
        f.CharSet = r.U8();
        f.OutPrecision = r.U8();
        f.ClipPrecision = r.U8();
        f.Quality = r.U8();
        f.PitchAndFamily = r.U8();
        bool fontOk = !r.Failed();
        // The face name is whatever follows the 18 fixed bytes and may be shorter than 32 bytes.
        // It ends at the first zero byte or at the end of the record.
        std::span<const std::uint8_t> face = r.Rest();
        std::size_t len = 0;
        while (len < face.size() && len < 32 && face[len] != 0) ++len;
        f.FaceName = FromWin1252(face.first(len));
        // A font record's name field has 32 units including the terminator, which leaves 31 for
        // the name.
        if (f.FaceName.size() > 31) f.FaceName.resize(31);
        auto slot = create(TWmfObject::Font);
        if (!slot) return std::nullopt;
        if (!fontOk) {
          objects[*slot].Kind = TWmfObject::Other;
          break;
        }
        out.push_back(EncodeCreateFont(TEmfCreateFont{static_cast<std::uint32_t>(*slot + 1), f}));
        break;
      }
      case META_CREATEREGION: {
        // nextInChain, objectType, objectCount, regionSize, scanCount, maxScan, bounding box, scans
        r.U16();
        r.U16();
        r.U32();
        r.U16();
        std::uint16_t scans = r.U16();
        r.U16();
        r.Bytes(8);
        std::vector<TEmfRectL> rects;
        // Each scan is a band with one top and bottom and a list of left and right edges. A count
        // of 4 therefore gives two rectangles side by side that share the same vertical range.
        for (std::uint16_t s = 0; s < scans && !r.Failed(); ++s) {
          std::uint16_t count = r.U16();
          std::int32_t top = r.I16(), bottom = r.I16();
          // Stops at a band whose edges do not fit; the rectangles collected before it are kept
          // and still form the region.
          if (std::size_t(count) * 2 > r.Remaining()) break;
          for (std::uint16_t k = 0; k + 1 < count; k += 2) {
            std::int32_t left = r.I16(), right = r.I16();
            rects.push_back(TEmfRectL{left, top, right, bottom});
          }
          // Edges come in pairs, so an odd one left over is skipped to keep the reader aligned on
          // the closing count.
          if (count % 2) r.U16();
          r.U16();  // the count again
        }
        auto slot = create(TWmfObject::Region);
        if (!slot) return std::nullopt;
        // No EMF record is written here. The rectangles wait in the table until the region is
        // selected.
        objects[*slot].Rects = std::move(rects);
        break;
      }
      case META_CREATEPALETTE:
      case META_CREATEPATTERNBRUSH:
      case META_DIBCREATEPATTERNBRUSH: {
        // Palettes and pattern brushes produce no output, but must hold their place in the table
        // so that the slots after them keep their numbers.
        auto slot = create(TWmfObject::Other);
        if (!slot) return std::nullopt;
        break;
      }
      case META_SELECTOBJECT:
      case META_SELECTCLIPREGION: {
        std::uint16_t slot = r.U16();
        if (r.Failed() || !valid(slot)) break;
        const TWmfObject& o = objects[slot];
        // A region becomes a clip record whichever of the two functions selects it. Other objects
        // count only for META_SELECTOBJECT, and slots of kind Other are passed over, since no
        // handle was ever created for them.
        if (o.Kind == TWmfObject::Region)
          out.push_back(regionRecord(o.Rects));
        else if (function == META_SELECTOBJECT && o.Kind != TWmfObject::Other)
          out.push_back(EncodeValue(EMR_SELECTOBJECT, static_cast<std::uint32_t>(slot + 1)));
        break;
      }
      case META_DELETEOBJECT: {
        std::uint16_t slot = r.U16();
        if (r.Failed() || !valid(slot)) break;
        TWmfObject::TKind kind = objects[slot].Kind;
        // Regions and placeholders were never created on the EMF side, so they get no delete
        // record, but their slot is released all the same.
        if (kind == TWmfObject::Pen || kind == TWmfObject::Brush || kind == TWmfObject::Font)
          out.push_back(EncodeValue(EMR_DELETEOBJECT, static_cast<std::uint32_t>(slot + 1)));
        objects[slot] = TWmfObject{};
        freeSlots.insert(slot);
        break;
      }
      case META_TEXTOUT:
      case META_EXTTEXTOUT: {
        TEmfText t;
        std::size_t length = 0;
        std::span<const std::uint8_t> chars;
        if (function == META_TEXTOUT) {
          length = r.U16();
          // The characters are padded to a whole word, so 5 characters occupy 6 bytes and the pad
          // is cut off again. If the read failed the span is empty, and the inner test asks for 0
          // characters because taking more from it would be out of range.
          chars = r.Bytes((length + 1) / 2 * 2).first(std::min<std::size_t>(length, r.Failed() ? 0 : length));
          t.Reference.Y = r.I16();
          t.Reference.X = r.I16();
          if (r.Failed()) break;
        } else {
          t.Reference.Y = r.I16();
          t.Reference.X = r.I16();
          length = r.U16();
          t.Options = r.U16();
          // The rectangle is present only when one of these two options is set. Reading it at
          // other times would swallow the first characters of the text.
          if (t.Options & (ETO_OPAQUE | ETO_CLIPPED)) {
            t.Rect.Left = r.I16();
            t.Rect.Top = r.I16();
            t.Rect.Right = r.I16();
            t.Rect.Bottom = r.I16();
          }
          if (r.Failed() || length > r.Remaining()) break;
          chars = r.Bytes(length);
          if (length % 2) r.U8();
          // Advances are optional, and the bytes left over are the only sign of them. With fewer
          // than one word per character, the text goes without them.
          if (r.Remaining() >= length * 2) {
            t.Dx.resize(length);
            for (std::int32_t& d : t.Dx) d = r.I16();
          }
        }
        // The text passed on consists of characters, so the flag that would have them read as
        // glyph numbers is cleared.
        t.Options &= ~std::uint32_t(ETO_GLYPH_INDEX);
        t.Text = FromWin1252(chars);
        // Advances are matched to text units by index, so a list of a different length is dropped
        // as a whole.
        if (t.Dx.size() != t.Text.size()) t.Dx.clear();
        extend(t.Reference.X, t.Reference.Y);
        out.push_back(EncodeText(t));
        break;
      }
      case META_STRETCHDIB:
      case META_DIBSTRETCHBLT:
      case META_DIBBITBLT:
      case META_PATBLT: {
        TEmfBitmap b;
        b.Rop = r.U32();
        bool withBitmap = true;
        std::uint32_t emfType = EMR_STRETCHDIBITS;
        if (function == META_STRETCHDIB) {
          b.UsageSrc = r.U16();
          b.CySrc = r.I16();
          b.CxSrc = r.I16();
          b.YSrc = r.I16();
          b.XSrc = r.I16();
        } else if (function == META_DIBSTRETCHBLT) {
          // The high byte of the function is the number of parameter words in the form without a
          // bitmap. For 0x0B41 that is 11, plus 3 for the record header, so exactly 14 words means
          // no source bitmap.
          withBitmap = words != (function >> 8) + 3u;
          b.CySrc = r.I16();
          b.CxSrc = r.I16();
          b.YSrc = r.I16();
          b.XSrc = r.I16();
          // The form without a bitmap has one reserved word at this point, before the destination
          // fields.
          if (!withBitmap) r.U16();
        } else if (function == META_DIBBITBLT) {
          // The same test with 0x0940: 9 parameter words plus 3 make 12 when there is no bitmap.
          withBitmap = words != (function >> 8) + 3u;
          b.YSrc = r.I16();
          b.XSrc = r.I16();
          if (!withBitmap) r.U16();
        } else {
          withBitmap = false;
        }
        b.CyDest = r.I16();
        b.CxDest = r.I16();
        b.YDest = r.I16();
        b.XDest = r.I16();
        // This blit does not scale and stores one size only, so the source takes the size of the
        // destination.
        if (function == META_DIBBITBLT) {
          b.CxSrc = b.CxDest;
          b.CySrc = b.CyDest;
        }
        if (r.Failed()) break;
        if (withBitmap) {
          std::span<const std::uint8_t> dib = r.Rest();
          std::size_t info = PackedDibInfoSize(dib);
          // Equal sizes mean that there is a header but no pixel data, and such a record is
          // skipped as well.
          if (info == 0 || info >= dib.size()) break;
          b.Bmi.assign(dib.begin(), dib.begin() + info);
          b.Bits.assign(dib.begin() + info, dib.end());
          if (function != META_STRETCHDIB) {
            // A blit's source rectangle counts from the top row.
            std::int32_t height = b.Bmi.size() >= 12 ? static_cast<std::int32_t>(b.Bmi[8] | (b.Bmi[9] << 8) |
                                                                                 (b.Bmi[10] << 16) |
                                                                                 (std::uint32_t(b.Bmi[11]) << 24))
                                                     : 0;
            // Turns the row around for bottom-up bitmaps: with a height of 100, a source starting
            // at row 10 and 20 rows tall starts at 100 - 10 - 20 = 70 from the bottom. A negative
            // height marks a top-down bitmap and is left alone, and a 12-byte header has no 32-bit
            // height at this offset.
            if (height > 0 && b.Bmi[0] != 12) b.YSrc = Clamp32(std::int64_t(height) - b.YSrc - b.CySrc);
          }
        } else {
          emfType = EMR_BITBLT;
        }
        extend(b.XDest, b.YDest);
        // Both operands come from 16-bit fields, so the 32-bit sums cannot overflow.
        extend(b.XDest + b.CxDest, b.YDest + b.CyDest);
        b.Bounds = TEmfRectL{b.XDest, b.YDest, b.XDest + b.CxDest, b.YDest + b.CyDest};
        if (emfType == EMR_BITBLT) {
          // Only the header of a blit without a source is needed.
          TEmfBitmap blit = b;
          blit.Bmi.clear();
          blit.Bits.clear();
          out.push_back(EncodeBitmap(EMR_STRETCHBLT, blit));
        } else {
          out.push_back(EncodeBitmap(EMR_STRETCHDIBITS, b));
        }
        break;
      }
      case META_ESCAPE: {
        std::uint16_t escape = r.U16();
        std::uint16_t count = r.U16();
        // Escapes with any other function are dropped. The count is compared first because it
        // gives the payload's true length, without the pad byte an odd one has.
        if (r.Failed() || escape != MFCOMMENT || count > r.Remaining()) break;
        out.push_back(EncodeComment(r.Bytes(count)));
        break;
      }
      default:
        break;  // SETMAPMODE and the viewport records are the placeable player's business
    }
  }
  // Without an end record the stream counts as cut short and the result is refused, even if all
  // the records read so far were sound.
  if (!ended) return std::nullopt;
  out.push_back(EncodeEof());

  // The picture's logical window: the metafile's own, else the placeable
  // box, else what was drawn.
  TEmfPointL org{Placeable.Left, Placeable.Top};
  // The extent may be negative when the box is stored upside down. Its sign is kept for the
  // mapping, while the paper size below uses absolute values.
  TEmfPointL ext{Placeable.Right - Placeable.Left, Placeable.Bottom - Placeable.Top};
  bool boxUsable = ext.X != 0 && ext.Y != 0;
  if (windowExt && windowExt->X != 0 && windowExt->Y != 0) {
    ext = *windowExt;
    // An extent without an origin starts at (0, 0), not at the corner of the placeable box,
    // because the two belong to different coordinate systems.
    org = windowOrg.value_or(TEmfPointL{});
  } else if (!boxUsable) {
    if (haveBox) {
      org = TEmfPointL{box.Left, box.Top};
      // A purely horizontal or vertical drawing has no size in one direction. The minimum of 1
      // keeps the window extent from being zero, by which nothing could be scaled.
      ext = TEmfPointL{std::max(1, Clamp32(std::int64_t(box.Right) - box.Left)),
                       std::max(1, Clamp32(std::int64_t(box.Bottom) - box.Top))};
    } else {
      ext = TEmfPointL{1, 1};
    }
  } else if (windowOrg) {
    org = *windowOrg;
  }
  // Size on paper: the box at its units per inch, otherwise 96 units per inch.
  double inch = boxUsable && Placeable.Inch > 0 ? Placeable.Inch : 96.0;
  // A box 1440 units wide at 1440 units per inch is 25.4 mm on paper. If the metafile has its own
  // window, the paper size still comes from the box.
  double widthMm = std::abs(double(Placeable.Right - Placeable.Left)) * 25.4 / inch;
  double heightMm = std::abs(double(Placeable.Bottom - Placeable.Top)) * 25.4 / inch;
  if (!boxUsable) {
    widthMm = std::abs(double(ext.X)) * 25.4 / inch;
    heightMm = std::abs(double(ext.Y)) * 25.4 / inch;
  }
  TEmfHeader h;
  h.Device = TEmfSizeL{Device.HorzRes, Device.VertRes};
  h.Millimeters = TEmfSizeL{Device.HorzSize, Device.VertSize};
  h.HasMicrometers = true;
  h.Micrometers = TEmfSizeL{Device.HorzMicrometers, Device.VertMicrometers};
  // Frame units are hundredths of a millimetre, so 25.4 mm becomes 2540.
  h.Frame = TEmfRectL{0, 0, static_cast<std::int32_t>(std::lround(widthMm * 100)),
                      static_cast<std::int32_t>(std::lround(heightMm * 100))};
  double pxW = FrameUnitsToPixelsX(h, h.Frame.Right), pxH = FrameUnitsToPixelsY(h, h.Frame.Bottom);
  // The bounds include their last pixel, hence the 1 taken off: 96 pixels run from 0 to 95.
  h.Bounds = TEmfRectL{0, 0, static_cast<std::int32_t>(std::lround(pxW)) - 1,
                       static_cast<std::int32_t>(std::lround(pxH)) - 1};
  // One more than the table's size, for the reserved handle 0. The slot limit keeps this below
  // 65535.
  h.Handles = static_cast<std::uint16_t>(std::min<std::size_t>(objects.size() + 1, 0xFFFF));
  // Metafile units map onto the frame: window = the box, viewport = the frame in pixels.
  std::vector<TEmfRecord> mapping;
  // The order and number of these five records matter: ConvertEmfToWmf looks for exactly this
  // sequence right behind the header to recover the logical window.
  mapping.push_back(EncodeValue(EMR_SETMAPMODE, MM_ANISOTROPIC));
  mapping.push_back(EncodePoint(EMR_SETWINDOWORGEX, org));
  mapping.push_back(EncodePoint(EMR_SETWINDOWEXTEX, ext));
  mapping.push_back(EncodePoint(EMR_SETVIEWPORTORGEX, TEmfPointL{0, 0}));
  mapping.push_back(EncodePoint(
      EMR_SETVIEWPORTEXTEX, TEmfPointL{static_cast<std::int32_t>(std::lround(pxW)), static_cast<std::int32_t>(std::lround(pxH))}));
  out[0] = EncodeHeader(h);
  // Goes in directly after the header so that the mapping is in force before anything is drawn.
  // The records keep their relative order.
  out.insert(out.begin() + 1, mapping.begin(), mapping.end());
  return out;
}

// ------------------------------------------------------------ EMF -> WMF

namespace {

// Collects the body of a Windows metafile and keeps the numbers its header needs. It also imitates
// the player's object table: Create only hands out a number, and the caller has to write the
// matching creating record before another slot is taken.
class TWmfWriter {
public:
  std::vector<std::uint8_t> Body;
  std::uint32_t MaxRecordWords = 0;

  void Record(std::uint16_t Function, const std::vector<std::uint16_t>& Words, std::span<const std::uint8_t> Tail = {}) {
    std::vector<std::uint8_t> tail(Tail.begin(), Tail.end());
    // Sizes are counted in words, so an odd tail gets a zero byte. Four words with a 5-byte tail
    // make 3 + 4 + 3 = 10 words. Fields that need the true length must store it themselves.
    if (tail.size() % 2) tail.push_back(0);
    std::uint32_t words = static_cast<std::uint32_t>(3 + Words.size() + tail.size() / 2);
    MaxRecordWords = std::max(MaxRecordWords, words);
    Put16(static_cast<std::uint16_t>(words));
    Put16(static_cast<std::uint16_t>(words >> 16));
    Put16(Function);
    for (std::uint16_t w : Words) Put16(w);
    Body.insert(Body.end(), tail.begin(), tail.end());
  }

  // Object objects: the lowest free one is taken, as the player numbers them.
  std::uint16_t Create() {
    if (!FFree.empty()) {
      std::uint16_t s = *FFree.begin();
      FFree.erase(FFree.begin());
      return s;
    }
    // Grows only when no freed slot is available and never shrinks, so at the end it is the
    // largest table the player will need.
    return FCount++;
  }
  void Free(std::uint16_t Slot) { FFree.insert(Slot); }
  std::uint16_t Count() const { return FCount; }

private:
  void Put16(std::uint16_t V) {
    Body.push_back(static_cast<std::uint8_t>(V));
    Body.push_back(static_cast<std::uint8_t>(V >> 8));
  }
  std::set<std::uint16_t> FFree;
  std::uint16_t FCount = 0;
};

std::uint16_t W16(std::int32_t V) {
  // Values out of range are held at the limit, as cutting off the high bits would throw a point to
  // the other side: 40000 becomes 32767, where truncation would give -25536.
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp<std::int32_t>(V, -32768, 32767)));
}

std::vector<std::uint16_t> Color16(std::uint32_t C) {
  // Splits a colour into low and high word and drops the fourth byte: 0x00C08040 becomes 0x8040
  // and 0x00C0.
  return {static_cast<std::uint16_t>(C & 0xFFFF), static_cast<std::uint16_t>((C >> 16) & 0xFF)};
}

// Yields exactly one byte per character, with a question mark for those the code page lacks. A
// surrogate pair counts as one character. The advance loop in the text case steps in the same way
// and must stay in line with this.
std::vector<std::uint8_t> ToWin1252(const std::u16string& Text) {
  std::vector<std::uint8_t> out;
  QString s = QString::fromStdU16String(Text);
  for (qsizetype i = 0; i < s.size(); ++i) {
    qsizetype n = s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
    std::string one = Utf8ToWin1252(s.mid(i, n).toStdString());
    out.push_back(one.size() == 1 ? static_cast<std::uint8_t>(one[0]) : '?');
    i += n - 1;
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> ConvertEmfToWmf(std::span<const TEmfRecord> Records) {
  TWmfWriter w;
  TEmfHeader header;
  // An empty result means failure; even an empty picture would otherwise yield a header, the
  // window records and an end record.
  if (Records.empty() || !DecodeHeader(Records.front(), header)) return {};
  // The window: the frame in reference pixels, or the logical window of a
  // picture that was read from a Windows metafile (its mapping records lead).
  QRectF frame = EmfFramePixels(header);
  TEmfPointL org{static_cast<std::int32_t>(std::lround(frame.left())), static_cast<std::int32_t>(std::lround(frame.top()))};
  TEmfPointL ext{static_cast<std::int32_t>(std::lround(frame.width())), static_cast<std::int32_t>(std::lround(frame.height()))};
  std::size_t first = 1;
  // The header, the five mapping records and at least one more record are needed, so nothing
  // beyond the list is touched.
  if (Records.size() > 6) {
    std::uint32_t mode = 0;
    TEmfPointL o, e, vo, ve;
    if (DecodeValue(Records[1], mode) && Records[1].Type == EMR_SETMAPMODE && mode == MM_ANISOTROPIC &&
        Records[2].Type == EMR_SETWINDOWORGEX && DecodePoint(Records[2], o) &&
        Records[3].Type == EMR_SETWINDOWEXTEX && DecodePoint(Records[3], e) &&
        Records[4].Type == EMR_SETVIEWPORTORGEX && DecodePoint(Records[4], vo) &&
        Records[5].Type == EMR_SETVIEWPORTEXTEX && DecodePoint(Records[5], ve)) {
      org = o;
      ext = e;
      // The mapping records are folded into the window written below. Starting after them avoids
      // writing the window a second time.
      first = 6;
    }
  }
  // This mode lets the window be stretched separately in x and y to the size at which the picture
  // is shown, so only the logical window has to be stored.
  w.Record(META_SETMAPMODE, {static_cast<std::uint16_t>(MM_ANISOTROPIC)});
  w.Record(META_SETWINDOWORG, {W16(org.Y), W16(org.X)});
  w.Record(META_SETWINDOWEXT, {W16(ext.Y), W16(ext.X)});

  // Slots of live objects only; entries go when an object is deleted, because its slot may be
  // handed out again.
  std::map<std::uint32_t, std::uint16_t> handles;  // EMF handle -> WMF slot
  std::map<std::uint32_t, std::uint16_t> stock;    // stock object -> WMF slot, kept to the end
  // The output has no record for a world transform, so it is tracked here and applied to
  // coordinates as they are written.
  QTransform world;
  // The current point in the EMF's own coordinates, before the world transform. Mapping happens
  // only on output; storing mapped values would apply the transform twice to records that continue
  // from here.
  TEmfPointL position;
  auto map = [&](TEmfPointL P) {
    if (world.isIdentity()) return P;
    QPointF q = world.map(QPointF(P.X, P.Y));
    return TEmfPointL{static_cast<std::int32_t>(std::lround(q.x())), static_cast<std::int32_t>(std::lround(q.y()))};
  };
  auto mapBox = [&](const TEmfRectL& R) {
    if (world.isIdentity()) return R;
    // Boxes stay parallel to the axes, so a rotated one is replaced by its bounding rectangle: a
    // quarter turn takes (0, 0, 100, 50) to (-50, 0, 0, 100).
    QRectF q = world.mapRect(QRectF(QPointF(R.Left, R.Top), QPointF(R.Right, R.Bottom)));
    return TEmfRectL{static_cast<std::int32_t>(std::lround(q.left())), static_cast<std::int32_t>(std::lround(q.top())),
                     static_cast<std::int32_t>(std::lround(q.right())),
                     static_cast<std::int32_t>(std::lround(q.bottom()))};
  };
  auto points = [&](const std::vector<TEmfPointL>& Pts, std::vector<std::uint16_t>& Words) {
    for (const TEmfPointL& p : Pts) {
      TEmfPointL m = map(p);
      Words.push_back(W16(m.X));
      Words.push_back(W16(m.Y));
    }
  };
  // A record holds at most 32000 points: longer polylines continue in the
  // next record from the last point; longer polygons keep their first points.
  auto polyline = [&](const std::vector<TEmfPointL>& Pts, std::uint16_t Function) {
    constexpr std::size_t MaxPoints = 32000;
    std::size_t at = 0;
    while (true) {
      // For 50000 points the first record has 0 to 31999 and the second starts at 31999 with the
      // remaining 18001. The shared point keeps the line free of gaps.
      std::size_t n = std::min(MaxPoints, Pts.size() - at);
      std::vector<TEmfPointL> part(Pts.begin() + at, Pts.begin() + at + n);
      std::vector<std::uint16_t> words{static_cast<std::uint16_t>(part.size())};
      points(part, words);
      w.Record(Function, words);
      if (Function == META_POLYGON || at + n >= Pts.size()) break;
      at += n - 1;
    }
  };
  auto rect = [&](std::uint16_t Function, const TEmfRectL& R) {
    TEmfRectL m = mapBox(R);
    w.Record(Function, {W16(m.Bottom), W16(m.Right), W16(m.Top), W16(m.Left)});
  };
  // Stock objects do not exist in the output, so an equivalent is created at first use and then
  // reused. An empty result means the object has no equivalent, and the caller leaves the
  // selection out.
  auto createStock = [&](std::uint32_t Stock) -> std::optional<std::uint16_t> {
    auto it = stock.find(Stock);
    if (it != stock.end()) return it->second;
    std::uint16_t slot = w.Create();
    switch (Stock) {
      case WHITE_BRUSH:
      case LTGRAY_BRUSH:
      case GRAY_BRUSH:
      case DKGRAY_BRUSH:
      case BLACK_BRUSH: {
        static const std::uint32_t colors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
        std::vector<std::uint16_t> words{static_cast<std::uint16_t>(BS_SOLID)};
        // The five solid brushes have consecutive numbers, so the distance from WHITE_BRUSH is the
        // index: BLACK_BRUSH is 4 and gives black.
        for (std::uint16_t c : Color16(colors[Stock - WHITE_BRUSH])) words.push_back(c);
        words.push_back(0);
        w.Record(META_CREATEBRUSHINDIRECT, words);
        break;
      }
      case NULL_BRUSH:
        w.Record(META_CREATEBRUSHINDIRECT, {static_cast<std::uint16_t>(BS_NULL), 0, 0, 0});
        break;
      case WHITE_PEN:
      case BLACK_PEN: {
        std::vector<std::uint16_t> words{static_cast<std::uint16_t>(PS_SOLID), 0, 0};
        for (std::uint16_t c : Color16(Stock == WHITE_PEN ? 0xFFFFFF : 0)) words.push_back(c);
        w.Record(META_CREATEPENINDIRECT, words);
        break;
      }
      case NULL_PEN:
        w.Record(META_CREATEPENINDIRECT, {static_cast<std::uint16_t>(PS_NULL), 0, 0, 0, 0});
        break;
      default:
        // No creating record was written, so the number must go back at once, or every later slot
        // would be one ahead of the player's.
        w.Free(slot);
        return std::nullopt;
    }
    // Remembered without ever being released: these slots are not in handles, so a delete record
    // cannot reach them.
    stock[Stock] = slot;
    return slot;
  };
  // Gives an EMF handle a slot. The caller must write the creating record straight afterwards,
  // with nothing that takes a slot in between.
  auto newObject = [&](std::uint32_t Handle) {
    auto old = handles.find(Handle);
    if (old != handles.end()) {
      // Replacing a handle that was never deleted: the old object goes first.
      w.Record(META_DELETEOBJECT, {old->second});
      w.Free(old->second);
      handles.erase(old);
    }
    std::uint16_t slot = w.Create();
    handles[Handle] = slot;
    return slot;
  };
  auto bitmap = [&](const TEmfBitmap& B, std::uint32_t Type) {
    // The far corner is added in 64 bits and clamped, since position and size are both 32-bit
    // values from the record.
    TEmfRectL dest = mapBox(TEmfRectL{B.XDest, B.YDest, Clamp32(std::int64_t(B.XDest) + B.CxDest),
                                      Clamp32(std::int64_t(B.YDest) + B.CyDest)});
    // Without a source there is only a brush and a raster operation, which is what a pattern blit
    // expresses.
    if (!B.HasBitmap()) {
      std::vector<std::uint16_t> words{static_cast<std::uint16_t>(B.Rop & 0xFFFF),
                                       static_cast<std::uint16_t>(B.Rop >> 16), W16(Clamp32(std::int64_t(dest.Bottom) - dest.Top)),
                                       W16(Clamp32(std::int64_t(dest.Right) - dest.Left)), W16(dest.Top), W16(dest.Left)};
      w.Record(META_PATBLT, words);
      return;
    }
    std::vector<std::uint8_t> dib;
    std::int32_t xSrc = B.XSrc, ySrc = B.YSrc, cxSrc = B.CxSrc, cySrc = B.CySrc;
    if (Type == EMR_STRETCHDIBITS) {
      // Header and pixels are joined as they are, so the bitmap's format and its bottom-based
      // source rows carry over without decoding.
      dib = B.Bmi;
      dib.insert(dib.end(), B.Bits.begin(), B.Bits.end());
    } else {
      // Windows metafiles know no alpha: the picture is laid on white and
      // stored as a 24-bit bottom-up bitmap.
      QImage image = DibToImage(B.Bmi, B.Bits, Type == EMR_ALPHABLEND && ((B.BlendFunction >> 24) & 0xFF) != 0);
      if (image.isNull()) return;
      QImage flat(image.size(), QImage::Format_RGB32);
      flat.fill(Qt::white);
      {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter p(&flat);
        p.drawImage(0, 0, image);
      }
      // Rows are padded to four bytes: 5 pixels take 15 bytes and get a stride of 16. The padding
      // stays zero from the resize below.
      std::uint32_t stride = (static_cast<std::uint32_t>(flat.width()) * 24 + 31) / 32 * 4;
      dib.assign(40, 0);
      auto put32 = [&](std::size_t At, std::uint32_t V) {
        for (int i = 0; i < 4; ++i) dib[At + i] = static_cast<std::uint8_t>(V >> (8 * i));
      };
      put32(0, 40);
      put32(4, static_cast<std::uint32_t>(flat.width()));
      put32(8, static_cast<std::uint32_t>(flat.height()));
      dib[12] = 1;
      dib[14] = 24;
      put32(20, stride * static_cast<std::uint32_t>(flat.height()));
      std::size_t at = dib.size();
      dib.resize(at + static_cast<std::size_t>(stride) * flat.height(), 0);
      for (int y = 0; y < flat.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
        // The positive height written above declares a bottom-up bitmap, so the top image row goes
        // to the end of the buffer.
        std::uint8_t* o = dib.data() + at + static_cast<std::size_t>(flat.height() - 1 - y) * stride;
        for (int x = 0; x < flat.width(); ++x) {
          o[3 * x] = static_cast<std::uint8_t>(qBlue(line[x]));
          o[3 * x + 1] = static_cast<std::uint8_t>(qGreen(line[x]));
          o[3 * x + 2] = static_cast<std::uint8_t>(qRed(line[x]));
        }
      }
      // Source rows of a blit count from the top; of STRETCHDIB from the bottom.
      ySrc = Clamp32(std::int64_t(flat.height()) - B.YSrc - B.CySrc);
    }
    // Three header words, two for the raster operation, one for the usage and eight for the
    // rectangles, then the bitmap rounded up to words. A total beyond the 32-bit size field drops
    // the picture.
    std::uint64_t words = 3 + 2 + 1 + 8 + (dib.size() + 1) / 2;
    if (words > 0xFFFFFFFFull) return;
    // A blend carries a blend function in place of a raster operation, so a plain copy is written
    // for it.
    std::uint32_t rop = Type == EMR_ALPHABLEND ? SRCCOPY : B.Rop;
    w.Record(META_STRETCHDIB,
             {static_cast<std::uint16_t>(rop & 0xFFFF), static_cast<std::uint16_t>(rop >> 16),
              static_cast<std::uint16_t>(B.UsageSrc), W16(cySrc), W16(cxSrc), W16(ySrc), W16(xSrc),
              W16(Clamp32(std::int64_t(dest.Bottom) - dest.Top)), W16(Clamp32(std::int64_t(dest.Right) - dest.Left)), W16(dest.Top), W16(dest.Left)},
             dib);
  };

  // Clipping to a region of device rectangles (none: back to no clipping).
  auto clipRegion = [&](const std::vector<TEmfRectL>& Rects) {
    std::vector<TEmfRectL> rects = Rects;
    // Back to no clipping: a region larger than any picture.
    if (rects.empty()) rects.push_back(TEmfRectL{-32767, -32767, 32767, 32767});
    if (rects.size() > 2000) return;
    std::uint16_t slot = w.Create();
    TEmfRectL bound = rects.front();
    for (const TEmfRectL& r : rects) {
      bound.Left = std::min(bound.Left, r.Left);
      bound.Top = std::min(bound.Top, r.Top);
      bound.Right = std::max(bound.Right, r.Right);
      bound.Bottom = std::max(bound.Bottom, r.Bottom);
    }
    std::vector<std::uint16_t> scans;
    std::uint16_t maxScan = 0;
    for (const TEmfRectL& r : rects) {
      // Each rectangle becomes a band of its own with two edges, followed by the repeated count.
      scans.insert(scans.end(), {2, W16(r.Top), W16(r.Bottom), W16(r.Left), W16(r.Right), 2});
      maxScan = 2;
    }
    // The fixed part takes 11 words, 22 bytes, and each rectangle adds 12, so a single one gives
    // 34. With at most 2000 rectangles the size is 24022 and fits its 16-bit field.
    std::uint16_t regionSize = static_cast<std::uint16_t>(std::min<std::size_t>(0xFFFF, 22 + scans.size() * 2));
    std::vector<std::uint16_t> words{0, 6, 0, 0, regionSize, static_cast<std::uint16_t>(rects.size()), maxScan,
                                     W16(bound.Left), W16(bound.Top), W16(bound.Right), W16(bound.Bottom)};
    words.insert(words.end(), scans.begin(), scans.end());
    w.Record(META_CREATEREGION, words);
    w.Record(META_SELECTCLIPREGION, {slot});
    // Selecting a region copies it into the clipping state, so the object can go at once and its
    // slot is free for the next one.
    w.Record(META_DELETEOBJECT, {slot});
    w.Free(slot);
  };
  // Windows metafiles have no paths: a path bracket becomes polygons or
  // polylines when it is painted, and a region when it clips.
  bool inPath = false;
  QPainterPath path;
  std::uint32_t arcDirection = AD_COUNTERCLOCKWISE;
  std::map<std::uint32_t, bool> isPen;  // EMF handle -> the object is a pen
  std::int32_t selectedPen = -1;  // WMF slot of the selected pen, -1 for none
  auto toPoints = [](const QPolygonF& Poly) {
    std::vector<TEmfPointL> pts;
    pts.reserve(static_cast<std::size_t>(Poly.size()));
    for (const QPointF& q : Poly)
      pts.push_back(TEmfPointL{Clamp32(std::llround(std::clamp(q.x(), -2e9, 2e9))),
                               Clamp32(std::llround(std::clamp(q.y(), -2e9, 2e9)))});
    return pts;
  };
  for (std::size_t i = first; i < Records.size(); ++i) {
    const TEmfRecord& R = Records[i];
    if (inPath) {
      QPointF at(position.X, position.Y);
      // While a path is open, records it accepts shape the path and draw nothing, and the current
      // point moves with them. Records it turns down, such as state changes, are handled by the
      // switch as usual.
      if (AddRecordToPath(R, path, at, arcDirection)) {
        position = toPoints(QPolygonF{at}).front();
        continue;
      }
    }
    switch (R.Type) {
      case EMR_POLYGON:
      case EMR_POLYGON16:
      case EMR_POLYLINE:
      case EMR_POLYLINE16:
      case EMR_POLYLINETO:
      case EMR_POLYLINETO16:
      case EMR_POLYBEZIER:
      case EMR_POLYBEZIER16:
      case EMR_POLYBEZIERTO:
      case EMR_POLYBEZIERTO16: {
        TEmfPoly poly;
        if (!DecodePoly(R, poly) || poly.Points.empty()) break;
        bool to = R.Type == EMR_POLYLINETO || R.Type == EMR_POLYLINETO16 || R.Type == EMR_POLYBEZIERTO ||
                  R.Type == EMR_POLYBEZIERTO16;
        bool bezier = R.Type == EMR_POLYBEZIER || R.Type == EMR_POLYBEZIER16 || R.Type == EMR_POLYBEZIERTO ||
                      R.Type == EMR_POLYBEZIERTO16;
        std::vector<TEmfPointL> pts;
        // The "to" forms begin at the current point, which the record does not contain, so it is
        // put in front as the first vertex or as the start of the first curve.
        if (to) pts.push_back(position);
        pts.insert(pts.end(), poly.Points.begin(), poly.Points.end());
        if (bezier) {
          // Windows metafiles have no curves: each one becomes 16 segments.
          std::vector<TEmfPointL> flat{pts.front()};
          // Each curve takes three more points and starts at the end of the one before. Seven
          // points make two curves and 1 + 2 * 16 = 33 vertices. Points left over that do not
          // complete a curve are ignored.
          for (std::size_t k = 1; k + 2 < pts.size(); k += 3) {
            QPointF p0(pts[k - 1].X, pts[k - 1].Y), p1(pts[k].X, pts[k].Y), p2(pts[k + 1].X, pts[k + 1].Y),
                p3(pts[k + 2].X, pts[k + 2].Y);
            for (int s = 1; s <= 16; ++s) {
              double t = s / 16.0, u = 1 - t;
              QPointF q = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
              flat.push_back(TEmfPointL{static_cast<std::int32_t>(std::lround(q.x())),
                                        static_cast<std::int32_t>(std::lround(q.y()))});
            }
          }
          pts = std::move(flat);
        }
        // Taken before polyline maps the points, so the current point stays in unmapped
        // coordinates.
        if (to) position = pts.back();
        polyline(pts, R.Type == EMR_POLYGON || R.Type == EMR_POLYGON16 ? META_POLYGON : META_POLYLINE);
        break;
      }
      case EMR_POLYPOLYLINE:
      case EMR_POLYPOLYLINE16:
      case EMR_POLYPOLYGON:
      case EMR_POLYPOLYGON16: {
        TEmfPolyPoly pp;
        if (!DecodePolyPoly(R, pp)) break;
        bool polygon = R.Type == EMR_POLYPOLYGON || R.Type == EMR_POLYPOLYGON16;
        // All polygons must share one record for their overlaps to be filled together. Beyond the
        // limit they are written one by one, as are polylines, which have no combined record.
        if (polygon && pp.Points.size() <= 32000 && pp.Counts.size() <= 32000) {
          std::vector<std::uint16_t> words{static_cast<std::uint16_t>(pp.Counts.size())};
          for (std::uint32_t c : pp.Counts) words.push_back(static_cast<std::uint16_t>(c));
          points(pp.Points, words);
          w.Record(META_POLYPOLYGON, words);
        } else {
          std::size_t at = 0;
          for (std::uint32_t c : pp.Counts) {
            std::vector<TEmfPointL> part(pp.Points.begin() + at, pp.Points.begin() + at + c);
            at += c;
            if (!part.empty()) polyline(part, polygon ? META_POLYGON : META_POLYLINE);
          }
        }
        break;
      }
      case EMR_RECTANGLE:
      case EMR_ELLIPSE:
      case EMR_INTERSECTCLIPRECT:
      case EMR_EXCLUDECLIPRECT: {
        TEmfRectL r;
        if (!DecodeRect(R, r)) break;
        rect(R.Type == EMR_RECTANGLE          ? META_RECTANGLE
             : R.Type == EMR_ELLIPSE          ? META_ELLIPSE
             : R.Type == EMR_INTERSECTCLIPRECT ? META_INTERSECTCLIPRECT
                                               : META_EXCLUDECLIPRECT,
             r);
        break;
      }
      case EMR_BEGINPATH:
        inPath = true;
        path = QPainterPath();
        break;
      case EMR_ENDPATH:
        inPath = false;
        break;
      case EMR_ABORTPATH:
        inPath = false;
        path = QPainterPath();
        break;
      case EMR_FILLPATH:
      case EMR_STROKEANDFILLPATH:
      case EMR_STROKEPATH: {
        // A path can be painted only after its bracket is closed; until then the record is ignored
        // and the path kept.
        if (inPath) break;
        std::vector<std::uint32_t> counts;
        std::vector<TEmfPointL> all;
        for (const QPolygonF& poly : path.toSubpathPolygons()) {
          std::vector<TEmfPointL> pts = toPoints(poly);
          if (pts.empty()) continue;
          // Stroked subpaths are written at once as open lines. Filled ones are gathered so that
          // holes and outlines end up in the same record.
          if (R.Type == EMR_STROKEPATH) {
            polyline(pts, META_POLYLINE);
          } else {
            counts.push_back(static_cast<std::uint32_t>(pts.size()));
            all.insert(all.end(), pts.begin(), pts.end());
          }
        }
        // Painting uses up the path, so a second paint record without a new bracket draws nothing.
        path = QPainterPath();
        if (counts.empty()) break;
        std::optional<std::uint16_t> nullPen;
        // Polygons are always outlined with the selected pen, but filling a path alone must not
        // draw an outline, so an invisible pen takes over for this record.
        if (R.Type == EMR_FILLPATH) nullPen = createStock(NULL_PEN);
        if (nullPen) w.Record(META_SELECTOBJECT, {*nullPen});
        if (all.size() <= 32000 && counts.size() <= 32000) {
          std::vector<std::uint16_t> words{static_cast<std::uint16_t>(counts.size())};
          for (std::uint32_t c : counts) words.push_back(static_cast<std::uint16_t>(c));
          points(all, words);
          w.Record(META_POLYPOLYGON, words);
        } else {
          std::size_t at = 0;
          for (std::uint32_t c : counts) {
            polyline(std::vector<TEmfPointL>(all.begin() + at, all.begin() + at + c), META_POLYGON);
            at += c;
          }
        }
        if (nullPen && selectedPen >= 0) w.Record(META_SELECTOBJECT, {static_cast<std::uint16_t>(selectedPen)});
        break;
      }
      case EMR_SELECTCLIPPATH: {
        if (inPath) break;
        // The clip is expressed in device rectangles that clipRegion writes without mapping, so
        // the world transform has to be applied here.
        QPainterPath device = world.map(path);
        path = QPainterPath();
        QRegion region(device.toFillPolygon().toPolygon(), device.fillRule());
        std::vector<TEmfRectL> rects;
        // Right and bottom are computed from the size because QRect's own right() is one less than
        // left plus width.
        for (const QRect& r : region) rects.push_back(TEmfRectL{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
        // An empty list would tell clipRegion to lift the clipping, whereas a path without area
        // has to hide everything.
        if (rects.empty()) rects.push_back(TEmfRectL{0, 0, 0, 0});
        clipRegion(rects);
        break;
      }
      case EMR_SETARCDIRECTION: {
        std::uint32_t v;
        if (DecodeValue(R, v) && (v == AD_CLOCKWISE || v == AD_COUNTERCLOCKWISE)) arcDirection = v;
        break;
      }
      case EMR_ARCTO: {
        TEmfArc a;
        if (!DecodeArc(R, a)) break;
        QPainterPath arc;
        EmfArcOutline(R.Type, a, arcDirection, &arc);
        // Starts with the current point, so the line joining it to the beginning of the arc is
        // drawn as well. It also guarantees that the list is never empty when its last point is
        // taken below.
        QPolygonF line{QPointF(position.X, position.Y)};
        for (const QPolygonF& poly : arc.toSubpathPolygons()) line += poly;
        std::vector<TEmfPointL> pts = toPoints(line);
        polyline(pts, META_POLYLINE);
        position = pts.back();
        break;
      }
      case EMR_ARC:
      case EMR_CHORD:
      case EMR_PIE: {
        TEmfArc a;
        if (!DecodeArc(R, a)) break;
        // Windows-metafile arcs run counter-clockwise only.
        if (arcDirection == AD_CLOCKWISE) std::swap(a.Start, a.End);
        TEmfRectL m = mapBox(a.Box);
        TEmfPointL s0 = map(a.Start), e0 = map(a.End);
        w.Record(R.Type == EMR_ARC ? META_ARC : R.Type == EMR_PIE ? META_PIE : META_CHORD,
                 {W16(e0.Y), W16(e0.X), W16(s0.Y), W16(s0.X), W16(m.Bottom), W16(m.Right), W16(m.Top), W16(m.Left)});
        break;
      }
      case EMR_ROUNDRECT: {
        TEmfRoundRect r;
        if (!DecodeRoundRect(R, r)) break;
        TEmfRectL m = mapBox(r.Box);
        w.Record(META_ROUNDRECT, {W16(r.Corner.Cy), W16(r.Corner.Cx), W16(m.Bottom), W16(m.Right), W16(m.Top), W16(m.Left)});
        break;
      }
      case EMR_MOVETOEX:
      case EMR_LINETO: {
        TEmfPointL p;
        if (!DecodePoint(R, p)) break;
        // The unmapped point is kept for later records, while the mapped one is written.
        position = p;
        TEmfPointL m = map(p);
        w.Record(R.Type == EMR_MOVETOEX ? META_MOVETO : META_LINETO, {W16(m.Y), W16(m.X)});
        break;
      }
      case EMR_SETWINDOWORGEX:
      case EMR_SETWINDOWEXTEX: {
        TEmfPointL p;
        if (!DecodePoint(R, p)) break;
        w.Record(R.Type == EMR_SETWINDOWORGEX ? META_SETWINDOWORG : META_SETWINDOWEXT, {W16(p.Y), W16(p.X)});
        break;
      }
      case EMR_SETPIXELV: {
        TEmfPointL p;
        std::uint32_t c;
        if (!DecodePixel(R, p, c)) break;
        TEmfPointL m = map(p);
        std::vector<std::uint16_t> words = Color16(c);
        words.push_back(W16(m.Y));
        words.push_back(W16(m.X));
        w.Record(META_SETPIXEL, words);
        break;
      }
      case EMR_SETBKMODE:
      case EMR_SETPOLYFILLMODE:
      case EMR_SETTEXTALIGN:
      case EMR_SETSTRETCHBLTMODE:
      case EMR_SETTEXTCOLOR:
      case EMR_SETBKCOLOR:
      case EMR_RESTOREDC: {
        std::uint32_t v;
        if (!DecodeValue(R, v)) break;
        switch (R.Type) {
          case EMR_SETBKMODE:
            w.Record(META_SETBKMODE, {static_cast<std::uint16_t>(v)});
            break;
          case EMR_SETPOLYFILLMODE:
            w.Record(META_SETPOLYFILLMODE, {static_cast<std::uint16_t>(v)});
            break;
          case EMR_SETTEXTALIGN:
            w.Record(META_SETTEXTALIGN, {static_cast<std::uint16_t>(v)});
            break;
          case EMR_SETSTRETCHBLTMODE:
            w.Record(META_SETSTRETCHBLTMODE, {static_cast<std::uint16_t>(v)});
            break;
          case EMR_SETTEXTCOLOR:
            w.Record(META_SETTEXTCOLOR, Color16(v));
            break;
          case EMR_SETBKCOLOR:
            w.Record(META_SETBKCOLOR, Color16(v));
            break;
          case EMR_RESTOREDC:
            // Negative counts survive the narrowing: 0xFFFFFFFF is -1 and is written as 0xFFFF.
            w.Record(META_RESTOREDC, {W16(static_cast<std::int32_t>(v))});
            break;
        }
        break;
      }
      case EMR_SAVEDC:
        w.Record(META_SAVEDC, {});
        break;
      case EMR_SETWORLDTRANSFORM:
      case EMR_MODIFYWORLDTRANSFORM: {
        TEmfModifyXForm m;
        if (R.Type == EMR_SETWORLDTRANSFORM) {
          if (!DecodeXForm(R, m.XForm)) break;
          m.Mode = MWT_SET;
        } else if (!DecodeModifyXForm(R, m)) {
          break;
        }
        // Qt multiplies from left to right, so t * world applies the new transform first. With a
        // shift by 10 in place and a new scale of 2, x = 5 becomes 20 by left multiplication and
        // 30 by right.
        QTransform t(m.XForm.M11, m.XForm.M12, m.XForm.M21, m.XForm.M22, m.XForm.Dx, m.XForm.Dy);
        if (m.Mode == MWT_IDENTITY)
          world = QTransform();
        else if (m.Mode == MWT_LEFTMULTIPLY)
          world = t * world;
        else if (m.Mode == MWT_RIGHTMULTIPLY)
          world = world * t;
        else if (m.Mode == MWT_SET)
          world = t;
        break;
      }
      case EMR_CREATEPEN: {
        TEmfCreatePen p;
        if (!DecodeCreatePen(R, p)) break;
        isPen[p.Handle] = true;
        // Called before the record is built, because replacing a handle writes a delete record
        // that has to come first.
        std::uint16_t slot = newObject(p.Handle);
        std::vector<std::uint16_t> words{static_cast<std::uint16_t>(p.Style), W16(p.Width), 0};
        for (std::uint16_t c : Color16(p.Color)) words.push_back(c);
        w.Record(META_CREATEPENINDIRECT, words);
        (void)slot;
        break;
      }
      case EMR_EXTCREATEPEN: {
        TEmfExtCreatePen p;
        if (!DecodeExtCreatePen(R, p)) break;
        isPen[p.Handle] = true;
        newObject(p.Handle);
        // The low word keeps the line style with its caps and joins and drops the pen type. A
        // custom dash pattern cannot be stored and becomes an ordinary dash, and a pen with a null
        // brush becomes an invisible one.
        std::uint32_t style = p.Style & 0xFFFF;
        if ((style & PS_STYLE_MASK) == PS_USERSTYLE) style = (style & ~PS_STYLE_MASK) | PS_DASH;
        if (p.BrushStyle == BS_NULL) style = PS_NULL;
        // The width is unsigned, so it is limited before the cast; a value such as 0x80000000
        // would otherwise turn negative and be written as -32768.
        std::vector<std::uint16_t> words{static_cast<std::uint16_t>(style), W16(static_cast<std::int32_t>(std::min<std::uint32_t>(p.Width, 32767))), 0};
        for (std::uint16_t c : Color16(p.Color)) words.push_back(c);
        w.Record(META_CREATEPENINDIRECT, words);
        break;
      }
      case EMR_CREATEBRUSHINDIRECT: {
        TEmfCreateBrush b;
        if (!DecodeCreateBrush(R, b)) break;
        isPen[b.Handle] = false;
        newObject(b.Handle);
        std::vector<std::uint16_t> words{static_cast<std::uint16_t>(b.Style)};
        for (std::uint16_t c : Color16(b.Color)) words.push_back(c);
        words.push_back(static_cast<std::uint16_t>(b.Hatch));
        w.Record(META_CREATEBRUSHINDIRECT, words);
        break;
      }
      case EMR_EXTCREATEFONTINDIRECTW: {
        TEmfCreateFont f;
        if (!DecodeCreateFont(R, f)) break;
        isPen[f.Handle] = false;
        newObject(f.Handle);
        const TEmfLogFont& lf = f.Font;
        std::vector<std::uint16_t> words{W16(lf.Height), W16(lf.Width), W16(lf.Escapement), W16(lf.Orientation),
                                         W16(lf.Weight)};
        // The character set is written as 0 because the face name, and the text later on, are
        // converted to Windows-1252 bytes.
        std::vector<std::uint8_t> tail{lf.Italic, lf.Underline, lf.StrikeOut, 0 /* ANSI */, lf.OutPrecision,
                                       lf.ClipPrecision, lf.Quality, lf.PitchAndFamily};
        std::vector<std::uint8_t> face = ToWin1252(lf.FaceName);
        face.resize(32, 0);
        // A name of 32 characters or more fills the whole field, so the last byte is cleared to
        // keep the terminator.
        face[31] = 0;
        tail.insert(tail.end(), face.begin(), face.end());
        w.Record(META_CREATEFONTINDIRECT, words, tail);
        break;
      }
      case EMR_SELECTOBJECT: {
        std::uint32_t h;
        if (!DecodeValue(R, h)) break;
        std::optional<std::uint16_t> slot;
        // The top bit marks stock objects, which are created on demand. An ordinary handle that
        // was never created, or has been deleted, writes nothing.
        if (h & 0x80000000u) {
          slot = createStock(h);
        } else if (auto it = handles.find(h); it != handles.end()) {
          slot = it->second;
        }
        if (slot) {
          w.Record(META_SELECTOBJECT, {*slot});
          bool pen = (h & 0x80000000u) ? (h == WHITE_PEN || h == BLACK_PEN || h == NULL_PEN) : isPen[h];
          // Remembered so that filling a path can put the pen back after its switch to the
          // invisible one.
          if (pen) selectedPen = *slot;
        }
        break;
      }
      case EMR_DELETEOBJECT: {
        std::uint32_t h;
        if (!DecodeValue(R, h)) break;
        auto it = handles.find(h);
        if (it == handles.end()) break;
        // Forgets the pen along with its slot; the number may soon belong to another object and
        // must not be selected as a pen again.
        if (selectedPen == it->second) selectedPen = -1;
        w.Record(META_DELETEOBJECT, {it->second});
        w.Free(it->second);
        handles.erase(it);
        break;
      }
      case EMR_EXTSELECTCLIPRGN: {
        TEmfClipRegion c;
        if (!DecodeClipRegion(R, c)) break;
        clipRegion(c.Rects);
        break;
      }
      case EMR_EXTTEXTOUTA:
      case EMR_EXTTEXTOUTW: {
        TEmfText t;
        // Glyph numbers are meaningful only to the font that produced them and cannot be turned
        // into characters here, so such text is left out.
        if (!DecodeText(R, t) || (t.Options & ETO_GLYPH_INDEX)) break;
        std::vector<std::uint8_t> bytes = ToWin1252(t.Text);
        if (bytes.size() > 32000) break;
        TEmfPointL ref = map(t.Reference);
        std::uint16_t options = static_cast<std::uint16_t>(t.Options & (ETO_OPAQUE | ETO_CLIPPED));
        std::vector<std::uint16_t> words{W16(ref.Y), W16(ref.X), static_cast<std::uint16_t>(bytes.size()), options};
        // The rectangle is written only if one of the two options is set, in keeping with how
        // readers decide whether it is there.
        if (options) {
          TEmfRectL m = mapBox(t.Rect);
          words.insert(words.end(), {W16(m.Left), W16(m.Top), W16(m.Right), W16(m.Bottom)});
        }
        std::vector<std::uint8_t> tail = bytes;
        // The pad has to be added here, between text and advances, since Record pads only the end
        // of the tail and the advances must start on a whole word.
        if (tail.size() % 2) tail.push_back(0);
        if (!t.Dx.empty()) {
          // One advance per byte: the UTF-16 units of a character are summed.
          QString s = QString::fromStdU16String(t.Text);
          for (qsizetype k = 0; k < s.size(); ++k) {
            std::int32_t d = t.Dx[static_cast<std::size_t>(k)];
            // For a letter and a surrogate pair with advances 10, 6 and 6, the two bytes written
            // get 10 and 12, so the text keeps its total width.
            if (s[k].isHighSurrogate() && k + 1 < s.size()) d += t.Dx[static_cast<std::size_t>(++k)];
            std::uint16_t v = W16(d);
            tail.push_back(static_cast<std::uint8_t>(v));
            tail.push_back(static_cast<std::uint8_t>(v >> 8));
          }
        }
        w.Record(META_EXTTEXTOUT, words, tail);
        break;
      }
      case EMR_BITBLT:
      case EMR_STRETCHBLT:
      case EMR_STRETCHDIBITS:
      case EMR_ALPHABLEND: {
        TEmfBitmap b;
        if (!DecodeBitmap(R, b)) break;
        bitmap(b, R.Type);
        break;
      }
      case EMR_GDICOMMENT: {
        std::vector<std::uint8_t> data;
        // The length is stored in a 16-bit word, so larger comments are dropped instead of being
        // cut.
        if (!DecodeComment(R, data) || data.size() > 60000) break;
        std::vector<std::uint8_t> tail = data;
        w.Record(META_ESCAPE, {MFCOMMENT, static_cast<std::uint16_t>(data.size())}, tail);
        break;
      }
      default:
        break;
    }
  }
  // Written before the totals are taken, so that the end record is included in the file size.
  w.Record(META_EOF, {});

  std::vector<std::uint8_t> out;
  auto put16 = [&](std::uint16_t V) {
    out.push_back(static_cast<std::uint8_t>(V));
    out.push_back(static_cast<std::uint8_t>(V >> 8));
  };
  // Nine header words plus the body, whose length is always even because each record is padded to
  // whole words.
  std::uint32_t totalWords = static_cast<std::uint32_t>(9 + w.Body.size() / 2);
  put16(1);       // in memory
  put16(9);       // header words
  put16(0x0300);  // version
  put16(static_cast<std::uint16_t>(totalWords));
  put16(static_cast<std::uint16_t>(totalWords >> 16));
  // The peak number of slots in use, so a player can set up its object table before reading the
  // records.
  put16(static_cast<std::uint16_t>(w.Count() + 0));
  put16(static_cast<std::uint16_t>(w.MaxRecordWords));
  put16(static_cast<std::uint16_t>(w.MaxRecordWords >> 16));
  put16(0);
  out.insert(out.end(), w.Body.begin(), w.Body.end());
  return out;
}
