#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "drawing/MavaOpenGLCamera.h"

namespace {

constexpr double Rad = std::numbers::pi / 180.0;

void ExpectNear(const T3DCoordinate& A, const T3DCoordinate& B, double Tol) {
  EXPECT_NEAR(A.X, B.X, Tol);
  EXPECT_NEAR(A.Y, B.Y, Tol);
  EXPECT_NEAR(A.Z, B.Z, Tol);
}

TMavaOpenGLCamera Framed(TMavaView View, const T3DCoordinate& Min, const T3DCoordinate& Max) {
  TMavaOpenGLCamera c;
  c.View = View;
  c.FrameBox(Min, Max);
  return c;
}

}  // namespace

// The perspective eye lies on a sphere of the box diagonal about the centre,
// at the angle and elevation: eye - C = D (cos E cos A, -cos E sin A, sin E),
// up = (-sin E cos A, sin E sin A, cos E).
TEST(Camera, PerspectiveEyeAndUpFollowAngleAndElevation) {
  const T3DCoordinate min{-2, -1, 0}, max{6, 3, 2};
  const double d = Distance3D(min, max);
  const T3DCoordinate c = MidPoint(min, max);
  for (const auto& [a, e] : {std::pair{20.0, 20.0}, {0.0, 0.0}, {90.0, 0.0}, {-45.0, 60.0}, {180.0, -30.0}}) {
    SCOPED_TRACE(testing::Message() << "angle " << a << " elevation " << e);
    TMavaOpenGLCamera cam;
    cam.SetAngle(a);
    cam.SetElevation(e);
    cam.FrameBox(min, max);
    const double ca = std::cos(a * Rad), sa = std::sin(a * Rad), ce = std::cos(e * Rad), se = std::sin(e * Rad);
    ExpectNear(SubtractPoints(cam.Eye(), c), {d * ce * ca, -d * ce * sa, d * se}, 1e-12);
    ExpectNear(cam.Up(), {-se * ca, se * sa, ce}, 1e-12);
  }
  // The defaults look from in front (+x), from the negative-y side and from above.
  TMavaOpenGLCamera cam;
  EXPECT_EQ(cam.Angle(), 20.0);
  EXPECT_EQ(cam.Elevation(), 20.0);
  cam.FrameBox(min, max);
  const T3DCoordinate eye = SubtractPoints(cam.Eye(), c);
  EXPECT_GT(eye.X, 0);
  EXPECT_LT(eye.Y, 0);
  EXPECT_GT(eye.Z, 0);
}

TEST(Camera, OrthographicViewsLookAlongTheAxes) {
  const T3DCoordinate min{0, 0, 0}, max{8, 4, 2};
  const T3DCoordinate c{4, 2, 1};
  struct TCase {
    TMavaView View;
    T3DCoordinate Eye, Up;
  };
  for (const TCase& t : {TCase{VLeft, {4, 4, 1}, {0, 0, 1}}, TCase{VRight, {4, 0, 1}, {0, 0, 1}},
                         TCase{VFront, {8, 2, 1}, {0, 0, 1}}, TCase{VAft, {0, 2, 1}, {0, 0, 1}},
                         TCase{VTop, {4, 2, 2}, {0, 1, 0}}, TCase{VBottom, {4, 2, 0}, {0, -1, 0}}}) {
    SCOPED_TRACE(static_cast<int>(t.View));
    const TMavaOpenGLCamera cam = Framed(t.View, min, max);
    ExpectNear(cam.Centre, c, 0);
    ExpectNear(cam.Eye(), t.Eye, 1e-15);
    ExpectNear(cam.Up(), t.Up, 0);
  }
}

