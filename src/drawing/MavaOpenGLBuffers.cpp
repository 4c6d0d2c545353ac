/*
 * Tracks which vertices, indices and colours of a mesh differ from the last upload, so that the
 * viewport can send just those. Changed vertices are held twice: as one span, DirtyFrom_ to
 * DirtyTo_, and as a bit per vertex that refines it. WholeSpan_ says the bits cannot be relied on
 * and the span alone counts. The marking methods widen the span and set bits, DirtyRuns turns both
 * into runs, and TakeUpload resets them once the data has been sent. The vertex list is public, so
 * the methods compare the bit set's size with the current vertex count before reading it.
 */
#include "drawing/MavaOpenGLBuffers.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Looks at the last range only, so ranges must arrive in index order to merge: {0, 6} followed by
// {6, 3} becomes {0, 9}.
void AppendIndexRange(std::vector<TMavaGLIndexRange>& Ranges, TMavaGLIndexRange R) {
  if (R.Count == 0) return;
  if (!Ranges.empty() && Ranges.back().First + Ranges.back().Count == R.First) {
    Ranges.back().Count += R.Count;
    return;
  }
  Ranges.push_back(R);
}

void TMavaGLBufferedMesh::Changed() {
  IndicesDirty_ = ColoursDirty_ = true;
  DirtyFrom_ = 0;
  DirtyTo_ = Vertices.size();
  // The bits stay as they are; this flag makes DirtyRuns ignore them until TakeUpload clears both.
  WholeSpan_ = true;
}

void TMavaGLBufferedMesh::VerticesChanged(std::size_t From, std::size_t To) {
  To = std::min(To, Vertices.size());
  if (From >= To) return;
  const std::size_t words = (Vertices.size() + 63) / 64;
  if (DirtyBits_.size() != words) {
    // Marks kept for another vertex count say nothing about these.
    if (DirtyFrom_ < DirtyTo_) WholeSpan_ = true;
    DirtyBits_.assign(words, 0);
  }
  if (DirtyFrom_ >= DirtyTo_) {
    DirtyFrom_ = From;
    DirtyTo_ = To;
  } else {
    DirtyFrom_ = std::min(DirtyFrom_, From);
    DirtyTo_ = std::max(DirtyTo_, To);
  }
  // The span is already widened above, which is enough while the bits are not consulted.
  if (WholeSpan_) return;
  if (To - From == 1) {
    DirtyBits_[From / 64] |= std::uint64_t(1) << (From % 64);
    return;
  }
  for (std::size_t i = From; i < To;) {
    const std::size_t bit = i % 64, n = std::min<std::size_t>(64 - bit, To - i);
    // Marking 60 to 70 sets bits 60..63 of word 0, then bits 0..5 of word 1. A full word has its
    // own case because shifting a 64-bit value by 64 is undefined.
    const std::uint64_t mask = n == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << n) - 1) << bit;
    DirtyBits_[i / 64] |= mask;
    i += n;
  }
}

void TMavaGLBufferedMesh::VerticesChanged(std::span<const TMavaGLVertexWord> Words) {
  // The span of the marked vertices: the lowest bit of the first word with
  // one to the highest of the last.
  std::size_t first = 0, last = Words.size();
  while (first < last && Words[first].Bits == 0) ++first;
  while (last > first && Words[last - 1].Bits == 0) --last;
  if (first == last) return;
  // A single word {1, 0b1000} gives from = 64 + 3 = 67 and to = 64 + 64 - 60 = 68.
  const std::size_t from = std::size_t(Words[first].Word) * 64 + static_cast<std::size_t>(std::countr_zero(Words[first].Bits));
  const std::size_t to = std::size_t(Words[last - 1].Word) * 64 + 64 - static_cast<std::size_t>(std::countl_zero(Words[last - 1].Bits));
  if (to > Vertices.size()) {
    // Not what the caller promised: one vertex at a time, which clips.
    for (std::size_t i = first; i < last; ++i)
      for (std::uint64_t bits = Words[i].Bits; bits != 0; bits &= bits - 1) {
        const std::size_t v = std::size_t(Words[i].Word) * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        VerticesChanged(v, v + 1);
      }
    return;
  }
  // The span first (as a run would set it), then the bits themselves.
  const std::size_t words = (Vertices.size() + 63) / 64;
  if (DirtyBits_.size() != words) {
    if (DirtyFrom_ < DirtyTo_) WholeSpan_ = true;
    DirtyBits_.assign(words, 0);
  }
  if (DirtyFrom_ >= DirtyTo_) {
    DirtyFrom_ = from;
    DirtyTo_ = to;
  } else {
    DirtyFrom_ = std::min(DirtyFrom_, from);
    DirtyTo_ = std::max(DirtyTo_, to);
  }
  if (WholeSpan_) return;
  // Needs no bounds check per word: the words ascend and the last marked vertex was tested against
  // the vertex count above.
  for (std::size_t i = first; i < last; ++i) DirtyBits_[Words[i].Word] |= Words[i].Bits;
}

