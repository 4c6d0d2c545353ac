// Many plane sections of the hull in one go (the stations, buttocks,
// waterlines and diagonals of a lines plan). The refined faces of the chosen
// layers are copied once into flat arrays (corner coordinates in face
// order); each family of planes with one normal is then cut in one walk over
// them: the heights of a control face's corners are computed once, and each
// refined face is walked only for the planes its height range reaches. The
// walk is the single-plane walk of MavaSubdivisionIntersect.cpp over these
// arrays, with the same arithmetic, so every plane gets the same segments in
// the same order as IntersectWithPlane, and the same chaining.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/MavaPlaneSections.h"
#include "geometry/MavaJoinCurves.h"
#include "geometry/MavaSpline.h"
#include "surface/MavaSectionChaining.h"
#include "surface/MavaSubdivisionSurface.h"
#include "surface/MavaSubdivisionReplay.h"

namespace {

constexpr double OnPlane = 1e-5;

// The edge before a corner (from corner i - 1 to corner i) as the section
// records it, kept so that later walks read no edge or point objects.
struct TCornerEdge {
  const TMavaSubdivisionEdge* Edge = nullptr;
  bool Crease = false;
  // Dense numbers (from 1; 0 for none) of the edge's end points, for chaining.
  std::int32_t StartId = 0, EndId = 0;
  // The plane (by its stamp) that took the edge whole, walking the hull and
  // its mirror image; one record per edge, so both faces see the mark.
  std::uint32_t Taken[2] = {0, 0};
};

// The refined faces of one control face: a run of TFlatHull's faces.
struct TFlatControl {
  const TMavaSubdivisionControlFace* Face;
  bool Symmetric;
  std::int32_t FirstFace, EndFace;
};

// Segment lists by a key (an edge record, a point number) for one plane's
// chaining: a small open-addressed table sized to the plane's segments, so
// the lookups stay in the cache (arrays over every edge of the hull made
// each lookup a miss). A key's segments come back in the order they were
// added. The storage is kept from plane to plane.
class TKeyLists {
public:
  void Begin(std::size_t Entries) {
    // At least twice the keys there can be: a probe always ends.
    std::size_t size = 16;
    Shift = 28;
    while (size < 2 * Entries) size *= 2, --Shift;
    Slots.assign(size, TSlot{});
    Next.clear();
    Item.clear();
  }
  // Segments must come in increasing order, as the sorted index of
  // SegmentsToSplines visits them.
  void Add(std::int32_t Key, std::int32_t Segment) {
    const auto entry = static_cast<std::int32_t>(Item.size());
    Item.push_back(Segment);
    Next.push_back(-1);
    TSlot& slot = Find(Key);
    if (slot.Key != Key) {
      slot = {Key, entry, entry};
    } else {
      Next[slot.Tail] = entry;
      slot.Tail = entry;
    }
  }
  template <class F>
  void ForEach(std::int32_t Key, F&& Visit) {
    const TSlot& slot = Find(Key);
    if (slot.Key != Key) return;
    for (std::int32_t e = slot.Head; e >= 0; e = Next[e]) Visit(Item[e]);
  }

private:
  struct TSlot {
    std::int32_t Key = -1, Head = -1, Tail = -1;
  };
  // The key's slot, or the empty one where it would go (keys are never negative).
  TSlot& Find(std::int32_t Key) {
    std::size_t at = (static_cast<std::uint32_t>(Key) * 0x9E3779B1u) >> Shift;
    while (Slots[at].Key != Key && Slots[at].Key >= 0) at = (at + 1) & (Slots.size() - 1);
    return Slots[at];
  }
  std::vector<TSlot> Slots;
  std::vector<std::int32_t> Next, Item;
  int Shift = 28;
};

// The segments of one plane that share a chaining key (an edge record, or a
// point of an edge that a segment lies along) found in one pass: each key
// is inserted once per segment that names it, and its second insertion
// links the two segments. Most sections name each key at most twice (the
// two faces either side of a crossed edge, the two net lines meeting at a
// point), so every segment ends up with at most one neighbour per key it
// names, and the chaining reads its candidates from these links instead of
// looking each chain end up again. A key named three times or more (a
// section through a point where more lines meet, both sides of a mirrored
// hull, a plane taking the same edge twice) makes Link false, and the
// chaining uses its lists by key. The storage is kept from plane to plane.
class TSegmentLinks {
public:
  // Slot k of segment i: its neighbour by its k-th key (-1: none).
  static constexpr int Slots = 3;
  void Begin(std::size_t Segments, std::size_t Keys) {
    std::size_t size = 16;
    Shift = 28;
    while (size < 2 * Keys) size *= 2, --Shift;
    Table.assign(size, TSlot{});
    Neighbours.assign(Slots * Segments, -1);
  }
  // Names Key (never 0) as segment I's K-th key; false when a third segment names it.
  bool Link(std::uint32_t Key, std::int32_t I, int K) {
    std::size_t at = (Key * 0x9E3779B1u) >> Shift;
    while (Table[at].Key != Key && Table[at].Key != 0) at = (at + 1) & (Table.size() - 1);
    TSlot& slot = Table[at];
    if (slot.Key == 0) {
      slot = {Key, I, K};
      return true;
    }
    if (slot.Segment < 0) return false;
    Neighbours[Slots * static_cast<std::size_t>(I) + K] = slot.Segment;
    Neighbours[Slots * static_cast<std::size_t>(slot.Segment) + slot.K] = I;
    slot.Segment = -1;  // named twice: a third would break the pairs
    return true;
  }
  std::int32_t Neighbour(std::int32_t I, int K) const { return Neighbours[Slots * static_cast<std::size_t>(I) + K]; }

private:
  struct TSlot {
    std::uint32_t Key = 0;
    std::int32_t Segment = -1;
    std::int32_t K = 0;
  };
  std::vector<TSlot> Table;
  std::vector<std::int32_t> Neighbours;
  int Shift = 28;
};

}  // namespace

