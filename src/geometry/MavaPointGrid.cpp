/*
 * Finds a mesh point within a given distance of a position by means of a hash table of cubic
 * cells. Each used cell heads a linked chain of entries in FEntries, chained by index. Find first
 * lets CatchUp index the edges and points added since the last call, then walks the cells around
 * the position. Entries that no longer match the mesh are removed only when a search meets them,
 * and their slots are reused by Insert.
 */
#include "geometry/MavaPointGrid.h"

#include <cmath>

#include "geometry/MavaPolyMesh.h"

// Zeroing the two counters makes the next Find index the whole mesh again.
void TMavaPointGrid::Reset() {
  FCells.clear();
  FUsedCells = 0;
  FEntries.clear();
  FFree.clear();
  FIndexedEdges = 0;
  FIndexedPoints = 0;
}

// Rounds down rather than toward zero, so the cells on both sides of the origin have equal width.
// The limits keep the cast within 64 bits; a NaN would pass them, so callers test for finite
// values first.
std::int64_t TMavaPointGrid::CellIndex(double V) {
  // Far-away coordinates share the outermost cells; that only costs time.
  double c = std::floor(V / CellSize);
  if (c > 4e18) c = 4e18;
  if (c < -4e18) c = -4e18;
  return static_cast<std::int64_t>(c);
}

