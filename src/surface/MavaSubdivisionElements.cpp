// Points, edges and faces of the hull surface: their links, vertex types,
// normals, boundary and leak tests, selection and visibility.
#include <stdexcept>
#include <algorithm>
#include <cmath>

#include "surface/MavaSubdivisionSurface.h"

namespace {

// Absolute distance in Y, in the units of the coordinates. InCentrePlane compares with a strict
// less-than: a point at Y = 0.00005 lies in the plane, one at Y = 0.0001 does not.
constexpr double kCentrePlaneTolerance = 1e-4;

bool InCentrePlane(const TMavasubdivisionPoint* P) { return std::fabs(P->Coordinate.Y) < kCentrePlaneTolerance; }

// The cast is unchecked, so pass only faces taken from a control point or control edge. The result
// is null for a face without a layer, which is why callers test it before use.
TMavaSubdivisionLayer* LayerOf(const TMavaSubdivisionFace* Face) {
  // Faces listed by control elements are control faces.
  return static_cast<const TMavaSubdivisionControlFace*>(Face)->Layer;
}

}  // namespace

// ---------------------------------------------------------------- base

double TMavaSubdivisionBase::DistanceToCursorGL(std::int32_t, std::int32_t, const IMavaOpenGLViewport&,
                                                T3DCoordinate& Point, double& Depth) {
  // The cursor and viewport are ignored and a fixed large distance is reported, so an element type
  // without its own version of this method appears far from any cursor.
  Point = T3DCoordinate{};
  Depth = 1000000.0;
  return 1000000.0;
}

// ---------------------------------------------------------------- points

void TMavasubdivisionPoint::Clear() {
  Coordinate = T3DCoordinate{};
  // FaceList and EdgeList exist only in the listed type, so Listed_ has to be tested before the
  // downcast.
  if (Listed_) {
    auto* self = static_cast<TMavaSubdivisionListedPoint*>(this);
    self->FaceList.Clear();
    self->EdgeList.Clear();
  }
  VertexType = SvRegular;
  // Makes the next GetNormal compute afresh instead of returning the normal of the old position.
  NormalValid = false;
}

// Looks only at the remembered place and returns -1 when it does not hold this point; unlike
// GetIndex it does not fall back on a search. The unsigned cast folds both range checks into one:
// a StepIndex_ of -1 becomes 4294967295 and fails the comparison with Count.
std::int32_t TMavasubdivisionPoint::RefinedIndex() const {
  const std::uint32_t i = (std::uint32_t)StepIndex_;
  return i < (std::uint32_t)Owner->Points.Count() && Owner->Points.Items((std::int32_t)i) == this ? (std::int32_t)i : -1;
}

std::int32_t TMavasubdivisionPoint::GetIndex() const {
  // A refined point keeps its place in Points from the refinement that made
  // it; points made elsewhere (placed copies) fail the check and are
  // searched for.
  const std::uint32_t i = (std::uint32_t)StepIndex_;
  if (i < (std::uint32_t)Owner->Points.Count() && Owner->Points.Items((std::int32_t)i) == this) return (std::int32_t)i;
  return Owner->Points.IndexOf(this);
}

// Takes over type and position only; the links to faces and edges stay those of this point.
void TMavasubdivisionPoint::Assign(const TMavasubdivisionPoint& Source) {
  VertexType = Source.VertexType;
  Coordinate = Source.Coordinate;
}

// The copy gets type and position but no faces or edges here. Curves on the edges around this
// point are redirected to the copy; a curve running through two of those edges gets the
// ReplacePoint call twice.
TMavasubdivisionPoint* TMavasubdivisionPoint::CreateCopy() {
  TMavasubdivisionPoint* copy = Owner->NewRefinedPoint();
  copy->VertexType = VertexType;
  copy->Coordinate = Coordinate;
  // Without control curves no edge has one; this spares a visit to every
  // edge of every point in each refinement step.
  if (Owner->ControlCurves.Count() == 0) return copy;
  for (TMavaSubdivisionEdge* e : Edges())
    if (e->Curve) e->Curve->ReplacePoint(this, copy);
  return copy;
}

