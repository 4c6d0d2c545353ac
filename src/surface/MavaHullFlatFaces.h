#pragma once
// The refined faces of the hull as flat arrays for the hydrostatic
// integration: per control face (and face of a placed copy) its child faces'
// corners in order, the box of those corners and the plane-independent sums
// of its fan triangles about one reference point (see
// geometry/MavaPolyMeshPlanes.h for why such sums give the sums about any
// other point). A calculation that finds a control face wholly below its
// waterplane adds these sums instead of visiting the face's children; only
// the control faces the plane cuts are walked child by child.
//
// Made by TMavaSubdivisionSurface::HullFlatFaces on first use of a built
// surface and dropped with its build state; nothing here refers to refined
// elements, so the arrays never dangle.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "geometry/MavaPolyMeshPlanes.h"

class TMavaSubdivisionSurface;
class TMavaSubdivisionControlFace;
class TMavaSubdivisionControlPoint;

struct TMavaHullFlatControl {
  std::int32_t FirstFace = 0, EndFace = 0;  // its child faces
  T3DCoordinate Min, Max;                   // the box of its children's corners
  // The fan triangles (P0, Pj-1, Pj) of its children about the arrays'
  // Reference: det, det * S, N, S (x) N, area, area * S (S the corner sum
  // minus 3 Reference, N the triangle's doubled vector area).
  TMavaFaceTerms Terms;
  // Its control points on the boundary of the net (in BoundaryPoints): the
  // only ones that can be leak points.
  std::int32_t FirstBoundary = 0, EndBoundary = 0;
};

class TMavaHullFlatFaces {
public:
  explicit TMavaHullFlatFaces(const TMavaSubdivisionSurface& Surface);

  // The entry of a control face (null for a face the arrays do not hold).
  const TMavaHullFlatControl* Find(const TMavaSubdivisionControlFace* Face) const {
    const auto it = Index_.find(Face);
    return it == Index_.end() ? nullptr : &Controls[static_cast<std::size_t>(it->second)];
  }

  // The middle of the refined surface's box with y = 0, so that the mirror
  // image of a face's sums (y negated, orientation reversed) follows from
  // the sums themselves.
  T3DCoordinate Reference;
  std::vector<TMavaHullFlatControl> Controls;
  std::vector<std::int32_t> FaceStart;  // per child face into Corners; one more at the end
  std::vector<T3DCoordinate> Corners;
  std::vector<const TMavaSubdivisionControlPoint*> BoundaryPoints;

private:
  std::unordered_map<const TMavaSubdivisionControlFace*, std::int32_t> Index_;
};

// The sums of Terms for the mirror image of the faces (y negated and the
// order of each face reversed), when the reference has y = 0.
TMavaFaceTerms MirroredFaceTerms(const TMavaFaceTerms& Terms);
// Adds the terms of the fan triangles of one polygon about R.
void AddPolygonFaceTerms(const T3DCoordinate* P, int N, const T3DCoordinate& R, TMavaFaceTerms& Terms);
