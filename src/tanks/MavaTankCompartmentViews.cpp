// What a compartment shows of itself: its drawing in OpenGL viewports, the
// picking of its body, the choice of hull layers it is cut from, and its
// property report with a picture.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "drawing/MavaBitmapTools.h"
#include "drawing/MavaOpenGLModelServices.h"
#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaFileTools.h"
#include "geometry/MavaPolyMesh.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenStandIns.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"
#include "surface/MavaSubdivisionLayer.h"
#include "tanks/MavaTanklist.h"

namespace {

// A TColor keeps red in its low byte, so 0x0000FF is red and not blue; white and magenta read the
// same either way round.
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kMagenta = 0xFF00FF;
constexpr TColor kRed = 0x0000FF;

// The fixed-function state a drawing step changes, put back when the step
// ends however it ends. Line width and depth range go back to OpenGL's
// defaults, which every other drawing of the program assumes between steps.
class TLineWidthGuard {
public:
  // The earlier width is not remembered. When guards nest, the end of the inner one already puts
  // the width back to 1.0, so an outer guard with another width would not hold to its end.
  TLineWidthGuard(IMavaOpenGLViewport& V, float Width) : FV(V) { FV.SetLineWidth(Width); }
  ~TLineWidthGuard() { FV.SetLineWidth(1.0f); }
  TLineWidthGuard(const TLineWidthGuard&) = delete;
  TLineWidthGuard& operator=(const TLineWidthGuard&) = delete;

private:
  IMavaOpenGLViewport& FV;
};

// Lines drawn a little nearer than the faces stay in front of them.
class TDepthRangeGuard {
public:
  // Depths are squeezed into the front 99.8 percent of the range: a line point at depth 0.9 is
  // stored as 0.8982 and so passes the test against a face at 0.9.
  explicit TDepthRangeGuard(IMavaOpenGLViewport& V) : FV(V) { FV.SetDepthRange(0.0, 0.998); }
  ~TDepthRangeGuard() { FV.SetDepthRange(0.0, 1.0); }
  TDepthRangeGuard(const TDepthRangeGuard&) = delete;
  TDepthRangeGuard& operator=(const TDepthRangeGuard&) = delete;

private:
  IMavaOpenGLViewport& FV;
};

// Switches the depth test off when asked (and the viewport can), and back
// to what it was.
class TDepthTestGuard {
public:
  // The cast gives null for a viewport that is no model viewport, and the guard then does nothing
  // at either end.
  TDepthTestGuard(IMavaOpenGLViewport& V, bool Off) : FV(Off ? dynamic_cast<IMavaOpenGLModelViewport*>(&V) : nullptr) {
    if (!FV) return;
    FWasOn = FV->GetCapability(GcDepthTest);
    // If the test was already off, FWasOn stays false and the destructor leaves it off. That lets
    // these guards nest: an inner one cannot switch the test back on under an outer one.
    if (FWasOn) FV->SetCapability(GcDepthTest, false);
  }
  ~TDepthTestGuard() {
    if (FV && FWasOn) FV->SetCapability(GcDepthTest, true);
  }
  TDepthTestGuard(const TDepthTestGuard&) = delete;
  TDepthTestGuard& operator=(const TDepthTestGuard&) = delete;

private:
  IMavaOpenGLModelViewport* FV;
  bool FWasOn = false;
};

// While this lives, faces are still tested against the depth buffer but leave no depth behind, so
// something nearly transparent does not hide what is drawn after it. The end always switches
// writing on, whatever it was before.
class TDepthMaskGuard {
public:
  explicit TDepthMaskGuard(IMavaOpenGLViewport& V) : FV(V) { FV.SetDepthMask(false); }
  ~TDepthMaskGuard() { FV.SetDepthMask(true); }
  TDepthMaskGuard(const TDepthMaskGuard&) = delete;
  TDepthMaskGuard& operator=(const TDepthMaskGuard&) = delete;

private:
  IMavaOpenGLViewport& FV;
};

// Lines are drawn unlit; the flag comes back as it was.
class TLightingGuard {
public:
  // The old flag is read in the initializer list, before the body switches lighting off; read any
  // later it would always be false.
  explicit TLightingGuard(IMavaOpenGLViewport& V) : FV(V), FWasOn(V.GetLighting()) { FV.SetLighting(false); }
  ~TLightingGuard() { FV.SetLighting(FWasOn); }
  TLightingGuard(const TLightingGuard&) = delete;
  TLightingGuard& operator=(const TLightingGuard&) = delete;

private:
  IMavaOpenGLViewport& FV;
  bool FWasOn;
};

void SetLineColour(IMavaOpenGLViewport& V, TColor C) { V.SetColor(GetRValue(C), GetGValue(C), GetBValue(C), 255); }

// Lines holds two points for each segment, since GpLines pairs them up. An empty list returns
// before any state is touched.
void DrawSegments(IMavaOpenGLViewport& V, const std::vector<T3DCoordinate>& Lines, TColor Colour, float Width) {
  if (Lines.empty()) return;
  TLightingGuard lighting(V);
  TLineWidthGuard width(V, Width);
  SetLineColour(V, Colour);
  V.DrawPrimitive(GpLines, Lines);
}

// A face whose normal points mainly up or down (a floor or a deck).
bool IsLevelFace(TMavaPolyMeshFace& Face) {
  const T3DCoordinate n = Face.Normal();
  // A face of almost no area has a normal too short to give a direction, so it counts as not
  // level.
  if (VectorLength(n) <= 0.001) return false;
  // Only the size of Z matters, so floors and decks both pass. The comparison is strict: (0.1,
  // 0.2, -0.97) is level, while a slope of exactly 45 degrees, (0, 0.7, 0.7), is not.
  return std::fabs(n.Z) > std::fabs(n.X) && std::fabs(n.Z) > std::fabs(n.Y);
}

}  // namespace

