#include "drawing/MavaOpenGLBuffers.h"

#include <algorithm>
#include <cstring>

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
}

void TMavaGLBufferedMesh::VerticesChanged(std::size_t From, std::size_t To) {
  To = std::min(To, Vertices.size());
  if (From >= To) return;
  if (DirtyFrom_ >= DirtyTo_) {
    DirtyFrom_ = From;
    DirtyTo_ = To;
  } else {
    DirtyFrom_ = std::min(DirtyFrom_, From);
    DirtyTo_ = std::max(DirtyTo_, To);
  }
}

bool TMavaGLBufferedMesh::UpdateVertices(TMavaOpenGLVertices&& Next) {
  if (Next.size() != Vertices.size()) {
    Vertices = std::move(Next);
    Changed();
    return false;
  }
  const std::size_t n = Next.size();
  auto same = [&](std::size_t i) { return std::memcmp(&Next[i], &Vertices[i], sizeof(TMavaOpenGLVertex)) == 0; };
  std::size_t first = 0;
  while (first < n && same(first)) ++first;
  std::size_t last = n;
  while (last > first && same(last - 1)) --last;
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
  Changed();
}

bool TMavaGLBufferedMesh::IndicesInRange() const {
  const std::size_t n = Vertices.size();
  return std::all_of(Indices.begin(), Indices.end(), [n](std::uint32_t i) { return i < n; });
}
