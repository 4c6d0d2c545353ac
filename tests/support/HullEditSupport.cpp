/*
 * Turns a control net into text for comparison and looks for broken links between its parts. Both
 * jobs name an element by its place in the surface's own lists, never by its address, so texts
 * taken at different times can be compared. NetSnapshot writes the saved bytes first and then
 * walks points, edges, faces, layers, curves and the selection lists. EditProblems starts from the
 * findings of NetProblems and appends a line for each broken link it meets, so one fault in the
 * net can show up as several lines.
 */
#include "support/HullEditSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "support/SubdivisionNetChecker.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// Searches from the front and compares addresses without reading through Item, so a pointer to an
// element that is already gone can still be looked up. Gives -1 when the list does not hold it.
template <class List, class T>
int IndexIn(const List& L, const T* Item) {
  int i = 0;
  for (auto* x : L) {
    if (x == Item) return i;
    ++i;
  }
  return -1;
}

// Hexadecimal floating point writes the exact value, so coordinates that differ in their last bit
// give different text, and 0.0 differs from -0.0. The longest finite double takes 24 characters,
// well within the buffer.
std::string Num(double V) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%a", V);
  return buf;
}

}  // namespace

std::string NetSnapshot(TMavaSubdivisionSurface& S) {
  std::string out;
  TMavaFileBuffer file;
  // Set before the save so that two snapshots are written for the same file version and their
  // bytes can be compared.
  file.Version = CurrentVersion;
  S.SaveBinary(file);
  static const char* hex = "0123456789abcdef";
  out.reserve(2 * file.Size() + 1);
  for (std::int64_t i = 0; i < file.Size(); ++i) {
    const std::uint8_t b = file.GetBytes()[i];
    // High half first: the byte 0x3A becomes "3a".
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  out += "\n";
  // The adjacency lists hold base class pointers while the surface lists hold control elements,
  // hence the casts in these three helpers. They rely on a control net referring to control
  // elements. One that is missing from the surface's list appears as -1 in the text.
  auto pointIndex = [&](const TMavasubdivisionPoint* p) {
    return std::to_string(IndexIn(S.ControlPoints, static_cast<const TMavaSubdivisionControlPoint*>(p)));
  };
  auto edgeIndex = [&](const TMavaSubdivisionEdge* e) {
    return std::to_string(IndexIn(S.ControlEdges, static_cast<const TMavaSubdivisionControlEdge*>(e)));
  };
  auto faceIndex = [&](const TMavaSubdivisionFace* f) {
    return std::to_string(IndexIn(S.ControlFaces, static_cast<const TMavaSubdivisionControlFace*>(f)));
  };
  for (const TMavaSubdivisionControlPoint* p : S.ControlPoints) {
    out += "P " + Num(p->Coordinate.X) + " " + Num(p->Coordinate.Y) + " " + Num(p->Coordinate.Z) + " t" +
           std::to_string(p->VertexType) + (p->Locked ? " L" : "") + (p->GetSelected() ? " S" : "") + " f";
    // Written in stored order without sorting, so an edit that merely reorders the list changes
    // the snapshot.
    for (const TMavaSubdivisionFace* f : p->Faces()) out += " " + faceIndex(f);
    out += " e";
    for (const TMavaSubdivisionEdge* e : p->Edges()) out += " " + edgeIndex(e);
    out += "\n";
  }
  for (const TMavaSubdivisionControlEdge* e : S.ControlEdges) {
    out += "E " + pointIndex(e->StartPoint) + " " + pointIndex(e->EndPoint) + (e->Crease ? " C" : "") +
           (e->ControlEdge ? "" : " notcontrol") + (e->GetSelected() ? " S" : "") + " curve " +
           std::to_string(IndexIn(S.ControlCurves, e->Curve)) + " f";
    for (const TMavaSubdivisionFace* f : e->Faces()) out += " " + faceIndex(f);
    out += "\n";
  }
  for (const TMavaSubdivisionControlFace* f : S.ControlFaces) {
    // Stays -1 when the face's layer is none of the surface's layers, which keeps a stray layer
    // pointer visible in the text.
    int layer = -1;
    for (int i = 0; i < (int)S.Layers.size(); ++i)
      if (S.Layers[i].get() == f->Layer) layer = i;
    out += "F layer " + std::to_string(layer) + (f->GetSelected() ? " S" : "") + " p";
    for (const TMavasubdivisionPoint* p : f->Points()) out += " " + pointIndex(p);
    out += "\n";
  }
  for (const auto& l : S.Layers) {
    out += "L " + std::to_string(l->LayerID) + " " + l->GetName() + (l.get() == S.ActiveLayer ? " active" : "") + " f";
    for (const TMavaSubdivisionControlFace* f : l->Items) out += " " + faceIndex(f);
    out += "\n";
  }
  for (const TMavaSubdivisionControlCurve* c : S.ControlCurves) {
    out += std::string("C") + (c->GetSelected() ? " S" : "") + " p";
    for (const TMavaSubdivisionControlPoint* p : c->ControlPoints) out += " " + pointIndex(p);
    out += "\n";
  }
  // The flags above tell what is selected; these lists add the order. Selecting point 3 then 5
  // gives "3 5", the other way round "5 3", and the snapshots differ.
  out += "selection order p";
  for (const auto* p : S.SelectedControlPoints) out += " " + pointIndex(p);
  out += " e";
  for (const auto* e : S.SelectedControlEdges) out += " " + edgeIndex(e);
  out += " f";
  for (const auto* f : S.SelectedControlFaces) out += " " + faceIndex(f);
  out += "\n";
  return out;
}

std::string EditProblems(const TMavaSubdivisionSurface& S) {
  TNetCheckOptions options;
  options.CreasedBoundaries = true;
  std::string out = NetProblems(S, options);
  for (const TMavaSubdivisionControlCurve* c : S.ControlCurves) {
    if (c->NumberOfControlPoints() < 2) out += "a control curve has fewer than two points\n";
    // Takes the points in neighbouring pairs: a curve of three points is checked along two edges,
    // 0-1 and 1-2.
    for (int i = 1; i < c->NumberOfControlPoints(); ++i) {
      const TMavaSubdivisionEdge* e = S.EdgeExists(c->GetControlPoint(i - 1), c->GetControlPoint(i));
      if (!e)
        out += "a control curve jumps between points that no edge joins\n";
      else if (e->Curve != c)
        out += "an edge along a control curve does not refer to it\n";
    }
    if (IndexIn(S.ControlPoints, c->GetControlPoint(0)) < 0) out += "a control curve holds a point outside the net\n";
    // An edge has one curve, so a curve that runs along it twice loses
    // track of itself when that edge goes.
    std::vector<const TMavaSubdivisionEdge*> along;
    for (int i = 1; i < c->NumberOfControlPoints(); ++i)
      along.push_back(S.EdgeExists(c->GetControlPoint(i - 1), c->GetControlPoint(i)));
    // Sorting brings equal edges next to each other, so a repeat is found even when other edges
    // lie between. Points A B C A B give the edges AB, BC, CA, AB, and the two AB end up side by
    // side.
    std::sort(along.begin(), along.end());
    if (std::adjacent_find(along.begin(), along.end()) != along.end()) out += "a control curve runs twice along one edge\n";
  }
  for (const TMavaSubdivisionControlEdge* e : S.ControlEdges) {
    if (!e->Curve) continue;
    // The curve is looked up by address before anything is read from it. One outside the list may
    // already be deleted, so the continue keeps the code below from reading through it.
    if (IndexIn(S.ControlCurves, e->Curve) < 0) {
      out += "an edge refers to a curve outside the surface\n";
      continue;
    }
    // The curve must run along the edge, or deleting the curve leaves the
    // edge referring to it.
    const TMavaSubdivisionControlCurve* c = e->Curve;
    bool along = false;
    for (int i = 1; i < c->NumberOfControlPoints() && !along; ++i) {
      const TMavasubdivisionPoint *p = c->GetControlPoint(i - 1), *q = c->GetControlPoint(i);
      // A curve may pass the edge in either direction: an edge from A to B matches the curve
      // points A, B as well as B, A.
      along = (p == e->StartPoint && q == e->EndPoint) || (p == e->EndPoint && q == e->StartPoint);
    }
    if (!along) out += "an edge refers to a curve that does not run along it\n";
  }
  // The comparison catches both mistakes: an element flagged as selected but absent from the list,
  // and one in the list without its flag.
  for (const TMavaSubdivisionControlPoint* p : S.ControlPoints)
    if (p->GetSelected() != (IndexIn(S.SelectedControlPoints, p) >= 0)) out += "point selection out of step\n";
  for (const TMavaSubdivisionControlEdge* e : S.ControlEdges)
    if (e->GetSelected() != (IndexIn(S.SelectedControlEdges, e) >= 0)) out += "edge selection out of step\n";
  for (const TMavaSubdivisionControlFace* f : S.ControlFaces)
    if (f->GetSelected() != (IndexIn(S.SelectedControlFaces, f) >= 0)) out += "face selection out of step\n";
  // The loops above start from the net's elements and so cannot notice a list entry that has left
  // the net. These go the other way, and compare addresses without reading the entry.
  for (const auto* p : S.SelectedControlPoints)
    if (IndexIn(S.ControlPoints, p) < 0) out += "a selected point is not in the net\n";
  for (const auto* e : S.SelectedControlEdges)
    if (IndexIn(S.ControlEdges, e) < 0) out += "a selected edge is not in the net\n";
  for (const auto* f : S.SelectedControlFaces)
    if (IndexIn(S.ControlFaces, f) < 0) out += "a selected face is not in the net\n";
  return out;
}
