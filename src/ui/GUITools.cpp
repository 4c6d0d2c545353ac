/*
 * Draws shapes, gradients, text and pictures into QImages in software, pixel by pixel. The shape
 * helpers at the top cut their work down to the picture and a clip rectangle through Bounds and
 * then write with PutPixel or, for smooth edges, Blend; the public methods without a clip pass
 * kEverywhere. Pictures take another path: they are copied, scaled, sharpened, greyed and finally
 * blended onto the canvas by their alpha, so the source stays as it was. Line, corner and frame
 * drawing accepts 24-bit pictures only and throws for others. T2DIntRect edges are inclusive,
 * while TWinRect excludes its right and bottom.
 */
#include "ui/GUITools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "ui/RibbonImageList.h"

namespace {
// Half of the largest integer, so that right minus left plus one, 2 * 1073741823 + 1, still fits
// 32 bits.
constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max() / 2;
const T2DIntRect kEverywhere(-kNoLimit, -kNoLimit, kNoLimit, kNoLimit);

int RoundEven(double V) { return static_cast<int>(std::nearbyint(V)); }

// The picture's pixels as an inclusive rectangle, limited by Clip; false when
// nothing is left.
bool Bounds(const QImage& Picture, const T2DIntRect& Clip, T2DIntRect& Out) {
  // Callers read Out only after a true result, so a null or empty picture ends the drawing here,
  // before a scan line is touched.
  if (Picture.isNull() || Picture.width() <= 0 || Picture.height() <= 0) return false;
  const T2DIntRect whole(0, 0, Picture.width() - 1, Picture.height() - 1);
  return whole.Intersection(Clip, Out);
}

// Pixel access for 24-bit (BGR888) and 32-bit (ARGB32) pictures. Colours are
// 0x00BBGGRR; 32-bit writes keep the pixel opaque.
TGraphicsColor GetPixel(const QImage& P, int X, int Y) {
  // BGR888 stores blue first, so the bytes are handed over in reverse. Other formats go through
  // QImage::pixel, and their alpha is dropped.
  if (P.format() == QImage::Format_BGR888) {
    const uchar* p = P.constScanLine(Y) + 3 * X;
    return MakeColor(p[2], p[1], p[0]);
  }
  const QRgb v = P.pixel(X, Y);
  return MakeColor(static_cast<std::uint8_t>(qRed(v)), static_cast<std::uint8_t>(qGreen(v)),
                   static_cast<std::uint8_t>(qBlue(v)));
}

void PutPixel(QImage& P, int X, int Y, TGraphicsColor C) {
  if (P.format() == QImage::Format_BGR888) {
    uchar* p = P.scanLine(Y) + 3 * X;
    p[0] = GetBValue(C);
    p[1] = GetGValue(C);
    p[2] = GetRValue(C);
    return;
  }
  // qRgb sets alpha to 255, so a written pixel becomes opaque even where the picture was
  // transparent before.
  P.setPixel(X, Y, qRgb(GetRValue(C), GetGValue(C), GetBValue(C)));
}

// Both ends are inclusive, and X1 beyond X2 draws nothing, which callers rely on for empty spans.
// C must already be resolved to RGB, since PutPixel just takes its three low bytes.
void FillSpan(QImage& P, int X1, int X2, int Y, TGraphicsColor C, const T2DIntRect& Clip) {
  T2DIntRect b;
  if (!Bounds(P, Clip, b) || Y < b.Top || Y > b.Bottom) return;
  X1 = std::max(X1, b.Left);
  X2 = std::min(X2, b.Right);
  for (int x = X1; x <= X2; ++x) PutPixel(P, x, Y, C);
}

void FillRect(QImage& P, const T2DIntRect& R, TGraphicsColor C, const T2DIntRect& Clip) {
  for (int y = R.Top; y <= R.Bottom; ++y) FillSpan(P, R.Left, R.Right, y, C, Clip);
}

// Blends one pixel toward Color by coverage A (0..1].
void Blend(QImage& P, int X, int Y, TGraphicsColor Color, double A) {
  // A must stay within 0 to 1: Interpolate keeps the low byte of a result and does not clamp it.
  PutPixel(P, X, Y, TColorTools::Interpolate(GetPixel(P, X, Y), Color, A));
}

// Draws a quarter of a ring one pixel wide with radius R - 1. Pt is the top-left pixel of the R by
// R square that holds the quarter, whichever corner it is; the arc centre is the pixel of that
// square nearest the inside of the frame.
void Corner(QImage& P, T2DIntCoord Pt, int R, TCornerPosition Corner, TGraphicsColor Color, const T2DIntRect& Clip) {
  if (R < 1) return;
  T2DIntRect b, area;
  if (!Bounds(P, Clip, b)) return;
  if (!T2DIntRect(Pt.X, Pt.Y, Pt.X + R - 1, Pt.Y + R - 1).Intersection(b, area)) return;
  T2DIntCoord c;
  switch (Corner) {
    case TCornerPosition::cpTopLeft: c = {Pt.X + R - 1, Pt.Y + R - 1}; break;
    case TCornerPosition::cpTopRight: c = {Pt.X, Pt.Y + R - 1}; break;
    case TCornerPosition::cpBottomLeft: c = {Pt.X + R - 1, Pt.Y}; break;
    default: c = Pt; break;
  }
  const TGraphicsColor rgb = ColorToRGB(Color);
  for (int y = area.Top; y <= area.Bottom; ++y)
    for (int x = area.Left; x <= area.Right; ++x) {
      // Coverage falls from 1 on the arc to 0 one pixel away. For a top-left corner with R = 4 at
      // (0, 0) the centre is (3, 3): pixel (3, 0) lies at distance 3 and is fully covered, (1, 1)
      // at 2.83 gets 0.83, and (0, 0) at 4.24 gets nothing.
      const double a = 1 - std::fabs((R - 1) - c.DistanceTo(x, y));
      if (a > 0) Blend(P, x, y, rgb, std::min(a, 1.0));
    }
}

// Computes one quadrant of a ring with radius R - 1 about the centre pixel and mirrors it into the
// other three, so R = 5 reaches 4 pixels to each side of C.
void Circle(QImage& P, T2DIntCoord C, int R, TGraphicsColor Color, const T2DIntRect& Clip) {
  if (R < 1) return;
  T2DIntRect b;
  if (!Bounds(P, Clip, b)) return;
  const TGraphicsColor rgb = ColorToRGB(Color);
  for (int dy = 0; dy <= R; ++dy)
    for (int dx = 0; dx <= R; ++dx) {
      const double a = 1 - std::fabs((R - 1) - std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      if (a <= 0) continue;
      // On the axes some of the four points coincide and are blended more than once. The distance
      // is a whole number there, so the coverage is either 1 or not above 0, and repeating a full
      // blend changes nothing.
      const int xs[4] = {C.X + dx, C.X - dx, C.X - dx, C.X + dx};
      const int ys[4] = {C.Y + dy, C.Y + dy, C.Y - dy, C.Y - dy};
      for (int k = 0; k < 4; ++k)
        if (b.Contains(xs[k], ys[k])) Blend(P, xs[k], ys[k], rgb, std::min(a, 1.0));
    }
}

// Colour I of N steps from A toward B (I = 0 gives A; B is reached just past
// the last step, as a two-vertex gradient fill does).
TGraphicsColor Step(TGraphicsColor A, TGraphicsColor B, int I, int N) {
  return N <= 0 ? A : TColorTools::Interpolate(A, B, static_cast<double>(I) / N);
}

// The gradient of Rect, limited to Clip and, when given, to the pixels for
// which Inside holds.
template <typename InsideFn>
void Gradient(QImage& P, const T2DIntRect& R, TGraphicsColor From, TGraphicsColor To, TBackgroundKind Kind,
              const T2DIntRect& Clip, InsideFn Inside) {
  T2DIntRect b, area;
  if (!Bounds(P, Clip, b) || !R.Intersection(b, area)) return;
  // Masking drops the top byte without resolving a system colour. RoundRect resolves its colours
  // beforehand; callers of DrawGradient and DrawRegion have to pass plain RGB.
  From &= 0xFFFFFF;
  To &= 0xFFFFFF;
  // The steps are measured over the whole rectangle, not the clipped area, so redrawing a part of
  // it gives the same colours as drawing all of it.
  const int w = R.Width(), h = R.Height();
  auto colourAt = [&](int x, int y) -> TGraphicsColor {
    switch (Kind) {
      case TBackgroundKind::BkSolid: return From;
      case TBackgroundKind::BkVerticalGradient: return Step(From, To, y - R.Top, h);
      case TBackgroundKind::BkHorizontalGradient: return Step(From, To, x - R.Left, w);
      case TBackgroundKind::BkConcave: {
        // The top quarter runs from From toward a lighter From, the rest jumps to To and runs back
        // toward From. With a height of 40, rows 0 to 9 form the first part and row 10 is exactly
        // To. Below a height of 4 the quarter is 0 and just the second part remains.
        const int quarter = h / 4, row = y - R.Top;
        if (row < quarter) return Step(From, TColorTools::Brighten(From, 20), row, quarter);
        return Step(To, From, row - quarter, h - quarter);
      }
    }
    return From;
  };
  // A Kind numbered above 3 draws nothing, instead of falling through to the solid colour.
  if (static_cast<int>(Kind) > 3) return;
  for (int y = area.Top; y <= area.Bottom; ++y)
    for (int x = area.Left; x <= area.Right; ++x)
      if (Inside(x, y)) PutPixel(P, x, y, colourAt(x, y));
}

// Whether a pixel lies in the rounded rectangle: outside the r × r squares of
// the rounded corners, or within r of the corner's arc centre (pixel centres).
bool InRoundRect(const T2DIntRect& R, int Rad, bool TL, bool TR, bool BL, bool BR, int X, int Y) {
  const double px = X + 0.5, py = Y + 0.5;
  // Tells whether a pixel is cut off by one corner: it must lie in that corner's square, beyond
  // the arc centre on both axes, and farther than Rad from the centre. Corners that are not
  // rounded cut nothing.
  auto out = [&](bool Round, double CX, double CY, bool Left, bool Top) {
    if (!Round) return false;
    const bool inSquareX = Left ? px < CX : px > CX;
    const bool inSquareY = Top ? py < CY : py > CY;
    if (!inSquareX || !inSquareY) return false;
    return (px - CX) * (px - CX) + (py - CY) * (py - CY) > static_cast<double>(Rad) * Rad;
  };
  // Right and Bottom are inclusive, hence the + 1 to reach the outer pixel edge. For a rectangle
  // from 0 to 9 with Rad 3 the centres lie at 3 and 7; pixel (0, 0) has squared distance 12.5,
  // above 9, and is left out, while (1, 0) has 8.5 and is kept.
  const double l = R.Left + Rad, t = R.Top + Rad, r = R.Right + 1 - Rad, b = R.Bottom + 1 - Rad;
  return !(out(TL, l, t, true, true) || out(TR, r, t, false, true) || out(BL, l, b, true, false) ||
           out(BR, r, b, false, false));
}

void RoundRect(QImage& P, const T2DIntRect& R, int Rad, TGraphicsColor From, TGraphicsColor To, TBackgroundKind Kind,
               const T2DIntRect& Clip, bool TL, bool TR, bool BL, bool BR) {
  if (Rad < 0) return;
  // Two corner squares have to fit side by side in each direction; otherwise nothing is drawn, not
  // even a plain rectangle.
  if (Rad > 0 && (R.Width() < 2 * Rad || R.Height() < 2 * Rad)) return;
  // This has to precede Gradient, which would strip the system colour bit and use the rest as RGB.
  From = ColorToRGB(From);
  To = ColorToRGB(To);
  if (Rad == 0) {
    Gradient(P, R, From, To, Kind, Clip, [](int, int) { return true; });
    return;
  }
  Gradient(P, R, From, To, Kind, Clip, [&](int x, int y) { return InRoundRect(R, Rad, TL, TR, BL, BR, x, y); });
}

// A filled ellipse in the box (L, T)-(R, B), exclusive right and bottom.
void Ellipse(QImage& P, int L, int T, int R, int B, TGraphicsColor Color, const T2DIntRect& Clip) {
  if (R <= L || B <= T) return;
  const double cx = (L + R) / 2.0, cy = (T + B) / 2.0, rx = (R - L) / 2.0, ry = (B - T) / 2.0;
  const TGraphicsColor rgb = ColorToRGB(Color);
  for (int y = T; y < B; ++y)
    for (int x = L; x < R; ++x) {
      // Tests the pixel centre, scaled to a unit circle, so the edge is hard. In a box from 0 to
      // 4, pixel (0, 0) gives 1.125 and stays out, and (1, 0) gives 0.625 and is filled.
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) FillSpan(P, x, x, y, rgb, Clip);
    }
}
}  // namespace