TEST(Camera, OrthographicHalfSizes) {
  // Box 4 x 2 x 1: diagonal sqrt(21); the body plan (front, aft) uses the
  // diagonal of y and z only, sqrt(5).
  const double h = std::sqrt(21.0) / 2, hb = std::sqrt(5.0) / 2;
  struct TCase {
    TMavaView View;
    double Aspect, Left, Right, Bottom, Top;
  };
  for (const TCase& t : {TCase{VTop, 1.0, -h, h, -h, h}, TCase{VTop, 2.0, -h, h, -h / 2, h / 2},
                         TCase{VLeft, 0.5, -h / 2, h / 2, -h, h}, TCase{VFront, 2.0, -hb, hb, -hb / 2, hb / 2},
                         TCase{VAft, 0.25, -hb / 4, hb / 4, -hb, hb}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(t.View) << " aspect " << t.Aspect);
    const TMavaOpenGLCamera cam = Framed(t.View, {0, 0, 0}, {4, 2, 1});
    double l, r, b, tp;
    cam.OrthoBounds(t.Aspect, l, r, b, tp);
    EXPECT_NEAR(l, t.Left, 1e-15);
    EXPECT_NEAR(r, t.Right, 1e-15);
    EXPECT_NEAR(b, t.Bottom, 1e-15);
    EXPECT_NEAR(tp, t.Top, 1e-15);
  }
  // Without autofit, zoom or pan the half sizes are what the window shows:
  // the box's right end (x = 4) of a plan in a 200 x 100 window lands at
  // 100 + 2 / h * 100 pixels.
  TMavaOpenGLCamera cam = Framed(VTop, {0, 0, 0}, {4, 2, 1});
  cam.AutoFit = false;
  cam.SetupProjection(200, 100);
  EXPECT_NEAR(cam.Project({4, 1, 0.5}).X, 100 + 2 / h * 100, 1e-9);
  EXPECT_NEAR(cam.Project({2, 2, 0.5}).Y, 50 - 1 / (h / 2) * 50, 1e-9);
}

TEST(Camera, ModelAspectAndAutofitScale) {
  const T3DCoordinate min{0, 0, 0}, max{6, 3, 2};
  EXPECT_DOUBLE_EQ(ModelAspect(VPerspective, min, max), 3.0);
  EXPECT_DOUBLE_EQ(ModelAspect(VPerspective, min, {1, 1, 2}), 1.0);  // at least 1
  EXPECT_DOUBLE_EQ(ModelAspect(VLeft, min, max), 3.0);
  EXPECT_DOUBLE_EQ(ModelAspect(VFront, min, max), 1.5);
  EXPECT_DOUBLE_EQ(ModelAspect(VTop, min, max), 2.0);
  EXPECT_DOUBLE_EQ(ModelAspect(VTop, min, {6, 0, 2}), 1.0);  // divisor 0
  EXPECT_DOUBLE_EQ(ModelAspect(VAft, min, {6, 3, 0}), 1.0);

  struct TCase {
    bool Perspective;
    double A, M, S;
  };
  for (const TCase& t : {
           TCase{true, 0.5, 1.0, 0.5},   // window narrower than the model: the window's aspect
           TCase{true, 2.0, 1.5, 1.5},   // wider: the model's
           TCase{true, 0.0, 1.0, 0.0},   // no window
           TCase{false, 2.0, 1.5, 0.75}, // wide window, wide model: m / a
           TCase{false, 2.0, 0.5, 0.5},  // wide window, tall model: 1 / a
           TCase{false, 0.8, 0.5, 1.0},  // tall window, taller model
           TCase{false, 1.0, 1.0, 1.0},  // equal
           TCase{false, 0.5, 2.0, 0.5},  // tall window, wide model: a
           TCase{false, 0.5, 0.8, 0.625},// tall window, less tall model: a / m
           TCase{false, 2.0, 3.0, 1.0},  // wide window, wider model
           TCase{false, 0.0, 2.0, 1.0},  // no window
       }) {
    SCOPED_TRACE(testing::Message() << t.Perspective << " a " << t.A << " m " << t.M);
    EXPECT_DOUBLE_EQ(AutoFitScale(t.Perspective, t.A, t.M), t.S);
  }
}

// Zooming to the extents shows the whole box in every view, whatever the
// window's shape: a long hull away from the origin, seen in perspective
// nearly end-on, kept its near end outside the window.
TEST(Camera, AFitShowsTheWholeBoxInEveryView) {
  const T3DCoordinate Lo{-10, -6, -1}, Hi{110, 6, 9};
  struct TSize {
    std::int32_t W, H;
  };
  for (TMavaView View : {VPerspective, VLeft, VRight, VFront, VAft, VTop, VBottom})
    for (auto [Angle, Elevation] : {std::pair{20.0, 20.0}, {-70.0, 30.0}, {5.0, 10.0}, {160.0, -25.0}})
      for (const TSize& Size : {TSize{400, 400}, TSize{800, 300}, TSize{300, 700}, TSize{1200, 250}}) {
        SCOPED_TRACE(testing::Message() << "view " << View << " angle " << Angle << " elevation " << Elevation
                                        << " window " << Size.W << "x" << Size.H);
        TMavaOpenGLCamera C;
        C.View = View;
        C.SetAngle(Angle);
        C.SetElevation(Elevation);
        C.FrameBox(Lo, Hi);
        C.SetupProjection(Size.W, Size.H);
        double Left = 1e9, Right = -1e9, Top = 1e9, Bottom = -1e9;
        for (int k = 0; k < 8; ++k) {
          const T3DCoordinate P = C.Project({k & 1 ? Hi.X : Lo.X, k & 2 ? Hi.Y : Lo.Y, k & 4 ? Hi.Z : Lo.Z});
          EXPECT_GE(P.Z, 0.0);
          EXPECT_LE(P.Z, 1.0);
          Left = std::min(Left, P.X), Right = std::max(Right, P.X);
          Top = std::min(Top, P.Y), Bottom = std::max(Bottom, P.Y);
        }
        EXPECT_GE(Left, -1e-6);
        EXPECT_LE(Right, Size.W + 1e-6);
        EXPECT_GE(Top, -1e-6);
        EXPECT_LE(Bottom, Size.H + 1e-6);
        // And it still fills the window one way or the other (a box seen
        // end-on in perspective fills less: the fit frames the sphere about it).
        EXPECT_GT(std::max((Right - Left) / Size.W, (Bottom - Top) / Size.H), View == VPerspective ? 0.2 : 0.5);
      }
}

