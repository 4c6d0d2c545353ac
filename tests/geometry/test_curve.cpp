/*
 * Checks the curve base class against formulas whose answers can be worked out by hand.
 * TFormulaCurve overrides Value with a function, and the inherited methods use it to find
 * crossings, lengths, curvature and cursor distances, while the stored points serve the tests of
 * storage and point markers. Drawing and picking go to recording viewports, which log the calls in
 * order; a test reads that log back by operation name and compares pixels, colours and sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "geometry/MavaCurve.h"
#include "support/RecordingViewports.h"

namespace {
// Curves with a closed-form Value: the points are only stored, not used.
class TFormulaCurve : public TMavaCurve {
public:
  TFormulaCurve() = default;
  std::function<T3DCoordinate(double)> F;
  // F must be set before the two Add calls evaluate it. They leave a new curve with exactly two
  // points; for Line these are (0, 0, 0) and (4, 2, 0).
  static std::unique_ptr<TFormulaCurve> Create(std::function<T3DCoordinate(double)> F) {
    auto c = Make<TFormulaCurve>();
    c->F = std::move(F);
    c->Add(c->F(0.0));
    c->Add(c->F(1.0));
    return c;
  }
  T3DCoordinate Value(double T) override { return F(T); }
  // Descendants pass their own stored points back in (closing a ring, doubling a knuckle).
  void AddOwnPoint(int I) { Add(Points[I]); }
  void InsertOwnPoint(int At, int I) { InsertPoint(At, Points[I]); }

protected:
  const char* ClassName() const override { return "TFormulaCurve"; }
  // The new instance has no formula, and calling an empty std::function throws
  // std::bad_function_call, so F has to be set before Value is used.
  std::unique_ptr<TMavaEntity> NewInstance() const override { return Make<TFormulaCurve>(); }
};

T3DCoordinate Circle(double T) {  // radius 2 around the origin, once round
  const double a = 2 * std::numbers::pi * T;
  return {2 * std::cos(a), 2 * std::sin(a), 0};
}
T3DCoordinate Line(double T) { return {4 * T, 2 * T, 0}; }
}  // namespace

TEST(Curve, FragmentsAndCapacity) {
  auto c = TFormulaCurve::Create(Line);
  c->SetFragments(20000);
  EXPECT_EQ(c->GetFragments(), 10000);
  c->SetFragments(1);
  EXPECT_EQ(c->GetFragments(), 2);
  auto d = TFormulaCurve::Create(Line);
  while (d->GetNumberOfPoints() < 25) d->Add({1, 1, 1});
  EXPECT_EQ(d->GetCapacity(), 25);
  d->Add({2, 2, 2});
  EXPECT_EQ(d->GetCapacity(), 50);
  d->InsertPoint(1, {7, 7, 7});
  EXPECT_EQ(d->GetPoint(1).X, 7.0);
  EXPECT_EQ(d->GetPoint(2).X, 4.0);
  d->DeletePoint(1);
  EXPECT_EQ(d->GetPoint(1).X, 4.0);
  EXPECT_EQ(d->GetNumberOfPoints(), 26);

  // A point of the curve itself stays intact when the array grows or shifts under it.
  while (d->GetNumberOfPoints() < d->GetCapacity()) d->Add({3, 3, 3});
  d->AddOwnPoint(0);
  EXPECT_EQ(d->GetPoint(d->GetNumberOfPoints() - 1).X, 0.0);
  while (d->GetNumberOfPoints() < d->GetCapacity()) d->Add({3, 3, 3});
  // Point 0 has X 0 and point 1 has X 4. If the insert read its argument after shifting the array,
  // the reference to index 1 would yield the old point 0, and the check below would see 0.
  d->InsertOwnPoint(0, 1);
  EXPECT_EQ(d->GetPoint(0).X, 4.0);
}

TEST(Curve, FSetPointOutsideThePointsThrows) {
  auto c = TFormulaCurve::Create(Line);
  try {
    // Two points give the indexes 0 and 1, so 2 is the first one outside. The class part of the
    // message matches what ClassName returns.
    c->FSetPoint(2, {0, 0, 0});
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds in TFormulaCurve.FSetPoint. (2).");
  }
}

TEST(Curve, IntersectPlaneOfACircle) {
  auto c = TFormulaCurve::Create(Circle);
  TMavaIntersectionData out;
  ASSERT_TRUE(c->IntersectPlane({1, 0, 0, -1}, out));  // x = 1 at +-60 degrees
  ASSERT_EQ(out.NumberOfIntersections, 2);
  EXPECT_NEAR(out.Parameters[0], 1.0 / 6, 1e-5);
  EXPECT_NEAR(out.Parameters[1], 5.0 / 6, 1e-5);
  EXPECT_NEAR(out.Points[0].X, 1.0, 1e-5);
  EXPECT_NEAR(out.Points[0].Y, std::sqrt(3.0), 1e-5);
  EXPECT_NEAR(out.Points[1].Y, -std::sqrt(3.0), 1e-5);
  // An oblique plane x + y = 1: closed-form crossings at cos(a - 45deg) = 1 / (2 sqrt 2).
  ASSERT_TRUE(c->IntersectPlane({1, 1, 0, -1}, out));
  ASSERT_EQ(out.NumberOfIntersections, 2);
  const double d = std::acos(1 / (2 * std::sqrt(2.0)));
  EXPECT_NEAR(out.Parameters[0], (std::numbers::pi / 4 + d) / (2 * std::numbers::pi), 1e-5);
  // 45 - 69.3 degrees is negative, about -0.0675 of a turn, so adding 1 brings the parameter into
  // the range 0 to 1, near 0.9325.
  EXPECT_NEAR(out.Parameters[1], (std::numbers::pi / 4 - d) / (2 * std::numbers::pi) + 1, 1e-5);
  EXPECT_NEAR(out.Points[1].X + out.Points[1].Y, 1.0, 1e-5);
}

TEST(Curve, IntersectPlaneStartOnPlaneAndTouching) {
  // y = t(t - 0.305) is zero at t = 0 and t = 0.305, so the first crossing is the start point
  // itself, with no change of sign before it.
  auto crossing = TFormulaCurve::Create([](double t) { return T3DCoordinate{t, t * t - 0.305 * t, 0}; });
  TMavaIntersectionData out;
  ASSERT_TRUE(crossing->IntersectPlane({0, 1, 0, 0}, out));
  ASSERT_EQ(out.NumberOfIntersections, 2);
  EXPECT_EQ(out.Parameters[0], 0.0);
  EXPECT_NEAR(out.Parameters[1], 0.305, 1e-5);
  // The lowest y is 1e-5, at t = 0.505, so the curve comes close to the plane y = 0 but does not
  // reach it. The call must return false and also clear the two crossings left in out.
  auto touching = TFormulaCurve::Create([](double t) { return T3DCoordinate{t, (t - 0.505) * (t - 0.505) + 1e-5, 0}; });
  EXPECT_FALSE(touching->IntersectPlane({0, 1, 0, 0}, out));
  EXPECT_EQ(out.NumberOfIntersections, 0);
}

TEST(Curve, LengthsAndParameterAtLengthFraction) {
  auto line = TFormulaCurve::Create(Line);
  EXPECT_NEAR(line->Length(0, 1), std::sqrt(20.0), 1e-12);
  // Bounds in falling order still give a positive length, here half of the whole.
  EXPECT_NEAR(line->Length(1, 0.5), std::sqrt(20.0) / 2, 1e-12);
  EXPECT_DOUBLE_EQ(line->ParameterAtLengthFraction(0.5, 1e-6), 0.5);
  EXPECT_EQ(line->ParameterAtLengthFraction(-1, 1e-6), 0.0);
  EXPECT_EQ(line->ParameterAtLengthFraction(2, 1e-6), 1.0);
  // Uneven speed: the length up to t is t squared.
  auto uneven = TFormulaCurve::Create([](double t) { return T3DCoordinate{t * t, 0, 0}; });
  EXPECT_NEAR(uneven->ParameterAtLengthFraction(0.25, 1e-9), 0.5, 1e-8);
  auto circle = TFormulaCurve::Create(Circle);
  circle->SetFragments(10000);
  // An inscribed polygon of 10000 chords is about 2e-7 shorter than the circumference 4 pi, which
  // fits in the tolerance of 1e-6.
  EXPECT_NEAR(circle->Length(0, 1), 4 * std::numbers::pi, 1e-6);
}

TEST(Curve, CurvatureAndNormal) {
  auto line = TFormulaCurve::Create(Line);
  T3DCoordinate p, n;
  EXPECT_EQ(line->Curvature(0.3, p, n), 0.0);
  // A straight line has no side to bend to, so the normal is the zero vector and callers cannot
  // count on unit length.
  EXPECT_EQ(n.X, 0.0);
  EXPECT_EQ(n.Y, 0.0);
  auto circle = TFormulaCurve::Create(Circle);
  const double k = circle->Curvature(0.25, p, n);  // at (0, 2): centre straight below
  EXPECT_NEAR(k, 0.5, 1e-3);
  EXPECT_NEAR(n.Y, -1.0, 1e-6);
  EXPECT_NEAR(circle->Normal(0.25).Y, -1.0, 1e-6);
  // The derivatives clamp to the parameter range at the ends.
  const T3DCoordinate d = line->FirstDerivative(1.0);
  EXPECT_NEAR(d.X, 4.0, 1e-9);
}

TEST(Curve, PickingIn2DAndGL) {
  TRecordingViewport vp;  // pixel (100 + 10x, 100 - 10y)
  auto line = TFormulaCurve::Create([](double t) { return T3DCoordinate{4 * t, 0, 0}; });
  EXPECT_EQ(line->DistanceToCursor(120, 103, vp), 3);
  EXPECT_EQ(line->DistanceToCursor(120, 50, vp), 50);
  // Beyond the end: samples that round to the end pixel measure to that pixel.
  EXPECT_EQ(line->DistanceToCursor(160, 100, vp), 20);
  EXPECT_EQ(line->DistanceToCursor(-1, 100, vp), NotPicked);   // outside the client area

  TRecordingOpenGLViewport gl;
  T3DCoordinate point;
  double depth;
  EXPECT_NEAR(line->DistanceToCursorGL(125, 104, gl, point, depth), 4.0, 1e-9);
  EXPECT_NEAR(point.X, 2.5, 1e-9);
  EXPECT_NEAR(depth, 0.5, 1e-12);
  // A single point is picked where it is.
  auto dot = TFormulaCurve::Create(Line);
  dot->DeletePoint(1);
  // The stored point sits at pixel (100, 100), 3 and 4 pixels from the cursor, hence 5. The
  // formula's whole line would pass at about 4.92, so this value shows that a curve of one point
  // is not sampled through Value.
  EXPECT_DOUBLE_EQ(dot->DistanceToCursorGL(103, 104, gl, point, depth), 5.0);
  EXPECT_EQ(point.X, 0.0);
  EXPECT_EQ(dot->DistanceToCursor(103, 104, vp), 5);
}

TEST(Curve, Draw2DWithTransformAndWithComb) {
  auto line = TFormulaCurve::Create(Line);
  line->SetFragments(3);
  line->Color = 0x0000FF;
  line->PenWidth = 2.5f;
  line->OnTransformPoint = [](const T3DCoordinate& s, T3DCoordinate& d) { d = {s.X, s.Y + 1, s.Z}; };
  TRecordingViewport vp;
  line->Draw(vp);
  auto polylines = vp.CallsOf("DrawPolyline2D");
  ASSERT_EQ(polylines.size(), 1u);
  // Fragments counts the sampled points, not the segments between them, so 3 gives three pixels.
  ASSERT_EQ(polylines[0].Pixels.size(), 3u);
  EXPECT_EQ(polylines[0].Pixels[2].X, 140);
  EXPECT_EQ(polylines[0].Pixels[2].Y, 70);  // y = 2 + 1 moved by the event
  // The values are width, red, green, blue and alpha: 2.5 rounds half to even to 2, and red is the
  // low byte of the colour.
  EXPECT_EQ(polylines[0].Values, (std::vector<double>{2, 255, 0, 0, 255}));

  auto circle = TFormulaCurve::Create(Circle);
  circle->ShowCurvature = true;
  circle->CurvatureScale = 1.0;
  TRecordingViewport comb;
  TFloatArray params;
  for (int i = 0; i < 10; ++i) params.push_back(i / 9.0);
  circle->DrawCurvature(params, 10, comb);
  auto teeth = comb.CallsOf("DrawLine2D");
  ASSERT_EQ(teeth.size(), 4u);  // k = 1, 4, 8 and 10
  EXPECT_EQ(teeth[0].Values, (std::vector<double>{1, 255, 0, 255, 255}));
  // The comb stands outside the circle: 2 * curvature * scale = 1 unit = 10 pixels.
  const TMavaIntPoint foot = teeth[1].Pixels[0], tip = teeth[1].Pixels[1];
  EXPECT_NEAR(std::hypot(tip.X - 100.0, tip.Y - 100.0) - std::hypot(foot.X - 100.0, foot.Y - 100.0), 10.0, 1.5);
  EXPECT_EQ(comb.CallsOf("DrawPolyline2D").size(), 2u);
}

TEST(Curve, ShowPointsNumbersTheDefiningPoints) {
  auto line = TFormulaCurve::Create(Line);
  line->ShowPoints = true;
  TRecordingViewport vp;
  line->Draw(vp);
  auto texts = vp.CallsOf("TextOut");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].Text, "1");
  EXPECT_EQ(texts[1].Pixels[0].X, 143);
  EXPECT_EQ(vp.CallsOf("Rectangle").size(), 2u);
  auto outline = vp.CallsOf("Polyline");
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0].Values, (std::vector<double>{255, 1}));  // red, width 1
  EXPECT_EQ(vp.FontName, "small fonts");
  EXPECT_EQ(vp.BrushStyle, bsClear);
}

TEST(Curve, DrawGLRestoresLightingAndBandsInWireFrame) {
  auto circle = TFormulaCurve::Create(Circle);
  circle->ShowCurvature = true;
  TRecordingOpenGLViewport gl;
  gl.Mode = VmWireFrame;
  circle->DrawGL(gl, nullptr);
  // Polygon fill and depth mask are set before the QuadStrip and again in reverse order after it.
  // Lighting is set before the first strip and once more at the very end, so later drawing does
  // not inherit the curve's state.
  const std::vector<std::string> expected = {"SetColor",     "SetLighting",    "SetLineWidth", "LineStrip",
                                             "SetPolygonFill", "SetDepthMask", "SetColor",     "QuadStrip",
                                             "SetDepthMask", "SetPolygonFill", "SetColor",     "LineStrip",
                                             "SetColor",     "SetLineWidth",   "Lines",        "SetLighting"};
  EXPECT_EQ(gl.Ops(), expected);
  EXPECT_TRUE(gl.Lighting);
  EXPECT_EQ(gl.CallsOf("SetColor")[1].Values[3], 40.0);
  EXPECT_EQ(gl.CallsOf("QuadStrip")[0].Points.size(), 200u);
}