// --- drawing ------------------------------------------------------------------------------------------------

void TMavaTankOverflow::Draw(IMavaOpenGLViewport& Viewport, bool ShowLevel) {
  // Draws the outline as a ring at each of the two heights, joins the rings by verticals at the
  // corners, and puts a point and the name at the centre of the upper ring. Without a model the
  // preferences are missing too, and fixed colours and sizes stand in.
  if (Outline.empty()) return;
  TTavren* M = Owner ? Owner->Model() : nullptr;
  const TMavaPreferences* P = M ? M->Preferences.get() : nullptr;
  const TColor spilling = P ? P->SpillingEdgeColor : kMagenta;
  const TColor black = 0;
  TLightingGuard lighting(Viewport);
  const double level = ShowLevel ? GetLevel() : 0.0;
  // One place more than the outline has corners: the last repeats the first, which closes the line
  // strip. The buffer is reused for each ring.
  std::vector<T3DCoordinate> ring(Outline.size() + 1);
  auto Ring = [&](double Z, TColor Colour) {
    for (std::size_t i = 0; i < Outline.size(); ++i) ring[i] = {Outline[i].X, Outline[i].Y, Z};
    ring.back() = ring.front();
    SetLineColour(Viewport, Colour);
    Viewport.DrawPrimitive(GpLineStrip, ring);
  };
  // A height the level stands at shows as spilling.
  auto At = [&](double Z) { return ShowLevel && std::fabs(Z - level) < 0.001 ? spilling : black; };
  // With ShowLevel, an upper height of 5.0 and a level of 5.0005 differ by less than 0.001, so
  // this ring takes the spilling colour; at a level of 4.9 it stays black.
  Ring(UpperHeight, At(UpperHeight));
  Ring(LowerHeight, At(LowerHeight));
  if (ShowLevel) Ring(level, spilling);
  std::vector<T3DCoordinate> verticals;
  verticals.reserve(2 * Outline.size());
  // These sums give the mean of the corners, not the centroid of the area, so a side with many
  // corners pulls the label towards it. The division is sound because an empty outline has already
  // returned.
  double x = 0.0, y = 0.0;
  for (const T2DCoordinate& p : Outline) {
    verticals.push_back({p.X, p.Y, LowerHeight});
    verticals.push_back({p.X, p.Y, UpperHeight});
    x += p.X;
    y += p.Y;
  }
  SetLineColour(Viewport, black);
  Viewport.DrawPrimitive(GpLines, verticals);
  const double n = static_cast<double>(Outline.size());
  const T3DCoordinate centre{x / n, y / n, UpperHeight};
  // The size is passed on as one byte, so it is limited to 1 to 255 before the cast, which would
  // otherwise wrap: 256 would become 0.
  const int size = std::clamp(P ? P->GetPointSize() : 2, 1, 255);
  Viewport.DrawPoint(centre, static_cast<std::uint8_t>(size), spilling, false);
  if (auto* V = dynamic_cast<IMavaOpenGLModelViewport*>(&Viewport)) {
    // The text is black on a light background and white on a dark one, so that it stays readable
    // on both.
    SetLineColour(*V, GrayValue(V->BackgroundColor()) >= 128 ? black : kWhite);
    V->DrawText(centre, GetName(), 0);
  }
}

