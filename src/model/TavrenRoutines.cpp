/*
 * Computes heel and draughts of a plane, combines and measures closed outlines, supplies display
 * texts and stores the table of maximum deck loads. These groups are free functions that share no
 * state. Outlines pass through a chain: ClipPolygons projects and scales them to integers with
 * ConvertOutline, lets Clipper unite and subtract them, scales the result back and folds the holes
 * into their outlines with MergeHole. PolygonAreaProperties adds the area of each outline it gets,
 * so it depends on that folding. The deck-load routines must agree on version limit and field
 * order.
 */
#include "model/TavrenRoutines.h"

#include <QImage>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <polyclipping/clipper.hpp>

#include "foundation/MavaClipBox.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyline.h"
#include "platform/Translate.h"

namespace TavrenUnit {

// --- Floating planes --------------------------------------------------------

double VectorAngle(const T3DPlane& Plane) {
  const double B = Plane.B, C = Plane.C;
  // The quotient B / C does not exist here. For B = 1 the result is -90, the limit of the formula
  // below for a small positive C. A plane with B and C both zero also ends here and gives 90.
  if (C == 0.0) return B > 0.0 ? -90.0 : 90.0;
  double angle = -std::atan(B / C) * 57.29577951308232;
  // The arctangent covers just half a turn, so a normal that points down needs 180 degrees more or
  // less. B = 1, C = -1 gives 45 - 180 = -135, and B = -1, C = -1 gives -45 + 180 = 135. With B
  // near zero the sign of B would be mere rounding noise, hence the fixed 180.
  if (C < -1e-4) {
    if (B > 1e-4)
      angle -= 180.0;
    else if (B < -1e-4)
      angle += 180.0;
    else
      angle = 180.0;
  }
  return angle;
}

TPlaneDraughts PlaneDraughts(const T3DPlane& Plane, double Base, const TDraughtPosition& P1,
                             const TDraughtPosition& P2, const TDraughtPosition& P3) {
  auto draught = [&](const TDraughtPosition& P) {
    // The draught is read on the centreline, Y = 0. With Base 0, KeelOffset 0.2 and a level plane
    // at height 5 the keel lies at -0.2 and the draught is 5.2.
    const T3DCoordinate keel{P.X, 0.0, Base - P.KeelOffset};
    T3DCoordinate hit = keel;  // kept when the line runs parallel to the plane
    IntersectLineWithPlane(keel, {P.X, 0.0, Base + 100000.0}, Plane, hit);
    return hit.Z - keel.Z;
  };
  TPlaneDraughts r;
  r.T1 = draught(P1);
  r.T2 = draught(P2);
  r.T3 = draught(P3);
  // Positive when the draught at the third position is the larger one, so the order of the
  // positions decides the sign of the trim.
  r.Trim = r.T3 - r.T1;
  r.Heel = VectorAngle(Plane);
  return r;
}

TPlaneDraughts PlaneDraughtsAtEnds(const T3DPlane& Plane, double Base, double XAft, double XFore) {
  return PlaneDraughts(Plane, Base, {XAft, 0.0}, {(XAft + XFore) / 2.0, 0.0}, {XFore, 0.0});
}

// --- Area properties --------------------------------------------------------

double PolygonAreaProperties(const TMava2DCoordinateGrid& Outlines, double Centroid[2], double Moments[2]) {
  double area = 0.0, sumY = 0.0, sumX = 0.0;
  Moments[0] = 0.0;
  Moments[1] = 0.0;
  for (const TMava2DCoordinateArray& outline : Outlines) {
    const size_t n = outline.size();
    if (n == 0) continue;
    double S = 0.0, Sx = 0.0, Sy = 0.0, Jx = 0.0, Jy = 0.0;
    for (size_t i = 0; i < n; ++i) {
      // For i = 0 the previous point is the last one, which closes the outline without a repeated
      // end point.
      const T2DCoordinate& p0 = outline[i == 0 ? n - 1 : i - 1];
      const T2DCoordinate& p1 = outline[i];
      const double x0 = p0.X, y0 = p0.Y, x1 = p1.X, y1 = p1.Y;
      // Twice the signed area of the triangle with the origin, negative for a counter-clockwise
      // outline. The sign cancels in the quotients Sy / S and Sx / S below, so either direction
      // gives the same centre.
      const double c = y0 * x1 - y1 * x0;
      S += c;
      Sy += (y0 + y1) * c;
      Sx += (x0 + x1) * c;
      // Boundary integrals of x squared and y squared over the area, both still to be divided by
      // 12. They are taken about the origin; the shift to the centre follows once the total area
      // is known.
      Jx += (y1 - y0) * (x0 * x0 + x1 * x1) * (x0 + x1);
      Jy += (y1 - y0) * ((3 * x0 + x1) * y0 * y0 + 2 * y0 * y1 * (x0 + x1) + (3 * x1 + x0) * y1 * y1);
    }
    // Single points, lines and other outlines without net area contribute nothing, and S is a
    // divisor below.
    if (S == 0.0) continue;
    // The absolute value makes outlines of opposite direction add up instead of cancelling.
    const double a = std::fabs(S / 2.0);
    sumY += a * (Sy / (3.0 * S));
    sumX += a * (Sx / (3.0 * S));
    area += a;
    Moments[0] += std::fabs(Jx / 12.0);
    Moments[1] += std::fabs(Jy / 12.0);
  }
  if (area != 0.0) {
    Centroid[0] = sumY / area;
    Centroid[1] = sumX / area;
    // Parallel-axis shift from the origin to the common centre. For the unit square with a corner
    // at the origin the sum is 1/3, the centre 0.5 and the area 1, so 1/3 - 0.25 leaves 1/12.
    Moments[0] = std::fabs(Moments[0] - Centroid[1] * Centroid[1] * area);
    Moments[1] = std::fabs(Moments[1] - Centroid[0] * Centroid[0] * area);
  } else {
    Centroid[0] = 0.0;
    Centroid[1] = 0.0;
  }
  return std::fabs(area);
}

double PolygonAreaProperties(std::vector<std::unique_ptr<TMavaPolyLine>>& Outlines, double Centroid[2],
                             double Moments[2]) {
  TMava2DCoordinateGrid grid;
  grid.reserve(Outlines.size());
  // A null entry becomes an empty outline, which the other overload skips.
  for (const auto& line : Outlines) {
    TMava2DCoordinateArray& o = grid.emplace_back();
    if (!line) continue;
    const int n = line->GetNumberOfPoints();
    o.reserve(n);
    for (int i = 0; i < n; ++i) {
      const T3DCoordinate p = line->GetPoint(i);
      o.push_back({p.X, p.Y});
    }
  }
  // The points have been copied into the grid by now, so the objects can go before the
  // calculation.
  Outlines.clear();
  return PolygonAreaProperties(grid, Centroid, Moments);
}

// --- Boolean combination ----------------------------------------------------

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Beyond this the library refuses coordinates (its full range is 2^62).
constexpr double MaxScaled = 1e18;

// One outline in Clipper's integers; false when it has fewer than three points
// or a coordinate that cannot be represented.
bool ConvertOutline(const TMavaCoordinateArray& Points, TMavaPlaneType Plane, double Scale, Path& Out) {
  Out.clear();
  size_t n = Points.size();
  // Clipper closes a path itself, so a repeated first point at the end is left out. The distance
  // is measured in space, before the projection.
  if (n > 1 && Distance3D(Points[n - 1], Points[0]) < 1e-5) --n;
  if (n < 3) return false;
  Out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const T2DCoordinate q = Project2D(Points[i], Plane);
    const double sx = std::nearbyint(q.X * Scale), sy = std::nearbyint(q.Y * Scale);
    // Written as a negated test so that NaN fails it too. It must come before the casts, because
    // converting a double that does not fit an integer is undefined.
    if (!(std::fabs(sx) < MaxScaled && std::fabs(sy) < MaxScaled)) return false;
    // Snap to a multiple of 10, towards zero.
    const cInt ix = static_cast<cInt>(sx) / 10 * 10, iy = static_cast<cInt>(sy) / 10 * 10;
    // At Scale 1000 the value 1.2347 becomes 1235 and then 1230, which scales back to 1.23.
    Out.emplace_back(ix, iy);
  }
  // Snapping can make neighbouring points equal. Repeats are erased, but the path is left with at
  // least three points.
  for (size_t i = 1; i < Out.size() && Out.size() > 3;)
    if (Out[i] == Out[i - 1])
      Out.erase(Out.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  return true;
}

// Islands inside a hole are outer outlines of their own, so the search goes down through the holes
// as well. Node itself is not tested, which suits the tree's root, as it has no contour.
void CollectOuters(const ClipperLib::PolyNode& Node, std::vector<const ClipperLib::PolyNode*>& Outers) {
  for (const ClipperLib::PolyNode* child : Node.Childs) {
    if (!child->IsHole()) Outers.push_back(child);
    CollectOuters(*child, Outers);
  }
}

double SquaredDistance(const T2DCoordinate& A, const T2DCoordinate& B) {
  const double dx = A.X - B.X, dy = A.Y - B.Y;
  return dx * dx + dy * dy;
}

TMava2DCoordinateArray Unscaled(const Path& P, double Scale) {
  TMava2DCoordinateArray r;
  r.reserve(P.size());
  for (const IntPoint& q : P) r.push_back({static_cast<double>(q.X) / Scale, static_cast<double>(q.Y) / Scale});
  return r;
}

// Runs the outline from its point nearest to the hole into the hole, once
// around it, and back along the same bridge.
void MergeHole(TMava2DCoordinateArray& Outline, const TMava2DCoordinateArray& Hole) {
  if (Outline.empty() || Hole.empty()) return;
  // The bridge is found in two steps: the outline point nearest to the hole's first point, then
  // the hole point nearest to that outline point. On equal distances the earlier point stays.
  size_t b = 0;
  for (size_t i = 1; i < Outline.size(); ++i)
    if (SquaredDistance(Outline[i], Hole[0]) < SquaredDistance(Outline[b], Hole[0])) b = i;
  size_t h = 0;
  for (size_t i = 1; i < Hole.size(); ++i)
    if (SquaredDistance(Hole[i], Outline[b]) < SquaredDistance(Hole[h], Outline[b])) h = i;
  TMava2DCoordinateArray insert;
  insert.reserve(Hole.size() + 2);
  // The loop runs one step past the hole's size so that its starting point is visited twice.
  // Outline A B C with b = 1 and a hole P Q R with h = 2 becomes A B R P Q R B C. The bridge is
  // walked both ways, so its share of the area cancels.
  for (size_t k = 0; k <= Hole.size(); ++k) insert.push_back(Hole[(h + k) % Hole.size()]);
  insert.push_back(Outline[b]);
  Outline.insert(Outline.begin() + static_cast<std::ptrdiff_t>(b) + 1, insert.begin(), insert.end());
}

}  // namespace

