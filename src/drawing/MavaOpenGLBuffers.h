#pragma once
// Geometry kept for the graphics card: a vertex list with shared corners and
// an index list (three 32-bit indices per triangle, two per line), built by
// the model outside painting and drawn by the viewport from buffers on the
// card. The record only says what changed since the viewport last uploaded
// it; the card's copy (Device) belongs to the viewport and is opaque here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "drawing/MavaOpenGLVertex.h"

// A run of an index list: First and Count in indices.
struct TMavaGLIndexRange {
  std::uint32_t First = 0;
  std::uint32_t Count = 0;
};

// Appends R to Ranges, merged with the last range when they touch, so that
// faces drawn alike that lie next to each other in the lists cost one range.
void AppendIndexRange(std::vector<TMavaGLIndexRange>& Ranges, TMavaGLIndexRange R);

// A run of vertices: From .. To - 1.
struct TMavaGLVertexRun {
  std::size_t From = 0;
  std::size_t To = 0;
};

// A word of a vertex bit set: the vertices Word * 64 + i for each bit i
// set in Bits.
struct TMavaGLVertexWord {
  std::uint32_t Word = 0;
  std::uint64_t Bits = 0;
};

class TMavaGLBufferedMesh {
public:
  TMavaOpenGLVertices Vertices;
  std::vector<std::uint32_t> Indices;
  // Colours per vertex (RGBA bytes, red in the low byte), empty when the
  // mesh is drawn in the current colour.
  std::vector<std::uint32_t> Colours;

  // Everything changed (new topology or a new mesh).
  void Changed();
  // The vertices From .. To - 1 moved; the indices stayed.
  void VerticesChanged(std::size_t From, std::size_t To);
  // The vertices named by Words (in ascending order of word, none past the
  // end) moved: the same marks as VerticesChanged for each of them, in one
  // pass over the words instead of a call per vertex.
  void VerticesChanged(std::span<const TMavaGLVertexWord> Words);
  void ColoursChanged() { ColoursDirty_ = true; }
  // Replaces the vertices with Next (same count): only the run that differs
  // is marked for upload. Returns False (and takes Next whole) when the
  // count differs.
  bool UpdateVertices(TMavaOpenGLVertices&& Next);
  void Clear();

  // What the next upload must send; the viewport calls TakeUpload after it.
  bool IndicesDirty() const { return IndicesDirty_; }
  bool ColoursDirty() const { return ColoursDirty_; }
  // The first and one past the last vertex changed.
  std::size_t DirtyFrom() const { return DirtyFrom_; }
  std::size_t DirtyTo() const { return DirtyTo_; }
  // The changed vertices as runs in order, runs that lie at most Gap
  // vertices apart joined (so that a few scattered vertices cost a few
  // short uploads, and close ones one). Everything from DirtyFrom to
  // DirtyTo after Changed or a change of the vertex count.
  std::vector<TMavaGLVertexRun> DirtyRuns(std::size_t Gap) const;
  // The same into Runs (cleared first), so that a caller who keeps Runs
  // allocates nothing once it is large enough.
  void DirtyRuns(std::size_t Gap, std::vector<TMavaGLVertexRun>& Runs) const;
  bool NeedsUpload() const { return IndicesDirty_ || ColoursDirty_ || DirtyFrom_ < DirtyTo_; }
  void TakeUpload();
  // Whether every index names a vertex: checked once per change of the
  // indices (the viewport asks it when it uploads them).
  bool IndicesInRange() const;

  // The viewport's copy on the graphics card; dropped with the mesh.
  std::shared_ptr<void> Device;

private:
  bool IndicesDirty_ = true, ColoursDirty_ = true;
  std::size_t DirtyFrom_ = 0, DirtyTo_ = 0;
  // One bit per vertex marked by VerticesChanged (only the words from
  // DirtyFrom to DirtyTo are ever set); WholeSpan_ when the bits do not
  // tell (Changed, or marks made before the vertex count changed).
  std::vector<std::uint64_t> DirtyBits_;
  bool WholeSpan_ = false;
};
