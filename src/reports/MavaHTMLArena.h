#pragma once
// The memory of one parsed report: its nodes, their child lists and the word
// lists of its text runs are carved from a few large blocks instead of one
// heap block each, and the blocks go at once.
//
// A 1 MB report makes some 130,000 nodes and 60,000 runs; with a heap block
// per node, per child list and per word list, allocating and freeing them
// cost more than reading the text. Here an allocation moves a pointer, and
// a freed piece waits in a list of its size for the next piece of that size
// (a run dropped while runs merge, a list that grew), so a tree that is
// edited after parsing does not make the arena grow without bound.
//
// The arena counts the pieces it handed out. Its owner (the viewer of the
// document) lets go of it with ReleaseOwner; the blocks go then, or when the
// last piece still alive goes (a node taken out of the tree with DeleteChild
// may outlive its viewer).
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

class TMavaHTMLArena {
public:
  // A new arena, owned by the caller until ReleaseOwner.
  static TMavaHTMLArena* Create();
  TMavaHTMLArena(const TMavaHTMLArena&) = delete;
  TMavaHTMLArena& operator=(const TMavaHTMLArena&) = delete;

  // Bytes aligned to 8. Requests above LargeBytes come from the heap (a
  // child list of a body with thousands of paragraphs grows by doubling,
  // and its old copies should not stay behind in the blocks).
  // The common case, a piece of a block or a freed one of its size, is
  // here: a tree of a report takes some 400,000 pieces.
  void* Allocate(std::size_t Bytes) {
    if (Bytes > LargeBytes) return AllocateLarge(Bytes);
    const std::size_t granules = Bytes == 0 ? 1 : (Bytes + kGranule - 1) / kGranule;
    if (TFreePiece* piece = FFree[granules]) {
      FFree[granules] = piece->Next;
      ++FLive;
      return piece;
    }
    const std::size_t bytes = granules * kGranule;
    if (static_cast<std::size_t>(FEnd - FNext) < bytes) NewBlock(bytes);
    void* p = FNext;
    FNext += bytes;
    ++FLive;
    return p;
  }
  // Bytes as given to Allocate.
  void Deallocate(void* P, std::size_t Bytes) noexcept;
  // A copy of Text that stays as long as the arena: not a piece (it is
  // never given back on its own), so views of it stay valid while anything
  // the arena handed out is alive. The words of a document's text runs view
  // the document's copy and the few words decoded from references.
  std::string_view KeepText(std::string_view Text);
  // A piece whose size is not known any more (a constructor threw) stays
  // where it is until the blocks go; it no longer counts as alive.
  void Abandon() noexcept;
  // A piece of Bytes that goes with the blocks rather than waiting in a
  // list for its next use: the tree it belongs to goes with the arena. A
  // piece from the heap goes back to it.
  void Drop(void* P, std::size_t Bytes) noexcept;
  // The owner lets go: the arena goes now when nothing it handed out is
  // alive, else with the last piece.
  void ReleaseOwner() noexcept;

  // Pieces handed out and not given back, and the bytes of the blocks (with
  // the long kept texts).
  std::size_t LiveCount() const { return FLive; }
  std::size_t BlockBytes() const { return FBlockBytes; }

  static constexpr std::size_t LargeBytes = 4096;

private:
  TMavaHTMLArena() = default;
  ~TMavaHTMLArena();
  void NewBlock(std::size_t AtLeast);
  void* AllocateLarge(std::size_t Bytes);

  static constexpr std::size_t kGranule = 8;
  static constexpr std::size_t kFirstBlock = 16 * 1024;
  static constexpr std::size_t kLastBlock = 1024 * 1024;
  struct TFreePiece {
    TFreePiece* Next;
  };
  std::vector<char*> FBlocks;
  std::vector<char*> FKeptTexts;  // long kept texts, each a heap block
  char* FNext = nullptr;
  char* FEnd = nullptr;
  std::size_t FNextBlock = kFirstBlock;
  std::size_t FBlockBytes = 0;
  std::size_t FLive = 0;
  bool FOwned = true;
  // Freed pieces by size in granules (index 0 unused).
  TFreePiece* FFree[LargeBytes / kGranule + 1] = {};
};

// A standard allocator over an arena; without one it is the heap's. Lists
// take their arena with them when they are moved or swapped, so a node's
// lists keep the arena the node was made in.
template <class T>
class THTMLArenaAllocator {
public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  static_assert(alignof(T) <= 8, "arena pieces are aligned to 8");

  THTMLArenaAllocator() noexcept = default;
  explicit THTMLArenaAllocator(TMavaHTMLArena* AArena) noexcept : Arena(AArena) {}
  template <class U>
  THTMLArenaAllocator(const THTMLArenaAllocator<U>& Other) noexcept : Arena(Other.Arena) {}

  T* allocate(std::size_t N) {
    if (N > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = N * sizeof(T);
    return static_cast<T*>(Arena ? Arena->Allocate(bytes) : ::operator new(bytes));
  }
  void deallocate(T* P, std::size_t N) noexcept {
    if (Arena) Arena->Deallocate(P, N * sizeof(T));
    else ::operator delete(P);
  }
  template <class U>
  bool operator==(const THTMLArenaAllocator<U>& Other) const noexcept {
    return Arena == Other.Arena;
  }

  TMavaHTMLArena* Arena = nullptr;
};
