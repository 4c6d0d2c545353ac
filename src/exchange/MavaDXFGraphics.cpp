/*
 * Holds the behaviour of the graphical DXF entities: lines, faces, polylines, texts, circles,
 * arcs, splines and block inserts. Init sets the defaults, ReadGroup overwrites them pair by pair
 * as a file is read, and Write puts the same fields out again. Geometry stays in the entity's own
 * frame; SampleCount and PointAt hand it out as points, while ConvertToCurves joins Matrix with
 * the caller's matrix and appends splines to the caller's list. The two polyline kinds with bulges
 * share one outline builder and cache its result until FOutlineValid is cleared. Inserts hold no
 * geometry: they walk the entities of their block, restrained by a nesting depth and a point
 * budget kept per thread and by the block's Expanding flag.
 */
#include "exchange/MavaDXFGraphics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "drawing/MavaViewportServices.h"
#include "exchange/MavaCurveSampling.h"
#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaDXFTables.h"
#include "geometry/MavaNurbs.h"
#include "geometry/MavaSpline.h"

namespace {

// Parses into a local first, so a malformed value leaves Field as it was. Error is only ever
// raised here, not cleared, which lets a caller run several groups and look at it once.
bool ReadRealGroup(std::string_view Value, double& Field, bool& Error) {
  double v = 0.0;
  if (!DXFParseReal(Value, v)) {
    Error = true;
    return false;
  }
  Field = v;
  return true;
}

// The integer twin of ReadRealGroup, with the same rule: on failure Field is untouched, Error is
// raised and the result is false.
bool ReadIntegerGroup(std::string_view Value, std::int32_t& Field, bool& Error) {
  std::int32_t v = 0;
  if (!DXFParseInteger(Value, v)) {
    Error = true;
    return false;
  }
  Field = v;
  return true;
}

// Groups 10/20/30 + Offset into P.
bool ReadPointGroup(std::int32_t Code, std::int32_t Base, std::string_view Value, T3DCoordinate& P, bool& Error) {
  // The comma makes the result true even when the number fails to parse: true means that the code
  // belongs to this point, not that the value was good. Callers use it to stop looking for another
  // owner of the group, and learn of bad numbers through Error. With Base 11 the codes are 11, 21
  // and 31; with Base 210 they are 210, 220 and 230.
  if (Code == Base) return ReadRealGroup(Value, P.X, Error), true;
  if (Code == Base + 10) return ReadRealGroup(Value, P.Y, Error), true;
  if (Code == Base + 20) return ReadRealGroup(Value, P.Z, Error), true;
  return false;
}

// T is not limited here, so a value outside 0 to 1 extends the line beyond A or B. Callers that
// need the limit clamp first.
T3DCoordinate Lerp(const T3DCoordinate& A, const T3DCoordinate& B, double T) {
  return {A.X + T * (B.X - A.X), A.Y + T * (B.Y - A.Y), A.Z + T * (B.Z - A.Z)};
}

// Makes a spline of exactly two points with no knuckle and hands its ownership to Curves. M must
// already contain the entity's own matrix, because nothing else is applied here.
void AddSegmentCurve(TDXFCurveList& Curves, const TMavaTransformationMatrix& M, const T3DCoordinate& A,
                     const T3DCoordinate& B) {
  auto spline = TMavaSpline::Create();
  spline->SetCapacity(2);
  spline->Add(TransformPoint(M, A));
  spline->Add(TransformPoint(M, B));
  Curves.push_back(std::move(spline));
}

// Gives the polyline's VERTEX records the layer name of the polyline they belong to; "0" stands in
// where there is no layer.
std::string LayerNameOf(const TMavaDXF2000Entity& E) {
  TMavaDXF2000Layer* layer = E.Layer();
  return layer ? layer->Name() : std::string("0");
}

}  // namespace

// ---------------------------------------------------------------- LINE

T3DCoordinate TMavaDXF2000Line::PointAt(double T) const { return Lerp(StartPoint, EndPoint, T); }

// The entity's own matrix and the caller's are joined into one before the ends are mapped, the
// pattern that the other ConvertToCurves methods follow too.
void TMavaDXF2000Line::ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                                       const TDXFKnuckleOptions&) {
  AddSegmentCurve(Curves, MultiplyMatrix(Matrix(), M), StartPoint, EndPoint);
}

// The base class sees the group first, for the common entity fields. Groups 10, 20 and 30 then
// fill the start and 11, 21 and 31 the end; the second call runs only when the first did not claim
// the code.
void TMavaDXF2000Line::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                 std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  if (!ReadPointGroup(Code, 10, Value, StartPoint, Error)) ReadPointGroup(Code, 11, Value, EndPoint, Error);
}

void TMavaDXF2000Line::Init() {
  TMavaDXF2000Entity::Init();
  StartPoint = {};
  EndPoint = {};
}

// The base call comes first because it writes the common groups that open the entity, and because
// it throws for an entity without a layer before any coordinate has gone out.
void TMavaDXF2000Line::Write(TDXFWriter& Out, TDXFVersion Version) {
  TMavaDXF2000Entity::Write(Out, Version);
  WritePoint(Out, 10, StartPoint);
  WritePoint(Out, 11, EndPoint);
}

void TMavaDXF2000Line::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Transform(M);
  StartPoint = TransformPoint(M, StartPoint);
  EndPoint = TransformPoint(M, EndPoint);
}

// ---------------------------------------------------------------- 3DFACE

T3DCoordinate TMavaDXF20003DFace::PointAt(double T) const {
  // The outline is four edges of equal share in T, whatever their lengths. T = 0.625 gives s =
  // 2.5, so halfway from corner 2 to corner 3. T = 1 gives s = 4, which the limit of 3 below turns
  // into the end of edge 3, corner 0 again.
  const double s = std::clamp(T, 0.0, 1.0) * 4.0;
  const auto i = std::min<std::size_t>(static_cast<std::size_t>(s), 3);
  return Lerp(Corners[i], Corners[(i + 1) % 4], s - static_cast<double>(i));
}

// Gives one two-point curve per visible edge, not one closed outline, since any edge can be hidden
// on its own. The closing edge from corner 3 to corner 0 comes first.
void TMavaDXF20003DFace::ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                                         const TDXFKnuckleOptions&) {
  const TMavaTransformationMatrix m = MultiplyMatrix(Matrix(), M);
  for (const std::size_t edge : {3u, 0u, 1u, 2u}) {
    // Bit k of EdgeFlags hides the edge that starts at corner k: a value of 5 (bits 0 and 2)
    // leaves only edges 1 and 3.
    if (EdgeFlags != 0 && (EdgeFlags & (1 << edge)) != 0) continue;
    // A triangle repeats its third corner as its fourth: that is no edge.
    const T3DCoordinate& a = Corners[edge];
    const T3DCoordinate& b = Corners[(edge + 1) % 4];
    // The comparison is exact, so corners that merely lie close together still give an edge.
    if (a.X == b.X && a.Y == b.Y && a.Z == b.Z) continue;
    AddSegmentCurve(Curves, m, a, b);
  }
}

void TMavaDXF20003DFace::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                   std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  // Corner k owns the codes 10 + k, 20 + k and 30 + k, so 12, 22 and 32 belong to the third
  // corner. These ranges do not overlap, and the first match ends the search.
  for (std::int32_t k = 0; k < 4; ++k)
    if (ReadPointGroup(Code, 10 + k, Value, Corners[static_cast<std::size_t>(k)], Error)) return;
  if (Code == 70) ReadIntegerGroup(Value, EdgeFlags, Error);
}

void TMavaDXF20003DFace::Init() {
  TMavaDXF2000Entity::Init();
  EdgeFlags = 0;
  Corners = {};
}

// Four corners go out even for a triangle, whose fourth repeats the third; ConvertToCurves depends
// on that repetition to drop the missing edge.
void TMavaDXF20003DFace::Write(TDXFWriter& Out, TDXFVersion Version) {
  TMavaDXF2000Entity::Write(Out, Version);
  for (std::int32_t k = 0; k < 4; ++k) WritePoint(Out, 10 + k, Corners[static_cast<std::size_t>(k)]);
  Out.Integer(70, EdgeFlags);
}

void TMavaDXF20003DFace::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Transform(M);
  for (T3DCoordinate& c : Corners) c = TransformPoint(M, c);
}

