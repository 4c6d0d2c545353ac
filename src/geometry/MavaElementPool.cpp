#include "geometry/MavaElementPool.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(P, N) ASAN_POISON_MEMORY_REGION(P, N)
#define POOL_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION(P, N)
#else
#define POOL_POISON(P, N) ((void)(P), (void)(N))
#define POOL_UNPOISON(P, N) ((void)(P), (void)(N))
#endif

namespace {
constexpr std::size_t HeaderBytes = 64;  // the slab header, before the first block
}

std::uintptr_t TMavaElementPool::SlabBase[TMavaElementPool::MaxSlabs] = {};

namespace {
// Numbers of the handle table: taken by new slabs, given back by released
// ones (smallest first is not needed; any free number will do).
struct TSlabNumbers {
  std::mutex Lock;
  std::vector<std::uint32_t> Free;
  std::uint32_t Next = 1;  // 0 is nil
};
TSlabNumbers& SlabNumbers() {
  static TSlabNumbers* numbers = new TSlabNumbers();  // never destroyed, like the pools
  return *numbers;
}

std::uint32_t RegisterSlab(void* Base) {
  TSlabNumbers& n = SlabNumbers();
  std::lock_guard<std::mutex> guard(n.Lock);
  std::uint32_t id;
  if (!n.Free.empty()) {
    id = n.Free.back();
    n.Free.pop_back();
  } else {
    if (n.Next >= TMavaElementPool::MaxSlabs) throw std::bad_alloc();
    id = n.Next++;
  }
  TMavaElementPool::SlabBase[id] = reinterpret_cast<std::uintptr_t>(Base);
  return id;
}

void UnregisterSlab(std::uint32_t Id) noexcept {
  TSlabNumbers& n = SlabNumbers();
  std::lock_guard<std::mutex> guard(n.Lock);
  TMavaElementPool::SlabBase[Id] = 0;
  try {
    n.Free.push_back(Id);
  } catch (...) {
    // The number is lost to reuse; the table has room to spare.
  }
}
}  // namespace

struct TMavaElementPool::TSlab {
  std::uint32_t Id = 0;       // number in the handle table; must stay the first word
  std::uint32_t Live = 0;     // blocks handed out
  TMavaElementPool* Pool = nullptr;
  TSlab* Prev = nullptr;
  TSlab* Next = nullptr;
  void* FreeList = nullptr;   // blocks given back, linked through their first word
  std::uint32_t Fresh = 0;    // blocks never handed out start here
  bool Linked = false;
  char* Block(std::uint32_t I, std::size_t Size) { return reinterpret_cast<char*>(this) + HeaderBytes + I * Size; }
};
static_assert(sizeof(void*) * 4 + 16 <= HeaderBytes);

TMavaElementPool::TMavaElementPool(std::size_t BlockSize)
    : FBlock(((BlockSize < sizeof(void*) ? sizeof(void*) : BlockSize) + 7) & ~std::size_t{7}),
      FPerSlab(static_cast<std::uint32_t>((SlabBytes - HeaderBytes) / FBlock)) {}

TMavaElementPool::~TMavaElementPool() {
  // Only slabs with no live block can go: a live block would dangle.
  if (FSpare) Release(FSpare);
  for (TSlab* s = FPartial; s;) {
    TSlab* next = s->Next;
    if (s->Live == 0) Release(s);
    s = next;
  }
}

void TMavaElementPool::Release(TSlab* Slab) noexcept {
  UnregisterSlab(Slab->Id);
  POOL_UNPOISON(Slab, SlabBytes);
  std::free(Slab);
}

void TMavaElementPool::Link(TSlab* Slab) noexcept {
  Slab->Prev = nullptr;
  Slab->Next = FPartial;
  if (FPartial) FPartial->Prev = Slab;
  FPartial = Slab;
  Slab->Linked = true;
}

void TMavaElementPool::Unlink(TSlab* Slab) noexcept {
  if (Slab->Prev)
    Slab->Prev->Next = Slab->Next;
  else
    FPartial = Slab->Next;
  if (Slab->Next) Slab->Next->Prev = Slab->Prev;
  Slab->Prev = Slab->Next = nullptr;
  Slab->Linked = false;
}

void* TMavaElementPool::Allocate() {
  std::lock_guard<std::mutex> guard(FLock);
  if (!FPartial) {
    TSlab* slab = FSpare;
    FSpare = nullptr;
    if (!slab) {
      void* memory = std::aligned_alloc(SlabBytes, SlabBytes);
      if (!memory) throw std::bad_alloc();
      std::uint32_t id;
      try {
        id = RegisterSlab(memory);
      } catch (...) {
        std::free(memory);
        throw;
      }
      slab = new (memory) TSlab();
      slab->Id = id;
      slab->Pool = this;
      POOL_POISON(slab->Block(0, FBlock), SlabBytes - HeaderBytes);
      ++FSlabs;
    }
    Link(slab);
  }
  TSlab* slab = FPartial;
  void* block;
  if (slab->FreeList) {
    block = slab->FreeList;
    POOL_UNPOISON(block, FBlock);
    slab->FreeList = *static_cast<void**>(block);
  } else {
    block = slab->Block(slab->Fresh++, FBlock);
    POOL_UNPOISON(block, FBlock);
  }
  ++slab->Live;
  if (!slab->FreeList && slab->Fresh == FPerSlab) Unlink(slab);
  return block;
}

void TMavaElementPool::Free(void* Block) noexcept {
  if (!Block) return;
  std::lock_guard<std::mutex> guard(FLock);
  auto* slab = reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(Block) & ~(SlabBytes - 1));
  *static_cast<void**>(Block) = slab->FreeList;
  slab->FreeList = Block;
  POOL_POISON(Block, FBlock);
  if (!slab->Linked) Link(slab);
  if (--slab->Live > 0) return;
  Unlink(slab);
  if (!FSpare) {
    // Kept whole for the next allocation: start it afresh (it keeps its number).
    slab->FreeList = nullptr;
    slab->Fresh = 0;
    FSpare = slab;
  } else {
    Release(slab);
    --FSlabs;
  }
}

void TMavaElementPool::FreeBlock(void* Block) noexcept {
  if (!Block) return;
  auto* slab = reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(Block) & ~(SlabBytes - 1));
  slab->Pool->Free(Block);
}

std::size_t TMavaElementPool::SlabCount() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FSlabs;
}

TMavaElementPool& ElementPoolFor(std::size_t Size) {
  // Element sizes are few and fixed: one pool per 8-byte size class up to 256
  // bytes.
  constexpr std::size_t Classes = 256 / 8 + 1;
  if (Size > 256) throw std::length_error("mesh element larger than a pool block");
  static TMavaElementPool* pools[Classes] = {};
  static std::once_flag once[Classes];
  const std::size_t k = (Size + 7) / 8;
  std::call_once(once[k], [k] { pools[k] = new TMavaElementPool(k * 8); });
  return *pools[k];
}
