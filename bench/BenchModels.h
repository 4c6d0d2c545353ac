#pragma once
// Models shared by the file and undo benchmarks.
#include <memory>

#include "model/TavrenUnit.h"

// A model of about 10 MB as it is saved: a hull of 20,125 control points
// over a gently curved bottom, 200 weight groups, 20,000 tonnage spaces and
// a 2000 x 1000 scanned drawing (mostly white with noise, as scans compress).
std::unique_ptr<TTavren> MakeTenMegabyteModel();

// Half of a Wigley-like hull 50 m long, 8 m in beam and 5 m deep: 50 x 40
// control quads in a symmetric layer, refined to level 3. With
// KeelOnCentrePlane the bottom row of points lies in the centre plane, so
// that a station's half and its mirror join at the keel into one closed
// section (without it the bottom is flat and open).
constexpr double WigleyBenchLength = 50.0, WigleyBenchBeam = 8.0, WigleyBenchDepth = 5.0;
std::unique_ptr<TTavren> MakeWigleyBenchModel(bool KeelOnCentrePlane = false);

// The half Wigley form y = B/2 (1 - xi^2)(1 - zeta^2), 100 m by 10 m by
// 6 m, of NX x NZ control quads with a flat deck, so that no heel up to 90
// degrees floods it; perpendiculars and beam set.
constexpr double DeckedWigleyLength = 100.0, DeckedWigleyBeam = 10.0, DeckedWigleyDepth = 6.0;
std::unique_ptr<TTavren> DeckedWigley(int NX, int NZ, int Level);