namespace {

// The sample count of a full circle of radius R: the turn whose chord stays
// within 0.01 of the arc, between 8 and 1250 samples.
std::int32_t CircleSamples(double R) {
  // Written as a negated comparison so that NaN is caught as well as zero, negative and tiny
  // radii. A count of 0 tells callers that there is nothing to sample.
  if (!(R > 1e-10)) return 0;
  // For R = 1 the ratio is 0.99, its arc cosine about 8.11 degrees, and 360 / 8.11 rounds to 44
  // samples. For R = 1000 the same rule asks for about 1405, which the upper limit cuts to 1250.
  const double ratio = (R - 0.01) / R;
  // Below a radius of 0.005 the ratio falls under -1, outside the domain of acos; such a circle
  // gets the minimum. An infinite radius makes the ratio NaN and ends here too.
  if (!(ratio >= -1.0 && ratio <= 1.0)) return 8;
  const double theta = std::acos(ratio) * 57.29577951308232;
  // For a huge radius the ratio rounds to 1 and the angle to 0; without this test the division
  // below would have no finite result.
  if (!(theta > 0.0)) return 1250;
  const double n = std::nearbyint(360.0 / theta);
  return static_cast<std::int32_t>(std::clamp(n, 8.0, 1250.0));
}

// The outline of N vertices (Vertex(i) gives x and y) at z = Elevation,
// Bulge(i) curving the segment from vertex i to the next into an arc of
// included angle 4 atan(b), counter-clockwise for b > 0; a closed outline
// includes its closing segment. Corner[i] is true at a vertex.
template <class TVertexAt, class TBulgeAt>
void BulgedOutline(std::size_t N, TVertexAt Vertex, TBulgeAt Bulge, bool ClosedFlag, double Elevation,
                   std::vector<T3DCoordinate>& Points, std::vector<bool>& Corner) {
  Points.clear();
  Corner.clear();
  const std::size_t n = N;
  if (n == 0) return;
  // One vertex cannot close on itself, so the flag counts from two vertices up. A closed outline
  // has as many segments as vertices and ends with a second copy of its first point: a closed
  // square of straight sides gives 5 points.
  const bool closed = ClosedFlag && n > 1;
  const std::size_t segments = closed ? n : n - 1;
  auto add = [&](double X, double Y, bool IsCorner) {
    Points.push_back({X, Y, Elevation});
    Corner.push_back(IsCorner);
  };
  const T2DCoordinate first = Vertex(0);
  add(first.X, first.Y, true);
  for (std::size_t i = 0; i < segments; ++i) {
    const T2DCoordinate a = Vertex(i);
    // The remainder matters only for the closing segment, where the vertex after the last one is
    // vertex 0.
    const T2DCoordinate b = Vertex((i + 1) % n);
    const double bulge = Bulge(i);
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double chord = std::hypot(dx, dy);
    // A bulge that is zero, infinite or NaN, or a segment whose ends coincide, is drawn as a plain
    // line. The chord length is a divisor below, so it must not be 0 there.
    if (std::isfinite(bulge) && std::fabs(bulge) > 1e-12 && chord > 1e-12) {
      // The arc's centre lies on the chord's left normal (for b > 0) at
      // chord (1 - b^2) / (4 b) from the chord's middle.
      const double sweep = 4.0 * std::atan(bulge);
      // Take a = (0,0), b = (2,0) and a bulge of 1: the sweep is pi, the radius 2 * 2 / 4 = 1 and
      // d is 0, so the centre is (1,0). The start angle is pi, and turning counter-clockwise the
      // arc passes through (1,-1).
      const double radius = chord * (1.0 + bulge * bulge) / (4.0 * std::fabs(bulge));
      const double d = chord * (1.0 - bulge * bulge) / (4.0 * bulge);
      // The unit normal to the left of the chord is (-dy, dx) / chord. For a negative bulge d
      // changes sign, which moves the centre to the other side without a separate case.
      const double cx = (a.X + b.X) / 2.0 - dy / chord * d, cy = (a.Y + b.Y) / 2.0 + dx / chord * d;
      const double start = std::atan2(a.Y - cy, a.X - cx);
      const double full = static_cast<double>(CircleSamples(radius));
      // A file with very many bulges gets coarser arcs rather than an
      // outline out of all proportion to its size.
      const double most = std::max(2.0, 2e6 / static_cast<double>(segments));
      // The arc takes its share of a full circle's samples. A half circle of radius 1 gets half of
      // 44, so 22 steps.
      const auto steps = static_cast<std::int32_t>(
          std::clamp(std::ceil(std::fabs(sweep) / (2.0 * M_PI) * full), 2.0, std::min(1250.0, most)));
      // Only the inner points are computed, so 22 steps add 21 points. The end of the arc is added
      // below from the vertex itself, which keeps rounding in the angles from shifting a vertex.
      for (std::int32_t k = 1; k < steps; ++k) {
        const double angle = start + sweep * static_cast<double>(k) / static_cast<double>(steps);
        add(cx + radius * std::cos(angle), cy + radius * std::sin(angle), false);
      }
    }
    add(b.X, b.Y, true);
  }
}

// One curve through an outline mapped by M: points inside an arc are
// smooth, a vertex is a knuckle unless the detection finds the turn small.
void AddOutlineCurve(const std::vector<T3DCoordinate>& Points, const std::vector<bool>& Corner,
                     const TMavaTransformationMatrix& M, const TDXFKnuckleOptions& Options, TDXFCurveList& Curves) {
  if (Points.empty()) return;
  // The angle limit is handed on as a cosine: 45 degrees becomes about 0.707. Without detection
  // the limit is not consulted, as each inner corner is then a knuckle.
  const double limit = Options.DetectKnuckles ? std::fabs(std::cos(Options.KnuckleAngle * M_PI / 180.0)) : 0.0;
  const std::size_t n = Points.size();
  auto spline = TMavaSpline::Create();
  spline->SetCapacity(static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)));
  for (std::size_t i = 0; i < n; ++i) {
    bool knuckle = false;
    // A knuckle needs a neighbour on both sides, so the first and last points are left plain, also
    // in a closed outline where they coincide.
    if (i > 0 && i + 1 < n) {
      knuckle = Corner[i] && (!Options.DetectKnuckles || IsKnuckle3D(Points[i - 1], Points[i], Points[i + 1], limit));
    }
    // The turn is judged on the unmapped points and only the stored point goes through M, so a
    // matrix that scales unevenly does not change which corners count as knuckles.
    spline->AddWithKnuckle(TransformPoint(M, Points[i]), knuckle);
  }
  Curves.push_back(std::move(spline));
}

}  // namespace

// ---------------------------------------------------------------- POLYLINE

std::string TMavaDXF2000Polyline::SubclassMarker() const {
  // The flags are compared as a whole value here, not bit by bit. Write picks the vertex marker
  // and the vertex flags by the same tests in the same order, so a change here has to be made
  // there too.
  if (Flags == FlagPolygonMesh) return "AcDbPolygonMesh";
  if (Flags == FlagPolyFace) return "AcDbPolyFaceMesh";
  if (Is2D()) return "AcDb2dPolyline";
  return "AcDb3dPolyline";
}

TMavaTransformationMatrix TMavaDXF2000Polyline::Matrix() const {
  // Only a 2D polyline lies in the frame given by its extrusion direction; the other kinds keep
  // the matrix of the base class. A zero vector has no direction to build axes from and falls back
  // as well.
  const T3DCoordinate& n = Extrusion;
  if (Is2D() && n.X * n.X + n.Y * n.Y + n.Z * n.Z > 0.0) return ArbitraryAxisMatrix(n);
  return TMavaDXF2000Entity::Matrix();
}

T3DCoordinate TMavaDXF2000Polyline::VertexPoint(std::int32_t I) const {
  T3DCoordinate p = Vertices[static_cast<std::size_t>(I)];
  if (Is2D()) p.Z = Elevation;
  return p;
}

// Decides between the two ways of sampling: vertices alone, or the outline with its arcs. The two
// lists may differ in length because Vertices can be filled directly, hence the smaller size.
bool TMavaDXF2000Polyline::IsBulged2D() const {
  if (!Is2D()) return false;
  const std::size_t n = std::min(Bulges.size(), Vertices.size());
  for (std::size_t i = 0; i < n; ++i)
    if (Bulges[i] != 0.0) return true;
  return false;
}

void TMavaDXF2000Polyline::Outline(std::vector<T3DCoordinate>& Points, std::vector<bool>& Corner) const {
  BulgedOutline(
      Vertices.size(), [&](std::size_t I) { return T2DCoordinate{Vertices[I].X, Vertices[I].Y}; },
      [&](std::size_t I) { return BulgeOf(I); }, (Flags & FlagClosed) != 0, Elevation, Points, Corner);
}

// Builds the outline on first use and returns a reference into the entity, whose contents change
// with the next rebuild. The corner marks are dropped, as sampling has no use for them;
// ConvertToCurves calls Outline itself to get them.
const std::vector<T3DCoordinate>& TMavaDXF2000Polyline::CachedOutline() const {
  if (!FOutlineValid) {
    std::vector<bool> corner;
    Outline(FOutline, corner);
    FOutlineValid = true;
  }
  return FOutline;
}

std::int32_t TMavaDXF2000Polyline::SampleCount() const {
  // A polyface mesh is a set of separate edges and no single path, so it reports no samples; Draw,
  // DrawGL and ConvertToCurves go through FaceEdges instead.
  if (Flags == FlagPolyFace) return 0;
  if (!IsBulged2D()) return VertexCount();
  // The vertices may have been set directly since the outline was cached.
  FOutlineValid = false;
  // Since the outline was just dropped, this call rebuilds it, and the PointAt calls that follow
  // read the fresh copy. After a direct change of the vertices SampleCount therefore has to run
  // before PointAt.
  return static_cast<std::int32_t>(std::min<std::size_t>(CachedOutline().size(), INT32_MAX));
}

// T runs evenly over the point numbers, not over the length. With 5 points T = 0.5 gives s = 2,
// the third point, however long the segments are. Fewer than two points give the origin.
T3DCoordinate TMavaDXF2000Polyline::PointAt(double T) const {
  if (IsBulged2D()) {
    const std::vector<T3DCoordinate>& p = CachedOutline();
    const auto m = static_cast<std::int32_t>(std::min<std::size_t>(p.size(), INT32_MAX));
    if (m < 2) return {};
    const double s = std::clamp(T, 0.0, 1.0) * static_cast<double>(m - 1);
    const std::int32_t i = std::min(static_cast<std::int32_t>(s), m - 1);
    const std::int32_t j = std::min(i + 1, m - 1);
    const double u = s - static_cast<double>(i);
    // Callers ask for T = i / (m - 1), and s may come out a hair above the whole number; the point
    // is then returned unchanged instead of slightly blended with the next.
    if (u < 1e-6) return p[static_cast<std::size_t>(i)];
    return Lerp(p[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(j)], u);
  }
  const std::int32_t n = VertexCount();
  if (n < 2) return {};
  const double s = std::clamp(T, 0.0, 1.0) * static_cast<double>(n - 1);
  const std::int32_t i = std::min(static_cast<std::int32_t>(s), n - 1);
  const std::int32_t j = std::min(i + 1, n - 1);
  const double u = s - static_cast<double>(i);
  if (u < 1e-6) return VertexPoint(i);
  return Lerp(VertexPoint(i), VertexPoint(j), u);
}

void TMavaDXF2000Polyline::FaceEdges(std::vector<std::pair<T3DCoordinate, T3DCoordinate>>& Edges) const {
  const std::int32_t n = VertexCount();
  // Widened to 64 bits before negating, because the smallest 32-bit integer has no positive
  // counterpart in 32 bits.
  auto magnitude = [](std::int32_t V) { return V < 0 ? -static_cast<std::int64_t>(V) : static_cast<std::int64_t>(V); };
  for (const TDXFFaceRecord& f : Faces) {
    // A triangle repeats its third index (or leaves the fourth 0).
    const std::int32_t corners = f[3] == 0 || magnitude(f[3]) == magnitude(f[2]) ? 3 : 4;
    // Indexes count from 1, and a negative one hides the edge that starts there. The record {1, 2,
    // -3, -3} has three corners and gives the edges 1-2 and 2-3; the edge from 3 back to 1 is left
    // out. The sign of the end index plays no part, so only its magnitude is used.
    for (std::int32_t k = 0; k < corners; ++k) {
      const std::int64_t a = f[static_cast<std::size_t>(k)];
      const std::int64_t b = magnitude(f[static_cast<std::size_t>((k + 1) % corners)]);
      if (a <= 0 || a > n || b < 1 || b > n) continue;  // invisible or out of range
      Edges.emplace_back(Vertices[static_cast<std::size_t>(a - 1)], Vertices[static_cast<std::size_t>(b - 1)]);
    }
  }
}

