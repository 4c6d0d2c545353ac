/*
 * Plays the records of an enhanced metafile onto a PDF canvas. PdfExportPages makes one PDF page
 * per metafile and hands it to PdfDrawMetafile, which sets the scale, feeds the records in order
 * to TMavaPDFEnum::Record and ends with Finish. Record either changes the current TEnumState or
 * the table of created objects, or writes paths, text and images with them. Coordinates pass
 * through the canvas's Transform, which maps logical units to points with y running down; the flip
 * to PDF's upward y comes last. Colours, dash and line width are cached, so the caches must follow
 * each save and restore of the canvas.
 */
#include "reports/MavaPDFMetafile.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/MavaMetafilePlayer.h"
#include "reports/MavaPDFExport.h"
#include "reports/MavaPDFImage.h"

namespace {

using TRect = TMavaPDFCanvas::TRect;

// Saved states at most (the current one comes on top).
constexpr int MaxSavedStates = 10;

// Halves to the even neighbour, and never an undefined conversion.
std::int32_t RoundToInt(double V) {
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. A NaN or an infinity gives 0, and
  // 1e12 is held at 2147483647 before the cast.
  if (!std::isfinite(V)) return 0;
  return Clamp32(static_cast<std::int64_t>(std::nearbyint(std::clamp(V, -2147483648.0, 2147483647.0))));
}

// A font as selected into the state: the angle in whole degrees and the metrics in logical units.
// It is measured once, when the font is created, and then copied by value.
struct TEnumFont {
  std::int32_t Angle = 0;
  std::int32_t Ascent = 0;
  std::int32_t Descent = 0;
  std::int32_t EmHeight = 0;
  TEmfLogFont LogFont;
};

// The part of the device context that SAVEDC and RESTOREDC carry, copied as a whole. It starts
// with a visible black solid pen, no brush and no font, so shapes drawn before a brush is selected
// get an outline only and text before a font is skipped.
struct TEnumState {
  TEmfPointL Position;
  TEmfSizeL WindowExtent, ViewportExtent;
  TEmfPointL WindowOrigin, ViewportOrigin;
  bool PenInvisible = false;
  std::uint32_t PenColor = 0;
  std::uint32_t PenStyle = PS_SOLID;
  double PenWidth = 0;
  bool BrushInvisible = true;
  std::uint32_t BrushColor = 0;
  std::uint32_t TextColor = 0;
  std::uint32_t TextAlign = 0;
  bool HasFont = false;
  TEnumFont Font;
  // The canvas's Transform lives outside this struct, so SAVEDC parks a copy of it here for
  // RESTOREDC to put back.
  float SavedTransform[6] = {1, 0, 0, 1, 0, 0};
  // The clip in PDF points with the y axis down (before the page's flip),
  // as the records made it; saved and restored with the state.
  bool Clipped = false;
  QPainterPath Clip;
};

enum class TEntryKind { Empty, Pen, Brush, Font };

// One slot of the handle table. Kind decides which fields count: Color serves pens and brushes,
// PenStyle and PenWidth pens, Font fonts. Empty marks a slot whose object has not been created or
// was deleted.
struct TEnumEntry {
  TEntryKind Kind = TEntryKind::Empty;
  std::uint32_t Color = 0;
  std::uint32_t PenStyle = 0;
  double PenWidth = 0;
  bool BrushInvisible = false;
  TEnumFont Font;
};

std::string Utf8Of(std::span<const std::uint8_t> Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

// Metrics of a logical font as the player draws it: ascent, descent and em
// height in logical units.
TEnumFont MeasureFont(const TEmfLogFont& LogFont) {
  TEnumFont f;
  f.LogFont = LogFont;
  // The font's own orientation wins and the escapement of the line stands in when it is 0. Both
  // are in tenths of a degree, and the division drops the fraction: 905 becomes 90.
  const std::int32_t orientation = LogFont.Orientation != 0 ? LogFont.Orientation : LogFont.Escapement;
  f.Angle = orientation / 10;
  // Measured at an em of 100 pixels and scaled, so small fonts keep fractions.
  const QFontMetricsF m(LogFontToQFont(LogFont, 100.0));
  const double cell = m.ascent() + m.descent();
  double em = 0;
  // A negative height is the em height, a positive one the cell height (ascent and descent
  // together). With an ascent of 90 and a descent of 22 at em 100, Height -12 gives em 12 and
  // ascent 10.8, rounded to 11; Height 12 gives em 12 * 100 / 112 = 10.71 and ascent 9.64, rounded
  // to 10.
  if (LogFont.Height < 0)
    em = -static_cast<double>(LogFont.Height);
  else if (LogFont.Height > 0 && cell > 0)
    em = LogFont.Height * 100.0 / cell;
  else
    em = 12;  // the device's default height
  f.EmHeight = RoundToInt(em);
  f.Ascent = RoundToInt(m.ascent() * em / 100.0);
  f.Descent = RoundToInt(m.descent() * em / 100.0);
  return f;
}

TPdfLogFont PdfLogFontOf(const TEmfLogFont& F) {
  TPdfLogFont l;
  l.Height = F.Height;
  l.Weight = F.Weight;
  l.Italic = F.Italic != 0;
  l.Underline = F.Underline != 0;
  l.StrikeOut = F.StrikeOut != 0;
  l.CharSet = F.CharSet == 1 ? 0 : F.CharSet;  // the default set is the document's
  const QString face = QString::fromStdU16String(F.FaceName);
  l.FaceName = face.toStdString().substr(0, 31);
  return l;
}

// Bits per pixel and size of a BITMAPINFO header; false when it is none.
bool DibHeader(std::span<const std::uint8_t> Bmi, std::int32_t& BitCount, std::int32_t& Width, std::int32_t& Height) {
  // Twelve bytes cover the old core header, whose last field is read at offsets 10 and 11. The
  // longer header needs 40 bytes, checked below before its fields are read.
  if (Bmi.size() < 12) return false;
  auto u16 = [&](std::size_t at) { return std::int32_t(Bmi[at] | (Bmi[at + 1] << 8)); };
  auto i32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(std::uint32_t(Bmi[at]) | (std::uint32_t(Bmi[at + 1]) << 8) |
                                     (std::uint32_t(Bmi[at + 2]) << 16) | (std::uint32_t(Bmi[at + 3]) << 24));
  };
  const std::uint32_t size = static_cast<std::uint32_t>(i32(0));
  if (size == 12) {
    Width = u16(4);
    Height = u16(6);
    BitCount = u16(10);
  } else {
    if (size < 40 || Bmi.size() < 40) return false;
    Width = i32(4);
    Height = i32(8);
    BitCount = u16(14);
  }
  // A negative height marks a bitmap stored top-down, so -200 means 200 lines. INT32_MIN has no
  // positive counterpart and becomes the largest value instead.
  Height = Height == INT32_MIN ? INT32_MAX : std::abs(Height);
  return Width > 0 && Height > 0;
}

// Moves the alpha channel of Picture's straight ARGB bitmap into its soft
// mask (none when every pixel is opaque); clear pixels become white.
void SplitAlpha(TMavaPDFPicture& Picture) {
  QImage argb = Picture.Bitmap.convertToFormat(QImage::Format_ARGB32);
  QImage alpha(argb.size(), QImage::Format_Grayscale8);
  // When either image could not be made, the picture is left as it came, without a mask.
  if (argb.isNull() || alpha.isNull()) return;
  bool opaque = true;
  for (int y = 0; y < argb.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
    std::uint8_t* cover = alpha.scanLine(y);
    for (int x = 0; x < argb.width(); ++x) {
      const int a = qAlpha(line[x]);
      cover[x] = static_cast<std::uint8_t>(a);
      if (a != 255) opaque = false;
      // The coverage has just been copied to the mask, so the colour itself is made opaque here;
      // for example 0x80FF0000 gives coverage 128 and the colour 0xFFFF0000.
      line[x] = a == 0 ? 0xFFFFFFFFu : (line[x] | 0xFF000000u);
    }
  }
  Picture.Bitmap = argb.convertToFormat(QImage::Format_RGB32);
  // A null Alpha spares an opaque picture its soft mask and leaves it open to JPEG compression in
  // TMavaPDFImage::Create.
  if (!opaque) Picture.Alpha = alpha;
}

// Converts the records of one page. SetDeviceScale and the extents of the first state have to be
// set before the first record, and Finish must follow the last one, since a line may still be
// unstroked and a clip still open.
class TMavaPDFEnum {
public:
  explicit TMavaPDFEnum(TMavaPDFCanvas& Canvas) : C(Canvas) {}

