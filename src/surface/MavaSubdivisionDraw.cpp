// Drawing, shading and picking of the hull surface in OpenGL viewports: the
// refined faces in every display mode, the underwater colouring, crease
// lines, the control net, the discrete Gaussian curvature and its colours,
// the pick tests of points, edges and faces and the loop and flood
// selections built on them.
//
// Everything goes through IMavaOpenGLViewport, so the same code draws on
// screen and into the recording viewport of the tests. Geometry that a
// frame would otherwise recompute (the shaded triangles of each control
// face) is cached in the face's GLMesh / GLMirrorMesh and dropped with the
// refined mesh.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaPlaneSections.h"
#include "platform/DialogService.h"
#include "platform/ScreenMetrics.h"
#include "surface/MavaSubdivisionSurface.h"
#include "drawing/MavaOpenGLMesh.h"
#include "drawing/MavaZSortTree.h"

namespace {

constexpr double kNotNear = 1000000.0;
constexpr std::int32_t kFacePickRadius = 4;

struct TRGB {
  std::uint8_t R = 0, G = 0, B = 0;
};
TRGB Bytes(TColor C) { return {GetRValue(C), GetGValue(C), GetBValue(C)}; }

bool IsBodyPlan(const IMavaOpenGLViewport& Viewport) {
  const TMavaView v = Viewport.GetView();
  return v == VFront || v == VAft;
}

T3DCoordinate Mirrored(const T3DCoordinate& P) { return {P.X, -P.Y, P.Z}; }

double PPIScale() { return ScreenMetrics().PixelsPerInch / 96.0; }

TMavaSubdivisionLayer* LayerOf(const TMavaSubdivisionFace* Face) {
  return static_cast<const TMavaSubdivisionControlFace*>(Face)->Layer;
}

bool AllFacesSymmetric(const TMavasubdivisionPoint* P) {
  for (TMavaSubdivisionFace* f : P->Faces()) {
    const TMavaSubdivisionLayer* layer = LayerOf(f);
    if (!layer || !layer->GetSymmetric()) return false;
  }
  return true;
}

T3DCoordinate Lerp(const T3DCoordinate& A, const T3DCoordinate& B, double T) {
  return {A.X + T * (B.X - A.X), A.Y + T * (B.Y - A.Y), A.Z + T * (B.Z - A.Z)};
}

// The point where A-B meets x = SplitX (the midpoint when both x are equal).
T3DCoordinate CutAtX(const T3DCoordinate& A, const T3DCoordinate& B, double SplitX) {
  if (B.X == A.X) return MidPoint(A, B);
  T3DCoordinate p = Lerp(A, B, (SplitX - A.X) / (B.X - A.X));
  p.X = SplitX;
  return p;
}

bool StrictlyAcross(double A, double B, double At) { return (A < At && B > At) || (A > At && B < At); }

// How an uncut segment of the body plan is mirrored: both ends together when
// either end belongs to the other half (wireframe of faces), or each end by
// itself (crease lines, control edges).
enum class TUncut { BothEnds, EndByEnd };

// The body-plan pieces of segment A-B: a segment crossing x = SplitX is cut
// there and each piece is mirrored as a whole when its outer end belongs to
// the mirrored half.
void AddBodyPlanPieces(const T3DCoordinate& A, const T3DCoordinate& B, double SplitX, TUncut Uncut,
                       std::vector<T3DCoordinate>& Out) {
  if (StrictlyAcross(A.X, B.X, SplitX)) {
    const T3DCoordinate c = CutAtX(A, B, SplitX);
    const bool ma = IsMirroredInBodyPlan(A, SplitX), mb = IsMirroredInBodyPlan(B, SplitX);
    Out.push_back(ma ? Mirrored(A) : A);
    Out.push_back(ma ? Mirrored(c) : c);
    Out.push_back(mb ? Mirrored(c) : c);
    Out.push_back(mb ? Mirrored(B) : B);
    return;
  }
  const bool ma = IsMirroredInBodyPlan(A, SplitX), mb = IsMirroredInBodyPlan(B, SplitX);
  if (Uncut == TUncut::BothEnds) {
    const bool m = ma || mb;
    Out.push_back(m ? Mirrored(A) : A);
    Out.push_back(m ? Mirrored(B) : B);
  } else {
    Out.push_back(ma ? Mirrored(A) : A);
    Out.push_back(mb ? Mirrored(B) : B);
  }
}

// The pieces of a control edge in the body plan: cut at the split position
// and at the centre plane (ends more than 1e-5 away on opposite sides), each
// final piece mirrored when either of its ends belongs to the mirrored half.
void AddControlEdgePieces(const T3DCoordinate& A, const T3DCoordinate& B, double SplitX,
                          std::vector<T3DCoordinate>& Out, int Depth = 0) {
  if (Depth < 8) {
    if ((A.X - SplitX > 1e-5 && B.X - SplitX < -1e-5) || (A.X - SplitX < -1e-5 && B.X - SplitX > 1e-5)) {
      const T3DCoordinate c = CutAtX(A, B, SplitX);
      AddControlEdgePieces(A, c, SplitX, Out, Depth + 1);
      AddControlEdgePieces(c, B, SplitX, Out, Depth + 1);
      return;
    }
    if ((A.Y > 1e-5 && B.Y < -1e-5) || (A.Y < -1e-5 && B.Y > 1e-5)) {
      T3DCoordinate c = Lerp(A, B, A.Y / (A.Y - B.Y));
      c.Y = 0.0;
      AddControlEdgePieces(A, c, SplitX, Out, Depth + 1);
      AddControlEdgePieces(c, B, SplitX, Out, Depth + 1);
      return;
    }
  }
  const bool m = IsMirroredInBodyPlan(A, SplitX) || IsMirroredInBodyPlan(B, SplitX);
  Out.push_back(m ? Mirrored(A) : A);
  Out.push_back(m ? Mirrored(B) : B);
}

// The clipping test of picking and rectangle selection: with clipping in
// force a segment counts when an end lies inside the box or it passes
// through the box.
bool SegmentPassesClip(const IMavaOpenGLViewport& Viewport, const T3DCoordinate& A, const T3DCoordinate& B) {
  if (!Viewport.GetClippingEnabled()) return true;
  const TMavaClipBox box = Viewport.GetClippingBox();
  return PointInsideClipBox(box, A) || PointInsideClipBox(box, B) || SegmentIntersectsClipBox(box, A, B);
}

// Screen distance from the cursor to segment A-B, the model point under the
// cursor and its interpolated depth.
double SegmentDistance(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport, const T3DCoordinate& A,
                       const T3DCoordinate& B, T3DCoordinate& Point, double& Depth) {
  const T3DCoordinate a = Viewport.Project(A), b = Viewport.Project(B);
  double t = 0.0;
  const double d = CursorDistanceToSegment({a.X, a.Y}, {b.X, b.Y}, X, Y, t);
  Depth = a.Z + t * (b.Z - a.Z);
  Point = Lerp(A, B, t);
  return d;
}

bool PointInsideRect(const T3DCoordinate& P, const IMavaOpenGLViewport& Viewport, const TRect& Rect) {
  if (Viewport.GetClippingEnabled() && !PointInsideClipBox(Viewport.GetClippingBox(), P)) return false;
  const TMavaIntPoint s = Viewport.ProjectToPixel(P);
  return s.X >= Rect.Left && s.X < Rect.Right && s.Y >= Rect.Top && s.Y < Rect.Bottom;
}

TMavaOpenGLVertex Vertex(const T3DCoordinate& P, const T3DCoordinate& N) {
  TMavaOpenGLVertex v;
  v.SetPosition(P.X, P.Y, P.Z);
  v.Normal[0] = static_cast<float>(N.X);
  v.Normal[1] = static_cast<float>(N.Y);
  v.Normal[2] = static_cast<float>(N.Z);
  return v;
}

// Appends the convex polygon Points[0 .. Count) as fan triangles.
void AddFan(const TMavaCoordinateArray& Points, const TMavaCoordinateArray& Normals, std::int32_t Count,
            std::vector<TMavaOpenGLVertex>& Out) {
  for (std::int32_t k = 2; k < Count; ++k) {
    Out.push_back(Vertex(Points[0], Normals[0]));
    Out.push_back(Vertex(Points[k - 1], Normals[k - 1]));
    Out.push_back(Vertex(Points[k], Normals[k]));
  }
}

void DrawLines(IMavaOpenGLViewport& Viewport, const std::vector<T3DCoordinate>& Points) {
  if (!Points.empty()) Viewport.DrawPrimitive(GpLines, Points);
}

std::vector<T3DCoordinate> MirroredAll(std::vector<T3DCoordinate> Points) {
  for (T3DCoordinate& p : Points) p.Y = -p.Y;
  return Points;
}

// Holds the surface's OnSelectItem back while a selection spreads.
class TSelectHold {
public:
  explicit TSelectHold(TMavaSubdivisionSurface::TSenderEvent& Event) : Event_(Event), Saved_(std::move(Event)) {
    Event_ = nullptr;
  }
  ~TSelectHold() { Event_ = std::move(Saved_); }
  const TMavaSubdivisionSurface::TSenderEvent& Saved() const { return Saved_; }

private:
  TMavaSubdivisionSurface::TSenderEvent& Event_;
  TMavaSubdivisionSurface::TSenderEvent Saved_;
};

}  // namespace

