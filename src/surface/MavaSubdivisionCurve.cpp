// Control curves: lines of the hull along chains of control edges, drawn as
// splines through the refined points that arise along those edges.
#include <algorithm>
#include <functional>
#include <vector>

#include "geometry/MavaSpline.h"
#include "surface/MavaSubdivisionSurface.h"

// The spline exists from the start, so the other methods use Curve without a null test.
TMavaSubdivisionControlCurve::TMavaSubdivisionControlCurve(TMavaSubdivisionSurface* AOwner)
    : TMavaSubdivisionBase(AOwner), Curve(TMavaSpline::Create()) {}

TMavaSubdivisionControlCurve::~TMavaSubdivisionControlCurve() = default;

void TMavaSubdivisionControlCurve::Clear() {
  ControlPoints.Clear();
  RefinedPoints.Clear();
  Curve->Clear();
  Build = false;
}

// Only the control list grows here; ResetRefinement has to run before the refined list includes
// the point.
void TMavaSubdivisionControlCurve::AddControlPoint(TMavaSubdivisionControlPoint* Point) {
  ControlPoints.Add(Point);
  Build = false;
}

void TMavaSubdivisionControlCurve::SetSelected(bool Value) {
  if (Value != Selected_) {
    Selected_ = Value;
    Owner->NetLookChanged();
    if (Value)
      Owner->SelectedControlCurves.Add(this);
    else
      Owner->SelectedControlCurves.Remove(this);
  }
  // Fires even when the value did not change, whereas the selection list is touched only on a real
  // change and so gets no duplicate.
  Owner->FireSelectItem(this);
}

TColor TMavaSubdivisionControlCurve::GetColor() const {
  return Selected_ ? Owner->SelectColor : Owner->ControlCurveColor;
}

// One visible layer beside any edge of the curve is enough. Neighbouring control points with no
// edge between them are skipped, and a curve of fewer than two points is not visible.
bool TMavaSubdivisionControlCurve::IsVisible() const {
  if (!Owner->ShowControlCurves) return false;
  for (int i = 1; i < ControlPoints.Count(); ++i)
    if (TMavaSubdivisionEdge* e = Owner->EdgeExists(ControlPoints.Items(i - 1), ControlPoints.Items(i)))
      for (TMavaSubdivisionFace* f : e->Faces()) {
        TMavaSubdivisionLayer* layer = static_cast<TMavaSubdivisionControlFace*>(f)->Layer;
        if (layer && layer->GetVisible()) return true;
      }
  return false;
}

// Only visible layers can make this false, so a curve with no visible face beside it counts as
// symmetric.
bool TMavaSubdivisionControlCurve::InSymmetricLayers() const {
  for (int i = 1; i < ControlPoints.Count(); ++i)
    if (TMavaSubdivisionEdge* e = Owner->EdgeExists(ControlPoints.Items(i - 1), ControlPoints.Items(i)))
      for (TMavaSubdivisionFace* f : e->Faces()) {
        TMavaSubdivisionLayer* layer = static_cast<TMavaSubdivisionControlFace*>(f)->Layer;
        if (layer && layer->GetVisible() && !layer->GetSymmetric()) return false;
      }
  return true;
}

// Puts New between P and Q wherever they are neighbours, in either direction, as when their edge
// has been split.
void TMavaSubdivisionControlCurve::InsertControlPoint(TMavaSubdivisionControlPoint* P, TMavaSubdivisionControlPoint* Q,
                                                      TMavaSubdivisionControlPoint* New) {
  for (int i = 0; i + 1 < ControlPoints.Count(); ++i) {
    TMavaSubdivisionControlPoint* a = ControlPoints.Items(i);
    TMavaSubdivisionControlPoint* b = ControlPoints.Items(i + 1);
    if ((a == P && b == Q) || (a == Q && b == P)) {
      ControlPoints.Insert(i + 1, New);
      // Steps over the new point: with A P Q B the hit at 1 gives A P New Q B, and the next pair
      // tested is Q B.
      ++i;
      Build = false;
    }
  }
}

