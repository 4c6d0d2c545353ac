#pragma once
// Test stand-ins for the 2D and OpenGL viewports: a simple orthographic
// projection that tests can set, and a log of every call so that tests can
// assert what was drawn and in which order.
//
// Projection: window x = OriginX + Scale * (P . U), window y = OriginY +
// Scale * (P . V), depth = DepthBase + DepthScale * (P . W). The default
// looks down on the plan (x right, y up on screen, higher z nearer).
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/MavaOpenGLModelServices.h"
#include "drawing/MavaViewportServices.h"

struct TViewportCall {
  std::string Op;                      // the primitive or setter called
  std::vector<TMavaIntPoint> Pixels;   // 2D pixel arguments
  std::vector<T3DCoordinate> Points;   // 3D arguments
  std::vector<double> Values;          // widths, colours, sizes, flags as numbers
  std::string Text;
};

struct TFakeProjection {
  double OriginX = 100.0, OriginY = 100.0, Scale = 10.0;
  T3DCoordinate U{1, 0, 0}, V{0, -1, 0}, W{0, 0, -1};
  double DepthBase = 0.5, DepthScale = 0.01;

  T3DCoordinate Window(const T3DCoordinate& P) const;
  // The model point at window (X, Y) and depth, for orthonormal U, V, W.
  T3DCoordinate Model(double X, double Y, double Depth) const;
};

class TRecordingViewport : public IMavaViewport {
public:
  TFakeProjection Projection;
  std::int32_t Width = 800, Height = 600;
  std::vector<TViewportCall> Calls;

  // The canvas state as the last setters left it.
  TColor PenColor = 0, BrushColor = 0xFFFFFF, FontColor = 0;
  TPenStyle PenStyle = psSolid;
  std::int32_t PenWidth = 1, FontSize = 8;
  TBrushStyle BrushStyle = bsSolid;
  std::string FontName;

  std::int32_t ClientWidth() const override { return Width; }
  std::int32_t ClientHeight() const override { return Height; }
  TMavaIntPoint Project(const T3DCoordinate& P) const override;
  void SetPenColor(TColor Color) override;
  void SetPenStyle(TPenStyle Style) override;
  void SetPenWidth(std::int32_t Width) override;
  void SetBrushColor(TColor Color) override;
  void SetBrushStyle(TBrushStyle Style) override;
  void SetFontName(const std::string& Name) override;
  void SetFontSize(std::int32_t Points) override;
  void SetFontColor(TColor Color) override;
  void Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) override;
  void TextOut(std::int32_t X, std::int32_t Y, const std::string& Text) override;
  void Polyline(std::span<const TMavaIntPoint> Points) override;
  void DrawLine2D(const TMavaIntPoint& P1, const TMavaIntPoint& P2, std::int32_t Width, std::uint8_t R, std::uint8_t G,
                  std::uint8_t B, std::uint8_t Alpha) override;
  void DrawPolyline2D(std::span<const TMavaIntPoint> Points, std::int32_t Width, std::uint8_t R, std::uint8_t G,
                      std::uint8_t B, std::uint8_t Alpha) override;

  // The calls whose Op is Name, in order.
  std::vector<TViewportCall> CallsOf(const std::string& Name) const;
};

class TRecordingOpenGLViewport : public IMavaOpenGLModelViewport {
public:
  TFakeProjection Projection;
  std::int32_t Width = 800, Height = 600;
  TMavaViewportMode Mode = VmSmooth;
  TMavaView View = VPerspective;
  bool ClippingEnabled = false;
  bool DrawShaded = true;
  bool Lighting = true;
  T3DCoordinate Eye{0, 0, 100};
  TMavaClipBox ClippingBox;
  std::vector<TViewportCall> Calls;

