#pragma once
// Joins a model to the OpenGL viewport of a hull window: the viewport's
// mouse and key events go to the model's picking and dragging (a left
// press with Alt to the flowline tool instead), the model's redraws reach
// the viewport, and the model sees the viewport's camera, focus and panel
// through IMavaHullViewport. The hull panel makes one per viewport for as
// long as both live; the destructor detaches everything again.
#include "model/MavaHullViewport.h"
#include "model/TavrenUnit.h"

class TMavaOpenGLViewport;

class TMavaHullViewportLink final : public IMavaHullViewport, public IMavaModelViewport {
public:
  TMavaHullViewportLink(TTavren& Model, TMavaOpenGLViewport& Viewport);
  ~TMavaHullViewportLink() override;
  TMavaHullViewportLink(const TMavaHullViewportLink&) = delete;
  TMavaHullViewportLink& operator=(const TMavaHullViewportLink&) = delete;

  // --- IMavaHullViewport
  IMavaOpenGLViewport& GLViewport() override;
  IMavaModelViewport* ModelViewport() override { return this; }
  T3DCoordinate CameraCentre() const override;
  bool HasFocus() const override;
  void SetFocus() override;
  void FocusParent() override;
  void Repaint() override;
  void BringOwnerToFront() override;

  // --- IMavaModelViewport
  void Invalidate() override;
  void ZoomExtents(bool ResetZoom) override;

private:
  TTavren& Model;
  TMavaOpenGLViewport& Viewport;
};