// ---------------------------------------------------------------- curvature

double AngleAndArea(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3, double& Area) {
  const T3DCoordinate a = SubtractCoordinates(P1, P2), c = SubtractCoordinates(P3, P2);
  Area = 0.5 * VectorLength(CrossProduct(a, c));
  // A zero-length side counts as the zero vector, so its angle is 90 degrees.
  auto unit = [](const T3DCoordinate& V) {
    const double l = VectorLength(V);
    return l > 0.0 ? ScalePoint(1.0 / l, V) : T3DCoordinate{};
  };
  return std::acos(std::clamp(DotProduct(unit(a), unit(c)), -1.0, 1.0));
}

double CurvatureColorValue(double Value, double Minimum, double Maximum) {
  double result = 0.5;
  if (Value > 1e-4 && Maximum > 0.0)
    result = 0.5 - 0.5 * std::pow(Value / Maximum, 0.1);
  else if (Value < -1e-4 && Minimum < 0.0)
    result = 0.5 + 0.5 * std::pow(Value / Minimum, 0.1);
  if (!(result >= 0.0)) return 0.0;  // also NaN
  return std::min(result, 1.0);
}

void DevelopabilityColor(double Value, std::uint8_t& Red, std::uint8_t& Green, std::uint8_t& Blue) {
  const bool curved = Value < -1e-4 || Value > 1e-4;
  Red = curved ? 255 : 0;
  Green = curved ? 0 : 255;
  Blue = 0;
}

double TMavasubdivisionPoint::GaussianCurvature() const {
  for (TMavaSubdivisionEdge* e : Edges())
    if (e->Faces().Count() < 2) return 0.0;
  double angles = 0.0, areas = 0.0;
  for (TMavaSubdivisionFace* f : Faces()) {
    const TRefSpan<TMavasubdivisionPoint> pts = f->Points();
    const std::int32_t n = pts.Count();
    const std::int32_t i = pts.IndexOf(this);
    if (i < 0 || n < 3) continue;
    double area = 0.0;
    angles += AngleAndArea(pts[(i - 1 + n) % n]->Coordinate, Coordinate, pts[(i + 1) % n]->Coordinate, area);
    areas += area;
  }
  double k = 2.0 * std::numbers::pi - angles;
  if (areas > 1e-5) k /= areas;
  return k;
}

void TMavaSubdivisionSurface::CalculateGaussianCurvature() {
  if (!Build) Rebuild();
  GaussianCurvature.clear();
  CurvatureSerials_.clear();
  MinGaussianCurvature = MaxGaussianCurvature = 0.0;
  if (!Build) return;
  std::vector<const TMavasubdivisionPoint*> points(Points.begin(), Points.end());
  std::sort(points.begin(), points.end(), [](auto* A, auto* B) { return A->Serial < B->Serial; });
  GaussianCurvature.resize(points.size());
  CurvatureSerials_.resize(points.size());
  double lo = 0.0, hi = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double k = points[i]->GaussianCurvature();
    GaussianCurvature[i] = k;
    CurvatureSerials_[i] = points[i]->Serial;
    if (i == 0 || k < lo) lo = i == 0 ? k : std::min(lo, k);
    if (i == 0 || k > hi) hi = i == 0 ? k : std::max(hi, k);
  }
  // Stretch a range that lies inside -1 .. 1 so that the colour scale uses
  // all of it; ranges that are nearly zero stay as they are.
  const bool scaleNegative = lo > -1.0 && lo < -1e-5;
  const bool scalePositive = hi > 1e-5 && hi < 1.0;
  for (double& k : GaussianCurvature) {
    if (k < 0.0 && scaleNegative) k /= -lo;
    if (k > 0.0 && scalePositive) k /= hi;
  }
  if (!GaussianCurvature.empty()) {
    const auto [mn, mx] = std::minmax_element(GaussianCurvature.begin(), GaussianCurvature.end());
    MinGaussianCurvature = *mn;
    MaxGaussianCurvature = *mx;
  }
}