// Works as InsertControlPoint does, but on the refined list; the spline takes up the point when
// Rebuild next runs.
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

// Goes through both lists to the end, since a curve may pass a point more than once. Clearing the
// spline keeps DrawGL from showing the old shape, because it draws nothing below two points.
void TMavaSubdivisionControlCurve::ReplacePoint(TMavasubdivisionPoint* Old, TMavasubdivisionPoint* New) {
  for (int i = 0; i < RefinedPoints.Count(); ++i)
    if (RefinedPoints.Items(i) == Old) {
      RefinedPoints.SetItem(i, New);
      Curve->Clear();
    }
  // The data slot beside each control point is compared and changed, not the control point itself,
  // so the curve keeps its control points.
  for (int i = 0; i < ControlPoints.Count(); ++i)
    if (ControlPoints.Data(i) == Old) {
      ControlPoints.SetData(i, New);
      Curve->Clear();
    }
}

// Returns to the unrefined state, where the refined points are the control points themselves and
// each data slot refers to its own control point. Later splits of edges add to this list through
// InsertRefinedPoint.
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
  // Null entries are left out first, so that an index in points is also the index of the same
  // point in the spline.
  std::vector<TMavasubdivisionPoint*> points;
  points.reserve(RefinedPoints.Count());
  for (TMavasubdivisionPoint* p : RefinedPoints)
    if (p) points.push_back(p);
  Curve->SetCapacity((int)points.size());
  for (TMavasubdivisionPoint* p : points) Curve->Add(p->Coordinate);
  // End points get no knuckle, having a neighbour on one side only. Writing i + 1 < size also
  // keeps the unsigned comparison right for an empty list.
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    TMavasubdivisionPoint* p = points[i];
    if (p->VertexType == SvCorner) {
      Curve->FSetKnuckle((int)i, true);
      continue;
    }
    TMavaSubdivisionEdge* before = Owner->EdgeExists(points[i - 1], p);
    TMavaSubdivisionEdge* after = Owner->EdgeExists(p, points[i + 1]);
    // A crease point is a knuckle where the curve crosses the crease, with neither of its own
    // edges creased. Where the curve runs along the crease the point stays smooth.
    if (before && after && !before->Crease && !after->Crease) Curve->FSetKnuckle((int)i, p->VertexType == SvCrease);
  }
  Build = true;
}

// Finds the edges through the point lists, so it must run before those are cleared. Edges that
// point to another curve are left alone.
void TMavaSubdivisionControlCurve::DetachEdges() {
  for (int i = 1; i < ControlPoints.Count(); ++i)
    if (TMavaSubdivisionEdge* e = Owner->EdgeExists(ControlPoints.Items(i - 1), ControlPoints.Items(i)))
      if (e->Curve == this) e->Curve = nullptr;
  for (int i = 1; i < RefinedPoints.Count(); ++i)
    if (TMavaSubdivisionEdge* e = Owner->EdgeExists(RefinedPoints.Items(i - 1), RefinedPoints.Items(i)))
      if (e->Curve == this) e->Curve = nullptr;
}

// The surface and its edges hold plain pointers to the curve, so these are removed before the
// object frees itself. The caller must not use the curve afterwards.
void TMavaSubdivisionControlCurve::Delete() {
  TMavaSubdivisionSurface* surface = Owner;
  if (Selected_) surface->SelectedControlCurves.Remove(this);
  surface->ControlCurves.Remove(this);
  DetachEdges();
  ControlPoints.Clear();
  RefinedPoints.Clear();
  delete this;
}

// Replaces the curve by the pieces on either side of Edge and frees it. With five points and Edge
// between 2 and 3, the pieces are 0 to 2 and 3 to 4. If Edge is not on the curve, nothing changes
// and the curve lives on.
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
  // The old links go before the pieces are made, since each piece then claims its own edges.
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
  // A side with a single point left has no edge and makes no piece: k = 0 drops the first side, k
  // = n - 2 the second.
  if (k > 0) split(0, k);
  if (k + 1 < n - 1) split(k + 1, n - 1);

  // Cleared only now, because split reads the control points.
  ControlPoints.Clear();
  if (Selected_) surface->SelectedControlCurves.Remove(this);
  surface->ControlCurves.Remove(this);
  delete this;
}

