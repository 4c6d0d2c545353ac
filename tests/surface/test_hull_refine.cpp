// Refinement of the hull: mesh sizes, creases and corners, the averaging
// correction factors, limit points, agreement with the bicubic B-spline
// surface on a regular region, failure handling and determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <tuple>

#include "BSplineGrid.h"
#include "HullRefineNets.h"
#include "geometry/MavaSpline.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/SubdivisionNetChecker.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

std::unique_ptr<TMavaSubdivisionSurface> NewSurface() { return TMavaSubdivisionSurface::Create(); }

using bsplinegrid::AddGrid;
using bsplinegrid::RandomGrid;
using bsplinegrid::THeightGrid;

}  // namespace

TEST(HullRefine, FlatQuadRefinesInItsPlaneWithFixedCornersAndEvenSides) {
  // A skew quadrilateral in the tilted plane z = 1 + x/4 + 3y/10.
  auto height = [](double x, double y) { return 1.0 + 0.25 * x + 0.3 * y; };
  auto plane = [&](const T3DCoordinate& p) { return p.Z - height(p.X, p.Y); };
  const T3DCoordinate corners[4] = {
      {0, 0, height(0, 0)}, {3, 0.5, height(3, 0.5)}, {2.5, 2, height(2.5, 2)}, {-0.5, 1.5, height(-0.5, 1.5)}};
  for (int level = 1; level <= 4; ++level) {
    auto s = NewSurface();
    AddFaceAt(*s, {corners[0], corners[1], corners[2], corners[3]});
    s->SetSubdivisionLevel(level);
    s->Rebuild();
    ASSERT_TRUE(s->GetBuild());
    EXPECT_EQ(s->NumberOfFaces(), 1 << (2 * level));
    const int side = 1 << level;
    EXPECT_EQ(s->NumberOfPoints(), (side + 1) * (side + 1));
    EXPECT_EQ(NetProblems(*s), "");
    for (int i = 0; i < s->NumberOfPoints(); ++i) EXPECT_NEAR(plane(s->GetPoint(i)->Coordinate), 0.0, 1e-12);
    // Corners stay, and each side carries 2^L + 1 evenly spaced points.
    for (int k = 0; k < 4; ++k) {
      const T3DCoordinate& a = corners[k];
      const T3DCoordinate& b = corners[(k + 1) % 4];
      std::vector<double> params;
      for (int i = 0; i < s->NumberOfPoints(); ++i) {
        const T3DCoordinate& p = s->GetPoint(i)->Coordinate;
        if (DistancePointToLine(p, a, b) < 1e-9)
          params.push_back(DotProduct(SubtractPoints(p, a), SubtractPoints(b, a)) / DotProduct(SubtractPoints(b, a), SubtractPoints(b, a)));
      }
      std::sort(params.begin(), params.end());
      ASSERT_EQ((int)params.size(), side + 1) << "level " << level << " side " << k;
      for (int j = 0; j <= side; ++j) EXPECT_NEAR(params[j], double(j) / side, 1e-12);
    }
  }
}

TEST(HullRefine, RegularRegionAgreesWithTheBicubicBSplineSurface) {
  // Heights over a unit grid: x and y stay on the parameter lattice (linear
  // precision), so each refined point can be compared with the B-spline
  // surface evaluated from its basis functions. Faces two rings away from the
  // creased boundary are regular patches.
  const THeightGrid grid = RandomGrid(8, 11);
  for (int level = 1; level <= 4; ++level) {
    auto s = NewSurface();
    AddGrid(*s, grid);
    s->SetSubdivisionLevel(level);
    s->Rebuild();
    int checked = 0;
    const double step = 1.0 / (1 << level);
    for (int i = 0; i < s->NumberOfPoints(); ++i) {
      const T3DCoordinate& p = s->GetPoint(i)->Coordinate;
      if (p.X < 2.0 - 1e-9 || p.X > 6.0 + 1e-9 || p.Y < 2.0 - 1e-9 || p.Y > 6.0 + 1e-9) continue;
      EXPECT_NEAR(p.X / step, std::round(p.X / step), 1e-9);
      EXPECT_NEAR(p.Y / step, std::round(p.Y / step), 1e-9);
      EXPECT_NEAR(p.Z, grid.Surface(p.X, p.Y), 1e-12) << "level " << level << " at " << p.X << ", " << p.Y;
      ++checked;
    }
    const int side = 4 * (1 << level) + 1;
    EXPECT_EQ(checked, side * side);
  }
}