std::vector<TMavaGLVertexRun> TMavaGLBufferedMesh::DirtyRuns(std::size_t Gap) const {
  std::vector<TMavaGLVertexRun> runs;
  DirtyRuns(Gap, runs);
  return runs;
}

void TMavaGLBufferedMesh::DirtyRuns(std::size_t Gap, std::vector<TMavaGLVertexRun>& Runs) const {
  Runs.clear();
  // Vertices may have been shortened since the marks were made.
  const std::size_t to = std::min(DirtyTo_, Vertices.size());
  if (DirtyFrom_ >= to) return;
  if (WholeSpan_ || DirtyBits_.size() != (Vertices.size() + 63) / 64) {
    Runs.push_back({DirtyFrom_, to});
    return;
  }
  // Runs of set bits, word by word.
  std::size_t i = DirtyFrom_;
  while (i < to) {
    // Shifted so that bit 0 stands for vertex i; zero means nothing more is marked in this word.
    const std::uint64_t word = DirtyBits_[i / 64] >> (i % 64);
    if (word == 0) {
      i = (i / 64 + 1) * 64;
      continue;
    }
    i += static_cast<std::size_t>(std::countr_zero(word));
    if (i >= to) break;
    std::size_t end = i;
    for (;;) {
      // Inverted, so the trailing zeros count the marked vertices from end onwards. A run that
      // fills the rest of the word goes on in the next one.
      const std::uint64_t ones = ~(DirtyBits_[end / 64] >> (end % 64));
      const std::size_t left = 64 - end % 64;
      const std::size_t n = ones == 0 ? left : std::min<std::size_t>(static_cast<std::size_t>(std::countr_zero(ones)), left);
      end += n;
      if (n < left || end >= to) break;
    }
    end = std::min(end, to);
    // Vertices 3, 4 and 8 give {3, 5} and {8, 9}; with a Gap of 3 they join into {3, 9}, sending
    // the unchanged 5..7 too.
    if (!Runs.empty() && i - Runs.back().To <= Gap)
      Runs.back().To = end;
    else
      Runs.push_back({i, end});
    i = end;
  }
}

void TMavaGLBufferedMesh::TakeUpload() {
  IndicesDirty_ = ColoursDirty_ = false;
  // Clears just the words the span touches, so a small change in a large mesh stays cheap: 70 to
  // 130 clears words 1 and 2.
  if (!WholeSpan_ && DirtyFrom_ < DirtyTo_ && DirtyBits_.size() == (Vertices.size() + 63) / 64) {
    const std::size_t last = std::min((DirtyTo_ + 63) / 64, DirtyBits_.size());
    std::fill(DirtyBits_.begin() + static_cast<std::ptrdiff_t>(DirtyFrom_ / 64),
              DirtyBits_.begin() + static_cast<std::ptrdiff_t>(last), 0);
  } else if (WholeSpan_ || DirtyFrom_ < DirtyTo_) {
    std::fill(DirtyBits_.begin(), DirtyBits_.end(), 0);
  }
  WholeSpan_ = false;
  DirtyFrom_ = DirtyTo_ = 0;
}

bool TMavaGLBufferedMesh::UpdateVertices(TMavaOpenGLVertices&& Next) {
  if (Next.size() != Vertices.size()) {
    Vertices = std::move(Next);
    Changed();
    return false;
  }
  const std::size_t n = Next.size();
  // Compares bytes, not values, so any difference in representation counts as a change.
  auto same = [&](std::size_t i) { return std::memcmp(&Next[i], &Vertices[i], sizeof(TMavaOpenGLVertex)) == 0; };
  std::size_t first = 0;
  while (first < n && same(first)) ++first;
  std::size_t last = n;
  while (last > first && same(last - 1)) --last;
  // Trimmed from both ends only: differences at 2 and 9 mark 2 to 10, equal vertices between them
  // included.
  if (first < last) {
    std::copy(Next.begin() + static_cast<std::ptrdiff_t>(first), Next.begin() + static_cast<std::ptrdiff_t>(last),
              Vertices.begin() + static_cast<std::ptrdiff_t>(first));
    VerticesChanged(first, last);
  }
  return true;
}

void TMavaGLBufferedMesh::Clear() {
  Vertices.clear();
  Indices.clear();
  Colours.clear();
  // The span is empty now, but the index and colour flags still make NeedsUpload true.
  Changed();
}

// True for an empty index list; without vertices, any index fails.
bool TMavaGLBufferedMesh::IndicesInRange() const {
  const std::size_t n = Vertices.size();
  return std::all_of(Indices.begin(), Indices.end(), [n](std::uint32_t i) { return i < n; });
}
