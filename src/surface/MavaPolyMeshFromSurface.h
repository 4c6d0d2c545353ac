#pragma once
// Copies the refined hull surface into a polygon mesh: the starting body of
// tank compartments, CFD meshes and envelopes. It lives with the hull so
// that the geometry library does not depend on the hull library.
#include "foundation/FasterList.h"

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
