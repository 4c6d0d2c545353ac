// Surface-level edits of the control net: connecting points across faces,
// extruding boundary edges straight or curved, inserting a plane, the
// selection-wide operations, and cutting one layer with another.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "geometry/MavaPolygon.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionEditCommon.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

using namespace subdivision_edit;

// Holds the surface's OnSelectItem back while an operation changes many
// elements; Release restores it and fires it once with the surface.
class TSelectItemHold {
public:
  explicit TSelectItemHold(TMavaSubdivisionSurface& Surface)
      : Surface_(Surface), Saved_(std::move(Surface.OnSelectItem)) {
    Surface.OnSelectItem = nullptr;
  }
  ~TSelectItemHold() {
    if (!Released_) Surface_.OnSelectItem = std::move(Saved_);
  }
  void Release(bool Fire) {
    Surface_.OnSelectItem = std::move(Saved_);
    Released_ = true;
    if (Fire && Surface_.OnSelectItem) Surface_.OnSelectItem(&Surface_);
  }

private:
  TMavaSubdivisionSurface& Surface_;
  TMavaSubdivisionSurface::TSenderEvent Saved_;
  bool Released_ = false;
};

// How the face of edge E (its first) runs along it: 1 from A to B, -1
// from B to A, 0 when E has no face. A new face on E must run the other
// way, as neighbours on one surface do; the edge's own direction says
// nothing (edits that chain edges turn some of them round).
int FaceDirectionAlong(const TMavaSubdivisionEdge* E, const TMavasubdivisionPoint* A, const TMavasubdivisionPoint* B) {
  if (!E || E->Faces().Empty()) return 0;
  const TMavaSubdivisionFace* f = E->Faces()[0];
  const int n = f->NumberOfPoints();
  for (int i = 0; i < n; ++i) {
    if (f->Points()[i] == A && f->Points()[(i + 1) % n] == B) return 1;
    if (f->Points()[i] == B && f->Points()[(i + 1) % n] == A) return -1;
  }
  return 0;
}

}  // namespace

// Collects face-size refusals of a bulk edit and reports them once.
class TMavaSubdivisionSurface::TFaceLimitHold {
public:
  explicit TFaceLimitHold(TMavaSubdivisionSurface& Surface) : Surface_(Surface) { ++Surface.FaceLimitHold_; }
  ~TFaceLimitHold() {
    if (--Surface_.FaceLimitHold_ == 0 && Surface_.FaceLimitRefused_) {
      Surface_.FaceLimitRefused_ = false;
      Surface_.ReportFaceTooLarge();
    }
  }

private:
  TMavaSubdivisionSurface& Surface_;
};

void TMavaSubdivisionSurface::ReportFaceTooLarge() {
  if (FaceLimitHold_ > 0) {
    FaceLimitRefused_ = true;
    return;
  }
  MessageDlg(Translate("The edit was not carried out: a control face may hold at most 255 points."), mtWarning,
             mbOK);
}

// ---------------------------------------------------------------- adding

void TMavaSubdivisionSurface::AddControlPointObject(TMavaSubdivisionControlPoint* Point) {
  if (!Point) return;
  if (ControlPoints.IndexOf(Point) < 0) {
    ControlPoints.Add(Point);
    Point->Owner = this;
  }
  SetBuild(false);
}

void TMavaSubdivisionSurface::AddTriangulatedFaces(const std::vector<TMavaSubdivisionControlPoint*>& PointList,
                                                   bool CreaseBoundary, TMavaPlaneType Projection) {
  auto polygon = TMavaPolygon::Create();
  for (TControlPoint* p : PointList) polygon->Add(p->Coordinate);
  bool centreUsed = false;
  if (!polygon->TriangulateEx(nullptr, false, false, centreUsed, Projection)) return;
  const std::size_t n = PointList.size();
  for (std::int32_t i = 0; i < polygon->TriangleCount; ++i) {
    const TMavaPolygonTriangle& t = polygon->GetTriangle(i);
    if (t.Index1 >= n || t.Index2 >= n || t.Index3 >= n) continue;
    AddControlFaceFromPoints({PointList[t.Index1], PointList[t.Index2], PointList[t.Index3]}, true, ActiveLayer);
  }
  if (CreaseBoundary)
    for (std::size_t i = 0; i < n; ++i)
      if (TControlEdge* e = ControlEdgeExists(PointList[i == 0 ? n - 1 : i - 1], PointList[i])) e->SetCrease(true);
}

