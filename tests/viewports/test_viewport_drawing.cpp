// The GL-free arithmetic of the OpenGL viewport's frames, primitives,
// offscreen pictures, clipping planes and settings record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "drawing/MavaClippingPlanes.h"
#include "drawing/MavaViewportDrawing.h"
#include "drawing/MavaViewportSettings.h"

// Compares hand-worked values with what the viewport's helpers return, in three groups: free
// drawing functions, the six clipping planes and the settings record. The clipping tests first
// fill the planes from a box or two corners, then derive the visible box, handles and outlines
// from them. The settings tests set a buffer's Version before saving, because it decides the
// record's layout, then rewind and load into fresh settings. Each test builds its own objects, so
// no state passes from one to another.
TEST(ViewportDrawing, GradientColoursClampTheBase) {
  // The rows fit a base clamped to 25..230 per channel before 25 is added or subtracted. A channel
  // of 240 becomes 230, giving light 255, dark 205 and hatch 230; a channel of 10 becomes 25,
  // giving 50, 0 and 25. Clamping first keeps the three shades apart even at black or white.
  struct Case {
    TColor Base, Light, Dark, Hatch;
  } cases[] = {
      {MakeColor(10, 10, 10), MakeColor(50, 50, 50), MakeColor(0, 0, 0), MakeColor(25, 25, 25)},
      {MakeColor(250, 250, 250), MakeColor(255, 255, 255), MakeColor(205, 205, 205), MakeColor(230, 230, 230)},
      {MakeColor(80, 120, 240), MakeColor(105, 145, 255), MakeColor(55, 95, 205), MakeColor(80, 120, 230)},
  };
  for (const Case& c : cases) {
    const TMavaGradientColours g = GradientColours(c.Base);
    EXPECT_EQ(g.Light, c.Light);
    EXPECT_EQ(g.Dark, c.Dark);
    EXPECT_EQ(g.Hatch, c.Hatch);
  }
}

TEST(ViewportDrawing, GridRangeHoldsTheWholeMultiplesInside) {
  // First is Min / Step rounded up and Last is Max / Step rounded down, so -3.5 .. 2.0 gives -3 ..
  // 2. When no multiple lies inside, First ends up above Last: 0.3 .. 0.7 gives 1 and 0.
  struct Case {
    double Min, Max, Step;
    int First, Last;
  } cases[] = {
      {0.0, 7.2, 1.0, 0, 7},      // the widened box 2.5 .. 7.2
      {-3.5, 2.0, 1.0, -3, 2},    // negative minimum, exact maximum
      {-0.4, 0.4, 1.0, 0, 0},     // only the origin
      {0.3, 0.7, 1.0, 1, 0},      // none
      {-10.0, 10.0, 2.5, -4, 4},  // other steps
      {1.0, 1.0, 1.0, 1, 1},
  };
  for (const Case& c : cases) {
    int first = 0, last = 0;
    GridRange(c.Min, c.Max, c.Step, first, last);
    EXPECT_EQ(first, c.First) << c.Min << " " << c.Max;
    EXPECT_EQ(last, c.Last) << c.Min << " " << c.Max;
  }
  // Degenerate input gives an empty range instead of a hang.
  int first = 0, last = 0;
  GridRange(0, 1e300, 1.0, first, last);
  EXPECT_GT(first, last);
  GridRange(0, 5, 0.0, first, last);
  EXPECT_GT(first, last);

  // AxisExtents widens the box until it contains the origin. X starts at 2.5 and is pulled down to
  // 0, Z ends at -1 and is raised to 0, while Y already spans zero and keeps its minimum.
  T3DCoordinate min{2.5, -1, -3}, max{7.2, 4, -1};
  AxisExtents(min, max);
  EXPECT_EQ(min.X, 0.0);
  EXPECT_EQ(max.X, 7.2);
  EXPECT_EQ(min.Y, -1.0);
  EXPECT_EQ(max.Z, 0.0);
}

TEST(ViewportDrawing, AxisPlanesFollowTheView) {
  const TMavaAxisPlanes top = AxisPlanesOfView(VTop), all = AxisPlanesOfView(VPerspective),
                        side = AxisPlanesOfView(VLeft), body = AxisPlanesOfView(VAft);
  EXPECT_TRUE(top.Z0 && !top.X0 && !top.Y0);
  EXPECT_TRUE(all.X0 && all.Y0 && all.Z0);
  EXPECT_TRUE(side.Y0 && !side.X0 && !side.Z0);
  EXPECT_TRUE(body.X0 && !body.Y0 && !body.Z0);
}

