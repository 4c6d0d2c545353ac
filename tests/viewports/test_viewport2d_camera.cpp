// The 2D viewport's camera and the arithmetic of its drawing, printing and
// pictures, without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

#include "drawing/MavaViewport2DCamera.h"

namespace {

// Used by the tests to turn degrees into radians, as the camera keeps its angles in degrees.
constexpr double Pi = 3.141592653589793;

// Builds a fitted camera in the order the tests rely on: the view type first, since it sets the
// angles and puts zoom and pan back, then the margin, which Fit reads. Zoom and pan for a test
// must therefore be set on the returned camera.
TMava2DCamera CameraFor(TMavaViewType View, const T3DCoordinate& Min, const T3DCoordinate& Max, int W, int H,
                        double Margin = 0.0) {
  TMava2DCamera C;
  C.SetViewType(View);
  C.Margin = Margin;
  C.Fit(Min, Max, W, H);
  return C;
}

// The unrounded projection of the box's corners, as a rectangle.
void ProjectedBox(const TMava2DCamera& C, const T3DCoordinate& Min, const T3DCoordinate& Max, double& Left,
                  double& Right, double& Top, double& Bottom) {
  // The limits start far beyond any pixel, so the first corner replaces all four.
  Left = Top = 1e300;
  Right = Bottom = -1e300;
  for (int I = 0; I < 8; ++I) {
    const T3DCoordinate P{(I & 1) ? Max.X : Min.X, (I & 2) ? Max.Y : Min.Y, (I & 4) ? Max.Z : Min.Z};
    // Project returns whole pixels, so the edges found here carry its rounding; the tolerances of
    // the fit test leave room for that.
    const TMavaIntPoint Q = C.Project(P);
    Left = std::min(Left, double(Q.X)), Right = std::max(Right, double(Q.X));
    Top = std::min(Top, double(Q.Y)), Bottom = std::max(Bottom, double(Q.Y));
  }
}

}  // namespace

TEST(Viewport2DCamera, ModelToViewAndBackAreInverseAtAnyAngle) {
  // The fixed seed gives the same 200 cameras and points in each run, so a failure can be
  // repeated.
  std::mt19937 Random(7);
  std::uniform_real_distribution<double> Coordinate(-50.0, 50.0), AngleDist(-180.0, 180.0);
  for (int Trial = 0; Trial < 200; ++Trial) {
    TMava2DCamera C;
    C.Angle = AngleDist(Random);
    C.Elevation = AngleDist(Random);
    C.ViewCenter = {Coordinate(Random), Coordinate(Random), Coordinate(Random)};
    // The angles were assigned directly, so the values derived from them, such as CosAngle, have
    // to be refreshed before a point is transformed.
    C.UpdateAngles();
    const T3DCoordinate P{Coordinate(Random), Coordinate(Random), Coordinate(Random)};
    const T3DCoordinate V = C.ModelToView(P);
    const T3DCoordinate Back = C.ViewToModel(V);
    EXPECT_NEAR(Back.X, P.X, 1e-9);
    EXPECT_NEAR(Back.Y, P.Y, 1e-9);
    EXPECT_NEAR(Back.Z, P.Z, 1e-9);
    // A rotation keeps distances from the centre.
    const double D1 = std::hypot(P.X - C.ViewCenter.X, P.Y - C.ViewCenter.Y, P.Z - C.ViewCenter.Z);
    // V is measured from the same ViewCenter as P: the view coordinates turn about the centre and
    // leave it in place, they do not move it to the origin.
    const double D2 = std::hypot(V.X - C.ViewCenter.X, V.Y - C.ViewCenter.Y, V.Z - C.ViewCenter.Z);
    EXPECT_NEAR(D1, D2, 1e-9);
  }
}

