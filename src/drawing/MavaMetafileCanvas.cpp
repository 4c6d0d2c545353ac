// The recording canvas: a QPaintEngine that turns QPainter calls into EMF
// records. Geometry is recorded in the reference device's pixels with the
// painter's transformation already applied, so the records need no world
// transform (which many readers and the PDF conversion honour only in part);
// only rotated or sheared images and text keep theirs, the images through a
// world-transform record around the bitmap, the text through its font's
// escapement.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QRegion>
#include <QTextItem>
#include <QTextLayout>

#include "platform/ScreenMetrics.h"
#include "platform/Translate.h"
#include "drawing/MavaMetafile.h"
#include "drawing/MavaMetafilePlayer.h"
#include "drawing/MavaTextAdvances.h"

namespace {

std::int32_t RoundHalfEven(double V) {
  if (!std::isfinite(V)) return 0;
  V = std::clamp(V, -2147483000.0, 2147483000.0);
  return static_cast<std::int32_t>(std::nearbyint(V));
}

TEmfPointL ToPoint(const QPointF& P) { return TEmfPointL{RoundHalfEven(P.x()), RoundHalfEven(P.y())}; }

std::uint32_t ColorRef(const QColor& C) {
  QColor rgb = C.toRgb();
  return static_cast<std::uint32_t>(rgb.red()) | (static_cast<std::uint32_t>(rgb.green()) << 8) |
         (static_cast<std::uint32_t>(rgb.blue()) << 16);
}

struct TPenSpec {
  bool Null = false;
  bool Extended = false;
  std::uint32_t Style = PS_SOLID;
  std::int32_t Width = 0;
  std::uint32_t Color = 0;
  std::vector<std::uint32_t> Entries;
  bool operator==(const TPenSpec&) const = default;
};

struct TBrushSpec {
  bool Null = false;
  std::uint32_t Style = BS_SOLID;
  std::uint32_t Color = 0xFFFFFF;
  std::uint32_t Hatch = 0;
  bool operator==(const TBrushSpec&) const = default;
};

bool SameFont(const TEmfLogFont& A, const TEmfLogFont& B) {
  return A.Height == B.Height && A.Width == B.Width && A.Escapement == B.Escapement &&
         A.Orientation == B.Orientation && A.Weight == B.Weight && A.Italic == B.Italic &&
         A.Underline == B.Underline && A.StrikeOut == B.StrikeOut && A.FaceName == B.FaceName;
}

}  // namespace

// Collects the records of one picture and keeps the objects selected into the
// recording context, so that each pen, brush and font is written once and
// deleted when it is replaced. Two handle slots per object kind suffice: the
// new object is created and selected before the old one is deleted.
class TMetafileRecorder {
public:
  std::vector<TEmfRecord> Records;
  TEmfRectL Bounds{0, 0, -1, -1};
  bool HasBounds = false;

  void Add(TEmfRecord R) { Records.push_back(std::move(R)); }

  void Extend(const QRectF& R) {
    if (!R.isValid() && !(R.width() == 0 || R.height() == 0)) return;
    QRectF n = R.normalized();
    TEmfRectL b{RoundHalfEven(std::floor(n.left())), RoundHalfEven(std::floor(n.top())),
                RoundHalfEven(std::ceil(n.right())), RoundHalfEven(std::ceil(n.bottom()))};
    if (!HasBounds) {
      Bounds = b;
      HasBounds = true;
    } else {
      Bounds.Left = std::min(Bounds.Left, b.Left);
      Bounds.Top = std::min(Bounds.Top, b.Top);
      Bounds.Right = std::max(Bounds.Right, b.Right);
      Bounds.Bottom = std::max(Bounds.Bottom, b.Bottom);
    }
  }

  void SelectPen(const TPenSpec& Pen) {
    if (FPenKnown && Pen == FPen) return;
    std::uint32_t old = FPenHandle;
    if (Pen.Null) {
      Add(EncodeValue(EMR_SELECTOBJECT, NULL_PEN));
      FPenHandle = 0;
    } else {
      FPenHandle = old == 1 ? 2 : 1;
      if (Pen.Extended) {
        TEmfExtCreatePen p;
        p.Handle = FPenHandle;
        p.Style = Pen.Style;
        p.Width = static_cast<std::uint32_t>(std::max(0, Pen.Width));
        p.BrushStyle = BS_SOLID;
        p.Color = Pen.Color;
        p.StyleEntries = Pen.Entries;
        Add(EncodeExtCreatePen(p));
      } else {
        Add(EncodeCreatePen(TEmfCreatePen{FPenHandle, Pen.Style, Pen.Width, Pen.Color}));
      }
      Add(EncodeValue(EMR_SELECTOBJECT, FPenHandle));
    }
    if (old != 0) Add(EncodeValue(EMR_DELETEOBJECT, old));
    FPen = Pen;
    FPenKnown = true;
  }

  void SelectBrush(const TBrushSpec& Brush) {
    if (FBrushKnown && Brush == FBrush) return;
    std::uint32_t old = FBrushHandle;
    if (Brush.Null) {
      Add(EncodeValue(EMR_SELECTOBJECT, NULL_BRUSH));
      FBrushHandle = 0;
    } else {
      FBrushHandle = old == 3 ? 4 : 3;
      Add(EncodeCreateBrush(TEmfCreateBrush{FBrushHandle, Brush.Style, Brush.Color, Brush.Hatch}));
      Add(EncodeValue(EMR_SELECTOBJECT, FBrushHandle));
    }
    if (old != 0) Add(EncodeValue(EMR_DELETEOBJECT, old));
    FBrush = Brush;
    FBrushKnown = true;
  }

  void SelectFont(const TEmfLogFont& Font) {
    if (FFontHandle != 0 && SameFont(Font, FFont)) return;
    std::uint32_t old = FFontHandle;
    FFontHandle = old == 5 ? 6 : 5;
    Add(EncodeCreateFont(TEmfCreateFont{FFontHandle, Font}));
    Add(EncodeValue(EMR_SELECTOBJECT, FFontHandle));
    if (old != 0) Add(EncodeValue(EMR_DELETEOBJECT, old));
    FFont = Font;
  }

