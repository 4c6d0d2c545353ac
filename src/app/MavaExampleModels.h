#pragma once
// The example models shipped with the program (examples/*.ovm), built from
// the model API so that they can be made again at any time
// (examples/make_examples). Each fills an empty model: project settings
// (name, main particulars) and a half-hull control net on the port side
// (y >= 0) in a symmetric layer.
//
// - Box barge: 30 x 8 x 3 m, draft 2 m; every edge a crease and every corner
//   of the box a corner point, so the surface is the box itself.
// - Wigley hull: L 40 m, B 4 m, T 2.5 m, the parabolic hull
//   y = B/2 (1 - (2x'/L)^2)(1 - (z'/T)^2) below the waterline (x' from
//   midship, z' down from the waterline), wall-sided above it; the ends of
//   keel and deck at the stem and stern are corner points.
// - Hard-chine workboat: 12 m, a bottom and a side panel meeting at a
//   creased chine, a raked transom and a stem that rises forward.
class TTavren;

void BuildBoxBarge(TTavren& Model);
void BuildWigleyHull(TTavren& Model);
void BuildHardChineWorkboat(TTavren& Model);

// The Wigley hull's offset (half-breadth) at longitudinal position X (from
// the aft end) and height Z above the keel.
double WigleyHalfBreadth(double X, double Z);