TEST(ViewportDrawing, LineStipplesScaleWithZoom) {
  std::int32_t factor = 0;
  std::uint16_t pattern = 0;
  // The expected factors fit twice the zoom, rounded: 2.6 gives 5.2 and so 5. At zoom 0.2 that
  // would round to 0, so the result is held at 1 or more.
  EXPECT_TRUE(LineStipple(FpIsoDashDot, 2.6, factor, pattern));
  EXPECT_EQ(factor, 5);
  EXPECT_EQ(pattern, 0x11FF);
  EXPECT_TRUE(LineStipple(FpIsoDashDot, 0.2, factor, pattern));
  EXPECT_EQ(factor, 1);
  EXPECT_TRUE(LineStipple(FpDotSmall, 1.0, factor, pattern));
  EXPECT_EQ(pattern, 0x1111);
  EXPECT_TRUE(LineStipple(FpCenter2, 1.0, factor, pattern));
  EXPECT_EQ(factor, 2);
  EXPECT_EQ(pattern, 0x11FF);
  EXPECT_FALSE(LineStipple(FpSolid, 3.0, factor, pattern));
  EXPECT_TRUE(LineStipple(FpDash, 1e9, factor, pattern));
  EXPECT_EQ(factor, 256);  // OpenGL's largest factor
}

TEST(ViewportDrawing, TextAlignmentShifts) {
  const double w = 40, h = 10;
  const T2DCoordinate expected[9] = {{0, 10},   {0, 3},   {0, 0},   {-20, 10}, {-20, 3},
                                     {-20, 0},  {-40, 10}, {-40, 3}, {-40, 0}};
  // The alignment code counts vertical places fastest: a % 3 selects the Y shift (10, 3 or 0) and
  // a / 3 the X shift (0, half the width or the whole width to the left). Code 5 is therefore
  // {-20, 0}.
  for (std::uint8_t a = 0; a < 9; ++a) {
    const T2DCoordinate s = TextAlignmentShift(a, w, h);
    // The cast makes a failure print the code as a number; a std::uint8_t would be streamed as a
    // character.
    EXPECT_DOUBLE_EQ(s.X, expected[a].X) << int(a);
    EXPECT_DOUBLE_EQ(s.Y, expected[a].Y) << int(a);
  }
  // Nine is the first code outside the table and must give no shift.
  const T2DCoordinate none = TextAlignmentShift(9, w, h);
  EXPECT_EQ(none.X, 0.0);
  EXPECT_EQ(none.Y, 0.0);
}

TEST(ViewportDrawing, CentreOfGravitySymbol) {
  EXPECT_EQ(CentreOfGravityRadius(4.0, 3.0), 6);
  // Half of 4.0 * 3.0 is the 6 above, but half of 0.25 * 3.0 is only 0.375, so a minimum of 2
  // keeps the symbol visible.
  EXPECT_EQ(CentreOfGravityRadius(0.25, 3.0), 2);
  TColor light = 0, dark = 0;
  // Light is the average of each channel with 255, rounded down: (200 + 255) / 2 = 227. Dark is
  // half the channel.
  CentreOfGravityColours(MakeColor(200, 100, 50), light, dark);
  EXPECT_EQ(light, MakeColor(227, 177, 152));
  EXPECT_EQ(dark, MakeColor(100, 50, 25));
  // A colour of -1 is not blended like the others but gives plain white and black.
  CentreOfGravityColours(-1, light, dark);
  EXPECT_EQ(light, MakeColor(255, 255, 255));
  EXPECT_EQ(dark, MakeColor(0, 0, 0));
}

