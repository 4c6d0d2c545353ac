#include "support/SubdivisionNetChecker.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "surface/MavaSubdivisionSurface.h"

namespace {

std::string Name(const char* Kind, const TSerialObject* Item) { return std::string(Kind) + "#" + std::to_string(Item->Serial); }

template <class List>
bool HasDuplicates(const List& L) {
  std::unordered_set<const void*> seen;
  for (auto* x : L)
    if (!seen.insert(x).second) return true;
  return false;
}

bool Consecutive(const TMavaSubdivisionFace* F, const TMavasubdivisionPoint* A, const TMavasubdivisionPoint* B) {
  const int n = F->NumberOfPoints();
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
  const std::unordered_set<const void*> pointSet(Points.begin(), Points.end());
  const std::unordered_set<const void*> edgeSet(Edges.begin(), Edges.end());
  const std::unordered_set<const void*> faceSet(Faces.begin(), Faces.end());
  auto report = [&](const std::string& s) { Out.push_back(std::string(Level) + ": " + s); };

  for (const TMavasubdivisionPoint* p : Points) {
    if (HasDuplicates(p->Faces())) report(Name("point", p) + " lists a face twice");
    if (HasDuplicates(p->Edges())) report(Name("point", p) + " lists an edge twice");
    for (const TMavaSubdivisionFace* f : p->Faces()) {
      if (!faceSet.count(f)) report(Name("point", p) + " lists a face outside the mesh");
      else if (!f->Points().Contains(p)) report(Name("point", p) + " lists " + Name("face", f) + " which does not list it");
    }
    for (const TMavaSubdivisionEdge* e : p->Edges()) {
      if (!edgeSet.count(e)) report(Name("point", p) + " lists an edge outside the mesh");
      else if (e->StartPoint != p && e->EndPoint != p)
        report(Name("point", p) + " lists " + Name("edge", e) + " that does not end there");
    }
  }

  std::map<std::pair<std::uint64_t, std::uint64_t>, int> pairs;
  for (const TMavaSubdivisionEdge* e : Edges) {
    if (!e->StartPoint || !e->EndPoint) {
      report(Name("edge", e) + " lacks an end point");
      continue;
    }
    if (e->StartPoint == e->EndPoint) report(Name("edge", e) + " joins a point to itself");
    for (const TMavasubdivisionPoint* end : {e->StartPoint, e->EndPoint}) {
      if (!pointSet.count(end)) report(Name("edge", e) + " ends at a point outside the mesh");
      else if (!end->Edges().Contains(e)) report(Name("edge", e) + " is not listed by its end " + Name("point", end));
    }
    auto key = std::minmax(e->StartPoint->Serial, e->EndPoint->Serial);
    if (++pairs[{key.first, key.second}] == 2) report("two edges join the same points, one is " + Name("edge", e));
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
  for (const auto& l : S.Layers) layers.insert(l.get());
  for (const TMavaSubdivisionControlFace* f : S.RefinedFaces()) {
    if (f->NumberOfPoints() > MaxControlFacePoints) out.push_back(Name("control face", f) + " has more than 255 points");
    if (Options.FacesInLayers) {
      if (!f->Layer || !layers.count(f->Layer)) out.push_back(Name("control face", f) + " lies in no layer of the surface");
      else if (f->Layer->Items.IndexOf(f) < 0) out.push_back(Name("control face", f) + " is not listed by its layer");
    }
  }
  std::unordered_set<const void*> known(faces.begin(), faces.end());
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
    for (const TMavaSubdivisionEdge* e : cf->ChildEdges) edges.push_back(e);
    for (const TMavaSubdivisionEdge* e : cf->BoundaryEdges)
      if (!e->ControlEdge) out.push_back(Name("boundary edge", e) + " of a control face is not on a control edge");
    for (const TMavaSubdivisionEdge* e : cf->ChildEdges)
      if (e->ControlEdge) out.push_back(Name("child edge", e) + " lies on a control edge");
  }
  if (HasDuplicates(points)) out.push_back("refined points listed twice");
  if (HasDuplicates(edges)) out.push_back("refined edges listed twice (surface and child edge lists overlap)");
  CheckLinks(points, edges, faces, false, "refined mesh", out);
  std::unordered_set<const void*> controls(S.ControlPoints.begin(), S.ControlPoints.end());
  for (const TMavasubdivisionPoint* p : points)
    if (controls.count(p)) out.push_back("a control point is part of the refined mesh");
  return out;
}

std::string NetProblems(const TMavaSubdivisionSurface& S, TNetCheckOptions Options) {
  std::string text;
  for (const std::string& s : CheckControlNet(S, Options)) text += s + "\n";
  if (S.GetBuild() && S.CurrentSubdivisionLevel > 0)
    for (const std::string& s : CheckRefinedMesh(S)) text += s + "\n";
  return text;
}
