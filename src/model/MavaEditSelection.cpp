// Selection and the editing commands that the hull viewports call: deselect
// all, the rectangle selection, extrusion of edges and faces, copying faces
// and deleting empty layers. Each edit takes its undo snapshot before it
// marks the model modified, so that undo gives back the model as it was.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "foundation/MavaClipBox.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaFlowline.h"
#include "model/MavaHullViewport.h"
#include "model/MavaMarker.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

using TControlPoint = TMavaSubdivisionControlPoint;
using TControlEdge = TMavaSubdivisionControlEdge;
using TControlFace = TMavaSubdivisionControlFace;

TControlPoint* AsControlPoint(TMavasubdivisionPoint* P) { return static_cast<TControlPoint*>(P); }


// The selected control faces, in selection order.
std::vector<TControlFace*> SelectedFaces(TMavaSubdivisionSurface& S) {
  std::vector<TControlFace*> Faces;
  for (std::int32_t i = 0; i < S.NumberOfSelectedControlFaces(); ++i) Faces.push_back(S.GetSelectedControlFace(i));
  return Faces;
}

// Copies of Faces moved by Offset, made of new points (one per distinct
// point, in the faces' order), in Layer or else each face's own layer.
// Edges between copied points keep the crease of the edge they copy.
// Returns the new faces in the order of Faces; Copies maps every old point
// to its copy.
std::vector<TControlFace*> CopyFaces(TMavaSubdivisionSurface& S, const std::vector<TControlFace*>& Faces,
                                     const T3DCoordinate& Offset, TMavaSubdivisionLayer* Layer,
                                     std::unordered_map<TControlPoint*, TControlPoint*>& Copies) {
  std::vector<TControlPoint*> Order;
  for (TControlFace* F : Faces)
    for (std::int32_t i = 0; i < F->NumberOfPoints(); ++i) {
      TControlPoint* P = AsControlPoint(F->GetPoint(i));
      if (Copies.emplace(P, nullptr).second) Order.push_back(P);
    }
  for (TControlPoint* P : Order) Copies[P] = S.AddControlPoint(AddPoints(P->GetCoordinate(), Offset), false);
  std::vector<TControlFace*> Result;
  for (TControlFace* F : Faces) {
    std::vector<TControlPoint*> Points;
    for (std::int32_t i = 0; i < F->NumberOfPoints(); ++i) Points.push_back(Copies[AsControlPoint(F->GetPoint(i))]);
    TControlFace* New = S.AddControlFaceFromPoints(Points, true, Layer ? Layer : F->GetLayer());
    if (!New) continue;
    Result.push_back(New);
    for (std::int32_t i = 0; i < F->NumberOfPoints(); ++i) {
      TControlEdge* Old = F->GetControlEdge(i);
      TControlEdge* Copy = New->GetControlEdge(i);
      if (Old && Copy && Old->Crease) Copy->SetCrease(true);
    }
  }
  return Result;
}

}  // namespace

// The end of an edit: derived results dropped, the model modified, the
// selection event fired and every viewport redrawn.
void TMavaEdit::FinishEdit() {
  TTavren& M = Owner;
  M.Rebuild();
  M.SetFileChanged(true);
  if (M.Surface->OnSelectItem) M.Surface->OnSelectItem(nullptr);
  if (M.OnUpdateGeometryInfo) M.OnUpdateGeometryInfo(&M);
  M.Redraw();
}

void TMavaEdit::DeselectAll() {
  TTavren& M = Owner;
  M.Surface->ClearSelection();
  M.SelectedMarkers.Clear();
  M.SelectedFlowlines.Clear();
  M.SelectedCriticalPoints.Clear();
  M.SetActiveControlPoint(nullptr);
  if (M.Surface->OnSelectItem) M.Surface->OnSelectItem(nullptr);
  if (M.OnUpdateEdgeLength) M.OnUpdateEdgeLength(&M);
  M.Redraw();
}

void TMavaEdit::DeleteEmptyLayers(bool Silent) {
  TTavren& M = Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  std::vector<TMavaSubdivisionLayer*> Empty;
  for (std::int32_t i = 0; i < S.NumberOfLayers(); ++i)
    if (S.GetLayer(i)->NumberOfItems() == 0) Empty.push_back(S.GetLayer(i));
  // The surface always keeps a layer to put new faces in.
  if ((std::int32_t)Empty.size() == S.NumberOfLayers() && !Empty.empty()) {
    auto Keep = std::find(Empty.begin(), Empty.end(), S.ActiveLayer);
    Empty.erase(Keep != Empty.end() ? Keep : Empty.begin());
  }
  if (Empty.empty()) return;
  if (!Silent) CreateUndoObject(true, Translate("Delete empty layers"));
  for (TMavaSubdivisionLayer* L : Empty) {
    M.RemoveLayerReferences(L);
    L->Delete();
  }
  if (!S.ActiveLayer && S.NumberOfLayers() > 0) S.SetActiveLayer(S.GetLayer(0));
  M.SetFileChanged(true);
  if (S.OnChangeLayerData) S.OnChangeLayerData(&S);
  M.Redraw();
}