TEST(ViewportDrawing, CylinderCirclesLieAroundTheAxis) {
  // Segments 2 is raised to three points, the first and last coinciding.
  const auto three = CylinderCircle({0, 0, 0}, {0, 0, 5}, 1.0, 2);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_NEAR(three[0].X, three[2].X, 1e-12);
  EXPECT_NEAR(three[0].Y, three[2].Y, 1e-12);
  // An oblique axis: every point at the radius from P1 and perpendicular to the axis.
  const T3DCoordinate p1{1, 2, 3}, p2{4, -2, 8};
  // This is p2 - p1. A zero dot product with it shows that a point lies in the plane through p1
  // across the axis.
  const T3DCoordinate axis{3, -4, 5};
  for (const T3DCoordinate& p : CylinderCircle(p1, p2, 0.5, 12)) {
    const T3DCoordinate d{p.X - p1.X, p.Y - p1.Y, p.Z - p1.Z};
    EXPECT_NEAR(std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z), 0.5, 1e-12);
    EXPECT_NEAR(d.X * axis.X + d.Y * axis.Y + d.Z * axis.Z, 0.0, 1e-12);
  }
  // An axis along -z still gives a proper circle.
  for (const T3DCoordinate& p : CylinderCircle({0, 0, 0}, {0, 0, -1}, 2.0, 8)) {
    EXPECT_NEAR(std::hypot(p.X, p.Y), 2.0, 1e-12);
    EXPECT_NEAR(p.Z, 0.0, 1e-12);
  }
}

TEST(ViewportDrawing, OffscreenRenderSizes) {
  // With Parent set, the picture takes the proportions of the CW x CH client area and fits inside
  // the request: 1000 x 1000 at 2:1 becomes 1000 x 500, and 1000 x 200 becomes 400 x 200. The
  // smaller of MaxV and MaxR then caps the size with the proportions kept, so 20000 x 10000
  // becomes 8192 x 4096. Limits of 0 mean no limit.
  struct Case {
    int W, H;
    bool Parent;
    int CW, CH, MaxV, MaxR, RW, RH;
  } cases[] = {
      {1000, 1000, true, 400, 200, 16384, 16384, 1000, 500},
      {1000, 1000, false, 400, 200, 16384, 16384, 1000, 1000},
      {1000, 200, true, 400, 200, 16384, 16384, 400, 200},
      {20000, 10000, true, 400, 200, 16384, 8192, 8192, 4096},  // both limits
      {800, 400, true, 400, 200, 0, 0, 800, 400},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    OffscreenRenderSize(c.W, c.H, c.Parent, c.CW, c.CH, c.MaxV, c.MaxR, w, h);
    EXPECT_EQ(w, c.RW) << c.W << "x" << c.H;
    EXPECT_EQ(h, c.RH) << c.W << "x" << c.H;
  }
}

TEST(ViewportDrawing, ImageFileNamesGetTheExtensionWritten) {
  struct Case {
    const char* In;
    TMavaImageFormat Format;
    const char* Out;
  } cases[] = {
      {"/tmp/a.BMP", IfBmp, "/tmp/a.bmp"},      {"/tmp/b.png", IfPng, "/tmp/b.png"},
      {"/tmp/c.tif", IfJpeg, "/tmp/c.jpg"},     {"/tmp/d", IfJpeg, "/tmp/d.jpg"},
      {"/tmp/e.f.Png", IfPng, "/tmp/e.f.png"},  {"/tmp/g.jpeg", IfJpeg, "/tmp/g.jpg"},
  };
  for (const Case& c : cases) {
    // ImageFileFormat rewrites the name it is given, so each case needs its own string. An unknown
    // or absent extension ends up as .jpg.
    std::string name = c.In;
    EXPECT_EQ(ImageFileFormat(name), c.Format) << c.In;
    EXPECT_EQ(name, c.Out);
  }
}

// --- clipping planes -----------------------------------------------------------

