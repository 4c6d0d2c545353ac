// Volume tables of a polygon mesh below many parallel planes: every row must
// equal the single-plane routine, on a Wigley hull, a subdivided box, an open
// hull, at drafts exactly on vertices and faces and through tall faces; the
// wetted areas of the box against closed forms. Soundings (the faces' pieces
// as polynomials of the level) must equal it the same way, on the same
// meshes and on dense tables where levels fall within the tolerance of
// corners and inside the pieces left to the clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "geometry/MavaPolyMesh.h"

namespace {

using Mesh = std::unique_ptr<TMavaPolyMesh>;

constexpr double HullLength = 20.0, HullBeam = 4.0, HullDepth = 3.0;

// Both sides of a Wigley hull y = +-B/2 (1 - (2x/L - 1)^2)(1 - (1 - z/D)^2),
// keel at z = 0, closed by a flat deck at z = D (unless Open).
Mesh WigleyHull(int NX, int NZ, bool Open = false) {
  Mesh m = TMavaPolyMesh::Create();
  auto y = [](double x, double z) {
    const double xi = 2 * x / HullLength - 1, zeta = 1 - z / HullDepth;
    return 0.5 * HullBeam * (1 - xi * xi) * (1 - zeta * zeta);
  };
  auto at = [&](int i, int k, double side) {
    const double x = HullLength * i / NX, z = HullDepth * k / NZ;
    return T3DCoordinate{x, side * y(x, z), z};
  };
  for (double side : {1.0, -1.0})
    for (int i = 0; i < NX; ++i)
      for (int k = 0; k < NZ; ++k) {
        TMavaCoordinateArray q = {at(i, k, side), at(i + 1, k, side), at(i + 1, k + 1, side), at(i, k + 1, side)};
        m->AddFace(q, 4);
      }
  if (!Open)
    for (int i = 0; i < NX; ++i) {
      TMavaCoordinateArray q = {at(i, NZ, 1), at(i + 1, NZ, 1), at(i + 1, NZ, -1), at(i, NZ, -1)};
      m->AddFace(q, 4);
    }
  m->Rebuild();
  return m;
}

// A closed box with every side split into N x N quads.
Mesh SubdividedBox(int N, const T3DCoordinate& Lo, const T3DCoordinate& Hi) {
  Mesh m = TMavaPolyMesh::Create();
  const double lo[3] = {Lo.X, Lo.Y, Lo.Z}, hi[3] = {Hi.X, Hi.Y, Hi.Z};
  auto at = [&](int axis, double u, double v, double w) {
    double c[3];
    const double f[3] = {u, v, w};
    for (int k = 0; k < 3; ++k) c[(axis + k) % 3] = lo[(axis + k) % 3] + (hi[(axis + k) % 3] - lo[(axis + k) % 3]) * f[k];
    return T3DCoordinate{c[0], c[1], c[2]};
  };
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side)
      for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
          const double u0 = double(i) / N, u1 = double(i + 1) / N, v0 = double(j) / N, v1 = double(j + 1) / N;
          TMavaCoordinateArray q = {at(axis, side, u0, v0), at(axis, side, u1, v0), at(axis, side, u1, v1),
                                    at(axis, side, u0, v1)};
          m->AddFace(q, 4);
        }
  m->Rebuild();
  return m;
}

