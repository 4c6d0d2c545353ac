// Drawing, shading and picking of the hull surface through the recording
// viewport, and the discrete Gaussian curvature checked against the
// Gauss-Bonnet theorem and the curvature of a paraboloid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "support/HullFixtures.h"
#include "support/RecordingViewports.h"
#include "surface/MavaSubdivisionSurface.h"
#include "drawing/MavaOpenGLMesh.h"

namespace {

constexpr double Pi = std::numbers::pi;

std::unique_ptr<TMavaSubdivisionSurface> Built(const std::function<void(TMavaSubdivisionSurface&)>& Make,
                                               int Level = 2) {
  auto s = TMavaSubdivisionSurface::Create();
  Make(*s);
  s->SetSubdivisionLevel(static_cast<std::uint8_t>(Level));
  s->Rebuild();
  return s;
}

// A closed torus of N x M quads (major radius 3, minor radius 1).
void AddTorus(TMavaSubdivisionSurface& S, int N = 8, int M = 6) {
  std::vector<TMavaSubdivisionControlPoint*> p;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < M; ++j) {
      const double u = 2 * Pi * i / N, v = 2 * Pi * j / M;
      p.push_back(S.AddControlPoint({(3 + std::cos(v)) * std::cos(u), (3 + std::cos(v)) * std::sin(u), std::sin(v)},
                                    false));
    }
  auto at = [&](int i, int j) { return p[(i % N) * M + j % M]; };
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < M; ++j)
      S.AddControlFaceFromPoints({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, true, S.ActiveLayer);
}

// The area that the curvature of P is divided by: the corner triangles of its faces.
double CornerArea(const TMavasubdivisionPoint* P) {
  double a = 0.0;
  for (TMavaSubdivisionFace* f : P->Faces()) {
    const int n = f->NumberOfPoints(), i = f->IndexOfPoint(P);
    const T3DCoordinate u = SubtractCoordinates(f->GetPoint((i + n - 1) % n)->Coordinate, P->Coordinate);
    const T3DCoordinate v = SubtractCoordinates(f->GetPoint((i + 1) % n)->Coordinate, P->Coordinate);
    a += 0.5 * VectorLength(CrossProduct(u, v));
  }
  return a;
}

double TotalCurvature(TMavaSubdivisionSurface& S) {
  double sum = 0.0;
  for (int i = 0; i < S.NumberOfPoints(); ++i) {
    const TMavasubdivisionPoint* p = S.GetPoint(i);
    sum += p->GaussianCurvature() * CornerArea(p);
  }
  return sum;
}

const TMavasubdivisionPoint* NearestPoint(TMavaSubdivisionSurface& S, const T3DCoordinate& At) {
  const TMavasubdivisionPoint* best = nullptr;
  double d = 1e300;
  for (int i = 0; i < S.NumberOfPoints(); ++i) {
    const double e = SquaredDistance3D(S.GetPoint(i)->Coordinate, At);
    if (e < d) d = e, best = S.GetPoint(i);
  }
  return best;
}

}  // namespace

// ---------------------------------------------------------------- curvature

TEST(HullCurvature, IntegratesToTheEulerCharacteristicOfClosedNets) {
  // Gauss-Bonnet: the curvature over a closed surface is 2 pi times its Euler
  // characteristic, 4 pi for a sphere-like net and 0 for a torus.
  auto cube = Built([](auto& S) { AddCube(S); }, 3);
  EXPECT_NEAR(TotalCurvature(*cube), 4 * Pi, 0.05 * 4 * Pi);
  auto torus = Built([](auto& S) { AddTorus(S); }, 2);
  EXPECT_NEAR(TotalCurvature(*torus), 0.0, 0.05 * 4 * Pi);
}

TEST(HullCurvature, SignAndSizeOnParaboloidsSaddlesAndFlatPatches) {
  // z = a (x^2 + y^2) has K = 4 a^2 at its apex, z = a (x^2 - y^2) has -4 a^2.
  // The value divides the deficit by the whole corner triangles (twice the
  // area a quad mesh gives each point), so it is half of K.
  const double a = 0.1;
  auto dome = Built([&](auto& S) { AddQuadGrid(S, 8, 8, 1.0, -4, -4, [&](double x, double y) { return a * (x * x + y * y); }); }, 3);
  auto saddle = Built([&](auto& S) { AddQuadGrid(S, 8, 8, 1.0, -4, -4, [&](double x, double y) { return a * (x * x - y * y); }); }, 3);
  auto flat = Built([](auto& S) { AddQuadGrid(S, 4, 4); }, 2);
  const double k = 4 * a * a;
  EXPECT_NEAR(2 * NearestPoint(*dome, {0, 0, 0})->GaussianCurvature(), k, 0.1 * k);
  EXPECT_NEAR(2 * NearestPoint(*saddle, {0, 0, 0})->GaussianCurvature(), -k, 0.1 * k);
  for (int i = 0; i < flat->NumberOfPoints(); ++i) EXPECT_NEAR(flat->GetPoint(i)->GaussianCurvature(), 0.0, 1e-9);
  // A point on the open boundary counts as 0 even where the surface bends.
  EXPECT_EQ(NearestPoint(*dome, {-4, -4, 3.2})->GaussianCurvature(), 0.0);
}