// Pipes, name and overflows come first, then the compartments, and last the critical points of
// this tank if WithRelated asks for them. The compartments come after the opaque parts so that
// transparent bodies can blend over these.
void TMavaTank::DrawGL(IMavaOpenGLViewport& Viewport, bool EdgesOnly, bool WithRelated) {
  TTavren* M = Model();
  const TMavaPreferences* P = M ? M->Preferences.get() : nullptr;
  // The tank list's display: [1] sounding pipes, [3] tank names.
  const bool showDevices = !M || !M->TankList || M->TankList->Display[1];
  // With no tank list the two switches fall opposite ways: the devices are shown, the names are
  // not.
  const bool showNames = M && M->TankList && M->TankList->Display[3];
  if (showDevices)
    for (const auto& d : FDevices) d->Draw(Viewport, EdgesOnly);
  if (showNames)
    if (auto* V = dynamic_cast<IMavaOpenGLModelViewport*>(&Viewport)) {
      std::string text = GetDisplayName();
      for (TMavaTankCompartment* c : Compartments())
        if (c->NotClosed) {
          // One compartment that is not closed is enough to mark the whole tank, so the search
          // stops at the first and the text is added once.
          text += Translate(" ERROR!!");
          break;
        }
      const TColor colour = P ? (IsSelected() ? P->SelectColor : P->HydrostaticsFontColor) : 0;
      V->DrawCentreOfGravity(GetCenterOfGravity(), text, colour, P ? P->GetPointSize() : 2, 1, false, -1);
    }
  for (const auto& o : FOverflows) o->Draw(Viewport, false);
  // Farthest first, so that nearer transparent bodies blend over them.
  const T3DCoordinate eye = Viewport.EyePosition();
  std::vector<std::pair<double, TMavaTankCompartment*>> order;
  for (TMavaTankCompartment* c : Compartments()) order.emplace_back(Distance3D(c->GetCenterOfGravity(), eye), c);
  // Distances are taken to the centres of gravity, so the order is by body and not by face.
  // Distances 4, 9, 4 are drawn as 9, 4, 4, and the stable sort keeps the two equal ones in
  // compartment order, so the picture does not change between redraws.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [distance, c] : order) c->DrawGL(Viewport, EdgesOnly, WithRelated);
  if (!WithRelated || !M || !M->CriticalPoints) return;
  // The openings and connections that belong to this space.
  for (TMavaCriticalPoint* p : M->CriticalPoints->CollectAll(false)) {
    const TMavaCriticalPointType kind = p->PointType();
    const bool connection = kind == CtTankConnectionUnprotected || kind == CtTankConnectionProtected ||
                            kind == CtPipe || kind == CtEscapeRoute;
    // Compartment1 and Compartment2 are compared with a tank, not with one of its compartments.
    // The first side always counts. The second counts for a watertight point, and for a connection
    // kind only when the point is also protected.
    if (p->Compartment1() == this || (p->Protected && connection && p->Compartment2() == this) ||
        (kind == CtWatertight && p->Compartment2() == this))
      p->Draw(Viewport);
  }
}

bool TMavaTank::HasNegativeCompartment() const {
  for (TMavaTankCompartment* c : Compartments())
    if (c->Negative) return true;
  return false;
}

// The plain form used by the tank: open edges are shown and the sibling compartments are left to
// their own drawing.
void TMavaTankCompartment::DrawGL(IMavaOpenGLViewport& Viewport, bool EdgesOnly, bool WithRelated) {
  DrawGL(Viewport, EdgesOnly, WithRelated, true, false);
}

