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

}  // namespace subdivision_edit
