// Refinement of the hull surface: from the control net to the refined mesh,
// one level per step, each step a linear split of every face followed by an
// averaging pass; after the last step the points may be moved to their
// limit positions.
//
// The steps run on flat arrays (TRefineWork::TLevel), not on element
// objects: a level's points, edges and faces are numbered so that a new
// element's number follows from the old element it comes from. The new
// points are the old points' copies (same numbers), then one point per old
// edge (in the order of the old edges), then one per old face that gets a
// face point. Edges are kept grouped the way the next step makes their
// points: the edges inside each refined control face in turn, then the
// edges on control edges; faces are grouped by control face, in the order
// they are made. Only the finest level becomes element objects
// (Materialize), in one pass with every list sized beforehand; each
// element's serial is its place in the order in which a split of element
// objects would have made it, so every order by serial is the same as
// ever.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "drawing/MavaPaintScope.h"
#include "geometry/MavaSpline.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"
#include "surface/MavaSubdivisionRules.h"

namespace {

// A refinement that cannot go on; the surface drops the half-made mesh.
class ERefinementError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

constexpr const char* kSplitError = "Error in TMavaSubdivisionFace.Subdivide";
constexpr const char* kAveragingError = "Invalid number of points in TMavaSubdivisionPoint.Averaging";

using namespace subdivision;

// Edge flags.
constexpr std::uint8_t kCreaseEdge = 1, kOnControlEdge = 2;

// A point that a control curve lists, while the curve is followed through
// the steps: point Index of level Level (level 0 is the control net).
struct TCurveEntry {
  std::int32_t Level = -1, Index = -1;
};

}  // namespace

struct TMavaSubdivisionSurface::TRefineWork {
  struct TLevel {
    std::int32_t Depth = 0;
    // Points.
    std::vector<T3DCoordinate> Coord;
    std::vector<std::uint8_t> Type;
    // Counted while the level is made: faces (and of them triangles) and
    // edges at each point; the averaging's sums.
    // (The sums and the face counts of a point side by side: the split
    // visits them together, all over the level.)
    struct TSums {
      T3DCoordinate Acc;
      std::int32_t Faces = 0, Triangles = 0;
    };
    std::vector<TSums> Sums;
    std::vector<std::int32_t> EdgeCount;
    // Edges: start and end, flags, number of faces (at most 255 counted),
    // control curve (an index into ControlCurves, -1 for none; empty while
    // the surface has no curves).
    TLevelNumbers EdgeEnds;
    std::vector<std::uint8_t> EdgeFlags, EdgeFaces;
    std::vector<std::int32_t> EdgeCurve;
    // Per refined control face k: its inside edges [CfEdgeStart[k],
    // CfEdgeStart[k + 1]) and its faces [CfFaceStart[k], CfFaceStart[k + 1]);
    // the edges on control edges follow the last face's inside edges.
    std::vector<std::int32_t> CfEdgeStart, CfFaceStart;
    // Faces: points and edges of face f at [FaceStart[f], FaceStart[f + 1]);
    // edge i joins point i - 1 and point i.
    TLevelNumbers FaceStart, FaceVerts, FaceEdges;
    // The edges at crease points in the order they were made, as (point,
    // edge), sorted by point once the level is made.
    std::vector<std::pair<std::int32_t, std::int32_t>> CreaseEdges;
    // Of the finest level only: each face's and edge's place in the order of
    // creation, the edges in that order, and each control face's boundary
    // edges as a split of objects lists them, [BoundaryStart[k], BoundaryStart[k + 1]).
    TLevelNumbers FaceRank, EdgeRank;
    TLevelNumbers EdgeOrder, Boundary;
    std::vector<std::int32_t> BoundaryStart;
    // Of the finest level: each control face's distinct points in the order
    // of creation, [CfPointStart[k], CfPointStart[k + 1]) of CfPoints, and
    // the control faces whose points include another one's own (only a
    // malformed net has them), whose runs are to be sorted by rank.
    TLevelNumbers CfPoints;
    std::vector<std::int32_t> CfPointStart, CfForeign;

    std::int32_t Points() const { return (std::int32_t)Type.size(); }
    std::int32_t Edges() const { return (std::int32_t)EdgeFlags.size(); }
    std::int32_t Faces() const { return (std::int32_t)FaceStart.size() - 1; }
    std::int32_t ControlFaces() const { return (std::int32_t)CfFaceStart.size() - 1; }
    std::int32_t SurfaceEdgeStart() const { return CfEdgeStart.back(); }
  };
  TLevel Cur, Next;
  // Of the last step: the old level's sizes and edge groups and each old
  // control face's first face point, which give the new points' order of creation.
  std::int32_t OldPoints = 0, OldEdges = 0;
  std::vector<std::int32_t> OldCfEdgeStart, CfFacePointStart;
  // Scratch of a step: the two halves of each old edge, each old face's face
  // point (-1 for none), a face's inner edges.
  std::vector<std::int32_t> Halves, Inner;
  TLevelNumbers FacePointOf;
  std::vector<std::uint8_t> Seen;
  std::vector<std::int32_t> BoxStamp;
  TLevelNumbers PointRank;
  // The control curves' lists: RefinedPoints and the points standing for
  // their control points.
  struct TCurveTrack {
    std::vector<TCurveEntry> Refined, Data;
  };
  std::vector<TCurveTrack> Curves;
};

void TMavaSubdivisionSurface::TRefineWorkDeleter::operator()(TRefineWork* Work) const { delete Work; }

