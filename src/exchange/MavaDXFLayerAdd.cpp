// The layer's adding operations: what the exports use to put lines,
// polylines, polyface meshes and texts into a drawing, and the joining of
// loose line segments into polylines.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaDXFGraphics.h"
#include "exchange/MavaDXFTables.h"
#include "geometry/MavaNurbs.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaSpline.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

T3DCoordinate Mirrored(const T3DCoordinate& P, bool Mirror) { return Mirror ? T3DCoordinate{P.X, -P.Y, P.Z} : P; }

// Creates an entity on the layer and at the end of the drawing's ENTITIES
// section; null when the layer reaches no drawing (nothing would own it).
template <class T>
T* NewEntityOn(TMavaDXF2000Layer& Layer) {
  TMavaDXF2000Object* doc = Layer.GetDocument();
  if (!doc || !doc->Entities) return nullptr;
  std::unique_ptr<T> entity = DXFCreate<T>(&Layer);
  T* result = entity.get();
  doc->Entities->Add(std::move(entity));
  Layer.AddEntity(result);
  return result;
}

// A mesh point's position (1-based) by its address: open addressing in one
// array, since a hull's polyface looks up every corner of every face. Only
// lookups go through addresses; nothing is ordered by them.
class TMeshPointIndex {
public:
  explicit TMeshPointIndex(std::size_t Count) {
    std::size_t capacity = 16;
    while (capacity < 2 * Count) capacity <<= 1;
    FSlots.assign(capacity, {nullptr, 0});
    FMask = capacity - 1;
  }
  // The first position of a point stays.
  void Add(const TMavaPolyMeshPoint* P, std::int32_t Position) {
    std::size_t h = Hash(P);
    while (FSlots[h].first && FSlots[h].first != P) h = (h + 1) & FMask;
    if (!FSlots[h].first) FSlots[h] = {P, Position};
  }
  // 0 for a point of no position.
  std::int32_t Find(const TMavaPolyMeshPoint* P) const {
    for (std::size_t h = Hash(P); FSlots[h].first; h = (h + 1) & FMask)
      if (FSlots[h].first == P) return FSlots[h].second;
    return 0;
  }

private:
  std::size_t Hash(const TMavaPolyMeshPoint* P) const {
    auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(P));
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return static_cast<std::size_t>(v) & FMask;
  }
  std::vector<std::pair<const TMavaPolyMeshPoint*, std::int32_t>> FSlots;
  std::size_t FMask = 0;
};

// Points in cells of the tolerance's size, so that the ends within the
// tolerance of a point lie in its cell or the 26 around it.
class TEndHash {
public:
  explicit TEndHash(double Cell) : FCell(Cell) {}
  void Add(const T3DCoordinate& P, std::int32_t Segment) { FCells[Key(Cell(P))].push_back(Segment); }
  template <class F>
  void ForNear(const T3DCoordinate& P, F&& Visit) {
    const auto c = Cell(P);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          auto it = FCells.find(Key({c[0] + dx, c[1] + dy, c[2] + dz}));
          if (it != FCells.end()) Visit(it->second);
        }
  }

private:
  std::array<std::int64_t, 3> Cell(const T3DCoordinate& P) const {
    auto one = [&](double V) -> std::int64_t {
      const double c = std::floor(V / FCell);
      // Far or undefined coordinates share one cell; their distances decide.
      if (!(std::fabs(c) < 1e15)) return std::numeric_limits<std::int64_t>::min() / 4;
      return static_cast<std::int64_t>(c);
    };
    return {one(P.X), one(P.Y), one(P.Z)};
  }
  static std::uint64_t Key(const std::array<std::int64_t, 3>& C) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int64_t v : C) {
      h ^= static_cast<std::uint64_t>(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
      h *= 1099511628211ull;
    }
    return h;
  }
  double FCell;
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> FCells;
};

}  // namespace

