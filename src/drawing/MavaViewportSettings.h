#pragma once
// The settings record of an OpenGL viewport as the model file keeps it in
// its viewport-window layout: framed box, view, angles, display mode, pan,
// zoom, the (fixed) lights and whether the coordinate planes show. Plain
// data, so the model document reads and writes it without a GL context; the
// viewport fills one from itself (TMavaOpenGLViewport::Settings) and applies
// one (ApplySettings).
#include <cstdint>

#include "foundation/MavaBaseUnit.h"
#include "drawing/MavaViewportServices.h"

class TMavaFileBuffer;

struct TMavaViewportSettings {
  T3DCoordinate BoxMin, BoxMax;
  TMavaView View = VPerspective;
  double Angle = 0.0;
  double Elevation = 0.0;
  TMavaViewportMode Mode = VmSmooth;
  std::int32_t PanX = 0, PanY = 0;
  double Zoom = 1.0;
  bool ShowAxis = false;

  // Writes the record by the rules of Buffer.Version (older versions store
  // the view as a view type and fold newer display modes into VmShade).
  void SaveBinary(TMavaFileBuffer& Buffer) const;
  // Reads a record written at Buffer.Version. Values a damaged file cannot
  // mean (a view or mode out of range, a non-finite or absurdly large angle
  // or zoom) become the defaults, and a box with such a corner becomes the
  // empty box at the origin; a short record sets Buffer.ReadError. ShowAxis is false
  // unless the record holds it.
  void LoadBinary(TMavaFileBuffer& Buffer);
};