double TMavaSubdivisionSurface::GaussianCurvatureOf(const TMavasubdivisionPoint* Point) const {
  if (!Point || CurvatureSerials_.size() != GaussianCurvature.size()) return 0.0;
  const auto it = std::lower_bound(CurvatureSerials_.begin(), CurvatureSerials_.end(), Point->Serial);
  if (it == CurvatureSerials_.end() || *it != Point->Serial) return 0.0;
  return GaussianCurvature[static_cast<std::size_t>(it - CurvatureSerials_.begin())];
}

// ---------------------------------------------------------------- the surface

void TMavaSubdivisionLayer::Draw(IMavaOpenGLViewport& Viewport) { DrawGL(Viewport, nullptr); }

void TMavaSubdivisionLayer::DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) {
  if (!GetVisible() || Items.Count() == 0) return;
  const bool both = GetSymmetric() && Owner && Owner->ShowBothSides;
  for (TMavaSubdivisionControlFace* f : Items) {
    f->DrawGL(Viewport, false, Wave);
    if (both) f->DrawGL(Viewport, true, Wave);
  }
}

void TMavaSubdivisionSurface::DrawGL(IMavaOpenGLViewport& Viewport, const IMavaWaveSettings* Wave) {
  if (!Build) Rebuild();
  const TMavaViewportMode mode = Viewport.GetViewportMode();
  if ((mode == VmShadeGauss || mode == VmShadeDevelopable) && !GaussianCurvatureValid()) CalculateGaussianCurvature();

  if (mode == VmWireFrame) {
    for (auto& layer : Layers) layer->DrawGL(Viewport, nullptr);
  } else {
    const bool textured = mode == VmShadeZebra || mode == VmEnvironmentMap;
    if (textured) Viewport.SetTexture2D(true);
    for (auto& layer : Layers)
      if (layer->AlphaBlend >= 254 || layer->AlphaBlend == 0) layer->DrawGL(Viewport, Wave);

    // Translucent faces back to front, the mirror halves among them.
    TMavaZSortTree list;
    for (auto& layer : Layers) {
      if (!layer->GetVisible() || layer->AlphaBlend < 1 || layer->AlphaBlend > 253) continue;
      const bool both = layer->GetSymmetric() && ShowBothSides;
      for (TMavaSubdivisionControlFace* f : layer->Items) {
        const T3DCoordinate c = f->GetCentre();
        DistanceListAdd(list, c, f, 0);
        if (both) DistanceListAdd(list, Mirrored(c), f, 1);
      }
    }
    if (list.Count > 0) {
      DistanceListSort(list, Viewport.EyePosition());
      Viewport.SetPolygonOffset(1.0f - DepthOffset, 1.0f);
      for (std::int32_t i = list.Count - 1; i >= 0; --i) {
        const TMavaSortObject& item = list.Items[static_cast<std::size_t>(i)];
        static_cast<TMavaSubdivisionControlFace*>(item.Obj)->DrawGL(Viewport, item.Tag != 0, Wave);
      }
    }
    if (textured) Viewport.SetTexture2D(false);
  }

  if (ShowControlNet) {
    const bool lighting = Viewport.GetLighting();
    Viewport.SetLighting(false);
    Viewport.SetPolygonOffset(-1.0f - DepthOffset, 1.0f);
    Viewport.SetDepthRange(0.0, 0.998);
    for (TMavaSubdivisionControlPoint* p : ControlPoints)
      if (p->IsVisible()) p->DrawGL(Viewport);
    // Edges drawn straight go out in one batch per colour and width; the
    // body-plan pieces go edge by edge.
    struct TBatch {
      TColor Colour;
      bool Crease;
      std::vector<T3DCoordinate> Points;
    };
    std::vector<TBatch> batches;
    const bool bodyPlan = IsBodyPlan(Viewport);
    for (TMavaSubdivisionControlEdge* e : ControlEdges) {
      if (!e->StartPoint || !e->EndPoint || !e->IsVisible()) continue;
      const TColor colour = e->GetColor();
      if (bodyPlan && e->MirroredInBodyPlan()) {
        const TRGB c = Bytes(colour);
        e->DrawGL(Viewport, c.R, c.G, c.B);
        continue;
      }
      auto it = std::find_if(batches.begin(), batches.end(),
                             [&](const TBatch& B) { return B.Colour == colour && B.Crease == e->Crease; });
      if (it == batches.end()) it = batches.insert(batches.end(), TBatch{colour, e->Crease, {}});
      it->Points.push_back(e->StartPoint->Coordinate);
      it->Points.push_back(e->EndPoint->Coordinate);
    }
    const double scale = ScreenMetrics().PixelsPerInch > 96 ? PPIScale() : 1.0;
    for (const TBatch& b : batches) {
      Viewport.SetLineWidth(static_cast<float>((b.Crease ? 1.8 : 0.8) * scale));
      const TRGB c = Bytes(b.Colour);
      Viewport.SetColor(c.R, c.G, c.B, 255);
      DrawLines(Viewport, b.Points);
    }
    Viewport.SetDepthRange(0.0, 1.0);
    Viewport.SetLighting(lighting);
  }

  if (ShowControlCurves && ControlCurves.Count() > 0) {
    const bool lighting = Viewport.GetLighting();
    Viewport.SetLighting(false);
    Viewport.SetDepthRange(0.0, 0.998);
    for (TMavaSubdivisionControlCurve* c : ControlCurves)
      if (c->IsVisible()) c->DrawGL(Viewport);
    Viewport.SetDepthRange(0.0, 1.0);
    if (lighting) Viewport.SetLighting(true);
  }
}

// ---------------------------------------------------------------- control faces