namespace {

using TLevel = TMavaSubdivisionSurface::TRefineWork::TLevel;

void ClearLevel(TLevel& L, std::int32_t ControlFaces) {
  L.Coord.clear();
  L.Type.clear();
  L.Sums.clear();
  L.EdgeCount.clear();
  L.EdgeEnds.clear();
  L.EdgeFlags.clear();
  L.EdgeFaces.clear();
  L.EdgeCurve.clear();
  L.CfEdgeStart.assign(ControlFaces + 1, 0);
  L.CfFaceStart.assign(ControlFaces + 1, 0);
  L.FaceStart.assign(1, 0);
  L.FaceVerts.clear();
  L.FaceEdges.clear();
  L.CreaseEdges.clear();
  L.FaceRank.clear();
  L.EdgeRank.clear();
  L.EdgeOrder.clear();
  L.Boundary.clear();
  L.BoundaryStart.clear();
  L.CfPoints.clear();
  L.CfPointStart.clear();
  L.CfForeign.clear();
}

// Each control face's distinct new points in the order of creation (see
// Materialize), from the old level's faces, which name them all: the face
// points of the control face's faces, the points of the old edges inside
// it, the points of the old edges on control edges and the copies of the
// old points, each group in the order of its numbers.
void GatherControlFacePoints(TMavaSubdivisionSurface::TRefineWork& W, const TLevel& O, TLevel& N) {
  const std::int32_t V = O.Points(), E = O.Edges(), C = O.ControlFaces();
  const std::int32_t surfaceLo = O.SurfaceEdgeStart();
  std::vector<std::int32_t>& stamp = W.BoxStamp;
  stamp.assign(std::size_t(V) + E, -1);
  // Per control face, the old points and the points on its boundary
  // edges, at most one of each per corner of its faces.
  std::vector<std::int32_t>& onEdges = W.Inner;
  std::vector<std::int32_t> old;
  // (A few numbers each: sorted in place without a call.)
  auto sortFew = [](std::int32_t* A, std::size_t Count) {
    if (Count > 32) {
      std::sort(A, A + Count);
      return;
    }
    for (std::size_t i = 1; i < Count; ++i) {
      const std::int32_t x = A[i];
      std::size_t j = i;
      for (; j > 0 && A[j - 1] > x; --j) A[j] = A[j - 1];
      A[j] = x;
    }
  };
  N.CfPointStart.resize(std::size_t(C) + 1);
  // (A point inside a control face is listed once, one on the edge of
  // control faces once for each of them: at most as many more as the
  // control faces have boundary edges.)
  N.CfPoints.reserve(std::size_t(N.Points()) + N.Boundary.size());
  for (std::int32_t k = 0; k < C; ++k) {
    N.CfPointStart[k] = (std::int32_t)N.CfPoints.size();
    const std::int32_t ieLo = O.CfEdgeStart[k], ieN = O.CfEdgeStart[k + 1] - ieLo;
    const std::int32_t q0 = O.FaceStart[O.CfFaceStart[k]], q1 = O.FaceStart[O.CfFaceStart[k + 1]];
    if (old.size() < std::size_t(q1 - q0)) {
      old.resize(std::size_t(q1 - q0));
      onEdges.resize(std::size_t(q1 - q0));
    }
    std::size_t nOld = 0, nOnEdges = 0;
    bool foreign = false;
    for (std::int32_t q = q0; q < q1; ++q) {
      const std::int32_t v = O.FaceVerts[q], e = O.FaceEdges[q];
      if (stamp[v] != k) {
        stamp[v] = k;
        old[nOld++] = v;
      }
      if (stamp[V + e] != k) {
        stamp[V + e] = k;
        if ((std::uint32_t)(e - ieLo) >= (std::uint32_t)ieN) {
          onEdges[nOnEdges++] = V + e;
          foreign |= e < surfaceLo;
        }
      }
    }
    for (std::int32_t j = W.CfFacePointStart[k]; j < W.CfFacePointStart[k + 1]; ++j) N.CfPoints.push_back(V + E + j);
    for (std::int32_t e = ieLo; e < ieLo + ieN; ++e)
      if (stamp[V + e] == k) N.CfPoints.push_back(V + e);
    sortFew(onEdges.data(), nOnEdges);
    N.CfPoints.insert(N.CfPoints.end(), onEdges.begin(), onEdges.begin() + std::ptrdiff_t(nOnEdges));
    sortFew(old.data(), nOld);
    N.CfPoints.insert(N.CfPoints.end(), old.begin(), old.begin() + std::ptrdiff_t(nOld));
    if (foreign) N.CfForeign.push_back(k);
  }
  N.CfPointStart[C] = (std::int32_t)N.CfPoints.size();
}

// One step from O to N (see the file's head for the numbering). Final: N is
// the finest level, which keeps what its objects need. Curves: the number
// of control curves (edges carry curves only when there are any). The
// replay record of the step, when given, gets the step's arithmetic.
void SplitLevel(TMavaSubdivisionSurface::TRefineWork& W, const TLevel& O, TLevel& N, bool QuadSplit, bool Final,
                bool Curves, TReplayStep* Rec) {
  const std::int32_t V = O.Points(), E = O.Edges(), F = O.Faces(), C = O.ControlFaces();
  ClearLevel(N, C);
  N.Depth = O.Depth + 1;

  // Counting: face points, new faces, and the inside edges of each control face.
  TLevelNumbers& facePointOf = W.FacePointOf;
  facePointOf.resize(F);
  W.CfFacePointStart.resize(C + 1);
  std::int32_t facePoints = 0;
  std::size_t newFaces = 0, corners = 0, inside = 0, onControlEdges = 0;
  // Both halves of an old edge inside a control face are inside edges of
  // the control face whose face first uses the old edge (as a rule its own
  // inside edges; the edges of a placed copy are all listed with the
  // surface's).
  std::vector<std::uint8_t>& seen = W.Seen;
  seen.assign(E, 0);
  for (std::int32_t k = 0; k < C; ++k) {
    W.CfFacePointStart[k] = facePoints;
    N.CfEdgeStart[k] = (std::int32_t)inside;
    for (std::int32_t f = O.CfFaceStart[k]; f < O.CfFaceStart[k + 1]; ++f) {
      const std::int32_t n = O.FaceStart[f + 1] - O.FaceStart[f];
      if (n < 3) throw ERefinementError(kSplitError);
      for (std::int32_t q = O.FaceStart[f]; q < O.FaceStart[f + 1]; ++q) {
        const std::int32_t e = O.FaceEdges[q];
        if (O.EdgeFlags[e] & kOnControlEdge)
          ++onControlEdges;
        else if (!seen[e]) {
          seen[e] = 1;
          inside += 2;
        }
      }
      const bool triangles = n == 3 && !QuadSplit;
      facePointOf[f] = triangles ? -1 : facePoints++;
      newFaces += triangles ? 4 : n;
      corners += triangles ? 12 : 4 * std::size_t(n);
      inside += triangles ? 3 : n;
    }
  }
  W.CfFacePointStart[C] = facePoints;
  N.CfEdgeStart[C] = (std::int32_t)inside;
  std::size_t oldSurface = 0;
  for (std::int32_t e = 0; e < E; ++e) oldSurface += (O.EdgeFlags[e] & kOnControlEdge) != 0;
  const std::size_t surfaceStart = inside;
  const std::size_t edgeRoom = inside + 2 * oldSurface;
  const std::size_t P = std::size_t(V) + E + facePoints;
  if (P > INT32_MAX || edgeRoom > INT32_MAX || corners > INT32_MAX) throw ERefinementError(kSplitError);
  W.OldPoints = V;
  W.OldEdges = E;
  W.OldCfEdgeStart = O.CfEdgeStart;

  // The new points: copies, edge points, face points.
  // (Appended in their order rather than written into a zeroed array.)
  N.Coord.reserve(P);
  N.Type.reserve(P);
  N.Sums.assign(P, TLevel::TSums{});
  N.EdgeCount.assign(P, 0);
  N.Coord.insert(N.Coord.end(), O.Coord.begin(), O.Coord.end());
  N.Type.insert(N.Type.end(), O.Type.begin(), O.Type.end());
  for (std::int32_t e = 0; e < E; ++e) {
    N.Coord.push_back(MidPoint(O.Coord[O.EdgeEnds[2 * e]], O.Coord[O.EdgeEnds[2 * e + 1]]));
    N.Type.push_back((O.EdgeFlags[e] & kCreaseEdge) ? SvCrease : SvRegular);
  }
  // (Face points are numbered in the order of their faces.)
  for (std::int32_t f = 0; f < F; ++f) {
    if (facePointOf[f] < 0) continue;
    assert(N.Coord.size() == std::size_t(V) + E + facePointOf[f]);
    const std::int32_t b = O.FaceStart[f], n = O.FaceStart[f + 1] - b;
    T3DCoordinate c{};
    for (std::int32_t q = 0; q < n; ++q) AddCoordinate(c, O.Coord[O.FaceVerts[b + q]]);
    c = ScalePoint(1.0 / n, c);
    N.Coord.push_back(c);
    N.Type.push_back(SvRegular);
  }
  if (Rec) {
    Rec->VertexCount = V;
    Rec->EdgeEnds.assign(O.EdgeEnds.begin(), O.EdgeEnds.end());
    for (std::int32_t f = 0; f < F; ++f)
      if (facePointOf[f] >= 0) {
        Rec->FaceCorners.insert(Rec->FaceCorners.end(), O.FaceVerts.begin() + O.FaceStart[f],
                                O.FaceVerts.begin() + O.FaceStart[f + 1]);
        Rec->FaceStarts.push_back((std::int32_t)Rec->FaceCorners.size());
      }
  }

  // The split.
  N.EdgeEnds.resize(2 * edgeRoom);
  N.EdgeFlags.resize(edgeRoom);
  N.EdgeFaces.assign(edgeRoom, 0);
  if (Curves) N.EdgeCurve.assign(edgeRoom, -1);
  N.FaceStart.resize(newFaces + 1);
  N.FaceVerts.resize(corners);
  N.FaceEdges.resize(corners);
  std::int32_t faceCount = 0, cornerCount = 0;
  std::int32_t* faceStart = N.FaceStart.data();
  std::int32_t* faceVerts = N.FaceVerts.data();
  std::int32_t* faceEdges = N.FaceEdges.data();
  TLevel::TSums* sums = N.Sums.data();
  if (Final) {
    N.FaceRank.resize(newFaces);
    N.EdgeRank.resize(edgeRoom);
    N.EdgeOrder.resize(edgeRoom);
    N.BoundaryStart.resize(C + 1);
    // (Each side of an old face on a control edge gives the face's
    // sub-faces its two halves.)
    N.Boundary.resize(2 * onControlEdges);
  }
  std::vector<std::int32_t>& halves = W.Halves;
  halves.assign(2 * std::size_t(E), -1);
  std::int32_t nextInside = 0, insideEnd = 0, nextSurface = (std::int32_t)surfaceStart, made = 0;
  std::size_t edgesMade = 0, boundaryMade = 0;
  const std::uint8_t* types = N.Type.data();
  const T3DCoordinate* coord = N.Coord.data();

  // (Counted above; checked all the same, as the edges are.)
  auto addBoundary = [&](std::int32_t e) {
    if (boundaryMade >= N.Boundary.size()) throw ERefinementError(kSplitError);
    N.Boundary[boundaryMade++] = e;
  };
  auto newFace = [&]() {
    if (Final) N.FaceRank[faceCount] = made++;
  };
  // The edge between P and Q for the face being made: Known, or a new one.
  // (Inlined: it runs four times for every new face.)
  auto newEdge = [&](std::int32_t P, std::int32_t Q, std::uint8_t Flags, std::int32_t Curve,
                     std::int32_t Known) __attribute__((always_inline)) -> std::int32_t {
    std::int32_t e = Known;
    if (e < 0) {
      // A net whose faces and edges do not fit together (a face that uses
      // an edge twice) makes more edges than counted: refused, not written
      // out of place.
      if ((Flags & kOnControlEdge) ? std::size_t(nextSurface) >= edgeRoom : nextInside >= insideEnd)
        throw ERefinementError(kSplitError);
      e = (Flags & kOnControlEdge) ? nextSurface++ : nextInside++;
      N.EdgeEnds[2 * std::size_t(e)] = P;
      N.EdgeEnds[2 * std::size_t(e) + 1] = Q;
      N.EdgeFlags[e] = Flags;
      ++N.EdgeCount[P];
      ++N.EdgeCount[Q];
      if (types[P] == SvCrease) N.CreaseEdges.emplace_back(P, e);
      if (types[Q] == SvCrease) N.CreaseEdges.emplace_back(Q, e);
      if (Final) {
        N.EdgeRank[e] = made++;
        N.EdgeOrder[edgesMade++] = e;
        if (Flags & kOnControlEdge) addBoundary(e);
      }
    } else if (Final && (N.EdgeFlags[e] & kOnControlEdge)) {
      addBoundary(e);
    }
    if (Curves && (N.EdgeFlags[e] & kOnControlEdge)) N.EdgeCurve[e] = Curve;
    N.EdgeFaces[e] += N.EdgeFaces[e] != 255;
    return e;
  };
  // The new face's points and edges.
  auto registerFace = [&](const std::int32_t* Slots, const std::int32_t* Sides, int Count) {
    for (int k = 0; k < Count; ++k) {
      faceVerts[cornerCount + k] = Slots[k];
      faceEdges[cornerCount + k] = Sides[k];
    }
    cornerCount += Count;
    faceStart[++faceCount] = cornerCount;
  };
  auto halfFlags = [&O](std::int32_t e) { return std::uint8_t(O.EdgeFlags[e] & (kCreaseEdge | kOnControlEdge)); };
  auto curveOf = [&O, Curves](std::int32_t e) { return Curves ? O.EdgeCurve[e] : -1; };
  // The half of old edge e at its point v.
  auto half = [&](std::int32_t e, std::int32_t v) -> std::int32_t& {
    return halves[2 * std::size_t(e) + (O.EdgeEnds[2 * std::size_t(e)] == v ? 0 : 1)];
  };

  std::vector<std::int32_t>& inner = W.Inner;
  for (std::int32_t k = 0; k < C; ++k) {
    N.CfFaceStart[k] = faceCount;
    nextInside = N.CfEdgeStart[k];
    insideEnd = N.CfEdgeStart[k + 1];
    if (Final) N.BoundaryStart[k] = (std::int32_t)boundaryMade;
    for (std::int32_t f = O.CfFaceStart[k]; f < O.CfFaceStart[k + 1]; ++f) {
      const std::int32_t b = O.FaceStart[f], n = O.FaceStart[f + 1] - b;
      const std::int32_t* verts = O.FaceVerts.data() + b;
      const std::int32_t* edges = O.FaceEdges.data() + b;
      if (facePointOf[f] >= 0) {
        const std::int32_t fp = V + E + facePointOf[f];
        // The edge from old edge i's point to the face point serves the two
        // sub-faces on either side of it; the second one finds it here.
        inner.assign(n, -1);
        for (std::int32_t i = 0; i < n; ++i) {
          const std::int32_t next = i + 1 == n ? 0 : i + 1;
          const std::int32_t em = edges[i], ep = edges[next], v = verts[i];
          const std::int32_t eplus = V + ep, eminus = V + em;
          std::int32_t cornerPoints[4], sides[4];
          cornerPoints[i & 3] = v;
          cornerPoints[(i + 1) & 3] = eplus;
          cornerPoints[(i + 2) & 3] = fp;
          cornerPoints[(i + 3) & 3] = eminus;
          newFace();
          std::int32_t& hm = half(em, v);
          std::int32_t& hp = half(ep, v);
          sides[i & 3] = hm = newEdge(eminus, v, halfFlags(em), curveOf(em), hm);
          sides[(i + 1) & 3] = hp = newEdge(v, eplus, halfFlags(ep), curveOf(ep), hp);
          sides[(i + 2) & 3] = inner[next] = newEdge(eplus, fp, 0, -1, inner[next]);
          sides[(i + 3) & 3] = inner[i] = newEdge(eminus, fp, 0, -1, inner[i]);
          registerFace(cornerPoints, sides, 4);
        }
        continue;
      }
      // Corner i's third edge joins the points of old edges i + 1 and i; the
      // middle triangle uses all three.
      std::int32_t third[3];
      for (std::int32_t i = 0; i < 3; ++i) {
        const std::int32_t em = edges[i], ep = edges[(i + 1) % 3], v = verts[i];
        const std::int32_t cornerPoints[3] = {V + em, v, V + ep};
        newFace();
        std::int32_t& hm = half(em, v);
        std::int32_t& hp = half(ep, v);
        const std::int32_t a = hm = newEdge(cornerPoints[0], cornerPoints[1], halfFlags(em), curveOf(em), hm);
        const std::int32_t c = hp = newEdge(cornerPoints[1], cornerPoints[2], halfFlags(ep), curveOf(ep), hp);
        third[i] = newEdge(cornerPoints[2], cornerPoints[0], 0, -1, -1);
        const std::int32_t sides[3] = {third[i], a, c};
        registerFace(cornerPoints, sides, 3);
      }
      const std::int32_t middle[3] = {V + edges[0], V + edges[1], V + edges[2]};
      newFace();
      newEdge(middle[0], middle[1], 0, -1, third[0]);
      newEdge(middle[1], middle[2], 0, -1, third[1]);
      newEdge(middle[2], middle[0], 0, -1, third[2]);
      const std::int32_t sides[3] = {third[2], third[0], third[1]};
      registerFace(middle, sides, 3);
    }
    // Every inside edge of the control face was made by its own faces.
    if (nextInside != N.CfEdgeStart[k + 1]) throw ERefinementError(kSplitError);
  }
  if ((std::size_t)faceCount != newFaces || (std::size_t)cornerCount != corners) throw ERefinementError(kSplitError);
  N.CfFaceStart[C] = faceCount;
  if (Final) {
    N.BoundaryStart[C] = (std::int32_t)boundaryMade;
    GatherControlFacePoints(W, O, N);
  }
  // Each new face's weighted mean goes to each of its points' sums, in the
  // order the faces were made. (A pass of its own: the split's loop keeps
  // to the topology, this one to the positions.)
  for (std::int32_t f = 0; f < faceCount; ++f) {
    const std::int32_t* cornerPoints = faceVerts + faceStart[f];
    const int count = faceStart[f + 1] - faceStart[f];
    const T3DCoordinate share = FaceShare(cornerPoints, count, [coord](std::int32_t p) -> const T3DCoordinate& { return coord[p]; });
    for (int k = 0; k < count; ++k) {
      TLevel::TSums& point = sums[cornerPoints[k]];
      AddShare(point.Acc, share);
      ++point.Faces;
      if (count == 3) ++point.Triangles;
    }
  }
  // Old edges on control edges that no face uses have no halves.
  const std::size_t edges = (std::size_t)nextSurface;
  N.EdgeEnds.resize(2 * edges);
  N.EdgeFlags.resize(edges);
  N.EdgeFaces.resize(edges);
  if (Curves) N.EdgeCurve.resize(edges);
  if (Final) {
    N.EdgeRank.resize(edges);
    N.EdgeOrder.resize(edgesMade);
  }
  std::stable_sort(N.CreaseEdges.begin(), N.CreaseEdges.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (Rec) {
    Rec->NewFaceStarts.assign(N.FaceStart.begin(), N.FaceStart.end());
    Rec->NewFaceCorners.assign(N.FaceVerts.begin(), N.FaceVerts.end());
  }
}

// Calls Visit(point, first, last) for each crease point of L with the range
// of its edges in L.CreaseEdges (empty for a crease point without edges).
template <class Fn>
void ForEachCreasePoint(const TLevel& L, Fn&& Visit) {
  const std::size_t m = L.CreaseEdges.size();
  std::size_t j = 0;
  for (std::int32_t p = 0, n = L.Points(); p < n; ++p) {
    if (L.Type[p] != SvCrease) continue;
    while (j < m && L.CreaseEdges[j].first < p) ++j;
    std::size_t end = j;
    while (end < m && L.CreaseEdges[end].first == p) ++end;
    Visit(p, j, end);
    j = end;
  }
}

// The averaging of a new level: crease points first (their rule reads their
// neighbours' positions before anything moves), then every point by its
// own sums. The sums are left at zero.
void AverageLevel(TLevel& L, TReplayStep* Rec) {
  T3DCoordinate* coord = L.Coord.data();
  TLevel::TSums* sums = L.Sums.data();
  ForEachCreasePoint(L, [&](std::int32_t p, std::size_t First, std::size_t Last) {
    const T3DCoordinate& c = coord[p];
    const bool keep = L.EdgeCount[p] == 0 || sums[p].Faces == 0;
    if (Rec) {
      Rec->Creases.push_back(p);
      Rec->CreaseKeep.push_back(keep);
    }
    if (keep) {
      sums[p].Acc = c;
    } else {
      T3DCoordinate sum{};
      for (std::size_t j = First; j < Last; ++j) {
        const std::int32_t e = L.CreaseEdges[j].second;
        if (L.EdgeFaces[e] == 1 || (L.EdgeFlags[e] & kCreaseEdge)) {
          const std::int32_t a = L.EdgeEnds[2 * std::size_t(e)], b = L.EdgeEnds[2 * std::size_t(e) + 1];
          const std::int32_t far = a == p ? b : a;
          AddCoordinate(sum, coord[far]);
          if (Rec) Rec->CreaseNeighbours.push_back(far);
        }
      }
      sums[p].Acc = CreasePoint(c, sum);
    }
    if (Rec) Rec->CreaseStarts.push_back((std::int32_t)Rec->CreaseNeighbours.size());
  });
  const std::int32_t n = L.Points();
  if (Rec) Rec->Rules.resize(n);
  for (std::int32_t i = 0; i < n; ++i) {
    T3DCoordinate& c = coord[i];
    const int nf = sums[i].Faces, t = sums[i].Triangles;
    const std::uint8_t type = L.Type[i];
    const TReplayRule rule = type == SvCrease                                          ? TReplayRule::Crease
                             : type == SvCorner || L.EdgeCount[i] == 0 || nf == 0 ? TReplayRule::Keep
                                                                                    : TReplayRule::Regular;
    if (Rec) Rec->Rules[i] = TReplayPointRule{rule, (std::uint16_t)nf, (std::uint16_t)t};
    if (rule == TReplayRule::Crease) {
      c = sums[i].Acc;
      sums[i].Acc = T3DCoordinate{};
      continue;
    }
    if (rule == TReplayRule::Keep) {
      sums[i].Acc = T3DCoordinate{};
      continue;
    }
    c = AveragedPoint(c, sums[i].Acc, nf, t);
    sums[i].Acc = T3DCoordinate{};
  }
}

// The move to limit positions. Each face adds 4 N1 + N2 to each of its
// points, N1 and N2 the two points that follow it in the face; crease
// points take (4 C + A + B) / 6 of their first and last crease edges' far
// ends. Afterwards the sums hold the new positions.
void LimitLevel(TLevel& L, TSubdivisionReplay* Rec) {
  T3DCoordinate* coord = L.Coord.data();
  TLevel::TSums* sums = L.Sums.data();
  for (std::int32_t f = 0, faces = L.Faces(); f < faces; ++f) {
    const std::int32_t* pts = L.FaceVerts.data() + L.FaceStart[f];
    const std::int32_t m = L.FaceStart[f + 1] - L.FaceStart[f];
    AddLimitShares(
        pts, m, [coord](std::int32_t p) -> const T3DCoordinate& { return coord[p]; },
        [sums](std::int32_t p) -> T3DCoordinate& { return sums[p].Acc; });
  }
  if (Rec) Rec->Limit = true;
  ForEachCreasePoint(L, [&](std::int32_t p, std::size_t First, std::size_t Last) {
    std::int32_t a = -1, b = -1;
    for (std::size_t j = First; j < Last; ++j) {
      const std::int32_t e = L.CreaseEdges[j].second;
      if (!(L.EdgeFlags[e] & kCreaseEdge)) continue;
      const std::int32_t s = L.EdgeEnds[2 * std::size_t(e)], t = L.EdgeEnds[2 * std::size_t(e) + 1];
      (a < 0 ? a : b) = s == p ? t : s;
    }
    if (Rec) {
      Rec->LimitCreases.push_back(p);
      Rec->LimitCreaseEnds.push_back(a);
      Rec->LimitCreaseEnds.push_back(b);
    }
    const T3DCoordinate& c = coord[p];
    if (a < 0 || b < 0) {
      sums[p].Acc = c;
      return;
    }
    sums[p].Acc = LimitOfCrease(c, coord[a], coord[b]);
  });
  const std::int32_t n = L.Points();
  if (Rec) Rec->LimitRules.resize(n);
  for (std::int32_t i = 0; i < n; ++i) {
    T3DCoordinate& c = coord[i];
    const int nf = sums[i].Faces;
    const TReplayRule rule = L.Type[i] == SvCrease                  ? TReplayRule::Crease
                             : L.Type[i] == SvCorner || nf == 0 ? TReplayRule::Keep
                                                                : TReplayRule::Regular;
    if (Rec) Rec->LimitRules[i] = TReplayPointRule{rule, (std::uint16_t)nf, 0};
    if (rule == TReplayRule::Crease) {
      c = sums[i].Acc;
      continue;
    }
    if (rule == TReplayRule::Keep) {
      sums[i].Acc = c;
      continue;
    }
    c = LimitOfRegular(c, sums[i].Acc, nf);
    sums[i].Acc = c;
  }
}

// The curves through a step: each new edge point goes between the two
// points of its edge where the curve lists them next to each other (the
// first point made for a pair wins), then every point of the old level that
// lies on an edge of the curve is replaced by its copy. Points of the
// control net that no step replaced stay; other points left behind are no
// longer part of the mesh and are dropped.
void FollowCurves(TMavaSubdivisionSurface::TRefineWork& W, const TLevel& O) {
  const std::int32_t L = O.Depth, V = O.Points();
  const std::size_t curves = W.Curves.size();
  std::vector<std::unordered_map<std::uint64_t, std::int32_t>> inserts(curves);
  std::vector<std::unordered_map<std::int32_t, bool>> touched(curves);
  auto key = [](std::int32_t a, std::int32_t b) {
    if (a > b) std::swap(a, b);
    return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
  };
  for (std::int32_t e = 0, n = O.Edges(); e < n; ++e) {
    const std::int32_t c = O.EdgeCurve[e];
    if (c < 0) continue;
    const std::int32_t a = O.EdgeEnds[2 * std::size_t(e)], b = O.EdgeEnds[2 * std::size_t(e) + 1];
    inserts[c].emplace(key(a, b), V + e);
    touched[c][a] = true;
    touched[c][b] = true;
  }
  for (std::size_t c = 0; c < curves; ++c) {
    auto& track = W.Curves[c];
    if (!inserts[c].empty()) {
      std::vector<TCurveEntry> merged;
      merged.reserve(2 * track.Refined.size());
      for (std::size_t i = 0; i < track.Refined.size(); ++i) {
        const TCurveEntry a = track.Refined[i];
        merged.push_back(a);
        if (i + 1 < track.Refined.size()) {
          const TCurveEntry b = track.Refined[i + 1];
          if (a.Level == L && b.Level == L) {
            auto it = inserts[c].find(key(a.Index, b.Index));
            if (it != inserts[c].end()) merged.push_back(TCurveEntry{L + 1, it->second});
          }
        }
      }
      track.Refined.swap(merged);
    }
    auto replace = [&](TCurveEntry& e) {
      if (e.Level == L && touched[c].count(e.Index)) e.Level = L + 1;
    };
    for (TCurveEntry& e : track.Refined) replace(e);
    for (TCurveEntry& e : track.Data) replace(e);
  }
}

}  // namespace

void TMavaSubdivisionSurface::RefineLevels(int Steps, bool Limit) {
  DestroyOctree();
  if (!HasRefinedFaces() || Steps <= 0) return;
  if (!RefineWork_) RefineWork_.reset(new TRefineWork);
  TRefineWork& W = *RefineWork_;
  TLevel& cur = W.Cur;
  const bool fromNet = CurrentSubdivisionLevel == 0;
  const bool curves = ControlCurves.Count() > 0;
  std::int32_t cfCount = 0;
  for ([[maybe_unused]] TMavaSubdivisionControlFace* cf : RefinedFaces()) ++cfCount;
  ClearLevel(cur, cfCount);
  cur.Depth = CurrentSubdivisionLevel;

  // Control points carry their number in their step slot while the
  // refinement runs; the guard clears it on every way out. (Edges get
  // theirs only while the level is read; see edgeNumbers.)
  struct TNumbers {
    TMavaSubdivisionSurface& S;
    ~TNumbers() {
      for (TMavaSubdivisionControlPoint* p : S.ControlPoints) p->StepIndex_ = -1;
    }
  } numbers{*this};
  for (std::int32_t i = 0; i < ControlPoints.Count(); ++i) ControlPoints.Items(i)->StepIndex_ = i;
  std::unordered_map<const TMavaSubdivisionControlCurve*, std::int32_t> curveIndex;
  for (std::int32_t i = 0; i < ControlCurves.Count(); ++i) curveIndex[ControlCurves.Items(i)] = i;
  auto curveOf = [&curveIndex](const TMavaSubdivisionEdge* e) {
    auto it = e->Curve ? curveIndex.find(e->Curve) : curveIndex.end();
    return it == curveIndex.end() ? -1 : it->second;
  };
  // A point's number in the level being read: for the net a control point's
  // place, else the refined point's place in Points.
  auto pointNumber = [&](const TMavasubdivisionPoint* p) -> std::int32_t {
    if (!p) return -1;
    const std::uint32_t i = (std::uint32_t)p->StepIndex_;
    if (fromNet) return i < (std::uint32_t)ControlPoints.Count() && ControlPoints.Items((std::int32_t)i) == p ? (std::int32_t)i : -1;
    return i < (std::uint32_t)Points.Count() && Points.Items((std::int32_t)i) == p ? (std::int32_t)i : -1;
  };
  std::vector<const TMavaSubdivisionEdge*> edgeList;
  auto addEdge = [&](TMavaSubdivisionEdge* e) {
    const std::int32_t a = pointNumber(e->StartPoint), b = pointNumber(e->EndPoint);
    if (a < 0 || b < 0) throw ERefinementError(kSplitError);
    // (Listed first, so that the guard below finds every numbered edge.)
    edgeList.push_back(e);
    e->StepIndex_ = (std::int32_t)edgeList.size() - 1;
    cur.EdgeEnds.push_back(a);
    cur.EdgeEnds.push_back(b);
    // Every edge of the net lies on a control edge.
    cur.EdgeFlags.push_back(std::uint8_t((e->Crease ? kCreaseEdge : 0) | (fromNet || e->ControlEdge ? kOnControlEdge : 0)));
    if (curves) cur.EdgeCurve.push_back(curveOf(e));
  };
  // The refined edges keep their numbers in the same slot; cleared on every way out.
  struct TEdgeNumbers {
    std::vector<const TMavaSubdivisionEdge*>& Edges;
    ~TEdgeNumbers() {
      for (const TMavaSubdivisionEdge* e : Edges) const_cast<TMavaSubdivisionEdge*>(e)->StepIndex_ = -1;
    }
  } edgeNumbers{edgeList};
  auto addFace = [&](const TMavaSubdivisionFace* f) {
    const std::int32_t n = f->Points().Count();
    if (n < 3) throw ERefinementError(kSplitError);
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t p = pointNumber(f->Points()[i]);
      const TMavaSubdivisionEdge* e = EdgeExists(f->Points()[i == 0 ? n - 1 : i - 1], f->Points()[i]);
      const std::uint32_t j = e ? (std::uint32_t)e->StepIndex_ : ~0u;
      if (p < 0 || j >= edgeList.size() || edgeList[j] != e) throw ERefinementError(kSplitError);
      cur.FaceVerts.push_back(p);
      cur.FaceEdges.push_back((std::int32_t)j);
    }
    cur.FaceStart.push_back((std::int32_t)cur.FaceVerts.size());
  };
  auto curveEntry = [&](const TMavasubdivisionPoint* p) -> TCurveEntry {
    if (!p) return {};
    const std::uint32_t i = (std::uint32_t)p->StepIndex_;
    if (i < (std::uint32_t)ControlPoints.Count() && ControlPoints.Items((std::int32_t)i) == p) return {0, (std::int32_t)i};
    if (!fromNet && i < (std::uint32_t)Points.Count() && Points.Items((std::int32_t)i) == p)
      return {CurrentSubdivisionLevel, (std::int32_t)i};
    return {};
  };