// Chooses among four shapes: the single edges of a polyface, the bulged outline of a 2D polyline,
// the rows and columns of a mesh, or one chain through the vertices. The order counts, because
// each earlier shape returns before the more general ones are tried.
void TMavaDXF2000Polyline::ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                                           const TDXFKnuckleOptions& Options) {
  const TMavaTransformationMatrix m = MultiplyMatrix(Matrix(), M);
  if (Flags == FlagPolyFace) {
    std::vector<std::pair<T3DCoordinate, T3DCoordinate>> edges;
    FaceEdges(edges);
    for (const auto& [a, b] : edges) AddSegmentCurve(Curves, m, a, b);
    return;
  }
  if (IsBulged2D()) {
    std::vector<T3DCoordinate> points;
    std::vector<bool> corner;
    Outline(points, corner);
    AddOutlineCurve(points, corner, m, Options, Curves);
    return;
  }
  const std::int32_t n = VertexCount();
  if (n < 1) return;
  const double limit = Options.DetectKnuckles ? std::fabs(std::cos(Options.KnuckleAngle * M_PI / 180.0)) : 0.0;
  // One curve through the vertices Count apart from First, Steps of them,
  // back to the first when Closed; a vertex between two others is a corner.
  auto chain = [&](std::int32_t First, std::int32_t Step, std::int32_t Count, bool ClosedChain) {
    // Closing adds one more point, and only from three vertices up, as two would just run back
    // over the same line. Four closed vertices give 5 points, and the remainder in the next line
    // brings the fifth back to the first vertex.
    const std::int32_t points = Count + (ClosedChain && Count > 2 ? 1 : 0);
    auto at = [&](std::int32_t K) { return VertexPoint(First + Step * (K % Count)); };
    auto spline = TMavaSpline::Create();
    spline->SetCapacity(points);
    for (std::int32_t k = 0; k < points; ++k) {
      bool knuckle = false;
      // The short cut keeps the neighbours from being fetched when detection is off. The ends of
      // the chain are left smooth, as in AddOutlineCurve.
      if (k > 0 && k < points - 1)
        knuckle = !Options.DetectKnuckles || IsKnuckle3D(at(k - 1), at(k), at(k + 1), limit);
      spline->AddWithKnuckle(TransformPoint(m, at(k)), knuckle);
    }
    Curves.push_back(std::move(spline));
  };
  // A polygon mesh of M rows of N vertices is the lines of its rows and
  // columns (flag 1 closes it in M, 32 in N), not one chain through all.
  if ((Flags & FlagPolygonMesh) != 0 && MeshM >= 2 && MeshN >= 2 &&
      static_cast<std::int64_t>(MeshM) * MeshN <= static_cast<std::int64_t>(n)) {
    // With 3 rows of 4 vertices the rows start at 0, 4 and 8 with step 1, and the columns below
    // start at 0 to 3 with step 4: 7 curves in all. The condition has made sure in 64 bits that
    // rows times columns does not exceed the vertex count, so no index leaves the list.
    for (std::int32_t i = 0; i < MeshM; ++i) chain(i * MeshN, 1, MeshN, (Flags & 32) != 0);
    for (std::int32_t j = 0; j < MeshN; ++j) chain(j, MeshN, MeshM, (Flags & FlagClosed) != 0);
    return;
  }
  // A closed polyline includes its closing segment.
  chain(0, 1, n, Closed());
}

void TMavaDXF2000Polyline::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                     std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  std::int32_t i = 0;
  switch (Code) {
    // Of the point that comes with the POLYLINE record only its Z is kept, as the elevation; there
    // is no case for its X and Y.
    case 30:
      ReadRealGroup(Value, Elevation, Error);
      break;
    case 70:
      // Only the low 8 bits are kept, and a value that does not parse leaves the flags alone.
      if (ReadIntegerGroup(Value, i, Error)) Flags = static_cast<std::uint8_t>(i & 0xFF);
      break;
    case 71:
      ReadIntegerGroup(Value, MeshM, Error);
      break;
    case 72:
      ReadIntegerGroup(Value, MeshN, Error);
      break;
    case 210:
      ReadRealGroup(Value, Extrusion.X, Error);
      break;
    case 220:
      ReadRealGroup(Value, Extrusion.Y, Error);
      break;
    case 230:
      ReadRealGroup(Value, Extrusion.Z, Error);
      break;
    default:
      break;
  }
  // Elevation and flags both shape the outline, so it is dropped after each group rather than in
  // the single cases.
  FOutlineValid = false;
}

// Called for each VERTEX record when it begins; the SetLast methods then fill in the record's
// groups. A record that turns out to describe a face is taken back in SetLastVertexInteger.
void TMavaDXF2000Polyline::AddVertex(const T3DCoordinate& P) {
  Vertices.push_back(P);
  // Brings the bulges to the length of the vertices, also when vertices were put in directly. The
  // new entry is then zeroed explicitly, since a list that was already long enough would keep an
  // old value there.
  Bulges.resize(Vertices.size());
  Bulges.back() = 0.0;
  FLastWasFace = false;
  FOutlineValid = false;
}

bool TMavaDXF2000Polyline::SetLastVertexCoordinate(std::int32_t Axis, double Value) {
  if (FLastWasFace) return true;  // a face record's point is no vertex
  // False reports a coordinate that has no vertex to go to; a coordinate of a face record is
  // swallowed with true instead.
  if (Vertices.empty()) return false;
  FOutlineValid = false;
  T3DCoordinate& p = Vertices.back();
  (Axis == 0 ? p.X : Axis == 1 ? p.Y : p.Z) = Value;
  return true;
}

bool TMavaDXF2000Polyline::SetLastVertexInteger(std::int32_t Code, std::int32_t Value) {
  if (Code == 70) {
    // A face record (128 without 64) holds indexes, not a point.
    if ((Value & 128) != 0 && (Value & 64) == 0 && !FLastWasFace && !Vertices.empty()) {
      // AddVertex had already stored this record as a point, so the point is withdrawn and an
      // empty face takes its place. Flags of 192 carry the 64 as well and stay a vertex, while 128
      // alone is a face. From here FLastWasFace sends later groups of the record to the face.
      Vertices.pop_back();
      Bulges.resize(Vertices.size());
      Faces.push_back({0, 0, 0, 0});
      FLastWasFace = true;
    }
    return true;
  }
  if (FLastWasFace && !Faces.empty() && Code >= 71 && Code <= 74) {
    // Codes 71 to 74 fill places 0 to 3. The indexes 1, 2, 3 give {1, 2, 3, 3}; a 74 that follows
    // with 4 replaces the copy and gives {1, 2, 3, 4}. The indexes are kept only if group 70 came
    // before them, because it is what opens the face.
    Faces.back()[static_cast<std::size_t>(Code - 71)] = Value;
    // A triangle writes no 74: its fourth index repeats the third.
    if (Code == 73) Faces.back()[3] = Value;
  }
  return true;
}

bool TMavaDXF2000Polyline::SetLastVertexReal(std::int32_t Code, double Value) {
  // Other real groups and those of a face record are accepted and ignored; false is kept for a
  // bulge that arrives before any vertex.
  if (Code != 42 || FLastWasFace) return true;
  if (Vertices.empty()) return false;
  Bulges.resize(Vertices.size());
  Bulges.back() = Value;
  FOutlineValid = false;
  return true;
}

// A polyline needs handles beyond its own, one for each vertex and face record and one for SEQEND.
// NextHandle is raised to make room for them and never lowered; the sum is taken in 64 bits and
// capped, so it cannot wrap round.
std::int32_t TMavaDXF2000Polyline::ReserveHandle(std::int32_t& NextHandle) {
  TMavaDXF2000Entity::ReserveHandle(NextHandle);
  if (Handle >= 0) {
    const std::int64_t last = static_cast<std::int64_t>(RecordHandles()) + RecordCount() + 1;
    if (last > NextHandle) NextHandle = static_cast<std::int32_t>(std::min<std::int64_t>(last, INT32_MAX));
  }
  return Handle;
}

void TMavaDXF2000Polyline::Init() {
  TMavaDXF2000Entity::Init();
  MeshM = MeshN = 0;
  Vertices.clear();
  Bulges.clear();
  Faces.clear();
  Extrusion = {0, 0, 1};
  Elevation = 0.0;
  // A polyline made in code starts as the 3D kind; its extrusion and elevation have no effect
  // until the flags make it 2D.
  Flags = Flag3D;
  RecordHandleBase = -1;
  FLastWasFace = false;
  FOutlineValid = false;
}

