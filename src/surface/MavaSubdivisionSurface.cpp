// The hull surface object: lifecycle, lists, layers bookkeeping, selection,
// build state, extents, copying a net, and the operations that grow the
// control net (points, edges, faces, boundary creases).
#include "surface/MavaSubdivisionSurface.h"

#include <cstdlib>
#include <algorithm>
#include <cmath>

#include "platform/DialogService.h"
#include "platform/Translate.h"

// ---------------------------------------------------------------- lifecycle

TMavaSubdivisionSurface::TMavaSubdivisionSurface() = default;

// Construction takes two steps, the defaulted constructor and then Initialize on the finished
// object. NewInstance comes through here as well, so a surface made through a base pointer gets
// the same setup.
std::unique_ptr<TMavaSubdivisionSurface> TMavaSubdivisionSurface::Create() {
  std::unique_ptr<TMavaSubdivisionSurface> surface(new TMavaSubdivisionSurface());
  surface->Initialize();
  return surface;
}

std::unique_ptr<TMavaEntity> TMavaSubdivisionSurface::NewInstance() const { return Create(); }

// DestroyNet has to run while the layers still exist, because it empties each layer's Items after
// deleting the faces they point to.
TMavaSubdivisionSurface::~TMavaSubdivisionSurface() {
  DestroyNet();
  Layers.clear();
}

// The order matters. Dropping the selection writes a flag into each selected element, and dropping
// the refined mesh calls into faces and curves, so both come before any delete. The faces are
// deleted through RefinedFaces, after which ControlFaces, PlacedFaces and the layers' Items hold
// dead pointers and are merely emptied. The layers themselves stay; Clear and the destructor
// remove them.
void TMavaSubdivisionSurface::DestroyNet() {
  DestroyOctree();
  DropSelection();
  DropRefinedMesh();
  for (TMavaSubdivisionControlFace* f : RefinedFaces()) delete f;
  ControlFaces.Clear();
  PlacedFaces.Clear();
  for (auto& layer : Layers) layer->Items.Clear();
  for (TMavaSubdivisionControlCurve* c : ControlCurves) delete c;
  ControlCurves.Clear();
  for (TMavaSubdivisionControlEdge* e : ControlEdges) delete e;
  ControlEdges.Clear();
  for (TMavaSubdivisionControlPoint* p : ControlPoints) delete p;
  ControlPoints.Clear();
}

// Leaves a net without elements but with one fresh, active layer. LastLayerID goes back to -1
// before AddNewLayer asks for a number, and ActiveLayer is set to null because the layer it
// pointed to went with Layers. SubdivisionLevel can be written directly, since SetBuild(false) has
// already dropped everything that depended on it.
void TMavaSubdivisionSurface::Clear() {
  TMavaEntity::Clear();
  DestroyNet();
  Layers.clear();
  ActiveLayer = nullptr;
  LastLayerID = -1;
  AddNewLayer();
  SetBuild(false);
  ShowBothSides = false;
  ShowControlNet = true;
  ShowInteriorEdges = false;
  NetChecked = false;
  SubdivisionLevel = 1;
  ShowNormals = true;
  ShowLeakPointsOnly = false;
  ShadeUnderwater = false;
  SplitSectionLocation = 1e10;
  UseLimitPoints = true;
  CreaseEdgeThickness = 2;
}

// ---------------------------------------------------------------- refined elements

TMavaSubdivisionListedPoint* TMavaSubdivisionSurface::NewRefinedPoint() {
  // The level store is made on demand, so a refined element can be made one by one even after
  // DropRefinedMesh has dropped the store. The point lies in the store's arena: it must not be
  // deleted on its own, its destructor is not run, and the pointer dies when Level_ is reset.
  // Pooled_ marks it as such. Edges and faces below follow the same rules.
  if (!Level_) Level_ = std::make_unique<TLevelStore>();
  TMavaSubdivisionListedPoint* p = Level_->Points.New<TMavaSubdivisionListedPoint>(this);
  p->Pooled_ = true;
  return p;
}

