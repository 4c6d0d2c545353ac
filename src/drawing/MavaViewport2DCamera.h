#pragma once
// The camera of the 2D viewport and the arithmetic around it, free of any
// widget so that it is tested headless: the rotation of model points into
// view coordinates, the projection to pixels (parallel or perspective), the
// fitting of a box into a drawing area, the zoom steps and their limit, the
// fitting of a view onto a printed page or a picture, and the small sums of
// the drawing primitives and the cursor feedback.
//
// View coordinates: x is depth (towards the camera), y to the right, z up.
// Pixels: y grows downwards. Rounding is to the nearest integer with halves
// to even, as everywhere in the program; every double that becomes a pixel
// is clamped into 32 bits first.
#include <cstdint>
#include <string>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"
#include "drawing/MavaViewTypes.h"

// Rounds halves to even and clamps into the 32-bit range (NaN gives 0).
std::int32_t RoundToPixel(double Value);

// The lens in millimetres and the field of view in degrees of a camera type.
double CameraLensMillimetres(TMavaCameraType Type);
double CameraFieldOfView(TMavaCameraType Type);

// A pixel rectangle (right and bottom included).
struct TMavaPixelRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TMava2DCamera {
public:
  TMava2DCamera();

  // --- state (the viewport's camera fields) ---------------------------------
  TMavaViewType ViewType = FvPerspective;
  TMavaCameraType CameraType = FtStandard;
  double Angle = 20.0;      // degrees
  double Elevation = 20.0;  // degrees
  double Distance = 10000.0;
  double FieldOfView = 0.0;  // degrees, from the lens
  double Margin = 0.0;       // percent of the box per axis
  double Scale = 1.0;        // pixels per model unit at zoom 1
  double Zoom = 1.0;
  T3DCoordinate ExtentsMin{}, ExtentsMax{};  // the box last fitted, without margin
  T3DCoordinate ViewCenter{};
  T3DCoordinate CameraPosition{};  // view coordinates
  TMavaIntPoint Offset{};          // pixel of the fitted box centre
  TMavaIntPoint Pan{};

  // Cached cosines and sines of Angle and Elevation; UpdateAngles refreshes them.
  double CosAngle = 1.0, SinAngle = 0.0, CosElevation = 1.0, SinElevation = 0.0;
  void UpdateAngles();

  // The fixed angles of a view: body plan 0/0, profile 90/0, plan 90/90,
  // perspective 20/20. Also resets zoom and pan.
  void SetViewType(TMavaViewType View);
  void SetCameraType(TMavaCameraType Type);

  // --- projection -----------------------------------------------------------
  T3DCoordinate ModelToView(const T3DCoordinate& P) const;
  T3DCoordinate ViewToModel(const T3DCoordinate& V) const;
  // The pixel of P: the perspective divide in FvPerspective, zoom, scale, pan
  // and offset; (0, 0) when the camera sits at P's depth.
  TMavaIntPoint Project(const T3DCoordinate& P) const;
  // The view coordinates (u, w) under a pixel, perspective ignored.
  T2DCoordinate ScreenToView(const TMavaIntPoint& Pt) const;
  // The two model coordinates the view shows under a pixel: (y, z) in the
  // body plan, (x, z) in the profile, (x, y) in the plan, (u, w) in perspective.
  T2DCoordinate ScreenToModel2D(const TMavaIntPoint& Pt) const;
  // The pixel rectangle around the projected corners of Min..Max grown by one
  // pixel, and the box's size along the view's horizontal and vertical axes
  // (0, 0 in perspective).
  TMavaPixelRect ComputeViewExtents(const T3DCoordinate& Min, const T3DCoordinate& Max, double& Width,
                                    double& Height) const;
  // The horizontal and vertical extent of the corners of ExtentsMin..ExtentsMax
  // in the perspective form (x = C·v.y / (C − v.x)) without rounding, zoom or
  // pan: what a page or a picture is fitted to.
  void UnscaledExtents(double& Width, double& Height) const;