  std::int32_t ClientWidth() const override { return Width; }
  std::int32_t ClientHeight() const override { return Height; }
  TMavaViewportMode GetViewportMode() const override { return Mode; }
  TMavaView GetView() const override { return View; }
  bool GetClippingEnabled() const override { return ClippingEnabled; }
  bool Shaded() const override { return DrawShaded; }
  bool GetLighting() const override { return Lighting; }
  T3DCoordinate EyePosition() const override { return Eye; }
  TMavaClipBox GetClippingBox() const override { return ClippingBox; }
  double ZoomFactor = 1.0;
  double Zoom() const override { return ZoomFactor; }
  T3DCoordinate Project(const T3DCoordinate& P) const override { return Projection.Window(P); }
  void PickRay(std::int32_t X, std::int32_t Y, T3DCoordinate& Near, T3DCoordinate& Far) const override;
  void SetLighting(bool On) override;
  void DrawPoint(const T3DCoordinate& P, std::uint8_t Size, TColor Colour, bool Halo) override;
  void SetColor(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t Alpha) override;
  void SetLineWidth(float Width) override;
  void SetDepthMask(bool Write) override;
  void SetPolygonFill(bool Fill) override;
  void SetTextureGeneration(bool On) override;
  void SetPointSmooth(bool On) override;
  void DrawPrimitive(TMavaGLPrimitive Kind, std::span<const T3DCoordinate> Points) override;
  void SetPolygonOffset(float Factor, float Units) override;
  // Recorded as "Triangles", "TriangleStrip" or "TriangleFan" with the
  // positions as Points and each vertex's normal (x, y, z) in Values.
  void DrawFill(TMavaGLFillPrimitive Kind, std::span<const TMavaOpenGLVertex> Vertices) override;
  // Values: vertex count, index count; Points: the vertex positions.
  void DrawQuadMesh(const TMavaOpenGLVertices& Vertices, std::span<const std::uint16_t> Indices) override;
  void SetTexture2D(bool On) override;
  void DrawTriangleMesh(const TMavaOpenGLVertices& Vertices, std::span<const std::uint32_t> Indices) override;
  void SetColorMaterial(TMavaGLFaceSide Side) override;
  void SetDepthRange(double Near, double Far) override;
  // Recorded as "ColoredTriangles": positions as Points, the RGBA colours as Values.
  void DrawColoredTriangles(std::span<const TMavaOpenGLVertex> Vertices,
                            std::span<const std::uint32_t> Colours) override;

  // --- what the model draws with (IMavaOpenGLModelViewport). Texts are
  // recorded as "DrawText" / "DrawTextW" with the point, the text and the
  // alignment; the capability switches keep their state here.
  T3DCoordinate BoxMin{-1, -1, -1}, BoxMax{1, 1, 1};
  bool Dragging = false;
  TColor Background = 0xFFFFFF;
  bool Capabilities[3] = {true, false, false};  // depth test, 2D texture, rectangle texture
  void DrawText(const T3DCoordinate& P, const std::string& Text, std::uint8_t Alignment) override;
  void DrawTextW(const T3DCoordinate& P, const std::string& Text, std::uint8_t Alignment) override;
  void DrawCentreOfGravity(const T3DCoordinate& P, const std::string& Label, TColor LabelColour, double Size,
                           std::int32_t FontBase, bool Force, std::int64_t Colour) override;
  void SetLineStyle(TMavaPenStyle Style) override;
  void DrawSphere(const T3DCoordinate& P, double Radius, std::int32_t Slices) override;
  bool GetCapability(TMavaGLCapability Capability) const override { return Capabilities[Capability]; }
  void SetCapability(TMavaGLCapability Capability, bool On) override;
  void SetFrontFaceCounterClockwise() override;
  void SetPointSize(float Size) override;
  T3DCoordinate ModelBoxMin() const override { return BoxMin; }
  T3DCoordinate ModelBoxMax() const override { return BoxMax; }
  bool DragInProgress() const override { return Dragging; }
  TColor BackgroundColor() const override { return Background; }
  T3DCoordinate UnProject(std::int32_t X, std::int32_t Y, double Depth) const override {
    return Projection.Model(X, Y, Depth);
  }

  std::vector<TViewportCall> CallsOf(const std::string& Name) const;
  // The operation names in call order, for asserting a sequence.
  std::vector<std::string> Ops() const;
};