TMavaSubdivisionListedEdge* TMavaSubdivisionSurface::NewRefinedEdge() {
  if (!Level_) Level_ = std::make_unique<TLevelStore>();
  TMavaSubdivisionListedEdge* e = Level_->Edges.New<TMavaSubdivisionListedEdge>(this);
  e->Pooled_ = true;
  return e;
}

TMavaSubdivisionListedFace* TMavaSubdivisionSurface::NewRefinedFace() {
  if (!Level_) Level_ = std::make_unique<TLevelStore>();
  TMavaSubdivisionListedFace* f = Level_->Faces.New<TMavaSubdivisionListedFace>(this);
  f->Pooled_ = true;
  return f;
}

// ---------------------------------------------------------------- build state

void TMavaSubdivisionSurface::DropRefinedMesh() {
  // Everything that refers to the level is let go before the level itself: first the replay data,
  // then each face's refinement, the point and edge lists and the curves' references, and Level_
  // last. Resetting Level_ earlier would leave those steps working on freed elements.
  FaceBoxesMade_ = false;
  PositionsStale_ = RecordReplay_ = false;
  Replay_.reset();
  ReplayBoxSlot_.clear();
  ReplayNet_.clear();
  // Refined faces exist only while a level does; without one there is
  // nothing to walk (SetBuild(false) runs after every small edit).
  if (Level_) {
    const std::int32_t n = ControlFaces.Count();
    std::int32_t k = 0;
    for (TMavaSubdivisionControlFace* f : RefinedFaces()) {
      // Asks for the face four places ahead while this one is being dropped. With n = 10, k = 0
      // asks for Items(4) and k = 5 for Items(9), after which the test stops the requests. It is a
      // hint for speed, and the dropping itself does not depend on it.
      if (k + 4 < n) ControlFaces.Items(k + 4)->PrefetchRefinement();
      ++k;
      f->DropRefinement();
    }
  }
  // The lists give their memory back too (kept, it would sit beside the
  // next refinement's arrays, which need more of it than they do).
  Points.Clear();
  Edges.Clear();
  // Curves must not keep references into the level that is going away.
  for (TMavaSubdivisionControlCurve* c : ControlCurves) c->ResetRefinement();
  // (No store is kept for the next refinement: the memory goes back to the
  // allocator, where the next refinement's arrays find it too, and a kept
  // store would sit beside those arrays.)
  Level_.reset();
  // From here the counts and GetPoint and GetEdge fall back to the control net, as Points and
  // Edges are empty.
  CurrentSubdivisionLevel = 0;
  GaussianCurvature.clear();
  MinGaussianCurvature = 0.0;
  MaxGaussianCurvature = 0.0;
}

// Setting true just passes the flag to the base class. Setting false throws away all that is
// derived from the net, and does so even when the surface was not built, so every method that
// changes the net can call it without asking first. The generation counters therefore go up on
// each such call.
void TMavaSubdivisionSurface::SetBuild(bool Value) {
  TMavaEntity::SetBuild(Value);
  if (Value) return;
  ++DrawGeneration_;
  ++TopologyGeneration_;
  ++NetLookGeneration_;
  ++FaceLookGeneration_;
  // The octree goes too, so a later AddControlPoint that looks for existing points scans the edges
  // and points until an octree is made again.
  DestroyOctree();
  SectionArrays_.reset();
  HullFlatFaces_.reset();
  DropRefinedMesh();
  for (TMavaSubdivisionControlCurve* c : ControlCurves) c->SetBuild(false);
  // A failed refinement says something about the old net only, so the mark is removed once the net
  // or its settings change.
  RefinementFailed_ = false;
}

void TMavaSubdivisionSurface::SetSubdivisionLevel(std::uint8_t Value) {
  // Clamping comes before the comparison: a request for 7 on a surface at level 4 becomes 4 and
  // returns without dropping the mesh. Level 0 is accepted.
  if (Value > 4) Value = 4;
  if (Value == SubdivisionLevel) return;
  SubdivisionLevel = Value;
  SetBuild(false);
}

