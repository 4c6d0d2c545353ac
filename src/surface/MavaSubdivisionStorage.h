#pragma once
// Storage for the hull surface's mesh elements.
//
// The refined mesh of a hull is large (a 2,000-face net at level 4 has about
// half a million faces and a million edges) and is rebuilt from scratch after
// every edit, so it must not cost one heap allocation per element or per
// adjacency list. The pieces:
//
// - TLevelStore: a refined level's elements, one array (slab) per kind, and
//   their adjacency as rows of 32-bit numbers into the slabs. A level is
//   dropped as a whole; no refined element is ever freed on its own.
// - TRefSpan: the read-only view of one element's adjacency list (faces at a
//   point, edges at a point, faces at an edge, points of a face), over a row
//   of the level or over a list of the element's own.
// - TRefList: the list of an element with lists of its own (control
//   elements, which live long and are edited one by one, and refined
//   elements made one by one). It keeps the first N references inline;
//   beyond that it spills to the heap or to the level's arena.
// - TChildList: a control face's children, a run of a slab.
// - TLevelArena: the bump allocator behind the slabs.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TLevelArena {
public:
  TLevelArena() = default;
  TLevelArena(const TLevelArena&) = delete;
  TLevelArena& operator=(const TLevelArena&) = delete;
  ~TLevelArena() { Release(); }

  // Raw, suitably aligned memory that lives until Reset, Release or destruction.
  void* Allocate(std::size_t Size, std::size_t Align = alignof(std::max_align_t)) {
    for (;;) {
      const std::uintptr_t p = AlignUp(Next_, Align);
      if (Next_ && p + Size <= reinterpret_cast<std::uintptr_t>(End_)) {
        Next_ = reinterpret_cast<char*>(p + Size);
        return reinterpret_cast<void*>(p);
      }
      // Move on to the next block kept from an earlier use, or take a new one.
      if (Current_ + 1 < Blocks_.size()) {
        ++Current_;
        Next_ = Blocks_[Current_].Data;
        End_ = Next_ + Blocks_[Current_].Size;
      } else {
        NewBlock(Size + Align);
      }
    }
  }

  // Constructs an object in the arena. Its destructor is never run: objects
  // placed here must not own anything outside the arena.
  template <class T, class... Args>
  T* New(Args&&... args) {
    return new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }

  // Forgets every allocation but keeps the memory for the next use, so that a
  // level of the same size costs no new pages.
  void Reset() {
    Current_ = 0;
    Next_ = Blocks_.empty() ? nullptr : Blocks_[0].Data;
    End_ = Blocks_.empty() ? nullptr : Next_ + Blocks_[0].Size;
  }

  std::size_t BytesReserved() const { return Total_; }

  void Release() {
    for (const TBlock& b : Blocks_) ::operator delete(b.Data);
    Blocks_.clear();
    Current_ = 0;
    Next_ = End_ = nullptr;
    Total_ = 0;
    BlockSize_ = kFirstBlock;
  }

private:
  struct TBlock {
    char* Data;
    std::size_t Size;
  };
  static constexpr std::size_t kFirstBlock = 64 * 1024;
  static constexpr std::size_t kLargestBlock = 16 * 1024 * 1024;

  static std::uintptr_t AlignUp(const char* P, std::size_t Align) {
    return (reinterpret_cast<std::uintptr_t>(P) + (Align - 1)) & ~static_cast<std::uintptr_t>(Align - 1);
  }
  // A new block behind all others.
  void AppendBlock(std::size_t AtLeast) {
    const std::size_t size = std::max(BlockSize_, AtLeast);
    Blocks_.push_back({static_cast<char*>(::operator new(size)), size});
    Total_ += size;
    if (BlockSize_ < kLargestBlock) BlockSize_ *= 2;
  }
  // A new block that becomes the current one.
  void NewBlock(std::size_t AtLeast) {
    AppendBlock(AtLeast);
    Current_ = Blocks_.size() - 1;
    Next_ = Blocks_[Current_].Data;
    End_ = Next_ + Blocks_[Current_].Size;
  }

  std::vector<TBlock> Blocks_;
  std::size_t Current_ = 0;
  char* Next_ = nullptr;
  char* End_ = nullptr;
  std::size_t Total_ = 0;
  std::size_t BlockSize_ = kFirstBlock;
};

// A forward iterator over a list that gives its I-th element by At(I). It
// holds the list by value (a small view) or by pointer.
template <class Source, class T>
class TIndexIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = T*;
  using difference_type = std::ptrdiff_t;
  using pointer = T* const*;
  using reference = T*;
  TIndexIterator() = default;
  TIndexIterator(const Source& S, std::size_t I) : S_(S), I_(I) {}
  T* operator*() const {
    if constexpr (std::is_pointer_v<Source>)
      return S_->At(I_);
    else
      return S_.At(I_);
  }
  TIndexIterator& operator++() {
    ++I_;
    return *this;
  }
  TIndexIterator operator++(int) {
    TIndexIterator old = *this;
    ++I_;
    return old;
  }
  bool operator==(const TIndexIterator& O) const { return I_ == O.I_; }
  bool operator!=(const TIndexIterator& O) const { return I_ != O.I_; }