T3DCoordinate TMavaSubdivisionControlFace::ShadingNormal(TMavasubdivisionPoint* Point,
                                                         const TMavaSubdivisionFace* Child) const {
  T3DCoordinate n{};
  switch (Point->VertexType) {
    case SvRegular:
    case SvDart:
      n = Point->GetNormal();
      break;
    case SvCrease:
      for (TMavaSubdivisionEdge* e : Point->Edges()) {
        TMavasubdivisionPoint* other = e->StartPoint == Point ? e->EndPoint : e->StartPoint;
        if (e->Crease || other == Point || Child->Points().IndexOf(other) < 0) continue;
        for (TMavaSubdivisionFace* f : e->Faces()) AddCoordinate(n, f->AverageNormal());
        n = UnitVector(n);
        break;
      }
      break;
    case SvCorner:
      n = Child->AverageNormal();
      break;
  }
  if (DotProduct(n, n) < 1e-10) {
    const T3DCoordinate a = Child->AverageNormal();
    if (DotProduct(a, a) > 1e-10) n = a;
  }
  return n;
}

void TMavaSubdivisionControlFace::BuildGLMesh() {
  auto mesh = std::make_shared<TMavaOpenGLTriangleMesh>();
  mesh->SetCapacity(NumberOfChildren() * (PointList.Count() == 3 ? 3 : 4));
  for (TMavaSubdivisionFace* child : Children) {
    const std::int32_t n = child->Points().Count();
    const std::uint32_t first = static_cast<std::uint32_t>(mesh->Count());
    for (TMavasubdivisionPoint* p : child->Points()) mesh->AddVertex(p->Coordinate, ShadingNormal(p, child));
    for (std::int32_t k = 2; k < n; ++k) mesh->AddTriangle(first, first + k - 1, first + k);
  }
  GLMesh = mesh;
  GLMirrorMesh.reset();
  if (Layer && Layer->GetSymmetric()) {
    GLMirrorMesh = std::make_shared<TMavaOpenGLTriangleMesh>();
    GLMirrorMesh->Assign(*GLMesh);
    GLMirrorMesh->Mirror();
  }
}

