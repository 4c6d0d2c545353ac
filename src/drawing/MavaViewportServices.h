#pragma once
// What the geometry, the hull surface and the model objects need from a
// viewport to draw and pick themselves. The 2D viewport (a QPainter-backed
// widget) and the OpenGL viewport (a QOpenGLWidget) of the GUI implement
// these interfaces; tests implement them with recorders
// (tests/support/RecordingViewports.h), so the core draws without a display
// or a GL context. The interfaces grow with their callers: add a primitive
// here when an entity needs one, never call Qt painting or OpenGL from core
// code directly.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"
#include "drawing/MavaOpenGLBuffers.h"
#include "drawing/MavaOpenGLVertex.h"

// Pen styles of the 2D canvas, held as 32-bit values in entity fields.
enum TPenStyle : std::int32_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psInsideFrame, psPattern, psClear };

// Brush styles; the hatches (from bsHorizontal on) are drawn by the graphs
// themselves, other painters fill them solid.
enum TBrushStyle : std::int32_t {
  bsSolid = 0,
  bsClear = 1,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

// The view of an OpenGL viewport; VFront and VAft show a body plan.
enum TMavaView : std::uint8_t { VPerspective, VLeft, VRight, VFront, VAft, VTop, VBottom };

enum TMavaViewportMode : std::uint8_t {
  VmWireFrame,
  VmShade,
  VmShadeGauss,
  VmShadeDevelopable,
  VmShadeZebra,
  VmSmooth,
  VmMeanCurvature,
  VmMinCurvature,
  VmMaxCurvature,
  VmEnvironmentMap
};

// The 2D viewport: a canvas (pen, brush, font, rectangle, text, polyline)
// plus coloured lines that are anti-aliased and translucent on screen and
// plain canvas lines on a printer or metafile.
class IMavaViewport {
public:
  virtual ~IMavaViewport() = default;

  // Client size in pixels; picking accepts cursor positions 0..width, 0..height.
  virtual std::int32_t ClientWidth() const = 0;
  virtual std::int32_t ClientHeight() const = 0;

  // The pixel at which the viewport shows P (view, zoom, pan and the
  // perspective divide applied).
  virtual TMavaIntPoint Project(const T3DCoordinate& P) const = 0;

  // Canvas state; implementations change the canvas only when the value differs.
  virtual void SetPenColor(TColor Color) = 0;
  virtual void SetPenStyle(TPenStyle Style) = 0;
  virtual void SetPenWidth(std::int32_t Width) = 0;
  virtual void SetBrushColor(TColor Color) = 0;
  virtual void SetBrushStyle(TBrushStyle Style) = 0;
  virtual void SetFontName(const std::string& Name) = 0;
  virtual void SetFontSize(std::int32_t Points) = 0;
  virtual void SetFontColor(TColor Color) = 0;

  // Canvas primitives with the current pen, brush and font.
  virtual void Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) = 0;
  virtual void TextOut(std::int32_t X, std::int32_t Y, const std::string& Text) = 0;
  virtual void Polyline(std::span<const TMavaIntPoint> Points) = 0;

  // One straight line of the width and colour (alpha 255 is opaque).
  virtual void DrawLine2D(const TMavaIntPoint& P1, const TMavaIntPoint& P2, std::int32_t Width, std::uint8_t R,
                          std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) = 0;
  // The polyline through Points: on screen one DrawLine2D per segment, on a
  // printer or metafile a canvas polyline with the current pen.
  virtual void DrawPolyline2D(std::span<const TMavaIntPoint> Points, std::int32_t Width, std::uint8_t R, std::uint8_t G,
                              std::uint8_t B, std::uint8_t Alpha) = 0;
};

// Primitive kinds of the OpenGL viewport's vertex-array drawing.
enum TMavaGLPrimitive : std::uint8_t { GpPoints, GpLines, GpLineStrip, GpQuadStrip };