TEST(Viewport2DCamera, EachParallelViewShowsItsTwoAxesRightAndUp) {
  struct Case {
    TMavaViewType View;
    T3DCoordinate Right, Up;  // model directions that must appear to the right and upwards
  };
  const Case Cases[] = {{FvBodyplan, {0, 1, 0}, {0, 0, 1}}, {FvProfile, {1, 0, 0}, {0, 0, 1}},
                        {FvPlan, {1, 0, 0}, {0, 1, 0}}};
  for (const Case& K : Cases) {
    const TMava2DCamera C = CameraFor(K.View, {-5, -5, -5}, {5, 5, 5}, 400, 400);
    const TMavaIntPoint O = C.Project({0, 0, 0});
    const TMavaIntPoint R = C.Project(K.Right);
    const TMavaIntPoint U = C.Project(K.Up);
    // The box is 10 units wide on 400 pixels, so one unit is 0.99 * 400 / 10 = 39.6 pixels; 10
    // pixels is a clear step and not a rounding effect.
    EXPECT_GT(R.X, O.X + 10) << int(K.View);
    EXPECT_NEAR(R.Y, O.Y, 1) << int(K.View);
    // Pixel rows count downwards, so a point higher in the model has the smaller Y.
    EXPECT_LT(U.Y, O.Y - 10) << int(K.View);
    EXPECT_NEAR(U.X, O.X, 1) << int(K.View);
    // The parallel views ignore depth.
    const T3DCoordinate Depth{1.0 - K.Right.X - K.Up.X, 1.0 - K.Right.Y - K.Up.Y, 1.0 - K.Right.Z - K.Up.Z};
    // Depth is one minus the two shown axes, which leaves the third: for the body plan (1, 0, 0).
    // Four units along it stay inside the fitted box of -5 to 5.
    const TMavaIntPoint D = C.Project({Depth.X * 4, Depth.Y * 4, Depth.Z * 4});
    EXPECT_EQ(D.X, O.X) << int(K.View);
    EXPECT_EQ(D.Y, O.Y) << int(K.View);
  }
}

TEST(Viewport2DCamera, FitFillsNinetyNinePercentOfTheSmallerDirectionAndCentres) {
  struct Case {
    TMavaViewType View;
    T3DCoordinate Min, Max;
    int W, H;
    double Margin;
  };
  const Case Cases[] = {
      {FvProfile, {0, -3, 0}, {40, 3, 8}, 800, 600, 0},    // wide: the width decides
      {FvBodyplan, {0, -3, 0}, {40, 3, 8}, 800, 600, 0},   // tall: the height decides
      {FvPlan, {-10, -4, -1}, {30, 4, 5}, 301, 157, 0},    // odd sizes
      {FvProfile, {0, -3, 0}, {40, 3, 8}, 800, 600, 10},   // margin
      {FvPerspective, {0, -3, 0}, {40, 3, 8}, 640, 480, 0},
  };
  for (const Case& K : Cases) {
    const TMava2DCamera C = CameraFor(K.View, K.Min, K.Max, K.W, K.H, K.Margin);
    // The margin is a percentage of the box's size, added at both ends of each axis: with 10, an X
    // range of 0 to 40 becomes -4 to 44. The grown box is worked out here again because the camera
    // stores only the box it was given.
    const double M = K.Margin * 0.01;
    const T3DCoordinate G{(K.Max.X - K.Min.X) * M, (K.Max.Y - K.Min.Y) * M, (K.Max.Z - K.Min.Z) * M};
    const T3DCoordinate Lo{K.Min.X - G.X, K.Min.Y - G.Y, K.Min.Z - G.Z};
    const T3DCoordinate Hi{K.Max.X + G.X, K.Max.Y + G.Y, K.Max.Z + G.Z};
    double L, R, T, B;
    ProjectedBox(C, Lo, Hi, L, R, T, B);
    // Shares of the area that the projected box covers. The larger one must be 0.99, the smaller
    // one may be anything below.
    const double FillX = (R - L) / K.W, FillY = (B - T) / K.H;
    // One direction is filled to 99 % (within the rounding of the corners),
    // the other fits.
    EXPECT_NEAR(std::max(FillX, FillY), 0.99, 2.5 / std::min(K.W, K.H)) << int(K.View);
    // Left and right edge are each rounded to a pixel, hence the allowance of two pixels on top of
    // the 99 %.
    EXPECT_LE(FillX, 0.99 + 2.0 / K.W);
    EXPECT_LE(FillY, 0.99 + 2.0 / K.H);
    EXPECT_NEAR((L + R) / 2, K.W / 2.0, 1.0) << int(K.View);
    EXPECT_NEAR((T + B) / 2, K.H / 2.0, 1.0) << int(K.View);
    // Holds for the case with a margin too: the extents are those passed to Fit, not the grown
    // ones.
    EXPECT_EQ(C.ExtentsMin.X, K.Min.X);
    EXPECT_EQ(C.ExtentsMax.Z, K.Max.Z);
  }
}