  void SetValue(std::uint32_t Type, std::uint32_t Value, std::uint32_t& Cache, bool& Known) {
    if (Known && Cache == Value) return;
    Add(EncodeValue(Type, Value));
    Cache = Value;
    Known = true;
  }
  void SetTextColor(std::uint32_t C) { SetValue(EMR_SETTEXTCOLOR, C, FTextColor, FTextColorKnown); }
  void SetTextAlign(std::uint32_t A) { SetValue(EMR_SETTEXTALIGN, A, FTextAlign, FTextAlignKnown); }
  void SetBkMode(std::uint32_t M) { SetValue(EMR_SETBKMODE, M, FBkMode, FBkModeKnown); }
  void SetBkColor(std::uint32_t C) { SetValue(EMR_SETBKCOLOR, C, FBkColor, FBkColorKnown); }
  void SetPolyFillMode(std::uint32_t M) { SetValue(EMR_SETPOLYFILLMODE, M, FFillMode, FFillModeKnown); }

  // Clipping in device pixels; an empty optional means none.
  void SetClip(const std::optional<QRegion>& Clip) {
    if (FClipKnown && Clip == FClip) return;
    if (!Clip) {
      if (FClip) Add(EncodeClipRegion(TEmfClipRegion{RGN_COPY, {}}));
    } else if (Clip->rectCount() == 1) {
      if (FClip) Add(EncodeClipRegion(TEmfClipRegion{RGN_COPY, {}}));
      QRect r = Clip->boundingRect();
      Add(EncodeRect(EMR_INTERSECTCLIPRECT, TEmfRectL{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}));
    } else {
      TEmfClipRegion c;
      c.Mode = RGN_COPY;
      for (const QRect& r : *Clip) c.Rects.push_back(TEmfRectL{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
      if (c.Rects.empty()) c.Rects.push_back(TEmfRectL{0, 0, 0, 0});  // clipped to nothing
      Add(EncodeClipRegion(c));
    }
    FClip = Clip;
    FClipKnown = true;
  }

  void SetWorldTransform(const QTransform& T) {
    Add(EncodeXForm(TEmfXForm{float(T.m11()), float(T.m12()), float(T.m21()), float(T.m22()), float(T.dx()),
                              float(T.dy())}));
  }

private:
  TPenSpec FPen;
  bool FPenKnown = false;
  std::uint32_t FPenHandle = 0;
  TBrushSpec FBrush;
  bool FBrushKnown = false;
  std::uint32_t FBrushHandle = 0;
  TEmfLogFont FFont;
  std::uint32_t FFontHandle = 0;
  std::uint32_t FTextColor = 0, FTextAlign = 0, FBkMode = 0, FBkColor = 0, FFillMode = 0;
  bool FTextColorKnown = false, FTextAlignKnown = false, FBkModeKnown = false, FBkColorKnown = false,
       FFillModeKnown = false;
  std::optional<QRegion> FClip;
  bool FClipKnown = false;
};

namespace {

class TMetafilePaintEngine : public QPaintEngine {
public:
  TMetafilePaintEngine(TMetafileRecorder& Recorder, bool& Finished)
      : QPaintEngine(QPaintEngine::AllFeatures), R(Recorder), FFinished(Finished) {}

  bool begin(QPaintDevice*) override { return !FFinished; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  void updateState(const QPaintEngineState& State) override {
    QPaintEngine::DirtyFlags flags = State.state();
    if (flags & DirtyPen) FPen = State.pen();
    if (flags & DirtyBrush) FBrush = State.brush();
    if (flags & DirtyFont) FFont = State.font();
    if (flags & DirtyTransform) FTransform = State.transform();
    if (flags & DirtyBackground) FBackground = State.backgroundBrush();
    if (flags & DirtyBackgroundMode) FBackgroundMode = State.backgroundMode();
    if (flags & (DirtyClipEnabled | DirtyClipRegion | DirtyClipPath | DirtyTransform)) FClipDirty = true;
  }

  using QPaintEngine::drawEllipse;
  using QPaintEngine::drawLines;
  using QPaintEngine::drawPoints;
  using QPaintEngine::drawPolygon;
  using QPaintEngine::drawRects;

  void drawPath(const QPainterPath& Path) override;
  void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode Mode) override;
  void drawLines(const QLineF* Lines, int Count) override;
  void drawRects(const QRectF* Rects, int Count) override;
  void drawEllipse(const QRectF& Rect) override;
  void drawPoints(const QPointF* Points, int Count) override;
  void drawTextItem(const QPointF& P, const QTextItem& Item) override;
  // TMetafileCanvas::DrawPlainText.
  bool DrawPlainText(QPainter& Painter, const QPointF& P, const QString& Text);
  void drawPixmap(const QRectF& Rect, const QPixmap& Pixmap, const QRectF& Source) override {
    drawImage(Rect, Pixmap.toImage(), Source, Qt::AutoColor);
  }
  void drawImage(const QRectF& Rect, const QImage& Image, const QRectF& Source, Qt::ImageConversionFlags) override;

private:
  bool Active() const { return !FFinished; }
  void SyncClip();
  // Selects the pen (or none) and the brush (or none) for the next shape.
  void UsePen(bool On);
  void UseBrush(bool On);
  bool HasPen() const { return FPen.style() != Qt::NoPen && FPen.brush().style() != Qt::NoBrush; }
  bool HasBrush() const { return FBrush.style() != Qt::NoBrush; }
  bool AxisAligned() const { return FTransform.type() <= QTransform::TxScale; }
  double PenExtent() const { return HasPen() ? std::max(1.0, FPen.widthF() * Scale()) / 2 : 0; }
  double Scale() const { return std::sqrt(std::abs(FTransform.determinant())); }
  void RecordPolys(const std::vector<QPolygonF>& Polys, bool Fill, bool Stroke, Qt::FillRule Rule);
  // The record of polygons or polylines already in device pixels (Counts
  // points each, the bounds extended by the caller).
  void RecordPoints(const std::vector<std::uint32_t>& Counts, const std::vector<TEmfPointL>& Points, bool Fill,
                    bool Stroke, Qt::FillRule Rule);
  void Extend(const QPolygonF& Poly) { R.Extend(Poly.boundingRect().adjusted(-PenExtent(), -PenExtent(), PenExtent(), PenExtent())); }

  TMetafileRecorder& R;
  bool& FFinished;
  QPen FPen;
  QBrush FBrush;
  QFont FFont;
  QTransform FTransform;
  QBrush FBackground;
  Qt::BGMode FBackgroundMode = Qt::TransparentMode;
  bool FClipDirty = true;
  // The cursor positions after each character of Text in the player's font.
  std::vector<double> TextPositions(const QString& Text, const QTextItem& Item, double Scale);
  bool UnkernedPositions(const QString& Text, const QTextItem& Item, double Scale, std::vector<double>& Positions);

  // The logical font, reference point and angle of a text at P in Font.
  struct TTextPlace {
    TEmfLogFont Font;
    QPointF Reference;
    double Angle = 0;
  };
  TTextPlace PlaceText(const QPointF& P, const QFont& Font, bool Underline, bool StrikeOut) const;
  // Makes FMetrics measure the player's font for Font.
  void UseMetrics(const TEmfLogFont& Font);
  void RecordText(const TTextPlace& Place, const QString& Text, const std::vector<double>& Positions);

  TEmfLogFont FMetricsFont;  // the font FMetrics measures
  QFont FMetricsQFont;
  std::unique_ptr<QFontMetricsF> FMetrics;
  std::optional<QRawFont> FRawFont;  // of FMetricsQFont, made when first needed
};

void TMetafilePaintEngine::SyncClip() {
  if (!FClipDirty) return;
  FClipDirty = false;
  QPainter* p = painter();
  if (!p || !p->hasClipping()) {
    R.SetClip(std::nullopt);
    return;
  }
  // The painter keeps the clip in its own coordinates; the records want it
  // in device pixels.
  QPainterPath device = p->combinedTransform().map(p->clipPath());
  R.SetClip(QRegion(device.toFillPolygon().toPolygon(), device.fillRule()));
}

void TMetafilePaintEngine::UsePen(bool On) {
  TPenSpec wanted;
  if (!On || !HasPen()) {
    wanted.Null = true;
    R.SelectPen(wanted);
    return;
  }
  wanted.Color = ColorRef(FPen.color());
  double width = FPen.widthF();
  bool cosmetic = FPen.isCosmetic() || width == 0;
  double device = cosmetic ? width : width * Scale();
  wanted.Width = width == 0 ? 0 : std::max(1, RoundHalfEven(device));
  Qt::PenStyle style = FPen.style();
  bool standard = style == Qt::SolidLine || style == Qt::DashLine || style == Qt::DotLine ||
                  style == Qt::DashDotLine || style == Qt::DashDotDotLine;
  if (wanted.Width <= 1 && standard) {
    switch (style) {
      case Qt::DashLine:
        wanted.Style = PS_DASH;
        break;
      case Qt::DotLine:
        wanted.Style = PS_DOT;
        break;
      case Qt::DashDotLine:
        wanted.Style = PS_DASHDOT;
        break;
      case Qt::DashDotDotLine:
        wanted.Style = PS_DASHDOTDOT;
        break;
      default:
        wanted.Style = PS_SOLID;
        break;
    }
  } else {
    // Wide pens and own dash patterns keep their caps, joins and dashes in
    // an extended pen; dash lengths become device pixels.
    wanted.Extended = true;
    std::uint32_t cap = FPen.capStyle() == Qt::FlatCap     ? PS_ENDCAP_FLAT
                        : FPen.capStyle() == Qt::RoundCap ? PS_ENDCAP_ROUND
                                                          : PS_ENDCAP_SQUARE;
    std::uint32_t join = FPen.joinStyle() == Qt::RoundJoin   ? PS_JOIN_ROUND
                         : FPen.joinStyle() == Qt::MiterJoin ? PS_JOIN_MITER
                                                             : PS_JOIN_BEVEL;
    wanted.Style = PS_GEOMETRIC | cap | join | (style == Qt::SolidLine ? PS_SOLID : PS_USERSTYLE);
    if (style != Qt::SolidLine) {
      double unit = std::max(1, wanted.Width);
      for (qreal d : FPen.dashPattern()) wanted.Entries.push_back(static_cast<std::uint32_t>(std::max(1, RoundHalfEven(d * unit))));
    }
  }
  R.SelectPen(wanted);
}

void TMetafilePaintEngine::UseBrush(bool On) {
  TBrushSpec wanted;
  if (!On || !HasBrush()) {
    wanted.Null = true;
    R.SelectBrush(wanted);
    return;
  }
  wanted.Color = ColorRef(FBrush.color());
  switch (FBrush.style()) {
    case Qt::HorPattern:
      wanted.Style = BS_HATCHED;
      wanted.Hatch = HS_HORIZONTAL;
      break;
    case Qt::VerPattern:
      wanted.Style = BS_HATCHED;
      wanted.Hatch = HS_VERTICAL;
      break;
    case Qt::CrossPattern:
      wanted.Style = BS_HATCHED;
      wanted.Hatch = HS_CROSS;
      break;
    case Qt::BDiagPattern:
      wanted.Style = BS_HATCHED;
      wanted.Hatch = HS_BDIAGONAL;
      break;
    case Qt::FDiagPattern:
      wanted.Style = BS_HATCHED;
      wanted.Hatch = HS_FDIAGONAL;
      break;
    case Qt::DiagCrossPattern:
      wanted.Style = BS_HATCHED;
      wanted.Hatch = HS_DIAGCROSS;
      break;
    case Qt::LinearGradientPattern:
    case Qt::RadialGradientPattern:
    case Qt::ConicalGradientPattern:
      // Metafile brushes have no gradients: the first stop's colour stands in.
      if (FBrush.gradient() && !FBrush.gradient()->stops().isEmpty())
        wanted.Color = ColorRef(FBrush.gradient()->stops().front().second);
      break;
    default:
      break;
  }
  if (wanted.Style == BS_HATCHED) {
    R.SetBkMode(FBackgroundMode == Qt::OpaqueMode ? OPAQUE : TRANSPARENT);
    if (FBackgroundMode == Qt::OpaqueMode) R.SetBkColor(ColorRef(FBackground.color()));
  }
  R.SelectBrush(wanted);
}

void TMetafilePaintEngine::RecordPolys(const std::vector<QPolygonF>& Polys, bool Fill, bool Stroke,
                                       Qt::FillRule Rule) {
  std::vector<std::uint32_t> counts;
  std::vector<TEmfPointL> points;
  for (const QPolygonF& poly : Polys) {
    if (poly.isEmpty()) continue;
    counts.push_back(static_cast<std::uint32_t>(poly.size()));
    for (const QPointF& p : poly) points.push_back(ToPoint(p));
    Extend(poly);
  }
  RecordPoints(counts, points, Fill, Stroke, Rule);
}

void TMetafilePaintEngine::RecordPoints(const std::vector<std::uint32_t>& counts,
                                        const std::vector<TEmfPointL>& points, bool Fill, bool Stroke,
                                        Qt::FillRule Rule) {
  if (counts.empty()) return;
  bool small = FitsIn16Bits(points);
  if (Fill) {
    UsePen(Stroke);
    UseBrush(true);
    R.SetPolyFillMode(Rule == Qt::WindingFill ? WINDING : ALTERNATE);
    if (counts.size() == 1)
      R.Add(EncodePoly(small ? EMR_POLYGON16 : EMR_POLYGON, points));
    else
      R.Add(EncodePolyPoly(small ? EMR_POLYPOLYGON16 : EMR_POLYPOLYGON, counts, points));
  } else if (Stroke) {
    UsePen(true);
    if (counts.size() == 1)
      R.Add(EncodePoly(small ? EMR_POLYLINE16 : EMR_POLYLINE, points));
    else
      R.Add(EncodePolyPoly(small ? EMR_POLYPOLYLINE16 : EMR_POLYPOLYLINE, counts, points));
  }
}

void TMetafilePaintEngine::drawPath(const QPainterPath& Path) {
  if (!Active() || Path.isEmpty()) return;
  SyncClip();
  QPainterPath device = FTransform.map(Path);
  QList<QPolygonF> subpaths = device.toSubpathPolygons();
  std::vector<QPolygonF> polys(subpaths.begin(), subpaths.end());
  bool allClosed = true;
  for (const QPolygonF& p : polys) allClosed = allClosed && p.size() > 2 && p.isClosed();
  bool fill = HasBrush(), stroke = HasPen();
  if (fill && (!stroke || allClosed)) {
    RecordPolys(polys, true, stroke, Path.fillRule());
  } else {
    if (fill) RecordPolys(polys, true, false, Path.fillRule());
    if (stroke) RecordPolys(polys, false, true, Path.fillRule());
  }
}

void TMetafilePaintEngine::drawPolygon(const QPointF* Points, int Count, PolygonDrawMode Mode) {
  if (!Active() || Count <= 0) return;
  SyncClip();
  QPolygonF poly;
  poly.reserve(Count);
  for (int i = 0; i < Count; ++i) poly << FTransform.map(Points[i]);
  if (Mode == PolylineMode)
    RecordPolys({poly}, false, HasPen(), Qt::OddEvenFill);
  else
    RecordPolys({poly}, HasBrush() || !HasPen(), HasPen(), Mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
}

void TMetafilePaintEngine::drawLines(const QLineF* Lines, int Count) {
  if (!Active() || Count <= 0 || !HasPen()) return;
  SyncClip();
  // One polyline of two points for each line, without a polygon object per
  // line (grids and hatches have hundreds of lines).
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(Count), 2);
  std::vector<TEmfPointL> points;
  points.reserve(2 * static_cast<std::size_t>(Count));
  const double extent = PenExtent();
  for (int i = 0; i < Count; ++i) {
    const QPointF a = FTransform.map(Lines[i].p1()), b = FTransform.map(Lines[i].p2());
    points.push_back(ToPoint(a));
    points.push_back(ToPoint(b));
    // The bounding box as QPolygonF::boundingRect gives it.
    const double minX = b.x() < a.x() ? b.x() : a.x(), maxX = b.x() > a.x() ? b.x() : a.x();
    const double minY = b.y() < a.y() ? b.y() : a.y(), maxY = b.y() > a.y() ? b.y() : a.y();
    R.Extend(QRectF(minX, minY, maxX - minX, maxY - minY).adjusted(-extent, -extent, extent, extent));
  }
  RecordPoints(counts, points, false, true, Qt::OddEvenFill);
}

void TMetafilePaintEngine::drawRects(const QRectF* Rects, int Count) {
  if (!Active()) return;
  SyncClip();
  for (int i = 0; i < Count; ++i) {
    if (!AxisAligned()) {
      QPolygonF poly = FTransform.map(QPolygonF(Rects[i]));
      poly.pop_back();  // QPolygonF(rect) repeats the first corner
      RecordPolys({poly}, HasBrush() || !HasPen(), HasPen(), Qt::OddEvenFill);
      continue;
    }
    // The record's box excludes its right and bottom edge: a Qt rectangle
    // of width w outlines the pixels x and x + w, so the box ends at x + w + 1.
    QRectF d = FTransform.mapRect(Rects[i]);
    TEmfRectL box{RoundHalfEven(d.left()), RoundHalfEven(d.top()), RoundHalfEven(d.right()) + 1,
                  RoundHalfEven(d.bottom()) + 1};
    UsePen(true);
    UseBrush(true);
    R.Extend(d.adjusted(-PenExtent(), -PenExtent(), PenExtent(), PenExtent()));
    R.Add(EncodeRect(EMR_RECTANGLE, box));
  }
}

void TMetafilePaintEngine::drawEllipse(const QRectF& Rect) {
  if (!Active()) return;
  SyncClip();
  if (!AxisAligned()) {
    QPainterPath path;
    path.addEllipse(Rect);
    drawPath(path);
    return;
  }
  QRectF d = FTransform.mapRect(Rect);
  TEmfRectL box{RoundHalfEven(d.left()), RoundHalfEven(d.top()), RoundHalfEven(d.right()) + 1,
                RoundHalfEven(d.bottom()) + 1};
  UsePen(true);
  UseBrush(true);
  R.Extend(d.adjusted(-PenExtent(), -PenExtent(), PenExtent(), PenExtent()));
  R.Add(EncodeRect(EMR_ELLIPSE, box));
}

void TMetafilePaintEngine::drawPoints(const QPointF* Points, int Count) {
  if (!Active() || !HasPen()) return;
  SyncClip();
  double width = FPen.isCosmetic() || FPen.widthF() == 0 ? FPen.widthF() : FPen.widthF() * Scale();
  for (int i = 0; i < Count; ++i) {
    QPointF d = FTransform.map(Points[i]);
    if (width <= 1.5) {
      R.Extend(QRectF(d, QSizeF(1, 1)));
      R.Add(EncodePixel(ToPoint(d), ColorRef(FPen.color())));
      continue;
    }
    // A wide pen's point is a dot of its width: round or square by its cap.
    TPenSpec none;
    none.Null = true;
    R.SelectPen(none);
    R.SelectBrush(TBrushSpec{false, BS_SOLID, ColorRef(FPen.color()), 0});
    QRectF dot(d.x() - width / 2, d.y() - width / 2, width, width);
    R.Extend(dot);
    // Without a pen the box is filled up to its right and bottom edge.
    TEmfRectL box{RoundHalfEven(dot.left()), RoundHalfEven(dot.top()), RoundHalfEven(dot.right()) + 1,
                  RoundHalfEven(dot.bottom()) + 1};
    R.Add(EncodeRect(FPen.capStyle() == Qt::RoundCap ? EMR_ELLIPSE : EMR_RECTANGLE, box));
  }
}

TMetafilePaintEngine::TTextPlace TMetafilePaintEngine::PlaceText(const QPointF& P, const QFont& Font, bool Underline,
                                                                  bool StrikeOut) const {
  QPaintDevice* device = paintDevice();
  double dpi = device ? device->logicalDpiY() : 96;
  double em = Font.pixelSize() > 0 ? Font.pixelSize() : Font.pointSizeF() * dpi / 72.0;
  double scale = Scale();
  TTextPlace place;
  place.Reference = FTransform.map(P);
  QPointF axis = FTransform.map(P + QPointF(1, 0)) - place.Reference;
  place.Angle = std::atan2(axis.y(), axis.x()) * 180.0 / M_PI;  // clockwise on the screen

  TEmfLogFont& lf = place.Font;
  lf.Height = -std::max(1, RoundHalfEven(em * scale));
  lf.Escapement = RoundHalfEven(-place.Angle * 10.0);
  lf.Orientation = lf.Escapement;
  lf.Weight = Font.weight();
  lf.Italic = Font.italic() ? 1 : 0;
  lf.Underline = Underline ? 1 : 0;
  lf.StrikeOut = StrikeOut ? 1 : 0;
  // The Liberation fonts stand in for the Windows fonts they match in
  // metrics; files name the Windows font, so that other programs find it.
  QString family = Font.family();
  if (family == "Liberation Sans")
    family = "Arial";
  else if (family == "Liberation Serif")
    family = "Times New Roman";
  else if (family == "Liberation Mono")
    family = "Courier New";
  lf.FaceName = family.left(31).toStdU16String();
  return place;
}

void TMetafilePaintEngine::UseMetrics(const TEmfLogFont& Font) {
  if (FMetrics && SameFont(FMetricsFont, Font)) return;
  FMetricsFont = Font;
  FMetricsQFont = LogFontToQFont(Font, -Font.Height);
  FMetrics = std::make_unique<QFontMetricsF>(FMetricsQFont);
  FRawFont.reset();
}

void TMetafilePaintEngine::drawTextItem(const QPointF& P, const QTextItem& Item) {
  if (!Active()) return;
  QString text = Item.text();
  if (text.isEmpty()) return;
  SyncClip();
  const QFont font = Item.font();
  const TTextPlace place = PlaceText(P, font, font.underline() || (Item.renderFlags() & QTextItem::Underline),
                                     font.strikeOut() || (Item.renderFlags() & QTextItem::StrikeOut));
  // Advances as the player will measure them, accumulated and rounded so
  // that their sum stays the text's width.
  UseMetrics(place.Font);
  RecordText(place, text, TextPositions(text, Item, Scale()));
}

void TMetafilePaintEngine::RecordText(const TTextPlace& Place, const QString& Text, const std::vector<double>& Positions) {
  const QFontMetricsF& metrics = *FMetrics;
  const TEmfLogFont& lf = Place.Font;
  const QPointF reference = Place.Reference;
  TEmfText t;
  t.Reference = ToPoint(reference);
  t.Text = Text.toStdU16String();
  t.Rect = TEmfRectL{0, 0, 0, 0};
  t.Dx.resize(t.Text.size());
  std::int32_t previousRounded = 0;
  for (std::size_t i = 0; i < Positions.size(); ++i) {
    std::int32_t rounded = RoundHalfEven(Positions[i]);
    t.Dx[i] = rounded - previousRounded;
    previousRounded = rounded;
  }
  double width = Positions.back();
  double rad = Place.Angle * M_PI / 180.0;
  QPointF along(std::cos(rad), std::sin(rad)), up(std::sin(rad), -std::cos(rad));
  QPolygonF box{reference + up * metrics.ascent(), reference + up * metrics.ascent() + along * width,
                reference - up * metrics.descent() + along * width, reference - up * metrics.descent()};
  QRectF b = box.boundingRect();
  R.Extend(b);
  t.Bounds = TEmfRectL{RoundHalfEven(std::floor(b.left())), RoundHalfEven(std::floor(b.top())),
                       RoundHalfEven(std::ceil(b.right())), RoundHalfEven(std::ceil(b.bottom()))};

  R.SelectFont(lf);
  R.SetTextColor(ColorRef(FPen.color()));
  R.SetTextAlign(TA_BASELINE | TA_LEFT);
  R.SetBkMode(TRANSPARENT);
  R.Add(EncodeText(t));
}

// What plain text needs of a player's font, for printable ASCII
// (KernsOnlyCloser): each character's own advance (negative: no glyph) and,
// found when first met, whether a pair of characters is kerned. Kept for
// the process, since every page of a report is a picture of its own in the
// same few fonts.
struct TPlainFont {
  TEmfLogFont Font;
  QFont Player;
  std::unique_ptr<QFontMetricsF> Metrics;
  std::array<double, 95> Advance{};
  std::vector<std::int8_t> Kerned;  // 95 x 95; -1 not known yet
};

// Printable ASCII in a Liberation face: the faces kern pairs only, never
// wider, and each character is one glyph (KernsOnlyCloser), so a text none
// of whose neighbouring pairs is kerned is shaped as the running sums of its
// characters' own advances, which is what the layout gives (a test checks
// texts against the layout). A pair is measured once per font; a text with
// a kerned pair is left to the layout. False when the positions are not
// known so.
bool PlainTextPositions(const TEmfLogFont& Font, const QFont& Player, const QString& Text,
                        std::vector<double>& Positions) {
  if (Text.isEmpty() || !KernsOnlyCloser(Player, Text)) return false;
  // Made once and never destroyed: Qt's fonts must not outlive the
  // application, and static destructors run after it.
  static auto* lock = new std::mutex;
  static auto* fonts = new std::vector<std::unique_ptr<TPlainFont>>;
  std::lock_guard<std::mutex> guard(*lock);
  TPlainFont* f = nullptr;
  for (const auto& p : *fonts)
    if (SameFont(p->Font, Font)) f = p.get();
  if (!f) {
    const QRawFont raw = QRawFont::fromFont(Player);
    if (!raw.isValid()) return false;
    QString all(95, QChar(' '));
    for (int c = 0; c < 95; ++c) all[c] = QChar(0x20 + c);
    const QList<quint32> glyphs = raw.glyphIndexesForString(all);
    if (glyphs.size() != 95) return false;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances);
    if (advances.size() != 95) return false;
    auto made = std::make_unique<TPlainFont>();
    made->Font = Font;
    made->Player = Player;
    made->Metrics = std::make_unique<QFontMetricsF>(Player);
    made->Kerned.assign(95 * 95, -1);
    for (int c = 0; c < 95; ++c) made->Advance[static_cast<std::size_t>(c)] = glyphs[c] == 0 ? -1.0 : advances[c].x();
    if (fonts->size() >= 64) fonts->clear();  // a picture of many fonts: start again
    fonts->push_back(std::move(made));
    f = fonts->back().get();
  }
  Positions.resize(static_cast<std::size_t>(Text.size()));
  double x = 0;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const int c = Text[i].unicode() - 0x20;
    const double advance = f->Advance[static_cast<std::size_t>(c)];
    if (advance < 0) return false;
    if (i > 0) {
      const int b = Text[i - 1].unicode() - 0x20;
      std::int8_t& kerned = f->Kerned[static_cast<std::size_t>(b * 95 + c)];
      if (kerned < 0) {
        QString pair(2, Text[i]);
        pair[0] = Text[i - 1];
        kerned = f->Metrics->horizontalAdvance(pair) != f->Advance[static_cast<std::size_t>(b)] + advance ? 1 : 0;
      }
      if (kerned) return false;
    }
    Positions[static_cast<std::size_t>(i)] = x += advance;
  }
  return true;
}

bool TMetafilePaintEngine::DrawPlainText(QPainter& Painter, const QPointF& P, const QString& Text) {
  if (!Active() || Text.isEmpty()) return false;
  const QFont font = Painter.font();
  // What the painter's text drawing would do otherwise than one text item
  // in the font as it stands: decorations drawn by the painter, letters
  // changed or spaced, right-to-left ordering, no pen.
  if (font.pixelSize() <= 0 || font.underline() || font.strikeOut() || font.overline() ||
      font.capitalization() != QFont::MixedCase || font.letterSpacing() != 0 || font.wordSpacing() != 0 ||
      Painter.layoutDirection() == Qt::RightToLeft || Painter.pen().style() == Qt::NoPen)
    return false;
  syncState();  // the pen, transform and clip set since the last drawing
  const TTextPlace place = PlaceText(P, font, false, false);
  UseMetrics(place.Font);
  std::vector<double> positions;
  if (!PlainTextPositions(FMetricsFont, FMetricsQFont, Text, positions)) return false;
  SyncClip();
  RecordText(place, Text, positions);
  return true;
}

// The style strategy without the antialiasing preference: a preference
// for antialiasing changes how glyphs are drawn, not their advances (the
// font engine follows the font configuration unless antialiasing is
// forbidden), and the report canvas asks for it where the player does not.
int AdvanceStrategy(const QFont& F) {
  return F.styleStrategy() & ~(QFont::PreferDefault | QFont::PreferAntialias);
}

// Whether the painter shaped an item of font A as a layout in font B would:
// the same face, pixel size and every setting that changes advances.
bool ShapedAlike(const QFont& A, const QFont& B) {
  return A.pixelSize() > 0 && A.pixelSize() == B.pixelSize() && A.family() == B.family() &&
         A.weight() == B.weight() && A.style() == B.style() && A.stretch() == B.stretch() &&
         A.kerning() == B.kerning() && A.letterSpacingType() == B.letterSpacingType() &&
         A.letterSpacing() == B.letterSpacing() && A.wordSpacing() == B.wordSpacing() &&
         A.capitalization() == B.capitalization() && A.hintingPreference() == B.hintingPreference() &&
         AdvanceStrategy(A) == AdvanceStrategy(B);
}

// The cursor positions without shaping, for the common text: printable
// ASCII in one of the Liberation faces (KernsOnlyCloser). When the shaped
// width of such a text equals the sum of its characters' own advances, no
// pair is kerned and the positions are the running sums of those advances,
// exactly what the layout gives. The shaped
// width is the item's own when the painter used the player's font, and
// otherwise one measure of the whole text.
bool TMetafilePaintEngine::UnkernedPositions(const QString& Text, const QTextItem& Item, double Scale,
                                             std::vector<double>& Positions) {
  if (!KernsOnlyCloser(FMetricsQFont, Text)) return false;
  if (!FRawFont) FRawFont = QRawFont::fromFont(FMetricsQFont);
  if (!FRawFont->isValid()) return false;
  const QList<quint32> glyphs = FRawFont->glyphIndexesForString(Text);
  if (glyphs.size() != Text.size() || glyphs.contains(0)) return false;
  const QList<QPointF> advances = FRawFont->advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances);
  if (advances.size() != glyphs.size()) return false;
  Positions.resize(static_cast<std::size_t>(Text.size()));
  double x = 0;
  for (qsizetype i = 0; i < advances.size(); ++i) Positions[static_cast<std::size_t>(i)] = x += advances[i].x();
  const double shaped = Scale == 1 && ShapedAlike(Item.font(), FMetricsQFont) ? Item.width()
                                                                             : FMetrics->horizontalAdvance(Text);
  return shaped == x;
}