// ---------------------------------------------------------------- connecting points

std::int32_t TMavaSubdivisionSurface::ConnectPoints(TFasterList<TMavaSubdivisionControlPoint>& PointList, bool Ordered,
                                                    bool Crease, bool Select, bool CheckArea,
                                                    TFasterList<TMavaSubdivisionControlEdge>* NewEdges) {
  if (!Ordered && !PointList.Sorted()) PointList.Sort();
  std::int32_t made = 0;
  bool restart = true;
  while (restart) {
    restart = false;
    for (int i = 0; i < PointList.Count() && !restart; ++i) {
      const int last = Ordered ? std::min(i + 1, PointList.Count() - 1) : PointList.Count() - 1;
      for (int j = i + 1; j <= last && !restart; ++j) {
        TControlPoint* p = PointList.Items(i);
        TControlPoint* q = PointList.Items(j);
        if (!p || !q || p == q || p->Faces().Empty() || q->Faces().Empty() || EdgeExists(p, q)) continue;
        for (int k = 0; k < p->Faces().Count(); ++k) {
          TControlFace* face = AsControl(p->Faces()[k]);
          if (!face->Points().Contains(q)) continue;
          bool split = false;
          if (TControlEdge* edge = face->InsertEdge(p, q, CheckArea, split)) {
            if (NewEdges) NewEdges->Add(edge);
            ++made;
            if (Crease && !edge->Crease) edge->SetCrease(true);
            if (Select && !edge->Selected_) {
              edge->Selected_ = true;
              NetLookChanged();
              SelectedControlEdges.Add(edge);
            }
            break;
          }
          if (split) {
            // The face went without yielding the edge; points it took along
            // leave the list, and the pass starts over when any did.
            for (int m = PointList.Count() - 1; m >= 0; --m)
              if (ControlPoints.IndexOf(PointList.Items(m)) < 0) {
                PointList.Delete(m);
                restart = true;
              }
            break;
          }
        }
      }
    }
  }
  if (made > 0) {
    SetBuild(false);
    if (Select) FireSelectItem(this);
  }
  return made;
}

void TMavaSubdivisionSurface::ConnectSelectedPoints(bool Ordered) {
  if (SelectedControlPoints.Count() < 2) return;
  TFasterList<TMavaSubdivisionControlPoint> points;
  points.Assign(SelectedControlPoints);
  ConnectPoints(points, Ordered, false, true, false, nullptr);
  for (int i = SelectedControlPoints.Count() - 1; i >= 0; --i) {
    if (i >= SelectedControlPoints.Count()) continue;
    SelectedControlPoints.Items(i)->SetSelected(false);
  }
}

// ---------------------------------------------------------------- extrusion

void TMavaSubdivisionSurface::ExtrudeEdges(TFasterList<TMavaSubdivisionControlEdge>& EdgeList,
                                           const T3DCoordinate& Vector) {
  if (EdgeList.Count() == 0) return;
  TSelectItemHold hold(*this);
  const std::int32_t oldPoints = ControlPoints.Count(), oldEdges = ControlEdges.Count();

  std::unordered_map<TMavasubdivisionPoint*, TControlPoint*> copies;
  for (TControlEdge* e : EdgeList)
    for (TMavasubdivisionPoint* p : {e->StartPoint, e->EndPoint})
      if (p && !copies.count(p)) copies[p] = AddControlPoint(AddPoints(p->Coordinate, Vector), false);

  TMavaSubdivisionLayer* layer = ActiveLayer;
  std::vector<TControlEdge*> outer;
  for (TControlEdge* e : EdgeList) {
    TControlPoint* s = AsControl(e->StartPoint);
    TControlPoint* t = AsControl(e->EndPoint);
    if (!s || !t) continue;
    TControlPoint* s2 = copies[s];
    TControlPoint* t2 = copies[t];
    if (FaceDirectionAlong(e, s, t) < 0)
      AddControlFaceFromPoints({s, t, t2, s2}, true, layer);
    else
      AddControlFaceFromPoints({t, s, s2, t2}, true, layer);
    if (TControlEdge* o = ControlEdgeExists(s2, t2)) outer.push_back(o);
    if (s->VertexType == SvCorner)
      if (TControlEdge* side = ControlEdgeExists(s, s2)) side->SetCrease(true);
    if (t->VertexType == SvCorner)
      if (TControlEdge* side = ControlEdgeExists(t, t2)) side->SetCrease(true);
    e->SetCrease(true);
  }

  EdgeList.Clear();
  for (TControlEdge* o : outer) {
    o->AutoCrease();
    EdgeList.Add(o);
  }
  SetBoundaryCreases(oldPoints + 1, oldEdges + 1);
  SetBuild(false);
  hold.Release(true);
}

