#pragma once
// Small value types of the per-user preferences that other units (the
// coordinate texts of the model, the viewports) share. Both are stored as
// one byte in memory.
#include <cstdint>

// Order of coordinates in texts: CoZXY ("VCG, LCG, TCG") or CoXYZ ("LCG, TCG, VCG").
enum TMavaCoordinateOrder : std::uint8_t { CoZXY, CoXYZ };

// Background of the viewports: one colour, or a gradient from it.
enum TMavaViewportWallpaperMode : std::uint8_t { WmSolid, WmGradient };
