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
//
// Handles. Every slab of every pool is entered in one process-wide table, so
// a block can be named by 32 bits instead of a 64-bit pointer: the slab's
// number in the table and the block's offset in the slab in 8-byte units.
// The mesh elements refer to each other by such handles (a point lists six
// or more faces and edges, an edge its ends and faces, a face its corners),
// which halves the adjacency's share of a mesh's memory. Handle 0 is nil:
// table entry 0 is never given to a slab and decodes to address 0. A handle
// stays valid while its block is handed out; a slab's number is reused only
// after all its blocks came back.
#include <cstddef>
#include <cstdint>
#include <mutex>

using TMavaElementHandle = std::uint32_t;

class TMavaElementPool {
public:
  // Blocks of BlockSize bytes rounded up to 8, aligned to 8.
  explicit TMavaElementPool(std::size_t BlockSize);
  ~TMavaElementPool();
  TMavaElementPool(const TMavaElementPool&) = delete;
  TMavaElementPool& operator=(const TMavaElementPool&) = delete;

  std::size_t BlockSize() const { return FBlock; }
  // A block; throws std::bad_alloc when the heap has no slab to give or the
  // handle table is full.
  void* Allocate();
  // Takes back a block this pool gave out.
  void Free(void* Block) noexcept;
  // Takes back a block given out by any pool (the slab knows its pool).
  static void FreeBlock(void* Block) noexcept;
  // Slabs held now (for tests and memory accounting).
  std::size_t SlabCount() const;
  static constexpr std::size_t SlabBytes = std::size_t{1} << 16;

  // --- Handles ------------------------------------------------------------
  static constexpr unsigned OffsetBits = 13;  // 64 KiB in 8-byte units
  static constexpr std::uint32_t MaxSlabs = std::uint32_t{1} << (32 - OffsetBits);
  // Base address of each registered slab; entry 0 stays 0 (nil).
  static std::uintptr_t SlabBase[MaxSlabs];

  // The block named by H (nil for 0).
  static void* FromHandle(TMavaElementHandle H) noexcept {
    return reinterpret_cast<void*>(SlabBase[H >> OffsetBits] +
                                   (static_cast<std::uintptr_t>(H & ((1u << OffsetBits) - 1)) << 3));
  }
  // The handle of a block handed out by a pool (0 for nil). Anything else
  // has no handle: the mesh elements are only ever made with new.
  static TMavaElementHandle ToHandle(const void* Block) noexcept {
    if (!Block) return 0;
    const auto a = reinterpret_cast<std::uintptr_t>(Block);
    const std::uintptr_t base = a & ~(SlabBytes - 1);
    // The slab's number is the first word of its header.
    const std::uint32_t id = *reinterpret_cast<const std::uint32_t*>(base);
    return (id << OffsetBits) | static_cast<std::uint32_t>((a - base) >> 3);
  }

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
  void Release(TSlab* Slab) noexcept;
};

// The pool of blocks of Size bytes (at most 256), one per 8-byte size class,
// made on first use and never destroyed (elements of static meshes may be
// deleted during exit).
TMavaElementPool& ElementPoolFor(std::size_t Size);

// Class-level allocation from the pools, for every mesh element class and
// anything derived from one (a face carrying data takes a block of its own
// size). Deletion finds the pool through the block's slab, so it needs
// neither the object's size nor a virtual destructor.
#define MAVA_POOLED_ELEMENT(Class)                                          \
  static void* operator new(std::size_t Size) {                             \
    static_assert(sizeof(Class) <= 256);                                    \
    static TMavaElementPool& pool = ElementPoolFor(sizeof(Class));         \
    return Size == sizeof(Class) ? pool.Allocate() : ElementPoolFor(Size).Allocate(); \
  }                                                                         \
  static void operator delete(void* P) noexcept { TMavaElementPool::FreeBlock(P); }
