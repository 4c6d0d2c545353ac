#pragma once
// Checks the invariants of a hull surface's control net and refined mesh and
// returns one line per violation (empty when the net is sound):
// - every registration is mutual: a point lists a face exactly when the face
//   lists the point, a point lists an edge exactly when it is one of its ends,
//   an edge lists a face exactly when it joins two consecutive points of it;
// - at most one edge joins two points, and no list holds an element twice;
// - faces have at least three distinct points, control faces at most 255;
// - control elements reference only control elements; faces of placed
//   copies count as faces of the net, and every face a layer lists is a
//   control face or a placed one;
// - with CreasedBoundaries, every edge with exactly one face is a crease
//   (what SetBoundaryCreases guarantees), and no control edge is without faces.
#include <string>
#include <vector>

class TMavaSubdivisionSurface;

struct TNetCheckOptions {
  bool CreasedBoundaries = false;
  bool FacesInLayers = true;  // every control face belongs to a layer of the surface
};

std::vector<std::string> CheckControlNet(const TMavaSubdivisionSurface& Surface, TNetCheckOptions Options = {});

// The refined mesh of a built surface: children, child edges, boundary edges,
// the surface's refined points and edges, with the same mutual-link rules.
std::vector<std::string> CheckRefinedMesh(const TMavaSubdivisionSurface& Surface);

// All problems of both, as one text for test failure messages.
std::string NetProblems(const TMavaSubdivisionSurface& Surface, TNetCheckOptions Options = {});