void TMavaSubdivisionSurface::ControlBox() {
  if (ControlPoints.Count() == 0) {
    // An empty net gets a unit box, so that the box has a size in each direction.
    Min = T3DCoordinate{0, 0, 0};
    Max = T3DCoordinate{1, 1, 1};
    return;
  }
  // The box starts at the first point and not at the old values or the origin, which would
  // otherwise stay inside it even where the net does not reach them.
  Min = Max = ControlPoints.Items(0)->Coordinate;
  for (TMavaSubdivisionControlPoint* p : ControlPoints) MinMax(p->Coordinate, Min, Max);
}

void TMavaSubdivisionSurface::Extents(T3DCoordinate& AMin, T3DCoordinate& AMax) {
  // AMin and AMax are widened, not set, so the caller must start them with a box of its own.
  // Rebuild can leave Build false, which is why the flag is tested again below.
  if (!Build) Rebuild();
  // Without faces, or when the net could not be refined, the box of the
  // control points stands for the surface.
  if (ControlFaces.Count() == 0 || !Build) {
    MinMax(Min, AMin, AMax);
    MinMax(Max, AMin, AMax);
    return;
  }
  for (auto& layer : Layers) layer->Extents(AMin, AMax);
  // Points without faces belong to no layer's faces, so the layers' boxes miss them and they are
  // added here.
  for (TMavaSubdivisionControlPoint* p : ControlPoints)
    if (p->Faces().Empty()) MinMax(p->Coordinate, AMin, AMax);
}

// ---------------------------------------------------------------- counts and accessors

std::int32_t TMavaSubdivisionSurface::NumberOfPoints() const {
  // The refined points count when there are any, otherwise the control points. GetPoint makes the
  // same choice, so an index is good only until the mesh is dropped or rebuilt: after
  // SetBuild(false) the same number means a control point. The edge methods work the same way.
  return Points.Count() ? Points.Count() : ControlPoints.Count();
}

TMavasubdivisionPoint* TMavaSubdivisionSurface::GetPoint(std::int32_t i) const {
  return Points.Count() ? Points.Items(i) : ControlPoints.Items(i);
}

std::int32_t TMavaSubdivisionSurface::NumberOfEdges() const {
  return Edges.Count() ? Edges.Count() : ControlEdges.Count();
}

TMavaSubdivisionEdge* TMavaSubdivisionSurface::GetEdge(std::int32_t i) const {
  return Edges.Count() ? Edges.Items(i) : ControlEdges.Items(i);
}

std::int32_t TMavaSubdivisionSurface::NumberOfFaces() const {
  // Sums the children of the control faces. Unlike points and edges, there is no fallback to the
  // number of control faces, and PlacedFaces are not counted.
  std::int32_t n = 0;
  for (TMavaSubdivisionControlFace* f : ControlFaces) n += f->NumberOfChildren();
  return n;
}

std::int32_t TMavaSubdivisionSurface::NumberOfLockedPoints() const {
  std::int32_t n = 0;
  for (TMavaSubdivisionControlPoint* p : ControlPoints)
    if (p->Locked) ++n;
  return n;
}

std::int32_t TMavaSubdivisionSurface::NumberOfSelectedLockedPoints() const {
  std::int32_t n = 0;
  for (TMavaSubdivisionControlPoint* p : SelectedControlPoints)
    if (p->Locked) ++n;
  return n;
}

bool TMavaSubdivisionSurface::ContainsControlPoint(const TMavaSubdivisionControlPoint* Point) const {
  return ControlPoints.IndexOf(Point) >= 0;
}

// A bad index is reported to the user and answered with the last layer: with three layers, both -1
// and 5 give Layers[2]. The result is null only when there are no layers, so callers must still
// test it.
TMavaSubdivisionLayer* TMavaSubdivisionSurface::GetLayer(std::int32_t i) {
  if (i >= 0 && i < NumberOfLayers()) return Layers[i].get();
  TMavaSubdivisionLayer* last = Layers.empty() ? nullptr : Layers.back().get();
  std::string text = Translate("Invalid layer index encountered!");
  if (last) text += "\r\n" + Translate("Face has been added to layer: ") + last->GetName();
  MessageDlg(text, mtError, mbOK);
  return last;
}

// ---------------------------------------------------------------- layers

void TMavaSubdivisionSurface::SetActiveLayer(TMavaSubdivisionLayer* Layer) {
  ActiveLayer = Layer;
  FireChangeActiveLayer(Layer);
}

