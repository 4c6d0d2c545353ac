#include "drawing/MavaZSortTree.h"

#include <algorithm>
#include <utility>

void DistanceListSetCapacity(TMavaZSortTree& List, std::int32_t N) {
  N = std::max<std::int32_t>(N, 0);
  List.Capacity = N;
  List.Items.resize(static_cast<std::size_t>(N));
  List.Count = std::min(List.Count, N);
}

void DistanceListAdd(TMavaZSortTree& List, const T3DCoordinate& Point, void* Obj, std::int32_t Tag) {
  if (List.Count >= List.Capacity) DistanceListSetCapacity(List, List.Capacity + std::max(25, List.Capacity / 2));
  TMavaSortObject& item = List.Items[static_cast<std::size_t>(List.Count)];
  item.Point = Point;
  item.Obj = Obj;
  item.Tag = Tag;
  ++List.Count;
}

void DistanceListClear(TMavaZSortTree& List) {
  List.Items.clear();
  List.Items.shrink_to_fit();
  List.Count = 0;
  List.Capacity = 0;
}

namespace {

// Hoare partition around the middle item's distance; recursion on the left
// part and a loop on the right part. The recursion always takes the smaller
// side so that the stack stays logarithmic however the distances fall.
void QuickSort(std::vector<TMavaSortObject>& Items, std::int32_t Lo, std::int32_t Hi) {
  while (Lo < Hi) {
    const float pivot = Items[static_cast<std::size_t>((Lo + Hi) / 2)].Distance;
    std::int32_t i = Lo, j = Hi;
    while (i <= j) {
      while (Items[static_cast<std::size_t>(i)].Distance < pivot) ++i;
      while (Items[static_cast<std::size_t>(j)].Distance > pivot) --j;
      if (i <= j) {
        if (i != j) std::swap(Items[static_cast<std::size_t>(i)], Items[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    }
    if (j - Lo < Hi - i) {
      QuickSort(Items, Lo, j);
      Lo = i;
    } else {
      QuickSort(Items, i, Hi);
      Hi = j;
    }
  }
}

}  // namespace

void DistanceListSort(TMavaZSortTree& List, const T3DCoordinate& Viewpoint) {
  for (std::int32_t k = 0; k < List.Count; ++k) {
    TMavaSortObject& item = List.Items[static_cast<std::size_t>(k)];
    item.Distance = static_cast<float>(SquaredDistance3D(item.Point, Viewpoint));
  }
  if (List.Count > 1) QuickSort(List.Items, 0, List.Count - 1);
}
