#pragma once
// A frame only draws. The routines that build derived geometry report their
// work here, and a viewport marks the extent of each frame it renders, so
// tests can tell whether building ever happened inside a paint.
#include <cstdint>

enum class TMavaBuildWork : std::uint8_t { Subdivision, Intersection, Hydrostatics };

namespace MavaPaintScope {
// Counts a piece of work (and, when a frame is being rendered, a piece of
// work done inside a paint).
void NoteWork(TMavaBuildWork Work);
std::uint64_t WorkDone(TMavaBuildWork Work);
std::uint64_t WorkInsidePaint(TMavaBuildWork Work);
bool InsidePaint();
}  // namespace MavaPaintScope

// Marks the rendering of one frame for its lifetime.
class TMavaPaintScope {
public:
  TMavaPaintScope();
  ~TMavaPaintScope();
  TMavaPaintScope(const TMavaPaintScope&) = delete;
  TMavaPaintScope& operator=(const TMavaPaintScope&) = delete;
};