TEST(Viewport2DCamera, MarginGrowsTheFittedBoxButNotTheStoredExtents) {
  const TMava2DCamera C = CameraFor(FvBodyplan, {0, 0, 0}, {1, 10, 10}, 500, 500, 10.0);
  // The box grows equally at both ends, so its centre stays where it was without a margin.
  EXPECT_DOUBLE_EQ(C.ViewCenter.Y, 5.0);
  // Keeping the plain extents matters when they are passed to Fit again: grown ones would take the
  // margin a second time, 10 units becoming 12 and then 14.4.
  EXPECT_EQ(C.ExtentsMin.Y, 0.0);
  EXPECT_EQ(C.ExtentsMax.Y, 10.0);
  // -1..11 fills the area: twelve units are 99 % of 500 pixels.
  EXPECT_NEAR(C.Scale * 12.0, 495.0, 1e-9);
}

TEST(Viewport2DCamera, BoxSeenEdgeOnFillsTheAreaAndKeepsItsSizeOnRefit) {
  // A flat plate (no height) in the profile: only its length shows.
  TMava2DCamera C;
  C.SetViewType(FvProfile);
  C.Fit({0, -1, 2}, {20, 1, 2}, 400, 300);
  const double First = C.Scale;
  // The height is zero and cannot give a scale, so the length alone decides: 0.99 * 400 / 20 =
  // 19.8 pixels per unit.
  EXPECT_NEAR(First * 20.0, 0.99 * 400, 1e-9);
  // Fitting again from the stored extents must not let the scale creep, however often it is done.
  for (int I = 0; I < 5; ++I) C.Fit(C.ExtentsMin, C.ExtentsMax, 400, 300);
  EXPECT_DOUBLE_EQ(C.Scale, First);
  // A standing line in the body plan is scaled by its height.
  C.SetViewType(FvBodyplan);
  // In the body plan Y runs across and has no extent here, so the 3 units of Z decide: 0.99 * 300
  // / 3 = 99 pixels per unit.
  C.Fit({0, 0, 0}, {5, 0, 3}, 400, 300);
  EXPECT_NEAR(C.Scale * 3.0, 0.99 * 300, 1e-9);
  // A point has no extent at all: one pixel per unit, at 99 %.
  C.Fit({1, 1, 1}, {1, 1, 1}, 400, 300);
  EXPECT_DOUBLE_EQ(C.Scale, 0.99);
}

TEST(Viewport2DCamera, PerspectiveOfABoxOnTheXAxisUsesTheSmallestDistance) {
  const TMava2DCamera C = CameraFor(FvPerspective, {0, 0, 0}, {10, 0, 0}, 300, 150);
  EXPECT_NEAR(C.FieldOfView, 34.99202019855866, 1e-12);
  // The box has no extent in Y or Z, so a distance taken from its size would be zero. The expected
  // value is 0.016 / atan(0.6107), about 0.016 / 0.548 = 0.0292.
  EXPECT_NEAR(C.Distance, 1.6 * 0.01 / std::atan(C.FieldOfView * Pi / 180.0), 1e-15);
  EXPECT_NEAR(C.Distance, 0.0292, 1e-4);
  // The distance counts from the box's largest X, here 10, so the camera stands just outside the
  // box and not in it.
  EXPECT_DOUBLE_EQ(C.CameraPosition.X, 10.0 + C.Distance);
  // Large boxes put the camera at most 1e5 away; parallel views at 1e8.
  EXPECT_DOUBLE_EQ(CameraFor(FvPerspective, {0, 0, 0}, {1, 1e6, 1e6}, 300, 150).Distance, 1e5);
  EXPECT_DOUBLE_EQ(CameraFor(FvPlan, {0, 0, 0}, {1, 1, 1}, 300, 150).Distance, 1e8);
}

