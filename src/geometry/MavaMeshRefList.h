#pragma once
// TMavaMeshRefList: the adjacency lists inside polygon-mesh elements (the
// faces of an edge, the corners of a face, the edges and faces of a point).
// A mesh holds millions of them, nearly all tiny and never sorted, so they
// carry no data array and no sorted flag, hold 32-bit element handles (see
// TMavaElementPool) instead of pointers, and keep the first N references
// inside the element itself: an edge's two faces and a triangle's corners
// need no allocation of their own. The interface is the part of TFasterList
// these lists use (Count, Items, IndexOf, Add, Delete, range-for yielding
// T*, ...), with the same meaning; the capacity follows the storage, not
// TFasterList's schedule.
//
// Only elements made by the pools (every mesh point, edge and face) may be
// put in a list. The list is 4-byte aligned: 4 N bytes of handles (at least
// 8, which hold the address of the heap block once the list grows beyond
// N) and a 32-bit count, so that the elements pack without padding.
//
// TMavaElementRef<T> is one such reference on its own (an edge's end points):
// it converts to T*, takes T* in assignment and has ->.
//
// Ownership: like TFasterList, the list never owns what it holds.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "geometry/MavaElementPool.h"

template <class T>
class TMavaElementRef {
public:
  TMavaElementRef() noexcept = default;
  TMavaElementRef(T* P) noexcept : FHandle(TMavaElementPool::ToHandle(P)) {}  // NOLINT: stands for a T*
  TMavaElementRef& operator=(T* P) noexcept {
    FHandle = TMavaElementPool::ToHandle(P);
    return *this;
  }
  operator T*() const noexcept { return Get(); }  // NOLINT: stands for a T*
  T* operator->() const noexcept { return Get(); }
  T* Get() const noexcept { return static_cast<T*>(TMavaElementPool::FromHandle(FHandle)); }
  TMavaElementHandle Handle() const noexcept { return FHandle; }

private:
  TMavaElementHandle FHandle = 0;
};

template <class T, int N>
class TMavaMeshRefList {
  static_assert(N >= 0);
  static constexpr int Words = N > 2 ? N : 2;  // room for the heap address
  static constexpr std::uint32_t HeapBit = std::uint32_t{1} << 31;

public:
  // Yields the items as T*.
  class TIterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T*;
    TIterator() noexcept = default;
    explicit TIterator(const TMavaElementHandle* P) noexcept : FP(P) {}
    T* operator*() const noexcept { return static_cast<T*>(TMavaElementPool::FromHandle(*FP)); }
    T* operator[](difference_type I) const noexcept { return static_cast<T*>(TMavaElementPool::FromHandle(FP[I])); }
    TIterator& operator++() noexcept {
      ++FP;
      return *this;
    }
    TIterator operator++(int) noexcept { return TIterator(FP++); }
    TIterator& operator--() noexcept {
      --FP;
      return *this;
    }
    TIterator operator--(int) noexcept { return TIterator(FP--); }
    TIterator& operator+=(difference_type D) noexcept {
      FP += D;
      return *this;
    }
    TIterator& operator-=(difference_type D) noexcept {
      FP -= D;
      return *this;
    }
    friend TIterator operator+(TIterator I, difference_type D) noexcept { return I += D; }
    friend TIterator operator+(difference_type D, TIterator I) noexcept { return I += D; }
    friend TIterator operator-(TIterator I, difference_type D) noexcept { return I -= D; }
    friend difference_type operator-(TIterator A, TIterator B) noexcept { return A.FP - B.FP; }
    friend bool operator==(TIterator A, TIterator B) noexcept { return A.FP == B.FP; }
    friend auto operator<=>(TIterator A, TIterator B) noexcept { return A.FP <=> B.FP; }