// Every row of the table against a single call: volume to 1e-12 relative to
// the larger of the row's and the whole mesh's volume (a row of volume zero
// must come out zero), the centre to 1e-12 of the mesh's size. With
// Soundings the rows come from SoundingsBelowParallelPlanes (no areas).
// Every table is asked twice: the first call at a normal takes the one-pass
// road, the second builds the sorted table (and for soundings its pieces);
// both are checked.
void ExpectTableEqualsSingleCalls(TMavaPolyMesh& M, const T3DPlanes& Planes, bool Soundings = false) {
  for (int road = 0; road < 2; ++road) {
    SCOPED_TRACE(road == 0 ? "first call" : "sorted table");
    const std::vector<TMavaMeshVolumeData> table =
        Soundings ? M.SoundingsBelowParallelPlanes(Planes) : M.VolumesBelowParallelPlanes(Planes, nullptr);
    ASSERT_EQ(table.size(), Planes.size());
    const double whole = std::fabs(M.VolumeAndArea().Volume);
    const double size = Distance3D(M.GetMin(), M.GetMax()) + VectorLength(M.GetMax());
    for (std::size_t i = 0; i < Planes.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "plane " << i << ": " << Planes[i].A << " " << Planes[i].B << " "
                                      << Planes[i].C << " " << Planes[i].D);
      const TMavaMeshVolumeData single = M.VolumeBelowPlane(Planes[i], nullptr);
      if (single.Volume == 0.0) {
        EXPECT_EQ(table[i].Volume, 0.0);
      } else {
        EXPECT_NEAR(table[i].Volume, single.Volume, 1e-12 * std::max(std::fabs(single.Volume), whole));
      }
      EXPECT_NEAR(table[i].VolumeCentre.X, single.VolumeCentre.X, 1e-12 * size);
      EXPECT_NEAR(table[i].VolumeCentre.Y, single.VolumeCentre.Y, 1e-12 * size);
      EXPECT_NEAR(table[i].VolumeCentre.Z, single.VolumeCentre.Z, 1e-12 * size);
    }
  }
}

T3DPlanes Drafts(double A, double B, double C, double From, double To, int Count) {
  T3DPlanes planes;
  for (int i = 0; i < Count; ++i) planes.push_back({A, B, C, -(From + (To - From) * i / (Count - 1))});
  return planes;
}

}  // namespace

TEST(PolyMeshPlanes, WigleyHullTableEqualsSingleCalls) {
  Mesh hull = WigleyHull(40, 20);
  ASSERT_TRUE(hull->IsClosed());
  // Upright drafts from below the keel to above the deck, in a shuffled
  // order, with every waterline of the grid (drafts exactly on vertices).
  T3DPlanes planes = Drafts(0, 0, 1, -0.5, HullDepth + 0.5, 57);
  for (int k = 0; k <= 20; ++k) planes.push_back({0, 0, 1, -HullDepth * k / 20});
  std::swap(planes[3], planes[40]);
  ExpectTableEqualsSingleCalls(*hull, planes);
  // Heeled and trimmed waterplanes: several normals in one call.
  T3DPlanes tilted = Drafts(0, std::sin(0.3), std::cos(0.3), 0.2, 2.8, 30);
  const T3DPlanes trimmed = Drafts(0.05, 0, 1, 0.0, 3.5, 30);
  tilted.insert(tilted.end(), trimmed.begin(), trimmed.end());
  ExpectTableEqualsSingleCalls(*hull, tilted);
  // Stations: the normal along the length, planes exactly through grid stations.
  ExpectTableEqualsSingleCalls(*hull, Drafts(1, 0, 0, 0, HullLength, 41));
}

TEST(PolyMeshPlanes, DraftBelowTheDeckAgreesWithClosedFormOfTheFineHull) {
  // Independent truth: the Wigley hull below its full depth has volume
  // 4/9 L B D; a fine mesh comes close and the table gives the same.
  Mesh hull = WigleyHull(120, 60);
  const std::vector<TMavaMeshVolumeData> rows = hull->VolumesBelowParallelPlanes({{0, 0, 1, -HullDepth / 2}, {0, 0, 1, -HullDepth}}, nullptr);
  EXPECT_NEAR(rows[1].Volume, 4.0 / 9.0 * HullLength * HullBeam * HullDepth, 2e-3 * rows[1].Volume);
  // (Points closer than the merge distance near the keel ends weld one way,
  // so the mesh is symmetric only to about 1e-4.)
  EXPECT_NEAR(rows[1].VolumeCentre.X, HullLength / 2, 1e-3);
  EXPECT_NEAR(rows[1].VolumeCentre.Y, 0.0, 1e-3);
  // Below half depth: integral of 2 y over x and z from 0 to D/2.
  // int_0^{D/2} (1 - (1 - z/D)^2) dz = D (1/2 - 7/24) = 5/24 D; the length factor is 2/3 L.
  EXPECT_NEAR(rows[0].Volume, HullBeam * (2.0 / 3.0 * HullLength) * (5.0 / 24.0 * HullDepth), 3e-3 * rows[0].Volume);
}

