#pragma once
// TMavaMeshRefList: the adjacency lists inside polygon-mesh elements (the
// faces of an edge, the corners of a face, the edges and faces of a point).
// A mesh holds millions of them, nearly all tiny and never sorted, so they
// carry no data array and no sorted flag, and the first N references live
// inside the element itself: an edge's two faces and a triangle's corners
// need no allocation of their own. The interface is the part of TFasterList
// these lists use (Count, Items, IndexOf, Add, Delete, ...), with the same
// meaning; the capacity follows the storage, not TFasterList's schedule.
//
// Ownership: like TFasterList, the list never owns what it holds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

template <class T, int N>
class TMavaMeshRefList {
  static_assert(N >= 0);

public:
  TMavaMeshRefList() noexcept = default;
  ~TMavaMeshRefList() { Release(); }
  TMavaMeshRefList(const TMavaMeshRefList&) = delete;
  TMavaMeshRefList& operator=(const TMavaMeshRefList&) = delete;

  int Count() const noexcept { return FCount; }
  int Capacity() const noexcept { return FCapacity; }
  bool Empty() const noexcept { return FCount == 0; }

  // The item at Index; nil out of range.
  T* Items(int Index) const noexcept {
    return static_cast<unsigned>(Index) < static_cast<unsigned>(FCount) ? Data()[Index] : nullptr;
  }
  T* const* begin() const noexcept { return Data(); }
  T* const* end() const noexcept { return Data() + FCount; }

  // Position of the first occurrence; -1 when absent.
  int IndexOf(const T* Item) const noexcept {
    T* const* d = Data();
    for (int i = 0; i < FCount; ++i)
      if (d[i] == Item) return i;
    return -1;
  }
  bool Contains(const T* Item) const noexcept { return IndexOf(Item) >= 0; }

  void Add(T* Item) {
    if (FCount == FCapacity) Reserve(FCapacity < 4 ? 4 : FCapacity + FCapacity / 2);
    Data()[FCount++] = Item;
  }
  // Inserts at Index (0 <= Index <= Count).
  void Insert(int Index, T* Item) {
    if (FCount == FCapacity) Reserve(FCapacity < 4 ? 4 : FCapacity + FCapacity / 2);
    T** d = Data();
    std::memmove(d + Index + 1, d + Index, static_cast<std::size_t>(FCount - Index) * sizeof(T*));
    d[Index] = Item;
    ++FCount;
  }
  // Removes the item at Index (valid index), keeping the order of the rest.
  void Delete(int Index) noexcept {
    T** d = Data();
    std::memmove(d + Index, d + Index + 1, static_cast<std::size_t>(FCount - Index - 1) * sizeof(T*));
    --FCount;
  }
  // Removes the last occurrence of Item; nothing when absent.
  void Remove(const T* Item) noexcept {
    T* const* d = Data();
    for (int i = FCount; i-- > 0;)
      if (d[i] == Item) {
        Delete(i);
        return;
      }
  }
  void SetItem(int Index, T* Item) noexcept { Data()[Index] = Item; }
  void Exchange(int I, int J) noexcept { std::swap(Data()[I], Data()[J]); }
  void Reverse() noexcept { std::reverse(Data(), Data() + FCount); }

  // Empties the list and gives back any storage of its own.
  void Clear() noexcept {
    FCount = 0;
    Release();
  }
  // Empties the list, keeping its storage for the next fill.
  void ClearKeepStorage() noexcept { FCount = 0; }
  // Room for at least Count items (storage is never shrunk below Count).
  void SetCapacity(int Count) {
    if (Count > FCapacity) Reserve(Count);
  }
  // The same items as Source, in its order.
  template <class L>
  void Assign(const L& Source) {
    if (static_cast<const void*>(&Source) == static_cast<const void*>(this)) return;
    FCount = 0;
    SetCapacity(Source.Count());
    for (T* item : Source) Data()[FCount++] = item;
  }

private:
  // The first N references live here; beyond N, FHeap holds them all.
  union {
    T* FInline[N > 0 ? N : 1];
    T** FHeap;
  };
  std::int32_t FCount = 0;
  std::int32_t FCapacity = N;

  bool OnHeap() const noexcept { return FCapacity > N; }
  T** Data() noexcept { return OnHeap() ? FHeap : FInline; }
  T* const* Data() const noexcept { return OnHeap() ? FHeap : FInline; }
  void Release() noexcept {
    if (OnHeap()) std::free(FHeap);
    FCapacity = N;
  }
  void Reserve(int Count) {
    auto* d = static_cast<T**>(std::malloc(static_cast<std::size_t>(Count) * sizeof(T*)));
    if (!d) throw std::bad_alloc();
    if (FCount > 0) std::memcpy(d, Data(), static_cast<std::size_t>(FCount) * sizeof(T*));
    if (OnHeap()) std::free(FHeap);
    FHeap = d;
    FCapacity = Count;
  }
};
