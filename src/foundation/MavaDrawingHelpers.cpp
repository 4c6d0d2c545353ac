#include "foundation/MavaDrawingHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

// Bit k tells whether the k-th unit of a 32-unit repeat is drawn.
constexpr std::uint32_t kLinePatterns[LinePatternCount] = {
    0xFFFFFFFF, 0x0FFF0FFF, 0x0F0F0F0F, 0x1C3F1C3F, 0x333F333F, 0x1FFF1FFF, 0x01FF01FF, 0x11FFFFFF,
    0x123FFFFF, 0x1247FFFF, 0x01010101, 0x3FE7FFFF, 0x0207FFFF, 0x11FFC7FF, 0x0821FFFF, 0x111FF1FF,
    0x08421FFF, 0x2227F8FF, 0x11111111, 0x00200801, 0x1FC7FFFF, 0x1E3FFFFF, 0x00000000, 0x00000000};

QColor ToQColor(TColor C) { return QColor(GetRValue(C), GetGValue(C), GetBValue(C)); }

std::int32_t RoundHalfEven(double V) { return static_cast<std::int32_t>(std::nearbyint(V)); }

// A geometric pen; Qt measures dash patterns in pen widths, GDI in pixels.
QPen PenWithPattern(TColor Colour, std::int32_t Width, const std::vector<std::int32_t>& Lengths,
                    Qt::PenCapStyle Cap) {
  QPen pen(ToQColor(Colour));
  pen.setWidth(std::max(Width, 0));
  pen.setCapStyle(Cap);
  pen.setJoinStyle(Qt::RoundJoin);
  const bool continuous = Lengths.size() < 2 || std::any_of(Lengths.begin(), Lengths.end(), [](int v) { return v <= 0; });
  if (continuous) {
    pen.setStyle(Qt::SolidLine);
  } else {
    const double unit = std::max(Width, 1);
    QList<qreal> pattern;
    for (std::int32_t v : Lengths) pattern.append(v / unit);
    pen.setDashPattern(pattern);
  }
  return pen;
}

QPolygon ToPolygon(const TMavaPointArray& Points) {
  QPolygon polygon;
  polygon.reserve(static_cast<int>(Points.size()));
  for (const TMavaIntPoint& p : Points) polygon.append(QPoint(p.X, p.Y));
  return polygon;
}

double ScreenPointToLineDistance(const TMavaIntPoint& P, const TMavaIntPoint& A, const TMavaIntPoint& B) {
  const double ex = double(B.X) - A.X, ey = double(B.Y) - A.Y;
  const double len = std::sqrt(ex * ex + ey * ey);
  const double px = double(P.X) - A.X, py = double(P.Y) - A.Y;
  if (len <= 1e-6) return std::sqrt(px * px + py * py);
  return std::fabs(px * ey - py * ex) / len;
}

double Spacing(const TMavaIntPoint& A, const TMavaIntPoint& B) {
  const double dx = double(B.X) - A.X, dy = double(B.Y) - A.Y;
  return std::sqrt(dx * dx + dy * dy);
}

double Spacing(const T3DCoordinate& A, const T3DCoordinate& B) { return Distance3D(A, B); }

double PointToLine(const TMavaIntPoint& P, const TMavaIntPoint& A, const TMavaIntPoint& B) {
  return ScreenPointToLineDistance(P, A, B);
}

double PointToLine(const T3DCoordinate& P, const T3DCoordinate& A, const T3DCoordinate& B) {
  return DistancePointToLine(P, A, B);
}

// Significance of vertex I among the first Count points, before the division
// by the polyline's measure.
template <class TPoint>
double VertexSignificance(const std::vector<TPoint>& Points, std::int32_t Count, std::int32_t I) {
  if (I < 1 || I >= Count - 1) return 1e10;
  const TPoint& prev = Points[I - 1];
  const TPoint& next = Points[I + 1];
  const double b = Spacing(prev, next);
  if (b < 1e-5) return 0.0;
  const double d = PointToLine(Points[I], prev, next);
  return 1e8 * std::min(d * d * b, 1e10);
}

