// Building a mesh from a triangle soup in one pass must give exactly the
// mesh of one AddFace call per triangle: the same points in the same order,
// the same edges and faces, and the same adjacency lists in the same order.
// Soups: a closed hull, degenerate triangles, corners within the merge
// distance, two closed cones touching at their apex (the second must get a
// point of its own), signed zeros, NaN, and a mesh that is not empty.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "geometry/MavaPolyMesh.h"

namespace {

using Mesh = std::unique_ptr<TMavaPolyMesh>;

bool SameBits(const T3DCoordinate& A, const T3DCoordinate& B) { return std::memcmp(&A, &B, sizeof A) == 0; }

// Element by element, with pointers compared as positions in the mesh lists.
void ExpectSameMesh(const TMavaPolyMesh& X, const TMavaPolyMesh& Y) {
  ASSERT_EQ(X.NumberOfPoints(), Y.NumberOfPoints());
  ASSERT_EQ(X.NumberOfEdges(), Y.NumberOfEdges());
  ASSERT_EQ(X.NumberOfFaces(), Y.NumberOfFaces());
  std::map<const void*, int> x, y;
  for (int i = 0; i < X.NumberOfPoints(); ++i) x[X.GetPoint(i)] = i, y[Y.GetPoint(i)] = i;
  for (int i = 0; i < X.NumberOfEdges(); ++i) x[X.GetEdge(i)] = i, y[Y.GetEdge(i)] = i;
  for (int i = 0; i < X.NumberOfFaces(); ++i) x[X.GetFace(i)] = i, y[Y.GetFace(i)] = i;
  auto sameList = [&](const auto& A, const auto& B) {
    if (A.Count() != B.Count()) return false;
    for (int k = 0; k < A.Count(); ++k)
      if (x.at(A.Items(k)) != y.at(B.Items(k))) return false;
    return true;
  };
  for (int i = 0; i < X.NumberOfPoints(); ++i) {
    const TMavaPolyMeshPoint &p = *X.GetPoint(i), &q = *Y.GetPoint(i);
    EXPECT_TRUE(SameBits(p.Coordinate, q.Coordinate)) << "point " << i;
    EXPECT_TRUE(sameList(p.Edges, q.Edges)) << "edges of point " << i;
    EXPECT_TRUE(sameList(p.Faces, q.Faces)) << "faces of point " << i;
  }
  for (int i = 0; i < X.NumberOfEdges(); ++i) {
    const TMavaPolyMeshEdge &e = *X.GetEdge(i), &f = *Y.GetEdge(i);
    EXPECT_EQ(x.at(e.StartPoint), y.at(f.StartPoint)) << "edge " << i;
    EXPECT_EQ(x.at(e.EndPoint), y.at(f.EndPoint)) << "edge " << i;
    EXPECT_TRUE(sameList(e.Faces, f.Faces)) << "faces of edge " << i;
  }
  for (int i = 0; i < X.NumberOfFaces(); ++i) EXPECT_TRUE(sameList(X.GetFace(i)->Points, Y.GetFace(i)->Points)) << "face " << i;
}

// The soup both ways; the counts of faces made must agree too.
void ExpectSoupBuildsAsAddFace(const std::vector<T3DCoordinate>& Soup, Mesh Start = nullptr, Mesh Start2 = nullptr) {
  Mesh byFace = Start ? std::move(Start) : TMavaPolyMesh::Create();
  Mesh bySoup = Start2 ? std::move(Start2) : TMavaPolyMesh::Create();
  int made = 0;
  TMavaCoordinateArray c(3);
  for (std::size_t t = 0; t + 3 <= Soup.size(); t += 3) {
    c.assign(Soup.begin() + static_cast<std::ptrdiff_t>(t), Soup.begin() + static_cast<std::ptrdiff_t>(t + 3));
    if (byFace->AddFace(c, 3)) ++made;
  }
  EXPECT_EQ(bySoup->AddTriangles(Soup), made);
  ExpectSameMesh(*byFace, *bySoup);
  EXPECT_EQ(byFace->IsClosed(), bySoup->IsClosed());
}

// Both sides of a Wigley hull and a deck, as triangles of a closed surface.
std::vector<T3DCoordinate> HullSoup(int NX, int NZ) {
  auto at = [&](int i, int k, double side) {
    const double x = 10.0 * i / NX, z = 2.0 * k / NZ;
    const double xi = 2 * x / 10.0 - 1, zeta = 1 - z / 2.0;
    return T3DCoordinate{x, side * (1 - xi * xi) * (1 - zeta * zeta), z};
  };
  std::vector<T3DCoordinate> soup;
  auto tri = [&](T3DCoordinate A, T3DCoordinate B, T3DCoordinate C) { soup.insert(soup.end(), {A, B, C}); };
  for (double side : {1.0, -1.0})
    for (int i = 0; i < NX; ++i)
      for (int k = 0; k < NZ; ++k) {
        const T3DCoordinate a = at(i, k, side), b = at(i + 1, k, side), c = at(i + 1, k + 1, side), d = at(i, k + 1, side);
        // Near the keel ends a triangle may lie wholly in the centre plane:
        // both sides then make it, and the edge gets three and four faces.
        tri(a, b, c);
        tri(a, c, d);
      }
  for (int i = 0; i < NX; ++i) {
    tri(at(i, NZ, 1), at(i + 1, NZ, -1), at(i + 1, NZ, 1));
    tri(at(i, NZ, 1), at(i, NZ, -1), at(i + 1, NZ, -1));
  }
  return soup;
}

// A closed cone of N triangles with its apex at A: fan and base.
void AddCone(std::vector<T3DCoordinate>& Soup, const T3DCoordinate& A, double Dir, int N) {
  const T3DCoordinate centre = {A.X, A.Y, A.Z + Dir};
  for (int i = 0; i < N; ++i) {
    const double u = 2 * M_PI * i / N, v = 2 * M_PI * (i + 1) / N;
    const T3DCoordinate p = {A.X + std::cos(u), A.Y + std::sin(u), A.Z + Dir}, q = {A.X + std::cos(v), A.Y + std::sin(v), A.Z + Dir};
    Soup.insert(Soup.end(), {A, q, p});
    Soup.insert(Soup.end(), {centre, p, q});
  }
}

}  // namespace

