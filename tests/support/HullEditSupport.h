#pragma once
// Helpers for tests of the control-net edits.
//
// NetSnapshot: the hull's bytes in the model file (current version) followed
// by what the file does not hold: every control point's, edge's and face's
// adjacency lists in their stored order, and the layers' face lists. Two
// snapshots are equal exactly when the net was left as it was, so tests
// compare them before and after an edit that must refuse.
#include <string>

class TMavaSubdivisionSurface;

std::string NetSnapshot(TMavaSubdivisionSurface& Surface);

// The net checker's findings with creased boundaries required, plus the links
// that edits keep besides the net itself: each control curve runs along
// control edges that refer back to it, and the selection lists match the
// elements' selection. Empty when all is sound.
std::string EditProblems(const TMavaSubdivisionSurface& Surface);
