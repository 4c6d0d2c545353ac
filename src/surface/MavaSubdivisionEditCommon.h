#pragma once
// Short names and casts shared by the control-net editing units. The edits
// work on control elements only, so their neighbours are control elements too.
#include "surface/MavaSubdivisionSurface.h"

namespace subdivision_edit {

using TControlPoint = TMavaSubdivisionControlPoint;
using TControlEdge = TMavaSubdivisionControlEdge;
using TControlFace = TMavaSubdivisionControlFace;

inline TControlPoint* AsControl(TMavasubdivisionPoint* P) { return static_cast<TControlPoint*>(P); }
inline TControlEdge* AsControl(TMavaSubdivisionEdge* E) { return static_cast<TControlEdge*>(E); }
inline TControlFace* AsControl(TMavaSubdivisionFace* F) { return static_cast<TControlFace*>(F); }

// Control curves along a chain of control points: one curve per run over
// edges that join consecutive points and hold no curve yet (a chain can
// jump between points that no edge joins, or turn back along an edge it
// has passed, and an edge holds one curve).
void AddCurvesAlongChain(TMavaSubdivisionSurface& Surface, const TFasterList<TMavasubdivisionPoint>& Chain);

}  // namespace subdivision_edit
