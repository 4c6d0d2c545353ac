#pragma once
// Storage for the hull surface's mesh elements.
//
// The refined mesh of a hull is large (a 2,000-face net at level 4 has about
// half a million faces and a million edges) and is rebuilt from scratch after
// every edit, so it must not cost one heap allocation per element or per
// adjacency list. Two small pieces make that possible:
//
// - TRefList: the adjacency list of one element (faces at a point, edges at a
//   point, faces at an edge, points of a face). It keeps the first N
//   references inline; beyond that it spills either to the heap (control
//   elements, which live long and are edited one by one) or to the arena of
//   the refinement level the element belongs to (refined elements).
// - TLevelArena: a bump allocator that holds every refined point, edge and
//   face of one refinement level together with their spilled lists. A level
//   is dropped as a whole; no refined element is ever freed on its own.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class TLevelArena {
public:
  TLevelArena() = default;
  TLevelArena(const TLevelArena&) = delete;
  TLevelArena& operator=(const TLevelArena&) = delete;
  ~TLevelArena() { Release(); }

  // Raw, suitably aligned memory that lives until Release or destruction.
  void* Allocate(std::size_t Size, std::size_t Align = alignof(std::max_align_t)) {
    std::uintptr_t p = (reinterpret_cast<std::uintptr_t>(Next_) + (Align - 1)) & ~(std::uintptr_t)(Align - 1);
    if (Next_ == nullptr || p + Size > reinterpret_cast<std::uintptr_t>(End_)) {
      NewBlock(Size + Align);
      p = (reinterpret_cast<std::uintptr_t>(Next_) + (Align - 1)) & ~(std::uintptr_t)(Align - 1);
    }
    Next_ = reinterpret_cast<char*>(p + Size);
    return reinterpret_cast<void*>(p);
  }

  // Constructs an object in the arena. Its destructor is never run: objects
  // placed here must not own anything outside the arena.
  template <class T, class... Args>
  T* New(Args&&... args) {
    return new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }

  // Hint for the total number of bytes about to be allocated, so that one big
  // block is taken instead of many growing ones.
  void Reserve(std::size_t Bytes) {
    if (Next_ == nullptr || (std::size_t)(End_ - Next_) < Bytes) NewBlock(Bytes);
  }

  std::size_t BytesReserved() const { return Total_; }

  void Release() {
    for (char* b : Blocks_) ::operator delete(b);
    Blocks_.clear();
    Next_ = End_ = nullptr;
    Total_ = 0;
    BlockSize_ = kFirstBlock;
  }

private:
  static constexpr std::size_t kFirstBlock = 64 * 1024;
  static constexpr std::size_t kLargestBlock = 16 * 1024 * 1024;

  void NewBlock(std::size_t AtLeast) {
    std::size_t size = std::max(BlockSize_, AtLeast);
    char* b = static_cast<char*>(::operator new(size));
    Blocks_.push_back(b);
    Next_ = b;
    End_ = b + size;
    Total_ += size;
    if (BlockSize_ < kLargestBlock) BlockSize_ *= 2;
  }

  std::vector<char*> Blocks_;
  char* Next_ = nullptr;
  char* End_ = nullptr;
  std::size_t Total_ = 0;
  std::size_t BlockSize_ = kFirstBlock;
};

// A list of references with N inline slots. Appending past the capacity takes
// new storage from the given arena, or from the heap when the arena is null;
// the list frees heap storage itself, arena storage goes with the arena.
// The list never owns the referenced objects. Order is insertion order.
template <class T, std::uint32_t N>
class TRefList {
  static_assert(N >= 1, "TRefList needs at least one inline slot");

public:
  TRefList() : Items_(Inline_) {}
  ~TRefList() { FreeHeap(); }
  TRefList(const TRefList&) = delete;
  TRefList& operator=(const TRefList&) = delete;

  std::int32_t Count() const { return (std::int32_t)Count_; }
  bool Empty() const { return Count_ == 0; }
  // Checked access: nil outside the list.
  T* Get(std::int32_t Index) const { return (std::uint32_t)Index < Count_ ? Items_[Index] : nullptr; }
  // Unchecked access for loops that know their range.
  T* operator[](std::int32_t Index) const { return Items_[Index]; }
  T* const* begin() const { return Items_; }
  T* const* end() const { return Items_ + Count_; }
  T* First() const { return Count_ ? Items_[0] : nullptr; }
  T* Last() const { return Count_ ? Items_[Count_ - 1] : nullptr; }

  std::int32_t IndexOf(const T* Item) const {
    for (std::uint32_t i = 0; i < Count_; ++i)
      if (Items_[i] == Item) return (std::int32_t)i;
    return -1;
  }
  bool Contains(const T* Item) const { return IndexOf(Item) >= 0; }

  void Append(T* Item, TLevelArena* Arena) {
    if (Count_ == Capacity()) Grow(Count_ + 1, Arena);
    Items_[Count_++] = Item;
  }
  // Appends unless already listed; returns whether it was appended.
  bool AppendUnique(T* Item, TLevelArena* Arena) {
    if (Contains(Item)) return false;
    Append(Item, Arena);
    return true;
  }
  void Insert(std::int32_t Index, T* Item, TLevelArena* Arena) {
    if (Count_ == Capacity()) Grow(Count_ + 1, Arena);
    std::memmove(Items_ + Index + 1, Items_ + Index, (Count_ - Index) * sizeof(T*));
    Items_[Index] = Item;
    ++Count_;
  }
  void RemoveAt(std::int32_t Index) {
    std::memmove(Items_ + Index, Items_ + Index + 1, (Count_ - Index - 1) * sizeof(T*));
    --Count_;
  }
  // Removes the first occurrence; returns whether the item was listed.
  bool Remove(const T* Item) {
    std::int32_t i = IndexOf(Item);
    if (i < 0) return false;
    RemoveAt(i);
    return true;
  }
  void Set(std::int32_t Index, T* Item) { Items_[Index] = Item; }
  void Reserve(std::uint32_t Wanted, TLevelArena* Arena) {
    if (Wanted > Capacity()) Grow(Wanted, Arena);
  }
  void Reverse() { std::reverse(Items_, Items_ + Count_); }
  // Empties the list; spilled heap storage is given back.
  void Clear() {
    FreeHeap();
    Items_ = Inline_;
    Count_ = 0;
    Capacity_ = N;
  }

private:
  static constexpr std::uint32_t kHeapBit = 0x80000000u;
  std::uint32_t Capacity() const { return Capacity_ & ~kHeapBit; }
  void FreeHeap() {
    if (Capacity_ & kHeapBit) ::operator delete(Items_);
  }
  void Grow(std::uint32_t AtLeast, TLevelArena* Arena) {
    std::uint32_t cap = std::max<std::uint32_t>(AtLeast, Capacity() * 2);
    T** items = Arena ? static_cast<T**>(Arena->Allocate(cap * sizeof(T*), alignof(T*)))
                      : static_cast<T**>(::operator new(cap * sizeof(T*)));
    std::memcpy(items, Items_, Count_ * sizeof(T*));
    FreeHeap();
    Items_ = items;
    Capacity_ = cap | (Arena ? 0u : kHeapBit);
  }

  T** Items_;
  std::uint32_t Count_ = 0;
  std::uint32_t Capacity_ = N;
  T* Inline_[N];
};