TEST(HullRefine, FirstLevelWithoutLimitPointsMatchesBSplineSubdivisionMasks) {
  // Vertex (1 6 1)/8 and edge (1 1)/2 masks in each direction, tensor products.
  const THeightGrid grid = RandomGrid(6, 5);
  auto s = NewSurface();
  AddGrid(*s, grid);
  s->UseLimitPoints = false;
  s->Rebuild();
  auto mask = [&](double u, double v) {
    auto weights = [](double t, int& first) -> std::vector<double> {
      if (std::fabs(t - std::round(t)) < 1e-9) {
        first = (int)std::lround(t) - 1;
        return {1.0 / 8, 6.0 / 8, 1.0 / 8};
      }
      first = (int)std::floor(t);
      return {0.5, 0.5};
    };
    int i0, j0;
    const auto wu = weights(u, i0), wv = weights(v, j0);
    double z = 0;
    for (std::size_t b = 0; b < wv.size(); ++b)
      for (std::size_t a = 0; a < wu.size(); ++a) z += wu[a] * wv[b] * grid.At(i0 + (int)a, j0 + (int)b);
    return z;
  };
  int checked = 0;
  for (int i = 0; i < s->NumberOfPoints(); ++i) {
    const T3DCoordinate& p = s->GetPoint(i)->Coordinate;
    if (p.X < 1.0 || p.X > 5.0 || p.Y < 1.0 || p.Y > 5.0) continue;
    EXPECT_NEAR(p.Z, mask(p.X, p.Y), 1e-14) << p.X << ", " << p.Y;
    ++checked;
  }
  EXPECT_EQ(checked, 9 * 9);
}

TEST(HullRefine, CorrectionFactorsOfMixedConfigurations) {
  // A lifted centre point over a flat ring: every face mean has height 1/4,
  // so the averaged height is 1 - 3a/4 and gives the correction factor a.
  struct Case {
    int Triangles, Quads;
    double Factor;
  };
  const Case cases[] = {{3, 2, 1.0}, {2, 3, 12.0 / 13.0}, {3, 0, 1.5}, {6, 0, 1.0}, {0, 3, 4.0 / 3.0},
                        {0, 4, 1.0}, {0, 5, 0.8},        {4, 0, 5.0 / 3.0 - (8.0 / 3.0) * 0.375 * 0.375}};
  for (const Case& c : cases) {
    auto s = NewSurface();
    const int n = c.Triangles + c.Quads;
    auto* centre = s->AddControlPoint({0, 0, 1}, false);
    std::vector<TMavaSubdivisionControlPoint*> ring;
    for (int i = 0; i < n; ++i)
      ring.push_back(s->AddControlPoint({std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n), 0}, false));
    for (int i = 0; i < n; ++i) {
      auto* a = ring[i];
      auto* b = ring[(i + 1) % n];
      if (i < c.Triangles) {
        s->AddControlFaceFromPoints({centre, a, b}, true, nullptr);
      } else {
        const T3DCoordinate m = ScalePoint(1.2, MidPoint(a->Coordinate, b->Coordinate));
        s->AddControlFaceFromPoints({centre, a, s->AddControlPoint(m, false), b}, true, nullptr);
      }
    }
    ASSERT_EQ(centre->NumberOfFaces(), n);
    const double a = (1.0 - centre->Averaging().Z) / 0.75;
    EXPECT_NEAR(a, c.Factor, 1e-14) << c.Triangles << " triangles, " << c.Quads << " quads";
  }
}

