#include "surface/MavaPolyMeshFromSurface.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "geometry/MavaPolyMesh.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

struct TCollected {
  TMavasubdivisionPoint* Point;
  TMavaSubdivisionControlFace* From;  // the control face that brought it first
};

}  // namespace

void CopySubdivisionMesh(TMavaPolyMesh& Mesh, bool BothSides, const TFasterList<TMavaSubdivisionControlFace>& ControlFaces,
                         bool& Overlap, bool TriangulateNonPlanar) {
  Mesh.Clear();
  Overlap = false;
  if (ControlFaces.Count() == 0) return;

  // The refined points of all the control faces, in creation order, each once.
  std::vector<TCollected> collected;
  for (TMavaSubdivisionControlFace* face : ControlFaces) {
    if (face->Owner && !face->Owner->GetBuild()) face->Owner->Rebuild();
    for (TMavasubdivisionPoint* p : face->ChildPoints) collected.push_back({p, face});
  }
  std::stable_sort(collected.begin(), collected.end(),
                   [](const TCollected& A, const TCollected& B) { return A.Point->Serial < B.Point->Serial; });
  collected.erase(std::unique(collected.begin(), collected.end(),
                              [](const TCollected& A, const TCollected& B) { return A.Point == B.Point; }),
                  collected.end());
  const int count = static_cast<int>(collected.size());
  auto find = [&](const TMavasubdivisionPoint* P) -> int {
    auto it = std::lower_bound(collected.begin(), collected.end(), P->Serial,
                               [](const TCollected& C, std::uint64_t S) { return C.Point->Serial < S; });
    return it != collected.end() && it->Point == P ? static_cast<int>(it - collected.begin()) : -1;
  };

  std::vector<TMavaPolyMeshPoint*> own(count), mirror;
  Mesh.Points.SetCapacity(BothSides ? 2 * count : count);
  T3DCoordinate lo{}, hi{};
  for (int i = 0; i < count; ++i) {
    const T3DCoordinate& c = collected[i].Point->GetCoordinate();
    own[i] = Mesh.AppendNewPoint(c);
    if (i == 0) {
      lo = hi = c;
    } else {
      MinMax(c, lo, hi);
    }
  }
  auto symmetric = [](const TMavaSubdivisionControlFace* F) { return F->Layer && F->Layer->GetSymmetric(); };
  if (BothSides) {
    // Mirror points only where mirrored faces need them (the faces of
    // symmetric layers); a boundary point on the centre plane is its own mirror.
    std::vector<char> needed(count, 0);
    for (TMavaSubdivisionControlFace* face : ControlFaces)
      if (symmetric(face))
        for (TMavasubdivisionPoint* p : face->ChildPoints)
          if (const int i = find(p); i >= 0) needed[i] = 1;
    mirror.assign(count, nullptr);
    for (int i = 0; i < count; ++i) {
      const TMavasubdivisionPoint* p = collected[i].Point;
      const T3DCoordinate& c = p->GetCoordinate();
      bool onBoundary = false;
      for (std::int32_t k = 0; k < p->NumberOfEdges() && !onBoundary; ++k)
        onBoundary = p->GetEdge(k)->NumberOfFaces() == 1;
      if (p->VertexType != SvRegular && onBoundary && std::fabs(c.Y) < 0.001) {
        mirror[i] = own[i];
        continue;
      }
      const T3DCoordinate m{c.X, -c.Y, c.Z};
      if (symmetric(collected[i].From) && PointInBox(m, lo, hi)) Overlap = true;
      if (needed[i]) mirror[i] = Mesh.AppendNewPoint(m);
    }
  }
  Mesh.Faces.SetCapacity(BothSides ? 2 * ControlFaces.Count() : ControlFaces.Count());

  std::vector<TMavaPolyMeshPoint*> corners, mirrored;
  std::vector<int> index;
  for (TMavaSubdivisionControlFace* control : ControlFaces) {
    const bool both = BothSides && symmetric(control);
    for (TMavaSubdivisionFace* child : control->Children) {
      const int n = child->NumberOfPoints();
      bool whole = !TriangulateNonPlanar || n <= 3;
      if (!whole) {
        const T3DPlane plane = PlanePoints(child->GetPoint(0)->GetCoordinate(), child->GetPoint(1)->GetCoordinate(),
                                           child->GetPoint(2)->GetCoordinate());
        whole = true;
        for (int k = 3; k < n && whole; ++k)
          whole = std::fabs(DistanceToPlane(child->GetPoint(k)->GetCoordinate(), plane)) <= 1e-8;
      }
      index.resize(n);
      for (int k = 0; k < n; ++k) index[k] = find(child->GetPoint(k));
      if (whole) {
        corners.clear();
        for (int k = 0; k < n; ++k) {
          if (index[k] < 0) throw std::runtime_error("Point not found in TMavaPolyMesh.CopySubdivisionMesh");
          corners.push_back(own[index[k]]);
        }
        if (n < 3) continue;
        Mesh.AddFlaggedFace(corners.data(), n);
        if (both) {
          mirrored.clear();
          for (int k = n - 1; k >= 0; --k) mirrored.push_back(mirror[index[k]]);
          Mesh.AddFlaggedFace(mirrored.data(), n);
        }
      } else {
        for (int k = 2; k < n; ++k) {
          const int a = index[0], b = index[k - 1], c = index[k];
          if (a < 0 || b < 0 || c < 0) continue;  // a triangle missing a point is left out
          TMavaPolyMeshPoint* tri[3] = {own[a], own[b], own[c]};
          Mesh.AddFlaggedFace(tri, 3);
          if (both) {
            TMavaPolyMeshPoint* back[3] = {mirror[c], mirror[b], mirror[a]};
            Mesh.AddFlaggedFace(back, 3);
          }
        }
      }
    }
    for (TMavaSubdivisionEdge* e : control->BoundaryEdges) {
      if (!e->Crease) continue;
      const int a = find(e->StartPoint), b = find(e->EndPoint);
      if (a < 0 || b < 0) continue;
      if (TMavaPolyMeshEdge* m = Mesh.FindEdge(own[a], own[b])) m->Crease = true;
      if (BothSides)
        if (TMavaPolyMeshEdge* m = Mesh.FindEdge(mirror[a], mirror[b])) m->Crease = true;
    }
  }
  for (TMavaPolyMeshEdge* e : Mesh.Edges)
    if (e->NumberOfFaces() < 2) e->Crease = true;
}

void CopySurfaceMesh(TMavaPolyMesh& Mesh, bool BothSides, const TFasterList<TMavaSubdivisionControlFace>& ControlFaces,
                     bool TriangulateNonPlanar) {
  bool overlap;
  CopySubdivisionMesh(Mesh, BothSides, ControlFaces, overlap, TriangulateNonPlanar);
}