std::vector<double> TMetafilePaintEngine::TextPositions(const QString& Text, const QTextItem& Item, double Scale) {
  std::vector<double> positions;
  if (UnkernedPositions(Text, Item, Scale, positions)) return positions;
  positions.assign(static_cast<std::size_t>(Text.size()), 0.0);
  // The text is shaped once, as QFontMetricsF::horizontalAdvance(text, n)
  // shapes the whole text for every prefix it measures; the prefixes'
  // widths are then cursor positions of that one shaping (asking the font
  // metrics for each prefix shaped the text once per character).
  std::unique_ptr<QTextLayout> shaped;
  QTextLine line;
  if (Text.size() <= 256) {
    shaped = std::make_unique<QTextLayout>(Text, FMetricsQFont);
    // Kept after the layout: the cursor positions are read from that same
    // shaping (without the cache the layout drops its glyphs when it ends,
    // and the first position asked shapes the text again).
    shaped->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    shaped->setTextOption(option);
    shaped->beginLayout();
    line = shaped->createLine();
    shaped->endLayout();
  }
  double previous = 0;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    previous = line.isValid() ? line.cursorToX(static_cast<int>(i + 1)) : previous + FMetrics->horizontalAdvance(Text[i]);
    positions[static_cast<std::size_t>(i)] = previous;
  }
  return positions;
}

