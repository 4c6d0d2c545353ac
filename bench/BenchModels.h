#pragma once
// Models shared by the file and undo benchmarks.
#include <memory>

#include "model/TavrenUnit.h"

// A model of about 10 MB as it is saved: a hull of 20,125 control points
// over a gently curved bottom, 200 weight groups, 20,000 tonnage spaces and
// a 2000 x 1000 scanned drawing (mostly white with noise, as scans compress).
std::unique_ptr<TTavren> MakeTenMegabyteModel();
