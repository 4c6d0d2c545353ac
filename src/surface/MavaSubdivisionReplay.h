#pragma once
// The position passes of a hull refinement, kept apart from its topology.
//
// A full refinement makes every refined point, edge and face and computes
// the coordinates on the way. When only control-point coordinates change
// (a drag, a transformation), the refined topology stays what it was; this
// record keeps, as flat integer arrays, every arithmetic step the refinement
// took (which points a face point, an edge point, a face's share of the
// averaging and a crease rule read, and which rule each point followed), so
// that the coordinates can be computed again without touching the element
// objects. The operations and their order are those of the full refinement,
// so the result is bit-identical to it.
#include <cstdint>
#include <vector>

#include "foundation/MavaBaseUnit.h"

// Which rule a point followed in an averaging or limit pass.
enum class TReplayRule : std::uint8_t { Regular, Crease, Keep };

struct TReplayPointRule {
  TReplayRule Rule = TReplayRule::Keep;
  std::uint16_t Faces = 0;      // faces at the point
  std::uint16_t Triangles = 0;  // of which triangles (averaging only)
};

// One refinement step: new points are the old points' copies (indices
// 0..VertexCount-1, same order), then the edge points, then the face points.
struct TReplayStep {
  std::int32_t VertexCount = 0;
  // Two old indices per edge point.
  std::vector<std::int32_t> EdgeEnds;
  // The old faces that made face points: corners (old indices) of face k are
  // FaceCorners[FaceStarts[k] .. FaceStarts[k + 1]).
  std::vector<std::int32_t> FaceStarts{0}, FaceCorners;
  // The new faces in creation order, corners as new indices.
  std::vector<std::int32_t> NewFaceStarts{0}, NewFaceCorners;
  // Crease points of the new level with their neighbours along boundary and
  // crease edges, CreaseNeighbours[CreaseStarts[k] .. CreaseStarts[k + 1]);
  // CreaseKeep[k] when the rule keeps the point where it is.
  std::vector<std::int32_t> Creases, CreaseStarts{0}, CreaseNeighbours;
  std::vector<std::uint8_t> CreaseKeep;
  std::vector<TReplayPointRule> Rules;  // one per new point

  std::int32_t EdgeCount() const { return std::int32_t(EdgeEnds.size() / 2); }
  std::int32_t FaceCount() const { return std::int32_t(FaceStarts.size() - 1); }
  std::int32_t PointCount() const { return VertexCount + EdgeCount() + FaceCount(); }
};

class TSubdivisionReplay {
public:
  std::vector<TReplayStep> Steps;
  // The limit pass (when the refinement used limit points): for each crease
  // point its two crease neighbours (-1 when it has fewer), and every point's rule.
  bool Limit = false;
  std::vector<std::int32_t> LimitCreases, LimitCreaseEnds;
  std::vector<TReplayPointRule> LimitRules;

  // Computes the refined coordinates from Control, the control points'
  // coordinates in the order of the surface's control point list. Afterwards
  // Coordinates holds the refined points in the order of the surface's point
  // list, Accumulators the averaging's and the limit's sums per point (scratch).
  // (The arrays are kept, so that a drag takes no new memory per move.)
  // When only a few control points moved since the last run, only the
  // points that depend on them are computed again (a drag moves one point,
  // which reaches a few hundred of a level's hundred thousand); Changed
  // then lists the refined points that were computed (Local is true).
  void Run();
  std::vector<T3DCoordinate> Control, Coordinates, Accumulators;
  bool Local = false;
  std::vector<std::int32_t> Changed;

  // The box of each refined control face (in the order the surface lists
  // them): its distinct refined points in the order a full refinement's box
  // walk first meets them, BoxPoints[BoxStarts[k] .. BoxStarts[k + 1]), as
  // indices into Coordinates. Reading the flat array instead of following
  // point objects was the largest part of a positions-only update.
  std::vector<std::int32_t> BoxStarts{0}, BoxPoints;

  std::size_t PointCount() const { return Steps.empty() ? 0 : (std::size_t)Steps.back().PointCount(); }

private:
  void RunAll();
  // False when it cannot (no earlier run, or too many control points moved).
  bool RunChanged();
  void MakeIndex();
  // Of the last run: the control coordinates, and per step the points of the
  // new level as split (before the averaging) and as averaged.
  std::vector<T3DCoordinate> LastControl_;
  std::vector<std::vector<T3DCoordinate>> Split_, Level_;
  // Who reads whom, per step, as lists by point ([Start[i], Start[i + 1])):
  // old point -> edge points and face points made from it; new point -> the
  // corners it has in the new faces (as places in NewFaceCorners, in face
  // order) and the crease rules that read it; the face of each corner and
  // each crease point's slot. For the limit pass the same for its creases.
  struct TIndex {
    std::vector<std::int32_t> EdgeStart, Edges, FaceStart, Faces, CornerStart, Corners, CornerFace, ReaderStart,
        Readers, CreaseSlot;
  };
  std::vector<TIndex> Index_;
  std::vector<std::int32_t> LimitReaderStart_, LimitReaders_, LimitSlot_;
  bool Indexed_ = false;
  std::vector<std::uint32_t> Stamp_;
  std::uint32_t Pass_ = 0;
  std::vector<std::int32_t> Dirty_, Next_;
};