TEST(ClippingPlanes, DefaultsFromTheBoxMovedInward) {
  TMavaClippingPlanes p;
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(p.IsSet(i));
  p.SetDefaultsForUnset({0, 0, 0}, {10, 4, 3});
  // A point is kept where A*X + B*Y + C*Z + D is positive. Planes come in pairs for X, Y and Z,
  // the even one at the minimum and the odd one at the maximum. Plane 1 is -X + 9.99, so it keeps
  // X below 9.99, which is the face at 10 moved inward by 0.01.
  const T3DPlane& p1 = p.Planes[1];
  EXPECT_DOUBLE_EQ(p1.A, -1);
  EXPECT_DOUBLE_EQ(p1.D, 9.99);
  const T3DPlane& p4 = p.Planes[4];
  EXPECT_DOUBLE_EQ(p4.C, 1);
  EXPECT_DOUBLE_EQ(p4.D, -0.01);
  // Every plane keeps the box centre; a point beyond a face fails its plane.
  auto side = [](const T3DPlane& Q, const T3DCoordinate& P) { return Q.A * P.X + Q.B * P.Y + Q.C * P.Z + Q.D; };
  for (const T3DPlane& q : p.Planes) EXPECT_GT(side(q, {5, 2, 1.5}), 0);
  EXPECT_LT(side(p.Planes[1], {10, 2, 1.5}), 0);
  EXPECT_LT(side(p.Planes[2], {5, 0, 1.5}), 0);
  // Set planes survive a second call with another box.
  p.Planes[3] = {0, -1, 0, 2};
  // An all-zero plane counts as unset, so the next call fills plane 0 from the new box, while
  // planes 1 and 3 keep their D.
  p.Planes[0] = {};
  p.SetDefaultsForUnset({-5, -5, -5}, {5, 5, 5});
  EXPECT_DOUBLE_EQ(p.Planes[3].D, 2);
  EXPECT_DOUBLE_EQ(p.Planes[0].D, 4.99);
  EXPECT_DOUBLE_EQ(p.Planes[1].D, 9.99);

  // An oblique plane moves along its unit normal.
  const T3DPlane moved = TMavaClippingPlanes::MoveInward({3, 4, 0, -10}, 1.0);
  // The normal (3, 4, 0) has length 5, so a move of 1.0 changes D by 5. Subtracting 1 from D would
  // move the plane by only 0.2.
  EXPECT_NEAR(moved.D, -15, 1e-12);  // the distance from the origin grows from 2 to 3
}

TEST(ClippingPlanes, BoxHandlesLimitsAndOutlines) {
  TMavaClippingPlanes p;
  p.SetDefaultsForUnset({0, 0, 0}, {10, 4, 3});
  // With clipping off the model box comes back unchanged, although the planes are set.
  const TMavaClippingBox off = p.Box({-1, -1, -1}, {1, 1, 1}, false);
  EXPECT_TRUE(off.Valid);
  EXPECT_EQ(off.Max.X, 1.0);
  const TMavaClippingBox on = p.Box({-1, -1, -1}, {20, 20, 20}, true);
  EXPECT_NEAR(on.Min.X, 0.01, 1e-12);
  EXPECT_NEAR(on.Max.X, 9.99, 1e-12);
  EXPECT_NEAR(on.Min.Y, 0.01, 1e-12);
  EXPECT_NEAR(on.Max.Y, 3.99, 1e-12);
  EXPECT_NEAR(on.Max.Z, 2.99, 1e-12);

  // LimitBox cuts the box to the planes and then goes another 0.01 inward. Min X becomes 0.01 +
  // 0.01 = 0.02 and max Y 3.99 - 0.01 = 3.98; max X was inside already and still loses 0.01.
  T3DCoordinate min{-50, -50, -50}, max{8, 50, 50};
  p.LimitBox(min, max);
  EXPECT_NEAR(min.X, 0.02, 1e-12);
  EXPECT_NEAR(max.X, 7.99, 1e-12);  // already below plane 1
  EXPECT_NEAR(max.Y, 3.98, 1e-12);

  // Each handle lies on its own plane, centred between the other two pairs: for plane 0, Y is
  // (0.01 + 3.99) / 2 = 2 and Z is (0.01 + 2.99) / 2 = 1.5.
  const auto h = p.Handles();
  EXPECT_NEAR(h[0].X, 0.01, 1e-12);
  EXPECT_NEAR(h[0].Y, 2.0, 1e-12);
  EXPECT_NEAR(h[0].Z, 1.5, 1e-12);
  EXPECT_NEAR(h[5].Z, 2.99, 1e-12);
  EXPECT_NEAR(h[5].X, 5.0, 1e-12);

  std::array<T3DCoordinate, 4> c;
  ASSERT_TRUE(p.Outline(1, c));
  for (const T3DCoordinate& q : c) EXPECT_NEAR(q.X, 9.99, 1e-12);
  EXPECT_NEAR(c[0].Y, 0.01, 1e-12);
  EXPECT_NEAR(c[1].Y, 3.99, 1e-12);
  EXPECT_NEAR(c[2].Z, 2.99, 1e-12);
  ASSERT_TRUE(p.Outline(4, c));
  for (const T3DCoordinate& q : c) EXPECT_NEAR(q.Z, 0.01, 1e-12);
  // Plane 2 is set, yet it has no outline, so callers must check the result before using the
  // corners.
  EXPECT_FALSE(p.Outline(2, c));

  TMavaClippingPlanes corners;
  corners.SetFromCorners({1, 2, 3}, {4, 5, 6});
  EXPECT_NEAR(corners.CornerA().X, 1.01, 1e-12);
  EXPECT_NEAR(corners.CornerB().Z, 5.99, 1e-12);
}

