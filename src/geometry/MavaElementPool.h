#pragma once
// TMavaElementPool: fixed-size blocks for the elements of polygon meshes.
// A mesh imported from a 500,000-triangle file makes about two million
// points, edges and faces of the same few sizes; taking them from the general
// heap one by one costs more time than everything else in the import and a
// header per block. The pool carves 64 KiB slabs into blocks of one size and
// keeps a free list per slab; a slab whose blocks are all free goes back to
// the heap (one empty slab is kept, so that building and deleting a small
// mesh in a loop does not churn), so deleting a big mesh gives its memory
// back. Blocks are handed out and taken back under a lock: meshes are built
// and destroyed on several threads.
#include <cstddef>
#include <cstdint>
#include <mutex>

class TMavaElementPool {
public:
  // Blocks of BlockSize bytes rounded up to 8, aligned to 8.
  explicit TMavaElementPool(std::size_t BlockSize);
  ~TMavaElementPool();
  TMavaElementPool(const TMavaElementPool&) = delete;
  TMavaElementPool& operator=(const TMavaElementPool&) = delete;

  std::size_t BlockSize() const { return FBlock; }
  // A block; throws std::bad_alloc when the heap has no slab to give.
  void* Allocate();
  // Takes back a block this pool gave out.
  void Free(void* Block) noexcept;
  // Slabs held now (for tests and memory accounting).
  std::size_t SlabCount() const;
  static constexpr std::size_t SlabBytes = std::size_t{1} << 16;

private:
  struct TSlab;
  mutable std::mutex FLock;
  TSlab* FPartial = nullptr;  // slabs with a free block, doubly linked
  TSlab* FSpare = nullptr;    // one empty slab kept for the next allocation
  std::size_t FBlock;
  std::uint32_t FPerSlab;
  std::size_t FSlabs = 0;
  void Link(TSlab* Slab) noexcept;
  void Unlink(TSlab* Slab) noexcept;
};

// The pool of blocks of Size bytes (at most 256), one per size, made on first
// use and never destroyed (elements of static meshes may be deleted during
// exit).
TMavaElementPool& ElementPoolFor(std::size_t Size);

// Class-level allocation from the pool of the class's own size; a derived
// class of another size (a face carrying data) goes to the heap. Deleting
// through the base works because the destructors are virtual: the sized
// delete receives the size of the object's own class.
#define MAVA_POOLED_ELEMENT(Class)                                                    \
  static void* operator new(std::size_t Size) {                                       \
    static_assert(sizeof(Class) <= 256);                                              \
    static TMavaElementPool& pool = ElementPoolFor(sizeof(Class));                   \
    return Size == sizeof(Class) ? pool.Allocate() : ::operator new(Size);            \
  }                                                                                   \
  static void operator delete(void* P, std::size_t Size) noexcept {                   \
    if (!P) return;                                                                   \
    if (Size == sizeof(Class))                                                        \
      ElementPoolFor(sizeof(Class)).Free(P);                                          \
    else                                                                              \
      ::operator delete(P);                                                           \
  }
