// Building a polygon mesh from a triangle soup (an STL import: every corner
// repeated in each triangle that uses it) at the speed of a hash pass, with
// the result of one AddFace call per triangle.
//
// Why the fast road gives AddFace's mesh: AddFace merges a corner with the
// first point within the merge distance that is still open (the end of an
// edge with at most one face); when the soup's distinct corners all lie
// farther apart than that distance, the only point a corner can merge with
// is the latest point made at exactly its coordinates, and only while that
// point is still open (a point whose edges all have two faces stays closed,
// so the next triangle there gets a point of its own, as AddFace gives it).
// The fast road keeps, per distinct coordinate, that latest point and per
// point its number of open edges, and otherwise makes the elements with the
// same calls in the same order as AddFace.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/MavaPolyMesh.h"

namespace {

constexpr double MergeDistance = 1e-4;  // as FindOrAddPoint
constexpr double CellSize = 1e-3;       // for the check of near corners; more than twice the merge distance

std::uint64_t Bits(double V) {
  if (V == 0.0) V = 0.0;  // both zeros alike: they lie at distance 0
  std::uint64_t b;
  std::memcpy(&b, &V, sizeof b);
  return b;
}

std::uint64_t Mix(std::uint64_t H) {
  H ^= H >> 33;
  H *= 0xff51afd7ed558ccdULL;
  H ^= H >> 33;
  H *= 0xc4ceb9fe1a85ec53ULL;
  H ^= H >> 33;
  return H;
}

// The distinct coordinates of the corners (exact, zeros of either sign
// alike) and, per corner, the index of its coordinate.
void DistinctCoordinates(std::span<const T3DCoordinate> Corners, std::vector<std::int32_t>& Id,
                         std::vector<std::int32_t>& First) {
  std::size_t size = 16;
  while (size < 2 * Corners.size()) size *= 2;
  std::vector<std::int32_t> table(size, -1);  // index of the first corner with the coordinate
  Id.resize(Corners.size());
  First.clear();
  for (std::size_t i = 0; i < Corners.size(); ++i) {
    const T3DCoordinate& c = Corners[i];
    const std::uint64_t bx = Bits(c.X), by = Bits(c.Y), bz = Bits(c.Z);
    std::size_t slot = Mix(bx ^ Mix(by ^ Mix(bz))) & (size - 1);
    for (;;) {
      const std::int32_t k = table[slot];
      if (k < 0) {
        table[slot] = static_cast<std::int32_t>(i);
        Id[i] = static_cast<std::int32_t>(First.size());
        First.push_back(static_cast<std::int32_t>(i));
        break;
      }
      const T3DCoordinate& o = Corners[k];
      if (Bits(o.X) == bx && Bits(o.Y) == by && Bits(o.Z) == bz) {
        Id[i] = Id[k];
        break;
      }
      slot = (slot + 1) & (size - 1);
    }
  }
}

// Whether two distinct coordinates lie within the merge distance (or a
// coordinate is not a plain finite number); then merging depends on the
// order of the mesh's lists and the soup takes AddFace's road. One pass over
// a hash of quantised coordinates (cells of CellSize): each coordinate is
// compared with those already in its cell and in the neighbouring cells its
// merge sphere reaches, then added to its cell. The relation is symmetric,
// so each near pair is met when its second coordinate comes.
bool HasNearCoordinates(std::span<const T3DCoordinate> Corners, const std::vector<std::int32_t>& First) {
  struct TCell {
    std::int64_t X, Y, Z;
    bool operator==(const TCell&) const = default;
  };
  const std::size_t count = First.size();
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  std::vector<std::int32_t> table(size, -1);  // per slot the latest coordinate of a cell
  std::vector<std::int32_t> next(count, -1);  // per coordinate the one before it in its cell
  std::vector<TCell> cellOf(count);
  auto slotOf = [&](const TCell& C) {
    std::size_t slot = Mix(static_cast<std::uint64_t>(C.X) ^
                           Mix(static_cast<std::uint64_t>(C.Y) ^ Mix(static_cast<std::uint64_t>(C.Z)))) &
                       (size - 1);
    while (table[slot] >= 0 && !(cellOf[table[slot]] == C)) slot = (slot + 1) & (size - 1);
    return slot;
  };
  for (std::size_t k = 0; k < count; ++k) {
    const T3DCoordinate& p = Corners[First[k]];
    for (const double v : {p.X, p.Y, p.Z})
      if (!(std::fabs(v) < 1e12)) return true;
    const double v[3] = {p.X, p.Y, p.Z};
    std::int64_t own[3];
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      own[a] = static_cast<std::int64_t>(std::floor(v[a] / CellSize));
      // The neighbour across each face the merge sphere comes near.
      const double f = v[a] - static_cast<double>(own[a]) * CellSize;
      lo[a] = f < 2 * MergeDistance ? -1 : 0;
      hi[a] = f > CellSize - 2 * MergeDistance ? 1 : 0;
    }
    for (int dx = lo[0]; dx <= hi[0]; ++dx)
      for (int dy = lo[1]; dy <= hi[1]; ++dy)
        for (int dz = lo[2]; dz <= hi[2]; ++dz) {
          const std::int32_t head = table[slotOf({own[0] + dx, own[1] + dy, own[2] + dz})];
          for (std::int32_t o = head; o >= 0; o = next[o])
            if (Distance3D(p, Corners[First[o]]) <= MergeDistance) return true;
        }
    const TCell cell{own[0], own[1], own[2]};
    cellOf[k] = cell;
    const std::size_t slot = slotOf(cell);
    next[k] = table[slot];
    table[slot] = static_cast<std::int32_t>(k);
  }
  return false;
}

}  // namespace