TEST(HullCurvature, CalculateScalesARangeInsideMinusOneToOne) {
  // Dome and saddle side by side: curvature of both signs, all of it small.
  auto s = Built([](auto& S) {
    AddQuadGrid(S, 6, 6, 1.0, 0, 0, [](double x, double y) {
      return x < 3 ? 0.1 * ((x - 1.5) * (x - 1.5) + (y - 3) * (y - 3)) : 0.1 * ((x - 4.5) * (x - 4.5) - (y - 3) * (y - 3));
    });
  }, 2);
  double lo = 0, hi = 0;
  for (int i = 0; i < s->NumberOfPoints(); ++i) {
    lo = std::min(lo, s->GetPoint(i)->GaussianCurvature());
    hi = std::max(hi, s->GetPoint(i)->GaussianCurvature());
  }
  ASSERT_TRUE(lo < -1e-5 && lo > -1 && hi > 1e-5 && hi < 1);
  EXPECT_FALSE(s->GaussianCurvatureValid());
  s->CalculateGaussianCurvature();
  EXPECT_TRUE(s->GaussianCurvatureValid());
  EXPECT_DOUBLE_EQ(s->MinGaussianCurvature, -1.0);
  EXPECT_DOUBLE_EQ(s->MaxGaussianCurvature, 1.0);
  for (int i = 0; i < s->NumberOfPoints(); ++i) {
    const TMavasubdivisionPoint* p = s->GetPoint(i);
    const double raw = p->GaussianCurvature();
    EXPECT_DOUBLE_EQ(s->GaussianCurvatureOf(p), raw < 0 ? raw / -lo : raw > 0 ? raw / hi : 0.0);
  }
  // Moving a control point drops the data with the mesh.
  s->GetControlPoint(10)->SetCoordinate({1, 1, 2});
  EXPECT_FALSE(s->GaussianCurvatureValid());
}

TEST(HullCurvature, ColourScales) {
  struct {
    double Value, Expected;
  } cases[] = {{0.00005, 0.5}, {-0.00005, 0.5}, {2.0, 0.0}, {-0.5, 1.0}, {2.0 * std::pow(0.5, 10), 0.25}};
  for (const auto& c : cases) EXPECT_NEAR(CurvatureColorValue(c.Value, -0.5, 2.0), c.Expected, 1e-12) << c.Value;
  std::uint8_t r, g, b;
  DevelopabilityColor(0.0, r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 255, 0}));
  DevelopabilityColor(-0.001, r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 0, 0}));
  double area = 0;
  EXPECT_NEAR(AngleAndArea({1, 0, 0}, {0, 0, 0}, {0, 2, 0}, area), Pi / 2, 1e-12);
  EXPECT_NEAR(area, 1.0, 1e-12);
}

// ---------------------------------------------------------------- shaded drawing

TEST(HullDraw, ShadedLayerIsOneCachedMeshWithSharedCornersRebuiltOnlyAfterAnEdit) {
  auto s = Built([](auto& S) { AddQuadGrid(S, 2, 1, 1.0, 0, 1); }, 1);
  s->ActiveLayer->SetSymmetric(false);
  s->ShowControlNet = false;
  TRecordingOpenGLViewport v;
  v.Mode = VmShade;
  s->DrawGL(v, nullptr);
  // Both faces in one call: four children of two triangles each per face.
  auto meshes = v.CallsOf("DrawTriangleMesh");
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].Values[1], 48);
  // Corners shared where the shading normal is the same: the flat patch's
  // 5 x 3 refined points need fewer vertices than the 32 child corners.
  EXPECT_LT(meshes[0].Values[0], 32);
  EXPECT_GE(meshes[0].Values[0], 15);
  const TMavaLayerDrawCache& cache = s->ActiveLayer->DrawCache;
  // The flat patch is shaded with the normal of its plane.
  for (const TMavaOpenGLVertex& vx : cache.Faces.Vertices) EXPECT_NEAR(std::fabs(vx.Normal[2]), 1.0, 1e-6);
  EXPECT_EQ(cache.Builds, 1u);
  v.Calls.clear();
  s->DrawGL(v, nullptr);
  EXPECT_EQ(cache.Builds, 1u);
  // A moved point: the cache is out of date, and only the vertices change.
  s->GetControlPoint(0)->SetCoordinate({0, 1, 0.5});
  EXPECT_FALSE(s->ActiveLayer->DrawCacheCurrent());
  const std::vector<std::uint32_t> indices = cache.Faces.Indices;
  const_cast<TMavaGLBufferedMesh&>(cache.Faces).TakeUpload();
  s->DrawGL(v, nullptr);
  EXPECT_EQ(cache.Builds, 2u);
  EXPECT_TRUE(s->ActiveLayer->DrawCacheCurrent());
  EXPECT_EQ(cache.Faces.Indices, indices);
  EXPECT_FALSE(cache.Faces.IndicesDirty());
  EXPECT_LT(cache.Faces.DirtyFrom(), cache.Faces.DirtyTo());
}