// Negative sizes count as 0. The fill is needed because a new QImage has undefined contents; 0
// makes every pixel transparent.
TRibbonBitmap::TRibbonBitmap(int Width, int Height)
    : Image(std::max(Width, 0), std::max(Height, 0), QImage::Format_ARGB32) {
  Image.fill(0);
}

// The conversion fixes the four-byte layout that scaling, filtering, greying and blending address
// directly.
TRibbonBitmap::TRibbonBitmap(const QImage& Source) : Image(Source.convertToFormat(QImage::Format_ARGB32)) {}

void TGUITools::Require24Bit(const QImage& Picture) {
  // An empty picture has no pixel format to judge; drawing on it does nothing.
  if (Picture.isNull()) return;
  // The exception leaves the picture unchanged if the check comes first, so the drawing methods
  // call it before their first write.
  if (Picture.format() != QImage::Format_BGR888) throw std::runtime_error("TGUITools: Bitmap must be 24-bit!");
}

void TGUITools::DrawHLine(QImage& P, std::int32_t X1, std::int32_t X2, std::int32_t Y, TGraphicsColor C) {
  DrawHLine(P, X1, X2, Y, C, kEverywhere);
}

void TGUITools::DrawHLine(QImage& P, std::int32_t X1, std::int32_t X2, std::int32_t Y, TGraphicsColor C,
                          const T2DIntRect& Clip) {
  Require24Bit(P);
  // The ends may come in either order and are both drawn. FillSpan alone would take a reversed
  // pair for an empty span.
  if (X1 > X2) std::swap(X1, X2);
  FillSpan(P, X1, X2, Y, ColorToRGB(C), Clip);
}