TEST(Viewport2DCamera, ScreenToModel2DInvertsProjectWithinAPixel) {
  std::mt19937 Random(11);
  std::uniform_real_distribution<double> X(-5.0, 45.0), Y(-6.0, 6.0), Z(-1.0, 9.0);
  for (const TMavaViewType View : {FvBodyplan, FvProfile, FvPlan}) {
    TMava2DCamera C = CameraFor(View, {-5, -6, -1}, {45, 6, 9}, 700, 500);
    C.Zoom = 2.5;
    C.Pan = {-37, 21};
    // Model units per pixel. In the body plan the height decides: 0.99 * 500 / 10 = 49.5 pixels
    // per unit, times the zoom of 2.5 is 123.75, so a pixel is about 0.008 units.
    const double PixelSize = 1.0 / (C.Zoom * C.Scale);
    for (int I = 0; I < 100; ++I) {
      const T3DCoordinate P{X(Random), Y(Random), Z(Random)};
      const T2DCoordinate Q = C.ScreenToModel2D(C.Project(P));
      // Each parallel view gives back the two axes it shows; the third is lost in the projection
      // and cannot be recovered from a pixel.
      const T2DCoordinate Expected = View == FvBodyplan ? T2DCoordinate{P.Y, P.Z}
                                     : View == FvProfile ? T2DCoordinate{P.X, P.Z}
                                                         : T2DCoordinate{P.X, P.Y};
      // Project rounds to the nearest pixel, so the way back may be off by half a pixel but no
      // more.
      EXPECT_NEAR(Q.X, Expected.X, 0.5 * PixelSize + 1e-9) << int(View);
      EXPECT_NEAR(Q.Y, Expected.Y, 0.5 * PixelSize + 1e-9) << int(View);
    }
  }
  TMava2DCamera Zero;
  // A scale of zero would mean a division by zero on the way back from pixels; the camera answers
  // with zero coordinates instead.
  Zero.Scale = 0.0;
  EXPECT_EQ(Zero.ScreenToModel2D({10, 10}).X, 0.0);
  EXPECT_EQ(Zero.ScreenToView({10, 10}).Y, 0.0);
}

TEST(Viewport2DCamera, ZoomStepsStopAtMaxZoomAndKeepPixelsIn32Bits) {
  TMava2DCamera C = CameraFor(FvProfile, {0, -3, 0}, {40, 3, 8}, 800, 600);
  C.Pan = {120, -40};
  int Steps = 0;
  // The zoom is 1 after the view type is set, so starting from zero makes the loop run at least
  // once.
  double Previous = 0.0;
  // The loop ends when a step leaves the zoom as it was. The count only keeps the test from
  // hanging should that never happen.
  while (C.Zoom != Previous && Steps < 5000) {
    Previous = C.Zoom;
    const double Limit = C.MaxZoom();
    C.ZoomIn();
    // The limit depends on the current zoom and falls as it grows, so it can drop below the zoom
    // already reached. Staying at the previous value is then allowed, going above it is not.
    EXPECT_LE(C.Zoom, std::max(Limit, Previous) * (1 + 1e-12));
    ++Steps;
  }
  ASSERT_LT(Steps, 5000) << "zooming in never stopped";
  // At the stop every corner is a 32-bit pixel.
  for (int I = 0; I < 8; ++I) {
    const T3DCoordinate P{(I & 1) ? 40.0 : 0.0, (I & 2) ? 3.0 : -3.0, (I & 4) ? 8.0 : 0.0};
    const T3DCoordinate V = C.ModelToView(P);
    // Depth between the camera and the point along the view direction, the divisor of the
    // perspective projection.
    const double K = C.CameraPosition.X - V.X;
    // The projection is repeated in doubles because Project returns integers: a position beyond 32
    // bits shows here as a large number that can be compared.
    const double X = C.Zoom * C.Scale * (C.CameraPosition.X * V.Y / K) + C.Pan.X + C.Offset.X;
    const double Y = C.Pan.Y + C.Offset.Y - C.Zoom * C.Scale * (C.CameraPosition.X * V.Z / K);
    EXPECT_LE(std::fabs(X), 2147483647.0);
    EXPECT_LE(std::fabs(Y), 2147483647.0);
  }
  // Near the limit a step short of 1.02 stops exactly at it. The limit
  // falls as the zoom grows (about K / Zoom), so pick the zoom where it is
  // 1 % above.
  TMava2DCamera Near = CameraFor(FvProfile, {0, -3, 0}, {40, 3, 8}, 800, 600);
  Near.Zoom = 1000.0;
  const double K = Near.MaxZoom() * Near.Zoom;
  // With the limit at about K / Zoom, this zoom makes it K / sqrt(K / 1.01), which is 1.01 times
  // the zoom itself.
  Near.Zoom = std::sqrt(K / 1.01);
  const double Limit = Near.MaxZoom();
  // Both asserts check the setup: the limit has to lie above the zoom but less than a full step of
  // 1.02 away, or ZoomIn would not be cut short.
  ASSERT_GT(Limit, Near.Zoom);
  ASSERT_LT(Limit, Near.Zoom * 1.02);
  Near.ZoomIn();
  EXPECT_DOUBLE_EQ(Near.Zoom, Limit);
  // Wheel steps stop there too.
  const double AtLimit = C.Zoom;
  C.WheelZoom(true, {400, 300});
  EXPECT_LE(C.Zoom, AtLimit * (1 + 1e-9));
  // Zooming out never reaches zero.
  for (int I = 0; I < 20000; ++I) C.ZoomOut();
  EXPECT_GT(C.Zoom, 0.0);
}

