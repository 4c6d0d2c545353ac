// Chains of hull edges: sorting a loose set of edges into runs that join end
// to end, and turning a run into the list of its points.
#include "surface/MavaSubdivisionSurface.h"

namespace {

// Compares point pointers, so two edges whose separate points merely coincide do not join.
bool SharesEnd(const TMavaSubdivisionEdge* A, const TMavaSubdivisionEdge* B) {
  return A->StartPoint == B->StartPoint || A->StartPoint == B->EndPoint || A->EndPoint == B->StartPoint ||
         A->EndPoint == B->EndPoint;
}

}  // namespace

// Uses up EdgeList, which is empty on return. Edges AB, CD, BC in that order start with AB, put BC
// before it and then CD before that, giving CD, BC, AB and the points D, C, B, A.
void TMavaSubdivisionSurface::EdgesToChains(TFasterList<TMavaSubdivisionEdge>& EdgeList,
                                            std::vector<TFasterList<TMavasubdivisionPoint>>& Result) {
  while (EdgeList.Count() > 0) {
    TFasterList<TMavaSubdivisionEdge> chain;
    chain.Add(EdgeList.Items(0));
    EdgeList.Delete(0);
    bool found = true;
    while (found) {
      found = false;
      // The scan restarts from the front after each hit, because an edge passed over earlier may
      // fit the chain's new end.
      for (int i = 0; i < EdgeList.Count(); ++i) {
        TMavaSubdivisionEdge* e = EdgeList.Items(i);
        if (SharesEnd(e, chain.Items(0))) {
          chain.Insert(0, e);
        } else if (SharesEnd(e, chain.Items(chain.Count() - 1))) {
          chain.Add(e);
        } else {
          continue;
        }
        EdgeList.Delete(i);
        found = true;
        break;
      }
    }
    TFasterList<TMavasubdivisionPoint> points;
    if (PointsOfEdgeChain(chain, points)) Result.push_back(std::move(points));
  }
}

// Reverses edges in place so that each ends where the next starts; the change stays on the
// surface's own edges. Consecutive edges must already share a point.
void TMavaSubdivisionSurface::OrientEdgeChain(TFasterList<TMavaSubdivisionEdge>& Chain) {
  if (Chain.Count() < 2) return;
  TMavaSubdivisionEdge* e0 = Chain.Items(0);
  TMavaSubdivisionEdge* e1 = Chain.Items(1);
  // The first two edges settle the direction. If the first already ends where the second starts,
  // no case applies and both stay.
  if (e0->StartPoint == e1->StartPoint) {
    e0->SwapPoints();
  } else if (e0->StartPoint == e1->EndPoint) {
    e0->SwapPoints();
    e1->SwapPoints();
  } else if (e0->EndPoint == e1->EndPoint) {
    e1->SwapPoints();
  }
  // Must run front to back, since each edge is judged against a predecessor already turned.
  for (int i = 2; i < Chain.Count(); ++i) {
    TMavaSubdivisionEdge* e = Chain.Items(i);
    if (Chain.Items(i - 1)->EndPoint == e->EndPoint) e->SwapPoints();
  }
}

// An oriented chain of n edges gives n + 1 points, so a closed ring repeats its first point at the
// end.
bool TMavaSubdivisionSurface::PointsOfEdgeChain(TFasterList<TMavaSubdivisionEdge>& Chain,
                                                TFasterList<TMavasubdivisionPoint>& PointList) {
  PointList.Clear();
  if (Chain.Count() == 0) return false;
  OrientEdgeChain(Chain);
  PointList.SetCapacity(Chain.Count() + 1);
  PointList.Add(Chain.Items(0)->StartPoint);
  for (TMavaSubdivisionEdge* e : Chain) PointList.Add(e->EndPoint);
  return true;
}