void TGUITools::DrawVLine(QImage& P, std::int32_t X, std::int32_t Y1, std::int32_t Y2, TGraphicsColor C) {
  DrawVLine(P, X, Y1, Y2, C, kEverywhere);
}

void TGUITools::DrawVLine(QImage& P, std::int32_t X, std::int32_t Y1, std::int32_t Y2, TGraphicsColor C,
                          const T2DIntRect& Clip) {
  Require24Bit(P);
  if (Y1 > Y2) std::swap(Y1, Y2);
  // Resolved once for the whole line, as FillSpan expects an RGB colour.
  const TGraphicsColor rgb = ColorToRGB(C);
  for (int y = Y1; y <= Y2; ++y) FillSpan(P, X, X, y, rgb, Clip);
}

void TGUITools::DrawSmoothCorner(QImage& P, T2DIntCoord Pt, std::int32_t R, TCornerPosition Cn, TGraphicsColor C) {
  DrawSmoothCorner(P, Pt, R, Cn, C, kEverywhere);
}

// Pt is the top-left of the square around the corner, not the arc centre; for the right and bottom
// corners the caller has to step back by R - 1 from the frame's edge.
void TGUITools::DrawSmoothCorner(QImage& P, T2DIntCoord Pt, std::int32_t R, TCornerPosition Cn, TGraphicsColor C,
                                 const T2DIntRect& Clip) {
  Require24Bit(P);
  Corner(P, Pt, R, Cn, C, Clip);
}

void TGUITools::DrawSmoothFrame(QImage& P, const T2DIntRect& Rc, std::int32_t R, TGraphicsColor C,
                                const T2DIntRect& Clip) {
  Require24Bit(P);
  // A radius of 0 or one above half a side draws no frame at all; there is no fallback to square
  // corners.
  if (R <= 0 || R > Rc.Width() / 2 || R > Rc.Height() / 2) return;
  Corner(P, {Rc.Left, Rc.Top}, R, TCornerPosition::cpTopLeft, C, Clip);
  Corner(P, {Rc.Right - R + 1, Rc.Top}, R, TCornerPosition::cpTopRight, C, Clip);
  Corner(P, {Rc.Left, Rc.Bottom - R + 1}, R, TCornerPosition::cpBottomLeft, C, Clip);
  Corner(P, {Rc.Right - R + 1, Rc.Bottom - R + 1}, R, TCornerPosition::cpBottomRight, C, Clip);
  // The lines fill the gaps between the corner squares. If 2 * R equals a side, the ends arrive
  // reversed and are swapped: for a width of 10 and R = 5 the line covers pixels 4 and 5, which
  // the corners have already drawn in full colour, so the result is the same.
  DrawVLine(P, Rc.Left, Rc.Top + R, Rc.Bottom - R, C, Clip);
  DrawVLine(P, Rc.Right, Rc.Top + R, Rc.Bottom - R, C, Clip);
  DrawHLine(P, Rc.Left + R, Rc.Right - R, Rc.Top, C, Clip);
  DrawHLine(P, Rc.Left + R, Rc.Right - R, Rc.Bottom, C, Clip);
}