TEST(Viewport2DCamera, ZoomStepsKeepTheirFixedPoints) {
  TMava2DCamera C = CameraFor(FvPlan, {0, -5, 0}, {50, 5, 4}, 800, 600);
  // ZoomIn and ZoomOut scale about Offset: the model point there stays.
  C.Pan = {0, 0};
  const T2DCoordinate AtOffset = C.ScreenToModel2D(C.Offset);
  C.ZoomIn();
  EXPECT_NEAR(C.Zoom, 1.02, 1e-12);
  const T2DCoordinate After = C.ScreenToModel2D(C.Offset);
  EXPECT_NEAR(After.X, AtOffset.X, 1e-9);
  EXPECT_NEAR(After.Y, AtOffset.Y, 1e-9);
  // The wheel keeps the point under the cursor when zooming in.
  const TMavaIntPoint Mouse{610, 123};
  const T2DCoordinate Under = C.ScreenToModel2D(Mouse);
  C.WheelZoom(true, Mouse);
  // A wheel step is a factor of 1.1, on top of the 1.02 from ZoomIn.
  EXPECT_NEAR(C.Zoom, 1.02 * 1.1, 1e-12);
  const T2DCoordinate Still = C.ScreenToModel2D(Mouse);
  const double Pixel = 1.0 / (C.Zoom * C.Scale);
  EXPECT_NEAR(Still.X, Under.X, 1.5 * Pixel);
  EXPECT_NEAR(Still.Y, Under.Y, 1.5 * Pixel);
  // A step out divides by the same 1.1, so in and out cancel.
  C.WheelZoom(false, Mouse);
  EXPECT_NEAR(C.Zoom, 1.02, 1e-12);
}

TEST(Viewport2DCamera, ZoomWindowBringsTheBandCentreToTheMiddle) {
  TMava2DCamera C = CameraFor(FvProfile, {0, -3, 0}, {40, 3, 8}, 800, 600);
  const TMavaIntPoint A{100, 250}, B{300, 350};
  // (200, 300) is the middle of the band from (100, 250) to (300, 350). It has to be read before
  // zooming, as the same pixel shows another model point afterwards.
  const T2DCoordinate Centre = C.ScreenToModel2D({200, 300});
  C.ZoomWindow(A, B, 800, 600);
  EXPECT_NEAR(C.Zoom, 4.0, 1e-12);  // min(800 / 200, 600 / 100): the width decides
  // The middle of the 800 x 600 area, where the centre of the band must now lie.
  const T2DCoordinate Middle = C.ScreenToModel2D({400, 300});
  const double Pixel = 1.0 / (C.Zoom * C.Scale);
  EXPECT_NEAR(Middle.X, Centre.X, 1.5 * Pixel);
  EXPECT_NEAR(Middle.Y, Centre.Y, 1.5 * Pixel);
}

