// Picking and dragging in the hull viewports: the model's side of the mouse
// and key events of the hull window's OpenGL viewport. A press picks a
// control point (or, with Shift or where no point is near, a selected edge or
// face); the first move of at least DragThreshold pixels starts an operation
// (move points, edges or faces; extrude edges or faces; copy faces); a
// release ends it, or, at the pixel of the press, toggles the selection of
// whatever is under the cursor. The arrow keys move the active control point
// in the orthographic views.
//
// Moves during a drag only set coordinates and mark derived results stale:
// the hull keeps its refined topology (only positions are replayed) and is
// refined when the viewports paint, so a burst of mouse moves costs one
// update per paint.
#include <cmath>
#include <vector>

#include "foundation/MavaClipBox.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaFlowline.h"
#include "model/MavaHullViewport.h"
#include "model/MavaMarker.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// Smallest mouse movement, in pixels, that turns a press into a drag.
constexpr double DragThreshold = 3.0;
// Relative tolerance of the straight edge pairs a dropped point snaps to.
constexpr double SnapTolerance = 0.005;
// A copy drag shorter than this copies nothing.
constexpr double MinimumCopyDisplacement = 1e-4;
constexpr double NotNear = 1000000.0;

enum TPickKind { PkNone, PkPoint, PkEdge, PkFace, PkCurve, PkFlowline, PkMarker };

// The best candidate of a pick search so far.
struct TPickSearch {
  double Distance = NotNear, Depth = NotNear;
  TPickKind Kind = PkNone;
  TMavaSubdivisionBase* Element = nullptr;
  TTavrenBase* Object = nullptr;
  T3DCoordinate Point{};

  void Offer(double D, double Dp, const T3DCoordinate& P, std::int32_t Radius, TPickKind K,
             TMavaSubdivisionBase* E, TTavrenBase* O) {
    if (IsBetterPick(D, Dp, Distance, Depth, Radius)) {
      Kind = K;
      Element = E;
      Object = O;
      Point = P;
    }
  }
  bool Hit(std::int32_t Radius) const { return Kind != PkNone && Distance <= Radius; }
};

void SearchPoints(TTavren& M, IMavaHullViewport& V, std::int32_t X, std::int32_t Y, std::int32_t R, TPickSearch& S) {
  for (TMavaSubdivisionControlPoint* P : M.Surface->ControlPoints) {
    if (!P->IsVisible()) continue;
    T3DCoordinate Q{};
    double Depth = NotNear;
    const double D = V.ElementDistance(*P, X, Y, Q, Depth);
    S.Offer(D, Depth, Q, R, PkPoint, P, nullptr);
  }
}

template <class TList>
void SearchElements(TList& List, bool SelectedOnly, TPickKind Kind, IMavaHullViewport& V, std::int32_t X,
                    std::int32_t Y, std::int32_t R, TPickSearch& S) {
  for (auto* E : List) {
    if (!E->IsVisible() || (SelectedOnly && !E->GetSelected())) continue;
    T3DCoordinate Q{};
    double Depth = NotNear;
    const double D = V.ElementDistance(*E, X, Y, Q, Depth);
    S.Offer(D, Depth, Q, R, Kind, E, nullptr);
  }
}

void SearchObjects(TTavrenObjectList& List, TPickKind Kind, IMavaHullViewport& V, std::int32_t X, std::int32_t Y,
                   std::int32_t R, TPickSearch& S) {
  for (TTavrenBase* O : List) {
    if (Kind == PkMarker && !static_cast<TMavaMarker*>(O)->Visible) continue;
    T3DCoordinate Q{};
    double Depth = NotNear;
    const double D = O->DistanceToCursorDepth(X, Y, V.GLViewport(), Q, Depth);
    S.Offer(D, Depth, Q, R, Kind, nullptr, O);
  }
}

bool Contains(const TFasterList<TMavaSubdivisionControlPoint>& L, const TMavaSubdivisionControlPoint* P) {
  return L.IndexOf(const_cast<TMavaSubdivisionControlPoint*>(P)) >= 0;
}

void AddUnlocked(TFasterList<TMavaSubdivisionControlPoint>& L, TMavasubdivisionPoint* P) {
  auto* C = static_cast<TMavaSubdivisionControlPoint*>(P);
  if (!C->Locked && !Contains(L, C)) L.Add(C);
}