void TMavaDXF2000Polyline::Write(TDXFWriter& Out, TDXFVersion Version) {
  TMavaDXF2000Entity::Write(Out, Version);
  const std::string layer = LayerNameOf(*this);
  const bool r12 = Version == VAcad12;
  // Both branches write the same two items and differ only in order: R12 gets the point before the
  // group 66 that announces vertex records, the other versions get it after.
  if (r12) {
    WritePoint(Out, 10, {0, 0, Elevation});
    Out.Integer(66, 1);
  } else {
    Out.Integer(66, 1);
    WritePoint(Out, 10, {0, 0, Elevation});
  }
  Out.Integer(70, Flags);
  if (Flags == FlagPolygonMesh || Flags == FlagPolyFace) {
    Out.Integer(71, MeshM);
    Out.Integer(72, MeshN);
  }
  // A 2D polyline keeps its frame.
  if (Is2D() && (Extrusion.X != 0.0 || Extrusion.Y != 0.0 || Extrusion.Z != 1.0)) WritePoint(Out, 210, Extrusion);
  const char* vertexMarker = Flags == FlagPolygonMesh ? "AcDbPolygonMeshVertex"
                             : Flags == FlagPolyFace  ? "AcDbPolyFaceMeshVertex"
                             : Is2D()                 ? "AcDb2dVertex"
                                                      : "AcDb3dPolylineVertex";
  // The vertex flags follow the kind of the polyline. The 192 of a polyface vertex is what lets
  // SetLastVertexInteger tell it from a face record with its plain 128.
  const std::int32_t vertexFlags = Flags == FlagPolygonMesh ? 64 : Flags == FlagPolyFace ? 192 : Is2D() ? 0 : 32;
  // Held in 64 bits so that adding the record offset cannot overflow before the cast.
  const std::int64_t h = RecordHandles();
  // Opens a VERTEX record; R12 gets neither its handle nor its owner nor a subclass marker.
  // Handles run on without gaps: with 3 vertices and 1 face the vertices take h + 1 to h + 3, the
  // face h + 4 and SEQEND h + 5.
  auto head = [&](std::int64_t Offset) {
    Out.Group(0, "VERTEX");
    if (!r12) {
      Out.Handle(5, static_cast<std::int32_t>(h + Offset));
      Out.Handle(330, Handle);
      Out.Group(100, "AcDbEntity");
    }
    Out.Group(8, layer);
  };
  for (std::int32_t i = 0; i < VertexCount(); ++i) {
    head(i + 1);
    if (!r12) {
      Out.Group(100, "AcDbVertex");
      Out.Group(100, vertexMarker);
    }
    WritePoint(Out, 10, Vertices[static_cast<std::size_t>(i)]);
    // A 2D polyline's arcs go along as its bulges.
    const double bulge = BulgeOf(static_cast<std::size_t>(i));
    if (Is2D() && bulge != 0.0) Out.Real(42, bulge);
    Out.Integer(70, vertexFlags);
  }
  if (Flags == FlagPolyFace) {
    for (std::int32_t j = 0; j < FaceCount(); ++j) {
      const TDXFFaceRecord& f = Faces[static_cast<std::size_t>(j)];
      head(static_cast<std::int64_t>(VertexCount()) + j + 1);
      if (!r12) Out.Group(100, "AcDbFaceRecord");
      // A face record has no position of its own, but the point groups are written all the same,
      // as zeros; on reading they are discarded with the withdrawn vertex.
      Out.Group(10, "0.0");
      Out.Group(20, "0.0");
      Out.Group(30, "0.0");
      Out.Integer(70, 128);
      Out.Integer(71, f[0]);
      Out.Integer(72, f[1]);
      Out.Integer(73, f[2]);
      // A triangle leaves out group 74, and SetLastVertexInteger restores the fourth index from
      // the third when the file is read again.
      if (f[3] != f[2]) Out.Integer(74, f[3]);
    }
  }
  // SEQEND closes the run of vertex records and is needed even when there are none, because group
  // 66 has announced them.
  Out.Group(0, "SEQEND");
  if (!r12) {
    Out.Handle(5, static_cast<std::int32_t>(h + VertexCount() + FaceCount() + 1));
    Out.Handle(330, Handle);
    Out.Group(100, "AcDbEntity");
    Out.Group(8, "0");
  }
}

void TMavaDXF2000Polyline::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Transform(M);
  for (T3DCoordinate& v : Vertices) v = TransformPoint(M, v);
  if (Is2D()) Elevation = TransformPoint(M, {0, 0, Elevation}).Z;
  Extrusion = TransformPoint(M, Extrusion);
  // The outline was computed from the vertices before the change and must be rebuilt.
  FOutlineValid = false;
}

void TMavaDXF2000Polyline::Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) {
  // Every kind but the polyface goes through the sampled drawing of the base class. A polyface has
  // no samples, so its visible edges are drawn one by one below.
  if (Flags != FlagPolyFace) {
    TMavaDXF2000Entity::Draw(Viewport, M);
    return;
  }
  std::vector<std::pair<T3DCoordinate, T3DCoordinate>> edges;
  FaceEdges(edges);
  const TColor c = RGBColor();
  for (const auto& [a, b] : edges)
    Viewport.DrawLine2D(Viewport.Project(TransformPoint(M, a)), Viewport.Project(TransformPoint(M, b)), 1,
                        static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                        static_cast<std::uint8_t>((c >> 16) & 0xFF), 255);
}

void TMavaDXF2000Polyline::DrawGL(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& M) {
  if (Flags != FlagPolyFace) {
    TMavaDXF2000Entity::DrawGL(Viewport, M);
    return;
  }
  std::vector<std::pair<T3DCoordinate, T3DCoordinate>> edges;
  FaceEdges(edges);
  if (edges.empty()) return;
  std::vector<T3DCoordinate> points;
  // Each edge contributes two points of its own, as GpLines takes the points in pairs; shared
  // corners are repeated. All edges go out in a single call.
  points.reserve(edges.size() * 2);
  for (const auto& [a, b] : edges) {
    points.push_back(TransformPoint(M, a));
    points.push_back(TransformPoint(M, b));
  }
  const TColor c = RGBColor();
  Viewport.SetColor(static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                    static_cast<std::uint8_t>((c >> 16) & 0xFF), 255);
  Viewport.DrawPrimitive(GpLines, points);
}

// ---------------------------------------------------------------- TEXT

void TMavaDXF2000Text::SetHorizontalAlignment(std::int32_t K) {
  // Turns a position in the order left, right, centre into the DXF codes, which count centre as 1
  // and right as 2. So K = 1 stores 2 and K = 2 stores 1; other values change nothing.
  static constexpr std::uint8_t codes[] = {0, 2, 1};
  if (K >= 0 && K <= 2) HorizontalAlignment = codes[K];
}

void TMavaDXF2000Text::SetVerticalAlignment(std::int32_t K) {
  // K counts from 0, the stored code from 1, so code 0, which Draw sets on the baseline, cannot be
  // chosen here; it comes from Init or from a file.
  if (K >= 0 && K <= 2) VerticalAlignment = static_cast<std::uint8_t>(K + 1);
}

void TMavaDXF2000Text::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                 std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  if (ReadPointGroup(Code, 10, Value, InsertionPoint, Error)) return;
  std::int32_t i = 0;
  switch (Code) {
    case 1:
      Text.assign(Value);
      break;
    case 7:
      Style.assign(Value);
      break;
    case 40:
      ReadRealGroup(Value, Height, Error);
      break;
    case 50:
      ReadRealGroup(Value, Rotation, Error);
      break;
    case 72:
      // The low byte is stored as read, without the range check of the setters; Draw has a branch
      // that takes care of unknown codes.
      if (ReadIntegerGroup(Value, i, Error)) HorizontalAlignment = static_cast<std::uint8_t>(i & 0xFF);
      break;
    case 73:
      if (ReadIntegerGroup(Value, i, Error)) VerticalAlignment = static_cast<std::uint8_t>(i & 0xFF);
      break;
    default:
      break;
  }
}

void TMavaDXF2000Text::Init() {
  TMavaDXF2000Entity::Init();
  InsertionPoint = {};
  Text.clear();
  Style = "Standard";
  Height = 0.1;
  HorizontalAlignment = VerticalAlignment = 0;
  Rotation = 0.0;
}

void TMavaDXF2000Text::Write(TDXFWriter& Out, TDXFVersion Version) {
  TMavaDXF2000Entity::Write(Out, Version);
  WritePoint(Out, 10, InsertionPoint);
  Out.Real(40, Height, 6);
  Out.Group(1, Text);
  // A rotation this small is left out; reading the file back then gives 0 from Init.
  if (std::fabs(Rotation) > 0.001) Out.Real(50, Rotation, 6);
  // The style name is compared without regard to ASCII case, on a copy, so that the spelling in
  // Style is kept. The standard style is not written, because Init supplies it on reading.
  std::string lower = Style;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower != "standard") Out.Group(7, Style);
  Out.Integer(72, HorizontalAlignment);
  // The second point is written only when some alignment is set; it repeats the insertion point,
  // so both points agree.
  if (HorizontalAlignment != 0 || VerticalAlignment != 0) WritePoint(Out, 11, InsertionPoint);
  // Outside R12 the subclass marker stands directly before group 73, the vertical alignment.
  if (Version != VAcad12) Out.Group(100, SubclassMarker());
  // R12 knows group 73 of TEXT as well; without it a label loses its
  // vertical alignment in that version.
  Out.Integer(73, VerticalAlignment);
}

void TMavaDXF2000Text::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Transform(M);
  InsertionPoint = TransformPoint(M, InsertionPoint);
  const T3DCoordinate s = MatrixScaleFactors(M);
  // A text has one height, so it takes the mean of the scales in X and Y: factors of 2 and 4 make
  // the text 3 times as high.
  Height = Height * (s.X + s.Y) / 2.0;
}

void TMavaDXF2000Text::Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) {
  const T3DCoordinate p = TransformPoint(M, InsertionPoint);
  const TMavaIntPoint anchor = Viewport.Project(p);
  // The pixel height: the largest projection of the height along an axis.
  double pixels = 0.0;
  // The height is laid along each of the three axes and the longest projection wins. An axis that
  // points at the viewer projects to almost nothing, so measuring a single one could make the text
  // vanish in some views.
  for (const T3DCoordinate& d : {T3DCoordinate{Height, 0, 0}, T3DCoordinate{0, Height, 0}, T3DCoordinate{0, 0, Height}}) {
    const TMavaIntPoint q = Viewport.Project({p.X + d.X, p.Y + d.Y, p.Z + d.Z});
    pixels = std::max(pixels, std::hypot(static_cast<double>(q.X - anchor.X), static_cast<double>(q.Y - anchor.Y)));
  }
  // Capped before the cast, so that a strong zoom cannot exceed the integer range. A projection of
  // 50 pixels gives a font size of 60; anything under 3 is too small to read and is not drawn.
  const auto h = static_cast<std::int32_t>(std::nearbyint(std::min(1.2 * pixels, 1e6)));
  if (h < 3) return;
  Viewport.SetFontColor(RGBColor());
  Viewport.SetFontName(Style.empty() || Style == "Standard" ? std::string("Arial") : Style);
  Viewport.SetBrushStyle(bsClear);
  Viewport.SetFontSize(h);
  // The text's extent in the font, estimated from its height.
  const auto w = static_cast<std::int32_t>(0.6 * h * static_cast<double>(Text.size()));
  std::int32_t x = anchor.X, y = anchor.Y;
  // With h = 60 and 10 characters the estimated width is 360: code 2 moves the text left by all of
  // it, any other code but 0 by 180.
  if (HorizontalAlignment == 2)
    x -= w;
  else if (HorizontalAlignment != 0)
    x -= w / 2;
  // With h = 60 the text goes up by 48 for the baseline (0), by 60 for the bottom (1) and by 30
  // for the middle (2). Other codes leave its top at the anchor.
  if (VerticalAlignment == 0)
    y -= (8 * h) / 10;
  else if (VerticalAlignment == 1)
    y -= h;
  else if (VerticalAlignment == 2)
    y -= h / 2;
  Viewport.TextOut(x, y, Text);
}

// ---------------------------------------------------------------- R12 stand-in

