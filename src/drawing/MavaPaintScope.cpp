/*
 * Keeps running totals of build work per kind, with a second total for work noted while a
 * TMavaPaintScope is alive. PaintDepth counts nested scopes, so the paint ends with the outermost
 * one.
 */
#include "drawing/MavaPaintScope.h"

#include <array>
#include <atomic>

namespace {

// Must equal the number of enumerators: a fourth kind would wrap to slot 0 and be counted as
// Subdivision.
constexpr std::size_t KindCount = 3;
// Painting happens on the GUI thread only; the counts are read by tests.
int PaintDepth = 0;
std::array<std::atomic<std::uint64_t>, KindCount> Done{}, InPaint{};

std::size_t Slot(TMavaBuildWork Work) { return static_cast<std::size_t>(Work) % KindCount; }

}  // namespace

void MavaPaintScope::NoteWork(TMavaBuildWork Work) {
  ++Done[Slot(Work)];
  if (PaintDepth > 0) ++InPaint[Slot(Work)];
}

std::uint64_t MavaPaintScope::WorkDone(TMavaBuildWork Work) { return Done[Slot(Work)]; }
std::uint64_t MavaPaintScope::WorkInsidePaint(TMavaBuildWork Work) { return InPaint[Slot(Work)]; }
bool MavaPaintScope::InsidePaint() { return PaintDepth > 0; }

TMavaPaintScope::TMavaPaintScope() { ++PaintDepth; }
TMavaPaintScope::~TMavaPaintScope() { --PaintDepth; }
