// Copying the refined hull surface into a polygon mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/MavaPolyMesh.h"
#include "support/HullFixtures.h"
#include "surface/MavaPolyMeshFromSurface.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// Half of a box 2 x 1 x 1 on the starboard side (0 <= y <= 1): the centre
// plane y = 0 is left open, as a symmetric hull is modelled.
std::unique_ptr<TMavaSubdivisionSurface> HalfBox() {
  auto s = TMavaSubdivisionSurface::Create();
  const double x[2] = {0, 2}, y[2] = {0, 1}, z[2] = {0, 1};
  auto at = [&](int i, int j, int k) { return T3DCoordinate{x[i], y[j], z[k]}; };
  TMavaSubdivisionControlPoint* p[2][2][2];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) p[i][j][k] = s->AddControlPoint(at(i, j, k), false);
  auto face = [&](std::vector<TMavaSubdivisionControlPoint*> q) { s->AddControlFaceFromPoints(q, true, s->ActiveLayer); };
  face({p[0][0][0], p[0][1][0], p[1][1][0], p[1][0][0]});  // bottom
  face({p[0][0][1], p[1][0][1], p[1][1][1], p[0][1][1]});  // top
  face({p[0][0][0], p[0][0][1], p[0][1][1], p[0][1][0]});  // aft
  face({p[1][0][0], p[1][1][0], p[1][1][1], p[1][0][1]});  // fore
  face({p[0][1][0], p[0][1][1], p[1][1][1], p[1][1][0]});  // side
  return s;
}

TFasterList<TMavaSubdivisionControlFace> AllFaces(const TMavaSubdivisionSurface& S) {
  TFasterList<TMavaSubdivisionControlFace> list;
  for (std::int32_t i = 0; i < S.NumberOfControlFaces(); ++i) list.Add(S.GetControlFace(i));
  return list;
}

}  // namespace

TEST(PolyMeshFromSurface, SymmetricHalfBoxGivesAClosedBody) {
  auto s = HalfBox();
  s->SetSubdivisionLevel(2);
  auto faces = AllFaces(*s);
  auto mesh = TMavaPolyMesh::Create();
  bool overlap = true;
  CopySubdivisionMesh(*mesh, true, faces, overlap, false);
  EXPECT_FALSE(overlap);
  ASSERT_TRUE(s->GetBuild());
  EXPECT_TRUE(mesh->IsClosed());
  EXPECT_GT(mesh->Volume, 0.5);
  EXPECT_LT(mesh->Volume, 4.0);
  EXPECT_NEAR(mesh->CentreOfVolume.Y, 0.0, 1e-12);
  for (TMavaPolyMeshFace* f : mesh->Faces) EXPECT_EQ(f->Flag, 1);
  // Only the points on the open centre-plane rim are shared with the mirror image.
  int onRim = 0;
  for (TMavaPolyMeshPoint* p : mesh->Points) onRim += std::fabs(p->Coordinate.Y) < 1e-12;
  EXPECT_GT(onRim, 0);
  // The mirrored faces run the other way: the normals of a face and of its
  // image are mirror images, so both sides point outward.
  for (TMavaPolyMeshFace* f : mesh->Faces) {
    const T3DCoordinate n = f->Normal(), c = f->GetCentre();
    if (std::fabs(c.Y) > 0.1) {
      EXPECT_GE(n.Y * c.Y, -1e-9);
    }
  }

  // A compartment cut from it (faces that are not flat as triangles, so
  // that every road integrates the same surface) stays closed, and the
  // sounding agrees.
  auto flat = TMavaPolyMesh::Create();
  CopySubdivisionMesh(*flat, true, faces, overlap, true);
  EXPECT_TRUE(flat->IsClosed());
  auto tank = flat->PartBelowPlane(T3DPlane{0, 0, 1, -0.4});
  ASSERT_NE(tank, nullptr);
  tank = tank->PartBelowPlane(T3DPlane{1, 0, 0, -1.2});
  ASSERT_NE(tank, nullptr);
  EXPECT_TRUE(tank->IsClosed());
  T3DPlanes planes = {{0, 0, 1, -0.4}, {1, 0, 0, -1.2}};
  EXPECT_NEAR(tank->Volume, flat->VolumeBelowPlanes(planes, nullptr).Volume, 1e-9);

  // One side only: open along the centre plane, its rim creased.
  auto half = TMavaPolyMesh::Create();
  CopySurfaceMesh(*half, false, faces, false);
  EXPECT_FALSE(half->IsClosed());
  int rim = 0;
  for (TMavaPolyMeshEdge* e : half->Edges)
    if (e->NumberOfFaces() < 2) {
      EXPECT_TRUE(e->Crease);
      ++rim;
    }
  EXPECT_GT(rim, 0);
  EXPECT_EQ(mesh->NumberOfPoints(), 2 * half->NumberOfPoints() - onRim);
}

TEST(PolyMeshFromSurface, NonPlanarFacesAsTriangles) {
  auto s = TMavaSubdivisionSurface::Create();
  AddQuadGrid(*s, 3, 3, 1.0, 0.0, 1.0, [](double x, double y) { return 0.1 * x * x + 0.05 * x * y; });
  s->GetLayer(0)->SetSymmetric(false);
  auto faces = AllFaces(*s);
  auto quads = TMavaPolyMesh::Create();
  bool overlap;
  CopySubdivisionMesh(*quads, true, faces, overlap, false);
  auto triangles = TMavaPolyMesh::Create();
  CopySubdivisionMesh(*triangles, true, faces, overlap, true);
  EXPECT_EQ(triangles->NumberOfFaces(), 2 * quads->NumberOfFaces());
  // Without a symmetric layer nothing is mirrored and no mirror point is left behind.
  EXPECT_EQ(triangles->NumberOfPoints(), quads->NumberOfPoints());
  for (TMavaPolyMeshPoint* p : triangles->Points) EXPECT_GT(p->NumberOfEdges(), 0);
}

TEST(PolyMeshFromSurface, SymmetricLayerAcrossTheCentrePlaneOverlaps) {
  auto s = TMavaSubdivisionSurface::Create();
  AddQuadGrid(*s, 2, 2, 1.0, 0.0, -1.0, [](double, double) { return 0.0; });  // y from -1 to 1
  auto faces = AllFaces(*s);
  auto mesh = TMavaPolyMesh::Create();
  bool overlap = false;
  CopySubdivisionMesh(*mesh, true, faces, overlap, false);
  EXPECT_TRUE(overlap);
  s->GetLayer(0)->SetSymmetric(false);
  CopySubdivisionMesh(*mesh, true, faces, overlap, false);
  EXPECT_FALSE(overlap);
  // No control faces: an empty mesh.
  CopySurfaceMesh(*mesh, true, TFasterList<TMavaSubdivisionControlFace>(), false);
  EXPECT_EQ(mesh->NumberOfPoints(), 0);
}