void TMavaSubdivisionControlFace::DrawGL(IMavaOpenGLViewport& Viewport, bool Mirror, const IMavaWaveSettings* Wave) {
  TMavaSubdivisionLayer* layer = Layer;
  if (!layer) return;
  const bool mirrored = Mirror && layer->GetSymmetric();
  const std::uint8_t alpha = layer->AlphaBlend;
  const TMavaViewportMode mode = Viewport.GetViewportMode();
  const bool bodyPlan = IsBodyPlan(Viewport);
  const double split = Owner->SplitSectionLocation;

  Viewport.SetPolygonOffset(-1.0027f, -1.0027f);
  const TColor colour = GetColor();
  const TRGB c = Bytes(colour);
  Viewport.SetColor(c.R, c.G, c.B, alpha);

  // Translucent faces drawn child by child go back to front.
  TChildList<TMavaSubdivisionFace> sorted;
  auto children = [&]() -> const TChildList<TMavaSubdivisionFace>& {
    if (alpha == 0 || alpha == 255 || mode == VmWireFrame || GLMesh || GLMirrorMesh) return Children;
    if (sorted.empty() && !Children.empty()) {
      TMavaZSortTree list;
      for (TMavaSubdivisionFace* f : Children) {
        const T3DCoordinate centre = f->GetCentre();
        DistanceListAdd(list, mirrored ? Mirrored(centre) : centre, f, 0);
      }
      DistanceListSort(list, Viewport.EyePosition());
      for (std::int32_t i = list.Count - 1; i >= 0; --i)
        sorted.push_back(static_cast<TMavaSubdivisionFace*>(list.Items[static_cast<std::size_t>(i)].Obj));
    }
    return sorted;
  };
  auto cachedMesh = [&]() -> const TMavaOpenGLTriangleMesh* {
    if (!GLMesh && !GLMirrorMesh) BuildGLMesh();
    return Mirror ? GLMirrorMesh.get() : GLMesh.get();
  };
  auto drawMesh = [&](const TMavaOpenGLTriangleMesh* Mesh) {
    if (Mesh) Viewport.DrawTriangleMesh(Mesh->Vertices, Mesh->Indices);
  };

  switch (mode) {
    case VmWireFrame: {
      // The mirror image of the interior edges goes out with the first call.
      if (!Owner->ShowInteriorEdges || Mirror) break;
      Viewport.SetLineWidth(1.0f);
      const bool planRule = bodyPlan && !Owner->ShowBothSides && layer->GetSymmetric();
      std::vector<T3DCoordinate> inner, outer;
      for (TMavaSubdivisionEdge* e : ChildEdges) {
        inner.push_back(e->StartPoint->Coordinate);
        inner.push_back(e->EndPoint->Coordinate);
      }
      for (TMavaSubdivisionEdge* e : BoundaryEdges) {
        if (planRule)
          AddBodyPlanPieces(e->StartPoint->Coordinate, e->EndPoint->Coordinate, split, TUncut::BothEnds, outer);
        else {
          outer.push_back(e->StartPoint->Coordinate);
          outer.push_back(e->EndPoint->Coordinate);
        }
      }
      const TRGB dim{static_cast<std::uint8_t>(c.R * 6 / 10), static_cast<std::uint8_t>(c.G * 6 / 10),
                     static_cast<std::uint8_t>(c.B * 6 / 10)};
      const bool both = Owner->ShowBothSides && layer->GetSymmetric();
      for (int side = 0; side < (both ? 2 : 1); ++side) {
        Viewport.SetColor(c.R, c.G, c.B, 255);
        DrawLines(Viewport, side ? MirroredAll(inner) : inner);
        Viewport.SetColor(dim.R, dim.G, dim.B, 255);
        DrawLines(Viewport, side ? MirroredAll(outer) : outer);
      }
      if (GetSelected() && Owner->ShowNormals) {
        std::vector<T3DCoordinate> normals;
        std::unordered_set<const TMavasubdivisionPoint*> done;
        for (TMavaSubdivisionFace* child : Children)
          for (std::int32_t i = 0; i + 1 < child->Points().Count(); ++i) {
            TMavasubdivisionPoint* p = child->Points()[i];
            if (!done.insert(p).second) continue;
            normals.push_back(p->Coordinate);
            T3DCoordinate tip = p->Coordinate;
            AddCoordinate(tip, p->GetNormal());
            normals.push_back(tip);
          }
        const TRGB nc = Bytes(Owner->NormalColor);
        Viewport.SetColor(nc.R, nc.G, nc.B, 255);
        DrawLines(Viewport, normals);
        if (both) DrawLines(Viewport, MirroredAll(normals));
      }
      break;
    }
    case VmShade:
    case VmSmooth: {
      if (alpha == 0) break;
      Viewport.SetColorMaterial(GsFrontAndBack);
      std::uint8_t code = 1;
      if (Owner->ShadeUnderwater && layer->GetUseInHydrostatics() && !GetSelected()) {
        T3DCoordinate lo = mirrored ? T3DCoordinate{Min.X, -Max.Y, Min.Z} : Min;
        T3DCoordinate hi = mirrored ? T3DCoordinate{Max.X, -Min.Y, Max.Z} : Max;
        const T3DPlane& w = Owner->WaterlinePlane;
        if (WaveIsActive(Wave)) Wave->WaveBounds(UnitVector(T3DCoordinate{w.A, w.B, w.C}), lo, hi);
        ClassifyBoxToPlane(lo, hi, w, code);
      }
      const TRGB under = Bytes(Owner->UnderwaterColor);
      if (code == 3) {
        const T3DPlane& plane = Owner->WaterlinePlane;
        const T3DCoordinate normal = UnitVector(T3DCoordinate{plane.A, plane.B, plane.C});
        const bool wave = WaveIsActive(Wave);
        std::vector<TMavaOpenGLVertex> above, below;
        TMavaCoordinateArray pp(8), pn(8), np(8), nn(8);
        for (TMavaSubdivisionFace* child : children()) {
          const TRefSpan<TMavasubdivisionPoint> pts = child->Points();
          const std::int32_t n = pts.Count();
          for (std::int32_t k = 2; k < n; ++k) {
            const std::int32_t idx[3] = {0, mirrored ? k : k - 1, mirrored ? k - 1 : k};
            T3DCoordinate p[3], nr[3];
            for (int j = 0; j < 3; ++j) {
              TMavasubdivisionPoint* q = pts[idx[j]];
              p[j] = q->Coordinate;
              nr[j] = ShadingNormal(q, child);
              if (mirrored) p[j] = Mirrored(p[j]), nr[j] = Mirrored(nr[j]);
            }
            std::int32_t pc = 0, nc = 0;
            if (wave) {
              T3DCoordinate o[3];
              Wave->WaveTransform(normal, p[0], p[1], p[2], o[0], o[1], o[2]);
              IntersectOffsetTriangleWithPlane(p[0], p[1], p[2], o[0], o[1], o[2], nr[0], nr[1], nr[2], plane, pc, nc,
                                               pp, pn, np, nn);
            } else {
              IntersectTriangleWithPlane(p[0], p[1], p[2], nr[0], nr[1], nr[2], plane, pc, nc, pp, pn, np, nn);
            }
            if (pc > 2) AddFan(pp, pn, pc, above);
            if (nc > 2) AddFan(np, nn, nc, below);
          }
        }
        if (!above.empty()) {
          Viewport.SetColorMaterial(GsFrontAndBack);
          Viewport.SetColor(c.R, c.G, c.B, alpha);
          Viewport.DrawFill(GfTriangles, above);
        }
        if (!below.empty()) {
          if (alpha < 254) {
            Viewport.SetColorMaterial(GsFrontAndBack);
            Viewport.SetColor(under.R, under.G, under.B, alpha);
          } else {
            Viewport.SetColorMaterial(GsFront);
            Viewport.SetColor(under.R, under.G, under.B, alpha);
            Viewport.SetColorMaterial(GsBack);
            Viewport.SetColor(c.R, c.G, c.B, alpha);
          }
          Viewport.DrawFill(GfTriangles, below);
        }
      } else if (code == 2) {
        if (alpha >= 254) {
          Viewport.SetColorMaterial(GsFront);
          Viewport.SetColor(under.R, under.G, under.B, alpha);
          Viewport.SetColorMaterial(GsBack);
          Viewport.SetColor(c.R, c.G, c.B, alpha);
        } else {
          Viewport.SetColor(under.R, under.G, under.B, alpha);
        }
        drawMesh(cachedMesh());
      } else {
        Viewport.SetColor(c.R, c.G, c.B, alpha);
        drawMesh(cachedMesh());
      }
      Viewport.SetColorMaterial(GsFrontAndBack);
      break;
    }
    case VmShadeGauss:
    case VmShadeDevelopable: {
      if (alpha == 0) break;
      Viewport.SetColorMaterial(GsFrontAndBack);
      std::vector<TMavaOpenGLVertex> vertices;
      std::vector<std::uint32_t> colours;
      for (TMavaSubdivisionFace* child : children()) {
        const TRefSpan<TMavasubdivisionPoint> pts = child->Points();
        const std::int32_t n = pts.Count();
        for (std::int32_t k = 2; k < n; ++k) {
          const std::int32_t idx[3] = {0, mirrored ? k : k - 1, mirrored ? k - 1 : k};
          for (std::int32_t j : idx) {
            TMavasubdivisionPoint* q = pts[j];
            T3DCoordinate p = q->Coordinate, nr = ShadingNormal(q, child);
            if (mirrored) p = Mirrored(p), nr = Mirrored(nr);
            const double v = Owner->GaussianCurvatureOf(q);
            std::uint8_t r = 0, g = 0, b = 0;
            if (mode == VmShadeDevelopable)
              DevelopabilityColor(v, r, g, b);
            else
              WavelengthColor(CurvatureColorValue(v, Owner->MinGaussianCurvature, Owner->MaxGaussianCurvature), r, g,
                              b);
            vertices.push_back(Vertex(p, nr));
            colours.push_back(std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 |
                              std::uint32_t(alpha) << 24);
          }
        }
      }
      Viewport.DrawColoredTriangles(vertices, colours);
      break;
    }
    case VmShadeZebra:
    case VmEnvironmentMap:
      if (alpha == 0) break;
      if (!GetSelected()) Viewport.SetColor(255, 255, 255, alpha);
      drawMesh(cachedMesh());
      break;
    case VmMeanCurvature:
    case VmMinCurvature:
    case VmMaxCurvature:
      break;
  }

  // Crease lines.
  if (mode == VmWireFrame || Owner->ShowSurfaceEdges) {
    std::vector<T3DCoordinate> creases;
    for (TMavaSubdivisionEdge* e : BoundaryEdges) {
      if (!e->Crease) continue;
      const T3DCoordinate& a = e->StartPoint->Coordinate;
      const T3DCoordinate& b = e->EndPoint->Coordinate;
      if (bodyPlan) {
        const std::size_t from = creases.size();
        AddBodyPlanPieces(a, b, split, TUncut::EndByEnd, creases);
        if (Mirror)
          for (std::size_t i = from; i < creases.size(); ++i) creases[i].Y = -creases[i].Y;
      } else {
        creases.push_back(mirrored ? Mirrored(a) : a);
        creases.push_back(mirrored ? Mirrored(b) : b);
      }
    }
    if (!creases.empty()) {
      Viewport.SetLineWidth(static_cast<float>(Owner->CreaseEdgeThickness + 0.3 * PPIScale()));
      Viewport.SetDepthRange(0.0, Owner->ShowControlNet ? 0.999 : 0.998);
      const bool lighting = Viewport.GetLighting();
      Viewport.SetLighting(false);
      const TRGB cc = Bytes(Owner->CreaseColor);
      Viewport.SetColor(cc.R, cc.G, cc.B, 255);
      DrawLines(Viewport, creases);
      Viewport.SetLighting(lighting);
      Viewport.SetDepthRange(0.0, 1.0);
    }
  }
}