// Primitive kinds of the OpenGL viewport's filled-face drawing.
enum TMavaGLFillPrimitive : std::uint8_t { GfTriangles, GfTriangleStrip, GfTriangleFan };

// The sides of filled faces that glColorMaterial lets the current colour set.
enum TMavaGLFaceSide : std::uint8_t { GsFront, GsBack, GsFrontAndBack };

// The OpenGL viewport: camera state, projection and pick services, and the
// handful of fixed-function calls the entities draw with.
class IMavaOpenGLViewport {
public:
  virtual ~IMavaOpenGLViewport() = default;

  virtual std::int32_t ClientWidth() const = 0;
  virtual std::int32_t ClientHeight() const = 0;
  virtual TMavaViewportMode GetViewportMode() const = 0;
  virtual TMavaView GetView() const = 0;
  // Whether the clipping box is in force.
  virtual bool GetClippingEnabled() const = 0;
  // Faces are drawn shaded and picked by the pick ray; otherwise only edges.
  virtual bool Shaded() const = 0;
  // The viewport's lighting flag (see SetLighting).
  virtual bool GetLighting() const = 0;
  // The eye of the current camera, the reference for back-to-front sorting.
  virtual T3DCoordinate EyePosition() const = 0;
  virtual TMavaClipBox GetClippingBox() const = 0;
  // The camera's zoom factor (1: the content fitted), for marks that grow
  // with the zoom.
  virtual double Zoom() const = 0;

  // Window x, y (y down from the top of the rendered area) and depth 0..1 of P.
  virtual T3DCoordinate Project(const T3DCoordinate& P) const = 0;
  // Project rounded to whole pixels (halves to even).
  TMavaIntPoint ProjectToPixel(const T3DCoordinate& P) const {
    const T3DCoordinate w = Project(P);
    return {static_cast<std::int32_t>(std::nearbyint(w.X)), static_cast<std::int32_t>(std::nearbyint(w.Y))};
  }
  // The points under the window position on the near and the far clipping plane.
  virtual void PickRay(std::int32_t X, std::int32_t Y, T3DCoordinate& Near, T3DCoordinate& Far) const = 0;

  // Switches GL lighting when On differs from the lighting flag and stores the
  // flag. Line drawing reads the flag first and restores it afterwards.
  virtual void SetLighting(bool On) = 0;
  // The marker of a control point: a coloured dot with a black ring, and with
  // Halo a further coloured ring.
  virtual void DrawPoint(const T3DCoordinate& P, std::uint8_t Size, TColor Colour, bool Halo) = 0;

  // Fixed-function state used by curve drawing.
  virtual void SetColor(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) = 0;  // glColor4ub
  virtual void SetLineWidth(float Width) = 0;                                                     // glLineWidth
  virtual void SetDepthMask(bool Write) = 0;                                                      // glDepthMask
  // glPolygonMode of both faces: filled or lines.
  virtual void SetPolygonFill(bool Fill) = 0;
  // GL_TEXTURE_GEN_S and GL_TEXTURE_GEN_T of the environment map.
  virtual void SetTextureGeneration(bool On) = 0;
  virtual void SetPointSmooth(bool On) = 0;  // GL_POINT_SMOOTH
  // Draws Points from a vertex array as the primitive kind.
  virtual void DrawPrimitive(TMavaGLPrimitive Kind, std::span<const T3DCoordinate> Points) = 0;
  // glPolygonOffset: pushes the filled faces drawn next behind the lines
  // drawn over them.
  virtual void SetPolygonOffset(float Factor, float Units) = 0;
  // Draws filled faces from interleaved vertex records (positions and
  // normals, SetGLMeshArrays) as the primitive kind, in the current colour.
  virtual void DrawFill(TMavaGLFillPrimitive Kind, std::span<const TMavaOpenGLVertex> Vertices) = 0;
  // An indexed mesh of quadrilaterals, four 16-bit vertex indices each:
  // SetGLMeshArrays(Vertices), then glDrawElements(GL_QUADS, GL_UNSIGNED_SHORT)
  // in the current colour.
  virtual void DrawQuadMesh(const TMavaOpenGLVertices& Vertices, std::span<const std::uint16_t> Indices) = 0;
  // glEnable or glDisable(GL_TEXTURE_2D).
  virtual void SetTexture2D(bool On) = 0;
  // An indexed triangle mesh, three 32-bit vertex indices each:
  // SetGLMeshArrays(Vertices), then glDrawElements(GL_TRIANGLES,
  // GL_UNSIGNED_INT) in the current colour.
  virtual void DrawTriangleMesh(const TMavaOpenGLVertices& Vertices, std::span<const std::uint32_t> Indices) = 0;

