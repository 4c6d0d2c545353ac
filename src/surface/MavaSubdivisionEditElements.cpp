// Element edits of the control net: deleting points, edges and faces,
// collapsing points and edges, inserting a point into an edge, splitting a
// face, and the straight edge pairs at a point.
//
// Deletions and collapses cascade into neighbouring elements, which may be
// destroyed on the way. Whenever an operation goes on with an element after
// such a cascade, it first checks that the element still exists by looking
// it up in the surface's list and comparing its creation serial (the address
// alone could have been taken by a new element).
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionEditCommon.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

using namespace subdivision_edit;

// A reference to a control point that may be destroyed meanwhile. The
// pointer is never followed before the point is found alive in the list.
struct TPointRef {
  TControlPoint* Point = nullptr;
  std::uint64_t Serial = 0;
  explicit TPointRef(TControlPoint* P = nullptr) : Point(P), Serial(P ? P->Serial : 0) {}
  // The point while it is still in the surface's list, otherwise nil.
  TControlPoint* Get(const TMavaSubdivisionSurface& Surface) const {
    if (!Point) return nullptr;
    const auto& list = Surface.ControlPoints;
    if (list.Sorted()) {
      int lo = 0, hi = list.Count() - 1;
      while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        TControlPoint* p = list.Items(mid);
        if (p->Serial == Serial) return p == Point ? p : nullptr;
        if (p->Serial < Serial)
          lo = mid + 1;
        else
          hi = mid - 1;
      }
      return nullptr;
    }
    const int i = list.IndexOf(Point);  // compares addresses only
    if (i < 0) return nullptr;
    TControlPoint* p = list.Items(i);
    return p->Serial == Serial ? p : nullptr;
  }
};

template <class T>
bool RemoveFromList(TFasterList<T>& List, const T* Item) {
  const int i = List.SortedIndexOf(Item);
  if (i < 0) return false;
  List.Delete(i);
  return true;
}

TControlPoint* FarEnd(const TMavaSubdivisionEdge* E, const TMavasubdivisionPoint* P) {
  return AsControl(E->StartPoint == P ? E->EndPoint : E->StartPoint);
}

bool ShareFace(const TMavaSubdivisionEdge* A, const TMavaSubdivisionEdge* B) {
  for (TMavaSubdivisionFace* f : A->Faces())
    if (B->Faces().Contains(f)) return true;
  return false;
}

// The point that continues the line of edge E beyond its end Q: the far end
// of Q's first other edge that has E's crease flag, is visible and shares no
// face with E. Nil when Q is a corner or not regular.
TControlPoint* ContinuationPoint(TControlPoint* Q, TControlEdge* E) {
  if (Q->VertexType == SvCorner || !Q->IsRegularPoint()) return nullptr;
  for (TMavaSubdivisionEdge* f : Q->Edges()) {
    if (f == E || f->Crease != E->Crease || !AsControl(f)->IsVisible() || ShareFace(f, E)) continue;
    return FarEnd(f, Q);
  }
  return nullptr;
}

// Whether P lies on an open edge along the centre plane (the keel or stem
// of a half hull, both ends within 1e-4 of y = 0, as IsBoundary takes it).
bool OnCentrePlaneEdge(const TControlPoint* P) {
  if (std::fabs(P->Coordinate.Y) > 1e-4) return false;
  for (const TMavaSubdivisionEdge* e : P->Edges())
    if (e->Faces().Count() == 1 && std::fabs(FarEnd(e, P)->Coordinate.Y) <= 1e-4) return true;
  return false;
}

// Whether Next comes right after Prev in the face's cyclic order.
bool Follows(const TMavaSubdivisionFace* F, const TMavasubdivisionPoint* Prev, const TMavasubdivisionPoint* Next) {
  const int n = F->NumberOfPoints();
  const int i = F->IndexOfPoint(Prev);
  return i >= 0 && n > 0 && F->Points()[(i + 1) % n] == Next;
}

double FanArea(const std::vector<TControlPoint*>& PointList) {
  double a = 0.0;
  for (std::size_t k = 2; k < PointList.size(); ++k)
    a += TriangleArea(PointList[0]->Coordinate, PointList[k - 1]->Coordinate, PointList[k]->Coordinate);
  return a;
}

}  // namespace

// ================================================================ points