  // --- fitting and zoom -----------------------------------------------------
  // Frames Min..Max (grown by the margin) in a drawing area of Width x Height
  // pixels at 99 %, centred; keeps Zoom and Pan. A box seen edge-on is scaled
  // by its one non-degenerate extent, so refitting it keeps its size.
  void Fit(const T3DCoordinate& Min, const T3DCoordinate& Max, std::int32_t Width, std::int32_t Height);
  // The largest zoom that keeps the box's corners inside 32-bit pixels.
  double MaxZoom() const;
  bool IsZoomedOrPanned() const;
  // One step of 1.02 about Offset, never beyond MaxZoom.
  void ZoomIn();
  void ZoomOut();
  // The wheel: one step of 1.1 about the pixel Mouse (y below the bar);
  // zooming in stops at MaxZoom.
  void WheelZoom(bool In, const TMavaIntPoint& Mouse);
  // Zooms to the band BandStart..BandEnd and centres it in a drawing area of
  // Width x Height pixels.
  void ZoomWindow(const TMavaIntPoint& BandStart, const TMavaIntPoint& BandEnd, std::int32_t Width,
                  std::int32_t Height);
  // Turns the perspective view by a mouse move: a quarter degree per pixel,
  // both angles kept in −180..180.
  void RotateByMouse(std::int32_t DX, std::int32_t DY);
};

// Whole multiples of Step between Lo and Hi: the first and last index
// (First > Last when there are none).
void AxisRange(double Lo, double Hi, double Step, std::int32_t& First, std::int32_t& Last);

// max(1, round(Width × √|Zoom|)).
std::int32_t ScaleLineWidth(std::int32_t Width, double Zoom);

// The centre marker: the circle's radius in pixels and the label's font size.
void CentreMarkerMetrics(double Zoom, std::int32_t Size, bool Printing, std::int32_t OutputDPI, std::int32_t& Radius,
                         std::int32_t& FontSize);

// The character height in pixels (negative, as fonts take it) for a height
// in model units, within −DrawHeight..DrawHeight.
std::int32_t ModelFontHeight(double Height, double Scale, double Zoom, std::int32_t DrawHeight);

// Decimals of the cursor coordinates: Decimals plus round(log10(Zoom − 1))
// when that is positive.
std::int32_t CursorDecimals(std::uint8_t Decimals, double Zoom);
// "Y=..,   Z=.." (body plan), "X=..,   Z=.." (profile), "X=..,   Y=.." (plan);
// empty in perspective.
std::string CursorCoordinateText(TMavaViewType View, const T2DCoordinate& P, std::int32_t Decimals);

// The rubber band's colour: a grey that contrasts with the background for a
// zoom window (mode 1), purple for a selection drawn leftwards and green for
// one drawn rightwards (mode 3), red otherwise.
TColor RubberBandColor(std::uint8_t MouseMode, TColor Background, std::int32_t StartX, std::int32_t CurrentX);

// --- printing and pictures ---------------------------------------------------

// The fit of a view onto a printer page: the scale that fills the page, the
// ratio 1:Nfit at which that prints, and the scale the prompt offers.
struct TMavaPrintFit {
  double Scale = 1.0;  // pixels per model unit that fill the page
  double Nfit = 1.0;   // the page-filling scale is 1:Nfit
  std::int32_t DefaultScale = 1;
};
// Units 0: the model is in metres, 1: in feet; any other value throws
// std::invalid_argument("Unknown unit type!").
TMavaPrintFit PrintFitToPage(double Width, double Height, std::int32_t PageWidth, std::int32_t PageHeight,
                             std::int32_t OutputDPI, std::uint8_t Units);
// Lines and symbols grow with the printed size: L / 4000 × (dpi / 200), at most 4.
double PrintLineScaleFor(double PrintedSize, std::int32_t OutputDPI);

// The size of a rendered picture asked for as Width x Height: with
// MatchOrientation turned to the model's orientation, then narrowed to the
// model's aspect (du x dw); the scale fills it at 99 %. A flat extent keeps
// the size asked for.
void RenderImageSize(std::int32_t& Width, std::int32_t& Height, double du, double dw, bool MatchOrientation,
                     double& Scale);

// The size of a picture of Width x Height turned by Angle degrees, and the
// shift that brings it back to (0, 0).
void RotatedPictureSize(std::int32_t Width, std::int32_t Height, std::int32_t Angle, std::int32_t& NewWidth,
                        std::int32_t& NewHeight, double& ShiftX, double& ShiftY);