// --- settings record -------------------------------------------------------------

namespace {

// Saves and reloads under one file version. The position check matters as much as the values: a
// reader that takes more or fewer bytes than the writer wrote would misread whatever follows the
// record.
TMavaViewportSettings RoundTrip(const TMavaViewportSettings& S, std::uint16_t Version, std::int64_t* Size = nullptr) {
  TMavaFileBuffer b;
  b.Version = Version;
  S.SaveBinary(b);
  if (Size != nullptr) *Size = b.Size();
  b.Rewind();
  TMavaViewportSettings r;
  // Preset to true so that a version without the flag must clear it actively; otherwise the Fv380
  // check would pass on a default of false.
  r.ShowAxis = true;
  r.LoadBinary(b);
  EXPECT_FALSE(b.ReadError);
  EXPECT_EQ(b.Position(), b.Size());
  return r;
}

}  // namespace

TEST(ViewportSettings, RecordAtItsGateVersions) {
  TMavaViewportSettings s;
  s.BoxMin = {-1, -2, -3};
  s.BoxMax = {10, 4, 3};
  s.View = VTop;
  s.Angle = 33;
  s.Elevation = 12;
  s.Mode = VmSmooth;
  s.PanX = -7;
  s.PanY = 12;
  s.Zoom = 2.5;
  s.ShowAxis = true;

  // Fv635 keeps the view as a view type with fixed angles.
  std::int64_t size = 0;
  TMavaViewportSettings r = RoundTrip(s, Fv635, &size);
  EXPECT_EQ(r.View, VTop);
  EXPECT_EQ(r.Angle, 90.0);
  EXPECT_EQ(r.Elevation, 90.0);
  EXPECT_EQ(r.Mode, VmSmooth);  // written as 1, read back as smooth
  EXPECT_EQ(r.PanX, -7);
  EXPECT_EQ(r.Zoom, 2.5);
  EXPECT_TRUE(r.ShowAxis);
  // 2 coordinates, 4 integers (view, mode, pans), 3 floats, the light count,
  // two lights of 2 coordinates + 3 bytes, boolean and reserved integer.
  EXPECT_EQ(size, 48 + 16 + 24 + 4 + 2 * (48 + 3) + 1 + 4);

  TMavaFileBuffer b;
  b.Version = Fv635;
  s.SaveBinary(b);
  b.Rewind();
  // Skips the two box corners, each three 8-byte floats, to reach the view integer.
  b.Seek(48);
  std::int32_t view = 0;
  b.LoadInteger(view);
  EXPECT_EQ(view, 2);
  double angle = 0, elevation = 0;
  b.LoadFloat(angle);
  // Read only to move on to the mode, which follows both angles.
  b.LoadFloat(elevation);
  std::int32_t mode = 0;
  b.LoadInteger(mode);
  EXPECT_EQ(angle, 90);
  EXPECT_EQ(mode, 1);

  // From Fv700 everything as it is.
  r = RoundTrip(s, Fv700);
  EXPECT_EQ(r.View, VTop);
  EXPECT_EQ(r.Angle, 33.0);
  EXPECT_EQ(r.Mode, VmSmooth);

  // Below Fv428 modes after zebra fold into shade; below Fv381 no axis flag;
  // below Fv323 no lights.
  s.Mode = VmMaxCurvature;
  s.View = VLeft;
  r = RoundTrip(s, Fv427);
  EXPECT_EQ(r.Mode, VmSmooth);
  EXPECT_EQ(r.View, VRight);  // view types know one side view
  r = RoundTrip(s, Fv380);
  EXPECT_FALSE(r.ShowAxis);
  // Only the size matters here: the record ends after the zoom, with neither light count nor axis
  // flag.
  RoundTrip(s, Fv322, &size);
  EXPECT_EQ(size, 48 + 16 + 24);
  s.Mode = VmShadeZebra;
  EXPECT_EQ(RoundTrip(s, Fv428).Mode, VmShadeZebra);
  s.View = VFront;
  EXPECT_EQ(RoundTrip(s, Fv428).View, VFront);
}

