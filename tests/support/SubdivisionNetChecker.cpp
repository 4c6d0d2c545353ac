/*
 * Walks a subdivision surface's points, edges, faces and layers and collects a line of text for
 * each broken rule, changing nothing in the surface. CheckControlNet and CheckRefinedMesh each
 * gather their own part of the surface into flat lists and hand these to CheckLinks, which
 * compares the links in both directions. Flags, layers and the separation of control from refined
 * items are tested by the two callers themselves. NetProblems joins the results of both into one
 * text.
 */
#include "support/SubdivisionNetChecker.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <set>
#include <unordered_set>

#include "surface/MavaSubdivisionSurface.h"

namespace {

std::string Name(const char* Kind, const TSerialObject* Item) { return std::string(Kind) + "#" + std::to_string(Item->Serial); }

// The checks run after every edit of the long edit chains, on nets of
// thousands of items, under the sanitisers, where each allocation costs a
// stack trace: a point's or a face's few neighbours are compared pairwise,
// longer lists sorted once, and the mesh's items looked up in sorted arrays
// rather than hash sets of one allocation per item.
template <class List>
bool HasDuplicates(const List& L) {
  std::size_t n = 0;
  for (auto* x : L) (void)x, ++n;
  // Up to 16 items need at most 120 comparisons and no allocation. The limit must not exceed the
  // size of the array below.
  if (n <= 16) {
    const void* small[16];
    std::size_t k = 0;
    for (auto* x : L) {
      for (std::size_t i = 0; i < k; ++i)
        if (small[i] == x) return true;
      small[k++] = x;
    }
    return false;
  }
  std::vector<const void*> sorted;
  sorted.reserve(n);
  for (auto* x : L) sorted.push_back(x);
  // Sorting brings equal pointers next to each other, so one pass over neighbours finds a repeat.
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// A set of the mesh's items for membership tests: one table, open
// addressing (the test build is not optimised, so a probe or two of plain
// array reads beats a binary search through the library's iterators).
class TItemSet {
 public:
  template <class Vector>
  explicit TItemSet(const Vector& Items) {
    // Sized to at least twice the number of items plus 16, rounded up to a power of two: 100 items
    // ask for 216 slots and get 256. The free slots matter for more than speed, because a search
    // for an absent item stops only at an empty one.
    std::size_t size = 16;
    for (auto* x : Items) (void)x, size += 2;
    while (Mask + 1 < size) Mask = Mask * 2 + 1;
    Table.assign(Mask + 1, nullptr);
    for (const void* x : Items) {
      // On a collision the item moves to the next slot, wrapping at the end. A repeated item finds
      // itself and takes no second slot.
      std::size_t i = Slot(x);
      while (Table[i] && Table[i] != x) i = (i + 1) & Mask;
      Table[i] = x;
    }
  }
  bool count(const void* Item) const {
    // Null marks an empty slot in the table, so it can't be looked up and counts as absent.
    if (!Item) return false;
    for (std::size_t i = Slot(Item);; i = (i + 1) & Mask) {
      if (Table[i] == Item) return true;
      if (!Table[i]) return false;
    }
  }

 private:
  std::size_t Slot(const void* Item) const {
    // The low four address bits are dropped because they hardly vary between aligned objects. The
    // multiplication spreads the rest, and the mask keeps the index inside the table, which works
    // only while its size is a power of two.
    return (std::size_t)(((std::uintptr_t)Item >> 4) * 0x9E3779B97F4A7C15ull >> 20) & Mask;
  }
  std::size_t Mask = 15;
  std::vector<const void*> Table;
};

bool Consecutive(const TMavaSubdivisionFace* F, const TMavasubdivisionPoint* A, const TMavasubdivisionPoint* B) {
  const int n = F->NumberOfPoints();
  // The modulo closes the loop: in a face of four points, i = 3 compares points 3 and 0. Either
  // direction counts, since two faces sharing an edge usually run along it in opposite ways.
  for (int i = 0; i < n; ++i) {
    const TMavasubdivisionPoint* p = F->Points()[i];
    const TMavasubdivisionPoint* q = F->Points()[(i + 1) % n];
    if ((p == A && q == B) || (p == B && q == A)) return true;
  }
  return false;
}

// The mutual-link rules over a set of points, edges and faces.
void CheckLinks(const std::vector<const TMavasubdivisionPoint*>& Points,
                const std::vector<const TMavaSubdivisionEdge*>& Edges,
                const std::vector<const TMavaSubdivisionFace*>& Faces, bool CreasedBoundaries, const char* Level,
                std::vector<std::string>& Out) {
  // Membership is judged against the lists passed in, so an item missing from them is reported as
  // outside the mesh even if it exists elsewhere in the surface.
  const TItemSet pointSet(Points), edgeSet(Edges), faceSet(Faces);
  auto report = [&](const std::string& s) { Out.push_back(std::string(Level) + ": " + s); };

  for (const TMavasubdivisionPoint* p : Points) {
    if (HasDuplicates(p->Faces())) report(Name("point", p) + " lists a face twice");
    if (HasDuplicates(p->Edges())) report(Name("point", p) + " lists an edge twice");
    for (const TMavaSubdivisionFace* f : p->Faces()) {
      // The set is asked first, so a face that isn't in the mesh is never dereferenced; that is
      // also why its message gives no serial number.
      if (!faceSet.count(f)) report(Name("point", p) + " lists a face outside the mesh");
      else if (!f->Points().Contains(p)) report(Name("point", p) + " lists " + Name("face", f) + " which does not list it");
    }
    for (const TMavaSubdivisionEdge* e : p->Edges()) {
      if (!edgeSet.count(e)) report(Name("point", p) + " lists an edge outside the mesh");
      else if (e->StartPoint != p && e->EndPoint != p)
        report(Name("point", p) + " lists " + Name("edge", e) + " that does not end there");
    }
  }

  // Edges joining the same two points: the second of each in list order is
  // named, as it is met.
  std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::size_t>> ends;
  ends.reserve(Edges.size());
  for (std::size_t i = 0; i < Edges.size(); ++i)
    if (Edges[i]->StartPoint && Edges[i]->EndPoint) {
      // Ordering the two serials makes the key independent of direction: edges 4 to 9 and 9 to 4
      // both get (4, 9).
      auto key = std::minmax(Edges[i]->StartPoint->Serial, Edges[i]->EndPoint->Serial);
      ends.push_back({{key.first, key.second}, i});
    }
  std::sort(ends.begin(), ends.end());
  std::vector<bool> secondOfPair(Edges.size(), false);
  // Equal keys are sorted by list index, so the entry with exactly one equal predecessor is the
  // second edge of its group. If edges 2, 5 and 7 join the same points, only 5 is marked and the
  // group is reported once.
  for (std::size_t i = 1; i < ends.size(); ++i)
    if (ends[i].first == ends[i - 1].first && (i < 2 || ends[i - 2].first != ends[i].first))
      secondOfPair[ends[i].second] = true;
  for (std::size_t index = 0; index < Edges.size(); ++index) {
    const TMavaSubdivisionEdge* e = Edges[index];
    if (!e->StartPoint || !e->EndPoint) {
      report(Name("edge", e) + " lacks an end point");
      // The checks below read both end points, so an edge lacking one is left after this message.
      continue;
    }
    if (e->StartPoint == e->EndPoint) report(Name("edge", e) + " joins a point to itself");
    for (const TMavasubdivisionPoint* end : {e->StartPoint, e->EndPoint}) {
      if (!pointSet.count(end)) report(Name("edge", e) + " ends at a point outside the mesh");
      else if (!end->Edges().Contains(e)) report(Name("edge", e) + " is not listed by its end " + Name("point", end));
    }
    if (secondOfPair[index]) report("two edges join the same points, one is " + Name("edge", e));
    if (HasDuplicates(e->Faces())) report(Name("edge", e) + " lists a face twice");
    for (const TMavaSubdivisionFace* f : e->Faces()) {
      if (!faceSet.count(f)) report(Name("edge", e) + " lists a face outside the mesh");
      else if (!Consecutive(f, e->StartPoint, e->EndPoint))
        report(Name("edge", e) + " lists " + Name("face", f) + " whose side it is not");
    }
    if (CreasedBoundaries && e->NumberOfFaces() == 1 && !e->Crease)
      report(Name("edge", e) + " has one face but is no crease");
  }

  for (const TMavaSubdivisionFace* f : Faces) {
    const int n = f->NumberOfPoints();
    if (n < 3) report(Name("face", f) + " has fewer than three points");
    if (HasDuplicates(f->Points())) report(Name("face", f) + " holds a point twice");
    for (int i = 0; i < n; ++i) {
      const TMavasubdivisionPoint* p = f->Points()[i];
      if (!pointSet.count(p)) {
        report(Name("face", f) + " holds a point outside the mesh");
        continue;
      }
      if (!p->Faces().Contains(f)) report(Name("face", f) + " is not listed by its " + Name("point", p));
      const TMavasubdivisionPoint* q = f->Points()[(i + 1) % n];
      // Looks the side up through the face's owner, then expects that edge to list the face.
      // Together with the edge loop above, this covers the link between edge and face from both
      // sides.
      const TMavaSubdivisionEdge* e = f->Owner->EdgeExists(p, q);
      if (!e) report(Name("face", f) + " has no edge between points " + std::to_string(i) + " and " + std::to_string((i + 1) % n));
      else if (!e->Faces().Contains(f)) report(Name("face", f) + " is not listed by its " + Name("edge", e));
    }
  }
}

}  // namespace

std::vector<std::string> CheckControlNet(const TMavaSubdivisionSurface& S, TNetCheckOptions Options) {
  std::vector<std::string> out;
  std::vector<const TMavasubdivisionPoint*> points(S.ControlPoints.begin(), S.ControlPoints.end());
  std::vector<const TMavaSubdivisionEdge*> edges(S.ControlEdges.begin(), S.ControlEdges.end());
  // Faces of placed copies belong to the net's points and edges like control faces.
  std::vector<const TMavaSubdivisionFace*> faces(S.ControlFaces.begin(), S.ControlFaces.end());
  // Without the placed faces, CheckLinks would report each one that a point or edge lists as
  // outside the mesh.
  faces.insert(faces.end(), S.PlacedFaces.begin(), S.PlacedFaces.end());
  for (const TMavaSubdivisionControlFace* f : S.ControlFaces)
    if (f->Placed) out.push_back(Name("control face", f) + " is flagged as placed");
  for (const TMavaSubdivisionControlFace* f : S.PlacedFaces)
    if (!f->Placed) out.push_back(Name("placed face", f) + " is not flagged as placed");
  if (HasDuplicates(edges)) out.push_back("control edges listed twice");
  if (HasDuplicates(faces)) out.push_back("control faces listed twice");
  CheckLinks(points, edges, faces, Options.CreasedBoundaries, "control net", out);
  for (const TMavaSubdivisionControlEdge* e : S.ControlEdges) {
    if (!e->ControlEdge) out.push_back(Name("control edge", e) + " is not flagged as a control edge");
    if (Options.CreasedBoundaries && e->NumberOfFaces() == 0) out.push_back(Name("control edge", e) + " has no face");
  }
  std::unordered_set<const void*> layers;
  // What each layer lists, as (layer, face) pairs.
  std::vector<std::pair<const void*, const void*>> listed;
  for (const auto& l : S.Layers) {
    layers.insert(l.get());
    for (const TMavaSubdivisionControlFace* f : l->Items) listed.push_back({l.get(), f});
  }
  // The binary search below needs this order. Looking up a (layer, face) pair there avoids walking
  // the layer's whole list again for each face.
  std::sort(listed.begin(), listed.end());
  for (const TMavaSubdivisionControlFace* f : S.RefinedFaces()) {
    if (f->NumberOfPoints() > MaxControlFacePoints) out.push_back(Name("control face", f) + " has more than 255 points");
    if (Options.FacesInLayers) {
      // The layer pointer is compared with the surface's own layers by address only, so a stale
      // one is reported without being read.
      if (!f->Layer || !layers.count(f->Layer)) out.push_back(Name("control face", f) + " lies in no layer of the surface");
      else if (!std::binary_search(listed.begin(), listed.end(), std::pair<const void*, const void*>(f->Layer, f)))
        out.push_back(Name("control face", f) + " is not listed by its layer");
    }
  }
  // Holds control and placed faces alike, as a layer may list either.
  const TItemSet known(faces);
  for (const auto& l : S.Layers)
    for (const TMavaSubdivisionControlFace* f : l->Items) {
      // (Not dereferenced before it is known to exist.)
      if (!known.count(f)) out.push_back("a layer lists a face that is neither a control face nor placed");
      else if (f->Layer != l.get()) out.push_back("a layer lists a face of another layer");
    }
  return out;
}

std::vector<std::string> CheckRefinedMesh(const TMavaSubdivisionSurface& S) {
  std::vector<std::string> out;
  std::vector<const TMavasubdivisionPoint*> points(S.Points.begin(), S.Points.end());
  std::vector<const TMavaSubdivisionEdge*> edges(S.Edges.begin(), S.Edges.end());
  std::vector<const TMavaSubdivisionFace*> faces;
  for (const TMavaSubdivisionControlFace* cf : S.RefinedFaces()) {
    for (const TMavaSubdivisionFace* c : cf->Children) faces.push_back(c);
    // Child edges are appended to the surface's own refined edges, so an edge kept in both lists
    // shows up as a duplicate below.
    for (const TMavaSubdivisionEdge* e : cf->ChildEdges) edges.push_back(e);
    // Boundary edges are tested for their flag but not added to the list. One that the surface's
    // edge list lacks is therefore reported by CheckLinks when a refined point lists it.
    for (const TMavaSubdivisionEdge* e : cf->BoundaryEdges)
      if (!e->ControlEdge) out.push_back(Name("boundary edge", e) + " of a control face is not on a control edge");
    for (const TMavaSubdivisionEdge* e : cf->ChildEdges)
      if (e->ControlEdge) out.push_back(Name("child edge", e) + " lies on a control edge");
  }
  if (HasDuplicates(points)) out.push_back("refined points listed twice");
  if (HasDuplicates(edges)) out.push_back("refined edges listed twice (surface and child edge lists overlap)");
  // The crease rule is switched off here, whatever options the control net was checked with.
  CheckLinks(points, edges, faces, false, "refined mesh", out);
  // Compares by address: control points and refined points must be separate objects, even where
  // they lie at the same position.
  const TItemSet controls(S.ControlPoints);
  for (const TMavasubdivisionPoint* p : points)
    if (controls.count(p)) out.push_back("a control point is part of the refined mesh");
  return out;
}

std::string NetProblems(const TMavaSubdivisionSurface& S, TNetCheckOptions Options) {
  std::string text;
  for (const std::string& s : CheckControlNet(S, Options)) text += s + "\n";
  // The refined mesh is checked only when the surface is built and subdivided at least once;
  // otherwise the text covers the control net alone.
  if (S.GetBuild() && S.CurrentSubdivisionLevel > 0)
    for (const std::string& s : CheckRefinedMesh(S)) text += s + "\n";
  return text;
}