void TMavaSubdivisionControlPoint::Delete() {
  if (Locked || Deleting_) return;
  TMavaSubdivisionSurface* surface = Owner;
  if (GetSelected()) SetSelected(false);
  RemoveFromList(surface->ControlPoints, this);
  Deleting_ = true;
  while (!EdgeList.Empty()) {
    TMavaSubdivisionEdge* e = EdgeList.Last();
    AsControl(e)->Delete();
    // An edge that is no longer in the net cannot unregister itself.
    if (!EdgeList.Empty() && EdgeList.Last() == e) EdgeList.RemoveAt(EdgeList.Count() - 1);
  }
  if (surface->GetBuild()) surface->SetBuild(false);
  delete this;
}

void TMavaSubdivisionControlPoint::CollinearEdgePairs(
    TFasterList<TMavaSubdivisionControlEdge, TMavaSubdivisionControlEdge>& List, double Tolerance) {
  List.Clear();
  auto listed = [&List](const TMavaSubdivisionEdge* A, const TMavaSubdivisionEdge* B) {
    for (int i = 0; i < List.Count(); ++i) {
      const TMavaSubdivisionEdge* x = List.Items(i);
      const TMavaSubdivisionEdge* y = List.Data(i);
      if ((x == A && y == B) || (x == B && y == A)) return true;
    }
    return false;
  };
  for (TMavaSubdivisionEdge* e : EdgeList) {
    const TControlPoint* r = FarEnd(e, this);
    for (TMavaSubdivisionEdge* f : EdgeList) {
      if (f == e) continue;
      const TControlPoint* q = FarEnd(f, this);
      if (DistancePointToLine(Coordinate, r->Coordinate, q->Coordinate) < Tolerance * (e->Length() + f->Length()) &&
          !listed(e, f))
        List.AddWithData(AsControl(e), AsControl(f));
    }
  }
}