TEST(PolyMeshPlanes, BoxRowsMatchSingleCallsAndClosedForms) {
  const double a = 2, b = 3, c = 4;
  Mesh box = SubdividedBox(4, {0, 0, 0}, {a, b, c});
  // Every grid level (faces exactly in the plane at 0 and c), between
  // levels, outside the box, and levels within the plane tolerance.
  T3DPlanes planes = Drafts(0, 0, 1, -1, c + 1, 25);
  planes.push_back({0, 0, 1, 4e-6});
  planes.push_back({0, 0, 1, -(c + 4e-6)});
  planes.push_back({0, 0, 1, -1e-9});
  ExpectTableEqualsSingleCalls(*box, planes);
  ExpectTableEqualsSingleCalls(*box, Drafts(0.3, -0.2, 1, -1, c + 1, 40));

  // Both roads: the sorted table of the box above, the one pass of a fresh box.
  for (const std::vector<TMavaMeshVolumeData>& rows :
       {box->VolumesBelowParallelPlanes(planes, nullptr),
        SubdividedBox(4, {0, 0, 0}, {a, b, c})->VolumesBelowParallelPlanes(planes, nullptr)})
    for (std::size_t i = 0; i < planes.size(); ++i) {
      const double t = std::clamp(-planes[i].D, 0.0, c);
      SCOPED_TRACE(t);
      if (-planes[i].D < 1e-5) continue;  // within the tolerance of the bottom: only equality above
      EXPECT_NEAR(rows[i].Volume, a * b * t, 1e-12);
      EXPECT_NEAR(rows[i].VolumeCentre.Z, t / 2, 1e-12);
      // Wetted surface: the bottom and the four sides up to t, and the top
      // once it lies in the plane.
      const bool top = -planes[i].D >= c - 1e-5;
      EXPECT_NEAR(rows[i].Area, a * b * (top ? 2 : 1) + 2 * (a + b) * t, 1e-12);
      const double moment = 2 * (a + b) * t * t / 2 + (top ? a * b * c : 0.0);
      EXPECT_NEAR(rows[i].AreaCentre.Z, moment / rows[i].Area, 1e-12);
      EXPECT_NEAR(rows[i].AreaCentre.X, a / 2, 1e-12);
    }
}

TEST(PolyMeshPlanes, SortedTablesOfTwoNormalsInOneCall) {
  // Rows of a sorted table are finished after the faces they cut, which
  // must be clipped at their own normal even when the next group of the
  // same call makes the table again for another normal.
  const double a = 2, b = 3, c = 4;
  Mesh box = SubdividedBox(4, {0, 0, 0}, {a, b, c});
  const T3DPlanes upright = Drafts(0, 0, 1, 0.3, 3.7, 12), tilted = Drafts(0.3, -0.2, 1, 0.5, 3.5, 12);
  box->VolumesBelowParallelPlanes(upright, nullptr);
  box->VolumesBelowParallelPlanes(upright, nullptr);  // the sorted table of the upright normal
  box->VolumesBelowParallelPlanes(tilted, nullptr);   // the tilted normal met once
  T3DPlanes both = upright;
  both.insert(both.end(), tilted.begin(), tilted.end());
  const std::vector<TMavaMeshVolumeData> rows = box->VolumesBelowParallelPlanes(both, nullptr);
  const std::vector<TMavaMeshVolumeData> fresh =
      SubdividedBox(4, {0, 0, 0}, {a, b, c})->VolumesBelowParallelPlanes(tilted, nullptr);
  for (std::size_t i = 0; i < both.size(); ++i) {
    SCOPED_TRACE(i);
    const TMavaMeshVolumeData single = box->VolumeBelowPlane(both[i], nullptr);
    EXPECT_NEAR(rows[i].Volume, single.Volume, 1e-12 * a * b * c);
    EXPECT_NEAR(rows[i].VolumeCentre.Z, single.VolumeCentre.Z, 1e-12 * c);
    if (i < upright.size()) {
      const double t = -both[i].D;
      EXPECT_NEAR(rows[i].Area, a * b + 2 * (a + b) * t, 1e-12);
      EXPECT_NEAR(rows[i].AreaCentre.Z, (a + b) * t * t / rows[i].Area, 1e-12);
    } else {
      // Against the first table at the normal, which clips plane by plane.
      EXPECT_NEAR(rows[i].Area, fresh[i - upright.size()].Area, 1e-12 * rows[i].Area);
      EXPECT_NEAR(rows[i].AreaCentre.X, fresh[i - upright.size()].AreaCentre.X, 1e-12);
    }
  }
  // Soundings of few levels take the sorted table of each normal in turn.
  const T3DPlanes few = {upright[2], tilted[3], upright[7], tilted[9], upright[10], tilted[0]};
  ExpectTableEqualsSingleCalls(*box, few, true);
  // A table long enough to clip its waiting faces in several batches.
  Mesh hull = WigleyHull(200, 10);
  const T3DPlanes dense = Drafts(0, 0, 1, 0.001, HullDepth - 0.001, 800);
  hull->VolumesBelowParallelPlanes({dense[0]}, nullptr);  // the normal met once: the next call sorts
  const std::vector<TMavaMeshVolumeData> long_ = hull->VolumesBelowParallelPlanes(dense, nullptr);
  const double whole = hull->VolumeAndArea().Volume;
  for (std::size_t i = 0; i < dense.size(); i += 5) {
    const TMavaMeshVolumeData single = hull->VolumeBelowPlane(dense[i], nullptr);
    EXPECT_NEAR(long_[i].Volume, single.Volume, 1e-12 * whole) << i;
    EXPECT_NEAR(long_[i].VolumeCentre.Z, single.VolumeCentre.Z, 1e-12 * HullDepth) << i;
  }
}