// A 24-bit bottom-up BITMAPINFO and its rows for an opaque picture, or a
// 32-bit premultiplied one for a picture with transparent pixels.
void ImageToDib(const QImage& Image, bool Alpha, TEmfBitmap& B) {
  QImage img = Image.convertToFormat(Alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  std::int32_t w = img.width(), h = img.height();
  std::uint32_t bpp = Alpha ? 32 : 24;
  std::uint32_t stride = (static_cast<std::uint32_t>(w) * bpp + 31) / 32 * 4;
  B.Bmi.assign(40, 0);
  auto put32 = [&](std::size_t At, std::uint32_t V) {
    for (int i = 0; i < 4; ++i) B.Bmi[At + i] = static_cast<std::uint8_t>(V >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(w));
  put32(8, static_cast<std::uint32_t>(h));  // bottom-up
  B.Bmi[12] = 1;                             // planes
  B.Bmi[14] = static_cast<std::uint8_t>(bpp);
  put32(20, stride * static_cast<std::uint32_t>(h));
  put32(24, 3780);  // 96 pixels per inch
  put32(28, 3780);
  B.Bits.assign(static_cast<std::size_t>(stride) * h, 0);
  for (std::int32_t y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    std::uint8_t* out = B.Bits.data() + static_cast<std::size_t>(h - 1 - y) * stride;
    for (std::int32_t x = 0; x < w; ++x) {
      QRgb c = line[x];
      if (Alpha) {
        out[4 * x] = static_cast<std::uint8_t>(qBlue(c));
        out[4 * x + 1] = static_cast<std::uint8_t>(qGreen(c));
        out[4 * x + 2] = static_cast<std::uint8_t>(qRed(c));
        out[4 * x + 3] = static_cast<std::uint8_t>(qAlpha(c));
      } else {
        out[3 * x] = static_cast<std::uint8_t>(qBlue(c));
        out[3 * x + 1] = static_cast<std::uint8_t>(qGreen(c));
        out[3 * x + 2] = static_cast<std::uint8_t>(qRed(c));
      }
    }
  }
}

void TMetafilePaintEngine::drawImage(const QRectF& Rect, const QImage& Image, const QRectF& Source,
                                     Qt::ImageConversionFlags) {
  if (!Active() || Image.isNull()) return;
  SyncClip();
  QRect source = Source.toAlignedRect().intersected(Image.rect());
  if (source.isEmpty()) return;
  QImage part = source == Image.rect() ? Image : Image.copy(source);
  bool alpha = false;
  if (part.hasAlphaChannel()) {
    QImage argb = part.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height() && !alpha; ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
      for (int x = 0; x < argb.width(); ++x)
        if (qAlpha(line[x]) != 255) {
          alpha = true;
          break;
        }
    }
  }
  TEmfBitmap b;
  ImageToDib(part, alpha, b);
  b.XSrc = 0;
  b.YSrc = 0;
  b.CxSrc = part.width();
  b.CySrc = part.height();
  b.Rop = SRCCOPY;
  b.BlendFunction = (0u) | (0u << 8) | (255u << 16) | (1u << 24);  // source over, constant alpha 255, per-pixel alpha
  bool aligned = AxisAligned() && FTransform.m11() > 0 && FTransform.m22() > 0;
  QRectF dest = aligned ? FTransform.mapRect(Rect) : Rect;
  b.XDest = RoundHalfEven(dest.left());
  b.YDest = RoundHalfEven(dest.top());
  b.CxDest = RoundHalfEven(dest.right()) - b.XDest;
  b.CyDest = RoundHalfEven(dest.bottom()) - b.YDest;
  QRectF deviceRect = aligned ? dest : FTransform.mapRect(Rect);
  R.Extend(deviceRect);
  b.Bounds = TEmfRectL{RoundHalfEven(std::floor(deviceRect.left())), RoundHalfEven(std::floor(deviceRect.top())),
                       RoundHalfEven(std::ceil(deviceRect.right())) - 1,
                       RoundHalfEven(std::ceil(deviceRect.bottom())) - 1};
  if (!aligned) R.SetWorldTransform(FTransform);
  R.Add(EncodeBitmap(alpha ? EMR_ALPHABLEND : EMR_STRETCHDIBITS, b));
  if (!aligned) R.SetWorldTransform(QTransform());
}

}  // namespace