  // The level to start from, as arrays.
  if (fromNet) {
    // (Sized for the usual net, mostly quads, so that the arrays are not
    // moved while they fill.)
    const std::size_t edges = (std::size_t)ControlEdges.Count(), faces = (std::size_t)cfCount;
    cur.Coord.reserve(ControlPoints.Count());
    cur.Type.reserve(ControlPoints.Count());
    edgeList.reserve(edges);
    cur.EdgeEnds.reserve(2 * edges);
    cur.EdgeFlags.reserve(edges);
    cur.FaceStart.reserve(faces + 1);
    cur.FaceVerts.reserve(4 * faces);
    cur.FaceEdges.reserve(4 * faces);
    // (The net's objects lie apart in memory: each is asked for a few
    // items ahead, so that their loads overlap.)
    constexpr std::int32_t ahead = 8;
    const std::int32_t NP = ControlPoints.Count(), NE = ControlEdges.Count();
    for (std::int32_t i = 0; i < NP; ++i) {
      if (i + ahead < NP) __builtin_prefetch(&ControlPoints.Items(i + ahead)->Coordinate);
      const TMavaSubdivisionControlPoint* p = ControlPoints.Items(i);
      cur.Coord.push_back(p->Coordinate);
      cur.Type.push_back(p->VertexType);
    }
    for (std::int32_t i = 0; i < NE; ++i) {
      if (i + ahead < NE) __builtin_prefetch(&ControlEdges.Items(i + ahead)->StartPoint);
      addEdge(ControlEdges.Items(i));
    }
    std::int32_t k = 0;
    const std::int32_t NF = ControlFaces.Count();
    for (TMavaSubdivisionControlFace* cf : RefinedFaces()) {
      if (k + ahead < NF) __builtin_prefetch(&ControlFaces.Items(k + ahead)->PointList);
      cur.CfFaceStart[k++] = cur.Faces();
      addFace(cf);
    }
    cur.CfFaceStart[k] = cur.Faces();
  } else {
    // (Points made outside a refinement, those of placed copies, get their
    // number here too.)
    for (std::int32_t i = 0; i < Points.Count(); ++i) {
      TMavasubdivisionPoint* p = Points.Items(i);
      p->StepIndex_ = i;
      cur.Coord.push_back(p->Coordinate);
      cur.Type.push_back(p->VertexType);
    }
    std::int32_t k = 0;
    for (TMavaSubdivisionControlFace* cf : RefinedFaces()) {
      cur.CfEdgeStart[k++] = (std::int32_t)edgeList.size();
      for (TMavaSubdivisionEdge* e : cf->ChildEdges) addEdge(e);
    }
    cur.CfEdgeStart[k] = (std::int32_t)edgeList.size();
    for (TMavaSubdivisionEdge* e : Edges) addEdge(e);
    k = 0;
    for (TMavaSubdivisionControlFace* cf : RefinedFaces()) {
      cur.CfFaceStart[k++] = cur.Faces();
      for (TMavaSubdivisionFace* f : cf->Children) addFace(f);
    }
    cur.CfFaceStart[k] = cur.Faces();
  }
  W.Curves.clear();
  W.Curves.resize(ControlCurves.Count());
  for (std::int32_t c = 0; c < ControlCurves.Count(); ++c) {
    TMavaSubdivisionControlCurve* curve = ControlCurves.Items(c);
    for (TMavasubdivisionPoint* p : curve->RefinedPoints) {
      const TCurveEntry e = curveEntry(p);
      if (e.Level >= 0) W.Curves[c].Refined.push_back(e);
    }
    for (std::int32_t i = 0; i < curve->ControlPoints.Count(); ++i)
      W.Curves[c].Data.push_back(curveEntry(curve->ControlPoints.Data(i)));
  }
  // The level is read. Its edges lose their numbers now: once the new level
  // is made they are gone, and their memory may hold the new elements.
  for (const TMavaSubdivisionEdge* e : edgeList) const_cast<TMavaSubdivisionEdge*>(e)->StepIndex_ = -1;
  edgeList.clear();