TEST(Camera, NearAndFarPlanes) {
  const T3DCoordinate min{0, 0, 0}, max{4, 4, 2};
  const double d = 6.0;  // diagonal
  // Orthographic: near = |eye - C| - r, far = near + 2 D; the plan's eye is
  // dz / 2 = 1 above the centre and r = D / 2.
  {
    const TMavaOpenGLCamera cam = Framed(VTop, min, max);
    double n, f;
    cam.NearFar(n, f);
    EXPECT_DOUBLE_EQ(n, 1 - 3.0);
    EXPECT_DOUBLE_EQ(f, 1 - 3.0 + 12.0);
  }
  // Perspective with the eye D from the centre: near = D - 1.1 D / 2.
  TMavaOpenGLCamera cam = Framed(VPerspective, min, max);
  double n, f;
  cam.NearFar(n, f);
  EXPECT_DOUBLE_EQ(n, d - 1.1 * d / 2);
  EXPECT_DOUBLE_EQ(f, n + 2 * d);
  // With the eye inside 1.1 times the distance to the farther box corner the
  // near distance would be 0, which leaves no depth resolution; it stays at
  // far * 1e-4 and the depth mapping and unprojection stay finite.
  cam.Centre = {0, 0, 0};
  cam.UpdateCamera(min, max);
  cam.NearFar(n, f);
  EXPECT_DOUBLE_EQ(f, 2 * d);
  EXPECT_DOUBLE_EQ(n, 2 * d * 1e-4);
  cam.SetupProjection(300, 200);
  EXPECT_DOUBLE_EQ(cam.Near(), n);
  const T3DCoordinate p = cam.UnProject(150, 100, 0.5);
  EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z));
  EXPECT_NEAR(cam.Project(p).Z, 0.5, 1e-9);
}

TEST(Camera, FrameBoxOfEmptyFlatAndPointContent) {
  // Content that left the start box untouched (Max < Min everywhere).
  TMavaOpenGLCamera cam = Framed(VPerspective, {1e10, 1e10, 1e10}, {-1e10, -1e10, -1e10});
  ExpectNear(cam.BoxMin(), {0, 0, 0}, 0);
  ExpectNear(cam.BoxMax(), {1, 1, 1}, 0);
  ExpectNear(cam.Centre, {0.5, 0.5, 0.5}, 0);

  // Flat content (all z equal): z gets a third of the diagonal about its middle.
  cam = Framed(VPerspective, {0, 0, 2}, {3, 4, 2});
  ExpectNear(cam.BoxMin(), {0, 0, 2 - 5.0 / 6}, 1e-15);
  ExpectNear(cam.BoxMax(), {3, 4, 2 + 5.0 / 6}, 1e-15);
  ExpectNear(cam.Centre, {1.5, 2, 2}, 1e-15);

  // An axis thinner than a thousandth of the diagonal counts as flat too;
  // one just above it stays.
  cam = Framed(VTop, {0, 0, 0}, {10, 0.0099, 0.0101});
  EXPECT_NEAR(cam.BoxMax().Y - cam.BoxMin().Y, std::sqrt(100 + 0.0099 * 0.0099 + 0.0101 * 0.0101) / 3, 1e-12);
  EXPECT_DOUBLE_EQ(cam.BoxMax().Z - cam.BoxMin().Z, 0.0101);

  // A single point gets a unit box about it instead of a camera without size.
  cam = Framed(VFront, {2, 2, 2}, {2, 2, 2});
  ExpectNear(cam.BoxMin(), {1.5, 1.5, 1.5}, 0);
  ExpectNear(cam.BoxMax(), {2.5, 2.5, 2.5}, 0);
  cam.SetupProjection(100, 100);
  EXPECT_NEAR(cam.Project({2, 2, 2}).X, 50, 1e-9);
}

