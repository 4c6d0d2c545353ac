#pragma once
// TFasterList: the general list of object references used for every
// collection of the program (points, edges and faces of meshes and of the hull
// surface, layers, selections, temporary work lists). It is a growable array
// of T* with an optional parallel array of D* ("data", one per item), a flag
// telling whether the items are known to be in increasing order, and binary
// search and sorting on that order.
//
// Ownership: the list never owns what it holds. Destroying or clearing it
// releases its arrays only; whoever created the items destroys them.
//
// Order: the list orders items by a key, never by memory address when the
// item type carries a creation serial:
//   - for a T derived from TSerialObject the key is the item's Serial;
//   - for any other T (including void) the key is the address;
//   - nil is smallest (key 0).
// Sorted, Add's upkeep of Sorted, AddSorted, SortedIndexOf and Sort all use
// this key. Lists that are sorted or searched must therefore be typed with a
// TSerialObject-derived T to give reproducible results.
//
// Indexes: only Items and Data check their index (out of range gives nil);
// every other indexed operation expects a valid index from the caller.
//
// Capacity: the Capacity value follows the fixed growth schedule
// 4, 8, 12, 28, 44, 60, 76, 95, 118, ... (+500 from 2000 on), which callers
// and tests observe; the storage underneath grows geometrically, so appending
// a million items stays linear.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "foundation/SerialObject.h"

// The ordering key of an item (see above).
template <class T>
inline std::uint64_t FasterListKey(const T* Item) noexcept {
  if constexpr (!std::is_void_v<T> && std::is_base_of_v<TSerialObject, T>) {
    return Item ? static_cast<const TSerialObject*>(Item)->Serial : 0;
  } else {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Item));
  }
}

template <class T, class D = void>
class TFasterList {
public:
  using ItemType = T*;
  using DataType = D*;

  TFasterList() = default;
  ~TFasterList() {
    std::free(FItems);
    std::free(FData);
  }
  // Copies go through Assign, as everywhere else in the program; moving is free.
  TFasterList(const TFasterList&) = delete;
  TFasterList& operator=(const TFasterList&) = delete;
  TFasterList(TFasterList&& Other) noexcept { Swap(Other); }
  TFasterList& operator=(TFasterList&& Other) noexcept {
    if (this != &Other) {
      Clear();
      Swap(Other);
    }
    return *this;
  }

  int Count() const noexcept { return FCount; }
  int Capacity() const noexcept { return FCapacity; }
  bool Sorted() const noexcept { return FSorted; }
  bool HasData() const noexcept { return FHasData; }

  // The item at Index; nil when Index < 0 or Index >= Count.
  T* Items(int Index) const noexcept {
    return static_cast<unsigned>(Index) < static_cast<unsigned>(FCount) ? FItems[Index] : nullptr;
  }
  // The data entry at Index; nil out of range or without a data array.
  D* Data(int Index) const noexcept {
    return FHasData && static_cast<unsigned>(Index) < static_cast<unsigned>(FCount) ? FData[Index] : nullptr;
  }

  // Range-for over the items in use.
  T* const* begin() const noexcept { return FItems; }
  T* const* end() const noexcept { return FItems + FCount; }

  // Empties the list and releases both arrays.
  void Clear() noexcept {
    FCount = 0;
    SetCapacity(0);
    FSorted = false;
    FHasData = false;
  }

  // Empties the list but keeps the item array (and the capacity) for the next
  // fill; only the data array is given back.
  void ClearKeepStorage() noexcept {
    std::free(FData);
    FData = nullptr;
    FCount = 0;
    FSorted = false;
    FHasData = false;
  }

  // Replaces the item at Index (valid index); its data entry becomes nil.
  // Sorted is left as it is.
  void SetItem(int Index, T* Item) noexcept {
    FItems[Index] = Item;
    if (FHasData) FData[Index] = nullptr;
  }

  // Stores Data beside the item at Index (valid index), creating the data
  // array first when the list has none.
  void SetData(int Index, D* Data) {
    EnsureData();
    FData[Index] = Data;
  }

  // Resizes the arrays to N entries; the list is cut to N items when longer.
  void SetCapacity(int N) {
    if (N < 0) N = 0;
    if (N == 0) {
      ReleaseStorage();
    } else if (N > FAllocated || N < FAllocated / 4) {
      // Geometric underneath the visible schedule; shrink only when far too big.
      Reallocate(N > FAllocated ? std::max(N, FAllocated + FAllocated / 2) : N);
    }
    FCapacity = N;
    if (FCount > N) FCount = N;
  }

  // Enlarges the capacity by the growth schedule.
  void Grow() {
    const int c = FCapacity;
    int delta;
    if (c <= 8)
      delta = 4;
    else if (c <= 64)
      delta = 16;
    else
      delta = std::min(c / 4, 500);
    SetCapacity(c + delta);
  }