void TGUITools::DrawSmoothCircle(QImage& P, T2DIntCoord Centre, std::int32_t R, TGraphicsColor C) {
  Circle(P, Centre, R, C, kEverywhere);
}

void TGUITools::DrawGradient(QImage& P, const T2DIntRect& R, TGraphicsColor From, TGraphicsColor To,
                             TBackgroundKind Kind) {
  Gradient(P, R, From, To, Kind, kEverywhere, [](int, int) { return true; });
}

void TGUITools::DrawRegion(QImage& P, const QImage& Mask, const T2DIntRect& R, TGraphicsColor From,
                           TGraphicsColor To, TBackgroundKind Kind) {
  // The test in the lambda reads the mask with picture coordinates, so the sizes have to match;
  // otherwise nothing is drawn.
  if (Mask.size() != P.size()) return;
  // Grayscale8 has one byte per pixel, which allows indexing by x whatever format the mask came
  // in. Any value but 0 counts as inside, without partial coverage.
  const QImage m = Mask.convertToFormat(QImage::Format_Grayscale8);
  Gradient(P, R, From, To, Kind, kEverywhere, [&](int x, int y) { return m.constScanLine(y)[x] != 0; });
}

void TGUITools::DrawRoundRect(QImage& P, const T2DIntRect& R, std::int32_t Rad, TGraphicsColor From,
                              TGraphicsColor To, TBackgroundKind Kind, bool TL, bool TR, bool BL, bool BR) {
  RoundRect(P, R, Rad, From, To, Kind, kEverywhere, TL, TR, BL, BR);
}

void TGUITools::DrawRoundRect(QImage& P, const T2DIntRect& R, std::int32_t Rad, TGraphicsColor From,
                              TGraphicsColor To, TBackgroundKind Kind, const T2DIntRect& Clip, bool TL, bool TR,
                              bool BL, bool BR) {
  RoundRect(P, R, Rad, From, To, Kind, Clip, TL, TR, BL, BR);
}

// Kind 0 draws a box and Kind 1 a round button; other kinds draw nothing. State 1 adds the mark,
// other states leave it out. S is the side length in pixels, and fill, frame and mark are laid
// over each other in that order.
void TGUITools::DrawCheckbox(QImage& P, std::int32_t X, std::int32_t Y, std::int32_t State, std::int32_t Kind,
                             const T2DIntRect& Clip, std::int32_t Radius, TGraphicsColor Fill, TGraphicsColor Frame,
                             TGraphicsColor Mark, std::int32_t S, const ITextMeasurer& Measurer) {
  if (S <= 0) return;
  const T2DIntRect box(X, Y, X + S - 1, Y + S - 1);
  if (Kind == 0) {
    if (Radius > 0) {
      RoundRect(P, box, Radius, Fill, Fill, TBackgroundKind::BkSolid, Clip, true, true, true, true);
      // The same limit as in RoundRect, so fill and outline are either both drawn or both left
      // out. The outline uses Corner and FillSpan directly because DrawSmoothFrame would throw for
      // a 32-bit picture. At a radius of exactly half the side the straight spans are empty and
      // the corners meet.
      if (Radius <= box.Width() / 2 && Radius <= box.Height() / 2) {
        Corner(P, {box.Left, box.Top}, Radius, TCornerPosition::cpTopLeft, Frame, Clip);
        Corner(P, {box.Right - Radius + 1, box.Top}, Radius, TCornerPosition::cpTopRight, Frame, Clip);
        Corner(P, {box.Left, box.Bottom - Radius + 1}, Radius, TCornerPosition::cpBottomLeft, Frame, Clip);
        Corner(P, {box.Right - Radius + 1, box.Bottom - Radius + 1}, Radius, TCornerPosition::cpBottomRight, Frame,
               Clip);
        const TGraphicsColor f = ColorToRGB(Frame);
        for (int y = box.Top + Radius; y <= box.Bottom - Radius; ++y) {
          FillSpan(P, box.Left, box.Left, y, f, Clip);
          FillSpan(P, box.Right, box.Right, y, f, Clip);
        }
        FillSpan(P, box.Left + Radius, box.Right - Radius, box.Top, f, Clip);
        FillSpan(P, box.Left + Radius, box.Right - Radius, box.Bottom, f, Clip);
      }
    } else {
      FillRect(P, box, ColorToRGB(Fill), Clip);
      const TGraphicsColor f = ColorToRGB(Frame);
      FillSpan(P, box.Left, box.Right, box.Top, f, Clip);
      FillSpan(P, box.Left, box.Right, box.Bottom, f, Clip);
      for (int y = box.Top; y <= box.Bottom; ++y) {
        FillSpan(P, box.Left, box.Left, y, f, Clip);
        FillSpan(P, box.Right, box.Right, y, f, Clip);
      }
    }
    if (State == 1) {
      // The mark is drawn inside the clip only: write it on a copy, then take
      // the clipped pixels.
      QImage marked = P.copy();
      // DrawFittingText takes no clip, hence the copy. It expects exclusive edges, which ForWinAPI
      // supplies, and picks its own font height, so the default font is enough.
      DrawFittingText(marked, u"\u2713", box.ForWinAPI(), Mark, false, TTextFont{}, Measurer);
      T2DIntRect b, area;
      if (Bounds(P, Clip, b) && box.Intersection(b, area))
        for (int y = area.Top; y <= area.Bottom; ++y)
          for (int x = area.Left; x <= area.Right; ++x) PutPixel(P, x, y, GetPixel(marked, x, y));
    }
  } else if (Kind == 1) {
    // The fill starts one pixel in, to match the ring. For X = 0 and S = 12 it covers pixels 1 to
    // 11, and the ring of radius 5 about pixel 6 touches the same two ends.
    Ellipse(P, X + 1, Y + 1, X + S, Y + S, Fill, Clip);
    const T2DIntCoord c{(2 * X + S) / 2, (2 * Y + S) / 2};
    Circle(P, c, S / 2, Frame, Clip);
    if (State == 1) {
      // The dot's radius is 30 percent of the side, rounded down: 3 for S = 12. Below S = 4 it is
      // 0 and no dot appears. The ring gives the dot a smooth edge, the ellipse fills it.
      const int r = S * 30 / 100;
      Circle(P, c, r, Mark, Clip);
      Ellipse(P, c.X - r + 1, c.Y - r + 1, c.X + r + 1, c.Y + r + 1, Mark, Clip);
    }
  }
}

