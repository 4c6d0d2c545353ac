#pragma once
// The pictures of the viewports' button bar and their cursors: SVG files of
// our own kept as Qt resources (viewports/gui/pictures/), rendered at the
// size and device pixel ratio they are shown at, so they stay sharp at any
// scaling.
#include <cstdint>

#include <QCursor>
#include <QPixmap>
#include <QPoint>
#include <QString>

// The viewports' own cursors; the 2D viewport uses all five, the OpenGL
// viewport the first two.
enum TMavaViewportCursorKind : std::uint8_t {
  CkRotateViewport,
  CkPanViewport,
  CkSetOrigin,
  CkSetScale,
  CkTransparentColor
};
constexpr int ViewportCursorCount = 5;

// The resource of button picture Index (0 .. 26) and of a cursor.
QString MavaButtonPicturePath(int Index);
QString MavaCursorPicturePath(TMavaViewportCursorKind Kind);
// The hot spot of a cursor in its 32 x 32 design.
QPoint MavaCursorHotSpot(TMavaViewportCursorKind Kind);

// Picture Index drawn Edge logical pixels square at PixelRatio device pixels
// per logical pixel, in grey levels when Grey; a null pixmap for an index
// without a picture. Rendered pictures are kept.
QPixmap MavaButtonPicture(int Index, int Edge, double PixelRatio, bool Grey = false);
// A cursor drawn for the screen's device pixel ratio (32 logical pixels).
QCursor MavaViewportCursor(TMavaViewportCursorKind Kind);
// The cursor's picture at a given ratio.
QPixmap MavaCursorPicture(TMavaViewportCursorKind Kind, double PixelRatio);