TEST(Viewport2DCamera, ViewTypeSetsItsAnglesAndMouseRotationWraps) {
  TMava2DCamera C;
  // Zoom and pan are set to other values first, so the checks below show that SetViewType puts
  // them back.
  C.Zoom = 3.0;
  C.Pan = {5, 5};
  C.SetViewType(FvPlan);
  EXPECT_EQ(C.Angle, 90.0);
  EXPECT_EQ(C.Elevation, 90.0);
  EXPECT_EQ(C.Zoom, 1.0);
  EXPECT_FALSE(C.IsZoomedOrPanned());
  C.SetViewType(FvPerspective);
  // The two turns agree with a quarter degree per pixel: 400 pixels add 100 degrees to a starting
  // angle of 20.
  C.RotateByMouse(400, 0);
  EXPECT_DOUBLE_EQ(C.Angle, 120.0);
  C.Angle = 170.0;
  // 80 pixels add 20 degrees, and 190 wraps to -170, which keeps the angle within half a turn
  // either way.
  C.RotateByMouse(80, 0);
  EXPECT_DOUBLE_EQ(C.Angle, -170.0);
  // RotateByMouse refreshes the cosine itself; no call to UpdateAngles is needed after it.
  EXPECT_NEAR(C.CosAngle, std::cos(-170.0 * Pi / 180.0), 1e-15);
}

TEST(Viewport2DCamera, ComputeViewExtentsGivesThePixelsAndTheViewSizes) {
  const TMava2DCamera C = CameraFor(FvProfile, {0, -3, 0}, {40, 3, 8}, 800, 600);
  double W = 0, H = 0;
  const TMavaPixelRect R = C.ComputeViewExtents({0, -3, 0}, {40, 3, 8}, W, H);
  EXPECT_EQ(W, 40.0);
  EXPECT_EQ(H, 8.0);
  // The rectangle reaches one pixel beyond the projected box on each side.
  EXPECT_EQ(R.Left, C.Project({0, 0, 0}).X - 1);
  EXPECT_EQ(R.Right, C.Project({40, 0, 0}).X + 1);
  const TMava2DCamera P = CameraFor(FvPerspective, {0, -3, 0}, {40, 3, 8}, 800, 600);
  const TMavaPixelRect RP = P.ComputeViewExtents({0, -3, 0}, {40, 3, 8}, W, H);
  // W and H still held 40 and 8 from the profile, so the zeros show that the perspective call
  // wrote them. Its pixel rectangle is filled in all the same.
  EXPECT_EQ(W, 0.0);
  EXPECT_EQ(H, 0.0);
  EXPECT_GT(RP.Right - RP.Left, 100);
}

