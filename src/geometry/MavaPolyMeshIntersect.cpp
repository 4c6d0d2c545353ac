// The plane cut of a polygon mesh as polylines: closed contours where the
// mesh is closed, open ones where it ends at a boundary.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "foundation/MavaPlaneSections.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolyline.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

// Cuts each face by the plane into segments whose ends remember the mesh edge they lie on, then
// chains segments into polylines by shared edge and nearness of points. Intersect drives this: it
// asks ClassifyFaceToPlane whether an edge lying in the plane counts, and hands the finished
// chains to JoinPolylines, which bridges gaps the chaining left. The edge index and the alive
// flags refer to segments by position, so the segment list must stay unchanged once chaining
// starts.
constexpr double PlaneTolerance = 1e-5;
// Looser than PlaneTolerance, because the same crossing worked out from two faces may differ by
// rounding.
constexpr double MatchDistance = 1e-4;

// Edge is what chaining looks up first; Point then confirms the match, since one edge can carry
// several segment ends.
struct TCrossing {
  T3DCoordinate Point;
  const TMavaPolyMeshEdge* Edge;
};

struct TSegment {
  TCrossing A, B;
};

bool Near(const TCrossing& P, const TCrossing& Q) { return Distance3D(P.Point, Q.Point) < MatchDistance; }

}  // namespace

// The result is a pair of bits: 1 for corners above, 2 for corners below, 3 for both, 0 when the
// tested corners are all within the tolerance. The ends of Edge are left out, so only the rest of
// the face decides the side; a null Edge tests every corner.
std::uint8_t TMavaPolyMesh::ClassifyFaceToPlane(const TMavaPolyMeshEdge* Edge, const TMavaPolyMeshFace* Face,
                                                const T3DPlane& Plane) const {
  bool up = false, down = false;
  for (const TMavaPolyMeshPoint* p : Face->Points) {
    if (Edge && (p == Edge->StartPoint || p == Edge->EndPoint)) continue;
    const double v = DistanceToPlane(p->Coordinate, Plane);
    if (v > PlaneTolerance) up = true;
    if (v < -PlaneTolerance) down = true;
  }
  if (up && down) return 3;
  if (up) return 1;
  if (down) return 2;
  return 0;
}