  // The reference names one slot of FStates. SAVEDC and RESTOREDC move FCurrent, so a reference
  // kept across them would go on naming the old state.
  TEnumState& S() { return FStates[static_cast<std::size_t>(FCurrent)]; }

  // One record; false ends the page's drawing.
  bool Record(const TEmfRecord& R) {
    // Successive LINETO records grow one path, so their corners are joined and a dash runs
    // through. Another record may change the pen, the mapping or the clip, so the path is stroked
    // before it is handled.
    if (FPendingLine && R.Type != EMR_LINETO) StrokePending();
    switch (R.Type) {
      case EMR_HEADER: {
        TEmfHeader h;
        if (!DecodeHeader(R, h)) return true;
        // Sizes the table to the handle count of the header. Until then it is empty, so create and
        // select records that come before it name no entry.
        FObjects.assign(h.Handles, TEnumEntry{});
        UpdateMapping();
        return true;
      }
      case EMR_POLYBEZIER:
      case EMR_POLYBEZIER16:
      case EMR_POLYBEZIERTO:
      case EMR_POLYBEZIERTO16: {
        TEmfPoly p;
        if (!DecodePoly(R, p) || p.Points.empty() || S().PenInvisible) return true;
        ApplyPen();
        std::size_t first = 0;
        if (R.Type == EMR_POLYBEZIER || R.Type == EMR_POLYBEZIER16) {
          C.MoveToDevice(p.Points[0].X, p.Points[0].Y);
          first = 1;
        }
        // Each curve takes three points, two controls and an end. With 7 points and a start of 1
        // the loop runs for i = 1 and i = 4; points left over that do not make up three are
        // dropped.
        for (std::size_t i = first; i + 2 < p.Points.size(); i += 3) {
          const auto& a = p.Points[i];
          const auto& b = p.Points[i + 1];
          const auto& c = p.Points[i + 2];
          C.CurveToDevice(a.X, a.Y, b.X, b.Y, c.X, c.Y);
        }
        C.Stroke();
        return true;
      }
      case EMR_POLYGON:
      case EMR_POLYGON16: {
        TEmfPoly p;
        if (!DecodePoly(R, p) || p.Points.empty() || (S().PenInvisible && S().BrushInvisible)) return true;
        // Colours, dash and width go out before the path starts, because PDF does not allow those
        // operators between the building of a path and its painting. The other shapes keep the
        // same order.
        ApplyFill();
        C.MoveToDevice(p.Points[0].X, p.Points[0].Y);
        for (std::size_t i = 1; i < p.Points.size(); ++i) C.LineToDevice(p.Points[i].X, p.Points[i].Y);
        C.ClosePath();
        Paint();
        return true;
      }
      case EMR_POLYLINE:
      case EMR_POLYLINE16: {
        TEmfPoly p;
        if (!DecodePoly(R, p) || p.Points.empty() || S().PenInvisible) return true;
        ApplyPen();
        C.MoveToDevice(p.Points[0].X, p.Points[0].Y);
        for (std::size_t i = 1; i < p.Points.size(); ++i) C.LineToDevice(p.Points[i].X, p.Points[i].Y);
        C.Stroke();
        return true;
      }
      case EMR_POLYPOLYLINE:
      case EMR_POLYPOLYLINE16:
      case EMR_POLYPOLYGON:
      case EMR_POLYPOLYGON16: {
        TEmfPolyPoly p;
        if (!DecodePolyPoly(R, p)) return true;
        const bool polygons = R.Type == EMR_POLYPOLYGON || R.Type == EMR_POLYPOLYGON16;
        // The figures of one record form a single path that is painted once after the loop, so
        // overlapping polygons are filled together by the fill rule instead of one over the other.
        ApplyFill();
        std::size_t at = 0;
        for (std::uint32_t count : p.Counts) {
          // An empty figure has no first point; at could already be past the last one here.
          if (count == 0) continue;
          const TEmfPointL first = p.Points[at];
          C.MoveToDevice(first.X, first.Y);
          for (std::uint32_t k = 1; k < count; ++k) C.LineToDevice(p.Points[at + k].X, p.Points[at + k].Y);
          if (polygons) C.LineToDevice(first.X, first.Y);
          else S().Position = p.Points[at + count - 1];
          at += count;
        }
        if (polygons && !S().BrushInvisible) {
          if (S().PenInvisible) C.Fill();
          else C.FillStroke();
        } else if (S().PenInvisible) {
          // A path that is not painted still has to be ended, or its segments would become part of
          // the next one.
          C.EndPath();
        } else {
          C.Stroke();
        }
        return true;
      }
      case EMR_SETWINDOWEXTEX:
      case EMR_SETVIEWPORTEXTEX: {
        TEmfPointL p;
        if (!DecodePoint(R, p)) return true;
        (R.Type == EMR_SETWINDOWEXTEX ? S().WindowExtent : S().ViewportExtent) = TEmfSizeL{p.X, p.Y};
        UpdateMapping();
        return true;
      }
      case EMR_SETWINDOWORGEX:
      case EMR_SETVIEWPORTORGEX: {
        TEmfPointL p;
        if (!DecodePoint(R, p)) return true;
        (R.Type == EMR_SETWINDOWORGEX ? S().WindowOrigin : S().ViewportOrigin) = p;
        UpdateMapping();
        return true;
      }
      case EMR_SETTEXTALIGN:
      case EMR_SETTEXTCOLOR: {
        std::uint32_t v = 0;
        if (!DecodeValue(R, v)) return true;
        (R.Type == EMR_SETTEXTALIGN ? S().TextAlign : S().TextColor) = v;
        return true;
      }
      case EMR_MOVETOEX: {
        TEmfPointL p;
        if (DecodePoint(R, p)) S().Position = p;
        return true;
      }
      case EMR_SAVEDC:
        // Saves beyond the stack's depth are counted, so that their restores
        // do not take back a state saved before them.
        if (FCurrent >= MaxSavedStates) {
          ++FOverflow;
          return true;
        }
        FStates[static_cast<std::size_t>(FCurrent) + 1] = S();
        // Stored in the new top slot, not in the state being saved: RESTOREDC reads it from the
        // oldest slot that it gives up.
        std::copy(C.Transform, C.Transform + 6, FStates[static_cast<std::size_t>(FCurrent) + 1].SavedTransform);
        ++FCurrent;
        return true;
      case EMR_RESTOREDC: {
        // The count says which state comes back: a negative one counts from
        // the last saved, a positive one from the first; one that names no
        // saved state restores nothing, as the player has it.
        std::uint32_t v = 0;
        if (!DecodeValue(R, v)) return true;
        const std::int64_t n = static_cast<std::int32_t>(v), depth = std::int64_t(FCurrent) + FOverflow;
        // With three saves, -1 gives drop 1, 1 gives drop 3 - 0 = 3 and 3 gives drop 1. A value of
        // 4 gives 0 and is ignored, as is -4, whose drop is larger than the depth.
        const std::int64_t drop = n < 0 ? -n : depth - (n - 1);
        if (n == 0 || drop <= 0 || drop > depth) return true;
        // Saves beyond the stack's depth are given back first.
        const std::int64_t overflow = std::min<std::int64_t>(drop, FOverflow);
        FOverflow -= static_cast<int>(overflow);
        const int states = static_cast<int>(drop - overflow);
        if (states == 0) return true;
        // With FCurrent at 3 and two states to give back this is slot 2, which was filled when
        // slot 1 was current; its transform therefore belongs to the state that returns.
        const TEnumState& oldest = FStates[static_cast<std::size_t>(FCurrent - states + 1)];
        std::copy(oldest.SavedTransform, oldest.SavedTransform + 6, C.Transform);
        FCurrent -= states;
        // The state that returns may have another clip than the one open on the page.
        ApplyClip();
        return true;
      }
      case EMR_INTERSECTCLIPRECT:
      case EMR_EXCLUDECLIPRECT: {
        TEmfRectL r;
        if (!DecodeRect(R, r)) return true;
        QPainterPath path;
        // The rectangle is made into a path before it is mapped, so that under a rotating
        // transform it stays a turned rectangle and does not grow to its bounding box.
        path.addRect(QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized());
        const float* t = C.Transform;
        CombineClip(QTransform(t[0], t[1], t[2], t[3], t[4], t[5]).map(path),
                    R.Type == EMR_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF);
        return true;
      }
      case EMR_EXTSELECTCLIPRGN: {
        TEmfClipRegion c;
        if (!DecodeClipRegion(R, c)) return true;
        if (c.Rects.empty()) {
          // An empty region in copy mode takes the clip away; in the other modes the record
          // changes nothing.
          if (c.Mode == RGN_COPY) {
            S().Clipped = false;
            S().Clip = QPainterPath();
            ApplyClip();
          }
          return true;
        }
        // The region's rectangles are in the metafile's device pixels.
        QPainterPath path;
        for (const TEmfRectL& r : c.Rects)
          path.addRect(QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized());
        // Under the winding rule simplified() unites the rectangles; with odd-even filling, places
        // covered by two of them would count as outside.
        path.setFillRule(Qt::WindingFill);
        CombineClip(QTransform::fromScale(FDeviceScaleX, FDeviceScaleY).map(path.simplified()), c.Mode);
        return true;
      }
      case EMR_SETWORLDTRANSFORM: {
        TEmfXForm x;
        if (!DecodeXForm(R, x)) return true;
        const float m1[6] = {x.M11, x.M12, x.M21, x.M22, x.Dx, x.Dy};
        const float m2[6] = {static_cast<float>(FDeviceScaleX * Ratio(S().ViewportExtent.Cx, S().WindowExtent.Cx)), 0,
                             0, static_cast<float>(FDeviceScaleY * Ratio(S().ViewportExtent.Cy, S().WindowExtent.Cy)),
                             0, 0};
        TMavaPDFCanvas::MultiplyTransform(m1, m2, FTransform);
        // A product with an infinite or NaN member would put unusable numbers into the page, so
        // the canvas keeps its previous transform then.
        if (std::all_of(FTransform, FTransform + 6, [](float v) { return std::isfinite(v); }))
          std::copy(FTransform, FTransform + 6, C.Transform);
        return true;
      }
      case EMR_SELECTOBJECT: {
        std::uint32_t handle = 0;
        if (!DecodeValue(R, handle)) return true;
        return SelectObject(handle);
      }
      case EMR_CREATEPEN: {
        TEmfCreatePen p;
        if (!DecodeCreatePen(R, p)) return true;
        if (TEnumEntry* e = Entry(p.Handle)) {
          *e = TEnumEntry{};
          e->Kind = TEntryKind::Pen;
          e->Color = p.Color;
          e->PenStyle = p.Style;
          // A width of 0 or less counts as one logical unit.
          e->PenWidth = std::max(1, p.Width);
        }
        return true;
      }
      case EMR_EXTCREATEPEN: {
        TEmfExtCreatePen p;
        if (!DecodeExtCreatePen(R, p)) return true;
        if (TEnumEntry* e = Entry(p.Handle)) {
          *e = TEnumEntry{};
          e->Kind = TEntryKind::Pen;
          e->Color = p.Color;
          e->PenStyle = p.Style;
          e->PenWidth = std::max<double>(1, p.Width);
        }
        FUserDash.clear();
        for (std::uint32_t v : p.StyleEntries) FUserDash.push_back(static_cast<std::uint8_t>(v & 0xFF));
        return true;
      }
      case EMR_CREATEBRUSHINDIRECT: {
        TEmfCreateBrush b;
        if (!DecodeCreateBrush(R, b)) return true;
        if (TEnumEntry* e = Entry(b.Handle)) {
          *e = TEnumEntry{};
          e->Kind = TEntryKind::Brush;
          e->Color = b.Color;
          // Only the null style is told apart; a brush of another style fills solid in its colour.
          e->BrushInvisible = b.Style == BS_NULL;
        }
        return true;
      }
      case EMR_EXTCREATEFONTINDIRECTW: {
        TEmfCreateFont f;
        if (!DecodeCreateFont(R, f)) return true;
        if (TEnumEntry* e = Entry(f.Handle)) {
          *e = TEnumEntry{};
          e->Kind = TEntryKind::Font;
          e->Font = MeasureFont(f.Font);
        }
        return true;
      }
      case EMR_DELETEOBJECT: {
        std::uint32_t handle = 0;
        // Selecting an object copies its values into the state, so deleting one that is selected
        // does not change what is drawn with it.
        if (DecodeValue(R, handle))
          if (TEnumEntry* e = Entry(handle)) *e = TEnumEntry{};
        return true;
      }
      case EMR_ELLIPSE:
      case EMR_RECTANGLE: {
        TEmfRectL b;
        if (!DecodeRect(R, b) || (S().PenInvisible && S().BrushInvisible)) return true;
        ApplyFill();
        const TRect r = C.RectToPage(TRect{double(b.Left), double(b.Top), double(b.Right), double(b.Bottom)});
        if (R.Type == EMR_ELLIPSE) C.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        else C.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
        Paint();
        return true;
      }
      case EMR_ROUNDRECT: {
        TEmfRoundRect rr;
        if (!DecodeRoundRect(R, rr)) return true;
        // Sorts the corners first, so that a box given from right to left or from bottom to top
        // rounds its corners in the same way.
        const TRect b = TMavaPDFCanvas::NormalizeRect(
            TRect{double(rr.Box.Left), double(rr.Box.Top), double(rr.Box.Right), double(rr.Box.Bottom)});
        ApplyFill();
        C.RoundRectDevice(b.Left, b.Top, b.Right, b.Bottom, rr.Corner.Cx, rr.Corner.Cy);
        Paint();
        return true;
      }
      case EMR_LINETO: {
        TEmfPointL p;
        if (!DecodePoint(R, p)) return true;
        ApplyPen();
        if (S().Position != TEmfPointL{}) {
          C.MoveToDevice(S().Position.X, S().Position.Y);
          S().Position = TEmfPointL{};
        }
        C.LineToDevice(p.X, p.Y);
        FPendingLine = true;
        return true;
      }
      case EMR_GDICOMMENT:
        Comment(R);
        return true;
      case EMR_BITBLT:
      case EMR_STRETCHBLT:
      case EMR_ALPHABLEND:
      case EMR_STRETCHDIBITS:
        Bitmap(R);
        return true;
      case EMR_EXTTEXTOUTW: {
        TEmfText t;
        if (DecodeText(R, t)) Text(t);
        return true;
      }
      default:
        return true;
    }
  }