TEST(HullDraw, SymmetricLayerDrawsItsMirrorImageWhenBothSidesAreShown) {
  auto s = Built([](auto& S) { AddQuadGrid(S, 1, 1, 1.0, 0, 1); }, 1);
  s->ShowControlNet = false;
  s->ShowBothSides = true;
  TRecordingOpenGLViewport v;
  v.Mode = VmSmooth;
  s->DrawGL(v, nullptr);
  auto meshes = v.CallsOf("DrawTriangleMesh");
  ASSERT_EQ(meshes.size(), 2u);
  for (const T3DCoordinate& p : meshes[0].Points) EXPECT_GE(p.Y, 1.0 - 1e-9);
  for (const T3DCoordinate& p : meshes[1].Points) EXPECT_LE(p.Y, -1.0 + 1e-9);
}

TEST(HullDraw, TransparentLayerDrawsNoFillButStillItsCreases) {
  auto s = Built([](auto& S) { AddQuadGrid(S, 2, 2); }, 1);
  s->ActiveLayer->AlphaBlend = 0;
  s->ShowSurfaceEdges = true;
  s->ShowControlNet = false;
  for (TMavaViewportMode mode : {VmShade, VmSmooth, VmShadeGauss, VmShadeDevelopable, VmShadeZebra, VmEnvironmentMap}) {
    TRecordingOpenGLViewport v;
    v.Mode = mode;
    s->DrawGL(v, nullptr);
    EXPECT_TRUE(v.CallsOf("DrawTriangleMesh").empty()) << mode;
    EXPECT_TRUE(v.CallsOf("ColoredTriangles").empty()) << mode;
    EXPECT_TRUE(v.CallsOf("Triangles").empty()) << mode;
    EXPECT_FALSE(v.CallsOf("Lines").empty()) << mode;  // the open boundary is a crease
  }
}

TEST(HullDraw, FaceCutByTheWaterlineShowsTwoColoursUnlessSelected) {
  // A vertical wall from z = 0 to 2 cut by the waterline z = 1.
  auto s = Built([](auto& S) {
    AddFaceAt(S, {{0, 1, 0}, {2, 1, 0}, {2, 1, 2}, {0, 1, 2}});
  }, 2);
  s->ActiveLayer->SetSymmetric(false);
  s->ShowControlNet = false;
  s->ShadeUnderwater = true;
  s->WaterlinePlane = T3DPlane{0, 0, 1, -1};
  s->UnderwaterColor = 0x0000ff;  // red
  s->ActiveLayer->SetColor(0xff0000);  // blue
  TRecordingOpenGLViewport v;
  v.Mode = VmShade;
  s->DrawGL(v, nullptr);
  // The halves above and below, kept as two meshes.
  auto fills = v.CallsOf("DrawTriangleMesh");
  ASSERT_EQ(fills.size(), 2u);
  for (const T3DCoordinate& p : fills[0].Points) EXPECT_GE(p.Z, 1.0 - 1e-9);
  for (const T3DCoordinate& p : fills[1].Points) EXPECT_LE(p.Z, 1.0 + 1e-9);
  // Opaque: underwater colour on the front, layer colour on the back.
  std::vector<std::vector<double>> colours;
  for (const TViewportCall& c : v.Calls)
    if (c.Op == "SetColor" || c.Op == "SetColorMaterial") colours.push_back(c.Values);
  const std::vector<std::vector<double>> tail(colours.end() - 5, colours.end());
  EXPECT_EQ(tail, (std::vector<std::vector<double>>{
                      {double(GsFront)}, {255, 0, 0, 255}, {double(GsBack)}, {0, 0, 255, 255}, {double(GsFrontAndBack)}}));
  // Selected: one colour, the cached mesh.
  s->GetControlFace(0)->SetSelected(true);
  v.Calls.clear();
  s->DrawGL(v, nullptr);
  EXPECT_TRUE(v.CallsOf("Triangles").empty());
  EXPECT_EQ(v.CallsOf("DrawTriangleMesh").size(), 1u);
}

TEST(HullDraw, DevelopableModeShowsFlatGreenAndDoublyCurvedRed) {
  auto s = Built([](auto& S) {
    AddQuadGrid(S, 4, 4, 1.0, 0, 0, nullptr);
    AddQuadGrid(S, 4, 4, 1.0, 10, 0, [](double x, double y) { return 0.2 * ((x - 12) * (x - 12) + (y - 2) * (y - 2)); });
  }, 2);
  s->ShowControlNet = false;
  TRecordingOpenGLViewport v;
  v.Mode = VmShadeDevelopable;
  s->DrawGL(v, nullptr);
  int flatGreen = 0, flatRed = 0, domeRed = 0;
  for (const TViewportCall& c : v.CallsOf("ColoredTriangles")) {
    ASSERT_EQ(c.Points.size(), c.Values.size());
    for (std::size_t i = 0; i < c.Points.size(); ++i) {
      const auto colour = static_cast<std::uint32_t>(c.Values[i]);
      const bool red = (colour & 0xffffff) == 0x0000ff, green = (colour & 0xffffff) == 0x00ff00;
      const T3DCoordinate& p = c.Points[i];
      if (p.X < 4) (green ? flatGreen : flatRed) += 1;
      // Interior of the dome (its open border counts as 0, so green).
      if (p.X > 11 && p.X < 13 && p.Y > 1 && p.Y < 3 && red) ++domeRed;
    }
  }
  EXPECT_GT(flatGreen, 0);
  EXPECT_EQ(flatRed, 0);
  EXPECT_GT(domeRed, 0);
}

