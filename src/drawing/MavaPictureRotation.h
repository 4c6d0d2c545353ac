#pragma once
// Turning a vector picture: the report writer turns wide pictures by −90
// degrees to print them on a portrait page.
#include <cstdint>

class TMetafile;

// Replaces Graphic by itself turned by Angle degrees (x' = x cos − y sin,
// y' = x sin + y cos in pixels with y down, so −90 turns counter-clockwise
// on screen), moved back to (0, 0) and sized to the turned box. Nothing for
// an angle of 0 or an empty picture.
void RotateGraphic(TMetafile& Graphic, std::int32_t Angle);
