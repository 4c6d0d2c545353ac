// The octree that finds an existing control point near a coordinate, so that
// building a net in bulk does not compare every new point with all others.
//
// Guards keep it sound on any input: a cell at MaxDepth never splits
// (coincident points, or a tolerance of zero, would otherwise split cells
// without end), unless its points still spread wider than a centimetre: a
// box stretched by one far-off point would otherwise stop splitting while
// its cells are wider than the whole hull, and every search would compare
// with every point. Such a cell splits around its points instead. A search visits every cell that the tolerance sphere touches, so a
// point just across a cell face, or outside the root box, is still found.
// Points outside the root box are kept in the root's outside list; when
// that list grows, the tree is rebuilt around all its points. A point that
// is not finite lies at no distance from anything and is never entered.
#include <algorithm>
#include <cmath>

#include "surface/MavaSubdivisionSurface.h"

namespace {

// Halves first, so that a box reaching the largest doubles has a finite centre.
T3DCoordinate Centre(const T3DCoordinate& A, const T3DCoordinate& B) {
  return T3DCoordinate{0.5 * A.X + 0.5 * B.X, 0.5 * A.Y + 0.5 * B.Y, 0.5 * A.Z + 0.5 * B.Z};
}

bool BoxesTouch(const T3DCoordinate& AMin, const T3DCoordinate& AMax, const T3DCoordinate& BMin,
                const T3DCoordinate& BMax) {
  return !(BMax.X < AMin.X || BMin.X > AMax.X || BMax.Y < AMin.Y || BMin.Y > AMax.Y || BMax.Z < AMin.Z ||
           BMin.Z > AMax.Z);
}

constexpr double kExactMatch = 1e-10;

// Beyond MaxDepth a cell still splits while its points spread wider than
// this, at the centre of their box rather than of its own, down to a depth
// that no real hull reaches.
constexpr double kSmallCell = 1e-2;
constexpr int kDeepestCell = 200;

bool Finite(const T3DCoordinate& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

// The box of the cell's own points; false when it has none.
bool PointsBox(const TSubdivisionOctreeCell& Cell, T3DCoordinate& Lo, T3DCoordinate& Hi) {
  if (Cell.Points.empty()) return false;
  Lo = Hi = Cell.Points.front()->Coordinate;
  for (const TMavasubdivisionPoint* p : Cell.Points) MinMax(p->Coordinate, Lo, Hi);
  return true;
}

bool MaySplit(const TSubdivisionOctreeCell& Cell) {
  if (Cell.Depth < TSubdivisionOctreeCell::MaxDepth) return true;
  if (Cell.Depth >= kDeepestCell) return false;
  T3DCoordinate lo, hi;
  if (!PointsBox(Cell, lo, hi)) return false;
  return std::max({hi.X - lo.X, hi.Y - lo.Y, hi.Z - lo.Z}) > kSmallCell;
}

}  // namespace

TSubdivisionOctreeCell::TSubdivisionOctreeCell(const T3DCoordinate& AMin, const T3DCoordinate& AMax, int ADepth)
    : Min(AMin), Max(AMax), Depth(ADepth) {}

TSubdivisionOctreeCell::~TSubdivisionOctreeCell() = default;

void TSubdivisionOctreeCell::Clear() {
  Min = Max = T3DCoordinate{};
  Points.clear();
  Children.clear();
  Count = 0;
}

bool TSubdivisionOctreeCell::Contains(const T3DCoordinate& P) const {
  return !(P.X < Min.X || P.X > Max.X || P.Y < Min.Y || P.Y > Max.Y || P.Z < Min.Z || P.Z > Max.Z);
}

void TSubdivisionOctreeCell::AddPoint(TMavasubdivisionPoint* Point) {
  TSubdivisionOctreeCell* cell = this;
  while (!cell->Children.empty()) {
    const T3DCoordinate& c = cell->Children[0]->Max;  // where the cell was split
    const T3DCoordinate& p = Point->Coordinate;
    const int index = (p.X > c.X ? 1 : 0) + (p.Y > c.Y ? 2 : 0) + (p.Z > c.Z ? 4 : 0);
    cell = cell->Children[index].get();
  }
  cell->Points.push_back(Point);
  ++cell->Count;
  if (cell->Count >= SplitCount && MaySplit(*cell)) cell->Subdivide();
}

void TSubdivisionOctreeCell::Subdivide() {
  if (!Children.empty()) return;
  T3DCoordinate c = Centre(Min, Max), lo, hi;
  if (Depth >= MaxDepth && PointsBox(*this, lo, hi)) c = Centre(lo, hi);
  Children.reserve(8);
  for (int i = 0; i < 8; ++i) {
    const T3DCoordinate lo{(i & 1) ? c.X : Min.X, (i & 2) ? c.Y : Min.Y, (i & 4) ? c.Z : Min.Z};
    const T3DCoordinate hi{(i & 1) ? Max.X : c.X, (i & 2) ? Max.Y : c.Y, (i & 4) ? Max.Z : c.Z};
    Children.push_back(std::make_unique<TSubdivisionOctreeCell>(lo, hi, Depth + 1));
  }
  std::vector<TMavasubdivisionPoint*> points;
  points.swap(Points);
  Count = 0;
  for (TMavasubdivisionPoint* p : points) AddPoint(p);
}

void TSubdivisionOctreeCell::Search(const T3DCoordinate& P, double Tolerance, const T3DCoordinate& Lo,
                                    const T3DCoordinate& Hi, TMavasubdivisionPoint*& Best, double& BestDist,
                                    bool& Exact) const {
  if (Exact || !BoxesTouch(Min, Max, Lo, Hi)) return;
  if (Children.empty()) {
    for (TMavasubdivisionPoint* q : Points) {
      const double d = SquaredDistance3D(P, q->Coordinate);
      if (d <= Tolerance && d < BestDist) {
        Best = q;
        BestDist = d;
      }
      if (d < kExactMatch && d <= Tolerance) {
        Exact = true;
        return;
      }
    }
    return;
  }
  for (const auto& child : Children) child->Search(P, Tolerance, Lo, Hi, Best, BestDist, Exact);
}

TMavasubdivisionPoint* TSubdivisionOctreeCell::FindPoint(const T3DCoordinate& P, double Tolerance) const {
  if (!(Tolerance >= 0.0) || !Finite(P)) return nullptr;
  const double r = std::sqrt(Tolerance);
  const T3DCoordinate lo{P.X - r, P.Y - r, P.Z - r}, hi{P.X + r, P.Y + r, P.Z + r};
  TMavasubdivisionPoint* best = nullptr;
  double bestDist = 1e10;
  bool exact = false;
  Search(P, Tolerance, lo, hi, best, bestDist, exact);
  return best;
}

// ---------------------------------------------------------------- the surface's use of it

void TMavaSubdivisionSurface::CreateOctree(const T3DCoordinate& AMin, const T3DCoordinate& AMax) {
  Octree = std::make_unique<TSubdivisionOctreeCell>(AMin, AMax);
  OctreeOutside_.clear();
}

void TMavaSubdivisionSurface::DestroyOctree() {
  Octree.reset();
  OctreeOutside_.clear();
}

void TMavaSubdivisionSurface::OctreeAdd(TMavasubdivisionPoint* Point) {
  if (!Finite(Point->Coordinate)) return;
  if (Octree->Contains(Point->Coordinate)) {
    Octree->AddPoint(Point);
    return;
  }
  OctreeOutside_.push_back(Point);
  if (OctreeOutside_.size() < (std::size_t)TSubdivisionOctreeCell::SplitCount) return;
  // Too many points outside the box: rebuild the tree around all of them,
  // with room to grow, keeping the order in which points were added.
  std::vector<TMavasubdivisionPoint*> all;
  std::vector<const TSubdivisionOctreeCell*> stack{Octree.get()};
  while (!stack.empty()) {
    const TSubdivisionOctreeCell* c = stack.back();
    stack.pop_back();
    all.insert(all.end(), c->Points.begin(), c->Points.end());
    for (auto it = c->Children.rbegin(); it != c->Children.rend(); ++it) stack.push_back(it->get());
  }
  std::sort(all.begin(), all.end(),
            [](const TMavasubdivisionPoint* a, const TMavasubdivisionPoint* b) { return a->Serial < b->Serial; });
  all.insert(all.end(), OctreeOutside_.begin(), OctreeOutside_.end());
  T3DCoordinate lo = Octree->Min, hi = Octree->Max;
  for (TMavasubdivisionPoint* p : all) MinMax(p->Coordinate, lo, hi);
  const T3DCoordinate size = SubtractPoints(hi, lo);
  lo = SubtractPoints(lo, size);
  hi = AddPoints(hi, size);
  Octree = std::make_unique<TSubdivisionOctreeCell>(lo, hi);
  OctreeOutside_.clear();
  for (TMavasubdivisionPoint* p : all) Octree->AddPoint(p);
}

TMavasubdivisionPoint* TMavaSubdivisionSurface::OctreeFind(const T3DCoordinate& P, double Tolerance) const {
  TMavasubdivisionPoint* best = Octree->FindPoint(P, Tolerance);
  if (OctreeOutside_.empty() || !(Tolerance >= 0.0) || !Finite(P)) return best;
  double bestDist = best ? SquaredDistance3D(P, best->Coordinate) : 1e10;
  for (TMavasubdivisionPoint* q : OctreeOutside_) {
    const double d = SquaredDistance3D(P, q->Coordinate);
    if (d <= Tolerance && d < bestDist) {
      best = q;
      bestDist = d;
    }
  }
  return best;
}