void TMavaSubdivisionSurface::ExtrudeEdgesCurved(TFasterList<TMavaSubdivisionControlEdge>& EdgeList,
                                                 std::int32_t NumberOfFaces, double Percentage) {
  if (EdgeList.Count() == 0 || NumberOfFaces < 1) return;
  TSelectItemHold hold(*this);
  const std::int32_t oldPoints = ControlPoints.Count(), oldEdges = ControlEdges.Count();
  std::vector<TControlEdge*> extruded(EdgeList.begin(), EdgeList.end());
  TFasterList<TMavaSubdivisionEdge> work;
  work.Assign(EdgeList);
  EdgeList.Clear();
  std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>> chains;
  EdgesToChains(work, chains);

  const int n = NumberOfFaces;
  // One row of points per chain point, from the point itself (k = 0) to the
  // centre plane (k = n). A point met again (a closed chain, two chains
  // meeting) reuses its row, so that the extruded surface stays connected.
  std::unordered_map<TMavasubdivisionPoint*, std::vector<TControlPoint*>> rows;
  auto rowOf = [&](TMavasubdivisionPoint* V) -> const std::vector<TControlPoint*>& {
    auto found = rows.find(V);
    if (found != rows.end()) return found->second;
    std::vector<TControlPoint*> row(n + 1, AsControl(V));
    const T3DCoordinate c = V->Coordinate;
    if (std::fabs(c.Y) > 1e-4) {
      // Points keep their side of the centre plane.
      const double side = c.Y < 0.0 ? -1.0 : 1.0;
      for (int k = 1; k <= n; ++k) {
        T3DCoordinate p;
        if (std::fabs(Percentage) <= 1e-5) {
          p = T3DCoordinate{c.X, (1.0 - (double)k / n) * c.Y, c.Z};
        } else {
          // A circular arc through V that meets the centre plane horizontally,
          // v above V.
          const double u = std::fabs(c.Y);
          const double v = u * Percentage / 100.0;
          const double r = (u * u + v * v) / (2.0 * v);
          const double b = std::atan((r - v) / u) * 180.0 / std::numbers::pi;
          const double z0 = c.Z + v - r;
          const double a = (b + k * (90.0 - b) / n) * std::numbers::pi / 180.0;
          // The last row lies on the centre plane itself, not a rounding
          // of cos(90 degrees) beside it.
          p = T3DCoordinate{c.X, k == n ? 0.0 : side * std::cos(a) * r, std::sin(a) * r + z0};
        }
        row[k] = AddControlPoint(p, false);
      }
    }
    return rows.emplace(V, std::move(row)).first->second;
  };

  for (auto& list : chains) {
    const TFasterList<TMavasubdivisionPoint>& chain = *list;
    for (int i = 1; i < chain.Count(); ++i) {
      // The rows of the segment's two points, taken so that the new faces
      // run along the extruded edge against its face.
      const TMavaSubdivisionEdge* extrudedEdge = EdgeExists(chain.Items(i - 1), chain.Items(i));
      const bool turn = FaceDirectionAlong(extrudedEdge, chain.Items(i - 1), chain.Items(i)) < 0;
      const std::vector<TControlPoint*> r0 = rowOf(chain.Items(turn ? i : i - 1));
      const std::vector<TControlPoint*> r1 = rowOf(chain.Items(turn ? i - 1 : i));
      for (int k = 1; k <= n; ++k) {
        std::vector<TControlPoint*> quad;
        for (TControlPoint* p : {r1[k - 1], r0[k - 1], r0[k], r1[k]})
          if (std::find(quad.begin(), quad.end(), p) == quad.end()) quad.push_back(p);
        if (TControlFace* face = AddControlFaceDefault(quad, true))
          if (ActiveLayer) face->SetLayer(ActiveLayer);
      }
    }
  }

  for (TControlEdge* e : extruded) e->SetCrease(true);
  SetBoundaryCreases(oldPoints + 1, oldEdges + 1);
  SetBuild(false);
  hold.Release(true);
}