// The layer is stored and numbered before the events go out, so a handler finds it in Layers with
// its LayerID set. The surface owns it; the returned pointer is good until Layers is cleared.
TMavaSubdivisionLayer* TMavaSubdivisionSurface::AddNewLayer() {
  Layers.push_back(TMavaSubdivisionLayer::Create(this));
  TMavaSubdivisionLayer* layer = Layers.back().get();
  layer->LayerID = NewLayerID();
  SetActiveLayer(layer);
  FireChangeLayerData(this);
  FireChangeActiveLayer(layer);
  return layer;
}

// ---------------------------------------------------------------- selection

void TMavaSubdivisionSurface::DropSelection() {
  // Each selected element is recorded twice, by its Selected_ flag and by its place in a list. The
  // flags are reset through the lists, so this must happen before the lists are emptied and while
  // the elements are alive. No event is fired, which lets DestroyNet use it during teardown;
  // ClearSelection adds the event.
  ++NetLookGeneration_;
  ++FaceLookGeneration_;
  for (TMavaSubdivisionControlPoint* p : SelectedControlPoints) p->Selected_ = false;
  for (TMavaSubdivisionControlEdge* e : SelectedControlEdges) e->Selected_ = false;
  for (TMavaSubdivisionControlFace* f : SelectedControlFaces) f->Selected_ = false;
  for (TMavaSubdivisionControlCurve* c : SelectedControlCurves) c->Selected_ = false;
  SelectedControlPoints.Clear();
  SelectedControlEdges.Clear();
  SelectedControlFaces.Clear();
  SelectedControlCurves.Clear();
}

void TMavaSubdivisionSurface::ClearSelection() {
  DropSelection();
  FireSelectItem(nullptr);
}

// ---------------------------------------------------------------- copying a net