  TSubdivisionReplay* rec = RecordReplay_ ? Replay_.get() : nullptr;
  for (int s = 0; s < Steps; ++s) {
    TReplayStep* stepRec = rec ? &rec->Steps.emplace_back() : nullptr;
    SplitLevel(W, W.Cur, W.Next, QuadSubdivision, s + 1 == Steps, curves, stepRec);
    if (curves) FollowCurves(W, W.Cur);
    std::swap(W.Cur, W.Next);
    AverageLevel(W.Cur, stepRec);
  }
  if (Limit) LimitLevel(W.Cur, rec);
  Materialize(W);
  CurrentSubdivisionLevel = (std::uint8_t)W.Cur.Depth;
  // The finest level lives on in its objects; its arrays go (the level
  // below went before the objects were made).
  W.Cur = TLevel{};
}
// ---------------------------------------------------------------- refinement rules

T3DCoordinate TMavasubdivisionPoint::Averaging() const {
  const T3DCoordinate& c = Coordinate;
  const TRefSpan<TMavaSubdivisionEdge> edges = Edges();
  const TRefSpan<TMavaSubdivisionFace> faces = Faces();
  // Without faces there is nothing to average over (a loose edge's end).
  if (VertexType == SvCorner || edges.Empty() || faces.Empty()) return c;
  if (VertexType == SvCrease) {
    T3DCoordinate sum{};
    for (TMavaSubdivisionEdge* e : edges)
      if (e->Faces().Count() == 1 || e->Crease)
        AddCoordinate(sum, (e->StartPoint == this ? e->EndPoint : e->StartPoint)->Coordinate);
    return CreasePoint(c, sum);
  }
  double sx = 0, sy = 0, sz = 0, w = 0;
  int triangles = 0;
  for (TMavaSubdivisionFace* f : faces) {
    const TRefSpan<TMavasubdivisionPoint> pts = f->Points();
    const std::int32_t n = pts.Count();
    if (n == 3) {
      ++triangles;
      double ox = 0, oy = 0, oz = 0;
      for (TMavasubdivisionPoint* p : pts)
        if (p != this) {
          ox += p->Coordinate.X;
          oy += p->Coordinate.Y;
          oz += p->Coordinate.Z;
        }
      sx += kTriangleWeight * (0.25 * c.X + 0.375 * ox);
      sy += kTriangleWeight * (0.25 * c.Y + 0.375 * oy);
      sz += kTriangleWeight * (0.25 * c.Z + 0.375 * oz);
      w += kTriangleWeight;
    } else if (n == 4) {
      const T3DCoordinate& a = pts[0]->Coordinate;
      const T3DCoordinate& b = pts[1]->Coordinate;
      const T3DCoordinate& d = pts[2]->Coordinate;
      const T3DCoordinate& e = pts[3]->Coordinate;
      sx += kQuadWeight * (0.25 * (a.X + b.X + d.X + e.X));
      sy += kQuadWeight * (0.25 * (a.Y + b.Y + d.Y + e.Y));
      sz += kQuadWeight * (0.25 * (a.Z + b.Z + d.Z + e.Z));
      w += kQuadWeight;
    } else {
      throw ERefinementError(kAveragingError);
    }
  }
  T3DCoordinate avg{sx, sy, sz};
  if (w != 0.0) avg = T3DCoordinate{sx / w, sy / w, sz / w};
  return MoveTowards(c, avg, VertexFactor(faces.Count(), triangles));
}