TEST(HullDraw, TranslucentFacesAreDrawnBackToFront) {
  // Three faces stacked in z; the eye looks down from z = 100.
  auto s = Built([](auto& S) {
    for (double z : {1.0, 3.0, 2.0}) AddFaceAt(S, {{0, 1, z}, {1, 1, z}, {1, 2, z}, {0, 2, z}});
  }, 1);
  s->ActiveLayer->AlphaBlend = 128;
  s->ActiveLayer->SetSymmetric(false);
  s->ShowControlNet = false;
  TRecordingOpenGLViewport v;
  v.Mode = VmShade;
  s->DrawGL(v, nullptr);
  auto meshes = v.CallsOf("DrawTriangleMesh");
  ASSERT_EQ(meshes.size(), 3u);
  EXPECT_DOUBLE_EQ(meshes[0].Points[0].Z, 1.0);
  EXPECT_DOUBLE_EQ(meshes[1].Points[0].Z, 2.0);
  EXPECT_DOUBLE_EQ(meshes[2].Points[0].Z, 3.0);
}

// ---------------------------------------------------------------- lines

TEST(HullDraw, ControlEdgeColours) {
  // Three faces on one edge (a fin on a plate): two layers, one of them hydrostatic or not.
  auto s = TMavaSubdivisionSurface::Create();
  TMavaSubdivisionLayer* hydro = s->ActiveLayer;
  TMavaSubdivisionLayer* other = s->AddNewLayer();
  other->SetUseInHydrostatics(false);
  auto* a = s->AddControlPoint({0, 0, 0}, false);
  auto* b = s->AddControlPoint({1, 0, 0}, false);
  auto face = [&](T3DCoordinate P, T3DCoordinate Q, TMavaSubdivisionLayer* L) {
    s->AddControlFaceFromPoints({a, b, s->AddControlPoint(P, false), s->AddControlPoint(Q, false)}, true, L);
  };
  face({1, 1, 0}, {0, 1, 0}, hydro);
  face({1, -1, 0}, {0, -1, 0}, hydro);
  TMavaSubdivisionControlEdge* e = s->ControlEdgeExists(a, b);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetColor(), s->EdgeColor);
  e->SetCrease(true);
  EXPECT_EQ(e->GetColor(), s->CreaseEdgeColor);
  face({1, 0, 1}, {0, 0, 1}, other);
  EXPECT_EQ(e->NumberOfHydrostaticFaces(), 2);
  EXPECT_EQ(e->GetColor(), 0x00ff00u);
  other->SetUseInHydrostatics(true);
  EXPECT_EQ(e->GetColor(), 0xff00ffu);
  e->SetSelected(true);
  EXPECT_EQ(e->GetColor(), s->SelectColor);
}

TEST(HullDraw, BodyPlanCutsCreasesAtTheSplitAndShowsEachPieceOnItsSide) {
  // A crease along y = 1 from x = 0 to 4, split at x = 1: the aft piece
  // (x < 1, y > 0) shows on the port side of the body plan.
  auto s = Built([](auto& S) { AddFaceAt(S, {{0, 1, 0}, {4, 1, 0}, {4, 1, 1}, {0, 1, 1}}); }, 1);
  s->SplitSectionLocation = 1.0;
  s->ShowControlNet = false;
  TRecordingOpenGLViewport v;
  v.Mode = VmWireFrame;
  v.View = VFront;
  s->DrawGL(v, nullptr);
  auto lines = v.CallsOf("Lines");
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<T3DCoordinate>& p = lines[0].Points;
  int aftMirrored = 0, foreKept = 0;
  for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
    const double x0 = std::min(p[i].X, p[i + 1].X), x1 = std::max(p[i].X, p[i + 1].X);
    EXPECT_FALSE(x0 < 1.0 - 1e-9 && x1 > 1.0 + 1e-9) << "not cut at the split";
    const bool aft = x1 <= 1.0 + 1e-9;
    EXPECT_EQ(p[i].Y < 0, aft);
    EXPECT_EQ(p[i + 1].Y < 0, aft);
    (aft ? aftMirrored : foreKept) += 1;
  }
  EXPECT_GT(aftMirrored, 0);
  EXPECT_GT(foreKept, 0);
}

TEST(HullDraw, ControlNetPassRestoresLightingAndDepthRange) {
  auto s = Built([](auto& S) { AddQuadGrid(S, 1, 1); }, 1);
  TRecordingOpenGLViewport v;
  v.Mode = VmShade;
  v.Lighting = true;
  s->DrawGL(v, nullptr);
  EXPECT_TRUE(v.Lighting);
  EXPECT_EQ(v.CallsOf("DrawPoint").size(), 4u);
  auto ranges = v.CallsOf("SetDepthRange");
  ASSERT_FALSE(ranges.empty());
  EXPECT_EQ(ranges.back().Values, (std::vector<double>{0.0, 1.0}));
}

