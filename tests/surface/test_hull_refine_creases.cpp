// Crease lines and corners of the refined hull against closed forms: a
// chain of crease edges (a creased boundary or a crease between two faces)
// refines to the uniform cubic B-spline curve of its points, whatever the
// faces beside it do, with each end that is a corner interpolated (the end
// span reads a phantom point 2 P0 - P1); a point marked as a corner is
// kept where it is at every level.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "BSplineGrid.h"
#include "HullRefineNets.h"
#include "support/RecordingDialogs.h"
#include "support/HullFixtures.h"
#include "support/SubdivisionNetChecker.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// The uniform cubic B-spline curve of Points at t (0 .. n in point
// numbers), the ends interpolated through phantom points.
T3DCoordinate CreaseCurveAt(const std::vector<T3DCoordinate>& Points, double t) {
  const int n = (int)Points.size() - 1;
  auto at = [&](int k) {
    if (k < 0) return SubtractPoints(ScalePoint(2.0, Points[0]), Points[1]);
    if (k > n) return SubtractPoints(ScalePoint(2.0, Points[n]), Points[n - 1]);
    return Points[k];
  };
  T3DCoordinate c{0, 0, 0};
  for (int k = (int)std::floor(t) - 2; k <= (int)std::floor(t) + 2; ++k) {
    if (k < -1 || k > n + 1) continue;
    c = AddPoints(c, ScalePoint(bsplinegrid::CubicBSpline(t - k), at(k)));
  }
  return c;
}

// The refined points that lie on crease edges (boundary edges included)
// and pass Keep, each once.
std::vector<const TMavasubdivisionPoint*> CreasePoints(const TMavaSubdivisionSurface& S,
                                                       bool (*Keep)(const T3DCoordinate&)) {
  std::set<const TMavasubdivisionPoint*> seen;
  std::vector<const TMavasubdivisionPoint*> out;
  for (const TMavaSubdivisionEdge* e : S.Edges) {
    if (!e->Crease) continue;
    for (const TMavasubdivisionPoint* p : {e->StartPoint, e->EndPoint})
      if (Keep(p->Coordinate) && seen.insert(p).second) out.push_back(p);
  }
  return out;
}

}  // namespace

TEST(HullRefineCreases, CreaseChainsRefineToTheCubicBSplineCurveOfTheirPoints) {
  // Random heights over an 8 x 8 grid with a crease along the column x = 4;
  // where it meets the boundary three creases meet, which makes a corner.
  // Chains: the crease (y 0 .. 8 at x = 4), the boundary x = 0 (corners at
  // both ends) and the boundary y = 0 in two runs (x 0 .. 4 and 4 .. 8).
  const bsplinegrid::THeightGrid grid = bsplinegrid::RandomGrid(8, 23);
  auto point = [&](int i, int j) { return T3DCoordinate{(double)i, (double)j, grid.At(i, j)}; };
  struct TChain {
    const char* Name;
    bool (*Keep)(const T3DCoordinate&);
    std::vector<T3DCoordinate> Points;
    double (*Parameter)(const T3DCoordinate&);  // in point numbers from the chain's start
  };
  std::vector<TChain> chains = {
      {"crease x = 4", [](const T3DCoordinate& p) { return std::fabs(p.X - 4.0) < 1e-12 && p.Y > 1e-12; }, {},
       [](const T3DCoordinate& p) { return p.Y; }},
      {"boundary x = 0", [](const T3DCoordinate& p) { return std::fabs(p.X) < 1e-12; }, {},
       [](const T3DCoordinate& p) { return p.Y; }},
      {"boundary y = 0, aft run", [](const T3DCoordinate& p) { return std::fabs(p.Y) < 1e-12 && p.X <= 4.0 + 1e-12; },
       {}, [](const T3DCoordinate& p) { return p.X; }},
      {"boundary y = 0, forward run",
       [](const T3DCoordinate& p) { return std::fabs(p.Y) < 1e-12 && p.X >= 4.0 - 1e-12; }, {},
       [](const T3DCoordinate& p) { return p.X - 4.0; }},
  };
  for (int j = 0; j <= 8; ++j) chains[0].Points.push_back(point(4, j));
  for (int j = 0; j <= 8; ++j) chains[1].Points.push_back(point(0, j));
  for (int i = 0; i <= 4; ++i) chains[2].Points.push_back(point(i, 0));
  for (int i = 4; i <= 8; ++i) chains[3].Points.push_back(point(i, 0));

  for (int level = 1; level <= 4; ++level) {
    auto s = TMavaSubdivisionSurface::Create();
    const std::vector<TMavaSubdivisionControlPoint*> g = [&] {
      std::vector<TMavaSubdivisionControlPoint*> out;
      for (int j = 0; j <= 8; ++j)
        for (int i = 0; i <= 8; ++i) out.push_back(s->AddControlPoint(point(i, j), false));
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
          s->AddControlFaceFromPoints({out[j * 9 + i], out[j * 9 + i + 1], out[(j + 1) * 9 + i + 1], out[(j + 1) * 9 + i]},
                                      true, nullptr);
      return out;
    }();
    for (int j = 0; j < 8; ++j) s->ControlEdgeExists(g[j * 9 + 4], g[(j + 1) * 9 + 4])->SetCrease(true);
    s->SetSubdivisionLevel((std::uint8_t)level);
    s->Rebuild();
    ASSERT_TRUE(s->GetBuild());
    ASSERT_EQ(g[4]->VertexType, SvCorner);
    ASSERT_EQ(g[8 * 9 + 4]->VertexType, SvCorner);
    const int per = 1 << level;
    for (const TChain& c : chains) {
      SCOPED_TRACE(std::string(c.Name) + ", level " + std::to_string(level));
      const std::vector<const TMavasubdivisionPoint*> on = CreasePoints(*s, c.Keep);
      const int spans = (int)c.Points.size() - 1;
      EXPECT_EQ((int)on.size(), spans * per + (c.Name[0] == 'c' ? 0 : 1));
      for (const TMavasubdivisionPoint* p : on) {
        const double t = c.Parameter(p->Coordinate);
        // The points along the line stay at even steps of its parameter.
        EXPECT_NEAR(t * per, std::round(t * per), 1e-9);
        const T3DCoordinate want = CreaseCurveAt(c.Points, std::round(t * per) / per);
        EXPECT_NEAR(p->Coordinate.X, want.X, 1e-12) << "t " << t;
        EXPECT_NEAR(p->Coordinate.Y, want.Y, 1e-12) << "t " << t;
        EXPECT_NEAR(p->Coordinate.Z, want.Z, 1e-12) << "t " << t;
      }
    }
    EXPECT_EQ(NetProblems(*s, {.CreasedBoundaries = true}), "");
  }
}

