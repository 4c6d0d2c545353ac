/*
 * Wires the callbacks of one viewport to one model and answers the model's questions about that
 * viewport. The constructor registers the link with the model and then sets the callbacks, each of
 * which passes the link itself along so the model knows where the event came from. The other
 * methods are thin forwards to the viewport or its parent widget.
 */
#include "model/gui/MavaHullViewportLink.h"

#include "model/MavaEdit.h"
#include "viewports/gui/MavaOpenGLViewport.h"

TMavaHullViewportLink::TMavaHullViewportLink(TTavren& AModel, TMavaOpenGLViewport& AViewport)
    : Model(AModel), Viewport(AViewport) {
  Model.AddViewport(this);
  Viewport.OnMouseDown = [this](TMavaOpenGLViewport&, std::int32_t Button, TMavaShiftState Shift, std::int32_t X,
                                std::int32_t Y) {
    // Alt with the left button ends here, so the model's normal mouse-down handling does not also
    // see the press.
    if (Button == SsLeft && (Shift & SsAlt)) {
      Model.Edit->AddFlowlineAt(*this, X, Y);
      return;
    }
    // ViewportMouseDown needs somewhere to report a pick; the result is not used here.
    bool Picked = false;
    Model.ViewportMouseDown(*this, Button, Shift, X, Y, Picked);
  };
  Viewport.OnMouseMove = [this](TMavaOpenGLViewport&, TMavaShiftState Shift, std::int32_t X, std::int32_t Y) {
    Model.ViewportMouseMove(*this, Shift, X, Y);
  };
  Viewport.OnMouseUp = [this](TMavaOpenGLViewport&, std::int32_t, TMavaShiftState Shift, std::int32_t X,
                              std::int32_t Y) { Model.ViewportMouseUp(*this, Shift, X, Y); };
  Viewport.OnKeyDown = [this](TMavaOpenGLViewport&, std::uint16_t& Key, TMavaShiftState Shift) {
    Model.ViewportKeyDown(*this, Key, Shift);
  };
  // A left drag that grabbed a control point, edge or face is the model's:
  // the viewport then starts no zoom window or pan of its own, which would
  // swallow the moves.
  Viewport.OnAllowPanOrZoomRequest = [this](bool& Allow) {
    // Allow is only ever turned off, so a refusal already made by the viewport stands.
    if (Model.MouseOperation != 0 || Model.GetPickedElement() != nullptr) Allow = false;
  };
  Viewport.OnSelectWindowEvent = [this](TMavaOpenGLViewport&, const TMavaIntPoint& Start, const TMavaIntPoint& End) {
    Model.Edit->SelectInWindow(Viewport, Start, End);
  };
}

TMavaHullViewportLink::~TMavaHullViewportLink() {
  // The callbacks capture this, so they are cleared while the link still exists; a viewport that
  // outlives it would otherwise call into a destroyed object.
  Viewport.OnMouseDown = nullptr;
  Viewport.OnMouseMove = nullptr;
  Viewport.OnMouseUp = nullptr;
  Viewport.OnKeyDown = nullptr;
  Viewport.OnSelectWindowEvent = nullptr;
  Viewport.OnAllowPanOrZoomRequest = nullptr;
  Model.RemoveViewport(this);
}

IMavaOpenGLViewport& TMavaHullViewportLink::GLViewport() { return Viewport; }
T3DCoordinate TMavaHullViewportLink::CameraCentre() const { return Viewport.Camera().Centre; }
bool TMavaHullViewportLink::HasFocus() const { return Viewport.hasFocus(); }
void TMavaHullViewportLink::SetFocus() { Viewport.setFocus(); }
void TMavaHullViewportLink::FocusParent() {
  if (QWidget* Parent = Viewport.parentWidget()) Parent->setFocus();
}
void TMavaHullViewportLink::Repaint() { Viewport.Invalidate(); }
void TMavaHullViewportLink::BringOwnerToFront() {
  if (QWidget* Parent = Viewport.parentWidget()) Parent->raise();
}
void TMavaHullViewportLink::Invalidate() { Viewport.Invalidate(); }
void TMavaHullViewportLink::ZoomExtents(bool ResetZoom) { Viewport.ZoomExtents(ResetZoom); }