// ---------------------------------------------------------------- picking

namespace {

// The recording viewport looks down on the plan: pixel (100 + 10 x, 100 - 10 y).
struct TPickPlan {
  std::unique_ptr<TMavaSubdivisionSurface> S = Built([](auto& S) { AddQuadGrid(S, 2, 2, 1.0, 0, 1); }, 2);
  TRecordingOpenGLViewport V;
  T3DCoordinate Point;
  double Depth = 0;
  TPickPlan() { S->ActiveLayer->SetSymmetric(false); }
};

}  // namespace

TEST(HullPick, ControlPointByPixelDistanceAndNeverOutsideTheClippingBox) {
  TPickPlan t;
  TMavaSubdivisionControlPoint* p = t.S->GetControlPoint(4);  // (1, 2, 0) -> pixel (110, 80)
  EXPECT_NEAR(p->DistanceToCursorGL(113, 84, t.V, t.Point, t.Depth), 5.0, 1e-12);
  EXPECT_EQ(t.Point.X, 1.0);
  EXPECT_NEAR(t.Depth, 0.5, 1e-12);
  t.V.ClippingEnabled = true;
  t.V.ClippingBox = TMavaClipBox{true, {1.5, 0, -1}, {3, 4, 1}};
  EXPECT_EQ(p->DistanceToCursorGL(110, 80, t.V, t.Point, t.Depth), 1e6);
  t.V.ClippingBox.Min.X = 0.5;
  EXPECT_EQ(p->DistanceToCursorGL(110, 80, t.V, t.Point, t.Depth), 0.0);
}

TEST(HullPick, FacesByTheirRefinedTrianglesWhenShadedAndByTheirEdgesInWireFrame) {
  TPickPlan t;
  TMavaSubdivisionControlFace* f = t.S->GetControlFace(0);  // x 0..1, y 1..2
  // Shaded: the pick ray through (0.3, 1.4) hits the face there.
  t.V.Mode = VmShade;
  EXPECT_NEAR(f->DistanceToCursorGL(103, 86, t.V, t.Point, t.Depth), 0.0, 1e-9);
  EXPECT_NEAR(t.Point.X, 0.3, 1e-9);
  EXPECT_NEAR(t.Point.Y, 1.4, 1e-9);
  EXPECT_EQ(t.S->GetControlFace(1)->DistanceToCursorGL(103, 86, t.V, t.Point, t.Depth), 1e6);
  // Wire frame: the refined edges (every quarter unit). Inside the pick
  // radius any of them may win; farther off the nearest one does.
  t.V.Mode = VmWireFrame;
  EXPECT_LE(f->DistanceToCursorGL(103, 86, t.V, t.Point, t.Depth), 4.0);
  const double onGrid = std::min(std::fabs(t.Point.X * 4 - std::round(t.Point.X * 4)),
                                 std::fabs(t.Point.Y * 4 - std::round(t.Point.Y * 4)));
  EXPECT_LT(onGrid, 1e-9);
  EXPECT_NEAR(f->DistanceToCursorGL(103, 60, t.V, t.Point, t.Depth), 20.0, 1e-9);
  EXPECT_NEAR(t.Point.X, 0.3, 1e-9);
  EXPECT_NEAR(t.Point.Y, 2.0, 1e-9);
}

TEST(HullPick, ControlEdgesAndRectangles) {
  TPickPlan t;
  auto* a = t.S->GetControlPoint(0);  // (0, 1)
  auto* b = t.S->GetControlPoint(1);  // (1, 1)
  TMavaSubdivisionControlEdge* e = t.S->ControlEdgeExists(a, b);
  ASSERT_NE(e, nullptr);
  EXPECT_NEAR(e->DistanceToCursorGL(105, 87, t.V, t.Point, t.Depth), 3.0, 1e-9);
  EXPECT_NEAR(t.Point.X, 0.5, 1e-9);
  // Rectangles: the first face (pixels 100..110 x 80..90) lies wholly in one,
  // touches another.
  TMavaSubdivisionControlFace* f = t.S->GetControlFace(0);
  EXPECT_TRUE(f->InsideRect(t.V, TRect{95, 75, 115, 95}, false));
  EXPECT_FALSE(f->InsideRect(t.V, TRect{105, 75, 115, 95}, false));
  EXPECT_TRUE(f->InsideRect(t.V, TRect{105, 75, 115, 95}, true));
  EXPECT_FALSE(f->InsideRect(t.V, TRect{200, 200, 300, 300}, true));
  EXPECT_TRUE(a->InsideRect(t.V, TRect{95, 85, 105, 95}, false));
  // Mirrored in y = 0 (the plane y = 1.5 puts a on its negative side): a shows at (0, -1).
  EXPECT_TRUE(a->InsideRectMirrored(t.V, TRect{95, 105, 105, 115}, T3DPlane{0, 1, 0, -1.5}, false));
}