// ------------------------------------------------------------------ canvas

TMetafileCanvas::TMetafileCanvas(TMetafile& Metafile, const TMetafileReferenceDevice* ReferenceDevice)
    : TMetafileCanvas(Metafile, ReferenceDevice, Metafile.Creator(), Metafile.Description()) {}

TMetafileCanvas::TMetafileCanvas(TMetafile& Metafile, const TMetafileReferenceDevice* ReferenceDevice,
                                 const std::string& Creator, const std::string& Description)
    : FMetafile(Metafile) {
  FDevice = ReferenceDevice ? *ReferenceDevice : TMetafileReferenceDevice::Screen();
  if (FDevice.HorzRes <= 0 || FDevice.VertRes <= 0 || FDevice.HorzSize <= 0 || FDevice.VertSize <= 0 ||
      FDevice.HorzMicrometers < 10 || FDevice.VertMicrometers < 10)
    throw EOutOfResources(Translate("Out of Resources"));
  const std::int32_t unitsX = FDevice.HorzMicrometers / 10, unitsY = FDevice.VertMicrometers / 10;
  // A metafile without a frame gets one from its pixel size, or the whole
  // reference device when that is 0 too.
  TMetafile& m = FMetafile;
  if (m.FFrameWidth == 0) {
    if (m.Width() == 0) {
      m.FFrameWidth = unitsX;
      m.FPixelWidth = m.FFrameWidth / 100;
    } else {
      m.FFrameWidth = MulDiv(m.Width(), unitsX, FDevice.HorzRes);
    }
  }
  if (m.FFrameHeight == 0) {
    if (m.Height() == 0) {
      m.FFrameHeight = unitsY;
      m.FPixelHeight = m.FFrameHeight / 100;
    } else {
      m.FFrameHeight = MulDiv(m.Height(), unitsY, FDevice.VertRes);
    }
  }
  FPixelWidth = MulDiv(FMetafile.FrameWidth(), FDevice.HorzRes, unitsX);
  FPixelHeight = MulDiv(FMetafile.FrameHeight(), FDevice.VertRes, unitsY);
  FRecorder = std::make_unique<TMetafileRecorder>();

  TEmfHeader h;
  h.Frame = TEmfRectL{0, 0, FMetafile.FrameWidth(), FMetafile.FrameHeight()};
  h.Device = TEmfSizeL{FDevice.HorzRes, FDevice.VertRes};
  h.Millimeters = TEmfSizeL{FDevice.HorzSize, FDevice.VertSize};
  h.HasMicrometers = true;
  h.Micrometers = TEmfSizeL{FDevice.HorzMicrometers, FDevice.VertMicrometers};
  if (!Creator.empty() || !Description.empty()) {
    std::u16string d = QString::fromStdString(Creator).toStdU16String();
    d.push_back(0);
    d += QString::fromStdString(Description).toStdU16String();
    d.push_back(0);
    d.push_back(0);
    h.Description = d;
  }
  FRecorder->Add(EncodeHeader(h));
  FEngine = std::make_unique<TMetafilePaintEngine>(*FRecorder, FFinished);
}

