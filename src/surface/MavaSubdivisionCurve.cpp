// Control curves: lines of the hull along chains of control edges, drawn as
// splines through the refined points that arise along those edges.
#include "geometry/MavaSpline.h"
#include "surface/MavaSubdivisionSurface.h"

TMavaSubdivisionControlCurve::TMavaSubdivisionControlCurve(TMavaSubdivisionSurface* AOwner)
    : TMavaSubdivisionBase(AOwner), Curve(TMavaSpline::Create()) {}

TMavaSubdivisionControlCurve::~TMavaSubdivisionControlCurve() = default;

void TMavaSubdivisionControlCurve::Clear() {
  ControlPoints.Clear();
  RefinedPoints.Clear();
  Curve->Clear();
  Build = false;
}

void TMavaSubdivisionControlCurve::AddControlPoint(TMavaSubdivisionControlPoint* Point) {
  ControlPoints.Add(Point);
  Build = false;
}

void TMavaSubdivisionControlCurve::SetSelected(bool Value) {
  if (Value != Selected_) {
    Selected_ = Value;
    if (Value)
      Owner->SelectedControlCurves.Add(this);
    else
      Owner->SelectedControlCurves.Remove(this);
  }
  Owner->FireSelectItem(this);
}

std::uint32_t TMavaSubdivisionControlCurve::GetColor() const {
  return Selected_ ? Owner->SelectColor : Owner->ControlCurveColor;
}

bool TMavaSubdivisionControlCurve::IsVisible() const {
  if (!Owner->ShowControlCurves) return false;
  for (int i = 1; i < ControlPoints.Count(); ++i)
    if (TMavaSubdivisionEdge* e = Owner->EdgeExists(ControlPoints.Items(i - 1), ControlPoints.Items(i)))
      for (TMavaSubdivisionFace* f : e->Faces) {
        TMavaSubdivisionLayer* layer = static_cast<TMavaSubdivisionControlFace*>(f)->Layer;
        if (layer && layer->Visible) return true;
      }
  return false;
}

bool TMavaSubdivisionControlCurve::InSymmetricLayers() const {
  for (int i = 1; i < ControlPoints.Count(); ++i)
    if (TMavaSubdivisionEdge* e = Owner->EdgeExists(ControlPoints.Items(i - 1), ControlPoints.Items(i)))
      for (TMavaSubdivisionFace* f : e->Faces) {
        TMavaSubdivisionLayer* layer = static_cast<TMavaSubdivisionControlFace*>(f)->Layer;
        if (layer && layer->Visible && !layer->Symmetric) return false;
      }
  return true;
}

void TMavaSubdivisionControlCurve::InsertControlPoint(TMavaSubdivisionControlPoint* P, TMavaSubdivisionControlPoint* Q,
                                                      TMavaSubdivisionControlPoint* New) {
  for (int i = 0; i + 1 < ControlPoints.Count(); ++i) {
    TMavaSubdivisionControlPoint* a = ControlPoints.Items(i);
    TMavaSubdivisionControlPoint* b = ControlPoints.Items(i + 1);
    if ((a == P && b == Q) || (a == Q && b == P)) {
      ControlPoints.Insert(i + 1, New);
      ++i;
      Build = false;
    }
  }
}

void TMavaSubdivisionControlCurve::InsertRefinedPoint(TMavasubdivisionPoint* P, TMavasubdivisionPoint* Q,
                                                      TMavasubdivisionPoint* New) {
  for (int i = 0; i + 1 < RefinedPoints.Count(); ++i) {
    TMavasubdivisionPoint* a = RefinedPoints.Items(i);
    TMavasubdivisionPoint* b = RefinedPoints.Items(i + 1);
    if ((a == P && b == Q) || (a == Q && b == P)) {
      RefinedPoints.Insert(i + 1, New);
      ++i;
    }
  }
}

void TMavaSubdivisionControlCurve::ReplacePoint(TMavasubdivisionPoint* Old, TMavasubdivisionPoint* New) {
  for (int i = 0; i < RefinedPoints.Count(); ++i)
    if (RefinedPoints.Items(i) == Old) {
      RefinedPoints.SetItem(i, New);
      Curve->Clear();
    }
  for (int i = 0; i < ControlPoints.Count(); ++i)
    if (ControlPoints.Data(i) == Old) {
      ControlPoints.SetData(i, New);
      Curve->Clear();
    }
}