bool TMavasubdivisionPoint::IsBoundaryVertex() const {
  for (TMavaSubdivisionEdge* e : Edges())
    if (e->IsBoundary()) return true;
  return false;
}

// Decides by face and edge counts. Inside the surface, four faces pass whatever their shape, six
// must all be triangles, and five must include exactly three triangles, as where three triangles
// meet two quads (3 x 60 + 2 x 90 = 360 degrees).
bool TMavasubdivisionPoint::IsRegularPoint() const {
  const std::int32_t nf = Faces().Count(), ne = Edges().Count();
  auto triangles = [this] {
    int t = 0;
    for (TMavaSubdivisionFace* f : Faces())
      if (f->Points().Count() == 3) ++t;
    return t;
  };
  if (nf == 5 && ne == 5) return triangles() == 3;
  if (nf == 6 && ne == 6) return triangles() == 6;
  if (nf == 4 && ne == 4) return true;
  // What is left to accept is a point on an open border. Where two faces meet there, the two outer
  // edges have one face each and the middle edge has two, so open is 2 and the point is regular.
  // An inner point with three faces gives open = 0 and fails.
  if (ne != 3) return false;
  int open = 0;
  for (TMavaSubdivisionEdge* e : Edges())
    if (e->Faces().Count() == 1) ++open;
  return open == 2;
}

// Sums one contribution per adjoining face and caches the unit result, which is returned until
// something resets NormalValid, as Clear does.
T3DCoordinate TMavasubdivisionPoint::GetNormal() {
  if (NormalValid) return NormalCache();
  T3DCoordinate sum{};
  for (TMavaSubdivisionFace* f : Faces()) {
    const TRefSpan<TMavasubdivisionPoint> pts = f->Points();
    const std::int32_t n = pts.Count();
    if (n <= 4) {
      const std::int32_t i = pts.IndexOf(this);
      if (i < 0) continue;
      // Uses the corner at this point, between its two neighbours in the face. Adding n before the
      // modulo keeps the index positive: for i = 0 in a quad, the previous point is 3 and the next
      // is 1.
      const T3DCoordinate t = TriangleNormal(pts[(i - 1 + n) % n]->Coordinate, Coordinate, pts[(i + 1) % n]->Coordinate);
      AddCoordinate(sum, t);
    } else {
      // The pair last -> first is left out, as the stored shading expects.
      const T3DCoordinate c = f->GetCentre();
      T3DCoordinate part{};
      for (std::int32_t j = 1; j < n; ++j)
        AddCoordinate(part, TriangleNormal(c, pts[j - 1]->Coordinate, pts[j]->Coordinate));
      // Scaled to unit length first, so that a face with many sides does not gain weight from its
      // number of triangles.
      AddCoordinate(sum, UnitVector(part));
    }
  }
  T3DCoordinate& normal = NormalCache();
  normal = UnitVector(sum);
  NormalValid = true;
  return normal;
}

// ---------------------------------------------------------------- control points

std::int32_t TMavaSubdivisionControlPoint::GetIndex() const { return Owner->ControlPoints.IndexOf(this); }

// A locked point silently ignores the move. The new position is stored before the owner is told,
// so both notifications see it. Assign writes Coordinate directly and is therefore not stopped by
// Locked.
void TMavaSubdivisionControlPoint::SetCoordinate(const T3DCoordinate& Value) {
  if (Locked) return;
  Coordinate = Value;
  Owner->NoteNetPointMoved(this);
  Owner->ControlPointMoved();
}

void TMavaSubdivisionControlPoint::Assign(const TMavasubdivisionPoint& Source) {
  TMavasubdivisionPoint::Assign(Source);
  // A source that is not a control point has no lock to copy; this point then keeps its own.
  if (auto* cp = dynamic_cast<const TMavaSubdivisionControlPoint*>(&Source)) Locked = cp->Locked;
  Owner->NetLookChanged();
}