TEST(PolyMeshPlanes, SoundingsEqualSingleCalls) {
  // The same meshes and levels as above, every group of one normal large
  // enough to be answered from the pieces.
  Mesh hull = WigleyHull(40, 20);
  T3DPlanes planes = Drafts(0, 0, 1, -0.5, HullDepth + 0.5, 57);
  for (int k = 0; k <= 20; ++k) planes.push_back({0, 0, 1, -HullDepth * k / 20});
  // Within the tolerance of a waterline of vertices, either side.
  planes.push_back({0, 0, 1, -(HullDepth / 2 + 4e-6)});
  planes.push_back({0, 0, 1, -(HullDepth / 2 - 4e-6)});
  std::swap(planes[3], planes[40]);
  ExpectTableEqualsSingleCalls(*hull, planes, true);
  T3DPlanes tilted = Drafts(0, std::sin(0.3), std::cos(0.3), 0.2, 2.8, 30);
  const T3DPlanes trimmed = Drafts(0.05, 0, 1, 0.0, 3.5, 30);
  tilted.insert(tilted.end(), trimmed.begin(), trimmed.end());
  ExpectTableEqualsSingleCalls(*hull, tilted, true);
  ExpectTableEqualsSingleCalls(*hull, Drafts(1, 0, 0, 0, HullLength, 41), true);
  // Dense tables, heeled slightly and trimmed (faces with nearly level
  // edges, pieces too thin for the polynomials), and upright through the
  // bottom where the part below is small against its sums.
  ExpectTableEqualsSingleCalls(*hull, Drafts(0, std::sin(0.02), std::cos(0.02), -0.1, 3.2, 700), true);
  ExpectTableEqualsSingleCalls(*hull, Drafts(0.01, std::sin(0.1), 1, 0.0, 3.0, 500), true);
  ExpectTableEqualsSingleCalls(*hull, Drafts(0, 0, 1, 0.0, 0.2, 300), true);

  Mesh box = SubdividedBox(4, {0, 0, 0}, {2, 3, 4});
  T3DPlanes levels = Drafts(0, 0, 1, -1, 5, 25);
  levels.push_back({0, 0, 1, 4e-6});
  levels.push_back({0, 0, 1, -(4 + 4e-6)});
  levels.push_back({0, 0, 1, -1e-9});
  ExpectTableEqualsSingleCalls(*box, levels, true);
  ExpectTableEqualsSingleCalls(*box, Drafts(0.3, -0.2, 1, -1, 5, 40), true);
  const std::vector<TMavaMeshVolumeData> rows = box->SoundingsBelowParallelPlanes(Drafts(0, 0, 1, 0.5, 3.5, 16));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double t = 0.5 + 3.0 * i / 15;
    EXPECT_NEAR(rows[i].Volume, 6 * t, 1e-12);
    EXPECT_NEAR(rows[i].VolumeCentre.Z, t / 2, 1e-12);
    EXPECT_EQ(rows[i].Area, 0.0);
  }

  Mesh tall = TMavaPolyMesh::Create();
  tall->CreateBox({-1, -2, -3}, {1, 2, 3});
  tall->Rebuild();
  ExpectTableEqualsSingleCalls(*tall, Drafts(0, 0, 1, -3, 3, 17), true);
  ExpectTableEqualsSingleCalls(*tall, Drafts(1, 1, 1, -6, 6, 17), true);
  Mesh open = WigleyHull(30, 15, true);
  ExpectTableEqualsSingleCalls(*open, Drafts(0, 0.1, 1, 0.1, 2.9, 29), true);

  // Once the pieces exist for a normal, single levels of it are taken from
  // them too; a changed mesh drops them.
  ExpectTableEqualsSingleCalls(*box, Drafts(0, 0, 1, 0.25, 3.75, 3), true);
  for (TMavaPolyMeshPoint* p : box->Points) p->SetCoordinate({p->Coordinate.X, p->Coordinate.Y, 2 * p->Coordinate.Z});
  ExpectTableEqualsSingleCalls(*box, Drafts(0, 0, 1, 0.5, 7.5, 20), true);
  EXPECT_NEAR(box->SoundingsBelowParallelPlanes({{0, 0, 1, -2}})[0].Volume, 12.0, 1e-12);
}

