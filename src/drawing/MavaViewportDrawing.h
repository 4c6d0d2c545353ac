#pragma once
// The arithmetic of the OpenGL viewport's frame and primitives, kept free of
// GL so it is tested headless: background colours, grid positions of the
// coordinate planes, line stipples, text alignment, the centre-of-gravity
// symbol, cylinder circles, offscreen render sizes and image file names.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"
#include "drawing/MavaViewportServices.h"

// The GUI library's "no colour": a background of this value means the
// viewport's own colour.
inline constexpr TColor ViewportColorNone = 0x1FFFFFFF;

// Pen styles of the OpenGL viewport's lines, stored as bytes.
enum TMavaPenStyle : std::uint8_t {
  FpSolid,
  FpDash,
  FpDot,
  FpDashDot,
  FpDashDotDot,
  FpIsoDash,
  FpIsoDashSpace,
  FpIsoLongDashDot,
  FpIsoLongDashDoubleDot,
  FpIsoLongDashTripleDot,
  FpIsoDot,
  FpIsoLongDashShortDash,
  FpIsoDashDot,
  FpIsoDoubleDashDot,
  FpIsoDashDoubleDot,
  FpIsoDoubleDashDoubleDot,
  FpIsoDashTripleDot,
  FpIsoDoubleDashTripleDot,
  FpDotSmall,
  FpDotLarge,
  FpCenter,
  FpCenter2
};

// The three colours of the gradient background: the base colour clamped to
// 25..230 per channel (the hatch), 25 lighter (top) and 25 darker (bottom).
struct TMavaGradientColours {
  TColor Light = 0, Dark = 0, Hatch = 0;
};
TMavaGradientColours GradientColours(TColor Color);

// Whole multiples of Step inside Min..Max: the first and last index (First >
// Last when none). Step must be positive.
void GridRange(double Min, double Max, double Step, std::int32_t& First, std::int32_t& Last);
// The box widened so that it contains the origin.
void AxisExtents(T3DCoordinate& Min, T3DCoordinate& Max);

// The coordinate planes shown in a view.
struct TMavaAxisPlanes {
  bool X0 = false, Y0 = false, Z0 = false;  // the planes x = 0, y = 0, z = 0
};
TMavaAxisPlanes AxisPlanesOfView(TMavaView View);

// The OpenGL line stipple of a style at a zoom; false for FpSolid (no stipple).
bool LineStipple(TMavaPenStyle Style, double Zoom, std::int32_t& Factor, std::uint16_t& Pattern);

// The shift of a text's origin from its anchor point for an alignment 0..8
// (window y downward; TextWidth w and text height h in pixels).
T2DCoordinate TextAlignmentShift(std::uint8_t Alignment, double TextWidth, double TextHeight);

// The centre-of-gravity symbol: radius in pixels and the two quadrant colours.
std::int32_t CentreOfGravityRadius(double Zoom, double Size);
// Colour -1 (as a signed value) means none: white and black.
void CentreOfGravityColours(std::int64_t Colour, TColor& Light, TColor& Dark);

// The circle points of a cylinder around P1 perpendicular to the axis P1-P2
// (n = Segments, at least 3; the first and the last coincide).
std::vector<T3DCoordinate> CylinderCircle(const T3DCoordinate& P1, const T3DCoordinate& P2, double Radius,
                                          std::int32_t Segments);

// The size of an offscreen picture asked for as Width x Height. With a parent
// the control's shape (ClientWidth x ClientHeight) is kept inside the limits
// MaxViewport and MaxRenderbuffer (0 = none); without it the size is taken
// as asked.
void OffscreenRenderSize(std::int32_t Width, std::int32_t Height, bool HasParent, std::int32_t ClientWidth,
                         std::int32_t ClientHeight, std::int32_t MaxViewport, std::int32_t MaxRenderbuffer,
                         std::int32_t& RenderWidth, std::int32_t& RenderHeight);

// The format a viewport picture is saved in, chosen by the file name's
// extension; FileName is rewritten with the extension that is written.
enum TMavaImageFormat : std::uint8_t { IfBmp, IfPng, IfJpeg };
TMavaImageFormat ImageFileFormat(std::string& FileName);
// The Qt format name ("BMP", "PNG", "JPG").
const char* ImageFormatName(TMavaImageFormat Format);

// The image-size dialog keeps the width-to-height ratio it was opened with.
class TMavaImageSizeLink {
public:
  void Store(std::int32_t Width, std::int32_t Height);
  std::int32_t HeightFor(std::int32_t Width) const;
  std::int32_t WidthFor(std::int32_t Height) const;

private:
  double FRatio = 1.0;  // width / height
};