namespace {

// The best hit of a pick ray among triangles, as SegmentHitsTriangle records it.
struct TRayPick {
  std::int32_t X = 0, Y = 0;
  double Distance = kNotNear, Depth = kNotNear;
  T3DCoordinate Point;
};

// Records a hit of the ray R1-R2 on triangle P1 P2 P3 when it beats the best so far.
void SegmentHitsTriangle(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& P3,
                         const T3DCoordinate& R1, const T3DCoordinate& R2, const IMavaOpenGLViewport& Viewport,
                         TRayPick& Pick) {
  const T3DPlane plane = PlanePoints(P1, P2, P3);
  const double h1 = plane.A * R1.X + plane.B * R1.Y + plane.C * R1.Z + plane.D;
  const double h2 = plane.A * R2.X + plane.B * R2.Y + plane.C * R2.Z + plane.D;
  if (!((h1 < -1e-5 && h2 > 1e-5) || (h1 > 1e-5 && h2 < -1e-5))) return;
  const double t = h1 == h2 ? 0.5 : -h1 / (h2 - h1);
  const T3DCoordinate x = Lerp(R1, R2, t);
  if (Viewport.GetClippingEnabled() && !PointInsideClipBox(Viewport.GetClippingBox(), x)) return;
  if (!PointInTriangle3D(x, P1, P2, P3, 0.0)) return;
  if (IsBetterPickAtCursor(Viewport.Project(x), Pick.X, Pick.Y, Pick.Distance, Pick.Depth, kFacePickRadius))
    Pick.Point = x;
}

}  // namespace

double TMavaSubdivisionControlFace::DistanceToCursorGL(std::int32_t X, std::int32_t Y,
                                                       const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                                                       double& Depth) {
  double result = TMavaSubdivisionBase::DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  if (!Layer) return result;
  const bool both = Layer->GetSymmetric() && Owner->ShowBothSides;
  if (Viewport.GetViewportMode() == VmWireFrame) {
    std::vector<T3DCoordinate> segments;
    const bool planRule = IsBodyPlan(Viewport) && !Owner->ShowBothSides && Layer->GetSymmetric();
    auto add = [&](const auto& Edges) {
      for (TMavaSubdivisionEdge* e : Edges) {
        if (planRule)
          AddBodyPlanPieces(e->StartPoint->Coordinate, e->EndPoint->Coordinate, Owner->SplitSectionLocation,
                            TUncut::BothEnds, segments);
        else {
          segments.push_back(e->StartPoint->Coordinate);
          segments.push_back(e->EndPoint->Coordinate);
        }
      }
    };
    add(ChildEdges);
    add(BoundaryEdges);
    if (both) {
      const std::size_t n = segments.size();
      for (std::size_t i = 0; i < n; ++i) segments.push_back(Mirrored(segments[i]));
    }
    double bestDistance = kNotNear, bestDepth = kNotNear;
    for (std::size_t i = 0; i + 1 < segments.size(); i += 2) {
      if (!SegmentPassesClip(Viewport, segments[i], segments[i + 1])) continue;
      T3DCoordinate p;
      double depth = 0.0;
      const double d = SegmentDistance(X, Y, Viewport, segments[i], segments[i + 1], p, depth);
      if (IsBetterPick(d, depth, bestDistance, bestDepth, kFacePickRadius)) {
        Point = p;
        result = d;
        Depth = depth;
      }
    }
    return result;
  }
  T3DCoordinate r1, r2;
  Viewport.PickRay(X, Y, r1, r2);
  TRayPick pick;
  pick.X = X;
  pick.Y = Y;
  for (int side = 0; side < (both ? 2 : 1); ++side) {
    const T3DCoordinate lo = side ? T3DCoordinate{Min.X, -Max.Y, Min.Z} : Min;
    const T3DCoordinate hi = side ? T3DCoordinate{Max.X, -Min.Y, Max.Z} : Max;
    if (!SegmentIntersectsBox(r1, r2, lo, hi)) continue;
    for (TMavaSubdivisionFace* child : Children) {
      const TRefSpan<TMavasubdivisionPoint> pts = child->Points();
      const std::int32_t n = pts.Count();
      for (std::int32_t k = 2; k < n; ++k) {
        T3DCoordinate a = pts[0]->Coordinate, b = pts[k - 1]->Coordinate,
                      c = pts[k]->Coordinate;
        if (side) {
          a = Mirrored(a);
          std::swap(b, c);
          b = Mirrored(b);
          c = Mirrored(c);
        }
        SegmentHitsTriangle(a, b, c, r1, r2, Viewport, pick);
      }
    }
  }
  if (pick.Distance < kNotNear) {
    Point = pick.Point;
    Depth = pick.Depth;
    result = pick.Distance;
  }
  return result;
}

bool TMavaSubdivisionControlFace::InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching) {
  return InsideRectMirrored(Viewport, Rect, T3DPlane{}, Touching);
}