TEST(PolyMeshPlanes, SoundingsOfABoxWithNearlyLevelEdges) {
  // A subdivided box tilted by 1e-4 about x and y: its edges across the
  // normal rise a few 1e-5 over their length, so the cut corners on them
  // run fast and the pieces between their ends are thin.
  Mesh box = SubdividedBox(4, {10, -2, 1}, {13, 2, 5});
  const double a = 1e-4, b = 0.7e-4;
  for (TMavaPolyMeshPoint* p : box->Points) {
    const T3DCoordinate q = p->Coordinate;
    const double y = std::cos(a) * q.Y - std::sin(a) * q.Z, z = std::sin(a) * q.Y + std::cos(a) * q.Z;
    p->SetCoordinate({std::cos(b) * q.X + std::sin(b) * z, y, -std::sin(b) * q.X + std::cos(b) * z});
  }
  T3DPlanes planes = Drafts(0, 0, 1, 0.9, 5.1, 997);
  // Levels between the ends of nearly level edges at the grid's heights.
  for (int k = 0; k <= 4; ++k)
    for (const double e : {2.2e-5, 3.7e-5, 6.1e-5, 1.3e-4, 2.9e-4}) planes.push_back({0, 0, 1, -(1 + k - 2e-4 + e)});
  ExpectTableEqualsSingleCalls(*box, planes, true);
}

TEST(PolyMeshPlanes, SoundingsOfPrismsWithManyCorneredWarpedCapsEqualSingleCalls) {
  // Prisms on a regular polygon of 6 and of 12 corners whose caps are
  // warped (corners alternately raised and lowered) and twisted against
  // each other, so that both caps and every side quad are non-planar:
  // faces of a few corners and of many take different roads through the
  // first table at a heel, and a warped face's part is fanned from the
  // first point of its clipped ring.
  for (const int corners : {6, 12}) {
    SCOPED_TRACE(testing::Message() << corners << " corners");
    Mesh prism = TMavaPolyMesh::Create();
    const double pi = std::acos(-1.0), height = 3.0;
    auto at = [&](int i, bool Top) {
      const double a = 2 * pi * i / corners + (Top ? 0.2 : 0.0), r = Top ? 1.3 : 1.0;
      const double z = (Top ? height : 0.0) + ((i % 2) != 0 ? 0.15 : -0.15);
      return T3DCoordinate{r * std::cos(a), r * std::sin(a), z};
    };
    TMavaCoordinateArray bottom, top;
    for (int i = 0; i < corners; ++i) {
      bottom.push_back(at(corners - 1 - i, false));
      top.push_back(at(i, true));
      TMavaCoordinateArray side = {at(i, false), at((i + 1) % corners, false), at((i + 1) % corners, true),
                                   at(i, true)};
      prism->AddFace(side, 4);
    }
    prism->AddFace(bottom, corners);
    prism->AddFace(top, corners);
    prism->Rebuild();
    ASSERT_GT(prism->VolumeAndArea().Volume, 0.0);
    ExpectTableEqualsSingleCalls(*prism, Drafts(0, std::sin(0.25), std::cos(0.25), -0.6, 3.4, 60), true);
    ExpectTableEqualsSingleCalls(*prism, Drafts(0.2, -0.1, 1, -0.6, 3.6, 40), true);
  }
}