// ---------------------------------------------------------------- inserting a plane

void TMavaSubdivisionSurface::InsertPlane(const T3DPlane& Plane, bool AddCurves, bool FixSurroundingPoints) {
  TFaceLimitHold hold(*this);
  TFasterList<TMavaSubdivisionControlPoint> points;
  // Edges made by splitting are appended and visited too.
  for (int i = 0; i < ControlEdges.Count(); ++i) {
    TControlEdge* e = ControlEdges.Items(i);
    if (!e->StartPoint || !e->EndPoint || !e->IsVisible()) continue;
    const T3DCoordinate s = e->StartPoint->Coordinate, t = e->EndPoint->Coordinate;
    const double ds = DistanceToPlane(s, Plane), de = DistanceToPlane(t, Plane);
    if ((ds < -1e-5 && de > 1e-5) || (ds > 1e-5 && de < -1e-5)) {
      const T3DCoordinate x = AddPoints(s, ScalePoint(-ds / (de - ds), SubtractPoints(t, s)));
      if (TControlPoint* p = e->InsertControlPoint(x, !FixSurroundingPoints)) points.Add(p);
    }
  }
  if (points.Count() == 0) return;
  // Where the plane passes through a control point, the line runs through
  // it: points on the plane (within the same 1e-5) that share a face with a
  // new point are joined too. Without them a face holding one new point and
  // one such point stayed whole, and the line (and its curve) broke off there.
  const std::int32_t made = points.Count();
  for (std::int32_t i = 0; i < made; ++i)
    for (TMavaSubdivisionFace* f : points.Items(i)->Faces())
      for (TMavasubdivisionPoint* q : f->Points())
        if (std::fabs(DistanceToPlane(q->Coordinate, Plane)) <= 1e-5 && points.IndexOf(AsControl(q)) < 0)
          points.Add(AsControl(q));
  points.Sort();
  TFasterList<TMavaSubdivisionControlEdge> newEdges;
  ConnectPoints(points, false, false, true, true, &newEdges);

  if (AddCurves) {
    TFasterList<TMavaSubdivisionEdge> work;
    work.Assign(newEdges);
    std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>> chains;
    EdgesToChains(work, chains);
    // Where the new edges branch (a face crossed more than twice), a chain
    // can jump or turn back: one curve per run over free edges.
    for (auto& list : chains) AddCurvesAlongChain(*this, *list);
  }
  SetBuild(false);
}

void subdivision_edit::AddCurvesAlongChain(TMavaSubdivisionSurface& Surface,
                                           const TFasterList<TMavasubdivisionPoint>& Chain) {
  TMavaSubdivisionControlCurve* curve = nullptr;
  for (int i = 1; i < Chain.Count(); ++i) {
    TMavaSubdivisionEdge* e = Surface.EdgeExists(Chain.Items(i - 1), Chain.Items(i));
    if (!e || e->Curve) {
      curve = nullptr;
      continue;
    }
    if (!curve) {
      curve = new TMavaSubdivisionControlCurve(&Surface);
      Surface.AddControlCurve(curve);
      curve->AddControlPoint(AsControl(Chain.Items(i - 1)));
    }
    curve->AddControlPoint(AsControl(Chain.Items(i)));
    e->Curve = curve;
  }
}

// ---------------------------------------------------------------- selection-wide operations

void TMavaSubdivisionSurface::DeselectHiddenItems() {
  TSelectItemHold hold(*this);
  for (int i = SelectedControlPoints.Count() - 1; i >= 0; --i) {
    TControlPoint* p = SelectedControlPoints.Items(i);
    if (!p->IsVisible()) p->SetSelected(false);
  }
  for (int i = SelectedControlEdges.Count() - 1; i >= 0; --i) {
    TControlEdge* e = SelectedControlEdges.Items(i);
    if (!e->IsVisible()) e->SetSelected(false);
  }
  for (int i = SelectedControlFaces.Count() - 1; i >= 0; --i) {
    TControlFace* f = SelectedControlFaces.Items(i);
    if (!f->IsVisible()) f->SetSelected(false);
  }
  hold.Release(true);
}