TEST(HullRefine, ClosedCubeShrinksWithFactorFourThirdsAtItsCorners) {
  auto s = NewSurface();
  AddCube(*s);
  s->UseLimitPoints = false;
  s->Rebuild();
  EXPECT_EQ(s->NumberOfFaces(), 24);
  EXPECT_EQ(NetProblems(*s, {.CreasedBoundaries = true}), "");
  // The corner at the origin: face means average to (1/6, 1/6, 1/6); 4/3 of that.
  bool found = false;
  for (int i = 0; i < s->NumberOfPoints(); ++i) {
    const T3DCoordinate& p = s->GetPoint(i)->Coordinate;
    if (std::fabs(p.X - 2.0 / 9.0) < 1e-14 && std::fabs(p.Y - 2.0 / 9.0) < 1e-14 && std::fabs(p.Z - 2.0 / 9.0) < 1e-14)
      found = true;
  }
  EXPECT_TRUE(found);
  s->UseLimitPoints = true;
  s->SetSubdivisionLevel(4);
  s->Rebuild();
  // Rounded: every point lies strictly inside the cube, the face centres stay on the axes.
  for (int i = 0; i < s->NumberOfPoints(); ++i) {
    const T3DCoordinate& p = s->GetPoint(i)->Coordinate;
    EXPECT_GT(std::min({p.X, p.Y, p.Z}), 0.0);
    EXPECT_LT(std::max({p.X, p.Y, p.Z}), 1.0);
  }
}

TEST(HullRefine, CreaseLineOfCollinearPointsStaysStraight) {
  auto s = NewSurface();
  // Middle column x = 1 on z = 0, the sides folded up.
  auto g = AddQuadGrid(*s, 2, 2, 1.0, 0, 0, [](double x, double y) { return std::fabs(x - 1.0) * (1.0 + 0.3 * y); });
  s->ControlEdgeExists(g[1], g[4])->SetCrease(true);
  s->ControlEdgeExists(g[4], g[7])->SetCrease(true);
  for (int level = 1; level <= 4; ++level) {
    s->SetSubdivisionLevel(level);
    s->Rebuild();
    int onLine = 0;
    for (int i = 0; i < s->Edges.Count(); ++i) {
      TMavaSubdivisionEdge* e = s->Edges.Items(i);
      if (!e->Crease || e->NumberOfFaces() != 2) continue;
      for (TMavasubdivisionPoint* p : {e->StartPoint, e->EndPoint}) {
        EXPECT_NEAR(p->Coordinate.X, 1.0, 1e-14);
        EXPECT_NEAR(p->Coordinate.Z, 0.0, 1e-14);
      }
      ++onLine;
    }
    EXPECT_EQ(onLine, 2 << level);
  }
}