  // The order matters: the open path is stroked while its clip still holds, and the clip's saved
  // state is closed before PdfDrawMetafile closes the outer one.
  void Finish() {
    if (FPendingLine) StrokePending();
    if (FClipOpen) {
      Restore();
      FClipOpen = false;
    }
  }

  // Metafile device pixels to PDF points (the page's own scale).
  void SetDeviceScale(double X, double Y) {
    FDeviceScaleX = X;
    FDeviceScaleY = Y;
  }

private:
  // "q" and "Q" with the caches of what the canvas last received, so that
  // after a restore they name what the reader has in effect again.
  struct TCaches {
    std::int64_t StrokeColor, FillColor, PenStyle;
    double LineWidth;
  };
  // Calls pair up like brackets with Restore. A canvas restore without the caches would leave them
  // naming colours that are no longer in effect, and the next shape would then skip an operator it
  // needs.
  void Save() {
    FSavedCaches.push_back({FStrokeColor, FFillColor, FPenStyle, FLineWidth});
    C.SaveState();
  }
  void Restore() {
    C.RestoreState();
    if (FSavedCaches.empty()) return;
    const TCaches& c = FSavedCaches.back();
    FStrokeColor = c.StrokeColor;
    FFillColor = c.FillColor;
    FPenStyle = c.PenStyle;
    FLineWidth = c.LineWidth;
    FSavedCaches.pop_back();
  }

