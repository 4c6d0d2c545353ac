/*
 * Turns mouse input into decisions for a viewport: free functions do the arithmetic, and
 * TMavaViewportMouse keeps the gesture between press, move and release. Press records the starting
 * point and goes to idle, GrabPlane may then turn that press into a plane drag, Move derives a
 * band, pan, rotation or plane drag from the buttons and returns what to apply, and Release
 * reports a finished band and goes back to idle. Distances are taken from LastPosition and
 * DownPosition, so a gesture has to begin with Press. TWheelAccumulator stands apart and yields
 * steps in the form WheelZoom takes as Direction.
 */
#include "viewports/MavaViewportMouse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/MavaBaseUnitText.h"

namespace MavaViewportMouse {

namespace {
// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
std::int32_t RoundToInt(double V) {
  // Pan values stay far inside int32 in practice; a wild zoom must not
  // make the conversion undefined.
  return static_cast<std::int32_t>(std::nearbyint(std::clamp(V, -2.0e9, 2.0e9)));
}
}  // namespace

// fmod leaves less than a full turn, so one correction is enough: 190 becomes -170, and 540
// becomes 180. Both 180 and -180 stay as they are, and an infinite or NaN angle gives 0.
double WrapDegrees(double Degrees) {
  if (!std::isfinite(Degrees)) return 0.0;
  Degrees = std::fmod(Degrees, 360.0);
  if (Degrees > 180.0) Degrees -= 360.0;
  if (Degrees < -180.0) Degrees += 360.0;
  return Degrees;
}

double RotateBy(double Degrees, std::int32_t Pixels) { return WrapDegrees(Degrees + Pixels * DegreesPerPixel); }

// The pan is scaled with the zoom and then shifted by the cursor's offset from the centre times e
// - 1. Width 800, X = 500 and PanX = 50 give dx = 4 and a new PanX of 52 - 4 = 48: the point 50
// pixels right of the panned centre is now 52 = 50 * 1.04 away, still under the cursor.
TZoomAndPan WheelZoom(const TZoomAndPan& Current, std::int32_t X, std::int32_t Y, std::int32_t ClientWidth,
                      std::int32_t ClientHeight, std::int32_t Direction) {
  if (Direction == 0) return Current;
  const double e = WheelZoomStep;
  const double dx = (X - ClientWidth / 2) * (e - 1.0), dy = (Y - ClientHeight / 2) * (e - 1.0);
  TZoomAndPan r;
  if (Direction > 0) {
    r.PanX = RoundToInt(Current.PanX * e) - RoundToInt(dx);
    r.PanY = RoundToInt(Current.PanY * e) - RoundToInt(dy);
    r.Zoom = Current.Zoom * e;
  } else {
    r.PanX = RoundToInt(dx) + RoundToInt(Current.PanX / e);
    r.PanY = RoundToInt(dy) + RoundToInt(Current.PanY / e);
    r.Zoom = Current.Zoom / e;
  }
  if (r.Zoom > MaxZoom) {
    r.Zoom = MaxZoom;
    r.PanX = Current.PanX;
    r.PanY = Current.PanY;
  }
  return r;
}

bool ZoomWindowLargeEnough(const TMavaIntPoint& Start, const TMavaIntPoint& End) {
  return std::abs(End.X - Start.X) > ZoomWindowMinimum && std::abs(End.Y - Start.Y) > ZoomWindowMinimum;
}

TZoomAndPan ZoomToWindow(const TZoomAndPan& Current, const TMavaIntPoint& Start, const TMavaIntPoint& End,
                         std::int32_t ClientWidth, std::int32_t ClientHeight, std::int32_t BarHeight) {
  const double bandWidth = std::abs(End.X - Start.X), bandHeight = std::abs(End.Y - Start.Y);
  // A band without width or height, or a zoom of zero or less, would break the divisions below.
  if (bandWidth <= 0 || bandHeight <= 0 || Current.Zoom <= 0) return Current;
  const double z0 = Current.Zoom;
  // The smaller ratio wins, so the whole band fits. In an 800 x 600 area without bar, at zoom 1
  // and pan 0, the band (100,100)-(300,200) gives min(4, 6) = 4, PanX = (400 - 200) * 4 = 800 and
  // PanY = (300 - 150) * 4 = 600.
  const double t = std::min(ClientWidth / bandWidth, (ClientHeight - BarHeight) / bandHeight);
  TZoomAndPan r;
  r.Zoom = std::min(z0 * t, MaxZoom);
  // Dividing by z0 takes the zoom out of the offsets before the final zoom is applied, so the band
  // is centred even when MaxZoom cut the zoom.
  r.PanX = RoundToInt(((ClientWidth / 2 - (Start.X + End.X) / 2) / z0 + Current.PanX / z0) * r.Zoom);
  r.PanY = RoundToInt((Current.PanY / z0 - ((Start.Y + End.Y) / 2 - (ClientHeight - BarHeight) / 2) / z0) * r.Zoom);
  return r;
}

// Three deltas of 50 gather 150: the third returns 1 and leaves 30 for the next step. A delta of
// 1000 is clamped to 240, returns 1, and the remaining 120 is dropped.
std::int32_t TWheelAccumulator::Add(std::int32_t Delta) {
  if (Delta == 0) return 0;
  // Without this, 100 gathered upwards would swallow most of a following -120 notch.
  if ((Delta > 0) != (FSum > 0) && FSum != 0) FSum = 0;
  FSum = std::clamp(FSum + Delta, -2 * WheelNotch, 2 * WheelNotch);
  if (std::abs(FSum) < WheelNotch) return 0;
  const std::int32_t step = FSum > 0 ? 1 : -1;
  FSum -= step * WheelNotch;
  // A single huge delta is one step, not a burst.
  if (std::abs(FSum) >= WheelNotch) FSum = 0;
  return step;
}

TRect BandRect(const TMavaIntPoint& Start, const TMavaIntPoint& End, std::int32_t ClientWidth,
               std::int32_t RenderHeight) {
  // The inner max keeps clamp's upper bound from falling below 0, which would be undefined for a
  // negative size.
  auto cx = [&](std::int32_t X) { return std::clamp(X, 0, std::max(0, ClientWidth)); };
  auto cy = [&](std::int32_t Y) { return std::clamp(Y, 0, std::max(0, RenderHeight)); };
  const std::int32_t x1 = cx(Start.X), x2 = cx(End.X), y1 = cy(Start.Y), y2 = cy(End.Y);
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

TColor BandColour(TMavaMouseState State, TColor Background, const TMavaIntPoint& Start, const TMavaIntPoint& End) {
  if (State == MsZoomWindow) {
    const int average = (GetRValue(Background) + GetGValue(Background) + GetBValue(Background)) / 3;
    return average < 128 ? MakeColor(175, 175, 175) : MakeColor(80, 80, 80);
  }
  if (State == MsSelectWindow) return End.X < Start.X ? MakeColor(187, 0, 140) : MakeColor(50, 105, 54);
  return MakeColor(255, 0, 0);
}

// A zoom of 101 adds two decimals, a zoom of 5 adds one (log10(4) is about 0.6). Just above 1 the
// logarithm is negative and adds nothing.
std::int32_t LabelDecimals(std::int32_t Decimals, double Zoom) {
  if (Zoom > 1.0) {
    const double extra = std::nearbyint(std::log10(Zoom - 1.0));
    if (extra > 0) Decimals += static_cast<std::int32_t>(std::min(extra, 12.0));
  }
  return std::clamp(Decimals, 0, 15);
}

std::string CoordinateText(const T3DCoordinate& P, std::int32_t Decimals) {
  return "X=" + FloatToStrFixed(P.X, 15, Decimals) + ", " + "Y=" + FloatToStrFixed(P.Y, 15, Decimals) +
         ", " + "Z=" + FloatToStrFixed(P.Z, 15, Decimals);
}

std::string CoordinateText(const T3DCoordinate& P, std::int32_t Decimals, TMavaView View) {
  const auto Part = [Decimals](const char* Name, double Value) {
    return std::string(Name) + "=" + FloatToStrFixed(Value, 15, Decimals);
  };
  switch (View) {
    case VLeft:
    case VRight: return Part("X", P.X) + ", " + Part("Z", P.Z);
    case VFront:
    case VAft: return Part("Y", P.Y) + ", " + Part("Z", P.Z);
    case VTop:
    case VBottom: return Part("X", P.X) + ", " + Part("Y", P.Y);
    default: return CoordinateText(P, Decimals);
  }
}

// Integer arithmetic: 96 ppi gives 4 pixels, 144 ppi gives 5.
std::int32_t HandleTolerance(std::int32_t PixelsPerInch) { return PixelsPerInch * 3 / 96 + 1; }

// Until a handle lies within Tolerance the closest one leads, and the first within it beats those
// outside. Among handles within it depth decides: one nearer by more than 0.0005 wins even if
// farther from the cursor, a smaller lead in depth counts only at no greater distance. With
// tolerance 4, distance 3 at depth 0.5 beats distance 1 at depth 0.6.
std::int32_t PickHandle(const std::array<T3DCoordinate, 6>& Projected, std::int32_t X, std::int32_t Y,
                        std::int32_t Tolerance) {
  double bestDistance = 1000000.0, bestDepth = 1000000.0;
  std::int32_t best = -1;
  for (std::int32_t i = 0; i < 6; ++i) {
    const T3DCoordinate& s = Projected[static_cast<std::size_t>(i)];
    const double distance = std::hypot(s.X - X, s.Y - Y), depth = s.Z;
    bool wins;
    if (distance > Tolerance)
      wins = distance < bestDistance;
    else if (bestDistance > Tolerance)
      wins = true;
    else
      wins = depth < bestDepth - 0.0005 ||
             ((distance <= bestDistance || std::fabs(distance - bestDistance) < 1e-10) && depth < bestDepth);
    if (wins) {
      best = i;
      bestDistance = distance;
      bestDepth = depth;
    }
  }
  return best >= 0 && bestDistance <= Tolerance ? best : -1;
}

// Only the coordinate of the dragged axis is limited. With handle 1 at X = 10 and Margin 0.5,
// dragging handle 0 to X = 12 gives 9.5. An Index outside 0..5 returns P unchanged.
T3DCoordinate LimitPlaneDrag(std::int32_t Index, const T3DCoordinate& P, const std::array<T3DCoordinate, 6>& Handles,
                             double Margin) {
  T3DCoordinate r = P;
  switch (Index) {
    case 0: r.X = std::min(r.X, Handles[1].X - Margin); break;
    case 1: r.X = std::max(r.X, Handles[0].X + Margin); break;
    case 2: r.Y = std::min(r.Y, Handles[3].Y - Margin); break;
    case 3: r.Y = std::max(r.Y, Handles[2].Y + Margin); break;
    case 4: r.Z = std::min(r.Z, Handles[5].Z - Margin); break;
    case 5: r.Z = std::max(r.Z, Handles[4].Z + Margin); break;
    default: break;
  }
  return r;
}

// D solves A*x + B*y + C*z + D = 0 at P: the normal (0, 0, 1) through z = 3 gives D = -3.
T3DPlane PlaneThrough(const T3DPlane& Plane, const T3DCoordinate& P) {
  T3DPlane r = Plane;
  r.D = -(Plane.A * P.X + Plane.B * P.Y + Plane.C * P.Z);
  return r;
}

}  // namespace MavaViewportMouse

using namespace MavaViewportMouse;

// Allow is the proposal and, changed by reference, the answer; without a listener the proposal
// stands.
bool TMavaViewportMouse::Allowed(bool Allow) const {
  if (OnAllowPanOrZoom) OnAllowPanOrZoom(Allow);
  return Allow;
}

bool TMavaViewportMouse::Press(TMavaShiftState Shift, const TMavaIntPoint& P) {
  DraggedPlane = -1;
  // With MouseDown cleared, further moves of this press start neither a band nor a pan, and its
  // release reports no band.
  if ((Shift & SsRight) != 0 && (State == MsZoomWindow || State == MsSelectWindow)) {
    State = MsIdle;
    MouseDown = false;
    return false;
  }
  LastPosition = DownPosition = BandEnd = P;
  State = MsIdle;
  MouseDown = true;
  return true;
}

// Has to follow Press, which resets both fields.
void TMavaViewportMouse::GrabPlane(std::int32_t Index) {
  DraggedPlane = Index;
  State = MsDragPlane;
}

TMavaViewportMouse::TMove TMavaViewportMouse::Move(TMavaShiftState Shift, const TMavaIntPoint& P) {
  TMove m;
  if (P.X == LastPosition.X && P.Y == LastPosition.Y) {
    m.Unmoved = true;
    return m;
  }
  switch (State) {
    case MsIdle:
      // Measured from the press, not the last move: pressed at X = 100, 102 is still a click and
      // 103 starts a band.
      if ((Shift & SsLeft) != 0 && (Shift & SsShift) == 0 && MouseDown &&
          (std::abs(P.X - DownPosition.X) > ClickTolerance || std::abs(P.Y - DownPosition.Y) > ClickTolerance)) {
        if ((Shift & SsCtrl) != 0) {
          // A Ctrl-drag without a selection listener stays idle and does not fall back to a zoom
          // window.
          if (CanSelectWindow) State = MsSelectWindow;
        } else if (Allowed(true)) {
          State = MsZoomWindow;
        }
        if (State != MsIdle) {
          // The band is anchored at the last position within the tolerance, and Release later
          // reports this DownPosition as Start.
          DownPosition = BandEnd = LastPosition;
          m.BandStarted = true;
        }
      }
      break;
    case MsZoomWindow:
    case MsSelectWindow:
      if (MouseDown) {
        BandEnd = P;
        m.BandChanged = true;
        return m;
      }
      break;
    case MsDragPlane:
      if (MouseDown && DraggedPlane >= 0 && DraggedPlane <= 5) m.DragPlane = true;
      break;
    case MsPanning:
      break;
  }
  if ((Shift & SsRight) != 0 && MouseDown) {
    if (Allowed(State != MsSelectWindow)) {
      // Read before State changes below, so the history is pushed only on the first move of a pan.
      m.PushZoomHistory = State != MsPanning;
      m.Panned = true;
      m.PanBy = {P.X - LastPosition.X, P.Y - LastPosition.Y};
      State = MsPanning;
    }
  } else if ((Shift & SsMiddle) != 0 && MouseDown) {
    // Rotation has no state of its own; its first move shows by LastPosition still being the press
    // point.
    m.PushZoomHistory = LastPosition.X == DownPosition.X && LastPosition.Y == DownPosition.Y;
    m.Rotated = true;
    m.AngleBy = (P.X - LastPosition.X) * DegreesPerPixel;
    m.ElevationBy = (P.Y - LastPosition.Y) * DegreesPerPixel;
  } else if ((Shift & SsRight) != 0) {
    m.PanCursor = true;
  }
  // Also reached when a pan was refused, so a later permitted one does not jump by the refused
  // distance.
  LastPosition = P;
  return m;
}

// The band is read before the state is cleared. A zoom band that is too small only asks to be
// erased, while a selection band is reported at any size.
TMavaViewportMouse::TRelease TMavaViewportMouse::Release(const TMavaIntPoint& P) {
  TRelease r;
  if (State == MsZoomWindow || State == MsSelectWindow) {
    BandEnd = P;
    r.EraseBand = true;
    r.Start = DownPosition;
    r.End = P;
    if (State == MsZoomWindow)
      r.ZoomToWindow = ZoomWindowLargeEnough(DownPosition, P);
    else
      r.SelectWindow = true;
  }
  State = MsIdle;
  DraggedPlane = -1;
  MouseDown = false;
  return r;
}