void TMavaSubdivisionSurface::Assign(const TMavaEntity& Source) {
  // Without this test, Clear would destroy the net that is about to be copied. A source of another
  // kind has just its base part copied, and the surface stays as Clear left it.
  if (&Source == this) return;
  Clear();
  TMavaEntity::Assign(Source);
  const auto* src = dynamic_cast<const TMavaSubdivisionSurface*>(&Source);
  if (!src) return;

  // Pointers of the source are translated into the copy by position. The source's points and edges
  // are sorted by Serial, and the copies are added in that same order, so srcPoints[k] corresponds
  // to ControlPoints.Items(k), and edges likewise. No element may be skipped while copying, or all
  // later positions would shift.
  auto bySerial = [](const TSerialObject* a, const TSerialObject* b) { return a->Serial < b->Serial; };
  std::vector<const TMavaSubdivisionControlPoint*> srcPoints(src->ControlPoints.begin(), src->ControlPoints.end());
  std::vector<const TMavaSubdivisionControlEdge*> srcEdges(src->ControlEdges.begin(), src->ControlEdges.end());
  std::sort(srcPoints.begin(), srcPoints.end(), bySerial);
  std::sort(srcEdges.begin(), srcEdges.end(), bySerial);
  auto indexOf = [&bySerial](const auto& sorted, const TSerialObject* item) -> std::ptrdiff_t {
    if (!item) return -1;
    // A binary search by Serial, then a comparison of the pointers themselves. With serials 3, 7
    // and 9, the item with 7 gives 1, while a foreign item with 8 lands on 9, differs from it and
    // gives -1. Just the first element with a serial is compared, so serials must not repeat
    // within a list.
    auto it = std::lower_bound(sorted.begin(), sorted.end(), item, bySerial);
    return it != sorted.end() && *it == item ? it - sorted.begin() : -1;
  };

  // Layers: fresh ones with the source's settings and names.
  Layers.clear();
  // The layer that Clear had just made is gone again, so the pointer to it must go as well. One
  // new layer per source layer, in the same order, keeps the layer indices equal, which the faces
  // below rely on.
  ActiveLayer = nullptr;
  Layers.reserve(src->Layers.size());
  for (const auto& srcLayer : src->Layers) {
    TMavaSubdivisionLayer* layer = AddNewLayer();
    layer->Assign(*srcLayer);
    layer->FName = srcLayer->Name();
    layer->Items.SetCapacity(srcLayer->Items.Count());
  }

  ControlPoints.SetCapacity((int)srcPoints.size());
  for (const TMavaSubdivisionControlPoint* sp : srcPoints) {
    auto* p = new TMavaSubdivisionControlPoint(this);
    ControlPoints.Add(p);
    p->Assign(*sp);
    // Room for the final number of faces and edges is taken once, so linking does not have to grow
    // the lists step by step. The null arena means heap storage that the list frees itself.
    p->FaceList.Reserve(sp->Faces().Count(), nullptr);
    p->EdgeList.Reserve(sp->Edges().Count(), nullptr);
  }

  ControlEdges.SetCapacity((int)srcEdges.size());
  for (const TMavaSubdivisionControlEdge* se : srcEdges) {
    auto* e = new TMavaSubdivisionControlEdge(this);
    // The edge is added even when one of its ends is not found, because its position must keep
    // matching srcEdges. It is then left without being linked to any point here.
    ControlEdges.Add(e);
    const std::ptrdiff_t s = indexOf(srcPoints, static_cast<const TMavaSubdivisionControlPoint*>(se->StartPoint));
    const std::ptrdiff_t t = indexOf(srcPoints, static_cast<const TMavaSubdivisionControlPoint*>(se->EndPoint));
    if (s >= 0 && t >= 0) {
      e->StartPoint = ControlPoints.Items((int)s);
      e->EndPoint = ControlPoints.Items((int)t);
      WithOwnLists(e->StartPoint)->AddEdge(e);
      WithOwnLists(e->EndPoint)->AddEdge(e);
    }
    e->Assign(*se);
    e->FaceList.Reserve(se->Faces().Count(), nullptr);
  }

  ControlFaces.SetCapacity(src->ControlFaces.Count());
  for (const TMavaSubdivisionControlFace* sf : src->ControlFaces) {
    auto* f = new TMavaSubdivisionControlFace(this);
    ControlFaces.Add(f);
    f->PointList.Reserve(sf->Points().Count(), nullptr);
    // The corners keep the source's order, which defines the outline of the face and the edge that
    // belongs to each corner number.
    for (TMavasubdivisionPoint* sp : sf->Points()) {
      const std::ptrdiff_t k = indexOf(srcPoints, static_cast<const TMavaSubdivisionControlPoint*>(sp));
      if (k >= 0) f->AddPoint(ControlPoints.Items((int)k));
    }
    for (std::int32_t i = 0; i < sf->Points().Count(); ++i) {
      const std::ptrdiff_t k = indexOf(srcEdges, sf->GetControlEdge(i));
      if (k >= 0) ControlEdges.Items((int)k)->AddFace(f);
    }
    if (sf->Layer) {
      const int li = sf->Layer->GetLayerIndex();
      if (li >= 0 && li < NumberOfLayers()) Layers[li]->AddControlFace(f, false);
    }
  }
  SetBuild(false);
  // Written directly: nothing is built at this point, so the setter would have nothing to drop.
  SubdivisionLevel = src->SubdivisionLevel;
}

// ---------------------------------------------------------------- building the net

TMavaSubdivisionControlPoint* TMavaSubdivisionSurface::AddControlPoint(const T3DCoordinate& P, bool CheckExisting,
                                                                       double Tolerance) {
  // The scan compares squared distances with Tolerance, so there it is a squared length: 1e-5
  // reaches about 0.0032. The first match is returned, not the nearest.
  if (CheckExisting) {
    if (Octree) {
      if (auto* found = static_cast<TMavaSubdivisionControlPoint*>(OctreeFind(P, Tolerance))) return found;
    } else {
      for (TMavaSubdivisionControlEdge* e : ControlEdges) {
        // Edges with two or more faces are inside the surface, so their ends are not offered
        // through them. New faces thus join the net along its open edges, or at loose points,
        // which the second loop covers by taking points without edges.
        if (e->Faces().Count() > 1) continue;
        if (e->StartPoint && SquaredDistance3D(e->StartPoint->Coordinate, P) <= Tolerance)
          return static_cast<TMavaSubdivisionControlPoint*>(e->StartPoint);
        if (e->EndPoint && SquaredDistance3D(e->EndPoint->Coordinate, P) <= Tolerance)
          return static_cast<TMavaSubdivisionControlPoint*>(e->EndPoint);
      }
      for (TMavaSubdivisionControlPoint* p : ControlPoints) {
        if (!p->Edges().Empty()) continue;
        if (SquaredDistance3D(p->Coordinate, P) <= Tolerance) return p;
      }
    }
  }
  auto* point = new TMavaSubdivisionControlPoint(this);
  point->Coordinate = P;
  ControlPoints.Add(point);
  // The octree must learn of the new point, or the next call with the same place would make a
  // second one.
  if (CheckExisting && Octree) OctreeAdd(point);
  return point;
}

