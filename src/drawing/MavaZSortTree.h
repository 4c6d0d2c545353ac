#pragma once
// The depth-sort list: points with an object and a tag, sorted by their
// squared distance from a viewpoint so that translucent parts can be drawn
// back to front (walk the list from its end). A list is reused from frame to
// frame: clear it, add the items of one frame, sort, draw.
#include <cstdint>
#include <vector>

#include "foundation/MavaBaseUnit.h"

struct TMavaSortObject {
  T3DCoordinate Point;
  void* Obj = nullptr;  // never dereferenced or ordered by the list
  std::int32_t Tag = 0;
  // The squared distance to the viewpoint of the last sort, kept in single
  // precision so that the records stay compact for sorting.
  float Distance = 0.0f;
};
static_assert(sizeof(TMavaSortObject) == 40);

struct TMavaZSortTree {
  std::vector<TMavaSortObject> Items;  // length Capacity; the first Count are in use
  std::int32_t Count = 0;
  std::int32_t Capacity = 0;
};

// Capacity := N (not below 0); Items gets length N and Count is cut to N.
void DistanceListSetCapacity(TMavaZSortTree& List, std::int32_t N);
// Appends an item; a full list grows by 25 items (by half its capacity once
// that is larger, so that large lists fill in linear time).
void DistanceListAdd(TMavaZSortTree& List, const T3DCoordinate& Point, void* Obj, std::int32_t Tag);
// Empties the list and releases its items (capacity 0).
void DistanceListClear(TMavaZSortTree& List);
// Sets every item's Distance to its squared distance from Viewpoint (as a
// single) and sorts the items in use by ascending Distance. Items of equal
// distance keep no particular order, but the same list always sorts the same.
void DistanceListSort(TMavaZSortTree& List, const T3DCoordinate& Viewpoint);