TMavaPlaneType DominantAxisOf(const T3DCoordinate& V) {
  T3DCoordinate N = V;
  NormalizeVector(N);
  return PlaneTypeOfVector(N);
}

}  // namespace

// --- drag constraints ---------------------------------------------------------------

T3DCoordinate TTavren::DragDisplacement(IMavaHullViewport& Viewport, const T3DCoordinate& Start, bool Mirror,
                                        std::int32_t FromX, std::int32_t FromY, std::int32_t X,
                                        std::int32_t Y) const {
  IMavaOpenGLViewport& GL = Viewport.GLViewport();
  const std::uint8_t Code = EffectiveDragConstraint(DragConstraint, GL.GetView());
  // The plane the cursor moves the point in: the drag plane, or the plane
  // through the start point facing the camera (window depth is constant on
  // it, also in perspective).
  T3DPlane Plane = DragPlane;
  if (Code == 0 || Code > 4) {
    T3DCoordinate Dir = SubtractPoints(Viewport.CameraCentre(), GL.EyePosition());
    NormalizeVector(Dir);
    Plane = {Dir.X, Dir.Y, Dir.Z, -DotProduct(Dir, Start)};
  }
  const auto Under = [&](std::int32_t WX, std::int32_t WY) {
    T3DCoordinate Near{}, Far{};
    GL.PickRay(WX, WY, Near, Far);
    return IntersectPlaneBetweenPoints(Near, Far, Plane);
  };
  // The difference of two cursor positions, not the cursor's position less
  // the point's: the pick may be a few pixels off the point.
  const T3DCoordinate Moved = SubtractPoints(Under(X, Y), Under(FromX, FromY));
  T3DCoordinate Result{};
  switch (Code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: Result = Moved; break;
    case 5: Result.X = Moved.X; break;
    case 6: Result.Y = Moved.Y; break;
    case 7: Result.Z = Moved.Z; break;
    default: break;  // the view cannot move the point under this constraint
  }
  // Rounding in the projection leaves traces of the movement along axes the
  // mouse did not move in (1e-16 of it in a side view): they go.
  const double Noise = 1e-9 * VectorLength(Result);
  for (double* C : {&Result.X, &Result.Y, &Result.Z})
    if (std::abs(*C) <= Noise || !std::isfinite(*C)) *C = 0.0;
  const TMavaView View = GL.GetView();
  if (Mirror && (View == VFront || View == VAft)) Result.Y = -Result.Y;
  return Result;
}

// --- helpers of the handlers ---------------------------------------------------------

TMavaSubdivisionBase* TTavren::GetPickedElement() const {
  if (!PickedElement) return nullptr;
  // The element may have gone since the press (an undo, a deletion): look
  // it up, and trust the address only with the serial it had.
  TMavaSubdivisionSurface& S = *Surface;
  const auto Find = [&](const auto& List) {
    for (auto* E : List)
      if (E == PickedElement && E->Serial == PickedSerial) return true;
    return false;
  };
  if (Find(S.ControlPoints) || Find(S.ControlEdges) || Find(S.ControlFaces)) return PickedElement;
  return nullptr;
}

void TTavren::SetPickedElement(TMavaSubdivisionBase* Element) {
  PickedElement = Element;
  PickedSerial = Element ? Element->Serial : 0;
}

bool TTavren::IsMirroredElement(TMavaSubdivisionBase* Element, const IMavaOpenGLViewport& Viewport) const {
  // Whether the body plan shows the element on the other side: a point
  // where the viewport shows it, an edge by its own rule.
  if (auto* P = dynamic_cast<TMavaSubdivisionControlPoint*>(Element)) {
    const double Y = P->GetCoordinate().Y;
    return Y != 0.0 && P->ShownCoordinate(Viewport).Y == -Y;
  }
  if (auto* E = dynamic_cast<TMavaSubdivisionControlEdge*>(Element)) return E->MirroredInBodyPlan();
  return false;
}

void TTavren::AfterPointsMoved(IMavaHullViewport& Viewport, TMavaSubdivisionControlPoint* Shown) {
  UpdateControlPointWindow(Shown, &Viewport, true);
  RebuildAfterPointMove();
  Redraw(Viewport.ModelViewport());
}