TMavaSubdivisionControlEdge* TMavaSubdivisionSurface::AddControlEdge(TMavaSubdivisionControlPoint* A,
                                                                     TMavaSubdivisionControlPoint* B) {
  // An existing edge is returned as it is, so two points are not joined twice. A new one must be
  // entered at both ends, because EdgeExists searches the list of just one of them. A and B must
  // not be null.
  if (TMavaSubdivisionControlEdge* e = ControlEdgeExists(A, B)) return e;
  auto* edge = new TMavaSubdivisionControlEdge(this);
  edge->StartPoint = A;
  edge->EndPoint = B;
  edge->ControlEdge = true;
  A->AddEdge(edge);
  B->AddEdge(edge);
  ControlEdges.Add(edge);
  return edge;
}

// Every pointer to the edge is taken out before it is deleted: in its curve, at both ends, in the
// selection and in the net's list. Faces are not told, so the edge should have none; both callers
// here test Faces().Empty() first.
void TMavaSubdivisionSurface::RemoveControlEdge(TMavaSubdivisionControlEdge* Edge) {
  if (Edge->Curve) Edge->Curve->DeleteEdge(Edge);
  if (Edge->StartPoint) WithOwnLists(Edge->StartPoint)->DeleteEdge(Edge);
  if (Edge->EndPoint) WithOwnLists(Edge->EndPoint)->DeleteEdge(Edge);
  if (Edge->Selected_) SelectedControlEdges.Remove(Edge);
  ControlEdges.Remove(Edge);
  delete Edge;
}