T3DCoordinate TMavasubdivisionPoint::LimitPoint() const {
  const T3DCoordinate& c = Coordinate;
  switch (VertexType) {
    case SvCorner: return c;
    case SvCrease: {
      TMavasubdivisionPoint *a = nullptr, *b = nullptr;
      TMavaSubdivisionEdge* first = nullptr;
      for (TMavaSubdivisionEdge* e : Edges()) {
        if (!e->Crease) continue;
        TMavasubdivisionPoint* far = e->StartPoint == this ? e->EndPoint : e->StartPoint;
        if (!first) {
          first = e;
          a = far;
        } else {
          b = far;
        }
      }
      if (!a || !b) return c;
      return LimitOfCrease(c, a->Coordinate, b->Coordinate);
    }
    default: {
      const TRefSpan<TMavaSubdivisionFace> faces = Faces();
      const int n = faces.Count();
      if (n == 0) return c;
      double sx = 0, sy = 0, sz = 0;
      for (TMavaSubdivisionFace* f : faces) {
        const TRefSpan<TMavasubdivisionPoint> pts = f->Points();
        const std::int32_t m = pts.Count();
        const std::int32_t i = pts.IndexOf(this);
        const T3DCoordinate& n1 = pts[(i + 1) % m]->Coordinate;
        const T3DCoordinate& n2 = pts[(i + 2) % m]->Coordinate;
        sx += n * c.X + 4.0 * n1.X + n2.X;
        sy += n * c.Y + 4.0 * n1.Y + n2.Y;
        sz += n * c.Z + 4.0 * n1.Z + n2.Z;
      }
      const double d = double(n) * (n + 5);
      return T3DCoordinate{sx / d, sy / d, sz / d};
    }
  }
}