TMetafileCanvas::~TMetafileCanvas() {
  try {
    Finish();
  } catch (...) {
    // A destructor must not throw; the metafile then keeps its old picture.
  }
}

void TMetafileCanvas::Finish() {
  if (FFinished) return;
  FFinished = true;
  FRecorder->Add(EncodeEof());
  TEmfHeader h;
  DecodeHeader(FRecorder->Records.front(), h);
  if (FRecorder->HasBounds) {
    TEmfRectL b = FRecorder->Bounds;
    h.Bounds = TEmfRectL{b.Left, b.Top, b.Right - 1 >= b.Left ? b.Right - 1 : b.Left,
                         b.Bottom - 1 >= b.Top ? b.Bottom - 1 : b.Top};
  }
  h.Handles = 7;  // the header's slot, two pens, two brushes, two fonts
  FRecorder->Records.front() = EncodeHeader(h);
  auto picture = std::make_shared<TEmfPicture>();
  picture->Records = std::move(FRecorder->Records);
  FRecorder->Records.clear();
  // Size and record count are brought up to date, in place: the records are
  // the ones a reader of the written bytes gets (every record a whole
  // number of 32-bit words, the end-of-file record last). A record that is
  // not leaves the header as it was, as a reader would refuse the bytes.
  if (std::all_of(picture->Records.begin(), picture->Records.end(),
                  [](const TEmfRecord& R) { return R.Data.size() % 4 == 0; }))
    UpdateEmfHeader(picture->Records);
  DecodeHeader(picture->Records.front(), picture->Header);
  FMetafile.SetHandle(std::move(picture));
}