namespace {

// Whether collapsing point P would merge faces into one of more than
// MaxControlFacePoints points (the edges between two of its faces are
// collapsed first when P lies between two boundary edges).
bool LineCollapseTooLarge(const TControlPoint* P) {
  for (TMavaSubdivisionEdge* e : P->Edges())
    if (e->Faces().Count() == 2 && AsControl(e)->IsCollapsible() &&
        e->Faces()[0]->NumberOfPoints() + e->Faces()[1]->NumberOfPoints() - 2 > MaxControlFacePoints)
      return true;
  return false;
}

// Collapse of a point with at most two faces: on a boundary, or in the
// middle of a line of edges.
void CollapseOnLine(TControlPoint* P, bool KeepShape) {
  TMavaSubdivisionSurface* surface = P->Owner;
  // A point without faces closes no hole; leave the net alone.
  if (P->Faces().Empty()) return;
  if (LineCollapseTooLarge(P)) {
    surface->ReportFaceTooLarge();
    return;
  }
  const TPointRef self(P);
  if (P->GetSelected()) P->SetSelected(false);

  // Between two boundary edges, merge the faces on either side of P first.
  TMavaSubdivisionEdge *firstBoundary = nullptr, *lastBoundary = nullptr;
  for (TMavaSubdivisionEdge* e : P->Edges())
    if (e->Faces().Count() == 1) {
      if (!firstBoundary) firstBoundary = e;
      lastBoundary = e;
    }
  if (firstBoundary && firstBoundary != lastBoundary) {
    for (int i = P->Edges().Count() - 1; i >= 0; --i) {
      if (i >= P->Edges().Count()) continue;
      TMavaSubdivisionEdge* e = P->Edges()[i];
      if (e->Faces().Count() <= 1) continue;
      AsControl(e)->Collapse(KeepShape);
      // The edge's own collapse may have collapsed P as well.
      if (!self.Get(*surface)) return;
    }
  }

  bool lineCase = false, crease = false;
  TPointRef a, b;
  TMavaSubdivisionControlCurve* kept = nullptr;
  if (P->Edges().Count() == 2) {
    lineCase = true;
    TControlEdge* e1 = AsControl(P->Edges()[0]);
    TControlEdge* e2 = AsControl(P->Edges()[1]);
    TControlPoint* A = FarEnd(e1, P);
    TControlPoint* B = FarEnd(e2, P);
    a = TPointRef(A);
    b = TPointRef(B);
    crease = e1->Crease || e2->Crease;
    if (KeepShape) {
      TControlPoint* c1 = ContinuationPoint(A, e1);
      TControlPoint* c2 = ContinuationPoint(B, e2);
      if (c1 && c2) {
        const T3DCoordinate pa = A->Coordinate, pb = B->Coordinate, q1 = c1->Coordinate, q2 = c2->Coordinate;
        if (Distance3D(pa, pb) > Distance3D(pa, q1) / 3.0 + Distance3D(pb, q2) / 3.0) {
          const bool aOnCentrePlane = OnCentrePlaneEdge(A), bOnCentrePlane = OnCentrePlaneEdge(B);
          T3DCoordinate toA = ScalePoint(1.0 / 0.75, SubtractPoints(pa, ScalePoint(0.25, q1)));
          T3DCoordinate toB = ScalePoint(1.0 / 0.75, SubtractPoints(pb, ScalePoint(0.25, q2)));
          // A point of the centre plane's open edge moves along it only.
          if (aOnCentrePlane) toA.Y = pa.Y;
          if (bOnCentrePlane) toB.Y = pb.Y;
          A->SetCoordinate(toA);
          B->SetCoordinate(toB);
        }
      }
    }
    // The curve can follow the new edge A-B only when that edge is new or
    // carries no curve yet: an edge holds one curve, and a curve that
    // already runs along A-B (closed round A, P, B) would run along it twice.
    const TMavaSubdivisionEdge* existing = surface->EdgeExists(A, B);
    if (e1->Curve && e1->Curve == e2->Curve && !(existing && existing->Curve)) {
      kept = e1->Curve;
      // A closed curve that starts and ends at P closes over A-B instead.
      const int last = kept->ControlPoints.Count() - 1;
      const bool closedAtP = last > 0 && kept->ControlPoints.Items(0) == P && kept->ControlPoints.Items(last) == P;
      for (int i = last; i >= 0; --i)
        if (kept->ControlPoints.Items(i) == P) kept->ControlPoints.Delete(i);
      if (closedAtP && kept->ControlPoints.Count() > 0) kept->ControlPoints.Add(kept->ControlPoints.Items(0));
      kept->ResetRefinement();
    } else {
      if (e1->Curve) e1->Curve->DeleteEdge(e1);
      if (e2->Curve) e2->Curve->DeleteEdge(e2);
    }
    e1->Curve = nullptr;
    e2->Curve = nullptr;
  }

  // Replace every face of P by the same face without P; deleting the old
  // faces takes P's edges and P itself away.
  std::vector<TControlFace*> faces;
  for (TMavaSubdivisionFace* f : P->Faces()) faces.push_back(AsControl(f));
  for (auto it = faces.rbegin(); it != faces.rend(); ++it) {
    TControlFace* f = *it;
    std::vector<TControlPoint*> rest;
    for (TMavasubdivisionPoint* q : f->Points())
      if (q != P) rest.push_back(AsControl(q));
    if (rest.size() >= 3) surface->AddControlFaceFromPoints(rest, false, f->Layer);
    f->Delete();
  }

  if (lineCase) {
    TControlPoint* A = a.Get(*surface);
    TControlPoint* B = b.Get(*surface);
    if (TControlEdge* e = A && B ? surface->ControlEdgeExists(A, B) : nullptr) {
      e->SetCrease(crease);
      if (kept) e->Curve = kept;
    }
  }
  if (surface->GetBuild()) surface->SetBuild(false);
}

// Collapse of a point with three or more faces: the ring of edges around it
// becomes the border of new faces.
void CollapseInterior(TControlPoint* P, bool KeepShape) {
  TMavaSubdivisionSurface* surface = P->Owner;
  std::vector<TPointRef> neighbours;
  for (TMavaSubdivisionEdge* e : P->Edges()) neighbours.emplace_back(FarEnd(e, P));

  TFasterList<TMavaSubdivisionEdge> ring;
  for (TMavaSubdivisionFace* f : P->Faces()) {
    const int n = f->NumberOfPoints();
    for (int i = 0; i < n; ++i) {
      TMavasubdivisionPoint* p = f->Points()[i == 0 ? n - 1 : i - 1];
      TMavasubdivisionPoint* q = f->Points()[i];
      if (p == P || q == P) continue;
      TMavaSubdivisionEdge* e = surface->EdgeExists(p, q);
      if (e && ring.IndexOf(e) < 0) ring.Add(e);
    }
  }

  // The new faces stay in the layer that all removed faces shared; faces of
  // mixed layers go to the surface's first layer.
  TMavaSubdivisionLayer* layer = AsControl(P->Faces()[0])->Layer;
  for (TMavaSubdivisionFace* f : P->Faces())
    if (AsControl(f)->Layer != layer) {
      layer = surface->GetLayer(0);
      break;
    }

  std::vector<std::vector<TControlPoint*>> loops;
  if (ring.Count() >= 3) {
    // Chaining may reverse ring edges; a refusal puts them back as they were.
    std::vector<std::pair<TMavasubdivisionPoint*, TMavasubdivisionPoint*>> ends;
    for (TMavaSubdivisionEdge* e : ring) ends.emplace_back(e->StartPoint, e->EndPoint);
    TFasterList<TMavaSubdivisionEdge> work;
    work.Assign(ring);
    std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>> chains;
    surface->EdgesToChains(work, chains);
    for (auto& list : chains) {
      const TFasterList<TMavasubdivisionPoint>& chain = *list;
      std::vector<TControlPoint*> pts;
      for (TMavasubdivisionPoint* q : chain) pts.push_back(AsControl(q));
      if (pts.size() > 2 && pts.back() == pts.front()) pts.pop_back();
      if (pts.size() > (std::size_t)MaxControlFacePoints) {
        for (int i = 0; i < ring.Count(); ++i) {
          ring.Items(i)->StartPoint = ends[i].first;
          ring.Items(i)->EndPoint = ends[i].second;
        }
        surface->ReportFaceTooLarge();
        return;
      }
      loops.push_back(std::move(pts));
    }
  }

  for (auto& pts : loops) {
    if (pts.size() < 3) continue;
    // Keep the orientation of the faces that are replaced.
    const std::size_t m = pts.size();
    bool decided = false, reverse = false;
    for (std::size_t i = 0; i < m && !decided; ++i) {
      TControlPoint* c0 = pts[i];
      TControlPoint* c1 = pts[(i + 1) % m];
      for (TMavaSubdivisionFace* f : P->Faces()) {
        if (Follows(f, c0, c1)) {
          decided = true;
          break;
        }
        if (Follows(f, c1, c0)) {
          decided = reverse = true;
          break;
        }
      }
    }
    if (reverse) std::reverse(pts.begin(), pts.end());
    surface->AddControlFaceFromPoints(pts, false, layer);
  }

  P->Delete();
  for (auto it = neighbours.rbegin(); it != neighbours.rend(); ++it) {
    TControlPoint* q = it->Get(*surface);
    if (q && q->Faces().Count() > 1 && q->Edges().Count() == 2) q->Collapse(KeepShape);
  }
  if (surface->GetBuild()) surface->SetBuild(false);
}

}  // namespace

