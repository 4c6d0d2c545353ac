#pragma once
// Size and resolution of the primary screen. Picking rejects segments that
// lie off the screen, markers and OpenGL line widths scale with the
// resolution. The GUI installs the real values from QScreen at start-up (and
// when the screen changes); core code and tests see the values installed
// last, 1920 x 1080 at 96 pixels per inch until then.
#include <cstdint>

struct TScreenMetrics {
  std::int32_t Width = 1920;
  std::int32_t Height = 1080;
  std::int32_t PixelsPerInch = 96;
  // True when the values come from a real screen (installed by the GUI);
  // headless runs keep the defaults above and say so here.
  bool FromScreen = false;
};

const TScreenMetrics& ScreenMetrics();
// Installs new metrics and returns the previous ones.
TScreenMetrics SetScreenMetrics(const TScreenMetrics& Metrics);
