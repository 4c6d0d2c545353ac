/*
 * Chains the loose segments of a plane section into splines. Index tables by edge serial and by
 * edge end point narrow the search, so each growth step tests just the segments that could attach
 * to the two ends of the current chain. The chain holds bare points, while the edge data of its
 * two ends travels beside it and is renewed with every attachment. When nothing attaches any more,
 * the chain becomes a spline and the next unused segment seeds another. Only after all segments
 * are used are the curves welded and point-sized ones dropped.
 */
#include "surface/MavaSectionChaining.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "geometry/MavaJoinCurves.h"

namespace {

// The first word tells which end of the chain grows, the second which end of the segment becomes
// the chain's new outer point. With AppendStart the segment's End touches the chain's last point
// and its Start becomes the new last point.
enum class TAttach { None, AppendEnd, AppendStart, PrependEnd, PrependStart };

// The limit is on the squared distance: 1e-8 is a distance of 1e-4.
inline bool Near(const TMavaSectionPoint& A, const TMavaSectionPoint& B) {
  return SquaredDistance3D(A.Coordinate, B.Coordinate) <= 1e-8;
}

// Whether the edges of A and B have an end point in common.
inline bool EdgesMeet(const TMavaSectionPoint& A, const TMavaSectionPoint& B) {
  // A point without an edge has 0 for both serials; without this test two such points would match
  // on their zeros.
  if (A.EdgeStart == 0 && A.EdgeEnd == 0) return false;
  return A.EdgeStart == B.EdgeStart || A.EdgeStart == B.EdgeEnd || A.EdgeEnd == B.EdgeStart ||
         A.EdgeEnd == B.EdgeEnd;
}

// How S attaches to a chain with first point F and last point L. The first
// case whose edge test holds decides; when its distance test fails, S does
// not attach now.
TAttach Attach(const TMavaSectionSegment& S, const TMavaSectionPoint& F, const TMavaSectionPoint& L) {
  // The chain's last point is tried before its first, so a segment that could close a ring is
  // appended rather than prepended.
  if (L.Edge == S.Start.Edge) return Near(L, S.Start) ? TAttach::AppendEnd : TAttach::None;
  if (L.Edge == S.End.Edge) return Near(L, S.End) ? TAttach::AppendStart : TAttach::None;
  if (F.Edge == S.Start.Edge) return Near(F, S.Start) ? TAttach::PrependEnd : TAttach::None;
  if (F.Edge == S.End.Edge) return Near(F, S.End) ? TAttach::PrependStart : TAttach::None;
  // Both ends lie on the same edge here, so testing S.Start alone covers S.End as well. The shared
  // end point only admits the segment; distance then picks the side.
  if (S.Start.Edge == S.End.Edge && (EdgesMeet(S.Start, F) || EdgesMeet(S.Start, L))) {
    if (Near(L, S.Start)) return TAttach::AppendEnd;
    if (Near(L, S.End)) return TAttach::AppendStart;
    if (Near(F, S.Start)) return TAttach::PrependEnd;
    if (Near(F, S.End)) return TAttach::PrependStart;
  }
  return TAttach::None;
}

// Segment indices by key, sorted by key and then by index.
class TIndex {
public:
  void Add(std::uint64_t Key, std::int32_t Segment) { Entries.push_back({Key, Segment}); }
  // Must run after the last Add and before the first ForEach, whose binary search needs sorted
  // entries.
  void Finish() { std::sort(Entries.begin(), Entries.end()); }
  template <class F>
  void ForEach(std::uint64_t Key, F&& Visit) const {
    // Segment indices start at 0, so a pair with -1 sorts just before all entries of the key: for
    // key 7, {7, -1} comes before {7, 0}.
    auto it = std::lower_bound(Entries.begin(), Entries.end(), std::pair<std::uint64_t, std::int32_t>{Key, -1});
    for (; it != Entries.end() && it->first == Key; ++it) Visit(it->second);
  }

private:
  std::vector<std::pair<std::uint64_t, std::int32_t>> Entries;
};

struct TChainPoint {
  T3DCoordinate Coordinate;
  bool Knuckle;
};

}  // namespace