// The base method has already called ReplacePoint on the curves; this one also exchanges the entry
// in each curve's own ControlPoints list.
TMavasubdivisionPoint* TMavaSubdivisionControlPoint::CreateCopy() {
  TMavasubdivisionPoint* copy = TMavasubdivisionPoint::CreateCopy();
  if (Owner->ControlCurves.Count() == 0) return copy;
  for (TMavaSubdivisionEdge* e : Edges()) {
    TMavaSubdivisionControlCurve* curve = e->Curve;
    if (!curve) continue;
    const int k = curve->ControlPoints.IndexOf(this);
    // A curve met through a second edge may already have had its entry exchanged, in which case
    // the search no longer finds this point.
    if (k >= 0) curve->ControlPoints.SetData(k, copy);
  }
  return copy;
}

// The selection list changes only when the flag does, which keeps a point from being added twice.
// The select event fires on each call, even if nothing changed.
void TMavaSubdivisionControlPoint::SetSelected(bool Value) {
  if (Value != Selected_) {
    Selected_ = Value;
    Owner->NetLookChanged();
    if (Value)
      Owner->SelectedControlPoints.Add(this);
    else
      Owner->SelectedControlPoints.Remove(this);
  }
  Owner->FireSelectItem(this);
}

void TMavaSubdivisionControlPoint::SetLocked(bool Value) {
  if (Value == Locked) return;
  Locked = Value;
  Owner->NetLookChanged();  // drawn grey
}

// A border point off the centre plane is a leak. In the plane it is closed only if all faces
// around it are on symmetric layers: all symmetric gives false, while a mixture or none symmetric
// gives true. A face without a layer counts as not symmetric.
bool TMavaSubdivisionControlPoint::IsLeak() const {
  if (!IsBoundaryVertex()) return false;
  if (!InCentrePlane(this)) return true;
  bool first = true, symmetric = false;
  for (TMavaSubdivisionEdge* e : Edges()) {
    for (TMavaSubdivisionFace* f : e->Faces()) {
      TMavaSubdivisionLayer* layer = LayerOf(f);
      const bool s = layer && layer->GetSymmetric();
      if (first) {
        symmetric = s;
        first = false;
      } else if (s != symmetric) {
        return true;
      }
    }
  }
  return !symmetric;
}

bool TMavaSubdivisionControlPoint::IsVisible() const {
  if (Owner->ShowControlNet) {
    for (TMavaSubdivisionFace* f : Faces()) {
      TMavaSubdivisionLayer* layer = LayerOf(f);
      if (layer && layer->GetVisible()) {
        if (!Owner->ShowLeakPointsOnly || IsLeak()) return true;
        // IsLeak does not depend on the face, so once one visible layer is found, trying further
        // faces could not change the answer.
        break;
      }
    }
  }
  // A point without faces has no layer to hide it and is shown even when the control net is off.
  if (Faces().Empty()) return true;
  // A selected curve through the point shows it even if the net is off or the leak filter has
  // rejected it.
  if (Owner->NumberOfControlCurves() > 0)
    for (TMavaSubdivisionEdge* e : Edges())
      if (e->Curve && e->Curve->GetSelected()) return true;
  return false;
}

// The order of the tests sets the priority: selection, lock, leak, then vertex type. A locked leak
// point is therefore drawn grey, not in the leak colour.
TColor TMavaSubdivisionControlPoint::GetColor() const {
  if (Selected_) return Owner->SelectColor;
  if (Locked) return 0x808080;
  if (IsLeak()) return Owner->LeakPointColor;
  switch (VertexType) {
    case SvCrease: return Owner->CreasePointColor;
    case SvDart: return Owner->DartPointColor;
    case SvCorner: return Owner->CornerPointColor;
    default: return Owner->RegularPointColor;
  }
}

// ---------------------------------------------------------------- edges

