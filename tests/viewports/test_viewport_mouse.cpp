// The OpenGL viewport's mouse rules without a window: click or drag, bands,
// pans and turns, wheel steps and the zoom arithmetic, checked against
// hand-worked values and against what the arithmetic must keep in place.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "drawing/MavaClippingPlanes.h"
#include "viewports/MavaViewportMouse.h"

using namespace MavaViewportMouse;

namespace {

TMavaViewportMouse Pressed(TMavaShiftState Shift, TMavaIntPoint At = {100, 100}) {
  TMavaViewportMouse m;
  EXPECT_TRUE(m.Press(Shift, At));
  return m;
}

// The model offset (from the centre of the view) shown at window position
// U (offset from the window centre) under a zoom and pan.
double ModelAt(double U, double Zoom, double Pan) { return (U - Pan) / Zoom; }

}  // namespace

// A left drag must move more than 2 pixels (in x or y) to open a zoom
// window; the band then starts where the pointer last was.
TEST(ViewportMouse, LeftDragOfTwoPixelsStaysAClickAndThreeOpensTheZoomWindow) {
  for (const TMavaIntPoint d : {TMavaIntPoint{2, 0}, {0, 2}, {2, -2}, {-2, 1}}) {
    TMavaViewportMouse m = Pressed(SsLeft);
    const auto move = m.Move(SsLeft, {100 + d.X, 100 + d.Y});
    EXPECT_FALSE(move.BandStarted);
    EXPECT_EQ(m.State, MsIdle);
    EXPECT_FALSE(m.Release({100 + d.X, 100 + d.Y}).ZoomToWindow);
  }
  for (const TMavaIntPoint d : {TMavaIntPoint{3, 0}, {0, -3}}) {
    TMavaViewportMouse m = Pressed(SsLeft);
    const auto move = m.Move(SsLeft, {100 + d.X, 100 + d.Y});
    EXPECT_TRUE(move.BandStarted);
    EXPECT_EQ(m.State, MsZoomWindow);
    EXPECT_EQ(m.DownPosition.X, 100);
    EXPECT_EQ(m.DownPosition.Y, 100);
  }
  // Small moves first: the band starts at the last small move.
  TMavaViewportMouse m = Pressed(SsLeft);
  m.Move(SsLeft, {101, 101});
  m.Move(SsLeft, {104, 101});
  EXPECT_EQ(m.State, MsZoomWindow);
  EXPECT_EQ(m.DownPosition.X, 101);
}

TEST(ViewportMouse, ModifiersAndTheOwnerDecideWhichWindowOpens) {
  // Ctrl opens a selection window, but only when the owner listens for one.
  TMavaViewportMouse m = Pressed(SsLeft | SsCtrl);
  m.Move(SsLeft | SsCtrl, {110, 110});
  EXPECT_EQ(m.State, MsIdle);
  m = Pressed(SsLeft | SsCtrl);
  m.CanSelectWindow = true;
  m.Move(SsLeft | SsCtrl, {110, 110});
  EXPECT_EQ(m.State, MsSelectWindow);
  // Shift-drags belong to the owner (dragging points); no band.
  m = Pressed(SsLeft | SsShift);
  m.Move(SsLeft | SsShift, {110, 110});
  EXPECT_EQ(m.State, MsIdle);
  // The owner may refuse zoom windows.
  m = Pressed(SsLeft);
  m.OnAllowPanOrZoom = [](bool& Allow) { Allow = false; };
  m.Move(SsLeft, {110, 110});
  EXPECT_EQ(m.State, MsIdle);
}

TEST(ViewportMouse, RightButtonCancelsAWindowWithoutZooming) {
  for (const bool selection : {false, true}) {
    TMavaViewportMouse m;
    m.CanSelectWindow = true;
    const TMavaShiftState shift = SsLeft | (selection ? SsCtrl : 0);
    m.Press(shift, {100, 100});
    m.Move(shift, {150, 140});
    ASSERT_EQ(m.State, selection ? MsSelectWindow : MsZoomWindow);
    EXPECT_FALSE(m.Press(shift | SsRight, {150, 140}));
    EXPECT_EQ(m.State, MsIdle);
    EXPECT_FALSE(m.MouseDown);
    const auto r = m.Release({150, 140});
    EXPECT_FALSE(r.ZoomToWindow);
    EXPECT_FALSE(r.SelectWindow);
  }
}

