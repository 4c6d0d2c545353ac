#pragma once
// The hull's octree of control points (MavaSubdivisionOctree.cpp).
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "surface/MavaSubdivisionTypes.h"

// One cell of the octree that finds an existing control point near a
// coordinate while a net is built in bulk.
class TSubdivisionOctreeCell {
public:
  TSubdivisionOctreeCell(const T3DCoordinate& AMin, const T3DCoordinate& AMax, int ADepth = 0);
  ~TSubdivisionOctreeCell();

  void Clear();
  void AddPoint(TMavasubdivisionPoint* Point);
  // The nearest point whose squared distance to P is at most Tolerance.
  TMavasubdivisionPoint* FindPoint(const T3DCoordinate& P, double Tolerance) const;
  void Subdivide();
  std::int32_t NumberOfChildren() const { return (std::int32_t)Children.size(); }
  TSubdivisionOctreeCell* GetChild(std::int32_t Index) const {
    return (std::size_t)Index < Children.size() ? Children[Index].get() : nullptr;
  }
  bool Contains(const T3DCoordinate& P) const;

  // Cells deeper than this never split, so coincident points cannot make
  // the tree recurse without end.
  static constexpr int MaxDepth = 24;
  static constexpr int SplitCount = 100;

  T3DCoordinate Min, Max;
  std::vector<TMavasubdivisionPoint*> Points;
  std::vector<std::unique_ptr<TSubdivisionOctreeCell>> Children;
  std::int32_t Count = 0;
  int Depth = 0;

private:
  void Search(const T3DCoordinate& P, double Tolerance, const T3DCoordinate& Lo, const T3DCoordinate& Hi,
              TMavasubdivisionPoint*& Best, double& BestDist, bool& Exact) const;
};