  // The clip of the current state combined with Device (PDF points, y down)
  // as the region modes combine them.
  void CombineClip(const QPainterPath& Device, std::uint32_t Mode) {
    TEnumState& s = S();
    // Everything the page could reach stands for "no clip" as an operand.
    QPainterPath all;
    all.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
    // An unclipped state takes part as one very large square: intersecting gives Device itself,
    // and excluding gives the square with a hole. A mode outside the five leaves the clip as it
    // was.
    const QPainterPath current = s.Clipped ? s.Clip : all;
    switch (Mode) {
      case RGN_AND: s.Clip = current.intersected(Device); break;
      case RGN_OR: s.Clip = current.united(Device); break;
      case RGN_XOR: s.Clip = current.united(Device).subtracted(current.intersected(Device)); break;
      case RGN_DIFF: s.Clip = current.subtracted(Device); break;
      case RGN_COPY: s.Clip = Device; break;
      default: return;
    }
    s.Clipped = true;
    ApplyClip();
  }

  // PDF can only narrow a clip, so each clip of the records is drawn in a
  // "q" of its own over the page's unclipped state: a new clip first
  // restores that state.
  void ApplyClip() {
    const TEnumState& s = S();
    // Nothing to write when the page already shows the wanted clip: neither side has one, or both
    // have the same path.
    if (s.Clipped == FClipOpen && (!s.Clipped || s.Clip == FAppliedClip)) return;
    if (FPendingLine) StrokePending();
    if (FClipOpen) {
      Restore();
      FClipOpen = false;
    }
    if (!s.Clipped || !C.Page()) return;
    Save();
    // From here on a saved state is owed to the page, which the next change of clip or Finish
    // gives back.
    FClipOpen = true;
    FAppliedClip = s.Clip;
    // PDF's y axis runs up from the foot of the page, so on a page 842 points high a clip point at
    // y = 100 is written at 742.
    const double h = C.Page()->PageHeight();
    if (s.Clip.isEmpty()) {
      // The clip operator needs a path to work on; a rectangle without area lets nothing through.
      C.Rectangle(0, 0, 0, 0);  // clipped to nothing
    } else {
      for (int i = 0; i < s.Clip.elementCount(); ++i) {
        const QPainterPath::Element e = s.Clip.elementAt(i);
        if (e.isMoveTo()) {
          if (i > 0) C.ClosePath();
          C.MoveTo(e.x, h - e.y);
        } else if (e.isLineTo()) {
          C.LineTo(e.x, h - e.y);
        } else if (e.isCurveTo() && i + 2 < s.Clip.elementCount()) {
          // Qt stores a cubic curve as three elements, the first control point followed by the
          // second one and the end, so two more are used up here.
          const QPainterPath::Element b = s.Clip.elementAt(i + 1), c = s.Clip.elementAt(i + 2);
          C.CurveTo(e.x, h - e.y, b.x, h - b.y, c.x, h - c.y);
          i += 2;
        }
      }
      C.ClosePath();
    }
    if (s.Clip.fillRule() == Qt::OddEvenFill)
      C.ClipEvenOdd();
    else
      C.Clip();
    // The clip operator takes effect when the path is ended; ending it without painting keeps the
    // outline itself off the page.
    C.EndPath();
  }