// The inner vertex with the smallest significance (the first of equal ones),
// or -1 when there is none; the scan stops as soon as one is 0 or below.
std::int32_t LeastSignificantVertex(const std::vector<double>& Significance, std::int32_t Count) {
  std::int32_t best = -1;
  for (std::int32_t i = 1; i <= Count - 2; ++i) {
    if (best < 0 || Significance[i] < Significance[best]) best = i;
    if (Significance[best] <= 0.0) break;
  }
  return best;
}

template <class TPoint>
bool Simplify(std::vector<TPoint>& Points, std::int32_t& Count, double Measure, double Tolerance) {
  const double q = Measure * Measure;
  std::vector<double> significance(Count);
  for (std::int32_t i = 0; i < Count; ++i) significance[i] = VertexSignificance(Points, Count, i) / q;
  bool removed = false;
  for (;;) {
    const std::int32_t k = LeastSignificantVertex(significance, Count);
    if (k < 0 || !(significance[k] < Tolerance)) break;
    Points.erase(Points.begin() + k);
    significance.erase(significance.begin() + k);
    --Count;
    removed = true;
    for (std::int32_t i = k - 1; i <= k + 1; ++i)
      if (i >= 0 && i < Count) significance[i] = VertexSignificance(Points, Count, i) / q;
  }
  return removed;
}

