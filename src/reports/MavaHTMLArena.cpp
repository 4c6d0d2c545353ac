/*
 * Hands out memory in pieces cut from growing blocks, with requests above LargeBytes going to the
 * heap. Freed small pieces go into a list per size, and FLive counts the pieces still out. Kept
 * texts are not counted, so they never hold the arena alive. Whichever comes last, ReleaseOwner or
 * the return of the last piece, deletes the arena, and its destructor frees the blocks and the
 * kept texts.
 */
#include "reports/MavaHTMLArena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

TMavaHTMLArena* TMavaHTMLArena::Create() { return new TMavaHTMLArena(); }

TMavaHTMLArena::~TMavaHTMLArena() {
  for (char* b : FBlocks) ::operator delete(b);
  for (char* b : FKeptTexts) ::operator delete(b);
}

std::string_view TMavaHTMLArena::KeepText(std::string_view Text) {
  if (Text.empty()) return {};
  char* p;
  if (Text.size() > LargeBytes) {
    p = static_cast<char*>(::operator new(Text.size()));
    FKeptTexts.push_back(p);
    FBlockBytes += Text.size();
  } else {
    if (static_cast<std::size_t>(FEnd - FNext) < Text.size()) NewBlock(Text.size());
    p = FNext;
    // The next piece stays aligned to 8.
    FNext += (Text.size() + kGranule - 1) / kGranule * kGranule;
    if (FNext > FEnd) FNext = FEnd;
  }
  std::memcpy(p, Text.data(), Text.size());
  return {p, Text.size()};
}

void TMavaHTMLArena::NewBlock(std::size_t AtLeast) {
  // Blocks grow from 16 kB (a small report, a test) to 1 MB, so that a
  // large report takes few blocks and a small one little memory.
  const std::size_t size = std::max(FNextBlock, AtLeast);
  char* block = static_cast<char*>(::operator new(size));
  FBlocks.push_back(block);
  FBlockBytes += size;
  FNext = block;
  FEnd = block + size;
  FNextBlock = std::min(FNextBlock * 2, kLastBlock);
}

void* TMavaHTMLArena::AllocateLarge(std::size_t Bytes) {
  void* p = ::operator new(Bytes);
  // Counted after the allocation, so a throw leaves FLive unchanged.
  ++FLive;
  return p;
}

void TMavaHTMLArena::Deallocate(void* P, std::size_t Bytes) noexcept {
  if (!P) return;
  if (Bytes > LargeBytes) {
    ::operator delete(P);
  } else {
    // Must round as Allocate does: 20 bytes give 3 granules, and 0 bytes still belong to list 1.
    const std::size_t granules = std::max<std::size_t>(1, (Bytes + kGranule - 1) / kGranule);
    auto* piece = static_cast<TFreePiece*>(P);
    piece->Next = FFree[granules];
    FFree[granules] = piece;
  }
  // Nothing may touch a member after this.
  if (--FLive == 0 && !FOwned) delete this;
}

void TMavaHTMLArena::Drop(void* P, std::size_t Bytes) noexcept {
  if (!P) return;
  if (Bytes > LargeBytes) ::operator delete(P);
  Abandon();
}

void TMavaHTMLArena::Abandon() noexcept {
  if (--FLive == 0 && !FOwned) delete this;
}

void TMavaHTMLArena::ReleaseOwner() noexcept {
  FOwned = false;
  if (FLive == 0) delete this;
}