void TMavaSubdivisionControlPoint::Collapse(bool KeepShape) {
  if (Locked) return;
  if (FaceList.Count() <= 2)
    CollapseOnLine(this, KeepShape);
  else
    CollapseInterior(this, KeepShape);
}

// ================================================================ edges

void TMavaSubdivisionControlEdge::Delete() {
  TMavaSubdivisionSurface* surface = Owner;
  if (Selected_) SetSelected(false);
  if (Curve) Curve->DeleteEdge(this);
  if (!RemoveFromList(surface->ControlEdges, this)) return;
  while (!FaceList.Empty()) {
    TMavaSubdivisionFace* f = FaceList.Last();
    AsControl(f)->Delete();
    // A face that is not in the net does not unregister itself.
    FaceList.Remove(f);
  }
  auto release = [this](TMavasubdivisionPoint* P) {
    if (!P) return;
    AsControl(P)->DeleteEdge(this);
    TControlPoint* cp = AsControl(P);
    if (P->Edges().Empty() && !cp->Locked) cp->Delete();
  };
  TMavasubdivisionPoint* start = StartPoint;
  TMavasubdivisionPoint* end = EndPoint;
  release(end);
  if (start != end) release(start);
  if (surface->GetBuild()) surface->SetBuild(false);
  delete this;
}

bool TMavaSubdivisionControlEdge::IsCollapsible() const {
  if (FaceList.Count() != 2 || !StartPoint || !EndPoint) return false;
  if (StartPoint->Edges().Count() <= 2 || EndPoint->Edges().Count() <= 2) return false;
  const TMavaSubdivisionFace* f1 = FaceList[0];
  const TMavaSubdivisionFace* f2 = FaceList[1];
  const int n = f1->NumberOfPoints();
  for (int i = 0; i < n; ++i) {
    const TMavaSubdivisionEdge* e = Owner->EdgeExists(f1->Points()[i == 0 ? n - 1 : i - 1], f1->Points()[i]);
    if (e && e != this && e->Faces().Contains(f2)) return false;
  }
  return true;
}

