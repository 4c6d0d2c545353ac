#pragma once
// The inline adjacency of the hull's elements: an element with lists of its
// own answers from them, one of a refined level from the level's rows. They
// need the surface's level storage, so MavaSubdivisionSurface.h includes
// this at its end.
#include <stdexcept>

#include "surface/MavaSubdivisionSurface.h"

inline TLevelArena* TMavaSubdivisionBase::ListArena() const { return Pooled_ ? Owner->LevelArena() : nullptr; }

// An element as one with lists of its own, for the code that edits
// adjacency: the elements of a refined level's slabs cannot take new
// neighbours (their lists are rows of the level), so handing one over is a
// programming error.
inline TMavaSubdivisionListedPoint* WithOwnLists(TMavasubdivisionPoint* P) {
  if (!P->HasOwnLists()) throw std::logic_error("a refined level's point cannot be edited");
  return static_cast<TMavaSubdivisionListedPoint*>(P);
}
inline TMavaSubdivisionListedEdge* WithOwnLists(TMavaSubdivisionEdge* E) {
  if (!E->HasOwnLists()) throw std::logic_error("a refined level's edge cannot be edited");
  return static_cast<TMavaSubdivisionListedEdge*>(E);
}
inline TMavaSubdivisionListedFace* WithOwnLists(TMavaSubdivisionFace* F) {
  if (!F->HasOwnLists()) throw std::logic_error("a refined level's face cannot be edited");
  return static_cast<TMavaSubdivisionListedFace*>(F);
}

inline T3DCoordinate& TMavasubdivisionPoint::NormalCache() {
  if (Listed_) return static_cast<TMavaSubdivisionListedPoint*>(this)->Normal;
  TLevelStore& l = *Owner->Level_;
  if (l.Normals.empty()) l.Normals.resize(l.PointCount);
  return l.Normals[std::size_t(this - l.PointSlab)];
}

inline TRefSpan<TMavaSubdivisionFace> TMavasubdivisionPoint::Faces() const {
  if (Listed_) return static_cast<const TMavaSubdivisionListedPoint*>(this)->FaceList.Span();
  const TLevelStore& l = *Owner->Level_;
  return TLevelStore::Row(l.PointFaceStart, l.PointFaceItems, this - l.PointSlab, l.FaceSlab);
}

inline TRefSpan<TMavaSubdivisionEdge> TMavasubdivisionPoint::Edges() const {
  if (Listed_) return static_cast<const TMavaSubdivisionListedPoint*>(this)->EdgeList.Span();
  const TLevelStore& l = *Owner->Level_;
  return TLevelStore::Row(l.PointEdgeStart, l.PointEdgeItems, this - l.PointSlab, l.EdgeSlab);
}

inline TRefSpan<TMavaSubdivisionFace> TMavaSubdivisionEdge::Faces() const {
  if (Listed_) return static_cast<const TMavaSubdivisionListedEdge*>(this)->FaceList.Span();
  const TLevelStore& l = *Owner->Level_;
  return TLevelStore::Row(l.EdgeFaceStart, l.EdgeFaceItems, this - l.EdgeSlab, l.FaceSlab);
}

inline TRefSpan<TMavasubdivisionPoint> TMavaSubdivisionFace::Points() const {
  if (Listed_) return static_cast<const TMavaSubdivisionListedFace*>(this)->PointList.Span();
  const TLevelStore& l = *Owner->Level_;
  return TLevelStore::Row(l.FaceStart, l.FaceVerts, this - l.FaceSlab, l.PointSlab);
}