void TMavaSubdivisionEdge::Clear() {
  StartPoint = EndPoint = nullptr;
  Curve = nullptr;
  if (Listed_) static_cast<TMavaSubdivisionListedEdge*>(this)->FaceList.Clear();
  // Written directly instead of through SetCrease, so neither vertex types nor the owner's state
  // are updated from here.
  Crease = false;
  ControlEdge = false;
}

// With one face left the edge becomes a border and is creased; with none left the crease is
// removed. With two or more left it stays as it was. A face not in the list changes nothing.
void TMavaSubdivisionListedEdge::DeleteFace(TMavaSubdivisionFace* Face) {
  if (!FaceList.Remove(Face)) return;
  if (FaceList.Count() == 1)
    SetCrease(true);
  else if (FaceList.Count() == 0)
    SetCrease(false);
}

double TMavaSubdivisionEdge::Length() const {
  if (!StartPoint || !EndPoint) return 0.0;
  return Distance3D(StartPoint->Coordinate, EndPoint->Coordinate);
}

std::int32_t TMavaSubdivisionEdge::GetIndex() const {
  std::int32_t i = Owner->Edges.IndexOf(this);
  if (i >= 0) return i;
  i = Owner->ControlEdges.IndexOf(static_cast<const TMavaSubdivisionControlEdge*>(this));
  // An edge found in neither list also yields 0, so a result of 0 does not prove that the edge is
  // the first one.
  return i >= 0 ? i : 0;
}

// An edge with a single face is a border unless both ends lie in the centre plane. Ends at Y = 0
// and Y = 0 give false; ends at Y = 0 and Y = 2 give true.
bool TMavaSubdivisionEdge::IsBoundary() const {
  if (Faces().Count() != 1) return false;
  return !(StartPoint && EndPoint && InCentrePlane(StartPoint) && InCentrePlane(EndPoint));
}

// Derives the type from the number of creased edges at the point: 0 regular, 1 dart, 2 crease, 3
// or more corner. An existing corner is kept, except that it turns into a crease when it has more
// than one face and exactly two creased edges.
void TMavaSubdivisionEdge::UpdateVertexType(TMavasubdivisionPoint* Point) {
  if (!Point) return;
  int creases = 0;
  for (TMavaSubdivisionEdge* e : Point->Edges())
    if (e->Crease) ++creases;
  if (Point->VertexType != SvCorner) {
    Point->VertexType = creases == 0 ? SvRegular : creases == 1 ? SvDart : creases == 2 ? SvCrease : SvCorner;
  } else if (Point->Faces().Count() > 1 && creases == 2) {
    Point->VertexType = SvCrease;
  }
}

void TMavaSubdivisionEdge::SetCrease(bool Value) {
  // An edge with one face must stay creased, so a request to clear it is turned into true before
  // the comparison below.
  if (Faces().Count() == 1) Value = true;
  if (Value == Crease) return;
  Crease = Value;
  Owner->NetLookChanged();
  // Has to follow the change of Crease, because the recount at both ends includes this edge.
  UpdateVertexType(StartPoint);
  UpdateVertexType(EndPoint);
  if (Owner->GetBuild()) Owner->SetBuild(false);
}

void TMavaSubdivisionEdge::Assign(const TMavaSubdivisionEdge& Source) {
  Crease = Source.Crease;
  ControlEdge = Source.ControlEdge;
}

// Finds the edge that continues this one across P, or null at a corner or irregular point. With
// four quads around P, both side edges share a face with this edge and are passed over, leaving
// the opposite one. The crease flag must match too, so a crease line is not continued by a smooth
// edge.
TMavaSubdivisionEdge* TMavaSubdivisionEdge::NextEdgeAt(TMavasubdivisionPoint* P) {
  if (!P || P->VertexType == SvCorner || !P->IsRegularPoint()) return nullptr;
  for (TMavaSubdivisionEdge* e : P->Edges()) {
    if (e == this || e->Crease != Crease) continue;
    bool shares = false;
    for (TMavaSubdivisionFace* f : e->Faces())
      if (Faces().Contains(f)) {
        shares = true;
        break;
      }
    if (shares) continue;
    // Both edges start at the same point, so the found one is reversed to make the two run head to
    // tail. The search thus can modify the edge it returns.
    if (e->StartPoint == StartPoint) e->SwapPoints();
    return e;
  }
  return nullptr;
}