void TMavaSubdivisionSurface::CollectSelectedPoints(TFasterList<TMavaSubdivisionControlPoint>& List,
                                                    std::int32_t& LockedCount) {
  List.SetCapacity(List.Count() + 4 * SelectedControlFaces.Count() + 2 * SelectedControlEdges.Count() +
                   SelectedControlPoints.Count() + 1);
  if (!List.Sorted()) List.Sort();
  auto insert = [&List](TMavasubdivisionPoint* p) {
    if (p && List.SortedIndexOf(AsControl(p)) < 0) List.AddSorted(AsControl(p));
  };
  for (TControlFace* f : SelectedControlFaces)
    for (TMavasubdivisionPoint* p : f->Points()) insert(p);
  for (TControlEdge* e : SelectedControlEdges) {
    insert(e->StartPoint);
    insert(e->EndPoint);
  }
  for (TControlPoint* p : SelectedControlPoints) insert(p);
  LockedCount = 0;
  for (TControlPoint* p : List)
    if (p->Locked) ++LockedCount;
}

void TMavaSubdivisionSurface::DeleteSelected() {
  TSelectItemHold hold(*this);
  // Each deletion may take further selected elements along, so the position
  // is clamped to the list's new length after every step.
  for (int i = SelectedControlCurves.Count() - 1; i >= 0; i = std::min(i - 1, SelectedControlCurves.Count() - 1))
    SelectedControlCurves.Items(i)->Delete();
  for (int i = SelectedControlFaces.Count() - 1; i >= 0; i = std::min(i - 1, SelectedControlFaces.Count() - 1))
    SelectedControlFaces.Items(i)->Delete();
  for (int i = SelectedControlEdges.Count() - 1; i >= 0; i = std::min(i - 1, SelectedControlEdges.Count() - 1))
    SelectedControlEdges.Items(i)->Delete();
  for (int i = SelectedControlPoints.Count() - 1; i >= 0; i = std::min(i - 1, SelectedControlPoints.Count() - 1)) {
    TControlPoint* p = SelectedControlPoints.Items(i);
    if (!p->Locked) p->Delete();
  }
  hold.Release(false);
  SetBuild(false);
}

// ---------------------------------------------------------------- deleting a layer

void TMavaSubdivisionLayer::ClearItems() {
  // Each face leaves the list as it is deleted.
  for (int i = Items.Count() - 1; i >= 0; i = std::min(i - 1, Items.Count() - 1)) Items.Items(i)->Delete();
  Items.Clear();
}

bool TMavaSubdivisionLayer::Delete() {
  if (Owner) {
    if (Items.Count() > 0 && Owner->GetBuild()) Owner->SetBuild(false);
    ClearItems();
    // The caller chooses the next active layer.
    if (Owner->ActiveLayer == this) Owner->ActiveLayer = nullptr;
  }
  return TMavaLayerWithItems<TMavaSubdivisionControlFace>::Delete();
}

// ---------------------------------------------------------------- cutting one layer with another