// The refined faces of every control face (in the surface's order) as flat
// arrays: corner coordinates and points in face order; the edge before each
// corner is looked up once, when a walk first needs it.
class TMavaHullSectionArrays {
public:
  std::unordered_map<const TMavaSubdivisionControlFace*, TFlatControl> Controls;
  std::vector<const TMavaSubdivisionFace*> Faces;
  std::vector<std::int32_t> FaceStart;  // per face into the corner arrays; one more at the end
  std::vector<T3DCoordinate> Corners;
  std::vector<const TMavasubdivisionPoint*> CornerPoints;
  // Per face the box of its corners: a family's walk reads two corners'
  // worth of numbers per face to see which planes may reach it, and forms
  // the corners' heights only for the faces it walks.
  std::vector<T3DCoordinate> FaceMin, FaceMax;
  // The boxes' x ranges side by side: a station family scans every face of
  // the control faces it meets, and reads only these.
  struct TRange {
    double Lo, Hi;
  };
  std::vector<TRange> FaceX;
  void FaceBoxes(std::size_t FirstFace) {
    FaceMin.resize(Faces.size());
    FaceMax.resize(Faces.size());
    FaceX.resize(Faces.size());
    for (std::size_t f = FirstFace; f < Faces.size(); ++f) {
      T3DCoordinate lo{}, hi{};
      for (std::int32_t c = FaceStart[f]; c < FaceStart[f + 1]; ++c) {
        if (c == FaceStart[f]) lo = hi = Corners[c];
        MinMax(Corners[c], lo, hi);
      }
      FaceMin[f] = lo;
      FaceMax[f] = hi;
      FaceX[f] = {lo.X, hi.X};
    }
  }

  explicit TMavaHullSectionArrays(const TMavaSubdivisionSurface& Surface) {
    FaceStart.push_back(0);
    for (const TMavaSubdivisionControlFace* Control : Surface.ControlFaces)
      if (Control) Add(Control);
  }

  // The control face's run of faces, added when it is not there yet.
  const TFlatControl& Find(const TMavaSubdivisionControlFace* Control) {
    auto it = Controls.find(Control);
    return it != Controls.end() ? it->second : Add(Control);
  }

  std::vector<TMavaVertexType> CornerTypes;

  // A control point moved and the refined topology stayed: the faces, their
  // corners' points and the edge records still hold, only the coordinates
  // are read again. Building the arrays anew was half of a drag move.
  bool CornersStale = false;
  void RefreshCorners() {
    for (std::size_t i = 0; i < Corners.size(); ++i) Corners[i] = CornerPoints[i]->Coordinate;
    FaceBoxes(0);
    CornersStale = false;
  }
  // The same from the flat coordinates of a positions-only update (in the
  // order of the surface's point list), without visiting the point objects.
  void RefreshCorners(const TMavaSubdivisionSurface& Surface, const std::vector<T3DCoordinate>& Coordinates) {
    if (CornerIndex.size() < Corners.size()) {
      std::unordered_map<const TMavasubdivisionPoint*, std::int32_t> index;
      index.reserve(Surface.NumberOfPoints());
      for (std::int32_t i = 0; i < Surface.NumberOfPoints(); ++i) index.emplace(Surface.GetPoint(i), i);
      for (std::size_t i = CornerIndex.size(); i < Corners.size(); ++i) {
        const auto it = index.find(CornerPoints[i]);
        if (it == index.end()) {
          CornerIndex.clear();
          RefreshCorners();
          return;
        }
        CornerIndex.push_back(it->second);
      }
    }
    for (std::size_t i = 0; i < Corners.size(); ++i) Corners[i] = Coordinates[CornerIndex[i]];
    FaceBoxes(0);
    CornersStale = false;
  }
  std::vector<std::int32_t> CornerIndex;  // per corner, its point's place in the surface's list

