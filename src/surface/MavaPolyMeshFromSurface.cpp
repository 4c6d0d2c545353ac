/*
 * Copies the refined faces of a set of subdivision control faces into a polygon mesh, if asked
 * together with their mirror image across the plane Y = 0. Both routes first gather the refined
 * points sorted by Serial, so that a point's place in that list can be found by binary search and
 * serve as its id. They then add faces through those ids, and only afterwards mark creases,
 * because the edges are looked up in the mesh by their two end points. One route copies everything
 * and can split faces that are not flat. The other leaves out faces lying wholly above a plane and
 * reports whether the whole and the kept part have open edges.
 */
#include "surface/MavaPolyMeshFromSurface.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "geometry/MavaPolyMesh.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// Pairs a refined point with a control face so that the overlap test can ask whether the layer
// behind the point is symmetric.
struct TCollected {
  TMavasubdivisionPoint* Point;
  TMavaSubdivisionControlFace* From;  // the control face that brought it first
};

// The refined points of all the control faces, in creation order, each once
// (rebuilding a layer that is not built first).
std::vector<TCollected> CollectRefinedPoints(const TFasterList<TMavaSubdivisionControlFace>& ControlFaces) {
  std::vector<TCollected> collected;
  for (TMavaSubdivisionControlFace* face : ControlFaces) {
    // The rebuild has to come before ChildPoints is read. The callers also walk ChildPoints,
    // Children and BoundaryEdges later without checking again, so they rely on this step. A face
    // without an owner is taken as it stands.
    if (face->Owner && !face->Owner->GetBuild()) face->Owner->Rebuild();
    for (TMavasubdivisionPoint* p : face->ChildPoints) collected.push_back({p, face});
  }
  // Neighbouring control faces share points, so duplicates are expected. The sort must be stable:
  // if faces A and B both bring the point with Serial 7, the entries stay in the order (7, A), (7,
  // B), and the erase below keeps the one from A.
  std::stable_sort(collected.begin(), collected.end(),
                   [](const TCollected& A, const TCollected& B) { return A.Point->Serial < B.Point->Serial; });
  collected.erase(std::unique(collected.begin(), collected.end(),
                              [](const TCollected& A, const TCollected& B) { return A.Point == B.Point; }),
                  collected.end());
  return collected;
}

// A point's place among the collected ones, -1 when it is not among them.
int CollectedIndex(const std::vector<TCollected>& Collected, const TMavasubdivisionPoint* P) {
  // This relies on the list being sorted by Serial and on each point having a Serial of its own.
  // The search lands on the first entry with that Serial, and the pointer comparison then rejects
  // a point that was not collected.
  auto it = std::lower_bound(Collected.begin(), Collected.end(), P->Serial,
                             [](const TCollected& C, std::uint64_t S) { return C.Point->Serial < S; });
  return it != Collected.end() && it->Point == P ? static_cast<int>(it - Collected.begin()) : -1;
}

}  // namespace