// ---------------------------------------------------------------- control edges

std::int32_t TMavaSubdivisionControlEdge::GetIndex() const { return Owner->ControlEdges.IndexOf(this); }

// Counts only faces on layers used in hydrostatics. None gives false. One gives true, unless its
// layer is symmetric and the edge lies in the centre plane. Two or more give true only when
// symmetric and non-symmetric layers meet here.
bool TMavaSubdivisionControlEdge::IsBoundary() const {
  int count = 0;
  bool firstSymmetric = false, mixed = false;
  TMavaSubdivisionLayer* only = nullptr;
  for (TMavaSubdivisionFace* f : Faces()) {
    TMavaSubdivisionLayer* layer = LayerOf(f);
    if (!layer || !layer->GetUseInHydrostatics()) continue;
    if (count == 0) {
      firstSymmetric = layer->GetSymmetric();
      only = layer;
    } else if (layer->GetSymmetric() != firstSymmetric) {
      mixed = true;
    }
    ++count;
  }
  if (count == 0) return false;
  if (count == 1) {
    const bool centre = StartPoint && EndPoint && std::fabs(StartPoint->Coordinate.Y) <= kCentrePlaneTolerance &&
                        std::fabs(EndPoint->Coordinate.Y) <= kCentrePlaneTolerance;
    return !(only->GetSymmetric() && centre);
  }
  return mixed;
}

// An edge with one face counts whether or not that face is selected. Between two faces, exactly
// one must be selected; with any other number of faces the answer is false.
bool TMavaSubdivisionControlEdge::IsBoundaryOfSelection() const {
  if (Faces().Count() == 1) return true;
  if (Faces().Count() == 2) {
    const bool a = static_cast<TMavaSubdivisionControlFace*>(Faces()[0])->GetSelected();
    const bool b = static_cast<TMavaSubdivisionControlFace*>(Faces()[1])->GetSelected();
    return a != b;
  }
  return false;
}

// With two or more hydrostatic faces already present, the edge qualifies only if there is an
// active layer and that layer is left out of hydrostatics.
bool TMavaSubdivisionControlEdge::IsValidBoundary() const {
  int hydrostatic = 0;
  for (TMavaSubdivisionFace* f : Faces()) {
    TMavaSubdivisionLayer* layer = LayerOf(f);
    if (layer && layer->GetUseInHydrostatics()) ++hydrostatic;
  }
  if (hydrostatic <= 1) return true;
  TMavaSubdivisionLayer* active = Owner->ActiveLayer;
  return !(active == nullptr || active->GetUseInHydrostatics());
}

void TMavaSubdivisionControlEdge::SetSelected(bool Value) {
  if (Value != Selected_) {
    Selected_ = Value;
    Owner->NetLookChanged();
    if (Value)
      Owner->SelectedControlEdges.Add(this);
    else
      Owner->SelectedControlEdges.Remove(this);
  }
  Owner->FireSelectItem(this);
}

bool TMavaSubdivisionControlEdge::IsVisible() const {
  if (Owner->ShowControlNet)
    for (TMavaSubdivisionFace* f : Faces()) {
      TMavaSubdivisionLayer* layer = LayerOf(f);
      if (layer && layer->GetVisible()) return true;
    }
  return Curve && Curve->GetSelected();
}

// Sets or removes the crease by the angle between the two faces. The absolute value makes opposite
// point orders harmless: a product of -0.9 is treated like 0.9 and gives a smooth edge, whereas
// 0.3 gives a crease. Edges without exactly two faces are left alone.
void TMavaSubdivisionControlEdge::AutoCrease() {
  if (Faces().Count() != 2) return;
  const double d = DotProduct(Faces()[0]->AverageNormal(), Faces()[1]->AverageNormal());
  SetCrease(std::fabs(d) < 0.5);
}

