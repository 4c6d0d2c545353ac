/*
 * Replays the records of an enhanced metafile on a QPainter, scaled so that the frame named in the
 * header fills a target rectangle. PlayEmfRecords decodes the header from the first record and
 * hands the others in order to one TPlayer, whose state plays the part of a device context: some
 * records change it, drawing records read it. Coordinates pass through the world transform, the
 * page transform, the frame map and the caller's own transform, in that order. While a path
 * bracket is open, outline records are gathered instead of painted. Arc outlines, path building,
 * font choice and bitmap decoding are free functions that work without a player.
 */
#include "drawing/MavaMetafilePlayer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <unordered_map>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QSet>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

namespace {

// Bitmaps larger than this many pixels are not drawn: a damaged header must
// not make playback allocate gigabytes.
constexpr std::uint64_t MaxBitmapPixels = std::uint64_t(1) << 26;
// Text whose em height exceeds this many device pixels is not drawn; such a
// size only comes from damaged data and would make the font engine crawl.
constexpr double MaxTextPixels = 16384.0;

// Red sits in the lowest byte, so 0x0000FF is pure red and 0xFF0000 pure blue. The top byte is
// ignored.
QColor ColorOf(std::uint32_t ColorRef) {
  return QColor(ColorRef & 0xFF, (ColorRef >> 8) & 0xFF, (ColorRef >> 16) & 0xFF);
}

// Both sides multiply row vectors (x' = x * M11 + y * M21 + Dx), so the elements are copied in
// place and products read from left to right.
QTransform ToQTransform(const TEmfXForm& X) {
  return QTransform(X.M11, X.M12, X.M21, X.M22, X.Dx, X.Dy);
}

// Tested before a transform becomes the world transform: one NaN or infinity would spread to every
// coordinate mapped through it.
bool Finite(const QTransform& T) {
  return std::isfinite(T.m11()) && std::isfinite(T.m12()) && std::isfinite(T.m21()) && std::isfinite(T.m22()) &&
         std::isfinite(T.dx()) && std::isfinite(T.dy());
}

// A rectangle of a drawing record (right and bottom exclusive) as the Qt
// rectangle whose outline and fill cover the same pixels.
QRectF BoxToQt(const TEmfRectL& R) {
  // Left 10 and right 20 give x 10 and width 9, so a one-pixel outline covers columns 10 to 19.
  // Swapped edges are sorted first, and a box one pixel wide or empty gets width 0 instead of a
  // negative one.
  double l = std::min(R.Left, R.Right), r = std::max(R.Left, R.Right);
  double t = std::min(R.Top, R.Bottom), b = std::max(R.Top, R.Bottom);
  return QRectF(l, t, std::max(0.0, r - l - 1), std::max(0.0, b - t - 1));
}

// Styles with no case here come out solid. That includes PS_USERSTYLE, whose dash pattern is set
// afterwards by the EMR_EXTCREATEPEN case of Play.
Qt::PenStyle PenStyleOf(std::uint32_t Style) {
  switch (Style & PS_STYLE_MASK) {
    case PS_DASH:
      return Qt::DashLine;
    case PS_DOT:
      return Qt::DotLine;
    case PS_DASHDOT:
      return Qt::DashDotLine;
    case PS_DASHDOTDOT:
      return Qt::DashDotDotLine;
    case PS_NULL:
      return Qt::NoPen;
    default:
      return Qt::SolidLine;
  }
}

// Any style other than null and hatched becomes a solid brush of the given colour.
QBrush BrushOf(std::uint32_t Style, std::uint32_t Color, std::uint32_t Hatch) {
  if (Style == BS_NULL) return QBrush(Qt::NoBrush);
  if (Style == BS_HATCHED) {
    // Indexed by the hatch number of the record, so the order of the entries matters. Numbers from
    // 6 up fall back to a solid fill.
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return QBrush(ColorOf(Color), Hatch < 6 ? hatches[Hatch] : Qt::SolidPattern);
  }
  return QBrush(ColorOf(Color));
}

// An entry of the handle table. Kind says which of the three values counts; the other two keep
// their defaults.
struct TObject {
  enum TKind { Pen, Brush, Font } Kind = Pen;
  QPen PenValue;
  QBrush BrushValue;
  TEmfLogFont FontValue;
};

// All that EMR_SAVEDC copies and EMR_RESTOREDC brings back. The handle table, the path being built
// and the dash budget lie outside it, so a restore does not undo changes to them.
struct TState {
  // In Qt a pen of width 0 is cosmetic: it stays one device pixel wide at any scale.
  QPen Pen{QColor(0, 0, 0), 0};
  QBrush Brush{QColor(255, 255, 255)};
  // Until a font is selected, DrawText ignores Font and takes a default one with a Height of -16.
  bool HasFont = false;
  TEmfLogFont Font;
  std::uint32_t TextAlign = 0;
  std::uint32_t TextColor = 0;
  std::uint32_t BkMode = OPAQUE;
  std::uint32_t BkColor = 0xFFFFFF;
  std::uint32_t PolyFillMode = ALTERNATE;
  std::uint32_t MapMode = MM_TEXT;
  std::uint32_t ArcDirection = AD_COUNTERCLOCKWISE;
  // The extents are read only in the isotropic and anisotropic modes. Starting at 1 they give a
  // scale of 1.
  QPointF WindowOrg, WindowExt{1, 1}, ViewportOrg, ViewportExt{1, 1};
  QTransform World;
  QPointF Position;
  // Clip counts only while this is true. An empty Clip with the flag set is an empty region, not
  // the absence of clipping.
  bool Clipped = false;
  QPainterPath Clip;  // picture device pixels
};

// Returns the outline to be painted. Except for a pie, Arc (if not null) also receives the open
// curve, which the EMR_ARCTO callers join to the current position; for a pie it is left untouched.
QPainterPath EmfArcOutlineImpl(std::uint32_t Type, const TEmfArc& A, std::uint32_t ArcDirection, QPainterPath* Arc) {
  QRectF box = BoxToQt(A.Box);
  QPointF c = box.center();
  double rx = box.width() / 2, ry = box.height() / 2;
  // The radial through a point meets the ellipse at this parametric angle
  // (counter-clockwise on the screen, as Qt counts).
  auto angle = [&](TEmfPointL P) {
    // A flat box has no radius to divide by. Both angles are then 0, and the sweep below becomes a
    // full turn.
    if (rx <= 0 || ry <= 0) return 0.0;
    // Dividing by the radii turns the ellipse into a circle; the minus turns the downward y axis
    // up. With centre (50, 50) and ry 20, the point (50, 30) gives atan2(1, 0), which is 90
    // degrees.
    return std::atan2(-(P.Y - c.y()) / ry, (P.X - c.x()) / rx) * 180 / M_PI;
  };
  double a0 = angle(A.Start), sweep = angle(A.End) - a0;
  // Brings the sweep to the side the direction asks for. From 90 to 0 degrees the difference is
  // -90: clockwise keeps it, counter-clockwise makes it 270. Equal radials give 0, which the loops
  // turn into a whole ellipse of 360 degrees.
  if (ArcDirection == AD_CLOCKWISE) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  QPainterPath path;
  // Starting at the centre makes arcTo draw the first radius as a line to the start of the arc;
  // closing the subpath adds the second.
  if (Type == EMR_PIE) {
    path.moveTo(c);
    path.arcTo(box, a0, sweep);
    path.closeSubpath();
  } else {
    // Moves to the start of the arc first, otherwise arcTo would draw a line to it from the path's
    // origin.
    path.arcMoveTo(box, a0);
    path.arcTo(box, a0, sweep);
    // Copied before the chord is closed, so that the caller gets a curve whose end can be
    // continued.
    if (Arc) *Arc = path;
    if (Type == EMR_CHORD) path.closeSubpath();
  }
  return path;
}

// Returns true when the record type belongs to path building, even if the record could not be
// decoded: a damaged one is dropped and not painted instead. False leaves the record to the main
// switch of Play, so state changes still work inside a bracket.
bool AddRecordToPathImpl(const TEmfRecord& R, QPainterPath& FPath, QPointF& Position, std::uint32_t ArcDirection) {
  // The current position may have been set before the path began, and the path knows nothing of
  // it. Only an empty path needs this; otherwise the line goes on from the path's own end.
  auto LineFromPosition = [&](QPainterPath& Path) {
    if (Path.elementCount() == 0) Path.moveTo(Position);
  };
  switch (R.Type) {
    case EMR_MOVETOEX:
    case EMR_LINETO: {
      TEmfPointL pt;
      if (!DecodePoint(R, pt)) return true;
      QPointF q(pt.X, pt.Y);
      if (R.Type == EMR_MOVETOEX) {
        FPath.moveTo(q);
      } else {
        LineFromPosition(FPath);
        FPath.lineTo(q);
      }
      Position = q;
      return true;
    }
    case EMR_POLYGON:
    case EMR_POLYGON16:
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16: {
      TEmfPoly poly;
      if (!DecodePoly(R, poly) || poly.Points.empty()) return true;
      bool to = R.Type == EMR_POLYLINETO || R.Type == EMR_POLYLINETO16 || R.Type == EMR_POLYBEZIERTO ||
                R.Type == EMR_POLYBEZIERTO16;
      bool bezier = R.Type == EMR_POLYBEZIER || R.Type == EMR_POLYBEZIER16 || R.Type == EMR_POLYBEZIERTO ||
                    R.Type == EMR_POLYBEZIERTO16;
      // Index of the first point still to be drawn. The "to" records continue from the current
      // position and use all their points; the others spend point 0 on the move.
      std::size_t first = 0;
      if (to) {
        LineFromPosition(FPath);
      } else {
        FPath.moveTo(poly.Points[0].X, poly.Points[0].Y);
        first = 1;
      }
      auto at = [&](std::size_t i) { return QPointF(poly.Points[i].X, poly.Points[i].Y); };
      if (bezier) {
        // Each curve takes three points after its start, and an incomplete group at the end is
        // ignored. An EMR_POLYBEZIER with 5 points draws one curve from points 1 to 3 and drops
        // point 4.
        for (std::size_t i = first; i + 2 < poly.Points.size(); i += 3) FPath.cubicTo(at(i), at(i + 1), at(i + 2));
      } else {
        for (std::size_t i = first; i < poly.Points.size(); ++i) FPath.lineTo(at(i));
      }
      if (R.Type == EMR_POLYGON || R.Type == EMR_POLYGON16) FPath.closeSubpath();
      Position = FPath.currentPosition();
      return true;
    }
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16: {
      TEmfPolyPoly pp;
      if (!DecodePolyPoly(R, pp)) return true;
      // Runs on across the figures: counts of 3 and 4 use points 0 to 2 and then 3 to 6. The
      // counts must not add up to more than the number of points.
      std::size_t at = 0;
      for (std::uint32_t count : pp.Counts) {
        for (std::uint32_t k = 0; k < count; ++k, ++at) {
          QPointF q(pp.Points[at].X, pp.Points[at].Y);
          if (k == 0)
            FPath.moveTo(q);
          else
            FPath.lineTo(q);
        }
        // A count of 0 has added no figure, so closing here would act on the figure before it.
        if (count > 0 && (R.Type == EMR_POLYPOLYGON || R.Type == EMR_POLYPOLYGON16)) FPath.closeSubpath();
      }
      return true;
    }
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: {
      TEmfRectL r;
      if (!DecodeRect(R, r)) return true;
      if (R.Type == EMR_RECTANGLE)
        FPath.addRect(BoxToQt(r));
      else
        FPath.addEllipse(BoxToQt(r));
      return true;
    }
    case EMR_ROUNDRECT: {
      TEmfRoundRect r;
      if (!DecodeRoundRect(R, r)) return true;
      // The record gives the full width and height of the corner ellipse, Qt wants radii. Going to
      // double before abs keeps the most negative integer from overflowing.
      FPath.addRoundedRect(BoxToQt(r.Box), std::abs(double(r.Corner.Cx)) / 2.0, std::abs(double(r.Corner.Cy)) / 2.0);
      return true;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO: {
      TEmfArc a;
      if (!DecodeArc(R, a)) return true;
      QPainterPath arc;
      QPainterPath outline = EmfArcOutlineImpl(R.Type, a, ArcDirection, &arc);
      if (R.Type == EMR_ARCTO) {
        // The arc is joined to what the path already holds: a line to the start of the curve, then
        // the curve itself. The current position moves to its end.
        LineFromPosition(FPath);
        if (arc.elementCount() > 0) FPath.lineTo(arc.elementAt(0).x, arc.elementAt(0).y);
        FPath.connectPath(arc);
        Position = FPath.currentPosition();
      } else {
        FPath.addPath(outline);
      }
      return true;
    }
    case EMR_CLOSEFIGURE:
      FPath.closeSubpath();
      return true;
    default:
      return false;
  }
}

// A dashed pen along an outline far longer than its dash (a picture's huge
// ellipse with a wide patterned pen) makes the painter stroke every dash of
// it, visible or not: millions of dashes take minutes. Beyond this many
// dashes a line is drawn solid; no drawing has dashes that dense.
constexpr double kMostDashesPerShape = 20000;
// Each dash costs the painter ten microseconds or more (wide round caps
// several times that), so a picture repeating a shape of just under that
// many dashes (sixty bytes a time) took 14 s for 12 KB. One playback strokes
// at most this many dashes in all; later patterned lines are drawn solid. A
// page of drawings holds far fewer.
constexpr double kMostDashesPerPicture = 50000;

// Holds the device context during one playback. It keeps a reference to the painter, which must
// outlive it, and changes the painter's transform, pen, brush, font and clip without putting them
// back; PlayEmfRecords does that with save and restore. Records must come in file order, as a
// selection refers to objects created earlier.
class TPlayer {
public:
  TPlayer(QPainter& Painter, const TEmfHeader& Header, const QRectF& Target) : P(Painter), FHeader(Header) {
    QRectF frame = EmfFramePixels(Header);
    FFrameMap = QTransform();
    // Qt applies these steps to a point in reverse: frame corner to zero, scale, then shift to the
    // target. With a frame at left 50 and 200 wide, and a target at left 10 and 100 wide, pixel
    // 150 lands at (150 - 50) * 0.5 + 10 = 60. An empty frame leaves the identity and avoids
    // dividing by zero.
    if (frame.width() > 0 && frame.height() > 0) {
      FFrameMap.translate(Target.left(), Target.top());
      FFrameMap.scale(Target.width() / frame.width(), Target.height() / frame.height());
      FFrameMap.translate(-frame.left(), -frame.top());
    }
    // Taken before any record touches the painter. clipPath() answers in the coordinates of the
    // transform in force now, so ApplyClip must set FCaller again before it puts this path back.
    FCaller = P.worldTransform();
    FCallerClipped = P.hasClipping();
    if (FCallerClipped) FCallerClip = P.clipPath();
    P.setBackground(QBrush(ColorOf(S.BkColor)));
  }

  void Play(const TEmfRecord& R);

private:
  QTransform PageTransform() const;
  // Logical coordinates to the painter's device. The leftmost factor is applied first, so the
  // order cannot be changed.
  QTransform Full() const { return S.World * PageTransform() * FFrameMap * FCaller; }
  QTransform DeviceToCaller() const { return FFrameMap * FCaller; }
  void ApplyClip();
  // Sets up the painter for one shape; LogicalLength is the length of the
  // outline the pen will follow (0 when unknown).
  void Prepare(bool WithBrush, double LogicalLength = 0);
  void SelectObject(std::uint32_t Handle);
  void DrawText(const TEmfText& T);
  void DrawBitmap(std::uint32_t Type, const TEmfBitmap& B);
  void ClipCombine(const QPainterPath& Device, std::uint32_t Mode);
  QPainterPath ArcOutline(std::uint32_t Type, const TEmfArc& A, QPainterPath* Arc) const {
    return EmfArcOutlineImpl(Type, A, S.ArcDirection, Arc);
  }
  bool AddToPath(const TEmfRecord& R) { return AddRecordToPathImpl(R, FPath, S.Position, S.ArcDirection); }
  double LogicalToDeviceScale() const {
    QTransform m = S.World * PageTransform();
    return std::sqrt(std::abs(m.determinant()));
  }

  QPainter& P;
  TEmfHeader FHeader;
  QTransform FFrameMap, FCaller;
  bool FCallerClipped = false;
  QPainterPath FCallerClip;
  TState S;
  // Saved states, oldest first. EMR_RESTOREDC counts from either end of it.
  std::vector<TState> FSaved;
  // Objects by handle. Selecting copies the value into S, so an entry can be replaced or erased
  // while it is in use.
  std::unordered_map<std::uint32_t, TObject> FObjects;
  // True between EMR_BEGINPATH and EMR_ENDPATH. FPath outlives the bracket until a record paints
  // it, clips with it or discards it.
  bool FInPath = false;
  QPainterPath FPath;  // logical units
  // The font last made by DrawText, with the description and em size it was made for.
  TEmfLogFont FTextFontKey;
  double FTextFontEm = 0;
  std::unique_ptr<QFont> FTextFont;
  std::unique_ptr<QFontMetricsF> FTextMetrics;
  // Only goes down during the playback, by the dashes of each shape that Prepare lets through.
  double FDashesLeft = kMostDashesPerPicture;
};

// Logical to picture device units, without the world transform. It is worked out anew from S on
// each call, so a changed mode, origin or extent takes effect with the next shape.
QTransform TPlayer::PageTransform() const {
  double sx = 1, sy = 1;
  auto perUnit = [&](double MillimetresPerUnit) {
    // Frame units are hundredths of a millimetre, so 100 of them give the pixels in one
    // millimetre.
    double pxPerMmX = FrameUnitsToPixelsX(FHeader, 100), pxPerMmY = FrameUnitsToPixelsY(FHeader, 100);
    sx = MillimetresPerUnit * pxPerMmX;
    sy = -MillimetresPerUnit * pxPerMmY;  // the y axis points up in the metric and English modes
  };
  switch (S.MapMode) {
    case MM_LOMETRIC:
      perUnit(0.1);
      break;
    case MM_HIMETRIC:
      perUnit(0.01);
      break;
    case MM_LOENGLISH:
      // A hundredth of an inch: 25.4 mm / 100. The next mode counts thousandths, and a twip is
      // 1/1440 inch.
      perUnit(0.254);
      break;
    case MM_HIENGLISH:
      perUnit(0.0254);
      break;
    case MM_TWIPS:
      perUnit(25.4 / 1440);
      break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      // A window extent of 0 cannot be divided by; that axis gets a scale of 1.
      sx = S.WindowExt.x() != 0 ? S.ViewportExt.x() / S.WindowExt.x() : 1;
      sy = S.WindowExt.y() != 0 ? S.ViewportExt.y() / S.WindowExt.y() : 1;
      // Both axes take the smaller scale, each with its own sign, so flips survive. Scales of 2
      // and -0.5 become 0.5 and -0.5.
      if (S.MapMode == MM_ISOTROPIC) {
        double m = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      break;
    default:
      break;
  }
  // device = (logical - window origin) * scale + viewport origin
  return QTransform(sx, 0, 0, sy, S.ViewportOrg.x() - S.WindowOrg.x() * sx, S.ViewportOrg.y() - S.WindowOrg.y() * sy);
}

// Builds the painter's clip from nothing: the caller's clip first, then the picture's clip cut
// with it, so a record cannot draw outside what the caller allowed. It leaves the world transform
// at FCaller, and the drawing methods set their own afterwards.
void TPlayer::ApplyClip() {
  P.setWorldTransform(FCaller);
  if (FCallerClipped)
    P.setClipPath(FCallerClip);
  else
    P.setClipping(false);
  if (S.Clipped) {
    // S.Clip is in picture device pixels. FFrameMap brings it to the caller's coordinates, and the
    // painter's transform does the rest.
    QPainterPath clip = FFrameMap.map(S.Clip);
    P.setClipPath(clip, FCallerClipped ? Qt::IntersectClip : Qt::ReplaceClip);
  }
}

// Merges a region given in picture device pixels into the current clip. Because the clip is kept
// in these units, later changes of the mapping do not move it.
void TPlayer::ClipCombine(const QPainterPath& Device, std::uint32_t Mode) {
  // Everything the picture could reach stands for "no clipping" when a mode
  // needs an operand.
  QPainterPath all;
  all.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
  // With no clip set, RGN_AND then yields just Device, and RGN_DIFF yields everything but Device.
  QPainterPath current = S.Clipped ? S.Clip : all;
  switch (Mode) {
    case RGN_AND:
      S.Clip = current.intersected(Device);
      break;
    case RGN_OR:
      S.Clip = current.united(Device);
      break;
    case RGN_XOR:
      S.Clip = current.united(Device).subtracted(current.intersected(Device));
      break;
    case RGN_DIFF:
      S.Clip = current.subtracted(Device);
      break;
    case RGN_COPY:
      S.Clip = Device;
      break;
    default:
      // An unknown mode leaves both the clip and the Clipped flag as they were.
      return;
  }
  S.Clipped = true;
  ApplyClip();
}

// Sum of the segment lengths, 0 for fewer than two points. For Bézier points it measures the
// control polygon, which is at least as long as the curve.
double PolylineLength(const QPolygonF& Points) {
  double length = 0;
  for (qsizetype i = 1; i < Points.size(); ++i) length += QLineF(Points[i - 1], Points[i]).length();
  return length;
}

// Sets transform, pen, brush and background from S, so it has to run before each shape: text,
// pixels and clip changes leave other values in the painter. It also decides whether a patterned
// pen may keep its dashes.
void TPlayer::Prepare(bool WithBrush, double LogicalLength) {
  const QTransform full = Full();
  P.setWorldTransform(full);
  QPen pen = S.Pen;
  if (pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen && LogicalLength > 0) {
    // The mean scale of the mapping, from its area factor: scales of 2 and 8 count as 4.
    const double scale = std::sqrt(std::abs(full.determinant()));
    double period = 0;
    for (qreal d : pen.dashPattern()) period += d;
    // Dash lengths count in pen widths; a pen of width 0 is one device pixel.
    const double unit = pen.widthF() > 0 ? std::max(pen.widthF(), 1.0) * scale : 1.0;
    // Counts repetitions of the pattern. A length of 3000 at scale 2 is 6000 pixels; a pen 5 wide
    // is 10 pixels, so a pattern of 6 pen widths takes 60 pixels and repeats 100 times. The lower
    // bound keeps the divisor above zero.
    const double dashes = LogicalLength * scale / std::max(period * unit, 1e-9);
    // Written as a negation so that a NaN count also ends in a solid line. A shape drawn solid
    // takes nothing from the budget.
    if (!(dashes <= std::min(kMostDashesPerShape, FDashesLeft)))
      pen.setStyle(Qt::SolidLine);
    else
      FDashesLeft -= dashes;
  }
  P.setPen(pen);
  P.setBrush(WithBrush ? S.Brush : QBrush(Qt::NoBrush));
  // In opaque mode Qt paints the gaps of dashed lines and hatched brushes in the background colour
  // set next.
  P.setBackgroundMode(S.BkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
  P.setBackground(QBrush(ColorOf(S.BkColor)));
}

// Handles with the top bit set name stock objects, which are not in the table. Stock objects
// without a case, and handles not found in the table, leave the current selection as it is.
void TPlayer::SelectObject(std::uint32_t Handle) {
  if (Handle & 0x80000000u) {
    switch (Handle) {
      case WHITE_BRUSH:
        S.Brush = QBrush(QColor(255, 255, 255));
        break;
      case LTGRAY_BRUSH:
        S.Brush = QBrush(QColor(192, 192, 192));
        break;
      case GRAY_BRUSH:
        S.Brush = QBrush(QColor(128, 128, 128));
        break;
      case DKGRAY_BRUSH:
        S.Brush = QBrush(QColor(64, 64, 64));
        break;
      case BLACK_BRUSH:
        S.Brush = QBrush(QColor(0, 0, 0));
        break;
      case NULL_BRUSH:
        S.Brush = QBrush(Qt::NoBrush);
        break;
      case WHITE_PEN:
        S.Pen = QPen(QColor(255, 255, 255), 0);
        break;
      case BLACK_PEN:
        S.Pen = QPen(QColor(0, 0, 0), 0);
        break;
      case NULL_PEN:
        S.Pen = QPen(Qt::NoPen);
        break;
      default:
        break;
    }
    return;
  }
  auto it = FObjects.find(Handle);
  if (it == FObjects.end()) return;
  switch (it->second.Kind) {
    case TObject::Pen:
      S.Pen = it->second.PenValue;
      break;
    case TObject::Brush:
      S.Brush = it->second.BrushValue;
      break;
    case TObject::Font:
      S.Font = it->second.FontValue;
      S.HasFont = true;
      break;
  }
}

// The mapping's scale goes into the font size, and the painter gets only a shift and a rotation.
// Letters are therefore made at their final size and stay upright even when the y axis of the
// mapping points up.
void TPlayer::DrawText(const TEmfText& T) {
  // Without text a record can still ask for its rectangle to be filled.
  if (T.Text.empty() && !(T.Options & ETO_OPAQUE)) return;
  QTransform full = Full();
  double scale = std::sqrt(std::abs(full.determinant()));
  // The scale is a divisor further down. The negated test also catches NaN.
  if (!(scale > 0) || !std::isfinite(scale)) return;
  TEmfLogFont lf = S.HasFont ? S.Font : TEmfLogFont{};
  if (!S.HasFont) lf.Height = -16;
  // A negative height is the em height itself; a positive one is the height of the whole character
  // cell and has to be converted.
  double logicalEm = lf.Height < 0 ? -double(lf.Height) : lf.Height;
  if (lf.Height > 0) {
    // Measures the cell at an em of 100 pixels and scales back. If the cell is 120 there, a height
    // of 24 means an em of 24 * 100 / 120 = 20.
    QFontMetricsF m(LogFontToQFont(lf, 100));
    double cell = m.ascent() + m.descent();
    if (cell > 0) logicalEm = lf.Height * 100.0 / cell;
  } else if (lf.Height == 0) {
    logicalEm = 16;
  }
  double deviceEm = logicalEm * scale;
  if (deviceEm > MaxTextPixels) return;

  // Opaque background of the rectangle, in logical units.
  if (T.Options & ETO_OPAQUE) {
    P.setWorldTransform(full);
    QRectF r = QRectF(QPointF(T.Rect.Left, T.Rect.Top), QPointF(T.Rect.Right, T.Rect.Bottom)).normalized();
    P.fillRect(r, ColorOf(S.BkColor));
  }
  // Text under half a pixel is skipped, but only after its rectangle has been filled.
  if (T.Text.empty() || deviceEm < 0.5) return;

  // Consecutive texts mostly share their font: it is made once.
  if (!FTextFont || !(FTextFontKey.Height == lf.Height && FTextFontKey.Weight == lf.Weight &&
                      FTextFontKey.Italic == lf.Italic && FTextFontKey.Underline == lf.Underline &&
                      FTextFontKey.StrikeOut == lf.StrikeOut && FTextFontKey.FaceName == lf.FaceName &&
                      FTextFontEm == deviceEm)) {
    // The em is part of the key because the same font under another mapping needs another size.
    // The escapement is not: it turns the painter, not the font.
    FTextFontKey = lf;
    FTextFontEm = deviceEm;
    FTextFont = std::make_unique<QFont>(LogFontToQFont(lf, deviceEm, P.device() ? P.device()->logicalDpiY() : 0));
    // Measured for the painter's device, so that widths and ascents match what is drawn there.
    FTextMetrics = P.device() ? std::make_unique<QFontMetricsF>(*FTextFont, P.device())
                              : std::make_unique<QFontMetricsF>(*FTextFont);
  }
  const QFont& font = *FTextFont;
  const QFontMetricsF& metrics = *FTextMetrics;
  QString text = QString::fromUtf16(T.Text.data(), static_cast<qsizetype>(T.Text.size()));

  // Advances in device pixels along the baseline.
  std::vector<double> advances;
  double width = 0;
  // The spacing array is in logical units and is scaled to device pixels. For glyph indices it is
  // not used, and the width comes from the font.
  if (!T.Dx.empty() && !(T.Options & ETO_GLYPH_INDEX)) {
    for (std::int32_t d : T.Dx) {
      advances.push_back(d * scale);
      width += d * scale;
    }
  } else {
    width = metrics.horizontalAdvance(text);
  }
  TEmfPointL ref = T.Reference;
  QPointF reference(ref.X, ref.Y);
  // In this mode the record's own reference point is ignored; the text starts at the current
  // position and moves it on at the end.
  if (S.TextAlign & TA_UPDATECP) reference = S.Position;
  // The direction of the baseline on the device: the mapping's own rotation
  // plus the font's escapement (counter-clockwise on the screen).
  QPointF origin = full.map(reference);
  // Maps a step of one unit along x to see which way the baseline runs on the device.
  QPointF xAxis = full.map(reference + QPointF(1, 0)) - origin;
  double baseAngle = std::atan2(xAxis.y(), xAxis.x()) * 180 / M_PI;
  // The escapement is in tenths of a degree: 900 means 90. Qt turns clockwise for positive angles
  // when y points down, hence the subtraction.
  double angle = baseAngle - lf.Escapement / 10.0;

  // Shift from the reference point to the left end of the baseline, in the turned device
  // coordinates.
  double dx = 0, dy = 0;
  // TA_CENTER (6) contains the bit of TA_RIGHT (2), so it serves as the mask of the horizontal
  // field. Testing single bits would take centred text for right-aligned text.
  std::uint32_t h = S.TextAlign & TA_CENTER;
  if (h == TA_CENTER)
    dx = -width / 2;
  else if (h == TA_RIGHT)
    dx = -width;
  // TA_BASELINE (24) likewise contains the bit of TA_BOTTOM (8). Since drawText places the
  // baseline, baseline alignment needs no shift.
  std::uint32_t v = S.TextAlign & TA_BASELINE;
  if (v == TA_TOP)
    dy = metrics.ascent();
  else if (v == TA_BOTTOM)
    dy = -metrics.descent();

  P.save();
  // The rectangle is in logical units, so this clip has to be set before the transform is replaced
  // below.
  if (T.Options & ETO_CLIPPED) {
    P.setWorldTransform(full);
    P.setClipRect(QRectF(QPointF(T.Rect.Left, T.Rect.Top), QPointF(T.Rect.Right, T.Rect.Bottom)).normalized(),
                  Qt::IntersectClip);
  }
  // Replaces the whole mapping, because origin is already a device point. Shifting before rotating
  // makes the text turn about its reference point.
  QTransform local;
  local.translate(origin.x(), origin.y());
  local.rotate(angle);
  P.setWorldTransform(local);
  P.setFont(font);
  P.setPen(ColorOf(S.TextColor));
  if (S.BkMode == OPAQUE)
    P.fillRect(QRectF(dx, dy - metrics.ascent(), width, metrics.ascent() + metrics.descent()), ColorOf(S.BkColor));
  // Whole strings keep their kerning and shaping; a spacing array that
  // differs from the font's own advances places the characters one by one.
  bool oneByOne = false;
  if (!advances.empty()) {
    // The tolerance is one pixel or 1 % of the width, whichever is more. For a width of 200 it is
    // 2 pixels: a natural width of 201 is drawn as one string, 203 character by character.
    double natural = metrics.horizontalAdvance(text);
    oneByOne = std::abs(natural - width) > std::max(1.0, 0.01 * std::abs(width));
  }
  if (!oneByOne) {
    P.drawText(QPointF(dx, dy), text);
  } else {
    double x = dx;
    for (qsizetype i = 0; i < text.size(); ++i) {
      // A surrogate pair must be drawn in one call to give its character. The advances count
      // UTF-16 units, so both of the pair's entries are added; the array must cover each unit of
      // the text.
      qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      P.drawText(QPointF(x, dy), text.mid(i, n));
      for (qsizetype k = 0; k < n; ++k) x += advances[static_cast<std::size_t>(i + k)];
      i += n - 1;
    }
  }
  P.restore();  // brings back the clip of the records as well
  // The width is in device pixels and the position in logical units, hence the division.
  if (S.TextAlign & TA_UPDATECP) S.Position = reference + QPointF(width / scale, 0);
}

// Paints a bitmap record, or a plain fill when a block transfer carries no bitmap. Negative
// destination sizes mirror the image.
void TPlayer::DrawBitmap(std::uint32_t Type, const TEmfBitmap& B) {
  P.setWorldTransform(Full());
  QRectF dest(B.XDest, B.YDest, B.CxDest, B.CyDest);
  // Without a source only pattern copy, black and white have a result here; other raster
  // operations draw nothing.
  if (!B.HasBitmap()) {
    if (Type == EMR_BITBLT || Type == EMR_STRETCHBLT) {
      if (B.Rop == PATCOPY && S.Brush.style() != Qt::NoBrush)
        P.fillRect(dest.normalized(), S.Brush);
      else if (B.Rop == BLACKNESS)
        P.fillRect(dest.normalized(), Qt::black);
      else if (B.Rop == WHITENESS)
        P.fillRect(dest.normalized(), Qt::white);
    }
    return;
  }
  // The top byte of the blend function says that the pixels carry their own alpha. The byte below
  // it, used further down, is one opacity for the whole image.
  bool alpha = Type == EMR_ALPHABLEND && ((B.BlendFunction >> 24) & 0xFF) != 0;
  QImage image = DibToImage(B.Bmi, B.Bits, alpha);
  if (image.isNull()) return;
  QRectF source(B.XSrc, B.YSrc, B.CxSrc, B.CySrc);
  if (Type == EMR_STRETCHDIBITS) {
    // Source rows of a bottom-up bitmap count from its last row.
    std::int32_t height = 0;
    if (B.Bmi.size() >= 12) height = B.Bmi[8] | (B.Bmi[9] << 8) | (B.Bmi[10] << 16) | (B.Bmi[11] << 24);
    // In an image 100 rows high, 20 rows from YSrc 10 start at 100 - 10 - 20 = 70 from the top. A
    // height that is not positive means the rows already count from the top.
    if (height > 0) source.moveTop(double(image.height()) - B.YSrc - B.CySrc);
  }
  // An empty or negative source rectangle stands for the whole image.
  if (source.width() <= 0 || source.height() <= 0) source = image.rect();
  bool flipX = dest.width() < 0, flipY = dest.height() < 0;
  if (flipX || flipY) {
    image = image.mirrored(flipX, flipY);
    // The source rectangle has to follow the mirrored pixels: in an image 100 wide, columns 10 to
    // 30 are found at 70 to 90 after the flip.
    source = QRectF(flipX ? image.width() - source.right() : source.left(),
                    flipY ? image.height() - source.bottom() : source.top(), source.width(), source.height());
    dest = dest.normalized();
  }
  double opacity = Type == EMR_ALPHABLEND ? ((B.BlendFunction >> 16) & 0xFF) / 255.0 : 1.0;
  P.save();
  // Multiplied, so that an opacity set by the caller stays in force.
  P.setOpacity(P.opacity() * opacity);
  P.drawImage(dest, image, source);
  P.restore();
}

// Carries out one record. A record that cannot be decoded is skipped and leaves the state
// untouched, so playback goes on with the next one.
void TPlayer::Play(const TEmfRecord& R) {
  // Inside a bracket outline records end here, unpainted. The rest, such as state changes, text
  // and bitmaps, go through the switch as usual.
  if (FInPath && AddToPath(R)) return;
  switch (R.Type) {
    case EMR_BEGINPATH:
      FInPath = true;
      FPath = QPainterPath();
      return;
    case EMR_ENDPATH:
      FInPath = false;
      return;
    case EMR_ABORTPATH:
      FInPath = false;
      FPath = QPainterPath();
      return;
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH: {
      if (FInPath) return;  // painting needs a closed bracket
      // The fill mode in force when the path is painted counts, not the one in force while it was
      // built.
      FPath.setFillRule(S.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
      Prepare(R.Type != EMR_STROKEPATH, R.Type == EMR_FILLPATH ? 0 : FPath.length());
      // Must follow Prepare, which has just set the selected pen. The length of 0 passed above
      // keeps a mere fill from using up dashes.
      if (R.Type == EMR_FILLPATH) P.setPen(Qt::NoPen);
      P.drawPath(FPath);
      // A path serves once; a second painting record finds it empty.
      FPath = QPainterPath();
      return;
    }
    case EMR_SELECTCLIPPATH: {
      std::uint32_t mode = 0;
      if (FInPath || !DecodeValue(R, mode)) return;
      FPath.setFillRule(S.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
      // Mapped to device pixels with the transforms of this moment.
      ClipCombine((S.World * PageTransform()).map(FPath), mode);
      FPath = QPainterPath();
      return;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO: {
      TEmfArc a;
      if (!DecodeArc(R, a)) return;
      QPainterPath arc;
      QPainterPath outline = ArcOutline(R.Type, a, &arc);
      // Same joining as in a path bracket, but in a path of its own that starts at the current
      // position.
      if (R.Type == EMR_ARCTO) {
        QPainterPath line(S.Position);
        if (arc.elementCount() > 0) line.lineTo(arc.elementAt(0).x, arc.elementAt(0).y);
        line.connectPath(arc);
        outline = line;
        S.Position = line.currentPosition();
      }
      // Open arcs get no brush, because Qt would fill them as if they were closed.
      Prepare(R.Type == EMR_CHORD || R.Type == EMR_PIE, outline.length());
      P.drawPath(outline);
      return;
    }
    case EMR_POLYGON:
    case EMR_POLYGON16:
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16: {
      TEmfPoly poly;
      if (!DecodePoly(R, poly) || poly.Points.empty()) return;
      QPolygonF points;
      points.reserve(static_cast<qsizetype>(poly.Points.size()) + 1);
      bool from = R.Type == EMR_POLYLINETO || R.Type == EMR_POLYLINETO16 || R.Type == EMR_POLYBEZIERTO ||
                  R.Type == EMR_POLYBEZIERTO16;
      // With the current position in front, points[0] is the start for both kinds of record, and
      // the drawing below need not tell them apart.
      if (from) points << S.Position;
      for (const TEmfPointL& p : poly.Points) points << QPointF(p.X, p.Y);
      bool filled = R.Type == EMR_POLYGON || R.Type == EMR_POLYGON16;
      // A polygon's closing edge is stroked too, so its length is added.
      Prepare(filled, PolylineLength(points) + (filled ? QLineF(points.back(), points.front()).length() : 0));
      if (filled) {
        P.drawPolygon(points, S.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
      } else if (R.Type == EMR_POLYBEZIER || R.Type == EMR_POLYBEZIER16 || R.Type == EMR_POLYBEZIERTO ||
                 R.Type == EMR_POLYBEZIERTO16) {
        QPainterPath path(points[0]);
        for (qsizetype i = 1; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
        P.drawPath(path);
      } else {
        P.drawPolyline(points);
      }
      if (from) S.Position = points.back();
      return;
    }
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16: {
      TEmfPolyPoly pp;
      if (!DecodePolyPoly(R, pp)) return;
      bool filled = R.Type == EMR_POLYPOLYGON || R.Type == EMR_POLYPOLYGON16;
      // One sum for the whole record, as Prepare runs once for all figures. It is an estimate: the
      // jumps from one figure to the next are counted as well.
      double length = 0;
      for (std::size_t k = 1; k < pp.Points.size(); ++k)
        length += QLineF(pp.Points[k - 1].X, pp.Points[k - 1].Y, pp.Points[k].X, pp.Points[k].Y).length();
      Prepare(filled, length);
      std::size_t at = 0;
      QPainterPath path;
      // Polygons are gathered in one path so that the fill rule sees them together and inner
      // figures can become holes. Polylines have no fill and are drawn one at a time.
      path.setFillRule(S.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
      for (std::uint32_t count : pp.Counts) {
        QPolygonF poly;
        for (std::uint32_t k = 0; k < count; ++k, ++at) poly << QPointF(pp.Points[at].X, pp.Points[at].Y);
        if (filled) {
          if (!poly.isEmpty()) poly << poly.front();
          path.addPolygon(poly);
          path.closeSubpath();
        } else {
          P.drawPolyline(poly);
        }
      }
      if (filled) P.drawPath(path);
      return;
    }
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_MOVETOEX:
    case EMR_LINETO: {
      TEmfPointL pt;
      if (!DecodePoint(R, pt)) return;
      QPointF q(pt.X, pt.Y);
      if (R.Type == EMR_SETWINDOWEXTEX) {
        // The fixed modes set their own scale, so extents sent while one is active are ignored.
        if (S.MapMode == MM_ISOTROPIC || S.MapMode == MM_ANISOTROPIC) S.WindowExt = q;
      } else if (R.Type == EMR_SETWINDOWORGEX) {
        S.WindowOrg = q;
      } else if (R.Type == EMR_SETVIEWPORTEXTEX) {
        if (S.MapMode == MM_ISOTROPIC || S.MapMode == MM_ANISOTROPIC) S.ViewportExt = q;
      } else if (R.Type == EMR_SETVIEWPORTORGEX) {
        S.ViewportOrg = q;
      } else if (R.Type == EMR_MOVETOEX) {
        S.Position = q;
      } else {
        Prepare(false, QLineF(S.Position, q).length());
        P.drawLine(S.Position, q);
        S.Position = q;
      }
      return;
    }
    case EMR_SETPIXELV: {
      TEmfPointL pt;
      std::uint32_t color = 0;
      if (!DecodePixel(R, pt, color)) return;
      P.setWorldTransform(Full());
      // Goes to the painter only. S.Pen is unchanged, and the next Prepare brings it back.
      P.setPen(QPen(ColorOf(color), 0));
      P.drawPoint(QPointF(pt.X, pt.Y));
      return;
    }
    case EMR_SETMAPMODE:
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_RESTOREDC:
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SETARCDIRECTION: {
      std::uint32_t v = 0;
      if (!DecodeValue(R, v)) return;
      switch (R.Type) {
        case EMR_SETMAPMODE:
          if (v >= MM_TEXT && v <= MM_ANISOTROPIC) {
            // Entering a scalable mode from a fixed one starts with extents of 1. Switching
            // between the two scalable modes keeps the extents already set.
            if (v != S.MapMode && (v == MM_ISOTROPIC || v == MM_ANISOTROPIC) &&
                !(S.MapMode == MM_ISOTROPIC || S.MapMode == MM_ANISOTROPIC)) {
              S.WindowExt = QPointF(1, 1);
              S.ViewportExt = QPointF(1, 1);
            }
            S.MapMode = v;
          }
          break;
        case EMR_SETBKMODE:
          S.BkMode = v;
          break;
        case EMR_SETPOLYFILLMODE:
          S.PolyFillMode = v;
          break;
        case EMR_SETTEXTALIGN:
          S.TextAlign = v;
          break;
        case EMR_SETTEXTCOLOR:
          S.TextColor = v;
          break;
        case EMR_SETBKCOLOR:
          S.BkColor = v;
          break;
        case EMR_RESTOREDC: {
          // Negative numbers count back from the latest save, positive ones from the first. With
          // three saved states, -1 picks index 2 and 1 picks index 0; 0 and numbers out of range
          // do nothing.
          std::int32_t n = static_cast<std::int32_t>(v);
          std::size_t target;
          if (n < 0) {
            // Widened to 64 bits before the sign change, since the most negative 32-bit value has
            // no positive counterpart.
            if (std::size_t(-std::int64_t(n)) > FSaved.size()) return;
            target = FSaved.size() - static_cast<std::size_t>(-std::int64_t(n));
          } else {
            if (n == 0 || std::size_t(n) > FSaved.size()) return;
            target = static_cast<std::size_t>(n) - 1;
          }
          S = FSaved[target];
          // Drops the restored state and all saved after it.
          FSaved.resize(target);
          // The clip lives in the painter as well, so copying S alone would leave the old one
          // active.
          ApplyClip();
          break;
        }
        case EMR_SELECTOBJECT:
          SelectObject(v);
          break;
        case EMR_DELETEOBJECT:
          FObjects.erase(v);
          break;
        case EMR_SETARCDIRECTION:
          if (v == AD_COUNTERCLOCKWISE || v == AD_CLOCKWISE) S.ArcDirection = v;
          break;
      }
      return;
    }
    case EMR_SAVEDC:
      // Saves beyond this depth are ignored, which bounds the memory a file can claim.
      if (FSaved.size() < 4096) FSaved.push_back(S);
      return;
    case EMR_SETWORLDTRANSFORM: {
      TEmfXForm x;
      if (!DecodeXForm(R, x)) return;
      QTransform t = ToQTransform(x);
      // A transform that cannot be inverted would flatten the drawing to a line or a point; the
      // previous one stays.
      if (Finite(t) && t.isInvertible()) S.World = t;
      return;
    }
    case EMR_MODIFYWORLDTRANSFORM: {
      TEmfModifyXForm m;
      if (!DecodeModifyXForm(R, m)) return;
      QTransform t = ToQTransform(m.XForm), w = S.World;
      switch (m.Mode) {
        case MWT_IDENTITY:
          w = QTransform();
          break;
        // Left puts the new transform before the old one, right after it. If the world doubles and
        // t shifts by 10, left maps x to (x + 10) * 2 and right to 2 * x + 10.
        case MWT_LEFTMULTIPLY:
          w = t * S.World;
          break;
        case MWT_RIGHTMULTIPLY:
          w = S.World * t;
          break;
        case MWT_SET:
          w = t;
          break;
        default:
          return;
      }
      if (Finite(w) && w.isInvertible()) S.World = w;
      return;
    }
    case EMR_CREATEPEN: {
      TEmfCreatePen p;
      // A handle with the top bit set would be taken for a stock object by SelectObject and could
      // not be found again. Handle 0 is refused too. The other create records follow the same
      // rule.
      if (!DecodeCreatePen(R, p) || (p.Handle & 0x80000000u) || p.Handle == 0) return;
      TObject o;
      o.Kind = TObject::Pen;
      // Widths of 0 and below give a one-pixel pen. Pens wider than 1 get round caps and joins.
      o.PenValue = QPen(ColorOf(p.Color), std::max(0, p.Width), PenStyleOf(p.Style),
                        p.Width > 1 ? Qt::RoundCap : Qt::SquareCap, p.Width > 1 ? Qt::RoundJoin : Qt::BevelJoin);
      FObjects[p.Handle] = o;
      return;
    }
    case EMR_EXTCREATEPEN: {
      TEmfExtCreatePen p;
      if (!DecodeExtCreatePen(R, p) || (p.Handle & 0x80000000u) || p.Handle == 0) return;
      TObject o;
      o.Kind = TObject::Pen;
      double width = std::min<double>(p.Width, 1e6);
      Qt::PenCapStyle cap = (p.Style & PS_ENDCAP_MASK) == PS_ENDCAP_SQUARE ? Qt::SquareCap
                            : (p.Style & PS_ENDCAP_MASK) == PS_ENDCAP_FLAT ? Qt::FlatCap
                                                                           : Qt::RoundCap;
      Qt::PenJoinStyle join = (p.Style & PS_JOIN_MASK) == PS_JOIN_BEVEL   ? Qt::BevelJoin
                              : (p.Style & PS_JOIN_MASK) == PS_JOIN_MITER ? Qt::MiterJoin
                                                                          : Qt::RoundJoin;
      // Cosmetic pens ignore the width in the record and stay one device pixel wide.
      if (!(p.Style & PS_GEOMETRIC)) width = 0;
      QPen pen(ColorOf(p.Color), width, PenStyleOf(p.Style), cap, join);
      if (p.BrushStyle == BS_NULL) pen.setStyle(Qt::NoPen);
      if ((p.Style & PS_STYLE_MASK) == PS_USERSTYLE && !p.StyleEntries.empty()) {
        QList<qreal> pattern;
        double unit = width > 0 ? width : 1;
        // Qt counts dashes in pen widths: for a pen 4 wide, entries of 8 and 4 become 2 and 1. The
        // lower bound keeps an entry of 0 from giving a dash of no length.
        for (std::uint32_t e : p.StyleEntries) pattern << std::max(std::min<double>(e, 1e6) / unit, 1e-3);
        // Qt needs pairs of dash and gap, so an odd pattern is repeated once: three entries become
        // six, with dashes and gaps swapped in the second half.
        if (pattern.size() % 2) pattern << pattern;
        pen.setDashPattern(pattern);
      }
      o.PenValue = pen;
      FObjects[p.Handle] = o;
      return;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      TEmfCreateBrush b;
      if (!DecodeCreateBrush(R, b) || (b.Handle & 0x80000000u) || b.Handle == 0) return;
      TObject o;
      o.Kind = TObject::Brush;
      o.BrushValue = BrushOf(b.Style, b.Color, b.Hatch);
      FObjects[b.Handle] = o;
      return;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      TEmfCreateFont f;
      if (!DecodeCreateFont(R, f) || (f.Handle & 0x80000000u) || f.Handle == 0) return;
      TObject o;
      o.Kind = TObject::Font;
      o.FontValue = f.Font;
      FObjects[f.Handle] = o;
      return;
    }
    case EMR_ELLIPSE:
    case EMR_RECTANGLE: {
      TEmfRectL r;
      if (!DecodeRect(R, r)) return;
      const QRectF box = BoxToQt(r);
      // The perimeter of the box, which is also an upper bound for the ellipse inside it.
      Prepare(true, 2 * (std::abs(box.width()) + std::abs(box.height())));
      if (R.Type == EMR_ELLIPSE)
        P.drawEllipse(box);
      else
        P.drawRect(box);
      return;
    }
    case EMR_ROUNDRECT: {
      TEmfRoundRect r;
      if (!DecodeRoundRect(R, r)) return;
      const QRectF box = BoxToQt(r.Box);
      Prepare(true, 2 * (std::abs(box.width()) + std::abs(box.height())));
      P.drawRoundedRect(box, std::abs(double(r.Corner.Cx)) / 2.0, std::abs(double(r.Corner.Cy)) / 2.0);
      return;
    }
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT: {
      TEmfRectL r;
      if (!DecodeRect(R, r)) return;
      QPainterPath path;
      // The full rectangle, without the pixel that BoxToQt takes off: a clip bounds an area and
      // has no outline to allow for.
      path.addRect(QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized());
      path = (S.World * PageTransform()).map(path);
      ClipCombine(path, R.Type == EMR_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF);
      return;
    }
    case EMR_EXTSELECTCLIPRGN: {
      TEmfClipRegion c;
      if (!DecodeClipRegion(R, c)) return;
      // An empty region with RGN_COPY removes the picture's clipping; with other modes the record
      // has no effect.
      if (c.Rects.empty()) {
        if (c.Mode == RGN_COPY) {
          S.Clipped = false;
          S.Clip = QPainterPath();
          ApplyClip();
        }
        return;
      }
      QPainterPath path;
      for (const TEmfRectL& r : c.Rects)
        path.addRect(QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized());
      // With the winding rule overlapping rectangles add up; odd-even would cut holes where two of
      // them overlap.
      path.setFillRule(Qt::WindingFill);
      // Not mapped, unlike the clip rectangles above: the rectangles of a region are already in
      // device pixels.
      ClipCombine(path.simplified(), c.Mode);
      return;
    }
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
      TEmfText t;
      if (!DecodeText(R, t)) return;
      DrawText(t);
      return;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
    case EMR_ALPHABLEND: {
      TEmfBitmap b;
      if (!DecodeBitmap(R, b)) return;
      DrawBitmap(R.Type, b);
      return;
    }
    default:
      return;
  }
}

// Reads a signed little-endian value; a double holds each 32-bit integer exactly. Needs four bytes
// from At on, which the caller has to check, as for U32At.
double ReadLE32(std::span<const std::uint8_t> D, std::size_t At) {
  return static_cast<std::int32_t>(D[At] | (D[At + 1] << 8) | (D[At + 2] << 16) | (std::uint32_t(D[At + 3]) << 24));
}

std::uint32_t U32At(std::span<const std::uint8_t> D, std::size_t At) {
  return D[At] | (D[At + 1] << 8) | (D[At + 2] << 16) | (std::uint32_t(D[At + 3]) << 24);
}

// Extracts a channel by its bit mask, scaled to 0..255.
int Channel(std::uint32_t Value, std::uint32_t Mask) {
  // An empty mask has no lowest bit to shift to, and the maximum below would be 0 and a divisor.
  if (Mask == 0) return 0;
  int shift = std::countr_zero(Mask);
  std::uint32_t max = Mask >> shift;
  // For mask 0x03E0 the shift is 5 and the maximum 31, so the value 0x0200 gives 16 * 255 / 31 =
  // 131.
  return static_cast<int>(((Value & Mask) >> shift) * 255 / max);
}

}  // namespace

// The frame in device pixels. Only the size is rounded to whole pixels; the corner keeps its
// fraction. The differences are taken in double, so extreme edges cannot overflow.
QRectF EmfFramePixels(const TEmfHeader& Header) {
  double left = FrameUnitsToPixelsX(Header, Header.Frame.Left);
  double top = FrameUnitsToPixelsY(Header, Header.Frame.Top);
  double width = std::nearbyint(FrameUnitsToPixelsX(Header, double(Header.Frame.Right) - Header.Frame.Left));
  double height = std::nearbyint(FrameUnitsToPixelsY(Header, double(Header.Frame.Bottom) - Header.Frame.Top));
  return QRectF(left, top, width, height);
}

namespace {

// The installed font families in lower case, read once.
const QSet<QString>& InstalledFamilies() {
  // Filled at the first call, so fonts installed later are not noticed while the program runs.
  static const QSet<QString> families = [] {
    QSet<QString> set;
    for (const QString& family : QFontDatabase::families()) set.insert(family.toLower());
    return set;
  }();
  return families;
}

}  // namespace

// Makes a font with an em of EmPixels. Font.Height is not looked at: the caller has to turn it
// into an em first, as DrawText does. Dpi may be 0 when it is unknown.
QFont LogFontToQFont(const TEmfLogFont& Font, double EmPixels, int Dpi) {
  QString face = QString::fromUtf16(Font.FaceName.data(), static_cast<qsizetype>(Font.FaceName.size()));
  QString lower = face.toLower();
  if (lower == "arial" || lower == "segoe ui" || lower == "helvetica" || lower == "tahoma" || lower == "verdana" ||
      lower == "ms sans serif" || lower.isEmpty())
    face = "Liberation Sans";
  else if (lower == "times new roman" || lower == "times")
    face = "Liberation Serif";
  else if (lower == "courier new" || lower == "courier" || lower == "consolas")
    face = "Liberation Mono";
  else if (!InstalledFamilies().contains(lower))
    // A face that is not installed gets the default sans font: asking the
    // font system for every name a file brings would make it keep a
    // fallback entry for each of them.
    face = "Liberation Sans";
  QFont f(face);
  double whole = std::nearbyint(EmPixels);
  // setPixelSize takes whole numbers only, so a fractional size goes through points: 13.5 pixels
  // at 96 dpi are 10.125 points. Without a resolution the size is rounded, to at least 1.
  if (Dpi > 0 && std::abs(EmPixels - whole) > 0.01)
    f.setPointSizeF(EmPixels * 72.0 / Dpi);
  else
    f.setPixelSize(std::max(1, static_cast<int>(whole)));
  // A weight of 0 means "don't care" and becomes 400, as do negative ones. Qt accepts 1 to 1000.
  int weight = Font.Weight <= 0 ? 400 : std::clamp(Font.Weight, 1, 1000);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(Font.Italic != 0);
  f.setUnderline(Font.Underline != 0);
  f.setStrikeOut(Font.StrikeOut != 0);
  return f;
}

// Decodes a device-independent bitmap, given as header with colour table and pixel rows. Whatever
// it cannot decode gives a null image, which callers have to test for.
QImage DibToImage(std::span<const std::uint8_t> Bmi, std::span<const std::uint8_t> Bits, bool Alpha) {
  if (Bmi.size() < 12) return QImage();
  std::uint32_t headerSize = U32At(Bmi, 0);
  std::int64_t width, height;
  std::uint32_t bitCount, compression = 0, colorsUsed = 0;
  // The old 12-byte header has 16-bit sizes, no compression field and colour entries of three
  // bytes instead of four.
  bool core = headerSize == 12;
  if (core) {
    width = Bmi[4] | (Bmi[5] << 8);
    height = static_cast<std::int16_t>(Bmi[6] | (Bmi[7] << 8));
    bitCount = Bmi[10] | (Bmi[11] << 8);
  } else {
    // These tests keep the header reads below, up to byte 39, inside the data.
    if (headerSize < 40 || Bmi.size() < 40 || headerSize > Bmi.size()) return QImage();
    width = static_cast<std::int64_t>(ReadLE32(Bmi, 4));
    height = static_cast<std::int64_t>(ReadLE32(Bmi, 8));
    bitCount = Bmi[14] | (Bmi[15] << 8);
    compression = U32At(Bmi, 16);
    colorsUsed = U32At(Bmi, 32);
  }
  // A negative height means that the first row stored is the top one.
  bool topDown = height < 0;
  height = std::abs(height);
  // Both sizes fit in 32 bits, so their 64-bit product cannot wrap.
  if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > MaxBitmapPixels) return QImage();
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return QImage();
  // Accepts plain pixels (0) and channel masks (3), the latter only for 16 and 32 bits.
  if (compression != 0 && !(compression == 3 && (bitCount == 16 || bitCount == 32))) return QImage();
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 gives
  // 16 bytes.
  std::uint64_t stride = (std::uint64_t(width) * bitCount + 31) / 32 * 4;
  // The pixel loop does not check its reads; this test keeps them within Bits.
  if (stride * std::uint64_t(height) > Bits.size()) return QImage();

  // Colour table or channel masks.
  std::vector<QRgb> palette;
  std::uint32_t masks[3] = {0, 0, 0};
  std::size_t tableAt = core ? 12 : headerSize;
  if (bitCount <= 8) {
    // A count of 0 stands for a full table: 2, 16 or 256 colours.
    std::size_t entries = colorsUsed ? std::min<std::size_t>(colorsUsed, 256) : (std::size_t(1) << bitCount);
    std::size_t entrySize = core ? 3 : 4;
    // Always full size, so that each possible pixel value is a valid index. Entries the file
    // leaves out stay black.
    palette.assign(std::size_t(1) << bitCount, qRgb(0, 0, 0));
    for (std::size_t i = 0; i < entries && i < palette.size(); ++i) {
      std::size_t at = tableAt + i * entrySize;
      if (at + 3 > Bmi.size()) break;
      // The bytes are stored as blue, green, red.
      palette[i] = qRgb(Bmi[at + 2], Bmi[at + 1], Bmi[at]);
    }
  } else if (compression == 3) {
    // Longer headers hold the masks themselves at byte 40; after a shorter one they follow where a
    // colour table would be.
    if (headerSize >= 52 && Bmi.size() >= 52) {
      masks[0] = U32At(Bmi, 40);
      masks[1] = U32At(Bmi, 44);
      masks[2] = U32At(Bmi, 48);
    } else if (Bmi.size() >= tableAt + 12) {
      masks[0] = U32At(Bmi, tableAt);
      masks[1] = U32At(Bmi, tableAt + 4);
      masks[2] = U32At(Bmi, tableAt + 8);
    } else {
      return QImage();
    }
  } else if (bitCount == 16) {
    // Without masks, 16-bit pixels have five bits per channel, with red on top.
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }

  QImage image(static_cast<int>(width), static_cast<int>(height),
               Alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (image.isNull()) return QImage();
  for (std::int64_t y = 0; y < height; ++y) {
    // Qt's rows run from the top, so a bottom-up bitmap is read from its last row backwards.
    std::int64_t sourceRow = topDown ? y : height - 1 - y;
    const std::uint8_t* row = Bits.data() + sourceRow * stride;
    QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
    for (std::int64_t x = 0; x < width; ++x) {
      switch (bitCount) {
        case 1:
          // The leftmost pixel is the highest bit of its byte; with 4 bits per pixel it is the
          // upper half.
          out[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1];
          break;
        case 4:
          out[x] = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
          break;
        case 8:
          out[x] = palette[row[x]];
          break;
        case 16: {
          std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
          out[x] = qRgb(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2]));
          break;
        }
        case 24:
          out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
          break;
        case 32: {
          const std::uint8_t* p = row + 4 * x;
          if (compression == 3) {
            std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
            out[x] = qRgb(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2]));
          } else if (Alpha) {
            // Premultiplied already; keep the colour inside the alpha.
            int a = p[3];
            out[x] = qRgba(std::min<int>(p[2], a), std::min<int>(p[1], a), std::min<int>(p[0], a), a);
          } else {
            out[x] = qRgb(p[2], p[1], p[0]);
          }
          break;
        }
      }
    }
  }
  return image;
}

// Needs an active painter and a valid header as the first record; otherwise nothing is drawn.
// Playback stops at EMR_EOF or at the end of the records.
void PlayEmfRecords(QPainter& Painter, std::span<const TEmfRecord> Records, const QRectF& Target) {
  if (Records.empty() || !Painter.isActive()) return;
  TEmfHeader header;
  if (!DecodeHeader(Records.front(), header)) return;
  // Paired with the restore below, this undoes all that the player sets in the painter.
  Painter.save();
  {
    TPlayer player(Painter, header, Target);
    for (std::size_t i = 1; i < Records.size(); ++i) {
      if (Records[i].Type == EMR_EOF) break;
      player.Play(Records[i]);
    }
  }
  Painter.restore();
}

QPainterPath EmfArcOutline(std::uint32_t Type, const TEmfArc& A, std::uint32_t ArcDirection, QPainterPath* Arc) {
  return EmfArcOutlineImpl(Type, A, ArcDirection, Arc);
}

// Lets other code build paths by the same rules as the player. The caller keeps the position and
// passes it on from record to record.
bool AddRecordToPath(const TEmfRecord& R, QPainterPath& Path, QPointF& Position, std::uint32_t ArcDirection) {
  return AddRecordToPathImpl(R, Path, Position, ArcDirection);
}