// R excludes its right and bottom. The whole area is painted white first, then every second cell
// silver, so without a positive Cell it stays white.
void TGUITools::DrawCheckerboard(QImage& P, T2DIntRect::TWinRect R, std::int32_t Cell, std::int32_t Inset) {
  if (Inset != 0) {
    R.Left += Inset;
    R.Top += Inset;
    R.Right -= Inset;
    R.Bottom -= Inset;
    // An inset larger than half the side would turn the rectangle inside out; it collapses to its
    // middle instead and the test below ends the call.
    if (R.Left > R.Right) R.Left = R.Right = (R.Left + R.Right) / 2;
    if (R.Top > R.Bottom) R.Top = R.Bottom = (R.Top + R.Bottom) / 2;
  }
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  FillRect(P, T2DIntRect::FromWinAPI(R), clWhite, kEverywhere);
  if (Cell <= 0) return;
  const TGraphicsColor silver = RGBHex(0xC0C0C0);
  // The counters are 64 bits wide so that adding a large Cell near the integer limit cannot
  // overflow.
  for (std::int64_t y = R.Top; y < R.Bottom; y += Cell) {
    const std::int64_t row = y / Cell;
    // Odd rows start with silver at the left edge, even rows one cell later. With Top = 0 and Cell
    // = 8, row 0 has silver from Left + 8 and row 1 from Left. The row number comes from the
    // picture's y, not from the distance to R.Top.
    for (std::int64_t x = (row % 2 != 0) ? R.Left : std::int64_t{R.Left} + Cell; x < R.Right; x += 2 * std::int64_t{Cell})
      FillRect(P,
               T2DIntRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(std::min<std::int64_t>(x + Cell, R.Right) - 1),
                          static_cast<int>(std::min<std::int64_t>(y + Cell, R.Bottom) - 1)),
               silver, kEverywhere);
  }
}

void TGUITools::DrawTextAt(QImage& P, std::int32_t X, std::int32_t Y, const std::u16string& Text, TGraphicsColor C,
                           const TTextFont& Font, const ITextMeasurer& M) {
  if (P.isNull()) return;
  M.Draw(P, X, Y, Text, Font, ColorToRGB(C));
}

void TGUITools::DrawText(QImage& P, std::int32_t X, std::int32_t Y, const std::u16string& Text, TGraphicsColor C,
                         const T2DIntRect& Rect, const TTextFont& Font, const ITextMeasurer& M) {
  T2DIntRect b, area;
  if (!Bounds(P, Rect, b) || !Rect.Intersection(b, area)) return;
  // Written on a copy of the rectangle's pixels, so that nothing outside it
  // changes whatever the measurer draws.
  QImage part = P.copy(area.ToQRect());
  // The text origin is shifted by the corner of the copied area, so a text that starts left of or
  // above the rectangle keeps its place and is merely cut off.
  M.Draw(part, X - area.Left, Y - area.Top, Text, Font, ColorToRGB(C));
  for (int y = 0; y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x) PutPixel(P, area.Left + x, area.Top + y, GetPixel(part, x, y));
}

std::int32_t TGUITools::DrawFittingText(QImage& P, const std::u16string& Text, T2DIntRect::TWinRect R,
                                        TGraphicsColor Color, bool OneSizeSmaller, const TTextFont& Font,
                                        const ITextMeasurer& M) {
  // The smaller side limits both width and height of the text. The search starts with a font
  // height equal to it, steps up until one extent reaches the limit, then steps back at most
  // twice. It returns the height used, or the given font's height when there is no room and
  // nothing is drawn.
  const std::int32_t limit = std::min(R.Bottom - R.Top, R.Right - R.Left);
  if (limit <= 0) return Font.Height;
  TTextFont f = Font;
  f.Height = limit;
  TTextExtent e = M.Extent(Text, f);
  // Grow while it fits; the bound keeps an empty text or a measurer that
  // never grows from looping for ever.
  for (int guard = 0; e.Width < limit && e.Height < limit && guard < 4 * limit + 16; ++guard) {
    f.Height = std::abs(f.Height) + 1;
    e = M.Extent(Text, f);
  }
  // One pixel over the limit is tolerated here: with a limit of 12 an extent of 13 stays.
  // OneSizeSmaller withdraws that tolerance below and takes one more step back.
  if (e.Width > limit + 1 || e.Height > limit + 1) {
    f.Height = std::max(std::abs(f.Height) - 1, 1);
    e = M.Extent(Text, f);
  }
  if (OneSizeSmaller && (e.Width > limit || e.Height > limit)) {
    f.Height = std::max(std::abs(f.Height) - 1, 1);
    e = M.Extent(Text, f);
  }
  // Centres the measured extent; a text larger than the rectangle sticks out equally on both
  // sides, up to rounding.
  M.Draw(P, (R.Left + R.Right - e.Width) / 2, (R.Top + R.Bottom - e.Height) / 2, Text, f, ColorToRGB(Color));
  return f.Height;
}

void TGUITools::DrawDropDownArrow(QImage& P, std::int32_t CX, std::int32_t CY, std::int32_t Size, TGraphicsColor C) {
  if (Size <= 0) return;
  const TGraphicsColor rgb = ColorToRGB(C);
  // Each row is one pixel shorter at both ends. Size 7 gives rows of 7, 5, 3 and 1 pixels, with
  // the tip at CX. For an even size the last span is empty and FillSpan ignores it.
  const int rows = Size / 2 + 1, half = Size / 2;
  const int top = CY - rows / 2;
  for (int i = 0; i < rows; ++i) FillSpan(P, CX - half + i, CX - half + Size - 1 - i, top + i, rgb, kEverywhere);
}

