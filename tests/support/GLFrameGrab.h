#pragma once
// Reading a drawn viewport back in GL tests: one frame shown and grabbed,
// and the pixels around a projected point that pass a colour test.
#include <QCoreApplication>
#include <QImage>

#include <cmath>
#include <vector>

#include "viewports/gui/MavaOpenGLViewport.h"

// Zooms to the extents, shows the viewport, lets it draw and grabs the frame.
// Window positions the frame projected (widget pixels, in Projected) are
// scaled to the picture's pixels.
inline QImage ShowAndGrabFrame(TMavaOpenGLViewport& V, std::vector<T3DCoordinate>& Projected) {
  V.SetWallpaperMode(WmSolid);
  V.ZoomExtents(true);
  V.show();
  QCoreApplication::processEvents();
  const QImage I = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  const double ratio = I.width() / static_cast<double>(V.width());
  for (T3DCoordinate& P : Projected) P = {P.X * ratio, P.Y * ratio, P.Z};
  return I;
}

// The pixels within Radius of the window point W for which Test holds.
template <class TTest>
int PixelsNear(const QImage& I, const T3DCoordinate& W, int Radius, TTest Test) {
  const int cx = static_cast<int>(std::lround(W.X)), cy = static_cast<int>(std::lround(W.Y));
  int n = 0;
  for (int y = cy - Radius; y <= cy + Radius; ++y)
    for (int x = cx - Radius; x <= cx + Radius; ++x)
      if (I.valid(x, y)) n += Test(I.pixel(x, y)) ? 1 : 0;
  return n;
}