bool TMavaSubdivisionControlFace::InsideRectMirrored(const IMavaOpenGLViewport& Viewport, const TRect& Rect,
                                                     const T3DPlane& Plane, bool Touching) {
  // The zero plane stands for "nothing mirrored" (InsideRect).
  const bool mirror = Plane.A != 0.0 || Plane.B != 0.0 || Plane.C != 0.0;
  const bool clipping = Viewport.GetClippingEnabled();
  const TMavaClipBox box = clipping ? Viewport.GetClippingBox() : TMavaClipBox{};
  bool any = false;
  auto edgeAt = [this](std::size_t i) {
    return i < ChildEdges.size() ? ChildEdges[i] : BoundaryEdges[i - ChildEdges.size()];
  };
  for (std::size_t i = 0, n = ChildEdges.size() + BoundaryEdges.size(); i < n; ++i) {
    TMavaSubdivisionEdge* e = edgeAt(i);
    const T3DCoordinate& a = e->StartPoint->Coordinate;
    const T3DCoordinate& b = e->EndPoint->Coordinate;
    bool pass = true;
    if (clipping)
      pass = (PointInsideClipBox(box, a) && PointInsideClipBox(box, b)) ||
             (Touching && SegmentIntersectsClipBox(box, a, b));
    if (pass)
      pass = mirror ? MirroredSegmentInsideClipRect(a, b, Viewport, Rect, Plane, Touching)
                    : SegmentInsideClipRect(a, b, Viewport, Rect, Touching);
    if (Touching && pass) return true;
    if (!Touching && !pass) return false;
    any = true;
  }
  return !Touching && any;
}

void TMavaSubdivisionControlFace::SelectConnectedFaces(const TMavaClipBox& ClipBox) {
  if (!Layer) return;
  const TBusyCursor busy;
  const TSelectHold hold(Owner->OnSelectItem);
  const bool state = GetSelected();
  std::unordered_set<TMavaSubdivisionControlFace*> candidates;
  for (TMavaSubdivisionControlFace* f : Layer->Items)
    if (f != this && f->GetSelected() != state) candidates.insert(f);
  std::vector<TMavaSubdivisionControlFace*> work{this};
  while (!work.empty()) {
    TMavaSubdivisionControlFace* face = work.back();
    work.pop_back();
    const std::int32_t n = face->Points().Count();
    for (std::int32_t i = 0; i < n; ++i) {
      TMavaSubdivisionControlEdge* e = face->GetControlEdge(i);
      if (!e || e->Crease) continue;
      for (TMavaSubdivisionFace* g : e->Faces()) {
        auto* other = static_cast<TMavaSubdivisionControlFace*>(g);
        if (other == face || !candidates.count(other)) continue;
        // Without an active clipping box the flood is not limited.
        if (ClipBox.Active && !ClipBoxesOverlap(TMavaClipBox{true, other->Min, other->Max}, ClipBox)) continue;
        other->SetSelected(state);
        candidates.erase(other);
        work.push_back(other);
      }
    }
  }
}

// ---------------------------------------------------------------- control edges

std::int32_t TMavaSubdivisionControlEdge::NumberOfHydrostaticFaces() const {
  std::int32_t n = 0;
  for (TMavaSubdivisionFace* f : FaceList) {
    const TMavaSubdivisionLayer* layer = LayerOf(f);
    if (layer && layer->GetUseInHydrostatics()) ++n;
  }
  return n;
}

TColor TMavaSubdivisionControlEdge::GetColor() const {
  if (GetSelected()) return Owner->SelectColor;
  if (FaceList.Count() < 3) return Crease ? Owner->CreaseEdgeColor : Owner->EdgeColor;
  return NumberOfHydrostaticFaces() < 3 ? 0x00ff00 : 0xff00ff;
}

bool TMavaSubdivisionControlEdge::MirroredInBodyPlan() const {
  if (!StartPoint || !EndPoint) return false;
  for (TMavaSubdivisionFace* f : FaceList) {
    const TMavaSubdivisionLayer* layer = LayerOf(f);
    if (!layer || !layer->GetSymmetric()) return false;
  }
  const double split = Owner->SplitSectionLocation;
  return IsMirroredInBodyPlan(StartPoint->Coordinate, split) || IsMirroredInBodyPlan(EndPoint->Coordinate, split);
}

void TMavaSubdivisionControlEdge::DrawGL(IMavaOpenGLViewport& Viewport, std::uint8_t Red, std::uint8_t Green,
                                         std::uint8_t Blue) {
  if (!StartPoint || !EndPoint || !IsVisible()) return;
  double width = Crease ? 1.8 : 0.8;
  if (ScreenMetrics().PixelsPerInch > 96) width *= PPIScale();
  Viewport.SetLineWidth(static_cast<float>(width));
  Viewport.SetColor(Red, Green, Blue, 255);
  std::vector<T3DCoordinate> lines;
  if (IsBodyPlan(Viewport) && MirroredInBodyPlan())
    AddControlEdgePieces(StartPoint->Coordinate, EndPoint->Coordinate, Owner->SplitSectionLocation, lines);
  else
    lines = {StartPoint->Coordinate, EndPoint->Coordinate};
  DrawLines(Viewport, lines);
}

double TMavaSubdivisionControlEdge::DistanceToCursorGL(std::int32_t X, std::int32_t Y,
                                                       const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                                                       double& Depth) {
  double result = TMavaSubdivisionBase::DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  if (!StartPoint || !EndPoint || !IsVisible()) return result;
  std::vector<T3DCoordinate> pieces;
  if (IsBodyPlan(Viewport) && MirroredInBodyPlan())
    AddBodyPlanPieces(StartPoint->Coordinate, EndPoint->Coordinate, Owner->SplitSectionLocation, TUncut::EndByEnd,
                      pieces);
  else
    pieces = {StartPoint->Coordinate, EndPoint->Coordinate};
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    if (!SegmentPassesClip(Viewport, pieces[i], pieces[i + 1])) continue;
    T3DCoordinate p;
    double depth = 0.0;
    const double d = SegmentDistance(X, Y, Viewport, pieces[i], pieces[i + 1], p, depth);
    if (d < result) {
      result = d;
      Point = p;
      Depth = depth;
    }
  }
  return result;
}

bool TMavaSubdivisionControlEdge::InsideRectMirrored(const IMavaOpenGLViewport& Viewport, const TRect& Rect,
                                                     const T3DPlane& Plane, bool Touching) {
  if (!StartPoint || !EndPoint) return false;
  return MirroredSegmentInsideClipRect(StartPoint->Coordinate, EndPoint->Coordinate, Viewport, Rect, Plane, Touching);
}