void TTavren::UpdateControlPointWindow(TMavaSubdivisionControlPoint* Point, IMavaHullViewport* Viewport,
                                       bool BringToFront) {
  if (!ControlPointForm || !ControlPointForm->IsVisible()) return;
  ControlPointForm->SetControlPoint(Point);
  if (Viewport && !Viewport->HasFocus()) Viewport->SetFocus();
  ControlPointForm->RefreshContent();
  if (BringToFront && Viewport) Viewport->BringOwnerToFront();
}

// --- press -----------------------------------------------------------------------------

void TTavren::ViewportMouseDown(IMavaHullViewport& Viewport, std::int32_t Button, TMavaShiftState Shift, std::int32_t X,
                                std::int32_t Y, bool& Picked) {
  Picked = false;
  MouseDownX = PrevMouseX = X;
  MouseDownY = PrevMouseY = Y;
  Dragging = false;
  MouseDownButton = Button;
  SetPickedElement(nullptr);
  Viewport.FocusParent();

  if (Button == SsLeft && MouseOperation == 0) {
    const std::int32_t R = GetSelectDistance();
    const bool ShiftHeld = (Shift & SsShift) != 0;
    TPickSearch S;
    SearchPoints(*this, Viewport, X, Y, R, S);
    // Only selected edges and faces can be grabbed; with Shift a selected
    // edge or face nearer to the eye wins over a point.
    if (!S.Hit(R) || ShiftHeld) SearchElements(Surface->ControlEdges, true, PkEdge, Viewport, X, Y, R, S);
    if (!S.Hit(R) || ShiftHeld) SearchElements(Surface->ControlFaces, true, PkFace, Viewport, X, Y, R, S);

    if (S.Hit(R)) {
      Picked = true;
      SetPickedElement(S.Element);
      if (S.Kind == PkPoint) {
        auto* P = static_cast<TMavaSubdivisionControlPoint*>(S.Element);
        if (Shift & SsCtrl) {
          // Ctrl toggles any point but the active one. A point it deselects
          // does not become the active point: the active point stays
          // selected, so that the control-point window and the arrow keys
          // never act on a point the user has just let go.
          if (P != ActiveControlPoint) P->SetSelected(!P->GetSelected());
        } else if (!P->GetSelected()) {
          for (std::int32_t i = Surface->NumberOfSelectedControlPoints() - 1; i >= 0; --i)
            Surface->GetSelectedControlPoint(i)->SetSelected(false);
          P->SetSelected(true);
        }
        DragPoint = P->GetCoordinate();
        if (P->GetSelected() && P != ActiveControlPoint) SetActiveControlPoint(P);
      } else {
        DragPoint = S.Point;
      }

      if (DragConstraint >= 1 && DragConstraint <= 4) {
        TMavaPlaneType Plane = PtXY;
        switch (DragConstraint) {
          case 1:
            Plane = DominantAxisOf(SubtractPoints(Viewport.GLViewport().EyePosition(), Viewport.CameraCentre()));
            break;
          case 2: Plane = PtYZ; break;
          case 3: Plane = PtXZ; break;
          default: Plane = PtXY; break;
        }
        switch (Plane) {
          case PtYZ: DragPlane = {1, 0, 0, -DragPoint.X}; break;
          case PtXZ: DragPlane = {0, 1, 0, -DragPoint.Y}; break;
          default: DragPlane = {0, 0, 1, -DragPoint.Z}; break;
        }
      }
      if (S.Kind == PkPoint) Viewport.Repaint();
    }
  }
  if (!Viewport.HasFocus()) Viewport.SetFocus();
}

// --- move ------------------------------------------------------------------------------

