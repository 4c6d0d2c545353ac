#pragma once
// What the model's picking and dragging (TavrenPicking.cpp) needs of the
// hull window's OpenGL viewport beyond drawing: its projection and camera,
// the keyboard focus, repainting, and the distance of a surface element to
// the cursor. The viewport control implements it and hands itself to
// TTavren::ViewportMouseDown, ViewportMouseMove, ViewportMouseUp and
// ViewportKeyDown; tests implement it over a fake projection.
#include <cstdint>

#include "foundation/MavaBaseUnit.h"
#include "platform/MavaShiftState.h"
#include "surface/MavaSubdivisionSurface.h"
#include "drawing/MavaViewportServices.h"

class IMavaModelViewport;

// Key codes of ViewportKeyDown (virtual keys, platform/MavaKeyCodes.h):
// the keys the model handles, the arrow keys and plus and minus on the main
// keyboard and the number pad.
enum TMavaKeyCode : std::uint16_t {
  VkLeft = 37,
  VkUp = 38,
  VkRight = 39,
  VkDown = 40,
  VkAdd = 107,
  VkSubtract = 109,
  VkOemPlus = 187,
  VkOemMinus = 189
};

class IMavaHullViewport {
public:
  virtual ~IMavaHullViewport() = default;

  // Projection, view, display mode, clipping box and pick ray.
  virtual IMavaOpenGLViewport& GLViewport() = 0;
  // The viewport as the model's redraw list knows it (nil when not listed).
  virtual IMavaModelViewport* ModelViewport() = 0;
  // The point the camera looks at (its eye is GLViewport().EyePosition()).
  virtual T3DCoordinate CameraCentre() const = 0;

  virtual bool HasFocus() const = 0;
  virtual void SetFocus() = 0;
  // Gives the focus to the control that holds the viewport.
  virtual void FocusParent() = 0;
  // Paints the viewport now (a picked point shows its new state at once).
  virtual void Repaint() = 0;
  // Brings the control that owns the viewport (the hull panel) to the front
  // within its parent.
  virtual void BringOwnerToFront() = 0;

  // Pixel distance of a control point, edge or face (or control curve) to
  // the cursor, with the nearest model point and its window depth; 1000000
  // when it is not near.
  virtual double ElementDistance(TMavaSubdivisionBase& Element, std::int32_t X, std::int32_t Y, T3DCoordinate& Point,
                                 double& Depth) {
    return Element.DistanceToCursorGL(X, Y, GLViewport(), Point, Depth);
  }
};