  // A window extent of 0 gives a ratio of 1 instead of a division by zero.
  static double Ratio(std::int32_t Viewport, std::int32_t Window) {
    return Window == 0 ? 1.0 : static_cast<double>(Viewport) / Window;
  }

  // Handle n (from 1) names entry n - 1; handles outside the table name none.
  TEnumEntry* Entry(std::uint32_t Handle) {
    if (Handle == 0 || Handle > FObjects.size()) return nullptr;
    return &FObjects[Handle - 1];
  }

  void StrokePending() {
    FPendingLine = false;
    C.Stroke();
  }

  // Rebuilds the transform from window, viewport and device scale. With a scale of 0.25, a
  // viewport extent of 800 over a window extent of 400 and origins of 40 and 20, a is 0.25 * 2 =
  // 0.5 and e is 0.25 * 40 - 0.5 * 20 = 0. The window point x = 20 then lands on 10, which is the
  // viewport origin 40 at the page's scale.
  void UpdateMapping() {
    if (FPendingLine) StrokePending();
    const TEnumState& s = S();
    // The viewport is in the metafile's device pixels, which the page's
    // scale takes to PDF points.
    const double a = FDeviceScaleX * Ratio(s.ViewportExtent.Cx, s.WindowExtent.Cx);
    const double d = FDeviceScaleY * Ratio(s.ViewportExtent.Cy, s.WindowExtent.Cy);
    // A window point at the window origin lands on the viewport origin.
    const double e = FDeviceScaleX * s.ViewportOrigin.X - a * s.WindowOrigin.X;
    const double f = FDeviceScaleY * s.ViewportOrigin.Y - d * s.WindowOrigin.Y;
    const float t[6] = {static_cast<float>(a), 0, 0, static_cast<float>(d), static_cast<float>(e),
                        static_cast<float>(f)};
    if (std::all_of(t, t + 6, [](float v) { return std::isfinite(v); })) std::copy(t, t + 6, C.Transform);
  }

  bool SelectObject(std::uint32_t Handle) {
    TEnumState& s = S();
    // The top bit marks a stock object, which needs no table entry: 0 to 4 are brushes from white
    // to black, 5 is the null brush, 6 and 7 are the white and black pens and 8 is the null pen.
    // Other stock numbers, the fonts among them, change nothing.
    if (Handle & 0x80000000u) {
      static constexpr std::uint32_t Brushes[5] = {0xFFFFFF, 0xAAAAAA, 0x808080, 0x666666, 0x000000};
      const std::uint32_t n = Handle & 0x7FFFFFFFu;
      if (n <= 4) {
        s.BrushInvisible = false;
        s.BrushColor = Brushes[n];
      } else if (n == 5) {
        s.BrushInvisible = true;
      } else if (n == 6 || n == 7) {
        s.PenInvisible = false;
        s.PenColor = n == 6 ? 0xFFFFFF : 0;
      } else if (n == 8) {
        s.PenInvisible = true;
      }
      return true;
    }
    const TEnumEntry* e = Entry(Handle);
    if (!e) return true;  // no such handle: the record is ignored
    switch (e->Kind) {
      case TEntryKind::Pen:
        s.PenColor = e->Color;
        s.PenStyle = e->PenStyle;
        s.PenWidth = e->PenWidth;
        // A pen of the null style draws nothing, as the stock null pen.
        s.PenInvisible = (e->PenStyle & PS_STYLE_MASK) == PS_NULL;
        return true;
      case TEntryKind::Brush:
        s.BrushColor = e->Color;
        s.BrushInvisible = e->BrushInvisible;
        return true;
      case TEntryKind::Font:
        s.HasFont = true;
        s.Font = e->Font;
        return true;
      case TEntryKind::Empty:
        // Selecting a slot without an object ends the page's drawing: Record passes the false on
        // and PdfDrawMetafile leaves its loop. What was drawn so far stays, and Finish still runs.
        return false;
    }
    return true;
  }

  void ApplyPen() {
    const TEnumState& s = S();
    if (s.PenInvisible) {
      // No pen goes out, and the caches are cleared, so the next visible pen writes its colour,
      // dash and width anew.
      FStrokeColor = -1;
      FPenStyle = -1;
      FLineWidth = -1;
      return;
    }
    if (FStrokeColor != static_cast<std::int64_t>(s.PenColor)) {
      C.SetStrokeColor(static_cast<std::int32_t>(s.PenColor));
      FStrokeColor = s.PenColor;
    }
    // A style with one of its low three bits set is written even when the number is unchanged,
    // since the dash lengths behind the same number can differ.
    if (FPenStyle != static_cast<std::int64_t>(s.PenStyle) || FPenStyle == 0x10107 || (FPenStyle >= 0 && (FPenStyle & 7) != 0)) {
      WriteDash(s.PenStyle);
      FPenStyle = s.PenStyle;
    }
    if (FLineWidth != s.PenWidth) {
      C.SetLineWidth(s.PenWidth * C.Scale());
      FLineWidth = s.PenWidth;
    }
  }

  void WriteDash(std::uint32_t Style) {
    std::vector<int> v;
    switch (Style) {
      case 0:
        break;
      case 1:
        v = {4, 4};
        break;
      case 2:
        v = {1, 1};
        break;
      case 3:
        v = {4, 1, 1, 1};
        break;
      case 4:
        v = {4, 1, 1, 1, 1, 1};
        break;
      default:
        for (std::uint8_t d : FUserDash) {
          int n = RoundToInt(d * C.Scale());
          // A dash length that is not zero keeps at least one point: 3 at a scale of 0.1 rounds to
          // 0 and is raised to 1.
          if (n == 0 && d != 0) n = 1;
          v.push_back(n);
        }
        break;
    }
    // SetDash takes the highest index, not the count: {4, 4} is passed with 1, and an empty
    // pattern, which means a solid line, with -1.
    if (v.empty()) C.SetDash(nullptr, -1, 0);
    else C.SetDash(v.data(), static_cast<int>(v.size()) - 1, 0);
  }

  void ApplyFill() {
    if (FPendingLine) StrokePending();
    ApplyPen();
    const TEnumState& s = S();
    if (!s.BrushInvisible) SetFill(s.BrushColor);
    if (!s.PenInvisible && FStrokeColor != static_cast<std::int64_t>(s.PenColor)) {
      C.SetStrokeColor(static_cast<std::int32_t>(s.PenColor));
      FStrokeColor = s.PenColor;
    }
  }

  void SetFill(std::uint32_t Color) {
    // Brushes and text share PDF's one fill colour and therefore this one cache, so a shape drawn
    // after text gets its brush colour written again.
    if (FFillColor == static_cast<std::int64_t>(Color)) return;
    C.SetFillColor(static_cast<std::int32_t>(Color));
    FFillColor = Color;
  }

  // Chooses the painting operator by what is visible. With neither pen nor brush the path is still
  // ended, so that it does not run into the next shape.
  void Paint() {
    const TEnumState& s = S();
    if (s.BrushInvisible) {
      if (s.PenInvisible) C.EndPath();
      else C.Stroke();
    } else {
      if (s.PenInvisible) C.Fill();
      else C.FillStroke();
    }
  }