// ---- Images ----

std::int32_t TGUITools::ChooseSharpenFilter(std::int32_t IW, std::int32_t IH, std::int32_t TW, std::int32_t TH) {
  // Returns an index into kFilters, 0 meaning no sharpening. Both sides have to shrink; equal or
  // larger targets are left alone.
  if (TW >= IW || TH >= IH || IW <= 0 || IH <= 0 || TW <= 0 || TH <= 0) return 0;
  std::int32_t src, dst;
  // Takes the axis that shrinks most, the same one that sets the scale in ScaleBitmap.
  if (static_cast<double>(TH) / IH > static_cast<double>(TW) / IW) {
    src = IW;
    dst = TW;
  } else {
    src = IH;
    dst = TH;
  }
  // Examples for the result: 48 to 16 divides evenly and gives 1; 50 to 16 gives 3, as 48 <= 48;
  // 48 to 20 gives 2, as 46 >= 40; 24 to 16 gives 1.
  if (src % dst == 0) return 1;
  if (3 * dst <= src - 2) return 3;
  if (src - 2 >= 2 * dst) return 2;
  return src > dst ? 1 : 0;
}

namespace {
// A 3 by 3 matrix stored row by row, and the number its weighted sum is divided by.
struct TKernel {
  std::array<int, 9> K;
  int Divisor;
};
// The index is the FilterIndex of the methods below; entry 0 changes nothing and FilterBitmap
// returns before using it. From 1 to 4 the share taken from the four direct neighbours grows. In
// entries 2 to 4 the weights add up to the divisor, such as 30 - 12 = 18, so even areas keep their
// value.
const TKernel kFilters[5] = {
    {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 1},
    {{0, -3, 0, -3, 50, -3, 0, -3, 0}, 37},
    {{0, -3, 0, -3, 30, -3, 0, -3, 0}, 18},
    {{0, -3, 0, -3, 21, -3, 0, -3, 0}, 9},
    {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1},
};
}  // namespace

// Replaces the picture by one that fits a square of the smaller of W and H and keeps its
// proportions, so the result can be narrower or lower than asked. Each target pixel is the average
// of the source area it covers. A target below 1 leaves a null picture.
void TGUITools::ScaleBitmap(TRibbonBitmap& B, std::int32_t W, std::int32_t H, std::int32_t FilterIndex) {
  QImage& src = B.Image;
  if (src.isNull() || src.width() <= 0 || src.height() <= 0) return;
  if (src.format() != QImage::Format_ARGB32) src = src.convertToFormat(QImage::Format_ARGB32);
  const std::int32_t t = std::min(W, H);
  if (t < 1) {
    src = QImage();
    return;
  }
  const int sw = src.width(), sh = src.height();
  double rx = static_cast<double>(sw) / t, ry = static_cast<double>(sh) / t;
  int tw = t, th = t;
  // The larger ratio of source to target pixels applies to both axes. A 64 by 32 picture scaled to
  // 16 has ratios 4 and 2, uses 4, and becomes 16 by 8. The other side never drops below one
  // pixel.
  if (rx > ry) {
    ry = rx;
    th = std::max(RoundEven(sh / ry), 1);
  } else {
    rx = ry;
    tw = std::max(RoundEven(sw / rx), 1);
  }
  QImage out(tw, th, QImage::Format_ARGB32);
  // One axis' covered source indices and weights for target index I.
  auto band = [](int I, double R, int Last, std::vector<std::pair<int, double>>& Out) {
    Out.clear();
    const double a = I * R, b = (I + 1) * R;
    const int k0 = static_cast<int>(std::floor(a)), k1 = std::min(static_cast<int>(std::ceil(b)) - 1, Last);
    for (int k = k0; k <= k1; ++k) {
      double w = 1;
      if (k < a) w -= a - k;
      if (k + 1 > b) w -= k + 1 - b;
      Out.emplace_back(k, w);
    }
  };
  std::vector<std::pair<int, double>> rows, cols;
  for (int i = 0; i < th; ++i) {
    band(i, ry, sh - 1, rows);
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(i));
    for (int j = 0; j < tw; ++j) {
      band(j, rx, sw - 1, cols);
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (const auto& [k, wr] : rows) {
        const uchar* line = src.constScanLine(k);
        for (const auto& [m, wc] : cols) {
          // Weights are 16-bit fractions that add up to about 65536 per target pixel; halving a
          // picture gives four of 16384. The shift by 16 below removes the factor, and the limit
          // of 255 catches weights that were rounded up.
          const auto w = static_cast<std::uint32_t>(RoundEven(65536.0 * wc * wr * (1 / rx) * (1 / ry)));
          const uchar* p = line + 4 * m;
          for (int c = 0; c < 4; ++c) sum[c] += w * p[c];
        }
      }
      uchar* q = reinterpret_cast<uchar*>(dst + j);
      for (int c = 0; c < 4; ++c) q[c] = static_cast<uchar>(std::min<std::uint32_t>(sum[c] >> 16, 255));
    }
  }
  // Assigned only now, because src refers to the picture in B and was read until here.
  src = out;
  if (FilterIndex != 0) FilterBitmap(B, FilterIndex, true);
}