TEST(HullRefineCreases, ACornerIsInterpolatedAtEveryLevelWithAndWithoutLimitPoints) {
  // Corners of three kinds on a curved grid: a point inside the surface
  // marked as a corner, the end of a crease inside the surface marked as a
  // corner, and a grid corner (one face). Each is a refined point at its
  // own place, bit for bit, and moves with the control point.
  const bsplinegrid::THeightGrid grid = bsplinegrid::RandomGrid(6, 7);
  for (bool limit : {true, false})
    for (int level = 1; level <= 4; ++level) {
      SCOPED_TRACE(std::string(limit ? "limit" : "plain") + ", level " + std::to_string(level));
      auto s = TMavaSubdivisionSurface::Create();
      bsplinegrid::AddGrid(*s, grid);
      std::vector<TMavaSubdivisionControlPoint*> g(s->ControlPoints.begin(), s->ControlPoints.end());
      TMavaSubdivisionControlPoint* inside = g[2 * 7 + 2];
      TMavaSubdivisionControlPoint* creaseEnd = g[4 * 7 + 3];
      s->ControlEdgeExists(g[4 * 7 + 4], creaseEnd)->SetCrease(true);
      s->ControlEdgeExists(g[4 * 7 + 4], g[4 * 7 + 5])->SetCrease(true);
      inside->VertexType = SvCorner;
      creaseEnd->VertexType = SvCorner;
      s->UseLimitPoints = limit;
      s->SetSubdivisionLevel((std::uint8_t)level);
      s->Rebuild();
      ASSERT_TRUE(s->GetBuild());
      for (int round = 0; round < 3; ++round) {
        for (TMavaSubdivisionControlPoint* c : {inside, creaseEnd, g[0], g.back()}) {
          int found = 0;
          for (const TMavasubdivisionPoint* p : s->Points)
            found += p->Coordinate.X == c->Coordinate.X && p->Coordinate.Y == c->Coordinate.Y &&
                     p->Coordinate.Z == c->Coordinate.Z;
          EXPECT_EQ(found, 1) << "corner at " << c->Coordinate.X << ", " << c->Coordinate.Y << " round " << round;
        }
        // Moved (a positions-only update the second time round), the
        // corners go with their control points.
        for (TMavaSubdivisionControlPoint* c : {inside, creaseEnd})
          c->SetCoordinate(AddPoints(c->Coordinate, T3DCoordinate{0.125, -0.25, 0.375}));
        s->Rebuild();
        ASSERT_TRUE(s->GetBuild());
      }
      EXPECT_EQ(s->PositionsOnlyUpdates(), 2u);
    }
}