// The inner vertices of the first Count points that the far-off bound of
// SimplifyScreen (below, with L^2 = L2) cannot rule out: a tight first pass
// along the curve, each point converted once, kept apart from the exact
// weighing so that its values stay in registers.
std::vector<std::int32_t> NotFarOff(const TMavaPointArray& Points, std::int32_t Count, double L2) {
  // Room for all of them up front: no call inside the loop, whose values
  // would otherwise be kept in memory across it.
  std::vector<std::int32_t> out(static_cast<std::size_t>(Count));
  std::int32_t* next = out.data();
  const TMavaIntPoint* p = Points.data();
  double ax = p[0].X, ay = p[0].Y, bx = p[1].X, by = p[1].Y;
  for (std::int32_t i = 1; i <= Count - 2; ++i) {
    const double cx = p[i + 1].X, cy = p[i + 1].Y;
    const double ex = cx - ax, ey = cy - ay, px = bx - ax, py = by - ay;
    const double b2 = ex * ex + ey * ey, c = px * ey - py * ex, c2 = c * c;
    ax = bx, ay = by, bx = cx, by = cy;
    *next = i;
    next += !(L2 > 0 && c2 * c2 >= L2 * b2 && b2 >= 1e-10);
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  return out;
}

// Simplify for screen points, with the same result: the least significant
// inner vertex (the first of equal ones) is taken from a heap instead of a
// scan of all vertices, and removed vertices are unlinked instead of erased,
// so that thinning a long curve costs N log N rather than N per removed
// vertex. Integer points give no NaN, so the order of significances is total,
// as the heap needs.
bool SimplifyScreen(TMavaPointArray& Points, std::int32_t Count, std::int32_t& Kept, double Measure,
                    double Tolerance) {
  const double q = Measure * Measure;
  // Only vertices below the limit can go. Most vertices of a curve are far
  // above it, which a bound without square root and divisions shows: with
  // c the cross value and b the neighbours' spacing, d * d * b is c * c / b,
  // so c^4 >= (L * b)^2 means at least L. The bound keeps a margin of a
  // millionth for the roundings; every other vertex is weighed exactly.
  // (For 32-bit points c^4 stays below 1e79 and L^2 b^2 below 1e40.)
  const double limit = Tolerance * q / 1e8 * (1 + 1e-6);
  const double l2 = std::isfinite(limit) && limit > 0 && limit <= 1e10 ? limit * limit : -1;
  auto below = [&](const TMavaIntPoint& prev, const TMavaIntPoint& p, const TMavaIntPoint& next, double& s) {
    // Spacing(prev, next) and PointToLine(p, prev, next), whose line length
    // is that spacing (the same sum).
    const double ex = double(next.X) - prev.X, ey = double(next.Y) - prev.Y;
    const double b2 = ex * ex + ey * ey;
    const double px = double(p.X) - prev.X, py = double(p.Y) - prev.Y;
    const double c = px * ey - py * ex;
    const double c2 = c * c;
    if (l2 > 0 && c2 * c2 >= l2 * b2 && b2 >= 1e-10) return false;
    const double b = std::sqrt(b2);
    if (b < 1e-5) {
      s = 0.0 / q;
    } else {
      const double d = std::fabs(c) / b;
      s = 1e8 * std::min(d * d * b, 1e10) / q;
    }
    return s < Tolerance;
  };
  struct TEntry {
    double Significance;
    std::int32_t Index;
    std::uint32_t Version;
    // The heap's top is the smallest significance, then the smallest index.
    bool operator<(const TEntry& O) const {
      return Significance != O.Significance ? Significance > O.Significance : Index > O.Index;
    }
  };
  std::vector<TEntry> heap;
  for (std::int32_t i : NotFarOff(Points, Count, l2)) {
    double s;
    if (below(Points[i - 1], Points[i], Points[i + 1], s)) heap.push_back(TEntry{s, i, 0});
  }
  Kept = Count;
  if (heap.empty()) return false;
  std::make_heap(heap.begin(), heap.end());
  // The neighbours of each kept vertex and the version of its heap entry.
  struct TLink {
    std::int32_t Before, After;
    std::uint32_t Version;
  };
  std::vector<TLink> links(static_cast<std::size_t>(Count));
  for (std::int32_t i = 0; i < Count; ++i) links[i] = TLink{i - 1, i + 1, 0};
  bool removed = false;
  while (!heap.empty()) {
    const TEntry top = heap.front();
    std::pop_heap(heap.begin(), heap.end());
    heap.pop_back();
    if (top.Version != links[top.Index].Version) continue;  // a value since replaced
    const std::int32_t k = top.Index, a = links[k].Before, b = links[k].After;
    links[a].After = b;
    links[b].Before = a;
    links[k].Version = UINT32_MAX;  // gone: no entry of it counts any more
    --Kept;
    removed = true;
    // A vertex whose neighbour went is weighed again; it enters the heap if
    // it has fallen below the limit.
    for (std::int32_t i : {a, b}) {
      if (i <= 0 || i >= Count - 1) continue;
      const std::uint32_t v = ++links[i].Version;  // any entry it has is out of date
      double s;
      if (below(Points[links[i].Before], Points[i], Points[links[i].After], s)) {
        heap.push_back(TEntry{s, i, v});
        std::push_heap(heap.begin(), heap.end());
      }
    }
  }
  if (!removed) return false;
  // The kept points in order, then whatever followed the first Count (a
  // scan over the marks rather than a walk along the links, whose every
  // step waits for the one before).
  std::size_t out = 0;
  for (std::int32_t i = 0; i < Count; ++i)
    if (links[i].Version != UINT32_MAX) Points[out++] = Points[i];
  Points.erase(Points.begin() + static_cast<std::ptrdiff_t>(out), Points.begin() + Count);
  return true;
}

}  // namespace

std::vector<std::int32_t> PatternLengths(std::int32_t LineStyle, double Scale) {
  const std::uint32_t mask = kLinePatterns[(LineStyle >= 0 && LineStyle < LinePatternCount) ? LineStyle : 0];
  std::vector<std::int32_t> lengths;
  int run = 0;
  bool bit = mask & 1u;
  for (int k = 0; k < 32; ++k) {
    const bool b = (mask >> k) & 1u;
    if (b != bit) {
      lengths.push_back(run);
      run = 0;
      bit = b;
    }
    ++run;
  }
  lengths.push_back(run);
  for (std::int32_t& v : lengths) v = std::max(RoundHalfEven(v * Scale), 1);
  if (lengths.size() == 1) lengths.push_back(0);
  return lengths;
}