void TTavren::ViewportMouseMove(IMavaHullViewport& Viewport, TMavaShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (MouseOperation == 0) {
    if (!Dragging) {
      if (X == PrevMouseX && Y == PrevMouseY) return;
      const double dx = X - PrevMouseX, dy = Y - PrevMouseY;
      if (std::sqrt(dx * dx + dy * dy) < DragThreshold) return;

      std::uint8_t Code = 0;
      TMavaSubdivisionBase* E = GetPickedElement();
      if ((Shift & SsLeft) && E) {
        const bool IsPoint = dynamic_cast<TMavaSubdivisionControlPoint*>(E) != nullptr;
        const bool IsEdge = dynamic_cast<TMavaSubdivisionControlEdge*>(E) != nullptr;
        const bool IsFace = dynamic_cast<TMavaSubdivisionControlFace*>(E) != nullptr;
        if (!(Shift & SsShift)) {
          Code = IsPoint ? 1 : IsEdge ? 2 : IsFace ? 3 : 0;
        } else if (!(Shift & SsCtrl)) {
          if (IsEdge && Surface->NumberOfSelectedControlEdges() > 0) Code = 4;
          if (IsFace && Surface->NumberOfSelectedControlFaces() > 0) Code = 5;
        } else if (IsFace) {
          Code = 6;
        }
        if (Code == 1 && ActiveControlPoint && ActiveControlPoint->Locked) {
          MessageDlg(Translate("Locked points can not be moved!"), mtWarning, mbOK);
          return;
        }
      }
      if (Code == 1 || Code == 2 || Code == 3 || Code == 6) {
        MouseOperation = Code;
        // The snapshot comes first, so that undoing the drag gives back the
        // model as it was, modified flag included.
        Edit->CreateUndoObject(true, "");
        if (!FileChanged) SetFileChanged(true);
      } else if (Code == 4 || Code == 5) {
        MouseOperation = Code;  // the extrusion commands take their own snapshot
      }
      if (MouseOperation != 0) {
        TankList->RebuildAll(false);
        TankList->BeginUpdate();
      }
      Dragging = true;
      // The move that starts the drag moves already, from the press on.
      if (MouseOperation != 0) ViewportMouseMove(Viewport, Shift, X, Y);
      return;
    }
  } else {
    TMavaSubdivisionBase* E = GetPickedElement();
    switch (MouseOperation) {
      case 1:
        if ((Shift & SsLeft) && Surface->NumberOfSelectedControlPoints() > 0 && E) {
          const T3DCoordinate v = DragDisplacement(Viewport, DragPoint, IsMirroredElement(E, Viewport.GLViewport()),
                                                   PrevMouseX, PrevMouseY, X, Y);
          for (std::int32_t i = 0; i < Surface->NumberOfSelectedControlPoints(); ++i) {
            TMavaSubdivisionControlPoint* P = Surface->GetSelectedControlPoint(i);
            if (!P->Locked) P->SetCoordinate(AddPoints(P->GetCoordinate(), v));
          }
          DragPoint = AddPoints(DragPoint, v);
          UpdateControlPointWindow(dynamic_cast<TMavaSubdivisionControlPoint*>(E), &Viewport, true);
          if (OnUpdateEdgeLength) OnUpdateEdgeLength(this);
          RebuildAfterPointMove();
          Redraw(Viewport.ModelViewport());
        }
        break;
      case 2:
      case 3: {
        TFasterList<TMavaSubdivisionControlPoint> Points;
        if (MouseOperation == 2) {
          for (std::int32_t i = 0; i < Surface->NumberOfSelectedControlEdges(); ++i) {
            TMavaSubdivisionControlEdge* Ed = Surface->GetSelectedControlEdge(i);
            AddUnlocked(Points, Ed->StartPoint);
            AddUnlocked(Points, Ed->EndPoint);
          }
        } else {
          for (std::int32_t i = 0; i < Surface->NumberOfSelectedControlFaces(); ++i) {
            TMavaSubdivisionControlFace* F = Surface->GetSelectedControlFace(i);
            for (std::int32_t j = 0; j < F->NumberOfPoints(); ++j) AddUnlocked(Points, F->GetPoint(j));
          }
        }
        if (Points.Count() > 0) {
          const bool Mirror = MouseOperation == 2 && E && IsMirroredElement(E, Viewport.GLViewport());
          const T3DCoordinate v = DragDisplacement(Viewport, DragPoint, Mirror, PrevMouseX, PrevMouseY, X, Y);
          for (TMavaSubdivisionControlPoint* P : Points) P->SetCoordinate(AddPoints(P->GetCoordinate(), v));
          DragPoint = AddPoints(DragPoint, v);
          AfterPointsMoved(Viewport, ActiveControlPoint);
        }
        break;
      }
      case 4:
      case 5:
      case 6: {
        const bool Counted = MouseOperation == 4   ? Surface->NumberOfSelectedControlEdges() > 0
                             : MouseOperation == 5 ? Surface->NumberOfSelectedControlFaces() > 0
                                                   : true;
        if (Counted) {
          const bool Mirror = MouseOperation == 4 && E && IsMirroredElement(E, Viewport.GLViewport());
          DragVector = DragDisplacement(Viewport, DragPoint, Mirror, MouseDownX, MouseDownY, X, Y);
          Redraw(Viewport.ModelViewport());
        }
        break;
      }
      default: break;
    }
  }
  if (Dragging) {
    PrevMouseX = X;
    PrevMouseY = Y;
  }
}