  // Fills a logical rectangle with the current brush and draws no outline, whatever the pen. It
  // serves text backgrounds and blits that carry no bitmap.
  void FillRect(const TRect& Box) {
    if (S().BrushInvisible) return;
    SetFill(S().BrushColor);
    const TRect r = C.RectToPage(Box);
    C.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    C.Fill();
  }

  void Comment(const TEmfRecord& R) {
    std::vector<std::uint8_t> d;
    // The first byte tells the kind of marker. Kind 0 has a level in byte 1 and its title from
    // byte 2, kind 1 has a name from byte 1, and kind 2 has four 32-bit coordinates from byte 1
    // and its target from byte 17.
    if (!DecodeComment(R, d) || d.size() < 2) return;
    TMavaPDFDocument& doc = C.Document();
    const TMavaPDFCanvas::TPoint at = C.DeviceToPage(S().Position.X, S().Position.Y);
    switch (d[0]) {
      case 0:
        if (d.size() >= 3) doc.AddOutline(Utf8Of(std::span(d).subspan(2)), d[1], at.Y);
        break;
      case 1: {
        // A name that is empty or taken already is no destination; the page goes on.
        const std::string name = Utf8Of(std::span(d).subspan(1));
        if (!name.empty() && !doc.NamedDestination(name)) doc.AddBookmark(name, at.Y);
        break;
      }
      case 2: {
        // Four coordinates end at byte 16, so a link needs at least 18 bytes for a target of one
        // character.
        if (d.size() <= 17) break;
        auto i32 = [&](std::size_t k) {
          return static_cast<std::int32_t>(std::uint32_t(d[k]) | (std::uint32_t(d[k + 1]) << 8) |
                                           (std::uint32_t(d[k + 2]) << 16) | (std::uint32_t(d[k + 3]) << 24));
        };
        TMavaPDFCanvas::TPoint a, b;
        C.RectCornersToPage(TRect{double(i32(1)), double(i32(5)), double(i32(9)), double(i32(13))}, a, b);
        doc.AddLink(TPdfRect{a.X, a.Y, b.X, b.Y}, Utf8Of(std::span(d).subspan(17)));
        break;
      }
      default:
        break;
    }
  }

  void Text(const TEmfText& T) {
    TEnumState& s = S();
    if (!s.HasFont) return;  // no font selected: GDI's default font is not one of ours
    const TEnumFont& font = s.Font;
    // A negative height is used unrounded as the font size; otherwise the em height worked out by
    // MeasureFont stands in.
    const double size = font.LogFont.Height < 0 ? -static_cast<double>(font.LogFont.Height) : font.EmHeight;
    C.SetFontFromLogFont(PdfLogFontOf(font.LogFont), size);
    // Glyph numbers are not characters and cannot be measured as text, so their width comes from
    // the record's advances alone. When advances are present they also replace the measured width
    // of ordinary text.
    const bool glyphs = (T.Options & ETO_GLYPH_INDEX) != 0;
    // The canvas measures at the font size, which is in logical units.
    std::int64_t w = glyphs ? 0 : RoundToInt(C.TextWidth(T.Text));
    if (!T.Dx.empty()) {
      w = 0;
      for (std::int32_t dx : T.Dx) w += dx;
      w = Clamp32(w);
    }
    const std::uint32_t align = s.TextAlign;
    double dx = 0;
    // Centre (6) contains the bit of right (2), and baseline (24) contains that of bottom (8), so
    // the wider value is tested first. A centred width of 101 gives dx = 50.
    if ((align & 6) == 6) dx = std::floor(static_cast<double>(w) / 2);
    else if (align & 2) dx = static_cast<double>(w);
    double dy = 0;
    if ((align & 24) == 24) dy = 0;
    else if (align & 8) dy = 0.95 * font.Descent;
    else dy = -0.95 * font.Ascent;
    const float* t = C.Transform;
    // FillRect draws a box with its sides along the page, so the opaque background is left out for
    // turned text.
    const bool rotated = font.Angle != 0 || std::fabs(t[1]) > 0.0001 || std::fabs(t[2]) > 0.0001;
    if ((T.Options & ETO_OPAQUE) && !s.BrushInvisible && !rotated)
      FillRect(TMavaPDFCanvas::NormalizeRect(
          TRect{double(T.Rect.Left), double(T.Rect.Top), double(T.Rect.Right), double(T.Rect.Bottom)}));
    // Comes after the background, which leaves the brush colour in effect; glyphs are painted with
    // the fill colour.
    SetFill(s.TextColor);
    const bool clip = T.Rect.Right > T.Rect.Left && T.Rect.Bottom > T.Rect.Top;
    if (clip) {
      // The text colour was set before this save, so it is still in effect, and still in the
      // cache, after the restore at the end.
      Save();
      const double l = double(T.Rect.Left) - 1, r = double(T.Rect.Right) - 1;
      const double top = double(T.Rect.Top) + 1, bottom = double(T.Rect.Bottom) + 1;
      C.MoveToDevice(l, top);
      C.LineToDevice(l, bottom);
      C.LineToDevice(r, bottom);
      C.LineToDevice(r, top);
      C.ClosePath();
      C.Clip();
      C.EndPath();
    }
    C.BeginText();
    const double alpha = font.Angle * 0.017453292519943295;
    const double ca = font.Angle == 0 ? 1.0 : std::cos(alpha), sa = font.Angle == 0 ? 0.0 : std::sin(alpha);
    const float m1[6] = {float(ca), float(sa), float(-sa), float(ca), 0, 0};
    // The off-diagonal members change sign because the transform has y running down and the text
    // matrix y running up. The page's scale is contained here, so the font size can stay in
    // logical units.
    const float m2[6] = {t[0], -t[1], -t[2], t[3], 0, 0};
    float m[6];
    TMavaPDFCanvas::MultiplyTransform(m1, m2, m);
    const double x0 = T.Reference.X, y0 = T.Reference.Y;
    const double x = x0 - std::nearbyint(dx * ca + dy * sa);
    // The offsets turn with the text. For upright text aligned to the top with an ascent of 100,
    // dy is -95 and the baseline comes to lie 95 units below the reference point; at 90 degrees
    // the same 95 units go to the right.
    const double y = y0 - std::nearbyint(dy * ca - dx * sa);
    const TMavaPDFCanvas::TPoint p = C.DeviceToPage(x, y);
    C.SetTextMatrix(m[0], m[1], m[2], m[3], p.X, p.Y);
    if (glyphs) {
      std::vector<std::uint16_t> ids(T.Text.begin(), T.Text.end());
      C.ShowGlyphs(ids.data(), static_cast<int>(ids.size()));
    } else {
      C.ShowText(T.Text, 0);
    }
    C.EndText();
    // Draws a rule along the text at distance o from the baseline, positive being below it. At
    // size 40 the underline lies 5 units below, the strike-out 13.3 above, and both are 40 / 15 =
    // 2.67 thick. It has to wait for EndText, as PDF allows no path within a text object.
    auto line = [&](double o) {
      const double sx = x0 - dx * ca - (dy - o) * sa, sy = y0 + dx * sa - (dy - o) * ca;
      const TMavaPDFCanvas::TPoint a = C.DeviceToPage(sx, sy);
      const TMavaPDFCanvas::TPoint b = C.DeviceToPage(sx + double(w) * ca, sy - double(w) * sa);
      // The rule is stroked with a pen borrowed from the text colour; the pen fields are put back
      // afterwards, so that later records draw with the pen they selected.
      const TEnumState saved = s;
      s.PenColor = s.TextColor;
      s.PenWidth = size / 15;
      s.PenStyle = PS_SOLID;
      s.PenInvisible = false;
      ApplyPen();
      C.MoveTo(a.X, a.Y);
      C.LineTo(b.X, b.Y);
      C.Stroke();
      s.PenColor = saved.PenColor;
      s.PenWidth = saved.PenWidth;
      s.PenStyle = saved.PenStyle;
      s.PenInvisible = saved.PenInvisible;
      ApplyPen();
    };
    if (font.LogFont.Underline) line(0.125 * size);
    if (font.LogFont.StrikeOut) line(-size / 3);
    // Lifts the clip together with the pen settings written under it, and the caches return to
    // match.
    if (clip) Restore();
  }