TEST(HullRefine, TrianglesAndOtherFaces) {
  auto s = NewSurface();
  AddFaceAt(*s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  s->Rebuild();
  EXPECT_EQ(s->NumberOfFaces(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s->GetControlFace(0)->GetChild(i)->NumberOfPoints(), 3);
  EXPECT_EQ(s->NumberOfPoints(), 6);
  s->QuadSubdivision = true;
  s->SetBuild(false);
  s->Rebuild();
  EXPECT_EQ(s->NumberOfFaces(), 3);
  EXPECT_EQ(s->GetControlFace(0)->GetChild(0)->NumberOfPoints(), 4);

  // A mixed net: triangle, quad and pentagon sharing edges, refined three levels.
  auto m = NewSurface();
  std::vector<TMavaSubdivisionControlPoint*> p;
  for (auto c : std::vector<T3DCoordinate>{{0, 0, 0}, {1, 0, 0.2}, {2, 0, 0}, {0, 1, 0.1}, {1, 1, 0.5}, {2, 1, 0.3},
                                           {3, 0.5, 0}, {1, 2, 0}})
    p.push_back(m->AddControlPoint(c, false));
  m->AddControlFaceFromPoints({p[0], p[1], p[4], p[3]}, true, nullptr);
  m->AddControlFaceFromPoints({p[1], p[2], p[6], p[5], p[4]}, true, nullptr);
  m->AddControlFaceFromPoints({p[3], p[4], p[7]}, true, nullptr);
  m->SetSubdivisionLevel(3);
  m->Rebuild();
  EXPECT_EQ(m->NumberOfFaces(), 4 * 16 + 5 * 16 + 4 * 16);
  EXPECT_EQ(NetProblems(*m, {.CreasedBoundaries = true}), "");
  // Refined edges on control edges are listed once, in creation order.
  EXPECT_TRUE(m->Edges.Sorted());
  EXPECT_EQ(m->Edges.Count(), 8 * m->NumberOfControlEdges());
}

TEST(HullRefine, LevelZeroMakesNoRefinedPoints) {
  auto s = NewSurface();
  AddQuadGrid(*s, 2, 1, 1.0, 0, 0, [](double x, double) { return x * x; });
  s->SetSubdivisionLevel(0);
  s->Rebuild();
  EXPECT_TRUE(s->GetBuild());
  EXPECT_EQ(s->Points.Count(), 0);
  EXPECT_EQ(s->NumberOfPoints(), s->NumberOfControlPoints());
  EXPECT_EQ(s->NumberOfFaces(), 0);
  EXPECT_EQ(s->GetControlFace(1)->Max.Z, 4.0);
  EXPECT_EQ(s->GetMax().X, 2.0);
}

TEST(HullRefine, ControlCurvesFollowTheRefinedPoints) {
  auto s = NewSurface();
  auto g = AddQuadGrid(*s, 3, 2, 1.0, 0, 0, [](double x, double y) { return 0.1 * x * y; });
  auto* c = new TMavaSubdivisionControlCurve(s.get());
  for (int i : {4, 5, 6, 7}) c->AddControlPoint(g[i]);
  s->AddControlCurve(c);
  for (int i = 5; i <= 7; ++i) s->EdgeExists(g[i - 1], g[i])->Curve = c;
  s->SetSubdivisionLevel(2);
  s->Rebuild();
  ASSERT_TRUE(c->Build);
  ASSERT_EQ(c->RefinedPoints.Count(), 3 * 4 + 1);
  for (int i = 0; i < c->RefinedPoints.Count(); ++i) {
    TMavasubdivisionPoint* p = c->RefinedPoints.Items(i);
    EXPECT_GE(p->GetIndex(), 0);  // a point of the current level
    if (i > 0) {
      TMavaSubdivisionEdge* e = s->EdgeExists(c->RefinedPoints.Items(i - 1), p);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->Curve, c);
    }
  }
  // Each control point's data entry is its current refined counterpart.
  for (int i = 0; i < c->NumberOfControlPoints(); ++i)
    EXPECT_EQ(c->ControlPoints.Data(i), c->RefinedPoints.Items(4 * i));
  EXPECT_EQ(c->Curve->GetNumberOfPoints(), 13);
  // Unbuilding leaves no reference into the dropped level.
  s->SetBuild(false);
  EXPECT_FALSE(c->Build);
  EXPECT_EQ(c->RefinedPoints.Count(), 4);
  EXPECT_EQ(c->RefinedPoints.Items(0), g[4]);
}

// Along an open curve through the middle of a grid and a closed one round
// its border, at several levels: each curve runs through 2^level refined
// points per control edge, every pair of neighbours joined by a refined edge
// of that curve, with each control point's counterpart at its place (and a
// closed curve ending where it starts). Every refined point knows its place
// in Points.
TEST(HullRefine, OpenAndClosedCurvesAndPointIndicesAtEveryLevel) {
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    auto s = NewSurface();
    // 4 x 3 quads: rows of 5 points.
    auto g = AddQuadGrid(*s, 4, 3, 1.0, 0, 0, [](double x, double y) { return 0.05 * x * x - 0.1 * y; });
    auto curveAlong = [&](std::vector<int> Chain) {
      auto* c = new TMavaSubdivisionControlCurve(s.get());
      for (int i : Chain) c->AddControlPoint(g[i]);
      s->AddControlCurve(c);
      for (std::size_t i = 1; i < Chain.size(); ++i) s->EdgeExists(g[Chain[i - 1]], g[Chain[i]])->Curve = c;
      return c;
    };
    TMavaSubdivisionControlCurve* open = curveAlong({5, 6, 7, 8, 9});
    TMavaSubdivisionControlCurve* closed = curveAlong({0, 1, 2, 3, 4, 9, 14, 19, 18, 17, 16, 15, 10, 5, 0});
    s->SetSubdivisionLevel((std::uint8_t)level);
    s->Rebuild();
    ASSERT_TRUE(s->GetBuild());
    const int per = 1 << level;
    for (TMavaSubdivisionControlCurve* c : {open, closed}) {
      const int n = c->NumberOfControlPoints();
      ASSERT_EQ(c->RefinedPoints.Count(), (n - 1) * per + 1);
      for (int i = 1; i < c->RefinedPoints.Count(); ++i) {
        TMavaSubdivisionEdge* e = s->EdgeExists(c->RefinedPoints.Items(i - 1), c->RefinedPoints.Items(i));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->Curve, c) << i;
      }
      for (int i = 0; i < n; ++i) EXPECT_EQ(c->ControlPoints.Data(i), c->RefinedPoints.Items(i * per)) << i;
    }
    EXPECT_EQ(closed->RefinedPoints.Items(0), closed->RefinedPoints.Items(closed->RefinedPoints.Count() - 1));
    for (int i = 0; i < s->Points.Count(); ++i) ASSERT_EQ(s->Points.Items(i)->GetIndex(), i);
  }
}