// ---------------------------------------------------------------- the finest level as objects

void TMavaSubdivisionSurface::Materialize(TRefineWork& W) {
  TLevel& L = W.Cur;
  // A single Subdivide of a built surface replaces the mesh without
  // unbuilding it: the integration's arrays describe the old one.
  HullFlatFaces_.reset();
  // The level the last step read is not needed any more, nor the averaging's
  // sums; their memory serves the rows and objects instead.
  W.Next = TLevel{};
  // (The faces at each point were counted into the sums; the counts start
  // the point-face rows.)
  TLevelNumbers pointFaceAt(std::size_t(L.Points()) + 1);
  for (std::size_t i = 0; i < L.Sums.size(); ++i) pointFaceAt[i] = L.Sums[i].Faces;
  ReleaseVector(L.Sums);
  const std::int32_t P = L.Points(), E = L.Edges(), F = L.Faces(), C = L.ControlFaces();
  // The level being replaced (read by the first step when refining on) goes.
  // (After SetBuild(false), the way of every rebuild, there is none.)
  if (Level_) {
    for (TMavaSubdivisionControlFace* cf : RefinedFaces()) cf->DropRefinement();
    Level_.reset();
  }
  Level_ = std::make_unique<TLevelStore>();
  // (The points' and the edges' slabs are taken first, while the level's
  // arrays fill the memory below them; the faces' slab and the rows are
  // taken once arrays have gone, and find their memory.)
  auto* points = static_cast<TMavasubdivisionPoint*>(
      Level_->Points.Allocate(std::size_t(P) * sizeof(TMavasubdivisionPoint), alignof(TMavasubdivisionPoint)));
  auto* edges = static_cast<TMavaSubdivisionEdge*>(
      Level_->Edges.Allocate(std::size_t(E) * sizeof(TMavaSubdivisionEdge), alignof(TMavaSubdivisionEdge)));

  // Serials in the order a split of objects makes the elements: per control
  // face its face points and the points of its inside edges, then the points
  // of the edges on control edges, then the copies of the old points; then
  // faces and edges as the split makes them.
  const std::uint64_t first = TSerialObject::TakeSerials(std::uint64_t(P) + E + F);
  TLevelNumbers& rank = W.PointRank;
  rank.resize(P);
  {
    std::int32_t r = 0;
    const std::int32_t V = W.OldPoints, OE = W.OldEdges;
    for (std::int32_t k = 0; k < C; ++k) {
      for (std::int32_t j = W.CfFacePointStart[k]; j < W.CfFacePointStart[k + 1]; ++j) rank[V + OE + j] = r++;
      for (std::int32_t e = W.OldCfEdgeStart[k]; e < W.OldCfEdgeStart[k + 1]; ++e) rank[V + e] = r++;
    }
    for (std::int32_t e = W.OldCfEdgeStart[C]; e < OE; ++e) rank[V + e] = r++;
    for (std::int32_t v = 0; v < V; ++v) rank[v] = r++;
  }

  // The record of the boxes: each control face's distinct points in the
  // order a walk over its children first meets them.
  if (RecordReplay_ && Replay_) {
    TSubdivisionReplay& rec = *Replay_;
    std::vector<std::int32_t>& stamp = W.BoxStamp;
    stamp.assign(P, -1);
    ReplayBoxSlot_.clear();
    std::int32_t k = 0;
    for (TMavaSubdivisionControlFace* cf : RefinedFaces()) {
      const std::int32_t f0 = L.CfFaceStart[k], f1 = L.CfFaceStart[k + 1];
      ++k;
      if (f0 == f1) continue;
      for (std::int32_t j = L.FaceStart[f0]; j < L.FaceStart[f1]; ++j) {
        const std::int32_t p = L.FaceVerts[j];
        if (stamp[p] != k) {
          stamp[p] = k;
          rec.BoxPoints.push_back(p);
        }
      }
      ReplayBoxSlot_[cf] = (std::int32_t)rec.BoxStarts.size() - 1;
      rec.BoxStarts.push_back((std::int32_t)rec.BoxPoints.size());
    }
  }
  // Each control face's distinct points in creation order, as
  // TMavaSubdivisionControlFace::CalculateExtents lists them. (All control
  // faces' child points go into one array of the level, each control face's
  // a run of it; the boxes are taken over them with the runs below.)
  std::vector<TMavasubdivisionPoint*>& childPoints = Level_->ChildPoints;
  const std::vector<std::int32_t>& childStart = L.CfPointStart;
  {
    // The split gathered each control face's points in the order of
    // creation; the few runs that hold another control face's own points
    // are sorted by rank here.
    for (const std::int32_t j : L.CfForeign) {
      std::int32_t* run = L.CfPoints.data() + L.CfPointStart[j];
      std::sort(run, L.CfPoints.data() + L.CfPointStart[j + 1],
                [&rank](std::int32_t a, std::int32_t b) { return rank[a] < rank[b]; });
    }
    childPoints.resize(L.CfPoints.size());
    for (std::size_t i = 0; i < childPoints.size(); ++i) childPoints[i] = points + L.CfPoints[i];
    ReleaseVector(L.CfPoints);
  }

  // The objects, and their adjacency as rows of the level (numbers into the
  // slabs), in the order the split registers it: faces at their points and
  // edges as the faces are made, edges at their ends as they are made. Each
  // row is gathered by a counting sort, which keeps that order. Each array
  // goes as soon as nothing further needs it, so that the level's arrays and
  // its objects are not all held at once.
  TLevelStore& store = *Level_;
  store.PointSlab = points;
  store.PointCount = std::size_t(P);
  // Counts (one per owner, and one more slot) to where each owner's items
  // start; returns the total.
  auto countsToStarts = [](TLevelNumbers& At) {
    std::int32_t sum = 0;
    for (std::size_t i = 0; i + 1 < At.size(); ++i) {
      const std::int32_t n = At[i];
      At[i] = sum;
      sum += n;
    }
    At.back() = sum;
    return sum;
  };
  // The fill moves each owner's start to its end, which is the next owner's
  // start: one step back makes the starts again.
  auto restart = [](TLevelNumbers& At) {
    std::copy_backward(At.begin(), At.end() - 1, At.end());
    At[0] = 0;
  };
  {
    TLevelNumbers&at = store.PointEdgeStart, &items = store.PointEdgeItems;
    at.resize(std::size_t(P) + 1);
    std::copy(L.EdgeCount.begin(), L.EdgeCount.end(), at.begin());
    items.resize(std::size_t(countsToStarts(at)));
    for (std::int32_t e : L.EdgeOrder) {
      items[at[L.EdgeEnds[2 * std::size_t(e)]]++] = e;
      items[at[L.EdgeEnds[2 * std::size_t(e) + 1]]++] = e;
    }
    restart(at);
  }
  ReleaseVector(L.EdgeOrder);
  ReleaseVector(L.EdgeCount);
  const std::uint64_t later = first + std::uint64_t(P);
  store.EdgeSlab = edges;
  const bool curves = !L.EdgeCurve.empty();
  for (std::int32_t e = 0; e < E; ++e) {
    TMavaSubdivisionEdge* edge = new (edges + e) TMavaSubdivisionEdge(this, TSerialObject::TGiven{later + L.EdgeRank[e]});
    edge->StartPoint = points + L.EdgeEnds[2 * std::size_t(e)];
    edge->EndPoint = points + L.EdgeEnds[2 * std::size_t(e) + 1];
    const std::uint8_t flags = L.EdgeFlags[e];
    edge->Crease = flags & kCreaseEdge;
    edge->ControlEdge = flags & kOnControlEdge;
    if (curves && L.EdgeCurve[e] >= 0) edge->Curve = ControlCurves.Items(L.EdgeCurve[e]);
  }
  ReleaseVector(L.EdgeRank);
  ReleaseVector(L.EdgeEnds);
  ReleaseVector(L.EdgeFlags);
  for (std::int32_t i = 0; i < P; ++i) {
    TMavasubdivisionPoint* p = new (points + i) TMavasubdivisionPoint(this, TSerialObject::TGiven{first + rank[i]});
    p->Coordinate = L.Coord[i];
    p->VertexType = (TMavaVertexType)L.Type[i];
    p->StepIndex_ = i;
  }
  ReleaseVector(L.Coord);
  ReleaseVector(L.Type);
  ReleaseVector(rank);
  ReleaseVector(W.BoxStamp);
  {
    // (The split counted each edge's faces, up to 255.)
    TLevelNumbers&at = store.EdgeFaceStart, &items = store.EdgeFaceItems;
    at.resize(std::size_t(E) + 1);
    bool counted = true;
    for (std::int32_t e = 0; e < E; ++e) {
      at[e] = L.EdgeFaces[e];
      counted &= L.EdgeFaces[e] != 255;
    }
    if (!counted) {
      std::fill(at.begin(), at.end(), 0);
      for (std::int32_t e : L.FaceEdges) ++at[e];
    }
    items.resize(std::size_t(countsToStarts(at)));
    for (std::int32_t f = 0; f < F; ++f)
      for (std::int32_t j = L.FaceStart[f]; j < L.FaceStart[f + 1]; ++j) items[at[L.FaceEdges[j]]++] = f;
    restart(at);
  }
  ReleaseVector(L.FaceEdges);
  ReleaseVector(L.EdgeFaces);
  auto* faces = static_cast<TMavaSubdivisionFace*>(
      store.Faces.Allocate(std::size_t(F) * sizeof(TMavaSubdivisionFace), alignof(TMavaSubdivisionFace)));
  store.FaceSlab = faces;
  for (std::int32_t f = 0; f < F; ++f) new (faces + f) TMavaSubdivisionFace(this, TSerialObject::TGiven{later + L.FaceRank[f]});
  ReleaseVector(L.FaceRank);
  {
    TLevelNumbers&at = store.PointFaceStart, &items = store.PointFaceItems;
    at = std::move(pointFaceAt);
    items.resize(std::size_t(countsToStarts(at)));
    for (std::int32_t f = 0; f < F; ++f)
      for (std::int32_t j = L.FaceStart[f]; j < L.FaceStart[f + 1]; ++j) items[at[L.FaceVerts[j]]++] = f;
    restart(at);
  }
  // The faces' points are the level's own rows.
  store.FaceStart = std::move(L.FaceStart);
  store.FaceVerts = std::move(L.FaceVerts);

  Points.ClearKeepStorage();
  if (Points.Capacity() < P) Points.SetCapacity(P);
  // Appending by position spares reading every point's serial (the list is
  // not in serial order).
  for (std::int32_t i = 0; i < P; ++i) Points.Insert(Points.Count(), points + i);
  Edges.ClearKeepStorage();
  const std::int32_t surfaceStart = L.SurfaceEdgeStart();
  if (Edges.Capacity() < E - surfaceStart) Edges.SetCapacity(E - surfaceStart);
  for (std::int32_t e = surfaceStart; e < E; ++e) Edges.Add(edges + e);
  std::vector<TMavaSubdivisionEdge*>& boundary = store.BoundaryEdges;
  boundary.resize(L.Boundary.size());
  for (std::size_t j = 0; j < boundary.size(); ++j) boundary[j] = edges + L.Boundary[j];
  ReleaseVector(L.Boundary);
  std::int32_t k = 0;
  const std::int32_t NCF = ControlFaces.Count();
  for (TMavaSubdivisionControlFace* cf : RefinedFaces()) {
    if (k + 4 < NCF) ControlFaces.Items(k + 4)->PrefetchRefinement();
    const std::int32_t f0 = L.CfFaceStart[k], f1 = L.CfFaceStart[k + 1];
    if (f0 == f1) {
      cf->Min = cf->Max = cf->Points().Count() ? cf->Points()[0]->Coordinate : T3DCoordinate{};
      for (TMavasubdivisionPoint* p : cf->Points()) MinMax(p->Coordinate, cf->Min, cf->Max);
    } else {
      // (In locals, which no point's coordinate can alias.)
      T3DCoordinate lo = points[store.FaceVerts[store.FaceStart[f0]]].Coordinate, hi = lo;
      for (std::int32_t i = childStart[k]; i < childStart[k + 1]; ++i) MinMax(childPoints[i]->Coordinate, lo, hi);
      cf->Min = lo;
      cf->Max = hi;
    }
    cf->DropMeshes();
    cf->Children.SetRun(faces + L.CfFaceStart[k], std::size_t(L.CfFaceStart[k + 1] - L.CfFaceStart[k]));
    cf->ChildEdges.SetRun(edges + L.CfEdgeStart[k], std::size_t(L.CfEdgeStart[k + 1] - L.CfEdgeStart[k]));
    cf->BoundaryEdges.SetRun(boundary.data() + L.BoundaryStart[k], std::size_t(L.BoundaryStart[k + 1] - L.BoundaryStart[k]));
    cf->ChildPoints.SetRun(childPoints.data() + childStart[k], std::size_t(childStart[k + 1] - childStart[k]));
    ++k;
  }
  FaceBoxesMade_ = true;

  // The curves' lists, as pointers.
  auto pointOf = [&](const TCurveEntry& e) -> TMavasubdivisionPoint* {
    if (e.Level == 0 && e.Index >= 0 && e.Index < ControlPoints.Count()) return ControlPoints.Items(e.Index);
    if (e.Level == L.Depth && e.Index >= 0 && e.Index < P) return points + e.Index;
    return nullptr;
  };
  for (std::int32_t c = 0; c < ControlCurves.Count() && c < (std::int32_t)W.Curves.size(); ++c) {
    TMavaSubdivisionControlCurve* curve = ControlCurves.Items(c);
    const auto& track = W.Curves[c];
    curve->RefinedPoints.Clear();
    curve->RefinedPoints.SetCapacity((int)track.Refined.size());
    for (const TCurveEntry& e : track.Refined)
      if (TMavasubdivisionPoint* p = pointOf(e)) curve->RefinedPoints.Add(p);
    for (std::int32_t i = 0; i < curve->ControlPoints.Count() && i < (std::int32_t)track.Data.size(); ++i)
      curve->ControlPoints.SetData(i, pointOf(track.Data[i]));
    curve->Curve->Clear();
  }

}