  void Add(T* Item) {
    if (FCount == FCapacity) Grow();
    FItems[FCount] = Item;
    if (FHasData) FData[FCount] = nullptr;
    ++FCount;
    KeepSortedOnAppend();
  }

  void AddWithData(T* Item, D* Data) {
    EnsureData();
    if (FCount == FCapacity) Grow();
    FItems[FCount] = Item;
    FData[FCount] = Data;
    ++FCount;
    KeepSortedOnAppend();
  }

  // Inserts Item after every item whose key is not greater than its own.
  void AddSorted(T* Item) {
    if (FCount == 0) {
      Add(Item);
      FSorted = true;
      return;
    }
    InsertAt(SortedInsertIndex(Item), Item, nullptr);
  }

  void AddSortedWithData(T* Item, D* Data) {
    EnsureData();
    if (FCount == 0) {
      const bool sorted = FSorted;
      AddWithData(Item, Data);
      FSorted = sorted;
      return;
    }
    InsertAt(SortedInsertIndex(Item), Item, Data);
  }

  // Inserts at Index (0 <= Index <= Count); clears Sorted.
  void Insert(int Index, T* Item) {
    InsertAt(Index, Item, nullptr);
    FSorted = false;
  }

  // Removes the item at Index (valid index); Sorted is left as it is.
  void Delete(int Index) noexcept {
    const int tail = FCount - Index - 1;
    if (tail > 0) {
      std::memmove(FItems + Index, FItems + Index + 1, tail * sizeof(T*));
      if (FHasData) std::memmove(FData + Index, FData + Index + 1, tail * sizeof(D*));
    }
    --FCount;
  }

  // Deletes the last occurrence of Item; nothing when absent.
  void Remove(T* Item) noexcept {
    for (int i = FCount - 1; i >= 0; --i) {
      if (FItems[i] == Item) {
        Delete(i);
        return;
      }
    }
  }

  // The first index holding Item, or -1.
  int IndexOf(const T* Item) const noexcept {
    for (int i = 0; i < FCount; ++i)
      if (FItems[i] == Item) return i;
    return -1;
  }

  // Binary search while the list is known to be sorted, linear otherwise.
  // With an item present more than once, any one of its indexes may come back.
  int SortedIndexOf(const T* Item) const noexcept {
    if (FCount == 0) return -1;
    if (!FSorted) return IndexOf(Item);
    const std::uint64_t key = FasterListKey<T>(Item);
    int lo = 0, hi = FCount - 1;
    while (hi >= lo) {
      const int mid = (lo + hi) / 2;
      T* m = FItems[mid];
      if (m == Item) return mid;
      if (key < FasterListKey<T>(m))
        hi = mid - 1;
      else
        lo = mid + 1;
    }
    return -1;
  }

  // Swaps two items (and their data); clears Sorted.
  void Exchange(int I, int J) noexcept {
    if (I == J) return;
    std::swap(FItems[I], FItems[J]);
    if (FHasData) std::swap(FData[I], FData[J]);
    FSorted = false;
  }

  void Reverse() noexcept {
    for (int i = 0, j = FCount - 1; i < j; ++i, --j) {
      std::swap(FItems[i], FItems[j]);
      if (FHasData) std::swap(FData[i], FData[j]);
    }
    FSorted = false;
  }

  // In-place quicksort by key; data entries move with their items. Equal
  // items are swapped, so the order of their data entries is not kept.
  void Sort() noexcept {
    if (FCount <= 1) {
      FSorted = FCount == 1;
      return;
    }
    QuickSort(0, FCount - 1);
    FSorted = true;
  }

  // Makes this list a copy of Other (items, data, Sorted); the capacity ends
  // at exactly Other's count.
  template <class U, class E>
  void Assign(const TFasterList<U, E>& Other) {
    static_assert(std::is_convertible_v<U*, T*> && std::is_convertible_v<E*, D*>);
    if (static_cast<const void*>(&Other) == static_cast<const void*>(this)) return;
    if (!Other.HasData()) {
      std::free(FData);
      FData = nullptr;
      FHasData = false;
    }
    SetCapacity(Other.Count());
    if (Other.HasData()) EnsureData();
    const int n = Other.Count();
    std::copy(Other.begin(), Other.end(), FItems);
    if (FHasData)
      for (int i = 0; i < n; ++i) FData[i] = Other.Data(i);
    FCount = n;
    FSorted = Other.Sorted();
  }