void TMavaTankCompartment::DrawEdgeLines(IMavaOpenGLViewport& Viewport, TColor Colour, float Width) {
  std::vector<T3DCoordinate> lines;
  // With this flag set, edges between smoothly joined faces are left out and only creases are
  // drawn.
  const bool creasesOnly = Mesh->ShowCreaseEdgesOnly;
  for (const TMavaPolyMeshEdge* e : Mesh->Edges) {
    if (creasesOnly && !e->Crease) continue;
    lines.push_back(e->StartPoint->Coordinate);
    lines.push_back(e->EndPoint->Coordinate);
  }
  DrawSegments(Viewport, lines, Colour, Width);
}

// In a closed surface each edge has exactly two faces. One face means a rim, none a loose edge,
// and three or more a place where surfaces branch; all of these are drawn here.
void TMavaTankCompartment::DrawOpenEdges(IMavaOpenGLViewport& Viewport, bool Wire) {
  std::vector<T3DCoordinate> lines;
  for (const TMavaPolyMeshEdge* e : Mesh->Edges)
    if (e->NumberOfFaces() != 2) {
      lines.push_back(e->StartPoint->Coordinate);
      lines.push_back(e->EndPoint->Coordinate);
    }
  if (lines.empty()) return;
  TDepthRangeGuard range(Viewport);
  // In wire frame the depth test goes off as well, so that no other drawing covers the gaps. In a
  // shaded view the lines are only moved forward and a nearer body can still hide them.
  TDepthTestGuard depth(Viewport, Wire);
  DrawSegments(Viewport, lines, kMagenta, static_cast<float>(ScaleToDPIFloat(2.5)));
}

void TMavaTankCompartment::DrawMarkedEdges(IMavaOpenGLViewport& Viewport, bool Wire) {
  // A set for the membership test only; nothing is ordered by it.
  std::unordered_set<const TMavaPolyMeshPoint*> marked(MarkedPoints.begin(), MarkedPoints.end());
  std::vector<T3DCoordinate> lines;
  for (TMavaPolyMeshEdge* e : Mesh->Edges) {
    const TMavaPolyMeshPoint* a = e->StartPoint;
    const TMavaPolyMeshPoint* b = e->EndPoint;
    // Both ends must be marked; an edge that merely touches a marked point is left out.
    if (!marked.contains(a) || !marked.contains(b)) continue;
    // The seam on the centre plane of a compartment on both sides is no edge of the body's outline.
    if (Side == MavaTanks::SideCentre && std::fabs(a->Coordinate.Y) < 1e-5 && std::fabs(b->Coordinate.Y) < 1e-5)
      continue;
    // Counts the level faces at the edge. One means that a floor or deck meets something steeper
    // or ends there, which is the edge wanted. Two means that the edge runs inside a flat surface,
    // and none that it lies between steep faces.
    int level = 0;
    for (int i = 0; i < e->NumberOfFaces(); ++i)
      if (TMavaPolyMeshFace* f = e->GetFace(i); f && IsLevelFace(*f)) ++level;
    if (level != 1) continue;
    lines.push_back(a->Coordinate);
    lines.push_back(b->Coordinate);
  }
  if (lines.empty()) return;
  TTavren* M = Model();
  const TColor colour = M && M->Preferences ? M->Preferences->TankOpenEdgeColor() : kMagenta;
  TDepthRangeGuard range(Viewport);
  TDepthTestGuard depth(Viewport, Wire);
  DrawSegments(Viewport, lines, colour, static_cast<float>(ScaleToDPIFloat(2.9)));
}