void TGUITools::FilterBitmap(TRibbonBitmap& B, std::int32_t FilterIndex, bool FilterAlpha) {
  QImage& img = B.Image;
  // An index outside 1 to 4 or a picture that is not ARGB32 is left unchanged.
  if (FilterIndex <= 0 || FilterIndex > 4 || img.format() != QImage::Format_ARGB32) return;
  const TKernel& k = kFilters[FilterIndex];
  const int w = img.width(), h = img.height();
  // Neighbours must be read unfiltered, so the sums come from a copy while the results go into the
  // picture.
  const QImage src = img.copy();
  for (int y = 0; y < h; ++y) {
    uchar* out = img.scanLine(y);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        if (c == 3 && !FilterAlpha) {
          out[4 * x + 3] = src.constScanLine(y)[4 * x + 3];
          continue;
        }
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int wgt = k.K[(dy + 1) * 3 + dx + 1];
            const int nx = x + dx, ny = y + dy;
            // Neighbours beyond the border add nothing and the divisor stays the same. In an even
            // area of 100, filter 3 gives (2100 - 4 * 300) / 9 = 100 inside, and (2100 - 3 * 300)
            // / 9 = 133 along a border.
            if (wgt == 0 || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            sum += wgt * src.constScanLine(ny)[4 * nx + c];
          }
        if (k.Divisor > 1) sum /= k.Divisor;
        // The negative weights can push a sum below 0 or above 255 next to strong edges.
        out[4 * x + c] = static_cast<uchar>(std::clamp(sum, 0, 255));
      }
  }
}

void TGUITools::GrayOutBitmap(TRibbonBitmap& B) {
  QImage& img = B.Image;
  if (img.isNull()) return;
  if (img.format() != QImage::Format_ARGB32) img = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    uchar* p = img.scanLine(y);
    for (int x = 0; x < img.width(); ++x, p += 4) {
      // A weighted grey in which green counts most. The weights add up to 255 and the shift
      // divides by 256, so white becomes 254 and no result can exceed a byte.
      const auto g = static_cast<uchar>((p[2] * 54 + p[1] * 182 + p[0] * 19) >> 8);
      p[0] = p[1] = p[2] = g;
      // Halving the alpha lets the background show through: an opaque pixel drops to 127.
      p[3] = static_cast<uchar>(p[3] >> 1);
    }
  }
}

// True only for an ARGB32 picture in which every alpha is 0; the first other value ends the
// search. Null pictures and other formats give false.
bool TGUITools::HasEmptyAlpha(const QImage& P) {
  if (P.format() != QImage::Format_ARGB32 || P.isNull()) return false;
  for (int y = 0; y < P.height(); ++y) {
    const uchar* p = P.constScanLine(y);
    for (int x = 0; x < P.width(); ++x)
      if (p[4 * x + 3] != 0) return false;
  }
  return true;
}

namespace {
// The 32-bit picture blended onto the canvas by its alpha, top-left at Pt,
// only inside Clip.
void BlendPicture(QImage& Canvas, const QImage& Picture, T2DIntCoord Pt, const T2DIntRect& Clip) {
  T2DIntRect b, area;
  if (Picture.isNull() || !Bounds(Canvas, Clip, b)) return;
  if (!T2DIntRect(Pt.X, Pt.Y, Pt.X + Picture.width() - 1, Pt.Y + Picture.height() - 1).Intersection(b, area)) return;
  for (int y = area.Top; y <= area.Bottom; ++y)
    for (int x = area.Left; x <= area.Right; ++x) {
      // Reads four bytes per pixel, so Picture has to be ARGB32, as a TRibbonBitmap is.
      // Subtracting Pt turns canvas coordinates into picture coordinates, and the intersection
      // above keeps them in range.
      const uchar* s = Picture.constScanLine(y - Pt.Y) + 4 * (x - Pt.X);
      if (s[3] == 0) continue;
      Blend(Canvas, x, y, MakeColor(s[2], s[1], s[0]), s[3] / 255.0);
    }
}

// Covers a missing list, a negative index such as -1, an index past the end and an empty entry, so
// callers can use List->Image directly after a true result.
bool HasImage(const TRibbonImageList* List, std::int32_t Index) {
  return List && Index >= 0 && Index < List->Count() && !List->Image(Index).isNull();
}
}  // namespace

void TGUITools::DrawBitmap(QImage& Canvas, const QImage& Glyph, T2DIntCoord Pt, std::int32_t Size, bool Enabled,
                           bool Sharpen) {
  DrawBitmap(Canvas, Glyph, Pt, kEverywhere, Size, Enabled, Sharpen);
}

void TGUITools::DrawBitmap(QImage& Canvas, const QImage& Glyph, T2DIntCoord Pt, const T2DIntRect& Clip,
                           std::int32_t Size, bool Enabled, bool Sharpen) {
  if (Glyph.isNull() || Size <= 0 || Canvas.isNull()) return;
  const std::int32_t filter = Sharpen ? ChooseSharpenFilter(Glyph.width(), Glyph.height(), Size, Size) : 0;
  TRibbonBitmap copy(Glyph);
  // A glyph that already has the asked size is neither resampled nor sharpened. Sharpening inside
  // ScaleBitmap also works on the alpha, unlike in DrawImageFiltered.
  if (Glyph.width() != Size || Glyph.height() != Size) ScaleBitmap(copy, Size, Size, filter);
  // Greying comes after scaling and sharpening, so the halved alpha is not sharpened again.
  if (!Enabled) GrayOutBitmap(copy);
  BlendPicture(Canvas, copy.Image, Pt, Clip);
}


void TGUITools::DrawImage(QImage& Canvas, const TRibbonImageList* List, std::int32_t Index, T2DIntCoord Pt,
                          const T2DIntRect& Clip, std::int32_t Size, bool Enabled, bool Sharpen) {
  // The filter is chosen from the list's own picture size, not from the size of the single
  // picture. The list is tested first because it may be null.
  const std::int32_t filter =
      Sharpen && List && Index != -1 ? ChooseSharpenFilter(List->Width(), List->Height(), Size, Size) : 0;
  DrawImageFiltered(Canvas, List, Index, Pt, Clip, Size, Enabled, filter);
}