QRect TMetafileCanvas::ClipRect() const { return QRect(0, 0, FMetafile.Width(), FMetafile.Height()); }

bool TMetafileCanvas::DrawPlainText(QPainter& Painter, const QPointF& P, const QString& Text) {
  if (FFinished || Painter.device() != this || !Painter.isActive() || Painter.paintEngine() != FEngine.get())
    return false;
  return static_cast<TMetafilePaintEngine*>(FEngine.get())->DrawPlainText(Painter, P, Text);
}

void TMetafileCanvas::AddComment(std::span<const std::uint8_t> Data) {
  if (!FFinished) FRecorder->Add(EncodeComment(Data));
}

void TMetafileCanvas::MoveTo(std::int32_t X, std::int32_t Y) {
  if (!FFinished) FRecorder->Add(EncodePoint(EMR_MOVETOEX, TEmfPointL{X, Y}));
}

QPaintEngine* TMetafileCanvas::paintEngine() const { return FEngine.get(); }

int TMetafileCanvas::metric(PaintDeviceMetric Metric) const {
  auto dpi = [](std::int32_t Pixels, std::int32_t Micrometres) {
    return Micrometres > 0 ? static_cast<int>(std::nearbyint(Pixels * 25400.0 / Micrometres)) : 96;
  };
  switch (Metric) {
    case PdmWidth:
      return FPixelWidth;
    case PdmHeight:
      return FPixelHeight;
    case PdmWidthMM:
      return FMetafile.FrameWidth() / 100;
    case PdmHeightMM:
      return FMetafile.FrameHeight() / 100;
    case PdmNumColors:
      return 0x7FFFFFFF;
    case PdmDepth:
      return 24;
    case PdmDpiX:
    case PdmPhysicalDpiX:
      return dpi(FDevice.HorzRes, FDevice.HorzMicrometers);
    case PdmDpiY:
    case PdmPhysicalDpiY:
      return dpi(FDevice.VertRes, FDevice.VertMicrometers);
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return static_cast<int>(devicePixelRatioFScale());
    default:
      return 0;
  }
}