  private:
    const TMavaElementHandle* FP = nullptr;
  };

  TMavaMeshRefList() noexcept = default;
  ~TMavaMeshRefList() { Release(); }
  TMavaMeshRefList(const TMavaMeshRefList&) = delete;
  TMavaMeshRefList& operator=(const TMavaMeshRefList&) = delete;

  int Count() const noexcept { return static_cast<int>(FBits & ~HeapBit); }
  int Capacity() const noexcept { return OnHeap() ? static_cast<int>(Heap()[0]) : N; }
  bool Empty() const noexcept { return Count() == 0; }

  // The item at Index; nil out of range.
  T* Items(int Index) const noexcept {
    return static_cast<unsigned>(Index) < static_cast<unsigned>(Count()) ? Decode(Data()[Index]) : nullptr;
  }
  TIterator begin() const noexcept { return TIterator(Data()); }
  TIterator end() const noexcept { return TIterator(Data() + Count()); }

  // Position of the first occurrence; -1 when absent.
  int IndexOf(const T* Item) const noexcept { return Find(TMavaElementPool::ToHandle(Item)); }
  bool Contains(const T* Item) const noexcept { return IndexOf(Item) >= 0; }

  void Add(T* Item) {
    const int n = Count();
    if (n == Capacity()) Grow();
    Data()[n] = TMavaElementPool::ToHandle(Item);
    ++FBits;
  }
  // Inserts at Index (0 <= Index <= Count).
  void Insert(int Index, T* Item) {
    const int n = Count();
    if (n == Capacity()) Grow();
    TMavaElementHandle* d = Data();
    std::memmove(d + Index + 1, d + Index, static_cast<std::size_t>(n - Index) * sizeof(TMavaElementHandle));
    d[Index] = TMavaElementPool::ToHandle(Item);
    ++FBits;
  }
  // Removes the item at Index (valid index), keeping the order of the rest.
  void Delete(int Index) noexcept {
    TMavaElementHandle* d = Data();
    std::memmove(d + Index, d + Index + 1, static_cast<std::size_t>(Count() - Index - 1) * sizeof(TMavaElementHandle));
    --FBits;
  }
  // Removes the last occurrence of Item; nothing when absent.
  void Remove(const T* Item) noexcept {
    const TMavaElementHandle h = TMavaElementPool::ToHandle(Item);
    const TMavaElementHandle* d = Data();
    for (int i = Count(); i-- > 0;)
      if (d[i] == h) {
        Delete(i);
        return;
      }
  }
  void SetItem(int Index, T* Item) noexcept { Data()[Index] = TMavaElementPool::ToHandle(Item); }
  void Exchange(int I, int J) noexcept { std::swap(Data()[I], Data()[J]); }
  void Reverse() noexcept { std::reverse(Data(), Data() + Count()); }

  // Empties the list and gives back any storage of its own.
  void Clear() noexcept { Release(); }
  // Empties the list, keeping its storage for the next fill.
  void ClearKeepStorage() noexcept { FBits &= HeapBit; }
  // Room for at least Count items (storage is never shrunk below Count).
  void SetCapacity(int Count) {
    if (Count > Capacity()) Reserve(Count);
  }
  // The same items as Source, in its order.
  template <class L>
  void Assign(const L& Source) {
    if (static_cast<const void*>(&Source) == static_cast<const void*>(this)) return;
    ClearKeepStorage();
    SetCapacity(Source.Count());
    TMavaElementHandle* d = Data();
    int n = 0;
    for (T* item : Source) d[n++] = TMavaElementPool::ToHandle(item);
    FBits = (FBits & HeapBit) | static_cast<std::uint32_t>(n);
  }

private:
  // The first N handles live here; beyond N, the first two words hold the
  // address of a heap block: its capacity, then the handles.
  alignas(4) TMavaElementHandle FWords[Words];
  std::uint32_t FBits = 0;  // the count, and HeapBit while the items are on the heap

  static T* Decode(TMavaElementHandle H) noexcept { return static_cast<T*>(TMavaElementPool::FromHandle(H)); }
  bool OnHeap() const noexcept { return (FBits & HeapBit) != 0; }
  TMavaElementHandle* Heap() const noexcept {
    TMavaElementHandle* p;
    std::memcpy(&p, FWords, sizeof p);
    return p;
  }
  TMavaElementHandle* Data() noexcept { return OnHeap() ? Heap() + 1 : FWords; }
  const TMavaElementHandle* Data() const noexcept { return OnHeap() ? Heap() + 1 : FWords; }
  int Find(TMavaElementHandle H) const noexcept {
    const TMavaElementHandle* d = Data();
    const int n = Count();
    for (int i = 0; i < n; ++i)
      if (d[i] == H) return i;
    return -1;
  }
  void Release() noexcept {
    if (OnHeap()) std::free(Heap());
    FBits = 0;
  }
  void Grow() {
    const int c = Capacity();
    Reserve(c < 4 ? 4 : c + c / 2);
  }
  void Reserve(int Count) {
    if (Count <= N) return;
    if (Count > static_cast<int>(HeapBit - 2)) throw std::bad_alloc();
    auto* block = static_cast<TMavaElementHandle*>(
        std::malloc((static_cast<std::size_t>(Count) + 1) * sizeof(TMavaElementHandle)));
    if (!block) throw std::bad_alloc();
    block[0] = static_cast<TMavaElementHandle>(Count);
    const int n = this->Count();
    if (n > 0) std::memcpy(block + 1, Data(), static_cast<std::size_t>(n) * sizeof(TMavaElementHandle));
    if (OnHeap()) std::free(Heap());
    std::memcpy(FWords, &block, sizeof block);
    FBits = HeapBit | static_cast<std::uint32_t>(n);
  }
};