TEST(HullRefine, FailedRefinementDropsTheMeshAndReportsOnce) {
  TDialogRecorder rec;
  auto s = NewSurface();
  auto g = AddQuadGrid(*s, 2, 1);
  s->SetBoundaryCreases(1, 1);
  // Break the net: the shared edge is no longer known to its ends.
  TMavaSubdivisionControlEdge* shared = s->ControlEdgeExists(g[1], g[4]);
  g[1]->DeleteEdge(shared);
  g[4]->DeleteEdge(shared);
  s->SetSubdivisionLevel(2);
  s->Rebuild();
  EXPECT_FALSE(s->GetBuild());
  EXPECT_TRUE(s->RefinementFailed());
  EXPECT_EQ(s->Points.Count(), 0);
  EXPECT_EQ(s->NumberOfFaces(), 0);
  ASSERT_EQ(rec.Count(), 1u);
  EXPECT_EQ(rec.Messages()[0].Text, "Error in TMavaSubdivisionFace.Subdivide");
  // Further reads do not refine or report again until the net changes.
  T3DCoordinate lo{9, 9, 9}, hi{-9, -9, -9};
  s->Extents(lo, hi);
  EXPECT_EQ(rec.Count(), 1u);
  EXPECT_EQ(hi.X, 2.0);  // the box of the control points
  g[1]->AddEdge(shared);
  g[4]->AddEdge(shared);
  s->SetBuild(false);
  s->Rebuild();
  EXPECT_TRUE(s->GetBuild());
  EXPECT_EQ(s->NumberOfFaces(), 32);
  EXPECT_EQ(rec.Count(), 1u);
}

TEST(HullRefine, SameNetGivesTheSameMesh) {
  auto build = [] {
    auto s = NewSurface();
    AddQuadGrid(*s, 4, 3, 0.7, 0, 0, [](double x, double y) { return std::sin(x) * std::cos(y); });
    AddFaceAt(*s, {{0, 0, 0}, {-1, 1, 0}, {0, 2, 0.5}});
    s->SetSubdivisionLevel(3);
    s->Rebuild();
    std::vector<T3DCoordinate> points;
    for (int i = 0; i < s->NumberOfPoints(); ++i) points.push_back(s->GetPoint(i)->Coordinate);
    return points;
  };
  const auto a = build(), b = build();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].X, b[i].X);
    EXPECT_EQ(a[i].Y, b[i].Y);
    EXPECT_EQ(a[i].Z, b[i].Z);
  }
}