// Chooses colour and transparency, then draws lines or the filled body, then open and marked
// edges, and last the siblings as faint ghosts. The body must be built first, because everything
// below reads Mesh.
void TMavaTankCompartment::DrawGL(IMavaOpenGLViewport& Viewport, bool EdgesOnly, bool WithRelated,
                                  bool ShowOpenEdges, bool WithSiblings) {
  (void)WithRelated;  // the tank draws what relates to it
  const MavaTanks::TDrawingScope drawing;  // a body built here stays quiet
  EnsureBuilt();
  // The mesh's own drawing sets its line width too; whatever it leaves is
  // put back with the rest.
  TLineWidthGuard width(Viewport, 1.0f);
  TTavren* M = Model();
  const bool wire = Viewport.GetViewportMode() == VmWireFrame;
  const bool selected = Tank && Tank->IsSelected();
  // A mesh without faces counts as open, whatever IsClosed says of it.
  const bool closed = Mesh->NumberOfFaces() > 0 && Mesh->IsClosed();
  TColor colour = GetColor();
  std::uint8_t alpha = 255;
  if (!wire) {
    // An empty space (no permeability) shows white.
    if (GetPermeability() <= 1e-4 && !WithSiblings) colour = kWhite;
    // The preference is limited to 0 to 255 before it is narrowed to a byte: 300 gives 255, where
    // the bare cast would give 44.
    if (M && M->TankList && M->TankList->Display[2] && M->Preferences)
      alpha = static_cast<std::uint8_t>(std::clamp(M->Preferences->TankTransparency, 0, 255));
  }
  // Colour and alpha are kept in the mesh, and the sibling loop at the end of this method leaves
  // white and 20 in the meshes of other compartments. So both must be set on each draw and cannot
  // be taken over from the last one.
  Mesh->Color = colour;
  Mesh->Alpha = alpha;
  // A positive compartment lies behind the negative ones that cut it.
  Mesh->DepthOffset = !Negative && Tank && Tank->HasNegativeCompartment() ? -2 : -1;
  if (wire) {
    // An open body shows red in wire frame, but selection goes first: a selected open body keeps
    // its own colour and gets the double width.
    DrawEdgeLines(Viewport, selected || closed ? colour : kRed, selected ? 2.0f : 1.0f);
    if (!closed) DrawOpenEdges(Viewport, true);
  } else {
    // Only a closed body is filled. An open one falls back to its edges even when EdgesOnly is
    // false.
    if (!EdgesOnly && closed)
      Mesh->DrawGL(Viewport, nullptr);
    else
      DrawEdgeLines(Viewport, colour, selected ? 2.0f : 1.0f);
    if (ShowOpenEdges && !closed && !WithSiblings) DrawOpenEdges(Viewport, false);
  }
  if (HasMarkedPoints) DrawMarkedEdges(Viewport, wire);
  // The other compartments follow as white edges and faces of alpha 20, about 8 percent, which
  // gives the surroundings of this body without covering it.
  if (WithSiblings && Tank)
    for (TMavaTankCompartment* other : Tank->Compartments()) {
      if (other == this) continue;
      other->EnsureBuilt();
      other->DrawEdgeLines(Viewport, kWhite, 1.0f);
      if (other->Mesh->NumberOfFaces() == 0) continue;
      // The guard lives for one turn of the loop, so the edges of the next sibling write their
      // depth again while the ghost faces do not.
      TDepthMaskGuard mask(Viewport);
      other->Mesh->Color = kWhite;
      other->Mesh->Alpha = 20;
      other->Mesh->DrawGL(Viewport, nullptr);
    }
}

// --- picking ------------------------------------------------------------------------------------------------

double TMavaTankCompartment::DistanceToCursorDepth(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport,
                                                   T3DCoordinate& Point, double& Depth) {
  EnsureBuilt();
  Point = {};
  // Depth starts at 1.0, the far end of the range, and keeps that value when nothing is hit.
  Depth = 1.0;
  if (Mesh->NumberOfPoints() == 0) return NotPicked;
  const bool closed = Mesh->NumberOfFaces() > 0 && Mesh->IsClosed();
  if (closed || !Viewport.Shaded()) return Mesh->DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  // An open body in a shaded view: its faces could be looked through, so
  // only its edges are hit.
  const TMavaClipBox clip = Viewport.GetClippingBox();
  double best = NotPicked, bestDepth = 1.0;
  for (const TMavaPolyMeshEdge* e : Mesh->Edges) {
    T3DCoordinate nearest;
    double t = 0.0;
    const double d = e->DistanceToCursorGL(X, Y, Viewport, clip, nearest, t);
    // Written as a negated comparison so that a distance that is not a number is rejected along
    // with the huge ones.
    if (!(d < 1e6)) continue;
    const double z = Viewport.Project(nearest).Z;
    // The projected Z takes part in the choice as well as the distance on screen. Point is
    // replaced only when this edge wins, so it stays as reset above if no edge does.
    if (IsBetterPick(d, z, best, bestDepth, 4)) Point = nearest;
  }
  Depth = bestDepth;
  return best;
}

void TMavaTankCompartment::DistanceToCursor(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport,
                                            T3DCoordinate& Point, double& Distance) {
  double depth = 1.0;
  Distance = DistanceToCursorDepth(X, Y, Viewport, Point, depth);
}