TMavaDXF2000Line* TMavaDXF2000Layer::AddLine(const T3DCoordinate& P1, const T3DCoordinate& P2, bool Mirror) {
  TMavaDXF2000Line* line = NewEntityOn<TMavaDXF2000Line>(*this);
  if (!line) return nullptr;
  line->StartPoint = Mirrored(P1, Mirror);
  line->EndPoint = Mirrored(P2, Mirror);
  return line;
}

TMavaDXF2000Polyline* TMavaDXF2000Layer::AddPolyline(std::span<const T3DCoordinate> Points, bool Mirror, bool Closed) {
  if (Points.size() < 2) return nullptr;
  TMavaDXF2000Polyline* polyline = NewEntityOn<TMavaDXF2000Polyline>(*this);
  if (!polyline) return nullptr;
  polyline->Vertices.reserve(Points.size());
  for (const T3DCoordinate& p : Points) polyline->Vertices.push_back(Mirrored(p, Mirror));
  if (Closed) polyline->Flags |= TMavaDXF2000Polyline::FlagClosed;
  if (TMavaDXF2000Object* doc = GetDocument()) polyline->ReserveHandle(doc->HandleCounter);
  return polyline;
}

TMavaDXF2000Polyline* TMavaDXF2000Layer::AddPolyFaceMesh(const TMavaPolyMesh& Mesh, bool Mirror) {
  TMavaDXF2000Polyline* polyline = NewEntityOn<TMavaDXF2000Polyline>(*this);
  if (!polyline) return nullptr;
  // Points in the mesh's own order (never by address), so the same mesh
  // gives the same file; the map only finds a point's position.
  const int points = Mesh.NumberOfPoints();
  TMeshPointIndex index(static_cast<std::size_t>(std::max(points, 0)));
  polyline->Vertices.reserve(static_cast<std::size_t>(std::max(points, 0)));
  for (int i = 0; i < points; ++i) {
    const TMavaPolyMeshPoint* p = Mesh.GetPoint(i);
    index.Add(p, i + 1);
    polyline->Vertices.push_back(Mirrored(p->Coordinate, Mirror));
  }
  const bool restrict = Mesh.ShowCreaseEdgesOnly;
  // Shown unless the mesh shows only crease edges, the face is not flagged
  // and the mesh edge is not a crease (a fan's diagonal is no mesh edge).
  auto visible = [&](const TMavaPolyMeshFace& Face, const TMavaPolyMeshPoint* A, const TMavaPolyMeshPoint* B) {
    if (!restrict || Face.Flag != 0) return true;
    const TMavaPolyMeshEdge* edge = Mesh.FindEdge(A, B);
    return edge != nullptr && edge->Crease;
  };
  auto signedIndex = [&](const TMavaPolyMeshPoint* P, bool Visible) {
    const std::int32_t k = index.Find(P);
    return Visible ? k : -k;
  };
  // A mirrored face runs the other way round (first point kept), so that
  // the mirrored half's faces still face outward.
  auto corner = [Mirror](const TMavaPolyMeshFace& Face, int K, int N) {
    return Face.GetPoint(Mirror && K > 0 ? N - K : K);
  };
  polyline->Faces.reserve(static_cast<std::size_t>(Mesh.NumberOfFaces()));
  for (int f = 0; f < Mesh.NumberOfFaces(); ++f) {
    const TMavaPolyMeshFace& face = *Mesh.GetFace(f);
    const int n = face.NumberOfPoints();
    if (n < 3) continue;
    if (n <= 4) {
      TDXFFaceRecord record{};
      for (int k = 0; k < n; ++k) {
        const TMavaPolyMeshPoint* a = corner(face, k, n);
        const TMavaPolyMeshPoint* b = corner(face, (k + 1) % n, n);
        const bool show = visible(face, a, b);
        record[static_cast<std::size_t>(k)] = signedIndex(a, show);
      }
      if (n == 3) record[3] = record[2];
      polyline->Faces.push_back(record);
      continue;
    }
    // A fan of triangles; its diagonals are no mesh edges.
    const TMavaPolyMeshPoint* p0 = face.GetPoint(0);
    for (int k = 2; k < n; ++k) {
      const TMavaPolyMeshPoint* a = corner(face, k - 1, n);
      const TMavaPolyMeshPoint* b = corner(face, k, n);
      TDXFFaceRecord record{signedIndex(p0, visible(face, p0, a)), signedIndex(a, visible(face, a, b)),
                            signedIndex(b, visible(face, b, p0)), 0};
      record[3] = record[2];
      polyline->Faces.push_back(record);
    }
  }
  polyline->Flags = TMavaDXF2000Polyline::FlagPolyFace;
  polyline->MeshM = points;
  // The true number of face records, fans included.
  polyline->MeshN = polyline->FaceCount();
  if (TMavaDXF2000Object* doc = GetDocument()) polyline->ReserveHandle(doc->HandleCounter);
  return polyline;
}

