#pragma once
// The mouse rules of the OpenGL viewport, without a window: the state
// machine that tells a click from a drag and a zoom window from a selection
// window, panning and rotation, the wheel (touchpad deltas gathered into
// steps), the zoom-window and wheel arithmetic, the clipping-plane handle
// pick and drag limits, and the texts and colours of the overlays. The
// widget (viewports/gui/MavaOpenGLViewport.h) feeds its Qt events in and
// applies what comes out.
//
// Positions are the viewport's client pixels, y down, measured below a
// pinned button bar.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "drawing/MavaViewportServices.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"
#include "platform/MavaShiftState.h"


enum TMavaMouseState : std::uint8_t {
  MsIdle = 0,
  MsZoomWindow = 1,
  MsPanning = 2,
  MsSelectWindow = 3,
  MsDragPlane = 4
};

namespace MavaViewportMouse {

// A left drag starts a window only when it moves more than this far from
// the press (in x or y); a zoom window must exceed ZoomWindowMinimum in both.
constexpr std::int32_t ClickTolerance = 2;
constexpr std::int32_t ZoomWindowMinimum = 3;
constexpr double DegreesPerPixel = 0.25;
constexpr double WheelZoomStep = 1.04;
constexpr double MaxZoom = 10000.0;
// The button bar slides in while the pointer rests in this top strip.
constexpr std::int32_t PanelHoverHeight = 26;
// One notch of a mouse wheel in Qt's angle units.
constexpr std::int32_t WheelNotch = 120;

// Degrees brought into -180..180 by adding or subtracting 360.
double WrapDegrees(double Degrees);
// The angle after a drag of Pixels (0.25 degree per pixel), wrapped.
double RotateBy(double Degrees, std::int32_t Pixels);

struct TZoomAndPan {
  double Zoom = 1.0;
  std::int32_t PanX = 0, PanY = 0;
};

// One wheel step at the cursor (X, Y) in a ClientWidth x ClientHeight area:
// Direction > 0 zooms in by 1.04 keeping the point under the cursor, < 0
// zooms out. A step past MaxZoom gives MaxZoom and the pan from before.
TZoomAndPan WheelZoom(const TZoomAndPan& Current, std::int32_t X, std::int32_t Y, std::int32_t ClientWidth,
                      std::int32_t ClientHeight, std::int32_t Direction);

// Whether a band from Start to End is large enough to zoom to.
bool ZoomWindowLargeEnough(const TMavaIntPoint& Start, const TMavaIntPoint& End);
// The zoom and pan that fill the rendered area (ClientHeight - BarHeight
// high) with the band Start..End; the zoom never exceeds MaxZoom.
TZoomAndPan ZoomToWindow(const TZoomAndPan& Current, const TMavaIntPoint& Start, const TMavaIntPoint& End,
                         std::int32_t ClientWidth, std::int32_t ClientHeight, std::int32_t BarHeight);

// Gathers wheel deltas into steps: Add returns +1 or -1 when the deltas of
// one direction reach a notch (120), else 0. A mouse wheel's notch is one
// step at once; a touchpad's small deltas add up. A turn of direction
// forgets what was gathered, and a step never leaves more than a notch
// behind, so one huge delta is one step (as a single wheel event always was).
class TWheelAccumulator {
public:
  std::int32_t Add(std::int32_t Delta);
  void Reset() { FSum = 0; }
  std::int32_t Pending() const { return FSum; }

private:
  std::int32_t FSum = 0;
};

// The rubber band with corners Start and End clamped to the rendered area.
TRect BandRect(const TMavaIntPoint& Start, const TMavaIntPoint& End, std::int32_t ClientWidth,
               std::int32_t RenderHeight);
// The band's colour: the zoom window grey (light on dark backgrounds), the
// selection window purple when drawn right to left and green otherwise, red
// in any other state.
TColor BandColour(TMavaMouseState State, TColor Background, const TMavaIntPoint& Start, const TMavaIntPoint& End);

// The decimals of the coordinate label: Decimals, plus round(log10(zoom - 1))
// when that is positive.
std::int32_t LabelDecimals(std::int32_t Decimals, double Zoom);
// "X=..., Y=..., Z=..." in fixed notation with the program's decimal separator
// (the user's, as every number on screen).
std::string CoordinateText(const T3DCoordinate& P, std::int32_t Decimals);
// The label of a viewport looking along an axis: the two coordinates of the
// plane it shows (profile X and Z, body plan Y and Z, plan X and Y); the
// perspective view gives all three.
std::string CoordinateText(const T3DCoordinate& P, std::int32_t Decimals, TMavaView View);

// The pick tolerance of a clipping-plane handle: ppi * 3 / 96 + 1 pixels.
std::int32_t HandleTolerance(std::int32_t PixelsPerInch);
// The handle (0..5) under the cursor among the projected handles (window
// x, y and depth), or -1 when none lies within Tolerance. Nearer handles
// win over farther ones at a similar distance.
std::int32_t PickHandle(const std::array<T3DCoordinate, 6>& Projected, std::int32_t X, std::int32_t Y,
                        std::int32_t Tolerance);
// P kept Margin before the opposite handle of plane Index (0 below 1 in x,
// 1 above 0, 2 below 3 in y ...).
T3DCoordinate LimitPlaneDrag(std::int32_t Index, const T3DCoordinate& P, const std::array<T3DCoordinate, 6>& Handles,
                             double Margin);
// The plane through P with the normal of Plane.
T3DPlane PlaneThrough(const T3DPlane& Plane, const T3DCoordinate& P);

}  // namespace MavaViewportMouse

// The press-drag-release state of the viewport's mouse. It decides; the
// viewport applies (draws the band, pans, rotates, zooms, fires events).
class TMavaViewportMouse {
public:
  TMavaMouseState State = MsIdle;
  bool MouseDown = false;
  TMavaIntPoint LastPosition, DownPosition, BandEnd;
  std::int32_t DraggedPlane = -1;

  // Whether a Ctrl-drag may open a selection window (the owner listens).
  bool CanSelectWindow = false;
  // Asked before a zoom window or a pan starts; may clear Allow.
  std::function<void(bool& Allow)> OnAllowPanOrZoom;

  // A press. False when it was the right button cancelling a zoom or
  // selection window: the band goes and nothing else happens.
  bool Press(TMavaShiftState Shift, const TMavaIntPoint& P);
  // A press on a clipping-plane handle starts dragging it.
  void GrabPlane(std::int32_t Index);

  struct TMove {
    bool Unmoved = false;         // same position as last time: nothing to do
    bool BandStarted = false;     // a window began: draw the band
    bool BandChanged = false;     // the band's end moved: draw the band
    bool DragPlane = false;       // move the dragged plane to the cursor
    bool PushZoomHistory = false;
    bool Panned = false;          // pan by PanBy
    TMavaIntPoint PanBy;
    bool Rotated = false;         // angle and elevation change by these
    double AngleBy = 0.0, ElevationBy = 0.0;
    bool PanCursor = false;       // the right button is held from outside
  };
  TMove Move(TMavaShiftState Shift, const TMavaIntPoint& P);

  struct TRelease {
    bool EraseBand = false;
    bool ZoomToWindow = false;
    bool SelectWindow = false;
    TMavaIntPoint Start, End;
  };
  TRelease Release(const TMavaIntPoint& P);

private:
  bool Allowed(bool Allow) const;
};