// ---------------------------------------------------------------- selection

TEST(HullSelect, EdgeLoopRunsStraightThroughRegularPointsAndStopsAtCorners) {
  auto s = Built([](auto& S) { AddQuadGrid(S, 4, 4); }, 1);
  auto at = [&](int i, int j) { return s->GetControlPoint(j * 5 + i); };
  int events = 0;
  s->OnSelectItem = [&](void*) { ++events; };
  TMavaSubdivisionControlEdge* start = s->ControlEdgeExists(at(1, 2), at(2, 2));
  start->SetSelected(true);
  events = 0;
  start->SelectEdgeLoop(TMavaClipBox{});
  EXPECT_EQ(events, 1);
  // The row y = 2 from border to border, nothing else.
  EXPECT_EQ(s->NumberOfSelectedControlEdges(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(s->ControlEdgeExists(at(i, 2), at(i + 1, 2))->GetSelected()) << i;
  // A corner point stops the loop.
  s->ClearSelection();
  at(2, 2)->VertexType = SvCorner;
  start->SetSelected(true);
  start->SelectEdgeLoop(TMavaClipBox{});
  EXPECT_EQ(s->NumberOfSelectedControlEdges(), 2);
}

TEST(HullSelect, ConnectedFacesStopAtCreasesAndOtherLayers) {
  auto s = Built([](auto& S) { AddQuadGrid(S, 3, 1); }, 1);
  TMavaSubdivisionLayer* other = s->AddNewLayer();
  s->GetControlFace(2)->SetLayer(other);
  auto* f = s->GetControlFace(0);
  f->SetSelected(true);
  f->SelectConnectedFaces(TMavaClipBox{});
  EXPECT_TRUE(s->GetControlFace(1)->GetSelected());
  EXPECT_FALSE(s->GetControlFace(2)->GetSelected());
  s->ClearSelection();
  s->ControlEdgeExists(s->GetControlPoint(1), s->GetControlPoint(5))->SetCrease(true);
  f->SetSelected(true);
  f->SelectConnectedFaces(TMavaClipBox{});
  EXPECT_FALSE(s->GetControlFace(1)->GetSelected());
}

TEST(HullSelect, EdgeLoopAtValenceSixFollowsTheStraightestEdgeUpToAbout26Degrees) {
  // A 4 x 4 grid of quads split into triangles: interior points have six edges.
  auto loop = [](double Bend) {
    auto s = TMavaSubdivisionSurface::Create();
    std::vector<TMavaSubdivisionControlPoint*> p;
    for (int j = 0; j <= 4; ++j)
      for (int i = 0; i <= 4; ++i) p.push_back(s->AddControlPoint({double(i), j + (i == 3 && j == 2 ? Bend : 0.0), 0}, false));
    auto at = [&](int i, int j) { return p[j * 5 + i]; };
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        s->AddControlFaceFromPoints({at(i, j), at(i + 1, j), at(i + 1, j + 1)}, true, s->ActiveLayer);
        s->AddControlFaceFromPoints({at(i, j), at(i + 1, j + 1), at(i, j + 1)}, true, s->ActiveLayer);
      }
    TMavaSubdivisionControlEdge* start = s->ControlEdgeExists(at(1, 2), at(2, 2));
    start->SetSelected(true);
    start->SelectEdgeLoop(TMavaClipBox{});
    // How many edges, and whether the loop went on from (2, 2) to the bent point.
    return std::pair{s->NumberOfSelectedControlEdges(), s->ControlEdgeExists(at(2, 2), at(3, 2))->GetSelected()};
  };
  EXPECT_EQ(loop(0.0), std::pair(4, true));  // straight through, border to border
  EXPECT_TRUE(loop(0.4).second);             // 21.8 degrees off: still followed
  EXPECT_EQ(loop(0.6), std::pair(2, false));  // 31 degrees off: the loop stops at (2, 2)
}

// A drag step updates only the vertices of the points its replay marked:
// after any run of moves the cache must hold what a full build makes from
// the same refined mesh, to the bit (the step computes smooth points'
// normals by a shorter way than the full build), and the runs marked for
// upload must cover every vertex that changed.
TEST(HullDraw, DragStepsLeaveTheCacheAsAFullBuildWouldMakeIt) {
  // Both ways of summing the corner normals (four triangles at a time
  // where the processor can, two otherwise).
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide);
    SetWideCornerNormals(wide);
    auto s = Built(
        [](auto& S) { AddQuadGrid(S, 6, 5, 1.0, 0, 0, [](double x, double y) { return 0.1 * x * x - 0.05 * y * y; }); },
        2);
    s->ActiveLayer->SetSymmetric(false);
    TMavaSubdivisionLayer& layer = *s->ActiveLayer;
    TMavaLayerDrawCache& cache = layer.DrawCache;
    s->PrepareDrawing();
    // The first move records the replay, the second replays in full, the
    // later ones locally.
    for (const double z : {0.2, 0.1}) {
      s->GetControlPoint(0)->SetCoordinate({0, 0, z});
      s->PrepareDrawing();
    }
    struct TMove {
      int Point;
      T3DCoordinate To;
      bool PrepareAfter;
    };
    const TMove moves[] = {
        {17, {3.2, 2.1, 0.9}, true},    // inside the grid
        {17, {3.0, 2.0, 0.0}, true},    // back again
        {41, {6.0, 5.0, -0.5}, true},   // a corner of the border
        {8, {1.0, 1.3, 0.4}, false},    // two replays before one update
        {9, {2.1, 1.0, -0.3}, true},
        {35, {0.0, 5.2, 1.0}, true},    // on the border
    };
    for (const TMove& m : moves) {
      SCOPED_TRACE(m.Point);
      const TMavaOpenGLVertices before = cache.Faces.Vertices, linesBefore = cache.Lines.Vertices;
      cache.Faces.TakeUpload();
      cache.Lines.TakeUpload();
      const std::uint64_t local = s->LocalPositionUpdates();
      s->GetControlPoint(m.Point)->SetCoordinate(m.To);
      if (!m.PrepareAfter) {
        s->Rebuild();
        ASSERT_GT(s->LocalPositionUpdates(), local);
        continue;
      }
      s->PrepareDrawing();
      ASSERT_GT(s->LocalPositionUpdates(), local);
      ASSERT_FALSE(cache.Faces.IndicesDirty());
      const TMavaOpenGLVertices stepped = cache.Faces.Vertices, lines = cache.Lines.Vertices;
      const std::vector<TMavaGLVertexRun> runs = cache.Faces.DirtyRuns(0), lineRuns = cache.Lines.DirtyRuns(0);
      auto inRuns = [](const std::vector<TMavaGLVertexRun>& Runs, std::size_t I) {
        return std::any_of(Runs.begin(), Runs.end(),
                           [I](const TMavaGLVertexRun& R) { return I >= R.From && I < R.To; });
      };
      layer.BuildDrawCache(false);
      ASSERT_EQ(stepped.size(), cache.Faces.Vertices.size());
      ASSERT_EQ(lines.size(), cache.Lines.Vertices.size());
      std::size_t moved = 0;
      for (std::size_t i = 0; i < stepped.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
          ASSERT_EQ(stepped[i].Position[k], cache.Faces.Vertices[i].Position[k]) << "vertex " << i;
          ASSERT_EQ(stepped[i].Normal[k], cache.Faces.Vertices[i].Normal[k]) << "vertex " << i;
        }
        if (std::memcmp(&stepped[i], &before[i], sizeof stepped[i]) != 0) {
          ++moved;
          EXPECT_TRUE(inRuns(runs, i)) << "vertex " << i << " changed outside the upload";
        }
      }
      for (std::size_t i = 0; i < lines.size(); ++i) {
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(lines[i].Position[k], cache.Lines.Vertices[i].Position[k]) << "line " << i;
        if (std::memcmp(&lines[i], &linesBefore[i], sizeof lines[i]) != 0)
          EXPECT_TRUE(inRuns(lineRuns, i)) << "line vertex " << i << " changed outside the upload";
      }
      EXPECT_GT(moved, 0u);
    }
  }
  SetWideCornerNormals(true);
}