// --- layers -------------------------------------------------------------------------------------------------

void TMavaTankCompartment::RedrawIfShown() {
  TTavren* M = Model();
  if (M && M->TankList && M->TankList->ShowTanks() && IsVisible()) M->Redraw();
}

// The order matters: the body is marked as not built before the redraw is asked for, because
// DrawGL calls EnsureBuilt and would otherwise show the body cut from the old layers.
void TMavaTankCompartment::LayersChanged() {
  if (Tank) Tank->Invalidate();
  if (TTavren* M = Model()) M->SetFileChanged(true);
  SetBuilt(false);
  RedrawIfShown();
}

void TMavaTankCompartment::SetUseAllLayers(bool Value) {
  if (Value == UseAllLayers) return;
  // Switching to all layers, or back to a list that already has entries, needs no question and
  // takes effect here. Only switching to an empty list goes on to fill it and ask for a choice.
  if (Value || Layers.Count() > 0) {
    UseAllLayers = Value;
    if (Value) Layers.Clear();
    LayersChanged();
    return;
  }
  // The list is first filled with the layers used in hydrostatics. SelectLayers copies Layers into
  // its proposal, so these are what the handler is offered.
  if (TTavren* M = Model())
    for (std::int32_t i = 0; i < M->NumberOfLayers(); ++i)
      if (TMavaSubdivisionLayer* L = M->Layer(i); L && L->GetUseInHydrostatics()) AddLayer(L, false);
  SelectLayers();
  UseAllLayers = false;
}

bool TMavaTankCompartment::SelectLayers() {
  TTavren* M = Model();
  if (!M || !M->Edit || !M->Edit->OnSelectCompartmentLayers) return false;
  // The handler works on a copy. If it returns false, Layers is untouched and nothing is marked as
  // changed.
  std::vector<TMavaSubdivisionLayer*> chosen(Layers.begin(), Layers.end());
  if (!M->Edit->OnSelectCompartmentLayers(chosen)) return false;
  Layers.Clear();
  for (TMavaSubdivisionLayer* L : chosen) AddLayer(L, false);
  LayersChanged();
  return true;
}

// Adds to List without clearing it first, and passes over layers that have no items.
void TMavaTankCompartment::CollectLayers(TFasterList<TMavaSubdivisionLayer>& List) {
  // An empty choice means all layers, and the flag itself is set, so the change outlasts this
  // call. A list holding one layer without items is not empty: the flag stays off and nothing is
  // added.
  if (!UseAllLayers && Layers.Count() == 0) UseAllLayers = true;
  if (UseAllLayers) {
    if (TTavren* M = Model())
      for (std::int32_t i = 0; i < M->NumberOfLayers(); ++i)
        if (TMavaSubdivisionLayer* L = M->Layer(i); L && L->NumberOfItems() > 0) List.Add(L);
    return;
  }
  for (TMavaSubdivisionLayer* L : Layers)
    if (L && L->NumberOfItems() > 0) List.Add(L);
}

// --- property report ----------------------------------------------------------------------------------------

namespace {

// The rendered picture cropped to what differs from white and fitted into
// 475 x 365 when larger.
QImage CompartmentPicture(QImage Rendered) {
  // A null picture goes back as null, and the report then leaves its picture row out.
  if (Rendered.isNull()) return {};
  TMavaBitmap bitmap;
  bitmap.Image = std::move(Rendered);
  TMavaBitmapTools::ConvertPixelFormat(bitmap, pf24bit);
  TRect bounds{};
  TMavaBitmapTools::ContentBounds(bounds, bitmap, 0, kWhite, 0);
  if (bitmap.Width() > 475 || bitmap.Height() > 365)
    TMavaBitmapTools::ResizeKeepAspect(bitmap, 475, 365, irBox, true, false, kWhite);
  return bitmap.Image;
}

std::string CapitalisedFirst(std::string Text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for bytes above 127. Only the first byte is changed.
  if (!Text.empty()) Text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(Text[0])));
  return Text;
}

}  // namespace