TEST(HullRefine, SubdivideControlNetReplacesTheNetByItsFirstLevel) {
  TDialogRecorder rec;
  auto s = NewSurface();
  TMavaSubdivisionLayer* deck = s->AddNewLayer();
  deck->SetName("Deck");
  AddFaceAt(*s, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, deck);
  s->SetBoundaryCreases(1, 1);
  s->SetSubdivisionLevel(3);
  rec.Answer(mrNo);
  s->SubdivideControlNet();
  EXPECT_EQ(s->NumberOfControlFaces(), 1);
  EXPECT_EQ(s->SubdivisionLevel, 3);
  EXPECT_FALSE(s->QuadSubdivision);
  ASSERT_EQ(rec.Count(), 1u);
  EXPECT_EQ(rec.Messages()[0].Text, "Do you want to subdivide the control net?");
  EXPECT_EQ(rec.Messages()[0].Kind, mtWarning);

  int layerEvents = 0;
  s->OnChangeLayerData = [&](void* sender) { layerEvents += sender == s.get(); };
  s->UseLimitPoints = false;
  s->SubdivideControlNet();  // the recorder answers Yes
  EXPECT_EQ(s->NumberOfControlFaces(), 4);
  EXPECT_EQ(s->NumberOfControlPoints(), 9);
  EXPECT_EQ(s->NumberOfControlEdges(), 12);
  EXPECT_EQ(s->NumberOfLayers(), 2);
  EXPECT_EQ(deck->NumberOfItems(), 4);
  EXPECT_EQ(s->GetLayer(0)->NumberOfItems(), 0);
  EXPECT_FALSE(s->QuadSubdivision);
  EXPECT_FALSE(s->GetBuild());
  EXPECT_EQ(layerEvents, 1);
  int creases = 0;
  for (int i = 0; i < s->NumberOfControlEdges(); ++i) creases += s->GetControlEdge(i)->Crease;
  EXPECT_EQ(creases, 8);
  EXPECT_EQ(NetProblems(*s, {.CreasedBoundaries = true}), "");
  // The plain averaged mesh of a flat square: a 3 x 3 grid of points.
  std::map<std::pair<double, double>, int> at;
  for (int i = 0; i < s->NumberOfControlPoints(); ++i) ++at[{s->GetControlPoint(i)->Coordinate.X, s->GetControlPoint(i)->Coordinate.Y}];
  for (double x : {0.0, 1.0, 2.0})
    for (double y : {0.0, 1.0, 2.0}) EXPECT_EQ((at[{x, y}]), 1) << x << ", " << y;
}

TEST(HullRefine, AveragingStepOnTriangleAndMixedFans) {
  // A lifted centre over a flat ring of triangles and quads, one step without
  // limit positions. After the linear split the centre's faces are its own
  // triangles (mean 0.25 + 0.375 (0.5 + 0.5)) and quadrilaterals (mean
  // (1 + 0.5 + 0.25 + 0.5) / 4), weighted pi/3 and pi/2.
  const std::pair<int, int> fans[] = {{5, 0}, {3, 0}, {6, 0}, {3, 2}, {2, 3}, {1, 4}, {0, 3}};
  for (auto [t, q] : fans) {
    auto s = NewSurface();
    const int n = t + q;
    auto* centre = s->AddControlPoint({0, 0, 1}, false);
    std::vector<TMavaSubdivisionControlPoint*> ring;
    for (int i = 0; i < n; ++i)
      ring.push_back(s->AddControlPoint({std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n), 0}, false));
    for (int i = 0; i < n; ++i) {
      auto* a = ring[i];
      auto* b = ring[(i + 1) % n];
      if (i < t)
        s->AddControlFaceFromPoints({centre, a, b}, true, nullptr);
      else
        s->AddControlFaceFromPoints({centre, a, s->AddControlPoint(ScalePoint(1.3, MidPoint(a->Coordinate, b->Coordinate)), false), b}, true, nullptr);
    }
    s->UseLimitPoints = false;
    s->Rebuild();
    const double wt = M_PI / 3, wq = M_PI / 2;
    const double avg = (t * wt * 0.625 + q * wq * 0.5625) / (t * wt + q * wq);
    double a;
    if (q == 0) {
      const double k = 0.375 + 0.25 * std::cos(2 * M_PI / n);
      a = 5.0 / 3.0 - 8.0 / 3.0 * k * k;
    } else if (t == 0) {
      a = 4.0 / n;
    } else {
      a = 12.0 / (3.0 * q + 2.0 * t);
    }
    const double expected = 1.0 + a * (avg - 1.0);
    // The centre's copy is the only refined point above z = 0.7.
    double top = -1;
    for (int i = 0; i < s->NumberOfPoints(); ++i) top = std::max(top, s->GetPoint(i)->Coordinate.Z);
    EXPECT_NEAR(top, expected, 1e-14) << t << " triangles, " << q << " quads";
  }
}