  // The edge from corner i - 1 to corner i of face F (TMavaSubdivisionFace::GetEdge),
  // as an index into EdgeRecords. Records are appended in the order walks
  // first need them, so later walks read them nearly in sequence.
  std::int32_t Edge(std::int32_t F, std::int32_t I) {
    const std::int32_t index = CornerEdges[FaceStart[F] + I];
    return index >= 0 ? index : LookUpEdge(F, I);
  }
  // Edge's first lookup of a corner's edge, kept out of the walk's loops.
  [[gnu::noinline]] std::int32_t LookUpEdge(std::int32_t F, std::int32_t I) {
    const TMavaSubdivisionEdge* edge = Faces[F]->GetEdge(I);
    auto [it, added] = RecordOfEdge.emplace(edge, static_cast<std::int32_t>(EdgeRecords.size()));
    if (added || !edge) {
      TCornerEdge e;
      e.Edge = edge;
      if (edge) {
        e.Crease = edge->Crease;
        e.StartId = PointId(edge->StartPoint);
        e.EndId = PointId(edge->EndPoint);
      }
      it->second = static_cast<std::int32_t>(EdgeRecords.size());
      EdgeRecords.push_back(e);
    }
    return CornerEdges[FaceStart[F] + I] = it->second;
  }
  // A new stamp for a plane's walk (never 0, which marks nothing).
  std::uint32_t NewStamp() {
    if (LastStamp == UINT32_MAX) {
      for (TCornerEdge& e : EdgeRecords) e.Taken[0] = e.Taken[1] = 0;
      LastStamp = 0;
    }
    return ++LastStamp;
  }
  std::vector<TCornerEdge> EdgeRecords;
  // The chaining's segment lists by edge record and by point number: sized
  // to the records and points, so they are kept from call to call (made
  // anew, they were megabytes allocated, zeroed and given back per call).
  TKeyLists ChainByEdge, ChainAlongEdgeByPoint;
  TSegmentLinks ChainLinks;

private:
  std::vector<std::int32_t> CornerEdges;  // -1 until looked up
  std::unordered_map<const TMavaSubdivisionEdge*, std::int32_t> RecordOfEdge;
  std::unordered_map<const TMavasubdivisionPoint*, std::int32_t> PointIds;

public:
  std::int32_t PointCount() const { return static_cast<std::int32_t>(PointIds.size()); }

private:
  std::int32_t PointId(const TMavasubdivisionPoint* P) {
    if (!P) return 0;
    return PointIds.emplace(P, static_cast<std::int32_t>(PointIds.size()) + 1).first->second;
  }
  std::uint32_t LastStamp = 0;

  const TFlatControl& Add(const TMavaSubdivisionControlFace* Control) {
    TFlatControl c{Control, Control->Layer && Control->Layer->GetSymmetric(), static_cast<std::int32_t>(Faces.size()), 0};
    for (const TMavaSubdivisionFace* Child : Control->Children) {
      Faces.push_back(Child);
      for (const TMavasubdivisionPoint* P : Child->Points()) {
        Corners.push_back(P->Coordinate);
        CornerPoints.push_back(P);
        CornerTypes.push_back(P->VertexType);
      }
      FaceStart.push_back(static_cast<std::int32_t>(Corners.size()));
    }
    c.EndFace = static_cast<std::int32_t>(Faces.size());
    CornerEdges.resize(Corners.size(), -1);
    FaceBoxes(static_cast<std::size_t>(c.FirstFace));
    return Controls.emplace(Control, c).first->second;
  }
};

