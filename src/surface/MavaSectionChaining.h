#pragma once
// Chaining the line segments of a plane section into splines. Each segment
// end knows the refined edge it lies on; ends of neighbouring faces that lie
// on the same edge are joined first, and the pieces that meet without a
// common edge are welded afterwards.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "geometry/MavaSpline.h"

// One end of a section segment. The edge is named by its serial (0: none)
// together with the serials of its two end points, so that two edges can be
// seen to meet without the mesh at hand.
struct TMavaSectionPoint {
  T3DCoordinate Coordinate;
  bool Knuckle = false;
  std::uint64_t Edge = 0;
  std::uint64_t EdgeStart = 0, EdgeEnd = 0;
};

struct TMavaSectionSegment {
  TMavaSectionPoint Start, End;
};

// Chains the segments into splines, each point carrying its knuckle flag.
// A chain starts from the last segment not yet used; it then grows, at
// either end, by the first remaining segment (in the given order) that
// attaches: by a common edge and a distance within 1e-4, or, for a segment
// lying along one edge that meets the edge of the chain's end, by distance
// alone. When the call made more than one curve, its curves are welded end
// to end (gaps below 0.002) and curves whose box is a point (squared
// diagonal below 1e-7) are dropped. Curves already in Result are left
// alone; the new ones are appended, and the caller owns them.
//
// Segments are indexed by edge, so the cost grows as s log s with the
// number of segments.
void SegmentsToSplines(std::span<const TMavaSectionSegment> Segments, TFasterList<TMavaSpline>& Result);