std::size_t TMavaPointGrid::Hash(std::int64_t X, std::int64_t Y, std::int64_t Z) {
  std::uint64_t h = static_cast<std::uint64_t>(X) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::uint64_t>(Y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  h ^= static_cast<std::uint64_t>(Z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
  // The table uses only the low bits of the hash, so the high bits are folded into them.
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

TMavaPointGrid::TCell* TMavaPointGrid::FindCell(std::int64_t X, std::int64_t Y, std::int64_t Z) {
  if (FCells.empty()) return nullptr;
  const std::size_t mask = FCells.size() - 1;
  // Linear probing with a mask needs a power-of-two table, and it ends because GetCell keeps at
  // least half the slots unused. Single cells are never released, as a gap would cut off the cells
  // stored behind it.
  for (std::size_t i = Hash(X, Y, Z) & mask;; i = (i + 1) & mask) {
    TCell& c = FCells[i];
    if (!c.Used) return nullptr;
    if (c.X == X && c.Y == Y && c.Z == Z) return &c;
  }
}

void TMavaPointGrid::GrowTable() {
  std::vector<TCell> old;
  old.swap(FCells);
  FCells.assign(old.empty() ? 1024 : old.size() * 2, TCell{0, 0, 0, -1, false});
  const std::size_t mask = FCells.size() - 1;
  // Positions depend on the table size, so each cell is placed anew. Its Head is copied along, and
  // the entries themselves stay where they are.
  for (const TCell& c : old) {
    if (!c.Used) continue;
    std::size_t i = Hash(c.X, c.Y, c.Z) & mask;
    while (FCells[i].Used) i = (i + 1) & mask;
    FCells[i] = c;
  }
}

TMavaPointGrid::TCell& TMavaPointGrid::GetCell(std::int64_t X, std::int64_t Y, std::int64_t Z) {
  // Grows before the table would be more than half full: with 1024 slots the 513th cell triggers
  // it. Growth moves the cells, so a returned reference holds only until the next call.
  if ((FUsedCells + 1) * 2 > FCells.size()) GrowTable();
  const std::size_t mask = FCells.size() - 1;
  std::size_t i = Hash(X, Y, Z) & mask;
  for (;; i = (i + 1) & mask) {
    TCell& c = FCells[i];
    if (!c.Used) break;
    if (c.X == X && c.Y == Y && c.Z == Z) return c;
  }
  FCells[i] = TCell{X, Y, Z, -1, true};
  ++FUsedCells;
  return FCells[i];
}

void TMavaPointGrid::Insert(const T3DCoordinate& P, std::int64_t Order, const void* Item) {
  // Points with coordinates that are not finite can never lie within the
  // merge distance of anything; they are not indexed.
  if (!std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z)) return;
  TCell& cell = GetCell(CellIndex(P.X), CellIndex(P.Y), CellIndex(P.Z));
  std::int32_t index;
  if (!FFree.empty()) {
    index = FFree.back();
    FFree.pop_back();
    FEntries[index] = TEntry{Order, Item, cell.Head};
  } else {
    index = static_cast<std::int32_t>(FEntries.size());
    FEntries.push_back(TEntry{Order, Item, cell.Head});
  }
  cell.Head = index;
}

void TMavaPointGrid::CatchUp(const TMavaPolyMesh& Mesh) {
  const int edgeCount = Mesh.Edges.Count();
  const int pointCount = Mesh.Points.Count();
  // A list that became shorter pulls its counter down, so elements appended after this call are
  // still indexed.
  if (FIndexedEdges > edgeCount) FIndexedEdges = edgeCount;
  if (FIndexedPoints > pointCount) FIndexedPoints = pointCount;
  for (int i = FIndexedEdges; i < edgeCount; ++i) {
    const TMavaPolyMeshEdge* e = Mesh.Edges.Items(i);
    if (!e || e->Faces.Count() > 1) continue;
    // Order encodes the edge and its end: edge 7 gives 14 for its start point and 15 for its end
    // point.
    if (e->StartPoint) Insert(e->StartPoint->Coordinate, 2 * std::int64_t(i), e);
    if (e->EndPoint) Insert(e->EndPoint->Coordinate, 2 * std::int64_t(i) + 1, e);
  }
  FIndexedEdges = edgeCount;
  for (int i = FIndexedPoints; i < pointCount; ++i) {
    const TMavaPolyMeshPoint* p = Mesh.Points.Items(i);
    // A point with edges is reached through those edges' entries instead.
    if (!p || p->Edges.Count() > 0) continue;
    Insert(p->Coordinate, IsolatedBase + i, p);
  }
  FIndexedPoints = pointCount;
}

TMavaPolyMeshPoint* TMavaPointGrid::Find(const TMavaPolyMesh& Mesh, const T3DCoordinate& P, double Distance) {
  CatchUp(Mesh);
  if (FUsedCells == 0 || !std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z)) return nullptr;
  // Covers every cell that the cube around P touches, so the cost grows with the cube of Distance
  // / CellSize.
  const std::int64_t x0 = CellIndex(P.X - Distance), x1 = CellIndex(P.X + Distance);
  const std::int64_t y0 = CellIndex(P.Y - Distance), y1 = CellIndex(P.Y + Distance);
  const std::int64_t z0 = CellIndex(P.Z - Distance), z1 = CellIndex(P.Z + Distance);
  const int edgeCount = Mesh.Edges.Count();
  const int pointCount = Mesh.Points.Count();
  TMavaPolyMeshPoint* best = nullptr;
  std::int64_t bestOrder = INT64_MAX;
  for (std::int64_t x = x0; x <= x1; ++x)
    for (std::int64_t y = y0; y <= y1; ++y)
      for (std::int64_t z = z0; z <= z1; ++z) {
        TCell* cell = FindCell(x, y, z);
        if (!cell) continue;
        // Points at the index that leads to the current entry, be it the cell's Head or a
        // predecessor's Next, so both are unlinked alike. Nothing is added to FEntries during the
        // walk, which keeps the pointer valid.
        std::int32_t* link = &cell->Head;
        while (*link >= 0) {
          const std::int32_t index = *link;
          TEntry& entry = FEntries[index];
          TMavaPolyMeshPoint* candidate = nullptr;
          bool stale;
          if (entry.Order < IsolatedBase) {
            const std::int64_t pos = entry.Order >> 1;
            const auto* e = static_cast<const TMavaPolyMeshEdge*>(entry.Item);
            // The stored pointer is compared with the mesh's current element before it is
            // followed, so an element that has left the list is not read.
            stale = pos >= edgeCount || Mesh.Edges.Items(static_cast<int>(pos)) != e;
            if (!stale) {
              if (e->Faces.Count() > 1)
                stale = true;  // an inner edge; it can only open again through a reset
              else
                candidate = (entry.Order & 1) ? e->EndPoint : e->StartPoint;
            }
          } else {
            const std::int64_t pos = entry.Order - IsolatedBase;
            const auto* p = static_cast<const TMavaPolyMeshPoint*>(entry.Item);
            stale = pos >= pointCount || Mesh.Points.Items(static_cast<int>(pos)) != p || p->Edges.Count() > 0;
            if (!stale) candidate = Mesh.Points.Items(static_cast<int>(pos));
          }
          if (stale) {
            *link = entry.Next;
            FFree.push_back(index);
            continue;
          }
          // The lowest Order wins, not the nearest point: 14 beats 15 even if farther away. The
          // result therefore does not depend on the order in which cells are visited. A point
          // exactly at Distance does not count.
          if (candidate && entry.Order < bestOrder && Distance3D(candidate->Coordinate, P) < Distance) {
            best = candidate;
            bestOrder = entry.Order;
          }
          link = &entry.Next;
        }
      }
  return best;
}