bool TMavaSubdivisionLayer::IntersectLayer(TMavaSubdivisionLayer* Other) {
  TMavaSubdivisionSurface* surface = Owner;
  if (!surface || !Other) return false;
  if (!surface->GetBuild()) surface->Rebuild();

  // The refined triangles of Other are copied first: splitting an edge
  // changes the net, which drops the refined mesh.
  struct TTriangle {
    T3DCoordinate A, B, C;
    T3DPlane Plane;
    T3DCoordinate Min, Max;
  };
  const bool symmetric = Other->GetSymmetric();
  std::vector<TTriangle> triangles;  // each followed by its mirror image when Other is symmetric
  auto make = [](const T3DCoordinate& a, const T3DCoordinate& b, const T3DCoordinate& c) {
    TTriangle t{a, b, c, PlanePoints(a, b, c), a, a};
    MinMax(b, t.Min, t.Max);
    MinMax(c, t.Min, t.Max);
    return t;
  };
  auto mirror = [](T3DCoordinate p) {
    p.Y = -p.Y;
    return p;
  };
  // The triangles of each face of Other, with the box around them (and its
  // mirror image), so that an edge skips faces it cannot reach.
  struct TGroup {
    T3DCoordinate Min, Max;
    std::size_t Begin, End;
  };
  std::vector<TGroup> groups;
  for (int fi = 0; fi < Other->Items.Count(); ++fi) {
    TControlFace* face = Other->GetItem(fi);
    TGroup group{{}, {}, triangles.size(), 0};
    for (TMavaSubdivisionFace* child : face->Children) {
      const int n = child->NumberOfPoints();
      for (int k = 3; k <= n; ++k) {
        const T3DCoordinate a = child->Points()[0]->Coordinate;
        const T3DCoordinate b = child->Points()[k - 2]->Coordinate;
        const T3DCoordinate c = child->Points()[k - 1]->Coordinate;
        triangles.push_back(make(a, b, c));
        if (symmetric) triangles.push_back(make(mirror(a), mirror(b), mirror(c)));
      }
    }
    group.End = triangles.size();
    if (group.End == group.Begin) continue;
    group.Min = triangles[group.Begin].Min;
    group.Max = triangles[group.Begin].Max;
    for (std::size_t i = group.Begin; i < group.End; ++i) {
      MinMax(triangles[i].Min, group.Min, group.Max);
      MinMax(triangles[i].Max, group.Min, group.Max);
    }
    groups.push_back(group);
  }

  std::vector<TControlEdge*> edges;
  for (TControlFace* face : Items) {
    const int n = face->NumberOfPoints();
    for (int i = 0; i < n; ++i)
      if (TMavaSubdivisionEdge* e = surface->EdgeExists(face->Points()[i == 0 ? n - 1 : i - 1], face->Points()[i]))
        edges.push_back(AsControl(e));
  }
  std::sort(edges.begin(), edges.end(),
            [](const TControlEdge* a, const TControlEdge* b) { return a->Serial < b->Serial; });
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  TMavaSubdivisionSurface::TFaceLimitHold hold(*surface);
  TFasterList<TMavaSubdivisionControlPoint> points;
  const std::size_t step = symmetric ? 2 : 1;
  for (auto it = edges.rbegin(); it != edges.rend(); ++it) {
    TControlEdge* edge = *it;
    const T3DCoordinate s = edge->StartPoint->Coordinate, t = edge->EndPoint->Coordinate;
    T3DCoordinate lo = s, hi = s;
    MinMax(t, lo, hi);
    // Boxes that cannot hold a crossing point of the edge (the point lies on
    // the edge and in the triangle, so in both boxes).
    auto apart = [&](const T3DCoordinate& min, const T3DCoordinate& max) {
      constexpr double slack = 1e-6;
      return min.X > hi.X + slack || max.X < lo.X - slack || min.Y > hi.Y + slack || max.Y < lo.Y - slack ||
             min.Z > hi.Z + slack || max.Z < lo.Z - slack;
    };
    // The crossing of the triangle's plane, when it lies inside the triangle
    // and away from both ends of the edge.
    auto crossing = [&](const TTriangle& tri, T3DCoordinate& x) {
      if (!PlaneIsValid(tri.Plane) || apart(tri.Min, tri.Max)) return false;
      const double ds = DistanceToPlane(s, tri.Plane), de = DistanceToPlane(t, tri.Plane);
      if (!((ds < -1e-5 && de > 1e-5) || (ds > 1e-5 && de < -1e-5))) return false;
      x = AddPoints(s, ScalePoint(-ds / (de - ds), SubtractPoints(t, s)));
      return Distance3D(x, s) > 1e-4 && Distance3D(x, t) > 1e-4 && PointInTriangle3D(x, tri.A, tri.B, tri.C, 0.0);
    };
    bool done = false;
    for (const TGroup& group : groups) {
      // The group box covers the mirror triangles too.
      if (apart(group.Min, group.Max)) continue;
      for (std::size_t i = group.Begin; i < group.End && !done; i += step) {
        T3DCoordinate x;
        if (!crossing(triangles[i], x) && !(symmetric && crossing(triangles[i + 1], x))) continue;
        if (TControlPoint* p = edge->InsertControlPoint(x, false)) points.Add(p);
        done = true;
      }
      if (done) break;
    }
  }
  if (points.Count() == 0) return false;
  surface->ConnectPoints(points, false, true, true, true, nullptr);
  return true;
}