TEST(Viewport2DArithmetic, AxisRangeAndLineAndMarkerSizes) {
  struct Range {
    double Lo, Hi, Step;
    int First, Last;
  };
  // First is Lo / Step rounded up and Last is Hi / Step rounded down: -7.5 to -2.5 in steps of 2.5
  // gives -3 to -1. Where no multiple lies between, as from 0.2 to 0.7, First comes out above Last
  // and a loop over them does nothing.
  for (const Range& R : {Range{-2.5, 3.2, 1, -2, 3}, Range{0, 0, 1, 0, 0}, Range{0.2, 0.7, 1, 1, 0},
                         Range{-7.5, -2.5, 2.5, -3, -1}, Range{-1e-12, 2, 1, 0, 2}}) {
    int First = 99, Last = 99;
    AxisRange(R.Lo, R.Hi, R.Step, First, Last);
    EXPECT_EQ(First, R.First) << R.Lo << ".." << R.Hi;
    EXPECT_EQ(Last, R.Last) << R.Lo << ".." << R.Hi;
  }
  // Whole units beyond 32 bits (a damaged or wildly scaled model): no grid
  // line, and no counter run past its limit.
  for (const auto& [Lo, Hi] : {std::pair{3e9, 3e9 + 5}, {-3e9 - 5, -3e9}, {-1e300, 1e300}}) {
    // Both start equal, so the check fails unless AxisRange writes an empty range.
    int First = 0, Last = 0;
    AxisRange(Lo, Hi, 1, First, Last);
    EXPECT_LT(Last, First) << Lo << ".." << Hi;
  }
  EXPECT_EQ(ScaleLineWidth(3, 4.0), 6);
  // However small the scale, a line keeps a width of one.
  EXPECT_EQ(ScaleLineWidth(1, 0.01), 1);

  struct Marker {
    double Zoom;
    int Size;
    bool Printing;
    int Dpi, Radius, Font;
  };
  // At zoom 1 printing at 600 dpi raises the radius from 4 to 16 and leaves the font at 7; at zoom
  // 0.01 a radius of 1 and a font of 2 remain.
  for (const Marker& M : {Marker{100, 3, false, 1, 10, 10}, Marker{0.01, 3, false, 1, 1, 2},
                          Marker{1, 3, false, 1, 4, 7}, Marker{1, 3, true, 600, 16, 7}}) {
    int Radius = 0, Font = 0;
    CentreMarkerMetrics(M.Zoom, M.Size, M.Printing, M.Dpi, Radius, Font);
    EXPECT_EQ(Radius, M.Radius) << M.Zoom;
    EXPECT_EQ(Font, M.Font) << M.Zoom;
  }
  // Half a model unit at 100 pixels a unit is 50 pixels high.
  EXPECT_EQ(ModelFontHeight(0.5, 50, 2, 1000), -50);
  // 100 * 50 * 2 would be 10000, so the last argument cuts it to 300; the sign stays negative.
  EXPECT_EQ(ModelFontHeight(100, 50, 2, 300), -300);
}

TEST(Viewport2DArithmetic, CursorFeedback) {
  // A zoom of 1 has no logarithm of its excess (log10 of 0), and no decimals are added. From there
  // 11 adds log10(10) = 1 and 101 adds log10(100) = 2.
  EXPECT_EQ(CursorDecimals(3, 1.0), 3);
  EXPECT_EQ(CursorDecimals(3, 11.0), 4);
  EXPECT_EQ(CursorDecimals(3, 101.0), 5);
  EXPECT_EQ(CursorDecimals(2, 1.5), 2);  // log10 of 0.5 is negative
  EXPECT_EQ(CursorCoordinateText(FvProfile, {12.5, -0.25}, 3), "X=12.500,   Z=-0.250");
  EXPECT_EQ(CursorCoordinateText(FvBodyplan, {1, 2}, 1), "Y=1.0,   Z=2.0");
  EXPECT_EQ(CursorCoordinateText(FvPlan, {1, 2}, 0), "X=1,   Y=2");
  EXPECT_TRUE(CursorCoordinateText(FvPerspective, {1, 2}, 3).empty());

  // With 1 the colour follows the background: light on the dark 80, dark on the light 200.
  EXPECT_EQ(RubberBandColor(1, MakeColor(80, 80, 80), 0, 10), MakeColor(175, 175, 175));
  EXPECT_EQ(RubberBandColor(1, MakeColor(200, 200, 200), 0, 10), MakeColor(80, 80, 80));
  // With 3 the order of the last two numbers picks the colour, so swapping 50 and 10 gives the
  // other one.
  EXPECT_EQ(RubberBandColor(3, 0, 50, 10), MakeColor(187, 0, 140));
  EXPECT_EQ(RubberBandColor(3, 0, 10, 50), MakeColor(50, 105, 54));
  EXPECT_EQ(RubberBandColor(2, 0, 10, 50), clRed);
}

