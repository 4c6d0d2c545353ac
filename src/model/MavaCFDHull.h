#pragma once
// The hull a CFD grid is cut from, as flat arrays: the coordinates of its
// points and, per face, the indexes of its corners. The refined hull of a
// large model has some 100,000 faces; copying it into a polygon mesh (an
// object per point, edge and face, every edge looked up) took most of a
// grid's time, while a grid needs of the hull only its box, a trim to the
// limits and about twenty plane cuts, each of which crosses a few hundred
// faces. So the hull stays flat, and only the faces a cut or a trim reaches
// become a polygon mesh, on which the polygon mesh's own cut runs. The
// results are those of the whole hull as one polygon mesh.
//
// A hull from a valid control net is assumed: refined faces sharing an edge
// share its two points, and each edge has at most two faces.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"

class TMavaPolyLine;
class TMavaPolyMesh;
class TMavaSubdivisionControlFace;

class TMavaCFDHull {
public:
  std::vector<T3DCoordinate> Points;
  // The corners of face f are Corners[FaceStart[f]] .. Corners[FaceStart[f + 1] - 1].
  std::vector<std::int32_t> Corners;
  std::vector<std::int32_t> FaceStart{0};

  std::int32_t NumberOfFaces() const noexcept { return static_cast<std::int32_t>(FaceStart.size()) - 1; }
  void Clear();
  // The refined faces of the control faces, in their order, each point once
  // (the faces TMavaPolyMesh's copy of the subdivided hull would hold). A
  // face of fewer than three corners, or with a corner outside the control
  // faces' refined points, is left out.
  void AssignSurface(const TFasterList<TMavaSubdivisionControlFace>& ControlFaces);
  void AssignMesh(const TMavaPolyMesh& Mesh);
  // A polygon mesh of the faces (flagged), sharing points as the arrays do.
  std::unique_ptr<TMavaPolyMesh> CreateMesh() const;
  // Keeps the part of the hull whose signed distance to Plane is at most
  // 1e-5, as TMavaPolyMesh::CutByPlane keeps it of the whole hull. False
  // when nothing is left (the hull is then empty).
  bool Trim(const T3DPlane& Plane);
  // The box of the points the faces use; false without faces.
  bool Box(T3DCoordinate& Min, T3DCoordinate& Max) const;
  // The cut of the hull by Plane, as TMavaPolyMesh::Intersect gives it for
  // the whole hull; appended to Result.
  void Intersect(const T3DPlane& Plane, std::vector<std::unique_ptr<TMavaPolyLine>>& Result);
  // Whether some edge belongs to exactly one face.
  bool HasBoundaryEdge() const;

private:
  // Whether the hull has a boundary (-1: not known). Taken from the control
  // net when the hull comes from the surface (a refined net has a boundary
  // where its control net has one), and kept through trims that cut faces
  // (the cut leaves an open edge); otherwise HasBoundaryEdge finds it.
  std::int8_t FOpen = -1;
  bool Open();
  struct TFaceBox {
    T3DCoordinate Min, Max;
  };
  // Per face, its box; made on the first cut after a change.
  std::vector<TFaceBox> FBoxes;
  // A polygon mesh of the listed faces (in that order), points shared.
  std::unique_ptr<TMavaPolyMesh> PartMesh(const std::vector<std::int32_t>& Faces) const;
  // Drops the points no face uses.
  void Compact();
};