TMavaSubdivisionControlFace* TMavaSubdivisionSurface::AddControlFace(const std::vector<T3DCoordinate>& Coordinates) {
  // Coordinates closer than 1e-4 to an earlier one are left out.
  std::vector<T3DCoordinate> coords;
  // Each coordinate is compared with those kept, not with those left out. With x = 0, 0.00008 and
  // 0.00016, the second is dropped for being near the first, and the third stays, as it is 0.00016
  // from the first.
  coords.reserve(Coordinates.size());
  for (const T3DCoordinate& c : Coordinates) {
    bool near = false;
    for (const T3DCoordinate& kept : coords)
      if (Distance3D(kept, c) < 1e-4) {
        near = true;
        break;
      }
    if (!near) coords.push_back(c);
  }
  // The count is taken after the near coordinates are gone, so four corners with two of them
  // together make a triangle. Nothing has been added to the net yet when this returns null.
  if (coords.size() < 3 || coords.size() > (std::size_t)MaxControlFacePoints) {
    SetBuild(false);
    return nullptr;
  }

  // Until the checks below have passed, the face is linked to points and edges but is not in
  // ControlFaces, so each early exit has to unlink and delete it. No layer is set here.
  auto* face = new TMavaSubdivisionControlFace(this);
  std::vector<TMavaSubdivisionControlEdge*> made;  // edges created for this face
  auto link = [&](TMavaSubdivisionControlPoint* a, TMavaSubdivisionControlPoint* b) {
    // Two coordinates can end in one control point: 0.001 apart they pass the 1e-4 filter, but
    // their squared distance of 1e-6 is within the 1e-5 given to AddControlPoint. An edge from a
    // point to itself must not be made; the check for repeated points then decides about the face.
    if (a == b) return;
    TMavaSubdivisionControlEdge* e = ControlEdgeExists(a, b);
    if (!e) {
      e = AddControlEdge(a, b);
      made.push_back(e);
    }
    e->AddFace(face);
  };
  TMavaSubdivisionControlPoint* previous = nullptr;
  for (const T3DCoordinate& c : coords) {
    TMavaSubdivisionControlPoint* p = AddControlPoint(c, true, 1e-5);
    face->AddPoint(p);
    if (previous) link(previous, p);
    previous = p;
  }
  // Closes the outline: four points have been linked as 0-1, 1-2 and 2-3, and this adds 3-0.
  link(previous, static_cast<TMavaSubdivisionControlPoint*>(face->Points()[0]));

  bool repeated = face->Points().Count() < 3;
  for (std::int32_t i = 0; i < face->Points().Count() && !repeated; ++i)
    for (std::int32_t j = i + 1; j < face->Points().Count(); ++j)
      if (face->Points()[i] == face->Points()[j]) {
        repeated = true;
        break;
      }
  // A face that another face already spans (its points in any order) goes
  // too, as in AddControlFaceFromPoints.
  if (!repeated)
    for (const TMavaSubdivisionFace* other : face->Points()[0]->Faces()) {
      // The new face is itself listed at its first point and must be skipped. Equal counts plus
      // every point contained mean the same set, because the points are known to be distinct here.
      // A face with the same points must touch the first one, so its list is enough to search.
      if (other == face || other->Points().Count() != face->Points().Count()) continue;
      bool same = true;
      for (const TMavasubdivisionPoint* p : face->Points())
        if (!other->Points().Contains(p)) {
          same = false;
          break;
        }
      if (same) {
        repeated = true;
        break;
      }
    }
  if (repeated) {
    // Withdraw the face; edges made only for it go too, shared ones stay.
    const std::int32_t n = face->Points().Count();
    // Goes round the outline by corner and the edge leading to it; for i = 0 of four points that
    // is edge 3-0. All links are removed before any edge is deleted, since EdgeExists needs the
    // edges to be listed still. Control points made on the way stay in the net.
    for (std::int32_t i = 0; i < n; ++i) {
      TMavasubdivisionPoint* p = face->Points()[i];
      WithOwnLists(p)->DeleteFace(face);
      if (TMavaSubdivisionEdge* e = EdgeExists(face->Points()[i == 0 ? n - 1 : i - 1], p)) WithOwnLists(e)->FaceList.Remove(face);
    }
    for (TMavaSubdivisionControlEdge* e : made)
      if (e->Faces().Empty()) RemoveControlEdge(e);
    delete face;
    SetBuild(false);
    return nullptr;
  }
  ControlFaces.Add(face);
  SetBuild(false);
  return face;
}

