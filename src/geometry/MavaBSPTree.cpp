/*
 * Sorts polygons into a binary tree of planes. AddPolygon walks a polygon down from the root,
 * using ClassifyPolygonToPlane to choose the front or back child and SplitPolygonByPlane where a
 * node's plane cuts it. A piece that ends at an empty child slot gives that slot a node made from
 * its plane, unless it lies in the parent's plane facing the same way. Classifying and splitting
 * share one tolerance, so they agree on which points count as lying on a plane.
 */
#include "geometry/MavaBSPTree.h"

#include <algorithm>
#include <vector>

namespace {

constexpr double Tolerance = 1e-5;

// Moves the subtrees of Node onto Stack so that they are destroyed one by one.
void Detach(TMavaBSPNode& Node, std::vector<std::unique_ptr<TMavaBSPNode>>& Stack) {
  if (Node.Front) Stack.push_back(std::move(Node.Front));
  if (Node.Back) Stack.push_back(std::move(Node.Back));
}

}  // namespace

// Compares the smallest and largest distance of the points. Distances 0, 0 and 2 give ScFront,
// since touching is not crossing; -1 and 3 give ScSpanning. With Count 0 the start values remain
// and give ScOnPlane.
TMavaSurfaceClassification ClassifyPolygonToPlane(const T3DCoordinate* Points, int Count, const T3DPlane& Plane) {
  double lo = 1e300, hi = -1e300;
  for (int i = 0; i < Count; ++i) {
    const double v = DistanceToPlane(Points[i], Plane);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (lo >= -Tolerance && hi <= Tolerance) return ScOnPlane;
  if (lo >= -Tolerance) return ScFront;
  if (hi <= Tolerance) return ScBack;
  return ScSpanning;
}

void SplitPolygonByPlane(const T3DCoordinate* Points, int Count, const T3DPlane& Plane, TMavaCoordinateArray& Back,
                         TMavaCoordinateArray& Front) {
  Back.clear();
  Front.clear();
  if (Count <= 0) return;
  int prev = Count - 1;
  double dprev = DistanceToPlane(Points[prev], Plane);
  for (int i = 0; i < Count; ++i) {
    const double d = DistanceToPlane(Points[i], Plane);
    // A crossing point is added only where the edge runs from beyond the tolerance on one side to
    // beyond it on the other. Distances -1 and 3 give s = 1 / 4, a quarter of the way from a to b.
    if ((dprev < -Tolerance && d > Tolerance) || (dprev > Tolerance && d < -Tolerance)) {
      const double s = -dprev / (d - dprev);
      const T3DCoordinate& a = Points[prev];
      const T3DCoordinate& b = Points[i];
      const T3DCoordinate x{a.X + (b.X - a.X) * s, a.Y + (b.Y - a.Y) * s, a.Z + (b.Z - a.Z) * s};
      Back.push_back(x);
      Front.push_back(x);
    }
    // A point closer to the plane than the tolerance goes to both halves.
    if (d < Tolerance) Back.push_back(Points[i]);
    if (d > -Tolerance) Front.push_back(Points[i]);
    prev = i;
    dprev = d;
  }
}

TMavaBSPNode::~TMavaBSPNode() { Clear(); }

// Works with its own stack, because nested destructors would recurse as deep as the tree. A node
// loses its children before it is destroyed, so its own Clear finds nothing left.
void TMavaBSPNode::Clear() {
  std::vector<std::unique_ptr<TMavaBSPNode>> stack;
  Detach(*this, stack);
  while (!stack.empty()) {
    std::unique_ptr<TMavaBSPNode> node = std::move(stack.back());
    stack.pop_back();
    Detach(*node, stack);
  }
  Plane = T3DPlane{};
}

void TMavaBSPRootNode::AddPolygon(const TMavaCoordinateArray& Points, int Count, const T3DCoordinate& Normal) {
  Count = std::min(Count, static_cast<int>(Points.size()));
  if (Count < 3) return;
  struct TWaitRecord {
    TMavaBSPNode* Node;
    TMavaCoordinateArray Points;
  };
  std::vector<TWaitRecord> work;
  work.push_back({this, TMavaCoordinateArray(Points.begin(), Points.begin() + Count)});
  TMavaCoordinateArray back, front;
  while (!work.empty()) {
    TWaitRecord entry = std::move(work.back());
    work.pop_back();
    TMavaBSPNode* node = entry.Node;
    TMavaCoordinateArray q = std::move(entry.Points);
    while (true) {
      // Emptying q below is how a finished piece leaves this loop.
      if (q.size() < 3) break;
      const T3DPlane own = PlaneFromPointAndNormal(q[0], Normal);
      switch (ClassifyPolygonToPlane(q.data(), static_cast<int>(q.size()), node->Plane)) {
        case ScFront:
          if (!node->Front) {
            node->Front = std::make_unique<TMavaBSPNode>(own);
            q.clear();
          } else {
            node = node->Front.get();
          }
          continue;
        case ScBack:
          if (!node->Back) {
            node->Back = std::make_unique<TMavaBSPNode>(own);
            q.clear();
          } else {
            node = node->Back.get();
          }
          continue;
        case ScOnPlane: {
          const T3DCoordinate n{node->Plane.A, node->Plane.B, node->Plane.C};
          // For unit normals, 0.9999 means within about 0.8 degrees.
          if (DotProduct(Normal, n) > 0.9999) {
            // In the node's plane, facing the same way: nothing new there.
            if (node->Front)
              node = node->Front.get();
            else
              q.clear();
          } else if (node->Back) {
            node = node->Back.get();
          } else {
            T3DPlane flipped = own;
            FlipPlane(flipped);
            node->Back = std::make_unique<TMavaBSPNode>(flipped);
            q.clear();
          }
          continue;
        }
        case ScSpanning:
          SplitPolygonByPlane(q.data(), static_cast<int>(q.size()), node->Plane, back, front);
          if (back.size() > 2) {
            // An empty back slot takes the plane of the whole piece and the back half is done;
            // otherwise that half waits in work while the front half goes on in this loop.
            if (!node->Back)
              node->Back = std::make_unique<TMavaBSPNode>(own);
            else
              work.push_back({node->Back.get(), back});
          }
          if (front.size() > 2) {
            if (!node->Front) {
              node->Front = std::make_unique<TMavaBSPNode>(own);
              q.clear();
            } else {
              node = node->Front.get();
              q = front;
            }
          } else {
            q.clear();
          }
          continue;
      }
    }
  }
}