void TMavaDXF2000Entity::WriteAsPolyline(TDXFWriter& Out, TDXFVersion Version) {
  // Asked before any PointAt, since for a polyline with bulges this call also refreshes the
  // outline from which PointAt reads.
  const std::int32_t n = SampleCount();
  // A polyline needs two points, so an entity with fewer samples leaves nothing in the file.
  if (n < 2) return;
  // Made outside the drawing and only then put on the layer, so that it
  // takes no handle: saving twice gives the same bytes.
  auto polyline = DXFCreate<TMavaDXF2000Polyline>(nullptr);
  polyline->Owner = Layer();
  polyline->Flags = TMavaDXF2000Polyline::Flag3D;
  // This has to give Vertices its n elements, because the loop below assigns by index and does not
  // append.
  polyline->SetVertexCapacity(n);
  const TMavaTransformationMatrix own = Matrix();
  for (std::int32_t i = 0; i < n; ++i)
    polyline->Vertices[static_cast<std::size_t>(i)] =
        TransformPoint(own, PointAt(static_cast<double>(i) / static_cast<double>(n - 1)));
  polyline->Write(Out, Version);
}

namespace {

TMavaTransformationMatrix ExtrusionMatrix(const T3DCoordinate& N) {
  // A zero or NaN direction cannot define axes and yields the identity, so the entity is left in
  // world axes.
  if (N.X * N.X + N.Y * N.Y + N.Z * N.Z > 0.0) return ArbitraryAxisMatrix(N);
  TMavaTransformationMatrix m;
  IdentityMatrix(m);
  return m;
}

}  // namespace

// ---------------------------------------------------------------- LWPOLYLINE

void TMavaDXF2000LWPolyline::AddVertex2D(const T2DCoordinate& P, double Bulge) {
  // Vertices and Bulges grow together, one bulge for each vertex. Outline and Write index Bulges
  // without a check and rely on equal lengths.
  Vertices.push_back(P);
  Bulges.push_back(Bulge);
  FOutlineValid = false;
  // The points already sampled are out of date as well, so the entity has to be built again before
  // its next use.
  Built = false;
}

void TMavaDXF2000LWPolyline::Outline(std::vector<T3DCoordinate>& Points, std::vector<bool>& Corner) const {
  BulgedOutline(
      Vertices.size(), [&](std::size_t I) { return Vertices[I]; }, [&](std::size_t I) { return Bulges[I]; },
      (Flags & 1) != 0, Elevation, Points, Corner);
}

// Works like the cache of TMavaDXF2000Polyline: built on first use and kept until FOutlineValid is
// cleared.
const std::vector<T3DCoordinate>& TMavaDXF2000LWPolyline::CachedOutline() const {
  if (!FOutlineValid) {
    std::vector<bool> corner;
    Outline(FOutline, corner);
    FOutlineValid = true;
  }
  return FOutline;
}

std::int32_t TMavaDXF2000LWPolyline::SampleCount() const {
  // Unlike TMavaDXF2000Polyline, this count does not drop the cache. Code that alters vertices,
  // bulges, flags or elevation has to clear FOutlineValid itself, as the methods here do.
  return static_cast<std::int32_t>(std::min<std::size_t>(CachedOutline().size(), INT32_MAX));
}

T3DCoordinate TMavaDXF2000LWPolyline::PointAt(double T) const {
  const std::vector<T3DCoordinate>& p = CachedOutline();
  const auto n = static_cast<std::int32_t>(p.size());
  if (n < 2) return {};
  // T again runs evenly over the points of the outline, arc samples included, and not over its
  // length.
  const double s = std::clamp(T, 0.0, 1.0) * static_cast<double>(n - 1);
  const std::int32_t i = std::min(static_cast<std::int32_t>(s), n - 1);
  const std::int32_t j = std::min(i + 1, n - 1);
  const double u = s - static_cast<double>(i);
  if (u < 1e-6) return p[static_cast<std::size_t>(i)];
  return Lerp(p[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(j)], u);
}

TMavaTransformationMatrix TMavaDXF2000LWPolyline::Matrix() const { return ExtrusionMatrix(Extrusion); }

void TMavaDXF2000LWPolyline::ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                                             const TDXFKnuckleOptions& Options) {
  std::vector<T3DCoordinate> points;
  std::vector<bool> corner;
  // Built anew instead of read from the cache, because the knuckles need the corner marks that the
  // cache does not keep.
  Outline(points, corner);
  AddOutlineCurve(points, corner, MultiplyMatrix(Matrix(), M), Options, Curves);
}

void TMavaDXF2000LWPolyline::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                       std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  std::int32_t i = 0;
  double v = 0.0;
  switch (Code) {
    case 10:
      // Group 10 opens a vertex, and the 20 and 42 that follow complete the vertex opened last.
      // The groups 10 = 0, 20 = 0, 42 = 1, 10 = 2, 20 = 0 thus give two vertices, with the bulge
      // on the first and a half circle between them.
      if (ReadRealGroup(Value, v, Error)) AddVertex2D({v, 0.0});
      break;
    case 20:
      // The number is parsed even when no vertex is open yet, so a malformed one still raises
      // Error; a good one is then dropped.
      if (ReadRealGroup(Value, v, Error) && !Vertices.empty()) Vertices.back().Y = v;
      break;
    case 42:
      if (ReadRealGroup(Value, v, Error) && !Bulges.empty()) Bulges.back() = v;
      break;
    case 38:
      ReadRealGroup(Value, Elevation, Error);
      break;
    case 70:
      if (ReadIntegerGroup(Value, i, Error)) Flags = static_cast<std::uint8_t>(i & 0xFF);
      break;
    case 210:
      ReadRealGroup(Value, Extrusion.X, Error);
      break;
    case 220:
      ReadRealGroup(Value, Extrusion.Y, Error);
      break;
    case 230:
      ReadRealGroup(Value, Extrusion.Z, Error);
      break;
    default:
      break;
  }
  FOutlineValid = false;
}

void TMavaDXF2000LWPolyline::Init() {
  TMavaDXF2000Entity::Init();
  Vertices.clear();
  Bulges.clear();
  Extrusion = {0, 0, 1};
  Elevation = 0.0;
  Flags = 0;
  FOutlineValid = false;
}

void TMavaDXF2000LWPolyline::Write(TDXFWriter& Out, TDXFVersion Version) {
  TMavaDXF2000Entity::Write(Out, Version);
  Out.Integer(90, VertexCount());
  Out.Integer(70, Flags);
  Out.Real(38, Elevation);
  for (std::size_t i = 0; i < Vertices.size(); ++i) {
    // The bulge has to follow the point it belongs to, because ReadGroup attaches group 42 to the
    // latest vertex.
    WritePoint2D(Out, 10, Vertices[i]);
    // The bulges go along, so that an arc read from a file stays an arc.
    if (Bulges[i] != 0.0) Out.Real(42, Bulges[i]);
  }
  WritePoint(Out, 210, Extrusion);
}

void TMavaDXF2000LWPolyline::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Transform(M);
  for (T2DCoordinate& v : Vertices) v = Transform2DPoint(M, v);
  Elevation = TransformPoint(M, {0, 0, Elevation}).Z;
  Extrusion = TransformPoint(M, Extrusion);
  FOutlineValid = false;
}

// ---------------------------------------------------------------- CIRCLE

std::int32_t TMavaDXF2000Circle::SampleCount() const { return CircleSamples(Radius); }

// T is the fraction of a full turn, so 0.25 is the point straight above the centre. It is not
// limited to 0 to 1, which the arc needs for angles below 0. The result lies in the circle's own
// plane, before Matrix.
T3DCoordinate TMavaDXF2000Circle::PointAt(double T) const {
  const double a = 2.0 * M_PI * T;
  return {Center.X + Radius * std::cos(a), Center.Y + Radius * std::sin(a), Center.Z};
}

TMavaTransformationMatrix TMavaDXF2000Circle::Matrix() const { return ExtrusionMatrix(Extrusion); }

void TMavaDXF2000Circle::ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                                         const TDXFKnuckleOptions& Options) {
  // A radius that is zero, negative, NaN or infinite gives no curve at all, not an empty one.
  if (!(Radius > 0.0) || !std::isfinite(Radius)) return;
  const TMavaTransformationMatrix m = MultiplyMatrix(Matrix(), M);
  auto spline = TMavaSpline::Create();
  // Without a tolerance from the caller it is derived from a box of twice the radius, which makes
  // it relative to the size of the circle.
  const double tolerance =
      Options.ChordTolerance > 0.0 ? Options.ChordTolerance : ChordTolerance({-Radius, -Radius, 0}, {Radius, Radius, 0});
  // The two empty lists are the inner breaks and their corner marks; a circle has neither, so it
  // gets no knuckles. Points are mapped before the chords are measured, so the sampling follows
  // the curve as it will be stored.
  SampleByChord([&](double T) { return TransformPoint(m, PointAt(T)); }, 0.0, 1.0, {}, {}, 8, tolerance, 1250,
                *spline);
  Curves.push_back(std::move(spline));
}

void TMavaDXF2000Circle::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                   std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  if (ReadPointGroup(Code, 10, Value, Center, Error)) return;
  if (ReadPointGroup(Code, 210, Value, Extrusion, Error)) return;
  if (Code == 39) ReadRealGroup(Value, Thickness, Error);
  if (Code == 40) ReadRealGroup(Value, Radius, Error);
}

void TMavaDXF2000Circle::Init() {
  TMavaDXF2000Entity::Init();
  Center = {};
  Extrusion = {0, 0, 1};
  Radius = 1.0;
  Thickness = 0.0;
}

void TMavaDXF2000Circle::Write(TDXFWriter& Out, TDXFVersion Version) {
  TMavaDXF2000Entity::Write(Out, Version);
  Out.Real(39, Thickness);
  WritePoint(Out, 10, Center);
  Out.Real(40, Radius);
  WritePoint(Out, 210, Extrusion);
}

void TMavaDXF2000Circle::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Transform(M);
  Center = TransformPoint(M, Center);
  Extrusion = TransformPoint(M, Extrusion);
  const T3DCoordinate s = MatrixScaleFactors(M);
  // The entity stays a circle under any matrix, so uneven scales are averaged: 1 and 3 double the
  // radius.
  Radius = Radius * (s.X + s.Y) / 2.0;
  Thickness = Thickness * s.Z;
}

// ---------------------------------------------------------------- ARC