TMavaSubdivisionControlFace* TMavaSubdivisionSurface::AddControlFaceFromPoints(
    const std::vector<TMavaSubdivisionControlPoint*>& PointList, bool CheckEdges, TMavaSubdivisionLayer* Layer) {
  // All checks come before the first change, so a null result leaves the net and its build state
  // as they were. A missing layer means layer 0.
  if (!Layer) Layer = GetLayer(0);
  if (!Layer) return nullptr;
  std::vector<TMavaSubdivisionControlPoint*> points(PointList);
  // Removes a closing point given once or twice: A B C A A becomes A B C. The size test keeps at
  // least two points, so A A A ends as A A and is refused below.
  for (int pass = 0; pass < 2; ++pass)
    if (points.size() > 2 && points.back() == points.front()) points.pop_back();
  if (points.size() <= 2 || points.size() > (std::size_t)MaxControlFacePoints) return nullptr;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!points[i]) return nullptr;
    for (std::size_t j = i + 1; j < points.size(); ++j)
      if (points[i] == points[j]) return nullptr;
  }
  // A face with exactly these points uses the first of them.
  for (TMavaSubdivisionFace* f : points[0]->Faces()) {
    if (f->Points().Count() != (std::int32_t)points.size()) continue;
    bool same = true;
    for (TMavaSubdivisionControlPoint* p : points)
      if (!f->Points().Contains(p)) {
        same = false;
        break;
      }
    if (same) return nullptr;
  }

  auto* face = new TMavaSubdivisionControlFace(this);
  Layer->AddControlFace(face, false);
  ControlFaces.Add(face);
  face->PointList.Reserve((std::uint32_t)points.size(), nullptr);
  // Starting from the last point makes the closing edge in the first round: four points give 3-0,
  // 0-1, 1-2 and 2-3.
  TMavaSubdivisionControlPoint* previous = points.back();
  for (TMavaSubdivisionControlPoint* p : points) {
    p->AddFace(face);
    face->PointList.Append(p, nullptr);
    if (TMavaSubdivisionControlEdge* e = ControlEdgeExists(previous, p)) {
      e->AddFace(face);
      // An open edge that gets its second face becomes smooth. One that
      // gets a third (a deck or bulkhead standing on the hull) is a crease,
      // as the net's check makes every edge without exactly two faces:
      // left smooth, the refinement would pull the hull towards the deck,
      // and differently from the same net checked anew (a crease already
      // there, a chine, is kept).
      if (CheckEdges) e->SetCrease(e->Faces().Count() != 2);
    } else {
      // A new edge has this one face, so it is an open edge and a crease whatever CheckEdges says.
      // CheckEdges decides just whether edges that were already there are set anew.
      auto* edge = new TMavaSubdivisionControlEdge(this);
      edge->StartPoint = previous;
      edge->EndPoint = p;
      edge->ControlEdge = true;
      previous->AddEdge(edge);
      p->AddEdge(edge);
      ControlEdges.Add(edge);
      edge->AddFace(face);
      edge->SetCrease(true);
    }
    previous = p;
  }
  // Adding many faces to an unbuilt net costs no teardown per face. An octree may then stay, and
  // it remains right because no points are made here.
  if (Build) SetBuild(false);
  return face;
}

void TMavaSubdivisionSurface::AddControlCurve(TMavaSubdivisionControlCurve* Curve) {
  // The surface takes ownership: DestroyNet deletes the curve, so it must come from new and be
  // added once.
  ControlCurves.Add(Curve);
  Curve->Owner = this;
  SetBuild(false);
}

void TMavaSubdivisionSurface::SetBoundaryCreases(std::int32_t FirstPoint, std::int32_t FirstEdge) {
  // FirstPoint and FirstEdge count from 1, so 5 starts at index 4, and 0 or less starts at the
  // beginning like 1. Elements before them are left as they are.
  DestroyOctree();
  // An edge without faces would be saved, re-attached on load and invisible
  // to EdgeExists: it is removed from the net altogether.
  for (std::int32_t i = std::max(FirstEdge, 1) - 1; i < ControlEdges.Count();) {
    TMavaSubdivisionControlEdge* e = ControlEdges.Items(i);
    if (e->Faces().Empty()) {
      RemoveControlEdge(e);
      // The index stays, because the removal moved the next edge into this place.
      continue;
    }
    // Edges with exactly two faces keep their setting, so a chine marked earlier survives.
    if (e->Faces().Count() != 2) e->SetCrease(true);
    ++i;
  }
  for (std::int32_t i = std::max(FirstPoint, 1) - 1; i < ControlPoints.Count(); ++i) {
    TMavaSubdivisionControlPoint* p = ControlPoints.Items(i);
    // In a sheet of two by two faces, the four outer corners have one face each and become corner
    // points, while the points halfway along its sides have two and are left alone.
    if (p->Faces().Count() < 2) p->VertexType = SvCorner;
  }
  NetChecked = true;
}

TMavaSubdivisionEdge* TMavaSubdivisionSurface::EdgeExists(const TMavasubdivisionPoint* A,
                                                          const TMavasubdivisionPoint* B) const {
  if (!A || !B) return nullptr;
  // Either end would do, as an edge is listed at both, so the shorter list is searched. The
  // direction of the edge does not matter.
  const TMavasubdivisionPoint* p = B->Edges().Count() < A->Edges().Count() ? B : A;
  for (TMavaSubdivisionEdge* e : p->Edges())
    if ((e->StartPoint == A && e->EndPoint == B) || (e->StartPoint == B && e->EndPoint == A)) return e;
  return nullptr;
}