TEST(Viewport2DPrinting, PageFitScalePromptAndLineFactor) {
  // A box 10 m wide on a page 4800 dots wide at 600 dpi (8 inches, 0.2032 m).
  const TMavaPrintFit Fit = PrintFitToPage(10.0, 2.0, 4800, 6000, 600, 0);
  // The smaller of 4800 / 10 = 480 and 6000 / 2 = 3000 dots per unit, so the width decides and the
  // whole page width is used.
  EXPECT_DOUBLE_EQ(Fit.Scale, 480.0);
  EXPECT_NEAR(Fit.Nfit, 10.0 / 0.2032, 1e-9);
  // The fit is about 1:49.2. At the offered 1:50 the 10 m take 0.2 m, just within the page's
  // 0.2032 m.
  EXPECT_EQ(Fit.DefaultScale, 50);
  // Printed at 1:100 it is 0.492 of the fitted size.
  EXPECT_NEAR(Fit.Scale * Fit.Nfit / 100.0 / Fit.Scale, 0.492, 1e-3);
  // In feet: 8 inches are 2/3 foot.
  EXPECT_NEAR(PrintFitToPage(10.0, 2.0, 4800, 6000, 600, 1).Nfit, 15.0, 1e-9);
  // Only 0 (metres) and 1 (feet) are used as units here; 2 is refused with an exception.
  EXPECT_THROW(PrintFitToPage(10.0, 2.0, 4800, 6000, 600, 2), std::invalid_argument);
  // A view seen edge-on is fitted by its height.
  const TMavaPrintFit Flat = PrintFitToPage(0.0, 5.0, 4800, 6000, 600, 0);
  // With no width the height gives 6000 / 5 = 1200 dots per unit, and the fitted ratio must not
  // become zero or infinite from the missing width.
  EXPECT_DOUBLE_EQ(Flat.Scale, 1200.0);
  EXPECT_TRUE(std::isfinite(Flat.Nfit));
  EXPECT_GT(Flat.Nfit, 0.0);

  EXPECT_DOUBLE_EQ(PrintLineScaleFor(4000, 600), 3.0);
  EXPECT_DOUBLE_EQ(PrintLineScaleFor(4000, 1200), 4.0);
}

TEST(Viewport2DPictures, RenderSizesAndRotatedPictureSizes) {
  struct Case {
    int W, H;
    double du, dw;
    bool Match;
    int OutW, OutH;
  };
  const Case Cases[] = {
      {3000, 2000, 1.0, 2.0, true, 1500, 3000},   // tall model: turned, then narrowed
      {3000, 2000, 1.0, 2.0, false, 1000, 2000},  // not turned: narrowed
      {3000, 2000, 4.0, 1.0, true, 3000, 750},    // wide model: lowered
      {3000, 2000, 0.0, 2.0, true, 2000, 3000},   // flat: keeps the size asked for
  };
  for (const Case& K : Cases) {
    // RenderImageSize reads the wanted size from W and H and writes the result back, so it works
    // on copies. The first case is turned to 2000 x 3000, then min(2000 / 1, 3000 / 2) = 1500
    // pixels per unit narrows it to 1500 x 3000.
    int W = K.W, H = K.H;
    double Scale = 0;
    RenderImageSize(W, H, K.du, K.dw, K.Match, Scale);
    EXPECT_EQ(W, K.OutW) << K.du << "x" << K.dw;
    EXPECT_EQ(H, K.OutH) << K.du << "x" << K.dw;
    EXPECT_GT(Scale, 0.0);
    // The flat case would divide by zero in the expected value; for it only a positive scale is
    // required.
    if (K.du > 0) {
      EXPECT_NEAR(Scale, 0.99 * std::min(W / K.du, H / K.dw), 1e-9);
    }
  }

  struct Turn {
    int Angle, W, H;
    double ShiftX, ShiftY;
  };
  // The shift brings the turned picture back to coordinates from zero up. Turned by 90 the 200
  // rows run to the left, so X moves by 200; at 45 degrees it moves by 200 * 0.7071, cut to 141.
  for (const Turn& T : {Turn{-90, 200, 300, 0, 300}, Turn{90, 200, 300, 200, 0}, Turn{180, 300, 200, 300, 200},
                        Turn{45, 353, 354, 141, 0}}) {
    int W = 0, H = 0;
    double SX = 0, SY = 0;
    RotatedPictureSize(300, 200, T.Angle, W, H, SX, SY);
    EXPECT_EQ(W, T.W) << T.Angle;
    EXPECT_EQ(H, T.H) << T.Angle;
    EXPECT_EQ(SX, T.ShiftX) << T.Angle;
    EXPECT_EQ(SY, T.ShiftY) << T.Angle;
  }
}
