#pragma once
// What the model document needs of an OpenGL viewport beyond what single
// entities draw with (IMavaOpenGLViewport): texts at model points, the
// centre-of-gravity symbol, line styles, the depth and texture state it
// saves and restores around its layers, the box the camera framed and the
// unprojection of window positions. TMavaOpenGLViewport implements it; the
// model's drawing tests implement it with a recorder, so that the model draws
// without a display.
#include <cstdint>
#include <string>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"
#include "drawing/MavaViewportDrawing.h"
#include "drawing/MavaViewportServices.h"

// Fixed-function switches the model remembers and restores while it draws.
enum TMavaGLCapability : std::uint8_t { GcDepthTest, GcTexture2D, GcTextureRectangle };

class IMavaOpenGLModelViewport : public IMavaOpenGLViewport {
public:
  // Text at a model point in the current colour, normal (DrawText) or small
  // font (DrawTextW); Alignment 0..8 as the viewport's text placement.
  virtual void DrawText(const T3DCoordinate& P, const std::string& Text, std::uint8_t Alignment) = 0;
  virtual void DrawTextW(const T3DCoordinate& P, const std::string& Text, std::uint8_t Alignment) = 0;
  // The centre-of-gravity symbol with its label (Colour -1: default shading).
  virtual void DrawCentreOfGravity(const T3DCoordinate& P, const std::string& Label, TColor LabelColour, double Size,
                                   std::int32_t FontBase, bool Force, std::int64_t Colour) = 0;
  virtual void SetLineStyle(TMavaPenStyle Style) = 0;
  // A lit sphere in the current colour (Slices around and from pole to
  // pole); the lighting flag is as it was afterwards.
  virtual void DrawSphere(const T3DCoordinate& P, double Radius, std::int32_t Slices) = 0;
  // glIsEnabled / glEnable / glDisable of the capability.
  virtual bool GetCapability(TMavaGLCapability Capability) const = 0;
  virtual void SetCapability(TMavaGLCapability Capability, bool On) = 0;
  virtual void SetFrontFaceCounterClockwise() = 0;          // glFrontFace(GL_CCW)
  virtual void SetPointSize(float Size) = 0;                // glPointSize
  // The box the camera framed last (UpdateCamera).
  virtual T3DCoordinate ModelBoxMin() const = 0;
  virtual T3DCoordinate ModelBoxMax() const = 0;
  // Whether a mouse drag is going on in the viewport.
  virtual bool DragInProgress() const = 0;
  // The colour the scene is cleared with: the bitmap's background while
  // rendering into one, else the viewport's colour. Labels pick black or
  // white against it.
  virtual TColor BackgroundColor() const = 0;
  // Whether the frame goes into a bitmap (a picture for a report or a
  // copy) rather than onto the screen.
  virtual bool RendersToBitmap() const { return false; }
  // The model point at a window position (y down) and window depth 0..1.
  virtual T3DCoordinate UnProject(std::int32_t X, std::int32_t Y, double Depth) const = 0;
};