// The steps of one drag list the same points, and what the first looked up
// for them serves the later ones: after every step (the same point again
// and again, then another, then two replays before one update, then the
// first again) the cache is what a full build of a twin surface moved the
// same way makes, to the bit.
TEST(HullDraw, LaterStepsOfADragGiveWhatAFullBuildMakes) {
  auto make = [] {
    auto s = Built(
        [](auto& S) { AddQuadGrid(S, 6, 5, 1.0, 0, 0, [](double x, double y) { return 0.1 * x * x - 0.05 * y * y; }); },
        2);
    s->ActiveLayer->SetSymmetric(false);
    s->PrepareDrawing();
    for (const double z : {0.2, 0.1}) {  // record the replay, then replay in full
      s->GetControlPoint(0)->SetCoordinate({0, 0, z});
      s->PrepareDrawing();
    }
    return s;
  };
  auto dragged = make(), twin = make();
  struct TStep {
    int Point;
    double Z;
    bool PrepareAfter;
  };
  const TStep steps[] = {{17, 0.3, true}, {17, 0.5, true}, {17, -0.2, true}, {17, 0.1, true}, {23, 0.4, true},
                         {23, 0.6, true}, {8, 0.2, false},  {9, -0.3, true},  {8, 0.3, false}, {9, -0.1, true},
                         {17, 0.0, true}, {17, 0.2, true}};
  const std::uint64_t local = dragged->LocalPositionUpdates();
  int n = 0;
  for (const TStep& step : steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    for (TMavaSubdivisionSurface* s : {dragged.get(), twin.get()}) {
      T3DCoordinate c = s->GetControlPoint(step.Point)->Coordinate;
      c.Z = step.Z;
      s->GetControlPoint(step.Point)->SetCoordinate(c);
      s->Rebuild();
    }
    if (!step.PrepareAfter) continue;
    dragged->PrepareDrawing();
    twin->PrepareDrawing();
    twin->ActiveLayer->BuildDrawCache(false);
    const TMavaLayerDrawCache &a = dragged->ActiveLayer->DrawCache, &b = twin->ActiveLayer->DrawCache;
    ASSERT_EQ(a.Faces.Vertices.size(), b.Faces.Vertices.size());
    ASSERT_EQ(a.Lines.Vertices.size(), b.Lines.Vertices.size());
    EXPECT_EQ(std::memcmp(a.Faces.Vertices.data(), b.Faces.Vertices.data(), a.Faces.Vertices.size() * sizeof(TMavaOpenGLVertex)), 0);
    for (std::size_t i = 0; i < a.Lines.Vertices.size(); ++i)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(a.Lines.Vertices[i].Position[k], b.Lines.Vertices[i].Position[k]) << "line " << i;
  }
  EXPECT_EQ(dragged->LocalPositionUpdates(), local + std::size(steps));  // every step replayed locally
}

