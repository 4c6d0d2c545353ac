// The copy of the refined hull that leaves out the faces a cut would drop:
// cut by the same planes it gives the same body as the whole copy, and it
// tells when leaving faces out changes whether the copy is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "geometry/MavaPolyMesh.h"
#include "model/TavrenUnit.h"
#include "support/WigleyNet.h"
#include "surface/MavaPolyMeshFromSurface.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

using TCullPoint = std::array<double, 3>;

TCullPoint CullKey(const T3DCoordinate& C) { return {C.X, C.Y, C.Z}; }

// The mesh as sets: its points, its faces (each as its sorted corners) and
// its crease edges, so that two meshes compare whatever their element order.
struct TCullDigest {
  std::vector<TCullPoint> Points;
  std::vector<std::vector<TCullPoint>> Faces;
  std::vector<std::array<TCullPoint, 2>> Creases;
  bool operator==(const TCullDigest&) const = default;
};

TCullDigest CullDigestOf(const TMavaPolyMesh& M) {
  TCullDigest d;
  for (const TMavaPolyMeshPoint* p : M.Points) d.Points.push_back(CullKey(p->Coordinate));
  for (const TMavaPolyMeshFace* f : M.Faces) {
    std::vector<TCullPoint> corners;
    for (const TMavaPolyMeshPoint* p : f->Points) corners.push_back(CullKey(p->Coordinate));
    std::sort(corners.begin(), corners.end());
    d.Faces.push_back(corners);
  }
  for (const TMavaPolyMeshEdge* e : M.Edges)
    if (e->Crease) {
      std::array<TCullPoint, 2> ends{CullKey(e->StartPoint->Coordinate), CullKey(e->EndPoint->Coordinate)};
      std::sort(ends.begin(), ends.end());
      d.Creases.push_back(ends);
    }
  std::sort(d.Points.begin(), d.Points.end());
  std::sort(d.Faces.begin(), d.Faces.end());
  std::sort(d.Creases.begin(), d.Creases.end());
  return d;
}

// Cuts as a compartment body is cut: each plane in turn keeps the part below.
std::unique_ptr<TMavaPolyMesh> CullCutInTurn(std::unique_ptr<TMavaPolyMesh> M, const std::vector<T3DPlane>& Planes) {
  for (const T3DPlane& p : Planes) {
    if (!M) break;
    M = M->PartBelowPlane(p);
  }
  return M;
}

TFasterList<TMavaSubdivisionControlFace> CullAllFaces(TTavren& M) {
  TFasterList<TMavaSubdivisionControlFace> list;
  for (std::int32_t l = 0; l < M.NumberOfLayers(); ++l)
    for (std::int32_t f = 0; f < M.Layer(l)->NumberOfItems(); ++f) list.Add(M.Layer(l)->GetItem(f));
  return list;
}

}  // namespace

TEST(PolyMeshCulledCopy, CutsGiveTheSameBodyAsTheWholeCopy) {
  auto M = WigleyNetSupport::WigleyNetModel(60, 10, 6, 16, 8, 2, false);
  const TFasterList<TMavaSubdivisionControlFace> faces = CullAllFaces(*M);
  const struct {
    const char* Name;
    std::vector<T3DPlane> Planes;
  } cases[] = {
      {"box on port", {{-1, 0, 0, 15}, {1, 0, 0, -45}, {0, -1, 0, 0.0005}, {0, 0, 1, -4}}},
      {"inner box", {{-1, 0, 0, 16}, {1, 0, 0, -17.6}, {0, -1, 0, 0.3}, {0, 1, 0, -1.3}, {0, 0, -1, 3}, {0, 0, 1, -4}}},
      {"slanted", {{-0.6, 0.2, 0.77, 3}, {0.3, -0.9, 0.1, 1}}},
      {"through a row of points", {{1, 0, 0, -30}, {0, 0, 1, -3}}},
      {"nothing kept", {{0, 0, 1, 1}}},
      {"nothing dropped", {{0, 0, 1, -100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto whole = TMavaPolyMesh::Create();
    bool overlap = false;
    CopySubdivisionMesh(*whole, true, faces, overlap, false);
    auto culled = TMavaPolyMesh::Create();
    const TMavaCulledCopy r = CopySubdivisionMeshBelow(*culled, true, faces, c.Planes, 1e-5);
    EXPECT_LE(culled->NumberOfFaces(), whole->NumberOfFaces());
    EXPECT_EQ(r.Dropped, whole->NumberOfFaces() - culled->NumberOfFaces());
    // The open deck keeps both copies open.
    EXPECT_TRUE(r.WholeOpen && r.PartOpen);
    const std::unique_ptr<TMavaPolyMesh> a = CullCutInTurn(std::move(whole), c.Planes);
    const std::unique_ptr<TMavaPolyMesh> b = CullCutInTurn(std::move(culled), c.Planes);
    ASSERT_EQ(a == nullptr || a->NumberOfFaces() == 0, b == nullptr || b->NumberOfFaces() == 0);
    if (a && b) EXPECT_TRUE(CullDigestOf(*a) == CullDigestOf(*b));
  }
  // Nothing dropped: the copy is the whole one.
  auto whole = TMavaPolyMesh::Create();
  bool overlap = false;
  CopySubdivisionMesh(*whole, true, faces, overlap, false);
  auto same = TMavaPolyMesh::Create();
  EXPECT_EQ(CopySubdivisionMeshBelow(*same, true, faces, {}, 1e-5).Dropped, 0);
  EXPECT_TRUE(CullDigestOf(*whole) == CullDigestOf(*same));
}

TEST(PolyMeshCulledCopy, TellsWhenTheWholeCopyIsClosed) {
  // A half box, both sides: closed as a whole, open once its top is left out.
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& s = *M->Surface;
  TMavaSubdivisionControlPoint* p[2][2][2];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) p[i][j][k] = s.AddControlPoint({2.0 * i, 1.0 * j, 1.0 * k}, false);
  auto face = [&](std::vector<TMavaSubdivisionControlPoint*> q) { s.AddControlFaceFromPoints(q, true, s.ActiveLayer); };
  face({p[0][0][0], p[0][1][0], p[1][1][0], p[1][0][0]});
  face({p[0][0][1], p[1][0][1], p[1][1][1], p[0][1][1]});
  face({p[0][0][0], p[0][0][1], p[0][1][1], p[0][1][0]});
  face({p[1][0][0], p[1][1][0], p[1][1][1], p[1][0][1]});
  face({p[0][1][0], p[0][1][1], p[1][1][1], p[1][1][0]});
  s.ActiveLayer->SetSymmetric(true);
  s.SetSubdivisionLevel(2);
  s.Rebuild();
  const TFasterList<TMavaSubdivisionControlFace> faces = CullAllFaces(*M);
  auto culled = TMavaPolyMesh::Create();
  const TMavaCulledCopy top = CopySubdivisionMeshBelow(*culled, true, faces, {{0, 0, 1, -0.9}}, 1e-5);
  EXPECT_GT(top.Dropped, 0);
  EXPECT_FALSE(top.WholeOpen);
  EXPECT_TRUE(top.PartOpen);
  // Cutting nothing away leaves both closed and drops nothing.
  const TMavaCulledCopy none = CopySubdivisionMeshBelow(*culled, true, faces, {{0, 0, 1, -2}}, 1e-5);
  EXPECT_EQ(none.Dropped, 0);
  EXPECT_TRUE(culled->IsClosed());
}