private:
  Source S_{};
  std::size_t I_ = 0;
};

// A read-only view of an adjacency list: either the pointers a list of its
// own holds (TRefList::Span) or numbers into a contiguous array of elements
// (the adjacency of a refined level, kept in 32-bit numbers beside the
// elements instead of in each of them). Element i is Base + Numbers[i].
template <class T>
class TRefSpan {
public:
  TRefSpan() = default;
  TRefSpan(T* const* Items, std::uint32_t Count) : Count_(Count) { Items_.Ptrs = Items; }
  TRefSpan(const std::int32_t* Numbers, std::uint32_t Count, T* Base) : Base_(Base), Count_(Count) {
    Items_.Nums = Numbers;
  }

  // (The iterator carries a copy of the view, so that it outlives the
  // temporary view it came from.)
  using iterator = TIndexIterator<TRefSpan, T>;

  std::int32_t Count() const { return (std::int32_t)Count_; }
  bool Empty() const { return Count_ == 0; }
  // Unchecked access for loops that know their range.
  T* operator[](std::int32_t Index) const { return Base_ ? Base_ + Items_.Nums[Index] : Items_.Ptrs[Index]; }
  // Checked access: nil outside the list.
  T* Get(std::int32_t Index) const { return (std::uint32_t)Index < Count_ ? (*this)[Index] : nullptr; }
  iterator begin() const { return iterator(*this, 0); }
  iterator end() const { return iterator(*this, Count_); }
  T* At(std::size_t Index) const { return (*this)[(std::int32_t)Index]; }
  T* First() const { return Count_ ? (*this)[0] : nullptr; }
  T* Last() const { return Count_ ? (*this)[(std::int32_t)Count_ - 1] : nullptr; }
  std::int32_t IndexOf(const T* Item) const {
    if (Base_) {
      // (Only an element of the same array can be listed.)
      for (std::uint32_t i = 0; i < Count_; ++i)
        if (Base_ + Items_.Nums[i] == Item) return (std::int32_t)i;
      return -1;
    }
    for (std::uint32_t i = 0; i < Count_; ++i)
      if (Items_.Ptrs[i] == Item) return (std::int32_t)i;
    return -1;
  }
  bool Contains(const T* Item) const { return IndexOf(Item) >= 0; }

private:
  union {
    T* const* Ptrs;
    const std::int32_t* Nums;
  } Items_{nullptr};
  T* Base_ = nullptr;
  std::uint32_t Count_ = 0;
};

// A list of references with N inline slots. Appending past the capacity takes
// new storage from the given arena, or from the heap when the arena is null;
// the list frees heap storage itself, arena storage goes with the arena.
// The list never owns the referenced objects. Order is insertion order.
// (Inline slots and the pointer to spilled storage share their memory, which
// keeps the list at 8 + 8 N bytes.)
template <class T, std::uint32_t N>
class TRefList {
  static_assert(N >= 1, "TRefList needs at least one inline slot");

public:
  TRefList() = default;
  ~TRefList() { FreeHeap(); }
  TRefList(const TRefList&) = delete;
  TRefList& operator=(const TRefList&) = delete;

  std::int32_t Count() const { return (std::int32_t)Count_; }
  bool Empty() const { return Count_ == 0; }
  // Checked access: nil outside the list.
  T* Get(std::int32_t Index) const { return (std::uint32_t)Index < Count_ ? Data()[Index] : nullptr; }
  // Unchecked access for loops that know their range.
  T* operator[](std::int32_t Index) const { return Data()[Index]; }
  T* const* begin() const { return Data(); }
  T* const* end() const { return Data() + Count_; }
  TRefSpan<T> Span() const { return TRefSpan<T>(Data(), Count_); }
  T* First() const { return Count_ ? Data()[0] : nullptr; }
  T* Last() const { return Count_ ? Data()[Count_ - 1] : nullptr; }

  std::int32_t IndexOf(const T* Item) const {
    T* const* d = Data();
    for (std::uint32_t i = 0; i < Count_; ++i)
      if (d[i] == Item) return (std::int32_t)i;
    return -1;
  }
  bool Contains(const T* Item) const { return IndexOf(Item) >= 0; }

