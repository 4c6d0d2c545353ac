#pragma once
// The spatial index behind TMavaPolyMesh::FindOrAddPoint. Merging a point
// means: the first end point (start before end) of the first edge in edge
// order that has at most one face, nearer than the merge distance; else the
// first isolated point in point order nearer than it. A linear scan of both
// lists makes building a mesh by coordinates quadratic; this grid finds the
// same point in about constant time.
//
// Each candidate is an entry in a uniform grid of cells (hash table keyed by
// the cell) with an order key: 2 * edge position (+1 for the end point) for
// the ends of edges, a large base plus the point position for isolated
// points. A query looks at the cells the merge sphere touches and takes the
// smallest key among the entries that are still candidates now (checked on
// the live mesh: the edge still stands at that position with at most one
// face, the point still stands at that position without edges) and lie near
// enough. Entries that can no longer become candidates are dropped on the
// way. Edges and points appended to the mesh are indexed lazily on the next
// query; the mesh resets the grid whenever it reorders or removes elements,
// moves points or lets an edge drop back to one face.
#include <cstdint>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TMavaPolyMesh;
class TMavaPolyMeshPoint;

class TMavaPointGrid {
public:
  void Reset();
  TMavaPolyMeshPoint* Find(const TMavaPolyMesh& Mesh, const T3DCoordinate& P, double Distance);

private:
  static constexpr double CellSize = 2e-3;
  static constexpr std::int64_t IsolatedBase = std::int64_t(1) << 40;

  struct TEntry {
    std::int64_t Order;
    const void* Item;  // the edge or the isolated point
    std::int32_t Next;
  };
  struct TCell {
    std::int64_t X, Y, Z;
    std::int32_t Head;  // -1 for an empty list
    bool Used;
  };

  std::vector<TCell> FCells;  // open addressing, size a power of two
  std::size_t FUsedCells = 0;
  std::vector<TEntry> FEntries;
  std::vector<std::int32_t> FFree;
  int FIndexedEdges = 0;
  int FIndexedPoints = 0;

  void CatchUp(const TMavaPolyMesh& Mesh);
  void Insert(const T3DCoordinate& P, std::int64_t Order, const void* Item);
  TCell* FindCell(std::int64_t X, std::int64_t Y, std::int64_t Z);
  TCell& GetCell(std::int64_t X, std::int64_t Y, std::int64_t Z);
  void GrowTable();
  static std::int64_t CellIndex(double V);
  static std::size_t Hash(std::int64_t X, std::int64_t Y, std::int64_t Z);
};