// Renders the compartment among its siblings when a viewport is given, then writes a table with
// name and picture in the head and the properties in the body. A null Viewport leaves out only the
// picture.
void TMavaTankCompartment::PropertyReport(TReportPictures& Pictures, IMavaPictureViewport* Viewport,
                                          TReportLines& Lines) {
  TTavren* M = Model();
  std::string picture;
  if (Viewport) {
    Viewport->SetHandlers(
        [this, M](IMavaOpenGLModelViewport& V) {
          // Transparency is switched on in the shared display settings of the tank list, because
          // DrawGL reads it there, and the user's own setting is put back after the draw. Without
          // a tank list there is nothing to switch.
          bool* transparent = M && M->TankList ? &M->TankList->Display[2] : nullptr;
          const bool keptTransparent = transparent && *transparent;
          if (transparent) *transparent = true;
          {
            // With the test off for the whole draw, the siblings cannot hide this body. The depth
            // guards inside DrawGL find it off and leave it so.
            TDepthTestGuard depth(V, true);
            DrawGL(V, false, true, true, true);
          }
          if (transparent) *transparent = keptTransparent;
        },
        [this](T3DCoordinate& Min, T3DCoordinate& Max) {
          // Control points belong to box compartments and are none here.
          if (Tank && Tank->CompartmentCount() >= 2)
            Tank->Extents(Min, Max);
          else
            Extents(Min, Max);
        });
    Viewport->ZoomExtents(true);
    const QImage image = CompartmentPicture(Viewport->Render(950, 950, kWhite));
    // The handlers hold this compartment and the model, so they are taken off as soon as the
    // picture is done and the viewport cannot call them later.
    Viewport->SetHandlers(nullptr, nullptr);
    if (!image.isNull()) {
      const bool wide = image.width() > image.height();
      // The longer side sets the scale: an image of 400 x 200 becomes 158 x 79, one of 200 x 400
      // becomes 61 x 121, and a square one 121 x 121. The factor is a double, so no integer
      // division cuts the ratio, and a very thin image keeps at least 1.
      const std::int32_t w = wide ? 158 : std::max(1, static_cast<int>(std::lround(121.0 * image.width() / image.height())));
      const std::int32_t h = wide ? std::max(1, static_cast<int>(std::lround(158.0 * image.height() / image.width()))) : 121;
      picture = HTMLImage(std::make_unique<TBitmapGraphic>(image), "Compartment", nullptr, Pictures, w, h, false, "");
    }
  }
  const TMavaProjectUnits* units = M ? M->ProjectUnits.get() : nullptr;
  const T3DCoordinate g = GetCenterOfGravity();
  std::string volume, centre;
  if (units) {
    // The volume carries a unit symbol already in HTML, so it goes into its row as it is; the
    // centre is plain text and passes through HTMLText there.
    volume = units->TankVolumes()->FormatValue(GetVolume()) + " " + units->TankVolumes()->GetUnitSymbolHTML();
    centre = units->FormatX(g.X) + ", " + units->FormatY(g.Y) + ", " + units->FormatZ(g.Z) + " " +
             units->Dimensions()->GetUnitSymbol();
  } else {
    volume = FloatToStrFixed(GetVolume(), 15, 3);
    centre = FloatToStrFixed(g.X, 15, 3) + ", " + FloatToStrFixed(g.Y, 15, 3) + ", " + FloatToStrFixed(g.Z, 15, 3);
  }
  TReportRows head, body;
  const std::vector<std::string> sides{"left", "right"};
  AddReportLine(AddTableRow({HTMLBold(HTMLText(CapitalisedFirst(Translate("compartment")))), HTMLBold(HTMLText(GetNameText()))},
                            {}, sides),
                head);
  if (!picture.empty()) AddReportLine(AddTableRow({picture}, {2}, {"center"}), head);
  // The label is translated and converted here, but Value is inserted as given, so each caller has
  // to pass finished HTML.
  auto row = [&](const std::string& Label, const std::string& Value) {
    AddReportLine(AddTableRow({HTMLText(Translate(Label)), Value}, {}, sides), body);
  };
  row("Type", HTMLText(MavaTanks::CompartmentKindText(Kind)));
  row("Position", HTMLText(MavaTanks::SideText(GetSide())));
  row("Sign", HTMLText(Translate(Negative ? "Negative" : "Positive")));
  row("Volume", volume);
  row("Center of gravity", HTMLText(centre));
  AddTable(Lines, "", head, body, {}, "", "");
}