// --- release ---------------------------------------------------------------------------

void TTavren::SnapActivePointToLine() {
  if (!ProjectSettings->SnapToLine() || Surface->NumberOfSelectedControlPoints() != 1 || !ActiveControlPoint) return;
  TMavaSubdivisionControlPoint* P = ActiveControlPoint;
  TFasterList<TMavaSubdivisionControlEdge, TMavaSubdivisionControlEdge> Pairs;
  P->CollinearEdgePairs(Pairs, SnapTolerance);
  if (Pairs.Count() == 0) return;
  const auto FarEnd = [P](TMavaSubdivisionEdge* E) {
    return (E->StartPoint == P ? E->EndPoint : E->StartPoint)->GetCoordinate();
  };
  const T3DCoordinate Here = P->GetCoordinate();
  const T3DCoordinate A = FarEnd(Pairs.Items(0)), B = FarEnd(Pairs.Data(0));
  T3DCoordinate Target = ProjectPointOnLine(Here, A, B, true);
  if (Pairs.Count() >= 2) {
    const T3DCoordinate C = FarEnd(Pairs.Items(1)), D = FarEnd(Pairs.Data(1));
    T3DCoordinate Cross{};
    if (ClosestPointOfSegments(A, B, C, D, Cross) &&
        VectorLength(SubtractPoints(Cross, ProjectPointOnLine(Cross, C, D, false))) < 1e-6)
      Target = Cross;
    else
      Target = MidPoint(ProjectPointOnLine(Here, A, B, true), ProjectPointOnLine(Here, C, D, true));
  }
  P->SetCoordinate(Target);
}

void TTavren::ViewportMouseUp(IMavaHullViewport& Viewport, TMavaShiftState Shift, std::int32_t X, std::int32_t Y) {
  bool RedrawNeeded = false;
  const bool Click = X == MouseDownX && Y == MouseDownY && MouseDownButton == SsLeft;
  if (Click) {
    const std::int32_t R = GetSelectDistance();
    IMavaOpenGLViewport& GL = Viewport.GLViewport();
    TPickSearch S;
    SearchPoints(*this, Viewport, X, Y, R, S);
    if (!S.Hit(R)) {
      SearchElements(Surface->ControlEdges, false, PkEdge, Viewport, X, Y, R, S);
      SearchElements(Surface->ControlCurves, false, PkCurve, Viewport, X, Y, R, S);
      if (Display->ShowFlowlines()) SearchObjects(Flowlines, PkFlowline, Viewport, X, Y, R, S);
      if (GL.GetViewportMode() != VmWireFrame || Surface->ShowInteriorEdges)
        SearchElements(Surface->ControlFaces, false, PkFace, Viewport, X, Y, R, S);
      if (Display->ShowMarkers()) SearchObjects(Markers, PkMarker, Viewport, X, Y, R, S);
    }
    if (S.Hit(R)) {
      auto Handler = std::move(Surface->OnSelectItem);
      Surface->OnSelectItem = nullptr;
      switch (S.Kind) {
        case PkEdge: {
          auto* E = static_cast<TMavaSubdivisionControlEdge*>(S.Element);
          E->SetSelected(!E->GetSelected());
          if (Shift & SsCtrl) E->SelectEdgeLoop(GL.GetClippingBox());
          if (OnUpdateEdgeLength) OnUpdateEdgeLength(this);
          break;
        }
        case PkFace: {
          auto* F = static_cast<TMavaSubdivisionControlFace*>(S.Element);
          F->SetSelected(!F->GetSelected());
          if (Shift & SsCtrl) F->SelectConnectedFaces(GL.GetClippingBox());
          break;
        }
        case PkCurve: {
          auto* C = static_cast<TMavaSubdivisionControlCurve*>(S.Element);
          C->SetSelected(!C->GetSelected());
          break;
        }
        case PkFlowline:
        case PkMarker: S.Object->SetSelected(!S.Object->IsSelected()); break;
        default: break;  // a point was selected at the press
      }
      Surface->OnSelectItem = std::move(Handler);
      if (Surface->OnSelectItem) Surface->OnSelectItem(S.Element ? (void*)S.Element : (void*)S.Object);
      RedrawNeeded = true;
    } else if (!(Shift & (SsShift | SsCtrl)) && (NumberOfSelectedItems() > 0 || ActiveControlPoint)) {
      // A plain click on empty space clears the selection (Shift and Ctrl
      // add to a selection, so with them it stays).
      Edit->DeselectAll();
    }
  } else {
    TMavaSubdivisionBase* E = GetPickedElement();
    switch (MouseOperation) {
      case 1:
        SnapActivePointToLine();
        RedrawNeeded = Dragging;
        break;
      case 2:
      case 3: RedrawNeeded = Dragging; break;
      case 4:
      case 5:
        if (Dragging) {
          const bool Mirror = MouseOperation == 4 && E && IsMirroredElement(E, Viewport.GLViewport());
          const T3DCoordinate v = DragDisplacement(Viewport, DragPoint, Mirror, MouseDownX, MouseDownY, X, Y);
          const std::uint8_t Op = MouseOperation;
          DragVector = T3DCoordinate{};
          MouseOperation = 0;
          if (Op == 4)
            Edit->EdgeExtrude(v);
          else
            Edit->FaceExtrude(v);
          RedrawNeeded = true;
        }
        break;
      case 6:
        if (VectorLength(DragVector) > MinimumCopyDisplacement) {
          MouseOperation = 0;
          Edit->CopySelectedFaces();
          RedrawNeeded = true;
        }
        break;
      default: break;
    }
  }
  SetPickedElement(nullptr);
  DragPoint = T3DCoordinate{};
  DragVector = T3DCoordinate{};
  MouseOperation = 0;
  TankList->EndUpdate();
  if (!Viewport.HasFocus()) Viewport.SetFocus();
  if (RedrawNeeded) Redraw(Viewport.ModelViewport());
  Dragging = false;
}