namespace {

TMavaSubdivisionControlEdge* AsControlEdge(TMavaSubdivisionEdge* E) {
  return static_cast<TMavaSubdivisionControlEdge*>(E);
}

bool ShareFace(const TMavaSubdivisionEdge* A, const TMavaSubdivisionEdge* B) {
  for (TMavaSubdivisionFace* f : A->Faces())
    if (B->Faces().IndexOf(f) >= 0) return true;
  return false;
}

// The edge that continues E straight on through its end Q, or nil.
TMavaSubdivisionControlEdge* NextLoopEdge(TMavaSubdivisionControlEdge* E, TMavasubdivisionPoint* Q) {
  if (Q->VertexType == SvCorner) return nullptr;
  TMavasubdivisionPoint* far = E->StartPoint == Q ? E->EndPoint : E->StartPoint;
  if (Q->Edges().Count() == 6) {
    const T3DCoordinate back = UnitVector(SubtractCoordinates(far->Coordinate, Q->Coordinate));
    TMavaSubdivisionControlEdge* best = nullptr;
    double bestDot = 2.0;
    for (TMavaSubdivisionEdge* e : Q->Edges()) {
      auto* ce = AsControlEdge(e);
      if (ce == E || !ce->IsVisible()) continue;
      TMavasubdivisionPoint* other = ce->StartPoint == Q ? ce->EndPoint : ce->StartPoint;
      const double d = DotProduct(UnitVector(SubtractCoordinates(other->Coordinate, Q->Coordinate)), back);
      if (d < bestDot) {
        bestDot = d;
        best = ce;
      }
    }
    return best && std::fabs(bestDot) >= 0.9 ? best : nullptr;
  }
  if (!Q->IsRegularPoint()) return nullptr;
  for (TMavaSubdivisionEdge* e : Q->Edges()) {
    auto* ce = AsControlEdge(e);
    if (ce != E && ce->IsVisible() && !ShareFace(ce, E)) return ce;
  }
  return nullptr;
}

bool EdgeInClipBox(const TMavaSubdivisionEdge* E, const TMavaClipBox& Box) {
  if (!Box.Active) return true;
  const T3DCoordinate &a = E->StartPoint->Coordinate, &b = E->EndPoint->Coordinate;
  return (PointInsideClipBox(Box, a) && PointInsideClipBox(Box, b)) || SegmentIntersectsClipBox(Box, a, b);
}

}  // namespace

void TMavaSubdivisionControlEdge::SelectEdgeLoop(const TMavaClipBox& ClipBox) {
  {
    const TSelectHold hold(Owner->OnSelectItem);
    const bool state = GetSelected();
    std::vector<TMavaSubdivisionControlEdge*> work{this};
    while (!work.empty()) {
      TMavaSubdivisionControlEdge* e = work.back();
      work.pop_back();
      for (TMavasubdivisionPoint* q : {e->StartPoint, e->EndPoint}) {
        TMavaSubdivisionControlEdge* next = q ? NextLoopEdge(e, q) : nullptr;
        if (!next || next->GetSelected() == state || next->Crease != e->Crease || !EdgeInClipBox(next, ClipBox))
          continue;
        next->SetSelected(state);
        work.push_back(next);
      }
    }
  }
  Owner->FireSelectItem(this);
}

// ---------------------------------------------------------------- points and refined edges

bool TMavaSubdivisionBase::InsideRect(const IMavaOpenGLViewport&, const TRect&, bool) { return false; }

bool TMavasubdivisionPoint::InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool) {
  return PointInsideRect(Coordinate, Viewport, Rect);
}

T3DCoordinate TMavaSubdivisionControlPoint::ShownCoordinate(const IMavaOpenGLViewport& Viewport) const {
  if (IsBodyPlan(Viewport) && AllFacesSymmetric(this) && IsMirroredInBodyPlan(Coordinate, Owner->SplitSectionLocation))
    return Mirrored(Coordinate);
  return Coordinate;
}

void TMavaSubdivisionControlPoint::DrawGL(IMavaOpenGLViewport& Viewport) {
  Viewport.DrawPoint(ShownCoordinate(Viewport), static_cast<std::uint8_t>(std::clamp(Owner->PointSize, 0, 255)),
                     GetColor(), GetSelected());
}

double TMavaSubdivisionControlPoint::DistanceToCursorGL(std::int32_t X, std::int32_t Y,
                                                        const IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                                                        double& Depth) {
  const T3DCoordinate p = ShownCoordinate(Viewport);
  if (Viewport.GetClippingEnabled() && !PointInsideClipBox(Viewport.GetClippingBox(), p))
    return TMavaSubdivisionBase::DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  const T3DCoordinate s = Viewport.Project(p);
  Point = p;
  Depth = s.Z;
  return std::hypot(s.X - X, s.Y - Y);
}

bool TMavaSubdivisionControlPoint::InsideRectMirrored(const IMavaOpenGLViewport& Viewport, const TRect& Rect,
                                                      const T3DPlane& Plane, bool) {
  const double value = Plane.A * Coordinate.X + Plane.B * Coordinate.Y + Plane.C * Coordinate.Z + Plane.D;
  return PointInsideRect(value <= 0.0 ? Mirrored(Coordinate) : Coordinate, Viewport, Rect);
}

double TMavaSubdivisionEdge::DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport,
                                                T3DCoordinate& Point, double& Depth) {
  if (!StartPoint || !EndPoint) return TMavaSubdivisionBase::DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  const T3DCoordinate &a = StartPoint->Coordinate, &b = EndPoint->Coordinate;
  if (Viewport.GetClippingEnabled()) {
    const TMavaClipBox box = Viewport.GetClippingBox();
    if (!(PointInsideClipBox(box, a) && PointInsideClipBox(box, b)) && !SegmentIntersectsClipBox(box, a, b))
      return TMavaSubdivisionBase::DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  }
  return SegmentDistance(X, Y, Viewport, a, b, Point, Depth);
}

bool TMavaSubdivisionEdge::InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool Touching) {
  if (!StartPoint || !EndPoint) return false;
  return SegmentInsideClipRect(StartPoint->Coordinate, EndPoint->Coordinate, Viewport, Rect, Touching);
}