  // Appends all of Other's items with their data.
  template <class U, class E>
  void AddList(const TFasterList<U, E>& Other) {
    static_assert(std::is_convertible_v<U*, T*> && std::is_convertible_v<E*, D*>);
    const int n = Other.Count();
    if (Other.HasData()) EnsureData();
    if (FCount + n > FCapacity) SetCapacity(FCount + n);
    std::copy(Other.begin(), Other.begin() + n, FItems + FCount);
    if (FHasData)
      for (int i = 0; i < n; ++i) FData[FCount + i] = Other.Data(i);
    FSorted = FCount == 0 && n > 0 ? Other.Sorted() : false;
    FCount += n;
  }

  // Appends Other's data entries as items of this list (nil for an Other
  // without data). This list's own data entries for them are nil.
  template <class U, class E>
  void AddListData(const TFasterList<U, E>& Other) {
    static_assert(std::is_convertible_v<E*, T*>);
    const int n = Other.Count();
    if (FCount + n > FCapacity) SetCapacity(FCount + n);
    for (int i = 0; i < n; ++i) FItems[FCount + i] = Other.Data(i);
    if (FHasData)
      for (int i = 0; i < n; ++i) FData[FCount + i] = nullptr;
    FCount += n;
    FSorted = false;
  }

private:
  // Plain pointer arrays of FAllocated entries (FData only while FHasData).
  // Entries from FCount on are spare and never read, so growth need not
  // clear them; realloc can often extend in place or remap large arrays.
  T** FItems = nullptr;
  D** FData = nullptr;
  int FCount = 0;
  int FCapacity = 0;
  int FAllocated = 0;
  bool FSorted = false;
  bool FHasData = false;

  static std::uint64_t Key(const T* Item) noexcept { return FasterListKey<T>(Item); }

  template <class P>
  static P** Resize(P** A, int N) {
    void* p = std::realloc(A, static_cast<std::size_t>(N) * sizeof(P*));
    if (!p) throw std::bad_alloc();
    return static_cast<P**>(p);
  }

  void Reallocate(int N) {
    FItems = Resize(FItems, N);
    if (FHasData) FData = Resize(FData, N);
    FAllocated = N;
  }

  void ReleaseStorage() noexcept {
    std::free(FItems);
    std::free(FData);
    FItems = nullptr;
    FData = nullptr;
    FAllocated = 0;
  }

  // Creates the data array with nil for every item already held.
  void EnsureData() {
    if (FHasData) return;
    if (FAllocated > 0) {
      FData = Resize(FData, FAllocated);
      std::fill(FData, FData + FCount, nullptr);
    }
    FHasData = true;
  }

  void KeepSortedOnAppend() noexcept {
    if (FCount <= 1)
      FSorted = true;
    else if (FSorted)
      FSorted = Key(FItems[FCount - 1]) > Key(FItems[FCount - 2]);
  }

  void InsertAt(int Index, T* Item, D* Data) {
    if (FCount == FCapacity) Grow();
    const int tail = FCount - Index;
    if (tail > 0) {
      std::memmove(FItems + Index + 1, FItems + Index, tail * sizeof(T*));
      if (FHasData) std::memmove(FData + Index + 1, FData + Index, tail * sizeof(D*));
    }
    FItems[Index] = Item;
    if (FHasData) FData[Index] = Data;
    ++FCount;
  }

  // The first position whose key is greater than Item's, found by halving on a
  // non-empty list (the list is assumed in order; an unsorted list still gets
  // a definite position).
  int SortedInsertIndex(const T* Item) const noexcept {
    const std::uint64_t key = Key(Item);
    if (key < Key(FItems[0])) return 0;
    if (key > Key(FItems[FCount - 1])) return FCount;
    int lo = 0, hi = FCount - 1;
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (key < Key(FItems[mid]))
        hi = mid - 1;
      else
        lo = mid + 1;
    }
    if (key < Key(FItems[lo])) return lo;
    if (key < Key(FItems[hi])) return hi;
    return hi + 1;
  }

  void QuickSort(int L, int R) noexcept {
    T** items = FItems;
    D** data = FHasData ? FData : nullptr;
    do {
      int i = L, j = R;
      const std::uint64_t pivot = Key(items[(L + R) / 2]);
      do {
        while (Key(items[i]) < pivot) ++i;
        while (Key(items[j]) > pivot) --j;
        if (i <= j) {
          std::swap(items[i], items[j]);
          if (data) std::swap(data[i], data[j]);
          ++i;
          --j;
        }
      } while (i <= j);
      if (L < j) QuickSort(L, j);
      L = i;  // the right part is sorted by the loop, not by a second recursion
    } while (L < R);
  }

  void Swap(TFasterList& Other) noexcept {
    std::swap(FItems, Other.FItems);
    std::swap(FData, Other.FData);
    std::swap(FCount, Other.FCount);
    std::swap(FCapacity, Other.FCapacity);
    std::swap(FAllocated, Other.FAllocated);
    std::swap(FSorted, Other.FSorted);
    std::swap(FHasData, Other.FHasData);
  }
};