TMavaDXF2000Spline* TMavaDXF2000Layer::AddSpline(std::span<const T3DCoordinate> Points, bool Mirror) {
  TMavaCoordinateArray points;
  points.reserve(Points.size());
  for (const T3DCoordinate& p : Points) {
    const T3DCoordinate q = Mirrored(p, Mirror);
    if (!points.empty() && std::hypot(q.X - points.back().X, q.Y - points.back().Y, q.Z - points.back().Z) < 1e-5)
      continue;
    points.push_back(q);
  }
  if (points.size() < 2 || points.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  auto curve = TMavaNURBCurve::Create();
  curve->Interpolate(3, static_cast<std::int32_t>(points.size()), points, NpChordLength);
  const std::int32_t n = curve->GetNumberOfPoints();
  if (n < 1) return nullptr;
  TMavaDXF2000Spline* spline = NewEntityOn<TMavaDXF2000Spline>(*this);
  if (!spline) return nullptr;
  spline->Degree = curve->Degree;
  spline->Knots = curve->Knots;
  spline->ControlPoints.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) spline->ControlPoints.push_back(curve->GetPoint(i));
  spline->FitPoints.assign(points.begin(), points.end());
  return spline;
}

void TMavaDXF2000Layer::AddCurve(const TMavaSpline& Curve, bool Mirror) {
  const std::int32_t n = Curve.GetNumberOfPoints();
  if (n < 2) return;
  std::vector<T3DCoordinate> piece;
  piece.push_back(Mirrored(Curve.GetPoint(0), Mirror));
  for (std::int32_t i = 1; i < n; ++i) {
    piece.push_back(Mirrored(Curve.GetPoint(i), Mirror));
    if (i == n - 1 || Curve.FGetKnuckle(i)) {
      if (piece.size() == 2)
        AddLine(piece[0], piece[1], false);
      else
        AddSpline(piece, false);
      piece.erase(piece.begin(), piece.end() - 1);
    }
  }
}

TMavaDXF2000Text* TMavaDXF2000Layer::AddText(const T3DCoordinate& Position, std::string_view Text, double Height,
                                             std::int32_t Horizontal, std::int32_t Vertical) {
  TMavaDXF2000Text* text = NewEntityOn<TMavaDXF2000Text>(*this);
  if (!text) return nullptr;
  text->Text.assign(Text);
  text->InsertionPoint = Position;
  text->Height = Height;
  text->SetHorizontalAlignment(Horizontal);
  text->SetVerticalAlignment(Vertical);
  return text;
}