// ---------------------------------------------------------------- one step

void TMavaSubdivisionSurface::Subdivide() { RefineLevels(1, false); }

// ---------------------------------------------------------------- rebuild

void TMavaSubdivisionSurface::Rebuild() {
  MavaPaintScope::NoteWork(TMavaBuildWork::Subdivision);
  if (!NetChecked) SetBoundaryCreases(1, 1);
  bool record = false;
  if (PositionsStale_ && !Build) {
    if (Replay_ && ReplayNet_ == NetSignature() && UpdatePositions()) return;
    // No record yet (the first rebuild after a move), or the net changed
    // since: refine in full, and record it for the moves to come.
    SetBuild(false);
    record = true;
  }
  if (Build) SetBuild(false);
  if (!HasRefinedFaces() || RefinementFailed_) {
    ControlBox();
    return;
  }
  for (TMavaSubdivisionControlCurve* c : ControlCurves) c->ResetRefinement();
  // Marked built while refining; a failure drops the half-made mesh again.
  Build = true;
  if (record) Replay_ = std::make_unique<TSubdivisionReplay>();
  RecordReplay_ = record;
  auto fail = [this] {
    RecordReplay_ = false;
    SetBuild(false);
    RefinementFailed_ = true;
    ControlBox();
  };
  try {
    if (SubdivisionLevel > CurrentSubdivisionLevel)
      RefineLevels(SubdivisionLevel - CurrentSubdivisionLevel, UseLimitPoints);
    if (RecordReplay_) {
      RecordReplay_ = false;
      ReplayNet_ = NetSignature();
    }
  } catch (const ERefinementError& e) {
    fail();
    MessageDlg(Translate(e.what()), mtError, mbOK);
    return;
  } catch (...) {
    // Whatever else stopped the refinement, no caller may see half a mesh.
    fail();
    throw;
  }
  FinishBuild();
}