// ---------------------------------------------------------------- drawing and picking

void TMavaSubdivisionControlCurve::MirrorSpline() {
  const int n = Curve->GetNumberOfPoints();
  for (int i = 0; i < n; ++i) {
    T3DCoordinate p = Curve->GetPoint(i);
    p.Y = -p.Y;
    Curve->FSetPoint(i, p);
  }
}

void TMavaSubdivisionControlCurve::DrawGL(IMavaOpenGLViewport& Viewport) {
  if (Curve->GetNumberOfPoints() < 2) return;
  const TColor colour = GetColor();
  Curve->Color = colour;
  Curve->ShowCurvature = Selected_ && Owner->ShowCurvature;
  Curve->SetFragments(Curve->ShowCurvature ? 600 : 250);
  Curve->CurvatureColor = Owner->CurvaturePlotColor;
  Curve->CurvatureScale = Owner->CurvatureScale;

  if (!Owner->ShowControlNet && Selected_) {
    // With the net hidden, a selected curve still shows its own edges and points.
    const bool lighting = Viewport.GetLighting();
    Viewport.SetLighting(false);
    Viewport.SetColor(GetRValue(colour), GetGValue(colour), GetBValue(colour), 255);
    // GpLines takes two points for each line, so inner points are entered twice: four control
    // points give six entries.
    std::vector<T3DCoordinate> lines;
    for (int i = 1; i < ControlPoints.Count(); ++i) {
      lines.push_back(ControlPoints.Items(i - 1)->Coordinate);
      lines.push_back(ControlPoints.Items(i)->Coordinate);
    }
    Viewport.DrawPrimitive(GpLines, lines);
    // The size is limited to 0 to 255 before the cast, which would otherwise wrap larger values.
    for (TMavaSubdivisionControlPoint* p : ControlPoints)
      Viewport.DrawPoint(p->Coordinate, (std::uint8_t)std::clamp(Owner->PointSize, 0, 255), p->GetColor(),
                         p->GetSelected());
    Viewport.SetLighting(lighting);
  }

  const TMavaView view = Viewport.GetView();
  // The plane is x = SplitSectionLocation. The body plan form is used only if no visible layer
  // along the curve lacks symmetry.
  if ((view == VFront || view == VAft) && !Owner->ShowBothSides && InSymmetricLayers())
    Curve->DrawGLBodyplan(Viewport, T3DPlane{1.0, 0.0, 0.0, -Owner->SplitSectionLocation});
  else
    Curve->DrawGL(Viewport, nullptr);
  if (Owner->ShowBothSides) {
    MirrorSpline();
    Curve->DrawGL(Viewport, nullptr);
    MirrorSpline();
  }
}

double TMavaSubdivisionControlCurve::DistanceToCursorGL(std::int32_t X, std::int32_t Y,
                                                        const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                                                        double& Depth) {
  const TMavaView view = Viewport.GetView();
  if ((view == VFront || view == VAft) && !Owner->ShowBothSides) {
    // The mirrored test returns a distance and Depth but no point, so Point is set to the origin.
    Point = T3DCoordinate{};
    return Curve->DistanceToCursorMirrored(X, Y, Viewport, Owner->SplitSectionLocation, Depth);
  }
  double result = Curve->DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  if (Owner->ShowBothSides) {
    MirrorSpline();
    T3DCoordinate mirrorPoint;
    double mirrorDepth = 0.0;
    const double d = Curve->DistanceToCursorGL(X, Y, Viewport, mirrorPoint, mirrorDepth);
    MirrorSpline();
    // The mirrored half wins only if it is no farther from the cursor and has the smaller depth.
    // At equal distances, depths 0.4 mirrored and 0.6 original choose the mirrored point.
    if (d <= result && mirrorDepth < Depth) {
      result = d;
      Point = mirrorPoint;
      Depth = mirrorDepth;
    }
  }
  return result;
}