  // The primitives below have empty bodies here so that stand-ins which do
  // not care about them need not spell them out.
  // glColorMaterial(Side, GL_AMBIENT_AND_DIFFUSE): the colours set next
  // colour that side of the faces (so front and back may differ).
  virtual void SetColorMaterial(TMavaGLFaceSide) {}
  // glDepthRange: lines drawn with a range a little nearer than the faces
  // stay in front of them.
  virtual void SetDepthRange(double, double) {}
  // Triangles (three vertices each) with a colour per vertex, RGBA bytes in
  // memory order (red in the low byte): glColorPointer beside the mesh arrays.
  virtual void DrawColoredTriangles(std::span<const TMavaOpenGLVertex>, std::span<const std::uint32_t>) {}

  // Geometry kept for the graphics card (MavaOpenGLBuffers.h), drawn in as
  // few calls as the viewport can: the triangles of Ranges in the current
  // colour, or with the mesh's colours per vertex when Coloured; Mirrored
  // draws the mirror image in y = 0, seen from outside like the original.
  // The bodies here draw the same from client arrays (DrawTriangleMesh,
  // DrawColoredTriangles, DrawPrimitive), so stand-ins record it as before.
  virtual void DrawBufferedTriangles(TMavaGLBufferedMesh& Mesh, std::span<const TMavaGLIndexRange> Ranges,
                                     bool Mirrored, bool Coloured);
  // The lines of Ranges (two indices each) in the current colour.
  virtual void DrawBufferedLines(TMavaGLBufferedMesh& Mesh, std::span<const TMavaGLIndexRange> Ranges, bool Mirrored);
  // Control-point markers as DrawPoint draws them one by one, each with its
  // colour and halo flag, all of one size.
  virtual void DrawPoints(std::span<const T3DCoordinate> Points, std::span<const TColor> Colours,
                          std::span<const std::uint8_t> Halos, std::uint8_t Size);
  // The same markers kept in a mesh: the vertices named by the indices of
  // All, each in its colour of the mesh (RGBA bytes, red in the low byte),
  // those named by Halos with a halo.
  virtual void DrawBufferedPoints(TMavaGLBufferedMesh& Mesh, TMavaGLIndexRange All, TMavaGLIndexRange Halos,
                                  std::uint8_t Size);
};

// Whether the model segment P1-P2 shows inside the window rectangle Rect:
// with clipping in force both ends must lie in the clipping box (or, with
// Partial, the segment must pass through it); then the projected pixels are
// tested against Rect, and with Partial a segment that crosses an edge of
// Rect passes too.
bool SegmentInsideClipRect(const T3DCoordinate& P1, const T3DCoordinate& P2, const IMavaOpenGLViewport& Viewport,
                           const TRect& Rect, bool Partial);

// Whether the segment P1-P2 shows inside Rect of the viewport when parts on
// the negative side of Plane are seen mirrored in y = 0 (the body plan).
bool MirroredSegmentInsideClipRect(const T3DCoordinate& P1, const T3DCoordinate& P2, const IMavaOpenGLViewport& Viewport,
                                   const TRect& Rect, const T3DPlane& Plane, bool Touching);