void TMavaSubdivisionSurface::FinishBuild(bool PositionsOnly) {
  ++DrawGeneration_;
  bool first = true;
  for (auto& layer : Layers) {
    if (layer->Items.Count() == 0) continue;
    if (PositionsOnly)
      LayerBoxFromKeptTopology(*layer);
    else if (FaceBoxesMade_)
      layer->ExtentsOfFaces();
    else
      layer->CalculateExtents();
    if (first) {
      Min = layer->Min;
      Max = layer->Max;
      first = false;
    } else {
      MinMax(layer->Min, Min, Max);
      MinMax(layer->Max, Min, Max);
    }
  }
  FaceBoxesMade_ = false;
  for (TMavaSubdivisionControlCurve* c : ControlCurves) c->Rebuild();
}

// ---------------------------------------------------------------- subdividing the control net

void TMavaSubdivisionSurface::SubdivideControlNet() {
  if (MessageDlg(Translate("Do you want to subdivide the control net?"), mtWarning, mbYesNo) != mrYes) return;
  const bool quadSubdivision = QuadSubdivision;
  QuadSubdivision = true;
  if (SubdivisionLevel != 1) SetSubdivisionLevel(1);
  SetBuild(false);
  Rebuild();
  if (!Build || CurrentSubdivisionLevel != 1) {
    QuadSubdivision = quadSubdivision;
    SetBuild(false);
    return;
  }

  // The new net, built beside the old one; a refined point finds its new
  // control point by its place in Points, kept in its step index.
  std::vector<TMavaSubdivisionControlPoint*> points;
  std::vector<TMavaSubdivisionControlEdge*> edges;
  std::vector<TMavaSubdivisionControlFace*> faces;
  std::vector<TMavaSubdivisionControlCurve*> curves;
  points.reserve(Points.Count());
  for (TMavasubdivisionPoint* p : Points) {
    auto* cp = new TMavaSubdivisionControlPoint(this);
    cp->Coordinate = p->Coordinate;
    cp->VertexType = p->VertexType;
    p->StepIndex_ = (std::int32_t)points.size();
    points.push_back(cp);
  }
  auto controlPoint = [&](const TMavasubdivisionPoint* p) -> TMavaSubdivisionControlPoint* {
    if (!p) return nullptr;
    const std::uint32_t i = (std::uint32_t)p->StepIndex_;
    return i < points.size() && Points.Items((std::int32_t)i) == p ? points[i] : nullptr;
  };
  auto addEdge = [&](TMavaSubdivisionEdge* e) {
    auto* ce = new TMavaSubdivisionControlEdge(this);
    ce->StartPoint = controlPoint(e->StartPoint);
    ce->EndPoint = controlPoint(e->EndPoint);
    ce->Crease = e->Crease;
    ce->ControlEdge = true;
    WithOwnLists(ce->StartPoint)->AddEdge(ce);
    WithOwnLists(ce->EndPoint)->AddEdge(ce);
    edges.push_back(ce);
  };
  for (TMavaSubdivisionEdge* e : Edges) addEdge(e);
  for (TMavaSubdivisionControlFace* cf : RefinedFaces())
    for (TMavaSubdivisionEdge* e : cf->ChildEdges) addEdge(e);
  // Faces of placed copies are subdivided with the net and stay placed copies.
  std::vector<TMavaSubdivisionControlFace*> placed;
  for (TMavaSubdivisionControlFace* cf : RefinedFaces()) {
    const bool isPlaced = cf->Placed;
    for (TMavaSubdivisionFace* child : cf->Children) {
      auto* f = new TMavaSubdivisionControlFace(this);
      f->Layer = cf->Layer;
      f->Placed = isPlaced;
      for (TMavasubdivisionPoint* p : child->Points()) f->AddPoint(controlPoint(p));
      const std::int32_t n = f->Points().Count();
      for (std::int32_t i = 0; i < n; ++i)
        if (TMavaSubdivisionEdge* e = EdgeExists(f->Points()[i == 0 ? n - 1 : i - 1], f->Points()[i])) WithOwnLists(e)->AddFace(f);
      (isPlaced ? placed : faces).push_back(f);
    }
  }
  for (TMavaSubdivisionControlCurve* c : ControlCurves) {
    auto* nc = new TMavaSubdivisionControlCurve(this);
    for (TMavasubdivisionPoint* p : c->RefinedPoints)
      if (TMavaSubdivisionControlPoint* cp = controlPoint(p)) nc->AddControlPoint(cp);
    for (int i = 1; i < nc->ControlPoints.Count(); ++i)
      if (TMavaSubdivisionEdge* e = EdgeExists(nc->ControlPoints.Items(i - 1), nc->ControlPoints.Items(i)))
        e->Curve = nc;
    curves.push_back(nc);
  }

  // Out with the old net (the layers stay), in with the new one.
  DropSelection();
  SetBuild(false);
  for (TMavaSubdivisionControlFace* f : RefinedFaces()) delete f;
  for (TMavaSubdivisionControlCurve* c : ControlCurves) delete c;
  for (TMavaSubdivisionControlEdge* e : ControlEdges) delete e;
  for (TMavaSubdivisionControlPoint* p : ControlPoints) delete p;
  ControlFaces.Clear();
  PlacedFaces.Clear();
  ControlCurves.Clear();
  ControlEdges.Clear();
  ControlPoints.Clear();
  for (auto& layer : Layers) layer->Items.Clear();

  ControlPoints.SetCapacity((int)points.size());
  for (TMavaSubdivisionControlPoint* p : points) ControlPoints.Add(p);
  ControlEdges.SetCapacity((int)edges.size());
  for (TMavaSubdivisionControlEdge* e : edges) ControlEdges.Add(e);
  ControlFaces.SetCapacity((int)faces.size());
  for (TMavaSubdivisionControlFace* f : faces) {
    ControlFaces.Add(f);
    if (f->Layer) f->Layer->Items.Add(f);
  }
  for (TMavaSubdivisionControlFace* f : placed) {
    PlacedFaces.Add(f);
    if (f->Layer) f->Layer->Items.Add(f);
  }
  for (TMavaSubdivisionControlCurve* c : curves) {
    c->ResetRefinement();
    ControlCurves.Add(c);
  }

  QuadSubdivision = quadSubdivision;
  SetBuild(false);
  FireChangeLayerData(this);
}