bool TMavaPolyMesh::Intersect(const T3DPlane& Plane, std::vector<std::unique_ptr<TMavaPolyLine>>& Result) {
  if (!Build) Rebuild();
  if (!BoxIntersectsPlane(Min, Max, Plane)) return false;

  // Segments of every face, in face order.
  std::vector<TSegment> segments;
  segments.reserve(50);
  std::vector<TCrossing> crossings;
  crossings.reserve(10);
  std::vector<const TMavaPolyMeshEdge*> handled;  // in-plane edges already turned into segments
  for (const TMavaPolyMeshFace* face : Faces) {
    crossings.clear();
    const int n = face->Points.Count();
    for (int i = 0; i < n; ++i) {
      // Starts with the closing edge: for four corners, i = 0 pairs corner 3 with corner 0.
      const TMavaPolyMeshPoint* p = face->Points.Items((i + n - 1) % n);
      const TMavaPolyMeshPoint* q = face->Points.Items(i);
      const double d = DistanceToPlane(p->Coordinate, Plane);
      const double e = DistanceToPlane(q->Coordinate, Plane);
      if ((d < -PlaneTolerance && e > PlaneTolerance) || (d > PlaneTolerance && e < -PlaneTolerance)) {
        // The signs differ and both heights exceed the tolerance, so e - d cannot be zero. With d
        // = -1 and e = 3, t is 0.25, a quarter of the way from p to q.
        const double t = -d / (e - d);
        const T3DCoordinate& a = p->Coordinate;
        const T3DCoordinate& b = q->Coordinate;
        crossings.push_back({{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t}, FindEdge(p, q)});
      } else if (std::fabs(d) > PlaneTolerance || std::fabs(e) > PlaneTolerance) {
        // A corner in the plane is recorded only on the edge that arrives at it, not on the one
        // that leaves, so it counts once. A face that merely touches the plane there gets one
        // crossing and no segment.
        if (std::fabs(e) < PlaneTolerance) crossings.push_back({q->Coordinate, FindEdge(p, q)});
      } else if (const TMavaPolyMeshEdge* k = FindEdge(p, q)) {
        // An edge in the plane belongs to the cut on the boundary, or where
        // its faces leave it on different sides.
        bool inCut = k->Faces.Count() == 1;
        if (!inCut && k->Faces.Count() > 1) {
          // Comparing with the first face is enough to find a difference. A box standing on the
          // plane has code 0 for its bottom and 1 for a side, so the edge is cut; a ridge with
          // both faces above gives 1 and 1 and is skipped.
          const std::uint8_t code = ClassifyFaceToPlane(k, k->Faces.Items(0), Plane);
          for (int j = 1; j < k->Faces.Count() && !inCut; ++j)
            if (ClassifyFaceToPlane(k, k->Faces.Items(j), Plane) != code) inCut = true;
        }
        // The edge comes up again in each face that shares it; without this check its segment
        // would be added twice.
        if (inCut && std::find(handled.begin(), handled.end(), k) == handled.end()) {
          handled.push_back(k);
          // Both ends carry the same edge, which is how the chaining below recognises an in-plane
          // segment.
          segments.push_back({{k->StartPoint->Coordinate, k}, {k->EndPoint->Coordinate, k}});
        }
      }
    }
    if (crossings.size() >= 2) {
      const TCrossing& first = crossings.front();
      // The crossings run round the face, so the last and the first are neighbours too and may be
      // the same point.
      if (crossings.back().Edge == first.Edge && Near(crossings.back(), first)) crossings.pop_back();
      for (std::size_t i = 1; i < crossings.size();) {
        if (crossings[i].Edge == crossings[i - 1].Edge && Near(crossings[i], crossings[i - 1]))
          crossings.erase(crossings.begin() + static_cast<std::ptrdiff_t>(i));
        else
          ++i;
      }
      for (std::size_t i = 1; i < crossings.size(); ++i) segments.push_back({crossings[i - 1], crossings[i]});
    }
  }

  // Chain the segments. Each step takes the first segment in list order that
  // matches the head or the tail; a segment can only match through an edge it
  // carries, so the candidates come from an index of segments by edge.
  const int count = static_cast<int>(segments.size());
  std::vector<char> alive(count, 1);
  std::unordered_map<const TMavaPolyMeshEdge*, std::vector<int>> byEdge;
  byEdge.reserve(static_cast<std::size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    byEdge[segments[i].A.Edge].push_back(i);
    // A segment with both ends on one edge is entered once, so it is not offered twice from the
    // same list.
    if (segments[i].B.Edge != segments[i].A.Edge) byEdge[segments[i].B.Edge].push_back(i);
  }
  std::vector<std::unique_ptr<TMavaPolyLine>> added;
  int left = count;
  int last = count - 1;
  std::vector<int> candidates;
  auto collect = [&](const TMavaPolyMeshEdge* Edge) {
    auto it = byEdge.find(Edge);
    if (it == byEdge.end()) return;
    // Used segments stay in the index and are filtered out here.
    for (int s : it->second)
      if (alive[s]) candidates.push_back(s);
  };
  // Segments never come back to life, so last only moves down, and left > 0 guarantees a live one
  // at or below it.
  while (left > 0) {
    while (!alive[last]) --last;
    std::unique_ptr<TMavaPolyLine> line = TMavaPolyLine::Create();
    // A chain of all remaining segments has one point more than segments: 12 segments need 13
    // points.
    line->SetCapacity(left + 1);
    TSegment& start = segments[last];
    alive[last] = 0;
    --left;
    line->Add(start.A.Point);
    line->Add(start.B.Point);
    TCrossing head = start.A, tail = start.B;
    while (left > 0) {
      candidates.clear();
      collect(tail.Edge);
      collect(head.Edge);
      // An in-plane segment carries its own edge, not the one the chain ends on, so the edges
      // meeting at the end points of both chain ends are searched as well.
      if (head.Edge && tail.Edge) {
        for (const TMavaPolyMeshEdge* e : {head.Edge, tail.Edge})
          for (const TMavaPolyMeshPoint* p : {e->StartPoint, e->EndPoint})
            if (p)
              for (const TMavaPolyMeshEdge* k : p->Edges) collect(k);
      }
      // Several lists were appended, so sorting restores list order and brings repeats together
      // for unique.
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
      bool matched = false;
      for (int s : candidates) {
        const TSegment& seg = segments[s];
        enum { None, AppendB, AppendA, FrontB, FrontA } action = None;
        // The first edge that agrees settles the case: if its points are not near, the later
        // branches are not tried. The tail is tested before the head.
        if (tail.Edge == seg.A.Edge) {
          if (Near(tail, seg.A)) action = AppendB;
        } else if (tail.Edge == seg.B.Edge) {
          if (Near(tail, seg.B)) action = AppendA;
        } else if (head.Edge == seg.A.Edge) {
          if (Near(head, seg.A)) action = FrontB;
        } else if (head.Edge == seg.B.Edge) {
          if (Near(head, seg.B)) action = FrontA;
        } else if (seg.A.Edge == seg.B.Edge && seg.A.Edge && head.Edge && tail.Edge) {
          auto atEnds = [&](const TMavaPolyMeshEdge* e) {
            for (const TMavaPolyMeshPoint* p : {e->StartPoint, e->EndPoint})
              if (p && p->Edges.IndexOf(seg.A.Edge) >= 0) return true;
            return false;
          };
          if (atEnds(head.Edge) || atEnds(tail.Edge)) {
            if (Near(tail, seg.A))
              action = AppendB;
            else if (Near(tail, seg.B))
              action = AppendA;
            else if (Near(head, seg.A))
              action = FrontB;
            else if (Near(head, seg.B))
              action = FrontA;
          }
        }
        if (action == None) continue;
        switch (action) {
          // The action names the far end of the segment: here A touches the tail, so B is added
          // and becomes the new tail.
          case AppendB:
            line->Add(seg.B.Point);
            tail = seg.B;
            break;
          case AppendA:
            line->Add(seg.A.Point);
            tail = seg.A;
            break;
          case FrontB:
            line->InsertPoint(0, seg.B.Point);
            head = seg.B;
            break;
          case FrontA:
            line->InsertPoint(0, seg.A.Point);
            head = seg.A;
            break;
          default:
            break;
        }
        alive[s] = 0;
        --left;
        matched = true;
        // The head or tail has changed, so the candidates must be collected afresh.
        break;
      }
      if (!matched) break;
    }
    added.push_back(std::move(line));
  }

  // Only the contours of this cut are joined and marked; polylines that the
  // caller had in the list before stay as they are.
  if (added.size() >= 2) JoinPolylines(0.001, false, added);
  // A closed mesh should give contours that return to their start, so those still open by more
  // than 0.001 are marked by colour.
  if (Closed) {
    for (auto& line : added) {
      const int n = line->GetNumberOfPoints();
      if (n > 0 && Distance3D(line->GetPoint(0), line->GetPoint(n - 1)) > 0.001) line->Color = 255;
    }
  }
  for (auto& line : added) Result.push_back(std::move(line));
  return !Result.empty();
}

