#pragma once
// Copies the refined hull surface into a polygon mesh: the starting body of
// tank compartments, CFD meshes and envelopes. It lives with the hull so
// that the geometry library does not depend on the hull library.
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"

class TMavaPolyMesh;
class TMavaSubdivisionControlFace;

// Replaces Mesh by the refined faces of the given control faces (marked
// faces, Flag 1); with BothSides the faces of symmetric layers are mirrored
// in y = 0, sharing the points on the centre-plane boundary. Crease edges of
// the faces' boundaries and every edge with fewer than two faces become
// creases. Overlap tells whether a mirrored point of a symmetric layer falls
// inside the box of the copied points (the half hull crosses the centre
// plane). With TriangulateNonPlanar, refined faces that are not flat are
// copied as fans of triangles. Throws std::runtime_error "Point not found in
// TMavaPolyMesh.CopySubdivisionMesh" for a refined face that refers to a
// point outside its control faces' refined points.
void CopySubdivisionMesh(TMavaPolyMesh& Mesh, bool BothSides, const TFasterList<TMavaSubdivisionControlFace>& ControlFaces,
                         bool& Overlap, bool TriangulateNonPlanar);
// The same without the overlap result.
void CopySurfaceMesh(TMavaPolyMesh& Mesh, bool BothSides, const TFasterList<TMavaSubdivisionControlFace>& ControlFaces,
                     bool TriangulateNonPlanar);

// What CopySubdivisionMeshBelow left out and whether it could.
struct TMavaCulledCopy {
  int Dropped = 0;  // refined faces left out
  // Whether the whole copy and the kept part each have an edge with fewer
  // than two faces (an empty part counts as open: no cut caps it); known
  // only when faces were dropped.
  bool WholeOpen = true;
  bool PartOpen = true;
};

// CopySubdivisionMesh (without triangulation) leaving out every refined face
// whose corners all lie more than Tolerance above one of the Planes, and the
// points only such faces use: a cut keeping the part below that plane drops
// such a face whole, so a body cut from the copy by all the planes is the
// same. Points and faces keep their order. A cut of an open mesh leaves
// holes open while a closed one is capped, so the caller keeps the culled
// copy only while WholeOpen and PartOpen agree with that. Throws as
// CopySubdivisionMesh does.
TMavaCulledCopy CopySubdivisionMeshBelow(TMavaPolyMesh& Mesh, bool BothSides,
                                         const TFasterList<TMavaSubdivisionControlFace>& ControlFaces,
                                         const std::vector<T3DPlane>& Planes, double Tolerance);