void SegmentsToSplines(std::span<const TMavaSectionSegment> Segments, TFasterList<TMavaSpline>& Result) {
  const auto Count = static_cast<std::int32_t>(Segments.size());
  std::vector<std::unique_ptr<TMavaSpline>> Added;
  if (Count > 0) {
    // Segments by the edge of either end, and segments lying along one edge
    // by the end points of that edge.
    TIndex ByEdge, AlongEdgeByPoint;
    for (std::int32_t i = 0; i < Count; ++i) {
      const TMavaSectionSegment& S = Segments[i];
      ByEdge.Add(S.Start.Edge, i);
      // A segment with both ends on one edge is entered once under that edge, and also under the
      // edge's end points, where chains on adjoining edges will look for it.
      if (S.End.Edge != S.Start.Edge) {
        ByEdge.Add(S.End.Edge, i);
      } else {
        if (S.Start.EdgeStart != 0) AlongEdgeByPoint.Add(S.Start.EdgeStart, i);
        if (S.Start.EdgeEnd != 0 && S.Start.EdgeEnd != S.Start.EdgeStart) AlongEdgeByPoint.Add(S.Start.EdgeEnd, i);
      }
    }
    ByEdge.Finish();
    AlongEdgeByPoint.Finish();

    std::vector<char> Used(static_cast<std::size_t>(Count), 0);
    std::int32_t Remaining = Count;
    std::int32_t Top = Count - 1;  // no unused segment lies above
    std::vector<std::int32_t> Candidates;
    std::deque<TChainPoint> Chain;

    // While Remaining is above zero an unused segment exists at or below Top, so the downward scan
    // stops before passing index 0.
    while (Remaining > 0) {
      while (Used[Top]) --Top;
      const TMavaSectionSegment& Seed = Segments[Top];
      Used[Top] = 1;
      --Remaining;
      Chain.clear();
      Chain.push_back({Seed.Start.Coordinate, Seed.Start.Knuckle});
      Chain.push_back({Seed.End.Coordinate, Seed.End.Knuckle});
      // Copies of the outer ends keep the edge serials that the chain points do not carry.
      TMavaSectionPoint First = Seed.Start, Last = Seed.End;

      while (Remaining > 0) {
        // Only segments that share an edge with an end of the chain, or lie
        // along an edge that meets one, can attach; take the first in order.
        Candidates.clear();
        auto Collect = [&](std::int32_t i) {
          if (!Used[i]) Candidates.push_back(i);
        };
        ByEdge.ForEach(Last.Edge, Collect);
        if (First.Edge != Last.Edge) ByEdge.ForEach(First.Edge, Collect);
        for (const TMavaSectionPoint* End : {&First, &Last}) {
          if (End->EdgeStart != 0) AlongEdgeByPoint.ForEach(End->EdgeStart, Collect);
          if (End->EdgeEnd != 0) AlongEdgeByPoint.ForEach(End->EdgeEnd, Collect);
        }
        // One segment can be found under several keys. Sorting restores the given order and brings
        // duplicates together for unique to remove.
        std::sort(Candidates.begin(), Candidates.end());
        Candidates.erase(std::unique(Candidates.begin(), Candidates.end()), Candidates.end());

        bool Attached = false;
        for (const std::int32_t i : Candidates) {
          const TMavaSectionSegment& S = Segments[i];
          switch (Attach(S, First, Last)) {
            case TAttach::None:
              continue;
            case TAttach::AppendEnd:
              // The touching ends become one chain point, which is a knuckle if either was. A
              // chain of m segments thus has m + 1 points.
              Chain.back().Knuckle |= S.Start.Knuckle;
              Chain.push_back({S.End.Coordinate, S.End.Knuckle});
              Last = S.End;
              break;
            case TAttach::AppendStart:
              Chain.back().Knuckle |= S.End.Knuckle;
              Chain.push_back({S.Start.Coordinate, S.Start.Knuckle});
              Last = S.Start;
              break;
            case TAttach::PrependEnd:
              Chain.front().Knuckle |= S.Start.Knuckle;
              Chain.push_front({S.End.Coordinate, S.End.Knuckle});
              First = S.End;
              break;
            case TAttach::PrependStart:
              Chain.front().Knuckle |= S.End.Knuckle;
              Chain.push_front({S.Start.Coordinate, S.Start.Knuckle});
              First = S.Start;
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
      Spline->SetCapacity(static_cast<std::int32_t>(Chain.size()));
      for (const TChainPoint& P : Chain) Spline->AddWithKnuckle(P.Coordinate, P.Knuckle);
      Added.push_back(std::move(Spline));
    }
  }

  if (Added.size() > 1) {
    JoinCurves(0.002, false, Added);
    // Running backwards keeps the indices still to be visited valid after an erase.
    for (std::size_t i = Added.size(); i-- > 0;) {
      TMavaSpline& Curve = *Added[i];
      if (Curve.GetNumberOfPoints() > 1 && SquaredDistance3D(Curve.GetMin(), Curve.GetMax()) < 1e-7)
        Added.erase(Added.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Ownership passes from the unique_ptr to the caller with release.
  for (std::unique_ptr<TMavaSpline>& Curve : Added) Result.Add(Curve.release());
}