namespace {

// Whether every refined point of A has a point of B within Tolerance and
// the counts agree (the two meshes number their points differently).
std::string RefinedPointsDiffer(const TMavaSubdivisionSurface& A, const TMavaSubdivisionSurface& B, double Tolerance) {
  if (A.NumberOfPoints() != B.NumberOfPoints())
    return "point counts " + std::to_string(A.NumberOfPoints()) + " and " + std::to_string(B.NumberOfPoints());
  // Cells a few tolerances wide; a point is looked for in its cell and the
  // cells around it.
  const double cell = 1e3 * Tolerance;
  auto key = [cell](const T3DCoordinate& p, int dx, int dy, int dz) {
    return std::tuple<long, long, long>{std::lround(std::floor(p.X / cell)) + dx,
                                        std::lround(std::floor(p.Y / cell)) + dy,
                                        std::lround(std::floor(p.Z / cell)) + dz};
  };
  std::map<std::tuple<long, long, long>, std::vector<T3DCoordinate>> cells;
  for (const TMavasubdivisionPoint* p : B.Points) cells[key(p->Coordinate, 0, 0, 0)].push_back(p->Coordinate);
  for (const TMavasubdivisionPoint* p : A.Points) {
    bool found = false;
    for (int dx = -1; dx <= 1 && !found; ++dx)
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dz = -1; dz <= 1 && !found; ++dz) {
          auto it = cells.find(key(p->Coordinate, dx, dy, dz));
          if (it == cells.end()) continue;
          for (const T3DCoordinate& q : it->second)
            if (Distance3D(p->Coordinate, q) < Tolerance) found = true;
        }
    if (!found)
      return "no point near " + std::to_string(p->Coordinate.X) + ", " + std::to_string(p->Coordinate.Y) + ", " +
             std::to_string(p->Coordinate.Z);
  }
  return "";
}

}  // namespace

TEST(HullRefineCreases, SubdividingTheControlNetKeepsTheSurface) {
  // The refinement is the same rule at every level, so a net replaced by
  // its first level (quads only: a triangle would be split into quads)
  // refined one level less gives the surface of the old net: creases,
  // corners, darts, boundaries and points of three and five faces kept.
  TDialogRecorder dialogs;
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TMavaSubdivisionSurface>()> Make;
  };
  const TCase cases[] = {
      {"creased grid", hullnets::CreasedGrid},
      {"pulled cube", hullnets::PulledCube},
      {"pentagon and quad", [] { return hullnets::MixedFaces(true); }},
      {"dart and marked corner",
       [] {
         auto s = TMavaSubdivisionSurface::Create();
         bsplinegrid::AddGrid(*s, bsplinegrid::RandomGrid(4, 3));
         std::vector<TMavaSubdivisionControlPoint*> g(s->ControlPoints.begin(), s->ControlPoints.end());
         s->ControlEdgeExists(g[2 * 5 + 1], g[2 * 5 + 2])->SetCrease(true);  // ends in a dart at (2, 2)
         g[1 * 5 + 3]->VertexType = SvCorner;
         return s;
       }},
  };
  for (const TCase& c : cases)
    for (bool limit : {true, false})
      for (int level = 2; level <= 4; ++level) {
        SCOPED_TRACE(std::string(c.Name) + (limit ? ", limit" : ", plain") + ", level " + std::to_string(level));
        auto old = c.Make();
        old->UseLimitPoints = limit;
        old->SetSubdivisionLevel((std::uint8_t)level);
        old->Rebuild();
        ASSERT_TRUE(old->GetBuild());

        auto replaced = c.Make();
        replaced->Rebuild();  // the net checked as the old one was
        replaced->UseLimitPoints = false;
        dialogs.Answer(mrYes);
        replaced->SubdivideControlNet();
        EXPECT_EQ(NetProblems(*replaced, {.CreasedBoundaries = true}), "");
        replaced->UseLimitPoints = limit;
        replaced->SetSubdivisionLevel((std::uint8_t)(level - 1));
        replaced->Rebuild();
        ASSERT_TRUE(replaced->GetBuild());
        EXPECT_EQ(replaced->NumberOfFaces(), old->NumberOfFaces());
        EXPECT_EQ(RefinedPointsDiffer(*old, *replaced, 1e-12), "");
      }
}