TEST(ViewportMouse, ReleaseZoomsOnlyToABandLargerThanThreePixels) {
  TMavaViewportMouse m = Pressed(SsLeft);
  m.Move(SsLeft, {110, 104});
  EXPECT_FALSE(m.Release({110, 103}).ZoomToWindow);  // 3 high: too small
  m = Pressed(SsLeft);
  m.Move(SsLeft, {110, 104});
  auto r = m.Release({110, 104});
  EXPECT_TRUE(r.EraseBand);
  EXPECT_TRUE(r.ZoomToWindow);
  // A selection window hands both corners over, drawn either way.
  m = Pressed(SsLeft | SsCtrl);
  m.CanSelectWindow = true;
  m.Move(SsLeft | SsCtrl, {90, 120});
  m.Move(SsLeft | SsCtrl, {60, 130});
  r = m.Release({60, 130});
  EXPECT_TRUE(r.SelectWindow);
  EXPECT_EQ(r.Start.X, 100);
  EXPECT_EQ(r.End.X, 60);
  EXPECT_EQ(m.State, MsIdle);
}

// 800 pixels at a quarter degree is 200 degrees: 20 + 200 = 220 = -140.
TEST(ViewportMouse, MiddleDragTurnsAQuarterDegreePerPixel) {
  EXPECT_DOUBLE_EQ(RotateBy(20, 800), -140.0);
  EXPECT_DOUBLE_EQ(RotateBy(-170, -80), 170.0);
  EXPECT_DOUBLE_EQ(RotateBy(0, 720), 180.0);
  TMavaViewportMouse m = Pressed(SsMiddle);
  auto move = m.Move(SsMiddle, {900, 100});
  EXPECT_TRUE(move.Rotated);
  EXPECT_TRUE(move.PushZoomHistory);  // the first move of a turn is recorded
  EXPECT_DOUBLE_EQ(WrapDegrees(20 + move.AngleBy), -140.0);
  move = m.Move(SsMiddle, {900, 140});
  EXPECT_FALSE(move.PushZoomHistory);
  EXPECT_DOUBLE_EQ(move.AngleBy, 0.0);
  EXPECT_DOUBLE_EQ(move.ElevationBy, 10.0);
}

TEST(ViewportMouse, RightDragPansByThePointerMovement) {
  TMavaViewportMouse m = Pressed(SsRight);
  auto move = m.Move(SsRight, {110, 95});
  EXPECT_TRUE(move.Panned);
  EXPECT_TRUE(move.PushZoomHistory);
  EXPECT_EQ(move.PanBy.X, 10);
  EXPECT_EQ(move.PanBy.Y, -5);
  EXPECT_EQ(m.State, MsPanning);
  move = m.Move(SsRight, {111, 95});
  EXPECT_FALSE(move.PushZoomHistory);
  EXPECT_EQ(move.PanBy.X, 1);
  // Refused by the owner: no pan.
  m = Pressed(SsRight);
  m.OnAllowPanOrZoom = [](bool& Allow) { Allow = false; };
  EXPECT_FALSE(m.Move(SsRight, {120, 100}).Panned);
  // A right button held from outside the viewport only shows the pan cursor.
  TMavaViewportMouse outside;
  EXPECT_TRUE(outside.Move(SsRight, {5, 5}).PanCursor);
  EXPECT_TRUE(outside.Move(SsRight, {5, 5}).Unmoved);
}

// Zooming in keeps the model point under the cursor where it is; at the
// centre the pan just scales by 1.04.
TEST(ViewportMouse, WheelStepZoomsAboutTheCursor) {
  TZoomAndPan z = WheelZoom({2.0, 100, -50}, 200, 150, 400, 300, +1);
  EXPECT_DOUBLE_EQ(z.Zoom, 2.08);
  EXPECT_EQ(z.PanX, 104);
  EXPECT_EQ(z.PanY, -52);
  const TZoomAndPan start{1.5, 30, -20};
  for (const TMavaIntPoint p : {TMavaIntPoint{0, 0}, {399, 299}, {57, 230}, {300, 10}}) {
    z = WheelZoom(start, p.X, p.Y, 400, 300, +1);
    const double ux = p.X - 200, uy = p.Y - 150;
    // Within the rounding of the two pan terms (one pixel on screen).
    EXPECT_NEAR(ModelAt(ux, z.Zoom, z.PanX), ModelAt(ux, start.Zoom, start.PanX), 1.0 / z.Zoom);
    EXPECT_NEAR(ModelAt(uy, z.Zoom, z.PanY), ModelAt(uy, start.Zoom, start.PanY), 1.0 / z.Zoom);
    const TZoomAndPan out = WheelZoom(start, p.X, p.Y, 400, 300, -1);
    EXPECT_DOUBLE_EQ(out.Zoom, 1.5 / 1.04);
    EXPECT_NEAR(ModelAt(ux, out.Zoom, out.PanX), ModelAt(ux, start.Zoom, start.PanX), 0.1 * std::fabs(ux) + 1.0);
  }
  // Past the largest zoom: the largest zoom, and the pan as it was.
  z = WheelZoom({9999.0, 7, 8}, 0, 0, 400, 300, +1);
  EXPECT_DOUBLE_EQ(z.Zoom, MaxZoom);
  EXPECT_EQ(z.PanX, 7);
  EXPECT_EQ(z.PanY, 8);
}