  void Append(T* Item, TLevelArena* Arena) {
    if (Count_ == Capacity()) Grow(Count_ + 1, Arena);
    Data()[Count_++] = Item;
  }
  // Appends unless already listed; returns whether it was appended.
  bool AppendUnique(T* Item, TLevelArena* Arena) {
    if (Contains(Item)) return false;
    Append(Item, Arena);
    return true;
  }
  void Insert(std::int32_t Index, T* Item, TLevelArena* Arena) {
    if (Count_ == Capacity()) Grow(Count_ + 1, Arena);
    T** d = Data();
    std::memmove(d + Index + 1, d + Index, (Count_ - Index) * sizeof(T*));
    d[Index] = Item;
    ++Count_;
  }
  void RemoveAt(std::int32_t Index) {
    T** d = Data();
    std::memmove(d + Index, d + Index + 1, (Count_ - Index - 1) * sizeof(T*));
    --Count_;
  }
  // Removes the first occurrence; returns whether the item was listed.
  bool Remove(const T* Item) {
    std::int32_t i = IndexOf(Item);
    if (i < 0) return false;
    RemoveAt(i);
    return true;
  }
  void Set(std::int32_t Index, T* Item) { Data()[Index] = Item; }
  // Replaces the contents by Count items, the k-th being Item(k): one sizing
  // instead of a test per item (for lists written in bulk).
  template <class F>
  void Fill(std::uint32_t Count, TLevelArena* Arena, F&& Item) {
    if (Count > Capacity()) Grow(Count, Arena);
    T** d = Data();
    for (std::uint32_t k = 0; k < Count; ++k) d[k] = Item(k);
    Count_ = Count;
  }
  void Reserve(std::uint32_t Wanted, TLevelArena* Arena) {
    if (Wanted > Capacity()) Grow(Wanted, Arena);
  }
  void Reverse() { std::reverse(Data(), Data() + Count_); }
  // Empties the list; spilled heap storage is given back.
  void Clear() {
    FreeHeap();
    Count_ = 0;
    Capacity_ = N;
  }

private:
  static constexpr std::uint32_t kHeapBit = 0x80000000u;
  std::uint32_t Capacity() const { return Capacity_ & ~kHeapBit; }
  bool Spilled() const { return Capacity() > N; }
  T** Data() { return Spilled() ? Slots_.Spill : Slots_.Inline; }
  T* const* Data() const { return Spilled() ? Slots_.Spill : Slots_.Inline; }
  void FreeHeap() {
    if (Capacity_ & kHeapBit) ::operator delete(Slots_.Spill);
  }
  void Grow(std::uint32_t AtLeast, TLevelArena* Arena) {
    const std::uint32_t cap = std::max<std::uint32_t>(AtLeast, Capacity() * 2);
    T** items = Arena ? static_cast<T**>(Arena->Allocate(cap * sizeof(T*), alignof(T*)))
                      : static_cast<T**>(::operator new(cap * sizeof(T*)));
    std::memcpy(items, Data(), Count_ * sizeof(T*));
    FreeHeap();
    Slots_.Spill = items;
    Capacity_ = cap | (Arena ? 0u : kHeapBit);
  }

  // The count first: a pass that only asks for it stays next to the fields
  // in front of the list.
  std::uint32_t Count_ = 0;
  std::uint32_t Capacity_ = N;
  union TSlots {
    T* Inline[N];
    T** Spill;
  } Slots_{};
};

class TMavasubdivisionPoint;
class TMavaSubdivisionEdge;
class TMavaSubdivisionFace;

// An allocator whose resize(N) leaves the new elements unwritten. A level's
// arrays are sized once and then filled in full; zeros written first would
// cost one more pass over memory that the fill writes anyway. (Filling
// calls, assign(N, V) and resize(N, V), still fill.)
template <class T>
struct TUnfilledAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TUnfilledAllocator<U>;
  };
  TUnfilledAllocator() = default;
  template <class U>
  TUnfilledAllocator(const TUnfilledAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* P) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(P)) U;
  }
  template <class U, class... A>
  void construct(U* P, A&&... Args) {
    ::new (static_cast<void*>(P)) U(std::forward<A>(Args)...);
  }
};
// Numbers of a level's elements.
using TLevelNumbers = std::vector<std::int32_t, TUnfilledAllocator<std::int32_t>>;

// Gives a vector's memory back. (`V = {}` would not: it picks the
// initializer-list assignment, which empties the vector and keeps its
// capacity.) A vector that holds no memory is not written: the lists of
// every control face are released on every rebuild, most of them empty.
template <class V>
void ReleaseVector(V& Vector) {
  if (Vector.capacity()) V().swap(Vector);
}

// The refined children (faces or edges) of a control face: a run of a
// level's slab, since a refinement makes each control face's children one
// after another, or a list of their own for children made one by one
// (placed copies). A run costs no allocation and no pointer per child.
template <class T>
class TChildList {
public:
  using value_type = T*;
  using iterator = TIndexIterator<const TChildList*, T>;