void TMavaSubdivisionControlCurve::ResetRefinement() {
  RefinedPoints.Clear();
  RefinedPoints.SetCapacity(ControlPoints.Count());
  for (int i = 0; i < ControlPoints.Count(); ++i) {
    TMavaSubdivisionControlPoint* p = ControlPoints.Items(i);
    RefinedPoints.Add(p);
    ControlPoints.SetData(i, p);
  }
  Build = false;
}

void TMavaSubdivisionControlCurve::Rebuild() {
  Curve->Clear();
  std::vector<TMavasubdivisionPoint*> points;
  points.reserve(RefinedPoints.Count());
  for (TMavasubdivisionPoint* p : RefinedPoints)
    if (p) points.push_back(p);
  Curve->SetCapacity((int)points.size());
  for (TMavasubdivisionPoint* p : points) Curve->Add(p->Coordinate);
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    TMavasubdivisionPoint* p = points[i];
    if (p->VertexType == SvCorner) {
      Curve->FSetKnuckle((int)i, true);
      continue;
    }
    TMavaSubdivisionEdge* before = Owner->EdgeExists(points[i - 1], p);
    TMavaSubdivisionEdge* after = Owner->EdgeExists(p, points[i + 1]);
    if (before && after && !before->Crease && !after->Crease) Curve->FSetKnuckle((int)i, p->VertexType == SvCrease);
  }
  Build = true;
}

void TMavaSubdivisionControlCurve::DetachEdges() {
  for (int i = 1; i < ControlPoints.Count(); ++i)
    if (TMavaSubdivisionEdge* e = Owner->EdgeExists(ControlPoints.Items(i - 1), ControlPoints.Items(i)))
      if (e->Curve == this) e->Curve = nullptr;
  for (int i = 1; i < RefinedPoints.Count(); ++i)
    if (TMavaSubdivisionEdge* e = Owner->EdgeExists(RefinedPoints.Items(i - 1), RefinedPoints.Items(i)))
      if (e->Curve == this) e->Curve = nullptr;
}

void TMavaSubdivisionControlCurve::Delete() {
  TMavaSubdivisionSurface* surface = Owner;
  if (Selected_) surface->SelectedControlCurves.Remove(this);
  surface->ControlCurves.Remove(this);
  DetachEdges();
  ControlPoints.Clear();
  RefinedPoints.Clear();
  delete this;
}

void TMavaSubdivisionControlCurve::DeleteEdge(TMavaSubdivisionEdge* Edge) {
  const int n = ControlPoints.Count();
  int k = -1;
  for (int i = 0; i + 1 < n; ++i) {
    TMavasubdivisionPoint* a = ControlPoints.Items(i);
    TMavasubdivisionPoint* b = ControlPoints.Items(i + 1);
    if ((a == Edge->StartPoint && b == Edge->EndPoint) || (a == Edge->EndPoint && b == Edge->StartPoint)) {
      k = i;
      break;
    }
  }
  if (k < 0) return;
  for (int i = 1; i < n; ++i)
    if (TMavaSubdivisionEdge* e = Owner->EdgeExists(ControlPoints.Items(i - 1), ControlPoints.Items(i)))
      if (e->Curve == this) e->Curve = nullptr;
  if (Build)
    for (int i = 1; i < RefinedPoints.Count(); ++i)
      if (TMavaSubdivisionEdge* e = Owner->EdgeExists(RefinedPoints.Items(i - 1), RefinedPoints.Items(i)))
        if (e->Curve == this) e->Curve = nullptr;
  RefinedPoints.Clear();

  TMavaSubdivisionSurface* surface = Owner;
  auto split = [&](int first, int last) {
    auto* piece = new TMavaSubdivisionControlCurve(surface);
    for (int i = first; i <= last; ++i) piece->AddControlPoint(ControlPoints.Items(i));
    piece->ResetRefinement();
    surface->AddControlCurve(piece);
    for (int i = first + 1; i <= last; ++i)
      if (TMavaSubdivisionEdge* e = surface->EdgeExists(ControlPoints.Items(i - 1), ControlPoints.Items(i)))
        e->Curve = piece;
    if (Selected_) piece->SetSelected(true);
  };
  if (k > 0) split(0, k);
  if (k + 1 < n - 1) split(k + 1, n - 1);

  ControlPoints.Clear();
  if (Selected_) surface->SelectedControlCurves.Remove(this);
  surface->ControlCurves.Remove(this);
  delete this;
}