void TGUITools::DrawImageFiltered(QImage& Canvas, const TRibbonImageList* List, std::int32_t Index, T2DIntCoord Pt,
                                  const T2DIntRect& Clip, std::int32_t Size, bool Enabled, std::int32_t FilterIndex) {
  if (Canvas.isNull() || Size <= 0 || !HasImage(List, Index)) return;
  // The list's picture at the asked size, then sharpened and greyed on the
  // copy; the list keeps its own.
  TRibbonBitmap copy(List->Image(Index));
  if (copy.Image.width() != Size || copy.Image.height() != Size) ScaleBitmap(copy, Size, Size, 0);
  // Filtering is kept apart from ScaleBitmap, called with 0 above, for two reasons: the alpha
  // stays as scaled, and an explicit filter also applies to a picture that needs no scaling.
  if (FilterIndex != 0) FilterBitmap(copy, FilterIndex, false);
  if (!Enabled) GrayOutBitmap(copy);
  BlendPicture(Canvas, copy.Image, Pt, Clip);
}

// Draws the picture at its stored size, without scaling, sharpening or clipping to a rectangle.
void TGUITools::DrawImagePlain(QImage& Canvas, const TRibbonImageList* List, std::int32_t Index, T2DIntCoord Pt,
                               bool Enabled) {
  if (Canvas.isNull() || !HasImage(List, Index)) return;
  TRibbonBitmap copy(List->Image(Index));
  if (!Enabled) GrayOutBitmap(copy);
  BlendPicture(Canvas, copy.Image, Pt, kEverywhere);
}

// Draws a button face with an outer line in Frame and, one pixel further in, a highlight in Light.
// A side whose J flag is set has no outer line; its inner line moves out to the edge, in Dark at
// the right and bottom. A corner is rounded only where both its sides are free. The fill comes
// first and the outer frame last, over the highlight.
void TButtonTools::DrawRoundFrame(QImage& P, const T2DIntRect& Rc, TGraphicsColor Frame, TGraphicsColor Light,
                                  TGraphicsColor Dark, TGraphicsColor From, TGraphicsColor To, TBackgroundKind Kind,
                                  bool JL, bool JR, bool JT, bool JB, std::int32_t r, const T2DIntRect& Clip) {
  TGUITools::Require24Bit(P);
  if (Rc.Width() <= 5 || Rc.Height() <= 5 || Rc.Width() < 2 * r || Rc.Height() < 2 * r) return;
  // 1 for a free side and 0 for a joined one; used as factors, they switch the offsets in the
  // coordinates below on and off.
  const int L = JL ? 0 : 1, R = JR ? 0 : 1, T = JT ? 0 : 1, B = JB ? 0 : 1;
  TGUITools::DrawRoundRect(P, Rc, r, From, To, Kind, Clip, L && T, R && T, L && B, R && B);
  // With Rc from 0 to 19, r = 3 and all sides free, this line runs from 4 to 15 in row 1, right
  // between the inner corner squares at 1 to 3 and 16 to 18. With the top joined it runs from 1 to
  // 18 in row 0.
  TGUITools::DrawHLine(P, Rc.Left + L * (1 + T * r), Rc.Right - R * (1 + T * r), Rc.Top + T, Light, Clip);
  TGUITools::DrawHLine(P, Rc.Left + L * (1 + B * r), Rc.Right - R * (1 + B * r), Rc.Bottom - B, B ? Light : Dark,
                       Clip);
  TGUITools::DrawVLine(P, Rc.Left + L, Rc.Top + T + L * r * T, Rc.Bottom - L * r * B - B, Light, Clip);
  TGUITools::DrawVLine(P, Rc.Right - R, Rc.Top + T + R * r * T, Rc.Bottom - R * r * B - B, R ? Light : Dark, Clip);
  if (L && T) TGUITools::DrawSmoothCorner(P, {Rc.Left + 1, Rc.Top + 1}, r, TCornerPosition::cpTopLeft, Light, Clip);
  if (R && T)
    TGUITools::DrawSmoothCorner(P, {Rc.Right - r, Rc.Top + 1}, r, TCornerPosition::cpTopRight, Light, Clip);
  if (L && B)
    TGUITools::DrawSmoothCorner(P, {Rc.Left + 1, Rc.Bottom - r}, r, TCornerPosition::cpBottomLeft, Light, Clip);
  if (R && B)
    TGUITools::DrawSmoothCorner(P, {Rc.Right - r, Rc.Bottom - r}, r, TCornerPosition::cpBottomRight, Light, Clip);
  // The outer lines start r pixels in from a free side, where the corner arc ends, and at the very
  // edge on a joined side.
  if (T) TGUITools::DrawHLine(P, Rc.Left + L * r, Rc.Right - R * r, Rc.Top, Frame, Clip);
  if (B) TGUITools::DrawHLine(P, Rc.Left + L * r, Rc.Right - R * r, Rc.Bottom, Frame, Clip);
  if (L) TGUITools::DrawVLine(P, Rc.Left, Rc.Top + T * r, Rc.Bottom - B * r, Frame, Clip);
  if (R) TGUITools::DrawVLine(P, Rc.Right, Rc.Top + T * r, Rc.Bottom - B * r, Frame, Clip);
  if (L && T) TGUITools::DrawSmoothCorner(P, {Rc.Left, Rc.Top}, r, TCornerPosition::cpTopLeft, Frame, Clip);
  if (R && T) TGUITools::DrawSmoothCorner(P, {Rc.Right - r + 1, Rc.Top}, r, TCornerPosition::cpTopRight, Frame, Clip);
  if (L && B)
    TGUITools::DrawSmoothCorner(P, {Rc.Left, Rc.Bottom - r + 1}, r, TCornerPosition::cpBottomLeft, Frame, Clip);
  if (R && B)
    TGUITools::DrawSmoothCorner(P, {Rc.Right - r + 1, Rc.Bottom - r + 1}, r, TCornerPosition::cpBottomRight, Frame,
                                Clip);
}