TEST(Camera, ZoomAndPan) {
  TMavaOpenGLCamera cam;
  EXPECT_FALSE(cam.IsZoomedOrPanned());
  cam.PanX = 10;
  cam.PanY = -5;
  cam.SetZoom(2.5);  // pans scale with the zoom, halves rounded to even
  EXPECT_EQ(cam.PanX, 25);
  EXPECT_EQ(cam.PanY, -12);
  EXPECT_TRUE(cam.IsZoomedOrPanned());

  cam.SetZoom(9999.0);
  cam.ZoomIn();
  EXPECT_EQ(cam.Zoom(), TMavaOpenGLCamera::MaxZoom);
  cam.ZoomIn();
  EXPECT_EQ(cam.Zoom(), TMavaOpenGLCamera::MaxZoom);
  cam.SetZoom(20000.0);  // the setter itself does not limit
  EXPECT_EQ(cam.Zoom(), 20000.0);
  cam.SetZoom(1e-6);
  cam.ZoomOut();
  EXPECT_NEAR(cam.Zoom(), 1e-6 / 1.04, 1e-18);

  TMavaOpenGLCamera still;
  still.SetZoom(1.0 + 1e-7);
  EXPECT_FALSE(still.IsZoomedOrPanned());

  // A pan set far out and zoomed back in cannot be held in 32 bits: it stays
  // at the limit on its own side instead of wrapping to the other.
  TMavaOpenGLCamera far;
  far.SetZoom(1e-12);
  far.PanX = 3;
  far.PanY = -3;
  far.SetZoom(1.0);
  EXPECT_EQ(far.PanX, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(far.PanY, std::numeric_limits<std::int32_t>::min());
}

// The camera's projection and unprojection agree with GLU's on the camera's
// own matrices, for every view, window shape, zoom, pan and model
// transformation.
TEST(Camera, ProjectAndUnProjectAgreeWithGlu) {
  std::mt19937 random(2026);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto range = [&](double Lo, double Hi) { return Lo + (Hi - Lo) * unit(random); };
  for (int k = 0; k < 300; ++k) {
    SCOPED_TRACE(k);
    TMavaOpenGLCamera cam;
    cam.View = static_cast<TMavaView>(k % 7);
    cam.SetAngle(range(-180, 180));
    cam.SetElevation(range(-89, 89));
    cam.AutoFit = k % 3 != 0;
    const T3DCoordinate min{range(-50, 0), range(-20, 0), range(-10, 0)};
    const T3DCoordinate max{min.X + range(0.1, 100), min.Y + range(0.1, 40), min.Z + range(0.1, 20)};
    cam.FrameBox(min, max);
    cam.SetZoom(range(0.2, 20));
    cam.PanX = static_cast<int>(range(-300, 300));
    cam.PanY = static_cast<int>(range(-300, 300));
    const int w = static_cast<int>(range(50, 2000)), h = static_cast<int>(range(50, 1500));
    TMavaOpenGLCamera::TModelTransformation transformation;
    if (k % 4 == 0)
      transformation = [&](TMavaTransformationMatrix& M, T3DCoordinate&) {
        // A heel about x and a shift, as a floating position would give.
        const double phi = range(-0.5, 0.5);
        M.M[1][1] = std::cos(phi), M.M[1][2] = -std::sin(phi);
        M.M[2][1] = std::sin(phi), M.M[2][2] = std::cos(phi);
        M.M[2][3] = range(-3, 3);
      };
    cam.SetupProjection(w, h, transformation);
    const GLint viewport[4] = {0, 0, w, h};

    const T3DCoordinate p{range(min.X, max.X), range(min.Y, max.Y), range(min.Z, max.Z)};
    GLdouble wx, wy, wz;
    ASSERT_EQ(gluProject(p.X, p.Y, p.Z, cam.ModelviewMatrix().data(), cam.ProjectionMatrix().data(), viewport, &wx,
                         &wy, &wz),
              GL_TRUE);
    const T3DCoordinate q = cam.Project(p);
    EXPECT_NEAR(q.X, wx, 1e-9);
    EXPECT_NEAR(q.Y, h - wy, 1e-9);
    EXPECT_NEAR(q.Z, wz, 1e-9);

    const int x = static_cast<int>(range(0, w)), y = static_cast<int>(range(1, h));
    const double depth = unit(random);
    GLdouble ox, oy, oz;
    ASSERT_EQ(gluUnProject(x, h - y, depth, cam.ModelviewMatrix().data(), cam.ProjectionMatrix().data(), viewport,
                           &ox, &oy, &oz),
              GL_TRUE);
    const T3DCoordinate u = cam.UnProject(x, y, depth);
    const double scale = std::max({1.0, std::fabs(ox), std::fabs(oy), std::fabs(oz)});
    EXPECT_NEAR(u.X, ox, 1e-9 * scale);
    EXPECT_NEAR(u.Y, oy, 1e-9 * scale);
    EXPECT_NEAR(u.Z, oz, 1e-9 * scale);
  }
}

TEST(Camera, UnProjectClampsDepthAndTakesTheTopRowAsTheSecond) {
  TMavaOpenGLCamera cam = Framed(VPerspective, {0, 0, 0}, {10, 4, 3});
  cam.SetupProjection(400, 300);
  ExpectNear(cam.UnProject(120, 80, -0.5), cam.UnProject(120, 80, 0.0), 0);
  ExpectNear(cam.UnProject(120, 80, 2.0), cam.UnProject(120, 80, 1.0), 0);
  ExpectNear(cam.UnProject(120, 0, 0.3), cam.UnProject(120, 1, 0.3), 0);
  // The pick ray runs from the near to the far plane through the pixel.
  T3DCoordinate n, f;
  cam.PickRay(200, 150, n, f);
  EXPECT_NEAR(cam.Project(n).Z, 0.0, 1e-9);
  EXPECT_NEAR(cam.Project(f).Z, 1.0, 1e-9);
  EXPECT_NEAR(cam.Project(f).X, 200.0, 1e-6);
  EXPECT_NEAR(cam.Project(f).Y, 150.0, 1e-6);
}

// The windows the program opens show the profile from the right and the
// plan from the top: both put the bow (the larger x) on the right, and the
// deck above the keel and starboard (negative y) below the centre line.
TEST(Camera, ProfileAndPlanWindowsShowTheBowOnTheSameSide) {
  const T3DCoordinate min{0, -4, 0}, max{40, 4, 5};
  for (TMavaView View : {VRight, VTop}) {
    SCOPED_TRACE(static_cast<int>(View));
    TMavaOpenGLCamera cam = Framed(View, min, max);
    cam.SetupProjection(400, 200);
    const T3DCoordinate Stern = cam.Project({0, 0, 0}), Bow = cam.Project({40, 0, 0});
    EXPECT_GT(Bow.X, Stern.X + 100);
    if (View == VRight) EXPECT_LT(cam.Project({20, 0, 5}).Y, cam.Project({20, 0, 0}).Y);
  }
  // The left view, still offered by the bar, is the mirror image.
  TMavaOpenGLCamera left = Framed(VLeft, min, max);
  left.SetupProjection(400, 200);
  EXPECT_LT(left.Project({40, 0, 0}).X, left.Project({0, 0, 0}).X);
}

// Zoom to fit leaves a margin: the ends of a long hull in a wide profile
// window, and its keel and deck in a tall one, stay 4 % of the window
// inside the frame, in every view at zoom 1.
TEST(Camera, FittedBoxesKeepAMarginToTheFrame) {
  const T3DCoordinate min{0, -4, 0}, max{40, 4, 5};
  for (TMavaView View : {VPerspective, VLeft, VRight, VFront, VAft, VTop, VBottom})
    for (auto [W, H] : {std::pair{400, 200}, {200, 400}, {300, 300}}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(View) << " " << W << "x" << H);
      TMavaOpenGLCamera cam = Framed(View, min, max);
      cam.SetupProjection(W, H);
      double Left = W, Right = 0, Top = H, Bottom = 0;
      for (int k = 0; k < 8; ++k) {
        const T3DCoordinate P = cam.Project({k & 1 ? max.X : min.X, k & 2 ? max.Y : min.Y, k & 4 ? max.Z : min.Z});
        Left = std::min(Left, P.X), Right = std::max(Right, P.X);
        Top = std::min(Top, P.Y), Bottom = std::max(Bottom, P.Y);
      }
      EXPECT_GE(Left, 0.04 * W - 1e-9);
      EXPECT_LE(Right, 0.96 * W + 1e-9);
      EXPECT_GE(Top, 0.04 * H - 1e-9);
      EXPECT_LE(Bottom, 0.96 * H + 1e-9);
      // ... and a plane view still fills most of the window one way.
      if (View != VPerspective)
        EXPECT_TRUE(Right - Left > 0.6 * W || Bottom - Top > 0.6 * H) << Left << " " << Right << " " << Top << " "
                                                                      << Bottom;
    }
}