  void Bitmap(const TEmfRecord& R) {
    TEmfBitmap b;
    if (!DecodeBitmap(R, b)) return;
    if (!b.HasBitmap()) {
      // A pattern-copy blit without a bitmap is a plain fill of the destination with the brush;
      // other records without one draw nothing.
      if (R.Type != EMR_STRETCHDIBITS && R.Type != EMR_ALPHABLEND && b.Rop == PATCOPY)
        FillRect(TRect{double(b.XDest), double(b.YDest), double(Clamp32(std::int64_t(b.XDest) + b.CxDest)),
                       double(Clamp32(std::int64_t(b.YDest) + b.CyDest))});
      return;
    }
    std::int32_t srcW = b.CxSrc, srcH = b.CySrc;
    // A BITBLT copies without stretching, so the destination's size serves as the source's.
    if (R.Type == EMR_BITBLT || R.Type == EMR_ALPHABLEND) {
      srcW = b.CxDest;
      srcH = b.CyDest;
    }
    // Per-pixel alpha (premultiplied, as the format has it) and the
    // constant alpha of an alpha-blend record; the player draws with both.
    const bool perPixel = R.Type == EMR_ALPHABLEND && ((b.BlendFunction >> 24) & 0xFF) != 0;
    // The constant alpha is the third byte of the blend function and the alpha format the fourth:
    // 0x01800000 means per-pixel alpha and a constant of 128.
    const int constant = R.Type == EMR_ALPHABLEND ? static_cast<int>((b.BlendFunction >> 16) & 0xFF) : 255;
    TEmfXForm xf;
    if (R.Type != EMR_STRETCHDIBITS) xf = b.XFormSrc;
    DrawBitmap(b.XSrc, b.YSrc, srcW, srcH, b.XDest, b.YDest, b.CxDest, b.CyDest, b, xf, perPixel, constant);
  }

  void DrawBitmap(std::int32_t SrcX, std::int32_t SrcY, std::int32_t SrcW, std::int32_t SrcH, std::int32_t DstX,
                  std::int32_t DstY, std::int32_t DstW, std::int32_t DstH, const TEmfBitmap& B, const TEmfXForm& X,
                  bool PerPixelAlpha, int ConstantAlpha) {
    std::int32_t bitCount = 0, width = 0, height = 0;
    if (!DibHeader(B.Bmi, bitCount, width, height)) return;
    const QImage dib = DibToImage(B.Bmi, B.Bits, bitCount == 32 && PerPixelAlpha);
    if (dib.isNull()) return;
    TMavaPDFPicture picture;
    // Coverage below full: the picture goes out with its alpha channel as
    // a soft mask, so it blends onto the page as the page shows it.
    bool blended = false;
    if (bitCount == 32) {
      blended = PerPixelAlpha || ConstantAlpha < 255;
      QImage pixels = dib.convertToFormat(blended ? QImage::Format_ARGB32 : QImage::Format_RGB32);
      if (pixels.isNull()) return;
      if (ConstantAlpha < 255)
        for (int y = 0; y < pixels.height(); ++y) {
          // Scales each pixel's own coverage by the constant one, dropping the fraction: 200 with
          // a constant of 128 gives 200 * 128 / 255 = 100. The colours stay as they are.
          QRgb* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
          for (int x = 0; x < pixels.width(); ++x)
            line[x] = (line[x] & 0x00FFFFFFu) | (std::uint32_t(qAlpha(line[x]) * ConstantAlpha / 255) << 24);
        }
      picture.Bitmap = pixels;
      // The fourth byte has no further use once the coverage is split off, so the picture is
      // passed on as plain colour.
      picture.BitsPerPixel = 24;
    } else {
      // The source part, stretched over a bitmap of the header's size (or the
      // source's when the header is at least that big), on white.
      std::int32_t w = width, h = height;
      // A source part of 50 by 40 out of a 100 by 80 bitmap gives a 50 by 40 picture; a source
      // larger than the bitmap keeps the header's 100 by 80.
      if (width >= SrcW && height >= SrcH && SrcW > 0 && SrcH > 0) {
        w = SrcW;
        h = SrcH;
      }
      QImage out(w, h, QImage::Format_RGB32);
      if (out.isNull()) return;
      out.fill(Qt::white);
      {
        // The inner block ends the painter, so the image is no longer being painted on when the
        // picture takes it.
        QPainter p(&out);
        const QRectF source(SrcX + X.Dx, SrcY + X.Dy, SrcW * double(X.M11), SrcH * double(X.M22));
        if (source.isValid() && std::isfinite(source.width()) && std::isfinite(source.height()))
          p.drawImage(QRectF(0, 0, w, h), dib, source);
      }
      picture.Bitmap = out;
      // Drawing made the picture true colour; a 1-bit source is marked as such, so that it is
      // stored with a palette and not as JPEG.
      picture.BitsPerPixel = bitCount == 1 ? 1 : 24;
    }
    if (blended) SplitAlpha(picture);
    const float* t = C.Transform;
    // DrawImage takes an upright box, which cannot express a turn or a mirror; the small tolerance
    // keeps rounding noise off the longer route.
    const bool turned = std::fabs(t[1]) > 1e-6 || std::fabs(t[2]) > 1e-6 || t[0] < 0 || t[3] < 0 || DstW < 0 || DstH < 0;
    if (!turned) {
      const TRect dest = C.RectToPage(TRect{double(DstX), double(DstY), double(Clamp32(std::int64_t(DstX) + DstW)),
                                            double(Clamp32(std::int64_t(DstY) + DstH))});
      PdfAddImage(C.Document(), picture, &dest);
      return;
    }
    // A turned or mirrored canvas (or destination) maps the picture's unit
    // square through the whole transformation, as the player draws it: its
    // lower left corner at the destination's lower left, its sides along
    // the destination's, so nothing is resampled or bounded by a box.
    const std::string name = PdfAddImage(C.Document(), picture, nullptr);
    const double w = DstW, h = DstH;
    // The lower left corner is at DstY plus the height, since y still runs down here.
    const TMavaPDFCanvas::TPoint origin = C.DeviceToPage(DstX, double(DstY) + h);
    C.DrawXObject(name);
    Save();
    // The columns are the picture's sides in points. With t[0] = -0.25, t[3] = 0.25, no turn and a
    // size of 200 by 100 they are (-50, 0) and (0, 25), so the picture runs to the left of its
    // origin.
    C.Concat(t[0] * w, -t[1] * w, -t[2] * h, t[3] * h, origin.X, origin.Y);
    C.ExecuteXObject(name);
    Restore();
  }