void ClipPolygons(const TMavaCoordinateGrid& Subjects, const TMavaCoordinateGrid* Clips, TMavaPlaneType Plane,
                  TMava2DCoordinateGrid& Result, std::int64_t Scale) {
  // Emptied before the first exit, so each early return leaves an empty result and not that of an
  // earlier call.
  Result.clear();
  if (Scale <= 0) return;
  const double scale = static_cast<double>(Scale);

  Paths subjects, clips;
  Path p;
  for (const TMavaCoordinateArray& s : Subjects)
    if (ConvertOutline(s, Plane, scale, p)) {
      // Subjects are all made counter-clockwise and clips all clockwise. Under the non-zero rule,
      // overlapping outlines of one kind then add their windings; mixed directions could cancel to
      // zero and open a gap.
      if (ClipperLib::Area(p) < 0) ClipperLib::ReversePath(p);
      subjects.push_back(p);
    }
  if (Clips)
    for (const TMavaCoordinateArray& c : *Clips)
      if (ConvertOutline(c, Plane, scale, p)) {
        if (ClipperLib::Area(p) > 0) ClipperLib::ReversePath(p);
        clips.push_back(p);
      }
  if (subjects.empty()) return;

  // The last operation writes a tree, so that every hole is known together
  // with the outline that encloses it.
  ClipperLib::PolyTree tree;
  // Tells the collection step whether the tree was filled or the lone subject is to be taken
  // directly.
  bool combined = false;
  try {
    const bool difference = !clips.empty();
    if (subjects.size() > 1 || difference) {
      combined = true;
      // Starts as the subjects, so that a single subject can go straight to the difference without
      // a union.
      Paths united = subjects;
      ClipperLib::Clipper c(ClipperLib::ioStrictlySimple);
      if (subjects.size() > 1) {
        c.AddPath(subjects[0], ClipperLib::ptSubject, true);
        for (size_t i = 1; i < subjects.size(); ++i) c.AddPath(subjects[i], ClipperLib::ptClip, true);
        if (difference)
          c.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        else
          c.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
      }
      if (difference) {
        if (united.empty()) return;
        // The paths of the union are still loaded and would take part in the difference as well.
        c.Clear();
        c.AddPaths(united, ClipperLib::ptSubject, true);
        c.AddPaths(clips, ClipperLib::ptClip, true);
        c.Execute(ClipperLib::ctDifference, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
      }
    }
  } catch (const ClipperLib::clipperException&) {
    return;  // coordinates beyond the library's range: no result
  }

  struct TOuter {
    double Area;
    TMava2DCoordinateArray Points;
  };
  std::vector<TOuter> outers;
  if (!combined) {
    // A single subject and nothing to subtract: it stays as converted.
    outers.push_back({ClipperLib::Area(subjects[0]), Unscaled(subjects[0], scale)});
  } else {
    std::vector<const ClipperLib::PolyNode*> nodes;
    CollectOuters(tree, nodes);
    for (const ClipperLib::PolyNode* node : nodes) {
      // The area is that of the bare contour in scaled units, taken before the holes are merged.
      // The final order by size therefore ignores the holes.
      TOuter o{ClipperLib::Area(node->Contour), Unscaled(node->Contour, scale)};
      std::vector<std::pair<double, const Path*>> holes;
      for (const ClipperLib::PolyNode* child : node->Childs)
        if (child->IsHole()) holes.emplace_back(ClipperLib::Area(child->Contour), &child->Contour);
      // Hole areas are negative, so descending order puts the smallest hole first: -50 comes
      // before -400. A later hole may attach its bridge to points of one merged earlier.
      std::stable_sort(holes.begin(), holes.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      for (const auto& [area, contour] : holes)
        if (area < -1e-5) MergeHole(o.Points, Unscaled(*contour, scale));
      outers.push_back(std::move(o));
    }
  }
  std::stable_sort(outers.begin(), outers.end(), [](const TOuter& a, const TOuter& b) { return a.Area > b.Area; });
  for (TOuter& o : outers)
    if (o.Area > 1e-5) Result.push_back(std::move(o.Points));
}

void ClipPolygons(const std::vector<const TMavaPolyLine*>& Subjects, const std::vector<const TMavaPolyLine*>* Clips,
                  TMavaPlaneType Plane, TMava2DCoordinateGrid& Result, std::int64_t Scale) {
  // A null line yields an empty outline, which ConvertOutline rejects for having fewer than three
  // points.
  auto points = [](const std::vector<const TMavaPolyLine*>& Lines) {
    TMavaCoordinateGrid grid;
    grid.reserve(Lines.size());
    for (const TMavaPolyLine* line : Lines) {
      TMavaCoordinateArray& a = grid.emplace_back();
      if (!line) continue;
      for (int i = 0; i < line->GetNumberOfPoints(); ++i) a.push_back(line->GetPoint(i));
    }
    return grid;
  };
  const TMavaCoordinateGrid subjects = points(Subjects);
  if (Clips) {
    const TMavaCoordinateGrid clips = points(*Clips);
    ClipPolygons(subjects, &clips, Plane, Result, Scale);
  } else {
    ClipPolygons(subjects, nullptr, Plane, Result, Scale);
  }
}

// --- Texts ------------------------------------------------------------------

namespace {
// The tables hold the untranslated texts and the translation is asked for at each call, so no
// translated text is kept in the static arrays.
std::string Pick(int Value, const char* const (&Texts)[3]) {
  return Value >= 0 && Value <= 2 ? Translate(Texts[Value]) : std::string();
}
}  // namespace

std::string EnvelopeDisplayText(int Value) {
  static const char* const t[3] = {"Always show both envelopes", "Show the relevant envelope(s)",
                                   "Show the most critical envelope"};
  return Pick(Value, t);
}

std::string SideText(int Value) {
  static const char* const t[3] = {"Auto", "Port side", "Starboard side"};
  return Pick(Value, t);
}

std::string HeelSideText(int Value) {
  static const char* const t[3] = {"Automatic, prefer PS", "Automatic, prefer SB", "Side with least stability"};
  return Pick(Value, t);
}

std::string ExchangeMethodText(int Value) {
  static const char* const t[3] = {"Sequential", "Flow-through", "Dillution"};
  return Pick(Value, t);
}

std::string UpdateStatusText(int Value) {
  static const char* const t[3] = {"No update(s) available.", "Your software is up to date.",
                                   "The following update is available:"};
  return Pick(Value, t);
}

char TimeSeparator() {
  // Takes the first ASCII sign of the short time format that is neither letter nor space: "HH:mm"
  // gives a colon, "HH.mm" a full stop. Text in quotes is literal wording and is passed over.
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  bool quoted = false;
  for (const QChar c : format) {
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      continue;
    }
    if (!quoted && !c.isLetter() && !c.isSpace() && c.unicode() < 128) return static_cast<char>(c.unicode());
  }
  return ':';
}

std::string FormatDuration(double Seconds, char Separator) {
  // Beyond some thirty million years the day count would not fit; NaN is no time.
  double s = std::isnan(Seconds) ? 0.0 : std::clamp(Seconds, -1e15, 1e15);
  // Takes whole units out of s and leaves the rest, so the calls must go from the largest unit
  // down. For 90061 s: 1 day leaves 3661, 1 hour leaves 61, 1 minute leaves 1.
  auto take = [&s](double Unit) -> std::int64_t {
    if (s < Unit) return 0;
    const double n = std::trunc(s / Unit);
    s -= n * Unit;
    return static_cast<std::int64_t>(n);
  };
  const std::int64_t days = take(86400.0);
  const std::int64_t hours = take(3600.0);
  const std::int64_t minutes = take(60.0);
  const std::int64_t seconds = static_cast<std::int64_t>(std::trunc(s));
  auto two = [](std::int64_t V) {
    std::string t = std::to_string(V);
    return t.size() < 2 ? "0" + t : t;
  };
  std::string r = two(hours) + Separator + two(minutes) + Separator + two(seconds);
  if (days > 0) r = std::to_string(days) + "d " + r;
  return r;
}

bool LoadJpegResource(const std::string& Name, QImage& Picture) {
  // Loaded into a local image first, so that Picture keeps its content when loading fails.
  QImage image;
  if (!image.load(QStringLiteral(":/JPEG/") + QString::fromStdString(Name), "JPEG")) return false;
  Picture = image;
  return true;
}

// --- Maximum deck loads -----------------------------------------------------

namespace {
constexpr std::uint16_t MaxDeckLoadsFromVersion = Fv1612;  // 362
static_assert(MaxDeckLoadsFromVersion == 362);
}

void ClearMaxDeckLoads(TMavaMaxDeckLoads& Table) { Table.clear(); }

int MaxDeckLoadCount(const TMavaMaxDeckLoads& Table) { return static_cast<int>(Table.size()); }

void LoadMaxDeckLoads(TMavaMaxDeckLoads& Table, TMavaFileBuffer& Buffer, std::uint16_t Version) {
  // Cleared ahead of the version test, so a file from before the table existed gives an empty
  // table and not the previous model's entries.
  Table.clear();
  if (Version < MaxDeckLoadsFromVersion) return;
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // Each entry holds at least its two text lengths.
  if (n <= 0 || !Buffer.CheckCount(n, 8)) return;
  Table.resize(static_cast<size_t>(n));
  for (TMavaMaxDeckLoad& e : Table) {
    Buffer.LoadString(e.Text1);
    Buffer.LoadString(e.Text2);
  }
  // After a read error the entries may be half filled, so the table is dropped as a whole.
  if (Buffer.ReadError) Table.clear();
}

void SaveMaxDeckLoads(const TMavaMaxDeckLoads& Table, TMavaFileBuffer& Buffer, std::uint16_t Version) {
  // The same limit as in loading: version 361 gets no bytes at all, while 362 gets a count even
  // when the table is empty.
  if (Version < MaxDeckLoadsFromVersion) return;
  Buffer.AddInteger(static_cast<std::int32_t>(Table.size()));
  for (const TMavaMaxDeckLoad& e : Table) {
    Buffer.AddString(e.Text1);
    Buffer.AddString(e.Text2);
  }
}

}  // namespace TavrenUnit
