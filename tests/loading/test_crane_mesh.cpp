// The crane's mesh pieces: a tube from two rings with its caps is a closed
// prism of the closed-form volume; a square joined to a round section
// closes with a sharp square outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "crane_fixtures.h"
#include "geometry/MavaPolyMesh.h"
#include "loading/MavaCraneMesh.h"

TEST(CraneMesh, TubeFromRingsIsAClosedPrism) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane& crane = *owner.NewCrane();
  crane.Mesh->Clear();  // without the crane's own solid
  crane.MovingPoints.Clear();
  constexpr int n = 12;
  TMavaCoordinateArray a, b;
  MakeCylinderRings({0, 0, 0}, {0, 0, 2}, 1.0, n + 1, a, b);  // the last point repeats the first
  a.pop_back();
  b.pop_back();
  TMavaCraneMeshPoints ringA, ringB;
  CreateMeshPoints(crane, a, ringA);
  CreateMeshPoints(crane, b, ringB);
  AddQuadStrip(crane, ringA, ringB);
  EXPECT_EQ(crane.Mesh->NumberOfFaces(), n);
  AddPolygon(crane, TMavaCraneMeshPoints(ringA.rbegin(), ringA.rend()));
  AddPolygon(crane, ringB);
  AddMovingPoints(crane, ringB);
  EXPECT_EQ(crane.MovingPoints.Count(), n);

  TMavaPolyMesh& m = *crane.Mesh;
  EXPECT_EQ(m.NumberOfPoints(), 2 * n);
  EXPECT_EQ(m.NumberOfEdges(), 3 * n);
  ASSERT_TRUE(m.IsClosed());
  // A regular n-gon of circumradius r: n/2 r^2 sin(2 pi / n), times the height.
  const double prism = n / 2.0 * std::sin(2 * std::numbers::pi / n) * 2.0;
  EXPECT_NEAR(std::fabs(m.Volume), prism, 1e-9);

  // Rings of different lengths make nothing.
  ringB.pop_back();
  AddQuadStrip(crane, ringA, ringB);
  EXPECT_EQ(m.NumberOfFaces(), n + 2);
}

TEST(CraneMesh, SquareJoinsRoundSectionWithACreasedOutline) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane& crane = *owner.NewCrane();
  crane.Mesh->Clear();  // without the crane's own solid
  crane.MovingPoints.Clear();
  TMavaCoordinateArray ring, square;
  for (int i = 0; i < 36; ++i) {
    const double t = 2 * std::numbers::pi * i / 36;
    AppendCoordinate(2 * std::cos(t), 2 * std::sin(t), 0.0, ring);
  }
  // Each corner faces the middle of the quarter of the ring its fan covers.
  for (double t : {0.75, 1.25, 1.75, 0.25}) {
    const double u = t * std::numbers::pi;
    AppendCoordinate(std::cos(u), std::sin(u), 1.0, square);
  }
  TMavaCraneMeshPoints r, s;
  CreateMeshPoints(crane, ring, r);
  CreateMeshPoints(crane, square, s);
  AddSquareToRing(crane, s, TMavaCraneMeshPoints(r.begin(), r.begin() + 35));  // too short: nothing
  EXPECT_EQ(crane.Mesh->NumberOfFaces(), 0);
  AddSquareToRing(crane, s, r);
  EXPECT_EQ(crane.Mesh->NumberOfFaces(), 4 + 36);
  AddPolygon(crane, TMavaCraneMeshPoints(s.rbegin(), s.rend()));
  AddPolygon(crane, r);
  TMavaPolyMesh& m = *crane.Mesh;
  EXPECT_TRUE(m.IsClosed());
  // The square's four sides and the eight edges from its corners to the
  // ring's quarter points.
  int creased = 0;
  for (int i = 0; i < m.NumberOfEdges(); ++i) creased += m.GetEdge(i)->Crease ? 1 : 0;
  EXPECT_EQ(creased, 12);
}