void TMavaEdit::EdgeExtrude(const T3DCoordinate& Displacement) {
  TTavren& M = Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  TFasterList<TControlEdge> Edges;
  for (std::int32_t i = 0; i < S.NumberOfSelectedControlEdges(); ++i) {
    TControlEdge* E = S.GetSelectedControlEdge(i);
    if (E->NumberOfFaces() == 1) Edges.Add(E);
  }
  if (Edges.Count() == 0) {
    MessageDlg(Translate("No valid boundary edges selected!"), mtInformation, mbOK);
    return;
  }
  CreateUndoObject(true, Translate("Extrude edges"));
  if (!S.ActiveLayer && S.NumberOfLayers() > 0) S.SetActiveLayer(S.GetLayer(0));
  S.ExtrudeEdges(Edges, Displacement);
  // The new outer edges become the selection, so that the next drag
  // extrudes from there.
  S.ClearSelection();
  for (TControlEdge* E : Edges) E->SetSelected(true);
  FinishEdit();
}

void TMavaEdit::FaceExtrude(const T3DCoordinate& Displacement) {
  TTavren& M = Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  const std::vector<TControlFace*> Faces = SelectedFaces(S);
  if (Faces.empty()) return;
  CreateUndoObject(true, Translate("Extrude faces"));

  // The border of the selection: the sides of selected faces that no other
  // selected face shares, each with the face's own direction, so that the
  // side faces keep the orientation of their neighbours.
  struct TSide {
    TControlPoint *A, *B;
    TMavaSubdivisionLayer* Layer;
    bool Crease;
  };
  std::vector<TSide> Border;
  for (TControlFace* F : Faces)
    for (std::int32_t i = 0; i < F->NumberOfPoints(); ++i) {
      TControlPoint* A = AsControlPoint(F->GetPoint((i + F->NumberOfPoints() - 1) % F->NumberOfPoints()));
      TControlPoint* B = AsControlPoint(F->GetPoint(i));
      TControlEdge* E = F->GetControlEdge(i);
      std::int32_t Shared = 0;
      if (E)
        for (std::int32_t j = 0; j < E->NumberOfFaces(); ++j)
          if (static_cast<TControlFace*>(E->GetFace(j))->GetSelected()) ++Shared;
      if (Shared <= 1) Border.push_back({A, B, F->GetLayer(), E && E->Crease});
    }

  std::unordered_map<TControlPoint*, TControlPoint*> Copies;
  const std::vector<TControlFace*> Moved = CopyFaces(S, Faces, Displacement, nullptr, Copies);
  for (const TSide& Side : Border)
    S.AddControlFaceFromPoints({Side.A, Side.B, Copies[Side.B], Copies[Side.A]}, true, Side.Layer);
  // The faces themselves go, with the points inside the selection; their
  // border stays with the side faces.
  M.SetActiveControlPoint(nullptr);
  for (TControlFace* F : Faces) F->Delete();
  // While a side face was added, its border edge still held the selected
  // face as well, and an edge of three faces is made a crease: each border
  // edge, now between its outside neighbour and the side face, keeps the
  // crease or smoothness it had (a chine stays a chine, a smooth hull stays
  // smooth around the extrusion).
  for (const TSide& Side : Border)
    if (TControlEdge* E = S.ControlEdgeExists(Side.A, Side.B); E && E->Crease != Side.Crease) E->SetCrease(Side.Crease);
  S.ClearSelection();
  for (TControlFace* F : Moved) F->SetSelected(true);
  FinishEdit();
}

void TMavaEdit::CopySelectedFaces() {
  TTavren& M = Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  const std::vector<TControlFace*> Faces = SelectedFaces(S);
  if (Faces.empty()) return;
  T3DCoordinate Offset = M.DragVector;
  bool ToActiveLayer = false;
  if (OnCopyFacesDialog && !OnCopyFacesDialog(Offset, ToActiveLayer)) return;
  CreateUndoObject(true, Translate("Copy faces"));
  std::unordered_map<TControlPoint*, TControlPoint*> Copies;
  TMavaSubdivisionLayer* Layer = ToActiveLayer ? S.ActiveLayer : nullptr;
  const std::vector<TControlFace*> New = CopyFaces(S, Faces, Offset, Layer, Copies);
  S.ClearSelection();
  for (TControlFace* F : New) F->SetSelected(true);
  FinishEdit();
}

bool TMavaEdit::AddFlowline(const T3DCoordinate& Point, const T3DCoordinate& Second) {
  TTavren& M = Owner;
  TMavaUndoObject* Undo = CreateUndoObject(false, Translate("Add flowline"));
  TMavaFlowline* F = TTavrenBase::Create<TMavaFlowline>(&M).release();
  M.Flowlines.Add(F);
  F->StartPoint = Point;
  F->SecondPoint = Second;
  F->Rebuild();
  if (F->Curve->GetNumberOfPoints() == 0) {
    if (Undo) Undo->Delete();
    F->Delete();
    return false;
  }
  M.SetFileChanged(true);
  if (Undo) Undo->Accept();
  if (!M.Display->ShowFlowlines()) M.Display->SetShowFlowlines(true);
  if (M.Surface->OnSelectItem) M.Surface->OnSelectItem(nullptr);
  M.Redraw();
  return true;
}