void TMavaSubdivisionControlEdge::Collapse(bool KeepShape) {
  if (!IsCollapsible()) return;
  TMavaSubdivisionSurface* surface = Owner;
  TControlFace* f1 = AsControl(FaceList[0]);
  TControlFace* f2 = AsControl(FaceList[1]);
  const int n1 = f1->NumberOfPoints(), n2 = f2->NumberOfPoints();
  if (n1 + n2 - 2 > MaxControlFacePoints) {
    surface->ReportFaceTooLarge();
    return;
  }

  // Positions of the edge's ends in F1, the second following the first.
  const int s1 = f1->IndexOfPoint(StartPoint), e1 = f1->IndexOfPoint(EndPoint);
  int i1, i2;
  if (e1 == (s1 + 1) % n1) {
    i1 = s1;
    i2 = e1;
  } else if (s1 == (e1 + 1) % n1) {
    i1 = e1;
    i2 = s1;
  } else {
    return;
  }
  // F2's points, taken the other way round when F2 runs along the edge in
  // F1's direction (F2 itself is not touched: it goes away on success and
  // must stay as it was on failure).
  std::vector<TMavasubdivisionPoint*> p2(f2->Points().begin(), f2->Points().end());
  auto at = [&p2](TMavasubdivisionPoint* p) {
    return (int)(std::find(p2.begin(), p2.end(), p) - p2.begin());
  };
  if (at(f1->Points()[i2]) == (at(f1->Points()[i1]) + 1) % n2) std::reverse(p2.begin(), p2.end());
  const int a2 = at(f1->Points()[i1]), b2 = at(f1->Points()[i2]);
  int j1, j2;
  if (a2 == (b2 + 1) % n2) {
    j1 = b2;
    j2 = a2;
  } else {
    j1 = a2;
    j2 = b2;
  }

  std::vector<TControlPoint*> merged;
  merged.reserve(n1 + n2);
  auto add = [&merged](TMavasubdivisionPoint* p) {
    if (std::find(merged.begin(), merged.end(), p) == merged.end()) merged.push_back(AsControl(p));
  };
  for (int i = 0; i <= i1; ++i) add(f1->Points()[i]);
  for (int j = j2; j < n2; ++j) add(p2[j]);
  for (int j = 0; j <= j1; ++j) add(p2[j]);
  for (int i = i2; i < n1; ++i) add(f1->Points()[i]);
  if ((int)merged.size() != n1 + n2 - 2) {
    MessageDlg(Translate("Not all points could be added while collapsing edge") + " " + std::to_string(GetIndex()),
               mtError, mbOK);
    return;
  }

  if (Curve) Curve->DeleteEdge(this);
  if (Selected_) SetSelected(false);
  auto* face = new TControlFace(surface);
  surface->ControlFaces.Add(face);
  TMavaSubdivisionLayer* layer = f1->Layer;
  for (TControlFace* f : {f1, f2}) {
    if (f->Layer) f->Layer->DeleteControlFace(f);
    f->Layer = nullptr;
    if (f->GetSelected()) f->SetSelected(false);
    for (TMavasubdivisionPoint* p : f->Points()) AsControl(p)->DeleteFace(f);
  }
  for (TControlPoint* p : merged) face->AddPoint(p);
  const int n = (int)merged.size();
  for (int i = 0; i < n; ++i) {
    TMavaSubdivisionEdge* e = surface->EdgeExists(merged[i == 0 ? n - 1 : i - 1], merged[i]);
    if (!e) continue;
    AsControl(e)->FaceList.Remove(f1);
    AsControl(e)->FaceList.Remove(f2);
    AsControl(e)->AddFace(face);
    if (e->Faces().Count() < 2) e->SetCrease(true);
  }
  if (!layer) layer = surface->GetLayer(0);
  if (layer) layer->AddControlFace(face);

  if (Crease) SetCrease(false);
  TControlPoint* start = AsControl(StartPoint);
  TControlPoint* end = AsControl(EndPoint);
  AsControl(start)->DeleteEdge(this);
  AsControl(end)->DeleteEdge(this);
  RemoveFromList(surface->ControlEdges, this);
  RemoveFromList(surface->ControlFaces, static_cast<const TControlFace*>(f1));
  RemoveFromList(surface->ControlFaces, static_cast<const TControlFace*>(f2));
  delete f1;
  delete f2;

  const TPointRef refs[2] = {TPointRef(start), TPointRef(end)};
  for (const TPointRef& r : refs) {
    TControlPoint* p = r.Get(*surface);
    if (p && !p->Faces().Empty() && p->Edges().Count() == 2 && p->VertexType != SvCorner) p->Collapse(KeepShape);
  }
  if (surface->GetBuild()) surface->SetBuild(false);
  delete this;
}