// A wheel notch is 120; touchpads send small deltas that add up to a step.
TEST(ViewportMouse, WheelDeltasGatherIntoSteps) {
  TWheelAccumulator w;
  EXPECT_EQ(w.Add(120), 1);
  EXPECT_EQ(w.Add(-120), -1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(w.Add(15), 0);
  EXPECT_EQ(w.Add(15), 1);
  EXPECT_EQ(w.Pending(), 0);
  EXPECT_EQ(w.Add(60), 0);
  EXPECT_EQ(w.Add(-60), 0);  // a turn forgets the other direction
  EXPECT_EQ(w.Add(-60), -1);
  // One huge delta is one step and leaves nothing for the next event.
  EXPECT_EQ(w.Add(960), 1);
  EXPECT_EQ(w.Add(10), 0);
  EXPECT_EQ(w.Add(0), 0);
}

// The band's centre comes to the centre of the rendered area and the band
// fills it in its tighter direction.
TEST(ViewportMouse, ZoomWindowCentresAndFillsTheBand) {
  TZoomAndPan z = ZoomToWindow({1.0, 0, 0}, {100, 100}, {200, 150}, 400, 300, 0);
  EXPECT_DOUBLE_EQ(z.Zoom, 4.0);
  EXPECT_EQ(z.PanX, 200);
  EXPECT_EQ(z.PanY, 100);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> x(0, 639), y(0, 399);
  for (int i = 0; i < 50; ++i) {
    const TZoomAndPan start{0.5 + i * 0.1, x(random) - 320, y(random) - 200};
    TMavaIntPoint a{x(random), y(random)}, b{x(random), y(random)};
    if (!ZoomWindowLargeEnough(a, b)) continue;
    const int bar = i % 2 == 0 ? 0 : 30;
    z = ZoomToWindow(start, a, b, 640, 430, bar);
    const double cx = (a.X + b.X) / 2 - 640 / 2, cy = (a.Y + b.Y) / 2 - (430 - bar) / 2;
    const double mx = ModelAt(cx, start.Zoom, start.PanX), my = ModelAt(cy, start.Zoom, start.PanY);
    // The band's centre shows at the centre after the zoom.
    EXPECT_NEAR(mx * z.Zoom + z.PanX, 0.0, 1.0);
    EXPECT_NEAR(my * z.Zoom + z.PanY, 0.0, 1.0);
    const double t = std::min(640.0 / std::abs(b.X - a.X), (430.0 - bar) / std::abs(b.Y - a.Y));
    EXPECT_DOUBLE_EQ(z.Zoom, std::min(start.Zoom * t, MaxZoom));
  }
  EXPECT_DOUBLE_EQ(ZoomToWindow({9000.0, 0, 0}, {0, 0}, {10, 10}, 400, 300, 0).Zoom, MaxZoom);
}

TEST(ViewportMouse, BandColourAndPlace) {
  const TColor dark = MakeColor(80, 80, 80), light = MakeColor(200, 200, 200);
  EXPECT_EQ(BandColour(MsZoomWindow, dark, {0, 0}, {5, 5}), MakeColor(175, 175, 175));
  EXPECT_EQ(BandColour(MsZoomWindow, light, {0, 0}, {5, 5}), MakeColor(80, 80, 80));
  EXPECT_EQ(BandColour(MsSelectWindow, dark, {10, 0}, {5, 5}), MakeColor(187, 0, 140));
  EXPECT_EQ(BandColour(MsSelectWindow, dark, {0, 0}, {5, 5}), MakeColor(50, 105, 54));
  EXPECT_EQ(BandColour(MsPanning, dark, {0, 0}, {5, 5}), MakeColor(255, 0, 0));
  const TRect r = BandRect({150, -20}, {30, 500}, 400, 300);
  EXPECT_EQ(r.Left, 30);
  EXPECT_EQ(r.Top, 0);
  EXPECT_EQ(r.Right, 150);
  EXPECT_EQ(r.Bottom, 300);
}

// log10(4) = 0.60 rounds to one more decimal; log10(3) = 0.48 to none.
TEST(ViewportMouse, CoordinateLabelGainsDecimalsWhenZoomedIn) {
  EXPECT_EQ(LabelDecimals(3, 5.0), 4);
  EXPECT_EQ(LabelDecimals(3, 4.0), 3);
  EXPECT_EQ(LabelDecimals(3, 1.0), 3);
  EXPECT_EQ(LabelDecimals(3, 0.2), 3);
  EXPECT_EQ(LabelDecimals(2, 101.0), 4);
  EXPECT_EQ(CoordinateText({1.5, -2.0, 0.12345}, 3), "X=1.500, Y=-2.000, Z=0.123");
  EXPECT_EQ(CoordinateText({-0.0001, 12.25, 3}, 1), "X=0.0, Y=12.3, Z=3.0");
}

// A view along an axis shows the two coordinates of its plane: the depth
// along the eye is not where the pointer is.
TEST(ViewportMouse, PlaneViewsLabelTheirTwoCoordinates) {
  const T3DCoordinate P{12.5, -1.25, 3};
  const std::pair<TMavaView, const char*> Cases[] = {
      {VRight, "X=12.50, Z=3.00"},  {VLeft, "X=12.50, Z=3.00"},   {VFront, "Y=-1.25, Z=3.00"},
      {VAft, "Y=-1.25, Z=3.00"},    {VTop, "X=12.50, Y=-1.25"},   {VBottom, "X=12.50, Y=-1.25"},
      {VPerspective, "X=12.50, Y=-1.25, Z=3.00"}};
  for (auto [View, Text] : Cases) EXPECT_EQ(CoordinateText(P, 2, View), Text) << int(View);
}

TEST(ViewportMouse, HandlePickPrefersTheNearerOfCloseHandles) {
  EXPECT_EQ(HandleTolerance(96), 4);
  EXPECT_EQ(HandleTolerance(192), 7);
  std::array<T3DCoordinate, 6> p;
  for (int i = 0; i < 6; ++i) p[static_cast<std::size_t>(i)] = {1000.0 + 50 * i, 1000, 0.5};
  EXPECT_EQ(PickHandle(p, 100, 100, 4), -1);
  p[2] = {102, 100, 0.6};  // within the tolerance, farther back
  p[4] = {100, 103, 0.3};  // within, nearer the eye
  EXPECT_EQ(PickHandle(p, 100, 100, 4), 4);
  p[4].Z = 0.5998;  // hardly nearer, and farther from the pointer
  EXPECT_EQ(PickHandle(p, 100, 100, 4), 2);
  p[3] = {105, 100, 0.0};  // outside the tolerance, however near
  EXPECT_EQ(PickHandle(p, 100, 100, 4), 2);
}

// Dragging plane 0 past plane 1 stops it half a percent of the box
// diagonal before plane 1's handle; the other coordinates follow the pointer.
TEST(ViewportMouse, DraggedPlaneStopsBeforeTheOppositeHandle) {
  TMavaClippingPlanes planes;
  planes.SetFromCorners({0, 0, 0}, {10, 4, 2});
  const auto handles = planes.Handles();
  const double margin = 0.005 * std::sqrt(10.0 * 10 + 4 * 4 + 2 * 2);
  T3DCoordinate p = LimitPlaneDrag(0, {12, 1, 1}, handles, margin);
  EXPECT_NEAR(p.X, handles[1].X - margin, 1e-12);
  EXPECT_DOUBLE_EQ(p.Y, 1.0);
  p = LimitPlaneDrag(0, {5, 1, 1}, handles, margin);
  EXPECT_DOUBLE_EQ(p.X, 5.0);
  p = LimitPlaneDrag(5, {5, 1, -3}, handles, margin);
  EXPECT_NEAR(p.Z, handles[4].Z + margin, 1e-12);
  // The moved plane passes through the point with its own normal.
  const T3DPlane moved = PlaneThrough(planes.Planes[0], {3, 7, -1});
  EXPECT_NEAR(moved.A * 3 + moved.B * 7 + moved.C * -1 + moved.D, 0.0, 1e-12);
  EXPECT_EQ(moved.A, planes.Planes[0].A);
}