TEST(PolyMeshPlanes, SoundingsOnATorusMatchSingleCalls) {
  Mesh torus = TMavaPolyMesh::Create();
  const int U = 36, V = 18;
  auto at = [&](int i, int j) {
    const double u = 2.0 * M_PI * (i % U) / U, v = 2.0 * M_PI * (j % V) / V;
    return T3DCoordinate{(3 + std::cos(v)) * std::cos(u), (3 + std::cos(v)) * std::sin(u), std::sin(v)};
  };
  for (int i = 0; i < U; ++i)
    for (int j = 0; j < V; ++j) {
      TMavaCoordinateArray q = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
      torus->AddFace(q, 4);
    }
  torus->Rebuild();
  std::mt19937 rng(36);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int k = 0; k < 6; ++k) {
    const double a = unit(rng), b = unit(rng), c = unit(rng);
    const double reach = 4.2 * std::sqrt(a * a + b * b + c * c);
    ExpectTableEqualsSingleCalls(*torus, Drafts(a, b, c, -reach, reach, 101), true);
  }
}

TEST(PolyMeshPlanes, SoundingsSurvivePointsAtInfinityAndNotNumbers) {
  // A mesh read from outside may hold such points: the table must neither
  // hang nor size its segments from them; the finite rows still count.
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    Mesh box = SubdividedBox(2, {0, 0, 0}, {1, 1, 1});
    TMavaPolyMeshPoint* p = box->Points.Items(0);
    p->SetCoordinate({p->Coordinate.X, p->Coordinate.Y, bad});
    const std::vector<TMavaMeshVolumeData> rows = box->SoundingsBelowParallelPlanes(Drafts(0, 0, 1, 0.1, 0.9, 20));
    EXPECT_EQ(rows.size(), 20u);
  }
}

namespace {

// The mesh with every face fanned from its first corner into triangles.
Mesh FannedIntoTriangles(const TMavaPolyMesh& M) {
  std::vector<T3DCoordinate> corners;
  for (const TMavaPolyMeshFace* f : M.Faces)
    for (int k = 2; k < f->NumberOfPoints(); ++k)
      for (const int i : {0, k - 1, k}) corners.push_back(f->GetPoint(i)->Coordinate);
  Mesh t = TMavaPolyMesh::Create();
  t->AddTriangles(corners);
  t->Rebuild();
  return t;
}

}  // namespace