std::int32_t TMavaDXF2000Arc::SampleCount() const {
  // The arc takes its share of the full circle's samples. With radius 1 the circle has 44, so an
  // arc from 0 to 180 degrees gets 22.
  const std::int32_t full = TMavaDXF2000Circle::SampleCount();
  if (full == 0) return 0;
  const double n = std::nearbyint((EndAngle / 360.0 - EffectiveStart() / 360.0) * static_cast<double>(full));
  // Angles that are not finite are replaced before the clamp, as NaN would pass through it and
  // make the cast undefined. Even a tiny arc keeps 5 samples.
  return static_cast<std::int32_t>(std::clamp(std::isfinite(n) ? n : 5.0, 5.0, 1250.0));
}

// Blends the start and end as fractions of a turn and leaves the rest to the circle. With an
// effective start of -90 and an end of 90 degrees, T = 0.5 gives fraction 0, the point at angle 0.
T3DCoordinate TMavaDXF2000Arc::PointAt(double T) const {
  const double s = EffectiveStart() / 360.0;
  return TMavaDXF2000Circle::PointAt(s + (EndAngle / 360.0 - s) * T);
}

void TMavaDXF2000Arc::ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                                      const TDXFKnuckleOptions& Options) {
  if (!(Radius > 0.0) || !std::isfinite(Radius)) return;
  const TMavaTransformationMatrix m = MultiplyMatrix(Matrix(), M);
  auto spline = TMavaSpline::Create();
  const double tolerance =
      Options.ChordTolerance > 0.0 ? Options.ChordTolerance : ChordTolerance({-Radius, -Radius, 0}, {Radius, Radius, 0});
  // Here PointAt is the arc's own, so 0 to 1 covers just the arc. It is sampled like the circle
  // but with 4 in the place of 8, as an arc is only part of a turn.
  SampleByChord([&](double T) { return TransformPoint(m, PointAt(T)); }, 0.0, 1.0, {}, {}, 4, tolerance, 1250,
                *spline);
  Curves.push_back(std::move(spline));
}

void TMavaDXF2000Arc::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Circle::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  if (Code == 50) ReadRealGroup(Value, StartAngle, Error);
  if (Code == 51) ReadRealGroup(Value, EndAngle, Error);
}

void TMavaDXF2000Arc::Init() {
  TMavaDXF2000Circle::Init();
  StartAngle = 0.0;
  EndAngle = 180.0;
}

// Writes the common groups itself instead of calling the base class, because an arc has two
// subclass sections: thickness, centre and radius under the first marker, the angles under
// AcDbArc. A change to the common entity groups has to be repeated here.
void TMavaDXF2000Arc::Write(TDXFWriter& Out, TDXFVersion Version) {
  TMavaDXF2000Layer* layer = Layer();
  if (!layer) throw std::runtime_error("No layer assigned");
  Out.Group(0, DXFName());
  if (Handle != -1 && Version != VAcad12) Out.Handle(5, Handle);
  if (Version != VAcad12) Out.Group(100, "AcDbEntity");
  Out.Group(8, layer->Name());
  if (!LineType.empty()) Out.Group(6, LineType);
  if (Color != 256) Out.Integer(62, Color);
  if (Version != VAcad12) Out.Group(100, SubclassMarker());
  Out.Real(39, Thickness);
  WritePoint(Out, 10, Center);
  Out.Real(40, Radius);
  if (Version != VAcad12) Out.Group(100, "AcDbArc");
  Out.Real(50, StartAngle);
  Out.Real(51, EndAngle);
  WritePoint(Out, 210, Extrusion);
}

// ---------------------------------------------------------------- SPLINE

bool TMavaDXF2000Spline::Valid() const {
  // The knot list must hold at least control points + degree + 1 values: a cubic with 4 control
  // points needs 8. The other methods rely on this test before they index Knots or ControlPoints
  // by degree.
  const std::int64_t n = ControlPointCount();
  return Degree >= 1 && Degree <= MaxNurbsDegree && n > Degree &&
         static_cast<std::int64_t>(Knots.size()) >= n + Degree + 1;
}

T3DCoordinate TMavaDXF2000Spline::Evaluate(double U) const {
  // A spline that cannot be evaluated gives its first control point, or the origin when it has
  // none.
  if (!Valid()) return ControlPoints.empty() ? T3DCoordinate{} : ControlPoints.front();
  const std::int32_t n = ControlPointCount();
  const int span = FindKnotSpan(U, n, Degree, Knots);
  if (span < 0) return {};
  TMavaBasisValues basis{};
  BasisFunctions(basis, span, U, Degree, Knots);
  // Weights count only when there is one for each control point; with an incomplete list the curve
  // is evaluated as if all weights were 1.
  const bool rational = Weights.size() == ControlPoints.size();
  T3DCoordinate p{};
  double w = 0.0;
  for (std::int32_t i = 0; i <= Degree; ++i) {
    // Only Degree + 1 control points act at any U, the last of them being number span. For degree
    // 3 and span 5 those are points 2 to 5.
    const std::size_t k = static_cast<std::size_t>(span - Degree + i);
    const double b = basis[static_cast<std::size_t>(i)] * (rational ? Weights[k] : 1.0);
    p.X += b * ControlPoints[k].X;
    p.Y += b * ControlPoints[k].Y;
    p.Z += b * ControlPoints[k].Z;
    w += b;
  }
  // For a rational curve the sum must be divided by the summed weights; without weights the basis
  // values add up to 1 and there is nothing to divide.
  if (rational && w != 0.0) p = {p.X / w, p.Y / w, p.Z / w};
  return p;
}

std::int32_t TMavaDXF2000Spline::SampleCount() const {
  // Eight samples for each control point, at most 750: 5 points give 40, and the limit is reached
  // from 94 points on.
  return ControlPointCount() >= 2 ? static_cast<std::int32_t>(std::min<std::int64_t>(8LL * ControlPointCount(), 750))
                                  : 2;
}

T3DCoordinate TMavaDXF2000Spline::PointAt(double T) const {
  if (ControlPointCount() < 2 || !Valid()) return {};
  // The curve is defined only between these two knots. For a cubic with 4 control points and the
  // knots 0,0,0,0,1,1,1,1 they are Knots[3] = 0 and Knots[4] = 1.
  const double a = Knots[static_cast<std::size_t>(Degree)];
  const double b = Knots[static_cast<std::size_t>(ControlPointCount())];
  return Evaluate(a + (b - a) * std::clamp(T, 0.0, 1.0));
}

void TMavaDXF2000Spline::ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                                         const TDXFKnuckleOptions& Options) {
  const TMavaTransformationMatrix m = MultiplyMatrix(Matrix(), M);
  auto spline = TMavaSpline::Create();
  // Control points and knots are the curve itself; fit points alone leave
  // its end tangents and parameters to the reader, so the spline through
  // them is only the stand-in for a curve that carries nothing else.
  if (!Valid() && !FitPoints.empty()) {
    spline->SetCapacity(FitPointCount());
    for (const T3DCoordinate& p : FitPoints) spline->Add(TransformPoint(m, p));
    Curves.push_back(std::move(spline));
    return;
  }
  // Neither a usable definition nor fit points: the list of curves is left as it was.
  if (!Valid()) return;
  // Sampled by the chord rule between its distinct knots; a knot of the
  // degree's multiplicity or more may be a corner and becomes a knuckle.
  const std::size_t first = static_cast<std::size_t>(Degree);
  const std::size_t last = static_cast<std::size_t>(ControlPointCount());
  std::vector<double> breaks;
  std::vector<bool> corner;
  // Walks the inner knots in runs of equal value, with e on the last of each run. A cubic with 7
  // control points and the knots 0,0,0,0,0.5,0.5,0.5,1,1,1,1 has the run 4 to 6: one break at 0.5
  // with multiplicity 3, marked as a corner. A single 0.5 would be a break without a corner.
  for (std::size_t j = first + 1; j < last;) {
    std::size_t e = j;
    while (e + 1 < last && Knots[e + 1] - Knots[j] <= 1e-10) ++e;
    // Runs that coincide with either end of the range are no inner breaks and would only give
    // intervals of no length.
    if (Knots[j] - Knots[first] > 1e-10 && Knots[last] - Knots[j] > 1e-10) {
      breaks.push_back(Knots[j]);
      corner.push_back(static_cast<std::int64_t>(e - j + 1) >= Degree);
    }
    j = e + 1;
  }
  double tolerance = Options.ChordTolerance;
  if (!(tolerance > 0.0)) {
    // The box of the control points stands for the size of the curve, which lies inside it as long
    // as the weights are positive; no sampling is needed to find it.
    T3DCoordinate mn = ControlPoints.front(), mx = mn;
    for (const T3DCoordinate& p : ControlPoints) {
      mn = {std::min(mn.X, p.X), std::min(mn.Y, p.Y), std::min(mn.Z, p.Z)};
      mx = {std::max(mx.X, p.X), std::max(mx.Y, p.Y), std::max(mx.Z, p.Z)};
    }
    tolerance = ChordTolerance(mn, mx);
  }
  // The limit on the samples grows with the control points, 32 for each: 10 points allow 320. It
  // stays between 64 and 20,000.
  const std::int32_t most =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(32LL * ControlPointCount(), 64, 20000));
  SampleByChord([&](double U) { return TransformPoint(m, Evaluate(U)); }, Knots[first], Knots[last], breaks, corner,
                Degree + 1, tolerance, most, *spline);
  Curves.push_back(std::move(spline));
}

void TMavaDXF2000Spline::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                   std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  double v = 0.0;
  std::int32_t i = 0;
  switch (Code) {
    case 10:
    case 11:
      // An X value opens a new point with Y and Z at 0; the codes ending in 0 belong to the
      // control points, those ending in 1 to the fit points.
      if (ReadRealGroup(Value, v, Error)) (Code == 10 ? ControlPoints : FitPoints).push_back({v, 0.0, 0.0});
      break;
    case 20:
    case 30:
    case 21:
    case 31: {
      std::vector<T3DCoordinate>& list = Code % 10 == 0 ? ControlPoints : FitPoints;
      // The tens digit picks the coordinate of the point opened last: 21 is the Y of a fit point,
      // 30 the Z of a control point. A value without an open point is parsed and dropped.
      if (ReadRealGroup(Value, v, Error) && !list.empty()) (Code / 10 == 2 ? list.back().Y : list.back().Z) = v;
      break;
    }
    case 40:
      if (ReadRealGroup(Value, v, Error)) Knots.push_back(v);
      break;
    case 41:
      if (ReadRealGroup(Value, v, Error)) Weights.push_back(v);
      break;
    case 70:
      if (ReadIntegerGroup(Value, i, Error)) {
        // A value of 11 is 1 + 2 + 8: closed, periodic and planar, but not rational. Write puts
        // the number together again from the four flags.
        ClosedFlag = (i & 1) != 0;
        PeriodicFlag = (i & 2) != 0;
        RationalFlag = (i & 4) != 0;
        PlanarFlag = (i & 8) != 0;
      }
      break;
    case 71:
      if (ReadIntegerGroup(Value, i, Error)) Degree = i;
      break;
    case 72:
    case 73:
    case 74:
      ReadIntegerGroup(Value, i, Error);  // counts follow from the values themselves
      break;
    case 210:
      ReadRealGroup(Value, Normal.X, Error);
      break;
    case 220:
      ReadRealGroup(Value, Normal.Y, Error);
      break;
    case 230:
      ReadRealGroup(Value, Normal.Z, Error);
      break;
    default:
      break;
  }
}