bool TMavaEdit::AddFlowlineAt(IMavaHullViewport& Viewport, std::int32_t X, std::int32_t Y) {
  TTavren& M = Owner;
  // The nearest visible hull face under the cursor gives the point.
  double BestDepth = 1000000.0;
  T3DCoordinate Hit{};
  bool Found = false;
  for (TControlFace* F : M.Surface->ControlFaces) {
    if (!F->IsVisible()) continue;
    T3DCoordinate P{};
    double Depth = 1000000.0;
    if (Viewport.ElementDistance(*F, X, Y, P, Depth) <= 0.0 && Depth < BestDepth) {
      BestDepth = Depth;
      Hit = P;
      Found = true;
    }
  }
  if (!Found) return false;
  if (!(Hit.Z < M.ProjectSettings->Draft())) {
    MessageDlg(Translate("Please select a point below the waterline"), mtWarning, mbOK);
    return false;
  }
  T3DCoordinate Near{}, Far{};
  Viewport.GLViewport().PickRay(X, Y, Near, Far);
  T3DCoordinate Sight = SubtractPoints(Far, Near);
  NormalizeVector(Sight);
  // The line of sight through the hit, from in front of the hull to behind
  // it, so that the trace starts where it crosses the hull.
  return AddFlowline(SubtractPoints(Hit, Sight), AddPoints(Hit, Sight));
}

void TMavaEdit::SelectInWindow(IMavaOpenGLViewport& Viewport, const TMavaIntPoint& P1, const TMavaIntPoint& P2) {
  TTavren& M = Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  const TRect R{std::min(P1.X, P2.X), std::min(P1.Y, P2.Y), std::max(P1.X, P2.X), std::max(P1.Y, P2.Y)};
  // Faces are tested by their refined edges, as the viewport shows them.
  if (!S.GetBuild()) S.Rebuild();
  const TMavaView View = Viewport.GetView();
  const bool BodyPlan = (View == VFront || View == VAft) && M.Display->ModelView() != TMavaModelView::MvBoth;
  const T3DPlane Midship{1, 0, 0, -M.ProjectSettings->MidshipLocation()};
  // Elements as the viewport shows them: in a one-sided body plan the part
  // aft of midship is seen mirrored.
  const auto Inside = [&](auto* E) {
    return BodyPlan ? E->InsideRectMirrored(Viewport, R, Midship, false) : E->InsideRect(Viewport, R, false);
  };
  auto Handler = std::move(S.OnSelectItem);
  S.OnSelectItem = nullptr;
  for (TControlPoint* P : S.ControlPoints)
    if (P->IsVisible() && !P->GetSelected() && Inside(P)) P->SetSelected(true);
  for (TControlEdge* E : S.ControlEdges)
    if (E->IsVisible() && !E->GetSelected() && Inside(E)) E->SetSelected(true);
  if (Viewport.GetViewportMode() != VmWireFrame || S.ShowInteriorEdges)
    for (TControlFace* F : S.ControlFaces)
      if (F->IsVisible() && !F->GetSelected() && F->NumberOfPoints() > 0 && Inside(F)) F->SetSelected(true);
  // A curve lies inside when all its control points do.
  for (TMavaSubdivisionControlCurve* C : S.ControlCurves) {
    if (!C->IsVisible() || C->GetSelected() || C->NumberOfControlPoints() == 0) continue;
    bool All = true;
    for (std::int32_t i = 0; i < C->NumberOfControlPoints() && All; ++i) All = Inside(C->GetControlPoint(i));
    if (All) C->SetSelected(true);
  }
  if (M.Display->ShowMarkers())
    for (TTavrenBase* O : M.Markers) {
      auto* Marker = static_cast<TMavaMarker*>(O);
      if (!Marker->Visible || Marker->IsSelected()) continue;
      const bool In = BodyPlan ? Marker->InRectangle(Viewport, R.Left, R.Top, R.Right, R.Bottom, false, Midship)
                               : Marker->InRectangle(Viewport, R.Left, R.Top, R.Right, R.Bottom, false);
      if (In) Marker->SetSelected(true);
    }
  if (M.Display->ShowFlowlines())
    for (TTavrenBase* O : M.Flowlines) {
      auto* F = static_cast<TMavaFlowline*>(O);
      if (F->IsSelected() || F->Curve->GetNumberOfPoints() == 0) continue;
      if (F->Curve->InsideRect(Viewport, R, false)) F->SetSelected(true);
    }
  S.OnSelectItem = std::move(Handler);
  if (S.OnSelectItem) S.OnSelectItem(nullptr);
  if (M.OnUpdateEdgeLength) M.OnUpdateEdgeLength(&M);
  M.Redraw();
}