TEST(PolyMeshPlanes, SoundingsOfTriangleMeshesEqualSingleCalls) {
  // Triangles take closed forms between their corner heights: the same
  // tables as for the quads above, on the quads split into triangles.
  // (Slivers at the keel's ends may leave the triangles open; rows must
  // equal single planes all the same.)
  Mesh hull = FannedIntoTriangles(*WigleyHull(40, 20));
  T3DPlanes planes = Drafts(0, 0, 1, -0.5, HullDepth + 0.5, 57);
  for (int k = 0; k <= 20; ++k) planes.push_back({0, 0, 1, -HullDepth * k / 20});
  planes.push_back({0, 0, 1, -(HullDepth / 2 + 4e-6)});
  planes.push_back({0, 0, 1, -(HullDepth / 2 - 4e-6)});
  ExpectTableEqualsSingleCalls(*hull, planes, true);
  ExpectTableEqualsSingleCalls(*hull, Drafts(0, std::sin(0.3), std::cos(0.3), 0.2, 2.8, 30), true);
  ExpectTableEqualsSingleCalls(*hull, Drafts(0, std::sin(0.02), std::cos(0.02), -0.1, 3.2, 700), true);
  ExpectTableEqualsSingleCalls(*hull, Drafts(0.01, std::sin(0.1), 1, 0.0, 3.0, 500), true);
  ExpectTableEqualsSingleCalls(*hull, Drafts(0, 0, 1, 0.0, 0.2, 300), true);
  ExpectTableEqualsSingleCalls(*hull, Drafts(1, 0, 0, 0, HullLength, 41), true);

  // Nearly level edges: the tilted box of the test above, as triangles.
  Mesh box = SubdividedBox(4, {10, -2, 1}, {13, 2, 5});
  for (TMavaPolyMeshPoint* p : box->Points) {
    const T3DCoordinate q = p->Coordinate;
    const double y = std::cos(1e-4) * q.Y - std::sin(1e-4) * q.Z, z = std::sin(1e-4) * q.Y + std::cos(1e-4) * q.Z;
    p->SetCoordinate({std::cos(0.7e-4) * q.X + std::sin(0.7e-4) * z, y, -std::sin(0.7e-4) * q.X + std::cos(0.7e-4) * z});
  }
  Mesh tilted = FannedIntoTriangles(*box);
  T3DPlanes dense = Drafts(0, 0, 1, 0.9, 5.1, 997);
  for (int k = 0; k <= 4; ++k)
    for (const double e : {2.2e-5, 3.7e-5, 6.1e-5, 1.3e-4, 2.9e-4}) dense.push_back({0, 0, 1, -(1 + k - 2e-4 + e)});
  ExpectTableEqualsSingleCalls(*tilted, dense, true);

  // A very thin tank (1 mm deep over 10 x 4 m), level and slightly heeled.
  Mesh thin = FannedIntoTriangles(*SubdividedBox(6, {0, 0, 0}, {10, 4, 1e-3}));
  ExpectTableEqualsSingleCalls(*thin, Drafts(0, 0, 1, -1e-4, 1.1e-3, 400), true);
  ExpectTableEqualsSingleCalls(*thin, Drafts(0, std::sin(1e-4), std::cos(1e-4), -1e-4, 1.5e-3, 400), true);
}

TEST(PolyMeshPlanes, TriangleSoundingsMatchClosedForms) {
  // Rows on the grid's heights hold faces lying in the level; the box's
  // volume and centre below a level are a b t and t / 2.
  const double a = 2, b = 3, c = 4;
  Mesh box = FannedIntoTriangles(*SubdividedBox(4, {0, 0, 0}, {a, b, c}));
  const std::vector<TMavaMeshVolumeData> rows = box->SoundingsBelowParallelPlanes(Drafts(0, 0, 1, 0.0, c, 33));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const double t = c * static_cast<double>(i) / 32;
    SCOPED_TRACE(t);
    EXPECT_NEAR(rows[i].Volume, a * b * t, 1e-12 * a * b * c);
    EXPECT_NEAR(rows[i].VolumeCentre.X, a / 2, 1e-12);
    EXPECT_NEAR(rows[i].VolumeCentre.Y, b / 2, 1e-12);
    EXPECT_NEAR(rows[i].VolumeCentre.Z, t / 2, 1e-12);
  }
  // The corner tetrahedron x, y, z >= 0, x + y + z <= 1 below z = h: the
  // whole (1/6, centroid 1/4) less the similar tetrahedron above h.
  Mesh tetra = TMavaPolyMesh::Create();
  const T3DCoordinate o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  tetra->AddTriangles(std::vector<T3DCoordinate>{o, y, x, o, x, z, o, z, y, x, y, z});
  tetra->Rebuild();
  ASSERT_TRUE(tetra->IsClosed());
  const T3DPlanes levels = Drafts(0, 0, 1, 0.01, 0.99, 50);
  const std::vector<TMavaMeshVolumeData> parts = tetra->SoundingsBelowParallelPlanes(levels);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const double h = -levels[i].D, top = std::pow(1 - h, 3) / 6;
    SCOPED_TRACE(h);
    const double volume = 1.0 / 6 - top;
    EXPECT_NEAR(parts[i].Volume, volume, 1e-14);
    EXPECT_NEAR(parts[i].VolumeCentre.Z, (1.0 / 24 - top * (h + (1 - h) / 4)) / volume, 1e-13);
    // By symmetry of x and y, and x + y + z = 1 - h on the top's centroid.
    EXPECT_NEAR(parts[i].VolumeCentre.X, (1.0 / 24 - top * (1 - h) / 4) / volume, 1e-13);
    EXPECT_NEAR(parts[i].VolumeCentre.Y, parts[i].VolumeCentre.X, 1e-14);
  }
}