// Runs after the last group, when the knots are complete, and maps them to 0 to 1: 2, 2, 4, 6, 6
// becomes 0, 0, 0.5, 1, 1. Shifting and scaling all knots alike leaves the shape as it is, and it
// puts them on the scale for which the fixed 1e-10 in ConvertToCurves is small.
void TMavaDXF2000Spline::FinishRead() {
  // If the first and last knots are equal the range is 0, and dividing by it would spoil the whole
  // list.
  if (Knots.empty() || Knots.front() == Knots.back()) return;
  const double first = Knots.front(), range = Knots.back() - first;
  for (double& k : Knots) k = std::min((k - first) / range, 1.0);
}

void TMavaDXF2000Spline::Init() {
  TMavaDXF2000Entity::Init();
  Degree = 3;
  ClosedFlag = PeriodicFlag = RationalFlag = PlanarFlag = false;
  Knots.clear();
  Weights.clear();
  ControlPoints.clear();
  FitPoints.clear();
  Normal = {0, 0, 1};
}

void TMavaDXF2000Spline::Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Draw(Viewport, M);
  // Set after the base class has drawn the curve, so that these colours apply only to the markers.
  // Each fit point becomes a small square reaching 2 pixels to either side, whatever the zoom.
  Viewport.SetPenStyle(psSolid);
  Viewport.SetPenColor(0xFF0000);
  Viewport.SetBrushStyle(bsSolid);
  Viewport.SetBrushColor(0xFF0000);
  for (const T3DCoordinate& p : FitPoints) {
    const TMavaIntPoint q = Viewport.Project(TransformPoint(M, p));
    Viewport.Rectangle(q.X - 2, q.Y - 2, q.X + 2, q.Y + 2);
  }
}

void TMavaDXF2000Spline::DrawGL(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::DrawGL(Viewport, M);
  for (const T3DCoordinate& p : FitPoints) Viewport.DrawPoint(TransformPoint(M, p), 2, 0xFF0000, false);
}

void TMavaDXF2000Spline::Write(TDXFWriter& Out, TDXFVersion Version) {
  TMavaDXF2000Entity::Write(Out, Version);
  if (PlanarFlag) WritePoint(Out, 210, Normal);
  Out.Integer(70, (ClosedFlag ? 1 : 0) + (PeriodicFlag ? 2 : 0) + (RationalFlag ? 4 : 0) + (PlanarFlag ? 8 : 0));
  Out.Integer(71, Degree);
  Out.Integer(72, KnotCount());
  Out.Integer(73, ControlPointCount());
  if (FitPointCount() > 0) Out.Integer(74, FitPointCount());
  // The three tolerances are constants and not fields; ReadGroup of this class has no case for
  // their codes.
  Out.Group(42, "0.0000001");
  Out.Group(43, "0.0000001");
  Out.Group(44, "0.0000000001");
  // The order is knots, weights, control points, fit points. ReadGroup appends to a separate list
  // for each code, so only the order within a list matters when reading back.
  for (const double k : Knots) Out.Real(40, k);
  // The weights go along, so that a rational curve (a circle) stays one.
  for (const double w : Weights) Out.Real(41, w);
  for (const T3DCoordinate& p : ControlPoints) WritePoint(Out, 10, p);
  for (const T3DCoordinate& p : FitPoints) WritePoint(Out, 11, p);
}

void TMavaDXF2000Spline::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Transform(M);
  for (T3DCoordinate& p : ControlPoints) p = TransformPoint(M, p);
  for (T3DCoordinate& p : FitPoints) p = TransformPoint(M, p);
  Normal = TransformPoint(M, Normal);
}

// ---------------------------------------------------------------- INSERT

TMavaTransformationMatrix DXFThen(const TMavaTransformationMatrix& A, const TMavaTransformationMatrix& B) {
  // The result does A first and B second. With A doubling and B moving by 10 in X, the point x = 1
  // goes to 12; the other way round it would be 22.
  TMavaTransformationMatrix c;
  IdentityMatrix(c);
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 4; ++k) {
      // Only the upper three rows are computed. The last row of A is taken to be 0, 0, 0, 1, so
      // the translation of B enters column 3 alone; the last row of the result stays as the
      // identity set it.
      double v = k == 3 ? B.M[r][3] : 0.0;
      for (int j = 0; j < 3; ++j) v += B.M[r][j] * A.M[j][k];
      c.M[r][k] = v;
    }
  }
  return c;
}

namespace {

// Blocks may insert blocks, and a hostile file may make a block insert
// itself: nesting deeper than this draws nothing more.
constexpr int kMostNestedInserts = 16;
// The number of inserts being expanded inside one another on this thread; TInsertNesting raises it
// and lowers it again.
thread_local int tInsertDepth = 0;

// The points that the running operation may still spend. Above 0 it is being used up, and at 0 it
// is spent and further expansion is refused.
thread_local std::int64_t tInsertBudget = -1;  // -1: no operation open

// Allowed is settled before the count goes up, so the depths 0 to 15 pass and the next is refused.
// A refused level is counted too, which keeps the destructor's decrement in balance.
struct TInsertNesting {
  bool Allowed;
  TInsertNesting() : Allowed(tInsertDepth < kMostNestedInserts) { ++tInsertDepth; }
  ~TInsertNesting() { --tInsertDepth; }
};

// One insert's expansion of its block: refused deeper than the nesting
// limit, for a block that is being expanded already (a block that inserts
// itself, directly or through others, is drawn once) and once the
// operation's budget is spent.
class TInsertExpansion {
public:
  explicit TInsertExpansion(TMavaDXF2000Insert& Insert) {
    // By now FBudget has opened a budget if none was open, so 0 can only mean that it is spent.
    if (!FNesting.Allowed || tInsertBudget == 0) return;
    TMavaDXF2000Block* block = Insert.GetBlock();
    if (!block || block->Expanding) return;
    FBlock = block;
    FBlock->Expanding = true;
  }
  // Only the expansion that set the flag clears it. A refused one has no FBlock and must leave the
  // flag to the outer expansion that is still walking the block.
  ~TInsertExpansion() {
    if (FBlock) FBlock->Expanding = false;
  }
  TInsertExpansion(const TInsertExpansion&) = delete;
  TInsertExpansion& operator=(const TInsertExpansion&) = delete;
  TMavaDXF2000Block* Block() const { return FBlock; }
  // One more copy of a multiple insert begun (it costs a point, so that a
  // grid of 32,767 by 32,767 copies of nothing ends too); false once the
  // budget is spent.
  static bool TakeCopy() {
    if (tInsertBudget == 0) return false;
    if (tInsertBudget > 0) --tInsertBudget;
    return true;
  }
  // One more block entity expanded; false once the budget is spent.
  static bool Take(TMavaDXF2000Entity& Entity) {
    if (tInsertBudget == 0) return false;
    // The test comes before the charge, so the entity that uses up the budget is still handled:
    // with 5 points left and a cost of 12 the budget drops to 0, this call returns true and the
    // next one false.
    if (tInsertBudget > 0) tInsertBudget = std::max<std::int64_t>(0, tInsertBudget - Entity.ExpansionCost());
    return true;
  }

private:
  // Declared first, so it is built before the constructor's body reads the budget and is destroyed
  // after the other members.
  TDXFInsertBudget FBudget;  // opens the budget when no operation has
  TInsertNesting FNesting;
  TMavaDXF2000Block* FBlock = nullptr;
};

// The matrices under M of a multiple insert's copies: they differ only in
// their translation, by a step per column and per row, so a grid of copies
// costs one matrix product, not one per copy.
class TInsertCopies {
public:
  TInsertCopies(TMavaDXF2000Insert& Insert, const TMavaTransformationMatrix& M)
      : FFirst(DXFThen(Insert.InsertMatrix(), M)) {
    // The steps are found by subtracting the translation of the first copy from that of its
    // neighbours, so M and the insert's rotation are already contained in them.
    const TMavaTransformationMatrix column = DXFThen(Insert.InsertMatrix(1, 0), M);
    const TMavaTransformationMatrix row = DXFThen(Insert.InsertMatrix(0, 1), M);
    for (int k = 0; k < 3; ++k) {
      FColumn[k] = column.M[k][3] - FFirst.M[k][3];
      FRow[k] = row.M[k][3] - FFirst.M[k][3];
    }
  }
  TMavaTransformationMatrix At(std::int32_t Column, std::int32_t Row) const {
    if (Column == 0 && Row == 0) return FFirst;
    TMavaTransformationMatrix m = FFirst;
    // With a column step of (5,0,0) and a row step of (0,3,0), the copy in column 2 and row 1 is
    // shifted by (10,3,0).
    for (int k = 0; k < 3; ++k) m.M[k][3] += Column * FColumn[k] + Row * FRow[k];
    return m;
  }

private:
  TMavaTransformationMatrix FFirst;
  double FColumn[3] = {}, FRow[3] = {};
};

}  // namespace

// The outermost object on a thread opens the budget and remembers that it did; those created
// inside it find it open and change nothing. Holding one around a whole operation makes all its
// inserts draw on the same budget.
TDXFInsertBudget::TDXFInsertBudget() : FOpened(tInsertBudget < 0) {
  if (FOpened) tInsertBudget = kDXFMostInsertedPoints;
}

TDXFInsertBudget::~TDXFInsertBudget() {
  if (FOpened) tInsertBudget = -1;
}