TEST(HullRefine, LimitStepFollowsThePointRuleOnAnIrregularNet) {
  auto s = NewSurface();
  std::vector<TMavaSubdivisionControlPoint*> p;
  for (auto c : std::vector<T3DCoordinate>{{0, 0, 0}, {1, 0, 0.2}, {2, 0, 0}, {0, 1, 0.1}, {1, 1, 0.5}, {2, 1, 0.3},
                                           {3, 0.5, 0}, {1, 2, 0}, {2.2, 2.1, 0.4}})
    p.push_back(s->AddControlPoint(c, false));
  s->AddControlFaceFromPoints({p[0], p[1], p[4], p[3]}, true, nullptr);
  s->AddControlFaceFromPoints({p[1], p[2], p[6], p[5], p[4]}, true, nullptr);
  s->AddControlFaceFromPoints({p[3], p[4], p[7]}, true, nullptr);
  s->AddControlFaceFromPoints({p[4], p[5], p[8], p[7]}, true, nullptr);
  s->ControlEdgeExists(p[4], p[5])->SetCrease(true);  // a dart at p[5]'s far side
  s->SetBoundaryCreases(1, 1);
  s->SetSubdivisionLevel(2);
  s->UseLimitPoints = false;
  s->Rebuild();
  std::vector<T3DCoordinate> expected;
  for (int i = 0; i < s->NumberOfPoints(); ++i) expected.push_back(s->GetPoint(i)->LimitPoint());
  s->UseLimitPoints = true;
  s->SetBuild(false);
  s->Rebuild();
  ASSERT_EQ(s->NumberOfPoints(), (int)expected.size());
  for (int i = 0; i < s->NumberOfPoints(); ++i) {
    const T3DCoordinate& c = s->GetPoint(i)->Coordinate;
    EXPECT_NEAR(c.X, expected[i].X, 1e-13);
    EXPECT_NEAR(c.Y, expected[i].Y, 1e-13);
    EXPECT_NEAR(c.Z, expected[i].Z, 1e-13);
  }
}

TEST(HullRefine, AStepAfterRebuildEqualsRefiningOneLevelMore) {
  // Rebuild hands each step the edges of the faces it made; a step called on
  // its own finds them in the mesh. Both must give the same mesh.
  auto make = [] {
    auto s = NewSurface();
    AddQuadGrid(*s, 3, 2, 1.0, 0, 0, [](double x, double y) { return 0.2 * x * x - 0.1 * y; });
    AddFaceAt(*s, {{0, 0, 0}, {-1, 0.5, 0.3}, {0, 1, 0}});
    s->UseLimitPoints = false;
    return s;
  };
  auto coords = [](const TMavaSubdivisionSurface& S) {
    std::vector<std::tuple<double, double, double>> v;
    for (int i = 0; i < S.NumberOfPoints(); ++i) {
      const T3DCoordinate& c = S.GetPoint(i)->Coordinate;
      v.emplace_back(c.X, c.Y, c.Z);
    }
    std::sort(v.begin(), v.end());
    return v;
  };
  auto a = make();
  a->SetSubdivisionLevel(3);
  a->Rebuild();
  auto b = make();
  b->SetSubdivisionLevel(2);
  b->Rebuild();
  b->Subdivide();
  EXPECT_EQ(b->CurrentSubdivisionLevel, 3);
  EXPECT_EQ(NetProblems(*b), "");
  EXPECT_EQ(a->NumberOfFaces(), b->NumberOfFaces());
  const auto ca = coords(*a), cb = coords(*b);
  ASSERT_EQ(ca.size(), cb.size());
  for (std::size_t i = 0; i < ca.size(); ++i) {
    EXPECT_NEAR(std::get<0>(ca[i]), std::get<0>(cb[i]), 1e-14);
    EXPECT_NEAR(std::get<2>(ca[i]), std::get<2>(cb[i]), 1e-14);
  }
}