TEST(PolyMeshSoup, ClosedHullAndDegenerateTriangles) {
  std::vector<T3DCoordinate> soup = HullSoup(30, 12);
  // A triangle with a repeated corner and one with all three equal.
  soup.insert(soup.end(), {{1, 1, 5}, {1, 1, 5}, {2, 1, 5}});
  soup.insert(soup.end(), {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}});
  // A stray triangle touching the hull at one corner, and a trailing corner pair.
  soup.insert(soup.end(), {soup[0], {-1, 0, 0}, {-1, 1, 0}});
  soup.insert(soup.end(), {{9, 9, 9}, {8, 8, 8}});
  ExpectSoupBuildsAsAddFace(soup);
}

TEST(PolyMeshSoup, ClosedPointsAreNotReused) {
  // Two closed cones meet at their apex: once the first is closed its apex
  // is no longer open, so the second cone gets an apex of its own; a third
  // triangle at the same place reuses the second apex while it is open.
  std::vector<T3DCoordinate> soup;
  AddCone(soup, {0, 0, 0}, 1, 6);
  const std::ptrdiff_t second = static_cast<std::ptrdiff_t>(soup.size());
  AddCone(soup, {0, 0, 0}, -1, 5);
  soup.insert(soup.begin() + second + 6, {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}});
  ExpectSoupBuildsAsAddFace(soup);
  Mesh m = TMavaPolyMesh::Create();
  m->AddTriangles(soup);
  int apexes = 0;
  for (const TMavaPolyMeshPoint* p : m->Points) apexes += p->Coordinate.X == 0 && p->Coordinate.Y == 0 && p->Coordinate.Z == 0;
  EXPECT_EQ(apexes, 2);
}

TEST(PolyMeshSoup, NearCornersSignedZerosNaNAndNonEmptyMeshes) {
  // Corners a little apart (within and beyond the merge distance, across
  // cell borders) merge by AddFace's rule of first open point.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-6e-5, 6e-5);
  std::vector<T3DCoordinate> soup = HullSoup(12, 5);
  for (T3DCoordinate& c : soup) c = {c.X + jitter(rng), c.Y + jitter(rng), c.Z + jitter(rng)};
  ExpectSoupBuildsAsAddFace(soup);
  // Points on a cell border of the near-corner check, 0.9e-4 apart.
  ExpectSoupBuildsAsAddFace({{0.001 - 4.5e-5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.001 + 4.5e-5, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  // A pair 0.87e-4 apart across a corner of the quantisation cells, at
  // negative coordinates: the cell diagonally across must be searched.
  const double e = 2.5e-5;
  ExpectSoupBuildsAsAddFace({{-0.001 - e, -0.002 - e, 0.003 - e}, {1, 0, 0}, {1, 1, 0},
                             {-0.001 + e, -0.002 + e, 0.003 + e}, {1, 1, 0}, {0, 1, 0}});
  // Signed zeros lie at distance 0: they merge.
  ExpectSoupBuildsAsAddFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-0.0, -0.0, 0}, {1, 1, 0}, {0, 1, -0.0}});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ExpectSoupBuildsAsAddFace({{nan, 0, 0}, {1, 0, 0}, {1, 1, 0}, {nan, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  // A mesh that already has faces: the soup merges with its open boundary.
  auto boxWithout = [] {
    Mesh m = TMavaPolyMesh::Create();
    m->AddFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 3);
    return m;
  };
  ExpectSoupBuildsAsAddFace({{1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, boxWithout(), boxWithout());
  EXPECT_EQ(TMavaPolyMesh::Create()->AddTriangles({}), 0);
}