TEST(ViewportSettings, DamagedRecordsReadSafely) {
  TMavaViewportSettings s;
  s.View = VAft;
  s.Mode = VmEnvironmentMap;
  TMavaFileBuffer b;
  b.Version = Fv700;
  s.SaveBinary(b);
  // Every truncation fails the read without crashing and leaves no axis flag.
  for (std::int64_t cut = 0; cut < b.Size(); cut += 7) {
    // Steps of 7 bytes make the cuts fall at varying offsets inside the 4- and 8-byte fields, not
    // just between them. The first cut leaves an empty record, and the loop stops short of the
    // full size, so at least one byte is missing each time.
    TMavaFileBuffer t;
    t.ShowReadError = false;
    t.Version = Fv700;
    t.AddData(b.GetBytes(), cut);
    t.Rewind();
    TMavaViewportSettings r;
    r.LoadBinary(t);
    EXPECT_TRUE(t.ReadError) << cut;
    EXPECT_FALSE(r.ShowAxis);
  }
  // A hostile light count is a read error, not a long loop; a view or mode out
  // of range becomes the default.
  TMavaFileBuffer h;
  h.ShowReadError = false;
  h.Version = Fv700;
  // The values must follow the order SaveBinary uses: corners, view, angle, elevation, mode, two
  // pans, zoom and light count. No lights follow the count.
  h.AddCoordinate({});
  h.AddCoordinate({});
  h.AddInteger(99);
  h.AddFloat(std::nan(""));
  h.AddFloat(0);
  h.AddInteger(250);
  h.AddInteger(0);
  h.AddInteger(0);
  h.AddFloat(-3);
  h.AddInteger(0x7FFFFFFF);
  h.Rewind();
  TMavaViewportSettings r;
  r.LoadBinary(h);
  EXPECT_TRUE(h.ReadError);
  EXPECT_EQ(r.View, VPerspective);
  EXPECT_EQ(r.Mode, VmSmooth);
  // The NaN angle falls back to 0 and the negative zoom to 1, each without affecting the other
  // fields.
  EXPECT_EQ(r.Angle, 0.0);
  EXPECT_EQ(r.Zoom, 1.0);
}

TEST(ViewportSettings, CameraNumbersNoViewCanHaveFallBack) {
  const double NaN = std::nan(""), Inf = std::numeric_limits<double>::infinity();
  // BoxKept tells whether the corners survive; the last three numbers are what the reader must
  // return.
  struct TCase {
    const char* What;
    T3DCoordinate Corner;
    double Angle, Elevation, Zoom;
    bool BoxKept;
    double AngleRead, ElevationRead, ZoomRead;
  };
  const TCase Cases[] = {
      {"ordinary", {-5, -2, 0}, 35, -10, 1e4, true, 35, -10, 1e4},
      {"no number in the box", {NaN, 0, 0}, 35, -10, 2, false, 35, -10, 2},
      {"box far out", {0, 1e300, 0}, 35, -10, 2, false, 35, -10, 2},
      {"huge angle", {-5, -2, 0}, 1e300, -Inf, 2, true, 0, 0, 2},
      {"huge zoom", {-5, -2, 0}, 35, -10, 1e300, true, 35, -10, 1},
  };
  for (const TCase& C : Cases) {
    TMavaViewportSettings s;
    s.BoxMin = C.Corner;
    s.BoxMax = {10, 4, 3};
    s.Angle = C.Angle;
    s.Elevation = C.Elevation;
    s.Zoom = C.Zoom;
    // RoundTrip also requires that no read error is set, so these values are replaced quietly and
    // the rest of the record is still read.
    const TMavaViewportSettings r = RoundTrip(s, Fv700);
    // One bad corner discards the whole box: BoxMax is ordinary in every case but reads back as 0
    // when BoxMin is not usable.
    EXPECT_EQ(r.BoxMax.X, C.BoxKept ? 10.0 : 0.0) << C.What;
    EXPECT_EQ(r.BoxMin.Y, C.BoxKept ? C.Corner.Y : 0.0) << C.What;
    EXPECT_EQ(r.Angle, C.AngleRead) << C.What;
    EXPECT_EQ(r.Elevation, C.ElevationRead) << C.What;
    // A zoom of 1e4 is kept, but 1e300 becomes 1 and is not cut back to the largest zoom.
    EXPECT_EQ(r.Zoom, C.ZoomRead) << C.What;
  }
}