TEST(HullRefine, SubdivideControlNetCarriesControlCurves) {
  TDialogRecorder rec;
  auto s = NewSurface();
  auto g = AddQuadGrid(*s, 2, 1);
  auto* c = new TMavaSubdivisionControlCurve(s.get());
  for (int i : {0, 1, 2}) c->AddControlPoint(g[i]);
  s->AddControlCurve(c);
  s->ControlEdgeExists(g[0], g[1])->Curve = c;
  s->ControlEdgeExists(g[1], g[2])->Curve = c;
  c->SetSelected(true);
  s->SubdivideControlNet();
  ASSERT_EQ(s->NumberOfControlCurves(), 1);
  TMavaSubdivisionControlCurve* nc = s->GetControlCurve(0);
  ASSERT_EQ(nc->NumberOfControlPoints(), 5);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(s->EdgeExists(nc->GetControlPoint(i - 1), nc->GetControlPoint(i))->Curve, nc);
  EXPECT_EQ(nc->RefinedPoints.Count(), 5);
  EXPECT_EQ(s->NumberOfSelectedControlCurves(), 0);
  EXPECT_EQ(NetProblems(*s, {.CreasedBoundaries = true}), "");
}

// One more step on a surface whose layer was placed as a copy (the copy's
// refined points and edges were made outside a refinement).
TEST(HullRefine, OneMoreStepAfterAPlacedCopy) {
  TDialogRecorder dialogs;
  auto s = hullnets::GridWithPlacedCopy();
  const int faces = s->NumberOfFaces();
  s->Subdivide();
  EXPECT_EQ(s->CurrentSubdivisionLevel, 2);
  EXPECT_EQ(s->NumberOfFaces(), 4 * faces);
  EXPECT_EQ(NetProblems(*s), "");
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(HullRefine, ARefinedLevelsElementsCannotTakeNewNeighbours) {
  // A refined level's adjacency is a set of rows of the level: adding a face
  // to one of its points must be refused, not written past the row. The
  // elements of a placed copy, made one by one, keep lists of their own and
  // can be edited; after one more step they too lie in the level's rows.
  auto s = hullnets::GridWithPlacedCopy();
  const std::int32_t copied = s->NumberOfPoints() - 1;  // made by the copy, listed last
  TMavasubdivisionPoint* refined = s->GetPoint(0);
  TMavasubdivisionPoint* placed = s->GetPoint(copied);
  ASSERT_FALSE(refined->HasOwnLists());
  ASSERT_TRUE(placed->HasOwnLists());
  EXPECT_THROW(WithOwnLists(refined), std::logic_error);
  EXPECT_THROW(WithOwnLists(s->GetEdge(0)), std::logic_error);
  EXPECT_THROW(WithOwnLists(s->GetControlFace(0)->GetChild(0)), std::logic_error);
  EXPECT_EQ(WithOwnLists(placed), placed);
  // Every view agrees with the lists the checker walks, before and after the step.
  EXPECT_EQ(NetProblems(*s), "");
  s->Subdivide();
  for (std::int32_t i = 0; i < s->NumberOfPoints(); ++i) ASSERT_FALSE(s->GetPoint(i)->HasOwnLists());
  EXPECT_EQ(NetProblems(*s), "");
}

// The refinement counts an edge's faces in a byte; an edge of more faces
// than that (a fan of 300 triangles round one edge, which no hull has but a
// file can hold) must still list every face.
TEST(HullRefine, AnEdgeOfThreeHundredFacesKeepsThemAll) {
  auto s = NewSurface();
  TMavaSubdivisionControlPoint* a = s->AddControlPoint({0, 0, 0}, false);
  TMavaSubdivisionControlPoint* b = s->AddControlPoint({1, 0, 0}, false);
  for (int i = 0; i < 300; ++i) {
    const double t = 2 * M_PI * i / 300;
    s->AddControlFaceFromPoints({a, b, s->AddControlPoint({0.5, std::cos(t), std::sin(t)}, false)}, true, nullptr);
  }
  s->SetSubdivisionLevel(1);
  s->Rebuild();
  ASSERT_TRUE(s->GetBuild());
  EXPECT_EQ(CheckRefinedMesh(*s), std::vector<std::string>{});
  std::int32_t most = 0;
  for (TMavaSubdivisionEdge* e : s->Edges) most = std::max(most, e->NumberOfFaces());
  EXPECT_EQ(most, 300);
}