// Replaces the contents of Mesh. Overlap can only become true with BothSides set, since it is
// about mirrored points meeting the original ones.
void CopySubdivisionMesh(TMavaPolyMesh& Mesh, bool BothSides, const TFasterList<TMavaSubdivisionControlFace>& ControlFaces,
                         bool& Overlap, bool TriangulateNonPlanar) {
  Mesh.Clear();
  Overlap = false;
  if (ControlFaces.Count() == 0) return;

  // The refined points of all the control faces, in creation order, each once.
  const std::vector<TCollected> collected = CollectRefinedPoints(ControlFaces);
  const int count = static_cast<int>(collected.size());
  auto find = [&](const TMavasubdivisionPoint* P) { return CollectedIndex(collected, P); };

  // Both lists run parallel to collected. The mirror list stays empty for a one-sided copy, and
  // otherwise holds null where no mirrored point was made.
  std::vector<TMavaPolyMeshPoint*> own(count), mirror;
  Mesh.Points.SetCapacity(BothSides ? 2 * count : count);
  T3DCoordinate lo{}, hi{};
  for (int i = 0; i < count; ++i) {
    const T3DCoordinate& c = collected[i].Point->GetCoordinate();
    own[i] = Mesh.AppendNewPoint(c);
    // The first point seeds both corners, so the box spans the refined points alone and does not
    // take in the origin from the zero start.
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
    // Goes over all the control faces rather than the From field, because a point first brought by
    // a face of an asymmetric layer may also belong to a face of a symmetric one.
    for (TMavaSubdivisionControlFace* face : ControlFaces)
      if (symmetric(face))
        for (TMavasubdivisionPoint* p : face->ChildPoints)
          if (const int i = find(p); i >= 0) needed[i] = 1;
    mirror.assign(count, nullptr);
    for (int i = 0; i < count; ++i) {
      const TMavasubdivisionPoint* p = collected[i].Point;
      const T3DCoordinate& c = p->GetCoordinate();
      bool onBoundary = false;
      // One edge with a single face is enough to put the point on the boundary of the surface.
      for (std::int32_t k = 0; k < p->NumberOfEdges() && !onBoundary; ++k)
        onBoundary = p->GetEdge(k)->NumberOfFaces() == 1;
      // Reusing the point joins the two halves along the centre plane. A boundary point at Y =
      // 0.0004 is shared, while one at Y = 0.5 gets a separate partner at Y = -0.5. An interior
      // point on the plane is not shared.
      if (p->VertexType != SvRegular && onBoundary && std::fabs(c.Y) < 0.001) {
        mirror[i] = own[i];
        continue;
      }
      const T3DCoordinate m{c.X, -c.Y, c.Z};
      // X and Z do not change, so Y alone decides. With original Y values from -0.1 to 5, a point
      // at 0.05 mirrors to -0.05, which lies inside the box. With values from 0.2 to 5 no image
      // does. It is a test against the box, not against the faces themselves.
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
      // Triangles are always flat, so only faces with four or more corners go through the plane
      // test.
      bool whole = !TriangulateNonPlanar || n <= 3;
      if (!whole) {
        // The first three corners set the plane, and each further corner must lie within 1e-8 of
        // it for the face to stay in one piece.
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
          // A face copied whole needs all its corners, so a missing one ends the copy with an
          // exception, leaving Mesh partly filled. The triangle branch skips instead.
          if (index[k] < 0) throw std::runtime_error("Point not found in TMavaPolyMesh.CopySubdivisionMesh");
          corners.push_back(own[index[k]]);
        }
        if (n < 3) continue;
        Mesh.AddFlaggedFace(corners.data(), n);
        if (both) {
          // Turned round from the same first point, so that a face that is
          // not flat is split along the same diagonal as its original and
          // the two sides stay each other's image (a port and a starboard
          // tank cut from them hold the same space).
          mirrored.clear();
          mirrored.push_back(mirror[index[0]]);
          // A face with corners 0 1 2 3 is mirrored as 0 3 2 1. Mirroring alone would reverse its
          // sense of rotation, and the backward order restores it.
          for (int k = n - 1; k >= 1; --k) mirrored.push_back(mirror[index[k]]);
          Mesh.AddFlaggedFace(mirrored.data(), n);
        }
      } else {
        // A fan from corner 0: a quad gives the triangles 0 1 2 and 0 2 3.
        for (int k = 2; k < n; ++k) {
          const int a = index[0], b = index[k - 1], c = index[k];
          if (a < 0 || b < 0 || c < 0) continue;  // a triangle missing a point is left out
          TMavaPolyMeshPoint* tri[3] = {own[a], own[b], own[c]};
          Mesh.AddFlaggedFace(tri, 3);
          if (both) {
            // Reversed order again, for the same reason as with whole faces: 0 1 2 becomes 2 1 0.
            TMavaPolyMeshPoint* back[3] = {mirror[c], mirror[b], mirror[a]};
            Mesh.AddFlaggedFace(back, 3);
          }
        }
      }
    }
    // Comes after the faces of this control face, since the edge must already be in the mesh to be
    // found.
    for (TMavaSubdivisionEdge* e : control->BoundaryEdges) {
      if (!e->Crease) continue;
      const int a = find(e->StartPoint), b = find(e->EndPoint);
      if (a < 0 || b < 0) continue;
      if (TMavaPolyMeshEdge* m = Mesh.FindEdge(own[a], own[b])) m->Crease = true;
      if (BothSides)
        if (TMavaPolyMeshEdge* m = Mesh.FindEdge(mirror[a], mirror[b])) m->Crease = true;
    }
  }
  // Must wait until all faces are in, because an edge that has one face now may gain its second
  // from a later control face or from the mirrored side.
  for (TMavaPolyMeshEdge* e : Mesh.Edges)
    if (e->NumberOfFaces() < 2) e->Crease = true;
}

void CopySurfaceMesh(TMavaPolyMesh& Mesh, bool BothSides, const TFasterList<TMavaSubdivisionControlFace>& ControlFaces,
                     bool TriangulateNonPlanar) {
  // Needs no starting value: the call sets it before any return, and the result is not wanted
  // here.
  bool overlap;
  CopySubdivisionMesh(Mesh, BothSides, ControlFaces, overlap, TriangulateNonPlanar);
}