// ---------------------------------------------------------------- faces

void TMavaSubdivisionListedFace::AddPoint(TMavasubdivisionPoint* Point) {
  // A face with a list of its own is made of points with lists of their own
  // (a refined level's points cannot take new faces).
  if (!Point->HasOwnLists()) throw std::logic_error("AddPoint: a point of a refined level");
  // Face and point must refer to each other, so both lists are extended together. The check above
  // comes first so that a throw leaves both untouched.
  PointList.Append(Point, ListArena());
  static_cast<TMavaSubdivisionListedPoint*>(Point)->AddFace(this);
}

// Edge i runs from point i - 1 to point i, and edge 0 closes the outline: in a quad, edge 0 joins
// points 3 and 0, and edge 1 joins points 0 and 1.
TMavaSubdivisionEdge* TMavaSubdivisionFace::GetEdge(std::int32_t Index) const {
  const TRefSpan<TMavasubdivisionPoint> pts = Points();
  const std::int32_t n = pts.Count();
  TMavasubdivisionPoint* p = pts.Get(Index);
  TMavasubdivisionPoint* q = pts.Get(Index == 0 ? n - 1 : Index - 1);
  if (!p || !q || p == q) return nullptr;
  return Owner->EdgeExists(q, p);
}

// The mean of the corner points, not the centroid of the area. Fewer than two points give the
// origin.
T3DCoordinate TMavaSubdivisionFace::GetCentre() const {
  const TRefSpan<TMavasubdivisionPoint> pts = Points();
  const std::int32_t n = pts.Count();
  if (n < 2) return T3DCoordinate{};
  T3DCoordinate c{};
  for (TMavasubdivisionPoint* p : pts) AddCoordinate(c, p->Coordinate);
  return ScalePoint(1.0 / n, c);
}

// Averages the normals of a fan around the centre, including the closing triangle from last to
// first point. The mean is not scaled back to unit length. Returns the number of points, with a
// zero normal when that is 0.
std::int32_t TMavaSubdivisionFace::AverageNormal(T3DCoordinate& Normal) const {
  const TRefSpan<TMavasubdivisionPoint> pts = Points();
  const std::int32_t n = pts.Count();
  Normal = T3DCoordinate{};
  if (n == 0) return 0;
  T3DCoordinate c{};
  for (TMavasubdivisionPoint* p : pts) AddCoordinate(c, p->Coordinate);
  c = ScalePoint(1.0 / n, c);
  for (std::int32_t i = 0; i < n; ++i)
    AddCoordinate(Normal, TriangleNormal(c, pts[i == 0 ? n - 1 : i - 1]->Coordinate, pts[i]->Coordinate));
  Normal = ScalePoint(1.0 / n, Normal);
  return n;
}

// Adds up a fan from point 0: a quad gives triangles 0-1-2 and 0-2-3. Fewer than three points give
// 0.
double TMavaSubdivisionFace::Area() const {
  double a = 0.0;
  const TRefSpan<TMavasubdivisionPoint> pts = Points();
  const std::int32_t n = pts.Count();
  for (std::int32_t i = 2; i < n; ++i)
    a += TriangleArea(pts[0]->Coordinate, pts[i - 1]->Coordinate, pts[i]->Coordinate);
  return a;
}

// ---------------------------------------------------------------- control faces

TMavaSubdivisionControlFace::~TMavaSubdivisionControlFace() { DropRefinement(); }

void TMavaSubdivisionControlFace::DropMeshes() {
  // The layers' draw caches hold this face's triangles.
  if (Owner) ++Owner->DrawGeneration_, ++Owner->TopologyGeneration_;
}