  std::size_t size() const { return Run_ ? RunCount_ : Own_.size(); }
  bool empty() const { return size() == 0; }
  T* operator[](std::size_t I) const { return Run_ ? Run_ + I : Own_[I]; }
  T* front() const { return (*this)[0]; }
  T* back() const { return (*this)[size() - 1]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }
  T* At(std::size_t Index) const { return (*this)[Index]; }

  // The children are Count elements from First on.
  void SetRun(T* First, std::size_t Count) {
    ReleaseVector(Own_);
    Run_ = Count ? First : nullptr;
    RunCount_ = Count;
  }
  // Appending makes the list one of its own.
  void push_back(T* Child) {
    if (Run_) {
      std::vector<T*> own(begin(), end());
      Run_ = nullptr;
      RunCount_ = 0;
      Own_.swap(own);
    }
    Own_.push_back(Child);
  }
  void reserve(std::size_t Count) {
    if (!Run_) Own_.reserve(Count);
  }
  void clear() {
    Run_ = nullptr;
    RunCount_ = 0;
    ReleaseVector(Own_);
  }

private:
  T* Run_ = nullptr;
  std::size_t RunCount_ = 0;
  std::vector<T*> Own_;
};

// A list of element pointers: a run of an array kept for a whole level (a
// refinement gathers every control face's child points and boundary edges
// into one array each, instead of one allocation per control face), or a
// vector of its own for lists made one by one (placed copies).
template <class T>
class TPointerRun {
public:
  using value_type = T*;
  using iterator = T* const*;
  using const_iterator = T* const*;

  std::size_t size() const { return Count_; }
  bool empty() const { return Count_ == 0; }
  T* operator[](std::size_t I) const { return Data_[I]; }
  T* front() const { return Data_[0]; }
  T* back() const { return Data_[Count_ - 1]; }
  T* const* begin() const { return Data_; }
  T* const* end() const { return Data_ + Count_; }

  // The list is Count pointers from First on, in an array that outlives it.
  void SetRun(T* const* First, std::size_t Count) {
    ReleaseVector(Own_);
    Data_ = Count ? First : nullptr;
    Count_ = Count;
  }
  // The list becomes Items.
  void Assign(std::vector<T*>&& Items) {
    Own_ = std::move(Items);
    Own_.shrink_to_fit();
    Data_ = Own_.data();
    Count_ = Own_.size();
  }
  // Appending makes the list one of its own.
  void push_back(T* Item) {
    if (Own_.empty()) Own_.assign(begin(), end());
    Own_.push_back(Item);
    Data_ = Own_.data();
    Count_ = Own_.size();
  }
  void clear() {
    Data_ = nullptr;
    Count_ = 0;
    ReleaseVector(Own_);
  }

private:
  T* const* Data_ = nullptr;
  std::size_t Count_ = 0;
  // Not empty only while the list is one of its own.
  std::vector<T*> Own_;
};

// Everything of one refinement level: its points, edges and faces, each kind
// in its own arena so that a pass over one kind walks memory in order, and
// the lists of elements made one by one that outgrew their inline slots.
//
// The elements a refinement makes lie in one array per kind (the slabs), and
// their adjacency is kept here as numbers into those arrays, in compressed
// rows: the faces at point i are FaceSlab + PointFaceItems[k] for k in
// [PointFaceStart[i], PointFaceStart[i + 1]), and likewise the edges at a
// point, the faces at an edge and the points of a face. Elements made one by
// one (placed copies) carry lists of their own instead.
struct TLevelStore {
  TLevelArena Points, Edges, Faces, Lists;
  TMavasubdivisionPoint* PointSlab = nullptr;
  TMavaSubdivisionEdge* EdgeSlab = nullptr;
  TMavaSubdivisionFace* FaceSlab = nullptr;
  TLevelNumbers PointFaceStart, PointFaceItems, PointEdgeStart, PointEdgeItems;
  TLevelNumbers EdgeFaceStart, EdgeFaceItems, FaceStart, FaceVerts;
  std::size_t PointCount = 0;
  // The arrays the control faces' child points and boundary edges are runs of.
  std::vector<TMavasubdivisionPoint*> ChildPoints;
  std::vector<TMavaSubdivisionEdge*> BoundaryEdges;
  // The slab points' shading normals, made when first asked for.
  std::vector<T3DCoordinate> Normals;

  // Row I of a compressed-row list, as a view of elements of Base.
  template <class T>
  static TRefSpan<T> Row(const TLevelNumbers& Start, const TLevelNumbers& Items,
                         std::ptrdiff_t I, T* Base) {
    const std::int32_t b = Start[std::size_t(I)];
    return {Items.data() + b, std::uint32_t(Start[std::size_t(I) + 1] - b), Base};
  }
};