TMavaDXF2000Block* TMavaDXF2000Insert::GetBlock() {
  // The block is looked up once, and a failed search is remembered as well. The first call should
  // therefore come after BlockName and the drawing's blocks have been read; a later change of the
  // name is not noticed until Init resets the flag. The insert only refers to the block and does
  // not own it.
  if (!FBlockResolved) {
    FBlockResolved = true;
    if (TMavaDXF2000Object* doc = GetDocument())
      if (doc->Blocks) FBlock = doc->Blocks->FindBlock(BlockName);
  }
  return FBlock;
}

TMavaTransformationMatrix TMavaDXF2000Insert::InsertMatrix(std::int32_t Column, std::int32_t Row) {
  TMavaTransformationMatrix m;
  IdentityMatrix(m);
  const T3DCoordinate base = GetBlock() ? GetBlock()->BasePoint : T3DCoordinate{};
  const double a = Rotation * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  // Rz S, then the translation that takes the base point to the insertion point.
  m.M[0][0] = c * ScaleFactors.X;
  m.M[0][1] = -s * ScaleFactors.Y;
  m.M[1][0] = s * ScaleFactors.X;
  m.M[1][1] = c * ScaleFactors.Y;
  m.M[2][2] = ScaleFactors.Z;
  // Taken while m still has no translation, so the base point is only scaled and turned. With base
  // (1,0,0), scale 2, a turn of 90 degrees and insertion at (10,10,0), moved is (0,2,0) and the
  // translation (10,8,0), which puts the base point on (10,10,0).
  const T3DCoordinate moved = TransformPoint(m, base);
  // A copy of a multiple insert stands its column and row spacings away
  // along the insert's turned axes.
  const double ox = Column * ColumnSpacing, oy = Row * RowSpacing;
  // The spacings are turned but not scaled by ScaleFactors. After a turn of 90 degrees a column
  // spacing of 5 moves the next copy by 5 in Y.
  m.M[0][3] = InsertionPoint.X + c * ox - s * oy - moved.X;
  m.M[1][3] = InsertionPoint.Y + s * ox + c * oy - moved.Y;
  m.M[2][3] = InsertionPoint.Z - moved.Z;
  // The frame of the extrusion comes last, since the insertion point and the rotation are given
  // inside that frame.
  return DXFThen(m, ExtrusionMatrix(Extrusion));
}

namespace {

// Every entity of an insert's block once per copy of the insert (a multiple
// insert's grid), with the copy's matrix, while the expansion budget lasts;
// entities without a layer are passed over when asked.
template <class TVisit>
void EachCopiedEntity(TMavaDXF2000Insert& Insert, const TMavaTransformationMatrix& M, bool SkipLayerless,
                      TVisit&& Visit) {
  // Must live until the function returns: it holds the nesting level, the block's Expanding flag
  // and possibly the budget while the visits below run, and these may lead into further inserts.
  const TInsertExpansion expansion(Insert);
  if (!expansion.Block() || expansion.Block()->Entities.empty()) return;
  const TInsertCopies copies(Insert, M);
  for (std::int32_t row = 0; row < Insert.Rows(); ++row)
    for (std::int32_t column = 0; column < Insert.Columns(); ++column) {
      if (!TInsertExpansion::TakeCopy()) return;
      const TMavaTransformationMatrix m = copies.At(column, row);
      for (auto& e : expansion.Block()->Entities) {
        // Skipped before the budget is charged, so entities passed over cost nothing.
        if (SkipLayerless && !e->Layer()) continue;
        // A spent budget ends the whole grid, not just this copy.
        if (!TInsertExpansion::Take(*e)) return;
        Visit(*e, m);
      }
    }
}

}  // namespace

void TMavaDXF2000Insert::ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                                         const TDXFKnuckleOptions& Options) {
  // An insert inside the block comes back to this method with the copy's matrix as its M, which is
  // how nested blocks are resolved.
  EachCopiedEntity(*this, M, true, [&](TMavaDXF2000Entity& E, const TMavaTransformationMatrix& Copy) {
    E.ConvertToCurves(Copy, Curves, Options);
  });
}

// Takes the box of the block's entities in block coordinates once and keeps it for later inserts.
// When there is no box the result is false and Min and Max are not touched.
bool TMavaDXF2000Block::BlockBox(T3DCoordinate& Min, T3DCoordinate& Max) {
  if (FBoxState == TBoxState::Unknown) {
    // A block met again while its box is being taken (it inserts itself)
    // adds nothing to its own box.
    if (Expanding) return false;
    // The same flag that TInsertExpansion uses, so a block that is being measured cannot be
    // entered again through its own inserts.
    Expanding = true;
    TMavaTransformationMatrix identity;
    IdentityMatrix(identity);
    // Starts inside out, so that the first point replaces both corners. If no point arrives the
    // maximum stays below the minimum, which is recorded below as an empty box.
    T3DCoordinate mn{1e300, 1e300, 1e300}, mx{-1e300, -1e300, -1e300};
    for (auto& e : Entities) {
      if (!e->Layer()) continue;
      if (e->DXFName() == "INSERT") {
        // A nested insert adds its own transformed box directly, which may lead to the BlockBox of
        // another block.
        e->Extents(mn, mx, identity);
        continue;
      }
      // The samples are in the block's coordinates whatever matrix drew
      // the entity first; its own box is not.
      if (!e->Built) e->Build(identity);
      for (std::int32_t i = 0; i < e->PointCount; ++i) MinMax(e->Points[static_cast<std::size_t>(i)], mn, mx);
    }
    Expanding = false;
    FBoxMin = mn;
    FBoxMax = mx;
    FBoxState = mx.X >= mn.X ? TBoxState::Known : TBoxState::Empty;
  }
  if (FBoxState != TBoxState::Known) return false;
  Min = FBoxMin;
  Max = FBoxMax;
  return true;
}

void TMavaDXF2000Insert::Extents(T3DCoordinate& Min, T3DCoordinate& Max, const TMavaTransformationMatrix& M) {
  // The block's box, taken once, through this insert's matrix: the corners
  // of the box, so a turned insert gives a box around the true one. Each
  // insert costs the same whatever the size of its block.
  const TInsertNesting nesting;
  TMavaDXF2000Block* block = nesting.Allowed ? GetBlock() : nullptr;
  T3DCoordinate mn, mx;
  if (!block || !block->BlockBox(mn, mx)) return;
  // The copies of a multiple insert move by steps along two axes, so the
  // four at the grid's corners hold the others between them.
  const TInsertCopies copies(*this, M);
  // A grid of 4 rows and 3 columns is measured at rows 0 and 3 and columns 0 and 2. With a single
  // row or column both values are 0 and the same copy is taken twice, which does not change the
  // box.
  for (const std::int32_t row : {0, Rows() - 1})
    for (const std::int32_t column : {0, Columns() - 1}) {
      const TMavaTransformationMatrix m = copies.At(column, row);
      for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner choose the maximum or minimum for each axis: 5 is binary 101,
        // so maximum X, minimum Y and maximum Z. All eight are needed because a turn can make any
        // of them the outermost.
        const T3DCoordinate p{(corner & 1) ? mx.X : mn.X, (corner & 2) ? mx.Y : mn.Y, (corner & 4) ? mx.Z : mn.Z};
        MinMax(TransformPoint(m, p), Min, Max);
      }
    }
}

void TMavaDXF2000Insert::Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) {
  // Each entity draws itself with the matrix of the copy, so nothing is copied or changed in the
  // block; entities without a layer are left out.
  EachCopiedEntity(*this, M, true,
                   [&](TMavaDXF2000Entity& E, const TMavaTransformationMatrix& Copy) { E.Draw(Viewport, Copy); });
}

void TMavaDXF2000Insert::DrawGL(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& M) {
  // The false keeps entities without a layer in, unlike in Draw and ConvertToCurves.
  EachCopiedEntity(*this, M, false,
                   [&](TMavaDXF2000Entity& E, const TMavaTransformationMatrix& Copy) { E.DrawGL(Viewport, Copy); });
}

void TMavaDXF2000Insert::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                   std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  if (ReadPointGroup(Code, 10, Value, InsertionPoint, Error)) return;
  if (ReadPointGroup(Code, 210, Value, Extrusion, Error)) return;
  std::int32_t i = 0;
  switch (Code) {
    case 2:
      BlockName.assign(Value);
      break;
    case 41:
      ReadRealGroup(Value, ScaleFactors.X, Error);
      break;
    case 42:
      ReadRealGroup(Value, ScaleFactors.Y, Error);
      break;
    case 43:
      ReadRealGroup(Value, ScaleFactors.Z, Error);
      break;
    case 44:
      ReadRealGroup(Value, ColumnSpacing, Error);
      break;
    case 45:
      ReadRealGroup(Value, RowSpacing, Error);
      break;
    case 50:
      ReadRealGroup(Value, Rotation, Error);
      break;
    case 70:
      // Only the low 16 bits are kept, read as a signed number: 32,767 is the largest count, and
      // 65,535 becomes -1.
      if (ReadIntegerGroup(Value, i, Error)) ColumnCount = static_cast<std::int16_t>(i & 0xFFFF);
      break;
    case 71:
      if (ReadIntegerGroup(Value, i, Error)) RowCount = static_cast<std::int16_t>(i & 0xFFFF);
      break;
    default:
      break;
  }
}

void TMavaDXF2000Insert::Init() {
  TMavaDXF2000Entity::Init();
  BlockName.clear();
  InsertionPoint = {};
  // Scales and counts start at 1, not 0, because a file may leave these groups out and then means
  // a single copy at its natural size.
  ScaleFactors = {1, 1, 1};
  Rotation = 0.0;
  ColumnCount = RowCount = 1;
  ColumnSpacing = RowSpacing = 0.0;
  Extrusion = {0, 0, 1};
  FBlock = nullptr;
  // Makes the next GetBlock search again, which a new block name needs.
  FBlockResolved = false;
}

void TMavaDXF2000Insert::Write(TDXFWriter& Out, TDXFVersion Version) {
  TMavaDXF2000Entity::Write(Out, Version);
  Out.Group(2, BlockName);
  WritePoint(Out, 10, InsertionPoint);
  Out.Real(41, ScaleFactors.X);
  Out.Real(42, ScaleFactors.Y);
  Out.Real(43, ScaleFactors.Z);
  Out.Real(50, Rotation);
  Out.Integer(70, ColumnCount);
  Out.Integer(71, RowCount);
  Out.Real(44, ColumnSpacing);
  Out.Real(45, RowSpacing);
  WritePoint(Out, 210, Extrusion);
}

void TMavaDXF2000Insert::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Transform(M);
  InsertionPoint = TransformPoint(M, InsertionPoint);
  ScaleFactors = TransformPoint(M, ScaleFactors);
}