TMavaSubdivisionControlPoint* TMavaSubdivisionControlEdge::InsertControlPoint(const T3DCoordinate& Position,
                                                                              bool KeepShape) {
  TMavaSubdivisionSurface* surface = Owner;
  if (!StartPoint || !EndPoint) return nullptr;
  for (TMavaSubdivisionFace* f : FaceList)
    if (f->NumberOfPoints() >= MaxControlFacePoints) {
      surface->ReportFaceTooLarge();
      return nullptr;
    }
  TControlPoint* s = AsControl(StartPoint);
  TControlPoint* e = AsControl(EndPoint);

  auto* point = new TControlPoint(surface);
  point->Coordinate = Position;
  if (Crease) point->VertexType = SvCrease;
  surface->ControlPoints.Add(point);

  if (KeepShape) {
    // Each end moves a sixth of the way towards the point that continues the
    // line, so that the refined line keeps its shape around the new point.
    // (Both ends are judged before either moves.) A point of the centre
    // plane's open edge moves along the centre plane only, however its line
    // goes on, so that the half hull stays closed against its mirror image.
    const bool onCentrePlane[2] = {OnCentrePlaneEdge(s), OnCentrePlaneEdge(e)};
    for (int k = 0; k < 2; ++k) {
      TControlPoint* end = k == 0 ? s : e;
      if (!Crease && (end->VertexType == SvCrease || end->VertexType == SvCorner)) continue;
      if (TControlPoint* c = ContinuationPoint(end, this)) {
        T3DCoordinate to = ScalePoint(1.0 / 6.0, AddPoints(c->Coordinate, ScalePoint(5.0, end->Coordinate)));
        if (onCentrePlane[k]) to.Y = end->Coordinate.Y;
        end->SetCoordinate(to);
      }
    }
  }
  if (Curve) Curve->InsertControlPoint(s, e, point);

  for (TMavaSubdivisionFace* f : FaceList) {
    const int n = f->NumberOfPoints();
    const int i = f->IndexOfPoint(s), j = f->IndexOfPoint(e);
    if (i < 0 || j < 0) continue;
    if (std::abs(i - j) == 1)
      AsControl(f)->PointList.Insert(std::max(i, j), point, nullptr);
    else if ((i == 0 && j == n - 1) || (i == n - 1 && j == 0))
      AsControl(f)->PointList.Append(point, nullptr);
    else
      continue;
    point->AddFace(f);
  }

  AsControl(e)->DeleteEdge(this);
  TControlEdge* second = surface->AddControlEdge(point, e);
  second->Crease = Crease;
  second->Curve = Curve;
  for (TMavaSubdivisionFace* f : FaceList) second->AddFace(f);
  EndPoint = point;
  point->AddEdge(this);
  if (surface->GetBuild()) surface->SetBuild(false);
  return point;
}

// ================================================================ faces

void TMavaSubdivisionControlFace::Delete() {
  TMavaSubdivisionSurface* surface = Owner;
  if (Selected_) SetSelected(false);
  if (Layer) Layer->DeleteControlFace(this);
  // A face of a placed copy is registered in its points and edges like a
  // control face and goes the same way.
  if (RemoveFromList(Placed ? surface->PlacedFaces : surface->ControlFaces, this)) {
    const int n = PointList.Count();
    std::vector<TMavaSubdivisionEdge*> sides;
    sides.reserve(n);
    for (int i = 0; i < n; ++i)
      if (TMavaSubdivisionEdge* e = surface->EdgeExists(PointList[i == 0 ? n - 1 : i - 1], PointList[i]))
        if (std::find(sides.begin(), sides.end(), e) == sides.end()) sides.push_back(e);
    for (TMavasubdivisionPoint* p : PointList) AsControl(p)->DeleteFace(this);
    for (TMavaSubdivisionEdge* e : sides) AsControl(e)->DeleteFace(this);
    // Edges left without faces go; each takes end points left without edges
    // along, unless they are locked. Such deletions never reach another edge
    // of this list, which all still have their end points.
    for (TMavaSubdivisionEdge* e : sides)
      if (e->Faces().Empty()) AsControl(e)->Delete();
  }
  if (surface->GetBuild()) surface->SetBuild(false);
  Clear();
  delete this;
}