  TMavaPDFCanvas& C;
  bool FPendingLine = false;
  // What the page last received. The type is wider than a colour, so that -1, meaning unknown,
  // cannot equal one.
  std::int64_t FStrokeColor = -1;
  std::int64_t FFillColor = -1;
  std::int64_t FPenStyle = -1;
  double FLineWidth = -1;
  std::vector<std::uint8_t> FUserDash;
  std::vector<TEnumEntry> FObjects;
  float FTransform[6] = {1, 0, 0, 1, 0, 0};
  // Slot 0 is the state the page starts with; the other ten hold saves. The array has a fixed
  // size, so the slots do not move.
  std::array<TEnumState, MaxSavedStates + 1> FStates;
  int FCurrent = 0;
  // Above 0 only while the ten slots are full, since a restore uses these counted saves up first.
  int FOverflow = 0;
  std::vector<TCaches> FSavedCaches;
  double FDeviceScaleX = 1, FDeviceScaleY = 1;
  // True while the clip's own saved state is open on the page; FAppliedClip has a meaning only
  // then.
  bool FClipOpen = false;
  QPainterPath FAppliedClip;
};

}  // namespace

// Draws one metafile on the canvas's current page. The scale is adjusted so that the page is a
// whole number of points across: 1240 pixels at 0.48 make 595.2, rounded to 595, which gives 595 /
// 1240 = 0.47984 for each pixel.
void PdfDrawMetafile(TMavaPDFCanvas& Canvas, const TMetafile& Metafile, double Scale, double VerticalFactor,
                     const void* Reference, bool Flag, double LimitLow, double LimitHigh) {
  const std::int32_t w = Metafile.Width(), h = Metafile.Height();
  TMavaPDFEnum converter(Canvas);
  Canvas.DrawScaleX = Scale;
  Canvas.DrawScaleY = VerticalFactor;
  Canvas.DrawReference = Reference;
  Canvas.DrawFlag = Flag;
  Canvas.DrawLimitLow = LimitLow;
  Canvas.DrawLimitHigh = LimitHigh;
  TEnumState& s = converter.S();
  s.WindowExtent = TEmfSizeL{w, h};
  // The metafile's device pixels, a whole number of points across.
  converter.SetDeviceScale(w > 0 ? double(RoundToInt(w * Scale)) / w : Scale,
                           h > 0 ? double(RoundToInt(h * Scale)) / h : Scale);
  // Window and viewport start out equal, so one logical unit is one device pixel until the records
  // say otherwise.
  s.ViewportExtent = TEmfSizeL{w, h};
  // Clears what an earlier page left in the transform; the header record then sets the real
  // mapping.
  TMavaPDFCanvas::IdentityTransform(Canvas.Transform);
  Canvas.SaveState();
  // The destructor closes the saved state even when a record throws, so the page's saves and
  // restores stay balanced.
  struct TRestore {
    TMavaPDFCanvas& C;
    ~TRestore() { C.RestoreState(); }
  } restore{Canvas};
  for (const TEmfRecord& r : Metafile.Records())
    if (!converter.Record(r)) break;
  converter.Finish();
}

void PdfExportPages(std::int32_t Count, const std::function<std::unique_ptr<TMetafile>(std::int32_t)>& Page,
                    const TPdfExportSettings& Settings, const std::function<void(std::int32_t)>& Step,
                    TMavaPDFOutStream& Stream) {
  // The installed TrueType families, so that text keeps the report's fonts.
  TMavaPDFDocument doc(true, 0, &SystemFontFamilies());
  doc.NewDoc();
  doc.CompressionMethod = cmFlateDecode;
  // The width and height from the settings then replace those of A4.
  doc.SetPaperSize(psA4);
  doc.SetPageWidth(Settings.PageWidth);
  doc.SetPageHeight(Settings.PageHeight);
  doc.Info().SetCreationDate(NowAsDateTime());
  doc.Info().SetCreator(Settings.Creator);
  doc.Catalog().SetPageLayout(TPdfPageLayout::PlSinglePage);
  doc.Catalog().SetPageMode(TPdfPageMode::PmUseOutlines);
  if (Settings.JpegQuality >= 0) doc.JPEGQuality = Settings.JpegQuality;
  // The PDF page keeps the proportion of the report's first page.
  if (Count > 0)
    if (std::unique_ptr<TMetafile> first = Page(0); first && first->Width() > 0 && first->Height() > 0) {
      // The smaller ratio fits both sides: a first page of 1000 by 800 pixels on 595 by 842 points
      // gives min(0.595, 1.0525) = 0.595 and a PDF page of 595 by 476. Page(0) is called again in
      // the loop below, so Page must be able to deliver the same page twice.
      const float factor = std::min(float(doc.PageWidth()) / float(first->Width()),
                                    float(doc.PageHeight()) / float(first->Height()));
      doc.SetPageWidth(std::max(1, RoundToInt(first->Width() * double(factor))));
      doc.SetPageHeight(std::max(1, RoundToInt(first->Height() * double(factor))));
    }
  for (std::int32_t i = 0; i < Count; ++i) {
    TMavaPDFPage& page = doc.AddPage();
    // Reports the page before it is read and drawn; an empty Step is allowed.
    if (Step) Step(i);
    // A page that cannot be read stays blank, so the numbering holds.
    if (std::unique_ptr<TMetafile> mf = Page(i); mf && mf->Width() > 0 && mf->Height() > 0) {
      // Each metafile is fitted to its page by the smaller ratio, so one with other proportions
      // than the first stays within the page and leaves a margin.
      const double w = page.PageWidth(), h = page.PageHeight();
      PdfDrawMetafile(doc.Canvas(), *mf, std::min(w / mf->Width(), h / mf->Height()), h / mf->Height(), nullptr, true,
                      99.0, 101.0);
    }
  }
  // The stream is first touched here, so an exception while a page is being drawn leaves it
  // without a partial document.
  doc.SaveToStream(Stream, 0);
}