void TMavaSubdivisionControlFace::DropRefinement() {
  // The refined elements live in the surface's level store; dropping the
  // references (and their memory) is all that is needed here.
  Children.clear();
  ChildEdges.clear();
  BoundaryEdges.clear();
  ChildPoints.clear();
  DropMeshes();
}

void TMavaSubdivisionControlFace::Clear() {
  DropRefinement();
  TMavaSubdivisionListedFace::Clear();
  // Only the reference is reset; unlike SetLayer, this does not call DeleteControlFace on the
  // layer.
  Layer = nullptr;
}

TMavaSubdivisionControlEdge* TMavaSubdivisionControlFace::GetControlEdge(std::int32_t Index) const {
  return static_cast<TMavaSubdivisionControlEdge*>(TMavaSubdivisionFace::GetEdge(Index));
}

void TMavaSubdivisionControlFace::SetSelected(bool Value) {
  if (Value != Selected_) {
    Selected_ = Value;
    // Faces have their own look counter, where points and edges report through NetLookChanged.
    ++Owner->FaceLookGeneration_;
    if (Value)
      Owner->SelectedControlFaces.Add(this);
    else
      Owner->SelectedControlFaces.Remove(this);
  }
  Owner->FireSelectItem(this);
}

bool TMavaSubdivisionControlFace::IsVisible() const { return Layer && Layer->GetVisible(); }

TColor TMavaSubdivisionControlFace::GetColor() const {
  if (Selected_) return Owner->SelectColor;
  return Layer ? Layer->GetColor() : Owner->LayerColor;
}

// Leaves the old layer before joining the new one, so the face is not listed in both. Null stands
// for the active layer, but a face that has no layer returns at the first test and stays without
// one.
void TMavaSubdivisionControlFace::SetLayer(TMavaSubdivisionLayer* Value) {
  if (Value == Layer) return;
  if (Layer) Layer->DeleteControlFace(this);
  Layer = Value ? Value : Owner->ActiveLayer;
  if (Layer) Layer->AddControlFace(this);
  DropMeshes();
}

// Without children the box comes from the face's own corners. With them it is built afresh from
// the refined points alone, and those points are collected in ChildPoints.
void TMavaSubdivisionControlFace::CalculateExtents() {
  Min = Max = Points().Count() ? Points()[0]->Coordinate : T3DCoordinate{};
  ChildPoints.clear();
  if (Children.empty()) {
    for (TMavasubdivisionPoint* p : Points()) MinMax(p->Coordinate, Min, Max);
    return;
  }
  // Only a size to reserve, counted as for a quad: at level 2 each side has 4 + 1 = 5 points, so
  // 25 in all.
  const std::size_t side = (std::size_t(1) << Owner->SubdivisionLevel) + 1;
  std::vector<TMavasubdivisionPoint*> found;
  found.reserve(side * side);
  Min = Max = Children[0]->Points()[0]->Coordinate;
  for (TMavaSubdivisionFace* child : Children)
    for (TMavasubdivisionPoint* p : child->Points())
      if (!p->Collected_) {
        // Neighbouring children share points; the mark lets each be taken once without a lookup in
        // found.
        p->Collected_ = true;
        MinMax(p->Coordinate, Min, Max);
        found.push_back(p);
      }
  // The marks sit on the points themselves, so they must be cleared before returning, or the next
  // call would skip these points. For the same reason, calls for faces that share points must not
  // overlap.
  for (TMavasubdivisionPoint* p : found) p->Collected_ = false;
  // Distinct points in creation order.
  std::sort(found.begin(), found.end(),
            [](const TMavasubdivisionPoint* a, const TMavasubdivisionPoint* b) { return a->Serial < b->Serial; });
  ChildPoints.Assign(std::move(found));
}

// Uses the edge numbering of GetEdge, and passes over sides for which no edge is found.
void TMavaSubdivisionControlFace::AutoCreaseEdges() {
  const std::int32_t n = Points().Count();
  for (std::int32_t i = 0; i < n; ++i)
    if (TMavaSubdivisionControlEdge* e = GetControlEdge(i)) e->AutoCrease();
}