int TMavaPolyMesh::AddTriangles(std::span<const T3DCoordinate> Corners) {
  const std::size_t triangles = Corners.size() / 3;
  int made = 0;
  std::vector<std::int32_t> id, first;
  if (triangles == 0) return 0;
  const bool fast = Points.Count() == 0 && Edges.Count() == 0 && Faces.Count() == 0 &&
                    triangles < static_cast<std::size_t>(INT32_MAX / 4);
  if (fast) DistinctCoordinates(Corners.first(3 * triangles), id, first);
  if (!fast || HasNearCoordinates(Corners, first)) {
    TMavaCoordinateArray c(3);
    for (std::size_t t = 0; t < triangles; ++t) {
      c.assign(Corners.begin() + static_cast<std::ptrdiff_t>(3 * t), Corners.begin() + static_cast<std::ptrdiff_t>(3 * t + 3));
      if (AddFace(c, 3)) ++made;
    }
    return made;
  }

  // Corners per coordinate: room for the faces and edges of its point.
  std::vector<std::int32_t> uses(first.size(), 0);
  for (const std::int32_t k : id) ++uses[k];
  Points.SetCapacity(static_cast<int>(first.size()));
  Edges.SetCapacity(static_cast<int>(first.size() + triangles + 2));
  Faces.SetCapacity(static_cast<int>(triangles));

  std::vector<TMavaPolyMeshPoint*> latest(first.size(), nullptr);  // per coordinate
  std::vector<std::int32_t> open;  // per point (by FTag): edges at it with one face
  open.reserve(first.size());
  auto register_ = [&](TMavaPolyMeshEdge* E, TMavaPolyMeshFace* F) {
    E->AddFace(F);
    const int n = E->Faces.Count();
    const int delta = n == 1 ? 1 : n == 2 ? -1 : 0;
    open[E->StartPoint->FTag] += delta;
    open[E->EndPoint->FTag] += delta;
  };
  for (std::size_t t = 0; t < triangles; ++t) {
    // Repeated corners drop out as in AddFace (within the merge distance
    // means equal here).
    std::int32_t k[3], corner[3];
    int kept = 0;
    for (int j = 0; j < 3; ++j) {
      const std::int32_t c = id[3 * t + j];
      if (std::find(k, k + kept, c) != k + kept) continue;
      k[kept] = c;
      corner[kept++] = static_cast<std::int32_t>(3 * t + j);
    }
    if (kept < 3) continue;
    auto* face = new TMavaPolyMeshFace();
    face->Points.SetCapacity(3);
    TMavaPolyMeshPoint* prev = nullptr;
    TMavaPolyMeshPoint* firstPoint = nullptr;
    for (int j = 0; j < 3; ++j) {
      TMavaPolyMeshPoint*& p = latest[k[j]];
      if (!p || open[p->FTag] == 0) {
        // No open point there: a new one at this corner, as FindOrAddPoint makes it.
        p = AppendNewPoint(Corners[corner[j]]);
        p->FTag = static_cast<std::int32_t>(open.size());
        open.push_back(0);
        p->Faces.SetCapacity(uses[k[j]]);
        p->Edges.SetCapacity(uses[k[j]]);  // one more only on an open boundary
      }
      face->AddPoint(p);
      if (prev) register_(AddEdge(prev, p), face);
      if (!firstPoint) firstPoint = p;
      prev = p;
    }
    register_(AddEdge(prev, firstPoint), face);
    ListFace(face);
    ++made;
  }
  InvalidatePointIndex();
  SetBuild(false);
  return made;
}
