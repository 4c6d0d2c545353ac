/*
 * Works out where a ribbon pop-up opens and which of its sizing edges lies under the pointer,
 * draws clipped frames and filled boxes, and flattens text to one line. The functions keep no
 * state. Rectangles include their last pixel, hence the + 1 and - 1 in the sums.
 */
#include "ui/RibbonPopup.h"

#include <QImage>

#include "ui/GUITools.h"

T2DIntCoord PlaceRibbonPopup(T2DIntCoord Pos, bool OnRibbon, std::int32_t RibbonLeft, const T2DIntRect& Available,
                             std::int32_t Width, std::int32_t Height) {
  if (OnRibbon && Pos.X < RibbonLeft) Pos.X = RibbonLeft;
  // An empty available area leaves the point alone, apart from the ribbon's left limit. Otherwise,
  // with Available running from 0 to 1919, a pop-up 300 wide asked for at 1800 would end at 2099,
  // so it moves to 1919 - 300 + 1 = 1620.
  if (Available.Width() <= 0 || Available.Height() <= 0) return Pos;
  // Right and bottom first, so a pop-up larger than the screen keeps its
  // top-left corner on it.
  if (Pos.X + Width - 1 > Available.Right) Pos.X = Available.Right - Width + 1;
  if (Pos.Y + Height - 1 > Available.Bottom) Pos.Y = Available.Bottom - Height + 1;
  if (Pos.X < Available.Left) Pos.X = Available.Left;
  if (Pos.Y < Available.Top) Pos.Y = Available.Top;
  return Pos;
}

std::uint8_t RibbonPopupSizingEdges(const T2DIntRect& Bounds, T2DIntCoord P, std::int32_t FrameX,
                                    std::int32_t FrameY) {
  if (!Bounds.Contains(P)) return peNone;
  const std::int32_t left = P.X - Bounds.Left, right = Bounds.Right - P.X, top = P.Y - Bounds.Top,
                     bottom = Bounds.Bottom - P.Y;
  // A point on the border has distance 0, so a frame of 4 covers distances 0 to 3 and a frame of 0
  // matches nothing. Where bounds are narrower than two frames, left wins over right and top over
  // bottom.
  const bool l = left < FrameX, r = right < FrameX, t = top < FrameY, b = bottom < FrameY;
  if (t && l) return peTop | peLeft;
  if (t && r) return peTop | peRight;
  if (b && l) return peBottom | peLeft;
  if (b && r) return peBottom | peRight;
  if (t) return peTop;
  if (l) return peLeft;
  if (b) return peBottom;
  if (r) return peRight;
  return peNone;
}

void RibbonFrameRect(QImage& Picture, const T2DIntRect& R, TGraphicsColor Pen, const T2DIntRect& Clip) {
  if (R.Width() <= 0 || R.Height() <= 0) return;
  TGUITools::DrawHLine(Picture, R.Left, R.Right, R.Top, Pen, Clip);
  TGUITools::DrawHLine(Picture, R.Left, R.Right, R.Bottom, Pen, Clip);
  TGUITools::DrawVLine(Picture, R.Left, R.Top, R.Bottom, Pen, Clip);
  TGUITools::DrawVLine(Picture, R.Right, R.Top, R.Bottom, Pen, Clip);
}

void RibbonFramedRect(QImage& Picture, const T2DIntRect& R, TGraphicsColor Brush, TGraphicsColor Pen,
                      const T2DIntRect& Clip) {
  if (R.Width() <= 0 || R.Height() <= 0) return;
  T2DIntRect inside;
  if (R.Intersection(Clip, inside)) TGUITools::DrawGradient(Picture, inside, Brush, Brush, TBackgroundKind::BkSolid);
  RibbonFrameRect(Picture, R, Pen, Clip);
}

T2DIntRect RibbonPictureRect(const QImage& Picture) { return {0, 0, Picture.width() - 1, Picture.height() - 1}; }

QString RibbonOneLine(const QString& Text) {
  QString s = Text;
  // The pair goes first: replaced singly, CR LF would leave two spaces.
  s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  s.replace(u'\r', u' ');
  s.replace(u'\n', u' ');
  return s;
}