namespace {

using TFlatHull = TMavaHullSectionArrays;

bool MirroredBoxCut(const T3DCoordinate& Min, const T3DCoordinate& Max, const T3DPlane& Plane) {
  return BoxIntersectsPlane({Min.X, -Max.Y, Min.Z}, {Max.X, -Min.Y, Max.Z}, Plane);
}

// One plane of a family and what its walk has found.
struct TPlaneWork {
  T3DPlane Plane;      // as given: the box tests use it
  double WalkD = 0.0;  // the walk's D (a centre-plane cut runs 1e-4 off)
  bool CentrePlane = false;
  bool Missed = false;  // the surface's box misses the plane
  // The segments as the chaining reads them: per end its position, knuckle
  // flag and the number of its edge (record + 1; 0 for none). Edges are
  // named by record, which names the same edge as its serial, so the lean
  // form chains as SegmentsToSplines chains the full records.
  // The numbers of the edge's end points (0: none) are taken while the
  // record is at hand.
  struct TEnd {
    T3DCoordinate Coordinate;
    std::int32_t Edge, A, B;
    bool Knuckle;
  };
  struct TSegment {
    TEnd Start, End;
  };
  std::vector<TSegment> Segments;
  // Inlined: called once per segment from the walk's common cases.
  [[gnu::always_inline]] void Add(const T3DCoordinate& C0, bool K0, const TCornerEdge& E0, std::int32_t R0,
                                  const T3DCoordinate& C1, bool K1, const TCornerEdge& E1, std::int32_t R1) {
    Segments.push_back({TEnd{C0, E0.Edge ? R0 + 1 : 0, E0.StartId, E0.EndId, K0},
                        TEnd{C1, E1.Edge ? R1 + 1 : 0, E1.StartId, E1.EndId, K1}});
  }
  // The edges this plane took whole: marked with its stamp in the edge's
  // record, unless another plane of the family lies so close that both may
  // take the same edge (the walk visits them face by face, in turn); such a
  // plane keeps its own sets.
  std::uint32_t Stamp = 0;
  bool Close = false;
  std::unordered_set<const TMavaSubdivisionEdge*> Taken[2];
};

struct TWalkPoint {
  T3DCoordinate Coordinate;
  bool Knuckle;
  std::int32_t Edge;  // into EdgeRecords
};

// The single-plane walk of one refined face over the flat arrays. H holds
// the plane's A x + B y + C z of each corner (of the mirror image when
// Mirror), formed as DistanceToPlane forms it, so H + D is its plane value.
void WalkFace(TFlatHull& Hull, std::int32_t F, const double* H, bool Mirror, TPlaneWork& W,
              std::vector<TWalkPoint>& Points) {
  const std::int32_t first = Hull.FaceStart[F];
  const std::int32_t n = Hull.FaceStart[F + 1] - first;
  if (n < 2) return;
  const T3DCoordinate* C = Hull.Corners.data() + first;
  const TMavaVertexType* Types = Hull.CornerTypes.data() + first;
  const double D = W.WalkD;
  auto place = [&](std::int32_t i) {
    T3DCoordinate c = C[i];
    if (Mirror) c.Y = -c.Y;
    return c;
  };
  // The common cases first: a face clear of the plane, and a face crossed
  // twice with no corner near the plane (one segment). They give what the
  // full walk below gives, without its lists.
  if (n <= 8) {
    double v[8];
    bool above = true, below = true, near = false;
    for (std::int32_t i = 0; i < n; ++i) {
      v[i] = H[i] + D;
      above = above && v[i] > OnPlane;
      below = below && v[i] < -OnPlane;
      near = near || std::fabs(v[i]) <= OnPlane;
    }
    if (above || below) return;
    if (near && n == 4 && !Mirror) {
      // A quad with one edge in the plane and its other two corners clearly
      // on one side (a station through a line of the refined net): the
      // walk below adds that edge when the face lies on the plane's
      // positive side and nothing otherwise. The same, without its lists.
      std::int32_t onPlane = 0, first = -1;
      bool clear = true;
      for (std::int32_t i = 0; i < 4; ++i) {
        const double a = std::fabs(v[i]);
        if (a < OnPlane) {
          ++onPlane;
          if (first < 0 || (first == 0 && i == 3)) first = i;
        } else if (!(a > OnPlane)) {
          clear = false;
        }
      }
      if (clear && onPlane == 2) {
        const std::int32_t second = (first + 1) % 4, other = (first + 2) % 4;
        if (std::fabs(v[second]) < OnPlane && (v[other] > 0) == (v[(first + 3) % 4] > 0)) {
          if (v[other] < 0) return;
          const std::int32_t KnownIndex = Hull.Edge(F, second);
          TCornerEdge& Known = Hull.EdgeRecords[KnownIndex];
          const TMavaSubdivisionEdge* Edge = Known.Edge;
          if (Edge && (W.Close ? !W.Taken[0].count(Edge) : Known.Taken[0] != W.Stamp)) {
            if (W.Close)
              W.Taken[0].insert(Edge);
            else
              Known.Taken[0] = W.Stamp;
            auto Knuckle = [&Known](TMavaVertexType Q) { return Known.Crease ? Q == SvCorner : Q != SvRegular; };
            W.Add(C[first], Knuckle(Types[first]), Known, KnownIndex, C[second], Knuckle(Types[second]), Known,
                  KnownIndex);
          }
          return;
        }
      }
    }
    if (!near) {
      std::int32_t at[2], count = 0;
      for (std::int32_t i = 0, prev = n - 1; i < n; prev = i++)
        if ((v[prev] < 0) != (v[i] < 0)) {
          if (count == 2) {
            count = 3;
            break;
          }
          at[count++] = i;
        }
      if (count == 2) {
        TWalkPoint X[2];
        for (int k = 0; k < 2; ++k) {
          const std::int32_t i = at[k], prev = i == 0 ? n - 1 : i - 1;
          const T3DCoordinate Prev = place(prev), Cur = place(i);
          const double t = -v[prev] / (v[i] - v[prev]);
          const std::int32_t Edge = Hull.Edge(F, i);
          X[k] = {{Prev.X + t * (Cur.X - Prev.X), Prev.Y + t * (Cur.Y - Prev.Y), Prev.Z + t * (Cur.Z - Prev.Z)},
                  Hull.EdgeRecords[Edge].Crease,
                  Edge};
        }
        const std::vector<TCornerEdge>& Records = Hull.EdgeRecords;
        const TCornerEdge &E0 = Records[X[0].Edge], &E1 = Records[X[1].Edge];
        if (E0.Edge == E1.Edge && Distance3D(X[0].Coordinate, X[1].Coordinate) < OnPlane) return;
        W.Add(X[0].Coordinate, X[0].Knuckle, E0, X[0].Edge, X[1].Coordinate, X[1].Knuckle, E1, X[1].Edge);
        return;
      }
    }
  }
  Points.clear();
  T3DCoordinate Prev = place(n - 1);
  double DPrev = H[n - 1] + D;
  for (std::int32_t i = 0; i < n; ++i) {
    const T3DCoordinate Cur = place(i);
    const double DCur = H[i] + D;
    if ((DPrev < -OnPlane && DCur > OnPlane) || (DPrev > OnPlane && DCur < -OnPlane)) {
      const double t = -DPrev / (DCur - DPrev);
      const T3DCoordinate X = {Prev.X + t * (Cur.X - Prev.X), Prev.Y + t * (Cur.Y - Prev.Y),
                               Prev.Z + t * (Cur.Z - Prev.Z)};
      const std::int32_t Edge = Hull.Edge(F, i);
      Points.push_back({X, Hull.EdgeRecords[Edge].Crease, Edge});
    } else if (std::fabs(DCur) < OnPlane && std::fabs(DPrev) > OnPlane) {
      Points.push_back({Cur, Types[i] != SvRegular, Hull.Edge(F, i)});
    } else if (std::fabs(DPrev) <= OnPlane && std::fabs(DCur) <= OnPlane) {
      const std::int32_t KnownIndex = Hull.Edge(F, i);
      TCornerEdge& Known = Hull.EdgeRecords[KnownIndex];
      const TMavaSubdivisionEdge* Edge = Known.Edge;
      bool Take = Edge && (W.Close ? !W.Taken[Mirror].count(Edge) : Known.Taken[Mirror] != W.Stamp);
      if (Take) {
        if (!Mirror) {
          Take = H[(i + 1) % n] + D > OnPlane;
        } else if (Edge->NumberOfFaces() != 1) {
          // The mirrored edge lies in the plane: taken unless every face at
          // it lies in the plane too.
          T3DPlane Plane = W.Plane;
          Plane.D = D;
          Take = false;
          for (std::int32_t f = 0; f < Edge->NumberOfFaces() && !Take; ++f) {
            const TMavaSubdivisionFace* Other = Edge->GetFace(f);
            for (std::int32_t k = 0; k < Other->NumberOfPoints() && !Take; ++k) {
              T3DCoordinate Q = Other->GetPoint(k)->GetCoordinate();
              Q.Y = -Q.Y;
              Take = std::fabs(DistanceToPlane(Q, Plane)) > OnPlane;
            }
          }
        }
      }
      if (Take) {
        if (W.Close)
          W.Taken[Mirror].insert(Edge);
        else
          Known.Taken[Mirror] = W.Stamp;
        auto Knuckle = [&Known](TMavaVertexType Q) { return Known.Crease ? Q == SvCorner : Q != SvRegular; };
        W.Add(Prev, Knuckle(Types[(i + n - 1) % n]), Known, KnownIndex, Cur, Knuckle(Types[i]), Known, KnownIndex);
      }
    }
    Prev = Cur;
    DPrev = DCur;
  }
  if (Points.size() < 2) return;
  const std::vector<TCornerEdge>& Records = Hull.EdgeRecords;
  auto Same = [&Records](const TWalkPoint& A, const TWalkPoint& B) {
    return Records[A.Edge].Edge == Records[B.Edge].Edge && Distance3D(A.Coordinate, B.Coordinate) < OnPlane;
  };
  if (Same(Points.back(), Points.front())) Points.pop_back();
  for (std::size_t k = 1; k < Points.size();) {
    if (Same(Points[k - 1], Points[k]))
      Points.erase(Points.begin() + static_cast<std::ptrdiff_t>(k) - 1);
    else
      ++k;
  }
  for (std::size_t k = 1; k < Points.size(); ++k) {
    W.Add(Points[k - 1].Coordinate, Points[k - 1].Knuckle, Records[Points[k - 1].Edge], Points[k - 1].Edge,
          Points[k].Coordinate, Points[k].Knuckle, Records[Points[k].Edge], Points[k].Edge);
  }
}

// The lowest and highest of A x + B y + C z over the box (mirrored in y).
void BoxHeights(const T3DCoordinate& Min, const T3DCoordinate& Max, const T3DPlane& Plane, bool Mirror, double& Lo,
                double& Hi) {
  const double y0 = Mirror ? -Max.Y : Min.Y, y1 = Mirror ? -Min.Y : Max.Y;
  const double ax0 = Plane.A * Min.X, ax1 = Plane.A * Max.X;
  const double by0 = Plane.B * y0, by1 = Plane.B * y1;
  const double cz0 = Plane.C * Min.Z, cz1 = Plane.C * Max.Z;
  Lo = std::min(ax0, ax1) + std::min(by0, by1) + std::min(cz0, cz1);
  Hi = std::max(ax0, ax1) + std::max(by0, by1) + std::max(cz0, cz1);
}

// Cuts one family (planes sharing A, B, C) through the chosen control faces.
void CutFamily(TFlatHull& Hull, const std::vector<TFlatControl>& Controls, std::vector<TPlaneWork*>& Family,
               bool BothSides) {
  // By level -D of the walk: the planes a height range reaches are a run.
  std::sort(Family.begin(), Family.end(), [](const TPlaneWork* X, const TPlaneWork* Y) { return X->WalkD > Y->WalkD; });
  std::vector<double> levels(Family.size());
  for (std::size_t i = 0; i < Family.size(); ++i) levels[i] = -Family[i]->WalkD;
  for (std::size_t i = 1; i < Family.size(); ++i)
    if (levels[i] - levels[i - 1] <= 1e-4 * (1 + std::fabs(levels[i]))) Family[i]->Close = Family[i - 1]->Close = true;
  const double A = Family[0]->Plane.A, B = Family[0]->Plane.B, C = Family[0]->Plane.C;
  const double scale = std::fabs(A) + std::fabs(B) + std::fabs(C);
  // Within reach of a height range [Lo, Hi]: a margin wider than the walk's
  // tolerance (and the 1e-4 shift of a centre-plane cut) only costs walks
  // that find nothing.
  auto margin = [scale](double Lo, double Hi) { return 1e-3 + 1e-9 * (std::fabs(Lo) + std::fabs(Hi) + scale); };

  const bool AlongX = A == 1.0 && B == 0.0 && C == 0.0;
  std::vector<std::size_t> chosen;  // candidate planes of one control face, by level
  std::vector<double> heights;
  std::vector<TWalkPoint> points;
  points.reserve(8);
  for (const TFlatControl& Control : Controls) {
    const TMavaSubdivisionControlFace& Face = *Control.Face;
    // The candidates of the single-plane section: the control face's box
    // meets the plane, or with BothSides its mirror image does.
    chosen.clear();
    double lo, hi;
    BoxHeights(Face.Min, Face.Max, Family[0]->Plane, false, lo, hi);
    if (BothSides) {
      double mlo, mhi;
      BoxHeights(Face.Min, Face.Max, Family[0]->Plane, true, mlo, mhi);
      lo = std::min(lo, mlo);
      hi = std::max(hi, mhi);
    }
    const double m = margin(lo, hi);
    const std::size_t first =
        static_cast<std::size_t>(std::lower_bound(levels.begin(), levels.end(), lo - m) - levels.begin());
    for (std::size_t k = first; k < levels.size() && levels[k] <= hi + m; ++k) {
      const TPlaneWork& W = *Family[k];
      if (W.Missed) continue;
      if (BoxIntersectsPlane(Face.Min, Face.Max, W.Plane) || (BothSides && MirroredBoxCut(Face.Min, Face.Max, W.Plane)))
        chosen.push_back(k);
    }
    if (chosen.empty()) continue;

    for (const bool Mirror : {false, true}) {
      if (Mirror && !(BothSides && Control.Symmetric)) break;
      const std::int32_t* starts = Hull.FaceStart.data();
      for (std::int32_t f = Control.FirstFace; f < Control.EndFace; ++f) {
        const std::int32_t begin = starts[f], stop = starts[f + 1];
        if (stop <= begin) continue;
        // The face's box gives a height range that holds the corners' one
        // (up to rounding, far inside the margin): a plane outside it walks
        // nothing, and one inside it but clear of the corners walks a face
        // wholly above or below, which adds nothing either.
        double flo, fhi;
        if (AlongX) {
          // A station's normal: the range is the box's x range (the other
          // terms of BoxHeights are zeros).
          flo = Hull.FaceX[f].Lo;
          fhi = Hull.FaceX[f].Hi;
        } else {
          BoxHeights(Hull.FaceMin[f], Hull.FaceMax[f], Family[0]->Plane, Mirror, flo, fhi);
        }
        bool formed = false;
        for (const std::size_t k : chosen) {
          if (levels[k] < flo - m) continue;
          if (levels[k] > fhi + m) break;
          if (!formed) {
            heights.resize(static_cast<std::size_t>(stop - begin));
            for (std::int32_t c = begin; c < stop; ++c) {
              const T3DCoordinate& P = Hull.Corners[c];
              heights[c - begin] = Mirror ? A * P.X + B * -P.Y + C * P.Z : A * P.X + B * P.Y + C * P.Z;
            }
            formed = true;
          }
          WalkFace(Hull, f, heights.data(), Mirror, *Family[k], points);
        }
      }
    }
  }
}


// SegmentsToSplines (MavaSectionChaining.cpp) over the dense numbers of the
// segments' edges and their end points instead of serials, which name the
// same edges and points: the same chains, points and knuckles in the same
// order. Read it there first; this copy only swaps the index.
void ChainSegments(const TFlatHull& Hull, const TPlaneWork& W, TKeyLists& ByEdge, TKeyLists& AlongEdgeByPoint,
                   TSegmentLinks& Links, TFasterList<TMavaSpline>& Result) {
  struct TEnd {
    const TPlaneWork::TEnd* Point;
    std::int32_t Edge;  // edge number (0: none)
  };
  const std::vector<TPlaneWork::TSegment>& Segments = W.Segments;
  const auto Count = static_cast<std::int32_t>(Segments.size());
  auto end = [&](std::int32_t Segment, int Side) {
    const TPlaneWork::TSegment& S = Segments[Segment];
    const TPlaneWork::TEnd& P = Side == 0 ? S.Start : S.End;
    return TEnd{&P, P.Edge};
  };
  struct TIds {
    std::int32_t A, B;
  };
  auto ids = [](const TEnd& E) { return TIds{E.Point->A, E.Point->B}; };
  auto near = [](const TEnd& X, const TEnd& Y) {
    return SquaredDistance3D(X.Point->Coordinate, Y.Point->Coordinate) <= 1e-8;
  };
  auto meet = [ids](const TEnd& EX, const TEnd& EY) {
    const TIds X = ids(EX), Y = ids(EY);
    if (X.A == 0 && X.B == 0) return false;
    return X.A == Y.A || X.A == Y.B || X.B == Y.A || X.B == Y.B;
  };
  enum TAttach { None, AppendEnd, AppendStart, PrependEnd, PrependStart };
  auto attach = [&](const TEnd& S0, const TEnd& S1, const TEnd& F, const TEnd& L) {
    if (L.Edge == S0.Edge) return near(L, S0) ? AppendEnd : None;
    if (L.Edge == S1.Edge) return near(L, S1) ? AppendStart : None;
    if (F.Edge == S0.Edge) return near(F, S0) ? PrependEnd : None;
    if (F.Edge == S1.Edge) return near(F, S1) ? PrependStart : None;
    if (S0.Edge == S1.Edge && (meet(S0, F) || meet(S0, L))) {
      if (near(L, S0)) return AppendEnd;
      if (near(L, S1)) return AppendStart;
      if (near(F, S0)) return PrependEnd;
      if (near(F, S1)) return PrependStart;
    }
    return None;
  };

  std::vector<std::unique_ptr<TMavaSpline>> Added;
  if (Count > 0) {
    bool AlongEdges = false;  // most sections have no segment lying along an edge
    bool Crossing = false;    // some segment runs from one edge to another
    for (std::int32_t i = 0; i < Count; ++i) {
      if (Segments[i].Start.Edge == Segments[i].End.Edge)
        AlongEdges = true;
      else
        Crossing = true;
    }
    // The candidates the lists below give a chain end are the unused
    // segments that share a key with the end: with an edge of the end
    // (either end of a segment lying along an edge names that edge), and,
    // once any segment lies along an edge, those lying along an edge that
    // meets the end's edge. Where no key is named more than twice and the
    // segments are all of one kind, these are the end segments' links:
    // a crossing segment's end has its edge's other segment, a segment
    // along an edge the other segments along that edge or at its points.
    // (With both kinds, a crossed edge would also ask for the segments at
    // its points, which name no key of the crossing segment.)
    const bool Linked = [&] {
      if (AlongEdges == Crossing) return false;
      constexpr std::int32_t Largest = (1 << 30) - 1;
      Links.Begin(static_cast<std::size_t>(Count), (AlongEdges ? 3 : 2) * static_cast<std::size_t>(Count));
      for (std::int32_t i = 0; i < Count; ++i) {
        const TPlaneWork::TEnd &s0 = Segments[i].Start, &s1 = Segments[i].End;
        if (s0.Edge <= 0 || s1.Edge <= 0 || s0.Edge > Largest || s1.Edge > Largest) return false;
        if (Crossing) {
          if (!Links.Link(static_cast<std::uint32_t>(s0.Edge) << 1, i, 0) ||
              !Links.Link(static_cast<std::uint32_t>(s1.Edge) << 1, i, 1))
            return false;
          continue;
        }
        // Both ends name the edge's points (the lists file the segment under its first end's).
        if (s0.A < 0 || s0.B < 0 || s0.A > Largest || s0.B > Largest || s1.A != s0.A || s1.B != s0.B) return false;
        if (!Links.Link(static_cast<std::uint32_t>(s0.Edge) << 1, i, 0)) return false;
        if (s0.A != 0 && !Links.Link((static_cast<std::uint32_t>(s0.A) << 1) | 1, i, 1)) return false;
        if (s0.B != 0 && s0.B != s0.A && !Links.Link((static_cast<std::uint32_t>(s0.B) << 1) | 1, i, 2)) return false;
      }
      return true;
    }();
    // Each segment names at most two keys in either list.
    if (!Linked) ByEdge.Begin(2 * static_cast<std::size_t>(Count));
    if (!Linked && AlongEdges) AlongEdgeByPoint.Begin(2 * static_cast<std::size_t>(Count));
    AlongEdges = false;
    for (std::int32_t i = 0; i < Count && !Linked; ++i) {
      const std::int32_t e0 = Segments[i].Start.Edge, e1 = Segments[i].End.Edge;
      ByEdge.Add(e0, i);
      if (e1 != e0) {
        ByEdge.Add(e1, i);
      } else {
        const TIds s0 = ids(end(i, 0));
        if (s0.A != 0) AlongEdgeByPoint.Add(s0.A, i), AlongEdges = true;
        if (s0.B != 0 && s0.B != s0.A) AlongEdgeByPoint.Add(s0.B, i), AlongEdges = true;
      }
    }
    std::vector<char> Used(static_cast<std::size_t>(Count), 0);
    std::int32_t Remaining = Count;
    std::int32_t Top = Count - 1;
    std::vector<std::int32_t> Candidates;
    std::vector<TPlaneWork::TEnd> Front, Back;  // the chain: Front reversed, then Back
    while (Remaining > 0) {
      while (Used[Top]) --Top;
      Used[Top] = 1;
      --Remaining;
      Front.clear();
      Back.clear();
      Back.push_back(Segments[Top].Start);
      Back.push_back(Segments[Top].End);
      TEnd First = end(Top, 0), Last = end(Top, 1);
      // The segments and sides of the chain's ends, for their links.
      std::int32_t FirstSegment = Top, LastSegment = Top;
      int FirstSide = 0, LastSide = 1;
      while (Remaining > 0) {
        Candidates.clear();
        auto collect = [&](std::int32_t i) {
          if (i >= 0 && !Used[i]) Candidates.push_back(i);
        };
        if (Linked && Crossing) {
          collect(Links.Neighbour(LastSegment, LastSide));
          collect(Links.Neighbour(FirstSegment, FirstSide));
        } else if (Linked) {
          for (int k = 0; k < TSegmentLinks::Slots; ++k) {
            collect(Links.Neighbour(LastSegment, k));
            collect(Links.Neighbour(FirstSegment, k));
          }
        } else {
          ByEdge.ForEach(Last.Edge, collect);
          if (First.Edge != Last.Edge) ByEdge.ForEach(First.Edge, collect);
          if (AlongEdges)
            for (const TEnd* E : {&First, &Last}) {
              const TIds e = ids(*E);
              if (e.A != 0) AlongEdgeByPoint.ForEach(e.A, collect);
              if (e.B != 0) AlongEdgeByPoint.ForEach(e.B, collect);
            }
        }
        if (Candidates.size() > 1) {
          std::sort(Candidates.begin(), Candidates.end());
          Candidates.erase(std::unique(Candidates.begin(), Candidates.end()), Candidates.end());
        }
        bool Attached = false;
        for (const std::int32_t i : Candidates) {
          const TEnd s0 = end(i, 0), s1 = end(i, 1);
          TPlaneWork::TEnd& back = Back.back();
          TPlaneWork::TEnd& front = Front.empty() ? Back.front() : Front.back();
          switch (attach(s0, s1, First, Last)) {
            case None:
              continue;
            case AppendEnd:
              back.Knuckle |= s0.Point->Knuckle;
              Back.push_back(*s1.Point);
              Last = s1;
              LastSegment = i, LastSide = 1;
              break;
            case AppendStart:
              back.Knuckle |= s1.Point->Knuckle;
              Back.push_back(*s0.Point);
              Last = s0;
              LastSegment = i, LastSide = 0;
              break;
            case PrependEnd:
              front.Knuckle |= s0.Point->Knuckle;
              Front.push_back(*s1.Point);
              First = s1;
              FirstSegment = i, FirstSide = 1;
              break;
            case PrependStart:
              front.Knuckle |= s1.Point->Knuckle;
              Front.push_back(*s0.Point);
              First = s0;
              FirstSegment = i, FirstSide = 0;
              break;
          }
          Used[i] = 1;
          --Remaining;
          Attached = true;
          break;
        }
        if (!Attached) break;
      }
      auto Spline = TMavaSpline::Create();
      Spline->SetCapacity(static_cast<std::int32_t>(Front.size() + Back.size()));
      for (auto it = Front.rbegin(); it != Front.rend(); ++it) Spline->AddWithKnuckle(it->Coordinate, it->Knuckle);
      for (const TPlaneWork::TEnd& P : Back) Spline->AddWithKnuckle(P.Coordinate, P.Knuckle);
      Added.push_back(std::move(Spline));
    }
  }
  if (Added.size() > 1) {
    JoinCurves(0.002, false, Added);
    for (std::size_t i = Added.size(); i-- > 0;) {
      TMavaSpline& Curve = *Added[i];
      if (Curve.GetNumberOfPoints() > 1 && SquaredDistance3D(Curve.GetMin(), Curve.GetMax()) < 1e-7)
        Added.erase(Added.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  for (std::unique_ptr<TMavaSpline>& Curve : Added) Result.Add(Curve.release());
}

}  // namespace

void TMavaSubdivisionSurface::MarkSectionCornersStale() {
  if (SectionArrays_) SectionArrays_->CornersStale = true;
}

void TMavaSubdivisionSurface::IntersectWithPlanes(std::span<const T3DPlane> Planes, bool Hydrostatics, bool BothSides,
                                                  std::vector<TFasterList<TMavaSpline>>& Result,
                                                  const IMavaWaveSettings* Wave) {
  Result.resize(Planes.size());
  if (Planes.empty()) return;
  if (WaveIsActive(Wave)) {
    for (std::size_t i = 0; i < Planes.size(); ++i)
      IntersectWithPlane(Planes[i], Hydrostatics, BothSides, Result[i], Wave);
    return;
  }
  if (!Build) Rebuild();
  if (!Build) return;

  if (!SectionArrays_) SectionArrays_ = std::make_shared<TMavaHullSectionArrays>(*this);
  TFlatHull& Hull = *SectionArrays_;
  if (Hull.CornersStale) {
    if (Replay_ && Replay_->Coordinates.size() == (std::size_t)Points.Count())
      Hull.RefreshCorners(*this, Replay_->Coordinates);
    else
      Hull.RefreshCorners();
  }
  std::vector<TFlatControl> Controls;
  for (const std::unique_ptr<TMavaSubdivisionLayer>& Layer : Layers) {
    if (!(Hydrostatics ? Layer->GetUseInHydrostatics() : Layer->GetUseForIntersections())) continue;
    for (TMavaSubdivisionControlFace* Face : Layer->Items) {
      if (!Face) continue;
      // The symmetry flag is read now: a layer's settings change without a rebuild.
      TFlatControl c = Hull.Find(Face);
      c.Symmetric = Face->Layer && Face->Layer->GetSymmetric();
      Controls.push_back(c);
    }
  }

  // The planes' segment arrays are kept from call to call: a sectional-area
  // curve or a lines plan cuts the same hundred planes again and again, and
  // growing the arrays anew was a tenth of the cut.
  static thread_local std::vector<std::vector<TPlaneWork::TSegment>> KeptSegments;
  std::vector<TPlaneWork> work(Planes.size());
  for (std::size_t i = 0; i < Planes.size(); ++i) {
    TPlaneWork& W = work[i];
    if (!KeptSegments.empty()) {
      W.Segments = std::move(KeptSegments.back());
      KeptSegments.pop_back();
      W.Segments.clear();
    }
    const T3DPlane& Plane = Planes[i];
    W.Plane = Plane;
    W.WalkD = Plane.D;
    W.Missed = !BoxIntersectsPlane(Min, Max, Plane) && !(BothSides && MirroredBoxCut(Min, Max, Plane));
    W.CentrePlane = std::fabs(std::fabs(Plane.B) - 1.0) < 1e-5 && std::fabs(Plane.D) < 1e-4 &&
                    std::fabs(Plane.A) < 1e-5 && std::fabs(Plane.C) < 1e-5;
    if (W.CentrePlane) W.WalkD = -(Plane.B > 0 ? 1.0 : -1.0) * 1e-4;
    W.Stamp = Hull.NewStamp();
  }
  // Families by normal, each cut in one walk.
  std::vector<std::size_t> order(Planes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t I, std::size_t J) {
    const T3DPlane &p = Planes[I], &q = Planes[J];
    if (p.A != q.A) return p.A < q.A;
    if (p.B != q.B) return p.B < q.B;
    return p.C < q.C;
  });
  std::vector<TPlaneWork*> family;
  for (std::size_t k = 0; k < order.size();) {
    family.clear();
    const T3DPlane& p = Planes[order[k]];
    for (; k < order.size(); ++k) {
      const T3DPlane& q = Planes[order[k]];
      if (q.A != p.A || q.B != p.B || q.C != p.C) break;
      if (!work[order[k]].Missed) family.push_back(&work[order[k]]);
    }
    if (!family.empty()) CutFamily(Hull, Controls, family, BothSides);
  }
  for (std::size_t i = 0; i < Planes.size(); ++i) {
    TPlaneWork& W = work[i];
    if (W.Missed) continue;
    if (W.CentrePlane)
      for (TPlaneWork::TSegment& S : W.Segments) S.Start.Coordinate.Y = S.End.Coordinate.Y = 0.0;
    ChainSegments(Hull, W, Hull.ChainByEdge, Hull.ChainAlongEdgeByPoint, Hull.ChainLinks, Result[i]);
  }
  for (TPlaneWork& W : work)
    if (W.Segments.capacity() > 0) KeptSegments.push_back(std::move(W.Segments));
}
