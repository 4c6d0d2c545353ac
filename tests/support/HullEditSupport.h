#pragma once
// Helpers for tests of the control-net edits.
//
// NetSnapshot: a complete description of a hull surface's control net as text: every
// control point, edge, face, layer membership, control curve and selection,
// with adjacency lists in their stored order and coordinates to the last bit.
// Two snapshots are equal exactly when the net was left as it was, so tests
// compare them before and after an edit that must refuse.
#include <string>

class TMavaSubdivisionSurface;

std::string NetSnapshot(const TMavaSubdivisionSurface& Surface);

// The net checker's findings with creased boundaries required, plus the links
// that edits keep besides the net itself: each control curve runs along
// control edges that refer back to it, and the selection lists match the
// elements' selection. Empty when all is sound.
std::string EditProblems(const TMavaSubdivisionSurface& Surface);