// Copies only the faces that are not wholly above one of the planes, never splitting or cutting
// one. WholeOpen and PartOpen are worked out only when something was dropped; otherwise they keep
// their initial values.
TMavaCulledCopy CopySubdivisionMeshBelow(TMavaPolyMesh& Mesh, bool BothSides,
                                         const TFasterList<TMavaSubdivisionControlFace>& ControlFaces,
                                         const std::vector<T3DPlane>& Planes, double Tolerance) {
  TMavaCulledCopy result;
  Mesh.Clear();
  if (ControlFaces.Count() == 0) return result;

  // The same points, in the same order, as CopySubdivisionMesh.
  const std::vector<TCollected> collected = CollectRefinedPoints(ControlFaces);
  const int count = static_cast<int>(collected.size());
  auto find = [&](const TMavasubdivisionPoint* P) { return CollectedIndex(collected, P); };
  auto symmetric = [](const TMavaSubdivisionControlFace* F) { return F->Layer && F->Layer->GetSymmetric(); };

  // Point ids: i for a point itself, count + i for its mirror image, or i
  // again where the point is its own mirror (on the centre-plane boundary).
  std::vector<T3DCoordinate> coordinate(BothSides ? 2 * static_cast<std::size_t>(count) : count);
  std::vector<int> mirrorId;
  for (int i = 0; i < count; ++i) coordinate[i] = collected[i].Point->GetCoordinate();
  if (BothSides) {
    mirrorId.assign(count, -1);
    for (int i = 0; i < count; ++i) {
      const TMavasubdivisionPoint* p = collected[i].Point;
      const T3DCoordinate& c = coordinate[i];
      bool onBoundary = false;
      for (std::int32_t k = 0; k < p->NumberOfEdges() && !onBoundary; ++k)
        onBoundary = p->GetEdge(k)->NumberOfFaces() == 1;
      if (p->VertexType != SvRegular && onBoundary && std::fabs(c.Y) < 0.001) {
        mirrorId[i] = i;
      } else {
        // With 100 points, point 7 has its image at id 107. Ids are given for asymmetric layers
        // too, which costs no mesh points, because only ids used by kept faces are added in the
        // end.
        mirrorId[i] = count + i;
        coordinate[count + i] = {c.X, -c.Y, c.Z};
      }
    }
  }

  // Every refined face (and mirror image) as point ids, kept or not.
  std::vector<int> ids, start;
  // Runs parallel to the faces: face f owns the ids from start[f] up to, but not including,
  // start[f + 1].
  std::vector<char> kept;
  std::vector<int> index;
  // Tests the ids from From to the end of the list, so it must be called right after a face's ids
  // are pushed. A single plane must have all corners above it: with a tolerance of 0.01, distances
  // of 0.5, 0.2 and 0.005 keep the face, as does having some corners above one plane and the rest
  // above another. Without planes nothing is dropped.
  const auto dropped = [&](std::size_t From) {
    for (const T3DPlane& plane : Planes) {
      bool above = true;
      for (std::size_t k = From; k < ids.size() && above; ++k)
        above = DistanceToPlane(coordinate[ids[k]], plane) > Tolerance;
      if (above) return true;
    }
    return false;
  };
  for (TMavaSubdivisionControlFace* control : ControlFaces) {
    const bool both = BothSides && symmetric(control);
    for (TMavaSubdivisionFace* child : control->Children) {
      const int n = child->NumberOfPoints();
      index.resize(n);
      for (int k = 0; k < n; ++k) {
        index[k] = find(child->GetPoint(k));
        if (index[k] < 0) throw std::runtime_error("Point not found in TMavaPolyMesh.CopySubdivisionMesh");
      }
      if (n < 3) continue;
      start.push_back(static_cast<int>(ids.size()));
      for (int k = 0; k < n; ++k) ids.push_back(index[k]);
      kept.push_back(dropped(static_cast<std::size_t>(start.back())) ? 0 : 1);
      if (both) {
        start.push_back(static_cast<int>(ids.size()));
        ids.push_back(mirrorId[index[0]]);  // as CopySubdivisionMesh turns it
        for (int k = n - 1; k >= 1; --k) ids.push_back(mirrorId[index[k]]);
        kept.push_back(dropped(static_cast<std::size_t>(start.back())) ? 0 : 1);
      }
    }
  }
  const std::size_t faceCount = kept.size();
  // A closing entry gives the last face an end as well: faces of 4 and 3 corners yield 0, 4, 7.
  start.push_back(static_cast<int>(ids.size()));
  for (char k : kept) result.Dropped += k ? 0 : 1;

  if (result.Dropped > 0) {
    // Open edges of the whole and of the kept part: the edges of each face
    // filed under their smaller point id.
    const std::size_t idCount = coordinate.size();
    // Counts are stored one place up, so that the running sum turns them into offsets: the edges
    // with smaller id i end up in other from first[i] to first[i + 1].
    std::vector<int> first(idCount + 1, 0);
    for (std::size_t f = 0; f < faceCount; ++f)
      for (int k = start[f]; k < start[f + 1]; ++k) {
        // The last corner wraps round to the first, closing the outline.
        const int a = ids[k], b = ids[k + 1 < start[f + 1] ? k + 1 : start[f]];
        ++first[std::min(a, b) + 1];
      }
    for (std::size_t i = 0; i < idCount; ++i) first[i + 1] += first[i];
    // A separate copy serves as the moving write positions, because first is needed unchanged when
    // the groups are read back.
    std::vector<int> fill(first.begin(), first.end() - 1);
    std::vector<std::pair<int, char>> other(static_cast<std::size_t>(first[idCount]));
    for (std::size_t f = 0; f < faceCount; ++f)
      for (int k = start[f]; k < start[f + 1]; ++k) {
        const int a = ids[k], b = ids[k + 1 < start[f + 1] ? k + 1 : start[f]];
        other[static_cast<std::size_t>(fill[std::min(a, b)]++)] = {std::max(a, b), kept[f]};
      }
    // A part without faces counts as open: no cut caps it.
    result.WholeOpen = false;
    result.PartOpen = result.Dropped == static_cast<int>(faceCount);
    for (std::size_t i = 0; i < idCount && !(result.WholeOpen && result.PartOpen); ++i) {
      const auto b = other.begin() + first[i], e = other.begin() + first[i + 1];
      // Sorting brings equal larger ids together, so each run is one edge and its length is the
      // number of faces on it.
      std::sort(b, e);
      for (auto r = b; r != e;) {
        auto s = r;
        int whole = 0, part = 0;
        for (; s != e && s->first == r->first; ++s) {
          ++whole;
          part += s->second;
        }
        // An edge with two faces of which one was dropped has whole = 2 and part = 1: closed in
        // the whole, open in the part. With both dropped, part = 0 and the edge does not belong to
        // the part at all.
        result.WholeOpen = result.WholeOpen || whole < 2;
        result.PartOpen = result.PartOpen || part == 1;
        r = s;
      }
    }
  }

  // The points the kept faces use, in id order, then the faces.
  std::vector<char> used(coordinate.size(), 0);
  for (std::size_t f = 0; f < faceCount; ++f)
    if (kept[f])
      for (int k = start[f]; k < start[f + 1]; ++k) used[ids[k]] = 1;
  // Null marks an id that no kept face uses, which the crease step below depends on.
  std::vector<TMavaPolyMeshPoint*> point(coordinate.size(), nullptr);
  for (std::size_t i = 0; i < coordinate.size(); ++i)
    if (used[i]) point[i] = Mesh.AppendNewPoint(coordinate[i]);
  std::vector<TMavaPolyMeshPoint*> corners;
  for (std::size_t f = 0; f < faceCount; ++f) {
    if (!kept[f]) continue;
    corners.clear();
    for (int k = start[f]; k < start[f + 1]; ++k) corners.push_back(point[ids[k]]);
    Mesh.AddFlaggedFace(corners.data(), static_cast<int>(corners.size()));
  }
  for (TMavaSubdivisionControlFace* control : ControlFaces)
    for (TMavaSubdivisionEdge* e : control->BoundaryEdges) {
      if (!e->Crease) continue;
      const int a = find(e->StartPoint), b = find(e->EndPoint);
      if (a < 0 || b < 0) continue;
      // Either end may have gone with the dropped faces, and then there is no edge to mark.
      if (point[a] && point[b])
        if (TMavaPolyMeshEdge* m = Mesh.FindEdge(point[a], point[b])) m->Crease = true;
      if (BothSides) {
        TMavaPolyMeshPoint* ma = point[mirrorId[a]];
        TMavaPolyMeshPoint* mb = point[mirrorId[b]];
        if (ma && mb)
          if (TMavaPolyMeshEdge* m = Mesh.FindEdge(ma, mb)) m->Crease = true;
      }
    }
  // This also creases the rim left where neighbouring faces were dropped, not just the surface's
  // own boundary.
  for (TMavaPolyMeshEdge* e : Mesh.Edges)
    if (e->NumberOfFaces() < 2) e->Crease = true;
  return result;
}
