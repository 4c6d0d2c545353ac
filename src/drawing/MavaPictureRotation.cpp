/*
 * Replays the picture through a rotated painter into a new metafile of the turned size, then
 * assigns the result back to the picture.
 */
#include "drawing/MavaPictureRotation.h"

#include <cmath>

#include <QPainter>
#include <QTransform>

#include "drawing/MavaViewport2DCamera.h"
#include "drawing/MavaMetafile.h"

void RotateGraphic(TMetafile& Graphic, std::int32_t Angle) {
  if (Angle == 0 || Graphic.Empty()) return;
  const std::int32_t W = Graphic.Width(), H = Graphic.Height();
  std::int32_t NewW = 0, NewH = 0;
  double DX = 0, DY = 0;
  RotatedPictureSize(W, H, Angle, NewW, NewH, DX, DY);
  const double T = Angle * 0.017453292519943295;
  TMetafile Turned;
  Turned.SetWidth(NewW);
  Turned.SetHeight(NewH);
  {
    TMetafileCanvas Canvas(Turned);
    QPainter Painter(&Canvas);
    // At -90 degrees this gives x' = y + DX and y' = DY - x, so DY has to make up for the width.
    Painter.setTransform(QTransform(std::cos(T), std::sin(T), -std::sin(T), std::cos(T), DX, DY));
    Graphic.Draw(Painter, QRectF(0, 0, W, H));
    Painter.end();
    Canvas.Finish();
  }
  Graphic.Assign(&Turned);
}