void TMavaDXF2000Layer::JoinSegments(double Tolerance) {
  TMavaDXF2000Object* doc = GetDocument();
  // The lines, from the layer's last to its first, leave the layer.
  std::vector<TMavaDXF2000Line*> segments;
  for (std::int32_t i = EntityCount() - 1; i >= 0; --i) {
    TMavaDXF2000Entity* e = EntityAt(i);
    if (e && e->DXFName() == "LINE") segments.push_back(static_cast<TMavaDXF2000Line*>(e));
  }
  if (segments.empty()) return;
  for (TMavaDXF2000Line* s : segments) ForgetEntity(s);
  Compact();

  const double cell = Tolerance > 0.0 && std::isfinite(Tolerance) ? std::sqrt(Tolerance) : 1e-9;
  TEndHash ends(cell);
  const auto count = static_cast<std::int32_t>(segments.size());
  std::vector<std::uint8_t> alive(segments.size(), 1);
  for (std::int32_t i = 0; i < count; ++i) {
    ends.Add(segments[static_cast<std::size_t>(i)]->StartPoint, i);
    ends.Add(segments[static_cast<std::size_t>(i)]->EndPoint, i);
  }
  std::int32_t firstAlive = 0, remaining = count;
  std::deque<T3DCoordinate> chain;
  std::unordered_set<const TMavaDXF2000Entity*> gone;
  auto emitChain = [&] {
    if (chain.size() == 2) {
      AddLine(chain.front(), chain.back(), false);
    } else if (chain.size() > 2) {
      const std::vector<T3DCoordinate> points(chain.begin(), chain.end());
      AddPolyline(points, false, false);
    }
    chain.clear();
  };
  auto take = [&](std::int32_t I) {
    alive[static_cast<std::size_t>(I)] = 0;
    --remaining;
    gone.insert(segments[static_cast<std::size_t>(I)]);
    while (firstAlive < count && !alive[static_cast<std::size_t>(firstAlive)]) ++firstAlive;
  };
  while (remaining > 0) {
    if (chain.empty()) {
      const TMavaDXF2000Line* s = segments[static_cast<std::size_t>(firstAlive)];
      chain.push_back(s->StartPoint);
      chain.push_back(s->EndPoint);
      take(firstAlive);
      if (remaining == 0) emitChain();
      continue;
    }
    // The nearest end among the segments near either end of the chain; of
    // equal ones the first in the list, and any under 1e-10 before others.
    std::int32_t best = -1;
    double bestDistance = 1e30;
    bool bestExact = false;
    auto consider = [&](std::vector<std::int32_t>& List) {
      std::size_t keep = 0;
      for (std::size_t k = 0; k < List.size(); ++k) {
        const std::int32_t i = List[k];
        if (!alive[static_cast<std::size_t>(i)]) continue;  // dropped from the cell here
        List[keep++] = i;
        const TMavaDXF2000Line* s = segments[static_cast<std::size_t>(i)];
        const double d = std::min({SquaredDistance3D(chain.front(), s->StartPoint),
                                   SquaredDistance3D(chain.front(), s->EndPoint),
                                   SquaredDistance3D(chain.back(), s->StartPoint),
                                   SquaredDistance3D(chain.back(), s->EndPoint)});
        if (!(d <= Tolerance)) continue;
        const bool exact = d < 1e-10;
        const bool better = best < 0 || (exact ? (!bestExact || i < best)
                                               : (!bestExact && (d < bestDistance || (d == bestDistance && i < best))));
        if (better) {
          best = i;
          bestDistance = d;
          bestExact = exact;
        }
      }
      List.resize(keep);
    };
    ends.ForNear(chain.front(), consider);
    ends.ForNear(chain.back(), consider);
    if (best < 0) {
      emitChain();
      continue;
    }
    const TMavaDXF2000Line* s = segments[static_cast<std::size_t>(best)];
    const T3DCoordinate first = chain.front(), last = chain.back();
    if (SquaredDistance3D(first, s->StartPoint) == bestDistance)
      chain.push_front(s->EndPoint);
    else if (SquaredDistance3D(first, s->EndPoint) == bestDistance)
      chain.push_front(s->StartPoint);
    else if (SquaredDistance3D(last, s->StartPoint) == bestDistance)
      chain.push_back(s->EndPoint);
    else if (SquaredDistance3D(last, s->EndPoint) == bestDistance)
      chain.push_back(s->StartPoint);
    else
      MessageDlg(Translate("Error in comparing minimum values."), mtError);
    take(best);
    if (remaining == 0) emitChain();
  }
  if (doc && doc->Entities) doc->Entities->Remove(gone);
}
