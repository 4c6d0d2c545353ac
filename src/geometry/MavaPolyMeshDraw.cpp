// Drawing and picking of the polygon mesh and its edges in 2D and OpenGL viewports.
#include <cmath>

#include "foundation/MavaClipBox.h"
#include "geometry/MavaPolyMesh.h"

namespace {

void ColorBytes(TColor C, std::uint8_t& R, std::uint8_t& G, std::uint8_t& B) {
  R = static_cast<std::uint8_t>(C & 0xFF);
  G = static_cast<std::uint8_t>((C >> 8) & 0xFF);
  B = static_cast<std::uint8_t>((C >> 16) & 0xFF);
}

// The point as the mesh shows it in 2D (through its transformation event).
T3DCoordinate Shown(const TMavaPolyMesh* Mesh, const T3DCoordinate& P) {
  if (Mesh && Mesh->OnTransformPoint) {
    T3DCoordinate q;
    Mesh->OnTransformPoint(P, q);
    return q;
  }
  return P;
}

}  // namespace

void TMavaPolyMeshPoint::DrawMarker(IMavaViewport& Viewport) const {
  TColor colour;
  if (Edges.Count() == 0)
    colour = 0x808080;
  else if (Edges.Count() == 4)
    colour = 0x00FF00;
  else
    colour = 0x0000FF;
  const TMavaIntPoint p = Viewport.Project(Shown(Owner, Coordinate));
  Viewport.SetPenColor(colour);
  Viewport.SetBrushStyle(bsSolid);
  Viewport.SetBrushColor(colour);
  Viewport.Rectangle(p.X - 2, p.Y - 2, p.X + 3, p.Y + 3);
}

void TMavaPolyMeshEdge::Draw(IMavaViewport& Viewport, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
  TMavaPolyMesh* mesh = Owner();
  if (!StartPoint || !EndPoint) return;
  if (Faces.Count() < 2) {
    if (mesh && mesh->ShowVertices) {
      StartPoint->DrawMarker(Viewport);
      EndPoint->DrawMarker(Viewport);
    }
    ColorBytes(Crease && mesh ? mesh->CreaseColor : 0xFF00FF, Red, Green, Blue);
  }
  const TMavaIntPoint a = Viewport.Project(Shown(mesh, StartPoint->Coordinate));
  const TMavaIntPoint b = Viewport.Project(Shown(mesh, EndPoint->Coordinate));
  Viewport.DrawLine2D(a, b, 1, Red, Green, Blue, 255);
}

std::int32_t TMavaPolyMeshEdge::DistanceToCursor(std::int32_t X, std::int32_t Y, const IMavaViewport& Viewport) const {
  if (!StartPoint || !EndPoint) return NotPicked;
  const TMavaPolyMesh* mesh = Owner();
  const TMavaIntPoint a = Viewport.Project(Shown(mesh, StartPoint->Coordinate));
  const TMavaIntPoint b = Viewport.Project(Shown(mesh, EndPoint->Coordinate));
  double t;
  const double d = CursorDistanceToSegmentInt(a, b, X, Y, t);
  if (!(d < NotPicked)) return NotPicked;
  return static_cast<std::int32_t>(std::nearbyint(d));
}

double TMavaPolyMeshEdge::DistanceToCursorGL(std::int32_t X, std::int32_t Y, const IMavaOpenGLViewport& Viewport,
                                             const TMavaClipBox& ClipBox, T3DCoordinate& Point, double& T) const {
  Point = T3DCoordinate{};
  T = 1e6;
  if (!StartPoint || !EndPoint) return 1e6;
  const T3DCoordinate& s = StartPoint->Coordinate;
  const T3DCoordinate& e = EndPoint->Coordinate;
  const bool clipping = Viewport.GetClippingEnabled() && ClipBox.Active;
  if (clipping && !(PointInsideClipBox(ClipBox, s) && PointInsideClipBox(ClipBox, e)) &&
      !SegmentIntersectsClipBox(ClipBox, s, e))
    return 1e6;
  const T3DCoordinate a = Viewport.Project(s);
  const T3DCoordinate b = Viewport.Project(e);
  const double d = CursorDistanceToSegment({a.X, a.Y}, {b.X, b.Y}, X, Y, T);
  Point = {s.X + (e.X - s.X) * T, s.Y + (e.Y - s.Y) * T, s.Z + (e.Z - s.Z) * T};
  return d;
}