TMavaSubdivisionControlEdge* TMavaSubdivisionControlFace::InsertEdge(TMavaSubdivisionControlPoint* A,
                                                                     TMavaSubdivisionControlPoint* B,
                                                                     bool CheckArea, bool& Split) {
  Split = false;
  TMavaSubdivisionSurface* surface = Owner;
  const int ia = IndexOfPoint(A), ib = IndexOfPoint(B);
  if (ia < 0 || ib < 0 || A == B || surface->EdgeExists(A, B)) return nullptr;
  double area = 0.0;
  if (CheckArea) {
    area = Area();
    if (area < 1e-8) return nullptr;
  }
  const int n = PointList.Count();
  std::vector<TControlPoint*> first, second;
  for (int i = ia;; i = (i + 1) % n) {
    first.push_back(AsControl(PointList[i]));
    if (i == ib) break;
  }
  for (int i = ib;; i = (i + 1) % n) {
    second.push_back(AsControl(PointList[i]));
    if (i == ia) break;
  }
  if (CheckArea)
    for (const auto* part : {&first, &second}) {
      const double ratio = FanArea(*part) / area;
      if (ratio < 0.001 || ratio > 0.999) return nullptr;
    }

  const bool aCorner = A->VertexType == SvCorner, bCorner = B->VertexType == SvCorner;
  const TPointRef a(A), b(B);
  TMavaSubdivisionLayer* layer = Layer;
  if (first.size() > 2) surface->AddControlFaceFromPoints(first, false, layer);
  if (second.size() > 2) surface->AddControlFaceFromPoints(second, false, layer);
  Split = true;
  Delete();

  A = a.Get(*surface);
  B = b.Get(*surface);
  TControlEdge* edge = A && B ? surface->ControlEdgeExists(A, B) : nullptr;
  if (!edge) return nullptr;
  edge->SetCrease(false);
  if (aCorner) A->VertexType = SvCorner;
  if (bCorner) B->VertexType = SvCorner;
  return edge;
}

bool TMavaSubdivisionControlFace::RemoveDoublePoints() {
  const int n = PointList.Count();
  std::vector<TMavasubdivisionPoint*> kept;
  kept.reserve(n);
  for (TMavasubdivisionPoint* p : PointList)
    if (std::find(kept.begin(), kept.end(), p) == kept.end()) kept.push_back(p);
  if ((int)kept.size() == n) return false;

  // The face's sides change with its points: sides that are gone lose the
  // face, new sides get an edge.
  TMavaSubdivisionSurface* surface = Owner;
  std::vector<TMavaSubdivisionEdge*> before;
  for (int i = 0; i < n; ++i)
    if (TMavaSubdivisionEdge* e = surface->EdgeExists(PointList[i == 0 ? n - 1 : i - 1], PointList[i]))
      before.push_back(e);
  if (kept.size() < 3) {
    // Nothing of the face is left.
    Delete();
    return true;
  }
  PointList.Clear();
  for (TMavasubdivisionPoint* p : kept) PointList.Append(p, nullptr);
  const int m = (int)kept.size();
  std::vector<TMavaSubdivisionEdge*> after;
  for (int i = 0; i < m; ++i) {
    TControlPoint* p = AsControl(kept[i == 0 ? m - 1 : i - 1]);
    TControlPoint* q = AsControl(kept[i]);
    TControlEdge* e = surface->ControlEdgeExists(p, q);
    if (!e) e = surface->AddControlEdge(p, q);
    AsControl(e)->AddFace(this);
    after.push_back(e);
  }
  for (TMavaSubdivisionEdge* e : after)
    if (e->Faces().Count() == 1) e->SetCrease(true);
  for (TMavaSubdivisionEdge* e : before)
    if (std::find(after.begin(), after.end(), e) == after.end()) {
      AsControl(e)->DeleteFace(this);
      if (e->Faces().Empty()) AsControl(e)->Delete();
    }
  if (surface->GetBuild()) surface->SetBuild(false);
  return true;
}