TEST(HullRefineCreases, AFaceAddedAlongAnEdgeOfTwoFacesMakesItACrease) {
  // A bulkhead added on a line of a flat bottom: its edges on the bottom
  // get a third face, and the line where they meet is a crease (as the
  // net's check makes every edge without exactly two faces), so the bottom
  // stays flat and the bulkhead stands on a sharp line. A chine creased
  // before keeps its crease. Added before the first build or after it, the
  // net refines to the same surface.
  for (bool builtFirst : {false, true}) {
    SCOPED_TRACE(builtFirst ? "added to a built net" : "added before the first build");
    auto s = TMavaSubdivisionSurface::Create();
    auto g = AddQuadGrid(*s, 4, 3);
    auto at = [&g](int i, int j) { return g[j * 5 + i]; };
    s->ControlEdgeExists(at(1, 2), at(2, 2))->SetCrease(true);
    s->SetSubdivisionLevel(3);
    if (builtFirst) s->Rebuild();
    TMavaSubdivisionLayer* bulkheads = s->AddNewLayer();
    for (int i = 0; i < 4; ++i)
      for (int j : {1, 2}) {
        TMavaSubdivisionControlPoint* up0 = s->AddControlPoint({(double)i, (double)j, 1.0});
        TMavaSubdivisionControlPoint* up1 = s->AddControlPoint({(double)i + 1, (double)j, 1.0});
        ASSERT_NE(s->AddControlFaceFromPoints({at(i, j), at(i + 1, j), up1, up0}, true, bulkheads), nullptr);
      }
    for (int i = 0; i < 4; ++i)
      for (int j : {1, 2}) {
        TMavaSubdivisionControlEdge* e = s->ControlEdgeExists(at(i, j), at(i + 1, j));
        EXPECT_EQ(e->NumberOfFaces(), 3);
        EXPECT_TRUE(e->Crease) << i << ", " << j;
      }
    s->Rebuild();
    ASSERT_TRUE(s->GetBuild());
    EXPECT_EQ(NetProblems(*s, {.CreasedBoundaries = true}), "");
    for (TMavaSubdivisionControlFace* f : s->ControlFaces) {
      if (f->Layer == bulkheads) continue;
      for (TMavaSubdivisionFace* c : f->Children)
        for (TMavasubdivisionPoint* p : c->Points()) EXPECT_EQ(p->Coordinate.Z, 0.0);
    }
  }
}

TEST(HullRefineCreases, AClosedCreaseLoopRefinesToThePeriodicCubicBSplineCurve) {
  // A ring of quads whose every boundary point has two faces: neither
  // boundary has a corner, so each refines to the closed uniform cubic
  // B-spline curve of its points (whatever heights the ring has).
  const int n = 10;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> height(-0.5, 0.5);
  std::vector<T3DCoordinate> inner, outer;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * M_PI * k / n;
    inner.push_back({std::cos(a), std::sin(a), height(rng)});
    outer.push_back({2.0 * std::cos(a), 2.0 * std::sin(a), height(rng)});
  }
  auto closedCurveAt = [](const std::vector<T3DCoordinate>& P, double t) {
    T3DCoordinate c{0, 0, 0};
    for (int k = (int)std::floor(t) - 2; k <= (int)std::floor(t) + 2; ++k)
      c = AddPoints(c, ScalePoint(bsplinegrid::CubicBSpline(t - k), P[((k % n) + n) % n]));
    return c;
  };
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    auto s = TMavaSubdivisionSurface::Create();
    std::vector<TMavaSubdivisionControlPoint*> in, out;
    for (int k = 0; k < n; ++k) {
      in.push_back(s->AddControlPoint(inner[k], false));
      out.push_back(s->AddControlPoint(outer[k], false));
    }
    for (int k = 0; k < n; ++k)
      s->AddControlFaceFromPoints({in[k], out[k], out[(k + 1) % n], in[(k + 1) % n]}, true, nullptr);
    s->SetSubdivisionLevel((std::uint8_t)level);
    s->Rebuild();
    ASSERT_TRUE(s->GetBuild());
    for (const TMavaSubdivisionControlPoint* p : out) ASSERT_EQ(p->VertexType, SvCrease);
    const int per = 1 << level;
    for (const auto* ring : {&inner, &outer}) {
      const double radius = ring == &inner ? 1.0 : 2.0;
      std::vector<T3DCoordinate> want;
      for (int m = 0; m < n * per; ++m) want.push_back(closedCurveAt(*ring, (double)m / per));
      std::vector<const TMavasubdivisionPoint*> got;
      for (const TMavasubdivisionPoint* p : s->Points)
        for (const TMavaSubdivisionEdge* e : p->Edges())
          if (e->NumberOfFaces() == 1 && std::fabs(std::hypot(p->Coordinate.X, p->Coordinate.Y) - radius) < 0.3) {
            got.push_back(p);
            break;
          }
      ASSERT_EQ(got.size(), want.size()) << "radius " << radius;
      for (const TMavasubdivisionPoint* p : got) {
        double nearest = 1e300;
        for (const T3DCoordinate& w : want) nearest = std::min(nearest, Distance3D(p->Coordinate, w));
        EXPECT_LT(nearest, 1e-12) << "radius " << radius;
      }
    }
  }
}