// Gap is compared with squared distances: 0.001 admits ends up to about 0.0316 apart. Force joins
// the nearest open line at any distance.
void TMavaPolyMesh::JoinPolylines(double Gap, bool Force, std::vector<std::unique_ptr<TMavaPolyLine>>& List) {
  auto isOpen = [](TMavaPolyLine& L) {
    const int n = L.GetNumberOfPoints();
    if (n < 2) return false;
    return !(Distance3D(L.GetPoint(0), L.GetPoint(n - 1)) < 1e-5);
  };
  // A join only removes ends (the joined line's ends are ends it or its
  // partner had before), so polylines that found no partner near enough
  // still find none afterwards: the scan can go on at the joined line
  // instead of starting again from the first.
  std::size_t i = 0;
  while (i + 1 < List.size()) {
    TMavaPolyLine& p = *List[i];
    if (!isOpen(p)) {
      ++i;
      continue;
    }
    const T3DCoordinate pFirst = p.GetPoint(0);
    const T3DCoordinate pLast = p.GetPoint(p.GetNumberOfPoints() - 1);
    double best = 1e30;
    std::size_t partner = List.size();
    double partnerLength = 0.0;
    for (std::size_t j = 0; j < List.size(); ++j) {
      if (j == i) continue;
      TMavaPolyLine& q = *List[j];
      if (!isOpen(q)) continue;
      const T3DCoordinate qFirst = q.GetPoint(0);
      const T3DCoordinate qLast = q.GetPoint(q.GetNumberOfPoints() - 1);
      const double m = MinOfFour(SquaredDistance3D(qFirst, pFirst), SquaredDistance3D(qLast, pFirst),
                                 SquaredDistance3D(qFirst, pLast), SquaredDistance3D(qLast, pLast));
      if (m < best) {
        best = m;
        partner = j;
        partnerLength = -1.0;  // computed only on a tie
      } else if (m == best && partner < List.size()) {
        if (partnerLength < 0.0) partnerLength = List[partner]->Length(0.0, 1.0);
        const double length = q.Length(0.0, 1.0);
        // Between equally near partners the shorter one wins.
        if (length < partnerLength) {
          partner = j;
          partnerLength = length;
        }
      }
    }
    if (partner >= List.size() || !(best < Gap || Force)) {
      ++i;
      continue;
    }
    TMavaPolyLine& q = *List[partner];
    const int n = p.GetNumberOfPoints();
    const T3DCoordinate qFirst = q.GetPoint(0);
    const T3DCoordinate qLast = q.GetPoint(q.GetNumberOfPoints() - 1);
    bool joined = true;
    // Exact comparison works because the distances are recomputed from the same points as in the
    // scan. Where like ends meet, first to first or last to last, the partner has to run backwards
    // for the line to continue, and the flag is true.
    if (best == SquaredDistance3D(qFirst, pFirst))
      p.InsertPolyline(0, true, q);
    else if (best == SquaredDistance3D(qLast, pFirst))
      p.InsertPolyline(0, false, q);
    else if (best == SquaredDistance3D(qFirst, pLast))
      p.InsertPolyline(n, false, q);
    else if (best == SquaredDistance3D(qLast, pLast))
      p.InsertPolyline(n, true, q);
    else
      joined = false;
    if (!joined) {
      // Keep the partner: nothing of it went into P.
      MessageDlg(Translate("Error in comparing minimum values."), mtError, mbOK);
      // Moving on is needed here, or the same pair would be tried forever.
      ++i;
      continue;
    }
    List.erase(List.begin() + static_cast<std::ptrdiff_t>(partner));
    // Erasing an earlier partner shifts the joined line down: with i = 3 and partner = 1 it now
    // sits at 2. It is examined again, as it may join further or have become closed.
    if (partner < i) --i;
  }
}