QPen CreatePatternPen(QPainter& Canvas, std::int32_t LineStyle, TColor Colour, std::int32_t Width, double Scale,
                      QPen& PreviousPen) {
  const QPen pen = PenWithPattern(Colour, Width, PatternLengths(LineStyle, Scale), Qt::RoundCap);
  PreviousPen = Canvas.pen();
  Canvas.setPen(pen);
  return pen;
}

std::vector<std::int32_t> ScaleDashes(const std::vector<std::int32_t>& Lengths, double Scale) {
  std::vector<std::int32_t> dashes(Lengths.size());
  for (size_t i = 0; i < Lengths.size(); ++i) dashes[i] = RoundHalfEven(Lengths[i] * Scale);
  return dashes;
}

void DrawOutlinedPolyline(QPainter& Canvas, const TMavaPointArray& Points, TColor Colour, double Scale,
                          std::int32_t Width) {
  const std::int32_t w = RoundHalfEven(Width * Scale);
  const std::int32_t inner = w >= 3 ? w - 2 : 1;
  const QPolygon polygon = ToPolygon(Points);
  QPen pen(ToQColor(Colour), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  Canvas.setPen(pen);
  Canvas.drawPolyline(polygon);
  pen.setColor(Qt::white);
  pen.setWidth(inner);
  Canvas.setPen(pen);
  Canvas.drawPolyline(polygon);
  const std::vector<std::int32_t> dashes = ScaleDashes({5, 5}, Scale);
  if (dashes[0] > 0 && dashes[1] > 0) {
    const QPen previous = Canvas.pen();
    Canvas.setPen(PenWithPattern(Colour, inner, dashes, Qt::SquareCap));
    Canvas.drawPolyline(polygon);
    Canvas.setPen(previous);
  } else {
    // No dash pattern can be made at this scale: the third pass keeps the white pen.
    Canvas.drawPolyline(polygon);
  }
}

void DrawOutlinedLine(QPainter& Canvas, const TMavaIntPoint& P1, const TMavaIntPoint& P2, TColor Colour, double Scale,
                      std::int32_t Width) {
  DrawOutlinedPolyline(Canvas, TMavaPointArray{P1, P2}, Colour, Scale, Width);
}

void CopyFlippedVertically(QPainter& Destination, std::int32_t X, std::int32_t Y, std::int32_t Width,
                           std::int32_t Height, const QImage& Source, std::int32_t SourceX, std::int32_t SourceY) {
  if (Width <= 0 || Height <= 0) return;
  Destination.drawImage(QPoint(X, Y), Source.copy(SourceX, SourceY, Width, Height).mirrored(false, true));
}

void SimplifyScreenPolyline(TMavaPointArray& Points, std::int32_t& Count) {
  Count = std::min<std::int32_t>(Count, static_cast<std::int32_t>(Points.size()));
  if (Count < 3) return;
  double measure = 0.0;
  double x = Points[0].X, y = Points[0].Y;
  for (std::int32_t i = 1; i < Count; ++i) {
    const double nx = Points[i].X, ny = Points[i].Y;
    const double dx = nx - x, dy = ny - y;
    measure += dx * dx + dy * dy;
    x = nx, y = ny;
  }
  if (measure < 1e-6) return;
  std::int32_t kept = Count;
  if (SimplifyScreen(Points, Count, kept, measure, 1e-4)) {
    Count = kept;
    Points.resize(Count);
  }
}

void SimplifyPolyline3D(TMavaCoordinateArray& Points, std::int32_t& Count, double Tolerance) {
  Count = std::min<std::int32_t>(Count, static_cast<std::int32_t>(Points.size()));
  if (Count < 3) return;
  double measure = 0.0;
  for (std::int32_t i = 1; i < Count; ++i) measure += Distance3D(Points[i - 1], Points[i]);
  if (measure < 1e-6) return;
  const size_t length = Points.size();
  Simplify(Points, Count, measure, Tolerance);
  Points.resize(length);  // the array keeps its length; Count tells the valid part
}