// Every change that colours, hides or moves a part of the control net
// leaves its kept buffers to be made again outside the frame, and what is
// then kept is what a build from nothing makes (moves only write the moved
// points' vertices).
TEST(HullDraw, TheNetsBuffersFollowEveryChangeOfItsLook) {
  struct TChange {
    const char* What;
    std::function<void(TMavaSubdivisionSurface&)> Apply;
    int Builds = 1;  // sets made anew (0: the move written into the kept ones)
  };
  const TChange changes[] = {
      {"point selected", [](auto& S) { S.GetControlPoint(7)->SetSelected(true); }},
      {"edge selected", [](auto& S) { S.GetControlEdge(4)->SetSelected(true); }},
      {"selection dropped", [](auto& S) { S.GetControlPoint(7)->SetSelected(true), S.PrepareDrawing(), S.ClearSelection(); },
       2},
      {"point locked", [](auto& S) { S.GetControlPoint(7)->SetLocked(true); }},
      {"edge creased",
       [](auto& S) {
         for (int i = 0; i < S.NumberOfControlEdges(); ++i)
           if (TMavaSubdivisionControlEdge* e = S.GetControlEdge(i); e->NumberOfFaces() == 2 && !e->Crease) {
             e->SetCrease(true);
             return;
           }
       }},
      {"layer hidden", [](auto& S) { S.ActiveLayer->SetVisible(false); }},
      {"layer not symmetric", [](auto& S) { S.ActiveLayer->SetSymmetric(false); }},
      {"layer left out of hydrostatics", [](auto& S) { S.ActiveLayer->SetUseInHydrostatics(false); }},
      {"selection colour", [](auto& S) { S.SelectColor = 0x123456; }},
      {"leak points only", [](auto& S) { S.ShowLeakPointsOnly = true; }},
      {"point moved", [](auto& S) { S.GetControlPoint(7)->SetCoordinate({1.5, 1.2, 0.3}); }, 0},
      {"point moved off the centre plane", [](auto& S) { S.GetControlPoint(0)->SetCoordinate({0.0, 0.4, 0.0}); }, 0},
      {"point added", [](auto& S) { S.AddControlPoint({9, 9, 9}, false); }},
  };
  for (const TChange& c : changes) {
    SCOPED_TRACE(c.What);
    auto s = Built([](auto& S) { AddQuadGrid(S, 4, 3, 1.0); }, 1);
    s->ActiveLayer->SetSymmetric(true);
    // Two moves first: the next one replays the positions alone.
    for (const double z : {0.2, 0.1}) {
      s->GetControlPoint(12)->SetCoordinate({2, 2, z});
      s->PrepareDrawing();
    }
    ASSERT_TRUE(s->DrawingPrepared());
    const std::uint64_t builds = s->NetDrawCache().Builds;
    c.Apply(*s);
    EXPECT_FALSE(s->DrawingPrepared());
    s->PrepareDrawing();
    EXPECT_TRUE(s->DrawingPrepared());
    EXPECT_EQ(s->NetDrawCache().Builds, builds + std::uint64_t(c.Builds));
    const TMavaNetDrawCache::TSet kept = s->NetDrawCache().Plain;
    s->NetLookChanged();  // made from nothing
    s->PrepareDrawing();
    const TMavaNetDrawCache::TSet fresh = s->NetDrawCache().Plain;
    auto sameVertices = [](const TMavaOpenGLVertices& A, const TMavaOpenGLVertices& B) {
      return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(A[0])) == 0);
    };
    EXPECT_TRUE(sameVertices(kept.Points.Vertices, fresh.Points.Vertices));
    EXPECT_EQ(kept.Points.Colours, fresh.Points.Colours);
    EXPECT_EQ(kept.Points.Indices, fresh.Points.Indices);
    EXPECT_TRUE(sameVertices(kept.Lines.Vertices, fresh.Lines.Vertices));
    EXPECT_EQ(kept.Lines.Indices, fresh.Lines.Indices);
    ASSERT_EQ(kept.Batches.size(), fresh.Batches.size());
    for (std::size_t i = 0; i < kept.Batches.size(); ++i) {
      EXPECT_EQ(kept.Batches[i].Colour, fresh.Batches[i].Colour);
      EXPECT_EQ(kept.Batches[i].Range.Count, fresh.Batches[i].Range.Count);
    }
  }
}