// --- keys ------------------------------------------------------------------------------

void TTavren::ViewportKeyDown(IMavaHullViewport& Viewport, std::uint16_t& Key, TMavaShiftState /*Shift*/) {
  const double D = Display->CursorIncrement();
  const TMavaView View = Viewport.GLViewport().GetView();
  const bool Arrow = Key >= VkLeft && Key <= VkDown;
  if (!Arrow || View == VPerspective || !ActiveControlPoint) {
    if (Key == VkAdd || Key == VkOemPlus)
      Display->SetCursorIncrement(D * 1.1);
    else if (Key == VkSubtract || Key == VkOemMinus)
      Display->SetCursorIncrement(D / 1.1);
    return;
  }
  // Nothing moves in the views that look from the other side: no snapshot
  // and no change then.
  if (View != VRight && View != VTop && View != VFront) return;

  Edit->CreateUndoObject(true, "");
  TFasterList<TMavaSubdivisionControlPoint> Points;
  Points.Add(ActiveControlPoint);
  for (std::int32_t i = 0; i < Surface->NumberOfSelectedControlPoints(); ++i) {
    TMavaSubdivisionControlPoint* P = Surface->GetSelectedControlPoint(i);
    if (!Contains(Points, P)) Points.Add(P);
  }
  SetFileChanged(true);
  const double Midship = ProjectSettings->MidshipLocation();
  for (TMavaSubdivisionControlPoint* P : Points) {
    if (P->Locked) continue;
    T3DCoordinate C = P->GetCoordinate();
    switch (View) {
      case VRight:
      case VTop: {
        double& Vertical = View == VRight ? C.Z : C.Y;
        if (Key == VkLeft) C.X -= D;
        if (Key == VkRight) C.X += D;
        if (Key == VkUp) Vertical += D;
        if (Key == VkDown) Vertical -= D;
        break;
      }
      default: {  // VFront: the body plan shows aft of midship on the left
        const double Sign = C.X > Midship ? -1.0 : 1.0;
        if (Key == VkLeft) C.Y += Sign * D;
        if (Key == VkRight) C.Y -= Sign * D;
        if (Key == VkUp) C.Z += D;
        if (Key == VkDown) C.Z -= D;
        break;
      }
    }
    P->SetCoordinate(C);
  }
  TMavaSubdivisionControlPoint* Active = ActiveControlPoint;
  SetActiveControlPoint(Active);
  UpdateControlPointWindow(Active, nullptr, false);
  RebuildAfterPointMove();
  Redraw();
}
